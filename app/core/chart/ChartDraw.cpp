// Drawing operations of the chart canvas: patch grids, colour replacement and placed images.
// Every operation works row by row on a copy of one canvas row.

#include "chart/MakeTiffFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace hl {

namespace {

// Goes through CalcPixel like PatchEdge, so that start points and patch edges are brought to whole
// pixels by the same routine. The resolution is passed as 0 because the value is already in
// pixels.
int32_t Trunc(double v) {
    return CalcPixel(v, kUnitPixel, 0.0);
}

// The grid as it lies on the canvas, with the reading direction already resolved. Both values are
// 0 when the line length is 0.
struct GridShape {
    uint32_t rows = 0;
    uint32_t columns = 0;
};

// A line of patches is a canvas row for start direction 1 and a canvas column otherwise. The
// division drops an incomplete last line: 50 patches in lines of 12 give 4 full lines, so the
// shape is 4 rows x 12 columns or 12 rows x 4 columns, and the last 2 patches are not drawn.
GridShape ShapeOf(const SRectInfo& rect) {
    const uint32_t across = rect.m_usLineLength;
    const uint32_t other = across == 0 ? 0 : rect.m_ulPatchCount / across;
    if (rect.m_usStartDirection == 1) {
        return {other, across};
    }
    return {across, other};
}

// Boundary of patch `index` (counted from the grid's first row or column) in gapless canvas
// pixels: taken from the absolute position so that rounding never accumulates.
int64_t PatchEdge(double size, uint16_t unit, double resolution, uint32_t index) {
    return CalcPixel(static_cast<double>(index) * size, unit, resolution);
}

} // namespace

// Brings the colours from reading order into row-by-row canvas order, which DrawRectangle relies
// on when it indexes them. In a grid of 12 rows and 4 columns read down the columns, value 13
// belongs to row 1, column 1 and moves to cell 5; with m_usOrderY at 1 the row is mirrored to 10
// and the cell is 41.
CoreCode CMakeTiffFile::RearrangeGradData(const SRectInfo& rect, std::vector<int32_t>& values) {
    const GridShape shape = ShapeOf(rect);
    const std::size_t channels = rect.m_usColorNum;
    const std::size_t patches = std::size_t{shape.rows} * shape.columns;
    if (rect.m_usStartDirection == 1 && rect.m_usOrderX != 1 && rect.m_usOrderY != 1) {
        return kCoreOK;
    }
    if (values.size() < patches * channels) {
        return kChartInvalid;
    }
    // A second buffer is needed because a value written in place could overwrite one that has not
    // been moved yet.
    std::vector<int32_t> grid;
    try {
        grid.assign(patches * channels, 0);
    } catch (const std::bad_alloc&) {
        return kCoreNoMemory;
    }
    for (std::size_t k = 0; k < patches; ++k) {
        std::size_t readRow = 0;
        std::size_t readColumn = 0;
        if (rect.m_usStartDirection == 1) {
            readRow = k / shape.columns;
            readColumn = k % shape.columns;
        } else {
            readColumn = k / shape.rows;
            readRow = k % shape.rows;
        }
        const std::size_t row = rect.m_usOrderY == 1 ? shape.rows - 1 - readRow : readRow;
        const std::size_t column =
            rect.m_usOrderX == 1 ? shape.columns - 1 - readColumn : readColumn;
        std::memcpy(grid.data() + (row * shape.columns + column) * channels,
                    values.data() + k * channels, channels * sizeof(int32_t));
    }
    std::copy(grid.begin(), grid.end(), values.begin());
    return kCoreOK;
}

