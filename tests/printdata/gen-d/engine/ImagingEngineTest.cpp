// The generation-D engine over QM15HT's authored pack: a whole job from MrhtInit to MrhtEnd,
// the band rules of the halftone object, the refusals of its creation, and the node packing the
// UBEC kernels read. Expected values come from the rules by hand (each case says how).
#include "gen-d/engine/ImagingEngine.h"

#include "common/MemoryManager.h"
#include "engine-b/halftone/BandPlanes.h"
#include "foundation/SafeFiles.h"
#include "gen-d/colour/ColourManagement.h"
#include "htgen/QM15ColourSet.h"
#include "road/ResourceAccess.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hl::genD {
namespace {

using Bytes = std::vector<uint8_t>;

int32_t liveBlocks() {
    int32_t live = 0;
    for (int32_t i = 0; i < MemCkAllocCount(); ++i) {
        const MemCkSlot* s = MemCkSlotAt(i);
        live += s != nullptr && s->state != kMemFreed && s->state != kMemEmpty ? 1 : 0;
    }
    return live;
}

constexpr int32_t kWidth = 256; // dots of a line, 1440 dpi
constexpr uint32_t kPlaneBytes = kWidth / 4;
constexpr int32_t kPlanes = 8;

// One RGB line: 16 white dots, then a ramp to black, its green tinted by the line number.
Bytes rampLine(int32_t line) {
    Bytes b(size_t(kWidth) * 3, 255);
    for (int32_t x = 16; x < kWidth; ++x) {
        const int32_t v = 255 - (x - 16) * 255 / (kWidth - 17);
        b[size_t(x) * 3] = uint8_t(v);
        b[size_t(x) * 3 + 1] = uint8_t(std::max(0, v - 4 * line));
        b[size_t(x) * 3 + 2] = uint8_t(v);
    }
    return b;
}

class ImagingEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const res::PackFile& f : res::QM15Pack()) {
            std::filesystem::create_directories((m_dir / f.path).parent_path());
            ASSERT_FALSE(WriteFileAtomically(m_dir / f.path, f.bytes));
        }
        road::SetResourcePath({m_dir / "HT/PK", "Ruf%3.3d.bin"});
        m_gamma = 220;
        m_option = {genD::kTagPreviewGamma, &m_gamma, sizeof m_gamma};
        m_options = {1, &m_option};
        m_cmm.options = &m_options;
        m_cmm.word[pd::kCmmSubType] = res::kQM15SubType;
        m_cmm.word[pd::kCmmMediaType] = 142;
        m_ht.word[pd::kHtMethod] = res::kQM15Method;
        m_ht.word[pd::kHtInputType] = 1;
        m_ht.word[pd::kHtOutputType] = res::kQM15OutputType;
        m_ht.word[pd::kHtHRes] = 1440;
        m_ht.word[pd::kHtVRes] = 720;
        m_ht.word[pd::kHtBitsPerDot] = res::kQM15BitsPerDot;
        m_ht.word[pd::kHtMaxWidth] = kWidth;
        m_info.cmm_info1 = &m_cmm;
        m_info.ht_info = &m_ht;
        m_info.resource_access = &m_info;
    }

    // One page of `lines` lines in bands of two: the planes of every line, in order.
    std::vector<Bytes> page(ImagingEngine& front, MrhtCommonHandle* engine, int32_t lines) {
        std::vector<Bytes> out;
        for (int32_t y = 0; y < lines; y += 2) {
            const Bytes a = rampLine(y), b = rampLine(y + 1);
            const uint8_t* in[2] = {a.data(), b.data()};
            Bytes upper(kPlaneBytes * kPlanes), lower(kPlaneBytes * kPlanes);
            uint8_t* dst[2] = {upper.data(), lower.data()};
            EXPECT_EQ(front.Halftone(engine, in, dst, kPlaneBytes, kWidth, 2, uint32_t(y)),
                      kStatusOk);
            out.push_back(upper);
            out.push_back(lower);
        }
        EXPECT_EQ(front.HalftonePageEnd(engine), kStatusOk);
        return out;
    }

    Ht2MemchkCL m_mem;
    hl::test::ScratchDir m_dir{"hl-gend-front"};
    Bytes m_tags[2]; // the tag lines of a band of two LUT records
    int32_t m_gamma = 0;
    CMM_OPTION_ENTRY m_option{};
    CMM_OPTION_LIST m_options{};
    CMM_INFO m_cmm{};
    HT_INFO m_ht{};
    MRHT_INIT_INFO m_info{};
};

