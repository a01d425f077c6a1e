/*
 * Checks the confirmation of a calibration, from measured Lab patches to a precision of 0 to 255
 * or -1. The first two tests feed plain numbers to the band and class functions. The fixture tests
 * run four patches through the paper white correction and the averaging, then through
 * GetPrecisionResult, which turns the average into a precision and can log its steps.
 */
#include "calib/CalibPaperWhite.h"

#include "support/TestSupport.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>

namespace hl {
namespace {

// The expected values follow straight lines scaled by 255. For 1.6 with the range widened to
// 1.725, 0.25 + 0.75 x (1.725 - 1.6) / (1.725 - 0.3) is 0.316, which gives 80.5 and rounds to 81.
// Many cases sit on or just beside a band edge, where a changed comparison shows first.
TEST(ConfirmPrecision, Bands) {
    const struct {
        double d;
        double range;
        uint32_t generation;
        // -1 means refused, which differs from 0, the worst valid precision.
        int32_t expected;
    } cases[] = {
        {1.15, 1.15, 0, 64},   // Blue, lowest
        {1.2, 1.15, 0, 63},    // Yellow, highest, not lowered
        {1.1501, 1.15, 0, 63}, // Yellow just above the range: 64 lowered to 63
        {3.0, 1.15, 0, 32},    // Yellow, lowest
        {3.01, 1.15, 0, 31},   // Red: 32 lowered to 31
        {0.25, 1.15, 0, 255},  // counts as 0, clamped
        {0.3, 1.15, 0, 255},        {25.0, 1.15, 0, 0}, // counts as 20
        {1.6, 1.15, 2, 81},                             // generation 2 widens the range to 1.725
        {1.0, 0.31, 0, 56},                             // Yellow against a narrow range
        {0.3, 0.25, 2, 255},                            // 0.25 x 1.5 = 0.375 is usable
        {0.5, 0.3, 0, -1},                              // Blue band divisor 0: refused
        {0.5, 0.2, 0, -1},                              // negative divisor: refused
        {0.5, std::nan(""), 0, -1}, {std::nan(""), 1.15, 0, -1},
        {0.3, 0.3 + 1e-15, 0, 255}, // huge ratio: clamped, no overflow
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PrecisionFromDeltaE(c.d, c.range, c.generation), c.expected)
            << c.d << " " << c.range << " " << c.generation;
    }
}

// Samples both sides of the class edges: 63 and 64 differ in status, while 82 and 83 share status
// 0 and differ in view only.
TEST(ConfirmPrecision, ClassesForTheScreens) {
    const struct {
        int32_t p;
        int32_t status;
        int32_t view;
        // The lower classes show one fixed number each (83, 48 or 16), while in the best class the
        // precision itself comes back.
        int32_t value;
    } cases[] = {
        {64, 0, 1, 83}, {82, 0, 1, 83}, {83, 0, 0, 83}, {40, 2, 2, 48},
        {63, 2, 2, 48}, {31, 3, 3, 16}, {-1, 3, 3, 16}, {255, 0, 0, 255},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetPrecisionStatus(c.p), c.status) << c.p;
        EXPECT_EQ(GetPrecisionViewStatus(c.p), c.view) << c.p;
        EXPECT_EQ(GetPrecisionViewValue(c.p, 0), c.value) << c.p;
    }
    // With a second argument of 1 the top value 255 is shown as 207, and its neighbour 254 stays
    // as it is.
    EXPECT_EQ(GetPrecisionViewValue(255, 1), 207);
    EXPECT_EQ(GetPrecisionViewValue(254, 1), 254);
}

// Three inks; patch 0 and 3 are paper white.
class PaperWhiteTest : public ::testing::Test {
protected:
    // One row of three ink amounts per patch; a patch whose amounts are all 0 is paper white.
    std::vector<int32_t> grad = {0, 0, 0, 100, 0, 0, 0, 0, 200, 0, 0, 0};
    // L*, a*, b* per patch, in the same patch order as grad; sample below has the same layout.
    std::vector<double> target = {95.0, 0.0, -2.0, 70.0, 20.0, -30.0,
                                  80.0, 1.0, 60.0, 95.0, 0.0,  -2.0};
    std::vector<double> sample = {91.0, 0.0, -2.0, 66.0, 21.0, -30.0,
                                  77.0, 1.0, 62.0, 91.0, 0.0,  -2.0};
    // A limit of 0.0 selects the default limit, and out may be null when the corrected values are
    // not wanted.
    int32_t Run(const ThresholdInfo& t, double* average, double limit = 0.0,
                double* out = nullptr) {
        return paperWhite.CalibPaperWhite(4, 3, grad.data(), target.data(), sample.data(), &t,
                                          average, limit, out);
    }
    CCalibPaperWhite paperWhite;
};

TEST_F(PaperWhiteTest, LightnessCorrectionIsLimited) {
    // Paper white differs by 4 in L*: the default limit corrects 1.5 only.
    double average = 0.0;
    std::vector<double> out(12);
    ASSERT_EQ(Run({100.0, 100.0, 50.0, 50.0}, &average, 0.0, out.data()), 0);
    EXPECT_DOUBLE_EQ(out[0], 91.0 + 1.5);
    // The other patches get the correction in proportion to their target L*: 70 / 95 x 1.5 adds
    // about 1.105.
    EXPECT_DOUBLE_EQ(out[3], 66.0 + 70.0 / 95.0 * 1.5);
    // Chroma beyond the paper limit is left alone; inside it, pulled by the scaled L*.
    const double w = 66.0 / 91.0;
    // The middle term is multiplied by 0.0 and drops out, leaving 21 + 0.7253 x 0.42 x 1.5, about
    // 21.457.
    EXPECT_DOUBLE_EQ(out[4], 21.0 + (100.0 - 21.0) * 0.0 * w / 100.0 + w * 21.0 / 50.0 * 1.5);
    // A given limit replaces the default.
    ASSERT_EQ(Run({100.0, 100.0, 50.0, 50.0}, &average, 3.0, out.data()), 0);
    EXPECT_DOUBLE_EQ(out[0], 94.0);
    EXPECT_EQ(Run({100.0, 100.0, 50.0, 50.0}, &average, -1.0), CCalibPaperWhite::kInvalid);
}

