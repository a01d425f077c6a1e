#include "gen-e/colour/QzvColorChange.h"
#include "gen-e/library/QzvCodes.h"

#include <gtest/gtest.h>
#include <vector>

namespace hl::genE::test {
namespace {

// Rows of the conversion table, and the width unit a band of the code must be a multiple of.
TEST(HConv, RecordOfEveryCode) {
    struct Case {
        int32_t code;
        uint32_t read, step;
        int32_t period, unit;
    };
    const Case cases[] = {
        {0, 0x22222222u, 0x22222222u, 8, 1},    {1, 0x11111111u, 0x11111111u, 8, 2},
        {2, 0x121121u, 0x110110u, 6, 3},        {3, 0x11111111u, 0x10101010u, 8, 4},
        {7, 0x11111111u, 0x10001000u, 8, 8},    {15, 0x11111111u, 0x10000000u, 8, 16},
        {1027, 0x12121212u, 0x12121212u, 8, 4}, {2051, 0x11211121u, 0x11101110u, 8, 8},
        {-1, 0x44444444u, 0x44444444u, 8, 1},
    };
    for (const Case& c : cases) {
        H_CONV_STRUCT_TAG conv{};
        EXPECT_EQ(QZVSetHConvInfo(&conv, c.code), kQzvOk) << c.code;
        EXPECT_EQ(conv.code, c.code);
        EXPECT_EQ(conv.read_pattern, c.read) << c.code;
        EXPECT_EQ(conv.step_pattern, c.step) << c.code;
        EXPECT_EQ(conv.period, c.period) << c.code;
        EXPECT_EQ(qzv_hconv_width_unit(c.code), c.unit) << c.code;
    }
    // Any other code is refused but still stored.
    for (const int32_t code : {4, 5, -2, 1026, 2052}) {
        H_CONV_STRUCT_TAG conv{};
        EXPECT_EQ(QZVSetHConvInfo(&conv, code), kQzvUnsupported) << code;
        EXPECT_EQ(conv.code, code);
    }
    EXPECT_EQ(QZVSetHConvInfo(nullptr, 0), kQzvBadArgument);
}

// Walking the patterns over one period gives the input pixel of every output column as the
// table's last column lists it (the read nibble says one or two pixels, the step the advance).
TEST(HConv, PatternsWalkTheColumnsOfOnePeriod) {
    struct Case {
        int32_t code;
        std::vector<int32_t> columns;
    };
    const Case cases[] = {
        {0, {0, 1, 2, 3, 4, 5, 6, 7}},
        {1, {0, 0, 1, 1, 2, 2, 3, 3}},
        {2, {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}},
        {3, {0, 0, 0, 0, 1, 1, 1, 1}},
        {1027, {0, 1, 2, 2, 3, 4, 5, 5}},
        {2051, {0, 0, 0, 1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5}},
    };
    for (const Case& c : cases) {
        H_CONV_STRUCT_TAG conv{};
        ASSERT_EQ(QZVSetHConvInfo(&conv, c.code), kQzvOk);
        uint32_t read = conv.read_pattern, step = conv.step_pattern;
        int32_t pixel = 0;
        std::vector<int32_t> columns;
        while (columns.size() < c.columns.size()) {
            const uint32_t r = read & 15u;
            columns.push_back(pixel);
            columns.push_back(r == 2 ? pixel + 1 : pixel);
            pixel += static_cast<int32_t>(step & 15u);
            read >>= 4;
            step >>= 4;
            if (read == 0) {
                read = conv.read_pattern;
                step = conv.step_pattern;
            }
        }
        EXPECT_EQ(columns, c.columns) << c.code;
    }
}

} // namespace
} // namespace hl::genE::test
