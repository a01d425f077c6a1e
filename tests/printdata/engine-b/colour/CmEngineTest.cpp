// The colour engine's resource pull and its whole-table adjustments, driven by a synthetic
// resource set from the resource writer.
#include "CmTestSupport.h"
#include "engine-b/EngineHandles.h"
#include "reswriter/DotSizeWriter.h"
#include "reswriter/PackWriter.h"

#include <cstring>
#include <utility>

namespace hl::genB::test {
namespace {

using res::Bytes;
using res::WriteLutIdText;

// Resource set of a row that names every optional resource.
struct FullSet {
    // Maps resource numbers to their bytes. The member is public, so a test can add optional
    // resources or damage one after construction.
    std::map<int32_t, std::vector<uint8_t>> res;
    FullSet(const res::LutIdText& t, const std::vector<uint8_t>& main_lut) {
        const std::string s = WriteLutIdText(t);
        // Number 0 holds the row text, the first resource an engine asks for. The three bytes
        // under 2500 and the single byte under 991 are enough for FakeStage. A test that runs the
        // real dot-size stage has to supply a properly written 2500 instead.
        res[0] = {s.begin(), s.end()};
        res[2001] = main_lut;
        res[2500] = {1, 2, 3};
        res[991] = {9};
    }
};

// Starts from the row without optional ids and fills in all four. The custom number is a base to
// which the option's offset is added: 2100 with offset 5 is asked for as 2105. The other three are
// asked for exactly as written.
res::LutIdText fullRowText() {
    res::LutIdText t = oneRowText();
    t.rows[0].custom_lut_res = 2100;
    t.rows[0].add_lut_res = 2200;
    t.rows[0].matrix_res = 2300;
    t.rows[0].src_profile_res = 2400;
    return t;
}

// The point count and the grid must agree, so both come from the same n.
res::SourceProfile identityProfile(int32_t n = 9) {
    res::SourceProfile p;
    p.points = n;
    p.grid = res::IdentityProfileGrid(n);
    return p;
}

TEST_F(CmEngineTest, PullAsksForTheDocumentedSequenceAndEndsAtMinusOne) {
    m_options.add<uint8_t>(kTagCustomLutSwitch, 1);
    m_options.add<uint8_t>(kTagCustomLutKind, 2); // second custom offset: 5
    create();
    res::Lut2 lut = identityLut2();
    lut.space = {16384, 0, 0, 0, 16384, 0, 0, 0, 16384};
    FullSet set(fullRowText(), res::WriteLut2(lut));
    set.res[2105] = res::WriteAddLut(res::IdentityRgbGrid(5));
    set.res[2200] = res::WriteAddLut(res::IdentityRgbGrid(3));
    set.res[2300] = res::WriteMatrix({4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, 100);
    set.res[2400] = res::WriteSourceProfile(identityProfile());
    // Records the numbers in the order the engine asks for them. The map is sorted by number, so
    // its own order says nothing about the sequence.
    std::vector<int32_t> asked;
    ASSERT_EQ(pull(set.res, &asked), 0);
    EXPECT_EQ(asked, (std::vector<int32_t>{0, 2105, 2200, 2300, 2400, 2001, 2500, 991, -1}));
    LUT_STRUCT* lut_out = OrgCmGetLut(m_cm);
    ASSERT_NE(lut_out, nullptr);
    EXPECT_EQ(lut_out->lut_id, 2001);
    EXPECT_EQ(lut_out->smb_ids[0], 2500);
    EXPECT_EQ(lut_out->rebuilt, 1);
    EXPECT_EQ(lut_out->rebuilt_grid_count, 32);
    // Index 31 is the last of the 32 grid points, which must reach the top level 255.
    EXPECT_EQ(lut_out->rebuilt_grid[31], 255);
    EXPECT_EQ(FakeStage::calib_deleted, 1);
    EXPECT_EQ(m_cm->lut_base, 2000);
}

// The front end's pull through the handle layer with the engine's own dot-size stage: every
// resource packed by the writer, the main table (of either format) stored plane by plane. The
// finished table equals the one made from the same resources unpacked.
TEST_F(CmEngineTest, HandleLayerPullOverPackedResourcesOfBothLutFormats) {
    m_options.add<uint8_t>(kTagCustomLutSwitch, 1);
    m_options.add<uint8_t>(kTagCustomLutKind, 2); // second custom offset: 5
    m_ht.word[kHtBitsPerDot] = 2;
    res::Lut1 lut1;
    lut1.grid = res::NearIdentityGrid(5, 4);
    lut1.neutral_black = {200, 150, 100, 50, 0};
    res::Lut2 lut2;
    lut2.grid = res::NearIdentityGrid(5, 4);
    lut2.ink_codes = {1, 2, 3, 0};
    for (const Bytes& main_lut : {res::WriteLut1(lut1), res::WriteLut2(lut2)}) {
        SCOPED_TRACE(main_lut[15] == '5' ? "format 2" : "format 1");
        // The options were added before the loop and 2105 is expected in both rounds, so this
        // relies on SetUp leaving m_options alone.
        SetUp();
        // No stage is passed to CmNew, while the engine made by create() further down takes
        // m_stage. Both must run the same stage for their tables to be comparable.
        m_stage = DotSizeStage();
        res::LutIdText t = fullRowText();
        // Same value as written to kHtBitsPerDot before the loop.
        t.rows[0].out_bit = 2;
        const std::string text = WriteLutIdText(t);
        std::map<int32_t, Bytes> plain;
        plain[0] = {text.begin(), text.end()};
        plain[2105] = res::WriteAddLut(res::IdentityRgbGrid(5));
        plain[2200] = res::WriteAddLut(res::IdentityRgbGrid(3));
        plain[2300] = res::WriteMatrix({4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, 100);
        plain[2400] = res::WriteSourceProfile(identityProfile());
        plain[2001] = main_lut;
        // The real stage parses this resource, so it is a complete one from the writer. The set
        // has no 991: a request for it would fail the lookup in the pull loop.
        plain[2500] = res::WriteSmbV3(res::RampTable({1, 2, 3}, {1, 2, 3}), 16, 4, 0);
        std::map<int32_t, Bytes> packed;
        for (const auto& [number, bytes] : plain) {
            packed[number] =
                res::PackResource(bytes, number == 2001 ? res::PackLayout::ColourTablePlanes
                                                        : res::PackLayout::Plain);
            ASSERT_FALSE(packed[number].empty()) << number;
        }
        EXPECT_EQ(packed[2001][7], 0xBA);

        // CmNew is called directly here, so the option list has to be attached by hand.
        m_cmm.options = m_options.list();
        // Neither a resource number nor the end mark -1. If CmNew left it untouched, the first
        // lookup would fail instead of the loop ending quietly.
        int32_t next = -5;
        void* handle = nullptr;
        ASSERT_EQ(CmNew(&m_cmm, &m_ht, nullptr, &next, &handle), kStatusOk);
        std::vector<int32_t> asked;
        // Seven resources are expected. The limit of 20 stops an engine that keeps asking for
        // something the set contains and never reaches -1.
        while (next != -1 && asked.size() < 20) {
            asked.push_back(next);
            const auto it = packed.find(next);
            ASSERT_NE(it, packed.end()) << next;
            // Each call consumes one resource and overwrites next with the following number, so
            // the message takes the current number from asked.
            ASSERT_EQ(CmSetResource(handle, it->second.data(), it->second.size(), &next), 0)
                << asked.back();
        }
        // The loop stops before recording the end mark, so it is added here to make the list
        // comparable with those from pull().
        asked.push_back(next);
        EXPECT_EQ(asked, (std::vector<int32_t>{0, 2105, 2200, 2300, 2400, 2001, 2500, -1}));
        const CM_LUT_REF* ref = CmGetLut(handle);
        ASSERT_NE(ref, nullptr);
        const auto* via_layer = static_cast<const LUT_STRUCT*>(ref->lut);
        ASSERT_NE(via_layer, nullptr);
        EXPECT_EQ(via_layer->lut_id, 2001);
        EXPECT_EQ(via_layer->rebuilt, 1);

        create();
        ASSERT_EQ(pull(plain, nullptr), 0);
        const LUT_STRUCT* direct = OrgCmGetLut(m_cm);
        // The output count and the grid size decide how many bytes are compared below, so a
        // mismatch must stop the test before memcmp could read past the smaller table.
        ASSERT_EQ(via_layer->outputs, direct->outputs);
        ASSERT_EQ(via_layer->grid_r, direct->grid_r);
        const size_t grid = size_t(direct->outputs) * direct->grid_r * direct->grid_g *
                            direct->grid_b * direct->grid_k;
        EXPECT_EQ(0, std::memcmp(via_layer->data, direct->data, grid));
        EXPECT_EQ(0, std::memcmp(via_layer->rebuilt_grid, direct->rebuilt_grid,
                                 sizeof direct->rebuilt_grid));
        // Deleted last, because via_layer still refers to this engine's table during the
        // comparisons.
        EXPECT_EQ(CmDelete(handle), kStatusOk);
    }
}

TEST_F(CmEngineTest, RowWithoutOptionalIdsAsksForMainLutThenDotSizeOnly) {
    // With no calibration pulls FakeStage does not ask for 991, although the set contains it. The
    // value is static and later tests expect 991 again, so they depend on it being restored
    // between tests.
    FakeStage::calib_pulls = 0;
    create();
    FullSet set(oneRowText(), res::WriteLut2(identityLut2()));
    std::vector<int32_t> asked;
    ASSERT_EQ(pull(set.res, &asked), 0);
    EXPECT_EQ(asked, (std::vector<int32_t>{0, 2001, 2500, -1}));
}

TEST_F(CmEngineTest, CustomBaseWithoutOptionTagsIsSkipped) {
    FakeStage::calib_pulls = 0;
    create();
    res::LutIdText t = oneRowText();
    t.rows[0].custom_lut_res = 2100;
    FullSet set(t, res::WriteLut2(identityLut2()));
    std::vector<int32_t> asked;
    ASSERT_EQ(pull(set.res, &asked), 0);
    EXPECT_EQ(asked, (std::vector<int32_t>{0, 2001, 2500, -1}));
    // The base 2100 from the row does not survive in the engine: without the option tags it
    // becomes -1, so no custom table is asked for.
    EXPECT_EQ(m_cm->custom_lut_res, -1);
}

// An engine calls the dot-size stage it was made with, whatever stage the engines made after it
// carry: one with a calibration module asks for the calibration resource, one without ends at
// the dot sizes, and making the second does not change the first.
TEST_F(CmEngineTest, EachEngineCallsTheStageItWasMadeWith) {
    const FullSet set(oneRowText(), res::WriteLut2(identityLut2()));
    create(); // FakeStage: its calibration asks for resource 991
    // create() stores its engine in m_cm. Taking the first one out beforehand keeps it from being
    // overwritten and lost.
    CM_STRUCT* calibrating = std::exchange(m_cm, nullptr);
    // Changes the fixture's stage while the first engine already exists. If that engine still
    // looked at m_stage, its pull below would no longer ask for 991.
    m_stage.CalibNew = nullptr; // no calibration module
    create();
    // pull() works on m_cm, so the calibrating engine goes back in and the plain one waits in a
    // local.
    CM_STRUCT* plain = std::exchange(m_cm, calibrating);
    std::vector<int32_t> asked;
    // EXPECT rather than ASSERT, because returning early here would leave the plain engine without
    // an owner.
    EXPECT_EQ(pull(set.res, &asked), 0);
    EXPECT_EQ(asked, (std::vector<int32_t>{0, 2001, 2500, 991, -1}));
    EXPECT_EQ(FakeStage::calib_deleted, 1);
    // Deleted explicitly before m_cm is given to the plain engine, since no other pointer to it
    // would remain in the fixture.
    EXPECT_EQ(OrgCmDelete(calibrating), 0);
    m_cm = plain;
    asked.clear();
    EXPECT_EQ(pull(set.res, &asked), 0);
    EXPECT_EQ(asked, (std::vector<int32_t>{0, 2001, 2500, -1}));
}

TEST_F(CmEngineTest, CalibrationRecordAnswerDecidesTheEnd) {
    struct Case {
        int answer;
        int expected_error;
        int32_t applied;
    };
    // Answer 0 applies the record and 3 makes the pull fail. Answer 7 lets the pull succeed but
    // leaves the record unapplied.
    for (const Case c : {Case{0, 0, 1}, Case{3, kStatusCalibRefused, 0}, Case{7, 0, 0}}) {
        SCOPED_TRACE(c.answer);
        // The framework calls SetUp and TearDown once around the whole body, so each round calls
        // them itself. The fixture must therefore stand a second SetUp at the start and a second
        // TearDown at the end.
        SetUp();
        FakeStage::read_calib_answer = c.answer;
        // Starts each round with an empty list, otherwise the records of earlier rounds would pile
        // up.
        m_options = Options{};
        m_options.addBytes(kTagCalibRecord, {1, 2, 3});
        create();
        FullSet set(oneRowText(), res::WriteLut2(identityLut2()));
        std::vector<int32_t> asked;
        EXPECT_EQ(pull(set.res, &asked), c.expected_error);
        // Read after a refusal too, so the table must stay reachable when the pull fails with
        // kStatusCalibRefused.
        EXPECT_EQ(OrgCmGetLut(m_cm)->calib_applied, c.applied);
        if (c.expected_error == 0) { // never asks for a calibration resource
            EXPECT_EQ(asked, (std::vector<int32_t>{0, 2001, 2500, -1}));
        }
        TearDown();
    }
}

TEST_F(CmEngineTest, InputTypeSetsThePixelLayout) {
    struct Case {
        // Stride is the number of bytes per pixel; r, g and b are byte positions inside a pixel.
        int32_t type, stride, r, g, b;
    };
    // Types 1 and 2 are three bytes wide with red first or blue first. Types 3 and 4 have the
    // colours after a leading byte, and type 7 has them before a trailing one. For type 2, the red
    // of pixel 2 lies at byte 2 * 3 + 2 = 8.
    for (const Case c : {Case{1, 3, 0, 1, 2}, Case{2, 3, 2, 1, 0}, Case{3, 4, 1, 2, 3},
                         Case{7, 4, 0, 1, 2}, Case{4, 4, 1, 2, 3}}) {
        SCOPED_TRACE(c.type);
        SetUp();
        // Must follow SetUp, which prepares the fixture anew, and precede create(), which makes
        // the engine from m_ht.
        m_ht.word[kHtInputType] = c.type;
        FakeStage::calib_pulls = 0;
        create();
        FullSet set(oneRowText(), res::WriteLut2(identityLut2()));
        ASSERT_EQ(pull(set.res, nullptr), 0);
        EXPECT_EQ(m_cm->pixel_stride, c.stride);
        EXPECT_EQ(m_cm->r_offset, c.r);
        EXPECT_EQ(m_cm->g_offset, c.g);
        EXPECT_EQ(m_cm->b_offset, c.b);
        TearDown();
    }
}

TEST_F(CmEngineTest, HalftoneId300sWithMethod3AndLowSubMethodIsRefused) {
    m_ht.word[kHtMethod] = 3;
    m_ht.word[kHtSubMethod] = 1;
    create();
    res::LutIdText t = oneRowText();
    t.rows[0].halftone = "HT_FINE";
    t.rows[0].ht_id = 350;
    FullSet set(t, res::WriteLut2(identityLut2()));
    // The conflict shows up as the result of the pull and not at creation, since the id 350
    // arrives with the row in resource 0.
    EXPECT_EQ(pull(set.res, nullptr), kStatusBadArgument);
}

TEST_F(CmEngineTest, NeutralPreviewKeepsAnIdentityTable) {
    // Target gamma equal to the table's preview gamma: the preview curves are the identity.
    m_options.add<int32_t>(kTagPreviewGamma, 150);
    FakeStage::calib_pulls = 0;
    create();
    res::Lut2 lut = identityLut2();
    FullSet set(oneRowText(), res::WriteLut2(lut));
    ASSERT_EQ(pull(set.res, nullptr), 0);
    const LUT_STRUCT* out = OrgCmGetLut(m_cm);
    ASSERT_EQ(out->outputs, 3);
    // Compares 9 * 9 * 9 nodes of 3 outputs, 2187 bytes, so a single code changed by rounding
    // fails the test.
    EXPECT_EQ(0, std::memcmp(out->data, lut.grid.data.data(), lut.grid.data.size()));
}

TEST_F(CmEngineTest, BrightnessReachesTheTable) {
    m_cmm.word[kCmmBrightness] = 50;
    // Keeps the preview curves at the identity, so that a changed code can come from the
    // brightness alone.
    m_options.add<int32_t>(kTagPreviewGamma, 150);
    FakeStage::calib_pulls = 0;
    create();
    FullSet set(oneRowText(), res::WriteLut2(identityLut2()));
    ASSERT_EQ(pull(set.res, nullptr), 0);
    const LUT_STRUCT* out = OrgCmGetLut(m_cm);
    // Node (1, 1, 1) sits at level 31: doubled below the knee.
    const uint8_t* node = out->data + ((1 * 9 + 1) * 9 + 1) * 3;
    // The node index is (1 * 9 + 1) * 9 + 1 = 91, so its first output is byte 273 of the table.
    EXPECT_EQ(node[0], 62);
}

TEST_F(CmEngineTest, ClearInkOffZeroesItsChannelOnly) {
    m_options.addBytes(kTagClearInkOff, {1});
    m_options.add<int32_t>(kTagPreviewGamma, 150);
    FakeStage::calib_pulls = 0;
    create();
    res::Lut2 lut;
    lut.grid = res::NearIdentityGrid(5, 4);
    // Code 10 in second place is what marks output 1 as the clear ink; the other tests have 2
    // there.
    lut.ink_codes = {1, 10, 3, 0};
    FullSet set(oneRowText(), res::WriteLut2(lut));
    ASSERT_EQ(pull(set.res, nullptr), 0);
    const LUT_STRUCT* out = OrgCmGetLut(m_cm);
    // Without this check a table zeroed as a whole would pass too.
    bool other_non_zero = false;
    // 5 * 5 * 5 = 125 nodes of four outputs each, so output 1 of node n is byte n * 4 + 1.
    for (int n = 0; n < 125; ++n) {
        EXPECT_EQ(out->data[n * 4 + 1], 0);
        other_non_zero = other_non_zero || out->data[n * 4] != 0;
    }
    EXPECT_TRUE(other_non_zero);
}

TEST_F(CmEngineTest, DutyFactorHalvesTheTable) {
    m_options.add<int32_t>(kTagDutyControl, 512);
    m_options.add<int32_t>(kTagPreviewGamma, 150);
    FakeStage::calib_pulls = 0;
    create();
    res::Lut2 lut = identityLut2();
    FullSet set(oneRowText(), res::WriteLut2(lut));
    ASSERT_EQ(pull(set.res, nullptr), 0);
    const LUT_STRUCT* out = OrgCmGetLut(m_cm);
    for (size_t i = 0; i < lut.grid.data.size(); ++i) {
        // The factor is 512 / 1024, and adding 512 before the shift rounds halves up: level 31
        // gives (15872 + 512) >> 10 = 16.
        ASSERT_EQ(out->data[i], (lut.grid.data[i] * 512 + 512) >> 10) << i;
    }
    EXPECT_EQ(out->data[lut.grid.data.size() - 1], 128); // white node: 255 -> 128
}

TEST_F(CmEngineTest, MonoTableOfAThreeInputTableFollowsTheBlackChannel) {
    m_options.add<int32_t>(kTagPreviewGamma, 150);
    FakeStage::calib_pulls = 0;
    create();
    FullSet set(oneRowText(), res::WriteLut2(identityLut2()));
    ASSERT_EQ(pull(set.res, nullptr), 0);
    EXPECT_EQ(m_cm->k_channel, 2);
    const LUT_STRUCT* out = OrgCmGetLut(m_cm);
    // The table has 9 nodes per axis, so most of the 256 levels fall between two nodes. Equality
    // at every level means the interpolation between nodes must be exact as well.
    for (int l = 0; l < 256; ++l) {
        ASSERT_EQ(out->mono_table[l], l); // identity table: the blue output equals the level
    }
}

TEST_F(CmEngineTest, FourInputMonoTableIsStoredReversed) {
    FakeStage::calib_pulls = 0;
    create();
    res::Lut1 l;
    l.format = 128;
    l.grid = res::NearIdentityGrid4(5, 4);
    // Black output = the black input level, so the table shows where each level lands.
    for (size_t n = 0; n < l.grid.data.size() / 4; ++n) {
        // Black is the fastest-running input axis, so n % 5 is a node's black index, and offset 3
        // is its fourth output.
        l.grid.data[n * 4 + 3] = l.grid.axis_k[n % 5];
    }
    FullSet set(oneRowText(), res::WriteLut1(l));
    ASSERT_EQ(pull(set.res, nullptr), 0);
    const LUT_STRUCT* out = OrgCmGetLut(m_cm);
    EXPECT_EQ(out->grid_k, 5);
    EXPECT_EQ(out->mono_table[255], 0); // black 0
    EXPECT_EQ(out->mono_table[0], 255); // black 255
    // Entry i belongs to black level 255 - i, so level 63 is found at index 192.
    EXPECT_EQ(out->mono_table[255 - 63], 63);
}

TEST_F(CmEngineTest, LockUnlockAndWorkSize) {
    FakeStage::calib_pulls = 0;
    create();
    const int32_t empty = OrgCmWorkSize(m_cm);
    // Before a pull the size already counts the table structure, the work block and a gray record,
    // but no grid.
    EXPECT_EQ(empty, kCmStructBytes + 2 * kAddRcBytes + kLutStructBytes + kGray16RecBytes +
                         kLutWorkBlockBytes);
    FullSet set(oneRowText(), res::WriteLut2(identityLut2()));
    ASSERT_EQ(pull(set.res, nullptr), 0);
    // 2187 bytes: three outputs at 9 nodes on each of three axes. After this pull the grid is
    // counted and the gray record no longer is.
    const int32_t grid = 3 * 9 * 9 * 9;
    EXPECT_EQ(OrgCmWorkSize(m_cm),
              kCmStructBytes + 2 * kAddRcBytes + kLutStructBytes + grid + kLutWorkBlockBytes);
    ASSERT_EQ(OrgCmUnlock(m_cm), 0);
    EXPECT_EQ(OrgCmGetLut(m_cm), nullptr);
    // Unlocking is not repeatable: a second call without a lock in between is an error.
    EXPECT_EQ(OrgCmUnlock(m_cm), kStatusUnlockFailed);
    // While unlocked, the table structure, its grid and the work block all drop out of the size.
    EXPECT_EQ(OrgCmWorkSize(m_cm), kCmStructBytes + 2 * kAddRcBytes);
    ASSERT_EQ(OrgCmLock(m_cm), 0);
    ASSERT_NE(OrgCmGetLut(m_cm), nullptr);
    // The table is fetched anew after locking instead of reusing a pointer from before the unlock.
    EXPECT_NE(OrgCmGetLut(m_cm)->data, nullptr);
}

TEST_F(CmEngineTest, NullEngineAnswers) {
    EXPECT_EQ(OrgCmGetLut(nullptr), nullptr);
    EXPECT_EQ(OrgCmWorkSize(nullptr), 0);
    // Deleting a null engine counts as success, so cleanup code needs no check of its own.
    EXPECT_EQ(OrgCmDelete(nullptr), 0);
}

TEST_F(CmEngineTest, DeletingWhileUnlockedFreesEveryBlock) {
    FakeStage::calib_pulls = 0;
    create();
    FullSet set(oneRowText(), res::WriteLut2(identityLut2()));
    ASSERT_EQ(pull(set.res, nullptr), 0);
    ASSERT_EQ(OrgCmUnlock(m_cm), 0);
    EXPECT_EQ(OrgCmDelete(m_cm), 0);
    // Cleared so that the fixture is not left with a pointer to a deleted engine.
    m_cm = nullptr;
    // The allocation records outlive the engine, so each slot can still be inspected after the
    // delete.
    for (int32_t i = 0; i < MemCkAllocCount(); ++i) {
        EXPECT_EQ(MemCkSlotAt(i)->state, kMemFreed) << "slot " << i;
    }
}

TEST_F(CmEngineTest, FailedSetUpThenDeleteReleasesEveryBlockOnce) {
    FakeStage::calib_pulls = 0;
    create();
    FullSet set(oneRowText(), res::WriteLut2(identityLut2()));
    set.res[2001].resize(40); // truncated main LUT
    // The row text was accepted before this, so the failure strikes an engine that is partly set
    // up. Deleting it remains the caller's task.
    EXPECT_EQ(pull(set.res, nullptr), kStatusBadResource);
    EXPECT_EQ(OrgCmDelete(m_cm), 0);
    m_cm = nullptr;
    for (int32_t i = 0; i < MemCkAllocCount(); ++i) {
        EXPECT_EQ(MemCkSlotAt(i)->state, kMemFreed) << "slot " << i;
    }
}

TEST_F(CmEngineTest, AllocationFailuresAtCreationLeaveNothingBehind) {
    // Fails the allocations at creation one at a time, six rounds in all, so the cleanup is
    // exercised from each stage of a half-built engine.
    for (int n = 0; n < 6; ++n) {
        SCOPED_TRACE(n);
        SetUp();
        SetUsrErr("alloc", n);
        int32_t next = -2;
        CM_STRUCT* cm = nullptr;
        // Called directly, not through create(), because the status and the untouched null result
        // are what is being tested.
        EXPECT_EQ(OrgCmNew(&m_cmm, &m_ht, nullptr, &next, &cm), kStatusAllocFailed);
        EXPECT_EQ(cm, nullptr);
        for (int32_t i = 0; i < MemCkAllocCount(); ++i) {
            const int32_t st = MemCkSlotAt(i)->state;
            // Two states are acceptable: a block that was obtained and released again, or the slot
            // whose allocation was made to fail.
            EXPECT_TRUE(st == kMemFreed || st == kMemAllocated) << "slot " << i;
            if (st == kMemAllocated) { // the injected slot never got a block
                EXPECT_EQ(MemCkSlotAt(i)->block, nullptr);
            }
        }
        // The injected error would otherwise stay armed for the next round or the next test.
        SetUsrErr("clear", 0);
    }
}

TEST_F(CmEngineTest, CreationCorrections) {
    struct Case {
        int32_t method, sub_mode, mode, input;
        int32_t want_method, want_mode, want_doc;
    };
    // Method 0 becomes 3 and mode 0 becomes 2 with document type 4, but sub-mode 1 keeps mode 0
    // with the same type. Sub-mode 4 turns mode 2 into 0. Mode 3 survives with input type 1 and
    // falls back to 0 with input type 0.
    for (const Case c :
         {Case{0, 0, 0, 1, 3, 2, 4}, Case{1, 1, 0, 1, 1, 0, 4}, Case{1, 4, 2, 1, 1, 0, 0},
          Case{1, 0, 3, 0, 1, 0, 0}, Case{1, 0, 3, 1, 1, 3, 3}}) {
        SetUp();
        m_cmm.word[kCmmColourSubMode] = c.sub_mode;
        m_cmm.word[kCmmColourMode] = c.mode;
        m_ht.word[kHtMethod] = c.method;
        m_ht.word[kHtInputType] = c.input;
        create();
        // The corrected values are read from the engine's own ht_info and cmm_info, not from the
        // structures the caller passed in.
        EXPECT_EQ(m_cm->ht_info.word[kHtMethod], c.want_method);
        EXPECT_EQ(m_cm->cmm_info.word[kCmmColourMode], c.want_mode);
        EXPECT_EQ(m_cm->doc_type, c.want_doc);
        // Creation leaves the pull at its first step, where resource 0 is awaited.
        EXPECT_EQ(m_cm->pull.step(), CmStep::LutId);
        TearDown();
    }
}

TEST_F(CmEngineTest, GraphicsModeNeedsGrayNodesInAFormat2ColourTable) {
    m_cmm.word[kCmmColourMode] = 2;
    FakeStage::calib_pulls = 0;
    create(); // doc type 4
    res::LutIdText t = oneRowText();
    // Graphics mode gives the engine document type 4, so the row has to name the matching type.
    // The failure then comes from the main table, which has no gray nodes.
    t.rows[0].doc_type = "DOC4";
    FullSet set(t, res::WriteLut2(identityLut2()));
    EXPECT_EQ(pull(set.res, nullptr), kStatusBadResource);
}

TEST_F(CmEngineTest, GraphicsModeUsesTheGrayNodesOnTheNeutralAxis) {
    m_cmm.word[kCmmColourMode] = 2;
    m_options.add<int32_t>(kTagPreviewGamma, 150);
    FakeStage::calib_pulls = 0;
    create();
    res::LutIdText t = oneRowText();
    t.rows[0].doc_type = "DOC4";
    res::Lut2 lut = identityLut2(5);
    // One gray node per grid point, three outputs each. The value 77 differs from the 63 of grid
    // point 1, so a replaced node can be told from an original one.
    lut.cgry.assign(5 * 3, 77);
    FullSet set(t, res::WriteLut2(lut));
    ASSERT_EQ(pull(set.res, nullptr), 0);
    const LUT_STRUCT* out = OrgCmGetLut(m_cm);
    for (int i = 0; i < 5; ++i) {
        // Node (i, i, i) has index 31 * i; for i = 1 its outputs start at byte 93.
        const uint8_t* node = out->data + ((i * 5 + i) * 5 + i) * 3;
        EXPECT_EQ(node[0], 77);
        EXPECT_EQ(node[2], 77);
    }
    // Index (1 * 5 + 2) * 5 + 3 = 38, byte 114. Its first output still follows the first
    // coordinate, so gray nodes must not spill over to neighbours off the axis.
    EXPECT_EQ(out->data[((1 * 5 + 2) * 5 + 3) * 3], 63); // off-axis node (1, 2, 3) kept
}

} // namespace
} // namespace hl::genB::test
