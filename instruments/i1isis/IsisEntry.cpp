#include "instruments/i1isis/IsisEntry.h"

#include "instruments/plugin/PlugInUi.h"
#include "interfaces/PlugIn.h"

namespace hl::instr {

namespace {

using namespace std::chrono_literals;
using plugin::CatchAll;

const DeviceProfile kProfile{"MRHLi1iSis",   "Eye-One iSis",   "i1iSis.tif",
                             "Eye-One iSis", {"Eye-One iSis"}, 1};

constexpr auto kDemoWait = 5s;

enum Step : int {
    WaitingForChart = 0,
    ChartInserted = 1,
    ScanDue = 2,
    Scanning = 3,
    ScanDone = 4,
};

// Measured values before the read-out.
constexpr std::array<double, 3> kBlank{100.0, 0.0, 0.0};

} // namespace

IsisEntry::IsisEntry(isis::Sdk* sdk, Clock* clock)
    : ChartScanEntry(kProfile, "Eye-One iSis", clock), m_accessor(sdk ? *sdk : isis::DefaultSdk()) {
}

IsisEntry::~IsisEntry() {
    stopWorker(); // the worker uses the accessor
}

Value IsisEntry::sheetDictionary(int32_t wholeChart) const {
    return MakeChartSheet({.patches = wholeChart, .rows = m_paramY, .lines = m_paramX});
}

int32_t IsisEntry::DoStart(mrdplg_info* info) {
    return CatchAll(
        [&]() -> int32_t {
            if (info == nullptr || !m_terminate.load()) {
                return kMRDParameter;
            }
            if (m_demo) {
                AlertOk("Demo_mode", &m_core.localize(), m_core.host()->toolWindow());
            }
            if (const int32_t r = startMeasurement(); r != kMRDOk) {
                return r;
            }
            if (!m_demo && m_accessor.i1iSisInitialize() != isis::kIsisAccessorOk) {
                return kMRDSetupFailed;
            }
            const int32_t result = startMeasure();
            if (result != kMRDOk && !m_demo) {
                m_accessor.i1iSisTerminate();
            }
            return ErrorResult(result, info);
        },
        kMRDInternal);
}

int32_t IsisEntry::startMeasure() {
    m_uvMachine = true;
    if (!m_demo) {
        const auto geometry = m_core.baseModelFolder() / "MRHLi1iSis.ini";
        if (m_accessor.i1iSisSetUVFilter(true) != isis::kIsisAccessorOk ||
            m_accessor.i1iSisSetChartInfo(geometry) != isis::kIsisAccessorOk) {
            return kMRDDeviceFailed;
        }
        // A geometry of another patch count would leave patches unread, or not fit.
        if (m_accessor.numOfSets() != static_cast<uint32_t>(m_paramX * m_paramY) ||
            m_accessor.rows() != static_cast<uint32_t>(m_paramX)) {
            return kMRDDeviceFailed;
        }
    }
    if (const int32_t r = prepareForCalibStart(true, kBlank); r != kMRDOk) {
        return r;
    }
    m_cancel = false;
    m_calibStep = WaitingForChart;
    m_result = 0;
    beginSheet("OPE0001 title", [this](int code) { firstStageDidEnd(code); });
    rearm();
    startWorker([this] { waitInsertChartThread(); });
    return kMRDOk;
}

void IsisEntry::calibInterval() {
    switch (m_calibStep.load()) {
    case ChartInserted:
        if (endFirstStage()) {
            beginScanStage("OPE0002 title", ScanDue, Scanning, [this] { scanThread(); });
        }
        return;
    case ScanDone:
        endScanStage();
        return;
    default:
        rearm();
        return;
    }
}

void IsisEntry::waitInsertChartThread() {
    int32_t r = waitInsertChart();
    if (r == kMRDOk && m_cancel.load()) {
        r = kMRDCancelled;
    }
    if (r != kMRDOk && !m_demo) {
        m_accessor.i1iSisMoveHome();
        m_accessor.i1iSisTerminate();
    }
    finishWorker(r, ChartInserted);
}

int32_t IsisEntry::waitInsertChart() {
    if (m_demo) {
        return demoWait(kDemoWait);
    }
    for (;;) {
        if (m_cancel.load()) {
            return kMRDCancelled;
        }
        const int32_t inserted = m_accessor.i1iSisIsChartInserted();
        if (inserted == 0) {
            return kMRDOk;
        }
        if (inserted != 1) {
            return kMRDDeviceFailed;
        }
        m_clock.sleepFor(100ms);
    }
}

void IsisEntry::scanThread() {
    int32_t r = kMRDOk;
    if (m_demo) {
        m_calibStep = Scanning;
        r = demoWait(kDemoWait);
    } else {
        r = scanProcess();
        if (r != kMRDOk) {
            m_accessor.i1iSisMoveHome();
        }
        m_accessor.i1iSisTerminate();
    }
    if (r == kMRDOk && m_cancel.load()) {
        r = kMRDCancelled;
    }
    finishWorker(r, ScanDone);
}

int32_t IsisEntry::scanProcess() {
    const auto patches = static_cast<std::size_t>(m_paramX) * static_cast<std::size_t>(m_paramY);
    std::vector<isis::Lab> buffers(patches, isis::Lab{});
    if (m_accessor.i1iSisTriggerPreScan() != isis::kIsisAccessorOk) {
        return kMRDDeviceFailed;
    }
    // One two-line pass for every two patches of a chart line (the last may cover one).
    for (int32_t k = 0; k < m_paramX; k += 2) {
        if (m_cancel.load()) {
            return kMRDCancelled;
        }
        if (m_accessor.i1iSisTriggerMeasurementTwoLine() != isis::kIsisAccessorOk) {
            return kMRDDeviceFailed;
        }
    }
    if (m_accessor.i1iSisGetWholeChartTriStimulus(buffers) != isis::kIsisAccessorOk) {
        return kMRDDeviceFailed;
    }
    for (std::size_t i = 0; i < patches; ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            m_returnParam[i * 3 + c] = static_cast<double>(buffers[i][c]);
        }
    }
    return kMRDOk;
}

} // namespace hl::instr
