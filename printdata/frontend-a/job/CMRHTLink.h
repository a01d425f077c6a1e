// The engine link of front end A: joins the image input (road/DataInput.h), the generation-B
// imaging engine (engine-b/EngineHandles.h: a colour-management and a halftone handle, each set
// up by a resource pull of numbered resource files) and the job writer (road/CCreatePrn.h), on
// the page of road/EngineLink.h (BandLink).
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

class CMRHTLink final : public BandLink {
public:
    explicit CMRHTLink(ResourceTemplate resources);
    CMRHTLink(const CMRHTLink&) = delete;
    CMRHTLink& operator=(const CMRHTLink&) = delete;
    ~CMRHTLink() override;

    // Releases both handles and the buffers.
    PdCode FinishMRHT() override;
    // Resource n: kPdInvalid for n < 0, else ReadWholeFile of its path (at most
    // pd::kMaxResourceBytes: a larger file is kPdInvalid, unread).
    PdCode ReadRSC(int32_t n, std::vector<uint8_t>& out) const;

    bool Ready() const { return m_cm != nullptr && m_ht != nullptr; }

private:
    PdCode pull(void* handle, int32_t first,
                int32_t (*set)(void*, const uint8_t*, size_t, int32_t*));
    // Both engine handles, each loaded by a resource pull (InitMRHT).
    PdCode CreateEngine(const pd::CMM_INFO& cmm, const pd::HT_INFO& ht) override;
    bool EngineMade() const override { return m_cm != nullptr || m_ht != nullptr; }
    bool EngineReady() const override { return m_ht != nullptr; }
    int32_t EngineHalftone(const uint8_t* const* src, uint8_t* const* dst, uint32_t given,
                           uint32_t lineNo) override;
    int32_t EngineSplit(const uint8_t* const* src, uint8_t* const* dst, uint32_t given,
                        uint32_t lineNo, bool idle, genB::HtBandPlanes& planes) override;

    ResourceTemplate m_resources;
    void* m_cm = nullptr;
    void* m_ht = nullptr;
};

} // namespace hl::frontA
