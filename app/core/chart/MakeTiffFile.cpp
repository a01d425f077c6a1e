// The chart canvas: opening the template, unit conversion, pixel writers, magnification,
// enlargement and writing the chart image.

#include "chart/MakeTiffFile.h"

#include "foundation/SafeFiles.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace hl {

namespace {

constexpr uint64_t kWriteReserve = 1048576; // spare bytes asked for beyond the pixels
// 65280 is 255 * 256, so an 8-bit level times 256 lands exactly on this scale.
constexpr uint16_t kFull16 = 65280;         // full value of a 16-bit sample

// Converting a double outside the range of int32_t is undefined behaviour, so out-of-range values
// are pinned to the nearest limit first.
int32_t Saturate(double v) {
    // NaN must be caught before the comparisons: they are all false for it, and it would reach the
    // cast.
    if (std::isnan(v)) {
        return 0;
    }
    if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(v); // truncation toward zero
}

// Samples sit in plain byte buffers, so they are copied bytewise instead of through a uint16_t
// pointer, which could break alignment and aliasing rules. The byte order is that of the machine.
void Store16(uint8_t* p, uint16_t v) {
    std::memcpy(p, &v, sizeof v);
}

uint16_t Load16(const uint8_t* p) {
    uint16_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

bool IsExtra(uint8_t channel, uint8_t channels, uint8_t extraSamples) {
    // Extra channels are the last ones of a pixel. With 5 channels and 1 extra sample, channel 4
    // is extra (4 + 1 >= 5) and channel 3 is not.
    return extraSamples > 0 && channel + extraSamples >= channels;
}

// One 8-bit writer for both colour forms; `white` is the colour channels' no-colour value and
// `extraFill` what extra channels get on partial levels.
void MakeColor8(uint8_t* pixel, uint8_t level, uint8_t channels, uint8_t extraSamples,
                const int32_t* values, uint16_t skip, uint8_t white, uint8_t extraFill) {
    // With skip set, an uncovered pixel keeps what the canvas already shows, so only the ink of a
    // shape is laid over the background.
    if (skip == 1 && level == 255) {
        return;
    }
    for (uint8_t i = 0; i < channels; ++i) {
        const bool extra = IsExtra(i, channels, extraSamples);
        // Without colour values the pixel is set to blank whatever the level; ExtentImage fills
        // its new area this way.
        if (values == nullptr) {
            pixel[i] = extra ? extraFill : white;
        } else if (level == 0) {
            // At full coverage an extra channel stores the complement of its value: 0 becomes 255
            // and 255 becomes 0. CompColor8 applies the same rule, so a pixel painted here is
            // found again by its colour values; the two must change together.
            pixel[i] = extra ? static_cast<uint8_t>(~values[i]) : static_cast<uint8_t>(values[i]);
        } else {
            pixel[i] = extra ? extraFill : static_cast<uint8_t>((values[i] / 255) * (255 - level));
        }
    }
}

void MakeColor16(uint8_t* pixel, uint8_t level, uint8_t channels, uint8_t extraSamples,
                 const int32_t* values, uint16_t skip, uint16_t white, uint16_t extraFill) {
    if (skip == 1 && level == 255) {
        return;
    }
    for (uint8_t i = 0; i < channels; ++i) {
        const bool extra = IsExtra(i, channels, extraSamples);
        uint16_t v = 0;
        if (values == nullptr) {
            v = extra ? extraFill : white;
        } else if (level == 0) {
            // The 16-bit complement is taken from 65280, not from 65535: a value of 0 is stored as
            // 65280 and 65280 as 0. CompColor16 expects the same.
            v = extra ? static_cast<uint16_t>(kFull16 - values[i])
                      : static_cast<uint16_t>(values[i]);
        } else {
            // Partial coverage on the 16-bit scale: full value times the uncovered share.
            v = extra ? extraFill
                      : static_cast<uint16_t>((values[i] / kFull16) * (255 - level) * 256);
        }
        Store16(pixel + 2 * i, v);
    }
}

// The most bytes one byte of compressed data can decode to: Deflate emits at most a 258-byte
// match per two bits; LZW at most 4096 bytes per code of at least 9 bits.
constexpr uint64_t kMaxDeflateExpansion = 258 * 4;
// 32768 / 9 is 3640 in integer arithmetic; the added 1 rounds the bound up to 3641, so it is not
// set too low.
constexpr uint64_t kMaxLzwExpansion = 4096 * 8 / 9 + 1;

// Whether the file can hold the pixels its header claims: every strip (or tile) lies inside the
// file, and together they hold the image's bytes (uncompressed) or can decode to them. Checked
// before the canvas is allocated, so a header claiming a huge image without its data costs
// nothing.
bool DataCoversImage(TIFF* tif, uint16_t compression, uint64_t imageBytes) {
    struct stat st {};
    // The size is taken from the descriptor libtiff holds, so it belongs to the file being read
    // even if the path now names another one.
    if (::fstat(TIFFFileno(tif), &st) != 0 || st.st_size < 0) {
        return false;
    }
    const auto fileSize = static_cast<uint64_t>(st.st_size);
    uint64_t* offsets = nullptr;
    uint64_t* counts = nullptr;
    // libtiff answers these two tags for tiled files as well, with the tile offsets and counts.
    // The arrays belong to the TIFF handle and must not be freed here.
    if (TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets) != 1 ||
        TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts) != 1 || offsets == nullptr ||
        counts == nullptr) {
        return false;
    }
    const uint32_t pieces = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    uint64_t stored = 0;
    for (uint32_t k = 0; k < pieces; ++k) {
        // The offset is tested first so that the subtraction cannot wrap. Adding offset and count
        // instead could overflow with 64-bit values from the file and let a bad piece through.
        if (offsets[k] > fileSize || counts[k] > fileSize - offsets[k]) {
            return false; // the piece runs past the end of the file
        }
        stored += counts[k]; // no overflow: each count is at most the file size
    }
    uint64_t expansion = 1;
    if (compression == COMPRESSION_ADOBE_DEFLATE) {
        expansion = kMaxDeflateExpansion;
    } else if (compression == COMPRESSION_LZW) {
        expansion = kMaxLzwExpansion;
    }
    // This is the image size divided by the expansion, rounded up; dividing avoids an overflow
    // that multiplying the stored size could cause. For 10000 image bytes under Deflate, 10000 /
    // 1032 is 9 with a remainder, so at least 10 stored bytes are required.
    return stored >= imageBytes / expansion + (imageBytes % expansion != 0 ? 1 : 0);
}

