#pragma once

// The chart canvas: a template TIFF held in memory, drawn on by the chart records and written
// out as the chart image.
//
// The canvas takes contiguous 8- or 16-bit images in RGB or separated colour with any number of
// extra samples. Colour values (one signed 32-bit value per channel) are stored as their low 8 or
// 16 bits; extra-sample channels store the complement (255 - v, or 65280 - v on 16 bits). White
// is 255 per colour channel in RGB and 0 in separated colour (65280 / 0 on 16 bits).
//
// Every operation answers a CoreCode (kCoreOK on success).

#include "CoreError.h"
#include "interfaces/ChartRecords.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tiffio.h>
#include <vector>

namespace hl {

// What the canvas knows about one TIFF image.
struct STiffAttribute {
    TIFF* m_pTiff = nullptr; // open file, else null
    uint16_t m_usPlanarConfig = 0;
    uint32_t m_ulWidth = 0;
    uint32_t m_ulLength = 0;
    uint16_t m_usBitsPerSample = 0;
    uint16_t m_usBytesPerSample = 0;
    uint16_t m_usSamplesPerPixel = 0; // extra samples included
    uint16_t m_usExtraSamples = 0;
    std::vector<uint16_t> m_pusExtraSamples; // the extra-sample kinds
    uint16_t m_usPhotometric = 0;            // 2 RGB, 5 separated
    uint16_t m_usCompression = 0;            // 1 none, 5 LZW, 8 Deflate
    uint32_t m_ulRowsPerStrip = 0;
    float m_fXResolution = 0.0F; // taken as pixels per inch
    float m_fYResolution = 0.0F;
    uint16_t m_usResolutionUnit = 0;
    uint64_t m_ulStripOffset = 0; // file offset of the first strip
    int32_t m_lScanlineSize = 0;
    // The pixels lie uncompressed in one run from m_ulStripOffset, in the host's byte order:
    // the template file can be copied and its pixel run overwritten in place.
    bool m_bPixelRunInPlace = false;
};

// Pixel writers and comparers chosen for the canvas's colour form and depth.
using MakeColorFn = void (*)(uint8_t* pixel, uint8_t level, uint8_t channels, uint8_t extraSamples,
                             const int32_t* values, uint16_t skip);
using CompColorFn = int (*)(const uint8_t* pixel, uint8_t channels, uint8_t extraSamples,
                            const int32_t* values);
using MakeImageFn = void (*)(uint8_t* canvas, uint16_t canvasChannels, uint32_t pixelCount,
                             const uint8_t* image, uint16_t imageChannels);

// Unit conversion to canvas pixels (truncated toward zero, saturated to the int range):
// millimetres value x resolution / 25.4 + 0.5, inches value x resolution + 0.5, pixels as given.
int32_t CalcPixel(double value, uint16_t unit, double resolution);
int32_t MilitoPixel(double millimetres, double resolution);
int32_t InchtoPixel(double inches, double resolution);
// Converts values above 0 to pixels and sets the unit to pixels; values of 0 or below (the -1
// markers) stay. Nothing when the unit already is pixels.
void CalcPointPixel(SMTFPoint& point, double xResolution, double yResolution);
void CalcSizePixel(SMTFSize& size, double xResolution, double yResolution);

// The colour writers: level 0 writes the values, 255 with skip 1 leaves the pixel, levels in
// between scale the values; without values they write white.
void MakeRGB8(uint8_t* pixel, uint8_t level, uint8_t channels, uint8_t extraSamples,
              const int32_t* values, uint16_t skip);
void MakeRGB16(uint8_t* pixel, uint8_t level, uint8_t channels, uint8_t extraSamples,
               const int32_t* values, uint16_t skip);
void MakeCMYK8(uint8_t* pixel, uint8_t level, uint8_t channels, uint8_t extraSamples,
               const int32_t* values, uint16_t skip);
void MakeCMYK16(uint8_t* pixel, uint8_t level, uint8_t channels, uint8_t extraSamples,
                const int32_t* values, uint16_t skip);
// 1 when the pixel holds exactly the stored form of the values, else 0.
int CompColor8(const uint8_t* pixel, uint8_t channels, uint8_t extraSamples, const int32_t* values);
int CompColor16(const uint8_t* pixel, uint8_t channels, uint8_t extraSamples,
                const int32_t* values);
// Image-row writers: copy the image's channels (up to the canvas's count) and fill the canvas's
// further channels with the full value (255 / 65535).
void MakeImage8(uint8_t* canvas, uint16_t canvasChannels, uint32_t pixelCount, const uint8_t* image,
                uint16_t imageChannels);
void MakeImage16(uint8_t* canvas, uint16_t canvasChannels, uint32_t pixelCount,
                 const uint8_t* image, uint16_t imageChannels);

// Writes each source pixel `factor` times side by side; kChartInvalid for a missing row or a factor
// below 1.
CoreCode ExpandX(const uint8_t* source, uint32_t pixelCount, uint16_t channels,
                 uint16_t bytesPerSample, uint8_t* destination, uint16_t factor);

// Reads a TIFF's attributes into attr (the file stays open in attr.m_pTiff; the caller closes it
// with TiffClose whatever the result). libtiff's warning and error handlers are switched off.
CoreCode TiffOpenAndCheck(const char* path, STiffAttribute& attr);
void TiffClose(STiffAttribute& attr);

// Writes a contiguous image of attr's size and form through libtiff: width, length, bits per
// sample, compression, samples per pixel, photometric, extra samples, planar configuration,
// resolutions and unit from attr, one row per strip; rowOf fills row r (attr's scanline size)
// and answers kCoreOK to go on. The file is written under a temporary name in its folder and
// renamed into place, so a failure leaves no file. Results: kCoreOK; rowOf's code; kChartRowIO
// when a row cannot be written; kChartOpenFailed; kChartDiskFull when the volume is full;
// kCoreNoMemory.
using TiffRowSource = std::function<CoreCode(uint32_t row, uint8_t* out)>;
CoreCode WriteTiffRows(const std::filesystem::path& path, const STiffAttribute& attr,
                       const TiffRowSource& rowOf);

// Free bytes on the volume holding the folder, or none when unknown.
using FreeSpaceQuery = std::function<std::optional<uint64_t>(const std::filesystem::path& folder)>;
std::optional<uint64_t> VolumeFreeSpace(const std::filesystem::path& folder);

class CMakeTiffFile {
public:
    CMakeTiffFile();
    virtual ~CMakeTiffFile();
    CMakeTiffFile(const CMakeTiffFile&) = delete;
    CMakeTiffFile& operator=(const CMakeTiffFile&) = delete;

