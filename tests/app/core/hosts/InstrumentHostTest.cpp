/*
 * Drives the instrument host, SpectrometerModel, against fake plug-ins in a scratch folder and
 * checks both what the host answers and what each fake recorded. A test installs its fakes, runs
 * initSpectrometerModel so that the host finds them, then sends the steps in working order:
 * parameter, prepare, get data, finish. Settings made on a fake's control between steps steer its
 * next answers. The operation mode is set outside the host, through a test helper, and decides
 * whether measurement files and logs are written. The last tests call conversion functions that
 * need no plug-in.
 */
#include "hosts/InstrumentHost.h"

#include "HostsTestSupport.h"
#include "support/TestSupport.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace hl {
namespace {

using test::ControlOf;
using test::FakeControl;
using test::InstallFake;
using test::kInstrument;
using test::kPrintData;

// Counts what the host delivers. The counters are atomic because plug-in threads may deliver
// restarts at the same time; the results vector has no lock, so a test may let result codes arrive
// from one thread at a time only.
class RecordingTarget : public SpectrometerCallbackTarget {
public:
    void calibCompleteProcess(int8_t result) override {
        results.push_back(result);
        ++count;
    }
    void calibCompleteProcessRestart() override {
        ++restarts;
        ++count;
    }
    std::vector<int8_t> results;
    std::atomic<int> restarts{0};
    std::atomic<int> count{0};
};

// The members are built in the order they are declared: the scratch folder has to exist before the
// locations take its path, and the host is destroyed before the folder its plug-ins were loaded
// from.
class InstrumentHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::SetOperationMode("0");
        host.setLogSink([this](std::string_view line) { log.emplace_back(line); });
    }
    // Runs after a failed ASSERT too, so a mode such as "M" or "D" does not leak into the next
    // test.
    void TearDown() override { test::SetOperationMode("0"); }

    // Has to be called before initSpectrometerModel, which looks for the bundles. A null device
    // leaves the name the fake has by itself. The caller owns the returned control, but the
    // settings do not depend on it: a test may set a value on a temporary and drop it before the
    // host starts.
    std::unique_ptr<FakeControl> Instrument(std::string_view bundle, const char* device) {
        auto control =
            ControlOf(InstallFake(plugIns.path(), "Spectrophotometer", kInstrument, bundle));
        if (control && device) {
            control->set("device_name", device);
        }
        return control;
    }

    // Takes one snapshot of the call list, so that both iterators belong to the same container.
    // The count covers the fake's whole life, start-up included, which is why some tests compare
    // it with an earlier count.
    static long Count(const FakeControl& c, const std::string& call) {
        const auto calls = c.calls();
        return std::count(calls.begin(), calls.end(), call);
    }

    // The index is passed as a number and so loses its leading zero: 40120 stands for "040120".
    // The serial has 14 characters, more than the prepare step passes on, so that the cut can be
    // seen. Without an ink set the chart use type and the serial are absent as well.
    Value Prepare(int32_t calibIndex, bool withInkSet) {
        Value dic = Value::dictionary();
        dic["modelname"] = "MIRAL QM04";
        dic["calibindex"] = calibIndex;
        if (withInkSet) {
            dic["inkset"] = 1;
            dic["chart_use_type"] = 1;
            dic["serial_no"] = "SN123456789012";
        }
        return dic;
    }

    test::ScratchDir plugIns{"hl-hosts-instruments"};
    const Locations locations = Locations().withPlugInsFolder(plugIns.path());
    SpectrometerModel host;
    std::vector<std::string> log;
};

// ---- Start-up loading rules ----

