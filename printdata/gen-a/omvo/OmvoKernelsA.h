// The monochrome-photo band kernels of generation A: twelve modules, by bits per dot (one bit:
// `2i`, two bits: `4i`), dot mode and plane count (8 or 10), each taking the halftone object with
// the band stored in it by the band entry. The two-bit modules run the band driver of
// engine-b/omvo (OmvoBandDriver.h) on this generation's record with its trait:
//
// - the dot-size rows are read as they are, never blended: the leading border, the leading
//   transition and the trailing border read row 0, the body and the trailing transition the
//   band line's row (0 border, 1 normal, 2 transition, by the vertical bounds `v_border.c`); the
//   start cell reads the line's row in every area;
// - output words go out line 1 first (a one-line band keeps line 0's codes), and the pixel after
//   an odd band end is cleared;
// - the planes are screened 0 to 7, each by its method `algo`: 1 ordered dither, 0 error
//   diffusion by the cell rules of the module's dot mode (OmvoCellRules.h: generation B's
//   tables of dot modes 1x1, 2x1 and 4x1), which draws one word of the object's MPS generator
//   per call, empty bands included, and steps its pool with x17 - 1 (x9 - 1 in the small-dot
//   pass); the medium-dot pass diffuses in the plane's `err_b` row (ebuf_row1), the small-dot
//   pass in its `err_a` row (ebuf_row0); a call stores its passes' pending values at its last
//   cell's columns, and a call without cells leaves the rows as they are;
// - the modules of dot mode 1x2 are those of dot mode 1x1 under their own names;
// - ten-plane modules clear planes 8 and 9 over the band's bytes; ink-direct input is 8 or 10
//   unsigned 16-bit inks a pixel (`input_kind` 9 or 10), a level of 65,535 read as 65,534;
// - no error-row upkeep between bands (the page end clears them).
//
// The one-bit modules (dot modes 1x1 and 2x1) run the same driver at one bit per dot and screen
// each plane by its method `algo` (OmvoGenA::screen): 0 error diffusion, 1 ordered dither, 2
// dither then diffusion. RGB input reads row 0 of the plane's `one_bit_thresh` in every area
// (dither then diffusion: row 0 the amount, row 1 the dither threshold); ink-direct input reads
// the `b` entries of the plane's 65,535-level rows, blended across the transitions, for error
// diffusion and ordered dither, and the `s` (amount) and `m` (dither threshold) entries of the
// area's row, unblended, for dither then diffusion. Every diffused plane draws one word of the
// object's generator a call, also for a band without cells, and keeps its error in `ebuf_row0`.
// The start cell is dithered on row 0 of `one_bit_thresh` whatever the plane's method.
//
// Results: kStatusOk; kStatusBadArgument for a line at or beyond the last vertical bound, for a
// plane method the module lacks (two bits: other than 0 and 1; one bit: other than 0, 1 and 2;
// checked before any plane is screened or any word drawn); kStatusBadResource for a band
// outside the line's areas, a dither mask without its two guard cells, RGB input without an
// input-step row, and ink-direct input that does not start at column 0 with an even dot count
// and an even first dot. Output is written only on kStatusOk.
#pragma once

#include "engine-b/omvo/OmvoBandDriver.h"
#include "gen-a/omvo/OmvoEngineA.h"
#include "gen-a/omvo/OmvoHtState.h"

#include <cstdint>

namespace hl::genB {
// The record of generation A reads its rows unblended (OmvoBandParts.h); its one-bit methods
// blend them (OmvoOneBitBand).
template <>
inline constexpr OmvoCoreForm kOmvoCoreForm<genA::OMVO_HT_STRUCT_tag> = kOmvoFormPlainRows;
} // namespace hl::genB

