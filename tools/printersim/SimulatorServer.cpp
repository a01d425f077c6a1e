/*
 * Offers a PrinterSimulator on the loopback interface: print data over TCP and SNMP queries over
 * UDP. start() opens both sockets and a wake pipe, then starts one thread in run(); stop() writes
 * to the pipe, joins that thread and closes the descriptors. A single poll loop in run() passes
 * received bytes to the simulator and sends its answers back, so the simulator calls made here all
 * come from that thread. Each accepted connection gives one openData() and one closeData(), whose
 * argument tells an orderly end from a drop.
 */
#include "printersim/SimulatorServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace hl::sim {

namespace {

constexpr size_t kReceiveChunk = 64 * 1024;
// Larger than the biggest UDP payload over IPv4 (65507 bytes), so recvfrom() never cuts a query
// short.
constexpr size_t kDatagram = 65536;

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

// Resets the descriptor to -1, so closing twice does nothing and cannot hit a number the system
// has since given to another file.
void closeFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Closes with a reset, so the sender sees the connection drop instead of an orderly end.
void abortConnection(int& fd) {
    // Lingering switched on with a zero timeout is what makes close() send a reset, so it has to
    // be set before the close.
    linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
    closeFd(fd);
}

} // namespace

SimulatorServer::SimulatorServer(PrinterSimulator& simulator, uint16_t dataPort, uint16_t snmpPort)
    : m_simulator(simulator), m_dataPort(dataPort), m_snmpPort(snmpPort) {}

SimulatorServer::~SimulatorServer() {
    stop();
}

bool SimulatorServer::start(std::string* error) {
    // The message is built before the descriptors are closed, because close() may change errno.
    auto fail = [&](const char* what) {
        if (error != nullptr) {
            *error = std::string(what) + ": " + std::strerror(errno);
        }
        closeFd(m_listen);
        closeFd(m_udp);
        closeFd(m_wake[0]);
        closeFd(m_wake[1]);
        return false;
    };
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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
    if (::pipe2(m_wake, O_CLOEXEC) != 0) {
        return fail("pipe");
    }
    // A requested port of 0 lets the system choose, so the real numbers are read back here;
    // address() can name them only after this.
    m_dataPort = boundPort(m_listen);
    m_snmpPort = boundPort(m_udp);
    // Started last: run() reads the descriptors without a lock, so they must be set by now.
    m_thread = std::thread([this] { run(); });
    return true;
}

void SimulatorServer::stop() {
    if (m_thread.joinable()) {
        const char stopByte = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &stopByte, 1);
        // The join comes before the closes, since run() may still be using the descriptors until
        // it returns.
        m_thread.join();
    }
    closeFd(m_listen);
    closeFd(m_udp);
    closeFd(m_wake[0]);
    closeFd(m_wake[1]);
}

std::string SimulatorServer::address() const {
    return "net:127.0.0.1:" + std::to_string(m_dataPort) + ";snmp=" + std::to_string(m_snmpPort);
}

void SimulatorServer::run() {
    int client = -1;
    std::vector<uint8_t> chunk(kReceiveChunk);
    std::vector<uint8_t> datagram(kDatagram);
    for (;;) {
        pollfd fds[3] = {{m_wake[0], POLLIN, 0}, {m_udp, POLLIN, 0}, {-1, POLLIN, 0}};
        // One job at a time: further connections wait in the backlog.
        fds[2].fd = client >= 0 ? client : m_listen;
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (fds[0].revents != 0) {
            break;
        }
        // SNMP is served between the chunks of a job, so queries are answered while data is still
        // arriving. An empty datagram, or one the simulator has no answer for, gets no reply.
        if (fds[1].revents & POLLIN) {
            sockaddr_in from{};
            socklen_t fromLength = sizeof(from);
            const ssize_t n = ::recvfrom(m_udp, datagram.data(), datagram.size(), 0,
                                         reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n > 0) {
                if (auto answer = m_simulator.snmp(std::span(datagram.data(), size_t(n)))) {
                    ::sendto(m_udp, answer->data(), answer->size(), 0,
                             reinterpret_cast<sockaddr*>(&from), fromLength);
                }
            }
        }
        if (fds[2].revents == 0) {
            continue;
        }
        if (client < 0) {
            client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                m_simulator.openData();
            }
            continue;
        }
        const ssize_t n = ::recv(client, chunk.data(), chunk.size(), 0);
        if (n > 0) {
            if (!m_simulator.receive(std::span(chunk.data(), size_t(n)))) {
                abortConnection(client);
                m_simulator.closeData(false);
                continue;
            }
            // Answers to queries go back on the connection, as on a local port.
            const auto replies = m_simulator.takeReplies(kReceiveChunk);
            if (!replies.empty()) {
                ::send(client, replies.data(), replies.size(), MSG_NOSIGNAL);
            }
        } else if (n == 0) {
            closeFd(client);
            m_simulator.closeData(true);
        } else if (errno != EINTR && errno != EAGAIN) {
            closeFd(client);
            m_simulator.closeData(false);
        }
    }
    // A stop in the middle of a job counts as a dropped connection.
    if (client >= 0) {
        closeFd(client);
        m_simulator.closeData(false);
    }
}

} // namespace hl::sim
