// The engine front: a whole set-up over an authored resource folder and its release, missing
// files, refused records, the option list each colour conversion sees, and the operations on
// an engine made from exported halftone data.
#include "gen-c/engine/ImagingEngine.h"

#include "GenCFixture.h"
#include "gen-c/engine/HalftoneObject.h"
#include "gen-c/job/CMRHTLink.h"
#include "reswriter/ColourJobWriter.h"
#include "reswriter/DotSizeWriter.h"
#include "support/TestSupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>

namespace hl::genC {
namespace {

using test::ColourSettings;

// Runs whole engine set-ups over a scratch folder of numbered resource files and checks the
// statuses, the engine's state and the blocks left after the end. The base fixture writes the
// files, names the folder through SetResourcePath and fills the record that MrhtInit takes;
// MrhtInit then pulls the files for the colour conversion and the halftone object. A derived
// fixture replaces the standard conversion with a table of small functions that note in one global
// what option list they were given. That global has to be cleared before each set-up that is
// checked.
constexpr int32_t kHalftoneResource = 600; // the LUT-ID row's HT-ID
constexpr int32_t kMask = 701;             // the 1x1 dot mode's dither mask

// gtest builds a new fixture for each test, so a test may overwrite files or change the records
// without affecting the next one.
class ImagingEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_mem = std::make_unique<Ht2MemchkCL>();
        res::ColourJobSpec spec;
        spec.htId = kHalftoneResource;
        spec.inkCodes = {1, 2, 3, 0, 4, 5, 7, 11}; // eight inks: the halftone data can be exported
        m_resources = res::ColourJobResources(spec);
        m_resources[kHalftoneResource] = {0x48, 0x54}; // only has to arrive
        m_resources[kMask] = test::DitherMask();
        for (const auto& [number, bytes] : m_resources) {
            write(number, bytes);
        }
        SetResourcePath(m_resourceFiles);
        m_info.cmm_info1 = &m_cmm;
        m_info.ht_info = &m_ht;
        // Points at the record itself. A copy of m_info, as some tests make, still points at this
        // original, which lives as long as the fixture.
        m_info.resource_access = &m_info;
    }
    void TearDown() override { EXPECT_EQ(test::LiveBlocks(), 0); }