// Media 142 rows carry no source profile (the 32 levels of COLOR_GRID), media 144 rows do (the
// rebuild grid of 32 levels): both set up, halftone two pages alike after the page end's reseed,
// print no dot where the ramp is white and some where it is dark, and leave no block behind.
TEST_F(ImagingEngineTest, AJobOverTheAuthoredPackHalftonesPagesAlikeAndLeavesNoHandle) {
    for (const int32_t media : {142, 144}) {
        SCOPED_TRACE(media);
        m_cmm.word[pd::kCmmMediaType] = media;
        m_ht.word[pd::kHtVRes] = media == 142 ? 720 : 1440;
        ImagingEngine front;
        MrhtCommonHandle* engine = nullptr;
        ASSERT_EQ(front.MrhtInit(&engine, road::kMrhtInterfaceVersion, m_info), kStatusOk);
        ASSERT_NE(engine, nullptr);
        const auto* ht = static_cast<const HT_STRUCT_tag*>(engine->halftone);
        EXPECT_EQ(ht->engine_type, kEngineTwoBit);
        EXPECT_EQ(ht->color_ht->grid_num, 32);
        EXPECT_EQ(ht->color_ht->ink_num, 8);
        EXPECT_EQ(ht->color_ht->rc_index, 3); // mask, offsets, extra table
        if (media == 142) {
            // COLOR_GRID 0, 8, ..., 252, 255: a level on the grid is 256 i; 4 lies half-way to
            // 8 (256 - 4 x 255 / 8 = 129), 253 between 252 and 255 (7936 - 2 x 255 / 3 = 7766).
            const uint32_t* g = ht->color_ht->level_to_grid;
            EXPECT_EQ(std::vector<uint32_t>({g[0], g[4], g[8], g[253], g[255]}),
                      std::vector<uint32_t>({0, 129, 256, 7766, 7936}));
        }
        const std::vector<Bytes> first = page(front, engine, 8);
        const std::vector<Bytes> second = page(front, engine, 8);
        EXPECT_EQ(first, second);
        // The first 16 dots (4 bytes a plane) are white in every line, the last 16 black.
        bool darkDots = false;
        for (const Bytes& line : first) {
            for (int32_t p = 0; p < kPlanes; ++p) {
                const uint8_t* plane = line.data() + size_t(p) * kPlaneBytes;
                EXPECT_TRUE(std::all_of(plane, plane + 4, [](uint8_t v) { return v == 0; }))
                    << "plane " << p;
                darkDots = darkDots || std::any_of(plane + kPlaneBytes - 4, plane + kPlaneBytes,
                                                   [](uint8_t v) { return v != 0; });
            }
        }
        EXPECT_TRUE(darkDots);
        EXPECT_EQ(front.MrhtEnd(engine), kStatusOk);
        EXPECT_EQ(liveBlocks(), 0);
    }
}

// Band rules, each case one rule broken on a valid band of 256 dots from dot 0 (step kind 0:
// first dot and width on 4 dots; two bits per dot: phase 0; page width 256).
TEST_F(ImagingEngineTest, ABandThatBreaksARuleIsRefused) {
    MrhtCommonHandle* engine = nullptr;
    ASSERT_EQ(MrhtInit(&engine, road::kMrhtInterfaceVersion, &m_info), kStatusOk);
    const Bytes line = rampLine(0);
    Bytes out0(kPlaneBytes * kPlanes), out1(kPlaneBytes * kPlanes);
    const uint8_t* in[2] = {line.data(), line.data()};
    uint8_t* dst[2] = {out0.data(), out1.data()};
    uint8_t* noLower[2] = {out0.data(), nullptr};
    struct Case {
        const char* what;
        int32_t phase;
        uint32_t dots, first, lines;
        uint8_t* const* out;
        int32_t want;
    };
    const Case cases[] = {
        {"valid", 0, 256, 0, 2, dst, kStatusOk},
        {"one line", 0, 256, 0, 1, noLower, kStatusOk},
        {"phase 4 with two bits", 4, 256, 0, 2, dst, kStatusBadArgument},
        {"width off 4 dots", 0, 254, 0, 2, dst, kStatusBadArgument},
        {"first dot off 4 dots", 0, 128, 2, 2, dst, kStatusBadArgument},
        {"three lines", 0, 256, 0, 3, dst, kStatusBadArgument},
        {"past the page", 0, 256, 4, 2, dst, kStatusBadArgument},
        {"no lower output", 0, 256, 0, 2, noLower, kStatusBadArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Refine_Halftone(engine->halftone, in, c.out, kPlaneBytes, c.phase, c.dots,
                                  c.first, c.lines, 0, 0, nullptr),
                  c.want);
    }
    // A one-line band writes the upper line, and the lower pointer is the upper one.
    std::fill(out0.begin(), out0.end(), 0);
    ASSERT_EQ(
        Refine_Halftone(engine->halftone, in, noLower, kPlaneBytes, 0, 256, 0, 1, 0, 0, nullptr),
        kStatusOk);
    EXPECT_TRUE(std::any_of(out0.begin(), out0.end(), [](uint8_t v) { return v != 0; }));
    EXPECT_EQ(MrhtEnd(engine), kStatusOk);
    EXPECT_EQ(liveBlocks(), 0);
}

