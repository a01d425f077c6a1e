// Ink-ID conversion: mounted IDs, ink order, ink-ID data (byte and text form), per-ink curves.
#include "engine-b/halftone/InkId.h"

#include "engine-b/colour/CmInternal.h"
#include "engine-b/halftone/DotSize.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace hl::genB {

namespace {

// Turns the difference between mounted ink IDs and reference IDs into one 256-entry curve per ink,
// then runs these curves over the LUT grid and the 16-bit gray table. IcNew reads the mounted IDs
// and names the first resource; the caller then passes the resource named by *next to
// IcSetResource until *next is -1. TYPE_IC_STRUCT carries all data between the calls, and its
// state tells which resource is due: ink order (1), ink-ID data (2), LUT-ID text (3) or dot sizes
// (4) where needed, and the ID table (10). State 0 means that no resource is expected.
constexpr int32_t kBad = kStatusBadResource;

// Counts significant bits to estimate how wide a product can get: 255 gives 8, 256 gives 9, zero
// and negative values give 0.
int32_t bitsOf(int64_t x) {
    int32_t n = 0;
    while (x > 0) {
        ++n;
        x >>= 1;
    }
    return n;
}

// Reads the mounted-ID groups of option tag kTagInkIds; false when the list does not qualify.
bool readMountedIds(TYPE_IC_STRUCT* ic, const uint8_t* p) {
    // A group is 'C' 'W' ':', a set byte, ID bytes below 128 and a closing 254; 255 ends the list.
    // No length is passed in, so the scan relies on these marker bytes. C W : 7 50 52 254 255
    // gives one row {50, 52} of set 7.
    size_t pos = 0;
    int32_t rows = 0, inks = -1, set = -1;
    while (true) {
        // Tested before the row limit, so that four groups followed by 255 still qualify. A list
        // that starts with 255 does not.
        if (p[pos] == 255 && rows > 0) {
            break;
        }
        if (rows == 4 || p[pos] != 'C' || p[pos + 1] != 'W' || p[pos + 2] != ':') {
            return false;
        }
        pos += 3;
        const int32_t s = p[pos++];
        // One ink_set and one tag_ink_num describe all rows, so the groups must agree on the set
        // and, below, on the number of inks.
        if (set >= 0 && s != set) {
            return false;
        }
        set = s;
        int32_t n = 0;
        while (p[pos] != 254) {
            if (p[pos] >= 128 || n == kIcMaxInks) {
                return false;
            }
            ic->tag_id[rows][n++] = p[pos++];
        }
        ++pos;
        if (n == 0 || (inks >= 0 && n != inks)) {
            return false;
        }
        inks = n;
        ++rows;
    }
    // Stored only once the whole list has qualified. A rejected list can leave tag_id partly
    // filled, but these three fields keep their earlier values.
    ic->ink_set = set;
    ic->tag_ink_num = inks;
    ic->tag_rows = rows;
    return true;
}

// State 0 lands in the default case of IcSetResource, which refuses further resources. This also
// keeps the curves from being applied a second time to the same LUT.
void finished(TYPE_IC_STRUCT* ic, int32_t* next) {
    ic->state = 0;
    *next = -1;
}

// --- Text form ------------------------------------------------------------------------------

class Text {
public:
    Text(const char* t, size_t n) : m_text(t), m_size(t == nullptr ? 0 : n) {}
    bool end(size_t p) const { return p >= m_size; }
    // Past the end this yields 0, which equals none of the characters the parsers look for, so
    // they can look ahead without a length check of their own.
    uint8_t at(size_t p) const { return p < m_size ? static_cast<uint8_t>(m_text[p]) : 0; }
    // Zero bytes and control characters are skipped like blanks.
    size_t ws(size_t p) const {
        while (p < m_size && at(p) < 33) {
            ++p;
        }
        return p;
    }
    // Letters, digits and '_' (at most `max`).
    size_t name(size_t p, std::string_view* out, size_t max = 40) const {
        size_t q = p;
        while (q < m_size && q - p <= max &&
               ((at(q) >= 'a' && at(q) <= 'z') || (at(q) >= 'A' && at(q) <= 'Z') ||
                (at(q) >= '0' && at(q) <= '9') || at(q) == '_')) {
            ++q;
        }
        *out = std::string_view(m_text + p, q - p);
        return q;
    }
    // Decimal of at most 10 digits that fits 32 bits; returns the end or npos.
    size_t number(size_t p, int32_t* v) const {
        // Leading white space is allowed. On failure *v keeps its old value. 2147483647 is
        // accepted; 2147483648 and anything with an eleventh digit give npos.
        p = ws(p);
        size_t q = p;
        int64_t x = 0;
        while (q < m_size && at(q) >= '0' && at(q) <= '9' && q - p < 10) {
            x = x * 10 + (at(q++) - '0');
        }
        if (q == p || x > INT32_MAX || (q < m_size && at(q) >= '0' && at(q) <= '9')) {
            return npos;
        }
        *v = static_cast<int32_t>(x);
        return q;
    }
    // A token: bytes from 33 up, except the separators '&', '<', '>', ','.
    size_t token(size_t p, std::string_view* out) const {
        // Runs of commas and blanks collapse, so "a, ,b" yields "a" and then "b". The separator
        // that ends a token is not consumed; at '&', '<', '>' or the end of the text the token is
        // empty, which callers use to detect a row that is too short.
        p = ws(p);
        while (p < m_size && at(p) == ',') {
            p = ws(p + 1);
        }
        size_t q = p;
        while (q < m_size && at(q) >= 33 && at(q) != '&' && at(q) != '<' && at(q) != '>' &&
               at(q) != ',') {
            ++q;
        }
        *out = std::string_view(m_text + p, q - p);
        return q;
    }
    size_t find(size_t p, char c) const {
        while (p < m_size && m_text[p] != c) {
            ++p;
        }
        return p < m_size ? p : npos;
    }
    static constexpr size_t npos = static_cast<size_t>(-1);

private:
    const char* m_text;
    size_t m_size;
};

constexpr size_t npos = Text::npos;

// Unlike Text::number, the whole string has to be digits: "600" passes, while "600x", " 600" and
// an empty string fail and leave *v alone.
bool toNumber(std::string_view s, int32_t* v) {
    if (s.empty() || s.size() > 10) {
        return false;
    }
    int64_t x = 0;
    for (char c : s) {
        if (c < '0' || c > '9') {
            return false;
        }
        x = x * 10 + (c - '0');
    }
    if (x > INT32_MAX) {
        return false;
    }
    *v = static_cast<int32_t>(x);
    return true;
}

// Value of a kind-1 key, from just after the '='; returns the end of the value or npos.
size_t readKey(TYPE_IC_STRUCT* ic, const Text& t, size_t p, std::string_view key) {
    int32_t v = 0;
    // The target field is written only when the number parses, so a bad value does not disturb
    // what was there before.
    auto num = [&](int32_t* dst) {
        const size_t q = t.number(p, &v);
        if (q != npos) {
            *dst = v;
        }
        return q;
    };
    if (key == "version") {
        // The value takes seven bytes: a quote, 10_0 and two more bytes that must exist but are
        // not compared.
        p = t.ws(p);
        if (t.at(p) != '"' || t.at(p + 1) != '1' || t.at(p + 2) != '0' || t.at(p + 3) != '_' ||
            t.at(p + 4) != '0' || t.end(p + 6)) {
            return npos;
        }
        return p + 7;
    }
    if (key == "ink_num") {
        return num(&ic->std.count);
    }
    if (key == "id_row") {
        return num(&ic->id_row_num);
    }
    if (key == "fid_row") {
        return num(&ic->fid_row);
    }
    if (key == "default_id_step") {
        return num(&ic->id_step);
    }
    if (key == "default_id_lowest_value") {
        return num(&ic->lowest);
    }
    if (key == "default_rank_lower_limmt") {
        return num(&ic->lower);
    }
    if (key == "default_rank_upper_limmt") {
        return num(&ic->upper);
    }
    if (key == "default_nc_range") {
        return num(&ic->nc_range);
    }
    if (key == "id" || key == "fid") {
        int32_t k = 0;
        p = t.number(p, &k);
        // Both keys have the form index:value. An "id" value is a list joined by '-', as in
        // id=0:50-52-49, which fills res_id[0] with three entries.
        if (p == npos || t.at(t.ws(p)) != ':') {
            return npos;
        }
        p = t.ws(p) + 1;
        if (key == "fid") {
            // Indices count from 0 here, while the mode entries that refer to these rows count
            // from 1: "f1" reads fid[0] and "n1" reads res_id[0].
            if (k > 4 || (p = t.number(p, &v)) == npos || v > 255) {
                return npos;
            }
            ic->fid[k] = static_cast<uint8_t>(v);
            return p;
        }
        if (k > 3) {
            return npos;
        }
        int32_t n = 0;
        while (true) {
            if (n == kIcMaxInks || (p = t.number(p, &v)) == npos || v > 255) {
                return npos;
            }
            ic->res_id[k][n++] = static_cast<uint8_t>(v);
            const size_t q = t.ws(p);
            if (t.at(q) != '-') {
                break;
            }
            p = q + 1;
        }
        // The most recent id row sets the column count that readMode later compares with the
        // mounted inks.
        ic->id_cols = n;
        return p;
    }
    if (key == "color_cnv") {
        int32_t type = 0;
        p = t.number(p, &type);
        if (p == npos || t.at(p) != ':') {
            return npos;
        }
        std::string_view name;
        // The mapping is written type:name::list, or type::list when it holds for any ink set.
        if (t.at(p + 1) == ':') {
            p += 2;
        } else {
            p = t.name(p + 1, &name);
            if (name.empty() || t.at(p) != ':' || t.at(p + 1) != ':') {
                return npos;
            }
            p += 2;
        }
        const bool wanted =
            type == ic->cm->ht_info.word[kHtOutputType] &&
            (name.empty() ||
             name == std::string_view(ic->cm->ink_set, strnlen(ic->cm->ink_set, 16)));
        if (!wanted) {
            // A mapping for another output type or ink set is skipped up to its '>', which stays
            // unread because read_ic_data expects to find it.
            const size_t q = t.find(p, '>');
            return q;
        }
        if (ic->cnv_set) {
            return npos; // a second matching mapping
        }
        int32_t n = 0;
        while (true) {
            // Each output ink takes one source column or two joined by ','. The value 255 in b
            // means there is no second source. The list 0:1:2,3 gives the pairs (0,255), (1,255)
            // and (2,3). Here the indices are checked against kIcMaxInks; IcSetResource checks
            // them against the mounted ink count.
            int32_t a = 0, b = 255;
            if (n == kIcMaxInks || (p = t.number(p, &a)) == npos || a >= kIcMaxInks) {
                return npos;
            }
            p = t.ws(p);
            if (t.at(p) == ',') {
                if ((p = t.number(p + 1, &b)) == npos || b >= kIcMaxInks) {
                    return npos;
                }
                p = t.ws(p);
            }
            ic->cnv[n][0] = static_cast<uint8_t>(a);
            ic->cnv[n][1] = static_cast<uint8_t>(b);
            ++n;
            if (t.at(p) == '>') {
                break;
            }
            if (t.at(p) != ':') {
                return npos;
            }
            ++p;
        }
        ic->cnv_set = 1;
        ic->cnv_count = n;
        return p;
    }
    return npos;
}

// Names accepted before '='. A key added to readKey has to be listed here too, otherwise
// read_ic_data rejects it first; "mode" is handled apart because it has element content.
constexpr std::string_view kKeys[] = {"version",
                                      "ink_num",
                                      "id_row",
                                      "id",
                                      "fid_row",
                                      "fid",
                                      "color_cnv",
                                      "default_id_step",
                                      "default_id_lowest_value",
                                      "default_rank_lower_limmt",
                                      "default_rank_upper_limmt",
                                      "default_nc_range"};

enum class Cond { Micro, HRes, VRes };

// The `cur`/`std` rows of one ID entry.
bool applyIdEntry(TYPE_IC_STRUCT* ic, std::string_view entry, int32_t row, int32_t cols) {
    // An entry is a letter and a 1-based row number, such as "n1". It fills the mounted row (cur)
    // and the reference row (std) in the same way, so that their difference stays meaningful.
    // id_type has to be set before the call, since 'f' and 'x' are valid for type 3 only.
    int32_t k = 0;
    if (entry.size() < 2 || !toNumber(entry.substr(1), &k) || k < 1) {
        return false;
    }
    const char letter = entry[0];
    uint8_t* cur = ic->cur.id[row];
    uint8_t* std = ic->std.id[row];
    if (letter == 'f' || letter == 'x') {
        if (ic->id_type != 3 || (letter == 'f' && k > 5)) {
            return false;
        }
        // 'f' compares a mounted weight ID with its reference for all inks alike. 'x' puts 50 on
        // both sides, so the difference is zero and the row stays neutral.
        std::fill(cur, cur + kIcMaxInks, letter == 'f' ? ic->tag_weight[k - 1] : 50);
        std::fill(std, std + kIcMaxInks, letter == 'f' ? ic->fid[k - 1] : 50);
        return true;
    }
    // The row must exist both among the mounted groups and in the resource, so id_row and the id
    // rows have to come before the mode element in the text.
    if (k > ic->tag_rows || k > ic->id_row_num || k > 4) {
        return false;
    }
    const uint8_t* tag = ic->tag_id[k - 1];
    const uint8_t* res = ic->res_id[k - 1];
    switch (letter) {
    case 'n':
        std::memcpy(cur, tag, kIcMaxInks);
        std::memcpy(std, res, kIcMaxInks);
        return true;
    case 'a':
        set_id_agv50(cur, tag, cols);
        set_id_agv50(std, res, cols);
        return true;
    case 'm':
        set_id_im(cur, tag, cols);
        set_id_im(std, res, cols);
        return true;
    default:
        return false;
    }
}

// Mode element content; returns the position after "</mode>" or npos.
size_t readMode(TYPE_IC_STRUCT* ic, const Text& t, size_t p) {
    // The content is a list of condition names closed by the word "mode", then rows that each
    // start with '&'. In micro,h_res,mode&*,600,single,n1 the row holds for any micro value at a
    // horizontal resolution of 600 and selects type 1 with the first ID row.
    Cond conds[6];
    int32_t n = 0;
    std::string_view w;
    while (true) {
        p = t.token(p, &w);
        if (w.empty()) {
            return npos;
        }
        if (w == "mode") {
            break;
        }
        if (n == 6 || w.size() >= 20 || static_cast<uint8_t>(w[0]) <= 64) {
            return npos;
        }
        if (w == "micro") {
            conds[n++] = Cond::Micro;
        } else if (w == "h_res") {
            conds[n++] = Cond::HRes;
        } else if (w == "v_res") {
            conds[n++] = Cond::VRes;
        } else {
            return npos;
        }
    }
    p = t.ws(p);
    if (t.at(p) != '&') {
        return npos;
    }
    ++p;
    const CM_STRUCT* cm = ic->cm;
    const std::string_view micro(cm->micro, strnlen(cm->micro, sizeof cm->micro));
    while (true) {
        bool match = true;
        // The remaining conditions are still read after a mismatch: a malformed value in a row
        // that is tried rejects the whole element, and p ends up behind the condition columns when
        // the row matches.
        for (int32_t i = 0; i < n; ++i) {
            p = t.token(p, &w);
            if (w.empty()) {
                return npos;
            }
            if (w == "*") {
                continue;
            }
            int32_t v = 0;
            switch (conds[i]) {
            case Cond::Micro:
                if (w.size() > 15) {
                    return npos;
                }
                match = match && w == micro;
                break;
            case Cond::HRes:
            case Cond::VRes:
                if (!toNumber(w, &v)) {
                    return npos;
                }
                match = match && v == cm->ht_info.word[conds[i] == Cond::HRes ? kHtHRes : kHtVRes];
                break;
            }
        }
        if (match) {
            break;
        }
        // The next row is taken only if its '&' comes before the next '<'; an '&' after the
        // closing tag belongs to something else.
        const size_t amp = t.find(p, '&');
        const size_t lt = t.find(p, '<');
        if (amp == npos || (lt != npos && lt < amp)) {
            return npos; // no row matches
        }
        p = amp + 1;
    }
    // The first matching row wins, so specific rows have to stand before rows with '*'. Later rows
    // are skipped without being checked.
    p = t.token(p, &w);
    int32_t rows = 1;
    if (w == "single") {
        ic->id_type = 1;
    } else if (w == "dual") {
        ic->id_type = 2, rows = 3;
    } else if (w == "smbrate2") {
        ic->id_type = 3, rows = 3;
    } else if (w == "smbrate") {
        ic->id_type = 4;
    } else {
        return npos;
    }
    // Limited to the columns that both the mounted rows and the resource rows have. If this is
    // less than the mounted ink count and no colour mapping applies, IcSetResource ends without
    // converting.
    const int32_t cols = std::min(ic->tag_ink_num, ic->id_cols);
    for (int32_t r = 0; r < rows; ++r) {
        p = t.token(p, &w);
        if (!applyIdEntry(ic, w, r, cols)) {
            return npos;
        }
    }
    ic->cur.count = ic->std.count = cols;
    ic->cur.rows = ic->std.rows = rows;
    if (ic->id_type == 4) {
        // This type names a single ID row but is weighted over three dot sizes, so the row is
        // repeated for each size.
        for (int32_t r = 1; r < 3; ++r) {
            std::memcpy(ic->cur.id[r], ic->cur.id[0], kIcMaxInks);
            std::memcpy(ic->std.id[r], ic->std.id[0], kIcMaxInks);
        }
        // Three percentages follow the ID entry, one per dot size. Type 3 has none in the text and
        // gets 100 for each below.
        for (int32_t& wgt : ic->weight) {
            p = t.token(p, &w);
            if (!toNumber(w, &wgt)) {
                return npos;
            }
        }
    } else if (ic->id_type == 3) {
        ic->weight[0] = ic->weight[1] = ic->weight[2] = 100;
    }
    const size_t lt = t.find(p, '<');
    if (lt == npos) {
        return npos;
    }
    std::string_view close;
    if (t.at(lt + 1) != '/') {
        return npos;
    }
    size_t q = t.name(lt + 2, &close);
    if (close != "mode" || t.at(t.ws(q)) != '>') {
        return npos;
    }
    return t.ws(q) + 1;
}

// Applies one curve row per ink to the LUT grid and the 16-bit gray table.
void applyCurves(TYPE_IC_STRUCT* ic) {
    // Works in place on the LUT, so a second run would bend values that are already converted.
    LUT_STRUCT* lut = ic->lut;
    const int32_t inks = ic->tag_ink_num;
    const uint8_t* curve = ic->id_table;
    const int32_t e = lut->outputs;
    // Outputs without a mounted ink keep their values.
    const int32_t m = std::min(inks, e);
    if (lut->data != nullptr && e > 0) {
        const size_t nodes = size_t(lut->grid_r) * lut->grid_g * lut->grid_b * lut->grid_k;
        for (size_t i = 0; i < nodes; ++i) {
            uint8_t* node = lut->data + i * size_t(e);
            for (int32_t v = 0; v < m; ++v) {
                node[v] = curve[size_t(v) * 256 + node[v]];
            }
        }
    }
    GRAY16_REC* g = lut->gray16;
    if (g != nullptr && g->table != nullptr && g->channels > 0) {
        const int32_t s = g->enc_flag == 0 ? 4 : 0; // 12-bit or 8-bit values
        const int32_t ch = std::min(inks, g->channels);
        for (int32_t p = 0; p < g->points; ++p) {
            for (int32_t v = 0; v < ch; ++v) {
                uint16_t& c = g->table[size_t(p) * g->channels + v];
                const uint8_t* cv = curve + size_t(v) * 256;
                const int32_t k = c >> s;
                int32_t out;
                // From 255 upwards there is no following entry to interpolate to, so the last one
                // is used; reading cv[k + 1] would leave this ink's curve.
                if (k > 254) {
                    out = cv[255] << s;
                } else {
                    // Interpolates between two entries with the low 4 bits. For c = 1608, k is 100
                    // and the remainder 8; with cv[100] = 110 and cv[101] = 112 the result is 1760
                    // + 8 * 2 = 1776. With s = 0 the remainder is 0 and the entry is taken as it
                    // is.
                    out = (cv[k] << s) + (c & ((1 << s) - 1)) * (cv[k + 1] - cv[k]);
                }
                c = static_cast<uint16_t>(std::clamp(out, 0, 65535));
            }
        }
    }
}

int idTable(TYPE_IC_STRUCT* ic, const uint8_t* res, size_t len, int32_t* next) {
    // The resource is a sequence of 256-byte curves, one per ID step. With these checks and the
    // clamp below, each row number used lies inside the resource, and the division by id_step is
    // defined.
    if (ic->id_step <= 0 || ic->lower < 0 || ic->upper < ic->lower ||
        len < (size_t(ic->upper) + 1) * 256) {
        return kBad;
    }
    const int32_t inks = std::min(ic->cur.count, ic->tag_ink_num);
    auto clampRow = [&](int32_t r) { return std::clamp(r, ic->lower, ic->upper); };
    if (ic->id_type == 1) {
        // If every difference is smaller than nc_range, the LUT is left as it is and the work ends
        // with success. With nc_range 0 any ink counts as changed, even at a difference of zero.
        bool change = false;
        for (int32_t v = 0; v < inks; ++v) {
            const int32_t d = int32_t(ic->cur.id[0][v]) - int32_t(ic->std.id[0][v]);
            change = change || (d < 0 ? -d : d) >= ic->nc_range;
        }
        if (!change) {
            finished(ic, next);
            return 0;
        }
        for (int32_t v = 0; v < inks; ++v) {
            const int32_t d = int32_t(ic->cur.id[0][v]) - int32_t(ic->std.id[0][v]);
            // Equal IDs map to the value 50. With lowest 30 and step 2, mounted 53 against
            // reference 50 gives (3 - 30 + 50) / 2 = 11, one row above the neutral row 10.
            // Differences outside the table use its first or last row.
            const int32_t r = clampRow((d - ic->lowest + 50) / ic->id_step);
            // order[v] places the curve of ID column v at the output position of that ink, because
            // applyCurves takes curve row n for output n.
            std::memcpy(ic->id_table + size_t(ic->order[v]) * 256, res + size_t(r) * 256, 256);
        }
    } else {
        for (int32_t v = 0; v < inks; ++v) {
            for (int32_t L = 0; L < 256; ++L) {
                const int32_t id = ic->level_id[v][L];
                // Each level picks its own row and takes just column L from it. For type 2,
                // level_id holds a plain averaged ID, so the reference is subtracted here; types 3
                // and 4 already store the difference plus 50.
                const int32_t r =
                    ic->id_type == 2
                        ? clampRow((id - int32_t(ic->std.id[0][v]) - ic->lowest + 50) / ic->id_step)
                        : clampRow((id - ic->lowest) / ic->id_step);
                ic->id_table[size_t(ic->order[v]) * 256 + L] = res[size_t(r) * 256 + L];
            }
        }
    }
    applyCurves(ic);
    finished(ic, next);
    return 0;
}

// Rates (three per level) and dot sizes of the dot-size resource of the weighted kinds.
int dotSizes(TYPE_IC_STRUCT* ic, const uint8_t* res, size_t len, int32_t (*rates)[3],
             int32_t sizes[3]) {
    // The first 26 bytes have to be present before any header field is read.
    const ByteView b(res, len);
    if (!b.has(0, 26) || std::memcmp(res + smb::kTag, kSmbTag, 4) != 0) {
        return kBad;
    }
    const uint32_t version = b.le32(smb::kVersion);
    const uint32_t total = b.le32(smb::kSize);
    if (total > len) {
        return kBad;
    }
    size_t first = 0, size_at = 0;
    int32_t bytes = 0, rows = 0, step = 0; // step: bytes between consecutive rates of a size
    bool planes = false;
    if (version == 0 || version == 3) {
        rows = b.le16(smb::kRows);
        bytes = version == 0 ? 1 : 2;
        if (version == 3 && (b.le16(smb::kBits) != 16 || b.u8(smb::kShift) > 4)) {
            return kBad;
        }
        // Versions 0 and 3 store the three rates of a level side by side, one byte each in version
        // 0 and two in version 3, and use the same layout otherwise.
        if (total < 32 || total < uint32_t(bytes * rows * 3 + 42) || b.le16(smb::kSizeNum) != 3 ||
            (rows != 256 && rows != 512)) {
            return kBad;
        }
        first = smb::kHeaderBytes;
        size_at = smb::kHeaderBytes + smb::kV3SizesGap + size_t(rows) * 3 * bytes;
        step = 3 * bytes;
    } else if (version == 4) {
        rows = b.le16(smb::kRows);
        if (total <= 111 || (rows != 256 && rows != 512) || b.le16(smb::kBits) != 16 ||
            b.u8(smb::kShift) > 8 || b.le16(smb::kForm) > 1 || !b.has(smb::kV4ColourNum, 2)) {
            return kBad;
        }
        const int32_t cc = b.le16(smb::kV4ColourNum);
        if (cc < 1 || !b.has(smb::kV4Colours, smb::kV4ColourBytes * size_t(cc))) {
            return kBad;
        }
        // Takes the first colour record whose leading byte is not zero, or the last record if all
        // of them are zero.
        int32_t pick = cc - 1;
        for (int32_t i = 0; i < cc; ++i) {
            if (b.u8(smb::kV4Colours + smb::kV4ColourBytes * size_t(i)) != 0) {
                pick = i;
                break;
            }
        }
        const int32_t block = static_cast<int32_t>(
            b.le32(smb::kV4Colours + smb::kV4ColourBytes * size_t(pick) + smb::kV4ColourBlock));
        // An offset with the top bit set turns negative as int32_t and is refused before it is
        // used as a position.
        if (block < 0) {
            return kBad;
        }
        bytes = 2;
        planes = true;
        first = size_t(block) + smb::kV4BlockBytes;
        size_at = size_t(block) + smb::kV4BlockDotSizes;
        step = 2;
    } else {
        return kBad;
    }
    const size_t need = size_t(rows) * 3 * size_t(bytes);
    // The header checks do not cover the place of the rates and sizes, so both ranges are tested
    // against the buffer. Version 4 spaces the sizes 4 bytes apart, so the last one ends at byte
    // 10; otherwise they are packed into 6 bytes.
    if (!b.has(first, need) || !b.has(size_at, planes ? 10 : 6)) {
        return kBad;
    }
    // Brings 512 rows down to 256 levels by taking every second row.
    const int32_t skip = rows / 256;
    for (int32_t L = 0; L < 256; ++L) {
        for (int32_t k = 0; k < 3; ++k) {
            // Version 4 keeps one plane of rates per dot size. With 512 rows, level 10 and size 1
            // lie at first + (512 + 20) * 2 = first + 1064; in version 3 the same rate lies at
            // first + 10 * 2 * 6 + 2 = first + 122.
            const size_t at = planes ? first + (size_t(k) * rows + size_t(L) * skip) * 2
                                     : first + size_t(L) * skip * step + size_t(k) * bytes;
            rates[L][k] = bytes == 1 ? b.u8(at) : b.le16(at);
        }
    }
    for (int32_t k = 0; k < 3; ++k) {
        sizes[k] = b.le16(size_at + (planes ? 4 : 2) * size_t(k));
    }
    (void)ic;
    return 0;
}

int dotSizeStep(TYPE_IC_STRUCT* ic, const uint8_t* res, size_t len, int32_t* next) {
    // Computes level_id, the ID each ink has at each of the 256 levels, which idTable turns into
    // curve rows once the ID table arrives.
    int32_t rates[256][3];
    int32_t sizes[3];
    int r = dotSizes(ic, res, len, rates, sizes);
    if (r != 0) {
        return r;
    }
    const int32_t inks = std::min(ic->cur.count, kIcMaxInks);
    if (ic->id_type == 2) {
        for (int32_t m = 0; m < inks; ++m) {
            ic->level_id[m][0] = ic->cur.id[0][m];
            for (int32_t L = 1; L < 256; ++L) {
                int64_t num = 0, den = 0;
                for (int32_t k = 0; k < 3; ++k) {
                    // A dot size counts by its rate times its size. With weights 40, 20 and 0 and
                    // IDs 50, 56 and 60 the level gets (2000 + 1120) / 60 = 52.
                    const int64_t w = int64_t(rates[L][k]) * sizes[k];
                    num += w * ic->cur.id[k][m];
                    den += w;
                }
                // Without any dot at this level the mounted ID of row 0 stands.
                ic->level_id[m][L] = static_cast<uint8_t>(den == 0 ? ic->cur.id[0][m] : num / den);
            }
        }
    } else {
        // The limits are the ID values of the highest and lowest table rows.
        waight_rate_smb_id(ic, rates, sizes, ic->lowest + ic->upper * ic->id_step,
                           ic->lowest + ic->lower * ic->id_step);
    }
    if (ic->cm->calib_id == -1) { // the row names no ID table
        finished(ic, next);
        return 0;
    }
    *next = ic->cm->lut_base + ic->cm->calib_id;
    ic->state = 10;
    return 0;
}

} // namespace

