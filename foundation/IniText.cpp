/*
 * Reads settings text held in memory: key and value lines, bracketed sections, separator lists,
 * keyword-delimited blocks and leading numbers. Most functions take a line from LineReader, then
 * let SeparatorSet and skipBlanks cut it into a key and value or into tokens. ReadSettingsLine and
 * FindSettingsKey form a second, stricter path that ends lines at LF alone and trims no blanks. A
 * function that takes an optional text answers nullopt when there is none, so one lookup can feed
 * the next. Results typed as string_view point into the caller's text, which must outlive them.
 */
#include "foundation/IniText.h"

#include "foundation/StringUtil.h"

#include <algorithm>
#include <bitset>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace hl {
namespace {

constexpr std::size_t npos = std::string_view::npos;
constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";      // U+2028
constexpr std::string_view kParagraphSeparator = "\xE2\x80\xA9"; // U+2029
constexpr std::string_view kCrLf = "\r\n";

// Length of the line end that starts at byte i, 0 when none does.
std::size_t lineEndAt(std::string_view s, std::size_t i) {
    // CR followed by LF counts as one line end of two bytes, so CRLF never yields an extra empty
    // line. The byte E2 also begins many ordinary characters, hence the check of the full
    // three-byte sequence.
    switch (s[i]) {
    case '\n':
        return 1;
    case '\r':
        return (i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
    case '\xE2': {
        const std::string_view rest = s.substr(i);
        return (rest.starts_with(kLineSeparator) || rest.starts_with(kParagraphSeparator)) ? 3 : 0;
    }
    default:
        return 0;
    }
}

bool endsWithLineEnd(std::string_view s) {
    return s.ends_with('\n') || s.ends_with('\r') || s.ends_with(kLineSeparator) ||
           s.ends_with(kParagraphSeparator);
}

// Line ends count as blanks here, so on a whole text this runs across empty lines and the
// indentation of the next filled one. Within a line from LineReader there are no line ends left to
// cross.
std::size_t skipBlanks(std::string_view s, std::size_t i) {
    while (i < s.size()) {
        if (s[i] == ' ' || s[i] == '\t') {
            ++i;
        } else if (const std::size_t n = lineEndAt(s, i); n != 0) {
            i += n;
        } else {
            break;
        }
    }
    return i;
}

// Byte length of the UTF-8 sequence whose lead byte is c (1 for stray bytes).
std::size_t utf8Length(unsigned char c) {
    // Lead bytes F8 to FF fail this test and end up as stray bytes of length 1 through the next
    // one, as do the continuation bytes 80 to BF at the bottom.
    if (c >= 0xF0 && c <= 0xF7) {
        return 4;
    }
    if (c >= 0xE0) {
        return c <= 0xEF ? 3 : 1;
    }
    if (c >= 0xC0) {
        return 2;
    }
    return 1;
}

// The characters of a separator text. ASCII separators (all the files use) are
// looked up in a bitmap; other characters are matched as whole UTF-8 sequences.
class SeparatorSet {
public:
    // The non-ASCII separators are kept as views into `chars`, so that text must outlive the set.
    explicit SeparatorSet(std::string_view chars) {
        for (std::size_t i = 0; i < chars.size();) {
            const auto c = static_cast<unsigned char>(chars[i]);
            // A sequence cut short by the end of the text is clamped to the bytes that remain,
            // which keeps the step below from running past the end.
            const std::size_t n = std::min(utf8Length(c), chars.size() - i);
            if (c < 0x80) {
                m_ascii.set(c);
            } else {
                m_other.push_back(chars.substr(i, n));
            }
            i += n;
        }
    }

    // Length of the separator character at byte i, 0 when there is none.
    std::size_t matchAt(std::string_view s, std::size_t i) const {
        // The caller must pass i below s.size(), since the byte is read unchecked.
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            return m_ascii.test(c) ? 1 : 0;
        }
        for (std::string_view sep : m_other) {
            if (s.substr(i).starts_with(sep)) {
                return sep.size();
            }
        }
        return 0;
    }

    // Offset of the first separator at or after i, or s.size().
    std::size_t find(std::string_view s, std::size_t i) const {
        while (i < s.size() && matchAt(s, i) == 0) {
            ++i;
        }
        return i;
    }

    // Skips adjacent separators only; a blank between two of them ends the run unless the blank is
    // itself a separator.
    std::size_t skipRun(std::string_view s, std::size_t i) const {
        while (i < s.size()) {
            const std::size_t n = matchAt(s, i);
            if (n == 0) {
                break;
            }
            i += n;
        }
        return i;
    }

private:
    std::bitset<128> m_ascii;
    std::vector<std::string_view> m_other;
};

struct Line {
    std::string_view content; // without its line end
    std::size_t begin = 0;    // offset of the first character
    std::size_t end = 0;      // offset after the line end
    bool terminated = false;  // whether a line end follows
};

// Walks the lines of a text from a given offset.
class LineReader {
public:
    LineReader(std::string_view text, std::size_t from) : m_text(text), m_pos(from) {}

