/*
 * Drives a PrinterModel through start-up, printer operations, level checks, serial bookkeeping and
 * screen lists, mostly against fake engine bundles installed in a scratch plug-ins folder. A test
 * scripts a fake through its control with set(), runs the model, then reads back calls() and
 * recorded() to see what reached the engine. Engines have to be in place, and the printer list
 * set, before initPrinterModel, since the model learns both there. The operation mode is shared
 * state outside the model, so the fixtures put it back to "0". The last tests load the real
 * engines, first with no printer and then with a simulated one behind a local server.
 */
#include "hosts/PrinterModel.h"

#include "HostsTestSupport.h"
#include "engines/sim/SimulatorServer.h"
#include "settings/Settings.h"
#include "support/TestSupport.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace hl {
namespace {

using test::ControlOf;
using test::FakeControl;
using test::InstallFake;
using test::kEngine;
using test::kPrintData;

// The sample settings name seven engines; PortDrvTL00 serves QM04 and QM05, PortDrvTL02
// QM06 to QM08.
class PrinterHostTest : public ::testing::Test {
public:
    // The mode is set through a free function and would outlive a test that changes it. Setting it
    // both before and after keeps one test's mode out of the next, whatever order they run in.
    void SetUp() override { test::SetOperationMode("0"); }
    void TearDown() override { test::SetOperationMode("0"); }

    // The bundle is installed under the given engine name, while the fixture argument picks which
    // bundle is put there. A test can thus place a bundle of the wrong kind under a valid engine
    // name, as the loading cases do.
    std::unique_ptr<FakeControl> Engine(std::string_view name, std::string_view fixture = kEngine) {
        return ControlOf(InstallFake(plugIns.path(), "Printer", fixture, name));
    }

    // Loads TL00 (QM04, QM05) and TL02 (QM06-QM08); answers TL00's control.
    std::unique_ptr<FakeControl> LoadTwoEngines() {
        auto tl00 = Engine("PortDrvTL00");
        tl02 = Engine("PortDrvTL02");
        // An EXPECT is used because the ASSERT macros return without a value and so do not compile
        // in a function that returns one. A failed start-up is recorded, but the calling test
        // still goes on.
        EXPECT_EQ(model.initPrinterModel(locations), 0);
        return tl00;
    }

    // The order of these members matters: locations reads plugIns.path() in its initializer, so
    // the folder must be declared first. Destruction runs in reverse, so the model and the TL02
    // control are gone before the folder object is.
    test::ScratchDir plugIns{"hl-hosts-plugins"};
    const Locations locations = Locations().withPlugInsFolder(plugIns.path());
    PrinterModel model;
    std::unique_ptr<FakeControl> tl02;
};

// ---- Start-up loading rules ----

struct LoadCase {
    const char* name;
    // Puts the engines in place for one case. The controls go into a vector owned by the test
    // body, which keeps them alive until the start-up has been judged.
    std::function<void(PrinterHostTest&, std::vector<std::unique_ptr<FakeControl>>&)> arrange;
    int32_t expected;
};

class PrinterLoadingTest : public PrinterHostTest,
                           public ::testing::WithParamInterface<LoadCase> {};

TEST_P(PrinterLoadingTest, AnswersTheStartUpCode) {
    std::vector<std::unique_ptr<FakeControl>> controls;
    GetParam().arrange(*this, controls);
    EXPECT_EQ(model.initPrinterModel(locations), GetParam().expected);
}

// Two failures are told apart: 700 when no usable set of engines could be loaded, 701 when the
// engines loaded but listed no printer. A missing bundle is no failure as long as another one is
// present, so TL02 alone gives 0.
INSTANTIATE_TEST_SUITE_P(
    Rules, PrinterLoadingTest,
    ::testing::Values(
        LoadCase{"NoEngineBundleAtAll", [](auto&, auto&) {}, 700},
        LoadCase{"MissingBundlesAreSkipped",
                 [](PrinterHostTest& t, auto& c) { c.push_back(t.Engine("PortDrvTL02")); }, 0},
        // A present engine that does not conform stops the start-up even though the
        // engine enumerated before it loaded.
        LoadCase{"NonConformingEngineStops",
                 [](PrinterHostTest& t, auto& c) {
                     c.push_back(t.Engine("PortDrvTL00"));
                     c.push_back(t.Engine("PortDrvTL02", kPrintData));
                 },
                 700},
        LoadCase{"WrongInterfaceVersionStops",
                 [](PrinterHostTest& t, auto& c) {
                     c.push_back(t.Engine("PortDrvTL00"));
                     c.push_back(t.Engine("PortDrvTL02"));
                     // Only the engine pushed last, TL02, gets the differing version. TL00 stays
                     // valid, so the 700 shows that one bad engine is enough to stop the start-up.
                     c.back()->set("interface_version", 559);
                 },
                 700},
        LoadCase{"NoPrinterListed",
                 [](PrinterHostTest& t, auto& c) {
                     c.push_back(t.Engine("PortDrvTL00"));
                     c.back()->set("printers", Value::array());
                 },
                 701}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrinterHostTest, FirstLoadedEngineListsThePrintersOfEveryLoadedEngine) {
    auto tl00 = LoadTwoEngines();
    // Only the first engine in enumeration order is asked, for all loaded engines' models.
    const Value models = tl00->recorded("getPrinterList.models");
    // The check has to be fatal, because the loop below dereferences asArray().
    ASSERT_TRUE(models.isArray());
    std::vector<std::string> names;
    for (const Value& m : *models.asArray()) {
        names.emplace_back(m.toText());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"MIRAL QM04", "MIRAL QM05", "MIRAL QM06",
                                               "MIRAL QM07", "MIRAL QM08"}));
    EXPECT_EQ(tl00->recorded("getPrinterList.paperPaths"), Value(true));
    for (const std::string& call : tl02->calls()) {
        EXPECT_NE(call, "getPrinterList");
    }
    EXPECT_EQ(
        model.getPrinterNameArray(),
        (std::vector<std::string>{"MIRAL QM04 Printer", "MIRAL QM05 Printer", "MIRAL QM06 Printer",
                                  "MIRAL QM07 Printer", "MIRAL QM08 Printer"}));
    // Both a display name and a bare model name lead to an engine. QM06 and QM08 are both served
    // by TL02 and must give the same object, while QM04 belongs to TL00 and must give another.
    EXPECT_EQ(model.getPrnEngObject("MIRAL QM06 Printer"), model.getPrnEngObject("MIRAL QM08"));
    EXPECT_NE(model.getPrnEngObject("MIRAL QM04 Printer"),
              model.getPrnEngObject("MIRAL QM06 Printer"));
}

