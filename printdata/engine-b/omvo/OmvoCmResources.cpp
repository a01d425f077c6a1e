// The CM resource chain of the monochrome-photo engine: the LUT-ID text that picks the job's
// resources, the tagged LUT resource, and the packing of the finished tone table.
#include "engine-b/omvo/OmvoEngine.h"

#include "common/ByteView.h"
#include "engine-b/omvo/OmvoLayout.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace hl::genB {

namespace {

// --- LUT-ID text ---------------------------------------------------------------------------------

class TextCursor {
public:
    TextCursor(const uint8_t* data, size_t len) : m_data(data), m_len(data == nullptr ? 0 : len) {}
    bool atEnd() const { return m_pos >= m_len || m_data[m_pos] == 0 || m_data[m_pos] == 0x1A; }
    size_t pos() const { return m_pos; }
    void seek(size_t pos) { m_pos = pos; }

    // One logical record: '@' continues it on the next physical line. False at the end.
    bool readRecord(std::string& out) {
        out.clear();
        skipBlanks();
        if (atEnd()) {
            return false;
        }
        while (m_pos < m_len) {
            const uint8_t c = m_data[m_pos];
            if (c == '\n' || c == '\r' || c == 0x1A || c == 0) {
                break;
            }
            ++m_pos;
            if (c == '@') {
                skipPhysicalLine();
                skipLineEnds();
                put(out, ' ');
                continue;
            }
            put(out, c == '\t' ? ' ' : static_cast<char>(c));
        }
        if (!out.empty() && out.back() == ' ') {
            out.pop_back();
        }
        skipLineEnds();
        return true;
    }

    void skipPhysicalLine() {
        while (m_pos < m_len && m_data[m_pos] != '\n' && m_data[m_pos] != '\r' &&
               m_data[m_pos] != 0) {
            ++m_pos;
        }
        skipLineEnds();
    }

private:
    static void put(std::string& out, char c) {
        if (out.size() >= 1023 || (c == ' ' && (out.empty() || out.back() == ' '))) {
            return;
        }
        out.push_back(c);
    }
    void skipBlanks() {
        while (m_pos < m_len && (m_data[m_pos] == ' ' || m_data[m_pos] == '\t')) {
            ++m_pos;
        }
    }
    void skipLineEnds() {
        while (m_pos < m_len && (m_data[m_pos] == '\n' || m_data[m_pos] == '\r')) {
            ++m_pos;
        }
    }

    const uint8_t* m_data;
    size_t m_len;
    size_t m_pos = 0;
};

std::vector<std::string_view> splitSpaces(std::string_view s) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start < s.size()) {
        size_t end = s.find(' ', start);
        if (end == std::string_view::npos) {
            end = s.size();
        }
        if (end > start) {
            out.push_back(s.substr(start, end - start));
        }
        start = end + 1;
    }
    return out;
}

bool parseDecimal(std::string_view t, int32_t* out) {
    if (t.empty() || t.size() > 9) {
        return false;
    }
    size_t i = 0;
    bool negative = false;
    if (t[0] == '-' || t[0] == '+') {
        negative = t[0] == '-';
        i = 1;
        if (t.size() == 1) {
            return false;
        }
    }
    int32_t v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') {
            return false;
        }
        v = v * 10 + (t[i] - '0');
    }
    *out = negative ? -v : v;
    return true;
}

constexpr std::pair<std::string_view, OmvoLutIdColumn> kKeywords[] = {
    {"CMM-ID", kColCmmId},     {"INK-ID", kColInkId},     {"SMB-ID", kColSmbId},
    {"cSMB-ID", kColSmbId},    {"ubec_dither", kColDither}, {"Halftone", kColHalftone},
    {"media", kColMedia},      {"H-RES", kColHRes},       {"V-RES", kColVRes},
    {"DocType", kColDocType},  {"subType", kColSubType},  {"OUT_BIT", kColOutBit},
    {"ink_set", kColInkSet},   {"Micro", kColMicro},
};

// Stores up to `capacity` names of at most 32 characters; false when there are too many or one
// is too long.
bool storeNames(const std::vector<std::string_view>& names, char (*list)[33], int32_t capacity,
                int32_t* count) {
    if (static_cast<int32_t>(names.size()) > capacity) {
        return false;
    }
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i].size() > 32) {
            return false;
        }
        std::memcpy(list[i], names[i].data(), names[i].size());
        list[i][names[i].size()] = 0;
    }
    *count = static_cast<int32_t>(names.size());
    return true;
}

