// The line kernels of the colour change: one skeleton over the ink count (grid-point layout and
// lanes), the variant (pre_twice: offsets n and n + 128 on neighbouring cells and two looks-ups
// for a flat cell; pre_post: one offset a cell and one look-up) and the treatment (expand: copy and
// widen by the conversion patterns; reduce: halve after merging input pairs; reduce_by_cmyk: halve
// after looking up each pixel). The exported names are one-line instances.
#include "gen-e/colour/QzvColorChange.h"
#include "gen-e/colour/QzvColorKernels.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace hl::genE {

namespace {

// Turns a pair of input lines into ink amounts, two output positions by two lines at a time.
// lineKernel reads four pixels through Cell, which also decides whether they are close enough to
// be flat. Lookup gives a flat group one result for its mean, held in Lanes; an uneven group is
// looked up pixel by pixel and read with byteOf. A random state, stepped once per loop step,
// supplies offsets and rounding bits. It goes back to the caller with the two input cursors, so
// the next call can carry on from there.
enum class Variant { PreTwice, PrePost };
enum class Treatment { Expand, Reduce, ReduceByCmyk };

constexpr int32_t kEdgeThreshold = 25; // a larger difference makes a cell per-pixel
constexpr int32_t kBlendTolerance[3] = {8, 8, 20};

struct Px {
    int32_t c[3];
};

// f(0), f(1), ... f(N - 1) with constant indices, so that per-ink and per-channel loops become
// straight code over registers.
template <int32_t N, class F>
[[gnu::always_inline]] inline void unroll(F&& f) {
    [&]<int32_t... I>(std::integer_sequence<int32_t, I...>) {
        (f(std::integral_constant<int32_t, I>{}), ...);
    }
    (std::make_integer_sequence<int32_t, N>{});
}

template <int N>
struct Cell {
    static constexpr int32_t channels = InkLayout<N>::channels;

    static void read(Px& p, const uint8_t* q) {
        unroll<channels>([&](auto c) { p.c[c] = q[c]; });
    }
    // Two input pixels merged: the smaller gray value, else the floor average per channel.
    static void merge(Px& p, const uint8_t* q) {
        // With one channel the minimum keeps a 0 beside a 255 at 0, where an average would give
        // 127.
        unroll<channels>([&](auto c) {
            p.c[c] = channels == 1 ? std::min(q[0], q[1]) : (q[c] + q[c + channels]) >> 1;
        });
    }
    static bool differs(const Px& a, const Px& b) {
        bool d = false;
        unroll<channels>([&](auto c) { d |= std::abs(a.c[c] - b.c[c]) > kEdgeThreshold; });
        return d;
    }
    static bool isEdge(const Px& p00, const Px& p01, const Px& p10, const Px& p11) {
        // Three of the six pairs are compared. p00 and p10 both lie within 25 of p01 in a flat
        // cell, so they can be up to 50 apart.
        return differs(p00, p11) || differs(p01, p00) || differs(p01, p10);
    }
    static bool near(const Px& a, const Px& b) {
        bool far = false;
        unroll<channels>([&](auto c) { far |= std::abs(a.c[c] - b.c[c]) > kBlendTolerance[c]; });
        return !far;
    }
};

// The lanes of one grid point, two 8-bit amounts in each (bits 23-16 and 7-0).
template <int N>
struct Lanes {
    uint32_t l[InkLayout<N>::lanes];

    [[gnu::always_inline]] static Lanes of(const uint32_t* point) {
        Lanes r;
        unroll<InkLayout<N>::lanes>(
            [&](auto i) { r.l[i] = (point[i / 2] >> (i % 2 == 0 ? 8 : 0)) & kLaneMask; });
        return r;
    }
    // (this + other + bit) / 2 lane by lane.
    [[gnu::always_inline]] void average(const Lanes& o, uint32_t bit) {
        // bit must be 0 or 1. The largest sum, 255 + 255 + 1 = 511, needs 9 bits and so never
        // reaches the upper amount at bit 16; the upper amount's lowest bit falls to bit 15, where
        // the mask drops it.
        const uint32_t add = bit * kLaneOne;
        unroll<InkLayout<N>::lanes>(
            [&](auto i) { l[i] = ((l[i] + o.l[i] + add) >> 1) & kLaneMask; });
    }
    [[gnu::always_inline]] uint32_t amount(int32_t ink) const {
        const InkPlace p = InkLayout<N>::place[ink];
        return (l[p.lane] >> (p.high ? 16 : 0)) & 0xFFu;
    }
};

template <int N>
struct Lookup {
    const int32_t* table;
    const uint32_t* grid;

