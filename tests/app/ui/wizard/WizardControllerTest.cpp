#include "StandInLogin.h"
#include "WizardTestSupport.h"
#include "foundation/CalibInfoPrefFormat.h"
#include "foundation/Paths.h"
#include "foundation/SafeFiles.h"
#include "hosts/PrinterModel.h"
#include "records/CalibInfoPref.h"
#include "records/ClbFileFunctions.h"
#include "records/ClbFileModel.h"
#include "settings/Language.h"
#include "settings/Settings.h"
#include "ui/controls/MaxTextField.h"
#include "ui/controls/StepperEditView.h"
#include "ui/main/SharedSheets.h"
#include "ui/wizard/WizListController.h"
#include "ui/wizard/WizardText.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace hl {
namespace {

using namespace std::chrono_literals;
using test::TitleOf;

class WizardControllerTest : public test::WizardTest {
protected:
    // Presses Next and checks the step it leads to.
    void next(int expected) {
        ASSERT_TRUE(wizard->oWizButtonNext->isEnabled()) << "on step " << wizard->currentStep();
        wizard->oWizButtonNext->click();
        EXPECT_EQ(wizard->currentStep(), expected);
    }
    std::string printerKey() const { return GetPrinterKeyFromName("MIRAL QM04 Printer"); }
};

// The main road in operation mode 1 with the fake instrument: every step, the cleaning
// run with its 2-second polls, the print, the drying on a compressed clock, the
// measurement, the generation, the comment and the apply, then the confirmation.
TEST_F(WizardControllerTest, EndToEndInOperationMode1) {
    setOperationMode("U");
    launch(0);
    choosePrinter("MIRAL QM04 Printer");
    WizListController& list = wizard->list();
    // Step 0: the new row, selected; Next enabled.
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.data(list.index(0, 0), Qt::DisplayRole).toString().toStdString(),
              test::Text("List_newAdd"));
    EXPECT_TRUE(list.getIsNewAddIndex());
    EXPECT_EQ(wizard->oWizInfoText->property("key").toString(), "Main_oWizTabPrinterText");
    next(kStepInstrument);
    EXPECT_EQ(wizard->oWizPopupCalib->currentText(), "FakeMeter");
    next(kStepColour);
    ASSERT_GT(wizard->oWizPopupPaper->count(), 0);
    ASSERT_GT(wizard->oWizPopupQuality->count(), 0);
    next(kStepConditions);
    EXPECT_EQ(wizard->temperatureUnitPicture(), "degC_on2.tif");
    // Readiness: paper width reads on, the platen gap -1 (asked until Print Anyway), the head
    // cleaning is due (Yes), its poll reports the end on its fourth tick.
    app->alerts->pressButton(test::Text("Print As Is Button")); // "Alert_gap"
    app->alerts->pressIndex(0);                            // "Alert_cleaning": Yes
    app->alerts->pressIndex(0);                            // "INF0012"
    wizard->oWizButtonNext->click();
    ASSERT_TRUE(wizard->cleaningPoll().running());
    EXPECT_TRUE(app->controller->sheets().oPanelProgress->isVisible());
    clock->advance(6s);
    EXPECT_EQ(wizard->currentStep(), kStepConditions);
    clock->advance(2s);
    EXPECT_FALSE(wizard->cleaningPoll().running());
    EXPECT_FALSE(app->controller->sheets().oPanelProgress->isVisible());
    EXPECT_EQ(wizard->currentStep(), kStepPrint);
    EXPECT_EQ(titles(), (std::vector<std::string>{TitleOf("Alert_demoMode"), TitleOf("Alert_gap"),
                                                  TitleOf("Alert_cleaning"), TitleOf("INF0012")}));
    // Print: the processing sheet, the print thread, a new record drying.
    EXPECT_EQ(wizard->oWizButtonNext->text().toStdString(),
              test::Text("Main_oWizButtonNext_Print"));
    wizard->oWizButtonNext->click();
    EXPECT_TRUE(app->controller->sheets().oPanelProcessing->isVisible());
    ASSERT_TRUE(spinUntil([&] { return wizard->currentStep() == kStepWait; }));
    EXPECT_FALSE(app->controller->sheets().oPanelProcessing->isVisible());
    EXPECT_FALSE(wizard->keepAwakeRunning());
    ASSERT_EQ(GetFilteredClbListCount(printerKey()), 1) << testing::PrintToString(titles());
    EXPECT_EQ(list.getListSelectedStatus(), 0);
    EXPECT_FALSE(wizard->oWizButtonNext->isEnabled());
    EXPECT_EQ(list.data(list.index(0, 3), kPictureNameRole).toString(), "status_drying.png");
    // The drying time left carries its unit (the store answers ":" and the minutes).
    const std::string left = GetPrintedDryTime(printerKey(), 0);
    ASSERT_TRUE(left.starts_with(':')) << left;
    EXPECT_EQ(list.data(list.index(0, 3), Qt::DisplayRole).toString().toStdString(),
              left.substr(1) + " min");
    // Drying: 31 minutes pass; the application's drying timer marks the record dry.
    clock->advance(31min);
    app->controller->dryTimer()->setInterval(10);
    ASSERT_TRUE(spinUntil([&] { return list.getListSelectedStatus() == 1; }));
    EXPECT_TRUE(wizard->oWizButtonNext->isEnabled());
    EXPECT_EQ(list.data(list.index(0, 3), kPictureNameRole).toString(), "status_printed.png");
    next(kStepMeasure);
    // Measure: the instrument reports the end of its measurement; OK to generate.
    meter().set("callback", 0);
    app->alerts->pressIndex(0); // "Alert_measurement": OK
    wizard->oWizButtonNext->click();
    QDialog* comment = app->controller->sheets().oPanelComment;
    ASSERT_TRUE(spinUntil([&] { return comment->isVisible(); }))
        << testing::PrintToString(titles());
    app->controller->sheets().oComTextComment->setText(QStringLiteral("first run"));
    app->controller->sheets().oComButtonOk->click();
    ASSERT_TRUE(spinUntil([&] { return wizard->currentStep() == kStepApply; }));
    EXPECT_EQ(list.getListSelectedStatus(), 2);
    // Apply: the record is applied and the driver's pointer file written.
    wizard->oWizButtonNext->click();
    EXPECT_EQ(wizard->currentStep(), kStepApplied);
    EXPECT_TRUE(app->controller->sheets().oPanelApply->isVisible());
    EXPECT_FALSE(app->controller->sheets().oAppTextPaper->text().isEmpty());
    wizard->nextButton(); // nothing on step 8
    EXPECT_EQ(wizard->currentStep(), kStepApplied);
    app->controller->sheets().oAppButtonOk->click();
    // The road's end says it is finished, with Home the way on.
    EXPECT_EQ(wizard->oWizInfoText->property("key").toString().toStdString(),
              "Main_oWizTabApplyText_applied");
    EXPECT_EQ(wizard->oWizInfoText->text().toStdString(), test::Text("Main_oWizTabApplyText_applied"));
    EXPECT_FALSE(wizard->oWizButtonNext->isEnabled());
    EXPECT_FALSE(wizard->oWizButtonBack->isEnabled());
    EXPECT_TRUE(wizard->oWizButtonHome->isEnabled());

