#include "gen-e/omvo/OmvoToneE.h"

#include "gen-e/library/QzvCodes.h"

#include "../library/GenEResources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace hl::genE::test {
namespace {

void put16(std::vector<uint8_t>& b, size_t at, int32_t v) {
    b[at] = uint8_t(v & 0xFF);
    b[at + 1] = uint8_t((v >> 8) & 0xFF);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) {
        b[at + i] = uint8_t(v >> (8 * i));
    }
}

// A tone-LUT resource: the header, a directory and its blocks, in the layout the reader takes.
struct LutResource {
    std::string version = "5000";
    std::vector<std::pair<std::string, std::vector<uint8_t>>> blocks;

    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> b(24 + 8 * blocks.size());
        std::memcpy(b.data() + 16, version.data(), 4);
        put32(b, 20, uint32_t(blocks.size()));
        for (size_t k = 0; k < blocks.size(); ++k) {
            std::memcpy(b.data() + 24 + 8 * k, blocks[k].first.data(), 4);
            put32(b, 24 + 8 * k + 4, uint32_t(b.size()));
            b.insert(b.end(), blocks[k].second.begin(), blocks[k].second.end());
        }
        return b;
    }
};
std::vector<uint8_t> inkDuty5000(int32_t duty) {
    std::vector<uint8_t> b(28);
    put16(b, 26, duty);
    return b;
}
// Columns with the given ink codes; value(row, column).
template <typename Value>
std::vector<uint8_t> lutBlock(const std::vector<int32_t>& codes, int32_t gamma, int32_t scale,
                              Value value) {
    const size_t cols = codes.size(), rows = 256;
    std::vector<uint8_t> b(15 + cols + rows + 2 * rows * cols);
    b[5] = uint8_t(cols);
    put16(b, 7, int32_t(rows));
    put16(b, 9, gamma);
    b[12] = uint8_t(scale);
    for (size_t c = 0; c < cols; ++c) {
        b[15 + c] = uint8_t(codes[c]);
    }
    for (size_t r = 0; r < rows; ++r) {
        for (size_t c = 0; c < cols; ++c) {
            put16(b, 15 + cols + rows + 2 * (r * cols + c), value(int32_t(r), int32_t(c)));
        }
    }
    return b;
}
// Items 3, 4 and 5 with their positions and rates; ranges 75 / -75 unless given.
std::vector<uint8_t> toneControl(int32_t unit, const int32_t (&pos)[3][4],
                                 const int32_t (&rates)[3][6], int32_t range_max = 75) {
    const size_t n = 3;
    std::vector<uint8_t> b(20 + 21 * n);
    b[4] = uint8_t(n);
    b[6] = 4;
    b[7] = uint8_t(unit);
    for (size_t k = 0; k < n; ++k) {
        b[8 + k] = uint8_t(3 + k);
        put16(b, 8 + n + 4 * k, range_max);
        put16(b, 8 + n + 4 * k + 2, -75);
        for (size_t i = 0; i < 4; ++i) {
            put16(b, 20 + n + 8 * k + 2 * i, pos[k][i]);
        }
        for (size_t i = 0; i < 6; ++i) {
            put16(b, 20 + 9 * n + 12 * k + 2 * i, rates[k][i]);
        }
    }
    return b;
}

const std::vector<int32_t> kEightInks = {1, 2, 3, 4, 5, 6, 7, 8};

class OmvoTone : public GenEResources {
protected:
    void SetUp() override {
        GenEResources::SetUp();
        m_adjust = std::make_unique<OMVO_ADJUST_INFO>();
        m_adjust->tone = &m_tone;
    }
    int32_t load(const LutResource& r) {
        writeResource(40, r.bytes());
        return QZVOmvoLUTCreate(&m_adjust->lut, m_adjust.get(), 40, m_resources);
    }
    uint32_t at(int32_t row, int32_t col) const {
        return m_adjust->lut.lut[row * m_adjust->lut.columns + col];
    }

    ORNATE_MONO_VIEW_OUTPUT_PARAMS_STRUCT_tag m_tone{0, 0, 220, 0, 0, 0, 0, 0, 0};
    std::unique_ptr<OMVO_ADJUST_INFO> m_adjust;
};

