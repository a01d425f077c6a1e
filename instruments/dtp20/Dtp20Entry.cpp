#include "instruments/dtp20/Dtp20Entry.h"

#include "instruments/common/ChartFiles.h"
#include "instruments/common/InstrumentCodes.h"
#include "instruments/common/PlugInSettings.h"
#include "instruments/common/TargetParam.h"
#include "instruments/plugin/PlugInUi.h"
#include "instruments/plugin/UserState.h"
#include "interfaces/PlugIn.h"

#include <QDialog>

namespace hl::instr {

namespace {

using plugin::CatchAll;

const DeviceProfile kProfile{"MRHLDTP20",       kDisplayNameDTP20, "DTP20.tif",
                             kDisplayNameDTP20, {"DTP20"},         1};
constexpr const char* kDemoSerial = "0000000000";

} // namespace

Dtp20Entry::Dtp20Entry(xds::Sdk* sdk, Clock* clock)
    : ForwardingEntry(kProfile), m_clock(clock ? *clock : SystemClock()),
      m_accessor(xds::kProfileDTP20, sdk, &m_clock),
      m_worker(m_accessor, m_core, m_clock, m_sheet,
               [this](InstrumentCode code) { endSheet(code); }) {}

Dtp20Entry::~Dtp20Entry() = default;

// ---------------------------------------------------------------- protocol

InstrumentCode Dtp20Entry::afterInit() {
    const Dtp20Sheet::Actions actions{[this] { actColorTableOK(); },
                                      [this] { actColorTableCancel(); },
                                      [this] { actColorTableFilter(); }};
    return m_sheet.build(m_core.resourcesPath(), m_core.host()->toolWindow(), &m_core.localize(),
                         actions)
               ? kInstrOk
               : kInstrNoInstrument;
}

InstrumentCode Dtp20Entry::getChartID(const mrdplg_info& info) {
    const CHART_ID_INFO id = ChartIdInfoOf(info);
    InstrumentCode result = kInstrOk;
    const auto text = m_core.chartId().chartIdGet8NumericalId(&id, 10, &result);
    if (result != kInstrOk) {
        return result;
    }
    if (!text) {
        return kInstrParameter;
    }
    // The target-ID strip carries the chart ID.
    Value target = m_core.target();
    target["UserDefine"] = *text;
    m_core.setTarget(std::move(target));
    return kInstrOk;
}

int32_t Dtp20Entry::DoPrepare(mrdplg_info* info) {
    return CatchAll(
        [&]() -> int32_t {
            if (const InstrumentCode r = m_core.prepareChart(info); r != kInstrOk) {
                return ToMRDResult(r);
            }
            const int32_t mode = m_core.operationMode();
            m_demoMode = mode == kOperationDemo || mode == kOperationDemoStoredStrips ? mode : 0;
            m_demo = m_demoMode != 0;
            if (info->m_lInkSet == -1) {
                return kMRDOk;
            }
            if (const DescriptionResult r = m_core.makeTargetDicWithUv(false); !r.ok()) {
                return ToMRDResult(ChartFault(r, info));
            }
            if (const InstrumentCode r = getChartID(*info); r != kInstrOk) {
                return ToMRDResult(r);
            }
            if (info->m_pTiffDataHeader == nullptr) {
                return kMRDOk;
            }
            return ToMRDResult(m_core.compose(info, m_core.target(), m_core.gradation()));
        },
        kMRDInternal);
}

InstrumentCode Dtp20Entry::prepareForCalibStart(bool uv, mrdplg_info* info) {
    if (const DescriptionResult r = m_core.makeTargetDicWithUv(uv); !r.ok()) {
        return ChartFault(r, info);
    }
    m_paramX = static_cast<int32_t>(IntOfField(Get_LGOROWLENGTH(&m_core.target())));
    if (m_paramX < 1) {
        return ChartFault(kErrRowLength, info);
    }
    m_paramY = m_core.paramTotal() / m_paramX;
    if (m_paramY < 1 || m_paramX * m_paramY != m_core.paramTotal()) {
        return ChartFault(kErrNumberOfSets, info); // the chart must be whole strip lines
    }
    m_worker.resetBuffers(m_paramX, m_paramY);
    if (const InstrumentCode r = m_core.fillOwnBuffers(nullptr); r != kInstrOk) {
        return ChartFault(kErrData, info);
    }
    if (m_worker.takeLineIdColours() != kInstrOk) {
        return ChartFault(kErrColorId, info);
    }
    if (const InstrumentCode r = getChartID(*info); r != kInstrOk) {
        return r;
    }
    if (m_worker.takeTargetIdColours() != kInstrOk) {
        return ChartFault(kErrTargetId, info);
    }
    return kInstrOk;
}

void Dtp20Entry::closeInstrument() {
    m_accessor.terminate();
}

int32_t Dtp20Entry::DoStart(mrdplg_info* info) {
    return CatchAll(
        [&] {
            const InstrumentCode result = startMeasurement(info);
            if (result != kInstrOk && !m_worker.isMeasuring()) {
                closeInstrument();
            }
            return ToMRDResult(result);
        },
        kMRDInternal);
}

InstrumentCode Dtp20Entry::startMeasurement(mrdplg_info* info) {
    if (info == nullptr || m_sheet.dialog() == nullptr || m_worker.isMeasuring()) {
        return kInstrParameter;
    }
    QWidget* window = m_core.host()->toolWindow();
    const StringTable* texts = &m_core.localize();
    m_uvMachine = false;

    // The instrument.
    if (m_demoMode != 0) {
        AlertOk("Demo_mode", texts, window);
        if (!AlertOkCancel("OPE0001", texts, window)) {
            return kInstrCancelled;
        }
    } else {
        while (m_accessor.initialize() != kInstrOk) {
            if (!AlertOkCancel("OPE0001", texts, window)) {
                return kInstrCancelled;
            }
        }
    }

    // Its serial number and UV filter.
    Value uvList = ReadUserState(kProfile.bundleName);
    if (m_demoMode != 0) {
        m_serialNo = kDemoSerial;
    } else {
        std::string serial;
        if (m_accessor.getSerial(serial) != kInstrOk) {
            return kInstrSetupFailed;
        }
        m_serialNo = serial;
    }
    if (const Value* known = uvList.find(m_serialNo); known != nullptr && known->isBool()) {
        m_uvMachine = known->toBool();
    } else {
        m_uvMachine = AlertYesNo("OPE0000", texts, window) == 1;
        uvList[m_serialNo] = m_uvMachine;
        WriteUserState(kProfile.bundleName, uvList); // a failed write only asks again next time
    }
    m_sheet.setUVLabel(m_uvMachine ? 1 : 0);

    if (const InstrumentCode r = prepareForCalibStart(m_uvMachine, info); r != kInstrOk) {
        return r;
    }

    if (m_demoMode == 0) {
        static constexpr std::pair<uint32_t, uint32_t> kSettings[] = {
            {5, 1}, {7, 2}, {22, 4}, {24, 4}, {34, 1}};
        for (const auto& [setting, value] : kSettings) {
            if (m_accessor.configuration(setting, value) != kInstrOk) {
                return kInstrSetupFailed;
            }
        }
    }

    // Strips stored in the instrument.
    bool memLoad = false;
    if (m_demoMode == kOperationDemoStoredStrips) {
        for (;;) {
            const int32_t load = AlertYesNoCancel("OPE0004", texts, window);
            if (load == -1) {
                return kInstrCancelled;
            }
            if (load == 1) {
                memLoad = true;
                break;
            }
            if (AlertYesNo("OPE0005", texts, window) == 1) {
                break;
            }
        }
    } else if (m_demoMode == 0) {
        std::string stored;
        if (m_accessor.sendTargetDefinition(stored) != kInstrOk) {
            return kInstrSetupFailed;
        }
        if (!stored.empty()) {
            const bool ours = CheckTIDFormat(m_core.target(), stored);
            for (;;) {
                if (ours) {
                    const int32_t load = AlertYesNoCancel("OPE0004", texts, window);
                    if (load == -1) {
                        return kInstrCancelled;
                    }
                    if (load == 1) {
                        memLoad = true;
                        break;
                    }
                }
                if (AlertYesNo("OPE0005", texts, window) == 1) {
                    if (m_accessor.clearDatabaseRecords() != kInstrOk) {
                        return kInstrSetupFailed;
                    }
                    break;
                }
                if (!ours) {
                    return kInstrCancelled;
                }
            }
        }
    }

    // White calibration.
    if (!memLoad) {
        AlertOk(m_core.backColor() == 1 ? "OPE0002" : "OPE0010", texts, window);
        if (m_demoMode != 0) {
            if (!AlertOkCancel("OPE0003", texts, window)) {
                return kInstrCancelled;
            }
        } else {
            for (;;) {
                if (!AlertOkCancel("OPE0003", texts, window)) {
                    return kInstrCancelled;
                }
                if (m_accessor.isConnection() == 0) {
                    closeInstrument();
                    return AlertOkCancel("OPE0001", texts, window) ? kInstrRepeat : kInstrCancelled;
                }
                if (m_accessor.whiteCalibration() == kInstrOk) {
                    break;
                }
            }
        }
    }

    m_sheet.setUp(m_core.target(), memLoad);
    m_worker.showColours();
    m_sheet.dialog()->open();
    m_worker.start(m_demoMode, m_serialNo, memLoad);
    return kInstrOk;
}

int32_t Dtp20Entry::DoGetData(mrdplg_info* info) {
    return CatchAll(
        [&]() -> int32_t {
            const std::vector<double> measured = m_worker.measured();
            if (measured.empty()) {
                return kMRDParameter;
            }
            return ToMRDResult(m_core.handOver(info, measured, m_uvMachine));
        },
        kMRDInternal);
}

// ---------------------------------------------------------------- the sheet's end

void Dtp20Entry::endSheet(InstrumentCode code) {
    if (sheet() == nullptr || !sheet()->isVisible()) {
        return;
    }
    calibSheetDidEnd(code);
}

void Dtp20Entry::calibSheetDidEnd(InstrumentCode code) {
    m_worker.end();
    sheet()->hide();
    m_core.host()->calibComplete(ToMRDResult(code));
}

void Dtp20Entry::actColorTableOK() {
    endSheet(kInstrOk);
}

void Dtp20Entry::actColorTableCancel() {
    if (m_worker.stopTransfer()) {
        return;
    }
    if (m_sheet.cancelButtonState() == 0) {
        endSheet(kInstrCancelled);
    }
}

void Dtp20Entry::actColorTableFilter() {
    if (!AlertOkCancel("OPE0008", &m_core.localize(), sheet())) {
        return;
    }
    Value uvList = ReadUserState(kProfile.bundleName);
    uvList.erase(m_serialNo);
    WriteUserState(kProfile.bundleName, uvList);
    endSheet(kInstrRepeat);
}

} // namespace hl::instr
