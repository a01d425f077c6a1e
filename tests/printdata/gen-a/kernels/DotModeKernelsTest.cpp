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

} // namespace
} // namespace hl::genA