TEST_F(OmvoTone, ReadsTheBlocksOfBothVersions) {
    LutResource r;
    r.blocks = {{"omvo", lutBlock(kEightInks, 220, 3, [](int32_t row, int32_t c) {
                     return row * 8 + c;
                 })},
                {"skip", {1, 2, 3}},
                {"inkd", inkDuty5000(200)}};
    ASSERT_EQ(load(r), kQzvOk);
    EXPECT_EQ(m_adjust->lut.columns, 8);
    EXPECT_EQ(m_adjust->lut.rows, 256);
    EXPECT_EQ(m_adjust->target_gamma, 220);
    EXPECT_EQ(m_adjust->full_scale, 65280);
    EXPECT_EQ(m_adjust->ink_duty, 200);
    EXPECT_EQ(m_adjust->lut.ink_codes[3], 4);
    EXPECT_EQ(at(255, 7), 255u * 8 + 7);

    // Version 5100: kinds 7, 20 at 6 and 7, the duty of kind 20 at 6 + 2 + 2.
    r.version = "5100";
    std::vector<uint8_t> duty(12);
    duty[5] = 2;
    duty[6] = 7;
    duty[7] = 20;
    put16(duty, 10, 180);
    r.blocks[2].second = duty;
    ASSERT_EQ(load(r), kQzvOk);
    EXPECT_EQ(m_adjust->ink_duty, 180);
    duty[7] = 21;
    r.blocks[2].second = duty;
    EXPECT_EQ(load(r), kQzvBadLut);
}

TEST_F(OmvoTone, RefusedResources) {
    const auto good = [] {
        LutResource r;
        r.blocks = {{"omvo", lutBlock(kEightInks, 220, 0, [](int32_t, int32_t) { return 0; })},
                    {"inkd", inkDuty5000(200)}};
        return r;
    };
    struct Case {
        const char* what;
        void (*spoil)(LutResource&);
    };
    const Case cases[] = {
        {"version 5200", [](LutResource& r) { r.version = "5200"; }},
        // Without an ink duty the ink limit would drive every ink to 0.
        {"no inkd", [](LutResource& r) { r.blocks.pop_back(); }},
        {"11 columns", [](LutResource& r) { r.blocks[0].second[5] = 11; }},
        {"257 rows", [](LutResource& r) { put16(r.blocks[0].second, 7, 257); }},
        {"gamma 0", [](LutResource& r) { put16(r.blocks[0].second, 9, 0); }},
        {"scale 4", [](LutResource& r) { r.blocks[0].second[12] = 4; }},
        {"cut LUT", [](LutResource& r) { r.blocks[0].second.resize(100); std::swap(r.blocks[0], r.blocks[1]); }},
        {"range 74", [](LutResource& r) {
             const int32_t p[3][4] = {}, q[3][6] = {};
             r.blocks.push_back({"ctcn", toneControl(1, p, q, 74)});
         }},
        {"position 76", [](LutResource& r) {
             const int32_t p[3][4] = {{0, 0, 76, 0}}, q[3][6] = {};
             r.blocks.push_back({"ctcn", toneControl(1, p, q)});
         }},
        {"r2 not 0", [](LutResource& r) {
             const int32_t p[3][4] = {}, q[3][6] = {{0, 0, 5, 0, 0, 0}};
             r.blocks.push_back({"ctcn", toneControl(2, p, q)});
         }},
    };
    ASSERT_EQ(load(good()), kQzvOk);
    for (const Case& c : cases) {
        LutResource r = good();
        c.spoil(r);
        EXPECT_EQ(load(r), kQzvBadLut) << c.what;
        ASSERT_EQ(QZVFreeResource(m_resources), kQzvOk);
    }
}

TEST(OmvoToneAxes, ColourTonePoints) {
    // (0, 75): c2 = |75 + 75| - 75 = 75, c0 = c1 = |+-75 - ... |/2 - 75 = -37.5.
    // (75, 0): h = 75 sqrt 3 = 129.904; c0 = |129.904 - 150| / 2 - 75 = -64.952,
    // c1 = (129.904 + 150) / 2 - 75 = 64.952, c2 = 0.
    double c[3];
    omvo_color_tone_axes(0, 75, c);
    EXPECT_DOUBLE_EQ(c[0], -37.5);
    EXPECT_DOUBLE_EQ(c[1], -37.5);
    EXPECT_DOUBLE_EQ(c[2], 75);
    omvo_color_tone_axes(75, 0, c);
    EXPECT_NEAR(c[0], -64.952, 1e-3);
    EXPECT_NEAR(c[1], 64.952, 1e-3);
    EXPECT_DOUBLE_EQ(c[2], 0);
}

