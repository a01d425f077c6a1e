#include "frontend-b2/job/CHTMW.h"

#include "FrontendBTestSupport.h"
#include "JobRequestSupport.h"
#include "foundation/SafeFiles.h"
#include "support/TestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <span>
#include <string>
#include <vector>

namespace hl::genB2 {
namespace {

namespace fs = std::filesystem;

// A job folder with a chart and a resource folder; the tool is a stand-in that records its
// vector, appends "RASTER" to the job file it is handed and answers a chosen result.
class B2CHTMWTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_dir / "res");
        genB::test::WriteChart(m_dir / "chart.tif");
    }
    CHTMW Driver(const B2Model& model) {
        CHTMW driver(model);
        driver.SetToolMain([this](int32_t argc, char** argv, const char*, int job) {
            ++m_runs;
            m_argc = argc;
            m_entries.clear();
            for (int32_t i = 0; i < argc; ++i) {
                m_entries.emplace_back(argv[i] != nullptr ? argv[i] : "<null>");
            }
            const std::string_view raster = "RASTER";
            EXPECT_FALSE(hl::WriteAll(
                job, std::span(reinterpret_cast<const uint8_t*>(raster.data()), raster.size())));
            if (m_midJob) {
                m_midJob();
            }
            return m_toolResult;
        });
        return driver;
    }
    HTMW_INFO_EX Job(uint32_t media = 2, uint32_t h = 1440, uint32_t v = 720) const {
        HTMW_INFO_EX info =
            genB::test::Record((m_dir / "chart.tif").string(), (m_dir / "Chart.prn").string());
        info.media = media;
        info.h_res = h;
        info.v_res = v;
        info.p_path = 1;
        return info;
    }
    int32_t Make(const B2Model& model, const HTMW_INFO_EX& info) {
        road::JobRequest request;
        if (const pd::PdCode code = road::ParseJobRequest(info, request); code != pd::kPdOk) {
            return pd::ToJobResult(code);
        }
        CHTMW driver = Driver(model);
        driver.SetFreeSpaceQuery(m_freeSpace);
        return pd::ToJobResult(driver.DoMakePrnFile(request, (m_dir / "res").c_str()));
    }
    // The files of the job folder besides the charts and the resource folder.
    std::vector<std::string> JobFolderFiles() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir.path())) {
            const std::string name = e.path().filename().string();
            if (name != "chart.tif" && name != "res" && name != "charts") {
                names.push_back(name);
            }
        }
        return names;
    }

    hl::test::ScratchDir m_dir{"hl-b2chtmw"};
    int32_t m_toolResult = 0;
    int32_t m_runs = 0;
    int32_t m_argc = 0;
    std::vector<std::string> m_entries;
    road::FreeSpaceQuery m_freeSpace = [](const fs::path&) { return uint64_t(1) << 40; };
    std::function<void()> m_midJob; // run by the stand-in tool after its raster
};

TEST_F(B2CHTMWTest, TheToolsRasterLiesBetweenHeaderAndFooter) {
    for (const B2Model* model : {&kQM06Model, &kQM07Model}) {
        SCOPED_TRACE(model->bundle);
        const HTMW_INFO_EX info = model == &kQM06Model ? Job(38, 2880, 1440) : Job();
        ASSERT_EQ(Make(*model, info), kHTMWOK);
        EXPECT_EQ(JobFolderFiles(), std::vector<std::string>{"Chart.prn"});
        const auto bytes = hl::test::ReadFileBytes(m_dir / "Chart.prn");
        const std::string text(bytes.begin(), bytes.end());
        // The header ends with the graphics set-up (its UNIT record), the footer with JE.
        const auto unit = text.find(std::string("\x1B(U\x05\x00\x08", 6));
        const auto raster = text.find("RASTER");
        ASSERT_NE(unit, std::string::npos);
        ASSERT_NE(raster, std::string::npos);
        EXPECT_LT(unit, raster);
        EXPECT_EQ(text.substr(text.size() - 9, 5), std::string("JE\x01\x00\x00", 5));
        // The vector: 73 entries, the job handed in under its staged name.
        EXPECT_EQ(m_argc, CCommand::kArgumentCount);
        ASSERT_EQ(m_entries.size(), 73u);
        EXPECT_EQ(m_entries[31], "out");
        EXPECT_EQ(m_entries[32].rfind((m_dir / "Chart.prn").string() + ".", 0), 0u);
        fs::remove(m_dir / "Chart.prn");
    }
}

TEST_F(B2CHTMWTest, ToolResultsAndNoJobFileAfterAFailedRun) {
    const std::pair<int32_t, int32_t> kCases[] = {{1, -11}, {2, -3},  {3, -3},  {4, -12},
                                                  {5, -6},  {7, -10}, {-1, -10}};
    for (const auto& [tool, job] : kCases) {
        SCOPED_TRACE(tool);
        m_toolResult = tool;
        EXPECT_EQ(Make(kQM07Model, Job()), job);
        EXPECT_TRUE(JobFolderFiles().empty());
    }
}

