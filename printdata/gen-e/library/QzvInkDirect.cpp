/*
 * Each function builds one output word per ink from a cell of two lines, taking the byte that
 * ink_direct_source picks and stepping by ink_direct_pixel_bytes to reach the second pixel; out
 * needs ink_count entries.
 */
#include "gen-e/library/QzvInkDirect.h"

namespace hl::genE {

void input_ink_direct2x2(uint32_t* out, const uint8_t* const lines[2], int32_t ink_count) {
    const int32_t stride = ink_direct_pixel_bytes(ink_count);
    for (int32_t i = 0; i < ink_count; ++i) {
        const int32_t s = ink_direct_source(i, ink_count);
        out[i] = ink_direct_cell(lines[0][s], lines[0][stride + s], lines[1][s], lines[1][stride + s]);
    }
}

void input_ink_direct1wx2(uint32_t* out, const uint8_t* const lines[2], int32_t ink_count) {
    for (int32_t i = 0; i < ink_count; ++i) {
        const int32_t s = ink_direct_source(i, ink_count);
        out[i] = ink_direct_cell(lines[0][s], lines[0][s], lines[1][s], lines[1][s]);
    }
}

int32_t get_direct_cmyk(uint32_t* out, const uint8_t* const lines[2], int32_t ink_count,
                        int32_t mode) {
    // With 7 inks the stride is 8 although only bytes 0 to 6 are read, and the returned value
    // counts the eighth byte too.
    const int32_t stride = ink_direct_pixel_bytes(ink_count);
    if (mode == 0 || mode == 2) {
        input_ink_direct1wx2(out, lines, ink_count);
        return stride;
    }
    if (mode == -1) {
        for (int32_t i = 0; i < ink_count; ++i) {
            const int32_t s = ink_direct_source(i, ink_count);
            // The division truncates: 10 and 13 give 11.
            const uint32_t a = (lines[0][s] + lines[0][stride + s]) / 2u;
            const uint32_t b = (lines[1][s] + lines[1][stride + s]) / 2u;
            out[i] = ink_direct_cell(a, a, b, b);
        }
        return 2 * stride;
    }
    return 0;
}

} // namespace hl::genE
