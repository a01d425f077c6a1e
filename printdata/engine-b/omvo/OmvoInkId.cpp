// Ink-ID calibration of the monochrome-photo engine: the CM options (duty scale, the printer's
// "CW:" ink IDs, the dot-size ids of the new correction), the IC standard-id text and the
// ink-ID conversion of the tone table.
#include "engine-b/omvo/OmvoEngine.h"

#include "common/ByteView.h"
#include "engine-b/omvo/OmvoLayout.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace hl::genB {

namespace {

// Looks a tag up by linear search, so the first of several entries with the same tag wins. Null
// covers a missing list, a list without entries and an absent tag alike; omvo_ic_new reads them
// all as "option not given". The pointer goes back untyped, and each caller casts it to the layout
// its tag implies.
const void* optionData(const CMM_OPTION_LIST* list, int32_t tag) {
    if (list == nullptr || list->entries == nullptr) {
        return nullptr;
    }
    for (int32_t i = 0; i < list->count; ++i) {
        if (list->entries[i].tag == tag) {
            return list->entries[i].data;
        }
    }
    return nullptr;
}

// Parses a chain of records "CW:", one kind byte, then the value bytes, each closed by 254; a 255
// straight after a closing 254 ends the chain. The bytes C W : A 50 51 254 255 give one id with
// kind 'A', length 2 and values 50, 51. All records must agree in kind and length, so id_kind and
// id_len describe the whole set.
int32_t readInkIdStrings(const uint8_t* p, OMVO_ID_DATA_STRUCT_tag* id) {
    id->id_count = 0;
    // -1 marks kind and length as not yet known; the first record sets them and the later ones are
    // compared with them.
    id->id_len = -1;
    id->id_kind = -1;
    size_t at = 0;
    while (true) {
        // Tested before a further record is read: four records are accepted if 255 follows the
        // fourth, and a fifth is refused before it can be stored.
        if (id->id_count == 4) {
            return kStatusBadArgument;
        }
        size_t end = 0;
        // The scan for the closing 254 gives up after 128 bytes; end then equals 128, which the
        // next test refuses.
        while (end < 128 && p[at + end] != 254) {
            ++end;
        }
        // end counts the four head bytes as well, so 4 to 20 means 0 to 16 values. The length
        // tests come first, so the prefix is compared within a record that is known to be closed.
        if (end == 128 || end > 20 || end < 4 || std::memcmp(p + at, "CW:", 3) != 0) {
            return kStatusBadArgument;
        }
        const int32_t kind = p[at + 3];
        const int32_t n = static_cast<int32_t>(end) - 4;
        if ((id->id_kind >= 0 && kind != id->id_kind) || (id->id_len >= 0 && n != id->id_len)) {
            return kStatusBadArgument;
        }
        id->id_kind = kind;
        id->id_len = n;
        for (int32_t i = 0; i < n; ++i) {
            // The bytes are taken as signed, so 200 is stored as -56. A negative id that results
            // is refused later by calculate_new_smb_id.
            id->id_values[id->id_count][i] = static_cast<int8_t>(p[at + 4 + static_cast<size_t>(i)]);
        }
        ++id->id_count;
        at += end + 1;
        // at now stands just past the closing 254. Anything but 255 here is taken as the start of
        // the next record.
        if (p[at] == 255) {
            return kStatusOk;
        }
    }
}

} // namespace