TEST_F(PrinterHostTest, ListIsOrderedByDisplayNameWithoutRegardToCase) {
    auto tl00 = Engine("PortDrvTL00");
    Value printers = Value::array();
    // The mixed case makes the orders distinguishable: comparing bytes would give A, C, b, because
    // 'C' (67) sorts before 'b' (98). Ignoring case gives A, b, C.
    for (const char* name : {"b printer", "C printer", "A printer"}) {
        Value e = Value::dictionary();
        e["popupname"] = name;
        e["modelname"] = "MIRAL QM04";
        // The last byte is the first letter of the name, which gives the three printers different
        // addresses although they share model and port.
        e["address"] = Data{1, 2, static_cast<uint8_t>(name[0])};
        e["portname"] = "usb";
        printers.append(e);
    }
    tl00->set("printers", printers);
    ASSERT_EQ(model.initPrinterModel(locations), 0);
    EXPECT_EQ(model.getPrinterNameArray(),
              (std::vector<std::string>{"A printer", "b printer", "C printer"}));
}

// ---- The printer-free operation modes ----

class PrinterSimulationTest : public PrinterHostTest,
                              public ::testing::WithParamInterface<const char*> {};

TEST_P(PrinterSimulationTest, AnswersWithoutAnyEngineCall) {
    auto tl00 = LoadTwoEngines();
    // Loading itself calls the engines, so the count is taken after it. The comparison at the end
    // then covers just the operations made in the printer-free mode.
    const std::size_t callsAfterLoading = tl00->calls().size() + tl02->calls().size();
    // The engines were loaded in mode "0" and the mode is switched only now, so the model has to
    // look at the mode when an operation is called, not just at start-up.
    test::SetOperationMode(GetParam());
    std::vector<std::chrono::milliseconds> waits;
    std::atomic<bool> cancelled{false};
    // Replaces the real delay: the durations are recorded and the test does not sleep through
    // them.
    model.setSimulationWait([&](std::chrono::milliseconds d) {
        waits.push_back(d);
        // The first wait is the print's: the operator cancels from the main thread meanwhile.
        if (!cancelled.exchange(true)) {
            std::thread main([&] {
                EXPECT_EQ(model.printDataCancelWithPrinterAccess("MIRAL QM04 Printer"), 0);
            });
            // The print's thread stands still here until the cancel returns. If the print held a
            // lock that the cancel needs, the two would block each other and the test would hang.
            main.join();
        }
    });
    const char* printer = "MIRAL QM04 Printer";

    std::vector<int32_t> autoPolls, headPolls, ready;
    // Eight rounds cover two full cycles: three polls answer "still running" and the fourth
    // answers the end code, after which counting starts again. The three kinds of poll are
    // interleaved on purpose, since a counter shared between them would reach its fourth call in
    // the second round and break the pattern.
    for (int i = 0; i < 8; ++i) {
        autoPolls.push_back(model.getStatusAutoCleaningWithPrinterAccess(printer));
        headPolls.push_back(model.getStatusHeadCleaningWithPrinterAccess(printer));
        // 7 is neither of the expected answers, so a call that left the argument untouched would
        // show up in the list.
        uint16_t r = 7;
        EXPECT_EQ(model.getStatusReadyWithPrinterAccess(printer, r), 0);
        ready.push_back(r);
    }
    EXPECT_EQ(autoPolls, (std::vector<int32_t>{0, 0, 0, 905, 0, 0, 0, 905}));
    EXPECT_EQ(headPolls, (std::vector<int32_t>{0, 0, 0, 912, 0, 0, 0, 912}));
    EXPECT_EQ(ready, (std::vector<int32_t>{0, 0, 0, 1, 0, 0, 0, 1}));

    uint16_t diff = 9;
    std::string serial;
    EXPECT_EQ(model.getSerialNoWithPrinterAccess(printer, diff, serial), 0);
    EXPECT_EQ(serial, "0000000000");
    int32_t value = 7;
    EXPECT_EQ(model.getPrinterStatusWithPrinterAccess(printer, value), 0);
    EXPECT_EQ(value, 0);
    // The variable is reused, and each expected answer differs from the one before (7, then 0, -1,
    // 0), so every one of these calls must really write it.
    EXPECT_EQ(model.getPlatenGapWithPrinterAccess(printer, value), 0);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(model.getInkSetWithPrinterAccess(printer, value), 0);
    EXPECT_EQ(value, 0); // the list's ink set 1
    uint16_t sensing = 0;
    EXPECT_EQ(model.isPaperWidthDetectionWithPrinterAccess(printer, sensing), 0);
    EXPECT_EQ(sensing, 1);
    EXPECT_EQ(model.autoCleaningWithPrinterAccess(printer), 0);
    EXPECT_EQ(model.headCleaningWithPrinterAccess(printer), 0);
    EXPECT_EQ(model.blackInkChangeWithPrinterAccess(printer, 1), 0);
    EXPECT_EQ(model.autoCleaningCancelWithPrinterAccess(printer, nullptr), 0);
    EXPECT_EQ(model.autoCleaningRetryWithPrinterAccess(printer), 0);
    EXPECT_EQ(model.headCleaningCancelWithPrinterAccess(printer), 0);
    EXPECT_EQ(model.checkDeviceIDWithPrinterAccess(printer), 0);

    // The cancel requested during the print's wait ends it with 799, once.
    EXPECT_EQ(model.printDataWithPrinterAccess(printer), kJobCancelled);
    // The cancel request is used up by the print it ended. If it stayed set, this second print
    // would answer kJobCancelled as well.
    EXPECT_EQ(model.printDataWithPrinterAccess(printer), 0);
    // The total covers all operations above, so a wait added to a cleaning or a status request
    // would change it too.
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>(3, std::chrono::milliseconds(5000))));

    EXPECT_EQ(tl00->calls().size() + tl02->calls().size(), callsAfterLoading);
}

