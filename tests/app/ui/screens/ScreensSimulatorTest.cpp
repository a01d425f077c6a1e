// The three screens on the real plug-ins of the application tree (scripts/run's set-up without a
// printer): the QM04HT print-data plug-in writes each page's job, the printer engine sends it to
// the printer simulator, and the instruments of the tree run in their demonstration mode. The
// application runs in its normal operation mode (the demonstration operation modes simulate the
// printer inside the application and send nothing), except for the chart-image mode's test.
#include "HostsTestSupport.h"
#include "ScreensTestSupport.h"
#include "SimulatedTree.h"
#include "foundation/Paths.h"
#include "hosts/InstrumentHost.h"
#include "hosts/PrintJob.h"
#include "jobdecode/JobDecoder.h"
#include "records/ClbFileFunctions.h"
#include "records/ClbFileModel.h"
#include "settings/Settings.h"
#include "support/InstrumentOperator.h"
#include "ui/common/RecordTable.h"
#include "ui/common/ScreenParts.h"
#include "ui/common/ScreenText.h"
#include "ui/config/CfgListController.h"
#include "ui/controls/MaxTextField.h"
#include "ui/main/SharedSheets.h"
#include "ui/manual/ManListController.h"
#include "ui/remote/CenListController.h"
#include "ui/wizard/WizardController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <tiffio.h>

namespace hl::test {
namespace {

using namespace std::chrono_literals;

// Jobs are the exchanges of more than this many bytes (the simulator also keeps the status and
// command exchanges).
constexpr size_t kJobBytes = 4096;
constexpr char kGlossy[] = "Glossy Photo Paper";
// The bound of every wait on the real plug-ins: generous, for a loaded machine.
constexpr int kWaitMs = 180000;

// A chart image is a readable TIFF with a size, and its last strip decodes (the file is whole).
::testing::AssertionResult IsWholeTiff(const std::filesystem::path& path) {
    TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (tif == nullptr) {
        return ::testing::AssertionFailure() << "not a TIFF";
    }
    uint32_t width = 0;
    uint32_t length = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &length);
    const tstrip_t strips = TIFFNumberOfStrips(tif);
    std::vector<uint8_t> strip(static_cast<size_t>(TIFFStripSize(tif)));
    const tmsize_t read = strips == 0 || strip.empty()
                              ? -1
                              : TIFFReadEncodedStrip(tif, strips - 1, strip.data(),
                                                     static_cast<tmsize_t>(strip.size()));
    TIFFClose(tif);
    if (width == 0 || length == 0 || read <= 0) {
        return ::testing::AssertionFailure()
               << width << " x " << length << ", last of " << strips << " strips: " << read;
    }
    return ::testing::AssertionSuccess();
}

// One simulated tree and printer for the whole suite.
class ScreensSimulatorTest : public ScreensTest {
protected:
    static void SetUpTestSuite() { SuiteTree::start(HL_TREE_DIR); }
    static void TearDownTestSuite() { SuiteTree::stop(); }
    void SetUp() override {
        ScreensTest::SetUp();
        ASSERT_EQ(tree().error(), "");
        tree().prepareSettings(resources());
        m_printer = kSimulatedPrinter;
        m_fakeMedia = false;
        m_jobsBefore = printJobs().size();
    }
    int records() const { return GetClbListCount(GetPrinterKeyFromName(m_printer)); }
    // The print jobs the simulator received in this test.
    std::vector<sim::SimJob> printJobs() const {
        std::vector<sim::SimJob> found;
        for (const sim::SimJob& job : tree().printer().jobs()) {
            if (job.bytes.size() > kJobBytes) {
                found.push_back(job);
            }
        }
        found.erase(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(
                                                       std::min(m_jobsBefore, found.size())));
        return found;
    }
    // The print jobs of this test, once `count` of them arrived.
    std::vector<sim::SimJob> jobs(size_t count) {
        std::vector<sim::SimJob> found;
        waitFor(
            [&] {
                found = printJobs();
                return found.size() >= count;
            },
            kWaitMs);
        return found;
    }
    // Every job whole and decodable as a one-page raster job; the last one byte for byte the
    // job file the plug-in wrote.
    static void expectPrinterJobs(const std::vector<sim::SimJob>& jobs) {
        ASSERT_FALSE(jobs.empty());
        for (size_t i = 0; i < jobs.size(); ++i) {
            SCOPED_TRACE("job " + std::to_string(i));
            EXPECT_TRUE(jobs[i].complete);
            const jobdecode::DecodedJob decoded = jobdecode::DecodeJob(jobs[i].bytes);
            ASSERT_TRUE(decoded.ok()) << decoded.errors.front().message;
            EXPECT_GT(decoded.raster_bands, 0);
            EXPECT_EQ(decoded.pages, 1);
        }
        std::error_code ec;
        const std::filesystem::path prn = PrintJobFilePath(ec);
        ASSERT_FALSE(ec) << ec.message();
        EXPECT_TRUE(jobs.back().bytes == ReadFileBytes(prn));
    }
    // Glossy paper on the manual screen.
    void chooseGlossy() {
        const int paper = m_manual->oManPopupPaper->findText(QString::fromLatin1(kGlossy));
        ASSERT_GE(paper, 0) << m_manual->getSelectedPrinter();
        m_manual->oManPopupPaper->setCurrentIndex(paper);
        emit m_manual->oManPopupPaper->activated(paper);
    }

