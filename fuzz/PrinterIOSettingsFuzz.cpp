// PrinterIO.conf is written by hand: any text must give settings inside their stated ranges, and
// the settings written back as a file must read as the same settings.
#include "engines/common/PrinterIOSettings.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using hl::engine::PrinterIOSettings;

std::string TextOf(const PrinterIOSettings& s) {
    return "SNMPCommunity=" + s.snmpCommunity + "\nSNMPTimeoutMs=" +
           std::to_string(s.snmpTimeoutMs) + "\nSNMPRetries=" + std::to_string(s.snmpRetries) +
           "\nConnectTimeoutMs=" + std::to_string(s.connectTimeoutMs) +
           "\nStallTimeoutMs=" + std::to_string(s.stallTimeoutMs) +
           "\nWaitSliceMs=" + std::to_string(s.waitSliceMs) + "\n";
}

bool Same(const PrinterIOSettings& a, const PrinterIOSettings& b) {
    return a.snmpCommunity == b.snmpCommunity && a.snmpTimeoutMs == b.snmpTimeoutMs &&
           a.snmpRetries == b.snmpRetries && a.connectTimeoutMs == b.connectTimeoutMs &&
           a.stallTimeoutMs == b.stallTimeoutMs && a.waitSliceMs == b.waitSliceMs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const PrinterIOSettings s = hl::engine::ParsePrinterIOSettings(text);
    // The community goes into every SNMP request: never empty, at most 64 printable characters.
    if (s.snmpCommunity.empty() || s.snmpCommunity.size() > 64) {
        std::abort();
    }
    for (const char c : s.snmpCommunity) {
        if (c < 0x21 || c > 0x7E) {
            std::abort();
        }
    }
    // A waiting write divides its wait into slices of this length.
    if (s.waitSliceMs == 0) {
        std::abort();
    }
    if (!Same(hl::engine::ParsePrinterIOSettings(TextOf(s)), s)) {
        std::abort();
    }
    return 0;
}
