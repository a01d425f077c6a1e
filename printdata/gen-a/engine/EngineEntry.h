// The engine entry of generation A: the plain functions that hide which colour conversion and
// which halftone engine are behind a handle, on the road's MrhtInit front (road/MrhtFront.h).
//
// MrhtInit makes the handle of one job: the colour management (gen-a/colour) from CMM_INFO with
// the clear-ink option, fed resource by resource (ResourceNumber::LutIdTable, then the numbers
// its LUT-ID row names), then the colour halftone engine (gen-a/halftone) from HT_INFO and the
// colour management's table, fed likewise until it names ResourceNumber::Complete. Every
// resource is read whole through the road's resource access and expanded before use; a
// resource file not delivered is kStatusNothingDone (the job's kPdFailure), one that does not
// fit in memory kStatusAllocFailed.
//
// Selectors route by a kind word: a CmSelector holds the colour path's conversion (kind 0) or,
// for a print mode of colour class 7, the monochrome-photo conversion (kind 1, gen-a/omvo),
// which needs the tone parameters of CMM_INFO (without them: kStatusBadArgument). An
// HtSelector holds the colour halftone engine (kind 1) or the monochrome-photo engine (kind 2,
// made after a kind-1 conversion). Either engine exports its tables as one halftone-data block
// (gen-a/halftone/HtDataA.h), and the selector's import makes the engine of the block's kind
// from it, the measured patch values of the job moving its dot-size tables as the dot-size
// calibration says. Every import reads the block within the length its exporter gave.
//
// Results are the engine codes of common/Status.h unless stated: 0; kStatusNothingDone for a
// selector of another kind; kStatusAllocFailed / kStatusLockFailed / kStatusUnlockFailed /
// kStatusFreeFailed; kStatusBadArgument for a parameter or combination the engine refuses;
// kStatusBadResource for a resource broken or unfit; the colour management's and the
// halftone engine's own codes unchanged.
#pragma once

#include "common/Decompress.h"
#include "engine-b/EngineHandles.h"
#include "engine-b/EngineTypes.h"
#include "gen-a/colour/ColourManagement.h"
#include "gen-a/omvo/OmvoEngineA.h"
#include "road/ChartEngineLink.h"
#include "road/EngineLink.h"
#include "road/MrhtFront.h"
#include "road/MrhtLink.h"
#include "road/ResourceAccess.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace hl::genA {

using road::MrhtCommonHandle;
using MrhtInitParam = pd::MrhtInitParam;
using CmLutRef = pd::CM_LUT_REF;

// The resource numbers that are fixed; every other number comes from the selected LUT-ID row.
enum class ResourceNumber : int32_t {
    Complete = -1,     // the engine has all it needs
    LutIdTable = 0,    // the first resource of the colour management
    InkOrder = 980,    // ink-ID conversion: the ink-order table
    InkConversion = 990,
    CalibConfig = 991, // the calibration configuration of the colour-identification data
};

// The conversion kinds of a CmSelector and the engine kinds of an HtSelector.
enum class CmKind : int32_t { Colour = 0, MonoPhoto = 1 };
enum class HtKind : int32_t { Colour = 1, MonoPhoto = 2 };

// One colour conversion behind a handle (a locked block of the memory manager). `lut` is what
// CmGetLut hands out: the kind word and the conversion's table, the pair the halftone engine's
// constructor receives.
struct CmSelector {
    CM_STRUCT* cm;
    void* self_handle;
    CmLutRef lut;               // lut.kind: CmKind
    OMVO_CMM_STRUCT_tag* omvo; // the monochrome-photo conversion (kind 1) instead of `cm`
};

// One halftone engine behind a handle (a locked block of the memory manager).
struct HtSelector {
    HtKind kind;
    void* engine;
    void* self_handle;
};

// --- Output types ------------------------------------------------------------------------------

// Output types 0..16 are imaging core B's table (genB::OutputType2ColorInfoGV); type 11 is
// read through row 3 (its own row is never read).

// The plane count of an output type; 0 for a type above 16.
int32_t HalftoneOutColorNum(uint32_t output_type);
// The colour codes of an output type into `codes`: the plane count, or -1 for a type above 16
// (unsigned), a row without planes, a capacity below the plane count or null codes.
int32_t GetHtOutColor(int32_t* codes, int32_t capacity, int32_t output_type);
// The colour codes of the job's output type (`init`'s HT_INFO) with black (code 0) replaced by
// the number that leads the ink-set text of the LUT-ID row the job selects (0 when there is none
// or the row cannot be had): the plane count; -1 as GetHtOutColor; kStatusBadArgument for a
// version other than 1 or a null block.
int32_t HalftoneOutColorOrder(uint8_t* codes, int32_t capacity, uint32_t version,
                              const MrhtInitParam* init);

// --- Resources ---------------------------------------------------------------------------------

// The state of one expanded resource: the token it was read with, the decompressor and the raw
// resource (both null when none is held).
struct RcManageData {
    const void* token;
    pd::DecompCommonInfo* decomp;
    road::MrhtResource raw;
};
// Reads resource `number` and expands it; the expanded bytes (valid until DecFreeResource) and
// their count in `length`, or null (with nothing held) for a null state, a resource that cannot
// be read or cannot be expanded.
const uint8_t* DcpGetResource(RcManageData* state, const void* token, int32_t number,
                              size_t* length);
// Releases what DcpGetResource holds: 0; kStatusBadArgument when the decompressor cannot be
// deleted (the raw resource is released still); 0 for null.
int32_t DecFreeResource(RcManageData* state);

