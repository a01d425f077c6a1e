// Whole front-end-A jobs through the entry's road: a chart TIFF, the model's resources, stand-in
// imaging engines whose dots follow the chart's channels, and the job decoder reading the job
// back onto the page as a printer would.
#include "frontend-a/job/CHTMW.h"
#include "frontend-a/job/PlugInEntry.h"

#include "ChartJobFixture.h"
#include "ChartTiff.h"
#include "common/MemoryManager.h"
#include "engine-b/EngineHandles.h"
#include "jobdecode/JobDecoder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace hl::frontA {
namespace {

namespace fs = std::filesystem;
using pd::CMM_INFO;
using pd::HT_INFO;

// ---- Stand-in engines: dot value of plane p = channel p of the pixel, top two bits. ----
struct Fake {
    // Both engine tables hand out the address of this field as their engine pointer. Nothing reads
    // its value: the entries ignore the pointer they are given and go straight to g_fake.
    int32_t tag = 0;
    int32_t bits = 2;
    int32_t factor = 1; // dots per input pixel (HT_INFO word 7 + 1)
    // Returned by the colour engine's set-up entry. Zero lets the job go on; a test puts another
    // value here before the job to make that step fail.
    int32_t cmCreateCode = 0;
    // Counts output lines over all batches, so it has to be reset between jobs for a count to
    // belong to one job.
    int32_t lines = 0;
    int32_t optionTag = 0;
    uint8_t optionFirstByte = 0;
};
// The engine tables hold plain function pointers, whose lambdas cannot capture, so what they learn
// and what the tests steer passes through this one global. SetUp resets it for each test, and
// tests that loop over jobs and check it reset it again.
Fake g_fake;
void* g_luts[2] = {&g_fake, nullptr};

// The entries are matched to the members of the table by position, so their order must stay that
// of CmEngineOps.
const genB::CmEngineOps kCm = {
    [](const genB::CmDotSizeStage&, const CMM_INFO* cmm, const HT_INFO*, const void*, int32_t* next,
       void** engine) -> int32_t {
        // An option is recorded only when exactly one is handed over; with none or several,
        // optionTag stays at 0 and a test expecting a tag fails.
        if (cmm->options != nullptr && cmm->options->count == 1) {
            g_fake.optionTag = cmm->options->entries[0].tag;
            // The data is read during the call and only its first byte is kept, so nothing here
            // depends on how long the option's memory lives afterwards.
            g_fake.optionFirstByte = *static_cast<const uint8_t*>(cmm->options->entries[0].data);
        }
        *engine = &g_fake.tag;
        *next = 0;
        return g_fake.cmCreateCode;
    },
    [](void*, const uint8_t*, size_t, int32_t* next) -> int32_t {
        *next = -1;
        // Set-up leaves 0 in next and this entry leaves -1, so a single round is asked for. That
        // fits the fixture, which writes only the files numbered 000.
        return 0;
    },
    [](void*) -> void* { return &g_luts; },
    [](void*) -> int32_t { return 0; },
    [](void*) -> int32_t { return 0; },
    [](void*) -> int32_t { return 0; },
    [](void*) -> int32_t { return 0; },
};

const genB::HtEngineOps kHt = {
    [](const HT_INFO* ht, void* const*, const void*, int32_t* next, void** engine) -> int32_t {
        // Bits and expansion are taken from the driver's own record, so a wrong word in HT_INFO
        // shows up as misplaced dots on the decoded page.
        g_fake.bits = ht->word[pd::kHtBitsPerDot];
        g_fake.factor = ht->word[pd::kHtExpansion] + 1;
        *engine = &g_fake.tag;
        *next = 0;
        return 0;
    },
    [](void*, const uint8_t*, size_t, int32_t* next) -> int32_t {
        *next = -1;
        return 0;
    },
    [](void*, const uint8_t* const* src, uint8_t* const* dst, uint32_t planeBytes, int32_t,
       uint32_t dots, uint32_t, uint32_t lines, uint32_t, int32_t, void*) -> int32_t {
        // At most two line places are looked at, whatever count is given.
        for (uint32_t k = 0; k < lines && k < 2; ++k) {
            // A place without a source or a destination is skipped before the count, so
            // g_fake.lines holds only lines really filled.
            if (src[k] == nullptr || dst[k] == nullptr) {
                continue;
            }
            ++g_fake.lines;
            // An output line holds eight planes one after the other, each planeBytes long, while
            // the input holds eight channel bytes side by side for each pixel.
            for (uint32_t p = 0; p < 8; ++p) {
                uint8_t* plane = dst[k] + p * planeBytes;
                for (uint32_t x = 0; x < dots; ++x) {
                    // Neighbouring dots share a pixel: with a factor of 2, dots 0 and 1 come from
                    // pixel 0, dots 2 and 3 from pixel 1.
                    const uint32_t pixel = x / uint32_t(g_fake.factor);
                    // Keeps the top bits of the channel byte: with 2 bits a dot, 0xC0 becomes 3
                    // and 0x40 becomes 1.
                    const uint32_t v = uint32_t(src[k][pixel * 8 + p]) >> (8 - g_fake.bits);
                    const uint32_t bit = x * uint32_t(g_fake.bits);
                    // Dots are packed from the high end of each byte. With 2 bits, dot 5 starts at
                    // bit 10, so it goes into byte 1 shifted left by 8 - 2 - 2 = 4. The line must
                    // arrive cleared, because OR would mix in old dots, and the bits per dot must
                    // divide 8, because a dot is never split over two bytes.
                    plane[bit / 8] |= uint8_t(v << (8 - g_fake.bits - bit % 8));
                }
            }
        }
        return 0;
    },
    [](void*) -> int32_t { return 0; },
    [](void*) -> int32_t { return 0; },
    [](void*) -> int32_t { return 0; },
    [](void*) -> int32_t { return 0; },
    [](void*) -> int32_t { return 0; },
    nullptr,
    nullptr,
    nullptr,
};

class FrontendAJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before any job, as the values of the previous test would otherwise still be in
        // the global.
        g_fake = Fake{};
        genB::CmSetEngineOps(pd::kCmKindStandard, &kCm);
        genB::CmSetEngineOps(pd::kCmKindMonoPhoto, &kCm);
        // The halftone table is registered for kinds 0 to 2; TearDown has to clear the same three.
        for (int32_t k = 0; k < 3; ++k) {
            genB::HtSetEngineOps(k, &kHt);
        }
        fs::create_directories(m_dir / "res/HT");
        fs::create_directories(m_dir / "res/PK");
        fs::create_directories(m_dir / "res/MK");
        for (const char* name : {"res/HT/Wumk000.bin", "res/PK/ZUpke000.bin", "res/MK/ZUmke000.bin"}) {
            std::ofstream(m_dir / name, std::ios::binary) << "resource";
        }
        // The record's media 2 finds the print-mode rows and its paper path 1 the print-header
        // row. Row 1 serves 720 x 720 and row 2 serves 1440 x 720 with colour mode 7, so a test
        // picks the row through the resolution it asks for.
        std::ofstream(m_dir / "res/PrintSettings.ini", std::ios::binary)
            << "[PrintMode]\r\nNum=2\r\n"
               "Table1=2, 0, 144, 720, 720, 0, 0, 1, 0, 2, 16, -1, 0\r\n"
               "Table2=2, 0, 144, 1440, 720, 0, 7, 1, 0, 2, 18, -1, 0\r\n"
               "[PrintHeader]\r\nNum=1\r\n"
               "Table1=2 1 5 6 7 8 0 120 0 0 0 9 0 10 0 0 2 300\r\n";
        // Needed only by a job that asks for the nozzle check; one test removes it to make the
        // footer fail.
        std::ofstream(m_dir / "res/NozzlePattern.prn", std::ios::binary) << "nozzles\r\x0c";
        m_form.width = 5;
        m_form.length = 3;
        m_pixels = hl::test::ChartPixels(m_form);
        // A fatal failure in SetUp keeps the test body from running, so no test works on a chart
        // that was not written.
        ASSERT_TRUE(hl::test::WriteChart(m_dir / "chart.tif", m_form, m_pixels));
    }
    // The registrations are global and outlive the fixture, so they are taken back here, also
    // after a failed test body.
    void TearDown() override {
        genB::CmSetEngineOps(pd::kCmKindStandard, nullptr);
        genB::CmSetEngineOps(pd::kCmKindMonoPhoto, nullptr);
        for (int32_t k = 0; k < 3; ++k) {
            genB::HtSetEngineOps(k, nullptr);
        }
    }
    // Gives a fresh record by value that a job accepts at a supported resolution. Tests change one
    // field of their copy, so a refusal can be put down to that field.
    HTMW_INFO_EX record(uint32_t h, uint32_t v) const {
        HTMW_INFO_EX r = hl::test::ChartJobRecord(m_dir / "chart.tif", job(), h, v);
        r.media = 2;
        r.expand = 2;
        r.p_path = 1;
        return r;
    }
    fs::path job() const { return m_dir / "Chart.prn"; }
    std::vector<uint8_t> jobBytes() const { return hl::test::ReadFileBytes(job()); }
    // Only the job file and the inputs in the folder: no staged file left.
    bool noStagedFiles() const {
        // The dot at the end of the prefix matters: the finished Chart.prn does not start with
        // "Chart.prn." and so does not count as a staged file.
        return !hl::test::HoldsFileStartingWith(m_dir.path(), "Chart.prn.");
    }
    // The default of 2^40 bytes keeps the space check out of the way of tests about other things.
    JobSetup setup(uint64_t freeBytes = uint64_t(1) << 40) const {
        JobSetup s;
        s.hostName = "host";
        // The amount is captured by value because the callback is called after this function has
        // returned.
        s.freeSpace = [freeBytes](const fs::path&) { return std::optional<uint64_t>(freeBytes); };
        return s;
    }

    hl::test::ScratchDir m_dir{"hl-frontenda-job"};
    hl::test::ChartForm m_form;
    std::vector<uint8_t> m_pixels;
};

