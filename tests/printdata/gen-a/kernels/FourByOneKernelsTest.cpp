// The two-bit modules of dot mode 4x1 (ten, eight and four planes): their rule tables against the
// tables of the sub-cell diffusion written out in its own notation (SubCellOracle4x1.h), the
// diffusion against the pair-by-pair oracle at every case boundary and over several line pairs,
// hand-worked single pairs, and the frame, start cell and separation the modules share with the
// other dot modes, checked on the 4x1 members.
#include "KernelStateA.h"
#include "SubCellOracle4x1.h"

#include "common/Status.h"
#include "gen-a/kernels/ColorKernelsA.h"
#include "gen-a/kernels/DotMode4x1.h"
#include "gen-a/kernels/KernelPartsA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <vector>

namespace hl::genA {
namespace {

using test::KernelStateA;
namespace gk = genB::kern;
using Rules4x1 = kern::ModuleRules<2, 10, kern::EdFamily::Mode4x1>::Ed;

// --- Rule tables --------------------------------------------------------------------------------

// What a list of shared terms adds to each target, keyed as the oracle's tables key them (a row
// offset, or a named value), for the sources src (SE or D00, then D01, D10, D11).
std::map<int32_t, int32_t> Apply(gk::Terms ts, const int32_t* d) {
    static constexpr int32_t kKey[gk::kShareDsts] = {test::kRowM2,      test::kRowM1,
                                                     test::kPendFirst,  test::kPendSecond,
                                                     test::kPendAhead,  test::kRightUpper,
                                                     test::kRightLower};
    std::map<int32_t, int32_t> out;
    for (int32_t i = 0; i < ts.n; ++i) {
        const gk::Term t = ts.p[i];
        const int32_t s = t.src == gk::SE ? d[0] : d[t.src - 1];
        int32_t v = s >> t.a;
        if (t.b >= 0) {
            v += s >> t.b;
        }
        v >>= t.post;
        out[t.dst == gk::FAR ? t.far : kKey[t.dst]] += t.neg != 0 ? -v : v;
    }
    return out;
}
int32_t Sum(gk::Terms ts, const int32_t* d) {
    int32_t v = 0;
    for (const auto& [key, value] : Apply(ts, d)) {
        v += value;
    }
    return v;
}

// Errors of both signs, odd and even, small and large.
constexpr int32_t kErrors[][4] = {{-4016, 0, 0, 0},     {3999, -77, 1234, -4079},
                                  {-1, 4080, -2049, 13}, {12345, -6543, 77, 8191}};

TEST(FourByOneTables, LightKernelsAreTheSharedArrays) {
    ASSERT_EQ(std::size(gk::kD_Light), 7u);
    for (int32_t col = 0; col < 7; ++col) {
        for (const auto& e : kErrors) {
            std::map<int32_t, int32_t> want;
            for (int32_t i = 0; i < 23; ++i) {
                const int32_t v = test::Entry(test::kLight[i][col], e);
                if (v != 0) {
                    want[test::kLightTarget[i]] = v;
                }
            }
            std::map<int32_t, int32_t> got = Apply(gk::kD_Light[col], e);
            std::erase_if(got, [](const auto& kv) { return kv.second == 0; });
            EXPECT_EQ(got, want) << "column " << col << " E " << e[0];
        }
    }
    // The spread step: a = V >> 3, b = V >> 4; a + b to row x - 4, row x - 2, row x + 4 and the
    // upper carry, a to the pending first value and to the value ahead.
    for (const auto& e : kErrors) {
        const int32_t a = e[0] >> 3, b = e[0] >> 4;
        const std::map<int32_t, int32_t> want = {{-4, a + b},          {4, a + b},
                                                 {test::kRowM2, a + b}, {test::kRightUpper, a + b},
                                                 {test::kPendFirst, a}, {test::kPendAhead, a}};
        EXPECT_EQ(Apply(gk::of(gk::kD_PassOn), e), want) << "V " << e[0];
    }
}

TEST(FourByOneTables, DenseKernelsAndHistoryMasksAreTheSharedArrays) {
    const gk::DenseBand* bands[6] = {&gk::kD_D1, &gk::kD_D2, &gk::kD_D3,
                                     &gk::kD_D4, &gk::kD_D5, &gk::kD_D6};
    for (int32_t col = 0; col < 6; ++col) {
        SCOPED_TRACE(testing::Message() << "dense column " << col);
        const gk::DenseBand& b = *bands[col];
        const uint32_t* masks = col == 4 ? test::kDenseMasksE : test::kDenseMasks;
        for (int32_t p = 0; p < 4; ++p) {
            EXPECT_EQ(b.mask[p], masks[p]) << "pixel " << p;
        }
        EXPECT_EQ(b.gate, gk::Gate::None);
        EXPECT_EQ(b.medium, gk::Occ::Counted);
        EXPECT_EQ(b.small, gk::Occ::Counted);
        EXPECT_FALSE(b.raise_ab);
        EXPECT_EQ(b.alt, col == 5 ? gk::Alt::CSetR2 : gk::Alt::None);
        for (const auto& d : kErrors) {
            // Variant 1 of dense F: P10 dotted and bit 1 of r set.
            for (int32_t split = 0; split < (col == 5 ? 2 : 1); ++split) {
                const bool alt = col == 5 && split == 0;
                auto extra = [&](int32_t which) {
                    return col == 5 ? test::Entry(test::kDenseSplit[split][which], d) : 0;
                };
                EXPECT_EQ(Sum(b.vb, d), test::Entry(test::kDense[0][col], d));
                EXPECT_EQ(Sum(b.vc, d), test::Entry(test::kDense[1][col], d));
                EXPECT_EQ(Sum(alt ? b.vd_alt : b.vd, d),
                          test::Entry(test::kDense[2][col], d) + extra(0));
                std::map<int32_t, int32_t> want;
                for (int32_t i = 3; i < 12; ++i) {
                    int32_t v = test::Entry(test::kDense[i][col], d);
                    if (test::kDenseTarget[i] == test::kRowM1) {
                        v += extra(1);
                    }
                    if (v != 0) {
                        want[test::kDenseTarget[i]] = v;
                    }
                }
                std::map<int32_t, int32_t> got = Apply(b.share[alt ? 1 : 0], d);
                std::erase_if(got, [](const auto& kv) { return kv.second == 0; });
                EXPECT_EQ(got, want) << "D " << d[0] << " split " << split;
            }
        }
    }
}

// Every light column passes on the whole error but the one up to 640, which passes 63/64 of
// it; every dense column passes on the whole of each pixel's error (with either split of D10).
TEST(FourByOneTables, ColumnsSumToTheError) {
    constexpr int32_t kE = 1 << 20;
    for (int32_t col = 0; col < 7; ++col) {
        const int32_t e[4] = {kE, 0, 0, 0};
        int32_t sum = 0;
        for (int32_t i = 0; i < 23; ++i) {
            sum += test::Entry(test::kLight[i][col], e);
        }
        EXPECT_EQ(sum, col == 6 ? kE / 64 * 63 : kE) << "light column " << col;
        EXPECT_EQ(Sum(gk::kD_Light[col], e), sum) << "light column " << col;
    }
    for (int32_t col = 0; col < 6; ++col) {
        for (int32_t src = 0; src < 4; ++src) {
            int32_t d[4] = {0, 0, 0, 0};
            d[src] = kE;
            for (int32_t split = 0; split < (col == 5 ? 2 : 1); ++split) {
                int32_t sum = 0;
                for (int32_t i = 0; i < 12; ++i) {
                    sum += test::Entry(test::kDense[i][col], d);
                }
                if (col == 5) {
                    sum += test::Entry(test::kDenseSplit[split][0], d) +
                           test::Entry(test::kDenseSplit[split][1], d);
                }
                EXPECT_EQ(sum, kE) << "dense column " << col << " D" << src / 2 << src % 2;
            }
        }
    }
}

// --- The diffusion of one plane -----------------------------------------------------------------

// Distinct border and body tables reaching a full cell in both passes (s at level 204, m at
// 255), with a small big-dot rate.
void SubCellTables(KernelStateA& k) {
    for (auto& slot : k.st->smb) {
        for (int32_t v = 0; v < 256; ++v) {
            slot[0][v] = {std::min(4080, 14 * v), 9 * v, 2 * v};
            slot[1][v] = {std::min(4080, 20 * v), 16 * v, 3 * v};
        }
    }
}

// One plane: ink words, edge bits and output lines of its own, and the 4x1 thresholds.
struct Plane4x1 {
    KernelStateA k;
    std::vector<uint32_t> cells, edges;
    std::vector<uint8_t> line[2];
    AREA_STRUCT_tag band[5]{};
    Plane4x1(int32_t w, int32_t border, int32_t lt, int32_t rt) : k(w, 10, 2) {
        SubCellTables(k);
        COLOR_HT_STRUCT_tag& st = *k.st;
        st.dot_mode = D_MODE4x1;
        // The adapted thresholds of dot mode 4x1 at a few levels, straight lines between.
        static constexpr int32_t kLv[] = {0, 16, 17, 48, 100, 180, 255};
        static constexpr int32_t kTh[] = {48, 302, 208, 277, 341, 546, 645};
        for (int32_t v = 0, i = 0; v < 256; ++v) {
            while (kLv[i + 1] < v) {
                ++i;
            }
            st.ed_thresh[v] = 4 * kTh[i] + 4 * (kTh[i + 1] - kTh[i]) * (v - kLv[i]) /
                                               (kLv[i + 1] - kLv[i]);
        }
        st.h_border[BORDER_AREA][3] = border;
        st.h_border[BORDER_AREA][2] = border + 2;
        st.h_border[TRANSITION_AREA][3] = lt;
        st.h_border[TRANSITION_AREA][2] = rt;
        cells.assign(size_t(w) / 2 + 2, 0);
        edges.assign(size_t(w) / 64 + 2, 0);
        for (auto& l : line) {
            l.assign(size_t(w) / 4 + 16, 0xA5);
        }
    }
    void setCell(size_t i, uint32_t word, bool edge) {
        cells[i] = word;
        if (edge) {
            edges[i / 32] |= 1u << (i % 32);
        } else {
            edges[i / 32] &= ~(1u << (i % 32));
        }
    }
    kern::PlaneArgs args(int32_t x, int32_t n, int32_t phase, uint32_t w0, uint32_t w1) {
        COLOR_HT_STRUCT_tag& st = *k.st;
        st.run_x = uint32_t(x);
        st.run_pixels = uint32_t(n);
        st.start_bit = phase;
        kern::build_line_area(&st);
        EXPECT_EQ(set_real_ht_area(&st, x, band), 0);
        return kern::PlaneArgs{&st,
                               band,
                               {w0, w1},
                               st.smb[1],
                               1,
                               (phase + 1) & ~1,
                               36,
                               cells.data(),
                               edges.data(),
                               {line[0].data() + 4, line[1].data() + 4},
                               {st.err_row_a[0], st.err_row_b[0]}};
    }
};

// The kernel on one copy, the oracle on another; the same dots, rows and generator.
void ExpectSame(Plane4x1& kernel, Plane4x1& oracle, int32_t x, int32_t n, int32_t phase,
                const char* what) {
    const uint32_t w0 = phase == 0 ? 0 : 0x80, w1 = phase == 0 ? 0 : 0x40;
    kern::diffuse2<Rules4x1>(kernel.args(x, n, phase, w0, w1));
    test::oracleEdMS4x1(oracle.args(x, n, phase, w0, w1));
    for (int32_t l = 0; l < 2; ++l) {
        ASSERT_EQ(kernel.line[l], oracle.line[l]) << what << ", line " << l;
    }
    ASSERT_EQ(kernel.k.err, oracle.k.err) << what << ", error rows";
    ASSERT_EQ(kernel.k.st->rand.s0, oracle.k.st->rand.s0) << what;
}

// One pair whose medium and small levels L sit on each side of every case boundary, flat (a
// multiple of 4) and as an edge pair of unequal pixels, under incoming error of both signs and
// every few generator states: the kernel and the oracle agree.
TEST(FourByOneDiffusion, SinglePairsOnEveryCaseBoundary) {
    const int32_t bounds[] = {64,   128,  192,  256,  320,   448,   640,  1472,
                              1792, 2880, 5440, 11520, 16320};
    const int32_t incoming[] = {0, 700, -900, 3000};
    Plane4x1 kernel(64, 0, 0, 0), oracle(64, 0, 0, 0);
    for (int32_t bound : bounds) {
        for (int32_t L : {bound - 4, bound, bound + 1, bound + 4}) {
            if (L > 16320) {
                continue;
            }
            for (bool edge : {false, true}) {
                if (!edge && L % 4 != 0) {
                    continue;
                }
                for (int32_t in : incoming) {
                    for (uint32_t seed = 0; seed < 4; ++seed) {
                        SCOPED_TRACE(testing::Message() << "L " << L << (edge ? " edge" : " flat")
                                                        << " incoming " << in << " seed " << seed);
                        for (Plane4x1* p : {&kernel, &oracle}) {
                            for (auto& l : p->line) {
                                std::fill(l.begin(), l.end(), uint8_t(0xA5));
                            }
                            // Levels 1 to 4: the medium phase's L and the small phase's L of a
                            // neighbouring case (the small pass meets its own boundary too).
                            const int32_t Ls = seed % 2 == 0 ? L : std::min(16320, L + 300);
                            for (auto& slot : p->k.st->smb) {
                                for (int32_t v = 1; v <= 4; ++v) {
                                    const int32_t m = v == 1 ? L - 3 * (L / 4) : L / 4;
                                    const int32_t s = v == 1 ? Ls - 3 * (Ls / 4) : Ls / 4;
                                    slot[1][v] = {s, m, 500 * int32_t(seed)};
                                }
                            }
                            std::fill(p->k.err.begin(), p->k.err.end(), 0);
                            for (int32_t c = 0; c < 64; ++c) {
                                p->k.st->err_row_a[0][c] = in + 37 * c;
                                p->k.st->err_row_b[0][c] = -in + 11 * c;
                            }
                            p->k.st->rand = {0x1234567u * (seed + 1), seed, 0x9E3779B9u, seed * 7};
                            p->setCell(10, edge ? 0x01020304u : 1u, edge);
                        }
                        // The pair at column 20 (cell 10 of a run from column 0 is at x 20).
                        for (size_t i = 0; i < 10; ++i) {
                            kernel.setCell(i, 0, false);
                            oracle.setCell(i, 0, false);
                        }
                        ExpectSame(kernel, oracle, 0, 22, 0, "one pair after blanks");
                    }
                }
            }
        }
    }
}

// Tone classes whose pair levels fall into each case of both phases.
uint32_t RandomLevel(std::mt19937& g, int32_t tone) {
    switch (tone) {
    case 0:
        return g() % 9; // light: m up to 128 a pixel
    case 1:
        return 6 + g() % 30; // light to dense B
    case 2:
        return 20 + g() % 80; // dense B to E
    case 3:
        return 150 + g() % 106; // dense E, F and the full cell
    default:
        return g() % 5 == 0 ? 0 : g() % 256;
    }
}

// The kernel and the oracle over three line pairs of random pairs (flat, edge, blank) in every
// tone, with border and transition areas, overlapping transitions, an odd start phase and runs
// ending inside a word and on its 15th pixel: the same dots, rows and generator throughout.
TEST(FourByOneDiffusion, MatchesTheOracleOverSeveralLinePairs) {
    struct Case {
        const char* name;
        int32_t tone, width, border, lt, rt, x, n, phase;
    };
    const Case cases[] = {
        {"light, whole line", 0, 192, 0, 0, 0, 0, 192, 0},
        {"light to dense, transitions", 1, 192, 6, 24, 18, 0, 192, 0},
        {"dense, overlapping transitions", 2, 128, 4, 70, 60, 0, 128, 0},
        {"densest, run inside the line", 3, 200, 4, 12, 12, 30, 130, 2},
        {"mixed, 15 remainder", 4, 192, 2, 10, 10, 0, 175, 0},
        {"mixed, odd end inside a word", 4, 160, 0, 0, 0, 4, 37, 0},
        {"mixed, start phase 2 and a 15 remainder on a stored word", 4, 160, 0, 0, 0, 2, 13, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plane4x1 kernel(c.width, c.border, c.lt, c.rt), oracle(c.width, c.border, c.lt, c.rt);
        std::mt19937 g(uint32_t(c.width * 131 + c.n + c.tone));
        for (int32_t pair = 0; pair < 3; ++pair) {
            for (size_t i = 0; i < kernel.cells.size(); ++i) {
                const bool edge = g() % 3 == 0;
                uint32_t w = RandomLevel(g, c.tone);
                if (edge) {
                    w = w << 24 | RandomLevel(g, c.tone) << 16 | RandomLevel(g, c.tone) << 8 |
                        RandomLevel(g, c.tone);
                } else if (g() % 7 == 0) {
                    w = 0;
                }
                kernel.setCell(i, w, edge);
                oracle.setCell(i, w, edge);
            }
            ExpectSame(kernel, oracle, c.x, c.n, c.phase, "line pair");
        }
    }
}

// Hand-worked pairs at column 20 of a run from 0 (pairs 0 to 9 blank, rows all zero, so that the
// blank pairs pass nothing on).
struct HandPair {
    Plane4x1 p{64, 0, 0, 0};
    int32_t* medium = p.k.st->err_row_a[0];
    int32_t* small = p.k.st->err_row_b[0];
    void run(uint32_t level) {
        p.setCell(10, level, false);
        kern::diffuse2<Rules4x1>(p.args(0, 22, 0, 0, 0));
    }
    uint32_t code(int32_t l, int32_t x) const {
        return (p.line[l][4 + size_t(x) / 4] >> (6 - 2 * (x % 4))) & 3u;
    }
};

// L = 64 in both phases, thresholds of -2000 (plus at most 60 for the random part): the medium
// phase's V = 64 lies above them and places one dot (at r AND
// 3) and spreads E = 64 - 4080 = -4016 by the column up to 64: -4016 >> 5 = -126, ((-4016 >> 3)
// + (-4016 >> 5)) >> 2 = (-502 - 126) >> 2 = -157, (-4016 >> 5) + (-4016 >> 6) = -126 - 63 =
// -189, -4016 >> 4 = -251, -251 - (-63) = -188; row x - 2 takes the pending 0. The small phase
// sees the medium dot, so its V = 64 - 4080 = -4016 lies below its threshold and is spread:
// a = -502, b = -251, so -753 to rows x - 4, x - 2 and x + 4, -502 pending at x, 0 at x + 1.
TEST(FourByOneDiffusion, HandWorkedLightPair) {
    HandPair h;
    std::fill(std::begin(h.p.k.st->ed_thresh), std::end(h.p.k.st->ed_thresh), -2000);
    for (auto& slot : h.p.k.st->smb) {
        slot[1][1] = {16, 16, 0};
    }
    h.run(1);
    const int32_t x = 20;
    const std::map<int32_t, int32_t> medium = {
        {-17, -126}, {-15, -126}, {-13, -126}, {-11, -157}, {-9, -157}, {-7, -189}, {-5, -189},
        {-3, -189},  {-2, 0},     {-1, -251},  {0, -251},   {1, -188},  {4, -251},  {6, -251},
        {8, -189},   {10, -157},  {12, -157},  {14, -126},  {16, -126}, {18, -126}};
    const std::map<int32_t, int32_t> small = {{-4, -753}, {-2, -753}, {-1, 0},
                                              {0, -502},  {1, 0},     {4, -753}};
    for (int32_t c = -20; c < 44; ++c) {
        const auto m = medium.find(c), s = small.find(c);
        EXPECT_EQ(h.medium[x + c], m == medium.end() ? 0 : m->second) << "medium x " << c;
        EXPECT_EQ(h.small[x + c], s == small.end() ? 0 : s->second) << "small x " << c;
    }
    int32_t mediums = 0;
    for (int32_t l = 0; l < 2; ++l) {
        for (int32_t px = 0; px < 22; ++px) { // the band's pixels
            const uint32_t c = h.code(l, px);
            EXPECT_TRUE(c == 0 || (c == 2 && (px == 20 || px == 21))) << l << " " << px;
            mediums += c == 2 ? 1 : 0;
        }
    }
    EXPECT_EQ(mediums, 1);
}

// A full cell (L = 16320 in both phases) with 160 arriving at row x: every pixel takes both
// codes (3), and each phase spreads only the incoming error, V = 160 for the medium phase
// (a = 20, b = 10: 30 to rows x - 4, x - 2 and x + 4, 20 pending at x) and 0 for the small one.
TEST(FourByOneDiffusion, HandWorkedFullPair) {
    HandPair h;
    for (auto& slot : h.p.k.st->smb) {
        slot[1][255] = {4080, 4080, 0};
    }
    h.medium[20] = 160;
    h.run(255);
    const std::map<int32_t, int32_t> medium = {{16, 30}, {18, 30}, {20, 20}, {24, 30}};
    for (int32_t c = 0; c < 44; ++c) {
        const auto m = medium.find(c);
        EXPECT_EQ(h.medium[c], m == medium.end() ? 0 : m->second) << "x " << c;
        EXPECT_EQ(h.small[c], 0) << "x " << c;
    }
    for (int32_t l = 0; l < 2; ++l) {
        for (int32_t px = 0; px < 22; ++px) { // the band's pixels
            EXPECT_EQ(h.code(l, px), px == 20 || px == 21 ? 3u : 0u) << l << " " << px;
        }
    }
}

// Error arriving in every column meets a run of blank pairs: the first twelve pass it on by the
// spread step, which has no share for a pair's second column (so every odd column is 0 once
// passed) and writes row x - 2 (so column 20 of pair 11 holds error); the thirteenth and every
// later blank pair clear the two columns behind them, so columns 22 on end at 0. One more pair
// of ink in front restarts the count: then error still reaches column 22.
TEST(FourByOneDiffusion, BlankPairsDecayForTwelvePairs) {
    for (const bool lead : {false, true}) {
        SCOPED_TRACE(lead ? "ink pair first" : "blank from the start");
        Plane4x1 p(128, 0, 0, 0);
        int32_t* rows[2] = {p.k.st->err_row_a[0], p.k.st->err_row_b[0]};
        for (int32_t* e : rows) {
            std::fill(e, e + 128, 3000);
        }
        const int32_t first = lead ? 2 : 0;
        if (lead) {
            p.setCell(0, 3, false); // a light pair: the countdown starts again behind it
        }
        kern::diffuse2<Rules4x1>(p.args(0, 128, 0, 0, 0));
        for (int32_t* e : rows) {
            for (int32_t x = first + 1; x < 128; x += 2) {
                ASSERT_EQ(e[x], 0) << "odd column " << x;
            }
            EXPECT_NE(e[first + 20], 0);
            for (int32_t x = first + 22; x < 128; ++x) {
                ASSERT_EQ(e[x], 0) << "column " << x;
            }
        }
        if (lead) {
            EXPECT_NE(rows[0][22], 0);
        }
    }
}

// --- Frame ------------------------------------------------------------------------------------

// Ink-direct input type and bytes per pixel of a plane count.
int32_t InkType(int32_t inks) {
    return inks == 10 ? 10 : inks == 8 ? 9 : 4;
}

// Table 2 at the ramp ends and inside: {first zone transition 4..20 over the ramp 4..12, second
// 100..120 over 100..116}, tables 0 and 1 holding 100 and 420: at a ramp's start the outer table
// (table 0 first, table 1 second), a quarter into the first ramp q = 24 gives (8 x 420 + 24 x
// 100) / 32 = 180, past its end (inside the zone) table 1; a ramp of no length takes table 1
// without dividing, at both depths.
TEST(FourByOneFrame, VerticalBlendAtTheRampEnds) {
    struct Case {
        int32_t y, ramp_start, ramp_end, want;
    };
    const Case cases[] = {{4, 4, 12, 100},  {6, 4, 12, 180}, {14, 4, 12, 420},
                          {12, 12, 12, 420}, {100, 100, 116, 420}, {104, 100, 116, 340}};
    for (int32_t inks : {10, 8, 4}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << inks << " planes, line " << c.y);
            KernelStateA k(32, inks, 2, InkType(inks));
            COLOR_HT_STRUCT_tag& st = *k.st;
            st.dot_mode = D_MODE4x1;
            k.tables([](int32_t) { return SMB_STRUCT_tag{100, 100, 100}; });
            for (auto& slot : st.smb) {
                for (auto& e : slot[1]) {
                    e = {420, 420, 420};
                }
            }
            const bool first = c.y < 50;
            const int32_t zone[6] = {0, 4, 20, 100, 120, V_SIZE_MAX};
            int32_t blend[6] = {0, 4, 12, 100, 116, 0};
            blend[first ? 1 : 3] = c.ramp_start;
            blend[first ? 2 : 4] = c.ramp_end;
            std::memcpy(st.v_border.zone, zone, sizeof zone);
            std::memcpy(st.v_border.blend, blend, sizeof blend);
            ASSERT_EQ(k.band(c.y, 0, 32), 0);
            for (const auto& slot : st.smb) {
                for (const SMB_STRUCT_tag& e : slot[2]) {
                    ASSERT_EQ(e.s, c.want);
                    ASSERT_EQ(e.m, c.want);
                    ASSERT_EQ(e.b, c.want);
                }
            }
        }
    }
}

// A band at or beyond the last zone limit answers 512 having drawn one random word and written
// nothing: output lines, error rows and level tables as they were.
TEST(FourByOneFrame, BandBeyondTheLastZoneIsRefusedBeforeAnythingIsWritten) {
    for (int32_t inks : {10, 8, 4}) {
        SCOPED_TRACE(testing::Message() << inks << " planes");
        KernelStateA k(64, inks, 2, InkType(inks));
        COLOR_HT_STRUCT_tag& st = *k.st;
        st.dot_mode = D_MODE4x1;
        st.v_border.zone[3] = st.v_border.zone[4] = st.v_border.zone[5] = 40;
        k.inkInput([](int32_t b) { return 40 * b + 3; });
        for (auto& o : k.out) {
            std::fill(o.begin(), o.end(), uint8_t(0x5A));
        }
        std::fill(k.err.begin(), k.err.end(), 77);
        const auto out0 = k.out[0], out1 = k.out[1];
        const auto err = k.err;
        SMB_STRUCT_tag table2 = st.smb[4][2][9];
        MPS_RAND_STRUCT_tag drawn = st.rand;
        init_rand_num(&drawn);
        EXPECT_EQ(k.band(40, 0, 64), pd::kStatusBadArgument);
        EXPECT_EQ(k.out[0], out0);
        EXPECT_EQ(k.out[1], out1);
        EXPECT_EQ(k.err, err);
        EXPECT_EQ(std::memcmp(&st.smb[4][2][9], &table2, sizeof table2), 0);
        EXPECT_EQ(st.rand.s0, drawn.s0);
        EXPECT_EQ(k.band(39, 0, 64), 0);
    }
}

// A band whose only pixel is taken by the start cell, so that the rest starts at the body's
// first column (border 8, transition 16): no area holds a column, and the diffusion walks no
// pair: the error rows stay as they were and only the first output byte is written.
TEST(FourByOneFrame, ABandStartingOnALaterAreaWithNothingLeftWalksNoPair) {
    KernelStateA k(96, 10, 2, 0);
    COLOR_HT_STRUCT_tag& st = *k.st;
    st.dot_mode = D_MODE4x1;
    st.h_border[BORDER_AREA][3] = 8;
    st.h_border[TRANSITION_AREA][3] = 16;
    for (int32_t& a : st.algo) {
        a = HT_ALGO_ED;
    }
    kern::build_line_area(&st);
    st.run_x = 23;
    st.run_pixels = 1;
    AREA_STRUCT_tag band[5];
    ASSERT_EQ(set_real_ht_area(&st, 24, band), 0);
    for (const AREA_STRUCT_tag& a : band) {
        EXPECT_GE(a.start, a.end);
    }
    std::fill(k.err.begin(), k.err.end(), 500);
    const auto err = k.err;
    for (auto& o : k.out) {
        std::fill(o.begin(), o.end(), uint8_t(0x5A));
    }
    ASSERT_EQ(k.band(0, 23, 1, 1), 0);
    EXPECT_EQ(k.err, err);
    for (int32_t p = 0; p < 10; ++p) {
        for (int32_t l = 0; l < 2; ++l) {
            EXPECT_EQ(k.out[size_t(l)][k.planeBytes() * size_t(p) + 1], 0x5A) << p << " " << l;
        }
    }
}

// --- Start cell -------------------------------------------------------------------------------

// The start cell seven columns into a left transition of width 16 (border 8, the band at 15
// with phase 1): w = 7 x 32 / 16 = 14, so thresholds 100 in table 0 and 301 in the body's table
// blend to (100 x 18 + 301 x 14) / 32 = 6014 / 32 = 187, in every set, position and threshold.
TEST(FourByOneStartCell, BlendsAcrossTheLeftTransition) {
    for (int32_t inks : {10, 8, 4}) {
        SCOPED_TRACE(testing::Message() << inks << " planes");
        KernelStateA k(96, inks, 2, 0);
        COLOR_HT_STRUCT_tag& st = *k.st;
        st.dot_mode = D_MODE4x1;
        st.h_border[BORDER_AREA][3] = 8;
        st.h_border[TRANSITION_AREA][3] = 16;
        k.tables([](int32_t) { return SMB_STRUCT_tag{100, 100, 100}; });
        for (auto& slot : st.smb) {
            for (auto& e : slot[1]) {
                e = {301, 301, 301};
            }
        }
        ASSERT_EQ(k.band(0, 15, 40, 1), 0);
        for (int32_t p = 0; p < inks; ++p) {
            for (const auto& row : st.smb_cell[HT_COLOR_ORDER[p]]) {
                for (const SMB_STRUCT_tag& t : row) {
                    EXPECT_EQ(t.s, 187);
                    EXPECT_EQ(t.m, 187);
                    EXPECT_EQ(t.b, 187);
                }
            }
        }
    }
}

// Every mask value below every threshold, RGB black input (level 0: the band's own pairs are
// blank): the start cell puts big dots on its two pixels, and the merge takes the pixels before
// the band from the output byte. Phase 1: codes in bits 6-7 and 4-5, bits 6-7 from the old byte;
// phase 3: codes in bits 2-3 and 0-1, bits 2-7 from the old byte. The rest of the band's bytes
// are 0, the byte after them untouched.
TEST(FourByOneStartCell, PhaseOneAndThreeByteMerges) {
    struct Case {
        int32_t phase;
        uint8_t keep, cell;
        int32_t bytes;
    };
    for (const Case c : {Case{1, 0xC0, 0x30, 2}, Case{3, 0xFC, 0x03, 3}}) {
        for (const uint8_t old : {uint8_t(0x5A), uint8_t(0xFF), uint8_t(0x00)}) {
            SCOPED_TRACE(testing::Message() << "phase " << c.phase << " old " << int(old));
            KernelStateA k(64, 10, 2, 0);
            k.st->dot_mode = D_MODE4x1;
            k.tables([](int32_t) { return SMB_STRUCT_tag{5000, 5000, 5000}; });
            for (int32_t p = 0; p < kPlanes; ++p) {
                k.st->algo[p] = p % 2; // diffused and dithered planes alike
            }
            for (auto& o : k.out) {
                std::fill(o.begin(), o.end(), old);
            }
            ASSERT_EQ(k.band(0, 0, 7, c.phase), 0);
            for (int32_t p = 0; p < kPlanes; ++p) {
                for (int32_t l = 0; l < 2; ++l) {
                    const uint8_t* o = k.out[size_t(l)].data() + k.planeBytes() * size_t(p);
                    EXPECT_EQ(o[0], (old & c.keep) | c.cell) << "plane " << p << " line " << l;
                    for (int32_t b = 1; b < c.bytes; ++b) {
                        EXPECT_EQ(o[b], 0) << "byte " << b;
                    }
                    EXPECT_EQ(o[c.bytes], old);
                }
            }
        }
    }
}

// --- Separation -------------------------------------------------------------------------------

// A LUT whose every point holds ink e_j = 20 + j at its LUT position (first ink highest; ten
// inks: e8 in bits 31..24 and e9 in bits 15..8 of the third word): the planes receive e0, e2,
// e4, e5, e1, e3, e6, e7, e8, e9 (ten and eight planes) or e0 to e3 (four), in flat and edge
// pairs alike; the planes past the member's count keep their words.
TEST(FourByOneSeparation, PlaneOrder) {
    struct Case {
        int32_t inks, words;
        std::vector<int32_t> order;
    };
    const Case cases[] = {{10, 3, {0, 2, 4, 5, 1, 3, 6, 7, 8, 9}},
                          {8, 2, {0, 2, 4, 5, 1, 3, 6, 7}},
                          {4, 1, {0, 1, 2, 3}}};
    for (const Case& c : cases) {
        for (const int32_t inline_convert : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.inks << " planes, pre-twice " << inline_convert);
            KernelStateA k(16, c.inks, 2, 0);
            k.st->dot_mode = D_MODE4x1;
            k.st->inline_convert = inline_convert;
            auto e = [](int32_t j) { return uint32_t(20 + j); };
            const uint32_t point[3] = {e(0) << 24 | e(1) << 16 | e(2) << 8 | e(3),
                                       e(4) << 24 | e(5) << 16 | e(6) << 8 | e(7),
                                       e(8) << 24 | e(9) << 8};
            for (size_t i = 0; i < k.lut.size(); ++i) {
                k.lut[i] = point[i % size_t(c.words)];
            }
            for (auto& l : k.in) {
                for (size_t i = 0; i < l.size(); ++i) {
                    l[i] = i / 3 < 8 ? 90 : uint8_t(i % 2 == 0 ? 10 : 200); // flat, then edges
                }
            }
            for (int32_t b = c.inks; b < kPlanes; ++b) {
                std::fill_n(k.st->ink_line[b], 8, 0xDEADu);
            }
            ASSERT_EQ(k.band(0, 0, 16), 0);
            for (int32_t b = 0; b < c.inks; ++b) {
                const uint32_t v = e(c.order[size_t(b)]);
                EXPECT_EQ(k.st->ink_line[b][0], v) << "plane " << b;
                EXPECT_EQ(k.st->ink_line[b][6], v * 0x01010101u) << "plane " << b;
            }
            for (int32_t b = c.inks; b < kPlanes; ++b) {
                EXPECT_EQ(k.st->ink_line[b][0], 0xDEADu) << "a plane the member does not serve";
            }
        }
    }
}

