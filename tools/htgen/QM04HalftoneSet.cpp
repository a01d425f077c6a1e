#include "htgen/QM04HalftoneSet.h"

#include "htgen/QM04MonoPhotoSet.h"

#include "foundation/SafeFiles.h"
#include "reswriter/DotSizeWriter.h"
#include "reswriter/HalftoneWriter.h"
#include "reswriter/LutWriter.h"
#include "reswriter/PackWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>

namespace hl::res {

namespace {

// Print modes of the pack: every media code and resolution of the model's print-mode table.
const std::vector<MediaFamily>& Families() {
    static const std::vector<MediaFamily> kFamilies = {
        {{144, 145, 153, 107, 158}, 101, 520, 1.00}, // glossy and luster photo papers
        {{142, 130}, 102, 560, 0.95},                // semigloss, matte and fine-art papers
        {{150}, 103, 420, 1.10},                     // plain paper: less ink, lighter tones
    };
    return kFamilies;
}

const PackResolution kResolutions[] = {
    {720, 720, 501, 100}, {1440, 720, 502, 70}, {1440, 1440, 503, 55}, {2880, 1440, 504, 40}};

// Ink codes of the LUT's outputs in LUT order (C, c, M, m, Y, K, lk, ll).
constexpr std::array<uint8_t, 8> kInkCodesLutOrder = {1, 4, 2, 5, 3, 0, 7, 11};
// The full scale of the dot rates and of the dither masks: a rate of 4080 dots every pixel.
constexpr int32_t kFullRate = 4080;
// A LUT grid of 17 points per axis.
constexpr int32_t kGridPoints = 17;

double Clamp01(double x) {
    return x < 0 ? 0 : (x > 1 ? 1 : x);
}

// A light ink and its dark partner share one ink amount: the light ink alone up to `split`,
// then the light ink gives way while the dark ink comes in. Returns (light, dark) in 0..1.
std::pair<double, double> LightDark(double amount, double split, double lightPeak) {
    if (amount <= split) {
        return {lightPeak * amount / split, 0.0};
    }
    const double t = (amount - split) / (1.0 - split);
    return {lightPeak * (1.0 - 0.8 * t), t};
}

} // namespace

void SeparateRgb(uint8_t r, uint8_t g, uint8_t b, bool matte, int32_t inkLimit, uint8_t out[8],
                 bool lightBlacks) {
    const double c0 = 1.0 - r / 255.0, m0 = 1.0 - g / 255.0, y0 = 1.0 - b / 255.0;
    const double grey = std::min({c0, m0, y0});
    // The chromatic rest, without the grey part: a neutral colour has none, so it is printed
    // with the black inks alone and stays neutral.
    const double cr = c0 - grey, mr = m0 - grey, yr = y0 - grey;
    const auto [lc, dc] = LightDark(cr, 0.45, 0.9);
    const auto [lm, dm] = LightDark(mr, 0.45, 0.9);
    // Grey: light-light black first, then light black, then black (matte black comes in later
    // and heavier, its ink being less dense).
    const double kSplit = matte ? 0.55 : 0.5;
    double ll = 0, lk = 0, k = 0;
    if (grey <= 0.3) {
        ll = grey / 0.3;
    } else {
        ll = 1.0 - 0.7 * Clamp01((grey - 0.3) / 0.4);
        lk = Clamp01((grey - 0.2) / (kSplit - 0.2));
        if (grey > kSplit) {
            lk = 1.0 - 0.5 * Clamp01((grey - kSplit) / (1.0 - kSplit));
            k = (grey - kSplit) / (1.0 - kSplit);
        }
    }
    if (!lightBlacks) {
        // Six inks: black alone carries the grey, coming in over the whole axis.
        ll = lk = 0;
        k = grey;
    }
    // Dark colours take some black under their chromatic inks.
    const double under =
        0.35 * Clamp01((std::max({c0, m0, y0}) - 0.75) / 0.25) * std::max({cr, mr, yr});
    k = Clamp01(k + under);
    std::array<double, 8> ink = {dc, lc, dm, lm, yr, k, lk, ll}; // LUT order
    double sum = 0;
    for (double v : ink) {
        sum += v * 255.0;
    }
    const double scale = sum > inkLimit ? inkLimit / sum : 1.0;
    for (size_t i = 0; i < 8; ++i) {
        out[i] = static_cast<uint8_t>(std::lround(Clamp01(ink[i] * scale) * 255.0));
    }
}

Bytes ColourLut(bool matte, const MediaFamily& f, bool lightBlacks) {
    return WriteLut2(ColourLut2(matte, f, lightBlacks));
}

Lut2 ColourLut2(bool matte, const MediaFamily& f, bool lightBlacks) {
    Lut2 lut;
    lut.ink_codes.assign(kInkCodesLutOrder.begin(), kInkCodesLutOrder.end());
    lut.grid.outputs = 8;
    lut.grid.axis_r = lut.grid.axis_g = lut.grid.axis_b = EvenAxis(kGridPoints);
    lut.grid.data.reserve(size_t(kGridPoints) * kGridPoints * kGridPoints * 8);
    for (uint8_t r : lut.grid.axis_r) {
        for (uint8_t g : lut.grid.axis_g) {
            for (uint8_t b : lut.grid.axis_b) {
                // The media family's tone: levels are bent by its gamma before separation.
                auto tone = [&](uint8_t v) {
                    return static_cast<uint8_t>(
                        std::lround(255.0 * std::pow(v / 255.0, 1.0 / f.gamma)));
                };
                uint8_t node[8];
                SeparateRgb(tone(r), tone(g), tone(b), matte, f.inkLimit, node, lightBlacks);
                lut.grid.data.insert(lut.grid.data.end(), node, node + 8);
            }
        }
    }
    return lut;
}

// Dot rates of one resolution: small dots alone in the highlights, medium dots through the
// mid-tones and big dots in the shadows; full coverage at level 255. Each row holds the share of
// pixels of each size on its own (small, medium, big, on the 4080 scale, summing to the level's
// coverage): the engine adds them up into its any-dot, medium-or-big and big thresholds.
DotRateTable DotRates(const PackResolution& res, int32_t levels) {
    DotRateTable t;
    t.size_num = 3;
    t.rows.resize(size_t(levels));
    for (int32_t level = 0; level < levels; ++level) {
        const double x = level / (levels - 1.0);
        const double cover = std::pow(x, 0.85);
        const double big = Clamp01((x - 0.6) / 0.4) * cover;
        const double medium = Clamp01((x - 0.25) / 0.35) * (cover - big) * (1.0 - 0.6 * big);
        const double small = cover - big - medium;
        auto rate = [](double v) {
            return static_cast<uint16_t>(std::lround(Clamp01(v) * kFullRate));
        };
        t.rows[size_t(level)] = {rate(small), rate(medium), rate(big), 0, 0, 0, 0, 0};
    }
    // Relative ink volume of the small, medium and big dot at this resolution.
    t.dot_size = {uint16_t(10 * res.dotScale / 100), uint16_t(22 * res.dotScale / 100),
                  uint16_t(38 * res.dotScale / 100)};
    return t;
}

namespace {

// A recursive (Bayer) ordered-dither matrix of 2^n x 2^n cells. The dot-size rates are on the
// 4080 scale (4080: every pixel) and a pixel gets a dot when its mask value lies below the rate,
// so the values are spread over 0..4079: a rate r then dots r / 4080 of the pixels, and the full
// rate every pixel.
std::vector<int16_t> OrderedMask(int32_t w, int32_t h) {
    std::vector<int16_t> rows(size_t(w) * size_t(h));
    const int32_t total = w * h;
    int32_t bits = 0;
    while ((1 << bits) < std::max(w, h)) {
        ++bits;
    }
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            // Bayer index: the low bits of x ^ y and y give the high bits of the rank, so that
            // neighbouring pixels lie far apart in the order and the dots stay dispersed.
            uint32_t v = 0;
            const uint32_t a = uint32_t(x ^ y), bb = uint32_t(y);
            for (int32_t i = 0; i < bits; ++i) {
                v = (v << 2) | (((a >> i) & 1u) << 1) | ((bb >> i) & 1u);
            }
            const uint32_t rank = v % uint32_t(total);
            rows[size_t(y) * size_t(w) + size_t(x)] =
                static_cast<int16_t>((int64_t(rank) * kFullRate) / total);
        }
    }
    return rows;
}

} // namespace

