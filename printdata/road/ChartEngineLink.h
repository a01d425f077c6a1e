// What the chart-job driver (ChartJobDriver.h) needs of a generation's engine link: the engine
// set up for the job's CMM_INFO and HT_INFO over the chart input and the writer, the whole
// raster, and the release. A generation's link implements it, normally on BandLink
// (EngineLink.h), which runs the page.
#pragma once

#include "common/PdError.h"
#include "engine-b/EngineTypes.h"
#include "road/CCreatePrn.h"
#include "road/DataInput.h"


namespace hl::road {

class ChartEngineLink {
public:
    virtual ~ChartEngineLink() = default;

    // Sets the engine up; the four objects stay the caller's and must live until FinishMRHT.
    virtual pd::PdCode InitMRHT(const pd::CMM_INFO* cmm, const pd::HT_INFO* ht,
                                CDataInput* input, CCreatePrn* writer) = 0;
    // The whole raster, every line handed to the writer.
    virtual pd::PdCode HalftoneExec() = 0;
    // Releases the engine; a second call does nothing.
    virtual pd::PdCode FinishMRHT() = 0;
};

} // namespace hl::road
