#include "WizardTestSupport.h"
#include "foundation/CalibInfoPrefFormat.h"
#include "foundation/SafeFiles.h"
#include "hosts/PrinterModel.h"
#include "records/CalibInfoPref.h"
#include "records/ClbFileFunctions.h"
#include "records/ClbFileModel.h"
#include "settings/Settings.h"
#include "ui/controls/MaxTextField.h"
#include "ui/controls/StepperEditView.h"
#include "ui/main/SharedSheets.h"
#include "ui/wizard/WizListController.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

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
    std::string printerKey() const { return GetPrinterKeyFromName("QM04 Printer"); }
};

// The main road in operation mode 1 with the fake instrument: every step, the cleaning
// run with its 2-second polls, the print, the drying on a compressed clock, the
// measurement, the generation, the comment and the apply, then the confirmation.
TEST_F(WizardControllerTest, EndToEndInOperationMode1) {
    setOperationMode("U");
    launch(0);
    choosePrinter("QM04 Printer");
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
    // Readiness: paper width reads on, the platen gap -1 (asked until Cancel), the head
    // cleaning is due (Yes), its poll reports the end on its fourth tick.
    app->alerts->pressButton(test::Text("Cancel Button")); // "Alert_gap"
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

    const std::string clbKey = GetClbKeyFromListIndex(printerKey(), 0);
    const auto path = GetClbFilePath(clbKey);
    ASSERT_TRUE(path);
    EXPECT_TRUE(std::filesystem::is_regular_file(*path));
    EXPECT_EQ(path->filename(), "dat00000.clb");
    const Value info = GetInformationListItemDic("QM04 Printer", 0);
    EXPECT_EQ(info.textAt("comment"), "first run");
    EXPECT_EQ(info.intAt("apply"), 1);
    const int32_t index = GetCalibIndexFromPrinterNameAndListIndex("QM04 Printer", 0);
    const auto folder = CalibInfoPref::prefFolder(GetPrefModelName("QM04").value_or(""),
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
    choosePrinter("QM04 Printer");
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.getListSelectedStatus(), 2);
    next(kStepConditions);
    EXPECT_FALSE(wizard->oViewTemperature->textField()->isEnabled()); // kept from the calibration
    app->alerts->pressButton(test::Text("Cancel Button"));            // "Alert_gap"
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
