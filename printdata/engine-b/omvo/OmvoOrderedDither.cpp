// The monochrome-photo ordered dither. The blocks: the eight cells' levels spread to their 32
// pixels' lanes with one byte shuffle a pair of cells, each pixel's thresholds gathered from the
// set (gathers read only the entries the levels name), packed to 16-bit lanes and compared with
// the colour engine's block step (kernels/DitherLanes.h). A block whose input is the one before
// (a patch of one gray) keeps its lanes.
#include "engine-b/omvo/OmvoOrderedDither.h"

#include "engine-b/kernels/CellBlock.h"
#include "engine-b/kernels/DitherBlock.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define HL_OMVO_DITHER_VECTOR 1
#include "engine-b/kernels/DitherLanes.h"
#endif

namespace hl::genB {
namespace {

constexpr int32_t kBlockCells = kern::kDitherBlockCells;

// The code of one pixel: the largest whose threshold the matrix value is below (big over medium
// over small).
template <int Bits>
inline uint32_t codeOf(int32_t d, const OmvoThresholds& t) {
    return kern::ditherCode<Bits>(d, t.b, t.m, t.s);
}

// A cell's row pair of codes at mask values `d` (UL, LL, UR, LR) and thresholds `t` (cell order):
// the left pixel's code above the right one's.
template <int Bits>
inline void cellCodes(const int16_t* d, const OmvoThresholds* t, uint32_t& top, uint32_t& bottom) {
    top = codeOf<Bits>(d[0], t[0]) << Bits | codeOf<Bits>(d[2], t[1]);
    bottom = codeOf<Bits>(d[1], t[2]) << Bits | codeOf<Bits>(d[3], t[3]);
}

// Where a plane's walk stands when a run of blocks takes over, and where the run leaves it.
struct BlockWalk {
    const uint32_t* input; // the next cell's input
    int32_t index;         // the mask index of the cell before it
    int32_t pos;           // the pixel position of its left column in the words (below a word)
    size_t o;              // the words' byte offset in the output rows
    uint32_t w0, w1;       // the words being filled, rows 0 and 1
};

#ifdef HL_OMVO_DITHER_VECTOR

#define HL_VECTOR_INLINE __attribute__((target("avx2"), always_inline)) inline

// The 32-bit lanes of the levels of cells j and j + 4 of a block (j = 0..3) in the mask's order
// (UL, LL, UR, LR), from a gray cell's bytes (UL in the top byte, UR, LL, LR below it).
HL_VECTOR_INLINE __m256i grayPair(__m256i cells, char j) {
    const char z = char(0x80), a = char(4 * j);
    return _mm256_shuffle_epi8(cells, _mm256_setr_epi8(char(a + 3), z, z, z, char(a + 1), z, z, z,
                                                       char(a + 2), z, z, z, a, z, z, z,
                                                       char(a + 3), z, z, z, char(a + 1), z, z, z,
                                                       char(a + 2), z, z, z, a, z, z, z));
}
// The same from two direct cells a 128-bit half, cell j of each half (row 0's word, then row 1's,
// each with the left pixel in its top 16 bits).
HL_VECTOR_INLINE __m256i directPair(__m256i cells, char j) {
    const char z = char(0x80), a = char(8 * j);
    return _mm256_shuffle_epi8(
        cells, _mm256_setr_epi8(char(a + 2), char(a + 3), z, z, char(a + 6), char(a + 7), z, z, a,
                                char(a + 1), z, z, char(a + 4), char(a + 5), z, z, char(a + 2),
                                char(a + 3), z, z, char(a + 6), char(a + 7), z, z, a, char(a + 1),
                                z, z, char(a + 4), char(a + 5), z, z));
}

// One field of the set's entries at the lanes' entry indices, packed to 16-bit lanes: x from the
// pairs (0, 4) and (1, 5), y from (2, 6) and (3, 7) (kern::LaneRates). Saturated: exact for a
// threshold below -32768; `flat` gathers the lanes at 32767 or above, where it is not.
HL_VECTOR_INLINE void fieldLanes(const int32_t* field, const __m256i (&at)[4], __m256i& x,
                                 __m256i& y, __m256i& flat) {
    __m256i g[4];
    for (int32_t k = 0; k < 4; ++k) {
        g[k] = _mm256_i32gather_epi32(field, at[k], 4);
    }
    x = _mm256_packs_epi32(g[0], g[1]);
    y = _mm256_packs_epi32(g[2], g[3]);
    const __m256i top = _mm256_set1_epi16(32767);
    flat = _mm256_or_si256(flat, _mm256_or_si256(_mm256_cmpeq_epi16(x, top),
                                                 _mm256_cmpeq_epi16(y, top)));
}

// The set's fields: a two-bit entry s, m, b; a one-bit entry b, or its single threshold.
template <int Bits, typename Entry>
struct Fields {
    static constexpr int32_t kStride = int32_t(sizeof(Entry) / sizeof(int32_t));
    static constexpr int32_t kS = 0, kM = 1, kB = std::is_same_v<Entry, int32_t> ? 0 : 2;
};

// The lanes of a block of input `c0` (cells 0 to 3; direct: cells 0 and 1) and `c1` (the next
// four words); false where a threshold lies at 32767 or above (the block goes cell by cell).
template <int Bits, bool Direct, typename Entry>
HL_VECTOR_INLINE bool blockLanes(__m256i c0, __m256i c1, const Entry* set, kern::LaneRates& r) {
    using F = Fields<Bits, Entry>;
    __m256i at[4];
    if constexpr (Direct) {
        const __m256i p = _mm256_permute2x128_si256(c0, c1, 0x20); // cells 0, 1 | 4, 5
        const __m256i q = _mm256_permute2x128_si256(c0, c1, 0x31); // cells 2, 3 | 6, 7
        const __m256i last = _mm256_set1_epi32(OMVO_DIRECT_LEVELS - 1);
        at[0] = _mm256_min_epu32(directPair(p, 0), last);
        at[1] = _mm256_min_epu32(directPair(p, 1), last);
        at[2] = _mm256_min_epu32(directPair(q, 0), last);
        at[3] = _mm256_min_epu32(directPair(q, 1), last);
    } else {
        (void)c1;
        for (int32_t k = 0; k < 4; ++k) {
            at[k] = grayPair(c0, char(k));
        }
    }
    if constexpr (F::kStride == 3) {
        for (__m256i& a : at) {
            a = _mm256_add_epi32(_mm256_add_epi32(a, a), a);
        }
    }
    const auto* base = reinterpret_cast<const int32_t*>(set);
    __m256i flat = _mm256_setzero_si256();
    fieldLanes(base + F::kB, at, r.bx, r.by, flat);
    if constexpr (Bits == 2) {
        fieldLanes(base + F::kM, at, r.mx, r.my, flat);
        fieldLanes(base + F::kS, at, r.sx, r.sy, flat);
    } else {
        r.mx = r.sx = r.bx;
        r.my = r.sy = r.by;
    }
    return _mm256_testz_si256(flat, flat) != 0;
}

// A block's row words cell by cell, as the cell walk makes them.
template <int Bits, bool Direct, typename Entry>
void blockCells(const int16_t* m, const uint32_t* input, const Entry* set, uint32_t& r0,
                uint32_t& r1) {
    r0 = r1 = 0;
    for (int32_t c = 0; c < kBlockCells; ++c) {
        OmvoThresholds t[4];
        for (int32_t q = 0; q < 4; ++q) {
            t[q] = omvo_thresholds_of(set[omvo_cell_level<Direct>(input, c, q)]);
        }
        uint32_t top = 0, bottom = 0;
        cellCodes<Bits>(m + 4 * c, t, top, bottom);
        const int32_t at = kern::pixel_shift<Bits>[2 * c + 1];
        r0 |= top << at;
        r1 |= bottom << at;
    }
}

// The run of blocks. Its word and mask steps are those of the colour engine's blocks
// (kernels/DitherBlock.cpp), written out in each: through one shared form both would compile
// to more instructions.
template <int Bits, bool Direct, bool Line0Stands, typename Entry>
__attribute__((target("avx2"))) void vectorBlocks(BlockWalk& w, int32_t blocks,
                                                  const int16_t* mask, int32_t wrap,
                                                  const Entry* set, uint8_t* const* rows) {
    constexpr int32_t kPerWord = 32 / Bits;
    constexpr int32_t kWords = Direct ? 2 : 1; // input words a cell
    const uint32_t* input = w.input;
    int32_t index = w.index, pos = w.pos;
    size_t o = w.o;
    // The words byte-swapped in the top half of 64 bits: pixel i of a word sits Bits i below the
    // top, so a block's words go in with one shift.
    uint64_t acc0 = uint64_t(__builtin_bswap32(w.w0)) << 32;
    uint64_t acc1 = uint64_t(__builtin_bswap32(w.w1)) << 32;
    const __m256i zero = _mm256_setzero_si256();
    // The last block's input and lanes, and whether they hold (a block of input at 32767 or
    // above goes cell by cell).
    __m256i last0 = zero, last1 = zero;
    bool known = false, lanes_hold = false;
    kern::LaneRates lanes{zero, zero, zero, zero, zero, zero};
    alignas(32) int16_t wrapped[4 * kBlockCells];
    for (int32_t k = 0; k < blocks; ++k) {
        const __m256i c0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(input));
        __m256i same = _mm256_cmpeq_epi32(c0, last0);
        __m256i c1 = zero;
        if constexpr (Direct) {
            c1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(input + 8));
            same = _mm256_and_si256(same, _mm256_cmpeq_epi32(c1, last1));
        }
        if (!known || _mm256_movemask_epi8(same) != -1) {
            known = true;
            last0 = c0;
            last1 = c1;
            lanes_hold = blockLanes<Bits, Direct>(c0, c1, set, lanes);
        }
        const int32_t first = (index + 4) & wrap;
        const int16_t* m = mask + first;
        if (first + 4 * (kBlockCells - 1) > wrap) {
            for (int32_t c = 0; c < kBlockCells; ++c) {
                std::memcpy(wrapped + 4 * c, mask + ((first + 4 * c) & wrap), 8);
            }
            m = wrapped;
        }
        uint32_t r0 = 0, r1 = 0;
        if (lanes_hold) {
            kern::blockWords<Bits>(m, lanes, r0, r1);
        } else {
            blockCells<Bits, Direct>(m, input, set, r0, r1);
        }
        acc0 |= (uint64_t(__builtin_bswap32(r0)) << 32) >> (Bits * pos);
        acc1 |= (uint64_t(__builtin_bswap32(r1)) << 32) >> (Bits * pos);
        pos += 2 * kBlockCells;
        if (pos >= kPerWord) {
            // A band of one input line writes both rows to the same bytes: the row stored
            // last stands.
            if constexpr (Line0Stands) {
                kern::storeWordLE(rows[1] + o, __builtin_bswap32(uint32_t(acc1 >> 32)));
                kern::storeWordLE(rows[0] + o, __builtin_bswap32(uint32_t(acc0 >> 32)));
            } else {
                kern::storeWordLE(rows[0] + o, __builtin_bswap32(uint32_t(acc0 >> 32)));
                kern::storeWordLE(rows[1] + o, __builtin_bswap32(uint32_t(acc1 >> 32)));
            }
            o += 4;
            acc0 <<= 32;
            acc1 <<= 32;
            pos -= kPerWord;
        }
        input += kWords * kBlockCells;
        index = (index + 4 * kBlockCells) & wrap;
    }
    w.input = input;
    w.index = index;
    w.pos = pos;
    w.o = o;
    w.w0 = __builtin_bswap32(uint32_t(acc0 >> 32));
    w.w1 = __builtin_bswap32(uint32_t(acc1 >> 32));
}

