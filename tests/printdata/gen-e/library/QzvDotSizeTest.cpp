/*
 * Resources for the dot-size tables are built in memory by the res writers, stored under number
 * 500 and read back through QZVSMBCreate, whose result is compared field by field. The fixture
 * fills the colour set in SetUp, because the loader matches the tables to the inks of that set.
 * One group of tests walks through the format versions 2 to 5, another feeds in damaged or old
 * forms that must give null and kQzvBadSmb. A last test needs no fixture and maps ink codes to
 * colour codes.
 */
#include "gen-e/library/QzvDotSize.h"

#include "GenEResources.h"

#include "foundation/ByteOrder.h"
#include "reswriter/DotSizeWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace hl::genE::test {
namespace {

class DotSize : public GenEResources {
protected:
    void SetUp() override {
        // The base SetUp is not run by itself once it is overridden, and create depends on the
        // m_memory and m_resources it provides.
        GenEResources::SetUp();
        ASSERT_EQ(QZVOutputColorCreate(&m_colours, 9, 0, 0), kQzvOk);
    }
    // Overwrites resource 500 and loads it at once, so a test can call this several times with
    // different bytes. A refused load gives null and leaves the reason in error.
    SmbTotalInfo* create(const std::vector<uint8_t>& bytes, int32_t bits, int32_t* error) {
        writeResource(500, bytes);
        return QZVSMBCreate(500, &m_colours, bits, m_memory, m_resources, error);
    }
    QzvColorInfo m_colours{};
};

TEST_F(DotSize, VersionThreeOnTheSmlScale) {
    int32_t error = -1;
    SmbTotalInfo* t = create(res::WriteSmbV3(res::FlatTable({10, 20, 30}, {40, 50, 60}), 16, 4, 0),
                             2, &error);
    ASSERT_EQ(error, kQzvOk);
    EXPECT_EQ(t->table_count, 1);
    EXPECT_EQ(t->tables[0].full_scale, 4080);
    EXPECT_EQ(t->tables[0].weights[2], 60);
    SML_TABLE_INFO_STRUCT_TAG* sml = QZVSetSmlTable(t, 2, m_memory, &error);
    ASSERT_EQ(error, kQzvOk);
    // With 2 as the second argument a slot holds the sum of its own rate and those after it: 10 +
    // 20 + 30 = 60, 20 + 30 = 50, 30.
    EXPECT_EQ(std::vector<uint32_t>(sml->tables[0].rates[9], sml->tables[0].rates[9] + 3),
              (std::vector<uint32_t>{60, 50, 30}));
    EXPECT_EQ(sml->table_count, 1);
    EXPECT_EQ(sml->colour_table[7], 0);
    EXPECT_EQ(QZVCheckSmlColor(t, 8, m_colours.codes), kQzvOk);
    EXPECT_EQ(QZVCheckSmlColor(t, 7, m_colours.codes), kQzvBadArgument);
    EXPECT_EQ(QZVDeleteSmbTable(sml, m_memory), kQzvOk);
    // Another full scale is brought onto 4080, rounded.
    t = create(res::WriteSmbV3(res::FlatTable({100, 0, 255}, {1, 2, 3}), 8, 0, 0), 2, &error);
    ASSERT_EQ(error, kQzvOk);
    // With 1 as the second argument nothing is summed, the rates are just rescaled: 100 x 4080 /
    // 255 = 1600 and 255 becomes 4080.
    sml = QZVSetSmlTable(t, 1, m_memory, &error);
    EXPECT_EQ(std::vector<uint32_t>(sml->tables[0].rates[0], sml->tables[0].rates[0] + 3),
              (std::vector<uint32_t>{1600, 0, 4080}));
}

TEST_F(DotSize, VersionTwoTakesEverySecondOf512Rows) {
    int32_t error = -1;
    // The flat table reads 7 whichever row is taken, so it is the ramp that shows which source row
    // was used. The first table passed here comes out as tables[1], the second, for black, as
    // tables[0].
    SmbTotalInfo* t = create(res::WriteSmbV2(res::RampTable({1, 2}, {5, 6}, 512),
                                             res::FlatTable({7}, {8}, 512), 2, 1),
                             2, &error);
    ASSERT_EQ(error, kQzvOk);
    EXPECT_EQ(t->table_count, 2);
    EXPECT_EQ(t->colours[3].table, 0); // the black slot
    EXPECT_EQ(t->colours[0].table, 1);
    EXPECT_EQ(t->tables[1].rates[100][1], 200u);
    EXPECT_EQ(t->tables[0].rates[100][0], 7u);
    // The two tables keep separate full scales, here the largest two-byte and one-byte numbers.
    EXPECT_EQ(t->tables[1].full_scale, 65535);
    EXPECT_EQ(t->tables[0].full_scale, 255);
}

TEST_F(DotSize, OneBitPerDotKeepsTheLargestSize) {
    int32_t error = -1;
    SmbTotalInfo* t = create(res::WriteSmbV3(res::FlatTable({10, 20, 30}, {40, 50, 60}), 16, 4, 0),
                             1, &error);
    ASSERT_EQ(error, kQzvOk);
    EXPECT_EQ(t->tables[0].sizes, 1);
    // The third size, rate 30 and weight 60, moves into slot 0 and the other slots are cleared. A
    // table with two sizes, as below, is refused in this mode.
    EXPECT_EQ(t->tables[0].rates[5][0], 30u);
    EXPECT_EQ(t->tables[0].rates[5][2], 0u);
    EXPECT_EQ(t->tables[0].weights[0], 60);
    EXPECT_EQ(create(res::WriteSmbV3(res::FlatTable({10, 20}, {40, 50}), 16, 4, 0), 1, &error),
              nullptr);
    EXPECT_EQ(error, kQzvBadSmb);
}

TEST_F(DotSize, VersionFourSharesBlocks) {
    res::SmbV4 v;
    v.tables = {res::FlatTable({5, 6, 7}, {100, 200, 300}), res::FlatTable({9}, {50})};
    for (uint8_t code : {1, 2, 3, 4, 5, 7, 11}) {
        v.colours.push_back({code, 0});
    }
    // Black is listed last here but is looked up at position 3 below: the result follows the order
    // of m_colours, not that of the resource.
    v.colours.push_back({0, 1});
    int32_t error = -1;
    SmbTotalInfo* t = create(res::WriteSmbV4(v), 2, &error);
    ASSERT_EQ(error, kQzvOk);
    EXPECT_EQ(t->table_count, 2);
    EXPECT_EQ(t->colours[3].table, 1);
    EXPECT_EQ(t->colours[7].table, 0);
    // Weights come out as a tenth of the number given to the writer: 200 becomes 20.
    EXPECT_EQ(t->tables[0].weights[1], 20);
    EXPECT_EQ(t->tables[1].rates[0][0], 9u);
    v.colours.pop_back(); // black has no ink now
    EXPECT_EQ(create(res::WriteSmbV4(v), 2, &error), nullptr);
    EXPECT_EQ(error, kQzvBadSmb);
}

TEST_F(DotSize, VersionFiveSectionsAndIndexTables) {
    // Replaces the set made in SetUp by one with the same four codes that v.colours lists.
    ASSERT_EQ(QZVOutputColorCreate(&m_colours, 5, 0, 0), kQzvOk); // 1, 2, 3, 0
    res::SmbV5 v = res::SampleSmbV5(0);
    v.colours = {{1, 0, 0}, {2, 0, 255}, {3, 0, 255}, {0, 0, 255}};
    int32_t error = -1;
    SmbTotalInfo* t = create(res::WriteSmbV5(v), 2, &error);
    ASSERT_EQ(error, kQzvOk);
    // The index step depends on the colour's last field: 128 per level where it is 0, 256 where it
    // is 255.
    EXPECT_EQ(t->colours[0].index[3], 3 * 128);
    EXPECT_EQ(t->colours[1].index[3], 3 * 256);
    // Dot type 0: size s goes to the slot of its index in the set.
    EXPECT_EQ(t->tables[0].rates[7][2], 7u);
    EXPECT_EQ(t->tables[0].rates[7][0], 1007u);
    EXPECT_EQ(t->tables[0].weights[2], 3);
    v.rc_type = 1; // dot types 1 to 5: size s in slot s
    t = create(res::WriteSmbV5(v), 2, &error);
    ASSERT_EQ(error, kQzvOk);
    EXPECT_EQ(t->tables[0].rates[7][0], 7u);
    EXPECT_EQ(t->tables[0].weights[0], 3);
}

TEST_F(DotSize, RefusedResources) {
    const std::vector<uint8_t> good =
        res::WriteSmbV3(res::FlatTable({10, 20, 30}, {40, 50, 60}), 16, 4, 0);
    std::vector<uint8_t> cut = good;
    cut.resize(cut.size() - 3);
    std::vector<uint8_t> bad_form = good;
    bad_form[24] = 2;
    res::SmbV5 v5 = res::SampleSmbV5(0);
    v5.colours = {{1, 0, 0}, {2, 0, 255}, {3, 0, 255}, {0, 0, 255}};
    std::vector<uint8_t> dir_out = res::WriteSmbV5(v5);
    // An offset equal to the size points at the first byte after the data, the smallest value that
    // is out of range. Apart from this word the resource is the one VersionFive loads.
    hl::StoreLE32(dir_out.data() + 12, static_cast<uint32_t>(dir_out.size()));
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"untagged old form", res::WriteSmbUntagged(res::FlatTable({1, 2, 3}, {1, 2, 3}))},
        {"version 0", res::WriteSmbV0(res::FlatTable({1, 2, 3}, {1, 2, 3}))},
        {"cut short", cut},
        {"full-scale form 2", bad_form},
        {"directory past the end", dir_out},
    };
    ASSERT_EQ(QZVOutputColorCreate(&m_colours, 5, 0, 0), kQzvOk);
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        int32_t error = -1;
        EXPECT_EQ(create(bytes, 2, &error), nullptr);
        EXPECT_EQ(error, kQzvBadSmb);
        // The resource manager serves one resource at a time, so whatever the refused load left
        // held must go before the next case reads 500. Releasing with nothing held also succeeds.
        EXPECT_EQ(QZVFreeResource(m_resources), kQzvOk);
    }
}

TEST(DotSizeCodes, InkCodesToColourCodes) {
    // The values sit on both sides of the range ends: 18 passes and 19 does not, 128 passes and
    // 127 does not, 133 passes and 134 does not. Moving such an end by one fails here.
    for (int32_t code : {0, 18, 128, 133, 142, 144}) {
        EXPECT_EQ(qzv_rc_ink_code_to_color_code(code), code);
    }
    for (int32_t code : {19, 127, 134, 141, 145, -1}) {
        EXPECT_EQ(qzv_rc_ink_code_to_color_code(code), kColourUnknown);
    }
}

} // namespace
} // namespace hl::genE::test
