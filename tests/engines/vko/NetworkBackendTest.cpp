// The network back end against peers the test makes on 127.0.0.1 (ports chosen by the system):
// how the end of a job is judged, and the limits that printers which drop, babble or answer late
// cannot stretch. Every peer is bounded in bytes, answers and time.

#include "EngineTestSupport.h"
#include "engines/common/Snmp.h"
#include "engines/vko/Backend.h"

#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace hl::vko {
namespace {

constexpr size_t kMiB = 1024 * 1024;

sockaddr_in Loopback(uint16_t port = 0) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A socket of the type bound to a loopback port of the system's choice.
int BoundSocket(int type, uint16_t& port) {
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback();
    socklen_t n = sizeof(a);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
        ADD_FAILURE() << "no loopback socket";
        return fd;
    }
    port = ntohs(a.sin_port);
    return fd;
}

// Receives are cut after this long, so a peer never waits for ever on a sender that stopped.
void LimitReceives(int fd, std::chrono::milliseconds limit) {
    timeval t{static_cast<time_t>(limit.count() / 1000),
              static_cast<suseconds_t>(limit.count() % 1000 * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof(t));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof(t));
}

// A printer's data port that accepts one connection and runs the behaviour on it in a thread;
// receiveBuffer (when not 0) makes its receive window small.
class DataPeer {
public:
    explicit DataPeer(std::function<void(int)> behaviour, int receiveBuffer = 0) {
        m_listener = BoundSocket(SOCK_STREAM, m_port);
        if (receiveBuffer != 0) {
            ::setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
        }
        ::listen(m_listener, 1);
        m_thread = std::thread([this, behaviour = std::move(behaviour)] {
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                LimitReceives(fd, std::chrono::seconds(20));
                behaviour(fd);
                ::close(fd);
            }
        });
    }
    ~DataPeer() {
        ::shutdown(m_listener, SHUT_RDWR); // ends an accept that no one answered
        m_thread.join();
        ::close(m_listener);
    }
    uint16_t port() const { return m_port; }

private:
    int m_listener = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
};

// Reads up to limit bytes (all when limit is 0) until the sender's end; the count read.
size_t ReadUpTo(int fd, size_t limit) {
    std::vector<uint8_t> buffer(64 * 1024);
    size_t total = 0;
    while (limit == 0 || total < limit) {
        const size_t want = limit == 0 ? buffer.size() : std::min(buffer.size(), limit - total);
        const ssize_t n = ::recv(fd, buffer.data(), want, 0);
        if (n <= 0) {
            break;
        }
        total += static_cast<size_t>(n);
    }
    return total;
}

// Closes with a reset: what the peer had not read is dropped.
void Reset(int fd) {
    linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
}

engine::PrinterIOSettings QuickSettings() {
    return engine::ParsePrinterIOSettings(test::kQuickSettings);
}

// An SNMP port where nothing answers (the status read after a dropped connection).
uint16_t SilentSnmpPort(int& fd) {
    uint16_t port = 0;
    fd = BoundSocket(SOCK_DGRAM, port);
    return port;
}

// Writes the job and closes: the first failure, else the close's result.
EngineCode SendJob(Backend& backend, size_t size) {
    if (const EngineCode r = backend.open(); r != kVKOSuccess) {
        return r;
    }
    const std::vector<uint8_t> job(size, 0x5A);
    uint32_t written = 0;
    const EngineCode r = backend.write(job, written, WaitPolicy{100, 20000, {}});
    const EngineCode closed = backend.close();
    return r != kVKOSuccess ? r : closed;
}

// A job counts as sent only when the printer took all of it: a reset after part of it is a
// dropped connection, even when every byte had gone into the socket buffers.
TEST(NetworkBackend, AJobIsSentOnlyWhenThePrinterTookAllOfIt) {
    struct Case {
        const char* what;
        size_t readBeforeEnd; // 0: everything up to the sender's end
        bool reset;
        EngineCode expected;
    };
    const Case cases[] = {
        {"reset after 1 MiB", kMiB, true, kVKOErrDisconnected},
        {"orderly end after reading everything", 0, false, kVKOSuccess},
    };
    constexpr size_t kJob = 5 * kMiB / 2;
    for (const Case& c : cases) {
        std::atomic<size_t> read{0};
        DataPeer peer([&](int fd) {
            read = ReadUpTo(fd, c.readBeforeEnd);
            if (c.reset) {
                Reset(fd);
            }
        });
        int snmp = -1;
        // On the real clock: the printer's end comes long before the limits.
        auto backend =
            MakeNetworkBackend({"127.0.0.1", peer.port(), SilentSnmpPort(snmp)}, QuickSettings());
        EXPECT_EQ(SendJob(*backend, kJob), c.expected) << c.what;
        backend.reset();
        ::close(snmp);
        if (!c.reset) {
            EXPECT_EQ(read.load(), kJob) << c.what;
        }
    }
}

