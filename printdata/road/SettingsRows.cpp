/*
 * Turns table rows into settings text and reads them back as lists of integers. Reading checks the
 * path first, loads the whole file once, then looks up "Num" and each "TableN" in that one buffer,
 * so all rows come from the same read. Each value is split into integers, and a single bad row
 * refuses the whole section. No state is kept between calls.
 */
#include "road/SettingsRows.h"

#include "foundation/IniText.h"
#include "common/ResourcePull.h"
#include "foundation/SafeFiles.h"
#include "foundation/StringUtil.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <sys/stat.h>

namespace hl::road {

namespace {

using enum pd::PdCode;

// The most characters of a row that count (the settings reader's value limit).
constexpr size_t kRowLimit = kSettingsLineLimit;

// Follows links and accepts anything that is not a folder; it only separates a missing file from
// one that ReadRegularFile then fails to read, which gives kPdInvalid.
bool IsFile(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

} // namespace

std::string SettingsRowsText(std::initializer_list<SettingsSection> sections) {
    std::string text;
    for (const SettingsSection& section : sections) {
        text += "[";
        text += section.name;
        text += "]\r\nNum=" + std::to_string(section.rows.size()) + "\r\n";
        for (size_t i = 0; i < section.rows.size(); ++i) {
            text += "Table" + std::to_string(i + 1) + "=" + section.rows[i] + "\r\n";
        }
    }
    return text;
}

bool IsSettingsInteger(std::string_view text) {
    return std::ranges::all_of(
        text, [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+'; });
}

// A skipped token leaves no gap, so later integers move up: "1,2x,3" gives {1, 3} and still
// returns true.
bool SplitSettingsNumbers(std::string_view text, std::vector<int32_t>& list) {
    list.clear();
    // The text ends at its first zero byte, and counts up to the reader's limit.
    text = text.substr(0, std::min({text.size(), kRowLimit, text.find('\0')}));
    constexpr std::string_view kDelimiters = " ,\t\n";
    bool anyToken = false;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = text.find_first_not_of(kDelimiters, pos);
        if (start == std::string_view::npos) {
            break;
        }
        // The last token has no delimiter after it; the npos found there is cut to the text's
        // size.
        const size_t end = std::min(text.find_first_of(kDelimiters, start), text.size());
        const std::string token(text.substr(start, end - start));
        anyToken = true;
        if (IsSettingsInteger(token)) {
            list.push_back(std::atoi(token.c_str()));
        }
        pos = end;
    }
    return anyToken;
}

pd::PdCode ReadSettingsRows(const std::filesystem::path& settings, const char* section,
                            size_t numbers, std::vector<std::vector<int32_t>>& rows) {
    rows.clear();
    if (!IsFile(settings)) {
        return kPdMissingResource;
    }
    try {
        std::error_code ec;
        const auto bytes = ReadRegularFile(settings, pd::kMaxBundleFileBytes, ec);
        if (!bytes) {
            // Unreadable: no key can be found, so "Num" is missing.
            return ec == std::errc::not_enough_memory ? kPdNoMemory : kPdInvalid;
        }
        const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        // A key's value with backslash-n as a line feed; empty when the key is missing.
        const auto valueOf = [&](const std::string& key) {
            const auto found = FindSettingsKey(text, 0, section, key);
            return found ? ReplaceString(found->value, 0, "\\n", "\n") : std::string();
        };
        // A missing key gives empty text, which atoi reads as 0. The cast wraps: 65537 reads one
        // row, 65536 is refused as 0.
        const auto count = static_cast<uint16_t>(std::atoi(valueOf("Num").c_str()));
        if (count == 0) {
            return kPdInvalid;
        }
        // Rows gather in a local list, so a refusal halfway leaves the caller's `rows` empty.
        std::vector<std::vector<int32_t>> read(count);
        // The counter is wider than `count`: at 65,535 rows a 16-bit one would wrap to 0 and never
        // end the loop.
        for (uint32_t n = 1; n <= count; ++n) {
            const std::string row = valueOf("Table" + std::to_string(n));
            std::vector<int32_t>& list = read[n - 1];
            if (!SplitSettingsNumbers(row, list) || list.size() < numbers) {
                return kPdInvalid;
            }
        }
        rows = std::move(read);
        return kPdOk;
    } catch (const std::bad_alloc&) {
        return kPdNoMemory;
    } catch (...) {
        return kPdFailure;
    }
}

} // namespace hl::road
