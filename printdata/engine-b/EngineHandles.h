// The handle layer through which a job front end drives the generation-B engines: the
// colour-conversion (CM) and halftone handles, the resource pull, engine selection, the band
// call and page end, and the output-colour tables.
//
// Resource pull: every constructor and set-resource call writes the number of the resource
// the engine wants next into the caller's next-resource word; -1 means complete. Each
// resource is passed through the packed-resource decoder before the engine sees it.
#pragma once

#include "engine-b/EngineTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace hl::genB {

class HtBandPlanes;
struct CmDotSizeStage;

// Halftone kinds.
inline constexpr int32_t HT_KIND_ORIGINAL = 0; // monochrome error diffusion
inline constexpr int32_t HT_KIND_REFINE = 1;   // colour
inline constexpr int32_t HT_KIND_OMVO = 2;     // monochrome photo

struct CM_HANDLE {
    void* engine;
    void* own_handle;
    CM_LUT_REF lut_ref;
};

struct HT_HANDLE {
    int32_t kind;
    void* engine;
    void* own_handle;
};

// Output-colour table: per output type 0..11 the colour count, then the engine colour codes
// in plane order (0 black, 1 cyan, 2 magenta, 3 yellow, 4 light cyan, 5 light magenta,
// 6 dark yellow, 7..13 further inks).
inline constexpr int32_t kOutputTypes = 12;
using ColourInfoTable = std::array<std::array<int32_t, 11>, kOutputTypes>;
extern const ColourInfoTable MrhtColorInfo;

// --- Colour conversion -----------------------------------------------------------------------

int32_t CmNew(const CMM_INFO* cmm, const HT_INFO* ht, const void* reserved, int32_t* next,
              void** handle);
// CmNew whose standard colour conversion calls a generation's dot-size and calibration stage
// (engine-b/colour/ColorConversion.h) instead of core B's own; the conversion keeps a copy.
int32_t CmNewWith(const CmDotSizeStage& stage, const CMM_INFO* cmm, const HT_INFO* ht,
                  const void* reserved, int32_t* next, void** handle);
int32_t CmSetResource(void* handle, const uint8_t* resource, size_t length, int32_t* next);
CM_LUT_REF* CmGetLut(void* handle);
int32_t CmDelete(void* handle);
int32_t CmLock(void* handle);
int32_t CmUnlock(void* handle);
int32_t CmWorkSize(void* handle);

// --- Halftone --------------------------------------------------------------------------------

// `luts` holds two LUT references; the second may be null.
int32_t HalftoneNew(const HT_INFO* ht, CM_LUT_REF* const* luts, const void* reserved, int32_t* next,
                    void** handle);
int32_t HalftoneSetResource(void* handle, const uint8_t* resource, size_t length, int32_t* next);
// One band of one or two lines. `src` holds up to four input lines, `dst` up to two output
// lines.
int32_t Halftone(void* handle, const uint8_t* const* src, uint8_t* const* dst,
                 uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels, uint32_t start_x,
                 uint32_t lines, uint32_t line_no, int32_t reserved, void* reserved_ptr);
// Halftone in two steps (engine-b/halftone/BandPlanes.h): the band's ordered step, with its
// conversion and planes left in `planes` to run on any thread (the `src` lines must stay until
// the conversion has run). The colour engine splits its bands; any other
// engine (or one a test installed) runs the whole band here and leaves no plane. Answers
// kStatusWaitForPlanes, having changed nothing, when the band must wait until no plane of an
// earlier band runs and `idle` is false.
int32_t HalftoneSplit(void* handle, const uint8_t* const* src, uint8_t* const* dst,
                      uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                      uint32_t start_x, uint32_t lines, uint32_t line_no, bool idle,
                      HtBandPlanes& planes);
// Threads the colour engine's set-up may use for its table work (the resources set after this
// call); 0 or 1: the calling thread only. Other engines ignore it. The tables are the same for
// any count. kStatusBadArgument for a null handle or a negative count.
int32_t HalftoneSetUpThreads(void* handle, int32_t threads);
int32_t HalftoneDelete(void* handle);
int32_t HalftoneLock(void* handle);
int32_t HalftoneUnlock(void* handle);
int32_t HalftoneWorkSize(void* handle);
int32_t HalftoneOutColorNum(uint32_t output_type);
int32_t HalftoneOutColorOrder(uint8_t* buffer, int32_t capacity, int32_t version,
                              const MrhtInitParam* init);
int32_t GetHtOutColor(int32_t* buffer, int32_t capacity, uint32_t output_type);

// --- Library-internal layer ------------------------------------------------------------------

int32_t SelHalftonePageEnd(void* handle);
const void* SelGetHtData(void* handle, uint32_t* size);
int32_t SelInitFromHtData(void** handle, const uint8_t* block, size_t length);
int32_t SelSetRRhHtData(void* handle, int32_t h_res, int32_t v_res, int32_t expansion,
                        int32_t unused1, int32_t max_width, int32_t method, int32_t unused2,
                        int32_t input_type);
