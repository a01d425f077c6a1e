// Chart text: measuring, rendering and rotation with Qt, and drawing text records on the canvas.

#include "chart/ChartText.h"

#include "ChartTestSupport.h"
#include "chart/MHLMakeTiff.h"
#include "support/TestSupport.h"

#include <cstring>
#include <gtest/gtest.h>

namespace hl {
namespace {

struct InkExtent {
    int64_t left = -1, top = -1, right = -1, bottom = -1; // inclusive; -1 without ink
};

InkExtent InkOf(const GreyBitmap& b) {
    InkExtent e;
    for (uint32_t y = 0; y < b.height; ++y) {
        for (uint32_t x = 0; x < b.width; ++x) {
            if (b.bytes[std::size_t(y) * b.width + x] == 255) {
                continue;
            }
            if (e.left < 0 || x < e.left) {
                e.left = x;
            }
            if (x > e.right) {
                e.right = x;
            }
            if (e.top < 0) {
                e.top = y;
            }
            e.bottom = y;
        }
    }
    return e;
}

TEST(GetBWBitmapSize, MeasuresInkFromTheLeftOrFromTheRight) {
    GreyBitmap b{10, 4, std::vector<uint8_t>(40, 255)};
    b.bytes[1 * 10 + 2] = 0;
    b.bytes[2 * 10 + 6] = 128;
    MeasureBox box{0, 0, 10, 4};
    GetBWBitmapSize(b, box, false);
    EXPECT_EQ(box.right, 7);
    EXPECT_EQ(box.bottom, 3);
    box = {0, 0, 10, 4};
    GetBWBitmapSize(b, box, true);
    EXPECT_EQ(box.right, 9); // one more than the pixels from column 2 to the row end
    GreyBitmap blank{10, 4, std::vector<uint8_t>(40, 255)};
    box = {0, 0, 10, 4};
    GetBWBitmapSize(blank, box, false);
    EXPECT_EQ(box.right, 0);
    EXPECT_EQ(box.bottom, 0);
}

TEST(MakeBitmapImage, RendersTextAndTurnsIt) {
    const std::optional<GreyBitmap> upright =
        MakeBitmapImage(0, 0, 200, 60, "HL 12", "", 40, false, 0);
    ASSERT_TRUE(upright.has_value());
    ASSERT_EQ(upright->width, 200U);
    ASSERT_EQ(upright->height, 60U);
    const InkExtent u = InkOf(*upright);
    ASSERT_GE(u.left, 0) << "no ink: is a font installed?";
    EXPECT_LT(u.left, 10);   // flush left
    EXPECT_LT(u.right, 150); // a short line
    EXPECT_LT(u.top, 20);    // at the top of the box

    const std::optional<GreyBitmap> flush =
        MakeBitmapImage(0, 0, 200, 60, "HL 12", "", 40, true, 0);
    ASSERT_TRUE(flush.has_value());
    EXPECT_GT(InkOf(*flush).right, 185);

    // 270 degrees: the line runs down the bitmap and its top faces right.
    const std::optional<GreyBitmap> down =
        MakeBitmapImage(0, 0, 200, 60, "HL 12", "", 40, false, 1);
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ(down->width, 60U);
    EXPECT_EQ(down->height, 200U);
    const InkExtent d = InkOf(*down);
    EXPECT_LT(d.top, 10);
    EXPECT_GT(d.right, 40);
    EXPECT_GT(d.left, 60 - 1 - u.bottom - 2);

    // 90 degrees: the line runs up the bitmap and its top faces left.
    const std::optional<GreyBitmap> up = MakeBitmapImage(0, 0, 200, 60, "HL 12", "", 40, false, 3);
    ASSERT_TRUE(up.has_value());
    const InkExtent v = InkOf(*up);
    EXPECT_GT(v.bottom, 190);
    EXPECT_LT(v.left, 20);

    EXPECT_FALSE(MakeBitmapImage(0, 0, 0, 60, "HL", "", 40, false, 0).has_value());
}

class TextCanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::TiffForm form;
        form.width = 300;
        form.length = 100;
        test::WriteTiff(dir / "t.tif", form);
        ASSERT_EQ(canvas.TiffOpen((dir / "t.tif").c_str()), kCoreOK);
    }
    static STextInfo Text(const std::string& line, SMTFPoint at, SMTFSize size) {
        STextInfo text;
        text.m_usFontSize = 20; // 100 px at 360 dpi
        text.m_stPoint = at;
        text.m_stSize = size;
        text.m_usColorNum = 4;
        text.m_lColor[3] = 255;
        text.m_ulStringSize = static_cast<uint32_t>(line.size());
        text.text = line;
        return text;
    }
    uint8_t Sample(uint32_t x, uint32_t y, uint16_t c) const {
        const STiffAttribute& a = canvas.CanvasAttribute();
        return canvas.Pixels()[(std::size_t(y) * a.m_ulWidth + x) * 4 + c];
    }
    test::ScratchDir dir{"hl-text"};
    CMakeTiffFile canvas;
};

