// The engine entry of generation A: the output-type tables, the resource reader, the selectors,
// and MrhtInit over QM01HT's authored resource set (packed and uncompressed): the numbers the
// colour management pulls, a missing resource, the refused print modes, and a whole set-up
// released with nothing left.
#include "gen-a/engine/EngineEntry.h"

#include "GenCFixture.h"
#include "common/MemoryManager.h"
#include "engine-b/halftone/DotSize.h"
#include "gen-a/halftone/ColorHalftone.h"
#include "htgen/QM01HalftoneSet.h"
#include "reswriter/DotSizeWriter.h"
#include "reswriter/LutWriter.h"
#include "road/ModelTable.h"
#include "road/ResourceAccess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace hl::genA {
namespace {

namespace fs = std::filesystem;
using genC::test::LiveBlocks;

// --- Output types ------------------------------------------------------------------------------

TEST(OutputTypes, CodesPerTypeAndCapacity) {
    struct Case {
        int32_t type;
        int32_t capacity;
        int32_t result;
        std::vector<int32_t> codes;
    };
    const Case cases[] = {
        {16, 17, 10, {1, 2, 3, 0, 4, 5, 7, 11, 14, 15}},
        {16, 10, 10, {1, 2, 3, 0, 4, 5, 7, 11, 14, 15}},
        {16, 9, -1, {}},
        {11, 17, 6, {1, 2, 3, 0, 4, 5}}, // read through row 3
        {3, 6, 6, {1, 2, 3, 0, 4, 5}},
        {0, 1, 1, {0}},
        {10, 8, 8, {1, 2, 3, 12, 8, 9, 10, 13}},
        {17, 17, -1, {}},
        {-1, 17, -1, {}}, // compared unsigned
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::vector<int32_t> codes(17, -7);
        ASSERT_EQ(genA::GetHtOutColor(codes.data(), c.capacity, c.type), c.result);
        codes.resize(c.codes.size());
        EXPECT_EQ(codes, c.codes);
    }
    EXPECT_EQ(genA::HalftoneOutColorNum(16), 10);
    EXPECT_EQ(genA::HalftoneOutColorNum(11), 6);
    EXPECT_EQ(genA::HalftoneOutColorNum(17), 0);
    // Every row of the shared table lists exactly its plane count of codes (unused slots are
    // zero-filled).
    for (const auto& row : genB::OutputType2ColorInfoGV) {
        for (size_t i = size_t(row[0]) + 1; i < std::size(row); ++i) {
            EXPECT_EQ(row[i], 0);
        }
    }
}

// --- Fixtures ------------------------------------------------------------------------------------

// The job words of a QM01 print mode the authored set serves (plain paper printed with matte
// black, 720 x 720, ordered dither) and the engine start record the engine link fills.
struct Job {
    pd::CMM_INFO cmm{};
    pd::HT_INFO ht{};
    pd::CMM_OPTION_ENTRY entry{};
    pd::CMM_OPTION_LIST list{};
    std::vector<uint8_t> option;
    MrhtInitParam init{};

