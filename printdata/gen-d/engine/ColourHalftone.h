// The colour halftone object of the generation-D engine: everything the UBEC kernels
// (ubec/UbecKernels.h) read, prepared once per job from the halftone parameters, the colour
// management's LUT records (gen-d/colour) and the UBEC resources, and the band entry that hands
// one band to the kernel of the ink count.
//
// Set-up: color_halftone_new makes the object and names the dither mask; color_halftone_set_resouce
// takes the dither mask (the set-up step: grid, random sources, LUT re-sampling and node packing,
// level tables, dot-size information), the dither offsets and, when the LUT record names one, the
// extra table, and builds the UBEC pattern tables after the last; set_gmd_params_to_ht_handle
// then makes the ink calibration curves.
//
// Results: 0; kStatusAllocFailed / kStatusLockFailed for memory; kStatusBadArgument for
// parameters no kernel serves; kStatusBadResource for resources or LUT records that do not fit.
#pragma once

#include "engine-b/EngineTypes.h"
#include "engine-b/colour/ColorConversion.h"
#include "engine-b/colour/EncodedResample.h"
#include "engine-b/halftone/DotSize.h"
#include "engine-b/halftone/DotSizeCalib.h"
#include "ubec/Ubec.h"
#include "ubec/UbecKernels.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace hl::genD {

using namespace hl::pd;
using genB::LUT_STRUCT;

// Work slots of the object (the UBEC slots 6 to 10 are ubec/Ubec.h's).
inline constexpr int32_t kWorkSlots = 20;
inline constexpr int32_t COLOR_WORK_COLOR_HT_STRUCT = 0;
inline constexpr int32_t COLOR_WORK_LUT = 1;
inline constexpr int32_t COLOR_INK_BUFFER = 4;
inline constexpr int32_t COLOR_WORK_LUT_1D = 11;
static_assert(kWorkSlots >= ubec::kUbecWorkSlots);

// Engine types by bits per dot.
inline constexpr int32_t kEngineTwoBit = 7; // HT_INFO word 6 of 2 or 34
inline constexpr int32_t kEngineOneBit = 8; // 1

inline constexpr int32_t kGridMax = 64;
inline constexpr int32_t kDefaultGridNum = 32;
// The default grid of the re-sampled LUT.
extern const uint8_t COLOR_GRID[kDefaultGridNum];
// The random seed's two kernel words.
inline constexpr uint32_t kRandWord0 = 27428237;
inline constexpr uint32_t kRandWord1 = 34174285;

// The rebuild-grid resource (little-endian): the tag, its total size, version kVersionOne and
// a count of {flags, offset} entries; the first entry flagged kFlagGrid whose offset lies within
// the total size and whose data starts with kInfoTag gives the grid: a count byte, then the levels.
namespace grid_layout {
inline constexpr std::array<uint8_t, 4> kGridTag{'g', 'r', 'i', 'd'};
inline constexpr std::array<uint8_t, 4> kInfoTag{'i', 'n', 'f', 'o'};
inline constexpr size_t kTag = 0;         // 4 bytes
inline constexpr size_t kTotalSize = 4;   // u32
inline constexpr size_t kVersion = 8;     // u32
inline constexpr size_t kEntryCount = 12; // u32
inline constexpr size_t kEntries = 16;    // entries from here
inline constexpr size_t kEntryFlags = 0;  // u32
inline constexpr size_t kEntryOffset = 4; // u32, from the resource's start
inline constexpr size_t kEntryBytes = 8;
inline constexpr size_t kInfoCount = 4;  // u8 after the info tag
inline constexpr size_t kInfoLevels = 5; // u8 x count
inline constexpr uint32_t kVersionOne = 1;
inline constexpr uint32_t kFlagGrid = 1;
} // namespace grid_layout

// Kinds of the resource list.
enum class RcKind : int32_t {
    DitherMask = 1,
    ExtraTable = 2,
    DitherOffset = 3,
    RebuildGrid = 4,
    Empty = 5
};
struct RC_ENTRY {
    RcKind rc_kind;
    int32_t rc_id; // -1 ends the list
};
inline constexpr int32_t kRcEntries = 5;

// The dot-size information the UBEC tables are built from.
struct SMB_INFO_STRUCT_tag {
    int32_t table_num;
    int32_t ink_num;
    int32_t header;                           // the dot-size header word of the colour management
    int32_t slot_table[8];                    // the table of each ink slot
    int32_t max_value[genB::kSmbMaxTables];   // before rescaling: 4080, 65280 or 65535
    int32_t dot_size[genB::kSmbMaxTables][8]; // per-size words of the colour management
    ubec::UbecSizeTable table[genB::kSmbMaxTables]; // cumulative amounts on the mask's scale
    genB::CC2SmbData inks[genB::kSmbMaxRecords];    // the colour management's ink entries
};

