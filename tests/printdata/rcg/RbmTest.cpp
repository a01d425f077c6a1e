#include "rcg/Rbm.h"

#include "RcgTestHost.h"

#include <gtest/gtest.h>

using namespace hl::rcg;
using hl::rcg::test::TestHost;

namespace {

class RingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(RBM_Constructor(&rbm, 6, 6, 4, 10, host.callbacks()), RcgCode::Ok);
        RBM_StartPage(rbm, 2, false, 0, 0x01, 3);
    }
    void TearDown() override {
        RBM_Destructor(rbm);
        EXPECT_EQ(host.heldBlocks(), 0u);
    }
    // A row of six planes of six bytes; plane p holds `bytes[p]` at offset `at[p]`, or nothing.
    uint16_t store(int32_t raster, std::vector<int> planesWithData, int at = 1) {
        std::vector<uint8_t> row(36, 0);
        for (int p : planesWithData) {
            row[p * 6 + at] = 0x40;
        }
        uint16_t mask = 0;
        EXPECT_EQ(RBM_SetRasterdata(rbm, raster, 6, row.data(), &mask), RcgCode::Ok);
        return mask;
    }

    TestHost host;
    RBM_OBJ* rbm = nullptr;
};

TEST_F(RingTest, StoredRowsGiveTheirMasksDataAndBlankWidths) {
    EXPECT_EQ(store(0, {}), 0);
    for (int slot = 0; slot < 6; ++slot) {
        EXPECT_EQ(RBM_GetRasterdata(rbm, 0, slot), nullptr);
    }
    EXPECT_EQ(store(1, {0, 2}, 3), 0b101);
    const uint8_t* line = RBM_GetRasterdata(rbm, 1, 2);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line[2 + 3], 0x40); // the plane's bytes begin at the first byte
    int32_t left = -1, right = -1;
    ASSERT_TRUE(RBM_GetSpeacesize(rbm, 1, 0, &left, &right));
    EXPECT_EQ(left, 3 + 2);       // leading zero bytes + first byte
    EXPECT_EQ(right, 2 + 2);      // trailing zero bytes + right pad (10 - 2 - 6)
    EXPECT_FALSE(RBM_GetSpeacesize(rbm, 1, 1, &left, &right));
    // Raster 5 takes raster 1's line: its mask replaces the old one although old bytes remain.
    EXPECT_EQ(store(5, {1}), 0b010);
    EXPECT_EQ(RBM_GetRasterdata(rbm, 5, 0), nullptr);
    EXPECT_NE(RBM_GetRasterdata(rbm, 5, 1), nullptr);
    RBM_SetBlankRasterdata(rbm, 5);
    EXPECT_EQ(RBM_GetRasterdata(rbm, 5, 1), nullptr);
    EXPECT_EQ(RBM_GetRasterdata(rbm, -1, 0), nullptr);
}

TEST_F(RingTest, SearchesOverTheLineMasks) {
    // Masks over rasters 0..3: colour, none, none, none (the colour mask is plane 0).
    store(0, {0});
    store(1, {3});
    store(2, {});
    store(3, {4});
    EXPECT_EQ(RBM_SearchNextMonoRaster(rbm, 0, 4), 1); // gap 3: rasters 1, 2, 3
    EXPECT_EQ(RBM_SearchNextColorRaster(rbm, -2, 3), 0); // from 0, still ending at -2 + 3
    EXPECT_EQ(RBM_SearchNextColorRaster(rbm, -2, 2), -1);
    EXPECT_EQ(RBM_SearchNextColorRaster(rbm, 1, 3), -1);
    EXPECT_EQ(RBM_SearchNextRaster(rbm, 2, 2), 3);
    EXPECT_EQ(RBM_SearchNextRaster(rbm, 2, 1), -1);
    EXPECT_EQ(RBM_CountBlankRaster(rbm, 1, 3, 0), 3);
    EXPECT_EQ(RBM_CountBlankRaster(rbm, 0, 3, 0), 0);
    EXPECT_EQ(RBM_CountBlankRaster(rbm, 1, 2, 4), 2);
}

