// The halftone-data block of generation A's engines (a chain of tagged records: the colour or
// monochrome-photo header with its LUT, one dot-size table and one dither offset per plane, the
// input grid and the dither matrix), its reader, the calibration of an imported dot-size table,
// and the colour engine's export and import. The record heads, the walk and the grid, mask and
// offset records are the layout of engine-b/halftone/HtDataLayout.h; the dot-size records are
// this generation's second form (smb2 below), with drop sizes and optional patch-selection,
// rate and index-conversion blocks.
//
// Slots. A plane-numbered record k (its kind minus the record base) fills slot 0 for k = 3,
// slot k + 1 for k = 0, 1, 2 and slot k otherwise, so that slot i is the dot-size table index
// i (gen-a/halftone/DotSizeTables.h): the colour export writes slot i, of colour code
// kItfColourCode [i], as record kItfRecordOrder [i].
#pragma once

#include "engine-b/halftone/DotSizeCalib.h"
#include "gen-a/halftone/ColorHalftone.h"

#include <cstddef>
#include <cstdint>

namespace hl::genA {

// The dot-size record, second form (all offsets from the record's data).
namespace smb2 {
inline constexpr size_t kVersion = 0;   // u32, 2
inline constexpr size_t kSizes = 4;     // u8, 1 .. 3
inline constexpr size_t kBytes = 5;     // u8, 2
inline constexpr size_t kSubKind = 6;   // u8, 2 for one-bit two-size tables
inline constexpr size_t kFullScale = 8; // u16, 4080
inline constexpr size_t kLevels = 10;   // u16, 256 or 512
inline constexpr size_t kTableAt = 12;  // u32
inline constexpr size_t kPatchAt = 16;  // u32, 0: none
inline constexpr size_t kRateAt = 20;   // u32, 0: none
inline constexpr size_t kConvAt = 24;   // u32, 0: none
inline constexpr size_t kWeights = 28;  // u16 per size
inline constexpr uint32_t kVersionValue = 2;
inline constexpr int32_t kConvEntries = 256;
inline constexpr int32_t kConvBits = 16;
} // namespace smb2

// The dither mask's property word (the mask resource's byte 24) of a colour block: the import
// takes no other, so the export makes no block of another.
inline constexpr int32_t kItfMaskWord = 2;

// The colour code of each slot and the record number the colour export gives it.
inline constexpr int32_t kItfColourCode[kPlanes] = {0, 1, 2, 3, 4, 5, 7, 11, 14, 15};
inline constexpr int32_t kItfRecordOrder[kPlanes] = {3, 0, 1, 2, 4, 5, 6, 7, 8, 9};

// Where the parts of one dot-size record lie: the level table of `levels` levels of `sizes`
// rates, then (when `calib` is given) its patch-selection and rate blocks, then (when `conv`)
// the index conversion, each on an even offset; `body` the record's length rounded to 4.
struct Smb2Layout {
    int32_t sizes;
    int32_t levels;
    const genB::SmbCalibColour* calib;
    const uint16_t* conv; // 256 table positions; null: none
    uint32_t table_at, patch_at, rate_at, conv_at, body;
};
Smb2Layout smb2_layout(int32_t sizes, int32_t levels, const genB::SmbCalibColour* calib,
                       const uint16_t* conv);
// Writes a dot-size record's head, its drop sizes (`drops` x 10) and the blocks `l` names into
// the zero-filled `body`; the level table at l.table_at is the caller's. A size past the
// calibration's own takes no patches (255) and the unit rate.
void smb2_write_record(uint8_t* body, const Smb2Layout& l, const int32_t* drops, int32_t sub_kind);

// One slot's dot-size table of a block (pointers into the block).
struct SlutSml {
    int32_t count;
    int32_t dot_num;        // sizes 1 .. 3
    int32_t sub_kind;       // 2: one-bit tables with two sizes
    const uint8_t* table;   // L levels of dot_num u16 rates
    const uint8_t* weights; // dot_num u16 drop sizes x 10
    int32_t levels;         // 256 or 512
    int32_t conv_count;
    int32_t conv_bits;
    const uint8_t* conv; // conv_count u16
    int32_t chosen_num;
    const uint8_t* chosen; // dot_num x chosen_num patch numbers
    int32_t rate_kind;
    const uint8_t* rates;
};
struct SlutDtColorOffs {
    int32_t count;
    int32_t h;
    int32_t v;
};
struct SlutData {
    int32_t header_count;
    int32_t kind; // 1 colour, 2 monochrome photo
    int32_t ink_num;
    int32_t grid_num;
    int32_t o_type;
    const uint8_t* lut_data;
    size_t lut_bytes;
    SlutSml sml[kPlanes];
    int32_t grid_count;
    int32_t grid_points;
    const uint8_t* grid_levels;
    int32_t dither_count;
    int32_t dither_w, dither_h, dither_flag1, dither_flag2, dither_word;
    const uint8_t* dither_cells;
    SlutDtColorOffs dt_offs[kPlanes];
};

// The total ink weight of level `level` (0 .. 255) of an imported table: with an index
// conversion the level first maps through it (the high 8 of its `conv_bits` bits the table row,
// the rest a fraction of the step to the next row, not beyond row 254); the sum over the sizes
// of ((rate x gain) >> 8) x `drops` (drop sizes in whole units). Gains are in 1/65,536.
int64_t calc_smb_weight(const SlutSml& sml, const int32_t* drops, const int32_t* gains,
                        int32_t level);
// The index-conversion row of an imported table corrected by measured patch values (byte 1 the
// patch count + 1, the values from byte 3; `measured_len` bytes): per level j the table
// position, in 1/256, whose unit-gain weight equals level j's weight under the sizes' gains
// (each from its patches' rounded mean through the table's rate block), then through the
// table's index conversion. Without patch selections, rate block or measured values: the
// identity (j << 8). kStatusBadResource for a patch number past the values, a rate line with
// x0 = x1, a negative gain or another rate kind.
int32_t e3smb_calib(int32_t* row, const SlutSml& sml, const uint8_t* measured,
                    size_t measured_len);
// Reads a block: kStatusBadResource unless it holds one header, one input grid, one dither
// matrix and, for every slot below the header's ink count, one dot-size table and one offset.
int32_t ReadE3Slut(SlutData* out, const uint8_t* block, size_t len);

// --- The colour engine's export and import ------------------------------------------------------

// The export of a set-up colour engine: the block (in the engine's work slot
// COLOR_WORK_ITF_DATA, valid until the engine is deleted) and its length in *size, or null with
// *size 0 for a null engine or size, an engine without its tables, an engine made from a block
// (it keeps no colour records of its own), a dither mask whose property word is not
// kItfMaskWord, an output type other than 0, 1, 9 and 16, a table of
// more than three sizes, or when the block cannot be allocated; a second call gives the block
// of the first. With each plane's dot-size table go its colour-identification patch
// selections and rates when the colour management kept them for the export
// (LUT_STRUCT::calib_export), and its index conversion when that is not the identity.
const void* RefGetHtData(HT_STRUCT_tag* ht, uint32_t* size);

// The brightness-correction record of `count` colours (`codes` in table-index order) from the
// imported tables `sml` (one per colour): row i is e3smb_calib of table i with the measured
// values (null: none). Null (with *error set) when a row cannot be made (kStatusBadResource) or
// as genB::BrsInfInitializeWith.
genB::BrsInfData* BrsInfInitialize2(int32_t* error, int32_t* size, const int32_t* codes,
                                    int32_t count, const SlutSml* sml, const uint8_t* measured,
                                    size_t measured_len, void* param1, void* param2);

// A colour engine from a block read by ReadE3Slut (kind 1), with the measured patch values
// (`measured`, `measured_len` bytes; null, or values all 0, for none) moving each plane's
// table as the dot-size calibration says, and the two brightness-correction parameters kept.
// *engine null on failure, with nothing left. kStatusBadArgument for null arguments, a block
// without its LUT or mask cells, a plane count other than 1, 4, 8 and 10; kStatusBadResource for
// another kind, ink count or grid, a dither matrix the kernels cannot walk, a table of 0 or more
// than 3 sizes, a colour without a table index, grid levels that do not rise from 0 to 255, or
// measured values the tables' selections cannot be read from; the memory manager's codes. The
// engine halftones once RefSetRRhHtData has given it its page geometry.
int32_t RefInitFromHtData(HT_STRUCT_tag** engine, const SlutData* data, const uint8_t* measured,
                          size_t measured_len, void* param1, void* param2);

} // namespace hl::genA