// --- Colour conversion selectors -----------------------------------------------------------------

// The selector of the job's conversion into *out (null on failure, with nothing left): 0 with
// *next the first resource; kStatusBadArgument for null arguments; the selector block's and the
// colour management's codes. The colour path's conversion takes `export_flag` (1: set up for an
// export, OrgCmNew); the monochrome-photo conversion has no such set-up.
int32_t cm_new_sel(const CMM_INFO* cmm, const HT_INFO* ht, const void* reserved, int32_t* next,
                   CmSelector** out, int32_t export_flag);
int32_t CmNew(const CMM_INFO* cmm, const HT_INFO* ht, const void* reserved, int32_t* next,
              CmSelector** out);
// One resource as read from its file (expanded here); the colour management's code.
int32_t CmSetResource(CmSelector* sel, const uint8_t* resource, size_t length, int32_t* next);
// The kind and table of a complete conversion; null for null.
CmLutRef* CmGetLut(CmSelector* sel);
// Deletes the conversion and the selector; 0 for null.
int32_t CmDelete(CmSelector* sel);
int32_t CmWorkSize(CmSelector* sel);

// --- Halftone selectors ------------------------------------------------------------------------

// The halftone engine for the tables of `luts` (two references, the second may be null) into
// *out: the monochrome-photo engine after a monochrome-photo conversion, else the colour
// engine; kStatusBadArgument when the first reference is null; the selector block's and the
// engine's codes (nothing is left on failure).
int32_t HalftoneNew(const HT_INFO* ht, CmLutRef* const* luts, const void* reserved, int32_t* next,
                    HtSelector** out);
// One resource as read from its file: expanded, then HalftoneSetResource_main.
int32_t HalftoneSetResource(HtSelector* sel, const uint8_t* resource, size_t length,
                            int32_t* next);
// One expanded resource for the engine of the selector's kind; kStatusNothingDone for another.
int32_t HalftoneSetResource_main(HtSelector* sel, const uint8_t* data, size_t length,
                                 int32_t* next);
// Deletes the engine and the selector; 0 for null.
int32_t HalftoneDelete(HtSelector* sel);
// The engine's work bytes; 0 for null or another kind.
int32_t HalftoneWorkSize(HtSelector* sel);
// The halftone engine's brightness-correction record from the two parameters (the colour
// engine's set_gmd_params_to_ht_handle, gen-a/halftone/DotSizeTables.h, or the monochrome-photo
// engine's omvo_gmd_params_to_ht_handle): its code; 0 for a null selector; kStatusNothingDone
// for another kind.
int32_t sel_set_gmd_params_to_ht_handle(HtSelector* sel, void* param1, void* param2);

// --- The engine entry --------------------------------------------------------------------------

// This generation's selector of the road's front.
extern const road::EngineSelector kEngineSelectorA;

// The handle of one job (mrht_init_main without export): *out null on failure.
int32_t MrhtInit(MrhtCommonHandle** out, uint32_t version, const MrhtInitParam* param);
// The handle of one job made for an export (the colour management with export flag 1, which
// keeps the colour-identification calibration's selections and rates for the block instead of
// applying them) and the halftone engine's exported block: 0 with the handle, the block (valid
// until the handle ends) and its size; *out, *data and *size cleared first. The handle's own
// codes when it cannot be made (nothing is left); kStatusBadArgument for null out-arguments and
// when the engine gives no block: the handle is then released.
int32_t MrhtGetE3Slut(MrhtCommonHandle** out, const void** data, uint32_t* size,
                      uint32_t version, const MrhtInitParam* param);
// The halftone selector of an exported block of `length` bytes (the size its export gave):
// the colour engine (kind 1) or the monochrome-photo engine (kind 2), with the measured patch
// values (`measured`, `measured_len` bytes: byte 1 the value count + 1, the values from byte 3;
// null or all 0 for none) and the two brightness-correction parameters. *out null on failure
// with nothing left: kStatusBadArgument for null arguments; kStatusBadResource for a block that
// does not read or of another kind; the engine's import codes.
int32_t SelInitFromHtData(HtSelector** out, const uint8_t* data, size_t length,
                          const uint8_t* measured, size_t measured_len, void* param1,
                          void* param2);
// An engine without colour conversions from an exported block of `length` bytes, as
// SelInitFromHtData makes its halftone engine; it halftones once road::SetRRhHtData has given
// it the page geometry. kStatusBadArgument (nothing written) for a null place or block; *out
// null on any other failure.
int32_t InitFromHtData2(MrhtCommonHandle** out, const uint8_t* data, size_t length,
                        const uint8_t* measured, size_t measured_len, void* param1,
                        void* param2);
// Bytes the engine holds: the handle block, the halftone engine's work and object, and each
// colour conversion's work and object; 0 for null.
int32_t MrhtWorkSize(const MrhtCommonHandle* handle);

// The road's engine over this generation's selector.
class ImagingEngine final : public road::SelectorEngine {
public:
    ImagingEngine() : SelectorEngine(kEngineSelectorA) {}
};

// The engine link of this generation: the road's link on BandLink (road/MrhtLink.h).
using CMRHTLink = road::MrhtLink;

// The engine link of a job over the model's numbered resources (the job controller's link
// factory): the road's link over this generation's engine.
std::unique_ptr<road::ChartEngineLink> MakeEngineLink(const road::ResourceTemplate& resources);

} // namespace hl::genA
