// A network printer: job data over TCP to its data port, status, device ID and settings queries
// as SNMP requests over UDP.

#include "Backend.h"
#include "FdIo.h"
#include "engines/common/Snmp.h"
#include "engines/common/StatusReply.h"
#include "foundation/Clock.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/sockios.h>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace hl::vko {

namespace {

constexpr size_t kDatagram = 65536;
// What a printer may send after the end of a job before it is cut off.
constexpr size_t kCloseDrainLimit = 1024 * 1024;
// The longest single poll: a deadline on the back end's clock is checked at least this often.
constexpr int kPollSliceMs = 100;

// A time limit on a clock, fixed when it is made: nothing that arrives meanwhile extends it.
class Deadline {
public:
    Deadline(const Clock& clock, uint32_t limitMs)
        : m_clock(clock), m_end(clock.elapsed() + std::chrono::milliseconds(limitMs)) {}

    bool passed() const { return m_clock.elapsed() >= m_end; }
    // The next poll's wait: the time left, at most one slice.
    int sliceMs() const {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_end - m_clock.elapsed());
        return static_cast<int>(std::clamp<int64_t>(left.count(), 0, kPollSliceMs));
    }

private:
    const Clock& m_clock;
    std::chrono::nanoseconds m_end;
};

// Bytes written on the TCP socket that its peer has not acknowledged yet.
int unacknowledged(int fd) {
    int n = 0;
    return ::ioctl(fd, SIOCOUTQ, &n) == 0 ? n : 0;
}

// A connected socket to host:port of the type, non-blocking; -1 on failure.
int connectTo(const std::string& host, uint16_t port, int type, uint32_t timeoutMs) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = type;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        return -1;
    }
    int fd = -1;
    for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) {
            continue;
        }
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            break;
        }
        bool connected = false;
        if (errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int error = 0;
            socklen_t n = sizeof(error);
            connected = ::poll(&p, 1, static_cast<int>(timeoutMs)) == 1 &&
                        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &n) == 0 && error == 0;
        }
        if (!connected) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    return fd;
}

class NetworkBackend final : public Backend {
public:
    NetworkBackend(NetAddress address, const engine::PrinterIOSettings& settings,
                   std::shared_ptr<const Clock> clock)
        : m_address(std::move(address)), m_settings(settings), m_clock(std::move(clock)) {}
    ~NetworkBackend() override {
        close();
        if (m_udp >= 0) {
            ::close(m_udp);
        }
    }

    EngineCode open() override {
        std::lock_guard lock(m_dataMutex);
        if (m_data >= 0) {
            return kVKOSuccess;
        }
        m_data =
            connectTo(m_address.host, m_address.dataPort, SOCK_STREAM, m_settings.connectTimeoutMs);
        return m_data >= 0 ? kVKOSuccess : kVKOErrIO;
    }

    // kVKOSuccess once the printer has taken everything written (finishJob); a connection it
    // reset answers kVKOErrPanelCancel when its status reports a cancel on its panel, else
    // kVKOErrDisconnected.
    EngineCode close() override {
        std::lock_guard lock(m_dataMutex);
        if (m_data < 0) {
            return kVKOSuccess;
        }
        const EngineCode r = finishJob(m_data);
        ::close(m_data);
        m_data = -1;
        if (r == kVKOErrDisconnected && cancelledOnPanel()) {
            return kVKOErrPanelCancel;
        }
        return r;
    }

    EngineCode write(std::span<const uint8_t> bytes, uint32_t& written,
                     const WaitPolicy& wait) override {
        std::lock_guard lock(m_dataMutex);
        written = 0;
        if (m_data < 0) {
            return kVKOErrState;
        }
        const EngineCode r = WriteAll(m_data, bytes, written, wait, *m_clock, true);
        if (r == kVKOErrDisconnected && cancelledOnPanel()) {
            return kVKOErrPanelCancel;
        }
        return r;
    }

    EngineCode read(uint8_t* buffer, uint32_t& size, const WaitPolicy& wait) override {
        std::lock_guard lock(m_dataMutex);
        if (m_data < 0) {
            size = 0;
            return kVKOErrState;
        }
        return ReadSome(m_data, buffer, size, wait, *m_clock);
    }

    EngineCode status(std::vector<uint8_t>& out) override {
        return get(engine::kSnmpStatusOid, out);
    }

    EngineCode deviceId(std::string& out) override {
        std::vector<uint8_t> value;
        const EngineCode r = get(engine::kSnmpDeviceIdOid, value);
        if (r == kVKOSuccess) {
            out.assign(value.begin(), value.end());
        }
        return r;
    }

    EngineCode exchange(std::span<const uint8_t> request, std::vector<uint8_t>& response) override {
        return datagram(request, response, std::nullopt);
    }

