/*
 * Builds the surroundings of the plug-in tests in one constructor: a simulator and server per
 * model, a configuration with their addresses, a copy of the application tree, and plug-in loading
 * switched to that copy. The first failing step ends the constructor and leaves its reason in
 * m_error, so callers look at error() before using the object. The destructor switches back to the
 * fake plug-ins and stops the servers. SuiteTree keeps one such object and its environment in
 * static pointers from start to stop.
 */
#include "SimulatedTree.h"

#include "ChartTestSupport.h"
#include "HostsTestSupport.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace hl::test {

SimulatedTree::SimulatedTree(const std::filesystem::path& builtTree, ScopedEnv& env,
                             std::vector<std::string> models)
    : m_builtTree(builtTree), m_models(std::move(models)) {
    std::vector<SimulatedPrinterEntry> entries;
    for (const std::string& model : m_models) {
        sim::SimulatorOptions options;
        options.model = model;
        options.keepJobBytes = true; // the tests decode the chart jobs
        // Held through a pointer, the simulator keeps its address while the vector grows, so
        // references handed out by printer() stay valid.
        m_printers.push_back(std::make_unique<sim::PrinterSimulator>(options));
        m_servers.push_back(std::make_unique<sim::SimulatorServer>(*m_printers.back()));
        if (!m_servers.back()->start(&m_error)) {
            // The right side is put together before the assignment, so the server's own message
            // ends up at the end of the new one.
            m_error = "the printer simulator of " + model + " did not start: " + m_error;
            return;
        }
        entries.push_back({model, m_servers.back()->address()});
    }
    ConfigureSimulatedPrinters(m_dir / "config", entries);
    env.Set("XDG_CONFIG_HOME", (m_dir / "config").c_str());
    env.Set("CUPS_SERVER", "127.0.0.1:9"); // no print service answers there
    try {
        m_tree = MakeDemoTree(builtTree, m_dir.path());
    } catch (const std::exception& e) {
        m_error = std::string("the application tree was not copied: ") + e.what();
        return;
    }
    // Reached only when every server started and the tree was copied.
    LaunchWithPlugIns(m_tree / "PlugIns");
}

sim::PrinterSimulator& SimulatedTree::printer(std::string_view model) {
    for (size_t i = 0; i < m_models.size(); ++i) {
        if (m_models[i] == model) {
            return *m_printers[i];
        }
    }
    throw std::out_of_range("no simulated printer of " + std::string(model));
}

void SimulatedTree::offerFineAt720OnGlossy(const std::filesystem::path& resources) {
    const std::filesystem::path ini = resources / "MIRAL QM04.ini";
    const std::vector<uint8_t> bytes = ReadFileBytes(ini);
    std::string text(bytes.begin(), bytes.end());
    const std::pair<std::string, std::string> edits[] = {
        {"Mode1=Quality_Fine,1440,720,0", "Mode1=Quality_Fine,720,720,0"},
        {"=040120,MRGL01,2,1440,720,", "=040120,MRGL01,2,720,720,"}};
    for (const auto& [from, to] : edits) {
        const size_t at = text.find(from);
        // In a void function a failed ASSERT returns at once, so the file is left unwritten unless
        // both texts were found. Only the first occurrence of each is replaced.
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    WriteFileText(ini, text);
}

void SimulatedTree::prepareSettings(const std::filesystem::path& resources) const {
    for (const std::string& model : m_models) {
        const std::string definition = "MIRAL " + model + ".ini";
        // Without overwrite_existing, copy_file fails when the settings folder already has a
        // definition of that name.
        std::filesystem::copy_file(m_builtTree / "Resources" / definition, resources / definition,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    TiffForm logo; // four separated channels at the charts' 150 dpi
    logo.width = 120;
    logo.length = 40;
    logo.xResolution = logo.yResolution = 150.0F;
    logo.background = {0, 0, 0, 128};
    WriteTiff(resources / "MRHLLogo.tif", logo);
}

SimulatedTree::~SimulatedTree() {
    // Done first, since the copied tree lies in m_dir, which is destroyed after this body.
    LaunchWithPlugIns(FakePlugIns());
    for (const auto& server : m_servers) {
        server->stop();
    }
}

void SuiteTree::start(const std::filesystem::path& builtTree, std::vector<std::string> models) {
    s_env = new ScopedEnv;
    // The environment is made first because the tree sets variables through it; stop deletes the
    // two in the opposite order.
    s_tree = new SimulatedTree(builtTree, *s_env, std::move(models));
}

void SuiteTree::stop() {
    delete s_tree;
    s_tree = nullptr;
    delete s_env;
    s_env = nullptr;
}

} // namespace hl::test