// Picks the source of the ink ids in a fixed order: the OMVO_CCT_SMBIDX_ID option wins, then the
// OMVO_INK_ID strings, then none. *next becomes OMVO_LUT_ID when the strings were read, and -1 on
// the other two successful paths; on an error it is not written, so test the status first.
int32_t omvo_ic_new(OMVO_SMB_ID_RC_INFO_STRCT_tag* info, OMVO_CMM_STRUCT_tag* cm,
                    OMVO_ID_DATA_STRUCT_tag* id, int32_t* duty_scale, int32_t* next) {
    info->new_ink_id = 0;
    const auto* duty = static_cast<const int32_t*>(optionData(cm->option_list, OMVO_DUTY_FACTOR));
    *duty_scale = duty != nullptr ? *duty : 1024;
    // The default of 1024 passes this range by itself, so the test can fail just for a value that
    // came with the option. *duty_scale has been written by then, even when the call is refused.
    if (*duty_scale < 128 || *duty_scale > 8192) {
        return kStatusBadArgument;
    }
    if (const auto* ids = static_cast<const uint8_t*>(
            optionData(cm->option_list, OMVO_CCT_SMBIDX_ID))) {
        if (ids[1] > 128) {
            return kStatusBadResource;
        }
        // Byte 1 holds the number of ids plus one and the ids start at byte 3: a value of 5 means
        // four ids, in bytes 3 to 6. The max keeps a value of 0 from giving a count of -1.
        const int32_t count = std::max(0, ids[1] - 1);
        for (int32_t i = 0; i < count; ++i) {
            info->raw_ids[i] = ids[3 + i];
            // One nonzero id is enough to set new_ink_id; a list of zeros is still copied and
            // counted but leaves the flag at 0.
            if (ids[3 + i] != 0) {
                info->new_ink_id = 1;
            }
        }
        info->raw_count = count;
        info->output_type = cm->output_type;
        std::memcpy(info->ink_set, cm->ink_set, sizeof(info->ink_set));
        std::memcpy(info->micro, cm->micro, sizeof(info->micro));
        *next = -1;
        return kStatusOk;
    }
    if (const auto* cw = static_cast<const uint8_t*>(optionData(cm->option_list, OMVO_INK_ID))) {
        const int32_t rc = readInkIdStrings(cw, id);
        if (rc != kStatusOk) {
            return rc;
        }
        *next = OMVO_LUT_ID;
        return kStatusOk;
    }
    *next = -1;
    return kStatusOk;
}

// --- IC standard-id text -------------------------------------------------------------------------

namespace {

// Hands out the standard-id text line by line in a normal form, so the parsers can compare whole
// lines and split at single blanks. It borrows the bytes, which must outlive it, and treats a null
// pointer as an empty text.
class IcLines {
public:
    IcLines(const uint8_t* d, size_t n) : m_d(d), m_n(d == nullptr ? 0 : n) {}
    // The next non-empty line; false at the end of the text.
    bool next(std::string& out) {
        out.clear();
        while (m_p < m_n && (m_d[m_p] == '\n' || m_d[m_p] == '\r')) {
            ++m_p;
        }
        while (m_p < m_n && (m_d[m_p] == ' ' || m_d[m_p] == '\t')) {
            ++m_p;
        }
        // A NUL stops the line and is not stepped over, so later calls find the same NUL again and
        // keep returning false.
        while (m_p < m_n && m_d[m_p] != '\n' && m_d[m_p] != '\r' && m_d[m_p] != 0) {
            const char c = m_d[m_p] == '\t' ? ' ' : static_cast<char>(m_d[m_p]);
            ++m_p;
            // Tabs have become blanks by now; runs of blanks shrink to one and leading ones
            // vanish. Characters beyond the 127th are read but dropped, so an overlong line is
            // cut, not split in two.
            if (out.size() < 127 && !(c == ' ' && (out.empty() || out.back() == ' '))) {
                out.push_back(c);
            }
        }
        if (!out.empty() && out.back() == ' ') {
            out.pop_back();
        }
        return !out.empty();
    }

private:
    const uint8_t* m_d;
    size_t m_n;
    size_t m_p = 0;
};

// The limit of nine digits is what lets toInt work without an overflow check: 999,999,999 fits an
// int32_t. An empty word is not a number.
bool allDigits(std::string_view s) {
    return !s.empty() && s.size() <= 9 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Needs a word that allDigits has accepted; it checks neither the characters nor the length.
int32_t toInt(std::string_view s) {
    int32_t v = 0;
    for (const char c : s) {
        v = v * 10 + (c - '0');
    }
    return v;
}

// Keeps empty fields, so "3," gives "3" and "", and the empty one then fails allDigits. The result
// has at least one element, even for an empty input, which makes front and back access valid. The
// views point into s and live as long as its text.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (true) {
        const size_t end = s.find(sep, start);
        out.push_back(s.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            return out;
        }
        start = end + 1;
    }
}

