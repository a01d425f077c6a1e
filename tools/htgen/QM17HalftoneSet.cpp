#include "htgen/QM17HalftoneSet.h"

#include "reswriter/DotSizeWriter.h"
#include "reswriter/GenEWriter.h"
#include "reswriter/OmvoWriter.h"
#include "reswriter/PackWriter.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace hl::res {

namespace {

constexpr const char* kMedia[] = {"plain", "matte", "photo"};
constexpr const char* kModes[] = {"std", "natural", "graph", "photo", "vivid"};
constexpr int32_t kHorizontal[] = {720, 1440};

std::vector<uint8_t> textBytes(const std::string& text) {
    return {text.begin(), text.end()};
}

std::string name(int32_t n) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "HT/Rufe%03d.bin", n);
    return buffer;
}

} // namespace

std::vector<uint8_t> QM17PrintModeText() {
    std::string text = "QM17 print modes\r\n//520 print-mode table\r\nrow layout\r\n";
    text += "LUT x y unsup rate SMB-ID bSMB-ID ubec_dither ubec_extbl ubec_vinfo ubec_tmp HT-ID "
            "Halftone media hres vres mode sub OUT_BIT ink_set upper lower left right u1 u2 u3 u4 "
            "u5 name2\r\n";
    for (const char* media : kMedia) {
        for (int32_t h : kHorizontal) {
            for (const char* mode : kModes) {
                text += std::to_string(kQM17Lut) + "\t0 0 -1 " + std::to_string(kQM17Rate) + " " +
                        std::to_string(kQM17Smb) + " 0 " + std::to_string(kQM17Ubec) + " -1 " +
                        std::to_string(kQM17Offsets) + " -1 0 ubec " + media + " " +
                        std::to_string(h) + " 720 " + mode + " 0 2 0K 0 0 0 0 - - - - - " +
                        media + "\r\n";
            }
        }
    }
    // The monochrome-photo rows: error diffusion is halftone method 1, the second name.
    for (const char* media : kMedia) {
        for (int32_t h : kHorizontal) {
            text += std::to_string(kQM17MonoLut) + "\t0 0 -1 -1 " + std::to_string(kQM17MonoSmb) +
                    " 0 " + std::to_string(kQM17MonoDither) + " -1 " +
                    std::to_string(kQM17Offsets) + " -1 0 ubec " + media + " " +
                    std::to_string(h) + " 720 mono 0 2 0K 0 0 0 0 - - - - - " + media + "\r\n";
        }
    }
    // Modes 5 and 6 have no rows; mode 7 is the monochrome photo.
    text += "/end\r\ndither ubec\r\nP plain matte photo\r\nstd natural graph photo vivid - - "
            "mono\r\nmono\r\n";
    return textBytes(text);
}

std::vector<uint8_t> QM17DotSizeResource() {
    // Three dot sizes on the SML scale 4080 (255 << 4): small dots first, large dots last.
    DotRateTable table = FlatTable({0, 0, 0}, {10, 25, 40});
    for (int32_t r = 0; r < 256; ++r) {
        const uint16_t level = static_cast<uint16_t>(r * 16);
        table.rows[size_t(r)][0] = static_cast<uint16_t>(r < 128 ? level : 4080 - level);
        table.rows[size_t(r)][1] = static_cast<uint16_t>(r < 128 ? 0 : (level - 2048) / 2);
        table.rows[size_t(r)][2] = static_cast<uint16_t>(r < 192 ? 0 : level - 3072);
    }
    return WriteSmbV3(table, 16, 4, 0);
}

std::vector<uint8_t> QM17UbecResource() {
    GenEUbecRes u;
    u.width = kQM17UbecWidth;
    u.height = kQM17UbecHeight;
    const int32_t blocks = u.width * u.height / 8;
    for (int32_t b = 0; b < blocks; ++b) {
        // Thresholds rise through the block; the ranks scatter them by a fixed permutation that
        // turns with the block.
        static constexpr uint16_t kRanks[8] = {0, 5, 2, 7, 4, 1, 6, 3};
        for (int32_t k = 0; k < 8; ++k) {
            const uint16_t threshold = static_cast<uint16_t>((k * 510 + (b * 37) % 509) % 4080);
            u.values.push_back(static_cast<uint16_t>(kRanks[(k + b) % 8] << 12 | threshold));
        }
    }
    // Thresholds of a block ascend.
    for (int32_t b = 0; b < blocks; ++b) {
        uint16_t* block = u.values.data() + 8 * b;
        for (int32_t i = 1; i < 8; ++i) {
            for (int32_t j = i; j > 0 && (block[j] & 0xFFF) < (block[j - 1] & 0xFFF); --j) {
                const uint16_t low = block[j] & 0xFFF;
                block[j] = static_cast<uint16_t>((block[j] & 0xF000) | (block[j - 1] & 0xFFF));
                block[j - 1] = static_cast<uint16_t>((block[j - 1] & 0xF000) | low);
            }
        }
    }
    return WriteGenEUbec(u);
}

