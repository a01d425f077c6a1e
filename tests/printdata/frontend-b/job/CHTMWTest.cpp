#include "frontend-b/job/CHTMW.h"

#include "FrontendBTestSupport.h"
#include "JobRequestSupport.h"
#include "halftone-tool/tool/ToolStages.h"
#include "support/TestSupport.h"

#include "foundation/SafeFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <span>
#include <string>
#include <sys/file.h>
#include <vector>

namespace hl::genB {
namespace {

namespace fs = std::filesystem;
using test::Record;

// A job folder, a chart in it and a resource folder; the tool is a stand-in that records its
// arguments, appends "RASTER" to the job file it is handed and answers a chosen result.
class CHTMWTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_dir / "res");
        test::WriteChart(m_dir / "chart.tif");
        m_driver.SetToolMain([this](int32_t argc, char** argv, const char* mw, int job) {
            m_argv.assign(argv, argv + argc);
            m_mw = mw;
            for (int32_t i = 0; i + 1 < argc && argv[i] != nullptr; ++i) {
                if (std::string(argv[i]) == "out") {
                    m_out = argv[i + 1];
                    m_outLocked = LockedElsewhere(m_out);
                }
            }
            const std::string_view raster = "RASTER";
            EXPECT_FALSE(hl::WriteAll(
                job, std::span(reinterpret_cast<const uint8_t*>(raster.data()), raster.size())));
            if (m_midJob) {
                m_midJob();
            }
            ++m_runs;
            return m_toolResult;
        });
    }
    HTMW_INFO_EX Job() const {
        return Record((m_dir / "chart.tif").string(), (m_dir / "Chart.prn").string());
    }
    int32_t Make(const HTMW_INFO_EX& info) {
        return test::MakeFromRecord(m_driver, info, (m_dir / "res").c_str());
    }
    // The files of the job folder besides the chart and the resource folder.
    std::vector<std::string> JobFolderFiles() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir.path())) {
            const std::string name = e.path().filename().string();
            if (name != "chart.tif" && name != "res") {
                names.push_back(name);
            }
        }
        return names;
    }

    // True when another open of the file cannot take its lock (flock).
    static bool LockedElsewhere(const std::string& path) {
        const hl::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        return fd.valid() && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    }

    hl::test::ScratchDir m_dir;
    CHTMW m_driver;
    bool m_outLocked = false;
    int32_t m_toolResult = 0;
    int m_runs = 0;
    std::vector<char*> m_argv;
    std::string m_mw;
    std::string m_out;
    std::function<void()> m_midJob; // run by the stand-in tool after its raster
};

TEST_F(CHTMWTest, CompleteJobHasHeaderRasterAndFooter) {
    ASSERT_EQ(Make(Job()), 0);
    EXPECT_EQ(JobFolderFiles(), std::vector<std::string>{"Chart.prn"});
    const auto bytes = hl::test::ReadFileBytes(m_dir / "Chart.prn");
    const std::string text(bytes.begin(), bytes.end());
    const auto raster = text.find("RASTER");
    ASSERT_NE(raster, std::string::npos);
    EXPECT_NE(text.find("1440x720"), std::string::npos);
    EXPECT_LT(text.find("1440x720"), raster);
    EXPECT_EQ(text.substr(text.size() - 9, 5), std::string("JE\x01\x00\x00", 5));
    EXPECT_EQ(m_mw, (m_dir / "res").string() + "/MW");
    // The tool wrote into the file being staged, not into the job's name.
    EXPECT_NE(m_out, (m_dir / "Chart.prn").string());
    EXPECT_EQ(m_out.rfind((m_dir / "Chart.prn").string() + ".", 0), 0u);
}

TEST(CHTMWResultTest, ToolResultsMapToJobResults) {
    const std::pair<int32_t, int32_t> cases[] = {
        {0, 0},  {1, -11}, {2, -3},    {3, -3},   {4, -12},
        {5, -6}, {6, -10}, {255, -10}, {-1, -10}, {kToolNotBuilt, -10}};
    for (const auto& [tool, job] : cases) {
        EXPECT_EQ(pd::ToJobResult(pd::FromToolResult(tool)), job) << tool;
    }
}

