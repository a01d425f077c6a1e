// The interface of the generation-E halftone library (QM17HT): the job's handle over its two
// processing paths, the colour path (gen-e/setup/QzvColourSetup.h) and the monochrome-photo path
// (gen-e/omvo/OmvoBandE.h), and the generation's imaging engine over it (ImagingEngine, the road's
// EngineInterface, road/EngineInterface.h), the way generation D's engine sits on the road.
//
// Every block of a job, the handle included, lives in the job's memory manager
// (gen-e/library/QzvMemory.h), so MrhtEnd frees it all at once. Resources are read only inside
// MrhtInit, through a resource manager that exists for that call alone. Results are the library
// codes of gen-e/library/QzvCodes.h; 0 is success.
#pragma once

#include "gen-e/colour/QzvHtCore.h"
#include "gen-e/library/QzvCalibration.h"
#include "gen-e/library/QzvCodes.h"
#include "gen-e/library/QzvMemory.h"

#include "engine-b/EngineTypes.h"
#include "road/EngineInterface.h"

#include <cstdint>

namespace hl::genE {

// The parameter block of MrhtInit, in the road's layout (road::MRHT_INIT_INFO): two_cm the LUT
// count (0 one CMM_INFO, 1 a second in cmm_info2, anything else refused); option1 / option2 the
// clear-ink values of the two records (the second read only with two_cm 1); ht_info the halftone
// record; gmd_param1 / gmd_param2 carry the two correction words of BrsParam as values (their low
// 32 bits); resource_access the non-null user value of every resource fetch of the job.
using MrhtInitParam = road::MRHT_INIT_INFO;

// The path a handle drives.
inline constexpr uint32_t kQzvPathColour = 0;
inline constexpr uint32_t kQzvPathMonoPhoto = 1;

// The library handle: the job's memory manager, the path kind and the path object (a
// Color3dInfo for kQzvPathColour, an OmvoInfo for kQzvPathMonoPhoto). The caller sees it as an
// opaque pointer.
struct QzvHandle {
    MemManageBlock* memory;
    uint32_t kind;
    void* object;
};

// The correction words of a parameter block.
BrsParam QzvBrsParamOf(const MrhtInitParam& param);

// Builds the job. Checked in this order: a null `handle` kQzvNullHandlePlace; a null `param`
// kQzvBadParameter; a version other than 1 kQzvBadVersion; no CMM_INFO or HT_INFO, a LUT count
// above 1, a LUT count of 1 without a second CMM_INFO or with one of another colour mode:
// kQzvBadParameter. Then *handle is null until the job stands. The job: its memory manager and
// the handle in it, the resource manager on param.resource_access, the print-mode row of
// resource 0, the output colours (black-ink code of the row), and the path of the colour mode
// of the first CMM_INFO (7 the monochrome-photo path, any other the colour path). Any failure
// from the resource manager on deletes it and the whole memory manager and returns the first
// code (the managers', the print-mode table's, the output colours', the path set-up's).
int32_t MrhtInit(QzvHandle** handle, int32_t version, const MrhtInitParam* param);
// One band through the handle's path (the arguments are the path's: input lines, output lines
// of the planes at `plane_bytes`, the phase of the first pixel, the pixel count, the first
// pixel, the line count 1 or 2, the number of the band's first output line, and two the paths
// ignore). kQzvNoBandObject for a null handle or another kind; else the path's code.
int32_t Halftone(QzvHandle* handle, const uint8_t* const* input, uint8_t* const* output,
                 uint32_t plane_bytes, int32_t phase, uint32_t count, uint32_t start,
                 uint32_t lines, uint32_t line_number, int32_t unused, const void* unused_pointer);
// The same band in two steps (QZVHalftoneSplit): the colour path leaves `band->planes` ink planes
// to QZVHalftonePlane; the monochrome-photo path halftones the whole band here (none).
int32_t HalftoneSplit(QzvHandle* handle, const uint8_t* const* input, uint8_t* const* output,
                      uint32_t plane_bytes, int32_t phase, uint32_t count, uint32_t start,
                      uint32_t lines, uint32_t line_number, QzvSplitBand* band);
// Ends the page in the path. kQzvNoPageObject for a null handle or another kind.
int32_t HalftonePageEnd(QzvHandle* handle);
// Deletes the job's memory manager, the handle with it; its code. 0 for null.
int32_t MrhtEnd(QzvHandle* handle);
// The bytes the job holds (QZVMemCount of its memory manager); 0 for null.
int64_t MrhtWorkSize(const QzvHandle* handle);
// The number of output colours of an output type (its special row first); 0 for an unknown
// type.
int32_t HalftoneOutColorNum(int32_t output_type);
// The output colour codes of the job `param` describes, as bytes, and their number: the black
// ink code from the print-mode row its keys find (0 when the row cannot be had), with the special
// rows. -1 for a version other than 1, a null block, HT_INFO or array, an unknown output type, or
// a count of 0 or above `capacity` (nothing is written then).
int32_t HalftoneOutColorOrder(uint8_t* codes, int32_t capacity, int32_t version,
                              const MrhtInitParam* param);

// The job road's engine over the functions above: the road's handle stands for a QzvHandle, and
// a group of lines starts at pixel 0 with phase 0. Its codes are the library's.
class ImagingEngine final : public road::EngineInterface {
public:
    int32_t MrhtInit(road::MrhtCommonHandle** handle, int32_t version,
                     const road::MRHT_INIT_INFO& param) override;
    int32_t Halftone(road::MrhtCommonHandle* handle, const uint8_t* const* in, uint8_t* const* out,
                     uint32_t planeBytes, uint32_t dots, uint32_t lines, uint32_t lineNo) override;
    // The colour path's ink planes go to the road's workers (a band's UBEC planes read only the
    // band's own ink buffers and tables, so a band never waits for earlier planes).
    int32_t HalftoneSplit(road::MrhtCommonHandle* handle, const uint8_t* const* in,
                          uint8_t* const* out, uint32_t planeBytes, uint32_t dots, uint32_t lines,
                          uint32_t lineNo, bool idle, genB::HtBandPlanes& planes) override;
    int32_t HalftonePageEnd(road::MrhtCommonHandle* handle) override;
    int32_t MrhtEnd(road::MrhtCommonHandle* handle) override;
};

} // namespace hl::genE
