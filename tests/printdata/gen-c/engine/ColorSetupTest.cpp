// Colour halftone set-up of the generation-C engine, driven through its halftone object layer:
// dot modes and dither masks, refusals, buffer sizes, thresholds, LUT packing, per-ink halftone
// types and the seeding of the random source.
#include "gen-c/engine/ColorSetup.h"

#include "GenCFixture.h"
#include "gen-c/engine/HalftoneObject.h"

#include <gtest/gtest.h>

namespace hl::genC {
namespace {

using genB::COLOR_INK_BUFFER;
using genB::COLOR_WORK_ERROR_BUFFER;
using genB::LUT_STRUCT;
using test::ColourSettings;

// Dot-size tables stand-in: the set-up's second step needs none of their values here.
int32_t noSmbTables(genB::SMB_STRUCT_tag (*)[3][512], uint32_t (*)[256][8], const void*, int32_t,
                    int32_t) {
    return kStatusOk;
}

// Tests go create, stepZero, then stepOne where the mask matters. Both steps act on the handle
// created last, so a test must first check that create gave an object: with no handle stored,
// back() has no element to return. Objects of earlier loop turns stay alive until TearDown.
class ColorSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_mem = std::make_unique<Ht2MemchkCL>();
        // The table source is set through a free function, not on an object, so it outlasts the
        // test unless TearDown sets it back to null.
        genB::ColorHtSetSmbTable(noSmbTables);
    }
    void TearDown() override {
        // Handles go before the live-block count, which would otherwise include what the objects
        // still hold. EXPECT, not ASSERT, lets the loop go on to the other handles when one delete
        // fails.
        for (void* h : m_handles) {
            EXPECT_EQ(HalftoneDelete(h), kStatusOk);
        }
        m_handles.clear();
        EXPECT_EQ(test::LiveBlocks(), 0);
        genB::ColorHtSetSmbTable(nullptr);
    }

    // A colour object on one LUT record; null (and the code in *rc) when HalftoneNew fails.
    HT_STRUCT_tag* create(const HT_INFO& ht, LUT_STRUCT* lut, int32_t* next) {
        // The record is a member because its address goes into refs and a local would end with
        // this call. Each create overwrites it, so objects made in one test share the same
        // address.
        m_ref = {pd::kCmKindStandard, lut};
        CM_LUT_REF* refs[2] = {&m_ref, nullptr};
        void* handle = nullptr;
        if (genC::HalftoneNew(&ht, refs, nullptr, next, &handle) != kStatusOk) {
            return nullptr;
        }
        m_handles.push_back(handle);
        // The public handle wraps the colour object in its engine field. Tests read and change the
        // set-up's state through this pointer, while m_handles keeps the wrapper that has to be
        // deleted.
        return static_cast<HT_STRUCT_tag*>(static_cast<HalftoneHandle*>(handle)->engine);
    }

    // Feeds the first resource (its contents are not read).
    int32_t stepZero(int32_t* next) {
        const uint8_t any[4] = {1, 2, 3, 4};
        return HalftoneSetResource(m_handles.back(), any, sizeof any, next);
    }

    // Feeds the dither mask, the second resource, so stepZero must have succeeded on the same
    // object. Once the set-up is complete, a further call is refused with kStatusBadResource.
    int32_t stepOne(int32_t* next) {
        const res::Bytes mask = test::DitherMask();
        return HalftoneSetResource(m_handles.back(), mask.data(), mask.size(), next);
    }

    // Declared first and so destroyed last, after the LUT records and the handle list.
    std::unique_ptr<Ht2MemchkCL> m_mem;
    test::LutRecords m_luts;
    CM_LUT_REF m_ref{};
    std::vector<void*> m_handles;
};

