// The modules of dot modes 1x2 and 2x1: the band driver is the dot-mode-1x1 driver (ordered
// dither gives the same bytes), and each mode's error diffusion keeps its own rules (idle count,
// occupancy of the small pass, the four-plane form of the one-bit hybrid).
#include "KernelStateA.h"
#include "gen-a/kernels/ColorKernelsA.h"
#include "gen-a/kernels/KernelPartsA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace hl::genA {
namespace {

using test::KernelStateA;

// Ink-direct input type and bytes per pixel of a plane count.
int32_t InkType(int32_t inks) {
    return inks == 10 ? 10 : inks == 8 ? 9 : 4;
}
int32_t InkBytes(int32_t inks) {
    return inks == 10 ? 10 : inks == 8 ? 8 : 4;
}

struct ModeCase {
    int32_t bits, mode, inks;
};
constexpr ModeCase kNewModules[] = {{2, D_MODE1x2, 10}, {2, D_MODE1x2, 8}, {2, D_MODE1x2, 4},
                                    {2, D_MODE2x1, 4},  {1, D_MODE2x1, 8}, {1, D_MODE2x1, 4},
                                    {2, D_MODE2x1, 10}, {2, D_MODE2x1, 8}, {1, D_MODE2x1, 10},
                                    {2, D_MODE4x1, 10}, {2, D_MODE4x1, 8}, {2, D_MODE4x1, 4}};

// Every plane dithered: a module of another dot mode writes the bytes of the dot-mode-1x1 module
// of the same depth and plane count, for RGB input with an odd start (the start cell), RGB input
// in the pre-twice form, and ink-direct input with a run ending inside a word.
TEST(DotModeKernels, DitheredBandsEqualTheOneByOneDriver) {
    struct Input {
        int32_t input_type; // 0 RGB, else the plane count's ink-direct type
        int32_t inline_convert, x, start_bit, n, lines;
    };
    const Input inputs[] = {{0, 0, 1, 1, 99, 2}, {0, 1, 0, 0, 100, 2}, {1, 0, 0, 0, 100, 2},
                            {1, 0, 0, 0, 36, 1}};
    for (const ModeCase& c : kNewModules) {
        for (const Input& in : inputs) {
            SCOPED_TRACE(testing::Message() << c.bits << " bits, mode " << c.mode << ", " << c.inks
                                            << " inks, input " << in.input_type << " x " << in.x);
            auto run = [&](int32_t mode) {
                const int32_t type = in.input_type == 0 ? 0 : InkType(c.inks);
                KernelStateA k(in.x + in.n, c.inks, c.bits, type);
                k.st->dot_mode = mode;
                k.st->inline_convert = in.inline_convert;
                k.tables([](int32_t v) { return SMB_STRUCT_tag{16 * v, 9 * v, 4 * v}; });
                for (int32_t& a : k.st->algo) {
                    a = HT_ALGO_DITHER;
                }
                std::vector<uint8_t> all;
                for (int32_t y = 0; y < 8; y += 2) {
                    for (auto& l : k.in) {
                        for (size_t i = 0; i < l.size(); ++i) {
                            l[i] = uint8_t((i * 37 + size_t(y) * 11 + i / 29 * 50) % 256);
                        }
                    }
                    EXPECT_EQ(k.band(y, in.x, in.n, in.start_bit, in.lines), 0);
                    for (const auto& o : k.out) {
                        all.insert(all.end(), o.begin(), o.end());
                    }
                }
                return all;
            };
            const std::vector<uint8_t> own = run(c.mode);
            EXPECT_EQ(own, run(D_MODE1x1));
            EXPECT_NE(std::count(own.begin(), own.end(), uint8_t(0)), ptrdiff_t(own.size()));
        }
    }
}

// Full level on every ink with every algorithm of the module: every dot of both lines set.
TEST(DotModeKernels, FullInkGivesEveryDot) {
    for (const ModeCase& c : kNewModules) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, mode " << c.mode << ", " << c.inks);
        KernelStateA k(96, c.inks, c.bits, InkType(c.inks));
        k.st->dot_mode = c.mode;
        k.inkInput([](int32_t) { return 255; }, InkBytes(c.inks));
        for (int32_t p = 0; p < kPlanes; ++p) {
            k.st->algo[p] = c.bits == 1 ? p % 3 : p % 2;
        }
        ASSERT_EQ(k.band(0, 0, 96), 0);
        for (int32_t l = 0; l < 2; ++l) {
            for (int32_t p = 0; p < c.inks; ++p) {
                for (int32_t x = 0; x < 96; ++x) {
                    ASSERT_EQ(k.dot(l, p, x), c.bits == 1 ? 1u : 3u) << "plane " << p << " x " << x;
                }
            }
        }
    }
}