    const std::string clbKey = GetClbKeyFromListIndex(printerKey(), 0);
    const auto path = GetClbFilePath(clbKey);
    ASSERT_TRUE(path);
    EXPECT_TRUE(std::filesystem::is_regular_file(*path));
    EXPECT_EQ(path->filename(), "dat00000.clb");
    const Value info = GetInformationListItemDic("MIRAL QM04 Printer", 0);
    EXPECT_EQ(info.textAt("comment"), "first run");
    EXPECT_EQ(info.intAt("apply"), 1);
    const int32_t index = GetCalibIndexFromPrinterNameAndListIndex("MIRAL QM04 Printer", 0);
    const auto folder = CalibInfoPref::prefFolder(GetPrefModelName("MIRAL QM04").value_or(""),
                                                  std::string(info.textAt("serial_no")), index);
    ASSERT_TRUE(folder);
    std::error_code ec;
    const auto bytes = ReadRegularFile(*folder / CalibInfoPref::kFileName, 1 << 16, ec);
    ASSERT_TRUE(bytes) << (*folder / CalibInfoPref::kFileName) << ": " << ec.message();
    const auto pointer = CalibInfoPref::decode(*bytes);
    ASSERT_TRUE(pointer);
    EXPECT_EQ(pointer->apply, 1);

    // The confirmation of that record: mode 2 lists it; print, dry, measure, accuracy.
    wizard->homeButton();
    enter(2);
    choosePrinter("MIRAL QM04 Printer");
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.getListSelectedStatus(), 2);
    next(kStepConditions);
    EXPECT_FALSE(wizard->oViewTemperature->textField()->isEnabled()); // kept from the calibration
    app->alerts->pressButton(test::Text("Print As Is Button"));       // "Alert_gap"
    app->alerts->pressButton(test::Text("NO Button"));                // "Alert_cleaning"
    wizard->oWizButtonNext->click();
    ASSERT_EQ(wizard->currentStep(), kStepPrint);
    wizard->oWizButtonNext->click();
    ASSERT_TRUE(spinUntil([&] { return wizard->currentStep() == kStepWait; }));
    EXPECT_EQ(list.getListSelectedStatus(), 3);
    EXPECT_EQ(list.data(list.index(0, 3), kPictureNameRole).toString(), "status_drying2.png");
    clock->advance(31min);
    ASSERT_TRUE(spinUntil([&] { return list.getListSelectedStatus() == 4; }));
    next(kStepMeasure);
    wizard->oWizButtonNext->click();
    ASSERT_TRUE(spinUntil([&] { return wizard->currentStep() == kStepApply; }))
        << testing::PrintToString(titles());
    EXPECT_EQ(list.getListSelectedStatus(), 5);
    EXPECT_EQ(list.data(list.index(0, 3), kPictureNameRole).toString(), "status_mesuremented2.png");
    wizard->oWizButtonNext->click();
    EXPECT_TRUE(app->controller->sheets().oPanelAccuracy->isVisible());
    EXPECT_FALSE(app->controller->sheets().oTextConfirmResult->text().isEmpty());
    app->controller->sheets().oAccuracyButtonOK->click();
}

} // namespace
} // namespace hl

