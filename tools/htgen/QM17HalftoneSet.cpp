#include "htgen/QM17HalftoneSet.h"

#include "reswriter/DotSizeWriter.h"
#include "reswriter/GenEWriter.h"
#include "reswriter/LutWriter.h"
#include "reswriter/OmvoWriter.h"
#include "reswriter/PackWriter.h"

#include <cmath>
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
    // Monochrome-photo rows: the tone LUT and the dither matrix under both halftone names.
    for (const char* media : kMedia) {
        for (int32_t h : kHorizontal) {
            for (const char* halftone : {"dither", "ubec"}) {
                text += std::to_string(kQM17ToneLut) + "\t0 0 -1 " + std::to_string(kQM17Rate) +
                        " " + std::to_string(kQM17MonoSmb) + " 0 " + std::to_string(kQM17Dither) +
                        " -1 " + std::to_string(kQM17Offsets) + " -1 0 " + halftone + " " + media +
                        " " + std::to_string(h) + " 720 mono 0 2 0K 0 0 0 0 - - - - - " + media +
                        "\r\n";
            }
        }
    }
    // Mode 7 (the monochrome-photo colour mode) is word 7 of the mode names.
    text += "/end\r\ndither ubec\r\nP plain matte photo\r\nstd natural graph photo vivid - - "
            "mono\r\nmono\r\n";
    return textBytes(text);
}

Lut2 QM17ColourLut2() {
    // A neutral grey axis (gamma 1), the total ink a little below the coated papers of QM15HT.
    Lut2 lut = ColourLut2(false, MediaFamily{{}, kQM17Lut, 480, 1.0}, true);
    lut.with_encd = true;
    return lut;
}

std::vector<uint8_t> QM17ColourLut() {
    return WriteLut2(QM17ColourLut2());
}

namespace {

// Three dot sizes on the SML scale 4080 (255 << 4): small dots first, large dots last.
DotRateTable dotRates() {
    DotRateTable table = FlatTable({0, 0, 0}, {10, 25, 40});
    for (int32_t r = 0; r < 256; ++r) {
        const uint16_t level = static_cast<uint16_t>(r * 16);
        table.rows[size_t(r)][0] = static_cast<uint16_t>(r < 128 ? level : 4080 - level);
        table.rows[size_t(r)][1] = static_cast<uint16_t>(r < 128 ? 0 : (level - 2048) / 2);
        table.rows[size_t(r)][2] = static_cast<uint16_t>(r < 192 ? 0 : level - 3072);
    }
    return table;
}

} // namespace

std::vector<uint8_t> QM17DotSizeResource() {
    return WriteSmbV3(dotRates(), 16, 4, 0);
}

std::vector<uint8_t> QM17MonoDotSizeResource() {
    const DotRateTable rates = dotRates();
    SmbV5 v;
    v.formats = {{4080, {10, 25, 40}}};
    SmbV5::Table t;
    t.planes.resize(3);
    for (size_t size = 0; size < 3; ++size) {
        for (size_t r = 0; r < 256; ++r) {
            t.planes[size][r] = rates.rows[r][size];
        }
    }
    t.size_index = {0, 1, 2};
    v.tables = {t};
    for (const uint8_t ink : {1, 2, 3, 0, 4, 5, 7, 11}) {
        v.colours.push_back({ink, 0, 255});
    }
    return WriteSmbV5(v);
}

std::vector<uint8_t> QM17ToneLut() {
    OmvoLutA l;
    l.ink_codes = {1, 4, 2, 5, 3, 0, 7, 11};
    l.target_gamma = 220;
    for (int32_t r = 0; r < 256; ++r) {
        const double d = (255 - r) / 255.0; // darkness
        // A bump of height 1 centred at c, width w (zero outside).
        auto bump = [&](double c, double w) {
            const double t = (d - c) / w;
            return t <= -1.0 || t >= 1.0 ? 0.0 : (1.0 - t * t) * (1.0 - t * t);
        };
        const double black = d <= 0.5 ? 0.0 : (d - 0.5) / 0.5;
        const double light = bump(0.5, 0.4);
        const double lightLight = bump(0.3, 0.3);
        const double trace = 0.04 * bump(0.5, 0.5);
        auto amount = [](double v) { return static_cast<uint16_t>(std::lround(v * 65280.0)); };
        // Columns in the LUT's ink order: C, LC, M, LM, Y, K, LK, LLK.
        l.rows.push_back({amount(trace), amount(trace * 0.5), amount(trace * 0.9),
                          amount(trace * 0.5), amount(trace * 0.8), amount(black),
                          amount(light * 0.8), amount(lightLight * 0.7)});
    }
    return WriteOmvoLutA(l);
}

std::vector<uint8_t> QM17DitherResource() {
    GenEDitherRes d;
    d.width = d.height = kQM17DitherSize;
    for (int32_t y = 0; y < kQM17DitherSize; ++y) {
        for (int32_t x = 0; x < kQM17DitherSize; ++x) {
            // The recursive order: the bits of x ^ y and y interleaved, the lowest bits of the
            // position giving the highest bits of the value.
            uint32_t v = 0;
            for (int32_t bit = 0; bit < 6; ++bit) {
                const uint32_t a = uint32_t((x ^ y) >> bit) & 1u, b = uint32_t(y >> bit) & 1u;
                v |= (a << 1 | b) << (2 * (5 - bit));
            }
            d.values.push_back(v * 4080u / 4096u);
        }
    }
    return WriteGenEDither(d);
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

std::vector<PackFile> QM17HalftoneFiles() {
    return {
        {name(0), PackResource(QM17PrintModeText())},
        {name(kQM17Lut), PackResource(QM17ColourLut(), PackLayout::ColourTablePlanes)},
        {name(kQM17Smb), PackResource(QM17DotSizeResource())},
        {name(kQM17ToneLut), PackResource(QM17ToneLut())},
        {name(kQM17MonoSmb), PackResource(QM17MonoDotSizeResource())},
        {name(kQM17Dither), PackResource(QM17DitherResource())},
        {name(kQM17Ubec), PackResource(QM17UbecResource())},
        {name(kQM17Offsets), PackResource(QM17OffsetResource())},
    };
}

} // namespace hl::res