    static SimulatedTree& tree() { return SuiteTree::get(); }
    size_t m_jobsBefore = 0;
};

// One quality, then every quality of the paper from the new-record row: one record and one job
// per page, each job whole and decodable.
// The manual and remote screens open with the instrument the operator chose last, on the wizard
// here, not with the first of their pop-ups.
TEST_F(ScreensSimulatorTest, ManualAndRemoteOpenWithTheInstrumentChosenLast) {
    m_withWizard = true;
    launch();
    main().setCurrentContentViewAtIndex(kViewWizard, 0);
    QComboBox* wizardPopup = m_wizard->oWizPopupPrinter;
    wizardPopup->setCurrentIndex(NamedItemIndex(wizardPopup, QString::fromStdString(m_printer)));
    m_wizard->selectPrinter();
    QComboBox* instruments = m_wizard->oWizPopupCalib;
    ASSERT_GE(instruments->count(), 2);
    instruments->setCurrentIndex(instruments->count() - 1);
    m_wizard->selectCalibMachine();
    const std::string chosen = SelectedName(instruments);
    main().setCurrentContentViewAtIndex(kViewManual, 4);
    EXPECT_EQ(SelectedName(m_manual->oManPopupCalib), chosen);
    main().setCurrentContentViewAtIndex(kViewRemote, 9);
    if (NamedItemIndex(m_remote->oCenPopupCalib, QString::fromStdString(chosen)) >= 0) {
        EXPECT_EQ(SelectedName(m_remote->oCenPopupCalib), chosen);
    }
    // A choice on the manual screen is then the last one.
    main().setCurrentContentViewAtIndex(kViewManual, 4);
    m_manual->oManPopupCalib->setCurrentIndex(0);
    m_manual->selectCalibMachine();
    EXPECT_EQ(main().lastChosenInstrument(), SelectedName(m_manual->oManPopupCalib));
}

TEST_F(ScreensSimulatorTest, ManualPrintOfOneQualityAndOfAllQualitiesReachesThePrinter) {
    launch("0");
    main().setCurrentContentViewAtIndex(kViewManual, 4);
    chooseGlossy();
    ManListController& list = m_manual->list();
    ASSERT_EQ(records(), 0);
    ASSERT_GE(m_manual->oManPopupQuality->count(), 3) << "ALLResolution and two qualities";
    printOnManual(1);
    ASSERT_EQ(records(), 1) << ::testing::PrintToString(titles()) << ": "
                            << alerts().shown().back().message;
    EXPECT_EQ(list.getListSelectedStatus(), 0);
    expectPrinterJobs(jobs(1));

    list.selectRow(list.model()->recordCount());
    ASSERT_EQ(list.getIsNewAddIndex(), 1);
    const int qualities = m_manual->oManPopupQuality->count() - 1;
    printOnManual(0);
    ASSERT_EQ(records(), 1 + qualities) << ::testing::PrintToString(titles());
    const std::vector<sim::SimJob> all = jobs(static_cast<size_t>(1 + qualities));
    EXPECT_EQ(all.size(), static_cast<size_t>(1 + qualities));
    expectPrinterJobs(all);
    EXPECT_EQ(list.model()->rowCount(), records() + 1);
    for (int row = 1; row < records(); ++row) {
        EXPECT_EQ(GetCompensationListItem(m_printer, "list_quality", row).toText(),
                  S(m_manual->oManPopupQuality->itemText(row)));
    }
}

// A quality the definition offers at a resolution QM04HT has no print mode for: the page fails
// before anything is sent, with a message that names the quality, its resolution and the paper.
TEST_F(ScreensSimulatorTest, QualityThePrintDataPlugInLacksIsNamedBeforeAnythingIsSent) {
    SimulatedTree::offerFineAt720OnGlossy(resources());
    launch("0");
    main().setCurrentContentViewAtIndex(kViewManual, 4);
    chooseGlossy();
    const int fine =
        m_manual->oManPopupQuality->findText(QString::fromStdString(Text("Quality_Fine")));
    ASSERT_GE(fine, 1);
    const size_t before = jobs(0).size();
    printOnManual(fine);
    ASSERT_FALSE(alerts().shown().empty());
    const AlertRequest shown = alerts().shown().back();
    EXPECT_EQ(shown.title, TitleOf("ERR0018"));
    EXPECT_NE(shown.message.find(Text("Quality_Fine") + " (720 x 720 dpi) on " + kGlossy),
              std::string::npos)
        << shown.message;
    EXPECT_EQ(records(), 0);
    EXPECT_EQ(jobs(0).size(), before);
}

// A record printed on the simulator, dried and measured: apply, comment, export, delete and
// import on the configuration screen; the serial number is the simulated printer's.
TEST_F(ScreensSimulatorTest, ConfigurationScreenRoad) {
    launch("0");
    main().setCurrentContentViewAtIndex(kViewManual, 4);
    chooseGlossy();
    makeRecord(true, true);
    expectPrinterJobs(jobs(1));
    main().setCurrentContentViewAtIndex(kViewConfig, 7);
    ASSERT_EQ(m_config->getSelectedPrinter(), m_printer);
    ASSERT_EQ(m_config->list().getListIndex(), 0);
    const std::string serial = S(m_config->oCfgTextSerial->text());
    EXPECT_FALSE(serial.empty());
    SharedSheets& s = main().sheets();

    // Apply.
    ASSERT_TRUE(m_config->oCfgButtonMesApply->isEnabled());
    m_config->oCfgButtonMesApply->click();
    ASSERT_TRUE(s.oPanelApply->isVisible()) << ::testing::PrintToString(titles());
    EXPECT_EQ(GetCompensationListItem(m_printer, "list_apply", 0).toInt(), 1);
    s.oAppButtonOk->click();

    // Comment.
    m_config->oCfgButtonComment->click();
    ASSERT_TRUE(s.oPanelComment2->isVisible());
    s.oComTextComment2->setText(QStringLiteral("simulated"));
    s.oComButtonOk2->click();
    EXPECT_EQ(GetCompensationListItem(m_printer, "list_comment", 0).toText(), "simulated");

    // Export, named after the model and the printer's serial number.
    ScratchDir out("hl-ui-simexport");
    const std::filesystem::path exported = out.path() / "exported.clb";
    m_panels->answer(exported);
    m_config->oCfgButtonWrite->click();
    ASSERT_EQ(m_panels->shown().size(), 1U);
    EXPECT_EQ(m_panels->shown()[0].name.rfind("QM04_" + Text("File_Add_SN") + serial + "_", 0), 0U)
        << m_panels->shown()[0].name;
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(exported); }, kWaitMs))
        << ::testing::PrintToString(titles());

    // Delete.
    alerts().pressButton(Text("Delete Button"));
    m_config->oCfgButtonDelete->click();
    EXPECT_EQ(titles().back(), TitleOf("Alert_deleteApplyOff"));
    EXPECT_EQ(records(), 0);

    // Import it again: the record and its comment are back.
    m_panels->answer(exported);
    m_config->oCfgButtonRead->click();
    ASSERT_TRUE(waitFor([&] { return records() == 1; }, kWaitMs))
        << ::testing::PrintToString(titles());
    EXPECT_EQ(m_config->list().getListIndex(), 0);
    EXPECT_EQ(GetCompensationListItem(m_printer, "list_comment", 0).toText(), "simulated");
}

