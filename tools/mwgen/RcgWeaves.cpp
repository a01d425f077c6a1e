#include "mwgen/RcgWeaves.h"

#include <algorithm>

namespace hl::res {

namespace {

constexpr int16_t kNozzles = 8;

RcgLayer layer(int16_t kind, int32_t start, int32_t end, std::vector<int16_t> feeds,
               std::vector<int16_t> masks) {
    RcgLayer l;
    l.kind = kind;
    l.start = start;
    l.end = end;
    l.nozzle_ranges.assign(feeds.size(), {0, kNozzles});
    l.feeds = std::move(feeds);
    l.mask_numbers = std::move(masks);
    l.overlap_numbers = {1};
    return l;
}

// A footer cycle of one step: the footer stands at the page anchor whatever the page length.
void oneFooterStep(RcgTable& t, int16_t cycle) {
    t.footer_cycle = {cycle};
    t.footer_follow = {0};
    t.footer_offset = {0};
    t.footer_phase = {0};
}

RcgPrintMode common() {
    RcgPrintMode p;
    p.version = 2;
    p.h_resolution = 720;
    p.v_resolution = 720;
    p.bits_per_dot = 2;
    p.jt_mask_resolution = 720;
    p.compression = 2;
    p.base_unit = 2880;
    p.esc_h_resolution = 720;
    p.esc_v_resolution = 720;
    p.dot_size = 0x10;
    p.m_param = 0x03;
    p.row_codes.assign(std::begin(kRcgPrinterCodes), std::end(kRcgPrinterCodes));
    p.row_offsets.assign(p.row_codes.size(), 0);
    for (RcgModeValues& m : p.modes) {
        m.ring_depth = 64;
        m.table_select = {0, -1, -1, -1};
    }
    return p;
}

} // namespace

RcgDirectory RcgWeaveDirectory() {
    RcgDirectory d;
    d.base_resolution = 360;
    d.nozzles_per_row = kNozzles;
    d.row_positions.assign(8, 0);
    for (RcgWeave w : {RcgWeave::SingleRow, RcgWeave::Interleave2, RcgWeave::Pitch2Footer,
                       RcgWeave::ColourMono}) {
        d.modes.emplace_back(static_cast<uint8_t>(w), RcgPrintModeNumber(w));
    }
    d.colour_map_number = kRcgColourMap;
    return d;
}

RcgDirectory RcgWeaveDirectoryWith(RcgWeave w) {
    RcgDirectory d = RcgWeaveDirectory();
    d.modes.emplace_back(static_cast<uint8_t>(w), RcgPrintModeNumber(w));
    return d;
}

RcgColourMap RcgWeaveColourMap() {
    RcgColourMap m;
    m.from.assign(std::begin(kRcgPageColours), std::end(kRcgPageColours));
    m.to.assign(std::begin(kRcgPrinterCodes), std::end(kRcgPrinterCodes));
    return m;
}

RcgPrintMode RcgWeavePrintMode(RcgWeave w) {
    RcgPrintMode p = common();
    RcgTable t;
    switch (w) {
    case RcgWeave::SingleRow:
        p.pass_cycle = 1;
        p.jt_phases = 1;
        p.jt_table = RcgPassThroughJumpTable(1, {});
        t.nozzle_pitch = 1;
        t.layers = {layer(1, 0, 0, {kNozzles}, {1})};
        oneFooterStep(t, 1);
        break;
    case RcgWeave::Interleave2:
        // 1440 dpi across, masks at 720 (repeat 2): mask row m keeps the columns m, m + 2, ...
        // and packs them at 720 dpi, and its pass stands m columns to the right. Passes 4 lines
        // apart with masks 1 and 2 by turns, the head one pass above the page: each line is
        // printed by one pass of each mask, the two together printing every column once.
        p.h_resolution = 1440;
        p.jt_mask_resolution = 720;
        p.esc_h_resolution = 720;
        p.pass_cycle = 2;
        p.jt_phases = 2;
        p.jt_table.clear();
        for (int m = 0; m < 2; ++m) {
            for (int r = 0; r < 2; ++r) {
                for (int x = 0; x < 256; ++x) {
                    const int first = (x >> (6 - 2 * m)) & 3;       // dot m of the byte
                    const int second = (x >> (6 - 2 * (m + 2))) & 3; // dot m + 2
                    const int out = (first << (6 - 4 * r)) | (second << (4 - 4 * r));
                    p.jt_table.push_back(static_cast<int16_t>(out << 8));
                }
            }
        }
        t.nozzle_pitch = 1;
        t.position_base = 4;
        t.layers = {layer(1, 0, 0, {4}, {1, 2})};
        oneFooterStep(t, 1);
        break;
    case RcgWeave::Pitch2Footer:
        // Even and odd lines by turns (feeds 9, 7); 33 lines before the page anchor the normal
        // passes hand over to footer passes one line apart, whose nozzles the footer table takes
        // from the normal weave continued (the tail), so that every line is printed once.
        p.pass_cycle = 2;
        p.jt_phases = 1;
        p.jt_table = RcgPassThroughJumpTable(1, {});
        t.nozzle_pitch = 2;
        t.position_base = 8;
        t.layers = {layer(1, 0, -33, {9, 7}, {1}), layer(5, 0, 0, {9, 7}, {1}),
                    layer(2, -32, 0, {1}, {1})};
        oneFooterStep(t, 16);
        break;
    case RcgWeave::ColourMono:
        // The colour rows print with the single-row weave; the monochrome row (black) prints
        // alone with the same head while the page holds black only.
        p.pass_cycle = 1;
        p.jt_phases = 1;
        p.jt_table = RcgPassThroughJumpTable(1, {});
        p.color_mono = 1;
        // The monochrome passes stand a feed apart and print a feed each, so the colour weave
        // starts printing at the next pass's head position (no lines ahead of it are printed
        // yet: cm_color_gap 0). The switch back fires cm_mono_gap lines before the colour; with
        // the colour a search window or more ahead, the postponed switch restarts the monochrome
        // weave at that lead before the colour line and changes to colour at its next pass.
        // A run of 8 lines without colour (cm_mono_gap - cm_color_gap) switches to the
        // monochrome row.
        p.cm_color_gap = 0;
        p.cm_mono_gap = 8;
        p.cm_row_shift = 0;
        p.cm_cycle = 1;
        p.mono_codes = {0};
        p.search_from = 0;
        p.search_to = 8;
        t.nozzle_pitch = 1;
        t.layers = {layer(1, 0, 0, {kNozzles}, {1})};
        oneFooterStep(t, 1);
        for (RcgModeValues& m : p.modes) {
            m.table_select = {0, 0, -1, -1};
        }
        break;
    case RcgWeave::FourColour:
        // The single-row weave for the four kept planes, whose head rows come first: nozzle n of
        // a pass prints line head + n, the even nozzles with the first code of the row's pair,
        // the odd ones with the second.
        p.pass_cycle = 1;
        p.jt_phases = 1;
        p.jt_table = RcgPassThroughJumpTable(1, {});
        p.four_color = 1;
        std::copy(std::begin(kRcgFourColourPairs), std::end(kRcgFourColourPairs),
                  p.four_color_pairs.begin());
        p.row_codes = {kRcgFourColourRows[0], kRcgFourColourRows[1], kRcgFourColourRows[2],
                       kRcgFourColourRows[3], 0x12, 0x11, 0x10, 0x30};
        t.nozzle_pitch = 1;
        t.layers = {layer(1, 0, 0, {kNozzles}, {1})};
        oneFooterStep(t, 1);
        break;
    }
    // The head stands position_base lines above the page at its start: the page's first line
    // is that far below the top margin.
    for (RcgModeValues& m : p.modes) {
        m.top_adjust = -t.position_base;
    }
    p.tables = {t};
    return p;
}

std::vector<std::pair<uint32_t, std::vector<uint8_t>>> RcgWeaveResources() {
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> set;
    set.emplace_back(256, WriteRcgDirectory(RcgWeaveDirectory()));
    set.emplace_back(kRcgColourMap, WriteRcgColourMap(RcgWeaveColourMap()));
    for (RcgWeave w : {RcgWeave::SingleRow, RcgWeave::Interleave2, RcgWeave::Pitch2Footer,
                       RcgWeave::ColourMono}) {
        set.emplace_back(RcgPrintModeNumber(w), WriteRcgPrintMode(RcgWeavePrintMode(w)));
    }
    return set;
}

} // namespace hl::res
