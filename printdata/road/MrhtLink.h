// The engine link of the plug-ins whose engine has the MrhtInit front (generations A and C;
// each names it CMRHTLink): joins the image input (the road's chart input chain), the imaging
// engine (through EngineInterface.h) and the generation's job writer.
//
// InitMRHT stores the job's resource template for the engine's resource pull (ResourceAccess.h),
// creates the engine with MrhtInit and allocates the line buffers: L input lines (L = 2 when
// HT_INFO word 8 is 0, else 1) of the input's destination line size, and two output lines of
// the ink planes (eight, or ten for ten inks: LinkLines) of ceil(D x B / 8) bytes each, D =
// pixels x the input's horizontal expansion x (word 7 + 1) dots, B = word 6 bits per dot.
// HalftoneExec runs the page (road/EngineLink.h BandLink: batch by batch, or on the band
// pipeline; each output line to the writer's WriteData), then closes the page in the engine in
// every case. The whole image gives N x Y x (K + 1) output lines (N image lines, Y the input's
// vertical repeat, K word 8); an input that ends short of that is a failure.
//
// Results: kPdOk; an engine code through EngineCodeToPdCode (a resource file the engine's pull
// does not get is kStatusNothingDone: kPdFailure; one that does not fit in memory kPdNoMemory);
// kPdInvalid for null arguments; kPdNoMemory; kPdFailure for a second
// set-up or a short input; the input's and the writer's codes unchanged.
#pragma once

#include "common/PdError.h"
#include "engine-b/EngineTypes.h"
#include "road/DataInput.h"
#include "road/CCreatePrn.h"
#include "road/EngineLink.h"
#include "road/EngineInterface.h"
#include "road/ResourceAccess.h"

#include <array>
#include <cstdint>
#include <vector>

namespace hl::road {

using pd::PdCode;

class MrhtLink final : public BandLink {
public:
    MrhtLink(EngineInterface& engine, ResourceTemplate resources);
    MrhtLink(const MrhtLink&) = delete;
    MrhtLink& operator=(const MrhtLink&) = delete;
    ~MrhtLink() override;

    // Ends the engine (once: a second call finds none) and frees the buffers; always kPdOk.
    PdCode FinishMRHT() override;

    size_t InputBuffers() const;
    bool Ready() const { return m_engineHandle != nullptr; }
    // The record MrhtInit was given.
    const MRHT_INIT_INFO& InitParam() const { return m_initParam; }

private:
    // MrhtInit with the job's resource template (InitMRHT).
    PdCode CreateEngine(const pd::CMM_INFO& cmm, const pd::HT_INFO& ht) override;
    bool EngineReady() const override { return m_engineHandle != nullptr; }
    int32_t EngineHalftone(const uint8_t* const* src, uint8_t* const* dst, uint32_t given,
                           uint32_t lineNo) override;
    int32_t EngineSplit(const uint8_t* const* src, uint8_t* const* dst, uint32_t given,
                        uint32_t lineNo, bool idle, genB::HtBandPlanes& planes) override;
    // HalftonePageEnd, also after a failed page.
    PdCode PageEnd() override;

    EngineInterface& m_engine;
    ResourceTemplate m_resources;
    MrhtCommonHandle* m_engineHandle = nullptr;
    MRHT_INIT_INFO m_initParam{};
};

} // namespace hl::road
