/*
 * Wraps each protocol call in CatchAll, passes it to the shared core and turns the resulting code
 * into the host's integer. The hooks of the derived entry run around the core's steps, and
 * takeChartGeometry reads the chart's dimensions once DoPrepare has set up the target and the
 * line.
 */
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
            // afterInit runs only on a core that has its bundle path and localisation table.
            if (const InstrumentCode r = m_core.init(host, bundlePath); r != kInstrOk) {
                return ToMRDResult(r);
            }
            return ToMRDResult(afterInit());
        },
        kMRDInternal);
}

int32_t ForwardingEntry::DoParameter(mrdplg_info* info) {
    return CatchAll(
        [&] {
            const InstrumentCode result = m_core.doParameter(info);
            // The core refuses a null record, so kInstrOk must be tested before info is
            // dereferenced.
            if (result == kInstrOk && info->m_szModelName[0] != '\0') {
                afterModelParameter(*info);
            }
            return ToMRDResult(result);
        },
        kMRDInternal);
}

int32_t ForwardingEntry::DoPrepare(mrdplg_info* info) {
    return CatchAll(
        [&] {
            const InstrumentCode result = m_core.prepareWithIdLine(info, chartTargetUv());
            // Read after the prepare, which is what loads the operation mode.
            m_demo = m_core.operationMode() == kOperationDemo;
            return ToMRDResult(result);
        },
        kMRDInternal);
}

int32_t ForwardingEntry::DoFinish(mrdplg_info*) {
    return CatchAll(
        [&] {
            const InstrumentCode result = m_core.finish();
            afterFinish();
            return ToMRDResult(result);
        },
        kMRDInternal);
}

InstrumentCode ForwardingEntry::takeChartGeometry() {
    int32_t rowLength = 0;
    const auto sets = m_core.chartIdNumOfSets(rowLength);
    // The row length is the divisor below, so 0 has to be refused here. 120 patches in rows of 15
    // give 8 lines.
    if (!sets || rowLength < 1) {
        return kInstrParameter;
    }
    m_paramTotalChartID = *sets;
    m_paramX = rowLength;
    m_paramY = *sets / rowLength;
    return kInstrOk;
}

} // namespace hl::instr