// The generator state whose next word is v (v's low three bits 0): RAND's result is then s1 << 3.
MPS_RAND_STRUCT_tag Yielding(uint32_t v) {
    return MPS_RAND_STRUCT_tag{0, v >> 3, 0, 0};
}

// Level 1 lies between grid levels 0 and 5: grid_pos 256 - floor(255 x 4 / 5) = 52, so a flat
// pair of level 1 takes grid index 1 when its noise n satisfies 52 + n >= 256, for exactly 26
// of the 128 even noise values (204 to 254). The noise of a call's first pair is the top byte
// of the seed with bit 0 cleared; the test LUT's plane 0 holds 4 x the first grid index.
TEST(FourByOneSeparation, LevelOneTakesGridIndexOneForTwentySixNoiseValues) {
    KernelStateA k(2, 10, 2, 0);
    COLOR_HT_STRUCT_tag& st = *k.st;
    st.level_to_grid[1] = 256 - 255 * 4 / 5;
    st.run_x = 0;
    st.run_pixels = 2;
    for (auto& l : k.in) {
        std::fill(l.begin(), l.end(), uint8_t(1));
    }
    int32_t upper = 0;
    for (uint32_t n = 0; n < 256; n += 2) {
        st.rand = Yielding(n == 0 ? 1u << 24 : n << 24);
        const uint8_t* in[4] = {k.in[0].data(), k.in[1].data(), k.sel[0].data(), k.sel[1].data()};
        ASSERT_EQ((kern::rgb2_cmyk<10, kern::MinusOne::Reduce, false>(&st, 0, 0, in)), 0);
        const uint32_t v = st.ink_line[0][0];
        ASSERT_TRUE(v == 0 || v == 4) << v;
        EXPECT_EQ(v == 4, n >= 204) << "noise " << n;
        upper += v == 4 ? 1 : 0;
    }
    EXPECT_EQ(upper, 26);
}

