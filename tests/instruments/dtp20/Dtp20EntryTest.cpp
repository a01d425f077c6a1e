/*
 * Runs the strip-reader plug-in entry through whole host runs without hardware: a simulator takes
 * the instrument's place, a scripted UI answers the questions and a recording host keeps the
 * results. Tests push instrument messages in with sim.notify and wait with ServeUntil, because a
 * worker handles them after the call has returned. Message texts are built from the same chart
 * files the entry reads, so measured values can be set against the targets. A run has ended once
 * the host holds a result, and DoGetData then fills the arrays attached to the record.
 */
#include "instruments/dtp20/Dtp20Entry.h"

#include "InstrTestSupport.h"
#include "instruments/common/ChartFiles.h"
#include "instruments/common/ChartID.h"
#include "instruments/common/TargetParam.h"
#include "instruments/plugin/UserState.h"
#include "instruments/xds/XdsSimulator.h"
#include "support/QtTestApp.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace hl;
using namespace hl::test;
using hl::instr::Dtp20Entry;
using hl::xds::Event;
using hl::xds::EventType;

// Goes into the prepared record and, by default, into the target-ID strip. The two must agree: a
// strip made for another serial number ends the run with OPE0006.
constexpr const char* kSerial = "AB12345678";

class Dtp20EntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        // Has to come before the entry runs, since the UV answer is written to the user's
        // configuration folder and would otherwise land outside the scratch directory.
        env.Set("XDG_CONFIG_HOME", (scratch / "config").c_str());
        bundle = MakeBundle(scratch, "MRHLDTP20");
        ASSERT_EQ(entry.InitMRDEntry(&host, bundle.c_str()), kMRDOk);
        ui.answer("OPE0000", "NO Button"); // no UV filter
    }

    void prepare() {
        info = PrepareRecord("MIRAL QM04", "040120", 0, kSerial);
        ASSERT_EQ(entry.DoParameter(&info), kMRDOk);
        ASSERT_EQ(entry.DoPrepare(&info), kMRDOk);
    }

    // The target-ID strip of this chart, as the instrument reports it.
    std::string targetIdText(std::string_view serial = kSerial) const {
        instr::CHART_ID_INFO id{};
        id.m_lInkSet = 0;
        std::snprintf(id.m_szChartCalibIndex, sizeof id.m_szChartCalibIndex, "040120");
        // A string_view need not end in a zero, so the length goes in as the precision, which
        // printf takes as an int.
        std::snprintf(id.m_szSerialNo, sizeof id.m_szSerialNo, "%.*s",
                      static_cast<int>(serial.size()), serial.data());
        instr::InstrumentCode result = instr::kInstrOk;
        instr::ChartIdFacade facade;
        const std::string digits = *facade.chartIdGet8NumericalId(&id, 10, &result);
        std::string text = "ST\r\nStripLength: 17\r\nTotalPatches: 102\r\nPatchWidth: 7.0 mm\r\n"
                           "GapWidth: 0\r\n";
        // Fields count from 1 and digits from 0: digit 0 goes out as User1 and digit 9 as User10,
        // so the ID must have at least ten digits.
        for (int i = 0; i < 10; ++i) {
            text += "User" + std::to_string(i + 1) + ": " + digits[static_cast<std::size_t>(i)] +
                    "\r\n";
        }
        return text;
    }

    // Line L's strip with the target values (+ delta on L*), as read while connected.
    std::string stripText(int line, double delta = 0.0, bool header = true) const {
        const fs::path target = bundle / "Resources/MIRAL QM04/040120/Target.txt";
        instr::DescriptionResult result;
        const StringList names{"DTP20"};
        auto dic = instr::MakeTargetDicFromFile(target, &names, instr::kDisplayNameDTP20, result);
        // Six lines of 17 patches with three values each, 306 in all. GetTargetParam refuses an
        // output that is too small.
        std::vector<double> lab(102 * 3);
        instr::GetTargetParam(&*dic, lab);
        // Only a strip read while connected names its line. A stored strip comes without these two
        // rows, so its line must be known from the request.
        std::string text = header ? "TS\r\n" + std::to_string(line) + "\r\n" : "";
        for (int c = 0; c < 17; ++c) {
            const double* p = &lab[static_cast<std::size_t>((line - 1) * 17 + c) * 3];
            char row[96];
            std::snprintf(row, sizeof row, "%.2f\t%.2f\t%.2f\r\n", p[0] + delta, p[1], p[2]);
            text += row;
        }
        return text;
    }

    bool ended() const { return !host.results().empty(); }

    ScratchDir scratch;
    ScopedEnv env;
    xds::XdsSimulator sim;
    ManualClock clock;
    RecordingHost host;
    ScriptedUi ui;
    // Declared after the simulator, clock, host and UI, so it is destroyed before them; it is
    // given pointers to the first three.
    Dtp20Entry entry{&sim, &clock};
    fs::path bundle;
    mrdplg_info info{};
};

