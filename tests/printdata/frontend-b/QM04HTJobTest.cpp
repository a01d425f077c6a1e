// Whole QM04HT jobs in-process with the bundle's generated resources: every print mode of the
// QM04 definition on a small chart, byte for byte against the golden jobs, the job decoder's
// planes against the lines the same run handed to the microweave output, calibration records,
// and failures that leave no job file.
#include "CalibrationRecords.h"
#include "FrontendBTestSupport.h"
#include "JobRequestSupport.h"
#include "QM04HTJobSupport.h"
#include "foundation/SafeFiles.h"
#include "foundation/StringUtil.h"
#include "foundation/Value.h"
#include "frontend-b/job/CHTMW.h"
#include "frontend-b/job/PlugInEntry.h"
#include "halftone-tool/tool/Mrht26.h"
#include "halftone-tool/tool/ToolMain.h"
#include "htgen/QM04HalftoneSet.h"
#include "jobdecode/JobDecoder.h"
#include "road/HalftonePlanes.h"
#include "support/Golden.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <tiffio.h>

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
        driver.SetToolMain([this](int32_t argc, char** argv, const char* mw, int job) {
            if (m_beforeTool) {
                m_beforeTool();
            }
            // The job's argument vector with the extra keyword pairs before its first null
            // (the calibration pair's place when the job has none).
            std::vector<char*> all(argv, std::find(argv, argv + argc, nullptr));
            for (std::string& w : m_extraWords) {
                all.push_back(w.data());
            }
            argc = static_cast<int32_t>(all.size());
            all.push_back(nullptr);
            argv = all.data();
            test::CapturingStages stages(m_capture);
            const int32_t rc = exemain(argc, argv, mw, stages, Ht2Para, job);
            if (rc == kToolOK && m_dumpRun) {
                // The same argument vector once more, with the halftone dump as the output.
                std::string dump = m_dump.string();
                std::vector<char*> words = test::WithOutput(argc, argv, dump);
                EXPECT_EQ(exemain(argc, words.data(), mw), kToolOK);
            }
            return rc;
        });
        ::testing::internal::CaptureStderr();
        const int32_t rc = test::MakeFromRecord(driver, info, m_resources.c_str());
        m_messages = ::testing::internal::GetCapturedStderr();
        return rc;
    }
    HTMW_INFO_EX Record(const QM04Mode& m) const {
        return test::ModeRecord(m, m_chart.string(), m_job.string());
    }

    hl::test::ScratchDir m_dir{"hl-qm04job"};
    std::string m_resources = test::ResourceFolder();
    bool m_dumpRun = false;
    fs::path m_dump = m_dir / "planes.h2o";
    fs::path m_chart;
    fs::path m_job;
    test::CapturedRun m_capture;
    std::string m_messages;
    std::function<void()> m_beforeTool; // run after the header, before the halftone tool
    std::vector<std::string> m_extraWords; // keyword pairs added to the tool's argument vector
};

// Every print mode of the definition either makes a job (golden, and decoded back to the very
// lines the halftone tool produced) or is refused before a byte is written.
TEST_F(QM04HTJobTest, GoldenJobOfEveryPrintMode) {
    m_dumpRun = true;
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
        test::ExpectDecodesToCapturedPlanes(job, m_capture, Record(m));
        // The halftone dump of the same argument vector holds the very same planes.
        test::ExpectDumpHoldsCapturedPlanes(hl::test::ReadFileBytes(m_dump), m_capture);
        // Every ink plane of the chart's patches carries dots.
        EXPECT_EQ(test::InkedPlanes(m_capture), 8);
    }
}

