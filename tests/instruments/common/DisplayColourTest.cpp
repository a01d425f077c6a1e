// Display colours: the 16-bit L*a*b* encoding and the conversion to the display's RGB.

#include "instruments/common/DisplayColour.h"

#include <gtest/gtest.h>
#include <lcms2.h>
#include <vector>

namespace hl::instr {
namespace {

// Checks the fixed-point L*a*b* encoding against exact integers, decodes one triple back within a
// tolerance, and then runs float triples through the colour conversion. The conversion works in
// place: L*a*b* goes in and RGB from 0 to 1 comes out of the same vector. That is why a refused
// call is checked by comparing the whole vector with its starting values.
TEST(Lab16, Encoding) {
    const struct {
        float l, a, b;
        std::array<uint16_t, 3> encoded;
    } cases[] = {
        // 128 x 65535 / 255.996 is 32768.01: cut to 32768.
        {100.0F, 0.0F, 0.0F, {65535, 32768, 32768}},
        {104.0F, 0.0F, 0.0F, {65535, 32768, 32768}}, // L* above 100 counts as 100
        {0.0F, -128.0F, -128.0F, {0, 0, 0}},
        {50.0F, 127.0F, -1.0F, {32767, 65280, 32512}},
        {-5.0F, -200.0F, 300.0F, {0, 0, 65535}}, // kept inside the 16 bits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeLab16(c.l, c.a, c.b), c.encoded) << c.l << " " << c.a << " " << c.b;
    }
    // Encoding cuts fractions, so the way back is inexact: 50 becomes 32767.5, is stored as 32767
    // and decodes to about 49.9992. The tolerances are roughly one step of each scale, 100 / 65535
    // for L* and 1 / 256 for a* and b*.
    const auto back = DecodeLab16({32767, 65280, 32512});
    EXPECT_NEAR(back[0], 50.0, 0.002);
    EXPECT_NEAR(back[1], 127.0, 0.004);
    EXPECT_NEAR(back[2], -1.0, 0.004);
}

TEST(DisplayColours, LabBecomesSrgb) {
    std::vector<float> colours = {100.0F, 0.0F,  0.0F,  // white
                                  104.0F, 0.0F,  0.0F,  // matched as 100
                                  0.0F,   0.0F,  0.0F,  // black
                                  53.2F,  80.1F, 67.2F, // sRGB red
                                  50.0F,  0.0F,  0.0F}; // a neutral grey
    ASSERT_EQ(CreateColorMatchedImage(colours, 5), kInstrOk);
    // Indices 0 to 5 are the first two triples, so L* 104 must give the same white as 100.
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(colours[i], 1.0F, 0.01F) << i;
    }
    EXPECT_NEAR(colours[6], 0.0F, 0.02F);
    EXPECT_GT(colours[9], 0.9F);
    EXPECT_LT(colours[10], 0.15F);
    EXPECT_LT(colours[11], 0.15F);
    EXPECT_NEAR(colours[12], colours[13], 0.01F);
    EXPECT_NEAR(colours[13], colours[14], 0.01F);
    // L* 50 is a luminance of about 0.184, which the sRGB curve lifts to about 0.47.
    EXPECT_GT(colours[12], 0.4F);
    EXPECT_LT(colours[12], 0.5F);
}

TEST(DisplayColours, WithoutADisplayProfileTheColoursStay) {
    std::vector<float> colours = {50.0F, 10.0F, -10.0F};
    EXPECT_EQ(CreateColorMatchedImage(colours, 1, std::span<const uint8_t>()), kInstrParameter);
    const uint8_t garbage[] = {1, 2, 3, 4};
    EXPECT_EQ(CreateColorMatchedImage(colours, 1, garbage), kInstrParameter);
    EXPECT_EQ(CreateColorMatchedImage(colours, 2), kInstrParameter); // fewer colours than the count
    EXPECT_EQ(colours, (std::vector<float>{50.0F, 10.0F, -10.0F}));

    // A display profile given as ICC bytes is used.
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsUInt32Number size = 0;
    // With a null buffer the call reports only the size needed; the second call fills the buffer.
    ASSERT_TRUE(cmsSaveProfileToMem(srgb, nullptr, &size));
    std::vector<uint8_t> bytes(size);
    ASSERT_TRUE(cmsSaveProfileToMem(srgb, bytes.data(), &size));
    cmsCloseProfile(srgb);
    std::vector<float> white = {100.0F, 0.0F, 0.0F};
    ASSERT_EQ(CreateColorMatchedImage(white, 1, bytes), kInstrOk);
    EXPECT_NEAR(white[0], 1.0F, 0.01F);
}

} // namespace
} // namespace hl::instr
