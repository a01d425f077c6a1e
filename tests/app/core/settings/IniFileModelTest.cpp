/*
 * Tests the model that reads the program's .ini files and answers questions about printers, media,
 * qualities and calibration indexes. SettingsFixture runs the loaders on the sample resources or
 * on a scratch folder; DefinitionFixture writes a small definition for a printer called T1. A test
 * first loads the files, then merges the names a printer reports, and then asks, because lookups
 * by media name find nothing before the merge. The languages provider is shared by the whole
 * program, so the fixture sets it before and clears it after each test. The last test reads and
 * merges from several threads at once.
 */
#include "settings/IniFileModel.h"

#include "SettingsFiles.h"
#include "settings/Alerts.h"
#include "settings/Language.h"
#include "settings/Settings.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace hl {
namespace {

using test::CopyResources;
using test::ScratchDir;
using test::WriteBytes;
using test::WriteLines;

// Accepts both list shapes the model uses: an array, or a dictionary with the keys "0", "1", "2"
// and so on. The second is read up to the first missing number, so entries behind a gap are not
// seen. A value of another kind gives an empty list.
std::vector<std::string> Texts(const Value& v) {
    std::vector<std::string> out;
    if (const Array* a = v.asArray()) {
        for (const Value& e : *a) {
            out.emplace_back(e.toText());
        }
    } else if (v.isDictionary()) {
        for (std::size_t i = 0; const Value* e = v.find(std::to_string(i)); ++i) {
            out.emplace_back(e->toText());
        }
    }
    return out;
}

// Reads arrays alone; a dictionary list or a null value gives an empty result, which a test must
// not mistake for an empty array.
std::vector<std::int64_t> Ints(const Value& v) {
    std::vector<std::int64_t> out;
    if (const Array* a = v.asArray()) {
        for (const Value& e : *a) {
            out.push_back(e.toInt());
        }
    }
    return out;
}

// The merge input naming every media "Media <open-API id>" and every paper source
// "Source <id>" / feed "Feed <id>", as a printer of the model would report them.
Value ReportEverything(const IniFileModel& model, const std::string& name) {
    // The name must be one of a loaded definition, since the result is used without a check.
    ValuePtr def = model.getPrinterDriverIniDic(name);
    Value lists = Value::dictionary();
    lists["media"] = Value::array();
    lists["papersource"] = Value::array();
    lists["feedsource"] = Value::array();
    for (std::size_t i = 0; const Value* m = def->find("media")->find(std::to_string(i)); ++i) {
        std::string id(m->find("media_id")->find("openapi_id")->toText());
        Value e = Value::dictionary();
        // The report carries the id as a number, so leading zeros are lost: "012" would be
        // reported as 12. An id that does not start with a number would make stoi throw and fail
        // the test.
        e["MediaID"] = std::stoi(id);
        e["MediaName"] = "Media " + id;
        lists["media"].append(e);
    }
    // Sources and feeds are numbered alike from 1 to 3 but go into separate lists, so the same
    // number can name a sheet source in one and a roll feed in the other.
    for (int id = 1; id <= 3; ++id) {
        Value p = Value::dictionary();
        p["abs_papaersource_id"] = id;
        p["papaersource_name"] = "Source " + std::to_string(id);
        lists["papersource"].append(p);
        Value f = Value::dictionary();
        f["FeedSourceID"] = id;
        f["FeedSourceName"] = "Feed " + std::to_string(id);
        lists["feedsource"].append(f);
    }
    // The outer dictionary is keyed by the model name, which is how the merge knows the definition
    // the lists belong to.
    Value input = Value::dictionary();
    input[name] = lists;
    return input;
}

// Gives each test a new model with English as the language, and collects what the model logs so
// that a test can check for banners.
class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetPreferredLanguagesProvider([] { return std::vector<std::string>{"en"}; });
        model.setLogSink([this](std::string_view line) { log.emplace_back(line); });
    }
    // The provider would otherwise keep deciding the language for later tests, whatever fixture
    // they use.
    void TearDown() override { SetPreferredLanguagesProvider(nullptr); }

    // Runs the launch's loaders in order; answers the definition loader's result.
    CoreCode LoadAll(const std::filesystem::path& folder) {
        // The folder comes first because the loaders look for their files in it. The constants are
        // loaded after the localized texts, which they override, and the definitions after the
        // printer list, which names the files to read. The inner checks are EXPECT and not ASSERT,
        // since an ASSERT can't be used in a function that returns a value.
        model.setResourcesFolder(folder);
        EXPECT_EQ(model.setLocalizeIniDic(), kCoreOK);
        EXPECT_EQ(model.setLConstIniDic(), kCoreOK);
        EXPECT_EQ(model.setPrinterIniDic(), kCoreOK);
        EXPECT_EQ(model.setSettingsIniDic(), kCoreOK);
        EXPECT_EQ(model.setManualIniDic(), kCoreOK);
        // Cleared here so that what it holds afterwards comes from this load alone.
        missing.clear();
        return model.setPrinterDriverIniDic(missing);
    }
    void ReportAll() {
        // The names are copied out by Texts before the first merge, so the loop does not depend on
        // the model's list while the model is being updated.
        for (const std::string& name : Texts(*model.getPrinterIniDic())) {
            model.updatePrinterDriverIniDic(ReportEverything(model, name));
        }
    }
    // Answers the key itself when the table has no text for it, so a failed lookup shows up as the
    // key in the test's message.
    std::string L(std::string_view key) {
        return GetLocalizeStringFromDic(key, model.getLocalizeIniDic().get());
    }

    IniFileModel model;
    std::vector<std::string> log;
    std::string missing;
};

// ---- The sample data ----

TEST_F(SettingsFixture, SampleDataLoads) {
    // The calls below use results without null checks, so a failed load has to stop the test here.
    ASSERT_EQ(LoadAll(test::SourceResources()), kCoreOK);
    EXPECT_EQ(missing, "");
    std::vector<std::string> expected;
    for (int m = 1; m <= 17; ++m) {
        // Definitions are named by the model name with the maker prefix, as the engines list it.
        char name[16];
        // Two digits keep the alphabetical order equal to the numeric one: QM02 comes before QM10,
        // while QM2 would come after it. The expected list can therefore be built by counting.
        std::snprintf(name, sizeof name, "MIRAL QM%02d", m);
        expected.emplace_back(name);
    }
    EXPECT_EQ(Texts(*model.getPrinterIniDic()), expected);
    // The fallback of -1 tells an entry that is missing or not a number from a real 0.
    EXPECT_EQ(model.getSettingsIniDic()->find("temperature")->toInt(-1), 0);
    EXPECT_EQ(model.getSettingsIniDic()->find("ope")->toText(), "0");
    EXPECT_EQ(model.getOperationMode(), 0);
    // The mode was asked for just above, so this also shows that mode 0 writes no banner.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(model.getManualIniDic()->find("MANUAL_0000")->toText(), "help0000.html");
    EXPECT_EQ(L("WRM0004 title"), "Printer Definitions Missing");
    // L_Const overrides the Localize text of the same key.
    EXPECT_EQ(L("Tiff_Info_Ver"), "Ver. ");
}

