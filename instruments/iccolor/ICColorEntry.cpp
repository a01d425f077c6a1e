/*
 * Measures a chart with a device driven through GaugeLib's IC_ functions, by polling from
 * scheduled callbacks and without starting a worker. The library is taken through a fixed order:
 * IC_Connect, IC_SetCSV, IC_TriggerChartMeasurement, IC_GetResultIT8, with IC_CleanUp on the way
 * out. The sheet's cancel only sets m_cancelPressed, which the next callback acts on. A result
 * that cannot be used is still reported as a finished run; the reason waits in m_outcome and
 * m_detail until DoGetData returns it.
 */
#include "instruments/iccolor/ICColorEntry.h"

#include "gaugelib/iCColorWrapper/iCColorWrapper.h"
#include "instruments/plugin/MeasurementFile.h"
#include "instruments/plugin/PlugInUi.h"
#include "interfaces/PlugIn.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace hl::instr {

namespace {

using plugin::CatchAll;

const DeviceProfile kProfile{"MRHLiCColor", "iCColor 210/211", "iCColor.tif", "iCColor", {"iCColor"}, 1};

constexpr std::array<double, 3> kBlank{100.0, 0.0, 0.0};

// The characters pass as unsigned char because isdigit is undefined for negative values. "000123"
// is accepted, "12345" and "12345a" are not.
bool SixDigits(const std::string& index) {
    return index.size() == 6 &&
           std::all_of(index.begin(), index.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// GaugeLib turns every LF into CR: CR CR was CR LF.
std::string WithLineEnds(std::string text) {
    // "A\r\rB" becomes "A\r\nB". Stepping on by two turns four CRs into two line ends, and a
    // single CR stays as it is.
    for (std::size_t at = 0; (at = text.find("\r\r", at)) != std::string::npos; at += 2) {
        text[at + 1] = '\n';
    }
    return text;
}

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

} // namespace

ICColorEntry::ICColorEntry(Clock* clock) : ChartScanEntry(kProfile, "iCColor 210/211", clock) {}

// Scheduled callbacks hold only a weak pointer to m_alive and test it first, so one that fires
// after the destruction returns without touching this object.
ICColorEntry::~ICColorEntry() {
    *m_alive = false;
}

Value ICColorEntry::sheetDictionary(int32_t wholeChart) const {
    return MakeChartSheet({.patches = wholeChart, .rows = m_paramY, .lines = m_paramX});
}

int32_t ICColorEntry::DoPrepare(mrdplg_info* info) {
    // A null info is not judged here but passed on to the base class.
    if (info != nullptr && !SixDigits(FieldText(info->m_szCalibIndex))) {
        return kMRDParameter;
    }
    return ChartScanEntry::DoPrepare(info);
}

int32_t ICColorEntry::DoStart(mrdplg_info* info) {
    return CatchAll(
        [&]() -> int32_t {
            if (info == nullptr) {
                return kMRDParameter;
            }
            if (const InstrumentCode r = startMeasurement(); r != kInstrOk) {
                return ToMRDResult(r);
            }
            // Done before the connection, so a chart refused here leaves nothing to clean up in
            // GaugeLib.
            if (const InstrumentCode r = prepareForCalibStart(false, kBlank, info); r != kInstrOk) {
                return ToMRDResult(r);
            }
            // DoGetData returns a stored failure before anything else, so one left from the
            // previous run would hide this run's values.
            m_outcome = kInstrOk;
            m_detail = 0;
            m_machineErr = false;
            m_cancelPressed = false;
            if (m_demo) {
                startMeasure();
                return kMRDOk;
            }
            switch (IC_Connect("Auto")) {
            case 0:
                return ToMRDResult(downloadAndArm());
            case 2:
                return kMRDSetupFailed;
            case 6:
                // Not ready yet: asked again on the timer, behind a sheet the operator may cancel.
                m_reconnects = 0;
                m_calibStep = Connecting;
                showSheet("OPE0001 title");
                reconnect();
                return kMRDOk;
            default:
                return kMRDInternal;
            }
        },
        kMRDInternal);
}

// Used by DoStart and by reconnect. Failures release the connection here, so callers only pass the
// code on.
InstrumentCode ICColorEntry::downloadAndArm() {
    const std::string csv = (m_core.resourcesPath() / "MRHLiCColor.csv").string();
    switch (IC_SetCSV(csv.c_str())) {
    case 0:
        startMeasure();
        return kInstrOk;
    case 4:
    case 5:
        IC_CleanUp();
        return kInstrSetupFailed;
    default:
        IC_CleanUp();
        return kInstrInternal;
    }
}

void ICColorEntry::reconnect() {
    std::weak_ptr<bool> alive = m_alive;
    m_schedule(std::chrono::duration_cast<std::chrono::milliseconds>(kReconnectWait), [this, alive] {
        if (auto a = alive.lock(); !a || !*a) {
            return;
        }
        // A cancel takes effect when the wait is over, before another connection attempt is made.
        if (m_cancelPressed) {
            IC_CleanUp();
            end(kInstrCancelled);
            return;
        }
        const int code = IC_Connect("Auto");
        // The count covers the attempts made here, not the first one in DoStart. If
        // kReconnectTries were 3, the third code 6 would raise the count to 3 and end the run with
        // kInstrDeviceFailed. Another code ends the retries at once.
        if (code == 6 && ++m_reconnects < kReconnectTries) {
            reconnect();
            return;
        }
        // Closed before downloadAndArm, because startMeasure may open a sheet of its own.
        closeSheetQuietly();
        if (code != 0) {
            IC_CleanUp();
            end(code == 6 ? kInstrDeviceFailed : kInstrSetupFailed);
            return;
        }
        // DoStart has long since returned kMRDOk, so a failure can reach the application only
        // through end.
        if (const InstrumentCode r = downloadAndArm(); r != kInstrOk) {
            end(r);
        }
    });
}

void ICColorEntry::startMeasure() {
    m_cancelPressed = false;
    if (m_demo) {
        AlertOk("Demo_mode", &m_core.localize(), m_core.host()->toolWindow());
        m_calibStep = WaitingForChart;
        showSheet("OPE0001 title");
        m_demoStart = m_clock.elapsed();
    } else if (IC_TriggerChartMeasurement() == 3) {
        // Code 3 means the trigger has to be repeated, which calibInterval does on each tick
        // behind this sheet. Other codes go straight to Armed.
        m_calibStep = WaitingForChart;
        showSheet("OPE0001 title");
    } else {
        m_calibStep = Armed;
    }
    std::weak_ptr<bool> alive = m_alive;
    // The first pass is scheduled like the later ones, with the same m_alive test as in reconnect.
    m_schedule(std::chrono::milliseconds(0), [this, alive] {
        if (auto a = alive.lock(); a && *a) {
            calibInterval();
        }
    });
}

void ICColorEntry::showSheet(const char* titleKey) {
    // The callback leaves GaugeLib alone and only notes the cancel. Other codes are ignored, which
    // is why closeSheetQuietly can close with kInstrOk without looking like a cancel.
    beginSheet(titleKey, [this](InstrumentCode code) {
        if (code == kInstrCancelled) {
            m_cancelPressed = true;
        }
    });
}

void ICColorEntry::closeSheetQuietly() {
    endSheet(kInstrOk);
}

// The report comes last, when the sheet is closed and the step is back at NotStarted.
void ICColorEntry::end(InstrumentCode code) {
    closeSheetQuietly();
    m_calibStep = NotStarted;
    report(code);
}

void ICColorEntry::calibInterval() {
    // A non-zero answer counts as a lost connection. IC_CleanUp is not called here; m_machineErr
    // leaves it to afterFinish.
    if (!m_demo && IC_IsConnected() != 0) {
        m_machineErr = true;
        end(kInstrDeviceFailed);
        return;
    }
    // Valid for the chart wait only. The Armed case restarts m_demoStart, so the result wait works
    // out its own elapsed time instead of using this value.
    const bool demoTimeUp = m_clock.elapsed() - m_demoStart > kDemoWait;
    switch (m_calibStep.load()) {
    case WaitingForChart:
        if (m_demo) {
            if (m_cancelPressed) {
                end(kInstrCancelled);
                return;
            }
            if (!demoTimeUp) {
                rearm();
                return;
            }
        } else if (IC_TriggerChartMeasurement() == 3) {
            if (m_cancelPressed) {
                IC_CleanUp();
                end(kInstrCancelled);
                return;
            }
            // The trigger was refused with code 3 again, so the chart sheet stays up and the next
            // tick repeats it.
            rearm();
            return;
        }
        closeSheetQuietly();
        [[fallthrough]];
    case Armed:
        m_cancelPressed = false;
        showSheet("OPE0002 title");
        m_calibStep = WaitingForResult;
        m_demoStart = m_clock.elapsed();
        // The first look for a result happens on the same tick that opens the second sheet.
        [[fallthrough]];
    case WaitingForResult: {
        if (m_demo) {
            if (m_cancelPressed) {
                end(kInstrCancelled);
            } else if (m_clock.elapsed() - m_demoStart > kDemoWait) {
                m_outcome = makeOutputData({}, m_detail);
                end(kInstrOk);
            } else {
                rearm();
            }
            return;
        }
        const char* result = IC_GetResultIT8();
        if (result != nullptr) {
            const std::string text = result; // GaugeLib's buffer lives until the next call only
            // These texts take the place of measurement data, so they end the run as cancelled and
            // never reach the parser.
            if (StartsWith(text.c_str(), "Incomplete data") || StartsWith(text.c_str(), "Unknown error")) {
                IC_CleanUp();
                end(kInstrCancelled);
                return;
            }
            // A conversion failure is kept in m_outcome, while end still reports kInstrOk because
            // the measurement itself is over.
            m_outcome = makeOutputData(text, m_detail);
            IC_CleanUp();
            end(kInstrOk);
            return;
        }
        // Looked at only when no result has come, so a result that is already there wins over a
        // cancel. The measurement is cancelled before the library is cleaned up.
        if (m_cancelPressed) {
            IC_CancelMeasurement();
            IC_CleanUp();
            end(kInstrCancelled);
            return;
        }
        rearm();
        return;
    }
    default:
        rearm();
        return;
    }
}

// Turns the result text into values in m_returnParam, then builds the target data and fills the
// own buffers. The demonstration skips the parsing and goes on with m_uvMachine false.
InstrumentCode ICColorEntry::makeOutputData(const std::string& text, int32_t& detail) {
    m_uvMachine = false;
    if (!m_demo) {
        const Value result = MakeTargetDic(WithLineEnds(text), StringList{"iCColor"}, "iCColor");
        // Every "ERR" bit refuses the result, the missing measurement source (0x800) included.
        if (const DescriptionResult r = DescriptionError(result); !r.ok()) {
            // A chart fault keeps its own detail bits; other errors have none to give, so their
            // result code takes that place. The caller sees kInstrMeasureFault either way.
            detail = r.code == kInstrChartFault ? r.detail : ToMRDResult(r.code);
            return kInstrMeasureFault;
        }
        if (const DescriptionResult r = MeasuredLab(result, m_paramTotalChartID, m_returnParam); !r.ok()) {
            detail = r.detail;
            return kInstrMeasureFault;
        }
        // Has to be set before makeTargetDicWithUv, which builds the targets for this UV state.
        m_uvMachine = MeasuredWithUV(result);
    }
    if (const DescriptionResult r = m_core.makeTargetDicWithUv(m_uvMachine); !r.ok()) {
        detail = r.detail;
        return r.code;
    }
    return m_core.fillOwnBuffers(nullptr);
}

int32_t ICColorEntry::DoGetData(mrdplg_info* info) {
    if (info != nullptr && m_outcome != kInstrOk) {
        // Only these two outcomes come with a detail. For others info->m_lErrDetail is left as it
        // was.
        if (m_outcome == kInstrMeasureFault || m_outcome == kInstrChartFault) {
            info->m_lErrDetail = m_detail;
        }
        return ToMRDResult(m_outcome);
    }
    return ChartScanEntry::DoGetData(info);
}

void ICColorEntry::afterFinish() {
    // The lost-connection path in calibInterval put off its IC_CleanUp until here. Clearing the
    // flag afterwards keeps a second call from repeating it.
    if (m_machineErr && !m_demo) {
        IC_CleanUp();
    }
    m_machineErr = false;
    closeSheetQuietly();
}

} // namespace hl::instr