// Returns the offset just behind the '>' of the closing tag, or -1 if the text does not start with
// it. Blanks before the tag and before '>' are allowed: " </mode>" with name "mode" gives 8.
int check_end_tag(const char* text, size_t len, const char* name) {
    if (text == nullptr || name == nullptr) {
        return -1;
    }
    const Text t(text, len);
    size_t p = t.ws(0);
    if (t.at(p) != '<' || t.at(p + 1) != '/') {
        return -1;
    }
    std::string_view n;
    p = t.name(p + 2, &n);
    p = t.ws(p);
    if (n != name || t.at(p) != '>') {
        return -1;
    }
    return static_cast<int>(p + 1);
}

// Returns 0 for a match, as strcmp does, and 1 otherwise. A letter or digit right behind the word
// means that it is part of a longer one: "id" matches "id=3" but not "id2".
int ic_comp_word(const char* word, const char* text, size_t len) {
    const size_t n = std::strlen(word);
    if (len < n || std::memcmp(word, text, n) != 0) {
        return 1;
    }
    if (len > n) {
        const char c = text[n];
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            return 1;
        }
    }
    return 0;
}

// Shifts the row by one common amount that brings its mean towards 50 and keeps the distances
// between inks, apart from clamping. The row 40, 44, 48 has the sum 132, so a = (150 + 1 - 132) /
// 3 = 6 and the result is 46, 50, 54. Entries from n on are not written.
void set_id_agv50(uint8_t* out, const uint8_t* row, int32_t n) {
    if (n <= 0) {
        return;
    }
    int32_t sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        sum += row[i];
    }
    const int32_t a = (50 * n + n / 2 - sum) / n;
    for (int32_t i = 0; i < n; ++i) {
        out[i] = static_cast<uint8_t>(std::clamp(row[i] + a, 0, 255));
    }
}

