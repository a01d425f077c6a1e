// The generation-C job driver over a stand-in engine: the checks before anything is made, the
// expansion split, the engine's records, the option list, whole jobs decoded back onto the page,
// and what a failed job leaves.
#include "gen-c/job/CHTMW.h"

#include "ChartJobFixture.h"
#include "ChartTiff.h"
#include "StandInEngine.h"
#include "jobdecode/JobDecoder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>

namespace hl::genC {
namespace {

namespace fs = std::filesystem;
using test::StandInEngine;

// Every test starts with a small chart, one resource file and a calibration file in a scratch
// folder. Jobs run against StandInEngine, which records what it was given and counts the objects
// still alive.
class GenCJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The job is handed "res" and looks in the "Resources" folder below it. Only number 0 is
        // created, so a request for any other number fails.
        fs::create_directories(m_dir / "res/Resources");
        std::ofstream(m_dir / "res/Resources/Nob000.bin", std::ios::binary) << "resource";
        // Seven bytes whose size word says 7 (and no identification values).
        std::ofstream(m_dir / "calib.clb", std::ios::binary) << std::string("\x07\0\0\0rec", 7);
        writeChart(5, 3, 720.0f, 720.0f);
    }
    // This overwrites the one chart file and updates m_form and m_pixels with it, so later
    // comparisons use the chart last written.
    void writeChart(uint32_t width, uint32_t length, float xRes, float yRes) {
        m_form.width = width;
        m_form.length = length;
        m_form.xRes = xRes;
        m_form.yRes = yRes;
        m_pixels = hl::test::ChartPixels(m_form);
        ASSERT_TRUE(hl::test::WriteChart(m_dir / "chart.tif", m_form, m_pixels));
    }
    HTMW_INFO_EX record(uint32_t h, uint32_t v) const {
        HTMW_INFO_EX r = hl::test::ChartJobRecord(m_dir / "chart.tif", job(), h, v);
        r.media = 137;
        r.expand = 4;
        r.p_path = 259;
        // 2880 dpi is refused without this flag, so the record sets it to be valid as it stands.
        r.extension_param = h == 2880 ? kHTMWSuperMode : 0;
        return r;
    }
    fs::path job() const { return m_dir / "Chart.prn"; }
    Bytes jobBytes() const { return hl::test::ReadFileBytes(job()); }
    // Nothing but the inputs in the folder: no job file and no staged file.
    bool onlyInputs() const { return !hl::test::HoldsFileStartingWith(m_dir.path(), "Chart.prn"); }
    road::FreeSpaceQuery freeSpace(uint64_t bytes = uint64_t(1) << 40) {
        // The lambda keeps the folder it was asked about in m_asked. It captures the fixture, so
        // it must not be used after the test ends.
        return [this, bytes](const fs::path& folder) {
            m_asked = folder;
            return std::optional<uint64_t>(bytes);
        };
    }
    JobSetup setup() {
        JobSetup s;
        s.resources = NobResources(m_dir / "res");
        s.freeSpace = freeSpace();
        return s;
    }

    hl::test::ScratchDir m_dir{"hl-genc-job"};
    hl::test::ChartForm m_form;
    std::vector<uint8_t> m_pixels;
    StandInEngine m_engine;
    fs::path m_asked;
};

TEST_F(GenCJobTest, ResourceTemplateOfTheBundle) {
    const ResourceTemplate t = NobResources("/b/QM13HT.bundle/Contents/Resources");
    // "Resources" appears twice on purpose: the template adds its own folder to the one it is
    // given.
    EXPECT_EQ(t.PathOf(7), fs::path("/b/QM13HT.bundle/Contents/Resources/Resources/Nob007.bin"));
    EXPECT_EQ(t.PathOf(1234),
              fs::path("/b/QM13HT.bundle/Contents/Resources/Resources/Nob1234.bin"));
}

