#include "instruments/i1isis/IsisEntry.h"

#include "InstrTestSupport.h"
#include "instruments/isis/IsisSimulator.h"
#include "support/QtTestApp.h"

#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace hl;
using namespace hl::test;
using hl::instr::IsisEntry;

constexpr int kLine = 17; // patches per chart line: the reader's rows
constexpr int kLines = 7; // QM04: six inks and the chart-ID row: the reader's columns

class IsisEntryTest : public ::testing::Test {
protected:
    void SetUp() override { App(); }

    void start(const std::string& mode) {
        bundle = MakeBundle(scratch, "MRHLi1iSis", mode);
        entry = std::make_unique<IsisEntry>(&sim, &clock);
        // The timer ticks at once; the clock moves only with the workers' pauses, so no real
        // seconds pass.
        entry->setScheduler([](std::chrono::milliseconds, std::function<void()> fn) {
            QTimer::singleShot(0, std::move(fn));
        });
        ASSERT_EQ(entry->InitMRDEntry(&host, bundle.c_str()), kMRDOk);
        info = PrepareRecord("MIRAL QM04", "040120", 0);
        ASSERT_EQ(entry->DoParameter(&info), kMRDOk);
        ASSERT_EQ(entry->DoPrepare(&info), kMRDOk);
    }
    bool ended() const { return !host.results().empty(); }
    bool homeAndClosed() const {
        const auto c = sim.calls();
        return c.size() >= 2 && c[c.size() - 2] == "MoveHome" && c.back() == "SetOption Reset=All";
    }

    ScratchDir scratch;
    isis::IsisSimulator sim;
    ManualClock clock;
    RecordingHost host;
    ScriptedUi ui;
    std::unique_ptr<IsisEntry> entry;
    fs::path bundle;
    mrdplg_info info{};
};

TEST_F(IsisEntryTest, DemonstrationTakesTheFixedTimesAndMeasuresTheTargets) {
    start("U");
    const uint64_t begin = clock.milliseconds();
    const auto realBegin = std::chrono::steady_clock::now();
    ASSERT_EQ(entry->DoStart(&info), kMRDOk);
    EXPECT_EQ(ui.shown(), std::vector<std::string>{"Demo_mode"}); // no "OPE0002" alert
    ASSERT_TRUE(ServeUntil([&] { return ended(); }));
    EXPECT_EQ(host.results(), std::vector<int32_t>{kMRDOk});
    EXPECT_TRUE(sim.calls().empty());
    EXPECT_GE(clock.milliseconds() - begin, 10000u);
    // The fixed waits pass on the clock only (a busy main thread may stretch them on the clock,
    // never in real time).
    EXPECT_LT(std::chrono::steady_clock::now() - realBegin, std::chrono::seconds(5));
    HostArrays arrays;
    arrays.attach(info);
    ASSERT_EQ(entry->DoGetData(&info), kMRDOk);
    EXPECT_EQ(arrays.sample, arrays.target);
    EXPECT_EQ(info.m_usMeasFilter, 2);
}

TEST_F(IsisEntryTest, AChartIsReadColumnMajorAfterItsPasses) {
    start("0");
    sim.insertChartAfter(3);
    ASSERT_EQ(entry->DoStart(&info), kMRDOk);
    ASSERT_TRUE(ServeUntil([&] { return ended(); }));
    EXPECT_EQ(host.results(), std::vector<int32_t>{kMRDOk});
    EXPECT_EQ(sim.insertionQueries(), 4);
    EXPECT_EQ(sim.passes(), (kLine + 1) / 2); // one two-line pass per two patches of a line
    EXPECT_EQ(sim.option("MeasurementFlow"), "0");
    EXPECT_EQ(sim.option("NumberOfRows"), "17");
    EXPECT_EQ(sim.calls().back(), "SetOption Reset=All");
    // Buffer k: reader row k mod 17, column k div 17, i.e. patch k of the chart.
    const auto& measured = entry->measured();
    for (int k : {0, 1, 16, 17, 40, kLine * kLines - 1}) {
        const auto row = static_cast<float>(k % kLine);
        const auto column = static_cast<float>(k / kLine);
        EXPECT_EQ(measured[static_cast<std::size_t>(k) * 3], 90.0f - 2.0f * row) << k;
        EXPECT_EQ(measured[static_cast<std::size_t>(k) * 3 + 1], column) << k;
    }
    HostArrays arrays;
    arrays.attach(info);
    ui.answer("OPE0003", "YES Button");
    ASSERT_EQ(entry->DoGetData(&info), kMRDOk);
    EXPECT_EQ(info.m_usMeasFilter, 2);
}

TEST_F(IsisEntryTest, CancelWhileWaitingForTheChart) {
    start("0");
    sim.removeChart();
    ASSERT_EQ(entry->DoStart(&info), kMRDOk);
    ASSERT_TRUE(ServeUntil([&] { return sim.insertionQueries() > 2; }));
    entry->waitingSheet()->buttons().front()->click();
    ASSERT_TRUE(ServeUntil([&] { return ended(); }));
    ServeUntil([] { return false; }, 100);
    EXPECT_EQ(host.results(), std::vector<int32_t>{kMRDCancelled});
    EXPECT_TRUE(homeAndClosed());
}

TEST_F(IsisEntryTest, AnUnexpectedInsertionAnswerEndsTheWait) {
    start("0");
    sim.insertChartAfter(2);
    sim.queueResult("IsChartInserted", isis::kIsisNoChart);
    sim.queueResult("IsChartInserted", 12);
    ASSERT_EQ(entry->DoStart(&info), kMRDOk);
    ASSERT_TRUE(ServeUntil([&] { return ended(); }));
    EXPECT_EQ(host.results(), std::vector<int32_t>{kMRDDeviceFailed});
    EXPECT_TRUE(homeAndClosed());
}

TEST_F(IsisEntryTest, AFailedPassEndsTheScan) {
    start("0");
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
    EXPECT_EQ(entry->DoStart(&info), kMRDDeviceFailed);
    fs::remove(bundle / "Resources/MIRAL QM04/MRHLi1iSis.ini");
    EXPECT_EQ(entry->DoStart(&info), kMRDDeviceFailed);
    EXPECT_EQ(sim.calls().back(), "SetOption Reset=All");
    EXPECT_TRUE(host.results().empty());
    sim.setConnected(false);
    EXPECT_EQ(entry->DoStart(&info), kMRDSetupFailed);
}

} // namespace