TEST_F(Dtp20EntryTest, AWholeRunAgainstTheSimulator) {
    prepare();
    ASSERT_EQ(entry.DoStart(&info), kMRDOk);
    // The configuration, each command after a clearing of errors.
    const auto commands = sim.commands();
    // The first two digits of a CF command are the value, the next two the setting number in
    // hexadecimal: 0122CF switches setting 34 on, and 0022CF in the transfer test switches it off.
    // Further commands may follow these twelve, so only the beginning is compared.
    const std::vector<std::string> expected{"CE", "SN",     "CE", "0105CF", "CE", "0207CF",
                                            "CE", "0416CF", "CE", "0418CF", "CE", "0122CF"};
    ASSERT_GE(commands.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.begin() + 12), expected);
    EXPECT_TRUE(entry.sheet()->isVisible());
    EXPECT_EQ(entry.view()->size(), QSize(20 * 24 + 72, 7 * 24 + 96));
    EXPECT_FALSE(entry.okButton()->isEnabled());
    // The UV answer is kept per serial number in the user's configuration folder.
    EXPECT_EQ(instr::ReadUserState("MRHLDTP20").find("SIM0000001")->toBool(true), false);
    EXPECT_FALSE(fs::exists(bundle / "Resources" / "MRHLDTP20.plist"));

    // A strip before the target-ID strip is ignored.
    sim.notify({EventType::MessageReceived, 0, 0, stripText(1)});
    sim.notify({EventType::MessageReceived, 0, 0, targetIdText()});
    // The lines must wait for this status: a strip sent before the chart is identified is dropped,
    // as the one above was.
    ASSERT_TRUE(ServeUntil([&] { return entry.view()->getCurrentStatus() == 2; }));
    // The accessor keeps the last strip read: each one is drawn before the next is read.
    for (int line = 1; line <= 6; ++line) {
        sim.notify({EventType::MessageReceived, 0, 0, stripText(line, line == 3 ? 12.0 : 0.0)});
        ASSERT_TRUE(ServeUntil([&] {
            const auto rgb = entry.view()->measuredColour(line * 17 - 1);
            return std::min({rgb[0], rgb[1], rgb[2]}) < 0.9f;
        }));
    }
    ASSERT_TRUE(ServeUntil([&] { return entry.okButton()->isEnabled(); }));
    entry.okButton()->click();
    ASSERT_TRUE(ServeUntil([&] { return ended(); }));
    EXPECT_EQ(host.results(), std::vector<int32_t>{kMRDOk});

    HostArrays arrays;
    arrays.attach(info);
    ASSERT_EQ(entry.DoGetData(&info), kMRDOk);
    EXPECT_EQ(info.m_usMeasFilter, 1);
    EXPECT_EQ(arrays.grad[6], 16); // the second patch: K at 16
    EXPECT_NEAR(arrays.sample[2 * 17 * 3], arrays.target[2 * 17 * 3] + 12.0, 1e-9);
    EXPECT_NEAR(arrays.sample[3], arrays.target[3], 1e-9);
    EXPECT_EQ(entry.DoFinish(&info), kMRDOk);
}

