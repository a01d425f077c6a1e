/*
 * Ties one job to one engine: CreateEngine starts it, the band calls add the job's line sizes from
 * m_lines, PageEnd closes a page and FinishMRHT releases engine and line buffers. The handle is
 * non-null only between a successful CreateEngine and FinishMRHT, which the destructor also runs.
 */
#include "road/MrhtLink.h"

#include "road/ModelTable.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace hl::road {

using enum pd::PdCode;

MrhtLink::MrhtLink(EngineInterface& engine, ResourceTemplate resources)
    : m_engine(engine), m_resources(std::move(resources)) {}

MrhtLink::~MrhtLink() { FinishMRHT(); }

size_t MrhtLink::InputBuffers() const {
    return size_t(std::count_if(m_lines.in.begin(), m_lines.in.end(),
                                [](const std::vector<uint8_t>& l) { return !l.empty(); }));
}

PdCode MrhtLink::CreateEngine(const pd::CMM_INFO& cmm, const pd::HT_INFO& ht) {
    // Must precede MrhtInit, which already pulls resources while it builds the engine.
    SetResourcePath(m_resources);
    // Clearing the whole record keeps values of an earlier start out of this one.
    m_initParam = {};
    m_initParam.two_cm = 0; // one colour conversion
    m_initParam.cmm_info1 = &cmm;
    m_initParam.option1 = 0; // the clear ink stays on
    m_initParam.ht_info = &ht;
    // Only its being non-null matters to the resource call-backs.
    m_initParam.resource_access = &m_initParam;
    const int32_t engine = m_engine.MrhtInit(&m_engineHandle, kMrhtInterfaceVersion, m_initParam);
    if (engine != 0) {
        // A failed start leaves no handle, so FinishMRHT will not try to end it.
        m_engineHandle = nullptr;
        return EngineCodeToPdCode(engine);
    }
    return kPdOk;
}

int32_t MrhtLink::EngineHalftone(const uint8_t* const* src, uint8_t* const* dst, uint32_t given,
                                  uint32_t lineNo) {
    return m_engine.Halftone(m_engineHandle, src, dst, m_lines.planeBytes, m_lines.dots, given,
                             lineNo);
}

int32_t MrhtLink::EngineSplit(const uint8_t* const* src, uint8_t* const* dst, uint32_t given,
                               uint32_t lineNo, bool idle, genB::HtBandPlanes& planes) {
    return m_engine.HalftoneSplit(m_engineHandle, src, dst, m_lines.planeBytes, m_lines.dots,
                                  given, lineNo, idle, planes);
}

PdCode MrhtLink::PageEnd() {
    const int32_t engine = m_engine.HalftonePageEnd(m_engineHandle);
    return engine == 0 ? kPdOk : EngineCodeToPdCode(engine);
}

PdCode MrhtLink::FinishMRHT() {
    if (m_engineHandle != nullptr) {
        m_engine.MrhtEnd(m_engineHandle); // its result is not the job's
        // Clearing the handle makes a second call, such as the destructor's after an explicit
        // finish, skip the engine.
        m_engineHandle = nullptr;
    }
    m_lines.Release();
    return kPdOk;
}

} // namespace hl::road
