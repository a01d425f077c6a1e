#include "gen-e/omvo/OmvoSmlE.h"

#include "gen-e/library/QzvCodes.h"

#include "reswriter/DotSizeWriter.h"

#include "../../CalibrationRecords.h"
#include "../library/GenEResources.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace hl::genE::test {
namespace {

TEST(OmvoSmlE, ExpansionOfVersionFiveSteps) {
    // Read steps at 0, 2, ..., 510; odd steps their floor mean, except where the mean's total
    // is one below the step beneath it: (10, 5) and (9, 5) give the mean (9, 5), total 14 = 15 - 1,
    // so step 1 becomes (10, 5). (9, 5) and (4, 1) give (6, 3): total 9, kept. Step 510 = 255.
    std::vector<std::array<uint32_t, 6>> t(511);
    t[0] = {10, 5};
    t[1] = {9, 5};
    t[2] = {4, 1};
    t[255] = {100, 50, 7};
    omvo_expand_dot_rate(reinterpret_cast<uint32_t (*)[6]>(t.data()), 3);
    EXPECT_EQ(t[0], (std::array<uint32_t, 6>{10, 5}));
    EXPECT_EQ(t[1], (std::array<uint32_t, 6>{10, 5}));
    EXPECT_EQ(t[2], (std::array<uint32_t, 6>{9, 5}));
    EXPECT_EQ(t[3], (std::array<uint32_t, 6>{6, 3}));
    EXPECT_EQ(t[4], (std::array<uint32_t, 6>{4, 1}));
    EXPECT_EQ(t[5], (std::array<uint32_t, 6>{2, 0}));
    EXPECT_EQ(t[509], (std::array<uint32_t, 6>{50, 25, 3}));
    EXPECT_EQ(t[510], (std::array<uint32_t, 6>{100, 50, 7}));
}

TEST(OmvoSmlE, StepsOfAResource) {
    struct Case {
        int32_t levels, steps;
    };
    // 512 levels lose the last; more than 512 cannot be held and are refused.
    for (const Case c : {Case{256, 256}, Case{511, 511}, Case{512, 511}, Case{513, -1},
                         Case{1024, -1}, Case{0, -1}}) {
        EXPECT_EQ(omvo_dot_rate_steps(c.levels), c.steps) << c.levels;
    }
}

class OmvoSmlTables : public GenEResources {
protected:
    std::vector<std::array<uint32_t, 6>> m_rates[3];
    SmbTotalInfo m_total{};

