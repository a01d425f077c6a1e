// The chart-job drivers' shared chart checks: how the request's resolutions expand the chart,
// and the widest line they let the input chain make.
#include "road/ChartJob.h"

#include "ChartTiff.h"
#include "foundation/ByteOrder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace hl::road {
namespace {

namespace fs = std::filesystem;

// A 720-dpi chart whose ImageWidth entry is rewritten to `width` (a LONG): the check reads only
// the directory, so the pixels need not be there.
fs::path ChartStatingWidth(const fs::path& folder, uint32_t width) {
    const fs::path path = folder / ("chart-" + std::to_string(width) + ".tif");
    hl::test::ChartForm form;
    form.xRes = form.yRes = 720.0f;
    EXPECT_TRUE(hl::test::WriteChart(path, form, hl::test::ChartPixels(form)));
    std::vector<uint8_t> b = hl::test::ReadFileBytes(path);
    EXPECT_TRUE(b.size() >= 8 && b[0] == 'I' && b[1] == 'I');
    const size_t ifd = hl::LoadLE32(b.data() + 4);
    const uint16_t entries = hl::LoadLE16(b.data() + ifd);
    for (size_t at = ifd + 2; at + 12 <= ifd + 2 + 12 * size_t{entries}; at += 12) {
        if (hl::LoadLE16(b.data() + at) == TIFFTAG_IMAGEWIDTH) {
            hl::StoreLE16(b.data() + at + 2, TIFF_LONG);
            hl::StoreLE32(b.data() + at + 8, width);
        }
    }
    hl::test::WriteFileBytes(path, b);
    return path;
}

TEST(ChartJob, ExpandedLineWithinTheEnginesWidestLine) {
    hl::test::ScratchDir dir{"hl-chartjob"};
    struct Case {
        uint32_t width;
        uint32_t hRes;
        PdCode code;
        uint32_t expX;
    } cases[] = {
        {kMaxChartLineDots / 4, 2880, kPdOk, 4},
        {kMaxChartLineDots / 4 + 1, 2880, kPdInvalid, 0},
        {kMaxChartLineDots, 720, kPdOk, 1},
        {kMaxChartLineDots + 1, 720, kPdInvalid, 0},
        {0xffffffffU, 1440, kPdInvalid, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        JobRequest request;
        request.chart = ChartStatingWidth(dir.path(), c.width);
        request.hRes = c.hRes;
        request.vRes = 720;
        TiffCheck chart;
        uint32_t expX = 0;
        uint32_t expY = 0;
        ASSERT_EQ(CheckChartExpansion(request, chart, expX, expY), c.code);
        EXPECT_EQ(chart.width, c.width);
        if (c.code == kPdOk) {
            EXPECT_EQ(expX, c.expX);
            EXPECT_EQ(expY, 1U);
        }
    }
}

// Each chart form's input chain gives its chart's lines in the engine's channel order: the
// ten-ink chart through the 10-to-10 modifier, the eight-ink chart through the 8-to-8 one; and
// each form's HT_INFO types and plane count.
TEST(ChartJob, InputChainOfEachChartForm) {
    hl::test::ScratchDir dir{"hl-chartjob-forms"};
    struct Case {
        ChartForm form;
        std::vector<size_t> source;
        std::vector<bool> invert;
        const ChartJobForm* job;
        int32_t inputType, outputType, planes;
    };
    const Case cases[] = {
        {kTenInkChart,
         {0, 4, 1, 5, 2, 3, 6, 7, 8, 9},
         {false, true, false, true, false, false, true, true, true, true},
         &kTenInkJob,
         10,
         16,
         10},
        {kEightInkChart,
         {0, 4, 1, 5, 2, 3, 6, 7},
         {false, true, false, true, false, false, true, true},
         &kEightInkJob,
         9,
         9,
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form.samples);
        hl::test::ChartForm form;
        form.samples = c.form.samples;
        form.extraSamples = c.form.extraSamples;
        const std::vector<uint8_t> pixels = hl::test::ChartPixels(form);
        const fs::path path = dir / ("chart" + std::to_string(c.form.samples) + ".tif");
        ASSERT_TRUE(hl::test::WriteChart(path, form, pixels));
        std::unique_ptr<CDataInputTiff> input;
        ASSERT_EQ(OpenChartInput(path, form.width, 1, 1, input, c.form), kPdOk);
        const size_t n = c.form.samples;
        for (uint32_t y = 0; y < form.length; ++y) {
            uint8_t* line = nullptr;
            PdCode error = kPdOk;
            ASSERT_EQ(input->Get1Line(&line, error), LineResult::Line);
            for (size_t x = 0; x < form.width; ++x) {
                for (size_t j = 0; j < n; ++j) {
                    const uint8_t v = pixels[(y * form.width + x) * n + c.source[j]];
                    ASSERT_EQ(line[x * n + j], c.invert[j] ? uint8_t(255 - v) : v)
                        << "line " << y << " pixel " << x << " channel " << j;
                }
            }
        }
        pd::HT_INFO ht{};
        FillCommonHtInfo(ht, JobRequest{}, 1, form.width, *c.job);
        EXPECT_EQ(ht.word[pd::kHtInputType], c.inputType);
        EXPECT_EQ(ht.word[pd::kHtOutputType], c.outputType);
        EXPECT_EQ(InkPlanesOf(ht), c.planes);
    }
}

// The option list of each form: the default (no leading entries, the file only when it holds what
// its size words say) and that of a front end with a leading entry, its own tags and no such
// check. The files are written by hand: a calibration record's first four bytes are its size
// (little-endian), so {8, 0, 0, 0, 1, 2, 3, 4} is whole and {9, 0, 0, 0, 1, 2, 3, 4} one byte
// short; colour-identification data count byte 1 less one values from byte 3, so
// {0, 3, 7, 8, 9} (two values: bytes 3 and 4) is whole and {0, 5, 7, 8, 9} two values short.
TEST(ChartJob, OptionListOfEachForm) {
    hl::test::ScratchDir dir{"hl-chartjob"};
    int32_t gamma = 220;
    const pd::CMM_OPTION_ENTRY lead{kOptionGammaTag, &gamma, sizeof gamma};
    const JobOptionForm plain{};
    const JobOptionForm led{{&lead, 1}, 0, 700, false};
    struct Case {
        const char* what;
        const JobOptionForm* form;
        CalibrationData kind;
        std::vector<uint8_t> file;
        PdCode code;
        std::vector<int32_t> tags; // empty: no list
    };
    const Case cases[] = {
        {"no file", &plain, CalibrationData::None, {}, kPdOk, {}},
        {"a whole record", &plain, CalibrationData::CalibrationRecord, {8, 0, 0, 0, 1, 2, 3, 4}, kPdOk, {560}},
        {"a short record", &plain, CalibrationData::CalibrationRecord, {9, 0, 0, 0, 1, 2, 3, 4}, kPdOptionRefused, {}},
        {"whole identification data", &plain, CalibrationData::ColorId, {0, 3, 7, 8, 9}, kPdOk, {514}},
        {"short identification data", &plain, CalibrationData::ColorId, {0, 5, 7, 8, 9}, kPdOptionRefused, {}},
        {"led, no file", &led, CalibrationData::None, {}, kPdOk, {kOptionGammaTag}},
        {"led, a record without a tag", &led, CalibrationData::CalibrationRecord, {9, 0, 0, 0}, kPdOk, {kOptionGammaTag}},
        {"led, short identification data", &led, CalibrationData::ColorId, {0, 5, 7, 8, 9}, kPdOk, {kOptionGammaTag, 700}},
    };
    for (const Case& c : cases) {
        JobRequest request;
        request.calibration = c.kind;
        if (c.kind != CalibrationData::None) {
            request.calibrationPath = dir / "third.bin";
            hl::test::WriteFileBytes(request.calibrationPath, c.file);
        }
        JobOptions options;
        EXPECT_EQ(ReadJobOptions(request, options, *c.form), c.code) << c.what;
        std::vector<int32_t> tags;
        if (options.list) {
            ASSERT_EQ(options.list->count, int32_t(options.entries.size())) << c.what;
            for (int32_t i = 0; i < options.list->count; ++i) {
                tags.push_back(options.list->entries[i].tag);
            }
        }
        EXPECT_EQ(tags, c.tags) << c.what;
        if (!c.tags.empty() && c.tags.front() == kOptionGammaTag) {
            EXPECT_EQ(options.list->entries[0].data, &gamma) << c.what;
        }
        if (!tags.empty() && tags.back() != kOptionGammaTag) {
            // The file's entry holds the file, and DropBytes takes it back.
            const pd::CMM_OPTION_ENTRY& e = options.list->entries[tags.size() - 1];
            EXPECT_EQ(std::vector<uint8_t>(static_cast<const uint8_t*>(e.data),
                                           static_cast<const uint8_t*>(e.data) + e.length),
                      c.file)
                << c.what;
            options.DropBytes();
            EXPECT_EQ(options.list->entries[tags.size() - 1].data, nullptr) << c.what;
        }
    }
}

} // namespace
} // namespace hl::road
