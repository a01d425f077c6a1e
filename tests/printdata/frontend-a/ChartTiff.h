// Chart TIFFs for the front end A tests: 8-channel separated images with every field the chart
// check reads, each of which a test can change or leave out.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <tiffio.h>
#include <vector>

namespace hl::frontA::test {

struct ChartForm {
    uint32_t width = 4;
    uint32_t length = 3;
    std::optional<float> xRes = 360.0f;
    std::optional<float> yRes = 360.0f;
    std::optional<uint16_t> unit = RESUNIT_INCH;
    uint16_t compression = COMPRESSION_NONE;
    uint16_t bits = 8;
    uint16_t samples = 8;
    uint16_t extraSamples = 4;
    uint16_t photometric = PHOTOMETRIC_SEPARATED;
    uint16_t planar = PLANARCONFIG_CONTIG;
};

// Pixel bytes of a chart: pixel p of line y, channel c is y * 64 + p * 8 + c (mod 256).
inline std::vector<uint8_t> ChartPixels(const ChartForm& f) {
    std::vector<uint8_t> pixels(size_t(f.width) * f.length * f.samples * (f.bits / 8));
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<uint8_t>(i);
    }
    return pixels;
}

inline bool WriteChart(const std::filesystem::path& path, const ChartForm& f,
                       const std::vector<uint8_t>& pixels) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (tiff == nullptr) {
        return false;
    }
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, f.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, f.length);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, f.samples);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, f.bits);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, f.photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, f.planar);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, f.compression);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, f.length);
    if (f.photometric == PHOTOMETRIC_SEPARATED && f.samples > 4) {
        TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_MULTIINK);
    }
    if (f.extraSamples > 0) {
        std::vector<uint16_t> extra(f.extraSamples, EXTRASAMPLE_UNSPECIFIED);
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, f.extraSamples, extra.data());
    }
    if (f.xRes) {
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, *f.xRes);
    }
    if (f.yRes) {
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, *f.yRes);
    }
    if (f.unit) {
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, *f.unit);
    }
    const size_t row = size_t(f.width) * f.samples * (f.bits / 8);
    bool ok = true;
    if (f.planar == PLANARCONFIG_CONTIG) {
        std::vector<uint8_t> line(row);
        for (uint32_t y = 0; y < f.length && ok; ++y) {
            std::copy_n(pixels.begin() + std::ptrdiff_t(y * row), row, line.begin());
            ok = TIFFWriteScanline(tiff, line.data(), y, 0) == 1;
        }
    } else {
        std::vector<uint8_t> plane(f.width);
        for (uint16_t s = 0; s < f.samples && ok; ++s) {
            for (uint32_t y = 0; y < f.length && ok; ++y) {
                for (uint32_t x = 0; x < f.width; ++x) {
                    plane[x] = pixels[y * row + x * f.samples + s];
                }
                ok = TIFFWriteScanline(tiff, plane.data(), y, s) == 1;
            }
        }
    }
    TIFFClose(tiff);
    return ok;
}

} // namespace hl::frontA::test
