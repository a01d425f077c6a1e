// A simulated printer inside the module, for running without hardware: "sim:name=<n>;<options>".
// Connections with the same name share one printer for the life of the process, made with the
// options of the first. Options: model, serial, photo (1/0: black-ink set), d4 (1/0), busy (status
// reads a maintenance command stays busy), error (hexadecimal printer error), paperout (1/0),
// platen, userpaper (hexadecimal), autocut.
//
// "sim:socket=<name>" (no other option) is instead the local port of a simulator served by
// another party (engines/sim/LocalPort.h): a locally attached printer with the IEEE 1284.4 channel,
// whose traffic the party serving it can see.

#include "Backend.h"
#include "engines/sim/LocalPort.h"
#include "engines/sim/PrinterSimulator.h"
#include "foundation/ByteOrder.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace hl::vko {

namespace {

// Takes the whole text or nothing: from_chars must stop exactly at the end. "12x", an empty text,
// a sign, a "0x" prefix in base 16 and a number too large for unsigned all give nothing.
std::optional<unsigned> numberOf(std::string_view text, int base) {
    unsigned v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return v;
}

// `options` goes to the simulator's constructor; the other two are set on the finished printer by
// MakeSimBackend. An `error` that was not given stays empty, which differs from an explicit 0.
struct Setup {
    sim::SimulatorOptions options;
    std::optional<uint8_t> error;
    bool paperOut = false;
};

// Goes through the options in order, so a repeated key keeps its last value. One option that does
// not fit rejects the whole address.
std::optional<Setup> setupOf(const SimAddress& address) {
    Setup s;
    for (const auto& option : address.options) {
        const std::string& key = option.first;
        const std::string& value = option.second;
        // In base 16, "1F" gives 31, while "1FF" gives 511, which is above 0xFF and so counts as
        // not understood instead of being cut to a byte.
        auto byteValue = [&](int base) -> std::optional<uint8_t> {
            const auto v = numberOf(value, base);
            return v && *v <= 0xFF ? std::optional<uint8_t>(static_cast<uint8_t>(*v))
                                   : std::nullopt;
        };
        if (key == "model" && !value.empty()) {
            s.options.model = value;
        } else if (key == "serial" && !value.empty()) {
            s.options.serial = value;
        } else if (key == "photo" && (value == "0" || value == "1")) {
            s.options.photoBlack = value == "1";
        } else if (key == "d4" && (value == "0" || value == "1")) {
            s.options.d4Channel = value == "1";
        } else if (key == "paperout" && (value == "0" || value == "1")) {
            s.paperOut = value == "1";
        } else if (key == "busy" && numberOf(value, 10)) {
            s.options.busyReads = *numberOf(value, 10);
        } else if (key == "error" && byteValue(16)) {
            s.error = byteValue(16);
        } else if (key == "platen" && byteValue(10)) {
            s.options.platen = *byteValue(10);
        } else if (key == "userpaper" && byteValue(16)) {
            s.options.userPaper = *byteValue(16);
        } else if (key == "autocut" && byteValue(10)) {
            s.options.autoCut = *byteValue(10);
        } else {
            // Each condition above tests key and value together, so a known key with a bad value,
            // such as photo=2, ends here just like an unknown key.
            return std::nullopt;
        }
    }
    return s;
}

// The map's shared pointers keep a printer and its state alive after the last connection to it is
// gone. The mutex guards the map, not the printers in it.
struct Registry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<sim::PrinterSimulator>> printers;
};
Registry& registry() {
    static Registry r;
    return r;
}

// Open state and mutex belong to one connection, while the printer behind them may be shared with
// others. Only the job calls (open, close, write, cancel) take the mutex and look at m_open; the
// rest go straight to the printer, open or not.
class SimBackend final : public Backend {
public:
    explicit SimBackend(std::shared_ptr<sim::PrinterSimulator> printer)
        : m_printer(std::move(printer)) {}
    ~SimBackend() override { close(); }

