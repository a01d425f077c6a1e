// The engine front: the plain functions through which a job front end drives the imaging
// engine of one job. It makes one or two colour conversions and one halftone object, each
// filled from numbered resources pulled through MrhtGetResource / MrhtFreeResource
// (ResourceAccess.h), halftones band by band, ends each page and releases everything. It is
// written once for every generation that carries it (generations A and C): a generation hands
// over its colour-conversion layer (whose conversions are made with the generation's dot-size
// stage) and its halftone object layer as an EngineSelector; the record remembers it, so only the
// two operations that make a record take it.
//
// Results are the engine's codes: 0; kStatusNothingDone when a resource file the engine asks for
// is not delivered (missing, unreadable or no regular file), kStatusAllocFailed when it could not
// be held in memory; kStatusAllocFailed / kStatusLockFailed; kStatusUnlockFailed / kStatusFreeFailed from the
// deletes; kStatusBadArgument for a null argument, a version other than 1 or no halftone
// object; any other code of the colour conversion or the halftone object unchanged.
#pragma once

#include "engine-b/EngineHandles.h"
#include "engine-b/EngineTypes.h"
#include "engine-b/colour/ColorConversion.h"
#include "road/EngineInterface.h"

#include <cstddef>
#include <cstdint>

namespace hl::road {

using namespace hl::pd;

// The engine start record (MRHT_INIT_INFO): two_cm 1 asks for a second colour conversion from
// cmm_info2; option1 / option2 are the clear-ink values (low byte 1 switches the clear ink off),
// handed to their conversion as option tag kTagClearInk; resource_access is handed to every
// resource call. The version MrhtInit takes is kMrhtInterfaceVersion.

// A colour conversion's engine kind and result LUT record (genB::CmGetLut).
using CmLutRef = pd::CM_LUT_REF;

inline constexpr int32_t kTagClearInk = 1024;

// A generation's colour conversions (its selector layer: the conversion kinds behind one
// handle). `set_resource` takes a resource as read from its file (the layer expands it);
// `get_lut` gives the conversion's kind and table for the halftone object.
struct CmLayer {
    int32_t (*create)(const CMM_INFO* cmm, const HT_INFO* ht, const void* reserved, int32_t* next,
                      void** handle);
    int32_t (*set_resource)(void* handle, const uint8_t* resource, size_t length, int32_t* next);
    CmLutRef* (*get_lut)(void* handle);
    int32_t (*destroy)(void* handle);
    int32_t (*work_size)(void* handle);
};

// What the front reaches of one generation: its halftone object layer (the kind selectors
// among it) and its colour conversions.
struct EngineSelector {
    int32_t (*create)(const HT_INFO* ht, CmLutRef* const* luts, const void* reserved, int32_t* next,
                      void** handle);
    // A resource as read from its file (the layer expands it).
    int32_t (*set_resource)(void* handle, const uint8_t* resource, size_t length, int32_t* next);
    int32_t (*halftone)(void* handle, const uint8_t* const* src, uint8_t* const* dst,
                        uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                        uint32_t start_x, uint32_t lines, uint32_t line_no, int32_t reserved,
                        void* reserved_ptr);
    // The band in two steps (genB::HalftoneSplit's contract).
    int32_t (*halftone_split)(void* handle, const uint8_t* const* src, uint8_t* const* dst,
                              uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                              uint32_t start_x, uint32_t lines, uint32_t line_no, bool idle,
                              genB::HtBandPlanes& planes);
    int32_t (*page_end)(void* handle);
    int32_t (*destroy)(void* handle);
    int32_t (*work_size)(void* handle);
    const void* (*get_ht_data)(void* handle, uint32_t* size);
    int32_t (*init_from_ht_data)(void** handle, const uint8_t* data, size_t length);
    int32_t (*set_rrh_ht_data)(void* handle, int32_t h_res, int32_t v_res, int32_t expansion,
                               int32_t unused1, int32_t max_width, int32_t method,
                               int32_t ht_type_row, int32_t input_type);
    int32_t (*set_gmd_params)(void* handle, void* param1, void* param2);
    // Work-memory allowance of a halftone object, beyond its work slots.
    int32_t object_allowance;
    const CmLayer* cm;
    // Work-memory allowances of the record and of each colour conversion, beyond their work.
    int32_t record_allowance;
    int32_t cm_allowance;
};

// The option list handed to one colour conversion: the caller's pairs with the clear-ink pair
// set or added. The conversion keeps pointers into it, so it lives as long as the record.
struct CmOptionCopy {
    void* block; // memory handle of the pairs
    CMM_OPTION_LIST list;
    uint8_t clear_ink;
};

// The engine record of one job: a cleared block of the handle memory manager, locked for its
// whole life; the caller holds the locked address.
struct MrhtCommonHandle {
    void* block;
    void* cm;
    void* cm2;
    void* halftone;
    const EngineSelector* layer;
    CmOptionCopy options[2];
};

// Makes the engine; *handle is the record on success, null otherwise (nothing of the engine is
// left then, and the caller's records are never changed). `handle` must not be null.
int32_t MrhtInitWith(const EngineSelector& layer, MrhtCommonHandle** handle, int32_t version,
                     const MRHT_INIT_INFO* info);
// Deletes the conversions, the halftone object and the record; 0 for null. A failed delete
// still releases all it can and reports the first failure.
int32_t MrhtEnd(MrhtCommonHandle* handle);
// One band of the halftone object (arguments as genB::Refine_Halftone).
int32_t Halftone(MrhtCommonHandle* handle, const uint8_t* const* src, uint8_t* const* dst,
                 uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels, uint32_t start_x,
                 uint32_t lines, uint32_t line_no, int32_t reserved, void* reserved_ptr);
// The same band in two steps (arguments and results as genB::HalftoneSplit): its ordered step
// here, its conversion and planes left in `planes`; kStatusBadArgument for a null handle or no
// halftone object.
int32_t HalftoneSplit(MrhtCommonHandle* handle, const uint8_t* const* src, uint8_t* const* dst,
                      uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                      uint32_t start_x, uint32_t lines, uint32_t line_no, bool idle,
                      genB::HtBandPlanes& planes);
// Ends a page: the colour object's random source is back at its seed.
int32_t HalftonePageEnd(MrhtCommonHandle* handle);
// The record's allowance, the halftone object's work size plus the layer's allowance, and per
// colour conversion its work size plus the conversions' allowance; 0 for null.
int32_t MrhtWorkSize(const MrhtCommonHandle* handle);
// The halftone object's exported data (released with the object); null for a null handle or
// no halftone object.
const void* GetHtData(const MrhtCommonHandle* handle, uint32_t* size);
// An engine without colour conversions around a halftone object made from exported data.
// kStatusBadArgument (nothing written) for a null place or data.
int32_t InitFromHtDataWith(const EngineSelector& layer, MrhtCommonHandle** handle,
                           const uint8_t* data, size_t length);
// The same around the halftone object `make` (context, out: object) builds, for an import that
// takes more than the block: its code, the record released on failure. kStatusBadArgument
// (nothing written) for a null place or maker.
using HtObjectMaker = int32_t (*)(void* context, void** halftone);
int32_t InitWithHalftoneObject(const EngineSelector& layer, MrhtCommonHandle** handle,
                               HtObjectMaker make, void* context);
// The page set-up of an engine made from exported data; 0 for a null handle or no halftone
// object.
int32_t SetRRhHtData(MrhtCommonHandle* handle, int32_t h_res, int32_t v_res, int32_t expansion,
                     int32_t unused1, int32_t max_width, int32_t method, int32_t ht_type_row,
                     int32_t input_type);

// The job road's engine (EngineInterface.h) over the functions above for one generation's
// selector: a group of lines starts at pixel 0 with phase 0.
class SelectorEngine : public EngineInterface {
public:
    explicit SelectorEngine(const EngineSelector& layer) : m_layer(layer) {}

    int32_t MrhtInit(MrhtCommonHandle** handle, int32_t version,
                     const MRHT_INIT_INFO& param) override;
    int32_t Halftone(MrhtCommonHandle* handle, const uint8_t* const* in, uint8_t* const* out,
                     uint32_t planeBytes, uint32_t dots, uint32_t lines, uint32_t lineNo) override;
    int32_t HalftoneSplit(MrhtCommonHandle* handle, const uint8_t* const* in, uint8_t* const* out,
                          uint32_t planeBytes, uint32_t dots, uint32_t lines, uint32_t lineNo,
                          bool idle, genB::HtBandPlanes& planes) override;
    int32_t HalftonePageEnd(MrhtCommonHandle* handle) override;
    int32_t MrhtEnd(MrhtCommonHandle* handle) override;

private:
    const EngineSelector& m_layer;
};

} // namespace hl::road
