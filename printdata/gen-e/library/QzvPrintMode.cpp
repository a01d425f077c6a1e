/*
 * Looks up one print mode in a text table and hands the row's numbers and names to callers.
 * QZVGetSearchPrintModeInfo builds the key, QZVPMCreate fetches resource 0 and passes it to
 * QZVPMParse, and the getters copy fields out of the row. The parser checks the item line, turns
 * the key's indexes into names through the lists behind the rows, and takes the first row whose
 * seven key words agree. The arithmetic helpers at the end stand apart from this.
 */
#include "gen-e/library/QzvPrintMode.h"

#include "gen-e/library/QzvCodes.h"
#include "gen-e/library/QzvColours.h"

#include <cstring>
#include <string_view>

namespace hl::genE {

namespace {

constexpr int32_t kMinVersion = 500;
// Highest halftone and mode indexes a key may carry; QZVPMParse refuses a key beyond them before
// looking up a name.
constexpr int32_t kMaxHalftone = 11;
constexpr int32_t kMaxMode = 23;
constexpr int32_t kGraphSwitchNoIntent = 4;
constexpr int32_t kColourModeGraph = 2;
constexpr int32_t kModeGraph = 4;

// The text as a bounded run of bytes. A NUL or the byte 0x1A ends the text (no later line can
// be reached past it); the end reads like 0x1A.
class Text {
public:
    Text(const uint8_t* data, size_t length) : m_data(data), m_length(length) {
        for (size_t p = 0; p < length; ++p) {
            if (data[p] == 0 || data[p] == 0x1A) {
                m_length = p;
                break;
            }
        }
    }
    // Reading past the end gives 0x1A, which isLineEnd and isWordEnd both accept, so word scans
    // stop there without a test of their own.
    uint8_t at(size_t p) const { return p < m_length ? m_data[p] : 0x1A; }
    bool ended(size_t p) const { return p >= m_length; }
    const char* chars(size_t p) const { return reinterpret_cast<const char*>(m_data + p); }
    size_t length() const { return m_length; }

private:
    const uint8_t* m_data;
    size_t m_length;
};

bool isLineEnd(uint8_t c) {
    return c == '\r' || c == '\n' || c == '\0' || c == 0x1A;
}
bool isWordEnd(uint8_t c) {
    return isLineEnd(c) || c == '\t' || c == ' ' || c == '@';
}

size_t physicalLineEnd(const Text& t, size_t p) {
    while (!t.ended(p) && !isLineEnd(t.at(p))) {
        ++p;
    }
    return p;
}
// A run of CR and LF counts as one break, so CRLF text works and empty lines vanish: "a\r\n\r\nb"
// is two lines.
size_t skipBreak(const Text& t, size_t p) {
    while (!t.ended(p) && (t.at(p) == '\r' || t.at(p) == '\n')) {
        ++p;
    }
    return p;
}
size_t nextPhysical(const Text& t, size_t p) {
    return skipBreak(t, physicalLineEnd(t, p));
}
bool lineHasAt(const Text& t, size_t p) {
    for (; !t.ended(p) && !isLineEnd(t.at(p)); ++p) {
        if (t.at(p) == '@') {
            return true;
        }
    }
    return false;
}
// A '@' joins the next physical line to the current one. From the start of "a b@", followed by the
// lines "c d" and "e", the first two count as one and the result is the start of "e".
size_t nextLogical(const Text& t, size_t p) {
    while (!t.ended(p) && lineHasAt(t, p)) {
        p = nextPhysical(t, p);
    }
    return nextPhysical(t, p);
}

// An offset and a length into the text, usable only with the Text it was read from. Length 0
// stands for a missing word.
struct Word {
    size_t start = 0;
    size_t length = 0;
    std::string_view view(const Text& t) const {
        return length == 0 ? std::string_view{} : std::string_view{t.chars(start), length};
    }
};

// Reads the word at *p and moves past it; an empty word at the line end (position kept there).
Word get1word(const Text& t, size_t* p) {
    while (!t.ended(*p) && (t.at(*p) == '\t' || t.at(*p) == ' ')) {
        ++*p;
    }
    Word w{*p, 0};
    if (isLineEnd(t.at(*p))) {
        return w;
    }
    while (!isWordEnd(t.at(*p))) {
        ++*p;
    }
    w.length = *p - w.start;
    // The rest of the line after '@' is ignored. A '@' set apart by a blank yields an empty word
    // first, which detect_item_name takes as the end of the line, so in the item line it has to
    // touch the word before it.
    if (t.at(*p) == '@') {
        *p = nextPhysical(t, *p);
    }
    return w;
}

// `n` counts from 0. At the line end get1word stays put, so too large an `n` gives an empty word,
// not one from the next line.
Word get_nth_word(const Text& t, size_t p, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        get1word(t, &p);
    }
    return get1word(t, &p);
}

int32_t detect_item_name(const Text& t, size_t line, std::string_view name) {
    size_t p = line;
    for (int32_t index = 0;; ++index) {
        const Word w = get1word(t, &p);
        if (w.length == 0) {
            return -1;
        }
        if (w.view(t) == name) {
            return index;
        }
    }
}

// A missing word reads as 0, so a row that ends early still gets a value for its numeric columns.
int32_t numberOf(const Text& t, const Word& w) {
    return w.length == 0 ? 0 : qzv_a2i(t.chars(w.start), w.length);
}

// Zero-based column positions in the item line, -1 for an item that is not there.
struct Items {
    int32_t out_bit, ink_set, smb, b_smb, c_smb, m_smb, upper, lower, left, right, src_prof, ht_id,
        ubec_dither, ubec_extbl, ubec_vinfo, ubec_tmp, halftone;
};

int32_t eitherName(const Text& t, size_t line, std::string_view a, std::string_view b) {
    const int32_t first = detect_item_name(t, line, a);
    return first != -1 ? first : detect_item_name(t, line, b);
}

// readRow finds its columns by counting words, not by name, so the groups it counts through have
// to be adjacent and in a fixed order.
bool itemRulesHold(const Items& i) {
    if (i.ink_set != -1 && i.ink_set != i.out_bit + 1) {
        return false;
    }
    // With OUT_BIT at 12 and ink_set at 13, the four items upper to right must be at 14 to 17;
    // without ink_set they start at 13.
    if (i.upper >= 1 &&
        (i.lower != i.upper + 1 || i.left != i.upper + 2 || i.right != i.upper + 3 ||
         (i.upper != i.out_bit + 1 && i.upper != i.ink_set + 1) || i.smb == -1)) {
        return false;
    }
    // One adjacent pair is required: SMB with bSMB or, when neither is there, cSMB with mSMB.
    // readRow reads two words for it.
    if (i.smb != -1 || i.b_smb != -1) {
        if (i.b_smb != i.smb + 1) {
            return false;
        }
    } else if (i.c_smb == -1 || i.m_smb != i.c_smb + 1) {
        return false;
    }
    // The ubec columns are optional as a block, but once the first is there the other three and
    // HT-ID must follow directly, because readRow takes these five words in a row.
    if (i.ubec_dither != -1 &&
        (i.ubec_extbl != i.ubec_dither + 1 || i.ubec_vinfo != i.ubec_dither + 2 ||
         i.ubec_tmp != i.ubec_dither + 3 || i.ht_id != i.ubec_dither + 4)) {
        return false;
    }
    return i.halftone != -1;
}

// Copies a name of at most 15 characters; false for a longer one.
bool copyName(const Text& t, const Word& w, char* out) {
    // The limit leaves room for a terminating NUL, which the zero fill below supplies.
    if (w.length >= kPrintModeNameBytes) {
        return false;
    }
    std::memset(out, 0, kPrintModeNameBytes);
    if (w.length != 0) {
        std::memcpy(out, t.chars(w.start), w.length);
    }
    return true;
}

// Reads a matching row by position from its first word.
int32_t readRow(const Text& t, size_t line, const Items& items, int32_t output_type,
                PRINT_MODE_STRUCT* row) {
    // `next` moves p along, so the reads below must stay in column order, and an unused column
    // still needs its call.
    size_t p = line;
    auto next = [&] { return get1word(t, &p); };
    auto number = [&] { return numberOf(t, next()); };
    row->lut = number();
    next();
    next();
    row->unsupported = number();
    row->src_prof = items.src_prof != -1 ? number() : -1;
    row->rate = number();
    const int32_t smb_a = number();
    const int32_t smb_b = number();
    // The second word counts only when the SMB item is absent and the output type is 0. From a
    // cSMB/mSMB pair, a non-zero output type therefore picks the first and 0 the second.
    row->smb = items.smb != -1 || output_type != 0 ? smb_a : smb_b;
    if (items.ubec_dither != -1) {
        row->ubec_dither = number();
        row->ubec_extbl = number();
        row->ubec_vinfo = number();
        row->ubec_tmp = number();
    } else {
        row->ubec_dither = row->ubec_extbl = row->ubec_vinfo = row->ubec_tmp = -1;
    }
    row->ht_id = number();
    // Zero or a missing word becomes -1, the value that absent ubec columns also get.
    if (row->ht_id == 0) {
        row->ht_id = -1;
    }
    for (int32_t i = 0; i < 7; ++i) {
        next();
    }
    std::memset(row->first_name, 0, kPrintModeNameBytes);
    if (items.ink_set != -1 && !copyName(t, next(), row->first_name)) {
        return kQzvBadPrintModeText;
    }
    // The words between the two names are passed over: 9 with the SMB item, 5 without it.
    const int32_t unused = (items.smb != -1 ? 4 : 0) + 5;
    for (int32_t i = 0; i < unused; ++i) {
        next();
    }
    return copyName(t, next(), row->second_name) ? kQzvOk : kQzvBadPrintModeText;
}

} // namespace

