#include "mwgen/RcgWeavesE.h"

#include <iterator>

namespace hl::res {

namespace {

constexpr int16_t kNozzles = 8;

RcgLayer layerE(int16_t kind, int16_t feed, std::vector<int16_t> values) {
    RcgLayer l;
    l.kind = kind;
    l.feeds = {feed};
    l.nozzle_ranges = {{0, kNozzles}};
    l.mask_numbers = {1}; // phase 1 of the jump table
    l.overlap_numbers = {1};
    l.values = std::move(values);
    return l;
}

// A layer of several feed phases over the whole head, relative start and end as given.
RcgLayer layerE(int16_t kind, int32_t start, int32_t end, std::vector<int16_t> feeds) {
    RcgLayer l = layerE(kind, 0, {});
    l.start = start;
    l.end = end;
    l.nozzle_ranges.assign(feeds.size(), {0, kNozzles});
    l.feeds = std::move(feeds);
    return l;
}

RcgUnitE commonE(uint16_t version) {
    RcgUnitE u;
    u.version = version;
    u.input_resolution = 720;
    u.output_divisor = 720; // repeat 1
    u.phase_count = 1;
    u.vertical_resolution = 720;
    u.bits_per_dot = 2;
    u.pass_group = 1;
    u.compression = 2;
    u.raster_unit = 2880;
    u.esc_h_resolution = 720;
    u.esc_v_resolution = 720;
    u.dot_size = 0x10;
    u.mode_byte = 0x03;
    u.colours.assign(std::begin(kRcgPrinterCodes), std::end(kRcgPrinterCodes));
    u.nozzle_offsets.assign(u.colours.size(), 0);
    for (RcgModeValues& m : u.modes) {
        m.ring_depth = 64;
        m.table_select = {0, -1, -1, -1};
    }
    return u;
}

} // namespace

RcgDirectory RcgWeaveDirectoryE() {
    RcgDirectory d;
    d.tag = 4;
    d.version = 0;
    d.base_resolution = 360;
    d.nozzles_per_row = kNozzles;
    d.row_positions.assign(8, 0);
    for (RcgWeaveE w : {RcgWeaveE::SingleRow, RcgWeaveE::PolInterleave}) {
        d.modes.emplace_back(static_cast<uint8_t>(w), RcgUnitNumberE(w));
    }
    d.colour_map_number = kRcgColourMap;
    return d;
}

RcgDirectory RcgWeaveDirectoryEWith(RcgWeaveE w) {
    RcgDirectory d = RcgWeaveDirectoryE();
    d.modes.emplace_back(static_cast<uint8_t>(w), RcgUnitNumberE(w));
    return d;
}

RcgColourMap RcgWeaveColourMapE() {
    RcgColourMap m = RcgWeaveColourMap();
    m.tag = 4;
    m.version = 0;
    return m;
}

RcgUnitE RcgWeaveUnitE(RcgWeaveE w) {
    RcgUnitE u = commonE(w == RcgWeaveE::PolInterleave || w == RcgWeaveE::SpecialRow ? 1 : 0);
    RcgTable t;
    t.nozzle_pitch = 1;
    switch (w) {
    case RcgWeaveE::SingleRow:
        t.layers = {layerE(1, kNozzles, {})};
        break;
    case RcgWeaveE::PolInterleave:
        // The POL layer stands on the normal one (same start, feed and range), so every nozzle
        // of a pass is a POL nozzle of mask entry 0. The head starts 8 lines above the page and
        // advances 4: each line is printed by nozzle i + 4 of one pass and nozzle i of the next,
        // whose parities differ, so one takes the mask value's dots (0xCC: dots 0 and 2 of a
        // byte) and the other its complement's (dots 1 and 3).
        t.position_base = 8;
        t.layers = {layerE(1, 4, {}), layerE(3, 4, {0})};
        u.mask_entries = {{0x0010, 1, {0xCC}}};
        break;
    case RcgWeaveE::MonoRows:
        t.layers = {layerE(1, kNozzles / 2, {})};
        t.layers[0].nozzle_ranges = {{0, kNozzles / 2}};
        break;
    case RcgWeaveE::RowColour:
        t.layers = {layerE(1, kNozzles, {})};
        u.row_colour = 1;
        u.row_colour_code = 0x00;
        u.row_colour_codes = {0x08, 0xFF};
        break;
    case RcgWeaveE::SpecialRow: {
        RcgLayer pol = layerE(3, kNozzles, {});
        pol.nozzle_ranges = {{0, 4}};
        t.layers = {layerE(1, kNozzles, {}), pol};
        u.mask_entries = {{0x0020, 2, {0xF0, 0xCC}}};
        u.special_row = 1;
        u.special_code = 0x02;
        u.special_fill = 0x0A;
        u.special_entry = 0;
        break;
    }
    case RcgWeaveE::Footer:
        // The footer table takes each footer pass's nozzles from the normal weave continued, so
        // that every line is printed once; nozzles 2 lines apart (ESC ( D at 360 rasters).
        t.nozzle_pitch = 2;
        t.position_base = 8;
        t.layers = {layerE(1, 0, -33, {9, 7}), layerE(5, 0, 0, {9, 7}), layerE(2, -32, 0, {1})};
        u.pass_group = 2;
        u.esc_v_resolution = 360;
        break;
    case RcgWeaveE::TwoHead: {
        // The design is the header's. Every layer has a value 1; the normal weave and the gap
        // filler have b value 1, the two-head band and its POL layers 2. A line that two passes
        // print is shared by mask entry 0's value (0xCC: dots 0 and 2 of a byte) and by its
        // complement.
        t.position_base = 8;
        RcgLayer twoHead = layerE(6, -32, -18, {8});
        twoHead.overlap_numbers = {2};
        RcgLayer pol7 = twoHead;
        pol7.kind = 7;
        pol7.nozzle_ranges = {{0, 4}};
        pol7.values = {0};
        RcgLayer pol8 = pol7;
        pol8.kind = 8;
        pol8.nozzle_ranges = {{4, 8}};
        t.layers = {layerE(1, 0, -21, {8}), twoHead, pol7, pol8, layerE(5, -32, 0, {8}),
                    layerE(2, -24, 0, {1})};
        t.footer_cycle = {4, 4};
        t.footer_follow = {0, 0};
        t.footer_offset = {6, 2};
        t.footer_phase = {0, 0};
        t.switch_cycle = {4, 4};
        t.switch_shift = {4, 0};
        t.switch_phase = {0, 0};
        u.pass_group = 4;
        u.mask_entries = {{0x0010, 1, {0xCC}}};
        break;
    }
    }
    if (t.footer_cycle.empty()) {
        t.footer_cycle = {static_cast<int16_t>(w == RcgWeaveE::Footer ? 16 : 1)};
        t.footer_follow = {0};
        t.footer_offset = {0};
        t.footer_phase = {0};
    }
    for (RcgModeValues& m : u.modes) {
        m.top_adjust = -t.position_base; // the page's first line lies that far below the head
    }
    u.weave_modes = {t};
    if (w == RcgWeaveE::MonoRows) {
        RcgTable mono = t;
        mono.layers = {layerE(1, kNozzles, {})};
        u.weave_modes = {t, mono};
        for (RcgModeValues& m : u.modes) {
            m.table_select = {0, 1, 0, 0};
        }
        u.colour_mono = 1;
        u.switch_flags = 4;
        u.mono_codes = {0}; // the page's black
        u.mono_row_codes = {0x00, 0x20};
        u.mono_lead = 8;
        u.skip_window_end = 3;
    }
    if (w == RcgWeaveE::Footer) {
        // Mode 1: the same normal weave over the whole page (no footer), for the page start.
        RcgTable normal = t;
        normal.layers = {layerE(1, 0, 0, {9, 7})};
        u.weave_modes = {normal, t};
        for (RcgModeValues& m : u.modes) {
            m.table_select = {0, -1, -1, 1};
        }
    }
    return u;
}

std::vector<std::pair<uint32_t, std::vector<uint8_t>>> RcgWeaveResourcesE() {
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> set;
    set.emplace_back(256, WriteRcgDirectory(RcgWeaveDirectoryE()));
    set.emplace_back(kRcgColourMap, WriteRcgColourMap(RcgWeaveColourMapE()));
    for (RcgWeaveE w : {RcgWeaveE::SingleRow, RcgWeaveE::PolInterleave}) {
        set.emplace_back(RcgUnitNumberE(w), WriteRcgUnitE(RcgWeaveUnitE(w)));
    }
    return set;
}

} // namespace hl::res