TEST_F(RingTest, FourColourModeKeepsOnlyItsPlanesInSlotsInPlaneOrder) {
    RBM_StartPage(rbm, 0, true, 0x2B, 0, 1); // planes 0, 1, 3, 5
    EXPECT_EQ(store(0, {3}), 0b0100);       // plane 3 in slot 2
    EXPECT_EQ(store(1, {5, 2}), 0b1000);    // plane 5 in slot 3; plane 2 is not kept
}

TEST(RingConstructTest, SizesAndAllocationFailures) {
    TestHost host;
    RBM_OBJ* rbm = nullptr;
    ASSERT_EQ(RBM_Constructor(&rbm, 6, 3, 4, 10, host.callbacks()), RcgCode::Ok);
    EXPECT_EQ(RBM_GetRasterbufferSize(rbm), 10u * 4 * 3);
    EXPECT_EQ(RBM_SumAllocateMemorySize(rbm), 8u * 4 * 3 + 4u * (10 * 3 + 2) + sizeof(RBM_OBJ));
    RBM_Destructor(rbm);
    const RcgCode expected[] = {RcgCode::NoMemoryRing, RcgCode::NoMemoryRingData, RcgCode::NoMemoryWidths,
                                RcgCode::NoMemoryWidths};
    for (int n = 0; n < 4; ++n) {
        host.failAllocAt = host.allocs + n;
        EXPECT_EQ(RBM_Constructor(&rbm, 6, 3, 4, 10, host.callbacks()), expected[n]);
        EXPECT_EQ(rbm, nullptr);
        EXPECT_EQ(host.heldBlocks(), 0u);
    }
    host.failAllocAt = host.allocs + 10; // after the three planes' arrays
    EXPECT_EQ(RBM_Constructor(&rbm, 6, 3, 4, 10, host.callbacks()), RcgCode::NoMemoryLineMasks);
    EXPECT_EQ(host.heldBlocks(), 0u);
}

// The second format's ring queries over a ring of 16 lines and two planes: plane 0 colour ink,
// plane 1 the monochrome ink; runs of T = 4 lines, search window 8, nozzle pitch 2. Lines are
// given as C (colour), M (monochrome only), . (blank).
class RingQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(RBM_Constructor(&rbm, 2, 2, 16, 4, host.callbacks()), RcgCode::Ok);
        RBM_StartPage(rbm, 1, false, 0, 0x01, 4);
    }
    void TearDown() override {
        RBM_Destructor(rbm);
        EXPECT_EQ(host.heldBlocks(), 0u);
    }
    void lines(const char* pattern) {
        for (int32_t n = 0; pattern[n] != 0; ++n) {
            std::vector<uint8_t> row(4, 0);
            if (pattern[n] == 'C') {
                row[0] = 0x80;
            } else if (pattern[n] == 'M') {
                row[2] = 0x80;
            }
            uint16_t mask = 0;
            ASSERT_EQ(RBM_SetRasterdata(rbm, n, 2, row.data(), &mask), RcgCode::Ok);
        }
    }
    TestHost host;
    RBM_OBJ* rbm = nullptr;
};

TEST_F(RingQueryTest, ColourSearchWithTheHalfHeadRuleStepsBackOverALineWithData) {
    lines("..MC....C.......");
    EXPECT_EQ(RBM_SearchNextColorRaster(rbm, 0, 16), 3);
    EXPECT_EQ(RBM_SearchNextColorRasterHHead(rbm, 0, 16), 2); // line 2 holds data
    EXPECT_EQ(RBM_SearchNextColorRasterHHead(rbm, 3, 13), 3); // never before the start
    EXPECT_EQ(RBM_SearchNextColorRasterHHead(rbm, 4, 12), 8); // line 7 is blank
    EXPECT_EQ(RBM_SearchNextColorRasterHHead(rbm, -3, 7), 2); // from line 0, up to -3 + 7
    EXPECT_EQ(RBM_SearchNextColorRasterHHead(rbm, -3, 6), -1);
    EXPECT_EQ(RBM_SearchNextColorRasterHHead(rbm, 9, 7), -1);
}

