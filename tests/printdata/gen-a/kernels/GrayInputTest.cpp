// The gray input of the one-plane modules: the conversion of gray lines into the black plane's
// cell words and edge bits, the odd-start cell's thresholds, and the gray modules of every dot
// mode that run them.
//
// Most cases use a grid where every gray value v lies exactly on grid point v / 4, so that the
// pre-noise (below one grid step) never moves a value: the black level of v is then D(v / 4), with
// the diagonal D(g) = 3g + 10 written into the LUT, and every expected word follows from the
// pixel values alone.
#include "KernelStateA.h"

#include "common/Status.h"
#include "gen-a/kernels/BandServices.h"
#include "gen-a/kernels/ColorKernelsA.h"
#include "gen-a/kernels/GrayInput.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace hl::genA {
namespace {

using test::KernelStateA;

constexpr int32_t kDiagonal = 4161;
constexpr uint32_t kUnwritten = 0xA5A5A5A5u;

int32_t D(int32_t g) {
    return 3 * g + 10;
}
uint32_t L(int32_t v) {
    return uint32_t(D(v / 4));
}

struct Gray {
    KernelStateA k;
    const uint8_t* in[4] = {};

    explicit Gray(int32_t width = 96, int32_t bits = 2) : k(width, 1, bits, 0) {
        COLOR_HT_STRUCT_tag& st = *k.st;
        for (int32_t v = 0; v < 256; ++v) {
            st.level_to_grid[v] = (v / 4) * 256;
        }
        for (int32_t g = 0; g < 64; ++g) {
            k.lut[size_t(g) * kDiagonal] = uint32_t(D(g)) << 24 | 0x00ABCDEFu;
        }
        std::fill(k.ink.begin(), k.ink.end(), kUnwritten);
    }
    // Gray values of line l from column x on.
    void line(int32_t l, int32_t x, std::initializer_list<int32_t> values) {
        for (int32_t v : values) {
            k.in[l][size_t(x++)] = uint8_t(v);
        }
    }
    int32_t run(int32_t pixels, bool pre_twice = false, int32_t mode = 0) {
        COLOR_HT_STRUCT_tag& st = *k.st;
        st.run_x = 0;
        st.run_pixels = uint32_t(pixels);
        st.h_conversion = mode;
        in[0] = k.in[0].data();
        in[1] = k.in[1].data();
        in[2] = k.sel[0].data();
        in[3] = k.sel[1].data();
        return pre_twice ? mono_to_k_pre_twice(&st, 0, 0, in) : mono_to_k(&st, 0, 0, in);
    }
    uint32_t word(int32_t pair) const { return k.st->ink_line[3][pair]; }
    uint32_t edge(int32_t pair) const { return (k.st->edge_flags[pair / 32] >> (pair % 32)) & 1; }
    uint32_t packed(int32_t p00, int32_t p01, int32_t p10, int32_t p11) const {
        return L(p00) << 24 | L(p01) << 16 | L(p10) << 8 | L(p11);
    }
};

// The random bit of pair `pair` of a conversion that starts from the state's generator now.
uint32_t RandomBit(COLOR_HT_STRUCT_tag st_copy, int32_t pair) {
    uint32_t r = init_rand_num(&st_copy.rand);
    for (int32_t i = 0; i < pair; ++i) {
        r = r * 17u - 1u;
    }
    return (r >> 1) & 1;
}

// A difference of 25 inside a pair keeps it flat, 26 makes it an edge pair, on each of the three
// tests of the two-pixel mode and on the one test between the lines of the one-pixel modes; an
// edge pair's word packs the four pixels' levels.
TEST(GrayInput, EdgeLimitsAndPackedWords) {
    using Pixels = std::array<int32_t, 4>; // P00 P01 P10 P11
    struct Case {
        const char* what;
        int32_t mode;
        Pixels (*pixels)(int32_t d); // the pair with a step of d in one test only
    };
    const Case cases[] = {
        {"P11 against P00", 0, [](int32_t d) { return Pixels{100, 100, 100, 100 + d}; }},
        {"P01 against P00", 0, [](int32_t d) { return Pixels{100, 100 + d, 100 + d, 100}; }},
        {"P01 against P10", 0, [](int32_t d) { return Pixels{100, 100, 100 - d, 100}; }},
        {"lower against upper line", 1, [](int32_t d) { return Pixels{100, 0, 100 + d, 0}; }},
    };
    for (const Case& c : cases) {
        for (int32_t d : {25, 26}) {
            Gray g;
            const Pixels p = c.pixels(d);
            g.line(0, 0, {p[0], p[1]});
            g.line(1, 0, {p[2], p[3]});
            const bool pairs = c.mode == 0;
            ASSERT_EQ(g.run(pairs ? 2 : 1, false, c.mode), 0) << c.what;
            const bool edge = d == 26;
            EXPECT_EQ(g.edge(0), edge ? 1u : 0u) << c.what << " " << d;
            // One value a line outside mode 0: P01 = P00 and P11 = P10.
            const Pixels q = pairs ? p : Pixels{p[0], p[0], p[2], p[2]};
            EXPECT_EQ(g.word(0), edge ? g.packed(q[0], q[1], q[2], q[3])
                                      : L((q[0] + q[1] + q[2] + q[3]) >> 2))
                << c.what << " " << d;
        }
    }
}

// The first flat pair of a call keeps its level; a following flat pair whose P00 moved by at most
// 8 is averaged with the smoothed level (plus its random bit, halved); one that moved by 9, or
// that follows an edge pair, keeps its own level.
TEST(GrayInput, SmoothingOfFlatPairs) {
    struct Case {
        const char* what;
        int32_t first, second; // the flat values of pairs 0 and 2 (pair 1 flat or an edge)
        bool edge_between, smoothed;
    };
    const Case cases[] = {
        {"moved 8", 100, 108, false, true},
        {"moved 9", 100, 109, false, false},
        {"after an edge pair", 100, 100, true, false},
    };
    for (const Case& c : cases) {
        Gray g;
        g.line(0, 0, {c.first, c.first, c.first, c.first, c.second, c.second});
        g.line(1, 0, {c.first, c.first, c.edge_between ? 200 : c.first, c.first, c.second,
                      c.second});
        const uint32_t b = RandomBit(*g.k.st, 2);
        ASSERT_EQ(g.run(6), 0);
        EXPECT_EQ(g.word(0), L(c.first)) << c.what; // the first flat pair is raw
        if (!c.edge_between) {
            EXPECT_EQ(g.word(1), L(c.first)) << c.what; // (L + L + b) / 2 = L
        }
        const uint32_t previous = c.edge_between ? L(c.first) : g.word(1);
        EXPECT_EQ(g.word(2), c.smoothed ? (L(c.second) + previous + b) >> 1 : L(c.second))
            << c.what;
    }
}

// Smoothed level 100, new level 103: 102 with random bit 1 and 101 with random bit 0; over a few
// generator states both bits occur.
TEST(GrayInput, SmoothingRoundsByTheRandomBit) {
    bool seen[2] = {false, false};
    for (uint32_t seed = 0; seed < 16 && !(seen[0] && seen[1]); ++seed) {
        Gray g;
        g.k.st->rand = {0, 0, 0, (0x40000000u + seed * 0x01234567u) >> 1};
        // Grid 30 has level 100, grid 31 level 103; P00 moves by 4.
        g.line(0, 0, {120, 120, 124, 124});
        g.line(1, 0, {120, 120, 124, 124});
        const uint32_t b = RandomBit(*g.k.st, 1);
        ASSERT_EQ(g.run(4), 0);
        ASSERT_EQ(g.word(0), 100u);
        EXPECT_EQ(g.word(1), b == 1 ? 102u : 101u) << seed;
        seen[b] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]);
}