INSTANTIATE_TEST_SUITE_P(Modes, PrinterSimulationTest, ::testing::Values("U", "U2", "T", "M"));

TEST_F(PrinterHostTest, NormalModeSendsTheOperationsWithTheAddressTriple) {
    auto tl00 = LoadTwoEngines();
    // 905 on the very first poll shows that the answer is the engine's own. The printer-free modes
    // would answer 0 three times first.
    tl00->set("getStatusAutoCleaning", 905);
    EXPECT_EQ(model.getStatusAutoCleaningWithPrinterAccess("MIRAL QM04 Printer"), 905);
    // The print goes to the second listed printer, so arguments taken from the first list entry by
    // mistake would not match below.
    EXPECT_EQ(model.printDataWithPrinterAccess("MIRAL QM05 Printer"), 0);
    const Value args = tl00->recorded("printData.args");
    // Fatal, because the lines below dereference the four entries: address, port name, rcode and
    // the path of the file to print.
    ASSERT_EQ(args.size(), 4u);
    const std::string_view listed = "MIRAL QM05"; // the fake lists the model's bytes
    EXPECT_EQ(*args.at(0), Value(Data(listed.begin(), listed.end())));
    EXPECT_EQ(*args.at(1), Value("USB-MIRAL QM05"));
    EXPECT_EQ(*args.at(2), Value(4096 + 5)); // rcode of QM05
    EXPECT_EQ(std::filesystem::path(std::string(args.at(3)->toText())).filename(), "Chart.prn");
    EXPECT_EQ(std::filesystem::path(std::string(args.at(3)->toText())).parent_path(),
              test::HostsDataRoot().parent_path() / "run" / "hueledger");
}