    const uint32_t* point(const Px& p, uint32_t d) const {
        return grid + static_cast<size_t>(index(p, d)) * InkLayout<N>::words;
    }
    int32_t index(const Px& p, uint32_t d) const {
        // The low 8 bits are a fraction that the offset rounds up or down: 1000 is 3 * 256 + 232,
        // so offsets below 24 give node 3 and the others node 4. The sum must stay under 32 * 256
        // = 8192 or the node leaves the grid.
        const auto node = [&](int32_t c) { return (table[p.c[c]] + static_cast<int32_t>(d)) >> 8; };
        if constexpr (N == 1) {
            return node(0) * kGrayDiagonalStep;
        } else {
            return (node(0) * kGridNodes + node(1)) * kGridNodes + node(2);
        }
    }
    int32_t indexAt(const int32_t q[3]) const {
        if constexpr (N == 1) {
            return (q[0] >> 8) * kGrayDiagonalStep;
        } else {
            return ((q[0] >> 8) * kGridNodes + (q[1] >> 8)) * kGridNodes + (q[2] >> 8);
        }
    }
    // A flat cell or half: the mean of its four pixels (rounding addend from bits 24-23), looked
    // up at offset d / 2 and again half a grid interval further; the two points averaged (bit 22)
    // when they differ. pre_post looks up one point at the full offset.
    template <Variant V>
    [[gnu::always_inline]] Lanes<N> flat(const Px* four, uint32_t d, uint32_t s) const {
        // An addend of 0 to 3 rounds the mean at random: a sum of 41 gives 11 with addend 3, else
        // 10. The maximum (1020 + 3) >> 2 is 255, so the table index stays within a byte.
        const int32_t a = static_cast<int32_t>((s >> 23) & 3u);
        int32_t q[3] = {0, 0, 0};
        unroll<InkLayout<N>::channels>([&](auto c) {
            const int32_t m = (four[0].c[c] + four[1].c[c] + four[2].c[c] + four[3].c[c] + a) >> 2;
            q[c] = table[m] + static_cast<int32_t>(V == Variant::PreTwice ? d >> 1 : d);
        });
        const int32_t ia = indexAt(q);
        Lanes<N> lanes = Lanes<N>::of(grid + static_cast<size_t>(ia) * InkLayout<N>::words);
        if constexpr (V == Variant::PreTwice) {
            // For a table value of 1000, d = 40 gives 1020 and 1148, nodes 3 and 4, which are
            // averaged; d = 60 gives 1030 and 1158, both node 4, so one point is enough. d / 2 +
            // 128 is at most 255.
            int32_t qb[3] = {q[0] + 128, q[1] + 128, q[2] + 128};
            const int32_t ib = indexAt(qb);
            if (ib != ia) {
                lanes.average(Lanes<N>::of(grid + static_cast<size_t>(ib) * InkLayout<N>::words),
                              (s >> 22) & 1u);
            }
        }
        return lanes;
    }
};

template <int N>
[[gnu::always_inline]] inline uint32_t byteOf(const uint32_t* point, int32_t ink) {
    const InkPlace p = InkLayout<N>::place[ink];
    return (point[p.lane / 2] >> ((p.lane % 2 == 0 ? 8 : 0) + (p.high ? 16 : 0))) & 0xFFu;
}

// start must be even: with odd x the test for a full edge word would never be true. conv is read
// for Expand and Reduce, not for ReduceByCmyk.
template <Variant V, Treatment T, int N>
void lineKernel(INK_INFO* ink, uint32_t* state, const uint8_t** cursors,
                const H_CONV_STRUCT_TAG* conv, const HT_LUT_STRUCT_TAG* lut, int32_t start,
                int32_t end) {
    using C = Cell<N>;
    constexpr int32_t bpp = C::channels;
    uint32_t s = *state;
    const int32_t c1 = ink->c1_size;
    uint32_t* const planes = ink->ink;
    uint32_t* const edge = ink->edge;
    const Lookup<N> look{lut->pre_table, lut->packed};
    const uint8_t* l0 = cursors[0];
    const uint8_t* l1 = cursors[1];
    // 0xFE leaves out bit 24, which flat uses in its rounding addend. The value set here serves a
    // range that begins on the second cell of a pair.
    uint32_t v = (s >> 24) & 0xFEu;
    auto offsetOf = [&](int32_t x) {
        if constexpr (V == Variant::PrePost) {
            return (s >> 24) & 0xFEu;
        } else {
            // The position decides which cell of the pair this is. A draw of 200 gives 200, then
            // 328 & 255 = 72, so one of the two offsets is below 128 and the other is not.
            if ((x & 2) == 0) {
                v = (s >> 24) & 0xFEu;
                return v;
            }
            return (v + 128u) & 0xFFu;
        }
    };

    if constexpr (T == Treatment::ReduceByCmyk) {
        // Every word in this branch gets four amounts, flat or not, so no marks are collected and
        // the edge words are left to this call.
        QZVSetInkInfoEdge(ink, start, end);
        for (int32_t x = start; x < end; x += 2) {
            Px p[2][4]; // per half: line 0 left, line 0 right, line 1 left, line 1 right
            for (int32_t h = 0; h < 2; ++h) {
                C::read(p[h][0], l0 + (2 * h) * bpp);
                C::read(p[h][1], l0 + (2 * h + 1) * bpp);
                C::read(p[h][2], l1 + (2 * h) * bpp);
                C::read(p[h][3], l1 + (2 * h + 1) * bpp);
            }
            l0 += 4 * bpp;
            l1 += 4 * bpp;
            const uint32_t n = (s >> 24) & 0xFEu;
            // In pre_twice the left half takes the partner of the previous step's right half.
            // Draws of 40 and 90 give 168 and 40, then 168 and 90; on the first step v still
            // equals n.
            const uint32_t d[2] = {V == Variant::PreTwice ? (v + 128u) & 0xFFu : n, n};
            v = n;
            uint32_t line0[2][N], line1[2][N];
            for (int32_t h = 0; h < 2; ++h) {
                const Px* q = p[h];
                if (C::isEdge(q[0], q[1], q[2], q[3])) {
                    const uint32_t* pt[4];
                    for (int32_t i = 0; i < 4; ++i) {
                        pt[i] = look.point(q[i], d[h]);
                    }
                    unroll<N>([&](auto k) {
                        line0[h][k] = (byteOf<N>(pt[0], k) + byteOf<N>(pt[1], k)) >> 1;
                        line1[h][k] = (byteOf<N>(pt[2], k) + byteOf<N>(pt[3], k)) >> 1;
                    });
                } else {
                    const Lanes<N> lanes = look.template flat<V>(q, d[h], s);
                    unroll<N>([&](auto k) { line0[h][k] = line1[h][k] = lanes.amount(k); });
                }
            }
            unroll<N>([&](auto k) {
                planes[k * c1 + x / 2] =
                    line0[0][k] << 24 | line0[1][k] << 16 | line1[0][k] << 8 | line1[1][k];
            });
            s = 17u * s - 1u;
        }
    } else {
        // Edge words are stored whole, so the bits of cells left of start in the same word have to
        // come from this value.
        uint32_t marks = QZVGetEdgeUnitLeftVal(ink, start);
        uint32_t read = conv->read_pattern;
        uint32_t step = conv->step_pattern;
        bool previousFlat = false;
        Lanes<N> previous{};
        Px previousFirst{};
        int32_t x = start;
        for (; x < end; x += 2) {
            const uint32_t d = offsetOf(x);
            Px p[4]; // p00, p01, p10, p11
            if constexpr (T == Treatment::Reduce) {
                C::merge(p[0], l0);
                C::merge(p[1], l0 + 2 * bpp);
                C::merge(p[2], l1);
                C::merge(p[3], l1 + 2 * bpp);
                l0 += 4 * bpp;
                l1 += 4 * bpp;
            } else {
                // A read nibble of 2 pairs neighbouring pixels; another value repeats the first.
                // The step nibble may be 0, which keeps the same pixel for the next cell.
                const int32_t second = (read & 15u) == 2 ? bpp : 0;
                C::read(p[0], l0);
                C::read(p[1], l0 + second);
                C::read(p[2], l1);
                C::read(p[3], l1 + second);
                const int32_t advance = static_cast<int32_t>(step & 15u) * bpp;
                l0 += advance;
                l1 += advance;
            }
            uint32_t* const cell = planes + x / 2;
            if (C::isEdge(p[0], p[1], p[2], p[3])) {
                // The bit tells that the word holds four amounts, not one in its low byte. x = 70
                // is cell 35: bit 3 of edge[1].
                marks |= 1u << ((x / 2) % 32);
                const uint32_t* pt[4];
                unroll<4>([&](auto i) { pt[i] = look.point(p[i], d); });
                unroll<N>([&](auto k) {
                    cell[k * c1] = byteOf<N>(pt[0], k) << 24 | byteOf<N>(pt[1], k) << 16 |
                                   byteOf<N>(pt[2], k) << 8 | byteOf<N>(pt[3], k);
                });
                previousFlat = false;
            } else {
                Lanes<N> lanes = look.template flat<V>(p, d, s);
                // The stored neighbour may itself be blended, so older cells fade by half: 100,
                // 110, 121 become 100, 105, 113. An edge cell clears previousFlat, so nothing is
                // carried across it.
                if (previousFlat && C::near(p[0], previousFirst)) {
                    lanes.average(previous, (s >> 20) & 1u);
                }
                unroll<N>([&](auto k) { cell[k * c1] = lanes.amount(k); });
                previous = lanes;
                previousFirst = p[0];
                previousFlat = true;
            }
            s = 17u * s - 1u;
            if ((x + 2) % 64 == 0) {
                edge[x / 64] = marks;
                marks = 0;
            }
            if constexpr (T == Treatment::Expand) {
                read >>= 4;
                step >>= 4;
                // Read nibbles in the conversion table are never 0 while step nibbles can be, so
                // read tells when the pattern is used up. Both reload together: 0x121121 after six
                // cells.
                if (read == 0) {
                    read = conv->read_pattern;
                    step = conv->step_pattern;
                }
            }
        }
        // Stores the last, partly filled word: from 0 to 70 the loop leaves at x = 70 and the
        // marks go to edge[68 / 64], which is edge[1].
        if (x % 64 != 0) {
            edge[(x - 2) / 64] = marks;
        }
    }
    cursors[0] = l0;
    cursors[1] = l1;
    *state = s;
}

} // namespace

