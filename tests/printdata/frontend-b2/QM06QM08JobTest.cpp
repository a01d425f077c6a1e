// Whole QM06HT, QM07HT and QM08HT jobs in-process with the bundles' generated resources: every
// print mode of the QM06 and QM07 definitions on a small chart, byte for byte against the golden
// jobs (QM08HT writes QM07HT's jobs), the job decoder's planes against the lines the same run
// handed to the band microweave output and against the run's halftone dump, and the modes the
// compiled print-mode tables refuse.
#include "CalibrationRecords.h"
#include "FrontendBTestSupport.h"
#include "JobPlanes.h"
#include "QM04HTJobSupport.h"
#include "TiffTestFiles.h"
#include "halftone-tool/tool/ToolMain.h"
#include "frontend-b2/job/CHTMW.h"
#include "jobdecode/JobDecoder.h"
#include "support/Golden.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace hl::genB2 {
namespace {

namespace fs = std::filesystem;

// A print mode of a definition ([CalibIndex]) and what the plug-in answers for it.
struct DefinitionMode {
    const char* calibIndex;
    uint32_t media;
    uint32_t h_res, v_res;
    uint32_t ink_mode;
    int32_t result;
};

// QM06's definition gives each media the ids of rows of the compiled table (semigloss, media
// 38, has only the 2880 x 1440 row).
constexpr DefinitionMode kQM06Modes[] = {
    {"060110", 15, 720, 720, 0, kHTMWOK},  {"060120", 15, 1440, 720, 0, kHTMWOK},
    {"060130", 15, 2880, 1440, 0, kHTMWOK}, {"060230", 38, 2880, 1440, 0, kHTMWOK},
    {"060320", 39, 1440, 720, 0, kHTMWOK}, {"060330", 39, 2880, 1440, 0, kHTMWOK},
    {"060421", 11, 1440, 720, 1, kHTMWOK}, {"060431", 11, 2880, 1440, 1, kHTMWOK},
    {"060521", 12, 1440, 720, 1, kHTMWOK}, {"060531", 12, 2880, 1440, 1, kHTMWOK},
    {"060720", 26, 1440, 720, 0, kHTMWOK},
};
// The mode the other cases print QM06 in: semigloss at 2880 x 1440, one bit a dot.
constexpr const DefinitionMode& kQM06SuperFine = kQM06Modes[3];
constexpr DefinitionMode kQM07Modes[] = {
    {"070110", 2, 720, 720, 0, kHTMWOK},   {"070120", 2, 1440, 720, 0, kHTMWOK},
    {"070130", 2, 2880, 1440, 0, kHTMWOK}, {"070210", 38, 720, 720, 0, kHTMWOK},
    {"070220", 38, 1440, 720, 0, kHTMWOK}, {"070230", 38, 2880, 1440, 0, kHTMWOK},
    {"070310", 72, 720, 720, 0, kHTMWOK},  {"070320", 72, 1440, 720, 0, kHTMWOK},
    {"070330", 72, 2880, 1440, 0, kHTMWOK}, {"070411", 4, 720, 720, 1, kHTMWOK},
    {"070421", 4, 1440, 720, 1, kHTMWOK},  {"070431", 4, 2880, 1440, 1, kHTMWOK},
    {"070511", 5, 720, 720, 1, kHTMWOK},   {"070521", 5, 1440, 720, 1, kHTMWOK},
    {"070531", 5, 2880, 1440, 1, kHTMWOK}, {"070820", 55, 1440, 720, 0, kHTMWOK},
    {"070830", 55, 2880, 1440, 0, kHTMWOK},
};

// The paper sources of both definitions: sheet feeder, manual feed, roll.
constexpr uint32_t kPaperPaths[] = {1, 2, 3};

// The number of entries of a folder.
std::ptrdiff_t EntriesOf(const fs::path& folder) {
    return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
}

std::string Resources(std::string_view bundle) {
    return std::string(HL_HTMW_DIR) + "/" + std::string(bundle) + ".bundle/Resources";
}

class QM06QM08JobTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_chart = m_dir / "TempChart.tif";
        m_job = m_dir / "Chart.prn";
        m_dump = m_dir / "Chart.h2o";
        genB::test::WriteSmallChart(m_chart, 24, 16);
    }

    // The record the application fills for the mode (margins of 3 mm, automatic cut).
    HTMW_INFO_EX Record(const DefinitionMode& m, uint32_t paperPath = 1) const {
        const genB::test::QM04Mode mode{m.calibIndex, m.media, m.h_res, m.v_res, m.ink_mode, 0,
                                        true};
        return genB::test::ModeRecord(mode, m_chart.string(), m_job.string(), paperPath, 3);
    }

    // Runs one job of `model`; the captured lines and, after a good run, the halftone dump of
    // the same argument vector are kept.
    int32_t Run(const B2Model& model, const HTMW_INFO_EX& info) {
        m_capture = {};
        m_toolRuns = 0;
        std::error_code ec;
        fs::remove(m_job, ec);
        fs::remove(m_dump, ec);
        road::JobRequest request;
        if (const pd::PdCode code = road::ParseJobRequest(info, request); code != pd::kPdOk) {
            return pd::ToJobResult(code);
        }
        CHTMW driver(model);
        driver.SetToolMain([this](int32_t argc, char** argv, const char* mw, int job) {
            ++m_toolRuns;
            genB::test::CapturingStages stages(m_capture);
            const int32_t rc = genB::exemain(argc, argv, mw, stages, genB::kToolB2, job);
            if (rc == genB::kToolOK) {
                // The same argument vector once more, with the halftone dump as the output.
                std::string dump = m_dump.string();
                std::vector<char*> words = genB::test::WithOutput(argc, argv, dump);
                EXPECT_EQ(genB::exemain(argc, words.data(), mw, genB::kToolB2, pd::kNoJobFile),
                          genB::kToolOK);
            }
            return rc;
        });
        ::testing::internal::CaptureStderr();
        const int32_t rc = pd::ToJobResult(
            driver.DoMakePrnFile(request, Resources(model.bundle).c_str()));
        m_messages = ::testing::internal::GetCapturedStderr();
        return rc;
    }

    // The job against the captured lines and the dump: the chart lies below the top of the
    // page by the top margin and right of the left edge by the left margin (QM06's page format
    // begins 7/360 inch above the paper's top).
    void ExpectJobHoldsTheRun(const B2Model& model, const HTMW_INFO_EX& info) {
        genB::test::ChartPlacement at;
        at.top = int32_t(info.v_res * info.top_margin / 25.4);
        if (model.form == genB2::B2Form::QM06) {
            at.top -= int32_t(7 * info.v_res / 360);
        }
        at.left = int32_t(info.h_res * info.left_margin / 25.4);
        std::vector<uint8_t> job = hl::test::ReadFileBytes(m_job);
        if (model.form == genB2::B2Form::QM06 && (info.extension_param & kHTMWNozzleCheck)) {
            // The footer's nozzle-check pattern of the page's dot mode, once, after the raster:
            // the whole job prints every dot on the page; the chart's checks take the job
            // without it.
            road::Bytes pattern;
            ASSERT_EQ(road::LoadNozzlePattern(fs::path(Resources(model.bundle)) /
                                                  road::NozzlePatternName(m_capture.bits),
                                              pattern),
                      pd::kPdOk);
            job = hl::test::ExpectPatternPrintsOnThePage(std::move(job), pattern,
                                                         hl::test::kEightInkColours);
            ASSERT_FALSE(job.empty());
        }
        genB::test::ExpectDecodesToCapturedPlanes(
            job, m_capture, at, std::nullopt, (info.extension_param & kHTMWNoFormFeed) ? 0 : 1);
        genB::test::ExpectDumpHoldsCapturedPlanes(hl::test::ReadFileBytes(m_dump), m_capture);
        EXPECT_GT(genB::test::InkedPlanes(m_capture), 0);
    }

    hl::test::ScratchDir m_dir{"hl-b2job"};
    fs::path m_chart, m_job, m_dump;
    genB::test::CapturedRun m_capture;
    int32_t m_toolRuns = 0;
    std::string m_messages;
};

