// The chart composer: patch grids, colour order, frames, colour replacement, placed images, the
// record walk, and refusal of corrupt blocks.

#include "chart/MHLMakeTiff.h"

#include "ChartTestSupport.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace hl {
namespace {

using test::RecordPieces;
using test::TiffForm;
using test::TiffImage;

// Returns the values patch by patch, channels together: PatchColors(2, 4) gives {1, 0, 0, 0, 2, 0,
// 0, 0}. Numbering starts at 1 so that a painted patch can be told from canvas that still holds 0.
std::vector<int32_t> PatchColors(uint32_t patches, uint16_t channels) {
    std::vector<int32_t> v(std::size_t(patches) * channels, 0);
    for (uint32_t p = 0; p < patches; ++p) {
        v[std::size_t(p) * channels] = static_cast<int32_t>(p + 1); // channel 0 = patch number
    }
    return v;
}

// Grid of square, filled patches starting at the canvas origin. The line length and the count
// together give the number of lines: a line length of 2 with 6 patches makes 3 lines. Tests change
// single fields afterwards; switching m_usPatchUnit to millimetres, for example, turns the same
// size number into a length in millimetres.
SRectInfo PixelGrid(uint16_t lineLength, uint32_t count, double size, uint16_t channels) {
    SRectInfo rect;
    rect.m_usLineLength = lineLength;
    rect.m_ulPatchCount = count;
    rect.m_stStart = {kUnitPixel, 0, 0};
    rect.m_usPatchUnit = kUnitPixel;
    rect.m_dPatchWidth = size;
    rect.m_dPatchHeight = size;
    rect.m_usFillType = 1;
    rect.m_usStartDirection = 1;
    rect.m_usColorNum = channels;
    return rect;
}

class ComposerTest : public ::testing::Test {
protected:
    // The file goes into the scratch folder and replaces one of the same name. Compose writes its
    // canvas template under the default name, so an image to be placed on the canvas needs a name
    // of its own.
    std::filesystem::path Template(const TiffForm& form, const char* name = "template.tif") {
        const std::filesystem::path path = dir / name;
        test::WriteTiff(path, form);
        return path;
    }
    // Composes the records onto the template and reads the chart back.
    CoreCode Compose(const TiffForm& form, std::vector<RecordPieces> records,
                     std::optional<TiffImage>* chart = nullptr, uint16_t extend = 0) {
        // Each call writes to the same output path, so a chart from an earlier call in the same
        // test is still there when a later call is refused. A test that checks for a missing chart
        // has to remove the old one first.
        SDataHeader header = test::MakeHeader(Template(form), out);
        header.m_usExtend = extend;
        if (!records.empty()) {
            EXPECT_EQ(test::BuildBlock(header, std::move(records)), 0);
        }
        CMHLMakeTiff composer;
        const CoreCode code = composer.MakeTiff(header);
        // MakeTiff leaves the block to its caller, so it is released here whether composing
        // succeeded or not.
        std::free(header.m_pucData);
        if (chart != nullptr) {
            *chart = test::ReadTiff(out);
        }
        return code;
    }
    test::ScratchDir dir{"hl-composer"};
    std::filesystem::path out = dir / "chart.tif";
};

// One patch is 5 / 25.4 * 360 = 70.87 pixels wide. Each boundary is rounded from its distance to
// the grid start, so the fourth falls at 283.46, giving 283, and that patch is 70 wide instead of
// 71. Adding up rounded widths would put the last boundary at 355.
TEST_F(ComposerTest, FiveMillimetrePatchesAt360FallOnAbsoluteBoundaries) {
    TiffForm form;
    form.width = 400;
    form.length = 100;
    SRectInfo rect = PixelGrid(5, 5, 5.0, 4);
    rect.m_usPatchUnit = kUnitMillimetre;
    std::optional<TiffImage> chart;
    ASSERT_EQ(Compose(form, {test::RectRecord(rect, PatchColors(5, 4))}, &chart), kCoreOK);
    ASSERT_TRUE(chart.has_value());
    // Patch widths 71, 71, 71, 70, 71: boundaries at 71, 142, 213, 283, 354.
    const uint32_t starts[] = {0, 71, 142, 213, 283, 354};
    // Looking at the first and the last column of each patch catches a boundary that is off by one
    // in either direction.
    for (uint32_t p = 0; p < 5; ++p) {
        EXPECT_EQ(chart->At(starts[p], 10, 0), p + 1) << "patch " << p;
        EXPECT_EQ(chart->At(starts[p + 1] - 1, 10, 0), p + 1) << "patch " << p;
    }
    EXPECT_EQ(chart->At(354, 10, 0), 0U);
    EXPECT_EQ(chart->At(10, 70, 0), 1U);
    EXPECT_EQ(chart->At(10, 71, 0), 0U);
}

// With direction 1 the line length counts columns, with direction 0 it counts rows. In the second
// case 12 patches in lines of 3 make 3 rows by 4 columns; patch 1 belongs at the bottom left,
// which is row 2, column 0, so it ends up at index 2 * 4 + 0 = 8 of the expected list.
TEST(RearrangeGradData, TakesReadingOrderIntoGridOrder) {
    struct Case {
        const char* what;
        uint16_t lineLength, direction, orderX, orderY;
        std::vector<int32_t> expected; // grid order, rows top first
    } cases[] = {
        // 4 columns x 3 rows filled along rows, from the right: top row right to left.
        {"rows from the right", 4, 1, 1, 0, {4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9}},
        // 3 rows x 4 columns filled along columns, from the bottom: left column bottom to top.
        {"columns from the bottom", 3, 0, 0, 1, {3, 6, 9, 12, 2, 5, 8, 11, 1, 4, 7, 10}},
        {"already in grid order", 4, 1, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const Case& c : cases) {
        SRectInfo rect = PixelGrid(c.lineLength, 12, 10, 1);
        rect.m_usStartDirection = c.direction;
        rect.m_usOrderX = c.orderX;
        rect.m_usOrderY = c.orderY;
        // With a single channel the list holds just the patch numbers, so the result can be
        // compared directly with the expected order.
        std::vector<int32_t> values = PatchColors(12, 1);
        ASSERT_EQ(CMakeTiffFile::RearrangeGradData(rect, values), kCoreOK) << c.what;
        EXPECT_EQ(values, c.expected) << c.what;
    }
}

// A frame of 2 pixels on a 10 x 10 patch leaves the inner 6 x 6 pixels, columns and rows 2 to 7,
// as the template had them.
TEST_F(ComposerTest, FramePatchPaintsOnlyItsFrame) {
    TiffForm form;
    form.width = 20;
    form.length = 20;
    SRectInfo rect = PixelGrid(1, 1, 10, 4);
    rect.m_usFillType = 0;
    rect.m_ulFrameSize = 2;
    std::optional<TiffImage> chart;
    ASSERT_EQ(Compose(form, {test::RectRecord(rect, {200, 0, 0, 0})}, &chart), kCoreOK);
    for (uint32_t y = 0; y < 10; ++y) {
        for (uint32_t x = 0; x < 10; ++x) {
            const bool frame = y < 2 || y >= 8 || x < 2 || x >= 8;
            EXPECT_EQ(chart->At(x, y, 0), frame ? 200U : 0U) << x << "," << y;
        }
    }
}

TEST_F(ComposerTest, GridPastTheBottomIsCutOrEnlargesTheCanvas) {
    TiffForm form;
    form.width = 40;
    form.length = 25;
    SRectInfo rect = PixelGrid(2, 6, 10, 4); // 2 columns x 3 rows of 10 px: 30 rows
    std::optional<TiffImage> chart;
    // Every extend value but 1 draws without enlarging (0xFFFF too: no value means "draw nothing").
    for (const uint16_t extend : {0, 2, 0xFFFF}) {
        SCOPED_TRACE(extend);
        ASSERT_EQ(Compose(form, {test::RectRecord(rect, PatchColors(6, 4))}, &chart, extend),
                  kCoreOK);
        EXPECT_EQ(chart->length, 25U);
        // Row 24 is the last of the canvas and lies in the third patch row, which covers rows 20
        // to 29; column 15 is in the second patch column. That is patch 6, so a patch crossing the
        // edge is still drawn with the rows that fit.
        EXPECT_EQ(chart->At(15, 24, 0), 6U);
    }

    ASSERT_EQ(Compose(form, {test::RectRecord(rect, PatchColors(6, 4))}, &chart, 1), kCoreOK);
    EXPECT_EQ(chart->length, 30U);
    EXPECT_EQ(chart->At(15, 29, 0), 6U);

    // A grid that would make the chart longer than the largest page a job prints (A3+, 483 mm
    // at the template's 360 dpi: 6846 rows) is refused, and no chart is written.
    std::filesystem::remove(out);
    rect.m_dPatchHeight = 2300; // 3 rows: 6900
    EXPECT_EQ(Compose(form, {test::RectRecord(rect, PatchColors(6, 4))}, nullptr, 1),
              kChartLargerThanPage);
    // This proves something only because the chart of the preceding successful run was removed
    // above.
    EXPECT_FALSE(std::filesystem::exists(out));
}

// Table with one entry that changes channel 0 from one value to another within the given area. The
// other channels keep the defaults of SRepInfo, and the whole colour has to match for a pixel to
// be replaced.
SRepInfoTable Replacement(uint16_t channels, int32_t from, int32_t to, SMTFPoint at,
                          SMTFSize size) {
    SRepInfoTable table;
    table.m_usCount = 1;
    SRepInfo entry;
    entry.m_usResolutionX = entry.m_usResolutionY = 360;
    entry.m_stPoint = at;
    entry.m_stSize = size;
    entry.m_usColorNum = channels;
    entry.m_lFromColor[0] = from;
    entry.m_lToColor[0] = to;
    table.entries = {entry};
    return table;
}

// A size of -1 reaches from the start point to the template's edge, here 30 x 10 pixels from (20,
// 30). The sampling step of 3 lands exactly on row 30, the first one changed, and passes from
// column 18 to column 21 around the left boundary.
TEST_F(ComposerTest, ReplacementToTheTemplateEdgesChangesOnlyThatArea) {
    TiffForm form;
    form.width = 50;
    form.length = 40;
    form.background = {7, 0, 0, 0};
    const SRepInfoTable table = Replacement(4, 7, 99, {kUnitPixel, 20, 30}, {kUnitPixel, -1, -1});
    std::optional<TiffImage> chart;
    ASSERT_EQ(Compose(form, {test::RepTableRecord(table)}, &chart), kCoreOK);
    for (uint32_t y = 0; y < 40; y += 3) {
        for (uint32_t x = 0; x < 50; x += 3) {
            EXPECT_EQ(chart->At(x, y, 0), x >= 20 && y >= 30 ? 99U : 7U) << x << "," << y;
        }
    }

    SRepInfoTable beyond = table;
    // Indexes count from 0, so with one entry only index 0 exists.
    beyond.m_usIndex = 1; // equals the count
    EXPECT_EQ(Compose(form, {test::RepTableRecord(beyond)}), kChartInvalid);
}

// The magnification is the canvas resolution divided by the image resolution: 360 / 180 = 2, so 5
// x 5 pixels cover 10 x 10, from (10, 10) to (19, 19). With -1 as position the same square ends at
// the last pixel and covers 90 to 99.
TEST_F(ComposerTest, PlacedImagesAreMagnifiedOrRefused) {
    TiffForm canvasForm;
    canvasForm.samples = 6;
    canvasForm.extraSamples = 2;
    TiffForm logo;
    logo.width = 5;
    logo.length = 5;
    logo.xResolution = logo.yResolution = 180;
    logo.background = {11, 22, 33, 44};
    const std::filesystem::path logoPath = Template(logo, "logo.tif");
    SImageInfo image;
    image.m_stPoint = {kUnitPixel, 10, 10};
    std::optional<TiffImage> chart;
    ASSERT_EQ(Compose(canvasForm, {test::ImageRecord(image, logoPath.string())}, &chart), kCoreOK);
    // Half the canvas resolution: placed doubled, 10 x 10 pixels; the canvas's further
    // channels get 255.
    const std::vector<uint32_t> placed = {11, 22, 33, 44, 255, 255};
    for (uint16_t c = 0; c < 6; ++c) {
        EXPECT_EQ(chart->At(10, 10, c), placed[c]);
        EXPECT_EQ(chart->At(19, 19, c), placed[c]);
        EXPECT_EQ(chart->At(20, 20, c), 0U);
    }

    // Flush with the bottom-right corner.
    image.m_stPoint = {kUnitPixel, -1, -1};
    ASSERT_EQ(Compose(canvasForm, {test::ImageRecord(image, logoPath.string())}, &chart), kCoreOK);
    EXPECT_EQ(chart->At(99, 99, 0), 11U);
    EXPECT_EQ(chart->At(89, 89, 0), 0U);

    // 360 / 720 would need a factor of one half. Images are only magnified, so a horizontal
    // resolution above that of the canvas is refused even though the vertical one would fit.
    logo.xResolution = 720;
    const std::filesystem::path sharp = Template(logo, "sharp.tif");
    EXPECT_EQ(Compose(canvasForm, {test::ImageRecord(image, sharp.string())}), kChartImageMismatch);
    EXPECT_EQ(Compose(canvasForm, {test::ImageRecord(image, "")}), kCoreOK); // no path: skipped
}

TEST_F(ComposerTest, AnotherRecordKindEndsTheDrawingAndTheChartIsStillWritten) {
    TiffForm form;
    RecordPieces unknown;
    unknown.head = std::vector<uint8_t>(6, 0);
    // The first two bytes of a record hold its kind, low byte first. Kind 7 is none that the walk
    // draws, so the walk stops there without an error and the 50 x 50 patch behind it must leave
    // no trace.
    StoreLE16(unknown.head.data(), 7);
    SRectInfo rect = PixelGrid(1, 1, 10, 4);
    std::optional<TiffImage> chart;
    ASSERT_EQ(Compose(form,
                      {test::RectRecord(rect, {5, 0, 0, 0}), unknown,
                       test::RectRecord(PixelGrid(1, 1, 50, 4), {6, 0, 0, 0})},
                      &chart),
              kCoreOK);
    EXPECT_EQ(chart->At(5, 5, 0), 5U);
    EXPECT_EQ(chart->At(30, 30, 0), 0U);
}

TEST_F(ComposerTest, HeaderWithoutABlockWritesTheMagnifiedTemplate) {
    TiffForm form;
    form.width = 10;
    form.length = 10;
    form.background = {1, 2, 3, 4};
    SDataHeader header = test::MakeHeader(Template(form), out);
    header.m_usMagnifyX = 2;
    header.m_usMagnifyY = 2;
    CMHLMakeTiff composer;
    ASSERT_EQ(composer.MakeTiff(header), kCoreOK);
    const std::optional<TiffImage> chart = test::ReadTiff(out);
    ASSERT_TRUE(chart.has_value());
    EXPECT_EQ(chart->width, 20U);
    EXPECT_EQ(chart->xResolution, 720);
    EXPECT_EQ(chart->At(19, 19, 3), 4U);
}

// A block from a plug-in that claims more than it holds, or whose chain does not move forward,
// is refused before anything is drawn; no chart is written.
TEST_F(ComposerTest, CorruptBlocksAreRefused) {
    TiffForm form;
    STextInfo text;
    text.m_usFontSize = 9;
    text.m_stPoint = {kUnitPixel, 0, 0};
    text.m_stSize = {kUnitPixel, 50, 20};
    text.m_usColorNum = 4;
    const std::vector<RecordPieces> good = {
        test::RectRecord(PixelGrid(1, 1, 10, 4), {5, 0, 0, 0}),
        test::TextRecord(text, "Chart"),
        test::RepTableRecord(Replacement(4, 0, 1, {kUnitPixel, 0, 0}, {kUnitPixel, 1, 1})),
    };
    // Offsets from the start of the block. The grid record has 74 bytes and four 32-bit colour
    // values, so the text record starts at 90; its 374 bytes and 6 bytes of string put the table
    // at 470. The corruptions below write at fixed distances from these, so a change to a record's
    // layout or to the sample records must be followed here.
    const std::size_t second = 74 + 16;         // the text record
    const std::size_t third = second + 374 + 6; // the table
    struct Case {
        const char* what;
        std::function<void(SDataHeader&)> corrupt;
    } cases[] = {
        {"text longer than the block",
         [&](SDataHeader& h) { StoreLE32(h.m_pucData + second + 370, 0x7FFFFFFF); }},
        {"colours beyond the block",
         [&](SDataHeader& h) { StoreLE32(h.m_pucData + 70, h.m_ulDataSize); }},
        {"colours short of the grid", [&](SDataHeader& h) { StoreLE32(h.m_pucData + 70, 4); }},
        {"table entries beyond the block",
         [&](SDataHeader& h) { StoreLE16(h.m_pucData + third + 8, 40); }},
        {"next record points back (a loop)",
         [&](SDataHeader& h) { StoreLE32(h.m_pucData + third + 2, second); }},
        {"next record inside the current one",
         [&](SDataHeader& h) { StoreLE32(h.m_pucData + 2, 10); }},
        {"next record past the block",
         [&](SDataHeader& h) { StoreLE32(h.m_pucData + second + 2, h.m_ulDataSize); }},
        {"block shorter than a record head", [&](SDataHeader& h) { h.m_ulDataSize = 4; }},
        {"size without a block",
         [&](SDataHeader& h) {
             // Freed here because the pointer is about to be cleared; the release at the end of
             // the loop then gets a null pointer, which free ignores.
             std::free(h.m_pucData);
             h.m_pucData = nullptr;
         }},
        {"block without a size", [&](SDataHeader& h) { h.m_ulDataSize = 0; }},
    };
    for (const Case& c : cases) {
        // Every case gets a newly built block, since the corruption is written into its bytes.
        SDataHeader header = test::MakeHeader(Template(form), out);
        ASSERT_EQ(test::BuildBlock(header, good), 0);
        c.corrupt(header);
        CMHLMakeTiff composer;
        EXPECT_EQ(composer.MakeTiff(header), kChartInvalid) << c.what;
        // No run has succeeded up to this point, so any chart found here comes from the refused
        // block. For that reason the good block is composed last.
        EXPECT_FALSE(std::filesystem::exists(out)) << c.what;
        std::free(header.m_pucData);
    }
    // The same block uncorrupted composes.
    EXPECT_EQ(Compose(form, good), kCoreOK);
}

} // namespace
} // namespace hl