class OmvoToneAdjust : public OmvoTone {
protected:
    // Code 1 (column 0) r x 100, the rest 0: no row reaches the ink limit of a full duty.
    void loadRamp() {
        LutResource r;
        r.blocks = {{"omvo", lutBlock(kEightInks, 220, 3,
                                      [](int32_t row, int32_t c) { return c == 0 ? row * 100 : 0; })},
                    {"inkd", inkDuty5000(255)}};
        ASSERT_EQ(load(r), kQzvOk);
    }
};

TEST_F(OmvoToneAdjust, ToneCurveSteps) {
    loadRamp();
    // Neutral record, gamma equal to the target: no remap.
    ASSERT_EQ(QZVOmvoCmAdjustColor(&m_adjust->lut, m_adjust.get()), kQzvOk);
    EXPECT_EQ(at(128, 0), 12800u);
    EXPECT_DOUBLE_EQ(m_adjust->ramp[51], 0.2);

    // Highlight point alone: the ramp ends at 0.9608, d = 245.004 for row 255: 24500 + 0.4.
    m_tone.highlight_point = 1;
    ASSERT_EQ(QZVOmvoCmAdjustColor(&m_adjust->lut, m_adjust.get()), kQzvOk);
    EXPECT_NEAR(m_adjust->ramp[255], 0.9608, 1e-15);
    EXPECT_EQ(at(255, 0), 24500u);

    // Gamma 440 against 220 squares the ramp.
    loadRamp();
    m_tone = {0, 0, 440, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(QZVOmvoCmAdjustColor(&m_adjust->lut, m_adjust.get()), kQzvOk);
    EXPECT_NEAR(m_adjust->ramp[128], (128.0 / 255) * (128.0 / 255), 1e-15);
    EXPECT_EQ(m_adjust->ramp[0], 0.0);

    // Brightness +25 replaces the ramp by the positive curve: at 64/255,
    // ((-1.5101 v + 0.3422) v + 1.9059) v = 0.476025; at 200/255 the upper piece 0.979543.
    loadRamp();
    m_tone = {0, 0, 220, 25, 0, 0, 0, 0, 0};
    ASSERT_EQ(QZVOmvoCmAdjustColor(&m_adjust->lut, m_adjust.get()), kQzvOk);
    EXPECT_NEAR(m_adjust->ramp[64], 0.476025, 1e-6);
    EXPECT_NEAR(m_adjust->ramp[200], 0.979543, 1e-6);
}

TEST_F(OmvoToneAdjust, ToneRecordOutOfRangeLeavesTheLut) {
    struct Case {
        ORNATE_MONO_VIEW_OUTPUT_PARAMS_STRUCT_tag tone;
    };
    for (const Case c : {Case{{54, 54, 220, 0, 0, 0, 0, 0, 0}}, Case{{0, 0, 0, 0, 0, 0, 0, 0, 0}},
                         Case{{0, 0, 220, 26, 0, 0, 0, 0, 0}}, Case{{0, 0, 220, 0, -26, 0, 0, 0, 0}},
                         Case{{0, 0, 220, 0, 0, 26, 0, 0, 0}}, Case{{0, 0, 220, 0, 0, 0, -26, 0, 0}},
                         Case{{0, 0, 220, 0, 0, 0, 0, 1, 0}}, Case{{0, 0, 220, 0, 0, 0, 0, -51, 0}},
                         Case{{0, 0, 220, 0, 0, 0, 0, 0, 2}}}) {
        loadRamp();
        m_tone = c.tone;
        EXPECT_EQ(QZVOmvoCmAdjustColor(&m_adjust->lut, m_adjust.get()), kQzvBadParameter);
        EXPECT_EQ(at(128, 0), 12800u);
    }
    // 53^2 + 53^2 = 5618 lies inside the radius; without a tone control block the axes are
    // 0..0, so the point is outside them.
    loadRamp();
    m_tone = {53, 53, 220, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(QZVOmvoCmAdjustColor(&m_adjust->lut, m_adjust.get()), kQzvBadArgument);
}

TEST_F(OmvoToneAdjust, InkLimitTakesTheExcessThreeSeventhsThreeSeventhsOneSeventh) {
    // Codes 1..5 in columns 0..4, full scale 4080, duty 255: limit 4080. Row 10 sums 4900:
    // excess 820; f14 = 1 - 820 (3/7) / 1400 = 0.748980, f25 = 1 - 351.43 / 700 = 0.497959,
    // f3 = 1 - 117.14 / 700 = 0.832653. Row 10: 1048, 348, 582, 1048, 348 (3374, under the
    // limit: the next pass changes nothing). Row 20 (100 each): 74, 49, 83, 74, 49.
    LutResource r;
    r.blocks = {{"omvo", lutBlock({1, 2, 3, 4, 5}, 220, 0,
                                  [](int32_t row, int32_t c) {
                                      if (row == 10) {
                                          return c == 0 || c == 3 ? 1400 : 700;
                                      }
                                      return row == 20 ? 100 : 0;
                                  })},
                {"inkd", inkDuty5000(255)}};
    ASSERT_EQ(load(r), kQzvOk);
    ASSERT_EQ(QZVOmvoCmAdjustColor(&m_adjust->lut, m_adjust.get()), kQzvOk);
    const uint32_t row10[5] = {1048, 348, 582, 1048, 348};
    const uint32_t row20[5] = {74, 49, 83, 74, 49};
    for (int32_t c = 0; c < 5; ++c) {
        EXPECT_EQ(at(10, c), row10[c]) << c;
        EXPECT_EQ(at(20, c), row20[c]) << c;
    }
    // Ink codes 1 to 5 must all be there, also with a neutral record.
    r.blocks[0].second = lutBlock({1, 2, 3, 4, 6}, 220, 0, [](int32_t, int32_t) { return 1; });
    ASSERT_EQ(load(r), kQzvOk);
    EXPECT_EQ(QZVOmvoCmAdjustColor(&m_adjust->lut, m_adjust.get()), kQzvBadLut);
}

TEST_F(OmvoToneAdjust, ColourToneScalesTheGroups) {
    // Point (0, 75): c = (-37.5, -37.5, 75). Axis 0 (item 4) has positions 0, 0, 0, 0 with
    // rates r2..r5 = 0 and r1 (the minimum, -75) = -40: the rate at -37.5 is -40 + 40 x 37.5 / 75
    // = -20, hundredths: f0 = 0.8. Axis 1 (item 5) has no rates: f1 = 1. Axis 2 (item 3): r0 (the
    // maximum) = 50: at 75, f2 = 1.5.
    const int32_t pos[3][4] = {};
    const int32_t rates[3][6] = {{50, 0, 0, 0, 0, 0}, {0, -40, 0, 0, 0, 0}, {}};
    LutResource r;
    r.blocks = {{"omvo", lutBlock({1, 2, 3, 4, 5}, 220, 3, [](int32_t, int32_t) { return 1000; })},
                {"inkd", inkDuty5000(255)},
                {"ctcn", toneControl(1, pos, rates)}};
    ASSERT_EQ(load(r), kQzvOk);
    m_tone = {0, 75, 220, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(QZVOmvoCmAdjustColor(&m_adjust->lut, m_adjust.get()), kQzvOk);
    const uint32_t want[5] = {800, 1000, 1500, 800, 1000};
    for (int32_t c = 0; c < 5; ++c) {
        EXPECT_EQ(at(7, c), want[c]) << c;
    }
}

TEST_F(OmvoToneAdjust, APositionOnTheRangeMinimumTakesItsOwnRate) {
    // Item 3 (axis 2) puts p0 on the range minimum -75: the sorted points start -75 (p0, r2 = 0),
    // -75 (min, r1 = -40), 0, 0, 0, 75. The point (0, -75) has c2 = |-75 + 75| - 75 = -75, on
    // that zero-width segment: its first point's rate 0 gives f2 = 1 (code 3 stays 1000) where a
    // division would give 0 / 0. c0 = c1 = |-225| / 2 - 75 = 37.5 meet no rates: f0 = f1 = 1.
    int32_t p[6], q[6];
    omvo_sort(p, q, TONE_INDEX_STRUCT_tag{{-75, 0, 0, 0}}, RANGE_STRUCT_tag{-75, 75},
              INCLEASE_AND_DECREASE_RATE_tag{{60, -40, 0, 8, 9, 10}});
    const int32_t wp[6] = {-75, -75, 0, 0, 0, 75}, wq[6] = {0, -40, 9, 10, 8, 60};
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(p[i], wp[i]) << i;
        EXPECT_EQ(q[i], wq[i]) << i;
    }
    const int32_t pos[3][4] = {{-75, 0, 0, 0}};
    const int32_t rates[3][6] = {{0, -40, 0, 0, 0, 0}};
    LutResource r;
    r.blocks = {{"omvo", lutBlock({1, 2, 3, 4, 5}, 220, 3, [](int32_t, int32_t) { return 1000; })},
                {"inkd", inkDuty5000(255)},
                {"ctcn", toneControl(1, pos, rates)}};
    ASSERT_EQ(load(r), kQzvOk);
    m_tone = {0, -75, 220, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(QZVOmvoCmAdjustColor(&m_adjust->lut, m_adjust.get()), kQzvOk);
    for (int32_t c = 0; c < 5; ++c) {
        EXPECT_EQ(at(9, c), 1000u) << c;
    }
}

TEST(OmvoToneDuty, FactorsRoundAndClamp) {
    auto lut = std::make_unique<OmvoLutInfo>();
    lut->columns = 4;
    lut->rows = 1;
    const uint32_t in[4] = {1, 3, 40000, 100};
    std::memcpy(lut->lut, in, sizeof in);
    EXPECT_EQ(QZVOmvoCmAdjustDuty(lut.get(), 1024), kQzvOk);
    EXPECT_EQ(lut->lut[1], 3u);
    EXPECT_EQ(QZVOmvoCmAdjustDuty(lut.get(), -1), kQzvOk);
    EXPECT_EQ(lut->lut[1], 3u);
    // 512: (512 v + 512) >> 10: 1 -> 1, 3 -> 2, 40000 -> 20000, 100 -> 50.
    EXPECT_EQ(QZVOmvoCmAdjustDuty(lut.get(), 512), kQzvOk);
    const uint32_t half[4] = {1, 2, 20000, 50};
    EXPECT_EQ(std::memcmp(lut->lut, half, sizeof half), 0);
    // 2048 doubles, never above 65280.
    std::memcpy(lut->lut, in, sizeof in);
    EXPECT_EQ(QZVOmvoCmAdjustDuty(lut.get(), 2048), kQzvOk);
    const uint32_t twice[4] = {2, 6, 65280, 200};
    EXPECT_EQ(std::memcmp(lut->lut, twice, sizeof twice), 0);
}

TEST_F(OmvoTone, ColourManagementRecordOfTheJob) {
    // The tone record {0, 0, 220, 0, ...} with the LUT's target gamma 220: the LUT as read, less
    // the duty factor 512 of option 768 (half, rounded): row 100 of code 1, 100 x 100 -> 5000.
    LutResource r;
    r.blocks = {{"omvo", lutBlock(kEightInks, 220, 3,
                                  [](int32_t row, int32_t c) { return c == 0 ? row * 100 : 0; })},
                {"inkd", inkDuty5000(255)}};
    writeResource(41, r.bytes());
    int32_t duty = 512;
    pd::CMM_OPTION_ENTRY entry{768, &duty, sizeof duty};
    pd::CMM_OPTION_LIST options{1, &entry};
    pd::CMM_INFO cmm{};
    cmm.word[pd::kCmmColourMode] = pd::kCmmColourModeMonoPhoto;
    cmm.options = &options;
    cmm.tone_params = &m_tone;
    int32_t error = -1;
    OMVO_ADJUST_INFO* a = QZVOmvoCmmTone(m_memory, m_resources, 41, &cmm, &error);
    ASSERT_NE(a, nullptr) << error;
    EXPECT_EQ(a->duty_factor, 512);
    EXPECT_EQ(a->lut.lut[100 * 8], 5000u);
    EXPECT_EQ(a->tone, &m_tone);

    // No tone record, or CMM_INFO word 0 or 11 set: the set-up's bad-parameter code.
    struct Case {
        int32_t word, value;
        bool tone;
    };
    for (const Case c : {Case{0, 0, false}, Case{0, 1, true}, Case{11, 1, true}}) {
        pd::CMM_INFO bad = cmm;
        bad.word[c.word] = c.value;
        bad.tone_params = c.tone ? &m_tone : nullptr;
        EXPECT_EQ(QZVOmvoCmmTone(m_memory, m_resources, 41, &bad, &error), nullptr);
        EXPECT_EQ(error, kQzvBadParameter) << c.word;
    }
    EXPECT_EQ(QZVOmvoCmmTone(m_memory, m_resources, 41, nullptr, &error), nullptr);
    EXPECT_EQ(error, kQzvBadArgument);
    EXPECT_EQ(QZVOmvoCmmTone(m_memory, m_resources, 41, &cmm, nullptr), nullptr);
}

} // namespace
} // namespace hl::genE::test