std::filesystem::path FolderOf(const std::filesystem::path& path) {
    std::filesystem::path folder = path.parent_path();
    // A bare file name has no parent path, and the free space query needs a folder that exists, so
    // the current one is named instead.
    return folder.empty() ? std::filesystem::path(".") : folder;
}

} // namespace

// --- Units ------------------------------------------------------------------------------------

int32_t CalcPixel(double value, uint16_t unit, double resolution) {
    switch (unit) {
    case kUnitMillimetre:
        return MilitoPixel(value, resolution);
    case kUnitInch:
        return InchtoPixel(value, resolution);
    // Pixels and unknown units pass through unscaled, with the fraction cut off rather than
    // rounded.
    default:
        return Saturate(value);
    }
}

int32_t MilitoPixel(double millimetres, double resolution) {
    // The resolution counts as pixels per inch, hence 25.4. Adding 0.5 before the truncation
    // rounds positive values to the nearest pixel: 10 mm at 300 gives 118.61 and so 118.
    return Saturate(millimetres * resolution / 25.4 + 0.5);
}

int32_t InchtoPixel(double inches, double resolution) {
    return Saturate(inches * resolution + 0.5);
}

void CalcPointPixel(SMTFPoint& point, double xResolution, double yResolution) {
    // Since the unit becomes pixels at the end, a second call on the same point returns here and
    // does not scale it again.
    if (point.m_usUnit == kUnitPixel) {
        return;
    }
    // Only positive coordinates are converted. The value -1 keeps its meaning as a marker, which
    // ExtentImage looks for after this call, and NaN also stays as it is for the later check to
    // find.
    if (point.m_dX > 0) {
        point.m_dX = CalcPixel(point.m_dX, point.m_usUnit, xResolution);
    }
    if (point.m_dY > 0) {
        point.m_dY = CalcPixel(point.m_dY, point.m_usUnit, yResolution);
    }
    point.m_usUnit = kUnitPixel;
}

void CalcSizePixel(SMTFSize& size, double xResolution, double yResolution) {
    if (size.m_usUnit == kUnitPixel) {
        return;
    }
    // As with points, zero, negative and NaN sizes are left alone while the unit still changes to
    // pixels.
    if (size.m_dWidth > 0) {
        size.m_dWidth = CalcPixel(size.m_dWidth, size.m_usUnit, xResolution);
    }
    if (size.m_dHeight > 0) {
        size.m_dHeight = CalcPixel(size.m_dHeight, size.m_usUnit, yResolution);
    }
    size.m_usUnit = kUnitPixel;
}

// --- Pixel writers ------------------------------------------------------------------------------

void MakeRGB8(uint8_t* pixel, uint8_t level, uint8_t channels, uint8_t extraSamples,
              const int32_t* values, uint16_t skip) {
    // In RGB a blank pixel has its colour channels full and its extra channels at 0.
    MakeColor8(pixel, level, channels, extraSamples, values, skip, 255, 0);
}

void MakeCMYK8(uint8_t* pixel, uint8_t level, uint8_t channels, uint8_t extraSamples,
               const int32_t* values, uint16_t skip) {
    // In CMYK the blank pixel is the reverse: no ink is 0, and extra channels get the full value.
    MakeColor8(pixel, level, channels, extraSamples, values, skip, 0, 255);
}

void MakeRGB16(uint8_t* pixel, uint8_t level, uint8_t channels, uint8_t extraSamples,
               const int32_t* values, uint16_t skip) {
    // The blank level is 65280, the top of the scale used for 16-bit colour values here.
    MakeColor16(pixel, level, channels, extraSamples, values, skip, kFull16, 0);
}

void MakeCMYK16(uint8_t* pixel, uint8_t level, uint8_t channels, uint8_t extraSamples,
                const int32_t* values, uint16_t skip) {
    MakeColor16(pixel, level, channels, extraSamples, values, skip, 0, kFull16);
}

int CompColor8(const uint8_t* pixel, uint8_t channels, uint8_t extraSamples,
               const int32_t* values) {
    for (uint8_t i = 0; i < channels; ++i) {
        // The expected bytes are those MakeColor8 writes at level 0, so a match means the pixel
        // has exactly this colour in each channel, the extra ones included; there is no tolerance.
        const uint8_t want = IsExtra(i, channels, extraSamples) ? static_cast<uint8_t>(~values[i])
                                                                : static_cast<uint8_t>(values[i]);
        if (pixel[i] != want) {
            return 0;
        }
    }
    return 1;
}

