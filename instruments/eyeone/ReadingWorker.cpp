/*
 * Runs a thread that polls the button, takes a reading on a press and hands it over through
 * m_samples and m_count. m_state is the handshake: loop sets kReadingWaiting and sleeps, getLab
 * empties the reading, sets kWorkerRunning and wakes it. The instrument must be open before
 * startScan. The mutex stays held through readings and is released in the condition waits, which
 * is when the other methods get their turn.
 */
#include "instruments/eyeone/ReadingWorker.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <system_error>

namespace hl::eyeone {

namespace {
// Pause between two button polls.
constexpr auto kPollPause = std::chrono::milliseconds(10);
} // namespace

ReadingWorker::ReadingWorker(Sdk& sdk) : m_sdk(sdk) {}

// The worker has to end first: it uses the SDK and the members, and destroying a thread that is
// still joinable terminates the program.
ReadingWorker::~ReadingWorker() {
    stopScan();
    i1_Close();
}

bool ReadingWorker::Isi1_Open() {
    std::lock_guard lock(m_mutex);
    return m_open;
}

DeviceCode ReadingWorker::i1_Open() {
    std::lock_guard lock(m_mutex);
    if (m_open) {
        return kMRi1Ok;
    }
    if (MRi1_Open(m_sdk) != kMRi1Ok) {
        return kMRi1Failed;
    }
    m_open = true;
    return kMRi1Ok;
}

DeviceCode ReadingWorker::i1_Close() {
    std::lock_guard lock(m_mutex);
    if (m_open) {
        MRi1_Close(m_sdk);
    }
    m_open = false;
    return kMRi1Ok;
}

bool ReadingWorker::Isi1_Connected() {
    std::lock_guard lock(m_mutex);
    return MRi1_isConnected(m_sdk) == kMRi1Ok;
}

DeviceCode ReadingWorker::i1_GetInfo(DeviceInfo& info) {
    std::lock_guard lock(m_mutex);
    if (!m_open) {
        return kMRi1Failed;
    }
    return MRi1_GetInfo(m_sdk, info);
}

DeviceCode ReadingWorker::i1Calibrate() {
    std::lock_guard lock(m_mutex);
    if (!m_open) {
        return kMRi1Failed;
    }
    return MRi1_Calibrate(m_sdk);
}

DeviceCode ReadingWorker::startScan(int32_t wanted, int32_t mode) {
    std::lock_guard lock(m_mutex);
    if (!m_open || m_state != kNoWorker) {
        return kMRi1Failed;
    }
    m_state = kWorkerRunning;
    m_stop = false;
    m_mode = mode;
    // loop builds a span of m_wanted samples over m_samples, so the value must lie between 0 and
    // the array's size.
    m_wanted = std::clamp(wanted, 0, kMaxLineSamples);
    m_count = 0;
    // The thread cannot start: the system refuses one (system_error), or its state cannot be
    // allocated (bad_alloc).
    try {
        // The new thread blocks on m_mutex until this method returns, so it sees the fields set
        // above.
        m_thread = std::thread([this] { loop(); });
    } catch (const std::system_error&) {
        m_state = kNoWorker;
        return kMRi1Failed;
    } catch (const std::bad_alloc&) {
        m_state = kNoWorker;
        return kMRi1Failed;
    }
    return kMRi1Ok;
}

DeviceCode ReadingWorker::stopScan() {
    std::thread worker;
    {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable()) {
            return kMRi1Ok;
        }
        m_stop = true;
        // Moved out under the lock but joined without it, because loop needs the lock to wake up
        // and leave. Until the join is done m_state stays set, so startScan refuses a second
        // worker.
        worker = std::move(m_thread);
    }
    m_wake.notify_all();
    worker.join();
    std::lock_guard lock(m_mutex);
    m_state = kNoWorker;
    m_stop = false;
    m_count = 0;
    return kMRi1Ok;
}

DeviceCode ReadingWorker::setMode(int32_t mode) {
    std::lock_guard lock(m_mutex);
    m_mode = mode;
    return kMRi1Ok;
}

WorkerState ReadingWorker::isScan() {
    std::lock_guard lock(m_mutex);
    return m_state;
}

LabResult ReadingWorker::getLab(std::span<Lab> out, int32_t wanted, int32_t& count) {
    std::lock_guard lock(m_mutex);
    if (m_state != kReadingWaiting) {
        return kNoReadingYet;
    }
    LabResult result = kLabTaken;
    if (m_mode == kLineMode) {
        // With wanted 20, a reading of 15 and room for 10, 10 samples are copied while count still
        // reports 15.
        const auto n = std::min({static_cast<std::size_t>(std::max(wanted, 0)),
                                 static_cast<std::size_t>(m_count), out.size()});
        std::copy_n(m_samples.begin(), n, out.begin());
        count = m_count;
    } else if (m_mode == kSpotMode) {
        if (m_count > 0 && !out.empty()) {
            out[0] = m_samples[0];
        }
        count = m_count;
    } else {
        result = kLabOtherMode;
    }
    m_count = 0;
    // This ends the wait in loop; without the change of state its predicate would send it back to
    // sleep.
    m_state = kWorkerRunning;
    m_wake.notify_all();
    return result;
}

void ReadingWorker::loop() {
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        const int32_t mode = m_mode;
        // Set at every poll, so a change by setMode takes effect without a restart. If it fails,
        // the button is not queried.
        if (MRi1_SetScanMethod(m_sdk, mode == kSpotMode) == kMRi1Ok &&
            MRi1_KeyPressed(m_sdk) == kKeyPressed) {
            if (mode == kSpotMode) {
                // A spot reading that failed arrives empty (count 0), so it is shown as missing
                // instead of repeating the previous sample as a measurement.
                m_count = MRi1_LabSpot(m_sdk, m_samples[0]) == kMRi1Ok ? 1 : 0;
            } else {
                int32_t delivered = 0;
                MRi1_LabScan(m_sdk,
                             std::span<Lab>(m_samples.data(), static_cast<std::size_t>(m_wanted)),
                             delivered);
                m_count = delivered;
            }
            m_state = kReadingWaiting;
            // The lock is free during this wait, so getLab can collect the reading and stopScan
            // can end the worker.
            m_wake.wait(lock, [this] { return m_stop || m_state != kReadingWaiting; });
            m_state = kWorkerRunning;
        }
        // The pause releases the lock, so the user interface's calls get their turn.
        m_wake.wait_for(lock, kPollPause, [this] { return m_stop; });
    }
}

} // namespace hl::eyeone
