/*
 * Takes I1Entry through the calls a host makes, with a simulated instrument, a recording host and
 * scripted dialogs around it. start() runs the calls from InitMRDEntry to DoStart, after which key
 * presses bring in readings and the patch states show their effect. Scheduled work runs from Qt
 * timers, so tests must serve events with ServeUntil() before they look for a change. A run ends
 * with OK, cancel or a lost instrument; the host then gets one result, and DoGetData gives data
 * only after a successful end.
 */
#include "instruments/i1/I1Entry.h"

#include "InstrTestSupport.h"
#include "instruments/eyeone/EyeOneSimulator.h"
#include "support/QtTestApp.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace hl;
using namespace hl::test;
using hl::instr::I1Entry;
using hl::instr::Move;

// Patches are numbered line by line, so line n begins at patch n * 17 and the chart has 7 * 17 =
// 119 patches.
constexpr int kLine = 17;
constexpr int kLines = 7;

std::vector<eyeone::Lab> Samples(int n, float l) {
    return std::vector<eyeone::Lab>(static_cast<std::size_t>(n), eyeone::Lab{l, 0, 0});
}

TEST(I1ShortLine, EighteenOfTwentyMarksTheNextPatchAndSkipsTheRest) {
    std::vector<int32_t> states(40, instr::kPatchOpen);
    // The line begins at 20 and has 18 of its 20 samples, so 20 + 18 = 38 is the patch to measure
    // next and 39 is left over.
    instr::MarkShortLine(states, 20, 18, 20);
    EXPECT_EQ(states[38], instr::kPatchMissing);
    EXPECT_EQ(states[39], instr::kPatchSkipped);
    EXPECT_EQ(states[37], instr::kPatchOpen); // the samples' own states are set by the reading
    std::vector<int32_t> untouched(40, instr::kPatchOpen);
    // A line of 20 from patch 30 would end at 50, beyond the 40 states. The call changes nothing,
    // although 30 + 2 = 32 is still inside.
    instr::MarkShortLine(untouched, 30, 2, 20); // past the end: nothing
    EXPECT_EQ(untouched, std::vector<int32_t>(40, instr::kPatchOpen));
}

class I1EntryTest : public ::testing::Test {
protected:
    void SetUp() override { App(); }

    void start(const std::string& mode) {
        bundle = MakeBundle(scratch, "MRHLi1", mode);
        entry = std::make_unique<I1Entry>(&sim);
        // Replaces each delay the entry asks for with 1 ms, so that the tests do not wait in real
        // time. The callbacks still need a running event loop.
        entry->setScheduler([](std::chrono::milliseconds, std::function<void()> fn) {
            QTimer::singleShot(1, std::move(fn));
        });
        ASSERT_EQ(entry->InitMRDEntry(&host, bundle.c_str()), kMRDOk);
        info = PrepareRecord("MIRAL QM04", "040120", 0);
        ASSERT_EQ(entry->DoParameter(&info), kMRDOk);
        ASSERT_EQ(entry->DoPrepare(&info), kMRDOk);
        ASSERT_EQ(entry->DoStart(&info), kMRDOk);
    }
    bool ended() const { return !host.results().empty(); }
    int32_t stateOf(int patch) const { return entry->states()[static_cast<std::size_t>(patch)]; }
    // One press of the instrument's button with this reading, collected by the timer.
    bool read(eyeone::Reading reading, int patch, int32_t before) {
        // Queued before the press, so that the reading is there when the worker sees the key.
        sim.queueReading(std::move(reading));
        sim.pressKey();
        // The caller passes the state the patch has now. A reading that leaves this state as it
        // was runs into the time limit and returns false.
        return ServeUntil([&] { return stateOf(patch) != before; }, 5000);
    }
    void pressDemoKey() {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier, "m");
        // Goes straight to the table, so it needs neither keyboard focus nor a served event loop.
        QCoreApplication::sendEvent(entry->table(), &press);
    }

    ScratchDir scratch;
    eyeone::EyeOneSimulator sim;
    RecordingHost host;
    ScriptedUi ui;
    // Declared after the simulator and the host because it is given pointers to both and so must
    // be destroyed before them.
    std::unique_ptr<I1Entry> entry;
    fs::path bundle;
    mrdplg_info info{};
};

