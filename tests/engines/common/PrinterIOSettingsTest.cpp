/*
 * Checks how the printer connection settings are parsed from text and loaded from the user's
 * configuration folder. Parsing starts from defaults and replaces just the values that are well
 * formed, and loading falls back to the same defaults when the file cannot be used.
 */
#include "engines/common/PrinterIOSettings.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace hl::engine {
namespace {

TEST(PrinterIOSettings, DefaultsAndOverrides) {
    const PrinterIOSettings defaults = ParsePrinterIOSettings("");
    EXPECT_EQ(defaults.snmpCommunity, "public");
    const PrinterIOSettings s =
        ParsePrinterIOSettings("SNMPCommunity=studio7\nSNMPTimeoutMs=250\nWaitSliceMs=0\n");
    EXPECT_EQ(s.snmpCommunity, "studio7");
    EXPECT_EQ(s.snmpTimeoutMs, 250u);
    // A slice of 0 is raised to 1.
    EXPECT_EQ(s.waitSliceMs, 1u);
}

TEST(PrinterIOSettings, MalformedValuesKeepTheirDefaults) {
    // One bad value of each sort: a space in the community, a negative count and a number with a
    // letter behind it.
    const PrinterIOSettings s =
        ParsePrinterIOSettings("SNMPCommunity=with space\nSNMPRetries=-1\nStallTimeoutMs=5x\n");
    EXPECT_EQ(s.snmpCommunity, "public");
    EXPECT_EQ(s.snmpRetries, PrinterIOSettings{}.snmpRetries);
    EXPECT_EQ(s.stallTimeoutMs, PrinterIOSettings{}.stallTimeoutMs);
}

TEST(PrinterIOSettings, ReadFromTheUsersConfigurationFolder) {
    test::ScopedPrinterIOSettings settings("SNMPCommunity=lab\n");
    EXPECT_EQ(LoadPrinterIOSettings().snmpCommunity, "lab");
}

// A pipe under the settings file's name would hold every printer connection: it is refused.
TEST(PrinterIOSettings, APipeUnderTheNameIsNotWaitedOn) {
    test::ScopedPrinterIOSettings settings("SNMPCommunity=lab\n");
    // The settings file must go first, because the pipe is made under the same name.
    std::filesystem::remove(PrinterIOSettingsPath());
    PrinterIOSettings read;
    // This value is neither the default nor the file's, so finding "public" afterwards proves that
    // the load ran and assigned its result.
    read.snmpCommunity = "unread";
    EXPECT_TRUE(test::ReturnsWithoutWaitingOnAPipe(PrinterIOSettingsPath(),
                                                   [&] { read = LoadPrinterIOSettings(); }));
    EXPECT_EQ(read.snmpCommunity, "public");
}

} // namespace
} // namespace hl::engine