// With HL_HALFTONE_PLANES naming a file, a job of the model's own tool writes there, byte for
// byte, the halftone dump the command-line tool writes for the same argument vector: the very
// lines the run handed to the microweave output. The job itself is the one made without it.
TEST_F(QM04HTJobTest, PlanesSeamWritesTheToolsDumpOfTheSameRun) {
    m_dumpRun = true;
    const fs::path seam = m_dir / "seam.h2o";
    for (const QM04Mode& m : test::QM04Modes()) {
        if (!m.printable) {
            continue;
        }
        SCOPED_TRACE(m.calibIndex);
        ASSERT_EQ(Run(Record(m)), kHTMWOK) << m_messages;
        const std::vector<uint8_t> job = hl::test::ReadFileBytes(m_job);
        const std::vector<uint8_t> dump = hl::test::ReadFileBytes(m_dump);
        fs::remove(m_job);
        {
            hl::test::ScopedEnv env;
            env.Set(road::kHalftonePlanesVariable, seam.c_str());
            CHTMW driver;
            driver.SetClock(test::FixedClock);
            ASSERT_EQ(test::MakeFromRecord(driver, Record(m), m_resources.c_str()), kHTMWOK);
        }
        EXPECT_EQ(hl::test::ReadFileBytes(m_job), job);
        const std::vector<uint8_t> planes = hl::test::ReadFileBytes(seam);
        EXPECT_EQ(planes, dump);
        test::ExpectDumpHoldsCapturedPlanes(planes, m_capture);
        fs::remove(seam);
    }
}

// A planes file that cannot be written (its folder is missing) leaves the job as it is; a job
// that fails writes no planes file.
TEST_F(QM04HTJobTest, PlanesSeamNeverChangesTheJobsResult) {
    const QM04Mode& mode = test::QM04Modes()[1];
    ASSERT_TRUE(mode.printable);
    ASSERT_EQ(Run(Record(mode)), kHTMWOK) << m_messages;
    const std::vector<uint8_t> job = hl::test::ReadFileBytes(m_job);
    fs::remove(m_job);
    hl::test::ScopedEnv env;
    env.Set(road::kHalftonePlanesVariable, (m_dir / "no" / "planes.h2o").c_str());
    {
        CHTMW driver;
        driver.SetClock(test::FixedClock);
        ASSERT_EQ(test::MakeFromRecord(driver, Record(mode), m_resources.c_str()), kHTMWOK);
    }
    EXPECT_EQ(hl::test::ReadFileBytes(m_job), job);
    EXPECT_FALSE(fs::exists(m_dir / "no"));

    const fs::path seam = m_dir / "planes-of-a-failed-job.h2o";
    env.Set(road::kHalftonePlanesVariable, seam.c_str());
    fs::remove(m_job);
    HTMW_INFO_EX missingChart = Record(mode);
    std::strcpy(missingChart.tiff_path, (m_dir / "missing.tif").c_str());
    CHTMW driver;
    EXPECT_NE(test::MakeFromRecord(driver, missingChart, m_resources.c_str()), kHTMWOK);
    EXPECT_FALSE(fs::exists(m_job));
    EXPECT_FALSE(fs::exists(seam));
}

// The halftone tool in colour mode 7 (intent 7) on a gray chart halftones with the
// monochrome-photo set: in every print mode a golden job, decoded back to the lines the tool
// produced, whose dots are the halftone dump's of the same run, printed with the black inks
// alone.
TEST_F(QM04HTJobTest, GoldenMonochromePhotoJobOfEveryPrintMode) {
    test::WriteSmallChart(m_chart, 48, 24, true);
    m_dumpRun = true;
    m_extraWords = {"intent", "7"};
    for (const QM04Mode& m : test::QM04Modes()) {
        if (!m.printable) {
            continue;
        }
        SCOPED_TRACE(m.calibIndex);
        ASSERT_EQ(Run(Record(m)), kHTMWOK) << m_messages;
        const std::vector<uint8_t> job = hl::test::ReadFileBytes(m_job);
        hl::test::ExpectMatchesGolden("qm04ht/mono-" + std::string(m.calibIndex) + ".prn", job);
        test::ExpectDecodesToCapturedPlanes(job, m_capture, Record(m));
        test::ExpectDumpHoldsCapturedPlanes(hl::test::ReadFileBytes(m_dump), m_capture);
        // Only the three black inks print.
        EXPECT_EQ(test::InkedPlanes(m_capture), 3);
    }
}