    // Yields the next line and moves on past its line end. For "a\r\nb" the first line is "a" with
    // begin 0, end 3, terminated; the second is "b" with begin 3, end 4, not terminated. A text
    // that finishes with a line end gives no further empty line.
    bool next(Line& line) {
        if (m_pos >= m_text.size()) {
            return false;
        }
        std::size_t at = lineEndCandidate(m_text, m_pos);
        std::size_t len = 0;
        // A candidate E2 byte may turn out to be part of another character, in which case the scan
        // resumes one byte later. When it reaches the end of the text, len is still 0, which marks
        // the line as unterminated.
        while (at < m_text.size() && (len = lineEndAt(m_text, at)) == 0) {
            at = lineEndCandidate(m_text, at + 1);
        }
        line.content = m_text.substr(m_pos, at - m_pos);
        line.begin = m_pos;
        line.end = at + len;
        line.terminated = len != 0;
        m_pos = line.end;
        return true;
    }

private:
    // Offset of the first byte at or after i that may begin a line end, or s.size(). A plain
    // loop: find_first_of looks each byte up in the set with a library call.
    static std::size_t lineEndCandidate(std::string_view s, std::size_t i) {
        while (i < s.size() && s[i] != '\n' && s[i] != '\r' && s[i] != '\xE2') {
            ++i;
        }
        return i;
    }

    std::string_view m_text;
    std::size_t m_pos;
};

// Splits a line into its key (the text from the first non-blank up to the first
// separator, blanks before the separator included) and its value (after the
// separator run and the blanks that follow). Nothing when the key is empty.
struct KeyValue {
    std::string_view key;
    std::string_view value;
};

// With the separators " =", "volume = 5" splits into "volume" and "5"; with "=" alone the key is
// "volume " with its blank. A line without a separator is all key, with an empty value.
std::optional<KeyValue> splitKeyValue(std::string_view line, const SeparatorSet& seps) {
    const std::size_t keyBegin = skipBlanks(line, 0);
    const std::size_t keyEnd = seps.find(line, keyBegin);
    if (keyEnd == keyBegin) {
        return std::nullopt;
    }
    const std::size_t valueBegin = skipBlanks(line, seps.skipRun(line, keyEnd));
    return KeyValue{line.substr(keyBegin, keyEnd - keyBegin), line.substr(valueBegin)};
}

// Empty fields vanish because a run of separators is skipped as one: "a, b,,c" split at "," gives
// "a", "b", "c". Blanks before a token are dropped, those after it stay. With string_view as Token
// the results point into `text`.
template <class Token>
std::vector<Token> tokens(std::string_view text, const SeparatorSet& seps) {
    std::vector<Token> out;
    for (std::size_t pos = skipBlanks(text, 0); pos < text.size(); pos = skipBlanks(text, pos)) {
        const std::size_t end = seps.find(text, pos);
        if (end > pos) {
            out.emplace_back(text.substr(pos, end - pos));
        }
        // When the token is empty, a separator stands at `end`, so skipRun moves at least one
        // character and the loop cannot stall.
        pos = seps.skipRun(text, end);
    }
    return out;
}

// Offset of the first character of the line that holds byte `pos`. A position
// inside a line end belongs to the line that it ends.
std::size_t lineStartOf(std::string_view text, std::size_t pos) {
    // Between CR and LF the prefix would end in CR and pass for a finished line. Stepping back
    // onto the CR makes the walk below find the start of the line this CRLF ends.
    if (pos > 0 && pos < text.size() && text[pos - 1] == '\r' && text[pos] == '\n') {
        --pos;
    }
    while (pos > 0 && !endsWithLineEnd(text.substr(0, pos))) {
        --pos;
    }
    return pos;
}

} // namespace