namespace hl {
namespace {

using namespace std::chrono_literals;

class WizardStepsTest : public test::WizardTest {
protected:
    // From step 0 to the conditions step in operation mode 1.
    void toConditionsStep() {
        setOperationMode("U");
        launch(0);
        choosePrinter("MIRAL QM04 Printer");
        for (int i = 0; i < 3; ++i) {
            wizard->oWizButtonNext->click();
        }
        ASSERT_EQ(wizard->currentStep(), kStepConditions);
    }
    // From step 0 to the print step in operation mode 1: the platen gap printed as it is,
    // no head cleaning.
    void toPrintStep() {
        toConditionsStep();
        app->alerts->pressButton(test::Text("Print As Is Button")); // "Alert_gap"
        app->alerts->pressButton(test::Text("NO Button"));
        wizard->oWizButtonNext->click();
        ASSERT_EQ(wizard->currentStep(), kStepPrint);
    }
    // Next on the print step, until `started` and the print has ended.
    bool printAndWait(const std::function<bool()>& started) {
        wizard->oWizButtonNext->click();
        return spinUntil([&] {
            return started() && !wizard->printRunning() &&
                   !app->controller->sheets().oPanelProcessing->isVisible();
        });
    }
};

// The record limit is checked before the chart is printed: no paper, no ink, no print
// thread. The limit is the record store's.
TEST_F(WizardStepsTest, RecordLimitIsReportedBeforeAnythingIsPrinted) {
    toPrintStep();
    wizard->setRecordCountSource([](std::string_view) { return kMaxRecordsPerPrinter; });
    wizard->oWizButtonNext->click();
    EXPECT_EQ(test::Titles(*app->alerts).back(), test::TitleOf("ERR0012"));
    EXPECT_FALSE(app->controller->sheets().oPanelProcessing->isVisible());
    test::Spin(300);
    EXPECT_FALSE(wizard->printRunning());
    EXPECT_EQ(wizard->currentStep(), kStepPrint);
    EXPECT_EQ(GetFilteredClbListCount(GetPrinterKeyFromName("MIRAL QM04 Printer")), 0);

    // One below the limit prints.
    wizard->setRecordCountSource([](std::string_view) { return kMaxRecordsPerPrinter - 1; });
    wizard->oWizButtonNext->click();
    EXPECT_TRUE(app->controller->sheets().oPanelProcessing->isVisible());
    ASSERT_TRUE(spinUntil([&] { return wizard->currentStep() == kStepWait; }));
    EXPECT_EQ(GetFilteredClbListCount(GetPrinterKeyFromName("MIRAL QM04 Printer")), 1);
}

// A data folder that cannot take the record is named before the chart is printed: the alert
// says which folder and why, and nothing prints until the folder can be written.
TEST_F(WizardStepsTest, ADataFolderWithoutRoomIsNamedBeforeAnythingIsPrinted) {
    toPrintStep();
    app->controller->setFreeSpaceQuery(
        [](const std::filesystem::path&) { return std::optional<std::uintmax_t>(1024); });
    wizard->oWizButtonNext->click();
    ASSERT_EQ(test::Titles(*app->alerts).back(), test::TitleOf("Alert_dataFolder"));
    const std::string message = app->alerts->shown().back().message;
    EXPECT_NE(message.find(paths::DataRoot().string()), std::string::npos) << message;
    EXPECT_NE(message.find(test::Text("DataFolder_full")), std::string::npos) << message;
    EXPECT_FALSE(app->controller->sheets().oPanelProcessing->isVisible());
    test::Spin(300);
    EXPECT_FALSE(wizard->printRunning());
    EXPECT_EQ(wizard->currentStep(), kStepPrint);
    EXPECT_EQ(GetFilteredClbListCount(GetPrinterKeyFromName("MIRAL QM04 Printer")), 0);

    app->controller->setFreeSpaceQuery(dataroot::SystemFreeSpace);
    wizard->oWizButtonNext->click();
    ASSERT_TRUE(spinUntil([&] { return wizard->currentStep() == kStepWait; }));
    EXPECT_EQ(GetFilteredClbListCount(GetPrinterKeyFromName("MIRAL QM04 Printer")), 1);
}

// The printer checks send the operator to the printer: a data folder that cannot take the record
// is named first, before any check asks anything of the printer or the operator.
TEST_F(WizardStepsTest, ADataFolderWithoutRoomIsNamedBeforeThePrinterChecks) {
    toConditionsStep();
    app->controller->setFreeSpaceQuery(
        [](const std::filesystem::path&) { return std::optional<std::uintmax_t>(1024); });
    const std::size_t before = app->alerts->shown().size();
    wizard->oWizButtonNext->click();
    ASSERT_EQ(app->alerts->shown().size(), before + 1) << testing::PrintToString(titles());
    EXPECT_EQ(test::Titles(*app->alerts).back(), test::TitleOf("Alert_dataFolder"));
    EXPECT_EQ(wizard->currentStep(), kStepConditions);
    app->controller->setFreeSpaceQuery(dataroot::SystemFreeSpace);
}

// The print holds a sleep lock of the login manager from its start to its end, whether it is
// cancelled or ends well; with no bus to ask it prints all the same and the log says so.
TEST_F(WizardStepsTest, ThePrintKeepsTheComputerAwake) {
    test::LoginBus loginBus;
    HL_REQUIRE_LOGIN_BUS(loginBus);
    const test::PrivateBus& bus = loginBus.bus;
    test::StandInLogin& login = loginBus.login;
    toPrintStep();
    std::vector<std::string> log;
    app->controller->setKeepAwake(
        KeepAwake(bus.connect(QStringLiteral("hl-wizard-client")),
                  [&log](std::string_view line) { log.emplace_back(line); }));
    struct Case {
        const char* name;
        bool cancelled; // the operator has cancelled before the chart goes out
        int step;       // where the wizard is afterwards
    };
    const Case cases[] = {{"cancelled", true, kStepPrint}, {"printed", false, kStepWait}};
    for (size_t lock = 0; lock < std::size(cases); ++lock) {
        const Case& c = cases[lock];
        SCOPED_TRACE(c.name);
        app->controller->setUserCancel(c.cancelled ? 1 : 0);
        ASSERT_TRUE(printAndWait([&] { return login.calls().size() > lock; }));
        EXPECT_EQ(wizard->currentStep(), c.step);
        ASSERT_EQ(login.calls().size(), lock + 1);
        EXPECT_EQ(login.calls()[lock].what, "sleep:idle");
        EXPECT_EQ(login.calls()[lock].mode, "block");
        EXPECT_TRUE(login.released(lock));
    }
    EXPECT_TRUE(log.empty());
}

TEST_F(WizardStepsTest, WithoutABusThePrintGoesOn) {
    toPrintStep();
    ASSERT_TRUE(printAndWait([&] { return !app->keepAwakeLog.empty(); }));
    EXPECT_EQ(wizard->currentStep(), kStepWait);
    EXPECT_EQ(GetFilteredClbListCount(GetPrinterKeyFromName("MIRAL QM04 Printer")), 1);
    ASSERT_EQ(app->keepAwakeLog.size(), 1u);
    EXPECT_NE(app->keepAwakeLog[0].find("the print goes on"), std::string::npos);
}

TEST_F(WizardStepsTest, BackAndNextFollowTheirTables) {
    toPrintStep();
    // Back from 4 returns to 3, not 2; Back on 3 for the new row goes to 2.
    const std::pair<int, int> backs[] = {{kStepPrint, kStepConditions},
                                         {kStepConditions, kStepColour},
                                         {kStepColour, kStepInstrument},
                                         {kStepInstrument, kStepPrinter}};
    for (const auto& [from, to] : backs) {
        ASSERT_EQ(wizard->currentStep(), from);
        wizard->backButton();
        EXPECT_EQ(wizard->currentStep(), to);
    }
    EXPECT_FALSE(wizard->oWizButtonBack->isEnabled());
    EXPECT_FALSE(wizard->oWizButtonHome->isEnabled());
    EXPECT_TRUE(wizard->list().listEnabled());
    wizard->nextButton();
    EXPECT_FALSE(wizard->list().listEnabled()); // locked from step 1 on
    wizard->nextButton();
    wizard->nextButton();
    ASSERT_EQ(wizard->currentStep(), kStepConditions);
    // The steppers decide Next and Back on step 3.
    struct Case {
        const char* temperature;
        const char* humidity;
        bool usable;
    };
    const Case cases[] = {{"20", "50", true},  {"", "50", false},  {"-", "50", false},
                          {"36", "50", false}, {"9", "50", false}, {"35", "100", true},
                          {"10", "", false},   {"-5", "50", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.temperature) + " / " + c.humidity);
        wizard->oViewTemperature->textField()->setText(QString::fromLatin1(c.temperature));
        wizard->oViewHumidity->textField()->setText(QString::fromLatin1(c.humidity));
        wizard->updateStepperEdit();
        EXPECT_EQ(wizard->oWizButtonNext->isEnabled(), c.usable);
        EXPECT_EQ(wizard->oWizButtonBack->isEnabled(), c.usable);
    }
}

// A unit chosen in the preferences on the conditions step shows at once: the value typed kept,
// the range in the new unit.
TEST_F(WizardStepsTest, TheTemperatureUnitChosenShowsAtOnce) {
    toConditionsStep();
    ASSERT_EQ(wizard->currentStep(), kStepConditions);
    wizard->oViewTemperature->textField()->setText(QStringLiteral("30"));
    wizard->oViewHumidity->textField()->setText(QStringLiteral("45"));
    wizard->updateStepperEdit();
    MainController& main = *app->controller;
    main.setPreferences();
    main.sheets().oPrfRadioF->setChecked(true);
    main.preferencesOkButton();
    test::Spin();
    EXPECT_EQ(wizard->oViewTemperature->stringValue(), QStringLiteral("86"));
    EXPECT_EQ(wizard->oViewHumidity->stringValue(), QStringLiteral("45"));
    EXPECT_TRUE(wizard->oWizButtonNext->isEnabled()); // 86 within 50 to 95 degrees Fahrenheit
    EXPECT_EQ(wizard->currentStep(), kStepConditions);
}

// A typed value outside its range is set to the nearer end, and the alert says why: the
// range and the value set, in the unit shown.
TEST_F(WizardStepsTest, AValueOutsideItsRangeSaysWhyItWasChanged) {
    toConditionsStep();
    ASSERT_EQ(wizard->currentStep(), kStepConditions);
    const std::string c = test::Text("Temperature_Unit_C");
    const std::string percent = test::Text("Print_Humidity_Unit");
    struct Case {
        const char* typed;
        bool temperature; // else the humidity
        const char* set;
        std::vector<std::string> told; // the alert's range and value; none: no alert
    };
    const Case cases[] = {
        {"60", true, "35", {"10" + c, "35" + c, "35" + c}},
        {"-5", true, "10", {"10" + c, "35" + c, "10" + c}},
        {"150", false, "100", {"0" + percent, "100" + percent, "100" + percent}},
        {"22", true, "22", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        StepperEditView* view = k.temperature ? wizard->oViewTemperature : wizard->oViewHumidity;
        const std::size_t before = app->alerts->shown().size();
        view->textField()->setText(QString::fromLatin1(k.typed));
        view->aText();
        test::Spin(50);
        EXPECT_EQ(view->textField()->text().toStdString(), k.set);
        const auto shown = app->alerts->shown();
        if (k.told.empty()) {
            EXPECT_EQ(shown.size(), before);
            continue;
        }
        ASSERT_EQ(shown.size(), before + 1);
        EXPECT_EQ(shown.back().title, TitleOf("Alert_range"));
        EXPECT_EQ(shown.back().message, FormatWizardText(test::Text("Alert_range msg"), k.told));
    }
}

// While the chart dries, the step's text says how many minutes are left, and says nothing
// more once it is dry.
TEST_F(WizardStepsTest, TheDryingStepSaysHowLongIsLeft) {
    using namespace std::chrono_literals;
    toPrintStep();
    ASSERT_TRUE(printAndWait([&] { return wizard->currentStep() == kStepWait; }));
    const QString stepText =
        QString::fromStdString(FormatWizardText(test::Text("Main_oWizTabWaitText"), {}));
    auto left = [](const char* minutes) {
        return QString::fromStdString(
            FormatWizardText(test::Text("Main_oWizTabWaitText_left"), {minutes}));
    };
    EXPECT_TRUE(wizard->oWizInfoText->text().startsWith(stepText));
    EXPECT_TRUE(wizard->oWizInfoText->text().endsWith(left("30")))
        << wizard->oWizInfoText->text().toStdString();
    clock->advance(10min);
    EXPECT_TRUE(wizard->oWizInfoText->text().endsWith(left("20")))
        << wizard->oWizInfoText->text().toStdString();
    clock->advance(21min);
    app->controller->dryTimer()->setInterval(10);
    ASSERT_TRUE(spinUntil([&] { return wizard->list().getListSelectedStatus() == 1; }));
    // Dried: the text says so and no time is left to show.
    EXPECT_EQ(wizard->oWizInfoText->text().toStdString(),
              test::Text("Main_oWizTabWaitText_dried"));
    EXPECT_EQ(wizard->oWizInfoText->property("key").toString().toStdString(),
              "Main_oWizTabWaitText_dried");
    // The step shown again over the dried record says the same.
    wizard->updateWizardTabView(kStepWait);
    EXPECT_EQ(wizard->oWizInfoText->text().toStdString(),
              test::Text("Main_oWizTabWaitText_dried"));
}

// Every column of the record list shows its whole title: none is narrower than its title and
// none lies beyond the table's width.
TEST_F(WizardStepsTest, TheRecordListShowsEveryColumnTitle) {
    setOperationMode("U");
    launch(0);
    choosePrinter("MIRAL QM04 Printer");
    auto* table = wizard->view()->findChild<QTableView*>();
    ASSERT_NE(table, nullptr);
    test::Spin();
    QHeaderView* header = table->horizontalHeader();
    for (int c = 0; c < header->count(); ++c) {
        SCOPED_TRACE(header->model()->headerData(c, Qt::Horizontal).toString().toStdString());
        EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c));
    }
    EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0);
}

