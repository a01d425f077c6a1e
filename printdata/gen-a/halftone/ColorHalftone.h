// The colour halftone engine of generation A: the engine object and its handle operations, which
// the engine front reaches for halftone kind 1 (HalftoneNew, HalftoneSetResource_main, Halftone,
// HalftonePageEnd, the delete and the work size).
//
// One engine is one zero-filled block of the handle memory manager (HT_STRUCT_tag), locked while
// it lives, with its working state COLOR_HT_STRUCT_tag (gen-a/kernels/ColorHtState.h) and its
// large buffers in 20 work slots. It is made from the halftone parameters and one or two LUT
// records of the colour management, then pulls its resources by number: the LUT record's
// `ht_id` (the LUT step), the dither matrix with the dot-size tables, and the dither offsets
// when the LUT record names them; -1 ends the pull. Bands are then halftoned one or two lines at
// a time by the kernel module for the engine's bits per dot, dot mode and plane count.
//
// Results are the engine codes of common/Status.h: 0; kStatusAllocFailed, kStatusLockFailed,
// kStatusUnlockFailed, kStatusFreeFailed; kStatusBadArgument for a parameter or combination the
// engine refuses; kStatusBadResource for a resource or table that breaks its format or does not
// fit the engine's settings; a kernel module's own code.
#pragma once

#include "common/Status.h"
#include "common/WorkMem.h"
#include "engine-b/EngineTypes.h"
#include "engine-b/halftone/BandPlanes.h"
#include "engine-b/colour/ColorConversion.h"
#include "gen-a/kernels/ColorHtState.h"

#include <cstddef>
#include <cstdint>