#undef HL_VECTOR_INLINE

#endif

// Dithers `blocks` blocks of eight cells from `w` on against `set`; false, nothing done, where
// the processor lacks 256-bit integer vectors.
template <int Bits, bool Direct, bool Line0Stands, typename Entry>
bool ditherBlocks(BlockWalk& w, int32_t blocks, const int16_t* mask, int32_t wrap,
                  const Entry* set, uint8_t* const* rows) {
#ifdef HL_OMVO_DITHER_VECTOR
    if (kern::hasVector256()) {
        vectorBlocks<Bits, Direct, Line0Stands>(w, blocks, mask, wrap, set, rows);
        return true;
    }
#else
    (void)w, (void)blocks, (void)mask, (void)wrap, (void)set, (void)rows;
#endif
    return false;
}

} // namespace

template <int Bits, bool Direct, bool Blocks, typename Set, OmvoCoreForm F>
void omvo_ordered_dither_band(const OmvoDitherBand<F>& band, const OMVO_AREA_STRUCT_tag* areas,
                              uint32_t w0, uint32_t w1, const Set* sets, int32_t table_sel,
                              int32_t index, const uint32_t* input, const OmvoPlaneOut& out,
                              int32_t pos) {
    const OmvoDitherBand<F>* ht = &band;
    const int32_t wrap = band.wrap;
    const int16_t* const mask = band.dither_mask;
    const OmvoPlaneOut o = out;
    struct Walk {
        OmvoRowWords<Bits, F> words;
        int32_t index;
    };
    const auto cell = [wrap, mask, &o](Walk& s, int32_t, const OmvoThresholds* t) {
        s.index = (s.index + 4) & wrap;
        // Both pixels of a cell row lie in one byte, the left one a code above the right: one
        // multiply by the right pixel's small-dot mask places the pair. Top-left at i,
        // top-right at i + 2, bottom-left at i + 1, bottom-right at i + 3.
        const uint32_t at = o.s[s.words.pos + 1];
        uint32_t top = 0, bottom = 0;
        cellCodes<Bits>(mask + s.index, t, top, bottom);
        s.words.w[0] |= top * at;
        s.words.w[1] |= bottom * at;
        s.words.next(o);
    };
    Walk s{{{w0, w1}, pos}, index};
    const bool blocks = Blocks && wrap >= 0 && (wrap & (wrap + 1)) == 0 && kern::hasVector256();
    if (!blocks) {
        s = omvo_walk_cells<Direct>(ht, areas, sets, table_sel, input, s, cell);
    } else {
        // Area by area: an area of one set goes block by block and then its last cells one by
        // one; a transition cell by cell.
        constexpr int32_t kWords = Direct ? 2 : 1;
        const int32_t from[5] = {0, 0, table_sel, table_sel, 0};
        for (int32_t k = 0; k < 5; ++k) {
            OMVO_AREA_STRUCT_tag one[5] = {};
            one[k] = areas[k];
            const int32_t cells = std::max(0, (areas[k].end - areas[k].start + 1) / 2);
            const int32_t runs = areas[k].kind != 0 || !F.blend ? cells / kBlockCells : 0;
            if (runs > 0) {
                BlockWalk b{input, s.index, s.words.pos, s.words.o, s.words.w[0], s.words.w[1]};
                ditherBlocks<Bits, Direct, F.line0_stands>(b, runs, mask, wrap, sets[from[k]],
                                                          o.row);
                s.words.w[0] = b.w0;
                s.words.w[1] = b.w1;
                s.words.pos = b.pos;
                s.words.o = b.o;
                s.index = b.index;
                one[k].start += 2 * kBlockCells * runs;
            }
            s = omvo_walk_cells<Direct>(ht, one, sets, table_sel, input + kWords * kBlockCells * runs,
                                        s, cell);
            input += kWords * cells;
        }
    }
    s.words.finish(ht->px_count, ht->out_shift, o);
}

