// The texts of every language folder read as an operator's texts: every key of the
// English table is there with the same value markers, no value is a key or a word
// made of key parts, no value holds a bracketed stand-in, no sentence of the wizard
// serves two of its steps, mnemonics are marked once and differ within a window, and
// every help page is written out.
#include "SettingsFiles.h"
#include "foundation/IniText.h"
#include "foundation/SafeFiles.h"
#include "settings/Localize.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace hl {
namespace {

struct LanguageTable {
    std::string language;
    StringTable texts;
};

std::optional<StringTable> ReadTable(const std::filesystem::path& file) {
    const auto bytes = ReadRegularFile(file, kAnyFileSize);
    if (!bytes) {
        return std::nullopt;
    }
    const std::string text(bytes->begin(), bytes->end());
    return GetDictionary(text, "=");
}

// Every language folder of the resources that has a Localize file, English first.
std::vector<LanguageTable> LanguageTables() {
    std::vector<LanguageTable> out;
    for (const auto& entry : std::filesystem::directory_iterator(test::SourceResources())) {
        const std::filesystem::path file = entry.path() / "Settings" / "Localize.ini";
        if (!entry.is_directory() || !std::filesystem::is_regular_file(file)) {
            continue;
        }
        auto table = ReadTable(file);
        EXPECT_TRUE(table) << file;
        out.push_back({entry.path().filename().string(), table.value_or(StringTable{})});
    }
    std::sort(out.begin(), out.end(), [](const LanguageTable& a, const LanguageTable& b) {
        return a.language < b.language;
    });
    std::stable_partition(out.begin(), out.end(),
                          [](const LanguageTable& t) { return t.language == "English"; });
    return out;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The parts a key is written in, lower case: "Main_oCfgTextInformationIndexConfLabel"
// gives main, o, cfg, text, information, index, conf, label; "ALLResolution" all,
// resolution; "Main_oWizTabMeasurementText_i1_dtp20" ... i, 1, dtp, 20.
std::set<std::string> KeyParts(std::string_view key) {
    std::set<std::string> parts;
    std::string part;
    auto flush = [&] {
        if (!part.empty()) {
            parts.insert(Lower(part));
            part.clear();
        }
    };
    auto isUpper = [](char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; };
    auto isLower = [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; };
    auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    for (std::size_t i = 0; i < key.size(); ++i) {
        const char c = key[i];
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            flush();
            continue;
        }
        if (!part.empty()) {
            const char p = part.back();
            const bool next = i + 1 < key.size();
            if ((isLower(p) && isUpper(c)) || (isDigit(p) != isDigit(c)) ||
                (isUpper(p) && isUpper(c) && next && isLower(key[i + 1]))) {
                flush();
            }
        }
        part += c;
    }
    flush();
    return parts;
}

// The words of a value written in Latin letters and digits, lower case.
std::vector<std::string> LatinWords(std::string_view value) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : value) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty()) {
        words.push_back(word);
    }
    return words;
}

// The short forms the keys are written in, which are words of no language.
constexpr std::array<std::string_view, 16> kKeyShortForms = {
    "calib", "pday",       "mday",      "conf",    "cfg",  "wiz",  "prf",  "prc",
    "prg",   "autcut",     "selial",    "infomation", "microweeb", "drytime", "bink", "meas"};

// Why a value reads as a key rather than a text, or none. `table` is the whole
// table, whose keys no value may repeat. A mnemonic mark is not part of the text.
std::optional<std::string> KeyLikeReason(std::string_view key, std::string_view marked,
                                         const StringTable& table) {
    const std::string shown = WithoutMnemonic(marked);
    const std::string_view value = shown;
    if (value == key || table.count(std::string(value)) != 0) {
        return "the value is a key";
    }
    // The name of an environment variable (capitals, digits and underscores) is what the
    // operator types as it stands; no key is written so.
    static const std::regex variable("\\b[A-Z][A-Z0-9]*(_[A-Z0-9]+)+\\b");
    if (std::regex_replace(std::string(value), variable, "").find('_') != std::string::npos) {
        return "an identifier with an underscore";
    }
    static const std::regex glued("[a-z][0-9]|[0-9][a-z]");
    const std::string text(value);
    if (std::regex_search(text, glued)) {
        return "letters and digits glued into an identifier";
    }
    const std::vector<std::string> words = LatinWords(value);
    for (const std::string& w : words) {
        if (std::find(kKeyShortForms.begin(), kKeyShortForms.end(), w) != kKeyShortForms.end()) {
            return "the short form \"" + w + "\" of a key";
        }
    }
    const std::set<std::string> parts = KeyParts(key);
    const bool onlyKeyParts =
        std::all_of(words.begin(), words.end(), [&](const std::string& w) { return parts.count(w); });
    // Only several words count: a one-word label ("Paper") is often its key's last part.
    if (words.size() >= 2 && onlyKeyParts) {
        return "only the parts of its key";
    }
    return std::nullopt;
}