TEST_F(TextCanvasTest, DrawsInkInTheTextColourInsideTheBoxOnly) {
    STextInfo text = Text("Chart", {kUnitPixel, 20, 10}, {kUnitPixel, 200, 40});
    text.m_usFontSize = 6; // 30 px
    ASSERT_EQ(canvas.DrawString(text), kCoreOK);
    bool full = false;
    for (uint32_t y = 0; y < 100; ++y) {
        for (uint32_t x = 0; x < 300; ++x) {
            const bool inside = x >= 20 && x < 220 && y >= 10 && y < 50;
            if (!inside) {
                ASSERT_EQ(Sample(x, y, 3), 0) << x << "," << y;
            }
            ASSERT_EQ(Sample(x, y, 0), 0);
            full = full || Sample(x, y, 3) == 255;
        }
    }
    EXPECT_TRUE(full);
}

TEST_F(TextCanvasTest, PaddedTextDrawsTheSame) {
    CMakeTiffFile other;
    ASSERT_EQ(other.TiffOpen((dir / "t.tif").c_str()), kCoreOK);
    STextInfo plain = Text("Chart", {kUnitPixel, 5, 5}, {kUnitPixel, 200, 40});
    STextInfo padded = Text(std::string("Chart\0", 6), {kUnitPixel, 5, 5}, {kUnitPixel, 200, 40});
    plain.m_usFontSize = padded.m_usFontSize = 6;
    ASSERT_EQ(canvas.DrawString(plain), kCoreOK);
    ASSERT_EQ(other.DrawString(padded), kCoreOK);
    EXPECT_EQ(canvas.Pixels(), other.Pixels());
}

TEST_F(TextCanvasTest, CompletesBoxesFromTheTemplateEdges) {
    // Flush right to the template's right edge, measured width.
    STextInfo right = Text("Chart", {kUnitPixel, -1, 0}, {kUnitPixel, -1, 40});
    right.m_usArrangeX = 1;
    right.m_usFontSize = 6;
    ASSERT_EQ(canvas.CalcStrRect(right), kCoreOK);
    EXPECT_GT(right.m_stSize.m_dWidth, 30);
    EXPECT_LT(right.m_stSize.m_dWidth, 200);
    EXPECT_EQ(right.m_stPoint.m_dX + right.m_stSize.m_dWidth, 300);

    // Bottom-aligned box of 20 pixels.
    STextInfo bottom = Text("Chart", {kUnitPixel, 0, -1}, {kUnitPixel, 100, 20});
    bottom.m_usFontSize = 3;
    ASSERT_EQ(canvas.CalcStrRect(bottom), kCoreOK);
    EXPECT_EQ(bottom.m_stPoint.m_dY, 80);
    EXPECT_EQ(bottom.m_stSize.m_dHeight, 20);
}

TEST_F(TextCanvasTest, RefusesOrSkipsUnusableText) {
    STextInfo empty = Text("", {kUnitPixel, 0, 0}, {kUnitPixel, 100, 20});
    EXPECT_EQ(canvas.DrawString(empty), kChartEmptyText);
    STextInfo leftOfCanvas = Text("A", {kUnitPixel, -1, 0}, {kUnitPixel, 100, 20});
    EXPECT_EQ(canvas.DrawString(leftOfCanvas), kChartInvalid); // flush left needs x >= 0
    STextInfo wrongInks = Text("A", {kUnitPixel, 0, 0}, {kUnitPixel, 100, 20});
    wrongInks.m_usColorNum = 3;
    EXPECT_EQ(canvas.DrawString(wrongInks), kChartInvalid);

    // Blanks render no ink: measured 0 wide, then cannot be drawn.
    STextInfo blanks = Text("   ", {kUnitPixel, 0, 0}, {kUnitPixel, -1, 20});
    EXPECT_EQ(canvas.DrawString(blanks), kChartTextBitmap);
    CMHLMakeTiff composer;
    ASSERT_EQ(composer.Canvas().TiffOpen((dir / "t.tif").c_str()), kCoreOK);
    STextInfo blanks2 = Text("   ", {kUnitPixel, 0, 0}, {kUnitPixel, -1, 20});
    EXPECT_EQ(composer.MHLDrawString(blanks2, 1), kChartInvalid);
}

TEST_F(TextCanvasTest, BoxLargerThanTheCanvasIsRefused) {
    // The canvas is 300 x 100: a box wider or taller than its longer side cannot be real.
    STextInfo wide = Text("A", {kUnitPixel, 0, 0}, {kUnitPixel, 301, 20});
    STextInfo tall = Text("A", {kUnitPixel, 0, 0}, {kUnitPixel, 100, 2147483647.0});
    STextInfo fits = Text("A", {kUnitPixel, 0, 0}, {kUnitPixel, 300, 100});
    wide.m_usFontSize = tall.m_usFontSize = fits.m_usFontSize = 6;
    EXPECT_EQ(canvas.DrawString(wide), kChartInvalid);
    EXPECT_EQ(canvas.DrawString(tall), kChartInvalid);
    EXPECT_EQ(canvas.DrawString(fits), kCoreOK);
}

