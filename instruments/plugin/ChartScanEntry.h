#pragma once

// What the scanning table (MRHLi1iO) and the chart reader (MRHLi1iSis) share: a measurement in
// two stages, each a worker thread behind a waiting sheet on the host's window, driven by a
// one-shot 0.5-second step timer on the main thread; the end report through
// calibCompleteNoWaitUntilDone; and a DoGetData that shows the whole measured chart in the result
// window and, on OK, hands the chart's own patches over. Both charts carry a chart-ID line.
//
// Threads: the workers never touch the user interface. They share four fields with the main
// thread (cancel, terminate, step, result), each an atomic; the timer acts on the step. A sheet's
// end handler waits on the main thread (serving its events) until the worker has set terminate;
// the workers look at the cancel flag at least every 100 ms. Exactly one end report reaches the
// host per measurement: a stage's sheet ends once, and a timer pass that finds its sheet already
// ended (the operator's Cancel came first) stops without a second report.

#include "foundation/Clock.h"
#include "instruments/plugin/EntryCore.h"
#include "instruments/plugin/ForwardingEntry.h"
#include "instruments/plugin/MainThread.h"
#include "instruments/plugin/ResultWindow.h"

#include <QMessageBox>
#include <QPointer>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace hl::instr {

// What the review of a whole measured chart needs besides the entry core and the result window.
struct WholeChartReview {
    int32_t sets = 0;                    // patches of the whole chart (chart-ID order)
    const char* idQuestionKey = nullptr; // asked (default No) when the chart-ID line does not match
    bool demo = false;                   // the measured values become the references
    bool uv = false;                     // measured through the UV-cut filter
    bool resetStatus = false;            // every status set to 1 before the far patches are marked
};

// The end of a whole-chart measurement in DoGetData: the chart's references; in the
// demonstration mode the measured values become them; a mismatched chart-ID line asks the
// question, and Yes cancels; the result window, set up from the sheet, shows every patch with
// those too far from their references marked, modally; OK hands the chart's own patches over.
// Answers kInstrCancelled, a failure of the references or of the hand-over, or the hand-over's
// code.
InstrumentCode ReviewWholeChart(EntryCore& core, ResultWindow& window, mrdplg_info* info,
                                const WholeChartReview& review, const Value& sheet,
                                std::vector<double>& measured, std::vector<int32_t>& status);

class ChartScanEntry : public ForwardingEntry {
public:
    // clock null: the system clock. The scheduler is Qt's timer.
    ChartScanEntry(DeviceProfile profile, std::string windowTitle, Clock* clock);
    ~ChartScanEntry() override;

    int32_t DoGetData(mrdplg_info* info) override;

    void setScheduler(Scheduler scheduler) { m_schedule = std::move(scheduler); }
    int step() const { return m_calibStep.load(); }
    QMessageBox* waitingSheet() const { return m_sheet.data(); }
    ResultWindow* resultWindow() const { return m_window.get(); }

protected:
    // The result window.
    InstrumentCode afterInit() override;
    // The yes/no question (default No) when the measured chart-ID line does not match.
    virtual const char* idQuestionKey() const = 0;
    // The result window's set-up dictionary for the whole-chart count.
    virtual Value sheetDictionary(int32_t wholeChart) const = 0;
    // The timer's pass.
    virtual void calibInterval() = 0;

    // DoStart's first step: no measurement yet, and the chart's geometry (takeChartGeometry).
    InstrumentCode startMeasurement();
    // The target file for the filter, the measured values (each `blank`), all statuses 1, and the
    // chart's own gradations and targets. A fault of the target file puts its detail flags into
    // info's m_lErrDetail (when given).
    InstrumentCode prepareForCalibStart(bool uv, const std::array<double, 3>& blank,
                                        mrdplg_info* info);

    // Schedules the next timer pass (0.5 s).
    void rearm();
    // Shows a waiting sheet titled by the text of `titleKey` with one Cancel button; its end
    // (the operator's Cancel: kInstrCancelled, else a worker's result) goes to onEnd once. A
    // worker's kInstrCancelled never ends a sheet: the operator's Cancel did that already.
    void beginSheet(const std::string& titleKey, std::function<void(InstrumentCode)> onEnd);
    // Retitles the open sheet.
    void setSheetText(const std::string& text);
    // Ends the open sheet with the code (its handler runs); false when no sheet is open.
    bool endSheet(InstrumentCode code);
    // The two end handlers: the first stage reports only a failure; the second always.
    void firstStageDidEnd(InstrumentCode code);
    void lastStageDidEnd(InstrumentCode code);
    // Posts the end of the measurement to the host (its protocol integer).
    void report(InstrumentCode code);
    // Timer: ends the first stage's sheet with the worker's result; true when the measurement
    // goes on (the result was 0 and the sheet was still open).
    bool endFirstStage();
    // Timer: the scan stage, the steps `due` then `scanning`: a fresh cancel flag, the waiting
    // sheet titled by `titleKey` (ended by lastStageDidEnd) and the worker.
    void beginScanStage(const std::string& titleKey, int due, int scanning,
                        std::function<void()> scan);
    // Timer: ends the scan stage's sheet with the worker's result, unless the operator's Cancel
    // ended it.
    void endScanStage();
    // Starts a worker (after the previous one has ended).
    void startWorker(std::function<void()> body);
    // Cancels and joins the worker and stops the timer; the derived entries' destructors call it
    // before their device objects go.
    void stopWorker();
    // Worker: sleeps 100 ms on the clock; false when the cancel flag is set.
    bool pause();
    // Worker: waits `duration` on the clock polling the cancel flag; kInstrOk, or kInstrCancelled.
    InstrumentCode demoWait(std::chrono::milliseconds duration);
    // Worker: the result goes out, terminate is set, then the step.
    void finishWorker(InstrumentCode result, int nextStep);

    Clock& m_clock;
    Scheduler m_schedule;
    std::atomic<bool> m_uvMachine{true};
    bool m_measured = false; // a measurement ended with 0 since the last DoStart

    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_terminate{true};
    std::atomic<int> m_calibStep{0};
    std::atomic<InstrumentCode> m_result{kInstrOk}; // the worker's result

private:
    void closeSheet();

    std::string m_windowTitle;
    std::unique_ptr<ResultWindow> m_window;
    QPointer<QMessageBox> m_sheet;
    std::function<void(InstrumentCode)> m_onEnd;
    std::thread m_worker;
};

} // namespace hl::instr