// After a restart the configuration screen lists the printer's records on disk when it shows,
// whether the last session ended without a word (the printer's serial number then unknown until
// the printer is asked) or saved its choices; Read Printer Information leaves them listed.
TEST_F(ScreensSimulatorTest, RecordsOnDiskAreListedAfterARestart) {
    launch("0");
    main().setCurrentContentViewAtIndex(kViewManual, 4);
    chooseGlossy();
    makeRecord(false, false);
    ASSERT_EQ(records(), 1);
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "choices saved" : "ended without saving");
        if (saved) {
            ASSERT_FALSE(main().saveParameter());
        }
        // A new session over the same data folder.
        waitFor([this] { return !m_manual->busy(); });
        m_manual->joinWorker();
        m_remote->joinWorker();
        m_remote.reset();
        m_manual.reset();
        m_config.reset();
        m_app.reset();
        ClbFileModel::defaultClbFileModel().reset();
        launch("0");
        main().setCurrentContentViewAtIndex(kViewConfig, 7);
        ASSERT_EQ(m_config->getSelectedPrinter(), m_printer);
        EXPECT_FALSE(m_config->oCfgTextSerial->text().isEmpty());
        EXPECT_EQ(m_config->list().model()->rowCount(), 1);
        EXPECT_TRUE(m_config->oCfgButtonDelete->isEnabled());
        m_config->oCfgButtonSearch->click();
        EXPECT_EQ(m_config->list().model()->rowCount(), 1);
        EXPECT_TRUE(m_config->oCfgButtonDelete->isEnabled());
    }
}

