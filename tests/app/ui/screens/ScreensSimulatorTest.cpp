// The manual and configuration screens on the real plug-ins of the application tree against
// the printer simulator (scripts/run's set-up without a printer): the QM04HT print-data plug-in
// writes each page's job, the printer engine sends it, the instruments of the tree (in their
// demonstration mode) describe the charts. The application runs in its normal operation mode.
#include "HostsTestSupport.h"
#include "ScreensTestSupport.h"
#include "SimulatedTree.h"
#include "foundation/Paths.h"
#include "hosts/PrintJob.h"
#include "jobdecode/JobDecoder.h"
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

using namespace std::chrono_literals;

class ScreensSimulatorTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        m_tree = std::make_unique<SimulatedTree>(HL_TREE_DIR, m_env);
        ASSERT_EQ(m_tree->error(), "");
        m_tree->prepareSettings(resources());
        m_printer = kSimulatedPrinter;
    }
    void TearDown() override {
        ScreensTest::TearDown();
        m_tree.reset();
    }
    int records() const { return GetClbListCount(GetPrinterKeyFromName(m_printer)); }
    // The jobs the simulator kept, once `count` arrived.
    std::vector<sim::SimJob> jobs(size_t count) {
        EXPECT_TRUE(m_tree->printer().waitForJobs(count, 5s));
        return m_tree->printer().jobs();
    }
    // Every job whole and decodable as a one-page raster job; the last one byte for byte
    // the job file the plug-in wrote.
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

    std::unique_ptr<SimulatedTree> m_tree;
};

// One quality, then every quality from the new-record row: a record and a job per page.
TEST_F(ScreensSimulatorTest, ManualPrintOfOneQualityAndOfAllQualitiesReachesThePrinter) {
    launch("0");
    main().setCurrentContentViewAtIndex(kViewManual, 4);
    ManListController& list = m_manual->list();
    ASSERT_EQ(records(), 0);
    ASSERT_GE(m_manual->oManPopupQuality->count(), 2);
    printOnManual(1);
    ASSERT_EQ(records(), 1) << ::testing::PrintToString(titles());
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
}

// A record printed on the simulator, dried and measured: apply, comment, export, delete and
// import on the configuration screen; the serial number is the simulated printer's.
TEST_F(ScreensSimulatorTest, ConfigurationScreenRoad) {
    launch("0");
    makeRecord(true, true);
    expectPrinterJobs(jobs(1));
    main().setCurrentContentViewAtIndex(kViewConfig, 7);
    ASSERT_EQ(m_config->getSelectedPrinter(), m_printer);
    ASSERT_EQ(m_config->list().getListIndex(), 0);
    EXPECT_EQ(m_config->oCfgTextSerial->text(), QStringLiteral("SIM0000001"));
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
    EXPECT_EQ(m_panels->shown()[0].name.rfind("QM04_" + Text("File_Add_SN") + "SIM0000001_", 0), 0U)
        << m_panels->shown()[0].name;
    ASSERT_TRUE(std::filesystem::exists(exported));

    // Delete (the applied record is un-applied first).
    alerts().pressButton(Text("OK Button"));
    m_config->oCfgButtonDelete->click();
    EXPECT_EQ(titles().back(), TitleOf("Alert_deleteApplyOff"));
    EXPECT_EQ(records(), 0);

    // Import it again: the record and its comment are back.
    m_panels->answer(exported);
    m_config->oCfgButtonRead->click();
    ASSERT_TRUE(waitFor([&] { return records() == 1; })) << ::testing::PrintToString(titles());
    EXPECT_EQ(m_config->list().getListIndex(), 0);
    EXPECT_EQ(GetCompensationListItem(m_printer, "list_comment", 0).toText(), "simulated");
}

// The chart-image mode: the chart of every calibration index of the model, drawn for every
// instrument bundle of the tree that takes the model, lands in the diagnostics folder as
// "<short name>_<bundle>_<index>.tif".
TEST_F(ScreensSimulatorTest, ChartImageModeWritesEveryInstrumentAndIndex) {
    launch("T");
    ASSERT_FALSE(m_manual->oManButtonOutputChart->isHidden());
    main().setCurrentContentViewAtIndex(kViewManual, 4);
    m_manual->oManButtonOutputChart->click();
    ASSERT_TRUE(waitFor(
        [this] { return !m_manual->busy() && !main().sheets().oPanelProcessing->isVisible(); },
        120000));
    m_manual->joinWorker();
    EXPECT_EQ(titles(), std::vector<std::string>{TitleOf("Alert_demoMode")});

    const std::string model = "MIRAL QM04";
    const Value indexes = GetCalibIndexInkSetDic(model);
    const Array* calib = indexes.arrayAt("calib_index");
    ASSERT_TRUE(calib != nullptr && !calib->empty());
    const std::filesystem::path instruments = m_tree->tree() / "PlugIns/Spectrophotometer";
    int bundles = 0;
    for (const auto& bundle : std::filesystem::directory_iterator(instruments)) {
        if (!std::filesystem::is_directory(bundle.path() / "Resources" / model)) {
            continue;
        }
        ++bundles;
        for (const Value& index : *calib) {
            char number[16];
            std::snprintf(number, sizeof number, "%06d", static_cast<int>(index.toInt()));
            const std::string name =
                "QM04_" + bundle.path().stem().string() + "_" + number + ".tif";
            const std::filesystem::path chart = paths::ChartDiagnosticsFolder() / name;
            SCOPED_TRACE(chart.string());
            ASSERT_TRUE(std::filesystem::is_regular_file(chart));
            const std::vector<uint8_t> bytes = ReadFileBytes(chart);
            ASSERT_GT(bytes.size(), 8U);
            EXPECT_TRUE((bytes[0] == 'I' && bytes[1] == 'I' && bytes[2] == 42) ||
                        (bytes[0] == 'M' && bytes[1] == 'M' && bytes[3] == 42));
        }
    }
    EXPECT_GT(bundles, 1);
}

} // namespace
} // namespace hl::test
