// The chart laid out for a print-data plug-in that reads a fixed set of channels: each channel
// carries the chart's ink of its code, the inks the chart lacks are blank, extra samples keep
// their complement form on both sides, and a chart of another form is refused without a copy.
#include "chart/PrintDataChart.h"

#include "ChartTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <vector>

namespace hl {
namespace {

namespace fs = std::filesystem;

// Front end A's channels by ink code: C, M, Y, K, LC, LM, LK, LLK.
const std::vector<int32_t> kEightInks = {1, 2, 3, 0, 4, 5, 7, 11};

struct LayoutCase {
    const char* name;
    std::vector<int32_t> chartInks;
    uint16_t extraSamples;
    std::vector<uint16_t> chartPixel; // as stored: extra samples hold 255 - ink
    std::vector<int32_t> readInks;
    std::vector<uint32_t> expected; // as stored in the copy
};

const LayoutCase kLayouts[] = {
    // Six inks in the definition's order K, C, M, Y, LC, LM: reordered, LK and LLK blank.
    {"SixInksIntoEight", {0, 1, 2, 3, 4, 5}, 2, {10, 20, 30, 40, 205, 195}, kEightInks,
     {20, 30, 40, 10, 205, 195, 255, 255}},
    // A chart already in the read order is copied sample for sample.
    {"EightInksInReadOrder", kEightInks, 4, {1, 2, 3, 4, 250, 249, 248, 247}, kEightInks,
     {1, 2, 3, 4, 250, 249, 248, 247}},
    // A colour channel moved to an extra-sample place is stored as its complement, and back.
    {"ColourAndExtraSwapPlaces", {0, 1, 2, 3, 4}, 1, {10, 20, 30, 40, 205}, {4, 1, 2, 3, 0},
     {50, 20, 30, 40, 245}},
    // Four colour channels, a fifth blank channel: no ink, so 255 as an extra sample.
    {"BlankExtraChannel", {1, 2, 3, 0}, 0, {1, 2, 3, 4}, {0, 1, 2, 3, 4}, {4, 1, 2, 3, 255}},
};

class PrintDataChartLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PrintDataChartLayout, EachChannelCarriesItsInk) {
    const LayoutCase& c = GetParam();
    test::ScratchDir dir{"hl-print-chart"};
    test::TiffForm form;
    form.width = 7;
    form.length = 5;
    form.samples = static_cast<uint16_t>(c.chartInks.size());
    form.extraSamples = c.extraSamples;
    form.compression = COMPRESSION_ADOBE_DEFLATE;
    form.rowsPerStrip = 2;
    form.xResolution = 360.0F;
    form.yResolution = 180.0F;
    form.background = c.chartPixel;
    const fs::path chart = dir.path() / "chart.tif";
    const fs::path out = dir.path() / "out.tif";
    test::WriteTiff(chart, form);

    ASSERT_EQ(WriteChartForPrintData(chart, c.chartInks, c.readInks, out), kCoreOK);
    const auto image = test::ReadTiff(out);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 7U);
    EXPECT_EQ(image->length, 5U);
    EXPECT_EQ(image->bits, 8);
    EXPECT_EQ(image->samples, c.readInks.size());
    EXPECT_EQ(image->xResolution, 360.0F);
    EXPECT_EQ(image->yResolution, 180.0F);
    for (uint32_t y = 0; y < 5; ++y) {
        for (uint32_t x = 0; x < 7; ++x) {
            ASSERT_EQ(image->Pixel(x, y), c.expected) << "pixel " << x << ", " << y;
        }
    }
    // The copy is separated colour with its channels after the fourth as extra samples, and
    // keeps the chart's compression.
    TIFF* tif = TIFFOpen(out.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    uint16_t photometric = 0, compression = 0, extras = 0;
    uint16_t* kinds = nullptr;
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extras, &kinds);
    TIFFClose(tif);
    EXPECT_EQ(photometric, PHOTOMETRIC_SEPARATED);
    EXPECT_EQ(compression, COMPRESSION_ADOBE_DEFLATE);
    EXPECT_EQ(extras, c.readInks.size() > 4 ? c.readInks.size() - 4 : 0);
}

INSTANTIATE_TEST_SUITE_P(Charts, PrintDataChartLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    test::TiffForm form;
    std::vector<int32_t> chartInks;
    std::vector<int32_t> readInks;
    CoreCode expected;
};

test::TiffForm Form(uint16_t samples, uint16_t bits = 8,
                    uint16_t photometric = PHOTOMETRIC_SEPARATED) {
    test::TiffForm f;
    f.width = 4;
    f.length = 3;
    f.samples = samples;
    f.bits = bits;
    f.photometric = photometric;
    f.extraSamples = samples > 4 ? samples - 4 : 0;
    return f;
}

TEST(PrintDataChart, RefusesAChartOfAnotherFormAndLeavesNoCopy) {
    const RefusalCase cases[] = {
        {"one channel fewer than inks", Form(5), {0, 1, 2, 3, 4, 5}, kEightInks, kChartInvalid},
        {"one channel more than inks", Form(6), {0, 1, 2, 3, 4}, kEightInks, kChartInvalid},
        {"16 bits", Form(6, 16), {0, 1, 2, 3, 4, 5}, kEightInks, kChartInvalid},
        {"RGB", Form(3, 8, PHOTOMETRIC_RGB), {1, 2, 3}, kEightInks, kChartInvalid},
        {"no read channels", Form(6), {0, 1, 2, 3, 4, 5}, {}, kChartInvalid},
        {"seventeen read channels", Form(6), {0, 1, 2, 3, 4, 5},
         std::vector<int32_t>(17, 1), kChartInvalid},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScratchDir dir{"hl-print-chart"};
        const fs::path chart = dir.path() / "chart.tif";
        const fs::path out = dir.path() / "out.tif";
        test::WriteTiff(chart, c.form);
        EXPECT_EQ(WriteChartForPrintData(chart, c.chartInks, c.readInks, out), c.expected);
        EXPECT_FALSE(fs::exists(out));
    }
    test::ScratchDir dir{"hl-print-chart"};
    EXPECT_EQ(WriteChartForPrintData(dir.path() / "none.tif", kEightInks, kEightInks,
                                     dir.path() / "out.tif"),
              kChartOpenFailed);
    EXPECT_FALSE(fs::exists(dir.path() / "out.tif"));
}

} // namespace
} // namespace hl
