#include "EngineTestSupport.h"

#include <filesystem>
#include <stdexcept>

namespace hl::test {

void UseBuiltIoModule() {
    engine::SetVKOPlugInsFolder(HL_PLUGINS_DIR);
}

ScopedPrinterIOSettings::ScopedPrinterIOSettings(std::string_view text) {
    std::filesystem::create_directories(m_dir / "miral");
    WriteFileText(m_dir / "miral" / "PrinterIO.conf", text);
    m_env.Set("XDG_CONFIG_HOME", m_dir.path().c_str());
}

SimPrinter::SimPrinter(sim::SimulatorOptions options)
    : printer(std::move(options)), server(printer) {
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
