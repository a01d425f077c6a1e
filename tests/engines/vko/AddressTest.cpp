/*
 * Checks how the backend turns raw bytes from outside into typed values: address strings, IEEE
 * 1284 device IDs and status replies. Malformed or cut-off input must give an empty result, not a
 * partial one.
 */
#include "engines/vko/Backend.h"

#include <gtest/gtest.h>

namespace hl::vko {
namespace {

// Passes the text by its length, so NUL bytes inside it reach the parser.
std::optional<Address> parse(std::string_view text) {
    return ParseAddress(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

TEST(VkoAddress, Schemes) {
    const auto usb = parse("usb:/dev/usb/lp0");
    ASSERT_TRUE(usb && std::holds_alternative<UsbAddress>(*usb));
    EXPECT_EQ(std::get<UsbAddress>(*usb).device, "/dev/usb/lp0");

    const auto net = parse("net:127.0.0.1:40001;snmp=40002");
    ASSERT_TRUE(net && std::holds_alternative<NetAddress>(*net));
    EXPECT_EQ(std::get<NetAddress>(*net).host, "127.0.0.1");
    EXPECT_EQ(std::get<NetAddress>(*net).dataPort, 40001);
    EXPECT_EQ(std::get<NetAddress>(*net).snmpPort, 40002);

    const auto defaults = parse("net:printer.example");
    ASSERT_TRUE(defaults);
    EXPECT_EQ(std::get<NetAddress>(*defaults).dataPort, 9100);
    EXPECT_EQ(std::get<NetAddress>(*defaults).snmpPort, 161);

    // The brackets keep the host's own colons apart from the one before the port, and are not part
    // of the host.
    const auto v6 = parse("net:[::1]:9100");
    ASSERT_TRUE(v6);
    EXPECT_EQ(std::get<NetAddress>(*v6).host, "::1");

    const auto sim = parse(std::string_view("sim:name=a;model=QM04\0", 23));
    // Length 23 is 21 characters, the written NUL and the literal's own closing NUL: trailing
    // terminators are accepted.
    ASSERT_TRUE(sim && std::holds_alternative<SimAddress>(*sim));
    EXPECT_EQ(std::get<SimAddress>(*sim).name, "a");
}

TEST(VkoAddress, OutsideInputIsChecked) {
    // Ports 0 and 70000 lie just outside what a TCP port can be; the device path must end right
    // after its number.
    for (const char* bad :
         {"", "usb:/dev/sda", "usb:/dev/usb/lp0/../../sda", "usb:/dev/usb/lp", "usb:/dev/usb/lp1x",
          "net:", "net::9100", "net:host:0", "net:host:70000", "net:host:9100;snmp=x",
          "net:ho st:9100", "net:host;evil=1", "sim:model", "sim:model=a/b", "ftp:host"}) {
        EXPECT_FALSE(parse(bad)) << bad;
    }
    EXPECT_FALSE(parse(std::string_view("sim:\0x", 6))) << "nothing may follow a terminator";
}

TEST(VkoDeviceId, PrinterClassBuffer) {
    const std::string text = "MFG:MIRAL;MDL:QM01;";
    // The first two bytes hold a big-endian length that counts itself: 19 characters give 21. The
    // zero padding up to 64 must not reach the result.
    std::vector<uint8_t> buffer{0, static_cast<uint8_t>(text.size() + 2)};
    buffer.insert(buffer.end(), text.begin(), text.end());
    buffer.resize(64, 0);
    EXPECT_EQ(ParseIeee1284DeviceId(buffer), text);
    // A length of 1 cannot even cover its own two bytes.
    buffer[1] = 1;
    EXPECT_FALSE(ParseIeee1284DeviceId(buffer));
    buffer[0] = 0x10; // longer than the buffer
    EXPECT_FALSE(ParseIeee1284DeviceId(buffer));
    EXPECT_FALSE(ParseIeee1284DeviceId(std::span<const uint8_t>()));
}

TEST(VkoStatusBytes, CompleteOnlyWithTheWholeRecord) {
    // After CR LF comes a little-endian length of 3, so the record ends at 4 + 2 + 3 = 9 and the
    // 0xEE is left out.
    const std::vector<uint8_t> status{'S', 'T', '\r', '\n', 3, 0, 1, 1, 4, 0xEE};
    EXPECT_EQ(CompleteStatusLength(status), 9u);
    EXPECT_FALSE(CompleteStatusLength(std::span(status.data(), 8)));
    EXPECT_FALSE(CompleteStatusLength(std::span(status.data(), 3)));
}

} // namespace
} // namespace hl::vko