// 32 pairs fill one flag word and leave the next alone; a 33rd pair stores a second word whose
// bit 0 is that pair. Mode -1 answers 1 and writes nothing, drawing nothing from the generator.
TEST(GrayInput, FlagWordsAndRefusedMode) {
    for (int32_t pairs : {32, 33}) {
        Gray g;
        for (int32_t x = 0; x < 2 * pairs; ++x) {
            g.line(0, x, {0});
            g.line(1, x, {200});
        }
        ASSERT_EQ(g.run(2 * pairs), 0);
        EXPECT_EQ(g.k.st->edge_flags[0], 0xFFFFFFFFu);
        EXPECT_EQ(g.k.st->edge_flags[1], pairs == 33 ? 1u : kUnwritten) << pairs;
        EXPECT_EQ(g.word(pairs - 1), g.packed(0, 0, 200, 200));
        EXPECT_EQ(g.word(pairs), kUnwritten);
    }
    Gray g;
    const MPS_RAND_STRUCT_tag before = g.k.st->rand;
    EXPECT_EQ(g.run(16, false, -1), 1);
    EXPECT_EQ(g.run(16, true, -1), 1);
    EXPECT_EQ(g.k.st->edge_flags[0], kUnwritten);
    EXPECT_EQ(g.word(0), kUnwritten);
    EXPECT_EQ(std::memcmp(&before, &g.k.st->rand, sizeof before), 0);
}

