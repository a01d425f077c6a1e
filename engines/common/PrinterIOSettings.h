// Settings of the printer connection, shared by the engines' transport and the printer I/O module.
//
// They are read from "PrinterIO.conf" in the user's configuration folder
// (foundation/Paths.h UserConfigFolder), one "Key=Value" per line:
//   SNMPCommunity=public     the community sent with every SNMP request (printable ASCII)
//   SNMPTimeoutMs=2000       how long one SNMP request waits for its answer, in all
//   SNMPRetries=2            further attempts after an SNMP time-out
//   ConnectTimeoutMs=5000    how long a network connection may take to open, and how long the
//                            end of a job waits for a printer that has stopped taking bytes
//   StallTimeoutMs=60000     how long a write, a read or the end of a job may wait for a busy
//                            printer in all
//   WaitSliceMs=1000         how often a waiting write asks the caller whether to go on
// Missing or malformed values keep their defaults; so do all of them when the file is missing, is
// no regular file (a pipe or a device is never read) or is larger than 64 KiB.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace hl::engine {

struct PrinterIOSettings {
    std::string snmpCommunity = "public";
    uint32_t snmpTimeoutMs = 2000;
    uint32_t snmpRetries = 2;
    uint32_t connectTimeoutMs = 5000;
    uint32_t stallTimeoutMs = 60000;
    uint32_t waitSliceMs = 1000;
};

// The settings file's path.
std::filesystem::path PrinterIOSettingsPath();
// The settings in the file, defaults where it says nothing usable (also when it is missing or
// refused).
PrinterIOSettings LoadPrinterIOSettings();
// The settings in the text of a settings file.
PrinterIOSettings ParsePrinterIOSettings(std::string_view text);

} // namespace hl::engine
