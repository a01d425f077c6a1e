#include "foundation/StringUtil.h"

#include <algorithm>
#include <cstring>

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

bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra;
        std::uint32_t code;
        if ((c & 0xe0) == 0xc0) {
            extra = 1;
            code = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            extra = 2;
            code = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (text.size() - i <= extra) {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<std::uint8_t>(text[i + k]);
            if ((next & 0xc0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3f);
        }
        static constexpr std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[extra] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

std::size_t Utf8FitLength(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text.size();
    }
    std::size_t n = maxBytes;
    while (n > 0 && (static_cast<std::uint8_t>(text[n]) & 0xc0) == 0x80) {
        --n;
    }
    return n;
}

void CopyTextField(std::span<char> field, std::string_view text, FieldEnd end) {
    if (field.empty()) {
        return;
    }
    text = text.substr(0, text.find('\0'));
    const std::size_t room = end == FieldEnd::Terminated ? field.size() - 1 : field.size();
    const std::size_t n = Utf8FitLength(text, room);
    if (n > 0) { // an empty view may have no data at all
        std::memcpy(field.data(), text.data(), n);
    }
    std::memset(field.data() + n, 0, field.size() - n);
}

void CopyTextField(std::span<std::uint8_t> field, std::string_view text, FieldEnd end) {
    CopyTextField(std::span<char>(reinterpret_cast<char*>(field.data()), field.size()), text, end);
}

bool CopyWholeTextField(std::span<char> field, std::string_view text) {
    if (text.size() >= field.size()) {
        return false;
    }
    if (!text.empty()) { // an empty view may have no data at all
        std::memcpy(field.data(), text.data(), text.size());
    }
    std::memset(field.data() + text.size(), 0, field.size() - text.size());
    return true;
}

std::optional<std::string_view> TerminatedField(std::span<const char> field) {
    const void* end = std::memchr(field.data(), 0, field.size());
    if (end == nullptr) {
        return std::nullopt;
    }
    return std::string_view(field.data(),
                            static_cast<std::size_t>(static_cast<const char*>(end) - field.data()));
}

} // namespace hl
