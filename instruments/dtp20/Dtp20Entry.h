#pragma once

// The DTP20 strip reader's plug-in (MRHLDTP20): its entry class and its measurement run.
//
// DoStart opens the instrument, settles the UV filter of this instrument (asked once per serial
// number and kept in the user's state list MRHLDTP20), reads the chart's target, configures the
// instrument, offers to load strips stored in it, runs the white calibration and puts the
// measurement sheet on the host's window; a worker thread then reads the target-ID strip and the
// patch strips (one per chart line, in any order), reconnects when the instrument is unplugged
// and plugged in again, and transfers strips read meanwhile. Each accepted strip is drawn into the
// sheet's patch window by a drawing thread of its own (one at a time). The sheet ends with OK
// (every patch measured), Cancel, the Filter button (the UV question is asked again: the host
// starts over) or by the worker (a foreign chart, another instrument, an instrument failure).
// In the demonstration modes no instrument is touched: the M key stands for a strip.
//
// Threads: the protocol, the sheet and every alert run on the main thread. The worker and the
// drawing threads share with it only the flags (atomics) and the measured values (under a lock);
// they hand control changes to the main thread with queued calls and wait for an alert's answer
// only while the measurement runs. The sheet's end waits for the worker while serving the main
// thread's events, with a time limit.

#include "foundation/Clock.h"
#include "instruments/plugin/EntryCore.h"
#include "instruments/plugin/StripView.h"
#include "instruments/xds/DtpAccessor.h"

#include <QDialog>
#include <QPointer>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QDialog;
class QLabel;
class QPushButton;

namespace hl::instr {

class RoundedPanel;

// Results of one phase of the worker.
enum class ScanPhase : int32_t {
    Finished = 0,
    Ended = -1,        // the measurement was ended by the sheet
    Disconnected = -2, // the instrument is not connected
    DeviceFailed = -3, // instrument failure
    ReadFailed = -4,   // the instrument reported a failed read
    ForeignChart = -5, // the target-ID strip belongs to another chart
};

class Dtp20Entry : public MRDEntryProtocol {
public:
    // sdk and clock null: the default SDK and the system clock.
    explicit Dtp20Entry(xds::Sdk* sdk = nullptr, Clock* clock = nullptr);
    ~Dtp20Entry() override;

    int32_t InitMRDEntry(MRDHost* host, const char* bundlePath) override;
    int32_t DoParameter(mrdplg_info* info) override;
    int32_t DoPrepare(mrdplg_info* info) override;
    int32_t DoStart(mrdplg_info* info) override;
    int32_t DoGetData(mrdplg_info* info) override;
    int32_t DoFinish(mrdplg_info* info) override;

    // ---- The sheet (for the host's window and for tests) ----
    QDialog* sheet() const { return m_sheet; }
    StripView* view() const { return m_view; }
    QPushButton* okButton() const { return m_buttonOk; }
    QPushButton* cancelButton() const { return m_buttonCancel; }
    QPushButton* filterButton() const { return m_buttonFilter; }
    QLabel* messageLabel() const { return m_labelMessage; }
    QLabel* statusLabel() const { return m_labelStatus; }
    QLabel* uvLabel() const { return m_labelUV; }
    bool isMeasuring() const { return m_calibStart.load(); }
    bool uvMachine() const { return m_uvMachine; }

    // ---- The run's parts, named as the run uses them ----
    // Patch rows of a strip text, or nothing when it is refused: state 1 a notification read
    // while connected (header row, line-number row, patch rows), state 0 a stored strip (patch
    // rows only). The "Left" patches are skipped; exactly one line of patches, each with three
    // numbers, must follow.
    std::optional<std::vector<std::array<double, 3>>>
    getReceiveLineArray(std::string_view text, int state, int32_t& line) const;
    // 0 this chart's target-ID strip, 1 another chart's, -1 no target-ID strip.
    int32_t checkReceiveTID(std::string_view text) const;
    bool isAllPatchScanned() const;

private:
    InstrumentCode getChartID(const mrdplg_info& info);
    InstrumentCode prepareForCalibStart(bool uv, mrdplg_info* info);
    InstrumentCode startMeasurement(mrdplg_info* info);
    void closeInstrument();
    bool buildSheet();
    void setUpSheet();
    // The measuring sheet ends with what the host is told: kInstrOk (OK), kInstrCancelled (the
    // operator's Cancel, or the instrument's), kInstrRepeat (measure again after the filter
    // changed) or the worker's failure.
    void endSheet(InstrumentCode code);
    void calibSheetDidEnd(InstrumentCode code);

    void calibThread();
    void demoThread();
    ScanPhase onlineScan();
    ScanPhase offlineScan();
    void setOfflineState();
    void startDrawThread(int state, int32_t line, std::vector<std::array<double, 3>> rows);
    void drawPatchViewThread(int state, int32_t line,
                             const std::vector<std::array<double, 3>>& rows);
    void drawPatchView(int32_t line, const std::vector<std::array<double, 3>>* rows);
    void drawTIDView();
    void clearTIDView();
    void clearPatchView(int32_t line);
    void waitDrawEnd();
    bool waitOfflineDrawEnd(int32_t count);
    void joinDrawThreads();
    void okButtonEnabling();
    void refreshPatches();
    bool checkColorDifference(int index) const;
    // Shows a critical alert from the worker (while the measurement runs).
    void workerAlert(const char* key);
    // The worker is running and not asked to end.
    bool running() const { return m_calibStart.load(); }
    void pause(int milliseconds);

    void setMessageLabel(int value);
    void setStatusLabel(int value);
    void setUVLabel(int value);
    void setCancelButtonState(int value);
    void setOkEnabled(bool on);
    void actColorTableOK();
    void actColorTableCancel();
    void actColorTableFilter();

    EntryCore m_core;
    Clock& m_clock;
    xds::DtpAccessor m_accessor;
    int32_t m_demoMode = 0;
    std::string m_serialNo;
    bool m_uvMachine = false;
    int32_t m_paramX = 0;
    int32_t m_paramY = 0;

    // Measured values, statuses and the shown ID colours: written by the drawing threads, read by
    // the main thread.
    mutable std::mutex m_bufferMutex;
    std::vector<double> m_returnParam;
    std::vector<int32_t> m_patchStatus;
    std::vector<double> m_tidLab;
    std::vector<double> m_tidLabSample;
    std::vector<double> m_lidLab;
    std::vector<double> m_lidLabSample;

    // The run's flags.
    std::atomic<bool> m_memLoad{false};
    std::atomic<bool> m_loading{false};
    std::atomic<bool> m_calibStart{false};
    std::atomic<bool> m_tidScanned{false};
    std::atomic<bool> m_online{false};
    std::atomic<bool> m_terminate{true};
    std::atomic<int32_t> m_drawCount{0};
    std::atomic<int> m_cancelButtonState{0};
    std::mutex m_lockDrawing; // held by the drawing thread that draws
    std::mutex m_drawThreadsMutex;
    std::vector<std::thread> m_drawThreads;
    std::thread m_worker;

    // The sheet.
    QPointer<QDialog> m_sheet;
    StripView* m_view = nullptr; // owned by the sheet
    RoundedPanel* m_panel = nullptr;
    QLabel* m_labelMessage = nullptr;
    QLabel* m_labelStatus = nullptr;
    QLabel* m_labelUV = nullptr;
    QPushButton* m_buttonOk = nullptr;
    QPushButton* m_buttonCancel = nullptr;
    QPushButton* m_buttonFilter = nullptr;
};

} // namespace hl::instr