    EngineCode cancel() override {
        std::lock_guard lock(m_dataMutex);
        if (m_data >= 0) {
            // A reset makes the printer drop what it holds of the job.
            linger l{1, 0};
            ::setsockopt(m_data, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
            ::close(m_data);
            m_data = -1;
        }
        return kVKOSuccess;
    }

private:
    // Ends the sending side and waits for the printer's answer: the orderly end of its side
    // (kVKOSuccess), or a reset (kVKOErrDisconnected: it dropped part of the job). What it sends
    // meanwhile is read and dropped, at most kCloseDrainLimit bytes. The wait ends at the
    // connection's time limit after the printer last took bytes, and at the stall limit in all;
    // then the job is sent when the printer has acknowledged every byte (kVKOSuccess), else not
    // (kVKOErrTimeout).
    EngineCode finishJob(int fd) {
        int error = 0;
        socklen_t length = sizeof(error);
        // A reset that came after the last write is pending here; shutdown would only fail.
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0 ||
            ::shutdown(fd, SHUT_WR) != 0) {
            return kVKOErrDisconnected;
        }
        const Deadline stall(*m_clock, m_settings.stallTimeoutMs);
        std::optional<Deadline> quiet;
        quiet.emplace(*m_clock, m_settings.connectTimeoutMs);
        int pending = unacknowledged(fd);
        size_t drained = 0;
        uint8_t drain[4096];
        while (drained < kCloseDrainLimit && !stall.passed() && !quiet->passed()) {
            pollfd p{fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, std::min(stall.sliceMs(), quiet->sliceMs()));
            if (ready < 0 && errno != EINTR) {
                return kVKOErrIO;
            }
            if (const int now = unacknowledged(fd); now < pending) {
                pending = now; // the printer is still taking the job
                quiet.emplace(*m_clock, m_settings.connectTimeoutMs);
            }
            if (ready <= 0) {
                continue;
            }
            const ssize_t n = ::read(fd, drain, sizeof(drain));
            if (n == 0) {
                return kVKOSuccess;
            }
            if (n > 0) {
                drained += static_cast<size_t>(n);
            } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
                return errno == ECONNRESET || errno == EPIPE ? kVKOErrDisconnected : kVKOErrIO;
            }
        }
        return unacknowledged(fd) == 0 ? kVKOSuccess : kVKOErrTimeout;
    }

    // One request datagram and its answer (the one with the request id, when given), with the
    // configured time-out and retries.
    EngineCode datagram(std::span<const uint8_t> request, std::vector<uint8_t>& response,
                        std::optional<int32_t> requestId) {
        std::lock_guard lock(m_statusMutex);
        if (m_udp < 0) {
            m_udp = connectTo(m_address.host, m_address.snmpPort, SOCK_DGRAM,
                              m_settings.connectTimeoutMs);
            if (m_udp < 0) {
                return kVKOErrIO;
            }
        }
        std::vector<uint8_t> buffer(kDatagram);
        for (uint32_t attempt = 0; attempt <= m_settings.snmpRetries; ++attempt) {
            if (::send(m_udp, request.data(), request.size(), MSG_NOSIGNAL) < 0) {
                return kVKOErrIO;
            }
            // One limit for the attempt: answers to other requests do not extend it.
            const Deadline deadline(*m_clock, m_settings.snmpTimeoutMs);
            while (!deadline.passed()) {
                pollfd p{m_udp, POLLIN, 0};
                const int ready = ::poll(&p, 1, deadline.sliceMs());
                if (ready == 0 || (ready < 0 && errno == EINTR)) {
                    continue;
                }
                if (ready < 0) {
                    break;
                }
                const ssize_t n = ::recv(m_udp, buffer.data(), buffer.size(), 0);
                if (n <= 0) {
                    break; // e.g. refused: try again
                }
                const std::span<const uint8_t> got(buffer.data(), size_t(n));
                if (requestId) {
                    const auto m = engine::DecodeSnmpMessage(got);
                    if (!m || m->requestId != *requestId) {
                        continue; // a late answer to an earlier request
                    }
                }
                response.assign(got.begin(), got.end());
                return kVKOSuccess;
            }
        }
        return kVKOErrTimeout;
    }

    EngineCode get(const engine::Oid& oid, std::vector<uint8_t>& value) {
        engine::SnmpMessage request;
        request.community = m_settings.snmpCommunity;
        request.requestId = ++m_requestId;
        request.bindings.push_back({oid, engine::kBerNull, {}});
        std::vector<uint8_t> answer;
        if (const EngineCode r =
                datagram(engine::EncodeSnmpMessage(request), answer, request.requestId);
            r != kVKOSuccess) {
            return r;
        }
        const auto m = engine::DecodeSnmpMessage(answer);
        if (!m || m->pduType != engine::kSnmpGetResponse || m->errorStatus != 0 ||
            m->bindings.size() != 1 || m->bindings[0].valueTag != engine::kBerOctetString) {
            return kVKOErrIO;
        }
        value = m->bindings[0].value;
        return kVKOSuccess;
    }

    // After the data connection dropped: did the printer report a cancel on its panel?
    bool cancelledOnPanel() {
        std::vector<uint8_t> bytes;
        if (get(engine::kSnmpStatusOid, bytes) != kVKOSuccess) {
            return false;
        }
        const auto end = CompleteStatusLength(bytes);
        if (!end) {
            return false;
        }
        size_t record = 0;
        while (record + 1 < bytes.size() && !(bytes[record] == '\r' && bytes[record + 1] == '\n')) {
            ++record;
        }
        record += 2;
        engine::CStatusReply reply;
        uint8_t code = 0;
        return reply.SetReply(bytes.data() + record, bytes.size() - record, 0) != 0 &&
               reply.GetCancelCode(code) != 0 && code == engine::kCancelCodePanel;
    }

    NetAddress m_address;
    engine::PrinterIOSettings m_settings;
    std::shared_ptr<const Clock> m_clock;
    std::mutex m_dataMutex;   // the job's TCP connection
    std::mutex m_statusMutex; // the SNMP socket: status reads run beside a job
    int m_data = -1;
    int m_udp = -1;
    std::atomic<int32_t> m_requestId{0};
};

} // namespace

std::unique_ptr<Backend> MakeNetworkBackend(const NetAddress& address,
                                            const engine::PrinterIOSettings& settings,
                                            std::shared_ptr<const Clock> clock) {
    return std::make_unique<NetworkBackend>(address, settings,
                                            clock ? std::move(clock) : SharedSystemClock());
}

} // namespace hl::vko
