// Dot-size calibration of the colour engine: a calibration record in memory, or dot-size index
// data of the job with a configuration resource (991) and a rate resource, rewrites the level
// codes of the dot-size tables; without index data the ink-ID conversion runs instead.
#pragma once

#include "engine-b/EngineTypes.h"
#include "engine-b/colour/ColorConversion.h"
#include "engine-b/halftone/DotSize.h"
#include "engine-b/halftone/DotSizeLayout.h"

#include <cstddef>
#include <cstdint>

namespace hl::genB {

struct TYPE_IC_STRUCT;

inline constexpr int32_t kTagDotSizeIndex = 514;
inline constexpr int32_t kCalibConfigRes = 991;

// Index-modify rows: per row a colour code and for each level a new position
// ((old level << shift) + fraction).
struct SmbIdxModData {
    int32_t count;
    int32_t shift;
    int32_t code[12];
    int32_t row[12][256];
};

struct RateLine {
    int32_t x0;
    double y0;
    int32_t x1;
    double y1;
};

struct RateData {
    int32_t count;
    int32_t size_num;
    int32_t form; // 0 tables, 1 lines
    int32_t code[12];
    double table[12][6][256];
    RateLine line[12][6];
};

struct SmbIdRcInfo {
    int32_t state; // 1 configuration, 4 rate resource, 5 done
    int32_t version;
    int32_t rate_rc;
    int32_t smb_id;
    char name_a[16];
    char name_b[16];
    int32_t out_type;
    int32_t out_bits;
    LUT_STRUCT* lut;
    int32_t* calibrated;
    int32_t idx_cols; // A
    int32_t variants; // B
    int32_t sizes;    // C
    int32_t ink_num;  // N
    int32_t ink_code[12];
    int32_t col_num; // K
    int32_t cols[12][2];
    int32_t variant;
    int32_t one_bit_size;
    int32_t index[6][12][6];
    int32_t tag_num;
    int32_t tag_val[254];
    // Set up for an export: no values; the patch numbers of each colour's selections by
    // colour, dot size and selection are kept instead of their values' means.
    int32_t export_only;
    int32_t export_chosen[12][6][2];
    int32_t v2_code[12];
    int32_t v2_levels[12];
    int32_t v2_level_sum;
};

struct CALIB_STRUCT {
    void* self_handle;
    int32_t kind; // 0 none, 1 ink-ID conversion, 2 dot-size calibration
    TYPE_IC_STRUCT* ic;
    SmbIdRcInfo cfg;
    RateData rate;
    SmbIdxModData mod;
};

// How a generation checks a calibration record before merging it. The field checks (version,
// steps, ink count, size word, format word, in this order) and the test that every table lies
// within the record are common; these are where the generations part.
struct CalibRecordRules {
    // Bytes of header the buffer must hold before any word is read, and the code when it does not.
    size_t header_bytes;
    int short_code;
    // The size word compared as a signed number, so a word from 2^31 up counts as too small.
    bool signed_size;
    // A size word above the bytes handed in is refused (1) instead of cut to them.
    bool size_within_length;
};
// Core B: the whole 160-byte header, an unsigned size word cut to the buffer.
inline constexpr CalibRecordRules kCalibRecordB{calibrec::kHeaderBytes, 2, false, false};

// Applies a calibration record (CALIB_DATA header + 256-entry tables) of `len` bytes:
// 0 merged, 1 not version 400 (or shorter than it says), 2 bad sizes, 3 out of memory.
int read_calib_data_400(SmbTotalInfo* info, const uint8_t* record, size_t len);
int read_calib_data_400(SmbTotalInfo* info, const uint8_t* record, size_t len,
                        const CalibRecordRules& rules);
int marge_smbcalib2correct(const SmbIdxModData* mod, SmbTotalInfo* info);

// The calibration object of the colour engine's dot-size step: kind 2 (the configuration 991,
// then the row's rate resource) with colour-identification data of 1 to the rules' most values
// (CmRules::colour_id_values_max; more or none: kStatusBadArgument), or for an engine set up for
// an export (CM_STRUCT::export_flag 1) without values, which keeps each configured colour's
// patch selections and rates in the LUT's calib_export instead of correcting anything; else
// kind 1, the ink-ID conversion.
int CalibNew(CM_STRUCT* cm, const CMM_INFO* cmm, const HT_INFO* ht, int32_t* next,
             CALIB_STRUCT** calib);
// CalibNew for an engine that reads option data within the length their entry carries: the
// colour-identification data (tag 514) are used only when the entry holds the count its byte 1
// states (that byte + 2 bytes); otherwise kStatusBadArgument, no object and *next -1. Mounted
// ink IDs and their weights (tags 512, 513) that the entry cuts short convert nothing.
int CalibNewWithinLength(CM_STRUCT* cm, const CMM_INFO* cmm, const HT_INFO* ht, int32_t* next,
                         CALIB_STRUCT** calib);
int CalibSetResource(CALIB_STRUCT* calib, const uint8_t* res, size_t len, int32_t* next);
int CalibDelete(CALIB_STRUCT* calib);

int read_config_rc(SmbIdRcInfo* cfg, const uint8_t* res, size_t len);
// The number after `name` in a version-2 name list at `list` (254 when absent or malformed).
int32_t read_config_rc_ver2_get_no(const uint8_t* res, size_t len, size_t list, const char* name);
int read_rate_resource(RateData* rate, const uint8_t* res, size_t len);
// Ink amount per level of colour `code` with the given weight per dot size; 0, or
// kStatusBadResource when the colour has no table.
int calc_smb_weight(double* out, const double* weights, int32_t code, SmbTotalInfo* info);

// Index-modify rows of the generation-A imaging library, built from the level codes.
struct BrsInfData {
    void* self_handle;
    void* caller_a;
    void* caller_b;
    int32_t zero;
    void* rows_handle;
    int32_t* rows; // count x 256
    int32_t codes[16];
    int32_t count;
    void* words_handle;
    int32_t* words; // count words
};
BrsInfData* BrsInfInitialize(int32_t* error, int32_t* size, const int32_t* codes, int32_t count,
                             const CC2SmbData* rows, int32_t row_count, void* caller_a,
                             void* caller_b);
// The same record with row i filled by `fill` (context, i, the row's 256 entries), which
// answers 0 or fails the build with kStatusBadResource (the record released, null). Null codes
// or fill: *error kStatusBadArgument, null; a count outside 1..16: null.
using BrsRowFill = int (*)(void* context, int32_t index, int32_t* row);
BrsInfData* BrsInfInitializeWith(int32_t* error, int32_t* size, const int32_t* codes,
                                 int32_t count, BrsRowFill fill, void* context, void* caller_a,
                                 void* caller_b);
int BrsInfFree(BrsInfData* data);
int BrsInfGetModifyData(const BrsInfData* data, int32_t (*rows)[256], int32_t ignored);

// The colour engine's dot-size stage built on this module and the dot-size tables.
const CmDotSizeStage& DotSizeStage();

} // namespace hl::genB