int32_t nameIndex(std::string_view name, const char (*list)[33], int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (name == list[i]) {
            return i;
        }
    }
    return -1;
}

void copyText(char (&dst)[16], std::string_view src) {
    std::memset(dst, 0, sizeof(dst));
    src.copy(dst, std::min<size_t>(src.size(), 15));
}

} // namespace

int32_t omvo_cm_get_lut_id(const uint8_t* text, size_t len, OMVO_CMM_STRUCT_tag* cm) {
    return omvo_cm_get_lut_id(text, len, cm, kOmvoLutIdRulesB);
}

int32_t omvo_cm_get_lut_id(const uint8_t* text, size_t len, OMVO_CMM_STRUCT_tag* cm,
                           const OmvoLutIdRules& rules) {
    constexpr auto room = [](const auto& list) { return static_cast<int32_t>(std::size(list)); };
    if (rules.halftone_names < 0 || rules.halftone_names > room(cm->halftone_names) ||
        rules.media_names < 0 || rules.media_names > room(cm->media_names) ||
        rules.doctype_names < 0 || rules.doctype_names > room(cm->doctype_names)) {
        return kStatusBadArgument;
    }
    TextCursor cur(text, len);
    std::string rec;
    // Version.
    size_t mark = std::string::npos;
    while (cur.readRecord(rec)) {
        mark = rec.find("//");
        if (mark != std::string::npos) {
            break;
        }
    }
    if (mark == std::string::npos) {
        return kStatusBadResource;
    }
    int32_t version = 0;
    size_t i = mark + 2;
    size_t digits = 0;
    for (; i < rec.size() && rec[i] != ' ' && rec[i] != '\t' && digits < 9; ++i, ++digits) {
        if (rec[i] < '0' || rec[i] > '9') {
            return kStatusBadResource;
        }
        version = version * 10 + (rec[i] - '0');
    }
    cm->lut_id_version = version;
    if (version < 500) {
        return kStatusBadResource;
    }
    cur.skipPhysicalLine();
    // Column header.
    if (!cur.readRecord(rec)) {
        return kStatusBadResource;
    }
    for (int32_t& c : cm->column) {
        c = -1;
    }
    cm->column[kColCmmId] = 0;
    const std::vector<std::string_view> header = splitSpaces(rec);
    for (size_t k = 0; k < header.size(); ++k) {
        for (const auto& [word, role] : kKeywords) {
            if (header[k] == word) {
                cm->column[role] = static_cast<int32_t>(k);
            }
        }
    }
    const int32_t ink_set_col = cm->column[kColInkSet];
    if (ink_set_col != -1 && ink_set_col != 0 &&
        (cm->column[kColOutBit] < 0 || ink_set_col != cm->column[kColOutBit] + 1)) {
        return kStatusBadResource;
    }
    // The rows run to the next "//"; the three name lists follow it.
    const size_t rows_start = cur.pos();
    bool ended = false;
    while (cur.readRecord(rec)) {
        if (rec.find("//") != std::string::npos) {
            ended = true;
            break;
        }
    }
    if (!ended) {
        return kStatusBadResource;
    }
    std::string lists[3];
    for (std::string& l : lists) {
        if (!cur.readRecord(l)) {
            l.clear();
        }
    }
    std::vector<std::string_view> media = splitSpaces(lists[1]);
    cm->media_base = 0;
    if (!media.empty() && media[0][0] >= '0' && media[0][0] <= '9') {
        int32_t base = 0;
        if (!parseDecimal(media[0], &base)) {
            return kStatusBadResource;
        }
        cm->media_base = base;
        media.erase(media.begin());
    }
    if (!storeNames(splitSpaces(lists[0]), cm->halftone_names, rules.halftone_names,
                    &cm->halftone_count) ||
        !storeNames(media, cm->media_names, rules.media_names, &cm->media_count) ||
        !storeNames(splitSpaces(lists[2]), cm->doctype_names, rules.doctype_names,
                    &cm->doctype_count)) {
        return kStatusBadResource;
    }
    // Rows.
    bool taken = false;
    cur.seek(rows_start);
    while (cur.readRecord(rec)) {
        if (rec.find("//") != std::string::npos) {
            break;
        }
        for (int32_t& v : cm->row_values) {
            v = -1;
        }
        std::string_view ink_set;
        std::string_view micro;
        const std::vector<std::string_view> tokens = splitSpaces(rec);
        for (size_t k = 0; k < tokens.size(); ++k) {
            const std::string_view t = tokens[k];
            for (int32_t role = 0; role < kLutIdColumns; ++role) {
                if (cm->column[role] != static_cast<int32_t>(k)) {
                    continue;
                }
                int32_t v = -1;
                switch (role) {
                case kColHalftone:
                    v = nameIndex(t, cm->halftone_names, cm->halftone_count);
                    break;
                case kColDocType:
                    v = nameIndex(t, cm->doctype_names, cm->doctype_count);
                    break;
                case kColMedia:
                    v = nameIndex(t, cm->media_names, cm->media_count);
                    if (v >= 0) {
                        v += cm->media_base;
                    }
                    break;
                case kColInkSet:
                case kColMicro:
                    if (t.size() > 15) {
                        return kStatusBadResource;
                    }
                    (role == kColInkSet ? ink_set : micro) =
                        role == kColInkSet && k == 0 ? std::string_view{} : t;
                    continue;
                default:
                    if (!parseDecimal(t, &v)) {
                        return kStatusBadResource;
                    }
                    break;
                }
                if (v < 0 && (role == kColHalftone || role == kColDocType || role == kColMedia)) {
                    return kStatusBadResource;
                }
                cm->row_values[role] = v;
            }
        }
        const int32_t* r = cm->row_values;
        if (r[kColHalftone] == cm->ht_type && r[kColDocType] == cm->color_mode &&
            r[kColMedia] == cm->media && r[kColSubType] == cm->sub_type &&
            r[kColHRes] == cm->h_res && r[kColVRes] == cm->v_res &&
            r[kColOutBit] == cm->bit_per_dot) {
            // Taking the last row, a later row without a LUT leaves the one taken in place.
            if (rules.row == OmvoLutIdRow::kLastMatch && r[kColCmmId] <= 0) {
                continue;
            }
            cm->lut_rc = r[kColCmmId];
            cm->ink_id_rc = r[kColInkId];
            cm->smb_rc = r[kColSmbId];
            cm->dither_rc = r[kColDither];
            copyText(cm->ink_set, ink_set);
            copyText(cm->micro, micro);
            if (cm->lut_rc > 0) {
                cm->lut.lut.smb_rc = cm->smb_rc;
                cm->lut.lut.dither_rc = cm->dither_rc;
                if (rules.row == OmvoLutIdRow::kFirstMatch) {
                    return kStatusOk;
                }
                taken = true;
            }
        }
    }
    return taken ? kStatusOk : kStatusBadResource;
}

