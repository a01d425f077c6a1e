#include "EngineTestSupport.h"

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace hl::test {

Locations BuiltIoModule() {
    return Locations().withPlugInsFolder(HL_PLUGINS_DIR);
}

ScopedPrinterIOSettings::ScopedPrinterIOSettings(std::string_view text) {
    std::filesystem::create_directories(m_dir / "miral");
    WriteFileText(m_dir / "miral" / "PrinterIO.conf", text);
    m_env.Set("XDG_CONFIG_HOME", m_dir.path().c_str());
}

SimPrinter::SimPrinter(sim::SimulatorOptions options, SimPorts ports)
    : printer(std::move(options)), server(printer) {
    if (ports == SimPorts::NetworkAndLocal) {
        // Unique in the machine's private folder of this user: tests run in parallel.
        static std::atomic<unsigned> serial{0};
        server.serveLocal("test-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    }
    std::string error;
    if (!server.start(&error)) {
        throw std::runtime_error("printer simulator: " + error);
    }
}

SimPrinter::~SimPrinter() {
    server.stop();
}

std::vector<uint8_t> SimPrinter::job(size_t index) {
    if (!printer.waitForJobs(index + 1, std::chrono::seconds(20))) {
        return {};
    }
    return printer.jobs().at(index).bytes;
}

} // namespace hl::test
