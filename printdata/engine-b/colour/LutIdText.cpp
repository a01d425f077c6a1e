// LUT-ID text: the table that names, per print condition, every resource the colour engine
// loads. Parsing, item-list rules and row selection.
#include "engine-b/colour/CmInternal.h"

#include <cstring>
#include <string>

namespace hl::genB {

using namespace cm_detail;

namespace {

// A 301st row makes cmGetLutID fail the whole table instead of dropping the surplus. The block for
// 300 rows of 232 bytes takes 69600 bytes.
constexpr int kMaxRows = 300;
constexpr size_t kLineBytes = 512;
constexpr size_t kWordBytes = 256;
constexpr int kMaxMedia = 256;
// Counts the terminator, so a name in the media list has at most 49 characters, while the media
// field of a row takes up to 51.
constexpr size_t kMediaNameBytes = 50;
constexpr int kMaxListNames = 12;
constexpr size_t kListNameBytes = 12;

// One parsed row. Columns that the table's version or header does not have are mostly stored as
// -1. The three index fields cannot be filled while the row is read, because the name lists they
// refer to stand after the rows.
struct LUT_ID_ENTRY {
    int32_t lut_id;
    int32_t ht_id;
    int32_t halftone_index;
    char halftone_name[12];
    int32_t doc_type_index;
    char doc_type_name[12];
    int32_t media_index;
    char media_name[52];
    int32_t sub_type;
    int32_t spare[3];
    int32_t h_res, v_res, out_bit, custom_lut_res, add_lut_res, matrix_res, calib_id, c_smb_res,
        m_smb_res, c_mode_value, m_mode_value;
    char ink_set[16];
    int32_t smb_id, b_smb_id, upper, lower, left, right;
    char micro[16];
    int32_t src_profile_res, ubec_dither, ubec_extbl, ubec_vinfo, ubec_tmp;
};
static_assert(sizeof(LUT_ID_ENTRY) == 232);

struct Scratch {
    char line[kLineBytes];
    char word[kWordBytes];
    char media[kMaxMedia][kMediaNameBytes];
};
static_assert(sizeof(Scratch) == 13568);

bool isBlank(int c) {
    return c == ' ' || c == '\t';
}
bool isLineEnd(int c) {
    return c == '\r' || c == '\n';
}
// Reader::at gives 0 past the end of the buffer, so running out of bytes looks the same as a
// terminator. 0x1A is the old DOS end-of-file character.
bool isTextEnd(int c) {
    return c == 0 || c == 0x1A;
}

// Word reader over the text. A comment mark that ends a word skips the comment and the line
// end(s) after it, so the next word comes from the following line; `fresh_line` remembers that
// the line has been left already, so that skipping "the rest of the line" keeps the new line.
class Reader {
public:
    // A null text gets length 0, whatever `len` says, so reads return 0 and the text counts as
    // ended.
    Reader(const uint8_t* text, size_t len) : m_text(text), m_len(text ? len : 0) {}

    int at(size_t p) const { return p < m_len ? m_text[p] : 0; }
    bool atEnd() const { return isTextEnd(at(m_pos)); }
    size_t pos() const { return m_pos; }
    // Drops the fresh-line state too. If it stayed set after a jump, the next skipLine would
    // return without leaving the line that was jumped to.
    void seek(size_t p) {
        m_pos = p;
        m_fresh = false;
    }

    // Next word into `w` (at most kWordBytes - 1 characters; false when longer). An empty word
    // means the line ended.
    bool word(std::string& w) {
        // Stops in front of a line end without consuming it, so more calls at the end of a line
        // keep giving empty words. For "12@note", a line end and "34", the first call returns "12"
        // and leaves the position at "34" with the fresh-line state set.
        w.clear();
        m_fresh = false;
        while (isBlank(at(m_pos))) {
            ++m_pos;
        }
        for (;;) {
            const int c = at(m_pos);
            if (isBlank(c) || isLineEnd(c) || isTextEnd(c) || c == '@') {
                break;
            }
            w.push_back(static_cast<char>(c));
            ++m_pos;
        }
        if (at(m_pos) == '@') {
            skipToLineEnd();
            skipLineEnds();
            m_fresh = true;
        }
        // An over-long word has been consumed in full by now; false only reports its length, and
        // the caller has to give up on the text.
        return w.size() < kWordBytes;
    }

