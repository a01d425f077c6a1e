// The print-mode table of resource 0: a text whose rows name, for every print condition, the
// numbered resources of the job (colour LUT, dot-size tables and their corrections, UBEC
// matrices) and the two names that key the dot-size correction and the black ink.
//
// Text: anything up to "//"; the version word right after it (first byte above "2", value at
// least 500) and the rest of its line; one ignored line; the item-name line; the data rows up to
// the first line that begins with "/"; that end line; then lines A (halftone names by method),
// B (names by CMM_INFO word 8, either from a first word "P..." or from a base number), C (names
// by mode) and D (the name used for output type 0). Words are separated by TABs and blanks; an
// at sign ends a word, makes the rest of its line a comment and continues the logical line on
// the next physical line.
#pragma once

#include "gen-e/library/QzvMemory.h"

#include "engine-b/EngineTypes.h"

#include <cstddef>
#include <cstdint>

namespace hl::genE {

struct SEARCH_PRINT_MODE_INFO {
    int32_t cmm_sub_type;   // CMM_INFO word 7
    int32_t cmm_media;      // CMM_INFO word 8
    int32_t mode;           // from words 9 and 10 and the output type
    int32_t halftone;       // HT_INFO word 0
    int32_t output_type;    // HT_INFO word 3
    int32_t h_resolution;   // HT_INFO word 4
    int32_t v_resolution;   // HT_INFO word 5
    int32_t bit_mode;       // HT_INFO word 6
};
static_assert(sizeof(SEARCH_PRINT_MODE_INFO) == 8 * 4);

inline constexpr size_t kPrintModeNameBytes = 16; // 15 characters and a NUL

struct PRINT_MODE_STRUCT {
    int32_t lut;         // LUT resource number, never 0
    int32_t ht_id;       // "HT-ID"; 0 in the text becomes -1
    int32_t rate;        // dot-size id-correction rate resource
    int32_t smb;         // dot-size resource
    int32_t unsupported; // must be -1
    int32_t src_prof;    // "srcProf-ID", -1 when absent; must be -1
    char first_name[kPrintModeNameBytes];  // "ink_set"; its leading digits are the black ink
    char second_name[kPrintModeNameBytes];
    int32_t ubec_dither; // the four UBEC columns, -1 when absent
    int32_t ubec_extbl;
    int32_t ubec_vinfo;
    int32_t ubec_tmp;
};

struct CmmResNo {
    int32_t lut;
    int32_t rate;
    int32_t smb;
    int32_t unsupported;
    int32_t src_prof;
    char first_name[kPrintModeNameBytes];
    char second_name[kPrintModeNameBytes];
};

struct HtResNo {
    int32_t matrix;  // "ubec_dither"
    int32_t offsets; // "ubec_vinfo", -1 = none
    int32_t extra;   // "ubec_extbl"
    int32_t ht_id;
};

void QZVGetSearchPrintModeInfo(SEARCH_PRINT_MODE_INFO* key, const pd::CMM_INFO* cmm,
                               const pd::HT_INFO* ht);
// The first row of resource 0 that matches the key, in the memory manager; null with the code:
// kQzvBadPrintModeText for a malformed text or a key out of range, kQzvNoPrintMode when no row
// matches or the row names an unsupported resource, the managers' codes. On a failure resource 0
// stays held (the caller deletes the resource manager).
PRINT_MODE_STRUCT* QZVPMCreate(MemManageBlock* memory, ResManageInfo* resources,
                               const SEARCH_PRINT_MODE_INFO* key, int32_t* error);
// Parses a print-mode text of `length` bytes into *row (the reader behind QZVPMCreate).
int32_t QZVPMParse(const uint8_t* text, size_t length, const SEARCH_PRINT_MODE_INFO& key,
                   PRINT_MODE_STRUCT* row);
int32_t QZVPMGetCmmResInfo(CmmResNo* out, const PRINT_MODE_STRUCT* row);
int32_t QZVPMGetHtResInfo(HtResNo* out, const PRINT_MODE_STRUCT* row);
// The leading digits of the first name; 0 when there is none, or when all 16 bytes are digits.
int32_t QZVGetBkInkCodeFromPrintMode(const PRINT_MODE_STRUCT* row);
// QZVPMCreate, then the black-ink code of the row; -1 on failure (code in *error).
int32_t QZVGetBkInkCode(MemManageBlock* memory, ResManageInfo* resources,
                        const SEARCH_PRINT_MODE_INFO* key, int32_t* error);
// The colour mode, or 0 when the output type is 0 or the graph switch is 4.
int32_t QZVGetAdjustColorIntent(int32_t colour_mode, int32_t graph_switch, int32_t output_type);
// Position of every level on a rising grid (grid[0] = 0 .. 255) in 1/256 grid steps. 1 for null.
// A grid that does not rise (equal neighbours) is refused with 1, never divided by.
int32_t QZVGetPreTable(int32_t* out, const int32_t* grid, int32_t grid_count);
// The double-gamma decoding curve in unsigned 32-bit arithmetic; 0 when the denominator is 0.
uint32_t double_gamma_decode_core(uint32_t a, uint32_t b, uint32_t c);

} // namespace hl::genE
