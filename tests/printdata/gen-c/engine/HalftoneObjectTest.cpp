// The halftone object layer: engine choice, routing by kind, refusals without a handle, and
// the band entry over the kernel table.
#include "gen-c/engine/HalftoneObject.h"

#include "GenCFixture.h"
#include "OmvoFixture.h"
#include "gen-c/engine/KernelTable.h"
#include "gen-c/omvo/OmvoSetup.h"

#include <gtest/gtest.h>

namespace hl::genC {
namespace {

using test::ColourSettings;

// Takes halftone handles through their life: made by HalftoneNew from LUT records, fed the
// resources they ask for, used for bands or page ends, and deleted. The checks look at the status
// codes, at the resource number each step asks for next and at the engine struct behind the
// handle. The fixture gives each test a new memory manager and a store of LUT records. The
// tear-down counts the blocks still handed out, so a test that forgets to delete a handle fails
// even when its own checks passed.
class HalftoneObjectTest : public ::testing::Test {
protected:
    void SetUp() override { m_mem = std::make_unique<Ht2MemchkCL>(); }
    // Runs while m_mem still exists, since gtest destroys the fixture's members only after
    // TearDown.
    void TearDown() override { EXPECT_EQ(test::LiveBlocks(), 0); }

    std::unique_ptr<Ht2MemchkCL> m_mem;
    // The records lie on the ordinary heap and are not counted by LiveBlocks; the pointers make()
    // returns stay good until the fixture is destroyed.
    test::LutRecords m_luts;
};

// Four node bytes make a LUT with four outputs. With that LUT, output type 1 is accepted, while 0
// and 5 are refused.
TEST_F(HalftoneObjectTest, TheColourConversionChoosesTheEngine) {
    struct Case {
        int32_t cm_kind;
        int32_t output_type;
        int32_t rc;
    };
    const Case cases[] = {
        {pd::kCmKindStandard, 1, kStatusOk},
        {pd::kCmKindStandard, 0, kStatusBadArgument},
        {pd::kCmKindStandard, 5, kStatusBadArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cm_kind << "/" << c.output_type);
        CM_LUT_REF ref{c.cm_kind, m_luts.make({1, 2, 3, 4})};
        // The null second entry means a single LUT, hence the expected lut_num of 1.
        CM_LUT_REF* refs[2] = {&ref, nullptr};
        const HT_INFO ht = ColourSettings(c.output_type, 1, 720, 720);
        void* handle = nullptr;
        // -2 is neither a resource number nor the end mark -1, so the later check for 7 shows that
        // the call wrote the value.
        int32_t next = -2;
        ASSERT_EQ(genC::HalftoneNew(&ht, refs, nullptr, &next, &handle), c.rc);
        // Checked inside the loop so that a block left by a refusal is reported with its case and
        // not only at tear-down.
        if (c.rc != kStatusOk) {
            EXPECT_EQ(handle, nullptr);
            EXPECT_EQ(test::LiveBlocks(), 0);
            continue;
        }
        ASSERT_NE(handle, nullptr);
        const auto* h = static_cast<HalftoneHandle*>(handle);
        EXPECT_EQ(h->kind, kHtKindColour);
        EXPECT_EQ(static_cast<HT_STRUCT_tag*>(h->engine)->lut_num, 1);
        // 7 is the ht_id that LutRecords writes: a new object asks for its halftone resource
        // first.
        EXPECT_EQ(next, 7);
        EXPECT_GT(HalftoneWorkSize(handle), -1);
        // Resource 7 has not been supplied yet; an object can be deleted halfway through its
        // set-up.
        EXPECT_EQ(HalftoneDelete(handle), kStatusOk);
    }
    CM_LUT_REF* none[2] = {nullptr, nullptr};
    const HT_INFO ht = ColourSettings(1, 1, 720, 720);
    void* handle = nullptr;
    int32_t next = -2;
    EXPECT_EQ(genC::HalftoneNew(&ht, none, nullptr, &next, &handle), kStatusBadArgument);
}

// A monochrome-photo conversion makes a kind-2 object: the set-up of gen-c/omvo behind it takes
// the pull (which makes the band buffers), the page end with its re-seeding and the release.
TEST_F(HalftoneObjectTest, AMonochromePhotoConversionMakesTheMonochromePhotoObject) {
    namespace mono = genB::omvotest;
    mono::OmvoJob job;
    const std::map<int32_t, mono::Bytes> res = mono::resources();
    genB::OMVO_CMM_STRUCT_tag* cm = nullptr;
    int32_t next = -2;
    // The conversion has to be complete before its LUT can go into the reference below.
    ASSERT_EQ(genB::OmvoCmNew(job.info(), &job.ht, nullptr, &next, &cm), kStatusOk);
    ASSERT_EQ(mono::runCm(cm, next, res).rc, kStatusOk);
    CM_LUT_REF ref{pd::kCmKindMonoPhoto, genB::OmvoCmGetLut(cm)};

    // The monochrome-photo set-up takes one LUT record only.
    CM_LUT_REF second{pd::kCmKindStandard, m_luts.make({1, 2, 3, 4})};
    CM_LUT_REF* two[2] = {&ref, &second};
    void* refused = nullptr;
    EXPECT_EQ(genC::HalftoneNew(&job.ht, two, nullptr, &next, &refused), kStatusBadResource);
    EXPECT_EQ(refused, nullptr);

    CM_LUT_REF* refs[2] = {&ref, nullptr};
    void* handle = nullptr;
    // The refused call was given the same variable; resetting it keeps any number from that call
    // out of the pull loop.
    next = -2;
    ASSERT_EQ(genC::HalftoneNew(&job.ht, refs, nullptr, &next, &handle), kStatusOk);
    const auto* h = static_cast<HalftoneHandle*>(handle);
    EXPECT_EQ(h->kind, kHtKindMonoPhoto);
    auto* o = static_cast<OMVO_HT_STRUCT_tag*>(h->engine);
    std::vector<int32_t> asked;
    // Each pass hands over the resource last asked for and receives the next number, until -1. The
    // limit of 8 stops a set-up that never reaches -1, and the comparison of the list then fails.
    while (next != -1 && asked.size() < 8) {
        asked.push_back(next);
        const mono::Bytes& r = res.at(next);
        ASSERT_EQ(HalftoneSetResource_main(handle, r.data(), r.size(), &next), kStatusOk)
            << asked.back();
    }
    EXPECT_EQ(asked, (std::vector<int32_t>{mono::kSmbRes, mono::kDitherRes}));
    EXPECT_EQ(o->b.ink_num, 8);
    EXPECT_GT(HalftoneWorkSize(handle), 4096);

    EXPECT_NE(o->b.work[genB::OMVO_WORK_ERROR_BUFFER].handle, nullptr);
    // A second generator, freshly initialised, supplies the expected state. One number is drawn
    // from the engine's own generator first; without that draw its state could still equal the
    // seed, and the check would pass with no re-seeding at the page end.
    OMVO_MPS_RAND_STRUCT_tag seeded{};
    omvo_init_mps_rand(&seeded);
    omvo_get_rand(&o->rand);
    EXPECT_EQ(SelHalftonePageEnd(handle), kStatusOk);
    EXPECT_TRUE(o->rand.s0 == seeded.s0 && o->rand.s1 == seeded.s1 && o->rand.s2 == seeded.s2 &&
                o->rand.s3 == seeded.s3);
    EXPECT_EQ(HalftoneUnlock(handle), kStatusOk);
    EXPECT_EQ(HalftoneLock(handle), kStatusOk);
    // The halftone object goes before the conversion, because it was made from the LUT the
    // conversion handed out.
    EXPECT_EQ(HalftoneDelete(handle), kStatusOk);
    EXPECT_EQ(genB::OmvoCmDelete(cm), kStatusOk);
}

TEST_F(HalftoneObjectTest, AHandleOfUnknownKindIsRoutedNowhereButStillReleased) {
    CM_LUT_REF ref{pd::kCmKindStandard, m_luts.make({1, 2, 3, 4})};
    CM_LUT_REF* refs[2] = {&ref, nullptr};
    const HT_INFO ht = ColourSettings(1, 1, 720, 720);
    void* handle = nullptr;
    int32_t next = -2;
    ASSERT_EQ(genC::HalftoneNew(&ht, refs, nullptr, &next, &handle), kStatusOk);
    auto* h = static_cast<HalftoneHandle*>(handle);
    // Kept aside because the handle is gone after HalftoneDelete, while the engine behind it still
    // has to be released.
    void* engine = h->engine;
    // 3 matches neither the colour nor the monochrome-photo kind, so each call below finds no
    // engine to pass its arguments to.
    h->kind = 3;
    const uint8_t any[4] = {};
    uint32_t size = 7;
    EXPECT_EQ(HalftoneSetResource_main(handle, any, sizeof any, &next), kStatusNothingDone);
    EXPECT_EQ(HalftoneLocal(handle, nullptr, nullptr, 0, 0, 0, 0, 1, 0, 0, nullptr),
              kStatusNothingDone);
    EXPECT_EQ(HalftoneLock(handle), kStatusNothingDone);
    EXPECT_EQ(HalftoneUnlock(handle), kStatusNothingDone);
    EXPECT_EQ(SelHalftonePageEnd(handle), kStatusNothingDone);
    EXPECT_EQ(SelSetRRhHtData(handle, 720, 720, 0, 0, 64, 1, 0, 1), kStatusNothingDone);
    EXPECT_EQ(SelGetHtData(handle, &size), nullptr);
    EXPECT_EQ(HalftoneWorkSize(handle), 0);
    // The delete cannot route to an engine, so it reports that nothing was done, yet the handle
    // itself is released. The engine is then deleted directly; the tear-down finds a block if
    // either is left.
    EXPECT_EQ(HalftoneDelete(handle), kStatusNothingDone);
    EXPECT_EQ(genB::Refine_HalftoneDelete(engine), kStatusOk);
}

// Without a handle there are three sorts of answer: work and set-up calls are refused, the delete
// and SelSetRRhHtData succeed with nothing to do, and the queries return 0 or null.
TEST_F(HalftoneObjectTest, NullHandles) {
    uint32_t size = 0;
    int32_t next = 0;
    EXPECT_EQ(HalftoneLocal(nullptr, nullptr, nullptr, 0, 0, 0, 0, 1, 0, 0, nullptr),
              kStatusBadArgument);
    EXPECT_EQ(SelHalftonePageEnd(nullptr), kStatusBadArgument);
    EXPECT_EQ(Refine_HalftonePageEnd(nullptr), kStatusBadArgument);
    EXPECT_EQ(HalftoneSetResource(nullptr, nullptr, 0, &next), kStatusBadArgument);
    EXPECT_EQ(HalftoneLock(nullptr), kStatusBadArgument);
    EXPECT_EQ(HalftoneDelete(nullptr), kStatusOk);
    EXPECT_EQ(HalftoneWorkSize(nullptr), 0);
    EXPECT_EQ(SelSetRRhHtData(nullptr, 720, 720, 0, 0, 64, 1, 0, 1), kStatusOk);
    EXPECT_EQ(SelGetHtData(nullptr, &size), nullptr);
    // Starts as a non-null value so that the null check proves that a failing call clears its
    // output.
    void* made = reinterpret_cast<void*>(1);
    const uint8_t other_kind[8] = {3, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(SelInitFromHtData(&made, other_kind, sizeof other_kind), kStatusBadResource);
    EXPECT_EQ(made, nullptr);
    // The data is the same as in the refused call above, but the status differs: the missing
    // output pointer is reported ahead of the bad contents.
    EXPECT_EQ(SelInitFromHtData(nullptr, other_kind, sizeof other_kind), kStatusBadArgument);
}

// The lookup key is bits per dot, dot mode and ink count together. At one bit, for example, 2x1
// has an entry for four inks while 1x2 has none; a combination outside the table gives null.
TEST_F(HalftoneObjectTest, KernelTableHoldsTheFamilysModules) {
    struct Case {
        int32_t bits, dot_mode, inks;
        bool kernel;
    };
    const Case cases[] = {
        {1, genB::D_MODE1x1, 4, true},  {1, genB::D_MODE1x1, 8, true},
        {1, genB::D_MODE1x1, 6, false}, {1, genB::D_MODE1x2, 4, false},
        {1, genB::D_MODE2x1, 4, true},  {1, genB::D_MODE2x1, 7, true},
        {1, genB::D_MODE4x1, 8, false}, {2, genB::D_MODE1x1, 4, true},
        {2, genB::D_MODE1x2, 8, true},  {2, genB::D_MODE4x1, 6, true},
        {2, genB::D_MODE3x1, 4, false}, {2, genB::D_MODE1x1, 5, false},
        {3, genB::D_MODE1x1, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << "/" << c.dot_mode << "/" << c.inks);
        const genB::ColorKernel k = select_kernel(c.bits, c.dot_mode, c.inks);
        EXPECT_EQ(k != nullptr, c.kernel);
        // Two rows get here: one bit, 2x1, seven inks and two bits, 4x1, six inks. A non-null
        // entry is therefore no promise that the ink count can be printed.
        if (k != nullptr && (c.inks == 6 || c.inks == 7)) {
            // The family has no six- and seven-ink forms.
            EXPECT_EQ(k(nullptr), kStatusBadArgument);
        }
    }
}

TEST_F(HalftoneObjectTest, BandsReachTheKernelTable) {
    // Replaces the reader of dot-size tables with one that accepts everything, so four arbitrary
    // bytes can serve as that resource. It has to be in place before the first
    // HalftoneSetResource.
    genB::ColorHtSetSmbTable([](genB::SMB_STRUCT_tag(*)[3][512], uint32_t(*)[256][8], const void*,
                                int32_t, int32_t) { return kStatusOk; });
    CM_LUT_REF ref{pd::kCmKindStandard, m_luts.make({1, 2, 3, 4})};
    CM_LUT_REF* refs[2] = {&ref, nullptr};
    HT_INFO ht = ColourSettings(1, 1, 720, 720);
    ht.word[pd::kHtMethod] = 3;
    void* handle = nullptr;
    int32_t next = -2;
    ASSERT_EQ(genC::HalftoneNew(&ht, refs, nullptr, &next, &handle), kStatusOk);
    std::vector<uint8_t> line(64 * 3, 128);
    // 64 pixels at one bit take 8 bytes, the stride passed below; four inks over two lines need 4
    // * 2 * 8 = 64 bytes.
    std::vector<uint8_t> out(64);
    const uint8_t* src[2] = {line.data(), line.data()};
    uint8_t* dst[2] = {out.data(), out.data()};
    // Before the set-up there is no working state.
    EXPECT_EQ(HalftoneLocal(handle, src, dst, 8, 0, 64, 0, 2, 0, 0, nullptr), kStatusBadArgument);
    const uint8_t any[4] = {};
    ASSERT_EQ(HalftoneSetResource(handle, any, sizeof any, &next), kStatusOk);
    const res::Bytes mask = test::DitherMask();
    ASSERT_EQ(HalftoneSetResource(handle, mask.data(), mask.size(), &next), kStatusOk);
    // The band passes the band entry's checks: the previous generation's kernel runs it.
    void* engine = static_cast<HalftoneHandle*>(handle)->engine;
    EXPECT_EQ(genB::Refine_Halftone(engine, src, dst, 8, 0, 64, 0, 2, 0, 0, nullptr), kStatusOk);
    // And this generation's module for it.
    EXPECT_EQ(HalftoneLocal(handle, src, dst, 8, 0, 64, 0, 2, 2, 0, nullptr), kStatusOk);
    EXPECT_EQ(static_cast<HT_STRUCT_tag*>(engine)->color_ht->line_no, 2);
    EXPECT_EQ(HalftoneDelete(handle), kStatusOk);
    // The setter takes no handle: the replacement would stay in force for the tests that run
    // afterwards.
    genB::ColorHtSetSmbTable(nullptr);
}

} // namespace
} // namespace hl::genC
