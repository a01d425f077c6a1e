// The ordered dither eight cells at a time with 256-bit integer vectors: the 32 mask values of a
// block in two vectors of 16-bit lanes, the rates of its cells loaded and spread to their four
// pixels' lanes, and each row's word of the block taken from the compares with one movemask.
#include "engine-b/kernels/DitherBlock.h"

#include "engine-b/kernels/CellBlock.h"
#include "engine-b/kernels/KernelParts.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define HL_DITHER_BLOCK_VECTOR 1
#include "engine-b/kernels/DitherLanes.h"
#endif

namespace hl::genB::kern {
namespace {

#ifdef HL_DITHER_BLOCK_VECTOR

// One cell as the cell-by-cell walk dithers it, its dots ORed into the block's row words r0
// and r1 as cell c of the block: `m` its four mask values (UL, LL, UR, LR), `d` its level or,
// an edge cell, its pixels' levels (UL, UR, LL, LR from the top byte down).
template <int Bits, BlockRates R>
inline void ditherCell(const int16_t* m, uint32_t d, bool edge, const SMB_STRUCT_tag* rates,
                       int32_t c, uint32_t& r0, uint32_t& r1) {
    static constexpr int32_t kMaskAt[4] = {0, 2, 1, 3};
    uint32_t code[4];
    for (int32_t p = 0; p < 4; ++p) {
        const uint32_t level = edge ? (d >> (24 - 8 * p)) & 0xFF : R.level_byte ? d & 0xFF : d;
        const SMB_STRUCT_tag& r = rates[R.stride * level];
        code[p] = ditherCode<Bits>(m[kMaskAt[p]], r.b, r.m, r.s);
    }
    const int32_t at = pixel_shift<Bits>[2 * c + 1];
    r0 |= (code[0] << Bits | code[1]) << at;
    r1 |= (code[2] << Bits | code[3]) << at;
}

// A block's two row words.
struct RowWords {
    uint32_t r0, r1;
};

// The dots of the cells of `cells` whose bits are set in `which` (a block's), one by one as
// ditherCell; kept out of line and answering by value, so that the block loop keeps its state
// in registers.
template <int Bits, BlockRates R>
__attribute__((noinline)) RowWords ditherCells(const int16_t* m, const uint32_t* cells,
                                               uint32_t edges, uint32_t which,
                                               const SMB_STRUCT_tag* rates) {
    RowWords w{0, 0};
    for (; which != 0; which &= which - 1) {
        const int32_t c = std::countr_zero(which);
        ditherCell<Bits, R>(m + 4 * c, cells[c], (edges >> c & 1) != 0, rates, c, w.r0, w.r1);
    }
    return w;
}

#define HL_VECTOR_INLINE __attribute__((target("avx2"), always_inline)) inline
#define HL_VECTOR_LAMBDA __attribute__((target("avx2"), always_inline))

// A shuffle that fills each 128-bit half with 16-bit lane k of the half four times, then lane
// k + 1 four times.
HL_VECTOR_INLINE __m256i twoLanes(char k) {
    const char a = char(2 * k), b = char(2 * k + 2);
    return _mm256_setr_epi8(a, char(a + 1), a, char(a + 1), a, char(a + 1), a, char(a + 1), b,
                            char(b + 1), b, char(b + 1), b, char(b + 1), b, char(b + 1), a,
                            char(a + 1), a, char(a + 1), a, char(a + 1), a, char(a + 1), b,
                            char(b + 1), b, char(b + 1), b, char(b + 1), b, char(b + 1));
}

// The lanes of the cells' rates b, m (`md`) and s, a lane a cell; a cell not dithered here has
// rate INT32_MIN, below every mask value.
template <int Bits>
HL_VECTOR_INLINE LaneRates laneRates(__m256i b, __m256i md, __m256i s) {
    // 16-bit rates, saturated (exact for a rate below -32768; the caller keeps rates above
    // 32767 out).
    const __m256i bm = _mm256_packs_epi32(b, md);
    LaneRates r;
    r.bx = _mm256_shuffle_epi8(bm, twoLanes(0));
    r.by = _mm256_shuffle_epi8(bm, twoLanes(2));
    if constexpr (Bits == 2) {
        const __m256i ss = _mm256_packs_epi32(s, s);
        r.mx = _mm256_shuffle_epi8(bm, twoLanes(4));
        r.my = _mm256_shuffle_epi8(bm, twoLanes(6));
        r.sx = _mm256_shuffle_epi8(ss, twoLanes(0));
        r.sy = _mm256_shuffle_epi8(ss, twoLanes(2));
    } else {
        (void)s;
        r.mx = r.my = r.sx = r.sy = r.bx;
    }
    return r;
}

// The eight cells' words from `cells`, or, with Levels, each smooth cell's level byte from
// `levels` and each edge cell's word (edge bits `e`) from `cells`, which is read nowhere else.
template <bool Levels>
HL_VECTOR_INLINE __m256i blockCells(const uint32_t* cells, const uint8_t* levels, uint32_t e) {
    if constexpr (!Levels) {
        (void)levels, (void)e;
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells));
    } else {
        uint64_t bytes = 0;
        std::memcpy(&bytes, levels, sizeof bytes);
        const __m256i d = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(int64_t(bytes)));
        if (e == 0) {
            return d;
        }
        const __m256i lane_bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
        const __m256i edge_lanes =
            _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(int32_t(e)), lane_bit), lane_bit);
        const __m256i words =
            _mm256_maskload_epi32(reinterpret_cast<const int*>(cells), edge_lanes);
        return _mm256_blendv_epi8(d, words, edge_lanes);
    }
}

