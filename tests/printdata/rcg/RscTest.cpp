/*
 * Tests how RSC_Constructor parses the first resource format, versions 1 and 2, and how it refuses
 * bad input. A test fills writer structs that are valid as they stand, Install turns them into
 * bytes in a TestHost, and Parse runs the constructor on that host's callbacks. Changes to a
 * struct must come before it is written, and changes to bytes between Install and Parse. Since the
 * starting set parses, a refusal can be put down to the one thing a test changed. The host's count
 * of held blocks then shows whether a parse, successful or not, gave everything back.
 */
#include "rcg/Rsc.h"

#include "RcgTestHost.h"
#include "reswriter/RcgResourceWriter.h"

#include <gtest/gtest.h>

#include <set>

using namespace hl::rcg;
using hl::rcg::test::TestHost;
namespace L = hl::rcg::layout;

namespace {

// Directory refers to both numbers and Install stores under them, so the two must stay in step.
constexpr uint32_t kColourMap = 0x101;
constexpr uint32_t kMode = 0x200;

// The caller chooses what varies; the mask numbers are fixed at 1 and 2, so a mode that uses these
// layers needs at least two mask rows.
hl::res::RcgLayer Layer(int16_t kind, int32_t start, std::vector<int16_t> feeds,
                        std::vector<std::pair<int16_t, int16_t>> ranges) {
    hl::res::RcgLayer l;
    l.kind = kind;
    l.start = start;
    l.feeds = std::move(feeds);
    l.nozzle_ranges = std::move(ranges);
    l.mask_numbers = {1, 2};
    l.overlap_numbers = {1};
    l.overlap_phase = 1;
    return l;
}

// The pitch marks the table so that a test can recognise it after selection. The layer count
// changes its stored size, which matters when the parser has to step over it.
hl::res::RcgTable Table(int16_t pitch, int16_t layers) {
    hl::res::RcgTable t;
    t.nozzle_pitch = pitch;
    for (int16_t i = 0; i < layers; ++i) {
        // The feeds add up to 3 + 5 = 8, the feed_sum expected later. The ranges are parsed into
        // one flat array, 0, 8, 1, 9, so index 3 is the end of the second range.
        t.layers.push_back(Layer(1, -4, {3, 5}, {{0, 8}, {1, 9}}));
    }
    t.reach_extra = {7};
    t.footer_cycle = {4, 4};
    t.footer_follow = {0, 1};
    t.footer_offset = {2, 3};
    t.footer_phase = {0, 1};
    t.switch_cycle = {6};
    t.switch_shift = {1};
    t.switch_phase = {0};
    return t;
}

// A print mode that carries every optional block, with three scheduling tables.
hl::res::RcgPrintMode RichMode(uint16_t version) {
    hl::res::RcgPrintMode p;
    p.version = version;
    p.h_resolution = 1440;
    p.jt_mask_resolution = 720; // repeat 2
    p.bits_per_dot = 2;
    p.pass_cycle = 4;
    p.mask_kind = 1;
    p.mask_option = 1;
    p.mwsw = 1;
    p.jt_phases = 2;
    // Four rows are two phases times a repeat of 2. At 256 two-byte entries a row that makes 2048
    // bytes, the jt_table_bytes expected below.
    p.jt_table = hl::res::RcgPassThroughJumpTable(4, {});
    p.jt_ext_table = {0x55, 0x33};
    p.grad1_values = {0, 1};
    p.grad2_values = {1};
    p.hshift = 1;
    p.hshift_resolution = 2880;
    p.hshift_passes = {2, 3};
    p.hshift_offsets = {0, 1, 2, 3};
    p.color_mono = 1;
    p.cm_color_gap = 8;
    p.cm_mono_gap = 16;
    p.cm_row_shift = 4;
    p.cm_cycle = 2;
    p.mono_codes = {0};
    p.multi_code = 1;
    p.multi_width = 2;
    // Four codes at a width of 2 make the two rows the parser reports as multi_rows.
    p.multi_codes = {0, 0xFF, 1, 2};
    p.arc = 1;
    p.arc_resolution = 2880;
    p.arc_table = {1, -1, 0};
    p.remap = true;
    p.remap_from = {5};
    p.remap_to = {68};
    p.f_block = {9, 8, 7};
    p.dot_size = 0x11;
    p.m_param = 0x22;
    p.row_codes = {0, 1};
    p.row_offsets = {0, 4};
    // The middle table has two layers and the others one. A parser that skipped it by the size of
    // a neighbour would land in the wrong place and misread the third.
    p.tables = {Table(1, 1), Table(2, 2), Table(3, 1)};
    // Gives each of the five mode records its own values, so index 1 must produce 11, 21, 101, 31
    // and -1.
    for (int m = 0; m < 5; ++m) {
        p.modes[m].top_skip = 10 + m;
        p.modes[m].bottom_skip = 20 + m;
        p.modes[m].ring_depth = 100 + m;
        p.modes[m].mode_param = 30 + m;
        p.modes[m].top_adjust = -m;
        // Table 1 is never named and table 2 is named twice, so two tables should be kept and the
        // slots rewritten to {0, 1, -1, 1}.
        p.modes[m].table_select = {0, 2, -1, 2};
    }
    p.mode_param2 = 2;
    return p;
}

hl::res::RcgDirectory Directory() {
    hl::res::RcgDirectory d;
    d.base_resolution = 360;
    d.head_param = 99;
    d.nozzles_per_row = 8;
    d.head_top_offset = 10;
    d.head_bottom_offset = 12;
    d.row_positions = {0, 50};
    d.grad_patterns = {0xF0F0F0F0u, 0x0F0F0F0Fu, 0xFFFF0000u, 0x0000FFFFu};
    d.dispol1_pattern = {0xAAAAAAAAu, 0x55555555u};
    d.dispol2_pattern = {0xCCCCCCCCu, 0x33333333u};
    d.shift1_seq = {0, 1, 2};
    d.shift2_seq = {3};
    d.color_shift = {0, 8};
    d.dispol_read_seq = {1, 2, 3};
    d.dispol_read_start = {0, 1};
    // One key, matched against the low byte of the print mode. Tests that need duplicate keys
    // replace this list and write the directory again.
    d.modes = {{0x07, kMode}};
    d.colour_map_number = kColourMap;
    return d;
}

// Always writes the default Directory(). A test that wants another directory must store it after
// this call, or it is overwritten.
void Install(TestHost& host, const hl::res::RcgPrintMode& p) {
    host.resources[L::kDirectoryNumber] = hl::res::WriteRcgDirectory(Directory());
    // The colour map stays at version 2 whatever version p has, so the version 1 test runs with
    // resources of mixed versions.
    host.resources[kColourMap] = hl::res::WriteRcgColourMap({2, {1, 2, 3, 0}, {2, 1, 4, 0}});
    host.resources[kMode] = hl::res::WriteRcgPrintMode(p);
}

// Holds a plain pointer and releases nothing. The test that receives an object has to destroy it.
struct Parsed {
    RSC_OBJ* obj = nullptr;
    RcgCode code = RcgCode::Ok;
};

// The default index 1 selects the second mode record, so tests that alter a per-mode value change
// modes[1]. The default print mode 0x107 matches key 0x07.
Parsed Parse(TestHost& host, int32_t modeIndex = 1, int32_t printMode = 0x107) {
    IRACS_MODE mode{printMode, modeIndex};
    Parsed p;
    p.code = RSC_Constructor(&p.obj, &mode, host.callbacks());
    return p;
}

TEST(RscTest, ReadsEveryFieldOfTheRichSetAtItsModeIndex) {
    TestHost host;
    Install(host, RichMode(2));
    Parsed p = Parse(host, 1);
    // Needed before the references below, which dereference the object; after a failed parse p.obj
    // is null.
    ASSERT_EQ(p.code, RcgCode::Ok);
    const RSC_ICM_DATA& icm = *p.obj->icm;
    const RSC_MLE_DATA& mle = *p.obj->mle;
    const RSC_ESC_DATA& esc = *p.obj->esc;
    EXPECT_EQ(icm.top_skip, 11);
    EXPECT_EQ(icm.bottom_skip, 21);
    EXPECT_EQ(icm.ring_depth, 101);
    EXPECT_EQ(mle.mode_param, 31u);
    EXPECT_EQ(mle.top_adjust, -1);
    EXPECT_EQ(mle.mode_param2, 2u);
    EXPECT_EQ(icm.base_resolution, 360);
    EXPECT_EQ(mle.base_resolution, 360);
    // The ICM part points at the head stored inside the MLE part and has no copy of it. Whatever
    // reads icm.head therefore depends on the MLE part still being alive.
    EXPECT_EQ(icm.head, &mle.head);
    EXPECT_EQ(mle.head.row_positions[1], 50);
    EXPECT_EQ(mle.head.head_top_offset, 10);
    EXPECT_EQ(mle.head_param, 99u);
    EXPECT_EQ(icm.grad_patterns[3], 0x0000FFFFu);
    EXPECT_EQ(icm.dispol2_pattern[1], 0x33333333u);
    EXPECT_EQ(icm.dispol_read_start[1], 1);
    EXPECT_EQ(icm.mask_kind, 1);
    EXPECT_EQ(icm.mask_option, 1);
    EXPECT_EQ(icm.grad2_values[0], 1);
    EXPECT_EQ(icm.jt_table_bytes, 4u * 256 * 2);
    // Row 1, entry 3 of the pass-through table: the input byte sits in the high half of the entry,
    // so 3 becomes 0x0300.
    EXPECT_EQ(icm.jt_table[256 + 3], 3 << 8);
    EXPECT_EQ(icm.jt_ext_table[1], 0x33);
    EXPECT_EQ(icm.hshift_offsets[3], 3);
    EXPECT_EQ(icm.cm_mono_gap, 16);
    EXPECT_EQ(icm.mono_codes[0], 0);
    EXPECT_EQ(icm.multi_rows, 2);
    EXPECT_EQ(icm.multi_codes[1], 0xFF);
    EXPECT_EQ(icm.arc, 1);
    EXPECT_EQ(icm.arc_table[1], -1);
    EXPECT_EQ(icm.color_map_len, 4);
    EXPECT_EQ(icm.color_map_to[2], 4);
    EXPECT_EQ(icm.row_codes[1], 1);
    // Unlike the head, the row codes exist once in each part, at different addresses, so each copy
    // has to be released separately.
    EXPECT_NE(icm.row_codes, mle.row_codes);
    EXPECT_EQ(mle.row_offsets[1], 4);
    EXPECT_EQ(esc.dot_size, 0x11);
    EXPECT_EQ(esc.m_param, 0x22);
    EXPECT_EQ(esc.f_block_len, 3);
    EXPECT_EQ(esc.f_block[2], 7);
    EXPECT_EQ(esc.bits_per_dot, 2);
    EXPECT_EQ(esc.remap_to[0], 68);
    // Tables 0 and 2 are selected; table 1 is skipped by its stored size.
    ASSERT_EQ(mle.table_count, 2);
    EXPECT_EQ(mle.tables[0].nozzle_pitch, 1);
    EXPECT_EQ(mle.tables[1].nozzle_pitch, 3);
    // The stored slots {0, 2, -1, 2} now count kept tables only: stored table 2 has become
    // position 1, and -1 still means none.
    EXPECT_EQ(mle.table_select[0], 0);
    EXPECT_EQ(mle.table_select[1], 1);
    EXPECT_EQ(mle.table_select[2], -1);
    EXPECT_EQ(mle.table_select[3], 1);
    // Position 1 is the third stored table, reached only if the skip over table 1 was exact.
    const RSC_MLE_LAYER& layer = mle.tables[1].layers[0];
    EXPECT_EQ(layer.start, -4);
    EXPECT_EQ(layer.feed_sum, 8);
    EXPECT_EQ(layer.nozzle_ranges[3], 9);
    EXPECT_EQ(layer.overlap_phase, 1);
    EXPECT_EQ(mle.tables[1].footer_phase[1], 1);
    EXPECT_EQ(mle.tables[1].switch_cycle[0], 6);
    RSC_Destructor(p.obj);
    EXPECT_EQ(host.heldBlocks(), 0u);
    EXPECT_TRUE(host.heldResources.empty());
}

// What the parts hold, less the dispersed read sequences, which the sum leaves out, and with
// the colour translation's two byte tables counted at two bytes an entry.
TEST(RscTest, MemorySumIsWhatThePartsHold) {
    TestHost host;
    Install(host, RichMode(2));
    Parsed p = Parse(host);
    ASSERT_EQ(p.code, RcgCode::Ok);
    const RSC_ICM_DATA& icm = *p.obj->icm;
    // For this set that is the held bytes, less 3 and 2 for the read sequences, plus 2 x 4 for the
    // colour map: 3 more than the host counts.
    EXPECT_EQ(RSC_SumAllocateMemorySize(p.obj), host.heldBytes() - icm.dispol_read_seq_len -
                                                    icm.dispol_read_start_len +
                                                    2 * icm.color_map_len);
    RSC_Destructor(p.obj);
}

TEST(RscTest, DuplicateModeKeysTakeTheFirstEntry) {
    TestHost host;
    Install(host, RichMode(2));
    hl::res::RcgDirectory d = Directory();
    // Neither 0x999 nor 0x300 is installed. Success therefore proves that the entry with key 0x03
    // was passed over and that the first of the two 0x07 entries was taken.
    d.modes = {{0x03, 0x999}, {0x07, kMode}, {0x07, 0x300}};
    host.resources[L::kDirectoryNumber] = hl::res::WriteRcgDirectory(d);
    // Only the high bytes of the print-mode id differ from the key: the low byte selects.
    Parsed p = Parse(host, 0, 0x7F07);
    EXPECT_EQ(p.code, RcgCode::Ok);
    RSC_Destructor(p.obj);
    // With the order reversed, the first match leads to a resource that doesn't exist. The parser
    // must report that and not fall back to the second entry, though it would work.
    d.modes = {{0x07, 0x300}, {0x07, kMode}};
    host.resources[L::kDirectoryNumber] = hl::res::WriteRcgDirectory(d);
    EXPECT_EQ(Parse(host).code, RcgCode::NoResourceC);
    EXPECT_EQ(host.heldBlocks(), 0u);
}

TEST(RscTest, VersionOneReadsXAt136AndYThirtyFiveOnWithoutTheVersionTwoFields) {
    // In version 1 the second block starts 35 bytes after the first, 136 + 35 = 171, and in
    // version 2 it starts 36 bytes after, 140 + 36 = 176.
    EXPECT_EQ(L::BaseX(1), 136u);
    EXPECT_EQ(L::BaseY(1), 171u);
    EXPECT_EQ(L::BaseX(2), 140u);
    EXPECT_EQ(L::BaseY(2), 176u);
    TestHost host;
    hl::res::RcgPrintMode mode = RichMode(1);
    Install(host, mode);
    // The fixed fields at their version-1 places, set behind the writer's back.
    host.resources[kMode][136 + 1] = 1;    // four_color
    // Written as plain numbers, not through the layout constants, so a wrong constant used by both
    // the writer and the parser would still be noticed here.
    host.resources[kMode][171] = 0x5A;     // dot_size
    host.resources[kMode][171 + 1] = 0x6B; // m_param
    Parsed p = Parse(host);
    ASSERT_EQ(p.code, RcgCode::Ok);
    EXPECT_EQ(p.obj->icm->four_color, 1);
    // One stored byte supplies both parts, so the two copies must agree.
    EXPECT_EQ(p.obj->mle->four_color, 1);
    EXPECT_EQ(p.obj->esc->dot_size, 0x5A);
    EXPECT_EQ(p.obj->esc->m_param, 0x6B);
    // RichMode sets this field to 2, arc to 1 and the overlap phase to 1 even for version 1. The
    // zeros show that they are left at their defaults and not read from bytes that belong to
    // something else.
    EXPECT_EQ(p.obj->mle->mode_param2, 0u);
    EXPECT_EQ(p.obj->icm->arc, 0);
    EXPECT_EQ(p.obj->icm->arc_table, nullptr);
    EXPECT_EQ(p.obj->mle->tables[1].layers[0].overlap_phase, 0);
    // A correct sum shows that the layer's feeds were still found at the right place although
    // version 1 has no overlap phase.
    EXPECT_EQ(p.obj->mle->tables[1].layers[0].feed_sum, 8);
    RSC_Destructor(p.obj);
    EXPECT_EQ(host.heldBlocks(), 0u);
}

TEST(RscTest, TableSelectionsAreRewrittenToPositionsOfTheParsedTables) {
    struct Case {
        std::array<int16_t, 4> select;
        int16_t count;
        std::array<int16_t, 4> rewritten;
        // Pitch of the first kept table. RichMode numbers pitches 1, 2, 3 in stored order, so this
        // tells which table became position 0; it isn't compared when no table is kept.
        int16_t firstPitch;
    };
    // Positions follow the stored order, not the order of the slots, so {2, -1, 0, 1} keeps three
    // tables and stays unchanged. With {-1, 2, -1, 2} only stored table 2 survives; it moves to
    // position 0 and both slots that named it become 0.
    const Case cases[] = {
        {{1, 1, -1, -1}, 1, {0, 0, -1, -1}, 2}, // one table named twice
        {{-1, -1, -1, -1}, 0, {-1, -1, -1, -1}, 0},
        {{2, -1, 0, 1}, 3, {2, -1, 0, 1}, 1},
        {{-1, 2, -1, 2}, 1, {-1, 0, -1, 0}, 3},
    };
    for (const Case& c : cases) {
        TestHost host;
        hl::res::RcgPrintMode mode = RichMode(2);
        // Must be record 1, the one Parse reads by default; a change to another record would go
        // unnoticed.
        mode.modes[1].table_select = c.select;
        Install(host, mode);
        Parsed p = Parse(host);
        ASSERT_EQ(p.code, RcgCode::Ok);
        const RSC_MLE_DATA& mle = *p.obj->mle;
        EXPECT_EQ(mle.table_count, c.count);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(mle.table_select[i], c.rewritten[i]);
        }
        // Without a selected table there is no array at all, so tables[0] must not be touched in
        // this case.
        if (c.count == 0) {
            EXPECT_EQ(mle.tables, nullptr);
        } else {
            EXPECT_EQ(mle.tables[0].nozzle_pitch, c.firstPitch);
        }
        RSC_Destructor(p.obj);
        EXPECT_EQ(host.heldBlocks(), 0u);
    }
}

