// TIFF files for the front end B tests and fuzz seeds: libtiff-written images of any form and
// byte order, and hand-built uncompressed files whose strips lie where the test wants them.
#pragma once

#include "foundation/ByteOrder.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tiffio.h>
#include <vector>

namespace hl::genB::test {

using Bytes = std::vector<uint8_t>;

struct TiffForm {
    uint32_t width = 5;
    uint32_t length = 7;
    uint16_t samples = 3;
    uint16_t bits = 8;
    uint16_t photometric = PHOTOMETRIC_RGB;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t compression = COMPRESSION_NONE;
    uint32_t rowsPerStrip = 0; // 0: one strip
    bool bigEndian = false;
    bool bigTiff = false; // written by libtiff only
    // Written by libtiff only, when set: the resolutions (libtiff writes both when one is set,
    // the other as 0), the unit, the extra samples (unspecified) and the ink set.
    std::optional<float> xRes;
    std::optional<float> yRes;
    std::optional<uint16_t> unit;
    uint16_t extraSamples = 0;
    std::optional<uint16_t> inkSet;
};

// Row bytes of a chunky form.
inline size_t RowBytesOf(const TiffForm& f) {
    return f.bits < 8 ? (size_t{f.samples} * f.width * f.bits + 7) / 8
                      : size_t{f.samples} * f.width * (f.bits / 8);
}

// A deterministic image of the form: row after row, each RowBytesOf bytes.
inline Bytes Pattern(const TiffForm& f, uint32_t seed = 0) {
    Bytes pixels(RowBytesOf(f) * f.length);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<uint8_t>((i * 37 + i / 11 + seed) & 0xFF);
    }
    return pixels;
}