void QZVGetSearchPrintModeInfo(SEARCH_PRINT_MODE_INFO* key, const pd::CMM_INFO* cmm,
                               const pd::HT_INFO* ht) {
    if (key == nullptr || cmm == nullptr || ht == nullptr) {
        return;
    }
    const int32_t graph_switch = cmm->word[pd::kCmmColourSubMode];
    const int32_t colour_mode = cmm->word[pd::kCmmColourMode];
    const int32_t output_type = ht->word[pd::kHtOutputType];
    key->cmm_sub_type = cmm->word[pd::kCmmSubType];
    key->cmm_media = cmm->word[pd::kCmmMediaType];
    // The order of the tests matters: graph switch 1 gives mode 4 even when the output type is 0.
    // Otherwise output type 0 or switch 4 gives 0, and colour mode 2 becomes 4. So switch 0 with
    // output type 1 turns colour mode 2 into 4 but leaves 3 as 3.
    if (graph_switch == 1) {
        key->mode = kModeGraph;
    } else if (output_type == 0 || graph_switch == kGraphSwitchNoIntent) {
        key->mode = 0;
    } else if (colour_mode == kColourModeGraph) {
        key->mode = kModeGraph;
    } else {
        key->mode = colour_mode;
    }
    key->halftone = ht->word[pd::kHtMethod];
    key->output_type = output_type;
    key->h_resolution = ht->word[pd::kHtHRes];
    key->v_resolution = ht->word[pd::kHtVRes];
    key->bit_mode = ht->word[pd::kHtBitsPerDot];
}

