// Nozzle masks and dot division of the microweave engine.
#include "common/CpuFeatures.h"
#include "microweave/MwInternal.h"
#include "microweave/MwLayout.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#define HL_MW_VECTOR128 1
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define HL_MW_VECTOR256 1
#include <immintrin.h>
#endif

namespace hl::mw {

using namespace detail;
namespace L = hl::mw::layout;

namespace {

struct CodeRow {
    uint16_t code;
    int set; // 0, 1, 2 for the sets 1, 2, 3 of the tables
    int row;
};

// Two-pass form: the tables a code selects.
constexpr CodeRow kTwoPass[] = {
    {0x3333, 0, 0}, {0x5555, 0, 0}, {0xCCCC, 0, 1}, {0xAAAA, 0, 1}, {0x3030, 1, 0}, {0x4444, 1, 0},
    {0x8888, 1, 1}, {0xC0C0, 1, 1}, {0x0303, 2, 0}, {0x1111, 2, 0}, {0x0C0C, 2, 1}, {0x2222, 2, 1},
};
// Four-pass form: each code names one row of one set.
constexpr CodeRow kFourPass[] = {
    {0x0303, 0, 0}, {0x1111, 0, 0}, {0x0C0C, 0, 1}, {0x2222, 0, 1}, {0x3030, 0, 2}, {0x4444, 0, 2},
    {0xC0C0, 0, 3}, {0x8888, 0, 3}, {0x0300, 1, 0}, {0x1010, 1, 0}, {0x0C00, 1, 1}, {0x2020, 1, 1},
    {0x3000, 1, 2}, {0x4040, 1, 2}, {0xC000, 1, 3}, {0x8080, 1, 3}, {0x0003, 2, 0}, {0x0101, 2, 0},
    {0x000C, 2, 1}, {0x0202, 2, 1}, {0x0030, 2, 2}, {0x0404, 2, 2}, {0x00C0, 2, 3}, {0x0808, 2, 3},
};
// Eight-pass form, 2 bits per dot: row, and whether the odd bytes are read.
struct EightRow {
    uint16_t code;
    int row;
    bool odd;
};
constexpr EightRow kEightPass2Bit[] = {
    {0x0003, 0, true},  {0x000C, 1, true},  {0x0030, 2, true},  {0x00C0, 3, true},
    {0x0300, 0, false}, {0x0C00, 1, false}, {0x3000, 2, false}, {0xC000, 3, false},
};
constexpr uint16_t kEightPass1Bit[] = {0x0101, 0x0202, 0x0404, 0x0808,
                                       0x1010, 0x2020, 0x4040, 0x8080};
constexpr uint16_t kEightPassCodes[] = {0x8080, 0x4040, 0x2020, 0x1010, 0x0808, 0x0404,
                                        0x0202, 0x0101, 0xC000, 0x3000, 0x0C00, 0x0300,
                                        0x00C0, 0x0030, 0x000C, 0x0003};

using Triple = std::array<uint16_t, 3>;
constexpr Triple kTwoPassTriples[] = {{0x2222, 0xAAAA, 0x8888},
                                      {0x1111, 0x5555, 0x4444},
                                      {0x0C0C, 0xCCCC, 0xC0C0},
                                      {0x0303, 0x3333, 0x3030}};
constexpr Triple kFourPassTriples[] = {{0x0808, 0x8888, 0x8080}, {0x0404, 0x4444, 0x4040},
                                       {0x0202, 0x2222, 0x2020}, {0x0101, 0x1111, 0x1010},
                                       {0x00C0, 0xC0C0, 0xC000}, {0x0030, 0x3030, 0x3000},
                                       {0x000C, 0x0C0C, 0x0C00}, {0x0003, 0x0303, 0x0300}};

template <typename Table>
const CodeRow* findCode(const Table& t, uint16_t code) {
    for (const CodeRow& c : t) {
        if (c.code == code) {
            return &c;
        }
    }
    return nullptr;
}

// Adds a dot's move to the term of its shift, or to a new term (false when all are taken).
template <size_t N>
bool addTerm(std::array<MoveTerm, N>& terms, int32_t& count, int32_t shift, uint32_t mask) {
    int32_t i = 0;
    while (i < count && terms[size_t(i)].shift != shift) {
        ++i;
    }
    if (i == count) {
        if (count == int32_t(N)) {
            return false;
        }
        terms[size_t(count++)] = MoveTerm{shift, 0};
    }
    terms[size_t(i)].mask |= mask;
    return true;
}

// The dot moves of a 256-byte table of `bits`-bit dots; not plain unless the table keeps each
// dot whole, at one place, or drops it, and equals the OR of its moved dots for every byte.
MwDotMoves dotMovesOf(const uint8_t* t, int32_t bits) {
    MwDotMoves m;
    if ((bits != 1 && bits != 2) || t[0] != 0) {
        return m;
    }
    const int32_t dots = 8 / bits;
    const uint32_t full = (1u << bits) - 1;
    for (int32_t k = 0; k < dots; ++k) {
        const uint32_t out = t[full << (bits * k)];
        int32_t to = -1;
        if (out != 0) {
            to = std::countr_zero(out);
            if (to + bits > 8 || out != full << to) {
                return m;
            }
        }
        for (uint32_t v = 1; v <= full; ++v) {
            const uint32_t want = to < 0 ? 0 : v << to;
            if (t[v << (bits * k)] != want) {
                return m;
            }
        }
        m.to[size_t(k)] = int8_t(to);
    }
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t want = 0;
        for (int32_t k = 0; k < dots; ++k) {
            if (m.to[size_t(k)] >= 0) {
                want |= ((b >> (bits * k)) & full) << m.to[size_t(k)];
            }
        }
        if (t[b] != want) {
            return m;
        }
    }
    m.plain = true;
    m.bits = int8_t(bits);
    std::array<MoveTerm, 8> terms{};
    int32_t count = 0;
    for (int32_t k = 0; k < dots; ++k) {
        const int32_t to = m.to[size_t(k)];
        if (to < 0) {
            continue;
        }
        // At most 8 dots, so at most 8 shifts: addTerm always finds room.
        addTerm(terms, count, bits * k - to, full << to);
    }
    m.moves = int8_t(count);
    for (int32_t i = 0; i < count; ++i) {
        m.shift[size_t(i)] = int8_t(terms[size_t(i)].shift);
        m.mask[size_t(i)] = uint8_t(terms[size_t(i)].mask);
    }
    return m;
}

// Calls add(c, shift, mask) for each move of the table of byte c of a group of K bytes (worked
// out with the tables): the dots it keeps move within the byte by `shift` (negative: to the
// left) to the bits of `mask`. False when a table's dots do not just move.
template <size_t K, typename Add>
bool forEachMove(const MwMaskTables& T, const std::array<const uint8_t*, K>& t, Add add) {
    for (size_t c = 0; c < K; ++c) {
        const MwDotMoves* m = T.movesOf(t[c]);
        if (m == nullptr || !m->plain) {
            return false;
        }
        for (int32_t i = 0; i < m->moves; ++i) {
            add(c, int32_t(m->shift[size_t(i)]), uint32_t(m->mask[size_t(i)]));
        }
    }
    return true;
}

// kernel(std::integral_constant<int32_t, n>) for the run-time count n of moves, 1 to Most: the
// kernels are compiled per count; 0 groups done for any other count.
template <int32_t Most, typename Kernel>
int32_t withMoveCount(int32_t n, Kernel kernel) {
    int32_t done = 0;
    [&]<int32_t... I>(std::integer_sequence<int32_t, I...>) {
        (void)((n == I + 1 && (done = kernel(std::integral_constant<int32_t, I + 1>{}), true)) ||
               ...);
    }
    (std::make_integer_sequence<int32_t, Most>{});
    return done;
}

// The moves of a group of K bytes, one table each; false when a table's dots do not just move.
template <size_t K>
bool groupMoves(const MwMaskTables& T, const std::array<const uint8_t*, K>& t, GroupMoves& g) {
    g.count = 0;
    return forEachMove(T, t, [&](size_t c, int32_t shift, uint32_t mask) {
        addTerm(g.terms, g.count, int32_t(8 * c) + shift, mask);
    });
}

// The moves of a group of K bytes (at most 4) byte by byte.
template <size_t K>
bool byteMoves(const MwMaskTables& T, const std::array<const uint8_t*, K>& t, ByteMoves& b) {
    static_assert(K <= 4);
    std::array<int32_t, K> counts{};
    // A byte has at most 8 dots, so at most 8 shifts: addTerm always finds room.
    if (!forEachMove(T, t, [&](size_t c, int32_t shift, uint32_t mask) {
            addTerm(b.terms[c], counts[c], shift, mask);
        })) {
        return false;
    }
    b.count = *std::max_element(counts.begin(), counts.end());
    for (size_t c = 0; c < K; ++c) {
        std::fill(b.terms[c].begin() + counts[c], b.terms[c].begin() + b.count, MoveTerm{0, 0});
    }
    return true;
}

#ifdef HL_MW_VECTOR128
// Whole groups of K source bytes (1, 2 or 4) through their N moves, sixteen output bytes at a
// time; returns the groups done (the rest are left to the tables). Groups of 2 or 4 bytes shift
// only right: a move to the left (at most 7 bits, within the group's low byte) shifts right by
// 8 - its count from the group moved up by a byte. Single bytes shift both ways, the count of
// the unused direction beyond the lane so that its shift gives zero.
template <size_t K, int32_t N>
int32_t moveGroups(const uint8_t* src, uint8_t* dst, int32_t groups, const GroupMoves& g) {
    static_assert(K == 1 || K == 2 || K == 4);
    __m128i right[N];
    __m128i left[N];
    __m128i mask[N];
    bool up[N];
    for (int32_t i = 0; i < N; ++i) {
        const MoveTerm& t = g.terms[size_t(i)];
        up[i] = K > 1 && t.shift < 0;
        if constexpr (K == 1) {
            right[i] = _mm_cvtsi32_si128(t.shift < 0 ? 64 : t.shift);
            left[i] = _mm_cvtsi32_si128(t.shift < 0 ? -t.shift : 64);
            mask[i] = _mm_set1_epi8(char(t.mask));
        } else {
            right[i] = _mm_cvtsi32_si128(t.shift < 0 ? 8 + t.shift : t.shift);
            left[i] = right[i];
            mask[i] = K == 2 ? _mm_set1_epi16(short(t.mask)) : _mm_set1_epi32(int(t.mask));
        }
    }
    auto move = [&](const uint8_t* at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        __m128i r = _mm_setzero_si128();
        if constexpr (K == 1) {
            // Within a byte a 16-bit shift is enough: a kept bit comes from the same byte.
#pragma GCC unroll 8
            for (int32_t i = 0; i < N; ++i) {
                const __m128i x =
                    _mm_or_si128(_mm_srl_epi16(v, right[i]), _mm_sll_epi16(v, left[i]));
                r = _mm_or_si128(r, _mm_and_si128(x, mask[i]));
            }
        } else {
            const __m128i v8 = K == 4 ? _mm_slli_epi32(v, 8) : _mm_slli_epi16(v, 8);
#pragma GCC unroll 8
            for (int32_t i = 0; i < N; ++i) {
                const __m128i from = up[i] ? v8 : v;
                const __m128i x =
                    K == 4 ? _mm_srl_epi32(from, right[i]) : _mm_srl_epi16(from, right[i]);
                r = _mm_or_si128(r, _mm_and_si128(x, mask[i]));
            }
        }
        return r;
    };
    int32_t done = 0;
    for (; done + 16 <= groups; done += 16) {
        const uint8_t* s = src + size_t(done) * K;
        __m128i out;
        if constexpr (K == 1) {
            out = move(s);
        } else if constexpr (K == 2) {
            out = _mm_packus_epi16(move(s), move(s + 16));
        } else {
            // Each 32-bit lane holds its byte in its low 8 bits: packing keeps them in order.
            const __m128i lo = _mm_packs_epi32(move(s), move(s + 16));
            const __m128i hi = _mm_packs_epi32(move(s + 32), move(s + 48));
            out = _mm_packus_epi16(lo, hi);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + done), out);
    }
    return done;
}

