// The second resource format (tag 4, versions 0 and 1): its directory, colour map and unit
// resource parsed into the same parts as the first format, with its own records beside them.
#include "rcg/Rsc.h"

#include "RcgTestHost.h"
#include "reswriter/RcgResourceWriter.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace hl::rcg;
using hl::rcg::test::TestHost;
namespace L = hl::rcg::layout;

namespace {

// The resource numbers must agree in two places: DirectoryE names them as the colour map and as
// the target of its one mode key, and Install stores the written bytes under them. If one side
// changes alone, the parser looks up a resource the host doesn't hold.
constexpr uint32_t kColourMap = 0x101;
constexpr uint32_t kUnit = 0x300;
// Index into RcgUnitE::modes for the record the parser should pick. RichUnit gives each kind its
// own numbers, so kind 2 must yield 12, 22, 102 and 32; a value such as 11 or 13 means a
// neighbouring record was read.
constexpr int32_t kPaperKind = 2;

// Builds a layer whose arrays have different lengths, so that a count used for the wrong array
// shows up in the checks. An empty values list is a valid input and is expected to parse to a null
// pointer.
hl::res::RcgLayer LayerE(int16_t kind, std::vector<int16_t> values) {
    hl::res::RcgLayer l;
    l.kind = kind;
    l.start = -6;
    // The parser reports the total of these as feed_sum: 2 + 4 = 6.
    l.feeds = {2, 4};
    l.nozzle_ranges = {{0, 8}, {2, 8}};
    l.mask_numbers = {1, 2};
    l.overlap_numbers = {1, 2, 1};
    l.overlap_phase = 2;
    l.values = std::move(values);
    return l;
}

// Tables from this function differ only in their pitch, which therefore identifies a table after
// unselected ones have been dropped. The second layer has no values, so both the filled and the
// empty form are parsed in every table that is kept.
hl::res::RcgTable ModeE(int16_t pitch) {
    hl::res::RcgTable t;
    t.nozzle_pitch = pitch;
    t.position_base = 3;
    t.layers = {LayerE(1, {5, -1}), LayerE(3, {})};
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

hl::res::RcgDirectory DirectoryE(uint16_t version) {
    hl::res::RcgDirectory d;
    d.tag = 4;
    d.version = version;
    d.nozzles_per_row = 8;
    d.row_positions = {0, 50};
    d.grad_patterns = {0xF0F0F0F0u, 0x0F0F0F0Fu};
    d.shift1_seq = {1, 2};
    // The key is compared with the low byte of the print mode, so Parse's default 0x107 finds it
    // through 0x07.
    d.modes = {{0x07, kUnit}};
    d.colour_map_number = kColourMap;
    return d;
}

// A unit that carries every optional section; paper kind k holds values 10 + k, 20 + k, ...
hl::res::RcgUnitE RichUnit(uint16_t version) {
    hl::res::RcgUnitE u;
    u.version = version;
    u.input_resolution = 1440;
    u.output_divisor = 720; // repeat 2
    u.phase_count = 2;
    u.bits_per_dot = 2;
    u.pass_group = 4;
    // Each paper kind gets a full record. head_top alternates between 0 and 1, so kind 2 holds 0
    // while kinds 1 and 3 hold 1, and even this one-bit field tells a wrong record from the right
    // one.
    for (int k = 0; k < 5; ++k) {
        hl::res::RcgModeValues& v = u.modes[k];
        v.top_skip = 10 + k;
        v.bottom_skip = 20 + k;
        v.head_top = static_cast<uint8_t>(k & 1); // blank skip
        v.auto_bottom = 1;
        v.first_tc = static_cast<uint8_t>(k);
        v.ring_depth = 100 + k;
        v.mode_param = 30 + k;
        // Slots name weave modes by stored index, with -1 for none. Modes 2 and 0 are named and
        // mode 1 is not, so the parser has to step over a mode in the middle of the list, and the
        // repeated 2 must not produce a second copy.
        v.table_select = {2, -1, 0, 2};
        v.top_adjust = -k;
    }
    u.skip_window_start = 4;
    u.skip_window_end = 40;
    u.option_bits = 2;
    // The middle entry has a count of 3 but no patterns. It sits between two entries that do have
    // them, so a parser that read three patterns for it would lose its place and get the flags and
    // patterns of the third entry wrong.
    u.mask_entries = {{0x0001, 2, {0, 1}}, {0x0004, 3, {}}, {0x0010, 2, {4, 5}}};
    u.shift_table = 1;
    u.shift_resolution = 2880;
    u.shift_cycle_lengths = {2, 3};
    u.shift_values = {0, 1, 2, 3};
    u.colour_mono = 1;
    u.switch_flags = 5;
    u.mono_search_offset = 8;
    u.mono_lead = 16;
    u.mono_row_offset = -2;
    u.mono_pass_group = 2;
    u.mono_codes = {0};
    u.mono_row_codes = {0, 0x40};
    u.rows = 1;
    u.rows_per_colour = 2;
    u.row_codes_by_colour = {0, 0x40, 1, 0x41};
    u.advance = 1;
    u.advance_numerator = 2880;
    u.advance_table = {1, -1, 0};
    u.row_colour = 1;
    u.row_colour_code = 1;
    // Only one code here differs from 255. A second one would make the parser refuse the unit, so
    // keep that limit when changing this default, which nearly every test in the suite starts
    // from.
    u.row_colour_codes = {0xFF, 0xFF, 0x81};
    // The special-row fields are filled in for both versions, although version 0 has no place for
    // them. The version 0 parse must therefore report 0 for them, not these numbers.
    u.special_row = 1;
    u.special_code = 0x41;
    u.special_fill = 0x61;
    u.special_entry = 2;
    u.frequency = 1;
    u.weights = {1, 2, 3};
    u.low_count = 5;
    u.high_count = 50;
    u.high_run = 7;
    u.gap_limit = 3;
    u.pass_count = 2;
    u.frequency_codes = {1};
    u.frequency_positions = {4, -4}; // R = rows_per_colour = 2
    u.dot_size = 0x11;
    u.mode_byte = 0x22;
    u.block = {9, 8, 7};
    u.header_map = true;
    u.header_codes = {5};
    u.header_values = {68};
    u.colours = {0, 1};
    u.nozzle_offsets = {0, 4};
    u.weave_modes = {ModeE(1), ModeE(2), ModeE(3)};
    return u;
}

// Writes the three resources with the same version number. It replaces whatever the host held
// under those numbers, so edits to the bytes must come after this call and edits to the unit
// before it, unless the unit is written again.
void Install(TestHost& host, const hl::res::RcgUnitE& u) {
    host.resources[L::kDirectoryNumber] = hl::res::WriteRcgDirectory(DirectoryE(u.version));
    hl::res::RcgColourMap map{u.version, {1, 2, 3}, {2, 1, 4}, 4};
    host.resources[kColourMap] = hl::res::WriteRcgColourMap(map);
    host.resources[kUnit] = hl::res::WriteRcgUnitE(u);
}

// Result of one parse. It doesn't free obj: a test that gets an object must pass it to
// RSC_Destructor before it checks that the host holds nothing.
struct Parsed {
    RSC_OBJ* obj = nullptr;
    RcgCode code = RcgCode::Ok;
};

// Runs the constructor with the job's paper kind as the mode index. mode is a local variable, so
// the parsed object must not depend on its address after this function returns.
Parsed Parse(TestHost& host, int32_t printMode = 0x107) {
    IRACS_MODE mode{printMode, kPaperKind};
    Parsed p;
    p.code = RSC_Constructor(&p.obj, &mode, host.callbacks());
    return p;
}

// Follows values from RichUnit through the writer and the parser into the four parts of the
// object. Many fields arrive under the first format's names, so the expected numbers, not the
// names, show which unit field fills which member.
TEST(RscFormatETest, ReadsEveryFieldOfBothVersionsAtTheJobsPaperKind) {
    for (uint16_t version : {0, 1}) {
        SCOPED_TRACE(version);
        TestHost host;
        Install(host, RichUnit(version));
        Parsed p = Parse(host);
        // Must stop the test on failure, because the references below dereference p.obj, which is
        // null after a refused parse.
        ASSERT_EQ(p.code, RcgCode::Ok);
        ASSERT_EQ(p.obj->format, RscFormat::E);
        const RSC_ICM_DATA& icm = *p.obj->icm;
        const RSC_MLE_DATA& mle = *p.obj->mle;
        const RSC_ESC_DATA& esc = *p.obj->esc;
        const RSC_ICM_EXTRA& ex = *p.obj->extra;
        EXPECT_EQ(icm.h_resolution, 1440);
        EXPECT_EQ(icm.pass_cycle, 4);
        // Kind 2 gives 10 + 2 = 12 here, and likewise 20 + 2, 100 + 2, 30 + 2 and -2 for the other
        // fields taken from the kind's record.
        EXPECT_EQ(icm.top_skip, 12);
        EXPECT_EQ(icm.bottom_skip, 22);
        EXPECT_EQ(icm.head_top, 0); // blank skip of kind 2
        EXPECT_EQ(icm.first_tc, 2);
        EXPECT_EQ(icm.ring_depth, 102);
        EXPECT_EQ(mle.mode_param, 32u);
        EXPECT_EQ(mle.top_adjust, -2);
        EXPECT_EQ(mle.mode_param2, 2u); // read in both versions
        EXPECT_EQ(icm.search_to, 40);
        // Repeat 1440 / 720 = 2, two phases: 2 x 2 x 256 entries of 2 bytes.
        EXPECT_EQ(icm.h_resolution / icm.jt_mask_resolution, 2);
        EXPECT_EQ(icm.jt_phases, 2);
        EXPECT_EQ(icm.jt_table_bytes, 2u * 2 * 256 * 2);
        EXPECT_EQ(icm.jt_table, nullptr); // made per page, not stored
        ASSERT_EQ(ex.mask_entry_count, 3);
        EXPECT_EQ(ex.mask_entries[0].patterns[1], 1);
        EXPECT_EQ(ex.mask_entries[1].count, 3);
        EXPECT_EQ(ex.mask_entries[1].patterns, nullptr); // a half-pass entry lists nothing
        EXPECT_EQ(ex.mask_entries[2].flags, 0x0010);
        EXPECT_EQ(ex.mask_entries[2].patterns[0], 4);
        EXPECT_EQ(icm.hshift_rows, 2);
        EXPECT_EQ(icm.hshift_offsets[3], 3);
        EXPECT_EQ(ex.switch_flags, 5);
        // The unit's mono_lead 16, mono_row_offset -2 and mono_pass_group 2 arrive as cm_mono_gap,
        // cm_row_shift and cm_cycle.
        EXPECT_EQ(icm.cm_mono_gap, 16);
        EXPECT_EQ(icm.cm_row_shift, -2);
        EXPECT_EQ(icm.cm_cycle, 2);
        EXPECT_EQ(ex.mono_row_codes_len, 2);
        EXPECT_EQ(ex.mono_row_codes[1], 0x40);
        // rows_per_colour becomes multi_width, and the codes stay one flat array: index 3 is the
        // second code of the second colour, 0x41. In the same way advance_numerator and
        // advance_table arrive as arc_resolution and arc_table.
        EXPECT_EQ(icm.multi_width, 2);
        EXPECT_EQ(icm.multi_codes[3], 0x41);
        EXPECT_EQ(icm.arc_resolution, 2880);
        EXPECT_EQ(icm.arc_table[1], -1);
        EXPECT_EQ(ex.row_colour_code, 1);
        EXPECT_EQ(ex.row_colour_codes[2], 0x81);
        // The special-row record exists in version 1 only.
        EXPECT_EQ(ex.special_row, version == 1 ? 1 : 0);
        EXPECT_EQ(ex.special_fill, version == 1 ? 0x61 : 0);
        EXPECT_EQ(ex.frequency_rows, 2);
        EXPECT_EQ(ex.high_count, 50);
        EXPECT_EQ(ex.weights[2], 3);
        EXPECT_EQ(ex.frequency_positions[1], -4);
        EXPECT_EQ(esc.dot_size, 0x11);
        EXPECT_EQ(esc.m_param, 0x22);
        EXPECT_EQ(esc.f_block[2], 7);
        EXPECT_EQ(esc.remap_to[0], 68);
        EXPECT_EQ(mle.row_count, 2);
        EXPECT_EQ(mle.row_offsets[1], 4);
        EXPECT_EQ(icm.color_map_len, 3);
        // Slots name modes 2 and 0: both kept (in file order), mode 1 skipped by its size.
        ASSERT_EQ(mle.table_count, 2);
        EXPECT_EQ(mle.tables[0].nozzle_pitch, 1);
        EXPECT_EQ(mle.tables[1].nozzle_pitch, 3);
        // Stored slots {2, -1, 0, 2} are rewritten to positions among the kept tables. Mode 0 is
        // now table 0 and mode 2 is table 1, which gives {1, -1, 0, 1}; an unrewritten 2 would
        // index past the two tables.
        EXPECT_EQ(mle.table_select[0], 1);
        EXPECT_EQ(mle.table_select[1], -1);
        EXPECT_EQ(mle.table_select[2], 0);
        EXPECT_EQ(mle.table_select[3], 1);
        const RSC_MLE_LAYER& normal = mle.tables[1].layers[0];
        EXPECT_EQ(normal.has_values, 1);
        EXPECT_EQ(normal.values[0], 5);
        EXPECT_EQ(normal.values[1], -1);
        EXPECT_EQ(normal.overlap_count, 3);
        EXPECT_EQ(normal.overlap_phase, 2);
        EXPECT_EQ(normal.feed_sum, 6);
        EXPECT_EQ(mle.tables[1].layers[1].values, nullptr);
        EXPECT_EQ(mle.tables[1].footer_phase[1], 1);
        EXPECT_EQ(mle.tables[1].switch_cycle[0], 6);
        // The sum counts two bytes an entry for the colour translation on top of what the host has
        // handed out, here 2 x 3 = 6 bytes more. It has to be taken while the object still exists.
        EXPECT_EQ(RSC_SumAllocateMemorySize(p.obj),
                  host.heldBytes() + 2 * static_cast<size_t>(icm.color_map_len));
        // The object must go first: the two checks that follow expect that neither blocks nor
        // resources remain with the parser.
        RSC_Destructor(p.obj);
        EXPECT_EQ(host.heldBlocks(), 0u);
        EXPECT_TRUE(host.heldResources.empty());
    }
}

// The unit's printer-command part sits right after the frequency flag P: 165 in version 0 and
// 166 in version 1 (the special-row flag takes 165). Bytes set at those offsets counted by hand:
// P + 1 dot size, P + 2 mode byte, P + 261 raster unit (int16), P + 312 + 4 x kind start offset.
TEST(RscFormatETest, VersionOneMovesEveryFieldAfterTheSpecialRowFlagByOneByte) {
    struct Case {
        uint16_t version;
        size_t p;
    };
    for (const Case c : {Case{0, 165}, Case{1, 166}}) {
        SCOPED_TRACE(c.version);
        TestHost host;
        hl::res::RcgUnitE u = RichUnit(c.version);
        // With the flag at 0, byte P itself is checked too. A parser that looked at 165 in version
        // 1 would find the special-row flag, which RichUnit sets to 1, and one that looked at 166
        // in version 0 would find the dot size 0x5A.
        u.frequency = 0;
        Install(host, u);
        // Taken by reference, so the writes below change the installed resource itself. They
        // bypass the writer, and an offset error shared by writer and parser can't hide here.
        std::vector<uint8_t>& b = host.resources[kUnit];
        b[c.p + 1] = 0x5A;
        b[c.p + 2] = 0x6B;
        // Low byte first: 0x0B40 is 11 x 256 + 64 = 2880.
        b[c.p + 261] = 0x40;
        b[c.p + 262] = 0x0B; // 2880
        // Only the lowest byte of the four is replaced. This works because RichUnit already stored
        // -2 for kind 2, whose upper bytes are all 0xFF; with 0xF9 below them the word reads -7.
        // The byte is at P + 320, so 485 or 486.
        b[c.p + 312 + 4 * kPaperKind] = 0xF9; // -7
        Parsed p = Parse(host);
        ASSERT_EQ(p.code, RcgCode::Ok);
        EXPECT_EQ(p.obj->esc->dot_size, 0x5A);
        EXPECT_EQ(p.obj->esc->m_param, 0x6B);
        EXPECT_EQ(p.obj->esc->base_unit, 2880);
        EXPECT_EQ(p.obj->mle->top_adjust, -7);
        EXPECT_EQ(p.obj->extra->frequency, 0);
        RSC_Destructor(p.obj);
    }
}

TEST(RscFormatETest, HeadsKeysAndRecordsTheParserCannotUseAreRefused) {
    struct Case {
        const char* what;
        // An edit either pokes bytes in the host or changes the unit and writes it again. Changing
        // the unit alone would have no effect, since it has been installed by then.
        void (*edit)(TestHost&, hl::res::RcgUnitE&);
        RcgCode code;
    };
    const Case cases[] = {
        {"directory version 2", [](TestHost& h, hl::res::RcgUnitE&) {
             h.resources[L::kDirectoryNumber][L::kVersion] = 2; }, RcgCode::BadHeadA},
        {"directory tag 3", [](TestHost& h, hl::res::RcgUnitE&) {
             h.resources[L::kDirectoryNumber][L::kTag] = 3; }, RcgCode::BadHeadA},
        {"colour map version 2", [](TestHost& h, hl::res::RcgUnitE&) {
             h.resources[kColourMap][L::kVersion] = 2; }, RcgCode::BadHeadB},
        {"colour map of the first format", [](TestHost& h, hl::res::RcgUnitE&) {
             h.resources[kColourMap][L::kTag] = 2;
             h.resources[kColourMap][L::kVersion] = 1; }, RcgCode::BadHeadB},
        {"unit version 2", [](TestHost& h, hl::res::RcgUnitE&) {
             h.resources[kUnit][L::kVersion] = 2; }, RcgCode::BadHeadC},
        {"no unit for the key", [](TestHost& h, hl::res::RcgUnitE& u) {
             hl::res::RcgDirectory d = DirectoryE(u.version);
             d.modes = {{0x08, kUnit}};
             h.resources[L::kDirectoryNumber] = hl::res::WriteRcgDirectory(d); },
         RcgCode::NoModeEntry},
        {"frequency record without a row count", [](TestHost& h, hl::res::RcgUnitE& u) {
             // Both records that could give the frequency record its row count are switched off,
             // while RichUnit leaves the frequency flag itself set.
             u.rows = 0;
             u.row_colour = 0;
             h.resources[kUnit] = hl::res::WriteRcgUnitE(u); }, RcgCode::FrequencyWithoutRows},
        {"repeat 3", [](TestHost& h, hl::res::RcgUnitE& u) {
             // 1440 / 480 = 3, while the unit still states two phases.
             u.output_divisor = 480;
             h.resources[kUnit] = hl::res::WriteRcgUnitE(u); }, RcgCode::MalformedC},
        {"output divisor 0", [](TestHost& h, hl::res::RcgUnitE& u) {
             u.output_divisor = 0;
             h.resources[kUnit] = hl::res::WriteRcgUnitE(u); }, RcgCode::MalformedC},
        {"negative mask entry count", [](TestHost& h, hl::res::RcgUnitE&) {
             // Sets the high byte of the two-byte count: 3 becomes 0xFF03, which reads as -253.
             h.resources[kUnit][L::e::kMaskEntryCount + 1] = 0xFF; }, RcgCode::MalformedC},
    };
    for (uint16_t version : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            TestHost host;
            hl::res::RcgUnitE u = RichUnit(version);
            Install(host, u);
            c.edit(host, u);
            Parsed p = Parse(host);
            EXPECT_EQ(p.code, c.code);
            // A refused parse hands out no object, so there is nothing for the test to free. The
            // zero block count below therefore proves that the parser released its own partial
            // work.
            EXPECT_EQ(p.obj, nullptr);
            EXPECT_EQ(host.heldBlocks(), 0u);
            EXPECT_TRUE(host.heldResources.empty());
        }
    }
}

// Each code of a row-colour record but 255 prints every dot of the colour's head rows: a record
// with two of them would print every line of the colour twice and is refused. The special code
// in the first place shares the dots with the special row's code that follows it (unit version 1,
// whose special-row record names 0x41), so it counts once with the second place.
TEST(RscFormatETest, RowColourRecordsPrintingALineTwiceAreRefused) {
    struct Case {
        uint16_t version;
        std::vector<uint8_t> codes;
        RcgCode code;
    };
    // {0xFF, 0x08, 0xFF, 0x09} has two printing codes and is refused wherever the 255s stand. In
    // version 1, {0x41, 0x09} counts as one, so a further 0xFF is accepted but 0x0A is a second
    // code. {0x09, 0x41} gets no such allowance, because the special code isn't in the first
    // place.
    const Case cases[] = {
        {0, {0x08}, RcgCode::Ok},
        {0, {0x08, 0xFF}, RcgCode::Ok},
        {0, {0xFF, 0xFF, 0x08}, RcgCode::Ok},
        {0, {}, RcgCode::Ok},
        {0, {0x08, 0x09}, RcgCode::MalformedC},
        {0, {0x08, 0x08}, RcgCode::MalformedC},
        {0, {0xFF, 0x08, 0xFF, 0x09}, RcgCode::MalformedC},
        {0, {0x41, 0x09}, RcgCode::MalformedC}, // no special row in version 0
        {1, {0x41, 0x09}, RcgCode::Ok},
        {1, {0x41, 0x09, 0xFF}, RcgCode::Ok},
        {1, {0x41, 0x09, 0x0A}, RcgCode::MalformedC},
        {1, {0x09, 0x41}, RcgCode::MalformedC},
        {1, {0x08, 0x09}, RcgCode::MalformedC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version) + " codes " + std::to_string(c.codes.size()) +
                     (c.codes.empty() ? "" : " first " + std::to_string(c.codes.front())));
        TestHost host;
        hl::res::RcgUnitE u = RichUnit(c.version);
        u.row_colour_codes = c.codes;
        if (c.codes.empty()) {
            u.frequency = 0; // the frequency record's rows are the record's length
        }
        Install(host, u);
        Parsed p = Parse(host);
        EXPECT_EQ(p.code, c.code);
        EXPECT_EQ(p.obj != nullptr, c.code == RcgCode::Ok);
        // Refused cases reach this call as well, with a null obj, so the test relies on the
        // destructor accepting null.
        RSC_Destructor(p.obj);
        EXPECT_EQ(host.heldBlocks(), 0u);
        EXPECT_TRUE(host.heldResources.empty());
    }
}