TEST_F(QM06QM08JobTest, GoldenJobOfEveryPrintModeOfTheDefinitions) {
    const struct {
        const B2Model& model;
        std::span<const DefinitionMode> modes;
        const char* golden; // the golden folder
    } kModels[] = {{kQM06Model, kQM06Modes, "qm06ht"},
                   {kQM07Model, kQM07Modes, "qm07ht"},
                   {kQM08Model, kQM07Modes, "qm07ht"}};
    for (const auto& c : kModels) {
        for (const DefinitionMode& m : c.modes) {
            SCOPED_TRACE(std::string(c.model.bundle) + " " + m.calibIndex);
            const HTMW_INFO_EX info = Record(m);
            ASSERT_EQ(Run(c.model, info), m.result) << m_messages;
            if (m.result != kHTMWOK) {
                // Refused before anything was written or run.
                EXPECT_FALSE(fs::exists(m_job));
                EXPECT_EQ(m_toolRuns, 0);
                EXPECT_EQ(EntriesOf(m_dir.path()), 1); // the chart alone
                continue;
            }
            const auto job = hl::test::ReadFileBytes(m_job);
            if (&c.model != &kQM08Model) {
                hl::test::ExpectMatchesGolden(std::string(c.golden) + "/" + m.calibIndex + ".prn",
                                              job);
            } else {
                // QM08HT is QM07HT under its own bundle: the same job.
                EXPECT_EQ(job, hl::test::ReadFileBytes(hl::test::GoldenPath(
                                   std::string(c.golden) + "/" + m.calibIndex + ".prn")));
            }
            ExpectJobHoldsTheRun(c.model, info);
        }
    }
}