TEST_F(PrinterHostTest, UnlistedPrinterIsAFailureNotASuccess) {
    LoadTwoEngines();
    int32_t status = 0;
    // The failure code has to differ from 0, which callers read as "done". Otherwise a print to an
    // unknown name would look as if it had been sent.
    EXPECT_EQ(model.getPrinterStatusWithPrinterAccess("No Such Printer", status), kJobFailure);
    EXPECT_EQ(model.printDataWithPrinterAccess("No Such Printer"), kJobFailure);
}

// ---- Level check before cleanings ----

struct LevelCase {
    // The two levels are set on the fake as ink_ng and maint_ng, where 1 means that the level does
    // not allow the cleaning.
    int inkNg;
    int maintNg;
    int32_t expected;
    bool actionSent;
};

class PrinterLevelCheckTest : public PrinterHostTest,
                              public ::testing::WithParamInterface<LevelCase> {};

TEST_P(PrinterLevelCheckTest, StopsBeforeAnythingIsSent) {
    auto tl00 = LoadTwoEngines();
    tl00->set("ink_ng", GetParam().inkNg);
    tl00->set("maint_ng", GetParam().maintNg);
    // 42 is an answer that the level check does not give in any case here, so receiving it shows
    // that the engine's own result is passed on unchanged.
    tl00->set("autoCleaning", 42);
    EXPECT_EQ(model.autoCleaningWithPrinterAccess("MIRAL QM04 Printer"), GetParam().expected);
    const auto calls = tl00->calls();
    // Where the action is allowed, exactly one call is required: none and two both make the left
    // side false.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "autoCleaning") == 1, GetParam().actionSent);
    // The model's automatic-cleaning thresholds (AutoCL=20,85) and type 255.
    const Value args = tl00->recorded("getCheckInkAndMaint.args");
    EXPECT_EQ(args, Value(Array{Value(20), Value(85), Value(255)}));
}

// Low ink gives 706 and a maintenance tank that is not ready gives 707. With both at fault the ink
// is reported, so {1, 1} gives 706. Only {0, 0} lets the cleaning through to the engine.
INSTANTIATE_TEST_SUITE_P(Levels, PrinterLevelCheckTest,
                         ::testing::Values(LevelCase{1, 0, 706, false}, LevelCase{0, 1, 707, false},
                                           LevelCase{1, 1, 706, false}, LevelCase{0, 0, 42, true}));

TEST_F(PrinterHostTest, BlackInkChangeUsesHeadCleaningThresholdsAndTheType) {
    auto tl00 = LoadTwoEngines();
    // Type 3 differs from the 255 that automatic cleaning sends, so finding it in the recorded
    // arguments shows that the caller's type is forwarded.
    EXPECT_EQ(model.blackInkChangeWithPrinterAccess("MIRAL QM04 Printer", 3), 0);
    EXPECT_EQ(tl00->recorded("getCheckInkAndMaint.args"),
              Value(Array{Value(10), Value(90), Value(3)}));
}

// ---- Device-ID check and serial bookkeeping ----

TEST_F(PrinterHostTest, DeviceIdCheckRepeatsUntilItPassesOncePerSelection) {
    auto tl00 = LoadTwoEngines();
    tl00->set("isEqualDeviceID", 703);
    int32_t status = 0;
    EXPECT_EQ(model.getPrinterStatusWithPrinterAccess("MIRAL QM04 Printer", status), 703);
    EXPECT_EQ(model.getPrinterStatusWithPrinterAccess("MIRAL QM04 Printer", status), 703);
    tl00->set("isEqualDeviceID", 0);
    EXPECT_EQ(model.getPrinterStatusWithPrinterAccess("MIRAL QM04 Printer", status), 0);
    EXPECT_EQ(model.getPrinterStatusWithPrinterAccess("MIRAL QM04 Printer", status), 0);
    auto calls = tl00->calls();
    // Four status requests make three checks: two that fail, one that passes, and none for the
    // fourth request, because a passed check is remembered.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "isEqualDeviceID"), 3);
    // Forgets the passed check, as for a new selection, so the next operation asks the engine once
    // more and the count rises to 4.
    model.initPrinterSelectedFlag();
    EXPECT_EQ(model.getPrinterStatusWithPrinterAccess("MIRAL QM04 Printer", status), 0);
    calls = tl00->calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "isEqualDeviceID"), 4);
    EXPECT_EQ(tl00->recorded("isEqualDeviceID.args").at(3)->toText(), "MIRAL QM04");
}