// A remote measurement with a demonstration instrument of the tree: measured, generated, saved
// in the chosen folder under the proposed name, listed, and taken up again on a fresh screen.
TEST_F(ScreensSimulatorTest, RemoteMeasurementIsSavedAndTakenUpAgain) {
    launch("0");
    main().setCurrentContentViewAtIndex(kViewRemote, 9);
    ScratchDir folder("hl-ui-simremote");
    m_panels->answer(folder.path());
    m_remote->oCenButtonChoose->click();
    ASSERT_EQ(m_remote->openPath(), folder.path());
    const int model = m_remote->oCenPopupPrinter->findText(QStringLiteral("MIRAL QM04"));
    ASSERT_GE(model, 0);
    m_remote->oCenPopupPrinter->setCurrentIndex(model);
    m_remote->selectPrinter();
    const int instrument = m_remote->oCenPopupCalib->findText(QStringLiteral("Eye-One"));
    ASSERT_GE(instrument, 0);
    m_remote->oCenPopupCalib->setCurrentIndex(instrument);
    m_remote->selectCalibMachine();
    ASSERT_GT(m_remote->oCenPopupQuality->count(), 0);
    const QString paper = m_remote->oCenPopupPaper->currentText();
    const QString quality = m_remote->oCenPopupQuality->currentText();
    m_remote->oCenTextSerial->setText(QStringLiteral("ab12345678"));

    QTimer operatorTimer;
    QObject::connect(&operatorTimer, &QTimer::timeout, [] { OperateInstrumentWindows(); });
    operatorTimer.start(20);
    alerts().pressButton(Text("OK Button")); // Alert_measurement
    ASSERT_TRUE(m_remote->oCenButtonMesurement->isEnabled());
    m_remote->oCenButtonMesurement->click();
    SharedSheets& s = main().sheets();
    ASSERT_TRUE(waitFor([&] { return s.oPanelComment->isVisible(); }, kWaitMs))
        << ::testing::PrintToString(titles());
    operatorTimer.stop();
    s.oComTextComment->setText(QStringLiteral("remote"));
    s.oComButtonOk->click();
    ASSERT_TRUE(waitFor([&] { return s.oPanelName->isVisible(); }, kWaitMs));
    const std::string proposed = S(s.oMesTextName->text());
    EXPECT_EQ(proposed.rfind("QM04_" + Text("File_Add_SN") + "AB12345678_", 0), 0U) << proposed;
    s.oMesButtonOk->click();
    const std::filesystem::path saved = folder.path() / proposed;
    ASSERT_TRUE(std::filesystem::exists(saved)) << ::testing::PrintToString(titles());
    expectSavedFileTakenUp(QStringLiteral("AB12345678"), QStringLiteral("MIRAL QM04"), quality);
    EXPECT_EQ(m_remote->oCenPopupCalib->currentText(), QStringLiteral("Eye-One"));
    EXPECT_EQ(m_remote->oCenPopupPaper->currentText(), paper);
}