TEST_F(GenCJobTest, ExpansionSplitBetweenInputAndEngine) {
    struct Case {
        const char* name;
        float chartRes;
        uint32_t h, v;
        // The horizontal factor is split between the input and the engine, which doubles when word
        // 7 is 1. From 360 to 2880 dpi the factor is 8: the input repeats each pixel 4 times and
        // the engine doubles that. Vertically the whole factor is v / chartRes, here 4. The filter
        // is present in the cases where the input expands.
        uint32_t inputExpX;
        bool filter;
        int32_t word7;
        uint32_t widthFactor; // word 9 / chart width
        uint32_t expY;
    } cases[] = {
        {"720 dpi at 1440 x 720", 720, 1440, 720, 1, false, 1, 2, 1},
        {"360 dpi at 2880 x 1440", 360, 2880, 1440, 4, true, 1, 8, 4},
        {"720 dpi at 720 x 720", 720, 720, 720, 1, false, 0, 1, 1},
        {"360 dpi at 1440 x 720", 360, 1440, 720, 2, true, 1, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeChart(5, 3, c.chartRes, c.chartRes);
        const HTMW_INFO_EX r = record(c.h, c.v);
        road::JobRequest request;
        ASSERT_EQ(road::ParseJobRequest(r, request), kPdOk);
        StandInEngine engine;
        CHTMW driver(request, engine, setup());
        ASSERT_EQ(driver.DoPrepare(), kPdOk);
        EXPECT_EQ(driver.InputExpansionX(), c.inputExpX);
        EXPECT_EQ(driver.HasExpansionFilter(), c.filter);
        EXPECT_EQ(driver.HtInfo().word[pd::kHtExpansion], c.word7);
        // For the 360 dpi chart at 2880 this is 5 * 8 = 40 dots, which makes the print width 40 /
        // 2880 inch.
        EXPECT_EQ(driver.HtInfo().word[pd::kHtMaxWidth], int32_t(5 * c.widthFactor));
        EXPECT_EQ(engine.ht.word[pd::kHtMaxWidth], int32_t(5 * c.widthFactor));
        EXPECT_FLOAT_EQ(driver.PrintWidth(), float(5 * c.widthFactor) / float(c.h));
        EXPECT_FLOAT_EQ(driver.PrintHeight(), float(3 * c.expY) / float(c.v));
        EXPECT_EQ(driver.DoFinish(), kPdOk);
        EXPECT_EQ(engine.alive, 0);
    }
}

TEST_F(GenCJobTest, EngineRecordsFromTheRow) {
    HTMW_INFO_EX r = record(1440, 720);
    r.media = 16;
    r.ink_mode = 1;
    r.extension_param = kHTMWSuperMode;
    road::JobRequest request;
    ASSERT_EQ(road::ParseJobRequest(r, request), kPdOk);
    CHTMW driver(request, m_engine, setup());
    ASSERT_EQ(driver.DoPrepare(), kPdOk);
    const PRINT_MODE& row = driver.PrintMode();
    EXPECT_EQ(row.colourTable, 161);
    EXPECT_EQ(row.interlace, 16);
    // Words 4 and 5 are the resolution, word 7 is the engine's doubling, and word 9 is the width
    // in dots: 5 chart pixels * 2 = 10.
    const int32_t ht[20] = {3, 0, 9, 9, 1440, 720, 2, 1, 0, 10, 0, 0x50000, 0, -1, 0, -1, -1, -1, -1, 0};
    for (int w = 0; w < 20; ++w) {
        EXPECT_EQ(m_engine.ht.word[w], ht[w]) << "HT_INFO word " << w;
    }
    for (int w = 0; w < 14; ++w) {
        const int32_t want = w == 8 ? 161 : 0; // word 7: the bidirectional key, 0 here
        EXPECT_EQ(m_engine.cmm.word[w], want) << "CMM_INFO word " << w;
    }
    // No third path was asked for, so there is no option list at all.
    EXPECT_EQ(m_engine.cmm.options, nullptr);
    EXPECT_EQ(m_engine.cmm.tone_params, nullptr);
}

TEST_F(GenCJobTest, OptionListCarriesTheThirdPath) {
    struct Case {
        uint32_t flags;
        int32_t tag;
    } cases[] = {{kHTMWCalibRecordPath, kOptionCalibRecord}, {kHTMWColorIDPath, kOptionColorId}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        HTMW_INFO_EX r = record(1440, 720);
        r.extension_param = c.flags;
        std::strcpy(r.data_path, (m_dir / "calib.clb").c_str());
        StandInEngine engine;
        const road::FreeSpaceQuery space = freeSpace();
        ASSERT_EQ(RunGenCJob(&r, m_dir / "res", engine, &space), kPdOk);
        EXPECT_EQ(engine.optionTag, c.tag);
        // The first byte of calib.clb is 0x07, so the engine was handed the contents of the file
        // and not its path.
        EXPECT_EQ(engine.optionFirstByte, 0x07);
        EXPECT_EQ(engine.alive, 0);
    }
}

TEST_F(GenCJobTest, RefusalsBeforeAnythingIsMade) {
    struct Case {
        const char* name;
        std::function<void(HTMW_INFO_EX&)> change;
        uint64_t freeBytes;
        PdCode code;
        // This tells whether the engine had been started when the job was refused. Only the last
        // case gets that far, because the missing hed row shows up after the engine has been set
        // up, so that case also checks the cleanup.
        bool engineAsked;
    };
    const Case cases[] = {
        {"version 0x100", [](HTMW_INFO_EX& r) { r.version = 0x100; }, 1u << 30, kPdInvalid, false},
        {"version 0x110", [](HTMW_INFO_EX& r) { r.version = 0x110; }, 1u << 30, kPdInvalid, false},
        {"resolution ratio 0", [](HTMW_INFO_EX& r) { r.expand = 0; }, 1u << 30, kPdInvalid, false},
        {"not a multiple of the chart", [](HTMW_INFO_EX& r) { r.h_res = 1000; }, 1u << 30,
         kPdInvalid, false},
        {"2880 x 1440 without flag bit 5",
         [](HTMW_INFO_EX& r) {
             r.h_res = 2880;
             r.v_res = 1440;
             r.extension_param = 0;
         },
         1u << 30, kPdInvalid, false},
        {"media 137 with matte black", [](HTMW_INFO_EX& r) { r.ink_mode = 1; }, 1u << 30,
         kPdInvalid, false},
        {"media 11 at 720 x 720",
         [](HTMW_INFO_EX& r) {
             r.media = 11;
             r.h_res = 720;
         },
         1u << 30, kPdInvalid, false},
        {"not a chart name", [](HTMW_INFO_EX& r) { std::strcat(r.tiff_path, ".png"); }, 1u << 30,
         kPdInvalid, false},
        {"too little free space", [](HTMW_INFO_EX&) {}, 10, kPdDiskFull, false},
        {"no hed row for the paper path",
         [](HTMW_INFO_EX& r) {
             r.media = 39;
             r.ink_mode = 1;
         },
         1u << 30, kPdInvalid, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh valid record, so the refusal comes from its own change.
        HTMW_INFO_EX r = record(1440, 720);
        c.change(r);
        StandInEngine engine;
        const road::FreeSpaceQuery space = freeSpace(c.freeBytes);
        EXPECT_EQ(RunGenCJob(&r, m_dir / "res", engine, &space), c.code);
        EXPECT_EQ(engine.initCalls > 0, c.engineAsked);
        EXPECT_EQ(engine.alive, 0);
        EXPECT_TRUE(onlyInputs());
    }
    StandInEngine engine;
    EXPECT_EQ(RunGenCJob(nullptr, m_dir / "res", engine), kPdInvalid);
}

TEST_F(GenCJobTest, FreeSpaceOfTheJobFolderVolume) {
    const HTMW_INFO_EX r = record(1440, 720);
    const road::FreeSpaceQuery space = freeSpace();
    ASSERT_EQ(RunGenCJob(&r, m_dir / "res", m_engine, &space), kPdOk);
    // The query gets the folder that holds the job, not the path of the job file, which does not
    // exist yet.
    EXPECT_EQ(m_asked, m_dir.path());
}

TEST_F(GenCJobTest, PreparedOnceFinishedAnyNumberOfTimes) {
    const HTMW_INFO_EX r = record(1440, 720);
    road::JobRequest request;
    ASSERT_EQ(road::ParseJobRequest(r, request), kPdOk);
    CHTMW driver(request, m_engine, setup());
    ASSERT_EQ(driver.DoPrepare(), kPdOk);
    // A second prepare fails without starting the engine again, and a repeated finish succeeds
    // without ending it twice.
    EXPECT_EQ(driver.DoPrepare(), kPdFailure);
    EXPECT_EQ(m_engine.initCalls, 1);
    EXPECT_EQ(driver.DoFinish(), kPdOk);
    EXPECT_EQ(driver.DoFinish(), kPdOk);
    EXPECT_EQ(m_engine.ends, 1);
    EXPECT_TRUE(onlyInputs()); // prepared but never written: no job file
}

TEST_F(GenCJobTest, FailedJobsLeaveNoJobFile) {
    struct Case {
        const char* name;
        // Number 0 exists and 7 does not. A file missing from the folder ends as kPdFailure, while
        // kPdMissingResource comes from the engine's own bad-resource status.
        std::vector<int32_t> resources;
        int32_t halftoneCode;
        PdCode code;
    } cases[] = {
        {"a missing resource file", {0, 7}, 0, kPdFailure},
        {"the engine fails a band", {0}, pd::kStatusBadResource, kPdMissingResource},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HTMW_INFO_EX r = record(1440, 720);
        StandInEngine engine;
        engine.resources = c.resources;
        engine.halftoneCode = c.halftoneCode;
        const road::FreeSpaceQuery space = freeSpace();
        EXPECT_EQ(RunGenCJob(&r, m_dir / "res", engine, &space), c.code);
        EXPECT_EQ(engine.alive, 0);
        EXPECT_TRUE(onlyInputs());
    }
}

TEST_F(GenCJobTest, WholeJobsDecodeOntoThePage) {
    struct Case {
        uint32_t h, v;
        uint32_t bits;
    } cases[] = {{720, 720, 2}, {1440, 720, 2}, {2880, 1440, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        const HTMW_INFO_EX r = record(c.h, c.v);
        StandInEngine engine;
        const road::FreeSpaceQuery space = freeSpace();
        ASSERT_EQ(RunGenCJob(&r, m_dir / "res", engine, &space), kPdOk);
        EXPECT_EQ(engine.pageEnds, 1);
        EXPECT_EQ(engine.alive, 0);
        const uint32_t hx = c.h / 720; // dots per chart pixel across
        // The engine's output is rounded up to pairs of lines: 3 chart lines at v = 720 are 3
        // rasters and give 4, while at 1440 they are 6 and stay 6.
        const uint32_t vy = c.v / 720; // rasters per chart line
        // Two lines a call: a short last batch is a whole batch to the engine.
        EXPECT_EQ(engine.outputLines, int32_t((m_form.length * vy + 1) / 2 * 2));

        // A plane without a dot is not sent at all.
        ASSERT_NO_FATAL_FAILURE(hl::test::ExpectChartOnThePage(
            jobBytes(), c.h, c.v,
            {m_pixels, m_form.width, m_form.length, hx, vy, int32_t(c.bits), true}));
        // Removing the job makes sure that the next resolution is decoded from its own file.
        fs::remove(job());
    }
}

} // namespace
} // namespace hl::genC
