#include "htgen/QM01HalftoneSet.h"

#include "htgen/GenADitherSet.h"

#include "reswriter/DotSizeWriter.h"
#include "reswriter/HalftoneWriter.h"
#include "reswriter/LutWriter.h"

#include <map>

namespace hl::res {

namespace {

// The media list of the LUT-ID table starts at the smallest key, so that a key's name lies at
// key - base.
constexpr int32_t kMediaBase = 107;
constexpr int32_t kLastKey = 144;
// The halftone methods by their place in the LUT-ID table's halftone list.
const char* MethodName(int32_t method) {
    return method == 1 ? "HT_DITHER" : "HT_FINE";
}
std::string MediaName(int32_t key) {
    return "M" + std::to_string(key);
}
std::string MicroName(const PackResolution& r) {
    return "QM01MW" + std::to_string(r.h);
}

std::string LutIdTable() {
    LutIdText t;
    t.version = 520;
    t.ubec_columns = true;
    t.media_base_present = true;
    t.media_base = kMediaBase;
    t.media.clear();
    for (int32_t key = kMediaBase; key <= kLastKey; ++key) {
        t.media.push_back(MediaName(key));
    }
    for (const QM01ColourTable& c : QM01ColourTables()) {
        for (const int32_t sub : kQM01SubTypes) {
            if (c.subType != kQM01EverySubType && c.subType != sub) {
                continue;
            }
            for (const int32_t method : kQM01Methods) {
                for (const QM01Resolution& r : QM01Resolutions()) {
                    if (r.res.h == 2880 && !c.superFine) {
                        continue;
                    }
                    for (const int32_t bits : kQM01BitsPerDot) {
                        LutIdRow row;
                        row.lut_id = c.lut;
                        row.src_profile_res = c.profile ? kQM01SourceProfile : -1;
                        row.calib_id = r.rateResource; // the LUT's base is 0
                        row.smb_a = row.smb_b = r.res.smb;
                        // The halftone engine's default mask for the dot mode, these offsets.
                        row.ubec = {-1, -1, kQM01DitherOffsets, 0};
                        row.ht_id = kQM01HalftoneResource;
                        row.halftone = MethodName(method);
                        row.media = MediaName(c.key);
                        row.h_res = r.res.h;
                        row.v_res = r.res.v;
                        row.doc_type = "DOC0";
                        row.sub_type = sub;
                        row.out_bit = bits;
                        row.micro = MicroName(r.res);
                        t.rows.push_back(row);
                    }
                }
            }
        }
    }
    return WriteLutIdText(t);
}

// The eight-ink LUT of the table widened to the ten outputs of output type 16 (the two unused
// planes stay 0), with its "encd" block stating what the table's encoding implies.
Bytes ColourLut10(const QM01ColourTable& c) {
    Lut2 lut = ColourLut2(c.matte, MediaFamily{{c.key}, c.lut, c.inkLimit, c.gamma}, true);
    const size_t from = size_t(lut.grid.outputs);
    std::vector<uint8_t> data;
    data.reserve(lut.grid.data.size() / from * 10);
    for (auto node = lut.grid.data.begin(); node != lut.grid.data.end(); node += long(from)) {
        data.insert(data.end(), node, node + long(from));
        data.insert(data.end(), 10 - from, 0);
    }
    lut.grid.data = std::move(data);
    lut.grid.outputs = 10;
    lut.ink_codes.push_back(14);
    lut.ink_codes.push_back(15);
    lut.with_encd = true;
    lut.encd = {1, 1, 1, 1};
    return WriteLut2(lut);
}

// The calibration configuration: A = ten ID values (one per output), B = one row, C = three dot
// sizes; every resolution's weave selects row 0, and the one-bit mode takes the big dot's
// values.
Bytes Configuration() {
    std::vector<std::vector<uint8_t>> inks;
    for (size_t i = 0; i < std::size(kQM01InkCodes); ++i) {
        inks.push_back({kQM01InkCodes[i], uint8_t(i)});
    }
    std::vector<std::pair<std::string, uint8_t>> modes;
    for (const QM01Resolution& r : QM01Resolutions()) {
        modes.emplace_back(MicroName(r.res), uint8_t(2 << 4));
    }
    return WriteConfigV1(
        {ConfigSizes(kQM01IdValuesPerBlock, kQM01IdRows, kQM01IdDotSizes), ConfigFixed(),
         ConfigSizeList(kQM01IdDotSizes),
         ConfigInks(uint8_t(kQM01OutputType), "", 1, inks), ConfigModes(modes), ConfigEnd()});
}

// The dot-rate resource of one resolution: per ink and dot size a line from ID value 0 to 100
// through 1.0 at the nominal ID 50, steeper for the bigger dots (stored value v is the weight
// v / 256 + 0.5); finer resolutions print smaller dots, which vary less with the ID.
Bytes RateResource(const PackResolution& res) {
    std::vector<RateEntry> entries;
    for (const uint8_t code : kQM01InkCodes) {
        RateEntry e{code, {}, {}};
        for (int32_t size = 0; size < kQM01IdDotSizes; ++size) {
            const int32_t half = (32 + 16 * size) * res.dotScale / 100;
            e.lines.push_back({0, uint16_t(128 - half), 100, uint16_t(128 + half)});
        }
        entries.push_back(std::move(e));
    }
    return WriteRateResource(1, kQM01IdDotSizes, entries);
}

// Ink order and ink-conversion data for printer IDs of kinds 1 and 2: the LUT's channels in
// their own order, and the IDs the LUT was made for (50 for every ink; the first byte 1 selects
// two ID units per rank from offset 30).
Bytes InkOrder() {
    std::vector<uint8_t> identity;
    for (uint8_t i = 0; i < 10; ++i) {
        identity.push_back(i);
    }
    return WriteInkOrder({{1, identity}, {2, identity}});
}
Bytes InkConversion() {
    return WriteInkIdBytes(1, std::vector<uint8_t>(10, 50));
}

} // namespace

const std::vector<QM01ColourTable>& QM01ColourTables() {
    static const std::vector<QM01ColourTable> kTables = {
        {kQM01Glossy, kQM01EverySubType, 102, false, 520, 1.00, true, true},
        {kQM01Semigloss, kQM01PhotoPapers, 138, false, 500, 1.00, true, true},
        {kQM01Semigloss, kQM01MattePapers, 139, true, 460, 1.05, true, true},
        {kQM01Plain, kQM01EverySubType, 207, true, 400, 1.10, false, false},
    };
    return kTables;
}

const std::vector<QM01Resolution>& QM01Resolutions() {
    static const std::vector<QM01Resolution> kRes = {{{720, 720, 501, 100, 2}, 901},
                                                     {{1440, 720, 502, 70, 2}, 902},
                                                     {{2880, 1440, 504, 40, 2}, 904}};
    return kRes;
}

std::vector<PackFile> QM01HalftonePack(bool packed) {
    auto pack = [&](const Bytes& raw, PackLayout layout = PackLayout::Plain) {
        return packed ? Packed(raw, layout) : raw;
    };
    std::map<int32_t, Bytes> set;
    const std::string text = LutIdTable();
    set[kLutIdText] = Bytes(text.begin(), text.end());
    SourceProfile profile;
    profile.grid = IdentityProfileGrid(profile.points);
    set[kQM01SourceProfile] = pack(WriteSourceProfile(profile));
    for (const QM01ColourTable& c : QM01ColourTables()) {
        set[c.lut] = pack(ColourLut10(c), PackLayout::ColourTablePlanes);
    }
    set[kQM01HalftoneResource] = Bytes(4, 0);
    for (const QM01Resolution& r : QM01Resolutions()) {
        set[r.res.smb] = pack(WriteSmbV3(DotRates(r.res), 16, 4, 0));
        set[r.rateResource] = pack(RateResource(r.res));
    }
    for (const auto& [number, bytes] : GenADitherResources()) {
        set[number] = pack(bytes);
    }
    set[kQM01InkOrder] = pack(InkOrder());
    set[kQM01InkConversion] = pack(InkConversion());
    set[kQM01Config] = pack(Configuration());
    std::vector<PackFile> files;
    for (auto& [number, bytes] : set) {
        files.push_back({NumberedName(kQM01ResourcePattern, number), std::move(bytes)});
    }
    return files;
}

} // namespace hl::res