int CompColor16(const uint8_t* pixel, uint8_t channels, uint8_t extraSamples,
                const int32_t* values) {
    for (uint8_t i = 0; i < channels; ++i) {
        const uint16_t want = IsExtra(i, channels, extraSamples)
                                  ? static_cast<uint16_t>(kFull16 - values[i])
                                  : static_cast<uint16_t>(values[i]);
        // The index is doubled because the pixel is addressed in bytes and each sample takes two.
        if (Load16(pixel + 2 * i) != want) {
            return 0;
        }
    }
    return 1;
}

void MakeImage8(uint8_t* canvas, uint16_t canvasChannels, uint32_t pixelCount, const uint8_t* image,
                uint16_t imageChannels) {
    for (uint32_t p = 0; p < pixelCount; ++p) {
        for (uint16_t c = 0; c < canvasChannels; ++c) {
            // Channels the image lacks are filled with 255, and channels the canvas lacks are
            // dropped because the image pointer still moves by its own pixel size. A 3-channel
            // image on a 4-channel canvas thus gets 255 in the fourth channel.
            canvas[c] = c < imageChannels ? image[c] : 255;
        }
        canvas += canvasChannels;
        image += imageChannels;
    }
}

void MakeImage16(uint8_t* canvas, uint16_t canvasChannels, uint32_t pixelCount,
                 const uint8_t* image, uint16_t imageChannels) {
    for (uint32_t p = 0; p < pixelCount; ++p) {
        for (uint16_t c = 0; c < canvasChannels; ++c) {
            // Same rule as for 8 bits, with 65535 for a channel the image does not have.
            Store16(canvas + 2 * c, c < imageChannels ? Load16(image + 2 * c) : 65535);
        }
        canvas += 2 * canvasChannels;
        image += 2 * imageChannels;
    }
}

CoreCode ExpandX(const uint8_t* source, uint32_t pixelCount, uint16_t channels,
                 uint16_t bytesPerSample, uint8_t* destination, uint16_t factor) {
    // The caller must provide pixelCount * factor pixels at the destination, and the two buffers
    // must not overlap. Two pixels A and B with factor 3 come out as AAABBB.
    if (source == nullptr || destination == nullptr || factor < 1) {
        return kChartInvalid;
    }
    const std::size_t pixelBytes = std::size_t{channels} * bytesPerSample;
    for (uint32_t p = 0; p < pixelCount; ++p) {
        for (uint16_t f = 0; f < factor; ++f) {
            std::memcpy(destination, source, pixelBytes);
            destination += pixelBytes;
        }
        source += pixelBytes;
    }
    return kCoreOK;
}

// --- TIFF attributes ----------------------------------------------------------------------------

void TiffClose(STiffAttribute& attr) {
    // Clearing the handle makes repeated calls harmless, which TiffOpen and the destructor rely
    // on.
    if (attr.m_pTiff != nullptr) {
        TIFFClose(attr.m_pTiff);
        attr.m_pTiff = nullptr;
    }
}

