/*
 * Checks the handle layer that stands between callers and the colour and halftone engines:
 * creation, resource pulls, conversion calls, release and error codes. Fake engine tables are
 * installed through CmSetEngineOps and HtSetEngineOps; whatever the layer hands them lands in one
 * global recorder, which the tests then compare with what they passed in. The fixture resets that
 * recorder and the memory manager before a test and takes the fakes out afterwards, so a test that
 * wants them has to call useFakes first. The last three tests need no handle: they call the output
 * colour table, the refine band checks and the kernel choice directly.
 */
#include "engine-b/EngineHandles.h"

#include "common/MemoryManager.h"
#include "engine-b/EngineTypes.h"
#include "engine-b/kernels/ColorKernels.h"
#include "reswriter/PackWriter.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace hl::genB {
namespace {

using Bytes = std::vector<uint8_t>;

// Stand-in engines: record what the layer hands them and answer scripted codes.
struct Recorder {
    // The three codes are what the fakes return from create, set and destroy. A test changes one
    // in mid-run to script a failure, and 0 lets the call succeed.
    int32_t create_rc = 0;
    int32_t set_rc = 0;
    int32_t destroy_rc = 0;
    // -1 until a fake is created, then 100 for the colour fake or the halftone kind 0, 1 or 2.
    int32_t created_kind = -1;
    // Used in two ways: the colour fake returns the address of this array as its table, while the
    // halftone fakes store the two table pointers they receive in it.
    void* luts[2] = {};
    Bytes last_data;
    // Kept for comparing addresses only. The bytes are read from last_data, because a buffer that
    // the layer unpacked into need not outlive the call.
    const uint8_t* last_pointer = nullptr;
    int32_t set_calls = 0;
    int32_t page_ends = 0;
    int32_t destroyed = 0;
    int32_t engine_tag = 0; // what the stand-in engine pointer points at
};
// The fake engines are lambdas without captures, so they can share state with the tests only
// through an object of static lifetime like this one.
Recorder rec;

// Common body of the colour and halftone resource entries. It fills in the next number even when
// set_rc scripts an error.
int32_t recordData(const uint8_t* data, size_t length, int32_t* next) {
    rec.last_pointer = data;
    rec.last_data.assign(data, data + length);
    // Counted before the next number is worked out: the first call asks for 100 + 1 = 101, the
    // second and later ones answer -1, which ends the pull.
    ++rec.set_calls;
    *next = rec.set_calls < 2 ? 100 + rec.set_calls : -1;
    return rec.set_rc;
}

// The entries are matched to the members of CmEngineOps by position, so their order must follow
// that struct. The answers 11, 12 and 1000 differ so that a call routed to the wrong entry shows
// up.
const CmEngineOps kFakeCm = {
    [](const CmDotSizeStage&, const CMM_INFO*, const HT_INFO*, const void*, int32_t* next,
       void** engine) -> int32_t {
        rec.created_kind = 100;
        *engine = &rec.engine_tag;
        *next = 0;
        // The engine pointer and next number are already set when this returns an error, so a
        // scripted failure also shows whether CmNew lets that pointer reach the caller.
        return rec.create_rc;
    },
    [](void*, const uint8_t* d, size_t n, int32_t* next) { return recordData(d, n, next); },
    [](void*) -> void* { return &rec.luts; },
    [](void*) -> int32_t { return 11; },
    [](void*) -> int32_t { return 12; },
    [](void*) -> int32_t {
        ++rec.destroyed;
        return rec.destroy_rc;
    },
    [](void*) -> int32_t { return 1000; },
};

// One table per halftone kind. The tens of an answer name the entry and the units the kind: a lock
// on kind 2 gives 60 + 2 = 62, so a single comparison proves both that the right engine and the
// right entry were reached.
template <int32_t Kind>
HtEngineOps fakeHt() {
    return {
        [](const HT_INFO*, void* const* luts, const void*, int32_t* next,
           void** engine) -> int32_t {
            rec.created_kind = Kind;
            // Copied out one by one because the array itself belongs to the caller and may be gone
            // by the time the test looks.
            rec.luts[0] = luts[0];
            rec.luts[1] = luts[1];
            *engine = &rec.engine_tag;
            *next = 700;
            return rec.create_rc;
        },
        [](void*, const uint8_t* d, size_t n, int32_t* next) { return recordData(d, n, next); },
        [](void*, const uint8_t* const*, uint8_t* const*, uint32_t, int32_t, uint32_t, uint32_t,
           uint32_t, uint32_t, int32_t, void*) -> int32_t { return 40 + Kind; },
        [](void*) -> int32_t {
            ++rec.page_ends;
            return 50 + Kind;
        },
        [](void*) -> int32_t {
            ++rec.destroyed;
            return rec.destroy_rc;
        },
        [](void*) -> int32_t { return 60 + Kind; },
        [](void*) -> int32_t { return 70 + Kind; },
        [](void*) -> int32_t { return 2000 + Kind; },
        [](void*, uint32_t* size) -> const void* {
            *size = 3;
            // The recorder's address and the size 3 are simply values the test can recognise when
            // the layer passes them back.
            return &rec;
        },
        [](void** engine, const uint8_t*, size_t) -> int32_t {
            rec.created_kind = Kind;
            *engine = &rec.engine_tag;
            return rec.create_rc;
        },
        [](void*, const int32_t* g) -> int32_t { return g[7]; },
    };
}
// The index must equal the template argument, as useFakes installs entry k for kind k.
const HtEngineOps kFakeHt[3] = {fakeHt<0>(), fakeHt<1>(), fakeHt<2>()};

class EngineHandlesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Constructing this object restarts the memory manager's bookkeeping, so slot numbers and
        // allocation counts in a test cover that test's blocks alone.
        Ht2MemchkCL reset;
        rec = Recorder{};
        m_cmm = CMM_INFO{};
        m_ht = HT_INFO{};
    }
    // The engine tables are shared by the whole process. Without this, a later test that expects
    // the built-in engines would run on the fakes left by an earlier one.
    void TearDown() override {
        CmSetEngineOps(kCmKindStandard, nullptr);
        CmSetEngineOps(kCmKindMonoPhoto, nullptr);
        for (int32_t k = 0; k < 3; ++k) {
            HtSetEngineOps(k, nullptr);
        }
    }
    // Both colour kinds get the same fake, so created_kind does not tell them apart; the tests
    // read the kind from the table reference instead.
    static void useFakes() {
        CmSetEngineOps(kCmKindStandard, &kFakeCm);
        CmSetEngineOps(kCmKindMonoPhoto, &kFakeCm);
        for (int32_t k = 0; k < 3; ++k) {
            HtSetEngineOps(k, &kFakeHt[k]);
        }
    }
    // Every block handed out since the reset has been released (injected failures aside).
    static void expectAllReleased() {
        // Freed slots stay in the table and are checked by state. Call this only when no handle is
        // alive, since the block of a live one would be reported as a leak.
        for (int32_t i = 0; i < MemCkAllocCount(); ++i) {
            const MemCkSlot* s = MemCkSlotAt(i);
            if (s->user_error == 0) {
                EXPECT_EQ(s->state, kMemFreed) << "slot " << i;
            }
        }
    }

    CMM_INFO m_cmm{};
    HT_INFO m_ht{};
};

