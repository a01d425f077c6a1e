// Colour adjustments (LutAdjust.cpp): the colour primitives, duty control and the clear ink.
#include "CmTestSupport.h"

#include <algorithm>
#include <vector>

namespace hl::genB::test {
namespace {

TEST(ColourPrimitives, DocumentedExamples) {
    // With 200, 100, 50 and a 50 percent reduction the result 150 matches half the gap of 100
    // between the largest and the second value. In the tie below that gap is 0, so neither 200
    // moves.
    int32_t c = 200, m = 100, y = 50;
    CcCMYReduce(&c, &m, &y, 50, 50, 50);
    EXPECT_EQ(c, 150);
    c = 200, m = 200, y = 50; // tie for the largest
    CcCMYReduce(&c, &m, &y, 50, 50, 50);
    EXPECT_EQ(c, 200);
    EXPECT_EQ(m, 200);
    // The smallest value is 10 and the middle one 100. Half of that gap of 90 is 45, which comes
    // off both larger values: 200 to 155 and 100 to 55.
    c = 10, m = 200, y = 100;
    CcRGBReduce(&c, &m, &y, 50, 0, 0);
    EXPECT_EQ(m, 155);
    EXPECT_EQ(y, 55);
    c = 10, m = 200, y = 100;
    CcShift(&c, &m, &y, -30, 0, 0); // g = (-30 x 90 - 50) / 100 = -27, added to y
    EXPECT_EQ(y, 73);
    EXPECT_EQ(m, 200);
    // The inverted table differs from its input at every level, so a blend with it shows up in the
    // result.
    uint8_t T[256];
    for (int i = 0; i < 256; ++i) {
        T[i] = uint8_t(255 - i);
    }
    c = 200, m = 0, y = 0;
    cmGraphGammaConv(&c, &m, &y, T);
    EXPECT_EQ(c, 200); // pure colour: the minimum is 0, nothing blends
    c = 100, m = 100, y = 100;
    cmGraphGammaConv(&c, &m, &y, T);
    EXPECT_EQ(c, 155); // gray: fully the table
}

TEST(DutyControl, FactorScalesAndRefusals) {
    std::vector<uint8_t> grid{255, 0, 1, 100};
    uint8_t mono[256];
    for (int i = 0; i < 256; ++i) {
        mono[i] = uint8_t(i);
    }
    uint16_t gray[3] = {4095, 400, 100};
    // A factor of 1024 leaves levels alone, as the table check at the end shows, so 512 halves
    // them. Halves round up: 255 gives 128, 1 stays 1 and 4095 gives 2048.
    ASSERT_EQ(duty_ctrl_gray16bit(grid.data(), 4, 1, mono, 256, gray, 3, 0, 512, 100, 100), 0);
    EXPECT_EQ(grid, (std::vector<uint8_t>{128, 0, 1, 50}));
    EXPECT_EQ(gray[0], 2048);
    EXPECT_EQ(mono[255], 128);
    uint16_t big[1] = {4095};
    ASSERT_EQ(duty_ctrl_gray16bit(grid.data(), 0, 1, mono, 0, big, 1, 0, 2048, 100, 100), 0);
    EXPECT_EQ(big[0], 4079); // capped for gray flag 0
    struct Case {
        int32_t selector, flag, factor, gb, ga;
    };
    // Each case departs in one argument from the accepted call with selector 1, flag 0, factor 512
    // and both gammas 100.
    for (const Case c :
         {Case{2, 0, 512, 100, 100}, Case{1, 0, 512, 0, 100}, Case{1, 0, 512, 100, 0},
          Case{1, 3, 512, 100, 100}, Case{1, 0, -1, 100, 100}}) {
        EXPECT_EQ(duty_ctrl_gray16bit(grid.data(), 4, c.selector, mono, 256, gray, 3, c.flag,
                                      c.factor, c.gb, c.ga),
                  kStatusBadResource);
    }
    uint8_t table[256];
    make_convert_table(table, 1024, 100, 100);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(table[i], i);
    }
}

TEST(ClearInk, WithoutAClearChannelNothingChanges) {
    PlainLut t;
    t.lut->outputs = 4;
    t.lut->grid_r = t.lut->grid_g = t.lut->grid_b = 2;
    t.lut->grid_k = 1;
    std::fill(t.lut->ink_codes, t.lut->ink_codes + 16, 255);
    t.lut->ink_codes[0] = 1, t.lut->ink_codes[1] = 2, t.lut->ink_codes[2] = 3;
    t.lut->ink_codes[3] = 0;
    t.data.assign(32, 99);
    // The pointer is taken after assign, which may move the vector's buffer. The 2 x 2 x 2 x 1
    // grid has 8 nodes of 4 outputs, hence 32 bytes; code 10 on one output clears 8 of them.
    t.lut->data = t.data.data();
    set_clear_ink_zero(t.lut.get());
    EXPECT_EQ(std::count(t.data.begin(), t.data.end(), 99), 32);
    t.lut->ink_codes[2] = 10;
    set_clear_ink_zero(t.lut.get());
    EXPECT_EQ(std::count(t.data.begin(), t.data.end(), 0), 8);
}

} // namespace
} // namespace hl::genB::test