TEST_F(FrontendAJobTest, WholeJobsDecodeOntoThePage) {
    struct Case {
        const char* model;
        uint32_t h, v;
    } cases[] = {{"QM09", 720, 720}, {"QM10", 720, 720}, {"QM12", 1440, 720}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // The count checked below adds up over jobs, so each case starts from zero.
        g_fake = Fake{};
        const HTMW_INFO_EX r = record(c.h, c.v);
        const JobSetup s = setup();
        ASSERT_EQ(RunFrontendAJob(*FindModel(kFrontendAModels, c.model), &r, m_dir / "res", &s), kPdOk);
        ASSERT_TRUE(noStagedFiles());
        // The chart is 360 dpi, so 1440 gives 4 dots a pixel across and 720 gives 2.
        const uint32_t hx = c.h / 360; // dots per chart pixel across
        const uint32_t vy = c.v / 360; // rasters per chart line
        // The raster line count is N x Y x (K + 1).
        EXPECT_EQ(g_fake.lines, int32_t(m_form.length * vy));

        // Every plane's dots where the chart's pixels are.
        ASSERT_NO_FATAL_FAILURE(hl::test::ExpectChartOnThePage(
            jobBytes(), c.h, c.v, {m_pixels, m_form.width, m_form.length, hx, vy, 2}));
    }
}

