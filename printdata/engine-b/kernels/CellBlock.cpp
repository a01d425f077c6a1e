// The input conversion's per-cell arithmetic over a block of cells, for any processor and with
// 256-bit integer vectors (eight cells a step, the grid positions gathered).
#include "engine-b/kernels/CellBlock.h"

#include "common/CpuFeatures.h"
#include "engine-b/halftone/ColorHalftone.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define HL_CELL_BLOCK_VECTOR 1
#include <immintrin.h>
#endif

namespace hl::genB::kern {
namespace {

constexpr int32_t kR = 0, kG = 1, kB = 2, kSel = 3;
constexpr int32_t kUL = 0, kLL = 2;

// |a - b| > limit, as one unsigned comparison.
inline uint32_t farApart(int32_t a, int32_t b, int32_t limit) {
    return uint32_t(uint32_t(a - b + limit) > uint32_t(2 * limit));
}

// Cells smooth when neither they nor the cell before are edge cells and their upper-left pixel
// lies near the one before (cell 0's predecessor: as the caller says).
uint32_t smoothCells(uint32_t near, uint32_t edge, bool prev_smooth) {
    return near & ~edge & ~(edge << 1) & (prev_smooth ? ~0u : ~1u);
}

} // namespace

void computeCellBlockBase(CellBlock& b, const int32_t* grid, uint32_t n, bool prev_smooth,
                          bool two) {
    const int32_t ur = two ? kUL : 1, lr = two ? kLL : 3;
    constexpr int32_t kEdgeLimit[3] = {EDGE_CHECK_R, EDGE_CHECK_G, EDGE_CHECK_B};
    constexpr int32_t kNearLimit[3] = {EDGE_CHECK_W, EDGE_CHECK_W, EDGE_CHECK_WB};
    uint32_t edge = 0, near = 0, round = 0, second = 0;
    for (int32_t i = 0; i < CellBlock::kCells; ++i) {
        const int32_t s = i + 1;
        const auto noise = static_cast<int32_t>((n >> (RAND_BIT - PRE_NOISE_BIT)) & 0xFE);
        uint32_t e = 0, far = 0;
        int32_t at[3];
        for (int32_t c = kR; c <= kB; ++c) {
            const int32_t(&p)[4][CellBlock::kCells + 8] = b.px[c];
            const int32_t l = kEdgeLimit[c];
            e |= farApart(p[kUL][s], p[lr][s], l) | farApart(p[ur][s], p[kUL][s], l) |
                 farApart(p[ur][s], p[kLL][s], l);
            far |= farApart(p[kUL][s], p[kUL][s - 1], kNearLimit[c]);
            const int32_t mean = (p[kUL][s] + p[ur][s] + p[kLL][s] + p[lr][s]) >> 2;
            at[c] = (grid[mean] + noise) >> 8;
        }
        b.node[i] = uint32_t(at[0] * 4096 + at[1] * 64 + at[2]);
        b.noise[i] = noise;
        edge |= e << i;
        near |= (far ^ 1u) << i;
        round |= ((n >> 1) & 1) << i;
        second |= uint32_t(b.px[kSel][kUL][s] != 0x55) << i;
        n = n * 17u - 1u;
    }
    b.edge = edge;
    b.smooth = smoothCells(near, edge, prev_smooth);
    b.round = round;
    b.second = second;
    for (int32_t i = 0; i < CellBlock::kCells; ++i) {
        b.keep[i] = 0u - ((b.smooth >> i) & 1);
        b.up[i] = ((round >> i) & 1) * 0x01010101u;
    }
}

void fillCellBlockBase(CellBlock& b, const uint8_t* const* rgb, const uint8_t* const* sel,
                       bool two) {
    const int32_t per_cell = two ? 1 : 2;
    for (int32_t i = 0; i < CellBlock::kCells; ++i) {
        for (int32_t row = 0; row < 2; ++row) {
            for (int32_t k = 0; k < per_cell; ++k) {
                const int32_t p = 2 * row + k;
                const int32_t at = per_cell * i + k;
                for (int32_t c = 0; c < 3; ++c) {
                    b.px[c][p][i + 1] = rgb[row][SRC_ADR_INC * at + c];
                }
                b.px[kSel][p][i + 1] = sel[row][at];
            }
        }
    }
}

uint32_t nonZeroBytesBase(const uint32_t* words) {
    uint32_t counts = 0;
    for (int32_t i = 0; i < CellBlock::kCells; ++i) {
        const uint32_t w = words[i];
        counts += ((((w & 0x7F7F7F7Fu) + 0x7F7F7F7Fu) | w) >> 7) & 0x01010101u;
    }
    return counts;
}

template <class Cell>
void storeLevels(const uint32_t (*words)[CellBlock::kCells], const PlaneLayout& layout,
                 Cell* const* cells, int32_t at) {
    for (int32_t j = 0; j < layout.planes; ++j) {
        const uint32_t* w = words[layout.word[j]];
        for (int32_t i = 0; i < CellBlock::kCells; ++i) {
            cells[j][at + i] = Cell((w[i] >> layout.shift[j]) & 0xFF);
        }
    }
}

void storePlaneLevelsBase(const uint32_t (*words)[CellBlock::kCells], const PlaneLayout& layout,
                          uint32_t* const* cells, int32_t at) {
    storeLevels(words, layout, cells, at);
}

void storePlaneLevelsBase(const uint32_t (*words)[CellBlock::kCells], const PlaneLayout& layout,
                          uint8_t* const* cells, int32_t at) {
    storeLevels(words, layout, cells, at);
}

void widenLevelBytesBase(const uint8_t* bytes, const uint32_t* edge_cells, const uint32_t* edges,
                         uint32_t* words, size_t count, size_t from) {
    for (size_t i = from; i < count; ++i) {
        words[i] = ((edges[i >> 5] >> (i & 31)) & 1) != 0 ? edge_cells[i] : bytes[i];
    }
}

bool sameCellPixelsBase(const CellBlock& b, bool two) {
    uint32_t differ = 0;
    for (int32_t c = kR; c <= kB; ++c) {
        for (int32_t p = 0; p < 4; p += two ? 2 : 1) {
            const int32_t* v = b.px[c][p] + 1;
            for (int32_t i = 1; i < CellBlock::kCells; ++i) {
                differ |= uint32_t(v[i] ^ v[0]);
            }
        }
    }
    const int32_t* sel = b.px[kSel][kUL] + 1;
    for (int32_t i = 1; i < CellBlock::kCells; ++i) {
        differ |= uint32_t((sel[i] == 0x55) != (sel[0] == 0x55));
    }
    return differ == 0;
}

bool sameRowPixelsBase(const uint8_t* const* rgb, const uint8_t* const* sel) {
    uint32_t differ = 0;
    for (int32_t row = 0; row < 2; ++row) {
        for (int32_t i = SRC_ADR_INC; i < SRC_ADR_INC * CellBlock::kCells; ++i) {
            differ |= uint32_t(rgb[row][i] ^ rgb[row][i - SRC_ADR_INC]);
        }
    }
    for (int32_t i = 1; i < CellBlock::kCells; ++i) {
        differ |= uint32_t((sel[0][i] == 0x55) != (sel[0][0] == 0x55));
    }
    return differ == 0;
}

namespace {

// A flat block's smoothing runs on the counted bytes spread to 16-bit lanes, where the mean of
// two levels and a rounding bit, (a + b + round) >> 1, needs no carry between the lanes.
constexpr uint64_t kLaneOnes = 0x0001000100010001u;
constexpr uint64_t kLaneLow = 0x7FFF7FFF7FFF7FFFu;

uint64_t spreadBytes(uint32_t w) {
    return uint64_t(w & 0xFF) | uint64_t((w >> 8) & 0xFF) << 16 | uint64_t((w >> 16) & 0xFF) << 32 |
           uint64_t(w >> 24) << 48;
}

uint32_t gatherLanes(uint64_t v) {
    return uint32_t(v & 0xFF) | uint32_t((v >> 16) & 0xFF) << 8 | uint32_t((v >> 32) & 0xFF) << 16 |
           uint32_t((v >> 48) & 0xFF) << 24;
}

// The noise generator of cell i of a block from that of cell 0, for each i: independent of each
// other, unlike the step from cell to cell.
constexpr std::array<NoiseJump, CellBlock::kCells> kCellJumps = [] {
    std::array<NoiseJump, CellBlock::kCells> jumps{};
    for (int32_t i = 0; i < CellBlock::kCells; ++i) {
        jumps[size_t(i)] = noiseJump(i);
    }
    return jumps;
}();

} // namespace

uint32_t countFlatBlockBase(const FlatBlock& f, uint32_t n, bool smooth_first, uint32_t& level) {
    uint64_t entries[8];
    for (int32_t i = 0; i < 8; ++i) {
        entries[i] = spreadBytes(f.counted[i]);
    }
    uint64_t lanes = spreadBytes(level);
    uint64_t drawing = 0;
    for (int32_t i = 0; i < CellBlock::kCells; ++i) {
        const uint32_t m = kCellJumps[size_t(i)].mul * n + kCellJumps[size_t(i)].add;
        const auto noise = static_cast<int32_t>((m >> (RAND_BIT - PRE_NOISE_BIT)) & 0xFE);
        const uint64_t cur =
            entries[uint32_t(noise >= f.carry_from[0]) << 2 |
                    uint32_t(noise >= f.carry_from[1]) << 1 | uint32_t(noise >= f.carry_from[2])];
        if (i == 0 && !smooth_first) {
            lanes = cur;
        } else {
            lanes = ((lanes + cur + ((m >> 1) & 1) * kLaneOnes) >> 1) & kLaneLow;
        }
        drawing += ((lanes + kLaneLow) >> 15) & kLaneOnes; // 1 in each lane not 0
    }
    level = gatherLanes(lanes);
    return gatherLanes(drawing);
}

namespace {

// The words an entry of the flat block holds its planes' levels in.
int32_t entryWords(const FlatEntries& f) {
    int32_t words = 1;
    for (int32_t j = 0; j < f.planes; ++j) {
        words = f.byte_of[j] >= 4 ? 2 : words;
    }
    return words;
}

// The flat block's cells one by one: each cell's entry by its carries, each plane's level the
// mean of the cell before's and the entry's with the cell's rounding bit (but for the fixed
// plane and a first cell that does not smooth).
template <class Cell>
void smoothFlat(const FlatEntries& f, uint32_t n, bool smooth_first, uint32_t* level,
                Cell* const* cells, int32_t at) {
    const auto byteOf = [](const uint32_t* words, int32_t b) {
        return uint8_t(words[b / 4] >> (8 * (b % 4)));
    };
    uint8_t lv[8] = {};
    for (int32_t j = 0; j < f.planes; ++j) {
        lv[j] = byteOf(level, f.byte_of[j]);
    }
    for (int32_t i = 0; i < CellBlock::kCells; ++i) {
        const uint32_t m = kCellJumps[size_t(i)].mul * n + kCellJumps[size_t(i)].add;
        const auto noise = static_cast<int32_t>((m >> (RAND_BIT - PRE_NOISE_BIT)) & 0xFE);
        const uint32_t* e =
            f.entry[uint32_t(noise >= f.carry_from[0]) << 2 |
                    uint32_t(noise >= f.carry_from[1]) << 1 | uint32_t(noise >= f.carry_from[2])];
        const uint32_t round = (m >> 1) & 1;
        for (int32_t j = 0; j < f.planes; ++j) {
            const uint8_t cur = byteOf(e, f.byte_of[j]);
            const bool smooth = (i > 0 || smooth_first) && j != f.fixed_plane;
            lv[j] = smooth ? uint8_t((lv[j] + cur + round) >> 1) : cur;
            cells[j][at + i] = Cell(lv[j]);
        }
    }
    const int32_t words = entryWords(f);
    std::fill_n(level, words, 0u);
    for (int32_t j = 0; j < f.planes; ++j) {
        level[f.byte_of[j] / 4] |= uint32_t(lv[j]) << (8 * (f.byte_of[j] % 4));
    }
}

} // namespace

void smoothFlatBlockBase(const FlatEntries& f, uint32_t n, bool smooth_first, uint32_t* level,
                         uint32_t* const* cells, int32_t at) {
    smoothFlat(f, n, smooth_first, level, cells, at);
}

void smoothFlatBlockBase(const FlatEntries& f, uint32_t n, bool smooth_first, uint32_t* level,
                         uint8_t* const* cells, int32_t at) {
    smoothFlat(f, n, smooth_first, level, cells, at);
}

namespace {

// The pixels a patterned block reads, channel by channel (r, g, b, selector), row by row.
struct BlockPixels {
    alignas(32) int32_t v[4][2][CellBlock::kCells + 16];
};

void readBlockPixels(BlockPixels& p, const uint8_t* const* rgb, const uint8_t* const* sel,
                     const int32_t* offset, int32_t moves) {
    const int32_t count = (CellBlock::kCells / 8 - 1) * moves + offset[7] + 1;
    for (int32_t row = 0; row < 2; ++row) {
        const uint8_t* at = rgb[row];
        for (int32_t i = 0; i < count; ++i) {
            p.v[0][row][i] = at[SRC_ADR_INC * i + INPUT_OFF0];
            p.v[1][row][i] = at[SRC_ADR_INC * i + INPUT_OFF1];
            p.v[2][row][i] = at[SRC_ADR_INC * i + INPUT_OFF2];
            p.v[3][row][i] = sel[row][i];
        }
    }
}

} // namespace

void fillCellBlockPatternBase(CellBlock& b, const uint8_t* const* rgb, const uint8_t* const* sel,
                              const int32_t* offset, int32_t moves) {
    BlockPixels p;
    readBlockPixels(p, rgb, sel, offset, moves);
    for (int32_t c = 0; c < 4; ++c) {
        for (int32_t row = 0; row < 2; ++row) {
            for (int32_t i = 0; i < CellBlock::kCells; ++i) {
                b.px[c][2 * row][i + 1] = p.v[c][row][(i / 8) * moves + offset[i % 8]];
            }
        }
    }
}

#ifdef HL_CELL_BLOCK_VECTOR
namespace {

// The conversion walks the RGB rows from left to right, block after block. When another thread
// wrote the rows (the halftone loop's reader), they come from its core or from memory rather than
// from this core's cache: each block asks for the rows this far ahead of it, two cache lines a
// row, `lines` cache lines a row: at least what a vector fill reads (two lines for 32 pixels, 96
// bytes; three for 64), so the requests stay ahead.
constexpr int32_t kRowsAhead = 1024;

// Forced inline: as a function of its own GCC finds it has no effect and drops its calls.
__attribute__((always_inline)) inline void prefetchRows(const uint8_t* const* rgb,
                                                        int32_t lines = 2) {
    for (int32_t row = 0; row < 2; ++row) {
        const char* ahead = reinterpret_cast<const char*>(rgb[row]) + kRowsAhead;
        for (int32_t l = 0; l < lines; ++l) {
            _mm_prefetch(ahead + 64 * l, _MM_HINT_T0);
        }
    }
}

__attribute__((target("avx2"))) void vectorFillPattern(CellBlock& b, const uint8_t* const* rgb,
                                                       const uint8_t* const* sel,
                                                       const int32_t* offset, int32_t moves) {
    prefetchRows(rgb);
    BlockPixels p;
    readBlockPixels(p, rgb, sel, offset, moves);
    const __m256i lane = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offset));
    for (int32_t c = 0; c < 4; ++c) {
        for (int32_t row = 0; row < 2; ++row) {
            for (int32_t q = 0; q < CellBlock::kCells / 8; ++q) {
                const __m256i v = _mm256_loadu_si256(
                    reinterpret_cast<const __m256i*>(p.v[c][row] + q * moves));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(b.px[c][2 * row] + 8 * q + 1),
                                    _mm256_permutevar8x32_epi32(v, lane));
            }
        }
    }
}