    void SetUp() override {
        GenEResources::SetUp();
        for (int32_t t = 0; t < 3; ++t) {
            m_rates[t].assign(511, {});
            m_total.tables[t].rates = reinterpret_cast<SmbRates*>(m_rates[t].data());
            m_total.tables[t].sizes = 3;
            m_total.tables[t].full_scale = 4080;
        }
        // Eight planes over tables 2, 0, 0, 1, 2, 1, 0, 2.
        const int32_t of[8] = {2, 0, 0, 1, 2, 1, 0, 2};
        for (int32_t p = 0; p < 8; ++p) {
            m_total.colours[p].table = of[p];
        }
    }
};

TEST_F(OmvoSmlTables, DistinctTablesInOrderOfFirstUse) {
    m_rates[1][7] = {4095, 1, 2048};
    m_total.tables[1].full_scale = 4095;
    m_rates[2][7] = {4095, 1, 2048};
    int32_t error = -1;
    OMVO_SML_TABLE_INFO_STRUCT_TAG* sml = QZVOmvoSetSmlTable(&m_total, 8, m_memory, &error);
    ASSERT_NE(sml, nullptr);
    EXPECT_EQ(error, kQzvOk);
    EXPECT_EQ(sml->table_count, 3);
    const int32_t want[8] = {0, 1, 1, 2, 0, 2, 1, 0};
    for (int32_t p = 0; p < 8; ++p) {
        EXPECT_EQ(sml->plane_table[p], want[p]) << p;
    }
    // Full scale 4095: (v x 4080 + 2047) / 4095 gives 4080, 1 and 2040; 4080 tables stay.
    EXPECT_EQ(sml->tables[2].rates[7][0], 4080u);
    EXPECT_EQ(sml->tables[2].rates[7][1], 1u);
    EXPECT_EQ(sml->tables[2].rates[7][2], 2040u);
    EXPECT_EQ(sml->tables[0].rates[7][0], 4095u);
    EXPECT_EQ(sml->tables[2].sizes, 3);

    m_total.colours[3].table = 10;
    EXPECT_EQ(QZVOmvoSetSmlTable(&m_total, 8, m_memory, &error), nullptr);
    EXPECT_EQ(error, kQzvBadArgument);
    EXPECT_EQ(QZVOmvoSetSmlTable(&m_total, 0, m_memory, &error), nullptr);
    EXPECT_EQ(error, kQzvBadArgument);
    EXPECT_EQ(QZVOmvoSetSmlTable(&m_total, 8, m_memory, nullptr), nullptr);
}

TEST_F(OmvoSmlTables, InkDirectTablesRunBetweenTheSteps) {
    // T[0] = 0, T[1] = 3: out[128 j] = T[j]; level 64 = 3 + (3 x -64) / 128 = 3 - 1 = 2 (toward
    // T[1]); out[65280] repeats out[65279]; above it 0. Two bits: value 0 sums the sizes.
    m_rates[2][1] = {3, 0, 0};
    m_rates[2][2] = {3, 2, 1};
    m_rates[2][509] = {0, 0, 0};
    m_rates[2][510] = {128, 0, 0};
    int32_t error = -1;
    OMVO_SML_TABLE_INFO_STRUCT_TAG* sml = QZVOmvoSetSmlTable(&m_total, 1, m_memory, &error);
    ASSERT_NE(sml, nullptr);
    auto one = std::make_unique<OmvoLevelRow[]>(kOmvoDirectLevels);
    OmvoLevelRow* planes[1] = {one.get()};
    ASSERT_EQ(QZVOmvoSetInkDirectSmlTable(planes, sml, 1, 1), kQzvOk);
    EXPECT_EQ(one[0][0], 0u);
    EXPECT_EQ(one[64][0], 2u);
    EXPECT_EQ(one[128][0], 3u);
    EXPECT_EQ(one[65279][0], 127u);
    EXPECT_EQ(one[65280][0], 127u);
    EXPECT_EQ(one[65281][0], 0u);
    EXPECT_EQ(one[65534][0], 0u);
    ASSERT_EQ(QZVOmvoSetInkDirectSmlTable(planes, sml, 1, 2), kQzvOk);
    EXPECT_EQ(one[256][0], 6u);
    EXPECT_EQ(one[256][1], 3u);
    EXPECT_EQ(one[256][2], 1u);
    OmvoLevelRow* none[1] = {nullptr};
    EXPECT_EQ(QZVOmvoSetInkDirectSmlTable(none, sml, 1, 1), kQzvBadArgument);
}

// A rate resource number no test writes.
constexpr int32_t kAbsentRate = 300;

// Dot-size resources read through the library's reader into 511 steps a table.
class OmvoSmbRead : public GenEResources {
protected:
    void SetUp() override {
        GenEResources::SetUp();
        ASSERT_EQ(QZVOutputColorCreate(&m_colours, 9, 0, 0), kQzvOk);
        m_total = std::make_unique<SmbTotalInfo>();
    }
    int32_t read(const std::vector<uint8_t>& bytes, int32_t bits = 2) {
        // A failed read leaves its resource held: every read on fresh managers.
        m_total = std::make_unique<SmbTotalInfo>();
        EXPECT_EQ(QZVDeleteResMgr(m_resources), kQzvOk);
        int32_t error = -1;
        m_resources = QZVCreateResMgr(m_memory, this, &error);
        writeResource(50, bytes);
        return QZVOmvoSMBCreate(m_total.get(), 50, &m_colours, bits, m_memory, m_resources);
    }
    const uint32_t* step(int32_t table, int32_t s) const { return m_total->tables[table].rates[s]; }