// Which input byte each pair reads: two bytes a line in mode 0 (one for a last, one-column
// pair); in the other modes one byte a line, moving on by the mode's step row. The bytes of a
// pair's columns are equal in mode 0 and neighbouring pairs lie far apart, so every pair that
// reads a new byte is flat and raw and its word is that byte's level; the input pointers end
// where the reading stopped.
TEST(GrayInput, InputStepsByMode) {
    struct Case {
        int32_t mode, pixels;
        std::vector<int32_t> bytes; // the (first) byte each pair reads
        int32_t consumed;
    };
    const Case cases[] = {
        {0, 7, {0, 2, 4, 6}, 7},
        {1, 8, {0, 1, 2, 3}, 4},
        {3, 8, {0, 0, 1, 1}, 2},
        {7, 16, {0, 0, 0, 0, 1, 1, 1, 1}, 2},
        {15, 18, {0, 0, 0, 0, 0, 0, 0, 0, 1}, 1},
    };
    for (const Case& c : cases) {
        auto value = [&](int32_t x) { return ((c.mode == 0 ? x / 2 : x) * 40) % 240; };
        Gray g;
        for (int32_t x = 0; x < 20; ++x) {
            g.line(0, x, {value(x)});
            g.line(1, x, {value(x)});
        }
        ASSERT_EQ(g.run(c.pixels, false, c.mode), 0) << c.mode;
        for (size_t j = 0; j < c.bytes.size(); ++j) {
            EXPECT_EQ(g.edge(int32_t(j)), 0u) << "mode " << c.mode << " pair " << j;
            EXPECT_EQ(g.word(int32_t(j)), L(value(c.bytes[j])))
                << "mode " << c.mode << " pair " << j;
        }
        EXPECT_EQ(g.word(int32_t(c.bytes.size())), kUnwritten) << c.mode;
        EXPECT_EQ(g.in[0] - g.k.in[0].data(), c.consumed) << c.mode;
        EXPECT_EQ(g.in[1] - g.k.in[1].data(), c.consumed) << c.mode;
    }
}

