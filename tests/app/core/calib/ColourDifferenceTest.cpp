/*
 * Checks colour differences from the hue helpers up to the batch call. CIEDE2000 is compared with
 * a table of published pairs, and its helpers are also called directly at hue boundaries, where a
 * wrong table result alone would not show which step failed. CIE 1976 is checked as a plain
 * distance. The batch tests pass flat arrays, three doubles per colour, with a record that carries
 * both the request (formula, count, output array) and the answers, so they preset marker values to
 * see what a call wrote.
 */
#include "calib/ColourDifference.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>

namespace hl {
namespace {

struct E00Pair {
    double lab1[3];
    double lab2[3];
    double expected;
};

// The published CIEDE2000 test data (Sharma, Wu and Dalal, 2005): 34 pairs, results to
// four decimals. Pairs 7 to 16 probe the hue rules (neutral colours, hue differences
// just below and above 180 degrees). The last pair is ours: hues exactly 180 degrees
// apart, which the rounded hue angles put a hair beyond 180; the formulas give 38.4716.
const E00Pair kSharma[] = {
    {{50.0000, 2.6772, -79.7751}, {50.0000, 0.0000, -82.7485}, 2.0425},
    {{50.0000, 3.1571, -77.2803}, {50.0000, 0.0000, -82.7485}, 2.8615},
    {{50.0000, 2.8361, -74.0200}, {50.0000, 0.0000, -82.7485}, 3.4412},
    {{50.0000, -1.3802, -84.2814}, {50.0000, 0.0000, -82.7485}, 1.0000},
    {{50.0000, -1.1848, -84.8006}, {50.0000, 0.0000, -82.7485}, 1.0000},
    {{50.0000, -0.9009, -85.5211}, {50.0000, 0.0000, -82.7485}, 1.0000},
    {{50.0000, 0.0000, 0.0000}, {50.0000, -1.0000, 2.0000}, 2.3669},
    {{50.0000, -1.0000, 2.0000}, {50.0000, 0.0000, 0.0000}, 2.3669},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0009}, 7.1792},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0010}, 7.1792},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0011}, 7.2195},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0012}, 7.2195},
    {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0009, -2.4900}, 4.8045},
    {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0010, -2.4900}, 4.8045},
    {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0011, -2.4900}, 4.7461},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 0.0000, -2.5000}, 4.3065},
    {{50.0000, 2.5000, 0.0000}, {73.0000, 25.0000, -18.0000}, 27.1492},
    {{50.0000, 2.5000, 0.0000}, {61.0000, -5.0000, 29.0000}, 22.8977},
    {{50.0000, 2.5000, 0.0000}, {56.0000, -27.0000, -3.0000}, 31.9030},
    {{50.0000, 2.5000, 0.0000}, {58.0000, 24.0000, 15.0000}, 19.4535},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 3.1736, 0.5854}, 1.0000},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2972, 0.0000}, 1.0000},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 1.8634, 0.5757}, 1.0000},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2592, 0.3350}, 1.0000},
    {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
    {{63.0109, -31.0961, -5.8663}, {62.8187, -29.7946, -4.0864}, 1.2630},
    {{61.2901, 3.7196, -5.3901}, {61.4292, 2.2480, -4.9620}, 1.8731},
    {{35.0831, -44.1164, 3.7933}, {35.0232, -40.0716, 1.5901}, 1.8645},
    {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
    {{36.4612, 47.8580, 18.3852}, {36.2715, 50.5065, 21.2231}, 1.4146},
    {{90.8027, -2.0831, 1.4410}, {91.1528, -1.6435, 0.0447}, 1.4441},
    {{90.9257, -0.5406, -0.9208}, {88.6381, -0.8985, -0.7239}, 1.5381},
    {{6.7747, -0.2908, -2.4247}, {5.8714, -0.0985, -2.2286}, 0.6377},
    {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
    {{50.0000, -19.0000, 16.0000}, {50.0000, 38.0000, -32.0000}, 38.4716},
};

TEST(CIEDE2000, PublishedPairsInBothOrders) {
    int index = 0;
    for (const auto& pair : kSharma) {
        // Counts from 1, so a failure shows the same pair number as the table's comment uses.
        SCOPED_TRACE(++index);
        // The tolerance is half a unit of the fourth decimal, the rounding of the expected values.
        // Swapping the colours flips the signs of the differences, which must not change the
        // result.
        EXPECT_NEAR(CaluculateDeltaE00(pair.lab1, pair.lab2), pair.expected, 5e-5);
        EXPECT_NEAR(CaluculateDeltaE00(pair.lab2, pair.lab1), pair.expected, 5e-5);
    }
}

TEST(CIEDE2000, HueEdgeCases) {
    CCIEDE00 calc;
    // a' exactly 0: the hue follows the sign of b.
    EXPECT_EQ(calc.calchDashiDeg(0.0, 0.0), 0.0);
    EXPECT_EQ(calc.calchDashiDeg(0.0, -3.0), 270.0);
    EXPECT_EQ(calc.calchDashiDeg(0.0, 3.0), 90.0);
    // The arctangent gives -45 degrees here; a full turn is added to keep the hue in 0..360.
    EXPECT_NEAR(calc.calchDashiDeg(1.0, -1.0), 315.0, 1e-12);
    // Hue differences are folded into -180..180.
    EXPECT_EQ(CCIEDE00::calcDeltahDash(10.0, 350.0), -20.0);
    // Second minus first is 10 - 350 = -340, and adding 360 gives 20.
    EXPECT_EQ(CCIEDE00::calcDeltahDash(350.0, 10.0), 20.0);
    // Exactly 180 is the boundary and keeps its positive sign.
    EXPECT_EQ(CCIEDE00::calcDeltahDash(0.0, 180.0), 180.0);
    // Mean hue: across 0/360 in either direction, and a neutral side.
    EXPECT_EQ(calc.calchDashMDeg(350.0, 30.0, 1.0, 1.0), 10.0);
    // The hues are 200 apart, so the plain mean 200 would lie on the far side of the circle: (400
    // - 360) / 2 = 20.
    EXPECT_EQ(calc.calchDashMDeg(100.0, 300.0, 1.0, 1.0), 20.0);
    // Only 100 apart, so the plain mean holds although the sum, 500, is above 360.
    EXPECT_EQ(calc.calchDashMDeg(200.0, 300.0, 1.0, 1.0), 250.0);
    // With one chroma zero the mean is the sum of the hues, 116, not half of it.
    EXPECT_EQ(calc.calchDashMDeg(0.0, 116.0, 0.0, 2.2), 116.0);
    // The neutral pair of the data set gives the same result whichever side is grey, and
    // no hue difference enters: only lightness and chroma.
    const double grey[3] = {50.0, 0.0, 0.0};
    const double same[3] = {50.0, 0.0, 0.0};
    EXPECT_EQ(CaluculateDeltaE00(grey, same), 0.0);
    const double greyLighter[3] = {62.0, 0.0, 0.0};
    // One hue from each quadrant, so both signs of a and b occur.
    for (const double hue : {10.0, 100.0, 200.0, 300.0}) {
        SCOPED_TRACE(hue);
        const double rad = hue * std::numbers::pi / 180.0;
        const double colour[3] = {50.0, 20.0 * std::cos(rad), 20.0 * std::sin(rad)};
        // G, a' and C' as the standard forms them; with C'1 = 0, dH' = 0 and R_T drops out.
        const double c7 = std::pow(10.0, 7);
        // The chromas are 0 and 20, mean 10, hence 10^7 above; 6103515625 is 25^7. g comes to
        // about 0.48.
        const double g = 0.5 * (1.0 - std::sqrt(c7 / (c7 + 6103515625.0)));
        const double cDash = std::hypot((1.0 + g) * colour[1], colour[2]);
        // 56 is the mean of the lightnesses 62 and 50.
        const double dL = 12.0 / CCIEDE00::calcSl(56.0);
        // The grey side has no chroma, so the mean chroma in the weight is cDash / 2.
        const double dC = cDash / (1.0 + 0.045 * cDash / 2.0);
        const double expected = std::sqrt(dL * dL + dC * dC);
        EXPECT_NEAR(CaluculateDeltaE00(greyLighter, colour), expected, 1e-12);
        EXPECT_NEAR(CaluculateDeltaE00(colour, greyLighter), expected, 1e-12);
    }
}

TEST(CIEDE2000, IdenticalColoursAndNullArguments) {
    const double lab[3] = {61.2, -12.5, 33.0};
    EXPECT_EQ(CaluculateDeltaE00(lab, lab), 0.0);
    EXPECT_EQ(CaluculateDeltaE(lab, lab), 0.0);
    // A null colour yields -1, which no real distance can be.
    EXPECT_EQ(CaluculateDeltaE00(nullptr, lab), -1.0);
    EXPECT_EQ(CaluculateDeltaE(lab, nullptr), -1.0);
}

TEST(CIE1976, EuclideanDistance) {
    const double a[3] = {50.0, 3.0, -4.0};
    const double b[3] = {52.0, 6.0, 2.0};
    EXPECT_DOUBLE_EQ(CaluculateDeltaE(a, b), 7.0); // 2, 3, 6
}

// Holds the input pairs and a preset record for the batch tests.
class GetDeltaETest : public ::testing::Test {
protected:
    // Two pairs: CIE 1976 differences 7 and 0.
    const double first[6] = {50.0, 3.0, -4.0, 20.0, 1.0, 1.0};
    const double second[6] = {52.0, 6.0, 2.0, 20.0, 1.0, 1.0};
    // Presets average and maximum to values these pairs cannot produce, so a write is noticed. The
    // per-pair array is left for the test to attach.
    DeltaEResult Untouched() {
        DeltaEResult r;
        r.formula = 0;
        r.count = 2;
        r.average = 123.0;
        r.maximum = 456.0;
        return r;
    }
};

TEST_F(GetDeltaETest, AverageMaximumAndPerPair) {
    double perPair[2] = {-5.0, -5.0};
    DeltaEResult r = Untouched();
    r.perPair = perPair;
    ASSERT_EQ(GetDeltaE(first, second, &r), kCoreOK);
    // (7 + 0) / 2 = 3.5.
    EXPECT_DOUBLE_EQ(r.average, 3.5);
    EXPECT_DOUBLE_EQ(r.maximum, 7.0);
    EXPECT_DOUBLE_EQ(perPair[0], 7.0);
    EXPECT_DOUBLE_EQ(perPair[1], 0.0);

    r.formula = kDeltaE00;
    // The comma expression sets the count to 1 before the record is passed. lab1 and lab2 hold one
    // colour each, so the earlier count of 2 would read past them. The per-pair array is still
    // attached, and its first entry is overwritten.
    ASSERT_EQ(GetDeltaE(kSharma[0].lab1, kSharma[0].lab2, (r.count = 1, &r)), kCoreOK);
    EXPECT_NEAR(r.average, 2.0425, 5e-5);
    EXPECT_NEAR(perPair[0], 2.0425, 5e-5);
}

TEST_F(GetDeltaETest, InvalidRequestsLeaveTheRecordUntouched) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The bad value sits in the first pair while the second is valid.
    const double withNan[6] = {50.0, nan, 0.0, 20.0, 1.0, 1.0};
    struct Case {
        const char* name;
        const double* a;
        const double* b;
        int32_t count;
        uint32_t formula;
    };
    const Case cases[] = {
        {"count 0", first, second, 0, 0},      {"count -1", first, second, -1, 0},
        {"formula 2", first, second, 2, 2},    {"null first", nullptr, second, 2, 0},
        {"null second", first, nullptr, 2, 1}, {"not a number", withNan, second, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double perPair[2] = {-5.0, -5.0};
        DeltaEResult r = Untouched();
        // These must follow the preset, which sets count 2 and formula 0 itself.
        r.count = c.count;
        r.formula = c.formula;
        r.perPair = perPair;
        EXPECT_EQ(GetDeltaE(c.a, c.b, &r), kDeltaEInvalid);
        EXPECT_EQ(r.average, 123.0);
        EXPECT_EQ(r.maximum, 456.0);
        // Still -5: a refused request must not leave a partial result in the caller's array
        // either.
        EXPECT_EQ(perPair[0], -5.0);
    }
    // Without a record there is nowhere to report to, so only the return code can be checked.
    EXPECT_EQ(GetDeltaE(first, second, nullptr), kDeltaEInvalid);
}

} // namespace
} // namespace hl
