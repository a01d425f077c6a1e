#include "calib/CalibTable.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numeric>
#include <random>

namespace hl {
namespace {

// ---------------------------------------------------------------------------------------
// Nearest-colour match against the plain full scan.

// The match exactly as defined: scan j upwards from 1, take j only when strictly nearer,
// starting from distance 1000 and j = 1.
double PlainGentable(const double* f, const double* g, int32_t* table, int32_t G, int32_t limit) {
    table[0] = 0;
    table[1] = 1;
    double sum = 0.0;
    for (int32_t i = 2; i < G; ++i) {
        double best = 1000.0;
        int32_t bestJ = 1;
        for (int32_t j = 1; j < G; ++j) {
            const double dL = f[3 * i] - g[3 * j];
            const double da = f[3 * i + 1] - g[3 * j + 1];
            const double db = f[3 * i + 2] - g[3 * j + 2];
            const double d = std::sqrt(dL * dL + da * da + db * db);
            if (d < best) {
                best = d;
                bestJ = j;
            }
        }
        table[i] = bestJ;
        if (bestJ > limit) {
            const double dL = f[3 * i] - g[3 * limit];
            const double da = f[3 * i + 1] - g[3 * limit + 1];
            const double db = f[3 * i + 2] - g[3 * limit + 2];
            best = std::sqrt(dL * dL + da * da + db * db);
        }
        sum += best;
    }
    return sum / (G - 2);
}

struct MatchCase {
    const char* name;
    int32_t P;
    double step;          // > 0: coordinates on a coarse grid, so exact ties are frequent
    double spread;        // range of the random coordinates
    bool oddValues;       // sprinkle not-a-number, infinite and far-away values
    double offLine = 0.0; // > 0: target on a straight line, sample bent and this far off it
};

TEST(Gentable, SameTablesAsThePlainScan) {
    const MatchCase cases[] = {
        {"smooth curves", 16, 0.0, 0.0, false},
        {"random cloud", 2, 0.0, 60.0, false},
        {"coarse grid with ties", 4, 1.0, 4.0, false},
        {"all equal", 1, 1.0, 0.0, false},
        {"odd values", 2, 0.5, 10.0, true},
        {"samples 3 off the target line", 16, 0.0, 0.0, false, 3.0},
        {"samples 10 off the target line", 16, 0.0, 0.0, false, 10.0},
    };
    std::mt19937 rng(20240611);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t G = 256 * c.P;
        std::vector<double> f(static_cast<size_t>(G) * 3);
        std::vector<double> g(static_cast<size_t>(G) * 3);
        std::uniform_real_distribution<double> uni(0.0, 1.0);
        for (int32_t i = 0; i < G; ++i) {
            for (int k = 0; k < 3; ++k) {
                double fv;
                double gv;
                if (c.offLine > 0.0) {
                    // Paper (95, 0, -2) to a solid (48, 74, -3); the sample follows a bent
                    // response and lies off the line in the a*-b* plane, with a little noise.
                    const double paper[3] = {95.0, 0.0, -2.0};
                    const double line[3] = {-47.0, 74.0, -1.0};
                    const double normal[3] = {0.0, -1.0 / std::hypot(1.0, 74.0),
                                              -74.0 / std::hypot(1.0, 74.0)};
                    const double t = static_cast<double>(i) / G;
                    const double bent =
                        (1.0 - std::exp(-2.2 * std::pow(t, 1.3))) / (1.0 - std::exp(-2.2));
                    fv = paper[k] + line[k] * std::pow(t, 0.95);
                    gv = paper[k] + line[k] * bent +
                         normal[k] * c.offLine * (1.0 - std::exp(-20.0 * t)) + 0.002 * uni(rng);
                } else if (c.spread == 0.0 && c.step == 0.0) {
                    // Two bent tone curves with a little noise.
                    const double t = static_cast<double>(i) / G;
                    fv = 95.0 - 60.0 * t + (k - 1) * 30.0 * t + 0.01 * uni(rng);
                    gv = 95.0 - 60.0 * std::sqrt(t) + (k - 1) * 28.0 * t * t + 0.01 * uni(rng);
                } else {
                    fv = c.spread * uni(rng);
                    gv = c.spread * uni(rng);
                    if (c.step > 0.0) {
                        fv = std::round(fv / c.step) * c.step;
                        gv = std::round(gv / c.step) * c.step;
                    }
                }
                f[3 * i + k] = fv;
                g[3 * i + k] = gv;
            }
        }
        if (c.oddValues) {
            const double nan = std::numeric_limits<double>::quiet_NaN();
            const double inf = std::numeric_limits<double>::infinity();
            for (int32_t i = 5; i < G; i += 37) {
                g[3 * i + i % 3] = nan;
                f[3 * (i + 3) + i % 3] = i % 2 ? nan : -inf;
                g[3 * (i + 7) + (i + 1) % 3] = inf;
            }
            // Exactly 1000 away from everything else: never nearer than the start value.
            f[3 * 9] = 1000.0 + 5.0;
            f[3 * 9 + 1] = 0.0;
            f[3 * 9 + 2] = 0.0;
        }
        const int32_t limit = 255 * c.P;
        std::vector<int32_t> expected(static_cast<size_t>(G), -7);
        std::vector<int32_t> actual(static_cast<size_t>(G), -7);
        const double expectedAverage = PlainGentable(f.data(), g.data(), expected.data(), G, limit);
        double average = -1.0;
        ASSERT_EQ(gentable(f.data(), g.data(), actual.data(), G, 3, limit, &average), 0);
        EXPECT_EQ(actual, expected);
        EXPECT_DOUBLE_EQ(average, expectedAverage);
    }
}

TEST(Gentable, LowestIndexWinsATieAndNothingWithin1000KeepsOne) {
    const int32_t G = 256;
    std::vector<double> f(G * 3, 50.0);
    std::vector<double> g(G * 3, 0.0); // every sample point 86.6 away
    // Sample 40 and 200 both match target 10 exactly.
    for (int k = 0; k < 3; ++k) {
        f[3 * 10 + k] = 7.0;
        g[3 * 200 + k] = 7.0;
        g[3 * 40 + k] = 7.0;
    }
    // Target 11 is exactly 1000 away from the nearest sample points (40 and 200).
    f[3 * 11] = 1007.0;
    f[3 * 11 + 1] = 7.0;
    f[3 * 11 + 2] = 7.0;
    std::vector<int32_t> table(G);
    double average = 0.0;
    gentable(f.data(), g.data(), table.data(), G, 3, 255, &average);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[1], 1);
    EXPECT_EQ(table[10], 40);
    EXPECT_EQ(table[11], 1);
    EXPECT_EQ(table[12], 40);
}