// Writes the image with libtiff ("wl" or "wb" for the byte order, "8" added for BigTIFF).
// Planar configuration 2 writes the samples plane after plane from the same chunky pixels.
inline bool WriteWithLibTiff(const std::filesystem::path& path, const TiffForm& f,
                             const Bytes& pixels) {
    const std::string mode = std::string(f.bigEndian ? "wb" : "wl") + (f.bigTiff ? "8" : "");
    TIFF* tiff = TIFFOpen(path.c_str(), mode.c_str());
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
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, f.rowsPerStrip == 0 ? f.length : f.rowsPerStrip);
    if (f.photometric == PHOTOMETRIC_PALETTE) {
        std::vector<uint16_t> map(size_t{1} << f.bits, 0);
        TIFFSetField(tiff, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
    }
    if (f.inkSet) {
        TIFFSetField(tiff, TIFFTAG_INKSET, *f.inkSet);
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
    const size_t row = RowBytesOf(f);
    bool ok = true;
    if (f.planar == PLANARCONFIG_CONTIG) {
        Bytes line(row);
        for (uint32_t y = 0; y < f.length && ok; ++y) {
            std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y * row), row, line.begin());
            ok = TIFFWriteScanline(tiff, line.data(), y, 0) == 1;
        }
    } else {
        Bytes plane(f.width);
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

// A classic uncompressed TIFF built byte by byte: header, the strips (in reverse order when
// `reverseStrips`, so the rows do not run on in the file), then the directory.
inline Bytes BuildTiff(const TiffForm& f, const Bytes& pixels, bool reverseStrips = false) {
    const bool be = f.bigEndian;
    Bytes out;
    const auto u16 = [&](uint16_t v) { be ? AppendBE16(out, v) : AppendLE16(out, v); };
    const auto u32 = [&](uint32_t v) { be ? AppendBE32(out, v) : AppendLE32(out, v); };
    out.push_back(be ? 'M' : 'I');
    out.push_back(be ? 'M' : 'I');
    u16(42);
    u32(0); // directory offset, patched below
    const size_t row = RowBytesOf(f);
    const uint32_t rps = f.rowsPerStrip == 0 ? f.length : f.rowsPerStrip;
    const uint32_t strips = (f.length + rps - 1) / rps;
    std::vector<uint32_t> offsets(strips), counts(strips);
    for (uint32_t k = 0; k < strips; ++k) {
        const uint32_t s = reverseStrips ? strips - 1 - k : k;
        const uint32_t first = s * rps;
        const uint32_t rows = std::min(rps, f.length - first);
        offsets[s] = static_cast<uint32_t>(out.size());
        counts[s] = static_cast<uint32_t>(rows * row);
        out.insert(out.end(), pixels.begin() + static_cast<std::ptrdiff_t>(first * row),
                   pixels.begin() + static_cast<std::ptrdiff_t>((first + rows) * row));
    }
    // Long arrays of the strip lists go before the directory.
    const auto array = [&](const std::vector<uint32_t>& v) -> uint32_t {
        if (v.size() == 1) {
            return v[0];
        }
        if (out.size() % 2 != 0) {
            out.push_back(0);
        }
        const uint32_t at = static_cast<uint32_t>(out.size());
        for (uint32_t x : v) {
            u32(x);
        }
        return at;
    };
    const uint32_t offsetsAt = array(offsets);
    const uint32_t countsAt = array(counts);
    uint32_t bitsAt = 0;
    if (f.samples > 2) {
        if (out.size() % 2 != 0) {
            out.push_back(0);
        }
        bitsAt = static_cast<uint32_t>(out.size());
        for (uint16_t s = 0; s < f.samples; ++s) {
            u16(f.bits);
        }
    }
    if (out.size() % 2 != 0) {
        out.push_back(0);
    }
    const uint32_t directory = static_cast<uint32_t>(out.size());
    for (int i = 0; i < 4; ++i) {
        out[4 + static_cast<size_t>(i)] =
            static_cast<uint8_t>(directory >> (be ? 24 - 8 * i : 8 * i));
    }
    struct Entry {
        uint16_t tag, type;
        uint32_t count, value;
    };
    std::vector<Entry> entries = {
        {256, 4, 1, f.width},
        {257, 4, 1, f.length},
        {258, 3, f.samples, f.samples > 2 ? bitsAt : f.bits},
        {259, 3, 1, f.compression},
        {262, 3, 1, f.photometric},
        {273, 4, strips, offsetsAt},
        {277, 3, 1, f.samples},
        {278, 4, 1, rps},
        {279, 4, strips, countsAt},
        {284, 3, 1, f.planar},
    };
    u16(static_cast<uint16_t>(entries.size()));
    for (const Entry& e : entries) {
        u16(e.tag);
        u16(e.type);
        u32(e.count);
        // A short value that fits the entry sits in its first bytes.
        if (e.type == 3 && e.count <= 2 && !(e.tag == 258 && f.samples > 2)) {
            u16(static_cast<uint16_t>(e.value));
            u16(e.count == 2 ? static_cast<uint16_t>(e.value) : 0);
        } else {
            u32(e.value);
        }
    }
    u32(0);
    return out;
}

// Damage to a file that libtiff reports through its message handlers.
enum class TiffDamage {
    NotATiff,           // text in the file's place: an error, the file does not open
    DirectoryPastEnd,   // the first directory's offset past the end: an error, no open
    UnknownTagUnsorted, // the rows-per-strip entry under tag 65000, now out of order: two
                        // warnings; the file still reads (as one strip)
    StripCutShort,      // the first strip's byte count cut to 2: for a compressed file an error
                        // when its first row is decoded
};

// `file`, a classic little-endian TIFF as WriteWithLibTiff writes it, with `damage` done to it;
// empty when the file lacks what the damage changes.
inline Bytes DamagedTiff(Bytes file, TiffDamage damage) {
    if (damage == TiffDamage::NotATiff) {
        const std::string_view text = "not a TIFF image\n";
        return Bytes(text.begin(), text.end());
    }
    if (file.size() < 8 || file[0] != 'I' || file[1] != 'I' || LoadLE16(&file[2]) != 42) {
        return {};
    }
    const size_t ifd = LoadLE32(&file[4]);
    if (damage == TiffDamage::DirectoryPastEnd) {
        StoreLE32(&file[4], static_cast<uint32_t>(file.size() + 4096));
        return file;
    }
    const uint16_t tag =
        damage == TiffDamage::UnknownTagUnsorted ? TIFFTAG_ROWSPERSTRIP : TIFFTAG_STRIPBYTECOUNTS;
    const uint32_t entries = ifd + 2 <= file.size() ? LoadLE16(&file[ifd]) : 0;
    for (uint32_t e = 0; e < entries && ifd + 2 + 12 * size_t(e + 1) <= file.size(); ++e) {
        uint8_t* entry = &file[ifd + 2 + 12 * size_t(e)];
        if (LoadLE16(entry) != tag) {
            continue;
        }
        if (damage == TiffDamage::UnknownTagUnsorted) {
            StoreLE16(entry, 65000);
        } else if (LoadLE16(entry + 2) == TIFF_SHORT && LoadLE32(entry + 4) <= 2) {
            StoreLE16(entry + 8, 2); // the first count sits in the entry
        } else if (LoadLE16(entry + 2) == TIFF_LONG && LoadLE32(entry + 4) == 1) {
            StoreLE32(entry + 8, 2);
        } else {
            return {};
        }
        return file;
    }
    return {};
}

} // namespace hl::genB::test
