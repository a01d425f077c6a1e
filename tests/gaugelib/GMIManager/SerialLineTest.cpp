// The serial transport on a pseudo-terminal.
#include "GaugeTestSupport.h"
#include "foundation/Clock.h"
#include "gaugelib/GMIManager/GMISerial_POSIX.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

namespace {

using GMIManager::GMISerial_POSIX;
using GMIManager::SerialPortEntry;
using Utilities::String;

// A pseudo-terminal whose slave the test holds open (so the master never hangs up).
struct Pty {
    Pty() {
        // The slave can be opened only after grantpt and unlockpt, so these steps must keep their
        // order. O_NOCTTY keeps the terminal from becoming the controlling terminal of the test
        // process.
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(master);
        ::unlockpt(master);
        path = ::ptsname(master);
        // The attributes are saved through this descriptor before a test opens the port, which
        // gives the tests that close the port a state to compare with.
        holder = ::open(path.c_str(), O_RDWR | O_NOCTTY);
        ::tcgetattr(holder, &original);
    }
    ~Pty() {
        ::close(holder);
        ::close(master);
    }
    // Bytes written to the master arrive as input on the slave, where the serial line reads them.
    void send(const std::string& bytes) const { EXPECT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
    int master = -1;
    int holder = -1;
    std::string path;
    termios original{};
};

// Open descriptors of this process on the path.
int DescriptorsOn(const std::string& path) {
    int n = 0;
    std::error_code ec;
    // The error code overload does not throw when the directory cannot be opened: the loop then
    // runs zero times and the count is 0. A link that cannot be read gives an empty path, which
    // does not match either.
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code link;
        if (std::filesystem::read_symlink(fd.path(), link).string() == path) {
            ++n;
        }
    }
    return n;
}

struct SerialLine : ::testing::Test {
    SerialLine() {
        // The lister is global and captures this fixture, so the destructor must remove it. The
        // destructor body runs before `pty` is destroyed, which means the lister never sees a dead
        // path.
        GMIManager::SetPortListerForTesting([this] {
            return std::vector<SerialPortEntry>{{"ttyUSB90", pty.path}, {"ttyS7", ""}, {"", "/dev/null"}};
        });
    }
    ~SerialLine() override { GMIManager::SetPortListerForTesting({}); }