    // Skips the rest of the current line and its line end(s).
    void skipLine() {
        if (m_fresh) {
            m_fresh = false;
            return;
        }
        skipToLineEnd();
        skipLineEnds();
    }

    // Text of the rest of the current line (without its end); false when it is too long.
    bool line(std::string& l) {
        // An '@' is kept as plain text here. It takes effect when detect_itemlist_name runs its
        // own Reader over the copied line, where the comment hides whatever follows it.
        l.clear();
        while (!isLineEnd(at(m_pos)) && !isTextEnd(at(m_pos))) {
            l.push_back(static_cast<char>(m_text[m_pos++]));
        }
        skipLineEnds();
        m_fresh = false;
        return l.size() < kLineBytes;
    }

private:
    void skipToLineEnd() {
        while (!isLineEnd(at(m_pos)) && !isTextEnd(at(m_pos))) {
            ++m_pos;
        }
    }
    // Takes a whole run of line ends, so CR LF counts as one end and empty lines disappear. A line
    // holding only blanks is not swallowed and reads as an empty word.
    void skipLineEnds() {
        while (isLineEnd(at(m_pos))) {
            ++m_pos;
        }
    }

    const uint8_t* m_text;
    size_t m_len;
    size_t m_pos = 0;
    bool m_fresh = false;
};

// A word read as a number: every character but '-' adds a digit, a '-' anywhere negates.
int32_t toNumber(const std::string& w) {
    // Unsigned arithmetic makes an overlong number wrap instead of being undefined. "-12" sets the
    // sign, builds 1 and then 12, and returns -12; an empty word gives 0.
    uint32_t v = 0;
    bool neg = false;
    for (char ch : w) {
        if (ch == '-') {
            neg = true;
        } else {
            v = v * 10u + static_cast<uint32_t>(static_cast<unsigned char>(ch) - '0');
        }
    }
    return static_cast<int32_t>(neg ? 0u - v : v);
}

// The terminator needs a byte of its own, so a 12-byte field takes 11 characters. On failure the
// destination is left untouched.
bool copyName(char* dst, size_t cap, const std::string& w) {
    if (w.size() >= cap) {
        return false;
    }
    std::memcpy(dst, w.c_str(), w.size() + 1);
    return true;
}

// Zero-based column positions taken from the header line, with -1 for a column it does not name.
// Tables below version 500 have no such lookup, and readOldRow does not use these values.
struct Items {
    int out_bit, ink_set, micro, smb, bsmb, csmb, msmb, upper, lower, left, right, src_prof, ht,
        dither, extbl, vinfo, tmp;
};

// The first spelling wins when the header has both. Whole words are compared, so "SMB-ID" is not
// found inside "bSMB-ID".
int findEither(const char* line, const char* a, const char* b) {
    const int p = detect_itemlist_name(line, a);
    return p >= 0 ? p : detect_itemlist_name(line, b);
}

// The header rules of a table whose columns are not tied to its version.
bool unversionedRulesHold(const Items& it) {
    if (it.ink_set >= 0 && it.ink_set != it.out_bit + 1) {
        return false;
    }
    // With OUT_BIT at 16 and ink_set at 17, the four edge columns must stand at 18, 19, 20 and 21,
    // and an SMB column must exist, since readNewRow reads the edges only together with it.
    if (it.upper > 0 &&
        (it.lower != it.upper + 1 || it.left != it.upper + 2 || it.right != it.upper + 3 ||
         !(it.upper == it.out_bit + 1 || (it.ink_set >= 0 && it.upper == it.ink_set + 1)) ||
         it.smb < 0)) {
        return false;
    }
    // A header has either the SMB and bSMB pair or the cSMB and mSMB pair, with the second column
    // right after the first. A lone bSMB fails in the other branch.
    if (it.smb < 0 && it.bsmb < 0) {
        if (it.csmb < 0 || it.msmb != it.csmb + 1) {
            return false;
        }
    } else if (it.smb < 0 || it.bsmb != it.smb + 1) {
        return false;
    }
    // The four dither columns and HT-ID must be neighbours in this order, because readNewRow takes
    // them one after another without looking at their positions.
    return it.dither < 0 || (it.extbl == it.dither + 1 && it.vinfo == it.dither + 2 &&
                             it.tmp == it.dither + 3 && it.ht == it.dither + 4);
}

// Checks that the header agrees with the fixed order in which readNewRow consumes columns. That
// reader only asks whether optional columns exist, so a header with another order would put values
// into the wrong fields.
bool itemRulesHold(const Items& it, int version) {
    if (it.ink_set >= 0 && it.ink_set != it.out_bit + 1) {
        return false;
    }
    // Below 510 the SMB and bSMB columns are forbidden, and the places of cSMB and mSMB are not
    // checked.
    if (version < 510) {
        if (it.smb >= 0 || it.bsmb >= 0) {
            return false;
        }
    } else if (it.smb < 0 && it.bsmb < 0) {
        if (it.csmb < 0 || it.msmb != it.csmb + 1) {
            return false;
        }
    } else {
        if (it.smb < 0 || it.bsmb != it.smb + 1) {
            return false;
        }
        // With the SMB pair present, the four edge columns are mandatory here. They must form one
        // run directly behind OUT_BIT, or behind ink_set when that column exists.
        if (it.upper < 0 || it.lower != it.upper + 1 || it.left != it.upper + 2 ||
            it.right != it.upper + 3) {
            return false;
        }
        if (it.upper != it.out_bit + 1 && !(it.ink_set >= 0 && it.upper == it.ink_set + 1)) {
            return false;
        }
    }
    if (it.src_prof >= 0 && version < 520) {
        return false;
    }
    // The dither group needs version 521 or higher, one step later than the source profile column,
    // which is allowed from 520.
    if (it.dither >= 0) {
        if (it.extbl != it.dither + 1 || it.vinfo != it.dither + 2 || it.tmp != it.dither + 3 ||
            it.ht != it.dither + 4 || version < 521) {
            return false;
        }
    }
    return true;
}

// Reads one row of version 500 and above; false when a length rule is broken.
bool readNewRow(Reader& rd, const Items& it, LUT_ID_ENTRY& e) {
    // Columns are consumed strictly from left to right, and `pos` counts them so that Micro can be
    // found by its header position. A row that ends early yields 0 for the missing numbers and
    // empty strings for the missing names.
    std::string w;
    int pos = 0;
    bool ok = true;
    auto num = [&]() {
        // The read stands left of && on purpose: with the operands swapped, one earlier failure
        // would stop the reading and later fields would reuse the old word.
        ok = rd.word(w) && ok;
        ++pos;
        return toNumber(w);
    };
    auto name = [&](char* dst, size_t cap) {
        ok = rd.word(w) && ok;
        ++pos;
        ok = copyName(dst, cap, w) && ok;
    };
    e.lut_id = num();
    e.custom_lut_res = num();
    e.add_lut_res = num();
    e.matrix_res = num();
    e.src_profile_res = it.src_prof >= 0 ? num() : -1;
    e.calib_id = num();
    // The pair that is not in the table is set to -1. Row selection relies on this: a smb_id of -1
    // tells it to fall back to the colour or mono column.
    if (it.smb < 0) {
        e.c_smb_res = num();
        e.m_smb_res = num();
        e.smb_id = e.b_smb_id = -1;
    } else {
        e.smb_id = num();
        e.b_smb_id = num();
        e.c_smb_res = e.m_smb_res = -1;
    }
    if (it.dither >= 0) {
        e.ubec_dither = num();
        e.ubec_extbl = num();
        e.ubec_vinfo = num();
        e.ubec_tmp = num();
    } else {
        e.ubec_dither = e.ubec_extbl = e.ubec_vinfo = e.ubec_tmp = -1;
    }
    // A 0 in the table means the same as no halftone resource, so it becomes -1.
    e.ht_id = num();
    if (e.ht_id == 0) {
        e.ht_id = -1;
    }
    name(e.halftone_name, sizeof e.halftone_name);
    name(e.media_name, sizeof e.media_name);
    e.h_res = num();
    e.v_res = num();
    name(e.doc_type_name, sizeof e.doc_type_name);
    e.sub_type = num();
    e.out_bit = num();
    if (it.ink_set >= 0) {
        name(e.ink_set, sizeof e.ink_set);
    }
    if (it.smb >= 0) {
        e.upper = num();
        e.lower = num();
        e.left = num();
        e.right = num();
    } else {
        e.upper = e.lower = e.left = e.right = -1;
    }
    // Nine columns are stepped over, and only the one at the header's Micro position is kept.
    // Without any optional columns the earlier reads use positions 0 to 14, so Micro is picked up
    // at 15 to 23; a position outside the nine is not stored.
    for (int i = 0; i < 9; ++i) {
        const int here = pos;
        ok = rd.word(w) && ok;
        ++pos;
        if (here == it.micro) {
            ok = copyName(e.micro, sizeof e.micro, w) && ok;
        }
    }
    e.c_mode_value = num();
    e.m_mode_value = num();
    rd.skipLine();
    return ok;
}

// Rows below version 500 have a fixed layout without header lookup. Fields that the layout lacks
// get -1, and the mode values 0, so that row selection can treat both kinds of row alike.
bool readOldRow(Reader& rd, int version, LUT_ID_ENTRY& e) {
    std::string w;
    bool ok = true;
    auto num = [&]() {
        ok = rd.word(w) && ok;
        return toNumber(w);
    };
    auto name = [&](char* dst, size_t cap) {
        ok = rd.word(w) && ok;
        ok = copyName(dst, cap, w) && ok;
    };
    e.lut_id = num();
    e.ht_id = num();
    if (e.ht_id == 0) {
        e.ht_id = -1;
    }
    name(e.halftone_name, sizeof e.halftone_name);
    name(e.media_name, sizeof e.media_name);
    e.h_res = num();
    e.v_res = num();
    name(e.doc_type_name, sizeof e.doc_type_name);
    e.sub_type = num();
    // Tables before 300 have no OUT_BIT column. The 1 filled in here equals the value cmGetLutID
    // asks for at those versions, so the comparison passes.
    e.out_bit = version >= 300 ? num() : 1;
    e.custom_lut_res = e.add_lut_res = e.matrix_res = e.calib_id = -1;
    e.c_smb_res = e.m_smb_res = e.smb_id = e.b_smb_id = -1;
    e.upper = e.lower = e.left = e.right = -1;
    e.src_profile_res = e.ubec_dither = e.ubec_extbl = e.ubec_vinfo = e.ubec_tmp = -1;
    e.c_mode_value = e.m_mode_value = 0;
    rd.skipLine();
    return ok;
}

// The position of a name in its list is the number that row selection compares with the job
// settings, so the order of names in the text matters.
struct Lists {
    char halftone[kMaxListNames][kListNameBytes];
    int halftone_count;
    char doc[kMaxListNames][kListNameBytes];
    int doc_count;
    int media_count;
    int32_t media_base;
    int default_doc;
};

// Reads the names of one line into a fixed list; false past `max` names or an over-long one.
bool readNames(Reader& rd, char (*names)[kListNameBytes], int max, int& count) {
    // An empty word ends the list, and skipLine then moves on to the next line. If a comment after
    // a blank ended the line, the reader has already moved on and skipLine only clears that state.
    std::string w;
    count = 0;
    for (;;) {
        if (!rd.word(w)) {
            return false;
        }
        if (w.empty()) {
            break;
        }
        if (count >= max || !copyName(names[count], kListNameBytes, w)) {
            return false;
        }
        ++count;
    }
    rd.skipLine();
    return true;
}

// The five lines after the rows.
int get_str2num_info(Reader& rd, CM_STRUCT* cm, int version, Scratch* sc, Lists& ls) {
    std::string w;
    rd.skipLine(); // the rest of the end line
    if (!readNames(rd, ls.halftone, kMaxListNames, ls.halftone_count)) {
        return 0;
    }
    // Media line: optional base number, then names.
    ls.media_base = 0;
    ls.media_count = 0;
    bool first = true;
    for (;;) {
        if (!rd.word(w)) {
            return 0;
        }
        if (w.empty()) {
            break;
        }
        // Only the first word can be a base, and only if it does not begin with 'P'. "20 P1 P2"
        // gives base 20 with P2 at position 1, so a row with medium P2 gets index 21.
        if (first && w[0] != 'P') {
            ls.media_base = toNumber(w);
        } else {
            if (ls.media_count >= kMaxMedia || w.size() >= kMediaNameBytes) {
                return 0;
            }
            std::memcpy(sc->media[ls.media_count++], w.c_str(), w.size() + 1);
        }
        first = false;
    }
    rd.skipLine();
    if (!readNames(rd, ls.doc, kMaxListNames, ls.doc_count)) {
        return 0;
    }
    if (!rd.word(w)) {
        return 0;
    }
    // This rejection applies at every version, including those up to 300 that otherwise ignore the
    // word.
    if (w.size() >= 2 && w[0] == 'C' && w[1] == 'A') {
        return 0;
    }
    ls.default_doc = 0;
    // Above 300 the default must be one of the names just read, and the last of equal names
    // counts. Up to 300 the default stays at index 0.
    if (version > 300) {
        int found = -1;
        for (int i = 0; i < ls.doc_count; ++i) {
            if (w == ls.doc[i]) {
                found = i;
            }
        }
        if (found < 0) {
            return 0;
        }
        ls.default_doc = found;
    }
    rd.skipLine();
    if (version > 400) {
        // Looks ahead one word: a line starting with "//" is skipped, and otherwise the reader
        // goes back so that the count is read from the same word.
        const size_t mark = rd.pos();
        if (!rd.word(w)) {
            return 0;
        }
        if (w.size() >= 2 && w[0] == '/' && w[1] == '/') {
            rd.skipLine();
        } else {
            rd.seek(mark);
        }
        if (!rd.word(w)) {
            return 0;
        }
        const int32_t count = toNumber(w);
        // The bound also protects the three-element array below. "2 5 7" stores offsets 5 and 7; a
        // missing or an extra number fails the table.
        if (count < 0 || count > 3) {
            return 0;
        }
        // Offsets are collected locally first, so a bad line leaves those in `cm` as they were.
        int32_t offs[3] = {0, 0, 0};
        for (int32_t i = 0; i < count; ++i) {
            if (!rd.word(w) || w.empty()) {
                return 0;
            }
            offs[i] = toNumber(w);
        }
        if (!rd.word(w) || !w.empty()) {
            return 0;
        }
        cm->custom_count = 0;
        for (int32_t i = 0; i < count; ++i) {
            cm->custom_offset[i] = offs[i];
        }
    }
    return 1;
}

// Unlocks before freeing; if the unlock fails, the block is not freed. A null handle reports the
// unlock error too.
int local_delete(void* handle) {
    if (handle == nullptr || MemUnlock(handle) != 0) {
        return kStatusUnlockFailed;
    }
    return MemFree(handle) != 0 ? kStatusFreeFailed : 0;
}

// The last of equal names wins. A name that is not in the list gives 0, the same index as the
// first entry.
int indexOf(const char (*names)[kListNameBytes], int count, const char* name) {
    int idx = 0;
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(names[i], name) == 0) {
            idx = i;
        }
    }
    return idx;
}

} // namespace

