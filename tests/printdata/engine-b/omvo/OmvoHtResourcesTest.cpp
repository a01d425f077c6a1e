/*
 * Checks how a halftone record takes in its dot-size tables and dither matrix. The first two tests
 * call the threshold and version 3 functions directly; the others go through OmvoSetUp, whose run
 * log holds the resource numbers asked for and the step after each call. A refused resource shows
 * there as a run that stops with an error status. OmvoSetUp resets the memory manager, so one
 * set-up has to be gone before the next is made.
 */
#include "OmvoFixture.h"

#include "foundation/ByteOrder.h"

#include <gtest/gtest.h>

namespace hl::genB {
namespace {

using namespace omvotest;

TEST(OmvoThresholds, ModeZeroStartsAt356) {
    int32_t t[256] = {};
    omvo_set_color_adapted_thresh(OMVO_D_MODE1x1, 2, t);
    EXPECT_EQ(t[0], 356);
    EXPECT_EQ(t[1], 356);
    EXPECT_EQ(t[2], 474);
    EXPECT_EQ(t[255], 2568);
    // A mode without thresholds of its own must leave the caller's table alone; the 9 would reveal
    // a write.
    int32_t untouched[256] = {};
    untouched[7] = 9;
    omvo_set_color_adapted_thresh(OMVO_D_MODE_OTHER, 2, untouched);
    EXPECT_EQ(untouched[7], 9);
}

TEST(OmvoDotSize, Version3Scaling) {
    struct Case {
        const char* name;
        int32_t vb, scale;
        uint16_t in;
        int32_t out;
    };
    // Values are first multiplied by 2 to the power of (4 - value bits), so 255 at 2 bits becomes
    // 1020. With scaling they are then brought to a top of 4080: at 1 bit, 511 * 8 = 4088 becomes
    // 4080, and 255 * 8 = 2040 becomes 2040 * 4080 / 4088 = 2036.
    const Case cases[] = {
        {"value bits 2, no scale: x 4", 2, 0, 255, 1020},
        {"value bits 4, no scale", 4, 0, 255, 255},
        {"value bits 1, scaled: 255", 1, 1, 255, 2036},
        {"value bits 1, scaled: 511", 1, 1, 511, 4080},
        {"M = 4,080 would leave it", 4, 1, 4095, 4080},
    };
    for (const Case& c : cases) {
        res::DotRateTable t = smbTable();
        t.rows[7] = {c.in, 0, 0};
        const Bytes b = smbV3(t, 16, c.vb, c.scale);
        OMVO_SMB_STRUCT_tag w{};
        OMVO_SMB_STRUCT_tag tables[2][512]{};
        ASSERT_EQ(omvo_set_color_smb_tbl_ver3(b.data(), b.size(), &w, tables), kStatusOk)
            << c.name;
        if (c.vb == 4 && c.scale == 1) {
            // 256 << 4 is 4,096: M 4,095 scales 4,095 to 4,080.
            EXPECT_EQ(tables[0][7].s, 4080) << c.name;
        } else {
            EXPECT_EQ(tables[0][7].s, c.out) << c.name;
        }
        // One resource fills both tables with the same values.
        EXPECT_EQ(tables[1][7].s, tables[0][7].s) << c.name;
        EXPECT_EQ(w.b, 40) << c.name;
    }
    res::DotRateTable t = smbTable();
    // This reader insists on 512 levels, unlike omvo_read_smb_resource_ic, which also takes 256.
    t.rows.resize(256);
    const Bytes b = smbV3(t);
    OMVO_SMB_STRUCT_tag w{};
    OMVO_SMB_STRUCT_tag tables[2][512]{};
    EXPECT_EQ(omvo_set_color_smb_tbl_ver3(b.data(), b.size(), &w, tables), kStatusBadResource);
}

TEST(OmvoHtChain, RunsToTheEndOnAuthoredResources) {
    OmvoJob job;
    OmvoSetUp s(job, resources());
    ASSERT_EQ(s.ht_rc, kStatusOk);
    EXPECT_EQ(s.ht_run.rc, kStatusOk);
    // The closing -1 is the chain's own end mark, logged by runChain after the last resource.
    EXPECT_EQ(s.ht_run.asked, (std::vector<int32_t>{kSmbRes, kDitherRes, -1}));
    EXPECT_EQ(s.ht_run.steps, (std::vector<int32_t>{1, 2}));
    const OMVO_HT_STRUCT_tag& ht = *s.ht;
    EXPECT_EQ(ht.ink_num, 8);
    EXPECT_EQ(ht.dm.width, 16);
    // The authored shift of plane p is (p, 2p), so plane 3 has v = 6.
    EXPECT_EQ(ht.dm.shift[3].v, 6);
    EXPECT_EQ(ht.thresh[0], 356);
    EXPECT_EQ(ht.v_border.v[3], OMVO_V_SIZE_MAX);
    EXPECT_EQ(ht.v_border.c[5], OMVO_V_SIZE_MAX);
    // Paired rows: row 1 sits in the odd places of the first double row.
    EXPECT_EQ(ht.dither_mask[0], 0);
    EXPECT_EQ(ht.dither_mask[1], 16);
    EXPECT_EQ(ht.dither_mask[2], 1);
    EXPECT_EQ(ht.dither_mask[256], 0);
    EXPECT_EQ(ht.dither_mask[257], 16);
    // The generator was seeded when the matrix arrived.
    MT_STRUCT_tag ref{};
    omvo_seed(&ref);
    // Drawing a number advances the generator, so the test draws from a copy and leaves the record
    // as it is.
    MT_STRUCT_tag mt = ht.mt;
    EXPECT_EQ(omvo_RAND(&mt), omvo_RAND(&ref));
    // Slots: LUT, matrix, error rows, ink rows.
    const uint32_t s_words = ((kWidth + 60) & ~3) + 4;
    // With a width of 64, s_words is 124 + 4 = 128 and f is 8 + 4 = 12. The sum is 4096 + 512 + 4
    // + 8192 + 120 + 12 + 2080 = 15016 bytes. The factor 64 stands for eight inks with two error
    // rows each, of 4-byte words.
    const uint32_t f = (((kWidth >> 3) + 1) & ~3) + 4;
    EXPECT_EQ(OmvoHalftoneWorkSize(s.ht),
              static_cast<int32_t>(4096 + 2 * 256 + 4 + 64 * s_words + 120 + f +
                                   8 * (4 * kWidth + 4)));
    // Ink 1 starts after the 120 leading bytes and the two rows of ink 0: 120 + 1024 = 1144.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(ht.ebuf_row0[1]) - reinterpret_cast<uint8_t*>(ht.ebuf),
              120 + 2 * 4 * s_words);
}

TEST(OmvoHtChain, StepAdvancesBeforeItsResourceIsRead) {
    struct Case {
        const char* name;
        int32_t failing; // resource number replaced by junk
        Bytes junk;
        std::vector<int32_t> steps;
        int32_t rc;
    };
    Bytes v5 = smbV3();
    // The version field is at byte 8 of the dot-size resource.
    hl::StoreLE32(v5.data() + 8, 5);
    auto form1 = ditherRes();
    form1.version = 1;
    auto layout1 = ditherRes();
    layout1.byte25_v2 = 1;
    auto negative = ditherRes();
    negative.rows[5] = -1;
    const Case cases[] = {
        {"dot-size version 5", kSmbRes, v5, {1}, kStatusBadResource},
        {"form 1 for eight inks", kDitherRes, res::WriteDitherMask(form1), {1, 2},
         kStatusBadResource},
        {"form 2, layout 1", kDitherRes, res::WriteDitherMask(layout1), {1, 2},
         kStatusBadResource},
        {"negative paired value", kDitherRes, res::WriteDitherMask(negative), {1, 2},
         kStatusBadResource},
        {"12 x 12: not a power of two", kDitherRes, res::WriteDitherMask(ditherRes(12, 12)),
         {1, 2}, kStatusBadResource},
        {"32 x 1: paired rows of odd height", kDitherRes,
         res::WriteDitherMask(ditherRes(32, 1)), {1, 2}, kStatusBadResource},
        {"8 x 32 is accepted", kDitherRes, res::WriteDitherMask(ditherRes(8, 32)), {1, 2},
         kStatusOk},
    };
    for (const Case& c : cases) {
        OmvoJob job;
        auto res = resources();
        res[c.failing] = c.junk;
        OmvoSetUp s(job, res);
        EXPECT_EQ(s.ht_run.rc, c.rc) << c.name;
        // The step counts the call that failed: a bad dot-size table leaves {1} and the matrix is
        // not asked for, while a bad matrix leaves {1, 2}.
        EXPECT_EQ(s.ht_run.steps, c.steps) << c.name;
    }
}

TEST(OmvoHtChain, DefaultMatrixByDotMode) {
    for (const auto& [h, v, want] : {std::tuple{720, 720, 701}, {720, 360, 702},
                                     {1440, 360, 703}, {360, 720, 704}}) {
        OmvoJob job;
        job.ht.word[kHtHRes] = h;
        job.ht.word[kHtVRes] = v;
        auto lt = lutIdText();
        // With -1 as its matrix number the row names none, and the record picks a default from the
        // dot mode.
        lt.rows[0][3] = "-1";
        lt.rows[0][6] = std::to_string(h);
        lt.rows[0][7] = std::to_string(v);
        auto res = resources();
        res[0] = textBytes(res::WriteOmvoLutIdText(lt));
        OmvoSetUp s(job, res);
        ASSERT_GE(s.ht_run.asked.size(), 2u) << h << "x" << v;
        // The authored set has no resource with these numbers, so the run ends right after asking.
        // That is enough, as only the request is checked.
        EXPECT_EQ(s.ht_run.asked[1], want) << h << "x" << v;
    }
}

TEST(OmvoHtChain, Version4Tables) {
    OmvoJob job;
    auto res = resources();
    // Code 0 gets the table without small dots, the other codes the full one.
    res[kSmbRes] = smbV4({0, 1, 4, 2, 5, 3, 7, 11}, false);
    {
        OmvoSetUp s(job, res); // one set-up at a time: each resets the memory manager
        ASSERT_EQ(s.ht_run.rc, kStatusOk);
        EXPECT_EQ(s.ht->smb_rc_flag, 1);
        const res::DotRateTable t = smbTable();
        EXPECT_EQ(s.ht->smb512[0][1][100].s, 0);
        EXPECT_EQ(s.ht->smb512[0][1][100].m, t.rows[100][1]);
        // Slot 8 holds the black table moved down one size: medium 50 becomes small, big 25
        // becomes medium, and big is 0. Slot 0 keeps the sizes in place.
        EXPECT_EQ(s.ht->smb512[8][1][100].s, t.rows[100][1]);
        EXPECT_EQ(s.ht->smb512[8][1][100].m, t.rows[100][2]);
        EXPECT_EQ(s.ht->smb512[8][1][100].b, 0);
        EXPECT_EQ(s.ht->smb512[7][1][100].s, t.rows[100][0]);
        // The authored weight of 400 arrives as 40.
        EXPECT_EQ(s.ht->dot_weight[7].b, 40);
    }

    // Ink code 11 has no block here, and a version 4 resource must cover the eight inks.
    res[kSmbRes] = smbV4({0, 1, 4, 2, 5, 3, 7});
    OmvoSetUp missing(job, res);
    EXPECT_EQ(missing.ht_run.rc, kStatusBadResource);
}

} // namespace
} // namespace hl::genB