    Job(int32_t bits = 1) {
        cmm.word[pd::kCmmMediaType] = 107;
        cmm.word[pd::kCmmColourMode] = res::kQM01ColourClass;
        ht.word[pd::kHtMethod] = 1;
        ht.word[pd::kHtInputType] = 10;
        ht.word[pd::kHtOutputType] = res::kQM01OutputType;
        ht.word[pd::kHtHRes] = 720;
        ht.word[pd::kHtVRes] = 720;
        ht.word[pd::kHtBitsPerDot] = bits;
        ht.word[pd::kHtMaxWidth] = 64;
        init.cmm_info1 = &cmm;
        init.ht_info = &ht;
        init.resource_access = &init;
    }
    Job(const Job&) = delete;
    void withOption(int32_t tag, std::vector<uint8_t> bytes) {
        option = std::move(bytes);
        entry = {tag, option.data(), option.size()};
        list = {1, &entry};
        cmm.options = &list;
    }
};

// A calibration record of the ten outputs, all identity.
std::vector<uint8_t> CalibrationRecord() {
    std::vector<res::CalibInk> inks;
    for (const uint8_t code : res::kQM01InkCodes) {
        inks.push_back({code, res::IdentityCalibTable()});
    }
    return res::WriteCalibRecord(inks);
}

// Colour-identification data the set's configuration takes: byte 1 the value count + 1.
std::vector<uint8_t> ColourIdData() {
    const int32_t n = res::kQM01IdValuesPerBlock * res::kQM01IdRows * res::kQM01IdDotSizes;
    std::vector<uint8_t> d = {0, uint8_t(n + 1), 0};
    d.insert(d.end(), size_t(n), 60);
    return d;
}

// The numbers the colour management and the halftone engine were handed, in order.
std::vector<int32_t> gCmAsked;
std::vector<int32_t> gHtAsked;

// This generation's selector with the colour management's resources recorded and, unless the
// real one is asked for, a stand-in halftone engine that takes two resources and halftones
// nothing (so that the colour side is seen whole while the halftone engine is elsewhere).
road::EngineSelector RecordingSelector() {
    road::EngineSelector s = kEngineSelectorA;
    static road::CmLayer cm = *kEngineSelectorA.cm;
    cm.set_resource = [](void* h, const uint8_t* r, size_t n, int32_t* next) {
        gCmAsked.push_back(*next);
        return kEngineSelectorA.cm->set_resource(h, r, n, next);
    };
    s.cm = &cm;
    return s;
}

struct StandInHalftone {
    void* self_handle;
    int32_t step;
};
road::EngineSelector StandInSelector() {
    road::EngineSelector s = RecordingSelector();
    s.create = [](const HT_INFO*, CmLutRef* const* luts, const void*, int32_t* next,
                  void** handle) -> int32_t {
        if (luts[0] == nullptr || luts[0]->lut == nullptr) {
            return kStatusBadArgument;
        }
        int32_t rc = kStatusOk;
        void* block = nullptr;
        auto* h = static_cast<StandInHalftone*>(
            HhtLocalAlloc(&block, &rc, int32_t(sizeof(StandInHalftone)), 1));
        if (h == nullptr) {
            return rc;
        }
        h->self_handle = block;
        *next = static_cast<LUT_STRUCT*>(luts[0]->lut)->ht_id;
        *handle = h;
        return kStatusOk;
    };
    s.set_resource = [](void* handle, const uint8_t*, size_t, int32_t* next) -> int32_t {
        gHtAsked.push_back(*next);
        auto* h = static_cast<StandInHalftone*>(handle);
        *next = h->step++ == 0 ? 701 : -1; // the 1x1 dither mask, then done
        return kStatusOk;
    };
    s.destroy = [](void* handle) {
        return HhtLocalFree(static_cast<StandInHalftone*>(handle)->self_handle);
    };
    s.work_size = [](void*) { return 1000; };
    s.set_gmd_params = [](void*, void*, void*) { return kStatusOk; };
    return s;
}

class EngineEntryTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        m_mem = std::make_unique<pd::Ht2MemchkCL>();
        road::SetResourcePath(resources());
        gCmAsked.clear();
        gHtAsked.clear();
    }
    void TearDown() override { EXPECT_EQ(LiveBlocks(), 0); }

    fs::path folder() const {
        return std::string_view(GetParam()) == "packed" ? fs::path(HL_QM01_RESOURCES)
                                                        : fs::path(HL_QM01_RESOURCES_PLAIN);
    }
    road::ResourceTemplate resources() const { return {folder() / "HT", "KitE%3.3d.bin"}; }

    std::unique_ptr<pd::Ht2MemchkCL> m_mem;
};

