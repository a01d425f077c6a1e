/*
 * Makes the input files and record blocks for the chart tests and reads finished charts back for
 * checking. A test writes its templates, turns records into head and body pieces, and has them
 * joined into one linked block inside a header. After the chart has been made, the file is loaded
 * into memory and looked at pixel by pixel. Pieces are allocated with malloc and given up once
 * joined, while the joined block stays with the header's holder. Failing to write a template
 * throws, whereas failing to read a chart gives an empty result that the test can assert on.
 */
#include "ChartTestSupport.h"

#include "foundation/StringUtil.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <stdexcept>

namespace hl::test {

void WriteTiff(const std::filesystem::path& path, const TiffForm& form) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (tif == nullptr) {
        throw std::runtime_error("cannot create " + path.string());
    }
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, form.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, form.length);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, form.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, form.samples);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, form.compression);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, form.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, form.planar);
    // When extra samples are given, form.samples must already include them, since the TIFF tag for
    // samples per pixel counts them too.
    if (form.extraSamples > 0) {
        std::vector<uint16_t> kinds(form.extraSamples, EXTRASAMPLE_UNSPECIFIED);
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, form.extraSamples, kinds.data());
    }
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP,
                 form.rowsPerStrip == 0 ? form.length : form.rowsPerStrip);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, form.xResolution);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, form.yResolution);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);

    const std::size_t bytes = form.bits / 8;
    const bool planes = form.planar == PLANARCONFIG_SEPARATE;
    // The scanline size is computed from the tags, so it can be asked for only after the width,
    // bits, samples and planar layout have been set.
    std::vector<uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tif)), 0);
    // With separate planes the whole image is written once per sample, each pass carrying one
    // sample per pixel; interleaved data needs a single pass.
    const uint16_t passes = planes ? form.samples : 1;
    for (uint16_t plane = 0; plane < passes; ++plane) {
        for (uint32_t y = 0; y < form.length; ++y) {
            // With fewer than 8 bits per sample, bytes is 0 and the filling is skipped, so such an
            // image is written as all zeros and its background is ignored.
            for (uint32_t x = 0; bytes > 0 && x < form.width; ++x) {
                const uint16_t first = planes ? plane : 0;
                const uint16_t count = planes ? 1 : form.samples;
                for (uint16_t c = 0; c < count; ++c) {
                    const uint16_t sample = first + c;
                    const uint16_t v =
                        sample < form.background.size() ? form.background[sample] : 0;
                    // The position counts samples within this pass. With 4 interleaved 16-bit
                    // samples, sample 2 of pixel 3 lies at (3 * 4 + 2) * 2 = 28; in a separate
                    // plane count is 1, so pixel 3 lies at 6.
                    uint8_t* p = row.data() + (std::size_t(x) * count + c) * bytes;
                    if (bytes == 1) {
                        *p = static_cast<uint8_t>(v);
                    } else {
                        std::memcpy(p, &v, 2);
                    }
                }
            }
            if (TIFFWriteScanline(tif, row.data(), y, plane) < 0) {
                TIFFClose(tif);
                throw std::runtime_error("cannot write " + path.string());
            }
        }
    }
    TIFFClose(tif);
}

uint32_t TiffImage::At(uint32_t x, uint32_t y, uint16_t c) const {
    const std::size_t bytes = bits / 8;
    // Samples are taken as interleaved, row after row. The range check covers the whole buffer,
    // not a row, so an x equal to the width reads the first pixel of the next row; callers must
    // keep x below width.
    const std::size_t at = ((std::size_t(y) * width + x) * samples + c) * bytes;
    if (bytes == 1) {
        return pixels.at(at);
    }
    uint16_t v = 0;
    std::memcpy(&v, &pixels.at(at), 2);
    return v;
}

std::vector<uint32_t> TiffImage::Pixel(uint32_t x, uint32_t y) const {
    std::vector<uint32_t> values;
    for (uint16_t c = 0; c < samples; ++c) {
        values.push_back(At(x, y, c));
    }
    return values;
}

void ExpectFivePatchRow(const TiffImage& chart) {
    // Boundaries are rounded, not widths: 5 mm is 70.87 px, so the fourth boundary is 28 + 283 =
    // 311 and the fourth patch is 70 px wide while the others are 71.
    const uint32_t edges[] = {28, 99, 170, 241, 311, 382};
    const std::vector<uint32_t> expected[] = {
        {10, 0, 0, 0}, {0, 0, 200, 0}, {90, 0, 0, 0}, {130, 0, 0, 0}, {170, 0, 0, 0}};
    for (int p = 0; p < 5; ++p) {
        // Testing the first pixel of the top row and the last pixel of the bottom row, 28 + 70 =
        // 98, catches a patch that is shifted or too small at two opposite corners.
        EXPECT_EQ(chart.Pixel(edges[p], 28), expected[p]) << "patch " << p;
        EXPECT_EQ(chart.Pixel(edges[p + 1] - 1, 28 + 70), expected[p]) << "patch " << p;
    }
    const std::vector<uint32_t> white{0, 0, 0, 0};
    // These points lie just outside the row: one pixel left of it, the first one right of it, and
    // the first row below it.
    EXPECT_EQ(chart.Pixel(27, 50), white);
    EXPECT_EQ(chart.Pixel(382, 50), white);
    EXPECT_EQ(chart.Pixel(100, 99), white);
}