// The pre-twice form: a pair at a column with bit 1 set takes the column-0 noise moved by 128
// (10 -> 138, 200 -> 72): at grid 5 a value placed 118 (184) past the point reaches grid 6, one
// placed 116 (182) past it does not. A flat pair between two grid points takes the mean of their
// levels plus bit 5 of half the noise, halved; the plain form reads the lower point only.
TEST(GrayInput, PreTwiceNoiseAndTwoPointMean) {
    struct Case {
        uint32_t word; // the generator's next word: its top byte (bit 0 cleared) is the noise
        int32_t up, stays;
        uint32_t half_bit5; // bit 5 of noise / 2
    };
    for (const Case c : {Case{0x0A000000u, 118, 116, 0}, Case{0xC8000000u, 184, 182, 1}}) {
        Gray g;
        COLOR_HT_STRUCT_tag& st = *g.k.st;
        st.level_to_grid[10] = 5 * 256 + c.up;
        st.level_to_grid[20] = 5 * 256 + c.stays;
        // For the flat pair: 140 past grid 15, so that half the noise (5 or 100) stays below
        // grid 16 and adding 127 more reaches it.
        st.level_to_grid[60] = 15 * 256 + 140;
        g.line(0, 0, {60, 60, 10, 20});
        g.line(1, 0, {60, 60, 100, 10});
        for (bool pre_twice : {true, false}) {
            st.rand = {0, 0, 0, c.word >> 1};
            ASSERT_EQ(g.run(4, pre_twice), 0);
            ASSERT_EQ(g.edge(0), 0u);
            ASSERT_EQ(g.edge(1), 1u);
            const int32_t noise = int32_t(c.word >> 24);
            EXPECT_EQ(g.word(0), pre_twice ? uint32_t(D(15) + D(16) + int32_t(c.half_bit5)) >> 1
                                           : uint32_t(D((15 * 256 + 140 + noise) >> 8)))
                << std::hex << c.word;
            if (pre_twice) {
                EXPECT_EQ(g.word(1), uint32_t(D(6)) << 24 | uint32_t(D(5)) << 16 |
                                         L(100) << 8 | uint32_t(D(6)))
                    << std::hex << c.word;
            }
        }
    }
}

// The odd-start cell's thresholds: row 0 from line 0's first byte, row 1 from line 1's, both
// columns alike, always from the normal table of slot 0; the pointers do not move.
TEST(GrayInput, StartCellThresholdsFromTheNormalTable) {
    Gray g;
    COLOR_HT_STRUCT_tag& st = *g.k.st;
    for (int32_t v = 0; v < 256; ++v) {
        st.smb[0][0][v] = {1, 2, 3};
        st.smb[0][1][v] = {v, v + 1000, v + 2000};
        st.smb[0][2][v] = {4, 5, 6};
        st.smb[1][1][v] = {7, 8, 9};
    }
    g.line(0, 0, {40});
    g.line(1, 0, {200});
    const uint8_t* in[4] = {g.k.in[0].data(), g.k.in[1].data(), g.k.sel[0].data(),
                            g.k.sel[1].data()};
    SMB_STRUCT_tag cell[2][2] = {};
    mono_to_smb_2x2(&st, in, 254, cell);
    for (int32_t l = 0; l < 2; ++l) {
        const int32_t v = int32_t(L(l == 0 ? 40 : 200));
        for (int32_t c = 0; c < 2; ++c) {
            EXPECT_EQ(cell[l][c].s, v) << l << c;
            EXPECT_EQ(cell[l][c].m, v + 1000) << l << c;
            EXPECT_EQ(cell[l][c].b, v + 2000) << l << c;
        }
    }
    EXPECT_EQ(in[0], g.k.in[0].data());
    EXPECT_EQ(in[1], g.k.in[1].data());
}

// --- The gray modules ------------------------------------------------------------------------

struct GrayModule {
    int32_t bits, mode;
    ColorKernel top;
};
const GrayModule kGrayModules[] = {
    {1, D_MODE1x1, ked2i6d_D_MODE1x1_COLOR_1}, {2, D_MODE1x1, ked4i6d_D_MODE1x1_COLOR_1},
    {2, D_MODE1x2, ked4i6d_D_MODE1x2_COLOR_1}, {2, D_MODE2x1, ked4i6d_D_MODE2x1_COLOR_1},
    {1, D_MODE2x1, ked2i6d_D_MODE2x1_COLOR_1}, {2, D_MODE4x1, ked4i6d_D_MODE4x1_COLOR_1},
};

