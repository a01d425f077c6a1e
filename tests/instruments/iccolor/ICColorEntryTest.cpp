// The iCColor entry against the device model on the fake USB bus, through GaugeLib's interface.
#include "instruments/iccolor/ICColorEntry.h"

#include "GMIManager/ICColorFixture.h"
#include "InstrTestSupport.h"
#include "support/QtTestApp.h"

#include <QPushButton>
#include <QTimer>
#include <cstring>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace hl;
using namespace hl::test;
using hl::instr::ICColorEntry;

// The product is 119, the number of patches the scripted device results hold.
constexpr int kWholeChart = 17 * 7; // QM04: six inks and the chart-ID row, 17 patches a line

// Holds everything one entry needs for a run. The entry keeps pointers to clock and host, so it is
// declared after them and is destroyed first.
class ICColorEntryTest : public gaugetest::ICColorFixture {
protected:
    ICColorEntryTest() {
        App();
        PlugUsb();
    }
    // The bundle is made on the first call and kept, so a later start in the same test builds a
    // fresh entry on the same bundle and its mode argument has no effect.
    void start(const std::string& mode, const std::string& index = "040120") {
        if (bundle.empty()) {
            bundle = MakeBundle(scratch, "MRHLiCColor", mode);
        }
        entry = std::make_unique<ICColorEntry>(&clock);
        // The timer ticks at once; the clock moves by the delay asked for, so no real seconds pass.
        entry->setScheduler([this](std::chrono::milliseconds delay, std::function<void()> fn) {
            // The clock moves before the callback is queued, so the callback already finds its
            // delay elapsed. It runs from the event loop, so a test must serve events for the
            // entry to get on.
            clock.advance(delay);
            QTimer::singleShot(0, std::move(fn));
        });
        ASSERT_EQ(entry->InitMRDEntry(&host, bundle.c_str()), kMRDOk);
        info = PrepareRecord("MIRAL QM04", index, 0);
        ASSERT_EQ(entry->DoParameter(&info), kMRDOk);
    }
    void prepare() { ASSERT_EQ(entry->DoPrepare(&info), kMRDOk); }
    bool ended() const { return host.results().size() > m_seen; }
    // The next run's report is the one awaited.
    void next() { m_seen = host.results().size(); }
    // Number of reports already dealt with. ended() looks for more than this, so a test with
    // several runs calls next() between them; otherwise the second wait would end at once on the
    // first run's report.
    std::size_t m_seen = 0;
    // The device's result for the whole chart: one row per chart line.
    void scriptResult(const std::string& eol = "\n") {
        device.setRawMode(true);
        device.setMeasurePolls(1);
        device.setResult(hl::iccolorsim::BinaryResult(kWholeChart, 7, eol));
    }

    ScratchDir scratch;
    ManualClock clock;
    RecordingHost host;
    ScriptedUi ui;
    std::unique_ptr<ICColorEntry> entry;
    fs::path bundle;
    mrdplg_info info{};
};

TEST_F(ICColorEntryTest, DoParameterIdentifiesThePlugIn) {
    start("0");
    mrdplg_info old = ParameterRecord("MIRAL QM04");
    old.m_usVersion = 559;
    // Copied after the version is changed, so that the comparison covers the record exactly as it
    // was passed in.
    const mrdplg_info before = old;
    EXPECT_EQ(entry->DoParameter(&old), kMRDParameter);
    EXPECT_EQ(std::memcmp(&old, &before, sizeof old), 0) << "nothing written";
    // A record without a chart name is still answered: identity, menu text and control flag do not
    // depend on a chart.
    mrdplg_info empty = ParameterRecord("");
    EXPECT_EQ(entry->DoParameter(&empty), kMRDOk);
    EXPECT_NE(empty.m_lPlugID, 0) << "the family's magic";
    EXPECT_STREQ(empty.m_szMenuItem, "iCColor 210/211");
    EXPECT_EQ(empty.m_bControl, 1);
}