// A printer that stops taking bytes before the end of the job, and neither ends nor resets the
// connection: the close gives up at its limit, and the job is not sent.
TEST(NetworkBackend, APrinterThatStopsTakingTheJobDoesNotGetItCountedAsSent) {
    std::atomic<bool> over{false};
    DataPeer peer(
        [&](int) {
            for (int i = 0; i < 1000 && !over; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        },
        4096);
    int snmp = -1;
    auto backend = MakeNetworkBackend({"127.0.0.1", peer.port(), SilentSnmpPort(snmp)},
                                      QuickSettings(), std::make_shared<SteadyClock>(50.0));
    // More than the printer's window, less than what the sending side's buffer holds.
    EXPECT_EQ(SendJob(*backend, 64 * 1024), kVKOErrTimeout);
    over = true;
    backend.reset();
    ::close(snmp);
}

// A printer that keeps sending after the job, fast or slowly, holds the close only up to its
// limits: the peer sees the connection end while it still has bytes to send.
TEST(NetworkBackend, APrinterThatKeepsSendingDoesNotHoldTheClose) {
    struct Case {
        const char* what;
        size_t piece;
        std::chrono::milliseconds pause;
        int pieces; // the peer's own bound: 512 MiB fast, 10 s slowly
    };
    const Case cases[] = {
        {"fast", 64 * 1024, std::chrono::milliseconds(0), 8192},
        {"slowly", 1, std::chrono::milliseconds(20), 500},
    };
    for (const Case& c : cases) {
        std::atomic<bool> cutOff{false};
        DataPeer peer([&](int fd) {
            ReadUpTo(fd, 1024);
            const std::vector<uint8_t> babble(c.piece, 0x42);
            for (int i = 0; i < c.pieces && !cutOff; ++i) {
                cutOff = ::send(fd, babble.data(), babble.size(), MSG_NOSIGNAL) < 0;
                std::this_thread::sleep_for(c.pause);
            }
        });
        int snmp = -1;
        // The limits pass fifty times as fast.
        auto backend = MakeNetworkBackend({"127.0.0.1", peer.port(), SilentSnmpPort(snmp)},
                                          QuickSettings(), std::make_shared<SteadyClock>(50.0));
        EXPECT_EQ(SendJob(*backend, 1024), kVKOSuccess) << c.what;
        backend.reset();
        ::close(snmp);
        // The peer's next sends fail once the back end has closed (at most two: the first one
        // after the close draws the reset).
        for (int i = 0; i < 100 && !cutOff; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(cutOff) << c.what << ": the close waited until the printer stopped";
    }
}

// Answers to other requests, one every 100 ms, do not extend a status query's limit: the query
// ends at its deadline while they still come.
TEST(NetworkBackend, LateAnswersDoNotHoldAStatusQuery) {
    uint16_t snmpPort = 0;
    const int device = BoundSocket(SOCK_DGRAM, snmpPort);
    LimitReceives(device, std::chrono::seconds(10));
    constexpr int kAnswers = 100; // ten seconds of them
    std::atomic<bool> queryOver{false};
    std::atomic<int> sent{0};
    std::thread answering([&] {
        std::vector<uint8_t> buffer(65536);
        sockaddr_in from{};
        socklen_t n = sizeof(from);
        const ssize_t got = ::recvfrom(device, buffer.data(), buffer.size(), 0,
                                       reinterpret_cast<sockaddr*>(&from), &n);
        auto request = got > 0 ? engine::DecodeSnmpMessage(std::span(buffer.data(), size_t(got)))
                               : std::nullopt;
        if (!request) {
            return;
        }
        engine::SnmpMessage answer = *request;
        answer.pduType = engine::kSnmpGetResponse;
        answer.requestId = request->requestId + 1000;
        answer.bindings[0].valueTag = engine::kBerOctetString;
        const auto bytes = engine::EncodeSnmpMessage(answer);
        for (; sent < kAnswers && !queryOver; ++sent) {
            ::sendto(device, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), n);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    // The default limits (three attempts of 2 s) four times as fast: five answers come in each
    // attempt. No data port is needed for a status query.
    auto backend = MakeNetworkBackend({"127.0.0.1", 9, snmpPort}, engine::PrinterIOSettings{},
                                      std::make_shared<SteadyClock>(4.0));
    std::vector<uint8_t> status;
    EXPECT_EQ(backend->status(status), kVKOErrTimeout);
    const int answersBeforeTheEnd = sent;
    queryOver = true;
    answering.join();
    ::close(device);
    EXPECT_LT(answersBeforeTheEnd, kAnswers) << "the query lasted as long as the answers came";
}

} // namespace
} // namespace hl::vko
