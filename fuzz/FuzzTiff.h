// The fixed TIFF files the chart fuzzers compose on: one strip of 8-bit contiguous samples,
// uncompressed, every sample the same value. Aborts when the file cannot be written (the target
// could test nothing).
#pragma once

#include "FuzzScratch.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <tiffio.h>
#include <vector>

namespace hl::fuzz {

struct FlatTiff {
    uint32_t side;        // width and length in pixels
    uint16_t photometric; // PHOTOMETRIC_RGB or PHOTOMETRIC_SEPARATED
    uint16_t samples;
    float resolution; // dots per inch, both ways
    uint8_t value;    // every sample
    uint16_t extraSamples = 0; // how many of the samples are unspecified extra samples
};

inline void WriteFlatTiff(const std::filesystem::path& path, const FlatTiff& form) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (tif == nullptr) {
        ScratchFailed("writing the chart", path, LastScratchError());
    }
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, form.side);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, form.side);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, form.samples);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, form.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, form.side);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, form.resolution);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, form.resolution);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (form.extraSamples > 0) {
        const std::vector<uint16_t> kinds(form.extraSamples, EXTRASAMPLE_UNSPECIFIED);
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, form.extraSamples, kinds.data());
    }
    std::vector<uint8_t> row(size_t{form.side} * form.samples, form.value);
    for (uint32_t y = 0; y < form.side; ++y) {
        TIFFWriteScanline(tif, row.data(), y, 0);
    }
    TIFFClose(tif);
}

} // namespace hl::fuzz
