// Set-up of the microweave engine: flag word, colour definitions, the page description, record
// completion, and initialisation over the authored set and over damaged resources.
#include "MwTestSupport.h"
#include "foundation/SafeFiles.h"
#include "microweave/MwInternal.h"
#include "microweave/MwLayout.h"
#include "reswriter/MicroweaveWriter.h"
#include "support/TestSupport.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace hl::mw::test {
namespace {

namespace L = hl::mw::layout;

TEST(MwFlags, DecodeTheSpecifiedVectors) {
    struct Case {
        uint32_t flags;
        int32_t mw_select, bits, variant, roll, send_page_end, hot_continue;
    } cases[] = {
        {0x91, 1, 2, 1, 0, 1, 1},      // microweave, 2 bits, variant, cut sheet
        {0x2090, 1, 2, 0, 3, 0, 1},    // roll paper
        {0x2008, 0, 1, 0, 3, 1, 0},    // bits 3 and 13: the row of bit 3
        {0x30, 2, 1, 0, 0, 1, 1},      // bits 4 and 5: selection 2
        {0x100, 0, 1, 0, 3, 0, 0},     // bit 8
        {0x200, 0, 1, 0, 0, 0, 1},     // bit 9
        {0xFFFF0042, 0, 1, 0, 0, 1, 1} // bits 1, 6 and 16-31 change nothing
    };
    for (const Case& c : cases) {
        SETTING_REC s;
        INIT_REC ini;
        MwDecodeFlags(c.flags, s, ini);
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(ini.mw_select, c.mw_select);
        EXPECT_EQ(ini.bits_per_dot, c.bits);
        EXPECT_EQ(ini.mode_variant, c.variant);
        EXPECT_EQ(s.roll_paper, c.roll);
        EXPECT_EQ(s.send_page_end, c.send_page_end);
        EXPECT_EQ(s.hot_continue, c.hot_continue);
        EXPECT_EQ(ini.six_phase, 0);
    }
    SETTING_REC s;
    INIT_REC ini;
    MwDecodeFlags(0x4C04, s, ini);
    EXPECT_EQ(s.reverse_store, 1);
    EXPECT_EQ(ini.six_phase, 1);
    EXPECT_EQ(s.no_output, 1);
    EXPECT_EQ(ini.six_phase_b, 1);
}

TEST(MwColors, ColourDefinitions) {
    const std::pair<int32_t, std::optional<int32_t>> cases[] = {{0, 1},
                                                                {1, 4},
                                                                {2, 3},
                                                                {3, 6},
                                                                {7, 7},
                                                                {8, 8},
                                                                {4, std::nullopt},
                                                                {5, std::nullopt},
                                                                {6, std::nullopt},
                                                                {-1, std::nullopt}};
    for (auto [def, colours] : cases) {
        EXPECT_EQ(MwColorCount(def), colours) << def;
    }
    MemorySet set;
    DRVDEP ctx = set.context();
    for (int32_t def : {4, 5, 6}) {
        UNI_MW_GLOBAL* g = reinterpret_cast<UNI_MW_GLOBAL*>(1);
        EXPECT_EQ(MwInit2(&g, def, 1440, 720, 16, 0x90, 0, 400, 1000, &ctx, nullptr), 0);
        EXPECT_EQ(g, nullptr);
    }
}

// The authored set, written by the generator into a folder and read back through res_dir.
TEST(MwInit, AuthoredSetFromTheResourceFolder) {
    hl::test::ScratchDir dir;
    for (const auto& f : hl::res::AuthoredMicroweaveSet()) {
        auto path = dir / hl::res::MwResourcePath(f.number);
        std::filesystem::create_directories(path.parent_path());
        ASSERT_FALSE(hl::WriteFileAtomically(path, f.bytes));
    }
    DRVDEP ctx;
    std::snprintf(ctx.res_dir, sizeof ctx.res_dir, "%s", dir.path().c_str());
    UNI_MW_GLOBAL* g = nullptr;
    ASSERT_EQ(MwInit2(&g, 8, 1440, 720, 16, 0x90, 0, 400, 3000, &ctx, nullptr), 1);
    EXPECT_EQ(g->init.color_count, 8);
    EXPECT_EQ(g->init.nozzle_pitch, 8);
    EXPECT_EQ(g->init.mw_select, 1);
    EXPECT_EQ(g->data[kStatusMicroweave].overlap, 4);
    EXPECT_EQ(g->data[kStatusMicroweave].mask_count, 4);
    EXPECT_EQ(g->init.cmd_code_a, 0x11);
    EXPECT_EQ(g->settings.comp_mode, 253);
    EXPECT_EQ(g->settings.comp_top, 1);
    EXPECT_EQ(g->status.pass_no, 0);
    EXPECT_EQ(g->status.cur_status, kStatusHeader);
    MwEnd(g);

    std::strcat(ctx.res_dir, "/missing");
    EXPECT_EQ(MwInit2(&g, 8, 1440, 720, 16, 0x90, 0, 400, 3000, &ctx, nullptr), 0);
    EXPECT_EQ(g, nullptr);
}

// A mode of overlap 2 (mask count 2) for the completion example.
void useOverlapTwo(MemorySet& set) {
    hl::res::MwModeRow r;
    r.nzl_main = 45;
    r.nzl_pol = 45;
    r.microweave_mask = 5;
    r.header_mask = 5;
    r.footer_feed = 1;
    std::vector<hl::res::MwRow> rows(2,
                                     hl::res::MwModeRowValues(hl::res::MwModeRow{.nzl_main = 8}));
    rows[1] = hl::res::MwModeRowValues(r);
    set.files()[L::kModeTable] = hl::res::WriteMwTable(L::kModeFullRowLength, rows);
    hl::res::MwRow masks;
    for (int i = 0; i < 16; ++i) {
        masks.push_back(int16_t(i < 8 ? 0x3333 : 0xCCCC));
    }
    set.files()[L::kMaskPatterns] = hl::res::WriteMwBlocks({{5, masks}});
}

TEST(MwInit, CompletionRoundsTheRasterBytes) {
    MemorySet set;
    useOverlapTwo(set);
    DRVDEP ctx = set.context();
    UNI_MW_GLOBAL* g = nullptr;
    ASSERT_EQ(MwInit2(&g, 8, 1440, 720, 16, 0x90, 0, 100, 1000, &ctx, nullptr), 1);
    EXPECT_EQ(g->data[kStatusMicroweave].mask_count, 2);
    EXPECT_EQ(g->init.raster_bytes, 108);
    EXPECT_EQ(g->init.raster_pad, 8);
    EXPECT_EQ(g->init.raster_tail, 8);
    EXPECT_EQ(g->init.hdata_base, 4);
    EXPECT_EQ(g->init.line_pad, 1024 - 864);
    EXPECT_EQ(g->alt_mask, (std::array<uint16_t, 2>{0xCCCC, 0x3333}));
    MwEnd(g);
}

// The margin (dots of h_res) splits into a head part in the head's unit and a data shift in
// bits of h_res dots; together they come to the margin, dot for dot, whatever the resolutions.
TEST(MwInit, LeftOffsetSplitsTheMarginIntoHeadUnitsAndDataBits) {
    struct Case {
        int32_t h, v, margin, maskCount;
        uint8_t sw6, keep;
        int32_t headPart, shiftBits;
    };
    for (const Case c : {
             Case{720, 720, 141, 1, 0, 1, 128, 2 * 13},   // 141 = 128 + 13
             Case{1440, 720, 170, 4, 0, 1, 64, 2 * 42},   // 170 dots = 2 x 64 + 42
             Case{1440, 720, 282, 4, 0, 1, 128, 2 * 26},  // 282 dots = 2 x 128 + 26
             Case{1440, 720, 113, 4, 0, 1, 0, 2 * 113},   // an odd count of h_res dots
             Case{1440, 720, 283, 4, 0, 1, 128, 2 * 27},  // 283 dots = 2 x 128 + 27
             Case{1440, 1440, 170, 8, 0, 1, 0, 2 * 170},  // 170 dots, all shifted
             Case{1440, 1440, 341, 8, 0, 1, 128, 2 * 85}, // 341 dots = 2 x 128 + 85
             Case{2880, 1440, 340, 8, 0, 1, 0, 2 * 340},  // 340 dots at 2880
             Case{2880, 1440, 567, 8, 0, 1, 128, 2 * 55}, // 567 dots = 4 x 128 + 55
             Case{1440, 720, 170, 4, 0, 0, 0, 2 * 170},   // no head part
             Case{1440, 720, 170, 4, 1, 1, 128, 2 * 42},  // h_res dots throughout
         }) {
        SCOPED_TRACE(testing::Message() << c.h << " x " << c.v << " margin " << c.margin);
        INIT_REC ini{};
        ini.h_res = c.h;
        ini.v_res = c.v;
        ini.bits_per_dot = 2;
        ASSERT_EQ(detail::MwSetupLeftOffset(uint32_t(c.margin), ini, c.maskCount, c.sw6, c.keep),
                  pd::kPdOk);
        EXPECT_EQ(ini.left_margin, c.headPart);
        EXPECT_EQ(ini.left_offset, uint32_t(c.shiftBits));
    }
    INIT_REC ini{};
    ini.h_res = ini.v_res = 720;
    ini.bits_per_dot = 0;
    EXPECT_EQ(detail::MwSetupLeftOffset(10, ini, 1, 0, 1), pd::kPdInvalid); // no bits per dot
}

TEST(MwInit, PageDescription) {
    MemorySet set;
    DRVDEP ctx = set.context();
    UNI_MW_GLOBAL* g = nullptr;
    MW_INIT_PARAM shorter{999, -1};
    MW_INIT_REC rec{0, &shorter};
    EXPECT_EQ(MwInit2(&g, 8, 1440, 720, 16, 0x90, 0, 400, 1000, &ctx, &rec), 0);
    MW_INIT_PARAM equal{1000, -1};
    rec.param = &equal;
    ASSERT_EQ(MwInit2(&g, 8, 1440, 720, 16, 0x90, 0, 400, 1000, &ctx, &rec), 1);
    EXPECT_EQ(g->settings.partial_page, 0);
    EXPECT_EQ(g->init.page_rasters, 1000);
    MwEnd(g);
    rec.kind = 2;
    EXPECT_EQ(MwInit2(&g, 8, 1440, 720, 16, 0x90, 0, 400, 1000, &ctx, &rec), 0);
    // Roll paper with a page longer than the rasters sent.
    MW_INIT_PARAM longer{1200, -1};
    MW_INIT_REC rollRec{0, &longer};
    EXPECT_EQ(MwInit2(&g, 8, 1440, 720, 16, 0x2090, 0, 400, 1000, &ctx, &rollRec), 0);
    // A shift text (three characters skipped, two hexadecimal digits per colour) needs a limit.
    int8_t slant = 0;
    MW_INIT_PARAM shifted{1000, -1, "XYZ01FF", &slant};
    MW_INIT_REC shiftRec{1, &shifted};
    EXPECT_EQ(MwInit2(&g, 8, 1440, 720, 16, 0x90, 0, 400, 1000, &ctx, &shiftRec), 0);
}

TEST(MwInit, NoOutputPlansWithoutBuffers) {
    MemorySet set;
    DRVDEP ctx = set.context();
    UNI_MW_GLOBAL* g = nullptr;
    ASSERT_EQ(MwInit2(&g, 8, 1440, 720, 16, 0x890, 0, 400, 1000, &ctx, nullptr), 1);
    EXPECT_TRUE(g->line_buffer.empty());
    EXPECT_GT(g->raster_capacity, 0);
    EXPECT_EQ(MWSetNextHead2(g), 1);
    MwEnd(g);
}

// Every reader checks the length first: a resource cut short fails the initialisation (5% of
// the key table ends inside its second row, before the key of 1440 x 720).
TEST(MwInit, ResourcesCutShortFail) {
    for (int32_t number : {L::kModeTable, L::kFeedPatterns, L::kMaskPatterns, L::kMaskTables2Bit,
                           L::kDriverDependent, L::kCommands, L::kKeysManyColours}) {
        for (double keep : {0.0, 0.05}) {
            MemorySet set;
            auto& bytes = set.files()[number];
            bytes.resize(number == L::kDriverDependent || number == L::kCommands
                             ? 0
                             : size_t(double(bytes.size()) * keep));
            DRVDEP ctx = set.context();
            UNI_MW_GLOBAL* g = nullptr;
            EXPECT_EQ(MwInit2(&g, 8, 1440, 720, 16, 0x90, 0, 400, 1000, &ctx, nullptr), 0)
                << number << " cut to " << bytes.size();
            EXPECT_EQ(g, nullptr);
        }
    }
}

TEST(MwInit, DriverDependentDefaultsAndConversion) {
    struct Case {
        uint16_t v_res;
        hl::res::MwRow entries;
        int16_t top_offset;
        int16_t head_row;
    } cases[] = {
        {720, {253}, 0, -1},             // only entry 0: every other value at its default
        {1440, {253, 4}, 16, -1},        // 1/360 inch times 4 at 1440 dpi
        {720, {253, 4, 0, 0, 1}, 8, -1}, // times 2 at 720 dpi
    };
    for (const Case& c : cases) {
        MemorySet set;
        set.files()[L::kDriverDependent] = hl::res::WriteMwEntries(c.entries);
        DRVDEP ctx = set.context();
        UNI_MW_GLOBAL* g = nullptr;
        uint16_t h = c.v_res == 1440 ? 2880 : 1440;
        ASSERT_EQ(MwInit2(&g, 8, h, c.v_res, 16, 0x90, 0, 400, 1000, &ctx, nullptr), 1);
        EXPECT_EQ(g->init.top_offset, c.top_offset);
        EXPECT_EQ(g->init.head_row, c.head_row);
        EXPECT_EQ(g->init.index_scheme, 1);
        EXPECT_EQ(g->init.hshift_res, h);
        MwEnd(g);
    }
}

// The readers say why they refuse: a table cut short (or naming what it does not hold) is a
// refused resource, a whole table without a row for the job leaves the job without a print mode.
TEST(MwResources, ReadersTellARefusedResourceFromNoMatchingRow) {
    auto values = [](std::initializer_list<int16_t> list) {
        std::vector<uint8_t> bytes;
        for (int16_t v : list) {
            bytes.push_back(uint8_t(uint16_t(v) & 0xFF));
            bytes.push_back(uint8_t(uint16_t(v) >> 8));
        }
        return bytes;
    };
    const std::vector<uint8_t> empty = values({});
    const std::vector<uint8_t> noRows = values({0});
    const std::vector<uint8_t> rowMissing = values({1});
    const std::vector<uint8_t> tableEnd = values({-1, 0, 0});
    auto g = std::make_unique<UNI_MW_GLOBAL>();
    detail::ModeChoice choice;
    int32_t mode = 0;
    MWTPATTERN_REC pattern;
    struct Case {
        const char* name;
        std::function<pd::PdCode()> read;
        pd::PdCode code;
    };
    const Case cases[] = {
        {"driver values empty", [&] { return detail::ReadDriverDependent(*g, MwValues(empty)); },
         pd::kPdMissingResource},
        {"commands empty",
         [&] { return detail::ReadCommands(g->cmd, g->settings, MwValues(empty)); },
         pd::kPdMissingResource},
        {"keys without rows", [&] { return detail::MatchKeyTable(*g, MwValues(noRows), choice); },
         pd::kPdInvalid},
        {"keys cut short", [&] { return detail::MatchKeyTable(*g, MwValues(rowMissing), choice); },
         pd::kPdMissingResource},
        {"fold without rows",
         [&] { return detail::FoldModeIndex(g->init, MwValues(noRows), mode); }, pd::kPdInvalid},
        {"fold cut short",
         [&] { return detail::FoldModeIndex(g->init, MwValues(rowMissing), mode); },
         pd::kPdMissingResource},
        {"six-phase table end",
         [&] { return detail::FillSixPhase(*g, MwValues(tableEnd), choice); }, pd::kPdInvalid},
        {"six-phase cut short", [&] { return detail::FillSixPhase(*g, MwValues(empty), choice); },
         pd::kPdMissingResource},
        {"pattern not held", [&] { return detail::LoadPattern(MwValues(noRows), 3, pattern); },
         pd::kPdMissingResource},
        {"no pattern named", [&] { return detail::LoadPattern(MwValues(empty), -1, pattern); },
         pd::kPdOk},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.read(), c.code) << c.name;
    }
}

} // namespace
} // namespace hl::mw::test
