// Input stages for ink-direct images, where a pixel already holds one byte per ink: a cell of
// two pixels on two lines becomes one 32-bit word per ink (line 1 pixel 1, line 1 pixel 2,
// line 2 pixel 1, line 2 pixel 2, most significant byte first), without any LUT.
#pragma once

#include <cstdint>

namespace hl::genE {

// Bytes of one input pixel: 8 for 7 inks, else the ink count.
constexpr int32_t ink_direct_pixel_bytes(int32_t ink_count) {
    return ink_count == 7 ? 8 : ink_count;
}
// The input byte of output ink i: in_order (0, 2, 4, 5, 1, 3, 6, 7, 8, 9) from 6 inks on, else i.
constexpr int32_t ink_direct_source(int32_t ink, int32_t ink_count) {
    constexpr int32_t in_order[10] = {0, 2, 4, 5, 1, 3, 6, 7, 8, 9};
    return ink_count >= 6 ? in_order[ink] : ink;
}
// The word of one cell: line 1 pixel 1, line 1 pixel 2, line 2 pixel 1, line 2 pixel 2.
constexpr uint32_t ink_direct_cell(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return a << 24 | b << 16 | c << 8 | d;
}
// Two neighbouring pixels of both lines.
void input_ink_direct2x2(uint32_t* out, const uint8_t* const lines[2], int32_t ink_count);
// One pixel doubled horizontally: (line 1, line 1, line 2, line 2).
void input_ink_direct1wx2(uint32_t* out, const uint8_t* const lines[2], int32_t ink_count);
// Mode 0 or 2: one pixel doubled, returns one pixel stride; mode -1: each line's two pixels
// averaged ((p + q) / 2) and doubled, returns two strides; other modes return 0 and write nothing.
int32_t get_direct_cmyk(uint32_t* out, const uint8_t* const lines[2], int32_t ink_count,
                        int32_t mode);

} // namespace hl::genE
