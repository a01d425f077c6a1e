#include "frontend-a/job/CMRHTLink.h"

#include "engine-b/EngineHandles.h"
#include "engine-b/halftone/BandPlanes.h"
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
    return ReadWholeFile(m_resources.PathOf(n), out);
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

PdCode CMRHTLink::InitMRHT(const genB::CMM_INFO* cmm, const genB::HT_INFO* ht,
                           CDataInput* input, CCreatePrn* writer) {
    if (cmm == nullptr || ht == nullptr || input == nullptr || writer == nullptr) {
        return kPdInvalid;
    }
    if (m_cm != nullptr || m_ht != nullptr) {
        return kPdFailure;
    }
    m_cmmInfo = cmm;
    Attach(ht, input, writer);
    const PdCode result = pd::CatchingFailures([&] {
        PdCode code = kPdOk;
        int32_t next = 0;
        int32_t engine = genB::CmNew(cmm, ht, nullptr, &next, &m_cm);
        if (engine != 0) {
            m_cm = nullptr;
            code = EngineCodeToPdCode(engine);
        }
        if (code == kPdOk) {
            code = pull(m_cm, next, &genB::CmSetResource);
        }
        genB::CM_LUT_REF* lut = nullptr;
        if (code == kPdOk && (lut = genB::CmGetLut(m_cm)) == nullptr) {
            code = kPdFailure;
        }
        if (code == kPdOk) {
            genB::CM_LUT_REF* luts[2] = {lut, nullptr};
            engine = genB::HalftoneNew(ht, luts, nullptr, &next, &m_ht);
            if (engine != 0) {
                m_ht = nullptr;
                code = EngineCodeToPdCode(engine);
            }
        }
        if (code == kPdOk) {
            code = pull(m_ht, next, &genB::HalftoneSetResource);
        }
        if (code == kPdOk) {
            m_lines.Allocate(*input, *ht);
        }
        return code;
    });
    if (result != kPdOk) {
        FinishMRHT();
    }
    return result;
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