// --- LUT resource ------------------------------------------------------------------------------------

namespace {

bool validInkCode(int32_t c) {
    return (c >= 0 && c <= 12) || c == 254 || c == 255;
}

// The tone slot of an ink code, -1 for codes without one.
int32_t toneSlot(int32_t code) {
    static constexpr int32_t kCodeOfSlot[8] = {1, 2, 3, 0, 4, 5, 7, 11};
    for (int32_t s = 0; s < 8; ++s) {
        if (kCodeOfSlot[s] == code) {
            return s;
        }
    }
    return -1;
}

int32_t toneRangeOf(int32_t code) {
    return code == 2 || code == 5 ? 1 : code == 3 ? 2 : 0;
}

int32_t readOmvo(const ByteView& b, size_t o, OMVO_LUT_STRUCT_tag* lut) {
    using namespace omvolut;
    if (!b.has(o, kOmvoCodes)) {
        return kStatusBadResource;
    }
    lut->lut_kind = b.u8(o + kOmvoKind);
    lut->ink_count = b.u8(o + kOmvoInkCount);
    lut->color_count = b.u8(o + kOmvoColourCount);
    lut->levels = b.le16(o + kOmvoLevels);
    lut->base_gamma = b.le16s(o + kOmvoBaseGamma);
    lut->lut_option = b.u8(o + kOmvoOption);
    const int32_t max_sel = b.u8(o + kOmvoMaxValue);
    if (lut->ink_count > 8 || lut->color_count < 1 || lut->color_count > 9 ||
        lut->levels > 256 || lut->base_gamma <= 0 || max_sel >= 4) {
        return kStatusBadResource;
    }
    lut->max_value = OMVO_MAX_VALUE_IN_LUT[max_sel];
    const size_t n = static_cast<size_t>(lut->ink_count);
    const size_t levels = static_cast<size_t>(lut->levels);
    size_t p = o + kOmvoCodes;
    if (!b.has(p, n + levels + 2 * n * levels)) {
        return kStatusBadResource;
    }
    for (int32_t& c : lut->ink_codes) {
        c = 255;
    }
    for (size_t i = 0; i < n; ++i) {
        const int32_t c = b.u8(p + i);
        if (!validInkCode(c)) {
            return kStatusBadResource;
        }
        lut->ink_codes[i] = c;
    }
    p += n;
    for (int32_t& m : lut->level_map) {
        m = -999;
    }
    for (size_t i = 0; i < levels; ++i) {
        lut->level_map[i] = b.u8(p + i);
    }
    p += levels;
    for (size_t r = 0; r < levels; ++r) {
        for (size_t l = 0; l < n; ++l) {
            lut->tone_table[8 * r + l] = b.le16(p + 2 * (r * n + l));
        }
    }
    return kStatusOk;
}

int32_t readCtcn(const ByteView& b, size_t o, OMVO_LUT_STRUCT_tag* lut) {
    using namespace omvolut;
    if (!b.has(o, kCtcnRateUnit)) {
        return kStatusBadResource;
    }
    lut->ctcn_count = b.u8(o + kCtcnCount);
    lut->ctcn_color_count = b.u8(o + kCtcnColourCount);
    lut->ctcn_form = b.u8(o + kCtcnForm);
    if (lut->ctcn_count != 8 || lut->ctcn_color_count < 1 || lut->ctcn_color_count > 9) {
        return kStatusBadResource;
    }
    if (lut->ctcn_form != 4) {
        return kStatusOk;
    }
    if (!b.has(o, kCtcnBytes)) {
        return kStatusBadResource;
    }
    lut->rate_unit = b.u8(o + kCtcnRateUnit);
    if (lut->rate_unit > 2) {
        return kStatusBadResource;
    }
    for (int32_t i = 0; i < 8; ++i) {
        const int32_t c = b.u8(o + kCtcnCodes + static_cast<size_t>(i));
        if (!validInkCode(c)) {
            return kStatusBadResource;
        }
        lut->ctcn_codes[i] = c;
    }
    for (int32_t r = 0; r < 3; ++r) {
        const size_t at = o + kCtcnRanges + 4 * static_cast<size_t>(r);
        lut->tone_range[r].max = b.le16s(at);
        lut->tone_range[r].min = b.le16s(at + 2);
        if (lut->tone_range[r].max != OMVO_RADIUS || lut->tone_range[r].min != -OMVO_RADIUS) {
            return kStatusBadResource;
        }
    }
    for (int32_t i = 0; i < 8; ++i) {
        const int32_t code = lut->ctcn_codes[i];
        const int32_t slot = toneSlot(code);
        if (slot < 0) {
            return kStatusBadResource;
        }
        const OMVO_RANGE_STRUCT_tag range = lut->tone_range[toneRangeOf(code)];
        for (int32_t j = 0; j < 4; ++j) {
            const int32_t v = b.le16s(o + kCtcnPositions + 8 * static_cast<size_t>(i) + 2 * j);
            if (v < range.min || v > range.max) {
                return kStatusBadResource;
            }
            lut->tone_pos[slot][j] = v;
        }
        for (int32_t j = 0; j < 6; ++j) {
            lut->tone_rate[slot][j] = b.le16s(o + kCtcnRates + 12 * static_cast<size_t>(i) + 2 * j);
        }
        if ((lut->rate_unit == 1 || lut->rate_unit == 2) && lut->tone_rate[slot][2] != 0) {
            return kStatusBadResource;
        }
    }
    return kStatusOk;
}

} // namespace