// Paints the grid from the top down and clips it at the right and bottom edges of the canvas. The
// record is changed on the way: its start point is converted to pixels and its colours are put
// into grid order, so a second draw needs a freshly filled record.
CoreCode CMakeTiffFile::DrawRectangle(SRectInfo& rect) {
    const STiffAttribute& a = m_stDstAttr;
    // The size tests are written as !(x > 0) so that NaN is refused too. The colour count must
    // equal the canvas samples per pixel, because DrawRect1Line steps through the row by it.
    if (m_pucImage.empty() || rect.m_usLineLength == 0 || rect.m_ulPatchCount == 0 ||
        rect.m_stStart.m_usUnit > kUnitInch || rect.m_usPatchUnit > kUnitInch ||
        rect.m_stStart.m_dX < 0 || rect.m_stStart.m_dY < 0 || !(rect.m_dPatchWidth > 0) ||
        !(rect.m_dPatchHeight > 0) || rect.m_usColorNum == 0 || rect.m_ulColorSize == 0 ||
        (rect.m_usFillType != 1 && rect.m_ulFrameSize == 0) ||
        rect.m_usColorNum != a.m_usSamplesPerPixel) {
        return kChartInvalid;
    }
    const GridShape shape = ShapeOf(rect);
    const std::size_t channels = rect.m_usColorNum;
    // The colour values must cover every patch that is drawn.
    if (rect.colors.size() < std::size_t{shape.rows} * shape.columns * channels ||
        rect.m_ulColorSize / 4 < std::size_t{shape.rows} * shape.columns * channels) {
        return kChartInvalid;
    }

    CalcPointPixel(rect.m_stStart, a.m_fXResolution, a.m_fYResolution);
    if (const CoreCode code = RearrangeGradData(rect, rect.colors); code != kCoreOK) {
        return code;
    }
    if (const CoreCode code = PrepareMakeTiff(a); code != kCoreOK) {
        return code;
    }

    const double yRes = a.m_fYResolution;
    // Edges are counted from the first row of the whole chart and then shifted by y0. A part that
    // begins at row 20 therefore gets the same patch heights as those rows have in an undivided
    // chart.
    const int64_t y0 = PatchEdge(rect.m_dPatchHeight, rect.m_usPatchUnit, yRes, rect.m_usFirstRow);
    const int64_t startY = Trunc(rect.m_stStart.m_dY);
    const std::size_t scanline = static_cast<std::size_t>(a.m_lScanlineSize);
    std::vector<uint8_t> row;
    try {
        row.resize(scanline);
    } catch (const std::bad_alloc&) {
        return kCoreNoMemory;
    }

    // Gaps are kept in a separate sum so that they never enter the edge calculation. With a start
    // at 100, patches 10 pixels high and a gap of 2, the second patch begins at 110 + 2 = 112. Gap
    // rows are skipped, not painted, and keep what the canvas held.
    int64_t gapless = startY; // rows drawn so far, counted from the canvas top, without gaps
    int64_t gaps = 0;
    const int64_t frame = rect.m_ulFrameSize;
    for (uint32_t r = 0; r < shape.rows; ++r) {
        const int64_t end =
            startY +
            PatchEdge(rect.m_dPatchHeight, rect.m_usPatchUnit, yRes, rect.m_usFirstRow + r + 1) -
            y0;
        // Heights can differ by a pixel from patch to patch, because each is the distance to the
        // next absolute edge: four patches of 10.25 pixels end at 41, where four heights of 10
        // would end at 40. A patch smaller than a pixel can get height 0 and is then not drawn.
        const int64_t height = end - gapless;
        const int32_t* patchRow = rect.colors.data() + std::size_t{r} * shape.columns * channels;
        for (int64_t k = 0; k < height; ++k) {
            const int64_t canvasRow = gapless + gaps;
            if (canvasRow >= a.m_ulLength) {
                // A grid that reaches past the bottom is cut off there and still counts as
                // success.
                return kCoreOK;
            }
            // For a frame of 2 and a height of 10, rows 0, 1, 8 and 9 are painted across the full
            // patch, and rows 2 to 7 only at its left and right edges. A patch no higher than two
            // frames is filled completely.
            const bool paintAll = rect.m_usFillType == 1 || k < frame || k >= height - frame;
            if (canvasRow >= 0) {
                uint8_t* target =
                    m_pucImage.data() + static_cast<std::size_t>(canvasRow) * scanline;
                std::memcpy(row.data(), target, scanline);
                DrawRect1Line(row.data(), rect, paintAll, patchRow,
                              static_cast<int32_t>(shape.columns));
                std::memcpy(target, row.data(), scanline);
            }
            ++gapless;
        }
        if (height > 0) {
            gapless = std::max(gapless, end);
        }
        gaps += rect.m_usGapBottom;
    }
    return kCoreOK;
}