TEST_F(PaperWhiteTest, StandZeroSkipsTheCorrection) {
    double average = 0.0;
    ASSERT_EQ(Run({-1.0, 5.0, 0.0, 50.0}, &average), 0);
    // Raw differences: (4, 1, 0) and (3, 0, 2).
    EXPECT_DOUBLE_EQ(average, (std::sqrt(17.0) + std::sqrt(13.0)) / 2.0);
}

TEST_F(PaperWhiteTest, InvalidMeasurementsFail) {
    // A marker no average can equal: the checks for -7.0 below prove that failed calls leave the
    // output alone.
    double average = -7.0;
    // Differs from the thresholds accepted above in the third value alone, so the refusal is due
    // to 201.
    EXPECT_EQ(Run({100.0, 100.0, 201.0, 50.0}, &average), CCalibPaperWhite::kInvalid);
    EXPECT_EQ(Run({-3.0, 100.0, 50.0, 50.0}, &average), CCalibPaperWhite::kInvalid);
    EXPECT_EQ(paperWhite.CalibPaperWhite(4, 3, grad.data(), target.data(), sample.data(), nullptr,
                                         &average, 0.0, nullptr),
              CCalibPaperWhite::kInvalid);
    auto inked = grad;
    inked[0] = inked[9] = 5; // no paper white left
    EXPECT_EQ(paperWhite.CalibPaperWhite(4, 3, inked.data(), target.data(), sample.data(), nullptr,
                                         &average, 0.0, nullptr),
              CCalibPaperWhite::kInvalid);
    const std::vector<int32_t> white(12, 0); // only paper white: nothing to average
    const ThresholdInfo none{};
    EXPECT_EQ(paperWhite.CalibPaperWhite(4, 3, white.data(), target.data(), sample.data(), &none,
                                         &average, 0.0, nullptr),
              CCalibPaperWhite::kInvalid);
    EXPECT_EQ(average, -7.0);
    // Both kinds are needed: NaN fails every ordered comparison, while infinity passes some of
    // them.
    for (const double bad : {std::numeric_limits<double>::infinity(), std::nan("")}) {
        auto broken = sample;
        broken[3] = bad; // the first inked patch's L*
        EXPECT_EQ(paperWhite.CalibPaperWhite(4, 3, grad.data(), target.data(), broken.data(), &none,
                                             &average, 0.0, nullptr),
                  CCalibPaperWhite::kInvalid)
            << bad;
    }
    EXPECT_EQ(average, -7.0);

    PrecisionInput input;
    input.patchCount = 4;
    input.inkType = 0;
    input.grad = white.data();
    input.targetLab = target.data();
    input.sampleLab = sample.data();
    EXPECT_EQ(GetPrecisionResult(input), -1);
    input.grad = grad.data();
    // In the Red band, (20 - 3.864) / 17 x 0.125 x 255 is 30.25, which rounds to 30.
    EXPECT_EQ(GetPrecisionResult(input), 30); // average 3.864: Red band
    // At 0.3 the divisor of the Blue band becomes 0, so a usable average is still refused, as in
    // the Bands test.
    input.confirmRange = 0.3;
    EXPECT_EQ(GetPrecisionResult(input), -1);
}

TEST_F(PaperWhiteTest, DesignModeLog) {
    const test::ScratchDir dir("calib-log");
    const auto log = dir / "hueledger.log";
    PrecisionInput input;
    input.patchCount = 4;
    input.inkType = 0;
    input.grad = grad.data();
    input.targetLab = target.data();
    input.sampleLab = sample.data();
    // The wide range moves the average of 3.864 from the Red band to the Blue one, the band the
    // expected log names.
    input.confirmRange = 5.0;
    input.logPath = log.string();
    input.logStamp = "2024/06/11 10:20:30";
    // 0.25 + 0.75 x 1.136 / 4.7 is 0.431, and times 255 that gives 110.
    EXPECT_EQ(GetPrecisionResult(input), 110);
    // The file is read right after the call, so the log must be completely written by the time
    // GetPrecisionResult returns.
    const auto bytes = test::ReadFileBytes(log);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "\n\n2024/06/11 10:20:30 start ConfirmPrecision\n\n"
              "  start GetDeltaEAverage\n"
              "\tNo\tDeltaE\tlab_L\tlab_a\tlab_b\n"
              "\t1\tPaperWhite\n"
              "\t2\t4.123\t66.000\t21.000\t-30.000\n"
              "\t3\t3.606\t77.000\t1.000\t62.000\n"
              "\t4\tPaperWhite\n"
              "    deltaEAve(3.864) = sumDeltaE(7.729) / num(2)\n"
              "  end GetDeltaEAverage\n"
              "\n  DeltaEAve = 3.864\n"
              "  Blue\n"
              "   BaseLine = 0.250, Weight = 0.750, DeltaE = 1.136, Range = 4.700 \n"
              "  Precision = 110\n"
              "\nend ConfirmPrecision\n");

    // A log that cannot be opened only silences the log.
    input.logPath = (dir / "missing" / "hueledger.log").string();
    EXPECT_EQ(GetPrecisionResult(input), 110);
    // The missing folder must not be created as a side effect either.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

} // namespace
} // namespace hl
