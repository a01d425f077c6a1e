// The stand-alone B2 halftone tool ("ht2b2"): the argument vector of a QM07 job, run from the
// command line, makes the band microweave raster of the job and, with a dump name, the
// halftone dump, so that a B2 job can be made and inspected without the application.
#include "FrontendBTestSupport.h"
#include "JobRequestSupport.h"
#include "frontend-b2/job/CCommand.h"
#include "jobdecode/JobDecoder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace hl::genB2 {
namespace {

namespace fs = std::filesystem;

// Runs the tool with the words as its arguments; answers its exit status (-1 when it did not
// run or end normally).
int RunTool(const std::vector<std::string>& words) {
    std::vector<std::string> args = {HL_HT2B2};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, HL_HT2B2, nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

TEST(Ht2B2ToolTest, TheJobsVectorOnTheCommandLine) {
    hl::test::ScratchDir dir{"hl-ht2b2"};
    genB::test::WriteChart(dir / "chart.tif", {48, 24, 180.0f, 180.0f, RESUNIT_INCH});
    HTMW_INFO_EX info = genB::test::Record((dir / "chart.tif").string(), "unused");
    info.media = 2;
    info.p_path = 1;
    CCommand command(kQM07Model);
    const std::string resources = std::string(HL_HTMW_DIR) + "/QM07HT.bundle/Resources";
    ASSERT_EQ(command.SetArgv(genB::test::Request(info), resources.c_str()), pd::kPdOk);
    const auto wordsWithOut = [&](const std::string& out) {
        std::vector<std::string> words;
        for (int32_t i = 0; i < command.Count() && command.Entry(std::size_t(i)) != nullptr;
             ++i) {
            words.emplace_back(command.Entry(std::size_t(i)));
        }
        words[32] = out; // the value of "out"
        return words;
    };
    const fs::path raster = dir / "raster.prn";
    const fs::path dump = dir / "planes.h2o";
    ASSERT_EQ(RunTool(wordsWithOut(raster.string())), 0);
    ASSERT_EQ(RunTool(wordsWithOut(dump.string())), 0);
    // The raster decodes on its own (the tool starts the page with its unit and position
    // commands), with the chart's dots.
    const jobdecode::DecodedJob d = jobdecode::DecodeJob(hl::test::ReadFileBytes(raster), {});
    EXPECT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].message);
    EXPECT_FALSE(d.planes.empty());
    const auto planes = hl::test::ReadFileBytes(dump);
    ASSERT_GE(planes.size(), 68u);
    EXPECT_EQ(planes[0] << 24 | planes[1] << 16 | planes[2] << 8 | planes[3], 0x23214199);
    // Without the keywords the B1 tool has and this one has not.
    std::vector<std::string> words = wordsWithOut(raster.string());
    words.insert(words.end(), {"p_path", "1"});
    EXPECT_EQ(RunTool(words), 1);
}

} // namespace
} // namespace hl::genB2