template <int Bits, bool Levels, BlockRates R>
__attribute__((target("avx2"))) void
vectorBlocks(DitherWalk& w, int32_t blocks, const int16_t* mask, int32_t wrap,
             const SMB_STRUCT_tag* rates, uint8_t* const* out) {
    constexpr int32_t kPerWord = 32 / Bits;
    const uint32_t* cells = w.cells;
    const uint8_t* levels = w.levels;
    const uint32_t* edge = w.edge;
    int32_t bit = w.bit, offset = w.offset, pos = w.pos, at = w.at;
    // The words byte-swapped in the top half of 64 bits: pixel i of a word sits Bits i below the
    // top, so a block's words go in with one shift.
    uint64_t acc0 = uint64_t(__builtin_bswap32(w.w0)) << 32;
    uint64_t acc1 = uint64_t(__builtin_bswap32(w.w1)) << 32;
    const __m256i lane_bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    const __m256i none = _mm256_set1_epi32(INT32_MIN);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i top = _mm256_set1_epi32(32767);
    const __m256i byte = _mm256_set1_epi32(0xFF);
    // Each lane's low byte in all four of its bytes.
    const __m256i low_byte = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0,
                                              0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
    alignas(32) int16_t wrapped[4 * kDitherBlockCells];
    // The last block sorted, by its cells and edge bits (none yet: no edge byte is ~0), and what
    // it gave: the cells dithered side by side (`plain`) with their lanes' rates, and the cells
    // that go one by one (`single`). A patch of one colour repeats its block along the row, so
    // a block the same as the one before skips the sorting and the rate loads.
    __m256i last_d = zero;
    uint32_t edges = ~0u, plain = 0, single = 0;
    LaneRates lanes{zero, zero, zero, zero, zero, zero};
    // Whether level 0 places no dot at all: it has no rate, and none of the mask values the
    // blocks read lies below 0 (with even offsets, as the mask geometry makes them, a block
    // reads the mask's wrap + 1 values and the two after them; a mask of one value, its first
    // four). Looked at once, when first asked.
    int32_t blank = -1;
    auto levelZeroBlank = [&]() HL_VECTOR_LAMBDA {
        if (blank < 0) {
            blank = 0;
            if (zeroRates<Bits>(rates[0]) && (w.offset & 1) == 0) {
                const int32_t count = std::max(wrap + 3, 4);
                __m256i low = zero;
                int32_t i = 0;
                for (; i + 16 <= count; i += 16) {
                    low = _mm256_or_si256(
                        low, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + i)));
                }
                bool below = (uint32_t(_mm256_movemask_epi8(low)) & 0xAAAAAAAAu) != 0;
                for (; i < count; ++i) {
                    below = below || mask[i] < 0;
                }
                blank = below ? 0 : 1;
            }
        }
        return blank != 0;
    };
    // Sorts a block: `plain`, `single` and, for plain cells, their lanes' rates.
    auto sort = [&](const __m256i d, uint32_t e) HL_VECTOR_LAMBDA {
        // Cells dithered side by side: neither white nor edge cells, and edge cells whose
        // four pixels share one level (direct ink input flags every cell an edge cell),
        // which dither as a plain cell of that level, white or not.
        __m256i valid = _mm256_xor_si256(_mm256_cmpeq_epi32(d, zero), _mm256_set1_epi32(-1));
        __m256i level_lanes = d;
        if (e != 0) {
            const __m256i edge_lanes = _mm256_cmpeq_epi32(
                _mm256_and_si256(_mm256_set1_epi32(int32_t(e)), lane_bit), lane_bit);
            const __m256i low = _mm256_shuffle_epi8(d, low_byte);
            const __m256i even = _mm256_and_si256(edge_lanes, _mm256_cmpeq_epi32(d, low));
            level_lanes = _mm256_blendv_epi8(d, _mm256_and_si256(d, byte), even);
            valid = _mm256_or_si256(even, _mm256_andnot_si256(edge_lanes, valid));
            e &= ~uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(even)));
        }
        if constexpr (R.level_byte) {
            // Smooth cells (and the edge cells of one level, already) take their low byte.
            level_lanes = _mm256_and_si256(level_lanes, byte);
        }
        plain = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(valid)));
        single = e;
        if (plain != 0) {
            // Each cell's entry 2 L (s, m, b and the next entry's s), loaded whole, the
            // cells 0 and 4, 1 and 5, ... side by side, then turned into a vector a field
            // (a gather is slower). Other cells read entry 0 and take rate INT32_MIN.
            alignas(32) uint32_t level[kDitherBlockCells];
            _mm256_store_si256(reinterpret_cast<__m256i*>(level),
                               _mm256_and_si256(level_lanes, valid));
            auto entry = [&](int32_t c) HL_VECTOR_LAMBDA {
                const SMB_STRUCT_tag* at = rates + R.stride * level[c];
                if constexpr (R.stride >= 2) {
                    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
                } else {
                    // The entry alone (s, m, b, then 0): the last level has no entry after it.
                    const __m128i sm = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
                    int32_t b = 0;
                    std::memcpy(&b, reinterpret_cast<const char*>(at) + 8, sizeof b);
                    return _mm_insert_epi32(sm, b, 2);
                }
            };
            auto pair = [&](int32_t c) HL_VECTOR_LAMBDA {
                return _mm256_inserti128_si256(_mm256_castsi128_si256(entry(c)), entry(c + 4), 1);
            };
            const __m256i e04 = pair(0), e15 = pair(1), e26 = pair(2), e37 = pair(3);
            const __m256i bx0 = _mm256_unpackhi_epi32(e04, e15); // b0 b1 - - | b4 b5 - -
            const __m256i bx1 = _mm256_unpackhi_epi32(e26, e37);
            const __m256i b = _mm256_blendv_epi8(none, _mm256_unpacklo_epi64(bx0, bx1), valid);
            __m256i md = none, s = none, highest = b;
            if constexpr (Bits == 2) {
                const __m256i sm0 = _mm256_unpacklo_epi32(e04, e15); // s0 s1 m0 m1 | ...
                const __m256i sm1 = _mm256_unpacklo_epi32(e26, e37);
                s = _mm256_blendv_epi8(none, _mm256_unpacklo_epi64(sm0, sm1), valid);
                md = _mm256_blendv_epi8(none, _mm256_unpackhi_epi64(sm0, sm1), valid);
                highest = _mm256_max_epi32(b, _mm256_max_epi32(md, s));
            }
            const __m256i beyond = _mm256_cmpgt_epi32(highest, top);
            if (_mm256_testz_si256(beyond, beyond) != 0) {
                lanes = laneRates<Bits>(b, md, s);
            } else {
                single |= plain; // a rate above 32767: cell by cell
                plain = 0;
            }
        }
    };
    for (int32_t k = 0; k < blocks; ++k) {
        uint32_t e = *edge >> bit;
        if (bit > 32 - kDitherBlockCells) {
            e |= edge[1] << (32 - bit);
        }
        e &= 0xFF;
        const __m256i d = blockCells<Levels>(cells, levels, e);
        if (e != edges || _mm256_movemask_epi8(_mm256_cmpeq_epi32(d, last_d)) != -1) {
            last_d = d;
            edges = e;
            if (_mm256_testz_si256(d, d) != 0 && levelZeroBlank()) {
                // Every cell white or an edge cell of level 0, none of which holds a dot.
                plain = single = 0;
            } else {
                sort(d, e);
            }
        }
        uint32_t r0 = 0, r1 = 0;
        if ((plain | single) != 0) {
            const int32_t first = (offset + 4) & wrap;
            const int16_t* m = mask + first;
            if (first + 4 * (kDitherBlockCells - 1) > wrap) {
                for (int32_t c = 0; c < kDitherBlockCells; ++c) {
                    std::memcpy(wrapped + 4 * c, mask + ((first + 4 * c) & wrap), 8);
                }
                m = wrapped;
            }
            if (plain != 0) {
                blockWords<Bits>(m, lanes, r0, r1);
            }
            if (single != 0) {
                // The cells one by one from their values as loaded (the levels' bytes widened).
                alignas(32) uint32_t values[kDitherBlockCells];
                _mm256_store_si256(reinterpret_cast<__m256i*>(values), d);
                const RowWords one = ditherCells<Bits, R>(m, values, edges, single, rates);
                r0 |= one.r0;
                r1 |= one.r1;
            }
        }
        acc0 |= (uint64_t(__builtin_bswap32(r0)) << 32) >> (Bits * pos);
        acc1 |= (uint64_t(__builtin_bswap32(r1)) << 32) >> (Bits * pos);
        pos += 2 * kDitherBlockCells;
        if (pos >= kPerWord) {
            storeWordLE(out[1] + at, __builtin_bswap32(uint32_t(acc1 >> 32)));
            storeWordLE(out[0] + at, __builtin_bswap32(uint32_t(acc0 >> 32)));
            at += 4;
            acc0 <<= 32;
            acc1 <<= 32;
            pos -= kPerWord;
        }
        cells += kDitherBlockCells;
        if constexpr (Levels) {
            levels += kDitherBlockCells;
        }
        bit += kDitherBlockCells;
        edge += bit >> 5;
        bit &= 31;
        offset = (offset + 4 * kDitherBlockCells) & wrap;
    }
    w.cells = cells;
    w.levels = levels;
    w.edge = edge;
    w.bit = bit;
    w.offset = offset;
    w.pos = pos;
    w.at = at;
    w.w0 = __builtin_bswap32(uint32_t(acc0 >> 32));
    w.w1 = __builtin_bswap32(uint32_t(acc1 >> 32));
}