int32_t sel_set_gmd_params_to_ht_handle(void* handle, void* param1, void* param2);
// The engine kind of an exported halftone-data block: the kind word of its first colour (1)
// or monochrome-photo (2) record; 0 when there is none. Records: 32-bit kind, 32-bit data
// length, data; kind 0 ends the block.
int32_t HtDataKind(const uint8_t* block, size_t length);

// --- Engines behind the handles --------------------------------------------------------------
//
// The layer reaches each engine kind through a table of entry points: the standard colour
// conversion, the monochrome-photo engine (engine-b/omvo/OmvoEngine.h) and the three halftone
// kinds. A table can be replaced (tests use stand-in engines); null restores the built-in one.

// `create` takes the dot-size stage the engine is to keep (the standard conversion's; the
// monochrome-photo engine has none).
struct CmEngineOps {
    int32_t (*create)(const CmDotSizeStage& stage, const CMM_INFO* cmm, const HT_INFO* ht,
                      const void* reserved, int32_t* next, void** engine);
    int32_t (*set_resource)(void* engine, const uint8_t* data, size_t length, int32_t* next);
    void* (*get_lut)(void* engine);
    int32_t (*lock)(void* engine);
    int32_t (*unlock)(void* engine);
    int32_t (*destroy)(void* engine);
    int32_t (*work_size)(void* engine);
};

// Halftone engine entry points; `luts` is the engine's LUT list (two entries, second may be
// null).
struct HtEngineOps {
    int32_t (*create)(const HT_INFO* ht, void* const* luts, const void* reserved, int32_t* next,
                      void** engine);
    int32_t (*set_resource)(void* engine, const uint8_t* data, size_t length, int32_t* next);
    int32_t (*halftone)(void* engine, const uint8_t* const* src, uint8_t* const* dst,
                        uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                        uint32_t start_x, uint32_t lines, uint32_t line_no, int32_t reserved,
                        void* reserved_ptr);
    int32_t (*page_end)(void* engine);
    int32_t (*destroy)(void* engine);
    int32_t (*lock)(void* engine);
    int32_t (*unlock)(void* engine);
    int32_t (*work_size)(void* engine);
    const void* (*get_ht_data)(void* engine, uint32_t* size);
    int32_t (*init_from_ht_data)(void** engine, const uint8_t* block, size_t length);
    int32_t (*set_rrh_ht_data)(void* engine, const int32_t* geometry8);
};

void CmSetEngineOps(int32_t cm_kind, const CmEngineOps* ops);
void HtSetEngineOps(int32_t ht_kind, const HtEngineOps* ops);
// The built-in table of an engine kind (a stand-in can wrap it), or null for another kind.
const HtEngineOps* HtBuiltInEngineOps(int32_t ht_kind);

// --- Colour band checks and kernel choice ----------------------------------------------------

struct COLOR_HT_STRUCT_tag; // the colour state (colour halftone engine)
using ColorKernel = int32_t (*)(COLOR_HT_STRUCT_tag* state);
namespace kern {
struct BandJobs;
}
using SplitKernel = int32_t (*)(COLOR_HT_STRUCT_tag* state, kern::BandJobs& band);

// What the colour engine knows when it checks a band.
struct RefineBandSetup {
    int32_t method;       // HT_INFO word 0
    int32_t align_mask;   // HT_INFO word 7
    int32_t two_lines;    // HT_INFO word 8
    int32_t max_width;    // HT_INFO word 9
    int32_t bits_per_dot; // 1 or 2
    int32_t dot_mode;     // 0 1x1, 1 1x2, 2 2x1, 3 4x1
    int32_t ink_count;
};

struct RefineBand {
    const uint8_t* const* src;
    uint8_t* const* dst;
    int32_t bit_offset;
    uint32_t pixels;
    uint32_t start_x;
    uint32_t lines;
};

// 0 when the band may run, else kStatusBadArgument (arguments that do not fit the engine's set-up).
int32_t refine_check_band(const RefineBandSetup& setup, const RefineBand& band);
// The four source lines the kernels read, by LUT count (1 or 2) and line count; kStatusBadResource
// for any other LUT count.
int32_t refine_arrange_lines(int32_t lut_count, uint32_t lines, const uint8_t* const* src,
                             std::array<const uint8_t*, 4>* arranged);
// The kernel for bits per dot, dot mode and ink count; null when there is none (an ink count
// outside 4, 6, 7, 8, or a combination without a kernel: the band then ends with 0 and no
// output). The kernels for six and seven inks, and one bit per dot in dot mode 1x1 with those
// inks, answer kStatusBadArgument.
ColorKernel refine_select_kernel(int32_t bits_per_dot, int32_t dot_mode, int32_t ink_count);
// The split form of that kernel; null when it has none (no kernel, or six and seven inks).
SplitKernel refine_select_split(int32_t bits_per_dot, int32_t dot_mode, int32_t ink_count);

} // namespace hl::genB
