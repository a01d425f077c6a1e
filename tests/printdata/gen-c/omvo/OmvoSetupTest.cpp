/*
 * Checks how a generation-C halftone object is made, fed its resources, set up for a page and
 * reset at a page end. SetUpC first runs a colour conversion through its own resource chain, then
 * makes the halftone object from the conversion's LUT. Its run() feeds a map of resource bytes to
 * the object and records the resources asked for, the state after each call and the final status.
 * Most tests then look into the object's engine-B record `b`, which holds the tables, or the
 * generator state `rand` beside it. Others write that record directly to reach one state without
 * the pull, or call a reader on its own.
 */
#include "gen-c/omvo/OmvoSetup.h"

#include "OmvoFixture.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace hl::genC {
namespace {

using genB::omvotest::Bytes;
using genB::omvotest::ChainRun;
using genB::omvotest::OmvoJob;
using namespace genB::omvotest;

bool sameState(const OMVO_MPS_RAND_STRUCT_tag& a, const OMVO_MPS_RAND_STRUCT_tag& b) {
    return a.s0 == b.s0 && a.s1 == b.s1 && a.s2 == b.s2 && a.s3 == b.s3;
}

// A conversion through its whole chain (engine B's) and a generation-C object made from it,
// before its first resource.
struct SetUpC {
    // Declared first, so it is constructed before the constructor body makes any object and
    // destroyed after the destructor body has deleted both.
    Ht2MemchkCL reset;
    genB::OMVO_CMM_STRUCT_tag* cm = nullptr;
    OMVO_HT_STRUCT_tag* ht = nullptr;
    int32_t first = -2;
    // Keeps -1 when the constructor returns before OmvoHalftoneNew; `ht` is then still null, so
    // tests look at this status before they use the object.
    int32_t new_rc = -1;

    SetUpC(OmvoJob& job, const std::map<int32_t, Bytes>& res) {
        int32_t next = -2;
        // The || order matters: runCm needs the `cm` that OmvoCmNew delivers, so it runs only
        // after that call succeeded. If the chain fails later, `cm` is already set and the
        // destructor releases it.
        if (genB::OmvoCmNew(job.info(), &job.ht, nullptr, &next, &cm) != kStatusOk ||
            runCm(cm, next, res).rc != kStatusOk) {
            return;
        }
        // Two LUT slots with the second null stand for a single LUT; filling both makes
        // OmvoHalftoneNew refuse, as the last test shows.
        void* luts[2] = {genB::OmvoCmGetLut(cm), nullptr};
        new_rc = OmvoHalftoneNew(&job.ht, luts, nullptr, &first, &ht);
    }
    // Releases in reverse order of creation: the halftone object was made from the conversion's
    // LUT, so it goes first. Either pointer may be null after an early return.
    ~SetUpC() {
        if (ht != nullptr) {
            OmvoHalftoneDelete(ht);
        }
        if (cm != nullptr) {
            genB::OmvoCmDelete(cm);
        }
    }
    // The struct owns two raw pointers, so a copy would delete both objects a second time.
    SetUpC(const SetUpC&) = delete;
    SetUpC& operator=(const SetUpC&) = delete;

