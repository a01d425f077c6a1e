/*
 * Turns in-memory descriptions of print resources into little-endian byte vectors. A top-level
 * writer makes a zero-filled buffer as long as the fixed part, places scalars, counts and flags at
 * layout offsets, then appends the variable sections behind it. No section offsets are stored, so
 * a section is found by adding up the lengths before it, and the append order is part of the
 * format. Print modes of both formats serialize their tables through WriteRcgTable and writeLayer,
 * where the version argument selects the layer shape. Nothing is shared between calls, and the
 * inputs are only read.
 */
#include "reswriter/RcgResourceWriter.h"

#include "foundation/ByteOrder.h"
#include "rcg/RscLayout.h"

#include <algorithm>

namespace hl::res {

namespace L = hl::rcg::layout;

namespace {

// Little-endian bytes appended in order, or placed at a fixed offset of the fixed part.
class LeBytes {
public:
    explicit LeBytes(size_t fixedSize = 0) : m_b(fixedSize, 0) {}
    std::vector<uint8_t>& bytes() { return m_b; }
    void u8(uint8_t v) { m_b.push_back(v); }
    void s16(int16_t v) { u16(static_cast<uint16_t>(v)); }
    void u16(uint16_t v) {
        m_b.push_back(static_cast<uint8_t>(v));
        m_b.push_back(static_cast<uint8_t>(v >> 8));
    }
    // The low half goes first, so 0x11223344 is appended as 44 33 22 11.
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    void s32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void bytes(const std::vector<uint8_t>& v) { m_b.insert(m_b.end(), v.begin(), v.end()); }
    void s16s(const std::vector<int16_t>& v) {
        for (int16_t x : v) {
            s16(x);
        }
    }
    void u8At(size_t off, uint8_t v) { m_b[off] = v; }
    void s16At(size_t off, int16_t v) { hl::StoreLE16(m_b.data() + off, static_cast<uint16_t>(v)); }
    void u16At(size_t off, uint16_t v) { hl::StoreLE16(m_b.data() + off, v); }
    void u32At(size_t off, uint32_t v) { hl::StoreLE32(m_b.data() + off, v); }
    void s32At(size_t off, int32_t v) { u32At(off, static_cast<uint32_t>(v)); }

private:
    std::vector<uint8_t> m_b;
};

// Only the directory, colour map and print modes start with this pair. Tables and layers have none
// and rely on their container for the format.
void head(LeBytes& b, uint16_t version, uint16_t tag = L::kFormatTag) {
    b.u16At(L::kTag, tag);
    b.u16At(L::kVersion, version);
}

// The count fields are signed 16-bit, so a list may hold at most 32767 entries for its count to be
// stored unchanged.
int16_t count16(size_t n) { return static_cast<int16_t>(n); }

// Version 1 and 2 of the first format; kFormE for the second.
constexpr uint16_t kFormE = 0xFFFF;

// The scalars take 22 bytes in version 1, 24 in version 2 and 26 in the second format, and the
// lists follow. A version 2 layer with two feeds, one mask number and no overlap numbers thus
// takes 24 + 4 + 8 + 2 = 38 bytes. The layer does not record its own length, so the next one
// starts right after its last list.
void writeLayer(LeBytes& b, const RcgLayer& l, uint16_t version) {
    const bool e = version == kFormE;
    b.s16(l.kind);
    b.s32(l.start);
    b.s32(l.end);
    b.s16(count16(l.feeds.size()));
    b.s16(count16(l.mask_numbers.size()));
    b.s16(count16(l.overlap_numbers.size()));
    if (e) {
        // This flag tells whether a value list ends the layer, so it has to agree with the
        // condition on the last block below.
        b.s16(l.values.empty() ? 0 : 1);
    }
    b.s16(l.feed_phase);
    b.s16(l.mask_phase);
    // Version 1 has no slot for this phase. Writing it there would shift the feed sum and every
    // list by two bytes.
    if (version == 2 || e) {
        b.s16(l.overlap_phase);
    }
    // The sum of the feeds is stored next to them, so feeds of 3, 5 and 4 give 12. It is added up
    // in 32 bits and narrowed once at the end.
    int32_t sum = 0;
    for (int16_t f : l.feeds) {
        sum += f;
    }
    b.s16(static_cast<int16_t>(sum));
    b.s16s(l.feeds);
    // The ranges have no count of their own. There must be exactly one per feed, or the mask
    // numbers behind them start at the wrong place.
    for (auto [first, end] : l.nozzle_ranges) {
        b.s16(first);
        b.s16(end);
    }
    b.s16s(l.mask_numbers);
    b.s16s(l.overlap_numbers);
    if (e && !l.values.empty()) {
        // A copy is fitted to the feed count because no separate length is stored. With three
        // feeds, a list holding just 7 is written as 7, 0, 0, and surplus values are cut.
        std::vector<int16_t> v = l.values;
        v.resize(l.feeds.size(), 0);
        b.s16s(v);
    }
}

} // namespace

// The fixed part ends where the row positions begin, so the first append lands exactly at that
// offset. Each list has its count in the fixed part, and the lists must be appended in the order
// used here for those counts to locate them.
std::vector<uint8_t> WriteRcgDirectory(const RcgDirectory& d) {
    LeBytes b(L::kRowPositions);
    head(b, d.version, d.tag);
    b.s16At(L::kBaseResolution, d.base_resolution);
    b.u32At(L::kHeadParam, d.head_param);
    b.s16At(L::kRowPosCount, count16(d.row_positions.size()));
    b.s16At(L::kNozzlesPerRow, d.nozzles_per_row);
    b.s16At(L::kHeadParam2, d.head_param2);
    b.s16At(L::kHeadTopOffset, d.head_top_offset);
    b.s16At(L::kHeadBottomOffset, d.head_bottom_offset);
    b.s16At(L::kGradPatternCount, count16(d.grad_patterns.size()));
    b.s16At(L::kDispol1Count, count16(d.dispol1_pattern.size()));
    b.s16At(L::kDispol2Count, count16(d.dispol2_pattern.size()));
    b.s16At(L::kShift1Len, count16(d.shift1_seq.size()));
    b.s16At(L::kShift2Len, count16(d.shift2_seq.size()));
    b.s16At(L::kColorShiftLen, count16(d.color_shift.size()));
    b.s16At(L::kDispolReadSeqLen, count16(d.dispol_read_seq.size()));
    b.s16At(L::kDispolReadStartLen, count16(d.dispol_read_start.size()));
    b.s16At(L::kModeEntryCount, count16(d.modes.size()));
    b.u32At(L::kColourMapNumber, d.colour_map_number);
    b.s16s(d.row_positions);
    for (const auto* words : {&d.grad_patterns, &d.dispol1_pattern, &d.dispol2_pattern}) {
        for (uint32_t w : *words) {
            b.u32(w);
        }
    }
    for (const auto* seq : {&d.shift1_seq, &d.shift2_seq, &d.color_shift, &d.dispol_read_seq,
                            &d.dispol_read_start}) {
        b.bytes(*seq);
    }
    // Entries are packed into five bytes without padding: key 3 with number 0x102 becomes 03 02 01
    // 00 00.
    for (auto [key, number] : d.modes) {
        b.u8(key);
        b.u32(number);
    }
    // bytes() returns a reference to the member, so without the move the whole buffer would be
    // copied into the result.
    return std::move(b.bytes());
}

// Only the length of `from` is stored. `to` must be equally long, since it starts right after
// `from` and is paired with it by position.
std::vector<uint8_t> WriteRcgColourMap(const RcgColourMap& m) {
    LeBytes b(L::kColorMapFrom);
    head(b, m.version, m.tag);
    b.s16At(L::kColorMapLen, count16(m.from.size()));
    b.bytes(m.from);
    b.bytes(m.to);
    return std::move(b.bytes());
}

// The result has no tag or version, so it can be read only by someone who knows which version was
// passed in. The print-mode writers store the size of each table ahead of the bodies.
std::vector<uint8_t> WriteRcgTable(const RcgTable& t, uint16_t version) {
    LeBytes b(L::kTabLayers);
    b.s16At(L::kTabNozzlePitch, t.nozzle_pitch);
    b.s16At(L::kTabPositionBase, t.position_base);
    b.u32At(L::kTabLayerCount, static_cast<uint32_t>(t.layers.size()));
    b.s16At(L::kTabReachCount, count16(t.reach_extra.size()));
    b.u8At(L::kTabBrsPositioning, t.brs_positioning);
    b.u8At(L::kTabBrs, t.brs);
    b.s16At(L::kTabBrsFlags, t.brs_flags);
    b.s16At(L::kTabFooterCycleCount, count16(t.footer_cycle.size()));
    b.s16At(L::kTabSwitchCycleCount, count16(t.switch_cycle.size()));
    for (const RcgLayer& l : t.layers) {
        writeLayer(b, l, version);
    }
    b.s16s(t.reach_extra);
    // One stored count, that of footer_cycle, covers all four arrays. Each copy is padded with
    // zeros or cut to that length, so two cycle steps with an empty footer_phase still write two
    // zeros for it.
    for (const auto* a : {&t.footer_cycle, &t.footer_follow, &t.footer_offset, &t.footer_phase}) {
        std::vector<int16_t> v = *a;
        v.resize(t.footer_cycle.size(), 0);
        b.s16s(v);
    }
    // The switch arrays follow the same rule, with switch_cycle giving the length.
    for (const auto* a : {&t.switch_cycle, &t.switch_shift, &t.switch_phase}) {
        std::vector<int16_t> v = *a;
        v.resize(t.switch_cycle.size(), 0);
        b.s16s(v);
    }
    return std::move(b.bytes());
}

// The fixed part has fields at absolute offsets and two blocks, at x and y, whose positions depend
// on the version. Flags in it decide which variable sections follow. A flag and its section must
// be tested alike, because a section written without its flag would be taken for the next one.
std::vector<uint8_t> WriteRcgPrintMode(const RcgPrintMode& p) {
    const size_t x = L::BaseX(p.version);
    const size_t y = L::BaseY(p.version);
    LeBytes b(y + L::kYVariable);
    head(b, p.version);
    b.s16At(L::kHResolution, p.h_resolution);
    b.s16At(L::kVResolution, p.v_resolution);
    b.s16At(L::kBitsPerDot, p.bits_per_dot);
    b.s16At(L::kPassCycle, p.pass_cycle);
    // The values of one mode are spread over several areas: skip arrays with a stride of four
    // bytes, one record per mode, and two arrays in the y block.
    for (size_t m = 0; m < L::kModeCount; ++m) {
        const RcgModeValues& v = p.modes[m];
        b.s32At(L::kTopSkip + 4 * m, v.top_skip);
        b.s32At(L::kBottomSkip + 4 * m, v.bottom_skip);
        const size_t rec = L::kModeRecords + L::kModeRecordSize * m;
        b.u8At(rec + L::kRecHeadTop, v.head_top);
        b.u8At(rec + L::kRecModeFlag, v.mode_flag);
        b.u8At(rec + L::kRecAutoBottom, v.auto_bottom);
        b.u8At(rec + L::kRecFirstTc, v.first_tc);
        b.u32At(rec + L::kRecRingDepth, v.ring_depth);
        b.u32At(rec + L::kRecModeParam, v.mode_param);
        for (size_t i = 0; i < L::kLogicCount; ++i) {
            // The slots form a matrix with one row per mode. With four slots per mode, slot 1 of
            // mode 2 has index 4 * 2 + 1 = 9 and lies 18 bytes into the area.
            b.s16At(y + L::kYTableSelect + 2 * (L::kLogicCount * m + i), v.table_select[i]);
        }
        b.s32At(y + L::kYTopAdjust + 4 * m, v.top_adjust);
    }
    b.u32At(L::kSearchFrom, p.search_from);
    b.u32At(L::kSearchTo, p.search_to);
    b.u32At(L::kSearchSpare, p.search_spare);
    if (p.version == 2) {
        b.u32At(L::kModeParam2, p.mode_param2);
    }
    b.u8At(x + L::kXTiltEnable, p.tilt_enable);
    b.u8At(x + L::kXFourColor, p.four_color);
    for (size_t i = 0; i < p.four_color_pairs.size(); ++i) {
        b.u8At(x + L::kXFourColorPairs + i, p.four_color_pairs[i]);
    }
    // Two four-bit fields share this byte: option 3 with kind 2 gives 0x32. Higher bits of either
    // value are dropped.
    b.u8At(x + L::kXMask, static_cast<uint8_t>((p.mask_option << 4) | (p.mask_kind & 0x0F)));
    b.s16At(x + L::kXGrad1Count, count16(p.grad1_values.size()));
    b.u8At(x + L::kXMwsw, p.mwsw);
    b.s16At(x + L::kXGrad2Count, count16(p.grad2_values.size()));
    b.s16At(x + L::kXJtPhases, p.jt_phases);
    // This field holds bytes, not entries, so a table of 256 entries stores 512.
    b.u32At(x + L::kXJtTableBytes, static_cast<uint32_t>(2 * p.jt_table.size()));
    b.s16At(x + L::kXJtParam, p.jt_param);
    b.s16At(x + L::kXJtExtCount, count16(p.jt_ext_table.size()));
    b.s16At(x + L::kXJtMaskResolution, p.jt_mask_resolution);
    b.u8At(x + L::kXHshift, p.hshift);
    b.s16At(x + L::kXHshiftResolution, p.hshift_resolution);
    b.s16At(x + L::kXHshiftRows, count16(p.hshift_passes.size()));
    b.u8At(x + L::kXColorMono, p.color_mono);
    b.u8At(x + L::kXMultiCode, p.multi_code);
    if (p.version == 2) {
        b.u8At(x + L::kXArc, p.arc);
    }
    b.u8At(y + L::kYDotSize, p.dot_size);
    b.u8At(y + L::kYMParam, p.m_param);
    b.u8At(y + L::kYCompression, static_cast<uint8_t>(p.compression));
    // The block has a reserved area inside the fixed part. Capping the length keeps the copy
    // inside that area, and the capped value is also the one stored.
    const size_t blockLen = std::min(p.f_block.size(), L::kFBlockSize);
    b.s16At(y + L::kYFBlockLen, count16(blockLen));
    for (size_t i = 0; i < blockLen; ++i) {
        b.u8At(y + L::kYFBlock + i, p.f_block[i]);
    }
    b.s16At(y + L::kYBaseUnit, p.base_unit);
    b.s16At(y + L::kYHResolution, p.esc_h_resolution);
    b.s16At(y + L::kYVResolution, p.esc_v_resolution);
    b.u8At(y + L::kYRemap, p.remap ? 1 : 0);
    b.s16At(y + L::kYRowCount, count16(p.row_codes.size()));
    b.s16At(y + L::kYTableCount, count16(p.tables.size()));

    // The count in the fixed part is stored whatever the kind is, so a nonzero count alone does
    // not show that this list is present.
    if (p.mask_kind == 1 || p.mask_kind == 2) {
        b.s16s(p.grad1_values);
    }
    if (p.mwsw != 0) {
        b.s16s(p.grad2_values);
    }
    b.s16s(p.jt_table);
    b.s16s(p.jt_ext_table);
    if (p.hshift != 0) {
        b.s16s(p.hshift_passes);
        b.s16s(p.hshift_offsets);
    }
    // The fixed part has only a flag for this section, so the number of codes is written inline,
    // just before them.
    if (p.color_mono != 0) {
        b.u32(p.cm_color_gap);
        b.u32(p.cm_mono_gap);
        b.u32(p.cm_row_shift);
        b.s16(p.cm_cycle);
        b.s16(count16(p.mono_codes.size()));
        b.bytes(p.mono_codes);
    }
    // Only the width is stored. The list must hold row count times width codes, for example 12 for
    // six rows of width 2.
    if (p.multi_code != 0) {
        b.s16(p.multi_width);
        b.bytes(p.multi_codes);
    }
    // The version is tested as well because the fixed part stores the arc flag in version 2 only.
    if (p.version == 2 && p.arc != 0) {
        b.s16(p.arc_resolution);
        b.s16(count16(p.arc_table.size()));
        b.s16s(p.arc_table);
    }
    if (p.remap) {
        b.s16(count16(p.remap_from.size()));
        b.bytes(p.remap_from);
        b.bytes(p.remap_to);
    }
    // The row count comes from row_codes alone, so row_offsets needs the same number of entries.
    b.bytes(p.row_codes);
    b.s16s(p.row_offsets);
    // All sizes come before the first body, so the tables are serialized ahead of time and kept.
    // Tables of 100 and 60 bytes give the words 100 and 60, then 160 bytes of bodies.
    std::vector<std::vector<uint8_t>> tables;
    for (const RcgTable& t : p.tables) {
        tables.push_back(WriteRcgTable(t, p.version));
        b.u32(static_cast<uint32_t>(tables.back().size()));
    }
    for (const auto& t : tables) {
        b.bytes(t);
    }
    return std::move(b.bytes());
}

std::vector<uint8_t> WriteRcgWeaveModeE(const RcgTable& t) { return WriteRcgTable(t, kFormE); }

// Works like WriteRcgPrintMode and reuses its offsets for the common fields. Constants from E are
// absolute and are used without adding x, while the L fields of the x and y blocks need their
// base.
std::vector<uint8_t> WriteRcgUnitE(const RcgUnitE& u) {
    namespace E = L::e;
    const size_t x = E::kBaseX;
    const size_t y = E::BaseY(u.version);
    LeBytes b(y + L::kYVariable);
    head(b, u.version, E::kFormatTag);
    b.s16At(L::kHResolution, u.input_resolution);
    b.s16At(L::kVResolution, u.vertical_resolution);
    b.s16At(L::kBitsPerDot, u.bits_per_dot);
    b.s16At(L::kPassCycle, u.pass_group);
    for (size_t m = 0; m < L::kModeCount; ++m) {
        const RcgModeValues& v = u.modes[m];
        b.s32At(L::kTopSkip + 4 * m, v.top_skip);
        b.s32At(L::kBottomSkip + 4 * m, v.bottom_skip);
        const size_t rec = L::kModeRecords + L::kModeRecordSize * m;
        b.u8At(rec + L::kRecHeadTop, v.head_top);
        b.u8At(rec + L::kRecModeFlag, v.mode_flag);
        b.u8At(rec + L::kRecAutoBottom, v.auto_bottom);
        b.u8At(rec + L::kRecFirstTc, v.first_tc);
        b.u32At(rec + L::kRecRingDepth, v.ring_depth);
        b.u32At(rec + L::kRecModeParam, v.mode_param);
        for (size_t i = 0; i < L::kLogicCount; ++i) {
            b.s16At(y + L::kYTableSelect + 2 * (L::kLogicCount * m + i), v.table_select[i]);
        }
        b.s32At(y + L::kYTopAdjust + 4 * m, v.top_adjust);
    }
    b.s32At(L::kSearchFrom, u.skip_window_start);
    b.s32At(L::kSearchTo, u.skip_window_end);
    b.s32At(L::kSearchSpare, u.spare);
    b.s32At(E::kOptionBits, u.option_bits);
    b.u8At(x + L::kXTiltEnable, u.skew_enabled);
    b.u8At(x + L::kXFourColor, u.four_colour);
    for (size_t i = 0; i < u.pair_codes.size(); ++i) {
        b.u8At(x + L::kXFourColorPairs + i, u.pair_codes[i]);
    }
    b.s16At(E::kMaskEntryCount, count16(u.mask_entries.size()));
    b.s16At(E::kPhaseCount, u.phase_count);
    b.s16At(E::kOutputDivisor, u.output_divisor);
    b.u8At(E::kShiftTable, u.shift_table);
    b.s16At(E::kShiftResolution, u.shift_resolution);
    b.s16At(E::kShiftCycleCount, count16(u.shift_cycle_lengths.size()));
    b.u8At(E::kColourMono, u.colour_mono);
    b.u8At(E::kRowsPerColour, u.rows);
    b.u8At(E::kAdvance, u.advance);
    b.u8At(E::kRowColour, u.row_colour);
    if (u.version == 1) {
        b.u8At(E::kSpecialRow, u.special_row);
    }
    // The place of this flag depends on the version, so its offset is computed rather than
    // constant.
    b.u8At(E::FrequencyFlag(u.version), u.frequency);
    b.u8At(y + L::kYDotSize, u.dot_size);
    b.u8At(y + L::kYMParam, u.mode_byte);
    b.u8At(y + L::kYCompression, static_cast<uint8_t>(u.compression));
    const size_t blockLen = std::min(u.block.size(), L::kFBlockSize);
    b.s16At(y + L::kYFBlockLen, count16(blockLen));
    for (size_t i = 0; i < blockLen; ++i) {
        b.u8At(y + L::kYFBlock + i, u.block[i]);
    }
    b.s16At(y + L::kYBaseUnit, u.raster_unit);
    b.s16At(y + L::kYHResolution, u.esc_h_resolution);
    b.s16At(y + L::kYVResolution, u.esc_v_resolution);
    b.u8At(y + L::kYRemap, u.header_map ? 1 : 0);
    b.s16At(y + L::kYRowCount, count16(u.colours.size()));
    b.s16At(y + L::kYTableCount, count16(u.weave_modes.size()));

    for (const RcgMaskEntry& m : u.mask_entries) {
        b.u16(m.flags);
        b.s16(m.count);
        // A pattern list follows only when bits 2 and 3 are both clear. Flags 0x04 with count 30
        // write just four bytes, whereas flags 0 with count 3 and the single pattern 5 append 5,
        // 0, 0. The list is fitted to the given count, and testing for a positive count keeps a
        // negative one from becoming a huge size.
        if ((m.flags & 0x0C) == 0 && m.count > 0) {
            std::vector<int16_t> list = m.patterns;
            list.resize(static_cast<size_t>(m.count), 0);
            b.s16s(list);
        }
    }
    if (u.shift_table != 0) {
        b.s16s(u.shift_cycle_lengths);
        b.s16s(u.shift_values);
    }
    if (u.colour_mono != 0) {
        b.u8(u.switch_flags);
        b.s32(u.mono_search_offset);
        b.s32(u.mono_lead);
        b.s32(u.mono_row_offset);
        b.s16(u.mono_pass_group);
        b.s16(count16(u.mono_codes.size()));
        b.bytes(u.mono_codes);
        b.s16(count16(u.mono_row_codes.size()));
        b.bytes(u.mono_row_codes);
    }
    // No list length is written here. The codes must number colour count times rows_per_colour.
    if (u.rows != 0) {
        b.s16(u.rows_per_colour);
        b.bytes(u.row_codes_by_colour);
    }
    if (u.advance != 0) {
        b.s16(u.advance_numerator);
        b.s16(count16(u.advance_table.size()));
        b.s16s(u.advance_table);
    }
    if (u.row_colour != 0) {
        b.u8(u.row_colour_code);
        b.s16(count16(u.row_colour_codes.size()));
        b.bytes(u.row_colour_codes);
    }
    if (u.version == 1 && u.special_row != 0) {
        b.u8(u.special_code);
        b.u8(u.special_fill);
        b.s16(u.special_entry);
    }
    if (u.frequency != 0) {
        for (uint8_t w : u.weights) {
            b.u8(w);
        }
        b.s32(u.low_count);
        b.s32(u.high_count);
        b.s16(u.high_run);
        b.s16(u.gap_limit);
        b.s16(u.pass_count);
        // This count is a single byte, so at most 255 codes can be described. The positions after
        // the codes have no count of their own.
        b.u8(static_cast<uint8_t>(u.frequency_codes.size()));
        b.bytes(u.frequency_codes);
        for (int32_t v : u.frequency_positions) {
            b.s32(v);
        }
    }
    // One count serves both lists, so header_values must be as long as header_codes.
    if (u.header_map) {
        b.s16(count16(u.header_codes.size()));
        b.bytes(u.header_codes);
        b.bytes(u.header_values);
    }
    b.bytes(u.colours);
    b.s16s(u.nozzle_offsets);
    // As with the tables of a print mode, the list of sizes must be complete before the first body
    // is appended.
    std::vector<std::vector<uint8_t>> modes;
    for (const RcgTable& t : u.weave_modes) {
        modes.push_back(WriteRcgWeaveModeE(t));
        b.u32(static_cast<uint32_t>(modes.back().size()));
    }
    for (const auto& m : modes) {
        b.bytes(m);
    }
    return std::move(b.bytes());
}

// Entry x of row i is at index 256 * i + x. `rows` must not be negative, because it is converted
// to an unsigned size for the reservation; zero gives an empty table.
std::vector<int16_t> RcgPassThroughJumpTable(int16_t rows, const std::vector<uint8_t>& masks) {
    std::vector<int16_t> table;
    table.reserve(static_cast<size_t>(rows) * 256);
    for (int16_t i = 0; i < rows; ++i) {
        // Masks repeat when there are fewer of them than rows: with two masks, row 2 uses the
        // first again. The test for an empty list also avoids a remainder by zero.
        const uint8_t keep = masks.empty() ? 0xFF : masks[static_cast<size_t>(i) % masks.size()];
        for (int x = 0; x < 256; ++x) {
            // With mask 0xF0, x = 0xAB keeps 0xA0 and gives 0xA000, which is stored as the
            // negative number -24576 with the same bits.
            table.push_back(static_cast<int16_t>(static_cast<uint16_t>((x & keep) << 8)));
        }
    }
    return table;
}

} // namespace hl::res
