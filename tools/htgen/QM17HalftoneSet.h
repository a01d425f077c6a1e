// The generation-E halftone resource set of QM17HT ("HT/Rufe%03d.bin", packed): the print-mode
// table of resource 0, one dot-size table, the UBEC matrix and its offsets (the colour LUT that
// the rows name is not among these files). The print-mode rows cover output type 9 at 720 x 720
// and 1440 x 720 dpi, two bits per dot, the media values 1 to 3 (plain, matte, photo) and the
// modes 0 to 4, and the monochrome-photo mode 7; every row names the resources below. Computed
// from constants.
#pragma once

#include "htgen/QM04HalftoneSet.h"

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
std::vector<uint8_t> QM17DotSizeResource();
std::vector<uint8_t> QM17UbecResource();
std::vector<uint8_t> QM17OffsetResource();

// The monochrome-photo rows (colour mode 7, output type 9, two bits per dot, error diffusion at
// 720 x 720 and 1440 x 720 dpi, the three media) name their own resources: a tone LUT of the
// eight inks with its ink duty (black and the two light blacks carry the gray, the colour inks
// a faint tone), a dot-size table of 512 levels and an ordered dither matrix.
inline constexpr int32_t kQM17MonoLut = 110;
inline constexpr int32_t kQM17MonoSmb = 510;
inline constexpr int32_t kQM17MonoDither = 710;
inline constexpr int32_t kQM17MonoDitherSize = 32;
inline constexpr int32_t kQM17MonoDuty = 1000; // of 255 per ink: the rows' total stays below it
std::vector<uint8_t> QM17MonoToneLut();
std::vector<uint8_t> QM17MonoDotSizeResource();
std::vector<uint8_t> QM17MonoDitherResource();

// The packed files of the set.
std::vector<PackFile> QM17HalftoneFiles();

} // namespace hl::res
