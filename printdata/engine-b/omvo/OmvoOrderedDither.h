// The ordered dither of one monochrome-photo plane over the band areas: each pixel's code the
// largest whose threshold its matrix value lies below (big over medium over small). Two roads
// with the same dots and stores: cell by cell, and, in an area that reads one set (not a
// transition), eight cells at a time with 256-bit integer vectors, where the processor has them
// and the matrix size is a power of two.
#pragma once

#include "engine-b/omvo/OmvoBandParts.h"

#include <cstdint>

namespace hl::genB {

// What the ordered dither reads of a band record, with the record's core form.
template <OmvoCoreForm F>
struct OmvoDitherBand {
    int32_t wrap; // mask width x height - 1
    const int16_t* dither_mask;
    const OMVO_AREA_STRUCT_tag* h_area; // the page's areas, which a transition blends over
    uint32_t px_count;
    int32_t out_shift;

    template <typename Ht>
    static OmvoDitherBand of(const Ht& ht) {
        return {ht.dm.width * ht.dm.height - 1, ht.dither_mask, ht.h_area, ht.px_count,
                ht.out_shift};
    }
};
template <OmvoCoreForm F>
inline constexpr OmvoCoreForm kOmvoCoreForm<OmvoDitherBand<F>> = F;

// Arguments as omvo_ink_halftone_2bit and its kin (OmvoBandParts.h): `Set` one set of the
// colour's tables (OMVO_SMB_STRUCT_tag[256] or int32_t[256] for gray cells, OMVO_SMB_STRUCT_tag
// [65535] for direct cells). The words' pixel positions are those of kern::pixel_shift<Bits>, as
// `out`'s dot masks hold them. Without Blocks, cell by cell throughout (the road the blocks are
// compared with). Built for generation B's form at both bits per dot and for the unblended rows
// (kOmvoFormPlainRows) at two, and for those rows' stores with the blend
// (kOmvoFormPlainRowsBlend) at one.
template <int Bits, bool Direct, bool Blocks, typename Set, OmvoCoreForm F>
void omvo_ordered_dither_band(const OmvoDitherBand<F>& band, const OMVO_AREA_STRUCT_tag* areas,
                              uint32_t w0, uint32_t w1, const Set* sets, int32_t table_sel,
                              int32_t index, const uint32_t* input, const OmvoPlaneOut& out,
                              int32_t pos);
// The same on a record `ht` in its core form.
template <int Bits, bool Direct, bool Blocks, typename Ht, typename Set>
void omvo_ordered_dither(const Ht* ht, const OMVO_AREA_STRUCT_tag* areas, uint32_t w0,
                         uint32_t w1, const Set* sets, int32_t table_sel, int32_t index,
                         const uint32_t* input, const OmvoPlaneOut& out, int32_t pos) {
    constexpr OmvoCoreForm kForm = kOmvoCoreForm<Ht>;
    omvo_ordered_dither_band<Bits, Direct, Blocks, Set, kForm>(
        OmvoDitherBand<kForm>::of(*ht), areas, w0, w1, sets, table_sel, index, input, out, pos);
}

} // namespace hl::genB