TEST_F(QM06QM08JobTest, EveryPaperSourceOfBothFormsPrintsTheChartOnThePage) {
    const struct {
        const B2Model& model;
        DefinitionMode mode;
    } kCases[] = {{kQM06Model, kQM06SuperFine}, {kQM07Model, kQM07Modes[1]},
                  {kQM07Model, kQM07Modes[11]}};
    for (const auto& c : kCases) {
        for (const uint32_t path : kPaperPaths) {
            for (const uint32_t flags : {0u, kHTMWNozzleCheck, kHTMWNoFormFeed}) {
                SCOPED_TRACE(std::string(c.model.bundle) + " " + c.mode.calibIndex +
                             " path " + std::to_string(path) + " flags " + std::to_string(flags));
                HTMW_INFO_EX info = Record(c.mode, path);
                info.extension_param = flags;
                ASSERT_EQ(Run(c.model, info), kHTMWOK) << m_messages;
                ExpectJobHoldsTheRun(c.model, info);
            }
        }
    }
}

// Every print mode of the QM06 definition on every paper source with the nozzle check: the
// pattern the writer appends below the chart prints whole, every dot on the page.
TEST_F(QM06QM08JobTest, NozzleCheckOfEveryPrintModeOfQM06PrintsOnThePage) {
    for (const DefinitionMode& m : kQM06Modes) {
        for (const uint32_t path : kPaperPaths) {
            SCOPED_TRACE(std::string(m.calibIndex) + " path " + std::to_string(path));
            HTMW_INFO_EX info = Record(m, path);
            info.extension_param = kHTMWNozzleCheck;
            ASSERT_EQ(Run(kQM06Model, info), kHTMWOK) << m_messages;
            ExpectJobHoldsTheRun(kQM06Model, info);
        }
    }
}