__attribute__((target("avx2"))) void vectorStorePlaneLevels(
    const uint32_t (*words)[CellBlock::kCells], const PlaneLayout& layout, uint32_t* const* cells,
    int32_t at) {
    const __m256i byte = _mm256_set1_epi32(0xFF);
    for (int32_t j = 0; j < layout.planes; ++j) {
        const uint32_t* w = words[layout.word[j]];
        const __m128i shift = _mm_cvtsi32_si128(layout.shift[j]);
        for (int32_t q = 0; q < CellBlock::kCells / 8; ++q) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + 8 * q));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(cells[j] + at + 8 * q),
                                _mm256_and_si256(_mm256_srl_epi32(v, shift), byte));
        }
    }
}

// Plane j's bytes of the 32 cells, packed into 32 bytes: the two packs keep each 128-bit half's
// words in order of the four vectors, which the permutation puts back in cell order.
__attribute__((target("avx2"))) void vectorStorePlaneLevels(
    const uint32_t (*words)[CellBlock::kCells], const PlaneLayout& layout, uint8_t* const* cells,
    int32_t at) {
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (int32_t j = 0; j < layout.planes; ++j) {
        const uint32_t* w = words[layout.word[j]];
        const __m128i shift = _mm_cvtsi32_si128(layout.shift[j]);
        __m256i v[4];
        for (int32_t q = 0; q < 4; ++q) {
            v[q] = _mm256_and_si256(
                _mm256_srl_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + 8 * q)),
                                 shift),
                byte);
        }
        const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(v[0], v[1]),
                                                  _mm256_packus_epi32(v[2], v[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(cells[j] + at),
                            _mm256_permutevar8x32_epi32(bytes, order));
    }
}

