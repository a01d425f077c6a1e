// The working state of generation A's colour halftone engine, the only argument of every colour
// kernel module: the set-up fills it from the engine's resources, the band entry stores each
// band's geometry in it, and the kernels read it and keep their error rows, random generator and
// band buffers in it. The record is one zero-filled block of the engine's memory manager.
//
// Names. The fields carry the names of the colour halftone set-up. The kernels of the other dot
// modes know the same fields under other names; this table maps them (set-up name: dot mode 1x1,
// 1x2 and 2x1 name / dot mode 2x1 and 4x1 name):
//
//   ink_num: plane_count / ink_num             inline_convert: inline_sep_flag / pre_twice
//   h_size_max: line_width / page_width        h_conversion: h_conv_mode / input_step_mode
//   algo: algo_type / algo_type                dither_prop: dither_prop / dither_mask_property
//   rand: rand_state / rand_state              lut_3d: lut_grid / -
//   err_size, err_base: err_buf_size, err_buf / ed_buf_size, ed_buf
//   err_row_b (row 2p + 1): err_row_odd / ed_row1
//   err_row_a (row 2p): err_row_even / ed_row0
//   ink_line: ink_buf / ink_buf                smb: smb_area / smb_tbl
//   smb_cell: smb_2x2 / smb_2x2                h_border: h_border / border_info
//   v_border.blend: v_border.blend_bound / v_ramp
//   v_border.zone: v_border.area_bound / v_zone
//   area: line_area / page_area
//   out_bytes: out_line_bytes / out_plane_bytes
//   start_bit: first_dot_phase / x_phase       run_pixels: run_width / band_width
//   run_x: x_start / x_start                   in_line_num: in_line_count / band_lines
//   line_y: line_y / band_y                    prev_line_y: - / band_y_prev
//   SMB_STRUCT_tag {s, m, b}: {rate_smb, rate_mb, rate_b} / {small, medium, big}
//   AREA_STRUCT_tag {start, end, length, constant}: {start, end, length, kind} /
//     {start, end, width, fixed}
//
// Slot and table. `smb` [i][t][v] is indexed here by the dot-size slot i (0..10; plane p uses
// slot HT_COLOR_ORDER [p]) and the table t (0 border, 1 normal, 2 the vertical blend). The dot
// mode 1x1 kernels' names swap the two words: their "table" (0..10) is the slot here and their
// "slot" (0, 1, 2) the table here; the 2x1 and 4x1 kernels call the slots "sets".
//
// Invariants the kernels rely on (the set-up and the band entry keep them):
// - every threshold of `smb` lies in 0..4080, so that a cell's sum is at most 16320 and its
//   `ed_thresh` index (sum >> 6) at most 255;
// - the dither mask's width x height is a power of two, its height even, and it holds W x H + 2
//   cells (the two after the last row pair repeat cells 0 and 1);
// - every error row has COLOR_ED_SIDE_MARGIN spare entries on each side of the line;
// - `run_x` + `run_pixels` does not exceed `h_size_max`; `in_line_num` is 1 or 2; `start_bit`
//   lies inside the first output byte; `smb_cell` is cleared before every band;
// - `v_border` blend bounds are rising where a line can reach them (A2 > A1, A4 > A3).
#pragma once

#include "common/MpsRandom.h"
#include "engine-b/colour/EncodedResample.h"

#include <cstddef>
#include <cstdint>

namespace hl::genB {
struct BrsInfData;
namespace kern {
struct BandJobs;
}
} // namespace hl::genB