std::optional<TiffImage> ReadTiff(const std::filesystem::path& path) {
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (tif == nullptr) {
        return std::nullopt;
    }
    TiffImage image;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &image.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &image.length);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &image.bits);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &image.samples);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &image.xResolution);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &image.yResolution);
    const std::size_t scan = static_cast<std::size_t>(TIFFScanlineSize(tif));
    image.pixels.resize(scan * image.length);
    for (uint32_t y = 0; y < image.length; ++y) {
        // Reads plane 0 alone, which holds all samples when they are interleaved. A row that
        // cannot be read discards the image, so a test never compares a half-filled buffer.
        if (TIFFReadScanline(tif, image.pixels.data() + y * scan, y, 0) < 0) {
            TIFFClose(tif);
            return std::nullopt;
        }
    }
    TIFFClose(tif);
    return image;
}

int BuildBlock(SDataHeader& header, std::vector<RecordPieces> records) {
    const int count = static_cast<int>(records.size());
    // Zeroed pieces matter for records without a body, such as a replacement table: their body
    // pointer stays null and CreateTiffParam skips it.
    auto* pieces = static_cast<SObjectAddr*>(std::calloc(records.size(), sizeof(SObjectAddr)));
    uint32_t total = 0;
    for (int i = 0; i < count; ++i) {
        RecordPieces& r = records[i];
        const uint32_t padded = GetSizeByPackingSize(static_cast<uint32_t>(r.body.size()), 2);
        total += static_cast<uint32_t>(r.head.size()) + padded;
        // The total after this record is the offset of the next one. A rectangle with 20 colour
        // values takes 74 + 80 = 154 bytes, so its link is 154; the last record gets 0 to end the
        // chain.
        StoreLE32(r.head.data() + 2, i + 1 == count ? 0 : total);
        pieces[i].m_pvHead = std::malloc(r.head.size());
        std::memcpy(pieces[i].m_pvHead, r.head.data(), r.head.size());
        pieces[i].m_ulHeadSize = static_cast<uint32_t>(r.head.size());
        if (padded > 0) {
            // The buffer has the padded size and starts out zeroed, so an odd body of 5 bytes is
            // followed by one zero byte.
            pieces[i].m_pvBody = std::calloc(padded, 1);
            std::memcpy(pieces[i].m_pvBody, r.body.data(), r.body.size());
            pieces[i].m_ulBodySize = padded;
        }
    }
    // The size has to be in place before the call, because CreateTiffParam refuses pieces that
    // exceed it.
    header.m_ulDataSize = total;
    const int code = CreateTiffParam(&header, pieces, count);
    // The code is kept in a variable so that the pieces are released on success and on failure
    // alike.
    FreeObjectAddress(pieces, count);
    return code;
}

SDataHeader MakeHeader(const std::filesystem::path& in, const std::filesystem::path& out) {
    SDataHeader header;
    // Clearing the header gives a null block pointer and a zero size, so a test can release or
    // refill it from a known state.
    std::memset(&header, 0, sizeof header);
    hl::CopyTextField(header.m_szInTiffPath, in.string());
    hl::CopyTextField(header.m_szOutTiffPath, out.string());
    header.m_usMagnifyX = 1;
    header.m_usMagnifyY = 1;
    return header;
}

RecordPieces RectRecord(SRectInfo rect, const std::vector<int32_t>& colors) {
    // The size is in bytes, 4 per value, and replaces whatever the caller had set. The rectangle
    // was passed by value, so the caller's own copy does not change.
    rect.m_ulColorSize = static_cast<uint32_t>(colors.size() * 4);
    return {EncodeRectHead(rect), EncodeColorValues(colors)};
}

RecordPieces TextRecord(STextInfo text, const std::string& line) {
    // Stores the unpadded length: "ID 42" records 5 even though BuildBlock gives its body 6 bytes.
    text.m_ulStringSize = static_cast<uint32_t>(line.size());
    return {EncodeTextHead(text), std::vector<uint8_t>(line.begin(), line.end())};
}

RecordPieces ImageRecord(SImageInfo image, const std::string& path) {
    image.m_ulPathSize = static_cast<uint32_t>(path.size());
    return {EncodeImageHead(image), std::vector<uint8_t>(path.begin(), path.end())};
}

RecordPieces RepTableRecord(const SRepInfoTable& table) {
    // The entries are part of the encoded head, so there is no body. The table's count is not
    // derived here and must already match its entries.
    return {EncodeRepTable(table), {}};
}

} // namespace hl::test