    // The pull through the object's own entry; the steps are those of its engine-B record.
    ChainRun run(const std::map<int32_t, Bytes>& res) {
        // Needs a non-null `ht`, and starts at `first`, the resource number OmvoHalftoneNew
        // delivered. The lambda ignores the engine-B record it is handed and passes the whole
        // object, so the generation-C entry does the reading while runChain watches `b`.
        return runChain(&ht->b, first, res,
                        [this](genB::OMVO_HT_STRUCT_tag*, const uint8_t* d, size_t n,
                               int32_t* next) { return OmvoHalftoneSetResource(ht, d, n, next); });
    }
};

// A job with the dot-size id correction (option 514 and a LUT-ID row naming the ink-ID
// resource): the chain runs through 991 and the ink-identification resource.
struct CorrectionJob {
    OmvoJob job;
    // Held as a member because the option is given the address of these bytes, which must stay
    // valid while the job is in use. The member `res` does not get in the way of the namespace
    // here, as a name before :: is looked up among namespaces and types only.
    Bytes ids = res::OmvoSmbIdxOption({10, 30, 20, 40, 50, 60});
    std::map<int32_t, Bytes> res = resources();
    CorrectionJob() {
        job.addOption(genB::OMVO_CCT_SMBIDX_ID, ids.data());
        res[kInkIdRes] = newInkId({1, 4}, 0);
    }
};

TEST(OmvoSetupC, ResourceStatesRunZeroOneTwoThree) {
    {
        OmvoJob job;
        SetUpC s(job, resources());
        ASSERT_EQ(s.new_rc, kStatusOk);
        EXPECT_EQ(s.ht->b.rc_step, OmvoRcState::kDotSize);
        const ChainRun r = s.run(resources());
        EXPECT_EQ(r.rc, kStatusOk);
        // Two resources are asked for and -1 ends the pull, so `asked` has one entry more than
        // `steps`, which holds the state after each call.
        EXPECT_EQ(r.asked, (std::vector<int32_t>{kSmbRes, kDitherRes, -1}));
        EXPECT_EQ(r.steps, (std::vector<int32_t>{1, 2}));
        EXPECT_EQ(s.ht->b.ink_num, 8);
        // 356 is level 0 of the 1x1 threshold table; the 2x1 tables start at 280 and the 4x1 table
        // at 192.
        EXPECT_EQ(s.ht->b.thresh[0], 356);
        // The tables are finished at the end of the pull: gray level 255 uses the top entries.
        EXPECT_NE(s.ht->b.smb256[1][1][255].b, 0);
        EXPECT_GT(OmvoHalftoneWorkSize(s.ht), 4096);
    }
    {
        CorrectionJob c;
        SetUpC s(c.job, c.res);
        ASSERT_EQ(s.new_rc, kStatusOk);
        const ChainRun r = s.run(c.res);
        EXPECT_EQ(r.rc, kStatusOk);
        EXPECT_EQ(r.asked, (std::vector<int32_t>{kSmbRes, kDitherRes, genB::OMVO_DSDID_CONFIG_RCNUM,
                                                 kInkIdRes, -1}));
        // Four calls but only three state changes: reading the ink identification leaves the
        // object in state 3, where the configuration had put it.
        EXPECT_EQ(r.steps, (std::vector<int32_t>{1, 2, 3, 3}));
        EXPECT_EQ(s.ht->b.smb_id_info.entry_count, 2);
    }
}

// The state advances whether or not the resource is good, so the expected states are the 1, 2, 3,
// 3 of a successful pull. CorrectionJob is used because a plain job does not ask for the last two
// resources.
TEST(OmvoSetupC, AFailingStepLeavesTheStateMovedOn) {
    struct Case {
        const char* name;
        int32_t failing; // the resource replaced by a bad one
        int32_t state;   // the state after the failing call
    };
    const Case cases[] = {
        {"dot size", kSmbRes, 1},
        {"dither matrix", kDitherRes, 2},
        {"configuration", genB::OMVO_DSDID_CONFIG_RCNUM, 3},
        {"ink identification", kInkIdRes, 3},
    };
    for (const Case& c : cases) {
        CorrectionJob job;
        job.res[c.failing] = Bytes(64, 0x5A);
        SetUpC s(job.job, job.res);
        ASSERT_EQ(s.new_rc, kStatusOk) << c.name;
        const ChainRun r = s.run(job.res);
        EXPECT_EQ(r.rc, kStatusBadResource) << c.name;
        // The failing resource is the last one asked for: the pull stops there, with no closing
        // -1.
        EXPECT_EQ(r.asked.back(), c.failing) << c.name;
        EXPECT_EQ(r.steps.back(), c.state) << c.name;
    }
}

TEST(OmvoSetupC, DitherMatricesThatDoNotWrapAreRefusedWhenRead) {
    struct Case {
        const char* name;
        int32_t w, h;
        int32_t rc;
    };
    // Both accepted shapes hold 256 values, so a matrix need not be square; 192 and 96 values are
    // refused.
    const Case cases[] = {
        {"16 x 16", 16, 16, kStatusOk},
        {"32 x 8", 32, 8, kStatusOk},
        {"12 x 16: 192 values", 12, 16, kStatusBadResource},
        {"16 x 6: 96 values", 16, 6, kStatusBadResource},
    };
    for (const Case& c : cases) {
        auto res = resources();
        res[kDitherRes] = res::WriteDitherMask(ditherRes(c.w, c.h));
        OmvoJob job;
        SetUpC s(job, res);
        ASSERT_EQ(s.new_rc, kStatusOk) << c.name;
        const ChainRun r = s.run(res);
        EXPECT_EQ(r.rc, c.rc) << c.name;
        // The matrix is the second resource, so the last state is 2 for the refused sizes as well.
        // The refusal therefore comes while the matrix is read, not at a later step.
        EXPECT_EQ(r.steps.back(), 2) << c.name;
        if (c.rc == kStatusOk) {
            EXPECT_EQ(s.ht->b.dm.width, c.w) << c.name;
        }
    }
}

TEST(OmvoSetupC, DitherHeaderCheck) {
    const Bytes good = res::WriteDitherMask(ditherRes());
    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
        int32_t inks;
        int32_t rc;
    };
    // Each row overwrites one byte of a good resource. The first two write back the byte already
    // there, so they test the unchanged header. Form 1 depends on the ink count: it passes for
    // seven inks and fails for eight.
    const Case cases[] = {
        {"form 2, layout 0, eight inks", 0, good[0], 8, kStatusOk},
        {"form 2, layout 0, seven inks", 0, good[0], 7, kStatusOk},
        {"a tag byte off", 5, 0x00, 8, kStatusBadResource},
        {"format 2", 8, 2, 8, kStatusBadResource},
        {"form 1 for eight inks", 9, 1, 8, kStatusBadResource},
        {"form 1 for seven inks", 9, 1, 7, kStatusOk},
        {"form 3", 9, 3, 6, kStatusBadResource},
        {"form 2, layout 1", 25, 1, 8, kStatusBadResource},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        b[c.at] = c.value;
        EXPECT_EQ(check_dither_mask_resource(b.data(), b.size(), c.inks), c.rc) << c.name;
    }
    // With 25 bytes the last readable offset is 24, so the layout byte at offset 25, altered in
    // the last row above, is cut off.
    EXPECT_EQ(check_dither_mask_resource(good.data(), 25, 8), kStatusBadResource);
}