// The horizontal counterpart of the loop in DrawRectangle, with the same split into gapless
// position and gap sum. It draws one pixel row through all patches of a grid row, and paintAll
// tells whether this row belongs to a filled patch or to a top or bottom frame edge.
void CMakeTiffFile::DrawRect1Line(uint8_t* row, const SRectInfo& rect, bool paintAll,
                                  const int32_t* patchRowColors, int32_t columns) {
    const STiffAttribute& a = m_stDstAttr;
    const std::size_t pixelBytes = std::size_t{a.m_usBytesPerSample} * rect.m_usColorNum;
    const double xRes = a.m_fXResolution;
    const int64_t x0 =
        PatchEdge(rect.m_dPatchWidth, rect.m_usPatchUnit, xRes, rect.m_usFirstColumn);
    const int64_t startX = Trunc(rect.m_stStart.m_dX);
    const int64_t frame = rect.m_ulFrameSize;
    const auto channels = static_cast<uint8_t>(rect.m_usColorNum);
    const auto extras = static_cast<uint8_t>(a.m_usExtraSamples);
    int64_t gapless = startX;
    int64_t gaps = 0;
    for (int32_t c = 0; c < columns; ++c) {
        const int64_t end = startX +
                            PatchEdge(rect.m_dPatchWidth, rect.m_usPatchUnit, xRes,
                                      rect.m_usFirstColumn + static_cast<uint32_t>(c) + 1) -
                            x0;
        const int64_t width = end - gapless;
        const int32_t* colors = patchRowColors + std::size_t(c) * rect.m_usColorNum;
        for (int64_t j = 0; j < width; ++j) {
            const int64_t column = gapless + gaps;
            if (column >= a.m_ulWidth) {
                // Ends this pixel row only; DrawRectangle goes on with the next one.
                return;
            }
            if (column >= 0 && (paintAll || j < frame || j >= width - frame)) {
                m_pfnMakeColor(row + static_cast<std::size_t>(column) * pixelBytes, 0, channels,
                               extras, colors, 1);
            }
            ++gapless;
        }
        if (width > 0) {
            gapless = std::max(gapless, end);
        }
        gaps += rect.m_usGapRight;
    }
}

// --- Colour replacement -----------------------------------------------------------------------

CoreCode CMakeTiffFile::ReplaceColor(const SRepInfoTable& table) {
    const STiffAttribute& a = m_stDstAttr;
    if (m_pucImage.empty() || table.m_usCount == 0 || table.m_usCount <= table.m_usIndex ||
        table.entries.size() <= table.m_usIndex) {
        return kChartInvalid;
    }
    // A copy, because the conversions below overwrite the point and size while the table must keep
    // its own units.
    SRepInfo entry = table.entries[table.m_usIndex];
    if (entry.m_usResolutionX == 0 || entry.m_usResolutionY == 0 ||
        entry.m_stPoint.m_usUnit > kUnitInch || entry.m_stSize.m_usUnit > kUnitInch ||
        entry.m_stPoint.m_dX < 0 || entry.m_stPoint.m_dY < 0 ||
        Trunc(entry.m_stSize.m_dWidth) < -1 || Trunc(entry.m_stSize.m_dHeight) < -1 ||
        entry.m_stSize.m_dWidth == 0 || entry.m_stSize.m_dHeight == 0 || entry.m_usColorNum == 0 ||
        entry.m_usColorNum > kMaxRecordColors || entry.m_usColorNum != a.m_usSamplesPerPixel) {
        return kChartInvalid;
    }
    CalcPointPixel(entry.m_stPoint, a.m_fXResolution, a.m_fYResolution);
    CalcSizePixel(entry.m_stSize, a.m_fXResolution, a.m_fYResolution);
    const int32_t x = Trunc(entry.m_stPoint.m_dX);
    const int32_t y = Trunc(entry.m_stPoint.m_dY);
    // A size of -1 means up to the edge of the source image: with a source width of 1000 and x =
    // 200, the width becomes 800. A start beyond that edge gives a negative size, and the loops
    // then do nothing.
    if (entry.m_stSize.m_dWidth == -1) {
        entry.m_stSize.m_dWidth = static_cast<double>(m_stSrcAttr.m_ulWidth) - x;
    }
    if (entry.m_stSize.m_dHeight == -1) {
        entry.m_stSize.m_dHeight = static_cast<double>(m_stSrcAttr.m_ulLength) - y;
    }
    if (const CoreCode code = PrepareMakeTiff(a); code != kCoreOK) {
        return code;
    }
    const std::size_t scanline = static_cast<std::size_t>(a.m_lScanlineSize);
    std::vector<uint8_t> row;
    try {
        row.resize(scanline);
    } catch (const std::bad_alloc&) {
        return kCoreNoMemory;
    }
    const int64_t end = int64_t{y} + Trunc(entry.m_stSize.m_dHeight);
    const int32_t width = Trunc(entry.m_stSize.m_dWidth);
    // The guard has refused negative points, so only the lower edge needs clipping here;
    // Replace1Line clips the right one.
    for (int64_t r = y; r < end && r < a.m_ulLength; ++r) {
        uint8_t* target = m_pucImage.data() + static_cast<std::size_t>(r) * scanline;
        std::memcpy(row.data(), target, scanline);
        Replace1Line(row.data(), entry, x, width);
        std::memcpy(target, row.data(), scanline);
    }
    return kCoreOK;
}

