// The printer model: coverage counted from the dot planes, dot gain, inks adding up in L*a*b*,
// and the repeatable measurement noise.
#include "simprint/SimulatedPrint.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace hl::simprint {
namespace {

// A page of `width` x `height` dots whose plane `code` holds `value` in every `every`-th dot.
jobdecode::DecodedJob Page(int32_t code, uint8_t value, int32_t every, int32_t width = 40,
                           int32_t height = 20) {
    jobdecode::DecodedJob job;
    job.h_res = 1440;
    job.v_res = 720;
    jobdecode::DotPlane& plane = job.planes[code];
    for (int32_t y = 0; y < height; ++y) {
        std::vector<uint8_t>& row = plane.rows[y];
        row.assign(static_cast<size_t>(width), 0);
        for (int32_t x = 0; x < width; x += every) {
            row[static_cast<size_t>(x)] = value;
        }
    }
    return job;
}

PrinterParameters TwoInks(double gain) {
    PrinterParameters p;
    p.paper = {95.0, 0.0, -2.0};
    p.inks = {{0x02, 1, {55.0, -37.0, -50.0}, gain}, {0x01, 2, {48.0, 74.0, -3.0}, 0.0}};
    return p;
}

TEST(SimulatedPrint, CoverageFollowsTheDotsAndTheirSizes) {
    struct Case {
        uint8_t value;
        int32_t every;
        double expected;
    } const cases[] = {{3, 1, 1.0}, {3, 2, 0.5}, {2, 1, 0.6}, {1, 4, 0.075}, {0, 1, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.value) << " every " << c.every);
        const auto job = Page(0x02, c.value, c.every);
        const SimulatedPrint print(job, TwoInks(0.0));
        const auto cover = print.coverage({0, 0, 40, 20});
        ASSERT_EQ(cover.size(), 2u);
        EXPECT_DOUBLE_EQ(cover[0], c.expected);
        EXPECT_DOUBLE_EQ(cover[1], 0.0); // magenta has no plane in the job
    }
    // Outside the rows and columns the job holds there is nothing; an empty area covers
    // nothing.
    const auto job = Page(0x02, 3, 1);
    const SimulatedPrint print(job, TwoInks(0.0));
    EXPECT_DOUBLE_EQ(print.coverage({0, 10, 40, 30})[0], 0.5);
    EXPECT_DOUBLE_EQ(print.coverage({20, 0, 60, 20})[0], 0.5);
    EXPECT_DOUBLE_EQ(print.coverage({5, 5, 5, 9})[0], 0.0);
}

TEST(SimulatedPrint, DotGainSpreadsHalfCoverageMost) {
    const auto job = Page(0x02, 3, 2); // half covered
    const PrinterParameters p = TwoInks(0.2);
    const SimulatedPrint print(job, p);
    const Lab lab = print.colour({0, 0, 40, 20});
    // 0.5 + 4 x 0.2 x 0.25 = 0.7 of the way from the paper to the solid.
    for (size_t c = 0; c < 3; ++c) {
        EXPECT_NEAR(lab[c], p.paper[c] + 0.7 * (p.inks[0].solid[c] - p.paper[c]), 1e-9);
    }
    // Full coverage is the solid whatever the gain; no coverage the paper.
    const auto full = Page(0x02, 3, 1);
    const Lab solid = SimulatedPrint(full, p).colour({0, 0, 40, 20});
    for (size_t c = 0; c < 3; ++c) {
        EXPECT_NEAR(solid[c], p.inks[0].solid[c], 1e-9);
    }
    const Lab paper = print.colour({0, 30, 40, 40});
    EXPECT_EQ(paper, p.paper);
}

TEST(SimulatedPrint, InksAddTheirDifferencesFromThePaper) {
    auto job = Page(0x02, 3, 2);
    job.planes[0x01] = Page(0x01, 3, 4).planes[0x01];
    const PrinterParameters p = TwoInks(0.0);
    const Lab lab = SimulatedPrint(job, p).colour({0, 0, 40, 20});
    for (size_t c = 0; c < 3; ++c) {
        const double expected = p.paper[c] + 0.5 * (p.inks[0].solid[c] - p.paper[c]) +
                                0.25 * (p.inks[1].solid[c] - p.paper[c]);
        EXPECT_NEAR(lab[c], expected, 1e-9);
    }
}

