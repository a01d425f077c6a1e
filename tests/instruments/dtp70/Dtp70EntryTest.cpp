/*
 * Tests the chart-scanner plug-in entry from DoStart to DoGetData against a simulator, with
 * waiting time faked. The entry asks a scheduler for its ticks; the fixture replaces it, moves a
 * manual clock on by the delay and queues the tick in Qt's event loop at once. A scan is steered
 * by injected events, one when the chart is fed and one when the scan ends, after which the reply
 * to TT supplies the values. DoGetData then opens a result window, and the answer scripted in
 * ui.modal decides whether the host gets them.
 */
#include "instruments/dtp70/Dtp70Entry.h"

#include "InstrTestSupport.h"
#include "TextFit.h"
#include "instruments/xds/XdsSimulator.h"
#include "support/QtTestApp.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace hl;
using namespace hl::test;
using hl::instr::Dtp70Entry;
using hl::xds::EventType;

class Dtp70EntryTest : public ::testing::Test {
protected:
    void SetUp() override { App(); }

    // The timer ticks at once, the clock moving on by their delay: no real seconds pass.
    void start(const std::string& mode) {
        bundle = MakeBundle(scratch, "MRHLDTP70", mode);
        // Made here and not as a plain member, so that each test can choose the mode of its bundle
        // first. The scheduler is set before any call that might ask for a tick.
        entry = std::make_unique<Dtp70Entry>(&sim, &clock);
        entry->setScheduler([this](std::chrono::milliseconds delay, std::function<void()> fn) {
            // The clock moves before the tick is queued, so the step that runs finds its full
            // delay already passed.
            clock.advance(delay);
            ++ticks;
            // Even with a delay of 0 the function runs from the event loop and not inside the
            // scheduling call, so steps cannot nest.
            QTimer::singleShot(0, std::move(fn));
        });
        ASSERT_EQ(entry->InitMRDEntry(&host, bundle.c_str()), kMRDOk);
        info = PrepareRecord("MIRAL QM04", "040120", 0);
        ASSERT_EQ(entry->DoParameter(&info), kMRDOk);
        ASSERT_EQ(entry->DoPrepare(&info), kMRDOk);
    }
    bool ended() const { return !host.results().empty(); }

    // The instrument's reply: rows of 17 patches (no skip), numbers tab-separated.
    static std::string Reply(int patches, double l) {
        std::string text;
        for (int i = 0; i < patches; ++i) {
            text += std::to_string(l) + "\t1.5\t-2\t";
            // A row ends only when full. 119 patches give seven ended rows; 118 leave a last row
            // of 16 without a line end.
            if ((i + 1) % 17 == 0) {
                text += "\r\n";
            }
        }
        return text;
    }

    ScratchDir scratch;
    xds::XdsSimulator sim;
    ManualClock clock;
    RecordingHost host;
    ScriptedUi ui;
    std::unique_ptr<Dtp70Entry> entry;
    fs::path bundle;
    mrdplg_info info{};
    int ticks = 0;
};

TEST_F(Dtp70EntryTest, DemonstrationEndsAfterTheTwoWaitsWithTheTargets) {
    start("U");
    const uint64_t begin = clock.milliseconds();
    const auto realBegin = std::chrono::steady_clock::now();
    ASSERT_EQ(entry->DoStart(&info), kMRDOk);
    EXPECT_EQ(ui.shown(), (std::vector<std::string>{"Demo_mode", "OPE0007"}));
    ASSERT_TRUE(ServeUntil([&] { return ended(); }));
    EXPECT_EQ(host.results(), std::vector<int32_t>{kMRDOk});
    EXPECT_TRUE(sim.commands().empty()); // no instrument is touched
    // Two steps of more than 5 seconds each, on the clock only.
    EXPECT_GT(clock.milliseconds() - begin, 10000u);
    EXPECT_LE(clock.milliseconds() - begin, 12000u);
    // Real time must stay below one single wait of the plug-in, which shows that the waits run on
    // the manual clock.
    EXPECT_LT(std::chrono::steady_clock::now() - realBegin, std::chrono::seconds(5));

    HostArrays arrays;
    arrays.attach(info);
    // Stands for the operator at the result window: 1 accepts the values, 0 refuses them. The
    // expected size works out as 488 by 354.
    ui.modal = [](QDialog& window) {
        EXPECT_EQ(window.size(), QSize(17 * 24 + 20 + 60, 7 * 22 + 20 + 180));
        return 1;
    };
    ASSERT_EQ(entry->DoGetData(&info), kMRDOk);
    EXPECT_EQ(arrays.sample, arrays.target);
    EXPECT_EQ(info.m_usMeasFilter, 1);
    for (int i = 0; i < 7 * 17; ++i) {
        EXPECT_FALSE(entry->resultWindow()->view()->isMarked(i)) << i;
    }
}