// The engines answer kPrinterCommunication both for a printer of another model and for one
// that does not answer; the host tells them apart: at the device-ID check by a status
// request, after it by the check having passed.
TEST_F(PrinterHostTest, APrinterThatDoesNotAnswerIsNotReportedAsAnotherModel) {
    struct Case {
        const char* name;
        int32_t deviceId;  // the device-ID check's answer
        int32_t status;    // the status request's answer
        int32_t inkSet;    // the ink-set request's answer
        int32_t expected;  // what the ink-set operation answers
        const char* key;   // its message key
    };
    // In the first two rows the check fails and the status answer decides: 0 means the printer is
    // there but is another model, a communication error means it is silent. In the third row the
    // check has passed, so the same error from the ink-set request can only mean silence. Other
    // codes, such as 705, pass through unchanged.
    const Case cases[] = {
        {"another model", kPrinterCommunication, 0, 0, kPrinterCommunication, "ERR0003"},
        {"no answer at the check", kPrinterCommunication, kPrinterCommunication, 0,
         kPrinterNoAnswer, "ERR0040"},
        {"no answer after the check", 0, 0, kPrinterCommunication, kPrinterNoAnswer, "ERR0040"},
        {"busy after the check", 0, 0, 705, 705, "ERR0005"},
    };
    auto tl00 = LoadTwoEngines();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has to start unchecked. A check passed in an earlier case would otherwise be
        // remembered and the deviceId answer of this one would not be asked for.
        model.initPrinterSelectedFlag();
        tl00->set("isEqualDeviceID", c.deviceId);
        tl00->set("getPrinterStatus", c.status);
        tl00->set("getInkSet", c.inkSet);
        int32_t inkSet = 0;
        const int32_t result = model.getInkSetWithPrinterAccess("MIRAL QM04 Printer", inkSet);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(GetPrinterErrorCodeKey(result), std::optional<std::string>(c.key));
    }
}

TEST_F(PrinterHostTest, SerialBookkeepingMovesAnAddressToItsNewSerial) {
    auto tl00 = LoadTwoEngines();
    const std::string_view listed = "MIRAL QM04"; // the fake lists the model's bytes
    const Data address(listed.begin(), listed.end());
    // Files the printer's address under S1, so that the different serial reported by the engine
    // below counts as a change.
    model.setPrefSerialDic("MIRAL QM04 Printer", "S1");
    EXPECT_EQ(model.getSerialNo("MIRAL QM04 Printer"), std::optional<std::string>("S1"));
    tl00->set("serial", "S2");
    uint16_t diff = 0;
    std::string serial;
    EXPECT_EQ(model.getSerialNoWithPrinterAccess("MIRAL QM04 Printer", diff, serial), 0);
    EXPECT_EQ(serial, "S2");
    EXPECT_EQ(diff, 1);
    Value serials = model.getPrefSerialDic();
    // The old serial keeps its entry, now with an empty address list. Code that walks this
    // dictionary has to expect serials without addresses.
    EXPECT_EQ(serials.find("S1")->size(), 0u);
    EXPECT_EQ(*serials.find("S2"), Value(Array{Value(address)}));
    // A second read of the same serial reports no difference and must not file the address again,
    // which is why S2 still holds one entry.
    EXPECT_EQ(model.getSerialNoWithPrinterAccess("MIRAL QM04 Printer", diff, serial), 0);
    EXPECT_EQ(diff, 0);
    EXPECT_EQ(model.getPrefSerialDic().find("S2")->size(), 1u);
    EXPECT_EQ(model.getPopupNameFromSerial("S2"), std::optional<std::string>("MIRAL QM04 Printer"));
}

// ---- Lists of the screens ----