TEST_F(FrontendAJobTest, DriverRefusals) {
    struct Case {
        const char* name;
        const char* model;
        std::function<void(HTMW_INFO_EX&)> change;
        uint64_t freeBytes;
        PdCode code;
    };
    // The job's estimated size is asked of a driver first, so that the two free-space cases below
    // sit exactly on the limit instead of relying on a fixed number.
    uint32_t size = 0;
    {
        const HTMW_INFO_EX r = record(720, 720);
        road::JobRequest request;
        ASSERT_EQ(road::ParseJobRequest(r, request), kPdOk);
        JobSetup s = setup();
        s.compiled = true;
        CHTMW driver(request, s);
        ASSERT_EQ(driver.getPrnSize(size), kPdOk);
        // Also keeps size - 1 in the cases below from wrapping round to a huge amount of space.
        ASSERT_GT(size, 0u);
    }
    // Cases that are not about space get 2^30 bytes. The pair around the estimate pins the
    // comparison: space equal to the estimate is enough, and one byte less gives kPdDiskFull.
    const Case cases[] = {
        {"version 0x110", "QM09", [](HTMW_INFO_EX& r) { r.version = kHTMWInfoVersion110; }, 1u << 30,
         kPdInvalid},
        {"resolution ratio 0", "QM10", [](HTMW_INFO_EX& r) { r.expand = 0; }, 1u << 30, kPdInvalid},
        {"resolution ratio 0 on QM09", "QM09", [](HTMW_INFO_EX& r) { r.expand = 0; }, 1u << 30,
         kPdOk},
        {"720 x 1440 on QM10", "QM10", [](HTMW_INFO_EX& r) { r.v_res = 1440; }, 1u << 30,
         kPdInvalid},
        {"not a multiple of the chart", "QM10", [](HTMW_INFO_EX& r) { r.h_res = 1000; }, 1u << 30,
         kPdInvalid},
        {"free space exactly the estimate", "QM10", [](HTMW_INFO_EX&) {}, size, kPdOk},
        {"free space one byte short", "QM10", [](HTMW_INFO_EX&) {}, size - 1, kPdDiskFull},
        {"no chart", "QM10", [](HTMW_INFO_EX& r) { std::strcpy(r.tiff_path, "/nonexistent.tif"); },
         1u << 30, kPdInvalid},
        {"paper path 4 on QM09", "QM09", [](HTMW_INFO_EX& r) { r.p_path = 4; }, 1u << 30,
         kPdInvalid},
        {"no print-header row", "QM09", [](HTMW_INFO_EX& r) { r.p_path = 2; }, 1u << 30, kPdInvalid},
    };
    for (const Case& c : cases) {
        // An accepted case leaves its job file behind; without this, a refused case after it would
        // find that file and fail the check below.
        fs::remove(job());
        HTMW_INFO_EX r = record(720, 720);
        c.change(r);
        const JobSetup s = setup(c.freeBytes);
        EXPECT_EQ(RunFrontendAJob(*FindModel(kFrontendAModels, c.model), &r, m_dir / "res", &s), c.code) << c.name;
        EXPECT_EQ(fs::exists(job()), c.code == kPdOk) << c.name;
        EXPECT_TRUE(noStagedFiles()) << c.name;
    }
    // A null record is refused, here without a JobSetup either.
    EXPECT_EQ(RunFrontendAJob(*FindModel(kFrontendAModels, "QM09"), nullptr, m_dir / "res"), kPdInvalid);
    // A missing settings file.
    fs::remove(m_dir / "res/PrintSettings.ini");
    // This part has to stay last in the test, since the cases above need the settings file that
    // has just been removed.
    const HTMW_INFO_EX r = record(720, 720);
    const JobSetup s = setup();
    EXPECT_EQ(RunFrontendAJob(*FindModel(kFrontendAModels, "QM09"), &r, m_dir / "res", &s), kPdMissingResource);
}