// Every print mode on every paper path of the definition, at the margins the application
// passes (0 and 0, from the instruments' model settings) and at 3 mm: the printer prints the
// chart where it lies on the paper, every dot of the halftone output and nothing else.
TEST_F(QM04HTJobTest, EveryPaperPathAndMarginPrintsTheChartWhereItLies) {
    for (const QM04Mode& m : test::QM04Modes()) {
        if (!m.printable) {
            continue;
        }
        for (uint32_t path : test::kQM04PaperPaths) {
            for (uint32_t margin : {0u, 3u}) {
                SCOPED_TRACE(std::string(m.calibIndex) + " paper path " + std::to_string(path) +
                             " margins " + std::to_string(margin) + " mm");
                const HTMW_INFO_EX info =
                    test::ModeRecord(m, m_chart.string(), m_job.string(), path, margin);
                ASSERT_EQ(Run(info), kHTMWOK) << m_messages;
                test::ExpectDecodesToCapturedPlanes(hl::test::ReadFileBytes(m_job), m_capture,
                                                    info);
            }
        }
    }
}

// Left margins that are no whole number of dots at the vertical resolution land dot for dot
// at the horizontal one (2 mm is 113 dots at 1440 dpi and 226 at 2880, not 112 and 224).
TEST_F(QM04HTJobTest, LeftMarginLandsOnTheDotOfTheHorizontalResolution) {
    for (const QM04Mode& m : test::QM04Modes()) {
        if (!m.printable) {
            continue;
        }
        for (uint32_t margin : {1u, 2u, 5u, 7u}) {
            SCOPED_TRACE(std::string(m.calibIndex) + " left margin " + std::to_string(margin) +
                         " mm");
            HTMW_INFO_EX info = Record(m);
            info.left_margin = margin;
            ASSERT_EQ(Run(info), kHTMWOK) << m_messages;
            test::ExpectDecodesToCapturedPlanes(hl::test::ReadFileBytes(m_job), m_capture, info);
        }
    }
}

// A chart as long as QM04's paper (A4, the instruments' print size for the model: 11.69 inches
// less an inch, at 180 dpi), narrow to keep it quick, on every paper path in both resolutions:
// the whole chart lies on the page, down to its bottom margin.
TEST_F(QM04HTJobTest, ChartOfThePaperSizeLiesOnThePage) {
    for (uint32_t length : {1924u}) {
        test::WriteSmallChart(m_chart, 8, length);
        for (int32_t mode : {1, 2}) {
            const QM04Mode& m = test::QM04Modes()[size_t(mode)];
            for (uint32_t path : test::kQM04PaperPaths) {
                SCOPED_TRACE(std::string(m.calibIndex) + " paper path " + std::to_string(path) +
                             " chart length " + std::to_string(length));
                const HTMW_INFO_EX info =
                    test::ModeRecord(m, m_chart.string(), m_job.string(), path, 0);
                ASSERT_EQ(Run(info), kHTMWOK) << m_messages;
                test::ExpectDecodesToCapturedPlanes(hl::test::ReadFileBytes(m_job), m_capture,
                                                    info);
            }
        }
    }
}

// The halftone loop's stages in line, without threads of their own, make every golden job
// byte for byte as well.
TEST_F(QM04HTJobTest, GoldenJobsWithTheStagesInLine) {
    hl::test::ScopedEnv env;
    env.Set(kHalftonePipelineVariable, "0");
    for (const QM04Mode& m : test::QM04Modes()) {
        if (!m.printable) {
            continue;
        }
        SCOPED_TRACE(m.calibIndex);
        ASSERT_EQ(Run(Record(m)), kHTMWOK) << m_messages;
        hl::test::ExpectMatchesGolden("qm04ht/" + std::string(m.calibIndex) + ".prn",
                                      hl::test::ReadFileBytes(m_job));
    }
}

