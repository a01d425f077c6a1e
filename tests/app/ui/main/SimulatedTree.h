// The application's surroundings as scripts/run makes them on a computer without a printer, for
// the offscreen tests that run the real plug-ins: a printer simulator (a QM04, or one of each
// model asked for) on a loopback port, a configuration naming them (no print service, no USB
// devices), and the built-in plug-ins
// folder of a hard-linked copy of the application tree whose instruments run in their
// demonstration mode.
#pragma once

#include "engines/sim/SimulatorServer.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace hl::test {

class SimulatedTree {
public:
    // Sets the configuration folder and the print service's address through `env`, and has
    // the applications TestApp makes load the copied tree's plug-ins for the object's
    // lifetime; `builtTree` is the build's tree. One simulated printer of each of `models`
    // (model keys, "QM04"), listed as SimulatedPrinterName(model).
    SimulatedTree(const std::filesystem::path& builtTree, ScopedEnv& env,
                  std::vector<std::string> models = {"QM04"});
    ~SimulatedTree();
    SimulatedTree(const SimulatedTree&) = delete;
    SimulatedTree& operator=(const SimulatedTree&) = delete;

    // Readies the settings folder `resources` for real charts: the built tree's definitions of
    // the simulated printers' models (the tests' settings copy turns its 720 x 720 modes into
    // 360 x 360 ones, which the real instruments' charts have no entries for), and the chart's
    // logo (the application tree has none yet: a small grey one, as the road test uses).
    void prepareSettings(const std::filesystem::path& resources) const;
    // Makes the QM04 definition of the prepared `resources` offer a print mode QM04HT has no
    // row for, whose chart the instruments have: glossy paper's "Quality_Fine" (040120) at
    // 720 x 720.
    static void offerFineAt720OnGlossy(const std::filesystem::path& resources);

    // Empty when the simulator runs and the tree is ready.
    const std::string& error() const { return m_error; }
    // The first model's simulator, or the one of the model.
    sim::PrinterSimulator& printer() { return *m_printers.front(); }
    sim::PrinterSimulator& printer(std::string_view model);
    std::filesystem::path tree() const { return m_tree; }

private:
    std::filesystem::path m_builtTree;
    ScratchDir m_dir{"hl-ui-simtree"};
    std::vector<std::string> m_models;
    std::vector<std::unique_ptr<sim::PrinterSimulator>> m_printers; // by model, in order
    std::vector<std::unique_ptr<sim::SimulatorServer>> m_servers;
    std::filesystem::path m_tree;
    std::string m_error;
};

// One simulated tree and printer for a whole test suite (start in SetUpTestSuite, stop in
// TearDownTestSuite): the plug-ins a test loads stay loaded (they are never unloaded), so their
// bundles must stay where they were found for the suite's later tests.
class SuiteTree {
public:
    static void start(const std::filesystem::path& builtTree,
                      std::vector<std::string> models = {"QM04"});
    static void stop();
    static SimulatedTree& get() { return *s_tree; }

private:
    static inline ScopedEnv* s_env = nullptr;
    static inline SimulatedTree* s_tree = nullptr;
};

} // namespace hl::test