    void write(int32_t number, const res::Bytes& bytes) {
        // Truncating lets a test replace a file the set-up has written. The unnamed stream closes
        // at the end of the statement, so the bytes are in the file before MrhtInit reads it.
        std::ofstream(m_resourceFiles.PathOf(number), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    std::unique_ptr<Ht2MemchkCL> m_mem;
    hl::test::ScratchDir m_dir{"hl-genc-front"};
    // Pads the number to three digits: 600 gives Nob600.bin. Declared after m_dir because its
    // initialiser uses the folder's path.
    const ResourceTemplate m_resourceFiles{m_dir.path(), "Nob%3.3d.bin"};
    // Kept after the files are written, because the missing-file test walks through the numbers.
    std::map<int32_t, res::Bytes> m_resources;
    CMM_INFO m_cmm{};
    HT_INFO m_ht = ColourSettings(9, 1, 720, 720);
    MRHT_INIT_INFO m_info{};
};

TEST_F(ImagingEngineTest, AnAuthoredFolderSetsUpAndEndsWithNothingLeft) {
    MrhtCommonHandle* engine = nullptr;
    ASSERT_EQ(MrhtInit(&engine, kMrhtInterfaceVersion, &m_info), kStatusOk);
    ASSERT_NE(engine, nullptr);
    EXPECT_NE(engine->cm, nullptr);
    // two_cm is zero in the fixture's record, so just one conversion is made.
    EXPECT_EQ(engine->cm2, nullptr);
    ASSERT_NE(engine->halftone, nullptr);
    // The front holds a handle, and the handle holds the engine; the inner cast is valid only for
    // a handle of the colour kind.
    const auto* ht =
        static_cast<HT_STRUCT_tag*>(static_cast<HalftoneHandle*>(engine->halftone)->engine);
    EXPECT_EQ(ht->pull.step(), genB::HtStep::DitherMask); // both set-up steps ran
    EXPECT_NE(ht->color_ht->dither_mask, nullptr);
    // The expected total is rebuilt from its parts: the halftone object's own figure, the size of
    // its struct, the conversion's figure and the fixed amounts 16 and 1568. A change to what
    // MrhtWorkSize adds up has to be repeated here.
    EXPECT_EQ(MrhtWorkSize(engine), 16 + HalftoneWorkSize(engine->halftone) +
                                        int32_t(sizeof(HT_STRUCT_tag)) +
                                        genB::CmWorkSize(engine->cm) + 1568);
    EXPECT_EQ(HalftonePageEnd(engine), kStatusOk);
    uint32_t size = 0;
    EXPECT_NE(GetHtData(engine, &size), nullptr);
    EXPECT_GT(size, 0u);
    // Shows that the counter does see a living engine; without this, the zero after MrhtEnd would
    // prove little.
    EXPECT_GT(test::LiveBlocks(), 0);
    EXPECT_EQ(MrhtEnd(engine), kStatusOk);
    EXPECT_EQ(test::LiveBlocks(), 0);
}

// The ImagingEngine class offers the calls as methods with a shorter band call; the test checks
// that they act on the same kind of engine as the free functions.
TEST_F(ImagingEngineTest, TheJobRoadsViewReachesTheSameEngine) {
    ImagingEngine front;
    MrhtCommonHandle* engine = nullptr;
    ASSERT_EQ(front.MrhtInit(&engine, kMrhtInterfaceVersion, m_info), kStatusOk);
    ASSERT_NE(engine, nullptr);
    std::vector<uint8_t> line(64 * 3, 128);
    // Two lines of eight inks at 8 bytes each: 2 * 8 * 8 = 128 bytes. The second line starts after
    // the first line's eight inks, at 8 * 8 = 64.
    std::vector<uint8_t> out(2 * 8 * 8);
    const uint8_t* in[2] = {line.data(), line.data()};
    uint8_t* lines[2] = {out.data(), out.data() + 64};
    // No kernel of this generation runs yet; the group's values reached the band entry.
    EXPECT_EQ(front.Halftone(engine, in, lines, 8, 64, 2, 6), kStatusBadArgument);
    const auto* ht =
        static_cast<HT_STRUCT_tag*>(static_cast<HalftoneHandle*>(engine->halftone)->engine);
    // The status alone does not tell how far the call got, so the stored values are read back:
    // stride 8, 64 pixels, 2 lines, line number 6. The start pixel is not among the arguments
    // above; the front supplies the 0.
    EXPECT_EQ(ht->color_ht->pixel_count, 64);
    EXPECT_EQ(ht->color_ht->start_pixel, 0);
    EXPECT_EQ(ht->color_ht->in_line_num, 2);
    EXPECT_EQ(ht->color_ht->line_no, 6);
    EXPECT_EQ(ht->color_ht->out_stride, 8u);
    EXPECT_EQ(front.HalftonePageEnd(engine), kStatusOk);
    // The band left 6 here and the page end puts -4 in its place, so one page's line count does
    // not carry over into the next.
    EXPECT_EQ(ht->color_ht->line_no, -4);
    EXPECT_EQ(front.MrhtEnd(engine), kStatusOk);
    MrhtCommonHandle* refused = nullptr;
    EXPECT_EQ(front.MrhtInit(&refused, 2, m_info), kStatusBadArgument);
    EXPECT_EQ(front.MrhtEnd(nullptr), kStatusOk);
}

// Each file in turn is taken away while the others stay. The later a file is asked for, the more
// blocks are already handed out, so the loop covers the clean-up at every stage of the pull.
TEST_F(ImagingEngineTest, AMissingFileFailsWithNothingLeft) {
    for (const auto& [number, bytes] : m_resources) {
        SCOPED_TRACE(number);
        const std::filesystem::path file = m_resourceFiles.PathOf(number);
        // Moved aside and not deleted, so that the same bytes can return before the next pass;
        // otherwise two files would be missing.
        std::filesystem::rename(file, m_dir / "aside");
        MrhtCommonHandle* engine = nullptr;
        EXPECT_EQ(MrhtInit(&engine, kMrhtInterfaceVersion, &m_info), kStatusNothingDone);
        EXPECT_EQ(engine, nullptr);
        EXPECT_EQ(test::LiveBlocks(), 0);
        std::filesystem::rename(m_dir / "aside", file);
    }
}

TEST_F(ImagingEngineTest, AnEmptyResourceIsRefusedByItsLength) {
    // Opening with trunc leaves a file of length zero. It is found, unlike a missing one, and so
    // the status is kStatusBadResource and not kStatusNothingDone.
    std::ofstream(m_resourceFiles.PathOf(kMask), std::ios::binary | std::ios::trunc);
    MrhtCommonHandle* engine = nullptr;
    EXPECT_EQ(MrhtInit(&engine, kMrhtInterfaceVersion, &m_info), kStatusBadResource);
    EXPECT_EQ(engine, nullptr);
}

TEST_F(ImagingEngineTest, TheConversionsReadDotSizesAsThisGenerationDoes) {
    // One table of three dot sizes for each of the eight inks; this generation's reader knows
    // the index modes up to 4.
    res::SmbV5 v;
    v.formats = {{4080, {10, 20, 30}}};
    res::SmbV5::Table t;
    t.planes.resize(3);
    t.size_index = {0, 1, 2};
    v.tables = {t};
    // The same ink codes in the same order as the fixture's job, so that the table fits the
    // conversion it is read for.
    for (uint8_t ink : {1, 2, 3, 0, 4, 5, 7, 11}) {
        v.colours.push_back({ink, 0, 255});
    }
    // The two modes lie on either side of the limit. Nothing else in the table changes, so the
    // refusal of 5 is due to the mode alone.
    for (const auto& [mode, rc] : {std::pair{4, kStatusOk}, std::pair{5, kStatusBadResource}}) {
        SCOPED_TRACE(mode);
        v.rc_type = mode;
        write(res::kColourJobDotSize, res::WriteSmbV5(v));
        MrhtCommonHandle* engine = nullptr;
        EXPECT_EQ(MrhtInit(&engine, kMrhtInterfaceVersion, &m_info), rc);
        // Holds in both passes: after the refusal the engine is null, and ending a null engine
        // succeeds.
        EXPECT_EQ(MrhtEnd(engine), kStatusOk);
    }
}

TEST_F(ImagingEngineTest, RefusedRecordsLeaveTheHandleNull) {
    struct Case {
        const char* what;
        void (*change)(MRHT_INIT_INFO&);
        int32_t version;
    };
    const Case cases[] = {
        {"version 2", [](MRHT_INIT_INFO&) {}, 2},
        {"no colour record", [](MRHT_INIT_INFO& i) { i.cmm_info1 = nullptr; },
         kMrhtInterfaceVersion},
        {"no halftone record", [](MRHT_INIT_INFO& i) { i.ht_info = nullptr; },
         kMrhtInterfaceVersion},
        {"second conversion without its record", [](MRHT_INIT_INFO& i) { i.two_cm = 1; },
         kMrhtInterfaceVersion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case changes its own copy, so one missing record does not carry over into the next
        // case.
        MRHT_INIT_INFO info = m_info;
        c.change(info);
        // Any non-null address would do; it shows that a refused set-up clears the caller's
        // pointer.
        auto* engine = reinterpret_cast<MrhtCommonHandle*>(&info);
        EXPECT_EQ(MrhtInit(&engine, c.version, &info), kStatusBadArgument);
        EXPECT_EQ(engine, nullptr);
    }
    MrhtCommonHandle* engine = nullptr;
    EXPECT_EQ(MrhtInit(&engine, kMrhtInterfaceVersion, nullptr), kStatusBadArgument);
    EXPECT_EQ(MrhtInit(nullptr, kMrhtInterfaceVersion, &m_info), kStatusBadArgument);
    EXPECT_EQ(test::LiveBlocks(), 0);
}

// The front answers a null engine as the halftone object layer answers a null handle: bands and
// page ends are refused, ending and SetRRhHtData succeed, and the queries give 0 or null.
TEST_F(ImagingEngineTest, OperationsWithoutAnEngine) {
    uint32_t size = 5;
    EXPECT_EQ(MrhtEnd(nullptr), kStatusOk);
    EXPECT_EQ(Halftone(nullptr, nullptr, nullptr, 0, 0, 0, 0, 1, 0, 0, nullptr),
              kStatusBadArgument);
    EXPECT_EQ(HalftonePageEnd(nullptr), kStatusBadArgument);
    EXPECT_EQ(MrhtWorkSize(nullptr), 0);
    EXPECT_EQ(GetHtData(nullptr, &size), nullptr);
    EXPECT_EQ(SetRRhHtData(nullptr, 720, 720, 0, 0, 64, 1, 0, 1), kStatusOk);
    MrhtCommonHandle* engine = nullptr;
    const uint8_t other_kind[8] = {3, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(InitFromHtData(&engine, other_kind, sizeof other_kind), kStatusBadResource);
    EXPECT_EQ(engine, nullptr);
    EXPECT_EQ(InitFromHtData(&engine, nullptr, 0), kStatusBadArgument);
}

TEST_F(ImagingEngineTest, AnEngineFromExportedHalftoneData) {
    MrhtCommonHandle* first = nullptr;
    ASSERT_EQ(MrhtInit(&first, kMrhtInterfaceVersion, &m_info), kStatusOk);
    uint32_t size = 0;
    const auto* data = static_cast<const uint8_t*>(GetHtData(first, &size));
    ASSERT_NE(data, nullptr);
    // Copied while the first engine is alive, so that the second engine is made from bytes that do
    // not depend on it.
    const std::vector<uint8_t> exported(data, data + size);
    EXPECT_EQ(MrhtEnd(first), kStatusOk);

    MrhtCommonHandle* engine = nullptr;
    ASSERT_EQ(InitFromHtData(&engine, exported.data(), exported.size()), kStatusOk);
    // The exported data covers the halftone part only; the new engine has no colour conversion.
    EXPECT_EQ(engine->cm, nullptr);
    ASSERT_NE(engine->halftone, nullptr);
    // The data was exported at 720 x 720. With 1440 across and 720 down, the horizontal resolution
    // is twice the vertical, and the dot mode becomes 2x1.
    EXPECT_EQ(SetRRhHtData(engine, 1440, 720, 0, 0, 100, 1, 1, 1), kStatusOk);
    const auto* ht =
        static_cast<HT_STRUCT_tag*>(static_cast<HalftoneHandle*>(engine->halftone)->engine);
    EXPECT_EQ(ht->color_ht->dot_mode, genB::D_MODE2x1);
    EXPECT_EQ(MrhtEnd(engine), kStatusOk);
}

// --- The option list each colour conversion sees ----------------------------------------------

// What a stand-in conversion saw when it was made and when it was deleted.
struct Seen {
    // A plain copy: its options pointer still leads to the list given at set-up, which is how the
    // delete function finds that list again.
    CMM_INFO cmm{};
    std::vector<int32_t> tags;
    int32_t clear = -1;         // the clear-ink byte at set-up
    bool otherData = false;     // a tag-1024 pair still pointing at the caller's data
    int32_t clearAtDelete = -1; // the same byte, read through the kept list at delete
    bool listHeld = false;      // the kept list still lies in a locked block at delete
};
// A global because the functions in the table are plain function pointers and cannot carry a test
// object with them.
Seen gSeen;
genB::LUT_STRUCT gLut{};
// Its address is what the tests compare. The value 77 differs from the clear-ink bytes 0 and 1
// they expect.
int32_t gCallerData = 77;

// Returns the first byte behind the first clear-ink pair, or -1 if there is none; a byte is 0 to
// 255, so -1 cannot be mistaken for one. The list itself must not be null.
int32_t clearByte(const CMM_OPTION_LIST* list) {
    for (int32_t i = 0; i < list->count; ++i) {
        if (list->entries[i].tag == kTagClearInk) {
            return *static_cast<const uint8_t*>(list->entries[i].data);
        }
    }
    return -1;
}

// The entries go by position: make, take a resource, give the LUT, two calls that just succeed,
// delete, and work size. The others ignore the engine pointer they receive, so what the first one
// stores there does not matter to them.
const genB::CmEngineOps kStandInCm = {
    [](const genB::CmDotSizeStage&, const CMM_INFO* cmm, const HT_INFO*, const void*, int32_t* next,
       void** engine) -> int32_t {
        gSeen.cmm = *cmm; // the conversion keeps its copy, pointers and all
        // Read without a null check: the set-up passes a list even when the caller gave none,
        // since the clear-ink pair is always in it.
        for (int32_t i = 0; i < cmm->options->count; ++i) {
            gSeen.tags.push_back(cmm->options->entries[i].tag);
            gSeen.otherData |= cmm->options->entries[i].data == &gCallerData;
        }
        gSeen.clear = clearByte(cmm->options);
        *next = -1;
        *engine = &gSeen;
        // With next at -1 no resource is asked for, so the refusing function below stays unused.
        return kStatusOk;
    },
    [](void*, const uint8_t*, size_t, int32_t*) -> int32_t { return kStatusBadArgument; },
    [](void*) -> void* { return &gLut; },
    [](void*) -> int32_t { return kStatusOk; },
    [](void*) -> int32_t { return kStatusOk; },
    [](void*) -> int32_t {
        const CMM_OPTION_LIST* list = gSeen.cmm.options;
        for (int32_t i = 0; i < pd::MemCkAllocCount(); ++i) {
            const pd::MemCkSlot* slot = pd::MemCkSlotAt(i);
            // Compares addresses only, so the entries are not read before their block is known to
            // be held.
            gSeen.listHeld |= slot->block == list->entries && slot->state == pd::kMemLocked;
        }
        // If the block were already freed, clearAtDelete would stay at -1 and the test would fail
        // on that value without reading released memory.
        if (gSeen.listHeld) {
            gSeen.clearAtDelete = clearByte(list);
        }
        return kStatusOk;
    },
    [](void*) -> int32_t { return 0; },
};

class CmOptionsTest : public ImagingEngineTest {
protected:
    void SetUp() override {
        ImagingEngineTest::SetUp();
        gSeen = {};
        std::memset(&gLut, 0, sizeof gLut);
        gLut.ht_id = -1; // a halftone object without resources: nothing more is pulled
        // Installed last, but before any MrhtInit: from here on a standard conversion is made
        // through the table above.
        genB::CmSetEngineOps(pd::kCmKindStandard, &kStandInCm);
    }
    void TearDown() override {
        // The table is registered by kind and not by engine, so it has to be taken out for the
        // tests that need the real conversion.
        genB::CmSetEngineOps(pd::kCmKindStandard, nullptr);
        ImagingEngineTest::TearDown();
    }
};

TEST_F(CmOptionsTest, TheClearInkPairIsSetOrAppended) {
    int32_t other = 5;
    struct Case {
        std::vector<CMM_OPTION_ENTRY> given;
        int32_t clear_ink;
        std::vector<int32_t> tags;
        int32_t byte;
    };
    // Without a list, 0x101 arrives as the single byte 1. Next to tag 5 the pair is appended
    // behind it, even for the value 0. Where the caller already has the pair, it is redirected in
    // place: still two entries, in the same order.
    const Case cases[] = {
        {{}, 0x101, {kTagClearInk}, 1},
        {{{5, &other}}, 0, {5, kTagClearInk}, 0},
        {{{kTagClearInk, &gCallerData}, {6, &other}}, 1, {kTagClearInk, 6}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.size());
        // The tags are appended to the vector, so those of the previous case would otherwise still
        // be there.
        gSeen = {};
        std::vector<CMM_OPTION_ENTRY> entries = c.given;
        CMM_OPTION_LIST list{static_cast<int32_t>(entries.size()), entries.data()};
        // An empty case passes no list at all, not a list with a count of zero.
        m_cmm.options = entries.empty() ? nullptr : &list;
        m_info.option1 = c.clear_ink;
        MrhtCommonHandle* engine = nullptr;
        ASSERT_EQ(MrhtInit(&engine, kMrhtInterfaceVersion, &m_info), kStatusOk);
        EXPECT_EQ(gSeen.tags, c.tags);
        EXPECT_EQ(gSeen.clear, c.byte);
        EXPECT_FALSE(gSeen.otherData);
        // The caller's records are not changed.
        EXPECT_EQ(list.count, static_cast<int32_t>(c.given.size()));
        // In the third case the conversion sees other data behind the pair, yet the caller's entry
        // must still point at gCallerData: the redirection happens in a copy.
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].data, c.given[i].data);
        }
        EXPECT_EQ(MrhtEnd(engine), kStatusOk);
    }
}

TEST_F(CmOptionsTest, TheListAConversionKeepsLivesAsLongAsTheConversion) {
    m_info.option1 = 1;
    MrhtCommonHandle* engine = nullptr;
    ASSERT_EQ(MrhtInit(&engine, kMrhtInterfaceVersion, &m_info), kStatusOk);
    EXPECT_EQ(MrhtEnd(engine), kStatusOk);
    // MrhtEnd calls the delete function, which fills this in. It holds only if the list's block is
    // released after the conversion and not before.
    EXPECT_TRUE(gSeen.listHeld);
    EXPECT_EQ(gSeen.clearAtDelete, 1);
}

TEST_F(CmOptionsTest, EachOfTwoConversionsSeesItsOwnClearInk) {
    CMM_INFO second{};
    m_info.two_cm = 1;
    m_info.cmm_info2 = &second;
    m_info.option1 = 0;
    m_info.option2 = 1;
    MrhtCommonHandle* engine = nullptr;
    ASSERT_EQ(MrhtInit(&engine, kMrhtInterfaceVersion, &m_info), kStatusOk);
    ASSERT_NE(engine->cm2, nullptr);
    // Both conversions write to the same global, so it keeps the second one's value: 1, from
    // option2.
    EXPECT_EQ(gSeen.clear, 1); // the last conversion made
    // The first conversion's value is no longer in the global and is read from the engine. A list
    // shared by both conversions would show the same byte twice, not 0 and 1.
    EXPECT_EQ(clearByte(&engine->options[0].list), 0);
    EXPECT_EQ(clearByte(&engine->options[1].list), 1);
    EXPECT_EQ(MrhtEnd(engine), kStatusOk);
}

} // namespace
} // namespace hl::genC