// Finds the first start marker anywhere in the text and returns what lies between the end of its
// line and the end marker, or the end of the text when no end marker follows. A missing start
// marker gives nullopt.
std::optional<std::string> GetSectionString(std::optional<std::string_view> text,
                                            std::string_view startMarker,
                                            std::string_view endMarker, MarkerCase markerCase) {
    if (!text || startMarker.empty()) {
        return std::nullopt;
    }
    const std::string_view t = *text;
    const auto find = [&](std::string_view what, std::size_t from) {
        return markerCase == MarkerCase::Ignore ? FindNoCase(t, what, from) : t.find(what, from);
    };
    const std::size_t marker = find(startMarker, 0);
    if (marker == npos) {
        return std::nullopt;
    }
    // The marker's line is ended by CRLF specifically. If none follows, the section counts as
    // present with an empty body.
    const std::size_t lineEnd = t.find(kCrLf, marker);
    if (lineEnd == npos) {
        return std::string();
    }
    // This skips the CRLF itself, any empty lines after it and the indentation of the first filled
    // line.
    const std::size_t bodyBegin = skipBlanks(t, lineEnd);
    std::size_t bodyEnd = endMarker.empty() ? npos : find(endMarker, bodyBegin);
    if (bodyEnd == npos) {
        bodyEnd = t.size();
    }
    return std::string(t.substr(bodyBegin, bodyEnd - bodyBegin));
}

// Returns the value of the first line whose key matches exactly and whose value is not empty. A
// matching line with an empty value is passed over, so "name=" followed by "name=x" gives "x".
std::optional<std::string> GetTargetString(std::optional<std::string_view> text,
                                           std::string_view key, std::string_view separators) {
    if (!text) {
        return std::nullopt;
    }
    const SeparatorSet seps(separators);
    LineReader lines(*text, 0);
    for (Line line; lines.next(line);) {
        const auto kv = splitKeyValue(line.content, seps);
        if (kv && kv->key == key && !kv->value.empty()) {
            return std::string(kv->value);
        }
    }
    return std::nullopt;
}

std::optional<std::string> GetTargetStringInSection(std::optional<std::string_view> text,
                                                    std::string_view section, std::string_view key,
                                                    std::string_view separators,
                                                    MarkerCase markerCase) {
    if (!text) {
        return std::nullopt;
    }
    // For the section "audio" the marker is "audio]" and the body stops at the next '[', so
    // "[audio]\r\nvol=5\r\n[video]" leaves "vol=5\r\n" to search.
    std::string marker(section);
    marker += ']';
    // The section string is a temporary that lives until this expression ends; GetTargetString
    // returns a string of its own, so nothing points into it afterwards.
    return GetTargetString(ViewOf(GetSectionString(text, marker, "[", markerCase)), key,
                           separators);
}

std::optional<StringList> GetArrayFromCSV(std::optional<std::string_view> text,
                                          std::string_view separators) {
    if (!text) {
        return std::nullopt;
    }
    return tokens<std::string>(*text, SeparatorSet(separators));
}

std::optional<std::string> GetTargetStringFromCSV(std::optional<std::string_view> text,
                                                  std::string_view key,
                                                  std::string_view keySeparators,
                                                  std::string_view listSeparators) {
    if (!text) {
        return std::nullopt;
    }
    // Each list item is searched as a small text of its own: in "a=1,b=2" the key "b" with the
    // separators "=" and "," gives "2".
    for (const std::string& token : tokens<std::string>(*text, SeparatorSet(listSeparators))) {
        if (auto value = GetTargetString(token, key, keySeparators)) {
            return value;
        }
    }
    return std::nullopt;
}

std::optional<std::string> CheckIniExistKeyword(std::optional<std::string_view> text,
                                                const StringList& keywords) {
    if (!text) {
        return std::nullopt;
    }
    // The order of the keywords decides, not their order in the text. Empty keywords are skipped
    // because find would report them in every text.
    for (const std::string& keyword : keywords) {
        if (!keyword.empty() && text->find(keyword) != npos) {
            return keyword;
        }
    }
    return std::nullopt;
}

