// Settings and measurement texts are read with these functions; arbitrary text
// (also invalid UTF-8) must never make them crash or read out of bounds.
#include "foundation/IniText.h"
#include "foundation/StringUtil.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The first line picks keys and separators, the rest is the text.
    const auto split = text.find('\n');
    const std::string_view head = text.substr(0, split);
    const std::string_view body = split == std::string_view::npos ? "" : text.substr(split + 1);
    const std::string_view key = head.substr(0, head.size() / 2);
    const std::string_view seps = head.substr(head.size() / 2);

    (void)hl::GetSectionString(body, key, "[");
    (void)hl::GetTargetString(body, key, seps.empty() ? "=" : seps);
    (void)hl::GetTargetStringInSection(body, key, key, "=");
    (void)hl::GetArrayFromCSV(body, seps.empty() ? "," : seps);
    (void)hl::GetTargetStringFromCSV(body, key, "=", seps.empty() ? ";" : seps);
    (void)hl::CheckIniExistKeyword(body, {std::string(key), std::string(seps)});
    (void)hl::GetDictionary(body, "=");
    (void)hl::GetLineArrayFromCSV(body, seps.empty() ? " \t" : seps);
    hl::TextRange range;
    while (hl::GetStringRange(body, range, key, "END_DATA", " \t")) {
        range.location += range.length;
        range.length = 0;
    }
    for (auto line = hl::ReadSettingsLine(body, 0, head.size()); line;
         line = hl::ReadSettingsLine(body, line->next, head.size())) {
    }
    (void)hl::FindSettingsKey(body, 0, key, seps);
    (void)hl::FindSettingsKey(body, head.size(), std::nullopt, key, "=:");
    (void)hl::LeadingInt(body);
    (void)hl::LeadingDouble(body);
    (void)hl::ReplaceString(body, head.size(), key, seps);
    return 0;
}