// "<key=digits>": 0 with the value, 768 otherwise.
int32_t get_sigle_digit(std::string_view line, std::string_view key, int32_t* value) {
    *value = -999;
    // The length test comes first, as it makes the indexing below valid and keeps the length of
    // the digit part from wrapping below zero.
    if (line.size() < key.size() + 3 || line[0] != '<' || line.substr(1, key.size()) != key ||
        line[1 + key.size()] != '=' || line.back() != '>') {
        return kStatusBadResource;
    }
    // Key, "<", "=" and ">" come off: "<ink_num=8>" has 11 characters and a key of 7, so the value
    // starts at 9 and is 11 - 7 - 3 = 1 character long.
    const std::string_view v = line.substr(key.size() + 2, line.size() - key.size() - 3);
    if (!allDigits(v)) {
        return kStatusBadResource;
    }
    *value = toInt(v);
    return kStatusOk;
}

// A resolution word: decimal digits, or one that matches every resolution: "*" (-999) or a
// negative number ("-" and digits, such as the "-1" of the authored texts; its own value).
int32_t get_resolution(std::string_view t, int32_t* v) {
    if (t == "*") {
        *v = -999;
        return kStatusOk;
    }
    // The sign is cut off before the digit test, so a lone "-" leaves an empty word and is
    // refused.
    const bool negative = t.starts_with('-');
    const std::string_view digits = negative ? t.substr(1) : t;
    if (!allDigits(digits)) {
        return kStatusBadResource;
    }
    *v = negative ? -toInt(digits) : toInt(digits);
    return kStatusOk;
}

// One colour-conversion line; *taken says whether it was accepted.
int32_t readColourConversion(std::string_view line, OMVO_CMM_STRUCT_tag* cm, bool* taken) {
    *taken = false;
    // The caller has checked the "<color_cnv=" prefix. What follows is one type digit, an optional
    // ":name", "::", and one position or "a,b" pair per ink. In "<color_cnv=1:Set::0:1,2>" the
    // type is 1, the name "Set" and the two inks are 0 and 1,2.
    OMVO_CMM_IC_STRUCT_tag& ic = cm->ic;
    std::string_view rest = line.substr(std::string_view("<color_cnv=").size());
    if (rest.empty() || rest[0] < '0' || rest[0] > '9') {
        return kStatusBadResource;
    }
    const int32_t type = rest[0] - '0';
    // A line for another output type is well-formed enough to pass over: the status is OK, *taken
    // stays false and the rest of the line goes unchecked.
    if (type != cm->output_type) {
        return kStatusOk;
    }
    rest.remove_prefix(1);
    std::string_view name;
    if (rest.starts_with("::")) {
        rest.remove_prefix(2);
    } else if (rest.starts_with(":")) {
        // The name lies between the single colon and the next "::"; with ":Set::0" end is 4, the
        // name is the 3 characters from 1, and 6 characters are removed.
        const size_t end = rest.find("::");
        if (end == std::string_view::npos) {
            return kStatusBadResource;
        }
        name = rest.substr(1, end - 1);
        const bool letter = !name.empty() && std::isalpha(static_cast<unsigned char>(name[0]));
        if (!letter || name.size() > 19 ||
            !std::all_of(name.begin(), name.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
            })) {
            return kStatusBadResource;
        }
        // A name restricts the line to that ink set. A job without an ink set takes any name, and
        // a line without a name fits every ink set.
        if (cm->ink_set[0] != 0 && name != cm->ink_set) {
            return kStatusOk;
        }
        rest.remove_prefix(end + 2);
    } else {
        return kStatusBadResource;
    }
    if (rest.empty() || rest.back() != '>') {
        return kStatusBadResource;
    }
    rest.remove_suffix(1);
    const std::vector<std::string_view> tokens = split(rest, ':');
    // There must be exactly one token per ink. As split never returns an empty vector, an ink_num
    // of 0 cannot pass here.
    if (tokens.size() > 20 || static_cast<int32_t>(tokens.size()) != ic.ink_num) {
        return kStatusBadResource;
    }
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::vector<std::string_view> ab = split(tokens[i], ',');
        // A token without a comma makes ab[0] and ab.back() the same word, so both rows get the
        // same position. omvo_cmm_ic_id reads that as "no averaging".
        if (ab.size() > 2 || !allDigits(ab[0]) || !allDigits(ab.back())) {
            return kStatusBadResource;
        }
        const int32_t a = toInt(ab[0]);
        const int32_t b = toInt(ab.back());
        // Positions name inks of this text: at or above ink_num they name none.
        if (a >= ic.ink_num || b >= ic.ink_num) {
            return kStatusBadResource;
        }
        ic.cnv_row0[i] = a;
        ic.cnv_row1[i] = b;
    }
    // copy writes no terminator; what stands behind the name is what the reset of ic in
    // omvo_read_ic_std_id_rc left there.
    name.copy(ic.cnv_name, name.size());
    ic.cnv_output_type = type;
    *taken = true;
    return kStatusOk;
}