// Eight cells at a time: the bytes widened, and where a cell of the eight is an edge cell, its
// word taken from the edge cells' line instead.
__attribute__((target("avx2"))) size_t vectorWidenLevelBytes(const uint8_t* bytes,
                                                             const uint32_t* edge_cells,
                                                             const uint32_t* edges,
                                                             uint32_t* words, size_t count) {
    const __m256i bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const uint32_t e = edges[i >> 5];
        for (size_t q = 0; q < 32; q += 8) {
            __m256i v = _mm256_cvtepu8_epi32(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + i + q)));
            const uint32_t m = (e >> q) & 0xFF;
            if (m != 0) {
                const __m256i edge = _mm256_cmpeq_epi32(
                    _mm256_and_si256(_mm256_set1_epi32(int32_t(m)), bit), bit);
                v = _mm256_blendv_epi8(
                    v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(edge_cells + i + q)),
                    edge);
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(words + i + q), v);
        }
    }
    return i;
}

__attribute__((target("avx2"))) uint32_t vectorNonZeroBytes(const uint32_t* words) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i sum = zero;
    for (int32_t q = 0; q < CellBlock::kCells / 8; ++q) {
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + 8 * q));
        // -1 in every byte that is not 0: subtracting counts it.
        sum = _mm256_sub_epi8(sum, _mm256_xor_si256(_mm256_cmpeq_epi8(w, zero),
                                                    _mm256_set1_epi8(-1)));
    }
    __m128i s = _mm_add_epi8(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    s = _mm_add_epi8(s, _mm_srli_si128(s, 8));
    s = _mm_add_epi8(s, _mm_srli_si128(s, 4));
    return uint32_t(_mm_cvtsi128_si32(s));
}

