// Reading values out of settings text that is already in memory: keys of
// INI-style files, whole key-value tables, comma- or blank-separated lists and
// blocks of lines between two keywords. The settings model reads every settings
// and printer definition file with these, and the instrument plug-ins read their
// chart-description and measurement files with them.
//
// The functions never read files, never throw and keep no state. Input that does
// not hold what is asked for yields std::nullopt ("nothing"); an input text that
// is itself nothing yields nothing.
//
// Text is UTF-8. Terms shared by all functions:
//  - Blanks: space, tab and the line-end characters. A token is read after
//    skipping the blanks in front of it; blanks inside or at its end belong to it.
//  - Line ends: LF, CR, CR LF (one line end), U+2028 and U+2029. The last line may
//    have no line end.
//  - A separator set is a text whose characters (code points) each separate on
//    their own; a run of them counts as one separation.
//
// The INI grammar the settings files rely on, kept exactly because stored files
// depend on it:
//  - A section is found by the first occurrence of its name followed by "]"
//    anywhere in the text, so "CalibIndex" also finds "[ApplyCalibIndex]" when that
//    comes first. It runs to the next "[".
//  - The line after a section header is reached through a CR LF (the settings
//    files use CR LF line ends); a header without one has an empty body.
//  - A value line is key, separator run, value. The key is compared exactly,
//    blanks before the separator included ("Key = 5" is not the key "Key"); blanks
//    after the separator are skipped; blanks at the end of the value belong to it.
//    GetTargetString treats an empty value as absent and searches on.
//
// Files read line by line (ReadSettingsLine, FindSettingsKey) have a grammar of their own; see
// there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hl {

using StringList = std::vector<std::string>;
using StringTable = std::map<std::string, std::string, std::less<>>;

// A span of a text in byte offsets into its UTF-8 form (not in characters). Blocks
// answered by GetStringRange always start and end on line boundaries.
struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;
};

// Lets the answer of one function feed another without copying.
inline std::optional<std::string_view> ViewOf(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    return std::string_view(*text);
}

// How the markers of a section are matched: letter for letter, or with A-Z folded
// (the instrument plug-ins' chart and settings files find their markers that way).
enum class MarkerCase { Exact, Ignore };

// The body between the line holding the first occurrence of startMarker and the
// next occurrence of endMarker (or the end of the text), leading blanks skipped and
// the line end before endMarker kept. Empty when no CR LF follows the marker or
// only blanks stand before endMarker; nothing when startMarker does not occur.
std::optional<std::string> GetSectionString(std::optional<std::string_view> text,
                                            std::string_view startMarker,
                                            std::string_view endMarker,
                                            MarkerCase markerCase = MarkerCase::Exact);

// The value of the first line whose key equals `key` and whose value is not empty.
std::optional<std::string> GetTargetString(std::optional<std::string_view> text,
                                           std::string_view key, std::string_view separators);

// GetTargetString on the body of the section `section` (marker section + "]", up
// to the next "[").
std::optional<std::string> GetTargetStringInSection(std::optional<std::string_view> text,
                                                    std::string_view section, std::string_view key,
                                                    std::string_view separators,
                                                    MarkerCase markerCase = MarkerCase::Exact);

// The non-empty tokens of the text in order; empty fields vanish.
std::optional<StringList> GetArrayFromCSV(std::optional<std::string_view> text,
                                          std::string_view separators);

// Splits the text into tokens by listSeparators and answers the value of `key` in
// the first token that holds it (read with GetTargetString and keySeparators).
std::optional<std::string> GetTargetStringFromCSV(std::optional<std::string_view> text,
                                                  std::string_view key,
                                                  std::string_view keySeparators,
                                                  std::string_view listSeparators);

// The first keyword, in list order, that occurs in the text. An empty keyword
// occurs nowhere.
std::optional<std::string> CheckIniExistKeyword(std::optional<std::string_view> text,
                                                const StringList& keywords);