// Error handed down from the band above passes through a run of blank cells for the mode's idle
// count (5 at 1x1, 4 at 1x2, 7 at 2x1), then each blank cell clears the two columns behind it.
TEST(DotModeKernels, BlankCellsPassErrorForTheModesIdleCount) {
    struct Case {
        int32_t bits, mode, idle;
    };
    for (const Case c : {Case{2, D_MODE1x1, 5}, Case{2, D_MODE1x2, 4}, Case{2, D_MODE2x1, 7},
                         Case{1, D_MODE2x1, 7}}) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, mode " << c.mode);
        KernelStateA k(128, 4, c.bits, 4);
        k.st->dot_mode = c.mode;
        k.inkInput([](int32_t) { return 0; }, 4);
        for (int32_t& a : k.st->algo) {
            a = HT_ALGO_ED;
        }
        int32_t* rows[2] = {k.st->err_row_a[0], k.st->err_row_b[0]};
        for (int32_t* e : rows) {
            std::fill(e, e + 128, 3000);
        }
        ASSERT_EQ(k.band(0, 0, 128), 0);
        for (int32_t r = c.bits == 1 ? 1 : 0; r < 2; ++r) {
            const int32_t* e = rows[r];
            EXPECT_NE(e[2 * c.idle - 3], 0) << "the last passing cell writes column 2 idle - 3";
            for (int32_t x = 2 * c.idle - 2; x < 128; ++x) {
                ASSERT_EQ(e[x], 0) << "row " << r << " column " << x;
            }
        }
    }
}