TEST_F(I1EntryTest, LinesMeasuredOneByOneEnableOkAtTheEnd) {
    start("0");
    EXPECT_EQ(ui.shown(), (std::vector<std::string>{"OPE0004", "OPE0002"}));
    EXPECT_TRUE(entry->sheet()->isVisible());
    for (int line = 0; line < kLines; ++line) {
        EXPECT_FALSE(entry->okButton()->isEnabled()) << line;
        // Watches the first patch of the line; its state is taken before the press because the
        // arguments are evaluated first.
        ASSERT_TRUE(read({eyeone::kI1Ok, Samples(kLine, 50)}, line * kLine, stateOf(line * kLine)))
            << line;
    }
    // The button is waited for separately, since a changed patch state does not prove that it is
    // enabled already.
    ASSERT_TRUE(ServeUntil([&] { return entry->okButton()->isEnabled(); }, 5000));
    // There is no further line to move to, so the selection stays on the last one.
    EXPECT_EQ(entry->table()->getCurrentLineNo(), kLines - 1);
    ui.answer("OPE0003", "YES Button"); // lines of 50s do not identify the chart
    entry->colorTableOK();
    EXPECT_EQ(host.results(), std::vector<int32_t>{kMRDOk});
    EXPECT_FALSE(entry->sheet()->isVisible());
    // Accepting the table also closes the instrument, and the reset is the last thing sent to it.
    EXPECT_EQ(sim.calls().back(), "SetOption Reset=All");
    HostArrays arrays;
    arrays.attach(info);
    ASSERT_EQ(entry->DoGetData(&info), kMRDOk);
    EXPECT_EQ(arrays.sample[0], 50.0);
    EXPECT_EQ(info.m_usMeasFilter, 2);
}

TEST_F(I1EntryTest, AShortLineIsMarkedAndMeasuredAgain) {
    start("0");
    // 15 samples fill patches 0 to 14, so 15 becomes the missing patch and 16 the skipped one.
    ASSERT_TRUE(read({eyeone::kI1Ok, Samples(kLine - 2, 50)}, 15, instr::kPatchOpen));
    EXPECT_EQ(stateOf(14), instr::kPatchFar);
    EXPECT_EQ(stateOf(15), instr::kPatchMissing);
    EXPECT_EQ(stateOf(16), instr::kPatchSkipped);
    EXPECT_EQ(entry->table()->getCurrentLineNo(), 0); // the selection stays on the line
    // Left leads to the next line, which stays closed while this one has a missing patch.
    EXPECT_FALSE(entry->table()->getSelectPointCursorState(Move::Left));
    // Measured again: every value and state of the line is replaced.
    ASSERT_TRUE(read({eyeone::kI1Ok, Samples(kLine, 60)}, 15, instr::kPatchMissing));
    EXPECT_NE(stateOf(16), instr::kPatchSkipped);
    // Index 48 is the first value of patch 16, which the short reading never reached, so the 60
    // must come from the second one.
    EXPECT_EQ(entry->measured()[16 * 3], 60.0);
    EXPECT_EQ(entry->table()->getCurrentLineNo(), 1);
    EXPECT_EQ(stateOf(kLine), instr::kPatchNext);
}

TEST_F(I1EntryTest, AFailedSpotReadingIsMissingNotARepeat) {
    start("0");
    // Switches to single patches after the run has started in line mode.
    entry->setSpotScanState();
    ASSERT_TRUE(read({eyeone::kI1Ok, {{50, 0, 0}}}, 0, instr::kPatchOpen));
    EXPECT_EQ(entry->table()->getSelectPoint(), 1);
    // The trigger fails: the previous sample must not come back as patch 1's measurement.
    ASSERT_TRUE(read({eyeone::kI1Failed, {}}, 1, stateOf(1)));
    EXPECT_EQ(stateOf(1), instr::kPatchMissing);
    // The selection stays on the failed patch, so the next press measures it again.
    EXPECT_EQ(entry->table()->getSelectPoint(), 1);
    // Index 3 is the first value of patch 1. It holds 100, not the 50 measured for patch 0.
    EXPECT_EQ(entry->measured()[3], 100.0);
}

TEST_F(I1EntryTest, UnpluggingReportsOnceAndClosesTheSheet) {
    start("0");
    sim.setConnected(false);
    ASSERT_TRUE(ServeUntil([&] { return ended(); }, 5000));
    // The condition is never true, so events are served for the full 100 ms and a second report
    // would have time to arrive.
    ServeUntil([] { return false; }, 100);
    EXPECT_EQ(host.results(), std::vector<int32_t>{kMRDDeviceFailed});
    EXPECT_FALSE(entry->sheet()->isVisible());
    // Finishing after the failure succeeds and adds no second result, as the count below shows.
    EXPECT_EQ(entry->DoFinish(&info), kMRDOk);
    EXPECT_EQ(host.results().size(), 1u);
}

