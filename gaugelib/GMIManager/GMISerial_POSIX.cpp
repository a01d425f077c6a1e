/*
 * Reaches the chart reader through a terminal device, from finding the port to timing each
 * transfer. `SetSetting` turns a port name into a device path through the listing and keeps the
 * rate as text; nothing is checked against the hardware until `OpenNoThrow` needs both. Once that
 * has stored the handle, `Write` and `Read` work on it, and both throw while the port is closed.
 * The device is opened non-blocking, so waiting is done in poll() and on the injected clock, not
 * inside read() or write(). `Close` and the destructor put back the attributes that opening saved.
 */
#include "gaugelib/GMIManager/GMISerial_POSIX.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

namespace GMIManager {

namespace {

// The longest single poll of a read: its time-out on the line's clock is checked at least this
// often.
constexpr std::int64_t kPollSliceMs = 100;

// One replaceable listing for the process, built on first use. It starts empty, which
// `GetInfoAboutAllSerialPorts` takes as "use the system's".
SerialPortLister& Lister() {
    static SerialPortLister psLister;
    return psLister;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The terminal speed of a decimal rate; none for a rate the interface does not name.
bool SpeedOf(const std::string& rate, speed_t* speed) {
    // The order does not matter, as numbers are matched exactly: "9600" gives B9600, while "9601"
    // gives no speed and the port then does not open.
    static constexpr std::pair<long, speed_t> kSpeeds[] = {
        {1200, B1200},   {2400, B2400},   {4800, B4800},     {9600, B9600},
        {19200, B19200}, {38400, B38400}, {57600, B57600},   {115200, B115200},
        {28800, B38400}, // no such speed here: 28800 runs at the nearest one above
    };
    char* end = nullptr;
    const long value = std::strtol(rate.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so text left over, as in "9600x", refuses
    // the rate. The empty text needs its own test because there the end is reached at once.
    if (rate.empty() || *end != '\0') {
        return false;
    }
    for (const auto& [number, code] : kSpeeds) {
        if (number == value) {
            *speed = code;
            return true;
        }
    }
    return false;
}

} // namespace

std::vector<SerialPortEntry> ListSystemSerialPorts() {
    std::vector<SerialPortEntry> ports;
    std::error_code ec;
    // With the error code passed in, a directory that cannot be opened gives an empty listing
    // instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/tty", ec)) {
        const std::string name = entry.path().filename().string();
        const bool usb = IsUsbSerialPortName(name);
        // A ttyS without a device behind it is a placeholder of the kernel, not a port.
        if (!usb && !(StartsWith(name, "ttyS") &&
                      std::filesystem::exists(entry.path() / "device", ec))) {
            continue;
        }
        ports.push_back({name, "/dev/" + name});
    }
    // Directory order is unspecified, so sorting makes the listing repeatable. The comparison is
    // by character, not by number: ttyUSB10 comes before ttyUSB2.
    std::sort(ports.begin(), ports.end(),
              [](const SerialPortEntry& a, const SerialPortEntry& b) { return a.name < b.name; });
    return ports;
}

void SetPortListerForTesting(SerialPortLister lister) {
    Lister() = std::move(lister);
}

bool IsUsbSerialPortName(const std::string& name) {
    return StartsWith(name, "ttyUSB") || StartsWith(name, "ttyACM");
}

GMISerial_POSIX::GMISerial_POSIX() : m_clock(&hl::SystemClock()) {}

GMISerial_POSIX::~GMISerial_POSIX() {
    if (m_open) {
        ::tcsetattr(m_handle, TCSANOW, &m_savedAttributes);
        ::close(m_handle);
    }
}

Utilities::ComponentDescriptor GMISerial_POSIX::GetDescriptor() {
    return TransportDescriptor("GMISerial");
}

Utilities::Map<Utilities::String, Utilities::String>
GMISerial_POSIX::GetInfoAboutAllSerialPorts() const {
    Utilities::Map<Utilities::String, Utilities::String> ports;
    const std::vector<SerialPortEntry> listed = Lister() ? Lister()() : ListSystemSerialPorts();
    for (const SerialPortEntry& port : listed) {
        // An entry without a path must not get in: `OpenNoThrow` reads an empty path as "no port
        // chosen".
        if (!port.name.empty() && !port.path.empty()) {
            ports[Utilities::String(port.name)] = Utilities::String(port.path);
        }
    }
    return ports;
}

void GMISerial_POSIX::SetSetting(const TransportSettings& settings) {
    if (HasKey(settings, "Port")) {
        const Utilities::String wanted = settings[Utilities::String("Port")];
        const auto ports = GetInfoAboutAllSerialPorts();
        const auto found = ports.Find(wanted);
        // The name is looked up now, not at opening, so an adapter plugged in later needs the
        // setting made again. An unlisted name also drops the path chosen before.
        m_portPath = found.IsValid() ? BytesOf(ports[wanted]) : std::string();
    }
    if (HasKey(settings, "BaudRate")) {
        m_baudRate = BytesOf(settings[Utilities::String("BaudRate")]);
    }
}

bool GMISerial_POSIX::OpenNoThrow() {
    // A port already open counts as success, and settings made since then wait until it has been
    // closed and opened again.
    if (m_open) {
        return true;
    }
    speed_t speed{};
    if (m_portPath.empty() || !SpeedOf(m_baudRate, &speed)) {
        return false;
    }
    // O_NOCTTY keeps the line from becoming the controlling terminal of the process. O_NONBLOCK
    // stays in force after opening, so later reads and writes return at once too.
    const int fd = ::open(m_portPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    termios saved{};
    // Locked for as long as it is open: a second search or program does not probe it meanwhile.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::tcgetattr(fd, &saved) != 0) {
        ::close(fd);
        return false;
    }
    termios raw = saved;
    raw.c_cflag |= CREAD | CLOCAL;
    // Without ICANON characters are available as they arrive, not line by line; without ISIG no
    // received character raises a signal.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | ECHO | ECHOE);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // Replies end in CR LF, so neither character may be translated or dropped. With IXON and IXOFF
    // off, the flow control characters are plain data.
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF);
    // Both at 0 make read() return immediately with what is there; the waiting belongs to the
    // poll() in `Read`.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (::cfsetispeed(&raw, speed) != 0 || ::cfsetospeed(&raw, speed) != 0 ||
        ::tcsetattr(fd, TCSANOW, &raw) != 0) {
        ::close(fd);
        return false;
    }
    // The members change only after each step has succeeded. The failing paths above close the
    // descriptor themselves, which also gives up the lock.
    m_savedAttributes = saved;
    m_handle = fd;
    m_open = true;
    return true;
}