TEST_F(InstrumentHostTest, LoaderSkipsRefusedPlugInsAndOrdersByDeviceName) {
    // Bundle order and device-name order disagree.
    auto beta = Instrument("AAA", "beta");
    auto alpha = Instrument("ZZZ", "Alpha");
    alpha->set("control", 0);
    InstallFake(plugIns.path(), "Spectrophotometer", kPrintData, "BBB"); // does not conform
    auto failsInit = Instrument("CCC", "Gamma");
    failsInit->set("init_result", -1);
    auto changesVersion = Instrument("DDD", "Delta");
    changesVersion->set("change_version", 1);

    ASSERT_EQ(host.initSpectrometerModel(nullptr, locations), 0);
    // Of five bundles three drop out: BBB is of another kind, CCC fails its initialisation and DDD
    // alters the version. AAA (beta) and ZZZ (Alpha) stay, and sorting by name moves beta from
    // first place to index 1.
    EXPECT_EQ(host.getSpectrometerNameArray(), (std::vector<std::string>{"Alpha", "beta"}));
    EXPECT_EQ(host.getBundleArrayIndex("beta"), 1);
    EXPECT_EQ(host.getBundleArrayIndex("Gamma"), -1);
    // The host wrote the version word before the handshake.
    EXPECT_EQ(changesVersion->recorded("version"), Value(560));
    // A failed initialisation ends the handshake before the parameter step.
    EXPECT_EQ(Count(*failsInit, "DoParameter"), 0);

    // The name at position i drives plug-in i.
    const long before = Count(*beta, "DoParameter");
    EXPECT_EQ(host.doParameterProc("beta", std::string_view("MIRAL QM04")), 0);
    EXPECT_EQ(Count(*beta, "DoParameter"), before + 1);
    EXPECT_EQ(beta->recorded("model"), Value("MIRAL QM04"));
    // This one call dates from start-up, where an accepted plug-in gets a parameter step as part
    // of the loading. Driving beta must not add to it.
    EXPECT_EQ(Count(*alpha, "DoParameter"), 1);

    EXPECT_EQ(host.isMachineControll("beta"), 1);
    EXPECT_EQ(host.isMachineControll("Alpha"), 0);
}

// A plug-in builds its sheet on the tool window while it initialises: that is the window of the
// set-up running, never the one an earlier set-up was given (which may be gone).
TEST_F(InstrumentHostTest, PlugInsInitialiseOnTheirSetUpsWindow) {
    auto meter = Instrument("Meter", "Meter");
    int first = 0;
    int second = 0;
    auto* firstWindow = reinterpret_cast<QWidget*>(&first); // never dereferenced by the host
    auto* secondWindow = reinterpret_cast<QWidget*>(&second);
    // The fake records the window as a 64-bit integer, so the expected pointer goes through the
    // same conversion.
    const auto address = [](QWidget* w) {
        return Value(static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(w)));
    };
    ASSERT_EQ(host.initSpectrometerModel(firstWindow, locations), 0);
    EXPECT_EQ(meter->recorded("tool_window"), address(firstWindow));
    // A second set-up on the same host initialises the plug-in again; a host that kept its first
    // initialisation would still show the first address.
    ASSERT_EQ(host.initSpectrometerModel(secondWindow, locations), 0);
    EXPECT_EQ(meter->recorded("tool_window"), address(secondWindow));
    EXPECT_EQ(host.toolWindow(), secondWindow);
}

// Two kinds of refusal, a bundle of the wrong type and a plug-in whose parameter step fails. The
// caller gets the host's own code for an empty list, not the -14 of the plug-in.
TEST_F(InstrumentHostTest, NoAcceptedInstrumentGivesMinus12) {
    InstallFake(plugIns.path(), "Spectrophotometer", kPrintData, "NotAnInstrument");
    Instrument("Refuses", "X")->set("parameter_result", -14);
    EXPECT_EQ(host.initSpectrometerModel(nullptr, locations), kMRDNoInstrument);
}

TEST_F(InstrumentHostTest, ParameterStepRefusesAChangedVersionAndUnknownDevices) {
    auto meter = Instrument("Meter", "Meter");
    ASSERT_EQ(host.initSpectrometerModel(nullptr, locations), 0);
    EXPECT_EQ(host.doParameterProc("Nobody", std::nullopt), kMRDParameter);
    EXPECT_EQ(host.doStartProc("Nobody"), kMRDParameter);
    meter->set("change_version", 1);
    EXPECT_EQ(host.doParameterProc("Meter", std::nullopt), kMRDParameter);
    // The version is left alone again, so that the next call meets the plug-in's own result, which
    // the host passes on unchanged.
    meter->set("change_version", 0);
    meter->set("parameter_result", -14);
    EXPECT_EQ(host.doParameterProc("Meter", std::nullopt), -14);
}

