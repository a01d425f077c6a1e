#include "engines/sim/SimulatorServer.h"

#include "engines/sim/LocalPort.h"
#include "foundation/ByteOrder.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace hl::sim {

namespace {

constexpr size_t kReceiveChunk = 64 * 1024;
constexpr size_t kDatagram = 65536;
// Data connections held open at once; further ones wait in the listening queue.
constexpr size_t kDataClients = 16;
// The longest poll while a data connection is timed (the clock may not be real time).
constexpr int64_t kIdleCheckMs = 100;

sockaddr_in loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

uint16_t boundPort(int fd) {
    sockaddr_in a{};
    socklen_t n = sizeof(a);
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
        return 0;
    }
    return ntohs(a.sin_port);
}

void closeFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Closes with a reset, so the sender sees the connection drop instead of an orderly end.
void abortConnection(int& fd) {
    linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
    closeFd(fd);
}

} // namespace

SimulatorServer::SimulatorServer(PrinterSimulator& simulator, uint16_t dataPort, uint16_t snmpPort,
                                 std::shared_ptr<const Clock> clock)
    : m_simulator(simulator), m_clock(clock ? std::move(clock) : SharedSystemClock()),
      m_dataPort(dataPort), m_snmpPort(snmpPort) {}

SimulatorServer::~SimulatorServer() {
    stop();
}

bool SimulatorServer::start(std::string* error) {
    auto fail = [&](const char* what) {
        if (error != nullptr) {
            *error = std::string(what) + ": " + std::strerror(errno);
        }
        closeFd(m_listen);
        closeFd(m_udp);
        closeFd(m_local);
        closeFd(m_wake[0]);
        closeFd(m_wake[1]);
        return false;
    };
    // Not blocking: a connection that goes between poll and accept never holds the server.
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    m_udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0 || m_udp < 0) {
        return fail("socket");
    }
    const int on = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in data = loopback(m_dataPort);
    sockaddr_in snmp = loopback(m_snmpPort);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&data), sizeof(data)) != 0 ||
        ::listen(m_listen, 4) != 0) {
        return fail("data port");
    }
    if (::bind(m_udp, reinterpret_cast<sockaddr*>(&snmp), sizeof(snmp)) != 0) {
        return fail("SNMP port");
    }
    if (!m_localName.empty()) {
        const auto path = LocalPortPath(m_localName);
        if (!path) {
            errno = EINVAL;
            return fail("local port name");
        }
        // A socket left behind by an earlier run under this name in our private folder goes.
        struct stat st {};
        if (::lstat(path->c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
            ::unlink(path->c_str());
        }
        sockaddr_un local{};
        local.sun_family = AF_UNIX;
        std::memcpy(local.sun_path, path->c_str(), path->native().size());
        m_local = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (m_local < 0 ||
            ::bind(m_local, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
            ::listen(m_local, 8) != 0) {
            return fail("local port");
        }
        m_localPath = path->native();
    }
    if (::pipe2(m_wake, O_CLOEXEC) != 0) {
        return fail("pipe");
    }
    m_dataPort = boundPort(m_listen);
    m_snmpPort = boundPort(m_udp);
    m_thread = std::thread([this] { run(); });
    return true;
}

void SimulatorServer::stop() {
    if (m_thread.joinable()) {
        const char stopByte = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &stopByte, 1);
        m_thread.join();
    }
    closeFd(m_listen);
    closeFd(m_udp);
    closeFd(m_wake[0]);
    closeFd(m_wake[1]);
    if (m_local >= 0) {
        closeFd(m_local);
        ::unlink(m_localPath.c_str());
        m_localPath.clear();
    }
}

std::string SimulatorServer::address() const {
    return "net:127.0.0.1:" + std::to_string(m_dataPort) + ";snmp=" + std::to_string(m_snmpPort);
}

std::string SimulatorServer::localAddress() const {
    return m_localName.empty() ? std::string() : "sim:socket=" + m_localName;
}