// Why a value holds a bracketed stand-in, or none: square, curly or angle
// brackets, an empty or ellipsis group, or a round group made of the key's own
// parts ("(lino white)") or of key-like words ("(dtp70 black)").
std::optional<std::string> PlaceholderReason(std::string_view key, std::string_view value,
                                             const StringTable& table) {
    for (std::string_view open : {"[", "{", "<", "\u3010", "\uFF3B"}) {
        if (value.find(open) != std::string_view::npos) {
            return "a bracket \"" + std::string(open) + "\"";
        }
    }
    static const std::regex round("(?:\\(|\xEF\xBC\x88)([^()]*?)(?:\\)|\xEF\xBC\x89)");
    const std::string text(value);
    const std::set<std::string> parts = KeyParts(key);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), round);
         it != std::sregex_iterator(); ++it) {
        const std::string inside = (*it)[1];
        const std::vector<std::string> words = LatinWords(inside);
        if (inside.find_first_not_of(" .\xE2\x80\xA6") == std::string::npos) {
            return "an empty group \"" + it->str() + "\"";
        }
        if (words.size() >= 2 && std::all_of(words.begin(), words.end(), [&](const std::string& w) {
                return parts.count(w) != 0;
            })) {
            return "the key's parts in \"" + it->str() + "\"";
        }
        if (auto why = KeyLikeReason(key, inside, table)) {
            return *why + " in \"" + it->str() + "\"";
        }
        for (const std::string& w : words) {
            if (w == "todo" || w == "tbd" || w == "xxx") {
                return "a to-do mark in \"" + it->str() + "\"";
            }
        }
    }
    return std::nullopt;
}

// The wizard step whose page shows a key's text (the steps as the wizard numbers
// them; "intro" for the explanation beside every step), or none for other keys.
std::optional<std::string> WizardStepOf(std::string_view key) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kSteps = {{
        {"Main_oWizExplainText", "intro"},
        {"Main_oWizTabPrinterText", "0 printer"},
        {"Main_oWizTabCalibText", "1 instrument"},
        {"Main_oWizTabColorText", "2 paper"},
        {"Main_oWizTabConditionText", "3 conditions"},
        {"Main_oWizTabPrintText", "4 print"},
        {"Main_oWizTabWaitText", "5 drying"},
        {"Main_oWizTabMeasurementText", "6 measurement"},
        {"Main_SpectroScan", "6 measurement"},
        {"Main_oWizTabApplyText", "7 apply"},
        {"Main_oWizConfirmResult", "7 apply"},
    }};
    for (const auto& [prefix, step] : kSteps) {
        if (key.starts_with(prefix)) {
            return std::string(step);
        }
    }
    if (key.starts_with("Main_oWizTab") && !key.starts_with("Main_oWizTable")) {
        return std::string(); // a step text of no known step: refused by the caller
    }
    return std::nullopt;
}

// The sentences of a text, and the clauses a colon or semicolon sets apart in them,
// trimmed, with the value markers left in.
std::vector<std::string> SentenceParts(std::string_view value) {
    std::vector<std::string> out;
    std::string current;
    auto flush = [&] {
        const auto first = current.find_first_not_of(' ');
        if (first != std::string::npos) {
            out.push_back(current.substr(first, current.find_last_not_of(' ') - first + 1));
        }
        current.clear();
    };
    // 。！？：；
    static constexpr std::array<std::string_view, 5> kWideEnds = {
        "\xE3\x80\x82", "\xEF\xBC\x81", "\xEF\xBC\x9F", "\xEF\xBC\x9A", "\xEF\xBC\x9B"};
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        current += c;
        const bool latinEnd = (c == '.' || c == '!' || c == '?' || c == ':' || c == ';') &&
                              (i + 1 == value.size() || value[i + 1] == ' ');
        if (latinEnd) {
            flush();
            continue;
        }
        for (std::string_view mark : kWideEnds) {
            if (value.substr(i).starts_with(mark)) {
                current += value.substr(i + 1, mark.size() - 1);
                i += mark.size() - 1;
                flush();
                break;
            }
        }
    }
    flush();
    return out;
}

