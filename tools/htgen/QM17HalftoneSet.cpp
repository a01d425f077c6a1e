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

constexpr const char* kModes[] = {"std", "natural", "graph", "photo", "vivid"};
static_assert(std::size(kModes) == kQM17Modes);

// The photo papers own the LUT kQM17Lut; the plain-paper rows share it.
constexpr size_t kPhotoFamily = 2;
constexpr QM17Family kFamilies[] = {
    {1, "plain", kQM17Lut, false, 520, 1.00},
    {2, "matte", 101, true, 480, 1.05},
    {3, "photo", kQM17Lut, false, 520, 1.00},
    {4, "proof", 102, false, 500, 1.00},
};

// Finer resolutions print smaller dots.
constexpr QM17Resolution kResolutions[] = {
    {720, 720, kQM17Smb, kQM17Rate, 100},
    {1440, 720, 501, 901, 70},
    {2880, 1440, 502, 902, 40},
};

std::vector<uint8_t> textBytes(const std::string& text) {
    return {text.begin(), text.end()};
}

std::string name(int32_t n) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "HT/Rufe%03d.bin", n);
    return buffer;
}

} // namespace

std::span<const QM17Family> QM17Families() { return kFamilies; }

std::span<const QM17Resolution> QM17Resolutions() { return kResolutions; }

std::vector<uint8_t> QM17PrintModeText() {
    std::string text = "QM17 print modes\r\n//520 print-mode table\r\nrow layout\r\n";
    text += "LUT x y unsup rate SMB-ID bSMB-ID ubec_dither ubec_extbl ubec_vinfo ubec_tmp HT-ID "
            "Halftone media hres vres mode sub OUT_BIT ink_set upper lower left right u1 u2 u3 u4 "
            "u5 name2\r\n";
    for (const QM17Family& f : kFamilies) {
        for (const QM17Resolution& r : kResolutions) {
            for (const char* mode : kModes) {
                text += std::to_string(f.lut) + "\t0 0 -1 " + std::to_string(r.rate) + " " +
                        std::to_string(r.smb) + " 0 " + std::to_string(kQM17Ubec) + " -1 " +
                        std::to_string(kQM17Offsets) + " -1 0 ubec " + f.name + " " +
                        std::to_string(r.h) + " " + std::to_string(r.v) + " " + mode + " " +
                        std::to_string(kQM17SubType) + " " + std::to_string(kQM17BitsPerDot) +
                        " 0K 0 0 0 0 - - - - - " + f.name + "\r\n";
            }
        }
    }
    // Monochrome-photo rows (mode 7): the tone LUT, its dot-size table and the dither matrix
    // under both halftone names, for media keys 1 to 3 at 720 and 1440 x 720.
    for (const QM17Family& f : kFamilies) {
        for (const QM17Resolution& r : kResolutions) {
            if (f.key > 3 || r.v != 720) {
                continue;
            }
            for (const char* halftone : {"dither", "ubec"}) {
                text += std::to_string(kQM17ToneLut) + "\t0 0 -1 " + std::to_string(r.rate) + " " +
                        std::to_string(kQM17MonoSmb) + " 0 " + std::to_string(kQM17Dither) +
                        " -1 " + std::to_string(kQM17Offsets) + " -1 0 " + halftone + " " +
                        f.name + " " + std::to_string(r.h) + " " + std::to_string(r.v) +
                        " mono " + std::to_string(kQM17SubType) + " " +
                        std::to_string(kQM17BitsPerDot) + " 0K 0 0 0 0 - - - - - " + f.name +
                        "\r\n";
            }
        }
    }
    text += "/end\r\ndither ubec\r\nP";
    for (const QM17Family& f : kFamilies) {
        text += std::string(" ") + f.name;
    }
    text += "\r\n";
    for (const char* mode : kModes) {
        text += std::string(mode) + " ";
    }
    // Mode 7 (the monochrome-photo colour mode) is word 7 of the mode names.
    text += "- - mono\r\nmono\r\n";
    return textBytes(text);
}

Lut2 QM17ColourLut2(const QM17Family& family) {
    // The separation of the eight-ink sets (ColourLut2, channels in kQM17LutInkCodes order) with
    // its "encd" block and the grey axis of the LUT as its gray table.
    Lut2 lut = ColourLut2(family.matte, MediaFamily{{family.key}, family.lut, family.inkLimit,
                                                    family.gamma},
                          true);
    lut.with_encd = true;
    lut.encd = {1, 1, 1, 1};
    const size_t n = lut.grid.axis_r.size();
    const size_t inks = size_t(lut.grid.outputs);
    for (size_t i = 0; i < n; ++i) {
        const size_t node = (i * n + i) * n + i;
        lut.cgry.insert(lut.cgry.end(), lut.grid.data.begin() + std::ptrdiff_t(node * inks),
                        lut.grid.data.begin() + std::ptrdiff_t((node + 1) * inks));
    }
    return lut;
}