int32_t QZVPMParse(const uint8_t* data, size_t length, const SEARCH_PRINT_MODE_INFO& key,
                   PRINT_MODE_STRUCT* row) {
    if (data == nullptr || row == nullptr) {
        return kQzvBadArgument;
    }
    const Text t(data, length);
    size_t p = 0;
    // Whatever precedes the first "//" is ignored; the version number must follow it directly.
    while (p + 1 < t.length() && !(data[p] == '/' && data[p + 1] == '/')) {
        ++p;
    }
    if (p + 1 >= t.length()) {
        return kQzvBadPrintModeText;
    }
    p += 2;
    // A blank, the end of the text or a leading digit 0 to 2 is refused before the number is read.
    if (t.at(p) <= '2') {
        return kQzvBadPrintModeText;
    }
    {
        size_t q = p;
        const Word version = get1word(t, &q);
        if (numberOf(t, version) < kMinVersion) {
            return kQzvBadPrintModeText;
        }
    }
    p = nextPhysical(t, p); // the rest of the version line
    p = nextPhysical(t, p); // one ignored line
    const size_t item_line = p;
    Items items{};
    items.out_bit = detect_item_name(t, item_line, "OUT_BIT");
    items.ink_set = detect_item_name(t, item_line, "ink_set");
    items.smb = eitherName(t, item_line, "SMB-ID", "SMB_ID");
    items.b_smb = eitherName(t, item_line, "bSMB-ID", "bSMB_ID");
    items.c_smb = eitherName(t, item_line, "cSMB-ID", "cSMB_ID");
    items.m_smb = eitherName(t, item_line, "mSMB-ID", "mSMB_ID");
    items.upper = detect_item_name(t, item_line, "upper");
    items.lower = detect_item_name(t, item_line, "lower");
    items.left = detect_item_name(t, item_line, "left");
    items.right = detect_item_name(t, item_line, "right");
    items.src_prof = detect_item_name(t, item_line, "srcProf-ID");
    items.ht_id = detect_item_name(t, item_line, "HT-ID");
    items.ubec_dither = detect_item_name(t, item_line, "ubec_dither");
    items.ubec_extbl = detect_item_name(t, item_line, "ubec_extbl");
    items.ubec_vinfo = detect_item_name(t, item_line, "ubec_vinfo");
    items.ubec_tmp = detect_item_name(t, item_line, "ubec_tmp");
    items.halftone = detect_item_name(t, item_line, "Halftone");
    if (!itemRulesHold(items)) {
        return kQzvBadPrintModeText;
    }

    const size_t first_row = nextLogical(t, item_line);
    int32_t rows = 0;
    size_t end_line = first_row;
    // The rows end at a line starting with '/'. Behind it come four lists, which '@' may continue:
    // halftone names, media names, mode names, and the mode name for output type 0.
    while (!t.ended(end_line) && t.at(end_line) != '/') {
        ++rows;
        end_line = nextPhysical(t, end_line);
    }
    const size_t line_a = nextPhysical(t, end_line);
    const size_t line_b = nextLogical(t, line_a);
    const size_t line_c = nextLogical(t, line_b);
    const size_t line_d = nextLogical(t, line_c);

    // The indexes are checked for negative values because get_nth_word would treat one like 0. The
    // media index needs no upper bound, since a word past the end is empty and matches nothing.
    if (key.halftone < 0 || key.halftone > kMaxHalftone || key.cmm_media < 0 || key.mode < 0 ||
        key.mode > kMaxMode) {
        return kQzvBadPrintModeText;
    }
    const Word halftone_word = get_nth_word(t, line_a, key.halftone);
    Word media_word;
    {
        const Word head = get_nth_word(t, line_b, 0);
        // A list starting with 'P' holds names only and is indexed directly. Otherwise its first
        // word is the number of the first name: with base 3, media 5 is word 1 + 5 - 3 = 3. A
        // media number below the base leaves the word empty, so no row matches.
        if (head.length != 0 && t.at(head.start) == 'P') {
            media_word = get_nth_word(t, line_b, key.cmm_media);
        } else {
            const int32_t base = numberOf(t, head);
            if (key.cmm_media >= base) {
                media_word = get_nth_word(t, line_b, 1 + key.cmm_media - base);
            }
        }
    }
    const Word mode_word = key.output_type != 0 ? get_nth_word(t, line_c, key.mode)
                                                : get_nth_word(t, line_d, 0);

    auto sameName = [&](const Word& a, const Word& b) {
        return a.length != 0 && a.view(t) == b.view(t);
    };
    size_t line = first_row;
    for (int32_t r = 0; r < rows; ++r, line = nextLogical(t, line)) {
        // A row must reach at least the column before Halftone; a shorter one makes the whole text
        // bad, even if a later row would match. Testing for 0 first keeps the index from becoming
        // -1.
        if (items.halftone == 0 || get_nth_word(t, line, items.halftone - 1).length == 0) {
            return kQzvBadPrintModeText;
        }
        size_t q = line;
        for (int32_t i = 0; i < items.halftone; ++i) {
            get1word(t, &q);
        }
        const Word name = get1word(t, &q);
        const Word media = get1word(t, &q);
        const Word h_res = get1word(t, &q);
        const Word v_res = get1word(t, &q);
        const Word mode = get1word(t, &q);
        const Word sub_type = get1word(t, &q);
        const Word bit_mode = get1word(t, &q);
        if (!sameName(halftone_word, name) || !sameName(media_word, media) ||
            numberOf(t, h_res) != key.h_resolution || numberOf(t, v_res) != key.v_resolution ||
            !sameName(mode_word, mode) || numberOf(t, sub_type) != key.cmm_sub_type ||
            numberOf(t, bit_mode) != key.bit_mode) {
            continue;
        }
        const int32_t rc = readRow(t, line, items, key.output_type, row);
        if (rc != kQzvOk) {
            return rc;
        }
        // The first matching row decides. If it has no LUT or carries a value other than -1 in
        // either of the other two fields, the search ends without trying later rows.
        if (row->lut == 0 || row->unsupported != -1 || row->src_prof != -1) {
            return kQzvNoPrintMode;
        }
        return kQzvOk;
    }
    return kQzvNoPrintMode;
}

