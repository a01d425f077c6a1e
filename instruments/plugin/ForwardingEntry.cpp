#include "instruments/plugin/ForwardingEntry.h"

#include "instruments/common/InstrumentCodes.h"
#include "instruments/common/PlugInSettings.h"
#include "interfaces/PlugIn.h"

namespace hl::instr {

using plugin::CatchAll;

ForwardingEntry::ForwardingEntry(DeviceProfile profile) : m_core(std::move(profile)) {}

ForwardingEntry::~ForwardingEntry() = default;

int32_t ForwardingEntry::InitMRDEntry(MRDHost* host, const char* bundlePath) {
    return CatchAll(
        [&] {
            if (const int32_t r = m_core.init(host, bundlePath); r != kMRDOk) {
                return r;
            }
            return afterInit();
        },
        kMRDInternal);
}

int32_t ForwardingEntry::DoParameter(mrdplg_info* info) {
    return CatchAll(
        [&] {
            const int32_t result = m_core.doParameter(info);
            if (result == kMRDOk && info->m_szModelName[0] != '\0') {
                afterModelParameter(*info);
            }
            return result;
        },
        kMRDInternal);
}

int32_t ForwardingEntry::DoPrepare(mrdplg_info* info) {
    return CatchAll(
        [&] {
            const int32_t result = m_core.prepareWithIdLine(info, chartTargetUv());
            m_demo = m_core.operationMode() == kOperationDemo;
            return result;
        },
        kMRDInternal);
}

int32_t ForwardingEntry::DoFinish(mrdplg_info*) {
    return CatchAll(
        [&] {
            const int32_t result = m_core.finish();
            afterFinish();
            return result;
        },
        kMRDInternal);
}

int32_t ForwardingEntry::takeChartGeometry() {
    int32_t rowLength = 0;
    const int32_t sets = m_core.chartIdNumOfSets(rowLength);
    if (sets < 1 || rowLength < 1) {
        return kMRDParameter;
    }
    m_paramTotalChartID = sets;
    m_paramX = rowLength;
    m_paramY = sets / rowLength;
    return kMRDOk;
}

} // namespace hl::instr
