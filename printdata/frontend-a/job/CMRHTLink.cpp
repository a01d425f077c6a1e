#include "frontend-a/job/CMRHTLink.h"

#include "engine-b/EngineHandles.h"
#include "engine-b/halftone/BandPlanes.h"
#include "common/ResourcePull.h"
#include "foundation/SafeFiles.h"
#include "foundation/WorkerPool.h"
#include "road/ModelTable.h"
#include "road/BandPipeline.h"
#include "road/PlaneWorkers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace hl::frontA {

namespace {

// The engine's answer that the resource pull is complete.
constexpr int32_t kPullDone = -1;

} // namespace

CMRHTLink::CMRHTLink(ResourceTemplate resources) : m_resources(std::move(resources)) {}

CMRHTLink::~CMRHTLink() { FinishMRHT(); }

PdCode CMRHTLink::ReadRSC(int32_t n, std::vector<uint8_t>& out) const {
    if (n < 0) {
        return kPdInvalid;
    }
    return ReadWholeFile(m_resources.PathOf(n), out, pd::kMaxResourceBytes);
}

PdCode CMRHTLink::pull(void* handle, int32_t first,
                       int32_t (*set)(void*, const uint8_t*, size_t, int32_t*)) {
    int32_t next = first;
    std::vector<uint8_t> resource;
    do {
        // The first resource is always read, even when the engine answered "done".
        if (const PdCode code = ReadRSC(next, resource); code != kPdOk) {
            return code;
        }
        const int32_t engine = set(handle, resource.data(), resource.size(), &next);
        resource = {};
        if (engine != 0) {
            return EngineCodeToPdCode(engine);
        }
    } while (next != kPullDone);
    return kPdOk;
}

PdCode CMRHTLink::CreateEngine(const pd::CMM_INFO& cmm, const pd::HT_INFO& ht) {
    int32_t next = 0;
    if (const int32_t engine = genB::CmNew(&cmm, &ht, nullptr, &next, &m_cm); engine != 0) {
        m_cm = nullptr;
        return EngineCodeToPdCode(engine);
    }
    if (const PdCode code = pull(m_cm, next, &genB::CmSetResource); code != kPdOk) {
        return code;
    }
    pd::CM_LUT_REF* lut = genB::CmGetLut(m_cm);
    if (lut == nullptr) {
        return kPdFailure;
    }
    pd::CM_LUT_REF* luts[2] = {lut, nullptr};
    if (const int32_t engine = genB::HalftoneNew(&ht, luts, nullptr, &next, &m_ht); engine != 0) {
        m_ht = nullptr;
        return EngineCodeToPdCode(engine);
    }
    return pull(m_ht, next, &genB::HalftoneSetResource);
}

int32_t CMRHTLink::EngineHalftone(const uint8_t* const* src, uint8_t* const* dst, uint32_t given,
                                  uint32_t lineNo) {
    return genB::Halftone(m_ht, src, dst, m_lines.planeBytes, 0, m_lines.dots, 0, given, lineNo,
                          0, nullptr);
}

int32_t CMRHTLink::EngineSplit(const uint8_t* const* src, uint8_t* const* dst, uint32_t given,
                               uint32_t lineNo, bool idle, genB::HtBandPlanes& planes) {
    return genB::HalftoneSplit(m_ht, src, dst, m_lines.planeBytes, 0, m_lines.dots, 0, given,
                               lineNo, idle, planes);
}

PdCode CMRHTLink::FinishMRHT() {
    if (m_ht != nullptr) {
        genB::HalftoneDelete(m_ht);
        m_ht = nullptr;
    }
    if (m_cm != nullptr) {
        genB::CmDelete(m_cm);
        m_cm = nullptr;
    }
    m_lines.Release();
    return kPdOk;
}

} // namespace hl::frontA