// Keeps the mean and stretches the distances to it by (100 + a) / 100, where a is the mean's
// offset from 50. The row 40, 60, 80 has a = 10, so the distance of 20 becomes 22 and the result
// is 38, 60, 82. A mean below 50 shrinks the distances instead.
void set_id_im(uint8_t* out, const uint8_t* row, int32_t n) {
    if (n <= 0) {
        return;
    }
    int32_t sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        sum += row[i];
    }
    const int32_t a = (sum - 50 * n) / n;
    for (int32_t i = 0; i < n; ++i) {
        out[i] = static_cast<uint8_t>(
            std::clamp(((row[i] - a + 50) * (a + 100) + 50) / 100 - 50, 0, 255));
    }
}

void waight_rate_smb_id(TYPE_IC_STRUCT* ic, const int32_t (*rates)[3], const int32_t sizes[3],
                        int32_t upper_limit, int32_t lower_limit) {
    // The largest size, rate and weight are found first, because the shifts below have to suit
    // every level at once.
    int32_t max_size = 0, max_rate = 0, max_weight = 0;
    for (int32_t k = 0; k < 3; ++k) {
        max_size = std::max(max_size, sizes[k]);
        max_weight = std::max(max_weight, ic->weight[k]);
    }
    for (int32_t L = 0; L < 256; ++L) {
        for (int32_t k = 0; k < 3; ++k) {
            max_rate = std::max(max_rate, rates[L][k]);
        }
    }
    const int32_t bits = bitsOf(max_size) + bitsOf(max_rate);
    // Drops low bits of the rates when rate times size could need more than 32 bits; b is the
    // width that remains.
    const int32_t rshift = std::max(0, bits - 32);
    const int32_t b = std::min(32, bits);
    const int32_t inks = std::min(ic->cur.count, kIcMaxInks);
    for (int32_t m = 0; m < inks; ++m) {
        int64_t d[3];
        int64_t dmax = 0;
        for (int32_t k = 0; k < 3; ++k) {
            // Difference to the reference, moved so that 50 means no change; the row numbers in
            // idTable are counted on the same scale.
            d[k] = int64_t(ic->cur.id[k][m]) - int64_t(ic->std.id[k][m]) + 50;
            dmax = std::max(dmax, d[k]);
        }
        // Limits a product of positive difference, dot share and weight to 29 bits. For b = 20, a
        // difference of up to 60 (6 bits) and a weight of 100 (7 bits), s = 20 + 6 + 7 - 29 = 4.
        const int32_t s = std::max(0, b + bitsOf(dmax) + bitsOf(max_weight) - 29);
        const int64_t plain = int64_t(ic->cur.id[0][m]) - int64_t(ic->std.id[0][m]) + 50;
        for (int32_t L = 0; L < 256; ++L) {
            int64_t uvw[3];
            for (int32_t k = 0; k < 3; ++k) {
                uvw[k] = int64_t(rates[L][k] >> rshift) * sizes[k];
            }
            int64_t value = plain;
            const int64_t den = (uvw[0] >> s) + (uvw[1] >> s) + (uvw[2] >> s);
            // den can be zero although there are dots, when the shift removes all their bits. In
            // both cases the level falls back to the difference of row 0 instead of dividing by
            // zero.
            if (uvw[0] + uvw[1] + uvw[2] != 0 && den != 0) {
                int64_t num = 0;
                for (int32_t k = 0; k < 3; ++k) {
                    num += d[k] * (uvw[k] >> s) * ic->weight[k];
                }
                // The weights are percentages, so the quotient is divided by 100 with rounding.
                // Differences 52, 56, 60 with shares 40, 20, 0 and weights of 100 give 320000 / 60
                // = 5333, then (5333 + 50) / 100 = 53. den leaves the weights out, so a weight of
                // 50 halves the contribution of that size.
                value = (num / den + 50) / 100;
            }
            // The limits may come in either order. They keep the value within the range the ID
            // table covers: lowest 30, step 2 and rows 0 to 20 give 30 to 70.
            value = std::clamp<int64_t>(value, std::min(lower_limit, upper_limit),
                                        std::max(lower_limit, upper_limit));
            ic->level_id[m][L] = static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
        }
    }
}