// The kernel for the group's number of moves; 0 groups done when there are too many.
template <size_t K>
int32_t moveGroups(const uint8_t* src, uint8_t* dst, int32_t groups, const GroupMoves& g) {
    return withMoveCount<8>(
        g.count, [&](auto n) { return moveGroups<K, decltype(n)::value>(src, dst, groups, g); });
}
#endif

#ifdef HL_MW_VECTOR256
// Whole groups of K source bytes (1, 2 or 4) through the N moves of each of their bytes, 32
// output bytes at a time with 256-bit vectors; returns the groups done. The groups' bytes are
// first sorted into one vector per byte of the group (a byte shuffle within each lane, then a
// 4 x 4 or 2 x 2 transpose of lane pieces), so that each byte's moves are applied once per 32
// groups; the output pieces are put back in order by one permute. Within a byte a 16-bit shift
// is enough (a kept bit comes from the same byte); the count of the unused direction is beyond
// the lane so that its shift gives zero.
template <size_t K, int32_t N>
__attribute__((target("avx2"))) int32_t moveGroups256(const uint8_t* src, uint8_t* dst,
                                                      int32_t groups, const ByteMoves& g) {
    static_assert(K == 1 || K == 2 || K == 4);
    __m128i right[K][N];
    __m128i left[K][N];
    __m256i mask[K][N];
    for (size_t c = 0; c < K; ++c) {
        for (int32_t i = 0; i < N; ++i) {
            const MoveTerm& t = g.terms[c][size_t(i)];
            right[c][i] = _mm_cvtsi32_si128(t.shift < 0 ? 64 : t.shift);
            left[c][i] = _mm_cvtsi32_si128(t.shift < 0 ? -t.shift : 64);
            mask[c][i] = _mm256_set1_epi8(char(t.mask));
        }
    }
    // Within each 16-byte lane: byte c of its 16 / K groups together, the groups in order.
    const __m128i lane = K == 4
                             ? _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15)
                             : _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    const __m256i sort = _mm256_broadcastsi128_si256(lane);
    auto load = [&](const uint8_t* at) __attribute__((target("avx2"), always_inline)) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        return K == 1 ? v : _mm256_shuffle_epi8(v, sort);
    };
    int32_t done = 0;
    for (; done + 32 <= groups; done += 32) {
        const uint8_t* s = src + size_t(done) * K;
        __m256i b[K];
        if constexpr (K == 1) {
            b[0] = load(s);
        } else if constexpr (K == 2) {
            // Lane l of b[c]: byte c of groups 8 l .. 8 l + 7, then of 16 + 8 l .. 16 + 8 l + 7.
            const __m256i v0 = load(s);
            const __m256i v1 = load(s + 32);
            b[0] = _mm256_unpacklo_epi64(v0, v1);
            b[1] = _mm256_unpackhi_epi64(v0, v1);
        } else {
            // Lane l of b[c]: byte c of groups 8 j + 4 l .. 8 j + 4 l + 3 for j = 0 .. 3.
            const __m256i v0 = load(s);
            const __m256i v1 = load(s + 32);
            const __m256i v2 = load(s + 64);
            const __m256i v3 = load(s + 96);
            const __m256i t0 = _mm256_unpacklo_epi32(v0, v1);
            const __m256i t1 = _mm256_unpackhi_epi32(v0, v1);
            const __m256i t2 = _mm256_unpacklo_epi32(v2, v3);
            const __m256i t3 = _mm256_unpackhi_epi32(v2, v3);
            b[0] = _mm256_unpacklo_epi64(t0, t2);
            b[1] = _mm256_unpackhi_epi64(t0, t2);
            b[2] = _mm256_unpacklo_epi64(t1, t3);
            b[3] = _mm256_unpackhi_epi64(t1, t3);
        }
        __m256i r = _mm256_setzero_si256();
#pragma GCC unroll 4
        for (size_t c = 0; c < K; ++c) {
#pragma GCC unroll 8
            for (int32_t i = 0; i < N; ++i) {
                const __m256i x = _mm256_or_si256(_mm256_srl_epi16(b[c], right[c][i]),
                                                  _mm256_sll_epi16(b[c], left[c][i]));
                r = _mm256_or_si256(r, _mm256_and_si256(x, mask[c][i]));
            }
        }
        if constexpr (K == 2) {
            r = _mm256_permute4x64_epi64(r, 0xD8); // 8-byte pieces 0, 2, 1, 3
        } else if constexpr (K == 4) {
            r = _mm256_permutevar8x32_epi32(r, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + done), r);
    }
    return done;
}

