// The generation-E halftone resource set of QM17HT ("HT/Rufe%03d.bin", packed): the print-mode
// table of resource 0, the colour LUT, one dot-size table, the UBEC matrix and its offsets. The
// print-mode rows cover output type 9 at 720 x 720
// and 1440 x 720 dpi, two bits per dot, the media values 1 to 3 (plain, matte, photo) and the
// modes 0 to 4; every row names the resources below. Computed from constants.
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
std::vector<uint8_t> QM17UbecResource();
std::vector<uint8_t> QM17OffsetResource();

// The packed files of the set.
std::vector<PackFile> QM17HalftoneFiles();

} // namespace hl::res
