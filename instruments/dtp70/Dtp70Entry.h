#pragma once

// The DTP70 automatic strip reader's plug-in (MRHLDTP70). The instrument pulls the whole chart
// through itself and reports it at once; the measurement is a step machine on the main thread,
// driven by a one-shot 0.5-second timer, with a waiting sheet (Cancel only) on the host's window:
// step 0 waits for the scan to start, step 1 switches the sheet, step 2 waits for the scan to end
// and reads the measured chart. The chart carries a chart-ID line; the result window shows every
// patch and marks those too far from their reference, and the operator accepts or rejects it in
// DoGetData. In the demonstration mode no instrument is touched: each step takes 5 seconds (on the
// injectable clock) and the measured values equal the references.

#include "foundation/Clock.h"
#include "instruments/plugin/ChartScanEntry.h"
#include "instruments/plugin/ForwardingEntry.h"
#include "instruments/plugin/MainThread.h"
#include "instruments/plugin/ResultWindow.h"
#include "instruments/xds/DtpAccessor.h"

#include <QMessageBox>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace hl::instr {

class Dtp70Entry : public ForwardingEntry {
public:
    // sdk and clock null: the default SDK and the system clock; the scheduler is Qt's timer.
    explicit Dtp70Entry(xds::Sdk* sdk = nullptr, Clock* clock = nullptr);
    ~Dtp70Entry() override;

    int32_t DoStart(mrdplg_info* info) override;
    int32_t DoGetData(mrdplg_info* info) override;

    void setScheduler(Scheduler scheduler) { m_schedule = std::move(scheduler); }
    ResultWindow* resultWindow() const { return m_window.get(); }
    QMessageBox* waitingSheet() const { return m_alertSheet; }
    int step() const { return m_calibStep; }

    // The measured chart of a reply: rows of (skip + line + skip) patches of three numbers, the
    // skipped ones left out, the first `patches` patches kept. False (nothing stored) when the
    // reply holds fewer patches than the chart or a number is malformed.
    bool setLabParamFromData(std::string_view reply);

private:
    InstrumentCode afterInit() override;
    InstrumentCode startMeasure(mrdplg_info* info);
    void calibInterval();
    void rearm();
    void openSheet(const char* key);
    void closeSheet();
    void finishWith(InstrumentCode code);
    DescriptionResult prepareForCalibStart(bool uv);
    void initLabParam(int32_t patches);

    Clock& m_clock;
    xds::DtpAccessor m_accessor;
    Scheduler m_schedule;
    bool m_uvMachine = false;
    bool m_scanning = false;
    bool m_cancelled = false; // the waiting sheet's Cancel was pressed
    bool m_running = false;   // a step machine is under way
    int m_calibStep = 0;
    DescriptionResult m_result; // a failure of the preparation, reported by DoGetData
    uint64_t m_demoStart = 0; // ticks
    QPointer<QMessageBox> m_alertSheet;
    std::unique_ptr<ResultWindow> m_window;
};

} // namespace hl::instr
