// The UBEC half of the generation-D halftone resource set of QM15HT (and QM16HT): the dither mask,
// the dither offsets of the eight ink slots and the extra table, written under the photo-black
// and the matte-black folder alike ("HT/PK/Ruf%03d.bin", "HT/MK/Ruf%03d.bin"). The LUT-ID rows of
// the set name these numbers in their "ubec_dither", "ubec_vinfo" and "ubec_extbl" entries.
//
// The mask is 64 x 32 dots of 4 x 2 blocks (16 blocks a row, so the block row wraps by a mask),
// an ordered dispersed-dot matrix on the 0..4080 scale. Every ink slot starts at its own place on
// the block grid. The extra table adds one threshold above ranks 1, 3 and 5 of every block and
// keeps each block's own arrangement. Everything is computed from constants.
#pragma once

#include "htgen/QM04HalftoneSet.h"

#include <cstdint>
#include <vector>

namespace hl::res {

// The numbers the LUT-ID rows of the colour half (QM15ColourSet.h) name.
inline constexpr int32_t kQM15UbecMask = 701;
inline constexpr int32_t kQM15UbecExtra = 702;
inline constexpr int32_t kQM15UbecOffsets = 703;
inline constexpr int32_t kQM15UbecWidth = 64;
inline constexpr int32_t kQM15UbecHeight = 32;

// The three resources, unpacked.
std::vector<uint8_t> QM15UbecMaskResource();
std::vector<uint8_t> QM15UbecOffsetResource();
std::vector<uint8_t> QM15UbecExtraResource();

// The files of the UBEC half, for both black-ink folders.
std::vector<PackFile> QM15UbecFiles();

} // namespace hl::res
