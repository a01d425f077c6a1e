// The colour engine's dot-size thresholds: built from the colour management's dot-size record
// (SmbTotalInfo) in the dither-and-dot-size step, kept as built (`smb_org`), and rebuilt before
// every band through the brightness-correction record's index-conversion rows (input level ->
// table position), which set_gmd_params_to_ht_handle attaches after set-up.
//
// Every table is kept at the SMB table index of its plane's colour code (get_smb_tbl_idx); for
// the output types the engine admits, plane p uses index HT_COLOR_ORDER [p].
#pragma once

#include "engine-b/halftone/DotSize.h"
#include "gen-a/halftone/ColorHalftone.h"

#include <cstdint>

namespace hl::genA {

using genB::SmbTotalInfo;

// The planes of an output type the engine admits (0: 1 ink, 1: 4, 9: 8, 16: 10) and their colour
// codes in plane order (room for kPlanes); 0 for any other type.
int32_t ht_out_colors(int32_t o_type, int32_t* codes);

// The SMB table index of a colour code, -1 for a code without one.
int32_t get_smb_tbl_idx(int32_t code);

// Table 1 of `smb`, the ratios and the dot-size counts of every plane of `o_type` from `info`:
// the plane's colour record's table, its rates scaled to 4080 and made cumulative (two bits: s
// any dot, m a medium or big dot, b a big dot; one bit: one size m = b = s, two sizes s = s + m
// and b = 0). Rates and thresholds are clamped to 0..4080. kStatusBadArgument for bits other
// than 1 and 2 or an output type the engine does not admit; kStatusBadResource for a colour code
// above 15 or 12, a colour without a record, a record naming no table, a table with a scale
// below 1 or more than 8 sizes.
int32_t alt_set_color_smb_tbl(SMB_STRUCT_tag (*smb)[kSmbTables][kLevels],
                              uint32_t (*smb_ratio)[kLevels][8], int32_t* smb_size_num,
                              const SmbTotalInfo* info, int32_t o_type, int32_t bits);

// `smb_org` = table 1 of all eleven indices.
void copy_smb_org(COLOR_HT_STRUCT_tag* st);

// Table 1 of the first `ink_num` indices rebuilt from `smb_org` through the attached record's
// rows (the value at position L + F / 256; position 255 takes level 255 as it is); with the
// rows, `smb_org` and `ink_num` as at the last rebuild, table 1 is left as that rebuild made it.
// 0, or kStatusBadArgument when no record is attached.
int32_t color_rebuild_smb(COLOR_HT_STRUCT_tag* st);

// Builds the brightness-correction record from the planes' colour codes and the colour records
// of the first LUT record's dot-size tables, and attaches it. kStatusBadResource when a plane's
// code has no table index; kStatusBadArgument when the record could not be built (a colour
// without a colour record among them) or the engine has no working state.
int32_t set_gmd_params_to_ht_handle(HT_STRUCT_tag* ht, void* param1, void* param2);

} // namespace hl::genA