TEST_F(EngineHandlesTest, CmPullDecompressesAndPassesPlainDataUnchanged) {
    useFakes();
    int32_t next = -5;
    void* cm = reinterpret_cast<void*>(1);
    ASSERT_EQ(CmNew(&m_cmm, &m_ht, nullptr, &next, &cm), kStatusOk);
    ASSERT_NE(cm, nullptr);
    EXPECT_EQ(next, 0);

    const Bytes plain = {'L', 'U', 'T', 'I', 'D', ' ', '1'};
    ASSERT_EQ(CmSetResource(cm, plain.data(), plain.size(), &next), kStatusOk);
    EXPECT_EQ(rec.last_pointer, plain.data()); // the front end's own bytes
    EXPECT_EQ(rec.last_data, plain);
    EXPECT_EQ(next, 101);

    // The pattern repeats seven values from 0 to 6 * 31 = 186, which fit in a byte and give the
    // packer repetition to work on.
    Bytes big(5000);
    for (size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<uint8_t>(i % 7 * 31);
    }
    const Bytes packed = res::PackResource(big);
    // The same call takes plain and packed data without a flag, so the layer has to tell them
    // apart from the bytes. The engine must see the 5000 unpacked ones.
    ASSERT_EQ(CmSetResource(cm, packed.data(), packed.size(), &next), kStatusOk);
    EXPECT_EQ(rec.last_data, big);
    EXPECT_EQ(next, -1);

    // The reference pairs the engine's table with the conversion kind; HalftoneNew later chooses
    // its engine from that kind.
    CM_LUT_REF* ref = CmGetLut(cm);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->kind, kCmKindStandard);
    EXPECT_EQ(ref->lut, &rec.luts);
    EXPECT_EQ(CmLock(cm), 11);
    EXPECT_EQ(CmUnlock(cm), 12);
    // The layer adds its own handle block to the 1000 bytes that the engine reports.
    EXPECT_EQ(CmWorkSize(cm), 1000 + static_cast<int32_t>(sizeof(CM_HANDLE)));
    EXPECT_EQ(CmDelete(cm), kStatusOk);
    EXPECT_EQ(rec.destroyed, 1);
    expectAllReleased();
}