TEST_F(Dtp20EntryTest, AnotherInstrumentAfterAReconnectEndsTheRun) {
    prepare();
    ASSERT_EQ(entry.DoStart(&info), kMRDOk);
    // Presence goes before the error is sent; the other way round the worker could reconnect at
    // once and the disconnected state might never show.
    sim.setPresent(false);
    sim.notify({EventType::Error, 7, 43, std::nullopt}); // unplugged
    ASSERT_TRUE(ServeUntil([&] { return entry.view()->getCurrentStatus() == 0; }));
    // The label is changed by a queued call from the worker.
    EXPECT_TRUE(ServeUntil([&] {
        return entry.messageLabel()->text() ==
               "The instrument is disconnected. Connect it again to go on.";
    }));
    // The serial number changes while the instrument is still absent, so the first successful
    // reconnect already meets the other one.
    sim.setSerial("ZZ99999999"); // another DTP20 plugged in
    sim.setPresent(true);
    ASSERT_TRUE(ServeUntil([&] { return ended(); }));
    EXPECT_EQ(host.results(), std::vector<int32_t>{kMRDCancelled});
    EXPECT_GE(sim.reconnects(), 1);
    const auto shown = ui.shown();
    EXPECT_EQ(shown.back(), "OPE0009");
    EXPECT_FALSE(entry.isMeasuring());
}

TEST_F(Dtp20EntryTest, StoredStripsAreTransferredWithoutClearingErrorsFirst) {
    prepare();
    sim.setDefaultReply("ST", {xds::kXdsOk, 0, targetIdText()});
    sim.setDefaultReply("01TT", {xds::kXdsOk, 0, "5\t"});
    sim.setDefaultReply("00501TS", {xds::kXdsOk, 0, stripText(5, 0.0, false)});
    ui.answer("OPE0004", "YES Button");
    ASSERT_EQ(entry.DoStart(&info), kMRDOk);
    ASSERT_TRUE(ServeUntil([&] {
        const auto c = sim.commands();
        return std::find(c.begin(), c.end(), "00501TS") != c.end();
    }));
    ASSERT_TRUE(ServeUntil([&] { return entry.view()->measuredColour(4 * 17)[0] < 0.99f; }));
    // One copy serves all the searches below: the worker may still be sending, and iterators are
    // comparable only within the same list. The wait above guarantees that the transfer command is
    // in it.
    const auto c = sim.commands();
    const auto at = std::find(c.begin(), c.end(), "00501TS");
    EXPECT_NE(*(at - 1), "CE");
    EXPECT_EQ(*(at - 1), "01TT");
    // The transfer ran with settings 5 and 34 switched off.
    EXPECT_NE(std::find(c.begin(), c.end(), "0005CF"), c.end());
    EXPECT_NE(std::find(c.begin(), c.end(), "0022CF"), c.end());
    entry.cancelButton()->click(); // "Stop" while loading, then Cancel
    ServeUntil([&] { return entry.cancelButton()->text() == "Cancel"; }, 5000);
    entry.cancelButton()->click();
    ASSERT_TRUE(ServeUntil([&] { return ended(); }));
    EXPECT_EQ(host.results().back(), kMRDCancelled);
}

TEST_F(Dtp20EntryTest, AForeignChartEndsTheRunAsCancelled) {
    prepare();
    ASSERT_EQ(entry.DoStart(&info), kMRDOk);
    sim.notify({EventType::MessageReceived, 0, 0, targetIdText("QQ00000000")});
    ASSERT_TRUE(ServeUntil([&] { return ended(); }));
    EXPECT_EQ(host.results(), std::vector<int32_t>{kMRDCancelled});
    EXPECT_EQ(ui.shown().back(), "OPE0006");
}