    // Opens the template as a new canvas (starts from scratch when called again).
    CoreCode TiffOpen(const char* path);
    // 0 none, 1 LZW, 2 Deflate; kChartCompression for another kind (nothing changes).
    CoreCode SetCompression(uint16_t kind);
    // Writes the canvas: an unchanged, uncompressed canvas whose template keeps its pixels in one
    // run is written by copying the template and replacing the run (every tag survives);
    // otherwise through libtiff. The file is written under a temporary name in the output folder
    // and renamed into place, so a failed write leaves no partial chart.
    CoreCode TiffWrite(const char* path);

    // Magnifies by whole factors (each at least 1); the physical size stays.
    CoreCode ExpandImage(uint16_t xFactor, uint16_t yFactor);
    // Enlarges the canvas (new area white) so that the footprint fits; the old image keeps its
    // top-left corner. A position of -1 aligns the footprint to the far edge. The canvas grows at
    // most to the largest page a job prints, A3+ (329 x 483 mm) upright or turned, at the
    // canvas's resolution: a larger one is refused with kChartLargerThanPage (the canvas stays).
    CoreCode ExtentImage(SMTFPoint point, SMTFSize size);

    // Drawing operations.
    CoreCode DrawRectangle(SRectInfo& rect);
    CoreCode ReplaceColor(const SRepInfoTable& table);
    CoreCode AddImage(SImageInfo& image);
    CoreCode DrawString(STextInfo& text);

    // Text-box completion (a -1 in the box is measured from the rendered text).
    CoreCode CalcStrRect(STextInfo& text);
    CoreCode CalcRectHolizontal(STextInfo& text);
    CoreCode CalcRectVertical(STextInfo& text);

    // Extent of a TIFF image in canvas pixels (unit 0, not truncated).
    CoreCode GetImageSize(const char* path, SMTFSize& size);

    // Text size in canvas pixels: points x y resolution / 72.
    static double FontPixelSize(uint16_t points, double yResolution);

    // Chooses the colour writer and comparer for the attribute's colour form; kChartPhotometric
    // when unsupported.
    CoreCode PrepareMakeTiff(const STiffAttribute& attr);

    // Reorders patch colour values from reading order into grid order (rows top first, columns
    // left first). kCoreNoMemory when work memory cannot be had (values unchanged).
    static CoreCode RearrangeGradData(const SRectInfo& rect, std::vector<int32_t>& values);

    // Test seam: the free-space query used before writing through libtiff.
    void SetFreeSpaceQuery(FreeSpaceQuery query) { m_freeSpace = std::move(query); }

    // Read access for callers and tests.
    const STiffAttribute& SourceAttribute() const { return m_stSrcAttr; }
    const STiffAttribute& CanvasAttribute() const { return m_stDstAttr; }
    const std::vector<uint8_t>& Pixels() const { return m_pucImage; }
    uint32_t ImageSize() const { return m_ulImageSize; }
    bool Expanded() const { return m_usExpanded != 0; }

private:
    CoreCode CopyTiffData(STiffAttribute& attr);
    CoreCode TiffWriteFile(const std::filesystem::path& path);
    CoreCode TiffWriteLib(const std::filesystem::path& path);
    CoreCode MakeTextBMP(std::vector<uint8_t>& bitmap, uint32_t& bitmapWidth,
                         uint32_t& bitmapHeight, const STextInfo& text);
    void DrawString1Line(uint8_t* row, const STextInfo& text, const uint8_t* bitmapRow);
    void DrawRect1Line(uint8_t* row, const SRectInfo& rect, bool paintAll,
                       const int32_t* patchRowColors, int32_t columns);
    void Replace1Line(uint8_t* row, const SRepInfo& entry, int32_t x, int32_t width);
    // A placed image: its rows as read and its magnification to the canvas's resolution.
    struct AddedImage {
        std::vector<uint8_t> rows;
        uint16_t fx = 1;
        uint16_t fy = 1;
        uint64_t width = 0;  // magnified
        uint64_t length = 0; // magnified
    };
    CoreCode PrepareAddImage(const std::string& path, STiffAttribute& imageAttr, AddedImage& added);
    CoreCode GetAddImageData(const STiffAttribute& imageAttr, AddedImage& added);
    std::size_t PixelBytes() const;

    uint32_t m_ulImageSize = 0;
    std::vector<uint8_t> m_pucImage;
    STiffAttribute m_stSrcAttr;
    STiffAttribute m_stDstAttr;
    std::string m_pszSrcPath;
    uint16_t m_usExpanded = 0;
    CompColorFn m_pfnCompColor = nullptr;
    MakeColorFn m_pfnMakeColor = nullptr;
    MakeImageFn m_pfnMakeImage = nullptr;
    FreeSpaceQuery m_freeSpace;
};

} // namespace hl