TEST_F(EngineHandlesTest, StandardConversionAsksForTheLutIdTextFirst) {
    // The built-in standard engine behind kind 0: created through the layer, it wants
    // resource 0 first and is released completely by CmDelete.
    m_ht.word[kHtMethod] = 3;
    m_ht.word[kHtInputType] = 1;
    m_ht.word[kHtOutputType] = 1;
    m_ht.word[kHtHRes] = m_ht.word[kHtVRes] = 720;
    m_ht.word[kHtBitsPerDot] = 2;
    m_ht.word[kHtMaxWidth] = 100;
    int32_t next = -5;
    void* cm = nullptr;
    ASSERT_EQ(CmNew(&m_cmm, &m_ht, nullptr, &next, &cm), kStatusOk);
    EXPECT_EQ(next, 0);
    // Strictly greater, so the engine must report some memory of its own on top of the handle
    // block.
    EXPECT_GT(CmWorkSize(cm), static_cast<int32_t>(sizeof(CM_HANDLE)));
    EXPECT_EQ(CmDelete(cm), kStatusOk);
    expectAllReleased();
}

TEST_F(EngineHandlesTest, CmFailuresReleaseWhatWasAllocated) {
    int32_t next = 0;
    // Starts as a non-null value, so the null checks below prove that a failing CmNew clears the
    // caller's handle.
    void* cm = reinterpret_cast<void*>(1);
    // The monochrome-photo conversion is not part of this build: it answers 512.
    m_cmm.word[kCmmColourMode] = kCmmColourModeMonoPhoto;
    EXPECT_EQ(CmNew(&m_cmm, &m_ht, nullptr, &next, &cm), kStatusBadArgument);
    EXPECT_EQ(cm, nullptr);
    expectAllReleased();

    // The job still selects the monochrome-photo kind. With the fakes installed for both kinds,
    // creation now gets as far as the engine, which then refuses with 768.
    useFakes();
    rec.create_rc = 768;
    EXPECT_EQ(CmNew(&m_cmm, &m_ht, nullptr, &next, &cm), 768);
    EXPECT_EQ(cm, nullptr);
    expectAllReleased();
    rec.create_rc = 0;

    Ht2MemchkCL restart; // call counters from 0
    // Injected errors are addressed by slot number. After the restart the first block that CmNew
    // allocates is number 0, so its lock fails.
    SetUsrErr("lock", 0);
    // Whatever the failing calls print is captured and dropped, which keeps the test log readable.
    testing::internal::CaptureStderr();
    EXPECT_EQ(CmNew(&m_cmm, &m_ht, nullptr, &next, &cm), kStatusLockFailed);
    SetUsrErr("clear", 0);
    // The attempt above has used up slot 0, so the current count is the number that the next
    // allocation will get.
    SetUsrErr("alloc", MemCkAllocCount());
    EXPECT_EQ(CmNew(&m_cmm, &m_ht, nullptr, &next, &cm), kStatusAllocFailed);
    testing::internal::GetCapturedStderr();
    SetUsrErr("clear", 0);

    ASSERT_EQ(CmNew(&m_cmm, &m_ht, nullptr, &next, &cm), kStatusOk);
    Bytes corrupt = res::PackResource(Bytes(100, 9));
    // 14 bytes are still recognised as packed data but do not hold a whole header, so the layer
    // answers by itself.
    corrupt.resize(14); // header cut short
    EXPECT_EQ(CmSetResource(cm, corrupt.data(), corrupt.size(), &next), kStatusBadPackedData);
    EXPECT_EQ(rec.set_calls, 0); // the engine never saw it
    rec.set_rc = 777;
    const Bytes plain = {1, 2, 3};
    EXPECT_EQ(CmSetResource(cm, plain.data(), plain.size(), &next), 777);
    rec.destroy_rc = 513;
    EXPECT_EQ(CmDelete(cm), 513); // the engine's error, and the block is released anyway
    expectAllReleased();

    EXPECT_EQ(CmDelete(nullptr), kStatusBadArgument);
    EXPECT_EQ(CmSetResource(nullptr, plain.data(), plain.size(), &next), kStatusBadArgument);
    EXPECT_EQ(CmGetLut(nullptr), nullptr);
    EXPECT_EQ(CmLock(nullptr), kStatusBadArgument);
    // The result is a size and not a status, so a null handle gives 0 here instead of an error
    // code.
    EXPECT_EQ(CmWorkSize(nullptr), 0);
    EXPECT_EQ(CmNew(&m_cmm, &m_ht, nullptr, &next, nullptr), kStatusBadArgument);
}

