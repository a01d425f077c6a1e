// Shared fixtures of the front end B tests: print-job records and small chart images.
#pragma once

#include "foundation/StringUtil.h"
#include "interfaces/HTMWProtocol.h"

#include <cstring>
#include <filesystem>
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
};

// Writes an 8-bit RGB chart with the given size and resolution tags (a tag left empty is not
// written).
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
}

} // namespace hl::genB::test