TEST_F(FrontendAJobTest, TheFreeSpaceOfTheJobFolderIsAsked) {
    const HTMW_INFO_EX r = record(720, 720);
    JobSetup s = setup();
    fs::path asked;
    // The callback writes to a local by reference, so that local has to outlive the job run with
    // this setup.
    s.freeSpace = [&asked](const fs::path& folder) {
        asked = folder;
        return std::optional<uint64_t>(uint64_t(1) << 40);
    };
    ASSERT_EQ(RunFrontendAJob(*FindModel(kFrontendAModels, "QM10"), &r, m_dir / "res", &s), kPdOk);
    // The question is put for the folder that holds the job, not for the path of the job file,
    // which does not exist yet.
    EXPECT_EQ(asked, m_dir.path());
}

// Every block of the engines' handle memory handed out during the job has been released.
void ExpectModuleAtRest() {
    // Walks every slot allocated so far, including those of earlier jobs in the same process.
    for (int32_t i = 0; i < pd::MemCkAllocCount(); ++i) {
        const pd::MemCkSlot* slot = pd::MemCkSlotAt(i);
        // Slots carrying a user error are left out; the others must be in the freed state.
        if (slot->user_error == 0) {
            EXPECT_EQ(slot->state, pd::kMemFreed) << "slot " << i;
        }
    }
}