// Changes a pixel only when m_pfnCompColor reports a match with 1; other pixels keep their bytes.
// The end is computed in 64 bits so that x + width cannot overflow before it is limited to the
// canvas width.
void CMakeTiffFile::Replace1Line(uint8_t* row, const SRepInfo& entry, int32_t x, int32_t width) {
    const STiffAttribute& a = m_stDstAttr;
    const std::size_t pixelBytes = PixelBytes();
    const auto channels = static_cast<uint8_t>(entry.m_usColorNum);
    const auto extras = static_cast<uint8_t>(a.m_usExtraSamples);
    const int64_t end = std::min<int64_t>(int64_t{x} + width, a.m_ulWidth);
    for (int64_t column = x; column < end; ++column) {
        uint8_t* pixel = row + static_cast<std::size_t>(column) * pixelBytes;
        if (m_pfnCompColor(pixel, channels, extras, entry.m_lFromColor) == 1) {
            m_pfnMakeColor(pixel, 0, channels, extras, entry.m_lToColor, 0);
        }
    }
}

// --- Placed images ------------------------------------------------------------------------------

CoreCode CMakeTiffFile::GetImageSize(const char* path, SMTFSize& size) {
    // Reads only the tags and converts the image size to canvas pixels: 300 pixels at 150 dpi
    // become 1200 on a 600 dpi canvas. The ratio stays fractional here, while GetAddImageData
    // rounds it down to a whole factor.
    if (path == nullptr) {
        return kChartInvalid;
    }
    STiffAttribute image;
    // These libtiff handlers are global to the process and are not restored afterwards.
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
    image.m_pTiff = TIFFOpen(path, "r");
    if (image.m_pTiff == nullptr) {
        return kChartOpenFailed;
    }
    CoreCode code = kCoreOK;
    // TIFFGetField is variadic and writes through the pointers without a type check, so the fields
    // must keep the types libtiff expects: 32-bit unsigned for the dimensions, float for the
    // resolutions.
    if (TIFFGetField(image.m_pTiff, TIFFTAG_IMAGEWIDTH, &image.m_ulWidth) != 1) {
        code = kChartNoWidth;
    } else if (TIFFGetField(image.m_pTiff, TIFFTAG_IMAGELENGTH, &image.m_ulLength) != 1) {
        code = kChartNoLength;
    } else if (TIFFGetField(image.m_pTiff, TIFFTAG_XRESOLUTION, &image.m_fXResolution) != 1 ||
               TIFFGetField(image.m_pTiff, TIFFTAG_YRESOLUTION, &image.m_fYResolution) != 1 ||
               !(image.m_fXResolution > 0) || !(image.m_fYResolution > 0)) {
        code = kChartNoResolution;
    }
    TiffClose(image);
    if (code != kCoreOK) {
        return code;
    }
    size.m_usUnit = kUnitPixel;
    size.m_dWidth =
        image.m_ulWidth * static_cast<double>(m_stDstAttr.m_fXResolution) / image.m_fXResolution;
    size.m_dHeight =
        image.m_ulLength * static_cast<double>(m_stDstAttr.m_fYResolution) / image.m_fYResolution;
    return kCoreOK;
}