    // This only stores the settings; the port is opened by a separate Open. That is why a test can
    // call it on a line that is already open.
    void Configure(GMISerial_POSIX& line, const char* port, const char* baud) {
        GMIManager::TransportSettings settings;
        settings[String("Port")] = String(port);
        settings[String("BaudRate")] = String(baud);
        settings[String("Parity")] = String("No");
        line.SetSetting(settings);
    }
    Pty pty;
};

TEST_F(SerialLine, ListsNamedPortsWithPathsOnly) {
    GMISerial_POSIX line;
    const auto ports = line.GetInfoAboutAllSerialPorts();
    // Of the fixture's three entries, "ttyS7" has no path and "/dev/null" has no name, which
    // leaves ttyUSB90.
    EXPECT_EQ(ports.GetItemCount(), 1u);
    EXPECT_EQ(gaugetest::Text(ports[String("ttyUSB90")]), pty.path);
    EXPECT_EQ(line.GetSetting().GetItemCount(), 0u);
    EXPECT_TRUE(GMIManager::IsUsbSerialPortName("ttyACM0"));
    EXPECT_FALSE(GMIManager::IsUsbSerialPortName("ttyS0"));
}

TEST_F(SerialLine, RefusesPortsItCannotOpen) {
    // An unlisted name, a rate of zero and a rate outside the termios constants must all end in
    // the same exception text. A new line per case keeps one refusal from influencing the next.
    const char* const ports[][2] = {{"ttyUSB99", "9600"}, {"ttyUSB90", "0"}, {"ttyUSB90", "12345"}};
    for (const auto& port : ports) {
        GMISerial_POSIX line;
        Configure(line, port[0], port[1]);
        EXPECT_EQ(gaugetest::Thrown<Utilities::ExceptionResourceNotAvailable>([&] { line.Open(); }),
                  "Could not open serial port in GMISerial_OSX::Open")
            << port[0] << " " << port[1];
    }
    GMISerial_POSIX closed;
    GMIManager::CharacterStream bytes("x");
    EXPECT_EQ(gaugetest::Thrown([&] { closed.Read(1, 10); }), "Serial Read, Port not open!");
    EXPECT_EQ(gaugetest::Thrown([&] { closed.Write(bytes, 0); }), "Serial Write, Port not open!");
}

TEST_F(SerialLine, ReadsUpToTheCountOrTheTimeOut) {
    GMISerial_POSIX line;
    Configure(line, "ttyUSB90", "9600");
    line.Open();
    pty.send("12345678901234567890");
    // Neither a count of zero nor a timeout of zero may consume input: the third read still has to
    // begin at the first digit sent.
    EXPECT_EQ(line.Read(0, 500)->str(), "");
    EXPECT_EQ(line.Read(9, 0)->str(), "") << "no allowance, nothing read";
    EXPECT_EQ(line.Read(9, 500)->str(), "123456789");
    // Nine of the 20 characters are gone, so 11 remain. The request for 100 cannot be filled and
    // returns what has arrived when its 50 ms are over.
    EXPECT_EQ(line.Read(100, 50)->str(), "01234567890");
    EXPECT_EQ(line.Read(7, 30)->str(), "") << "silence is no error";
    // The length is given explicitly because a string built from the bare literal would end at the
    // zero byte.
    pty.send(std::string("a\0b", 3));
    EXPECT_EQ(line.Read(3, 200)->str(), std::string("a\0b", 3));
}

TEST_F(SerialLine, WaitsForTheCharactersToLeaveTheLine) {
    struct Case {
        const char* baud;
        std::size_t characters;
        std::uint64_t milliseconds;
    };
    // The expected waits agree with ten bits per character, rounded down to a multiple of 10 ms.
    // 10 characters at 9600 take 10.4 ms and give 10; at 57600 they take 1.7 ms and give 0; 1030
    // at 4800 take 2145.8 ms and give 2140.
    const Case cases[] = {{"9600", 10, 10}, {"57600", 10, 0}, {"4800", 1030, 2140}};
    for (const Case& c : cases) {
        hl::ManualClock clock;
        GMISerial_POSIX line;
        // Each case has a fresh manual clock, so its reading after Write is the whole wait.
        line.SetClock(clock);
        Configure(line, "ttyUSB90", c.baud);
        line.Open();
        GMIManager::CharacterStream bytes(std::string(c.characters, 'x'));
        line.Write(bytes, 0);
        EXPECT_EQ(clock.milliseconds(), c.milliseconds) << c.baud;
        char sink[2048];
        // This empties the master before the next case. A short read ends the loop, and the
        // largest case writes 1030 bytes, fewer than the sink holds.
        while (::read(pty.master, sink, sizeof sink) == static_cast<ssize_t>(sizeof sink)) {
        }
    }
}

TEST_F(SerialLine, TheReadTimeOutPassesOnTheLinesClock) {
    // A minute of silence on a clock that runs a thousand times faster than real time.
    const hl::SteadyClock clock(1000.0);
    GMISerial_POSIX line;
    line.SetClock(clock);
    Configure(line, "ttyUSB90", "9600");
    line.Open();
    // The start is taken on the real clock, not the fast one: 60000 ms on the line's clock last
    // about 60 ms here. The ten second bound leaves room for a slow machine, yet fails if the
    // timeout runs in real time.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(line.Read(9, 60000)->str(), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(SerialLine, CloseClosesAndRestoresThePortsAttributes) {
    GMISerial_POSIX line;
    Configure(line, "ttyUSB90", "19200");
    // The holder already has the slave open, so the count does not start from zero and the checks
    // compare with this value.
    const int before = DescriptorsOn(pty.path);
    line.Open();
    termios during{};
    ::tcgetattr(pty.holder, &during);
    // Attributes belong to the terminal and not to a descriptor, so the holder sees what the line
    // has set.
    EXPECT_EQ(during.c_lflag & ECHO, 0u);
    EXPECT_EQ(DescriptorsOn(pty.path), before + 1);
    line.Close();
    EXPECT_FALSE(line.IsOpen());
    EXPECT_EQ(DescriptorsOn(pty.path), before);
    termios after{};
    ::tcgetattr(pty.holder, &after);
    EXPECT_EQ(after.c_lflag, pty.original.c_lflag);
    EXPECT_EQ(::cfgetospeed(&after), ::cfgetospeed(&pty.original));
    // Open again at another rate: the rate is the new one.
    Configure(line, "ttyUSB90", "4800");
    line.Open();
    ::tcgetattr(pty.holder, &during);
    EXPECT_EQ(::cfgetospeed(&during), static_cast<speed_t>(B4800));
}

TEST_F(SerialLine, APortInUseIsLocked) {
    GMISerial_POSIX first;
    GMISerial_POSIX second;
    Configure(first, "ttyUSB90", "9600");
    Configure(second, "ttyUSB90", "9600");
    // The lock lasts as long as `first` is open. The refused attempt must leave `second` usable,
    // since the same object opens the port after the Close.
    ASSERT_TRUE(first.OpenNoThrow());
    EXPECT_FALSE(second.OpenNoThrow());
    first.Close();
    EXPECT_TRUE(second.OpenNoThrow());
}

TEST_F(SerialLine, ASettingDoesNotChangeAnOpenPort) {
    GMISerial_POSIX line;
    Configure(line, "ttyUSB90", "9600");
    line.Open();
    Configure(line, "ttyUSB99", "57600");
    EXPECT_TRUE(line.IsOpen());
    termios now{};
    ::tcgetattr(pty.holder, &now);
    EXPECT_EQ(::cfgetospeed(&now), static_cast<speed_t>(B9600));
    // The expected empty path shows that PortPath follows the new settings, whose port ttyUSB99 is
    // not listed, and not the port that is still open.
    EXPECT_EQ(line.PortPath(), "");
}

// A long status wait sleeps in the kernel: the thread spends (almost) no processor time.
TEST_F(SerialLine, ASixSecondWaitTakesNoProcessorTime) {
    GMISerial_POSIX line;
    Configure(line, "ttyUSB90", "9600");
    line.Open();
    timespec start{};
    timespec end{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    EXPECT_EQ(line.Read(9, 6000)->str(), "");
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    const double seconds = static_cast<double>(end.tv_sec - start.tv_sec) +
                           static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9;
    // A loop that polled without sleeping would use close to six seconds of processor time. The
    // limit of 0.25 s is about 4 percent of the wait.
    EXPECT_LT(seconds, 0.25);
}

} // namespace
