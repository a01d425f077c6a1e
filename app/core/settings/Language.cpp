/*
 * Turns the user's language preferences into the name of a settings folder. The preferences come
 * from an installed provider or, without one, from environment variables, whose locale names are
 * first reduced to short entries. Only the first entry picks the folder, through a fixed table.
 * The provider is shared state behind a mutex and is read afresh on each call.
 */
#include "settings/Language.h"

#include <array>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace hl {

namespace {

// Chinese needs rows for both the script and the region forms that PreferredLanguageFromLocaleName
// produces; an entry without a row falls back to English.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kFolders{{
    {"en", "English"},
    {"ja", "Japanese"},
    {"fr", "French"},
    {"de", "German"},
    {"nl", "Dutch"},
    {"it", "Italian"},
    {"es", "Spanish"},
    {"pt", "Portuguese"},
    {"pt-PT", "Portuguese"},
    {"ko", "ko"},
    {"zh_CN", "zh_CN"},
    {"zh-Hans", "zh_CN"},
    {"zh_TW", "zh_TW"},
    {"zh-Hant", "zh_TW"},
}};

std::mutex g_providerMutex;
PreferredLanguagesProvider g_provider;

// An unset variable and an empty one look alike to callers. The view points into the environment's
// own storage, so its text must be copied to outlast a change there.
std::string_view EnvValue(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string_view(v) : std::string_view();
}

} // namespace

std::string LanguageFolderForPreferredLanguage(std::string_view entry) {
    for (const auto& [language, folder] : kFolders) {
        if (entry == language) {
            return std::string(folder);
        }
    }
    return "English";
}

std::optional<std::string> PreferredLanguageFromLocaleName(std::string_view name) {
    // Drop the encoding and modifier of a POSIX name.
    if (auto cut = name.find_first_of(".@"); cut != std::string_view::npos) {
        name = name.substr(0, cut);
    }
    if (name.empty() || name == "C" || name == "POSIX") {
        return std::nullopt;
    }
    // Split into the language and the remaining subtags (script, region).
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // The name is not empty here, so at least one part results and front() is valid. "zh-Hant-TW"
    // gives "zh", "Hant" and "TW".
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("_-", start);
        if (end == std::string_view::npos) {
            end = name.size();
        }
        parts.push_back(name.substr(start, end - start));
        start = end + 1;
    }
    std::string_view language = parts.front();
    if (language.empty()) {
        return std::nullopt; // "_US.UTF-8": an empty entry would hide the languages after it
    }
    auto has = [&](std::string_view subtag) {
        for (std::size_t i = 1; i < parts.size(); ++i) {
            if (parts[i] == subtag) {
                return true;
            }
        }
        return false;
    };
    // Script is tested before region, so "zh-Hant-HK" becomes "zh-Hant" while "zh_HK" becomes
    // "zh_TW".
    if (language == "zh") {
        if (has("Hans")) {
            return "zh-Hans";
        }
        if (has("Hant")) {
            return "zh-Hant";
        }
        if (has("TW") || has("HK") || has("MO")) {
            return "zh_TW";
        }
        return "zh_CN";
    }
    if (language == "pt" && has("PT")) {
        return "pt-PT";
    }
    return std::string(language);
}

std::vector<std::string> PreferredLanguagesFromEnvironment() {
    std::vector<std::string> out;
    auto add = [&](std::string_view name) {
        if (auto entry = PreferredLanguageFromLocaleName(name)) {
            out.push_back(std::move(*entry));
        }
    };
    std::string_view language = EnvValue("LANGUAGE");
    while (!language.empty()) {
        std::size_t colon = language.find(':');
        add(language.substr(0, colon));
        if (colon == std::string_view::npos) {
            break;
        }
        language.remove_prefix(colon + 1);
    }
    // A LANGUAGE without a usable entry, such as "C", counts as unset. The first non-empty
    // variable then ends the search even if it adds nothing: LC_ALL=C hides LANG=ja_JP and the
    // list stays empty.
    if (out.empty()) {
        for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            if (std::string_view v = EnvValue(var); !v.empty()) {
                add(v);
                break;
            }
        }
    }
    return out;
}

void SetPreferredLanguagesProvider(PreferredLanguagesProvider provider) {
    std::lock_guard lock(g_providerMutex);
    g_provider = std::move(provider);
}

std::vector<std::string> PreferredLanguages() {
    // Copied under the lock but called after its release, so a provider may itself call
    // SetPreferredLanguagesProvider without deadlock.
    PreferredLanguagesProvider provider;
    {
        std::lock_guard lock(g_providerMutex);
        provider = g_provider;
    }
    return provider ? provider() : PreferredLanguagesFromEnvironment();
}

std::string GetCurrentLocale() {
    std::vector<std::string> languages = PreferredLanguages();
    return languages.empty() ? std::string("English")
                             : LanguageFolderForPreferredLanguage(languages.front());
}

std::string GetCurrentLocaleString() {
    return GetCurrentLocale();
}

} // namespace hl