#define HL_VECTOR_INLINE __attribute__((target("avx2"), always_inline)) inline

HL_VECTOR_INLINE __m256i lanes(const int32_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}
HL_VECTOR_INLINE __m256i farLanes(__m256i a, __m256i b, int32_t limit) {
    return _mm256_cmpgt_epi32(_mm256_abs_epi32(_mm256_sub_epi32(a, b)), _mm256_set1_epi32(limit));
}
HL_VECTOR_INLINE uint32_t laneBits(__m256i v) {
    return uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(v)));
}

// The noise of a flat block's cells, eight cells a step (lane i: cell 8q + i of step q), as
// the cell-by-cell count draws it: each cell's carry set (bit 2 from `carry_from[0]` on, bit 1
// from [1], bit 0 from [2]) and its rounding bit.
struct CellNoiseLanes {
    __m256i nv, jump_mul, jump_add, from[3];
    HL_VECTOR_INLINE CellNoiseLanes(uint32_t n, const int32_t* carry_from) {
        alignas(32) uint32_t first[8];
        for (int32_t i = 0; i < 8; ++i) {
            first[i] = kCellJumps[size_t(i)].mul * n + kCellJumps[size_t(i)].add;
        }
        nv = _mm256_load_si256(reinterpret_cast<const __m256i*>(first));
        constexpr NoiseJump kJump = noiseJump(8);
        jump_mul = _mm256_set1_epi32(int32_t(kJump.mul));
        jump_add = _mm256_set1_epi32(int32_t(kJump.add));
        // A carry from noise c on: noise > c - 1.
        for (int32_t k = 0; k < 3; ++k) {
            from[k] = _mm256_set1_epi32(carry_from[k] - 1);
        }
    }
    HL_VECTOR_INLINE __m256i carries() const {
        const __m256i noise = _mm256_and_si256(_mm256_srli_epi32(nv, RAND_BIT - PRE_NOISE_BIT),
                                               _mm256_set1_epi32(0xFE));
        return _mm256_or_si256(
            _mm256_and_si256(_mm256_cmpgt_epi32(noise, from[0]), _mm256_set1_epi32(4)),
            _mm256_or_si256(
                _mm256_and_si256(_mm256_cmpgt_epi32(noise, from[1]), _mm256_set1_epi32(2)),
                _mm256_and_si256(_mm256_cmpgt_epi32(noise, from[2]), _mm256_set1_epi32(1))));
    }
    HL_VECTOR_INLINE __m256i roundingBits() const {
        return _mm256_and_si256(_mm256_srli_epi32(nv, 1), _mm256_set1_epi32(1));
    }
    HL_VECTOR_INLINE void next() {
        nv = _mm256_add_epi32(_mm256_mullo_epi32(nv, jump_mul), jump_add);
    }
};

// Two: one pixel for both columns, where the edge test is one difference a channel and the
// mean that of two pixels.
template <bool Two>
__attribute__((target("avx2"))) void vectorBlock(CellBlock& b, const int32_t* grid, uint32_t n,
                                                 bool prev_smooth) {
    constexpr int32_t ur = Two ? kUL : 1, lr = Two ? kLL : 3;
    alignas(32) uint32_t first[8];
    for (uint32_t& v : first) {
        v = n;
        n = n * 17u - 1u;
    }
    __m256i nv = _mm256_load_si256(reinterpret_cast<const __m256i*>(first));
    constexpr NoiseJump kJump = noiseJump(8);
    const __m256i jump_mul = _mm256_set1_epi32(int32_t(kJump.mul));
    const __m256i jump_add = _mm256_set1_epi32(int32_t(kJump.add));
    uint32_t edge = 0, near = 0, round = 0, second = 0;
    for (int32_t q = 0; q < CellBlock::kCells / 8; ++q) {
        const int32_t s = 8 * q + 1;
        const __m256i noise = _mm256_and_si256(_mm256_srli_epi32(nv, RAND_BIT - PRE_NOISE_BIT),
                                               _mm256_set1_epi32(0xFE));
        __m256i e = _mm256_setzero_si256(), far = _mm256_setzero_si256();
        alignas(32) int32_t mean[3][8];
        for (int32_t c = kR; c <= kB; ++c) {
            const int32_t(&p)[4][CellBlock::kCells + 8] = b.px[c];
            const __m256i ul = lanes(p[kUL] + s), ll = lanes(p[kLL] + s);
            const int32_t l = c == kR ? EDGE_CHECK_R : c == kG ? EDGE_CHECK_G : EDGE_CHECK_B;
            far = _mm256_or_si256(
                far, farLanes(ul, lanes(p[kUL] + s - 1), c == kB ? EDGE_CHECK_WB : EDGE_CHECK_W));
            if constexpr (Two) {
                e = _mm256_or_si256(e, farLanes(ul, ll, l));
                _mm256_store_si256(reinterpret_cast<__m256i*>(mean[c]),
                                   _mm256_srli_epi32(_mm256_add_epi32(ul, ll), 1));
            } else {
                const __m256i urv = lanes(p[ur] + s), lrv = lanes(p[lr] + s);
                e = _mm256_or_si256(e, _mm256_or_si256(farLanes(ul, lrv, l),
                                                       _mm256_or_si256(farLanes(urv, ul, l),
                                                                       farLanes(urv, ll, l))));
                _mm256_store_si256(
                    reinterpret_cast<__m256i*>(mean[c]),
                    _mm256_srli_epi32(
                        _mm256_add_epi32(_mm256_add_epi32(ul, urv), _mm256_add_epi32(ll, lrv)),
                        2));
            }
        }
        // The grid positions are read one by one: a gather of eight is slower on many
        // processors than eight loads put together.
        __m256i at[3];
        for (int32_t c = 0; c < 3; ++c) {
            const int32_t* m = mean[c];
            const __m256i pos = _mm256_setr_epi32(grid[m[0]], grid[m[1]], grid[m[2]], grid[m[3]],
                                                  grid[m[4]], grid[m[5]], grid[m[6]], grid[m[7]]);
            at[c] = _mm256_srai_epi32(_mm256_add_epi32(pos, noise), 8);
        }
        const __m256i node = _mm256_or_si256(
            _mm256_or_si256(_mm256_slli_epi32(at[0], 12), _mm256_slli_epi32(at[1], 6)), at[2]);
        _mm256_store_si256(reinterpret_cast<__m256i*>(b.node + 8 * q), node);
        _mm256_store_si256(reinterpret_cast<__m256i*>(b.noise + 8 * q), noise);
        const int32_t shift = 8 * q;
        edge |= laneBits(e) << shift;
        near |= (~laneBits(far) & 0xFFu) << shift;
        round |= laneBits(_mm256_slli_epi32(nv, 30)) << shift;
        const __m256i first_lut =
            _mm256_cmpeq_epi32(lanes(b.px[kSel][kUL] + s), _mm256_set1_epi32(0x55));
        second |= (~laneBits(first_lut) & 0xFFu) << shift;
        nv = _mm256_add_epi32(_mm256_mullo_epi32(nv, jump_mul), jump_add);
    }
    b.edge = edge;
    b.smooth = smoothCells(near, edge, prev_smooth);
    b.round = round;
    b.second = second;
    const __m256i bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    for (int32_t q = 0; q < CellBlock::kCells / 8; ++q) {
        const __m256i smooth = _mm256_set1_epi32(int32_t(b.smooth >> (8 * q)));
        const __m256i rounds = _mm256_set1_epi32(int32_t(round >> (8 * q)));
        _mm256_store_si256(reinterpret_cast<__m256i*>(b.keep + 8 * q),
                           _mm256_cmpeq_epi32(_mm256_and_si256(smooth, bit), bit));
        _mm256_store_si256(reinterpret_cast<__m256i*>(b.up + 8 * q),
                           _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_and_si256(rounds, bit), bit),
                                            _mm256_set1_epi32(0x01010101)));
    }
}