namespace hl::genA {

// The ink-direct input stage: the band's cells of ink plane p into ink_buf.plane[p], two words a
// cell (line 0, line 1), the left column in the high 16 bits; value j of a pixel goes to plane
// 0, 4, 1, 5, 2, 3, 6, 7, 8, 9 for j = 0 to 9 (planes without a buffer are passed over). With
// `expand_mask` 0 a cell takes two pixels, else one pixel twice, the input moving on by the
// input-step row. Sets the edge flags to all ones. kStatusBadResource, nothing written, unless
// `px_offset` is 0, `px_count` even, `input_kind` 9 or 10 and `expand_mask` has a step row.
int32_t omvo_input_ink_direct(OMVO_HT_STRUCT_tag* ht);

// What the one-bit methods read of the record, in their form: the stores of the unblended rows
// (line 1 first, the pixel after an odd end cleared) with the blend across the transitions.
using OmvoOneBitBand = genB::OmvoCoreBand<genB::kOmvoFormPlainRowsBlend>;

// The cell rules of generation A's error diffusion by bits per dot and dot mode: at two bits per
// dot generation B's tables (the 1x2 modules run the 1x1 module, so its tables); at one bit per
// dot those of the two-bit dot mode 1x1 and of the one-bit dot mode 2x1 (its single-dot cells
// end at a sum of 575); null where the modules have no error diffusion.
template <int Bits, OMVO_MODE_ENUM_tag Mode>
inline constexpr const genB::OmvoModeRules* kOmvoRulesA =
    Bits == 1 ? (Mode == genB::OMVO_D_MODE1x1   ? &genB::kOmvoRules1x1
                 : Mode == genB::OMVO_D_MODE2x1 ? &genB::kOmvoRules2x1OneBit
                                                : nullptr)
    : Bits != 2                    ? nullptr
    : Mode == genB::OMVO_D_MODE2x1 ? &genB::kOmvoRules2x1
    : Mode == genB::OMVO_D_MODE4x1 ? &genB::kOmvoRules4x1
                                   : &genB::kOmvoRules1x1;
// The rules of dither then diffusion (one bit per dot): at dot mode 2x1 the two-bit tables,
// whose single-dot cells reach 576.
template <OMVO_MODE_ENUM_tag Mode>
inline constexpr const genB::OmvoModeRules* kOmvoDitherEdRulesA =
    Mode == genB::OMVO_D_MODE1x1 ? &genB::kOmvoRules1x1 : &genB::kOmvoRules2x1;

// Generation A's trait on the band driver.
struct OmvoGenA {
    using Record = OMVO_HT_STRUCT_tag;
    static uint32_t draw(Record* ht) { return pd::get_mps_rand_int32(&ht->rand); }
    template <typename Draw>
    using Pool = genB::omvo_ed::OmvoSeedPool<Draw>;
    template <int Bits, OMVO_MODE_ENUM_tag Mode>
    static constexpr const genB::OmvoModeRules* kRules = kOmvoRulesA<Bits, Mode>;
    static constexpr genB::OmvoDriverOptions kDriver{.error_upkeep = false,
                                                     .check_mask_guard = true,
                                                     .start_cell_rgb_only = true,
                                                     .ten_ink_input = true,
                                                     .small_pass_in_first_row = true};
    static constexpr int32_t kPlaneOrder[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    static bool diffuses(const Record* ht, int32_t p) { return ht->algo[p] == OMVO_HT_ALGO_ED; }
    // Every screened plane's method is one the modules of `Bits` per dot have (diffusion and
    // dither; at one bit per dot also dither then diffusion), so no method is looked up outside
    // the module's tables.
    template <int Bits>
    static bool algosValid(const Record* ht) {
        constexpr int32_t kLast = Bits == 1 ? OMVO_HT_ALGO_DITHER_ED : OMVO_HT_ALGO_DITHER;
        for (int32_t p = 0; p < 8; ++p) {
            if (ht->algo[p] < OMVO_HT_ALGO_ED || ht->algo[p] > kLast) {
                return false;
            }
        }
        return true;
    }
    // One plane of a one-bit module by its method.
    template <int Bits, OMVO_MODE_ENUM_tag Mode>
        requires(Bits == 1)
    static void screen(const genB::OmvoPlaneCall<Record>& call);
    static int32_t inkDirect(Record* ht) { return omvo_input_ink_direct(ht); }
};

int32_t omvo_2i_D_MODE1x1_COLOR_8(OMVO_HT_STRUCT_tag* ht);
int32_t omvo_2i_D_MODE1x1_COLOR_10(OMVO_HT_STRUCT_tag* ht);
int32_t omvo_2i_D_MODE2x1_COLOR_8(OMVO_HT_STRUCT_tag* ht);
int32_t omvo_2i_D_MODE2x1_COLOR_10(OMVO_HT_STRUCT_tag* ht);
int32_t omvo_4i_D_MODE1x1_COLOR_8(OMVO_HT_STRUCT_tag* ht);
int32_t omvo_4i_D_MODE1x1_COLOR_10(OMVO_HT_STRUCT_tag* ht);
int32_t omvo_4i_D_MODE2x1_COLOR_8(OMVO_HT_STRUCT_tag* ht);
int32_t omvo_4i_D_MODE2x1_COLOR_10(OMVO_HT_STRUCT_tag* ht);
int32_t omvo_4i_D_MODE4x1_COLOR_8(OMVO_HT_STRUCT_tag* ht);
int32_t omvo_4i_D_MODE4x1_COLOR_10(OMVO_HT_STRUCT_tag* ht);
int32_t omvo_4i_D_MODE1x2_COLOR_8(OMVO_HT_STRUCT_tag* ht);
int32_t omvo_4i_D_MODE1x2_COLOR_10(OMVO_HT_STRUCT_tag* ht);

// The twelve modules for the engine's band call (OmvoSetKernelsA).
extern const OmvoKernelsA kOmvoKernelsA;

} // namespace hl::genA