CoreCode TiffOpenAndCheck(const char* path, STiffAttribute& attr) {
    if (path == nullptr) {
        return kChartInvalid;
    }
    // These handlers are process-wide settings of libtiff. With them off, it prints nothing, and
    // failures show only in the return codes.
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
    TIFF* tif = TIFFOpen(path, "r");
    if (tif == nullptr) {
        return kChartOpenFailed;
    }
    // The handle is stored before the first check, so on every later failure it is still open in
    // attr and the caller has to pass attr to TiffClose. TiffOpen does this on both outcomes.
    attr.m_pTiff = tif;

    if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &attr.m_ulWidth) != 1) {
        return kChartNoWidth;
    }
    if (TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &attr.m_ulLength) != 1) {
        return kChartNoLength;
    }
    if (TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &attr.m_ulRowsPerStrip) != 1) {
        return kChartNoRowsPerStrip;
    }
    if (TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &attr.m_usBitsPerSample) != 1) {
        return kChartBitsPerSample;
    }
    if (TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &attr.m_usSamplesPerPixel) != 1 ||
        attr.m_usSamplesPerPixel == 0) {
        return kChartSamplesPerPixel;
    }
    // The pixel writers and comparers exist for these two depths only.
    if (attr.m_usBitsPerSample != 8 && attr.m_usBitsPerSample != 16) {
        return kChartBitsPerSample;
    }
    attr.m_usBytesPerSample = static_cast<uint16_t>(attr.m_usBitsPerSample / 8);

    uint16_t extraCount = 0;
    uint16_t* extraKinds = nullptr;
    attr.m_pusExtraSamples.clear();
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds) == 1 &&
        extraKinds != nullptr) {
        // The array belongs to libtiff and goes away with the handle. It is copied because the
        // attributes outlive the open file and are used again when the output is written.
        attr.m_pusExtraSamples.assign(extraKinds, extraKinds + extraCount);
    } else {
        extraCount = 0;
    }
    // At least one colour channel must remain: 4 samples with 1 extra pass, 1 sample with 1 extra
    // does not.
    if (extraCount >= attr.m_usSamplesPerPixel) {
        return kChartSamplesPerPixel;
    }
    attr.m_usExtraSamples = extraCount;

    // Each compression accepted here needs a matching expansion bound in DataCoversImage; adding
    // one here alone would make compressed files fail the size check there.
    if (TIFFGetField(tif, TIFFTAG_COMPRESSION, &attr.m_usCompression) != 1 ||
        (attr.m_usCompression != COMPRESSION_NONE && attr.m_usCompression != COMPRESSION_LZW &&
         attr.m_usCompression != COMPRESSION_ADOBE_DEFLATE)) {
        return kChartCompression;
    }
    // These are the two colour forms PrepareMakeTiff has writers for.
    if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &attr.m_usPhotometric) != 1 ||
        (attr.m_usPhotometric != PHOTOMETRIC_RGB &&
         attr.m_usPhotometric != PHOTOMETRIC_SEPARATED)) {
        return kChartPhotometric;
    }
    // Pixels are addressed as interleaved samples throughout, so separate colour planes cannot be
    // handled.
    if (TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &attr.m_usPlanarConfig) != 1 ||
        attr.m_usPlanarConfig != PLANARCONFIG_CONTIG) {
        return kChartPlanarConfig;
    }
    // Both resolutions are required because they turn millimetres and inches into pixels.
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &attr.m_fXResolution) != 1 ||
        TIFFGetField(tif, TIFFTAG_YRESOLUTION, &attr.m_fYResolution) != 1) {
        return kChartNoResolution;
    }
    if (TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &attr.m_usResolutionUnit) != 1) {
        return kChartNoResolutionUnit;
    }

    uint64_t* offsets = nullptr;
    // Zero strips must be ruled out before the first offset is read.
    if (TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets) != 1 || offsets == nullptr ||
        TIFFNumberOfStrips(tif) == 0) {
        return kChartNoStripOffsets;
    }
    attr.m_ulStripOffset = offsets[0];

    const tmsize_t scanline = TIFFScanlineSize(tif);
    const uint64_t rowBytes =
        uint64_t{attr.m_ulWidth} * attr.m_usSamplesPerPixel * attr.m_usBytesPerSample;
    // Rows are later addressed by the scanline size and pixels by samples times bytes, so both
    // must describe the same row: 1000 pixels of 4 samples at 2 bytes make 8000. The upper limit
    // is there because the size is kept in 32 bits. It also keeps the product of row bytes and
    // length below within 64 bits.
    if (scanline <= 0 || static_cast<uint64_t>(scanline) != rowBytes ||
        scanline > std::numeric_limits<int32_t>::max()) {
        return kChartRowIO;
    }
    attr.m_lScanlineSize = static_cast<int32_t>(scanline);
    // Missing pixel data would only show as a failed row read, after the canvas was allocated.
    if (!DataCoversImage(tif, attr.m_usCompression, rowBytes * attr.m_ulLength)) {
        return kChartRowIO;
    }

    // Whether the pixel bytes lie uncompressed, strip after strip, in one run.
    attr.m_bPixelRunInPlace = false;
    uint64_t* counts = nullptr;
    // The canvas holds samples in the machine's byte order, so 16-bit data stored the other way
    // round cannot be overwritten in place; 8-bit data has no such issue. Tiles are excluded
    // because they do not store the image row after row.
    if (attr.m_usCompression == COMPRESSION_NONE &&
        (attr.m_usBytesPerSample == 1 || TIFFIsByteSwapped(tif) == 0) && !TIFFIsTiled(tif) &&
        TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts) == 1 && counts != nullptr) {
        const uint32_t strips = TIFFNumberOfStrips(tif);
        uint64_t total = 0;
        bool contiguous = true;
        for (uint32_t s = 0; s < strips && contiguous; ++s) {
            // Each strip has to begin where the one before it ended: if the first lies at 8 and
            // holds 6000 bytes, the second must start at 6008.
            if (offsets[s] != attr.m_ulStripOffset + total) {
                contiguous = false;
            }
            total += counts[s];
        }
        // The run must also have exactly the image's size, because TiffWriteFile replaces it with
        // a single copy of the canvas.
        attr.m_bPixelRunInPlace = contiguous && total == rowBytes * attr.m_ulLength;
    }
    return kCoreOK;
}

// --- Free space -------------------------------------------------------------------------------

std::optional<uint64_t> VolumeFreeSpace(const std::filesystem::path& folder) {
    struct statvfs info {};
    // A failed query gives no value rather than 0, so that callers can tell an unknown amount from
    // a full volume.
    if (::statvfs(folder.c_str(), &info) != 0) {
        return std::nullopt;
    }
    uint64_t bytes = 0;
    // f_bavail counts the blocks an unprivileged process may use, in units of f_frsize. A product
    // beyond 64 bits is reported as the largest value, which passes as enough space instead of
    // wrapping to a small number.
    if (__builtin_mul_overflow(static_cast<uint64_t>(info.f_bavail),
                               static_cast<uint64_t>(info.f_frsize), &bytes)) {
        return std::numeric_limits<uint64_t>::max();
    }
    return bytes;
}

// --- The canvas ---------------------------------------------------------------------------------

CMakeTiffFile::CMakeTiffFile() : m_freeSpace(&VolumeFreeSpace) {}

CMakeTiffFile::~CMakeTiffFile() {
    TiffClose(m_stSrcAttr);
    TiffClose(m_stDstAttr);
}

std::size_t CMakeTiffFile::PixelBytes() const {
    // This is the distance in bytes from one pixel to the next on the canvas: 4 samples of 16 bits
    // make 8.
    return std::size_t{m_stDstAttr.m_usSamplesPerPixel} * m_stDstAttr.m_usBytesPerSample;
}