TEST_F(EngineHandlesTest, HalftoneEngineChoice) {
    useFakes();
    struct Case {
        int32_t cm_kind;
        int32_t output_type;
        int32_t expected_kind;
    };
    // A monochrome-photo table decides alone, whatever the output type. With a standard table,
    // output types 0 and 5 select the original engine, and 1 and 9 the refine engine.
    const Case cases[] = {
        {kCmKindMonoPhoto, 0, HT_KIND_OMVO},    {kCmKindMonoPhoto, 5, HT_KIND_OMVO},
        {kCmKindStandard, 0, HT_KIND_ORIGINAL}, {kCmKindStandard, 5, HT_KIND_ORIGINAL},
        {kCmKindStandard, 1, HT_KIND_REFINE},   {kCmKindStandard, 9, HT_KIND_REFINE},
    };
    int lut_a = 0;
    int lut_b = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output_type);
        CM_LUT_REF first{c.cm_kind, &lut_a};
        CM_LUT_REF second{kCmKindStandard, &lut_b};
        m_ht.word[kHtOutputType] = c.output_type;
        // The second table is optional and has the standard kind here. That the expected kind
        // stays the same with and without it shows that the first table makes the choice.
        for (const bool two : {false, true}) {
            CM_LUT_REF* refs[2] = {&first, two ? &second : nullptr};
            int32_t next = 0;
            void* handle = nullptr;
            ASSERT_EQ(HalftoneNew(&m_ht, refs, nullptr, &next, &handle), kStatusOk);
            EXPECT_EQ(static_cast<HT_HANDLE*>(handle)->kind, c.expected_kind);
            EXPECT_EQ(rec.created_kind, c.expected_kind);
            EXPECT_EQ(rec.luts[0], &lut_a);
            EXPECT_EQ(rec.luts[1], two ? &lut_b : nullptr);
            EXPECT_EQ(next, 700);
            // Null images and zero sizes get through because the layer hands them on without
            // looking, and the fake ignores them.
            EXPECT_EQ(Halftone(handle, nullptr, nullptr, 0, 0, 0, 0, 1, 0, 0, nullptr),
                      40 + c.expected_kind);
            EXPECT_EQ(HalftoneLock(handle), 60 + c.expected_kind);
            EXPECT_EQ(HalftoneUnlock(handle), 70 + c.expected_kind);
            // Unlike CmWorkSize, this passes on the engine's figure without adding the handle
            // block.
            EXPECT_EQ(HalftoneWorkSize(handle), 2000 + c.expected_kind);
            // For the original kind the layer answers this itself, even though the fake table has
            // an entry that would return 50.
            EXPECT_EQ(SelHalftonePageEnd(handle), c.expected_kind == HT_KIND_ORIGINAL
                                                      ? kStatusNothingDone
                                                      : 50 + c.expected_kind);
            EXPECT_EQ(HalftoneDelete(handle), kStatusOk);
        }
    }
    expectAllReleased();
}

TEST_F(EngineHandlesTest, HalftoneFailuresAndUnknownKinds) {
    int lut = 0;
    CM_LUT_REF first{kCmKindStandard, &lut};
    CM_LUT_REF* refs[2] = {&first, nullptr};
    CM_LUT_REF* no_refs[2] = {nullptr, nullptr};
    int32_t next = 0;
    // HalftoneNew differs from CmNew on failure: it leaves the caller's handle as it was, so the
    // tests look for this value and not for null.
    void* const sentinel = reinterpret_cast<void*>(0x42);
    void* handle = sentinel;

    // The first table is required, and its absence is noticed before any memory is taken.
    EXPECT_EQ(HalftoneNew(&m_ht, no_refs, nullptr, &next, &handle), kStatusBadArgument);
    EXPECT_EQ(handle, sentinel);
    EXPECT_EQ(MemCkAllocCount(), 0); // nothing allocated

    // Kind 0 is the monochrome engine, which refuses halftone method 0 (513); the colour
    // engine is not part of this build yet (512).
    for (const auto& [type, expected] :
         {std::pair{0, kStatusBadHtInfo}, std::pair{1, kStatusBadArgument}}) {
        m_ht.word[kHtOutputType] = type;
        EXPECT_EQ(HalftoneNew(&m_ht, refs, nullptr, &next, &handle), expected);
        EXPECT_EQ(handle, sentinel);
    }
    expectAllReleased();

    useFakes();
    rec.create_rc = 515;
    EXPECT_EQ(HalftoneNew(&m_ht, refs, nullptr, &next, &handle), 515);
    EXPECT_EQ(handle, sentinel);
    rec.create_rc = 0;

    ASSERT_EQ(HalftoneNew(&m_ht, refs, nullptr, &next, &handle), kStatusOk);
    auto* block = static_cast<HT_HANDLE*>(handle);
    // The valid kinds are 0 to 2. Writing 3 into the live block drives each call into its branch
    // for an unknown kind, where functions that return a size or pointer give 0 or null instead of
    // a status.
    block->kind = 3;
    const Bytes plain = {1};
    EXPECT_EQ(Halftone(handle, nullptr, nullptr, 0, 0, 0, 0, 1, 0, 0, nullptr), kStatusNothingDone);
    EXPECT_EQ(HalftoneLock(handle), kStatusNothingDone);
    EXPECT_EQ(HalftoneUnlock(handle), kStatusNothingDone);
    EXPECT_EQ(HalftoneWorkSize(handle), 0);
    EXPECT_EQ(HalftoneSetResource(handle, plain.data(), plain.size(), &next), kStatusNothingDone);
    EXPECT_EQ(SelHalftonePageEnd(handle), kStatusNothingDone);
    EXPECT_EQ(SelGetHtData(handle, nullptr), nullptr);
    EXPECT_EQ(SelSetRRhHtData(handle, 0, 0, 0, 0, 0, 0, 0, 0), kStatusNothingDone);
    EXPECT_EQ(HalftoneDelete(handle), kStatusNothingDone);
    // With an unknown kind there is no engine table to call, so the engine is not destroyed.
    // Nothing leaks here because the fake engine is only a pointer into the recorder.
    EXPECT_EQ(rec.destroyed, 0);
    expectAllReleased(); // the block was freed all the same

    // Null answers differ by function: deleting a null halftone handle succeeds, whereas CmDelete
    // reports a bad argument.
    EXPECT_EQ(HalftoneDelete(nullptr), kStatusOk);
    EXPECT_EQ(Halftone(nullptr, nullptr, nullptr, 0, 0, 0, 0, 1, 0, 0, nullptr),
              kStatusBadArgument);
    EXPECT_EQ(SelHalftonePageEnd(nullptr), kStatusBadArgument);
    EXPECT_EQ(SelSetRRhHtData(nullptr, 0, 0, 0, 0, 0, 0, 0, 0), kStatusOk);
    EXPECT_EQ(HalftoneWorkSize(nullptr), 0);
}