PRINT_MODE_STRUCT* QZVPMCreate(MemManageBlock* memory, ResManageInfo* resources,
                               const SEARCH_PRINT_MODE_INFO* key, int32_t* error) {
    if (error == nullptr) {
        return nullptr;
    }
    if (memory == nullptr || resources == nullptr || key == nullptr) {
        *error = kQzvBadArgument;
        return nullptr;
    }
    // The row is a block of its own that receives numbers and copied names, so it stays usable
    // after the text is released below.
    auto* row = static_cast<PRINT_MODE_STRUCT*>(
        QZVMemAlloc(memory, sizeof(PRINT_MODE_STRUCT), 1, error));
    if (row == nullptr) {
        return nullptr;
    }
    size_t length = 0;
    const uint8_t* text = QZVGetResource(resources, 0, error, &length);
    if (text == nullptr) {
        return nullptr;
    }
    *error = QZVPMParse(text, length, *key, row);
    if (*error != kQzvOk) {
        return nullptr;
    }
    *error = QZVFreeResource(resources);
    return *error == kQzvOk ? row : nullptr;
}

int32_t QZVPMGetCmmResInfo(CmmResNo* out, const PRINT_MODE_STRUCT* row) {
    if (out == nullptr || row == nullptr) {
        return kQzvBadArgument;
    }
    out->lut = row->lut;
    out->rate = row->rate;
    out->smb = row->smb;
    out->unsupported = row->unsupported;
    out->src_prof = row->src_prof;
    std::memcpy(out->first_name, row->first_name, kPrintModeNameBytes);
    std::memcpy(out->second_name, row->second_name, kPrintModeNameBytes);
    return kQzvOk;
}

