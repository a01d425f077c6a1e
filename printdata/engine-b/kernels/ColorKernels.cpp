// One kernel skeleton for every colour top: set-up, row slot, error-row upkeep, start cell,
// conversion and the planes, parameterised by bits per dot, ink count and error-diffusion family.
#include "engine-b/kernels/ColorKernels.h"

#include "engine-b/kernels/ErrorDiffusion.h"
#include "engine-b/kernels/KernelParts.h"

#include <cstring>

namespace hl::genB {
namespace kern {
namespace {

bool directInk(int32_t input_type) {
    return input_type == 4 || input_type == 6 || input_type == 8 || input_type == 9;
}

// Error rows: all of them after skipped lines (also the first band of a page, which follows a
// previous line number of -4); on every sixteenth line of a row-by-row run, the part right of
// the band.
template <int Inks>
void keepErrorRows(COLOR_HT_STRUCT_tag* st) {
    const int64_t y = st->line_no;
    const int64_t p = st->prev_line_no;
    if (y > p + 2) {
        std::memset(st->ebuf, 0, st->ebuf_size);
    } else if (y == p + 1 && (y & CLEAR_EBUFF_MASK) == CLEAR_EBUFF_MASK && st->band_end != 0) {
        for (int32_t k = 0; k < Inks; ++k) {
            for (int32_t c = st->band_end; c < st->width; ++c) {
                st->ebuf_even[k][c] = 0;
                st->ebuf_odd[k][c] = 0;
            }
        }
    }
}

template <int Bits, int Inks, EdFamily Fam>
int32_t colorKernel(COLOR_HT_STRUCT_tag* st) {
    const DITHER_MASK_PROPERTY_STRUCT_tag prop = st->dither_prop;
    const int32_t wrap = prop.mask_w * prop.mask_h - 1;
    uint32_t n = RAND(&st->mt);
    while (n <= 0xFFFFFFu) {
        n = n * 17u - 1u;
    }
    const auto pre_noise = static_cast<int32_t>((n >> (RAND_BIT - PRE_NOISE_BIT)) & ~1u);

    int32_t row_slot = 0;
    int32_t rc = vertical_table<Bits>(st, &row_slot);
    if (rc != kStatusOk) {
        return rc;
    }
    DITHER_MASK_OFFSEST_STRUCT_tag offsets =
        init_dither_mask_offset(prop, st->start_pixel, st->line_no);
    const DBUFF_STRUCT_tag out =
        init_dbuff_struct(st->out_planes, st->out_stride, st->in_line_num, Inks);
    const uint8_t* lines[4];
    init_input_buffer(lines, st);
    InputRows in{{lines[0], lines[1]}, {lines[2], lines[3]}};
    int32_t step[9];
    get_input_step(st->h_conv_mode, step);

    build_line_areas(st);
    AREA_STRUCT_tag areas[5];
    rc = set_real_ht_area(st, st->start_pixel, areas);
    if (rc != kStatusOk) {
        return rc;
    }
    keepErrorRows<Inks>(st);

    const int32_t s = st->first_bit;
    const bool direct = directInk(st->input_type);
    int32_t x = st->start_pixel;
    RE_STRUCT0_tag words{};
    if ((s & 1) != 0) {
        if (direct) {
            return kStatusBadResource; // a start cell would read ink levels as RGB
        }
        COLOR_RGB_STRUCT_tag px{};
        for (int32_t j = 0; j < 2; ++j) {
            Px v{};
            if (st->h_conv_mode == -1) {
                v = reducePair(in.rgb[j], in.sel[j]);
                in.rgb[j] += 2 * SRC_ADR_INC;
                in.sel[j] += 2;
            } else {
                v = readPx(in.rgb[j], in.sel[j]);
                if (step[0] != 0) {
                    in.rgb[j] += SRC_ADR_INC;
                    in.sel[j] += 1;
                }
            }
            for (int32_t c = 2 * j; c < 2 * j + 2; ++c) {
                px.r[c] = v.r;
                px.g[c] = v.g;
                px.b[c] = v.b;
                px.select[c] = v.sel;
            }
        }
        CMYK2_STRUCT_tag levels[2][2]{};
        const uint32_t* const luts[2] = {st->lut[0], st->lut[1]};
        get_cmyk_with_edge<Inks>(px, st->pre_tbl_thresh, luts, pre_noise, levels);
        set_offset(&offsets, wrap);
        const int32_t column = s == 3 || (s == 1 && st->h_conv_mode == -1) ? x + 1 : x;
        SMB_STRUCT_tag thresholds[9][2][2]{};
        get_smb2_2x2<Inks, Bits>(column, levels, areas, st->h_area, row_slot, st->smb, thresholds);
        ht_dither_with_edge<Inks, Bits>(st->dither_mask, offsets, &words,
                                        &dot_tables<Bits>.s[s - 1], thresholds);
        ++x;
    }
    if (s >= 1) {
        init_re0_struct<Inks, Bits>(out, s, pixel_shift<Bits>.data(), st->in_line_num, &words);
    }
    int32_t step_index = s == 0 ? 0 : s <= 2 ? 1 : 2;
    if (step[step_index] < 0) {
        step_index = 0;
    }

    rc = set_real_ht_area(st, x, areas);
    if (rc != kStatusOk) {
        return rc;
    }
    rc = direct ? input_ink_direct(st)
                : rgb2_cmyk<Inks, Bits>(st, step_index, x, in, edge_flag_mask.data());
    if (rc != kStatusOk) {
        return rc;
    }

    // Error-diffused planes first (they draw from the shared generator in this order), then the
    // dithered ones, which draw nothing.
    static constexpr int32_t kOrder[2][8] = {{0, 1, 2, 3}, {4, 5, 6, 0, 1, 2, 3, 7}};
    const int32_t ed_planes = Inks == 4 ? 2 : 3;
    for (int32_t i = 0; i < Inks; ++i) {
        const int32_t k = kOrder[Inks / 8][i];
        PlaneJob job{st,
                     areas,
                     {words.word[2 * k], words.word[2 * k + 1]},
                     st->smb[smb_slot[k]],
                     row_slot,
                     s + (s & 1),
                     offsets.offset[k],
                     st->ink_cells[k],
                     st->edge_flags,
                     {out.plane[2 * k], out.plane[2 * k + 1]}};
        if (i >= ed_planes || st->method != 1) {
            ink_halftone<Bits>(job);
        } else if constexpr (Bits == 1 && Fam == EdFamily::Mode1x1) {
            ink_halftone_ed_none(job, st->ebuf_odd[k]);
        } else {
            ink_halftone_ed<Fam, Bits, Inks>(job, st->ebuf_even[k], st->ebuf_odd[k]);
        }
    }
    return kStatusOk;
}

} // namespace
} // namespace kern

#define HL_COLOR_KERNEL(name, bits, inks, family)                                                  \
    int32_t name(COLOR_HT_STRUCT_tag* state) {                                                     \
        return kern::colorKernel<bits, inks, kern::EdFamily::family>(state);                       \
    }

HL_COLOR_KERNEL(ked2i6d_D_MODE1x1_COLOR_4, 1, 4, Mode1x1)
HL_COLOR_KERNEL(ked2i6d_D_MODE1x1_COLOR_8, 1, 8, Mode1x1)
HL_COLOR_KERNEL(ked2i6d_D_MODE2x1_COLOR_4, 1, 4, Mode2x1)
HL_COLOR_KERNEL(ked2i6d_D_MODE2x1_COLOR_8, 1, 8, Mode2x1)
HL_COLOR_KERNEL(ked4i6d_D_MODE1x1_COLOR_4, 2, 4, Mode1x1)
HL_COLOR_KERNEL(ked4i6d_D_MODE1x1_COLOR_8, 2, 8, Mode1x1)
HL_COLOR_KERNEL(ked4i6d_D_MODE1x2_COLOR_4, 2, 4, Mode1x2)
HL_COLOR_KERNEL(ked4i6d_D_MODE1x2_COLOR_8, 2, 8, Mode1x2)
HL_COLOR_KERNEL(ked4i6d_D_MODE2x1_COLOR_4, 2, 4, Mode2x1)
HL_COLOR_KERNEL(ked4i6d_D_MODE2x1_COLOR_8, 2, 8, Mode2x1)
HL_COLOR_KERNEL(ked4i6d_D_MODE4x1_COLOR_4, 2, 4, Mode4x1)
HL_COLOR_KERNEL(ked4i6d_D_MODE4x1_COLOR_8, 2, 8, Mode4x1)

#undef HL_COLOR_KERNEL

} // namespace hl::genB
