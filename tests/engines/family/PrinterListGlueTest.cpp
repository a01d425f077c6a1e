// The printer list through DSQCommon and MRIJPrDrvLib2 of the build tree, over a printer
// directory made of a scratch configuration file (the print service and USB sources left out).
#include "engines/family/PrinterListGlue.h"

#include "EngineTestSupport.h"
#include "engines/directory/PrinterDirectory.h"
#include "engines/family/FamilyEngine.h"
#include "interfaces/PrinterInfoLibraries.h"
#include "support/TestSupport.h"

#include <cctype>
#include <chrono>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace hl::engine {
namespace {

class PrinterListTest : public ::testing::Test {
public:
    PrinterListTest() {
        std::filesystem::create_directories(config / "miral");
        env.Set("XDG_CONFIG_HOME", config.path().c_str());
        env.Set("CUPS_SERVER", "127.0.0.1:9"); // nothing answers there
    }

    void Configure(std::string_view text) {
        test::WriteFileText(config / "miral/Printers.conf", text);
    }

    Array List(const Array& models, uint16_t limitation = 1) {
        FamilyEngine engine(TraitsOf(EngineType::TL06), Services(frameworks));
        engine.setPaperSourceLimitation(limitation);
        Array printers;
        const Value paperPaths = Value::dictionary();
        engine.getPrinterList(printers, models, nullptr, &paperPaths);
        return printers;
    }

