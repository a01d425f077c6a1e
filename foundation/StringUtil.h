// Small text helpers shared by the application and its plug-ins.
#pragma once

#include <cstddef>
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

// True when the bytes are well-formed UTF-8: shortest forms only, no surrogates,
// nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

} // namespace hl