// A job that fails after its header leaves no job file: the printer never gets half a job.
TEST_F(CHTMWTest, FailedToolLeavesNoJobFile) {
    for (const int32_t result : {1, 2, 3, 4, 5, 255}) {
        m_toolResult = result;
        EXPECT_EQ(Make(Job()), pd::ToJobResult(pd::FromToolResult(result))) << result;
        EXPECT_TRUE(JobFolderFiles().empty()) << result;
    }
}

// While the job runs its staged file is locked, so that a later start can tell it from the
// staged file of a killed job; the finished job file is no longer locked.
TEST_F(CHTMWTest, StagedFileIsLockedWhileTheJobRuns) {
    ASSERT_EQ(Make(Job()), 0);
    EXPECT_TRUE(m_outLocked);
    EXPECT_FALSE(LockedElsewhere((m_dir / "Chart.prn").string()));
}

// The job is written through the one file it made in its folder. A folder removed and made
// again, or swapped for a link, between the header and the footer fails the job: nothing is
// left in the folder that now has the name, in the one moved away, or where a link points.
TEST_F(CHTMWTest, JobFolderReplacedMidJobFailsTheJob) {
    for (const auto& [name, replace] : test::kFolderReplacements) {
        const fs::path folder = m_dir / "jobs";
        const fs::path elsewhere = m_dir / "elsewhere";
        const fs::path moved = folder.string() + ".old";
        for (const fs::path& p : {folder, elsewhere, moved}) {
            fs::remove_all(p);
        }
        fs::create_directory(folder);
        fs::create_directory(elsewhere);
        m_midJob = [&, replace = replace] { replace(folder, elsewhere); };
        const HTMW_INFO_EX info =
            Record((m_dir / "chart.tif").string(), (folder / "Chart.prn").string());
        EXPECT_EQ(Make(info), kHTMWWriteFailed) << name;
        EXPECT_EQ(m_runs, 1) << name;
        m_runs = 0;
        for (const fs::path& p : {folder, elsewhere, moved}) {
            EXPECT_TRUE(!fs::exists(p) || fs::is_empty(p)) << name << " " << p;
        }
    }
}

TEST_F(CHTMWTest, FailedFooterLeavesNoJobFileAndKeepsAnEarlierOne) {
    hl::test::WriteFileText(m_dir / "Chart.prn", "earlier job");
    HTMW_INFO_EX info = Job();
    info.extension_param = kHTMWNozzleCheck; // no NozzlePattern.prn in the resource folder
    EXPECT_EQ(Make(info), -12);
    EXPECT_EQ(JobFolderFiles(), std::vector<std::string>{"Chart.prn"});
    const auto bytes = hl::test::ReadFileBytes(m_dir / "Chart.prn");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "earlier job");
}

TEST_F(CHTMWTest, RefusalsComeBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        void (*change)(HTMW_INFO_EX&);
        int32_t result;
    };
    const Case cases[] = {
        {"MediaCodeWithoutPaperType",
         [](HTMW_INFO_EX& i) {
             i.media = 3;
             i.h_res = 2880;
             i.v_res = 1440;
         },
         -11},
        {"NoPrintMode", [](HTMW_INFO_EX& i) { i.media = 2; }, -11},
        {"NoSizeRow",
         [](HTMW_INFO_EX& i) {
             i.h_res = 720;
             i.v_res = 1440;
         },
         -11},
        {"PaperPath", [](HTMW_INFO_EX& i) { i.p_path = 1; }, -11},
        {"ExpandZero", [](HTMW_INFO_EX& i) { i.expand = 0; }, -11},
        {"HConversion2", [](HTMW_INFO_EX& i) { i.h_conversion = 2; }, -11},
        {"InkMode2", [](HTMW_INFO_EX& i) { i.ink_mode = 2; }, -11},
        {"AutoCut2", [](HTMW_INFO_EX& i) { i.auto_cut = 2; }, -11},
        {"BothCalibrationBits",
         [](HTMW_INFO_EX& i) { i.extension_param = kHTMWCalibRecordPath | kHTMWColorIDPath; }, -11},
        {"CalibrationFileMissing",
         [](HTMW_INFO_EX& i) {
             i.extension_param = kHTMWCalibRecordPath;
             CopyWholeTextField(i.data_path, "/no/such.clb");
         },
         -11},
        {"ChartMissing", [](HTMW_INFO_EX& i) { CopyWholeTextField(i.tiff_path, "/no/c.tif"); },
         -11},
        {"NotATiffName", [](HTMW_INFO_EX& i) { std::strcat(i.tiff_path, "x"); }, -11},
        {"JobPathWithoutTerminator",
         [](HTMW_INFO_EX& i) { std::memset(i.prn_path, 'p', sizeof i.prn_path); }, -11},
    };
    for (const Case& c : cases) {
        HTMW_INFO_EX info = Job();
        c.change(info);
        EXPECT_EQ(Make(info), c.result) << c.name;
        EXPECT_TRUE(JobFolderFiles().empty()) << c.name;
    }
    EXPECT_EQ(m_runs, 0);
    EXPECT_EQ(pd::ToJobResult(m_driver.DoMakePrnFile(test::Request(Job()), nullptr)), -11);
}