// Gray input whose every pair is an edge pair gives the black plane the levels of its pixels, so
// a dithered gray band equals the same module fed those levels as ink-direct input; the module
// writes the black plane's lines and no byte of any other plane.
TEST(GrayModules, DitherEqualsInkDirectLevelsAndTouchesOnlyTheBlackPlane) {
    constexpr int32_t kWidth = 96;
    for (const GrayModule& m : kGrayModules) {
        ASSERT_EQ(color_kernel_for(m.bits, m.mode, 1), m.top);
        ASSERT_TRUE(color_kernel_built(m.bits, m.mode, 1)) << m.bits << "/" << m.mode;
        auto band = [&](bool gray) {
            Gray g(kWidth, m.bits);
            COLOR_HT_STRUCT_tag& st = *g.k.st;
            st.dot_mode = m.mode;
            for (auto& line : g.k.in) {
                line.resize(size_t(kWidth) * 4 + 64); // room for four ink bytes a pixel
            }
            st.algo[3] = HT_ALGO_DITHER;
            st.algo[0] = 7; // never read by a gray module
            for (int32_t l = 0; l < 2; ++l) {
                std::fill(g.k.out[l].begin(), g.k.out[l].end(), uint8_t(0x5A));
            }
            for (int32_t x = 0; x < kWidth; ++x) {
                const int32_t upper = 8 + (x * 37) % 120, lower = upper + 100;
                if (gray) {
                    g.line(0, x, {upper});
                    g.line(1, x, {lower});
                } else {
                    for (int32_t l = 0; l < 2; ++l) { // type 4: four bytes a pixel, black third
                        for (int32_t b = 0; b < 4; ++b) {
                            g.k.in[l][size_t(x) * 4 + size_t(b)] =
                                uint8_t(b == 3 ? L(l == 0 ? upper : lower) : 0);
                        }
                    }
                }
            }
            st.input_type = gray ? 0 : 4;
            EXPECT_EQ(g.k.band(0, 0, kWidth), 0) << m.bits << "/" << m.mode;
            return g;
        };
        const Gray gray = band(true);
        const Gray direct = band(false);
        for (int32_t l = 0; l < 2; ++l) {
            EXPECT_EQ(gray.k.out[l], direct.k.out[l]) << m.bits << "/" << m.mode << " line " << l;
            const size_t used = size_t(kWidth * m.bits / 8);
            int32_t dots = 0;
            for (size_t i = 0; i < gray.k.out[l].size(); ++i) {
                const bool black = i < used; // the one plane sits at the line's start
                if (!black) {
                    ASSERT_EQ(gray.k.out[l][i], 0x5A) << m.bits << "/" << m.mode << " byte " << i;
                } else {
                    dots += gray.k.out[l][i] != 0;
                }
            }
            EXPECT_GT(dots, 0) << m.bits << "/" << m.mode;
        }
    }
}

