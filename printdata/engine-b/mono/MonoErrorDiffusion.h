// Monochrome error-diffusion halftone engine (halftone kind 0): black-only output at 1 or 2
// bits per dot by threshold-modulated error diffusion. At 2 bits the larger dot sizes are
// placed by ordered dither against a dispersed matrix and the smallest remaining size by error
// diffusion. Tone comes from the gray diagonal of the colour table, the matrix and the dot-size
// rates from three resources pulled in the order matrix index, matrix, dot sizes.
#pragma once

#include "common/ResourcePull.h"
#include "engine-b/EngineHandles.h"
#include "engine-b/EngineTypes.h"
#include "engine-b/colour/ColorConversion.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace hl::genB {

// Work slots of this engine (the others stay empty).
inline constexpr int32_t MONO_WORK_LEVEL_TABLE = 1; // 256 pairs: decision value, density
inline constexpr int32_t MONO_WORK_ERROR_BUFFER = 3;
inline constexpr int32_t MONO_WORK_MATRIX = 7;
inline constexpr int32_t MONO_WORK_AFTER_MATRIX = 8; // 1024 bytes after the matrix (unused)
inline constexpr int32_t MONO_WORK_SPARE = 9;        // 1024 cleared bytes (unused)
inline constexpr int32_t MONO_WORK_SPARE_HALF = 11;  // second half of slot 9 (unused)

// Engine types.
inline constexpr int32_t kMonoTypeReady = 12;
inline constexpr int32_t kMonoTypeFourColour = 10; // constructed, refused later
inline constexpr int32_t kMonoTypeRefused = 0;

// Layout of the threshold block.
inline constexpr int32_t kMonoThresholdWords = 2819;
inline constexpr int32_t kThLowFlag = 0;
inline constexpr int32_t kThCurve = 1;         // [1..256]
inline constexpr int32_t kThDotKind = 1794;    // 1, 2 or 3
inline constexpr int32_t kThDitherPair = 1795; // [1795..2050]
inline constexpr int32_t kThDitherB = 2051;    // [2051..2306] next size, per dot-rate level
inline constexpr int32_t kThDitherA = 2307;    // [2307..2562] largest size, per dot-rate level
inline constexpr int32_t kThDensity = 2563;    // [2563..2818]

// Extra wide borders of the error buffer: 40 cells on each side of the line.
inline constexpr int32_t kMonoErrorMargin = 40;

// Steps of the monochrome set-up's resource pull: the matrix index, the matrix it names, then
// the dot-size table.
enum class MonoStep : int32_t {
    Created,
    MatrixIndex,
    Matrix,
    DotSize,
};

struct MonoKernelState {
    uint32_t last_line;
    uint32_t last_end; // start x plus pixel count of the last band
    pd::ResourcePull<MonoStep> pull;
};

struct ORIGINAL_HT_STRUCT {
    HT_INFO ht_info; // word 9 stored plus one
    int16_t matrix_index[16];
    int32_t lut_count;
    LUT_STRUCT lut[2];
    WORKS_STRUCT work[kMonoWorkSlots];
    MonoKernelState kernel;
    void* own_handle;
    int32_t matrix_width;
    int32_t matrix_height;
    int32_t matrix_count;
    int32_t engine_type;
    int32_t level_range;
    int32_t threshold[kMonoThresholdWords];
    uint32_t rate1[256][3];
    uint32_t rate2[256][3];
};

// ---- Entry points -----------------------------------------------------------------------------

int32_t Original_HalftoneNew(const HT_INFO* ht, void* const* luts, const void* reserved,
                             int32_t* next, ORIGINAL_HT_STRUCT** engine);
int32_t Original_HalftoneSetResource(ORIGINAL_HT_STRUCT* engine, const uint8_t* data, size_t length,
                                     int32_t* next);
int32_t Original_Halftone(ORIGINAL_HT_STRUCT* engine, const uint8_t* const* src,
                          uint8_t* const* dst, uint32_t out_line_bytes, int32_t bit_offset,
                          uint32_t pixels, uint32_t start_x, uint32_t lines, uint32_t line_no,
                          int32_t reserved, void* reserved_ptr);
