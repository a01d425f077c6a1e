#include "gen-e/colour/QzvInkDirectKernels.h"

#include "gen-e/library/QzvInkDirect.h"

namespace hl::genE {

namespace {

uint32_t average(uint32_t p, uint32_t q) {
    return (p + q) / 2u;
}

// Stores one word per ink at cell x / 2.
void store(INK_INFO* ink, const uint32_t* words, int32_t inks, int32_t x) {
    for (int32_t i = 0; i < inks; ++i) {
        QZVGetInkBuffer(ink, i)[x / 2] = words[i];
    }
}

} // namespace

void qzv_ink_direct_cmyk_expand(INK_INFO* ink, uint32_t*, const uint8_t** cursors,
                                const H_CONV_STRUCT_TAG* conv, const HT_LUT_STRUCT_TAG*,
                                int32_t start, int32_t end) {
    const int32_t inks = QZVGetInkNum(ink);
    const int32_t stride = ink_direct_pixel_bytes(inks);
    QZVSetInkInfoEdge(ink, start, end);
    uint32_t read = conv->read_pattern;
    uint32_t step = conv->step_pattern;
    uint32_t words[kMaxInks];
    for (int32_t x = start; x < end; x += 2) {
        const uint8_t* const lines[2] = {cursors[0], cursors[1]};
        if ((read & 0xFu) == 1) {
            input_ink_direct1wx2(words, lines, inks);
        } else {
            input_ink_direct2x2(words, lines, inks);
        }
        store(ink, words, inks, x);
        const int32_t advance = static_cast<int32_t>(step & 0xFu) * stride;
        cursors[0] += advance;
        cursors[1] += advance;
        read >>= 4;
        step >>= 4;
        if (read == 0) {
            read = conv->read_pattern;
            step = conv->step_pattern;
        }
    }
}

void qzv_ink_direct_cmyk_reduce(INK_INFO* ink, uint32_t*, const uint8_t** cursors,
                                const H_CONV_STRUCT_TAG*, const HT_LUT_STRUCT_TAG*, int32_t start,
                                int32_t end) {
    const int32_t inks = QZVGetInkNum(ink);
    const int32_t stride = ink_direct_pixel_bytes(inks);
    // The words hold four separate values, so the cells are marked as per-pixel cells.
    QZVSetInkInfoEdge(ink, start, end);
    uint32_t a[kMaxInks], b[kMaxInks], words[kMaxInks];
    for (int32_t x = start; x < end; x += 2) {
        const uint8_t* const first[2] = {cursors[0], cursors[1]};
        input_ink_direct2x2(a, first, inks);
        const uint8_t* const second[2] = {cursors[0] + 2 * stride, cursors[1] + 2 * stride};
        input_ink_direct2x2(b, second, inks);
        for (int32_t i = 0; i < inks; ++i) {
            words[i] = average(a[i] >> 24, (a[i] >> 16) & 0xFFu) << 24 |
                       average(b[i] >> 24, (b[i] >> 16) & 0xFFu) << 16 |
                       average((a[i] >> 8) & 0xFFu, a[i] & 0xFFu) << 8 |
                       average((b[i] >> 8) & 0xFFu, b[i] & 0xFFu);
        }
        store(ink, words, inks, x);
        cursors[0] += 4 * stride;
        cursors[1] += 4 * stride;
    }
}

int32_t qzv_ink_direct_cmyk_1pix(uint32_t* out, const uint8_t* const* cursors, int32_t mode,
                                 int32_t ink_count, const HT_LUT_STRUCT_TAG*, uint32_t) {
    const uint8_t* const lines[2] = {cursors[0], cursors[1]};
    return get_direct_cmyk(out, lines, ink_count, mode);
}

const QzvInkDirectStages kQzvInkDirectStages{qzv_ink_direct_cmyk_1pix, qzv_ink_direct_cmyk_expand,
                                             qzv_ink_direct_cmyk_reduce};

} // namespace hl::genE
