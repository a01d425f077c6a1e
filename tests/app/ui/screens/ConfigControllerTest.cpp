/*
 * Drives the configuration screen through its buttons, printer pop-up and record list, then checks
 * the stored records, the shared sheets and what the file and alert panels were asked. Each test
 * launches the application and shows the screen, with the records it needs made beforehand.
 * Answers for a panel are queued before the click that opens it, since export and delete are
 * complete when the click returns. Imports finish later, so the tests wait for their result.
 */
#include "HostsTestSupport.h"
#include "ScreensTestSupport.h"
#include "hosts/PrinterModel.h"
#include "records/ClbFileFunctions.h"
#include "settings/Settings.h"
#include "ui/common/RecordTable.h"
#include "ui/config/CfgListController.h"
#include "ui/controls/MaxTextField.h"
#include "ui/main/SharedSheets.h"
#include "ui/manual/ManListController.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace hl::test {
namespace {

// Counts the stored records of the fixture's printer rather than the rows on screen, so a check on
// it proves that a record was really added or removed.
int Records() {
    return GetClbListCount(GetPrinterKeyFromName(kScreensPrinter));
}

class ConfigControllerTest : public ScreensTest {
protected:
    // A measured record, then the configuration screen with it selected.
    void openWithMeasuredRecord() {
        // The record is made before the screen is shown, so the list opens with it at index 0. A
        // failed ASSERT leaves only this helper; the calling test continues.
        launch();
        // Both flags true give the measured record; with both false, as in other tests, the record
        // is only printed.
        makeRecord(true, true);
        main().setCurrentContentViewAtIndex(kViewConfig, 7);
        ASSERT_EQ(m_config->getSelectedPrinter(), kScreensPrinter);
        ASSERT_EQ(m_config->list().getListIndex(), 0);
    }
};

TEST_F(ConfigControllerTest, PrinterWithoutRecordsDisablesTheRecordButtons) {
    launch();
    main().setCurrentContentViewAtIndex(kViewConfig, 7);
    // No records means no rows at all: unlike the manual screen's list, this one has no extra row
    // for a new record.
    EXPECT_EQ(m_config->list().model()->rowCount(), 0);
    for (QPushButton* b : {m_config->oCfgButtonMesApply, m_config->oCfgButtonDelete,
                           m_config->oCfgButtonWrite, m_config->oCfgButtonComment}) {
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    }
    EXPECT_TRUE(m_config->list().oCfgTextInformationPrinter->text().isEmpty());
    // The serial belongs to the printer, not to a record, so it shows even with an empty list.
    EXPECT_EQ(m_config->oCfgTextSerial->text(), QString::fromLatin1(kScreensSerial));
}

TEST_F(ConfigControllerTest, PrintedRecordCanBeDeletedOrCommentedButNotAppliedOrExported) {
    launch();
    makeRecord(false, false);
    main().setCurrentContentViewAtIndex(kViewConfig, 7);
    // Applying and exporting need measured values, which this record lacks; deleting and
    // commenting need only a selected record.
    EXPECT_FALSE(m_config->oCfgButtonMesApply->isEnabled());
    EXPECT_FALSE(m_config->oCfgButtonWrite->isEnabled());
    EXPECT_TRUE(m_config->oCfgButtonDelete->isEnabled());
    EXPECT_TRUE(m_config->oCfgButtonComment->isEnabled());
}

TEST_F(ConfigControllerTest, ApplyOpensTheApplySheetAndUnApplyShowsNothing) {
    openWithMeasuredRecord();
    SharedSheets& s = main().sheets();
    ASSERT_TRUE(m_config->oCfgButtonMesApply->isEnabled());
    m_config->oCfgButtonMesApply->click();
    ASSERT_TRUE(s.oPanelApply->isVisible());
    EXPECT_FALSE(s.oAppTextPaper->text().isEmpty());
    // The flag is already 1 while the sheet is still open, so OK merely closes the sheet.
    EXPECT_EQ(GetCompensationListItem(kScreensPrinter, "list_apply", 0).toInt(), 1);
    s.oAppButtonOk->click();
    EXPECT_FALSE(s.oPanelApply->isVisible());
    // The same button works as a toggle: this second click takes the flag from 1 back to 0,
    // without a sheet.
    m_config->oCfgButtonMesApply->click();
    EXPECT_FALSE(s.oPanelApply->isVisible());
    EXPECT_EQ(GetCompensationListItem(kScreensPrinter, "list_apply", 0).toInt(), 0);
}

TEST_F(ConfigControllerTest, CommentSheetStoresTheCommentAndCancelKeepsIt) {
    openWithMeasuredRecord();
    SharedSheets& s = main().sheets();
    m_config->oCfgButtonComment->click();
    ASSERT_TRUE(s.oPanelComment2->isVisible());
    // The sheet opens with the stored comment, here the one the measured record was made with.
    EXPECT_EQ(s.oComTextComment2->text(), QStringLiteral("measured"));
    s.oComTextComment2->setText(QStringLiteral("weekly check"));
    s.oComButtonOk2->click();
    EXPECT_EQ(GetCompensationListItem(kScreensPrinter, "list_comment", 0).toText(), "weekly check");
    m_config->oCfgButtonComment->click();
    // The edited text must reach neither the stored list nor the information label once Cancel is
    // pressed.
    s.oComTextComment2->setText(QStringLiteral("dropped"));
    s.oComButtonCancel2->click();
    EXPECT_EQ(GetCompensationListItem(kScreensPrinter, "list_comment", 0).toText(), "weekly check");
    EXPECT_EQ(m_config->list().oCfgTextInformationComment->text(), QStringLiteral("weekly check"));
}

TEST_F(ConfigControllerTest, ExportDeleteAndImportTheRecordFile) {
    openWithMeasuredRecord();
    ScratchDir out("hl-ui-export");
    const std::filesystem::path exported = out.path() / "exported.clb";
    // Export: the proposed name is short name, serial-number text, serial, file name, and the
    // record files' extension.
    m_panels->answer(exported);
    m_config->oCfgButtonWrite->click();
    ASSERT_EQ(m_panels->shown().size(), 1U);
    // Looked up while the record still exists, because its file name is part of the expected
    // proposal. The stem is used so that the extension appears only once.
    const std::optional<std::filesystem::path> record =
        GetClbFilePathFromListIndex(kScreensPrinter, 0);
    ASSERT_TRUE(record);
    EXPECT_EQ(m_panels->shown()[0].name, std::string("QM01_") + Text("File_Add_SN") +
                                             kScreensSerial + "_" + record->stem().string() +
                                             ".clb");
    EXPECT_EQ(m_panels->shown()[0].type, "clb");
    ASSERT_TRUE(std::filesystem::exists(exported));
    // The folder is remembered, not the file; the third panel below starts from it.
    EXPECT_EQ(m_config->savePath(), out.path());

    // Delete after the question.
    alerts().pressButton(Text("Delete Button"));
    // The answer queued above is needed, as the question otherwise falls to Cancel. The exported
    // copy lies in the scratch folder and outlives the record, ready for the import.
    m_config->oCfgButtonDelete->click();
    EXPECT_EQ(titles().back(), TitleOf("Alert_deleteApplyOff"));
    EXPECT_EQ(Records(), 0);
    EXPECT_FALSE(m_config->oCfgButtonDelete->isEnabled());

    // Import it again: the list selects the new last row.
    makeRecord(false, false);
    main().setCurrentContentViewAtIndex(kViewConfig, 8);
    // Taken before the import as the baseline. With the one printed record just made it is 1, so
    // the import brings the count to 2 and selects index 1.
    const int before = Records();
    m_panels->answer(exported);
    m_config->oCfgButtonRead->click();
    ASSERT_TRUE(waitFor([&] { return Records() == before + 1; }));
    EXPECT_EQ(m_config->list().getListIndex(), Records() - 1);
    EXPECT_EQ(m_config->openPath(), out.path());

    // Both panels say what they open or save and show record files, then all files; each starts
    // where the last record went or came from.
    m_config->oCfgButtonWrite->click(); // cancelled
    // Each queued answer serves one panel. None is left for these two clicks, so both panels are
    // cancelled, yet their requests are still recorded.
    m_config->oCfgButtonRead->click();  // cancelled
    const std::vector<std::string> filters = {Text("Panel_recordFiles") + " (*.clb *.CLB)",
                                              Text("Panel_anyFile") + " (*)"};
    const std::vector<FilePanelRequest> panels = m_panels->shown();
    ASSERT_EQ(panels.size(), 4U);
    for (std::size_t i = 0; i < panels.size(); ++i) {
        SCOPED_TRACE(i);
        // The four requests alternate: 0 and 2 are exports, 1 and 3 are imports.
        const bool exporting = i % 2 == 0;
        EXPECT_EQ(panels[i].kind, exporting ? FilePanelRequest::Kind::SaveFile
                                            : FilePanelRequest::Kind::OpenFile);
        EXPECT_EQ(panels[i].title, Text(exporting ? "Panel_exportRecord title"
                                                  : "Panel_importRecord title"));
        EXPECT_EQ(panels[i].filters, filters);
        EXPECT_EQ(panels[i].window, main().oMainWindow());
    }
    // Only the last two panels are checked, as they opened after both an export and an import had
    // set their folders.
    EXPECT_EQ(panels[2].folder, out.path());
    EXPECT_EQ(panels[3].folder, out.path());
}

// The delete question names its action: Return (the default, Cancel) keeps the record,
// only Delete removes it.
TEST_F(ConfigControllerTest, DeleteAsksWithADeleteButtonAndCancelAsTheDefault) {
    openWithMeasuredRecord();
    ASSERT_EQ(Records(), 1);
    m_config->oCfgButtonDelete->click(); // unanswered: Return
    ASSERT_EQ(titles().back(), TitleOf("Alert_deleteApplyOff"));
    EXPECT_EQ(Records(), 1);
    const AlertRequest asked = alerts().shown().back();
    EXPECT_EQ(asked.buttons,
              (std::vector<std::string>{Text("Delete Button"), Text("Cancel Button")}));
    // Buttons count from 0, so 1 is Cancel, both as the default and as the cancelling button.
    EXPECT_EQ(asked.defaultButton, 1u);
    EXPECT_EQ(asked.cancelButton, std::optional<std::size_t>(1));
    alerts().pressButton(Text("Delete Button"));
    m_config->oCfgButtonDelete->click();
    EXPECT_EQ(Records(), 0);
}

TEST_F(ConfigControllerTest, ImportingAnotherPrintersRecordShowsItsValues) {
    openWithMeasuredRecord();
    ScratchDir out("hl-ui-import");
    const std::filesystem::path exported = out.path() / "other.clb";
    m_panels->answer(exported);
    m_config->oCfgButtonWrite->click();
    ASSERT_TRUE(std::filesystem::exists(exported));
    // The same file offered to a printer of another model.
    const int other = m_config->oCfgPopupPrinter->findText(QStringLiteral("MIRAL QM04 Printer"));
    ASSERT_GE(other, 0);
    // Import is refused for a printer without a known serial number, so one is set before the
    // button is pressed.
    SetPrefSerialDic("MIRAL QM04 Printer", "SN00000004");
    // The notification carries the printer's index in the pop-up and switches the screen to it.
    NotificationCenter::defaultCenter().post("PrinterUpdateNotification", other);
    ASSERT_EQ(m_config->getSelectedPrinter(), "MIRAL QM04 Printer");
    m_panels->answer(exported);
    m_config->oCfgButtonRead->click();
    SharedSheets& s = main().sheets();
    ASSERT_TRUE(waitFor([&] { return s.oPanelError->isVisible(); }));
    // These values come from the imported file, so they name the printer that made the record, not
    // the one now selected.
    EXPECT_EQ(s.oErrTextPrinter->text(), QString::fromLatin1(kScreensModel));
    EXPECT_EQ(s.oErrTextSerial->text(), QString::fromLatin1(kScreensSerial));
    EXPECT_EQ(s.oErrTextComment->text(), QStringLiteral("measured"));
    s.oErrButtonOk->click();
    // OK also clears the sheet's fields, so no old values remain in them.
    EXPECT_TRUE(s.oErrTextPrinter->text().isEmpty());
}

TEST_F(ConfigControllerTest, ImportNeedsAKnownSerialNumber) {
    launch();
    main().setCurrentContentViewAtIndex(kViewConfig, 7);
    // This test sets no serial number for this printer, which is what makes the import stop.
    const int other = m_config->oCfgPopupPrinter->findText(QStringLiteral("MIRAL QM05 Printer"));
    ASSERT_GE(other, 0);
    NotificationCenter::defaultCenter().post("PrinterUpdateNotification", other);
    m_config->oCfgButtonRead->click();
    EXPECT_EQ(titles().back(), TitleOf("WRM0003"));
    // The warning comes before the file panel, so no file is asked for.
    EXPECT_TRUE(m_panels->shown().empty());
}

TEST_F(ConfigControllerTest, ExportProposalFromAPrinterSerialStaysInTheFolder) {
    openWithMeasuredRecord();
    // A printer that reports a serial number with a slash.
    SetPrefSerialDic(kScreensPrinter, "AB/../X");
    // The proposed name is built before the panel is answered, so a cancelled panel is enough to
    // check it.
    m_config->oCfgButtonWrite->click(); // cancelled panel
    ASSERT_EQ(m_panels->shown().size(), 1U);
    const std::string& name = m_panels->shown()[0].name;
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
}

TEST_F(ConfigControllerTest, SelectingAPrinterHereSelectsItOnTheManualScreen) {
    launch();
    main().setCurrentContentViewAtIndex(kViewConfig, 7);
    const int other = m_config->oCfgPopupPrinter->findText(QStringLiteral("MIRAL QM04 Printer"));
    ASSERT_GE(other, 0);
    m_config->oCfgPopupPrinter->setCurrentIndex(other);
    // Setting the index in code does not emit the combo box's activated signal, so the test calls
    // the selection step itself.
    m_config->selectPrinter();
    EXPECT_EQ(m_manual->getSelectedPrinter(), "MIRAL QM04 Printer");
}

TEST_F(ConfigControllerTest, PrinterInformationUnchangedSaysSo) {
    launch();
    main().setCurrentContentViewAtIndex(kViewConfig, 7);
    // Nothing about the printer has changed since launch, so the search ends with the notice
    // alone.
    m_config->oCfgButtonSearch->click();
    EXPECT_EQ(titles().back(), TitleOf("INF0015"));
}

} // namespace
} // namespace hl::test