// The "%s" and "%@" markers of a value, in order: the screens fill them in order; then the
// numbered markers ("%1", "%2"), sorted, as a language may put them in another order.
std::string Markers(std::string_view value) {
    std::string out;
    std::string numbered;
    for (std::size_t i = 0; i + 1 < value.size(); ++i) {
        if (value[i] == '%' && (value[i + 1] == 's' || value[i + 1] == '@')) {
            out += value.substr(i, 2);
            ++i;
        } else if (value[i] == '%' && value[i + 1] >= '1' && value[i + 1] <= '9') {
            numbered += value[i + 1];
            ++i;
        }
    }
    std::sort(numbered.begin(), numbered.end());
    return out + (numbered.empty() ? "" : " %" + numbered);
}

// The rules themselves, on texts seen in unfinished tables and on real ones.
TEST(LocalizeTextsTest, RulesTellKeyLikeValuesFromTexts) {
    const StringTable table = {{"OK Button", "OK"}, {"Main_oManLabelCalib", "x"}};
    struct Case {
        std::string_view key;
        std::string_view value;
        bool keyLike;
        bool placeholder;
    };
    constexpr std::array<Case, 27> kCases = {{
        {"Main_oManLabelCalib", "Calib", true, false},
        {"Main_oCfgTextInformationIndexPday", "Pday", true, false},
        {"Main_oCfgTextInformationIndexConfLabel", "Conf Label", true, false},
        {"Main_oCfgTextInformationIndexAccuracy_bad", "Accuracy bad", true, false},
        {"Main_oCfgLabelNozzleExplanation", "Nozzle Explanation", true, false},
        {"Main_oCfgButtonMesApply", "Mes Apply", true, false},
        {"Main_oComLabelEdit2", "Edit2", true, false},
        {"Main_oWizButtonNext_Print", "Next Print", true, false},
        {"Main_oWizTextBar_New", "Bar New", true, false},
        {"Main_oWizLabelWizardBarText", "Wizard Bar Text", true, false},
        {"Some_key", "Main_oManLabelCalib", true, false},
        {"Some_key", "Some_key", true, false},
        {"Main_oWizTabMeasurementText_lino_white", "Measure it (lino white).", false, true},
        {"Main_oWizTabMeasurementText_dtp70_black", "Measure it (dtp70 black).", true, true},
        {"Main_oWizTabCalibText", "Choose the instrument [text].", false, true},
        {"Main_oWizTabCalibText", "Choose the instrument ( ).", false, true},
        {"Def OK Button", "OK", false, false},
        {"Cancel Button", "Cancel", false, false},
        {"Main_oManButtonPrint", "Print", false, false},
        {"Main_oManButtonPrint", "&Print", false, false},
        {"Main_oComButtonOk", "OK(&O)", false, false},
        {"Main_oWizButtonNext_Print", "&Next Print", true, false},
        {"Main_oCfgLabelPrinter", "Printer", false, false},
        {"Quality_SuperFine", "Super Fine (2880 x 1440 dpi)", false, false},
        {"PrintSize_A3Plus", "A3+", false, false},
        {"Alert_dataFolder msg", "Start it with HUELEDGER_ROOT set to the folder.", false, false},
        {"Alert_dataFolder msg", "Start it with HUELEDGER_root set.", true, false},
    }};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.key) + "=" + std::string(c.value));
        EXPECT_EQ(KeyLikeReason(c.key, c.value, table).has_value(), c.keyLike);
        EXPECT_EQ(PlaceholderReason(c.key, c.value, table).has_value(), c.placeholder);
    }
    EXPECT_EQ(WithoutMnemonic("&Next"), "Next");
    EXPECT_EQ(WithoutMnemonic("OK(&O)"), "OK");
    EXPECT_EQ(WithoutMnemonic("Ink && &paper"), "Ink & paper");
    EXPECT_EQ(SentenceParts("Paper: load it; then print. 次へ。戻る"),
              (std::vector<std::string>{"Paper:", "load it;", "then print.", "次へ。", "戻る"}));
}

