// The engine link of front end A: joins the image input (input/DataInput.h), the generation-B
// imaging engine (engine-b/EngineHandles.h: a colour-management and a halftone handle, each set
// up by a resource pull of numbered resource files) and the job writer (CCreatePrn.h).
//
// Per batch the link takes L input lines (L = 2 when HT_INFO word 8 is 0, else 1), halftones them
// into L x (word 8 + 1) output lines of eight ink planes each and hands every output line to the
// writer. The whole image gives N x Y x (K + 1) output lines (N image lines, Y the input's
// vertical repeat, K word 8); any other count at the end is a failure.
//
// Results: kPdOk; the engine's codes through EngineCodeToPdCode; kPdMissingResource for a
// missing or unreadable resource; kPdInvalid for a negative resource number or null arguments;
// kPdNoMemory; kPdFailure for a second set-up, a null colour table or a wrong line count; the
// input's and the writer's codes unchanged.
#pragma once

#include "common/PdError.h"
#include "engine-b/EngineTypes.h"
#include "engine-b/halftone/BandPlanes.h"
#include "road/DataInput.h"
#include "road/EngineLink.h"
#include "road/CCreatePrn.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace hl::frontA {

// This layer is written on the shared job road.
using namespace road;

class CMRHTLink {
public:
    explicit CMRHTLink(ResourceTemplate resources);
    CMRHTLink(const CMRHTLink&) = delete;
    CMRHTLink& operator=(const CMRHTLink&) = delete;
    virtual ~CMRHTLink();

    // Creates and loads both engine handles and the line buffers; a failure releases everything.
    PdCode InitMRHT(const genB::CMM_INFO* cmm, const genB::HT_INFO* ht, CDataInput* input,
                    CCreatePrn* writer);
    // The whole raster. Unless the halftone loop is set to run in line
    // (frontend-b/tool/Mrht26.h, kHalftonePipelineVariable), the bands' ink planes run on other
    // threads; the job is the same either way.
    PdCode HalftoneExec();
    // One batch: kPdOk with `ended` false (more to do), kPdOk with `ended` true (end of image), or
    // the failure. `written` counts the output lines handed to the writer.
    virtual PdCode HalftoneCall(uint32_t& written, bool& ended);
    // Releases both handles and the buffers.
    PdCode FinishMRHT();
    // Resource n: kPdInvalid for n < 0, else ReadWholeFile of its path.
    PdCode ReadRSC(int32_t n, std::vector<uint8_t>& out) const;

    // The output lines the whole image gives.
    uint64_t ExpectedLines() const;
    uint32_t PlaneBytes() const { return m_lines.planeBytes; }
    bool Ready() const { return m_cm != nullptr && m_ht != nullptr; }

private:
    PdCode pull(void* handle, int32_t first,
                int32_t (*set)(void*, const uint8_t*, size_t, int32_t*));

    ResourceTemplate m_resources;
    const genB::CMM_INFO* m_cmmInfo = nullptr;
    const genB::HT_INFO* m_htInfo = nullptr;
    CDataInput* m_input = nullptr;
    CCreatePrn* m_writer = nullptr;
    LinkLines m_lines;
    void* m_cm = nullptr;
    void* m_ht = nullptr;
};

} // namespace hl::frontA