// The header, the raster and the footer all go through the one file the job made in its folder.
// A folder removed and made again, or swapped for a link, between the raster and the footer
// fails the job: nothing is left in the folder that now has the name, in the one moved away,
// or where a link points.
TEST_F(B2CHTMWTest, JobFolderReplacedMidJobFailsTheJob) {
    const fs::path folder = m_dir / "jobs";
    const fs::path elsewhere = m_dir / "elsewhere";
    const fs::path moved = folder.string() + ".old";
    for (const B2Model* model : {&kQM06Model, &kQM07Model}) {
        for (const auto& [name, replace] : genB::test::kFolderReplacements) {
            SCOPED_TRACE(std::string(model->bundle) + " " + name);
            for (const fs::path& p : {folder, elsewhere, moved}) {
                fs::remove_all(p);
            }
            fs::create_directory(folder);
            fs::create_directory(elsewhere);
            m_midJob = [&, replace = replace] { replace(folder, elsewhere); };
            HTMW_INFO_EX info = model == &kQM06Model ? Job(38, 2880, 1440) : Job();
            CopyWholeTextField(info.prn_path, (folder / "Chart.prn").string());
            m_runs = 0;
            EXPECT_EQ(Make(*model, info), kHTMWWriteFailed);
            EXPECT_EQ(m_runs, 1);
            for (const fs::path& p : {folder, elsewhere, moved}) {
                EXPECT_TRUE(!fs::exists(p) || fs::is_empty(p)) << p;
            }
        }
    }
}

TEST_F(B2CHTMWTest, RefusalsComeBeforeTheJobFileAndTheTool) {
    const auto chartAt = [this](const char* name) {
        fs::create_directories(m_dir / "charts");
        genB::test::WriteChart(m_dir / "charts" / name);
        HTMW_INFO_EX info = Job();
        CopyWholeTextField(info.tiff_path, (m_dir / "charts" / name).string());
        return info;
    };
    HTMW_INFO_EX roll = Job();
    roll.p_path = 259; // not a paper path of QM07's lookup
    HTMW_INFO_EX zeroExpand = Job();
    zeroExpand.expand = 0;
    const struct {
        const char* name;
        const B2Model& model;
        HTMW_INFO_EX info;
        int32_t result;
    } kCases[] = {
        {"no size row", kQM07Model, Job(2, 720, 1440), kHTMWInvalid},
        {"QM06 without the row", kQM06Model, Job(11, 720, 720), kHTMWInvalid},
        {"QM07 two-row group", kQM07Model, Job(10, 720, 720), kHTMWInvalid},
        {"paper path outside 1 to 3", kQM07Model, roll, kHTMWInvalid},
        {"expansion 0", kQM07Model, zeroExpand, kHTMWInvalid},
        {"not a TIFF name", kQM07Model, chartAt("chart.png"), kHTMWInvalid},
        {"media QM06 has no header for", kQM06Model, Job(2, 2880, 1440), kHTMWInvalid},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        m_runs = 0;
        EXPECT_EQ(Make(c.model, c.info), c.result);
        EXPECT_EQ(m_runs, 0);
        EXPECT_TRUE(JobFolderFiles().empty());
    }
    // The suffix test ignores case.
    EXPECT_EQ(Make(kQM07Model, chartAt("CHART.TIFF")), kHTMWOK);
    m_freeSpace = [](const fs::path&) { return uint64_t(100); };
    fs::remove(m_dir / "Chart.prn");
    EXPECT_EQ(Make(kQM07Model, Job()), kHTMWDiskFull);
    EXPECT_TRUE(JobFolderFiles().empty());
}

TEST_F(B2CHTMWTest, ThePrintedSizeOfTheChart) {
    const struct {
        const char* name;
        genB::test::TiffSpec spec;
        int32_t result;
        float width = 0, height = 0; // inches
    } kCases[] = {
        // Whole dots per inch: 359.9 counts as 359.
        {"fraction", {359, 718, 359.9f, 359.9f, RESUNIT_INCH}, kHTMWOK, 1.0f, 2.0f},
        {"centimetre", {254, 127, 100.0f, 50.0f, RESUNIT_CENTIMETER}, kHTMWOK, 1.0f, 1.0f},
        {"no vertical resolution",
         {16, 8, 180.0f, 180.0f, RESUNIT_INCH, {TIFFTAG_YRESOLUTION}},
         kHTMWNoVerticalResolution},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(m_dir / "charts");
        genB::test::WriteChart(m_dir / "charts" / "sized.tif", c.spec);
        HTMW_INFO_EX info = Job();
        CopyWholeTextField(info.tiff_path, (m_dir / "charts" / "sized.tif").string());
        CHTMW driver(kQM07Model);
        uint32_t size = 0;
        float width = 0;
        float height = 0;
        ASSERT_EQ(pd::ToJobResult(driver.GetPrnFileSize(genB::test::Request(info), &size, &height,
                                                        &width)),
                  c.result);
        if (c.result == kHTMWOK) {
            EXPECT_FLOAT_EQ(width, c.width);
            EXPECT_FLOAT_EQ(height, c.height);
            // 1440 x 720 dpi, two bytes a dot, 70 percent.
            EXPECT_NEAR(size, 1440.0 * c.width * 720.0 * c.height * 2 * 0.7, 2.0);
        }
    }
}

} // namespace
} // namespace hl::genB2