CoreCode CMakeTiffFile::TiffOpen(const char* path) {
    // The old canvas is dropped before anything can fail. After a failed open it is therefore
    // empty, and ExpandImage with real factors, ExtentImage past its first test and TiffWrite all
    // refuse to work on it.
    m_pucImage.clear();
    m_pucImage.shrink_to_fit();
    m_pszSrcPath.clear();
    m_ulImageSize = 0;
    m_usExpanded = 0;
    if (path == nullptr) {
        return kChartInvalid;
    }
    try {
        // The path is kept because TiffWriteFile reads the template a second time.
        m_pszSrcPath = path;
    } catch (const std::bad_alloc&) {
        return kCoreNoMemory;
    }
    // The handles must be closed before the attributes are reset below, which would otherwise lose
    // them and leak the open files.
    TiffClose(m_stSrcAttr);
    TiffClose(m_stDstAttr);
    m_stSrcAttr = STiffAttribute{};
    m_stDstAttr = STiffAttribute{};

    CoreCode code = TiffOpenAndCheck(path, m_stSrcAttr);
    if (code == kCoreOK) {
        m_stDstAttr = m_stSrcAttr;
        // The output starts with the template's attributes but must not share its handle, or the
        // same TIFF would be closed twice.
        m_stDstAttr.m_pTiff = nullptr;
        const uint64_t size =
            uint64_t{m_stSrcAttr.m_ulLength} * static_cast<uint64_t>(m_stSrcAttr.m_lScanlineSize);
        // The canvas size is kept in 32 bits, so a larger image is refused as if memory had run
        // out.
        if (size > std::numeric_limits<uint32_t>::max()) {
            code = kCoreNoMemory;
        } else {
            try {
                m_pucImage.assign(static_cast<std::size_t>(size), 0);
                m_ulImageSize = static_cast<uint32_t>(size);
                code = CopyTiffData(m_stSrcAttr);
            } catch (const std::bad_alloc&) {
                code = kCoreNoMemory;
            }
            // A read that failed part of the way leaves a half-filled canvas, which is discarded
            // so that it cannot be drawn on or written.
            if (code != kCoreOK) {
                m_pucImage.clear();
                m_ulImageSize = 0;
            }
        }
    }
    // Only the handle is given up. The source attributes stay, because TiffWrite compares them
    // with the output's.
    TiffClose(m_stSrcAttr);
    return code;
}

CoreCode CMakeTiffFile::CopyTiffData(STiffAttribute& attr) {
    const std::size_t scanline = static_cast<std::size_t>(attr.m_lScanlineSize);
    for (uint32_t row = 0; row < attr.m_ulLength; ++row) {
        // Rows are read from top to bottom, the order in which compressed strips decode. libtiff
        // refuses scanline reads on tiled files, so such a template ends here with a row error.
        if (TIFFReadScanline(attr.m_pTiff, m_pucImage.data() + row * scanline, row, 0) < 0) {
            return kChartRowIO;
        }
    }
    return kCoreOK;
}

// Only the output attributes change, and an unknown kind leaves them untouched. The choice also
// decides in TiffWrite whether the template's bytes can be reused.
CoreCode CMakeTiffFile::SetCompression(uint16_t kind) {
    switch (kind) {
    case 0:
        m_stDstAttr.m_usCompression = COMPRESSION_NONE;
        return kCoreOK;
    case 1:
        m_stDstAttr.m_usCompression = COMPRESSION_LZW;
        return kCoreOK;
    case 2:
        m_stDstAttr.m_usCompression = COMPRESSION_ADOBE_DEFLATE;
        return kCoreOK;
    default:
        return kChartCompression;
    }
}

// This picks the pixel functions by colour form and depth. It has to run before either function
// pointer is called, as ExtentImage does before filling its new canvas.
CoreCode CMakeTiffFile::PrepareMakeTiff(const STiffAttribute& attr) {
    const bool eight = attr.m_usBitsPerSample == 8;
    if (attr.m_usPhotometric == PHOTOMETRIC_RGB) {
        m_pfnMakeColor = eight ? &MakeRGB8 : &MakeRGB16;
    } else if (attr.m_usPhotometric == PHOTOMETRIC_SEPARATED) {
        m_pfnMakeColor = eight ? &MakeCMYK8 : &MakeCMYK16;
    } else {
        return kChartPhotometric;
    }
    m_pfnCompColor = eight ? &CompColor8 : &CompColor16;
    return kCoreOK;
}