TEST_F(WizardStepsTest, PopupCascadeFollowsThePrinterAndTheMedium) {
    setOperationMode("U");
    launch(0);
    choosePrinter("MIRAL QM04 Printer");
    // One instrument accepts the model; the media are those of the photo black ink the
    // printer holds; the qualities those with a calibration index.
    EXPECT_EQ(wizard->oWizPopupCalib->count(), 1);
    const int media = wizard->oWizPopupPaper->count();
    ASSERT_GT(media, 0);
    for (int i = 0; i < media; ++i) {
        const std::string name = wizard->oWizPopupPaper->itemText(i).toStdString();
        EXPECT_NE(GetMediaInkSet("MIRAL QM04", name), 1) << name;
    }
    for (int i = 0; i < wizard->oWizPopupQuality->count(); ++i) {
        EXPECT_EQ(
            CheckCalibIndexFromItems(
                "MIRAL QM04", wizard->oWizPopupPaper->currentText().toStdString(),
                wizard->oWizPopupQuality->itemText(i).toStdString(),
                GetInkSetNumberFromInkSetName(wizard->oWizPopupInk->currentText().toStdString())),
            1);
    }
    // No automatic cutter on this model: its pop-up is hidden.
    EXPECT_TRUE(wizard->oWizPopupAutocut->isHidden());
    // Only the pop-ups of the step take input.
    EXPECT_TRUE(wizard->oWizPopupPrinter->isEnabled());
    EXPECT_FALSE(wizard->oWizPopupPaper->isEnabled());
    wizard->nextButton();
    wizard->nextButton();
    EXPECT_TRUE(wizard->oWizPopupPaper->isEnabled());
    EXPECT_FALSE(wizard->oWizPopupPrinter->isEnabled());
    // Another printer rebuilds the chain below it.
    choosePrinter("MIRAL QM10 Printer");
    EXPECT_EQ(wizard->oWizPopupCalib->count(), 1);
    EXPECT_GT(wizard->oWizPopupPaper->count(), 0);
}

} // namespace
} // namespace hl