// Line offsets from an anchor (a layer's ends, the skip window's ends, the colour/mono gaps, the
// start offset, the dropped rasters) are sums' terms with the page length and the head position:
// one past 2^24 lines (16777217), or the most negative word, is refused; 2^24 itself is read
// (the dropped rasters and the start offset at the job's paper kind).
TEST(RscFormatETest, LineOffsetsPastAnyPageAreRefused) {
    struct Case {
        const char* what;
        void (*set)(hl::res::RcgUnitE&, int32_t);
        bool negative; // the field also takes a negative offset
    };
    // Each setter must hit a field that is read for this job. Weave mode 0 is named by a slot of
    // every paper kind, whereas a bad value in mode 1 would be skipped along with it; the per-kind
    // fields are set at kPaperKind for the same reason.
    const Case cases[] = {
        {"layer start", [](hl::res::RcgUnitE& u, int32_t v) { u.weave_modes[0].layers[0].start = v; }, true},
        {"layer end", [](hl::res::RcgUnitE& u, int32_t v) { u.weave_modes[0].layers[1].end = v; }, true},
        {"skip window start", [](hl::res::RcgUnitE& u, int32_t v) { u.skip_window_start = v; }, true},
        {"skip window end", [](hl::res::RcgUnitE& u, int32_t v) { u.skip_window_end = v; }, true},
        {"mono search offset", [](hl::res::RcgUnitE& u, int32_t v) { u.mono_search_offset = v; }, true},
        {"mono lead", [](hl::res::RcgUnitE& u, int32_t v) { u.mono_lead = v; }, true},
        {"mono row offset", [](hl::res::RcgUnitE& u, int32_t v) { u.mono_row_offset = v; }, true},
        {"start offset", [](hl::res::RcgUnitE& u, int32_t v) { u.modes[kPaperKind].top_adjust = v; }, true},
        {"top skip", [](hl::res::RcgUnitE& u, int32_t v) { u.modes[kPaperKind].top_skip = v; }, false},
        {"bottom skip", [](hl::res::RcgUnitE& u, int32_t v) { u.modes[kPaperKind].bottom_skip = v; }, false},
    };
    constexpr int32_t kLimit = 16777216;
    for (const Case& c : cases) {
        std::vector<std::pair<int32_t, RcgCode>> values = {{kLimit, RcgCode::Ok},
                                                           {kLimit + 1, RcgCode::MalformedC}};
        if (c.negative) {
            values.push_back({-kLimit, RcgCode::Ok});
            values.push_back({-kLimit - 1, RcgCode::MalformedC});
            // INT32_MIN has no positive counterpart in 32 bits, so a range check that negates the
            // value first would overflow; this value needs its own case.
            values.push_back({INT32_MIN, RcgCode::MalformedC});
        }
        for (const auto& [v, code] : values) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(v));
            TestHost host;
            hl::res::RcgUnitE u = RichUnit(0);
            c.set(u, v);
            Install(host, u);
            Parsed p = Parse(host);
            EXPECT_EQ(p.code, code);
            EXPECT_EQ(p.obj != nullptr, code == RcgCode::Ok);
            RSC_Destructor(p.obj);
            EXPECT_EQ(host.heldBlocks(), 0u);
        }
    }
}