// The kernel for the most moves a byte has; 0 groups done when there are too many.
template <size_t K>
int32_t moveGroups256(const uint8_t* src, uint8_t* dst, int32_t groups, const ByteMoves& g) {
    return withMoveCount<4>(
        g.count, [&](auto n) { return moveGroups256<K, decltype(n)::value>(src, dst, groups, g); });
}
#endif

// Maps `n` source bytes through `tables.size()` tables, one source byte per table, into one
// output byte per group; a last partial group uses the tables of the bytes that remain. Groups
// of 1, 2 or 4 bytes whose tables just move dots are moved many at a time: 32 with the moves
// of `bytes` (256-bit vectors), 16 with those of `groups` (128-bit ones, also for the 16 or
// more groups the wider ones leave); null where the vectors are not to be used.
template <size_t K, size_t stride = 1>
int32_t divideGroups(const uint8_t* src, uint8_t* dst, int32_t n,
                     const std::array<const uint8_t*, K>& t, size_t first = 0,
                     const ByteMoves* bytes = nullptr, const GroupMoves* groups = nullptr) {
    constexpr int32_t group = int32_t(K * stride);
    const int32_t whole = n / group;
    int32_t g = 0;
    if constexpr (stride == 1 && (K == 1 || K == 2 || K == 4)) {
#ifdef HL_MW_VECTOR256
        if (bytes != nullptr && whole >= 32) {
            g = moveGroups256<K>(src, dst, whole, *bytes);
            // The last 32 groups once more, over outputs already written with the same bytes,
            // instead of a tail group by group; only when the output is not over the source
            // (there the groups done have overwritten source bytes the window reads again).
            const auto at = [](const uint8_t* p) { return reinterpret_cast<uintptr_t>(p); };
            const bool apart = at(dst) + size_t(whole) <= at(src) ||
                               at(src) + size_t(whole) * K <= at(dst);
            if (g == whole - whole % 32 && g < whole && apart) {
                const int32_t from = whole - 32;
                g = from + moveGroups256<K>(src + size_t(from) * K, dst + from, 32, *bytes);
            }
        }
#endif
#ifdef HL_MW_VECTOR128
        if (groups != nullptr && whole - g >= 16) {
            g += moveGroups<K>(src + size_t(g) * K, dst + g, whole - g, *groups);
        }
#endif
    }
    (void)bytes;
    (void)groups;
    // Whole groups: the tables in registers, no bounds test per byte, one store per group.
    const std::array<const uint8_t*, K> tables = t;
    const uint8_t* s = src + first + size_t(g) * size_t(group);
    for (; g < whole; ++g, s += group) {
        uint32_t b = 0;
        [&]<size_t... k>(std::index_sequence<k...>) {
            ((b |= tables[k][s[k * stride]]), ...);
        }
        (std::make_index_sequence<K>{});
        dst[g] = uint8_t(b);
    }
    if (whole * group == n) {
        return whole;
    }
    // A last partial group uses the tables of the bytes that remain.
    uint8_t b = 0;
    const int32_t i = whole * group;
    for (size_t k = 0; k < K; ++k) {
        const int32_t at = i + int32_t(first + k * stride);
        if (at < n) {
            b |= t[k][src[at]];
        }
    }
    dst[whole] = b;
    return whole + 1;
}