// Eight pixels of an RGB row (24 bytes, read without touching the bytes after them) as lanes of
// their channel values (r, g, b) and of their selectors.
__attribute__((target("avx2"), always_inline)) inline void pixelLanes(const uint8_t* rgb,
                                                                     const uint8_t* sel,
                                                                     __m256i* lanes) {
    const __m256i six = _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, 0, 0);
    __m256i v = _mm256_maskload_epi32(reinterpret_cast<const int*>(rgb), six);
    // Pixels 0-3 into the low 128 bits, 4-7 into the high ones.
    v = _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0));
    for (int32_t c = 0; c < 3; ++c) {
        const char o = static_cast<char>(c);
        const char z = -128;
        const __m256i pick = _mm256_setr_epi8(
            o, z, z, z, char(o + 3), z, z, z, char(o + 6), z, z, z, char(o + 9), z, z, z, o, z, z,
            z, char(o + 3), z, z, z, char(o + 6), z, z, z, char(o + 9), z, z, z);
        lanes[c] = _mm256_shuffle_epi8(v, pick);
    }
    int64_t s8 = 0;
    std::memcpy(&s8, sel, 8);
    lanes[kSel] = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(s8));
}

// Eight pixels of an RGB row into the channel lanes of pixel `p` of cells `slot` to `slot` + 7.
__attribute__((target("avx2"))) void storePixels(CellBlock& b, int32_t p, int32_t slot,
                                                 const uint8_t* rgb, const uint8_t* sel) {
    __m256i lanes[4];
    pixelLanes(rgb, sel, lanes);
    for (int32_t c = 0; c < 4; ++c) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(b.px[c][p] + slot), lanes[c]);
    }
}

// Sixteen pixels of an RGB row into the lanes of the left (`p`) and right (`p` + 1) pixels of
// cells `slot` to `slot` + 7: the even pixels and the odd ones.
__attribute__((target("avx2"))) void storePixelPairs(CellBlock& b, int32_t p, int32_t slot,
                                                     const uint8_t* rgb, const uint8_t* sel) {
    __m256i first[4], second[4];
    pixelLanes(rgb, sel, first);
    pixelLanes(rgb + 8 * SRC_ADR_INC, sel + 8, second);
    // Each half's even pixels into its low 128 bits, its odd ones into the high.
    const __m256i split = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    for (int32_t c = 0; c < 4; ++c) {
        const __m256i a = _mm256_permutevar8x32_epi32(first[c], split);
        const __m256i d = _mm256_permutevar8x32_epi32(second[c], split);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(b.px[c][p] + slot),
                            _mm256_permute2x128_si256(a, d, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(b.px[c][p + 1] + slot),
                            _mm256_permute2x128_si256(a, d, 0x31));
    }
}

__attribute__((target("avx2"))) void vectorFill(CellBlock& b, const uint8_t* const* rgb,
                                                const uint8_t* const* sel, bool two) {
    prefetchRows(rgb, two ? 2 : 3);
    for (int32_t row = 0; row < 2; ++row) {
        for (int32_t q = 0; q < CellBlock::kCells / 8; ++q) {
            if (two) {
                storePixels(b, 2 * row, 8 * q + 1, rgb[row] + 8 * SRC_ADR_INC * q,
                            sel[row] + 8 * q);
            } else {
                storePixelPairs(b, 2 * row, 8 * q + 1, rgb[row] + 16 * SRC_ADR_INC * q,
                                sel[row] + 16 * q);
            }
        }
    }
}

__attribute__((target("avx2"))) bool vectorSameCellPixels(const CellBlock& b, bool two) {
    __m256i differ = _mm256_setzero_si256();
    for (int32_t c = kR; c <= kB; ++c) {
        for (int32_t p = 0; p < 4; p += two ? 2 : 1) {
            const __m256i first = _mm256_set1_epi32(b.px[c][p][1]);
            for (int32_t q = 0; q < CellBlock::kCells / 8; ++q) {
                differ =
                    _mm256_or_si256(differ, _mm256_xor_si256(lanes(b.px[c][p] + 1 + 8 * q), first));
            }
        }
    }
    // The selectors only by the LUT they pick.
    const __m256i first_lut = _mm256_set1_epi32(-int32_t(b.px[kSel][kUL][1] == 0x55));
    for (int32_t q = 0; q < CellBlock::kCells / 8; ++q) {
        const __m256i lut =
            _mm256_cmpeq_epi32(lanes(b.px[kSel][kUL] + 1 + 8 * q), _mm256_set1_epi32(0x55));
        differ = _mm256_or_si256(differ, _mm256_xor_si256(lut, first_lut));
    }
    return _mm256_testz_si256(differ, differ) != 0;
}

