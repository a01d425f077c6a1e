/*
 * Runs a chart on a motorised scanning table, with the main thread and one worker at a time taking
 * turns. DoStart checks the chart, opens the device and starts getPositionThread. From there
 * m_calibStep carries control back and forth: the worker sets a step, calibInterval sees it on a
 * timer tick, updates the sheet or starts scanThread. The session opened by i1iOInitialize stays
 * open between the two workers, so whichever path ends the run must call i1iOTerminate. Scanned
 * values land in m_returnParam, line after line.
 */
#include "instruments/i1io/I1ioEntry.h"

#include "foundation/StringUtil.h"
#include "instruments/common/InstrumentCodes.h"
#include "instruments/i1pro/I1ProGeneration.h"
#include "instruments/plugin/PlugInUi.h"
#include "interfaces/PlugIn.h"

#include <QApplication>

namespace hl::instr {

namespace {

using namespace std::chrono_literals;
using plugin::CatchAll;

const DeviceProfile kProfile{"MRHLi1iO", "Eye-One iO", "i1iO.tif", "Eye-One iO", {"Eye-One iO"}, 1};

constexpr auto kDemoPosition = 2s;
constexpr auto kDemoScan = 5s;

// The worker sets NextPosition and Scanning and hands PositionsDone or ScanDone to finishWorker;
// calibInterval sets AtBasePosition and AskScan. A new step needs a case in calibInterval, or it
// just waits in the default branch.
enum Step : int {
    AtBasePosition = 0,
    NextPosition = 1,
    PositionsDone = 2,
    AskScan = 3,
    ScanDue = 4,
    Scanning = 5,
    ScanDone = 6,
};

// Measured values before a patch is read.
constexpr std::array<double, 3> kBlank{100.0, 1.0, 1.0};

} // namespace

// The address of kProfile serves as a point inside this binary from which OfModule can find the
// bundle; an object of another module would lead to another tree.
I1ioEntry::I1ioEntry(eyeone::Sdk* sdk, Clock* clock, const Locations* locations)
    : ChartScanEntry(kProfile, "Eye-One iO", clock), m_accessor(sdk ? *sdk : eyeone::DefaultSdk()),
      m_locations(locations ? *locations
                            : Locations::OfModule(reinterpret_cast<const void*>(&kProfile))) {}

// Members are destroyed before the base class destructor runs, so leaving the stop to
// ChartScanEntry would be too late for m_accessor.
I1ioEntry::~I1ioEntry() {
    stopWorker(); // the worker uses the accessor
}

void I1ioEntry::afterModelParameter(mrdplg_info& info) {
    info.m_ulDeviceGeneration = i1pro::i1Pro2_GetDevice(m_locations);
}

Value I1ioEntry::sheetDictionary(int32_t wholeChart) const {
    return MakeChartSheet({.direction = 0,
                           .needInfo = 1,
                           .start = 2,
                           .patches = wholeChart,
                           .rows = m_paramY,
                           .lines = m_paramX});
}

// position counts from 1, while m_positionCount counts from 0; callers add the one.
std::string I1ioEntry::positionPrompt(int position) const {
    // The number goes in where the text has "%d"; the text is never used as a format.
    return ReplaceString(Localized(&m_core.localize(), "OPE0003 title"), 0, "%d",
                         std::to_string(position));
}

int32_t I1ioEntry::DoStart(mrdplg_info* info) {
    return CatchAll(
        [&]() -> int32_t {
            if (info == nullptr || !m_terminate.load()) {
                return kMRDParameter;
            }
            QWidget* window = m_core.host()->toolWindow();
            if (m_demo) {
                AlertOk("Demo_mode", &m_core.localize(), window);
            }
            AlertOk("OPE0002", &m_core.localize(), window);
            if (const InstrumentCode r = startMeasurement(); r != kInstrOk) {
                return ToMRDResult(r);
            }
            // The table scans whole lines only: patches of a partial last line would be handed
            // over unmeasured, so such a chart is refused.
            const int64_t ownRow = m_core.target().intAt("LGOROWLENGTH");
            // With LGOROWLENGTH 10, a chart of 95 patches leaves 95 % 10 = 5 over and is refused,
            // while 100 passes. The test for ownRow < 1 stands first so that a zero length never
            // reaches the division.
            if (ownRow < 1 || m_core.paramTotal() % ownRow != 0 ||
                m_paramTotalChartID % m_paramX != 0) {
                return ToMRDResult(ChartFault(kErrRowLength, info));
            }
            if (!m_demo) {
                if (m_accessor.i1iOInitialize(static_cast<uint32_t>(m_paramTotalChartID),
                                              static_cast<uint32_t>(m_paramX)) !=
                    eyeone::kAccessorOk) {
                    return kMRDSetupFailed;
                }
            }
            const InstrumentCode result = startMeasure(info);
            // Every failure in startMeasure comes before its startWorker call, so no worker exists
            // yet that would close the session; it has to be closed here.
            if (result != kInstrOk && !m_demo) {
                m_accessor.i1iOTerminate();
            }
            return ToMRDResult(result);
        },
        kMRDInternal);
}

InstrumentCode I1ioEntry::startMeasure(mrdplg_info* info) {
    // The demonstration does not ask the device, so the initial 1 stands and m_uvMachine becomes
    // true.
    uint16_t uv = 1;
    if (!m_demo && m_accessor.i1iOGetUVFilter(uv) != eyeone::kAccessorOk) {
        return kInstrDeviceFailed;
    }
    m_uvMachine = uv != 0;
    // Needs the filter state read above, and comes before the calibration so that a refused chart
    // costs no device movement.
    if (const InstrumentCode r = prepareForCalibStart(m_uvMachine, kBlank, info); r != kInstrOk) {
        return r;
    }
    if (!m_demo && (m_accessor.i1iOCalibrate() != eyeone::kAccessorOk ||
                    m_accessor.i1iOPrepareGetBasePosition() != eyeone::kAccessorOk)) {
        return kInstrDeviceFailed;
    }
    // The shared state is reset before the timer and the worker start. A cancel flag left from an
    // earlier run would end the new worker at its first check.
    m_cancel = false;
    m_calibStep = AtBasePosition;
    m_positionCount = 0;
    m_result = kInstrOk;
    beginSheet("OPE0003 title", [this](InstrumentCode code) { firstStageDidEnd(code); });
    setSheetText(positionPrompt(1));
    rearm();
    startWorker([this] { getPositionThread(); });
    return kInstrOk;
}

// Handles one timer tick. Cases that go on waiting call rearm for another tick; PositionsDone and
// ScanDone do not, as they end their stage or hand over to the next.
void I1ioEntry::calibInterval() {
    switch (m_calibStep.load()) {
    case PositionsDone: {
        // A false return stops here, so the operator is asked about the scan only after a first
        // stage that endFirstStage accepts.
        if (!endFirstStage()) {
            return;
        }
        // The step moves on before the question opens: a tick arriving meanwhile would fall to the
        // default case instead of asking a second time.
        m_calibStep = AskScan;
        if (AlertYesNo("OPE0004", &m_core.localize(), m_core.host()->toolWindow()) != 1) {
            // The position worker left the session open for the scan. With the scan declined no
            // second worker will close it.
            if (!m_demo) {
                m_accessor.i1iOTerminate();
            }
            m_result = kInstrCancelled;
            report(kInstrCancelled);
            return;
        }
        beginScanStage("OPE0005 title", ScanDue, Scanning, [this] { scanThread(); });
        return;
    }
    case ScanDone:
        endScanStage();
        return;
    case NextPosition:
        // The worker stores a zero-based index, so index 1 shows as position 2. The prompt changes
        // before the step goes back to AtBasePosition, because that step lets the worker accept a
        // key press.
        setSheetText(positionPrompt(m_positionCount.load() + 1));
        m_calibStep = AtBasePosition;
        rearm();
        return;
    default:
        rearm();
        return;
    }
}

void I1ioEntry::getPositionThread() {
    InstrumentCode r = getBasePosition();
    // A cancel that arrives after the last position was stored still counts. Only a fully
    // successful end leaves the session open for scanThread.
    if (r == kInstrOk && m_cancel.load()) {
        r = kInstrCancelled;
    }
    if (r != kInstrOk && !m_demo) {
        m_accessor.i1iOTerminate();
    }
    finishWorker(r, PositionsDone);
}

InstrumentCode I1ioEntry::getBasePosition() {
    for (int32_t index = 0; index < m_accessor.i1iOGetBasePosNum(); ++index) {
        // The index is stored before the step, so a timer tick that sees NextPosition also reads
        // the matching number.
        m_positionCount = index;
        m_calibStep = NextPosition;
        // Taken before the prompt is shown, so the demonstration's two seconds include the wait
        // for the timer tick.
        const uint64_t start = m_clock.ticks();
        for (;;) {
            if (m_cancel.load()) {
                return kInstrCancelled;
            }
            // The timer shows the prompt first (and sets step 0).
            if (m_calibStep.load() == AtBasePosition) {
                if (m_demo) {
                    if (m_clock.ticks() > start + TicksOf(kDemoPosition)) {
                        break;
                    }
                } else {
                    const eyeone::KeyState key = m_accessor.i1iOKeyPressed();
                    if (key == eyeone::kKeyPressed) {
                        break;
                    }
                    if (key != eyeone::kKeyNotPressed) {
                        return kInstrDeviceFailed;
                    }
                }
            }
            // Cancel, step and key are looked at once per turn, so a cancel is noticed after about
            // 100 ms at the latest, unless a device call is under way.
            m_clock.sleepFor(100ms);
        }
        if (!m_demo && m_accessor.i1iOGetBasePosition(index) != eyeone::kAccessorOk) {
            return kInstrDeviceFailed;
        }
        // Qt's application calls belong to the main thread, so the worker posts the beep there.
        PostToMainThread([] { QApplication::beep(); });
    }
    return kInstrOk;
}

void I1ioEntry::scanThread() {
    InstrumentCode r = kInstrOk;
    if (m_demo) {
        m_calibStep = Scanning;
        r = demoWait(kDemoScan);
    } else if (m_cancel.load()) {
        r = kInstrCancelled;
    } else {
        m_calibStep = Scanning;
        r = scanProcess();
    }
    if (!m_demo) {
        // Closes the session after success, failure and cancel alike, and before finishWorker
        // announces the end.
        m_accessor.i1iOTerminate();
    }
    if (r == kInstrOk && m_cancel.load()) {
        r = kInstrCancelled;
    }
    finishWorker(r, ScanDone);
}

InstrumentCode I1ioEntry::scanProcess() {
    const auto length = static_cast<std::size_t>(m_paramX);
    std::vector<eyeone::Lab> line(length);
    if (m_accessor.i1iOPrepareScan() != eyeone::kAccessorOk) {
        return kInstrDeviceFailed;
    }
    uint8_t direction = 0;
    for (int32_t k = 0; k < m_paramY; ++k) {
        if (m_cancel.load()) {
            return kInstrCancelled;
        }
        // Cleared for each line, so that values of the previous line cannot pass for this one's if
        // a scan fills only part of it.
        std::fill(line.begin(), line.end(), eyeone::Lab{});
        if (m_accessor.i1iOLineScan(k, direction, line) != eyeone::kAccessorOk) {
            return kInstrDeviceFailed;
        }
        for (std::size_t p = 0; p < length; ++p) {
            const std::size_t at = (static_cast<std::size_t>(k) * length + p) * 3;
            for (std::size_t c = 0; c < 3; ++c) {
                m_returnParam[at + c] = static_cast<double>(line[p][c]);
            }
        }
    }
    return kInstrOk;
}

} // namespace hl::instr