TEST(RscFormatETest, AnAllocationFailureAtEveryAllocationLeavesNothingBehind) {
    std::set<RcgCode> seen;
    // Fails a later allocation on each pass, with a fresh host each time. There is no upper limit:
    // the loop ends when a parse succeeds, which means n has moved past the last allocation.
    for (int32_t n = 0;; ++n) {
        TestHost host;
        Install(host, RichUnit(1));
        host.failAllocAt = n;
        Parsed p = Parse(host);
        if (p.code == RcgCode::Ok) {
            RSC_Destructor(p.obj);
            // Guards against a loop that ends early and tests nothing, for instance if the failure
            // setting had no effect.
            EXPECT_GT(n, 40);
            break;
        }
        EXPECT_EQ(p.obj, nullptr);
        EXPECT_EQ(host.heldBlocks(), 0u) << "allocation " << n;
        EXPECT_TRUE(host.heldResources.empty()) << "allocation " << n;
        seen.insert(p.code);
    }
    // Requires these codes to be among those seen but doesn't forbid others, so a new allocation
    // with its own code won't fail this test.
    for (RcgCode c : {RcgCode::NoMemoryRscPart, RcgCode::NoMemoryMaskEntries,
                      RcgCode::NoMemoryRowColour, RcgCode::NoMemoryFrequency,
                      RcgCode::NoMemoryMonoCodes, RcgCode::NoMemoryLayerArrays}) {
        EXPECT_TRUE(seen.count(c)) << ToInt(c);
    }
}

TEST(RscFormatETest, EveryTruncationOfEveryResourceIsRefusedCleanly) {
    for (uint32_t number : {L::kDirectoryNumber, kColourMap, kUnit}) {
        TestHost full;
        Install(full, RichUnit(1));
        const size_t size = full.resources[number].size();
        // Stops one short of the full size, because the whole resource parses. The other two
        // resources stay intact, so a refusal can come only from the cut one.
        for (size_t len = 0; len < size; ++len) {
            TestHost host;
            Install(host, RichUnit(1));
            host.resources[number].resize(len);
            Parsed p = Parse(host);
            EXPECT_NE(p.code, RcgCode::Ok) << number << " cut at " << len;
            EXPECT_EQ(host.heldBlocks(), 0u);
        }
    }
}

} // namespace
