/*
 * Turns the raw bytes of a printer address into a USB, network or simulator address, and reads two
 * length-prefixed replies. ParseAddress strips terminators, picks the form by scheme and hands
 * network and simulator text to their own parsers; the first bad part makes the whole address fail
 * with nullopt. The two reply readers are independent of it and trust a length field only after
 * checking it against the bytes present. Nothing here opens a device or keeps state between calls.
 */
#include "Backend.h"
#include "foundation/ByteOrder.h"

#include <cctype>
#include <charconv>

namespace hl::vko {

namespace {

constexpr std::string_view kUsbScheme = "usb:";
constexpr std::string_view kNetScheme = "net:";
constexpr std::string_view kSimScheme = "sim:";
constexpr std::string_view kUsbDevicePrefix = "/dev/usb/lp";
constexpr size_t kMaxAddress = 1024;
constexpr size_t kMaxHost = 253;

// The whole text must be digits: from_chars stops at the first other character, so "80a" fails the
// end test. Empty text and overflow fail through ec.
std::optional<uint16_t> portNumber(std::string_view text) {
    unsigned v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v == 0 || v > 65535) {
        return std::nullopt;
    }
    return static_cast<uint16_t>(v);
}

bool hostCharacters(std::string_view host) {
    if (host.empty() || host.size() > kMaxHost) {
        return false;
    }
    for (char c : host) {
        // The cast matters: isalnum is undefined for negative values, which bytes above 127 become
        // where char is signed.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_' &&
            c != ':' && c != '[' && c != ']') {
            return false;
        }
    }
    return true;
}

// Empty text passes, so a simulator option may have an empty value; the caller rules out an empty
// key itself.
bool optionCharacters(std::string_view text) {
    for (char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

std::optional<Address> parseNet(std::string_view rest) {
    NetAddress a;
    std::string_view main = rest;
    std::string_view options;
    if (const size_t semi = rest.find(';'); semi != std::string_view::npos) {
        main = rest.substr(0, semi);
        options = rest.substr(semi + 1);
    }
    if (main.empty()) {
        return std::nullopt;
    }
    // host:port, where a bracketed IPv6 host may hold colons.
    const size_t colon = main.rfind(':');
    // Besides refusing a missing host, this keeps main[colon - 1] below in range.
    if (colon == 0) {
        return std::nullopt;
    }
    // In "[::1]" the last colon follows another colon, so the whole text is the host and dataPort
    // keeps its default. In "[::1]:9100" it follows the bracket, so the text splits there.
    if (colon == std::string_view::npos || (main.front() == '[' && main[colon - 1] != ']')) {
        a.host = std::string(main);
    } else {
        a.host = std::string(main.substr(0, colon));
        const auto port = portNumber(main.substr(colon + 1));
        if (!port) {
            return std::nullopt;
        }
        a.dataPort = *port;
    }
    if (a.host.size() > 2 && a.host.front() == '[' && a.host.back() == ']') {
        a.host = a.host.substr(1, a.host.size() - 2);
    }
    if (!hostCharacters(a.host)) {
        return std::nullopt;
    }
    while (!options.empty()) {
        const size_t semi = options.find(';');
        const std::string_view item = options.substr(0, semi);
        // Without a further semicolon the rest becomes empty, which ends the loop. Empty items are
        // skipped, and a repeated snmp item overrides the earlier one.
        options = semi == std::string_view::npos ? std::string_view() : options.substr(semi + 1);
        if (item.starts_with("snmp=")) {
            const auto port = portNumber(item.substr(5));
            if (!port) {
                return std::nullopt;
            }
            a.snmpPort = *port;
        } else if (!item.empty()) {
            return std::nullopt;
        }
    }
    return a;
}

std::optional<Address> parseSim(std::string_view rest) {
    SimAddress a;
    while (!rest.empty()) {
        const size_t semi = rest.find(';');
        const std::string_view item = rest.substr(0, semi);
        rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
        if (item.empty()) {
            continue;
        }
        // Splits at the first equals sign; a second one lands in the value and is refused by
        // optionCharacters.
        const size_t eq = item.find('=');
        if (eq == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view key = item.substr(0, eq);
        const std::string_view value = item.substr(eq + 1);
        if (key.empty() || !optionCharacters(key) || !optionCharacters(value)) {
            return std::nullopt;
        }
        if (key == "name") {
            a.name = std::string(value);
        } else {
            // Kept in order, duplicates included, whereas a repeated name replaces the earlier
            // one.
            a.options.emplace_back(key, value);
        }
    }
    return a;
}

} // namespace

std::optional<Address> ParseAddress(std::span<const uint8_t> data) {
    if (data.empty() || data.size() > kMaxAddress) {
        return std::nullopt;
    }
    std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    // The address may carry a terminator; nothing may follow it.
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
        // Trailing NULs are all dropped, but any other byte after the first NUL refuses the
        // address.
        if (text.find_first_not_of('\0', nul) != std::string_view::npos) {
            return std::nullopt;
        }
        text = text.substr(0, nul);
    }
    if (text.starts_with(kUsbScheme)) {
        const std::string_view device = text.substr(kUsbScheme.size());
        if (!device.starts_with(kUsbDevicePrefix)) {
            return std::nullopt;
        }
        const std::string_view number = device.substr(kUsbDevicePrefix.size());
        if (number.empty() || number.size() > 3 ||
            number.find_first_not_of("0123456789") != std::string_view::npos) {
            return std::nullopt;
        }
        return UsbAddress{std::string(device)};
    }
    if (text.starts_with(kNetScheme) && text.size() > kNetScheme.size()) {
        return parseNet(text.substr(kNetScheme.size()));
    }
    // Unlike the network form, nothing need follow the scheme: "sim:" alone gives a default
    // SimAddress.
    if (text.starts_with(kSimScheme)) {
        return parseSim(text.substr(kSimScheme.size()));
    }
    return std::nullopt;
}

std::optional<std::string> ParseIeee1284DeviceId(std::span<const uint8_t> buffer) {
    if (buffer.size() < 2) {
        return std::nullopt;
    }
    const size_t length = LoadBE16(buffer.data());
    // The big-endian length counts its own two bytes: 00 05 followed by "ABC" gives three
    // characters. A length of 2 gives an empty string, not nullopt, and bytes past the length are
    // ignored.
    if (length < 2 || length > buffer.size()) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(buffer.data() + 2), length - 2);
}

// Returns the size of the whole reply through the first CR LF, a little-endian length and that
// many bytes. For "ST", CR LF, 03 00 and three bytes, record is 4 and the result 9. nullopt means
// that more bytes are needed or no CR LF was found.
std::optional<size_t> CompleteStatusLength(std::span<const uint8_t> bytes) {
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == '\r' && bytes[i + 1] == '\n') {
            const size_t record = i + 2;
            if (bytes.size() - record < 2) {
                return std::nullopt;
            }
            const size_t length = LoadLE16(bytes.data() + record);
            // Subtracting cannot wrap, as at least two bytes after the line end were confirmed
            // above.
            if (bytes.size() - record - 2 < length) {
                return std::nullopt;
            }
            return record + 2 + length;
        }
    }
    return std::nullopt;
}

} // namespace hl::vko