// A page of split bands: every band's ordered step first (each draws the band's random numbers
// in page order), then the planes, bands and planes in reverse order, must give the in-line
// page's lines byte for byte, since each plane depends only on its band's own pixel words. A
// refused band leaves no plane. One band at a time and whole bands in the same order are the
// same thing; the reverse order is what shows that no plane reads another band's state.
TEST_F(ImagingEngineTest, SplitBandsGiveTheInLineBandsDots) {
    constexpr int32_t kLines = 8;
    constexpr int32_t phase = 0;
    {
        ImagingEngine front;
        MrhtCommonHandle* whole = nullptr;
        MrhtCommonHandle* split = nullptr;
        ASSERT_EQ(front.MrhtInit(&whole, road::kMrhtInterfaceVersion, m_info), kStatusOk);
        ASSERT_EQ(front.MrhtInit(&split, road::kMrhtInterfaceVersion, m_info), kStatusOk);
        std::vector<Bytes> input;
        for (int32_t y = 0; y < kLines; ++y) {
            input.push_back(rampLine(y));
        }
        std::vector<Bytes> want(kLines, Bytes(kPlaneBytes * kPlanes, 0x5A));
        std::vector<Bytes> got = want;
        genB::HtBandPlanes planes[kLines / 2];
        for (int32_t y = 0; y < kLines; y += 2) {
            const uint8_t* in[2] = {input[size_t(y)].data(), input[size_t(y) + 1].data()};
            uint8_t* w[2] = {want[size_t(y)].data(), want[size_t(y) + 1].data()};
            uint8_t* g[2] = {got[size_t(y)].data(), got[size_t(y) + 1].data()};
            ASSERT_EQ(Refine_Halftone(whole->halftone, in, w, kPlaneBytes, phase, kWidth, 0, 2,
                                      uint32_t(y), 0, nullptr),
                      kStatusOk);
            ASSERT_EQ(road::HalftoneSplit(split, in, g, kPlaneBytes, phase, kWidth, 0, 2,
                                          uint32_t(y), false, planes[y / 2]),
                      kStatusOk);
            EXPECT_EQ(planes[y / 2].Count(), kPlanes);
            EXPECT_FALSE(planes[y / 2].Converts());
        }
        for (int32_t b = kLines / 2 - 1; b >= 0; --b) {
            for (int32_t i = planes[b].Count() - 1; i >= 0; --i) {
                EXPECT_FALSE(planes[b].CarriesError(i));
                planes[b].Run(i);
            }
        }
        EXPECT_EQ(got, want);
        // The white start prints nothing, the dark end something (the planes did run).
        EXPECT_TRUE(std::any_of(got[0].begin(), got[0].end(), [](uint8_t v) { return v != 0x5A; }));

        const uint8_t* in[2] = {input[0].data(), input[1].data()};
        uint8_t* g[2] = {got[0].data(), got[1].data()};
        EXPECT_EQ(road::HalftoneSplit(split, in, g, kPlaneBytes, phase, kWidth, 0, 3, 0, false,
                                      planes[0]),
                  kStatusBadArgument);
        EXPECT_EQ(planes[0].Count(), 0);
        EXPECT_EQ(front.MrhtEnd(whole), kStatusOk);
        EXPECT_EQ(front.MrhtEnd(split), kStatusOk);
    }
    EXPECT_EQ(liveBlocks(), 0);
}

// Ink-direct input of eight channels (kind 9), whose two lines of a band differ and whose channels
// differ: the split bands, with their planes run after every band's step and in reverse order
// (each plane makes its channel's pixel words from the band's own copy of the input), give the
// in-line bands' dots, at every input step of the print modes (two pixels a cell, one pixel
// widened, four pixels a cell).
TEST_F(ImagingEngineTest, SplitInkDirectBandsGiveTheInLineBandsDots) {
    constexpr int32_t kLines = 8;
    m_ht.word[genB::kHtInputType] = 9;
    auto inkLine = [](int32_t line) {
        Bytes b(size_t(kWidth) * 8);
        for (size_t i = 0; i < b.size(); ++i) {
            const size_t pixel = i / 8, channel = i % 8;
            b[i] = uint8_t((pixel * (3 + channel) + 41 * size_t(line) + 29 * channel) & 0xFF);
        }
        return b;
    };
    for (const int32_t step : {0, 1, 3}) {
        SCOPED_TRACE("input step " + std::to_string(step));
        m_ht.word[genB::kHtExpansion] = step;
        ImagingEngine front;
        MrhtCommonHandle* whole = nullptr;
        MrhtCommonHandle* split = nullptr;
        ASSERT_EQ(front.MrhtInit(&whole, road::kMrhtInterfaceVersion, m_info), kStatusOk);
        ASSERT_EQ(front.MrhtInit(&split, road::kMrhtInterfaceVersion, m_info), kStatusOk);
        std::vector<Bytes> want(kLines, Bytes(kPlaneBytes * kPlanes, 0));
        std::vector<Bytes> got = want;
        genB::HtBandPlanes planes[kLines / 2];
        for (int32_t y = 0; y < kLines; y += 2) {
            Bytes a = inkLine(y), b = inkLine(y + 1);
            const uint8_t* in[2] = {a.data(), b.data()};
            uint8_t* w[2] = {want[size_t(y)].data(), want[size_t(y) + 1].data()};
            uint8_t* g[2] = {got[size_t(y)].data(), got[size_t(y) + 1].data()};
            ASSERT_EQ(front.Halftone(whole, in, w, kPlaneBytes, kWidth, 2, uint32_t(y)), kStatusOk);
            ASSERT_EQ(road::HalftoneSplit(split, in, g, kPlaneBytes, 0, kWidth, 0, 2, uint32_t(y),
                                          false, planes[y / 2]),
                      kStatusOk);
            EXPECT_EQ(planes[y / 2].Count(), kPlanes);
            // The input goes before the planes run.
            std::fill(a.begin(), a.end(), uint8_t(0x33));
            std::fill(b.begin(), b.end(), uint8_t(0xCC));
        }
        for (int32_t band = kLines / 2 - 1; band >= 0; --band) {
            for (int32_t i = planes[band].Count() - 1; i >= 0; --i) {
                planes[band].Run(i);
            }
        }
        EXPECT_EQ(got, want);
        EXPECT_TRUE(std::any_of(want[1].begin(), want[1].end(), [](uint8_t v) { return v != 0; }));
        EXPECT_EQ(front.MrhtEnd(whole), kStatusOk);
        EXPECT_EQ(front.MrhtEnd(split), kStatusOk);
    }
    EXPECT_EQ(liveBlocks(), 0);
}