TEST_F(PrinterHostTest, ExtraListsMergeMediaOfLaterPrintersOfAModel) {
    auto tl00 = Engine("PortDrvTL00");
    const auto media = [](std::initializer_list<const char*> names) {
        Value list = Value::array();
        for (const char* n : names) {
            Value m = Value::dictionary();
            m["MediaName"] = n;
            // The id is the character code of the digit, so "M2" gets 50 in both lists. The two
            // entries are equal and can be recognised as the same medium when the lists are
            // merged.
            m["MediaID"] = static_cast<int>(n[1]);
            list.append(m);
        }
        return list;
    };
    Value printers = Value::array();
    for (auto [name, list, source] :
         {std::tuple{"P1", media({"M1", "M2"}), 1}, std::tuple{"P2", media({"M2", "M3"}), 2}}) {
        Value e = Value::dictionary();
        e["popupname"] = name;
        e["modelname"] = "MIRAL QM04";
        e["address"] = Data{static_cast<uint8_t>(name[1])};
        e["inkset"] = source;
        e["media"] = list;
        Value ps = Value::dictionary();
        ps["abs_papaersource_id"] = source;
        e["papersource"] = Value(Array{ps});
        printers.append(e);
    }
    tl00->set("printers", printers);
    ASSERT_EQ(model.initPrinterModel(locations), 0);
    const Value extra = model.getPrinterListExtraDic();
    // M2, known to both printers, appears once, and M3 is added after the media of P1. The paper
    // source checked next is still that of P1, with id 1.
    EXPECT_EQ(*extra.find("MIRAL QM04")->find("media"), media({"M1", "M2", "M3"}));
    EXPECT_EQ(
        extra.find("MIRAL QM04")->find("papersource")->at(0)->find("abs_papaersource_id")->toInt(),
        1);
    // Printers of both ink sets.
    EXPECT_EQ(model.getInkSetFromSelPrinterAll("MIRAL QM04"), 2);
    EXPECT_EQ(model.getPrinterInkSetStatus("MIRAL QM04"), 0);
}

// QM04's media are of both black inks (mixed): whichever ink its printers have loaded, some
// paper suits it.
TEST_F(PrinterHostTest, InkSetStatusFindsPaperForEitherInkOnMixedMedia) {
    auto tl00 = Engine("PortDrvTL00");
    // The test rests on this: -1 stands for media of both black inks. If the definition changed,
    // the expectations in the loop would no longer show what they are meant to.
    ASSERT_EQ(GetAllMediaInkSet("MIRAL QM04"), -1);
    for (const int inkset : {1, 2}) {
        SCOPED_TRACE(inkset);
        Value printer = Value::dictionary();
        printer["popupname"] = "Studio";
        printer["modelname"] = "MIRAL QM04";
        printer["address"] = Data{9};
        printer["portname"] = "usb";
        printer["inkset"] = inkset;
        tl00->set("printers", Value(Array{printer}));
        // The same model is started again for each ink, so a second start-up has to take over the
        // changed printer list.
        ASSERT_EQ(model.initPrinterModel(locations), 0);
        EXPECT_EQ(model.getPrinterInkSetStatus("MIRAL QM04"), 0);
    }
}

TEST_F(PrinterHostTest, CurrentInkSetReplacesTheEntryWhenThePrinterChangedInk) {
    auto tl00 = Engine("PortDrvTL00");
    Value printer = Value::dictionary();
    printer["popupname"] = "Studio";
    printer["modelname"] = "MIRAL QM04";
    printer["address"] = Data{9};
    printer["portname"] = "usb";
    printer["inkset"] = 1;
    tl00->set("printers", Value(Array{printer}));
    ASSERT_EQ(model.initPrinterModel(locations), 0);
    // The engine counts ink sets from 1 and the model from 0, so inkset 1 is answered as 0 and
    // inkset 2 further down as 1.
    EXPECT_EQ(model.getInkSet("Studio"), 0);
    EXPECT_EQ(model.getCurrentInkSet("Studio"), 0); // the engine reports the same ink
    printer["inkset"] = 2;
    tl00->set("fresh_printers", Value(Array{printer}));
    // The result tells whether the ink changed, not which ink is loaded. This call finds inkset 2
    // in the fresh list, answers 1 and updates the entry; the repeated call below answers 0
    // although getInkSet still gives 1.
    EXPECT_EQ(model.getCurrentInkSet("Studio"), 1);
    EXPECT_EQ(model.getInkSet("Studio"), 1);
    EXPECT_EQ(model.getCurrentInkSet("Studio"), 0);
    EXPECT_EQ(model.checkPrinterDriverExist("Studio"), 1);
    EXPECT_EQ(model.checkPrinterDriverExist("Elsewhere"), 0);
}

