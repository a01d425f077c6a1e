// The language folder of the per-language settings and help files.
//
// The first of the user's preferred languages chooses the folder. Entries are
// written in the form "en", "ja", "pt-PT", "zh-Hans", "zh_CN" ...; the mapping to
// the folder is exact (case-sensitive, whole text) and anything unlisted gives
// "English".
//
// On Linux the preferred languages come from Qt's UI languages when the
// application installs them (hl::ui_alerts), else from LANGUAGE, LC_ALL,
// LC_MESSAGES or LANG. Those name locales such as "ja_JP.UTF-8" or "zh-Hant-TW",
// which are first brought into the entry form above.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hl {

// The language folder for one preferred-language entry.
std::string LanguageFolderForPreferredLanguage(std::string_view entry);

// A POSIX locale name ("pt_PT.UTF-8", "zh_TW", "de_DE@euro") or a BCP 47 tag
// ("zh-Hans-CN", "pt-PT", "en-US") in the entry form of the preferred-languages
// list: Portuguese of Portugal "pt-PT", Chinese "zh-Hans"/"zh-Hant" by script or
// "zh_CN"/"zh_TW" by region, everything else its language alone. Nothing for an
// empty name, a name without a language ("_US", "-Hans") or the "C"/"POSIX" locales.
std::optional<std::string> PreferredLanguageFromLocaleName(std::string_view name);

// The preferred languages as the environment gives them (LANGUAGE's list, else the
// first of LC_ALL, LC_MESSAGES, LANG that is set), in entry form.
std::vector<std::string> PreferredLanguagesFromEnvironment();

// Replaces where the preferred languages come from (null restores the
// environment). The application installs Qt's UI languages; tests install a list.
using PreferredLanguagesProvider = std::function<std::vector<std::string>()>;
void SetPreferredLanguagesProvider(PreferredLanguagesProvider provider);
std::vector<std::string> PreferredLanguages();

// The language folder of the first preferred language ("English" when there is
// none). Both names answer the same.
std::string GetCurrentLocale();
std::string GetCurrentLocaleString();

} // namespace hl
