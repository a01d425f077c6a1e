// Preview converters.
#include "engine-b/colour/Preview.h"

#include "CmTestSupport.h"

#include <algorithm>

namespace hl::genB::test {
namespace {

// TearDown also runs when no preview was built, so PreviewDelete must return 0 for a null pointer,
// and it runs while m_mem is still alive.
class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override { m_mem = std::make_unique<Ht2MemchkCL>(); }
    void TearDown() override {
        EXPECT_EQ(PreviewDelete(m_pv), 0);
        m_pv = nullptr;
    }
    // The option list is taken again on each call, so options must be added before make(). The
    // default gamma of 150 matches the default target, which keeps gamma out of tests that do not
    // set it.
    int make(int32_t type = 3, int32_t source_gamma = 150) {
        m_cmm.options = m_options.list();
        return PreviewNew(&m_cmm, &m_enh, type, &m_pv, source_gamma);
    }
    std::unique_ptr<Ht2MemchkCL> m_mem;
    Options m_options;
    CMM_INFO m_cmm{};
    ENH_INFO m_enh{0};
    PREVIEW_STRUCT* m_pv = nullptr;
};

TEST_F(PreviewTest, NeutralSettingsGiveIdentityTables) {
    ASSERT_EQ(make(), 0); // target gamma 150 (no option) equals the source gamma
    for (int ch = 0; ch < 3; ++ch) {
        for (int m = 0; m < 256; ++m) {
            ASSERT_EQ(m_pv->table[ch][m], m);
        }
    }
}

TEST_F(PreviewTest, Brightness50DoublesBelowTheKneeAt64) {
    m_cmm.word[kCmmBrightness] = 50;
    ASSERT_EQ(make(), 0);
    // Stops short of the knee because the running mean mixes in neighbours there, so entries
    // around 64 no longer equal 2m exactly.
    for (int m = 0; m <= 62; ++m) {
        ASSERT_EQ(m_pv->table[0][m], 2 * m) << m;
    }
    // From the knee on: the cubic shoulder w (m - 256)^3 / 6553600 + 256 with
    // w = 200 x 65536 / ((3 x 64 - 768) x (64 - 256)) = 118, smoothed by the running mean.
    for (int m = 70; m < 254; ++m) {
        const int64_t d = m - 256;
        const auto cubic = static_cast<int32_t>(118 * d * d * d / 6553600 + 256);
        // At m = 70 the cubic gives 141, where doubling would give 140. Near white it reaches 256,
        // for example at m = 253, hence the limit of 255. The tolerance of 1 covers the smoothing.
        ASSERT_NEAR(m_pv->table[0][m], std::min(cubic, 255), 1) << m;
    }
    EXPECT_EQ(m_pv->table[0][255], 255);
}

TEST_F(PreviewTest, SaturationLeavesGrayAlone) {
    m_cmm.word[kCmmSaturation] = 50;
    ASSERT_EQ(make(1), 0);
    uint8_t px[6] = {90, 90, 90, 200, 100, 50};
    // The count is in pixels, not bytes, and the same buffer serves as input and output.
    PreviewTranslateColors(m_pv, 2, px, px);
    EXPECT_EQ(px[0], 90);
    EXPECT_EQ(px[1], 90);
    EXPECT_EQ(px[2], 90);
    // Red largest, blue smallest: f' = 140, red = 50 + 140 x 150 / 100 = 260 -> 255.
    EXPECT_EQ(px[3], 255);
    // Green lies 100 - 50 = 50 above blue, so it becomes 50 + 70 = 120. The smallest channel stays
    // where it is.
    EXPECT_EQ(px[4], 50 + 140 * 50 / 100);
    EXPECT_EQ(px[5], 50);
}

TEST_F(PreviewTest, BuilderRefusals) {
    struct Case {
        const char* what;
        int32_t word0, brightness, enh, gamma, type;
        int expected;
    };
    // In the row "both" the first word and the enhancement are wrong together and 514 comes back,
    // so the enhancement's code wins over 513.
    const Case cases[] = {
        {"first word", 1, 0, 0, 150, 3, 513},  {"brightness", 0, 51, 0, 150, 3, 513},
        {"enhancement", 0, 0, 4, 150, 3, 514}, {"source gamma", 0, 0, 0, 99, 3, 514},
        {"both", 1, 0, 4, 150, 3, 514},        {"pixel type", 0, 0, 0, 150, 5, 515},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the bad values of the previous row, so that each row fails for its own reason.
        m_cmm = CMM_INFO{};
        m_cmm.word[0] = c.word0;
        m_cmm.word[kCmmBrightness] = c.brightness;
        m_enh.mode = c.enh;
        EXPECT_EQ(make(c.type, c.gamma), c.expected);
        EXPECT_EQ(m_pv, nullptr);
    }
}

TEST_F(PreviewTest, Gray16BuilderRefusesAToneRecordFirst) {
    PREVIEW_STRUCT rec{};
    m_cmm.word[0] = 1;
    EXPECT_EQ(PreviewNew_Gray16(&m_cmm, &m_enh, 3, &rec, 150), 513);
    m_options.addBytes(kTagToneRecord, std::vector<uint8_t>(768, 0));
    m_cmm.options = m_options.list();
    // The first word is still 1, yet the tone record's status is returned. The call below adds a
    // bad pixel type, and 515 wins over both.
    EXPECT_EQ(PreviewNew_Gray16(&m_cmm, &m_enh, 3, &rec, 150), kStatusOptionRefused);
    EXPECT_EQ(PreviewNew_Gray16(&m_cmm, &m_enh, 9, &rec, 150), 515);
}

TEST_F(PreviewTest, Gray16CurveIsCopiedToAllThreeTables) {
    PREVIEW_STRUCT rec{};
    m_cmm.word[kCmmContrast] = -50;
    ASSERT_EQ(PreviewNew_Gray16(&m_cmm, &m_enh, 3, &rec, 150), 0);
    EXPECT_EQ(rec.gray[0][0], 64); // (50 x 128 + 50 x 0) / 100
    for (int m = 0; m < 256; ++m) {
        ASSERT_EQ(rec.gray[1][m], rec.gray[0][m]);
        ASSERT_EQ(rec.gray[2][m], rec.gray[0][m]);
    }
}

TEST_F(PreviewTest, ToneRecordMapsEachChannel) {
    // Three curves of 256 bytes in channel order. They differ, so a swapped or shared channel
    // would show: input 10 gives 245, 5 and 10.
    std::vector<uint8_t> tone(768);
    for (int m = 0; m < 256; ++m) {
        tone[m] = uint8_t(255 - m);
        tone[256 + m] = uint8_t(m / 2);
        tone[512 + m] = uint8_t(m);
    }
    m_options.addBytes(kTagToneRecord, tone);
    ASSERT_EQ(make(), 0);
    EXPECT_EQ(m_pv->table[0][10], 245);
    EXPECT_EQ(m_pv->table[1][10], 5);
    EXPECT_EQ(m_pv->table[2][10], 10);
}

TEST_F(PreviewTest, EnhancementSparesTheRunEnds) {
    m_enh.mode = 1;
    ASSERT_EQ(make(1), 0);
    // Alternating dark and light pixels: every inner pixel is an edge.
    std::vector<uint8_t> px(3 * 8);
    for (int n = 0; n < 8; ++n) {
        px[n * 3] = px[n * 3 + 1] = px[n * 3 + 2] = uint8_t(n % 2 ? 200 : 50);
    }
    // The translation overwrites px, so the untouched ends need a copy to compare with.
    const std::vector<uint8_t> in = px;
    ASSERT_EQ(PreviewTranslateColors(m_pv, 8, px.data(), px.data()), 0);
    // Two pixels at each end of the run are left as they were, so of eight pixels just 2 to 5 can
    // change.
    for (int n : {0, 1, 6, 7}) {
        EXPECT_EQ(px[n * 3], in[n * 3]) << n;
    }
    // The added term is twice the pixel less its two neighbours: 2 x 50 - (200 + 200) = -300.
    EXPECT_EQ(px[2 * 3], 0);   // 50 + (100 - 400) clamped
    EXPECT_EQ(px[3 * 3], 255); // 200 + 300 clamped
}

TEST_F(PreviewTest, PreEnhanceSkipsStrongChannelJumps) {
    ENH_INFO enh{1};
    auto run = [&](uint8_t dark, uint8_t light) {
        std::vector<uint8_t> px(3 * 8);
        for (int n = 0; n < 8; ++n) {
            px[n * 3] = px[n * 3 + 1] = px[n * 3 + 2] = n % 2 ? light : dark;
        }
        std::vector<uint8_t> out(px.size());
        EXPECT_EQ(PreEnhance(8, px.data(), out.data(), 0, 1, &enh), 0);
        // Returns the first channel of pixel 3, a light pixel away from the run ends, so the
        // result depends on the jump and not on the end rule.
        return out[3 * 3];
    };
    EXPECT_EQ(run(50, 200), 200); // jumps of 150 are above 95: left alone
    EXPECT_EQ(run(50, 120), 255); // 120 + (240 - 100), clamped
    std::vector<uint8_t> px(24);
    EXPECT_EQ(PreEnhance(8, px.data(), px.data(), 0, 7, &enh), 517);
    // The fifth argument is valid again in the next call, so 518 comes from the mode alone.
    enh.mode = 4;
    EXPECT_EQ(PreEnhance(8, px.data(), px.data(), 0, 1, &enh), 518);
}

TEST(IntegerPower, DocumentedValues) {
    // The exponent is in hundredths and the base is scaled to 0..255, so 100 leaves 128 unchanged,
    // while 0 and 255 stay fixed for the exponents tried here.
    EXPECT_EQ(IPower(128, 100), 128);
    EXPECT_EQ(IPower(0, 250), 0);
    EXPECT_EQ(IPower(255, 40), 255);
    EXPECT_EQ(LogInt(1), 0);
    // The result is 5000 times the natural logarithm, rounded: 5000 x 0.69315 = 3465.7, which
    // gives 3466.
    EXPECT_EQ(LogInt(2), 3466);
    EXPECT_EQ(LogInt(509), 31162);
    EXPECT_NEAR(IPower(64, 200), 255.0 * (64 / 255.0) * (64 / 255.0), 1.0);
}

} // namespace
} // namespace hl::genB::test
