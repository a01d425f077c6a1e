/*
 * Checks the road from a locale name through a preferred language entry to a folder name: one test
 * for each of the two mappings, then both together through GetCurrentLocale. The entries come from
 * process-wide state, either the environment variables or a provider function that takes their
 * place. The tests that touch this state set it before they ask and clear it when they end.
 */
#include "settings/Language.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace hl {
namespace {

// The match is exact, so separator and spaces count: "zh_TW" and "zh-Hant" give zh_TW, while
// "zh-TW" and "ja " fall back to English.
TEST(LanguageTest, PreferredLanguageToFolder) {
    struct Case {
        const char* entry;
        const char* folder;
    };
    const Case cases[] = {
        {"en", "English"},       {"ja", "Japanese"},   {"fr", "French"},     {"de", "German"},
        {"nl", "Dutch"},         {"it", "Italian"},    {"es", "Spanish"},    {"pt", "Portuguese"},
        {"pt-PT", "Portuguese"}, {"ko", "ko"},         {"zh_CN", "zh_CN"},   {"zh-Hans", "zh_CN"},
        {"zh_TW", "zh_TW"},      {"zh-Hant", "zh_TW"}, {"pt-BR", "English"}, {"en-GB", "English"},
        {"EN", "English"},       {"ja ", "English"},   {"sv", "English"},    {"", "English"},
        {"zh", "English"},       {"zh-TW", "English"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LanguageFolderForPreferredLanguage(c.entry), c.folder) << c.entry;
    }
}

// The territory stays only where it matters: "pt_PT" keeps it, "zh_HK" joins zh_TW, and "pt_BR"
// shrinks to "pt", which the first mapping sends to Portuguese.
TEST(LanguageTest, LocaleNamesBecomeEntries) {
    struct Case {
        const char* name;
        std::optional<std::string> entry;
    };
    const Case cases[] = {
        {"ja_JP.UTF-8", "ja"},     {"de_DE@euro", "de"},       {"pt_PT.UTF-8", "pt-PT"},
        {"pt_BR", "pt"},           {"zh_CN.GB18030", "zh_CN"}, {"zh_SG", "zh_CN"},
        {"zh_TW.Big5", "zh_TW"},   {"zh_HK", "zh_TW"},         {"zh-Hans-CN", "zh-Hans"},
        {"zh-Hant-TW", "zh-Hant"}, {"pt-PT", "pt-PT"},         {"en-US", "en"},
        {"ko_KR.UTF-8", "ko"},     {"C", std::nullopt},        {"POSIX", std::nullopt},
        {"C.UTF-8", std::nullopt}, {"", std::nullopt},          {"_US.UTF-8", std::nullopt},
        {"-Hans", std::nullopt},   {"_", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PreferredLanguageFromLocaleName(c.name), c.entry) << c.name;
    }
}

// The environment road and the folder mapping together.
TEST(LanguageTest, EnvironmentChoosesTheFolder) {
    struct Case {
        const char* language;
        const char* lang;
        const char* folder;
    };
    const Case cases[] = {
        {"", "ja_JP.UTF-8", "Japanese"},
        {"pt_PT:en", "en_US.UTF-8", "Portuguese"},
        {"", "zh_TW.UTF-8", "zh_TW"},
        {"", "sv_SE.UTF-8", "English"},
        {"", "C", "English"},
        {"fr_CA:de", "", "French"},
        {"_JP:ja_JP", "", "Japanese"}, // a name without a language is passed over
    };
    SetPreferredLanguagesProvider(nullptr);
    for (const Case& c : cases) {
        setenv("LANGUAGE", c.language, 1);
        // Both variables outrank LANG in the POSIX order, so a value from the host would decide in
        // place of the case's own.
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(GetCurrentLocale(), c.folder) << c.language << " / " << c.lang;
    }
    unsetenv("LANGUAGE");
    unsetenv("LANG");
}

TEST(LanguageTest, ProviderReplacesTheEnvironment) {
    SetPreferredLanguagesProvider([] { return std::vector<std::string>{"zh-Hant", "en"}; });
    EXPECT_EQ(GetCurrentLocaleString(), "zh_TW");
    SetPreferredLanguagesProvider([] { return std::vector<std::string>{}; });
    EXPECT_EQ(GetCurrentLocale(), "English");
    // The provider outlives the test that sets it; left in place it would answer for later tests
    // in the process.
    SetPreferredLanguagesProvider(nullptr);
}

} // namespace
} // namespace hl
