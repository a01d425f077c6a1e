// Chart text: rendering with Qt into an off-screen image, and the canvas's text drawing.

#include "chart/ChartText.h"

#include "chart/MakeTiffFile.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace hl {

namespace {

// Renders text with Qt into grey bitmaps and paints them into the canvas image. DrawString checks
// a text record, converts it to pixels, has CalcStrRect fill in position or size fields given as
// -1 by measuring a trial rendering, and then renders and turns the text through MakeTextBMP.
// DrawString1Line finally colours the canvas pixels row by row. The template's extents in
// m_stSrcAttr place open edges, while m_stDstAttr describes the canvas and limits what is drawn.
// Rendering needs a running QGuiApplication and fails without one.
int32_t Trunc(double v) {
    return CalcPixel(v, kUnitPixel, 0.0);
}

std::optional<QFont> SystemFont(int32_t pixelSize) {
    // Qt's font database needs the application object, and setPixelSize needs a size above 0, so
    // both are checked before any font is made.
    if (QGuiApplication::instance() == nullptr || pixelSize <= 0) {
        return std::nullopt;
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    return font;
}

// Draws the text black on white into a fresh w x h image, flush right when asked.
std::optional<QImage> RenderText(int32_t w, int32_t h, const std::string& text, int32_t pixelSize,
                                 bool flushRight) {
    if (w <= 0 || h <= 0) {
        return std::nullopt;
    }
    const std::optional<QFont> font = SystemFont(pixelSize);
    if (!font) {
        return std::nullopt;
    }
    QImage image(w, h, QImage::Format_RGB32);
    // QImage reports a failed allocation as a null image, which cannot be painted on.
    if (image.isNull()) {
        return std::nullopt;
    }
    image.fill(Qt::white);
    const QString line = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(*font);
    painter.setPen(Qt::black);
    const double textWidth = QFontMetricsF(*font).horizontalAdvance(line);
    int32_t offset = 0;
    // Flushing right is done by moving the start: a text of 120 pixels in an image of 300 starts
    // at 180. A text wider than the image starts at 0 and is wrapped.
    if (flushRight && w - textWidth >= 0) {
        offset = Trunc(w - textWidth);
    }
    // The rectangle shrinks by the offset so that it still ends at the image's right edge.
    // Alignment stays left within it, because the offset already does the flushing.
    painter.drawText(QRectF(offset, 0, w - offset, h),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, line);
    // Painting must be finished before the image leaves the function, as the painter works
    // directly on it.
    painter.end();
    return image;
}

} // namespace

std::optional<GreyBitmap> MakeBWBitmapData(const QImage* capture, uint32_t width, uint32_t height) {
    if (capture == nullptr || capture->isNull() || width == 0 || height == 0) {
        return std::nullopt;
    }
    GreyBitmap bitmap;
    try {
        // Starting from white means that parts the capture does not cover count as empty paper.
        // Rows follow each other without padding, so pixel x, y is at y * width + x.
        bitmap.bytes.assign(std::size_t{width} * height, 255);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    bitmap.width = width;
    bitmap.height = height;
    const uint32_t rows = std::min<uint32_t>(height, static_cast<uint32_t>(capture->height()));
    const uint32_t columns = std::min<uint32_t>(width, static_cast<uint32_t>(capture->width()));
    for (uint32_t y = 0; y < rows; ++y) {
        for (uint32_t x = 0; x < columns; ++x) {
            const QRgb p = capture->pixel(static_cast<int>(x), static_cast<int>(y));
            // The three channels are averaged, which evens out coloured edges from antialiasing:
            // 255, 255 and 0 give 170. Grey levels are kept, not reduced to pure black and white.
            bitmap.bytes[std::size_t{y} * width + x] =
                static_cast<uint8_t>((qRed(p) + qGreen(p) + qBlue(p)) / 3);
        }
    }
    return bitmap;
}

std::optional<GreyBitmap> MakeBitmapImage(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                          const std::string& text, const char* /*fontName*/,
                                          int32_t fontPixelSize, bool flushRight,
                                          uint16_t angleCode) {
    const int32_t w = right - left;
    const int32_t h = bottom - top;
    std::optional<QImage> upright = RenderText(w, h, text, fontPixelSize, flushRight);
    if (!upright) {
        return std::nullopt;
    }
    // Turned counter-clockwise by 270, 180 or 90 degrees (Qt's angles turn clockwise).
    double clockwise = 0;
    // Codes other than 1, 2 and 3 leave the text upright.
    if (angleCode == 1) {
        clockwise = 90;
    } else if (angleCode == 2) {
        clockwise = 180;
    } else if (angleCode == 3) {
        clockwise = 270;
    }
    const QImage turned =
        clockwise == 0 ? *upright : upright->transformed(QTransform().rotate(clockwise));
    // A quarter turn swaps the sides: a text of 100 x 20 comes back as a bitmap 20 wide and 100
    // high. Callers must read the size from the result, not from the box they passed.
    const bool across = angleCode == 1 || angleCode == 3;
    return MakeBWBitmapData(&turned, static_cast<uint32_t>(across ? h : w),
                            static_cast<uint32_t>(across ? w : h));
}

// The box is both input and result: it comes in with the edges of the trial area and leaves with
// right and bottom holding the measured width and height. Left and top are not changed, so callers
// pass them as 0.
int GetBWBitmapSize(const GreyBitmap& bitmap, MeasureBox& box, bool flushRight) {
    const int64_t rowLength = int64_t{box.right} - box.left;
    const int64_t rows = int64_t{box.bottom} - box.top;
    // The scan is held to the smaller of box and bitmap, so neither one can lead to reads outside
    // a bitmap row.
    const int64_t columns = std::min<int64_t>(rowLength, bitmap.width);
    int64_t width = 0;
    int64_t height = 0;
    for (int64_t y = std::min<int64_t>(rows, bitmap.height) - 1; y >= 0; --y) {
        const uint8_t* row = bitmap.bytes.data() + static_cast<std::size_t>(y) * bitmap.width;
        // For flush-right text the leftmost inked pixel decides the width, counted from the right
        // edge of the box. Otherwise the rightmost one does: ink up to column 70 gives 71. The
        // widest row wins.
        if (flushRight) {
            for (int64_t i = 0; i < columns; ++i) {
                if (row[i] != 255) {
                    width = std::max(width, rowLength - i + 1);
                    height = std::max(height, y + 1);
                    break;
                }
            }
        } else {
            for (int64_t i = columns - 1; i >= 0; --i) {
                if (row[i] != 255) {
                    width = std::max(width, i + 1);
                    height = std::max(height, y + 1);
                    break;
                }
            }
        }
    }
    // An area without ink yields 0 x 0. Blank rows above the text count towards the height, since
    // it is measured from the top of the box.
    box.right = static_cast<int32_t>(width);
    box.bottom = static_cast<int32_t>(height);
    return 1;
}

int GetTextBitmapSize(MeasureBox& box, const std::string& text, const char* /*fontName*/,
                      int32_t fontPixelSize, bool flushRight) {
    const int32_t w = box.right - box.left;
    const int32_t h = box.bottom - box.top;
    // Measuring means really rendering the text at the full box size, so the cost grows with the
    // box. A result of 0 stands for a failed rendering, not for an empty text.
    const std::optional<QImage> image = RenderText(w, h, text, fontPixelSize, flushRight);
    if (!image) {
        return 0;
    }
    const std::optional<GreyBitmap> grey =
        MakeBWBitmapData(&*image, static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    if (!grey) {
        return 0;
    }
    return GetBWBitmapSize(*grey, box, flushRight);
}

// --- The canvas's text drawing ------------------------------------------------------------------

double CMakeTiffFile::FontPixelSize(uint16_t points, double yResolution) {
    // A point is 1/72 inch: 9 points at 600 pixels per inch are 9 * 600 / 72 = 75 pixels.
    return points * yResolution / 72.0;
}

CoreCode CMakeTiffFile::CalcStrRect(STextInfo& text) {
    // A record whose four values are all 0 or above is already complete and is passed back
    // untouched, without measuring. Any negative value sends it through the completion below.
    if (Trunc(text.m_stPoint.m_dX) >= 0 && Trunc(text.m_stPoint.m_dY) >= 0 &&
        Trunc(text.m_stSize.m_dWidth) >= 0 && Trunc(text.m_stSize.m_dHeight) >= 0) {
        return kCoreOK;
    }
    CalcPointPixel(text.m_stPoint, m_stDstAttr.m_fXResolution, m_stDstAttr.m_fYResolution);
    CalcSizePixel(text.m_stSize, m_stDstAttr.m_fXResolution, m_stDstAttr.m_fYResolution);
    if (text.m_usRotation == 0 || text.m_usRotation == 2) {
        return CalcRectHolizontal(text);
    }
    return CalcRectVertical(text);
}

namespace {

// Whether a text box of width x height (in the text's own directions) fits the canvas's extent
// along and across the line of text. The text is rendered into an image of the box's size, so a
// box from a damaged block is refused before that image is made.
bool BoxFitsCanvas(int64_t width, int64_t height, int64_t canvasAlong, int64_t canvasAcross) {
    // Only the upper limit is tested. A zero or negative extent passes here and is refused later
    // by RenderText.
    return width <= canvasAlong && height <= canvasAcross;
}

// The completion shared by both directions: `along` and `across` are the template's extent
// along the line of text and across it, `canvasAlong` and `canvasAcross` the canvas's.
CoreCode CompleteTextBox(STextInfo& text, double along, double across, int64_t canvasAlong,
                         int64_t canvasAcross, bool flushRight, bool measureHeight,
                         int32_t fontPixelSize) {
    // These references write straight into the caller's record. The function first builds a trial
    // box with open fields stretched to the template's edge, then measures the text in it and
    // stores the final values.
    double& x = text.m_stPoint.m_dX;
    double& y = text.m_stPoint.m_dY;
    double& w = text.m_stSize.m_dWidth;
    double& h = text.m_stSize.m_dHeight;
    int64_t left = 0;
    int64_t right = 0;
    int64_t top = 0;
    int64_t bottom = 0;
    // With arrangement 1, x names the right edge. For an extent of 1000, x = -1 and w = 300 give a
    // box from 700 to 1000; an open width would let it start at 0.
    if (text.m_usArrangeX == 1) {
        right = x == -1 ? static_cast<int64_t>(along) : Trunc(x);
        left = w == -1 ? 0 : right - Trunc(w);
    } else {
        // Here x is the left edge and an open width reaches to the template's end: x = 200 in an
        // extent of 1000 gives a trial width of 800.
        left = Trunc(x);
        right = w == -1 ? static_cast<int64_t>(along) : left + Trunc(w);
    }
    // An open y places the box at the far edge of the template, so it grows backwards from there
    // by the given height.
    if (y == -1) {
        bottom = static_cast<int64_t>(across);
        top = h == -1 ? 0 : bottom - Trunc(h);
    } else {
        top = Trunc(y);
        bottom = h == -1 ? static_cast<int64_t>(across) : top + Trunc(h);
    }
    if (!BoxFitsCanvas(right - left, bottom - top, canvasAlong, canvasAcross)) {
        return kChartInvalid;
    }
    // Only the size matters for measuring, so the box is moved to the origin, as GetBWBitmapSize
    // expects.
    MeasureBox box{0, 0, static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top)};
    // Going through c_str() cuts the text at its first zero byte and so drops the padding stored
    // with it.
    const std::string line(text.text.c_str());
    if (GetTextBitmapSize(box, line, text.m_szFontName, fontPixelSize, flushRight) == 0) {
        return kChartTextBitmap;
    }
    if (w == -1) {
        w = box.right;
    }
    if (text.m_usArrangeX == 1) {
        if (x == -1) {
            x = along;
        }
        // From here on x is the left edge for both arrangements: a right edge of 1000 and a width
        // of 240 give 760. The width must be final by now, which is why it is filled in first.
        x = x - Trunc(w);
    }
    // With `measureHeight` the measured height replaces even a given one.
    if (h == -1 || measureHeight) {
        h = box.bottom;
    }
    if (y == -1) {
        // This needs the final height: an extent of 500 and a height of 80 put the top at 420.
        y = across - Trunc(h);
    }
    return kCoreOK;
}

} // namespace

CoreCode CMakeTiffFile::CalcRectHolizontal(STextInfo& text) {
    // The sides are exchanged for rotation 2 because the text is rendered upright and turned
    // afterwards: what is flush right before a half turn ends up on the left.
    const bool flushRight = (text.m_usRotation == 0 && text.m_usArrangeX == 1) ||
                            (text.m_usRotation == 2 && text.m_usArrangeX == 0);
    return CompleteTextBox(text, m_stSrcAttr.m_ulWidth, m_stSrcAttr.m_ulLength,
                           m_stDstAttr.m_ulWidth, m_stDstAttr.m_ulLength, flushRight,
                           text.m_usRotation == 2,
                           Trunc(FontPixelSize(text.m_usFontSize, m_stDstAttr.m_fYResolution)));
}

CoreCode CMakeTiffFile::CalcRectVertical(STextInfo& text) {
    const bool flushRight = (text.m_usRotation == 1 && text.m_usArrangeX == 1) ||
                            (text.m_usRotation == 3 && text.m_usArrangeX == 0);
    // The line of text runs along the canvas's length here, so length and width change places for
    // both template and canvas. Rotation 3 mirrors the flush side just as rotation 2 does for
    // horizontal text.
    return CompleteTextBox(text, m_stSrcAttr.m_ulLength, m_stSrcAttr.m_ulWidth,
                           m_stDstAttr.m_ulLength, m_stDstAttr.m_ulWidth, flushRight,
                           text.m_usRotation == 3,
                           Trunc(FontPixelSize(text.m_usFontSize, m_stDstAttr.m_fYResolution)));
}

CoreCode CMakeTiffFile::MakeTextBMP(std::vector<uint8_t>& bitmap, uint32_t& bitmapWidth,
                                    uint32_t& bitmapHeight, const STextInfo& text) {
    const std::string line(text.text.c_str());
    // A record can pass DrawString's size check and still be empty here, when its first byte is
    // zero.
    if (line.empty()) {
        return kChartEmptyText;
    }
    const uint16_t rotation = text.m_usRotation;
    // These cases must match the flush rules in CalcRectHolizontal and CalcRectVertical, otherwise
    // the text is drawn against a different edge than the one it was measured from.
    const bool flushRight = ((rotation == 0 || rotation == 1) && text.m_usArrangeX == 1) ||
                            ((rotation == 2 || rotation == 3) && text.m_usArrangeX == 0);
    const uint16_t angle = rotation >= 1 && rotation <= 3 ? rotation : 0;
    // The size is given in the text's own directions, before turning; for rotations 1 and 3 the
    // returned bitmap has the two swapped.
    std::optional<GreyBitmap> grey = MakeBitmapImage(
        0, 0, Trunc(text.m_stSize.m_dWidth), Trunc(text.m_stSize.m_dHeight), line,
        text.m_szFontName, Trunc(FontPixelSize(text.m_usFontSize, m_stDstAttr.m_fYResolution)),
        flushRight, angle);
    if (!grey) {
        return kChartTextBitmap;
    }
    bitmap = std::move(grey->bytes);
    bitmapWidth = grey->width;
    bitmapHeight = grey->height;
    return kCoreOK;
}

// The record is changed on the way: after a successful call it holds pixels and canvas directions,
// not the units it came with, so it should not be drawn a second time.
CoreCode CMakeTiffFile::DrawString(STextInfo& text) {
    const STiffAttribute& a = m_stDstAttr;
    const double x = text.m_stPoint.m_dX;
    if (m_pucImage.empty() || text.m_stPoint.m_usUnit > kUnitInch ||
        text.m_stSize.m_usUnit > kUnitInch) {
        return kChartInvalid;
    }
    // With arrangement 1, x is a right edge: -1 asks for the template's end, while 0 would leave
    // no room for text. As a left edge x may not be negative at all, so -1 is refused there.
    if (text.m_usArrangeX == 1 ? (Trunc(x) < -1 || x == 0) : x < 0) {
        return kChartInvalid;
    }
    // A width or height of -1 asks for measuring, while 0 can never hold text and is refused.
    if (text.m_usFontSize == 0 || Trunc(text.m_stSize.m_dWidth) < -1 ||
        Trunc(text.m_stSize.m_dHeight) < -1 || text.m_stSize.m_dWidth == 0 ||
        text.m_stSize.m_dHeight == 0 || text.m_usColorNum == 0 ||
        text.m_usColorNum > kMaxRecordColors) {
        return kChartInvalid;
    }
    if (text.m_ulStringSize == 0) {
        return kChartEmptyText;
    }
    // The record's colour count is later used as the channel count of each canvas pixel, so the
    // two must agree.
    if (text.m_usColorNum != a.m_usSamplesPerPixel) {
        return kChartInvalid;
    }

    // Conversion has to come before CalcStrRect, which compares and combines the values with
    // extents in pixels.
    CalcPointPixel(text.m_stPoint, a.m_fXResolution, a.m_fYResolution);
    CalcSizePixel(text.m_stSize, a.m_fXResolution, a.m_fYResolution);
    if (const CoreCode code = CalcStrRect(text); code != kCoreOK) {
        return code;
    }
    // A text box larger than the canvas (which an extending record has already grown to its
    // footprint) can only come from a damaged block; rendering it would only waste memory.
    const bool turned = text.m_usRotation == 1 || text.m_usRotation == 3;
    // CalcStrRect returns complete boxes without comparing them to the canvas, so this is the size
    // check for records that gave all four values.
    if (!BoxFitsCanvas(Trunc(text.m_stSize.m_dWidth), Trunc(text.m_stSize.m_dHeight),
                       turned ? a.m_ulLength : a.m_ulWidth, turned ? a.m_ulWidth : a.m_ulLength)) {
        return kChartInvalid;
    }
    std::vector<uint8_t> bitmap;
    uint32_t bitmapWidth = 0;
    uint32_t bitmapHeight = 0;
    if (const CoreCode code = MakeTextBMP(bitmap, bitmapWidth, bitmapHeight, text);
        code != kCoreOK) {
        return code;
    }
    // Up to here the box follows the direction of the text; now it is turned into canvas
    // directions. A point of 100, 20 with size 300 x 40 becomes 20, 100 with size 40 x 300, which
    // is also the shape of the turned bitmap.
    if (text.m_usRotation == 1 || text.m_usRotation == 3) {
        const double oldX = text.m_stPoint.m_dX;
        const double oldWidth = text.m_stSize.m_dWidth;
        text.m_stPoint.m_dX = text.m_stPoint.m_dY;
        text.m_stPoint.m_dY = Trunc(oldX);
        text.m_stSize.m_dWidth = text.m_stSize.m_dHeight;
        text.m_stSize.m_dHeight = Trunc(oldWidth);
    }
    if (const CoreCode code = PrepareMakeTiff(a); code != kCoreOK) {
        return code;
    }
    // The bitmap must cover the box it is painted into.
    if (Trunc(text.m_stSize.m_dWidth) != static_cast<int64_t>(bitmapWidth) ||
        Trunc(text.m_stSize.m_dHeight) != static_cast<int64_t>(bitmapHeight)) {
        // DrawString1Line counts columns by the box and never sees the bitmap's width, so a
        // narrower bitmap would be read past the end of its row.
        return kChartTextBitmap;
    }
    const std::size_t scanline = static_cast<std::size_t>(a.m_lScanlineSize);
    std::vector<uint8_t> row;
    try {
        row.resize(scanline);
    } catch (const std::bad_alloc&) {
        return kCoreNoMemory;
    }

    const double y = text.m_stPoint.m_dY;
    int64_t first = Trunc(y);
    int64_t last = first + Trunc(text.m_stSize.m_dHeight) - 1;
    std::size_t bitmapRow = 0;
    // A box that starts above the canvas loses its upper rows: with y = -10 and height 40, drawing
    // starts at bitmap row 10 and fills canvas rows 0 to 29.
    if (y < 0) {
        bitmapRow = static_cast<std::size_t>(-int64_t{Trunc(y)});
        first = 0;
        last = int64_t{Trunc(y + text.m_stSize.m_dHeight)} - 1;
    }
    // The extra limits cut off what hangs over the bottom of the canvas and keep the bitmap row
    // within the bitmap.
    for (int64_t r = first; r <= last && r < a.m_ulLength && bitmapRow < bitmapHeight;
         ++r, ++bitmapRow) {
        uint8_t* target = m_pucImage.data() + static_cast<std::size_t>(r) * scanline;
        // The row is copied out with its present content, so pixels beside the text box are
        // written back unchanged.
        std::memcpy(row.data(), target, scanline);
        DrawString1Line(row.data(), text, bitmap.data() + bitmapRow * bitmapWidth);
        std::memcpy(target, row.data(), scanline);
    }
    return kCoreOK;
}

void CMakeTiffFile::DrawString1Line(uint8_t* row, const STextInfo& text, const uint8_t* bitmapRow) {
    const STiffAttribute& a = m_stDstAttr;
    const double x = text.m_stPoint.m_dX;
    int64_t start = Trunc(x);
    int64_t count = Trunc(text.m_stSize.m_dWidth);
    if (x < 0) {
        // The part left of the canvas is not drawn.
        count = Trunc(x + text.m_stSize.m_dWidth);
        if (count <= 0) {
            return;
        }
        // A negative x arises when right-arranged text is wider than the room to its left: x = -50
        // with width 150 skips 50 bitmap columns and draws the other 100 from canvas column 0.
        bitmapRow += -int64_t{Trunc(x)};
        start = 0;
    }
    const std::size_t pixelBytes = PixelBytes();
    const auto channels = static_cast<uint8_t>(text.m_usColorNum);
    const auto extras = static_cast<uint8_t>(a.m_usExtraSamples);
    // Columns beyond the right edge are dropped; without this limit they would be written past the
    // end of the row buffer.
    for (int64_t i = 0; i < count && start + i < a.m_ulWidth; ++i) {
        // The grey value of one bitmap pixel goes in together with the record's colour; the
        // function behind the pointer turns the two into the canvas pixel's channels.
        m_pfnMakeColor(row + static_cast<std::size_t>(start + i) * pixelBytes, bitmapRow[i],
                       channels, extras, text.m_lColor, 1);
    }
}

} // namespace hl
