// The halftone object of generation A's monochrome-photo engine: one zero-filled block of the
// engine's memory manager that the handle operations create, the resource steps fill, the band
// entry stores each band into, and the kernels read (and keep their error rows, random state and
// band buffers in). Eight or ten ink planes.
//
// Names. Where generation B's monochrome-photo record (engine-b/omvo/OmvoEngine.h) has the same
// item, the field carries B's name, so that the band core of engine-b/omvo can be instantiated
// on either record. The kernels' own names map to them so (kernel name: field):
//
//   dot_mode: dot_mode                     dither_property: dm (mask_width: dm.width,
//   dither_mask: dither_mask                 mask_height: dm.height, plane_shift: dm.shift)
//   err_a (row 2p): ebuf_row0              err_b (row 2p + 1): ebuf_row1
//   ed_thresh: thresh                      rand_state: rand
//   ink_count: plane_num                   input_kind: input_kind
//   page_width: max_width                  bits_per_dot: bit_per_dot
//   magnify_mask: expand_mask              dual_output: out_flag
//   input_lines: in_rows                   output_lines: out_rows
//   plane_stride: out_stride               first_dot: out_shift
//   dot_count: px_count                    start_x: px_offset
//   line_count: in_lines                   line_y: line_no (the previous one: prev_line_no)
//   halftone_type: ht_type                 plane_algo: algo
//   border_rect: border                    v_border, v_bound: v_border.v, v_border.c
//   ink_buf: ink_buf.plane                 page_area: h_area
//   direct_smb: smb65535                   level_smb: smb256
//   one_bit_thresh: one_bit_thresh
//   The set-up's own names: h_conversion = expand_mask, v_conversion = out_flag,
//   h_size_max = max_width, output_bit_per_color = bit_per_dot, input_type = input_kind,
//   o_type = output_type, and of the band call: start bit = out_shift, run pixels = px_count,
//   run x = px_offset, input line count = in_lines, line number = line_no.
//
// Table slots. Every dot-size table is indexed by its slot, not its plane: plane p uses slot
// kOmvoPlaneSlot [p] = 1, 2, 3, 0, 4, 5, 6, 7, 8, 9. Every other per-plane item is indexed by the
// plane.
//
// The 65,535-level tables `smb65535` [slot] [row]: three rows per slot, by the vertical area kind
// of a band (0 border, 1 normal, 2 transition), as the kernels index them. The set-up fills row 1
// of every slot and leaves rows 0 and 2 zero (no dots where a kernel takes them; the direct
// forms blend nothing across a transition): 10 x 3 x 65,535 x 12 bytes, 23.6 MB of the block.
// Row 1 holds the 512-level table in steps of 1/128 at entries 0 .. 65,407; the entries
// 65,408 .. 65,534, which that expansion does not reach, take level 511 (the table's last level),
// so every 16-bit level below 65,535 reads a set value; a level of 65,535 is clamped to 65,534
// by the kernel that indexes.
//
// Invariants the kernels rely on (the set-up and the band entry keep them):
// - every `small` and `medium` of `smb65535` and `smb256` lies in 0 .. 4080 (tables are checked
//   when they are read), so a cell sum shifted right by 6 indexes `thresh` within 0 .. 255;
// - the dither mask's width is at least 1, its height at least 2 and even, width x height a
//   power of two, and the mask holds width x height + 2 cells: the two after the last row pair
//   repeat cells 0 and 1 (the loader always stores them);
// - every error row has 30 spare words before column 0 and at least 30 after `max_width`;
// - `px_offset` + `px_count` <= `max_width`; `in_lines` is 1 or 2; `out_shift` lies inside the
//   first output byte; `expand_mask` is 0, 1, 3, 7 or 15;
// - `smb256` row 1 is rebuilt before every band (cumulative with two bits per dot: small =
//   S + M + B, medium = M + B); `one_bit_thresh` is rebuilt from it with one bit per dot.
#pragma once

#include "common/MpsRandom.h"
#include "common/WorkMem.h"
#include "engine-b/omvo/OmvoEngine.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace hl::genB {
struct BrsInfData;
} // namespace hl::genB

