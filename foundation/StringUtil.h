// Small text helpers shared by the application and its plug-ins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace hl {

// A copy of `text` in which every occurrence of `target` that starts at or after
// byte offset `start` is replaced by `replacement`, left to right without
// overlaps. The search is literal and byte-wise (no case folding, no
// normalisation); the replacement is not searched again. An empty target, or a
// start at or beyond the end, replaces nothing.
std::string ReplaceString(std::string_view text, std::size_t start, std::string_view target,
                          std::string_view replacement);

// Case folding of the letters A-Z only, whatever the process locale (names, file
// extensions and keys are compared this way; other bytes, UTF-8 included, compare
// as they are).
std::string AsciiLower(std::string_view text);
// Negative, 0 or positive like a plain comparison of the two texts folded to
// lower case.
int CompareNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
// Byte offset of the first occurrence of `needle` at or after `from`, A-Z folded as
// above; npos when there is none (an empty needle is found at `from`).
std::size_t FindNoCase(std::string_view text, std::string_view needle, std::size_t from = 0);

// The value of a hexadecimal digit (0-9, A-F, a-f); none for any other character.
constexpr std::optional<int> HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return std::nullopt;
}

// True when the bytes are well-formed UTF-8: no stray or missing continuation
// bytes, no overlong forms, no surrogates, nothing beyond U+10FFFF. A zero byte is
// a character like any other here; callers that refuse it check for it.
bool IsValidUtf8(std::string_view text);

// How many bytes of the text fit in maxBytes without cutting a character: all of
// it when it fits, else the longest prefix that does not end inside a UTF-8
// sequence (continuation bytes at the cut are stepped back over).
std::size_t Utf8FitLength(std::string_view text, std::size_t maxBytes);

// How a fixed text field ends: with at least one zero byte (a C string), or
// possibly filled to its last byte (a record field read up to its width).
enum class FieldEnd { Terminated, MayBeFull };

// Writes the text, up to its first zero byte, into the fixed field, cut at a
// character boundary when it is too long (see Utf8FitLength); the rest of the
// field becomes zero. An empty field is left as it is.
void CopyTextField(std::span<char> field, std::string_view text,
                   FieldEnd end = FieldEnd::Terminated);
void CopyTextField(std::span<std::uint8_t> field, std::string_view text, FieldEnd end);

// Writes the whole text with its terminating zero into the field, the rest zero;
// false, with the field untouched, when it does not fit (a cut path or name would
// name something else).
bool CopyWholeTextField(std::span<char> field, std::string_view text);

// The text of a fixed field that must hold a C string: up to its first zero byte, or none
// when the field holds no zero byte (a text that filled or overran its field is refused, never
// read past the field's end).
std::optional<std::string_view> TerminatedField(std::span<const char> field);

} // namespace hl