#undef HL_VECTOR_INLINE
#undef HL_VECTOR_LAMBDA

#endif

} // namespace

template <int Bits, BlockRates Rates>
bool ditherBlocks(DitherWalk& walk, int32_t blocks, const int16_t* mask, int32_t wrap,
                  const SMB_STRUCT_tag* rates, uint8_t* const* out) {
#ifdef HL_DITHER_BLOCK_VECTOR
    if (hasVector256()) {
        if (walk.levels != nullptr) {
            vectorBlocks<Bits, true, Rates>(walk, blocks, mask, wrap, rates, out);
        } else {
            vectorBlocks<Bits, false, Rates>(walk, blocks, mask, wrap, rates, out);
        }
        return true;
    }
#else
    (void)walk, (void)blocks, (void)mask, (void)wrap, (void)rates, (void)out;
#endif
    return false;
}

template bool ditherBlocks<1>(DitherWalk&, int32_t, const int16_t*, int32_t, const SMB_STRUCT_tag*,
                              uint8_t* const*);
template bool ditherBlocks<2>(DitherWalk&, int32_t, const int16_t*, int32_t, const SMB_STRUCT_tag*,
                              uint8_t* const*);
template bool ditherBlocks<1, kSingleByteRates>(DitherWalk&, int32_t, const int16_t*, int32_t,
                                                const SMB_STRUCT_tag*, uint8_t* const*);
template bool ditherBlocks<2, kSingleByteRates>(DitherWalk&, int32_t, const int16_t*, int32_t,
                                                const SMB_STRUCT_tag*, uint8_t* const*);

} // namespace hl::genB::kern
