/*
 * Runs a measurement in worker threads behind a waiting sheet, while the main thread keeps the
 * user interface. A worker publishes its result, m_terminate and the next step through
 * finishWorker; the derived class's timer pass, scheduled by rearm, can then end the sheet through
 * endSheet, whose handler closes it and reports to the host. The operator's Cancel enters through
 * endSheet as well, but its handler sets m_cancel and waits for m_terminate. A report of kInstrOk
 * sets m_measured, without which DoGetData refuses.
 */
#include "instruments/plugin/ChartScanEntry.h"

#include "instruments/common/InstrumentCodes.h"
#include "instruments/common/PlugInSettings.h"
#include "instruments/plugin/PlugInUi.h"
#include "instruments/plugin/QtText.h"
#include "interfaces/PlugIn.h"

#include <QMessageBox>
#include <QPushButton>

namespace hl::instr {

namespace {

using namespace std::chrono_literals;
using plugin::CatchAll;

constexpr auto kTick = 500ms;
constexpr auto kPoll = 100ms;
// How long a sheet's end waits for its worker (which looks at the cancel flag every 100 ms).
constexpr auto kWorkerEndLimit = 60s;

} // namespace

ChartScanEntry::ChartScanEntry(DeviceProfile profile, std::string windowTitle, Clock* clock)
    : ForwardingEntry(std::move(profile)), m_clock(clock ? *clock : SystemClock()),
      m_schedule(QtScheduler()), m_windowTitle(std::move(windowTitle)) {}

ChartScanEntry::~ChartScanEntry() {
    stopWorker();
    delete m_sheet.data();
}

// The cancel flag goes up before the join, or the join could last as long as the scan. A second
// call does no harm, as a joined thread is no longer joinable, so derived destructors and this
// class's own can both call it.
void ChartScanEntry::stopWorker() {
    *m_alive = false; // a timer pass still scheduled does nothing
    m_cancel = true;
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

InstrumentCode ChartScanEntry::afterInit() {
    m_window =
        ResultWindow::create(m_core.resourcesPath(), m_windowTitle, &m_core.localize(), false);
    return m_window ? kInstrOk : kInstrNoInstrument;
}

InstrumentCode ChartScanEntry::startMeasurement() {
    m_measured = false;
    return takeChartGeometry();
}

// m_paramTotalChartID must be set by now, as it sizes the buffers. For 2 patches and a blank of
// (a, b, c), m_returnParam becomes a b c a b c. A fault of the targets returns before the buffers
// are touched.
InstrumentCode ChartScanEntry::prepareForCalibStart(bool uv, const std::array<double, 3>& blank,
                                                    mrdplg_info* info) {
    if (const DescriptionResult r = m_core.makeTargetDicWithUv(uv); !r.ok()) {
        return ChartFault(r, info);
    }
    const auto n = static_cast<std::size_t>(m_paramTotalChartID);
    m_returnParam.resize(n * 3);
    for (std::size_t i = 0; i < n; ++i) {
        std::copy(blank.begin(), blank.end(), m_returnParam.begin() + static_cast<long>(i * 3));
    }
    m_patchStatus.assign(n, 1);
    return m_core.fillOwnBuffers(nullptr);
}

void ChartScanEntry::rearm() {
    std::weak_ptr<bool> alive = m_alive;
    m_schedule(kTick, [this, alive] {
        if (auto a = alive.lock(); a && *a) {
            calibInterval();
        }
    });
}

void ChartScanEntry::beginSheet(const std::string& titleKey, std::function<void(InstrumentCode)> onEnd) {
    closeSheet();
    auto* sheet = new QMessageBox(m_core.host()->toolWindow());
    sheet->setText(Q(Localized(&m_core.localize(), titleKey)));
    QPushButton* cancel = sheet->addButton(
        Q(Localized(&m_core.localize(), std::string(kCancelButton))), QMessageBox::RejectRole);
    QObject::connect(cancel, &QPushButton::clicked, sheet,
                     [this] { endSheet(kInstrCancelled); });
    // The sheet ends through its Cancel button (or the worker) only.
    QObject::connect(sheet, &QDialog::rejected, sheet, [this] { endSheet(kInstrCancelled); });
    sheet->setWindowModality(Qt::WindowModal);
    m_onEnd = std::move(onEnd);
    m_sheet = sheet;
    sheet->open();
}

void ChartScanEntry::setSheetText(const std::string& text) {
    if (QMessageBox* sheet = m_sheet) {
        sheet->setText(Q(text));
        sheet->repaint();
    }
}

bool ChartScanEntry::endSheet(InstrumentCode code) {
    if (!m_onEnd) {
        return false;
    }
    // The handler is taken out before it runs, because it may serve events while it waits: a
    // second Cancel or a timer pass arriving then finds m_onEnd empty and gets false, so the end
    // is reported once.
    std::function<void(InstrumentCode)> handler = std::move(m_onEnd);
    m_onEnd = nullptr;
    handler(code);
    return true;
}

void ChartScanEntry::closeSheet() {
    if (QMessageBox* sheet = m_sheet) {
        // Disconnected first, so a late signal of this sheet cannot end the one that follows;
        // deleteLater is used because this can run inside the sheet's own signal.
        sheet->disconnect();
        sheet->hide();
        sheet->deleteLater();
    }
    m_sheet = nullptr;
}

// Only a cancel has to wait here, since another code comes from a worker that has already set
// m_terminate.
void ChartScanEntry::firstStageDidEnd(InstrumentCode code) {
    if (code == kInstrCancelled) {
        m_cancel = true;
        WaitServingEvents(
            m_clock, [this] { return m_terminate.load(); }, kWorkerEndLimit);
    }
    closeSheet();
    if (code != kInstrOk) {
        report(code);
    }
}

void ChartScanEntry::lastStageDidEnd(InstrumentCode code) {
    if (code == kInstrCancelled) {
        m_cancel = true;
    }
    WaitServingEvents(
        m_clock, [this] { return m_terminate.load(); }, kWorkerEndLimit);
    closeSheet();
    report(code);
}

void ChartScanEntry::report(InstrumentCode code) {
    m_measured = code == kInstrOk;
    m_core.host()->calibCompleteNoWaitUntilDone(ToMRDResult(code));
}

void ChartScanEntry::startWorker(std::function<void()> body) {
    if (m_worker.joinable()) {
        m_worker.join(); // the previous stage's worker has set terminate: it is ending
    }
    // Cleared before the thread starts: cleared afterwards, it could wipe out a quick worker's
    // true and leave the end handler waiting to its limit.
    m_terminate = false;
    m_worker = std::thread(std::move(body));
}

bool ChartScanEntry::pause() {
    m_clock.sleepFor(kPoll);
    return !m_cancel.load();
}

// A failure still ends the sheet, so that firstStageDidEnd reports it; the test for kInstrOk comes
// last for that reason.
bool ChartScanEntry::endFirstStage() {
    const InstrumentCode r = m_result.load();
    // Cancelled: the sheet ended with the operator's Cancel, which reported already.
    return r != kInstrCancelled && endSheet(r) && r == kInstrOk;
}

void ChartScanEntry::beginScanStage(const std::string& titleKey, int due, int scanning,
                                    std::function<void()> scan) {
    m_calibStep = due;
    m_cancel = false;
    beginSheet(titleKey, [this](InstrumentCode code) { lastStageDidEnd(code); });
    // Written before the worker starts, because it could otherwise overwrite the next step set by
    // a quick scan's finishWorker.
    m_calibStep = scanning;
    startWorker(std::move(scan));
    rearm();
}

void ChartScanEntry::endScanStage() {
    const InstrumentCode r = m_result.load();
    if (r != kInstrCancelled) {
        endSheet(r);
    }
}

InstrumentCode ChartScanEntry::demoWait(std::chrono::milliseconds duration) {
    // A wait of 250 ms looks at the flag at about 0, 100 and 200 ms and ends near 300 ms; the test
    // after the loop catches a Cancel during the final sleep.
    const uint64_t end = m_clock.ticks() + TicksOf(duration);
    while (m_clock.ticks() <= end) {
        if (m_cancel.load()) {
            return kInstrCancelled;
        }
        m_clock.sleepFor(kPoll);
    }
    return m_cancel.load() ? kInstrCancelled : kInstrOk;
}

void ChartScanEntry::finishWorker(InstrumentCode result, int nextStep) {
    // The timer acts on the step, so the step goes last: once it is seen, the result and
    // m_terminate are in place.
    m_result = result;
    m_terminate = true;
    m_calibStep = nextStep;
}

// Changes measured and status in place, and they stay changed when the operator then turns the
// result down.
InstrumentCode ReviewWholeChart(EntryCore& core, ResultWindow& window, mrdplg_info* info,
                                const WholeChartReview& review, const Value& sheet,
                                std::vector<double>& measured, std::vector<int32_t>& status) {
    const auto sets = static_cast<std::size_t>(review.sets);
    std::vector<double> expected(sets * 3, 0.0);
    if (const InstrumentCode r = core.chartIdTargetData(expected); r != kInstrOk) {
        return r;
    }
    if (review.demo) {
        measured = expected; // demonstration measurements equal the targets
    }
    if (core.chartIdCheckLine(measured) != kInstrOk &&
        AlertYesNoDefaultNo(review.idQuestionKey, &core.localize(), nullptr) == 1) {
        return kInstrCancelled;
    }
    window.setUp(sheet);
    if (review.resetStatus) {
        status.assign(sets, 1);
    }
    MarkFarPatches(expected, measured, core.threshold(), status);
    window.view()->setLab(measured.data(), status.data(), review.sets, nullptr);
    window.setUV(review.uv);
    const int answer = Ui().runModal(window);
    window.hide();
    if (answer != 1) {
        return kInstrCancelled;
    }
    std::vector<double> own(static_cast<std::size_t>(core.paramTotal()) * 3, 0.0);
    if (const InstrumentCode r = core.chartIdSampleData(measured, own); r != kInstrOk) {
        return r;
    }
    return core.handOver(info, own, review.uv);
}

int32_t ChartScanEntry::DoGetData(mrdplg_info* info) {
    return CatchAll(
        [&]() -> int32_t {
            const auto sets = static_cast<std::size_t>(m_paramTotalChartID);
            // Refuses unless a measurement ended with kInstrOk and the values still fit the chart:
            // 240 patches need 720.
            if (info == nullptr || !m_measured || sets == 0 || m_returnParam.size() != sets * 3) {
                return kMRDParameter;
            }
            const WholeChartReview review{.sets = m_paramTotalChartID,
                                          .idQuestionKey = idQuestionKey(),
                                          .demo = m_demo,
                                          .uv = m_uvMachine,
                                          .resetStatus = true};
            return ToMRDResult(ReviewWholeChart(m_core, *m_window, info, review,
                                                sheetDictionary(m_paramTotalChartID),
                                                m_returnParam, m_patchStatus));
        },
        kMRDInternal);
}

} // namespace hl::instr