TEST_F(PrinterHostTest, MediaRangeFollowsThePaperSourcesMainId) {
    // QM04's paper sources P1, P2 and P3 take the names the driver reports for their main ids.
    auto tl00 = Engine("PortDrvTL00");
    const auto medium = [](const char* name, int id) {
        Value m = Value::dictionary();
        m["MediaName"] = name;
        m["MediaID"] = id;
        return m;
    };
    // Builds a paper source whose range dictionary lists the accepted media ids under idText. The
    // name depends on the main id alone, so both sources with id 1 are called "Sheet Feeder".
    const auto source = [](int mainId, const char* idText, Array ids) {
        Value s = Value::dictionary();
        s["abs_papaersource_id"] = mainId;
        s["papaersource_name"] = mainId == 1 ? "Sheet Feeder" : "Manual Feed";
        Value range = Value::dictionary();
        range[idText] = Value(std::move(ids));
        s["range"] = range;
        return s;
    };
    Value printer = Value::dictionary();
    printer["popupname"] = "Studio";
    printer["modelname"] = "MIRAL QM04";
    printer["address"] = Data{9};
    printer["portname"] = "usb";
    printer["media"] = Value(Array{medium("Glossy", 107), medium("Matte", 109)});
    // The first source with the main id counts, wherever it stands in the list.
    printer["papersource"] =
        Value(Array{source(2, "P2", {Value(109)}), source(1, "P1", {Value(107)}),
                    source(1, "P1", {Value(107), Value(109)})});
    tl00->set("printers", Value(Array{printer}));
    ASSERT_EQ(model.initPrinterModel(locations), 0);
    // Has to run before the checks, because the cases use the names reported by the driver, and
    // this call is what carries them over to the paper sources.
    UpdatePrinterDriverIniDic(model.getPrinterListExtraDic());
    struct Case {
        const char* printer;
        const char* media;
        const char* source;
        uint16_t expected;
    };
    // Matte (109) on the Sheet Feeder is the telling case: the first source with main id 1 accepts
    // 107 only, so the answer is 0, while the later duplicate would have accepted it. An unknown
    // medium, source or printer also gives 0 and no error.
    const Case cases[] = {
        {"Studio", "Glossy", "Sheet Feeder", 1},    {"Studio", "Matte", "Sheet Feeder", 0},
        {"Studio", "Matte", "Manual Feed", 1},      {"Studio", "Glossy", "Manual Feed", 0},
        {"Studio", "Canvas", "Sheet Feeder", 0},    {"Studio", "Glossy", "Roll Paper", 0},
        {"Elsewhere", "Glossy", "Sheet Feeder", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.printer) + " " + c.media + " " + c.source);
        EXPECT_EQ(model.getMediaRangeCheck(c.printer, c.media, c.source), c.expected);
    }
}

// ---- Message keys ----

TEST(PrinterKeysTest, CodesMapToTheirKeys) {
    struct Case {
        std::function<std::optional<std::string>(int32_t)> table;
        int32_t code;
        const char* key; // null: no key
    };
    // The keys follow the codes, with 7xx as ERR, 8xx as WRM and 9xx as INF plus the last two
    // digits, so 718 gives ERR0018. That is no general formula, though: 708 and 799 have no key,
    // and 905 is known to the automatic-cleaning table but not to the head-cleaning one.
    const Case cases[] = {
        {GetPrinterErrorCodeKey, 700, "ERR0000"}, {GetPrinterErrorCodeKey, 701, "ERR0001"},
        {GetPrinterErrorCodeKey, 703, "ERR0003"}, {GetPrinterErrorCodeKey, 707, "ERR0007"},
        {GetPrinterErrorCodeKey, 718, "ERR0018"}, {GetPrinterErrorCodeKey, 738, "ERR0038"},
        {GetPrinterErrorCodeKey, 708, nullptr},   {GetPrinterErrorCodeKey, 799, nullptr},
        {GetPrinterErrorCodeKey, 0, nullptr},     {GetANCStatusCodeKey, 905, "INF0005"},
        {GetANCStatusCodeKey, 809, "WRM0009"},    {GetANCStatusCodeKey, 0, nullptr},
        {GetHeadCLStatusCodeKey, 912, "INF0012"}, {GetHeadCLStatusCodeKey, 724, "ERR0024"},
        {GetHeadCLStatusCodeKey, 705, "ERR0005"}, {GetHeadCLStatusCodeKey, 905, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The null case is handled apart because a std::string must not be built from a null
        // pointer.
        EXPECT_EQ(c.table(c.code), c.key ? std::optional<std::string>(c.key) : std::nullopt);
    }
}

} // namespace
} // namespace hl