    // The printer-information libraries of the build tree.
    Locations frameworks = Locations().withFrameworksFolder(HL_FRAMEWORKS_DIR);
    test::ScratchDir config{"hl-directory"};
    test::ScopedEnv env;
};

const char* kDirectory = "[Directory]\nCUPS=0\nUSB=0\n"
                         "[Studio]\nModel=QM15\nAddress=net:10.0.0.1:9100\nInkSet=2\n"
                         "[Studio again]\nModel=MIRAL QM15\nAddress=net:10.0.0.1:9100\n"
                         "[Office]\nModel=QM06\nAddress=net:10.0.0.2:9100\nLevel=2\n"
                         "[Other]\nModel=QM99\nAddress=net:10.0.0.3:9100\n"
                         "[Away]\nModel=QM04\nAddress=net:10.0.0.4:9100\nAvailable=0\n"
                         "[Simulator]\nModels=QM04\n";

TEST_F(PrinterListTest, ListsThroughDsqThenTheDriverLibrary) {
    Configure(kDirectory);
    const Array printers = List({Value("MIRAL QM15"), Value("MIRAL QM06"), Value("MIRAL QM04")});
    std::vector<std::string> names;
    for (const Value& p : printers) {
        names.emplace_back(p.textAt("popupname"));
    }
    // DSQ serves level 1 (the first of two queues on one address); the driver library lists the
    // printer DSQ leaves to it; another model and an unavailable printer are not listed.
    EXPECT_EQ(names, (std::vector<std::string>{"MIRAL QM15(Studio)", "MIRAL QM04(Simulator QM04)",
                                               "MIRAL QM06(Office)"}));
    ASSERT_EQ(printers.size(), 3u);
    const Value& studio = printers[0];
    EXPECT_EQ(studio.textAt("modelname"), "MIRAL QM15");
    EXPECT_EQ(studio.textAt("prefname"), "MIRAL QM15");
    EXPECT_EQ(studio.textAt("portname"), "TCP/IP 10.0.0.1");
    EXPECT_EQ(*studio.dataAt("address"), Data({'n', 'e', 't', ':', '1', '0', '.', '0', '.', '0',
                                               '.', '1', ':', '9', '1', '0', '0'}));
    EXPECT_EQ(studio.intAt("inkset"), 2);
    EXPECT_EQ(studio.arrayAt("media")->size(), directory::SampleMedia().size());
    EXPECT_EQ(studio.arrayAt("feedsource")->size(), 2u);
    const Value& roll = (*studio.arrayAt("papersource"))[2];
    EXPECT_EQ(roll.intAt("abs_papaersource_id"), 3);
    ASSERT_NE(roll.dictAt("range"), nullptr);
    EXPECT_EQ(roll.dictAt("range")->count("F1") + roll.dictAt("range")->count("F2"), 2u);
    // Without feed sources the range is keyed by the paper source.
    const Value& sheet = (*printers[1].arrayAt("papersource"))[0];
    EXPECT_EQ(sheet.dictAt("range")->count("P1"), 1u);
    // The driver library's entry carries the same keys.
    const Value& office = printers[2];
    EXPECT_EQ(office.textAt("modelname"), "MIRAL QM06");
    EXPECT_EQ(office.arrayAt("papersource")->size(), 3u);
    EXPECT_EQ((*office.arrayAt("papersource"))[0].dictAt("range")->count("F1"), 1u);
}

// The driver library hands over a media range of at most 512 values; a larger one is not taken
// at all (its paper source keeps an empty range), never cut.
TEST_F(PrinterListTest, MediaRangeOfTheDriverLibraryStopsAt512Values) {
    for (const size_t count : {size_t{1}, size_t{511}, size_t{512}, size_t{513}, size_t{900}}) {
        std::string media;
        for (size_t id = 1; id <= count; ++id) {
            media += (id > 1 ? "," : "") + std::to_string(id);
        }
        // QM04 has no feed sources, so each paper source has one range keyed by itself.
        Configure("[Directory]\nCUPS=0\nUSB=0\n[Desk]\nModel=QM04\nAddress=net:10.0.0.9:9100\n"
                  "Level=2\nMedia=" +
                  media + "\n");
        const Array printers = List({Value("MIRAL QM04")});
        ASSERT_EQ(printers.size(), 1u) << count;
        EXPECT_EQ(printers[0].arrayAt("media")->size(), count);
        const size_t expected = count <= 512 ? count : 0;
        for (const Value& source : *printers[0].arrayAt("papersource")) {
            const std::string key = "P" + std::to_string(source.intAt("abs_papaersource_id"));
            ASSERT_NE(source.dictAt("range"), nullptr) << count;
            ASSERT_NE(source.find("range")->arrayAt(key), nullptr) << count << " " << key;
            const Array& values = *source.find("range")->arrayAt(key);
            ASSERT_EQ(values.size(), expected) << count << " " << key;
            if (expected != 0) {
                EXPECT_EQ(values.front().toInt(), 1);
                EXPECT_EQ(values.back().toInt(), static_cast<int64_t>(expected));
            }
        }
    }
}

// The paper-source limitation applies to the printers listed through DSQ: with 0 their paper
// sources carry no media range; the driver library's entries keep theirs either way.
// A printer whose media list the driver library cannot make (for its first paper source) is
// closed off there, before its address is asked for, so it is not listed; the next one is.
TEST_F(PrinterListTest, APrinterWhoseMediaListCannotBeMadeIsNotListed) {
    Configure("[Directory]\nCUPS=0\nUSB=0\n"
              "[No media desk]\nModel=QM04\nAddress=net:10.0.0.8:9100\nLevel=2\n"
              "[Desk]\nModel=QM04\nAddress=net:10.0.0.9:9100\nLevel=2\n");
    frameworks = Locations().withFrameworksFolder(HL_MEDIA_FAILS_DIR);
    const Array printers = List({Value("MIRAL QM04")});
    ASSERT_EQ(printers.size(), 1u);
    EXPECT_EQ(printers[0].textAt("popupname"), "MIRAL QM04(Desk)");
    EXPECT_EQ(printers[0].arrayAt("media")->size(), directory::SampleMedia().size());
    EXPECT_EQ(printers[0].arrayAt("papersource")->size(), 3u);
}

TEST_F(PrinterListTest, LimitationZeroLeavesTheRangesOutOfTheDsqList) {
    Configure(kDirectory);
    const Array models = {Value("MIRAL QM15"), Value("MIRAL QM06")};
    for (const uint16_t limitation : {uint16_t{1}, uint16_t{0}, uint16_t{2}}) {
        const Array printers = List(models, limitation);
        ASSERT_EQ(printers.size(), 2u) << limitation;
        const bool dsqRanges = limitation != 0;
        for (const Value& source : *printers[0].arrayAt("papersource")) { // Studio, through DSQ
            EXPECT_EQ(source.dictAt("range") != nullptr, dsqRanges) << limitation;
            EXPECT_EQ(source.intAt("loaded"), 1);
        }
        EXPECT_EQ(printers[0].arrayAt("papersource")->size(), 3u) << limitation;
        for (const Value& source : *printers[1].arrayAt("papersource")) { // Office, driver library
            EXPECT_NE(source.dictAt("range"), nullptr) << limitation;
        }
    }
}

TEST_F(PrinterListTest, UnsupportedModelsAndAnEmptyDirectoryListNothing) {
    Configure(kDirectory);
    EXPECT_TRUE(List({Value("MIRAL QM17")}).empty());
    Configure("[Directory]\nCUPS=0\nUSB=0\n");
    EXPECT_TRUE(List({Value("MIRAL QM15")}).empty());
}

TEST_F(PrinterListTest, WithoutTheLibrariesNothingIsListed) {
    Configure(kDirectory);
    frameworks = Locations().withFrameworksFolder(config / "none");
    EXPECT_TRUE(List({Value("MIRAL QM15")}).empty());
}

TEST_F(PrinterListTest, ModelNameOfAQueue) {
    Configure(kDirectory);
    FamilyEngine engine(TraitsOf(EngineType::TL00), Services(frameworks));
    EXPECT_EQ(engine.getPrinterModelName("Studio"), "MIRAL QM15");
    EXPECT_EQ(engine.getPrinterModelName("Nowhere"), std::nullopt);
}

// The names the directory reports are English; the application shows each through its
// localisation table, as "Media_" and the name's letters and digits in lower case, so every
// language's table has every one of them.
TEST(PrinterDirectory, EveryReportedNameHasItsTextInEveryLanguage) {
    std::vector<std::string> names;
    for (const auto* list : {&directory::SampleMedia(), &directory::SamplePaperSources()}) {
        for (const directory::Item& item : *list) {
            names.push_back(item.name);
        }
    }
    for (const char* model : {"MIRAL QM06", "MIRAL QM15"}) {
        for (const directory::Item& item : directory::FeedSourcesOf(model)) {
            names.push_back(item.name);
        }
    }
    ASSERT_GT(names.size(), 12u);
    std::size_t languages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(HL_SOURCE_RESOURCES)) {
        const std::filesystem::path table = entry.path() / "Settings" / "Localize.ini";
        if (!std::filesystem::is_regular_file(table)) {
            continue;
        }
        ++languages;
        SCOPED_TRACE(entry.path().filename().string());
        const std::vector<std::uint8_t> bytes = test::ReadFileBytes(table);
        const std::string text(bytes.begin(), bytes.end());
        for (const std::string& name : names) {
            std::string key = "\nMedia_";
            for (const char c : name) {
                if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
                    key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
            }
            EXPECT_NE(text.find(key + "="), std::string::npos) << name;
        }
    }
    EXPECT_GE(languages, 11u);
}