// By hand: the counters reach T + 2 = 6 lines, the stretch s ends at the next colour line e; it is
// taken when T < e - s and ceil(m / 4) < ceil(m / 8) x 2.
TEST_F(RingQueryTest, MonoStretchWithTheHalfHeadRule) {
    struct Case {
        const char* lines;
        int32_t start;
        int32_t found;
    };
    const Case cases[] = {
        {"MMMM......C.....", 0, 0},  // at line 0: s = 0
        {"..MMMM....C.....", 0, 2},  // after blank lines: its first line
        {"CMMMM.....C.....", 0, 2},  // right after colour: the line after its first
        {"CMMMMMMMM.C.....", 0, -1}, // m = 8: ceil(8 / 4) = 2 is not below ceil(8 / 8) x 2
        {"MMMMC...........", 0, -1}, // after the colour line only blanks: m = 0 needs no pass
        {"CMMMM.....C.....", 2, 3},  // from inside the stretch: s = 2 with z = 0, so 3
    };
    for (const Case& c : cases) {
        RBM_StartPage(rbm, 1, false, 0, 0x01, 4);
        lines(c.lines);
        EXPECT_EQ(RBM_SearchNextMonoRasterHHead(rbm, c.start, 16 - c.start, 8, 2), c.found) << c.lines;
    }
}

// Dot values at column x of plane 1 on the lines a, a + s, ...: at 2 bits per dot, column 10 of
// the ring line is its byte 2 (the left offset byte, then plane byte 1), bits 3-2 (shift
// 2 x (4 - 10 mod 4 - 1) = 2).
TEST_F(RingQueryTest, FrequencyHistogramCountsTheDotValuesOfAColumn) {
    for (int32_t n = 0; n < 8; ++n) {
        std::vector<uint8_t> row(4, 0);
        row[2 + 1] = static_cast<uint8_t>((n % 4) << 2); // plane 1's second byte: dot 6 of the line
        uint16_t mask = 0;
        ASSERT_EQ(RBM_SetRasterdata(rbm, n, 2, row.data(), &mask), RcgCode::Ok);
    }
    // Ring line byte 2 (left offset 1 + plane byte 1) holds dots 8-11 of the ring line; dot 10
    // sits at bits 3-2. Lines 0, 2, 4, 6 hold the values 0 (blank line: skipped), 2, 0 (blank), 2.
    int32_t h[4] = {0, 0, 0, 0};
    RBM_CountFrequencyDotCount(rbm, h, 10, 0, 2, 0, 0, 8, 2, 1);
    EXPECT_EQ(h[0], 0);
    EXPECT_EQ(h[2], 2);
    // Lines 1, 3, 5, 7: 1, 3, 1, 3; rows from 2 only (rows 1 + 2k with r0 = 1, rmin = 2).
    int32_t g[4] = {0, 0, 0, 0};
    RBM_CountFrequencyDotCount(rbm, g, 10, 1, 2, 1, 2, 8, 2, 1);
    EXPECT_EQ(g[1], 1); // line 5
    EXPECT_EQ(g[3], 2); // lines 3 and 7
    // Lines before the page are not looked at.
    int32_t f[4] = {0, 0, 0, 0};
    RBM_CountFrequencyDotCount(rbm, f, 10, -3, 2, 0, 0, 8, 2, 1);
    EXPECT_EQ(f[1] + f[3], 2); // lines 1 and 3 only
}

} // namespace