TEST(LocalizeTextsTest, EveryLanguageHasEveryEnglishKeyWithItsMarkers) {
    const std::vector<LanguageTable> tables = LanguageTables();
    ASSERT_EQ(tables.size(), 11u);
    ASSERT_EQ(tables.front().language, "English");
    const StringTable& english = tables.front().texts;
    ASSERT_GT(english.size(), 400u);
    for (const LanguageTable& t : tables) {
        SCOPED_TRACE(t.language);
        for (const auto& [key, value] : english) {
            const auto it = t.texts.find(key);
            ASSERT_NE(it, t.texts.end()) << key;
            EXPECT_FALSE(it->second.empty()) << key;
            EXPECT_EQ(Markers(it->second), Markers(value)) << key;
        }
        EXPECT_EQ(t.texts.size(), english.size());
    }
}

TEST(LocalizeTextsTest, NoValueIsAKeyOrAKeyLikeWord) {
    for (const LanguageTable& t : LanguageTables()) {
        for (const auto& [key, value] : t.texts) {
            if (auto why = KeyLikeReason(key, value, t.texts)) {
                ADD_FAILURE() << t.language << ": " << key << "=" << value << ": " << *why;
            }
        }
    }
}

TEST(LocalizeTextsTest, NoValueHoldsABracketedPlaceholder) {
    for (const LanguageTable& t : LanguageTables()) {
        for (const auto& [key, value] : t.texts) {
            if (auto why = PlaceholderReason(key, value, t.texts)) {
                ADD_FAILURE() << t.language << ": " << key << "=" << value << ": " << *why;
            }
        }
    }
}

// A sentence on two steps tells the operator nothing about either; the create and
// confirm forms of one step may share one.
TEST(LocalizeTextsTest, NoWizardSentenceServesTwoSteps) {
    for (const LanguageTable& t : LanguageTables()) {
        std::map<std::string, std::map<std::string, std::string>> stepsOfSentence;
        for (const auto& [key, value] : t.texts) {
            const std::optional<std::string> step = WizardStepOf(key);
            if (!step) {
                continue;
            }
            EXPECT_FALSE(step->empty()) << t.language << ": " << key << " is on no known step";
            for (const std::string& sentence : SentenceParts(value)) {
                stepsOfSentence[sentence].emplace(*step, key);
            }
        }
        for (const auto& [sentence, steps] : stepsOfSentence) {
            if (steps.size() > 1) {
                std::string keys;
                for (const auto& [step, key] : steps) {
                    keys += " " + key;
                }
                ADD_FAILURE() << t.language << ": \"" << sentence << "\" on several steps:" << keys;
            }
        }
    }
}

// The mnemonic of a text: the character after its one "&" (ASCII letters in lower case), or
// none. "&&" stands for an "&" and marks nothing.
std::optional<std::string> Mnemonic(std::string_view value) {
    for (std::size_t at = value.find('&'); at != std::string_view::npos;
         at = value.find('&', at + 2)) {
        if (at + 1 < value.size() && value[at + 1] != '&') {
            const unsigned char first = static_cast<unsigned char>(value[at + 1]);
            const std::size_t length = first < 0x80 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
            std::string mark(value.substr(at + 1, length));
            if (first < 0x80) {
                mark[0] = static_cast<char>(std::tolower(first));
            }
            return mark;
        }
    }
    return std::nullopt;
}

// A text marks one mnemonic or none: one "&" before a letter or digit ("&Next", "Ü&ber",
// "次へ(&N)", the East Asian form naming a Latin letter), and it marks one in every language
// exactly where the English text does.
TEST(LocalizeTextsTest, MnemonicsAreOneMarkOnALetter) {
    EXPECT_EQ(Mnemonic("&Next"), "n");
    EXPECT_EQ(Mnemonic("Ü&ber"), "b");
    EXPECT_EQ(Mnemonic("Datei ö&ffnen…"), "f");
    EXPECT_EQ(Mnemonic("É&dition"), "d");
    EXPECT_EQ(Mnemonic("次へ(&N)"), "n");
    EXPECT_EQ(Mnemonic("Ink && paper"), std::nullopt);
    EXPECT_EQ(Mnemonic("Next"), std::nullopt);
    const std::vector<LanguageTable> tables = LanguageTables();
    ASSERT_FALSE(tables.empty());
    const StringTable& english = tables.front().texts;
    static const std::regex eastAsian("\\(&[A-Z]\\)(…)?$");
    for (const LanguageTable& t : tables) {
        const bool latin = t.language != "Japanese" && t.language != "ko" &&
                           !t.language.starts_with("zh_");
        for (const auto& [key, value] : t.texts) {
            SCOPED_TRACE(t.language + ": " + key + "=" + value);
            const std::size_t marks = std::count(value.begin(), value.end(), '&');
            const auto englishValue = english.find(key);
            ASSERT_NE(englishValue, english.end());
            EXPECT_EQ(Mnemonic(value).has_value(), Mnemonic(englishValue->second).has_value());
            if (marks == 0) {
                continue;
            }
            EXPECT_EQ(marks, 1u);
            const std::size_t at = value.find('&');
            ASSERT_LT(at + 1, value.size());
            const unsigned char next = static_cast<unsigned char>(value[at + 1]);
            EXPECT_TRUE(next >= 0x80 || std::isalnum(next)) << "a mark before no letter";
            if (!latin) {
                EXPECT_TRUE(std::regex_search(value, eastAsian)) << "not the \"(&X)\" form";
            }
        }
    }
}

