// The monochrome-photo kernels' band parts on the colour engine's shared routines: the matrix
// addressing and the input-step table are those of halftone/DitherMask.cpp, the area clipping
// that of kernels/BandAreas.h with this engine's traits.
#include "engine-b/omvo/OmvoBandParts.h"

#include "engine-b/halftone/ColorHalftone.h"
#include "engine-b/kernels/BandAreas.h"
#include "engine-b/omvo/OmvoOrderedDither.h"

#include <algorithm>
#include <cstring>

namespace hl::genB {

int32_t omvo_get_offset(int32_t x, int32_t y, int32_t width, int32_t height,
                        OMVO_HV_STRUCT_tag shift) {
    return get_offset(x, y, width, height, HV_STRUCT_tag{shift.h, shift.v});
}

OMVO_DITHER_MASK_OFFSEST_STRUCT_tag
omvo_init_dither_mask_offset(OMVO_DITHER_MASK_PROPERTY_STRUCT_tag property, int32_t x, int32_t y) {
    OMVO_DITHER_MASK_OFFSEST_STRUCT_tag out{};
    for (int32_t p = 0; p < 8; ++p) {
        out.offset[p] =
            omvo_get_offset(x, y, property.width, property.height, property.shift[p]) - 4;
    }
    return out;
}

void omvo_get_input_step(int32_t mode, int32_t* out) {
    get_input_step(mode, out);
}

int32_t omvo_set_real_ht_area(const OMVO_HT_STRUCT_tag* ht, int32_t x,
                              OMVO_AREA_STRUCT_tag* areas) {
    const int32_t band_end = static_cast<int32_t>(ht->px_offset + ht->px_count);
    const int32_t line_end = ht->max_width + (ht->max_width & 1);
    return kern::clip_band_areas(ht->h_area, x, band_end, line_end, kern::kOmvoAreaClip, areas);
}

int32_t omvo_rgb2cmyk(const OMVO_HT_STRUCT_tag* ht, int32_t step_index, int32_t x,
                      const uint8_t** rows) {
    const int32_t end = static_cast<int32_t>(ht->px_offset + ht->px_count);
    int32_t mode = ht->expand_mask;
    int32_t steps[9];
    omvo_get_input_step(mode, steps);
    // A mode without a row (only -1) cannot say how the input advances.
    const bool has_row = steps[0] >= 0;
    int32_t i = step_index;
    uint32_t* out = ht->ink_buf.plane[0];
    auto gray = [](const uint8_t* p) {
        return static_cast<uint32_t>(
            omvo_gray(p[OMVO_INPUT_OFF0], p[OMVO_INPUT_OFF1], p[OMVO_INPUT_OFF2]));
    };
    while (x < end) {
        if (x == end - 1) {
            mode = 1;
        } else if (!has_row) {
            return kStatusBadResource;
        }
        uint32_t cell = 0;
        if (mode == 0) {
            cell = gray(rows[0]) << 24 | gray(rows[0] + OMVO_SRC_ADR_INC) << 16 |
                   gray(rows[1]) << 8 | gray(rows[1] + OMVO_SRC_ADR_INC);
            rows[0] += 2 * OMVO_SRC_ADR_INC;
            rows[1] += 2 * OMVO_SRC_ADR_INC;
            rows[2] += 2;
            rows[3] += 2;
        } else {
            cell = (gray(rows[0]) * 0x0101u) << 16 | gray(rows[1]) * 0x0101u;
            if (steps[i] != 0) {
                rows[0] += OMVO_SRC_ADR_INC;
                rows[1] += OMVO_SRC_ADR_INC;
                rows[2] += 1;
                rows[3] += 1;
            }
            ++i;
            if (i > 8 || steps[i] < 0) {
                i = 0;
            }
        }
        *out++ = cell;
        x += 2;
    }
    return kStatusOk;
}

void omvo_set_h_area(OMVO_HT_STRUCT_tag* ht) {
    const int32_t* border = ht->border[OMVO_BORDER_AREA].v;
    const int32_t* transition = ht->border[OMVO_TRANSITION_AREA].v;
    kern::build_line_areas(ht->max_width + (ht->max_width & 1), border[3], transition[3],
                           transition[2], border[2], ht->h_area);
}

int32_t omvo_vertical_table(OMVO_HT_STRUCT_tag* ht, int32_t bits_per_dot, int32_t* table_sel) {
    kern::VerticalPlace place{};
    const int32_t rc = kern::vertical_place(static_cast<int32_t>(ht->line_no), ht->v_border.c,
                                            ht->v_border.v, &place);
    if (rc != kStatusOk) {
        return rc;
    }
    if (place.slot == 2) {
        const int32_t w = place.weight;
        for (int32_t c = 0; c < 8; ++c) {
            for (int32_t i = 0; i < 256; ++i) {
                if (bits_per_dot == 1) {
                    int32_t* t = ht->smb1bit[c][0];
                    ht->smb1bit[c][2][i] = kern::blend_entry(t[place.to * 256 + i],
                                                             t[place.from * 256 + i], w);
                } else {
                    const OMVO_SMB_STRUCT_tag& to = ht->smb256[c][place.to][i];
                    const OMVO_SMB_STRUCT_tag& from = ht->smb256[c][place.from][i];
                    ht->smb256[c][2][i] = {kern::blend_entry(to.s, from.s, w),
                                           kern::blend_entry(to.m, from.m, w),
                                           kern::blend_entry(to.b, from.b, w)};
                }
            }
        }
    }
    *table_sel = place.slot;
    return kStatusOk;
}

void omvo_update_error_lines(OMVO_HT_STRUCT_tag* ht) {
    const int64_t line = ht->line_no;
    const int64_t prev = ht->prev_line_no;
    if (line > prev + 2) {
        std::memset(ht->ebuf, 0, static_cast<size_t>(ht->ebuf_size));
    } else if (line == prev + 1 && (line & OMVO_CLEAR_EBUFF_MASK) == OMVO_CLEAR_EBUFF_MASK &&
               ht->px_end != 0) {
        for (int32_t p = 0; p < 8; ++p) {
            for (int32_t* row : {ht->ebuf_row0[p], ht->ebuf_row1[p]}) {
                std::fill(row + ht->px_end, row + std::max(ht->px_end, ht->max_width), 0);
            }
        }
    }
}

OmvoFirstPixel omvo_first_pixel(int32_t out_shift, const int32_t* steps) {
    // Rows of out_shift 0 to 7: an odd shift halftones the first pixel alone.
    static constexpr OmvoFirstPixel kRows[8] = {{false, 0, 0, 0}, {true, 2, 1, 1},
                                                {false, 2, 1, 0}, {true, 4, 2, 1},
                                                {false, 4, 2, 0}, {true, 6, 2, 1},
                                                {false, 6, 2, 0}, {true, 8, 2, 1}};
    OmvoFirstPixel f = kRows[std::clamp(out_shift, 0, 7)];
    if (steps[f.step_index] < 0) {
        f.step_index = 0;
    }
    return f;
}

// --- Ordered dither of one plane -----------------------------------------------------------------

void omvo_ink_halftone_2bit(const OMVO_HT_STRUCT_tag* ht, const OMVO_AREA_STRUCT_tag* areas,
                            uint32_t w0, uint32_t w1, const OMVO_SMB_STRUCT_tag (*sets)[256],
                            int32_t table_sel, int32_t index, const uint32_t* input,
                            const OmvoPlaneOut& out, int32_t pos) {
    omvo_ordered_dither<2, false, true>(ht, areas, w0, w1, sets, table_sel, index, input, out, pos);
}
void omvo_ink_halftone_1bit(const OMVO_HT_STRUCT_tag* ht, const OMVO_AREA_STRUCT_tag* areas,
                            uint32_t w0, uint32_t w1, const int32_t (*sets)[256], int32_t table_sel,
                            int32_t index, const uint32_t* input, const OmvoPlaneOut& out,
                            int32_t pos) {
    omvo_ordered_dither<1, false, true>(ht, areas, w0, w1, sets, table_sel, index, input, out, pos);
}
void omvo_ink_direct_halftone_2bit(const OMVO_HT_STRUCT_tag* ht, const OMVO_AREA_STRUCT_tag* areas,
                                   uint32_t w0, uint32_t w1,
                                   const OMVO_SMB_STRUCT_tag (*sets)[65535], int32_t table_sel,
                                   int32_t index, const uint32_t* input, const OmvoPlaneOut& out,
                                   int32_t pos) {
    omvo_ordered_dither<2, true, true>(ht, areas, w0, w1, sets, table_sel, index, input, out, pos);
}
void omvo_ink_direct_halftone_1bit(const OMVO_HT_STRUCT_tag* ht, const OMVO_AREA_STRUCT_tag* areas,
                                   uint32_t w0, uint32_t w1,
                                   const OMVO_SMB_STRUCT_tag (*sets)[65535], int32_t table_sel,
                                   int32_t index, const uint32_t* input, const OmvoPlaneOut& out,
                                   int32_t pos) {
    omvo_ordered_dither<1, true, true>(ht, areas, w0, w1, sets, table_sel, index, input, out, pos);
}

// --- The start cell --------------------------------------------------------------------------

namespace {

inline OMVO_SMB_STRUCT_tag blendSets(const OMVO_SMB_STRUCT_tag& f, const OMVO_SMB_STRUCT_tag& g,
                                     int32_t e) {
    return {((32 - e) * f.s + e * g.s) / 32, ((32 - e) * f.m + e * g.m) / 32,
            ((32 - e) * f.b + e * g.b) / 32};
}
inline int32_t blendSets(int32_t f, int32_t g, int32_t e) {
    return ((32 - e) * f + e * g) / 32;
}

// The band areas' ends decide (an emptied area has end 0 and is passed over). Both
// transitions divide by their page width, which the band areas keep.
template <typename Entry>
void startCellThresholds(int32_t x, const int32_t (&level)[2][2],
                         const OMVO_AREA_STRUCT_tag* areas, const OMVO_AREA_STRUCT_tag* page,
                         int32_t table_sel, const Entry (*tables)[3][256], Entry (*out)[2][2]) {
    int32_t from = 0, to = 0, e = 0;
    if (x < areas[0].end) {
        // The left border: set 0.
    } else if (x < areas[1].end) {
        to = table_sel;
        e = omvo_transition_weight(x, page[1].start, page[1].width);
    } else if (x < areas[2].end) {
        from = to = table_sel;
    } else if (x < areas[3].end) {
        from = table_sel;
        e = omvo_transition_weight(x, page[3].start, page[3].width);
    } else if (x >= areas[4].end) {
        return;
    }
    for (int32_t c = 0; c < 8; ++c) {
        for (int32_t r = 0; r < 2; ++r) {
            for (int32_t q = 0; q < 2; ++q) {
                const int32_t l = level[r][q];
                out[c][r][q] = blendSets(tables[c][from][l], tables[c][to][l], e);
            }
        }
    }
}

} // namespace

void omvo_get_smb3_2x2(int32_t x, const int32_t (&level)[2][2], const OMVO_AREA_STRUCT_tag* areas,
                       const OMVO_AREA_STRUCT_tag* page, int32_t table_sel,
                       const OMVO_SMB_STRUCT_tag (*tables)[3][256],
                       OMVO_SMB_STRUCT_tag (*out)[2][2]) {
    startCellThresholds(x, level, areas, page, table_sel, tables, out);
}
void omvo_get_smb3_2x2(int32_t x, const int32_t (&level)[2][2], const OMVO_AREA_STRUCT_tag* areas,
                       const OMVO_AREA_STRUCT_tag* page, int32_t table_sel,
                       const int32_t (*tables)[3][256], int32_t (*out)[2][2]) {
    startCellThresholds(x, level, areas, page, table_sel, tables, out);
}

} // namespace hl::genB