TEST_F(I1EntryTest, CancelReportsMinusOne) {
    start("0");
    entry->colorTableCancel();
    EXPECT_EQ(host.results(), std::vector<int32_t>{kMRDCancelled});
    HostArrays arrays;
    arrays.attach(info);
    // A cancelled run has no data to give, even with the arrays attached.
    EXPECT_EQ(entry->DoGetData(&info), kMRDParameter);
}

TEST_F(I1EntryTest, DemonstrationReadsTheTargetsOnTheKey) {
    // Mode "U" runs the demonstration, where the key takes the place of the instrument's button.
    start("U");
    EXPECT_EQ(ui.shown().front(), "Demo_mode");
    for (int line = 0; line < kLines; ++line) {
        pressDemoKey();
        ASSERT_TRUE(ServeUntil(
            [&] {
                // Both states mean that the line is not measured yet: the line whose turn it is
                // begins with kPatchNext, the others with kPatchOpen.
                return stateOf(line * kLine) != instr::kPatchOpen &&
                       stateOf(line * kLine) != instr::kPatchNext;
            },
            5000))
            << line;
        // One press, one line.
        if (line + 1 < kLines) {
            // Had the press been used twice, the next line would hold readings; instead its first
            // patch is only marked as next.
            EXPECT_EQ(stateOf((line + 1) * kLine), instr::kPatchNext) << line;
            EXPECT_EQ(stateOf((line + 1) * kLine + 1), instr::kPatchOpen) << line;
        }
    }
    for (int i = 0; i < kLine * kLines; ++i) {
        EXPECT_EQ(stateOf(i), instr::kPatchMeasured) << i;
    }
    ASSERT_TRUE(ServeUntil([&] { return entry->okButton()->isEnabled(); }, 5000));
    entry->colorTableOK();
    EXPECT_EQ(host.results(), std::vector<int32_t>{kMRDOk});
    // The entry was given a simulator, but a demonstration must not send it anything.
    EXPECT_TRUE(sim.calls().empty());
    HostArrays arrays;
    arrays.attach(info);
    ASSERT_EQ(entry->DoGetData(&info), kMRDOk);
    // The demonstration measures the target values themselves, so both arrays must be equal.
    EXPECT_EQ(arrays.sample, arrays.target);
}

TEST(I1EntryStart, InstrumentFailures) {
    App();
    ScratchDir scratch;
    const fs::path bundle = MakeBundle(scratch, "MRHLi1", "0");
    RecordingHost host;
    ScriptedUi ui;
    struct Case {
        std::function<void(eyeone::EyeOneSimulator&)> script;
        int32_t result;
    };
    // A missing instrument or an unexpected filter counts as a failed setup, a failed calibration
    // as a failed device.
    const Case cases[] = {
        {[](eyeone::EyeOneSimulator& s) { s.setConnected(false); }, kMRDSetupFailed},
        {[](eyeone::EyeOneSimulator& s) { s.scriptOption("PhysicalFilter", "7"); },
         kMRDSetupFailed},
        {[](eyeone::EyeOneSimulator& s) { s.queueResult("Calibrate", eyeone::kI1Failed); },
         kMRDDeviceFailed},
    };
    for (const Case& c : cases) {
        // Each case has its own simulator and entry, so one case's script cannot affect the next;
        // the host is shared.
        eyeone::EyeOneSimulator sim;
        c.script(sim);
        I1Entry entry(&sim);
        ASSERT_EQ(entry.InitMRDEntry(&host, bundle.c_str()), kMRDOk);
        mrdplg_info info = PrepareRecord("MIRAL QM04", "040120", 0);
        ASSERT_EQ(entry.DoParameter(&info), kMRDOk);
        ASSERT_EQ(entry.DoPrepare(&info), kMRDOk);
        EXPECT_EQ(entry.DoStart(&info), c.result);
        EXPECT_FALSE(entry.sheet()->isVisible());
    }
    // DoStart reports these failures by its return value alone, so the host must not be called as
    // well.
    EXPECT_TRUE(host.results().empty());
}

} // namespace