// ---- Prepare step and the chart questions ----

TEST_F(InstrumentHostTest, PrepareWritesTheIndexesSerialAndInkSet) {
    auto meter = Instrument("Meter", "Meter");
    ASSERT_EQ(host.initSpectrometerModel(nullptr, locations), 0);
    ASSERT_EQ(host.doParameterProc("Meter", std::string_view("MIRAL QM04")), 0);
    // Semigloss (media 2) prints through the base media 1: 040220 has the base 040120.
    ASSERT_EQ(host.doPrepareProc("Meter", Prepare(40220, true)), 0);
    Value seen = meter->recorded("prepare");
    EXPECT_EQ(*seen.find("calib_index"), Value("040120"));
    EXPECT_EQ(*seen.find("sel_calib_index"), Value("040220"));
    EXPECT_EQ(*seen.find("serial"), Value("SN123456789")); // cut to 11 characters
    EXPECT_EQ(*seen.find("ink_set"), Value(1));
    EXPECT_EQ(*seen.find("chart_use_type"), Value(1));

    // Without an ink set the plug-in only reports geometry; the other fields carry over.
    ASSERT_EQ(host.doPrepareProc("Meter", Prepare(40110, false)), 0);
    // The earlier value is a snapshot and has to be read again after the second step.
    seen = meter->recorded("prepare");
    EXPECT_EQ(*seen.find("ink_set"), Value(-1));
    // The second call asked for 40110, yet the selected index is still the one of the first call.
    // An ink set of -1 is what tells the plug-in that there is none.
    EXPECT_EQ(*seen.find("sel_calib_index"), Value("040220"));
    EXPECT_EQ(host.getTopMargin(), 3u);
    EXPECT_EQ(host.getLeftMargin(), 5u);
}

TEST_F(InstrumentHostTest, PrintSizeAndBackingAlwaysSendTheFinishStep) {
    auto meter = Instrument("Meter", "Meter");
    ASSERT_EQ(host.initSpectrometerModel(nullptr, locations), 0);
    meter->set("print_size", 1);
    EXPECT_EQ(host.getPrintSize("Meter", "MIRAL QM04", 40120),
              std::optional<std::string>(test::Text("PrintSize_Letter")));
    meter->set("print_size", 4);
    // A size number without a name gives no text, and the finish step is still due: two questions,
    // two finishes.
    EXPECT_EQ(host.getPrintSize("Meter", "MIRAL QM04", 40120), std::nullopt);
    EXPECT_EQ(Count(*meter, "DoFinish"), 2);

    meter->set("back_color", 0);
    EXPECT_EQ(host.getSpectrometerBackColor("Meter", "MIRAL QM04", 40120), 0);
    meter->set("prepare_result", -12);
    // The plug-in still holds back colour 0, but after a failed prepare the answer is 1. The
    // finish follows the failure as well, which brings the count from 2 to 4.
    EXPECT_EQ(host.getSpectrometerBackColor("Meter", "MIRAL QM04", 40120), 1);
    EXPECT_EQ(Count(*meter, "DoFinish"), 4);
}

