// Chart TIFFs for the front end A tests: 8-channel separated images with every field the chart
// check reads, each of which a test can change or leave out; written with front end B's test
// writer.
#pragma once

#include "frontend-b/TiffTestFiles.h"
#include "support/TestSupport.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace hl::test {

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

inline genB::test::TiffForm TiffFormOf(const ChartForm& f) {
    genB::test::TiffForm t;
    t.width = f.width;
    t.length = f.length;
    t.samples = f.samples;
    t.bits = f.bits;
    t.photometric = f.photometric;
    t.planar = f.planar;
    t.compression = f.compression;
    t.xRes = f.xRes;
    t.yRes = f.yRes;
    t.unit = f.unit;
    t.extraSamples = f.extraSamples;
    if (f.photometric == PHOTOMETRIC_SEPARATED && f.samples > 4) {
        t.inkSet = INKSET_MULTIINK;
    }
    return t;
}

// Pixel bytes of a chart: byte i of the image (row after row, pixel after pixel, channel after
// channel) is i mod 256.
inline std::vector<uint8_t> ChartPixels(const ChartForm& f) {
    std::vector<uint8_t> pixels(genB::test::RowBytesOf(TiffFormOf(f)) * f.length);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<uint8_t>(i);
    }
    return pixels;
}

inline bool WriteChart(const std::filesystem::path& path, const ChartForm& f,
                       const std::vector<uint8_t>& pixels) {
    return genB::test::WriteWithLibTiff(path, TiffFormOf(f), pixels);
}

// Writes the chart in strips of two rows with its last strip placed past the end of the file
// (a classic little-endian TIFF, as libtiff writes it here): its lines cannot be read.
inline bool WriteChartWithoutItsLastStrip(const std::filesystem::path& path,
                                          const ChartForm& form,
                                          const std::vector<uint8_t>& pixels) {
    genB::test::TiffForm t = TiffFormOf(form);
    t.rowsPerStrip = 2;
    if (!genB::test::WriteWithLibTiff(path, t, pixels)) {
        return false;
    }
    std::vector<uint8_t> b = hl::test::ReadFileBytes(path);
    auto u16 = [&](size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (b.size() < 8 || b[0] != 'I' || b[1] != 'I' || size_t(u32(4)) + 2 > b.size()) {
        return false;
    }
    const size_t ifd = u32(4);
    for (uint32_t e = 0, n = u16(ifd); e < n && ifd + 14 + 12 * e <= b.size(); ++e) {
        const size_t at = ifd + 2 + 12 * size_t(e);
        if (u16(at) != TIFFTAG_STRIPOFFSETS || u16(at + 2) != TIFF_LONG || u32(at + 4) < 2) {
            continue;
        }
        const size_t last = size_t(u32(at + 8)) + 4 * size_t(u32(at + 4) - 1);
        if (last + 4 > b.size()) {
            return false;
        }
        const auto past = uint32_t(b.size() + 4096);
        for (size_t k = 0; k < 4; ++k) {
            b[last + k] = uint8_t(past >> (8 * k));
        }
        hl::test::WriteFileBytes(path, b);
        return true;
    }
    return false;
}

// Writes the chart with `damage` done to it (genB::test::DamagedTiff): false when it cannot.
inline bool WriteDamagedChart(const std::filesystem::path& path, const ChartForm& form,
                              genB::test::TiffDamage damage) {
    if (!WriteChart(path, form, ChartPixels(form))) {
        return false;
    }
    const std::vector<uint8_t> damaged =
        genB::test::DamagedTiff(hl::test::ReadFileBytes(path), damage);
    if (damaged.empty()) {
        return false;
    }
    hl::test::WriteFileBytes(path, damaged);
    return true;
}

} // namespace hl::test