TEST(Gentable, ALowerPointAtARoundedTieWinsOverASmallerSquare) {
    // Seen from the origin, the two points' squared distances differ in the last bit but
    // their square roots are the same double: the lower index must win, as in the plain scan,
    // although the higher one has the smaller square.
    const int32_t G = 64;
    std::vector<double> f(G * 3, 0.0);
    std::vector<double> g(G * 3, 0.0);
    for (int32_t j = 0; j < G; ++j) {
        g[3 * j] = 500.0 + j; // far from everything
    }
    const double x = 5.9518585083675655;
    const double larger[3] = {x, 0.0, 5.632687675887857};
    const double smaller[3] = {x, 0.0, 5.632687675887856};
    std::copy(larger, larger + 3, &g[3 * 10]);
    std::copy(smaller, smaller + 3, &g[3 * 20]);
    const auto square = [](const double* p) { return p[0] * p[0] + p[1] * p[1] + p[2] * p[2]; };
    ASSERT_LT(square(smaller), square(larger));
    ASSERT_EQ(std::sqrt(square(smaller)), std::sqrt(square(larger)));

    std::vector<int32_t> expected(G);
    std::vector<int32_t> actual(G);
    const double expectedAverage = PlainGentable(f.data(), g.data(), expected.data(), G, G - 1);
    double average = -1.0;
    gentable(f.data(), g.data(), actual.data(), G, 3, G - 1, &average);
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(actual[2], 10);
    EXPECT_EQ(actual[G - 1], 10);
    EXPECT_DOUBLE_EQ(average, expectedAverage);
}

// ---------------------------------------------------------------------------------------
// Upper-end repair.

std::vector<int32_t> Ramp(int32_t slope, int32_t offset = 0) {
    std::vector<int32_t> v(256);
    for (int32_t x = 0; x < 256; ++x) {
        v[x] = slope * x + offset;
    }
    return v;
}