TEST_F(InstrumentHostTest, SupportQueryAnswersTheMarkedIndexes) {
    auto meter = Instrument("Meter", "Meter");
    ASSERT_EQ(host.initSpectrometerModel(nullptr, locations), 0);
    // The plug-in marks indexes as six-digit text, while the caller gets them back as the numbers
    // it asked with: "040120" returns as 40120.
    meter->set("supported", Value(Array{Value("040120")}));
    const Value asked(Array{Value(40110), Value(40120), Value(40130)});
    EXPECT_EQ(host.getSupportBaseCalibIndexArray("Meter", "MIRAL QM04", asked),
              Value(Array{Value(40120)}));
    // The table serves one query only; the shared info must not point to it afterwards.
    EXPECT_EQ(host.getMrdplugInfo()->m_pSupportCalibTable, nullptr);
    EXPECT_TRUE(host.getSupportBaseCalibIndexArray("Meter", "MIRAL QM04", Value::array()).isNull());
    EXPECT_TRUE(host.getSupportBaseCalibIndexArray("Nobody", "MIRAL QM04", asked).isNull());
    meter->set("parameter_result", -11);
    // A refusing plug-in gives an empty array, whereas an empty question or an unknown device
    // gives null. Callers can tell the two apart.
    EXPECT_EQ(host.getSupportBaseCalibIndexArray("Meter", "MIRAL QM04", asked), Value::array());
    EXPECT_EQ(Count(*meter, "DoFinish"), 2);
}

// ---- Messages ----

TEST(InstrumentKeysTest, ResultCodesMapToKeys) {
    // A null key means that the code has no message. That holds for 0 and -1 and for codes beyond
    // the table on either side, here -19 and 100.
    const std::pair<int32_t, const char*> cases[] = {
        {-18, "ERR0036"}, {-17, "ERR0022"}, {-16, "ERR0021"}, {-15, "ERR0014"}, {-14, "ERR0021"},
        {-13, "ERR0020"}, {-12, "ERR0000"}, {-11, "ERR0021"}, {-10, "ERR0018"}, {-9, "ERR0002"},
        {-8, "ERR0033"},  {-7, "ERR0021"},  {-6, "ERR0032"},  {-5, "ERR0031"},  {-4, "ERR0021"},
        {-3, "ERR0021"},  {-2, "ERR0030"},  {-1, nullptr},    {0, nullptr},     {-19, nullptr},
        {100, nullptr},
    };
    for (const auto& [code, key] : cases) {
        SCOPED_TRACE(code);
        // The null case is split off because a std::string must not be built from a null pointer.
        EXPECT_EQ(GetSpectrometerErrorCodeKey(code),
                  key ? std::optional<std::string>(key) : std::nullopt);
    }
}

TEST_F(InstrumentHostTest, DetailLinesComeInTheirFixedOrder) {
    // Three separate bits, 1 + 2048 + 4194304 = 4196353, each giving one line that ends in a
    // newline. The bits stay set through all three calls below, so the missing text for -14 comes
    // from the code and not from an empty detail word.
    host.getMrdplugInfo()->m_lErrDetail = (1 << 0) | (1 << 11) | (1 << 22);
    const std::string expected = test::Text("Detail_Err_MEASUREMENTSRC") + "\n" +
                                 test::Text("Detail_Err_ILLUMINATION") + "\n" +
                                 test::Text("Detail_Err_IDINTERPOLATION") + "\n";
    EXPECT_EQ(host.getErrorSubMsg(-15), std::optional<std::string>(expected));
    EXPECT_EQ(host.getErrorSubMsg(-17), std::optional<std::string>(expected));
    EXPECT_EQ(host.getErrorSubMsg(-14), std::nullopt);
}