// The pull: 0 -> LUT -> dot-size resource, then done with a calibration record, or the
// calibration configuration and the row's dot-rate resource with colour-identification data.
TEST_P(EngineEntryTest, ThePullOverTheAuthoredSetEndsWithNothingLeft) {
    const road::EngineSelector selector = StandInSelector();
    struct Case {
        int32_t tag;
        std::vector<uint8_t> option;
        std::vector<int32_t> asked;
    };
    const Case cases[] = {
        {0, {}, {0, 207, 501}},
        {kTagCalibRecord, CalibrationRecord(), {0, 207, 501}},
        {kTagColourId, ColourIdData(), {0, 207, 501, int32_t(ResourceNumber::CalibConfig), 901}},
        {kTagClearInkOff, {0}, {0, 207, 501}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        gCmAsked.clear();
        gHtAsked.clear();
        Job job;
        if (c.tag != 0) {
            job.withOption(c.tag, c.option);
        }
        MrhtCommonHandle* engine = nullptr;
        const int32_t rc = road::MrhtInitWith(selector, &engine, 1, &job.init);
        EXPECT_EQ(gCmAsked, c.asked);
        ASSERT_EQ(rc, kStatusOk);
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(gHtAsked, (std::vector<int32_t>{res::kQM01HalftoneResource, 701}));
        // The conversion saw the caller's entries with the clear-ink entry set (a caller's own
        // tag-1024 entry keeps the list's length) pointing at the start record's byte.
        const road::CmOptionCopy& seen = engine->options[0];
        ASSERT_EQ(seen.list.count, c.tag == 0 || c.tag == kTagClearInkOff ? 1 : 2);
        const pd::CMM_OPTION_ENTRY& clear = seen.list.entries[seen.list.count - 1];
        EXPECT_EQ(clear.tag, kTagClearInkOff);
        EXPECT_EQ(clear.data, &seen.clear_ink);
        EXPECT_EQ(clear.length, 1u);
        // The colour management's table went to the halftone engine, with its own kind.
        auto* sel = static_cast<CmSelector*>(engine->cm);
        EXPECT_EQ(sel->lut.kind, int32_t(CmKind::Colour));
        EXPECT_EQ(static_cast<LUT_STRUCT*>(sel->lut.lut)->lut_id, 207);
        EXPECT_EQ(road::MrhtWorkSize(engine),
                  int32_t(sizeof(MrhtCommonHandle)) + 1000 + int32_t(sizeof(HT_STRUCT_tag)) +
                      CmWorkSize(sel) + int32_t(sizeof(CM_STRUCT)));
        EXPECT_EQ(road::MrhtEnd(engine), kStatusOk);
        EXPECT_EQ(LiveBlocks(), 0);
    }
}

// The whole engine entry over the set: the colour management and the colour halftone engine.
TEST_P(EngineEntryTest, MrhtInitOverTheAuthoredSetCompletesAndEndsWithNoHandle) {
    Job job;
    MrhtCommonHandle* engine = nullptr;
    ASSERT_EQ(MrhtInit(&engine, 1, &job.init), kStatusOk);
    ASSERT_NE(engine, nullptr);
    auto* ht = static_cast<HtSelector*>(engine->halftone);
    EXPECT_EQ(ht->kind, HtKind::Colour);
    EXPECT_EQ(static_cast<HT_STRUCT_tag*>(ht->engine)->ht_kind, kHtKindOneBit);
    EXPECT_EQ(road::MrhtEnd(engine), kStatusOk);
}

// A numbered resource the pull does not get stops it as a resource not delivered (the job's
// -10), nothing left: the LUT-ID table alone, or no file at all.
TEST_P(EngineEntryTest, AMissingResourceStopsThePullAsNotDelivered) {
    test::ScratchDir dir("hl-gena-missing");
    fs::create_directories(dir.path() / "HT");
    road::SetResourcePath({dir.path() / "HT", "KitE%3.3d.bin"});
    for (const bool lutIdTable : {false, true}) {
        SCOPED_TRACE(lutIdTable ? "the LUT-ID table alone" : "no file");
        if (lutIdTable) {
            fs::copy_file(folder() / "HT" / "KitE000.bin", dir.path() / "HT" / "KitE000.bin");
        }
        Job job;
        MrhtCommonHandle* engine = nullptr;
        EXPECT_EQ(MrhtInit(&engine, 1, &job.init), kStatusNothingDone);
        EXPECT_EQ(engine, nullptr);
    }
    EXPECT_EQ(pd::ToJobResult(road::EngineCodeToPdCode(kStatusNothingDone)), -10);
}

INSTANTIATE_TEST_SUITE_P(Forms, EngineEntryTest, ::testing::Values("packed", "uncompressed"),
                         [](const auto& info) { return std::string(info.param); });

// --- Refusals ------------------------------------------------------------------------------------

class EngineEntryRefusals : public ::testing::Test {
protected:
    void SetUp() override { m_mem = std::make_unique<pd::Ht2MemchkCL>(); }
    void TearDown() override { EXPECT_EQ(LiveBlocks(), 0); }
    std::unique_ptr<pd::Ht2MemchkCL> m_mem;
};

TEST_F(EngineEntryRefusals, StartRecordsAndPrintModesTheEngineDoesNotTake) {
    Job job;
    MrhtCommonHandle* engine = reinterpret_cast<MrhtCommonHandle*>(&job);
    EXPECT_EQ(MrhtInit(&engine, 2, &job.init), kStatusBadArgument);
    EXPECT_EQ(engine, nullptr);
    EXPECT_EQ(MrhtInit(&engine, 1, nullptr), kStatusBadArgument);
    job.init.two_cm = 1;
    EXPECT_EQ(MrhtInit(&engine, 1, &job.init), kStatusBadArgument);
    job.init.two_cm = 0;
    // A depth neither halftone engine takes is a parameter refused, not a LUT-ID row missing.
    road::SetResourcePath({fs::path(HL_QM01_RESOURCES) / "HT", "KitE%3.3d.bin"});
    for (const int32_t bits : {0, 3, 16}) {
        SCOPED_TRACE(bits);
        Job deep(bits);
        EXPECT_EQ(MrhtInit(&engine, 1, &deep.init), kStatusBadArgument);
        EXPECT_EQ(engine, nullptr);
    }
    // Colour class 7 (the monochrome-photo conversion) without the tone parameters, as front end
    // A passes it, ends the set-up, the handle released.
    job.cmm.word[pd::kCmmColourMode] = pd::kCmmColourModeMonoPhoto;
    road::SetResourcePath({fs::path(HL_QM01_RESOURCES) / "HT", "KitE%3.3d.bin"});
    EXPECT_EQ(MrhtInit(&engine, 1, &job.init), kStatusBadArgument);
    EXPECT_EQ(engine, nullptr);
    // So does the export of such a job, its outputs cleared.
    const void* data = &job;
    uint32_t size = 7;
    EXPECT_EQ(MrhtGetE3Slut(&engine, &data, &size, 1, &job.init), kStatusBadArgument);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(InitFromHtData2(&engine, nullptr, 0, nullptr, 0, nullptr, nullptr),
              kStatusBadArgument);
    EXPECT_EQ(MrhtWorkSize(nullptr), 0);
}

TEST_F(EngineEntryRefusals, SelectorsOfAnotherKindOrWithoutATable) {
    HT_INFO ht{};
    int32_t next = 5;
    HtSelector* sel = reinterpret_cast<HtSelector*>(&ht);
    CmLutRef* none[2] = {nullptr, nullptr};
    EXPECT_EQ(HalftoneNew(&ht, none, nullptr, &next, &sel), kStatusBadArgument);
    EXPECT_EQ(sel, nullptr);
    CmLutRef mono{int32_t(CmKind::MonoPhoto), &ht};
    CmLutRef* monoLuts[2] = {&mono, nullptr};
    EXPECT_EQ(HalftoneNew(&ht, monoLuts, nullptr, &next, &sel), kStatusBadArgument);
    HtSelector other{HtKind::MonoPhoto, nullptr, nullptr};
    HtSelector unknown{HtKind(3), nullptr, nullptr};
    EXPECT_EQ(HalftoneSetResource_main(&unknown, nullptr, 0, &next), kStatusNothingDone);
    EXPECT_EQ(HalftoneSetResource_main(&other, nullptr, 0, &next), kStatusBadArgument);
    EXPECT_EQ(next, 5);
    EXPECT_EQ(genA::sel_set_gmd_params_to_ht_handle(static_cast<HtSelector*>(nullptr), &ht, &ht),
              kStatusOk);
    EXPECT_EQ(genA::sel_set_gmd_params_to_ht_handle(&unknown, nullptr, nullptr),
              kStatusNothingDone);
    EXPECT_EQ(genA::sel_set_gmd_params_to_ht_handle(&other, nullptr, nullptr), kStatusBadArgument);
    EXPECT_EQ(HalftoneWorkSize(&other), 0);
    EXPECT_EQ(CmGetLut(nullptr), nullptr);
    EXPECT_EQ(CmDelete(nullptr), kStatusOk);
    EXPECT_EQ(HalftoneDelete(nullptr), kStatusOk);
}

// --- Resources and the output order ------------------------------------------------------------

// The expanded bytes of a packed resource are those of the uncompressed set; a resource that is
// not there leaves nothing held.
TEST_F(EngineEntryRefusals, TheResourceReaderExpandsAndReleases) {
    const int32_t token = 0;
    for (const res::PackFile& f : res::QM01HalftonePack(false)) {
        const std::string name = f.path.filename().string();
        const int32_t number = std::stoi(name.substr(4, name.size() - 8)); // KitE<n>.bin
        SCOPED_TRACE(number);
        road::SetResourcePath({fs::path(HL_QM01_RESOURCES) / "HT", "KitE%3.3d.bin"});
        RcManageData state{};
        size_t length = 0;
        const uint8_t* data = DcpGetResource(&state, &token, number, &length);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(data, data + length), f.bytes);
        EXPECT_EQ(DecFreeResource(&state), kStatusOk);
        EXPECT_EQ(state.decomp, nullptr);
        EXPECT_EQ(state.raw.data, nullptr);
    }
    RcManageData state{};
    size_t length = 9;
    EXPECT_EQ(DcpGetResource(&state, &token, 999, &length), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(state.raw.data, nullptr);
    EXPECT_EQ(DcpGetResource(nullptr, &token, 0, &length), nullptr);
    EXPECT_EQ(DecFreeResource(nullptr), kStatusOk);
}

// Black takes the number that leads the selected row's ink-set text; without one it stays 0.
TEST_F(EngineEntryRefusals, TheOutputOrderTakesBlackFromTheInkSet) {
    test::ScratchDir dir("hl-gena-inkset");
    res::LutIdText text;
    text.ubec_columns = true;
    text.ink_set_column = true;
    res::LutIdRow row;
    row.lut_id = 207;
    row.smb_a = row.smb_b = 501;
    row.ht_id = 600;
    row.halftone = "HT_DITHER";
    row.media = "PLAIN";
    row.h_res = row.v_res = 720;
    row.doc_type = "DOC0";
    row.out_bit = 1;
    struct Case {
        const char* inkSet;
        uint8_t black;
    };
    for (const Case c : {Case{"12ab", 12}, Case{"x12", 0}, Case{"300", 300 & 0xFF}}) {
        SCOPED_TRACE(c.inkSet);
        row.ink_set = c.inkSet;
        text.rows = {row};
        const std::string t = res::WriteLutIdText(text);
        std::ofstream(dir.path() / "KitE000.bin", std::ios::binary | std::ios::trunc) << t;
        road::SetResourcePath({dir.path(), "KitE%3.3d.bin"});
        Job job;
        job.cmm.word[pd::kCmmMediaType] = 0; // "PLAIN"
        std::vector<uint8_t> codes(17, 99);
        ASSERT_EQ(genA::HalftoneOutColorOrder(codes.data(), 17, 1, &job.init), 10);
        codes.resize(10);
        EXPECT_EQ(codes, (std::vector<uint8_t>{1, 2, 3, c.black, 4, 5, 7, 11, 14, 15}));
        EXPECT_EQ(genA::HalftoneOutColorOrder(codes.data(), 9, 1, &job.init), -1);
        EXPECT_EQ(genA::HalftoneOutColorOrder(codes.data(), 17, 2, &job.init), kStatusBadArgument);
    }
    // No LUT-ID text: black is 0.
    road::SetResourcePath({dir.path() / "none", "KitE%3.3d.bin"});
    Job job;
    std::vector<uint8_t> codes(10, 99);
    ASSERT_EQ(genA::HalftoneOutColorOrder(codes.data(), 10, 1, &job.init), 10);
    EXPECT_EQ(codes[3], 0);
}

} // namespace
} // namespace hl::genA