// Returns the zero-based position of the first word that equals `name` exactly, including case.
// The result is -1 for a null argument, a missing name, or an over-long word met before the match.
int detect_itemlist_name(const char* line, const char* name) {
    if (line == nullptr || name == nullptr) {
        return -1;
    }
    Reader rd(reinterpret_cast<const uint8_t*>(line), std::strlen(line));
    std::string w;
    for (int pos = 0;; ++pos) {
        if (!rd.word(w) || w.empty()) {
            return -1;
        }
        if (w == name) {
            return pos;
        }
    }
}

// Reads the table, picks the row for the current settings and copies its ids into `cm` and its
// LUT. The caller should judge success by `err`, since 0 is returned on failure but can also be a
// row's own id. The version in `cm` is already overwritten when a later step fails.
int32_t cmGetLutID(CM_STRUCT* cm, const uint8_t* text, size_t len, int* err) {
    int dummy = 0;
    if (err == nullptr) {
        err = &dummy;
    }
    *err = 0;
    if (cm == nullptr || cm->lut == nullptr) {
        *err = kStatusBadArgument;
        return 0;
    }
    void* rows_h = nullptr;
    LUT_ID_ENTRY* rows = nullptr;
    int r = allocBlock(&rows_h, &rows, kMaxRows * sizeof(LUT_ID_ENTRY));
    if (r != 0) {
        *err = r;
        return 0;
    }
    void* sc_h = nullptr;
    Scratch* sc = nullptr;
    // The finish helper does not exist yet at this point, so the rows block has to be released by
    // hand.
    if ((r = allocBlock(&sc_h, &sc, sizeof(Scratch))) != 0) {
        local_delete(rows_h);
        *err = r;
        return 0;
    }
    // Exits from here on go through this helper so that both blocks are released. A parsing error
    // takes priority over a release error, and a failed release turns even a good result into 0.
    auto finish = [&](int32_t result, int code) -> int32_t {
        const int a = local_delete(rows_h);
        const int b = local_delete(sc_h);
        *err = code != 0 ? code : (a != 0 ? a : b);
        return *err != 0 ? 0 : result;
    };

    // Version line.
    const uint8_t* base = text;
    size_t n = text ? len : 0;
    size_t start = 0;
    bool found = false;
    // The first "//" anywhere before the text end marks the version, not just one at the start of
    // a line. Stopping at i + 1 < n keeps the look at the second slash inside the buffer.
    for (size_t i = 0; i + 1 < n && !isTextEnd(base[i]); ++i) {
        if (base[i] == '/' && base[i + 1] == '/') {
            start = i + 2;
            found = true;
            break;
        }
    }
    if (!found) {
        return finish(0, kStatusBadResource);
    }
    Reader rd(base, n);
    rd.seek(start);
    std::string w;
    int version = 200;
    // Only a character above '2' right after the slashes starts a version number: "//510" gives
    // 510, while "//200" or a blank after the slashes leaves 200.
    if (rd.at(start) > '2') {
        if (!rd.word(w)) {
            return finish(0, kStatusBadResource);
        }
        version = toNumber(w);
    }
    cm->version = static_cast<int16_t>(version);
    if (version < cm->rules.oldest_lut_id_version) {
        return finish(0, kStatusBadResource);
    }
    rd.skipLine();

    Items it{};
    if (version >= 500) {
        // From 500 on, one line is passed over and the next one is the header. Older tables have
        // just one line to pass over before the rows.
        rd.skipLine();
        std::string line;
        if (!rd.line(line)) {
            return finish(0, kStatusBadResource);
        }
        std::memcpy(sc->line, line.c_str(), line.size() + 1);
        const char* l = sc->line;
        it.out_bit = detect_itemlist_name(l, "OUT_BIT");
        it.ink_set = detect_itemlist_name(l, "ink_set");
        it.micro = detect_itemlist_name(l, "Micro");
        it.smb = findEither(l, "SMB-ID", "SMB_ID");
        it.bsmb = findEither(l, "bSMB-ID", "bSMB_ID");
        it.csmb = findEither(l, "cSMB-ID", "cSMB_ID");
        it.msmb = findEither(l, "mSMB-ID", "mSMB_ID");
        it.upper = detect_itemlist_name(l, "upper");
        it.lower = detect_itemlist_name(l, "lower");
        it.left = detect_itemlist_name(l, "left");
        it.right = detect_itemlist_name(l, "right");
        it.src_prof = detect_itemlist_name(l, "srcProf-ID");
        it.ht = detect_itemlist_name(l, "HT-ID");
        it.dither = detect_itemlist_name(l, "ubec_dither");
        it.extbl = detect_itemlist_name(l, "ubec_extbl");
        it.vinfo = detect_itemlist_name(l, "ubec_vinfo");
        it.tmp = detect_itemlist_name(l, "ubec_tmp");
        if (cm->rules.versioned_columns ? !itemRulesHold(it, version)
                                        : !unversionedRulesHold(it)) {
            return finish(0, kStatusBadResource);
        }
    } else {
        rd.skipLine();
    }

    // Rows up to the first line whose first word begins with '/'.
    int count = 0;
    for (;;) {
        if (rd.atEnd()) {
            break;
        }
        // The first word is read only to classify the line. For a data row the reader returns to
        // this mark, so that the row parser sees the id again.
        const size_t mark = rd.pos();
        if (!rd.word(w)) {
            return finish(0, kStatusBadResource);
        }
        if (!w.empty() && w[0] == '/') {
            break;
        }
        if (w.empty()) {
            rd.skipLine();
            continue;
        }
        if (count >= kMaxRows) {
            return finish(0, kStatusBadResource);
        }
        rd.seek(mark);
        LUT_ID_ENTRY& e = rows[count];
        const bool ok = version >= 500 ? readNewRow(rd, it, e) : readOldRow(rd, version, e);
        if (!ok) {
            return finish(0, kStatusBadResource);
        }
        ++count;
    }
    if (count == 0) {
        return finish(0, kStatusBadResource);
    }
    Lists ls{};
    if (get_str2num_info(rd, cm, version, sc, ls) == 0) {
        return finish(0, kStatusBadResource);
    }

    // Names can be turned into indices only now, because the lists follow the rows in the text.
    for (int i = 0; i < count; ++i) {
        LUT_ID_ENTRY& e = rows[i];
        e.halftone_index = indexOf(ls.halftone, ls.halftone_count, e.halftone_name);
        e.doc_type_index = indexOf(ls.doc, ls.doc_count, e.doc_type_name);
        int media = 0;
        for (int m = 0; m < ls.media_count; ++m) {
            if (std::strcmp(sc->media[m], e.media_name) == 0) {
                media = m;
            }
        }
        e.media_index = media + ls.media_base;
    }
    const HT_INFO& ht = cm->ht_info;
    const int32_t* cw = cm->cmm_info.word;
    const bool colour_input = ht.word[kHtInputType] != 0;
    // Must happen before the rows are compared, since the comparison uses doc_type. For colour
    // input the value already in `cm` is kept.
    if (!colour_input) {
        cm->doc_type = static_cast<int16_t>(ls.default_doc);
    }
    LUT_STRUCT* lut = cm->lut;
    bool matched = false;
    // There is no early exit, so when several rows match, the last one overwrites the results of
    // the earlier ones.
    for (int i = 0; i < count; ++i) {
        const LUT_ID_ENTRY& e = rows[i];
        const int32_t want_bits = version >= 300 ? ht.word[kHtBitsPerDot] : 1;
        if (e.halftone_index != ht.word[kHtMethod] || e.doc_type_index != cm->doc_type ||
            e.media_index != cw[kCmmMediaType] || e.sub_type != cw[kCmmSubType] ||
            e.h_res != ht.word[kHtHRes] || e.v_res != ht.word[kHtVRes] || e.out_bit != want_bits) {
            continue;
        }
        matched = true;
        cm->lut_res = e.lut_id;
        cm->calib_id = e.calib_id;
        cm->custom_lut_res = e.custom_lut_res;
        cm->add_lut_res = e.add_lut_res;
        cm->matrix_res = e.matrix_res;
        cm->src_profile_res = e.src_profile_res;
        // A row with its own SMB id uses it for both input kinds. Otherwise, with cSMB 41 and mSMB
        // 42, colour input gets 41 and other input 42.
        cm->smb_res = e.smb_id != -1 ? e.smb_id : (colour_input ? e.c_smb_res : e.m_smb_res);
        cm->smb_ids[0] = e.b_smb_id;
        cm->smb_ids[1] = e.upper;
        cm->smb_ids[2] = e.lower;
        cm->smb_ids[3] = e.left;
        cm->smb_ids[4] = e.right;
        cm->mode_value = colour_input ? e.c_mode_value : e.m_mode_value;
        cm->ht_id = e.ht_id;
        std::memcpy(cm->ink_set, e.ink_set, sizeof cm->ink_set);
        std::memcpy(cm->micro, e.micro, sizeof cm->micro);
        lut->ubec_ids[0] = e.ubec_dither;
        lut->ubec_ids[1] = e.ubec_extbl;
        lut->ubec_ids[2] = e.ubec_vinfo;
        lut->ubec_ids[3] = e.ubec_tmp;
    }
    if (!matched) {
        return finish(0, kStatusBadResource);
    }
    // The LUT gets its copies after the loop, so they come from the last matching row. Its smb_ids
    // are shifted by one: slot 0 holds the main resource, slots 1 to 5 the five ids from `cm`.
    lut->version = cm->version;
    lut->mode_value = cm->mode_value;
    lut->smb_ids[0] = cm->smb_res;
    for (int i = 0; i < 5; ++i) {
        lut->smb_ids[i + 1] = cm->smb_ids[i];
    }
    lut->lut_id = cm->lut_res;
    lut->ht_id = cm->ht_id;
    return finish(cm->lut_res, 0);
}

} // namespace hl::genB
