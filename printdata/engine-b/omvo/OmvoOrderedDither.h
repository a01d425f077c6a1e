// The ordered dither of one monochrome-photo plane over the band areas: each pixel's code the
// largest whose threshold its matrix value lies below (big over medium over small). Two roads
// with the same dots and stores: cell by cell, and, in an area that reads one set (not a
// transition), eight cells at a time with 256-bit integer vectors, where the processor has them
// and the matrix size is a power of two.
#pragma once

#include "engine-b/omvo/OmvoBandParts.h"

#include <cstdint>

namespace hl::genB {

// Arguments as omvo_ink_halftone_2bit and its kin (OmvoBandParts.h): `Set` one set of the
// colour's tables (OMVO_SMB_STRUCT_tag[256] or int32_t[256] for gray cells, OMVO_SMB_STRUCT_tag
// [65535] for direct cells). The words' pixel positions are those of kern::pixel_shift<Bits>, as
// `out`'s dot masks hold them. Without Blocks, cell by cell throughout (the road the blocks are
// compared with).
template <int Bits, bool Direct, bool Blocks, typename Set>
void omvo_ordered_dither(const OMVO_HT_STRUCT_tag* ht, const OMVO_AREA_STRUCT_tag* areas,
                         uint32_t w0, uint32_t w1, const Set* sets, int32_t table_sel,
                         int32_t index, const uint32_t* input, const OmvoPlaneOut& out,
                         int32_t pos);

} // namespace hl::genB