// Accepts the three method letters that get_new_id has a case for and stores the character code
// itself as the method.
bool methodChar(std::string_view t, int32_t* m) {
    if (t.size() != 1 || (t[0] != 'n' && t[0] != 'a' && t[0] != 'm')) {
        return false;
    }
    *m = t[0];
    return true;
}

// One mode line; *taken when it matches the job's resolution.
int32_t readModeLine(std::string_view line, OMVO_CMM_STRUCT_tag* cm, bool* taken) {
    *taken = false;
    // Relies on IcLines having reduced the blanks to single ones, since split would return an
    // empty word for each extra one.
    std::vector<std::string_view> t = split(line, ' ');
    if (t.size() < 3) {
        return kStatusBadResource;
    }
    int32_t h = 0;
    int32_t v = 0;
    if (get_resolution(t[0], &h) != kStatusOk || get_resolution(t[1], &v) != kStatusOk) {
        return kStatusBadResource;
    }
    // A line for another resolution is passed over before its mode word is looked at, so errors
    // further right in it are not reported.
    if ((h >= 0 && h != cm->h_res) || (v >= 0 && v != cm->v_res)) { // negative: any
        return kStatusOk;
    }
    OMVO_CMM_IC_STRUCT_tag& ic = cm->ic;
    // amp is the index at which the closing "&" must stand, which also fixes the number of words.
    // "600 600 single n 1 &" has it at 5; dual has three method and row pairs and so ends at 9;
    // smbrate has one pair and three rates and ends at 8.
    size_t amp = 0;
    if (t[2] == "single") {
        ic.mode = 0;
        amp = 5;
    } else if (t[2] == "dual") {
        ic.mode = 1;
        amp = 9;
    } else if (t[2] == "smbrate") {
        ic.mode = 2;
        amp = 8;
    } else {
        return kStatusBadResource;
    }
    if (t.size() != amp + 1 || t[amp] != "&") {
        return kStatusBadResource;
    }
    // Dual mode names a method and row for each of the three dot sizes; the other two modes name
    // one pair that calculate_new_smb_id applies to all three.
    const int32_t selectors = ic.mode == 1 ? 3 : 1;
    for (int32_t k = 0; k < selectors; ++k) {
        const std::string_view row = t[4 + 2 * static_cast<size_t>(k)];
        if (!methodChar(t[3 + 2 * static_cast<size_t>(k)], &ic.sel[k].method) || !allDigits(row)) {
            return kStatusBadResource;
        }
        // The row number counts from 1; its range is checked in calculate_new_smb_id, where the
        // number of rows is known.
        ic.sel[k].row = toInt(row);
    }
    if (ic.mode == 2) {
        for (int32_t k = 0; k < 3; ++k) {
            if (!allDigits(t[5 + static_cast<size_t>(k)])) {
                return kStatusBadResource;
            }
            ic.rate[k] = toInt(t[5 + static_cast<size_t>(k)]);
        }
    }
    ic.mode_h_res = h;
    ic.mode_v_res = v;
    *taken = true;
    return kStatusOk;
}

} // namespace

