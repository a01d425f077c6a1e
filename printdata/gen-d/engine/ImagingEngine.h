// Generation D's imaging engine (ImagingEngine, the road's EngineInterface for the generation-D
// plug-ins QM15HT, QM16HT): the road's MrhtInit front
// (road/MrhtFront.h) over this generation's colour management (gen-d/colour) and colour halftone
// object (gen-d/engine/ColourHalftone.h), with the halftone object's band entry, page end and
// release, and a missing resource file answered with kStatusNothingDone. Allowances of the
// work-memory estimate: 16 for the record, 1,568 per colour management.
//
// Band results (Refine_Halftone): kStatusBadArgument for a band that breaks a rule of the object
// (bit phase, alignment of the first dot and the width to the input step, lines 1 or 2, line
// pairing 0, the band within the page width, missing lines), an output kind or ink count no
// kernel serves, or no halftone object; kStatusBadResource for an engine type or LUT count the
// object cannot have; 0 without output for engine types 10 and 11; else the kernel's result.
#pragma once

#include "gen-d/engine/ColourHalftone.h"
#include "road/MrhtFront.h"

#include <cstddef>
#include <cstdint>

namespace hl::genD {

using road::CmLutRef;
using road::EngineSelector;
using road::MRHT_INIT_INFO;
using road::MrhtCommonHandle;

// This generation's colour managements behind the road's handle record.
extern const road::CmLayer kCmLayer;
// This generation's engines.
extern const EngineSelector kEngineSelector;

// The front's operations with this generation's selector.
int32_t MrhtInit(MrhtCommonHandle** handle, int32_t version, const MRHT_INIT_INFO* info);

// The colour halftone object's operations (the handle is the HT_STRUCT_tag).
int32_t Refine_HalftoneNew(const HT_INFO* ht, CmLutRef* const* luts, const void* reserved,
                           int32_t* next, void** handle);
// A resource as read from its file: expanded, then handed to color_halftone_set_resouce for
// engine types 7 and 8; other types answer 0 without touching *next.
int32_t Refine_HalftoneSetResource(void* handle, const uint8_t* resource, size_t length,
                                   int32_t* next);
int32_t Refine_Halftone(void* handle, const uint8_t* const* src, uint8_t* const* dst,
                        uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                        uint32_t start_x, uint32_t lines, uint32_t line_no, int32_t reserved,
                        void* reserved_ptr);
// Re-seeds the random sources; kStatusBadArgument without an object.
int32_t Refine_HalftonePageEnd(void* handle);
// The curves, the work memory and the object's block; the first failure wins; 0 for null.
int32_t Refine_HalftoneDelete(void* handle);

// The pixel words of ink-direct input (input kinds 4, 6, 8 and 9) for a band starting at dot 0:
// every edge flag set, channel k into the pixel buffer of plane k (the one of the ink slot that
// prints on plane k: the input's channels are in the planes' colour order, HalftoneOutColorOrder)
// by the band's input-step row, each value through the level curve of its ink slot
// (ink_level_tbl: 255 above 65279, else rounded to the nearest level). kStatusBadResource
// for a band not at dot 0, another input kind or an input step without a row.
int32_t input_ink_direct(ubec::UbecBand* band);
// The seed of one band's fast random sequence (ubec::init_rand_num).
uint32_t init_rand_num(pd::MT_STRUCT_tag* mt);

// Work-memory allowances (road::EngineSelector): the handle record and each colour management's
// object record (genB::kCmStructBytes).
inline constexpr int32_t kRecordAllowance = 16;
inline constexpr int32_t kCmAllowance = genB::kCmStructBytes;

// 255 x (a / 255)^(b / 100) for a level a of 0..255 and an exponent b in hundredths, the power
// curve of the preview converters (genB::IPower).
int32_t MrhtIPower(int32_t a, int32_t b);
// The bytes the engine holds (road::MrhtWorkSize with this generation's allowances): the handle
// record's kRecordAllowance, the halftone object's work plus sizeof(HT_STRUCT_tag), and each
// colour management's work plus kCmAllowance; 0 for null.
int32_t MrhtWorkSize(const MrhtCommonHandle* handle);
// The plane count of an output type (output_type_colours); 0 above 14.
int32_t HalftoneOutColorNum(uint32_t output_type);
// The colour codes of the planes of the job `init` describes, as bytes, with black (code 0)
// replaced by the number that leads the ink-set text of the LUT-ID row the job selects (read
// from resource 0 through init's resource access with a temporary colour management; 0 when
// the row cannot be had): the plane count. kStatusBadArgument unless `count` is 1 and init and
// its HT_INFO exist; -1 for an output type above 14, a null buffer or one shorter than the
// plane count (nothing is written then).
int32_t HalftoneOutColorOrder(uint8_t* buffer, int32_t length, int32_t count,
                              const MRHT_INIT_INFO* init);

// The job road's engine over this generation's selector.
class ImagingEngine final : public road::SelectorEngine {
public:
    ImagingEngine() : SelectorEngine(kEngineSelector) {}
};

} // namespace hl::genD