Bytes DitherMask(int32_t w, int32_t h, int32_t seed) {
    DitherMaskRes m;
    m.version = 2;
    m.width = w;
    m.height = h;
    m.rows = OrderedMask(w, h);
    // Start positions that place every plane's pattern elsewhere in the mask.
    auto starts = [&](int32_t n) {
        StartList s;
        for (int32_t i = 0; i < n; ++i) {
            s.push_back({int16_t((i * 19 + seed * 7) % w), int16_t(((i * 11 + seed) * 2) % h)});
        }
        return s;
    };
    m.starts4 = starts(4);
    m.starts6 = starts(6);
    m.starts7 = starts(7);
    m.starts8 = starts(8);
    return WriteDitherMask(m);
}

namespace {

std::string LutIdTextOf(const PackSpec& spec) {
    LutIdText t;
    t.version = 520;
    t.media_base_present = true;
    t.media_base = 100;
    t.media.clear();
    for (int32_t code = 100; code < 160; ++code) {
        t.media.push_back("M" + std::to_string(code));
    }
    for (const MediaFamily& f : spec.families) {
        for (int32_t code : f.codes) {
            for (const PackResolution& res : spec.resolutions) {
                LutIdRow row;
                row.lut_id = f.lut;
                row.smb_a = res.smb;
                row.smb_b = res.smb;
                row.ht_id = kHalftoneId;
                row.halftone = "HT_DITHER";
                row.media = "M" + std::to_string(code);
                row.h_res = res.h;
                row.v_res = res.v;
                row.doc_type = "DOC0";
                row.sub_type = 0;
                row.out_bit = res.outBit;
                row.micro = spec.microName;
                t.rows.push_back(row);
            }
        }
    }
    return WriteLutIdText(t);
}

} // namespace