// Returns 1 once </ic_data> is reached and 0 on any error. Values are stored while reading, so
// after a 0 the fields may be partly changed.
int read_ic_data(TYPE_IC_STRUCT* ic, const char* text, size_t len, size_t start) {
    if (ic == nullptr || text == nullptr) {
        return 0;
    }
    const Text t(text, len);
    std::string_view name;
    size_t p = t.ws(start);
    if (t.at(p) != '<') {
        return 0;
    }
    p = t.name(t.ws(p + 1), &name);
    if (name != "ic_data") {
        return 0;
    }
    p = t.ws(p);
    if (t.at(p) != '>') {
        return 0;
    }
    ++p;
    // Each pass handles one element: the closing tag, a comment, a mode block or <key=value>. A
    // mode block uses the ID rows and conversion fields read so far, so the keys it depends on
    // have to come first.
    while (true) {
        p = t.ws(p);
        if (t.at(p) != '<') {
            return 0;
        }
        ++p;
        if (t.at(p) == '/') {
            p = t.name(p + 1, &name);
            return name == "ic_data" && t.at(t.ws(p)) == '>' ? 1 : 0;
        }
        // A comment ends at the first '>', so its text cannot contain that character.
        if (t.at(p) == '!') {
            const size_t q = t.find(p, '>');
            if (q == npos) {
                return 0;
            }
            p = q + 1;
            continue;
        }
        p = t.name(t.ws(p), &name);
        if (name.empty()) {
            return 0;
        }
        if (name == "mode") {
            p = t.ws(p);
            if (t.at(p) != '>') {
                return 0;
            }
            p = readMode(ic, t, p + 1);
            if (p == npos) {
                return 0;
            }
            continue;
        }
        if (std::find(std::begin(kKeys), std::end(kKeys), name) == std::end(kKeys)) {
            return 0;
        }
        p = t.ws(p);
        if (t.at(p) != '=') {
            return 0;
        }
        p = readKey(ic, t, p + 1, name);
        if (p == npos) {
            return 0;
        }
        p = t.ws(p);
        if (t.at(p) != '>') {
            return 0;
        }
        ++p;
    }
}

