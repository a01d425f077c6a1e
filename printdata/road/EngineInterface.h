// The road's engine interface: what a job road's engine link (MrhtLink.h) needs of the imaging
// engine beneath it, the calls of the engine's front that the engine link makes, behind one small
// abstract class, so that the link can run over any generation's engine that keeps the same
// contract (each generation's is its ImagingEngine, <generation>/engine/ImagingEngine.h; tests run
// the road over a stand-in that returns planes).
//
// Contract (engine result codes, common/Status.h: kStatusOk; kStatusNothingDone for a resource
// the call-back did not deliver; kStatusAllocFailed to kStatusFreeFailed for memory; the
// parameter family from kStatusBadArgument; the resource family from kStatusBadResource):
//  - MrhtInit: creates the engine for `param` (version must be 1), pulling its numbered
//    resources through MrhtGetResource / MrhtFreeResource (ResourceAccess.h) with
//    `param.resource_access` as their context; writes the new handle to `*handle` on success,
//    null on failure, leaving nothing of the engine behind.
//  - Halftone: one group of one or two input lines into one or two output lines of the ink
//    planes of `planeBytes` bytes each; `lineNo` counts the output lines of the page so far.
//  - HalftoneSplit: the same group in two steps (engine-b/halftone/BandPlanes.h): its ordered
//    step here, which takes every random number of the group in the engine's one sequence, and
//    its conversion and ink planes left in `planes` to run on any thread with the same dots; the
//    input lines must stay until the conversion has run. kStatusWaitForPlanes, having changed
//    nothing, when the group changes what the planes of earlier groups read and `idle` (no such
//    plane runs) is false. An engine without a split form halftones the whole group here and
//    leaves no plane (the default).
//  - HalftonePageEnd: closes the page; the engine is ready for the next one.
//  - MrhtEnd: releases the handle and everything under it; accepts null.
#pragma once

#include "engine-b/EngineTypes.h"
#include "engine-b/halftone/BandPlanes.h"

#include <cstdint>

namespace hl::road {

// The engine record of one job; only the engine knows its contents.
struct MrhtCommonHandle;

// MrhtInit's parameter record (second_cm, cmm_info, clear_ink_off, cmm_info2, clear_ink_off2,
// ht_info, gmd_param, gmd_param2, resource_context), as the engines of front end A and
// generations A and C take it.
using MRHT_INIT_INFO = pd::MrhtInitParam;

// The interface version MrhtInit takes.
inline constexpr int32_t kMrhtInterfaceVersion = 1;

class EngineInterface {
public:
    virtual ~EngineInterface() = default;

    virtual int32_t MrhtInit(MrhtCommonHandle** handle, int32_t version,
                             const MRHT_INIT_INFO& param) = 0;
    virtual int32_t Halftone(MrhtCommonHandle* handle, const uint8_t* const* in,
                             uint8_t* const* out, uint32_t planeBytes, uint32_t dots,
                             uint32_t lines, uint32_t lineNo) = 0;
    virtual int32_t HalftoneSplit(MrhtCommonHandle* handle, const uint8_t* const* in,
                                  uint8_t* const* out, uint32_t planeBytes, uint32_t dots,
                                  uint32_t lines, uint32_t lineNo, bool /*idle*/,
                                  genB::HtBandPlanes& planes) {
        planes.Clear();
        return Halftone(handle, in, out, planeBytes, dots, lines, lineNo);
    }
    virtual int32_t HalftonePageEnd(MrhtCommonHandle* handle) = 0;
    virtual int32_t MrhtEnd(MrhtCommonHandle* handle) = 0;
};

} // namespace hl::road
