// Whole generation-D jobs through the entry's road over a stand-in engine, read back by the job
// decoder as the printer reads them.
#include "gen-d/job/CHTMW.h"

#include "ChartJobFixture.h"
#include "ChartTiff.h"
#include "GenDJobFixture.h"
#include "jobdecode/JobDecoder.h"
#include "roadtest/PrintedChart.h"
#include "roadtest/StandInJob.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace hl::genD;
using hl::genD::test::FakeEngine;
using hl::genD::test::Flat;
using hl::genD::test::Record;
using hl::genD::test::RecordForm;
using hl::genD::test::Table;
using hl::HTMW_INFO_EX;
using hl::kHTMWCalibRecordPath;
using hl::kHTMWColorIDPath;

namespace {

namespace fs = std::filesystem;

// The printer's colour codes of the page colours 1, 2, 3, 0, 4, 5, 7, 11 (the sample colour map).
constexpr uint8_t kPrinterCode[8] = {0x02, 0x01, 0x04, 0x00, 0x12, 0x11, 0x10, 0x30};

struct Job : hl::road::test::StandInJob<FakeEngine, JobSetup> {
    std::string chartName = "Chart.tif";
    // The calibration record at the third path (cyan's table `cyanTable`, the others identity).
    std::optional<RecordForm> calibration;
    uint16_t cyanTable = 0;