int IcNew(CM_STRUCT* cm, const CMM_INFO* cmm, const HT_INFO* /*ht*/, int32_t* next,
          TYPE_IC_STRUCT** out) {
    if (cm == nullptr || cmm == nullptr || next == nullptr || out == nullptr) {
        return kStatusBadArgument;
    }
    *out = nullptr;
    *next = -1;
    void* h = nullptr;
    TYPE_IC_STRUCT* ic = nullptr;
    // The record keeps the handle of its own block, which IcDelete needs to release it.
    int r = cm_detail::allocBlock(&h, &ic, sizeof(TYPE_IC_STRUCT));
    if (r != 0) {
        return r;
    }
    ic->self_handle = h;
    ic->cm = cm;
    ic->lut = cm->lut;
    ic->id_type = 1;
    for (int32_t i = 0; i < kIcMaxInks; ++i) {
        ic->order[i] = static_cast<uint8_t>(i);
    }
    std::fill(std::begin(ic->tag_weight), std::end(ic->tag_weight), uint8_t{50});
    const auto* weights =
        static_cast<const uint8_t*>(getColorControlTagPointer(cmm, kTagInkIdWeights));
    if (weights != nullptr) {
        // This case returns success with *out still null and *next at -1, so callers have to test
        // the pointer as well as the status.
        if (weights[0] > 5) { // no conversion and no state
            cm_detail::dropBlock(&h, &ic);
            return 0;
        }
        for (int32_t i = 0; i < weights[0]; ++i) {
            ic->tag_weight[i] = weights[1 + i];
        }
    }
    *out = ic;
    const auto* ids = static_cast<const uint8_t*>(getColorControlTagPointer(cmm, kTagInkIds));
    // Without usable mounted IDs the caller still gets a record, in state 0 and with no resource
    // to load.
    if (ids == nullptr || !readMountedIds(ic, ids)) {
        finished(ic, next);
        return 0;
    }
    // The curves belong to the LUT record, which frees them with itself.
    LUT_STRUCT* lut = cm->lut;
    cm_detail::dropBlock(&lut->ink_id_handle, &lut->ink_id_table);
    r = cm_detail::allocBlock(&lut->ink_id_handle, &lut->ink_id_table,
                              size_t(ic->tag_ink_num) * 256, false);
    // *out is already set here, so the caller holds a record to delete even though the call
    // failed.
    if (r != 0) {
        return r;
    }
    // Every ink starts with the identity curve, so that an ink the resources give no curve
    // keeps its values when the table is applied.
    for (int32_t v = 0; v < ic->tag_ink_num; ++v) {
        for (int32_t x = 0; x < 256; ++x) {
            lut->ink_id_table[size_t(v) * 256 + size_t(x)] = static_cast<uint8_t>(x);
        }
    }
    // A borrowed pointer: the table must outlive the remaining steps, and IcDelete does not
    // release it.
    ic->id_table = lut->ink_id_table;
    ic->state = 1;
    *next = kInkOrderRes;
    return 0;
}

