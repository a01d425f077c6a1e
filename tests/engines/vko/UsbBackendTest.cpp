// The USB printer-class port over a socket pair whose other end is the printer simulator, so the
// write, read and status paths run without a device (the device-ID ioctl needs real hardware).

#include "engines/sim/PrinterSimulator.h"
#include "engines/vko/Backend.h"
#include "foundation/Clock.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace hl::vko {
namespace {

class UsbPort : public testing::Test {
protected:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        engine::PrinterIOSettings settings;
        settings.snmpTimeoutMs = 5000;
        settings.stallTimeoutMs = 5000;
        settings.waitSliceMs = 100;
        port = MakeUsbBackendOnDescriptor(fds[0], settings);
        printerEnd = fds[1];
        printer.openData();
        // The printer: everything it receives goes to the simulator, its answers come back.
        serving = std::thread([this] {
            uint8_t chunk[4096];
            for (;;) {
                const ssize_t n = ::read(printerEnd, chunk, sizeof(chunk));
                if (n <= 0) {
                    break;
                }
                printer.receive(std::span(chunk, size_t(n)));
                const auto replies = printer.takeReplies(65536);
                if (!replies.empty() && ::write(printerEnd, replies.data(), replies.size()) < 0) {
                    break;
                }
            }
            printer.closeData(true);
        });
    }
    void TearDown() override {
        port.reset();
        serving.join();
        ::close(printerEnd);
    }

    sim::PrinterSimulator printer{sim::SimulatorOptions{.keepJobBytes = true}};
    std::unique_ptr<Backend> port;
    int printerEnd = -1;
    std::thread serving;
    WaitPolicy wait{100, 5000, nullptr};
};

TEST_F(UsbPort, WritesAndAsksForTheStatus) {
    const std::vector<uint8_t> job(200000, 0x11);
    uint32_t written = 0;
    ASSERT_EQ(port->write(job, written, wait), kVKOSuccess);
    EXPECT_EQ(written, job.size());
    std::vector<uint8_t> status;
    ASSERT_EQ(port->status(status), kVKOSuccess);
    ASSERT_TRUE(CompleteStatusLength(status));
    EXPECT_EQ(std::string(status.begin(), status.begin() + 8), "@BDC ST2");
    EXPECT_FALSE(port->d4Channel());
    port.reset(); // closes: the printer sees the end of the job
    serving.join();
    serving = std::thread([] {});
    ASSERT_EQ(printer.jobs().size(), 1u);
    EXPECT_EQ(printer.jobs()[0].bytes.size(), job.size() + 13 + 6 + 4);
}

TEST_F(UsbPort, DeviceIdNeedsThePrinterClassDriver) {
    std::string id;
    EXPECT_NE(port->deviceId(id), kVKOSuccess);
    EXPECT_TRUE(id.empty());
}

TEST(UsbPortClock, TheStallBudgetRunsOnTheBackEndsClock) {
    // A printer that never answers; every waiting slice moves the clock by a second, so a
    // budget of a minute is spent after sixty slices however short they really are.
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    const auto clock = std::make_shared<ManualClock>();
    const auto port = MakeUsbBackendOnDescriptor(fds[0], engine::PrinterIOSettings{}, clock);
    int slices = 0;
    const WaitPolicy wait{1, 60000, [&] {
                              ++slices;
                              clock->advance(std::chrono::seconds(1));
                              return true;
                          }};
    uint8_t buffer[16];
    uint32_t size = sizeof(buffer);
    EXPECT_EQ(port->read(buffer, size, wait), kVKOErrTimeout);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(slices, 60);
    ::close(fds[1]);
}

} // namespace
} // namespace hl::vko
