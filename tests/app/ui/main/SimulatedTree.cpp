#include "SimulatedTree.h"

#include "ChartTestSupport.h"
#include "HostsTestSupport.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

namespace hl::test {

namespace {
sim::SimulatorOptions Qm04() {
    sim::SimulatorOptions options;
    options.model = "QM04";
    return options;
}
} // namespace

SimulatedTree::SimulatedTree(const std::filesystem::path& builtTree, ScopedEnv& env)
    : m_builtTree(builtTree), m_printer(Qm04()),
      m_server(std::make_unique<sim::SimulatorServer>(m_printer)) {
    if (!m_server->start(&m_error)) {
        m_error = "the printer simulator did not start: " + m_error;
        return;
    }
    ConfigureSimulatedPrinter(m_dir / "config", m_server->address());
    env.Set("XDG_CONFIG_HOME", (m_dir / "config").c_str());
    env.Set("CUPS_SERVER", "127.0.0.1:9"); // no print service answers there
    try {
        m_tree = MakeDemoTree(builtTree, m_dir.path());
    } catch (const std::exception& e) {
        m_error = std::string("the application tree was not copied: ") + e.what();
        return;
    }
    LaunchWithPlugIns(m_tree / "PlugIns");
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
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    WriteFileText(ini, text);
}

void SimulatedTree::prepareSettings(const std::filesystem::path& resources) const {
    std::filesystem::copy_file(m_builtTree / "Resources/MIRAL QM04.ini",
                               resources / "MIRAL QM04.ini",
                               std::filesystem::copy_options::overwrite_existing);
    TiffForm logo; // four separated channels at the charts' 150 dpi
    logo.width = 120;
    logo.length = 40;
    logo.xResolution = logo.yResolution = 150.0F;
    logo.background = {0, 0, 0, 128};
    WriteTiff(resources / "MRHLLogo.tif", logo);
}

SimulatedTree::~SimulatedTree() {
    LaunchWithPlugIns(FakePlugIns());
    m_server->stop();
}

void SuiteTree::start(const std::filesystem::path& builtTree) {
    s_env = new ScopedEnv;
    s_tree = new SimulatedTree(builtTree, *s_env);
}

void SuiteTree::stop() {
    delete s_tree;
    s_tree = nullptr;
    delete s_env;
    s_env = nullptr;
}

} // namespace hl::test
