// The chart of the whole-job benchmarks of the RGB print-data plug-ins (A4 at 180 dpi, as the
// application makes it) and the process's processor time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <tiffio.h>
#include <vector>

namespace hl::bench {

// A4 at 180 dpi.
inline constexpr uint32_t kA4Width = 1488;
inline constexpr uint32_t kA4Length = 2104;

// An A4-wide RGB chart of patches (a grey ramp, colour ramps and mixed colours) of the given
// length in `folder`, written once per run.
inline std::filesystem::path RgbChart(const std::filesystem::path& folder, uint32_t length) {
    const std::filesystem::path path = folder / ("chart" + std::to_string(length) + ".tif");
    if (std::filesystem::exists(path)) {
        return path;
    }
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kA4Width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, length);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 180.0f);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 180.0f);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    std::vector<uint8_t> row(size_t(kA4Width) * 3);
    constexpr uint32_t kPatch = 48;
    for (uint32_t y = 0; y < length; ++y) {
        const uint32_t band = y / kPatch;
        for (uint32_t x = 0; x < kA4Width; ++x) {
            const uint32_t patch = x / kPatch;
            const uint8_t level = uint8_t(255 - (patch * 255) / (kA4Width / kPatch));
            uint8_t* p = &row[size_t(x) * 3];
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
        TIFFWriteScanline(tiff, row.data(), y, 0);
    }
    TIFFClose(tiff);
    return path;
}

// CPU seconds the process has used, all its threads together (user and system).
inline double ProcessCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace hl::bench