namespace hl {
namespace {

using namespace std::chrono_literals;

class WizardCommentTest : public test::WizardTest {
protected:
    // From step 0 through the print, the drying and the measurement to the comment sheet,
    // in operation mode 1 with the fake instrument.
    QDialog* toCommentSheet() {
        toMeasureStep();
        meter().set("callback", 0);
        app->alerts->pressIndex(0); // "Alert_measurement": OK
        wizard->oWizButtonNext->click();
        QDialog* comment = app->controller->sheets().oPanelComment;
        EXPECT_TRUE(spinUntil([&] { return comment->isVisible(); }))
            << testing::PrintToString(titles());
        return comment;
    }
    // From step 0 through the print and the drying to the measure step.
    void toMeasureStep() {
        setOperationMode("U");
        launch(0);
        choosePrinter("MIRAL QM04 Printer");
        for (int i = 0; i < 3; ++i) {
            wizard->oWizButtonNext->click();
        }
        app->alerts->pressButton(test::Text("Print As Is Button")); // "Alert_gap"
        app->alerts->pressButton(test::Text("NO Button"));     // "Alert_cleaning"
        wizard->oWizButtonNext->click();
        EXPECT_EQ(wizard->currentStep(), kStepPrint);
        wizard->oWizButtonNext->click();
        EXPECT_TRUE(spinUntil([&] { return wizard->currentStep() == kStepWait; }));
        clock->advance(31min);
        app->controller->dryTimer()->setInterval(10);
        EXPECT_TRUE(spinUntil([&] { return wizard->list().getListSelectedStatus() == 1; }));
        wizard->oWizButtonNext->click();
        EXPECT_EQ(wizard->currentStep(), kStepMeasure);
    }
    // Types a comment, ends the sheet with Cancel (or Escape) and checks that the comment
    // stayed as it was and the wizard went on.
    void cancelKeepsTheComment(bool escape) {
        QDialog* sheet = toCommentSheet();
        ASSERT_TRUE(sheet->isVisible());
        auto* cancel = sheet->findChild<QPushButton*>(QStringLiteral("oComButtonCancel"));
        ASSERT_NE(cancel, nullptr) << "the comment sheet has no Cancel";
        EXPECT_EQ(cancel->text().toStdString(), test::Text("Main_oComButtonCancel"));
        app->controller->sheets().oComTextComment->setText(QStringLiteral("typed, then dropped"));
        if (escape) {
            sheet->reject();
        } else {
            cancel->click();
        }
        ASSERT_TRUE(spinUntil([&] { return wizard->currentStep() == kStepApply; }))
            << testing::PrintToString(titles());
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_EQ(wizard->list().getListSelectedStatus(), 2);
        EXPECT_EQ(GetInformationListItemDic("MIRAL QM04 Printer", 0).textAt("comment"), "");
        EXPECT_EQ(app->controller->sheets().oComTextComment->text(), QString());
    }
};

// The comment sheet names the new record; it never discards the measurement. Cancel and
// Escape put the comment back as it was and the wizard goes on to the apply step.
TEST_F(WizardCommentTest, CancelKeepsTheCommentAndGoesOn) {
    cancelKeepsTheComment(false);
}
TEST_F(WizardCommentTest, EscapeKeepsTheCommentAndGoesOn) {
    cancelKeepsTheComment(true);
}

} // namespace
} // namespace hl

