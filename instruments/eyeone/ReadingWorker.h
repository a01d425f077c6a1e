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
inline constexpr int32_t kNoWorker = 0;
inline constexpr int32_t kWorkerRunning = 1;
inline constexpr int32_t kReadingWaiting = 10;

// getLab: no reading has come yet.
inline constexpr int32_t kNoReadingYet = 100;

class ReadingWorker {
public:
    explicit ReadingWorker(Sdk& sdk);
    // Stops the worker and closes the instrument.
    ~ReadingWorker();
    ReadingWorker(const ReadingWorker&) = delete;
    ReadingWorker& operator=(const ReadingWorker&) = delete;

    // 1 while the instrument is open.
    int32_t Isi1_Open();
    // Opens the instrument (MRi1_Open); 0 also when it is open already, else 1.
    int32_t i1_Open();
    // Closes the instrument when it is open. 0.
    int32_t i1_Close();
    // 1 while the instrument answers.
    int32_t Isi1_Connected();
    // 1 when not open, else MRi1_GetInfo.
    int32_t i1_GetInfo(DeviceInfo& info);
    // 1 when not open, else MRi1_Calibrate.
    int32_t i1Calibrate();
    // Starts the worker for readings of `wanted` samples (at most kMaxLineSamples) in `mode`.
    // 0; 1 when the instrument is not open, a worker runs already or the thread cannot start.
    int32_t startScan(int32_t wanted, int32_t mode);
    // Stops the worker, dropping a waiting reading. 0.
    int32_t stopScan();
    // The mode of the next reading. 0.
    int32_t setMode(int32_t mode);
    // kNoWorker, kWorkerRunning or kReadingWaiting.
    int32_t isScan();
    // Collects the waiting reading: line mode copies min(wanted, count, out.size()) samples,
    // spot mode one sample; count is the reading's sample count (0 for a reading that failed).
    // 0, or 1 in another mode (the reading is dropped either way) and the worker goes on.
    // kNoReadingYet (nothing changed) when no reading waits.
    int32_t getLab(std::span<Lab> out, int32_t wanted, int32_t& count);

private:
    void loop();

    Sdk& m_sdk;
    std::mutex m_mutex; // guards everything below and every SDK call
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_open = false;
    int32_t m_state = kNoWorker;
    bool m_stop = false;
    int32_t m_mode = kLineMode;
    int32_t m_wanted = 0;
    int32_t m_count = 0;
    std::array<Lab, kMaxLineSamples> m_samples{};
};

} // namespace hl::eyeone