// The alert of a failure: what the plug-in said failed (its fault lines, the values put into the
// texts as they are) or else the key's message, and the detail lines under it. The lines belong to
// one step: the next one starts without them, so that a failing DoFinish after a refused file
// shows its own message.
TEST_F(InstrumentHostTest, AlertTextSaysWhatFailedWithTheDetailLinesUnderIt) {
    auto meter = Instrument("Meter", "Meter");
    ASSERT_EQ(host.initSpectrometerModel(nullptr, locations), 0);
    host.getMrdplugInfo()->m_lErrDetail = 0x40 | 0x80;
    // Inside an alert the lines are set off by a blank line and the last one has no newline,
    // unlike the text of getErrorSubMsg.
    const std::string detail =
        "\n\n" + test::Text("Detail_Err_DATA") + "\n" + test::Text("Detail_Err_NUMOFSETS");
    EXPECT_EQ(host.getErrorMsg(-15), test::Text("ERR0014 msg") + detail);
    // The detail bits are still set, but this code does not show them.
    EXPECT_EQ(host.getErrorMsg(-12), test::Text("ERR0000 msg"));
    EXPECT_EQ(host.getErrorMsg(-1), std::nullopt);
    EXPECT_EQ(host.getErrorMsg(0), std::nullopt);

    // The values contain %1 and %2 themselves. Filling the text in several passes would replace
    // them a second time and garble the file name. A null second value is allowed for a text that
    // takes one.
    host.faultLine("MeasFile_File", "chart %1.txt", nullptr);
    host.faultLine("MeasFile_Twice", "6", "%2");
    const std::string said = "The measurement file \u201cchart %1.txt\u201d cannot be used:\n"
                             "Row 6 is named \u201c%2\u201d, as an earlier row is: each patch is "
                             "measured once.";
    EXPECT_EQ(host.getErrorMsg(-15), said + detail);
    // Fault lines take the place of the key's message for this code too, here without detail
    // lines.
    EXPECT_EQ(host.getErrorMsg(-5), said);
    // A plug-in that keeps on reporting makes no endless alert.
    for (int i = 0; i < 1000; ++i) {
        host.faultLine("MeasFile_More", "1", "");
    }
    // 1002 lines have been reported by now, and the alert must stay below 40 line breaks.
    const std::string many = *host.getErrorMsg(-5);
    EXPECT_LT(std::count(many.begin(), many.end(), '\n'), 40);

    ASSERT_EQ(host.doParameterProc("Meter", std::string_view("MIRAL QM04")), 0);
    ASSERT_EQ(host.doPrepareProc("Meter", Prepare(40120, true)), 0);
    // Left over from before the step: if doGetDataProc did not clear it at its start, the message
    // for -12 below would name old.txt.
    host.faultLine("MeasFile_File", "old.txt", "");
    meter->set("getdata_result", -12);
    EXPECT_EQ(host.doGetDataProc("Meter", nullptr), -12);
    EXPECT_EQ(host.getErrorMsg(-12), test::Text("ERR0000 msg"));
    host.faultLine("MeasFile_File", "old.txt", "");
    // The return value does not matter here, only that the finish step clears the fault lines as
    // the other step does.
    host.doFinishProc("Meter");
    EXPECT_EQ(host.getErrorMsg(-12), test::Text("ERR0000 msg"));
}

// ---- Call-backs ----

TEST_F(InstrumentHostTest, CallBacksReachTheLatestTargetFromThePlugInsThreads) {
    auto meter = Instrument("Meter", "Meter");
    ASSERT_EQ(host.initSpectrometerModel(nullptr, locations), 0);
    // Reports from another thread go through the dispatcher onto the "main thread".
    std::mutex queueMutex;
    std::deque<std::function<void()>> queue;
    // The lambda refers to the local queue and mutex, so the reports have to be over before the
    // test body ends.
    host.setMainThreadDispatcher([&](std::function<void()> call) {
        std::lock_guard lock(queueMutex);
        queue.push_back(std::move(call));
    });
    auto first = std::make_shared<RecordingTarget>();
    host.setCallbackTarget(first);
    // The code 100 arrives as a restart, not as a result.
    meter->set("callback", 100);
    meter->set("callback_thread", 1);
    EXPECT_EQ(host.doStartProc("Meter"), 0);
    meter->set("callback", -300); // narrowed to a signed 8-bit value: -44
    meter->set("callback_thread", 0);
    EXPECT_EQ(host.doStartProc("Meter"), 0);
    // A report made on the calling thread is delivered before doStartProc returns, without the
    // queue: -300 + 256 = -44. The restart from the other thread is still waiting and does not
    // appear here.
    EXPECT_EQ(first->results, std::vector<int8_t>{-44});

    // A later screen becomes the target before the queued report runs.
    auto second = std::make_shared<RecordingTarget>();
    host.setCallbackTarget(second);
    // The plug-in's thread may not have queued its report yet, so the loop polls. The call runs
    // after the lock is released; a report queued from within it would otherwise lock the same
    // mutex twice.
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard lock(queueMutex);
            if (!queue.empty()) {
                call = std::move(queue.front());
                queue.pop_front();
            }
        }
        if (call) {
            call();
            break;
        }
        std::this_thread::yield();
    }
    // The target is looked up when the report is delivered, not when it is made: the restart was
    // reported while first was set, yet second receives it.
    EXPECT_EQ(second->restarts, 1);
    EXPECT_EQ(first->restarts, 0);
}