TEST(PrinterDirectory, UsbDevicesWhoseDeviceIdNamesTheMaker) {
    test::ScratchDir sys{"hl-sysfs"};
    auto device = [&](const char* name, const char* id) {
        std::filesystem::create_directories(sys / "class/usbmisc" / name / "device");
        test::WriteFileText(sys / "class/usbmisc" / name / "device/ieee1284_id", id);
    };
    device("lp0", "MFG:Other;MDL:X100;CLS:PRINTER;");
    device("lp1", "MANUFACTURER:Miral;MODEL:QM10;CLS:PRINTER;");
    directory::Sources sources;
    sources.sysfsRoot = sys.path();
    sources.cups = false;
    const auto printers = directory::ListPrinters(sources);
    ASSERT_EQ(printers.size(), 1u);
    EXPECT_EQ(printers[0].model, "QM10");
    EXPECT_EQ(std::string(printers[0].address.begin(), printers[0].address.end()),
              "usb:/dev/usb/lp1");
    EXPECT_EQ(printers[0].port, "USB1");
}

// The libraries' calls that do nothing say so, instead of answering success.
TEST(PrinterInfoLibraries, CallsThatDoNothingAnswerUnsupported) {
    const auto open = [](const char* file) {
        return ::dlopen((std::string(HL_FRAMEWORKS_DIR) + "/" + file).c_str(),
                        RTLD_NOW | RTLD_LOCAL);
    };
    void* dsq = open(DSQ_LIBRARY_FILE);
    ASSERT_NE(dsq, nullptr) << ::dlerror();
    for (const char* name :
         {"DSQPreset_SelectPreset", "DSQPreset_GetPresetOfIndex", "DSQPreset_SetPresetOfIndex",
          "DSQPreset_GetPresetOfPresetID", "DSQPreset_SetPresetOfPresetID", "DSQ_SetToDriver",
          "DSQ_GetPrintSessionData", "DSQ_SetPrintSessionData", "DSQ_PrintDialogOSX",
          "DSQ_GetDisplayPrinterName"}) {
        const auto call = reinterpret_cast<DSQForwardFn>(::dlsym(dsq, name));
        ASSERT_NE(call, nullptr) << name;
        DSQInstance instance{};
        EXPECT_EQ(call(&instance, nullptr), DSQ_ERR_UNSUPPORTED) << name;
    }
    void* mrij = open(MRIJ_LIBRARY_FILE);
    ASSERT_NE(mrij, nullptr) << ::dlerror();
    const auto validate =
        reinterpret_cast<MRIJCreateListFn>(::dlsym(mrij, "MRIJ_ValidatePrinterList"));
    ASSERT_NE(validate, nullptr);
    MRIJPrintSession session{};
    EXPECT_EQ(validate(&session, nullptr), uint32_t{MRIJ_ERR_UNSUPPORTED});
}

// A pipe under the configuration file's name would hold the printer list: it is refused.
TEST(PrinterDirectory, APipeUnderTheConfigurationFilesNameIsNotWaitedOn) {
    test::ScratchDir dir{"hl-directory"};
    directory::Sources sources;
    sources.configFile = dir / "Printers.conf";
    sources.sysfsRoot = "/nonexistent";
    sources.cups = false;
    size_t listed = 99;
    EXPECT_TRUE(test::ReturnsWithoutWaitingOnAPipe(
        sources.configFile, [&] { listed = directory::ListPrinters(sources).size(); }));
    EXPECT_EQ(listed, 0u);
}

TEST(PrinterDirectory, APrintServiceThatDoesNotAnswerIsSkipped) {
    test::ScopedEnv env;
    env.Set("CUPS_SERVER", "127.0.0.1:9");
    directory::Sources sources;
    sources.sysfsRoot = "/nonexistent";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(directory::ListPrinters(sources).empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

} // namespace
} // namespace hl::engine