TEST_F(ColorSetupTest, ResolutionChoosesDotModeAndDitherMask) {
    struct Case {
        int32_t h, v;
        int32_t mask;     // the LUT record's dither-mask number
        int32_t rc;       // of step 0
        int32_t dot_mode; // when set up
        int32_t next;
    };
    // The ratio of the resolutions picks the dot mode: 1440 x 720 is 2 to 1, so D_MODE2x1. With
    // mask -1 the mode supplies the mask number, here 702; a record number of 0 or 705 is handed
    // on as it is, 0 even for D_MODE3x1. 1000 x 720 matches no mode.
    const Case cases[] = {
        {720, 720, -1, kStatusOk, genB::D_MODE1x1, 701},
        {1440, 720, -1, kStatusOk, genB::D_MODE2x1, 702},
        {720, 1440, -1, kStatusOk, genB::D_MODE1x2, 704},
        {2880, 720, -1, kStatusOk, genB::D_MODE4x1, 703},
        {720, 720, 705, kStatusOk, genB::D_MODE1x1, 705},
        {2160, 720, 0, kStatusOk, genB::D_MODE3x1, 0},
        // No mask of its own and none the dot mode stands in for.
        {2160, 720, -1, kStatusBadResource, genB::D_MODE3x1, -2},
        {720, 720, -2, kStatusBadResource, genB::D_MODE1x1, -2},
        {1000, 720, -1, kStatusBadResource, genB::D_MODE_NONE, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << "x" << c.v << " mask " << c.mask);
        int32_t next = -2;
        HT_STRUCT_tag* ht = create(ColourSettings(9, 1, c.h, c.v),
                                   m_luts.make({1, 2, 3, 4, 5, 6, 7, 8}, c.mask), &next);
        ASSERT_NE(ht, nullptr);
        EXPECT_EQ(next, 7); // the LUT record's halftone resource
        // create left 7 here. Presetting -2 again makes the refused rows, which expect -2, show
        // that a failed step leaves the next number alone.
        next = -2;
        EXPECT_EQ(stepZero(&next), c.rc);
        EXPECT_EQ(next, c.next);
        // Needed for the refused rows too: the colour structure exists and its dot mode is
        // readable even when step 0 fails.
        ASSERT_NE(ht->color_ht, nullptr);
        EXPECT_EQ(ht->color_ht->dot_mode, c.dot_mode);
        if (c.rc == kStatusOk) {
            EXPECT_EQ(ht->color_ht->ink_num, 8);
        }
    }
}

TEST_F(ColorSetupTest, OutputTypeGivesInkCount) {
    struct Case {
        int32_t output_type;
        int32_t rc;
        int32_t inks;
    };
    // Types 4, 6 and 7 share seven inks. A refused type leaves the ink count at 0, which is
    // checked in the same way as the accepted ones.
    const Case cases[] = {
        {1, kStatusOk, 4},          {3, kStatusOk, 6},          {4, kStatusOk, 7},
        {6, kStatusOk, 7},          {7, kStatusOk, 7},          {9, kStatusOk, 8},
        {2, kStatusBadResource, 0}, {8, kStatusBadResource, 0}, {10, kStatusBadResource, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output_type);
        int32_t next = -2;
        HT_STRUCT_tag* ht = create(ColourSettings(c.output_type, 2, 720, 720),
                                   m_luts.make(std::vector<uint8_t>(8)), &next);
        ASSERT_NE(ht, nullptr);
        EXPECT_EQ(stepZero(&next), c.rc);
        EXPECT_EQ(ht->color_ht->ink_num, c.inks);
    }
}

TEST_F(ColorSetupTest, SettingsTheEngineCannotRunAreRefusedBeforeAnyStep) {
    struct Case {
        int32_t method, bits;
    };
    for (const Case& c : {Case{2, 1}, Case{0, 2}}) {
        HT_INFO settings = ColourSettings(1, 1, 720, 720);
        settings.word[pd::kHtMethod] = c.method;
        int32_t next = -2;
        HT_STRUCT_tag* ht = create(settings, m_luts.make({1, 2, 3, 4}), &next);
        ASSERT_NE(ht, nullptr);
        // Calls the set-up directly with no resource bytes. The refusal must come from the
        // settings and leave the step at Created.
        EXPECT_EQ(genC::color_halftone_set_resouce(ht, nullptr, 0, &next), kStatusBadArgument);
        EXPECT_EQ(ht->pull.step(), genB::HtStep::Created); // the call count did not move
        // The object holds its settings by value, so the change is made there and not in the local
        // copy. Method 1 is one that other tests run, which leaves the 3 bits per dot as the
        // reason for the second refusal.
        ht->ht_info.word[pd::kHtMethod] = 1;
        ht->ht_info.word[pd::kHtBitsPerDot] = 3;
        EXPECT_EQ(genC::color_halftone_set_resouce(ht, nullptr, 0, &next), kStatusBadArgument);
    }
}