TEST_F(FrontendAJobTest, AFailedJobLeavesNoJobFile) {
    // The engine refuses its set-up: nothing is written.
    g_fake.cmCreateCode = 600;
    const HTMW_INFO_EX r = record(720, 720);
    const JobSetup s = setup();
    // The engine's code 600 does not come through as it is: the caller sees kPdInvalid.
    EXPECT_EQ(RunFrontendAJob(*FindModel(kFrontendAModels, "QM10"), &r, m_dir / "res", &s), kPdInvalid);
    EXPECT_FALSE(fs::exists(job()));
    EXPECT_TRUE(noStagedFiles());
    ExpectModuleAtRest();
    // The nozzle pattern goes missing after the raster: the footer fails, and the half-written
    // job is removed.
    g_fake.cmCreateCode = 0;
    HTMW_INFO_EX nozzle = record(720, 720);
    // Without this flag the job would not need the nozzle pattern and the missing file would go
    // unnoticed.
    nozzle.extension_param = kHTMWNozzleCheck;
    fs::remove(m_dir / "res/NozzlePattern.prn");
    // The engines succeed this time, so the failure comes late, after raster data has been
    // written. That is what makes the checks for a leftover job or staged file meaningful.
    EXPECT_EQ(RunFrontendAJob(*FindModel(kFrontendAModels, "QM09"), &nozzle, m_dir / "res", &s), kPdMissingResource);
    EXPECT_FALSE(fs::exists(job()));
    EXPECT_TRUE(noStagedFiles());
    ExpectModuleAtRest();
}

