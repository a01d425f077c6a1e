// The LUT-ID text of the monochrome-photo engines: the version line, a skipped line, the column
// header, the rows up to the next "//" line and the three name lists (halftones, media with an
// optional numeric base, document types). Read for any CM record that has the fields below;
// a record with a `vinfo_rc` field also takes the "ubec_vinfo" column.
#pragma once

#include "common/Status.h"
#include "engine-b/omvo/OmvoEngine.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace hl::genB {

namespace lutid {

using pd::kStatusBadResource;
using pd::kStatusOk;

// True when the record type has a vinfo_rc member. The column is then recognised in the header,
// and the assignment to the member is compiled in; for other records that code must not be
// instantiated.
template <typename Cm>
inline constexpr bool kHasVinfo = requires(Cm* cm) { cm->vinfo_rc; };

// Read position over borrowed text, which must outlive the cursor. Positions from pos() can be
// given back to seek(), and omvo_read_lut_id_text uses that to read the rows twice.
class TextCursor {
public:
    TextCursor(const uint8_t* data, size_t len) : m_data(data), m_len(data == nullptr ? 0 : len) {}
    // A NUL or the byte 0x1A ends the text early, before its given length.
    bool atEnd() const { return m_pos >= m_len || m_data[m_pos] == 0 || m_data[m_pos] == 0x1A; }
    size_t pos() const { return m_pos; }
    void seek(size_t pos) { m_pos = pos; }