// A band that starts on an odd pixel in a vertical border zone: the body takes the border table
// (no dot here), the start cell always the normal table (every dot big here), and the pixel before
// the run keeps the output line's dot; a plane algorithm past the module's table is refused before
// anything is written.
TEST(GrayModules, OddStartCellAndRefusedAlgorithm) {
    for (const GrayModule& m : kGrayModules) {
        Gray g(64, m.bits);
        COLOR_HT_STRUCT_tag& st = *g.k.st;
        st.dot_mode = m.mode;
        st.algo[3] = HT_ALGO_DITHER;
        st.v_border.zone[1] = 100; // line 0 lies in the upper border zone: table 0
        for (int32_t v = 0; v < 256; ++v) {
            st.smb[0][0][v] = {0, 0, 0};
            st.smb[0][1][v] = {4080, 4080, 4080};
        }
        for (int32_t x = 0; x < 64; ++x) {
            g.line(0, x, {128});
            g.line(1, x, {128});
        }
        g.k.out[0][0] = 0x80; // pixel 0: a dot (two bits: a medium one)
        g.k.out[1][0] = 0x80;
        ASSERT_EQ(g.k.band(0, 1, 31, 1), 0) << m.bits << "/" << m.mode;
        for (int32_t l = 0; l < 2; ++l) {
            EXPECT_EQ(g.k.dot(l, 0, 0), m.bits == 1 ? 1u : 2u) << m.bits << "/" << m.mode;
            EXPECT_EQ(g.k.dot(l, 0, 1), m.bits == 1 ? 1u : 3u) << m.bits << "/" << m.mode;
            for (int32_t x = 2; x < 32; ++x) {
                ASSERT_EQ(g.k.dot(l, 0, x), 0u) << m.bits << "/" << m.mode << " x " << x;
            }
        }

        Gray refused(64, m.bits);
        refused.k.st->dot_mode = m.mode;
        refused.k.st->algo[3] = m.bits == 1 ? HT_ALGO_ED_DT + 1 : HT_ALGO_ED_DT;
        const std::vector<uint8_t> out = refused.k.out[0];
        EXPECT_EQ(refused.k.band(0, 0, 32), pd::kStatusBadArgument) << m.bits << "/" << m.mode;
        EXPECT_EQ(refused.k.out[0], out);
    }
}

// What every gray module leaves alone, through the module: only entry 3 of the plane algorithms
// is read (every other entry is out of range here); a one-line band writes its black plane on
// output line 0 only (both of the plane's line pointers are line 0); a 33-pair run stores a
// second flag word holding that pair, a 32-pair run none; the conversion mode -1 answers 1, and a
// refused entry 3 answers 512, both with no output byte, cell word, flag word or error entry
// written.
TEST(GrayModules, WritesOnlyWhatTheBandOwns) {
    struct Snapshot {
        std::vector<uint8_t> out[2];
        std::vector<uint32_t> ink;
        std::vector<int32_t> err;
        bool operator==(const Snapshot&) const = default;
    };
    auto snap = [](const Gray& g) {
        return Snapshot{{g.k.out[0], g.k.out[1]}, g.k.ink, g.k.err};
    };
    for (const GrayModule& m : kGrayModules) {
        SCOPED_TRACE(testing::Message() << m.bits << " bits, dot mode " << m.mode);
        auto module = [&](int32_t algo3) {
            Gray g(96, m.bits);
            COLOR_HT_STRUCT_tag& st = *g.k.st;
            st.dot_mode = m.mode;
            for (int32_t& a : st.algo) {
                a = 99;
            }
            st.algo[3] = algo3;
            std::fill(g.k.err.begin(), g.k.err.end(), 77);
            for (auto& line : g.k.out) {
                std::fill(line.begin(), line.end(), uint8_t(0x5A));
            }
            for (int32_t x = 0; x < 96; ++x) { // every pair an edge pair
                g.line(0, x, {x % 2 == 0 ? 0 : 60});
                g.line(1, x, {200});
            }
            return g;
        };
        for (int32_t algo3 : {int32_t(HT_ALGO_ED), int32_t(HT_ALGO_DITHER)}) {
            Gray one = module(algo3);
            ASSERT_EQ(one.k.band(0, 0, 64, 0, 1), 0) << "algo " << algo3;
            EXPECT_EQ(one.k.out[1], module(algo3).k.out[1]) << "algo " << algo3;
            EXPECT_NE(one.k.out[0], module(algo3).k.out[0]) << "algo " << algo3;
        }
        for (int32_t pairs : {32, 33}) {
            Gray g = module(HT_ALGO_ED);
            ASSERT_EQ(g.k.band(0, 0, 2 * pairs), 0) << pairs << " pairs";
            EXPECT_EQ(g.k.st->edge_flags[0], 0xFFFFFFFFu) << pairs << " pairs";
            EXPECT_EQ(g.k.st->edge_flags[1], pairs == 33 ? 1u : kUnwritten) << pairs << " pairs";
        }
        struct Refusal {
            const char* what;
            int32_t conversion, algo3, rc;
        };
        const int32_t past = m.bits == 1 ? HT_ALGO_ED_DT + 1 : HT_ALGO_ED_DT;
        for (const Refusal r : {Refusal{"conversion mode -1", -1, HT_ALGO_ED, 1},
                                Refusal{"algorithm past the module's", 0, past,
                                        pd::kStatusBadArgument}}) {
            Gray g = module(r.algo3);
            g.k.st->h_conversion = r.conversion;
            const Snapshot before = snap(g);
            EXPECT_EQ(g.k.band(0, 0, 64), r.rc) << r.what;
            EXPECT_TRUE(snap(g) == before) << r.what;
        }
    }
}