std::optional<StringTable> GetDictionary(std::optional<std::string_view> text,
                                         std::string_view separators) {
    if (!text) {
        return std::nullopt;
    }
    const SeparatorSet seps(separators);
    StringTable table;
    LineReader lines(*text, 0);
    for (Line line; lines.next(line);) {
        // A line is a comment only when the slashes are its first two characters.
        if (line.content.empty() || line.content.starts_with("//")) {
            continue;
        }
        if (const auto kv = splitKeyValue(line.content, seps)) {
            // A later line with the same key replaces the earlier value, and a line without a
            // separator is stored under its whole text with an empty value. The replacement lets a
            // one-line entry carry line breaks, written as a backslash and an n.
            table.insert_or_assign(std::string(kv->key), ReplaceString(kv->value, 0, "\\n", "\n"));
        }
    }
    return table;
}

namespace {

template <class Token>
std::vector<std::vector<Token>> lineTokens(std::string_view text, std::string_view separators) {
    const SeparatorSet seps(separators);
    std::vector<std::vector<Token>> rows;
    LineReader lines(text, 0);
    for (Line line; lines.next(line);) {
        // Only lines closed by a line end give a row: "a,b\nc" yields the single row "a", "b". An
        // empty line that is closed still gives an empty row, so row numbers match line numbers.
        if (line.terminated) {
            rows.push_back(tokens<Token>(line.content, seps));
        }
    }
    return rows;
}

} // namespace

std::optional<std::vector<StringList>> GetLineArrayFromCSV(std::optional<std::string_view> text,
                                                           std::string_view separators) {
    if (!text) {
        return std::nullopt;
    }
    return lineTokens<std::string>(*text, separators);
}

// The tokens are views into `text`, not copies; the separators are needed only during the call.
std::vector<std::vector<std::string_view>> GetLineViewsFromCSV(std::string_view text,
                                                               std::string_view separators) {
    return lineTokens<std::string_view>(text, separators);
}

// Looks for a block from the line that holds range.location, ignoring range.length. The first
// token of a line decides whether it opens or closes the block. On success `range` covers both
// keyword lines, including the last line end; on failure it is unchanged. For "x\nB\na\nE\n" with
// "B", "E" and location 0 it becomes location 2, length 6.
std::optional<std::string> GetStringRange(std::optional<std::string_view> text, TextRange& range,
                                          std::string_view startKeyword,
                                          std::string_view endKeyword,
                                          std::string_view separators) {
    if (!text || range.location > text->size()) {
        return std::nullopt;
    }
    const std::string_view t = *text;
    const SeparatorSet seps(separators);
    std::optional<std::size_t> blockBegin;
    LineReader lines(t, lineStartOf(t, range.location));
    for (Line line; lines.next(line);) {
        const std::size_t tokenBegin = skipBlanks(line.content, 0);
        const std::size_t tokenEnd = seps.find(line.content, tokenBegin);
        if (tokenEnd == tokenBegin) {
            continue;
        }
        const std::string_view token = line.content.substr(tokenBegin, tokenEnd - tokenBegin);
        if (token == startKeyword) {
            // Blocks do not nest: a second start before the end, or an end before any start, stops
            // the search with nullopt.
            if (blockBegin) {
                return std::nullopt;
            }
            blockBegin = line.begin;
        } else if (token == endKeyword) {
            if (!blockBegin) {
                return std::nullopt;
            }
            range = TextRange{*blockBegin, line.end - *blockBegin};
            return std::string(t.substr(range.location, range.length));
        }
    }
    return std::nullopt;
}

// Reads one line of at most `limit` bytes and says where the next begins. A longer line comes in
// pieces: with limit 4, "abcdef\n" gives "abcd" with next 4, then "ef" with next 7.
std::optional<SettingsLine> ReadSettingsLine(std::string_view text, std::size_t from,
                                             std::size_t limit) {
    if (from >= text.size()) {
        return std::nullopt;
    }
    // A limit of 0 is raised to 1 so that `next` always advances and a reading loop ends.
    const std::string_view piece = text.substr(from, std::max<std::size_t>(limit, 1));
    const std::size_t lf = piece.find('\n');
    const std::size_t length = lf == npos ? piece.size() : lf + 1;
    // The text stops at a NUL byte, but `next` is still computed from the full length, so the rest
    // of that piece is skipped rather than read as another line.
    std::string_view line = piece.substr(0, std::min(length, piece.find('\0')));
    if (line.ends_with('\n')) {
        line.remove_suffix(1);
    }
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    return SettingsLine{line, from + length};
}