TEST_F(ICColorEntryTest, DoPrepareDescribesTheChart) {
    start("0");
    // Values that the entry would not produce are put in beforehand, so that a field set to 0
    // still counts as written.
    info.m_lPrintSize = -7;
    info.m_ulTopMargin = 0xFFFFFFFFu;
    info.m_ulLeftMargin = 0xFFFFFFFFu;
    prepare();
    EXPECT_NE(info.m_lPrintSize, -7);
    EXPECT_NE(info.m_ulTopMargin, 0xFFFFFFFFu);
    EXPECT_NE(info.m_ulLeftMargin, 0xFFFFFFFFu);
    EXPECT_NE(info.m_stLogoPosition.left, 0.0);
    EXPECT_NE(info.m_stTextRect.right, 0.0);
    EXPECT_NE(std::string(info.m_szChart).find("iCColor.tif"), std::string::npos);
    // A valid index is six digits, such as 040120. "04012x" and "../040" have the right length, so
    // a check of the length alone would let them through, the second one as a path leading out of
    // the folder.
    for (const char* index : {"04012", "04012x", "../040", ""}) {
        mrdplg_info other = PrepareRecord("MIRAL QM04", index, 0);
        EXPECT_EQ(entry->DoPrepare(&other), kMRDParameter) << index;
    }
}

TEST_F(ICColorEntryTest, AMeasurementRunsToTheResults) {
    for (const char* filter : {"No", "UV"}) {
        start("0");
        prepare();
        scriptResult();
        std::string result = hl::iccolorsim::BinaryResult(kWholeChart, 7);
        const std::size_t f = result.find("Filter=No");
        // Nine is the length of "Filter=No", and "Filter=UV" is just as long, so the rest of the
        // result keeps its place. If the text were not found, replace would throw and the test
        // would fail.
        result.replace(f, 9, std::string("Filter=") + filter);
        // Takes the place of the unedited result that scriptResult has just set.
        device.setResult(result);
        // The chart is kept out until the entry is seen waiting, so that the run really passes
        // through WaitingForChart.
        device.insertChart(false);
        ASSERT_EQ(entry->DoStart(&info), kMRDOk);
        ASSERT_TRUE(ServeUntil([&] { return entry->step() == ICColorEntry::WaitingForChart; }));
        device.insertChart(true);
        ASSERT_TRUE(ServeUntil([&] { return ended(); }));
        EXPECT_EQ(host.results().back(), kMRDOk);
        EXPECT_EQ(IC_IsConnected(), 2) << "GaugeLib cleaned up";
        EXPECT_EQ(entry->measured()[0], 50.5);
        HostArrays arrays;
        arrays.attach(info);
        ui.answer("OPE0003", "YES Button");
        ui.modal = [](QDialog&) { return 1; };
        const int32_t got = entry->DoGetData(&info);
        EXPECT_EQ(got, kMRDOk) << filter << " detail " << info.m_lErrDetail;
        // UV in the device's result is handed on as filter 2, No as filter 1.
        EXPECT_EQ(info.m_usMeasFilter, std::strcmp(filter, "UV") == 0 ? 2 : 1);
        entry->DoFinish(&info);
        next();
        Reset();
    }
}

// A fault in the result's text does not fail the scan: the host is told kMRDOk, and only DoGetData
// refuses the data, with a bit in m_lErrDetail for the part at fault.
TEST_F(ICColorEntryTest, ResultFaultsCarryTheirDetail) {
    struct Case {
        const char* from;
        const char* to;
        int32_t detail;
    };
    const Case cases[] = {
        {"MEASUREMENT_SOURCE", "MEASUREMENT_SOURCX", 0x800}, // not masked into success
        {"INSTRUMENTATION \"iCColor\"", "INSTRUMENTATION \"Other\"", 0x10},
        {"\tLAB_B", "\tLAB_X", 32},
    };
    for (const Case& c : cases) {
        start("0");
        prepare();
        std::string result = hl::iccolorsim::BinaryResult(kWholeChart, 7);
        result.replace(result.find(c.from), std::strlen(c.from), c.to);
        device.setRawMode(true);
        device.setMeasurePolls(0);
        device.setResult(result);
        ASSERT_EQ(entry->DoStart(&info), kMRDOk);
        device.insertChart(true);
        ASSERT_TRUE(ServeUntil([&] { return ended(); }));
        EXPECT_EQ(host.results().back(), kMRDOk);
        // Cleared so that the bits tested below come from this call. The test masks them with the
        // expected one, since a single damaged word may raise others too.
        info.m_lErrDetail = 0;
        EXPECT_EQ(entry->DoGetData(&info), kMRDMeasureFault) << c.to;
        EXPECT_EQ(info.m_lErrDetail & c.detail, c.detail) << c.to;
        // The chart is taken out again so that the next case starts without one.
        device.insertChart(false);
        next();
        Reset();
    }
}

