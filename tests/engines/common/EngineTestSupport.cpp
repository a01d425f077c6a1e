/*
 * Gives engine tests their surroundings: the built plug-ins folder, a private PrinterIO.conf, a
 * check that a read does not hang on a pipe, and a running printer simulator. The simulator's
 * server starts in the constructor and stops in the destructor, and job() waits for what was sent
 * in between.
 */
#include "EngineTestSupport.h"

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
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

// Opening a pipe for reading blocks until a writer appears, so the read runs on its own thread and
// gets ten seconds. False also means that the pipe could not be made.
bool ReturnsWithoutWaitingOnAPipe(const std::filesystem::path& path,
                                  const std::function<void()>& read) {
    if (::mkfifo(path.c_str(), 0600) != 0) {
        return false;
    }
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread reader([&] {
        read();
        done.set_value();
    });
    // Decided before the release below, so a reader that only the writer let go still counts as
    // blocked.
    const bool returned = finished.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // A reader blocked in its open is let go: a writer opens the pipe and closes it at once.
    for (int i = 0;
         i < 1000 && finished.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready;
         ++i) {
        // With O_NONBLOCK this open fails at once while no reader has the pipe open, so the loop
        // tries again.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
        }
    }
    reader.join();
    return returned;
}

namespace {
// Set whatever the caller passed, because job() returns these bytes.
sim::SimulatorOptions KeepingJobBytes(sim::SimulatorOptions options) {
    options.keepJobBytes = true;
    return options;
}
} // namespace

SimPrinter::SimPrinter(sim::SimulatorOptions options, SimPorts ports)
    : printer(KeepingJobBytes(std::move(options))), server(printer) {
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
    // The index counts from zero, so job(0) waits for one job. An empty result can mean that the
    // wait ran out.
    if (!printer.waitForJobs(index + 1, std::chrono::seconds(20))) {
        return {};
    }
    return printer.jobs().at(index).bytes;
}

} // namespace hl::test
