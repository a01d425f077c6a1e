// The halftone tool reads the chart image with its own TIFF parser and hands every file the
// parser does not fully understand to libtiff. Whatever a file holds, opening it and reading
// its rows must neither crash nor read outside the file or the row buffer; a file the own
// parser accepts must have every row within the file. Strips may share bytes (each is checked
// on its own), so the rows together may be more than the file. The directory's own entries are
// read beside libtiff's handle without reading past the file.
#include "FuzzScratch.h"
#include "halftone-tool/input/TiffAccess.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <tiffio.h>
#include <vector>

namespace {

std::filesystem::path g_input;

// Reads every row (at most a bounded number); false when a row fails.
bool ReadRows(hl::genB::TiffRLowIF& reader) {
    const int64_t size = reader.ReqBufSize();
    if (size <= 0 || size > (int64_t{1} << 20)) {
        return false;
    }
    std::vector<uint8_t> row(static_cast<size_t>(size));
    for (int32_t y = 0; y < reader.m_length && y < 65536; ++y) {
        if (reader.Get1Line(row.data()) != hl::pd::kPdOk) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_input = hl::fuzz::MakeScratchFolder("fuzz-tiffread") / "chart.tif";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hl::fuzz::WriteScratchFile(g_input, std::span(data, size));
    // The own parser alone: every row of an accepted file reads from the file, twice.
    hl::genB::SimpleTiffRead own;
    if (own.Open(g_input) && own.TagRead() == hl::pd::kPdOk) {
        if (own.m_lineBytes > static_cast<int64_t>(size) || !ReadRows(own) || !own.Rewind() ||
            !ReadRows(own)) {
            std::abort();
        }
    }
    // The classifying reader, with libtiff behind it.
    hl::genB::TiffReadCL reader;
    if (reader.TiffOpen(g_input) == hl::pd::kPdOk) {
        const int64_t rowBytes = reader.ReqBufSize();
        if (rowBytes > 0 && rowBytes <= (int64_t{1} << 20)) {
            std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
            for (int32_t y = 0; y < reader.TiffYDotQ() && y < 65536; ++y) {
                if (reader.Get1Line(row.data()) != hl::pd::kPdOk) {
                    break;
                }
            }
        }
    }
    // The directory's own entries, read beside libtiff's handle.
    if (TIFF* tiff = hl::road::OpenTiffQuietly(g_input, "r")) {
        (void)hl::road::DirectoryHasTag(tiff, 282);
        (void)hl::road::DirectoryHasTag(tiff, 283);
        TIFFClose(tiff);
    }
    return 0;
}
