/*
 * Drives the remote measuring screen through its own widgets, from the choice of folder and
 * printer to the saved .clb file. openRemote() comes first, since it launches the application and
 * selects what a measurement needs. measureUpToTheNameSheet() then clicks through the alert and
 * the comment sheet and stops with the name sheet open, where the tests check proposed names,
 * refusals and overwriting. Answers to panels and alerts are scripted before the click that asks
 * for them, and results are read back from a scratch folder.
 */
#include "HostsTestSupport.h"
#include "ScreensTestSupport.h"
#include "hosts/PrinterModel.h"
#include "records/ClbFileFunctions.h"
#include "settings/Settings.h"
#include "ui/controls/DateEditView.h"
#include "ui/controls/MaxTextField.h"
#include "ui/main/SharedSheets.h"
#include "ui/remote/CenListController.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <chrono>
#include <cstring>
#include <fstream>

namespace hl::test {
namespace {

// Reads in binary so the bytes come back unchanged; a file that cannot be opened gives an empty
// string.
std::string ReadFileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class CenterControllerTest : public ScreensTest {
protected:
    // The remote screen on a fresh folder with the test model selected.
    void openRemote() {
        launch();
        main().setCurrentContentViewAtIndex(kViewRemote, 9);
        std::filesystem::create_directories(chosen());
        // The panel's answer has to be ready before the click on Choose, which asks for it.
        m_panels->answer(chosen());
        m_remote->oCenButtonChoose->click();
        ASSERT_EQ(m_remote->openPath(), chosen());
        m_remote->oCenPopupPrinter->setCurrentIndex(
            m_remote->oCenPopupPrinter->findText(QString::fromLatin1(kScreensModel)));
        // Setting the index from code emits no activated signal, as a user's choice would, so the
        // selection is carried out by a direct call. The filled quality pop-up then shows that the
        // model was taken.
        m_remote->selectPrinter();
        ASSERT_GT(m_remote->oCenPopupQuality->count(), 0);
    }
    // Measures (the instrument ends at once) up to the name sheet.
    void measureUpToTheNameSheet() {
        m_meter->set("callback", 0);
        // The fake instrument's values make no table: the generation answers class 0 and
        // the store takes the record store tests' measurement.
        m_remote->setGenerator([](const std::string&, const std::string&) { return 0; });
        useFixedMeasurement();
        alerts().pressButton(Text("OK Button")); // Alert_measurement
        m_remote->oCenButtonMesurement->click();
        SharedSheets& s = main().sheets();
        // The sheet may open only after further events have run, so the test waits for it; on
        // failure the alert titles tell what came up instead.
        ASSERT_TRUE(waitFor([&] { return s.oPanelComment->isVisible(); }))
            << ::testing::PrintToString(titles());
        s.oComTextComment->setText(QStringLiteral("remote"));
        s.oComButtonOk->click();
        ASSERT_TRUE(waitFor([&] { return s.oPanelName->isVisible(); }));
    }

    // The chosen folder, inside a scratch folder that catches names leading out of it.
    std::filesystem::path chosen() const { return m_folder.path() / "chosen"; }
    ScratchDir m_folder{"hl-ui-remote"};
};

// The folder the remote screen opens on is one that exists: the user's documents folder, else
// the home folder.
TEST_F(CenterControllerTest, OpensOnAFolderThatExists) {
    ScratchDir home("hl-ui-home");
    m_env.Set("HOME", home.path().c_str());
    // The XDG configuration can name another documents folder, so it is moved into the scratch
    // home too; otherwise the settings of the user running the test could decide the result.
    m_env.Set("XDG_CONFIG_HOME", (home.path() / ".config").c_str());
    // The order matters: the first pass needs a home without Documents, and the folder made for
    // the second pass stays.
    for (const bool documents : {false, true}) {
        SCOPED_TRACE(documents);
        if (documents) {
            std::filesystem::create_directories(home.path() / "Documents");
        }
        launch();
        main().setCurrentContentViewAtIndex(kViewRemote, 9);
        EXPECT_EQ(m_remote->openPath(), documents ? home.path() / "Documents" : home.path());
        EXPECT_EQ(m_remote->oCenTextPath->text().toStdString(), m_remote->openPath().string());
    }
}

TEST_F(CenterControllerTest, SerialNumberMustHaveTenCharacters) {
    openRemote();
    // Nine characters are enough to enable the button, but the click is answered with an error
    // alert. An empty field disables the button itself.
    m_remote->oCenTextSerial->setText(QStringLiteral("123456789"));
    ASSERT_TRUE(m_remote->oCenButtonMesurement->isEnabled());
    m_remote->oCenButtonMesurement->click();
    EXPECT_EQ(titles().back(), TitleOf("ERR0025"));
    m_remote->oCenTextSerial->clear();
    EXPECT_FALSE(m_remote->oCenButtonMesurement->isEnabled());
}

TEST_F(CenterControllerTest, MeasurementIsSavedAndTakenUpAgain) {
    openRemote();
    m_remote->oCenTextSerial->setText(QStringLiteral("ab12345678"));
    // Noted before measuring, to compare with the quality the screen shows once the saved file is
    // taken up.
    const QString quality = m_remote->oCenPopupQuality->currentText();
    measureUpToTheNameSheet();
    SharedSheets& s = main().sheets();
    const QString proposed = s.oMesTextName->text();
    // The serial number typed in lower case appears in capitals, followed by eight digits for the
    // date and four for the time.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^QM01_SNAB12345678_\\d{8}_\\d{4}\\.clb$"))
                    .match(proposed)
                    .hasMatch())
        << proposed.toStdString();
    s.oMesTextName->setText(QStringLiteral("chart"));
    s.oMesButtonOk->click();
    const std::filesystem::path saved = chosen() / "chart.clb";
    ASSERT_TRUE(std::filesystem::exists(saved));
    expectSavedFileTakenUp(QStringLiteral("AB12345678"), QString::fromLatin1(kScreensModel),
                           quality);
}

// The application's clock gives the proposed print date and the saved file's date (the fixture's
// zone is UTC).
TEST_F(CenterControllerTest, DatesComeFromTheApplicationsClock) {
    using namespace std::chrono;
    // The clock is set before the screen opens because the date field is filled by then. 6 May
    // 2031, 07:08 has to come out as the date 2031-05-06 and as "_20310506_0708" in the proposed
    // name.
    useClockAt(sys_days{year{2031} / May / 6} + hours(7) + minutes(8));
    openRemote();
    EXPECT_EQ(m_remote->oDate->getDate().date(), QDate(2031, 5, 6));
    m_remote->oCenTextSerial->setText(QStringLiteral("ab12345678"));
    measureUpToTheNameSheet();
    EXPECT_TRUE(main().sheets().oMesTextName->text().endsWith(QStringLiteral("_20310506_0708.clb")))
        << main().sheets().oMesTextName->text().toStdString();
    main().sheets().oMesButtonCancel->click();
}

// One typed name and the file it should produce in the chosen folder.
struct NameCase {
    const char* typed;
    const char* file; // empty: refused
};

// Builds on the fixture above, so each name goes through a full measurement before it is typed.
class RemoteNameTest : public CenterControllerTest,
                       public ::testing::WithParamInterface<NameCase> {};

TEST_P(RemoteNameTest, TypedNameBecomesOneFileOfTheFolder) {
    const NameCase& c = GetParam();
    openRemote();
    m_remote->oCenTextSerial->setText(QStringLiteral("ab12345678"));
    measureUpToTheNameSheet();
    SharedSheets& s = main().sheets();
    // Set past the field's own filter: the screen must still refuse what leads out.
    s.oMesTextName->blockSignals(true);
    s.oMesTextName->setText(
        QString::fromUtf8(c.typed, static_cast<qsizetype>(std::strlen(c.typed))));
    s.oMesTextName->blockSignals(false);
    s.oMesButtonOk->click();
    if (std::string(c.file).empty()) {
        EXPECT_EQ(titles().back(), TitleOf("ERR0032"));
        EXPECT_TRUE(s.oPanelName->isVisible()) << "the sheet stays for another name";
        // A refused name must leave no record listed and no file one level up, where "../escape"
        // would have landed.
        EXPECT_EQ(GetClb2ListCount(), 0);
        EXPECT_FALSE(std::filesystem::exists(m_folder.path() / "escape.clb"));
        s.oMesButtonCancel->click();
    } else {
        EXPECT_TRUE(std::filesystem::exists(chosen() / c.file)) << c.file;
    }
}

// An extension already there is kept whatever its case, so "chart.CLB" stays as it is, while
// "chart.txt" becomes "chart.txt.clb". Names with a path separator and ".." are refused.
INSTANTIATE_TEST_SUITE_P(Names, RemoteNameTest,
                         ::testing::Values(NameCase{"chart.CLB", "chart.CLB"},
                                           NameCase{"chart", "chart.clb"},
                                           NameCase{"chart.txt", "chart.txt.clb"},
                                           NameCase{"../escape", ""}, NameCase{"a/b", ""},
                                           NameCase{"..", ""}));

TEST_F(CenterControllerTest, ExistingFileAsksBeforeOverwriting) {
    openRemote();
    m_remote->oCenTextSerial->setText(QStringLiteral("ab12345678"));
    // The old content is a marker: as long as it reads "old", nothing has been written over the
    // file.
    WriteFileText(chosen() / "chart.clb", "old");
    measureUpToTheNameSheet();
    SharedSheets& s = main().sheets();
    s.oMesTextName->setText(QStringLiteral("chart"));
    alerts().pressButton(Text("Cancel Button"));
    s.oMesButtonOk->click();
    EXPECT_EQ(titles().back(), TitleOf("WRM0001"));
    EXPECT_TRUE(s.oPanelName->isVisible());
    EXPECT_EQ(ReadFileText(chosen() / "chart.clb"), "old");
    // The question names its action; Return (the default, Cancel) keeps the file.
    const AlertRequest asked = alerts().shown().back();
    EXPECT_EQ(asked.buttons,
              (std::vector<std::string>{Text("Replace Button"), Text("Cancel Button")}));
    // Index 1 is Cancel in the button list above, so the default and the cancel button are the
    // same.
    EXPECT_EQ(asked.defaultButton, 1u);
    EXPECT_EQ(asked.cancelButton, std::optional<std::size_t>(1));
    // No button is scripted for this click, so the alert's default answers it.
    s.oMesButtonOk->click();
    EXPECT_TRUE(s.oPanelName->isVisible());
    EXPECT_EQ(ReadFileText(chosen() / "chart.clb"), "old");
    alerts().pressButton(Text("Replace Button"));
    s.oMesButtonOk->click();
    EXPECT_NE(ReadFileText(chosen() / "chart.clb"), "old");
}

TEST_F(CenterControllerTest, ListedFileOfAModelNotOfferedChangesNothing) {
    openRemote();
    // A small file is not listed; a record of an unknown model is refused when chosen.
    WriteFileText(chosen() / "small.clb", std::string(351, 'x'));
    // The list is read again from the folder, and the 351-byte file leaves its count at 0.
    ReadClb2File(chosen());
    EXPECT_EQ(GetClb2ListCount(), 0);
    Value record = Value::dictionary();
    // The record names a model that the printer pop-up does not offer. The screen must warn and
    // leave the current printer selected.
    record["d2_00a2"] = "NOPE";
    const QString before = m_remote->oCenPopupPrinter->currentText();
    m_remote->updateOtherGuiSub(&record, 1);
    EXPECT_EQ(titles().back(), TitleOf("WRM0002"));
    EXPECT_EQ(m_remote->oCenPopupPrinter->currentText(), before);
}

} // namespace
} // namespace hl::test