// No big-dot rate, so every big dot is a small dot placed onto a medium one: the 1x2 small pass
// ORs its dot without an occupancy test, the 1x1 and 2x1 small passes never write over a medium
// dot.
TEST(DotModeKernels, OnlyTheOneByTwoSmallPassTurnsMediumIntoBig) {
    struct Case {
        int32_t mode;
        bool bigs;
    };
    for (const Case c : {Case{D_MODE1x2, true}, Case{D_MODE1x1, false}, Case{D_MODE2x1, false}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        KernelStateA k(256, 4, 2, 4);
        k.st->dot_mode = c.mode;
        k.tables([](int32_t v) { return SMB_STRUCT_tag{8 * v, 8 * v, 0}; });
        for (int32_t& a : k.st->algo) {
            a = HT_ALGO_ED;
        }
        int32_t big = 0;
        for (int32_t level : {40, 120, 200, 250}) {
            k.inkInput([level](int32_t) { return level; }, 4);
            for (int32_t y = 0; y < 8; y += 2) {
                ASSERT_EQ(k.band(y, 0, 256), 0);
                for (int32_t l = 0; l < 2; ++l) {
                    for (int32_t x = 0; x < 256; ++x) {
                        big += k.dot(l, 0, x) == 3 ? 1 : 0;
                    }
                }
            }
        }
        EXPECT_EQ(big > 0, c.bigs) << big << " big dots";
    }
}

// A one-bit line in a vertical transition blends all three thresholds of slot 2, and the hybrid
// (algorithm 2) reads those blends: whatever slot 2 held before, the same dots.
TEST(DotModeKernels, OneBitHybridReadsTheBlendedSmallAndMediumRates) {
    for (const int32_t mode : {D_MODE1x1, D_MODE2x1}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        auto run = [mode](int32_t stale) {
            KernelStateA k(128, 4, 1, 4);
            k.st->dot_mode = mode;
            for (auto& slot : k.st->smb) {
                for (int32_t v = 0; v < 256; ++v) {
                    slot[0][v] = {4 * v, 6 * v, 16 * v};
                    slot[1][v] = {12 * v, 2 * v, 8 * v};
                    slot[2][v] = {stale, stale, stale};
                }
            }
            V_BORDER_INFO_STRUCT_tag& vb = k.st->v_border;
            vb.blend[1] = vb.zone[1] = 0;
            vb.blend[2] = vb.zone[2] = 64;
            for (int32_t& a : k.st->algo) {
                a = HT_ALGO_ED_DT;
            }
            k.inkInput([](int32_t j) { return 60 + 40 * j; }, 4);
            EXPECT_EQ(k.band(16, 0, 128), 0);
            // w = (64 - 16) x 32 / 64 = 24: (8 x body + 24 x border) / 32.
            for (const auto& slot : k.st->smb) {
                EXPECT_EQ(slot[2][100].s, (8 * 1200 + 24 * 400) / 32);
                EXPECT_EQ(slot[2][100].m, (8 * 200 + 24 * 600) / 32);
                EXPECT_EQ(slot[2][100].b, (8 * 800 + 24 * 1600) / 32);
            }
            return std::array<std::vector<uint8_t>, 2>{k.out[0], k.out[1]};
        };
        const auto fresh = run(0);
        EXPECT_EQ(run(4080), fresh);
        EXPECT_EQ(run(1234), fresh);
    }
}

// The one-bit 2x1 diffusion is one form at every plane count; its hybrid has a four-plane form.
// Plane 0 of the four- and eight-plane modules reads the same levels, table and random words.
TEST(DotModeKernels, OneBitTwoByOneFourPlaneFormIsTheHybridsOnly) {
    auto plane0 = [](int32_t inks, int32_t algo, int32_t level) {
        KernelStateA k(256, inks, 1, InkType(inks));
        k.st->dot_mode = D_MODE2x1;
        k.tables([](int32_t v) { return SMB_STRUCT_tag{4 * v, 2 * v, 4 * v}; });
        // Planes 4 to 7 dithered, which draws no random words: both modules draw the same words
        // for planes 0 to 3 in every band.
        for (int32_t p = 0; p < kPlanes; ++p) {
            k.st->algo[p] = p < 4 ? algo : HT_ALGO_DITHER;
        }
        k.inkInput([level](int32_t) { return level; }, InkBytes(inks));
        std::vector<uint8_t> dots;
        for (int32_t y = 0; y < 16; y += 2) {
            EXPECT_EQ(k.band(y, 0, 256), 0);
            for (const auto& o : k.out) {
                dots.insert(dots.end(), o.begin(), o.begin() + ptrdiff_t(k.planeBytes()));
            }
        }
        return dots;
    };
    bool hybrid_differs = false;
    for (int32_t level : {20, 40, 180, 200}) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        EXPECT_EQ(plane0(4, HT_ALGO_ED, level), plane0(8, HT_ALGO_ED, level));
        hybrid_differs |= plane0(4, HT_ALGO_ED_DT, level) != plane0(8, HT_ALGO_ED_DT, level);
    }
    EXPECT_TRUE(hybrid_differs);
}

// A B2 cell of the 2x1 hybrid (v = 580) whose four sub-pixels the dither set, with 3000 of error
// in each of its columns: the cell sum, lowered once, passes its test (580 + 6000 - 4080 > 1000),
// then each sub-pixel is tested as if free. Sub-pixels 0 and 1 pass (3145 and 2795), 2 and 3 do
// not (-411 and -603), so the history records 0b0011, not the four occupied sub-pixels.
TEST(DotModeKernels, TwoByOneHybridTestsDitheredSubPixelsInB2) {
    auto hist = []<class Rules>() {
        std::array<int32_t, 64> row{};
        row[16] = row[17] = 3000;
        genB::kern::EdLayer L{row.data()};
        genB::kern::EdCell cell{16};
        cell.on = 0xF;
        const int32_t amt[4] = {145, 145, 145, 145};
        Rules::step(L, cell, amt, 580, 1000, 0, true);
        return L.hist & 0xF;
    };
    EXPECT_EQ((hist.template operator()<kern::ModuleOptions<1, 8, kern::EdFamily::Mode2x1>::EdDt>()), 0x3u);
    EXPECT_EQ((hist.template operator()<kern::ModuleOptions<1, 4, kern::EdFamily::Mode2x1>::EdDt>()), 0x3u);
}


