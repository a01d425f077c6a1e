/*
 * Pixels from two lines are packed into one 32-bit word per ink, and these tests check which
 * source byte lands where. The source bytes encode their own line, pixel and position, so a wrong
 * word shows directly what was read instead.
 */
#include "gen-e/library/QzvInkDirect.h"

#include <gtest/gtest.h>

#include <vector>

namespace hl::genE {
namespace {

// Two lines of two pixels; byte b of pixel p on line l is 0x40 l + 0x10 p + b.
std::vector<uint8_t> line(int32_t l, int32_t stride) {
    std::vector<uint8_t> bytes(2 * stride);
    for (int32_t p = 0; p < 2; ++p) {
        for (int32_t b = 0; b < stride; ++b) {
            bytes[p * stride + b] = static_cast<uint8_t>(0x40 * l + 0x10 * p + b);
        }
    }
    return bytes;
}

TEST(InkDirect, SevenInksReadEightBytePixelsInInkOrder) {
    const std::vector<uint8_t> l0 = line(0, 8);
    const std::vector<uint8_t> l1 = line(1, 8);
    const uint8_t* const lines[2] = {l0.data(), l1.data()};
    std::vector<uint32_t> out(7);
    input_ink_direct2x2(out.data(), lines, 7);
    const int32_t order[7] = {0, 2, 4, 5, 1, 3, 6};
    for (int32_t i = 0; i < 7; ++i) {
        const uint32_t b = static_cast<uint32_t>(order[i]);
        EXPECT_EQ(out[i], (b << 24) | ((0x10 + b) << 16) | ((0x40 + b) << 8) | (0x50 + b)) << i;
    }
}

TEST(InkDirect, FewInksKeepTheirOrderAndModes) {
    const std::vector<uint8_t> l0 = line(0, 4);
    const std::vector<uint8_t> l1 = line(1, 4);
    const uint8_t* const lines[2] = {l0.data(), l1.data()};
    std::vector<uint32_t> out(4, 0xDEADBEEF);
    input_ink_direct1wx2(out.data(), lines, 4);
    EXPECT_EQ(out[2], 0x02024242u);
    // The result equals the bytes read per line: 4 for one pixel, 8 when two are averaged. Mode 1
    // below returns 0 and leaves out untouched.
    EXPECT_EQ(get_direct_cmyk(out.data(), lines, 4, 2), 4);
    EXPECT_EQ(out[1], 0x01014141u);
    EXPECT_EQ(get_direct_cmyk(out.data(), lines, 4, -1), 8);
    EXPECT_EQ(out[1], 0x09094949u); // (0x01 + 0x11) / 2, (0x41 + 0x51) / 2
    out.assign(4, 7);
    EXPECT_EQ(get_direct_cmyk(out.data(), lines, 4, 1), 0);
    EXPECT_EQ(out[0], 7u);
}

} // namespace
} // namespace hl::genE