namespace hl {
namespace {

// The real engine bundles of the application tree, with no printer and no simulated printer in
// the directory and no print service answering: the start-up finds no printer.
TEST(PrinterHostWithRealEngines, NoPrinterConfiguredGives701) {
    test::SetOperationMode("0");
    test::ScratchDir config{"hl-hosts-config"};
    test::ScopedEnv env;
    // The empty configuration folder and the silent print server keep printers set up on the
    // developer's machine out of the list. Both variables have to be set before the start-up reads
    // them.
    env.Set("XDG_CONFIG_HOME", config.path().c_str());
    env.Set("CUPS_SERVER", "127.0.0.1:9");
    PrinterModel model;
    // 701 and not 700: the real engines do load, there is just no printer for them to list.
    EXPECT_EQ(model.initPrinterModel(Locations().withPlugInsFolder(HL_TREE_PLUGINS_DIR)), 701);
    EXPECT_TRUE(model.getPrinterNameArray().empty());
}

// The configuration scripts/run writes for the printer simulator (a QM04) on a loopback port,
// with the real engines loaded.
class SimulatedPrinterWithRealEngines : public ::testing::Test {
protected:
    void SetUp() override {
        test::SetOperationMode("0");
        std::string error;
        // The steps build on each other: the address is taken from the started server, the
        // configuration is written with it, and the start-up reads that configuration. A failed
        // ASSERT here keeps the test body from running against a half-built setup.
        ASSERT_TRUE(server.start(&error)) << error;
        test::ConfigureSimulatedPrinter(config.path(), server.address());
        env.Set("XDG_CONFIG_HOME", config.path().c_str());
        env.Set("CUPS_SERVER", "127.0.0.1:9");
        ASSERT_EQ(model.initPrinterModel(Locations().withPlugInsFolder(HL_TREE_PLUGINS_DIR)), 0);
    }

    const std::string name = test::kSimulatedPrinter;
    // The server refers to the simulator, so the simulator must be declared first. The model comes
    // last and is therefore destroyed first, while the server it may still be connected to exists.
    sim::PrinterSimulator printer{[] {
        sim::SimulatorOptions options;
        options.model = "QM04";
        options.serial = "SIM0000042";
        return options;
    }()};
    sim::SimulatorServer server{printer};
    test::ScratchDir config{"hl-hosts-config"};
    test::ScopedEnv env;
    PrinterModel model;
};

// The real engines list that printer, its model resolves to a printer definition and the printer
// answers through the listed address.
TEST_F(SimulatedPrinterWithRealEngines, ListsTheConfiguredSimulatorAndReachesIt) {
    EXPECT_EQ(model.getPrinterNameArray(), std::vector<std::string>{name});
    const auto modelName = model.getModelName(name);
    ASSERT_TRUE(modelName);
    // The listed model is one of the printer definitions, so every per-printer setting is found.
    EXPECT_NE(IniFileModel::defaultIniFileModel().getPrinterDriverIniDic(*modelName), nullptr);
    EXPECT_EQ(model.getPrnEngObject(name), model.getPrnEngObject(*modelName));
    // Needed beside the comparison above, which two null pointers would also satisfy.
    EXPECT_NE(model.getPrnEngObject(name), nullptr);
    uint16_t changed = 0;
    std::string serial;
    EXPECT_EQ(model.getSerialNoWithPrinterAccess(name, changed, serial), 0);
    EXPECT_EQ(serial, "SIM0000042");
}

// Every maintenance run passes the ink and maintenance-tank check of its definition against the
// simulator as it starts, so that each can be shown: the run starts and reaches the printer.
TEST_F(SimulatedPrinterWithRealEngines, EveryMaintenanceRunPassesTheLevelCheck) {
    struct Run {
        const char* what;
        std::function<int32_t()> start;
        std::function<int32_t()> status;
        int32_t finished;
    };
    const Run runs[] = {
        {"head cleaning", [&] { return model.headCleaningWithPrinterAccess(name); },
         [&] { return model.getStatusHeadCleaningWithPrinterAccess(name); }, kHeadCleaningFinished},
        {"automatic nozzle check and cleaning",
         [&] { return model.autoCleaningWithPrinterAccess(name); },
         [&] { return model.getStatusAutoCleaningWithPrinterAccess(name); }, kAutoCleaningFinished},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.what);
        // The simulator keeps its commands across runs, so the growth since this point is what
        // proves that this run reached the printer.
        const size_t before = printer.commands().size();
        // Fatal, because a refused run has no end to wait for and the polling below could use up
        // its whole time limit.
        ASSERT_EQ(run.start(), 0) << "refused before it reached the printer";
        // The run goes on on the engine's thread: it is waited out (0 while it runs).
        int32_t status = 0;
        // The last polled status is kept outside the lambda. If the minute passes without an end,
        // it is still 0 and the comparison below fails, so the result of the wait itself need not
        // be looked at.
        WaitUntil(
            SystemClock(),
            [&] {
                status = run.status();
                return status != 0;
            },
            std::chrono::seconds(60));
        EXPECT_EQ(status, run.finished);
        EXPECT_GT(printer.commands().size(), before) << "the printer got no command";
    }
    // The black-ink change is checked against the head-cleaning levels.
    EXPECT_EQ(model.blackInkChangeWithPrinterAccess(name, 0), 0);
}
} // namespace
} // namespace hl
