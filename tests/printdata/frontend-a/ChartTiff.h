// Chart TIFFs for the front end A tests: 8-channel separated images with every field the chart
// check reads, each of which a test can change or leave out; written with front end B's test
// writer.
#pragma once

#include "frontend-b/TiffTestFiles.h"

#include <cstdint>
#include <filesystem>
#include <optional>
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

} // namespace hl::frontA::test
