/*
 * Checks the ink-ID side of a colour record: the options that switch it on, the text and dot-size
 * resources it reads, and the conversion that rewrites tone amounts. Functions are called singly
 * on a CmRecord, with fields they depend on filled in by hand, and the last test runs the work
 * through the full chain. The conversion compares an ink's measured ids with the standard ids; the
 * difference picks a curve row, which scales that ink's amounts in the tone table. An ink whose
 * difference stays below nc_range keeps its amounts.
 */
#include "OmvoFixture.h"

#include "foundation/ByteOrder.h"

#include <cstring>
#include <gtest/gtest.h>

namespace hl::genB {
namespace {

using namespace omvotest;

TEST(OmvoInkIdOptions, DutyScaleAndInkIdStrings) {
    const std::vector<int8_t> ids8 = {50, 50, 50, 50, 50, 50, 50, 50};
    struct Case {
        const char* name;
        int32_t duty; // 0: no option
        Bytes cw;
        int32_t rc;
        int32_t next;
    };
    // Duty is accepted from 128 to 8192, both ends included. Ink-ID strings are limited to four,
    // of equal length and at most 16 ids. Valid strings make the record ask for the IC text next;
    // without them the chain ends at -1.
    const Case cases[] = {
        {"no options", 0, {}, kStatusOk, -1},
        {"duty 127", 127, {}, kStatusBadArgument, 0},
        {"duty 128", 128, {}, kStatusOk, -1},
        {"duty 8192", 8192, {}, kStatusOk, -1},
        {"duty 8193", 8193, {}, kStatusBadArgument, 0},
        {"four strings", 0, res::OmvoInkIdOption('A', {ids8, ids8, ids8, ids8}), kStatusOk,
         OMVO_LUT_ID},
        {"five strings", 0, res::OmvoInkIdOption('A', {ids8, ids8, ids8, ids8, ids8}),
         kStatusBadArgument, 0},
        {"lengths differ", 0, res::OmvoInkIdOption('A', {ids8, {50, 50}}), kStatusBadArgument,
         0},
        {"17 ids", 0, res::OmvoInkIdOption('A', {std::vector<int8_t>(17, 50)}),
         kStatusBadArgument, 0},
        {"16 ids", 0, res::OmvoInkIdOption('A', {std::vector<int8_t>(16, 50)}), kStatusOk,
         OMVO_LUT_ID},
        {"wrong prefix", 0, Bytes{'C', 'X', ':', 'A', 50, 254, 255}, kStatusBadArgument, 0},
    };
    for (const Case& c : cases) {
        OmvoJob job;
        int32_t duty = c.duty;
        Bytes cw = c.cw;
        cw.resize(cw.size() + 160, 0); // the reader looks at most 128 bytes on
        // The option list stores pointers, and the job copied into CmRecord still points at these
        // locals, so they have to outlive the record.
        if (c.duty != 0) {
            job.addOption(OMVO_DUTY_FACTOR, &duty);
        }
        if (!c.cw.empty()) {
            job.addOption(OMVO_INK_ID, cw.data());
        }
        CmRecord r(job);
        int32_t next = 0;
        EXPECT_EQ(r.icNew(&next), c.rc) << c.name;
        // The next number has a meaning only after success, so refused cases leave it unchecked.
        if (c.rc == kStatusOk) {
            EXPECT_EQ(next, c.next) << c.name;
        }
    }
}

TEST(OmvoInkIdOptions, DotSizeIdsEndTheChain) {
    for (const bool zero : {true, false}) {
        OmvoJob job;
        Bytes ids = res::OmvoSmbIdxOption(zero ? std::vector<uint8_t>{0, 0, 0}
                                               : std::vector<uint8_t>{0, 7, 0});
        job.addOption(OMVO_CCT_SMBIDX_ID, ids.data());
        CmRecord r(job);
        // No LUT-ID text is read in this test, so the name is put in by hand, with its terminating
        // zero.
        std::memcpy(r.cm->micro, "M1", 3);
        int32_t next = 0;
        ASSERT_EQ(r.icNew(&next), kStatusOk);
        EXPECT_EQ(next, -1);
        const auto& info = r.cm->lut.smb_id_info;
        // Ids that are all 0 leave the flag at 0, and a single 7 sets it. The raw count is 3
        // either way.
        EXPECT_EQ(info.new_ink_id, zero ? 0 : 1);
        EXPECT_EQ(info.raw_count, 3);
        EXPECT_EQ(info.output_type, 9);
        EXPECT_STREQ(info.micro, "M1");
    }
    OmvoJob job;
    Bytes ids(140, 0);
    // A value of 129 in byte 1 is refused as a bad resource, not as a bad argument like the
    // options above.
    ids[1] = 129;
    job.addOption(OMVO_CCT_SMBIDX_ID, ids.data());
    CmRecord r(job);
    int32_t next = 0;
    EXPECT_EQ(r.icNew(&next), kStatusBadResource);
}

TEST(OmvoIcText, ReadsTheStandardIdsAndRefusesBadLines) {
    struct Case {
        const char* name;
        void (*edit)(res::OmvoIcText&);
        int32_t rc;
    };
    // Conversion lines of another type or for another ink set are passed over, so their positions
    // may be out of range, as in 3::9:9:9. The name length is still checked on such a line: 19
    // characters pass and 20 fail. A mode line has to match the job's 720 x 720, where * matches
    // any resolution, and must end with &.
    const Case cases[] = {
        {"authored", [](res::OmvoIcText&) {}, kStatusOk},
        {"id_row 4", [](res::OmvoIcText& t) { t.std_ids.resize(4, t.std_ids[0]); },
         kStatusBadResource},
        {"ink_num 21", [](res::OmvoIcText& t) { t.ink_num = 21; }, kStatusBadResource},
        {"seven ids", [](res::OmvoIcText& t) { t.std_ids[0].pop_back(); }, kStatusBadResource},
        {"type 3 then type 9", [](res::OmvoIcText& t) {
             t.color_cnv = {"3::9:9:9", "9::0:1:2:3:4:5:6:7"};
         }, kStatusOk},
        {"only type 3", [](res::OmvoIcText& t) { t.color_cnv = {"3::0:1:2"}; },
         kStatusBadResource},
        {"named for the ink set", [](res::OmvoIcText& t) {
             t.color_cnv = {"9:MK::7:7:7:7:7:7:7:7", "9:PK::0,1:1:2:3:4:5:6:7"};
         }, kStatusOk},
        {"position at ink_num", [](res::OmvoIcText& t) {
             t.color_cnv = {"9::0:1:2:3:4:5:6:8"};
         }, kStatusBadResource},
        {"position 20", [](res::OmvoIcText& t) {
             t.color_cnv = {"9::0:1:2:3:4:5:6:0,20"};
         }, kStatusBadResource},
        {"name of 20 characters", [](res::OmvoIcText& t) {
             t.color_cnv = {"9:ABCDEFGHIJKLMNOPQRST::0:1:2:3:4:5:6:7", "9::0:1:2:3:4:5:6:7"};
         }, kStatusBadResource},
        {"name of 19 characters, another ink set", [](res::OmvoIcText& t) {
             t.color_cnv = {"9:ABCDEFGHIJKLMNOPQRS::0:1:2:3:4:5:6:7", "9::0:1:2:3:4:5:6:7"};
         }, kStatusOk},
        {"nine tokens", [](res::OmvoIcText& t) { t.color_cnv = {"9::0:1:2:3:4:5:6:7:0"}; },
         kStatusBadResource},
        {"dual", [](res::OmvoIcText& t) { t.modes = {"720 720 dual n 1 a 1 m 1 &"}; },
         kStatusOk},
        {"smbrate", [](res::OmvoIcText& t) { t.modes = {"* 720 smbrate n 1 100 90 80 &"}; },
         kStatusOk},
        {"other resolution only", [](res::OmvoIcText& t) { t.modes = {"360 * single n 1 &"}; },
         kStatusBadResource},
        {"method x", [](res::OmvoIcText& t) { t.modes = {"* * single x 1 &"}; },
         kStatusBadResource},
        {"no &", [](res::OmvoIcText& t) { t.modes = {"* * single n 1"}; }, kStatusBadResource},
        {"token behind &", [](res::OmvoIcText& t) { t.modes = {"* * single n 1 & 2"}; },
         kStatusBadResource},
        {"mode triple", [](res::OmvoIcText& t) { t.modes = {"* * triple n 1 &"}; },
         kStatusBadResource},
        {"first matching line wins", [](res::OmvoIcText& t) {
             // The third line has an unknown mode, but reading stops at the second, which matches,
             // so the text is accepted.
             t.modes = {"360 360 single n 1 &", "* * single m 1 &", "* * triple &"};
         }, kStatusOk},
    };
    for (const Case& c : cases) {
        res::OmvoIcText t = icText();
        c.edit(t);
        // A fresh record for each case, so nothing read from an earlier text can carry over.
        CmRecord r;
        // The reader compares this name with the one in a conversion line, so it must be set
        // before the text is read.
        std::memcpy(r.cm->ink_set, "PK", 3);
        EXPECT_EQ(r.icText(t), c.rc) << c.name;
    }
    CmRecord r;
    std::memcpy(r.cm->ink_set, "PK", 3);
    res::OmvoIcText t = icText();
    t.color_cnv = {"3::9:9:9", "9:PK::0,1:1:2:3:4:5:6:7"};
    t.modes = {"360 360 single n 1 &", "* * single m 1 &"};
    ASSERT_EQ(r.icText(t), kStatusOk);
    // The entry 0,1 gives two positions for ink 0: the first goes to cnv_row0 and the second to
    // cnv_row1.
    EXPECT_EQ(r.cm->ic.cnv_row0[0], 0);
    EXPECT_EQ(r.cm->ic.cnv_row1[0], 1);
    EXPECT_STREQ(r.cm->ic.cnv_name, "PK");
    EXPECT_EQ(r.cm->ic.mode, 0);
    EXPECT_EQ(r.cm->ic.sel[0].method, 'm');
    // A * in the mode line is kept as -999.
    EXPECT_EQ(r.cm->ic.mode_h_res, -999);
    EXPECT_EQ(r.cm->ic.std_id[0][7], 50);
}

TEST(OmvoCmDotSize, FormsAndTheirRefusals) {
    struct Case {
        const char* name;
        Bytes res;
        int32_t rc;
    };
    res::DotRateTable t256 = smbTable();
    t256.rows.resize(256);
    Bytes vb5 = res::WriteSmbV3(t256, 8, 5, 0);
    Bytes scaled = res::WriteSmbV3(t256, 8, 4, 1);
    Bytes two = res::WriteSmbV3(t256, 8, 4, 0);
    // Byte 16 holds the samples per level and byte 18 the number of levels; patching them gives
    // headers the writer was not asked for.
    hl::StoreLE16(two.data() + 16, 2);
    Bytes levels300 = res::WriteSmbV3(t256, 8, 4, 0);
    hl::StoreLE16(levels300.data() + 18, 300);
    Bytes old0 = res::WriteSmbV0(t256);
    Bytes bare = res::WriteSmbUntagged(t256);
    Bytes junk(64, 0x11);
    // Two kinds of refusal are told apart: kStatusSmbLevels for value bits, scaling or a level
    // count that cannot be used, and kStatusSmbForm for two samples or an unknown layout.
    const Case cases[] = {
        {"version 3, 512 levels", smbV3(), kStatusOk},
        {"version 3, 256 levels of 8 bits", res::WriteSmbV3(t256, 8, 4, 0), kStatusOk},
        {"version 4", smbV4(), kStatusOk},
        {"version 4 without code 11", smbV4({0, 1, 4, 2, 5, 3, 7}), kStatusBadResource},
        {"value bits 5", vb5, kStatusSmbLevels},
        {"scaled", scaled, kStatusSmbLevels},
        {"two samples", two, kStatusSmbForm},
        {"300 levels", levels300, kStatusSmbLevels},
        {"version 0", old0, kStatusOk},
        {"bare table", bare, kStatusOk},
        {"unknown form", junk, kStatusSmbForm},
    };
    for (const Case& c : cases) {
        CmRecord r;
        EXPECT_EQ(omvo_read_smb_resource_ic(c.res.data(), c.res.size(), 9, r.cm->smb_ic,
                                            r.cm->dot_weight_ic),
                  c.rc)
            << c.name;
    }
    CmRecord r;
    const Bytes b = res::WriteSmbV3(t256, 8, 4, 0);
    ASSERT_EQ(omvo_read_smb_resource_ic(b.data(), b.size(), 9, r.cm->smb_ic, r.cm->dot_weight_ic),
              kStatusOk);
    // 256 levels written twice; value bits 4 leave the values; every colour the same table.
    EXPECT_EQ(r.cm->smb_ic[0][201].s, t256.rows[100][0]);
    EXPECT_EQ(r.cm->smb_ic[7][200].b, t256.rows[100][2]);
    EXPECT_EQ(r.cm->dot_weight_ic[2], 40);
}

// A CM record whose ink-ID conversion is set up by hand: ink 0 reads ids 60 against 50.
struct ConversionRecord : CmRecord {
    // The base constructor has already made the colour record, so its fields can be written
    // directly. Ids are 50 throughout except for ink 0, which measures 60, giving a difference of
    // 10.
    ConversionRecord() {
        OMVO_CMM_IC_STRUCT_tag& ic = cm->ic;
        ic.ink_num = 8;
        ic.id_row = 1;
        ic.mode = 0;
        ic.sel[0] = {'n', 1};
        ic.id_step = 1;
        ic.rank_upper = 3;
        ic.nc_range = 1;
        for (int32_t l = 0; l < 8; ++l) {
            ic.cnv_row0[l] = ic.cnv_row1[l] = l;
            ic.std_id[0][l] = 50;
            cm->id_data.id_values[0][l] = l == 0 ? 60 : 50;
        }
        cm->id_data.id_count = 1;
        // Weights of 1 and equal shares give ink 0 dots at levels above 0, so that its amounts can
        // change.
        cm->dot_weight_ic[0] = cm->dot_weight_ic[1] = cm->dot_weight_ic[2] = 1;
        for (int32_t i = 0; i < 512; ++i) {
            cm->smb_ic[0][i] = {i, i, i};
        }
    }
    int32_t convert() {
        const Bytes c = curve();
        return omvo_cmm_ic_id(cm, c.data(), c.size());
    }
};

TEST(OmvoInkIdConversion, RewritesInksThatDeviateEnough) {
    // The difference of 10 lies on the edge: a range of 10 lets the ink be rewritten, to 3000 *
    // 8192 / 65535 = 375, and a range of 11 does not.
    for (const int32_t range : {10, 11}) {
        ConversionRecord r;
        r.cm->ic.nc_range = range;
        // The tone table holds eight inks per level, so 8 * 5 is ink 0 at level 5 and the next
        // entry is ink 1.
        r.cm->lut.lut.tone_table[8 * 5] = 3000;
        r.cm->lut.lut.tone_table[8 * 5 + 1] = 3000;
        ASSERT_EQ(r.convert(), kStatusOk);
        // |A - B| = 10: at nc_range 10 curve row 3 (t = min(3, 10)) halves the amount thrice.
        EXPECT_EQ(r.cm->lut.lut.tone_table[8 * 5], range == 10 ? 3000 * 8192 / 65535 : 3000);
        EXPECT_EQ(r.cm->lut.lut.tone_table[8 * 5 + 1], 3000); // same ids: unchanged
    }
}

TEST(OmvoInkIdConversion, TopAmountsReadTheLastLevel) {
    // The last level has no dots (no weight, no change); the level past it, which the table
    // does not have, would.
    ConversionRecord r;
    r.cm->smb_ic[0][511] = {0, 0, 0};
    // This entry follows smb_ic[0][511] directly in memory, so a read one level too far would find
    // these dots and change the amount.
    r.cm->smb_ic[1][0] = {5, 5, 5};
    // 65500 / 128 is 511.7, so rounding to the nearest level would name entry 512 unless it is
    // held at 511.
    r.cm->lut.lut.tone_table[0] = 65500;
    ASSERT_EQ(r.convert(), kStatusOk);
    EXPECT_EQ(r.cm->lut.lut.tone_table[0], 65500);
}

TEST(OmvoCmChain, InkIdConversionOnAuthoredResources) {
    OmvoJob job;
    // Ink 1 measures 52 against the standard 50; the other inks match and must come through
    // unchanged.
    Bytes cw = res::OmvoInkIdOption('A', {{50, 52, 50, 50, 50, 50, 50, 50}});
    cw.resize(cw.size() + 128, 0);
    job.addOption(OMVO_INK_ID, cw.data());
    OmvoSetUp s(job, resources());
    ASSERT_EQ(s.cm_run.rc, kStatusOk);
    const uint16_t* row = &s.cm->lut.lut.tone_table[8 * 100];
    // Level 100 of a ramp of 30 is 3000, and curve row 2 takes it to 3000 * 16384 / 65535 = 750.
    // Ink 0, read by code 1, keeps 40 * 100 = 4000.
    EXPECT_EQ(OmvoPackedAmount(row, 4), 3000 * 16384 / 65535); // ink 1: |A - B| = 2, row 2
    EXPECT_EQ(OmvoPackedAmount(row, 1), 4000);
    // Level 0 has an amount of 0, which the conversion leaves at 0.
    EXPECT_EQ(OmvoPackedAmount(&s.cm->lut.lut.tone_table[0], 4), 0);
}

} // namespace
} // namespace hl::genB