std::string NumberedName(const char* pattern, int32_t n) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, n);
    return name;
}

Bytes Packed(const Bytes& raw, PackLayout layout) {
    Bytes packed = PackResource(raw, layout);
    return packed.empty() ? raw : packed;
}

std::vector<uint8_t> NozzlePatternJob(int32_t bitsPerDot) {
    // Eight inks; each prints four rows of short dashes, every row shifted to the right, so
    // that a missing nozzle leaves a gap in its row. Raster commands in the form the job's
    // raster part uses, on the raster resolution its ESC ( D set for the page: per row ESC ( v
    // 4 units, ESC ( $ the column, ESC i one uncompressed line of the page's bits per dot, CR.
    std::vector<uint8_t> job;
    auto put = [&](std::initializer_list<uint8_t> b) { job.insert(job.end(), b); };
    auto put32 = [&](uint32_t v) {
        put({uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    };
    // The raster table's codes: M, C, Y, K, light magenta, light cyan, light black, light-light
    // black.
    constexpr std::array<uint8_t, 8> kColourCodes = {0x01, 0x02, 0x04, 0x00,
                                                     0x11, 0x12, 0x10, 0x30};
    constexpr int32_t kDashDots = 48; // every dot of a dash the largest the dot mode has
    const uint8_t bits = bitsPerDot == 1 ? 1 : 2;
    const uint8_t dashBytes = uint8_t(kDashDots * bits / 8);
    for (size_t ink = 0; ink < kColourCodes.size(); ++ink) {
        for (uint32_t row = 0; row < 4; ++row) {
            put({0x1B, '(', 'v', 4, 0});
            put32(4);
            put({0x1B, '(', '$', 4, 0});
            put32(uint32_t(ink) * 120 + row * 16);
            put({0x1B, 'i', kColourCodes[ink], 0, bits, dashBytes, 0, 1, 0});
            job.insert(job.end(), size_t(dashBytes), uint8_t(0xFF));
            put({0x0D});
        }
    }
    put({0x0D, 0x0C});
    return job;
}

std::vector<PackFile> HalftonePack(const PackSpec& spec) {
    std::vector<PackFile> files;
    const std::string text = LutIdTextOf(spec);
    std::map<int32_t, Bytes> shared;
    for (const PackResolution& res : spec.resolutions) {
        shared[res.smb] = Packed(WriteSmbV3(DotRates(res), 16, 4, 0));
    }
    shared[kHalftoneId] = Bytes(4, 0);
    shared[kMask1x1] = Packed(DitherMask(64, 64, 1));
    shared[kMask2x1] = Packed(DitherMask(64, 64, 2));
    shared[kMask4x1] = Packed(DitherMask(64, 64, 3));
    shared[kMask1x2] = Packed(DitherMask(64, 64, 4));
    for (const InkSet& ink : spec.sets) {
        std::map<int32_t, Bytes> set = shared;
        set[kLutIdText] = Bytes(text.begin(), text.end());
        for (const MediaFamily& f : spec.families) {
            set[f.lut] = Packed(ColourLut(ink.matte, f, spec.lightBlacks),
                                PackLayout::ColourTablePlanes);
        }
        for (auto& [number, bytes] : set) {
            files.push_back({ink.folder / NumberedName(ink.namePattern, number), std::move(bytes)});
        }
    }
    return files;
}

std::vector<PackFile> QM04HalftonePack() {
    const PackSpec spec{Families(),
                        {std::begin(kResolutions), std::end(kResolutions)},
                        {{"HT/PK", "Pyr%03d.bin", false}, {"HT/MK", "Pyr%03d.bin", true}}};
    std::vector<PackFile> files = HalftonePack(spec);
    for (PackFile& f : QM04MonoPhotoSet(spec)) {
        files.push_back(std::move(f));
    }
    files.push_back({"NozzlePattern.prn", NozzlePatternJob()});
    return files;
}

std::string WritePackFiles(const std::filesystem::path& resources,
                           const std::vector<PackFile>& files) {
    for (const PackFile& f : files) {
        const std::filesystem::path path = resources / f.path;
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        if (!ec) {
            ec = WriteFileAtomically(path, f.bytes);
        }
        if (ec) {
            return path.string() + ": " + ec.message();
        }
    }
    return {};
}

std::string WriteQM04HalftonePack(const std::filesystem::path& resources) {
    return WritePackFiles(resources, QM04HalftonePack());
}

} // namespace hl::res