    EngineCode open() override {
        std::lock_guard lock(m_mutex);
        // The flag pairs each openData() with one closeData(), however often open(), close() or
        // cancel() is repeated.
        if (!m_open) {
            m_printer->openData();
            m_open = true;
        }
        return kVKOSuccess;
    }
    EngineCode close() override {
        std::lock_guard lock(m_mutex);
        if (m_open) {
            m_printer->closeData(true);
            m_open = false;
        }
        return kVKOSuccess;
    }
    EngineCode write(std::span<const uint8_t> bytes, uint32_t& written,
                     const WaitPolicy&) override {
        std::lock_guard lock(m_mutex);
        written = 0;
        if (!m_open) {
            return kVKOErrState;
        }
        // A refused write ends the job: the port is closed with false, as in cancel(), and later
        // writes answer kVKOErrState until open() is called again. `written` stays 0.
        if (!m_printer->receive(bytes)) {
            m_printer->closeData(false);
            m_open = false;
            return kVKOErrDisconnected;
        }
        written = static_cast<uint32_t>(bytes.size());
        return kVKOSuccess;
    }
    EngineCode read(uint8_t* buffer, uint32_t& size, const WaitPolicy&) override {
        // `size` goes in as the limit and comes back as the count. There is no waiting here, so no
        // replies means success with size 0.
        const auto bytes = m_printer->takeReplies(size);
        std::copy(bytes.begin(), bytes.end(), buffer);
        size = static_cast<uint32_t>(bytes.size());
        return kVKOSuccess;
    }
    EngineCode status(std::vector<uint8_t>& out) override {
        out = m_printer->status();
        return kVKOSuccess;
    }
    EngineCode deviceId(std::string& out) override {
        out = m_printer->deviceId();
        return kVKOSuccess;
    }
    EngineCode exchange(std::span<const uint8_t> request, std::vector<uint8_t>& response) override {
        // A request the simulator leaves unanswered looks like a network time-out, and `response`
        // keeps its old content.
        auto answer = m_printer->snmp(request);
        if (!answer) {
            return kVKOErrTimeout;
        }
        response = std::move(*answer);
        return kVKOSuccess;
    }
    EngineCode control(std::span<const uint8_t> record) override {
        m_printer->control(record);
        return kVKOSuccess;
    }
    EngineCode cancel() override {
        std::lock_guard lock(m_mutex);
        if (m_open) {
            m_printer->closeData(false);
            m_open = false;
        }
        return kVKOSuccess;
    }
    bool d4Channel() const override { return m_printer->d4Channel(); }

private:
    std::shared_ptr<sim::PrinterSimulator> m_printer;
    std::mutex m_mutex;
    bool m_open = false;
};

// The local port of a simulator served elsewhere: every operation is one request and its answer
// on a SOCK_SEQPACKET connection, made at the first operation.
class LocalPortBackend final : public Backend {
public:
    explicit LocalPortBackend(std::string path) : m_path(std::move(path)) {}
    // The job must end first, because close() sends its request over the connection. The
    // descriptor outlives close() and cancel(), which end only the job, so it is released here.
    ~LocalPortBackend() override {
        close();
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }

