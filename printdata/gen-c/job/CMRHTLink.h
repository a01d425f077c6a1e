// The engine link of the generation-C plug-ins: joins the image input (front end A's input
// chain), the imaging engine (through EngineFront.h) and the job writer (CCreatePrnQy.h).
//
// InitMRHT stores the job's resource template for the engine's resource pull (ResourceAccess.h),
// creates the engine with MrhtInit and allocates the line buffers: L input lines (L = 2 when
// HT_INFO word 8 is 0, else 1) of the input's destination line size, and two output lines of
// eight ink planes of ceil(D x B / 8) bytes, D = pixels x the input's horizontal expansion x
// (word 7 + 1) dots, B = word 6 bits per dot. HalftoneExec runs the page batch by batch (each
// output line to the writer's WriteData), then closes the page in the engine in every case.
// The whole image gives N x Y x (K + 1) output lines (N image lines, Y the input's vertical
// repeat, K word 8); an input that ends short of that is a failure.
//
// Results: kPdOk; an engine code through road::EngineCodeToPdCode (a missing resource file,
// which the engine answers with kStatusNothingDone, is kPdFailure); kPdInvalid for null
// arguments; kPdNoMemory; kPdFailure for a second set-up or a short input; the input's and the
// writer's codes unchanged.
#pragma once

#include "common/PdError.h"
#include "engine-b/EngineTypes.h"
#include "road/DataInput.h"
#include "road/CCreatePrn.h"
#include "road/EngineLink.h"
#include "gen-c/job/EngineFront.h"
#include "gen-c/job/ResourceAccess.h"

#include <array>
#include <cstdint>
#include <vector>

namespace hl::genC {

// This layer is written on the shared job road.
using namespace road;

using pd::PdCode;
using enum pd::PdCode;

class CMRHTLink {
public:
    CMRHTLink(EngineFront& engine, ResourceTemplate resources);
    CMRHTLink(const CMRHTLink&) = delete;
    CMRHTLink& operator=(const CMRHTLink&) = delete;
    virtual ~CMRHTLink();

    // Sets the engine up and allocates the buffers; a failure ends the engine and frees all.
    PdCode InitMRHT(const genB::CMM_INFO* cmm, const genB::HT_INFO* ht, road::CDataInput* input,
                    road::CCreatePrn* writer);
    // The whole page; HalftonePageEnd runs also after a failed batch, and its failure replaces
    // the batches' result. Unless the halftone loop is set to run in line
    // (frontend-b/tool/Mrht26.h, kHalftonePipelineVariable), the page runs on front end A's
    // pipeline (road::HalftonePipelined) with the engine's split bands; the job is the same
    // either way.
    PdCode HalftoneExec();
    // One batch: kPdOk with `ended` false (more to do), kPdOk with `ended` true (end of image),
    // or the failure. `written` counts the output lines handed to the writer.
    virtual PdCode HalftoneCall(uint32_t& written, bool& ended);
    // Ends the engine (once: a second call finds none) and frees the buffers; always kPdOk.
    PdCode FinishMRHT();

    // The output lines the whole image gives.
    uint64_t ExpectedLines() const;
    uint32_t PlaneBytes() const { return m_lines.planeBytes; }
    uint32_t Dots() const { return m_lines.dots; }
    size_t InputBuffers() const;
    bool Ready() const { return m_engineHandle != nullptr; }
    // The record MrhtInit was given.
    const MRHT_INIT_INFO& InitParam() const { return m_initParam; }

private:
    EngineFront& m_engine;
    ResourceTemplate m_resources;
    const genB::CMM_INFO* m_cmmInfo = nullptr;
    const genB::HT_INFO* m_htInfo = nullptr;
    road::CDataInput* m_input = nullptr;
    road::CCreatePrn* m_writer = nullptr;
    road::LinkLines m_lines;
    MrhtCommonHandle* m_engineHandle = nullptr;
    MRHT_INIT_INFO m_initParam{};
};

} // namespace hl::genC