// The controls one window shows together, each as the texts it shows in turn (the wizard's
// Next button names the step's action), and the menu titles of the main window beside them.
struct MnemonicWindow {
    const char* name;
    std::vector<std::vector<const char*>> controls;
};

std::vector<MnemonicWindow> MnemonicWindows() {
    const std::vector<const char*> file = {"Menu_Title_File"};
    const std::vector<const char*> edit = {"Menu_Title_Edit"};
    const std::vector<const char*> help = {"Menu_Title_Help"};
    return {
        {"home",
         {file, edit, help,
          {"Main_oHomeButtonCreateWizard_New"}, {"Main_oHomeButtonCreateWizard_Continue"},
          {"Main_oHomeButtonCheckWizard_New"}, {"Main_oHomeButtonCheckWizard_Continue"},
          {"Main_oHomeButtonCreateManual"}, {"Main_oHomeButtonCheckManual"},
          {"Main_oHomeButtonConfig"}, {"Main_oHomeButtonRemote"}, {"Main_oHomeButtonExit"}}},
        {"wizard",
         {file, edit, help, {"Main_oWizButtonBack"}, {"Main_oWizButtonHelp"},
          {"Main_oWizButtonHome"}, {"Main_oWizButtonInit"}, {"Main_oWizButtonQuit"},
          {"Main_oWizButtonNext", "Main_oWizButtonNext_Print", "Main_oWizButtonNext_Measurement",
           "Main_oWizButtonNext_File", "Main_oWizButtonNext_Apply", "Main_oWizButtonNext_Confirm",
           "Main_oWizButtonNext_Save"}}},
        {"manual",
         {file, edit, help, {"Main_oManButtonPrint"},
          {"Main_oManButtonMeasurement", "Main_oManButtonNext_Measurement", "Main_oManButtonNext_File"},
          {"Main_oManButtonApply"}, {"Main_oManButtonOutputChart"}, {"Main_oManButtonQuit"},
          {"Main_oManButtonHome"}, {"Main_oManButtonManual"}, {"Main_oManButtonConfig"},
          {"Main_oManButtonRemote"}}},
        {"remote",
         {file, edit, help, {"Main_oCenButtonChoose"},
          {"Main_oCenButtonMeasurement", "Main_oCenButtonFile"}, {"Main_oCenButtonQuit"},
          {"Main_oCenButtonHome"}, {"Main_oCenButtonManual"}, {"Main_oCenButtonConfig"},
          {"Main_oCenButtonRemote"}}},
        {"configuration",
         {file, edit, help, {"Main_oCfgButtonQuit"}, {"Main_oCfgButtonHome"},
          {"Main_oCfgButtonManual"}, {"Main_oCfgButtonConfig"}, {"Main_oCfgButtonRemote"},
          {"Main_oCfgButtonSearch"}, {"Main_oCfgButtonMesApply"}, {"Main_oCfgButtonDelete"},
          {"Main_oCfgButtonRead"}, {"Main_oCfgButtonWrite"}, {"Main_oCfgButtonComment"},
          {"Main_oCfgLabelNozzle"}, {"Main_oCfgLabelCleaning"}}},
        {"comment sheet", {{"Main_oComButtonOk"}, {"Main_oComButtonCancel"}}},
        {"name sheet", {{"Main_oMesButtonOk"}, {"Main_oMesButtonCancel"}}},
        {"preferences",
         {{"Main_oPrfButtonOk"}, {"Main_oPrfButtonCancel"}, {"Main_oPrfButtonReset"}}},
        {"processing sheet", {{"Main_oPrcButtonCancel"}}},
        {"progress sheet", {{"Main_oPrgButtonCancel"}}},
        {"File menu", {{"Menu_Action_exitAction"}}},
        {"Edit menu", {{"Menu_Action_setPreferences"}}},
        {"Help menu", {{"Menu_Action_helpAction_help"}, {"Menu_Action_showAbout"}}},
    };
}

