/*
 * User adjustments to a colour LUT are tested from the bottom up. First come the integer logarithm
 * and the gamma curve, then brightness and contrast on a 256-entry curve, then the sampling of a
 * LUT with a saturation change, and finally QZVCmAdjustLut on a whole LUT. Identity LUTs and
 * identity curves are the usual starting point, because any difference from the input is then the
 * effect of the step under test. QZVCmAdjustLut changes the LutInfo it is given, so the tests
 * build a fresh one for each case.
 */
#include "gen-e/library/QzvLutAdjust.h"

#include "GenEResources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace hl::genE::test {
namespace {

TEST(LogTable, GeneratedValuesMatchTheKnownOnes) {
    const auto& table = LogTable();
    // Entries are 5000 ln p, rounded: 5000 x 0.693147 is 3465.7, stored as 3466.
    EXPECT_EQ(table[0], 3466);  // 2
    EXPECT_EQ(table[1], 5493);  // 3
    EXPECT_EQ(table[8], 15677); // 23
    EXPECT_EQ(table[96], 31162); // 509
    for (int32_t i = 1; i < kLogPrimes; ++i) {
        EXPECT_LT(table[i - 1], table[i]);
    }
}

TEST(LogTable, IntegerLogarithm) {
    struct Case {
        int32_t n, value;
    };
    // The result is the sum over the prime factors: 12 gives 3466 + 3466 + 5493 = 12425. The prime
    // 1021 lies beyond the table and adds 0, so 2042 gives just the 3466 of its factor 2. Zero has
    // no logarithm and returns 0.
    for (const Case c : {Case{1, 0}, Case{12, 12425}, Case{529, 31354}, Case{1021, 0},
                         Case{2042, 3466}, Case{509, 31162}, Case{29, 16836}, Case{0, 0}}) {
        EXPECT_EQ(log_int(c.n), c.value) << c.n;
    }
    // Within a few units of 5000 ln n wherever every factor is a table prime.
    // (A remainder above 509 after the factors up to 23, such as 29 x 29, adds nothing.)
    for (int32_t n = 2; n < 2000; ++n) {
        int32_t m = n;
        for (int32_t p : {2, 3, 5, 7, 11, 13, 17, 19, 23}) {
            while (m % p == 0) {
                m /= p;
            }
        }
        // What is left has no factor below 29, and 29 x 29 is already 841, so a rest up to 509 is
        // 1 or a single prime. Below 2000 there are at most ten factors, and half a unit of
        // rounding for each stays within the tolerance of 6.
        if (m <= 509) {
            EXPECT_NEAR(log_int(n), 5000.0 * std::log(double(n)), 6.0) << n;
        }
    }
}

TEST(ToneCurves, GammaLevels) {
    struct Case {
        int32_t level, gamma, target, value;
    };
    // The exponent is gamma / target. For 128 with 220/100 it is 2.2, and 255 x (128 / 255)^2.2 is
    // 56. Equal gammas return the level unchanged, and 0 and 255 stay where they are.
    for (const Case c : {Case{16, 220, 180, 9}, Case{64, 220, 180, 47}, Case{128, 220, 180, 110},
                         Case{192, 220, 180, 181}, Case{64, 220, 100, 12}, Case{128, 220, 100, 56},
                         Case{0, 220, 180, 0}, Case{255, 220, 180, 255}, Case{77, 220, 220, 77}}) {
        EXPECT_EQ(gamma_level(c.level, c.gamma, c.target), c.value)
            << c.level << " " << c.gamma << "/" << c.target;
    }
    // Within one level of the power curve.
    for (int32_t i = 1; i < 255; ++i) {
        // 220 x 100 / 180 is 122 in whole numbers, so the reference uses 1.22 rather than 1.2222.
        const double exact = 255.0 * std::pow(i / 255.0, 122 / 100.0);
        EXPECT_NEAR(gamma_level(i, 220, 180), exact, 1.0) << i;
    }
}

TEST(ToneCurves, BrightnessAndContrast) {
    std::vector<int32_t> curve(256);
    std::iota(curve.begin(), curve.end(), 0);
    adjust_brightness(curve.data(), 50);
    for (int32_t i = 0; i < 64; ++i) {
        EXPECT_EQ(curve[i], 2 * i);
    }
    EXPECT_EQ(curve[255], 255);
    // Brightening may flatten the curve but must not reverse the order of two levels.
    for (int32_t i = 1; i < 256; ++i) {
        EXPECT_GE(curve[i], curve[i - 1]);
    }
    std::iota(curve.begin(), curve.end(), 0);
    adjust_brightness(curve.data(), 0);
    adjust_contrast(curve.data(), 0);
    for (int32_t i = 0; i < 256; ++i) {
        EXPECT_EQ(curve[i], i);
    }
    // The curve is still the identity here. Contrast -50 halves the distance to 128: 0 goes to 128
    // - 64 = 64 and 255 to 128 + 63 = 191.
    adjust_contrast(curve.data(), -50);
    EXPECT_EQ(curve[0], 64);
    EXPECT_EQ(curve[255], 191);
    // The curve functions work in place, so the identity is restored before the next adjustment.
    std::iota(curve.begin(), curve.end(), 0);
    adjust_brightness(curve.data(), -50);
    EXPECT_EQ(curve[255], 254); // 2 x 255 - 256 on the upper branch
    EXPECT_EQ(curve[0], 0);
    EXPECT_LT(curve[128], 128);
}

// A three-axis LUT of 3 grid points per axis whose entry is its own input colour.
struct IdentityLut {
    LutInfo info{};
    std::vector<uint8_t> data;
    explicit IdentityLut(MemManageBlock* memory) {
        const uint8_t grid[3] = {0, 128, 255};
        info.kind = kLutKind3d;
        info.channels = 3;
        info.target_gamma = 180;
        for (int32_t a = 0; a < 3; ++a) {
            info.grid_count[a] = 3;
            std::memcpy(info.grid[a], grid, 3);
        }
        int32_t error;
        // 27 cells of 3 channels. These bytes come from the memory manager, while the member data
        // keeps a separate copy of the start values for comparison.
        info.data = static_cast<uint8_t*>(QZVMemAlloc(memory, 81, 1, &error));
        uint8_t* cell = info.data;
        for (uint8_t r : grid) {
            for (uint8_t g : grid) {
                for (uint8_t b : grid) {
                    *cell++ = r;
                    *cell++ = g;
                    *cell++ = b;
                }
            }
        }
        data.assign(info.data, info.data + 81);
    }
};

// Gamma 180 equals the target_gamma of IdentityLut, so the gamma step has no effect, and the
// zeroed brightness, contrast and saturation change nothing either.
ADJUST_INFO neutral() {
    ADJUST_INFO a{};
    a.gamma = 180;
    a.duty_factor = -1;
    return a;
}

using LutAdjust = GenEResources;

TEST_F(LutAdjust, NeutralAdjustmentKeepsTheLut) {
    IdentityLut lut(m_memory);
    const ADJUST_INFO a = neutral();
    ASSERT_EQ(QZVCmAdjustLut(&lut.info, &a, -1, 7, m_memory), kQzvOk);
    EXPECT_EQ(std::vector<uint8_t>(lut.info.data, lut.info.data + 81), lut.data);
    // The fourth argument is stored in the LUT's clear_ink field, even though the table itself
    // stays the same.
    EXPECT_EQ(lut.info.clear_ink, 7);
}

TEST(LutSampling, SaturationAboutTheSmallestChannel) {
    LUT_ADJUST_STRUCT_tag curves{};
    for (int32_t i = 0; i < 256; ++i) {
        curves.red[i] = curves.green[i] = curves.blue[i] = i;
    }
    // On an identity LUT of 2 points per axis the sampled value is the sampling point.
    const uint8_t grid[2] = {0, 255};
    std::vector<uint8_t> old;
    for (int r : {0, 255}) {
        for (int g : {0, 255}) {
            for (int b : {0, 255}) {
                old.insert(old.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
            }
        }
    }
    const uint8_t* const grids[3] = {grid, grid, grid};
    const int32_t counts[3] = {2, 2, 2};
    uint8_t value[3];
    sample_lut3d(value, old.data(), grids, counts, 3, 200, 120, 50);
    EXPECT_EQ(std::vector<uint8_t>(value, value + 3), (std::vector<uint8_t>{200, 120, 50}));
    // Saturation +50 on (200, 100, 50): blue is the base, w = 140, red is capped.
    const uint8_t g5[5] = {0, 50, 100, 200, 255};
    std::vector<uint8_t> identity;
    for (uint8_t r : g5) {
        for (uint8_t g : g5) {
            for (uint8_t b : g5) {
                identity.insert(identity.end(), {r, g, b});
            }
        }
    }
    std::vector<uint8_t> out(identity.size());
    const CONVERT_INFO_tag conversion{ConvertKind::Adjustment, 50, &curves};
    convert_lut_color3d(out.data(), identity.data(), conversion, g5, g5, g5, 5, 5, 5, 3);
    auto cell = [&](size_t r, size_t g, size_t b) {
        // Same order as the filling loops above: red slowest, blue fastest, three bytes per cell.
        const size_t at = ((r * 5 + g) * 5 + b) * 3;
        return std::vector<uint8_t>(out.begin() + at, out.begin() + at + 3);
    };
    // Distances from the base 50 grow by 140 / 100: green is 50 + 50 x 1.4 = 120, and red would be
    // 50 + 150 x 1.4 = 260, which is held at 255.
    EXPECT_EQ(cell(3, 2, 1), (std::vector<uint8_t>{255, 120, 50}));
    // Gray points and the two end cells keep their colour.
    EXPECT_EQ(cell(2, 2, 2), (std::vector<uint8_t>{100, 100, 100}));
    EXPECT_EQ(cell(0, 0, 0), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(cell(4, 4, 4), (std::vector<uint8_t>{255, 255, 255}));
}

TEST_F(LutAdjust, DutyFactorScalesEveryEntry) {
    struct Case {
        int32_t duty;
        uint8_t from, to;
    };
    // 1024 stands for a factor of 1. 512 halves with rounding up, so 255 gives 128 and 1 stays 1
    // instead of vanishing; 2048 would turn 200 into 400 and is held at 255. A factor of -1 leaves
    // the entry alone.
    for (const Case c : {Case{512, 255, 128}, Case{512, 1, 1}, Case{1024, 255, 255},
                         Case{-1, 128, 128}, Case{2048, 200, 255}}) {
        IdentityLut lut(m_memory);
        lut.info.data[5] = c.from;
        lut.data[5] = c.from;
        const ADJUST_INFO a = neutral();
        ASSERT_EQ(QZVCmAdjustLut(&lut.info, &a, c.duty, 0, m_memory), kQzvOk);
        EXPECT_EQ(lut.info.data[5], c.to) << c.duty << " " << int(c.from);
    }
}

TEST_F(LutAdjust, Refusals) {
    struct Case {
        const char* name;
        void (*change)(LutInfo&, ADJUST_INFO&);
        int32_t code;
    };
    // The bad grids either repeat the point 0 or stop short of 255. The out-of-range numbers come
    // back as kQzvBadParameter, while damaged LUTs give kQzvBadLut.
    const Case cases[] = {
        {"kind 5", [](LutInfo& l, ADJUST_INFO&) { l.kind = 5; }, kQzvBadLut},
        {"equal grid neighbours", [](LutInfo& l, ADJUST_INFO&) { l.grid[1][1] = 0; }, kQzvBadLut},
        {"grid not ending at 255", [](LutInfo& l, ADJUST_INFO&) { l.grid[2][2] = 254; }, kQzvBadLut},
        {"brightness 51", [](LutInfo&, ADJUST_INFO& a) { a.brightness = 51; }, kQzvBadParameter},
        {"gamma 301", [](LutInfo&, ADJUST_INFO& a) { a.gamma = 301; }, kQzvBadParameter},
        {"saturation -51", [](LutInfo&, ADJUST_INFO& a) { a.saturation = -51; }, kQzvBadParameter},
        {"graph intent without graph", [](LutInfo&, ADJUST_INFO& a) { a.colour_intent = 2; },
         kQzvBadArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IdentityLut lut(m_memory);
        ADJUST_INFO a = neutral();
        c.change(lut.info, a);
        EXPECT_EQ(QZVCmAdjustLut(&lut.info, &a, -1, 0, m_memory), c.code);
    }
    IdentityLut lut(m_memory);
    lut.info.encoding = 2;
    const ADJUST_INFO a = neutral();
    EXPECT_EQ(QZVCmAdjustLut(&lut.info, &a, 512, 0, m_memory), kQzvBadLut);
    // The encoding that was refused for a 3D LUT passes for the 4D kind. There the duty factor is
    // recorded in duty_factor_4d.
    lut.info.kind = kLutKind4d;
    EXPECT_EQ(QZVCmAdjustLut(&lut.info, &a, 512, 3, m_memory), kQzvOk);
    EXPECT_EQ(lut.info.duty_factor_4d, 512);
    EXPECT_EQ(lut.info.clear_ink, 3);
}

} // namespace
} // namespace hl::genE::test
