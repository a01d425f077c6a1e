/*
 * Runs one chart measurement from the host's DoStart to its DoGetData. DoStart connects the
 * accessor and sets the instrument up, then rearm schedules calibInterval, which polls once per
 * tick, moves m_calibStep forward and ends in finishWith. On the way prepareForCalibStart sizes
 * the patch buffers and setLabParamFromData fills them, so that order is fixed. DoGetData later
 * hands those buffers to the chart review, or reports the preparation failure kept in m_result. In
 * demo mode the same steps run on the clock, without accessor calls.
 */
#include "instruments/dtp70/Dtp70Entry.h"

#include "instruments/common/ChartFiles.h"
#include "instruments/common/InstrumentCodes.h"
#include "instruments/common/PlugInSettings.h"
#include "instruments/common/TargetParam.h"
#include "instruments/plugin/PlugInUi.h"
#include "interfaces/PlugIn.h"

#include <QPushButton>
#include <QTimer>
#include <charconv>
#include <cmath>

namespace hl::instr {

namespace {

using namespace std::chrono_literals;
using plugin::CatchAll;

const DeviceProfile kProfile{"MRHLDTP70",       kDisplayNameDTP70, "DTP70.tif",
                             kDisplayNameDTP70, {"DTP70"},         1};
constexpr auto kTick = 500ms;
// Compared with a strict greater-than at each poll, so a step ends at the first tick later than 5
// s.
constexpr uint64_t kDemoStepTicks = TicksOf(5s);

} // namespace

// m_accessor is given the address of the clock behind m_clock, so m_clock has to stay declared
// before it. A clock passed in is kept by reference and must outlive the entry.
Dtp70Entry::Dtp70Entry(xds::Sdk* sdk, Clock* clock)
    : ForwardingEntry(kProfile), m_clock(clock ? *clock : SystemClock()),
      m_accessor(xds::kProfileDTP70, sdk, &m_clock) {
    m_schedule = QtScheduler();
}

Dtp70Entry::~Dtp70Entry() {
    *m_alive = false; // a tick still scheduled does nothing
    // The Cancel handler captures this, so the sheet must not outlive the entry. The QPointer is
    // null if Qt has already destroyed the sheet, and deleting null does nothing.
    delete m_alertSheet.data();
}

// Failing here without a window is what lets DoGetData dereference m_window untested.
InstrumentCode Dtp70Entry::afterInit() {
    m_window = ResultWindow::create(m_core.resourcesPath(), "DTP70", &m_core.localize(), false);
    return m_window ? kInstrOk : kInstrNoInstrument;
}

int32_t Dtp70Entry::DoStart(mrdplg_info* info) {
    return CatchAll(
        [&]() -> int32_t {
            // A second start during a run is refused, as it would reset the state the pending tick
            // works on.
            if (info == nullptr || m_running) {
                return kMRDParameter;
            }
            if (!m_demo) {
                if (const InstrumentCode r = m_accessor.initialize("DTP70"); r != kInstrOk) {
                    return ToMRDResult(r);
                }
            }
            const InstrumentCode result = startMeasure(info);
            // The connection is open by now and no tick is scheduled that could close it later, so
            // a failed set-up closes it here.
            if (result != kInstrOk && !m_demo) {
                m_accessor.terminate();
            }
            return ToMRDResult(result);
        },
        kMRDInternal);
}

InstrumentCode Dtp70Entry::startMeasure(mrdplg_info*) {
    // An old m_result would make DoGetData report a past failure, and an old m_cancelled would end
    // this run at its first tick.
    m_result = {};
    m_calibStep = 0;
    m_cancelled = false;
    QWidget* window = m_core.host()->toolWindow();
    const StringTable* texts = &m_core.localize();
    if (m_demo) {
        AlertOk("Demo_mode", texts, window);
        m_demoStart = m_clock.ticks();
    }
    AlertOk(m_core.backColor() == 1 ? "OPE0005" : "OPE0007", texts, window);
    if (!m_demo) {
        static constexpr std::pair<uint32_t, uint32_t> kItems[] = {
            {2, 1}, {3, 0}, {4, 2}, {5, 4}, {8, 2}};
        // Stops at the first refused item. Item 5 answers kInstrSetupFailed, the others the
        // accessor's own code.
        for (const auto& [item, value] : kItems) {
            if (const InstrumentCode r = m_accessor.configuration(item, value); r != kInstrOk) {
                return item == 5 ? kInstrSetupFailed : r;
            }
        }
        if (const InstrumentCode r =
                m_accessor.loadTDLFile(m_core.baseModelFolder() / "MRHLDTP70.tdl");
            r != kInstrOk) {
            return r;
        }
    }
    m_scanning = false;
    // Set after the last step that can fail, so a failed start leaves DoStart free to be called
    // again.
    m_running = true;
    openSheet("OPE0001 title");
    rearm();
    return kInstrOk;
}

// Schedules a single tick. While m_running is set, each path through calibInterval must end either
// here or in finishWith; with neither, the host would never hear of the end.
void Dtp70Entry::rearm() {
    std::weak_ptr<bool> alive = m_alive;
    m_schedule(kTick, [this, alive] {
        if (auto a = alive.lock(); a && *a) {
            calibInterval();
        }
    });
}

void Dtp70Entry::openSheet(const char* key) {
    closeSheet();
    auto* sheet = new QMessageBox(m_core.host()->toolWindow());
    sheet->setText(QString::fromStdString(Localized(&m_core.localize(), key)));
    QPushButton* cancel = sheet->addButton(
        QString::fromStdString(Localized(&m_core.localize(), std::string(kCancelButton))),
        QMessageBox::RejectRole);
    // A click just raises the flag; the next tick closes the connection and tells the host. With
    // the sheet as context, the handler is dropped when the sheet is destroyed.
    QObject::connect(cancel, &QPushButton::clicked, sheet, [this] { m_cancelled = true; });
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
    m_alertSheet = sheet;
}

void Dtp70Entry::closeSheet() {
    if (QMessageBox* sheet = m_alertSheet) {
        sheet->disconnect();
        // Hidden at once but destroyed from the event loop, so the sheet may be closed while Qt is
        // still delivering an event to it.
        sheet->hide();
        sheet->deleteLater();
    }
    m_alertSheet = nullptr;
}

void Dtp70Entry::finishWith(InstrumentCode code) {
    // Cleared before the host is told, so a DoStart made from inside calibComplete is not refused.
    m_running = false;
    m_core.host()->calibComplete(ToMRDResult(code));
}

// One poll of the step machine. The steps are tested in order and fall through, so the tick that
// sees the scan start also opens the second sheet and makes step 2's first check.
void Dtp70Entry::calibInterval() {
    if (!m_running) {
        return;
    }
    const StringTable* texts = &m_core.localize();
    QWidget* window = m_core.host()->toolWindow();
    auto notice = [&](const char* key, AlertStyle style) {
        AlertRequest r;
        r.key = key;
        r.buttons = {std::string(kOkButton)};
        r.style = style;
        r.parent = window;
        r.table = texts;
        r.titleOnly = true;
        Ui().notice(r);
    };
    if (!m_demo && !m_accessor.isConnected()) {
        closeSheet();
        // Gone in the middle of a scan: the connection is dropped without talking to it.
        m_scanning ? m_accessor.terminate2() : m_accessor.terminate();
        notice("OPE0004 title", AlertStyle::Warning);
        finishWith(kInstrCancelled);
        return;
    }
    const bool demoStepOver = m_clock.ticks() > m_demoStart + kDemoStepTicks;
    if (m_calibStep == 0) {
        if (m_demo ? demoStepOver : m_accessor.isScanStarted()) {
            m_scanning = !m_demo;
            closeSheet();
            m_calibStep = 1;
        }
        if (m_cancelled) {
            closeSheet();
            if (!m_demo) {
                m_accessor.terminate();
            }
            finishWith(kInstrCancelled);
            return;
        }
        if (m_calibStep == 0) {
            rearm();
            return;
        }
    }
    if (m_calibStep == 1) {
        openSheet("OPE0003 title");
        m_calibStep = 2;
        if (m_demo) {
            // Gives step 2 its own 5 s. demoStepOver was worked out from the start of step 0, so
            // step 2 compares the clock again.
            m_demoStart = m_clock.ticks();
        }
    }
    if (m_calibStep != 2) {
        rearm();
        return;
    }
    if (m_demo) {
        if (m_clock.ticks() <= m_demoStart + kDemoStepTicks) {
            if (m_cancelled) {
                closeSheet();
                finishWith(kInstrCancelled);
            } else {
                rearm();
            }
            return;
        }
        closeSheet();
        m_result = prepareForCalibStart(false);
        finishWith(kInstrOk);
        return;
    }
    if (!m_accessor.isScanCompleted()) {
        if (m_cancelled) {
            // The scan is stopped first, while the connection that carries the command is still
            // open.
            m_accessor.stopScan();
            m_accessor.terminate();
            closeSheet();
            finishWith(kInstrCancelled);
        } else {
            rearm();
        }
        return;
    }
    m_scanning = false;
    closeSheet();
    // From here each exit terminates the accessor before the host is told. A pushed button counts
    // as a cancel, a device error or an unreadable UV filter as a device failure.
    if (m_accessor.isButtonPushed()) {
        m_accessor.terminate();
        notice("OPE0002 title", AlertStyle::Critical);
        finishWith(kInstrCancelled);
        return;
    }
    if (m_accessor.isErrorOccured()) {
        m_accessor.terminate();
        finishWith(kInstrDeviceFailed);
        return;
    }
    uint16_t uv = 0;
    if (m_accessor.checkUVFilter(uv) != kInstrOk) {
        m_accessor.terminate();
        finishWith(kInstrDeviceFailed);
        return;
    }
    m_uvMachine = uv != 0;
    // The host is told kInstrOk even though the preparation failed: the fault waits in m_result,
    // and DoGetData turns it into the chart error.
    if (const DescriptionResult r = prepareForCalibStart(m_uvMachine); !r.ok()) {
        m_accessor.terminate();
        m_result = r;
        finishWith(kInstrOk);
        return;
    }
    std::string reply;
    const bool read = m_accessor.getData(reply) == kInstrOk && setLabParamFromData(reply);
    m_accessor.terminate();
    // A reply that does not hold the whole chart is no measurement.
    finishWith(read ? kInstrOk : kInstrDeviceFailed);
}

// Must succeed before a reply is parsed, since setLabParamFromData takes the patch count from the
// buffer sized here.
DescriptionResult Dtp70Entry::prepareForCalibStart(bool uv) {
    if (const DescriptionResult r = m_core.makeTargetDicWithUv(uv); !r.ok()) {
        return r;
    }
    if (const InstrumentCode r = takeChartGeometry(); r != kInstrOk) {
        return {r};
    }
    initLabParam(m_paramTotalChartID);
    if (m_core.fillOwnBuffers(nullptr) != kInstrOk) {
        return {kInstrChartFault, kErrNumberOfSets};
    }
    return {kInstrOk};
}

// Each patch starts as 100, 0, 0, so two patches give 100, 0, 0, 100, 0, 0.
void Dtp70Entry::initLabParam(int32_t patches) {
    m_returnParam.assign(static_cast<std::size_t>(patches) * 3, 0.0);
    for (int32_t i = 0; i < patches; ++i) {
        m_returnParam[static_cast<std::size_t>(i) * 3] = 100.0;
    }
    m_patchStatus.assign(static_cast<std::size_t>(patches), 1);
}

bool Dtp70Entry::setLabParamFromData(std::string_view reply) {
    if (m_demo) {
        return true;
    }
    const std::size_t patches = m_returnParam.size() / 3;
    const int64_t skip = std::max<int64_t>(IntOfField(Get_SkipPatches_Left(&m_core.target())), 0);
    // Fields come three to a patch. With skip 1 and m_paramX 10 a row is 12 patches or 36 fields,
    // and patches 1 to 10 of it, fields 3 to 32, are kept.
    const std::size_t row = static_cast<std::size_t>(skip * 2 + m_paramX);
    const StringList fields = GetArrayFromCSV(reply, "\t\r\n").value_or(StringList{});
    std::vector<double> values;
    // An incomplete last row is ignored. For 25 patches in rows of 10, three rows are read (90
    // values) and the first 75 are copied below.
    for (std::size_t at = 0; at + row * 3 <= fields.size() && values.size() < patches * 3;
         at += row * 3) {
        for (std::size_t p = static_cast<std::size_t>(skip);
             p < row - static_cast<std::size_t>(skip); ++p) {
            for (std::size_t k = 0; k < 3; ++k) {
                const auto v = WholeNumber(fields[at + p * 3 + k]);
                if (!v) {
                    return false;
                }
                values.push_back(*v);
            }
        }
    }
    if (values.size() < patches * 3) {
        return false;
    }
    // Copied after all checks, so a rejected reply leaves m_returnParam as initLabParam set it.
    std::copy_n(values.begin(), patches * 3, m_returnParam.begin());
    return true;
}

int32_t Dtp70Entry::DoGetData(mrdplg_info* info) {
    return CatchAll(
        [&]() -> int32_t {
            if (!m_result.ok()) {
                return ToMRDResult(ChartFault(m_result, info));
            }
            int32_t rowLength = 0;
            const auto chartSets = m_core.chartIdNumOfSets(rowLength);
            // The buffer must match the chart now selected; 25 sets need 75 values.
            if (!chartSets || rowLength < 1 ||
                m_returnParam.size() != std::size_t(*chartSets) * 3) {
                return kMRDParameter;
            }
            const int32_t sets = *chartSets;
            // The statuses stay as the preparation set them.
            const WholeChartReview review{
                .sets = sets, .idQuestionKey = "OPE0006", .demo = m_demo, .uv = m_uvMachine};
            return ToMRDResult(ReviewWholeChart(
                m_core, *m_window, info, review,
                MakeChartSheet(
                    {.direction = 1, .patches = sets, .rows = m_paramY, .lines = m_paramX}),
                m_returnParam, m_patchStatus));
        },
        kMRDInternal);
}

} // namespace hl::instr