std::vector<uint8_t> QM17ColourLut(const QM17Family& family) {
    return WriteLut2(QM17ColourLut2(family));
}

Lut2 QM17ColourLut2() { return QM17ColourLut2(kFamilies[kPhotoFamily]); }

std::vector<uint8_t> QM17ColourLut() { return QM17ColourLut(kFamilies[kPhotoFamily]); }

namespace {

// The dot rates of a resolution (DotRates).
DotRateTable resolutionRates(const QM17Resolution& resolution) {
    return DotRates(PackResolution{resolution.h, resolution.v, resolution.smb,
                                   resolution.dotScale, kQM17BitsPerDot});
}

} // namespace

std::vector<uint8_t> QM17DotSizeResource(const QM17Resolution& resolution) {
    return WriteSmbV3(resolutionRates(resolution), 16, 4, 0);
}

std::vector<uint8_t> QM17DotSizeResource() { return QM17DotSizeResource(kResolutions[0]); }

std::vector<uint8_t> QM17RateResource(const QM17Resolution& resolution) {
    // Per ink the same line for the three dot sizes, from ID 0 to ID 100 through the rate 1.0
    // (stored 128) at the nominal ID; smaller dots vary less with the ID.
    const uint16_t half = uint16_t(64 * resolution.dotScale / 100);
    std::vector<RateEntry> entries;
    for (const uint8_t code : kQM17PlaneCodes) {
        RateEntry e{code, {}, {}};
        for (int32_t size = 0; size < kQM17IdDotSizes; ++size) {
            e.lines.push_back({0, uint16_t(128 - half), 2 * kQM17NominalId, uint16_t(128 + half)});
        }
        entries.push_back(std::move(e));
    }
    return WriteRateResource(1, kQM17IdDotSizes, entries);
}

std::vector<uint8_t> QM17ConfigResource() {
    // Eight ID values (one per ink) in one slot for each of the three dot sizes; every media
    // family (the rows' second name) selects slot 0, and one-bit output takes the big dot's
    // values.
    std::vector<std::vector<uint8_t>> inks;
    for (size_t i = 0; i < kQM17PlaneCodes.size(); ++i) {
        inks.push_back({kQM17PlaneCodes[i], uint8_t(i)});
    }
    std::vector<std::pair<std::string, uint8_t>> modes;
    for (const QM17Family& f : kFamilies) {
        modes.emplace_back(f.name, uint8_t(2 << 4));
    }
    return WriteConfigV1({ConfigSizes(uint8_t(kQM17PlaneCodes.size()), 1, kQM17IdDotSizes),
                          ConfigFixed(), ConfigSizeList(kQM17IdDotSizes),
                          ConfigInks(uint8_t(kQM17OutputType), "", 1, inks), ConfigModes(modes),
                          ConfigEnd()});
}

std::vector<uint8_t> QM17MonoDotSizeResource() {
    const DotRateTable rates = resolutionRates(kResolutions[0]);
    SmbV5 v;
    v.formats = {{4080, {rates.dot_size[0], rates.dot_size[1], rates.dot_size[2]}}};
    SmbV5::Table t;
    t.planes.resize(3);
    for (size_t size = 0; size < 3; ++size) {
        for (size_t r = 0; r < 256; ++r) {
            t.planes[size][r] = rates.rows[r][size];
        }
    }
    t.size_index = {0, 1, 2};
    v.tables = {t};
    for (const uint8_t ink : kQM17PlaneCodes) {
        v.colours.push_back({ink, 0, 255});
    }
    return WriteSmbV5(v);
}

std::vector<uint8_t> QM17ToneLut() {
    OmvoLutA l;
    l.ink_codes.assign(kQM17LutInkCodes.begin(), kQM17LutInkCodes.end());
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
    std::vector<PackFile> files = {{name(0), PackResource(QM17PrintModeText())}};
    for (const QM17Family& f : kFamilies) {
        if (f.lut != kQM17Lut || &f == &kFamilies[kPhotoFamily]) {
            files.push_back(
                {name(f.lut), PackResource(QM17ColourLut(f), PackLayout::ColourTablePlanes)});
        }
    }
    for (const QM17Resolution& r : kResolutions) {
        files.push_back({name(r.smb), PackResource(QM17DotSizeResource(r))});
        files.push_back({name(r.rate), PackResource(QM17RateResource(r))});
    }
    files.push_back({name(kQM17Config), PackResource(QM17ConfigResource())});
    files.push_back({name(kQM17ToneLut), PackResource(QM17ToneLut())});
    files.push_back({name(kQM17MonoSmb), PackResource(QM17MonoDotSizeResource())});
    files.push_back({name(kQM17Dither), PackResource(QM17DitherResource())});
    files.push_back({name(kQM17Ubec), PackResource(QM17UbecResource())});
    files.push_back({name(kQM17Offsets), PackResource(QM17OffsetResource())});
    return files;
}

} // namespace hl::res