int IcSetResource(TYPE_IC_STRUCT* ic, const uint8_t* res, size_t len, int32_t* next) {
    // One call handles one resource. An error leaves the state unchanged, although fields filled
    // before the error keep their new values.
    if (ic == nullptr || next == nullptr) {
        return kStatusBadArgument;
    }
    *next = -1;
    const ByteView b(res, len);
    const int32_t N = ic->tag_ink_num;
    CM_STRUCT* cm = ic->cm;
    switch (ic->state) {
    case 1: { // ink order
        size_t p = 0;
        while (true) {
            if (!b.has(p, 1)) {
                return kBad;
            }
            if (b.u8(p) == 255) {
                break;
            }
            // A group is a set byte, ink positions and a closing 254; 255 in place of a set byte
            // ends the list. For the mounted set 7, the bytes 7 1 0 254 255 give the order 1, 0.
            const bool mounted = b.u8(p++) == ic->ink_set;
            uint8_t order[kIcMaxInks];
            int32_t n = 0;
            while (true) {
                if (!b.has(p, 1)) {
                    return kBad;
                }
                const uint8_t v = b.u8(p++);
                if (v == 254) {
                    break;
                }
                if (!mounted) { // entries of other ink sets are passed over
                    continue;
                }
                // The positions later select rows of the curve table, which has N rows, so larger
                // ones are refused here.
                if (n == kIcMaxInks || v >= N) {
                    return kBad;
                }
                order[n++] = v;
            }
            // Without a group for the mounted set the identity order from IcNew stays; a short
            // group replaces just the leading entries.
            if (mounted) {
                std::memcpy(ic->order, order, size_t(n));
            }
        }
        ic->state = 2;
        *next = kInkIdDataRes;
        return 0;
    }
    case 2: { // ink-ID data
        if (!b.has(0, 1)) {
            return kBad;
        }
        const uint8_t first = b.u8(0);
        // The first byte tells the forms apart. Below 10 it is a kind byte with the IDs behind it;
        // from 30 to 70 it is already the first ID. The text form starts with 'z', which is 122
        // and so falls in neither range.
        if (first < 10 || (first >= 30 && first <= 70)) {
            const int32_t n = std::min(ic->lut->outputs == 8 ? 7 : ic->lut->outputs, kIcMaxInks);
            const size_t from = first < 10 ? 1 : 0;
            if (n < 1 || !b.has(from, size_t(n))) {
                return kBad;
            }
            std::memcpy(ic->std.id[0], res + from, size_t(n));
            ic->std.count = n;
            ic->std.rows = 1;
            if (first >= 30) {
                // Step, lowest value and last row define the IDs the table covers: 30 to 70 here,
                // 32 to 68 for kind 2 and 25 to 75 for kind 3. With nc_range 3, differences of up
                // to 2 leave the LUT unchanged.
                ic->id_step = 2, ic->lowest = 30, ic->upper = 20, ic->nc_range = 3;
            } else if (first == 2) {
                ic->id_step = 1, ic->lowest = 32, ic->upper = 36, ic->nc_range = 0;
            } else if (first == 3) {
                ic->id_step = 1, ic->lowest = 25, ic->upper = 50, ic->nc_range = 0;
            } else {
                ic->id_step = 2, ic->lowest = 30, ic->upper = 20, ic->nc_range = 3;
            }
            ic->lower = 0;
            std::memcpy(ic->cur.id[0], ic->tag_id[0], kIcMaxInks);
            ic->cur.count = N;
            ic->cur.rows = 1;
            ic->id_type = 1;
        } else if (b.has(0, 4) && std::memcmp(res, "zzzz", 4) == 0) {
            if (read_ic_data(ic, reinterpret_cast<const char*>(res), len, 4) != 1) {
                return kBad;
            }
        } else {
            return kBad;
        }
        // The whole mapping is checked against the mounted inks before any row is altered.
        if (ic->cnv_set) {
            for (int32_t i = 0; i < ic->cnv_count; ++i) {
                if (ic->cnv[i][0] >= N || (ic->cnv[i][1] != 255 && ic->cnv[i][1] >= N)) {
                    return kBad;
                }
            }
            for (ID_DATA* d : {&ic->cur, &ic->std}) {
                for (auto& row : d->id) {
                    // The copy is needed because a later pair can refer to a column that an
                    // earlier one has already overwritten.
                    uint8_t old[kIcMaxInks];
                    std::memcpy(old, row, sizeof old);
                    for (int32_t m = 0; m < ic->cnv_count; ++m) {
                        const uint8_t a = ic->cnv[m][0], c = ic->cnv[m][1];
                        // Two sources give their mean, rounded down: 51 and 54 become 52.
                        row[m] = c == 255 ? old[a] : static_cast<uint8_t>((old[a] + old[c]) >> 1);
                    }
                }
            }
            ic->cur.count = ic->std.count = ic->cnv_count;
            // The mapped columns already stand in output order, so the order read in state 1 no
            // longer applies.
            for (int32_t i = 0; i < kIcMaxInks; ++i) {
                ic->order[i] = static_cast<uint8_t>(i);
            }
        } else if (ic->std.count != N) {
            // The IDs cannot be paired ink by ink, so the LUT stays as it is and the call still
            // reports success.
            finished(ic, next);
            return 0;
        }
        // Types 2 to 4 need the dot sizes before the ID table can be used; type 1 goes to the
        // table directly, or through the LUT-ID text when the version is below 500.
        if (ic->id_type >= 2) {
            if (cm->version < 500) {
                return kBad;
            }
            *next = ic->lut->smb_ids[0];
            ic->state = 4;
        } else if (cm->version < 500) {
            *next = cm->lut_base + 900;
            ic->state = 3;
        } else if (cm->calib_id == -1) { // the row names no ID table
            finished(ic, next);
        } else {
            *next = cm->lut_base + cm->calib_id;
            ic->state = 10;
        }
        return 0;
    }
    case 3: { // LUT-ID text of the ID table
        if (res == nullptr) {
            return kBad;
        }
        // The lookup gets a copy of the structure, so that changes it makes to the fields do not
        // reach cm. The copy is released before the result is examined, which covers the error
        // paths too.
        void* h = nullptr;
        CM_STRUCT* copy = nullptr;
        int r = cm_detail::allocBlock(&h, &copy, sizeof(CM_STRUCT), false);
        if (r != 0) {
            return r;
        }
        *copy = *cm;
        int err = 0;
        const int32_t id = cmGetLutID(copy, res, len, &err);
        cm_detail::dropBlock(&h, &copy);
        if (err != 0) {
            return err;
        }
        if (id == 0) {
            return kBad;
        }
        *next = id;
        ic->state = 10;
        return 0;
    }
    case 4:
        return dotSizeStep(ic, res, len, next);
    case 10:
        if (res == nullptr) {
            return kBad;
        }
        return idTable(ic, res, len, next);
    // Also reached in state 0, when a resource is passed after the work has ended.
    default:
        return kStatusBadArgument;
    }
}

int IcDelete(TYPE_IC_STRUCT* ic) {
    if (ic == nullptr) {
        return 0;
    }
    // The handle lies inside the block that is being released, so it is copied out first.
    void* h = ic->self_handle;
    return cm_detail::releaseBlock(&h, &ic);
}

} // namespace hl::genB
