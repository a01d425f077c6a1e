// The printer I/O module's back ends: one connection to one printer each.
#pragma once

#include "engines/common/EngineError.h"
#include "engines/common/PrinterIOSettings.h"
#include "foundation/Clock.h"
#include "interfaces/VKOPlugin.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace hl::vko {

using engine::EngineCode;
using enum engine::EngineCode;

// How a back end waits for a busy printer: every waiting slice it asks keepWaiting(), and it gives
// up when that answers false or the stall budget is spent on the back end's clock.
struct WaitPolicy {
    uint32_t sliceMs = 1000;
    uint32_t stallMs = 60000;
    std::function<bool()> keepWaiting;
};

class Backend {
public:
    virtual ~Backend() = default;
    // All answer kVKOSuccess or one of the I/O module's results (kVKOErr..., EngineError.h).
    virtual EngineCode open() = 0;
    virtual EngineCode close() = 0;
    // Writes all bytes (written: how many went out before a failure).
    virtual EngineCode write(std::span<const uint8_t> bytes, uint32_t& written,
                             const WaitPolicy& wait) = 0;
    // Reads what is there (waiting up to the stall budget for the first byte); size in/out.
    virtual EngineCode read(uint8_t* buffer, uint32_t& size, const WaitPolicy& wait) = 0;
    // The status text, CR LF and the status record.
    virtual EngineCode status(std::vector<uint8_t>& out) = 0;
    virtual EngineCode deviceId(std::string& out) = 0;
    // One SNMP request and its response (network printers).
    virtual EngineCode exchange(std::span<const uint8_t> request, std::vector<uint8_t>& response) {
        (void)request;
        (void)response;
        return kVKOErrUnsupported;
    }
    // A record on the IEEE 1284.4 channel.
    virtual EngineCode control(std::span<const uint8_t> record) {
        (void)record;
        return kVKOErrUnsupported;
    }
    virtual EngineCode cancel() = 0;
    virtual bool d4Channel() const { return false; }
};

// ---- Addresses ----

struct UsbAddress {
    std::string device; // /dev/usb/lp<N>
};
struct NetAddress {
    std::string host;
    uint16_t dataPort = 9100;
    uint16_t snmpPort = 161;
};
struct SimAddress {
    std::string name = "default";
    std::vector<std::pair<std::string, std::string>> options;
};
using Address = std::variant<UsbAddress, NetAddress, SimAddress>;

// The address in the connection's address data, or nothing when it is malformed: an unknown
// scheme, a USB device outside /dev/usb/lp<N>, a port outside 1..65535, a host with characters
// other than letters, digits, '.', '-', ':' (bracketed IPv6) and '_'.
std::optional<Address> ParseAddress(std::span<const uint8_t> data);

// The IEEE 1284 device ID in the buffer the printer-class driver fills: a big-endian 16-bit
// length that counts itself, then the text. Nothing when the length is shorter than 2 or runs past
// the bytes.
std::optional<std::string> ParseIeee1284DeviceId(std::span<const uint8_t> buffer);
// The length of the status reply at the start of the bytes (text line, CR LF, 16-bit length L,
// L bytes), or nothing while it is incomplete.
std::optional<size_t> CompleteStatusLength(std::span<const uint8_t> bytes);

// Its stall budget runs on the clock; without one, the module's SystemClock().
std::unique_ptr<Backend> MakeUsbBackend(const UsbAddress& address,
                                        const engine::PrinterIOSettings& settings,
                                        std::shared_ptr<const Clock> clock = {});
// A USB printer-class port over an already open descriptor (taken over), for tests.
std::unique_ptr<Backend> MakeUsbBackendOnDescriptor(int fd,
                                                    const engine::PrinterIOSettings& settings,
                                                    std::shared_ptr<const Clock> clock = {});
// Its time limits (SNMP answers, the end of a job, the stall budget) run on the clock; without
// one, the module's SystemClock().
std::unique_ptr<Backend> MakeNetworkBackend(const NetAddress& address,
                                            const engine::PrinterIOSettings& settings,
                                            std::shared_ptr<const Clock> clock = {});
// nullptr when an option is not understood.
std::unique_ptr<Backend> MakeSimBackend(const SimAddress& address);

// The printers the module sees itself (USB printer-class devices whose device ID names the
// maker), as property-list dictionaries.
std::vector<std::pair<std::string, std::string>> ListUsbPrinters(); // (device, device ID)

} // namespace hl::vko