#define HL_QZV_KERNEL(variant, V, treatment, T, n)                                                 \
    void qzv_rgb2_cmyk_##variant##_c##n##_##treatment(                                             \
        INK_INFO* ink, uint32_t* state, const uint8_t** cursors, const H_CONV_STRUCT_TAG* conv,    \
        const HT_LUT_STRUCT_TAG* lut, int32_t start, int32_t end) {                                \
        lineKernel<Variant::V, Treatment::T, n>(ink, state, cursors, conv, lut, start, end);       \
    }
// These ink counts must all pass the static_assert in InkLayout, and methodOneInks repeats the
// list.
#define HL_QZV_KERNEL_ROW(variant, V, treatment, T)                                                \
    HL_QZV_KERNEL(variant, V, treatment, T, 1)                                                     \
    HL_QZV_KERNEL(variant, V, treatment, T, 4)                                                     \
    HL_QZV_KERNEL(variant, V, treatment, T, 5)                                                     \
    HL_QZV_KERNEL(variant, V, treatment, T, 6)                                                     \
    HL_QZV_KERNEL(variant, V, treatment, T, 7)                                                     \
    HL_QZV_KERNEL(variant, V, treatment, T, 8)                                                     \
    HL_QZV_KERNEL(variant, V, treatment, T, 10)
HL_QZV_KERNEL_ROW(pre_twice, PreTwice, expand, Expand)
HL_QZV_KERNEL_ROW(pre_twice, PreTwice, reduce, Reduce)
HL_QZV_KERNEL_ROW(pre_twice, PreTwice, reduce_by_cmyk, ReduceByCmyk)
HL_QZV_KERNEL_ROW(pre_post, PrePost, expand, Expand)
HL_QZV_KERNEL_ROW(pre_post, PrePost, reduce, Reduce)
HL_QZV_KERNEL_ROW(pre_post, PrePost, reduce_by_cmyk, ReduceByCmyk)
#undef HL_QZV_KERNEL_ROW
#undef HL_QZV_KERNEL

} // namespace hl::genE
