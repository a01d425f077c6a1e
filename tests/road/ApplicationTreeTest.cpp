// The built application tree as it ships: every printer definition's print-data plug-in and
// printer engine load from PlugIns/ and serve their protocols, every instrument plug-in accepts
// the host's start-up parameters, the shared frameworks and the uninstaller's two programs are
// in their places. The tree is the build's, or the one HL_APP_TREE names (the package test runs
// these checks on an installed tree moved to another prefix).
#include "InstrTestSupport.h"
#include "foundation/IniText.h"
#include "interfaces/HTMWProtocol.h"
#include "interfaces/MRDEntryProtocol.h"
#include "interfaces/PrintEngineProtocol.h"
#include "plugins/PlugInLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace hl {
namespace {

fs::path TreeUnderTest() {
    const char* tree = std::getenv("HL_APP_TREE");
    return tree != nullptr && tree[0] != '\0' ? fs::path(tree) : fs::path(HL_TREE_DIR);
}

const fs::path kTree = TreeUnderTest();

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Definition {
    std::string file;
    std::string printData; // [Module] HTMWName
    std::string engine;    // [Module] PrnEngName
};

std::vector<Definition> Definitions() {
    std::vector<Definition> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(kTree / "Resources")) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("MIRAL QM") || !name.ends_with(".ini")) {
            continue;
        }
        const std::string text = ReadText(entry.path());
        found.push_back({name,
                         GetTargetStringInSection(text, "[Module", "HTMWName", "=").value_or(""),
                         GetTargetStringInSection(text, "[Module", "PrnEngName", "=").value_or("")});
    }
    std::sort(found.begin(), found.end(),
              [](const Definition& a, const Definition& b) { return a.file < b.file; });
    return found;
}

const LoadedPlugIn* Load(const fs::path& bundle) {
    const PlugInLoadResult loaded = LoadPlugInBundle(bundle);
    EXPECT_EQ(loaded.status, PlugInLoadStatus::Loaded) << bundle << ": " << loaded.message;
    return loaded.status == PlugInLoadStatus::Loaded ? loaded.plugIn : nullptr;
}

TEST(ApplicationTree, EveryDefinitionsPrintDataPlugInAndEngineLoad) {
    const std::vector<Definition> definitions = Definitions();
    ASSERT_EQ(definitions.size(), 17u);
    std::set<std::string> engines;
    for (const Definition& definition : definitions) {
        SCOPED_TRACE(definition.file);
        ASSERT_FALSE(definition.printData.empty());
        ASSERT_FALSE(definition.engine.empty());
        engines.insert(definition.engine);
        const fs::path bundle = kTree / "PlugIns" / "HTMW" / (definition.printData + ".bundle");
        const LoadedPlugIn* plugIn = Load(bundle);
        ASSERT_NE(plugIn, nullptr);
        EXPECT_FALSE(plugIn->ClassName().empty());
        EXPECT_TRUE(plugIn->ConformsTo(HTMWProtocol::kProtocolName, HTMWProtocol::kProtocolVersion));
        std::unique_ptr<HTMWProtocol> instance(CreateInstance<HTMWProtocol>(*plugIn));
        EXPECT_NE(instance, nullptr);
    }
    // Seven engines serve the seventeen models; each answers the interface version the host
    // speaks.
    EXPECT_EQ(engines.size(), 7u);
    for (const std::string& engine : engines) {
        SCOPED_TRACE(engine);
        const LoadedPlugIn* plugIn = Load(kTree / "PlugIns" / "Printer" / (engine + ".bundle"));
        ASSERT_NE(plugIn, nullptr);
        std::unique_ptr<PrintEngineProtocol> instance(CreateInstance<PrintEngineProtocol>(*plugIn));
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->getInterfaceVersion(), kPrintEngineInterfaceVersion);
    }
}

TEST(ApplicationTree, EveryInstrumentPlugInAcceptsTheStartUpParameters) {
    const std::vector<fs::path> bundles = ListBundles(kTree / "PlugIns" / "Spectrophotometer");
    std::vector<std::string> names;
    for (const fs::path& bundle : bundles) {
        names.push_back(bundle.stem().string());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"MRHLDTP20", "MRHLDTP70", "MRHLSpectrolino",
                                               "MRHLi1", "MRHLi1iO", "MRHLi1iSis",
                                               "MRHLiCColor"}));
    test::RecordingHost host;
    for (const fs::path& bundle : bundles) {
        SCOPED_TRACE(bundle.filename().string());
        const LoadedPlugIn* plugIn = Load(bundle);
        ASSERT_NE(plugIn, nullptr);
        std::unique_ptr<MRDEntryProtocol> entry(CreateInstance<MRDEntryProtocol>(*plugIn));
        ASSERT_NE(entry, nullptr);
        const std::string path = plugIn->BundlePath().string();
        ASSERT_EQ(entry->InitMRDEntry(&host, path.c_str()), kMRDOk);
        // The host's first call: its version and no model yet.
        mrdplg_info info = test::ParameterRecord("");
        EXPECT_EQ(entry->DoParameter(&info), kMRDOk);
        EXPECT_EQ(info.m_usVersion, kMRDVersion);
    }
}

TEST(ApplicationTree, FrameworksAndUninstallerAreInPlace) {
    // Every framework loads from the tree as the plug-ins load it (GaugeLib through the iCColor
    // plug-in's run path, the others by path).
    for (const char* framework : {"GaugeLib.so", "i1Pro.so", "DSQCommon.so", "MRIJPrDrvLib2.so"}) {
        SCOPED_TRACE(framework);
        const fs::path path = kTree / "Frameworks" / framework;
        ASSERT_TRUE(fs::is_regular_file(path));
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(handle, nullptr) << ::dlerror();
    }
    for (const char* program : {"hueledger", "HueLedgerUninstallerLauncher"}) {
        SCOPED_TRACE(program);
        EXPECT_NE(fs::status(kTree / "bin" / program).permissions() & fs::perms::owner_exec,
                  fs::perms::none);
    }
    const fs::path uninstaller = kTree / "Resources" / "MIRAL HueLedger Uninstaller.app";
    for (const char* program : {"HueLedgerUninstaller", "HueLedgerDataRemover"}) {
        SCOPED_TRACE(program);
        const fs::path path = uninstaller / program;
        ASSERT_TRUE(fs::is_regular_file(path));
        EXPECT_NE(fs::status(path).permissions() & fs::perms::owner_exec, fs::perms::none);
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::others_write, fs::perms::none);
    }
}

} // namespace
} // namespace hl