void GMISerial_POSIX::Open() {
    if (!OpenNoThrow()) {
        throw Utilities::ExceptionResourceNotAvailable(
            "Could not open serial port in GMISerial_OSX::Open");
    }
}

void GMISerial_POSIX::Close() {
    if (!m_open) {
        return;
    }
    // The port gets back the attributes it had when this object opened it.
    ::tcsetattr(m_handle, TCSANOW, &m_savedAttributes);
    ::close(m_handle);
    m_handle = -1;
    m_open = false;
}

Utilities::SmartPointer<CharacterStream> GMISerial_POSIX::Read(std::int32_t maximum,
                                                               std::int32_t timeoutMs) {
    if (!m_open) {
        throw Utilities::ExceptionResourceNotAvailable("Serial Read, Port not open!");
    }
    std::string text;
    const std::size_t wanted = maximum < 0 ? 0 : static_cast<std::size_t>(maximum);
    // The time-out is cut to whole hundredths: 1255 ms becomes 1250 ms. Anything below 10 ms
    // becomes 0, and the loop then ends before its first poll.
    const auto allowance = std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs / 10 * 10);
    const auto deadline = m_clock->elapsed() + allowance;
    char buffer[4096];
    while (text.size() < wanted) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - m_clock->elapsed());
        if (left.count() <= 0) {
            break;
        }
        pollfd waiting{m_handle, POLLIN, 0};
        const int ready = ::poll(
            &waiting, 1, static_cast<int>(std::min<std::int64_t>(left.count(), kPollSliceMs)));
        if (ready == 0 || (ready < 0 && errno == EINTR)) {
            continue; // the time left decides
        }
        if (ready < 0) {
            break;
        }
        // Never asks for more than is still wanted, so characters beyond `maximum` stay in the
        // driver for the next read. A result of 0 does not by itself mean the end, since VMIN and
        // VTIME are 0; the hang-up flags of the poll decide.
        const ssize_t got =
            ::read(m_handle, buffer, std::min(sizeof buffer, wanted - text.size()));
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
            // The other end went away: what came is the answer.
            if ((waiting.revents & (POLLHUP | POLLERR)) != 0) {
                break;
            }
        }
    }
    return Utilities::SmartPointer<CharacterStream>(new CharacterStream(text));
}

void GMISerial_POSIX::Write(CharacterStream& stream, std::int32_t) {
    if (!m_open) {
        throw Utilities::ExceptionResourceNotAvailable("Serial Write, Port not open!");
    }
    const std::string bytes = stream.str();
    // On this non-blocking descriptor write() may take only part of the bytes. That counts as
    // failure and is not continued, though the part taken may still go out.
    const ssize_t written = ::write(m_handle, bytes.data(), bytes.size());
    if (written < 0 || static_cast<std::size_t>(written) != bytes.size()) {
        throw Utilities::ExceptionResourceNotAvailable(
            "Problems writing to the serialport in GMISerial_OSX::Write");
    }
    const long baud = std::strtol(m_baudRate.c_str(), nullptr, 10);
    if (baud <= 0) {
        return;
    }
    // Ten bits a character, in whole hundredths of a second.
    const long hundredths = static_cast<long>(1000 * bytes.size() / static_cast<std::size_t>(baud));
    auto left = std::chrono::nanoseconds(std::chrono::milliseconds(10 * hundredths));
    // About 83.3 ms: a wait of 100 ms is slept as 83.3 ms and then the remaining 16.7 ms.
    constexpr auto kStep = std::chrono::nanoseconds(1'000'000'000LL * 5 / 60);
    while (left.count() > 0) {
        const auto step = std::min(left, kStep);
        m_clock->sleepFor(step);
        left -= step;
    }
}

} // namespace GMIManager