// Frozen outputs of every gray module with the black plane diffused: 24 lines of a gray image with
// flat runs, steps and edges, in both conversion forms, a run starting on an odd pixel. The
// digest is FNV-1a over both output lines of every band.
TEST(GrayModules, FrozenDiffusedOutputs) {
    struct Case {
        int32_t bits, mode, inline_convert, algo;
        uint32_t digest;
    };
    const Case cases[] = {
        {1, D_MODE1x1, 0, HT_ALGO_ED, 1550599100u},
        {2, D_MODE1x1, 1, HT_ALGO_ED, 435705255u},
        {2, D_MODE1x2, 0, HT_ALGO_ED, 1769052532u},
        {2, D_MODE2x1, 0, HT_ALGO_ED, 1135190645u},
        {2, D_MODE2x1, 1, HT_ALGO_ED, 1872295640u},
        {1, D_MODE2x1, 0, HT_ALGO_ED, 2562425945u},
        {1, D_MODE2x1, 1, HT_ALGO_ED_DT, 83912579u},
        {2, D_MODE4x1, 0, HT_ALGO_ED, 112393029u},
        {2, D_MODE4x1, 1, HT_ALGO_ED, 2556767621u},
    };
    for (const Case& c : cases) {
        constexpr int32_t kW = 200;
        KernelStateA k(kW, 1, c.bits, 0);
        COLOR_HT_STRUCT_tag& st = *k.st;
        st.dot_mode = c.mode;
        st.inline_convert = c.inline_convert;
        st.algo[3] = c.algo;
        for (auto& slot : st.smb) {
            for (int32_t v = 0; v < 256; ++v) {
                slot[1][v] = {16 * v, 11 * v, 6 * v};
            }
        }
        uint32_t h = 2166136261u;
        for (int32_t y = 0; y < 24; y += 2) {
            for (int32_t l = 0; l < 2; ++l) {
                for (size_t i = 0; i < k.in[l].size(); ++i) {
                    const uint32_t x = uint32_t(i), row = uint32_t(y + l);
                    const bool white = (x / 17 + row / 6) % 4 == 0;
                    k.in[l][i] = uint8_t(white ? 255 : (x * 3 + row * 11) % 256);
                }
            }
            ASSERT_EQ(k.band(y, 1, kW - 1, 1), 0) << c.bits << "/" << c.mode;
            for (const auto& line : k.out) {
                for (uint8_t b : line) {
                    h = (h ^ b) * 16777619u;
                }
            }
        }
        EXPECT_EQ(h, c.digest) << c.bits << " bits mode " << c.mode << " pre-twice "
                               << c.inline_convert << " algo " << c.algo;
    }
}

} // namespace
} // namespace hl::genA
