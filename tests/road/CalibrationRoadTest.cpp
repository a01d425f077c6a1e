// The proof that the system calibrates: every model of the road's table at 1440 x 720 on a
// drifted simulated printer, from the chart to the applied record and a confirmation chart
// printed with it. The confirmation's patches must lie at least twice as close to their targets
// for every ink, its precision must rate as good, and the same seed must give the same record
// bytes.
#include "CalibrationRoad.h"

#include "calib/CalibPaperWhite.h"
#include "support/TestSupport.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <ostream>

namespace hl::road {

// A model's name in the test's messages (found beside RoadModel).
void PrintTo(const RoadModel& m, std::ostream* os) {
    *os << m.key << " (" << m.inks << " inks)";
}

namespace {

std::string Table(const RoadResult& r) {
    std::string text = "ink code   mean dE00 first   confirmation\n";
    for (size_t k = 0; k < r.first.meanDeltaE00.size(); ++k) {
        char line[96];
        std::snprintf(line, sizeof line, "%8d   %15.2f   %12.2f\n",
                      k < r.first.inkCodes.size() ? r.first.inkCodes[k] : -1,
                      r.first.meanDeltaE00[k],
                      k < r.second.meanDeltaE00.size() ? r.second.meanDeltaE00[k] : -1.0);
        text += line;
    }
    return text + "forecast " + std::to_string(r.forecast) + ", precision " +
           std::to_string(r.precision) + "\n";
}

// Runs the road twice with the same seed on the model: the drifted printer is off for every ink
// of the chart, the confirmation at least halves each ink's mean difference and rates as good,
// and the second run writes the same record and pointer bytes and the same confirmation job (but
// for the time it was made).
void ExpectCalibratesAndRepeats(const RoadModel& model, size_t inks) {
    test::ScratchDir firstRun("hl-road"), secondRun("hl-road");
    RoadOptions options;
    options.model = model;
    options.work = firstRun.path();
    const RoadResult r = RunRoad(options);
    std::printf("%s\n%s", model.key, Table(r).c_str());
    if (!r.firstJob.empty()) {
        // Every ink row of the chart prints with its own ink.
        EXPECT_EQ(InkRowsOnTheirPlanes(r.firstJob, model), "");
    }
    if (r.failure != "") {
        ADD_FAILURE() << r.failure;
        return;
    }
    EXPECT_EQ(r.first.meanDeltaE00.size(), inks);
    EXPECT_EQ(r.second.meanDeltaE00.size(), r.first.meanDeltaE00.size());
    EXPECT_EQ(r.first.patches, r.second.patches);
    for (size_t k = 0; k < r.first.meanDeltaE00.size() && k < r.second.meanDeltaE00.size(); ++k) {
        SCOPED_TRACE("ink " + std::to_string(r.first.inkCodes.at(k)));
        EXPECT_GT(r.first.meanDeltaE00[k], 1.0);
        EXPECT_LE(r.second.meanDeltaE00[k], r.first.meanDeltaE00[k] / 2.0);
    }
    // The confirmation's precision rates as good.
    EXPECT_GE(r.precision, 0);
    EXPECT_EQ(GetPrecisionStatus(r.precision), 0) << "precision " << r.precision;
    EXPECT_FALSE(r.record.empty());
    EXPECT_FALSE(r.pointer.empty());

    options.work = secondRun.path();
    const RoadResult again = RunRoad(options);
    EXPECT_EQ(again.failure, "");
    EXPECT_EQ(again.record, r.record);
    EXPECT_EQ(again.pointer, r.pointer);
    EXPECT_TRUE(WithoutPrintTime(again.confirmJob) == WithoutPrintTime(r.confirmJob));
}

// Every model of the road's table, each through its own print-data plug-in and engine, at its
// glossy 1440 x 720 photo-black mode with the inks of its definition.
class ModelRoad : public ::testing::TestWithParam<RoadModel> {};

TEST_P(ModelRoad, CalibratesTheDriftedPrinterAndRepeatsItsRecord) {
    const RoadModel& model = GetParam();
    if (const std::string missing = RoadUnavailable(model); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    ASSERT_EQ(SetUpRoad(), "");
    ExpectCalibratesAndRepeats(model, model.inks);
}

INSTANTIATE_TEST_SUITE_P(Models, ModelRoad, ::testing::ValuesIn(RoadModels()),
                         [](const auto& info) { return std::string(info.param.key); });

} // namespace
} // namespace hl::road