// The chart-image mode: the chart of every calibration index of the model, drawn for every
// instrument bundle of the tree, lands in the diagnostics folder as
// "<short name>_<bundle>_<index>.tif", each a whole image.
TEST_F(ScreensSimulatorTest, ChartImageModeWritesEveryInstrumentAndIndex) {
    launch("T");
    ASSERT_FALSE(m_manual->oManButtonOutputChart->isHidden());
    main().setCurrentContentViewAtIndex(kViewManual, 4);
    ASSERT_EQ(m_manual->getSelectedPrinter(), m_printer);
    m_manual->oManButtonOutputChart->click();
    ASSERT_TRUE(waitFor(
        [this] { return !m_manual->busy() && !main().sheets().oPanelProcessing->isVisible(); },
        kWaitMs));
    m_manual->joinWorker();
    const std::vector<std::string> shown = titles();
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                            [](const std::string& t) { return t != TitleOf("Alert_demoMode"); }),
              0)
        << ::testing::PrintToString(shown);

    const Value indexes = GetCalibIndexInkSetDic("MIRAL QM04");
    const Array* calib = indexes.arrayAt("calib_index");
    ASSERT_TRUE(calib != nullptr && !calib->empty());
    const std::filesystem::path instruments = tree().tree() / "PlugIns/Spectrophotometer";
    std::vector<std::string> bundles;
    for (const auto& bundle : std::filesystem::directory_iterator(instruments)) {
        bundles.push_back(bundle.path().stem().string());
    }
    // Every instrument the tree carries takes the model.
    ASSERT_GE(bundles.size(), 6U);
    for (const std::string& bundle : bundles) {
        for (const Value& index : *calib) {
            char number[16];
            std::snprintf(number, sizeof number, "%06d", static_cast<int>(index.toInt()));
            const std::string name = "QM04_" + bundle + "_" + number + ".tif";
            const std::filesystem::path chart = paths::ChartDiagnosticsFolder() / name;
            ASSERT_TRUE(std::filesystem::is_regular_file(chart)) << name;
            EXPECT_TRUE(IsWholeTiff(chart)) << name;
        }
    }
}

} // namespace
} // namespace hl::test
