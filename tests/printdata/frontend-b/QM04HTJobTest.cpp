// Whole QM04HT jobs in-process with the bundle's generated resources: every print mode of the
// QM04 definition on a small chart, byte for byte against the golden jobs, the job decoder's
// planes against the lines the same run handed to the microweave output, calibration records,
// and failures that leave no job file.
#include "FrontendBTestSupport.h"
#include "QM04HTJobSupport.h"
#include "foundation/SafeFiles.h"
#include "frontend-b/job/CHTMW.h"
#include "frontend-b/tool/ToolMain.h"
#include "jobdecode/JobDecoder.h"
#include "support/Golden.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace hl::genB {
namespace {

namespace fs = std::filesystem;
using test::QM04Mode;

class QM04HTJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_chart = m_dir / "TempChart.tif";
        m_job = m_dir / "Chart.prn";
        test::WriteSmallChart(m_chart);
    }
    // Runs one job; the captured lines and the engine's top offset are kept.
    int32_t Run(const HTMW_INFO_EX& info) {
        m_capture = {};
        std::error_code ec;
        fs::remove(m_job, ec);
        CHTMW driver;
        driver.SetClock(test::FixedClock);
        driver.SetToolMain([this](int32_t argc, char** argv, const char* mw) {
            test::CapturingStages stages(m_capture);
            return exemain(argc, argv, mw, stages);
        });
        ::testing::internal::CaptureStderr();
        const int32_t rc = driver.DoMakePrnFile(&info, test::ResourceFolder().c_str());
        m_messages = ::testing::internal::GetCapturedStderr();
        return rc;
    }
    HTMW_INFO_EX Record(const QM04Mode& m) const {
        return test::ModeRecord(m, m_chart.string(), m_job.string());
    }

    hl::test::ScratchDir m_dir{"hl-qm04job"};
    fs::path m_chart;
    fs::path m_job;
    test::CapturedRun m_capture;
    std::string m_messages;
};

// Every print mode of the definition either makes a job (golden, and decoded back to the very
// lines the halftone tool produced) or is refused before a byte is written.
TEST_F(QM04HTJobTest, GoldenJobOfEveryPrintMode) {
    for (const QM04Mode& m : test::QM04Modes()) {
        SCOPED_TRACE(m.calibIndex);
        const int32_t rc = Run(Record(m));
        if (!m.printable) {
            EXPECT_EQ(rc, kHTMWInvalid) << m_messages;
            EXPECT_FALSE(fs::exists(m_job));
            EXPECT_TRUE(m_capture.lines.empty()); // refused before the tool ran
            continue;
        }
        ASSERT_EQ(rc, kHTMWOK) << m_messages;
        const std::vector<uint8_t> job = hl::test::ReadFileBytes(m_job);
        hl::test::ExpectMatchesGolden("qm04ht/" + std::string(m.calibIndex) + ".prn", job);
        test::ExpectDecodesToCapturedPlanes(job, m_capture);
        // Every ink plane of the chart's patches carries dots.
        EXPECT_EQ(test::InkedPlanes(m_capture), 8);
    }
}

} // namespace
} // namespace hl::genB