// The values are passed by position, with ubec_vinfo ahead of ubec_extbl, unlike their column
// order in the text. ubec_tmp is not handed on.
int32_t QZVPMGetHtResInfo(HtResNo* out, const PRINT_MODE_STRUCT* row) {
    if (out == nullptr || row == nullptr) {
        return kQzvBadArgument;
    }
    *out = {row->ubec_dither, row->ubec_vinfo, row->ubec_extbl, row->ht_id};
    return kQzvOk;
}

int32_t QZVGetBkInkCodeFromPrintMode(const PRINT_MODE_STRUCT* row) {
    if (row == nullptr) {
        return 0;
    }
    // Only the leading digits count, so a name "12A" gives 12. A field filled with digits to its
    // last byte has no terminator and gives 0.
    size_t digits = 0;
    while (digits < kPrintModeNameBytes && row->first_name[digits] >= '0' &&
           row->first_name[digits] <= '9') {
        ++digits;
    }
    if (digits == kPrintModeNameBytes) {
        return 0;
    }
    return qzv_a2i(row->first_name, digits);
}

int32_t QZVGetBkInkCode(MemManageBlock* memory, ResManageInfo* resources,
                        const SEARCH_PRINT_MODE_INFO* key, int32_t* error) {
    if (error == nullptr) {
        return -1;
    }
    if (memory == nullptr || resources == nullptr || key == nullptr) {
        *error = kQzvBadArgument;
        return -1;
    }
    // The row is not freed here; it stays in the memory manager.
    const PRINT_MODE_STRUCT* row = QZVPMCreate(memory, resources, key, error);
    if (row == nullptr) {
        return -1;
    }
    *error = kQzvOk;
    return QZVGetBkInkCodeFromPrintMode(row);
}

