#include "gen-e/library/QzvInkDirect.h"

namespace hl::genE {

namespace {

constexpr int32_t in_order[10] = {0, 2, 4, 5, 1, 3, 6, 7, 8, 9};
constexpr int32_t kSevenInkStride = 8;
constexpr int32_t kOrderedFrom = 6;

uint32_t cell(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return a << 24 | b << 16 | c << 8 | d;
}

} // namespace

int32_t ink_direct_pixel_bytes(int32_t ink_count) {
    return ink_count == 7 ? kSevenInkStride : ink_count;
}

int32_t ink_direct_source(int32_t ink, int32_t ink_count) {
    return ink_count >= kOrderedFrom ? in_order[ink] : ink;
}

void input_ink_direct2x2(uint32_t* out, const uint8_t* const lines[2], int32_t ink_count) {
    const int32_t stride = ink_direct_pixel_bytes(ink_count);
    for (int32_t i = 0; i < ink_count; ++i) {
        const int32_t s = ink_direct_source(i, ink_count);
        out[i] = cell(lines[0][s], lines[0][stride + s], lines[1][s], lines[1][stride + s]);
    }
}

void input_ink_direct1wx2(uint32_t* out, const uint8_t* const lines[2], int32_t ink_count) {
    for (int32_t i = 0; i < ink_count; ++i) {
        const int32_t s = ink_direct_source(i, ink_count);
        out[i] = cell(lines[0][s], lines[0][s], lines[1][s], lines[1][s]);
    }
}

int32_t get_direct_cmyk(uint32_t* out, const uint8_t* const lines[2], int32_t ink_count,
                        int32_t mode) {
    const int32_t stride = ink_direct_pixel_bytes(ink_count);
    if (mode == 0 || mode == 2) {
        input_ink_direct1wx2(out, lines, ink_count);
        return stride;
    }
    if (mode == -1) {
        for (int32_t i = 0; i < ink_count; ++i) {
            const int32_t s = ink_direct_source(i, ink_count);
            const uint32_t a = (lines[0][s] + lines[0][stride + s]) / 2u;
            const uint32_t b = (lines[1][s] + lines[1][stride + s]) / 2u;
            out[i] = cell(a, a, b, b);
        }
        return 2 * stride;
    }
    return 0;
}

} // namespace hl::genE