int32_t Original_HalftoneDelete(ORIGINAL_HT_STRUCT* engine);
int32_t Original_HalftoneLock(ORIGINAL_HT_STRUCT* engine);
int32_t Original_HalftoneUnlock(ORIGINAL_HT_STRUCT* engine);
int32_t Original_HalftoneWorkSize(ORIGINAL_HT_STRUCT* engine);

// The entry table the handle layer installs as halftone kind 0.
extern const HtEngineOps kOriginalHtEngineOps;

// 19-slot work-memory helpers.
int32_t Original_lock_all_work_mem(ORIGINAL_HT_STRUCT* engine);
int32_t Original_unlock_all_work_mem(ORIGINAL_HT_STRUCT* engine);
int32_t Original_free_all_work_mem(ORIGINAL_HT_STRUCT* engine);
int32_t Original_get_work_mem(ORIGINAL_HT_STRUCT* engine, int32_t slot, uint32_t size,
                              int32_t clear);
void Original_set_work_mem(ORIGINAL_HT_STRUCT* engine, int32_t slot, void* address, void* handle,
                           uint32_t size);

// Little-endian reads.
int32_t le_to_int32_bring(const uint8_t* p);
int16_t le_to_int16_bring(const uint8_t* p);
uint16_t le_to_uint16_bring(const uint8_t* p);

// ---- Resource steps -----------------------------------------------------------------------------

int32_t SetResouce_mono_2003(ORIGINAL_HT_STRUCT* engine, const uint8_t* data, size_t length,
                             int32_t* next);
int32_t set_idx_resource(ORIGINAL_HT_STRUCT* engine, const uint8_t* data, size_t length);
// The matrix resource number for the job's resolutions, or -1.
int32_t get_mtx_rcnum(const ORIGINAL_HT_STRUCT* engine);
int32_t set_ed_buffer(ORIGINAL_HT_STRUCT* engine);
int32_t get_mtx_data(ORIGINAL_HT_STRUCT* engine, const uint8_t* data, size_t length);
// The dot-size resource number named by a misc record (version 1 only); kStatusBadResource when
// refused.
int32_t read_misc_record(const uint8_t* record, size_t length, int32_t* smb_number);
int32_t set_16bit_smb(ORIGINAL_HT_STRUCT* engine, const uint8_t* data, size_t length);
// Scales `levels` rows of three rates to 0..65535 and reduces 512 rows to 256 (in place; the
// result is in the first 256 rows). kStatusSmbLevels for another row count, kStatusBadResource for
// a rate above full scale.
int32_t conv_16b_ffff_smb(uint32_t (*rates)[3], int32_t levels, int32_t shift,
                          int32_t full_scale_flag);
// Adjusts both rate tables by black's index conversion in the dot-size tables of the first LUT
// (GetCC2SmbInfo for colour code 0). A LUT that never received dot-size tables carries no
// conversion, and the tables stay as they are. Always 0.
int32_t mono_do_smb_idx_mod(ORIGINAL_HT_STRUCT* engine);
// Re-samples 256 rows of three rates at the level codes (8.8 fixed point) of one conversion.
void mod_1smb_data(uint32_t (*rates)[3], const uint16_t* level_code);
int32_t make_mono_level_tables(ORIGINAL_HT_STRUCT* engine);

// ---- Band -------------------------------------------------------------------------------------

int32_t Halftone_mono(ORIGINAL_HT_STRUCT* engine, const uint8_t* const* src, uint8_t* const* dst,
                      uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                      uint32_t start_x, uint32_t lines, uint32_t line_no, int32_t reserved,
                      void* reserved_ptr);

// ---- Kernels (one line each; always 0)
// -----------------------------------------------------------

using MonoKernel = int32_t (*)(ORIGINAL_HT_STRUCT* engine, const uint8_t* src, uint8_t* dst,
                               uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                               uint32_t start_x, uint32_t lines, uint32_t line_no, int32_t reserved,
                               void* reserved_ptr);