// The error arrives inside DoStart, on the last configuration command. The answer is therefore
// DoStart's own return value, and the test waits for no result at the host.
TEST_F(Dtp20EntryTest, UnpluggedBeforeWhiteCalibrationAsksToStartAgain) {
    prepare();
    sim.setCommandHook([&](std::string_view command) {
        if (command == "0122CF") {
            sim.notify({EventType::Error, 7, 43, std::nullopt});
        }
    });
    EXPECT_EQ(entry.DoStart(&info), kMRDRepeat);
    EXPECT_FALSE(entry.isMeasuring());
}

// Calls the strip parser directly with damaged texts. Cutting at the last tab removes b* from the
// last row; position 4 is the line digit, right after the four characters of "TS" and its line
// end.
TEST_F(Dtp20EntryTest, StripsMustHoldAWholeLineOfNumbers) {
    prepare();
    ASSERT_EQ(entry.DoStart(&info), kMRDOk);
    int32_t line = 0;
    EXPECT_TRUE(entry.getReceiveLineArray(stripText(2), 1, line));
    EXPECT_EQ(line, 2);
    std::string text = stripText(2);
    // A partial last line: the row without its line end is not a patch.
    EXPECT_FALSE(entry.getReceiveLineArray(text.substr(0, text.size() - 2), 1, line));
    // A row with two numbers only.
    const auto cut = text.rfind('\t');
    EXPECT_FALSE(entry.getReceiveLineArray(text.substr(0, cut) + "\r\n", 1, line));
    // A line beyond the chart.
    EXPECT_FALSE(entry.getReceiveLineArray(stripText(2).replace(4, 1, "9"), 1, line));
    // DoStart left a run going, so it is cancelled and waited for before the fixture is torn down.
    entry.cancelButton()->click();
    ASSERT_TRUE(ServeUntil([&] { return ended(); }));
}

TEST_F(Dtp20EntryTest, DemonstrationModeMeasuresTheTargets) {
    ScratchDir demoScratch;
    const fs::path demo = MakeBundle(demoScratch, "MRHLDTP20", "U");
    Dtp20Entry demoEntry(&sim, &clock);
    ASSERT_EQ(demoEntry.InitMRDEntry(&host, demo.c_str()), kMRDOk);
    info = PrepareRecord("MIRAL QM04", "040120", 0, kSerial);
    ASSERT_EQ(demoEntry.DoPrepare(&info), kMRDOk);
    // Drops whatever was sent earlier, so that the empty list below speaks for DoStart alone.
    sim.clearCommands();
    ASSERT_EQ(demoEntry.DoStart(&info), kMRDOk);
    EXPECT_TRUE(sim.commands().empty());
    EXPECT_TRUE(instr::ReadUserState("MRHLDTP20").find("0000000000") != nullptr);
    // The target-ID row, then the six lines: each key is taken by the worker, which measures
    // and draws that row before the next key (a key pressed before it is taken would be lost).
    for (int press = 0; press < 7; ++press) {
        // Read before the key is sent, since the worker may move the frame at any time afterwards.
        // Seven presses cover the target-ID row and six lines.
        const int before = demoEntry.view()->framedLine();
        QKeyEvent m(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier);
        QCoreApplication::sendEvent(demoEntry.view(), &m);
        ASSERT_TRUE(ServeUntil([&] { return demoEntry.view()->framedLine() != before; }))
            << "press " << press << " on row " << before;
    }
    ASSERT_TRUE(ServeUntil([&] { return demoEntry.okButton()->isEnabled(); }));
    demoEntry.okButton()->click();
    ASSERT_TRUE(ServeUntil([&] { return ended(); }));
    HostArrays arrays;
    arrays.attach(info);
    ASSERT_EQ(demoEntry.DoGetData(&info), kMRDOk);
    // Exact equality is possible because demonstration values are not rounded through an
    // instrument's text.
    EXPECT_EQ(arrays.sample, arrays.target);
}

TEST_F(Dtp20EntryTest, GetDataBeforeAnyMeasurementIsRefused) {
    prepare();
    HostArrays arrays;
    arrays.attach(info);
    EXPECT_EQ(entry.DoGetData(&info), kMRDParameter);
}

} // namespace