TEST_F(EngineHandlesTest, HalftonePullAndImport) {
    useFakes();
    int lut = 0;
    CM_LUT_REF first{kCmKindStandard, &lut};
    CM_LUT_REF* refs[2] = {&first, nullptr};
    m_ht.word[kHtOutputType] = 1;
    int32_t next = 0;
    void* handle = nullptr;
    ASSERT_EQ(HalftoneNew(&m_ht, refs, nullptr, &next, &handle), kStatusOk);
    const Bytes mask(3000, 0x3C);
    const Bytes packed = res::PackResource(mask);
    ASSERT_EQ(HalftoneSetResource(handle, packed.data(), packed.size(), &next), kStatusOk);
    EXPECT_EQ(rec.last_data, mask);
    uint32_t size = 0;
    EXPECT_EQ(SelGetHtData(handle, &size), &rec);
    EXPECT_EQ(size, 3u);
    // The eight arguments reach the engine as one array in the same order. The fake returns
    // element 7, so the answer 8 shows that the last argument landed in the last place.
    EXPECT_EQ(SelSetRRhHtData(handle, 1, 2, 3, 4, 5, 6, 7, 8), 8);
    EXPECT_EQ(sel_set_gmd_params_to_ht_handle(handle, nullptr, nullptr), kStatusOk);
    ASSERT_EQ(HalftoneDelete(handle), kStatusOk);

    // Import: the block's first colour (1) or monochrome-photo (2) record names the engine.
    const auto record = [](Bytes& b, uint32_t kind, uint32_t length) {
        // A record is a kind and a length, four bytes each with the lowest first, then the
        // payload. Kind 0x20001 is stored as 01 00 02 00.
        for (int32_t i = 0; i < 4; ++i) {
            b.push_back(static_cast<uint8_t>(kind >> (8 * i)));
        }
        for (int32_t i = 0; i < 4; ++i) {
            b.push_back(static_cast<uint8_t>(length >> (8 * i)));
        }
        b.insert(b.end(), length, 0);
    };
    struct Case {
        const char* name;
        Bytes block;
        int32_t rc;
        int32_t kind;
    };
    Bytes colour;
    // This record has to be stepped over by its length: 8 header bytes plus 4 of payload put the
    // colour record at offset 12. Its low half is 1, so comparing only 16 bits would take it for a
    // colour record.
    record(colour, 0x20001, 4);
    record(colour, 1, 16);
    record(colour, 0, 0);
    Bytes mono;
    record(mono, 2, 16);
    Bytes none;
    record(none, 0x20001, 4);
    record(none, 0, 0);
    record(none, 1, 16); // after the end record
    Bytes overlong;
    record(overlong, 0x20001, 4);
    // Changes the low length byte from 4 to 255. The next record would then start at 8 + 255 =
    // 263, far beyond the 20 bytes of the block, so the search must stop with an error.
    overlong[4] = 0xFF; // record length past the block
    record(overlong, 1, 0);
    // The case called empty holds one byte, less than a record header. A kind of -1 marks cases
    // where no handle is expected and the kind is not compared.
    const Case cases[] = {
        {"colour", colour, kStatusOk, HT_KIND_REFINE},
        {"mono photo", mono, kStatusOk, HT_KIND_OMVO},
        {"no engine record", none, kStatusBadResource, -1},
        {"record past the end", overlong, kStatusBadResource, -1},
        {"empty", Bytes{0}, kStatusBadResource, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Non-null at the start, so the failing cases prove that the import clears the handle.
        void* imported = reinterpret_cast<void*>(1);
        ASSERT_EQ(SelInitFromHtData(&imported, c.block.data(), c.block.size()), c.rc);
        if (c.rc == kStatusOk) {
            EXPECT_EQ(static_cast<HT_HANDLE*>(imported)->kind, c.kind);
            EXPECT_EQ(HalftoneDelete(imported), kStatusOk);
        } else {
            EXPECT_EQ(imported, nullptr);
        }
    }
    EXPECT_EQ(SelInitFromHtData(nullptr, colour.data(), colour.size()), kStatusBadArgument);
    expectAllReleased();
}

TEST(OutputColourTable, CountsAndCodes) {
    const int32_t counts[] = {1, 4, 3, 6, 7, 4, 7, 7, 6, 8, 8, 6};
    for (uint32_t type = 0; type < 12; ++type) {
        EXPECT_EQ(HalftoneOutColorNum(type), counts[type]) << type;
    }
    // An unknown type counts 0 colours here, while GetHtOutColor reports it as -1.
    EXPECT_EQ(HalftoneOutColorNum(12), 0);
    EXPECT_EQ(HalftoneOutColorNum(0xFFFFFFFFu), 0);

    int32_t codes[10];
    std::fill(std::begin(codes), std::end(codes), -7);
    // Type 9 has 8 colours and the array is given as 5 long, so the call must refuse without a
    // partial copy; the -7 filling would reveal one.
    EXPECT_EQ(GetHtOutColor(codes, 5, 9), -1);
    EXPECT_EQ(codes[0], -7); // nothing written
    ASSERT_EQ(GetHtOutColor(codes, 10, 10), 8);
    const int32_t type10[] = {1, 2, 3, 12, 8, 9, 10, 13};
    EXPECT_TRUE(std::equal(std::begin(type10), std::end(type10), codes));
    EXPECT_EQ(GetHtOutColor(codes, 10, 12), -1);

    HT_INFO ht{};
    ht.word[kHtOutputType] = 4;
    MrhtInitParam init{};
    init.ht_info = &ht;
    uint8_t bytes[10] = {};
    EXPECT_EQ(HalftoneOutColorOrder(bytes, 10, 0, &init), kStatusBadArgument);
    EXPECT_EQ(HalftoneOutColorOrder(bytes, 10, 1, nullptr), kStatusBadArgument);
    // Output type 4 has 7 colours: a capacity of 6 is refused, and exactly 7 is enough.
    EXPECT_EQ(HalftoneOutColorOrder(bytes, 6, 1, &init), -1);
    ASSERT_EQ(HalftoneOutColorOrder(bytes, 7, 1, &init), 7);
    const uint8_t type4[] = {1, 2, 3, 0, 4, 5, 6};
    EXPECT_EQ(std::memcmp(bytes, type4, 7), 0);
    ht.word[kHtOutputType] = -1; // above 11 as an unsigned type
    EXPECT_EQ(HalftoneOutColorOrder(bytes, 10, 1, &init), -1);
}

TEST(RefineBand, Checks) {
    uint8_t in[4][8] = {};
    uint8_t out[2][8] = {};
    const uint8_t* src2[4] = {in[0], in[1], in[2], in[3]};
    uint8_t* dst2[2] = {out[0], out[1]};
    const uint8_t* src1[4] = {in[0], nullptr, nullptr, nullptr};
    uint8_t* dst1[2] = {out[0], nullptr};
    // A valid starting point: method 3, width 100, two bits per dot, four inks and one line of 50
    // pixels. Each case below alters only what it is about, so a 512 can be traced to that change.
    const RefineBandSetup base{3, 0, 0, 100, 2, 0, 4};
    const RefineBand band{src1, dst1, 0, 50, 0, 1};

    struct Case {
        const char* name;
        RefineBandSetup setup;
        RefineBand band;
        int32_t rc;
    };
    // Works on copies, so that a change made for one case does not carry over into the next.
    const auto with = [&](auto change) {
        RefineBandSetup s = base;
        RefineBand b = band;
        change(s, b);
        return std::make_pair(s, b);
    };
    std::vector<Case> cases;
    const auto add = [&](const char* name, auto change, int32_t rc) {
        const auto [s, b] = with(change);
        cases.push_back({name, s, b, rc});
    };
    add(
        "plain band", [](auto&, auto&) {}, 0);
    add(
        "method 1", [](auto& s, auto&) { s.method = 1; }, 0);
    add(
        "method 2", [](auto& s, auto&) { s.method = 2; }, 512);
    add(
        "mask -1 with 2 bits", [](auto& s, auto&) { s.align_mask = -1; }, 0);
    add(
        "mask -1 with 1 bit", [](auto& s, auto&) { s.align_mask = -1, s.bits_per_dot = 1; }, 512);
    // A mask requires the start x and the bit offset to have none of its bits set: 3 & 1 = 1 is
    // refused, while 2 & 1 = 0 passes below.
    add(
        "mask 1 odd x", [](auto& s, auto& b) { s.align_mask = 1, b.start_x = 3; }, 512);
    add(
        "mask 1 odd offset", [](auto& s, auto& b) { s.align_mask = 1, b.bit_offset = 1; }, 512);
    add(
        "mask 1 even", [](auto& s, auto& b) { s.align_mask = 1, b.start_x = 2, b.bit_offset = 2; },
        0);
    add(
        "mask 3, 1 bit, offset 4",
        [](auto& s, auto& b) { s.align_mask = 3, s.bits_per_dot = 1, b.bit_offset = 4; }, 0);
    // Offset 4 is aligned, as 4 & 3 = 0, but a byte holds only 8 / 2 = 4 dots, so offsets run from
    // 0 to 3. With one bit per dot the same offset is in range.
    add(
        "mask 3, 2 bits, offset 4 is past 8/2",
        [](auto& s, auto& b) { s.align_mask = 3, b.bit_offset = 4; }, 512);
    // The reverse case: 2 lies within 0 to 3, but 2 & 3 = 2 breaks the alignment.
    add(
        "mask 3, 2 bits, offset 2", [](auto& s, auto& b) { s.align_mask = 3, b.bit_offset = 2; },
        512);
    add(
        "mask 3, x 6", [](auto& s, auto& b) { s.align_mask = 3, b.start_x = 6; }, 512);
    add(
        "mask 7, x 8", [](auto& s, auto& b) { s.align_mask = 7, b.start_x = 8; }, 0);
    add(
        "mask 7, x 4", [](auto& s, auto& b) { s.align_mask = 7, b.start_x = 4; }, 512);
    add(
        "mask 15, x 16", [](auto& s, auto& b) { s.align_mask = 15, b.start_x = 16; }, 0);
    add(
        "mask 15, x 8", [](auto& s, auto& b) { s.align_mask = 15, b.start_x = 8; }, 512);
    // Not every number is a mask: the accepted ones here are -1, 0, 1, 3, 7 and 15, and 2 is
    // refused whatever the position.
    add(
        "mask 2", [](auto& s, auto&) { s.align_mask = 2; }, 512);
    add(
        "two-lines flag 2", [](auto& s, auto&) { s.two_lines = 2; }, 512);
    // 40 + 60 = 100 just reaches the width, and one pixel more is refused.
    add(
        "exactly the width", [](auto&, auto& b) { b.pixels = 60, b.start_x = 40; }, 0);
    add(
        "past the width", [](auto&, auto& b) { b.pixels = 61, b.start_x = 40; }, 512);
    // In 32 bits 0xFFFFFFFF + 2 wraps round to 1, which a plain comparison of the sum with the
    // width would accept.
    add(
        "width overflow", [](auto&, auto& b) { b.pixels = 0xFFFFFFFFu, b.start_x = 2; }, 512);
    add(
        "1 bit 1x1 needs method 3", [](auto& s, auto&) { s.bits_per_dot = 1, s.method = 1; }, 512);
    add(
        "1 bit 1x1 six inks", [](auto& s, auto&) { s.bits_per_dot = 1, s.ink_count = 6; }, 512);
    add(
        "1 bit 1x1 eight inks", [](auto& s, auto&) { s.bits_per_dot = 1, s.ink_count = 8; }, 0);
    add(
        "1 bit 2x1 six inks method 1",
        [](auto& s, auto&) { s.bits_per_dot = 1, s.dot_mode = 2, s.ink_count = 6, s.method = 1; },
        512);
    add(
        "1 bit 2x1 four inks method 1",
        [](auto& s, auto&) { s.bits_per_dot = 1, s.dot_mode = 2, s.method = 1; }, 0);
    // One-bit dots have no 1x2 mode, while two-bit dots accept mode 3. This agrees with the kernel
    // table tested at the end.
    add(
        "1 bit 1x2", [](auto& s, auto&) { s.bits_per_dot = 1, s.dot_mode = 1; }, 512);
    add(
        "2 bits 4x1", [](auto& s, auto&) { s.dot_mode = 3; }, 0);
    add(
        "2 bits mode 4", [](auto& s, auto&) { s.dot_mode = 4; }, 512);
    add(
        "3 bits", [](auto& s, auto&) { s.bits_per_dot = 3; }, 512);
    add(
        "three lines", [](auto&, auto& b) { b.lines = 3; }, 512);
    add(
        "negative offset", [](auto&, auto& b) { b.bit_offset = -1; }, 512);
    add(
        "offset 7 with 1 bit", [](auto& s, auto& b) { s.bits_per_dot = 1, b.bit_offset = 7; }, 0);
    add(
        "no source", [](auto&, auto& b) { b.src = nullptr; }, 512);
    // The base band points to one source line and one output line only, so asking for two must
    // fail on the null second pointers.
    add(
        "two lines, one given", [](auto&, auto& b) { b.lines = 2; }, 512);
    add(
        "two lines given", [&](auto&, auto& b) { b.lines = 2, b.src = src2, b.dst = dst2; }, 0);
    // The flag in the set-up demands a second output line even though the band itself has just
    // one.
    add(
        "two-lines flag needs a second output", [](auto& s, auto&) { s.two_lines = 1; }, 512);
    for (const Case& c : cases) {
        EXPECT_EQ(refine_check_band(c.setup, c.band), c.rc) << c.name;
    }
}

TEST(RefineBand, LineArrangementAndKernels) {
    uint8_t l[4][1] = {};
    const uint8_t* src[4] = {l[0], l[1], l[2], l[3]};
    struct Case {
        int32_t luts;
        uint32_t lines;
        std::array<int, 4> expected;
    };
    // The four slots are two lines for each of two tables. If there is one line it fills both
    // slots of its pair; if there is one table its pair is repeated. The second table's lines
    // start at index 2 even when one line is given, hence 0, 0, 2, 2.
    const Case cases[] = {
        {1, 1, {0, 0, 0, 0}}, {1, 2, {0, 1, 0, 1}}, {2, 1, {0, 0, 2, 2}}, {2, 2, {0, 1, 2, 3}}};
    for (const Case& c : cases) {
        std::array<const uint8_t*, 4> arranged{};
        ASSERT_EQ(refine_arrange_lines(c.luts, c.lines, src, &arranged), kStatusOk);
        for (int32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(arranged[i], l[c.expected[i]]) << c.luts << c.lines << i;
        }
    }
    std::array<const uint8_t*, 4> arranged{};
    EXPECT_EQ(refine_arrange_lines(3, 1, src, &arranged), kStatusBadResource);
    EXPECT_EQ(refine_arrange_lines(0, 1, src, &arranged), kStatusBadResource);
    // A null line that is needed is a bad argument, whereas a table count other than 1 or 2 is a
    // bad resource.
    const uint8_t* missing_third[4] = {l[0], l[1], nullptr, nullptr};
    EXPECT_EQ(refine_arrange_lines(2, 1, missing_third, &arranged), kStatusBadArgument);

    EXPECT_EQ(refine_select_kernel(2, 0, 5), nullptr); // no kernel: band ends with 0
    EXPECT_EQ(refine_select_kernel(1, 1, 4), nullptr);
    // Six and seven inks do get a kernel, unlike five, but it refuses when called. A caller
    // therefore cannot take a non-null pointer as proof that the band will be drawn.
    for (const int32_t inks : {6, 7}) {
        const ColorKernel k = refine_select_kernel(2, 3, inks);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k(nullptr), kStatusBadArgument); // not available in this build
        EXPECT_EQ(refine_select_kernel(1, 0, inks)(nullptr), kStatusBadArgument);
    }
    // The twelve colour tops by bits per dot, dot mode and ink count.
    EXPECT_EQ(refine_select_kernel(1, 0, 4), &ked2i6d_D_MODE1x1_COLOR_4);
    EXPECT_EQ(refine_select_kernel(1, 0, 8), &ked2i6d_D_MODE1x1_COLOR_8);
    EXPECT_EQ(refine_select_kernel(1, 2, 4), &ked2i6d_D_MODE2x1_COLOR_4);
    EXPECT_EQ(refine_select_kernel(1, 2, 8), &ked2i6d_D_MODE2x1_COLOR_8);
    // One-bit dots have kernels for modes 0 and 2, two-bit dots for modes 0 to 3. With four and
    // eight inks each, that makes 4 + 8 = 12.
    EXPECT_EQ(refine_select_kernel(1, 3, 8), nullptr);
    EXPECT_EQ(refine_select_kernel(2, 0, 4), &ked4i6d_D_MODE1x1_COLOR_4);
    EXPECT_EQ(refine_select_kernel(2, 0, 8), &ked4i6d_D_MODE1x1_COLOR_8);
    EXPECT_EQ(refine_select_kernel(2, 1, 4), &ked4i6d_D_MODE1x2_COLOR_4);
    EXPECT_EQ(refine_select_kernel(2, 1, 8), &ked4i6d_D_MODE1x2_COLOR_8);
    EXPECT_EQ(refine_select_kernel(2, 2, 4), &ked4i6d_D_MODE2x1_COLOR_4);
    EXPECT_EQ(refine_select_kernel(2, 2, 8), &ked4i6d_D_MODE2x1_COLOR_8);
    EXPECT_EQ(refine_select_kernel(2, 3, 4), &ked4i6d_D_MODE4x1_COLOR_4);
    EXPECT_EQ(refine_select_kernel(2, 3, 8), &ked4i6d_D_MODE4x1_COLOR_8);
}

} // namespace
} // namespace hl::genB