CoreCode CMakeTiffFile::AddImage(SImageInfo& record) {
    const STiffAttribute& a = m_stDstAttr;
    if (m_pucImage.empty() || record.m_stPoint.m_usUnit > kUnitInch ||
        Trunc(record.m_stPoint.m_dX) < -1 || Trunc(record.m_stPoint.m_dY) < -1) {
        return kChartInvalid;
    }
    if (record.m_ulPathSize == 0) {
        return kChartNoImagePath;
    }
    CalcPointPixel(record.m_stPoint, a.m_fXResolution, a.m_fYResolution);

    STiffAttribute image;
    AddedImage added;
    const std::string path(record.path.c_str()); // up to the first NUL
    if (const CoreCode code = PrepareAddImage(path, image, added); code != kCoreOK) {
        return code;
    }

    double x = record.m_stPoint.m_dX;
    double y = record.m_stPoint.m_dY;
    // A coordinate of -1 aligns the image with the right or bottom edge: on a canvas 1000 wide, an
    // image magnified to 300 starts at 700. An image larger than the canvas gets a negative start
    // and is clipped below.
    if (x == -1) {
        x = static_cast<double>(a.m_ulWidth) - static_cast<double>(added.width);
    }
    if (y == -1) {
        y = static_cast<double>(a.m_ulLength) - static_cast<double>(added.length);
    }
    const int64_t left = Trunc(x);
    const int64_t top = Trunc(y);
    // The magnified columns [lo, hi) land on the canvas; only the source pixels under them are
    // magnified, one source row at a time, so that an image magnified far beyond the canvas
    // costs no more than a canvas row.
    const auto width = static_cast<int64_t>(added.width);
    // With left = -50, a magnified width of 300 and a canvas of 1000, lo is 50 and hi is 300. An
    // image wholly beside the canvas ends with hi equal to lo, which is a success without drawing.
    const int64_t lo = std::clamp<int64_t>(-left, 0, width);
    const int64_t hi = std::clamp<int64_t>(int64_t{a.m_ulWidth} - left, lo, width);
    if (hi == lo) {
        return kCoreOK;
    }
    // The first pixel is rounded down and the end up, so that partly visible source pixels are
    // included. For a factor of 4, lo = 50 and hi = 300 this gives pixels 12 to 74, or 252
    // magnified columns.
    const int64_t firstPixel = lo / added.fx;
    const int64_t endPixel = (hi + added.fx - 1) / added.fx;
    const std::size_t imagePixel =
        std::size_t{image.m_usSamplesPerPixel} * image.m_usBytesPerSample;
    std::vector<uint8_t> part;
    try {
        part.resize(static_cast<std::size_t>(endPixel - firstPixel) * added.fx * imagePixel);
    } catch (const std::bad_alloc&) {
        return kCoreNoMemory;
    }
    // Skips the hidden columns of the first source pixel, in the same example 50 - 12 * 4 = 2,
    // which leaves exactly the 250 columns that are drawn.
    const uint8_t* from =
        part.data() + static_cast<std::size_t>(lo - firstPixel * added.fx) * imagePixel;
    const std::size_t scanline = static_cast<std::size_t>(a.m_lScanlineSize);
    const std::size_t sourceScan = static_cast<std::size_t>(image.m_lScanlineSize);
    for (uint32_t r = 0; r < image.m_ulLength; ++r) {
        const int64_t rowTop = top + int64_t{r} * added.fy;
        const int64_t rowEnd = std::min<int64_t>(rowTop + added.fy, a.m_ulLength);
        if (rowEnd <= 0 || rowTop >= int64_t{a.m_ulLength}) {
            continue;
        }
        // One magnified row serves all fy canvas rows of this source row, so it is built once, and
        // only after rows outside the canvas have been skipped.
        ExpandX(added.rows.data() + r * sourceScan +
                    static_cast<std::size_t>(firstPixel) * imagePixel,
                static_cast<uint32_t>(endPixel - firstPixel), image.m_usSamplesPerPixel,
                image.m_usBytesPerSample, part.data(), added.fx);
        for (int64_t canvasRow = std::max<int64_t>(rowTop, 0); canvasRow < rowEnd; ++canvasRow) {
            // left + lo is never negative here: when left is below 0, lo makes up for it exactly.
            uint8_t* target = m_pucImage.data() + static_cast<std::size_t>(canvasRow) * scanline +
                              static_cast<std::size_t>(left + lo) * PixelBytes();
            m_pfnMakeImage(target, a.m_usSamplesPerPixel, static_cast<uint32_t>(hi - lo), from,
                           image.m_usSamplesPerPixel);
        }
    }
    return kCoreOK;
}