// The generator restarts from the fixed seed when the matrix is read, at every page set-up from
// outside values and at every page end; the page end also clears the error buffer.
TEST(OmvoSetupC, GeneratorRestartsEveryPage) {
    OmvoJob job;
    SetUpC s(job, resources());
    ASSERT_EQ(s.new_rc, kStatusOk);
    // Making the object does not seed the generator; the seed is there only after the pull has
    // read the matrix.
    EXPECT_TRUE(sameState(s.ht->rand, {0, 0, 0, 0}));
    ASSERT_EQ(s.run(resources()).rc, kStatusOk);
    EXPECT_TRUE(sameState(s.ht->rand, pd::kMpsSeed));

    // Each call advances the object's own generator by six words, so two calls agree only if the
    // generator was restarted between them.
    const auto draws = [&] {
        std::vector<uint32_t> v;
        for (int i = 0; i < 6; ++i) {
            v.push_back(omvo_get_rand(&s.ht->rand));
        }
        return v;
    };
    const std::vector<uint32_t> page1 = draws();
    // Rules out a generator that repeats one value, for which the later comparisons with `page1`
    // would prove nothing.
    EXPECT_NE(page1[0], page1[1]);
    s.ht->b.ebuf[3] = 77;
    ASSERT_EQ(OmvoHalftonePageEnd(s.ht), kStatusOk);
    EXPECT_EQ(s.ht->b.ebuf[3], 0);
    EXPECT_EQ(draws(), page1);

    // These six words are thrown away. With the six just compared, the generator is now twelve
    // words past the seed, so finding the seed again below must be the work of the page set-up.
    draws();
    ASSERT_EQ(omvo_set_data_from_other_param(s.ht, 1440, 720, 0, 0, kWidth, 1, 9), kStatusOk);
    EXPECT_TRUE(sameState(s.ht->rand, pd::kMpsSeed));
    // 1440 by 720 is a ratio of two to one, which selects dot mode 2x1. The threshold table must
    // follow: level 9 is 920 for two bits, where the one-bit table has 600.
    EXPECT_EQ(s.ht->b.dot_mode, genB::OMVO_D_MODE2x1);
    EXPECT_EQ(s.ht->b.thresh[9], 920); // the 2x1 two-bit table
    EXPECT_EQ(draws(), page1);
    EXPECT_EQ(OmvoHalftonePageEnd(nullptr), kStatusBadArgument);
}