int32_t omvo_cm_set_lut(const uint8_t* res, size_t len, OMVO_LUT_STRUCT_tag* lut) {
    using namespace omvolut;
    const ByteView b(res, len);
    if (!b.has(kBlockCount, 4)) {
        return kStatusBadResource;
    }
    const uint32_t count = b.le32(kBlockCount);
    if (count > (len - kDirectory) / kDirEntryBytes) {
        return kStatusBadResource;
    }
    for (uint32_t k = 0; k < count; ++k) {
        const size_t dir = kDirectory + kDirEntryBytes * static_cast<size_t>(k);
        const size_t o = b.le32(dir + kDirOffset);
        if (!b.has(o, 4) || std::memcmp(res + dir, res + o, 4) != 0) {
            return kStatusBadResource;
        }
        const std::string_view tag(reinterpret_cast<const char*>(res + dir), 4);
        int32_t rc = kStatusOk;
        if (tag == "rstp") {
            rc = b.has(o, 5) && b.u8(o + kBlockData) == 8 ? kStatusOk : kStatusBadResource;
            lut->resource_type = 8;
        } else if (tag == "modl") {
            rc = b.has(o, 8) ? kStatusOk : kStatusBadResource;
            if (rc == kStatusOk) {
                lut->model = static_cast<int32_t>(b.le32(o + kBlockData));
            }
        } else if (tag == "reso") {
            rc = b.has(o, 8) ? kStatusOk : kStatusBadResource;
            if (rc == kStatusOk) {
                lut->lut_h_res = b.le16(o + kBlockData);
                lut->lut_v_res = b.le16(o + kResoV);
            }
        } else if (tag == "mdia") {
            rc = b.has(o, 6) ? kStatusOk : kStatusBadResource;
            if (rc == kStatusOk) {
                lut->lut_media = b.le16(o + kBlockData);
            }
        } else if (tag == "inkd") {
            rc = b.has(o, kInkdBytes) ? kStatusOk : kStatusBadResource;
            if (rc == kStatusOk) {
                for (int32_t i = 0; i < 6; ++i) {
                    lut->ink_duty[i] = b.le16(o + kBlockData + 2 * static_cast<size_t>(i));
                }
                lut->ink_duty_total[0] = lut->ink_duty_total[1] = b.le16(o + kInkdTotal);
                for (int32_t i = 0; i < 11; ++i) {
                    lut->duty_ext[i] = b.le16(o + kInkdExt + 2 * static_cast<size_t>(i));
                }
            }
        } else if (tag == "cdbg") {
            rc = b.has(o, 8) ? kStatusOk : kStatusBadResource;
            if (rc == kStatusOk) {
                lut->double_gamma[0] = b.le16(o + kBlockData);
                lut->double_gamma[1] = b.le16(o + kResoV);
            }
        } else if (tag == "gama") {
            rc = b.has(o, 8) ? kStatusOk : kStatusBadResource;
            if (rc == kStatusOk) {
                lut->target_gamma = static_cast<int32_t>(b.le32(o + kBlockData));
            }
        } else if (tag == "omvo") {
            rc = readOmvo(b, o, lut);
        } else if (tag == "encd") {
            rc = b.has(o, kEncdBytes) ? kStatusOk : kStatusBadResource;
            for (int32_t i = 0; rc == kStatusOk && i < 5; ++i) {
                lut->encd[i] = b.u8(o + kBlockData + static_cast<size_t>(i));
                if (lut->encd[i] > 3) {
                    rc = kStatusBadResource;
                }
            }
        } else if (tag == "ctcn") {
            rc = readCtcn(b, o, lut);
        }
        if (rc != kStatusOk) {
            return rc;
        }
    }
    return kStatusOk;
}