    QzvColorInfo m_colours{};
    std::unique_ptr<SmbTotalInfo> m_total;
};

// Three sizes whose rates at stored level r are r, 1000 + r and 2000 + r (16 bits).
res::DotRateTable levelTable(int32_t levels, int32_t sizes = 3) {
    res::DotRateTable t = res::FlatTable(std::vector<uint16_t>(size_t(sizes), 0),
                                         std::vector<uint16_t>(size_t(sizes), 10), levels);
    for (int32_t r = 0; r < levels; ++r) {
        for (int32_t s = 0; s < sizes; ++s) {
            t.rows[size_t(r)][size_t(s)] = uint16_t(1000 * s + r);
        }
    }
    return t;
}

TEST_F(OmvoSmbRead, VersionThreeFillsAStepALevel) {
    struct Case {
        int32_t levels;
        int32_t filled; // steps that hold a level; the others stay 0
    };
    // 512 levels: steps 0..510 hold levels 0..510, level 511 is dropped. 256 levels: steps
    // 0..255, the rest 0. 511 levels: every step.
    for (const Case c : {Case{512, 511}, Case{256, 256}, Case{511, 511}}) {
        m_total = std::make_unique<SmbTotalInfo>();
        ASSERT_EQ(read(res::WriteSmbV3(levelTable(c.levels), 16, 4, 0)), kQzvOk) << c.levels;
        EXPECT_EQ(m_total->table_count, 1);
        EXPECT_EQ(m_total->tables[0].sizes, 3);
        EXPECT_EQ(m_total->tables[0].full_scale, 4080);
        for (const int32_t s : {0, 1, 255, 256, 509, 510}) {
            const bool held = s < c.filled;
            EXPECT_EQ(step(0, s)[0], held ? uint32_t(s) : 0u) << c.levels << " step " << s;
            EXPECT_EQ(step(0, s)[2], held ? uint32_t(2000 + s) : 0u) << c.levels << " step " << s;
        }
    }
    // The colour path's reader keeps every second level of the same resource.
    auto colour = std::make_unique<SmbTotalInfo>();
    ASSERT_EQ(qzv_alloc_dot_rate(colour->tables, kSmbLevels, m_memory), kQzvOk);
    const std::vector<uint8_t> bytes = res::WriteSmbV3(levelTable(512), 16, 4, 0);
    ASSERT_EQ(qzv_read_smb_resource(colour.get(), bytes.data(), bytes.size(), &m_colours),
              kQzvOk);
    EXPECT_EQ(colour->tables[0].rates[255][0], 510u);
}

TEST_F(OmvoSmbRead, VersionFourSizeMajorKeepsTheFirstSteps) {
    // Size-major blocks of 512 levels: each size's first 511 values, in order.
    res::SmbV4 v;
    v.rows = 512;
    v.tables = {levelTable(512)};
    for (int32_t c = 0; c < QZVOutputColorNum(&m_colours); ++c) {
        v.colours.push_back({uint8_t(QZVOutputColorCode(&m_colours, c)), 0});
    }
    ASSERT_EQ(read(res::WriteSmbV4(v)), kQzvOk);
    EXPECT_EQ(step(0, 510)[0], 510u);
    EXPECT_EQ(step(0, 510)[1], 1510u);
    EXPECT_EQ(step(0, 7)[2], 2007u);
}

TEST_F(OmvoSmbRead, VersionFiveSpreadsOverTheSteps) {
    // Index mode 1 puts the two sizes in slots 0 and 1: rates 2r and 1000 + r. Even steps carry
    // the read rows; step 21 is the floor mean of rows 10 and 11: (21, 1010), total 1031, not
    // one below row 10's 1030, so it stays. Rows 6 = (13, 1006) and 7 = (12, 1006) (patched)
    // give the mean (12, 1006), total 1018 = 1019 - 1, so step 13 becomes a copy of step 12.
    // Step 509 is the mean of rows 254 and 255, step 510 repeats row 255.
    QzvColorInfo black{};
    ASSERT_EQ(QZVOutputColorCreate(&black, 0, 0, 0), kQzvOk);
    res::SmbV5 v = res::SampleSmbV5(1);
    for (size_t r = 0; r < 256; ++r) {
        v.tables[0].planes[0][r] = uint16_t(2 * r);
    }
    v.tables[0].planes[0][6] = 13;
    v.tables[0].planes[0][7] = 12;
    v.tables[0].planes[1][7] = 1006;
    writeResource(50, res::WriteSmbV5(v));
    ASSERT_EQ(QZVOmvoSMBCreate(m_total.get(), 50, &black, 2, m_memory, m_resources), kQzvOk);
    struct Want {
        int32_t step;
        uint32_t small, large;
    };
    for (const Want w : {Want{20, 20, 1010}, Want{21, 21, 1010}, Want{12, 13, 1006},
                         Want{13, 13, 1006}, Want{14, 12, 1006}, Want{508, 508, 1254},
                         Want{509, 509, 1254}, Want{510, 510, 1255}}) {
        EXPECT_EQ(step(0, w.step)[0], w.small) << w.step;
        EXPECT_EQ(step(0, w.step)[1], w.large) << w.step;
    }
}

TEST_F(OmvoSmbRead, RefusedResources) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t bits;
    };
    const res::DotRateTable two = levelTable(256, 2);
    const Case cases[] = {
        // More levels than the 511 steps hold.
        {"513 levels", res::WriteSmbV3(levelTable(513), 16, 4, 0), 2},
        {"1024 levels", res::WriteSmbV3(levelTable(1024), 16, 4, 0), 2},
        // Version 2 is not read by this path.
        {"version 2", res::WriteSmbV2(two, two, 2, 2), 2},
        // One bit per dot folds only tables of one or three sizes.
        {"one bit, two sizes", res::WriteSmbV3(two, 16, 4, 0), 1},
    };
    for (const Case& c : cases) {
        m_total = std::make_unique<SmbTotalInfo>();
        EXPECT_EQ(read(c.bytes, c.bits), kQzvBadSmb) << c.what;
    }
    EXPECT_EQ(QZVOmvoSMBCreate(nullptr, 50, &m_colours, 2, m_memory, m_resources),
              kQzvBadArgument);
}