TEST_F(FrontendAJobTest, DriverFillsTheEngineRecords) {
    // A second chart at the output resolution, for the case where one pixel gives one dot and
    // nothing is expanded.
    hl::test::ChartForm at720;
    at720.xRes = 720;
    at720.yRes = 720;
    ASSERT_TRUE(hl::test::WriteChart(m_dir / "chart720.tif", at720, hl::test::ChartPixels(at720)));
    struct Case {
        const char* name;
        const char* chart;
        bool compiled;
        uint32_t h, v;
        // Word 7 is the expansion less one, so 1 means two dots from each input pixel. Word 9 is
        // the page width in dots: the 5-pixel chart at 1440 / 360 = 4 dots a pixel gives 20. The
        // media type 144 is the third number of the settings rows.
        int32_t word7, word9, cmmMediaType, htType;
    } cases[] = {
        // 360 dpi at 1440 x 720: H = 4 is even, so two dots a pixel and an expansion of 2.
        {"360 dpi at 1440 x 720", "chart.tif", true, 1440, 720, 1, 4 * 5, 144, 1},
        {"720 dpi at 720 x 720", "chart720.tif", true, 720, 720, 0, 4, 144, 1},
        {"360 dpi at 720 x 720", "chart.tif", false, 720, 720, 1, 2 * 5, 144, 1},
    };
    for (const Case& c : cases) {
        HTMW_INFO_EX r = record(c.h, c.v);
        std::strcpy(r.tiff_path, (m_dir / c.chart).c_str());
        road::JobRequest request;
        ASSERT_EQ(road::ParseJobRequest(r, request), kPdOk) << c.name;
        JobSetup s = setup();
        s.compiled = c.compiled;
        // The two forms take different paths: the compiled one a file name pattern with a number
        // in it, the other the resource folder itself.
        s.path = c.compiled ? (m_dir / "res/PK/ZUpke%3.3d.bin").string()
                                                        : (m_dir / "res").string();
        // The driver is used directly instead of through RunFrontendAJob, so that its records can
        // be looked at between preparing and finishing.
        CHTMW driver(request, s);
        ASSERT_EQ(driver.DoPrepare(), kPdOk) << c.name;
        const auto& w = driver.HtInfo().word;
        EXPECT_EQ(w[pd::kHtExpansion], c.word7) << c.name;
        EXPECT_EQ(w[pd::kHtMaxWidth], c.word9) << c.name;
        EXPECT_EQ(w[pd::kHtMethod], c.htType) << c.name;
        EXPECT_EQ(w[pd::kHtInputType], 9) << c.name;
        EXPECT_EQ(w[pd::kHtFormat], 0x50000) << c.name;
        EXPECT_EQ(w[15], -1) << c.name;
        EXPECT_EQ(driver.CmmInfo().word[pd::kCmmMediaType], c.cmmMediaType) << c.name;
        EXPECT_EQ(driver.DoPrepare(), kPdFailure) << c.name; // one job per driver
        // DoFinish has to succeed after the refused second DoPrepare too, and may be called again.
        EXPECT_EQ(driver.DoFinish(), kPdOk);
        EXPECT_EQ(driver.DoFinish(), kPdOk); // nothing left the second time
    }
}

TEST_F(FrontendAJobTest, CalibrationDataReachesTheEngineAsAnOption) {
    // A record whose size word (67) the file holds, and colour-identification data of no values.
    std::string file = "C";
    file.append(3, '\0');
    // The size word is stored low byte first: 'C' is 0x43 = 67 and three zero bytes follow, so the
    // file is filled up to 67 bytes. The same bytes serve as identification data, where the zero
    // in byte 1 means no values.
    file.resize(67, 'x');
    std::ofstream(m_dir / "record.clb", std::ios::binary) << file;
    struct Case {
        uint32_t flag;
        int32_t tag;
    } cases[] = {{kHTMWCalibRecordPath, kOptionCalibRecord}, {kHTMWColorIDPath, kOptionColorId}};
    for (const Case& c : cases) {
        // Clears the tag left by the previous case, so a job that passes no option cannot pass on
        // an old value.
        g_fake = Fake{};
        HTMW_INFO_EX r = record(720, 720);
        r.extension_param = c.flag;
        std::strcpy(r.data_path, (m_dir / "record.clb").c_str());
        const JobSetup s = setup();
        ASSERT_EQ(RunFrontendAJob(*FindModel(kFrontendAModels, "QM10"), &r, m_dir / "res", &s), kPdOk);
        EXPECT_EQ(g_fake.optionTag, c.tag);
        // The first byte of the file arrives first, so the size word is handed on with the data
        // and not stripped.
        EXPECT_EQ(g_fake.optionFirstByte, 'C');
    }
    HTMW_INFO_EX missing = record(720, 720);
    missing.extension_param = kHTMWCalibRecordPath;
    std::strcpy(missing.data_path, (m_dir / "none.clb").c_str());
    const JobSetup s = setup();
    // A data file that cannot be found counts as an invalid record, unlike a missing settings
    // file, which gives kPdMissingResource.
    EXPECT_EQ(RunFrontendAJob(*FindModel(kFrontendAModels, "QM10"), &missing, m_dir / "res", &s), kPdInvalid);
}