TEST_F(TextCanvasTest, BoxToBeMeasuredIsBoundedByTheCanvasBeforeRendering) {
    // Each box has a -1 to be measured, so the text is rendered into the box before drawing:
    // a box beyond the 300 x 100 canvas is refused before any image of its size is made.
    struct Case {
        const char* what;
        SMTFPoint at;
        SMTFSize size;
        uint16_t rotation;
        uint16_t arrangeX;
        CoreCode expected;
    };
    const Case cases[] = {
        {"measured width, huge height",
         {kUnitPixel, 0, 0},
         {kUnitPixel, -1, 2147483647.0},
         0,
         0,
         kChartInvalid},
        {"measured width, 400 rows",
         {kUnitPixel, 0, 0},
         {kUnitPixel, -1, 400},
         0,
         0,
         kChartInvalid},
        {"right edge far out, measured width",
         {kUnitPixel, 1e9, 0},
         {kUnitPixel, -1, 40},
         0,
         1,
         kChartInvalid},
        {"box below a top far above",
         {kUnitPixel, 0, -2e9},
         {kUnitPixel, 200, -1},
         0,
         0,
         kChartInvalid},
        // Turned text: its width runs along the canvas's 100 rows.
        {"turned, 200 long", {kUnitPixel, 0, 0}, {kUnitPixel, 200, -1}, 1, 0, kChartInvalid},
        {"turned, 100 long", {kUnitPixel, 0, 0}, {kUnitPixel, 100, -1}, 1, 0, kCoreOK},
        {"upright, whole canvas", {kUnitPixel, 0, 0}, {kUnitPixel, 300, -1}, 0, 0, kCoreOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        STextInfo text = Text("Chart", c.at, c.size);
        text.m_usFontSize = 6;
        text.m_usRotation = c.rotation;
        text.m_usArrangeX = c.arrangeX;
        EXPECT_EQ(canvas.CalcStrRect(text), c.expected);
    }
    // Drawn as a whole, and through the composer that completes the box before enlarging the
    // canvas: the same refusal, and the canvas keeps its size.
    STextInfo drawn = Text("Chart", {kUnitPixel, 0, 0}, {kUnitPixel, -1, 2147483647.0});
    drawn.m_usFontSize = 6;
    EXPECT_EQ(canvas.DrawString(drawn), kChartInvalid);
    CMHLMakeTiff composer;
    ASSERT_EQ(composer.Canvas().TiffOpen((dir / "t.tif").c_str()), kCoreOK);
    STextInfo extending = Text("Chart", {kUnitPixel, 0, 0}, {kUnitPixel, -1, 2147483647.0});
    extending.m_usFontSize = 6;
    EXPECT_EQ(composer.MHLDrawString(extending, 1), kChartInvalid);
    EXPECT_EQ(composer.Canvas().CanvasAttribute().m_ulLength, 100U);
}

TEST_F(TextCanvasTest, DrawnBoxIsNoLargerThanTheCanvasInItsOwnDirections) {
    // 300 wide and 100 long: a box of 300 x 300 is larger than the canvas even though no side
    // exceeds the canvas's longer side; turned text runs along the 100 rows.
    STextInfo square = Text("A", {kUnitPixel, 0, 0}, {kUnitPixel, 300, 300});
    STextInfo turnedLong = Text("A", {kUnitPixel, 0, 0}, {kUnitPixel, 300, 100});
    turnedLong.m_usRotation = 3;
    STextInfo turnedFits = Text("A", {kUnitPixel, 0, 0}, {kUnitPixel, 100, 300});
    turnedFits.m_usRotation = 3;
    square.m_usFontSize = turnedLong.m_usFontSize = turnedFits.m_usFontSize = 6;
    EXPECT_EQ(canvas.DrawString(square), kChartInvalid);
    EXPECT_EQ(canvas.DrawString(turnedLong), kChartInvalid);
    EXPECT_EQ(canvas.DrawString(turnedFits), kCoreOK);
}

TEST_F(TextCanvasTest, BoxAboveTheCanvasDrawsOnlyItsRowsInside) {
    CMakeTiffFile whole;
    ASSERT_EQ(whole.TiffOpen((dir / "t.tif").c_str()), kCoreOK);
    STextInfo above = Text("Chart", {kUnitPixel, 0, -10}, {kUnitPixel, 200, 40});
    STextInfo inside = Text("Chart", {kUnitPixel, 0, 0}, {kUnitPixel, 200, 40});
    above.m_usFontSize = inside.m_usFontSize = 6;
    ASSERT_EQ(canvas.DrawString(above), kCoreOK);
    ASSERT_EQ(whole.DrawString(inside), kCoreOK);
    const std::size_t scan = 300 * 4;
    for (std::size_t row = 0; row < 30; ++row) {
        EXPECT_EQ(std::memcmp(canvas.Pixels().data() + row * scan,
                              whole.Pixels().data() + (row + 10) * scan, scan),
                  0)
            << row;
    }
    for (std::size_t row = 30; row < 100; ++row) {
        for (std::size_t i = 0; i < scan; ++i) {
            ASSERT_EQ(canvas.Pixels()[row * scan + i], 0) << row;
        }
    }
}

} // namespace
} // namespace hl
