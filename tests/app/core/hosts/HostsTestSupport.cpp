/*
 * Builds a private sample environment on disk, points the process at it through environment
 * variables, and loads the settings model from it. SetUpHostsSettings has to run first: the folder
 * getters and SetOperationMode derive their paths from the root it stores, and Text reads the
 * localisation it loads. ReportMedia feeds that set-up by turning each loaded printer definition
 * into the media report that the model is then updated with. The printer, demo tree and fake
 * plug-in helpers work only on the folders passed to them.
 */
#include "HostsTestSupport.h"

#include "foundation/StringUtil.h"
#include "foundation/Value.h"
#include "plugins/PlugInLoader.h"
#include "settings/IniFileModel.h"
#include "settings/Language.h"
#include "settings/Localize.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <optional>

namespace hl::test {

namespace {

// The private folder of the settings copy, the data root and the temporary folder.
std::optional<ScratchDir> g_scratch;
// Kept apart from g_scratch, so it still holds the old path after RemoveHostsSettings has deleted
// the folder.
std::filesystem::path g_root;

} // namespace

// Every media named "Media <open-API id>", as a printer of the model would report them.
Value ReportMedia(const IniFileModel& model, const std::string& name) {
    ValuePtr def = model.getPrinterDriverIniDic(name);
    Value lists = Value::dictionary();
    lists["media"] = Value::array();
    lists["papersource"] = Value::array();
    lists["feedsource"] = Value::array();
    // Media are keyed "0", "1", "2" and so on, and the first absent index ends the loop: with keys
    // 0, 1 and 3, the last is not reported.
    for (std::size_t i = 0; const Value* m = def->find("media")->find(std::to_string(i)); ++i) {
        const std::string id(m->find("media_id")->find("openapi_id")->toText());
        Value e = Value::dictionary();
        // std::stoi throws on an id that does not start with a number; during set-up that surfaces
        // as the returned error text.
        e["MediaID"] = std::stoi(id);
        e["MediaName"] = "Media " + id;
        lists["media"].append(e);
    }
    Value input = Value::dictionary();
    input[name] = lists;
    return input;
}

void ConfigureSimulatedPrinter(const std::filesystem::path& configHome, std::string_view address) {
    ConfigureSimulatedPrinters(configHome, {{"QM04", std::string(address)}});
}

void ConfigureSimulatedPrinters(const std::filesystem::path& configHome,
                                const std::vector<SimulatedPrinterEntry>& printers) {
    std::string text = "[Directory]\nCUPS=0\nUSB=0\n";
    for (const SimulatedPrinterEntry& p : printers) {
        // The model is also the section name, so two entries of one model would write the same
        // section header twice.
        text += "[Simulated " + p.model + "]\nModel=" + p.model + "\nAddress=" + p.address +
                "\nPort=TCP/IP 127.0.0.1\n";
    }
    std::filesystem::create_directories(configHome / "miral");
    WriteFileText(configHome / "miral/Printers.conf", text);
}

std::string SimulatedPrinterName(std::string_view model) {
    return "MIRAL " + std::string(model) + "(Simulated " + std::string(model) + ")";
}

std::filesystem::path MakeDemoTree(const std::filesystem::path& builtTree,
                                   const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    const fs::path tree = dir / "HueLedger";
    std::error_code ec;
    fs::copy(builtTree, tree, fs::copy_options::recursive | fs::copy_options::create_hard_links,
             ec);
    // Hard links fail across file systems, for example. The partial tree goes first, because the
    // plain copy throws on a file that already exists.
    if (ec) {
        fs::remove_all(tree);
        fs::copy(builtTree, tree, fs::copy_options::recursive);
    }
    for (const auto& bundle : fs::directory_iterator(tree / "PlugIns/Spectrophotometer")) {
        const fs::path ini = bundle.path() / "Resources/Operation.ini";
        fs::remove(ini); // not through the link: the built tree's file stays as built
        WriteFileText(ini, "OPE=U\r\n");
    }
    return tree;
}

// Exceptions from the file system or the model become the returned text, so a caller only has to
// compare the result with the empty string.
std::string SetUpHostsSettings() {
    try {
        g_root = g_scratch.emplace("hl-hosts").path();
        const std::filesystem::path settings = g_root / "Resources";
        std::filesystem::copy(std::filesystem::path(HL_SOURCE_DIR) / "resources", settings,
                              std::filesystem::copy_options::recursive);
        std::filesystem::copy_file(std::filesystem::path(HL_SOURCE_DIR) /
                                       "tests/app/core/hosts/definitions/MIRAL QM04.ini",
                                   settings / "MIRAL QM04.ini",
                                   std::filesystem::copy_options::overwrite_existing);

        // Both variables are replaced even if the user has set them, and before the model is first
        // used here.
        setenv("HUELEDGER_ROOT", (g_root / "data").c_str(), 1);
        std::filesystem::create_directories(g_root / "run");
        // Replaces the mode with 0700, the owner-only access a runtime directory must have.
        std::filesystem::permissions(g_root / "run", std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", (g_root / "run").c_str(), 1);

        // A fixed language keeps localised names independent of the machine's locale.
        SetPreferredLanguagesProvider([] { return std::vector<std::string>{"en"}; });
        IniFileModel& model = IniFileModel::defaultIniFileModel();
        model.setLogSink([](std::string_view) {});
        model.setResourcesFolder(settings);
        if (model.setLocalizeIniDic() != kCoreOK || model.setLConstIniDic() != kCoreOK ||
            model.setPrinterIniDic() != kCoreOK || model.setSettingsIniDic() != kCoreOK) {
            return "cannot load the sample settings";
        }
        std::string missing;
        if (model.setPrinterDriverIniDic(missing) != kCoreOK) {
            return "cannot load the printer driver settings: " + missing;
        }
        const ValuePtr all = model.getPrinterDriverIniDic(std::nullopt);
        for (const auto& [name, definition] : *all->asDictionary()) {
            model.updatePrinterDriverIniDic(ReportMedia(model, name));
        }
    } catch (const std::exception& e) {
        return std::string("cannot set up the sample settings: ") + e.what();
    }
    return {};
}

void RemoveHostsSettings() {
    g_scratch.reset();
}

std::filesystem::path HostsSettingsFolder() {
    return g_root / "Resources";
}
std::filesystem::path HostsDataRoot() {
    return g_root / "data";
}

// The file is written before the model rereads it; the mode stays in force for later tests until
// it is set again.
void SetOperationMode(std::string_view ope) {
    WriteFileText(HostsSettingsFolder() / "Operation.ini",
                  "[Operation]\r\nOPE=" + std::string(ope) + "\r\n");
    IniFileModel::defaultIniFileModel().setOperationIni();
}

std::filesystem::path InstallFake(const std::filesystem::path& plugIns, std::string_view family,
                                  std::string_view fixture, std::string_view name) {
    const std::filesystem::path from = std::filesystem::path(HL_HOSTS_FIXTURE_DIR) /
                                       (std::string(fixture) + ".bundle") /
                                       (std::string(fixture) + ".so");
    const std::filesystem::path bundle = plugIns / family / (std::string(name) + ".bundle");
    std::filesystem::create_directories(bundle);
    std::filesystem::copy_file(from, bundle / (std::string(name) + ".so"),
                               std::filesystem::copy_options::overwrite_existing);
    return bundle;
}

// Gives null when the bundle does not load, so callers check before use; otherwise the caller owns
// the new instance.
std::unique_ptr<FakeControl> ControlOf(const std::filesystem::path& bundle) {
    const PlugInLoadResult loaded = LoadPlugInBundle(bundle);
    if (loaded.status != PlugInLoadStatus::Loaded) {
        return nullptr;
    }
    return std::unique_ptr<FakeControl>(CreateInstance<FakeControl>(*loaded.plugIn));
}

std::string Text(std::string_view key) {
    return GetLocalizeStringFromDic(key,
                                    IniFileModel::defaultIniFileModel().getLocalizeIniDic().get());
}

} // namespace hl::test