// One cell of one pass at column 24 of a row of 64 (room for the widest spread), the cell sum G
// split over the sub-pixels with the remainder on sub-pixel 0, every band threshold `thr`.
struct OneCell {
    std::array<int32_t, 64> row{};
    genB::kern::EdLayer L{row.data() + 24};
    genB::kern::EdCell cell{0};
    template <class Rules, int Bits>
    void step(int32_t G, int32_t thr, uint32_t r, bool small) {
        const int32_t a = G / 4;
        const int32_t amt[4] = {G - 3 * a, a, a, a};
        std::array<int32_t, 256> table;
        table.fill(thr);
        L.countdown = Rules::kCountdown;
        genB::kern::layerStep<Rules, Bits>(L, cell, amt, G, table.data(), r, small);
    }
    int32_t& E(int32_t k) { return row[size_t(24 + k)]; }
};

// A medium-pass cell either side of a band edge: cell sum G, threshold, rand, occupied
// sub-pixels, history before, E[x] and E[x+1]; then the dots the pass placed on sub-pixels 0 and
// 1 and the history after but for bits 2 and 3 of its newest cell (each case decides sub-pixels
// 0 and 1 by hand).
struct EdgeCase {
    int32_t G, thr;
    uint32_t r, on, hist;
    int32_t e0, e1;
    uint32_t placed, hist_after;
};
template <class Rules, size_t N>
void expectEdgeCases(const EdgeCase (&cases)[N]) {
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "G " << c.G);
        OneCell t;
        t.E(0) = c.e0;
        t.E(1) = c.e1;
        t.L.hist = c.hist;
        t.cell.on = c.on;
        t.step<Rules, 2>(c.G, c.thr, c.r, false);
        EXPECT_EQ(t.cell.placed & 0x3, c.placed);
        EXPECT_EQ(t.L.hist & ~0xCu, c.hist_after);
    }
}

// Either side of each band edge of the 1x2 medium pass, a cell whose sub-pixel decision tells the
// two bands apart (derived by hand from the band rules, errors and carries 0 but where given):
// 384 | 385: the upper band lowers an occupied cell's sum by 4080 (sub-pixel 0 occupied, t 0,
//   rand 0): 384 > 0 puts the dot on sub-pixel 0, 385 - 4080 does not.
// 832 | 833: the lone-dot band leaves the history (0x50), the cell-test band records the cell.
// 1280 | 1281: the cell-test band adds 1920 to sub-pixel 0's threshold when rand bit 0 is set
//   (rand 3, E[x] 1000): s_0 = 1320 stays below 1920; 1321 > 0 sets it. (Sub-pixel 1 stays
//   unset in each of these cells but where said.)
// 2048 | 2049: the history (sub-pixel 0 in the last cell) raises the threshold 400 by 192 +
//   32 x 2 = 256 under rand AND 6 (rand 2): 512 <= 656 (sub-pixel 1 then gets 512 + 128 > 400);
//   above 2048 the gate is rand AND 12, closed, and 513 > 400.
// 2688 | 2689: sub-pixel 0 three cells back (0x100) is in the three-cell window (raised by
//   192 + 32 x 4 under rand AND 12, rand 4: 672 <= 920, and sub-pixel 1 gets 672 + 168 > 600)
//   but not in the two-cell one (673 > 600).
// 6528 | 6529: s_0 = 1632 - 2000 stays unset; s_1 = 1632 + 580 + (s_0 >> 2) = 2120 > 2100
//   where s_1 takes s_0 >> 2 only (B7), 2074 where it also takes s_0 >> 3 (B6).
// 11520 | 11521: s_0 = 2880 - 3300; s_1 = 2880 + 250 - 105 - 53 = 2972 <= 3000 in B6, 3025 in
//   B7 (s_0 = -419 there: -105 only).
// 16319 | 16320: every sub-pixel set in both, but only the four-sub-pixel band records them in
//   the history; the full cell does not.
TEST(DotModeKernels, OneByTwoBandEdgesSingleCells) {
    const EdgeCase cases[] = {
        {384, 0, 0, 1, 0, 0, 0, 0x1, 0},
        {385, 0, 0, 1, 0, 0, 0, 0x0, 0},
        {832, 0, 0, 0, 0x50, 0, 0, 0x1, 0x50},
        {833, 0, 0, 0, 0x50, 0, 0, 0x1, 0x501},
        {1280, 0, 3, 0, 0, 1000, 0, 0x0, 0x0},
        {1281, 0, 3, 0, 0, 1000, 0, 0x1, 0x1},
        {2048, 400, 2, 0, 1, 0, 0, 0x2, 0x12},
        {2049, 400, 2, 0, 1, 0, 0, 0x1, 0x11},
        {2688, 600, 4, 0, 0x100, 0, 0, 0x2, 0x1002},
        {2689, 600, 4, 0, 0x100, 0, 0, 0x1, 0x1001},
        {6528, 2100, 0, 0, 0, -2000, 580, 0x2, 0x2},
        {6529, 2100, 0, 0, 0, -2000, 580, 0x0, 0x0},
        {11520, 3000, 0, 0, 0, -3300, 250, 0x0, 0x0},
        {11521, 3000, 0, 0, 0, -3300, 250, 0x2, 0x2},
        {16319, 0, 0, 0, 0, 0, 0, 0x3, 0x3},
        {16320, 0, 0, 0, 0, 0, 0, 0x3, 0x0},
    };
    expectEdgeCases<kern::ModuleOptions<2, 10, kern::EdFamily::Mode1x2>::Ed>(cases);
}