// --- The chain ---------------------------------------------------------------------------------------

namespace {

void resetSmbIdInfo(OMVO_SMB_ID_RC_INFO_STRCT_tag* info, int32_t next) {
    std::fill(std::begin(info->raw_ids), std::end(info->raw_ids), -1);
    for (auto& e : info->entries) {
        e = {-1, -1, -1};
    }
    std::fill(&info->id_table[0][0][0], &info->id_table[0][0][0] + 6 * 32 * 3, -1);
    info->next_rc = next;
}

// Duty scale, ink-code check and packing of every row (the chain names -1).
int32_t finishToneTable(OMVO_CMM_STRUCT_tag* cm) {
    OMVO_LUT_STRUCT_tag& lut = cm->lut.lut;
    const int32_t rows = lut.levels;
    if (cm->duty_scale != 1024) {
        for (int32_t r = 0; r < rows; ++r) {
            for (int32_t l = 0; l < lut.ink_count; ++l) {
                uint16_t& v = lut.tone_table[8 * r + l];
                const int64_t scaled = (static_cast<int64_t>(v) * cm->duty_scale + 512) >> 10;
                v = static_cast<uint16_t>(std::min<int64_t>(scaled, 65280));
            }
        }
    }
    static constexpr int32_t kPackedCodes[8] = {2, 1, 0, 3, 5, 4, 11, 7};
    int32_t column[8];
    if (lut.ink_count != 8) {
        return kStatusBadResource;
    }
    for (int32_t i = 0; i < 8; ++i) {
        column[i] = omvo_get_ink_index(&lut, kPackedCodes[i]);
        if (column[i] < 0 || column[i] >= 8) {
            return kStatusBadResource;
        }
    }
    for (int32_t r = 0; r < 256; ++r) {
        uint16_t* row = &lut.tone_table[8 * r];
        uint16_t packed[8];
        for (int32_t i = 0; i < 8; ++i) {
            packed[i] = row[column[i]];
        }
        std::memcpy(row, packed, sizeof(packed));
    }
    return kStatusOk;
}

} // namespace