TEST(RscTest, CountsOfZeroLeaveTheirArraysNull) {
    TestHost host;
    hl::res::RcgPrintMode mode = RichMode(2);
    mode.mask_kind = 0; // grad1 is then not read
    // Together with mask_kind 0 this must leave both gradation arrays null, although RichMode
    // still supplies values for them. The other switches below work the same way: the flag
    // decides, not the data left in the struct.
    mode.mwsw = 0;
    mode.jt_ext_table.clear();
    mode.hshift = 0;
    mode.color_mono = 0;
    mode.multi_code = 0;
    mode.arc = 0;
    mode.remap = false;
    // Table 0 is selected by mode record 1, so its first layer is parsed and can be checked for
    // the null array.
    mode.tables[0].layers[0].mask_numbers.clear();
    Install(host, mode);
    hl::res::RcgDirectory d = Directory();
    d.grad_patterns.clear();
    d.shift2_seq.clear();
    // Replaces the directory Install has just written, which still had the patterns and the second
    // sequence.
    host.resources[L::kDirectoryNumber] = hl::res::WriteRcgDirectory(d);
    const int32_t before = host.allocs;
    Parsed p = Parse(host);
    ASSERT_EQ(p.code, RcgCode::Ok);
    const RSC_ICM_DATA& icm = *p.obj->icm;
    // The arrays have different element types, so each pointer is converted to const void* to fit
    // in one initializer list.
    for (const void* a : {static_cast<const void*>(icm.grad_patterns), (const void*)icm.shift2_seq,
                          (const void*)icm.grad1_values, (const void*)icm.grad2_values,
                          (const void*)icm.jt_ext_table, (const void*)icm.hshift_passes,
                          (const void*)icm.mono_codes, (const void*)icm.multi_codes,
                          (const void*)icm.arc_table, (const void*)p.obj->esc->remap_from,
                          (const void*)p.obj->mle->tables[0].layers[0].mask_numbers}) {
        EXPECT_EQ(a, nullptr);
    }
    EXPECT_GT(host.allocs, before);
    RSC_Destructor(p.obj);
}