// The same at the band edges of the 2x1 medium pass of the four-plane two-bit module:
// 832 | 833: sub-pixel 0 holds a big dot, 5000 of error in E[x]: the B2 cell, lowered once
//   (832 + 5000 - 4080 > 0), decides every sub-pixel without occupancy and writes its dot on
//   sub-pixel 0; B3 counts sub-pixel 0 without writing. Sub-pixel 1 gets 208 + 282 + 141 > 0.
// 1600 | 1601: sub-pixel 0 four cells back (0x1000) is in the five-cell window up to 1600, not
//   above (rand 2 opens the gate, add 256, t 300): 400 <= 556, then s_1 = 400 + 100 + 50 > 300;
//   401 > 300, then s_1 = 400 - 920 - 460.
// 2560 | 2561: s_0 = 640 - 1000 unset; s_1 takes (s_0 >> 2) + (s_0 >> 3) in B3 (505 > 480) but
//   s_0 >> 1 in B4 (460).
// 3072 | 3073: s_0 = 768 - 1100; s_1 = 768 - 166 = 602 <= 620 in B4, 768 - 83 - 42 = 643 in B7.
// 6528 | 6529: sub-pixel 0 three cells back (0x100) raises B7's threshold 1500 by 192 but not
//   B6's: 1632 <= 1692, then s_1 = 1632 + 408 + 204 > 1500; 1633 > 1500, then s_1 = 714.
// 11520 | 11521: the same windows the other way round (t 2800): 2880 is set in B6, s_1 = 2430
//   is not; 2881 <= 2992 in B7, then s_1 = 2880 + 720 + 360 is.
// 16319 | 16320: the four-sub-pixel band records the cell, the full cell does not.
TEST(DotModeKernels, TwoByOneBandEdgesSingleCells) {
    const EdgeCase cases[] = {
        {832, 0, 0, 1, 0, 5000, 0, 0x3, 0x3},
        {833, 0, 0, 1, 0, 5000, 0, 0x2, 0x3},
        {1600, 300, 2, 0, 0x1000, 0, 0, 0x2, 0x10002},
        {1601, 300, 2, 0, 0x1000, 0, 0, 0x1, 0x10001},
        {2560, 480, 0, 0, 0, -1000, 0, 0x2, 0x2},
        {2561, 480, 0, 0, 0, -1000, 0, 0x0, 0x0},
        {3072, 620, 0, 0, 0, -1100, 0, 0x0, 0x0},
        {3073, 620, 0, 0, 0, -1100, 0, 0x2, 0x2},
        {6528, 1500, 0, 0, 0x100, 0, 0, 0x2, 0x1002},
        {6529, 1500, 0, 0, 0x100, 0, 0, 0x1, 0x1001},
        {11520, 2800, 0, 0, 0x100, 0, 0, 0x1, 0x1001},
        {11521, 2800, 0, 0, 0x100, 0, 0, 0x2, 0x1002},
        {16319, 0, 0, 0, 0, 0, 0, 0x3, 0x3},
        {16320, 0, 0, 0, 0, 0, 0, 0x3, 0x0},
    };
    expectEdgeCases<kern::ModuleOptions<2, 4, kern::EdFamily::Mode2x1>::Ed>(cases);
}