TEST_F(InstrumentHostTest, TargetSwapsRaceNoReport) {
    // Plug-in threads report while the main thread keeps replacing the target: every
    // report reaches one live target (run under a thread sanitizer to see the lock work).
    std::vector<std::shared_ptr<RecordingTarget>> targets;
    for (int i = 0; i < 50; ++i) {
        targets.push_back(std::make_shared<RecordingTarget>());
    }
    // A target has to be in place before the threads start, or their first reports would have no
    // receiver.
    host.setCallbackTarget(targets[0]);
    constexpr int kThreads = 4;
    constexpr int kReports = 500;
    std::vector<std::thread> reporters;
    for (int t = 0; t < kThreads; ++t) {
        reporters.emplace_back([&] {
            for (int i = 0; i < kReports; ++i) {
                // 100 leads to the atomic restart counter, so the threads never touch the unlocked
                // results vector.
                host.calibCompleteNoWaitUntilDone(100);
            }
        });
    }
    // 20 rounds over 50 targets make 1000 swaps while the reports come in.
    for (int round = 0; round < 20; ++round) {
        for (auto& t : targets) {
            host.setCallbackTarget(t);
        }
    }
    // The sum is taken only after the joins. Every report must therefore be delivered by the time
    // its call returns, to whichever target was current: 4 x 500 = 2000 restarts in all.
    for (auto& r : reporters) {
        r.join();
    }
    int total = 0;
    for (auto& t : targets) {
        total += t->restarts;
    }
    EXPECT_EQ(total, kThreads * kReports);
}

// ---- Measurement results ----