// Every model is coherent with the plug-ins it names and every calibration index
// of it can be described, with a base index that is itself described.
TEST_F(SettingsFixture, SampleDefinitionsAreCoherent) {
    ASSERT_EQ(LoadAll(test::SourceResources()), kCoreOK);
    // Needed before the index checks: a calibration index whose medium has no reported name counts
    // as unknown, and checkCalibIndex would answer 0 for it.
    ReportAll();
    std::set<std::string> engines;
    for (const std::string& name : Texts(*model.getPrinterIniDic())) {
        SCOPED_TRACE(name);
        // Takes what follows the last space, "MIRAL QM01" giving "QM01". A name without a space is
        // kept whole, because npos + 1 wraps round to 0.
        const std::string shortName = name.substr(name.rfind(' ') + 1);
        EXPECT_EQ(model.getHtmwName(name), shortName + "HT");
        auto engine = model.getPrnEngName(name);
        ASSERT_TRUE(engine);
        EXPECT_TRUE(engine->starts_with("PortDrvTL0")) << *engine;
        // The set drops repeats, so the final check counts distinct engines: the 17 sample models
        // share 7 of them.
        engines.insert(*engine);
        EXPECT_EQ(model.getPrinterShortName(name), shortName);
        EXPECT_GE(Ints(model.getInkCodeArray(name)).size(), 4u);
        EXPECT_EQ(model.getAutoCleaningErrMessage(name), L("AutoCL_ErrMsg"));
        Value dic = model.getCalibIndexInkSetDic(name);
        // The index list comes from the definition itself, so an index added to a sample file is
        // tested without a change here.
        std::vector<std::int64_t> indexes = Ints(*dic.find("calib_index"));
        ASSERT_FALSE(indexes.empty());
        for (std::int64_t index : indexes) {
            auto idx = static_cast<std::int32_t>(index);
            ASSERT_EQ(model.checkCalibIndex(name, idx), 1) << index;
            Value d = model.getCalibIndexDicFromPrinterNameAndCalibIndex(name, idx);
            EXPECT_FALSE(d.find("quality")->toText().empty());
            // The base index has the same resolution and ink and is itself described.
            std::int32_t base = model.getBaseCalibIndex(name, idx);
            // 0 is the answer for "no base index". The description below would have no entries for
            // it, so the test stops here.
            ASSERT_NE(base, 0) << index;
            Value b = model.getCalibIndexDicFromPrinterNameAndCalibIndex(name, base);
            EXPECT_EQ(b.find("res_h")->toInt(), d.find("res_h")->toInt());
            EXPECT_EQ(b.find("ink_info")->toInt(), d.find("ink_info")->toInt());
            // A choice of media, quality and ink finds an index of the same target.
            auto again = model.getCalibIndex(
                name, d.find("media_name")->toText(), d.find("quality")->toText(),
                static_cast<std::int32_t>(d.find("ink_info")->toInt()));
            // The index found may differ from the one started with, since several entries can fit
            // the same choice. That is why the resolutions are compared and not the index numbers.
            ASSERT_TRUE(again);
            EXPECT_EQ(model.getCalibIndexDicFromPrinterNameAndCalibIndex(name, *again)
                          .find("res_h")
                          ->toInt(),
                      d.find("res_h")->toInt());
        }
        Value apply = *model.getPrinterDriverIniDic(name)->find("apply_calibindex");
        // Each pair joins an index with "super" set to its counterpart without it, and the lookup
        // goes from the first to the second. Both ends must be described, or the find below has no
        // entry to read.
        for (std::size_t i = 0; const Value* pair = apply.find(std::to_string(i)); ++i) {
            auto on = static_cast<std::int32_t>(pair->find("super_on_calib_index")->toInt());
            EXPECT_EQ(
                model.getCalibIndexDicFromPrinterNameAndCalibIndex(name, on).find("super")->toInt(),
                1);
            auto off = model.getApplyOtherCalibIndexFromPrinterNameCalibIndex(name, on);
            ASSERT_TRUE(off);
            EXPECT_EQ(model.getCalibIndexDicFromPrinterNameAndCalibIndex(name, *off)
                          .find("super")
                          ->toInt(),
                      0);
        }
    }
    EXPECT_EQ(engines.size(), 7u);
}

// ---- Loader results ----

TEST_F(SettingsFixture, MissingDefinitionFileTakesTheWarningPath) {
    ScratchDir folder{"hl-settings"};
    CopyResources(folder);
    std::filesystem::remove(folder.path() / "MIRAL QM07.ini");
    // One missing file is not fatal: the other 16 definitions are loaded and the result code tells
    // the caller to warn.
    ASSERT_EQ(LoadAll(folder.path()), kSettingsSomeMissing);
    EXPECT_EQ(missing, "MIRAL QM07\n");
    std::vector<std::string> list = Texts(*model.getPrinterIniDic());
    EXPECT_EQ(list.size(), 16u);
    EXPECT_EQ(std::find(list.begin(), list.end(), "MIRAL QM07"), list.end());
    // The list closes up after the removal. Position 6 held QM07 before and now holds QM08, so no
    // position is left empty.
    EXPECT_EQ(list[6], "MIRAL QM08");
    EXPECT_EQ(model.getPrinterDriverIniDic("MIRAL QM07"), nullptr);

    // The launch shows "WRM0004" with the list of missing files as its message.
    auto presenter = std::make_shared<ScriptedAlertPresenter>();
    SetAlertPresenter(presenter);
    // The file list goes in as the replacement message, with one name and a line end for each
    // file, while the title is still looked up by the key.
    CriticalAlertPanelRelativeToWindowOkAddSubMsg("WRM0004", missing,
                                                  model.getLocalizeIniDic().get());
    // Taken out before the checks, since a failing ASSERT returns at once and would leave the
    // presenter installed. The local share keeps its records readable.
    SetAlertPresenter(nullptr);
    ASSERT_EQ(presenter->shown().size(), 1u);
    EXPECT_EQ(presenter->shown()[0].title, "Printer Definitions Missing");
    EXPECT_EQ(presenter->shown()[0].message, "MIRAL QM07\n");
}

TEST_F(SettingsFixture, NoDefinitionFileRead) {
    ScratchDir folder{"hl-settings"};
    WriteLines(folder, "Printer.ini", {"PRINTER_NUM=2", "PRINTER1=XA", "PRINTER2=XB"});
    model.setResourcesFolder(folder.path());
    ASSERT_EQ(model.setPrinterIniDic(), kCoreOK);
    // With no definition read at all the result is kSettingsMissing, not kSettingsSomeMissing, and
    // the printer list keeps both names. When some are read, as in the test above, the missing
    // ones are dropped from it.
    EXPECT_EQ(model.setPrinterDriverIniDic(missing), kSettingsMissing);
    EXPECT_EQ(missing, "XA\nXB\n");
    EXPECT_EQ(Texts(*model.getPrinterIniDic()), (std::vector<std::string>{"XA", "XB"}));

    WriteLines(folder, "Printer.ini", {"PRINTER_NUM=0"});
    ASSERT_EQ(model.setPrinterIniDic(), kCoreOK);
    missing.clear();
    // An empty printer list is answered like a list without any readable file: nothing loaded is a
    // failure even when no file can be named as missing.
    EXPECT_EQ(model.setPrinterDriverIniDic(missing), kSettingsMissing);
    EXPECT_EQ(missing, "");
}

