// Writers of the raster command generator's microweave resources (layouts in
// printdata/rcg/RscLayout.h): the directory (resource A), the colour translation (B) and the
// print mode (C) with its scheduling tables and layers. Every count is the size of its vector, so
// what is written is always self-consistent; a test that needs a malformed resource patches the
// written bytes at the layout's offsets.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace hl::res {

struct RcgDirectory {
    uint16_t version = 2;
    int16_t base_resolution = 360;
    uint32_t head_param = 0; // automatic-bottom distance, base_resolution units
    int16_t nozzles_per_row = 1;
    int16_t head_param2 = 0;
    int16_t head_top_offset = 0;
    int16_t head_bottom_offset = 0;
    std::vector<int16_t> row_positions;
    std::vector<uint32_t> grad_patterns;
    std::vector<uint32_t> dispol1_pattern;
    std::vector<uint32_t> dispol2_pattern;
    std::vector<uint8_t> shift1_seq;
    std::vector<uint8_t> shift2_seq;
    std::vector<uint8_t> color_shift;
    std::vector<uint8_t> dispol_read_seq;
    std::vector<uint8_t> dispol_read_start;
    std::vector<std::pair<uint8_t, uint32_t>> modes; // key, number of the print-mode resource
    uint32_t colour_map_number = 0x101;
    uint16_t tag = 2; // 4 for the second format (versions 0 and 1)
};

struct RcgColourMap {
    uint16_t version = 2;
    std::vector<uint8_t> from; // colour identifiers as the job names them
    std::vector<uint8_t> to;   // the printer's colour codes, same length
    uint16_t tag = 2;          // 4 for the second format (versions 0 and 1)
};

struct RcgLayer {
    int16_t kind = 1;
    int32_t start = 0;
    int32_t end = 0;
    int16_t feed_phase = 0;
    int16_t mask_phase = 0;
    int16_t overlap_phase = 0; // written in version 2 only
    std::vector<int16_t> feeds;
    std::vector<std::pair<int16_t, int16_t>> nozzle_ranges; // one per feed: [first, end)
    std::vector<int16_t> mask_numbers;
    std::vector<int16_t> overlap_numbers;
    std::vector<int16_t> values; // second format only: one per feed, written when not empty
};

struct RcgTable {
    int16_t nozzle_pitch = 1;
    int16_t position_base = 0;
    std::vector<RcgLayer> layers;
    std::vector<int16_t> reach_extra;
    uint8_t brs_positioning = 0;
    uint8_t brs = 0;
    int16_t brs_flags = 0;
    // One entry per footer cycle step (all four the same length).
    std::vector<int16_t> footer_cycle, footer_follow, footer_offset, footer_phase;
    // One entry per switch cycle step (all three the same length).
    std::vector<int16_t> switch_cycle, switch_shift, switch_phase;
};

// The values a print mode holds once per mode index.
struct RcgModeValues {
    int32_t top_skip = 0;
    int32_t bottom_skip = 0;
    uint8_t head_top = 0, mode_flag = 0, auto_bottom = 0, first_tc = 0;
    uint32_t ring_depth = 64;
    uint32_t mode_param = 0;
    std::array<int16_t, 4> table_select{0, -1, -1, -1};
    int32_t top_adjust = 0;
};

struct RcgPrintMode {
    uint16_t version = 2;
    int16_t h_resolution = 720;
    int16_t v_resolution = 720;
    int16_t bits_per_dot = 2;
    int16_t pass_cycle = 1;
    std::array<RcgModeValues, 5> modes{};
    uint32_t search_from = 0, search_to = 0, search_spare = 0;
    uint32_t mode_param2 = 0; // version 2 only
    uint8_t tilt_enable = 0;
    uint8_t four_color = 0;
    std::array<uint8_t, 8> four_color_pairs{};
    uint8_t mask_option = 0; // high four bits of the mask byte
    uint8_t mask_kind = 0;   // low four bits
    uint8_t mwsw = 0;
    int16_t jt_phases = 1;
    int16_t jt_param = 0;
    int16_t jt_mask_resolution = 720;
    uint8_t hshift = 0;
    int16_t hshift_resolution = 0;
    uint8_t color_mono = 0;
    uint8_t multi_code = 0;
    uint8_t arc = 0; // version 2 only
    uint8_t dot_size = 0;
    uint8_t m_param = 0;
    int8_t compression = 2;
    std::vector<uint8_t> f_block; // at most 255 bytes
    int16_t base_unit = 2880;
    int16_t esc_h_resolution = 720;
    int16_t esc_v_resolution = 720;
    // The variable blocks (each written only when its flag or kind asks for it).
    std::vector<int16_t> grad1_values;
    std::vector<int16_t> grad2_values;
    std::vector<int16_t> jt_table; // jt_phases x repeat x 256 entries
    std::vector<int16_t> jt_ext_table;
    std::vector<int16_t> hshift_passes;
    std::vector<int16_t> hshift_offsets; // jt_phases per hshift row
    uint32_t cm_color_gap = 0, cm_mono_gap = 0, cm_row_shift = 0;
    int16_t cm_cycle = 1;
    std::vector<uint8_t> mono_codes;
    int16_t multi_width = 1;
    std::vector<uint8_t> multi_codes; // row count x multi_width
    int16_t arc_resolution = 0;
    std::vector<int16_t> arc_table;
    bool remap = false;
    std::vector<uint8_t> remap_from, remap_to;
    std::vector<uint8_t> row_codes;    // one per head row
    std::vector<int16_t> row_offsets;  // one per head row
    std::vector<RcgTable> tables;
};

