/*
 * Checks how dot-size rates become the rows a halftone level reads. Tables are spread from 256
 * rows to 511 steps, gathered in the order planes use them with rates brought to a 4080 scale, and
 * then read between steps. A level splits into step level / 128 and a remainder as fraction, which
 * puts the last step, 510, at 65280. In two-bit rows each value sums its own size and the larger
 * ones. The fixture's tables pass through QZVOmvoSetSmlTable before QZVOmvoSetInkDirectSmlTable
 * reads them; the other tests call one function on local data.
 */
#include "gen-e/omvo/OmvoSmlE.h"

#include "gen-e/library/QzvCodes.h"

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
    // Rows not set here are zero, which gives the odd steps beside a set row an easy mean to
    // check.
    t[0] = {10, 5};
    t[1] = {9, 5};
    t[2] = {4, 1};
    t[255] = {100, 50, 7};
    // The expansion works in place: the 256 input rows sit at the front of the 511-row buffer that
    // receives the steps, so an input row must be read before a step overwrites it.
    omvo_expand_dot_rate(reinterpret_cast<uint32_t (*)[6]>(t.data()), 3);
    EXPECT_EQ(t[0], (std::array<uint32_t, 6>{10, 5}));
    EXPECT_EQ(t[1], (std::array<uint32_t, 6>{10, 5}));
    EXPECT_EQ(t[2], (std::array<uint32_t, 6>{9, 5}));
    EXPECT_EQ(t[3], (std::array<uint32_t, 6>{6, 3}));
    EXPECT_EQ(t[4], (std::array<uint32_t, 6>{4, 1}));
    // Mean of (4, 1) and the zero row 3, floored per size; its total 2 is not 5 - 1, so it stays.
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
    // Owns the rows that m_total points into, so these vectors must not be resized after SetUp.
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
    // The same rates go into source tables 1 and 2, but only table 1 gets full scale 4095, so a
    // difference in the results comes from the rescaling alone.
    m_rates[1][7] = {4095, 1, 2048};
    m_total.tables[1].full_scale = 4095;
    m_rates[2][7] = {4095, 1, 2048};
    int32_t error = -1;
    OMVO_SML_TABLE_INFO_STRUCT_TAG* sml = QZVOmvoSetSmlTable(&m_total, 8, m_memory, &error);
    ASSERT_NE(sml, nullptr);
    EXPECT_EQ(error, kQzvOk);
    EXPECT_EQ(sml->table_count, 3);
    // Source table 2 is met first and becomes 0, table 0 becomes 1 and table 1 becomes 2.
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
    // With no error pointer the refusal shows only in the null result.
    EXPECT_EQ(QZVOmvoSetSmlTable(&m_total, 8, m_memory, nullptr), nullptr);
}

TEST_F(OmvoSmlTables, InkDirectTablesRunBetweenTheSteps) {
    // T[0] = 0, T[1] = 3: out[128 j] = T[j]; level 64 = 3 + (3 x -64) / 128 = 3 - 1 = 2 (toward
    // T[1]); out[65280] repeats out[65279]; above it 0. Two bits: value 0 sums the sizes.
    m_rates[2][1] = {3, 0, 0};
    // With one plane only source table 2 is used, as table 0 of the result.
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
    // 65279 = 509 x 128 + 127, so 128 + (128 x -1) / 128 = 127.
    EXPECT_EQ(one[65279][0], 127u);
    EXPECT_EQ(one[65280][0], 127u);
    EXPECT_EQ(one[65281][0], 0u);
    EXPECT_EQ(one[65534][0], 0u);
    ASSERT_EQ(QZVOmvoSetInkDirectSmlTable(planes, sml, 1, 2), kQzvOk);
    // Level 256 is exactly step 2, (3, 2, 1): 3 + 2 + 1, then 2 + 1, then 1.
    EXPECT_EQ(one[256][0], 6u);
    EXPECT_EQ(one[256][1], 3u);
    EXPECT_EQ(one[256][2], 1u);
    OmvoLevelRow* none[1] = {nullptr};
    EXPECT_EQ(QZVOmvoSetInkDirectSmlTable(none, sml, 1, 1), kQzvBadArgument);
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
    // Unlike the direct tables, which hold 0 above 65280, this lookup keeps returning step 510.
    for (const uint32_t w : {65280u, 65281u, 70000u}) {
        omvo_level_row(*t, w, 1, row);
        EXPECT_EQ(row[0], 4000u) << w;
        omvo_level_row(*t, w, 2, row);
        // Two bits add the sizes: 4000 + 0 + 80, then 0 + 80 for value 1.
        EXPECT_EQ(row[0], 4080u) << w;
        EXPECT_EQ(row[1], 80u) << w;
    }
}

} // namespace
} // namespace hl::genE::test
