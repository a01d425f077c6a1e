/*
 * Tests the dot-size tables from their source numbers to the tables made for each gray level. The
 * first tests call the readers and arithmetic steps directly with small inputs worked out by hand:
 * spreading the raw ids, coefficients, ink weights, blending, expansion and cumulation. The later
 * ones run the full set-up and look into the finished halftone record. There the 512-level table
 * is corrected where a job asks for it, expanded to 128 entries per level and cumulated, and then
 * read through the tone table to fill the 256-level and 1-bit tables.
 */
#include "OmvoFixture.h"

#include "foundation/ByteOrder.h"

#include <cstring>
#include <gtest/gtest.h>

namespace hl::genB {
namespace {

using namespace omvotest;

// The default count of 6 fits a configuration of 2 ids, 1 table and 3 channels. All 128 raw ids
// are filled with 10, 20, 30 and so on, so a value in the spread table tells which raw position it
// came from, and larger counts still find ids. The copies of 3 bytes include the terminating zero.
OMVO_SMB_ID_RC_INFO_STRCT_tag jobInfo(int32_t raw_count = 6) {
    OMVO_SMB_ID_RC_INFO_STRCT_tag info{};
    info.output_type = 9;
    std::memcpy(info.ink_set, "PK", 3);
    std::memcpy(info.micro, "M1", 3);
    info.raw_count = raw_count;
    for (int32_t k = 0; k < 128; ++k) {
        info.raw_ids[k] = 10 * (k + 1);
    }
    return info;
}

int32_t readConfig(const Bytes& b, OMVO_SMB_ID_RC_INFO_STRCT_tag* info) {
    return omvo_read_dsdid_config(b.data(), b.size(), info);
}

TEST(OmvoDsdidConfig, SpreadsTheRawIds) {
    OMVO_SMB_ID_RC_INFO_STRCT_tag info = jobInfo();
    // With one table of 2 ids, the raw position is id + 2 x channel, and the result is indexed by
    // table, id and channel. Id 1 of channel 2 is at position 5 and so holds 60.
    ASSERT_EQ(readConfig(dsdidConfig(), &info), kStatusOk);
    // Axis {2, 0, 1}: ids innermost, then tables, channels outermost.
    EXPECT_EQ(info.id_table[0][0][0], 10);
    EXPECT_EQ(info.id_table[0][1][0], 20);
    EXPECT_EQ(info.id_table[0][0][1], 30);
    EXPECT_EQ(info.id_table[0][1][2], 60);
    EXPECT_EQ(info.entry_count, 2);
    EXPECT_EQ(info.entries[1].code, 4);
    EXPECT_EQ(info.entries[1].id_a, 1);
    EXPECT_EQ(info.entries[1].id_b, 1);
    EXPECT_EQ(info.id_table_sel, 0);
}

TEST(OmvoDsdidConfig, RefusesWhatTheTablesCannotHold) {
    // Each of the 33 entries is valid by itself, code 1 with id 0, which leaves their number as
    // the thing refused.
    std::vector<std::vector<uint8_t>> inks33(33, std::vector<uint8_t>{1, 0});
    struct Case {
        const char* name;
        Bytes res;
        int32_t raw_count;
        int32_t rc;
    };
    // The raw counts follow the sizes, 33 x 1 x 3 = 99 and 2 x 7 x 3 = 42, so those cases get past
    // the count comparison and meet the table limits. The first case alone has a count that
    // differs, 5 against 6.
    const Case cases[] = {
        {"raw count differs", dsdidConfig(), 5, kStatusBadResource},
        {"another output type is passed over",
         dsdidConfig({res::ConfigInks(3, "", 1, {{1, 9}, {4, 9}, {2, 9}})}), 6, kStatusOk},
        {"another ink set is passed over",
         dsdidConfig({res::ConfigInks(9, "MK", 1, {{1, 9}})}), 6, kStatusOk},
        {"33 ids per channel",
         res::WriteConfigV1({res::ConfigSizes(33, 1, 3), {1, {2, 0, 1}}, {2, {0, 1, 2}},
                             res::ConfigModes({{"M1", 0}}), res::ConfigEnd()}),
         99, kStatusBadResource},
        {"7 tables",
         res::WriteConfigV1({res::ConfigSizes(2, 7, 3), {1, {2, 0, 1}}, {2, {0, 1, 2}},
                             res::ConfigModes({{"M1", 0}}), res::ConfigEnd()}),
         42, kStatusBadResource},
        {"33 entries",
         res::WriteConfigV1({res::ConfigSizes(2, 1, 3), {1, {2, 0, 1}}, {2, {0, 1, 2}},
                             res::ConfigInks(9, "", 1, inks33), res::ConfigModes({{"M1", 0}}),
                             res::ConfigEnd()}),
         6, kStatusBadResource},
        {"id 32",
         res::WriteConfigV1({res::ConfigSizes(2, 1, 3), res::ConfigInks(9, "", 1, {{1, 32}}),
                             res::ConfigEnd()}),
         6, kStatusBadResource},
        {"no mode for M1",
         res::WriteConfigV1({res::ConfigSizes(2, 1, 3), {1, {2, 0, 1}},
                             res::ConfigModes({{"M2", 0}}), res::ConfigEnd()}),
         6, kStatusBadResource},
        {"axis twice",
         res::WriteConfigV1({res::ConfigSizes(2, 1, 3), {1, {2, 2, 1}},
                             res::ConfigModes({{"M1", 0}}), res::ConfigEnd()}),
         6, kStatusBadResource},
        {"record behind the end", res::WriteConfigV1({res::ConfigEnd(), res::ConfigSizes(2, 1, 3)}),
         6, kStatusBadResource},
        {"kind 9", res::WriteConfigV1({{9, {}}}), 6, kStatusBadResource},
    };
    for (const Case& c : cases) {
        OMVO_SMB_ID_RC_INFO_STRCT_tag info = jobInfo(c.raw_count);
        EXPECT_EQ(readConfig(c.res, &info), c.rc) << c.name;
        if (c.rc == kStatusOk) {
            // The blocks to be passed over carry id 9, so an id of 0 shows that the entries came
            // from the matching block.
            EXPECT_EQ(info.entries[0].id_a, 0) << c.name;
        }
    }
}

TEST(OmvoNewInkId, ReaderAndCoefficients) {
    Bytes two = newInkId();
    two[19] = 2;
    OMVO_INK_CALIB_STRUCT_tag c{};
    EXPECT_EQ(omvo_read_new_ink_id_resource(two.data(), two.size(), &c), kStatusBadResource);
    Bytes range = newInkId();
    hl::StoreLE16(range.data() + 12, 254);
    EXPECT_EQ(omvo_read_new_ink_id_resource(range.data(), range.size(), &c), kStatusBadResource);

    // Lines x0, y0, x1, y1.
    res::RateEntry e{1, {}, {{0, 0, 100, 300}, {10, 0, 20, -5 & 0xFFFF}, {50, 0, 50, 9}}};
    const Bytes lines = res::WriteOmvoNewInkId(1, {e});
    ASSERT_EQ(omvo_read_new_ink_id_resource(lines.data(), lines.size(), &c), kStatusOk);
    const int32_t measured[3] = {100, 20, 50};
    EXPECT_EQ(omvo_calc_coeff(&c, measured, 1), kStatusBadResource); // x0 = x1 on channel 2
    // The second number of a line in the struct is x1, unlike in the resource entry above. Channel
    // 2 now runs from x = 50 to 60, and the measured 50 gives its y0, which is 0.
    c.entry[0].line[2][1] = 60;
    ASSERT_EQ(omvo_calc_coeff(&c, measured, 1), kStatusOk);
    EXPECT_EQ(c.coeff[0], 255); // 300 limited
    EXPECT_EQ(c.coeff[1], 255); // 65,531 as stored: limited
    EXPECT_EQ(c.coeff[2], 0);
    EXPECT_EQ(omvo_calc_coeff(&c, measured, 2), kStatusBadResource); // no entry for code 2
    // A measured value of 256 is refused, not limited as the results are.
    const int32_t outside[3] = {256, 0, 0};
    EXPECT_EQ(omvo_calc_coeff(&c, outside, 1), kStatusBadResource);
}

TEST(OmvoWeightCorrection, HandComputedWeightsAndBlend) {
    OMVO_SMB_STRUCT_tag smb[512]{};
    // Level 0 stays zero, and all later levels have equal shares. Equal weights are accepted by
    // the call below; a falling weight is not.
    for (int32_t i = 1; i < 512; ++i) {
        smb[i] = {10, 5, 2};
    }
    int32_t w[2][512] = {};
    ASSERT_EQ(omvo_calc_total_ink_weight({1, 2, 4}, {0, 64, 128}, smb, w), kStatusOk);
    // Row 0 holds the reference weights, each share times its dot weight times 256: 10 x 1 + 5 x 2
    // + 2 x 4 = 28.
    EXPECT_EQ(w[0][1], 256 * (10 + 10 + 8));
    // Row 1 holds the calibrated weights, with coefficient + 128 in place of 256. Coefficient 0
    // therefore halves a share and 128 leaves it unchanged, giving 1280 + 1920 + 2048 = 5248.
    EXPECT_EQ(w[1][1], 128 * 10 + 192 * 2 * 5 + 256 * 4 * 2);
    smb[2] = {0, 0, 0};
    EXPECT_EQ(omvo_calc_total_ink_weight({1, 2, 4}, {0, 64, 128}, smb, w), kStatusBadResource)
        << "level 2 lighter than level 1";

    const int32_t ref[3] = {0, 512, 1024};
    const OMVO_SMB_STRUCT_tag src[3] = {{0, 0, 0}, {10, 20, 30}, {30, 40, 50}};
    OMVO_SMB_STRUCT_tag out{};
    // The target 768 lies halfway between the weights 512 and 1024 of levels 1 and 2, so each
    // share is the mean of the two levels.
    ASSERT_EQ(omvo_calc_new_smb(1, 2, ref, 768, src, &out), kStatusOk);
    EXPECT_EQ(out.s, 20);
    EXPECT_EQ(out.m, 30);
    EXPECT_EQ(out.b, 40);
    // Targets outside the two levels are not extrapolated: 2000 takes the shares of level 2, and
    // 100 those of level 1.
    ASSERT_EQ(omvo_calc_new_smb(1, 2, ref, 2000, src, &out), kStatusOk);
    EXPECT_EQ(out.s, 30);
    ASSERT_EQ(omvo_calc_new_smb(1, 2, ref, 100, src, &out), kStatusOk);
    EXPECT_EQ(out.s, 10);
    // Level 2 weighs less than level 1 here, which leaves no rising span to blend over.
    const int32_t falling[3] = {0, 512, 100};
    EXPECT_EQ(omvo_calc_new_smb(1, 2, falling, 300, src, &out), kStatusBadResource);
}

TEST(OmvoWeightCorrection, ExpansionAndCumulation) {
    std::vector<OMVO_SMB_STRUCT_tag> src(512, OMVO_SMB_STRUCT_tag{0, 0, 0});
    src[1] = {256, 3, 0};
    src[2] = {256, 3, 10};
    // The 7s mark entries that the expansion does not write. It fills 511 spans of 128 entries, 0
    // to 65,407, and leaves the last 127 alone.
    std::vector<OMVO_SMB_STRUCT_tag> dst(65535, OMVO_SMB_STRUCT_tag{7, 7, 7});
    omvo_expand_smb_tbl(src.data(), dst.data());
    EXPECT_EQ(dst[0].s, 0);
    EXPECT_EQ(dst[64].s, 128);
    EXPECT_EQ(dst[127].s, 254);
    // The blend starts from the upper level and works back. The division gives -381 / 128 = -2, so
    // the result is 1 where rounding down would give 0.
    EXPECT_EQ(dst[1].m, 1);   // 3 + 3 x (1 - 128) / 128, truncated toward zero
    EXPECT_EQ(dst[128].s, 256);
    EXPECT_EQ(dst[128 + 64].b, 5);
    EXPECT_EQ(dst[128 * 2 + 1].b, 9); // 0 + (0 - 10) x (1 - 128) / 128: level 2 falling to 0
    EXPECT_EQ(dst[65407].s, 0);
    EXPECT_EQ(dst[65408].s, 7); // left as it was
    // Cumulation turns s into s + m + b and m into m + b, while b stays. It works in place, so the
    // expanded values are gone afterwards.
    omvo_cumulate_smb_tbl(dst.data());
    EXPECT_EQ(dst[128 + 64].s, 256 + 3 + 5);
    EXPECT_EQ(dst[128 + 64].m, 3 + 5);
    EXPECT_EQ(dst[128 + 64].b, 5);
}

// The set-up of a job with new ink-ID correction: option 514 ids, 991, the new ink-ID resource.
struct CorrectionJob {
    OmvoJob job;
    // The option is given a pointer to these bytes, so they are a member and last as long as the
    // job.
    Bytes ids = res::OmvoSmbIdxOption({10, 30, 20, 40, 50, 60});
    std::map<int32_t, Bytes> res = resources();
    explicit CorrectionJob(int32_t delta, int32_t bits = 2) {
        job.addOption(OMVO_CCT_SMBIDX_ID, ids.data());
        job.ht.word[kHtBitsPerDot] = bits;
        auto lt = lutIdText();
        // Column 10 is OUT_BIT. It has to agree with the job's bits per dot set above, or the row
        // would not match and the set-up would end at the first resource.
        lt.rows[0][10] = std::to_string(bits);
        res[0] = textBytes(res::WriteOmvoLutIdText(lt));
        res[kInkIdRes] = newInkId({1, 4}, delta);
    }
};

TEST(OmvoWeightCorrection, ChainRunsToTheEnd) {
    CorrectionJob c(0);
    OmvoSetUp s(c.job, c.res);
    ASSERT_EQ(s.cm_run.rc, kStatusOk);
    // The LUT chain ends early here: the new ink-ID resource is asked for by the halftone chain,
    // as its fourth and last.
    EXPECT_EQ(s.cm_run.asked, (std::vector<int32_t>{0, kLutRes, -1}));
    ASSERT_EQ(s.ht_run.rc, kStatusOk);
    EXPECT_EQ(s.ht_run.asked, (std::vector<int32_t>{kSmbRes, kDitherRes,
                                                    OMVO_DSDID_CONFIG_RCNUM, kInkIdRes, -1}));
    EXPECT_EQ(s.ht_run.steps, (std::vector<int32_t>{1, 2, 3, 3}));
    // Coefficients 128: the calibrated weights are the reference ones; where those rise
    // strictly every level keeps its shares.
    const OMVO_HT_STRUCT_tag& ht = *s.ht;
    // The second index tells the tables apart: 0 is the corrected one, 1 the one it was made from.
    // The lowest levels are left out because whole-number shares can give neighbouring levels the
    // same weight.
    for (int32_t i = 8; i < 511; ++i) {
        ASSERT_EQ(ht.smb512[1][0][i].s, ht.smb512[1][1][i].s) << i;
        ASSERT_EQ(ht.smb512[4][0][i].b, ht.smb512[4][1][i].b) << i;
    }
    // The corrected table of an ink without correction stays zero.
    EXPECT_EQ(ht.smb512[2][0][100].s, 0); // code 2 is not corrected
}

TEST(OmvoWeightCorrection, HeavierTargetsTakeHeavierLevels) {
    CorrectionJob c(127); // coefficient 255: about twice the weight
    OmvoSetUp s(c.job, c.res);
    ASSERT_EQ(s.ht_run.rc, kStatusOk);
    const OMVO_HT_STRUCT_tag& ht = *s.ht;
    EXPECT_EQ(ht.smb512[1][0][511].s, ht.smb512[1][1][511].s);
    // Level 400 already asks for more weight than the heaviest level has, so it takes the shares
    // of level 511.
    EXPECT_EQ(ht.smb512[1][0][400].b, ht.smb512[1][1][511].b); // beyond the heaviest level
    EXPECT_GT(ht.smb512[1][0][100].s, ht.smb512[1][1][100].s);
    // The 65,535-level table follows the corrected one: entry 128 k is level k, cumulated.
    const OMVO_SMB_STRUCT_tag& lvl = ht.smb512[1][0][100];
    EXPECT_EQ(ht.smb65535[1][1][128 * 100].s, lvl.s + lvl.m + lvl.b);
}

TEST(OmvoWeightCorrection, OneBitNeedsBigDotsOnly) {
    CorrectionJob c(0, 1);
    OmvoSetUp s(c.job, c.res);
    EXPECT_EQ(s.ht_run.rc, kStatusBadResource); // the authored table has small and medium dots
    // The step reaches 3 after the third resource, so the refusal comes with the fourth, the new
    // ink-ID resource.
    EXPECT_EQ(s.ht_run.steps.back(), 3);
}

TEST(OmvoTables, PerGrayAndOneBitTables) {
    Ht2MemchkCL reset;
    OmvoJob job;
    job.ht.word[kHtBitsPerDot] = 1;
    auto lt = lutIdText();
    lt.rows[0][10] = "1";
    auto res = resources();
    res[0] = textBytes(res::WriteOmvoLutIdText(lt));
    OmvoSetUp s(job, res);
    ASSERT_EQ(s.ht_run.rc, kStatusOk);
    const OMVO_HT_STRUCT_tag& ht = *s.ht;
    // Level 100: code 3 (slot 3) has 8 x 100 = 800: entry 800 of the expanded table lies
    // between levels 6 and 7 of the dot-size table.
    const OMVO_SMB_STRUCT_tag& e = ht.smb256[3][1][100];
    const OMVO_SMB_STRUCT_tag& want = ht.smb65535[3][1][800];
    EXPECT_EQ(e.s, want.s);
    // 800 is 6 x 128 + 32, so the blend starts at level 7 and goes back 96 / 128 of the
    // difference. The small share is 5 - 96 / 128, cut to 5; with 3 medium and 1 big the cumulated
    // s is 9.
    const int32_t l6 = 6 * 3 / 4, l7 = 7 * 3 / 4;
    const int32_t small = l7 + (l7 - l6) * (800 - 128 * 6 - 128) / 128;
    const int32_t medium = 7 * 2 / 4 + (7 * 2 / 4 - 6 * 2 / 4) * (800 - 896) / 128;
    const int32_t big = 7 / 4 + (7 / 4 - 6 / 4) * (800 - 896) / 128;
    EXPECT_EQ(e.s, small + medium + big);
    // One bit per dot has a single dot size, so its table takes the big share alone.
    EXPECT_EQ(ht.smb1bit[3][1][100], e.b);
    EXPECT_EQ(ht.smb1bit[0][1][255], ht.smb256[0][1][255].b);
    // 1-bit level 0 of slot 7 (code 11: 2 per level): entry 0.
    EXPECT_EQ(ht.smb256[7][1][0].s, 0);
}

TEST(OmvoTables, TopAmountsReadTheLastExpandedEntry) {
    Ht2MemchkCL reset;
    OmvoJob job;
    OmvoSetUp s(job, resources());
    ASSERT_EQ(s.ht_run.rc, kStatusOk);
    OMVO_HT_STRUCT_tag& ht = *s.ht;
    // Row 3 packed as codes 2, 1, 0, 3, 5, 4, 11, 7: code 0 at 65,535, code 1 at 65,408.
    ht.tone_lut[8 * 3 + 2] = 65535;
    ht.tone_lut[8 * 3 + 1] = 65408;
    ht.smb65535[1][1][65408] = {1, 1, 1}; // what an entry the expansion leaves would give
    ht.smb65535[0][2][0] = {2, 2, 2};     // what one past the table would give
    // Runs the table step again on the changed tone table; the set-up has already run it once with
    // the authored amounts.
    ASSERT_EQ(omvo_optimize_smb_tbl(&ht), kStatusOk);
    EXPECT_EQ(ht.smb256[0][1][3].s, ht.smb65535[0][1][kOmvoLastExpanded].s);
    EXPECT_EQ(ht.smb256[1][1][3].s, ht.smb65535[1][1][kOmvoLastExpanded].s);
    EXPECT_NE(ht.smb256[1][1][3].s, 1);
}

} // namespace
} // namespace hl::genB