// Every key of the text with its value (possibly empty); a later line replaces an
// earlier equal key. Empty lines and lines starting with "//" in the first column
// are skipped; the two characters backslash and "n" in a value become a line feed.
std::optional<StringTable> GetDictionary(std::optional<std::string_view> text,
                                         std::string_view separators);

// One row per line that ends with a line end, each the line's non-empty tokens (an
// empty line gives an empty row). Text after the last line end gives no row.
std::optional<std::vector<StringList>> GetLineArrayFromCSV(std::optional<std::string_view> text,
                                                           std::string_view separators);

// The same rows as views into the text, which must outlive them: no token is copied.
std::vector<std::vector<std::string_view>> GetLineViewsFromCSV(std::string_view text,
                                                               std::string_view separators);

// Starting at the line that holds range.location, the block of whole lines from a
// line whose first token is startKeyword through the next line whose first token
// is endKeyword, that line's line end included. On success `range` is set to the
// block; walk all blocks by restarting at range.location + range.length. Nothing
// (range untouched) when an end comes before a start, a second start comes before
// the end, or the text ends first.
std::optional<std::string> GetStringRange(std::optional<std::string_view> text, TextRange& range,
                                          std::string_view startKeyword,
                                          std::string_view endKeyword, std::string_view separators);

// ---- Settings files read line by line ----
// The front-end-A plug-ins read their "PrintSettings.ini" the way a reader of 1,024-byte line
// buffers does. That grammar is not the INI grammar above, and is kept exactly because stored
// files depend on it:
//  - A line runs through its LF; a CR alone ends no line, and the last line may have no LF. A
//    line longer than the limit (kSettingsLineLimit unless told) is read in pieces of that many
//    bytes, each read as a line of its own.
//  - A line's text is what stands before its first NUL byte, less one LF at its end and then one
//    CR, so LF and CR LF files read the same ("a\r\r\n" reads "a\r").
//  - A line whose first character is "[" opens a section when the rest is exactly the section's
//    name and "]" (letter for letter, nothing after it) and closes the open one otherwise; lines
//    before the first section belong to none. A name that heads several sections opens each.
//  - A key's line begins, in the first column, with the key and then directly its mark ("="): the
//    value is the rest of the line, unchanged (blanks, quotes and further marks included), also
//    when empty. The first such line wins. Every other line is skipped (there are no comments:
//    "; x" is just a line without the key). Nothing is decoded: a byte-order mark is part of the
//    first line, so it hides a section header there.

// Bytes a line is read in at most.
inline constexpr std::size_t kSettingsLineLimit = 1023;

// One line: its text (a view into the text read) and the offset of the line after it.
struct SettingsLine {
    std::string_view text;
    std::size_t next = 0;
};

// The line that starts at byte `from`, read in pieces of `limit` bytes (a limit of 0 counts as
// 1); nothing when `from` is at or past the end of the text.
std::optional<SettingsLine> ReadSettingsLine(std::string_view text, std::size_t from,
                                             std::size_t limit = kSettingsLineLimit);

// A key's line: the mark that followed the key, the value (a view into the text read) and the
// offset of the line after it.
struct SettingsKey {
    char mark = '=';
    std::string_view value;
    std::size_t next = 0;
};

// From the line that starts at byte `from` (outside any section), the first key's line of
// `key` followed by one of the characters of `marks`, inside section `section`, or anywhere
// ("[" lines included) when section is nothing. Nothing when the text ends first.
std::optional<SettingsKey> FindSettingsKey(std::string_view text, std::size_t from,
                                           std::optional<std::string_view> section,
                                           std::string_view key, std::string_view marks = "=");

// How integer fields are read: skip blanks, an optional sign and the decimal digits
// after it; anything else ends the number. No digits give 0; values beyond the
// 32-bit range give the nearest limit.
std::int32_t LeadingInt(std::string_view text);

// How decimal fields are read: skip blanks, then a decimal number with optional
// sign, fraction and exponent, read in the C locale whatever the process locale.
// Nothing readable (also "inf", "nan" or hexadecimal forms) gives 0.0; a value too
// large for a double gives +/-HUGE_VAL.
double LeadingDouble(std::string_view text);

} // namespace hl
