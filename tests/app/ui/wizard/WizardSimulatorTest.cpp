// The wizard's road on the real plug-ins of the application tree: the QM04HT print-data
// plug-in writes the chart's job, the printer engine sends it to the printer simulator, and
// the instruments run in their demonstration mode (the set-up scripts/run makes without a
// printer). The application itself runs in its normal operation mode: the demonstration
// operation modes simulate the printer inside the application and send nothing.
#include "SimulatedTree.h"
#include "WizardTestSupport.h"
#include "hosts/PrintJob.h"
#include "jobdecode/JobDecoder.h"
#include "records/ClbFileFunctions.h"
#include "records/ClbFileModel.h"
#include "settings/Settings.h"
#include "ui/main/SharedSheets.h"
#include "ui/wizard/WizListController.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace hl {
namespace {

using namespace std::chrono_literals;

class WizardSimulatorTest : public test::WizardTest {
protected:
    void SetUp() override {
        test::WizardTest::SetUp();
        m_tree = std::make_unique<test::SimulatedTree>(HL_TREE_DIR, m_env);
        ASSERT_EQ(m_tree->error(), "");
    }
    void TearDown() override {
        test::WizardTest::TearDown();
        m_tree.reset();
    }
    std::unique_ptr<test::SimulatedTree> m_tree;
};

// Choose, readiness checks against the simulated printer, print (the QM04HT job through the
// engine), then the drying on the compressed clock: the simulator keeps the very job the
// plug-in wrote, and that job decodes as a printer job of raster bands and one page.
TEST_F(WizardSimulatorTest, PrintSendsTheQM04HTJobToThePrinterSimulator) {
    launch(0);
    ASSERT_EQ(GetPrinterNameArray(), std::vector<std::string>{test::kSimulatedPrinter});
    choosePrinter(test::kSimulatedPrinter);
    WizListController& list = wizard->list();
    ASSERT_EQ(list.rowCount(), 1);
    for (int step : {kStepInstrument, kStepColour, kStepConditions}) {
        ASSERT_TRUE(wizard->oWizButtonNext->isEnabled()) << "on step " << wizard->currentStep();
        wizard->oWizButtonNext->click();
        ASSERT_EQ(wizard->currentStep(), step) << testing::PrintToString(titles());
    }
    ASSERT_GT(wizard->oWizPopupCalib->count(), 0);
    // Every maintenance question is declined: no cleaning run.
    for (int i = 0; i < 4; ++i) {
        app->alerts->pressButton(test::Text("Cancel Button"));
    }
    wizard->oWizButtonNext->click();
    ASSERT_EQ(wizard->currentStep(), kStepPrint) << testing::PrintToString(titles());
    const size_t before = m_tree->printer().jobs().size();
    wizard->oWizButtonNext->click();
    ASSERT_TRUE(spinUntil([&] { return wizard->currentStep() == kStepWait; }))
        << testing::PrintToString(titles());
    EXPECT_FALSE(wizard->printRunning());
    const std::string key = GetPrinterKeyFromName(test::kSimulatedPrinter);
    ASSERT_EQ(GetFilteredClbListCount(key), 1) << testing::PrintToString(titles());
    EXPECT_EQ(list.getListSelectedStatus(), 0);

    // The simulator kept one whole job, byte for byte the plug-in's job file.
    ASSERT_TRUE(m_tree->printer().waitForJobs(before + 1, 5s));
    const std::vector<sim::SimJob> jobs = m_tree->printer().jobs();
    ASSERT_EQ(jobs.size(), before + 1);
    const sim::SimJob& job = jobs.back();
    EXPECT_TRUE(job.complete);
    std::error_code ec;
    const std::filesystem::path prn = PrintJobFilePath(ec);
    ASSERT_FALSE(ec) << ec.message();
    const std::vector<uint8_t> written = test::ReadFileBytes(prn);
    ASSERT_FALSE(written.empty()) << prn;
    EXPECT_TRUE(job.bytes == written)
        << "received " << job.bytes.size() << " bytes, the job file " << written.size();
    const jobdecode::DecodedJob decoded = jobdecode::DecodeJob(job.bytes);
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

} // namespace
} // namespace hl