TEST_F(SettingsFixture, MissingFilesAnswerMinusOne) {
    ScratchDir folder{"hl-settings"};
    model.setResourcesFolder(folder.path());
    // The folder exists but is empty. Each of these loaders reports its missing file by the result
    // code and writes nothing to the log, as the last check shows.
    EXPECT_EQ(model.setLocalizeIniDic(), kSettingsMissing);
    EXPECT_EQ(model.setLConstIniDic(), kSettingsMissing);
    EXPECT_EQ(model.setPrinterIniDic(), kSettingsMissing);
    EXPECT_EQ(model.setSettingsIniDic(), kSettingsMissing);
    EXPECT_EQ(model.setManualIniDic(), kSettingsMissing);
    // Without the Settings file the operation mode is not read at all.
    EXPECT_EQ(model.getSettingsIniDic()->find("ope"), nullptr);
    // The Operation file is optional.
    EXPECT_EQ(model.setOperationIni(), kCoreOK);
    // With no file the loader still writes the entry "ope", so later readers find "0" and need not
    // deal with an absent key.
    EXPECT_EQ(model.getSettingsIniDic()->find("ope")->toText(), "0");
    EXPECT_EQ(model.getOperationMode(), 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(SettingsFixture, UnreadableLocalizeFile) {
    ScratchDir folder{"hl-settings"};
    // Valid lines, but a byte sequence that is not UTF-8 makes the whole file no text.
    WriteBytes(folder, "English/Settings/Localize.ini", "OK Button=OK\r\nBad=\xC3\x28\r\n");
    model.setResourcesFolder(folder.path());
    // The file was found, so the loader answers kCoreOK although it gained no texts from it. Even
    // the good first line is lost, and "OK Button" is then shown as its own key.
    EXPECT_EQ(model.setLocalizeIniDic(), kCoreOK);
    EXPECT_EQ(model.getLocalizeIniDic()->size(), 0u);
    EXPECT_EQ(L("OK Button"), "OK Button");

    WriteBytes(folder, "English/Settings/Localize.ini", "OK Button=Fine\r\n");
    // Loading again on the same model takes the repaired file, so the earlier failure leaves
    // nothing behind.
    EXPECT_EQ(model.setLocalizeIniDic(), kCoreOK);
    EXPECT_EQ(L("OK Button"), "Fine");
}

TEST_F(SettingsFixture, LanguageFolderChoosesThePerLanguageFiles) {
    ScratchDir folder{"hl-settings"};
    // Each file holds its folder's name, so the looked-up text tells which folder was read. Just
    // one folder has a Settings file.
    WriteLines(folder, "English/Settings/Localize.ini", {"Which=English"});
    WriteLines(folder, "Portuguese/Settings/Localize.ini", {"Which=Portuguese"});
    WriteLines(folder, "zh_TW/Settings/Localize.ini", {"Which=zh_TW"});
    WriteLines(folder, "Portuguese/Settings/Settings.ini", {"Temparature=1"});
    struct Case {
        const char* language;
        const char* which;
        CoreCode result;
    };
    const Case cases[] = {{"pt-PT", "Portuguese", kCoreOK},
                          {"zh-Hant", "zh_TW", kCoreOK},
                          {"sv", "English", kCoreOK},
                          {"ja", nullptr, kSettingsMissing}};
    for (const Case& c : cases) {
        // A new model for each case: with a shared one, the "ja" case could still answer from the
        // table loaded before.
        IniFileModel m;
        m.setResourcesFolder(folder.path());
        std::string lang = c.language;
        SetPreferredLanguagesProvider([lang] { return std::vector<std::string>{lang}; });
        // No fall-back to English when the mapped folder lacks the file.
        EXPECT_EQ(m.setLocalizeIniDic(), c.result) << c.language;
        // The missing Japanese file leaves no table to look in, so that case checks the result
        // code alone.
        if (c.which) {
            EXPECT_EQ(GetLocalizeStringFromDic("Which", m.getLocalizeIniDic().get()), c.which);
        }
    }
    IniFileModel m;
    m.setResourcesFolder(folder.path());
    // "pt" and "pt-PT" lead to the same folder. The file spells the key "Temparature", and the
    // model answers it under "temperature".
    SetPreferredLanguagesProvider([] { return std::vector<std::string>{"pt"}; });
    EXPECT_EQ(m.setSettingsIniDic(), kCoreOK);
    EXPECT_EQ(m.getSettingsIniDic()->find("temperature")->toInt(), 1);
}

TEST_F(SettingsFixture, EveryLanguageFolderHasItsFiles) {
    // The names are folders, not language codes. Since a missing file has no fall-back to English,
    // a gap in one folder would leave that language without its texts or settings.
    for (const char* lang : {"English", "Japanese", "French", "German", "Dutch", "Italian",
                             "Spanish", "Portuguese", "ko", "zh_CN", "zh_TW"}) {
        for (const char* file : {"Localize.ini", "Settings.ini"}) {
            EXPECT_TRUE(std::filesystem::is_regular_file(test::SourceResources() / lang /
                                                         "Settings" / file))
                << lang << "/" << file;
        }
        EXPECT_TRUE(std::filesystem::is_regular_file(test::SourceResources() / lang / "MANUAL" /
                                                     "help0000.htm"));
    }
}

TEST_F(SettingsFixture, PrinterListIsSortedWithoutRegardToCase) {
    ScratchDir folder{"hl-settings"};
    WriteLines(folder, "Printer.ini", {"PRINTER_NUM=3", "PRINTER1=b", "PRINTER2=C", "PRINTER3=a"});
    model.setResourcesFolder(folder.path());
    ASSERT_EQ(model.setPrinterIniDic(), kCoreOK);
    // Compared by character code, "C" would come before "a" and "b"; without regard to case it
    // comes last.
    EXPECT_EQ(Texts(*model.getPrinterIniDic()), (std::vector<std::string>{"a", "b", "C"}));
    // A gap in the numbering leaves the list dense.
    WriteLines(folder, "Printer.ini", {"PRINTER_NUM=3", "PRINTER1=b", "PRINTER3=a"});
    ASSERT_EQ(model.setPrinterIniDic(), kCoreOK);
    EXPECT_EQ(Texts(*model.getPrinterIniDic()), (std::vector<std::string>{"a", "b"}));
    // The missing second name makes no empty entry: size and contents both show two.
    EXPECT_EQ(model.getPrinterIniDic()->size(), 2u);
    // A damaged count is capped at the file's lines: before, two billion names were looked up.
    WriteLines(folder, "Printer.ini", {"PRINTER_NUM=2000000000", "PRINTER1=b", "PRINTER2=a"});
    ASSERT_EQ(model.setPrinterIniDic(), kCoreOK);
    EXPECT_EQ(Texts(*model.getPrinterIniDic()), (std::vector<std::string>{"a", "b"}));
}

TEST_F(SettingsFixture, LConstOverridesLocalize) {
    ScratchDir folder{"hl-settings"};
    // "A" stands in both files and "B" in one, which shows that the constants are laid over the
    // localized table and do not replace it.
    WriteLines(folder, "English/Settings/Localize.ini", {"A=from localize", "B=only localize"});
    WriteLines(folder, "L_Const.ini", {"A=from constants"});
    model.setResourcesFolder(folder.path());
    ASSERT_EQ(model.setLocalizeIniDic(), kCoreOK);
    ASSERT_EQ(model.setLConstIniDic(), kCoreOK);
    EXPECT_EQ(L("A"), "from constants");
    EXPECT_EQ(L("B"), "only localize");
}

// ---- Operation mode ----

TEST_F(SettingsFixture, OperationModeCodes) {
    struct Case {
        const char* ope; // null: no Operation file
        std::int32_t mode;
        const char* banner;
        const char* suffix;
        bool keepsMaintenanceDates;
    };
    // The code must match exactly. "t" fails by its case, "T " by its trailing space and "U3"
    // because no such mode exists; all three fall back to mode 0, as a missing file does.
    const Case cases[] = {
        {nullptr, 0, nullptr, "", true},
        {"0", 0, nullptr, "", true},
        {"U", 1, "*** UI Demo Mode ***", "", false},
        {"U2", 2, "*** UI Demo Mode 2 ***", "", false},
        {"T", 3, "*** Output Tiff Mode ***", "(Output TIFF Charts)", false},
        {"M", 4, "*** Output Measure Mode ***", "(Output Measurement)", false},
        {"C", 5, "*** CID Mode ***", "(Colour ID)", true},
        {"D", 6, "*** Design Mode ***", "(Design)", true},
        {"t", 0, nullptr, "", true},
        {"T ", 0, nullptr, "", true},
        {"U3", 0, nullptr, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ope ? c.ope : "(no file)");
        ScratchDir folder{"hl-settings"};
        CopyResources(folder);
        // The copied resources may bring their own Operation file, which would hide the case
        // without one.
        std::filesystem::remove(folder.path() / "Operation.ini");
        if (c.ope) {
            // Written as raw bytes so that the trailing space of "T " reaches the model unchanged.
            WriteBytes(folder, "Operation.ini", std::string("OPE=") + c.ope + "\r\n");
        }
        IniFileModel m;
        std::vector<std::string> lines;
        m.setLogSink([&](std::string_view line) { lines.emplace_back(line); });
        m.setResourcesFolder(folder.path());
        ASSERT_EQ(m.setLocalizeIniDic(), kCoreOK);
        // This call also reads the operation mode. It must follow the writing of Operation.ini,
        // and no separate setOperationIni call is needed.
        ASSERT_EQ(m.setSettingsIniDic(), kCoreOK);
        EXPECT_EQ(m.getOperationMode(), c.mode);
        EXPECT_EQ(m.getOperationModeString(), c.suffix);
        // Modes 1 to 4, the demo and output modes, do not keep the dates; 0, 5 and 6 do.
        EXPECT_EQ(KeepsMaintenanceDates(c.mode), c.keepsMaintenanceDates);
        // The mode and its suffix were each asked for once above, which gives two equal banner
        // lines.
        if (c.banner) {
            // Logged on every query.
            EXPECT_EQ(lines, (std::vector<std::string>{c.banner, c.banner}));
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
}

// ---- Definition files ----

// A small definition; `extra` lines are spliced in before the media sections.
std::string Definition(std::string_view function, std::string_view media, std::string_view sources,
                       std::string_view calib) {
    // The shared head has values chosen for their edge cases: an empty field in InkCode, a
    // cleaning level of 300 for an 8-bit entry and a code of 70000 for a 16-bit one.
    std::string t = "[Module]\r\nPrnEngName=PortDrvTL02\r\nHTMWName=T1HT\r\n"
                    "[Information]\r\nCode=70000\r\n"
                    "[Ink]\r\nInkCode=1,,3\r\nHeadCL=10,300\r\n"
                    "[Function]\r\nShortPrinterName=T1\r\n";
    // This must come first: the head ends inside [Function], so the given lines still belong to
    // that section. The later parts open sections of their own.
    t.append(function);
    t.append(media);
    t.append(sources);
    t.append(calib);
    return t;
}

// Adds a scratch folder with the single printer T1. Tests write a definition with Load, name its
// media and sources with Report, and then ask the model.
class DefinitionFixture : public SettingsFixture {
protected:
    // Can be called again in one test: the files are overwritten and all loaders run anew, as the
    // loops over cases rely on. The texts are loaded before the definition because it names its
    // qualities by key, and "Q_Fine" is answered as "Fine". A failing ASSERT leaves Load but not
    // the test that called it.
    void Load(const std::string& definition) {
        WriteLines(folder, "English/Settings/Localize.ini",
                   {"Q_Fine=Fine", "Q_Speed=Speed", "Q_Super=Super", "ALLResolution=All",
                    "BInk_Photo=Photo", "BInk_Mat=Matte", "Autcut_On=On", "Autcut_Off=Off"});
        WriteLines(folder, "Printer.ini", {"PRINTER_NUM=1", "PRINTER1=T1"});
        WriteBytes(folder, "T1.ini", definition);
        model.setResourcesFolder(folder.path());
        ASSERT_EQ(model.setLocalizeIniDic(), kCoreOK);
        ASSERT_EQ(model.setPrinterIniDic(), kCoreOK);
        ASSERT_EQ(model.setPrinterDriverIniDic(missing), kCoreOK);
    }
    const Value& Def() {
        // The member keeps the snapshot alive while the caller uses the reference. The next call
        // replaces it, so a reference from an earlier Def() must not be used after that.
        keep = model.getPrinterDriverIniDic("T1");
        return *keep;
    }
    void Report(std::initializer_list<std::pair<int, const char*>> media,
                std::initializer_list<std::pair<int, const char*>> sources = {},
                std::initializer_list<std::pair<int, const char*>> feeds = {},
                const char* modelName = "T1") {
        Value lists = Value::dictionary();
        // The media list is there even when empty, while the source and feed lists come into being
        // with their first entry. A report without sources therefore has no such keys.
        lists["media"] = Value::array();
        for (auto [id, name] : media) {
            Value e = Value::dictionary();
            e["MediaID"] = id;
            e["MediaName"] = name;
            lists["media"].append(e);
        }
        for (auto [id, name] : sources) {
            Value e = Value::dictionary();
            e["abs_papaersource_id"] = id;
            e["papaersource_name"] = name;
            lists["papersource"].append(e);
        }
        for (auto [id, name] : feeds) {
            Value e = Value::dictionary();
            e["FeedSourceID"] = id;
            e["FeedSourceName"] = name;
            lists["feedsource"].append(e);
        }
        Value input = Value::dictionary();
        input[modelName] = lists;
        model.updatePrinterDriverIniDic(input);
    }

    ScratchDir folder{"hl-settings"};
    ValuePtr keep;
};

// Three media. The last field of MediaID is the id that reports are matched by: 12, 40 and 012.
// SupportBKInk is 2 for both black inks, 1 for matte and 0 for photo. Media 1 and 2 share the base
// 40, and media 3 is its own base.
const char* kTwoMedia = "[MEDIA TYPE]\r\nMediaTypeNum=3\r\n"
                        "[Media1]\r\nMediaID=2,12,MA,12\r\nSupportBKInk=2\r\nModeNum=2\r\n"
                        "Mode1=Q_Fine,1440,720,0\r\nMode2=Q_Speed,720,720,0\r\n"
                        "BaseMediaID=MB,40\r\nCorrectThreshold=3,5,2,4\r\n"
                        "[Media2]\r\nMediaID=4,13,MB,40\r\nSupportBKInk=1\r\nModeNum=1\r\n"
                        "Mode1=Q_Fine,1440,720,0\r\nBaseMediaID=MB,40\r\n"
                        "CorrectThreshold=4,6,3,5\r\nPaperDiffColor=2.5\r\n"
                        "[Media3]\r\nMediaID=7,61,MC,012\r\nSupportBKInk=0\r\nModeNum=1\r\n"
                        "Mode1=Q_Fine,1440,720,0\r\nBaseMediaID=MC,012\r\n";
// The second field holds the source's id, then come the roll flag and the paper path. "P3F7" is
// feed 7 on source 3, and "XP4" has a letter in front that must be dropped.
const char* kSources = "[PAPER SOURCE]\r\nPaperSourceNum=3\r\n"
                       "PaperSource1=S1,P2,0,1\r\nPaperSource2=S2,P3F7,1,3\r\n"
                       "PaperSource3=S3,XP4,0,2\r\n";
// An entry starts with the index, the medium's code and id, and the two resolutions; the ink set
// is the second number after those, 0 for photo and 1 for matte. Two gaps matter to the tests:
// medium 12 has 720 by 720 with photo black alone, and base medium 40 has no photo entry.
const char* kCalib = "[CalibIndex]\r\nCalibIndexNum=5\r\n"
                     "CalibIndex1=100,MA,12,1440,720,0,0,1,0\r\n"
                     "CalibIndex2=101,MA,12,1440,720,0,1,1,0\r\n"
                     "CalibIndex3=110,MA,12,720,720,0,0,0,0\r\n"
                     "CalibIndex4=201,MB,40,1440,720,0,1,1,0\r\n"
                     "CalibIndex5=300,MC,012,1440,720,0,0,1,0\r\n"
                     "[ApplyCalibIndex]\r\nApplyCalibIndexNum=1\r\nApplyCalibIndex1=101,100\r\n";

TEST_F(DefinitionFixture, FileBecomesTheDefinitionDictionary) {
    Load(Definition("FuncFlag=1,0,1,1,0,1\r\nAutoCLErrMsg=Q_Fine\r\nColorIDNum=300\r\n", kTwoMedia,
                    kSources, kCalib));
    const Value& d = Def();
    // Numbers read as text give blanks, so this line shows how the codes are stored, and the next
    // one reads their values. "1,,3" gives two entries: the empty field is skipped and not counted
    // as 0.
    EXPECT_EQ(Texts(*d.find("ink")->find("ink_code")), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(Ints(model.getInkCodeArray("T1")), (std::vector<std::int64_t>{1, 3}));
    // Cleaning levels and the colour-ID length are unsigned 8-bit.
    EXPECT_EQ(Ints(model.getHeadCleaningArray("T1")), (std::vector<std::int64_t>{10, 44}));
    // 300 is cut to its low eight bits, 300 - 256 = 44, like the second cleaning level above.
    EXPECT_EQ(model.getFunctionColorIDNum("T1"), 44);
    EXPECT_TRUE(model.getAutoCleaningArray("T1").asArray()->empty());
    // The code is cut to sixteen bits in the same way: 70000 - 65536 = 4464.
    EXPECT_EQ(model.getRCode("T1"), static_cast<std::uint16_t>(70000));
    // The six flags of FuncFlag are taken by position, 1,0,1,1,0,1 from ink_shake to paper_width.
    // A mixture of ones and zeros makes most swaps of two positions show up.
    Value flags = model.getFunctionFlagDic("T1");
    EXPECT_EQ(flags.find("ink_shake")->toInt(), 1);
    EXPECT_EQ(flags.find("platen_gap")->toInt(), 0);
    EXPECT_EQ(flags.find("head_cleaning")->toInt(), 1);
    EXPECT_EQ(flags.find("auto_cleaning")->toInt(), 1);
    EXPECT_EQ(flags.find("user_paper")->toInt(), 0);
    EXPECT_EQ(flags.find("paper_width")->toInt(), 1);
    // The file gives a text key, not the message; "Q_Fine" is used here because Load writes a text
    // for it.
    EXPECT_EQ(model.getAutoCleaningErrMessage("T1"), "Fine");
    // Defaults of absent keys.
    EXPECT_EQ(d.find("function")->find("confirm_range"), nullptr);
    // The default of 1.15 comes from the query, as the dictionary has no entry for the range. An
    // absent margin, in contrast, is stored as 0.
    EXPECT_DOUBLE_EQ(model.getFunctionConfirmRange("T1"), 1.15);
    EXPECT_EQ(model.getFunctionBkInkChange("T1"), 0);
    EXPECT_EQ(model.getFunctionNozzleCheck("T1"), 0);
    EXPECT_EQ(d.find("margin")->find("margin_top")->toInt(-1), 0);
    EXPECT_EQ(Texts(*d.find("environment")->find("temperature_1")).size(), 0u);
    const Value& media0 = *d.find("media")->find("0");
    EXPECT_EQ(media0.find("media_id")->find("roll_id")->toText(), "12");
    EXPECT_EQ(media0.find("mode")->find("1")->find("quality")->toText(), "Speed");
    EXPECT_EQ(media0.find("base_id")->toText(), "40");
    EXPECT_EQ(d.find("apply_calibindex")->find("0")->find("super_off_calib_index")->toInt(), 100);
}

TEST_F(DefinitionFixture, ConfirmRangeAndThresholds) {
    Load(Definition("ConfirmRange=0.85\r\n", kTwoMedia, kSources, kCalib));
    // The thresholds are asked for by media name, so the names have to be merged first.
    Report({{12, "Glossy"}, {40, "Matte"}});
    EXPECT_DOUBLE_EQ(model.getFunctionConfirmRange("T1"), 0.85);
    // The four numbers 3,5,2,4 are in the order paper a, paper b, stand a, stand b.
    Value ct = model.getCorrectThresholdDic("T1", "Glossy");
    EXPECT_EQ(ct.find("ct_paper_a")->toInt(), 3);
    EXPECT_EQ(ct.find("ct_paper_b")->toInt(), 5);
    EXPECT_EQ(ct.find("ct_stand_a")->toInt(), 2);
    EXPECT_EQ(ct.find("ct_stand_b")->toInt(), 4);
    EXPECT_TRUE(model.getCorrectThresholdDic("T1", "Nothing").isNull());
    EXPECT_DOUBLE_EQ(model.getPaperDiffColor("T1", "Matte"), 2.5);
    // This medium is known but its section has no PaperDiffColor, so the answer is 0. An unknown
    // medium's thresholds, above, answer null.
    EXPECT_DOUBLE_EQ(model.getPaperDiffColor("T1", "Glossy"), 0.0);
}

TEST_F(DefinitionFixture, SourceIdsSplitAtTheLastPAndF) {
    Load(Definition("", kTwoMedia, kSources, kCalib));
    const Value& s = *Def().find("papersource");
    struct Case {
        const char* index;
        const char* openApi;
        const char* main; // null: absent
    };
    // "P2" has no feed part and so no main id. "P3F7" splits into the id F7 and the main id P3.
    // "XP4" is cut at its P, which drops the X.
    const Case cases[] = {{"0", "P2", nullptr}, {"1", "F7", "P3"}, {"2", "P4", nullptr}};
    for (const Case& c : cases) {
        const Value& e = *s.find(c.index);
        EXPECT_EQ(e.find("openapi_id")->toText(), c.openApi);
        if (c.main) {
            EXPECT_EQ(e.find("openapi_id_main")->toText(), c.main);
        } else {
            EXPECT_EQ(e.find("openapi_id_main"), nullptr);
        }
    }
    EXPECT_EQ(s.find("1")->find("roll_flag")->toInt(), 1);
    EXPECT_EQ(s.find("1")->find("paperpath_id")->toText(), "3");
    Value paths = model.getPaperPathDic();
    // The path list names a roll by its main id: source 2 appears as P3, not as F7. The engine
    // list below goes the other way round, from an engine to its models.
    EXPECT_EQ(Texts(*paths.find("T1")), (std::vector<std::string>{"P2", "P3", "P4"}));
    Value engines = model.getPrnEngDic();
    EXPECT_EQ(Texts(*engines.find("PortDrvTL02")), (std::vector<std::string>{"T1"}));
}

TEST_F(DefinitionFixture, MergeRules) {
    Load(Definition("", kTwoMedia, kSources, kCalib));
    // Before the first merge the answer is null, not an empty list, so a caller can tell that no
    // names were reported yet.
    EXPECT_TRUE(model.getMediaPopupArray("T1").isNull());
    EXPECT_TRUE(model.getPaperSourcePopupArray("T1").isNull());
    // 12 matches the open-API id "12"; "012" is never matched; the last entry wins.
    Report({{12, "First"}, {12, "Glossy"}, {99, "Other"}}, {{2, "Sheet"}, {3, "Wrong path"}},
           {{7, "Roll 7"}});
    EXPECT_EQ(Texts(model.getMediaPopupArray("T1")), (std::vector<std::string>{"Glossy"}));
    EXPECT_EQ(Texts(model.getPaperSourcePopupArray("T1")),
              (std::vector<std::string>{"Sheet", "Roll 7"}));
    // Feed 7 gave the name to "P3F7". The sheet source reported with id 3 did not, since a source
    // with a feed part takes its name from the feed list.
    EXPECT_EQ(model.getPaperSourceId("T1", "Roll 7"), "F7");
    EXPECT_EQ(model.getPaperSourceName("T1", "F7"), "Roll 7");
    // A roll answers the number of its main id, P3 giving 3. A source without one answers its own,
    // P2 giving 2, and an unknown name gives 0.
    EXPECT_EQ(model.getPaperSourceMainId("T1", "Roll 7"), 3);
    EXPECT_EQ(model.getPaperSourceMainId("T1", "Sheet"), 2);
    EXPECT_EQ(model.getPaperSourceMainId("T1", "Nothing"), 0);
    EXPECT_EQ(model.getPaperSourceId("T1", "Nothing"), std::nullopt);
    // A later merge adds names and removes none; unknown models are skipped.
    Report({{40, "Matte"}}, {}, {}, "T1");
    Report({{12, "Elsewhere"}}, {}, {}, "Unknown");
    EXPECT_EQ(Texts(model.getMediaPopupArray("T1")), (std::vector<std::string>{"Glossy", "Matte"}));
    EXPECT_EQ(model.getMediaId("T1", "Matte"), "40");
    EXPECT_EQ(model.getMediaName("T1", "12"), "Glossy");
    EXPECT_EQ(model.getMediaName("T1", "012"), std::nullopt);
}

TEST_F(DefinitionFixture, UnnamedMediaIsInvisibleButCounts) {
    Load(Definition("", kTwoMedia, kSources, kCalib));
    Report({{12, "Glossy"}});
    // Medium 40 is in the file but was not reported, so queries by name do not find it; an ink set
    // of 0 is the answer for that.
    EXPECT_EQ(model.getMediaInkSet("T1", "Matte"), 0);
    EXPECT_EQ(model.checkCalibIndex("T1", 201), 0);
    EXPECT_EQ(model.getCalibIndexInkSet("T1", 201), 0);
    // The queries ending in FromPrinterDriverIni read the file's entries without asking for a
    // name, so index 201 counts here. An index the file lacks answers -1 as its ink set, which
    // can't be mistaken for 0, photo black.
    EXPECT_EQ(model.checkCalibIndexFromPrinterDriverIni("T1", 201), 1);
    EXPECT_EQ(model.getCalibIndexInkSetFromPrinterDriverIni("T1", 201), 1);
    EXPECT_EQ(model.getCalibIndexInkSetFromPrinterDriverIni("T1", 999), -1);
    // Base indexes: media 1 and 2 share the base 40 (entry 201); media 3's base
    // "012" has entry 300.
    EXPECT_EQ(Ints(model.getBaseCalibIndexArray("T1")), (std::vector<std::int64_t>{201, 300}));
    Value wanted = Value::array();
    wanted.append(201);
    EXPECT_EQ(Texts(model.getMediaNameArrayFromBaseCalibIndex("T1", wanted)),
              (std::vector<std::string>{"Glossy"}));
    // The base of Glossy's index is not described while its base media is unnamed.
    EXPECT_EQ(model.getBaseCalibIndex("T1", 101), 0);
    Report({{40, "Matte"}});
    EXPECT_EQ(model.getBaseCalibIndex("T1", 101), 201);
    // The base must have the same ink set. Index 100 is photo black, and base medium 40 has a
    // matte entry, 201, but no photo one.
    EXPECT_EQ(model.getBaseCalibIndex("T1", 100), 0); // no photo-black entry of the base
    // Medium 40 is its own base, so its index leads back to itself.
    EXPECT_EQ(model.getBaseCalibIndex("T1", 201), 201);
    EXPECT_EQ(Texts(model.getMediaNameArrayFromBaseCalibIndex("T1", wanted)),
              (std::vector<std::string>{"Glossy", "Matte"}));
}

TEST_F(DefinitionFixture, DamagedCountsStopAtTheFilesLines) {
    // Counts far beyond the entries a file can hold (each entry is a line) are capped at its
    // line count; before, "CalibIndexNum=2000000000" made the loader build two billion entries.
    const std::string huge = "2000000000";
    const std::string definition =
        Definition("",
                   "[MEDIA TYPE]\r\nMediaTypeNum=" + huge +
                       "\r\n[Media1]\r\nMediaID=2,12,MA,12\r\nModeNum=" + huge + "\r\n",
                   "[PAPER SOURCE]\r\nPaperSourceNum=" + huge + "\r\n",
                   "[CalibIndex]\r\nCalibIndexNum=" + huge +
                       "\r\nCalibIndex1=100,MA,12,1440,720,0,0,1,0\r\n"
                       "[ApplyCalibIndex]\r\nApplyCalibIndexNum=" +
                       huge + "\r\n");
    Load(definition);
    const Value& d = Def();
    // One more than the number of line ends, since the text ends with one and the empty rest
    // counts as a line. This is the cap for the lists checked below, the modes of a medium
    // included.
    const size_t lines = std::count(definition.begin(), definition.end(), '\n') + 1;
    for (const char* list : {"media", "papersource", "calibindex", "apply_calibindex"}) {
        SCOPED_TRACE(list);
        EXPECT_EQ(d.find(list)->size(), lines);
    }
    EXPECT_EQ(d.find("media")->find("0")->find("mode")->size(), lines);
    // The one real entry is still read correctly; the cap limits the count and leaves the contents
    // alone.
    EXPECT_EQ(d.find("calibindex")->find("0")->intAt("calib_index"), 100);
}

TEST_F(DefinitionFixture, CalibrationIndexDescriptionAndChoice) {
    Load(Definition("", kTwoMedia, kSources, kCalib));
    Report({{12, "Glossy"}, {40, "Matte"}});
    Value d = model.getCalibIndexDicFromPrinterNameAndCalibIndex("T1", 101);
    // The description joins three places: the calibration entry, the medium it belongs to and the
    // mode with the same resolution, which supplies "Fine".
    EXPECT_EQ(d.find("openApi_id")->toText(), "12");
    EXPECT_EQ(d.find("main_id")->toText(), "2");
    EXPECT_EQ(d.find("roll_id")->toText(), "12");
    EXPECT_EQ(d.find("base_id")->toText(), "40");
    EXPECT_EQ(d.find("media_name")->toText(), "Glossy");
    EXPECT_EQ(d.find("quality")->toText(), "Fine");
    EXPECT_EQ(d.find("ink_info")->toInt(), 1);
    EXPECT_EQ(d.find("support_ink")->toInt(), 2);
    EXPECT_EQ(d.find("mike_weeb")->toInt(), 1);
    EXPECT_EQ(model.getCalibIndexInkSet("T1", 101), 1);
    // "Fine" stands for 1440 by 720, for which medium 12 has an entry with either ink, so the ink
    // decides between 101 and 100. "Speed" has the photo entry 110 alone, and matte finds nothing.
    EXPECT_EQ(model.getCalibIndex("T1", "Glossy", "Fine", 1), 101);
    EXPECT_EQ(model.getCalibIndex("T1", "Glossy", "Fine", 0), 100);
    EXPECT_EQ(model.getCalibIndex("T1", "Glossy", "Speed", 1), std::nullopt);
    EXPECT_EQ(model.checkCalibIndexFromItems("T1", "Glossy", "Speed", 0), 1);
    EXPECT_EQ(model.checkCalibIndexFromItems("T1", "Glossy", "Speed", 1), 0);
    EXPECT_EQ(model.getApplyOtherCalibIndexFromPrinterNameCalibIndex("T1", 101), 100);
    // The pair 101,100 is read in one direction: 101 leads to 100, but 100 leads nowhere.
    EXPECT_EQ(model.getApplyOtherCalibIndexFromPrinterNameCalibIndex("T1", 100), std::nullopt);
    Value dic = model.getCalibIndexInkSetDic("T1");
    // Both lists run in step, the ink set at a position belonging to the index there. Index 300 is
    // listed although its medium was never named.
    EXPECT_EQ(Ints(*dic.find("calib_index")), (std::vector<std::int64_t>{100, 101, 110, 201, 300}));
    EXPECT_EQ(Ints(*dic.find("ink_info")), (std::vector<std::int64_t>{0, 1, 0, 1, 0}));
    EXPECT_EQ(model.getInkSetNameFromInkSetNumber(0), "Photo");
    // 0 is photo black, and a number such as 7 answers as matte. In the other direction too, a
    // name that is not the photo text gives 1.
    EXPECT_EQ(model.getInkSetNameFromInkSetNumber(7), "Matte");
    EXPECT_EQ(model.getInkSetNumberFromInkSetName("Photo"), 0);
    EXPECT_EQ(model.getInkSetNumberFromInkSetName("Anything"), 1);
}

TEST_F(DefinitionFixture, ModelThatChangesBlackInkByCleaning) {
    Load(Definition("BkInkChange=1\r\n", kTwoMedia, kSources, kCalib));
    Report({{12, "Glossy"}});
    // The ink set is not compared: the first entry of the mode wins.
    EXPECT_EQ(model.getCalibIndex("T1", "Glossy", "Fine", 1), 100);
    EXPECT_EQ(model.getCalibIndex("T1", "Glossy", "Fine", 0), 100);
    // Even an ink set of 5, which no entry has, finds 110, since it plays no part in the choice
    // for such a model.
    EXPECT_EQ(model.getCalibIndex("T1", "Glossy", "Speed", 5), 110);
    // ... while the check still compares it.
    EXPECT_EQ(model.checkCalibIndexFromItems("T1", "Glossy", "Speed", 1), 0);
    // Both queries are answered from BkInkChange=1; the definition has no line of its own for
    // either.
    EXPECT_EQ(model.isFunctionBkInkChangeCleaning("T1"), 1);
    EXPECT_EQ(model.isFunctionFlagAllPaperDisp("T1"), 1);
}

TEST_F(DefinitionFixture, QualityLookups) {
    Load(Definition("", kTwoMedia, kSources, kCalib));
    // Both media get one name on purpose: the lookups below must settle on the first, and the
    // resolution search has two media to look through.
    Report({{12, "Glossy"}, {40, "Glossy"}});
    EXPECT_EQ(Texts(model.getQualityPopupArray("T1", "Glossy")),
              (std::vector<std::string>{"Fine", "Speed"}));
    EXPECT_TRUE(model.getQualityPopupArray("T1", "None").isNull());
    Value r = model.getQualityResolution("T1", "Glossy", "Speed");
    EXPECT_EQ(r.find("res_h")->toInt(), 720);
    // "All" is the text of ALLResolution and stands for no particular resolution, hence 0 by 0. A
    // quality that is not found gives an empty dictionary instead, with no res_h to read.
    Value all = model.getQualityResolution("T1", "Glossy", "All");
    EXPECT_EQ(all.find("res_h")->toInt(-1), 0);
    EXPECT_EQ(all.find("res_v")->toInt(-1), 0);
    EXPECT_EQ(model.getQualityResolution("T1", "Glossy", "Nope").size(), 0u);
    Value res = Value::dictionary();
    res["res_h"] = 0;
    res["res_v"] = 0;
    res["ex_flg"] = 0;
    // A resolution of 0 by 0 is answered before the model is looked at, so even an unknown model
    // gives "All".
    EXPECT_EQ(model.getQualityName("NoSuchModel", "x", res), "All");
    res["res_h"] = 1440;
    res["res_v"] = 720;
    EXPECT_EQ(model.getQualityName("T1", "Glossy", res), "Fine");
    // The low sixteen bits of 0x10000 are 0, so it equals the mode's flag of 0.
    res["ex_flg"] = 0x10000; // compared as unsigned 16-bit
    EXPECT_EQ(model.getQualityName("T1", "Glossy", res), "Fine");
    res["res_h"] = 2880;
    EXPECT_EQ(model.getQualityName("T1", "Glossy", res), std::nullopt);
}

// Two media reported under one name: the quality searches go on with the second
// when the first has no fitting mode; the other media queries stop at the first.
TEST_F(DefinitionFixture, QualitySearchGoesOnWithLaterMediaOfTheSameName) {
    const char* media = "[MEDIA TYPE]\r\nMediaTypeNum=2\r\n"
                        "[Media1]\r\nMediaID=2,12,MA,12\r\nSupportBKInk=0\r\nModeNum=1\r\n"
                        "Mode1=Q_Fine,1440,720,0\r\nBaseMediaID=MA,12\r\n"
                        "[Media2]\r\nMediaID=4,13,MB,40\r\nSupportBKInk=1\r\nModeNum=1\r\n"
                        "Mode1=Q_Speed,720,720,0\r\nBaseMediaID=MB,40\r\n";
    Load(Definition("", media, "", ""));
    Report({{12, "Same"}, {40, "Same"}});
    // "Speed" exists in the second medium alone, so finding 720 proves that the search went past
    // the first.
    Value speed = model.getQualityResolution("T1", "Same", "Speed");
    ASSERT_NE(speed.find("res_h"), nullptr);
    EXPECT_EQ(speed.find("res_h")->toInt(), 720);
    Value res = Value::dictionary();
    res["res_h"] = 720;
    res["res_v"] = 720;
    res["ex_flg"] = 0;
    EXPECT_EQ(model.getQualityName("T1", "Same", res), "Speed");
    // The pop-up shows the first medium's modes, so "Speed" is missing here although the searches
    // above find it.
    EXPECT_EQ(Texts(model.getQualityPopupArray("T1", "Same")), (std::vector<std::string>{"Fine"}));
    EXPECT_EQ(model.getMediaId("T1", "Same"), "12");
    EXPECT_EQ(model.getMediaInkSet("T1", "Same"), 0);
}

TEST_F(DefinitionFixture, BlackInkPopups) {
    struct Case {
        const char* function;
        const char* media;
        std::uint16_t needBoth;
        std::int32_t printerInk;
        std::vector<std::string> expected;
        bool asksPrinter = false; // the printer named by the model argument is asked
    };
    // The printer is asked in one situation: the medium takes both inks, the caller does not need
    // both, and the model has no BkInkChange=3. In the other cases the answer follows from the
    // file or the arguments.
    const std::vector<Case> cases = {
        {"", "Glossy", 0, 0, {"Photo"}, true},    // both supported, photo loaded
        {"", "Glossy", 0, 1, {"Matte"}, true},    // both supported, matte loaded
        {"", "Glossy", 1, 1, {"Matte", "Photo"}}, // need both
        {"BkInkChange=3\r\n", "Glossy", 0, 0, {"Matte", "Photo"}},
        {"", "Matte", 0, 0, {"Matte"}},
        {"", "Plain", 1, 1, {"Photo"}},
        {"", "Unknown", 0, 1, {"Photo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + c.media);
        // Loading again in each round drops the names merged in the last one, so the report has to
        // follow each load.
        Load(Definition(c.function, kTwoMedia, kSources, kCalib));
        Report({{12, "Glossy"}, {40, "Matte"}, {7, "Plain"}});
        // A new variable for each case, so a printer asked in an earlier round can't be taken for
        // one asked in this one.
        std::string asked;
        model.setPrinterInkSetProvider([&](std::string_view printer) {
            asked = printer;
            return c.printerInk;
        });
        EXPECT_EQ(Texts(model.getBlackInkPopupArray("T1", c.media, c.needBoth)), c.expected);
        EXPECT_EQ(asked, c.asksPrinter ? "T1" : "");
    }
}

// The limits a definition sets on a medium: a mode it does not offer with one black ink has no
// calibration index for that ink (so the pop-ups, which list the qualities with an index for the
// chosen ink, leave it out), and "NoPaperSource" names the paper sources it cannot be printed
// from. A medium without them offers every mode with both inks on every source.
TEST_F(DefinitionFixture, MediaLimitsByBlackInkAndPaperSource) {
    const char* media = "[MEDIA TYPE]\r\nMediaTypeNum=2\r\n"
                        "[Media1]\r\nMediaID=2,12,MA,12\r\nSupportBKInk=2\r\nModeNum=2\r\n"
                        "Mode1=Q_Speed,720,720,0\r\nMode2=Q_Fine,1440,720,0\r\n"
                        "BaseMediaID=MA,12\r\n"
                        "[Media2]\r\nMediaID=4,13,MB,40\r\nSupportBKInk=2\r\n"
                        "NoPaperSource=P1,P3F2\r\nModeNum=2\r\n"
                        "Mode1=Q_Speed,720,720,0\r\nMode2=Q_Fine,1440,720,0\r\n"
                        "BaseMediaID=MB,40\r\n";
    const char* sources = "[PAPER SOURCE]\r\nPaperSourceNum=4\r\n"
                          "PaperSource1=S1,P1,0,1\r\nPaperSource2=S2,P2,0,2\r\n"
                          "PaperSource3=S3,P3F1,1,3\r\nPaperSource4=S4,P3F2,1,3\r\n";
    // Limited paper: Speed with matte black only.
    const char* calib = "[CalibIndex]\r\nCalibIndexNum=7\r\n"
                        "CalibIndex1=110,MA,12,720,720,0,0,0,0\r\n"
                        "CalibIndex2=111,MA,12,720,720,0,1,0,0\r\n"
                        "CalibIndex3=120,MA,12,1440,720,0,0,1,0\r\n"
                        "CalibIndex4=121,MA,12,1440,720,0,1,1,0\r\n"
                        "CalibIndex5=211,MB,40,720,720,0,1,0,0\r\n"
                        "CalibIndex6=220,MB,40,1440,720,0,0,1,0\r\n"
                        "CalibIndex7=221,MB,40,1440,720,0,1,1,0\r\n"
                        "[ApplyCalibIndex]\r\nApplyCalibIndexNum=0\r\n";
    // With BkInkChange=3 the ink set still counts in the choice of an index, unlike BkInkChange=1
    // in the test above, where the first entry wins.
    Load(Definition("BkInkChange=3\r\n", media, sources, calib));
    Report({{12, "Free"}, {40, "Limited"}});
    struct Case {
        const char* media;
        std::int32_t ink; // 0 photo, 1 matte
        std::vector<std::string> qualities;
        std::vector<std::string> sources; // the open-API ids of the sources it takes
    };
    const Case cases[] = {
        {"Free", 0, {"Speed", "Fine"}, {"P1", "P2", "F1", "F2"}},
        {"Free", 1, {"Speed", "Fine"}, {"P1", "P2", "F1", "F2"}},
        {"Limited", 0, {"Fine"}, {"P2", "F1"}},
        {"Limited", 1, {"Speed", "Fine"}, {"P2", "F1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.media) + " ink " + std::to_string(c.ink));
        std::vector<std::string> offered;
        for (const std::string& q : Texts(model.getQualityPopupArray("T1", c.media))) {
            const bool indexed = model.checkCalibIndexFromItems("T1", c.media, q, c.ink) == 1;
            // The check and the choice must agree, or a pop-up could offer a quality for which no
            // index is then found. For "Limited" with photo black, "Speed" has no entry and both
            // refuse it.
            EXPECT_EQ(model.getCalibIndex("T1", c.media, q, c.ink).has_value(), indexed) << q;
            if (indexed) {
                offered.push_back(q);
            }
        }
        EXPECT_EQ(offered, c.qualities);
        std::vector<std::string> taken;
        for (const char* id : {"P1", "P2", "F1", "F2"}) {
            // The file's exclusion "P3F2" is matched by its feed part F2, so the other roll on the
            // same path, F1, is still taken.
            if (model.checkMediaPaperSource("T1", c.media, id) == 1) {
                taken.emplace_back(id);
            }
        }
        EXPECT_EQ(taken, c.sources);
    }
    // Only a medium's own list keeps it off a source: an unknown medium or source is not kept
    // off, and "P3", the rolls' main id, names neither roll.
    EXPECT_EQ(model.checkMediaPaperSource("T1", "Unknown", "P1"), 1);
    EXPECT_EQ(model.checkMediaPaperSource("T1", "Limited", "P9"), 1);
    EXPECT_EQ(model.checkMediaPaperSource("T1", "Limited", "P3"), 1);
}

TEST_F(DefinitionFixture, AllMediaInkSet) {
    // Builds one section per number given, [Media1] onwards, with that number as the supported
    // ink. An empty list gives a count of 0 and no section.
    auto media = [](std::initializer_list<int> supports) {
        std::string t = "[MEDIA TYPE]\r\nMediaTypeNum=" + std::to_string(supports.size()) + "\r\n";
        int j = 1;
        for (int s : supports) {
            t += "[Media" + std::to_string(j++) + "]\r\nSupportBKInk=" + std::to_string(s) +
                 "\r\nBaseMediaID=X,1\r\n";
        }
        return t;
    };
    struct Case {
        std::initializer_list<int> supports;
        std::int32_t expected;
    };
    // 2 puts no limit on the ink, so 0,2,2 gives 0 and 1,2 gives 1. Photo and matte media together
    // have no common ink, which is -1. With no media nothing limits the choice, and the answer is
    // 2.
    const Case cases[] = {{{0, 2, 2}, 0}, {{0, 1}, -1}, {{}, 2}, {{1, 2}, 1}, {{2, 2}, 2}};
    for (const Case& c : cases) {
        Load(Definition("", media(c.supports), "", ""));
        EXPECT_EQ(model.getAllMediaInkSet("T1"), c.expected);
    }
}

TEST_F(DefinitionFixture, ApplySectionBeforeCalibSectionIsFoundFirst) {
    // "CalibIndex]" also matches "[ApplyCalibIndex]": a file that puts the apply
    // pairs first has its calibration indexes read from the apply section.
    std::string calib =
        "[ApplyCalibIndex]\r\nApplyCalibIndexNum=1\r\nApplyCalibIndex1=101,100\r\n"
        "CalibIndexNum=1\r\nCalibIndex1=555,MA,12,1440,720,0,0,1,0\r\n"
        "[CalibIndex]\r\nCalibIndexNum=1\r\nCalibIndex1=100,MA,12,1440,720,0,0,1,0\r\n";
    Load(Definition("", kTwoMedia, kSources, calib));
    // Index 555 stands behind the apply pairs and is found; 100 stands in the real section, which
    // is not read any more.
    EXPECT_EQ(model.checkCalibIndexFromPrinterDriverIni("T1", 555), 1);
    EXPECT_EQ(model.checkCalibIndexFromPrinterDriverIni("T1", 100), 0);
}

TEST_F(DefinitionFixture, ModelByDefinitionNameOrPopupName) {
    Load(Definition("", kTwoMedia, kSources, kCalib));
    std::vector<std::string> asked;
    model.setModelNameResolver([&](std::string_view popup) -> std::optional<std::string> {
        asked.emplace_back(popup);
        // One pop-up name is known and all others have no model, so both outcomes of the resolver
        // are seen. It also keeps what it was asked.
        if (popup == "Printer at desk") {
            return "T1";
        }
        return std::nullopt;
    });
    EXPECT_EQ(model.getHtmwName("T1"), "T1HT");
    EXPECT_TRUE(asked.empty()); // a listed name is the model name itself
    EXPECT_EQ(model.getHtmwName("Printer at desk"), "T1HT");
    EXPECT_EQ(model.getHtmwName("Unknown printer"), std::nullopt);
    // The resolver was asked once for each name that is not in the printer list, in the order of
    // the calls.
    EXPECT_EQ(asked, (std::vector<std::string>{"Printer at desk", "Unknown printer"}));
    EXPECT_EQ(model.getPrinterDriverIniDic("Unknown printer"), nullptr);
    // Without a name the answer is the whole dictionary, keyed by model name, not one model's
    // definition.
    ASSERT_NE(model.getPrinterDriverIniDic(std::nullopt), nullptr);
    EXPECT_NE(model.getPrinterDriverIniDic(std::nullopt)->find("T1"), nullptr);
    // Every "not found" answer for an unknown model.
    EXPECT_EQ(model.getRCode("x"), 0);
    // The kinds of "nothing" differ: the media list is null while the base index list is an empty
    // array, so callers must check for each in its own way.
    EXPECT_TRUE(model.getMediaPopupArray("x").isNull());
    EXPECT_TRUE(model.getBaseCalibIndexArray("x").asArray()->empty());
    EXPECT_DOUBLE_EQ(model.getFunctionConfirmRange("x"), 1.15);
    EXPECT_EQ(model.getAllMediaInkSet("x"), 2);
}

TEST_F(SettingsFixture, MediaPopupCache) {
    Value list = Value::array();
    list.append("Glossy");
    model.setSupportMediaPopupArray("MIRAL QM01", "DTP20", &list);
    Value none;
    // A null value, a null pointer and a missing printer name are each ignored. The list stored
    // first must come through all three calls unchanged.
    model.setSupportMediaPopupArray("MIRAL QM01", "DTP20", &none);
    model.setSupportMediaPopupArray("MIRAL QM01", "DTP20", nullptr);
    model.setSupportMediaPopupArray(std::nullopt, "DTP20", &list);
    EXPECT_EQ(Texts(model.getSupportMediaPopupArray("MIRAL QM01", "DTP20")),
              (std::vector<std::string>{"Glossy"}));
    // The entries are kept by printer and instrument together, so another instrument on the same
    // printer has no list.
    EXPECT_TRUE(model.getSupportMediaPopupArray("MIRAL QM01", "i1").isNull());
    model.removeSupportMediaPopupArray("MIRAL QM01", "DTP20");
    EXPECT_TRUE(model.getSupportMediaPopupArray("MIRAL QM01", "DTP20").isNull());
}

// The printers report their media and paper sources by English names; the merged names are
// the operator's language's texts for them ("Media_<name>"), and a name the table does not
// know stays as reported.
TEST_F(SettingsFixture, ReportedNamesAreMergedInTheOperatorsLanguage) {
    struct Case {
        const char* language;
        const char* glossy;
        const char* sheetFeeder;
    };
    const Case cases[] = {
        {"en", "Glossy Photo Paper", "Sheet Feeder"},
        {"de", "Glänzendes Fotopapier", "Einzelblatteinzug"},
        {"fr", "Papier photo brillant", "Bac feuille à feuille"},
        {"ja", "光沢写真用紙", "オートシートフィーダー"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        SetPreferredLanguagesProvider([&] { return std::vector<std::string>{c.language}; });
        // A new model for each language, since the names are translated while they are merged and
        // would otherwise mix with those of the language before.
        IniFileModel settings;
        settings.setLogSink([](std::string_view) {});
        settings.setResourcesFolder(test::SourceResources());
        ASSERT_EQ(settings.setLocalizeIniDic(), kCoreOK);
        ASSERT_EQ(settings.setPrinterIniDic(), kCoreOK);
        std::string absent;
        ASSERT_EQ(settings.setPrinterDriverIniDic(absent), kCoreOK) << absent;
        Value input = ReportEverything(settings, "MIRAL QM15");
        Value& lists = input["MIRAL QM15"];
        for (Value& m : *lists["media"].asArray()) {
            const std::int64_t id = m.intAt("MediaID");
            // Id 2 gets a name the table can translate and id 38 one it can't, so the two outcomes
            // are seen side by side in each language.
            m["MediaName"] = id == 2 ? "Glossy Photo Paper" : id == 38 ? "Studio Satin" : "";
        }
        ASSERT_NE(lists["papersource"].at(0), nullptr);
        (*lists["papersource"].at(0))["papaersource_name"] = "Sheet Feeder";
        settings.updatePrinterDriverIniDic(input);
        EXPECT_EQ(settings.getMediaName("MIRAL QM15", "2"), std::optional<std::string>(c.glossy));
        EXPECT_EQ(settings.getMediaName("MIRAL QM15", "38"),
                  std::optional<std::string>("Studio Satin"));
        EXPECT_EQ(settings.getPaperSourceName("MIRAL QM15", "P1"),
                  std::optional<std::string>(c.sheetFeeder));
    }
    // The provider set in the loop refers to the local cases, so it is replaced before they go.
    SetPreferredLanguagesProvider([] { return std::vector<std::string>{"en"}; });
}

// Worker threads read while the main thread merges: a reader sees the names of a
// merge all at once or not at all, and a snapshot it holds never changes.
TEST_F(SettingsFixture, ReadersSeeWholeMerges) {
    ASSERT_EQ(LoadAll(test::SourceResources()), kCoreOK);
    Value input = ReportEverything(model, "MIRAL QM10");
    // The sample media all get a name from this input, so a complete merge gives a pop-up list of
    // exactly this length.
    const std::size_t mediaCount = input.find("MIRAL QM10")->find("media")->size();
    // Taken before the first merge, so it must stay without names through all 200 of them.
    ValuePtr before = model.getPrinterDriverIniDic("MIRAL QM10");
    std::atomic<bool> stop{false};
    // The readers count what they see, and the main thread checks the total after they have ended.
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!stop) {
                Value popup = model.getMediaPopupArray("MIRAL QM10");
                std::size_t n = popup.size();
                // 0 is allowed, as a reader may come before the first merge. A number between 0
                // and mediaCount would mean that a half-finished merge was seen.
                if (n != 0 && n != mediaCount) {
                    ++torn;
                }
                // The result is not used: the call adds a longer lookup, over media, modes and
                // indexes, to what runs beside the merges.
                model.getCalibIndex("MIRAL QM10", "Media 2", L("Quality_Fine"), 0);
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        model.updatePrinterDriverIniDic(input);
    }
    // The threads use locals by reference, so they must be told to stop and joined before the test
    // returns. Nothing between their start and the join may leave the function early.
    stop = true;
    for (auto& r : readers) {
        r.join();
    }
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(model.getMediaPopupArray("MIRAL QM10").size(), mediaCount);
    EXPECT_EQ(before->find("media")->find("0")->find("media_name"), nullptr);
}

} // namespace
} // namespace hl
