// The microweave resource parser: reads the directory (resource A), the colour translation (B)
// and the print mode (C) of one job through the host's GetResource callback into three
// in-memory parts: the image-command part (drawing and masking), the microweave-logic part
// (pass scheduler) and the printer-command part (command emitter).
//
// Every array is allocated through the host's malloc with exactly the size of its count (an
// array whose count is 0 stays null); every record is zero-filled when created. Every count and
// offset is checked against the length of the resource it comes from before anything is
// allocated for it, so a short or malformed resource is refused (MalformedA/B/C) and never read
// past its end.
#pragma once

#include "rcg/RcgCode.h"
#include "rcg/RcgHost.h"
#include "rcg/RscLayout.h"

#include <cstdint>

namespace hl::rcg {

// Lines that a page may hold and that a layer's ends, the skip window's ends, the colour/mono
// gaps, the start offset and the dropped rasters may lie from their anchors: far more than any
// page has, and few enough that the generator's sums of them with a page length and a head's
// span stay within 32 bits.
inline constexpr int32_t kMaxLineOffset = 1 << 24;

// A layer of a scheduling table (the unit of the pass schedule).
struct RSC_MLE_LAYER {
    int16_t kind;
    int32_t start;
    int32_t end;
    int16_t feed_count;
    int16_t* feeds;
    int16_t* nozzle_ranges; // feed_count pairs: first nozzle, end nozzle
    int16_t mask_count;
    int16_t* mask_numbers;
    int16_t overlap_count;
    int16_t* overlap_numbers;
    int16_t feed_phase;
    int16_t mask_phase;
    int16_t overlap_phase; // 0 in version 1
    int16_t feed_sum;
    // Second format only: one value per feed phase (the nozzle's mask entry), when has_values.
    int16_t has_values;
    int16_t* values;
};

// A scheduling table.
struct RSC_MLE_TABLE {
    int16_t nozzle_pitch;
    int16_t position_base;
    int32_t layer_count;
    RSC_MLE_LAYER* layers;
    int16_t reach_count;
    int16_t* reach_extra;
    uint8_t brs_positioning;
    uint8_t brs;
    int16_t brs_flags;
    int16_t footer_cycle_count;
    int16_t* footer_cycle;
    int16_t* footer_follow;
    int16_t* footer_offset;
    int16_t* footer_phase;
    int16_t switch_cycle_count;
    int16_t* switch_cycle;
    int16_t* switch_shift;
    int16_t* switch_phase;
};

// The head block of the directory; the image-command part points at the microweave part's copy.
struct RSC_HEAD {
    int16_t row_pos_count;
    int16_t nozzles_per_row;
    int16_t head_param2;
    int16_t* row_positions;
    int16_t head_top_offset;
    int16_t head_bottom_offset;
};

struct RSC_MLE_DATA {
    // Second format: the upper band's POL nozzles of the normal region's first passes (pass
    // number + upper-band passes below the pass group) print as normal nozzles.
    uint8_t pol_from_group;
    // Second format: the walk over the footer cycle that places the page end wraps from the
    // cycle's last entry to its first (the first format's walk stops there: a table whose cycle
    // does not cover the page end's remainder is refused).
    uint8_t cyclic_footer_walk;
    int16_t row_count;
    uint8_t* row_codes;
    int16_t table_select[layout::kLogicCount]; // rewritten to positions in tables, or -1
    int16_t table_count;
    RSC_MLE_TABLE* tables;
    RSC_HEAD head;
    int16_t* row_offsets;
    int16_t base_resolution;
    int16_t v_resolution;
    int16_t pass_cycle;
    int32_t top_adjust;
    uint8_t tilt_enable;
    uint8_t four_color;
    uint32_t head_param;
    uint32_t mode_param;
    uint32_t mode_param2;
};

struct RSC_ICM_DATA {
    int16_t h_resolution, v_resolution, bits_per_dot, pass_cycle, base_resolution;
    int32_t top_skip, bottom_skip;
    const RSC_HEAD* head;
    int16_t grad_pattern_count;
    uint32_t* grad_patterns;
    int16_t dispol1_count;
    uint32_t* dispol1_pattern;
    int16_t dispol2_count;
    uint32_t* dispol2_pattern;
    int16_t shift1_len;
    uint8_t* shift1_seq;
    int16_t shift2_len;
    uint8_t* shift2_seq;
    int16_t color_shift_len;
    uint8_t* color_shift;
    uint8_t mask_kind;
    int16_t grad1_count;
    int16_t* grad1_values;
    uint8_t mwsw;
    int16_t grad2_count;
    int16_t* grad2_values;
    uint8_t mask_option;
    int16_t dispol_read_seq_len;
    uint8_t* dispol_read_seq;
    int16_t dispol_read_start_len;
    uint8_t* dispol_read_start;
    // The jump-table description.
    int16_t jt_phases;
    uint32_t jt_table_bytes;
    int16_t* jt_table;
    int16_t jt_param;
    int16_t jt_ext_count;
    int16_t* jt_ext_table;
    int16_t jt_mask_resolution;
    uint8_t hshift;
    int16_t hshift_resolution;
    int16_t hshift_rows;
    int16_t* hshift_passes;
    int16_t* hshift_offsets; // jt_phases values per row
    uint8_t color_mono;
    int32_t cm_color_gap, cm_mono_gap, cm_row_shift;
    int16_t cm_cycle;
    int16_t mono_codes_len;
    uint8_t* mono_codes;
    uint8_t multi_code;
    int16_t multi_rows; // equal to row_count
    int16_t multi_width;
    uint8_t* multi_codes; // multi_rows rows of multi_width bytes
    int16_t row_of_color[16];
    uint8_t arc;
    int16_t arc_resolution;
    int16_t arc_count;
    int16_t* arc_table;
    uint8_t head_top, auto_bottom, mode_flag, first_tc, four_color;
    int32_t search_from, search_to, search_spare;
    uint8_t four_color_pairs[8];
    uint8_t* row_codes; // the second copy, reordered at page start in the four-colour mode
    int32_t ring_depth;
    int16_t color_map_len;
    uint8_t* color_map_from;
    uint8_t* color_map_to;
};

// A mask entry of the second format: its flags say how the nozzles that name it are thinned
// (bits 0 and 1 pass-mask patterns, 2 and 3 half-pass patterns, 4 and 5 masked jump tables) and
// its list names the patterns it rotates.
struct RSC_ICM_MASKENTRY {
    uint16_t flags;
    int16_t count;
    int16_t* patterns; // count pattern numbers; null for half-pass entries
};

// The second format's optional records of the drawing part (present when their flag is set).
struct RSC_ICM_EXTRA {
    int16_t mask_entry_count;
    RSC_ICM_MASKENTRY* mask_entries;
    uint8_t switch_flags; // colour/mono: 0 half-head search, 1 selection command, 2 keep option 4
    int16_t mono_row_codes_len;
    uint8_t* mono_row_codes;
    uint8_t row_colour;
    uint8_t row_colour_code;
    int16_t row_colour_len;
    uint8_t* row_colour_codes;
    uint8_t special_row;
    uint8_t special_code;
    uint8_t special_fill;
    int16_t special_entry;
    uint8_t frequency;
    uint8_t weights[3];
    int32_t low_count, high_count;
    int16_t high_run, gap_limit, pass_count;
    int16_t frequency_rows; // R: rows per colour, else the row-colour record's length
    int16_t frequency_colour_count;
    uint8_t* frequency_codes;
    int32_t* frequency_positions; // frequency_colour_count x frequency_rows
};

struct RSC_ESC_DATA {
    uint8_t dot_size;
    uint8_t m_param;
    int16_t f_block_len;
    uint8_t f_block[255];
    int16_t base_unit;
    int16_t h_resolution;
    int16_t v_resolution;
    int8_t compression;
    uint8_t bits_per_dot;
    int16_t remap_len;
    uint8_t* remap_from;
    uint8_t* remap_to;
};

// The two resource formats the parser reads; the directory's tag decides, and the colour map and
// the print mode must carry the same tag.
//  D: tag 2, versions 1 and 2 (the jump table stored in the print mode).
//  E: tag 4, versions 0 and 1. The shared fields keep their names: the per-mode byte 0 is the
//     blank skip (head_top), the per-mode word the automatic-bottom extra (mode_param), offset 136
//     the option bits (mode_param2), the output divisor is jt_mask_resolution (the repeat is the
//     input resolution over it), the phase count jt_phases, the horizontal shift cycle count
//     hshift_rows, the rows per colour multi_width, the paper-advance numerator arc_resolution,
//     the per-mode start offset top_adjust, a layer's b values its overlap numbers and its
//     cycle_advance its feed_sum. What only E has is in RSC_OBJ::extra.
enum class RscFormat : uint8_t { D, E };

struct RSC_OBJ {
    const IRACS_CALLBACK* callbacks;
    RscFormat format;
    RSC_ICM_EXTRA* extra; // E only
    RSC_ICM_DATA* icm;
    RSC_MLE_DATA* mle;
    RSC_ESC_DATA* esc;
};

// The job's two mode words.
struct IRACS_MODE {
    int32_t print_mode_id; // its low byte selects the directory's mode entry
    int32_t mode_index;    // 0 to 4, selects one of the five per-mode values
};

// Builds the object from resources A, B and C. On success stores it in out and answers Ok;
// otherwise releases whatever it built (and the resource in hand) and answers the code.
RcgCode RSC_Constructor(RSC_OBJ** out, const IRACS_MODE* mode, const IRACS_CALLBACK* callbacks);
RcgCode RSC_GetICMResourceData(RSC_OBJ* obj, RSC_ICM_DATA** out);
RcgCode RSC_GetMLEResourceData(RSC_OBJ* obj, RSC_MLE_DATA** out);
RcgCode RSC_GetESCResourceData(RSC_OBJ* obj, RSC_ESC_DATA** out);
// Bytes the parts hold (records and arrays; the dispersed read sequences are not counted).
uint32_t RSC_SumAllocateMemorySize(const RSC_OBJ* obj);
// Releases every array, the parts and the object; null objects and entries are skipped.
void RSC_Destructor(RSC_OBJ* obj);

} // namespace hl::rcg