// The lone-dot spread of the 2x1 diffusion by the cell sum (a dot forced: t -10000, errors 0),
// told by the farthest column to the right it reaches and what lands there, d = G - 4080:
// W0 reaches x+16 with d >> 4, W1 x+12 with d >> 4, W2 x+8 with d >> 4, W3 x+4 with d >> 1. The
// bounds are 64, 128, 320, and 575 with one bit a dot but 576 with two; above them the cell is
// decided sub-pixel by sub-pixel, whose farthest share is s_3 >> 3 at x+3: with sub-pixel sums
// 144 (the remainder on sub-pixel 0) every sub-pixel is set, s_3 = 144 - 4846 and E[x+3] gets
// (-4702 - 4080) >> 3 = -1098. The four-plane two-bit form spreads a dot on sub-pixel 0
// (rand AND 3 = 0) one pattern lighter: 100 as W0, 576 as W2.
TEST(DotModeKernels, TwoByOneLoneDotPatternBounds) {
    struct Case {
        int32_t bits, inks, G;
        uint32_t r;
        int32_t reach, value;
    };
    const Case cases[] = {
        {2, 8, 64, 1, 16, (64 - 4080) >> 4},    {2, 8, 65, 1, 12, (65 - 4080) >> 4},
        {2, 8, 128, 1, 12, (128 - 4080) >> 4},  {2, 8, 129, 1, 8, (129 - 4080) >> 4},
        {2, 8, 320, 1, 8, (320 - 4080) >> 4},   {2, 8, 321, 1, 4, (321 - 4080) >> 1},
        {2, 8, 576, 1, 4, (576 - 4080) >> 1},   {2, 8, 577, 1, 3, -1098},
        {1, 8, 575, 1, 4, (575 - 4080) >> 1},   {1, 8, 576, 1, 3, -1098},
        {1, 4, 575, 1, 4, (575 - 4080) >> 1},   {2, 4, 100, 0, 16, (100 - 4080) >> 4},
        {2, 4, 576, 0, 8, (576 - 4080) >> 4},   {2, 4, 576, 1, 4, (576 - 4080) >> 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.inks << " inks, G " << c.G
                                        << ", rand " << c.r);
        OneCell t;
        using kern::EdFamily;
        using kern::ModuleOptions;
        constexpr int32_t kForced = -10000;
        if (c.bits == 1 && c.inks == 4) {
            t.step<ModuleOptions<1, 4, EdFamily::Mode2x1>::Ed, 1>(c.G, kForced, c.r, false);
        } else if (c.bits == 1) {
            t.step<ModuleOptions<1, 8, EdFamily::Mode2x1>::Ed, 1>(c.G, kForced, c.r, false);
        } else if (c.inks == 4) {
            t.step<ModuleOptions<2, 4, EdFamily::Mode2x1>::Ed, 2>(c.G, kForced, c.r, false);
        } else {
            t.step<ModuleOptions<2, 8, EdFamily::Mode2x1>::Ed, 2>(c.G, kForced, c.r, false);
        }
        int32_t reach = 0;
        for (int32_t k = 2; k <= 39; ++k) {
            if (t.E(k) != 0) {
                reach = k;
            }
        }
        EXPECT_EQ(reach, c.reach);
        EXPECT_EQ(t.E(c.reach), c.value);
    }
}