TEST_F(Dtp70EntryTest, AScanAgainstTheSimulator) {
    start("0");
    // Runs while DoStart is sending, so the feed event is there by the time the run begins to wait
    // for it.
    sim.setCommandHook([&](std::string_view command) {
        if (command.ends_with("DT")) { // the target definition: the operator feeds the chart
            sim.notify({EventType::User, 34, 127, std::nullopt});
        }
    });
    sim.setDefaultReply("TT", {xds::kXdsOk, 0, Reply(7 * 17, 50.0)});
    ASSERT_EQ(entry->DoStart(&info), kMRDOk);
    const auto c = sim.commands();
    const std::vector<std::string> config{"0102CF", "0003CF", "0204CF", "0405CF", "0208CF"};
    std::vector<std::string> sent;
    // Picks out the configuration commands in the order sent; other commands between them do not
    // matter here.
    for (const auto& command : c) {
        if (command.ends_with("CF")) {
            sent.push_back(command);
        }
    }
    EXPECT_EQ(sent, config);
    EXPECT_TRUE(c.back().starts_with("TDL 1\r\n"));
    // The end of the scan is sent only after the entry has reached its scanning step on a tick.
    ASSERT_TRUE(ServeUntil([&] { return entry->step() == 2; }));
    sim.notify({EventType::User, 35, 127, std::nullopt}); // the scan ends
    ASSERT_TRUE(ServeUntil([&] { return ended(); }));
    EXPECT_EQ(host.results(), std::vector<int32_t>{kMRDOk});

    HostArrays arrays;
    arrays.attach(info);
    int marked = 0;
    // Starts with a text because an empty list is the expected outcome: if the window never
    // opened, the comparison below would fail.
    std::vector<std::string> cut{"not shown"};
    ui.modal = [&](QDialog& window) {
        // The scripted answer replaces the dialog's own loop, so the window is shown and its
        // events are processed here; only then is it laid out and can cut texts be found.
        window.show();
        QApplication::processEvents();
        cut = CutTexts(&window); // the measured chart's caption whole
        window.hide();
        for (int i = 0; i < 7 * 17; ++i) {
            marked += entry->resultWindow()->view()->isMarked(i) ? 1 : 0;
        }
        return 1;
    };
    // The measured chart-ID line does not identify the chart: the operator goes on.
    ui.answer("OPE0006", "YES Button");
    ASSERT_EQ(entry->DoGetData(&info), kMRDOk);
    // Every patch was reported with the same colour, so some must lie far enough from their
    // targets to be marked.
    EXPECT_GT(marked, 0);
    EXPECT_EQ(cut, std::vector<std::string>{});
    EXPECT_EQ(arrays.sample[0], 50.0);
    EXPECT_EQ(arrays.sample[1], 1.5);
    EXPECT_EQ(entry->DoFinish(&info), kMRDOk);
}

TEST_F(Dtp70EntryTest, AReplyShortOfTheChartIsNoMeasurement) {
    start("0");
    sim.setCommandHook([&](std::string_view command) {
        if (command.ends_with("DT")) {
            sim.notify({EventType::User, 34, 127, std::nullopt});
        }
    });
    // One patch less than the 119 of the chart. The whole reply is rejected as a device failure,
    // with no partial result.
    sim.setDefaultReply("TT", {xds::kXdsOk, 0, Reply(7 * 17 - 1, 50.0)});
    ASSERT_EQ(entry->DoStart(&info), kMRDOk);
    ASSERT_TRUE(ServeUntil([&] { return entry->step() == 2; }));
    sim.notify({EventType::User, 35, 127, std::nullopt});
    ASSERT_TRUE(ServeUntil([&] { return ended(); }));
    EXPECT_EQ(host.results(), std::vector<int32_t>{kMRDDeviceFailed});
}

// No hook reports a fed chart here, so the run stays at the waiting sheet until its button is
// clicked.
TEST_F(Dtp70EntryTest, CancellingTheWaitingSheetEndsAtTheNextTick) {
    start("0");
    ASSERT_EQ(entry->DoStart(&info), kMRDOk);
    ASSERT_NE(entry->waitingSheet(), nullptr);
    entry->waitingSheet()->buttons().front()->click();
    ASSERT_TRUE(ServeUntil([&] { return ended(); }));
    EXPECT_EQ(host.results(), std::vector<int32_t>{kMRDCancelled});
    EXPECT_EQ(sim.disconnects(), 1);
}

TEST_F(Dtp70EntryTest, UnpluggedDuringTheScanIsDroppedWithoutADisconnect) {
    start("0");
    sim.setCommandHook([&](std::string_view command) {
        if (command.ends_with("DT")) {
            sim.notify({EventType::User, 34, 127, std::nullopt});
        }
    });
    ASSERT_EQ(entry->DoStart(&info), kMRDOk);
    ASSERT_TRUE(ServeUntil([&] { return entry->step() == 2; }));
    sim.notify({EventType::Error, 7, 43, std::nullopt});
    ASSERT_TRUE(ServeUntil([&] { return ended(); }));
    EXPECT_EQ(host.results(), std::vector<int32_t>{kMRDCancelled});
    EXPECT_EQ(ui.notices(), std::vector<std::string>{"OPE0004 title"});
    // The instrument is already gone, so there is nothing to disconnect; a cancel with the
    // instrument still present disconnects once.
    EXPECT_EQ(sim.disconnects(), 0);
}

TEST_F(Dtp70EntryTest, TheResultWindowRefusedHandsNothingOver) {
    start("U");
    ASSERT_EQ(entry->DoStart(&info), kMRDOk);
    ASSERT_TRUE(ServeUntil([&] { return ended(); }));
    HostArrays arrays;
    arrays.attach(info);
    ui.modal = [](QDialog&) { return 0; };
    EXPECT_EQ(entry->DoGetData(&info), kMRDCancelled);
    // The arrays start out as -1, so finding only -1 proves that nothing was written.
    EXPECT_EQ(arrays.sample, std::vector<double>(arrays.sample.size(), -1.0));
    // The host sized its arrays by another ink type: refused, never written past.
    ui.modal = nullptr;
    // Changed after the measurement, so the new arrays no longer match the chart that was
    // measured.
    info.m_lInkType = 1;
    HostArrays small;
    small.attach(info);
    EXPECT_EQ(entry->DoGetData(&info), kMRDChartFault);
    EXPECT_EQ(small.grad, std::vector<int32_t>(small.grad.size(), -1));
}

} // namespace
