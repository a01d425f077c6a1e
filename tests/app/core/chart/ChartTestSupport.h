#pragma once

// Test-side helpers: small TIFF templates written with libtiff, reading a chart back, and record
// blocks built the way a block writer does (pieces, running total, CreateTiffParam).

#include "interfaces/ChartRecords.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <tiffio.h>
#include <vector>

namespace hl::test {

// A member of a packed record, by value: the test macros take their arguments by reference,
// and a reference must not bind to a misaligned member.
template <class T>
constexpr T ByValue(T value) {
    return value;
}

struct TiffForm {
    uint32_t width = 100;
    uint32_t length = 100;
    uint16_t bits = 8;
    uint16_t samples = 4;
    uint16_t extraSamples = 0;
    uint16_t photometric = PHOTOMETRIC_SEPARATED;
    uint16_t compression = COMPRESSION_NONE;
    uint16_t planar = PLANARCONFIG_CONTIG;
    float xResolution = 360.0F;
    float yResolution = 360.0F;
    uint32_t rowsPerStrip = 0;        // 0: the whole image in one strip
    std::vector<uint16_t> background; // one value per sample; empty: all 0
};

// Writes the TIFF; pixel (x, y) gets form.background unless `pixel` overrides it.
void WriteTiff(const std::filesystem::path& path, const TiffForm& form);

struct TiffImage {
    uint32_t width = 0;
    uint32_t length = 0;
    uint16_t bits = 0;
    uint16_t samples = 0;
    float xResolution = 0;
    float yResolution = 0;
    std::vector<uint8_t> pixels;

    // Sample c of pixel (x, y).
    uint32_t At(uint32_t x, uint32_t y, uint16_t c) const;
    // Every sample of pixel (x, y).
    std::vector<uint32_t> Pixel(uint32_t x, uint32_t y) const;
};

// Checks the five-patch row both whole-chart tests draw at 360 dpi: patches from 2 mm = 28 px,
// 5 mm each (boundaries 71, 142, 213, 283, 354 px further on), in the colours their
// replacement table gives, with white around them.
void ExpectFivePatchRow(const TiffImage& chart);

std::optional<TiffImage> ReadTiff(const std::filesystem::path& path);

// One record: its fixed part and its variable part (unpadded; padded to even here).
struct RecordPieces {
    std::vector<uint8_t> head;
    std::vector<uint8_t> body;
};

// Builds the block into the header as a block writer does: allocates the pieces with malloc,
// pads bodies to even length, sets every m_ulNext to the running total (0 in the last), sets
// m_ulDataSize and calls CreateTiffParam, then FreeObjectAddress. Answers CreateTiffParam's code.
int BuildBlock(SDataHeader& header, std::vector<RecordPieces> records);

// A zeroed header naming the template and output.
SDataHeader MakeHeader(const std::filesystem::path& in, const std::filesystem::path& out);

RecordPieces RectRecord(SRectInfo rect, const std::vector<int32_t>& colors);
RecordPieces TextRecord(STextInfo text, const std::string& line);
RecordPieces ImageRecord(SImageInfo image, const std::string& path);
RecordPieces RepTableRecord(const SRepInfoTable& table);

} // namespace hl::test
