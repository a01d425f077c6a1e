// The two resources that describe the colour engine's dither mask: the dither matrix (mask
// cells, mask size and a default start offset per plane) and the dither offsets (start offsets
// as fractions of the mask size, which override the defaults). The mask's index arithmetic and
// per-cell advance are the kernels' (gen-a/kernels/BandServices.h).
//
// Layouts: engine-b/halftone/HtDataLayout.h (namespaces dithermask and ditheroffset).
#pragma once

#include "gen-a/halftone/ColorHalftone.h"

#include <cstddef>
#include <cstdint>

namespace hl::genA {

// 0 when the header passes: tag, format 3, and version 1 with at most 7 inks or version 2 with
// byte 25 equal to 0; else kStatusBadResource (also for a resource shorter than its header).
int32_t check_dither_mask_resource(const uint8_t* res, size_t len, int32_t ink_num);

// Reads the dither matrix into `dither_prop` (size, byte 24, the offset table of the engine's
// ink count: none for 1 ink (plane 3 at (0, 0)), 4, 6 or 7 entries, 8 for 8 inks (version 2),
// 8 and the fixed pairs (100, 70) and (250, 110) of planes 8 and 9 for 10 inks) and the mask
// cells into work slot COLOR_WORK_DITHER_MASK (W x H + 2 cells, the last two repeating cells 0
// and 1). kStatusBadResource for a header check failure, another ink count, W or H not a
// positive power of two (H at least 2), cells of another width than 2 bytes, cells or offset
// table outside the resource, interleaved cells with byte 23 not 0, a negative cell; nothing is
// allocated then. The allocation's code.
int32_t set_dither_matrix(HT_STRUCT_tag* ht, const uint8_t* res, size_t len);

// Where a checked resource's cells lie and how they are stored (genB::load_dither_mask_cells).
struct DitherCells {
    const uint8_t* data;
    bool interleaved;
};
// The checks and the property part of set_dither_matrix for any engine with `ink_num` planes:
// `prop` filled and `cells` set when the resource passes, nothing written otherwise.
int32_t read_dither_matrix(const uint8_t* res, size_t len, int32_t ink_num,
                           DITHER_MASK_PROPERTY_STRUCT_tag* prop, DitherCells* cells);

// One 6-byte offset record to an offset pair on a `w` x `h` mask.
void set_dither_offset_data(const uint8_t* record, int32_t w, int32_t h, HV_STRUCT_tag* out);

// Applies the dither-offset resource to the planes' offset pairs (record 0 to plane 3, records
// 1 to 3 to planes 0 to 2, record k to plane k from 4 on), for 4, 8 and 10 inks; other ink
// counts only check the header. Needs the dither matrix read first. kStatusBadResource for a
// wrong tag or version, fewer records than inks, or records outside the resource.
int32_t set_dither_offset(HT_STRUCT_tag* ht, const uint8_t* res, size_t len);

} // namespace hl::genA
