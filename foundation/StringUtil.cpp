#include "foundation/StringUtil.h"

#include <algorithm>
#include <cstdint>

namespace hl {

std::string ReplaceString(std::string_view text, std::size_t start, std::string_view target,
                          std::string_view replacement) {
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

namespace {

constexpr unsigned char FoldAscii(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

} // namespace

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(FoldAscii(c));
    }
    return out;
}

int CompareNoCase(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char ca = FoldAscii(a[i]);
        const unsigned char cb = FoldAscii(b[i]);
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

std::size_t FindNoCase(std::string_view text, std::string_view needle, std::size_t from) {
    if (from > text.size() || needle.size() > text.size() - from) {
        return std::string_view::npos;
    }
    if (needle.empty()) {
        return from;
    }
    const unsigned char first = FoldAscii(needle.front());
    for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
        if (FoldAscii(text[i]) == first &&
            CompareNoCase(text.substr(i + 1, needle.size() - 1), needle.substr(1)) == 0) {
            return i;
        }
    }
    return std::string_view::npos;
}

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t more = 0;
        std::uint32_t cp = 0;
        if ((c & 0xE0) == 0xC0) {
            more = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (more >= bytes.size() - i) {
            return false;
        }
        for (std::size_t k = 1; k <= more; ++k) {
            const auto cc = static_cast<unsigned char>(bytes[i + k]);
            if ((cc & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        static constexpr std::uint32_t kShortest[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kShortest[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += more + 1;
    }
    return true;
}

} // namespace hl