TEST_F(ColorSetupTest, BuffersAreSizedFromTheBandWidth) {
    int32_t next = -2;
    HT_STRUCT_tag* ht =
        create(ColourSettings(1, 1, 720, 720, 100), m_luts.make({1, 2, 3, 4}), &next);
    ASSERT_NE(ht, nullptr);
    ASSERT_EQ(stepZero(&next), kStatusOk);
    const COLOR_HT_STRUCT_tag& st = *ht->color_ht;
    // 16 error rows of 160 + 4 entries, each pointer 30 entries into its row.
    EXPECT_EQ(ht->work[COLOR_WORK_ERROR_BUFFER].size, 10496u);
    // The size is in bytes: 16 rows x 164 entries x 4 bytes = 10496. There are rows for eight
    // inks, although output type 1 uses four.
    EXPECT_EQ(st.ebuf_size, 10496u);
    auto* rows = static_cast<int32_t*>(st.ebuf);
    for (int32_t k = 0; k < 8; ++k) {
        // The rows of an ink lie next to each other, even before odd: ink 1 has rows 2 and 3, so
        // its even pointer is at entry 30 + 328 = 358.
        EXPECT_EQ(st.ebuf_even[k], rows + 30 + 164 * (2 * k));
        EXPECT_EQ(st.ebuf_odd[k], rows + 30 + 164 * (2 * k + 1));
    }
    // Edge flags of 16 bytes, then eight ink lines of 204 bytes.
    EXPECT_EQ(ht->work[COLOR_INK_BUFFER].size, 1648u);
    auto* ink = static_cast<uint8_t*>(ht->work[COLOR_INK_BUFFER].address);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(st.edge_flags), ink);
    // Each ink line starts where the one before ends: ink 7 at 16 + 204 x 7 = 1444, and 1444 + 204
    // gives the 1648 bytes checked above.
    for (int32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(reinterpret_cast<uint8_t*>(st.ink_cells[k]), ink + 16 + 204 * k);
    }
}

TEST_F(ColorSetupTest, ErrorDiffusionThresholdsFollowTheDotMode) {
    struct Case {
        int32_t h;
        std::vector<int32_t> head;
        std::vector<int32_t> tail; // up to level 255
    };
    const Case cases[] = {
        {720, {356, 356, 474}, {2560, 2568}},
        {2880, {192, 255, 318}, {2580}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        int32_t next = -2;
        HT_STRUCT_tag* ht =
            create(ColourSettings(1, 1, c.h, 720), m_luts.make({1, 2, 3, 4}), &next);
        ASSERT_NE(ht, nullptr);
        ASSERT_EQ(stepZero(&next), kStatusOk);
        const int32_t* t = ht->color_ht->adapted_thresh;
        for (size_t i = 0; i < c.head.size(); ++i) {
            EXPECT_EQ(t[i], c.head[i]) << "level " << i;
        }
        for (size_t i = 0; i < c.tail.size(); ++i) {
            // The tail is aligned to the end of the 256 levels: two values are levels 254 and 255,
            // a single one is level 255.
            EXPECT_EQ(t[256 - c.tail.size() + i], c.tail[i]);
        }
    }
}

TEST_F(ColorSetupTest, LutEntriesArePackedMostSignificantByteFirst) {
    struct Case {
        int32_t output_type;
        std::vector<uint8_t> node;
        uint32_t first, second; // the packed words of every grid point
        int32_t words;          // per grid point
    };
    const Case cases[] = {
        {1, {0x11, 0x22, 0x33, 0x44}, 0x11223344u, 0, 1},
        // Seven inks: the sixth, fifth and seventh byte, then a zero byte.
        {4, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x00}, 0x11223344u, 0x66557700u, 2},
        // Eight inks: the sixth, fifth, seventh and eighth byte.
        {9, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}, 0x11223344u, 0x66557788u, 2},
        // The re-sampling turns a code of 1 into 0 on the first, third and sixth channel of a
        // table of more than five channels; the packing moves what it is given.
        {9, {0x01, 0x02, 0x01, 0x04, 0x05, 0x01, 0x01, 0x08}, 0x00020004u, 0x00050108u, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output_type);
        int32_t next = -2;
        HT_STRUCT_tag* ht =
            create(ColourSettings(c.output_type, 2, 720, 720), m_luts.make(c.node), &next);
        ASSERT_NE(ht, nullptr);
        ASSERT_EQ(stepZero(&next), kStatusOk);
        const uint32_t* lut = ht->color_ht->lut[0];
        // The index counts grid points, so it is scaled by the words per point. The last point,
        // 262143, with two words reaches word 524287.
        for (int32_t point : {0, 1, 4095, (1 << 18) - 1}) {
            EXPECT_EQ(lut[point * c.words], c.first) << "point " << point;
            // With one word per point there is no second word to check: point * 2 + 1 would land
            // on the word of another point.
            if (c.words == 2) {
                EXPECT_EQ(lut[point * 2 + 1], c.second) << "point " << point;
            }
        }
    }
}

