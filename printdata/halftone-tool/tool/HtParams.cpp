/*
 * Turns the tool's settings into file names, loads resource files whole, and finds two ink-limit
 * numbers in the text of resource 0. The setters fill the name parts and the override list of one
 * HtInternalParamST; get_qzv_resource later reads them, so they must be set before the first load.
 * ReadGammaFromRc000 loads resource 0 the same way and walks its text with the small word and line
 * helpers. These rely on the zero bytes that ReadAllFile appends, because they scan up to a
 * terminator and take no length.
 */
#include "halftone-tool/tool/HtParams.h"

#include "common/ResourcePull.h"
#include "foundation/SafeFiles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace hl::genB {

namespace {

// rc_dir keeps room for the "/" it may need.
constexpr std::size_t kRcDirMax = kPathField - 2;
constexpr std::size_t kPathMax = kPathField - 1;
constexpr std::size_t kSrcListMax = 2048;

// NUL counts as a line end, so a scan that stops here cannot run past the terminated text.
bool IsLineEnd(char c) {
    return c == '\r' || c == '\n' || c == '\0' || c == 0x1A;
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

bool UserCmCalibData::LoadFile(road::CalibrationData kind) {
    auto loaded = ReadRegularFile(path, road::kMaxThirdPathBytes);
    if (!loaded || !road::ThirdPathDataIsWhole(kind, *loaded)) {
        std::fprintf(stderr, "キャリブレーションデータ %sが読めません。\n", path.c_str());
        return false;
    }
    // Replaced only after the whole check, so a refused file leaves the earlier bytes as they
    // were.
    bytes = std::move(*loaded);
    return true;
}

bool HtInternalParamST::SetRcDirectry(std::string_view text) {
    if (text.size() > kRcDirMax || text.find('\0') != std::string_view::npos) {
        return false;
    }
    rc_dir.assign(text);
    if (!rc_dir.empty() && rc_dir.back() != '/') {
        rc_dir.push_back('/');
    }
    return true;
}

bool HtInternalParamST::SetRcBaseName(std::string_view text) {
    if (text.size() > kPathMax) {
        return false;
    }
    rc_fname.assign(text);
    return true;
}

bool HtInternalParamST::SetRcExtention(std::string_view text) {
    if (text.size() > kRcExtField - 1) {
        return false;
    }
    rc_ext.assign(text);
    return true;
}

// Appends at the back; GetRcName searches from the back, which is what makes a later entry win
// over an earlier one with the same number.
bool HtInternalParamST::AddSList(int32_t number, std::string_view name) {
    try {
        rc_list.push_back({number, std::string(name)});
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Example: "0:a.hrc,12:b.hrc" adds {0, "a.hrc"} and {12, "b.hrc"}. A name runs to the next comma,
// so it may hold a colon. Missing digits count as 0, and a trailing comma is a syntax error
// because another "n:" must follow it. "12:" stores an empty name, which get_qzv_resource treats
// as no override, so it cancels an earlier one for 12.
int32_t HtInternalParamST::AddStr2SList(std::string_view text) {
    if (text.size() > kSrcListMax) {
        return -1;
    }
    std::size_t i = 0;
    for (;;) {
        int64_t number = 0;
        while (i < text.size() && IsDigit(text[i])) {
            // Saturates at each digit, so the 64-bit product cannot overflow however long the
            // number is.
            number = std::min<int64_t>(number * 10 + (text[i] - '0'), INT32_MAX);
            ++i;
        }
        if (i >= text.size() || text[i] != ':') {
            return -1;
        }
        ++i;
        const std::size_t end = std::min(text.find(',', i), text.size());
        if (!AddSList(static_cast<int32_t>(number), text.substr(i, end - i))) {
            return 0;
        }
        if (end >= text.size()) {
            return 1;
        }
        i = end + 1;
    }
}

const std::string* HtInternalParamST::GetRcName(int32_t number) const {
    for (auto it = rc_list.rbegin(); it != rc_list.rend(); ++it) {
        if (it->number == number) {
            return &it->name;
        }
    }
    return nullptr;
}

int32_t AtoiLike(const char* text) {
    errno = 0;
    const long long v = std::strtoll(text, nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

std::optional<QzvResource> ReadAllFile(const std::string& path) {
    auto bytes = ReadRegularFile(path, pd::kMaxResourceBytes);
    if (!bytes) {
        return std::nullopt;
    }
    QzvResource r;
    // The length is taken before the move and the padding, so it excludes the four zeros.
    r.length = bytes->size();
    r.bytes = std::move(*bytes);
    r.bytes.resize(r.length + 4, 0);
    return r;
}


std::optional<std::string> DefaultResourceName(const HtInternalParamST& ip, int32_t number) {
    char digits[16];
    // Three digits are a minimum: with the default names, 7 gives "qzvc007.hrc" and 1000 gives
    // "qzvc1000.hrc".
    std::snprintf(digits, sizeof digits, "%03d", number);
    std::string name = ip.rc_dir + ip.rc_fname + digits + "." + ip.rc_ext;
    if (name.size() > kPathMax) {
        return std::nullopt;
    }
    return name;
}

std::optional<QzvResource> get_qzv_resource(const HtInternalParamST& ip, int32_t number,
                                            const std::string** overrideName) {
    if (overrideName) {
        *overrideName = nullptr;
    }
    const std::string* node = ip.GetRcName(number);
    // An override that cannot be read ends in failure; the default name is not tried in its place.
    if (node && !node->empty()) {
        if (overrideName) {
            *overrideName = node;
        }
        std::optional<QzvResource> r;
        if (node->size() <= kPathMax) {
            r = ReadAllFile(*node);
        }
        // The name as given comes first, so a relative name found from the working directory wins
        // over the same name in rc_dir.
        if (!r && node->front() != '/' && !ip.rc_dir.empty()) {
            const std::string inDir = ip.rc_dir + *node;
            if (inDir.size() <= kPathMax) {
                r = ReadAllFile(inDir);
            }
        }
        if (!r) {
            std::fprintf(stderr, "\nresource file %s can not open\n", node->c_str());
        }
        return r;
    }
    const auto name = DefaultResourceName(ip, number);
    std::optional<QzvResource> r;
    if (name) {
        r = ReadAllFile(*name);
    }
    if (!r) {
        std::fprintf(stderr, "\nresource file %s can not open\n",
                     name ? name->c_str() : (ip.rc_dir + ip.rc_fname).c_str());
    }
    return r;
}

// The word is not terminated in the text: its length is the returned position minus the stored
// start. On null, `word` is left untouched.
const char* alt_get1word(const char* text, const char** word) {
    while (IsBlank(*text)) {
        ++text;
    }
    if (IsLineEnd(*text)) {
        return nullptr;
    }
    *word = text;
    while (!IsBlank(*text) && !IsLineEnd(*text)) {
        ++text;
    }
    return text;
}

int32_t tbl_strcmp(const char* name, const char* word) {
    const std::size_t n = std::strlen(name);
    if (std::strncmp(word, name, n) != 0) {
        return -1;
    }
    // In bounds, since the match above proves that `word` has at least n characters. This check
    // refuses mere prefixes: name "ab" matches "ab 1" but not "abc".
    const char next = word[n];
    return IsBlank(next) || IsLineEnd(next) ? 0 : -1;
}

namespace {

// Moves past the current line and any run of CR and LF after it; null at the end of the text.
char* NextLine(char* p) {
    while (*p != '\0' && *p != 0x1A && *p != '\r' && *p != '\n') {
        ++p;
    }
    if (*p == '\0' || *p == 0x1A) {
        return nullptr;
    }
    // Taking the whole run handles CR LF pairs and also skips empty lines, so these do not count
    // as lines for the callers.
    while (*p == '\r' || *p == '\n') {
        ++p;
    }
    return *p == '\0' || *p == 0x1A ? nullptr : p;
}

// Word n (from 0) of the line at *pos, ended with a NUL in the text; *pos moves to the next
// line. Null when the line has fewer words.
char* get_nth_rc0_str(char** pos, int32_t n) {
    char* line = *pos;
    const char* word = nullptr;
    const char* p = line;
    for (int32_t i = 0; i <= n; ++i) {
        p = alt_get1word(p, &word);
        if (p == nullptr) {
            return nullptr;
        }
    }
    char* end = const_cast<char*>(p);
    // The next line must be found before the NUL is written at `end`, which would otherwise look
    // like the end of the text. With no next line, *pos lands on the text's terminator, which the
    // caller tests with *p.
    char* next = NextLine(end);
    *pos = next ? next : end + std::strlen(end);
    *end = '\0';
    return const_cast<char*>(word);
}

// The words of a row, counted from 1 (index 0 unused).
std::vector<std::string> RowWords(const char* row) {
    std::vector<std::string> words(1);
    const char* word = nullptr;
    const char* p = row;
    while ((p = alt_get1word(p, &word)) != nullptr) {
        words.emplace_back(word, static_cast<std::size_t>(p - word));
    }
    return words;
}

} // namespace

// Expects a first "//" followed by "3", two lines to skip, the table rows, a line starting with
// "/", then three lines of names. The settings pick one name from each of these lines, and the
// first row matching the names and numbers gives the limits. Both limits stay unchanged unless the
// result is Found.
Rc000Result ReadGammaFromRc000(const HtInternalParamST& ip, const HtHtInfo& ht,
                               const HtCmmInfo& cmm, int32_t& limitA, int32_t& limitB) {
    auto res = get_qzv_resource(ip, 0);
    if (!res) {
        return Rc000Result::Malformed;
    }
    // The name reader writes NULs into this text, which is harmless because the loaded bytes
    // belong to this call.
    char* text = reinterpret_cast<char*>(res->bytes.data());
    char* p = std::strstr(text, "//");
    if (p == nullptr || p[2] != '3') {
        return Rc000Result::Malformed;
    }
    // Skip the rest of that line and the whole next line.
    p = NextLine(p);
    p = p ? NextLine(p) : nullptr;
    if (p == nullptr) {
        return Rc000Result::Malformed;
    }
    std::vector<std::string> rows;
    while (p != nullptr && *p != '/') {
        const char* end = p;
        while (!IsLineEnd(*end)) {
            ++end;
        }
        rows.emplace_back(p, static_cast<std::size_t>(end - p));
        p = NextLine(p);
    }
    // A null position means the text ended before the "/" line that closes the rows.
    if (rows.empty() || p == nullptr) {
        return Rc000Result::Malformed;
    }
    p = NextLine(p);
    if (p == nullptr) {
        return Rc000Result::Malformed;
    }
    // Colour mode 2 takes word 4 of the third name line, counted from 0; other modes are their own
    // index.
    const int32_t third = cmm.auto_black == 2 ? 4 : cmm.auto_black;
    const char* name1 = get_nth_rc0_str(&p, ht.ht_type);
    const char* name2 = name1 && *p ? get_nth_rc0_str(&p, cmm.media_type) : nullptr;
    const char* name3 = name2 && *p ? get_nth_rc0_str(&p, third) : nullptr;
    if (name3 == nullptr) {
        return Rc000Result::Malformed;
    }
    for (const std::string& row : rows) {
        const auto w = RowWords(row.c_str());
        // Words count from 1, so a size of 9 means eight words, one short of the last compared
        // column. Such rows are passed over.
        if (w.size() <= 9) {
            continue;
        }
        if (tbl_strcmp(name1, w[3].c_str()) == 0 && tbl_strcmp(name2, w[4].c_str()) == 0 &&
            AtoiLike(w[5].c_str()) == ht.h_res && AtoiLike(w[6].c_str()) == ht.v_res &&
            tbl_strcmp(name3, w[7].c_str()) == 0 && AtoiLike(w[8].c_str()) == cmm.cm_sub_type &&
            AtoiLike(w[9].c_str()) == ip.output_bits) {
            // A matching row must reach word 20, where the second limit stands; a shorter one ends
            // the search as malformed, even if a later row would match.
            if (w.size() <= 20) {
                return Rc000Result::Malformed;
            }
            limitA = AtoiLike(w[19].c_str());
            limitB = AtoiLike(w[20].c_str());
            return Rc000Result::Found;
        }
    }
    return Rc000Result::NoRow;
}

} // namespace hl::genB
