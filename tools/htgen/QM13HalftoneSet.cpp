#include "htgen/QM13HalftoneSet.h"

#include "reswriter/DotSizeWriter.h"
#include "reswriter/LutWriter.h"

#include <array>
#include <map>

namespace hl::res {

namespace {

// The engine's colour codes of output type 9, one ID position each in the configuration.
constexpr std::array<uint8_t, 8> kIdColours = {1, 2, 3, 0, 4, 5, 7, 11};
// The halftone methods a row may ask for: dither (1) and the fine method (3), named by their
// place in the LUT-ID table's halftone list.
constexpr std::array<std::pair<int32_t, const char*>, 2> kMethods = {
    std::pair{1, "HT_DITHER"}, std::pair{3, "HT_FINE"}};
// The media list of the LUT-ID table starts at the smallest colour-table key, so that a key's
// name lies at key - base.
constexpr int32_t kMediaBase = 124;
constexpr int32_t kLastKey = 171;

std::string MediaName(int32_t key) {
    return "M" + std::to_string(key);
}
std::string MicroName(const PackResolution& r) {
    return "QM13MW" + std::to_string(r.h);
}

std::string LutIdTable() {
    LutIdText t;
    t.version = 520;
    t.media_base_present = true;
    t.media_base = kMediaBase;
    t.media.clear();
    for (int32_t key = kMediaBase; key <= kLastKey; ++key) {
        t.media.push_back(MediaName(key));
    }
    for (const QM13ColourTable& c : QM13ColourTables()) {
        for (int32_t bidirectional = 0; bidirectional < 2; ++bidirectional) {
            for (const auto& [method, name] : kMethods) {
                for (const QM13Resolution& r : QM13Resolutions()) {
                    LutIdRow row;
                    row.lut_id = c.key;
                    row.calib_id = r.rateResource; // the LUT's base is 0
                    row.smb_a = row.smb_b = r.res.smb;
                    row.ht_id = kQM13HalftoneResource;
                    row.halftone = name;
                    row.media = MediaName(c.key);
                    row.h_res = r.res.h;
                    row.v_res = r.res.v;
                    row.doc_type = "DOC0";
                    row.sub_type = bidirectional;
                    row.out_bit = r.res.outBit;
                    row.micro = MicroName(r.res);
                    t.rows.push_back(row);
                }
            }
        }
    }
    return WriteLutIdText(t);
}

// The calibration configuration: A = eight ID values (one per ink), B = one row, C = three dot
// sizes; every resolution's weave selects row 0, and the one-bit mode takes the big dot's
// values.
Bytes Configuration() {
    std::vector<std::vector<uint8_t>> inks;
    for (size_t i = 0; i < kIdColours.size(); ++i) {
        inks.push_back({kIdColours[i], uint8_t(i)});
    }
    std::vector<std::pair<std::string, uint8_t>> modes;
    for (const QM13Resolution& r : QM13Resolutions()) {
        modes.emplace_back(MicroName(r.res), uint8_t(2 << 4));
    }
    return WriteConfigV1({ConfigSizes(kQM13IdValuesPerBlock, kQM13IdRows, kQM13IdDotSizes),
                          ConfigFixed(), ConfigSizeList(kQM13IdDotSizes),
                          ConfigInks(9, "", 1, inks), ConfigModes(modes), ConfigEnd()});
}

// The dot-rate resource of one resolution: per ink and dot size a line from ID value 0 to 100
// through 1.0 at the nominal ID 50, steeper for the bigger dots (stored value v is the weight
// v / 256 + 0.5). Finer resolutions print smaller dots, which vary less with the ID.
Bytes RateResource(const PackResolution& res) {
    std::vector<RateEntry> entries;
    for (uint8_t code : kIdColours) {
        RateEntry e{code, {}, {}};
        for (int32_t size = 0; size < kQM13IdDotSizes; ++size) {
            // Half the span of the weight over the ID range, in 1/256.
            const int32_t half = (32 + 16 * size) * res.dotScale / 100;
            e.lines.push_back({0, uint16_t(128 - half), 100, uint16_t(128 + half)});
        }
        entries.push_back(std::move(e));
    }
    return WriteRateResource(1, kQM13IdDotSizes, entries);
}

} // namespace

const std::vector<QM13ColourTable>& QM13ColourTables() {
    // Keys 159, 161 and 165 print with matte black, their partners 160, 162 and 166 with photo
    // black on the same media; 124 and 171 are the photo and fine-art papers.
    static const std::vector<QM13ColourTable> kTables = {
        {124, false, 520, 1.00}, {159, true, 460, 1.05},  {160, false, 460, 1.05},
        {161, true, 500, 1.00},  {162, false, 500, 1.00}, {165, true, 440, 1.10},
        {166, false, 440, 1.10}, {171, false, 560, 0.95},
    };
    return kTables;
}

const std::vector<QM13Resolution>& QM13Resolutions() {
    static const std::vector<QM13Resolution> kRes = {
        {{720, 720, 501, 100, 2}, 901}, {{1440, 720, 502, 70, 2}, 902}, {{2880, 1440, 504, 40, 1}, 904}};
    return kRes;
}

std::vector<PackFile> QM13HalftonePack() {
    std::map<int32_t, Bytes> set;
    const std::string text = LutIdTable();
    set[kLutIdText] = Bytes(text.begin(), text.end());
    for (const QM13ColourTable& c : QM13ColourTables()) {
        const MediaFamily family{{}, c.key, c.inkLimit, c.gamma};
        set[c.key] = Packed(ColourLut(c.matte, family, true), PackLayout::ColourTablePlanes);
    }
    set[kQM13HalftoneResource] = Bytes(4, 0);
    for (const QM13Resolution& r : QM13Resolutions()) {
        set[r.res.smb] = Packed(WriteSmbV3(DotRates(r.res), 16, 4, 0));
        set[r.rateResource] = RateResource(r.res);
    }
    set[kMask1x1] = Packed(DitherMask(64, 64, 1));
    set[kMask2x1] = Packed(DitherMask(64, 64, 2));
    set[kMask4x1] = Packed(DitherMask(64, 64, 3));
    set[kMask1x2] = Packed(DitherMask(64, 64, 4));
    set[kQM13Config] = Configuration();
    std::vector<PackFile> files;
    for (auto& [number, bytes] : set) {
        files.push_back({NumberedName(kQM13ResourcePattern, number), std::move(bytes)});
    }
    return files;
}

std::string WriteQM13HalftonePack(const std::filesystem::path& resources) {
    return WritePackFiles(resources, QM13HalftonePack());
}

} // namespace hl::res
