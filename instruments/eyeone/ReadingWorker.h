#pragma once

// The hand-held Eye-One's reading worker: a thread that polls the instrument button, takes a line
// or spot reading when it is pressed, and holds that reading until the user interface collects it
// (getLab). At most one reading waits at a time; a press while one waits is not seen.
//
// One lock guards every field and every SDK call made through the worker, on either thread, so
// SDK calls never overlap; a call from the user interface made during a reading waits for it.
// Method names are those the hand-held plug-in calls.

#include "instruments/eyeone/EyeOneDevice.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>

namespace hl::eyeone {

// Reading modes.
inline constexpr int32_t kLineMode = 0;
inline constexpr int32_t kSpotMode = 1;

// Worker states (isScan).
enum class WorkerState : int32_t {
    kNoWorker = 0,
    kWorkerRunning = 1,
    kReadingWaiting = 10,
};
using enum WorkerState;

// What getLab answers.
enum class LabResult : int32_t {
    kLabTaken = 0,     // the waiting reading was collected
    kLabOtherMode = 1, // neither line nor spot mode: the reading was dropped
    kNoReadingYet = 100,
};
using enum LabResult;

class ReadingWorker {
public:
    explicit ReadingWorker(Sdk& sdk);
    // Stops the worker and closes the instrument.
    ~ReadingWorker();
    ReadingWorker(const ReadingWorker&) = delete;
    ReadingWorker& operator=(const ReadingWorker&) = delete;

    // True while the instrument is open.
    bool Isi1_Open();
    // Opens the instrument (MRi1_Open); kMRi1Ok also when it is open already, else kMRi1Failed.
    DeviceCode i1_Open();
    // Closes the instrument when it is open. kMRi1Ok.
    DeviceCode i1_Close();
    // True while the instrument answers.
    bool Isi1_Connected();
    // kMRi1Failed when not open, else MRi1_GetInfo.
    DeviceCode i1_GetInfo(DeviceInfo& info);
    // kMRi1Failed when not open, else MRi1_Calibrate.
    DeviceCode i1Calibrate();
    // Starts the worker for readings of `wanted` samples (at most kMaxLineSamples) in `mode`;
    // kMRi1Failed when the instrument is not open, a worker runs already or the thread cannot
    // start.
    DeviceCode startScan(int32_t wanted, int32_t mode);
    // Stops the worker, dropping a waiting reading. kMRi1Ok.
    DeviceCode stopScan();
    // The mode of the next reading. kMRi1Ok.
    DeviceCode setMode(int32_t mode);
    WorkerState isScan();
    // Collects the waiting reading: line mode copies min(wanted, count, out.size()) samples,
    // spot mode one sample; count is the reading's sample count (0 for a reading that failed).
    // kLabTaken, or kLabOtherMode in another mode (the reading is dropped either way), and the
    // worker goes on. kNoReadingYet (nothing changed) when no reading waits.
    LabResult getLab(std::span<Lab> out, int32_t wanted, int32_t& count);

private:
    void loop();

    Sdk& m_sdk;
    std::mutex m_mutex; // guards everything below and every SDK call
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_open = false;
    WorkerState m_state = kNoWorker;
    bool m_stop = false;
    int32_t m_mode = kLineMode;
    int32_t m_wanted = 0;
    int32_t m_count = 0;
    std::array<Lab, kMaxLineSamples> m_samples{};
};

} // namespace hl::eyeone
