// Options and values of a running engine: each option's effect and refusals, each value's width.
#include "MwRasterFixture.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace hl::mw::test {
namespace {

TEST_F(Raster, LineDotsOptionKeepsARefusedValueOut) {
    // 100 dots at 2 bits fill 25 bytes, yet the engine keeps 26, so the expected width is not
    // simply dots times bits over 8.
    EXPECT_EQ(MW_SetOption(m_g, kOptionLineDots, 100), 1); // 100 dots of 2 bits: 26 bytes
    EXPECT_EQ(m_g->cmd.line_bytes_used, 26);
    EXPECT_EQ(MW_SetOption(m_g, kOptionLineDots, 100000), 0); // beyond the raster
    EXPECT_EQ(m_g->cmd.line_bytes_used, 26);
    // A negative count is refused like one that is too large, and the 26 set by the first call
    // must survive both refusals.
    EXPECT_EQ(MW_SetOption(m_g, kOptionLineDots, -8), 0);
    EXPECT_EQ(m_g->cmd.line_bytes_used, 26);
    EXPECT_EQ(MW_SetOption(m_g, kOptionFirstPrintable, 12), 1);
    EXPECT_EQ(m_g->init.first_printable, 12);
    EXPECT_EQ(MW_SetOption(m_g, kOptionCompTop, 0), 1);
    EXPECT_EQ(m_g->settings.comp_top, 0);
    // An option tag the engine does not know and a null engine both return 0.
    EXPECT_EQ(MW_SetOption(m_g, TAG_OPTION(9), 1), 0);
    EXPECT_EQ(MW_SetOption(nullptr, kOptionCompTop, 1), 0);
}

TEST_F(Raster, ValuesHaveTheirWidths) {
    uint8_t out[8];
    // Returns the number of leading bytes changed from the 0xEE fill, or -1 when the call is
    // refused. A value byte equal to 0xEE would end the count early; 200 is stored as C8 00 00 00,
    // so it counts as 4.
    auto written = [&](TAG_VALUE v, int32_t size) {
        std::fill(std::begin(out), std::end(out), 0xEE);
        if (MW_GetValue(m_g, v, out, size) == 0) {
            return -1;
        }
        int n = 0;
        while (n < 8 && out[n] != 0xEE) {
            ++n;
        }
        return n;
    };
    EXPECT_EQ(written(kValuePageRasters, 8), 4);
    EXPECT_EQ(out[0] | (out[1] << 8), 200);
    for (TAG_VALUE v : {kValueTopOffset, kValueExtraOffset, kValueModeCommand, kValueCommandCode}) {
        std::fill(std::begin(out), std::end(out), 0xEE);
        ASSERT_EQ(MW_GetValue(m_g, v, out, 8), 1) << v;
        // Looking at the third byte directly works whatever the value's own two bytes hold.
        EXPECT_EQ(out[2], 0xEE) << v; // 16 bits only
    }
    EXPECT_EQ(written(kValuePageRasters, 2), -1); // the caller's room is too small
    // No room, a null destination and an unknown tag are each refused with 0.
    EXPECT_EQ(MW_GetValue(m_g, kValueTopOffset, out, 0), 0);
    EXPECT_EQ(MW_GetValue(m_g, kValueTopOffset, nullptr, 2), 0);
    EXPECT_EQ(MW_GetValue(m_g, TAG_VALUE(5), out, 8), 0);
}

} // namespace
} // namespace hl::mw::test