// The print mode of the second format (tag 4, versions 0 and 1): the shared fixed fields, its own
// block of flags and optional sections, and layers with a value per phase. The per-mode values
// are RcgModeValues read as: head_top the blank skip, auto_bottom, first_tc the data start at the
// first data, ring_depth the ring depth, mode_param the automatic-bottom extra, table_select the
// four schedule slots and top_adjust the start offset.
struct RcgMaskEntry {
    uint16_t flags = 0;
    int16_t count = 0;             // pattern count, or a half-pass pattern's height limit
    std::vector<int16_t> patterns; // written when flags has neither bit 2 nor 3 and count > 0
};

struct RcgUnitE {
    uint16_t version = 0;
    int16_t input_resolution = 720;
    int16_t vertical_resolution = 720;
    int16_t bits_per_dot = 2;
    int16_t pass_group = 1;
    std::array<RcgModeValues, 5> modes{};
    int32_t skip_window_start = 0, skip_window_end = 0, spare = 0;
    int32_t option_bits = 0;
    uint8_t skew_enabled = 0;
    uint8_t four_colour = 0;
    std::array<uint8_t, 8> pair_codes{};
    std::vector<RcgMaskEntry> mask_entries;
    int16_t phase_count = 1;
    int16_t output_divisor = 720;
    uint8_t shift_table = 0;
    int16_t shift_resolution = 0;
    std::vector<int16_t> shift_cycle_lengths;
    std::vector<int16_t> shift_values; // phase_count per cycle step
    uint8_t colour_mono = 0;
    uint8_t switch_flags = 0;
    int32_t mono_search_offset = 0, mono_lead = 0, mono_row_offset = 0;
    int16_t mono_pass_group = 1;
    std::vector<uint8_t> mono_codes, mono_row_codes;
    uint8_t rows = 0; // several rows per colour
    int16_t rows_per_colour = 1;
    std::vector<uint8_t> row_codes_by_colour; // colour count x rows_per_colour
    uint8_t advance = 0;
    int16_t advance_numerator = 0;
    std::vector<int16_t> advance_table;
    uint8_t row_colour = 0;
    uint8_t row_colour_code = 0;
    std::vector<uint8_t> row_colour_codes;
    uint8_t special_row = 0; // version 1 only
    uint8_t special_code = 0, special_fill = 0;
    int16_t special_entry = 0;
    uint8_t frequency = 0;
    std::array<uint8_t, 3> weights{};
    int32_t low_count = 0, high_count = 0;
    int16_t high_run = 0, gap_limit = 0, pass_count = 1;
    std::vector<uint8_t> frequency_codes;
    std::vector<int32_t> frequency_positions; // codes x rows
    uint8_t dot_size = 0;
    uint8_t mode_byte = 0;
    int8_t compression = 2;
    std::vector<uint8_t> block; // at most 255 bytes
    int16_t raster_unit = 2880;
    int16_t esc_h_resolution = 720;
    int16_t esc_v_resolution = 720;
    bool header_map = false;
    std::vector<uint8_t> header_codes, header_values;
    std::vector<uint8_t> colours;       // the head's colour codes, one per row
    std::vector<int16_t> nozzle_offsets; // one per colour
    std::vector<RcgTable> weave_modes;
};

std::vector<uint8_t> WriteRcgUnitE(const RcgUnitE& u);
// One weave mode in the second format (its size is what the mode size list holds).
std::vector<uint8_t> WriteRcgWeaveModeE(const RcgTable& t);

std::vector<uint8_t> WriteRcgDirectory(const RcgDirectory& d);
std::vector<uint8_t> WriteRcgColourMap(const RcgColourMap& m);
std::vector<uint8_t> WriteRcgPrintMode(const RcgPrintMode& p);
// One scheduling table as resource C stores it (its size is what the table size list holds).
std::vector<uint8_t> WriteRcgTable(const RcgTable& t, uint16_t version);

// The jump table of a print mode whose every mask row passes every dot: entry x of each block
// has x in its high byte (repeat 1). `rows` mask rows; row i keeps the dots of mask byte
// masks[i] (all dots when masks is empty).
std::vector<int16_t> RcgPassThroughJumpTable(int16_t rows, const std::vector<uint8_t>& masks);

} // namespace hl::res