// In every language, every control of those windows has a mnemonic and no two controls of a
// window share one, whichever of its texts each shows.
TEST(LocalizeTextsTest, NoTwoButtonsOfAWindowShareAMnemonic) {
    for (const LanguageTable& t : LanguageTables()) {
        for (const MnemonicWindow& w : MnemonicWindows()) {
            SCOPED_TRACE(t.language + ", " + w.name);
            std::map<std::string, std::string> keyOfMnemonic;
            for (const std::vector<const char*>& control : w.controls) {
                std::map<std::string, std::string> mine;
                for (const char* key : control) {
                    const auto value = t.texts.find(key);
                    ASSERT_NE(value, t.texts.end()) << key;
                    const std::optional<std::string> mark = Mnemonic(value->second);
                    ASSERT_TRUE(mark) << key << "=" << value->second << " has no mnemonic";
                    if (const auto other = keyOfMnemonic.find(*mark); other != keyOfMnemonic.end()) {
                        ADD_FAILURE() << key << "=" << value->second << " and " << other->second
                                      << " share \"" << *mark << "\"";
                    }
                    mine.emplace(*mark, key);
                }
                keyOfMnemonic.insert(mine.begin(), mine.end());
            }
        }
    }
}

// The wizard's texts that send the operator Home name its Home button as the button reads, in
// every language.
TEST(LocalizeTextsTest, TheWizardsTextsNameItsHomeButton) {
    for (const LanguageTable& t : LanguageTables()) {
        SCOPED_TRACE(t.language);
        const auto home = t.texts.find("Main_oWizButtonHome");
        ASSERT_NE(home, t.texts.end());
        const std::string shown = WithoutMnemonic(home->second);
        for (const char* key : {"Main_oWizTabApplyText_applied", "Main_oWizTabWaitText"}) {
            const auto text = t.texts.find(key);
            ASSERT_NE(text, t.texts.end()) << key;
            EXPECT_NE(text->second.find(shown), std::string::npos)
                << key << "=" << text->second << " does not name \"" << shown << "\"";
        }
    }
}

// Every help page the help keys name is written out in every language folder: a
// title of its own, more than a line of text, and links that lead to pages there.
TEST(LocalizeTextsTest, EveryHelpPageIsAuthoredAndItsLinksLead) {
    const std::optional<StringTable> manual = ReadTable(test::SourceResources() / "Manual.ini");
    ASSERT_TRUE(manual);
    ASSERT_EQ(manual->size(), 19u);
    static const std::regex title("<title>([^<]+)</title>");
    static const std::regex tag("<[^>]*>");
    static const std::regex link("href=\"([^\"]+)\"");
    for (const LanguageTable& t : LanguageTables()) {
        const std::filesystem::path folder = test::SourceResources() / t.language / "MANUAL";
        std::map<std::string, std::string> pageOfTitle;
        for (const auto& [key, file] : *manual) {
            const std::filesystem::path page =
                folder / (std::filesystem::path(file).stem().string() + ".htm");
            SCOPED_TRACE(page.string());
            const auto bytes = ReadRegularFile(page, kAnyFileSize);
            ASSERT_TRUE(bytes);
            const std::string html(bytes->begin(), bytes->end());
            std::smatch m;
            ASSERT_TRUE(std::regex_search(html, m, title));
            const auto [other, fresh] = pageOfTitle.emplace(m[1], key);
            EXPECT_TRUE(fresh) << "the title of " << other->second;
            EXPECT_GT(std::regex_replace(html, tag, "").size(), 300u);
            for (auto it = std::sregex_iterator(html.begin(), html.end(), link);
                 it != std::sregex_iterator(); ++it) {
                EXPECT_TRUE(std::filesystem::is_regular_file(folder / (*it)[1].str()))
                    << (*it)[1];
            }
        }
    }
}

} // namespace
} // namespace hl
