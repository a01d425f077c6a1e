// The serial line to the chart reader on the POSIX terminal interface (component "GMISerial").
//
// Ports are listed from /sys/class/tty (ttyS ports that have a device behind them, every ttyUSB
// and ttyACM) as name -> /dev/<name>; `SetPortListerForTesting` replaces the listing (the tests
// list pseudo-terminal slaves). Settings read: "Port" (a listed name; another makes the path
// empty) and "BaudRate" (decimal); every other key is accepted and ignored. A setting never
// changes a port that is open.
//
// Open: the port is opened read-write without waiting for the modem lines, locked for this
// process (flock, so a second opener is refused), switched to raw 8-bit input and output at the
// baud rate; its attributes as they were are kept in this object and put back by `Close`, which
// really closes (and so is the destructor's last word). Read: waits in poll() until `maximum`
// characters came or the time-out (counted in whole hundredths of a second) has passed on the
// clock, looking at the clock at least every 100 ms (so a ManualClock must be moved meanwhile);
// no processor time is spent waiting, and running out of time is no error. Write: all bytes in
// one write, then a sleep on the clock for the time ten bits a character take at the baud rate,
// in whole hundredths of a second, in steps of at most 5/60 s.
//
// Failures (ExceptionResourceNotAvailable): "Could not open serial port in GMISerial_OSX::Open",
// "Serial Read, Port not open!", "Serial Write, Port not open!", "Problems writing to the
// serialport in GMISerial_OSX::Write". One thread at a time.
#pragma once

#include "foundation/Clock.h"
#include "gaugelib/GMIManager/GMITransport.h"

#include <functional>
#include <string>
#include <termios.h>
#include <utility>
#include <vector>

namespace GMIManager {

struct SerialPortEntry {
    std::string name; // "ttyUSB0"
    std::string path; // "/dev/ttyUSB0"
};

using SerialPortLister = std::function<std::vector<SerialPortEntry>()>;

// The ports of /sys/class/tty in name order.
std::vector<SerialPortEntry> ListSystemSerialPorts();
// Replaces the listing for the process (an empty function restores the system's).
void SetPortListerForTesting(SerialPortLister lister);
// Whether the port is a USB serial adapter (ttyUSB, ttyACM), the only ports a search probes.
bool IsUsbSerialPortName(const std::string& name);

class GMISerial_POSIX : public GMISerial {
public:
    GMISerial_POSIX();
    ~GMISerial_POSIX() override;

    static Utilities::ComponentDescriptor GetDescriptor();

    void Invariant() const override {}
    void Open() override;
    void Close() override;
    Utilities::SmartPointer<CharacterStream> Read(std::int32_t maximum,
                                                  std::int32_t timeoutMs) override;
    void Write(CharacterStream& stream, std::int32_t unused) override;
    TransportSettings GetSetting() const override { return {}; }
    void SetSetting(const TransportSettings& settings) override;
    bool OpenNoThrow() override;
    Utilities::Map<Utilities::String, Utilities::String> GetInfoAboutAllSerialPorts()
        const override;

    // The clock of the read time-out and the transmission wait (the system's unless set; it
    // must outlive this).
    void SetClock(const hl::Clock& clock) { m_clock = &clock; }
    bool IsOpen() const { return m_open; }
    const std::string& PortPath() const { return m_portPath; }

private:
    int m_handle = -1;
    std::string m_portPath;
    std::string m_baudRate;
    bool m_open = false;
    termios m_savedAttributes{};
    const hl::Clock* m_clock;
};

} // namespace GMIManager
