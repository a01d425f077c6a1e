#pragma once

// The DTP20's measurement run on a worker thread. The worker reads the target-ID strip, then the
// patch strips (one per chart line, in any order), reconnects when the instrument is unplugged and
// plugged in again (the same instrument only), and transfers the strips read meanwhile; in the
// demonstration modes it touches no instrument and the sheet's M key stands for a strip. Each
// accepted strip is drawn into the sheet's patch window by a drawing thread of its own (one at a
// time), patch by patch; OK is enabled once every patch is measured. The run keeps the measured
// values, their statuses (0 not measured, 1 measured, 2 too far from its target) and the ID
// colours shown.
//
// Threads: the entry (main thread) prepares the buffers and starts and ends the run. The worker
// and the drawing threads share with it only the flags (atomics) and the buffers (under a lock);
// they change the sheet through its queued setters, wait for an alert's answer only while the
// run goes on, and hand an end of their own to the main thread (endSheet, queued). end() waits
// for the worker while serving the main thread's events, with a time limit.

#include "foundation/Clock.h"
#include "instruments/common/InstrumentError.h"
#include "instruments/plugin/EntryCore.h"
#include "instruments/xds/DtpAccessor.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace hl::instr {

class Dtp20Sheet;
class StripView;

// Results of one phase of the worker.
enum class ScanPhase : int32_t {
    Finished = 0,
    Ended = -1,        // the measurement was ended by the sheet
    Disconnected = -2, // the instrument is not connected
    DeviceFailed = -3, // instrument failure
    ReadFailed = -4,   // the instrument reported a failed read
    ForeignChart = -5, // the target-ID strip belongs to another chart
};

class Dtp20Worker {
public:
    // The run reads through accessor, takes the chart from core and draws into sheet; endSheet
    // is called on the main thread when the worker itself ends the run (a foreign chart, another
    // instrument, an instrument failure) with what the host is told.
    Dtp20Worker(xds::DtpAccessor& accessor, const EntryCore& core, Clock& clock, Dtp20Sheet& sheet,
                std::function<void(InstrumentCode)> endSheet);
    // Ends the run without waiting for it to notice, and joins its threads.
    ~Dtp20Worker();
    Dtp20Worker(const Dtp20Worker&) = delete;
    Dtp20Worker& operator=(const Dtp20Worker&) = delete;

    // ---- Main thread, before a run ----
    // White measured values and ID colours, every status 0, for a chart of `lines` lines of
    // `rowLength` patches (the core's patch count).
    void resetBuffers(int32_t rowLength, int32_t lines);
    // The expected line-ID colours, then the target-ID colours, from the core's target (the
    // target-ID colours follow the chart ID in it); kInstrOk or the reader's failure.
    InstrumentCode takeLineIdColours();
    InstrumentCode takeTargetIdColours();
    // The expected and measured colours and the statuses into the sheet's patch window.
    void showColours();
    // The measured L*a*b* of the chart's patches.
    std::vector<double> measured() const;

    // Starts the run on the instrument of serialNo (demoMode 0), or in the demonstration mode
    // demoMode; memLoad: strips stored in the instrument are transferred first.
    void start(int32_t demoMode, std::string serialNo, bool memLoad);
    // Main thread: ends the run, waits (serving the main thread's events, within a time limit)
    // until the worker has noticed, and joins its threads.
    void end();
    // While stored strips are transferred: stops the transfer at the next strip (true).
    bool stopTransfer();
    // The run goes on: started and not asked to end.
    bool isMeasuring() const { return m_calibStart.load(); }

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
    // Shows a critical alert from the worker (while the measurement runs).
    void workerAlert(const char* key);
    // The worker is running and not asked to end.
    bool running() const { return m_calibStart.load(); }
    void pause(int milliseconds);
    StripView& view() const;

    xds::DtpAccessor& m_accessor;
    const EntryCore& m_core;
    Clock& m_clock;
    Dtp20Sheet& m_sheet;
    std::function<void(InstrumentCode)> m_endSheet;
    int32_t m_demoMode = 0;
    std::string m_serialNo;
    int32_t m_paramX = 0; // patches per line
    int32_t m_paramY = 0; // lines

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
    std::mutex m_lockDrawing; // held by the drawing thread that draws
    std::mutex m_drawThreadsMutex;
    std::vector<std::thread> m_drawThreads;
    std::thread m_thread;
};

} // namespace hl::instr
