// The halftone object layer of the generation-C engine: one handle in front of the colour
// halftone engine (kind 1) and the monochrome-photo halftone engine (kind 2), chosen when the
// handle is made from the colour conversion that feeds it, and the colour engine's own page
// operations (resource feed with the seeding of its random source, page end, page set-up from
// outside values).
//
// Results: 0; kStatusNothingDone for a handle of unknown kind (routing operations);
// kStatusAllocFailed / kStatusLockFailed for the handle block; kStatusUnlockFailed /
// kStatusFreeFailed from a delete; kStatusBadArgument for a null argument or missing object;
// any other code comes from the engine.
#pragma once

#include "engine-b/EngineHandles.h"
#include "gen-c/engine/ColorSetup.h"

#include <cstddef>
#include <cstdint>

namespace hl::genC {

using pd::CM_LUT_REF;
using genB::HtEngineOps;

inline constexpr int32_t kHtKindColour = 1;
inline constexpr int32_t kHtKindMonoPhoto = 2;

// A cleared block of the handle memory manager, locked for its whole life.
struct HalftoneHandle {
    int32_t kind;
    void* engine; // genB::HT_STRUCT_tag (kind 1) or the monochrome-photo object (kind 2)
    void* block;  // the memory handle of this block
};

// `luts`: two LUT references, the second may be null. A first reference whose kind is
// pd::kCmKindMonoPhoto makes kind 2, any other kind 1. Writes the handle only on success;
// a failed call leaves nothing allocated.
int32_t HalftoneNew(const HT_INFO* ht, CM_LUT_REF* const* luts, const void* reserved, int32_t* next,
                    void** handle);
// Expands one resource as read from its file and hands it to HalftoneSetResource_main.
int32_t HalftoneSetResource(void* handle, const uint8_t* resource, size_t length, int32_t* next);
int32_t HalftoneSetResource_main(void* handle, const uint8_t* data, size_t length, int32_t* next);
// One band (arguments as genB::Refine_Halftone). kStatusBadArgument for a null handle.
int32_t HalftoneLocal(void* handle, const uint8_t* const* src, uint8_t* const* dst,
                      uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                      uint32_t start_x, uint32_t lines, uint32_t line_no, int32_t reserved,
                      void* reserved_ptr);
// The band in two steps (arguments and results as genB::HalftoneSplit): the colour engine splits
// its bands; the monochrome-photo engine runs the whole band here and leaves no plane.
// kStatusBadArgument for a null handle.
int32_t HalftoneSplitLocal(void* handle, const uint8_t* const* src, uint8_t* const* dst,
                           uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                           uint32_t start_x, uint32_t lines, uint32_t line_no, bool idle,
                           genB::HtBandPlanes& planes);
// Deletes the engine and the handle; 0 for null. A failed unlock leaves the handle block
// allocated and answers the engine's code, else kStatusUnlockFailed.
int32_t HalftoneDelete(void* handle);
int32_t HalftoneLock(void* handle);
int32_t HalftoneUnlock(void* handle);
// The engine's work memory in bytes; 0 for null or an unknown kind.
int32_t HalftoneWorkSize(void* handle);

// Kind selectors. Page end: kStatusBadArgument for null. Halftone data: null for null or an
// unknown kind. Import: kStatusBadArgument for a null place or data, kStatusBadResource for data
// of another kind (the place is null on failure). Page set-up: 0 for null.
int32_t SelHalftonePageEnd(void* handle);
const void* SelGetHtData(void* handle, uint32_t* size);
int32_t SelInitFromHtData(void** handle, const uint8_t* data, size_t length);
int32_t SelSetRRhHtData(void* handle, int32_t h_res, int32_t v_res, int32_t expansion,
                        int32_t unused1, int32_t max_width, int32_t method, int32_t ht_type_row,
                        int32_t input_type);
// No such parameters in this generation: 0 for every handle.
int32_t sel_set_gmd_params_to_ht_handle(void* handle, void* param1, void* param2);

// --- The colour engine (kind 1) ---------------------------------------------------------------

// Feeds the set-up (object types 7 and 8 only; others answer 0 doing nothing); after the first
// call, whatever its result, the random source is seeded and the previous band is made
// unconnected to any line.
int32_t Refine_HalftoneSetResource(void* engine, const uint8_t* data, size_t length, int32_t* next);
// Re-seeds the random source; kStatusBadArgument without an object or working state.
int32_t Refine_HalftonePageEnd(void* engine);
// genB::RefSetRRhHtData, seeding this generation's random source and setting the per-ink
// halftone types from the method and the halftone-type row.
int32_t RefSetRRhHtData(HT_STRUCT_tag* ht, int32_t h_res, int32_t v_res, int32_t expansion,
                        int32_t unused1, int32_t max_width, int32_t method, int32_t ht_type_row,
                        int32_t input_type);
// The band entry over this generation's kernel table (gen-c/engine/KernelTable.h).
int32_t Refine_Halftone(void* engine, const uint8_t* const* src, uint8_t* const* dst,
                        uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                        uint32_t start_x, uint32_t lines, uint32_t line_no, int32_t reserved,
                        void* reserved_ptr);
// The same band in two steps (genB::Refine_HalftoneSplitWith over this generation's kernel table
// and the modules' split forms).
int32_t Refine_HalftoneSplit(void* engine, const uint8_t* const* src, uint8_t* const* dst,
                             uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                             uint32_t start_x, uint32_t lines, uint32_t line_no, bool idle,
                             genB::HtBandPlanes& planes);

// The engines behind the two kinds.
extern const HtEngineOps kColourEngine;
extern const HtEngineOps kMonoPhotoEngine;

} // namespace hl::genC