TEST(FixCalibCurve, RepairsOnlyTheFirstBreakFrom130On) {
    struct Case {
        const char* name;
        int32_t at;    // position of the changed step
        int32_t shift; // added to every value from `at` on
        bool repaired;
    };
    // Steps of 8 plus the shift: 8 + 88 = 96 is a break, 8 + 87 = 95 is not.
    const Case cases[] = {
        {"even rise", 200, 0, false},    {"step 95", 150, 87, false},
        {"step 96", 150, 88, true},      {"fall at 200", 200, -9, true},
        {"fall at 129", 129, -9, false}, {"fall at 130", 130, -9, true},
        {"fall at 255", 255, -9, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = Ramp(8);
        for (int32_t x = c.at; x < 256; ++x) {
            v[x] += c.shift;
        }
        const auto before = v;
        EXPECT_EQ(fixCalibCurve(v.data(), 256, 16), 0);
        if (!c.repaired) {
            EXPECT_EQ(v, before);
            continue;
        }
        EXPECT_NE(v, before);
        for (int32_t x = 0; x <= c.at - 3; ++x) {
            ASSERT_EQ(v[x], before[x]) << x;
        }
        for (int32_t x = 1; x < 256; ++x) {
            EXPECT_GE(v[x], v[x - 1]) << x;
        }
    }
}

TEST(FixCalibCurve, RewritesAlongTheFittedLine) {
    // A dip at the middle of the fitted range (x = 145..255) leaves the slope at 10 and
    // only lowers the line; the line is then moved through v[199] = 1990.
    auto v = Ramp(10);
    v[200] = 1890;
    fixCalibCurve(v.data(), 256, 16);
    for (int32_t x = 0; x <= 197; ++x) {
        ASSERT_EQ(v[x], 10 * x);
    }
    // From v[197] = 1970 towards 2010 at x = 201, in quarters; then the line itself.
    EXPECT_NEAR(v[198], 1980, 1);
    EXPECT_NEAR(v[199], 1990, 1);
    EXPECT_NEAR(v[200], 2000, 1);
    for (int32_t x = 201; x < 256; ++x) {
        EXPECT_NEAR(v[x], std::min(10 * x, 4080), 1) << x;
    }
}

TEST(FixCalibCurve, ThresholdFollowsThePrecision) {
    // floor(256 x P x 6 / 255): 96 for P = 16, 6 for P = 1.
    auto v = Ramp(1);
    for (int32_t x = 180; x < 256; ++x) {
        v[x] += 4; // step of 5 at 180: no break for P = 1
    }
    auto w = v;
    fixCalibCurve(w.data(), 256, 1);
    EXPECT_EQ(w, v);
    v[180] += 1; // step of 6
    w = v;
    fixCalibCurve(w.data(), 256, 1);
    EXPECT_NE(w, v);
}

TEST(CalcKinji, LeastSquaresLine) {
    const double points[] = {0, 1, 1, 3, 2, 5, 3, 7.5};
    double line[2];
    ASSERT_EQ(calcKinji(points, line, 4), 0);
    EXPECT_NEAR(line[1], 2.15, 1e-12);
    EXPECT_NEAR(line[0], 0.9, 1e-12);
}

// ---------------------------------------------------------------------------------------
// Curve steps.

TEST(SectionMonoCheck, FlagsReversalsAboveOneUnit) {
    const int32_t P = 1;
    const int32_t G = 256;
    const int32_t knots[] = {0, 100, 200, 255};
    struct Case {
        const char* name;
        int32_t at;   // grid point of a disturbance
        double value; // added to the curve from `at` on
        double slope; // of the undisturbed curve
        int expected; // flagged section, or 0
    };
    const Case cases[] = {
        {"smooth rise", 0, 0.0, 0.25, 0},
        {"step of -1.0 while rising", 150, -1.25, 0.25, 0},
        {"step of -1.125 while rising", 150, -1.375, 0.25, 2},
        {"step of 1.25 while falling", 50, 1.5, -0.25, 1},
        {"drop of 5 while falling", 50, -5.0, -0.25, 0},
        {"step of 1.875 in the last section", 230, 2.0, -0.125, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> curve(G);
        for (int32_t i = 0; i < G; ++i) {
            curve[i] = 50.0 + c.slope * i + (i >= c.at && c.at > 0 ? c.value : 0.0);
        }
        uint8_t flags[4] = {9, 9, 9, 9};
        const bool any = Section_Mono_Check(curve.data(), G, knots, 4, P, flags);
        EXPECT_EQ(any, c.expected != 0);
        for (int j = 1; j < 4; ++j) {
            EXPECT_EQ(flags[j], j == c.expected ? 1 : 0) << j;
        }
    }
    // A flat start takes the direction of the first change.
    std::vector<double> flatThenFalling(G, 10.0);
    for (int32_t i = 20; i < G; ++i) {
        flatThenFalling[i] = 10.0 - 0.5 * (i - 20);
    }
    flatThenFalling[60] += 1.6; // a rise of 2.1 after a fall: flagged
    uint8_t flags[4];
    EXPECT_TRUE(Section_Mono_Check(flatThenFalling.data(), G, knots, 4, P, flags));
    EXPECT_EQ(flags[1], 1);
}

TEST(Spline, NaturalCubicSpline) {
    // A straight line is reproduced exactly, second derivatives zero.
    const double x[] = {0.0, 10.0, 25.0, 40.0};
    const double line[] = {1.0, 3.0, 6.0, 9.0};
    double z[4];
    maketable(x, line, z, 4);
    for (double v : z) {
        EXPECT_NEAR(v, 0.0, 1e-15);
    }
    EXPECT_NEAR(spline(17.5, x, line, z, 4), 4.5, 1e-12);
    // Three knots (0,0), (1,1), (2,0): y'' at the middle is -3, z = y''/6 = -0.5, and the
    // curve at 0.5 is 0.6875.
    const double x3[] = {0.0, 1.0, 2.0};
    const double y3[] = {0.0, 1.0, 0.0};
    double z3[3];
    maketable(x3, y3, z3, 3);
    EXPECT_NEAR(z3[1], -0.5, 1e-15);
    EXPECT_NEAR(spline(0.5, x3, y3, z3, 3), 0.6875, 1e-15);
    EXPECT_NEAR(spline(1.5, x3, y3, z3, 3), 0.6875, 1e-15);
    // Beyond the ends the end intervals continue.
    EXPECT_NEAR(spline(-1.0, x3, y3, z3, 3), -1.5 + 0.5, 1e-12);
}

TEST(GaussMethod, FitsAPolynomialOfDegreeSeven) {
    // Values of a polynomial of degree 7 on the level scale are reproduced.
    const auto p = [](double x) {
        const double t = x / 255.0;
        return 90.0 - 40.0 * t + 30.0 * t * t * t - 12.0 * std::pow(t, 7);
    };
    std::vector<double> xs;
    std::vector<double> ys;
    for (int32_t level = 0; level <= 255; level += 17) {
        xs.push_back(level);
        ys.push_back(p(level));
    }
    double coef[8];
    ASSERT_EQ(gauss_Method(xs.data(), ys.data(), static_cast<int32_t>(xs.size()), 8, coef), 0);
    for (double x = 0.0; x <= 255.0; x += 5.0) {
        double v = 0.0;
        for (int e = 7; e >= 0; --e) {
            v = v * x + coef[e];
        }
        EXPECT_NEAR(v, p(x), 1e-3) << x;
    }
}

TEST(Interpolate, NeedsEightDistinctLevelsAndToleratesRepeatedLevels) {
    const int32_t P = 4;
    std::vector<double> curve(256 * P * 3, -1.0);
    // Seven distinct levels (0 counted), one repeated: refused.
    const int32_t seven[] = {0, 40, 80, 80, 120, 160, 200, 255};
    std::vector<double> lab;
    for (int32_t level : seven) {
        lab.insert(lab.end(), {95.0 - level * 0.2, level * 0.1, -level * 0.05});
    }
    EXPECT_EQ(Interpolate(curve.data(), P, 256, lab.data(), seven, 8, 3, 8), kGencalTooFewLevels);

    // Eight distinct levels with a repeated one and a bend that forces the spline steps.
    const int32_t eight[] = {0, 30, 60, 60, 90, 120, 150, 200, 255};
    lab.clear();
    for (int32_t level : eight) {
        const double t = level / 255.0;
        lab.insert(lab.end(), {95.0 - 70.0 * (1.0 - std::exp(-6.0 * t)), 40.0 * t, 0.0});
    }
    ASSERT_EQ(Interpolate(curve.data(), P, 256, lab.data(), eight, 9, 3, 8), kCoreOK);
    for (double v : curve) {
        ASSERT_TRUE(std::isfinite(v));
    }
    // The curve passes near the measured points and holds its direction.
    for (int k = 0; k < 9; ++k) {
        EXPECT_NEAR(curve[3 * (P * eight[k])], lab[3 * k], 1.5) << eight[k];
    }
    std::vector<double> L(256 * P);
    for (int32_t i = 0; i < 256 * P; ++i) {
        L[i] = curve[3 * i];
    }
    uint8_t flags[8];
    const int32_t knots[] = {0, 30, 60, 90, 120, 150, 200, 255};
    EXPECT_FALSE(Section_Mono_Check(L.data(), 256 * P, knots, 8, P, flags));
}

TEST(Interpolate, PolynomialCurveIsHornersRuleAtEveryGridPoint) {
    // A smooth response keeps the least-squares polynomial; its grid values are exactly those
    // of Horner's rule at l + m / P, one point at a time (however many are computed at once).
    const int32_t P = 3;
    const int32_t levels[] = {0, 20, 45, 70, 100, 130, 160, 190, 220, 255};
    const int32_t n = 10;
    std::vector<double> lab;
    for (int32_t level : levels) {
        const double t = level / 255.0;
        lab.insert(lab.end(), {95.0 - 60.0 * t, 3.0 + 20.0 * t * t, -2.0 - 30.0 * t});
    }
    std::vector<double> curve(256 * P * 3);
    ASSERT_EQ(Interpolate(curve.data(), P, 256, lab.data(), levels, n, 3, 8), kCoreOK);
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        // The fit data: the points and both ends five more times.
        std::vector<double> x(levels, levels + n);
        std::vector<double> y;
        for (int32_t k = 0; k < n; ++k) {
            y.push_back(lab[3 * k + c]);
        }
        for (int k = 0; k < 5; ++k) {
            x.insert(x.begin() + n + k, levels[0]);
            y.insert(y.begin() + n + k, lab[c]);
            x.push_back(levels[n - 1]);
            y.push_back(lab[3 * (n - 1) + c]);
        }
        double coef[8];
        ASSERT_EQ(gauss_Method(x.data(), y.data(), n + 10, 8, coef), 0);
        for (int32_t l = 0; l < 256; ++l) {
            for (int32_t m = 0; m < P; ++m) {
                const double t = l + static_cast<double>(m) / P;
                double v = coef[7];
                for (int e = 6; e >= 0; --e) {
                    v = v * t + coef[e];
                }
                ASSERT_EQ(curve[3 * (P * l + m) + c], v) << l << " " << m;
            }
        }
    }
}

TEST(MesAdjust, PullsNeutralSamplesTowardsTheTargetPaperWhite) {
    // Paper whites: target (95, 1, -3), sample (93, 0, -2): dL 2, da 1, db -1.
    double sample[] = {93.0, 0.0, -2.0, 46.5, 10.0, 150.0};
    const double target[] = {95.0, 1.0, -3.0, 50.0, 10.0, 150.0};
    const double thresholds[] = {100.0, 100.0, 50.0, 50.0};
    ASSERT_EQ(mes_adjust(sample, target, thresholds, 2, 3), 0);
    // Point 1: w = 0.5; a* += 1 x 90 x 0.5 / 100 + 0.5 x 2 x 10 / 50; b* beyond the limit.
    EXPECT_DOUBLE_EQ(sample[3 + 1], 10.0 + 0.45 + 0.2);
    EXPECT_DOUBLE_EQ(sample[3 + 2], 150.0);
    EXPECT_DOUBLE_EQ(sample[3 + 0], 46.5 + 2.0 * 50.0 / 95.0);
    // The paper white itself: w = 1, ends on the target lightness.
    EXPECT_DOUBLE_EQ(sample[0], 95.0);
    EXPECT_DOUBLE_EQ(sample[1], 0.0 + 1.0 * 100.0 / 100.0 + 0.0);
    EXPECT_DOUBLE_EQ(sample[2], -2.0 + (-1.0) * 98.0 / 100.0 + 2.0 * -2.0 / 50.0);
    EXPECT_EQ(mes_adjust(sample, target, thresholds, 2, 4), 1);
}

} // namespace
} // namespace hl
