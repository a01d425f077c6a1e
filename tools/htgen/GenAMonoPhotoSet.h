// The monochrome-photo resources of generation A (colour class 7, ten inks, output type 16):
// the LUT-ID text (resource 0, with the dither-offset column), one gray tone LUT, two 512-level
// dot-size tables, and the dither matrices and offsets of the generation's dither set
// (GenADitherSet.h). Its rows are two bits per dot at 720 x 720 (dot mode 1x1) and 1440 x 720
// (2x1), ordered dither (halftone type 3), and error diffusion (halftone type 1) at those and at
// 2880 x 720 (4x1), on media 0, sub type 0, and at one bit per dot error diffusion at 720 and
// 1440 with a big-dot table; they name no ink-ID correction. Only the three black inks print:
// light-light black in the highlights, light black through the mid-tones and black in the
// shadows.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace hl::res {

inline constexpr int32_t kGenAMonoLut = 131;
inline constexpr int32_t kGenAMonoSmb = 531;
inline constexpr int32_t kGenAMonoSmb1Bit = 532;
// The ink codes of the tone LUT's columns, and the three of them that print.
inline constexpr uint8_t kGenAMonoInkCodes[10] = {1, 4, 2, 5, 3, 0, 7, 11, 14, 15};
inline constexpr uint8_t kGenAMonoBlackCodes[3] = {0, 7, 11};

// The resources by number.
std::map<int32_t, std::vector<uint8_t>> GenAMonoPhotoResources();

// The same set with the ink-ID correction: every row names the ink-ID resource kGenAMonoInkId,
// and the configuration (991, version 2) gives each ink, at one and at two bits per dot, one
// measurement channel per dot size: channel kGenAMonoIdSizes x (its position in the output
// type's configuration order 0, 1, 2, 3, 4, 5, 7, 11, 14, 15) + size. The ink-ID resource maps
// a measured value to itself as the ink's new dot value (128 nominal).
inline constexpr int32_t kGenAMonoInkId = 541;
inline constexpr int32_t kGenAMonoIdSizes = 3;
std::map<int32_t, std::vector<uint8_t>> GenAMonoPhotoInkIdResources();

} // namespace hl::res
