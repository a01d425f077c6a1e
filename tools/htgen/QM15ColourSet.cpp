#include "htgen/QM15ColourSet.h"

#include "reswriter/DotSizeWriter.h"
#include "reswriter/LutWriter.h"

#include <iterator>
#include <map>
#include <string>

namespace hl::res {

namespace {

// The media list of the LUT-ID table starts at the smallest media number, so that a number's
// name lies at number - base.
constexpr int32_t kMediaBase = 107;
constexpr int32_t kLastMedia = 176;
constexpr int32_t kGridPoints = 17;

std::string MediaName(int32_t media) {
    return "M" + std::to_string(media);
}
std::string MicroName(const QM15Resolution& r) {
    return "QM15MW" + std::to_string(r.h) + "x" + std::to_string(r.v);
}
const char* InkSetName(bool matte) {
    return matte ? "MK" : "PK";
}

std::string LutIdTable(bool matte) {
    LutIdText t;
    t.version = 521;
    t.ink_set_column = true;
    t.smb_id_columns = true;
    t.src_profile_column = true;
    t.ubec_columns = true;
    t.media_base_present = true;
    t.media_base = kMediaBase;
    t.media.clear();
    for (int32_t m = kMediaBase; m <= kLastMedia; ++m) {
        t.media.push_back(MediaName(m));
    }
    for (const QM15ColourTable& c : QM15ColourTables()) {
        for (const int32_t media : c.media) {
            for (const QM15Resolution& r : QM15Resolutions()) {
                if (!QM15Offers(media, r.h, r.v)) {
                    continue;
                }
                LutIdRow row;
                row.lut_id = c.lut;
                row.src_profile_res = c.profile ? kQM15SourceProfile : -1;
                row.calib_id = r.rateResource; // the LUT's base is 0
                row.smb_a = r.smb;             // SMB-ID
                row.smb_b = r.smb;             // bSMB-ID
                row.ubec = {kQM15UbecDither, kQM15UbecExtraTable, kQM15UbecOffsets, -1};
                row.ht_id = kQM15HalftoneResource;
                row.halftone = "HT_FINE";
                row.media = MediaName(media);
                row.h_res = r.h;
                row.v_res = r.v;
                row.doc_type = "DOC0";
                row.sub_type = kQM15SubType;
                row.out_bit = kQM15BitsPerDot;
                row.ink_set = InkSetName(matte);
                row.areas = {0, 0, 0, 0};
                row.micro = MicroName(r);
                t.rows.push_back(row);
            }
        }
    }
    return WriteLutIdText(t);
}

// The family's eight-ink LUT (the separation of the generation-B sets, whose ink order is the
// one the UBEC kernels read), with its "encd" block.
Bytes ColourLut(const QM15ColourTable& c, bool matte) {
    Lut2 lut = ColourLut2(matte, MediaFamily{c.media, c.lut, c.inkLimit, c.gamma}, true);
    lut.with_encd = true;
    lut.encd = {1, 1, 1, 1};
    return WriteLut2(lut);
}

// An identity RGB profile whose grid tag repeats the LUT's 17 levels (16-bit) and whose
// gray-enable tag asks for the gray axis on its own and keeps the extra gray table.
Bytes Profile() {
    SourceProfile p;
    p.mft2 = true;
    p.points = kGridPoints;
    p.grid = IdentityProfileGrid(kGridPoints);
    p.iptg = true;
    p.iptg_words = {0, 1, 1};
    p.grdi = true;
    p.grdi_version = 1;
    p.grdi_scale = 0xFFFF;
    for (const uint8_t level : EvenAxis(kGridPoints)) {
        p.grdi_positions.push_back(uint16_t(level * 257));
    }
    return WriteSourceProfile(p);
}

// The calibration configuration: A = eight ID values (one per ink), B = one row, C = three dot
// sizes; every resolution's weave selects row 0, and the one-bit mode takes the big dot's.
Bytes Configuration() {
    std::vector<std::vector<uint8_t>> inks;
    for (size_t i = 0; i < kQM15PlaneCodes.size(); ++i) {
        inks.push_back({kQM15PlaneCodes[i], uint8_t(i)});
    }
    std::vector<std::pair<std::string, uint8_t>> modes;
    for (const QM15Resolution& r : QM15Resolutions()) {
        modes.emplace_back(MicroName(r), uint8_t(2 << 4));
    }
    return WriteConfigV1({ConfigSizes(uint8_t(kQM15PlaneCodes.size()), 1, kQM15IdDotSizes),
                          ConfigFixed(), ConfigSizeList(kQM15IdDotSizes),
                          ConfigInks(uint8_t(kQM15OutputType), "", 1, inks), ConfigModes(modes),
                          ConfigEnd()});
}

// The dot-rate resource of one resolution: per ink the same line for the three dot sizes, from
// ID 0 to ID 100 through the rate 1.0 (stored 128) at the nominal ID; finer resolutions print
// smaller dots, which vary less with the ID.
Bytes RateResource(const QM15Resolution& r) {
    const uint16_t half = uint16_t(64 * r.dotScale / 100);
    std::vector<RateEntry> entries;
    for (const uint8_t code : kQM15PlaneCodes) {
        RateEntry e{code, {}, {}};
        for (int32_t size = 0; size < kQM15IdDotSizes; ++size) {
            e.lines.push_back({0, uint16_t(128 - half), 2 * kQM15NominalId, uint16_t(128 + half)});
        }
        entries.push_back(std::move(e));
    }
    return WriteRateResource(1, kQM15IdDotSizes, entries);
}

// Ink order and ID data of the ink-ID conversion: the LUT's channels in their own order for ink
// sets 1 and 2, and the IDs the LUT was made for (the nominal ID for every ink).
Bytes InkOrder() {
    std::vector<uint8_t> identity;
    for (uint8_t i = 0; i < 8; ++i) {
        identity.push_back(i);
    }
    return WriteInkOrder({{1, identity}, {2, identity}});
}

} // namespace

const std::vector<QM15ColourTable>& QM15ColourTables() {
    static const std::vector<QM15ColourTable> kTables = {
        {{144, 145, 176}, 102, 520, 1.00, true},  // glossy
        {{142, 153, 158}, 138, 500, 1.00, false}, // semigloss and matte papers
        {{107, 130}, 207, 400, 1.10, false},      // plain paper
    };
    return kTables;
}

const std::vector<QM15Resolution>& QM15Resolutions() {
    static const std::vector<QM15Resolution> kRes = {
        {1440, 720, 502, 902, 70}, {1440, 1440, 503, 903, 55}, {2880, 1440, 504, 904, 40}};
    return kRes;
}

bool QM15Offers(int32_t media, int32_t h, int32_t v) {
    struct Mode {
        int32_t media, h, v;
    };
    // The media numbers and resolutions of the plug-in's print modes, either black ink.
    static const Mode kModes[] = {{144, 1440, 1440}, {144, 2880, 1440}, {107, 1440, 1440},
                                  {107, 2880, 1440}, {142, 1440, 720},  {142, 1440, 1440},
                                  {142, 2880, 1440}, {145, 1440, 1440}, {145, 2880, 1440},
                                  {130, 1440, 720},  {158, 2880, 1440}, {153, 1440, 1440},
                                  {153, 2880, 1440}, {176, 1440, 1440}, {176, 2880, 1440}};
    for (const Mode& m : kModes) {
        if (m.media == media && m.h == h && m.v == v) {
            return true;
        }
    }
    return false;
}

std::vector<PackFile> QM15ColourFiles(bool matte) {
    std::map<int32_t, Bytes> set;
    const std::string text = LutIdTable(matte);
    set[kLutIdText] = Bytes(text.begin(), text.end());
    set[kQM15SourceProfile] = Profile();
    for (const QM15ColourTable& c : QM15ColourTables()) {
        set[c.lut] = ColourLut(c, matte);
    }
    set[kQM15HalftoneResource] = Bytes(4, 0);
    for (const QM15Resolution& r : QM15Resolutions()) {
        PackResolution pr{r.h, r.v, r.smb, r.dotScale, kQM15BitsPerDot};
        set[r.smb] = WriteSmbV3(DotRates(pr), 16, 4, 0);
        set[r.rateResource] = RateResource(r);
    }
    set[kQM15InkOrder] = InkOrder();
    set[kQM15IdData] = WriteInkIdBytes(1, std::vector<uint8_t>(8, kQM15NominalId));
    set[kQM15Config] = Configuration();
    std::vector<PackFile> files;
    const char* pattern = matte ? kQM15MattePattern : kQM15PhotoPattern;
    for (auto& [number, bytes] : set) {
        files.push_back({NumberedName(pattern, number), std::move(bytes)});
    }
    return files;
}

std::vector<PackFile> QM15Pack() {
    std::vector<PackFile> files = QM15ColourFiles(false);
    for (std::vector<PackFile> more : {QM15ColourFiles(true), QM15UbecFiles()}) {
        files.insert(files.end(), std::make_move_iterator(more.begin()),
                     std::make_move_iterator(more.end()));
    }
    return files;
}

} // namespace hl::res