#define HL_OMVO_ORDERED_DITHER_FORM(Bits, Direct, Set, Form)                                     \
    template void omvo_ordered_dither_band<Bits, Direct, true, Set, Form>(                        \
        const OmvoDitherBand<Form>&, const OMVO_AREA_STRUCT_tag*, uint32_t, uint32_t, const Set*, \
        int32_t, int32_t, const uint32_t*, const OmvoPlaneOut&, int32_t);                         \
    template void omvo_ordered_dither_band<Bits, Direct, false, Set, Form>(                       \
        const OmvoDitherBand<Form>&, const OMVO_AREA_STRUCT_tag*, uint32_t, uint32_t, const Set*, \
        int32_t, int32_t, const uint32_t*, const OmvoPlaneOut&, int32_t)
#define HL_OMVO_ORDERED_DITHER(Bits, Direct, Set)                                                 \
    HL_OMVO_ORDERED_DITHER_FORM(Bits, Direct, Set, kOmvoFormBlend)
using OmvoSet256 = OMVO_SMB_STRUCT_tag[256];
using OmvoSet1bit = int32_t[256];
using OmvoSet65535 = OMVO_SMB_STRUCT_tag[65535];
HL_OMVO_ORDERED_DITHER(2, false, OmvoSet256);
HL_OMVO_ORDERED_DITHER(1, false, OmvoSet1bit);
HL_OMVO_ORDERED_DITHER(2, true, OmvoSet65535);
HL_OMVO_ORDERED_DITHER(1, true, OmvoSet65535);
// The two-bit forms of the unblended rows.
HL_OMVO_ORDERED_DITHER_FORM(2, false, OmvoSet256, kOmvoFormPlainRows);
HL_OMVO_ORDERED_DITHER_FORM(2, true, OmvoSet65535, kOmvoFormPlainRows);
// The one-bit forms of the unblended rows' stores with the blend.
HL_OMVO_ORDERED_DITHER_FORM(1, false, OmvoSet1bit, kOmvoFormPlainRowsBlend);
HL_OMVO_ORDERED_DITHER_FORM(1, true, OmvoSet65535, kOmvoFormPlainRowsBlend);
#undef HL_OMVO_ORDERED_DITHER_FORM
#undef HL_OMVO_ORDERED_DITHER

} // namespace hl::genB
