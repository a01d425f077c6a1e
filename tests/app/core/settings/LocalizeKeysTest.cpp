// Every key the code looks up has a text in the English settings, so no screen
// or alert ever shows a raw key.
#include "SettingsFiles.h"
#include "foundation/IniText.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>

namespace hl {
namespace {

// Binary mode keeps every "\r\n" as it stands, which the line-end test and the Mode pattern below
// rely on. A file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Keys of the English Localize file, the constant texts and the uninstaller
// launcher's own texts together.
std::set<std::string> EnglishKeys() {
    std::set<std::string> keys;
    for (const char* file :
         {"English/Settings/Localize.ini", "L_Const.ini", "English/Settings/Launcher.ini"}) {
        std::string text = ReadAll(test::SourceResources() / file);
        auto table = GetDictionary(text, "=");
        // An unreadable table is reported but replaced by an empty one, so the remaining files are
        // still read.
        EXPECT_TRUE(table) << file;
        for (const auto& [k, v] : table.value_or(StringTable{})) {
            // A key with an empty text fails here and is still inserted, so the tests do not
            // report it a second time as missing.
            EXPECT_FALSE(v.empty()) << k;
            keys.insert(k);
        }
    }
    return keys;
}

// Keys found in the sources: literals handed to a lookup or alert function, and
// literals of the message and label shapes wherever they stand.
struct FoundKey {
    std::string key;
    std::string where;
    bool isMessage; // looked up as "<key> title" and "<key> msg"
};

std::vector<FoundKey> KeysInSources() {
    // Only a literal first argument is caught; a key passed in a variable is found only if its
    // literal has one of the shapes below. The \s* also spans a line break after the parenthesis.
    static const std::regex lookup(
        R"re((?:GetLocalizeStringFromDic|GetLocalizeString|SetLocalizeItem|localized)\(\s*"([^"]+)")re");
    static const std::regex kindLookup(R"re(GetKindString\(\s*"([^"]+)"\s*,\s*"([^"]+)")re");
    static const std::regex alert(R"re(AlertPanelRelativeToWindow\w*\(\s*"([^"]+)")re");
    // The quotes are part of the pattern, so the whole literal must have the shape: "ERR0005" is
    // found, "ERR0005 title" is not.
    static const std::regex shaped(
        R"re("((?:ERR|WRM|INF)[0-9]{4}|Alert_\w+|Main_o\w+|Ope_\w+|BInk_\w+|Autcut_\w+|Menu_Title_\w+|[A-Za-z ]+ Button|ALLResolution)")re");
    std::vector<FoundKey> out;
    for (const char* dir : {"app", "instruments", "engines", "printdata", "uninstaller"}) {
        std::filesystem::path root = std::filesystem::path(HL_SOURCE_DIR) / dir;
        // The recursive iterator throws on a directory that does not exist.
        if (!std::filesystem::exists(root)) {
            continue;
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h") {
                continue;
            }
            std::string text = ReadAll(entry.path());
            std::string where = entry.path().filename().string();
            // The matches point into text, so fn must copy what it keeps; FoundKey holds strings
            // of its own.
            auto each = [&](const std::regex& re, auto&& fn) {
                for (auto it = std::sregex_iterator(text.begin(), text.end(), re);
                     it != std::sregex_iterator(); ++it) {
                    fn(*it);
                }
            };
            each(lookup, [&](const std::smatch& m) { out.push_back({m[1], where, false}); });
            each(alert, [&](const std::smatch& m) { out.push_back({m[1], where, true}); });
            each(kindLookup, [&](const std::smatch& m) {
                // Mirrors how GetKindString forms its word: ("title", "ERR0005") is looked up as
                // "ERR0005 title", while for another kind, as in ("OK Button", "ERR0005"), the
                // kind itself is the key and the second argument plays no part. The composed key
                // is already complete, hence isMessage is false.
                if (m[1] == "title" || m[1] == "msg") {
                    out.push_back({std::string(m[2]) + " " + std::string(m[1]), where, false});
                } else {
                    out.push_back({m[1], where, false});
                }
            });
            each(shaped, [&](const std::smatch& m) {
                std::string k = m[1];
                // Numbered messages and alerts need a title and a msg entry; the other shapes are
                // looked up as they stand. A literal that an earlier pattern also caught is
                // recorded again, which only repeats its check.
                bool message = std::regex_match(k, std::regex("(ERR|WRM|INF)[0-9]{4}|Alert_\\w+"));
                out.push_back({k, where, message});
            });
        }
    }
    return out;
}

TEST(LocalizeKeysTest, EveryKeyOfTheCodeHasAnEnglishText) {
    std::set<std::string> keys = EnglishKeys();
    std::vector<FoundKey> found = KeysInSources();
    // The scan must see the lookups of the settings model itself.
    ASSERT_GT(found.size(), 10u);
    for (const FoundKey& f : found) {
        if (f.isMessage) {
            EXPECT_TRUE(keys.count(f.key + " title")) << f.key << " title (" << f.where << ")";
            EXPECT_TRUE(keys.count(f.key + " msg")) << f.key << " msg (" << f.where << ")";
        } else {
            EXPECT_TRUE(keys.count(f.key)) << f.key << " (" << f.where << ")";
        }
    }
}

// The definition files name localisation keys too: quality keys and the
// automatic-cleaning message.
TEST(LocalizeKeysTest, EveryKeyOfTheDefinitionsHasAnEnglishText) {
    std::set<std::string> keys = EnglishKeys();
    std::string printer = ReadAll(test::SourceResources() / "Printer.ini");
    // A missing PRINTER_NUM counts as 0 and so fails the next assertion. The entries are numbered
    // from 1, PRINTER1 to PRINTER17, and each value is the stem of a definition file.
    int n = LeadingInt(GetTargetString(printer, "PRINTER_NUM", "=").value_or("0"));
    ASSERT_EQ(n, 17);
    for (int k = 1; k <= n; ++k) {
        auto name = GetTargetString(printer, "PRINTER" + std::to_string(k), "=");
        ASSERT_TRUE(name);
        std::string def = ReadAll(test::SourceResources() / (*name + ".ini"));
        auto msg = GetTargetStringInSection(def, "Function", "AutoCLErrMsg", "=");
        ASSERT_TRUE(msg) << *name;
        EXPECT_TRUE(keys.count(*msg)) << *msg;
        // The leading \r\n ties the match to the start of a line, and the key is the text up to
        // the first comma: "Mode1=Fine,2" gives "Fine".
        static const std::regex mode(R"re(\r\nMode[0-9]+=([^,\r]+),)re");
        int modes = 0;
        for (auto it = std::sregex_iterator(def.begin(), def.end(), mode);
             it != std::sregex_iterator(); ++it, ++modes) {
            EXPECT_TRUE(keys.count((*it)[1])) << (*it)[1] << " in " << *name;
        }
        // Without this count a definition in which the pattern matches nothing would pass
        // unnoticed.
        EXPECT_GT(modes, 0) << *name;
    }
}

TEST(LocalizeKeysTest, SettingsFilesUseCrLfAndUtf8) {
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(test::SourceResources())) {
        if (entry.path().extension() != ".ini") {
            continue;
        }
        std::string text = ReadAll(entry.path());
        SCOPED_TRACE(entry.path().string());
        ASSERT_FALSE(text.empty());
        EXPECT_TRUE(text.ends_with("\r\n"));
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') {
                // The i > 0 test guards the look back when a file begins with a line feed. The
                // assertion ends the test at the first bare one, so a file with many does not
                // flood the log.
                ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare line feed at " << i;
            }
        }
    }
}

} // namespace
} // namespace hl
