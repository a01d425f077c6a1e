// Worker threads that run the conversions and ink planes of split bands
// (engine-b/halftone/BandPlanes.h) in groups of consecutive bands: a task is the conversion of
// one band, or one plane of every band of a group once the group's conversions have run; a plane
// that carries error rows runs only after the same plane of the group before; the earliest
// conversion first, else the earliest runnable plane. Groups are submitted in page order; a
// group's completion is told through the flag it was submitted with.
#pragma once

#include "engine-b/halftone/BandPlanes.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace hl::genB {

class PlaneWorkers {
public:
    // Starts `threads` workers (at least one). Throws std::system_error when none starts.
    explicit PlaneWorkers(int32_t threads);
    // Stops the workers once the planes they run now are done (queued planes are dropped) and
    // joins them; the destructor does the same.
    void Stop();
    ~PlaneWorkers();
    PlaneWorkers(const PlaneWorkers&) = delete;
    PlaneWorkers& operator=(const PlaneWorkers&) = delete;

    // Queues the conversions and planes of the next `count` bands; `done` becomes true (and
    // Done() is notified) when all of them have run, at once for bands without planes. The bands
    // must stay until then.
    void Submit(const HtBandPlanes* bands, int32_t count, std::atomic<bool>& done);
    // Waits until every submitted conversion and plane has run.
    void WaitIdle();
    // The condition notified whenever a band completes (under Mutex()).
    std::condition_variable& Done() { return m_bandDone; }
    std::mutex& Mutex() { return m_mutex; }
    int32_t Threads() const { return int32_t(m_threads.size()); }
    // CPU seconds of the workers that have ended (all of them after the destructor).
    double CpuSeconds() const { return m_cpu.load(); }

private:
    struct Band {
        const HtBandPlanes* bands;
        int32_t count;    // bands of the group
        int32_t planes;   // the largest plane count of its bands
        uint32_t chained; // one bit per plane that carries error rows
        std::atomic<bool>* done;
        uint32_t started = 0;    // one bit per plane
        uint32_t finished = 0;   // one bit per plane
        int32_t left = 0;        // planes not finished
        int32_t convertNext = 0; // the next band whose conversion may be started
        int32_t convertLeft = 0; // conversions not finished
    };
    void work();
    // The earliest conversion (its group and -1 - the band's index) or runnable plane (its group
    // and index), or false. Under the mutex.
    bool pick(Band*& band, int32_t& plane);

    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_bandDone;
    std::deque<Band> m_bands; // submitted bands with planes not finished, in page order
    bool m_stop = false;
    std::atomic<double> m_cpu{0};
    std::vector<std::thread> m_threads;
};

} // namespace hl::genB