TEST(OmvoSetupC, PageSetUpKeepsDotModeFour) {
    OmvoJob job;
    SetUpC s(job, resources());
    ASSERT_EQ(s.run(resources()).rc, kStatusOk);
    // A marker that any rewrite of the table would replace. The set-up below passes 720 by 1080, a
    // ratio that fits none of the modes 1x1, 2x1, 4x1 and 1x2.
    s.ht->b.thresh[5] = -3;
    ASSERT_EQ(omvo_set_data_from_other_param(s.ht, 720, 360 * 3, 0, 0, kWidth, 1, 9), kStatusOk);
    EXPECT_EQ(s.ht->b.dot_mode, genB::OMVO_D_MODE_OTHER);
    EXPECT_EQ(s.ht->b.thresh[5], -3); // mode 4 leaves the table
}

// Thresholds of every dot mode at levels around the tables' drops.
TEST(OmvoSetupC, ColourAdaptedThresholds) {
    struct Case {
        const char* name;
        int32_t mode, bits;
        std::array<int32_t, 7> at; // levels 0, 2, 9, 12, 13, 100, 255
    };
    // The sampled levels lie on both sides of the drops: 1x1 rises to 1016 at level 12 and falls
    // to 680 at 13, while two-bit 2x1 is already down from 920 at level 9 to 776 at 12. Bit depth
    // makes no difference at these levels for 1x1. For 2x1 it changes levels 9, 12 and 13 only.
    const Case cases[] = {
        {"1x1", genB::OMVO_D_MODE1x1, 2, {356, 474, 848, 1016, 680, 1312, 2568}},
        {"1x1, one bit", genB::OMVO_D_MODE1x1, 1, {356, 474, 848, 1016, 680, 1312, 2568}},
        {"2x1, one bit", genB::OMVO_D_MODE2x1, 1, {280, 400, 600, 648, 664, 1352, 2560}},
        {"2x1, two bits", genB::OMVO_D_MODE2x1, 2, {280, 400, 920, 776, 728, 1352, 2560}},
        {"4x1", genB::OMVO_D_MODE4x1, 2, {192, 318, 816, 984, 1040, 1364, 2580}},
        {"1x2", genB::OMVO_D_MODE1x2, 2, {480, 600, 1131, 702, 727, 1360, 2600}},
    };
    static constexpr int32_t kLevels[7] = {0, 2, 9, 12, 13, 100, 255};
    for (const Case& c : cases) {
        int32_t t[256] = {};
        omvo_set_color_adapted_thresh(c.mode, c.bits, t);
        for (size_t k = 0; k < 7; ++k) {
            EXPECT_EQ(t[kLevels[k]], c.at[k]) << c.name << " level " << kLevels[k];
        }
    }
    // Three bits per dot has no 2x1 table, so the function must return without writing; the 5 at
    // level 9 shows that it did.
    int32_t untouched[256] = {};
    untouched[9] = 5;
    omvo_set_color_adapted_thresh(genB::OMVO_D_MODE2x1, 3, untouched);
    EXPECT_EQ(untouched[9], 5);
}

// --- Dot-size id configuration (state 2) ------------------------------------------------------

genB::OMVO_SMB_ID_RC_INFO_STRCT_tag jobBlock() {
    genB::OMVO_SMB_ID_RC_INFO_STRCT_tag info{};
    // The output type and the ink set text are the keys that a kind 3 record is compared with; a
    // record for other keys is skipped without an error. The media name below must occur in the
    // kind 4 list, or the configuration is refused.
    info.output_type = 9;
    // Three bytes, so the terminating zero is copied along with the two characters.
    std::memcpy(info.ink_set, "PK", 3);
    std::memcpy(info.micro, "M1", 3);
    // Must equal the product of the configuration's three dimensions, here 2 x 1 x 3.
    info.raw_count = 6;
    info.new_ink_id = 1;
    info.next_rc = kInkIdRes;
    info.entry_count = -7; // not yet set by the configuration
    for (int32_t k = 0; k < 128; ++k) {
        // The values run 10, 20, 30 and so on, so a value found in the finished table tells which
        // raw index it came from: 60 is index 5.
        info.raw_ids[k] = 10 * (k + 1);
    }
    return info;
}