namespace hl::genA {

using pd::HT_INFO;
using genB::LUT_STRUCT;
using pd::WORK_STRUCT_tag;

// Engine kinds (`ht_kind`): two bits per dot, one bit per dot.
inline constexpr int32_t kHtKindTwoBit = 7;
inline constexpr int32_t kHtKindOneBit = 8;

inline constexpr int32_t kHtWorkSlots = 20;
// Work slots.
inline constexpr int32_t COLOR_WORK_COLOR_HT_STRUCT = 0;
inline constexpr int32_t COLOR_WORK_LUT = 1;
inline constexpr int32_t COLOR_WORK_ERROR_BUFFER = 2;
inline constexpr int32_t COLOR_WORK_DITHER_MASK = 3;
inline constexpr int32_t COLOR_INK_BUFFER = 4;
inline constexpr int32_t COLOR_WORK_ITF_DATA = 5;

// The kinds of the resource plan's steps.
enum class HtResourceStep : int32_t {
    Lut = 1,              // the LUT record's ht_id: packed LUTs, buffers, thresholds
    DitherAndDotSize = 3, // the dither matrix, then the dot-size tables
    DitherOffset = 4,     // the dither offsets
    End = 9,
};

// One entry of the resource plan: the step and the resource it loads (-1 none).
struct HtResourcePlan {
    HtResourceStep kind;
    int32_t number;
};

// The engine object.
struct HT_STRUCT_tag {
    HT_INFO ht_info;
    LUT_STRUCT lut[2]; // lut[1] only with two records, or the rebuilt lut[0] after the LUT step
    WORK_STRUCT_tag work[kHtWorkSlots];
    COLOR_HT_STRUCT_tag* color_ht; // = work[COLOR_WORK_COLOR_HT_STRUCT].address
    int32_t lut_num;               // 1 or 2
    int32_t rc_step;               // the plan entry the next resource serves
    int32_t ht_kind;               // kHtKindTwoBit, kHtKindOneBit
    void* self_handle;
    HtResourcePlan rc_table[9];
    // The four input rows the kernels read for the running band (`color_ht->in_lines`).
    const uint8_t* band_lines[4];
};

// Makes the engine from the halftone parameters and the LUT records `luts` [0] and `luts` [1]
// (the second may be null); *next is the first LUT record's ht_id. kStatusBadArgument for a null
// argument or bits per dot other than 1 and 2; kStatusBadResource when the LUT record names no
// dither matrix and the dot mode has no default one; memory codes. Nothing is left allocated on
// failure (*engine is null then).
int32_t color_halftone_new(const HT_INFO* ht, LUT_STRUCT* const* luts, int32_t* next,
                           HT_STRUCT_tag** engine);
// One step of the resource pull with the contents of the resource the previous call asked for;
// *next is the resource wanted next, -1 when set-up is complete (the plane algorithms are then
// chosen).
int32_t color_halftone_set_resouce(HT_STRUCT_tag* ht, const uint8_t* res, size_t len,
                                   int32_t* next);

// The plane count and the planes' colour codes (in plane order) of an output type: 0 (1 ink),
// 1 (4), 9 (8) or 16 (10), else kStatusBadArgument.
int32_t get_ink_num(int32_t o_type, int32_t* ink_num, int32_t* ink_code);
// Each plane's algorithm (COLOR_HT_ALGO_TYPE_ENUM_tag) by output type, halftone type (1 or 3)
// and sub-type (1, or the sub-type 0 table for any other value); one-bit output with dot-size
// kind 5 and halftone type 1 takes dither then diffusion where the plane's table has two sizes.
// kStatusBadArgument for another output type or halftone type.
int32_t set_color_ht_algo_type(int32_t bits, int32_t o_type, int32_t ht_type, int32_t sub_type,
                               int32_t ink_num, const int32_t* smb_size_num, int32_t smb_kind,
                               int32_t* algo);
// The LUT record `lut` [index] resampled onto the 64-point grid and packed into `lut_3d`
// [index]; kStatusBadResource when its channel count does not fit the output type.
int32_t color_rebuild_lut_3d(HT_STRUCT_tag* ht, int32_t index);
// The border records: `h_border` zeroed; blend and zone bounds {0, 0, 0, V_SIZE_MAX x 3}.
void init_border_info_struct(COLOR_HT_STRUCT_tag* st);
void init_v_border_info_struct(V_BORDER_INFO_STRUCT_tag* border);

// --- The handle operations ---------------------------------------------------------------------
// `engine` is an HT_STRUCT_tag; the signatures are those of genB::HtEngineOps.

// color_halftone_new with `luts` two LUT_STRUCT pointers (the second may be null); `reserved`
// is not read.
int32_t Refine_HalftoneNew(const HT_INFO* ht, void* const* luts, const void* reserved,
                           int32_t* next, void** engine);
// One resource (already expanded) for an engine of kind 7 or 8 (another kind: 0, *next
// untouched); after the LUT step the engine starts its first page fresh.
int32_t Refine_HalftoneSetResource(void* engine, const uint8_t* data, size_t length, int32_t* next);
// One band: `src` four input row pointers (rows 0 and 1 used, and 2 and 3 with two LUTs), `dst`
// two output row pointers (planes one after another, `out_line_bytes` each), the first pixel at
// `bit_offset` in the first output byte, `pixels` from column `start_x`, `lines` input rows (1
// or 2) of line `line_no`. The band is checked whole (kStatusBadArgument) before anything is
// written; an engine of kind 10 or 11 answers 0 doing nothing.
int32_t Refine_Halftone(void* engine, const uint8_t* const* src, uint8_t* const* dst,
                        uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                        uint32_t start_x, uint32_t lines, uint32_t line_no, int32_t reserved,
                        void* reserved_ptr);
// The same band's ordered step: the checks, the start cell, the conversion and the random words
// of its planes, whose runs it leaves in `planes` (engine-b/halftone/BandPlanes.h: the diffused
// planes carry error rows) with the same dots and state as Refine_Halftone. A module without the
// split form runs the whole band and leaves no plane; on failure none is left.
int32_t Refine_HalftoneSplit(void* engine, const uint8_t* const* src, uint8_t* const* dst,
                             uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                             uint32_t start_x, uint32_t lines, uint32_t line_no,
                             genB::HtBandPlanes& planes);
// Page end: the error rows cleared, the random generator re-seeded, no previous line.
// kStatusBadArgument for a null engine or one without working state.
int32_t Refine_HalftonePageEnd(void* engine);
// Releases the brightness-correction record, the work slots and the object, as much as it can;
// the first failure. 0 for null.
int32_t Refine_HalftoneDelete(void* engine);
// Bytes the engine holds in its work slots; 0 for null.
int32_t Refine_HalftoneWorkSize(void* engine);
// Re-shapes the engine for a page geometry: dot mode of the two resolutions, repeat code, width,
// halftone type and sub-type, input type. kStatusBadArgument without an engine or working state.
int32_t RefSetRRhHtData(void* engine, int32_t h_res, int32_t v_res, int32_t h_repeat,
                        int32_t unused, uint32_t width, int32_t ht_type, int32_t ht_sub_type,
                        int32_t input_type);

} // namespace hl::genA
