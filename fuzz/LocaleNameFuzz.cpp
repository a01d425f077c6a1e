// Locale names come from the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) and from Qt: any
// text must give nothing or a preferred-language entry, and an entry read as a locale name must
// give itself again.
#include "settings/Language.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const auto entry = hl::PreferredLanguageFromLocaleName(name);
    if (!entry) {
        return 0;
    }
    // An entry names a language: not empty, no encoding or modifier.
    if (entry->empty() || entry->find_first_of(".@") != std::string::npos) {
        std::abort();
    }
    // ("C_X" gives the language "C", which as a whole name is the C locale, so gives nothing.)
    const bool cLocale = *entry == "C" || *entry == "POSIX";
    if (!cLocale && hl::PreferredLanguageFromLocaleName(*entry) != entry) {
        std::abort();
    }
    (void)hl::LanguageFolderForPreferredLanguage(*entry);
    return 0;
}