// The configuration around `middle`: dimensions 2 x 1 x 3, roles {2, 0, 1}, components
// {0, 1, 2} first, the media list and the end record last.
Bytes config(std::vector<res::ConfigRecord> middle, bool end = true) {
    std::vector<res::ConfigRecord> r = {res::ConfigSizes(2, 1, 3), {1, {2, 0, 1}}, {2, {0, 1, 2}}};
    // Records in `middle` come after valid ones of kinds 0 to 2, so a bad record of such a kind is
    // a second one. It is still checked, and a second size record of 2 x 2 x 3 makes the expected
    // count 12 instead of 6.
    r.insert(r.end(), middle.begin(), middle.end());
    r.push_back(res::ConfigModes({{"M0", 1}, {"M1", 0}}));
    // The end record can be left out; one of the cases shows that the reader accepts its absence.
    if (end) {
        r.push_back(res::ConfigEnd());
    }
    return res::WriteConfigV1(r);
}

TEST(OmvoSetupC, DsdidConfigurationKinds) {
    using Info = genB::OMVO_SMB_ID_RC_INFO_STRCT_tag;
    using Check = std::function<void(const Info&)>;
    const Check none = [](const Info&) {};
    struct Case {
        const char* name;
        Bytes res;
        int32_t rc;
        Check check;
    };
    // Two entries, each a code followed by its rows; the argument before the list gives the rows
    // per entry, here one. Code 4 therefore has the single row 1.
    const res::ConfigRecord inks = res::ConfigInks(9, "", 1, {{1, 0}, {4, 1}});
    std::vector<std::vector<uint8_t>> inks33(33, std::vector<uint8_t>{1, 0});
    const Case cases[] = {
        {"every kind", config({inks}), kStatusOk,
         [](const Info& i) {
             EXPECT_EQ(i.dim[0], 2);
             EXPECT_EQ(i.dim[2], 3);
             EXPECT_EQ(i.axis[0], 2);
             EXPECT_EQ(i.chan[2], 2);
             EXPECT_EQ(i.entry_count, 2);
             EXPECT_EQ(i.entries[1].code, 4);
             EXPECT_EQ(i.entries[1].id_b, 1); // one row serves as both
             // The media list that config() adds pairs the block's name M1 with 0 and M0 with 1.
             EXPECT_EQ(i.id_table_sel, 0);
             // Roles {2, 0, 1}: rows innermost, then media, components outermost.
             EXPECT_EQ(i.id_table[0][1][0], 20);
             // With two rows and one medium the raw index is row + 2 x component, and the table is
             // indexed by medium, row, component. Row 0 of component 1 is index 2, value 30; row 1
             // of component 2 is index 1 + 2 x 2 = 5, value 60.
             EXPECT_EQ(i.id_table[0][0][1], 30);
             EXPECT_EQ(i.id_table[0][1][2], 60);
         }},
        {"no end record", config({inks}, false), kStatusOk, none},
        {"kind 0 of length 8", config({{0, {1, 2, 1, 3, 0}}}), kStatusBadResource, none},
        {"kind 0 whose byte 3 is 2", config({{0, {2, 2, 1, 3}}}), kStatusBadResource, none},
        {"kind 1 of length 7", config({{1, {2, 0, 1, 0}}}), kStatusBadResource, none},
        {"kind 1 with role 3", config({{1, {3, 0, 1}}}), kStatusBadResource, none},
        {"kind 2 of length 5", config({{2, {0, 1}}}), kStatusBadResource, none},
        {"kind 3 for another key byte", config({res::ConfigInks(3, "", 1, {{1, 0}})}), kStatusOk,
         [](const Info& i) { EXPECT_EQ(i.entry_count, -7); }},
        {"kind 3 for another key text", config({res::ConfigInks(9, "MK", 1, {{1, 0}})}), kStatusOk,
         [](const Info& i) { EXPECT_EQ(i.entry_count, -7); }},
        {"kind 3 for the block's key text", config({res::ConfigInks(9, "PK", 2, {{1, 0, 1}})}),
         kStatusOk,
         [](const Info& i) {
             // The entry {1, 0, 1} is code 1 with rows 0 and 1, so `id_b` comes from the second
             // row here and is not a copy of the first.
             EXPECT_EQ(i.entry_count, 1);
             EXPECT_EQ(i.entries[0].id_b, 1);
         }},
        {"kind 3 with three rows an entry", config({res::ConfigInks(9, "", 3, {{5, 1, 0, 31}})}),
         kStatusOk,
         [](const Info& i) {
             // The first two rows land in `id_a` and `id_b`. The third still has to be in range:
             // 31 passes here and 32 is refused in the next case.
             EXPECT_EQ(i.entry_count, 1);
             EXPECT_EQ(i.entries[0].code, 5);
             EXPECT_EQ(i.entries[0].id_a, 1);
             EXPECT_EQ(i.entries[0].id_b, 0);
         }},
        {"kind 3 with a third row of 32", config({res::ConfigInks(9, "", 3, {{5, 1, 0, 32}})}),
         kStatusBadResource, none},
        {"kind 3 with a row of 32", config({res::ConfigInks(9, "", 1, {{1, 32}})}),
         kStatusBadResource, none},
        {"kind 3 with no rows", config({res::ConfigInks(9, "", 0, {{1}})}), kStatusBadResource,
         none},
        {"kind 3 with 33 entries", config({res::ConfigInks(9, "", 1, inks33)}), kStatusBadResource,
         none},
        {"kind 4 without the block's media name",
         res::WriteConfigV1({res::ConfigSizes(2, 1, 3),
                             {1, {2, 0, 1}},
                             {2, {0, 1, 2}},
                             res::ConfigModes({{"M0", 1}}),
                             res::ConfigEnd()}),
         kStatusBadResource, none},
        {"kind 4 with seven names",
         res::WriteConfigV1(
             {res::ConfigSizes(2, 1, 3),
              {1, {2, 0, 1}},
              {2, {0, 1, 2}},
              res::ConfigModes(
                  {{"A", 1}, {"B", 1}, {"C", 1}, {"D", 1}, {"E", 1}, {"F", 1}, {"M1", 0}}),
              res::ConfigEnd()}),
         kStatusBadResource, none},
        {"kind 255 before the last record", config({res::ConfigEnd()}), kStatusBadResource, none},
        {"kind 5", config({{5, {0, 0, 0}}}), kStatusBadResource, none},
        {"value count not d0 x d1 x d2", config({res::ConfigSizes(2, 2, 3)}), kStatusBadResource,
         none},
    };
    for (const Case& c : cases) {
        OmvoJob job;
        SetUpC s(job, resources());
        ASSERT_EQ(s.new_rc, kStatusOk) << c.name;
        // Puts the object straight into the configuration state with a prepared block, so one call
        // reads the configuration alone, without the dot-size and dither resources before it.
        s.ht->b.rc_step = OmvoRcState::kDsdidConfig;
        s.ht->b.smb_id_info = jobBlock();
        int32_t next = -2;
        EXPECT_EQ(omvo_halftone_set_reource(s.ht, c.res.data(), c.res.size(), &next), c.rc)
            << c.name;
        // Checked for refused configurations too, since the state moves on regardless of the
        // result.
        EXPECT_EQ(s.ht->b.rc_step, OmvoRcState::kNewInkId) << c.name;
        if (c.rc == kStatusOk) {
            // The number to ask for next is the block's `next_rc`; it is looked at only after
            // success.
            EXPECT_EQ(next, kInkIdRes) << c.name;
            c.check(s.ht->b.smb_id_info);
        }
    }
}