// Reads the text strictly in order, each part at its fixed place. output_type, ink_set, h_res and
// v_res of the record must be filled in before, because they decide which conversion line and
// which mode line are taken. The old contents of cm->ic are lost even when the call fails.
int32_t omvo_read_ic_std_id_rc(const uint8_t* text, size_t len, OMVO_CMM_STRUCT_tag* cm) {
    OMVO_CMM_IC_STRUCT_tag& ic = cm->ic;
    ic = {};
    ic.version_flag = 1;
    // -999 stands for "not set" in the conversion rows. omvo_cmm_ic_id refuses negative positions,
    // so an ink without a conversion cannot be used as an index.
    ic.cnv_output_type = -999;
    std::fill(std::begin(ic.cnv_row0), std::end(ic.cnv_row0), -999);
    std::fill(std::begin(ic.cnv_row1), std::end(ic.cnv_row1), -999);
    // 3 is outside the modes 0 to 2 a mode line can set, so calculate_new_smb_id refuses a record
    // whose text was not read to that point.
    ic.mode = 3;
    IcLines lines(text, len);
    std::string line;
    const auto expect = [&](std::string_view want) { return lines.next(line) && line == want; };
    if (!expect("zzzz") || !expect("<ic_data>") || !expect("<version=\"10_03\">")) {
        return kStatusBadResource;
    }
    // Cleared once the head lines are recognised; a record with the flag still at 1 had no usable
    // head.
    ic.version_flag = 0;
    int32_t rc = kStatusOk;
    // The limits of 20 inks and 3 rows are tested before any id is stored, as they bound the
    // indexes into std_id below.
    if (!lines.next(line) || (rc = get_sigle_digit(line, "ink_num", &ic.ink_num)) != kStatusOk ||
        ic.ink_num > 20 || !lines.next(line) ||
        (rc = get_sigle_digit(line, "id_row", &ic.id_row)) != kStatusOk || ic.id_row > 3) {
        return kStatusBadResource;
    }
    for (int32_t k = 0; k < ic.id_row; ++k) {
        // The rows must come in order 0, 1, 2 with their index as one digit. The minimum length of
        // 7 keeps the length of the id part from wrapping: "<id=0:50-45-60>" has 15 characters, so
        // 8 are cut out from position 6.
        if (!lines.next(line) || !line.starts_with("<id=") || line.size() < 7 ||
            line[4] != '0' + k || line[5] != ':' || line.back() != '>') {
            return kStatusBadResource;
        }
        const std::vector<std::string_view> v =
            split(std::string_view(line).substr(6, line.size() - 7), '-');
        if (static_cast<int32_t>(v.size()) != ic.ink_num) {
            return kStatusBadResource;
        }
        for (size_t i = 0; i < v.size(); ++i) {
            if (!allDigits(v[i])) {
                return kStatusBadResource;
            }
            ic.std_id[k][i] = toInt(v[i]);
        }
    }
    bool accepted = false;
    // The first line that fits the job wins; later conversion lines are consumed without being
    // parsed. The loop stops with the first other line already in `line`.
    while (lines.next(line) && line.starts_with("<color_cnv=")) {
        if (accepted) {
            continue;
        }
        rc = readColourConversion(line, cm, &accepted);
        if (rc != kStatusOk) {
            return rc;
        }
    }
    if (!accepted) {
        return kStatusBadResource;
    }
    static constexpr std::string_view kKeys[5] = {
        "default_id_step", "default_id_lowest_value", "default_rank_lower_limmt",
        "default_rank_upper_limmt", "default_nc_range"};
    int32_t* const fields[5] = {&ic.id_step, &ic.id_lowest, &ic.rank_lower, &ic.rank_upper,
                                &ic.nc_range};
    for (int32_t k = 0; k < 5; ++k) {
        // For k = 0 no line is read, because the loop over the conversion lines has left the first
        // default in `line`. Reading here too would skip it.
        if ((k > 0 && !lines.next(line)) || get_sigle_digit(line, kKeys[k], fields[k]) != 0) {
            return kStatusBadResource;
        }
    }
    // The line after "<mode>" is read and dropped, whatever it holds.
    if (!expect("<mode>") || !lines.next(line)) {
        return kStatusBadResource;
    }
    bool taken = false;
    while (true) {
        if (!lines.next(line)) {
            return kStatusBadResource;
        }
        if (line == "</mode>") {
            break;
        }
        // The first mode line for the job's resolution wins. The remaining ones are read up to
        // "</mode>" but not checked.
        if (!taken) {
            rc = readModeLine(line, cm, &taken);
            if (rc != kStatusOk) {
                return rc;
            }
        }
    }
    if (!taken || !expect("</ic_data>")) {
        return kStatusBadResource;
    }
    return kStatusOk;
}