// A UBEC resource that is missing or does not read ends the set-up with the front's code and
// nothing left: the file of each of 701 (mask), 702 (extra table) and 703 (offsets) removed, or
// cut to its first 40 bytes.
TEST_F(ImagingEngineTest, AMissingOrBrokenUbecResourceFailsWithNothingLeft) {
    for (const int32_t number : {res::kQM15UbecMask, res::kQM15UbecExtra, res::kQM15UbecOffsets}) {
        const std::filesystem::path file =
            m_dir / "HT/PK" / res::NumberedName("Ruf%03d.bin", number);
        std::error_code ec;
        const auto whole = ReadRegularFile(file, kAnyFileSize, ec);
        ASSERT_TRUE(whole);
        struct Case {
            const char* what;
            std::optional<Bytes> bytes;
            int32_t want;
        };
        const Case cases[] = {
            {"missing", std::nullopt, kStatusNothingDone},
            {"cut short", Bytes(whole->begin(), whole->begin() + 40), kStatusBadResource},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << number << " " << c.what);
            std::filesystem::remove(file);
            if (c.bytes) {
                ASSERT_FALSE(WriteFileAtomically(file, *c.bytes));
            }
            MrhtCommonHandle* engine = nullptr;
            EXPECT_EQ(MrhtInit(&engine, road::kMrhtInterfaceVersion, &m_info), c.want);
            EXPECT_EQ(engine, nullptr);
            EXPECT_EQ(liveBlocks(), 0);
        }
        ASSERT_FALSE(WriteFileAtomically(file, *whole));
    }
}

// A second colour management from the same record gives a second LUT record of the same nodes:
// the object re-samples both, takes the tag lines as lines 2 and 3 (a one-line band: 0, 0, 2, 2),
// and halftones a band whose tags pick either LUT as the one-LUT object does.
TEST_F(ImagingEngineTest, TwoLutRecordsOfTheSameNodesHalftoneAsOne) {
    const Bytes line = rampLine(3);
    auto band = [&](MrhtCommonHandle* engine, uint8_t tag, uint32_t lines) {
        m_tags[0].assign(kWidth, tag);
        m_tags[1].assign(kWidth, tag);
        const uint8_t* in[4] = {line.data(), line.data(), m_tags[0].data(), m_tags[1].data()};
        Bytes out(2 * kPlaneBytes * kPlanes);
        uint8_t* dst[2] = {out.data(), out.data() + kPlaneBytes * kPlanes};
        EXPECT_EQ(Refine_Halftone(engine->halftone, in, dst, kPlaneBytes, 0, kWidth, 0, lines, 6, 0,
                                  nullptr),
                  kStatusOk);
        return out;
    };
    MrhtCommonHandle* one = nullptr;
    ASSERT_EQ(MrhtInit(&one, road::kMrhtInterfaceVersion, &m_info), kStatusOk);
    const Bytes want[2] = {band(one, 0x55, 1), band(one, 0x55, 2)};
    ASSERT_EQ(MrhtEnd(one), kStatusOk);

    m_info.two_cm = 1;
    m_info.cmm_info2 = &m_cmm;
    MrhtCommonHandle* two = nullptr;
    ASSERT_EQ(MrhtInit(&two, road::kMrhtInterfaceVersion, &m_info), kStatusOk);
    const auto* ht = static_cast<const HT_STRUCT_tag*>(two->halftone);
    EXPECT_EQ(ht->lut_count, 2);
    EXPECT_NE(ht->color_ht->lut_3d[0], ht->color_ht->lut_3d[1]);
    for (const uint8_t tag : {uint8_t(0x55), uint8_t(0)}) {
        SCOPED_TRACE(int(tag));
        // Each band runs on a fresh page, as the one-LUT bands did.
        ASSERT_EQ(Refine_HalftonePageEnd(two->halftone), kStatusOk);
        EXPECT_EQ(band(two, tag, 1), want[0]);
        EXPECT_EQ(ht->color_ht->in_lines[3], m_tags[0].data());
        EXPECT_EQ(band(two, tag, 2), want[1]);
        EXPECT_EQ(ht->color_ht->in_lines[3], m_tags[1].data());
    }
    EXPECT_EQ(MrhtEnd(two), kStatusOk);
    EXPECT_EQ(liveBlocks(), 0);
}