// The engine reads a calibration record up to its size word and colour-identification data up
// to their count (byte 1 less one values from byte 3), with no length of its own: a file shorter
// than that is refused before the engine is set up, and the job fails.
TEST_F(FrontendAJobTest, CalibrationDataShorterThanItSaysIsRefused) {
    struct Case {
        const char* name;
        uint32_t flag;
        std::vector<uint8_t> bytes;
        PdCode expected;
    };
    // Builds n bytes that begin with the word, low byte first: 6272 is 0x1880, so the bytes are
    // 0x80, 0x18, 0, 0. The test against n lets a buffer shorter than four bytes hold only part of
    // the word.
    auto sized = [](uint32_t word, size_t n) {
        std::vector<uint8_t> b(n, 0);
        for (size_t i = 0; i < 4 && i < n; ++i) {
            b[i] = static_cast<uint8_t>(word >> (8 * i));
        }
        return b;
    };
    // For identification data a count byte of 5 means 4 values from byte 3, so 3 + 4 = 7 bytes are
    // needed and 6 are refused. A count of 1 means no values, and then two bytes are enough
    // although byte 3 is not there. A single byte lacks the count itself.
    const Case cases[] = {
        {"record as long as its size word", kHTMWCalibRecordPath, sized(6272, 6272), kPdOk},
        {"record one byte short", kHTMWCalibRecordPath, sized(6272, 6271), kPdOptionRefused},
        {"record without a whole size word", kHTMWCalibRecordPath, {8, 0, 0}, kPdOptionRefused},
        {"four identification values", kHTMWColorIDPath, {0, 5, 0, 1, 2, 3, 4}, kPdOk},
        {"the fourth value missing", kHTMWColorIDPath, {0, 5, 0, 1, 2, 3}, kPdOptionRefused},
        {"no count", kHTMWColorIDPath, {0}, kPdOptionRefused},
        {"a count of no values", kHTMWColorIDPath, {0, 1}, kPdOk},
    };
    for (const Case& c : cases) {
        g_fake = Fake{};
        const fs::path path = m_dir / "data.bin";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the job reads it. Opening it also cuts off the longer data of an
        // earlier case.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        HTMW_INFO_EX r = record(720, 720);
        r.extension_param = c.flag;
        std::strcpy(r.data_path, path.c_str());
        const JobSetup s = setup();
        EXPECT_EQ(RunFrontendAJob(*FindModel(kFrontendAModels, "QM10"), &r, m_dir / "res", &s), c.expected)
            << c.name;
    }
}

// The principal class answers the record's integers; a plug-in outside a bundle finds no
// resource folder, so its job fails on the first file it needs.
TEST_F(FrontendAJobTest, PrincipalClassAnswersTheRecordsIntegers) {
    // Replaces only the lookup of the resource folder, so the test runs the real entry points
    // against the scratch folder.
    class InFolder final : public Bundle {
    public:
        InFolder(const ModelEntry& m, fs::path folder) : Bundle(m), m_folder(std::move(folder)) {}

    protected:
        fs::path ResourceFolder() const override { return m_folder; }

    private:
        fs::path m_folder;
    };
    InFolder plugIn(*FindModel(kFrontendAModels, "QM09"), m_dir / "res");
    HTMW_INFO_EX r = record(720, 720);
    EXPECT_EQ(plugIn.MakePrnFileEx(nullptr), kHTMWInvalid);
    EXPECT_EQ(plugIn.MakePrnFile(nullptr), kHTMWInvalid);
    EXPECT_EQ(plugIn.MakePrnFile2(nullptr), kHTMWInvalid);
    // The extended entry refuses a record of version 100, although the rest of the record is good.
    r.version = kHTMWInfoVersion100;
    EXPECT_EQ(plugIn.MakePrnFileEx(&r), kHTMWInvalid);
    // Starts again from a good record, so that the old version does not hide the refusal meant
    // here.
    r = record(720, 720);
    r.media = 99; // no print-mode row
    EXPECT_EQ(plugIn.MakePrnFileEx(&r), kHTMWInvalid);
    // The same record with a folder that does not exist: the missing settings file keeps its own
    // answer, kHTMWMissingResource, instead of the general kHTMWInvalid.
    InFolder noSettings(*FindModel(kFrontendAModels, "QM09"), m_dir / "none");
    r = record(720, 720);
    EXPECT_EQ(noSettings.MakePrnFileEx(&r), kHTMWMissingResource);
    r.ink_mode = 7; // refused when the record is read
    // Asked of the plug-in whose folder is complete, so the refusal can only come from the record.
    EXPECT_EQ(plugIn.MakePrnFileEx(&r), kHTMWInvalid);
}