std::vector<uint8_t> AnswerLocalRequest(PrinterSimulator& simulator, bool& dataOpen,
                                        std::span<const uint8_t> request) {
    if (request.empty()) {
        return {static_cast<uint8_t>(LocalResult::Bad)};
    }
    const auto op = static_cast<LocalOp>(request[0]);
    const std::span<const uint8_t> body = request.subspan(1);
    std::vector<uint8_t> answer{static_cast<uint8_t>(LocalResult::Ok)};
    auto result = [&](LocalResult r) { answer[0] = static_cast<uint8_t>(r); };
    auto append = [&](const auto& bytes) {
        answer.insert(answer.end(), bytes.begin(), bytes.end());
    };
    switch (op) {
    case LocalOp::Open:
        simulator.openData();
        dataOpen = true;
        break;
    case LocalOp::Close:
    case LocalOp::Cancel:
        if (dataOpen) {
            simulator.closeData(op == LocalOp::Close);
            dataOpen = false;
        }
        break;
    case LocalOp::Data:
        if (!dataOpen) {
            result(LocalResult::Bad);
        } else if (!simulator.receive(body)) {
            simulator.closeData(false);
            dataOpen = false;
            result(simulator.cancelledOnPanel() ? LocalResult::PanelCancel
                                                : LocalResult::Dropped);
        }
        break;
    case LocalOp::Replies:
        if (body.size() != 4) {
            result(LocalResult::Bad);
        } else {
            append(simulator.takeReplies(std::min<size_t>(LoadLE32(body.data()), kLocalPacket)));
        }
        break;
    case LocalOp::Status:
        append(simulator.status());
        break;
    case LocalOp::DeviceId:
        append(simulator.deviceId());
        break;
    case LocalOp::Snmp:
        if (auto response = simulator.snmp(body)) {
            append(*response);
        } else {
            result(LocalResult::NoAnswer);
        }
        break;
    case LocalOp::Channel:
        simulator.control(body);
        break;
    case LocalOp::Info:
        answer.push_back(simulator.d4Channel() ? 1 : 0);
        break;
    default:
        result(LocalResult::Bad);
        break;
    }
    return answer;
}

bool SimulatorServer::serveLocalRequest(int client, bool& dataOpen, std::vector<uint8_t>& packet) {
    const ssize_t n = ::recv(client, packet.data(), packet.size(), MSG_TRUNC);
    if (n <= 0 || size_t(n) > packet.size()) {
        return false; // gone, or a packet larger than any request
    }
    const std::vector<uint8_t> answer =
        AnswerLocalRequest(m_simulator, dataOpen, std::span(packet.data(), size_t(n)));
    // A client that leaves its answers unread is dropped rather than waited on.
    return ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
           static_cast<ssize_t>(answer.size());
}

namespace {

// A connection to the data port. Connections wait until one sends a byte: that one's job is then
// received while the others wait, as on the printer, so a client that sends nothing holds
// nothing.
struct DataClient {
    int fd;
    std::chrono::nanoseconds heard; // the clock's time since which the connection was silent
    bool job = false;               // its job is being received
};

} // namespace