// --- Ink-ID conversion --------------------------------------------------------------------------------

namespace {

// Moves ink i's id by the distance of the row's mean from 50: 'n' not at all, 'm' and 'a' with
// different rounding. For the row 40, 50, 55 the sum is 145; ink 0 stays 40 with 'n', becomes 40 -
// (48 - 50) = 42 with 'm' and 40 + 5 / 3 = 41 with 'a'. An unknown method gives -999, which the
// caller refuses as negative.
int32_t get_new_id(const int32_t* row, int32_t i, int32_t n, int32_t method) {
    int32_t s = 0;
    for (int32_t k = 0; k < n; ++k) {
        s += row[k];
    }
    const int32_t v = row[i];
    switch (method) {
    case 'n':
        return v;
    case 'm':
        return v - (s / n - 50);
    case 'a':
        return v + (50 * n - s) / n;
    default:
        return -999;
    }
}

// New ids of every ink (small, medium, big) from `rows` (row_count of them).
int32_t calculate_new_smb_id(const OMVO_CMM_IC_STRUCT_tag& ic, const int32_t (*rows)[20],
                             int32_t row_count, OMVO_SMB_STRUCT_tag* out) {
    // Turns away mode 3, the value for "no mode line read", and an ink count that would make
    // get_new_id divide by zero.
    if (ic.mode < 0 || ic.mode > 2 || ic.ink_num < 1) {
        return kStatusBadResource;
    }
    const int32_t selectors = ic.mode == 1 ? 3 : 1;
    for (int32_t k = 0; k < selectors; ++k) {
        // Rows count from 1. The same selectors serve the standard rows and the printer's own ids,
        // whose counts differ, so the check is made against the rows passed in.
        if (ic.sel[k].row < 1 || ic.sel[k].row > row_count) {
            return kStatusBadResource;
        }
    }
    for (int32_t i = 0; i < ic.ink_num; ++i) {
        int32_t id[3];
        for (int32_t k = 0; k < 3; ++k) {
            const OMVO_ID_SELECTOR_tag& s = ic.sel[selectors == 3 ? k : 0];
            id[k] = get_new_id(rows[s.row - 1], i, ic.ink_num, s.method);
            if (id[k] < 0) {
                return kStatusBadResource;
            }
        }
        out[i] = {id[0], id[1], id[2]};
    }
    return kStatusOk;
}

// Mean id of a mix of small, medium and big dots, each weighted by its dot amount times its dot
// weight. With amounts 100, 50, 0, weights 1, 2, 4 and ids 40, 60, 50 the result is (4000 + 6000)
// / 200 = 50. The products are taken in 64 bits or double, and the quotient is cut to an integer.
int64_t weighted(const OMVO_SMB_STRUCT_tag& ids, const OMVO_SMB_STRUCT_tag& d, const int32_t* w,
                 const OMVO_CMM_IC_STRUCT_tag& ic) {
    const int64_t div = static_cast<int64_t>(d.s) * w[0] + static_cast<int64_t>(d.m) * w[1] +
                        static_cast<int64_t>(d.b) * w[2];
    // No dots at all: the standard and the current id both come out as 0, so their difference is 0
    // as well.
    if (div == 0) {
        return 0;
    }
    // The rates are per cent and enter the sum but not the divisor. In the example above, rates of
    // 50, 100, 100 give (2000 + 6000) / 200 = 40.
    if (ic.mode == 2) {
        const double sum = static_cast<double>(d.s) * w[0] * ids.s * ic.rate[0] +
                           static_cast<double>(d.m) * w[1] * ids.m * ic.rate[1] +
                           static_cast<double>(d.b) * w[2] * ids.b * ic.rate[2];
        return static_cast<int64_t>(0.01 * sum) / div;
    }
    return (static_cast<int64_t>(d.s) * w[0] * ids.s + static_cast<int64_t>(d.m) * w[1] * ids.m +
            static_cast<int64_t>(d.b) * w[2] * ids.b) /
           div;
}

} // namespace