    // One logical record: '@' continues it on the next physical line. False at the end.
    bool readRecord(std::string& out) {
        // True with an empty string is possible, for a line that holds nothing but blanks; false
        // means the end of the text. Line ends are taken in one go after a record, so empty lines
        // in between yield no records.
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
                // Whatever stands behind the '@' on its line is dropped, and one blank joins the
                // parts, so a word cannot run across the break.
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
        // Keeps blanks single and never leading, so at most one trailing blank is left for
        // readRecord to remove. Characters past 1023 are dropped silently while the record is
        // still read to its end.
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

// Returns no empty words, so callers may look at the first character of each. The views point into
// s: they go stale as soon as the record string behind them is read anew.
inline std::vector<std::string_view> splitSpaces(std::string_view s) {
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

// The limit of nine characters includes the sign and keeps the value inside int32_t. *out is
// written on success alone, so a caller's preset survives a failure.
inline bool parseDecimal(std::string_view t, int32_t* out) {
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

// Header word to column role. Two spellings lead to kColSmbId; if a header has both, the one
// further right is used, as each match overwrites the last.
inline constexpr std::pair<std::string_view, OmvoLutIdColumn> kKeywords[] = {
    {"CMM-ID", kColCmmId},     {"INK-ID", kColInkId},     {"SMB-ID", kColSmbId},
    {"cSMB-ID", kColSmbId},    {"ubec_dither", kColDither}, {"Halftone", kColHalftone},
    {"media", kColMedia},      {"H-RES", kColHRes},       {"V-RES", kColVRes},
    {"DocType", kColDocType},  {"subType", kColSubType},  {"OUT_BIT", kColOutBit},
    {"ink_set", kColInkSet},   {"Micro", kColMicro},      {"ubec_vinfo", kColVinfo},
};

// Stores up to `capacity` names of at most 32 characters; false when there are too many or one
// is too long.
inline bool storeNames(const std::vector<std::string_view>& names, char (*list)[33],
                       int32_t capacity, int32_t* count) {
    // The capacity is checked before the first copy, and 32 characters plus the terminator fill an
    // entry of 33. *count is not written on failure.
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

// Index of the first equal name, or -1, which the row reader turns into an error.
inline int32_t nameIndex(std::string_view name, const char (*list)[33], int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (name == list[i]) {
            return i;
        }
    }
    return -1;
}

// Clears all 16 bytes first, so the text is terminated and nothing of a longer earlier one
// remains.
inline void copyText(char (&dst)[16], std::string_view src) {
    std::memset(dst, 0, sizeof(dst));
    src.copy(dst, std::min<size_t>(src.size(), 15));
}

} // namespace lutid

// The row that matches the record's halftone, document type, media, sub type, resolutions and
// output bits and names a positive LUT, the first or the last such row by `rules`: its numbers
// (and texts) into the record. kStatusBadResource for a version below 500, a malformed table, a
// name list longer than `rules` allows or no such row; kStatusBadArgument for rules whose lists
// do not fit the record.
template <typename Cm>
int32_t omvo_read_lut_id_text(const uint8_t* text, size_t len, Cm* cm,
                              const OmvoLutIdRules& rules = kOmvoLutIdRulesB) {
    using namespace lutid;
    // Element count of a record's list. The limits in `rules` are held against it because
    // storeNames trusts the capacity it is given when it writes into the record.
    constexpr auto room = [](const auto& list) { return static_cast<int32_t>(std::size(list)); };
    if (rules.halftone_names < 0 || rules.halftone_names > room(cm->halftone_names) ||
        rules.media_names < 0 || rules.media_names > room(cm->media_names) ||
        rules.doctype_names < 0 || rules.doctype_names > room(cm->doctype_names)) {
        return pd::kStatusBadArgument;
    }
    TextCursor cur(text, len);
    std::string rec;
    // Version.
    size_t mark = std::string::npos;
    // Records in front of the first "//" are passed over.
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
    // The digits must follow the "//" directly: "//510 text" gives 510, while "// 510" stops at
    // the blank with 0 and is refused as too old.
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
    // Skips one physical line, so an '@' in it does not join it with the header that follows.
    cur.skipPhysicalLine();
    // Column header.
    if (!cur.readRecord(rec)) {
        return kStatusBadResource;
    }
    for (int32_t& c : cm->column) {
        c = -1;
    }
    // The LUT number is taken from the first column unless the header names another one for it.
    cm->column[kColCmmId] = 0;
    const std::vector<std::string_view> header = splitSpaces(rec);
    for (size_t k = 0; k < header.size(); ++k) {
        for (const auto& [word, role] : kKeywords) {
            // Without a vinfo_rc member the column keeps -1, so its words in the rows are not
            // parsed.
            if (header[k] == word && (role != kColVinfo || kHasVinfo<Cm>)) {
                cm->column[role] = static_cast<int32_t>(k);
            }
        }
    }
    const int32_t ink_set_col = cm->column[kColInkSet];
    // An ink-set column has to stand directly to the right of the output-bit column. Two other
    // values pass: -1 for no such column, and 0, where the row loop stores an empty text.
    if (ink_set_col != -1 && ink_set_col != 0 &&
        (cm->column[kColOutBit] < 0 || ink_set_col != cm->column[kColOutBit] + 1)) {
        return kStatusBadResource;
    }
    // The rows run to the next "//"; the three name lists follow it.
    const size_t rows_start = cur.pos();
    bool ended = false;
    // First pass over the rows, just to find their end. The name lists stand behind the rows but
    // are needed to turn the rows' names into numbers, so the rows are read after them.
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
        // A list missing at the end of the text counts as empty; that becomes an error if a row
        // then uses a name from it.
        if (!cur.readRecord(l)) {
            l.clear();
        }
    }
    std::vector<std::string_view> media = splitSpaces(lists[1]);
    cm->media_base = 0;
    // A first word that starts with a digit is the base, not a name, and must be a number
    // throughout. It is added to the index of each media name: with base 100 the third name has
    // the number 102.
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
    // Second pass, now with the name lists in the record; it ends at the same "//" as the first.
    cur.seek(rows_start);
    while (cur.readRecord(rec)) {
        if (rec.find("//") != std::string::npos) {
            break;
        }
        // Reset for each row, so that a row with fewer words leaves -1 in the columns it lacks
        // instead of the values of the row before.
        for (int32_t& v : cm->row_values) {
            v = -1;
        }
        std::string_view ink_set;
        std::string_view micro;
        const std::vector<std::string_view> tokens = splitSpaces(rec);
        for (size_t k = 0; k < tokens.size(); ++k) {
            const std::string_view t = tokens[k];
            // There is no break after a match, since one column can serve two roles: the default
            // column 0 for the LUT number and whatever role the header gives that column.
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
                    // Continues with the next role: the two texts have no number, so their
                    // row_values entries stay at -1.
                    continue;
                default:
                    if (!parseDecimal(t, &v)) {
                        return kStatusBadResource;
                    }
                    break;
                }
                // An unknown name fails the whole text, even in a row that would not match the
                // job. The numeric columns do the same through parseDecimal.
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
            // With kFirstMatch a matching row without a positive LUT number is written here too,
            // and the search goes on; a later match overwrites it. The fields may therefore hold
            // such a row when the call fails.
            cm->lut_rc = r[kColCmmId];
            cm->ink_id_rc = r[kColInkId];
            cm->smb_rc = r[kColSmbId];
            cm->dither_rc = r[kColDither];
            // Both texts are views into the current record, so they are copied before the next one
            // is read.
            copyText(cm->ink_set, ink_set);
            copyText(cm->micro, micro);
            if constexpr (kHasVinfo<Cm>) {
                cm->vinfo_rc = r[kColVinfo];
            }
            if (cm->lut_rc > 0) {
                if (rules.row == OmvoLutIdRow::kFirstMatch) {
                    return kStatusOk;
                }
                // With the last match wanted the scan goes on to the closing "//", so each later
                // row that qualifies replaces this one, and errors in later rows still fail the
                // call.
                taken = true;
            }
        }
    }
    return taken ? kStatusOk : kStatusBadResource;
}

} // namespace hl::genB
