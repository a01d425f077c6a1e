// A USB printer-class device (/dev/usb/lp<N>): job data and commands written to the device, the
// status asked for with a remote-mode request and read back, the IEEE 1284 device ID by the
// printer-class driver's ioctl.

#include "Backend.h"
#include "FdIo.h"
#include "engines/common/PrnCmd.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace hl::vko {

namespace {

// The printer-class driver's request for the device ID (linux/usb/usblp: IOCNR_GET_DEVICE_ID 1).
constexpr unsigned kGetDeviceIdNumber = 1;
// The size travels inside the ioctl request number as well as being the length of the buffer, so
// the two must stay equal.
constexpr size_t kDeviceIdBuffer = 1024;
// _IOC packs direction, type letter, number and size into one value. The driver takes from that
// size how much it may copy out, so length must never exceed the buffer passed with the request.
unsigned long getDeviceIdRequest(size_t length) {
    return _IOC(_IOC_READ, 'P', kGetDeviceIdNumber, length);
}

// Tested before each read, not after it: with exactly 1024 bytes gathered one more chunk of up to
// 256 is still taken, so the reply can reach 1280 bytes before status gives up.
constexpr size_t kStatusMaximum = 1024;

// One descriptor shared by all calls under m_mutex; a negative m_fd means closed. The object owns
// the descriptor, including one handed to the constructor, and closes it when destroyed.
class UsbBackend final : public Backend {
public:
    UsbBackend(std::string device, int fd, const engine::PrinterIOSettings& settings,
               std::shared_ptr<const Clock> clock)
        : m_device(std::move(device)), m_fd(fd), m_settings(settings),
          m_clock(clock ? std::move(clock) : SharedSystemClock()) {}
    ~UsbBackend() override { close(); }

    // Opening an open device succeeds without touching it, which also lets a back end built on a
    // ready descriptor pass through open unchanged.
    EngineCode open() override {
        std::lock_guard lock(m_mutex);
        if (m_fd >= 0) {
            return kVKOSuccess;
        }
        // O_NOFOLLOW: the device path is fixed in form; a planted link is refused.
        const int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
        m_fd = ::open(m_device.c_str(), O_RDWR | flags);
        // A device that refuses read-write access may still take job data. On a descriptor opened
        // this way the kernel refuses reads, so status and read fail while write works.
        if (m_fd < 0) {
            m_fd = ::open(m_device.c_str(), O_WRONLY | flags);
        }
        return m_fd >= 0 ? kVKOSuccess : kVKOErrIO;
    }

    EngineCode close() override {
        std::lock_guard lock(m_mutex);
        if (m_fd >= 0) {
            ::close(m_fd);
            // Forgetting the number makes a second close harmless; the system may already have
            // given it to another file.
            m_fd = -1;
        }
        return kVKOSuccess;
    }

    EngineCode write(std::span<const uint8_t> bytes, uint32_t& written,
                     const WaitPolicy& wait) override {
        std::lock_guard lock(m_mutex);
        // Cleared before the state check, so the caller sees 0 bytes written when the device is
        // closed.
        written = 0;
        if (m_fd < 0) {
            return kVKOErrState;
        }
        // The mutex stays held for the whole transfer, which is what makes a concurrent status
        // call answer kVKOErrTimeout at once.
        return WriteAll(m_fd, bytes, written, wait, *m_clock, isSocket());
    }

    EngineCode read(uint8_t* buffer, uint32_t& size, const WaitPolicy& wait) override {
        std::lock_guard lock(m_mutex);
        if (m_fd < 0) {
            size = 0;
            return kVKOErrState;
        }
        return ReadSome(m_fd, buffer, size, wait, *m_clock);
    }

