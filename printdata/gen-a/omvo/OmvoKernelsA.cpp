// The twelve monochrome-photo modules of generation A: the band driver on this generation's
// trait, one line each, and the one-bit modules' plane methods.
#include "gen-a/omvo/OmvoKernelsA.h"

#include <cstring>
#include <utility>

namespace hl::genA {

namespace {

using genB::OMVO_D_MODE1x1;
using genB::OMVO_D_MODE2x1;
using genB::OMVO_D_MODE4x1;
using pd::kStatusBadResource;
using pd::kStatusOk;

// Ink planes of each value of an ink-direct pixel.
constexpr int32_t kPlaneOfValue[kOmvoMaxPlanes] = {0, 4, 1, 5, 2, 3, 6, 7, 8, 9};

// The table row of each area for the unblended direct rows: the leading border, the leading
// transition and the trailing border row 0, the body and the trailing transition the line's.
int32_t areaRow(int32_t area, int32_t table_sel) {
    return area == 2 || area == 3 ? table_sel : 0;
}

// The core form of the one-bit methods.
constexpr genB::OmvoCoreForm kOneBitForm = genB::kOmvoCoreForm<OmvoOneBitBand>;

} // namespace

template <int Bits, OMVO_MODE_ENUM_tag Mode>
    requires(Bits == 1)
void OmvoGenA::screen(const genB::OmvoPlaneCall<Record>& call) {
    using genB::omvo_ed::OmvoSeedPool;
    using Set1 = int32_t[kOmvoGrayLevels];
    using Set65535 = OMVO_SMB_STRUCT_tag[kOmvoDirectLevels];
    Record* ht = call.ht;
    const int32_t p = call.plane;
    const uint32_t* input = ht->ink_buf.plane[call.direct ? p : 0];
    const auto& gray = ht->one_bit_thresh[call.slot];
    const auto& direct = ht->smb65535[call.slot];
    int32_t* err = ht->ebuf_row0[p];
    const auto draw = [ht] { return OmvoGenA::draw(ht); };
    const OmvoOneBitBand band = OmvoOneBitBand::of(*ht);
    switch (ht->algo[p]) {
    case OMVO_HT_ALGO_DITHER: {
        const auto dither = genB::OmvoDitherBand<kOneBitForm>::of(*ht);
        if (call.direct) {
            genB::omvo_ordered_dither_band<1, true, true, Set65535, kOneBitForm>(
                dither, call.areas, call.w0, call.w1, direct, call.table_sel, call.index, input,
                call.out, call.pos);
        } else {
            genB::omvo_ordered_dither_band<1, false, true, Set1, kOneBitForm>(
                dither, call.areas, call.w0, call.w1, gray, 0, call.index, input, call.out,
                call.pos);
        }
        return;
    }
    case OMVO_HT_ALGO_ED:
        if (call.direct) {
            genB::omvo_ink_halftone_edMS<1, true, kOmvoRulesA<1, Mode>, OmvoSeedPool, false>(
                &band, call.areas, call.w0, call.w1, direct, call.table_sel, call.pos, call.index,
                input, call.out, err, err, draw);
        } else {
            genB::omvo_ink_halftone_edMS<1, false, kOmvoRulesA<1, Mode>, OmvoSeedPool, false>(
                &band, call.areas, call.w0, call.w1, gray, 0, call.pos, call.index, input,
                call.out, err, err, draw);
        }
        return;
    default:
        if (call.direct) {
            const int32_t sel = call.table_sel;
            const auto amounts = [&direct, sel](int32_t area, int32_t level) {
                const OMVO_SMB_STRUCT_tag& e = direct[areaRow(area, sel)][level];
                return std::pair{e.s, e.m};
            };
            genB::omvo_ink_halftone_ed_dt<true, kOmvoDitherEdRulesA<Mode>, OmvoSeedPool>(
                &band, call.areas, call.w0, call.w1, amounts, call.pos, call.index, input,
                call.out, err, draw);
        } else {
            const auto amounts = [&gray](int32_t, int32_t level) {
                return std::pair{gray[0][level], gray[1][level]};
            };
            genB::omvo_ink_halftone_ed_dt<false, kOmvoDitherEdRulesA<Mode>, OmvoSeedPool>(
                &band, call.areas, call.w0, call.w1, amounts, call.pos, call.index, input,
                call.out, err, draw);
        }
        return;
    }
}

namespace {

template <int Bits, OMVO_MODE_ENUM_tag Mode, int32_t Planes>
int32_t band(OMVO_HT_STRUCT_tag* ht) {
    return genB::omvo_band_driver<Bits, Mode, OmvoGenA, Planes>(ht);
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
    return band<1, OMVO_D_MODE1x1, 8>(ht);
}
int32_t omvo_2i_D_MODE1x1_COLOR_10(OMVO_HT_STRUCT_tag* ht) {
    return band<1, OMVO_D_MODE1x1, 10>(ht);
}
int32_t omvo_2i_D_MODE2x1_COLOR_8(OMVO_HT_STRUCT_tag* ht) {
    return band<1, OMVO_D_MODE2x1, 8>(ht);
}
int32_t omvo_2i_D_MODE2x1_COLOR_10(OMVO_HT_STRUCT_tag* ht) {
    return band<1, OMVO_D_MODE2x1, 10>(ht);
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
