// Shared fixtures of the front end B tests: print-job records and small chart images.
#pragma once

#include "foundation/StringUtil.h"
#include "interfaces/HTMWProtocol.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <tiffio.h>
#include <vector>

namespace hl::genB::test {

// Words as the null-terminated argument vector of the halftone tool.
class Argv {
public:
    Argv(std::vector<std::string> words) : m_words(std::move(words)) {
        for (std::string& w : m_words) {
            m_ptrs.push_back(w.data());
        }
        m_ptrs.push_back(nullptr);
    }
    char** get() { return m_ptrs.data(); }
    int32_t count() const { return static_cast<int32_t>(m_words.size()); }

private:
    std::vector<std::string> m_words;
    std::vector<char*> m_ptrs;
};

// A valid record of the application's version: 1440 x 720 on media 38 (a print mode of QM04),
// photo black, paper path 259 (sheet), the given paths.
inline HTMW_INFO_EX Record(const std::string& tiff, const std::string& prn) {
    HTMW_INFO_EX info;
    std::memset(&info, 0, sizeof info);
    CopyWholeTextField(info.tiff_path, tiff);
    CopyWholeTextField(info.prn_path, prn);
    info.h_res = 1440;
    info.v_res = 720;
    info.media = 38;
    info.ink_mode = 0;
    info.expand = 4;
    info.h_conversion = 1;
    info.auto_cut = 0;
    info.p_path = 259;
    info.top_margin = 3;
    info.left_margin = 5;
    info.bi_d = 0;
    info.extension_param = 0;
    info.version = kHTMWInfoVersion;
    info.driver_mode_id = 0;
    return info;
}

struct TiffSpec {
    uint32_t width = 16;
    uint32_t length = 8;
    std::optional<float> xres = 180.0f;
    std::optional<float> yres = 180.0f;
    std::optional<uint16_t> unit = RESUNIT_INCH;
    // Entries taken out of the written directory afterwards (libtiff writes the two resolutions
    // as a pair, the one not set as 0, so only this leaves one of them out of the file).
    std::vector<uint16_t> withoutTags = {};
};

// Takes the entries of `tags` out of the first directory of a little-endian TIFF file.
inline void RemoveDirectoryEntries(const std::filesystem::path& path,
                                   const std::vector<uint16_t>& tags) {
    std::vector<uint8_t> b = hl::test::ReadFileBytes(path);
    ASSERT_GE(b.size(), 8u);
    ASSERT_EQ(b[0], 'I');
    const auto u16 = [&](size_t at) { return uint32_t(b[at] | b[at + 1] << 8); };
    const size_t directory = size_t(b[4] | b[5] << 8 | b[6] << 16) | size_t(b[7]) << 24;
    ASSERT_LE(directory + 2, b.size());
    uint32_t count = u16(directory);
    ASSERT_LE(directory + 2 + size_t(count) * 12 + 4, b.size());
    for (uint32_t i = 0; i < count;) {
        const size_t entry = directory + 2 + size_t(i) * 12;
        if (std::find(tags.begin(), tags.end(), u16(entry)) == tags.end()) {
            ++i;
            continue;
        }
        // The later entries and the next-directory offset move up by one entry.
        std::memmove(&b[entry], &b[entry + 12], size_t(count - 1 - i) * 12 + 4);
        --count;
    }
    b[directory] = uint8_t(count);
    b[directory + 1] = uint8_t(count >> 8);
    hl::test::WriteFileBytes(path, b);
}

// Writes an 8-bit RGB chart with the given size and resolution tags (a tag left empty is not
// set; see TiffSpec::withoutTags for leaving it out of the file).
inline void WriteChart(const std::filesystem::path& path, const TiffSpec& spec = {}) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, spec.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, spec.length);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, spec.length);
    if (spec.xres) {
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, *spec.xres);
    }
    if (spec.yres) {
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, *spec.yres);
    }
    if (spec.unit) {
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, *spec.unit);
    }
    std::string row(spec.width * 3, '\x80');
    for (uint32_t y = 0; y < spec.length; ++y) {
        TIFFWriteScanline(tiff, row.data(), y, 0);
    }
    TIFFClose(tiff);
    if (!spec.withoutTags.empty()) {
        RemoveDirectoryEntries(path, spec.withoutTags);
    }
}

// The ways a job's folder is replaced while the job runs: removed and made again, or swapped
// for a link to `elsewhere` after being removed or moved aside (to "<folder>.old").
struct FolderReplacement {
    const char* name;
    void (*replace)(const std::filesystem::path& folder, const std::filesystem::path& elsewhere);
};
inline constexpr FolderReplacement kFolderReplacements[] = {
    {"RemovedAndMadeAgain",
     [](const std::filesystem::path& folder, const std::filesystem::path&) {
         std::filesystem::remove_all(folder);
         std::filesystem::create_directory(folder);
     }},
    {"RemovedAndLinked",
     [](const std::filesystem::path& folder, const std::filesystem::path& elsewhere) {
         std::filesystem::remove_all(folder);
         std::filesystem::create_directory_symlink(elsewhere, folder);
     }},
    {"MovedAwayAndLinked",
     [](const std::filesystem::path& folder, const std::filesystem::path& elsewhere) {
         std::filesystem::rename(folder, folder.string() + ".old");
         std::filesystem::create_directory_symlink(elsewhere, folder);
     }},
};

} // namespace hl::genB::test