// The loop's stages on threads of their own (all cores, a cap of 2, which leaves one plane
// worker and no microweave helper, and a cap of 6) make the one-core job byte for byte: in
// several modes, on the small chart and on a long one that runs through the band slots many
// times (1440 x 1440 included).
TEST_F(QM04HTJobTest, ThreadedJobsAreTheOneCoreJobs) {
    struct Case {
        int32_t mode;
        uint32_t length;
        bool fineVertical;
    };
    const Case cases[] = {{1, 24, false},  {2, 24, false},  {7, 24, false},
                          {1, 360, false}, {2, 200, false}, {1, 300, true}};
    for (const Case& c : cases) {
        const QM04Mode& m = test::QM04Modes()[size_t(c.mode)];
        SCOPED_TRACE(std::string(m.calibIndex) + " length " + std::to_string(c.length) +
                     (c.fineVertical ? " 1440 x 1440" : ""));
        test::WriteSmallChart(m_chart, 64, c.length);
        HTMW_INFO_EX info = Record(m);
        if (c.fineVertical) {
            info.v_res = 1440;
            info.expand = 8;
            info.h_conversion = 0;
        }
        std::vector<uint8_t> oneCore;
        for (const char* threads : {"0", "1", "2", "6"}) {
            SCOPED_TRACE(threads);
            hl::test::ScopedEnv env;
            env.Set(kHalftonePipelineVariable, threads);
            ASSERT_EQ(Run(info), kHTMWOK) << m_messages;
            const std::vector<uint8_t> job = hl::test::ReadFileBytes(m_job);
            if (oneCore.empty()) {
                oneCore = job;
                EXPECT_EQ(int64_t(m_capture.lines.size()),
                          int64_t(m_capture.v_res) * c.length / 180);
            } else {
                EXPECT_TRUE(job == oneCore) << "the job differs from the one-core job";
            }
        }
    }
}

// A chart whose strip in the middle of the page cannot be read fails the same way with the
// stages on threads and in line: the read failure's code, the same lines out before it (their
// bands converted on the plane workers), no job file and nothing staged left behind, every
// thread ended (the run returns).
TEST_F(QM04HTJobTest, ReadFailureInTheMiddleOfThePage) {
    test::WriteSmallChart(m_chart, 64, 360);
    // The fourth strip's offset points past the end of the file.
    std::vector<uint64_t> offsets;
    {
        TIFF* tiff = TIFFOpen(m_chart.c_str(), "r");
        ASSERT_NE(tiff, nullptr);
        uint64_t* values = nullptr;
        ASSERT_EQ(TIFFGetField(tiff, TIFFTAG_STRIPOFFSETS, &values), 1);
        offsets.assign(values, values + TIFFNumberOfStrips(tiff));
        TIFFClose(tiff);
    }
    ASSERT_GT(offsets.size(), 4u);
    std::vector<uint8_t> bytes = hl::test::ReadFileBytes(m_chart);
    std::vector<uint8_t> list;
    for (uint64_t o : offsets) {
        for (int32_t i = 0; i < 4; ++i) {
            list.push_back(uint8_t(o >> (8 * i)));
        }
    }
    const auto at = std::search(bytes.begin(), bytes.end(), list.begin(), list.end());
    ASSERT_NE(at, bytes.end());
    std::fill(at + 12, at + 16, uint8_t{0x7F});
    hl::test::WriteFileBytes(m_chart, bytes);
    int32_t inLine = 0;
    std::vector<std::vector<uint8_t>> linesInLine;
    for (const char* threads : {"0", "1"}) {
        SCOPED_TRACE(threads);
        hl::test::ScopedEnv env;
        env.Set(kHalftonePipelineVariable, threads);
        const int32_t rc = Run(Record(test::QM04Modes()[1]));
        EXPECT_NE(rc, kHTMWOK);
        EXPECT_FALSE(m_capture.lines.empty()); // the lines before the strip went out
        if (std::string(threads) == "0") {
            inLine = rc;
            linesInLine = m_capture.lines;
        } else {
            EXPECT_EQ(rc, inLine);
            EXPECT_TRUE(m_capture.lines == linesInLine) << "other lines went out";
        }
        EXPECT_FALSE(fs::exists(m_job));
        // Only the chart is left in the folder.
        EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.path()), fs::directory_iterator()), 1);
    }
}