    EngineCode open() override {
        std::lock_guard lock(m_mutex);
        if (m_open) {
            return kVKOSuccess;
        }
        const EngineCode r = simple(sim::LocalOp::Open);
        // Only an Ok answer marks the job open, so a failed open() can simply be tried again.
        m_open = r == kVKOSuccess;
        return r;
    }
    EngineCode close() override { return endJob(sim::LocalOp::Close); }
    EngineCode cancel() override { return endJob(sim::LocalOp::Cancel); }
    EngineCode write(std::span<const uint8_t> bytes, uint32_t& written,
                     const WaitPolicy&) override {
        std::lock_guard lock(m_mutex);
        written = 0;
        if (!m_open) {
            return kVKOErrState;
        }
        while (written < bytes.size()) {
            // Were kLocalPacket 4, ten bytes would go out as pieces of 4, 4 and 2. `written` grows
            // only after a piece is answered Ok, so a failure at the third leaves it at 8.
            const auto piece =
                bytes.subspan(written, std::min(bytes.size() - written, sim::kLocalPacket));
            std::vector<uint8_t> answer;
            // Uses request() and not answered(), which would turn PanelCancel and Dropped into a
            // plain kVKOErrIO.
            if (const EngineCode r = request(sim::LocalOp::Data, piece, answer); r != kVKOSuccess) {
                return r;
            }
            switch (static_cast<sim::LocalResult>(answer[0])) {
            case sim::LocalResult::Ok:
                written += static_cast<uint32_t>(piece.size());
                break;
            case sim::LocalResult::PanelCancel:
                // The job is already over on the printer, so a later close() must not send a Close
                // for it.
                m_open = false;
                return kVKOErrPanelCancel;
            case sim::LocalResult::Dropped:
                m_open = false;
                return kVKOErrDisconnected;
            default:
                return kVKOErrIO;
            }
        }
        return kVKOSuccess;
    }
    EngineCode read(uint8_t* buffer, uint32_t& size, const WaitPolicy&) override {
        std::lock_guard lock(m_mutex);
        uint8_t capacity[4];
        // The request body is the room in the caller's buffer as four little-endian bytes: 300
        // travels as 2C 01 00 00.
        StoreLE32(capacity, size);
        std::vector<uint8_t> answer;
        if (const EngineCode r = answered(sim::LocalOp::Replies, capacity, answer);
            r != kVKOSuccess) {
            size = 0;
            return r;
        }
        // The first byte of the answer is the result, hence the minus 1; request() guarantees that
        // it is there. The minimum keeps the copy inside the caller's buffer if the answer is
        // longer.
        const size_t n = std::min<size_t>(answer.size() - 1, size);
        std::memcpy(buffer, answer.data() + 1, n);
        size = static_cast<uint32_t>(n);
        return kVKOSuccess;
    }
    EngineCode status(std::vector<uint8_t>& out) override {
        std::lock_guard lock(m_mutex);
        return answeredInto(sim::LocalOp::Status, {}, out);
    }
    EngineCode deviceId(std::string& out) override {
        std::lock_guard lock(m_mutex);
        return answeredInto(sim::LocalOp::DeviceId, {}, out);
    }
    EngineCode exchange(std::span<const uint8_t> request, std::vector<uint8_t>& response) override {
        std::lock_guard lock(m_mutex);
        return answeredInto(sim::LocalOp::Snmp, request, response);
    }
    EngineCode control(std::span<const uint8_t> record) override {
        std::lock_guard lock(m_mutex);
        std::vector<uint8_t> answer;
        return answered(sim::LocalOp::Channel, record, answer);
    }
    // Each call is a round trip to the simulator. The answer must be the result byte and one more
    // byte equal to 1; a failed request therefore reads as no channel.
    bool d4Channel() const override {
        std::lock_guard lock(m_mutex);
        std::vector<uint8_t> answer;
        return answered(sim::LocalOp::Info, {}, answer) == kVKOSuccess && answer.size() == 2 &&
               answer[1] == 1;
    }

private:
    // How long an answer of the simulator may take before the port counts as failed.
    static constexpr int kAnswerLimitMs = 5000;

