/*
 * Drives the chart entry against a simulated reader and a recording host, and checks the codes the
 * host gets, the reader's calls and the measured buffer. A scan test sets up with start, scripts
 * the simulator and calls DoStart, whose return value tells whether the scan began. The scan's own
 * result reaches host while events are served, so a test waits on ended before it looks. A start
 * that fails is answered by DoStart itself and leaves host without a result.
 */
#include "instruments/i1isis/IsisEntry.h"

#include "ChartScanFixture.h"
#include "InstrTestSupport.h"
#include "instruments/isis/IsisSimulator.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace hl;
using namespace hl::test;
using hl::instr::IsisEntry;

constexpr int kLine = 17; // patches per chart line: the reader's rows
constexpr int kLines = 7; // QM04: six inks and the chart-ID row: the reader's columns

class IsisEntryTest : public ChartScanEntryTest<IsisEntry, isis::IsisSimulator> {
protected:
    IsisEntryTest() : ChartScanEntryTest("MRHLi1iSis") {}
    std::unique_ptr<IsisEntry> makeEntry() override {
        return std::make_unique<IsisEntry>(&sim, &clock);
    }
    // The size is tested first because c.size() - 2 is unsigned and would wrap round for a shorter
    // list. MoveHome has to come directly before the reset: once the reader is closed it could not
    // be sent home.
    bool homeAndClosed() const {
        const auto c = sim.calls();
        return c.size() >= 2 && c[c.size() - 2] == "MoveHome" && c.back() == "SetOption Reset=All";
    }
};

TEST_F(IsisEntryTest, DemonstrationTakesTheFixedTimesAndMeasuresTheTargets) {
    runDemonstration({"Demo_mode"}, std::nullopt, 10000); // no "OPE0002" alert
}

TEST_F(IsisEntryTest, AChartIsReadColumnMajorAfterItsPasses) {
    start("0");
    sim.insertChartAfter(3);
    ASSERT_EQ(entry->DoStart(&info), kMRDOk);
    ASSERT_TRUE(ServeUntil([&] { return ended(); }));
    EXPECT_EQ(host.results(), std::vector<int32_t>{kMRDOk});
    // Three queries find no chart and the fourth finds it.
    EXPECT_EQ(sim.insertionQueries(), 4);
    // For 17 rows this is 9: eight passes cover 16 rows and the ninth takes the last row alone.
    EXPECT_EQ(sim.passes(), (kLine + 1) / 2); // one two-line pass per two patches of a line
    EXPECT_EQ(sim.option("MeasurementFlow"), "0");
    EXPECT_EQ(sim.option("NumberOfRows"), "17");
    EXPECT_EQ(sim.calls().back(), "SetOption Reset=All");
    // Buffer k: reader row k mod 17, column k div 17, i.e. patch k of the chart.
    const auto& measured = entry->measured();
    // The indices sit on both sides of a column's end and at the buffer's end. For k = 40 the row
    // is 6 and the column 2, so the simulator's L is 90 - 12 = 78 and its a is 2.
    for (int k : {0, 1, 16, 17, 40, kLine * kLines - 1}) {
        const auto row = static_cast<float>(k % kLine);
        const auto column = static_cast<float>(k / kLine);
        EXPECT_EQ(measured[static_cast<std::size_t>(k) * 3], 90.0f - 2.0f * row) << k;
        EXPECT_EQ(measured[static_cast<std::size_t>(k) * 3 + 1], column) << k;
    }
    HostArrays arrays;
    ASSERT_NO_FATAL_FAILURE(getData(arrays, "OPE0003"));
    EXPECT_EQ(info.m_usMeasFilter, 2);
}

TEST_F(IsisEntryTest, CancelWhileWaitingForTheChart) {
    start("0");
    sim.removeChart();
    ASSERT_EQ(entry->DoStart(&info), kMRDOk);
    ASSERT_TRUE(ServeUntil([&] { return sim.insertionQueries() > 2; }));
    entry->waitingSheet()->buttons().front()->click();
    ASSERT_TRUE(ServeUntil([&] { return ended(); }));
    // The condition is never true, so events are served a while longer and a late second report
    // would show up in results.
    ServeUntil([] { return false; }, 100);
    EXPECT_EQ(host.results(), std::vector<int32_t>{kMRDCancelled});
    EXPECT_TRUE(homeAndClosed());
}

TEST_F(IsisEntryTest, AnUnexpectedInsertionAnswerEndsTheWait) {
    start("0");
    sim.insertChartAfter(2);
    sim.queueResult("IsChartInserted", isis::kIsisNoChart);
    // 12 is neither "chart" nor "no chart". The wait has to fail on it instead of asking again.
    sim.queueResult("IsChartInserted", 12);
    ASSERT_EQ(entry->DoStart(&info), kMRDOk);
    ASSERT_TRUE(ServeUntil([&] { return ended(); }));
    EXPECT_EQ(host.results(), std::vector<int32_t>{kMRDDeviceFailed});
    EXPECT_TRUE(homeAndClosed());
}

TEST_F(IsisEntryTest, AFailedPassEndsTheScan) {
    start("0");
    // The first pass succeeds, so the failure meets a scan already under way; nothing may be read
    // out after it.
    sim.queueResult("TriggerMeasurement two-line", isis::kIsisOk);
    sim.queueResult("TriggerMeasurement two-line", isis::kIsisFailed);
    ASSERT_EQ(entry->DoStart(&info), kMRDOk);
    ASSERT_TRUE(ServeUntil([&] { return ended(); }));
    EXPECT_EQ(host.results(), std::vector<int32_t>{kMRDDeviceFailed});
    EXPECT_TRUE(homeAndClosed());
    EXPECT_TRUE(sim.reads().empty());
}

TEST_F(IsisEntryTest, ABadGeometryFailsTheStart) {
    start("0");
    WriteFileText(bundle / "Resources/MIRAL QM04/MRHLi1iSis.ini",
                  "NumberOfRows=0\r\nNumberOfColumns=7\r\n");
    EXPECT_EQ(entry->DoStart(&info), kMRDDeviceFailed);
    // A geometry of another chart would leave patches unread: refused too.
    WriteFileText(bundle / "Resources/MIRAL QM04/MRHLi1iSis.ini",
                  "NumberOfRows=17\r\nNumberOfColumns=6\r\n");
    // 17 x 6 covers 102 of the chart's 119 patches.
    EXPECT_EQ(entry->DoStart(&info), kMRDDeviceFailed);
    fs::remove(bundle / "Resources/MIRAL QM04/MRHLi1iSis.ini");
    EXPECT_EQ(entry->DoStart(&info), kMRDDeviceFailed);
    EXPECT_EQ(sim.calls().back(), "SetOption Reset=All");
    EXPECT_TRUE(host.results().empty());
    sim.setConnected(false);
    EXPECT_EQ(entry->DoStart(&info), kMRDSetupFailed);
}

} // namespace