// The kernels' working record (work slot COLOR_WORK_COLOR_HT_STRUCT, zeroed).
struct COLOR_HT_STRUCT_tag {
    int32_t rc_index;
    RC_ENTRY rc_list[kRcEntries];
    uint8_t* lut_1d[2];
    uint8_t* lut_3d[2];
    int32_t code_to_channel[2][15];
    int32_t ink_num;
    int32_t ink_code[15];
    uint32_t level_to_grid[256];
    int32_t grid_num;
    int32_t grid[kGridMax];
    SMB_INFO_STRUCT_tag smb_info;
    ubec::UbecRandom rand; // mt, rand_word, rand_bits
    genB::INP_COLOR_GRID_STRUCT_tag inp_grid;
    uint32_t* edge_buf;
    uint32_t* pix_buf[8];
    // The band (Refine_Halftone).
    ubec::UbecBand band;
    int32_t method;
    int32_t page_width;
    int32_t line_pairing;
    const uint8_t* in_lines[4];
    ubec::UBEC_STRUCT_tag ubec;
    genB::BrsInfData* brs_inf;
    int32_t ink_level_tbl[8][256];
};

// The object (one block of the memory manager, locked for its life).
struct HT_STRUCT_tag {
    HT_INFO info;
    LUT_STRUCT lut[2];
    WORK_STRUCT_tag work[kWorkSlots];
    COLOR_HT_STRUCT_tag* color_ht;
    int32_t lut_count;
    int32_t created_words[2]; // 0 and 1
    int32_t engine_type;
    void* own_handle;
};

// 0, or kStatusBadArgument at the first rule the parameters break (method 1 or 3; output type 0
// with input type 0 only, 5 never, others with an input type; bits per dot 1, 2, or 34 with
// output types 0 and 11; word 19 0).
int32_t check_halftone_ht_info(const HT_INFO* ht);
// The ink count and the colour codes in plane order of an output type; kStatusBadArgument for
// types without a row or those refused (2, 4, 5, 6).
int32_t get_ink_num(int32_t output_type, int32_t* ink_num, int32_t* codes);
// The colours of an output type's planes (output type 11 read as type 3, the rows get_ink_num
// refuses included) into `codes` when it is not null: their count; 0 above 14.
int32_t output_type_colours(uint32_t output_type, int32_t* codes);
// Which nodes of the re-sampled LUT lose code 1: channels 0, 2 and 5 for output types 3, 4, 6
// and 9 (whose LUTs have six or eight channels), none for the others.
genB::CodeOneRule code_one_rule(int32_t output_type);
// The default grid: COLOR_GRID into `levels` (kDefaultGridNum entries), kDefaultGridNum in *count.
void set_color_rebuild_grid(int32_t* levels, int32_t* count);
// The grid of a rebuild-grid resource (grid_layout) into the working record's grid_num and grid.
// kStatusBadResource for a resource of another tag or version, one without a usable grid entry
// (a count above kGridMax, levels past the resource, levels that do not rise from 0 to 255), or
// once the LUT has been re-sampled; kStatusBadArgument without an object.
int32_t GetLutRebuildGrid(const uint8_t* res, size_t len, HT_STRUCT_tag* ht);
// The dot-size slot of a colour code; -1 for a code without one.
int32_t get_smb_tbl_idx(int32_t code);

// Makes the object from one or two LUT records (luts[1] may be null); *next is the dither mask.
// kStatusBadResource for a LUT record without dither-mask or offset numbers.
int32_t color_halftone_new(const HT_INFO* ht, LUT_STRUCT* const* luts, int32_t* next,
                           HT_STRUCT_tag** out);
// One step of the pull; -1 in *next when the pull is complete (the UBEC tables are then built).
int32_t color_halftone_set_resouce(HT_STRUCT_tag* ht, const uint8_t* res, size_t len,
                                   int32_t* next);

// The node packing of the re-sampled LUT: `count` nodes of `channels` bytes (c0, c1, ...) at
// `stride` bytes each are rewritten in place into little-endian words: 4 channels one word
// c0 << 24 | c1 << 16 | c2 << 8 | c3; 6 and 8 channels (stride 8) a second word
// c5 << 24 | c4 << 16 | c6 << 8 | c7 (c6, c7 zero with six). Other channel counts stay.
void pack_lut_nodes(uint8_t* nodes, size_t count, int32_t channels, size_t stride);
// The node stride of the re-sampled LUT for a channel count: 4 for four channels, else 8.
size_t lut_node_stride(int32_t channels);

// Re-samples LUT record n onto the object's grid into lut_3d[n] (unpacked nodes).
int32_t color_rebuild_lut_3d(HT_STRUCT_tag* ht, int32_t n);
// The dot-size information for the UBEC tables from the first LUT record's dot-size tables.
int32_t set_smb_info(HT_STRUCT_tag* ht, SMB_INFO_STRUCT_tag* smb);
// Seeds the kernels' random sources (ubec::init_halftone_rand); 0.
int32_t init_halftone_rand(COLOR_HT_STRUCT_tag* state);
// The ink calibration curves from the dot-size ink entries; kStatusBadResource for an ink without
// a slot, kStatusBadArgument when no curve record can be made.
int32_t set_gmd_params_to_ht_handle(HT_STRUCT_tag* ht, void* param1, void* param2);

} // namespace hl::genD
