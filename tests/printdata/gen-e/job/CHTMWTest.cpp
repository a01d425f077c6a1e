// Whole generation-E jobs through the entry's road over a stand-in library, read back by the job
// decoder as the printer reads them.
#include "gen-e/job/CHTMW.h"

#include "ChartJobFixture.h"
#include "ChartTiff.h"
#include "GenEJobFixture.h"
#include "jobdecode/JobDecoder.h"
#include "mwgen/RcgWeavesE.h"
#include "roadtest/PrintedChart.h"
#include "roadtest/StandInJob.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

using namespace hl::genE;
using hl::genE::test::FakeLibrary;
using hl::HTMW_INFO_EX;
using hl::kHTMWCalibRecordPath;
using hl::kHTMWColorIDPath;

namespace {

namespace fs = std::filesystem;

struct Job : hl::road::test::StandInJob<FakeLibrary, JobSetup> {
    std::string settings = hl::genE::test::SampleSettings();
    uint32_t hRes = 720; // the job's; 1440 prints the single-row weave at 1440 across

    Job() : StandInJob("hl-genejob") { hl::genE::test::WriteMicroweaveSet(resourceFolder()); }
    void rgb() {
        chart.samples = 3;
        chart.extraSamples = 0;
        chart.photometric = PHOTOMETRIC_RGB;
    }
    HTMW_INFO_EX& prepareRecord(const std::function<void(HTMW_INFO_EX&)>& edit) {
        if (!settings.empty()) {
            hl::test::WriteFileText(dir / "Res" / "PrintSettings.ini", settings);
        }
        // Byte i is 53 i + 7 (mod 256): every top-two-bit value on every channel.
        pixels = hl::test::ChartPixels(chart);
        for (size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = uint8_t(53 * i + 7);
        }
        EXPECT_TRUE(hl::test::WriteChart(dir / "Chart.tif", chart, pixels));
        record = hl::test::ChartJobRecord(dir / "Chart.tif", jobPath(), hRes, 720);
        if (hRes != 720) {
            // The single-row weave with its mask and command resolutions across at the job's.
            hl::res::RcgUnitE unit = hl::res::RcgWeaveUnitE(hl::res::RcgWeaveE::SingleRow);
            unit.input_resolution = int16_t(hRes);
            unit.output_divisor = int16_t(hRes);
            unit.esc_h_resolution = int16_t(hRes);
            char name[24];
            std::snprintf(name, sizeof name, "%s%x.bin", kMicroweavePrefix,
                          hl::res::RcgUnitNumberE(hl::res::RcgWeaveE::SingleRow));
            hl::test::WriteFileBytes(dir / "Res" / "MW" / name, hl::res::WriteRcgUnitE(unit));
        }
        record.media = 11;
        record.expand = 4;
        record.p_path = 1;
        hl::test::WriteFileBytes(dir / "record.bin", std::vector<uint8_t>{1, 2, 3, 4, 5});
        std::strcpy(record.data_path, (dir / "record.bin").c_str());
        if (edit) {
            edit(record);
        }
        return record;
    }
    // Writes the settings and the chart and runs the job: the record's result.
    int32_t run(const std::function<void(HTMW_INFO_EX&)>& edit = {}) {
        prepareRecord(edit);
        return hl::pd::ToJobResult(RunGenEJob(&record, engine, setup()));
    }
};

TEST(GenEJobTest, ResultCodes) {
    using hl::genE::test::Rows;
    using hl::genE::test::SettingsText;
    struct Case {
        const char* what;
        std::function<void(Job&)> prepare;
        std::function<void(HTMW_INFO_EX&)> edit;
        int32_t result;
    };
    const Case cases[] = {
        {"an eight-ink chart", {}, {}, 0},
        {"an RGB chart", [](Job& j) { j.rgb(); }, {}, 0},
        {"the print-mode variant", {}, [](HTMW_INFO_EX& r) { r.extension_param = hl::kHTMWSuperMode; }, 0},
        {"2880 x 720: no job-size row", [](Job& j) { j.chart.xRes = 360.0f; },
         [](HTMW_INFO_EX& r) { r.h_res = 2880; }, -11},
        {"no PrintSettings.ini", [](Job& j) { j.settings.clear(); }, {}, -12},
        {"a print-mode row of 13 numbers",
         [](Job& j) {
             j.settings = SettingsText(Rows({"11, 0, 142, 720, 720, 3, 2, 3, 5, 2, 102, -1, 0"}),
                                       Rows({"11 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 5 0"}));
         }, {}, -11},
        {"a print-header row of 17 numbers",
         [](Job& j) {
             j.settings = SettingsText(Rows({"11, 0, 142, 720, 720, 3, 2, 3, 5, 2, 102, -1, 0, 1"}),
                                       Rows({"11 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 5"}));
         }, {}, -11},
        {"Num=0", [](Job& j) { j.settings = SettingsText({}, Rows({"11 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 5 0"})); }, {}, -11},
        {"flags 3 and 4 together", {},
         [](HTMW_INFO_EX& r) { r.extension_param = kHTMWCalibRecordPath | kHTMWColorIDPath; }, -11},
        {"flag 4 with a third path that does not exist", {},
         [](HTMW_INFO_EX& r) {
             r.extension_param = kHTMWColorIDPath;
             std::strcpy(r.data_path, "/nonexistent/record.bin");
         }, -11},
        {"no print-mode row for the media", {}, [](HTMW_INFO_EX& r) { r.media = 13; }, -11},
        {"no print-header row for the paper path", {}, [](HTMW_INFO_EX& r) { r.media = 12; r.p_path = 2; }, -11},
        {"paper path 5", {}, [](HTMW_INFO_EX& r) { r.p_path = 5; }, -11},
        {"bit mode 34", {}, [](HTMW_INFO_EX& r) { r.media = 12; }, -11},
        {"resolutions that are no multiples of the chart's", [](Job& j) { j.chart.xRes = 360.0f; j.chart.yRes = 360.0f; },
         [](HTMW_INFO_EX& r) { r.v_res = 540; }, -11},
        {"the library cannot start (code 6)", [](Job& j) { j.engine.initCode = 6; }, {}, -10},
        {"the library fails mid-page (code 6)", [](Job& j) { j.engine.failAtCall = 1; }, {}, -10},
        {"a record of version 0x210", {}, [](HTMW_INFO_EX& r) { r.version = 0x210; }, -11},
    };
    for (const Case& c : cases) {
        Job job;
        if (c.prepare) {
            c.prepare(job);
        }
        job.expectTheResult(job.run(c.edit), c.result, c.what);
        // Whatever failed, the library's handle was given back.
        EXPECT_EQ(job.engine.ends, job.engine.initCode == 0 ? job.engine.inits : 0) << c.what;
    }
}

// The CMM_INFO and HT_INFO words and the option list the library is given: the print-mode row's
// numbers 3, 6, 7 (CMM words 8, 7, 10) and 8, 9, 10 (HT words 0, 1, 6); input kind 9 or 1;
// output type 9; the engine's factor of 2 of an even horizontal expansion (word 7 = 1) and the
// band width of the whole expansion (word 9 = chart width x 720 / chart dpi).
TEST(GenEJobTest, LibraryParametersAndOptionList) {
    struct Case {
        const char* what;
        float chartRes;
        bool rgb;
        uint32_t flags;
        int32_t cmm7, cmm8, ht1, inputType, word7;
        std::vector<int32_t> tags;
    };
    const Case cases[] = {
        {"720 dpi eight inks", 720, false, 0, 3, 142, 5, 9, 0, {kOptionGammaTag}},
        {"360 dpi RGB", 360, true, 0, 3, 142, 5, 1, 1, {kOptionGammaTag}},
        {"180 dpi eight inks, the variant row", 180, false, hl::kHTMWSuperMode, 4, 144, 0, 9, 1, {kOptionGammaTag}},
        {"calibration record", 720, false, kHTMWCalibRecordPath, 3, 142, 5, 9, 0, {kOptionGammaTag, 560}},
        {"colour identification data", 720, false, kHTMWColorIDPath, 3, 142, 5, 9, 0, {kOptionGammaTag, 514}},
    };
    for (const Case& c : cases) {
        Job job;
        job.chart.xRes = c.chartRes;
        job.chart.yRes = c.chartRes;
        if (c.rgb) {
            job.rgb();
        }
        ASSERT_EQ(job.run([&](HTMW_INFO_EX& r) { r.extension_param = c.flags; }), 0) << c.what;
        const auto& w = job.engine.ht.word;
        const auto& m = job.engine.cmm.word;
        EXPECT_EQ(m[7], c.cmm7) << c.what;
        EXPECT_EQ(m[8], c.cmm8) << c.what;
        EXPECT_EQ(m[9], 0) << c.what;
        EXPECT_EQ(m[10], 2) << c.what;
        EXPECT_EQ(job.engine.cmm.tone_params, nullptr) << c.what;
        EXPECT_EQ(w[0], 3) << c.what;
        EXPECT_EQ(w[1], c.ht1) << c.what;
        EXPECT_EQ(w[2], c.inputType) << c.what;
        EXPECT_EQ(w[3], 9) << c.what;
        EXPECT_EQ(w[4], 720) << c.what;
        EXPECT_EQ(w[5], 720) << c.what;
        EXPECT_EQ(w[6], 2) << c.what;
        EXPECT_EQ(w[7], c.word7) << c.what;
        EXPECT_EQ(w[8], 0) << c.what;
        EXPECT_EQ(w[9], int32_t(720 / c.chartRes * job.chart.width)) << c.what;
        EXPECT_EQ(w[11], 0x50000) << c.what;
        EXPECT_EQ(job.engine.optionTags, c.tags) << c.what;
        EXPECT_EQ(job.engine.gamma, 220) << c.what;
        if (c.tags.size() == 2) {
            EXPECT_EQ(job.engine.optionFile, (std::vector<uint8_t>{1, 2, 3, 4, 5})) << c.what;
        }
        EXPECT_EQ(job.engine.pageEnds, 1) << c.what;
        EXPECT_EQ(job.engine.ends, 1) << c.what;
    }
}

TEST(GenEJobTest, DoFinishTwice) {
    Job job;
    job.prepareRecord({});
    hl::road::JobRequest request;
    ASSERT_EQ(hl::road::ParseJobRequest(job.record, request), kPdOk);
    CHTMW driver(request, job.engine, job.setup());
    ASSERT_EQ(driver.DoPrepare(), kPdOk);
    ASSERT_EQ(driver.DoHalftone(), kPdOk);
    EXPECT_EQ(driver.DoFinish(), kPdOk);
    EXPECT_EQ(driver.DoFinish(), kPdOk);
    EXPECT_EQ(job.engine.ends, 1);
    EXPECT_TRUE(fs::exists(job.jobPath()));
}

using hl::road::test::InkAmount;

// The job read back as the printer reads it: every chart line on the page, 420 blank rasters
// (84 with the nozzle pattern) below the weave's first line, from the left margin of 3 mm; on
// plane p the top bits of chart channel p (eight inks: CDataModify8to8 takes channel 0, 4, 1,
// 5, 2, 3, 6, 7 and inverts its outputs 1, 3, 6, 7; the library reads ink i from byte 0, 2, 4,
// 5, 1, 3, 6, 7; together ink i is channel i, the extra samples 4 to 7 complemented back) or
// channel p mod 3 (RGB, in the stand-in), none lost at the end and nothing outside the chart.
TEST(GenEJobTest, TheDecodedJobHoldsThePlanesTheLibraryMade) {
    struct Case {
        const char* what;
        bool rgb;
        uint32_t length;
        float chartRes;
        uint32_t flags;
        hl::res::RcgWeaveE weave;
        uint32_t hRes = 720;
    };
    using hl::res::RcgWeaveE;
    const Case cases[] = {
        {"eight inks", false, 4, 720.0f, 0, RcgWeaveE::SingleRow},
        {"eight inks, odd height", false, 5, 720.0f, 0, RcgWeaveE::SingleRow},
        {"eight inks at 180 dpi", false, 3, 180.0f, 0, RcgWeaveE::SingleRow},
        {"RGB", true, 4, 720.0f, 0, RcgWeaveE::SingleRow},
        // 180 dpi: the input repeats each three-byte pixel twice, the library doubles again.
        {"RGB at 180 dpi", true, 3, 180.0f, 0, RcgWeaveE::SingleRow},
        {"eight inks, POL interleave", false, 6, 720.0f, hl::kHTMWSuperMode, RcgWeaveE::PolInterleave},
        {"eight inks at 1440 x 720", false, 4, 720.0f, 0, RcgWeaveE::SingleRow, 1440},
        {"RGB at 1440 x 720 from 360 dpi", true, 3, 360.0f, 0, RcgWeaveE::SingleRow, 1440},
        // A fifth of the dummy rasters (84 above, 142 below), the pattern after the page.
        {"eight inks with the nozzle pattern", false, 5, 720.0f, 1, RcgWeaveE::SingleRow},
    };
    for (const Case& c : cases) {
        Job job;
        job.hRes = c.hRes;
        // A pattern the printer reads as one carriage return (cut after the CR of CR FF).
        hl::test::WriteFileBytes(job.dir / "Res" / "NozzlePattern.prn", std::vector<uint8_t>{0x0D, 0x0C});
        if (c.rgb) {
            job.rgb();
        }
        job.chart.length = c.length;
        job.chart.xRes = c.chartRes;
        job.chart.yRes = c.chartRes;
        ASSERT_EQ(job.run([&](HTMW_INFO_EX& r) { r.extension_param = c.flags; }), 0) << c.what;
        auto bytes = hl::test::ReadFileBytes(job.jobPath());
        if ((c.flags & 1) != 0) {
            // The page up to the footer's pattern block (page format 0 to 660 + 10, its bytes
            // checked with the writer's footer): a printer that keeps the head's place below
            // the chart would take the block's feed past that format's bottom.
            const std::vector<uint8_t> block = {0x1B, 0x28, 0x63, 8, 0, 0, 0, 0, 0, 0x9E, 0x02, 0, 0};
            const auto at = std::search(bytes.begin(), bytes.end(), block.begin(), block.end());
            ASSERT_NE(at, bytes.end()) << c.what;
            bytes.erase(at, bytes.end());
        }
        const int32_t below = hl::res::RcgWeaveUnitE(c.weave).weave_modes[0].position_base;
        const int32_t topDummies = (c.flags & 1) != 0 ? 84 : 420;
        if (c.hRes == 1440) {
            const std::vector<uint8_t> pageUnits = {0x1B, 0x28, 0x55, 5, 0, 8, 8, 4, 0x80, 0x16};
            EXPECT_NE(std::search(bytes.begin(), bytes.end(), pageUnits.begin(), pageUnits.end()),
                      bytes.end()) << c.what;
        }
        job.expectThePrintedChart(
            bytes, c.hRes, 720, hl::res::kRcgPrinterCodes, topDummies + below,
            [&](uint32_t p, uint32_t row, uint32_t pixel) {
                return InkAmount(job, row, pixel, c.rgb ? p % 3 : p);
            },
            c.what);
    }
}

} // namespace