namespace hl::genA {

using genB::OMVO_AREA_STRUCT_tag;
using genB::OMVO_HT_INFO_STRUCT_tag;
using genB::OMVO_HV_STRUCT_tag;
using genB::OMVO_INK_CALIB_STRUCT_tag;
using genB::OMVO_MODE_ENUM_tag;
using genB::OMVO_RECTANGLE_STRUCT_tag;
using genB::OMVO_SMB_ID_RC_INFO_STRCT_tag;
using genB::OMVO_SMB_STRUCT_tag;
using genB::OMVO_V_BORDER_INFO_STRUCT_tag;
using OMVO_MPS_RAND_STRUCT_tag = pd::MPS_RAND_STRUCT_tag;
using OMVO_WORK_STRUCT_tag = pd::WORK_STRUCT_tag;

// The most planes an object has, and the work slots.
inline constexpr int32_t kOmvoMaxPlanes = 10;
inline constexpr int32_t kOmvoWorkSlotsA = 20;
using genB::OMVO_WORK_DITHER_MASK;
using genB::OMVO_WORK_ERROR_BUFFER;
using genB::OMVO_WORK_INK_BUFFER;
using genB::OMVO_WORK_ITF_BUFFER;
using genB::OMVO_WORK_ITF_DATA;
using genB::OMVO_WORK_ITF_DITHER_MASK;
using genB::OMVO_WORK_LUT;

// Levels of the three table forms.
inline constexpr int32_t kOmvoSmbLevels = 512;
inline constexpr int32_t kOmvoDirectLevels = 65535;
inline constexpr int32_t kOmvoGrayLevels = 256;
// The last entry of a 65,535-level table the 1/128 expansion writes; the entries after it up to
// kOmvoDirectLevels - 1 repeat level 511.
inline constexpr int32_t kOmvoLastExpanded = genB::kOmvoLastExpanded;

// The table slot of each plane.
inline constexpr int32_t kOmvoPlaneSlot[kOmvoMaxPlanes] = {1, 2, 3, 0, 4, 5, 6, 7, 8, 9};

// Per-plane methods (`algo`).
enum OMVO_HT_ALGO_TYPE_ENUM_tag : int32_t {
    OMVO_HT_ALGO_ED = 0,        // error diffusion
    OMVO_HT_ALGO_DITHER = 1,    // ordered dither
    OMVO_HT_ALGO_DITHER_ED = 2, // dither then diffusion (one bit per dot)
};

// The mask's size, a word the export writes out, and each plane's start offset.
struct OMVO_DITHER_MASK_PROPERTY_STRUCT_tag {
    int32_t width;
    int32_t height;
    int32_t option;
    OMVO_HV_STRUCT_tag shift[kOmvoMaxPlanes];
};

// The band's input cells: the edge flags ((max_width / 32) + 1 words) and one line a plane,
// each with room for max_width + 1 words.
struct OMVO_INK_BUFFER_STRUCT_tag {
    uint8_t* flags;
    uint32_t* plane[kOmvoMaxPlanes];
};

// One step of the resource plan: its kind (2 dot size, 3 dither matrix, 4 dither offset,
// 7 configuration, 8 ink id, 9 end) and the resource number.
struct OMVO_RC_TABLE_STRUCT_tag {
    int32_t kind;
    int32_t number;
};
inline constexpr int32_t kOmvoPlanSteps = 9;

struct OMVO_HT_STRUCT_tag {
    // LUT: the 1D tone LUT (256 levels x plane_num columns) and its remapped second half, both
    // in the work slot OMVO_WORK_LUT.
    uint16_t* lut_1d[2];
    // The tone LUT record's curve block and first word.
    const void* lut_curve;
    int32_t lut_word0;
    // Geometry.
    OMVO_MODE_ENUM_tag dot_mode;
    // Dither.
    OMVO_DITHER_MASK_PROPERTY_STRUCT_tag dm;
    int16_t* dither_mask; // dm.width x dm.height cells plus the two guard cells
    // Buffers.
    int32_t ebuf_size;
    int32_t* ebuf;
    int32_t* ebuf_row0[kOmvoMaxPlanes]; // row 2p of the error block, 30 words in
    int32_t* ebuf_row1[kOmvoMaxPlanes]; // row 2p + 1
    OMVO_INK_BUFFER_STRUCT_tag ink_buf;
    // Thresholds of the error diffusion.
    int32_t thresh[256];
    // Random state.
    OMVO_MPS_RAND_STRUCT_tag rand;
    // Areas.
    OMVO_RECTANGLE_STRUCT_tag border[2];
    OMVO_V_BORDER_INFO_STRUCT_tag v_border;
    OMVO_AREA_STRUCT_tag h_area[5];
    // Page.
    int32_t plane_num; // 8 or 10
    int32_t rc_step;
    int32_t max_width;
    int32_t v_size;
    int32_t bit_per_dot;
    int32_t expand_mask;
    int32_t out_flag;
    int32_t input_kind;
    int32_t ht_type;
    int32_t output_type;
    int32_t ht_info_last;
    // The band, as stored by OmvoHalftone.
    const uint8_t* const* in_rows; // band_rows once the band is stored
    uint8_t* const* out_rows;
    uint32_t out_stride;
    int32_t out_shift;
    uint32_t px_count, px_offset;
    uint32_t in_lines;
    uint32_t line_no, prev_line_no;
    int32_t px_end; // px_offset + px_count
    const uint8_t* band_rows[4];
    int32_t algo[kOmvoMaxPlanes];
    // Handle.
    OMVO_HT_INFO_STRUCT_tag ht_info;
    void* self_handle;
    OMVO_WORK_STRUCT_tag work[kOmvoWorkSlotsA];
    // Dot sizes. smb_kind 0, or 5 for one-bit two-size tables; tone_kind 2 when the tables are
    // remapped by the level tables.
    int32_t smb_kind;
    int32_t tone_kind;
    int32_t smb_size_kind[kOmvoMaxPlanes];          // 1, 2 or 3 sizes, by slot
    OMVO_SMB_STRUCT_tag dot_weight[kOmvoMaxPlanes]; // drop-size weights, by slot
    // The 512-level tables by slot: set 0 as read, 1 remapped, 2 corrected by the ink ids.
    OMVO_SMB_STRUCT_tag smb512[3][kOmvoMaxPlanes][kOmvoSmbLevels];
    OMVO_SMB_STRUCT_tag (*smb_in_use)[kOmvoSmbLevels]; // one of the three sets
    OMVO_SMB_STRUCT_tag smb65535[kOmvoMaxPlanes][3][kOmvoDirectLevels];
    OMVO_SMB_STRUCT_tag smb256[kOmvoMaxPlanes][3][kOmvoGrayLevels];
    // One bit per dot: row 0 the amount, row 1 the dither threshold, by slot.
    int32_t one_bit_thresh[kOmvoMaxPlanes][2][kOmvoGrayLevels];
    // The remap rows of the per-band rebuild (by slot) and its input: the tone record's level
    // tables x 16.
    int32_t remap[kOmvoMaxPlanes][kOmvoGrayLevels];
    int32_t remap_in[kOmvoMaxPlanes][kOmvoGrayLevels];
    // Calibration.
    OMVO_SMB_ID_RC_INFO_STRCT_tag smb_id_info;
    OMVO_INK_CALIB_STRUCT_tag ink_calib;
    // A configuration of version 2: per ink of the output type's configuration order its code
    // and its combined measured values (small, medium, big); `cfg_v2_inks` 0 when the
    // configuration is of version 1 or selects nothing.
    int32_t cfg_v2_inks;
    int32_t cfg_v2_codes[kOmvoMaxPlanes];
    int32_t cfg_v2_values[kOmvoMaxPlanes][3];
    // What the export writes of the ink-id correction, by slot: the configuration's channel
    // lists of the ink (its patch selections) and the ink-id record's data of its colour code
    // (its rates). `calib_export_ready`: 2 once a configuration of version 2 gave its lists, 1
    // once the ink-id resource gave every configured ink its rates (the export then writes
    // them), else 0 (a correction without them cannot be exported).
    genB::SmbCalibColour calib_export[kOmvoMaxPlanes];
    int32_t calib_export_ready;
    // Export record (OMVO_WORK_ITF_DATA).
    void* itf_data;
    // Resource plan.
    OMVO_RC_TABLE_STRUCT_tag rc_table[kOmvoPlanSteps];
    // Brightness correction.
    genB::BrsInfData* brs;
    int32_t brs_codes[kOmvoMaxPlanes];
};
static_assert(std::is_standard_layout_v<OMVO_HT_STRUCT_tag>);
static_assert(std::is_trivially_copyable_v<OMVO_HT_STRUCT_tag>);

} // namespace hl::genA