// Finds a line that starts with the key in its first column, directly followed by one of the mark
// characters. With the marks "=:", "vol=5" matches "vol" and gives the mark '=' and the value "5",
// while "volume=5" does not match. The value is an untrimmed view into `text`.
std::optional<SettingsKey> FindSettingsKey(std::string_view text, std::size_t from,
                                           std::optional<std::string_view> section,
                                           std::string_view key, std::string_view marks) {
    // Without a section every line is in scope. With one, nothing matches until its header has
    // been read, so `from` must not lie beyond that header.
    bool inSection = !section;
    for (auto line = ReadSettingsLine(text, from); line;
         line = ReadSettingsLine(text, line->next)) {
        const std::string_view s = line->text;
        if (section && s.starts_with('[')) {
            // The header must be exactly the name in brackets; any other line starting with '['
            // closes the section. A repeated header opens it again.
            inSection = s.size() == section->size() + 2 && s.ends_with(']') &&
                        s.substr(1, section->size()) == *section;
            continue;
        }
        // The size test comes first because the byte after the key is read next.
        if (inSection && s.size() > key.size() && s.starts_with(key) &&
            marks.find(s[key.size()]) != npos) {
            return SettingsKey{s[key.size()], s.substr(key.size() + 1), line->next};
        }
    }
    return std::nullopt;
}

// Reads an optional sign and the digits after it, ignoring what follows: "12abc" gives 12. Without
// digits the result is 0.
std::int32_t LeadingInt(std::string_view text) {
    std::size_t pos = skipBlanks(text, 0);
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::size_t digitsEnd = std::min(text.find_first_not_of("0123456789", pos), text.size());
    if (digitsEnd == pos) {
        return 0;
    }
    // Magnitudes beyond 2^31 all saturate, so an overflowing 64-bit read is simply "too big".
    constexpr std::uint64_t kMaxMagnitude = std::uint64_t{1} << 31;
    std::uint64_t magnitude = 0;
    const auto [ptr, ec] = std::from_chars(text.data() + pos, text.data() + digitsEnd, magnitude);
    // On overflow from_chars leaves magnitude at 0, so the error code has to be tested as well as
    // the value.
    if (ec == std::errc::result_out_of_range || magnitude > kMaxMagnitude) {
        magnitude = kMaxMagnitude;
    }
    // The negative range reaches one further than the positive: "-2147483648" fits exactly, while
    // "2147483648" is clamped to 2147483647 below. Negating in 64 bits avoids overflow at that
    // limit.
    if (negative) {
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
    }
    return static_cast<std::int32_t>(
        std::min<std::uint64_t>(magnitude, std::numeric_limits<std::int32_t>::max()));
}

double LeadingDouble(std::string_view text) {
    const std::size_t begin = skipBlanks(text, 0);
    std::size_t pos = begin;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        ++pos;
    }
    // Only a digit, or a point followed by a digit, starts a decimal number; this keeps
    // strtod's "inf", "nan" and hexadecimal forms out.
    const auto isDigit = [&](std::size_t i) {
        return i < text.size() && text[i] >= '0' && text[i] <= '9';
    };
    if (!isDigit(pos) && !(pos < text.size() && text[pos] == '.' && isDigit(pos + 1))) {
        return 0.0;
    }
    // This only bounds the text handed to strtod_l, which itself stops at the first character that
    // no longer fits, so "1.5-2" gives 1.5. An 'x' is outside the set, so "0x1F" is cut to "0".
    const std::size_t end = std::min(text.find_first_not_of("0123456789.eE+-", pos), text.size());
    // strtod_l needs a terminating NUL, which a view does not guarantee, hence the copy.
    const std::string number(text.substr(begin, end - begin));
    // The process locale may use a decimal comma; settings files always use a point.
    // (newlocale for "C" hands out the built-in locale object and cannot fail.)
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return strtod_l(number.c_str(), nullptr, cLocale);
}

} // namespace hl
