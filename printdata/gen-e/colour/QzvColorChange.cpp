// The colour change's set-up (kernel selection), its band entry with the leading and trailing
// columns and the pads, the one-pixel functions and the clear-ink switch.
#include "gen-e/colour/QzvColorChange.h"
#include "gen-e/colour/QzvColorKernels.h"

#include "gen-e/library/QzvCodes.h"

#include <algorithm>

namespace hl::genE {

namespace {

// Looks up the four pixels of a cell on the grid, then regroups the result by ink: one output word
// per ink, holding that ink's amount for each pixel.
template <int N>
void changeCell(uint32_t* out, const RGB2X2_STRUCT_TAG* cell, const HT_LUT_STRUCT_TAG* lut,
                uint32_t d) {
    const uint32_t* points[4];
    for (int32_t i = 0; i < 4; ++i) {
        const auto node = [&](int32_t c) {
            // The table entry is a grid position with eight fraction bits, and the offset decides
            // whether it moves up to the next node. Entry 896 (3.5) gives node 3 with d = 126
            // (1022 >> 8) and node 4 with d = 128 (1024 >> 8). An entry with a zero fraction keeps
            // its node for every offset, as d is at most 254.
            return (lut->pre_table[cell->c[c][i]] + static_cast<int32_t>(d)) >> 8;
        };
        // Gray has a single node number, scaled to step along the grid's diagonal; RGB nodes form
        // a row-major index with the third channel running fastest.
        const int32_t index = N == 1 ? node(0) * kGrayDiagonalStep
                                     : (node(0) * kGridNodes + node(1)) * kGridNodes + node(2);
        points[i] = lut->packed + static_cast<size_t>(index) * InkLayout<N>::words;
    }
    for (int32_t k = 0; k < N; ++k) {
        const InkPlace p = InkLayout<N>::place[k];
        // Two lanes share one packed word, the even lane in the upper byte of each 16-bit half.
        // Lane 2 with `high` set is therefore bits 31 to 24 of word 1.
        const int32_t shift = (p.lane % 2 == 0 ? 8 : 0) + (p.high ? 16 : 0);
        uint32_t word = 0;
        for (int32_t i = 0; i < 4; ++i) {
            // Shifting before each insert leaves pixel 0 in the top byte and pixel 3 in the bottom
            // one, the order the averaging in qzv_rgb2_cmyk_1pix_reduce_by_cmyk relies on.
            word = word << 8 | ((points[i][p.lane / 2] >> shift) & 0xFFu);
        }
        out[k] = word;
    }
}

// Input bytes per pixel follow from the ink count: one ink means gray input, any other count RGB.
int32_t channelsOf(int32_t ink_count) {
    return ink_count == 1 ? 1 : 3;
}

// A four-pixel cell of the two cursors' pixels: line 0 pixels `a` and `b`, line 1 the same.
RGB2X2_STRUCT_TAG cellOf(const uint8_t* const* cursors, int32_t channels, int32_t a, int32_t b) {
    // Zeroed first, because gray input fills only the first channel group. Passing the same index
    // for `a` and `b` repeats one pixel in both columns.
    RGB2X2_STRUCT_TAG cell{};
    for (int32_t c = 0; c < channels; ++c) {
        cell.c[c][0] = cursors[0][a * channels + c];
        cell.c[c][1] = cursors[0][b * channels + c];
        cell.c[c][2] = cursors[1][a * channels + c];
        cell.c[c][3] = cursors[1][b * channels + c];
    }
    return cell;
}

// Line kernels for one ink count: `halve` serves conversion code -1, `expand` the other codes.
struct KernelRow {
    int32_t inks;
    QzvLineKernel expand;
    QzvLineKernel halve;
};
// With one ink, halving merges the input before the look-up; the other counts average ink amounts
// after it. The one-pixel function chosen in QZVInitCmyk makes the same split, so edge columns
// match the kernel's.
constexpr KernelRow kKernels[] = {
    {1, qzv_rgb2_cmyk_pre_twice_c1_expand, qzv_rgb2_cmyk_pre_twice_c1_reduce},
    {4, qzv_rgb2_cmyk_pre_twice_c4_expand, qzv_rgb2_cmyk_pre_twice_c4_reduce_by_cmyk},
    {5, qzv_rgb2_cmyk_pre_twice_c5_expand, qzv_rgb2_cmyk_pre_twice_c5_reduce_by_cmyk},
    {6, qzv_rgb2_cmyk_pre_twice_c6_expand, qzv_rgb2_cmyk_pre_twice_c6_reduce_by_cmyk},
    {7, qzv_rgb2_cmyk_pre_twice_c7_expand, qzv_rgb2_cmyk_pre_twice_c7_reduce_by_cmyk},
    {8, qzv_rgb2_cmyk_pre_twice_c8_expand, qzv_rgb2_cmyk_pre_twice_c8_reduce_by_cmyk},
    {10, qzv_rgb2_cmyk_pre_twice_c10_expand, qzv_rgb2_cmyk_pre_twice_c10_reduce_by_cmyk},
};

bool acceptedInputKind(int32_t kind) {
    return (kind >= 0 && kind <= 3) || (kind >= 6 && kind <= 12);
}

// A linear congruential step that relies on unsigned wrap-around modulo 2^32: 1 becomes 16, and 0
// becomes 0xFFFFFFFF.
uint32_t nextState(uint32_t s) {
    return 17u * s - 1u;
}

} // namespace

void change_cmyk(uint32_t* out, const RGB2X2_STRUCT_TAG* cell, const HT_LUT_STRUCT_TAG* lut,
                 uint32_t state, int32_t ink_count) {
    // Takes the offset from the top byte, since the low bits of such a generator repeat with short
    // periods. Clearing bit 0 leaves even offsets from 0 to 254.
    const uint32_t d = (state >> 24) & 0xFEu;
    switch (ink_count) {
    case 1:
        return changeCell<1>(out, cell, lut, d);
    case 4:
        return changeCell<4>(out, cell, lut, d);
    case 5:
        return changeCell<5>(out, cell, lut, d);
    case 6:
        return changeCell<6>(out, cell, lut, d);
    case 7:
        return changeCell<7>(out, cell, lut, d);
    case 8:
        return changeCell<8>(out, cell, lut, d);
    case 10:
        return changeCell<10>(out, cell, lut, d);
    default:
        return;
    }
}

int32_t qzv_rgb2_cmyk_1pix_expand(uint32_t* out, const uint8_t* const* cursors, int32_t,
                                  int32_t ink_count, const HT_LUT_STRUCT_TAG* lut, uint32_t state) {
    const int32_t channels = channelsOf(ink_count);
    // The same pixel fills both columns, so the two upper bytes of each ink word are equal, and so
    // are the two lower ones.
    const RGB2X2_STRUCT_TAG cell = cellOf(cursors, channels, 0, 0);
    change_cmyk(out, &cell, lut, state, ink_count);
    return channels;
}

int32_t qzv_rgb2_cmyk_1pix_reduce_by_rgb(uint32_t* out, const uint8_t* const* cursors, int32_t,
                                         int32_t ink_count, const HT_LUT_STRUCT_TAG* lut,
                                         uint32_t state) {
    const int32_t channels = channelsOf(ink_count);
    RGB2X2_STRUCT_TAG cell{};
    for (int32_t c = 0; c < channels; ++c) {
        for (int32_t line = 0; line < 2; ++line) {
            const uint8_t* p = cursors[line];
            // Gray keeps the smaller byte of the pair, while RGB takes the mean rounded down: 255
            // and 254 give 254.
            const uint32_t merged =
                channels == 1 ? std::min(p[0], p[1]) : (uint32_t{p[c]} + p[c + channels]) >> 1;
            cell.c[c][2 * line] = cell.c[c][2 * line + 1] = merged;
        }
    }
    change_cmyk(out, &cell, lut, state, ink_count);
    return 2 * channels;
}

int32_t qzv_rgb2_cmyk_1pix_reduce_by_cmyk(uint32_t* out, const uint8_t* const* cursors, int32_t,
                                          int32_t ink_count, const HT_LUT_STRUCT_TAG* lut,
                                          uint32_t state) {
    // This treatment needs RGB input; for one ink it leaves `out` untouched and reports nothing
    // consumed.
    if (ink_count == 1) {
        return 0;
    }
    const RGB2X2_STRUCT_TAG cell = cellOf(cursors, 3, 0, 1);
    change_cmyk(out, &cell, lut, state, ink_count);
    for (int32_t k = 0; k < ink_count; ++k) {
        const uint32_t w = out[k];
        // Averages the two columns of each line after the look-up and writes the mean to both.
        // 0x64320A14 holds 100 and 50 over 10 and 20, so it becomes 0x4B4B0F0F (75 and 15).
        const uint32_t top = ((w >> 24) + ((w >> 16) & 0xFFu)) >> 1;
        const uint32_t bottom = (((w >> 8) & 0xFFu) + (w & 0xFFu)) >> 1;
        out[k] = top << 24 | top << 16 | bottom << 8 | bottom;
    }
    return 6;
}

int32_t get_cmyk_1pix(INK_INFO* ink, const COLOR_CHANGE_FUNC_STRUCT_TAG* func, uint32_t state,
                      const uint8_t** cursors, const H_CONV_STRUCT_TAG* conv,
                      const HT_LUT_STRUCT_TAG* lut, int32_t position, int32_t width,
                      int32_t offset) {
    // Starts at zero so that a pixel function that writes nothing still stores defined words.
    uint32_t words[kMaxInks] = {};
    const int32_t consumed =
        func->one_pixel(words, cursors, conv->code, QZVGetInkNum(ink), lut, state);
    int32_t rc = QZVSetInk1Pix(ink, words, position);
    // With code 2 one input pixel covers three columns, so the same words are stored again. For a
    // trailing column, position + 2 lies past the band and only one store is made.
    if (rc == kQzvOk && conv->code == kHConvThrice && position + 2 < width + offset) {
        rc = QZVSetInk1Pix(ink, words, position + 1);
        if (rc == kQzvOk) {
            rc = QZVSetInk1Pix(ink, words, position + 2);
        }
    }
    if (rc != kQzvOk) {
        return rc;
    }
    // The cursors move only after every store has succeeded, by whole input pixels and by the same
    // amount on both lines.
    cursors[0] += consumed;
    cursors[1] += consumed;
    return kQzvOk;
}

COLOR_CHANGE_STRUCT* QZVInitCmyk(const pd::HT_INFO* ht, const LutInfo* lut1, const LutInfo* lut2,
                                 const QzvColorInfo* colours, int32_t clear_mode, int32_t ink_count,
                                 const LutColorCode* codes, MemManageBlock* manager,
                                 int32_t* error) {
    if (error == nullptr) {
        return nullptr;
    }
    auto fail = [&](int32_t code) -> COLOR_CHANGE_STRUCT* {
        *error = code;
        return nullptr;
    };
    // The second LUT is not tested here, because QZVInitClearOnOff requires it only in mode 1.
    if (ht == nullptr || lut1 == nullptr || colours == nullptr || codes == nullptr ||
        manager == nullptr || ink_count > kMaxInks) {
        return fail(kQzvBadArgument);
    }
    const int32_t kind = ht->word[pd::kHtInputType];
    const int32_t code = ht->word[pd::kHtExpansion];
    H_CONV_STRUCT_TAG conv{};
    if (!acceptedInputKind(kind) || QZVSetHConvInfo(&conv, code) != kQzvOk) {
        return fail(kQzvUnsupported);
    }
    auto* cc = static_cast<COLOR_CHANGE_STRUCT*>(
        QZVMemAlloc(manager, sizeof(COLOR_CHANGE_STRUCT), 1, error));
    if (cc == nullptr) {
        return nullptr;
    }
    // Ink-direct input skips QZVSetLut3d, so these pointers stay null for it.
    cc->lut.packed = nullptr;
    cc->lut.packed3 = nullptr;
    const bool direct = QZVIsInkDirect(kind) != 0;
    if (!direct) {
        if (const int32_t rc = QZVSetLut3d(&cc->lut, lut1, ink_count, codes, kGridNodes, manager);
            rc != kQzvOk) {
            return fail(rc);
        }
    }
    const bool halve = code == kHConvHalve;
    if (direct) {
        cc->func.one_pixel = kQzvInkDirectStages.one_pixel;
        cc->func.line = halve ? kQzvInkDirectStages.reduce : kQzvInkDirectStages.expand;
    } else {
        cc->func.one_pixel = !halve           ? qzv_rgb2_cmyk_1pix_expand
                             : ink_count == 1 ? qzv_rgb2_cmyk_1pix_reduce_by_rgb
                                              : qzv_rgb2_cmyk_1pix_reduce_by_cmyk;
        // The counts 2, 3 and 9 match no row, so the loop assigns no kernel for them.
        for (const KernelRow& row : kKernels) {
            if (row.inks == ink_count) {
                cc->func.line = halve ? row.halve : row.expand;
            }
        }
    }
    // Also catches ink-direct stages that are null, before the record can reach QZVChangeCmyk.
    if (cc->func.line == nullptr || cc->func.one_pixel == nullptr || ink_count < 1) {
        return fail(kQzvBadArgument);
    }
    cc->conv = conv;
    cc->clear = QZVInitClearOnOff(clear_mode, lut1, lut2,
                                  QZVOutputColorOrder(colours, kColourClear), manager, error);
    if (cc->clear == nullptr) {
        return nullptr;
    }
    *error = kQzvOk;
    return cc;
}

int32_t QZVChangeCmyk(INK_INFO* ink, const COLOR_CHANGE_STRUCT* cc, const uint8_t* const* lines,
                      MPS_RAND_STRUCT* rand, int32_t width, int32_t offset, int32_t line_count) {
    if (ink == nullptr || cc == nullptr || rand == nullptr || cc->func.one_pixel == nullptr ||
        cc->func.line == nullptr) {
        return kQzvBadArgument;
    }
    const int32_t code = cc->conv.code;
    // A band must end on a whole conversion step; a width of 0 passes.
    if (width < 0 || width % qzv_hconv_width_unit(code) != 0) {
        return kQzvBadBand;
    }
    // An odd first position comes only with codes 0 and 2, where one input pixel's first column
    // can fall there; positions must stay inside the ink buffers.
    const bool odd = offset % 2 != 0;
    // A buffer word covers two positions, and the + 3 leaves room for the padding up to a multiple
    // of four: offset 1 and width 4 need (1 + 4 + 3) / 2 = 4 words. The sum is 64-bit so that a
    // huge width cannot overflow it.
    if (lines == nullptr || lines[0] == nullptr || (line_count == 2 && lines[1] == nullptr) ||
        (line_count != 1 && line_count != 2) || offset < 0 || offset > 3 ||
        (odd && code != kHConvCopy && code != kHConvThrice) || QZVCheckInkInfo(ink) != 0 ||
        (int64_t{offset} + width + 3) / 2 > ink->c1_size) {
        return kQzvBadBand;
    }
    const uint8_t* cursors[4];
    // A single-line band uses its line, and its tag line, twice. lines[2] is read in either case,
    // so the array needs at least three entries even where no tag plane is used.
    auto buildCursors = [&]() {
        cursors[0] = lines[0];
        cursors[1] = line_count == 1 ? lines[0] : lines[1];
        cursors[2] = lines[2];
        cursors[3] = line_count == 1 ? lines[2] : lines[3];
    };
    buildCursors();
    uint32_t s = QZVGetHtStartRand(rand);
    for (int32_t x = 0; x < offset; ++x) {
        if (const int32_t rc = QZVSetDummy(ink, x); rc != kQzvOk) {
            return rc;
        }
    }
    int32_t start = offset;
    // Kernels work on whole cells from an even position, so odd edges are done one column at a
    // time. With code 0, offset 1 and width 4, position 1 is converted here, the kernel takes 2
    // and 3, position 4 follows as the trailing column, and 5 to 7 are padded.
    if (odd && width > 0) {
        if (const int32_t rc = get_cmyk_1pix(ink, &cc->func, s, cursors, &cc->conv, &cc->lut,
                                             offset, width, offset);
            rc != kQzvOk) {
            return rc;
        }
        // Only codes 0 and 2 get here, so the start moves by 1 or 3 and becomes even.
        start = offset + (code > 0 ? code + 1 : 1);
    }
    // Advances even without a leading column, so the kernel's first state does not depend on the
    // offset.
    s = nextState(s);
    const int32_t end = (offset + width) & ~1;
    if (start < end) {
        cc->func.line(ink, &s, cursors, &cc->conv, &cc->lut, start, end);
    }
    // The width test matters for an empty band at an odd offset, which would otherwise convert the
    // column before it.
    if ((offset + width) % 2 != 0 && width > 0) {
        if (const int32_t rc = get_cmyk_1pix(ink, &cc->func, s, cursors, &cc->conv, &cc->lut,
                                             offset + width - 1, width, offset);
            rc != kQzvOk) {
            return rc;
        }
    }
    for (int32_t x = offset + width; x % 4 != 0; ++x) {
        if (const int32_t rc = QZVSetDummy(ink, x); rc != kQzvOk) {
            return rc;
        }
    }
    // The conversion has advanced the first two cursors, so the clear-ink step gets a fresh set
    // pointing at the band's start.
    buildCursors();
    return QZVClearOnOff(ink, cc->clear, cursors, width, offset, &cc->conv);
}

CLEAR_INK_INFO* QZVInitClearOnOff(int32_t mode, const LutInfo* lut1, const LutInfo* lut2,
                                  int32_t clear_ink, MemManageBlock* manager, int32_t* error) {
    if (error == nullptr) {
        return nullptr;
    }
    if (lut1 == nullptr || manager == nullptr || (mode == 1 && lut2 == nullptr)) {
        *error = kQzvBadArgument;
        return nullptr;
    }
    auto* info =
        static_cast<CLEAR_INK_INFO*>(QZVMemAlloc(manager, sizeof(CLEAR_INK_INFO), 1, error));
    if (info == nullptr) {
        return nullptr;
    }
    info->mode = mode;
    info->value1 = lut1->clear_ink;
    // Outside mode 1 the second LUT may be null and must not be read.
    info->value2 = mode == 1 ? lut2->clear_ink : 0;
    info->clear_ink = clear_ink;
    *error = kQzvOk;
    return info;
}

int32_t QZVClearOnOff(INK_INFO* ink, const CLEAR_INK_INFO* clear, const uint8_t* const* lines,
                      int32_t count, int32_t start, const H_CONV_STRUCT_TAG* conv) {
    if (ink == nullptr || clear == nullptr || lines == nullptr || conv == nullptr ||
        QZVCheckInkInfo(ink) != 0) {
        return kQzvBadArgument;
    }
    // Has to precede the range test, which would refuse -1 as an index.
    if (clear->clear_ink == -1) {
        return kQzvOk;
    }
    if (clear->clear_ink < 0 || clear->clear_ink >= ink->ink_count || start < 0 ||
        (int64_t{start} + count + 1) / 2 > ink->c1_size) {
        return kQzvBadArgument;
    }
    uint32_t* const words = QZVGetInkBuffer(ink, clear->clear_ink);
    if (clear->mode == 0) {
        if (clear->value1 == 1) {
            // Steps by two because one word holds a pair of positions.
            for (int32_t i = 0; i < count; i += 2) {
                words[(start + i) / 2] = 0;
            }
        }
        return kQzvOk;
    }
    // Modes other than 0 and 1 are accepted at set-up and change nothing here.
    if (clear->mode != 1) {
        return kQzvOk;
    }
    if (lines[2] == nullptr || lines[3] == nullptr) {
        return kQzvBadBand;
    }
    // A clear-ink value of 1 means zeroing the words whose pixel belongs to that LUT. With values
    // 1 and 0, only words whose tag is 85 are cleared.
    const bool one = clear->value1 == 1;
    const bool two = clear->value2 == 1;
    if (!one && !two) {
        return kQzvOk;
    }
    const uint8_t* tag = lines[2];
    uint32_t step = conv->step_pattern;
    for (int32_t i = 0; i < count; i += 2) {
        const bool lut1Pixel = *tag == kClearInkLut1Tag;
        if ((lut1Pixel && one) || (!lut1Pixel && two)) {
            words[(start + i) / 2] = 0;
        }
        // The tag pointer follows the input pixels through the step nibbles. Pattern 0x10 stays on
        // a tag for the first cell, advances by one after the second, then is used up and reloads.
        tag += step & 15u;
        step >>= 4;
        if (step == 0) {
            step = conv->step_pattern;
        }
    }
    return kQzvOk;
}

} // namespace hl::genE