    // Ends the job on the printer as complete (Close) or dropped (Cancel).
    EngineCode endJob(sim::LocalOp op) {
        std::lock_guard lock(m_mutex);
        if (!m_open) {
            return kVKOSuccess;
        }
        // Cleared before the request, so the job counts as ended here even if the request fails,
        // and a second call sends nothing.
        m_open = false;
        return simple(op);
    }
    EngineCode simple(sim::LocalOp op) const {
        std::vector<uint8_t> answer;
        return answered(op, {}, answer);
    }
    // A request whose answer must be Ok (NoAnswer: time-out).
    EngineCode answered(sim::LocalOp op, std::span<const uint8_t> body,
                        std::vector<uint8_t>& answer) const {
        if (const EngineCode r = request(op, body, answer); r != kVKOSuccess) {
            return r;
        }
        switch (static_cast<sim::LocalResult>(answer[0])) {
        case sim::LocalResult::Ok:
            return kVKOSuccess;
        case sim::LocalResult::NoAnswer:
            return kVKOErrTimeout;
        default:
            return kVKOErrIO;
        }
    }
    // The answer's bytes after its result byte into `out` (a byte vector or a string), when
    // the printer answered. Called with m_mutex held.
    template <class Out>
    EngineCode answeredInto(sim::LocalOp op, std::span<const uint8_t> body, Out& out) const {
        std::vector<uint8_t> answer;
        if (const EngineCode r = answered(op, body, answer); r != kVKOSuccess) {
            return r;
        }
        // Reached only after an Ok answer; on failure `out` keeps what it held.
        out.assign(answer.begin() + 1, answer.end());
        return kVKOSuccess;
    }
    // One request and its answer (at least the result byte). Called with m_mutex held.
    EngineCode request(sim::LocalOp op, std::span<const uint8_t> body,
                       std::vector<uint8_t>& answer) const {
        // Connects at the first request and again after dropConnection(), so one failure does not
        // make the back end useless.
        if (m_fd < 0) {
            m_fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            std::memcpy(a.sun_path, m_path.c_str(), m_path.size());
            if (m_fd < 0 || ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
                dropConnection();
                return kVKOErrIO;
            }
        }
        std::vector<uint8_t> packet{static_cast<uint8_t>(op)};
        packet.insert(packet.end(), body.begin(), body.end());
        // The socket keeps packet boundaries: the operation byte and its body must leave in one
        // send, and one recv below takes one whole answer.
        if (::send(m_fd, packet.data(), packet.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(packet.size())) {
            dropConnection();
            return kVKOErrDisconnected;
        }
        pollfd p{m_fd, POLLIN, 0};
        int ready = 0;
        do {
            ready = ::poll(&p, 1, kAnswerLimitMs);
        } while (ready < 0 && errno == EINTR);
        if (ready != 1) {
            // The connection goes too, since an answer arriving late on it would be taken for the
            // answer to the next request.
            dropConnection();
            return kVKOErrTimeout;
        }
        // Sized for the largest answer before receiving, because a packet socket discards what
        // does not fit; cut to the real length afterwards.
        answer.resize(sim::kLocalPacketBuffer);
        const ssize_t n = ::recv(m_fd, answer.data(), answer.size(), 0);
        if (n <= 0) {
            dropConnection();
            return kVKOErrDisconnected;
        }
        answer.resize(size_t(n));
        return kVKOSuccess;
    }
    void dropConnection() const {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = -1;
    }

    std::string m_path;
    // Mutable, like the descriptor, because the const d4Channel() also has to lock, connect and
    // send.
    mutable std::mutex m_mutex;
    mutable int m_fd = -1;
    bool m_open = false;
};

std::unique_ptr<Backend> makeLocalPortBackend(const SimAddress& address) {
    if (address.options.size() != 1 || address.name != SimAddress().name) {
        return nullptr; // the served printer has its own set-up
    }
    const auto path = sim::LocalPortPath(address.options.front().second);
    if (!path) {
        return nullptr;
    }
    return std::make_unique<LocalPortBackend>(path->native());
}

} // namespace

std::unique_ptr<Backend> MakeSimBackend(const SimAddress& address) {
    // Checked before the registry is touched, so an address with a socket option in any position
    // never creates a shared printer.
    for (const auto& option : address.options) {
        if (option.first == "socket") {
            return makeLocalPortBackend(address);
        }
    }
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Creates an empty entry for a new name. The lock is held until the printer is set up, so two
    // first connections cannot make two printers. For a known name the options are not even
    // parsed.
    auto& printer = r.printers[address.name];
    if (!printer) {
        const auto setup = setupOf(address);
        if (!setup) {
            // Takes the empty entry out again; the `printer` reference is invalid from here on.
            r.printers.erase(address.name);
            return nullptr;
        }
        printer = std::make_shared<sim::PrinterSimulator>(setup->options);
        printer->setError(setup->error);
        printer->setPaperOut(setup->paperOut);
    }
    return std::make_unique<SimBackend>(printer);
}

} // namespace hl::vko
