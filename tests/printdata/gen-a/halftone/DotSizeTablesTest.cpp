// The dot-size thresholds: built from the dot-size record (scale, sizes, cumulation, clamping),
// rebuilt per band through the brightness-correction rows.
#include "gen-a/halftone/DotSizeTables.h"

#include "ColorEngineFixture.h"
#include "engine-b/halftone/DotSizeCalib.h"

#include <gtest/gtest.h>
#include <memory>

namespace hl::genA {
namespace {

using test::FillDotSizes;

struct Tables {
    std::unique_ptr<COLOR_HT_STRUCT_tag> st{new COLOR_HT_STRUCT_tag()};
    std::unique_ptr<SmbTotalInfo> info{new SmbTotalInfo()};
    int32_t build(int32_t o_type, int32_t bits) {
        return alt_set_color_smb_tbl(st->smb, st->smb_ratio, st->smb_size_num, info.get(), o_type,
                                     bits);
    }
};

TEST(DotSizeTables, ThresholdsFromRates) {
    const struct {
        const char* what;
        int32_t bits, scale, sizes;
        int32_t rate[3];
        SMB_STRUCT_tag want;
    } cases[] = {
        {"scale 4080 as it stands", 1, 4080, 1, {3}, {3, 3, 3}},
        {"scale 2040 doubles", 1, 2040, 1, {3}, {6, 6, 6}},
        {"two bits, three sizes", 2, 4080, 3, {100, 200, 300}, {600, 500, 300}},
        {"one bit, two sizes", 1, 4080, 2, {100, 200}, {300, 200, 0}},
        {"one bit, three sizes", 1, 4080, 3, {100, 200, 300}, {100, 200, 300}},
        {"two bits, one size", 2, 4080, 1, {700}, {700, 0, 0}},
        {"sums held to 4080", 2, 4080, 3, {3000, 2000, 1000}, {4080, 3000, 1000}},
        {"rates held to 4080", 1, 255, 1, {300}, {4080, 4080, 4080}},
        {"negative rates held to 0", 1, 4080, 1, {-5}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        Tables t;
        FillDotSizes(*t.info, c.sizes);
        genB::SmbDotRateData& d = t.info->dot_rate[0];
        d.max_value = c.scale;
        for (int32_t k = 0; k < c.sizes; ++k) {
            d.rate[7][k] = c.rate[k];
        }
        ASSERT_EQ(t.build(16, c.bits), 0) << c.what;
        for (int32_t p = 0; p < 10; ++p) {
            const SMB_STRUCT_tag& e = t.st->smb[HT_COLOR_ORDER[p]][1][7];
            EXPECT_EQ(e.s, c.want.s) << c.what << ", plane " << p;
            EXPECT_EQ(e.m, c.want.m) << c.what << ", plane " << p;
            EXPECT_EQ(e.b, c.want.b) << c.what << ", plane " << p;
        }
        EXPECT_EQ(t.st->smb_size_num[0], c.sizes);
    }
}

TEST(DotSizeTables, Refusals) {
    EXPECT_EQ(get_smb_tbl_idx(12), 0);
    EXPECT_EQ(get_smb_tbl_idx(13), 7);
    EXPECT_EQ(get_smb_tbl_idx(254), -1);
    Tables t;
    FillDotSizes(*t.info);
    EXPECT_EQ(t.build(16, 3), pd::kStatusBadArgument);
    EXPECT_EQ(t.build(4, 1), pd::kStatusBadArgument); // a type the engine does not admit
    t.info->cc2smb[9].code = 6;                       // no record for colour 15
    EXPECT_EQ(t.build(16, 1), pd::kStatusBadResource);
    EXPECT_EQ(t.build(9, 1), 0); // eight inks do not use it
    FillDotSizes(*t.info);
    t.info->dot_rate[0].max_value = 0;
    EXPECT_EQ(t.build(1, 1), pd::kStatusBadResource);
}

TEST(DotSizeTables, BandRebuildFollowsTheRows) {
    Tables t;
    COLOR_HT_STRUCT_tag& st = *t.st;
    st.ink_num = 10;
    for (int32_t i = 0; i < kSmbSlots; ++i) {
        for (int32_t l = 0; l < 256; ++l) {
            st.smb_org[i][l] = {16 * l, 8 * l, 4 * l};
        }
    }
    EXPECT_EQ(color_rebuild_smb(&st), pd::kStatusBadArgument); // no record attached
    FillDotSizes(*t.info);
    int32_t codes[10] = {};
    for (int32_t p = 0; p < 10; ++p) {
        codes[HT_COLOR_ORDER[p]] = test::kTenInkCodes[p];
    }
    pd::Ht2MemchkCL mem;
    int32_t err = 0, held = 0;
    // Table index 0 with its level codes changed: level 1 at 0x0180, level 2 at 0xFF00.
    t.info->cc2smb[3].level_code[1] = 0x0180;
    t.info->cc2smb[3].level_code[2] = 0xFF00;
    st.brs = genB::BrsInfInitialize(&err, &held, codes, 10, t.info->cc2smb, 10, nullptr, nullptr);
    ASSERT_NE(st.brs, nullptr);
    ASSERT_EQ(color_rebuild_smb(&st), 0);
    for (int32_t i = 1; i < 10; ++i) {
        for (int32_t l = 0; l < 256; l += 51) { // identity rows leave the tables as built
            EXPECT_EQ(st.smb[i][1][l].s, 16 * l) << i << "/" << l;
        }
    }
    EXPECT_EQ(st.smb[0][1][1].s, 32 - 128 * 16 / 256); // the mean of levels 1 and 2
    EXPECT_EQ(st.smb[0][1][1].b, 8 - 128 * 4 / 256);
    EXPECT_EQ(st.smb[0][1][2].s, 16 * 255);
    EXPECT_EQ(st.smb[10][1][5].s, 0); // table 10 is no plane's
    // The next band's rebuild follows what changed since: tables copied into smb_org with a new
    // level 1 of table 0, then a record of identity rows.
    st.smb[0][1][1] = {100, 50, 25};
    copy_smb_org(&st);
    ASSERT_EQ(color_rebuild_smb(&st), 0);
    EXPECT_EQ(st.smb[0][1][1].s, 4080 - 128 * (4080 - 100) / 256); // levels 1 and 2 as now
    EXPECT_EQ(genB::BrsInfFree(st.brs), 0);
    FillDotSizes(*t.info);
    st.brs = genB::BrsInfInitialize(&err, &held, codes, 10, t.info->cc2smb, 10, nullptr, nullptr);
    ASSERT_NE(st.brs, nullptr);
    ASSERT_EQ(color_rebuild_smb(&st), 0);
    EXPECT_EQ(st.smb[0][1][1].s, 100); // identity rows: the tables as smb_org holds them
    EXPECT_EQ(st.smb[0][1][2].s, st.smb_org[0][2].s);
    EXPECT_EQ(genB::BrsInfFree(st.brs), 0);
}

} // namespace
} // namespace hl::genA
