// The generation-E halftone resource set of QM17HT ("HT/Rufe%03d.bin", packed): the print-mode
// table of resource 0, the colour LUT, one dot-size table, the UBEC matrix and its offsets. The
// print-mode rows cover output type 9 at 720 x 720
// and 1440 x 720 dpi, two bits per dot, the media values 1 to 3 (plain, matte, photo) and the
// modes 0 to 4; every row names the resources below. The monochrome-photo rows (mode 7, "mono",
// for each halftone name, medium and resolution) name the tone LUT, the same dot-size table, the
// dither matrix and the same offsets. Computed from constants.
#pragma once

#include "htgen/QM04HalftoneSet.h"
#include "reswriter/LutWriter.h"

#include <cstdint>
#include <vector>

namespace hl::res {

inline constexpr int32_t kQM17Lut = 100;
inline constexpr int32_t kQM17Rate = 300;
inline constexpr int32_t kQM17Smb = 500;
inline constexpr int32_t kQM17Ubec = 700;
inline constexpr int32_t kQM17Offsets = 701;
inline constexpr int32_t kQM17UbecWidth = 64;
inline constexpr int32_t kQM17UbecHeight = 32;
inline constexpr int32_t kQM17ToneLut = 110;
inline constexpr int32_t kQM17MonoSmb = 510;
inline constexpr int32_t kQM17Dither = 710;
inline constexpr int32_t kQM17DitherSize = 64;

// The resources, unpacked.
std::vector<uint8_t> QM17PrintModeText();
// The colour LUT of every row: 17 points per axis from RGB to the eight inks of output type 9
// (cyan, light cyan, magenta, light magenta, yellow, black and the two light blacks, the
// separation of the authored eight-ink sets), the eight inks of a node adding up to at most 480
// (of 8 x 255), with its "encd" block.
std::vector<uint8_t> QM17ColourLut();
// The same LUT before it is written.
Lut2 QM17ColourLut2();
std::vector<uint8_t> QM17DotSizeResource();
// The dot-size table of the monochrome-photo rows: version 5 (256 steps, which that path spreads
// over its 511), the three dot sizes of QM17DotSizeResource's table for every ink of output type 9.
std::vector<uint8_t> QM17MonoDotSizeResource();
// The tone LUT of the monochrome-photo rows: 256 gray levels (0 black) to the eight inks of
// output type 9 in the LUT's ink order (C, LC, M, LM, Y, K, LK, LLK), on the scale 65280: the light-light black carries the
// highlights, the light black the middle tones, the black the shadows, and the colour inks a
// trace that keeps the gray neutral; target gamma 2.2, ink-limit item 20.
std::vector<uint8_t> QM17ToneLut();
// The ordered dither matrix of the monochrome-photo rows: 64 x 64 values of a recursive
// (Bayer) order on the scale 4080.
std::vector<uint8_t> QM17DitherResource();
std::vector<uint8_t> QM17UbecResource();
std::vector<uint8_t> QM17OffsetResource();

// The packed files of the set.
std::vector<PackFile> QM17HalftoneFiles();

} // namespace hl::res