// The pre-twice noise pairs column pairs: the pair at column 2 (bit 1 set) takes the noise of
// the pair before it plus 128 up to 127, else minus 128: 2 <-> 130 and 200 <-> 72. Each pair is
// an edge pair whose upper-left pixel has channel 0 at a grid position that reaches index 1 from
// noise n and channel 1 from n + 2, so (index 1, index 0) pins the pair's noise to n.
TEST(FourByOneSeparation, PreTwicePairsTheNoise) {
    struct Case {
        uint32_t first, second;
    };
    for (const Case c : {Case{2, 130}, Case{130, 2}, Case{200, 72}, Case{72, 200}}) {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
        KernelStateA k(4, 10, 2, 0);
        COLOR_HT_STRUCT_tag& st = *k.st;
        st.inline_convert = 1;
        st.run_x = 0;
        st.run_pixels = 4;
        st.level_to_grid[10] = 256 - int32_t(c.first);
        st.level_to_grid[11] = 254 - int32_t(c.first);
        st.level_to_grid[12] = 256 - int32_t(c.second);
        st.level_to_grid[13] = 254 - int32_t(c.second);
        for (auto& l : k.in) {
            std::fill(l.begin(), l.end(), uint8_t(255));
        }
        const uint8_t pixel[2][3] = {{10, 11, 0}, {12, 13, 0}};
        std::copy_n(pixel[0], 3, &k.in[0][0]);
        std::copy_n(pixel[1], 3, &k.in[0][6]);
        st.rand = Yielding(c.first << 24);
        const uint8_t* in[4] = {k.in[0].data(), k.in[1].data(), k.sel[0].data(), k.sel[1].data()};
        ASSERT_EQ((kern::rgb2_cmyk<10, kern::MinusOne::Reduce, true>(&st, 0, 0, in)), 0);
        for (int32_t pair = 0; pair < 2; ++pair) {
            EXPECT_EQ(st.edge_flags[0] >> pair & 1u, 1u);
            EXPECT_EQ(st.ink_line[0][pair] >> 24, 4u) << "pair " << pair;
            EXPECT_EQ(st.ink_line[1][pair] >> 24, 0u) << "pair " << pair;
        }
    }
}