TEST_F(QM06QM08JobTest, TheRowsOfTheCompiledTablesBeyondTheDefinitionsPrintToo) {
    // Every row of both tables with photo black: a job, or for QM06's repeated rows the same
    // job as the row they repeat.
    for (const B2Model* model : {&kQM06Model, &kQM07Model}) {
        for (const PrintModeB2& row : model->print_defo) {
            const DefinitionMode m{"", uint32_t(row.media_id), uint32_t(row.h_res),
                                   uint32_t(row.v_res), 0, kHTMWOK};
            SCOPED_TRACE(std::string(model->bundle) + " media " +
                         std::to_string(row.media_id) + " " + std::to_string(row.h_res));
            const HTMW_INFO_EX info = Record(m);
            ASSERT_EQ(Run(*model, info), kHTMWOK) << m_messages;
            ExpectJobHoldsTheRun(*model, info);
        }
    }
}

TEST_F(QM06QM08JobTest, TheJobsNameIsOnlyAName) {
    // Names the tool's output choice would read as another output write the printer job all
    // the same.
    for (const char* name : {"Chart.tif", "Chart.H2O", "null", "Chart%d.tiff"}) {
        SCOPED_TRACE(name);
        m_job = m_dir / name;
        const HTMW_INFO_EX info = Record(kQM07Modes[1]);
        ASSERT_EQ(Run(kQM07Model, info), kHTMWOK) << m_messages;
        ExpectJobHoldsTheRun(kQM07Model, info);
        fs::remove(m_job);
    }
}

TEST_F(QM06QM08JobTest, TheToolWritesNothingIntoTheWorkingFolder) {
    hl::test::ScratchDir work{"hl-b2-cwd"};
    const fs::path before = fs::current_path();
    fs::current_path(work.path());
    for (const B2Model* model : {&kQM06Model, &kQM07Model}) {
        const DefinitionMode& m = model == &kQM06Model ? kQM06SuperFine : kQM07Modes[1];
        HTMW_INFO_EX info = Record(m);
        info.extension_param = kHTMWNozzleCheck;
        EXPECT_EQ(Run(*model, info), kHTMWOK) << m_messages;
    }
    fs::current_path(before);
    EXPECT_EQ(EntriesOf(work.path()), 0);
}

// An identity record changes no dot; a record that lightens cyan takes cyan dots away (all of
// them when it maps every level to 0) and leaves the other inks as they were.
TEST_F(QM06QM08JobTest, ACalibrationRecordChangesTheDotsAsTheDotSizeCalibrationSays) {
    for (const B2Model* model : {&kQM06Model, &kQM07Model}) {
        SCOPED_TRACE(model->bundle);
        // Two bits a dot: both at 1440 x 720 on glossy.
        const DefinitionMode& m = model == &kQM06Model ? kQM06Modes[1] : kQM07Modes[1];
        ASSERT_EQ(Run(*model, Record(m)), kHTMWOK) << m_messages;
        const std::vector<uint8_t> plain = hl::test::ReadFileBytes(m_job);
        const genB::test::CapturedRun plainRun = m_capture;
        const auto runWith = [&](const std::vector<uint8_t>& record) {
            const fs::path path = m_dir / "dat00001.clb";
            hl::test::WriteFileBytes(path, record);
            HTMW_INFO_EX info = Record(m);
            info.extension_param |= kHTMWCalibRecordPath;
            CopyWholeTextField(info.data_path, path.string());
            return Run(*model, info);
        };
        std::vector<std::array<uint16_t, 256>> tables(8, hl::test::Scaled(1.0));
        ASSERT_EQ(runWith(hl::test::CalibrationRecord(tables)), kHTMWOK) << m_messages;
        EXPECT_EQ(hl::test::ReadFileBytes(m_job), plain);
        for (const double factor : {0.6, 0.0}) {
            SCOPED_TRACE(factor);
            tables[0] = hl::test::Scaled(factor); // cyan
            ASSERT_EQ(runWith(hl::test::CalibrationRecord(tables)), kHTMWOK) << m_messages;
            hl::test::ExpectOnlyPlaneLightened(
                factor, 0, 8, [&](int32_t p) { return genB::test::DotsOfPlane(plainRun, p); },
                [&](int32_t p) { return genB::test::DotsOfPlane(m_capture, p); });
        }
        tables[0] = hl::test::Scaled(1.0);
    }
}

