// Generation C's imaging engine (ImagingEngine, the road's EngineInterface for the generation-C
// plug-ins): the road's MrhtInit front (road/MrhtFront.h)
// over this generation's selector: imaging core B's colour conversions with this generation's
// dot-size stage, its halftone object layer (HalftoneObject.h), and a missing resource file
// answered with kStatusNothingDone. Allowances of the work-memory estimate: 16 for the record,
// 1,568 per colour conversion.
#pragma once

#include "gen-c/job/CMRHTLink.h"
#include "road/MrhtFront.h"

#include <cstddef>
#include <cstdint>

namespace hl::genC {

using namespace hl::pd;
using road::CmLutRef;
using road::CmOptionCopy;
using road::EngineSelector;
using road::kTagClearInk;
using road::MrhtCommonHandle;

// This generation's engines (gen-c/engine/HalftoneObject.h, gen-c/engine/DotSize.h).
extern const EngineSelector kEngineSelector;

// The front's operations with this generation's selector.
int32_t MrhtInit(MrhtCommonHandle** handle, int32_t version, const MRHT_INIT_INFO* info);
int32_t InitFromHtData(MrhtCommonHandle** handle, const uint8_t* data, size_t length);

// The job road's engine over this generation's selector.
class ImagingEngine final : public road::SelectorEngine {
public:
    ImagingEngine() : SelectorEngine(kEngineSelector) {}
};

} // namespace hl::genC