// Unlike the search key's mode, colour mode 2 is returned unchanged and graph switch 1 has no
// special effect.
int32_t QZVGetAdjustColorIntent(int32_t colour_mode, int32_t graph_switch, int32_t output_type) {
    return output_type != 0 && graph_switch != kGraphSwitchNoIntent ? colour_mode : 0;
}

// Maps the levels 0 to 255 to grid positions in 1/256 of a cell. The grid must rise strictly from
// 0 to 255, which rules out a zero divisor and keeps `i` inside the grid until the last level is
// done.
int32_t QZVGetPreTable(int32_t* out, const int32_t* grid, int32_t grid_count) {
    if (out == nullptr || grid == nullptr || grid_count < 2 || grid[0] != 0 ||
        grid[grid_count - 1] != 255) {
        return 1;
    }
    for (int32_t i = 1; i < grid_count; ++i) {
        if (grid[i] <= grid[i - 1]) {
            return 1;
        }
    }
    int32_t i = 0;
    int32_t a = -256;
    for (int32_t j = 0; j < 256; ++j) {
        if (grid[i] == j) {
            out[j] = 256 * i;
            ++i;
            a += 256;
        } else {
            // `a` is 256 times the index of the grid point below j. For the grid 0, 128, 255 and j
            // = 64 this gives 0 - 256 * 64 / 128 + 256 = 128, half a cell. The division truncates
            // the part taken away, so fractions round up.
            out[j] = a - (256 * (grid[i] - j)) / (grid[i] - grid[i - 1]) + 256;
        }
    }
    return 0;
}

// The denominator moves from a percent of 8160 at c = 0 to b percent at c = 8160. For a = 200, b =
// 100, c = 4080 it is 8160 + 2040 = 10200, and the result is 4080 * 65280 / 10200 = 26112. Callers
// must keep a >= b and c <= 8160, because the unsigned differences wrap otherwise.
uint32_t double_gamma_decode_core(uint32_t a, uint32_t b, uint32_t c) {
    const uint32_t denominator = b * 8160u / 100u + (8160u - c) * ((a - b) * (8160u - c) / 100u) / 8160u;
    return denominator == 0 ? 0 : c * 65280u / denominator;
}

} // namespace hl::genE
