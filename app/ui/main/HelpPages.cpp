/*
 * Turns the screen in view into the path of its help page in two steps. HelpKeyFor picks a fixed
 * key from the screen's numbers, and HelpPagePath looks a key up in the manual settings and checks
 * that the page exists. The two share no state and are joined only by the key.
 */
#include "ui/main/HelpPages.h"

#include "foundation/SafeFiles.h"
#include "settings/IniFileModel.h"
#include "settings/Language.h"
#include "settings/Settings.h"

#include <array>

namespace hl {

std::string HelpKeyFor(int view, int wizardStep, int wizardKind, bool general) {
    if (general) {
        return "MANUAL_0000";
    }
    switch (view) {
    case 0:
        return "MANUAL_0100";
    case 1: {
        static constexpr std::array<const char*, 8> kCreate = {
            "MANUAL_0200", "MANUAL_0300", "MANUAL_0400", "MANUAL_0500",
            "MANUAL_0600", "MANUAL_0700", "MANUAL_0800", "MANUAL_0900"};
        static constexpr std::array<const char*, 8> kConfirm = {
            "MANUAL_1000", "MANUAL_0300", "MANUAL_0400", "MANUAL_1100",
            "MANUAL_1200", "MANUAL_1300", "MANUAL_1400", "MANUAL_1500"};
        // Clamping keeps the index inside both eight-entry tables: step 9 is read as 7 and gives
        // MANUAL_0900, or MANUAL_1500 for kind 1.
        const std::size_t step = static_cast<std::size_t>(std::clamp(wizardStep, 0, 7));
        return wizardKind == 1 ? kConfirm[step] : kCreate[step];
    }
    case 2:
        return "MANUAL_1600";
    case 3:
        return "MANUAL_1700";
    case 4:
        return "MANUAL_1800";
    default:
        return "MANUAL_0000";
    }
}

std::optional<std::filesystem::path> HelpPagePath(std::string_view key) {
    const ValuePtr manual = GetManualIniDic();
    if (!manual) {
        return std::nullopt;
    }
    const std::string file(manual->textAt(key));
    if (file.empty() || !IsSafePathComponent(file)) {
        return std::nullopt;
    }
    // Only the stem is kept, so "guide.pdf" in the settings leads to "guide.htm".
    const std::string stem = std::filesystem::path(file).stem().string();
    const std::filesystem::path page = IniFileModel::defaultIniFileModel().resourcesFolder() /
                                       GetCurrentLocaleString() / "MANUAL" / (stem + ".htm");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(page, ec)) {
        return std::nullopt;
    }
    return page;
}

} // namespace hl