namespace hl::genA {

// Kernel constants shared by every colour kernel module.
inline constexpr int32_t AREA_STEP = 32;
inline constexpr int32_t RAND_BIT = 32;
inline constexpr int32_t PRE_NOISE_BIT = 8;
inline constexpr int32_t LUT_BIT = 6;
inline constexpr int32_t SRC_ADR_INC = 3;
inline constexpr int32_t INPUT_OFF0 = 0;
inline constexpr int32_t INPUT_OFF1 = 1;
inline constexpr int32_t INPUT_OFF2 = 2;
inline constexpr int32_t BORDER_AREA = 0;
inline constexpr int32_t TRANSITION_AREA = 1;
inline constexpr int32_t V_SIZE_MAX = 2147483646;
inline constexpr int32_t ED_COL_N = 20;
inline constexpr int32_t COLOR_ED_SIDE_MARGIN = 30;

inline constexpr int32_t kPlanes = 10;   // ink planes of the largest module
inline constexpr int32_t kSmbSlots = 11; // dot-size slots
inline constexpr int32_t kSmbTables = 3; // border, normal, vertical blend
inline constexpr int32_t kLevels = 256;

// The dot-size slot of each plane (plane 3, black, first).
inline constexpr int32_t HT_COLOR_ORDER[kPlanes] = {1, 2, 3, 0, 4, 5, 6, 7, 8, 9};

// Dot modes (`dot_mode`).
enum COLOR_HT_MODE_tag : int32_t {
    D_MODE1x1 = 0,
    D_MODE1x2 = 1,
    D_MODE2x1 = 2,
    D_MODE4x1 = 3,
    D_MODE3x1 = 4,
};

// Plane algorithms (`algo`): the index into a module's plane routines.
enum COLOR_HT_ALGO_TYPE_ENUM_tag : int32_t {
    HT_ALGO_ED = 0,    // error diffusion
    HT_ALGO_DITHER = 1,
    HT_ALGO_ED_DT = 2, // dither, then error diffusion (one-bit modules)
};

// Thresholds of the small, medium and big dot of one level (4080 = a dot on every pixel).
struct SMB_STRUCT_tag {
    int32_t s;
    int32_t m;
    int32_t b;
};
static_assert(sizeof(SMB_STRUCT_tag) == 12);

// One horizontal area: first pixel, the pixel after the last, nominal length, and 1 for one
// table over the whole area, 0 for a transition blending across it.
struct AREA_STRUCT_tag {
    int32_t start;
    int32_t end;
    int32_t length;
    int32_t constant;
};
static_assert(sizeof(AREA_STRUCT_tag) == 16);

// Vertical borders: the blend bounds A0..A5 (A1..A4 read) and the zone bounds B0..B5 (B1..B5
// read).
struct V_BORDER_INFO_STRUCT_tag {
    int32_t blend[6];
    int32_t zone[6];
};
static_assert(sizeof(V_BORDER_INFO_STRUCT_tag) == 48);

// A position in mask cells.
struct HV_STRUCT_tag {
    int32_t h;
    int32_t v;
};

// The loaded dither mask: width and height in cells, the resource's byte 24, and each plane's
// default start offset.
struct DITHER_MASK_PROPERTY_STRUCT_tag {
    int32_t width;
    int32_t height;
    int32_t hdr_byte24;
    HV_STRUCT_tag offset[kPlanes];
};
static_assert(sizeof(DITHER_MASK_PROPERTY_STRUCT_tag) == 23 * 4);

// One mask index per plane for one band, always advanced before use.
struct DITHER_MASK_OFFSEST_STRUCT_tag {
    int32_t offset[kPlanes];
};

// Output line pointers of a band: entry 2p + l is plane p on line l.
struct DBUFF_STRUCT_tag {
    uint8_t* plane[2 * kPlanes];
};

// The first output word of each plane line (entry 2p + l), as the plane routines begin it.
struct RE_STRUCT0_tag {
    uint32_t word[2 * kPlanes];
};

// The ink levels of one start-cell pixel, in plane order.
struct CMYK2_STRUCT_tag {
    int32_t level[kPlanes];
};

// The first-axis grid of the colour LUT record handed to the LUT rebuild (per input level its
// grid cell and its fraction in 1/128 steps), and the brightness-correction record built by the
// dot-size set-up: the records of the shared colour engine.
using INP_COLOR_GRID_STRUCT_tag = genB::INP_COLOR_GRID_STRUCT_tag;
using BrsInfData = genB::BrsInfData;

using MPS_RAND_STRUCT_tag = pd::MPS_RAND_STRUCT_tag;

// The working state; see the head of this file. "band" fields are written by the band entry
// before every call, "kernels" fields by the kernels themselves.
struct COLOR_HT_STRUCT_tag {
    uint32_t* lut_3d[2];     // packed 64 x 64 x 64 LUTs (equal with one LUT record)
    int32_t lut_point_bytes; // bytes of a grid point of the LUT record
    int32_t ink_num;         // 1, 4, 8 or 10
    int32_t ink_code[17];    // colour code of each plane
    int32_t level_to_grid[kLevels]; // grid position of each input level, in 1/256 steps
    int32_t inline_convert;         // 1: the pre-twice conversion
    int32_t ed_thresh[kLevels];     // error-diffusion threshold by cell sum >> 6
    int32_t dot_mode;               // COLOR_HT_MODE_tag
    SMB_STRUCT_tag smb[kSmbSlots][kSmbTables][kLevels];
    SMB_STRUCT_tag smb_org[kSmbSlots][kLevels];
    SMB_STRUCT_tag smb_cell[kSmbSlots][2][2]; // band (cleared), kernels: the start cell
    uint32_t smb_ratio[17][kLevels][8];
    int32_t smb_size_num[kSmbSlots];
    int32_t algo[kPlanes]; // COLOR_HT_ALGO_TYPE_ENUM_tag per plane
    int32_t smb_kind;
    DITHER_MASK_PROPERTY_STRUCT_tag dither_prop;
    int16_t* dither_mask;
    MPS_RAND_STRUCT_tag rand;
    INP_COLOR_GRID_STRUCT_tag grid;
    uint32_t err_size;
    void* err_base;
    int32_t* err_row_b[kPlanes]; // row 2p + 1 of the error buffer, at the side margin
    int32_t* err_row_a[kPlanes]; // row 2p, at the side margin
    uint32_t* edge_flags;        // one bit per 2x2 cell of the band, 32 a word
    uint32_t* ink_line[kPlanes]; // one ink-cell word per 2x2 cell and plane
    AREA_STRUCT_tag area[5];     // kernels: the line's horizontal areas
    int32_t h_border[2][4];      // words 3 (start of line) and 2 (end of line) are read
    V_BORDER_INFO_STRUCT_tag v_border;
    int32_t input_type;
    int32_t h_size_max;
    int32_t v_size;
    int32_t output_bit_per_color;
    int32_t h_conversion;
    int32_t v_conversion;
    const uint8_t* const* in_lines; // band: colour lines 0, 1, then selector lines 0, 1
    uint8_t* const* out_lines;      // band: output line 0 and 1 (planes one after another)
    uint32_t out_bytes;             // band: bytes of one plane of one output line
    int32_t start_bit;              // band: first pixel's position in the first output byte
    uint32_t run_pixels;            // band
    uint32_t run_x;                 // band
    int32_t in_line_num;            // band: 1 or 2
    int32_t line_y;                 // band
    int32_t prev_line_y;            // band; -4 after a page end
    int32_t ht_type;                // 1 or 3
    BrsInfData* brs;
    int32_t brs_rows[kPlanes][kLevels];
    // The planes whose table 1 holds smb_org through brs_rows as they stand (0: none); copying
    // table 1 into smb_org clears it.
    int32_t smb_rebuilt;
    // band: where a module leaves the band's planes after its ordered step, to run apart
    // (engine-b/halftone/BandPlanes.h); null: the planes run in the call.
    genB::kern::BandJobs* split;
};

} // namespace hl::genA
