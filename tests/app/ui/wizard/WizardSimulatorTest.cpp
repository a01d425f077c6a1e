// The wizard's road on the real plug-ins of the application tree: the print-data plug-in
// (QM01HT to QM08HT, QM15HT and QM16HT) writes the chart's job, the printer engine sends it to the printer
// simulator of the model, and
// the instruments run in their demonstration mode (the set-up scripts/run makes without a
// printer). The application itself runs in its normal operation mode: the demonstration
// operation modes simulate the printer inside the application and send nothing.
#include "SimulatedTree.h"
#include "WizardTestSupport.h"
#include "hosts/PrintJob.h"
#include "hosts/PrinterModel.h"
#include "jobdecode/JobDecoder.h"
#include "records/ClbFileFunctions.h"
#include "records/ClbFileModel.h"
#include "settings/Localize.h"
#include "settings/Settings.h"
#include "ui/common/ScreenParts.h"
#include "ui/main/SharedSheets.h"
#include "ui/wizard/WizListController.h"

#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace hl {
namespace {

using namespace std::chrono_literals;

std::string PopupTexts(const QComboBox& popup) {
    std::string out;
    for (int i = 0; i < popup.count(); ++i) {
        out += (i ? ", " : "") + popup.itemText(i).toStdString();
    }
    return out;
}

// One simulated tree for the whole suite, with a simulated printer of each model.
class WizardSimulatorTest : public test::WizardTest {
protected:
    static void SetUpTestSuite() {
        // QM04 first: the suite's own tests print to the first model's simulator.
        test::SuiteTree::start(HL_TREE_DIR, {"QM04", "QM05", "QM06", "QM07", "QM08", "QM01",
                                             "QM02", "QM03", "QM15", "QM16", "QM17"});
    }
    static void TearDownTestSuite() { test::SuiteTree::stop(); }
    void SetUp() override {
        test::WizardTest::SetUp();
        ASSERT_EQ(tree().error(), "");
        tree().prepareSettings(resources());
    }
    // Launches and walks the wizard to its print step on the printer with glossy paper in the
    // quality `qualityKey`. `checksPaper`: the printer's engine compares the paper set on the
    // printer with the chosen one; `checksGap`: its platen gap with the paper's; `mixesInks`:
    // the definition asks for the ink cartridges to be shaken first.
    void walkToPrint(const std::string& qualityKey,
                     const std::string& printer = test::kSimulatedPrinter,
                     bool checksPaper = false, bool checksGap = true, bool mixesInks = false) {
        launch(0);
        const std::vector<std::string> printers = GetPrinterNameArray();
        ASSERT_NE(std::find(printers.begin(), printers.end(), printer), printers.end())
            << testing::PrintToString(printers);
        choosePrinter(printer);
        WizListController& list = wizard->list();
        ASSERT_EQ(list.rowCount(), 1);
        for (int step : {kStepInstrument, kStepColour, kStepConditions}) {
            ASSERT_TRUE(wizard->oWizButtonNext->isEnabled()) << "on step " << wizard->currentStep();
            wizard->oWizButtonNext->click();
            ASSERT_EQ(wizard->currentStep(), step) << testing::PrintToString(titles());
        }
        ASSERT_GT(wizard->oWizPopupCalib->count(), 0);
        // Glossy paper in the fine quality, a print mode of every model's table.
        // "Media 2" as the settings name it, or as the printer directory reports it.
        int paper = wizard->oWizPopupPaper->findText(QStringLiteral("Media 2"));
        if (paper < 0) {
            paper = wizard->oWizPopupPaper->findText(QStringLiteral("Glossy Photo Paper"));
        }
        ASSERT_GE(paper, 0) << PopupTexts(*wizard->oWizPopupPaper);
        wizard->oWizPopupPaper->setCurrentIndex(paper);
        wizard->selectPaper();
        const int quality =
            wizard->oWizPopupQuality->findText(QString::fromStdString(test::Text(qualityKey)));
        ASSERT_GE(quality, 0);
        wizard->oWizPopupQuality->setCurrentIndex(quality);
        // The simulated printer's paper and platen gap are printed as they are, and so are the head
        // cleaning and the nozzle check (no cleaning run).
        if (mixesInks) {
            app->alerts->pressIndex(0); // "Alert_ink": OK
        }
        if (checksPaper) {
            app->alerts->pressButton(test::Text("Print As Is Button")); // "Alert_paper"
        }
        if (checksGap) {
            app->alerts->pressButton(test::Text("Print As Is Button")); // "Alert_gap"
        }
        app->alerts->pressButton(test::Text("NO Button"));     // "Alert_cleaning"
        app->alerts->pressButton(test::Text("NO Button"));     // "Alert_nozzle", when due
        wizard->oWizButtonNext->click();
        ASSERT_EQ(wizard->currentStep(), kStepPrint) << testing::PrintToString(titles());
    }
    // Prints from the print step on the printer: the simulator keeps the very job the plug-in
    // wrote, and that job decodes as a printer job of raster bands and one page. Then the
    // drying on the compressed clock.
    void printAndDry(const std::string& printer, sim::PrinterSimulator& simulator) {
        WizListController& list = wizard->list();
        const size_t before = simulator.jobs().size();
        wizard->oWizButtonNext->click();
        // The whole job is made and sent here: a bound for a hang, not a speed check (the
        // test runs beside every other test on a loaded machine).
        ASSERT_TRUE(spinUntil([&] { return wizard->currentStep() == kStepWait; }, 120'000))
            << app->alerts->shown().back().title << ": " << app->alerts->shown().back().message;
        EXPECT_FALSE(wizard->printRunning());
        const std::string key = GetPrinterKeyFromName(printer);
        ASSERT_EQ(GetFilteredClbListCount(key), 1) << testing::PrintToString(titles());
        EXPECT_EQ(list.getListSelectedStatus(), 0);

        // Among what the simulator kept since the print began (the status and command
        // exchanges are kept too), one whole job byte for byte the plug-in's job file.
        ASSERT_TRUE(simulator.waitForJobs(before + 1, 30s));
        std::error_code ec;
        const std::filesystem::path prn = PrintJobFilePath(ec);
        ASSERT_FALSE(ec) << ec.message();
        const std::vector<uint8_t> written = test::ReadFileBytes(prn);
        ASSERT_FALSE(written.empty()) << prn;
        const std::vector<sim::SimJob> jobs = simulator.jobs();
        const auto job =
            std::find_if(jobs.begin() + static_cast<std::ptrdiff_t>(before), jobs.end(),
                         [&](const sim::SimJob& j) { return j.bytes == written; });
        ASSERT_NE(job, jobs.end()) << "no job of the " << written.size() << " bytes of " << prn;
        EXPECT_TRUE(job->complete);
        EXPECT_EQ(std::count_if(jobs.begin(), jobs.end(),
                                [&](const sim::SimJob& j) { return j.bytes.size() > 4096; }),
                  1);
        const jobdecode::DecodedJob decoded = jobdecode::DecodeJob(job->bytes);
        ASSERT_TRUE(decoded.ok()) << decoded.errors.front().message;
        EXPECT_GT(decoded.raster_bands, 0);
        EXPECT_EQ(decoded.pages, 1);
        EXPECT_FALSE(decoded.planes.empty());

        // Drying: the compressed clock passes the drying time; the record is dry.
        clock->advance(31min);
        app->controller->dryTimer()->setInterval(10);
        ASSERT_TRUE(spinUntil([&] { return list.getListSelectedStatus() == 1; }));
        EXPECT_TRUE(wizard->oWizButtonNext->isEnabled());
    }
    static test::SimulatedTree& tree() { return test::SuiteTree::get(); }
};

// Choose, readiness checks against the simulated printer, print (the QM04HT job through the
// engine), then the drying.
TEST_F(WizardSimulatorTest, PrintSendsTheQM04HTJobToThePrinterSimulator) {
    walkToPrint("Quality_Fine");
    printAndDry(test::kSimulatedPrinter, tree().printer());
}

// The pop-ups show names as the operator reads them and stand for the names the records know:
// the printer spaced from its queue in parentheses, the measurement-file instrument saying that
// it reads a file, a driven instrument as it is.
TEST_F(WizardSimulatorTest, PopupsShowReadableNamesAndKeepTheirs) {
    launch(0);
    choosePrinter(test::kSimulatedPrinter);
    QComboBox* printers = wizard->oWizPopupPrinter;
    EXPECT_EQ(printers->currentText().toStdString(), "MIRAL QM04 (Simulated QM04)");
    EXPECT_EQ(wizard->getSelectedPrinter(), test::kSimulatedPrinter);
    wizard->oWizButtonNext->click();
    ASSERT_EQ(wizard->currentStep(), kStepInstrument);
    QComboBox* instruments = wizard->oWizPopupCalib;
    const int file = NamedItemIndex(instruments, QStringLiteral("SpectroScan"));
    ASSERT_GE(file, 0) << PopupTexts(*instruments);
    EXPECT_EQ(instruments->itemText(file).toStdString(),
              FillTextMarkers(test::Text("Main_CalibFileReader"), {"SpectroScan"}));
    instruments->setCurrentIndex(file);
    wizard->selectCalibMachine();
    EXPECT_EQ(SelectedName(instruments), "SpectroScan");
    const int driven = NamedItemIndex(instruments, QStringLiteral("Eye-One"));
    ASSERT_GE(driven, 0) << PopupTexts(*instruments);
    EXPECT_EQ(instruments->itemText(driven), QStringLiteral("Eye-One"));
}

// The same road on the other models, each to its own simulated printer: generation A's QM01HT
// to QM03HT through PortDrvTL01 (whose definitions ask for no platen-gap check), generation B's
// QM05HT through PortDrvTL00 and QM06HT to QM08HT through PortDrvTL02 (which also checks the
// paper).
// Generation E's QM17HT prints through PortDrvTL06 as QM15HT and QM16HT do: its definition
// asks for the inks to be shaken first.
struct SimulatedModel {
    const char* key;
    bool checksPaper;
    bool checksGap;
    bool mixesInks = false;
};

class WizardModelSimulatorTest : public WizardSimulatorTest,
                                 public ::testing::WithParamInterface<SimulatedModel> {};

TEST_P(WizardModelSimulatorTest, PrintSendsTheModelsJobToThePrinterSimulator) {
    const std::string printer = test::SimulatedPrinterName(GetParam().key);
    ASSERT_NO_FATAL_FAILURE(walkToPrint("Quality_Fine", printer, GetParam().checksPaper,
                                        GetParam().checksGap, GetParam().mixesInks));
    printAndDry(printer, tree().printer(GetParam().key));
}

INSTANTIATE_TEST_SUITE_P(Models, WizardModelSimulatorTest,
                         ::testing::Values(SimulatedModel{"QM01", false, false},
                                           SimulatedModel{"QM02", false, false},
                                           SimulatedModel{"QM03", false, false},
                                           SimulatedModel{"QM05", false, true},
                                           SimulatedModel{"QM06", true, true},
                                           SimulatedModel{"QM07", true, true},
                                           SimulatedModel{"QM08", true, true},
                                           SimulatedModel{"QM15", true, true, true},
                                           SimulatedModel{"QM16", true, true, true},
                                           SimulatedModel{"QM17", true, true, true}),
                         [](const auto& info) { return std::string(info.param.key); });


// A quality the definition offers at a resolution QM04HT has no print mode for fails before
// anything is sent, with a message naming the quality, its resolution and the paper.
TEST_F(WizardSimulatorTest, QualityThePrintDataPlugInLacksIsNamed) {
    test::SimulatedTree::offerFineAt720OnGlossy(resources());
    walkToPrint("Quality_Fine");
    const size_t before = tree().printer().jobs().size();
    wizard->oWizButtonNext->click();
    const std::string failed = test::TitleOf("ERR0018");
    ASSERT_TRUE(spinUntil(
        [&] { return !wizard->printRunning() && !titles().empty() && titles().back() == failed; },
        120'000))
        << testing::PrintToString(titles());
    const AlertRequest shown = app->alerts->shown().back();
    EXPECT_EQ(shown.title, test::TitleOf("ERR0018"));
    EXPECT_NE(shown.message.find(test::Text("Quality_Fine") + " (720 x 720 dpi) on Media 2"),
              std::string::npos)
        << shown.message;
    EXPECT_EQ(GetFilteredClbListCount(GetPrinterKeyFromName(test::kSimulatedPrinter)), 0);
    const std::vector<sim::SimJob> jobs = tree().printer().jobs();
    EXPECT_EQ(std::count_if(jobs.begin() + static_cast<std::ptrdiff_t>(before), jobs.end(),
                            [](const sim::SimJob& j) { return j.bytes.size() > 4096; }),
              0);
}

} // namespace
} // namespace hl