// Each row's 96 bytes against themselves a pixel on (three overlapping steps of 32), and the
// first row's selectors by the LUT they pick against the first one's.
__attribute__((target("avx2"))) bool vectorSameRowPixels(const uint8_t* const* rgb,
                                                         const uint8_t* const* sel) {
    static_assert(SRC_ADR_INC == 3 && CellBlock::kCells == 32, "96 bytes a row");
    __m256i differ = _mm256_setzero_si256();
    for (int32_t row = 0; row < 2; ++row) {
        const uint8_t* p = rgb[row];
        for (const int32_t at : {0, 32, 61}) {
            differ = _mm256_or_si256(
                differ,
                _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at)),
                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at + 3))));
        }
    }
    const __m256i first_lut = _mm256_cmpeq_epi8(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sel[0])), _mm256_set1_epi8(0x55));
    differ = _mm256_or_si256(
        differ, _mm256_xor_si256(first_lut,
                                 _mm256_broadcastb_epi8(_mm256_castsi256_si128(first_lut))));
    return _mm256_testz_si256(differ, differ) != 0;
}

// The flat block count: each cell's entry (by its carries) and rounding bit, eight cells a step,
// then the smoothing chain cell by cell, then the count of the levels not 0.
__attribute__((target("avx2"))) uint32_t vectorCountFlatBlock(const FlatBlock& f, uint32_t n,
                                                              bool smooth_first, uint32_t& level) {
    alignas(32) uint32_t low[8], high[8];
    for (int32_t i = 0; i < 8; ++i) {
        const uint64_t e = spreadBytes(f.counted[i]);
        low[i] = uint32_t(e);
        high[i] = uint32_t(e >> 32);
    }
    const __m256i low_entries = _mm256_load_si256(reinterpret_cast<const __m256i*>(low));
    const __m256i high_entries = _mm256_load_si256(reinterpret_cast<const __m256i*>(high));
    CellNoiseLanes noise(n, f.carry_from);
    alignas(32) uint64_t sums[CellBlock::kCells]; // entry + rounding bit, in lanes
    alignas(32) uint64_t entries[CellBlock::kCells];
    for (int32_t q = 0; q < CellBlock::kCells / 8; ++q) {
        const __m256i carries = noise.carries();
        const __m256i lo = _mm256_permutevar8x32_epi32(low_entries, carries);
        const __m256i hi = _mm256_permutevar8x32_epi32(high_entries, carries);
        const __m256i up =
            _mm256_mullo_epi32(noise.roundingBits(), _mm256_set1_epi32(0x00010001));
        // Cells 0 1 4 5 and 2 3 6 7 of the step, as 64-bit words, put back in order.
        const __m256i e0 = _mm256_unpacklo_epi32(lo, hi), e1 = _mm256_unpackhi_epi32(lo, hi);
        const __m256i s0 =
            _mm256_unpacklo_epi32(_mm256_add_epi32(lo, up), _mm256_add_epi32(hi, up));
        const __m256i s1 =
            _mm256_unpackhi_epi32(_mm256_add_epi32(lo, up), _mm256_add_epi32(hi, up));
        auto* e = reinterpret_cast<__m256i*>(entries + 8 * q);
        auto* s = reinterpret_cast<__m256i*>(sums + 8 * q);
        _mm256_store_si256(e, _mm256_permute2x128_si256(e0, e1, 0x20));
        _mm256_store_si256(e + 1, _mm256_permute2x128_si256(e0, e1, 0x31));
        _mm256_store_si256(s, _mm256_permute2x128_si256(s0, s1, 0x20));
        _mm256_store_si256(s + 1, _mm256_permute2x128_si256(s0, s1, 0x31));
        noise.next();
    }
    alignas(32) uint64_t levels[CellBlock::kCells];
    uint64_t lanes = spreadBytes(level);
    int32_t i = 0;
    if (!smooth_first) {
        lanes = entries[0];
        levels[0] = lanes;
        i = 1;
    }
    for (; i < CellBlock::kCells; ++i) {
        lanes = ((lanes + sums[i]) >> 1) & kLaneLow;
        levels[i] = lanes;
    }
    level = gatherLanes(lanes);
    // Lanes not 0, by their place in the 64-bit word.
    __m256i drawing = _mm256_setzero_si256();
    for (int32_t q = 0; q < CellBlock::kCells / 4; ++q) {
        const __m256i v = _mm256_load_si256(reinterpret_cast<const __m256i*>(levels + 4 * q));
        drawing = _mm256_add_epi16(
            drawing, _mm256_andnot_si256(_mm256_cmpeq_epi16(v, _mm256_setzero_si256()),
                                         _mm256_set1_epi16(1)));
    }
    const __m128i half =
        _mm_add_epi16(_mm256_castsi256_si128(drawing), _mm256_extracti128_si256(drawing, 1));
    const __m128i sum = _mm_add_epi16(half, _mm_srli_si128(half, 8));
    return gatherLanes(uint64_t(_mm_cvtsi128_si64(sum)));
}

// A flat block's stores: each cell's row of the table below (its entry by its carries, and its
// rounding bit) eight cells a step; then the smoothing chain cell by cell on the planes' levels
// in 16-bit lanes, where (previous + level + rounding bit) >> 1 needs no carry between the lanes:
// one add and one shift a cell. The fixed plane takes the cell's entry as it is when stored (no
// lane reads another, so the chain's values there are never used). Then each eight cells' lanes
// are turned into the planes' eight levels and stored. Planes: 4 or 8, else any (f.planes).
HL_VECTOR_INLINE void storeLevels8(__m128i v, uint32_t* to) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_cvtepu16_epi32(v));
}
HL_VECTOR_INLINE void storeLevels8(__m128i v, uint8_t* to) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(v, v));
}