// QM04 offers no nozzle check (its definition's NozzleCheck is 0, so the application never
// sets the flag, and its microweave set has no six-phase weave): a record that asks for it is
// refused at the plug-in's entry with -11, from either record form that carries the flags,
// before the tool runs or a byte is written. The same record without the flag prints.
class NozzleCheckEntry final : public Bundle {
public:
    explicit NozzleCheckEntry(fs::path folder)
        : Bundle(kQM04Model), m_folder(std::move(folder)) {}

protected:
    fs::path ResourceFolder() const override { return m_folder; }

private:
    fs::path m_folder;
};

TEST_F(QM04HTJobTest, NozzleCheckIsRefusedAtTheEntryBeforeAnythingIsWritten) {
    EXPECT_FALSE(kQM04Model.nozzleCheck);
    NozzleCheckEntry plugIn(m_resources);
    const HTMW_INFO_EX plain = Record(test::QM04Modes()[1]);
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(plugIn.MakePrnFileEx(&plain), kHTMWOK) << ::testing::internal::GetCapturedStderr();
    ::testing::internal::GetCapturedStderr();
    fs::remove(m_job);

    HTMW_INFO_EX ex = plain;
    ex.extension_param |= kHTMWNozzleCheck;
    HTMW_INFO2 two{};
    std::memcpy(&two, &ex, sizeof two);
    two.extension_param = kHTMWNozzleCheck;
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "MakePrnFile2" : "MakePrnFileEx");
        ::testing::internal::CaptureStderr();
        const int32_t rc = older ? plugIn.MakePrnFile2(&two) : plugIn.MakePrnFileEx(&ex);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), ""); // the tool never ran
        EXPECT_EQ(rc, kHTMWInvalid);
        EXPECT_FALSE(fs::exists(m_job));
        // Only the chart is in the folder: nothing was staged.
        EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.path()), fs::directory_iterator()), 1);
    }
}

} // namespace
} // namespace hl::genB

namespace hl::genB {
namespace {

namespace fs = std::filesystem;

using hl::test::CalibrationRecord;
using hl::test::Scaled;

class QM04HTCalibrationTest : public QM04HTJobTest {
protected:
    // Runs the fine glossy mode with the record as the job's calibration record.
    int32_t RunWith(const std::vector<uint8_t>& record) {
        const fs::path path = m_dir / "dat00001.clb";
        hl::test::WriteFileBytes(path, record);
        HTMW_INFO_EX info = Record(test::QM04Modes()[1]);
        info.extension_param |= kHTMWCalibRecordPath;
        CopyWholeTextField(info.data_path, path.string());
        return Run(info);
    }
};

// An identity record changes no dot; a record that lightens cyan takes cyan dots away (and
// all of them when it maps every level to 0) and leaves the other inks as they were.
TEST_F(QM04HTCalibrationTest, RecordChangesTheDotsAsTheDotSizeCalibrationSays) {
    ASSERT_EQ(Run(Record(test::QM04Modes()[1])), kHTMWOK) << m_messages;
    const std::vector<uint8_t> plain = hl::test::ReadFileBytes(m_job);
    const test::CapturedRun plainRun = m_capture;

    std::vector<std::array<uint16_t, 256>> tables(8, Scaled(1.0));
    ASSERT_EQ(RunWith(CalibrationRecord(tables)), kHTMWOK) << m_messages;
    EXPECT_EQ(hl::test::ReadFileBytes(m_job), plain);

    for (const double factor : {0.6, 0.0}) {
        SCOPED_TRACE(factor);
        tables[0] = Scaled(factor); // cyan
        ASSERT_EQ(RunWith(CalibrationRecord(tables)), kHTMWOK) << m_messages;
        hl::test::ExpectOnlyPlaneLightened(
            factor, 0, 8, [&](int32_t p) { return test::DotsOfPlane(plainRun, p); },
            [&](int32_t p) { return test::DotsOfPlane(m_capture, p); });
    }
}

// A separated chart as the application composes it (C, M, Y, K, light cyan, light magenta; the
// channels after the fourth stored as 255 - level) prints its ink levels directly: each ink's
// plane dots the share of pixels that the pack's dot rates give the level, and the full level
// dots every pixel with a big dot. The masks and the dot rates must share one scale for this.
TEST_F(QM04HTJobTest, SeparatedChartPrintsEachInkLevelsShareOfPixels) {
    constexpr uint32_t kWidth = 48, kLength = 24; // one inch / 180 per pixel: 384 x 96 dots
    constexpr int64_t kDots = int64_t{kWidth} * 8 * kLength * 4;
    for (const int32_t level : {0, 64, 128, 192, 255}) {
        SCOPED_TRACE("level " + std::to_string(level));
        TIFF* tiff = TIFFOpen(m_chart.c_str(), "w");
        ASSERT_NE(tiff, nullptr);
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kLength);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 6);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 180.0f);
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 180.0f);
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        std::vector<uint8_t> row(size_t{kWidth} * 6);
        for (size_t i = 0; i < row.size(); ++i) {
            row[i] = static_cast<uint8_t>(i % 6 < 4 ? level : 255 - level);
        }
        for (uint32_t y = 0; y < kLength; ++y) {
            ASSERT_EQ(TIFFWriteScanline(tiff, row.data(), y, 0), 1);
        }
        TIFFClose(tiff);
        ASSERT_EQ(Run(Record(test::QM04Modes()[1])), kHTMWOK) << m_messages;
        ASSERT_EQ(m_capture.h_res, 1440);
        ASSERT_EQ(m_capture.v_res, 720);
        const double x = level / 255.0;
        const double share = std::pow(x, 0.85); // the pack's coverage of a level
        for (int32_t plane = 0; plane < 6; ++plane) {
            const int64_t dots = test::DotsOfPlane(m_capture, plane);
            EXPECT_NEAR(double(dots) / kDots, share, 0.03) << "plane " << plane;
            if (level == 255) {
                EXPECT_EQ(dots, kDots) << "plane " << plane;
            }
        }
        EXPECT_EQ(test::DotsOfPlane(m_capture, 6) + test::DotsOfPlane(m_capture, 7), 0);
    }
}