int32_t OmvoCmSetResource(OMVO_CMM_STRUCT_tag* cm, const uint8_t* res, size_t len,
                          int32_t* next) {
    if (cm == nullptr || next == nullptr) {
        return kStatusBadArgument;
    }
    if (res == nullptr && cm->rc_step != OmvoCmStep::kStart) {
        return kStatusBadArgument;
    }
    int32_t rc = kStatusOk;
    switch (cm->rc_step) {
    case OmvoCmStep::kStart:
        cm->rc_step = OmvoCmStep::kLutIdText;
        *next = 0;
        return kStatusOk;
    case OmvoCmStep::kLutIdText:
        rc = omvo_cm_get_lut_id(res, len, cm);
        if (rc != kStatusOk) {
            return rc;
        }
        resetSmbIdInfo(&cm->lut.smb_id_info, cm->ink_id_rc);
        cm->rc_step = OmvoCmStep::kLut;
        *next = cm->lut_rc;
        return kStatusOk;
    case OmvoCmStep::kLut: {
        rc = omvo_cm_set_lut(res, len, &cm->lut.lut);
        int32_t following = -1;
        if (rc == kStatusOk) {
            rc = omvo_ic_new(&cm->lut.smb_id_info, cm, &cm->id_data, &cm->duty_scale, &following);
        }
        if (rc == kStatusOk) {
            rc = omvo_cm_translate_1d_lut(cm);
        }
        if (rc == kStatusOk && following == -1) {
            rc = finishToneTable(cm);
        }
        if (rc != kStatusOk) {
            return rc;
        }
        cm->rc_step = OmvoCmStep::kIcStdId;
        *next = following;
        return kStatusOk;
    }
    case OmvoCmStep::kIcStdId:
        rc = omvo_read_ic_std_id_rc(res, len, cm);
        if (rc != kStatusOk) {
            return rc;
        }
        cm->rc_step = OmvoCmStep::kDotSize;
        *next = cm->smb_rc;
        return kStatusOk;
    case OmvoCmStep::kDotSize: {
        const ByteView b(res, len);
        const uint32_t version = b.has(8, 4) ? b.le32(8) : 0;
        if (version != 3 && version != 4) {
            return kStatusBadResource;
        }
        rc = omvo_read_smb_resource_ic(res, len, cm->output_type, cm->smb_ic, cm->dot_weight_ic);
        if (rc != kStatusOk) {
            return rc;
        }
        cm->rc_step = OmvoCmStep::kInkIdCurve;
        *next = cm->ink_id_rc;
        return kStatusOk;
    }
    case OmvoCmStep::kInkIdCurve:
        if (len < 4 || std::memcmp(res, "omvo", 4) != 0) {
            return kStatusBadResource;
        }
        rc = omvo_cmm_ic_id(cm, res, len);
        if (rc == kStatusOk) {
            rc = finishToneTable(cm);
        }
        if (rc != kStatusOk) {
            return rc;
        }
        cm->rc_step = OmvoCmStep::kDone;
        *next = -1;
        return kStatusOk;
    default:
        return kStatusBadResource;
    }
}

} // namespace hl::genB