    EngineCode status(std::vector<uint8_t>& out) override {
        // The device has one channel: while a job is being written the status cannot be asked.
        std::unique_lock lock(m_mutex, std::try_to_lock);
        if (!lock.owns_lock()) {
            return kVKOErrTimeout;
        }
        if (m_fd < 0) {
            return kVKOErrState;
        }
        // Enter remote mode, ask for the status, leave remote mode: joined into one buffer and
        // sent under one lock, so no job data from this object can fall between them.
        std::vector<uint8_t> request(engine::CMD_START_REMOTE, std::end(engine::CMD_START_REMOTE));
        request.insert(request.end(), std::begin(engine::CMD_GET_STATUS),
                       std::end(engine::CMD_GET_STATUS));
        request.insert(request.end(), std::begin(engine::CMD_END_REMOTE),
                       std::end(engine::CMD_END_REMOTE));
        const WaitPolicy wait{m_settings.snmpTimeoutMs, m_settings.snmpTimeoutMs, nullptr};
        uint32_t written = 0;
        if (const EngineCode r = WriteAll(m_fd, request, written, wait, *m_clock, isSocket());
            r != kVKOSuccess) {
            return r;
        }
        // Emptied only once the request has gone out; an earlier failure leaves the caller's
        // vector as it was.
        out.clear();
        uint8_t chunk[256];
        // The reply may arrive in pieces, so reading goes on until the gathered bytes form a
        // complete status.
        while (!CompleteStatusLength(out)) {
            if (out.size() > kStatusMaximum) {
                return kVKOErrIO;
            }
            uint32_t n = sizeof(chunk);
            if (const EngineCode r = ReadSome(m_fd, chunk, n, wait, *m_clock); r != kVKOSuccess) {
                return r;
            }
            // A successful read of no bytes would otherwise repeat the loop without progress.
            if (n == 0) {
                return kVKOErrDisconnected;
            }
            out.insert(out.end(), chunk, chunk + n);
        }
        // The last chunk may carry bytes beyond the reply; they are dropped.
        out.resize(*CompleteStatusLength(out));
        return kVKOSuccess;
    }

    EngineCode deviceId(std::string& out) override {
        std::lock_guard lock(m_mutex);
        if (m_fd < 0) {
            return kVKOErrState;
        }
        uint8_t buffer[kDeviceIdBuffer] = {};
        if (::ioctl(m_fd, getDeviceIdRequest(sizeof(buffer)), buffer) < 0) {
            // ENOTTY means that the descriptor's driver does not know this request, as with a
            // socket, and not that a transfer failed.
            return errno == ENOTTY ? kVKOErrUnsupported : kVKOErrIO;
        }
        const auto id = ParseIeee1284DeviceId(buffer);
        if (!id) {
            return kVKOErrIO;
        }
        out = *id;
        return kVKOSuccess;
    }

    EngineCode cancel() override { return close(); }

private:
    // getsockopt succeeds on a socket and fails on a device node; the type it stores is not used.
    bool isSocket() const {
        int type = 0;
        socklen_t n = sizeof(type);
        return ::getsockopt(m_fd, SOL_SOCKET, SO_TYPE, &type, &n) == 0;
    }

    std::string m_device;
    int m_fd = -1;
    engine::PrinterIOSettings m_settings;
    std::shared_ptr<const Clock> m_clock;
    std::mutex m_mutex;
};

} // namespace

std::unique_ptr<Backend> MakeUsbBackend(const UsbAddress& address,
                                        const engine::PrinterIOSettings& settings,
                                        std::shared_ptr<const Clock> clock) {
    return std::make_unique<UsbBackend>(address.device, -1, settings, std::move(clock));
}

std::unique_ptr<Backend> MakeUsbBackendOnDescriptor(int fd,
                                                    const engine::PrinterIOSettings& settings,
                                                    std::shared_ptr<const Clock> clock) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return std::make_unique<UsbBackend>(std::string(), fd, settings, std::move(clock));
}

// A missing /dev/usb sets ec and gives an empty list. Devices that cannot be opened or yield no ID
// are skipped silently.
std::vector<std::pair<std::string, std::string>> ListUsbPrinters() {
    std::vector<std::pair<std::string, std::string>> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/usb", ec)) {
        const std::string path = entry.path().string();
        const std::string text = "usb:" + path;
        if (!ParseAddress(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()))) {
            continue;
        }
        // Lives for one pass of the loop, so its destructor closes the device before the next one
        // is tried.
        UsbBackend port(path, -1, engine::PrinterIOSettings{}, nullptr); // no waits: only the ID
        std::string id;
        if (port.open() == kVKOSuccess && port.deviceId(id) == kVKOSuccess &&
            id.find(engine::CMD_D4_GET_ANS_DEVICEID_FIRST.substr(0, 10)) != std::string::npos) {
            out.emplace_back(path, id);
        }
    }
    return out;
}

} // namespace hl::vko