// The compiled table's 1440 x 1440 modes (none in the QM04 definition, but the benchmark's
// second page) make a job that decodes back to the tool's lines.
TEST_F(QM04HTJobTest, FineVerticalModeDecodes) {
    HTMW_INFO_EX info = Record(test::QM04Modes()[1]);
    info.v_res = 1440;
    info.expand = 8;
    info.h_conversion = 0;
    ASSERT_EQ(Run(info), kHTMWOK) << m_messages;
    test::ExpectDecodesToCapturedPlanes(hl::test::ReadFileBytes(m_job), m_capture, info);
}

// A disk that fills while the page's last passes are written fails the job with -6 (a failed
// write of the job) and leaves no job file; the same job without the limit is complete.
TEST_F(QM04HTJobTest, FullDiskAtTheLastPassesFailsTheJob) {
    const HTMW_INFO_EX info = Record(test::QM04Modes()[1]);
    ASSERT_EQ(Run(info), kHTMWOK) << m_messages;
    const uintmax_t complete = fs::file_size(m_job);
    fs::remove(m_job);
    // The file-size limit stands in for the full disk; the footer is some 30 bytes: the last
    // passes fail.
    const int32_t rc = test::WithFileSizeLimit(complete - 2000, [&] { return Run(info); });
    EXPECT_EQ(rc, kHTMWFlushFailed) << m_messages;
    EXPECT_FALSE(fs::exists(m_job));
    for (const auto& entry : fs::directory_iterator(m_dir.path())) {
        EXPECT_EQ(entry.path().string().find("Chart.prn"), std::string::npos) << entry.path();
    }
}

// The tool writes the page records and the raster part through the job file it is handed, never
// through the name "out" gives it: with the job's folder removed and made again after the
// header, the job fails with -3 and nothing is written into the new folder.
TEST_F(QM04HTJobTest, ToolWritesThroughTheJobFileNotItsName) {
    const fs::path folder = m_dir / "jobs";
    fs::create_directory(folder);
    m_job = folder / "Chart.prn";
    m_beforeTool = [&] {
        fs::remove_all(folder);
        fs::create_directory(folder);
    };
    EXPECT_EQ(Run(Record(test::QM04Modes()[1])), kHTMWWriteFailed) << m_messages;
    EXPECT_FALSE(m_capture.lines.empty()); // the tool ran to its end
    EXPECT_TRUE(fs::is_empty(folder));
}