    Job() : StandInJob("hl-gendjob") { hl::genD::test::WriteMicroweaveSet(resourceFolder()); }
    // Writes the chart and runs the job: the record's result.
    int32_t run(const std::function<void(HTMW_INFO_EX&)>& edit = {}) {
        pixels = hl::test::ChartPixels(chart);
        EXPECT_TRUE(hl::test::WriteChart(dir / chartName, chart, pixels));
        record = hl::test::ChartJobRecord(dir / chartName, jobPath(), 1440, 720);
        if (calibration) {
            Table identity{};
            for (uint16_t s = 0; s < 256; ++s) {
                identity[s] = uint16_t(16 * s);
            }
            std::vector<Table> tables(8, identity);
            tables[0] = Flat(cyanTable);
            hl::test::WriteFileBytes(dir / "Chart.clb", Record(*calibration, tables));
            std::strcpy(record.data_path, (dir / "Chart.clb").c_str());
        }
        record.media = 11;
        record.expand = 1;
        record.p_path = 3;
        if (edit) {
            edit(record);
        }
        return hl::pd::ToJobResult(RunGenDJob(&record, engine, setup()));
    }
};

TEST(GenDJobTest, ResultCodes) {
    struct Case {
        const char* what;
        std::function<void(Job&)> chart;
        std::function<void(HTMW_INFO_EX&)> edit;
        int32_t result;
    };
    const Case cases[] = {
        {"an eight-ink chart", {}, {}, 0},
        {"an upper-case .TIFF suffix", [](Job& j) { j.chartName = "Chart.TIFF"; }, {}, 0},
        {"no chart suffix", [](Job& j) { j.chartName = "Chart.tifx"; }, {}, -11},
        {"an RGB chart", [](Job& j) {
             j.chart.samples = 3;
             j.chart.extraSamples = 0;
             j.chart.photometric = PHOTOMETRIC_RGB;
         }, {}, 0},
        {"flags 0x08 and 0x10 together", {},
         [](HTMW_INFO_EX& r) { r.extension_param = kHTMWCalibRecordPath | kHTMWColorIDPath; }, -11},
        {"flag 0x10 with a third path that does not open", {},
         [](HTMW_INFO_EX& r) {
             r.extension_param = kHTMWColorIDPath;
             std::strcpy(r.data_path, "/nonexistent/record.clb");
         }, -11},
        {"media 38 with ink mode 1", {},
         [](HTMW_INFO_EX& r) {
             r.media = 38;
             r.ink_mode = 1;
             r.h_res = 2880;
             r.v_res = 1440;
         }, -11},
        {"bidirectional printing", {}, [](HTMW_INFO_EX& r) { r.bi_d = 1; }, -11},
        {"an expansion word of 0", {}, [](HTMW_INFO_EX& r) { r.expand = 0; }, -11},
        {"720 x 180 dpi", [](Job& j) { j.chart.yRes = 180.0f; }, {}, -11},
        {"720 x 360 dpi", [](Job& j) { j.chart.yRes = 360.0f; }, {}, 0},
        {"resolution unit 3", [](Job& j) { j.chart.unit = RESUNIT_CENTIMETER; }, {}, -11},
        {"8 samples without ExtraSamples", [](Job& j) { j.chart.extraSamples = 0; }, {}, -5},
        {"an odd height", [](Job& j) { j.chart.length = 5; }, {}, 0},
        {"a record of version 0x210", {}, [](HTMW_INFO_EX& r) { r.version = 0x210; }, -11},
        {"flag 0x08 with a refused record", [](Job& j) { j.calibration = RecordForm{}; j.calibration->type = 11; },
         [](HTMW_INFO_EX& r) { r.extension_param = kHTMWCalibRecordPath; }, -12},
        {"flag 0x08 on an RGB chart", [](Job& j) {
             j.calibration = RecordForm{};
             j.chart.samples = 3;
             j.chart.extraSamples = 0;
             j.chart.photometric = PHOTOMETRIC_RGB;
         }, [](HTMW_INFO_EX& r) { r.extension_param = kHTMWCalibRecordPath; }, -11},
        {"the engine fails mid-page", [](Job& j) { j.engine.failAtCall = 1; }, {}, -11},
        {"the engine cannot start", [](Job& j) { j.engine.initCode = hl::pd::kStatusBadResource; }, {}, -12},
    };
    for (const Case& c : cases) {
        Job job;
        if (c.chart) {
            c.chart(job);
        }
        job.expectTheResult(job.run(c.edit), c.result, c.what);
    }
}

// The HT_INFO and CMM_INFO words and the option list the engine is given.
TEST(GenDJobTest, EngineParametersAndOptionList) {
    struct Case {
        const char* what;
        uint32_t chartRes;
        uint16_t samples;
        uint32_t flags;
        int32_t inputType;
        int32_t word7; // the engine's share of the expansion, less 1
        std::vector<int32_t> tags;
    };
    const Case cases[] = {
        {"720 dpi eight inks at 1440", 720, 8, 0, 9, 1, {kOptionGammaTag}},
        {"360 dpi RGB at 1440", 360, 3, 0, 1, 1, {kOptionGammaTag}},
        {"record to the engine", 720, 8, kHTMWColorIDPath, 9, 1,
         {kOptionGammaTag, kOptionEngineCalibration}},
    };
    for (const Case& c : cases) {
        Job job;
        job.chart.xRes = float(c.chartRes);
        job.chart.yRes = float(c.chartRes);
        job.chart.samples = c.samples;
        job.chart.extraSamples = c.samples == 8 ? 4 : 0;
        job.chart.photometric = c.samples == 8 ? PHOTOMETRIC_SEPARATED : PHOTOMETRIC_RGB;
        const std::vector<uint8_t> record = {1, 2, 3, 4, 5};
        hl::test::WriteFileBytes(job.dir / "record.clb", record);
        ASSERT_EQ(job.run([&](HTMW_INFO_EX& r) {
            r.extension_param = c.flags;
            std::strcpy(r.data_path, (job.dir / "record.clb").c_str());
        }), 0) << c.what;
        const auto& w = job.engine.ht.word;
        EXPECT_EQ(w[0], 3) << c.what;
        EXPECT_EQ(w[2], c.inputType) << c.what;
        EXPECT_EQ(w[3], 9) << c.what;
        EXPECT_EQ(w[6], 2) << c.what;
        EXPECT_EQ(w[7], c.word7) << c.what;
        EXPECT_EQ(w[9], int32_t(1440 / c.chartRes * job.chart.width)) << c.what;
        EXPECT_EQ(w[11], 0x50000) << c.what;
        EXPECT_EQ(job.engine.cmm.word[8], 142) << c.what;
        EXPECT_EQ(job.engine.optionTags, c.tags) << c.what;
        EXPECT_EQ(job.engine.gamma, 220) << c.what;
        if (c.flags == kHTMWColorIDPath) {
            EXPECT_EQ(job.engine.optionData[kOptionEngineCalibration], record) << c.what;
        }
        EXPECT_EQ(job.engine.pageEnds, 1) << c.what;
        EXPECT_EQ(job.engine.ends, 1) << c.what;
    }
}

using hl::road::test::InkAmount;

// The job read back as the printer reads it: every chart line on the page, 420 blank rasters
// below the weave's first line (the top dummy rasters at 720 dpi), from the left margin of 3 mm; on
// each ink the top bits of the chart channel of that ink (TifChlInk: channel c carries ink
// code 1, 2, 3, 0, 4, 5, 7, 11, whose printer codes the colour map gives), none lost at the end.
TEST(GenDJobTest, TheDecodedJobHoldsThePlanesTheEngineMade) {
    struct Case {
        const char* what;
        uint16_t samples;
        uint32_t length;
        float chartRes;
        bool calibrated; // option flag 0x08 with a record that takes cyan away
    };
    const Case cases[] = {
        {"eight inks", 8, 4, 720.0f, false},
        {"eight inks, odd height", 8, 5, 720.0f, false},
        {"eight inks at 360 dpi", 8, 3, 360.0f, false},
        {"RGB", 3, 4, 720.0f, false},
        // Every cyan level to 0 on the rows, the other inks' curves the identity.
        {"eight inks, cyan calibrated away", 8, 4, 720.0f, true},
    };
    for (const Case& c : cases) {
        Job job;
        job.chart.samples = c.samples;
        job.chart.extraSamples = c.samples == 8 ? 4 : 0;
        job.chart.photometric = c.samples == 8 ? PHOTOMETRIC_SEPARATED : PHOTOMETRIC_RGB;
        job.chart.length = c.length;
        job.chart.xRes = c.chartRes;
        job.chart.yRes = c.chartRes;
        if (c.calibrated) {
            job.calibration = RecordForm{};
        }
        ASSERT_EQ(job.run([&](HTMW_INFO_EX& r) {
            r.extension_param = c.calibrated ? kHTMWCalibRecordPath : 0;
        }), 0) << c.what;
        // The sample weave prints the page's first line position_base rasters below the head's
        // start, as its own tests read it.
        const int32_t below =
            hl::res::RcgWeavePrintMode(hl::res::RcgWeave::Interleave2).tables[0].position_base;
        job.expectThePrintedChart(
            hl::test::ReadFileBytes(job.jobPath()), 1440, 720, kPrinterCode, 420 + below,
            [&](uint32_t p, uint32_t row, uint32_t pixel) {
                // A plane without a dot may be left out of the job.
                const uint32_t channel = c.samples == 8 ? p : p % 3;
                return c.calibrated && channel == 0 ? uint8_t(0)
                                                    : InkAmount(job, row, pixel, channel);
            },
            c.what);
    }
}

} // namespace