// Generation B's configuration allows one or two rows an entry; generation C any number.
TEST(OmvoSetupC, EntriesOfMoreThanTwoRowsAreGenerationCs) {
    const Bytes res = config({res::ConfigInks(9, "", 3, {{5, 1, 0, 2}})});
    genB::OMVO_SMB_ID_RC_INFO_STRCT_tag b = jobBlock();
    EXPECT_EQ(genB::omvo_read_dsdid_config(res.data(), res.size(), &b), kStatusBadResource);
    // A fresh block, so nothing the refused read may have stored can influence this one. Both
    // calls use the same reader, and only the last argument admits three rows.
    genB::OMVO_SMB_ID_RC_INFO_STRCT_tag c = jobBlock();
    EXPECT_EQ(
        genB::omvo_read_dsdid_config(res.data(), res.size(), &c, genB::OmvoIdsPerEntry::kOneOrMore),
        kStatusOk);
}

// --- Stored halftone data -----------------------------------------------------------------------

TEST(OmvoSetupC, StoredLevelTablesByType) {
    // Sample records of 512 levels in 16-bit words, low byte first. Level i of `singles` holds i
    // itself, so level 300 is stored as 44 and 1, 44 + 256. Every level of `triples` holds the
    // words 1, 2, 3, whose high bytes stay zero from the vector's initialisation.
    std::vector<uint8_t> singles(512 * 2), triples(512 * 6);
    for (size_t i = 0; i < 512; ++i) {
        singles[2 * i] = static_cast<uint8_t>(i & 0xFF);
        singles[2 * i + 1] = static_cast<uint8_t>(i >> 8);
        for (size_t k = 0; k < 3; ++k) {
            triples[6 * i + 2 * k] = static_cast<uint8_t>(k + 1);
        }
    }
    struct Case {
        const char* name;
        int32_t type;
        int32_t rc;
        int32_t bits;
    };
    // The refusals differ in what they leave behind: types 0, 2 and 4 set the bits per dot to -1,
    // while type 5 is turned down with the earlier value, -5, untouched.
    const Case cases[] = {
        {"type 1: one bit", 1, kStatusOk, 1},  {"type 3: two bits", 3, kStatusOk, 2},
        {"type 0", 0, kStatusBadArgument, -1}, {"type 2", 2, kStatusBadArgument, -1},
        {"type 4", 4, kStatusBadArgument, -1}, {"type 5", 5, kStatusBadArgument, -5},
    };
    for (const Case& c : cases) {
        OmvoJob job;
        SetUpC s(job, resources());
        ASSERT_EQ(s.new_rc, kStatusOk) << c.name;
        s.ht->b.bit_per_dot = -5;
        std::vector<genB::SlutSml> sml(3);
        for (auto& r : sml) {
            r.size_num = c.type;
            r.rows = 512;
            r.data = c.type == 3 ? triples.data() : singles.data();
        }
        EXPECT_EQ(omvo_set_smb_from_e3data(s.ht, sml.data(), 3), c.rc) << c.name;
        EXPECT_EQ(s.ht->b.bit_per_dot, c.bits) << c.name;
        if (c.type == 1) {
            // A one-word record fills `b` only. After cumulation `s` therefore equals that single
            // count, which is why the entry at 128 x 300 = 38400 holds 300 in `s`.
            EXPECT_EQ(s.ht->b.smb512[2][1][300].b, 300) << c.name;
            EXPECT_EQ(s.ht->b.smb512[2][1][300].s, 0) << c.name;
            // Entry 128 k is level k, cumulated; the 1-bit table follows the 256-level one.
            EXPECT_EQ(s.ht->b.smb65535[1][1][128 * 300].s, 300) << c.name;
            EXPECT_EQ(s.ht->b.smb1bit[1][1][200], s.ht->b.smb256[1][1][200].b) << c.name;
        }
        if (c.type == 3) {
            // Cumulated, `s` is the sum of all three words, 6, and `m` leaves out the first, 5.
            // Slot 0 is looked at here; only slots 0 to 2 were given.
            EXPECT_EQ(s.ht->b.smb65535[0][1][128 * 7].s, 1 + 2 + 3) << c.name;
            EXPECT_EQ(s.ht->b.smb65535[0][1][128 * 7].m, 2 + 3) << c.name;
            EXPECT_EQ(s.ht->b.smb65535[3][1][128 * 7].s, 0) << c.name; // slot 3 not given
        }
    }
    OmvoJob job;
    SetUpC s(job, resources());
    std::vector<genB::SlutSml> mixed(2, genB::SlutSml{0, 1, {}, singles.data(), 512});
    // Types 1 and 3 are each accepted above, but not together in one call: the bits per dot are a
    // single value for the whole object.
    mixed[1].size_num = 3;
    EXPECT_EQ(omvo_set_smb_from_e3data(s.ht, mixed.data(), 2), kStatusBadArgument);
    mixed[1] = {0, 1, {}, singles.data(), 256};
    EXPECT_EQ(omvo_set_smb_from_e3data(s.ht, mixed.data(), 2), kStatusBadArgument);
    // The vector has two records, so a count of 10 must be refused before a third is read.
    EXPECT_EQ(omvo_set_smb_from_e3data(s.ht, mixed.data(), 10), kStatusBadArgument);
}

