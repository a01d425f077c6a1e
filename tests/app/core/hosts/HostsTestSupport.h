// Shared set-up of the host tests and of the benchmarks that run against the hosts: a
// scratch copy of the sample settings loaded into the settings model, private data and
// temporary folders, and fake plug-ins installed into temporary plug-ins folders under the
// names the settings expect. No test framework here; the tests' global environment
// (HostsTestEnvironment.cpp) calls SetUpHostsSettings and RemoveHostsSettings.
#pragma once

#include "FakeControl.h"
#include "foundation/Value.h"
#include "settings/IniFileModel.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hl::test {

// Makes the settings copy and the data and temporary folders under a fresh private folder,
// points the process at them and loads the settings model. Returns what failed, empty when
// all is set.
std::string SetUpHostsSettings();
// Removes the folder SetUpHostsSettings made.
void RemoveHostsSettings();

// The settings copy: the sample resources, with the test definition of QM04 (definitions/),
// which adds a 360 x 360 "Speed" mode on every paper that QM04HT refuses; every model's media
// named "Media <open-API id>".
std::filesystem::path HostsSettingsFolder();
// What a printer of the model reports as its media: every media of the definition, named
// "Media <open-API id>" (the input of IniFileModel::updatePrinterDriverIniDic).
Value ReportMedia(const IniFileModel& model, const std::string& name);
// Data root and private temporary folder of the test process.
std::filesystem::path HostsDataRoot();

// Sets the operation mode ("0", "U", "U2", "T", "M", "C", "D").
void SetOperationMode(std::string_view ope);

// Copies the fake bundle <fixture> into <plugIns>/<family>/<name>.bundle/<name>.so.
std::filesystem::path InstallFake(const std::filesystem::path& plugIns, std::string_view family,
                                  std::string_view fixture, std::string_view name);

// The script and log of a loaded (or to-be-loaded) copy of a fake bundle.
std::unique_ptr<FakeControl> ControlOf(const std::filesystem::path& bundle);

// Writes <configHome>/miral/Printers.conf as scripts/run does for the printer simulator: the
// print service and USB devices left out, one network printer "Simulated QM04" of model QM04
// at the simulator's address data. The printer is listed as kSimulatedPrinter.
void ConfigureSimulatedPrinter(const std::filesystem::path& configHome, std::string_view address);
inline constexpr const char* kSimulatedPrinter = "MIRAL QM04(Simulated QM04)";
// The same with one network printer "Simulated <model>" per entry (model key, address), each
// listed as SimulatedPrinterName(model).
struct SimulatedPrinterEntry {
    std::string model; // "QM05"
    std::string address;
};
void ConfigureSimulatedPrinters(const std::filesystem::path& configHome,
                                const std::vector<SimulatedPrinterEntry>& printers);
// "MIRAL QM05(Simulated QM05)" for "QM05".
std::string SimulatedPrinterName(std::string_view model);

// Prepares <dir>/HueLedger from the built application tree `builtTree` as scripts/run does:
// the tree in hard links (a copy where links cannot be made), each instrument bundle with a new
// Operation.ini that selects the demonstration mode (the built tree's files stay as built).
// Returns the new tree.
std::filesystem::path MakeDemoTree(const std::filesystem::path& builtTree,
                                   const std::filesystem::path& dir);

// The localised text of a key (quality names of the settings).
std::string Text(std::string_view key);

inline constexpr const char* kInstrument = "HostTestInstrument";
inline constexpr const char* kEngine = "HostTestEngine";
inline constexpr const char* kPrintData = "HostTestPrintData";

} // namespace hl::test
