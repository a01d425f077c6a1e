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

} // namespace hl
