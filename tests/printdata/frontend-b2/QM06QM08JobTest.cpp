// Whole QM06HT, QM07HT and QM08HT jobs in-process with the bundles' generated resources.
#include "FrontendBTestSupport.h"
#include "QM04HTJobSupport.h"
#include "frontend-b/tool/ToolMain.h"
#include "frontend-b2/job/CHTMW.h"
#include "jobdecode/JobDecoder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace hl::genB2 {
namespace {

namespace fs = std::filesystem;

std::string Resources(const char* bundle) {
    return std::string(HL_HTMW_DIR) + "/" + bundle + ".bundle/Resources";
}

TEST(QM06QM08JobTest, Smoke) {
    hl::test::ScratchDir dir{"hl-b2job"};
    const fs::path chart = dir / "Chart.tif";
    const fs::path job = dir / "Chart.prn";
    genB::test::WriteSmallChart(chart);
    HTMW_INFO_EX info = genB::test::Record(chart.string(), job.string());
    info.media = 2;
    info.p_path = 1;
    genB::JobRequest request;
    ASSERT_EQ(genB::ParseJobRequest(info, request), pd::kPdOk);
    CHTMW driver(kQM07Model);
    genB::test::CapturedRun run;
    driver.SetToolMain([&](int32_t argc, char** argv, const char* mw, int fd) {
        genB::test::CapturingStages stages(run);
        return genB::exemain(argc, argv, mw, stages, genB::kToolB2, fd);
    });
    EXPECT_EQ(driver.DoMakePrnFile(request, Resources("QM07HT").c_str()), pd::kPdOk);
    const auto bytes = hl::test::ReadFileBytes(job);
    jobdecode::DecodedJob d = jobdecode::DecodeJob(bytes, {});
    EXPECT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
    std::printf("size %zu lines %zu planes %zu\n", bytes.size(), run.lines.size(), d.planes.size());
}

} // namespace
} // namespace hl::genB2
