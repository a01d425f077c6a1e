/*
 * Measures a chart on a reader that draws the sheet in by itself. DoStart opens the device and
 * starts a worker that polls for the chart; once calibInterval sees that stage end, it starts a
 * second worker that measures everything and copies the values to m_returnParam at the very end.
 * The workers and the timer meet in m_calibStep. The device session spans both workers, and a path
 * that fails in between has to close it.
 */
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

// ChartInserted and ScanDone mean only that a worker has ended: finishWorker gets the same step
// after a failure or a cancel, with the result beside it.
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
            if (const InstrumentCode r = startMeasurement(); r != kInstrOk) {
                return ToMRDResult(r);
            }
            if (!m_demo && m_accessor.i1iSisInitialize() != isis::kIsisAccessorOk) {
                return kMRDSetupFailed;
            }
            const InstrumentCode result = startMeasure(info);
            // startMeasure can fail only before its worker starts, so the session is still this
            // method's to close. After that the workers close it.
            if (result != kInstrOk && !m_demo) {
                m_accessor.i1iSisTerminate();
            }
            return ToMRDResult(result);
        },
        kMRDInternal);
}

InstrumentCode IsisEntry::startMeasure(mrdplg_info* info) {
    m_uvMachine = true;
    if (!m_demo) {
        // The geometry file has to agree with the prepared chart. With m_paramX 20 and m_paramY 30
        // it must describe 600 sets in 20 rows; 30 rows of 20 would have the right total and still
        // be refused, as the values would land on the wrong patches.
        const auto geometry = m_core.baseModelFolder() / "MRHLi1iSis.ini";
        if (m_accessor.i1iSisSetUVFilter(true) != isis::kIsisAccessorOk ||
            m_accessor.i1iSisSetChartInfo(geometry) != isis::kIsisAccessorOk) {
            return kInstrDeviceFailed;
        }
        // A geometry of another patch count would leave patches unread, or not fit.
        if (m_accessor.numOfSets() != static_cast<uint32_t>(m_paramX * m_paramY) ||
            m_accessor.rows() != static_cast<uint32_t>(m_paramX)) {
            return kInstrDeviceFailed;
        }
    }
    // Follows the device checks, so a wrong geometry is refused before the measurement buffers are
    // prepared.
    if (const InstrumentCode r = prepareForCalibStart(true, kBlank, info); r != kInstrOk) {
        return r;
    }
    // Reset before the worker starts, since waitInsertChart looks at the cancel flag first and
    // would give up on an old one.
    m_cancel = false;
    m_calibStep = WaitingForChart;
    m_result = kInstrOk;
    beginSheet("OPE0001 title", [this](InstrumentCode code) { firstStageDidEnd(code); });
    rearm();
    startWorker([this] { waitInsertChartThread(); });
    return kInstrOk;
}

void IsisEntry::calibInterval() {
    switch (m_calibStep.load()) {
    case ChartInserted:
        // No question is put between the stages: if endFirstStage accepts the wait, the scan
        // starts on the same tick.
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
    InstrumentCode r = waitInsertChart();
    if (r == kInstrOk && m_cancel.load()) {
        r = kInstrCancelled;
    }
    // Moving home needs the open session, so it comes before the terminate. After a success
    // neither is called, because scanThread goes on with the same session.
    if (r != kInstrOk && !m_demo) {
        m_accessor.i1iSisMoveHome();
        m_accessor.i1iSisTerminate();
    }
    finishWorker(r, ChartInserted);
}

InstrumentCode IsisEntry::waitInsertChart() {
    if (m_demo) {
        return demoWait(kDemoWait);
    }
    // There is no time limit. The wait ends with a chart, a cancel or a reader state other than
    // kNoChartYet, which counts as a device failure.
    for (;;) {
        if (m_cancel.load()) {
            return kInstrCancelled;
        }
        const isis::ChartInsertion inserted = m_accessor.i1iSisIsChartInserted();
        if (inserted == isis::kChartInserted) {
            return kInstrOk;
        }
        if (inserted != isis::kNoChartYet) {
            return kInstrDeviceFailed;
        }
        m_clock.sleepFor(100ms);
    }
}

void IsisEntry::scanThread() {
    InstrumentCode r = kInstrOk;
    if (m_demo) {
        m_calibStep = Scanning;
        r = demoWait(kDemoWait);
    } else {
        r = scanProcess();
        // Only a failed or cancelled scan sends the reader home here; the session is closed in
        // both cases.
        if (r != kInstrOk) {
            m_accessor.i1iSisMoveHome();
        }
        m_accessor.i1iSisTerminate();
    }
    // A cancel during the final read-out comes too late for scanProcess to notice, so it is
    // applied here.
    if (r == kInstrOk && m_cancel.load()) {
        r = kInstrCancelled;
    }
    finishWorker(r, ScanDone);
}

InstrumentCode IsisEntry::scanProcess() {
    // Both factors are widened before the multiplication, so the product is not formed in 32 bits.
    const auto patches = static_cast<std::size_t>(m_paramX) * static_cast<std::size_t>(m_paramY);
    std::vector<isis::Lab> buffers(patches, isis::Lab{});
    if (m_accessor.i1iSisTriggerPreScan() != isis::kIsisAccessorOk) {
        return kInstrDeviceFailed;
    }
    // One two-line pass for every two patches of a chart line (the last may cover one).
    for (int32_t k = 0; k < m_paramX; k += 2) {
        // k advances by two lines: m_paramX 20 takes 10 passes, 21 takes 11. A cancel is noticed
        // between passes, so a pass under way is completed first.
        if (m_cancel.load()) {
            return kInstrCancelled;
        }
        if (m_accessor.i1iSisTriggerMeasurementTwoLine() != isis::kIsisAccessorOk) {
            return kInstrDeviceFailed;
        }
    }
    // Values are fetched once, after the last pass. A cancel or failure before this point leaves
    // m_returnParam untouched.
    if (m_accessor.i1iSisGetWholeChartTriStimulus(buffers) != isis::kIsisAccessorOk) {
        return kInstrDeviceFailed;
    }
    for (std::size_t i = 0; i < patches; ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            // The read-out order is already the patch order, so patch 7 simply goes to places 21
            // to 23.
            m_returnParam[i * 3 + c] = static_cast<double>(buffers[i][c]);
        }
    }
    return kInstrOk;
}

} // namespace hl::instr