// --- Small readers -------------------------------------------------------------------------------

TEST(OmvoSetupC, SingleDigitTags) {
    struct Case {
        const char* line;
        const char* name;
        int32_t rc;
        int32_t value;
    };
    // 127 zeros and a 7 make 128 digits, and the next string has 129. Both are refused although
    // their value is only 7, so the limit is on length. The strings are named locals because the
    // table keeps their c_str() pointers.
    const std::string long_value = "<id_row=" + std::string(127, '0') + "7>";
    const std::string too_long = "<id_row=" + std::string(128, '0') + "7>";
    // The tag needs its opening bracket, the exact name, an equals sign, digits only and a closing
    // bracket; text after that bracket is ignored. An empty value reads as 0, a minus sign is
    // refused, and 2147483647, the largest int32_t, is the last value that fits.
    const Case cases[] = {
        {"<ink_num=8>", "ink_num", kStatusOk, 8},
        {"<ink_num=8a>", "ink_num", kStatusBadResource, -999},
        {"<ink_num=>", "ink_num", kStatusOk, 0},
        {"<ink_num=12>", "ink_num", kStatusOk, 12},
        {"<ink_num=12> trailing", "ink_num", kStatusOk, 12},
        {"<ink_num=12", "ink_num", kStatusBadResource, -999},
        {"<id_row=3>", "ink_num", kStatusBadResource, -999},
        {"ink_num=3>", "ink_num", kStatusBadResource, -999},
        {"<ink_num 3>", "ink_num", kStatusBadResource, -999},
        {"<ink_num=-3>", "ink_num", kStatusBadResource, -999},
        {"<default_nc_range=2147483647>", "default_nc_range", kStatusOk, 2147483647},
        {"<default_nc_range=2147483648>", "default_nc_range", kStatusBadResource, -999},
        {long_value.c_str(), "id_row", kStatusBadResource, -999},
        {too_long.c_str(), "id_row", kStatusBadResource, -999},
        {"<id_row=00000000000000000000000000000000000000000000000000000000000000000009>", "id_row",
         kStatusOk, 9},
    };
    for (const Case& c : cases) {
        // Starts at a value that no row expects, so it shows that the reader writes the output on
        // failure too, with -999.
        int32_t v = 5;
        EXPECT_EQ(get_sigle_digit(c.line, c.name, &v), c.rc) << c.line;
        EXPECT_EQ(v, c.value) << c.line;
    }
}