TEST_F(InstrumentHostTest, MeasurementFileNameNeverTakesASlashFromTheDevice) {
    auto meter = Instrument("iCColor", "iCColor 210/211");
    ASSERT_EQ(host.initSpectrometerModel(nullptr, locations), 0);
    test::SetOperationMode("M");
    meter->set("sets", 23);
    meter->set("filter", 2);
    ASSERT_EQ(host.doParameterProc("iCColor 210/211", std::string_view("MIRAL QM04")), 0);
    ASSERT_EQ(host.doPrepareProc("iCColor 210/211", Prepare(40120, true)), 0);
    Value dic = Value::dictionary();
    dic["modelname"] = "MIRAL QM04";
    dic["chart_use_type"] = 0;
    ASSERT_EQ(host.doGetDataProc("iCColor 210/211", &dic), 0);
    EXPECT_TRUE(log.empty());
    const std::filesystem::path folder = test::HostsDataRoot() / "MHL Data" / "MHL Measure";
    const std::filesystem::path file = folder / "MIRAL QM04_iCColor 210_211_040120_T.txt";
    ASSERT_TRUE(std::filesystem::is_regular_file(file));
    // Had the slash been kept, the path would have split here, into this folder and a file
    // starting with "211_".
    EXPECT_FALSE(std::filesystem::exists(folder / "MIRAL QM04_iCColor 210"));
    const auto bytes = test::ReadFileBytes(file);
    const std::string text(bytes.begin(), bytes.end());
    // The file's header carries the short name without the model numbers, unlike the file name.
    EXPECT_NE(text.find("INSTRUMENTATION\t\"iCColor\"\n"), std::string::npos);
    EXPECT_NE(text.find("Filter=UVCut"), std::string::npos);
    EXPECT_NE(text.find("NUMBER_OF_SETS\t23\n"), std::string::npos);
    // Has to go before the second run, so that its absence afterwards proves that nothing was
    // written.
    std::filesystem::remove(file);

    // In the normal mode no file is written.
    test::SetOperationMode("0");
    ASSERT_EQ(host.doGetDataProc("iCColor 210/211", &dic), 0);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(InstrumentHostTest, FailedGetDataLeavesNoArrays) {
    auto meter = Instrument("Meter", "Meter");
    ASSERT_EQ(host.initSpectrometerModel(nullptr, locations), 0);
    ASSERT_EQ(host.doParameterProc("Meter", std::string_view("MIRAL QM04")), 0);
    ASSERT_EQ(host.doPrepareProc("Meter", Prepare(40120, true)), 0);
    // A successful run first, so that the arrays exist. The null checks after the failure then
    // show that they were dropped, not that they were never filled.
    ASSERT_EQ(host.doGetDataProc("Meter", nullptr), 0);
    EXPECT_NE(host.getMrdplugInfo()->m_stMeasTable.m_pdSampleLab, nullptr);
    meter->set("getdata_result", -14);
    EXPECT_EQ(host.doGetDataProc("Meter", nullptr), -14);
    const MRDMeasTable& arrays = host.getMrdplugInfo()->m_stMeasTable;
    EXPECT_EQ(arrays.m_pnGrad, nullptr);
    EXPECT_EQ(arrays.m_pdTargetLab, nullptr);
    EXPECT_EQ(arrays.m_pdSampleLab, nullptr);
}

TEST_F(InstrumentHostTest, DesignModeLogsThePrecisionRun) {
    auto meter = Instrument("Meter", "Meter");
    ASSERT_EQ(host.initSpectrometerModel(nullptr, locations), 0);
    const std::filesystem::path logFile =
        test::HostsDataRoot() / "MHL Data" / "MHL Measure" / "hueledger.log";
    // A log from an earlier run would make the check for the first mode fail.
    std::filesystem::remove(logFile);
    // The order matters: "0" must find no log and leave none, and only then may "D" create it. The
    // other way round, the log of "D" would still be there when "0" is checked.
    for (const char* ope : {"0", "D"}) {
        SCOPED_TRACE(ope);
        test::SetOperationMode(ope);
        ASSERT_EQ(host.doParameterProc("Meter", std::string_view("MIRAL QM04")), 0);
        ASSERT_EQ(host.doPrepareProc("Meter", Prepare(40120, true)), 0);
        ASSERT_EQ(host.doGetDataProc("Meter", nullptr), 0);
        const int32_t precision = host.getPrecisionResult("MIRAL QM04", "Media 2");
        // -1 is an accepted answer beside 0 to 255; GetPrecisionViewValue turns it into a value of
        // its own.
        EXPECT_GE(precision, -1);
        EXPECT_LE(precision, 255);
        EXPECT_EQ(std::filesystem::exists(logFile), std::string_view(ope) == "D");
    }
    const auto bytes = test::ReadFileBytes(logFile);
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("start ConfirmPrecision"),
              std::string::npos);
}

// The same raw 255 is shown as 207 in one mode and unchanged in the other. There is no fixture to
// restore the mode, so the switch back to "0" also serves the tests that follow.
TEST(InstrumentPrecisionTest, ViewValueFollowsTheOperationMode) {
    test::SetOperationMode("U");
    EXPECT_EQ(GetPrecisionViewValue(255), 207);
    test::SetOperationMode("0");
    EXPECT_EQ(GetPrecisionViewValue(255), 255);
    EXPECT_EQ(GetPrecisionViewValue(-1), 16);
}

// 0.125 is exactly 1/8 in binary and lies midway between 0.12 and 0.13. Rounding to even would
// give 0.12; the negative value must mirror the positive one, and zero keeps its two decimals
// without a sign.
TEST(InstrumentRoundingTest, RoundsHalvesAwayFromZero) {
    // Exact halves: printf alone would round these to even.
    EXPECT_EQ(SpectrometerModel::roundValue(0.125), "0.13");
    EXPECT_EQ(SpectrometerModel::roundValue(-0.125), "-0.13");
    EXPECT_EQ(SpectrometerModel::roundValue(0.0), "0.00");
}

} // namespace
} // namespace hl