std::vector<uint8_t> QM17OffsetResource() {
    std::vector<std::array<uint8_t, 6>> entries;
    for (uint8_t i = 0; i < 8; ++i) {
        // Every ink starts i eighths across and (i x 3) mod 8 eighths down the matrix.
        entries.push_back({i, 8, 0, static_cast<uint8_t>((i * 3) % 8), 8, 0});
    }
    return WriteGenEOffsets(entries);
}

std::vector<uint8_t> QM17MonoToneLut() {
    // Darkness d = 255 - gray level: the lightest black fills first, then the light black, then
    // black, each over 85 levels up to 65280; the colour inks 8 d each.
    OmvoLutA l;
    l.duty_items = {{20, uint16_t(kQM17MonoDuty)}};
    for (int32_t r = 0; r < 256; ++r) {
        const int32_t d = 255 - r;
        const auto part = [d](int32_t from) {
            return static_cast<uint16_t>(std::clamp(d - from, 0, 85) * 768);
        };
        const uint16_t tone = static_cast<uint16_t>(8 * d);
        // Ink codes 1, 4, 2, 5, 3, 0, 7, 11.
        l.rows.push_back({tone, tone, tone, tone, tone, part(170), part(85), part(0)});
    }
    return WriteOmvoLutA(l);
}

std::vector<uint8_t> QM17MonoDotSizeResource() {
    // 512 levels on the SML scale 4080 (255 << 4): level L stands for min(8 L, 4080); small dots
    // rise to the middle and give way to medium, large dots from three quarters on.
    DotRateTable table = FlatTable({0, 0, 0}, {10, 25, 40}, 512);
    for (int32_t l = 0; l < 512; ++l) {
        const int32_t level = std::min(8 * l, 4080);
        table.rows[size_t(l)][0] = static_cast<uint16_t>(l < 256 ? level : 4080 - level);
        table.rows[size_t(l)][1] = static_cast<uint16_t>(l < 256 ? 0 : (level - 2048) / 2);
        table.rows[size_t(l)][2] = static_cast<uint16_t>(l < 384 ? 0 : level - 3072);
    }
    return WriteSmbV3(table, 16, 4, 0);
}

std::vector<uint8_t> QM17MonoDitherResource() {
    // A recursive ordered matrix (dispersed dots): the rank of (x, y) interleaves the bits of
    // x XOR y and y, the lowest bits first, 0..1023, spread over 0..4076.
    GenEDitherRes d;
    d.width = kQM17MonoDitherSize;
    d.height = kQM17MonoDitherSize;
    for (int32_t y = 0; y < d.height; ++y) {
        for (int32_t x = 0; x < d.width; ++x) {
            uint32_t rank = 0;
            for (int32_t bit = 0; bit < 5; ++bit) {
                rank = rank << 2 | (((x ^ y) >> bit) & 1) << 1 | ((y >> bit) & 1);
            }
            d.values.push_back(rank * 4080 / 1024);
        }
    }
    return WriteGenEDither(d);
}

std::vector<PackFile> QM17HalftoneFiles() {
    return {
        {name(0), PackResource(QM17PrintModeText())},
        {name(kQM17Smb), PackResource(QM17DotSizeResource())},
        {name(kQM17Ubec), PackResource(QM17UbecResource())},
        {name(kQM17Offsets), PackResource(QM17OffsetResource())},
        {name(kQM17MonoLut), PackResource(QM17MonoToneLut())},
        {name(kQM17MonoSmb), PackResource(QM17MonoDotSizeResource())},
        {name(kQM17MonoDither), PackResource(QM17MonoDitherResource())},
    };
}

} // namespace hl::res