// A disk that fills while the page's last passes are written fails the job with -6 (a failed
// write of the job) and leaves no job file.
TEST_F(QM06QM08JobTest, AFullDiskAtTheLastPassesFailsTheJob) {
    const HTMW_INFO_EX info = Record(kQM07Modes[1]);
    ASSERT_EQ(Run(kQM07Model, info), kHTMWOK) << m_messages;
    const uintmax_t complete = fs::file_size(m_job);
    fs::remove(m_job);
    // The file-size limit stands in for the full disk; the footer is some 40 bytes: the last
    // passes fail.
    const int32_t rc = genB::test::WithFileSizeLimit(complete - 2000, [&] { return Run(kQM07Model, info); });
    EXPECT_EQ(rc, kHTMWFlushFailed) << m_messages;
    EXPECT_FALSE(fs::exists(m_job));
    EXPECT_EQ(EntriesOf(m_dir.path()), 1); // the chart alone
}

// libtiff prints nothing into the host's log while the plug-in's check, its size estimate and
// the tool read a damaged chart: its errors and warnings stay with their handles, and the job
// answers its code. What is printed is the tool's own report of a line it could not read.
TEST_F(QM06QM08JobTest, DamagedChartsPrintNothing) {
    using genB::test::TiffDamage;
    genB::test::TiffForm lzw;
    lzw.width = 24;
    lzw.length = 16;
    lzw.compression = COMPRESSION_LZW;
    lzw.xRes = 180.0f;
    lzw.yRes = 180.0f;
    lzw.unit = RESUNIT_INCH;
    const struct {
        const char* name;
        TiffDamage damage;
        int32_t result;
        const char* messages;
    } cases[] = {
        // The chart the size estimate cannot read counts as missing.
        {"not a TIFF", TiffDamage::NotATiff, kHTMWMissingResource, ""},
        {"directory past the end", TiffDamage::DirectoryPastEnd, kHTMWMissingResource, ""},
        {"unknown tag out of order", TiffDamage::UnknownTagUnsorted, kHTMWOK, ""},
        // The tool answers a line it could not read as a failed write of the job.
        {"LZW strip cut short", TiffDamage::StripCutShort, kHTMWWriteFailed,
         "\nThe image could not be read at line 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(genB::test::WriteWithLibTiff(m_chart, lzw, genB::test::Pattern(lzw)));
        const std::vector<uint8_t> damaged =
            genB::test::DamagedTiff(hl::test::ReadFileBytes(m_chart), c.damage);
        ASSERT_FALSE(damaged.empty());
        hl::test::WriteFileBytes(m_chart, damaged);
        EXPECT_EQ(Run(kQM07Model, Record(kQM07Modes[1])), c.result);
        EXPECT_EQ(m_messages, c.messages);
        EXPECT_EQ(fs::exists(m_job), c.result == kHTMWOK);
    }
}

TEST_F(QM06QM08JobTest, AFailedToolRunLeavesNoJobFile) {
    // Without its resources the tool fails after the header was written.
    hl::test::ScratchDir empty{"hl-b2-noresources"};
    fs::create_directories(empty / "Pk8");
    road::JobRequest request;
    ASSERT_EQ(road::ParseJobRequest(Record(kQM07Modes[1]), request), pd::kPdOk);
    CHTMW driver(kQM07Model);
    ::testing::internal::CaptureStderr();
    const pd::PdCode code = driver.DoMakePrnFile(request, empty.path().c_str());
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(pd::ToJobResult(code), kHTMWMissingResource); // the tool's result 4
    EXPECT_FALSE(fs::exists(m_job));
    EXPECT_EQ(EntriesOf(m_dir.path()), 1); // the chart alone
}

} // namespace
} // namespace hl::genB2