// The first K tables of a prepared division.
template <size_t K>
std::array<const uint8_t*, K> firstTables(const PreparedMask& p) {
    std::array<const uint8_t*, K> t{};
    std::copy_n(p.tables.begin(), K, t.begin());
    return t;
}

// The moves of the vectors for a division of groups of K bytes (1, 2 or 4) whose tables just
// move dots, with vectors up to `widest`.
template <size_t K>
void prepareMoves(const MwMaskTables& T, MaskVectors widest, PreparedMask& p) {
    if constexpr (K == 1 || K == 2 || K == 4) {
        const std::array<const uint8_t*, K> t = firstTables<K>(p);
#ifdef HL_MW_VECTOR256
        p.use_bytes = widest == MaskVectors::Vector256 && byteMoves(T, t, p.bytes);
#endif
#ifdef HL_MW_VECTOR128
        p.use_groups = widest != MaskVectors::None && groupMoves(T, t, p.groups);
#endif
    }
    (void)T;
    (void)widest;
}

} // namespace

MaskForm MaskFormOf(int32_t overlap) {
    switch (overlap) {
    case 1:
    case 2:
        return MaskForm::TwoPass;
    case 4:
        return MaskForm::FourPass;
    case 8:
        return MaskForm::EightPass;
    default:
        return MaskForm::Other;
    }
}

std::optional<uint16_t> ConvertMask(MaskForm form, uint16_t code, std::optional<int32_t> region) {
    auto viaTriples = [&](const auto& triples) -> std::optional<uint16_t> {
        for (const Triple& t : triples) {
            for (size_t k = 0; k < 3; ++k) {
                if (t[k] != code) {
                    continue;
                }
                if (!region) {
                    return t[1];
                }
                if (*region == kRegionOwn) {
                    return code;
                }
                if (*region < 0 || *region > 2) {
                    return std::nullopt;
                }
                return t[size_t(*region)];
            }
        }
        return std::nullopt;
    };
    switch (form) {
    case MaskForm::TwoPass:
        return viaTriples(kTwoPassTriples);
    case MaskForm::FourPass:
        return viaTriples(kFourPassTriples);
    case MaskForm::EightPass:
        if (std::find(std::begin(kEightPassCodes), std::end(kEightPassCodes), code) ==
            std::end(kEightPassCodes)) {
            return std::nullopt;
        }
        return code;
    case MaskForm::Other:
        return code;
    }
    return std::nullopt;
}

std::optional<uint16_t> RepairMask(int32_t bits, int32_t overlap, uint16_t code) {
    auto among = [code](std::initializer_list<uint16_t> l) {
        return std::find(l.begin(), l.end(), code) != l.end();
    };
    if (bits == 1 && overlap == 4) {
        if (among({0x1111, 0x2222, 0x4444, 0x8888})) {
            return code;
        }
        if (code & 0x1) {
            return 0x1111;
        }
        if (code & 0x2) {
            return 0x2222;
        }
        if (code & 0x4) {
            return 0x4444;
        }
        return std::nullopt;
    }
    if (bits == 2 && overlap == 4) {
        if (among({0x0303, 0x0C0C, 0x3030, 0xC0C0})) {
            return code;
        }
        if (code & 0x3) {
            return 0x0303;
        }
        if (code & 0xC) {
            return 0x0C0C;
        }
        if (code & 0x30) {
            return 0x3030;
        }
        return std::nullopt;
    }
    if (bits == 2 && overlap == 8) {
        if (among({0x0003, 0x000C, 0x0030, 0x00C0, 0x0300, 0x0C00, 0x3000, 0xC000})) {
            return code;
        }
        // Keep one nibble of dots; all four dots of a nibble keep only the nibble's upper dot.
        auto nibble = [code](int shift) -> std::optional<uint16_t> {
            uint16_t n = uint16_t(code & (0xF << shift));
            if (n == 0) {
                return std::nullopt;
            }
            return n == (0xF << shift) ? uint16_t(0xC << shift) : n;
        };
        if (code < 0x1000) {
            for (int shift : {8, 4, 0}) {
                if (auto r = nibble(shift)) {
                    return r;
                }
            }
            return std::nullopt;
        }
        return nibble(12);
    }
    return std::nullopt;
}

int32_t NozzleRegion(const MW_DATA_REC& d, int32_t i) {
    const int32_t P = (d.nzl_pol > 0 && d.nzl_pol < d.nzl_main) ? d.nzl_pol : 0;
    const int32_t Q = d.nzl_pol2 > 0 ? P + d.nzl_pol2 : P;
    if (i < d.nzl_skip) {
        return kRegionNormal;
    }
    if (i < d.nzl_skip + Q) {
        return kRegionTop;
    }
    if (i >= d.nzl_pol + d.nzl_main + d.nzl_skip + d.nzl_pol2 - Q) {
        return kRegionBottom;
    }
    return kRegionNormal;
}