namespace hl {
namespace {

// An instrument that reads its measurement from a file asks nothing before its open panel (the
// panel is the question) nor once the file is read.
class WizardFileMeasurementTest : public WizardCommentTest {
protected:
    void SetUp() override {
        WizardCommentTest::SetUp();
        meter().set("control", 0);
    }
    void TearDown() override {
        meter().set("control", Value()); // the fake's script outlives the test
        WizardCommentTest::TearDown();
    }
    long starts() {
        const auto calls = meter().calls();
        return std::count(calls.begin(), calls.end(), "DoStart");
    }
};

TEST_F(WizardFileMeasurementTest, TheFileIsChosenWithoutAQuestion) {
    toMeasureStep();
    ASSERT_EQ(wizard->oWizButtonNext->text().toStdString(), test::Text("Main_oWizButtonNext_File"));
    meter().set("callback", 0);
    const long before = starts();
    const std::size_t shown = titles().size();
    wizard->oWizButtonNext->click();
    QDialog* comment = app->controller->sheets().oPanelComment;
    ASSERT_TRUE(spinUntil([&] { return comment->isVisible(); }))
        << testing::PrintToString(titles());
    EXPECT_EQ(starts(), before + 1);
    EXPECT_EQ(titles().size(), shown) << testing::PrintToString(titles());
    app->controller->sheets().oComButtonOk->click();
    EXPECT_TRUE(spinUntil([&] { return wizard->currentStep() == kStepApply; }));
}

// In every language, the home screen and the wizard as shown, new and continued, give each of
// their visible buttons and menus its own mnemonic (the texts of the other steps' Next button:
// the text tables' test); the wizard's one Home button reads as its step Home's text.
TEST_F(WizardControllerTest, NoTwoVisibleControlsShareAMnemonic) {
    struct Restore {
        ~Restore() { SetPreferredLanguagesProvider(nullptr); }
    } restore;
    for (const auto& [tag, folder] : test::kLanguages) {
        SCOPED_TRACE(folder);
        SetPreferredLanguagesProvider([tag = std::string(tag)] { return std::vector{tag}; });
        launch();
        ASSERT_EQ(GetCurrentLocaleString(), folder);
        app->controller->setCurrentContentViewAtIndex(kViewHome, 9);
        {
            SCOPED_TRACE("home");
            test::ExpectOwnMnemonics(*app->controller, 3 + 9);
        }
        for (const int mode : {0, 1, 2, 3}) {
            SCOPED_TRACE("wizard mode " + std::to_string(mode));
            enter(mode);
            test::ExpectOwnMnemonics(*app->controller, 3 + 5);
            EXPECT_TRUE(wizard->oButtonHome->isVisibleTo(app->controller->oMainWindow()));
            EXPECT_EQ(wizard->oButtonHome->text().toStdString(), test::Text("Main_oWizButtonHome"));
        }
        wizard.reset();
        app.reset();
    }
}

} // namespace
} // namespace hl

