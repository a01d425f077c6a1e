/*
 * Loads the printer connection settings in three steps: find the path, read the bytes, parse the
 * text. The parser starts from a settings object holding the defaults and overwrites one field at
 * a time, so a bad value costs only its own setting.
 */
#include "PrinterIOSettings.h"

#include "foundation/IniText.h"
#include "foundation/Paths.h"
#include "foundation/SafeFiles.h"

#include <charconv>

namespace hl::engine {

namespace {

// The largest settings file read; anything longer is not a settings file.
constexpr size_t kMaxSettingsFile = 64 * 1024;
constexpr size_t kMaxCommunity = 64;

// Leaves target alone unless the whole value is a decimal number that fits 32 bits: "2000" is
// stored, while "2000ms", "-1", an empty value and 4294967296 keep the default.
void readNumber(const StringTable& table, std::string_view key, uint32_t& target) {
    const auto it = table.find(key);
    if (it == table.end()) {
        return;
    }
    const std::string& text = it->second;
    uint32_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec == std::errc() && end == text.data() + text.size()) {
        target = v;
    }
}

// A space (0x20) is refused too. Bytes from 0x80 up fail one of the two tests whether char is
// signed or not.
bool printableAscii(std::string_view text) {
    for (char c : text) {
        if (c < 0x21 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

} // namespace

std::filesystem::path PrinterIOSettingsPath() {
    return paths::UserConfigFolder() / "PrinterIO.conf";
}

PrinterIOSettings ParsePrinterIOSettings(std::string_view text) {
    PrinterIOSettings s;
    const auto table = GetDictionary(text, "=");
    if (!table) {
        return s;
    }
    if (const auto it = table->find("SNMPCommunity"); it != table->end()) {
        if (!it->second.empty() && it->second.size() <= kMaxCommunity &&
            printableAscii(it->second)) {
            s.snmpCommunity = it->second;
        }
    }
    readNumber(*table, "SNMPTimeoutMs", s.snmpTimeoutMs);
    readNumber(*table, "SNMPRetries", s.snmpRetries);
    readNumber(*table, "ConnectTimeoutMs", s.connectTimeoutMs);
    readNumber(*table, "StallTimeoutMs", s.stallTimeoutMs);
    readNumber(*table, "WaitSliceMs", s.waitSliceMs);
    // A slice of 0 is raised to 1, so users of the settings never get an empty wait slice.
    if (s.waitSliceMs == 0) {
        s.waitSliceMs = 1;
    }
    return s;
}

PrinterIOSettings LoadPrinterIOSettings() {
    const auto path = PrinterIOSettingsPath();
    if (path.empty()) {
        return {};
    }
    // A pipe or a device under the name is refused, never waited on.
    const auto bytes = ReadRegularFile(path, kMaxSettingsFile);
    if (!bytes) {
        return {};
    }
    return ParsePrinterIOSettings(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

} // namespace hl::engine
