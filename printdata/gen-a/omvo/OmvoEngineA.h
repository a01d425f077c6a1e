// Generation A's monochrome-photo halftone engine: the handle operations on its object
// (OmvoHtState.h), the resource plan that fills it, and the halftone-data export and import.
//
// The engine is reached only through the engine API (colour mode 7 of the colour management):
// the job road of this generation passes no tone parameters, so a caller that sets the engine
// up itself hands it the tone LUT record below. The kernels are a separate module installed
// with OmvoSetKernelsA; none installed, every band answers kStatusBadArgument.
//
// Every entry answers an engine status of common/Status.h (0, 257 to 260, 512, 768).
#pragma once

#include "engine-b/EngineTypes.h"
#include "gen-a/halftone/HtDataA.h"
#include "gen-a/omvo/OmvoHtState.h"

#include <cstddef>
#include <cstdint>

namespace hl::genA {

using pd::HT_INFO;

inline constexpr int32_t OMVO_DSDID_CONFIG_RCNUM = genB::OMVO_DSDID_CONFIG_RCNUM;
inline constexpr int32_t OMVO_V_SIZE_MAX = genB::OMVO_V_SIZE_MAX;

// The part of the colour management's tone LUT record the halftone reads: what its LUT-id row
// names, the tone LUT (256 levels of `ink_num` inks, ink columns in the order of `ink_codes`),
// the per-ink level tables and the ink-calibration selectors.
struct OMVO_LUT_STRUCT_tag {
    int32_t smb_rc;           // the first resource of the plan (dot sizes)
    int32_t dither_rc;        // -1: the dot mode's default
    int32_t dither_offset_rc; // -1: none
    int32_t tone_kind;        // 2: the dot-size tables are remapped by the level tables
    int32_t ink_calib_rc;     // the new ink-id resource, 0 or below: none
    int32_t ink_num;          // 8 or 10
    int32_t curve_word0;      // the first word of the curve block
    uint16_t tone_lut[256 * kOmvoMaxPlanes];   // level-major, ink_num columns a level
    uint16_t level_table[kOmvoMaxPlanes][256]; // x 16 into the level remap input
    OMVO_SMB_ID_RC_INFO_STRCT_tag ink_calib;   // the configuration's selectors
    // What the LUT resource gives besides: the ink-duty words (word 13 scales the ink limit),
    // the tone block's levels, gamma and ink-limit entry, its level positions (-999 unused) and
    // ink codes (255 unused); `ink_limit` is the entry of the ink-limit index among the full
    // scales OMVO_MAX_VALUE_IN_LUT (another index: kStatusBadResource).
    int32_t ink_duty[26];
    int32_t level_num;
    int32_t target_gamma;
    int32_t tone_byte11;
    int32_t ink_limit_index;
    int32_t ink_limit; // the entry's value
    int32_t color_count;
    int32_t level_pos[256];
    int32_t ink_codes[kOmvoMaxPlanes];
    // The colour-tone block ("ctcn"): its inks and count, its kind (4: the rest is read), the
    // rate unit (1 per cent, 2 per mille), its ink codes, the three ranges, and by ink code the
    // four tone positions and six increase and decrease rates.
    int32_t ctcn_inks, ctcn_count, ctcn_kind, rate_unit;
    int32_t ctcn_codes[kOmvoMaxPlanes];
    genB::OMVO_RANGE_STRUCT_tag tone_range[3];
    int32_t tone_pos[16][4];
    int32_t tone_rate[16][6];
};

// --- Colour management parts -------------------------------------------------------------------

// The tone LUT resource ("5000" or "5100" at byte 16, a directory of tagged blocks): the
// "inkd", "omvo" and "ctcn" blocks into `lut`; other blocks are skipped. kStatusBadResource for another
// version, a block outside the resource or without its tag, or values out of range.
int32_t omvo_cm_set_lut(const uint8_t* res, size_t len, OMVO_LUT_STRUCT_tag* lut);

// The ink-calibration set-up from the option list: the duty factor (option 768, 1,024 without
// it, 128 .. 8,192 else kStatusBadArgument), the job's calibration record (option 560: one
// 256-entry row per ink of the output type into `ink_table`, calibration kind 2; a code without
// a row kStatusBadArgument, rows or pairs outside the record kStatusBadResource) and the
// colour-identification values (option 514: calibration kind 1 when any is not 0).
struct OmvoCmCalib {
    int32_t duty;
    int32_t calib_kind;
    uint16_t ink_table[kOmvoMaxPlanes][256];
};
int32_t omvo_ic_new(const pd::CMM_OPTION_LIST* options, int32_t o_type, OmvoCmCalib* calib,
                    OMVO_SMB_ID_RC_INFO_STRCT_tag* info);

// The ink limit: while the level whose inks sum highest exceeds ink-duty word 13 / 255 x
// `ink_limit`, the light and dark inks of codes 1, 4 (2, 5) and 3 are scaled down over every
// level the tone block has, until a pass changes nothing. An ink whose amount at that level is
// 0 takes no share. kStatusBadResource when it has not settled after `passes` passes.
int32_t omvo_limit_ink_duty(OMVO_LUT_STRUCT_tag* lut, int32_t passes = 4096);

// The band kernels by bits per dot (1, 2), dot mode (0 .. 3) and plane count (8, 10); a null
// entry answers kStatusBadArgument.
using OmvoKernelA = int32_t (*)(OMVO_HT_STRUCT_tag* ht);
struct OmvoKernelsA {
    OmvoKernelA one_bit[2][2]; // [dot mode 1x1, 2x1][8, 10 planes]
    OmvoKernelA two_bit[4][2]; // [dot mode][8, 10 planes]
};
// Installs the kernels (null: none).
void OmvoSetKernelsA(const OmvoKernelsA* kernels);

// --- The colour management object ------------------------------------------------------------

// The monochrome-photo colour management of one job (colour mode 7): the LUT-ID table's choice,
// the tone LUT shaped by the nine tone parameters, the colour tone and the ink limit, and the
// ink calibration for the halftone. One zero-filled block of the handle memory manager. The
// LUT-ID fields are those the engine-B reader fills (engine-b/omvo/OmvoLutIdText.h).
struct OMVO_CMM_STRUCT_tag {
    int32_t lut_id_version;
    int32_t media, color_mode, sub_type;           // CMM_INFO
    int32_t ht_type, h_res, v_res, bit_per_dot;    // HT_INFO, matched against the rows
    int32_t input_type, o_type, h_size_max, v_size, h_conversion;
    int32_t lut_rc, ink_id_rc, smb_rc, dither_rc, vinfo_rc; // the row taken
    char halftone_names[12][33];
    char doctype_names[12][33];
    char media_names[256][33];
    int32_t halftone_count, doctype_count, media_count, media_base;
    int32_t column[genB::kLutIdColumns];
    int32_t row_values[genB::kLutIdColumns];
    char ink_set[16];
    char micro[16];
    int32_t step; // 1 LUT-ID table, 2 LUT, 3 done
    OMVO_LUT_STRUCT_tag lut; // OmvoCmGetLut's record
    OmvoCmCalib calib;       // duty factor, calibration kind, per-ink tables (16 x level)
    pd::OmvoToneParams tone;
    const pd::CMM_OPTION_LIST* option_list;
    double ramp[256];
    uint16_t tone_work[256 * kOmvoMaxPlanes];
    void* self_handle;
};

// kStatusBadResource unless `color_mode` is 7; kStatusBadArgument for null arguments or tone
// parameters, input type 0, an output type other than 9 and 16, output bits other than 1 and 2,
// or tone parameters out of range (nothing is left); the memory manager's codes. *next = 0.
int32_t OmvoCmNew(const pd::CMM_INFO* cmm, const HT_INFO* ht, const void* reserved,
                  int32_t* next, OMVO_CMM_STRUCT_tag** cm);
// Resource 0 (the LUT-ID table), then the LUT the row names; *next -1 once the tone LUT is
// finished. kStatusBadResource for a table or LUT the job cannot use, kStatusBadArgument for
// option values and tone points out of range.
int32_t OmvoCmSetResource(OMVO_CMM_STRUCT_tag* cm, const uint8_t* res, size_t len, int32_t* next);
// The LUT record for OmvoHalftoneNew; null for null.
OMVO_LUT_STRUCT_tag* OmvoCmGetLut(OMVO_CMM_STRUCT_tag* cm);
int32_t OmvoCmDelete(OMVO_CMM_STRUCT_tag* cm);
int32_t OmvoCmWorkSize(const OMVO_CMM_STRUCT_tag* cm);
// The tone curve of the nine parameters over the tone LUT, then the colour tone (tone x or y
// not 0) and the ink limit.
int32_t omvo_cm_translate_1d_lut(OMVO_CMM_STRUCT_tag* cm);

// --- Handle operations ----------------------------------------------------------------------

// `luts` holds the tone LUT record and a null (a second record: kStatusBadResource, nothing
// allocated). kStatusBadArgument for input type 0, an output type other than 9 and 16, output
// bits other than 1 and 2. *next is the first resource of the plan.
int32_t OmvoHalftoneNew(const HT_INFO* ht, void* const* luts, const void* reserved, int32_t* next,
                        OMVO_HT_STRUCT_tag** engine);
// One resource of the plan; *next is the resource wanted next (-1: the tables are finished).
int32_t omvo_halftone_set_reource(OMVO_HT_STRUCT_tag* ht, const uint8_t* res, size_t len,
                                  int32_t* next);
int32_t OmvoHalftone(OMVO_HT_STRUCT_tag* ht, const uint8_t* const* src, uint8_t* const* dst,
                     uint32_t out_stride, int32_t start_bit, uint32_t run_pixels, uint32_t run_x,
                     uint32_t in_lines, uint32_t line_no, int32_t reserved, void* reserved_ptr);
int32_t OmvoHalftoneDelete(OMVO_HT_STRUCT_tag* ht);
// The brightness-correction record of the engine's planes (its colour codes, identity rows)
// with the two caller parameters kept in it; a second call replaces it. kStatusBadArgument for
// a null engine or when no record can be built.
int32_t omvo_gmd_params_to_ht_handle(OMVO_HT_STRUCT_tag* ht, void* param1, void* param2);
int32_t OmvoHalftonePageEnd(OMVO_HT_STRUCT_tag* ht);
int32_t OmvoHalftoneLock(OMVO_HT_STRUCT_tag* ht);
int32_t omvo_unlock_all_work_mem(OMVO_HT_STRUCT_tag* ht);
int32_t omvo_free_all_work_mem(OMVO_HT_STRUCT_tag* ht);
int32_t OmvoHalftoneWorkSize(const OMVO_HT_STRUCT_tag* ht);

// --- Set-up parts ----------------------------------------------------------------------------

// The dot mode of the resolutions: 0 equal, 1 H = 2V, 2 H = 4V, 3 V = 2H, else 4.
OMVO_MODE_ENUM_tag omvo_get_mode(int32_t h_res, int32_t v_res);
// The page set-up of an imported engine (after the band buffers exist).
int32_t omvo_set_data_from_other_param(OMVO_HT_STRUCT_tag* ht, int32_t h_res, int32_t v_res,
                                       int32_t h_conversion, int32_t v_conversion,
                                       int32_t h_size_max, int32_t ht_type, int32_t input_type);
// The rebuild of the 256-level tables before every band.
int32_t omvo_rebuild_smb(OMVO_HT_STRUCT_tag* ht);
int32_t omvo_lut_1d_allocate_memory(OMVO_HT_STRUCT_tag* ht);
int32_t omvo_dither_matrix_allocate_memory(OMVO_HT_STRUCT_tag* ht, int32_t width, int32_t height);
int32_t omvo_buffer_allocate_memory(OMVO_HT_STRUCT_tag* ht, int32_t width);
void omvo_set_color_adapted_thresh(int32_t dot_mode, int32_t bits, int32_t* thresh);
void omvo_init_border_info_struct(OMVO_HT_STRUCT_tag* ht);
void omvo_init_v_border_info_struct(OMVO_V_BORDER_INFO_STRUCT_tag* v);
// A 512-level table through a 256-entry 16-bit level conversion (odd levels the mean of two
// entries; the table at conversion / 128 with the fraction in 1/128; above 65,279 level 510;
// level 511 copies level 510).
void omvo_remap_smb_tbl(const OMVO_SMB_STRUCT_tag* in, const int32_t* conv,
                        OMVO_SMB_STRUCT_tag* out);
// A 512-level table re-weighed by new dot values (small, medium, big; 128 the nominal): each
// level takes the table where the old total ink weight (`weights` x rate) reaches the level's
// new one (`weights` x rate x (value + 128) / 256), interpolated in quarter steps; the ink-id
// correction and the import of measured values share it. kStatusBadResource for totals that fall
// or overflow.
int32_t omvo_reweigh_smb_tbl(const OMVO_SMB_STRUCT_tag* table, OMVO_SMB_STRUCT_tag weights,
                             OMVO_SMB_STRUCT_tag values, OMVO_SMB_STRUCT_tag* out);
// Plane algorithms at the end of the plan and at every page set-up.
int32_t omvo_set_color_ht_type(OMVO_HT_STRUCT_tag* ht);
// The 65,535-level tables of every slot from the set in use (row 1), the entries past the
// expansion holding level 511; made cumulative with two bits per dot, and with one bit for a
// slot of two sizes (`multi_size`: of two or three).
void omvo_expand_direct_tables(OMVO_HT_STRUCT_tag* ht, bool multi_size);

// --- Utilities -------------------------------------------------------------------------------

// 8 for output type 9, 10 for 16, -1 otherwise.
int32_t omvo_get_ink_num(int32_t o_type);
// The brightness-correction colour codes of the output type's planes; kStatusBadArgument for a
// null list or another type.
int32_t omvo_set_brs_color_order(int32_t* codes, int32_t o_type);
// Index of `code` in a 16-entry code list, or -1.
int32_t omvo_get_ink_index(const int32_t* codes, int32_t code);
inline int32_t omvo_align2_size(int32_t n) {
    return (n + 1) & ~1;
}

// --- Halftone-data block (the block and its reader: gen-a/halftone/HtDataA.h) ---------------

// The export of a set-up engine: the block (in the engine's work slot, valid until the engine
// is deleted), or null with *size 0. The tables go out as read; after the configuration (of
// version 2) and ink-id steps each carries the configuration's channel lists of its ink as
// patch selections and the ink-id record of its colour as rates, so that an import with the
// channels' measured values corrects them as the ink-id step does. Tables corrected without
// them (a configuration of version 1 keeps no channel lists, an engine made from a block keeps
// none) export nothing.
const void* OmvoGetHtData(OMVO_HT_STRUCT_tag* ht, uint32_t* size);
// An engine from an imported block; everything is released on failure.
// `measured` (`measured_len` bytes, null for none) are the job's measured patch values.
int32_t OmvoInitFromHtData(OMVO_HT_STRUCT_tag** engine, const SlutData* data,
                           const uint8_t* measured, size_t measured_len);
int32_t omvo_set_data_from_e3data(OMVO_HT_STRUCT_tag* ht, const SlutData* data,
                                  const uint8_t* measured, size_t measured_len);
// The band buffers for `h_size_max`, then omvo_set_data_from_other_param.
int32_t OmvoSetRRhHtData(OMVO_HT_STRUCT_tag* ht, int32_t h_res, int32_t v_res, int32_t h_conversion,
                         int32_t v_conversion, int32_t h_size_max, int32_t ht_type,
                         int32_t input_type);

} // namespace hl::genA