// Opens and checks the image, reads its rows (all of them, so that a row that cannot be read
// fails the image before anything is drawn) and works out its magnification to the canvas's
// resolution.
CoreCode CMakeTiffFile::PrepareAddImage(const std::string& path, STiffAttribute& image,
                                        AddedImage& added) {
    const STiffAttribute& a = m_stDstAttr;
    CoreCode code = TiffOpenAndCheck(path.c_str(), image);
    // An image may have fewer samples per pixel than the canvas but not more. A higher resolution
    // is refused because images are only enlarged, never reduced.
    if (code == kCoreOK &&
        (image.m_usPhotometric != a.m_usPhotometric ||
         image.m_usBitsPerSample != a.m_usBitsPerSample ||
         image.m_usSamplesPerPixel > a.m_usSamplesPerPixel || !(image.m_fXResolution > 0) ||
         !(image.m_fYResolution > 0) || image.m_fXResolution > a.m_fXResolution ||
         image.m_fYResolution > a.m_fYResolution)) {
        code = kChartImageMismatch;
    }
    if (code == kCoreOK) {
        // AddImage draws through this pointer later, so it has to be chosen for the image's bit
        // depth before PrepareAddImage returns.
        m_pfnMakeImage = image.m_usBitsPerSample == 8 ? &MakeImage8 : &MakeImage16;
        code = GetAddImageData(image, added);
    }
    // Also reached when opening or checking failed, so TiffClose must cope with that state.
    // AddImage still reads the length, sample layout and scanline size of the closed image, which
    // therefore have to survive the call.
    TiffClose(image);
    return code;
}

CoreCode CMakeTiffFile::GetAddImageData(const STiffAttribute& image, AddedImage& added) {
    const STiffAttribute& a = m_stDstAttr;
    // Whole factors only: 600 dpi over 250 dpi gives 2, not 2.4. The range check keeps the casts
    // to 16 bits exact and the factors at 1 or more, since AddImage divides by fx.
    const double fxReal = std::floor(a.m_fXResolution / image.m_fXResolution);
    const double fyReal = std::floor(a.m_fYResolution / image.m_fYResolution);
    if (fxReal < 1 || fyReal < 1 || fxReal > 65535 || fyReal > 65535) {
        return kChartImageMismatch;
    }
    added.fx = static_cast<uint16_t>(fxReal);
    added.fy = static_cast<uint16_t>(fyReal);
    const uint64_t inScan = static_cast<uint64_t>(image.m_lScanlineSize);
    const uint64_t outScan = inScan * added.fx;
    const uint64_t outLength = uint64_t{image.m_ulLength} * added.fy;
    // The limits of a magnified image that is held whole, kept for the same answers.
    if (outScan > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ||
        outScan * outLength > std::numeric_limits<uint32_t>::max()) {
        return kCoreNoMemory;
    }
    // Width and length describe the magnified image, but rows holds the source rows as read. An
    // image of 1000 x 500 with factors 2 and 3 reports 2000 x 1500 and stores 500 rows.
    added.width = uint64_t{image.m_ulWidth} * added.fx;
    added.length = outLength;
    try {
        added.rows.resize(static_cast<std::size_t>(inScan * image.m_ulLength));
    } catch (const std::bad_alloc&) {
        return kCoreNoMemory;
    }
    for (uint32_t r = 0; r < image.m_ulLength; ++r) {
        // Rows are read in ascending order because libtiff does not support free row access for
        // compressed images in general.
        if (TIFFReadScanline(image.m_pTiff, added.rows.data() + r * inScan, r, 0) < 0) {
            return kChartRowIO;
        }
    }
    return kCoreOK;
}

} // namespace hl
