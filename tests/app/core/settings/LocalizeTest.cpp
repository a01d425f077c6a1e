/*
 * Checks how a lookup word is formed from a kind and a key and then resolved: first through the
 * optional bundle, then through the table, and if neither has a text the word itself is the
 * answer. A missing text therefore shows up as its key rather than as an empty string.
 */
#include "settings/Localize.h"

#include <gtest/gtest.h>

namespace hl {
namespace {

Value Table(std::initializer_list<std::pair<const char*, const char*>> entries) {
    Value t = Value::dictionary();
    for (const auto& [k, v] : entries) {
        t[k] = v;
    }
    return t;
}

struct KindCase {
    // Becomes the last part of the test's name, so it must be unique and hold only characters that
    // GoogleTest accepts there.
    const char* name;
    // Without a kind the key alone is the lookup word.
    std::optional<const char*> kind;
    const char* key;
    bool withTable;
    const char* expected;
};

class GetKindStringTest : public ::testing::TestWithParam<KindCase> {};

// Kind "title" with key "ERR0005" makes the word "ERR0005 title", which the table answers with
// "Printer Error". Kind "OK Button" is the word by itself and the key is ignored.
TEST_P(GetKindStringTest, AnswersTheTableEntryOrTheLookupWord) {
    const KindCase& c = GetParam();
    Value table = Table({{"ERR0005 title", "Printer Error"},
                         {"ERR0005 msg", "Check the printer."},
                         {"OK Button", "OK"},
                         {"BInk_Photo", "Photo Black"}});
    std::optional<std::string_view> kind;
    if (c.kind) {
        kind = *c.kind;
    }
    EXPECT_EQ(GetKindString(kind, c.key, c.withTable ? &table : nullptr), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetKindStringTest,
    ::testing::Values(KindCase{"Title", "title", "ERR0005", true, "Printer Error"},
                      KindCase{"Msg", "msg", "ERR0005", true, "Check the printer."},
                      KindCase{"TitleMissing", "title", "ERR0099", true, "ERR0099 title"},
                      KindCase{"OtherKindIsTheWord", "OK Button", "ERR0005", true, "OK"},
                      KindCase{"OtherKindMissing", "YES Button", "ERR0005", true, "YES Button"},
                      KindCase{"NoKind", std::nullopt, "BInk_Photo", true, "Photo Black"},
                      KindCase{"NoTable", "title", "ERR0005", false, "ERR0005 title"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LocalizeTest, BundleAnswerIsLookedUpInTheTable) {
    // The bundle turns the word into another key, which the table then resolves.
    LocalizeBundle bundle(StringTable{{"ERR0005 title", "Bundle_Title"}, {"Plain", "FromBundle"}});
    Value table = Table({{"Bundle_Title", "Resolved"}});
    // "ERR0005 title" becomes "Bundle_Title" in the bundle, and the table turns that into
    // "Resolved". "Plain" stops at the bundle's answer, as the table has no "FromBundle".
    EXPECT_EQ(GetKindString("title", "ERR0005", &table, &bundle), "Resolved");
    EXPECT_EQ(GetLocalizeStringFromDic("Plain", &table, &bundle), "FromBundle");
    EXPECT_EQ(GetLocalizeStringFromDic("Plain", nullptr, &bundle), "FromBundle");
}

TEST(LocalizeTest, GetLocalizeStringUsesTheKeyAsKind) {
    Value table = Table({{"title", "T"}, {"Label", "L"}});
    // With the key "title" the word becomes "title title"; any other key is the word.
    EXPECT_EQ(GetLocalizeString("title", &table), "title title");
    EXPECT_EQ(GetLocalizeString("Label", &table), "L");
}

// A number under the key counts as no entry, so the word comes back and not "5".
TEST(LocalizeTest, NonTextEntryIsNotAnAnswer) {
    Value table = Value::dictionary();
    table["Key"] = 5;
    EXPECT_EQ(GetLocalizeStringFromDic("Key", &table), "Key");
}

// The parts are joined by underscores, with none at the end when the second is absent. An
// underscore that begins the action name is kept, hence the double one.
TEST(LocalizeTest, MenuActionKey) {
    EXPECT_EQ(MenuActionKey("exitAction", "Main"), "Menu_Action_exitAction_Main");
    EXPECT_EQ(MenuActionKey("exitAction", std::nullopt), "Menu_Action_exitAction");
    EXPECT_EQ(MenuActionKey("_AppleService", std::nullopt), "Menu_Action__AppleService");
}

} // namespace
} // namespace hl
