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

} // namespace