CoreCode CMakeTiffFile::ExpandImage(uint16_t xFactor, uint16_t yFactor) {
    if (xFactor < 1 || yFactor < 1) {
        return kChartInvalid;
    }
    // Factors of 1 return before the expanded mark is set, so an unmagnified chart can still be
    // written by replacing the pixels in the template.
    if (xFactor == 1 && yFactor == 1) {
        return kCoreOK;
    }
    if (m_pucImage.empty()) {
        return kChartInvalid;
    }
    // The arithmetic is done in 64 bits. The present image has fewer than 2^32 bytes and each
    // factor is at most 65535, so the new size cannot overflow before it is checked.
    const uint64_t oldScan = static_cast<uint64_t>(m_stDstAttr.m_lScanlineSize);
    const uint64_t newScan = oldScan * xFactor;
    const uint64_t newLength = uint64_t{m_stDstAttr.m_ulLength} * yFactor;
    const uint64_t newWidth = uint64_t{m_stDstAttr.m_ulWidth} * xFactor;
    const uint64_t newSize = newScan * newLength;
    if (newSize > std::numeric_limits<uint32_t>::max() ||
        newScan > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        return kCoreNoMemory;
    }
    // The enlarged image is built aside and swapped in at the end, so a failure up to here leaves
    // the canvas unchanged.
    std::vector<uint8_t> pixels;
    try {
        pixels.assign(static_cast<std::size_t>(newSize), 0);
    } catch (const std::bad_alloc&) {
        return kCoreNoMemory;
    }
    for (uint32_t row = 0; row < m_stDstAttr.m_ulLength; ++row) {
        // Source row 2 with a vertical factor of 3 fills output rows 6 to 8: the first is
        // stretched sideways by ExpandX and the others are copied from it.
        uint8_t* first = pixels.data() + uint64_t{row} * yFactor * newScan;
        ExpandX(m_pucImage.data() + row * oldScan, m_stDstAttr.m_ulWidth,
                m_stDstAttr.m_usSamplesPerPixel, m_stDstAttr.m_usBytesPerSample, first, xFactor);
        for (uint16_t copy = 1; copy < yFactor; ++copy) {
            std::memcpy(first + copy * newScan, first, newScan);
        }
    }
    m_pucImage.swap(pixels);
    m_ulImageSize = static_cast<uint32_t>(newSize);
    // Scaling the resolution along with the pixels keeps the physical size: twice the pixels at
    // 600 instead of 300 cover the same millimetres, so records given in millimetres or inches
    // keep their place on the page.
    for (STiffAttribute* attr : {&m_stDstAttr, &m_stSrcAttr}) {
        attr->m_ulWidth = static_cast<uint32_t>(newWidth);
        attr->m_ulLength = static_cast<uint32_t>(newLength);
        attr->m_lScanlineSize = static_cast<int32_t>(newScan);
        attr->m_fXResolution *= static_cast<float>(xFactor);
        attr->m_fYResolution *= static_cast<float>(yFactor);
    }
    // The source attributes were scaled too, so comparing sizes no longer shows that the canvas
    // differs from the template file. This mark is what keeps TiffWrite from reusing the template.
    m_usExpanded = 1;
    return kCoreOK;
}

namespace {

// The largest page a job prints: A3+, the largest chart size of the instruments (print size 3);
// a canvas larger than it fits no paper of any printer definition.
constexpr double kLargestPageShortSide = 329.0; // millimetres
constexpr double kLargestPageLongSide = 483.0;

// Whether a canvas of width x length pixels at the resolutions fits that page, upright or turned.
bool FitsLargestPage(uint64_t width, uint64_t length, double xResolution, double yResolution) {
    const auto pixels = [](double millimetres, double resolution) {
        // Negative results are raised to 0 before the cast, since they would become huge unsigned
        // numbers and let any canvas fit. At 300 pixels per inch the sides come to 3886 and 5705
        // pixels.
        return static_cast<uint64_t>(std::max(MilitoPixel(millimetres, resolution), 0));
    };
    const bool upright = width <= pixels(kLargestPageShortSide, xResolution) &&
                         length <= pixels(kLargestPageLongSide, yResolution);
    // The page sides are swapped but each resolution stays with its axis, because the horizontal
    // and vertical ones may differ.
    const bool turned = width <= pixels(kLargestPageLongSide, xResolution) &&
                        length <= pixels(kLargestPageShortSide, yResolution);
    return upright || turned;
}

} // namespace