// Creation: the parameter check first (512), then the LUT record's UBEC numbers (768 without a
// dither mask or offsets; the extra table is optional and the list then ends after the offsets).
TEST_F(ImagingEngineTest, CreationRefusesParametersAndLutRecordsItCannotServe) {
    static LUT_STRUCT lut{};
    struct Case {
        const char* what;
        int32_t bits, outputType;
        int32_t ubec[3]; // dither, extra table, offsets
        int32_t want;
        int32_t listed; // resources listed
    };
    const Case cases[] = {
        {"all three", 2, 9, {701, 702, 703}, kStatusOk, 3},
        {"no extra table", 2, 9, {701, -1, 703}, kStatusOk, 2},
        {"one bit", 1, 9, {701, 702, 703}, kStatusOk, 3},
        {"no dither mask", 2, 9, {-1, 702, 703}, kStatusBadResource, 0},
        {"no offsets", 2, 9, {701, 702, -1}, kStatusBadResource, 0},
        {"three bits per dot", 3, 9, {701, 702, 703}, kStatusBadArgument, 0},
        {"34 with eight inks", 34, 9, {701, 702, 703}, kStatusBadArgument, 0},
        {"output type 5", 2, 5, {701, 702, 703}, kStatusBadArgument, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HT_INFO ht = m_ht;
        ht.word[pd::kHtBitsPerDot] = c.bits;
        ht.word[pd::kHtOutputType] = c.outputType;
        std::copy_n(c.ubec, 3, lut.ubec_ids);
        LUT_STRUCT* luts[2] = {&lut, nullptr};
        HT_STRUCT_tag* obj = nullptr;
        int32_t next = -2;
        ASSERT_EQ(color_halftone_new(&ht, luts, &next, &obj), c.want);
        if (c.want != kStatusOk) {
            EXPECT_EQ(obj, nullptr);
            EXPECT_EQ(liveBlocks(), 0);
            continue;
        }
        EXPECT_EQ(next, c.ubec[0]);
        EXPECT_EQ(obj->engine_type, c.bits == 1 ? kEngineOneBit : kEngineTwoBit);
        int32_t listed = 0;
        while (listed < kRcEntries && obj->color_ht->rc_list[listed].rc_id != -1) {
            ++listed;
        }
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(Refine_HalftoneDelete(obj), kStatusOk);
        EXPECT_EQ(liveBlocks(), 0);
    }
}

// The bytes the engine holds: 16 for the handle record, the halftone object's work slots and
// its record, and per colour management its work and its 1,568-byte record; a second colour
// management from the same record adds its share once more.
TEST_F(ImagingEngineTest, TheWorkSizeCountsTheRecordTheObjectAndEachColourManagement) {
    EXPECT_EQ(MrhtWorkSize(nullptr), 0);
    MrhtCommonHandle* one = nullptr;
    ASSERT_EQ(MrhtInit(&one, road::kMrhtInterfaceVersion, &m_info), kStatusOk);
    const auto* ht = static_cast<HT_STRUCT_tag*>(one->halftone);
    const int32_t cm = kCmLayer.work_size(one->cm);
    EXPECT_GT(cm, 1568); // the object record and the LUT's nodes
    const int32_t whole = genD::MrhtWorkSize(one);
    EXPECT_EQ(whole, 16 + int32_t(work_mem_size(ht->work)) + int32_t(sizeof(HT_STRUCT_tag)) + cm +
                         1568);
    ASSERT_EQ(MrhtEnd(one), kStatusOk);

    m_info.two_cm = 1;
    m_info.cmm_info2 = &m_cmm;
    MrhtCommonHandle* two = nullptr;
    ASSERT_EQ(MrhtInit(&two, road::kMrhtInterfaceVersion, &m_info), kStatusOk);
    ASSERT_NE(two->cm2, nullptr);
    const auto* ht2 = static_cast<HT_STRUCT_tag*>(two->halftone);
    // The second LUT record doubles the re-sampled LUT's slots.
    EXPECT_EQ(genD::MrhtWorkSize(two), 16 + int32_t(work_mem_size(ht2->work)) +
                                     int32_t(sizeof(HT_STRUCT_tag)) + 2 * (cm + 1568));
    EXPECT_EQ(kCmLayer.work_size(two->cm2), cm);
    ASSERT_EQ(MrhtEnd(two), kStatusOk);
    EXPECT_EQ(liveBlocks(), 0);
}

// The colour order of the job: the planes of output type 9 (1, 2, 3, 0, 4, 5, 7, 11) with black
// replaced by the number leading the selected LUT-ID row's ink-set text. The pack's rows say
// "PK" (no number: black stays 0); rewritten to "12" black becomes 12, to "300" its low byte 44;
// without resource 0 the row cannot be had and black stays 0. Type 11 reads type 3's six planes.
TEST_F(ImagingEngineTest, TheColourOrderReplacesBlackByTheSelectedRowsInkSetNumber) {
    const std::filesystem::path table = m_dir / "HT/PK" / res::NumberedName("Ruf%03d.bin", 0);
    std::error_code ec;
    const auto text = ReadRegularFile(table, kAnyFileSize, ec);
    ASSERT_TRUE(text);
    // The pack's text with every ink-set word "PK" rewritten; "" removes the file.
    auto rewrite = [&](const std::string& word) {
        if (word.empty()) {
            std::filesystem::remove(table);
            return;
        }
        std::string s(text->begin(), text->end());
        size_t replaced = 0;
        for (size_t at = s.find("PK"); at != std::string::npos; at = s.find("PK", at + 1)) {
            if (at > 0 && std::isspace(uint8_t(s[at - 1])) && at + 2 < s.size() &&
                std::isspace(uint8_t(s[at + 2]))) {
                s.replace(at, 2, word);
                ++replaced;
            }
        }
        ASSERT_GT(replaced, 0u);
        ASSERT_FALSE(WriteFileAtomically(table, Bytes(s.begin(), s.end())));
    };
    struct Case {
        const char* what;
        std::string inkSet; // "-": the pack as it is; "": no resource 0
        int32_t outputType;
        std::vector<uint8_t> want;
    };
    const Case cases[] = {
        {"the pack", "-", 9, {1, 2, 3, 0, 4, 5, 7, 11}},
        {"ink set 12", "12", 9, {1, 2, 3, 12, 4, 5, 7, 11}},
        {"ink set 300", "300", 9, {1, 2, 3, 44, 4, 5, 7, 11}},
        {"no LUT-ID table", "", 9, {1, 2, 3, 0, 4, 5, 7, 11}},
        {"output type 11", "-", 11, {1, 2, 3, 0, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(WriteFileAtomically(table, *text));
        if (c.inkSet != "-") {
            rewrite(c.inkSet);
        }
        HT_INFO ht = m_ht;
        ht.word[pd::kHtOutputType] = c.outputType;
        MRHT_INIT_INFO info = m_info;
        info.ht_info = &ht;
        uint8_t codes[9] = {};
        EXPECT_EQ(genD::HalftoneOutColorOrder(codes, 9, 1, &info), int32_t(c.want.size()));
        EXPECT_EQ(std::vector<uint8_t>(codes, codes + c.want.size()), c.want);
        EXPECT_EQ(liveBlocks(), 0);
    }
    ASSERT_FALSE(WriteFileAtomically(table, *text));
    // Refusals: a count other than 1 or no record (512); a buffer one short, a null buffer or an
    // output type above 14 (-1), with nothing written.
    uint8_t codes[8] = {};
    EXPECT_EQ(genD::HalftoneOutColorOrder(codes, 8, 2, &m_info), kStatusBadArgument);
    EXPECT_EQ(genD::HalftoneOutColorOrder(codes, 8, 1, nullptr), kStatusBadArgument);
    EXPECT_EQ(genD::HalftoneOutColorOrder(codes, 7, 1, &m_info), -1);
    EXPECT_EQ(genD::HalftoneOutColorOrder(nullptr, 8, 1, &m_info), -1);
    m_ht.word[pd::kHtOutputType] = 15;
    EXPECT_EQ(genD::HalftoneOutColorOrder(codes, 8, 1, &m_info), -1);
    EXPECT_EQ(std::vector<uint8_t>(codes, codes + 8), std::vector<uint8_t>(8, 0));
}

// The plane counts: type 11 counts as type 3 (six), the rows get_ink_num refuses count too,
// nothing above 14.
TEST(HalftoneOutColorNum, CountsThePlanesOfEachOutputType) {
    const std::pair<uint32_t, int32_t> cases[] = {{0, 1}, {1, 4},  {2, 3},  {5, 4},
                                                  {9, 8}, {11, 6}, {14, 8}, {15, 0}};
    for (const auto& [type, planes] : cases) {
        EXPECT_EQ(HalftoneOutColorNum(type), planes) << type;
    }
}

// The power rule by hand, with LogInt(n) the sum of round(5000 ln p) over n's prime factors
// (2: 3466, 3: 5493, 5: 8047, 11: 11989, 31: 17170, 257: 27745) and 27706 = LogInt(255):
// - (128, 100): e = 2048, f = -7113368; the first odd g with LogInt(g) > 7 x 3466 + 3473.3 is
//   257 (255 gives only 27706): 128;
// - (64, 200): e = 4096, f = 49628520; LogInt(g) > (4096 x 20796 - f) / 2048 = 17359.3 first at
//   33 (5493 + 11989; 31 gives 17170): 16;
// - (1, 100): e x LogInt(1) = 0 is not below f = -7113368, and g = 3 already passes (5493 >
//   0 + 3473.3): 1;
// - (1, 300): e = 6144, f = 106370408 > 0 = e x LogInt(1): 0;
// - (254, 10): e = 204, f = -58203232, LogInt(254) = 3466 + 24221 (127); the bound
//   (e x 27687 - f) / 2048 = 31177.4 is passed first at 511 (7 x 73: 9730 + 21452): 255;
// - a = 0 and a = 255 give 0 and 255 whatever the exponent.
TEST(MrhtIPower, FollowsTheIntegerPowerRule) {
    struct Case {
        int32_t a, b, want;
    };
    const Case cases[] = {{128, 100, 128}, {64, 200, 16}, {1, 100, 1}, {1, 300, 0},
                          {254, 10, 255},  {0, 250, 0},   {255, 40, 255}};
    for (const Case& c : cases) {
        EXPECT_EQ(MrhtIPower(c.a, c.b), c.want) << c.a << " ^ " << c.b;
    }
}

// The output-type ink table: accepted types give their planes' codes, types 2, 4, 5, 6 and
// those above 14 are refused.
TEST(GetInkNum, AcceptsTheServedOutputTypesOnly) {
    struct Case {
        int32_t type, want, count;
        std::vector<int32_t> codes;
    };
    const Case cases[] = {
        {0, kStatusOk, 1, {0}},
        {1, kStatusOk, 4, {1, 2, 3, 0}},
        {9, kStatusOk, 8, {1, 2, 3, 0, 4, 5, 7, 11}},
        {13, kStatusOk, 6, {1, 2, 3, 0, 8, 14}},
        {2, kStatusBadArgument, 0, {}},
        {4, kStatusBadArgument, 0, {}},
        {5, kStatusBadArgument, 0, {}},
        {6, kStatusBadArgument, 0, {}},
        {15, kStatusBadArgument, 0, {}},
        {-1, kStatusBadArgument, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        int32_t count = 0, codes[15] = {};
        ASSERT_EQ(get_ink_num(c.type, &count, codes), c.want);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(std::vector<int32_t>(codes, codes + count), c.codes);
    }
}

// Packing puts channel c of a node where the kernels' byte-to-slot table looks for it: the
// nodes hold their channel numbers, so byte b of a packed node names the channel stored there.
// Four channels: word c0 c1 c2 c3 little-endian is bytes c3 c2 c1 c0, so slot 0 (byte 0) reads
// c3 and slots 1 to 3 c0 to c2. Eight channels: bytes c3 c2 c1 c0 c7 c6 c4 c5, so slots 0 to 7
// read c5, c0, c2, c4, c1, c3, c6, c7; six channels the same without c6 and c7.
TEST(PackLutNodes, PutsEachChannelWhereItsSlotReadsIt) {
    struct Case {
        int32_t channels;
        const int32_t* slotByte;
        std::vector<int32_t> channelOfSlot;
    };
    const Case cases[] = {
        {4, ubec::kUbecSlotByte4, {3, 0, 1, 2}},
        {6, ubec::kUbecSlotByte6, {5, 0, 2, 4, 1, 3}},
        {8, ubec::kUbecSlotByte8, {5, 0, 2, 4, 1, 3, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        const size_t stride = lut_node_stride(c.channels);
        Bytes nodes(2 * stride, 0xEE);
        for (size_t n = 0; n < 2; ++n) {
            for (int32_t k = 0; k < c.channels; ++k) {
                nodes[n * stride + size_t(k)] = uint8_t(10 * n + size_t(k));
            }
        }
        pack_lut_nodes(nodes.data(), 2, c.channels, stride);
        for (size_t n = 0; n < 2; ++n) {
            for (size_t s = 0; s < c.channelOfSlot.size(); ++s) {
                EXPECT_EQ(nodes[n * stride + size_t(c.slotByte[s])],
                          10 * n + size_t(c.channelOfSlot[s]))
                    << "node " << n << " slot " << s;
            }
        }
    }
}

} // namespace
} // namespace hl::genD

namespace hl::genD {
namespace {

// The dot-size information of an object for output type 9 (codes 0, 1, 2, 3, 4, 5, 7, 11) at two
// bits per dot, every ink on table 0 of three sizes, against a mask whose largest threshold is
// 4080.
struct SmbObject {
    std::unique_ptr<HT_STRUCT_tag> ht = std::make_unique<HT_STRUCT_tag>();
    std::unique_ptr<COLOR_HT_STRUCT_tag> st = std::make_unique<COLOR_HT_STRUCT_tag>();
    genB::SmbTotalInfo* total = reinterpret_cast<genB::SmbTotalInfo*>(ht->lut[0].smb_info);

    SmbObject() {
        ht->color_ht = st.get();
        ht->info.word[pd::kHtOutputType] = 9;
        ht->info.word[pd::kHtBitsPerDot] = 2;
        st->ubec.mask_max = 4080;
        const int32_t codes[8] = {0, 1, 2, 3, 4, 5, 7, 11};
        total->table_num = 1;
        total->cc_num = 8;
        for (int32_t i = 0; i < 8; ++i) {
            total->cc2smb[i].code = codes[i];
            total->cc2smb[i].table = 0;
        }
        total->dot_rate[0].max_value = 65280;
        total->dot_rate[0].size_num = 3;
        total->dot_rate[0].rate[10][0] = 100;
        total->dot_rate[0].rate[10][1] = 200;
        total->dot_rate[0].rate[10][2] = 300;
    }
};

// Rescaling 65280 -> 4080 rounds (32640 + 4080 v) / 65280: 300 -> 19, 200 -> 13, 100 -> 6;
// cumulative from the big dot down: 19, 32, 38. Codes map to slots 0..7 by the code-to-slot table
// (7 -> 6, 11 -> 7).
TEST(SetSmbInfo, RescalesToTheMaskAndAccumulatesFromTheBigDotDown) {
    SmbObject o;
    SMB_INFO_STRUCT_tag& smb = o.st->smb_info;
    ASSERT_EQ(set_smb_info(o.ht.get(), &smb), kStatusOk);
    EXPECT_EQ(smb.table_num, 1);
    EXPECT_EQ(smb.max_value[0], 65280);
    EXPECT_EQ(smb.table[0].sizes, 3);
    const std::array<uint32_t, 8> want{38, 32, 19, 0, 0, 0, 0, 0};
    EXPECT_EQ(smb.table[0].amount[10], want);
    EXPECT_EQ(smb.table[0].amount[11], (std::array<uint32_t, 8>{}));
    for (int32_t slot = 0; slot < 8; ++slot) {
        EXPECT_EQ(smb.slot_table[slot], 0) << slot;
    }
    // A table already on the mask's scale is copied as it stands.
    o.total->dot_rate[0].max_value = 4080;
    ASSERT_EQ(set_smb_info(o.ht.get(), &smb), kStatusOk);
    EXPECT_EQ(smb.table[0].amount[10], (std::array<uint32_t, 8>{600, 500, 300}));
}

TEST(SetSmbInfo, RefusesTablesTheUbecRecordCannotTake) {
    struct Case {
        const char* what;
        void (*spoil)(SmbObject&);
        int32_t want;
    };
    const Case cases[] = {
        {"18 ink entries", [](SmbObject& o) { o.total->cc_num = 18; }, kStatusBadArgument},
        {"a table past the count", [](SmbObject& o) { o.total->cc2smb[3].table = 1; },
         kStatusBadArgument},
        {"largest value 4000", [](SmbObject& o) { o.total->dot_rate[0].max_value = 4000; },
         kStatusBadResource},
        {"one size at two bits", [](SmbObject& o) { o.total->dot_rate[0].size_num = 1; },
         kStatusBadResource},
        {"no entry for code 11", [](SmbObject& o) { o.total->cc2smb[7].code = 9; },
         kStatusBadResource},
        {"output type 13", [](SmbObject& o) { o.ht->info.word[pd::kHtOutputType] = 13; },
         kStatusBadResource},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmbObject o;
        c.spoil(o);
        EXPECT_EQ(set_smb_info(o.ht.get(), &o.st->smb_info), c.want);
    }
}

// Ink-direct input of eight channels (kind 9) over 8 dots of two lines; channel c of pixel p holds
// 16 p + c (upper line) and 128 + 16 p + c (lower line, modulo 256). Step kind 0 (row 2): pair k
// reads pixels 2k and 2k + 1; -1: pixels 4k and 4k + 3; 3 (row 0, 1): the upper pixel repeated, the
// input moving 0 then 1 (pixels 0, 0, 1, 1).
TEST(InputInkDirect, BuildsEdgeWordsByTheInputStep) {
    Bytes lines[2];
    for (int32_t l = 0; l < 2; ++l) {
        lines[l].resize(16 * 8);
        for (int32_t p = 0; p < 16; ++p) {
            for (int32_t c = 0; c < 8; ++c) {
                lines[l][size_t(p) * 8 + size_t(c)] = uint8_t(128 * l + 16 * p + c);
            }
        }
    }
    auto word = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        return a << 24 | b << 16 | c << 8 | d;
    };
    struct Case {
        int32_t step;
        std::vector<int32_t> pixels; // per pair: upper first pixel, second pixel (-1: repeated)
    };
    const Case cases[] = {
        {0, {0, 1, 2, 3, 4, 5, 6, 7}},
        {-1, {0, 3, 4, 7, 8, 11, 12, 15}},
        {3, {0, -1, 0, -1, 1, -1, 1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        std::vector<uint32_t> pix[8], edges(4, 0);
        ubec::UbecBand b{};
        for (int32_t k = 0; k < 8; ++k) {
            pix[k].assign(4, 0);
            b.pix_buf[k] = pix[k].data();
        }
        b.input_kind = 9;
        b.input_step_kind = c.step;
        b.width = 8;
        b.in_image[0] = lines[0].data();
        b.in_image[1] = lines[1].data();
        b.edge_buf = edges.data();
        ASSERT_EQ(input_ink_direct(&b), kStatusOk);
        EXPECT_EQ(edges[0], 0xFFFFFFFFu);
        // Channel c fills the pixel buffer of plane c (the one its ink's slot prints from).
        for (int32_t slot = 0; slot < 8; ++slot) {
            const uint32_t* got = pix[slot].data();
            for (size_t k = 0; k < 4; ++k) {
                const int32_t p = c.pixels[2 * k], q = c.pixels[2 * k + 1];
                // Bytes of the input, so the lower line's values wrap past 255.
                auto at = [&](int32_t line, int32_t px) {
                    return uint32_t(lines[line][size_t(px) * 8 + size_t(slot)]);
                };
                const uint32_t want =
                    q < 0 ? at(0, p) * 0x01010101u : word(at(0, p), at(0, q), at(1, p), at(1, q));
                EXPECT_EQ(got[k], want) << "slot " << slot << " pair " << k;
            }
        }
    }
    ubec::UbecBand bad{};
    bad.input_kind = 9;
    bad.x_start = 4;
    bad.in_image[0] = bad.in_image[1] = lines[0].data();
    uint32_t edge = 0;
    bad.edge_buf = &edge;
    EXPECT_EQ(input_ink_direct(&bad), kStatusBadResource); // not at dot 0
    bad.x_start = 0;
    bad.input_kind = 1;
    EXPECT_EQ(input_ink_direct(&bad), kStatusBadResource); // RGB input
}

// Chart-like input (patches of one pixel, 1 to 80 or 100 to 500 pixels wide, with single pixels
// that differ in one channel) through every input step, channel count and with one or two lines:
// every cell's word is its own pixels' (a cell of one pixel repeats the upper one), flat patch or
// not.
TEST(InputInkDirect, FlatPatchesGiveEveryCellItsOwnPixels) {
    const struct {
        int32_t kind, channels;
    } inputs[] = {{4, 4}, {6, 6}, {8, 8}, {9, 8}};
    const int32_t steps[] = {0, 1, 3, 7, 15, 1027, 2051, ubec::kUbecStepFourPixels};
    constexpr int32_t kWidth = 602; // 301 cells: the last group partial
    uint32_t r = 7;
    auto next = [&] {
        r = r * 1103515245u + 12345u;
        return r >> 8;
    };
    for (const auto& in : inputs) {
        for (const int32_t step : steps) {
            for (const bool oneLine : {false, true}) {
                SCOPED_TRACE(std::to_string(in.kind) + " step " + std::to_string(step) +
                             (oneLine ? " one line" : ""));
                const size_t ch = size_t(in.channels);
                Bytes lines[2];
                for (Bytes& line : lines) {
                    const size_t pixels = 4 * kWidth;
                    line.resize(pixels * ch);
                    for (size_t p = 0; p < pixels;) {
                        const size_t width = next() % 2 == 0 ? 1 + next() % 80
                                                             : 100 + next() % 400;
                        const uint32_t v = next();
                        for (size_t q = p; q < std::min(pixels, p + width); ++q) {
                            for (size_t c = 0; c < ch; ++c) {
                                line[q * ch + c] = uint8_t(v >> c);
                            }
                        }
                        p += width;
                    }
                    for (int32_t k = 0; k < 40; ++k) {
                        line[(next() % pixels) * ch + next() % ch] ^= 0x10;
                    }
                }
                std::vector<uint32_t> pix[8], edges(kWidth / 32 + 2, 0);
                ubec::UbecBand b{};
                for (size_t k = 0; k < ch; ++k) {
                    pix[k].assign(kWidth / 2, 0);
                    b.pix_buf[k] = pix[k].data();
                }
                b.input_kind = in.kind;
                b.input_step_kind = step;
                b.width = kWidth;
                b.in_image[0] = lines[0].data();
                b.in_image[1] = oneLine ? lines[0].data() : lines[1].data();
                b.edge_buf = edges.data();
                ASSERT_EQ(input_ink_direct(&b), kStatusOk);
                const ubec::UbecStepRow* row = ubec::ubec_input_step_row(step);
                size_t pixel = 0;
                for (size_t k = 0; k < kWidth / 2; ++k) {
                    const int32_t e = row == nullptr ? -1 : row->steps[k % size_t(row->count)];
                    const bool pair = e < 0 || e >= 2;
                    const size_t second = e < 0 ? pixel + 3 : pixel + 1;
                    for (size_t c = 0; c < ch; ++c) {
                        auto at = [&](const uint8_t* line, size_t px) {
                            return uint32_t(line[px * ch + c]);
                        };
                        const uint32_t want =
                            pair ? at(b.in_image[0], pixel) << 24 |
                                       at(b.in_image[0], second) << 16 |
                                       at(b.in_image[1], pixel) << 8 | at(b.in_image[1], second)
                                 : at(b.in_image[0], pixel) * 0x01010101u;
                        ASSERT_EQ(pix[c][k], want) << "cell " << k << " channel " << c;
                    }
                    pixel += e < 0 ? 4 : e == 3 ? 1 : size_t(e);
                }
            }
        }
    }
}

} // namespace
} // namespace hl::genD
