// The whole-job benchmarks' chart and processor clock: an A4 eight-channel chart at 180 dpi of
// ink patches (each ink alone in ramps, then mixtures), written once per length into the run's
// folder, and the process's processor time.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <tiffio.h>
#include <vector>

namespace hl::bench {

inline constexpr uint32_t kA4Width = 1488; // A4 at 180 dpi
inline constexpr uint32_t kA4Length = 2104;
inline constexpr uint16_t kChartChannels = 8;

// The chart of `length` lines in `folder` ("chart<length>.tif"), written when missing.
inline std::filesystem::path A4InkChart(const std::filesystem::path& folder, uint32_t length) {
    const std::filesystem::path path = folder / ("chart" + std::to_string(length) + ".tif");
    if (std::filesystem::exists(path)) {
        return path;
    }
    constexpr uint16_t kChannels = kChartChannels;
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kA4Width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, length);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, kChannels);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_MULTIINK);
    const uint16_t extra[4] = {0, 0, 0, 0};
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 4, extra);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 180.0f);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 180.0f);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    std::vector<uint8_t> row(size_t(kA4Width) * kChannels);
    constexpr uint32_t kPatch = 48;
    for (uint32_t y = 0; y < length; ++y) {
        const uint32_t band = y / kPatch;
        for (uint32_t x = 0; x < kA4Width; ++x) {
            const uint32_t patch = x / kPatch;
            const uint8_t level = uint8_t((patch * 255) / (kA4Width / kPatch));
            uint8_t* p = &row[size_t(x) * kChannels];
            for (uint32_t c = 0; c < kChannels; ++c) {
                p[c] = band % 2 == 0 ? (band / 2 % kChannels == c ? level : 0)
                                     : uint8_t((patch * (c + 3) * 17 + band * 31) & 127);
            }
        }
        TIFFWriteScanline(tiff, row.data(), y, 0);
    }
    TIFFClose(tiff);
    return path;
}

inline double ProcessCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

} // namespace hl::bench