TEST(SimulatedPrint, NoiseIsRepeatableAndSmall) {
    MeasurementNoise a(7), b(7), c(8);
    double sum = 0.0, squares = 0.0;
    bool differs = false;
    constexpr int kCount = 20000;
    for (int i = 0; i < kCount; ++i) {
        const double v = a.gaussian();
        ASSERT_EQ(v, b.gaussian());
        differs = differs || v != c.gaussian();
        sum += v;
        squares += v * v;
    }
    EXPECT_TRUE(differs);
    EXPECT_NEAR(sum / kCount, 0.0, 0.03);
    EXPECT_NEAR(std::sqrt(squares / kCount), 1.0, 0.03);

    const auto job = Page(0x02, 3, 2);
    PrinterParameters p = TwoInks(0.0);
    p.noise = 0.05;
    const SimulatedPrint print(job, p);
    MeasurementNoise n1(3), n2(3);
    const Lab exact = print.colour({0, 0, 40, 20});
    const Lab m1 = print.measure({0, 0, 40, 20}, n1);
    EXPECT_EQ(m1, print.measure({0, 0, 40, 20}, n2));
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(m1[k], exact[k], 0.3);
    }
}

// The drifted printer is off its reference where calibration can act: more gain and
// stronger solids along the same line from the paper, never a different hue.
TEST(SimulatedPrint, DriftedPrinterIsOffTheReferenceAlongEachInksLine) {
    const PrinterParameters ref = ReferencePrinter();
    const PrinterParameters drift = DriftedPrinter(1);
    ASSERT_EQ(ref.inks.size(), 10u);
    ASSERT_EQ(drift.inks.size(), 10u);
    EXPECT_EQ(drift.paper, ref.paper);
    int gained = 0, stronger = 0;
    for (size_t k = 0; k < ref.inks.size(); ++k) {
        const SimInk& r = ref.inks[k];
        const SimInk& d = drift.inks[k];
        EXPECT_EQ(r.colourCode, d.colourCode);
        gained += d.dotGain > 0.12;
        Lab dr, dd;
        for (size_t c = 0; c < 3; ++c) {
            dr[c] = r.solid[c] - ref.paper[c];
            dd[c] = d.solid[c] - ref.paper[c];
        }
        const double ratio = dd[0] / dr[0];
        stronger += ratio > 1.01;
        for (size_t c = 1; c < 3; ++c) {
            EXPECT_NEAR(dd[c], dr[c] * ratio, 1e-9) << k;
        }
    }
    EXPECT_GE(gained, 3);
    EXPECT_GE(stronger, 2);
    EXPECT_GT(drift.noise, 0.0);
}

// Each plane of the reference printer prints, at full coverage with large dots, the solid the
// instrument plug-ins' glossy targets end at for its ink (their solid table by ink code, on the
// reference glossy paper, which holds the whole gamut): the ten-ink models' dark yellow and red
// (generation A's engine codes 14 and 15) on planes 0x0A and 0x0B as well as the eight inks.
TEST(SimulatedPrint, ReferencePlanesPrintTheTargetsSolids) {
    struct Case {
        int32_t colourCode;
        int32_t inkCode;
        Lab solid;
    };
    const Case cases[] = {
        {0x00, 0, {16.0, 0.5, 0.5}},   {0x02, 1, {55.0, -37.0, -50.0}},
        {0x01, 2, {48.0, 74.0, -3.0}}, {0x04, 3, {89.0, -5.0, 93.0}},
        {0x10, 7, {55.0, 0.0, 0.5}},   {0x30, 11, {75.0, 0.0, 0.0}},
        {0x0A, 14, {80.0, 5.0, 80.0}}, {0x0B, 15, {50.0, 65.0, 50.0}},
    };
    const PrinterParameters ref = ReferencePrinter();
    for (const Case& c : cases) {
        SCOPED_TRACE("colour code " + std::to_string(c.colourCode));
        const jobdecode::DecodedJob page = Page(c.colourCode, 3, 1);
        const SimulatedPrint print(page, ref);
        const Lab lab = print.colour({0, 0, 40, 20});
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(lab[k], c.solid[k], 1e-9);
        }
        const auto ink = std::find_if(ref.inks.begin(), ref.inks.end(), [&](const SimInk& i) {
            return i.colourCode == c.colourCode;
        });
        ASSERT_NE(ink, ref.inks.end());
        EXPECT_EQ(ink->inkCode, c.inkCode);
    }
}

} // namespace
} // namespace hl::simprint
