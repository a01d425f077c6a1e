/*
 * Encodes a report, reads the process id back from its first four bytes, then decodes all eight;
 * seven bytes, one too few, must give no report.
 */
#include "remover/RemoverReport.h"

#include <cstring>
#include <gtest/gtest.h>

namespace hl::uninstall {
namespace {

TEST(RemoverReport, IsEightBytesInTheMachinesOrder) {
    const RemoverReport report{0x01020304, 1};
    const auto bytes = EncodeRemoverReport(report);
    std::int32_t first;
    std::memcpy(&first, bytes.data(), 4);
    EXPECT_EQ(first, 0x01020304);
    const auto back = DecodeRemoverReport(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->processId, report.processId);
    EXPECT_EQ(back->result, 1);
    EXPECT_FALSE(DecodeRemoverReport(std::span(bytes).first(7)));
}

} // namespace
} // namespace hl::uninstall
