/*
 * Builds the result in one left-to-right pass, copying the text between hits and the replacement
 * for each hit.
 */
#include "foundation/StringUtil.h"

namespace hl {

std::string ReplaceString(std::string_view text, std::size_t start, std::string_view target,
                          std::string_view replacement) {
    // An empty target would match at pos without end, and a start past the end would make substr
    // throw.
    if (target.empty() || start >= text.size()) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    out.append(text.substr(0, start));
    std::size_t pos = start;
    for (std::size_t hit = text.find(target, pos); hit != std::string_view::npos;
         hit = text.find(target, pos)) {
        out.append(text.substr(pos, hit - pos));
        out.append(replacement);
        pos = hit + target.size();
    }
    out.append(text.substr(pos));
    return out;
}

} // namespace hl
