// Set-up shared by the printer protocol tests: the I/O module of the build tree, transports for
// an address, and connection settings in a scratch configuration folder.
#pragma once

#include "engines/common/VKOCommand.h"
#include "engines/sim/SimulatorServer.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace hl::test {

// Locations whose plug-ins folder is the build tree's, with the I/O module built there.
Locations BuiltIoModule();

// A transport of type T for the address text and port name, with the built I/O module.
template <class T = engine::CVKOCommand>
std::unique_ptr<T> MakeTransport(std::string_view address, std::string_view port = "USB001",
                                 uint16_t rcode = 0x1234, uint16_t jobHistory = 0) {
    const auto pascal = engine::MakePascalPortName(port);
    return std::make_unique<T>(
        std::span(reinterpret_cast<const uint8_t*>(address.data()), address.size()), *pascal, rcode,
        jobHistory, BuiltIoModule());
}

// A configuration folder with a PrinterIO.conf holding the text, for as long as the object lives.
class ScopedPrinterIOSettings {
public:
    explicit ScopedPrinterIOSettings(std::string_view text);

private:
    ScratchDir m_dir{"hl-printerio"};
    ScopedEnv m_env;
};

// Makes a pipe at path and runs read, which must not wait on it: true when read returned within
// ten seconds. A read that waits is released (a writer opens the pipe and leaves at once), so a
// failing test still ends.
bool ReturnsWithoutWaitingOnAPipe(const std::filesystem::path& path,
                                  const std::function<void()>& read);

// Short time limits, so a test that expects a failure never waits long.
inline constexpr std::string_view kQuickSettings =
    "SNMPTimeoutMs=500\nSNMPRetries=1\nConnectTimeoutMs=2000\nStallTimeoutMs=5000\n"
    "WaitSliceMs=100\n";

// How a SimPrinter is reached: as a network printer only, or also on its local port (a locally
// attached printer with the IEEE 1284.4 channel).
enum class SimPorts : uint8_t { Network, NetworkAndLocal };

// A simulated printer served on the loopback interface for one test, with short time limits; it
// keeps every job's bytes (the tests' jobs are small).
class SimPrinter {
public:
    explicit SimPrinter(sim::SimulatorOptions options = {}, SimPorts ports = SimPorts::Network);
    ~SimPrinter();

    // The address data of the printer ("net:127.0.0.1:...").
    std::string address() const { return server.address(); }
    // The address data of its local port ("sim:socket=..."), with SimPorts::NetworkAndLocal.
    std::string localAddress() const { return server.localAddress(); }
    // The bytes of the job with that index once it is in (waits at most 20 seconds).
    std::vector<uint8_t> job(size_t index);

    ScopedPrinterIOSettings settings{kQuickSettings};
    sim::PrinterSimulator printer;
    sim::SimulatorServer server;
};

} // namespace hl::test
