#include "calib/Gencal.h"

#include "SyntheticPrinter.h"
#include "calib/ColourDifference.h"
#include "foundation/Portability.h"
#include "foundation/WorkerPool.h"
#include "interfaces/MRDEntryProtocol.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numeric>
#include <thread>
#include <utility>

namespace hl {
namespace {

using test::MakeChart;

const int32_t kInkCodes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

TEST(GencalClosedLoop, TablesBringThePrinterCloserToTheTarget) {
    for (int32_t inks : {4, 10}) {
        SCOPED_TRACE(inks);
        const auto chart = MakeChart(inks);
        CGencal gencal;
        const ThresholdInfo thresholds{};
        ASSERT_EQ(gencal.Generate(MRDInkTypeOf(inks), kInkCodes, 16, chart.patches,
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
                    best = std::min(
                        best, test::Distance(test::PrinterColour(models[ink], y / 16.0), target));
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

TEST(Gencal, InkCountFromInkType) {
    const std::pair<int32_t, int32_t> cases[] = {{0, 3}, {1, 4},  {2, 6}, {3, 7},
                                                 {4, 8}, {5, 10}, {6, 8}, {-1, 8}};
    for (const auto& [type, count] : cases) {
        EXPECT_EQ(CGencal::InkNumFromInkType(type), count) << type;
    }
    // Every ink type comes back from its ink count.
    for (int32_t type = 0; type <= 5; ++type) {
        EXPECT_EQ(MRDInkTypeOf(MRDInkCount(type)), type) << type;
    }
}

TEST(Gencal, HeaderOfThreeInksAndAHundredPatches) {
    CGencal gencal;
    const int32_t codes[] = {11, 22, 33};
    ASSERT_EQ(gencal.Initialize(0, codes, 16, 100), CGencal::kOk);
    CALIB_DATA header;
    ASSERT_EQ(gencal.GetCalibHeader(&header), CGencal::kOk);
    std::array<uint32_t, 40> expected{};
    expected[0] = 4446;
    expected[2] = 400;
    expected[4] = 256;
    expected[5] = 12;
    expected[6] = 3;
    expected[8] = 2910;
    expected[9] = 11;
    expected[10] = 3422;
    expected[11] = 22;
    expected[12] = 3934;
    expected[13] = 33;
    EXPECT_EQ(header.words, expected);
    EXPECT_EQ(gencal.GetCalibHeader(nullptr), CGencal::kBadParameter);

    // Stored little-endian word by word.
    const auto bytes = SerializeCalibHeader(header);
    EXPECT_EQ(bytes[0], 0x5E); // 4446 = 0x115E
    EXPECT_EQ(bytes[1], 0x11);
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(bytes[8], 0x90); // 400 = 0x190
    EXPECT_EQ(bytes[9], 0x01);
    EXPECT_EQ(bytes[0x20], 0x5E); // 2910 = 0xB5E
    EXPECT_EQ(bytes[0x21], 0x0B);
    EXPECT_EQ(bytes[0x24], 11);
    EXPECT_EQ(bytes[0x34], 33);
    EXPECT_EQ(bytes[0x9c], 0);
}

class GencalChart : public ::testing::Test {
protected:
    int32_t Run(const test::SyntheticChart& chart, const ThresholdInfo& thresholds = {}) {
        return gencal.Generate(MRDInkTypeOf(chart.inks), kInkCodes, 16, chart.patches,
                               chart.grad.data(), chart.targetLab.data(), chart.grad.data(),
                               chart.sampleLab.data(), &thresholds);
    }
    int32_t Forecast(const test::SyntheticChart& chart) {
        return GetForecastPrecision(&gencal, chart.patches, chart.targetLab.data(),
                                    chart.sampleLab.data());
    }
    CGencal gencal;
};

TEST_F(GencalChart, FailedGenerationsAreForecastAsClassThree) {
    struct Case {
        const char* name;
        void (*change)(test::SyntheticChart&);
    };
    const Case cases[] = {
        // Every patch carries some ink.
        {"no paper white", [](test::SyntheticChart& c) { c.grad[0] = c.grad[3] = c.grad[6] = 9; }},
        // Only paper-white patches: no ink gets a curve, no average exists.
        {"no ink measured",
         [](test::SyntheticChart& c) { std::fill(c.grad.begin(), c.grad.end(), 0); }},
        // The second ink at seven distinct levels only (with the paper white).
        {"too few levels",
         [](test::SyntheticChart& c) {
             for (int32_t p = 0; p < c.patches; ++p) {
                 int32_t& level = c.grad[static_cast<size_t>(p) * 3 + 1];
                 if (level > 96) {
                     level = 96;
                 }
             }
         }},
        {"level 256", [](test::SyntheticChart& c) { c.grad[3 * 10] = 256; }},
        // A measured value that is not a number: no curve, not a table of ones.
        {"not a number", [](test::SyntheticChart& c) { c.sampleLab[3 * 10 + 1] = std::nan(""); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto chart = MakeChart(3);
        c.change(chart);
        EXPECT_EQ(Run(chart), CGencal::kFailed);
        EXPECT_EQ(gencal.GetAveDeltaE(), -1.0);
        EXPECT_EQ(Forecast(chart), 3);
    }
    EXPECT_EQ(GetForecastPrecision(nullptr, 1, nullptr, nullptr), 3);
}

TEST_F(GencalChart, DegenerateMeasurementsFail) {
    // Layout of the chart: 3 paper whites, then 16 patches per ink, levels rising.
    struct Case {
        const char* name;
        void (*change)(test::SyntheticChart&);
    };
    const Case cases[] = {
        // The second ink printed nothing: every patch measures as the paper.
        {"ink measures as paper",
         [](test::SyntheticChart& c) {
             for (int32_t step = 0; step < 16; ++step) {
                 const size_t p = static_cast<size_t>(3 + 16 + step);
                 std::copy(test::kPaper.begin(), test::kPaper.end(), c.sampleLab.begin() + p * 3);
             }
         }},
        // Every value the same on both sides: no ink changes the colour.
        {"all values equal",
         [](test::SyntheticChart& c) {
             for (size_t v = 0; v < c.targetLab.size(); ++v) {
                 c.targetLab[v] = c.sampleLab[v] = v % 3 == 0 ? 50.0 : 0.0;
             }
         }},
        // The reference of the second ink is flat: nothing to calibrate towards.
        {"target ink flat",
         [](test::SyntheticChart& c) {
             for (int32_t step = 0; step < 16; ++step) {
                 const size_t p = static_cast<size_t>(3 + 16 + step);
                 std::copy(test::kPaper.begin(), test::kPaper.end(), c.targetLab.begin() + p * 3);
             }
         }},
        // The third ink's response runs backwards: the lowest level measures as the solid.
        {"ink runs backwards",
         [](test::SyntheticChart& c) {
             for (int32_t step = 0; step < 8; ++step) {
                 const auto a = static_cast<size_t>(3 + 32 + step) * 3;
                 const auto b = static_cast<size_t>(3 + 32 + 15 - step) * 3;
                 std::swap_ranges(c.sampleLab.begin() + a, c.sampleLab.begin() + a + 3,
                                  c.sampleLab.begin() + b);
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto chart = MakeChart(3);
        c.change(chart);
        EXPECT_EQ(Run(chart), CGencal::kFailed);
        EXPECT_EQ(gencal.GetAveDeltaE(), -1.0);
        EXPECT_EQ(Forecast(chart), 3);
        GenerationInput input;
        input.inkType = 0;
        input.inkCodes = std::span<const int32_t>(kInkCodes, 3);
        input.patchCount = chart.patches;
        input.grad = chart.grad.data();
        input.targetLab = chart.targetLab.data();
        input.sampleLab = chart.sampleLab.data();
        CALIB_DATA header;
        std::vector<uint16_t> tables;
        EXPECT_EQ(DoGenerate(input, header, tables), 3);
    }
}

TEST_F(GencalChart, IdealCmykTargetsAreCalibrated) {
    // A CMYK printer measured against the references of an ideal device: every ink moves the
    // colour far from the paper, but the targets start from an ideal white and leave the
    // printer's colours, and the paper-white correction moves the light tints near the paper.
    // The nearest match then steps back here and there; that is no missing response.
    // Layout of the chart: 4 paper whites, then 20 patches per ink, levels rising.
    const auto chart = test::MakeIdealCmykChart();
    const auto patch = [](int32_t ink, int32_t step) {
        return static_cast<size_t>(4 + 20 * ink + step);
    };
    for (int32_t ink = 0; ink < 4; ++ink) {
        EXPECT_GT(CaluculateDeltaE00(test::kPaper.data(), &chart.sampleLab[patch(ink, 19) * 3]),
                  30.0)
            << ink;
    }
    const ThresholdInfo corrections[] = {
        {},
        {0.0, 0.0, 50.0, 50.0},
        {3.0, 5.0, 2.0, 4.0},
        {10.0, 10.0, 2.0, 2.0},
        {20.0, 20.0, 3.0, 3.0},
    };
    const auto models = test::SyntheticInks(4);
    for (const ThresholdInfo& t : corrections) {
        SCOPED_TRACE(testing::Message() << t.ct_paper_a << " " << t.ct_paper_b << " "
                                        << t.ct_stand_a << " " << t.ct_stand_b);
        ASSERT_EQ(Run(chart, t), CGencal::kOk);
        EXPECT_GE(gencal.GetAveDeltaE(), 0.0);
        EXPECT_LT(Forecast(chart), 3);
        std::vector<uint16_t> tables(4 * 256);
        ASSERT_EQ(gencal.GetGenTable(tables.data(), tables.size() * 2), CGencal::kOk);
        if (t.ct_stand_a != 0.0) {
            continue;
        }
        // Uncorrected, the tables bring the printer nearer to the ideal colours.
        for (int32_t ink = 0; ink < 4; ++ink) {
            double without = 0.0;
            double with = 0.0;
            for (int32_t x = 0; x < 256; ++x) {
                const auto target = test::IdealCmykColour(ink, x);
                without += test::Distance(test::PrinterColour(models[ink], x), target);
                with += test::Distance(
                    test::PrinterColour(models[ink], tables[ink * 256 + x] / 16.0), target);
            }
            EXPECT_LT(with, without) << ink;
        }
    }
    // An ink that printed nothing is still refused, whether the correction runs or not (it moves
    // every sample point by its own amount).
    auto blank = chart;
    for (int32_t step = 0; step < 20; ++step) {
        std::copy(test::kPaper.begin(), test::kPaper.end(),
                  blank.sampleLab.begin() + patch(1, step) * 3);
    }
    for (const ThresholdInfo& t : corrections) {
        EXPECT_EQ(Run(blank, t), CGencal::kFailed) << t.ct_stand_a;
    }
}

TEST_F(GencalChart, CorrectionFailuresAreNotGoodGenerations) {
    // A sample paper white without lightness: the correction divides by it, the sample
    // curves come out not a number. The raw values still compare well with the target,
    // so only the generation's own failure keeps the forecast at 3.
    auto dark = MakeChart(3);
    for (int32_t w = 0; w < 3; ++w) {
        dark.sampleLab[static_cast<size_t>(w) * 3] = 0.0;
    }
    EXPECT_EQ(Run(dark, {0.0, 0.0, 50.0, 50.0}), CGencal::kFailed);
    EXPECT_EQ(gencal.GetAveDeltaE(), -1.0);
    EXPECT_EQ(Forecast(dark), 3);

    // The sample side gives ink 1 a patch that the target side gives ink 2: the correction
    // pairs every sample point with a target point and must not read past the target list.
    const auto chart = MakeChart(3);
    auto targetGrad = chart.grad;
    const size_t moved = static_cast<size_t>(3 + 16) * 3; // first patch of ink 1
    std::swap(targetGrad[moved + 1], targetGrad[moved + 2]);
    const ThresholdInfo correcting{0.0, 0.0, 50.0, 50.0};
    EXPECT_EQ(gencal.Generate(0, kInkCodes, 16, chart.patches, targetGrad.data(),
                              chart.targetLab.data(), chart.grad.data(), chart.sampleLab.data(),
                              &correcting),
              CGencal::kFailed);
    EXPECT_EQ(gencal.GetAveDeltaE(), -1.0);
    // Without the correction the differing point lists are computed as they are.
    const ThresholdInfo plain{};
    EXPECT_EQ(gencal.Generate(0, kInkCodes, 16, chart.patches, targetGrad.data(),
                              chart.targetLab.data(), chart.grad.data(), chart.sampleLab.data(),
                              &plain),
              CGencal::kOk);
}

TEST_F(GencalChart, InkWithoutPatchesKeepsAZeroTable) {
    // Layout of the chart: 3 paper whites, then 16 patches per ink.
    const auto keep = [](test::SyntheticChart c, int32_t patches) {
        c.patches = patches;
        c.grad.resize(static_cast<size_t>(patches) * 3);
        c.targetLab.resize(static_cast<size_t>(patches) * 3);
        c.sampleLab.resize(static_cast<size_t>(patches) * 3);
        return c;
    };
    // Ink 1 measures exactly like ink 0; ink 2 has no patches.
    auto twin = keep(MakeChart(3), 3 + 2 * 16);
    for (size_t v = 0; v < 16 * 3; ++v) {
        twin.targetLab[(3 + 16) * 3 + v] = twin.targetLab[3 * 3 + v];
        twin.sampleLab[(3 + 16) * 3 + v] = twin.sampleLab[3 * 3 + v];
    }
    ASSERT_EQ(Run(twin), CGencal::kOk);
    const double twinAverage = gencal.GetAveDeltaE();
    std::vector<uint16_t> tables(3 * 256, 7);
    ASSERT_EQ(gencal.GetGenTable(tables.data(), tables.size() * 2), CGencal::kOk);
    EXPECT_TRUE(std::equal(tables.begin(), tables.begin() + 256, tables.begin() + 256));
    EXPECT_TRUE(std::all_of(tables.begin() + 512, tables.end(), [](uint16_t v) { return v == 0; }));
    EXPECT_GT(tables[255], 3500);

    // Only ink 0 measured: the same average, so inks without patches do not count.
    ASSERT_EQ(Run(keep(MakeChart(3), 3 + 16)), CGencal::kOk);
    EXPECT_DOUBLE_EQ(gencal.GetAveDeltaE(), twinAverage);
}

TEST_F(GencalChart, Thresholds) {
    const auto chart = MakeChart(3);
    // Stand factor 0: no correction whatever the other values are.
    ASSERT_EQ(Run(chart, {-5.0, -5.0, 0.0, 30.0}), CGencal::kOk);
    const double plain = gencal.GetAveDeltaE();
    ASSERT_EQ(Run(chart, {}), CGencal::kOk);
    EXPECT_DOUBLE_EQ(gencal.GetAveDeltaE(), plain);

    struct Case {
        ThresholdInfo t;
        int32_t result;
    };
    const Case cases[] = {
        {{0.0, 0.0, 200.0, 200.0}, CGencal::kOk},
        {{10.0, 10.0, 200.5, 50.0}, CGencal::kFailed},
        {{10.0, 10.0, 50.0, -1.0}, CGencal::kFailed},
        {{-0.5, 10.0, 50.0, 50.0}, CGencal::kFailed},
        {{10.0, std::nan(""), 50.0, 50.0}, CGencal::kFailed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(chart, c.t), c.result) << c.t.ct_stand_a << " " << c.t.ct_paper_a;
    }
    // A paper limit of 0 stands for 100.
    ASSERT_EQ(Run(chart, {0.0, 0.0, 40.0, 40.0}), CGencal::kOk);
    const double defaulted = gencal.GetAveDeltaE();
    ASSERT_EQ(Run(chart, {100.0, 100.0, 40.0, 40.0}), CGencal::kOk);
    EXPECT_DOUBLE_EQ(gencal.GetAveDeltaE(), defaulted);
    EXPECT_EQ(gencal.Generate(0, kInkCodes, 16, chart.patches, chart.grad.data(),
                              chart.targetLab.data(), chart.grad.data(), chart.sampleLab.data(),
                              nullptr),
              CGencal::kBadParameter);
}

TEST_F(GencalChart, GenTableBufferSize) {
    const auto chart = MakeChart(3);
    ASSERT_EQ(Run(chart), CGencal::kOk);
    std::vector<uint16_t> tables(3 * 256, 0xABCD);
    EXPECT_EQ(gencal.GetGenTable(tables.data(), 3 * 512 - 1), CGencal::kBadParameter);
    EXPECT_TRUE(std::all_of(tables.begin(), tables.end(), [](uint16_t v) { return v == 0xABCD; }));
    EXPECT_EQ(gencal.GetGenTable(nullptr, 3 * 512), CGencal::kBadParameter);
    EXPECT_EQ(gencal.GetGenTable(tables.data(), 3 * 512), CGencal::kOk);
    EXPECT_TRUE(std::all_of(tables.begin(), tables.end(), [](uint16_t v) { return v <= 4080; }));
    CGencal empty;
    EXPECT_EQ(empty.GetGenTable(tables.data(), 3 * 512), CGencal::kBadParameter);
    EXPECT_EQ(empty.GetAveDeltaE(), -1.0);
}

TEST(Gencal, ForecastClasses) {
    const struct {
        double d;
        double m;
        int32_t expected;
    } cases[] = {
        {1.15, 99.0, 0}, {0.0, 0.0, 0},  {1.16, 3.3, 1},
        {1.16, 3.31, 2}, {-1.0, 0.0, 3}, {std::nan(""), 0.0, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ForecastClass(c.d, c.m), c.expected) << c.d << " " << c.m;
    }
}

TEST(Gencal, DriverWritesOneTablePerInkCode) {
    const auto chart = MakeChart(4);
    const int32_t codes[] = {3, 1, 2, 4};
    GenerationInput input;
    input.inkType = 1;
    input.inkCodes = codes;
    input.patchCount = chart.patches;
    input.grad = chart.grad.data();
    input.targetLab = chart.targetLab.data();
    input.sampleLab = chart.sampleLab.data();
    CALIB_DATA header;
    std::vector<uint16_t> tables;
    const int32_t forecast = DoGenerate(input, header, tables);
    EXPECT_LT(forecast, 3);
    EXPECT_EQ(tables.size() * sizeof(uint16_t), 2048u);
    EXPECT_EQ(header.words[CALIB_DATA::kInkCount], 4u);
    EXPECT_EQ(header.words[CALIB_DATA::kFirstInk + 1], 3u);

    // Too few ink codes for the ink type: refused, no tables.
    input.inkCodes = std::span<const int32_t>(codes, 3);
    EXPECT_EQ(DoGenerate(input, header, tables), 3);
}

// gencal at precision 16 into tables that start as -5 everywhere, on the pool; the average
// stays -1 when the generation fails.
CoreCode GenerateTables(const test::SyntheticChart& chart, WorkerPool& pool,
                        std::vector<std::vector<int32_t>>& tables, double& average) {
    _Mes_Grad target{chart.patches, chart.targetLab, chart.grad};
    _Mes_Grad sample{chart.patches, chart.sampleLab, chart.grad};
    _gt_calib calib;
    calib.precision = 16;
    calib.ink_num = chart.inks;
    calib.target = &target;
    calib.sample = &sample;
    tables.assign(static_cast<size_t>(chart.inks), std::vector<int32_t>(256 * 16, -5));
    std::vector<int32_t*> pointers;
    for (auto& table : tables) {
        pointers.push_back(table.data());
    }
    average = -1.0;
    const CoreCode rc = gencal(pointers.data(), calib, &average, pool);
    if (rc != kCoreOK) {
        EXPECT_EQ(average, -1.0); // no average of a failed generation
    }
    return rc;
}

TEST(Gencal, AFailingInkDecidesAsIfTheInksRanOneAfterAnother) {
    // The inks are computed side by side; the result and the tables are still those of
    // computing them in order and stopping at the first failing ink: the inks before it keep
    // their tables, the failing one and the later ones theirs untouched, and the result is that
    // of the first failing ink.
    // Layout of the chart: 3 paper whites, then 16 patches per ink, levels rising.
    const auto patch = [](int32_t ink, int32_t step) {
        return static_cast<size_t>(3 + 16 * ink + step);
    };
    const auto runBackwards = [&](test::SyntheticChart& c, int32_t ink) {
        for (int32_t step = 0; step < 8; ++step) {
            std::swap_ranges(c.sampleLab.begin() + patch(ink, step) * 3,
                             c.sampleLab.begin() + patch(ink, step) * 3 + 3,
                             c.sampleLab.begin() + patch(ink, 15 - step) * 3);
        }
    };
    const auto measureAsPaper = [&](test::SyntheticChart& c, int32_t ink) {
        for (int32_t step = 0; step < 16; ++step) {
            std::copy(test::kPaper.begin(), test::kPaper.end(),
                      c.sampleLab.begin() + patch(ink, step) * 3);
        }
    };
    const auto fewLevels = [&](test::SyntheticChart& c, int32_t ink) {
        for (int32_t step = 0; step < 16; ++step) {
            int32_t& level = c.grad[patch(ink, step) * 4 + static_cast<size_t>(ink)];
            level = std::min(level, 96);
        }
    };
    const auto notANumber = [&](test::SyntheticChart& c, int32_t ink) {
        c.sampleLab[patch(ink, 5) * 3 + 1] = std::nan("");
    };
    struct Case {
        const char* name;
        std::function<void(test::SyntheticChart&)> change;
        CoreCode result;
        int32_t firstFailing;
    };
    const Case cases[] = {
        {"backwards, then measuring as paper",
         [&](test::SyntheticChart& c) {
             runBackwards(c, 1);
             measureAsPaper(c, 2);
         },
         kGencalNoResponse, 1},
        {"not a number, then too few levels",
         [&](test::SyntheticChart& c) {
             notANumber(c, 1);
             fewLevels(c, 2);
         },
         kGencalNotFinite, 1},
        {"too few levels, then backwards",
         [&](test::SyntheticChart& c) {
             fewLevels(c, 2);
             runBackwards(c, 3);
         },
         kGencalTooFewLevels, 2},
        {"the last ink measuring as paper", [&](test::SyntheticChart& c) { measureAsPaper(c, 3); },
         kGencalNoResponse, 3},
    };
    const auto generate = [](const test::SyntheticChart& chart,
                             std::vector<std::vector<int32_t>>& tables) {
        double average = -1.0;
        return GenerateTables(chart, ModuleWorkerPool(), tables, average);
    };
    std::vector<std::vector<int32_t>> good;
    ASSERT_EQ(generate(MakeChart(4), good), kCoreOK);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto chart = MakeChart(4);
        c.change(chart);
        std::vector<std::vector<int32_t>> tables;
        EXPECT_EQ(generate(chart, tables), c.result);
        for (int32_t ink = 0; ink < 4; ++ink) {
            SCOPED_TRACE(ink);
            const auto& table = tables[static_cast<size_t>(ink)];
            const bool untouched =
                std::all_of(table.begin(), table.end(), [](int32_t v) { return v == -5; });
            if (ink < c.firstFailing) {
                EXPECT_EQ(table, good[static_cast<size_t>(ink)]);
            } else {
                EXPECT_TRUE(untouched);
            }
        }
    }
}

TEST(Gencal, OneThreadAndManyGiveTheSameResult) {
    // The inks are shared out over the pool's threads: the tables, the average and the result
    // of a failing ink stay those of one thread.
    auto failing = MakeChart(4);
    failing.sampleLab[static_cast<size_t>(3 + 16 * 2 + 5) * 3 + 1] = std::nan(""); // ink 2
    struct Case {
        const char* name;
        test::SyntheticChart chart;
        CoreCode result;
    };
    const Case cases[] = {
        {"ten inks", MakeChart(10), kCoreOK},
        {"the third of four inks fails", failing, kGencalNotFinite},
    };
    for (const auto& [name, chart, result] : cases) {
        SCOPED_TRACE(name);
        WorkerPool one(1);
        WorkerPool many(8);
        std::vector<std::vector<int32_t>> alone, shared;
        double aloneAverage = 0.0, sharedAverage = 0.0;
        EXPECT_EQ(GenerateTables(chart, one, alone, aloneAverage), result);
        EXPECT_EQ(GenerateTables(chart, many, shared, sharedAverage), result);
        if (UsableProcessors() > 1) {
            EXPECT_GT(many.started(), 0) << "the inks ran on more than one thread";
        }
        EXPECT_EQ(shared, alone);
        EXPECT_EQ(sharedAverage, aloneAverage);
    }
}

TEST(Gencal, GenerationsRunConcurrently) {
    const auto chart = MakeChart(4);
    const auto generate = [&](std::vector<uint16_t>& out, double& average) {
        CGencal gencal;
        const ThresholdInfo thresholds{50.0, 50.0, 80.0, 80.0};
        gencal.Generate(1, kInkCodes, 16, chart.patches, chart.grad.data(), chart.targetLab.data(),
                        chart.grad.data(), chart.sampleLab.data(), &thresholds);
        out.assign(4 * 256, 0);
        gencal.GetGenTable(out.data(), out.size() * 2);
        average = gencal.GetAveDeltaE();
    };
    std::vector<uint16_t> alone;
    double aloneAverage = 0.0;
    generate(alone, aloneAverage);
    std::vector<uint16_t> results[4];
    double averages[4] = {};
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k) {
        threads.emplace_back([&, k] { generate(results[k], averages[k]); });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(results[k], alone);
        EXPECT_EQ(averages[k], aloneAverage);
    }
}

} // namespace
} // namespace hl