// Point and size are copies, so the conversion to pixels here does not alter the record that is
// drawn afterwards.
CoreCode CMakeTiffFile::ExtentImage(SMTFPoint point, SMTFSize size) {
    // An unknown unit or a value out of range is not an error at this stage; the canvas just keeps
    // its size. NaN makes all these comparisons false and goes on to the finite check below.
    if (point.m_usUnit > kUnitInch || size.m_usUnit > kUnitInch || point.m_dX < -1 ||
        point.m_dY < -1 || size.m_dWidth < 0 || size.m_dHeight < 0) {
        return kCoreOK;
    }
    if (m_pucImage.empty()) {
        return kChartInvalid;
    }
    CalcPointPixel(point, m_stDstAttr.m_fXResolution, m_stDstAttr.m_fYResolution);
    CalcSizePixel(size, m_stDstAttr.m_fXResolution, m_stDstAttr.m_fYResolution);
    const double canvasWidth = m_stDstAttr.m_ulWidth;
    const double canvasLength = m_stDstAttr.m_ulLength;
    // A coordinate of -1 places the footprint against the far edge: on a canvas 1000 wide, a width
    // of 200 starts at 800. Its edge then coincides with the canvas edge, so this axis asks for no
    // growth.
    if (point.m_dX == -1) {
        point.m_dX = canvasWidth - size.m_dWidth;
    }
    if (point.m_dY == -1) {
        point.m_dY = canvasLength - size.m_dHeight;
    }
    // Values from a plug-in's block may be anything: a footprint that is not a number, or one
    // no canvas can hold, is refused before it is converted.
    const double rightEdge = point.m_dX + size.m_dWidth;
    const double bottomEdge = point.m_dY + size.m_dHeight;
    // Infinite and NaN inputs carry through the sums, so testing the two edges covers all four
    // values.
    if (!std::isfinite(rightEdge) || !std::isfinite(bottomEdge)) {
        return kChartInvalid;
    }
    constexpr double kMaxSide = std::numeric_limits<uint32_t>::max();
    if (rightEdge > kMaxSide || bottomEdge > kMaxSide) {
        return kCoreNoMemory;
    }
    const int64_t right = static_cast<int64_t>(rightEdge);
    const int64_t bottom = static_cast<int64_t>(bottomEdge);
    // A footprint that fits on both axes changes nothing, which makes repeated calls for the same
    // record cheap.
    if (right <= m_stDstAttr.m_ulWidth && bottom <= m_stDstAttr.m_ulLength) {
        return kCoreOK;
    }

    // Each side only grows. A canvas of 1000 x 800 with a footprint reaching to 1200 x 500 becomes
    // 1200 x 800.
    const uint64_t newWidth =
        std::max<uint64_t>(m_stDstAttr.m_ulWidth, static_cast<uint64_t>(right));
    const uint64_t newLength = std::max<uint64_t>(
        m_stDstAttr.m_ulLength, static_cast<uint64_t>(std::max<int64_t>(bottom, 0)));
    // The page limit is applied before the allocation, so an oversized footprint uses no memory.
    if (!FitsLargestPage(newWidth, newLength, m_stDstAttr.m_fXResolution,
                         m_stDstAttr.m_fYResolution)) {
        return kChartLargerThanPage;
    }
    // This sets the writer the fill loop calls; without it the pointer may not match the
    // template's colour form and depth.
    if (const CoreCode code = PrepareMakeTiff(m_stDstAttr); code != kCoreOK) {
        return code;
    }
    const uint64_t pixelBytes = PixelBytes();
    const uint64_t newScan = newWidth * pixelBytes;
    const uint64_t newSize = newScan * newLength;
    if (newWidth > std::numeric_limits<uint32_t>::max() ||
        newScan > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ||
        newSize > std::numeric_limits<uint32_t>::max()) {
        return kCoreNoMemory;
    }
    std::vector<uint8_t> pixels;
    try {
        pixels.assign(static_cast<std::size_t>(newSize), 0);
    } catch (const std::bad_alloc&) {
        return kCoreNoMemory;
    }
    const auto channels = static_cast<uint8_t>(m_stDstAttr.m_usSamplesPerPixel);
    const auto extras = static_cast<uint8_t>(m_stDstAttr.m_usExtraSamples);
    for (uint64_t at = 0; at < newSize; at += pixelBytes) {
        // Zero bytes would be black in RGB, so each pixel is first written as blank. The skip
        // argument must be 0 here: with 1, level 255 would leave the pixel untouched.
        m_pfnMakeColor(pixels.data() + at, 255, channels, extras, nullptr, 0);
    }
    const std::size_t oldScan = static_cast<std::size_t>(m_stDstAttr.m_lScanlineSize);
    for (uint32_t row = 0; row < m_stDstAttr.m_ulLength; ++row) {
        // Each old row goes to the start of its wider new row, so the old image keeps its top left
        // corner and the added area lies to the right and below.
        std::memcpy(pixels.data() + row * newScan, m_pucImage.data() + row * oldScan, oldScan);
    }
    m_pucImage.swap(pixels);
    m_ulImageSize = static_cast<uint32_t>(newSize);
    // Only the output attributes get the new size. The difference from the source attributes then
    // makes TiffWrite choose the libtiff route, and the resolution stays as it was because the
    // page itself has grown.
    m_stDstAttr.m_ulWidth = static_cast<uint32_t>(newWidth);
    m_stDstAttr.m_ulLength = static_cast<uint32_t>(newLength);
    m_stDstAttr.m_lScanlineSize = static_cast<int32_t>(newScan);
    return kCoreOK;
}

// --- Writing ------------------------------------------------------------------------------------

CoreCode CMakeTiffFile::TiffWrite(const char* path) {
    if (path == nullptr || *path == '\0') {
        return kChartInvalid;
    }
    if (m_pucImage.empty()) {
        return kChartInvalid;
    }
    const std::filesystem::path target(path);
    // The template's bytes can be reused only if its pixel run has the same size and layout as the
    // canvas: not magnified, not enlarged, uncompressed on both sides and stored in one piece.
    // Otherwise a new file is built through libtiff.
    if (m_usExpanded == 0 && m_stSrcAttr.m_usCompression == COMPRESSION_NONE &&
        m_stDstAttr.m_usCompression == COMPRESSION_NONE &&
        m_stSrcAttr.m_ulWidth == m_stDstAttr.m_ulWidth &&
        m_stSrcAttr.m_ulLength == m_stDstAttr.m_ulLength && m_stSrcAttr.m_bPixelRunInPlace) {
        return TiffWriteFile(target);
    }
    return TiffWriteLib(target);
}

CoreCode CMakeTiffFile::TiffWriteFile(const std::filesystem::path& path) {
    std::error_code readError;
    // The whole template is read into memory and only its pixel run is replaced, so its tags and
    // any other data reach the output unchanged.
    std::optional<std::vector<uint8_t>> read =
        ReadRegularFile(m_pszSrcPath, kAnyFileSize, readError);
    if (!read) {
        return readError == std::errc::not_enough_memory ? kCoreNoMemory : kChartOpenFailed;
    }
    std::vector<uint8_t>& file = *read;
    // The template may have changed since it was opened: the run must still lie inside it.
    if (!chartrec::Fits(file.size(), static_cast<std::size_t>(m_stSrcAttr.m_ulStripOffset),
                        m_pucImage.size())) {
        return kChartShortWrite;
    }
    std::memcpy(file.data() + m_stSrcAttr.m_ulStripOffset, m_pucImage.data(), m_pucImage.size());
    const std::error_code ec = WriteFileAtomically(path, file);
    // A full disk gets its own code; other write errors share one.
    if (ec == std::errc::no_space_on_device) {
        return kChartDiskFull;
    }
    if (ec) {
        return kChartOpenFailed;
    }
    return kCoreOK;
}