TEST(RscTest, AnAllocationFailureAtEveryAllocationLeavesNothingBehind) {
    // The complete set of memory codes this input can cause. A new allocation with its own code
    // must be added here, or both checks on this set will fail.
    const std::set<RcgCode> memoryCodes = {
        RcgCode::NoMemoryRscObject, RcgCode::NoMemoryRscPart, RcgCode::NoMemoryRowPositions,
        RcgCode::NoMemoryArrayA, RcgCode::NoMemoryColourMap, RcgCode::NoMemoryJtTable,
        RcgCode::NoMemoryJtExtTable, RcgCode::NoMemoryHshift, RcgCode::NoMemoryRowCodes,
        RcgCode::NoMemoryRowOffsets, RcgCode::NoMemorySizeList, RcgCode::NoMemoryTables,
        RcgCode::NoMemoryLayers, RcgCode::NoMemoryTableArrays, RcgCode::NoMemoryLayerArrays,
        RcgCode::NoMemoryGrad1, RcgCode::NoMemoryGrad2, RcgCode::NoMemoryRemap,
        RcgCode::NoMemoryMultiCodes, RcgCode::NoMemoryMonoCodes, RcgCode::NoMemoryArcTable};
    std::set<RcgCode> seen;
    // Moves the failing allocation on by one each time, with a new host, and leaves the loop at
    // the first parse that succeeds.
    for (int32_t n = 0;; ++n) {
        TestHost host;
        Install(host, RichMode(2));
        host.failAllocAt = n;
        Parsed p = Parse(host);
        if (p.code == RcgCode::Ok) {
            RSC_Destructor(p.obj);
            // Makes sure that many failure points were really tried and that the loop didn't end
            // on its first passes.
            EXPECT_GT(n, 40);
            break;
        }
        EXPECT_TRUE(memoryCodes.count(p.code)) << "allocation " << n << ": " << ToInt(p.code);
        EXPECT_EQ(p.obj, nullptr);
        EXPECT_EQ(host.heldBlocks(), 0u) << "allocation " << n;
        EXPECT_TRUE(host.heldResources.empty()) << "allocation " << n;
        seen.insert(p.code);
    }
    // Every array family of the rich set was hit once.
    EXPECT_EQ(seen, memoryCodes);
}

