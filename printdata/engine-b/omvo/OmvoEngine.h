// The monochrome-photo engine of generation B: its colour-management (CM) record, which builds a
// 256-level tone table for eight inks from resources and the operator's tone parameters, and its
// halftone record, which holds the dot-size tables, the dither matrix and the generator the
// kernels run on. The handle layer (engine-b/EngineHandles.h) reaches it at colour mode 7.
//
// Both records are single zero-filled blocks of the handle memory manager. Every entry point
// answers an engine status of common/Status.h (0, 257 to 260, 512, 768, 992, 993).
//
// The kernels are a separate module: the band call checks its arguments and then runs the
// installed kernel, generation B's (OmvoBandDriver.h) unless OmvoSetKernels put others in
// (none installed: every band answers kStatusBadArgument).
#pragma once

#include "common/Mt19937.h"
#include "common/Status.h"
#include "common/WorkMem.h"
#include "engine-b/EngineHandles.h"
#include "engine-b/EngineTypes.h"
#include "engine-b/colour/ColorConversion.h"
#include "engine-b/halftone/DotSizeCalib.h"
#include "engine-b/halftone/DotSizeLayout.h"
#include "engine-b/halftone/InkId.h"

#include <cstddef>
#include <cstdint>

namespace hl::genB {

// --- Records shared with the job front ends ---------------------------------------------------

// The tone parameters (OmvoToneParams) are in common/EngineRecords.h, their default
// (kOmvoDefaultTone) in engine-b/EngineTypes.h.

// Tags of the CMM_INFO option list the engine reads.
// The same tags as the colour engine's and the halftone tool's.
inline constexpr int32_t OMVO_INK_ID = kTagInkIds;                // "CW:" ink-ID strings
inline constexpr int32_t OMVO_CCT_SMBIDX_ID = kTagDotSizeIndex;   // dot-size ids (new ink-ID)
inline constexpr int32_t OMVO_DUTY_FACTOR = kTagDutyControl;      // duty scale, 1,024 = unity

// --- Constants --------------------------------------------------------------------------------

inline constexpr int32_t OMVO_RADIUS = 75;
inline constexpr int32_t OMVO_BRIGHTNESS_MIN = -25, OMVO_BRIGHTNESS_MAX = 25;
inline constexpr int32_t OMVO_CONTRAST_MIN = -25, OMVO_CONTRAST_MAX = 25;
inline constexpr int32_t OMVO_SHADOW_TONALITY_MIN = -25, OMVO_SHADOW_TONALITY_MAX = 25;
inline constexpr int32_t OMVO_HIGHLIGHT_TONALITY_MIN = -25, OMVO_HIGHLIGHT_TONALITY_MAX = 25;
inline constexpr int32_t OMVO_MAX_OPTICAL_DENSITY_MIN = -50, OMVO_MAX_OPTICAL_DENSITY_MAX = 0;
inline constexpr int32_t OMVO_V_SIZE_MAX = 2147483646;
inline constexpr int32_t OMVO_LUT_ID = 990;              // IC standard-id text
inline constexpr int32_t OMVO_DSDID_CONFIG_RCNUM = 991;  // dot-size id configuration
// input_kind of direct ink input (eight 16-bit inks a pixel); any other kind is RGB.
inline constexpr int32_t OMVO_INPUT_DIRECT = 9;
inline constexpr int32_t OMVO_FULL_SCALE = 4080;         // dot-share full scale (255 x 16)
// The kind tags are those of the colour engine's dot-size, configuration and rate resources.
inline constexpr const auto& OMVO_SMB_TAG = kSmbTag;
inline constexpr const auto& OMVO_CONFIG_RC_ID = kCalibConfigTag;
inline constexpr const auto& OMVO_CODE = kRateTag;
inline constexpr int32_t OMVO_MAX_VALUE_IN_LUT[4] = {4080, 4095, 255, 65280};
// Ink codes of output type 9 in plane order.
inline constexpr int32_t kOmvoInkCodes[8] = {1, 4, 2, 5, 3, 0, 7, 11};
// The ink code of each of the eight colour slots of the dot-size tables.
inline constexpr int32_t kOmvoSlotCode[8] = {0, 1, 2, 3, 4, 5, 7, 11};

// Work-memory slots of the halftone record (slots 7 to 19 stay empty).
inline constexpr int32_t OMVO_WORK_ERROR_BUFFER = 0;
inline constexpr int32_t OMVO_WORK_DITHER_MASK = 1;
inline constexpr int32_t OMVO_WORK_INK_BUFFER = 2;
inline constexpr int32_t OMVO_WORK_LUT = 3;
inline constexpr int32_t OMVO_WORK_ITF_DATA = 4;
inline constexpr int32_t OMVO_WORK_ITF_BUFFER = 5;
inline constexpr int32_t OMVO_WORK_ITF_DITHER_MASK = 6;
inline constexpr int32_t kOmvoWorkSlots = 20;

// Dot modes.
enum OMVO_MODE_ENUM_tag : int32_t {
    OMVO_D_MODE1x1 = 0,
    OMVO_D_MODE2x1 = 1,
    OMVO_D_MODE4x1 = 2,
    OMVO_D_MODE1x2 = 3,
    OMVO_D_MODE_OTHER = 4,
};

// The CM resource chain. The step advances only when its resource was taken.
enum class OmvoCmStep : int32_t {
    kStart = 0,
    kLutIdText = 1,  // resource 0
    kLut = 2,        // lut_rc
    kIcStdId = 3,    // 990
    kDotSize = 4,    // smb_rc
    kInkIdCurve = 5, // ink_id_rc
    kDone = -999,
};

// The halftone resource chain. The step advances when its resource is met, before it is read:
// a failing step leaves the record one step on.
enum class OmvoHtStep : int32_t {
    kDotSize = 0,     // smb_rc
    kDither = 1,      // dither_rc (or 701 + dot mode)
    kDsdidConfig = 2, // 991
    kNewInkId = 3,    // ink_id_rc
};

// --- CM record --------------------------------------------------------------------------------

struct OMVO_SMB_STRUCT_tag {
    int32_t s, m, b;
};
struct OMVO_HV_STRUCT_tag {
    int32_t h, v;
};
struct OMVO_RANGE_STRUCT_tag {
    int32_t min, max;
};

struct OMVO_LUT_STRUCT_tag {
    int32_t resource_type;
    int32_t model;
    int32_t lut_h_res, lut_v_res;
    int32_t lut_media;
    int32_t smb_rc;
    int32_t dither_rc;
    int32_t ink_duty[6];
    int32_t ink_duty_total[2];
    int32_t duty_ext[11];
    int32_t double_gamma[2];
    int32_t target_gamma;
    int32_t lut_kind;
    int32_t ink_count;
    int32_t levels;
    int32_t base_gamma;
    int32_t lut_option;
    int32_t max_value;
    int32_t level_map[256];
    int32_t color_count;
    int32_t ink_codes[8]; // searched with the first four encd values behind them
    int32_t encd[5];
    int32_t ctcn_count, ctcn_form, rate_unit;
    OMVO_RANGE_STRUCT_tag tone_range[3];
    int32_t tone_pos[8][4];
    int32_t tone_rate[8][6];
    int32_t ctcn_color_count;
    int32_t ctcn_codes[8];
    // Row r, ink l at [8 r + l]. Once the chain is complete every row is packed: its eight
    // 16-bit amounts are those of codes 2, 1, 0, 3, 5, 4, 11, 7 (OmvoPackedAmount).
    uint16_t tone_table[256 * 8];
    uint16_t tone_scratch[256 * 8];
};

struct OMVO_SMB_ID_ENTRY_tag {
    int32_t code, id_a, id_b;
};

struct OMVO_SMB_ID_RC_INFO_STRCT_tag {
    int32_t raw_ids[128];
    int32_t dim[3];
    int32_t raw_count;
    int32_t entry_count;
    int32_t next_rc;
    OMVO_SMB_ID_ENTRY_tag entries[32];
    int32_t id_table_sel;
    char ink_set[16];
    char micro[16];
    int32_t output_type;
    int32_t new_ink_id;
    int32_t axis[3];
    int32_t chan[3];
    int32_t id_table[6][32][3];
};

// What OmvoCmGetLut hands out: the LUT record with the dot-size id record right behind it.
struct OmvoLutBlock {
    OMVO_LUT_STRUCT_tag lut;
    OMVO_SMB_ID_RC_INFO_STRCT_tag smb_id_info;
};

struct OMVO_ID_DATA_STRUCT_tag {
    int32_t id_len;
    int32_t id_count;
    int32_t id_kind;
    int32_t id_values[4][20];
};

struct OMVO_ID_SELECTOR_tag {
    int32_t method; // 'n', 'a' or 'm'
    int32_t row;    // 1-based
};

struct OMVO_CMM_IC_STRUCT_tag {
    int32_t version_flag;
    char cnv_name[20];
    int32_t cnv_output_type;
    int32_t cnv_row0[20];
    int32_t cnv_row1[20];
    int32_t mode_h_res, mode_v_res;
    OMVO_ID_SELECTOR_tag sel[3];
    int32_t rate[3];
    int32_t mode; // 0 single, 1 dual, 2 smbrate, 3 none yet
    int32_t std_id[3][20];
    int32_t ink_num, id_row, id_step, id_lowest, rank_lower, rank_upper, nc_range;
};

// Column roles of the LUT-ID table.
enum OmvoLutIdColumn : int32_t {
    kColCmmId,
    kColInkId,
    kColSmbId,
    kColDither,
    kColHalftone,
    kColMedia,
    kColHRes,
    kColVRes,
    kColDocType,
    kColSubType,
    kColOutBit,
    kColInkSet,
    kColMicro,
    kColVinfo, // read only for a record that keeps it
    kLutIdColumns
};

struct OMVO_CMM_STRUCT_tag {
    int32_t lut_id_version;
    int32_t media;
    int32_t color_mode;
    int32_t sub_type;
    int32_t duty_scale;
    int32_t lut_rc, ink_id_rc, smb_rc, dither_rc;
    OmvoCmStep rc_step;
    int32_t dot_weight_ic[3];
    OMVO_ID_DATA_STRUCT_tag id_data;
    OmvoLutBlock lut; // lut.lut first: OmvoCmGetLut's pointer
    // HT_INFO copy.
    int32_t h_res, v_res, ht_type, bit_per_dot, input_kind, output_type, width, ht_info_last,
        expand_mask;
    // LUT-ID table.
    // Room for the largest lists any generation's rules take (OmvoLutIdRules).
    char halftone_names[13][33];
    char doctype_names[13][33];
    char media_names[257][33];
    int32_t halftone_count, doctype_count, media_count;
    int32_t media_base;
    int32_t column[kLutIdColumns];
    int32_t row_values[kLutIdColumns];
    OMVO_CMM_IC_STRUCT_tag ic;
    OmvoToneParams params;
    OMVO_SMB_STRUCT_tag smb_ic[8][512];
    char ink_set[16];
    char micro[16];
    const CMM_OPTION_LIST* option_list;
    double ramp[256];
    void* self_handle;
};

// --- Halftone record ----------------------------------------------------------------------------

struct OMVO_HT_INFO_STRUCT_tag {
    int32_t h_res, v_res, ht_type, bit_per_dot, input_kind, output_type, width, ht_info_last,
        expand_mask, out_flag;
};

struct OMVO_DITHER_MASK_PROPERTY_STRUCT_tag {
    int32_t width;
    int32_t height;
    int32_t option;
    OMVO_HV_STRUCT_tag shift[8];
};

struct OMVO_INK_BUFFER_STRUCT_tag {
    uint8_t* flags;
    uint32_t* plane[8];
};

struct OMVO_RECTANGLE_STRUCT_tag {
    int32_t v[4];
};
inline constexpr int32_t OMVO_BORDER_AREA = 0;
inline constexpr int32_t OMVO_TRANSITION_AREA = 1;

struct OMVO_V_BORDER_INFO_STRUCT_tag {
    int32_t v[6];
    int32_t c[6];
};

struct OMVO_AREA_STRUCT_tag {
    int32_t start, end, width, kind;
};

struct OMVO_INK_CALIB_ENTRY_tag {
    int32_t code; // -1 when empty
    int32_t offset[3];
    int32_t line[3][4]; // x0, x1, y0, y1
    int32_t table[3][256];
};

struct OMVO_INK_CALIB_STRUCT_tag {
    int32_t version, value_min, value_max, table_form, entry_count, chan_count, layout, method;
    int32_t coeff[3];
    OMVO_INK_CALIB_ENTRY_tag entry[32];
};

struct OMVO_HT_STRUCT_tag {
    uint16_t* tone_lut; // 256 packed rows of 8 amounts
    const int32_t* ink_codes;
    OMVO_MODE_ENUM_tag dot_mode;
    OMVO_DITHER_MASK_PROPERTY_STRUCT_tag dm; // width, height, option, plane shifts
    int16_t* dither_mask;                    // width x height values plus two
    int32_t dither_rc;
    int32_t ebuf_size;
    int32_t* ebuf;
    int32_t* ebuf_row1[8];
    int32_t* ebuf_row0[8];
    int32_t thresh[256];
    MT_STRUCT_tag mt;
    int32_t ink_weight[2][512];
    int32_t ink_num;
    OmvoHtStep rc_step;
    int32_t input_kind;
    int32_t max_width;
    int32_t ht_info_last;
    int32_t bit_per_dot;
    int32_t expand_mask;
    int32_t out_flag;
    const uint8_t* const* in_rows;
    uint8_t* const* out_rows;
    uint32_t out_stride;
    int32_t out_shift;
    uint32_t px_count, px_offset;
    uint32_t in_lines;
    uint32_t line_no, prev_line_no;
    int32_t ht_type;
    int32_t px_end;
    int32_t smb_rc_flag;
    OMVO_HT_INFO_STRUCT_tag ht_info;
    OMVO_RECTANGLE_STRUCT_tag border[2];
    OMVO_V_BORDER_INFO_STRUCT_tag v_border;
    WORK_STRUCT_tag work[kOmvoWorkSlots];
    OMVO_INK_BUFFER_STRUCT_tag ink_buf;
    void* self_handle;
    OMVO_SMB_STRUCT_tag dot_weight[8];
    OMVO_SMB_STRUCT_tag weight_coeff;
    OMVO_SMB_STRUCT_tag smb_v3_src[2][512];
    OMVO_SMB_STRUCT_tag smb512[9][3][512];
    OMVO_SMB_STRUCT_tag smb65535[9][3][65535];
    OMVO_SMB_STRUCT_tag smb256[9][3][256];
    int32_t smb1bit[9][3][256];
    OMVO_AREA_STRUCT_tag h_area[5];
    OMVO_INK_CALIB_STRUCT_tag ink_calib;
    OMVO_SMB_ID_RC_INFO_STRCT_tag smb_id_info;
    void* itf_data;
    // The four-entry input-row array of the running band call.
    const uint8_t* band_rows[4];
};

// --- Entry points (the handle layer's) ----------------------------------------------------------

int32_t OmvoCmNew(const CMM_INFO* cmm, const HT_INFO* ht, const void* reserved, int32_t* next,
                  OMVO_CMM_STRUCT_tag** record);
int32_t OmvoCmSetResource(OMVO_CMM_STRUCT_tag* cm, const uint8_t* res, size_t len, int32_t* next);
OMVO_LUT_STRUCT_tag* OmvoCmGetLut(OMVO_CMM_STRUCT_tag* cm);
int32_t OmvoCmDelete(OMVO_CMM_STRUCT_tag* cm);
int32_t OmvoCmWorkSize(const OMVO_CMM_STRUCT_tag* cm);
int32_t OmvoCmLock(OMVO_CMM_STRUCT_tag* cm);
int32_t OmvoCmUnlock(OMVO_CMM_STRUCT_tag* cm);

// `luts` holds two LUT pointers from OmvoCmGetLut; the second must be null.
int32_t OmvoHalftoneNew(const HT_INFO* ht, void* const* luts, const void* reserved, int32_t* next,
                        OMVO_HT_STRUCT_tag** record);
// OmvoHalftoneNew for an object of another generation that begins with this record:
// `record_bytes` (at least sizeof(OMVO_HT_STRUCT_tag), else kStatusBadArgument) are allocated
// zero-filled and the record is set up at their start; the rest is the caller's.
int32_t OmvoHalftoneNewIn(size_t record_bytes, const HT_INFO* ht, void* const* luts,
                          int32_t* next, OMVO_HT_STRUCT_tag** record);
// A band's input rows as the kernels read them: line 0 and line 1 (line 0 again for a one-line
// band), twice over, in the record's band rows, which become its input rows.
template <typename Record>
void omvo_store_band_rows(Record* ht, const uint8_t* const* src, uint32_t in_lines) {
    const uint8_t* second = in_lines == 2 ? src[1] : src[0];
    ht->band_rows[0] = src[0];
    ht->band_rows[1] = second;
    ht->band_rows[2] = src[0];
    ht->band_rows[3] = second;
    ht->in_rows = ht->band_rows;
}

// What every monochrome-photo halftone creation checks first, whatever its record: all
// arguments given (else kStatusBadArgument), `*record` then null, no second LUT (else
// kStatusBadResource); kStatusOk with `info` the halftone words of `ht` (the output type as
// `ht` gives it, no output flag).
template <typename Record>
int32_t omvo_halftone_new_info(const HT_INFO* ht, void* const* luts, const int32_t* next,
                               Record** record, OMVO_HT_INFO_STRUCT_tag* info) {
    if (ht == nullptr || luts == nullptr || luts[0] == nullptr || next == nullptr ||
        record == nullptr) {
        return pd::kStatusBadArgument;
    }
    *record = nullptr;
    if (luts[1] != nullptr) {
        return pd::kStatusBadResource;
    }
    *info = {ht->word[kHtHRes],       ht->word[kHtVRes],        ht->word[kHtMethod],
             ht->word[kHtBitsPerDot], ht->word[kHtInputType],   ht->word[kHtOutputType],
             ht->word[kHtMaxWidth],   ht->word[kHtToolParam],   ht->word[kHtExpansion],
             0};
    return pd::kStatusOk;
}
int32_t OmvoHalftoneSetResource(OMVO_HT_STRUCT_tag* ht, const uint8_t* res, size_t len,
                                int32_t* next);
// How many ids an entry of the dot-size id configuration's ink record may carry: one or two,
// or any number from one on (the ids after the second are checked, not kept). Every id is at
// most 31.
enum class OmvoIdsPerEntry : int32_t { kOneOrTwo, kOneOrMore };
// OmvoHalftoneSetResource with the configuration's entry form named (it passes kOneOrTwo).
int32_t omvo_ht_set_resource(OMVO_HT_STRUCT_tag* ht, const uint8_t* res, size_t len,
                             int32_t* next, OmvoIdsPerEntry ids);
int32_t OmvoHalftone(OMVO_HT_STRUCT_tag* ht, const uint8_t* const* src, uint8_t* const* dst,
                     uint32_t out_stride, int32_t out_shift, uint32_t px_count, uint32_t px_offset,
                     uint32_t in_lines, uint32_t line_no, int32_t reserved, void* reserved_ptr);
int32_t OmvoHalftonePageEnd(OMVO_HT_STRUCT_tag* ht);
int32_t OmvoHalftoneDelete(OMVO_HT_STRUCT_tag* ht);
int32_t OmvoHalftoneLock(OMVO_HT_STRUCT_tag* ht);
int32_t OmvoHalftoneUnlock(OMVO_HT_STRUCT_tag* ht);
int32_t OmvoHalftoneWorkSize(const OMVO_HT_STRUCT_tag* ht);
// Export stream of a set-up record (null with size 0 on failure), import from a stream, and the
// page set-up of an imported record.
const void* OmvoGetHtData(OMVO_HT_STRUCT_tag* ht, uint32_t* size);
int32_t OmvoInitFromHtData(OMVO_HT_STRUCT_tag** record, const uint8_t* stream, size_t len);
int32_t OmvoSetRRhHtData(OMVO_HT_STRUCT_tag* ht, int32_t h_res, int32_t v_res,
                         int32_t expand_mask, int32_t out_flag, int32_t width, int32_t ht_type,
                         int32_t unused, int32_t input_kind);
// The page set-up of OmvoSetRRhHtData once the band buffers exist: the settings, the dot mode
// of the resolutions (mode 4 kept), the thresholds, the generator seed and the border records.
int32_t omvo_set_data_from_other_param(OMVO_HT_STRUCT_tag* ht, int32_t h_res, int32_t v_res,
                                       int32_t expand_mask, int32_t out_flag, int32_t width,
                                       int32_t ht_type, int32_t input_kind);

// The engine's entry-point tables for the handle layer.
extern const CmEngineOps kOmvoCmOps;
extern const HtEngineOps kOmvoHtOps;

// --- The kernel seam ------------------------------------------------------------------------------

// The five band kernels; each takes the halftone record alone. A null entry answers
// kStatusBadArgument.
struct OmvoKernels {
    int32_t (*k2i_mode1x1)(OMVO_HT_STRUCT_tag* ht);
    int32_t (*k2i_mode2x1)(OMVO_HT_STRUCT_tag* ht);
    int32_t (*k4i_mode1x1)(OMVO_HT_STRUCT_tag* ht);
    int32_t (*k4i_mode2x1)(OMVO_HT_STRUCT_tag* ht);
    int32_t (*k4i_mode4x1)(OMVO_HT_STRUCT_tag* ht);
};
// The generation-B kernels (OmvoKernelsB.cpp), installed from the start.
extern const OmvoKernels kOmvoKernelsB;
// Installs the kernels (null: none).
void OmvoSetKernels(const OmvoKernels* kernels);
// OmvoHalftone on the given kernels (the installed ones: OmvoHalftone itself).
int32_t omvo_halftone_band(OMVO_HT_STRUCT_tag* ht, const OmvoKernels* kernels,
                           const uint8_t* const* src, uint8_t* const* dst, uint32_t out_stride,
                           int32_t out_shift, uint32_t px_count, uint32_t px_offset,
                           uint32_t in_lines, uint32_t line_no);
// The input stage every kernel runs first: the band's two input rows into the ink rows. With
// Blocks, two-pixel input (mode 0) goes two cells at a time with 128-bit vectors where the
// build has them (x86-64); without, cell by cell throughout (the road the blocks are checked
// against).
template <bool Blocks = true>
int32_t omvo_input_ink_direct(OMVO_HT_STRUCT_tag* ht);
// Amount of ink `code` in a packed tone-table row; -1 for a code without a place.
int32_t OmvoPackedAmount(const uint16_t* row, int32_t code);
// The next word of the record's generator.
uint32_t omvo_RAND(MT_STRUCT_tag* mt);

// --- Set-up parts (each with its tests) -------------------------------------------------------------

OMVO_MODE_ENUM_tag omvo_get_mode(int32_t h_res, int32_t v_res);
// Position of `code` among the 12 words from ink_codes (the 8 codes, then encd 0..3); -1.
int32_t omvo_get_ink_index(const OMVO_LUT_STRUCT_tag* lut, int32_t code);
void omvo_seed(MT_STRUCT_tag* mt);
int32_t omvo_buffer_allocate_memory(OMVO_HT_STRUCT_tag* ht, int32_t width);
int32_t omvo_dither_matrix_allocate_memory(OMVO_HT_STRUCT_tag* ht, int32_t width, int32_t height);
void omvo_init_border_info_struct(OMVO_HT_STRUCT_tag* ht);

// CM resources.
// Which of the LUT-ID rows that suit the job (CMM-ID above 0) is taken.
enum class OmvoLutIdRow : int32_t { kFirstMatch, kLastMatch };
// A generation's form of the LUT-ID table: the most names each list holds and the row taken.
struct OmvoLutIdRules {
    int32_t halftone_names = 12;
    int32_t media_names = 256;
    int32_t doctype_names = 12;
    OmvoLutIdRow row = OmvoLutIdRow::kFirstMatch;
};
inline constexpr OmvoLutIdRules kOmvoLutIdRulesB{};
// The LUT-ID table under generation B's rules.
int32_t omvo_cm_get_lut_id(const uint8_t* text, size_t len, OMVO_CMM_STRUCT_tag* cm);
// The LUT-ID table under `rules` (each capacity at most the record's room, else
// kStatusBadArgument).
int32_t omvo_cm_get_lut_id(const uint8_t* text, size_t len, OMVO_CMM_STRUCT_tag* cm,
                           const OmvoLutIdRules& rules);
int32_t omvo_cm_set_lut(const uint8_t* res, size_t len, OMVO_LUT_STRUCT_tag* lut);
// Tone curve.
int32_t omvo_check_omvo_param(const OmvoToneParams& p);
int32_t omvo_cm_translate_1d_lut(OMVO_CMM_STRUCT_tag* cm);
int32_t omvo_init_converion(double* ramp);
int32_t omvo_mono_brightness_conversion(int32_t p, double* ramp);
int32_t omvo_mono_contrast_conversion(int32_t p, double* ramp);
int32_t omvo_shadow_tonality_conversion(int32_t p, double* ramp);
int32_t omvo_highlight_tonality_conversion(int32_t p, double* ramp);
int32_t omvo_max_od_conversion(int32_t p, double* ramp);
int32_t omvo_highlight_point_conversion(int32_t p, double* ramp);
int32_t omvo_mono_gamma_conversion(int32_t p, int32_t base, double* ramp);
// Interpolated rate of one colour-tone slot at `value`.
double omvo_tone_rate(const int32_t pos[4], const int32_t rate[6], OMVO_RANGE_STRUCT_tag range,
                      double value);
// The colour tone's factors of its three tone planes at the tone point (tone_x, tone_y): the
// point's three plane coordinates (a, b, c, each within the radius), every one checked against
// its `range`, then one plus its slot's rate (omvo_tone_rate of `pos`[i] and `rate`[i]) in the
// `rate_unit` (1: hundredths, 2: thousandths). kStatusBadArgument for a coordinate outside its
// range, kStatusBadResource for another unit or a negative factor (`f` then undefined).
int32_t omvo_tone_factors(int32_t tone_x, int32_t tone_y, const OMVO_RANGE_STRUCT_tag range[3],
                          int32_t rate_unit, const int32_t* const pos[3],
                          const int32_t* const rate[3], double f[3]);
// The ink-duty limit; 768 when it has not settled after `passes` passes.
inline constexpr int32_t kOmvoDutyPasses = 4096;
int32_t omvo_limit_ink_duty(OMVO_LUT_STRUCT_tag* lut, int32_t passes = kOmvoDutyPasses);
// Ink-ID calibration.
int32_t omvo_ic_new(OMVO_SMB_ID_RC_INFO_STRCT_tag* info, OMVO_CMM_STRUCT_tag* cm,
                    OMVO_ID_DATA_STRUCT_tag* id, int32_t* duty_scale, int32_t* next);
int32_t omvo_read_ic_std_id_rc(const uint8_t* text, size_t len, OMVO_CMM_STRUCT_tag* cm);
int32_t omvo_read_smb_resource_ic(const uint8_t* res, size_t len, int32_t output_type,
                                  OMVO_SMB_STRUCT_tag (*smb_ic)[512], int32_t* dot_weight);
int32_t omvo_cmm_ic_id(OMVO_CMM_STRUCT_tag* cm, const uint8_t* res, size_t len);
// Halftone resources.
int32_t omvo_set_color_smb_tbl_ver3(const uint8_t* res, size_t len, OMVO_SMB_STRUCT_tag* weights,
                                    OMVO_SMB_STRUCT_tag (*tables)[512]);
int32_t omvo_set_color_smb_tbl_ver4(OMVO_HT_STRUCT_tag* ht, const uint8_t* res, size_t len,
                                    int32_t output_type, bool scale);
// kStatusOk when the dither-matrix header suits `ink_num` inks (tag, format 3, form 1 for
// other than eight inks or form 2 with layout 0), else kStatusBadResource.
int32_t omvo_check_dither_mask_resource(const uint8_t* res, size_t len, int32_t ink_num);
int32_t omvo_set_dither_matrix(OMVO_HT_STRUCT_tag* ht, const uint8_t* res, size_t len);
void omvo_set_color_adapted_thresh(int32_t dot_mode, int32_t bit_per_dot, int32_t* thresh);
// Dot-size table optimisation.
int32_t omvo_read_dsdid_config(const uint8_t* res, size_t len, OMVO_SMB_ID_RC_INFO_STRCT_tag* info,
                               OmvoIdsPerEntry ids = OmvoIdsPerEntry::kOneOrTwo);
int32_t omvo_read_new_ink_id_resource(const uint8_t* res, size_t len,
                                      OMVO_INK_CALIB_STRUCT_tag* calib);
int32_t omvo_calc_coeff(OMVO_INK_CALIB_STRUCT_tag* calib, const int32_t measured[3], int32_t code);
int32_t omvo_calc_total_ink_weight(OMVO_SMB_STRUCT_tag w, OMVO_SMB_STRUCT_tag k,
                                   const OMVO_SMB_STRUCT_tag* smb, int32_t (*ink_weight)[512]);
int32_t omvo_calc_new_smb(int32_t lo, int32_t hi, const int32_t* ref, int32_t target,
                          const OMVO_SMB_STRUCT_tag* src, OMVO_SMB_STRUCT_tag* out);
// Expansion of a 512-level table into 65,535 entries, then cumulation (s + m + b, m + b, b).
void omvo_expand_smb_tbl(const OMVO_SMB_STRUCT_tag* src, OMVO_SMB_STRUCT_tag* dst);
void omvo_cumulate_smb_tbl(OMVO_SMB_STRUCT_tag* dst);
// The last entry the expansion writes (128 x 510 + 127).
inline constexpr int32_t kOmvoLastExpanded = 65407;
struct SlutSml; // engine-b/halftone/ColorHalftone.h
// Table 1 of colour slot `slot` (0 to 8) from a stored level table of 512 rows: `samples` 3
// gives small, medium and large, 1 the large share alone; then expanded and cumulated.
// kStatusBadArgument for another slot, sample count or row count.
int32_t omvo_set_smb_slot_from_sml(OMVO_HT_STRUCT_tag* ht, int32_t slot, const SlutSml& s,
                                   int32_t samples);
// The halftone-data types the export-data dot-size reader takes: types 1 (1 bit a dot, the
// large share) and 3 (2 bits, three shares), and with kUpToFive type 5 as well (bits-per-dot
// word 34, no values loaded: the 512-level tables already in the record are expanded).
enum class OmvoExportTypes : int32_t { kOneAndThree, kUpToFive };
// The dot-size tables from halftone export data, `count` colours (1 to 9) into slots 0 on. The
// first record's type sets bit_per_dot (-1 for a refused type of 0 to 4); every loaded record
// must be of that type with 512 rows. Then omvo_optimize_smb_tbl, and for 1 bit a dot
// omvo_mk_smb_1bit_tbl. kStatusBadArgument for a null or refused argument, a type above the
// form's last or a record that does not fit.
int32_t omvo_set_smb_from_export(OMVO_HT_STRUCT_tag* ht, const SlutSml* records, int32_t count,
                                 OmvoExportTypes types);
int32_t omvo_optimize_smb_tbl(OMVO_HT_STRUCT_tag* ht);
void omvo_mk_smb_1bit_tbl(OMVO_HT_STRUCT_tag* ht);
// The scaling of a dot-size resource's 512 stored values to the full scale of 4080: with a
// scale flag (v x 4080 + D / 2) / D, D = (256 << shift) - 1; without, v << (4 - shift).
// kStatusBadResource for a shift the form cannot take.
int32_t omvo_scale_smb_tbl(OMVO_SMB_STRUCT_tag* table, int32_t shift, int32_t scale_flag);
// Colour slot of an ink code (0 to 7), -1 for a code without one.
int32_t omvo_color_slot(int32_t code);

} // namespace hl::genB