namespace {

// Writes attr's image through libtiff into the open file (which it does not close).
CoreCode WriteRowsInto(int fd, const std::filesystem::path& path, const STiffAttribute& a,
                       const TiffRowSource& rowOf) {
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
    // libtiff closes the descriptor it is given; the replacement still needs its own.
    const int copy = ::dup(fd);
    if (copy < 0) {
        return kChartOpenFailed;
    }
    // The l in the mode makes libtiff write little-endian files on any machine. Samples are handed
    // over in native order and libtiff swaps them where needed.
    TIFF* tif = TIFFFdOpen(copy, path.c_str(), "wl");
    // When the open fails, libtiff has not taken over the descriptor, so the copy must be closed
    // here.
    if (tif == nullptr) {
        ::close(copy);
        return kChartOpenFailed;
    }
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, a.m_ulWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, a.m_ulLength);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, a.m_usBitsPerSample);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, a.m_usCompression);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, a.m_usSamplesPerPixel);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, a.m_usPhotometric);
    // libtiff rejects an extra sample count above the samples per pixel already set, so this has
    // to come after that tag.
    if (a.m_usExtraSamples > 0) {
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, a.m_usExtraSamples, a.m_pusExtraSamples.data());
    }
    // The template's strip layout is not carried over: each row becomes its own strip.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1U);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, a.m_usPlanarConfig);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, a.m_fXResolution);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, a.m_fYResolution);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, a.m_usResolutionUnit);

    CoreCode code = kCoreOK;
    const std::size_t scanline = static_cast<std::size_t>(a.m_lScanlineSize);
    // Rows go through a buffer of their own because libtiff may swap bytes in the memory it is
    // given; writing straight from the canvas could alter it.
    std::vector<uint8_t> row;
    try {
        row.resize(scanline);
    } catch (const std::bad_alloc&) {
        code = kCoreNoMemory;
    }
    // A failed allocation above skips the loop through its condition, and the function still
    // reaches TIFFClose.
    for (uint32_t r = 0; code == kCoreOK && r < a.m_ulLength; ++r) {
        code = rowOf(r, row.data());
        if (code == kCoreOK && TIFFWriteScanline(tif, row.data(), r, 0) < 0) {
            code = kChartRowIO;
        }
    }
    // TIFFClose returns nothing, so the remaining data and the directory are flushed first to make
    // a late write error visible.
    if (code == kCoreOK && TIFFFlush(tif) != 1) {
        code = kChartRowIO;
    }
    TIFFClose(tif); // closes the copy
    return code;
}

} // namespace

CoreCode WriteTiffRows(const std::filesystem::path& path, const STiffAttribute& attr,
                       const TiffRowSource& rowOf) {
    // The code lives outside the callback because the callback can only hand back a
    // std::error_code, which could not tell a row error from lack of memory.
    CoreCode code = kCoreOK;
    const std::error_code ec = WriteFileAtomicallyWith(path, [&](int fd) {
        code = WriteRowsInto(fd, path, attr, rowOf);
        // Any code but success abandons the replacement; the code says why.
        return code == kCoreOK ? std::error_code() : std::make_error_code(std::errc::io_error);
    });
    // The row writer's code is looked at first: when it failed, ec does not carry the actual
    // reason. An error in ec alone means the rows were written but the file operation around them
    // failed.
    if (code != kCoreOK) {
        return code;
    }
    if (ec) {
        return ec == std::errc::no_space_on_device ? kChartDiskFull : kChartOpenFailed;
    }
    return code;
}

CoreCode CMakeTiffFile::TiffWriteLib(const std::filesystem::path& path) {
    const STiffAttribute& a = m_stDstAttr;
    // The estimate takes the uncompressed size even when the output will be compressed. For 3000 x
    // 4000 pixels with 3 samples of 8 bits that is 36000000 bytes plus the reserve, 37048576 in
    // all.
    const uint64_t needed =
        uint64_t{a.m_ulWidth} * a.m_ulLength * a.m_usSamplesPerPixel * a.m_usBytesPerSample +
        kWriteReserve;
    const std::filesystem::path folder = FolderOf(path);
    if (m_freeSpace) {
        const std::optional<uint64_t> free = m_freeSpace(folder);
        // An unknown amount of free space does not stop the write; a disk that really is full then
        // shows up as an error while writing.
        if (free.has_value() && *free < needed) {
            return kChartDiskFull;
        }
    }
    const std::size_t scanline = static_cast<std::size_t>(a.m_lScanlineSize);
    // WriteTiffRows asks for rows one at a time, and each is copied from the canvas at r times the
    // scanline size. The canvas must therefore match the output attributes, which ExpandImage and
    // ExtentImage update together with the pixels.
    return WriteTiffRows(path, a, [&](uint32_t r, uint8_t* row) {
        std::memcpy(row, m_pucImage.data() + r * scanline, scanline);
        return kCoreOK;
    });
}

} // namespace hl
