// The twelve monochrome-photo modules of generation A: the band driver on this generation's
// trait, one line each.
#include "gen-a/omvo/OmvoKernelsA.h"

#include <cstring>

namespace hl::genA {

namespace {

using genB::OMVO_D_MODE1x1;
using genB::OMVO_D_MODE2x1;
using genB::OMVO_D_MODE4x1;
using pd::kStatusBadArgument;
using pd::kStatusBadResource;
using pd::kStatusOk;

// Ink planes of each value of an ink-direct pixel.
constexpr int32_t kPlaneOfValue[kOmvoMaxPlanes] = {0, 4, 1, 5, 2, 3, 6, 7, 8, 9};

template <int Bits, OMVO_MODE_ENUM_tag Mode, int32_t Planes>
int32_t band(OMVO_HT_STRUCT_tag* ht) {
    return genB::omvo_band_driver<Bits, Mode, OmvoGenA, Planes>(ht);
}

int32_t notBuilt(OMVO_HT_STRUCT_tag* /*ht*/) {
    return kStatusBadArgument;
}

} // namespace

int32_t omvo_input_ink_direct(OMVO_HT_STRUCT_tag* ht) {
    const int32_t inks = ht->input_kind == genB::OMVO_INPUT_DIRECT       ? 8
                         : ht->input_kind == genB::OMVO_INPUT_DIRECT + 1 ? 10
                                                                         : 0;
    int32_t step[9];
    genB::omvo_get_input_step(ht->expand_mask, step);
    if (ht->px_offset != 0 || ht->px_count % 2 != 0 || inks == 0 || step[0] < 0) {
        return kStatusBadResource;
    }
    if (ht->ink_buf.flags != nullptr) {
        std::memset(ht->ink_buf.flags, 0xFF, 4 * (size_t(ht->max_width) / 32 + 1));
    }
    const auto sample = [inks](const uint8_t* row, size_t px, int32_t v) {
        uint16_t level = 0;
        std::memcpy(&level, row + 2 * (size_t(inks) * px + size_t(v)), 2);
        return uint32_t(level);
    };
    size_t src = 0;
    int32_t j = 0;
    for (uint32_t x = 0; x < ht->px_count; x += 2) {
        const size_t second = ht->expand_mask == 0 ? src + 1 : src;
        for (int32_t v = 0; v < inks; ++v) {
            uint32_t* plane = ht->ink_buf.plane[kPlaneOfValue[v]];
            if (plane == nullptr) {
                continue;
            }
            for (uint32_t r = 0; r < 2; ++r) {
                const uint8_t* row = ht->in_rows[r];
                plane[x + r] = sample(row, src, v) << 16 | sample(row, second, v);
            }
        }
        src += size_t(step[j]);
        j = j + 1 < 9 && step[j + 1] >= 0 ? j + 1 : 0;
    }
    return kStatusOk;
}

int32_t omvo_2i_D_MODE1x1_COLOR_8(OMVO_HT_STRUCT_tag* ht) {
    return notBuilt(ht);
}
int32_t omvo_2i_D_MODE1x1_COLOR_10(OMVO_HT_STRUCT_tag* ht) {
    return notBuilt(ht);
}
int32_t omvo_2i_D_MODE2x1_COLOR_8(OMVO_HT_STRUCT_tag* ht) {
    return notBuilt(ht);
}
int32_t omvo_2i_D_MODE2x1_COLOR_10(OMVO_HT_STRUCT_tag* ht) {
    return notBuilt(ht);
}
int32_t omvo_4i_D_MODE1x1_COLOR_8(OMVO_HT_STRUCT_tag* ht) {
    return band<2, OMVO_D_MODE1x1, 8>(ht);
}
int32_t omvo_4i_D_MODE1x1_COLOR_10(OMVO_HT_STRUCT_tag* ht) {
    return band<2, OMVO_D_MODE1x1, 10>(ht);
}
int32_t omvo_4i_D_MODE2x1_COLOR_8(OMVO_HT_STRUCT_tag* ht) {
    return band<2, OMVO_D_MODE2x1, 8>(ht);
}
int32_t omvo_4i_D_MODE2x1_COLOR_10(OMVO_HT_STRUCT_tag* ht) {
    return band<2, OMVO_D_MODE2x1, 10>(ht);
}
int32_t omvo_4i_D_MODE4x1_COLOR_8(OMVO_HT_STRUCT_tag* ht) {
    return band<2, OMVO_D_MODE4x1, 8>(ht);
}
int32_t omvo_4i_D_MODE4x1_COLOR_10(OMVO_HT_STRUCT_tag* ht) {
    return band<2, OMVO_D_MODE4x1, 10>(ht);
}
// Dot mode 1x2 screens as dot mode 1x1: only the set-up's tables (dither mask, thresholds)
// differ.
int32_t omvo_4i_D_MODE1x2_COLOR_8(OMVO_HT_STRUCT_tag* ht) {
    return band<2, OMVO_D_MODE1x1, 8>(ht);
}
int32_t omvo_4i_D_MODE1x2_COLOR_10(OMVO_HT_STRUCT_tag* ht) {
    return band<2, OMVO_D_MODE1x1, 10>(ht);
}

const OmvoKernelsA kOmvoKernelsA = {
    {{omvo_2i_D_MODE1x1_COLOR_8, omvo_2i_D_MODE1x1_COLOR_10},
     {omvo_2i_D_MODE2x1_COLOR_8, omvo_2i_D_MODE2x1_COLOR_10}},
    {{omvo_4i_D_MODE1x1_COLOR_8, omvo_4i_D_MODE1x1_COLOR_10},
     {omvo_4i_D_MODE2x1_COLOR_8, omvo_4i_D_MODE2x1_COLOR_10},
     {omvo_4i_D_MODE4x1_COLOR_8, omvo_4i_D_MODE4x1_COLOR_10},
     {omvo_4i_D_MODE1x2_COLOR_8, omvo_4i_D_MODE1x2_COLOR_10}}};

} // namespace hl::genA