// The one-bit hybrid's lone-dot cell lowers its sum by 4080 once for the dither's dots, however
// many there are (v = 576 of sub-pixel rates 144, 3000 of error in each of its columns, t 1000,
// rand 1): s = 576 + 6000 - 4080 = 2496 passes 1000 + 4, the dot goes to sub-pixel 1 (already
// there when the dither set it) and W3 puts d >> 1 = (2496 - 4080) >> 1 = -792 into E[x+4];
// without a dither dot s = 6576 and E[x+4] gets 1248. In the one-by-one bands a dithered
// sub-pixel counts as a dot without its test (v = 1000 with sub-pixel 2 dithered, t 5000: only
// flag 2 is recorded).
TEST(DotModeKernels, TwoByOneHybridCountsDitheredDotsOnce) {
    struct Case {
        int32_t G, thr, e;
        uint32_t on;
        int32_t e4;
        uint32_t placed, flags;
    };
    const Case cases[] = {
        {576, 1000, 3000, 0xF, -792, 0x0, 0x0}, {576, 1000, 3000, 0x1, -792, 0x2, 0x0},
        {576, 1000, 3000, 0x0, 1248, 0x2, 0x0}, {1000, 5000, 0, 0x4, 0, 0x0, 0x4},
    };
    for (const int32_t inks : {8, 4}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << inks << " inks, G " << c.G << ", on " << c.on);
            OneCell t;
            t.E(0) = t.E(1) = c.e;
            t.cell.on = c.on;
            // The hybrid's pass sees the dither's dots as occupied sub-pixels (two-bit cells).
            using Four = kern::ModuleOptions<1, 4, kern::EdFamily::Mode2x1>::EdDt;
            using Eight = kern::ModuleOptions<1, 8, kern::EdFamily::Mode2x1>::EdDt;
            if (inks == 4) {
                t.step<Four, 2>(c.G, c.thr, 1, true);
            } else {
                t.step<Eight, 2>(c.G, c.thr, 1, true);
            }
            EXPECT_EQ(t.E(4), c.e4);
            EXPECT_EQ(t.cell.placed, c.placed);
            EXPECT_EQ(t.L.hist & 0xF, c.flags);
        }
    }
}

// One bit a dot at 2x1, full ink (every dot) through the diffusion, the hybrid and the dither:
// 32 dots a word, (rem + 7) / 8 bytes of the last partial word and no byte after them (the line
// holds 0x5A beyond the run), the dot after an odd end cleared, and with 31 left over the clear
// made in the word already stored (0xFE).
TEST(DotModeKernels, OneBitTwoByOnePacking) {
    using kern::EdFamily;
    using kern::ModuleOptions;
    using Routine = void (*)(const kern::PlaneArgs&);
    const std::pair<const char*, Routine> routines[] = {
        {"diffusion", kern::diffuse1<ModuleOptions<1, 8, EdFamily::Mode2x1>::Ed, false>},
        {"hybrid", kern::diffuse1<ModuleOptions<1, 8, EdFamily::Mode2x1>::EdDt, true>},
        {"four-plane hybrid", kern::diffuse1<ModuleOptions<1, 4, EdFamily::Mode2x1>::EdDt, true>},
        {"dither", kern::ink_halftone<1>},
    };
    struct Case {
        int32_t pixels;
        std::vector<uint8_t> bytes; // then 0x5A
    };
    const Case cases[] = {
        {2, {0xC0}},
        {32, {0xFF, 0xFF, 0xFF, 0xFF}},
        {33, {0xFF, 0xFF, 0xFF, 0xFF, 0x80}},
        {62, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFC}},
        {63, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}},
    };
    for (const auto& [name, routine] : routines) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << name << ", " << c.pixels << " pixels");
            KernelStateA k(64, 8, 1, 9);
            k.st->dot_mode = D_MODE2x1;
            COLOR_HT_STRUCT_tag& st = *k.st;
            std::vector<uint32_t> cells(40, 255u), edges(4, 0u);
            std::vector<uint8_t> line[2];
            for (auto& l : line) {
                l.assign(32, 0x5A);
            }
            st.run_x = 0;
            st.run_pixels = uint32_t(c.pixels);
            kern::build_line_area(&st);
            AREA_STRUCT_tag band[5];
            ASSERT_EQ(set_real_ht_area(&st, 0, band), 0);
            const kern::PlaneArgs a{&st,
                                    band,
                                    {0, 0},
                                    st.smb[HT_COLOR_ORDER[0]],
                                    1,
                                    0,
                                    -4,
                                    cells.data(),
                                    edges.data(),
                                    {line[0].data(), line[1].data()},
                                    {st.err_row_b[0], st.err_row_b[0]}};
            routine(a);
            std::vector<uint8_t> want = c.bytes;
            want.resize(want.size() + 4, 0x5A);
            for (const auto& l : line) {
                const std::vector<uint8_t> got(l.begin(), l.begin() + ptrdiff_t(want.size()));
                EXPECT_EQ(got, want);
            }
        }
    }
}
} // namespace
} // namespace hl::genA
