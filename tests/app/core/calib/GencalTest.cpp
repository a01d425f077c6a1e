#include "calib/Gencal.h"

#include "SyntheticPrinter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <thread>

namespace hl {
namespace {

using test::MakeChart;

const int32_t kInkCodes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

int32_t InkTypeFor(int32_t inks) {
    switch (inks) {
    case 3:
        return 0;
    case 4:
        return 1;
    case 6:
        return 2;
    case 7:
        return 3;
    case 10:
        return 5;
    default:
        return 4;
    }
}

TEST(GencalClosedLoop, TablesBringThePrinterCloserToTheTarget) {
    for (int32_t inks : {4, 10}) {
        SCOPED_TRACE(inks);
        const auto chart = MakeChart(inks);
        CGencal gencal;
        const ThresholdInfo thresholds{};
        ASSERT_EQ(gencal.Generate(InkTypeFor(inks), kInkCodes, 16, chart.patches,
                                  chart.grad.data(), chart.targetLab.data(), chart.grad.data(),
                                  chart.sampleLab.data(), &thresholds),
                  CGencal::kOk);
        EXPECT_GE(gencal.GetAveDeltaE(), 0.0);
        std::vector<uint16_t> tables(static_cast<size_t>(inks) * 256);
        ASSERT_EQ(gencal.GetGenTable(tables.data(), tables.size() * 2), CGencal::kOk);

        const auto models = test::SyntheticInks(inks);
        for (int32_t ink = 0; ink < inks; ++ink) {
            SCOPED_TRACE(ink);
            // Where the printer's colour path does not pass through the target colour,
            // even the best level leaves a distance: compare with that optimum.
            double without = 0.0;
            double with = 0.0;
            double optimum = 0.0;
            for (int32_t x = 0; x < 256; ++x) {
                const auto target = test::TargetColour(models[ink], x);
                const double level = tables[ink * 256 + x] / 16.0;
                without += test::Distance(test::PrinterColour(models[ink], x), target);
                with += test::Distance(test::PrinterColour(models[ink], level), target);
                double best = 1e9;
                for (int32_t y = 0; y <= 255 * 16; ++y) {
                    best = std::min(best, test::Distance(
                                              test::PrinterColour(models[ink], y / 16.0), target));
                }
                optimum += best;
            }
            without /= 256;
            with /= 256;
            optimum /= 256;
            EXPECT_GT(without, 3.0);
            EXPECT_LT(with, without / 4);
            EXPECT_LT(with, optimum + 0.05);
            // The table rises with the level.
            for (int32_t x = 1; x < 256; ++x) {
                EXPECT_GE(tables[ink * 256 + x], tables[ink * 256 + x - 1]) << x;
            }
        }
    }
}

} // namespace
} // namespace hl