TEST_F(OmvoSmbRead, OneBitKeepsTheLargeDotOverEveryStep) {
    ASSERT_EQ(read(res::WriteSmbV3(levelTable(512), 16, 4, 0), 1), kQzvOk);
    EXPECT_EQ(m_total->tables[0].sizes, 1);
    for (const int32_t s : {0, 300, 510}) {
        EXPECT_EQ(step(0, s)[0], uint32_t(2000 + s)) << s;
        EXPECT_EQ(step(0, s)[2], 0u) << s;
    }
}

TEST_F(OmvoSmbRead, CalibrationRecordRewritesTheIndexTables) {
    // Record tables in 1/16 level: the identity (16 k) leaves every index table at k x 256.
    // Cyan's levels halved (8 k): i = 8k >> 4 = k / 2, r = 8k mod 16 (0 or 8), the index
    // (k / 2) x 256 + floor(256 x (8 << 4) / 256) for odd k, so k x 128 throughout; the other
    // colours keep theirs. With a record given the id correction never runs: its configuration
    // and rate resources are absent here, which fails the same call without the record.
    const std::vector<uint8_t> smb = res::WriteSmbV3(levelTable(512), 16, 4, 0);
    const std::vector<uint8_t> ids = {0, 3, 0, 5, 6};
    int32_t cyan = -1;
    for (int32_t c = 0; c < QZVOutputColorNum(&m_colours); ++c) {
        if (QZVOutputColorCode(&m_colours, c) == 1) {
            cyan = c;
        }
    }
    ASSERT_GE(cyan, 0);
    struct Case {
        const char* what;
        double cyan_factor;
    };
    for (const Case c : {Case{"identity", 1.0}, Case{"cyan halved", 0.5}}) {
        std::vector<std::array<uint16_t, 256>> tables(8, hl::test::Scaled(1.0));
        tables[0] = hl::test::Scaled(c.cyan_factor);
        const std::vector<uint8_t> record = hl::test::CalibrationRecord(tables);
        ASSERT_EQ(read(smb), kQzvOk);
        const SMB_CORRECT_PARAM param{kAbsentRate, ids.data(), ids.size(), record.data(),
                                      record.size(), "0K", "photo", &m_colours, 9, 2};
        ASSERT_EQ(QZVOmvoCmCorrectSMB(m_total.get(), &param, m_memory, m_resources), kQzvOk)
            << c.what;
        for (int32_t colour = 0; colour < QZVOutputColorNum(&m_colours); ++colour) {
            const int32_t unit = colour == cyan && c.cyan_factor != 1.0 ? 128 : 256;
            for (const int32_t k : {0, 1, 2, 77, 128, 255}) {
                EXPECT_EQ(m_total->colours[colour].index[k], k * unit)
                    << c.what << ", colour " << colour << ", level " << k;
            }
        }
    }
    ASSERT_EQ(read(smb), kQzvOk);
    const SMB_CORRECT_PARAM without{kAbsentRate, ids.data(), ids.size(), nullptr, 0, "0K",
                                    "photo", &m_colours, 9, 2};
    EXPECT_NE(QZVOmvoCmCorrectSMB(m_total.get(), &without, m_memory, m_resources), kQzvOk);
}

TEST(OmvoSmlE, LevelRowsInterpolateAndStopAtTheLastStep) {
    // w = 300: step 2, fraction 44: 30 + ((50 - 30) x 44 + 64) / 128 = 30 + 944 / 128 = 37.
    // From 65280 up (step 510, or past it) the last step alone.
    auto t = std::make_unique<OmvoSmlTable>();
    t->sizes = 3;
    t->rates[2][0] = 30;
    t->rates[3][0] = 50;
    t->rates[510][0] = 4000;
    t->rates[510][2] = 80;
    OmvoLevelRow row;
    omvo_level_row(*t, 300, 1, row);
    EXPECT_EQ(row[0], 37u);
    for (const uint32_t w : {65280u, 65281u, 70000u}) {
        omvo_level_row(*t, w, 1, row);
        EXPECT_EQ(row[0], 4000u) << w;
        omvo_level_row(*t, w, 2, row);
        EXPECT_EQ(row[0], 4080u) << w;
        EXPECT_EQ(row[1], 80u) << w;
    }
}

} // namespace
} // namespace hl::genE::test