// --- Modules ------------------------------------------------------------------------------------

// Frozen outputs of each 4x1 module: twelve line pairs of a chart-like page with border and
// transition areas, a vertical transition and both plane algorithms, by ink-direct input and by
// RGB input with a start cell in both separation forms; FNV-1a over both output lines of every
// band. The diffusion meets the oracle above; these digests hold every other part of the band.
uint32_t FourByOneDigest(int32_t inks, int32_t input_type, int32_t inline_convert, int32_t x,
                         int32_t phase) {
    constexpr int32_t kW = 240;
    KernelStateA k(kW, inks, 2, input_type);
    COLOR_HT_STRUCT_tag& st = *k.st;
    st.dot_mode = D_MODE4x1;
    st.inline_convert = inline_convert;
    st.h_border[BORDER_AREA][3] = 6;
    st.h_border[BORDER_AREA][2] = 10;
    st.h_border[TRANSITION_AREA][3] = 18;
    st.h_border[TRANSITION_AREA][2] = 22;
    const int32_t blend[6] = {0, 4, 14, 100, 120, 0};
    const int32_t zone[6] = {0, 4, 14, 100, 120, V_SIZE_MAX};
    std::memcpy(st.v_border.blend, blend, sizeof blend);
    std::memcpy(st.v_border.zone, zone, sizeof zone);
    SubCellTables(k);
    for (int32_t p = 0; p < kPlanes; ++p) {
        st.algo[p] = p % 3 == 1 ? HT_ALGO_DITHER : HT_ALGO_ED;
    }
    const size_t bpp = input_type == 0 ? 3 : size_t(input_type == 9 ? 8 : input_type);
    uint32_t h = 2166136261u;
    for (int32_t y = 0; y < 24; y += 2) {
        for (int32_t l = 0; l < 2; ++l) {
            for (size_t i = 0; i < k.in[l].size(); ++i) {
                const uint32_t px = uint32_t(i / bpp), row = uint32_t(y + l);
                const bool white = (px / 17 + row / 6) % 4 == 0;
                k.in[l][i] = uint8_t(white ? (input_type == 0 ? 255 : 0)
                                           : (px * 5 + row * 23 + i * 3) % 256);
            }
        }
        if (k.band(y, x, kW - x, phase) != 0) {
            return 0;
        }
        for (const auto& line : k.out) {
            for (uint8_t b : line) {
                h = (h ^ b) * 16777619u;
            }
        }
    }
    return h;
}

TEST(FourByOneModules, FrozenOutputs) {
    struct Frozen {
        int32_t inks, input_type, inline_convert, x, phase;
        uint32_t digest;
    };
    const Frozen cases[] = {
        {10, 10, 0, 0, 0, 1498915122u}, {8, 9, 0, 0, 0, 4285184351u},
        {4, 4, 0, 0, 0, 3847655226u},   {10, 0, 0, 1, 1, 1311074263u},
        {10, 0, 1, 3, 3, 1723100007u},  {8, 0, 1, 1, 1, 4134003557u},
        {4, 0, 0, 3, 3, 2398285769u},
    };
    for (const Frozen& f : cases) {
        EXPECT_EQ(FourByOneDigest(f.inks, f.input_type, f.inline_convert, f.x, f.phase), f.digest)
            << f.inks << " inks input " << f.input_type << " pre-twice " << f.inline_convert
            << " x " << f.x;
    }
}

} // namespace
} // namespace hl::genA
