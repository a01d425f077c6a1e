// The whole-job benchmarks' charts, A4 at 180 dpi as the application makes them, each written
// once per kind and length into the run's folder: an RGB chart of patches (a grey ramp, colour
// ramps and mixed colours) for the RGB plug-ins and an eight- or ten-channel chart of ink patches
// (each ink alone in ramps, then mixtures) for the ink plug-ins.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <tiffio.h>
#include <vector>

namespace hl::bench {

inline constexpr uint32_t kA4Width = 1488; // A4 at 180 dpi
inline constexpr uint32_t kA4Length = 2104;

enum class ChartKind { Rgb, Ink, TenInk };

inline constexpr uint16_t ChannelsOf(ChartKind kind) {
    return kind == ChartKind::Rgb ? 3 : kind == ChartKind::Ink ? 8 : 10;
}

namespace detail {

// Patches of 48 x 48 pixels: `pixel(band, patch, p)` fills the samples of one pixel of the
// patch row `band` and column `patch`.
template <class Pixel>
void WriteA4Chart(const std::filesystem::path& path, ChartKind kind, uint32_t length, Pixel pixel) {
    const uint16_t channels = ChannelsOf(kind);
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kA4Width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, length);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    if (kind == ChartKind::Rgb) {
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    } else {
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
        TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_MULTIINK);
        const uint16_t extra[6] = {0, 0, 0, 0, 0, 0};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, channels - 4, extra);
    }
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 180.0f);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 180.0f);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    std::vector<uint8_t> row(size_t(kA4Width) * channels);
    constexpr uint32_t kPatch = 48;
    for (uint32_t y = 0; y < length; ++y) {
        for (uint32_t x = 0; x < kA4Width; ++x) {
            pixel(y / kPatch, x / kPatch, &row[size_t(x) * channels]);
        }
        TIFFWriteScanline(tiff, row.data(), y, 0);
    }
    TIFFClose(tiff);
}

// The level of a ramp's patch, 0 at the page's left edge up to 255.
inline uint8_t RampLevel(uint32_t patch) {
    return uint8_t((patch * 255) / (kA4Width / 48));
}

inline void RgbPixel(uint32_t band, uint32_t patch, uint8_t* p) {
    const uint8_t level = uint8_t(255 - RampLevel(patch));
    switch (band % 4) {
    case 0: // grey
        p[0] = p[1] = p[2] = level;
        break;
    case 1: // one channel
        p[0] = band % 3 == 0 ? level : 255;
        p[1] = band % 3 == 1 ? level : 255;
        p[2] = band % 3 == 2 ? level : 255;
        break;
    case 2: // two channels
        p[0] = level;
        p[1] = uint8_t(255 - level / 2);
        p[2] = uint8_t((band * 37 + patch * 11) & 255);
        break;
    default: // mixed
        p[0] = uint8_t((patch * 53 + band * 17) & 255);
        p[1] = uint8_t((patch * 29 + band * 71) & 255);
        p[2] = uint8_t((patch * 97 + band * 5) & 255);
        break;
    }
}

template <ChartKind Kind>
void InkPixel(uint32_t band, uint32_t patch, uint8_t* p) {
    constexpr uint32_t kChannels = ChannelsOf(Kind);
    for (uint32_t c = 0; c < kChannels; ++c) {
        p[c] = band % 2 == 0 ? (band / 2 % kChannels == c ? RampLevel(patch) : 0)
                             : uint8_t((patch * (c + 3) * 17 + band * 31) & 127);
    }
}

} // namespace detail

// The chart of `kind` and `length` lines in `folder` ("rgb<length>.tif", "ink<length>.tif",
// "ink10-<length>.tif"), written when missing.
inline std::filesystem::path A4Chart(const std::filesystem::path& folder, ChartKind kind,
                                     uint32_t length) {
    const char* name = kind == ChartKind::Rgb ? "rgb" : kind == ChartKind::Ink ? "ink" : "ink10-";
    const std::filesystem::path path = folder / (name + std::to_string(length) + ".tif");
    if (!std::filesystem::exists(path)) {
        if (kind == ChartKind::Rgb) {
            detail::WriteA4Chart(path, kind, length, detail::RgbPixel);
        } else if (kind == ChartKind::Ink) {
            detail::WriteA4Chart(path, kind, length, detail::InkPixel<ChartKind::Ink>);
        } else {
            detail::WriteA4Chart(path, kind, length, detail::InkPixel<ChartKind::TenInk>);
        }
    }
    return path;
}

} // namespace hl::bench