TEST(RscTest, ResourcesThatAreMissingOrOfAnotherFormatAreRefused) {
    struct Case {
        uint32_t number;
        size_t offset; // the byte to change, or SIZE_MAX to remove the resource
        uint8_t value;
        RcgCode code;
    };
    const Case cases[] = {
        {L::kDirectoryNumber, SIZE_MAX, 0, RcgCode::NoResourceA},
        {kColourMap, SIZE_MAX, 0, RcgCode::NoResourceB},
        {kMode, SIZE_MAX, 0, RcgCode::NoResourceC},
        {L::kDirectoryNumber, L::kTag, 3, RcgCode::BadHeadA},
        {kColourMap, L::kVersion, 3, RcgCode::BadHeadB},
        {kMode, L::kVersion, 0, RcgCode::BadHeadC},
    };
    for (const Case& c : cases) {
        TestHost host;
        Install(host, RichMode(2));
        // SIZE_MAX is no real offset and must be caught before the write below, which would index
        // far outside the resource.
        if (c.offset == SIZE_MAX) {
            host.resources.erase(c.number);
        } else {
            host.resources[c.number][c.offset] = c.value;
        }
        Parsed p = Parse(host);
        EXPECT_EQ(p.code, c.code);
        EXPECT_EQ(host.heldBlocks(), 0u);
        EXPECT_TRUE(host.heldResources.empty());
    }
    // Here nothing is damaged or missing; the directory simply has no entry for key 0x08.
    TestHost host;
    Install(host, RichMode(2));
    EXPECT_EQ(Parse(host, 0, 0x08).code, RcgCode::NoModeEntry);
    EXPECT_EQ(host.heldBlocks(), 0u);
}