// A chart that names no vertical resolution is refused with its own code before anything is
// written.
TEST_F(CHTMWTest, ChartWithoutVerticalResolutionGivesMinus1) {
    test::WriteChart(m_dir / "chart.tif", {16, 8, 180.0f, 180.0f, RESUNIT_INCH, {283}});
    EXPECT_EQ(Make(Job()), kHTMWNoVerticalResolution);
    EXPECT_TRUE(JobFolderFiles().empty());
    EXPECT_EQ(m_runs, 0);
}

TEST_F(CHTMWTest, CalibrationBitsBelowVersion200AreNotChecked) {
    HTMW_INFO_EX info = Job();
    info.version = kHTMWInfoVersion110;
    info.extension_param = kHTMWCalibRecordPath;
    CopyWholeTextField(info.data_path, "/no/such.clb");
    EXPECT_EQ(Make(info), 0);
    ASSERT_EQ(m_argv.size(), 77u);
    EXPECT_EQ(m_argv[75], nullptr);
}

TEST_F(CHTMWTest, UnwritableJobFolderGivesMinus3) {
    HTMW_INFO_EX info =
        Record((m_dir / "chart.tif").string(), (m_dir / "missing" / "Chart.prn").string());
    EXPECT_EQ(Make(info), -3); // the volume of a missing folder cannot be asked
    m_driver.SetFreeSpaceQuery([](const fs::path&) { return std::optional<uint64_t>(1u << 30); });
    EXPECT_EQ(Make(info), -3); // the job file cannot be created
    EXPECT_EQ(m_runs, 0);
}

TEST_F(CHTMWTest, FreeSpaceOfTheJobFoldersVolume) {
    std::vector<fs::path> asked;
    uint64_t free = 0;
    m_driver.SetFreeSpaceQuery([&](const fs::path& folder) {
        asked.push_back(folder);
        return std::optional<uint64_t>(free);
    });
    uint32_t size = 0;
    ASSERT_EQ(pd::ToJobResult(m_driver.GetPrnFileSize(test::Request(Job()), &size)), 0);
    ASSERT_GT(size, 0u);
    free = size + kJobFrameBytes - 1;
    EXPECT_EQ(Make(Job()), -2);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], m_dir.path());
    EXPECT_TRUE(JobFolderFiles().empty());
    free = size + kJobFrameBytes;
    EXPECT_EQ(Make(Job()), 0);
    // An estimate of 0 is still checked: a full volume has no room for the header.
    free = 0;
    EXPECT_EQ(pd::ToJobResult(m_driver.CheckDiskSpaceForPrn((m_dir / "Chart.prn").c_str(), 0)), -2);
    EXPECT_EQ(asked.back(), m_dir.path());
    EXPECT_EQ(pd::ToJobResult(m_driver.CheckDiskSpaceForPrn(nullptr, 0)), -11);
}