TEST(OmvoSetupC, InputStepRows) {
    struct Case {
        int32_t mask;
        std::array<int32_t, 9> row;
    };
    // The steps in use come first and -1 fills the rest. Even mask 15, with eight steps, keeps a
    // closing -1 in the ninth place, and masks 4 and 16 give a row of -1 only.
    const Case cases[] = {
        {0, {2, 2, 2, 2, -1, -1, -1, -1, -1}},     {1, {1, 1, 1, 1, -1, -1, -1, -1, -1}},
        {2, {0, 1, 1, -1, -1, -1, -1, -1, -1}},    {3, {0, 1, 0, 1, -1, -1, -1, -1, -1}},
        {7, {0, 0, 0, 1, -1, -1, -1, -1, -1}},     {15, {0, 0, 0, 0, 0, 0, 0, 1, -1}},
        {4, {-1, -1, -1, -1, -1, -1, -1, -1, -1}}, {16, {-1, -1, -1, -1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        std::array<int32_t, 9> row{};
        // No expected row contains 99, so any entry the function failed to write would show.
        row.fill(99);
        omvo_get_input_step(c.mask, row.data());
        EXPECT_EQ(row, c.row) << c.mask;
    }
}

TEST(OmvoSetupC, ObjectMadeOnlyFromOneMonochromeLut) {
    OmvoJob job;
    SetUpC s(job, resources());
    ASSERT_EQ(s.new_rc, kStatusOk);
    EXPECT_EQ(s.first, kSmbRes);
    void* two[2] = {genB::OmvoCmGetLut(s.cm), genB::OmvoCmGetLut(s.cm)};
    // A deliberately non-null pointer that is not dereferenced here; finding it null afterwards
    // proves that the refused call cleared it.
    OMVO_HT_STRUCT_tag* other = reinterpret_cast<OMVO_HT_STRUCT_tag*>(&job);
    int32_t next = -2;
    EXPECT_EQ(OmvoHalftoneNew(&job.ht, two, nullptr, &next, &other), kStatusBadResource);
    EXPECT_EQ(other, nullptr);
    // Changed in a copy, so `job.ht` stays valid for the last call, where the null output pointer
    // is then the only thing wrong.
    HT_INFO bad = job.ht;
    bad.word[pd::kHtOutputType] = 4;
    void* one[2] = {genB::OmvoCmGetLut(s.cm), nullptr};
    EXPECT_EQ(OmvoHalftoneNew(&bad, one, nullptr, &next, &other), kStatusBadArgument);
    EXPECT_EQ(
        OmvoHalftoneNew(&job.ht, one, nullptr, &next, static_cast<OMVO_HT_STRUCT_tag**>(nullptr)),
        kStatusBadArgument);
}

} // namespace
} // namespace hl::genC