// Every count and offset is bounded by its resource: each prefix of each resource is refused
// without a read past its end (the test host hands over exactly the resource's bytes).
TEST(RscTest, EveryTruncationOfEveryResourceIsRefusedCleanly) {
    // Table 2 is the last thing in the mode resource and is selected, so even a cut of one byte
    // removes data the parser has to read.
    for (uint32_t number : {L::kDirectoryNumber, kColourMap, kMode}) {
        TestHost full;
        Install(full, RichMode(2));
        const std::vector<uint8_t> whole = full.resources[number];
        for (size_t len = 0; len < whole.size(); ++len) {
            TestHost host;
            Install(host, RichMode(2));
            host.resources[number].resize(len);
            Parsed p = Parse(host);
            EXPECT_NE(p.code, RcgCode::Ok) << number << " cut at " << len;
            EXPECT_EQ(host.heldBlocks(), 0u);
        }
    }
}

TEST(RscTest, CountsAndValuesTheGeneratorCannotUseAreRefused) {
    // The optional fields lie relative to two bases that depend on the version. RichMode(2) is
    // installed below, so the bases must be those of version 2.
    const size_t y = L::BaseY(2);
    const size_t x = L::BaseX(2);
    struct Case {
        const char* what;
        uint32_t number;
        size_t offset;
        int16_t value;
        RcgCode code;
    };
    // Each entry overwrites one count or value in a valid set. The selection case adds 8 bytes,
    // four two-byte slots, to reach record 1, and 3 is the first index past three tables. The
    // colour map claims 5 entries where 4 are stored. The jump table case claims 3 phases, which
    // at repeat 2 need 6 rows where 4 are stored.
    const Case cases[] = {
        {"negative row_pos_count", L::kDirectoryNumber, L::kRowPosCount, -1, RcgCode::MalformedA},
        {"negative grad pattern count", L::kDirectoryNumber, L::kGradPatternCount, -2,
         RcgCode::MalformedA},
        {"shift length past the end", L::kDirectoryNumber, L::kShift1Len, 30000,
         RcgCode::MalformedA},
        {"negative mode entries", L::kDirectoryNumber, L::kModeEntryCount, -1, RcgCode::MalformedA},
        {"base resolution 0", L::kDirectoryNumber, L::kBaseResolution, 0, RcgCode::MalformedA},
        {"negative colour map", kColourMap, L::kColorMapLen, -1, RcgCode::MalformedB},
        {"colour map past the end", kColourMap, L::kColorMapLen, 5, RcgCode::MalformedB},
        {"set-up block of 256", kMode, y + L::kYFBlockLen, 256, RcgCode::MalformedC},
        {"negative set-up block", kMode, y + L::kYFBlockLen, -1, RcgCode::MalformedC},
        {"negative row count", kMode, y + L::kYRowCount, -3, RcgCode::MalformedC},
        {"negative table count", kMode, y + L::kYTableCount, -1, RcgCode::MalformedC},
        {"selection past the tables", kMode, y + L::kYTableSelect + 8, 3, RcgCode::MalformedC},
        {"negative grad1 count", kMode, x + L::kXGrad1Count, -1, RcgCode::MalformedC},
        {"jump table too short", kMode, x + L::kXJtPhases, 3, RcgCode::MalformedC},
        {"jt phases 0", kMode, x + L::kXJtPhases, 0, RcgCode::MalformedC},
        {"mask resolution 0", kMode, x + L::kXJtMaskResolution, 0, RcgCode::MalformedC},
        {"pass cycle 0", kMode, L::kPassCycle, 0, RcgCode::MalformedC},
        {"bits per dot 3", kMode, L::kBitsPerDot, 3, RcgCode::MalformedC},
        {"ring depth 0", kMode, L::kModeRecords + L::kModeRecordSize + L::kRecRingDepth, 0,
         RcgCode::MalformedC},
    };
    for (const Case& c : cases) {
        TestHost host;
        Install(host, RichMode(2));
        std::vector<uint8_t>& r = host.resources[c.number];
        // Stores the low byte first. The cast to uint16_t below gives the shift a non-negative
        // operand: -2 becomes 0xFFFE and is written as 0xFE, 0xFF.
        r[c.offset] = static_cast<uint8_t>(c.value);
        r[c.offset + 1] = static_cast<uint8_t>(static_cast<uint16_t>(c.value) >> 8);
        // The ring depth is four bytes wide, so the upper two are cleared as well to make the
        // whole value 0.
        if (c.offset == L::kModeRecords + L::kModeRecordSize + L::kRecRingDepth) {
            r[c.offset + 2] = r[c.offset + 3] = 0;
        }
        Parsed p = Parse(host);
        EXPECT_EQ(p.code, c.code) << c.what;
        EXPECT_EQ(host.heldBlocks(), 0u) << c.what;
    }
    // 255 bytes is the whole field, and accepted.
    TestHost host;
    hl::res::RcgPrintMode mode = RichMode(2);
    // The largest accepted length; the case above with 256 is the first one refused. Index 254
    // below is the block's last byte.
    mode.f_block.assign(255, 0x42);
    Install(host, mode);
    Parsed p = Parse(host);
    ASSERT_EQ(p.code, RcgCode::Ok);
    EXPECT_EQ(p.obj->esc->f_block_len, 255);
    EXPECT_EQ(p.obj->esc->f_block[254], 0x42);
    RSC_Destructor(p.obj);
}