int32_t mon_ed_b_1x1(ORIGINAL_HT_STRUCT*, const uint8_t*, uint8_t*, uint32_t, int32_t, uint32_t,
                     uint32_t, uint32_t, uint32_t, int32_t, void*);
int32_t mon_ed_b_2x1(ORIGINAL_HT_STRUCT*, const uint8_t*, uint8_t*, uint32_t, int32_t, uint32_t,
                     uint32_t, uint32_t, uint32_t, int32_t, void*);
int32_t mon_ed_mb_2x1(ORIGINAL_HT_STRUCT*, const uint8_t*, uint8_t*, uint32_t, int32_t, uint32_t,
                      uint32_t, uint32_t, uint32_t, int32_t, void*);
int32_t mon_ed_mb_4x1(ORIGINAL_HT_STRUCT*, const uint8_t*, uint8_t*, uint32_t, int32_t, uint32_t,
                      uint32_t, uint32_t, uint32_t, int32_t, void*);
int32_t mon_ed_mb_4x2(ORIGINAL_HT_STRUCT*, const uint8_t*, uint8_t*, uint32_t, int32_t, uint32_t,
                      uint32_t, uint32_t, uint32_t, int32_t, void*);
int32_t mon_ed_smb_1x1(ORIGINAL_HT_STRUCT*, const uint8_t*, uint8_t*, uint32_t, int32_t, uint32_t,
                       uint32_t, uint32_t, uint32_t, int32_t, void*);
int32_t mon_ed_smb_1x2(ORIGINAL_HT_STRUCT*, const uint8_t*, uint8_t*, uint32_t, int32_t, uint32_t,
                       uint32_t, uint32_t, uint32_t, int32_t, void*);

// The kernel Halftone_mono runs for the engine's set-up, or null (the band then answers 2).
MonoKernel mono_select_kernel(const ORIGINAL_HT_STRUCT* engine);

// ---- Kernel data (for inspection and tests) --------------------------------------------------

// One error-diffusion filter: weights in multiples of e / divisor.
struct MonoFilter {
    int32_t divisor;
    int32_t shift;          // log2 of the divisor: w = e >> shift
    int32_t remainder_mask; // e & mask is kept for the next position
    int32_t left;           // offset of the first next-line weight (<= 0)
    int32_t nl_count;       // next-line weights, offsets left .. +1
    int32_t cl_count;       // current-line weights, offsets +1 ..
    int8_t nl[32];
    int8_t cl[32];
};

// The filter classes of one kernel: the first class whose limit E exceeds applies; the last
// class has no limit.
struct MonoFilterClass {
    int32_t limit; // density must be above this (ignored for the last class)
    const MonoFilter* filter;
};
struct MonoKernelRules {
    int32_t bits;        // 1 or 2
    int32_t dither;      // 0 none, 1 whole dither word (11), 2 pair (11 then 10)
    uint8_t ed_dot;      // bit pattern of the error-diffused dot
    bool mean_of_two;    // expansion -1 averages two input bytes
    int32_t nodot_count; // classes when the dot was not set
    MonoFilterClass nodot[6];
    int32_t dot_count;
    MonoFilterClass dot[6];
};

enum class MonoKernelId { B1x1, B2x1, MB2x1, MB4x1, MB4x2, SMB1x1, SMB1x2 };
const MonoKernelRules& mono_kernel_rules(MonoKernelId id);
extern const std::array<int32_t, 256> noise_table;

// ---- Threshold curves ---------------------------------------------------------------------------

enum class MonoCurve { th288norm, th144norm, th7272, th_lowres, th288low, th144low };
const int16_t* mono_threshold_curve(MonoCurve curve); // 256 entries
// The curve for the resolutions, or null for an unknown horizontal resolution.
const int16_t* mono_select_curve(int32_t h_res, int32_t v_res, int32_t low_flag);

} // namespace hl::genB
