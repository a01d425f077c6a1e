/*
 * Checks the engine's tone stage at two depths. The parameter check, ramp conversions, rate
 * interpolation and ink-duty limiter are called directly on small hand-made inputs, while the
 * gamma and colour-tone tests edit a look-up table, write it back into the resources, run a set-up
 * and read packed ink amounts from the resulting table. The conversions and the limiter work in
 * place, so a test resets the ramp or copies the table when it needs the starting state again.
 */
#include "OmvoFixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace hl::genB {
namespace {

using namespace omvotest;

TEST(OmvoToneParams, CheckedAgainstTheirLimits) {
    struct Case {
        const char* name;
        OmvoToneParams p;
        int32_t rc;
    };
    // The first two values must lie within a circle of radius 75: 45 x 45 + 60 x 60 = 5625 = 75 x
    // 75 still passes, while 46 gives 5716 and is refused.
    const Case cases[] = {
        {"front end B", kOmvoDefaultTone, kStatusOk},
        {"44, 60", {44, 60, 220, 0, 0, 0, 0, 0, 0}, kStatusOk},
        {"45, 60 on the circle", {45, 60, 220, 0, 0, 0, 0, 0, 0}, kStatusOk},
        {"46, 60 outside", {46, 60, 220, 0, 0, 0, 0, 0, 0}, kStatusBadArgument},
        {"gamma 0", {0, 0, 0, 0, 0, 0, 0, 0, 0}, kStatusBadArgument},
        {"highlight point 2", {0, 0, 220, 0, 0, 0, 0, 0, 2}, kStatusBadArgument},
        {"max density 1", {0, 0, 220, 0, 0, 0, 0, 1, 0}, kStatusBadArgument},
        {"max density -50", {0, 0, 220, 0, 0, 0, 0, -50, 0}, kStatusOk},
        {"brightness 26", {0, 0, 220, 26, 0, 0, 0, 0, 0}, kStatusBadArgument},
        {"contrast -26", {0, 0, 220, 0, -26, 0, 0, 0, 0}, kStatusBadArgument},
        {"shadow 25, highlight -25", {0, 0, 220, 0, 0, 25, -25, 0, 0}, kStatusOk},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(omvo_check_omvo_param(c.p), c.rc) << c.name;
    }
}

TEST(OmvoToneCurve, ConversionsOfTheRamp) {
    double ramp[256];
    omvo_init_converion(ramp);
    // The return value tells whether the ramp was changed: 0 for a setting that leaves it alone, 1
    // after a conversion.
    EXPECT_EQ(omvo_max_od_conversion(0, ramp), 0);
    EXPECT_EQ(ramp[0], 0.0);
    EXPECT_EQ(omvo_max_od_conversion(-50, ramp), 1);
    EXPECT_NEAR(ramp[0], 0.7232, 1e-12);
    EXPECT_EQ(ramp[255], 1.0); // 1.0002 clamped

    omvo_init_converion(ramp);
    EXPECT_EQ(omvo_mono_gamma_conversion(220, 220, ramp), 0);
    // The exponent is the first gamma over the second, 220 / 180 = 1.222, so level 128 falls from
    // 0.502 to about 0.431.
    EXPECT_EQ(omvo_mono_gamma_conversion(220, 180, ramp), 1);
    EXPECT_EQ(ramp[0], 0.0);
    EXPECT_NEAR(ramp[128], std::pow(128 / 255.0, 220.0 / 180.0), 1e-12);

    omvo_init_converion(ramp);
    EXPECT_EQ(omvo_highlight_point_conversion(1, ramp), 1);
    EXPECT_NEAR(ramp[255], 0.9608, 1e-12);
    // The four adjustments run one after another on the same ramp, at both ends of their range, so
    // each has to cope with what the previous one left.
    for (int32_t p : {-25, 25}) {
        omvo_init_converion(ramp);
        omvo_mono_brightness_conversion(p, ramp);
        omvo_mono_contrast_conversion(p, ramp);
        omvo_shadow_tonality_conversion(p, ramp);
        omvo_highlight_tonality_conversion(p, ramp);
        for (double v : ramp) {
            EXPECT_GE(v, 0.0);
            EXPECT_LE(v, 1.0);
        }
    }
}

TEST(OmvoToneCurve, GammaResamplesTheTable) {
    OmvoJob job;
    auto res = resources();
    res::OmvoLut l = lut();
    l.base_gamma = 180;
    res[kLutRes] = res::WriteOmvoLut(l);
    OmvoSetUp s(job, res);
    ASSERT_EQ(s.cm_run.rc, kStatusOk);
    const OMVO_LUT_STRUCT_tag& out = s.cm->lut.lut;
    // Code 1 rises by 40 a level: row 128 becomes the table at 255 (128/255)^(220/180).
    const double g = 255.0 * std::exp(std::log(128 / 255.0) * 220 / 180);
    // Here g is about 109.82, between rows 109 (4360) and 110 (4400): 4360 + 40 x 0.82 = 4392.9,
    // which the cast cuts to 4392.
    const int32_t o = static_cast<int32_t>(g);
    const int32_t expect = static_cast<int32_t>((40.0 * (o + 1) - 40.0 * o) * (g - o) + 40.0 * o);
    EXPECT_EQ(OmvoPackedAmount(&out.tone_table[8 * 128], 1), expect);
    EXPECT_EQ(OmvoPackedAmount(&out.tone_table[8 * 255], 1), 40 * 255);
}

TEST(OmvoToneCurve, ColourToneRate) {
    const int32_t pos[4] = {-40, -20, 20, 40};
    // The first two rates belong to the upper and the lower range end, in that order, and the
    // other four to the positions.
    const int32_t rate[6] = {60, -60, 20, 10, 30, 40};
    const OMVO_RANGE_STRUCT_tag range{-75, 75};
    // Sorted points: -75 (-60), -40 (20), -20 (10), 20 (30), 40 (40), 75 (60).
    EXPECT_DOUBLE_EQ(omvo_tone_rate(pos, rate, range, -75), -60);
    // Halfway between -20 (rate 10) and 20 (rate 30).
    EXPECT_DOUBLE_EQ(omvo_tone_rate(pos, rate, range, 0), 20);
    EXPECT_DOUBLE_EQ(omvo_tone_rate(pos, rate, range, 75), 60);
    // Positions that coincide with each other and the range end: sorted (stable) they are
    // -75 (20), -75 (10), -75 (-60), 20 (30), 20 (40), 75 (60). At -75 the bracket has no span:
    // no division by zero, the lower point's rate.
    const int32_t same[4] = {-75, -75, 20, 20};
    EXPECT_DOUBLE_EQ(omvo_tone_rate(same, rate, range, -75), 20);
    EXPECT_DOUBLE_EQ(omvo_tone_rate(same, rate, range, 20), 30);
}

TEST(OmvoToneCurve, ColourToneScalesFiveInks) {
    OmvoJob job;
    job.tone.tone_x = 0;
    job.tone.tone_y = 30;
    auto res = resources();
    res::OmvoLut l = lut();
    for (auto& r : l.rates) {
        r = {0, 0, 0, 0, 0, 0};
    }
    // Tone slot order of the ctcn codes {1, 2, 3, 0, 4, 5, 7, 11}: code 3 (c) gets +10 %.
    l.rates[2] = {10, 10, 0, 10, 10, 10};
    res[kLutRes] = res::WriteOmvoLut(l);
    {
        // One set-up at a time: each resets the memory manager.
        OmvoSetUp s(job, res);
        ASSERT_EQ(s.cm_run.rc, kStatusOk);
        const OMVO_LUT_STRUCT_tag& out = s.cm->lut.lut;
        EXPECT_EQ(OmvoPackedAmount(&out.tone_table[8 * 100], 3), 880);  // 800 x 1.1
        EXPECT_EQ(OmvoPackedAmount(&out.tone_table[8 * 100], 1), 4000); // unchanged
        EXPECT_EQ(OmvoPackedAmount(&out.tone_table[8 * 100], 0), 600);  // never scaled
    }

    job.tone.tone_y = 0;
    job.tone.tone_x = 40; // a = |69.3 - 150| / 2 - 75 inside; fine
    // A rate unit of zero makes the set-up fail as a bad resource.
    l.rate_unit = 0;
    res[kLutRes] = res::WriteOmvoLut(l);
    OmvoSetUp bad(job, res);
    EXPECT_EQ(bad.cm_run.rc, kStatusBadResource);
}

TEST(OmvoToneCurve, InkDutyLimit) {
    OMVO_LUT_STRUCT_tag l{};
    l.levels = 2;
    l.ink_count = 8;
    l.max_value = 255;
    const int32_t codes[8] = {1, 4, 2, 5, 3, 0, 7, 11};
    // Table columns follow this order, not the code numbers: column 1 is code 4, column 3 code 5
    // and column 5 code 0.
    std::copy(codes, codes + 8, l.ink_codes);
    l.duty_ext[4] = 100; // L = 100
    const uint16_t row[8] = {10, 20, 10, 20, 20, 10, 5, 5};
    std::copy(row, row + 8, &l.tone_table[8]);
    EXPECT_EQ(omvo_limit_ink_duty(&l), kStatusOk); // sum 100: left alone
    EXPECT_EQ(l.tone_table[8 + 1], 20);
    l.tone_table[8 + 5] = 11; // 101: one unit above starts the reduction
    EXPECT_EQ(omvo_limit_ink_duty(&l), kStatusOk);
    EXPECT_LT(l.tone_table[8 + 1], 20);
    EXPECT_EQ(l.tone_table[8 + 5], 11); // code 0 never reduced
    // Codes 4 and 5 at zero in the heaviest row clear codes 1, 4, 2 and 5 everywhere.
    OMVO_LUT_STRUCT_tag z = l;
    const uint16_t heavy[8] = {60, 0, 60, 0, 20, 0, 0, 0};
    std::copy(heavy, heavy + 8, &z.tone_table[8]);
    // Row 1 sums to 140, over the limit of 100; the 5 in row 0 is cleared along with it although
    // row 0 is far below the limit.
    z.tone_table[0] = 5;
    EXPECT_EQ(omvo_limit_ink_duty(&z), kStatusOk);
    EXPECT_EQ(z.tone_table[0], 0);
    EXPECT_EQ(z.tone_table[8], 0);
    EXPECT_EQ(z.tone_table[8 + 2], 0);
}

TEST(OmvoToneCurve, InkDutyLoopThatDoesNotSettleFails) {
    // Code 3 alone is over the limit: every pass takes a seventh of the excess, so the table
    // settles only after dozens of passes.
    OMVO_LUT_STRUCT_tag l{};
    l.levels = 1;
    l.ink_count = 8;
    l.max_value = 255;
    const int32_t codes[8] = {1, 4, 2, 5, 3, 0, 7, 11};
    std::copy(codes, codes + 8, l.ink_codes);
    l.duty_ext[4] = 255; // L = 255
    l.tone_table[4] = 60000;
    // Copied before the first call, so that the second also starts from 60000.
    OMVO_LUT_STRUCT_tag again = l;
    // Three passes only bring the excess of 59745 down to about 37600.
    EXPECT_EQ(omvo_limit_ink_duty(&l, 3), kStatusBadResource);
    EXPECT_EQ(omvo_limit_ink_duty(&again), kStatusOk);
    EXPECT_LE(again.tone_table[4], 255);
}

} // namespace
} // namespace hl::genB