// Rewrites the tone table in place: each amount goes through the curve row picked by how far the
// printer's ink id is from the standard id. The IC text, the ink ids, smb_ic, dot_weight_ic and
// the table must be loaded first. A second run would convert converted amounts, and an error
// inside the loops leaves the table partly converted.
int32_t omvo_cmm_ic_id(OMVO_CMM_STRUCT_tag* cm, const uint8_t* res, size_t len) {
    const OMVO_CMM_IC_STRUCT_tag& ic = cm->ic;
    OMVO_SMB_STRUCT_tag std_ids[20];
    OMVO_SMB_STRUCT_tag cur_ids[20];
    int32_t rc = calculate_new_smb_id(ic, ic.std_id, ic.id_row, std_ids);
    if (rc == kStatusOk) {
        rc = calculate_new_smb_id(ic, cm->id_data.id_values, cm->id_data.id_count, cur_ids);
    }
    if (rc != kStatusOk) {
        return rc;
    }
    const ByteView b(res, len);
    using namespace omvocurve;
    // id_step is a divisor further down, so 0 is refused here.
    if (!b.has(kCount, 2) || ic.id_step <= 0) {
        return kStatusBadResource;
    }
    const size_t n = b.le16(kCount);
    if (n < 2 || !b.has(kPositions, 2 * n)) {
        return kStatusBadResource;
    }
    // Number of complete rows behind the positions. With n = 17 the head takes 6 + 34 bytes, and a
    // resource of 142 bytes holds (142 - 40) / 34 = 3 rows. The range check above keeps the
    // subtraction from wrapping.
    const size_t curve_rows = (len - kPositions - 2 * n) / (2 * n);
    const auto x = [&](size_t j) { return static_cast<int32_t>(b.le16(kPositions + 2 * j)); };
    OMVO_LUT_STRUCT_tag& lut = cm->lut.lut;
    // A table row has eight columns, so inks beyond the eighth have no amount to convert.
    const int32_t inks = std::min(ic.ink_num, 8);
    for (int32_t r = 0; r < 256; ++r) {
        for (int32_t l = 0; l < inks; ++l) {
            uint16_t& amount = lut.tone_table[8 * r + l];
            const int32_t v = amount;
            // Amounts from 65,408 on have no upper level: they take the last one.
            const int32_t q = std::min(v / 128, 511);
            const int32_t q1 = std::min(q + 1, 511);
            // Position between two levels in 128ths: 300 lies 44 / 128 above level 2. If the
            // small-dot amounts there are 10 and 20, the result is 10 + 10 * 44 / 128 = 13.
            const int32_t f = v - 128 * q;
            const OMVO_SMB_STRUCT_tag& lo = cm->smb_ic[l][q];
            const OMVO_SMB_STRUCT_tag& hi = cm->smb_ic[l][q1];
            const OMVO_SMB_STRUCT_tag d = {lo.s + (hi.s - lo.s) * f / 128,
                                           lo.m + (hi.m - lo.m) * f / 128,
                                           lo.b + (hi.b - lo.b) * f / 128};
            const int32_t c = ic.cnv_row1[l];
            const int32_t dd = ic.cnv_row0[l];
            // Guards both indexes into the id arrays, of which calculate_new_smb_id filled ink_num
            // elements.
            if (c < 0 || dd < 0 || c >= ic.ink_num || dd >= ic.ink_num) {
                return kStatusBadResource;
            }
            const int32_t* w = cm->dot_weight_ic;
            int64_t a = weighted(cur_ids[c], d, w, ic);
            int64_t bb = weighted(std_ids[c], d, w, ic);
            // Two different positions mean that the column depends on two inks; the ids of both
            // are averaged, for the current and the standard side alike.
            if (c != dd) {
                a = (weighted(cur_ids[dd], d, w, ic) + a) / 2;
                bb = (weighted(std_ids[dd], d, w, ic) + bb) / 2;
            }
            // Differences below nc_range leave the amount untouched. With an nc_range of 0 even
            // equal ids go through the curve.
            if (std::llabs(a - bb) < ic.nc_range) {
                continue;
            }
            // The id difference becomes a row number: with id_lowest 10, id_step 2 and ids 53
            // against 50, t is 13 and the row 6, if the rank limits allow 13. The lower limit is
            // applied last and wins should the two cross.
            int64_t t = std::min<int64_t>(ic.rank_upper, a - bb + ic.id_lowest);
            t = std::max<int64_t>(t, ic.rank_lower);
            const int64_t row = t / ic.id_step;
            if (row < 0 || static_cast<size_t>(row) >= curve_rows) {
                return kStatusBadResource;
            }
            const size_t yo = kPositions + 2 * n + 2 * n * static_cast<size_t>(row);
            const auto y = [&](size_t j) { return static_cast<int32_t>(b.le16(yo + 2 * j)); };
            amount = 0;
            // v still holds the old amount. One above the last position has no curve value and
            // fails the call.
            if (x(n - 1) < v) {
                return kStatusBadResource;
            }
            size_t m = 0;
            // Finds the last position not above v. Equal positions are passed over together, so
            // the last of them counts.
            while (m + 1 < n && x(m + 1) <= v) {
                ++m;
            }
            // Either v is the last position itself, which has no right neighbour, or two equal
            // positions would make the division below divide by zero. Both take the y value as it
            // stands.
            if (m + 1 >= n || x(m + 1) == x(m)) {
                amount = static_cast<uint16_t>(y(m));
                continue;
            }
            // Linear interpolation: between x 0 and 1000 with y 0 and 800, an amount of 250
            // becomes 200. Below the first position the same line is extended downwards, which is
            // why the result is clamped before it is cut to 16 bits.
            const double nv = y(m) + static_cast<double>(y(m + 1) - y(m)) * (v - x(m)) /
                                         (x(m + 1) - x(m));
            amount = static_cast<uint16_t>(std::clamp(nv, 0.0, 65535.0));
        }
    }
    return kStatusOk;
}

} // namespace hl::genB
