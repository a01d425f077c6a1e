// The proof that the system calibrates: QM04 at 1440 x 720 on a drifted simulated printer, from
// the chart to the applied record and a confirmation chart printed with it. The confirmation's
// patches must lie at least twice as close to their targets for every ink, its precision must
// rate as good, and the same seed must give the same record bytes.
#include "CalibrationRoad.h"

#include "calib/CalibPaperWhite.h"
#include "support/TestSupport.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace hl::road {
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

TEST(CalibrationRoad, CalibratesTheDriftedPrinterAndRepeatsItsRecord) {
    if (const std::string missing = RoadUnavailable(); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    ASSERT_EQ(SetUpRoad(), "");
    test::ScratchDir firstRun("hl-road"), secondRun("hl-road");
    RoadOptions options;
    options.work = firstRun.path();
    const RoadResult r = RunRoad(options);
    std::printf("%s", Table(r).c_str());
    if (!r.firstJob.empty()) {
        // Every ink row of the chart prints with its own ink.
        EXPECT_EQ(InkRowsOnTheirPlanes(r.firstJob), "");
    }
    ASSERT_EQ(r.failure, "");

    ASSERT_EQ(r.first.meanDeltaE00.size(), 6u); // QM04's chart: K, C, M, Y, LC, LM
    ASSERT_EQ(r.second.meanDeltaE00.size(), 6u);
    EXPECT_EQ(r.first.patches, r.second.patches);
    for (size_t k = 0; k < 6; ++k) {
        SCOPED_TRACE("ink " + std::to_string(r.first.inkCodes.at(k)));
        // The drifted printer is off for every ink, and calibration at least halves it.
        EXPECT_GT(r.first.meanDeltaE00[k], 1.0);
        EXPECT_LE(r.second.meanDeltaE00[k], r.first.meanDeltaE00[k] / 2.0);
    }
    EXPECT_GE(r.precision, 0);
    EXPECT_EQ(GetPrecisionStatus(r.precision), 0) << "precision " << r.precision;
    ASSERT_FALSE(r.record.empty());
    ASSERT_FALSE(r.pointer.empty());

    // The same seed: the same record and pointer bytes, the same confirmation job (but for the
    // time it was made).
    options.work = secondRun.path();
    const RoadResult again = RunRoad(options);
    ASSERT_EQ(again.failure, "");
    EXPECT_EQ(again.record, r.record);
    EXPECT_EQ(again.pointer, r.pointer);
    EXPECT_TRUE(WithoutPrintTime(again.confirmJob) == WithoutPrintTime(r.confirmJob));
}

} // namespace
} // namespace hl::road