struct SizeCase {
    const char* name;
    test::TiffSpec spec;
    uint32_t h, v;
    int32_t result;
    uint32_t size;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

class GetPrnFileSizeCases : public ::testing::TestWithParam<SizeCase> {};

TEST_P(GetPrnFileSizeCases, Estimate) {
    const SizeCase& c = GetParam();
    hl::test::ScratchDir dir;
    test::WriteChart(dir / "c.tif", c.spec);
    HTMW_INFO_EX info = Record((dir / "c.tif").string(), (dir / "j.prn").string());
    info.h_res = c.h;
    info.v_res = c.v;
    CHTMW driver;
    uint32_t size = 12345;
    EXPECT_EQ(pd::ToJobResult(driver.GetPrnFileSize(test::Request(info), &size)), c.result);
    if (c.result == 0) {
        EXPECT_NEAR(size, c.size, c.size / 1000.0); // within rounding
    }
}

// 180 x 90 pixels at 180 dpi: 1 x 0.5 inch.
INSTANTIATE_TEST_SUITE_P(
    Charts, GetPrnFileSizeCases,
    ::testing::Values(
        // 1440 x 360 dots x 2 x 70 %.
        SizeCase{"Inch", {180, 90, 180.0f, 180.0f, RESUNIT_INCH}, 1440, 720, 0, 725760},
        // 2880 x 720 x 2 x 40 %.
        SizeCase{"Fine", {180, 90, 180.0f, 180.0f, RESUNIT_INCH}, 2880, 1440, 0, 1658880},
        // The same print size per centimetre (about 70.866 pixels per centimetre).
        SizeCase{"Centimetre",
                 {180, 90, 70.866142f, 70.866142f, RESUNIT_CENTIMETER},
                 1440,
                 720,
                 0,
                 725760},
        SizeCase{"NoSizeRow", {180, 90, 180.0f, 180.0f, RESUNIT_INCH}, 720, 1440, -11, 0},
        // The two resolutions are written and read as a pair: one alone reads the other as 0.
        SizeCase{"OnlyVerticalResolution",
                 {180, 90, std::nullopt, 180.0f, RESUNIT_INCH},
                 1440,
                 720,
                 -11,
                 0},
        // A file without the vertical resolution's entry (not one of 0) is the chart that names
        // none; without the horizontal one, a tag is missing.
        SizeCase{"NoVerticalResolutionEntry",
                 {180, 90, 180.0f, 180.0f, RESUNIT_INCH, {TIFFTAG_YRESOLUTION}},
                 1440,
                 720,
                 -1,
                 0},
        SizeCase{"NoHorizontalResolutionEntry",
                 {180, 90, 180.0f, 180.0f, RESUNIT_INCH, {TIFFTAG_XRESOLUTION}},
                 1440,
                 720,
                 -5,
                 0},
        SizeCase{"OnlyHorizontalResolution",
                 {180, 90, 180.0f, std::nullopt, RESUNIT_INCH},
                 1440,
                 720,
                 -11,
                 0},
        SizeCase{
            "NoResolution", {180, 90, std::nullopt, std::nullopt, RESUNIT_INCH}, 1440, 720, -5, 0},
        SizeCase{"NoResolutionEntries",
                 {180,
                  90,
                  180.0f,
                  180.0f,
                  RESUNIT_INCH,
                  {TIFFTAG_XRESOLUTION, TIFFTAG_YRESOLUTION}},
                 1440,
                 720,
                 -5,
                 0},
        SizeCase{"NoResolutionUnit", {180, 90, 180.0f, 180.0f, std::nullopt}, 1440, 720, -5, 0},
        SizeCase{"ZeroResolution", {180, 90, 0.0f, 180.0f, RESUNIT_INCH}, 1440, 720, -11, 0},
        // Taken as a whole number, a resolution below 1 would divide by zero.
        SizeCase{"ResolutionBelowOne", {180, 90, 0.5f, 180.0f, RESUNIT_INCH}, 1440, 720, -11, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CHTMWTextTest, SuffixRule) {
    EXPECT_EQ(CHTMW::strcaserncmp("a.TIFF", ".tiff"), 1);
    EXPECT_EQ(CHTMW::strcaserncmp("a.tif", ".tif"), 1);
    EXPECT_EQ(CHTMW::strcaserncmp("a.tifx", ".tif"), 0);
    EXPECT_EQ(CHTMW::strcaserncmp("tif", ".tif"), 0);
    EXPECT_EQ(CHTMW::strcaserncmp(nullptr, ".tif"), 0);
}

} // namespace
} // namespace hl::genB