TEST_F(ColorSetupTest, PerInkHalftoneTypesFollowMethodAndRow) {
    struct Case {
        int32_t method, row;
        std::array<int32_t, 8> types;
    };
    // Method 3 gives type 0 to every ink whatever the table of method 1 says. For method 1 the row
    // matters, and row 5 must give the same types as row 0.
    const Case cases[] = {
        {3, 1, {0, 0, 0, 0, 0, 0, 0, 0}},
        {1, 1, {1, 1, 1, 0, 0, 0, 1, 0}},
        {1, 0, {0, 1, 0, 0, 1, 1, 1, 0}},
        {1, 5, {0, 1, 0, 0, 1, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.method << "/" << c.row);
        HT_INFO settings = ColourSettings(1, 1, 720, 720);
        settings.word[pd::kHtMethod] = c.method;
        settings.word[pd::kHtSubMethod] = c.row;
        int32_t next = -2;
        HT_STRUCT_tag* ht = create(settings, m_luts.make({1, 2, 3, 4}), &next);
        ASSERT_NE(ht, nullptr);
        ASSERT_EQ(stepZero(&next), kStatusOk);
        for (int32_t i = 0; i < 8; ++i) {
            EXPECT_EQ(ht->color_ht->ink_ht_type[i], c.types[i]) << "ink " << i;
        }
    }
    // The filler 9 is no type of the cases above. A null array must be tolerated, and method 2
    // must overwrite all eight entries with 0.
    std::array<int32_t, 8> untouched{9, 9, 9, 9, 9, 9, 9, 9};
    hht_set_color_ht_type(nullptr, 1, 1);
    hht_set_color_ht_type(untouched.data(), 2, 1);
    EXPECT_EQ(untouched, (std::array<int32_t, 8>{}));
}

TEST_F(ColorSetupTest, MaskCompletesTheSetUpAndLaterCallsAreRefused) {
    int32_t next = -2;
    HT_STRUCT_tag* ht = create(ColourSettings(1, 1, 720, 720), m_luts.make({1, 2, 3, 4}), &next);
    ASSERT_NE(ht, nullptr);
    ASSERT_EQ(stepZero(&next), kStatusOk);
    ASSERT_EQ(stepOne(&next), kStatusOk);
    EXPECT_EQ(next, -1);
    EXPECT_NE(ht->color_ht->dither_mask, nullptr);
    EXPECT_EQ(ht->color_ht->v_border.line[0][2], 0);
    EXPECT_EQ(ht->color_ht->v_border.line[1][5], genB::V_SIZE_MAX);
    // A copy by value: it holds the pointers of the structure, not the buffers behind them, so the
    // comparison below covers the fields alone.
    const COLOR_HT_STRUCT_tag before = *ht->color_ht;
    // 123 is a marker that would be lost if the refused call wrote a next number.
    next = 123;
    EXPECT_EQ(stepOne(&next), kStatusBadResource);
    EXPECT_EQ(next, 123);
    EXPECT_EQ(std::memcmp(&before, ht->color_ht, sizeof before), 0);
}

TEST_F(ColorSetupTest, EveryPageDrawsTheSameWords) {
    int32_t next = -2;
    HT_STRUCT_tag* ht = create(ColourSettings(1, 1, 720, 720), m_luts.make({1, 2, 3, 4}), &next);
    ASSERT_NE(ht, nullptr);
    ASSERT_EQ(stepZero(&next), kStatusOk);
    COLOR_HT_STRUCT_tag& st = *ht->color_ht;
    EXPECT_EQ(st.prev_line_no, -4);
    // A second generator, seeded on its own, gives the expected words. Drawing from both in step
    // shows that stepZero left the object's generator at its start.
    MPS_RAND_STRUCT_tag seeded{};
    INIT_RAND(&seeded);
    std::vector<uint32_t> first;
    for (int32_t i = 0; i < 5; ++i) {
        first.push_back(RAND(&st.mps_rand));
        EXPECT_EQ(first.back(), RAND(&seeded));
    }
    ASSERT_EQ(stepOne(&next), kStatusOk); // the mask step does not reseed
    // This draws the sixth word. Had the mask step reseeded, it would be first[0] again.
    EXPECT_NE(RAND(&st.mps_rand), first[0]);
    // Stands for a page in progress, so that the -4 found after the page end must have been
    // written by it.
    st.prev_line_no = st.line_no = 40;
    ASSERT_EQ(SelHalftonePageEnd(m_handles.back()), kStatusOk);
    EXPECT_EQ(st.prev_line_no, -4);
    EXPECT_EQ(st.line_no, -4);
    for (uint32_t word : first) {
        EXPECT_EQ(RAND(&st.mps_rand), word);
    }
}

TEST_F(ColorSetupTest, PageSetUpFromOutsideValues) {
    int32_t next = -2;
    HT_STRUCT_tag* ht = create(ColourSettings(1, 1, 720, 720), m_luts.make({1, 2, 3, 4}), &next);
    ASSERT_NE(ht, nullptr);
    // Before step 0 the object has no colour set-up to change, and the call is refused. The same
    // values are accepted below once stepZero has run.
    EXPECT_EQ(genC::RefSetRRhHtData(ht, 1440, 720, 0, 0, 100, 1, 1, 1), kStatusBadArgument);
    ASSERT_EQ(stepZero(&next), kStatusOk);
    COLOR_HT_STRUCT_tag& st = *ht->color_ht;
    // Moves the generator off its start. Without a reseed in the page set-up, the last comparison
    // would meet the second word instead of the first.
    RAND(&st.mps_rand);
    ASSERT_EQ(SelSetRRhHtData(m_handles.back(), 1440, 720, 0, 0, 100, 1, 1, 1), kStatusOk);
    EXPECT_EQ(st.dot_mode, genB::D_MODE2x1);
    // Error rows of 160 entries; edge flags of 25 words, ink lines of 50 words.
    auto* rows = static_cast<int32_t*>(st.ebuf);
    EXPECT_EQ(st.ebuf_odd[0], rows + 30 + 160);
    // These rows lack the 4 extra entries of the normal set-up: 16 x 160 x 4 = 10240 bytes instead
    // of 10496.
    EXPECT_EQ(ht->work[COLOR_WORK_ERROR_BUFFER].size, 16u * 160 * 4);
    EXPECT_EQ(ht->work[COLOR_INK_BUFFER].size, (25u + 8 * 50) * 4);
    // Counted in words from the edge flags: 25 for the flags and 50 for ink 0 put ink 1 at word
    // 75.
    EXPECT_EQ(st.ink_cells[1], st.edge_flags + 25 + 50);
    EXPECT_EQ(st.ink_ht_type[0], 1); // row 1 of the method-1 table
    MPS_RAND_STRUCT_tag seeded{};
    INIT_RAND(&seeded);
    EXPECT_EQ(RAND(&st.mps_rand), RAND(&seeded));
}

} // namespace
} // namespace hl::genC