void SimulatorServer::run() {
    std::vector<DataClient> clients;
    std::vector<uint8_t> chunk(kReceiveChunk);
    std::vector<uint8_t> datagram(kDatagram);
    std::vector<uint8_t> packet(kLocalPacketBuffer);
    struct LocalClient {
        int fd;
        bool dataOpen;
    };
    std::vector<LocalClient> locals;
    auto dropLocal = [&](LocalClient& c) {
        if (c.dataOpen) {
            m_simulator.closeData(false);
        }
        closeFd(c.fd);
    };
    // Ends a data connection: in order when its sender ended it, else with a reset (the job
    // begun on it, if any, is kept as dropped).
    auto endClient = [&](DataClient& c, bool complete) {
        if (complete) {
            closeFd(c.fd);
        } else {
            abortConnection(c.fd);
        }
        if (c.job) {
            m_simulator.closeData(complete);
        }
    };
    for (;;) {
        const bool receiving =
            std::any_of(clients.begin(), clients.end(), [](const DataClient& c) { return c.job; });
        // The clients the printer would read now: the one whose job is being received, else all.
        auto served = [&](const DataClient& c) { return c.job || !receiving; };
        std::vector<pollfd> fds = {{m_wake[0], POLLIN, 0},
                                   {m_udp, POLLIN, 0},
                                   {clients.size() < kDataClients ? m_listen : -1, POLLIN, 0},
                                   {m_local, POLLIN, 0}};
        for (const LocalClient& c : locals) {
            fds.push_back({c.fd, POLLIN, 0});
        }
        const size_t firstClient = fds.size();
        int timeoutMs = -1;
        const std::chrono::nanoseconds now = m_clock->elapsed();
        for (const DataClient& c : clients) {
            fds.push_back({served(c) ? c.fd : -1, POLLIN, 0});
            if (served(c)) {
                // The clock need not be real time: its time is looked at again at least so often.
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(kDataIdleLimit - (now - c.heard));
                const int ms = static_cast<int>(std::clamp<int64_t>(left.count(), 0, kIdleCheckMs));
                timeoutMs = timeoutMs < 0 ? ms : std::min(timeoutMs, ms);
            }
        }
        if (::poll(fds.data(), fds.size(), timeoutMs) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (fds[0].revents != 0) {
            break;
        }
        // Local-port clients: one request each per turn, answered at once.
        for (size_t i = 0; i < locals.size(); ++i) {
            if (fds[4 + i].revents != 0 &&
                !serveLocalRequest(locals[i].fd, locals[i].dataOpen, packet)) {
                dropLocal(locals[i]);
            }
        }
        std::erase_if(locals, [](const LocalClient& c) { return c.fd < 0; });
        if (fds[3].revents & POLLIN) {
            const int accepted = ::accept4(m_local, nullptr, nullptr, SOCK_CLOEXEC);
            if (accepted >= 0) {
                locals.push_back({accepted, false});
            }
        }
        if (fds[1].revents & POLLIN) {
            sockaddr_in from{};
            socklen_t fromLength = sizeof(from);
            const ssize_t n = ::recvfrom(m_udp, datagram.data(), datagram.size(), 0,
                                         reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n > 0) {
                if (auto answer = m_simulator.snmp(std::span(datagram.data(), size_t(n)))) {
                    ::sendto(m_udp, answer->data(), answer->size(), MSG_DONTWAIT,
                             reinterpret_cast<sockaddr*>(&from), fromLength);
                }
            }
        }
        // One data connection per turn: the one whose job is being received, else the first
        // that sent something, whose job begins.
        const std::chrono::nanoseconds heard = m_clock->elapsed();
        for (size_t i = 0; i < clients.size(); ++i) {
            DataClient& c = clients[i];
            if (fds[firstClient + i].revents == 0) {
                continue;
            }
            if (!c.job) {
                m_simulator.openData();
                c.job = true;
            }
            const ssize_t n = ::recv(c.fd, chunk.data(), chunk.size(), 0);
            if (n > 0) {
                c.heard = heard;
                if (!m_simulator.receive(std::span(chunk.data(), size_t(n)))) {
                    endClient(c, false);
                    break;
                }
                // Answers to queries go back on the connection, as on a local port; a client
                // that does not take them is let go rather than waited on.
                const auto replies = m_simulator.takeReplies(kReceiveChunk);
                if (!replies.empty() &&
                    ::send(c.fd, replies.data(), replies.size(), MSG_NOSIGNAL | MSG_DONTWAIT) !=
                        static_cast<ssize_t>(replies.size())) {
                    endClient(c, false);
                }
            } else if (n == 0) {
                endClient(c, true);
            } else if (errno != EINTR && errno != EAGAIN) {
                endClient(c, false);
            }
            break;
        }
        // Silence: the connections the printer would read now are closed after the idle limit;
        // the others wait for the port, so their silence counts from when they could be read.
        const bool stillReceiving = std::any_of(
            clients.begin(), clients.end(), [](const DataClient& c) { return c.fd >= 0 && c.job; });
        for (DataClient& c : clients) {
            if (c.fd < 0) {
                continue;
            }
            if (!c.job && stillReceiving) {
                c.heard = heard;
            } else if (heard - c.heard >= kDataIdleLimit) {
                endClient(c, false);
            }
        }
        std::erase_if(clients, [](const DataClient& c) { return c.fd < 0; });
        if (fds[2].revents & POLLIN) {
            const int accepted =
                ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (accepted >= 0) {
                clients.push_back({accepted, heard});
            }
        }
    }
    for (DataClient& c : clients) {
        endClient(c, false);
    }
    for (LocalClient& c : locals) {
        dropLocal(c);
    }
}

} // namespace hl::sim
