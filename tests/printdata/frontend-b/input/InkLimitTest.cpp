#include "halftone-tool/input/InkLimit.h"

#include <gtest/gtest.h>

namespace hl::genB {
namespace {

TEST(InkLimit, GradationChoice) {
    struct Case {
        int32_t limit, a, b;
    };
    for (const Case c : {Case{85, 350, 117}, Case{86, 250, 100}, Case{70, 500, 143},
                         Case{71, 350, 117}, Case{100, 250, 100}, Case{1, 500, 143}}) {
        int32_t a = 0, b = 0;
        InkLimit_new(c.limit, a, b);
        EXPECT_EQ(a, c.a) << c.limit;
        EXPECT_EQ(b, c.b) << c.limit;
    }
}

TEST(InkLimit, GradationTables) {
    const Gradation g = dgcfunc_new(250, 100);
    EXPECT_EQ(g.post_gamma[0], 637);
    EXPECT_EQ(g.post_gamma[255], 255);
    EXPECT_DOUBLE_EQ(g.Forward(255), 255.0);
    EXPECT_DOUBLE_EQ(g.Forward(0), 0.0);
    EXPECT_EQ(g.Inverse(0), 0.0);
    EXPECT_EQ(g.Inverse(255), 255.0);
    // The inverse undoes the forward curve to within a step, and never falls.
    double previous = 0;
    for (int32_t v = 0; v < 256; ++v) {
        const double back = g.Inverse(g.Forward(v));
        EXPECT_NEAR(back, v, 1.0) << v;
        const double inv = g.Inverse(v);
        EXPECT_GE(inv, previous);
        previous = inv;
    }
    // Values outside 0..255 are held at the ends.
    EXPECT_EQ(g.Inverse(300), 255.0);
    EXPECT_EQ(g.Inverse(-4), 0.0);
}

TEST(InkLimit, ClusteredDither) {
    int32_t c = 200, m = 100, y = 50, k = 80;
    InkLimit_DA(&c, &m, &y, &k);
    EXPECT_EQ(c, 255);
    EXPECT_EQ(m, 180);
    EXPECT_EQ(y, 130);
    EXPECT_EQ(k, 80);
}

TEST(InkLimit, BlackOnlyPassesTheInverse) {
    const Gradation g = dgcfunc_new(250, 100);
    int32_t c = 0, m = 0, y = 0, k = 128;
    InkLimit3(g, &c, &m, &y, &k, 100, 400);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(k, int32_t(g.Inverse(128)));
}

// The C+M pair limit (383 of 255ths) decides, not the total: 191 before the inverse.
TEST(InkLimit, FiveValuePairLimit) {
    const Gradation g = dgcfunc_new(250, 100);
    int32_t c = 255, m = 255, y = 0, k = 0;
    InkLimit5(g, &c, &m, &y, &k, {100, 100, 100, 100, 150, 150, 150, 400});
    EXPECT_EQ(c, int32_t(g.Inverse(191)));
    EXPECT_EQ(m, int32_t(g.Inverse(191)));
    EXPECT_EQ(y, 0);
    // A leading channel scaled to 0 is not compressed (and does not divide by zero).
    c = 255, m = 10, y = 0, k = 0;
    InkLimit5(g, &c, &m, &y, &k, {0, 100, 100, 100, 150, 150, 150, 400});
    EXPECT_EQ(c, 0);
    EXPECT_EQ(m, int32_t(g.Inverse(10)));
}

// A total limit compresses a heavy pixel: the result uses less ink than the input, never more.
TEST(InkLimit, ThreeInkCompression) {
    int32_t a = 0, b = 0;
    InkLimitCL limiter(100, 200, 0, a, b);
    int32_t c = 255, m = 255, y = 255, k = 0;
    limiter.LimitFunc(&c, &m, &y, &k);
    EXPECT_LT(c + m + y, 3 * 255);
    EXPECT_EQ(c, m);
    EXPECT_EQ(m, y);
    // The lines go through the same function.
    uint8_t line[8] = {255, 255, 255, 0, 0, 0, 0, 40};
    limiter.SetPixels(2);
    limiter.Modify(line);
    EXPECT_EQ(line[0], c);
    EXPECT_EQ(line[4], 0);
    EXPECT_EQ(line[7], int32_t(limiter.Tables().Inverse(40)));
    // Clustered dither adds black instead.
    InkLimitCL da(100, 200, 2, a, b);
    uint8_t px[4] = {200, 100, 50, 80};
    da.SetPixels(1);
    da.Modify(px);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 180);
}

TEST(InkLimit, CmykToRgb) {
    CmykExtRgb ext;
    int32_t r = 0, g = 0, b = 0;
    ext.Convert(0, 0, 0, 0, r, g, b);
    EXPECT_EQ((std::array<int32_t, 3>{r, g, b}), (std::array<int32_t, 3>{255, 255, 255}));
    ext.Convert(10, 20, 30, 255, r, g, b);
    EXPECT_EQ((std::array<int32_t, 3>{r, g, b}), (std::array<int32_t, 3>{0, 0, 0}));
    ext.Convert(255, 0, 0, 0, r, g, b);
    EXPECT_EQ((std::array<int32_t, 3>{r, g, b}), (std::array<int32_t, 3>{0, 255, 255}));
    uint8_t line[8] = {255, 0, 0, 0, 0, 0, 0, 128};
    ext.SetPixels(2);
    ext.Modify(line);
    EXPECT_EQ(line[0], 0);
    EXPECT_EQ(line[1], 255);
    EXPECT_EQ(line[3], 127);
    EXPECT_EQ(line[5], 127);
}

} // namespace
} // namespace hl::genB
