#include "htgen/QM04MonoPhotoSet.h"

#include "reswriter/DotSizeWriter.h"
#include "reswriter/HalftoneWriter.h"
#include "reswriter/OmvoWriter.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace hl::res {

namespace {

constexpr const char* kFolder = "HT/MO";
constexpr const char* kNamePattern = "Pyr%03d.bin";
constexpr const char* kInkSet = "PK";
// Full scale of the tone table's ink amounts (the LUT's maximum-value choice 3).
constexpr double kFullAmount = 65280.0;
constexpr uint8_t kMaxValueChoice = 3;
// Halftone methods of the rows: error diffusion (1) and dither (3).
constexpr int32_t kMethods[2] = {1, 3};
// The media family with the largest ink limit prints the full amounts.
constexpr double kWidestLimit = 560.0;

double Ramp(double x, double from, double to) {
    return std::clamp((x - from) / (to - from), 0.0, 1.0);
}

std::string LutIdText(const PackSpec& spec) {
    OmvoLutIdText t;
    t.halftones = {"HT0", "HT_ED", "HT2", "HT_DITHER"};
    t.media_base = "100";
    t.media.clear();
    for (int32_t code = 100; code < 160; ++code) {
        t.media.push_back("M" + std::to_string(code));
    }
    for (size_t fam = 0; fam < spec.families.size(); ++fam) {
        for (int32_t code : spec.families[fam].codes) {
            for (size_t r = 0; r < spec.resolutions.size(); ++r) {
                const PackResolution& res = spec.resolutions[r];
                for (int32_t method : kMethods) {
                    t.rows.push_back({std::to_string(kMonoLutBase + int32_t(fam)),
                                      std::to_string(kMonoInkId),
                                      std::to_string(kMonoSmbBase + int32_t(r)), "-1",
                                      t.halftones[size_t(method)], "M" + std::to_string(code),
                                      std::to_string(res.h), std::to_string(res.v), "MONO", "0",
                                      std::to_string(res.outBit), kInkSet, spec.microName});
                }
            }
        }
    }
    return WriteOmvoLutIdText(t);
}

Bytes ToneLut(const MediaFamily& f) {
    OmvoLut l;
    l.max_sel = kMaxValueChoice;
    l.rows = MonoToneRows(f);
    l.duty_ext[4] = kMonoTotalDuty;
    // Colour-tone positions spread over the operator's range; the rates leave the tone neutral.
    for (auto& p : l.positions) {
        p = {-50, -25, 25, 50};
    }
    return WriteOmvoLut(l);
}

// 512-level dot shares of a resolution (level k is the ink amount 128 k).
Bytes DotSizes(const PackResolution& res) {
    return WriteSmbV3(DotRates(res, 512), 16, 4, 0);
}

// The configuration: the ids come per ink, kMonoIdsPerInk of them (measured small, medium and
// large dot), for one media index; every ink of the set takes its own row.
Bytes DsdidConfig(const PackSpec& spec) {
    constexpr uint8_t kInks = sizeof(kMonoIdInks);
    std::vector<std::vector<uint8_t>> entries;
    for (uint8_t row = 0; row < kInks; ++row) {
        entries.push_back({kMonoIdInks[row], row});
    }
    // Dimensions: rows, media indexes, components. The ids run components fastest (axis 0,
    // role 1), then the media index (axis 1, role 0), then the rows (axis 2, role 2).
    return WriteConfigV1({ConfigSizes(kInks, 1, kMonoIdsPerInk),
                          {1, {1, 0, 2}},
                          {2, {0, 1, 2}},
                          ConfigInks(9, "", 1, entries),
                          ConfigModes({{spec.microName, 0}}),
                          ConfigEnd()});
}

// Per ink a table from the measured id to the weight coefficient (128: the nominal weight): a
// head that lays down more ink (a higher id) is given a lower coefficient, half as steep.
Bytes NewInkId() {
    std::vector<RateEntry> entries;
    for (uint8_t code : kMonoIdInks) {
        std::array<uint16_t, 256> t{};
        for (int32_t v = 0; v < 256; ++v) {
            t[size_t(v)] = uint16_t(std::clamp(kMonoNominalId - (v - kMonoNominalId) / 2, 0, 255));
        }
        entries.push_back({code, {t, t, t}, {}});
    }
    return WriteOmvoNewInkId(0, entries);
}

} // namespace

std::vector<std::vector<uint16_t>> MonoToneRows(const MediaFamily& f) {
    const double scale = std::min(1.0, f.inkLimit / kWidestLimit) * kFullAmount;
    std::vector<std::vector<uint16_t>> rows(256, std::vector<uint16_t>(8, 0));
    for (int32_t level = 0; level < 256; ++level) {
        const double d = std::pow(1.0 - level / 255.0, f.gamma); // darkness
        // The three amounts add up to at most 1.15 full amounts, within kMonoTotalDuty.
        const double ll = 0.45 * Ramp(d, 0.0, 0.3) * (1.0 - 0.9 * Ramp(d, 0.3, 1.0));
        const double lk = 0.5 * Ramp(d, 0.15, 0.6) - 0.35 * Ramp(d, 0.6, 1.0);
        const double k = 0.95 * Ramp(d, 0.4, 1.0);
        auto amount = [&](double v) { return uint16_t(std::lround(v * scale)); };
        rows[size_t(level)][5] = amount(k);
        rows[size_t(level)][6] = amount(lk);
        rows[size_t(level)][7] = amount(ll);
    }
    return rows;
}

std::vector<PackFile> QM04MonoPhotoSet(const PackSpec& spec) {
    std::vector<std::pair<int32_t, Bytes>> set;
    const std::string text = LutIdText(spec);
    set.push_back({kLutIdText, Bytes(text.begin(), text.end())});
    for (size_t fam = 0; fam < spec.families.size(); ++fam) {
        set.push_back({kMonoLutBase + int32_t(fam), Packed(ToneLut(spec.families[fam]))});
    }
    set.push_back({kMonoInkId, Packed(NewInkId())});
    for (size_t r = 0; r < spec.resolutions.size(); ++r) {
        set.push_back({kMonoSmbBase + int32_t(r), Packed(DotSizes(spec.resolutions[r]))});
    }
    for (int32_t mode = 0; mode < 4; ++mode) {
        set.push_back({kMonoMaskBase + mode, Packed(DitherMask(64, 64, mode + 1))});
    }
    set.push_back({kConfigResource, Packed(DsdidConfig(spec))});
    std::vector<PackFile> files;
    for (auto& [number, bytes] : set) {
        files.push_back({std::filesystem::path(kFolder) / NumberedName(kNamePattern, number),
                         std::move(bytes)});
    }
    return files;
}

} // namespace hl::res
