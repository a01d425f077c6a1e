#include "engines/sim/SimulatorServer.h"

#include "engines/common/StatusReply.h"
#include "engines/sim/LocalPort.h"
#include "foundation/SafeFiles.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace hl::sim {
namespace {

using Bytes = std::vector<uint8_t>;

// Bounds of the waits for what the server must do; a server that does it never waits that long.
constexpr std::chrono::seconds kPatience{10};
constexpr int kPatienceMs = 10'000;

const Bytes kJob = {0x1B, '@', 'p', 'a', 'g', 'e', 0x1B, '@'};

UniqueFd connectTo(uint16_t port) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!fd || ::connect(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        return UniqueFd();
    }
    return fd;
}

// Sends the job on a connection of its own and ends it in order.
void sendJob(uint16_t port, const Bytes& job) {
    UniqueFd fd = connectTo(port);
    ASSERT_TRUE(fd);
    ASSERT_FALSE(WriteAll(fd.get(), job));
    ::shutdown(fd.get(), SHUT_WR);
}

// True once the server has closed the connection (an orderly end or a reset).
bool closedByServer(int fd, int waitMs) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, waitMs) != 1) {
        return false;
    }
    uint8_t b[64];
    return ::recv(fd, b, sizeof(b), MSG_DONTWAIT) <= 0;
}

// True while the printer reports a job being received.
bool receivingJob(PrinterSimulator& printer) {
    const Bytes status = printer.status();
    constexpr size_t kRecord = 10; // after "@BDC ST2" CR LF
    engine::CStatusReply reply;
    reply.SetReply(status.data() + kRecord, status.size() - kRecord, 0);
    return reply.GetPrinterStatus() == kSimPrinting;
}

class SimulatorServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(server.start(&error)) << error;
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    PrinterSimulator printer{SimulatorOptions{.keepJobBytes = true}};
    SimulatorServer server{printer, 0, 0, clock};
};

// A client that connects and sends nothing has begun no job: a job sent after it is taken at
// once, without waiting for the silent one to go.
TEST_F(SimulatorServerTest, ASilentClientDoesNotHoldTheDataPort) {
    UniqueFd silent = connectTo(server.dataPort());
    ASSERT_TRUE(silent);
    sendJob(server.dataPort(), kJob);
    ASSERT_TRUE(printer.waitForJobs(1, kPatience)) << "the job waits behind the silent client";
    EXPECT_EQ(printer.jobs()[0].bytes, kJob);
    EXPECT_TRUE(printer.jobs()[0].complete);
    EXPECT_FALSE(closedByServer(silent.get(), 0)) << "closed before its idle limit";
}

// A connection that stays silent for the idle limit of the server's clock is closed: one that
// sent nothing leaves no job, one that stalled in the middle of a job leaves it as dropped.
TEST_F(SimulatorServerTest, AClientSilentForTheIdleLimitIsClosed) {
    struct Case {
        const char* what;
        Bytes sent;
    };
    for (const Case& c : {Case{"silent from the start", {}}, Case{"stalled mid-job", kJob}}) {
        SCOPED_TRACE(c.what);
        const size_t before = printer.jobs().size();
        UniqueFd client = connectTo(server.dataPort());
        ASSERT_TRUE(client);
        if (!c.sent.empty()) {
            ASSERT_FALSE(WriteAll(client.get(), c.sent));
            // The bytes are in once the printer reports a job being received.
            ASSERT_TRUE(WaitUntil(
                SystemClock(), [&] { return receivingJob(printer); }, kPatience));
        }
        bool closed = false;
        for (int turn = 0; turn < kPatienceMs / 50 && !closed; ++turn) {
            clock->advance(kDataIdleLimit);
            closed = closedByServer(client.get(), 50);
        }
        ASSERT_TRUE(closed) << "the silent connection stays open";
        if (c.sent.empty()) {
            EXPECT_EQ(printer.jobs().size(), before);
        } else {
            ASSERT_TRUE(printer.waitForJobs(before + 1, kPatience));
            EXPECT_EQ(printer.jobs().back().bytes, c.sent);
            EXPECT_FALSE(printer.jobs().back().complete);
        }
    }
    sendJob(server.dataPort(), kJob);
    EXPECT_TRUE(printer.waitForJobs(2, kPatience)) << "the port is free again";
}

// A local-port client that sends requests and never reads the answers is let go: the server
// goes on serving the network printer.
TEST(SimulatorServer, ALocalClientThatReadsNoAnswersDoesNotHoldTheServer) {
    PrinterSimulator printer{SimulatorOptions{.keepJobBytes = true}};
    SimulatorServer server(printer);
    const std::string name = "servertest-" + std::to_string(::getpid());
    server.serveLocal(name);
    std::string error;
    ASSERT_TRUE(server.start(&error)) << error;
    const auto path = LocalPortPath(name);
    ASSERT_TRUE(path);
    UniqueFd local(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path->c_str(), sizeof(a.sun_path) - 1);
    ASSERT_EQ(::connect(local.get(), reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    // Requests until the server lets the client go; a server that waits on the client stops
    // taking requests once the client's answers fill its socket.
    const uint8_t status = static_cast<uint8_t>(LocalOp::Status);
    bool dropped = false;
    for (int sent = 0; sent < 100'000 && !dropped; ++sent) {
        pollfd p{local.get(), POLLOUT, 0};
        ASSERT_EQ(::poll(&p, 1, kPatienceMs), 1) << "the server takes no more requests";
        dropped =
            ::send(local.get(), &status, 1, MSG_DONTWAIT | MSG_NOSIGNAL) != 1 && errno != EAGAIN;
    }
    EXPECT_TRUE(dropped);
    sendJob(server.dataPort(), kJob);
    EXPECT_TRUE(printer.waitForJobs(1, kPatience)) << "the server waits on the local client";
    server.stop();
}

} // namespace
} // namespace hl::sim
