// The monochrome-photo kernels' band parts on the colour engine's shared routines: the matrix
// addressing and the input-step table are those of halftone/DitherMask.cpp, the area clipping
// that of kernels/BandAreas.h with this engine's traits.
#include "engine-b/omvo/OmvoBandParts.h"

#include "engine-b/halftone/ColorHalftone.h"
#include "engine-b/kernels/BandAreas.h"
#include "engine-b/kernels/CellBlock.h"
#include "engine-b/omvo/OmvoOrderedDither.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define HL_OMVO_GRAY_VECTOR 1
#include <immintrin.h>
#endif

namespace hl::genB {
namespace {

// Pixels a row and cells of one block of the two-pixel input mode.
constexpr int32_t kGrayBlockPixels = kOmvoGrayBlockPixels;
constexpr int32_t kGrayBlockCells = kGrayBlockPixels / 2;

#ifdef HL_OMVO_GRAY_VECTOR

// The gray levels of 16 RGB pixels from `p` (48 bytes, none read beyond) in 16-bit lanes, pixels
// 0-7 in the low 128-bit lane and 8-15 in the high one.
__attribute__((target("avx2"), always_inline)) inline __m256i grayRow(const uint8_t* p) {
    const auto half = [](const uint8_t* at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    };
    // Four pixels a 128-bit lane, each spread to R, G, B, 0. The last load starts four bytes
    // early so that it ends with the block.
    const char z = char(0x80);
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, z, 3, 4, 5, z, 6, 7, 8, z, 9, 10, 11, z, 0, 1,
                                            2, z, 3, 4, 5, z, 6, 7, 8, z, 9, 10, 11, z);
    const __m256i spread_late = _mm256_setr_epi8(0, 1, 2, z, 3, 4, 5, z, 6, 7, 8, z, 9, 10, 11, z,
                                                 4, 5, 6, z, 7, 8, 9, z, 10, 11, 12, z, 13, 14, 15,
                                                 z);
    const __m256i a = _mm256_shuffle_epi8( // pixels 0-3 | 8-11
        _mm256_inserti128_si256(_mm256_castsi128_si256(half(p)), half(p + 24), 1), spread);
    const __m256i b = _mm256_shuffle_epi8( // pixels 4-7 | 12-15
        _mm256_inserti128_si256(_mm256_castsi128_si256(half(p + 12)), half(p + 32), 1),
        spread_late);
    // 30 R + 59 G and 11 B a pixel (no 16-bit saturation: at most 22,695), then their sums.
    const __m256i weights = _mm256_setr_epi8(30, 59, 11, 0, 30, 59, 11, 0, 30, 59, 11, 0, 30, 59,
                                             11, 0, 30, 59, 11, 0, 30, 59, 11, 0, 30, 59, 11, 0,
                                             30, 59, 11, 0);
    const __m256i sum = _mm256_hadd_epi16(_mm256_maddubs_epi16(a, weights),
                                          _mm256_maddubs_epi16(b, weights));
    // sum / 100 = (sum * 41,944) >> 22 for every sum below 43,690; a sum is at most 25,500.
    return _mm256_srli_epi16(_mm256_mulhi_epu16(sum, _mm256_set1_epi16(int16_t(41944))), 6);
}

__attribute__((target("avx2"))) void vectorGrayBlocks(const uint8_t* row0, const uint8_t* row1,
                                                      int32_t blocks, uint32_t* out) {
    // A lane's bytes: row 0's pixels 0-7, then row 1's; cell k's word takes, from its low byte,
    // row 1's pixels 2k + 1 and 2k, then row 0's.
    const __m256i order = _mm256_setr_epi8(9, 8, 1, 0, 11, 10, 3, 2, 13, 12, 5, 4, 15, 14, 7, 6, 9,
                                           8, 1, 0, 11, 10, 3, 2, 13, 12, 5, 4, 15, 14, 7, 6);
    for (int32_t k = 0; k < blocks; ++k) {
        const __m256i levels = _mm256_packus_epi16(grayRow(row0), grayRow(row1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_shuffle_epi8(levels, order));
        row0 += kGrayBlockPixels * OMVO_SRC_ADR_INC;
        row1 += kGrayBlockPixels * OMVO_SRC_ADR_INC;
        out += kGrayBlockCells;
    }
}

#endif

// Converts `blocks` blocks of two-pixel input (16 pixels of each RGB row a block) into gray cells
// at `out`; false, nothing done, where the processor lacks 256-bit integer vectors.
bool grayBlocks(const uint8_t* row0, const uint8_t* row1, int32_t blocks, uint32_t* out) {
#ifdef HL_OMVO_GRAY_VECTOR
    if (kern::hasVector256()) {
        vectorGrayBlocks(row0, row1, blocks, out);
        return true;
    }
#else
    (void)row0, (void)row1, (void)blocks, (void)out;
#endif
    return false;
}

} // namespace

int32_t omvo_get_offset(int32_t x, int32_t y, int32_t width, int32_t height,
                        OMVO_HV_STRUCT_tag shift) {
    return get_offset(x, y, width, height, HV_STRUCT_tag{shift.h, shift.v});
}

OMVO_DITHER_MASK_OFFSEST_STRUCT_tag
omvo_init_dither_mask_offset(OMVO_DITHER_MASK_PROPERTY_STRUCT_tag property, int32_t x, int32_t y) {
    OMVO_DITHER_MASK_OFFSEST_STRUCT_tag out{};
    omvo_plane_offsets<8>(property, x, y, out.offset);
    return out;
}

void omvo_get_input_step(int32_t mode, int32_t* out) {
    get_input_step(mode, out);
}

bool omvo_gray_blocks(const uint8_t* row0, const uint8_t* row1, int32_t blocks, uint32_t* out) {
    return grayBlocks(row0, row1, blocks, out);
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
    if (steps[f.step_cursor] < 0) {
        f.step_cursor = 0;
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