namespace hl {
namespace {

using namespace std::chrono_literals;

// The chart's record: where the print writes it, and what the wizard does when it cannot.
class WizardRecordTest : public test::WizardTest {
protected:
    static constexpr const char* kPrinter = "MIRAL QM04 Printer";
    // From step 0 to the print step (operation mode 1): the platen gap printed as it is, no head
    // cleaning. The printer check may send the wizard back to step 0 once ("Records Exist").
    void toPrintStep() {
        for (int round = 0; round < 2 && wizard->currentStep() != kStepPrint; ++round) {
            while (wizard->currentStep() < kStepConditions) {
                ASSERT_TRUE(wizard->oWizButtonNext->isEnabled())
                    << "on step " << wizard->currentStep();
                wizard->oWizButtonNext->click();
            }
            app->alerts->pressButton(test::Text("Print As Is Button")); // "Alert_gap"
            app->alerts->pressButton(test::Text("NO Button"));     // "Alert_cleaning"
            wizard->oWizButtonNext->click();
        }
        ASSERT_EQ(wizard->currentStep(), kStepPrint) << testing::PrintToString(titles());
    }
    // Next on the print step, until the print has ended.
    void print() {
        ASSERT_TRUE(wizard->oWizButtonNext->isEnabled());
        wizard->oWizButtonNext->click();
        ASSERT_TRUE(spinUntil([&] {
            return !wizard->printRunning() &&
                   !app->controller->sheets().oPanelProcessing->isVisible();
        }));
    }
    std::string printerKey() const { return GetPrinterKeyFromName(kPrinter); }
    // The record files of the printer's model on disk.
    std::size_t recordFiles() const {
        std::size_t n = 0;
        const std::filesystem::path folder = paths::DataFolder() / "MIRAL QM04";
        if (std::filesystem::is_directory(folder)) {
            for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
                n += e.path().extension() == ".clb" ? 1 : 0;
            }
        }
        return n;
    }
    // A new session over the same data folder: the application and the record store start
    // again, and the printer's serial number is not known until the printer is asked.
    void restart() {
        wizard.reset();
        app.reset();
        ClbFileModel::defaultClbFileModel().reset();
        launch(0);
        choosePrinter(kPrinter);
    }
};

// A second calibration of a printer that has a record already, in a later session, makes a
// second record: after "Records Exist" and with the list's new row shown without its
// highlight (as after Start Over), the print writes a new record, on disk and in the list.
TEST_F(WizardRecordTest, ALaterCalibrationMakesASecondRecord) {
    setOperationMode("U");
    launch(0);
    choosePrinter(kPrinter);
    ASSERT_NO_FATAL_FAILURE(toPrintStep());
    ASSERT_NO_FATAL_FAILURE(print());
    ASSERT_EQ(wizard->currentStep(), kStepWait) << testing::PrintToString(titles());
    ASSERT_EQ(recordFiles(), 1u);

    restart();
    WizListController& list = wizard->list();
    struct Case {
        const char* name;
        bool highlighted; // the new row keeps its highlight
    };
    const Case cases[] = {{"highlighted", true}, {"not highlighted", false}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_NO_FATAL_FAILURE(toPrintStep());
        if (!cases[i].highlighted) {
            list.table()->clearSelection();
        }
        ASSERT_NO_FATAL_FAILURE(print());
        const std::vector<std::string> shown = titles();
        EXPECT_EQ(std::count(shown.begin(), shown.end(), TitleOf("ERR0032")), 0)
            << testing::PrintToString(shown);
        EXPECT_EQ(wizard->currentStep(), kStepWait);
        EXPECT_EQ(recordFiles(), 2 + i);
        EXPECT_EQ(GetClbListCount(printerKey()), static_cast<int32_t>(2 + i));
        ASSERT_EQ(list.rowCount(), 1);
        EXPECT_EQ(list.getListSelectedStatus(), 0);
        EXPECT_EQ(list.data(list.index(0, 3), kPictureNameRole).toString(), "status_drying.png");
        wizard->homeButton();
        enter(0);
        choosePrinter(kPrinter);
    }
}

// In a later session the printer check learns the printer's serial number and finds its records:
// the record list shows them, and no alert stops the operator nor sends the wizard back to
// step 0; Next goes straight on from the printer check to the print step.
TEST_F(WizardRecordTest, RecordsFoundAtThePrinterCheckKeepTheOperatorsSteps) {
    setOperationMode("U");
    launch(0);
    choosePrinter(kPrinter);
    ASSERT_NO_FATAL_FAILURE(toPrintStep());
    ASSERT_NO_FATAL_FAILURE(print());
    ASSERT_EQ(recordFiles(), 1u);

    restart();
    const std::size_t alertsBefore = titles().size();
    while (wizard->currentStep() < kStepConditions) {
        wizard->oWizButtonNext->click();
    }
    app->alerts->pressButton(test::Text("Print As Is Button")); // "Alert_gap"
    app->alerts->pressButton(test::Text("NO Button"));     // "Alert_cleaning"
    wizard->oWizButtonNext->click();
    EXPECT_EQ(wizard->currentStep(), kStepPrint) << testing::PrintToString(titles());
    const std::vector<std::string> shown = titles();
    EXPECT_EQ(std::count(shown.begin() + static_cast<std::ptrdiff_t>(alertsBefore), shown.end(),
                         TitleOf("INF0014")),
              0)
        << testing::PrintToString(shown);
    EXPECT_EQ(GetClbListCount(printerKey()), 1);
}

// A record that cannot be written stops the road on the print step with the alert: no drying,
// no row without a record; the operator can print again once the folder can be written.
TEST_F(WizardRecordTest, AFailedRecordWriteStopsOnThePrintStep) {
    setOperationMode("U");
    launch(0);
    choosePrinter(kPrinter);
    ASSERT_NO_FATAL_FAILURE(toPrintStep());
    // A file where the model's record folder goes: no record file can be made under it.
    const std::filesystem::path folder = paths::DataFolder() / "MIRAL QM04";
    std::filesystem::create_directories(folder.parent_path());
    test::WriteFileText(folder, "not a folder");
    ASSERT_NO_FATAL_FAILURE(print());
    EXPECT_EQ(titles().back(), TitleOf("ERR0032"));
    EXPECT_EQ(wizard->currentStep(), kStepPrint);
    EXPECT_TRUE(wizard->oWizButtonNext->isEnabled());
    EXPECT_TRUE(wizard->oWizButtonBack->isEnabled());
    EXPECT_EQ(GetFilteredClbListCount(printerKey()), 0);
    WizListController& list = wizard->list();
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.data(list.index(0, 0), Qt::DisplayRole).toString().toStdString(),
              test::Text("List_newAdd"));
    EXPECT_TRUE(list.getIsNewAddIndex());

    std::filesystem::remove(folder);
    ASSERT_NO_FATAL_FAILURE(print());
    EXPECT_EQ(wizard->currentStep(), kStepWait) << testing::PrintToString(titles());
    EXPECT_EQ(recordFiles(), 1u);
    EXPECT_EQ(list.getListSelectedStatus(), 0);
}

} // namespace
} // namespace hl
