// The twelve monochrome-photo modules of generation A: the band driver on this generation's
// trait, one line each, and the one-bit modules' plane methods.
#include "gen-a/omvo/OmvoKernelsA.h"

#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The ink-direct input stage's view of the band: the two input rows, the ink plane of each value
// of a pixel (null: none), the values a pixel and the cells.
struct InkCells {
    const uint8_t* row[2];
    uint32_t* plane[kOmvoMaxPlanes];
    size_t inks;
    size_t count;
};

// Value v of pixel px of an input row.
uint32_t inkSample(const uint8_t* row, size_t inks, size_t px, size_t v) {
    uint16_t level = 0;
    std::memcpy(&level, row + 2 * (inks * px + v), 2);
    return uint32_t(level);
}

// Cell k's words of values `from` to `to` - 1: the pixels `first` (high 16 bits) and `second`.
void inkCellValues(const InkCells& in, size_t k, size_t first, size_t second, size_t from,
                   size_t to) {
    for (size_t v = from; v < to; ++v) {
        uint32_t* plane = in.plane[v];
        if (plane == nullptr) {
            continue;
        }
        for (size_t r = 0; r < 2; ++r) {
            plane[2 * k + r] = inkSample(in.row[r], in.inks, first, v) << 16 |
                               inkSample(in.row[r], in.inks, second, v);
        }
    }
}

// Input moving on by the input-step row `step`, one value at a time.
void inkCellsStepped(const InkCells& in, const int32_t* step) {
    size_t src = 0;
    int32_t j = 0;
    for (size_t k = 0; k < in.count; ++k) {
        inkCellValues(in, k, src, src, 0, in.inks);
        src += size_t(step[j]);
        j = j + 1 < 9 && step[j + 1] >= 0 ? j + 1 : 0;
    }
}

// Two pixels a cell (cell k the pixels 2k and 2k + 1). With SSE2 two cells at a time: the
// first eight values of each pixel of both rows paired into 32-bit words (the first pixel's in
// the high half) and turned so that each value's four words (cell k's rows 0 and 1, cell
// k + 1's) are one store into its plane; values 8 and 9 one at a time.
void inkCellsOfPairs(const InkCells& in) {
    size_t k = 0;
#if defined(__SSE2__)
    const size_t px_bytes = 2 * in.inks;
    // Values 0-3 and 4-7 of row r of a cell as 32-bit words.
    const auto words = [&](size_t r, size_t cell, __m128i& low, __m128i& high) {
        const uint8_t* at = in.row[r] + 2 * cell * px_bytes;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + px_bytes));
        low = _mm_unpacklo_epi16(b, a);
        high = _mm_unpackhi_epi16(b, a);
    };
    const auto put = [&](size_t v, __m128i w) {
        if (in.plane[v] != nullptr) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(in.plane[v] + 2 * k), w);
        }
    };
    // Four values' words of cell k (rows a0, a1) and k + 1 (rows b0, b1), value-major.
    const auto turn = [&](size_t v, __m128i a0, __m128i a1, __m128i b0, __m128i b1) {
        const __m128i t0 = _mm_unpacklo_epi32(a0, a1), t1 = _mm_unpacklo_epi32(b0, b1);
        const __m128i t2 = _mm_unpackhi_epi32(a0, a1), t3 = _mm_unpackhi_epi32(b0, b1);
        put(v, _mm_unpacklo_epi64(t0, t1));
        put(v + 1, _mm_unpackhi_epi64(t0, t1));
        put(v + 2, _mm_unpacklo_epi64(t2, t3));
        put(v + 3, _mm_unpackhi_epi64(t2, t3));
    };
    for (; k + 2 <= in.count; k += 2) {
        __m128i a0l, a0h, a1l, a1h, b0l, b0h, b1l, b1h;
        words(0, k, a0l, a0h);
        words(1, k, a1l, a1h);
        words(0, k + 1, b0l, b0h);
        words(1, k + 1, b1l, b1h);
        turn(0, a0l, a1l, b0l, b1l);
        turn(4, a0h, a1h, b0h, b1h);
        for (size_t c = k; c < k + 2; ++c) {
            inkCellValues(in, c, 2 * c, 2 * c + 1, 8, in.inks);
        }
    }
#endif
    for (; k < in.count; ++k) {
        inkCellValues(in, k, 2 * k, 2 * k + 1, 0, in.inks);
    }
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
    if (ht->px_count == 0) {
        return kStatusOk;
    }
    // The record's fields in locals: the planes' word stores may alias any of them.
    InkCells cells{{ht->in_rows[0], ht->in_rows[1]}, {}, size_t(inks), size_t(ht->px_count / 2)};
    for (int32_t v = 0; v < inks; ++v) {
        cells.plane[v] = ht->ink_buf.plane[kPlaneOfValue[v]];
    }
    if (ht->expand_mask == 0) {
        inkCellsOfPairs(cells);
    } else {
        inkCellsStepped(cells, step);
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
