// The monochrome-photo kernels' band parts on the colour engine's shared routines: the matrix
// addressing and the input-step table are those of halftone/DitherMask.cpp, the area clipping
// that of kernels/BandAreas.h with this engine's traits.
#include "engine-b/omvo/OmvoBandParts.h"

#include "engine-b/halftone/ColorHalftone.h"
#include "engine-b/kernels/BandAreas.h"

namespace hl::genB {

int32_t omvo_get_offset(int32_t x, int32_t y, int32_t width, int32_t height,
                        OMVO_HV_STRUCT_tag shift) {
    return get_offset(x, y, width, height, HV_STRUCT_tag{shift.h, shift.v});
}

OMVO_DITHER_MASK_OFFSEST_STRUCT_tag
omvo_init_dither_mask_offset(OMVO_DITHER_MASK_PROPERTY_STRUCT_tag property, int32_t x, int32_t y) {
    OMVO_DITHER_MASK_OFFSEST_STRUCT_tag out{};
    for (int32_t p = 0; p < 8; ++p) {
        out.offset[p] = omvo_get_offset(x, y, property.width, property.height, property.shift[p]) - 4;
    }
    return out;
}

void omvo_get_input_step(int32_t mode, int32_t* out) {
    get_input_step(mode, out);
}

int32_t omvo_set_real_ht_area(const OMVO_HT_STRUCT_tag* ht, int32_t x, OMVO_AREA_STRUCT_tag* areas) {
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

} // namespace hl::genB