template <int Planes, class Cell>
__attribute__((target("avx2"))) void vectorSmoothFlat(const FlatEntries& f, uint32_t n,
                                                      bool smooth_first, uint32_t* level,
                                                      Cell* const* cells, int32_t at) {
    const int32_t planes = Planes > 0 ? Planes : f.planes;
    const int32_t words = entryWords(f);
    int64_t controls[2];
    std::memcpy(&controls[0], f.byte_of, 8);
    std::memcpy(&controls[1], f.plane_at, 8);
    const __m128i to_planes = _mm_cvtsi64_si128(controls[0]); // an entry's bytes in plane order
    const __m128i to_entry = _mm_cvtsi64_si128(controls[1]);  // and back
    const __m128i fixed = _mm_cmpeq_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7),
                                          _mm_set1_epi16(int16_t(f.fixed_plane)));
    const __m128i ones = _mm_andnot_si128(fixed, _mm_set1_epi16(1));
    const auto planeLanes = [&](const uint32_t* w) __attribute__((target("avx2"), always_inline)) {
        const __m128i bytes = words > 1 ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w))
                                        : _mm_cvtsi32_si128(int32_t(w[0]));
        return _mm_cvtepu8_epi16(_mm_shuffle_epi8(bytes, to_planes));
    };
    // Row 2 s + r: entry s, plus the rounding bit r in the lanes that smooth (`sums`), and as it
    // is (`entries`).
    alignas(16) __m128i sums[16], entries[16];
    for (int32_t s = 0; s < 8; ++s) {
        const __m128i e = planeLanes(f.entry[s]);
        entries[2 * s] = entries[2 * s + 1] = e;
        sums[2 * s] = e;
        sums[2 * s + 1] = _mm_add_epi16(e, ones);
    }
    CellNoiseLanes noise(n, f.carry_from);
    alignas(32) int32_t row[CellBlock::kCells];
    for (int32_t q = 0; q < CellBlock::kCells / 8; ++q) {
        // The row's byte offset in the tables: the carry set and the rounding bit.
        _mm256_store_si256(
            reinterpret_cast<__m256i*>(row + 8 * q),
            _mm256_slli_epi32(
                _mm256_or_si256(_mm256_slli_epi32(noise.carries(), 1), noise.roundingBits()), 4));
        noise.next();
    }
    const auto tableRow = [](const __m128i* table, int32_t offset)
        __attribute__((target("avx2"), always_inline)) {
            return _mm_load_si128(
                reinterpret_cast<const __m128i*>(reinterpret_cast<const char*>(table) + offset));
        };
    alignas(16) __m128i lanes_of[CellBlock::kCells];
    __m128i lanes = planeLanes(level);
    __m128i* out = lanes_of;
    const int32_t* offset = row;
    if (!smooth_first) {
        lanes = *out++ = tableRow(entries, *offset++);
    }
    for (; out != lanes_of + CellBlock::kCells; ++out, ++offset) {
        lanes = _mm_srli_epi16(_mm_add_epi16(lanes, tableRow(sums, *offset)), 1);
        *out = _mm_blendv_epi8(lanes, tableRow(entries, *offset), fixed);
    }
    const __m128i last = _mm_shuffle_epi8(
        _mm_packus_epi16(lanes_of[CellBlock::kCells - 1], lanes_of[CellBlock::kCells - 1]),
        to_entry);
    level[0] = uint32_t(_mm_cvtsi128_si32(last));
    if (words > 1) {
        level[1] = uint32_t(_mm_extract_epi32(last, 1));
    }
    for (int32_t q = 0; q < CellBlock::kCells / 8; ++q) {
        const __m128i* r = lanes_of + 8 * q;
        // Eight cells by eight planes turned into eight planes by eight cells.
        const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
        const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
        const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
        const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
        const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
        const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
        const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
        const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
        const __m128i plane[8] = {_mm_unpacklo_epi64(b0, b4), _mm_unpackhi_epi64(b0, b4),
                                  _mm_unpacklo_epi64(b1, b5), _mm_unpackhi_epi64(b1, b5),
                                  _mm_unpacklo_epi64(b2, b6), _mm_unpackhi_epi64(b2, b6),
                                  _mm_unpacklo_epi64(b3, b7), _mm_unpackhi_epi64(b3, b7)};
#pragma GCC unroll 8
        for (int32_t j = 0; j < planes; ++j) {
            storeLevels8(plane[j], cells[j] + at + 8 * q);
        }
    }
}

#undef HL_VECTOR_INLINE

} // namespace
#endif

namespace {

// Checked once, before any band: the block steps below ask for every block of 32 cells.
const bool kHasVector256 = hl::pd::HasVector256();

} // namespace

bool hasVector256() {
    return kHasVector256;
}

bool computeCellBlockVector(CellBlock& b, const int32_t* grid, uint32_t n, bool prev_smooth,
                            bool two) {
#ifdef HL_CELL_BLOCK_VECTOR
    if (hasVector256()) {
        if (two) {
            vectorBlock<true>(b, grid, n, prev_smooth);
        } else {
            vectorBlock<false>(b, grid, n, prev_smooth);
        }
        return true;
    }
#else
    (void)b, (void)grid, (void)n, (void)prev_smooth, (void)two;
#endif
    return false;
}

bool countFlatBlockVector(const FlatBlock& f, uint32_t n, bool smooth_first, uint32_t& level,
                          uint32_t& drawing) {
#ifdef HL_CELL_BLOCK_VECTOR
    if (hasVector256()) {
        drawing = vectorCountFlatBlock(f, n, smooth_first, level);
        return true;
    }
#else
    (void)f, (void)n, (void)smooth_first, (void)level, (void)drawing;
#endif
    return false;
}

uint32_t countFlatBlock(const FlatBlock& f, uint32_t n, bool smooth_first, uint32_t& level) {
    uint32_t drawing = 0;
    return countFlatBlockVector(f, n, smooth_first, level, drawing)
               ? drawing
               : countFlatBlockBase(f, n, smooth_first, level);
}

namespace {
template <class Cell>
bool smoothFlatVector(const FlatEntries& f, uint32_t n, bool smooth_first, uint32_t* level,
                      Cell* const* cells, int32_t at) {
#ifdef HL_CELL_BLOCK_VECTOR
    if (hasVector256()) {
        if (f.planes == 8) {
            vectorSmoothFlat<8>(f, n, smooth_first, level, cells, at);
        } else if (f.planes == 4) {
            vectorSmoothFlat<4>(f, n, smooth_first, level, cells, at);
        } else {
            vectorSmoothFlat<0>(f, n, smooth_first, level, cells, at);
        }
        return true;
    }
#else
    (void)f, (void)n, (void)smooth_first, (void)level, (void)cells, (void)at;
#endif
    return false;
}
} // namespace

bool smoothFlatBlockVector(const FlatEntries& f, uint32_t n, bool smooth_first, uint32_t* level,
                           uint32_t* const* cells, int32_t at) {
    return smoothFlatVector(f, n, smooth_first, level, cells, at);
}
bool smoothFlatBlockVector(const FlatEntries& f, uint32_t n, bool smooth_first, uint32_t* level,
                           uint8_t* const* cells, int32_t at) {
    return smoothFlatVector(f, n, smooth_first, level, cells, at);
}
void smoothFlatBlock(const FlatEntries& f, uint32_t n, bool smooth_first, uint32_t* level,
                     uint32_t* const* cells, int32_t at) {
    if (!smoothFlatVector(f, n, smooth_first, level, cells, at)) {
        smoothFlatBlockBase(f, n, smooth_first, level, cells, at);
    }
}
void smoothFlatBlock(const FlatEntries& f, uint32_t n, bool smooth_first, uint32_t* level,
                     uint8_t* const* cells, int32_t at) {
    if (!smoothFlatVector(f, n, smooth_first, level, cells, at)) {
        smoothFlatBlockBase(f, n, smooth_first, level, cells, at);
    }
}