// The jump table's mask rows are read as the column phases of the repeat (a page whose left
// edge lies inside a byte takes row (i + phase) mod the row count for row i): a mode with as
// many rows as its repeat is read, one with another row count is refused, also when its table
// holds every row.
TEST(RscTest, MaskRowsOtherThanTheRepeatsColumnPhasesAreRefused) {
    struct Case {
        int16_t hResolution, maskResolution, phases;
        RcgCode code;
    };
    // (The mode's layers name mask rows 1 and 2.)
    for (const Case& c : {Case{1440, 720, 2, RcgCode::Ok}, Case{2880, 720, 4, RcgCode::Ok},
                          Case{720, 720, 2, RcgCode::MalformedC}, Case{720, 720, 4, RcgCode::MalformedC},
                          Case{1440, 720, 4, RcgCode::MalformedC}, Case{2880, 720, 2, RcgCode::MalformedC}}) {
        SCOPED_TRACE(std::to_string(c.hResolution) + " " + std::to_string(c.phases));
        TestHost host;
        hl::res::RcgPrintMode mode = RichMode(2);
        mode.h_resolution = c.hResolution;
        mode.jt_mask_resolution = c.maskResolution;
        mode.jt_phases = c.phases;
        const int16_t repeat = static_cast<int16_t>(c.hResolution / c.maskResolution);
        // Sized for the stated phases, for example 2 x 4 = 8 rows in the last case. The table is
        // never too short, so a refusal must come from the row count itself.
        mode.jt_table = hl::res::RcgPassThroughJumpTable(static_cast<int16_t>(c.phases * repeat), {});
        // Turns off the block with its own resolution, so that it plays no part in the result when
        // h_resolution changes.
        mode.hshift = 0;
        Install(host, mode);
        Parsed p = Parse(host);
        EXPECT_EQ(p.code, c.code);
        EXPECT_EQ(p.obj != nullptr, c.code == RcgCode::Ok);
        RSC_Destructor(p.obj);
        EXPECT_EQ(host.heldBlocks(), 0u);
    }
}

TEST(RscTest, AHugeLayerCountIsRefusedBeforeItsArrayIsAllocated) {
    TestHost host;
    hl::res::RcgPrintMode mode = RichMode(2);
    // Selects only the first table, so that the damaged one is parsed and not stepped over.
    mode.modes[1].table_select = {0, -1, -1, -1};
    Install(host, mode);
    std::vector<uint8_t>& r = host.resources[kMode];
    // The first table follows the three table sizes at the end of the fixed blocks.
    const size_t tables = r.size() - hl::res::WriteRcgTable(mode.tables[0], 2).size() -
                          hl::res::WriteRcgTable(mode.tables[1], 2).size() -
                          hl::res::WriteRcgTable(mode.tables[2], 2).size();
    // Sets the top byte of a four-byte count, turning 1 into 0x10000001.
    r[tables + L::kTabLayerCount + 3] = 0x10; // 268 million layers
    Parsed p = Parse(host);
    // The code matters: NoMemoryLayers would mean that the parser had tried to allocate for the
    // claimed count, while MalformedC shows that it compared the count with the resource first.
    EXPECT_EQ(p.code, RcgCode::MalformedC);
    EXPECT_EQ(host.heldBlocks(), 0u);
}

} // namespace