TEST_F(FrontendAJobTest, EveryJobStartsAfresh) {
    // The same job twice gives the same bytes: nothing of the first (tables, generator state,
    // file) reaches the second.
    const HTMW_INFO_EX r = record(1440, 720);
    const JobSetup s = setup();
    std::vector<uint8_t> first;
    // Both models write to the same job path, so after each round the file holds the QM10 job, and
    // that is the one compared.
    for (int run = 0; run < 2; ++run) {
        // A job of the other form in between (the settings row of colour mode 7, which the
        // stand-in engine takes), then the job compared.
        ASSERT_EQ(RunFrontendAJob(*FindModel(kFrontendAModels, "QM09"), &r, m_dir / "res", &s), kPdOk);
        ASSERT_EQ(RunFrontendAJob(*FindModel(kFrontendAModels, "QM10"), &r, m_dir / "res", &s), kPdOk);
        if (run == 0) {
            first = jobBytes();
        } else {
            EXPECT_EQ(jobBytes(), first);
        }
    }
}

TEST_F(FrontendAJobTest, PathsWithoutTheirTerminatorAreRefused) {
    HTMW_INFO_EX r = record(720, 720);
    // Filling the whole array leaves no terminating zero, so reading it as a string would run past
    // its end.
    std::memset(r.tiff_path, 'a', sizeof r.tiff_path);
    const JobSetup s = setup();
    EXPECT_EQ(RunFrontendAJob(*FindModel(kFrontendAModels, "QM10"), &r, m_dir / "res", &s), kPdInvalid);
    // The record is built anew for each path, so only one of them lacks its terminator at a time.
    r = record(720, 720);
    std::memset(r.prn_path, 'a', sizeof r.prn_path);
    EXPECT_EQ(RunFrontendAJob(*FindModel(kFrontendAModels, "QM10"), &r, m_dir / "res", &s), kPdInvalid);
    r = record(720, 720);
    // The data path matters only when a flag asks for it, so the flag is set to have this path
    // read.
    r.extension_param = kHTMWCalibRecordPath;
    std::memset(r.data_path, 'a', sizeof r.data_path);
    EXPECT_EQ(RunFrontendAJob(*FindModel(kFrontendAModels, "QM10"), &r, m_dir / "res", &s), kPdInvalid);
}

TEST_F(FrontendAJobTest, ColourModeSevenIsRefusedByTheEngine) {
    // Row 2 of the settings asks for colour mode 7 at 1440 x 720; the real engines refuse it
    // (front end A never supplies the monochrome-photo tone parameters).
    genB::CmSetEngineOps(pd::kCmKindMonoPhoto, nullptr);
    // The resolution is what selects row 2; at 720 x 720 the job would take row 1 and never ask
    // for this colour mode.
    const HTMW_INFO_EX r = record(1440, 720);
    const JobSetup s = setup();
    EXPECT_EQ(RunFrontendAJob(*FindModel(kFrontendAModels, "QM09"), &r, m_dir / "res", &s), kPdInvalid);
    EXPECT_FALSE(fs::exists(job()));
}

} // namespace
} // namespace hl::frontA