// Failures at each stage: each returns its code and leaves no job file.
TEST_F(QM04HTJobTest, FailingStagesLeaveNoJobFile) {
    struct Case {
        const char* name;
        std::function<void(HTMW_INFO_EX&, const fs::path&)> change;
        int32_t code;
    };
    const Case cases[] = {
        {"no print mode", [](HTMW_INFO_EX& i, const fs::path&) { i.media = 2; }, kHTMWInvalid},
        {"paper path", [](HTMW_INFO_EX& i, const fs::path&) { i.p_path = 1; }, kHTMWInvalid},
        {"matte black", [](HTMW_INFO_EX& i, const fs::path&) { i.ink_mode = 1; }, kHTMWOK},
        {"missing chart",
         [](HTMW_INFO_EX& i, const fs::path& dir) {
             CopyWholeTextField(i.tiff_path, (dir / "none.tif").string());
         },
         kHTMWInvalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HTMW_INFO_EX info = Record(test::QM04Modes()[1]);
        c.change(info, m_dir.path());
        EXPECT_EQ(Run(info), c.code) << m_messages;
        EXPECT_EQ(fs::exists(m_job), c.code == kHTMWOK);
    }
    // A colour LUT missing from the pack: -12 (the tool's missing resource), after the header
    // and the page records were written to the staged file, which goes.
    hl::test::ScratchDir copy("hl-qm04res");
    fs::copy(m_resources, copy.path(), fs::copy_options::recursive);
    fs::remove(copy.path() / "HT" / "PK" / "Pyr101.bin");
    m_resources = copy.path().string();
    EXPECT_EQ(Run(Record(test::QM04Modes()[1])), kHTMWMissingResource) << m_messages;
    EXPECT_FALSE(fs::exists(m_job));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.path()), fs::directory_iterator()), 1);
}

// The separation the LUTs are made from: neutral greys print with the black inks alone, and
// each light ink comes in before its dark partner along a ramp.
TEST(QM04HalftonePack, NeutralGreyStaysNeutralAndLightInksComeFirst) {
    auto firstLevel = [](auto colourOf, int32_t lutByte) {
        for (int32_t v = 255; v >= 0; --v) {
            uint8_t ink[8];
            const auto [r, g, b] = colourOf(uint8_t(v));
            res::SeparateRgb(r, g, b, false, 8 * 255, ink);
            if (ink[lutByte] > 0) {
                return 255 - v;
            }
        }
        return 256;
    };
    for (int32_t v = 0; v < 256; ++v) {
        for (const bool matte : {false, true}) {
            uint8_t ink[8];
            res::SeparateRgb(uint8_t(v), uint8_t(v), uint8_t(v), matte, 520, ink);
            for (int32_t plane : {0, 1, 2, 4, 5}) { // C, M, Y, c, m
                EXPECT_EQ(ink[res::kLutBytesOfPlane[plane]], 0) << "grey " << v;
            }
        }
    }
    auto grey = [](uint8_t v) { return std::array<uint8_t, 3>{v, v, v}; };
    auto cyan = [](uint8_t v) {
        return std::array<uint8_t, 3>{uint8_t(255 - (255 - v)), 255, 255};
    };
    const int32_t ll = firstLevel(grey, res::kLutBytesOfPlane[7]);
    const int32_t lk = firstLevel(grey, res::kLutBytesOfPlane[6]);
    const int32_t k = firstLevel(grey, res::kLutBytesOfPlane[3]);
    EXPECT_LT(ll, lk);
    EXPECT_LT(lk, k);
    EXPECT_LT(k, 256);
    EXPECT_LT(firstLevel(cyan, res::kLutBytesOfPlane[4]),
              firstLevel(cyan, res::kLutBytesOfPlane[0]));
}

} // namespace
} // namespace hl::genB