int32_t MWBitMask(const uint8_t* src, uint8_t* dst, uint16_t code, int32_t* count,
                  const MW_DATA_REC* d, int32_t bits) {
    return detail::BitMaskWith(detail::WidestMaskVectors(), src, dst, code, count, d, bits);
}

namespace detail {

MaskVectors WidestMaskVectors() {
#ifdef HL_MW_VECTOR256
    if (hl::pd::HasVector256()) {
        return MaskVectors::Vector256;
    }
#endif
#ifdef HL_MW_VECTOR128
    return MaskVectors::Vector128;
#else
    return MaskVectors::None;
#endif
}

namespace {

// The group size of a prepared division, and whether its tables keep zero bytes zero.
void finishPrepared(PreparedMask& p) {
    size_t tables = 1;
    switch (p.kind) {
    case PreparedMask::Kind::One:
        p.group_bytes = 1;
        break;
    case PreparedMask::Kind::Two:
        p.group_bytes = 2;
        tables = 2;
        break;
    case PreparedMask::Kind::Four:
        p.group_bytes = 4;
        tables = 4;
        break;
    case PreparedMask::Kind::FourOfEight:
        p.group_bytes = 8;
        tables = 4;
        break;
    case PreparedMask::Kind::Eight:
        p.group_bytes = 8;
        tables = 8;
        break;
    }
    p.zero_gives_zero = std::all_of(p.tables.begin(), p.tables.begin() + ptrdiff_t(tables),
                                    [](const uint8_t* t) { return t[0] == 0; });
}

} // namespace

bool PrepareBitMask(MaskVectors widest, uint16_t code, const MW_DATA_REC& d, int32_t bits,
                    PreparedMask& out) {
    out = PreparedMask{};
    const int32_t O = d.overlap;
    const int32_t M = d.mask_count;
    if ((bits != 1 && bits != 2) || O <= 0 || M == 0 || O < M) {
        return false;
    }
    const MwMaskTables& T = d.masks;
    // The tables of row `row` of set `set` for the first k bytes of a group (all of them there).
    auto tables = [&](int set, int row, size_t k) {
        for (size_t c = 0; c < k; ++c) {
            out.tables[c] = T.table(set, row, int(c));
            if (out.tables[c] == nullptr) {
                return false;
            }
        }
        return true;
    };
    switch (MaskFormOf(O)) {
    case MaskForm::TwoPass: {
        const CodeRow* c = findCode(kTwoPass, code);
        if (c == nullptr || !tables(c->set, c->row, M == 1 ? 1 : 2)) {
            return false;
        }
        out.kind = M == 1 ? PreparedMask::Kind::One : PreparedMask::Kind::Two;
        break;
    }
    case MaskForm::FourPass: {
        const CodeRow* c = findCode(kFourPass, code);
        const int32_t ratio = O / M;
        // A ratio of 4 reads the first table alone, and needs the second all the same.
        if (c == nullptr || !tables(c->set, c->row, ratio == 4 || ratio == 2 ? 2 : 4)) {
            return false;
        }
        out.kind = ratio == 4   ? PreparedMask::Kind::One
                   : ratio == 2 ? PreparedMask::Kind::Two
                                : PreparedMask::Kind::Four;
        break;
    }
    case MaskForm::EightPass: {
        if (bits == 2) {
            const EightRow* r = nullptr;
            for (const EightRow& e : kEightPass2Bit) {
                if (e.code == code) {
                    r = &e;
                }
            }
            if (r == nullptr || !tables(0, r->row, 4)) {
                return false;
            }
            out.kind = PreparedMask::Kind::FourOfEight;
            out.first = r->odd ? 1 : 0;
            finishPrepared(out);
            return true; // every second byte: no moves
        }
        const uint16_t* at = std::find(std::begin(kEightPass1Bit), std::end(kEightPass1Bit), code);
        if (at == std::end(kEightPass1Bit) || !tables(0, int(at - std::begin(kEightPass1Bit)), 8)) {
            return false;
        }
        out.kind = PreparedMask::Kind::Eight;
        finishPrepared(out);
        return true; // groups of eight: no moves
    }
    case MaskForm::Other:
        return false;
    }
    finishPrepared(out);
    switch (out.kind) {
    case PreparedMask::Kind::One:
        prepareMoves<1>(T, widest, out);
        break;
    case PreparedMask::Kind::Two:
        prepareMoves<2>(T, widest, out);
        break;
    default:
        prepareMoves<4>(T, widest, out);
        break;
    }
    return true;
}

int32_t ApplyBitMask(const PreparedMask& p, const uint8_t* src, uint8_t* dst, int32_t n) {
    const ByteMoves* bytes = p.use_bytes ? &p.bytes : nullptr;
    const GroupMoves* groups = p.use_groups ? &p.groups : nullptr;
    switch (p.kind) {
    case PreparedMask::Kind::One:
        return divideGroups(src, dst, n, firstTables<1>(p), 0, bytes, groups);
    case PreparedMask::Kind::Two:
        return divideGroups(src, dst, n, firstTables<2>(p), 0, bytes, groups);
    case PreparedMask::Kind::Four:
        return divideGroups(src, dst, n, firstTables<4>(p), 0, bytes, groups);
    case PreparedMask::Kind::FourOfEight:
        return divideGroups<4, 2>(src, dst, n, firstTables<4>(p), p.first);
    case PreparedMask::Kind::Eight:
        return divideGroups(src, dst, n, firstTables<8>(p));
    }
    return 0;
}

int32_t ApplyBitMaskWithin(const PreparedMask& p, const uint8_t* src, uint8_t* dst, int32_t n,
                           int32_t from, int32_t to) {
    const int32_t G = p.group_bytes;
    const int32_t outputs = (n + G - 1) / G;
    from = std::clamp(from, 0, n);
    to = std::clamp(to, from, n);
    if (!p.zero_gives_zero) {
        return ApplyBitMask(p, src, dst, n);
    }
    // The groups from the one that holds `from` to the one that holds to - 1 (none when the
    // range is empty); their last one is the row's partial group when it reaches the row's end.
    const int32_t g0 = from / G;
    const int32_t g1 = to > from ? (to + G - 1) / G : g0;
    std::memset(dst, 0, size_t(g0));
    if (g1 > g0) {
        const int32_t bytes = std::min(n, g1 * G) - g0 * G;
        ApplyBitMask(p, src + size_t(g0) * size_t(G), dst + g0, bytes);
    }
    std::memset(dst + g1, 0, size_t(outputs - g1));
    return outputs;
}

int32_t BitMaskWith(MaskVectors widest, const uint8_t* src, uint8_t* dst, uint16_t code,
                    int32_t* count, const MW_DATA_REC* d, int32_t bits) {
    if (src == nullptr || dst == nullptr || count == nullptr || d == nullptr || *count < 0) {
        return 0;
    }
    PreparedMask p;
    if (!PrepareBitMask(widest, code, *d, bits, p)) {
        return 0;
    }
    *count = ApplyBitMask(p, src, dst, *count);
    return 1;
}

pd::PdCode BuildMaskTables(MW_DATA_REC& d, MwValues v, int32_t bits) {
    d.masks = MwMaskTables{};
    if (d.nzl_pol <= 0 && d.nzl_pol2 <= 0) {
        return pd::kPdOk;
    }
    int32_t O = d.overlap;
    int32_t M = d.mask_count;
    if (O <= 0 || M <= 0 || O < M) {
        return pd::kPdInvalid;
    }
    if (bits == 2) {
        O = O == 8 ? 4 : O;
        M = M == 8 ? 4 : M;
    }
    if (M == 1 && O == 1) {
        O = 2;
    }
    size_t source = 0;
    switch (M) {
    case 2:
        source = L::kMaskDivision2;
        break;
    case 4:
        source = L::kMaskDivision4;
        break;
    case 8:
        source = L::kMaskDivision8;
        break;
    case 1:
        if (O == 1 || O == 2) {
            source = L::kMaskIndex2;
        } else if (O == 4) {
            source = L::kMaskIndex4;
        } else {
            return pd::kPdInvalid;
        }
        break;
    default:
        return pd::kPdInvalid;
    }
    if (O > 8 || M > 8) {
        return pd::kPdInvalid;
    }
    MwMaskTables& T = d.masks;
    T.bytes.assign(size_t(O) * size_t(M) * 256, 0);
    for (int r = 0; r < O; ++r) {
        for (int c = 0; c < M; ++c) {
            T.offset[0][size_t(r)][size_t(c)] = (r * M + c) * 256;
        }
    }
    if (O == M) {
        if (!v.has(source, size_t(O) * size_t(O) * 256)) {
            return pd::kPdMissingResource;
        }
        for (size_t i = 0; i < T.bytes.size(); ++i) {
            T.bytes[i] = uint8_t(v.at(source + i) & 0xFF);
        }
    } else {
        const size_t len = M == 1 ? size_t(O) * 256 : size_t(M) * size_t(M) * 256;
        size_t index = 0;
        if (O == 2) {
            index = L::kMaskIndex2;
        } else if (O == 4) {
            index = L::kMaskIndex4;
        } else {
            return pd::kPdInvalid;
        }
        if (!v.has(source, len) || !v.has(index, size_t(O) * 256)) {
            return pd::kPdMissingResource;
        }
        for (int r = 0; r < O; ++r) {
            const size_t base = (size_t(r) * size_t(M) * 256) % len;
            for (int b = 0; b < 256; ++b) {
                const size_t i = size_t(v.at(index + size_t(r) * 256 + size_t(b)) & 0xFF);
                for (int c = 0; c < M; ++c) {
                    const size_t at = base + i + 256 * size_t(c);
                    if (at >= len) {
                        return pd::kPdMissingResource;
                    }
                    T.bytes[size_t((r * M + c) * 256 + b)] = uint8_t(v.at(source + at) & 0xFF);
                }
            }
        }
    }
    if (d.nzl_pol2 > 0) {
        if (O != 1 && O != 2 && O != 4) {
            return pd::kPdInvalid;
        }
        const uint8_t even = bits == 1 ? 0xAA : 0xCC;
        const uint8_t odd = bits == 1 ? 0x55 : 0x33;
        const size_t n = T.bytes.size();
        T.bytes.resize(3 * n);
        for (size_t i = 0; i < n; ++i) {
            T.bytes[n + i] = T.bytes[i] & even;
            T.bytes[2 * n + i] = T.bytes[i] & odd;
        }
        for (int r = 0; r < O; ++r) {
            for (int c = 0; c < M; ++c) {
                int32_t o = T.offset[0][size_t(r)][size_t(c)];
                T.offset[1][size_t(r)][size_t(c)] = o + int32_t(n);
                T.offset[2][size_t(r)][size_t(c)] = o + 2 * int32_t(n);
            }
        }
    }
    T.moves.resize(T.bytes.size() / 256);
    for (size_t i = 0; i < T.moves.size(); ++i) {
        T.moves[i] = dotMovesOf(T.bytes.data() + 256 * i, bits);
    }
    return pd::kPdOk;
}

namespace {

bool isRepairMode(const UNI_MW_GLOBAL& g, int32_t mode) {
    static constexpr int32_t kSixPhaseRepair[] = {205, 209, 210, 211, 216, 218, 223,
                                                  227, 244, 254, 255, 256, 270, 271};
    if (g.init.six_phase) {
        return std::find(std::begin(kSixPhaseRepair), std::end(kSixPhaseRepair), mode) !=
               std::end(kSixPhaseRepair);
    }
    return mode == 211;
}

// Mask of one nozzle of status s in pass a, for region g; `code` is the given code in, the
// result out. `entry` is the nozzle's buffered raster, or null.
pd::PdCode nozzleMask(const UNI_MW_GLOBAL& g, int32_t s, int32_t a, int32_t region, uint16_t& code,
                      const RASTERIDX_REC* entry) {
    if (s < 0 || s >= kStatusCount) {
        return pd::kPdFailure;
    }
    const MW_DATA_REC& d = g.data[size_t(s)];
    const MWTPATTERN_REC& pat = g.proc[size_t(s)].mask_pattern;
    const int32_t V = d.overlap_set == -1 ? d.overlap : d.overlap_set;
    const int32_t N = d.overlap_set == -1 ? d.nzl_pol : HeadSpan(d);
    if (N <= 0) {
        code = 0xFFFF;
        return pd::kPdOk;
    }
    const MaskForm form = MaskFormOf(V);
    const uint16_t printed = entry != nullptr ? entry->mask_fill : 0;
    auto patternValue = [&]() { return pat.values[size_t(a % pat.count)]; };
    if (V == 1 || V == 2) {
        if (entry != nullptr && printed != 0) {
            auto r = ConvertMask(form, uint16_t(~printed), region);
            if (!r) {
                auto b = ConvertMask(form, printed, std::nullopt);
                if (!b) {
                    return pd::kPdFailure;
                }
                r = ConvertMask(form, uint16_t(~*b), region);
            }
            if (!r) {
                return pd::kPdFailure;
            }
            code = *r;
            return pd::kPdOk;
        }
        auto r = ConvertMask(form, code, region);
        if (!r) {
            return pd::kPdFailure;
        }
        code = *r;
        return pd::kPdOk;
    }
    if (s == kStatusFooter || s == kStatusSecondMicroweave) {
        const bool repair = isRepairMode(g, d.mode_index);
        const uint16_t f = (pat.count > 0 && !repair) ? patternValue() : uint16_t(~printed);
        if (repair) {
            auto r = RepairMask(g.init.bits_per_dot, V, f);
            if (!r) {
                return pd::kPdFailure;
            }
            code = *r;
            return pd::kPdOk;
        }
        if (V == 4) {
            if (auto r = ConvertMask(form, f, region)) {
                code = *r;
                return pd::kPdOk;
            }
            auto r = ConvertMask(form, code, region);
            if (!r || (*r & printed) != 0) {
                return pd::kPdFailure;
            }
            code = *r;
            return pd::kPdOk;
        }
        if (auto r = ConvertMask(form, f, region)) {
            code = *r;
            return pd::kPdOk;
        }
        auto r = ConvertMask(form, code, region);
        if (!r) {
            return pd::kPdFailure;
        }
        code = *r;
        return pd::kPdOk;
    }
    if (pat.count <= 0 || a < 0) {
        return pd::kPdFailure;
    }
    const uint16_t f = patternValue();
    if (V == 4) {
        if (auto r = ConvertMask(form, f, region)) {
            code = *r;
        }
        return pd::kPdOk;
    }
    code = f;
    return pd::kPdOk;
}

pd::PdCode defaultMask(const UNI_MW_GLOBAL& g, int32_t s, int32_t a, uint16_t& out) {
    const MWTPATTERN_REC& own = g.proc[size_t(s)].mask_pattern;
    const MWTPATTERN_REC& mw = g.proc[kStatusMicroweave].mask_pattern;
    if (a < 0) {
        return pd::kPdFailure;
    }
    if (own.count > 0) {
        out = own.values[size_t(a % own.count)];
    } else if (mw.count > 0) {
        out = mw.values[size_t(a % mw.count)];
    } else if (g.data[size_t(s)].overlap == 1 || g.data[size_t(s)].overlap == 2) {
        out = (a % 2 == 1) ? g.alt_mask[0] : g.alt_mask[1];
    } else {
        return pd::kPdFailure;
    }
    return pd::kPdOk;
}

RASTERIDX_REC* findRaster(UNI_MW_GLOBAL& g, int32_t raster) {
    return g.raster_index != nullptr ? g.raster_index->find(raster) : nullptr;
}

pd::PdCode maskTriple(UNI_MW_GLOBAL& g, Triple& triple) {
    const int32_t s = g.status.cur_status;
    const int32_t a = g.status.pass_in_status;
    const MW_DATA_REC& d = g.data[size_t(s)];
    triple = {0xFFFF, 0xFFFF, 0xFFFF};
    if (d.nzl_pol != 0 || d.nzl_pol2 != 0) {
        uint16_t def = 0;
        if (const pd::PdCode code = defaultMask(g, s, a, def); code != pd::kPdOk) {
            return code;
        }
        const HEAD_REC& head = *g.head;
        const int32_t span = std::min<int32_t>(HeadSpan(d), int32_t(head.nozzles.size()));
        const RASTERIDX_REC* found = nullptr;
        for (int32_t n = 0; n < span && found == nullptr; ++n) {
            const RASTERIDX_REC* e = findRaster(g, head.nozzles[size_t(n)].raster);
            if (e != nullptr && e->mask_fill != 0xFFFF) {
                found = e;
            }
        }
        if (found == nullptr) {
            triple = {def, def, def};
        } else {
            uint16_t m = def;
            if (const pd::PdCode code = nozzleMask(g, s, a, kRegionNormal, m, found);
                code != pd::kPdOk) {
                return code;
            }
            triple = {m, m, m};
            if (d.nzl_pol < d.nzl_main) {
                triple[1] = 0xFFFF;
            }
            if (d.nzl_pol2 > 0) {
                uint16_t top = m;
                uint16_t bottom = m;
                if (const pd::PdCode code = FirstFailure(
                        [&] { return nozzleMask(g, s, a, kRegionTop, top, found); },
                        [&] { return nozzleMask(g, s, a, kRegionBottom, bottom, found); });
                    code != pd::kPdOk) {
                    return code;
                }
                triple[0] = top;
                triple[2] = bottom;
            }
        }
    }
    g.head->pass_mask = triple[1];
    return pd::kPdOk;
}

uint16_t maskValueAt(const UNI_MW_GLOBAL& g, int32_t s, int32_t a) {
    const MWTPATTERN_REC& p = g.proc[size_t(s)].mask_pattern;
    return p.count > 0 ? p.values[size_t(((a % p.count) + p.count) % p.count)] : uint16_t(0);
}

// Nozzles at the head's end left blank so that the status the head follows takes their rasters.
pd::PdCode blankCount(UNI_MW_GLOBAL& g, int32_t& K) {
    K = 0;
    const int32_t cur = g.status.cur_status;
    const int32_t pis = g.status.pass_in_status;
    const int32_t F = g.proc[size_t(cur)].feed_source;
    if (cur >= F || F >= kStatusCount) {
        return pd::kPdOk;
    }
    const int32_t pitch = g.init.nozzle_pitch;
    const MW_DATA_REC& dc = g.data[size_t(cur)];
    int32_t G = 0;
    if (const pd::PdCode code = FeedSum(g, F, 0, g.data[size_t(F)].overlap * pitch, G);
        code != pd::kPdOk) {
        return code;
    }
    if (G <= 0) {
        return pd::kPdFailure;
    }
    const int32_t h = g.head->position;
    int32_t f = 0;
    if (const pd::PdCode code = Feed(g, cur, pis, f); code != pd::kPdOk) {
        return code;
    }
    int64_t X = int64_t(h) + G;
    int64_t T = int64_t(h) + f;
    const bool special = g.init.six_phase ? dc.mode_index == 205 : dc.mode_index == 193;
    const int32_t skipDiff = dc.nzl_skip - g.data[size_t(F)].nzl_skip;
    if (special && skipDiff > 0) {
        T += int64_t(dc.nzl_interval) * skipDiff;
    }
    int32_t counter = dc.overlap;
    const uint16_t ownMask = maskValueAt(g, cur, pis);
    int32_t s = cur;
    int32_t b = pis + 1; // the pass at T
    for (int32_t step = 0; step < (1 << 16); ++step) {
        while (X < T) {
            X += G;
        }
        if (PositionPhase(int32_t(T % pitch), pitch) == PositionPhase(int32_t(X % pitch), pitch)) {
            if (special) {
                int32_t idx = s == cur ? b : b - 1;
                if (maskValueAt(g, s, idx) == ownMask) {
                    counter = 0;
                }
            } else {
                --counter;
            }
        }
        if (counter <= 0) {
            K = int32_t((X - T) / pitch);
            return pd::kPdOk;
        }
        if (b + 1 >= g.proc[size_t(s)].pass_count) {
            if (++s >= kStatusCount) {
                return pd::kPdFailure;
            }
            T = g.proc[size_t(s)].start_pos;
            b = 1;
            continue;
        }
        if (const pd::PdCode code = Feed(g, s, b, f); code != pd::kPdOk) {
            return code;
        }
        T += f;
        ++b;
    }
    return pd::kPdFailure;
}

} // namespace

pd::PdCode AssignNozzles(UNI_MW_GLOBAL& g) {
    Triple triple{};
    int32_t K = 0;
    if (const pd::PdCode code =
            FirstFailure([&] { return maskTriple(g, triple); }, [&] { return blankCount(g, K); });
        code != pd::kPdOk) {
        return code;
    }
    const int32_t cur = g.status.cur_status;
    const MW_DATA_REC& d = g.data[size_t(cur)];
    const MWTPROC_REC& p = g.proc[size_t(cur)];
    const int32_t span = HeadSpan(d);
    const MwBandRange& band = g.band;
    const bool bandApplies = band.active && (cur != kStatusFooter || g.init.six_phase);
    for (NOZZLE_REC& nz : g.head->nozzles) {
        const int32_t n = nz.index;
        const int32_t r = nz.raster;
        RASTERIDX_REC* e = findRaster(g, r);
        bool blank = e == nullptr || r > g.status.last_raster || r >= p.raster_limit ||
                     n < d.nzl_skip || n >= span - K || n >= span ||
                     (bandApplies && (int64_t(r) < int64_t(band.first_pos) + band.not_printed ||
                                      int64_t(r) >= int64_t(band.first_pos) + band.length));
        int32_t region = kRegionNormal;
        bool footerBlank = false;
        uint16_t mask = 0;
        if (!blank) {
            region = NozzleRegion(d, n + K);
            if (cur == kStatusHeader && region == kRegionTop) {
                region = kRegionNormal;
            }
            if (cur == kStatusFooter && region == kRegionBottom) {
                region = kRegionNormal;
            }
            mask = triple[size_t(region)];
            if ((e->mask_fill & mask) != 0) {
                if (cur != kStatusFooter) {
                    return pd::kPdFailure;
                }
                if ((e->mask_fill & triple[kRegionTop]) != 0) {
                    blank = true;
                    footerBlank = true;
                } else {
                    region = kRegionTop;
                    mask = triple[kRegionTop];
                }
            }
        }
        if (blank) {
            nz.buffer = nullptr;
            nz.flags = kNozzleBlank;
            nz.mask = footerBlank ? triple[size_t(region)] : triple[kRegionNormal];
        } else {
            nz.buffer = e;
            nz.mask = mask;
            nz.flags = uint16_t((mask | e->mask_fill) == 0xFFFF ? kNozzleComplete : 0);
        }
    }
    for (NOZZLE_REC& nz : g.head->nozzles) {
        nz.buffer = nullptr;
    }
    return pd::kPdOk;
}

pd::PdCode RemapMaskPattern(UNI_MW_GLOBAL& g, int32_t from, int32_t to, int32_t offset) {
    const MWTPROC_REC& s = g.proc[size_t(from)];
    MWTPROC_REC& t = g.proc[size_t(to)];
    const MW_DATA_REC& ds = g.data[size_t(from)];
    const int32_t pitch = g.init.nozzle_pitch;
    const int64_t K = int64_t(ds.nzl_interval) * ds.overlap;
    if (s.mask_pattern.count == 0 || s.mask_pattern.count < K || K <= 0) {
        return pd::kPdOk;
    }
    if (t.mask_pattern.count < K || K > s.position_count || K > t.position_count) {
        return pd::kPdFailure;
    }
    const int32_t o = int32_t(((offset % K) + K) % K);
    for (int32_t i = 0; i < K; ++i) {
        t.mask_pattern.values[size_t(i)] = 0;
        const int32_t phase = PositionPhase(t.positions[size_t(i)], pitch);
        int32_t j = 1;
        for (int32_t b = 0; b < i; ++b) {
            j += PositionPhase(t.positions[size_t(b)], pitch) == phase ? 1 : 0;
        }
        int32_t seen = 0;
        for (int32_t step = 0; step < K; ++step) {
            const int32_t idx = int32_t((o + step) % K);
            if (PositionPhase(s.positions[size_t(idx)], pitch) == phase && ++seen == j) {
                t.mask_pattern.values[size_t(i)] = s.mask_pattern.values[size_t(idx)];
                break;
            }
        }
    }
    return pd::kPdOk;
}

} // namespace detail

} // namespace hl::mw