TEST_F(ICColorEntryTest, CancelWhileWaitingForTheChartCleansUp) {
    start("0");
    prepare();
    ASSERT_EQ(entry->DoStart(&info), kMRDOk);
    // The sheet is opened while events are served, not within DoStart, so the pointer has to be
    // waited for before its button can be clicked.
    ASSERT_TRUE(ServeUntil([&] { return entry->waitingSheet() != nullptr; }));
    entry->waitingSheet()->buttons().front()->click();
    ASSERT_TRUE(ServeUntil([&] { return ended(); }));
    EXPECT_EQ(host.results(), std::vector<int32_t>{kMRDCancelled});
    EXPECT_EQ(IC_IsConnected(), 2);
}

TEST_F(ICColorEntryTest, AFailedDeviceResultIsCancelled) {
    start("0");
    prepare();
    device.setRawMode(true);
    device.setMeasurePolls(0);
    std::string bad = hl::iccolorsim::BinaryResult(3, 1);
    // The header now announces one field where the result has five, which makes the result
    // unusable. This ends the scan itself as cancelled, unlike the faults that DoGetData finds
    // later.
    bad.replace(bad.find("NUMBER_OF_FIELDS 5"), 18, "NUMBER_OF_FIELDS 1");
    device.setResult(bad);
    ASSERT_EQ(entry->DoStart(&info), kMRDOk);
    device.insertChart(true);
    ASSERT_TRUE(ServeUntil([&] { return ended(); }));
    EXPECT_EQ(host.results(), std::vector<int32_t>{kMRDCancelled}) << "\"Unknown error\"";
}

TEST_F(ICColorEntryTest, ANotReadyDeviceIsAskedAgainABoundedNumberOfTimes) {
    start("0");
    prepare();
    device.setReady(false);
    ASSERT_EQ(entry->DoStart(&info), kMRDOk) << "the main thread is not blocked";
    ASSERT_TRUE(ServeUntil([&] { return ended(); }));
    EXPECT_EQ(host.results(), std::vector<int32_t>{kMRDDeviceFailed});
    // Counts the connection commands the device has received, to show that the retries come to an
    // end. The limit is an upper bound, not the exact number.
    int connects = 0;
    for (const std::string& c : device.commands()) {
        connects += c == ";D890" ? 1 : 0;
    }
    EXPECT_LE(connects, 2 * ICColorEntry::kReconnectTries + 2);
    // Ready on the second try: the measurement goes on.
    next();
    device.setReady(false);
    ASSERT_EQ(entry->DoStart(&info), kMRDOk);
    // Set after DoStart has returned: the retries run from the event loop, so a later one can find
    // the device ready.
    device.setReady(true);
    ASSERT_TRUE(ServeUntil([&] { return entry->step() == ICColorEntry::WaitingForChart; }));
    EXPECT_FALSE(ended());
}

TEST_F(ICColorEntryTest, DemonstrationEndsWithTheTargets) {
    start("U");
    prepare();
    ASSERT_EQ(entry->DoStart(&info), kMRDOk);
    ASSERT_TRUE(ServeUntil([&] { return ended(); }));
    EXPECT_EQ(host.results(), std::vector<int32_t>{kMRDOk});
    // A demonstration leaves the device alone: not one command is sent, and the samples are the
    // targets themselves.
    EXPECT_TRUE(device.commands().empty());
    EXPECT_EQ(ui.shown().front(), "Demo_mode");
    EXPECT_GE(clock.milliseconds(), 10000u) << "the chart wait and the measurement, 5 s each";
    HostArrays arrays;
    arrays.attach(info);
    ASSERT_EQ(entry->DoGetData(&info), kMRDOk);
    EXPECT_EQ(arrays.sample, arrays.target);
}

} // namespace