bool sameCellPixelsVector(const CellBlock& b, bool two, bool& same) {
#ifdef HL_CELL_BLOCK_VECTOR
    if (hasVector256()) {
        same = vectorSameCellPixels(b, two);
        return true;
    }
#else
    (void)b, (void)two, (void)same;
#endif
    return false;
}

bool sameRowPixelsVector(const uint8_t* const* rgb, const uint8_t* const* sel, bool& same) {
#ifdef HL_CELL_BLOCK_VECTOR
    if (hasVector256()) {
        same = vectorSameRowPixels(rgb, sel);
        return true;
    }
#else
    (void)rgb, (void)sel, (void)same;
#endif
    return false;
}

bool sameRowPixels(const uint8_t* const* rgb, const uint8_t* const* sel) {
    bool same = false;
    return sameRowPixelsVector(rgb, sel, same) ? same : sameRowPixelsBase(rgb, sel);
}

bool sameCellPixels(const CellBlock& b, bool two) {
    bool same = false;
    return sameCellPixelsVector(b, two, same) ? same : sameCellPixelsBase(b, two);
}

bool nonZeroBytesVector(const uint32_t* words, uint32_t& counts) {
#ifdef HL_CELL_BLOCK_VECTOR
    if (hasVector256()) {
        counts = vectorNonZeroBytes(words);
        return true;
    }
#else
    (void)words, (void)counts;
#endif
    return false;
}

uint32_t nonZeroBytes(const uint32_t* words) {
    uint32_t counts = 0;
    return nonZeroBytesVector(words, counts) ? counts : nonZeroBytesBase(words);
}

namespace {
// The plane-level stores' dispatch, for cells kept as words or as bytes.
template <class Cell>
bool storeLevelsVector(const uint32_t (*words)[CellBlock::kCells], const PlaneLayout& layout,
                       Cell* const* cells, int32_t at) {
#ifdef HL_CELL_BLOCK_VECTOR
    if (hasVector256()) {
        vectorStorePlaneLevels(words, layout, cells, at);
        return true;
    }
#else
    (void)words, (void)layout, (void)cells, (void)at;
#endif
    return false;
}
template <class Cell>
void storeLevelsEither(const uint32_t (*words)[CellBlock::kCells], const PlaneLayout& layout,
                       Cell* const* cells, int32_t at) {
    if (!storeLevelsVector(words, layout, cells, at)) {
        storePlaneLevelsBase(words, layout, cells, at);
    }
}
} // namespace

bool storePlaneLevelsVector(const uint32_t (*words)[CellBlock::kCells], const PlaneLayout& layout,
                            uint32_t* const* cells, int32_t at) {
    return storeLevelsVector(words, layout, cells, at);
}
void storePlaneLevels(const uint32_t (*words)[CellBlock::kCells], const PlaneLayout& layout,
                      uint32_t* const* cells, int32_t at) {
    storeLevelsEither(words, layout, cells, at);
}
bool storePlaneLevelsVector(const uint32_t (*words)[CellBlock::kCells], const PlaneLayout& layout,
                            uint8_t* const* cells, int32_t at) {
    return storeLevelsVector(words, layout, cells, at);
}
void storePlaneLevels(const uint32_t (*words)[CellBlock::kCells], const PlaneLayout& layout,
                      uint8_t* const* cells, int32_t at) {
    storeLevelsEither(words, layout, cells, at);
}

size_t widenLevelBytesVector(const uint8_t* bytes, const uint32_t* edge_cells,
                             const uint32_t* edges, uint32_t* words, size_t count) {
#ifdef HL_CELL_BLOCK_VECTOR
    if (hasVector256()) {
        return vectorWidenLevelBytes(bytes, edge_cells, edges, words, count);
    }
#else
    (void)bytes, (void)edge_cells, (void)edges, (void)words, (void)count;
#endif
    return 0;
}

void widenLevelBytes(const uint8_t* bytes, const uint32_t* edge_cells, const uint32_t* edges,
                     uint32_t* words, size_t count) {
    widenLevelBytesBase(bytes, edge_cells, edges, words, count,
                        widenLevelBytesVector(bytes, edge_cells, edges, words, count));
}

bool fillCellBlockPatternVector(CellBlock& b, const uint8_t* const* rgb,
                                const uint8_t* const* sel, const int32_t* offset, int32_t moves) {
#ifdef HL_CELL_BLOCK_VECTOR
    if (hasVector256()) {
        vectorFillPattern(b, rgb, sel, offset, moves);
        return true;
    }
#else
    (void)b, (void)rgb, (void)sel, (void)offset, (void)moves;
#endif
    return false;
}

void fillCellBlockPattern(CellBlock& b, const uint8_t* const* rgb, const uint8_t* const* sel,
                          const int32_t* offset, int32_t moves) {
    if (!fillCellBlockPatternVector(b, rgb, sel, offset, moves)) {
        fillCellBlockPatternBase(b, rgb, sel, offset, moves);
    }
}

bool fillCellBlockVector(CellBlock& b, const uint8_t* const* rgb, const uint8_t* const* sel,
                         bool two) {
#ifdef HL_CELL_BLOCK_VECTOR
    if (hasVector256()) {
        vectorFill(b, rgb, sel, two);
        return true;
    }
#else
    (void)b, (void)rgb, (void)sel, (void)two;
#endif
    return false;
}

void fillCellBlock(CellBlock& b, const uint8_t* const* rgb, const uint8_t* const* sel, bool two) {
    if (!fillCellBlockVector(b, rgb, sel, two)) {
        fillCellBlockBase(b, rgb, sel, two);
    }
}

void computeCellBlock(CellBlock& b, const int32_t* grid, uint32_t n, bool prev_smooth, bool two) {
    if (!computeCellBlockVector(b, grid, n, prev_smooth, two)) {
        computeCellBlockBase(b, grid, n, prev_smooth, two);
    }
}

} // namespace hl::genB::kern
