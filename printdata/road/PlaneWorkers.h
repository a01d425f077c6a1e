// Workers, stages of a worker pool, that run the conversions and ink planes of split bands
// (engine-b/halftone/BandPlanes.h) in groups of consecutive bands: a task is the conversion of
// one band followed by its planes that carry no error rows (which read the cells while the
// converting core holds them), one such plane of every band of a group that the ordered step
// converted, once the group's conversions have run, or, for a plane that carries error rows
// (a chained plane), that plane of a group's bands, which the task takes one after another,
// once every band of the plane before the group has been taken (a task per group, not per
// band, so that the workers take their mutex less often and seldom wait on it). Each chained
// plane has a worker of its own (planes taken round the workers), which runs its bands one
// after another while it has some to run, so that the plane's error rows stay in that core's
// cache. Otherwise a worker takes the earliest conversion, else a plane of a whole group, else
// the next bands of another worker's chained plane, once that plane has fallen behind (enough
// of its bands wait) and no band of it runs: the rows then make one trip between the caches.
// Only a worker that finds none of these joins a chained plane whose bands wait while one of
// its bands runs, where the bands' kernel walks a band behind the band above (a wave,
// BandPlanes.h's PlaneWave): the two tasks then take the plane's bands in turn, each band
// walking behind the one taken before it, which still runs, so that the plane's bands go about
// twice as fast while the workers have nothing else to run; the rows then go between the two
// cores band by band, and the walk behind sleeps when it catches up, so with work for every
// worker a plane keeps to one. A worker with nothing to run sleeps until a task is handed to
// it. Groups are submitted in page order; a group's completion is told through the flag it was
// submitted with, once its planes have run and no band of a later group walks behind one of
// its bands. Of the workers, only one per chained plane and one more take tasks while there are
// chained planes that cannot walk in a wave.
#pragma once

#include "engine-b/halftone/BandPlanes.h"
#include "foundation/WorkerPool.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace hl::road {

class PlaneWorkers {
public:
    static constexpr int32_t kMaxWorkers = 32;
    // Tasks that may run one chained plane at once, in a wave.
    static constexpr int32_t kWaveWalkers = 2;
    // Starts `threads` workers (at least one, at most kMaxWorkers) on `pool`, fewer when the
    // system refuses more.
    // Throws what the first refusal threw (std::system_error, std::bad_alloc) when none starts.
    PlaneWorkers(WorkerPool& pool, int32_t threads);
    // Stops the workers once the planes they run now are done (queued planes are dropped) and
    // waits for them; the destructor does the same.
    void Stop();
    ~PlaneWorkers();
    PlaneWorkers(const PlaneWorkers&) = delete;
    PlaneWorkers& operator=(const PlaneWorkers&) = delete;

    // Queues the conversions and planes of the next `count` bands; `done` becomes true (and
    // Done() is notified) when all of them have run, at once for bands without planes. The bands
    // must stay until then. `after`, when given, runs once all of them have run, on the worker
    // that ran the last one, before `done` becomes true (for bands without planes it does not
    // run); it must not throw.
    void Submit(const genB::HtBandPlanes* bands, int32_t count, std::atomic<bool>& done,
                std::function<void()> after = {});
    // Waits until every submitted conversion and plane has run.
    void WaitIdle();
    // The condition notified whenever a band completes (under Mutex()).
    std::condition_variable& Done() { return m_bandDone; }
    std::mutex& Mutex() { return m_mutex; }
    int32_t Threads() const { return m_stages.count(); }
    // CPU seconds of the workers that have ended (all of them after the destructor).
    double CpuSeconds() const { return m_cpu.load(); }

private:
    struct Band {
        const genB::HtBandPlanes* bands;
        int32_t count;    // bands of the group
        int32_t planes;   // the largest plane count of its bands
        uint32_t chained; // one bit per plane that carries error rows (run band by band)
        bool stepConverted = false; // a band the ordered step converted has planes without error rows
        bool waves = false; // its chained planes may walk behind the band above (Waves())
        std::atomic<bool>* done;
        std::function<void()> after;
        uint32_t started = 0;    // one bit per plane run for the whole group
        uint32_t opened = 0;     // one bit per chained plane a task has been started for
        // Tasks not finished: one per conversion followed by free planes, per whole-group plane
        // and per band of a chained plane; one more for each chained-plane task while it runs
        // and for each band of a later group that walks behind one of its bands.
        int32_t left = 0;
        int32_t convertNext = 0; // the next band whose conversion may be started
        int32_t convertLeft = 0; // conversions not finished
        // Per chained plane: the next band for a task to take (a task takes one by adding one).
        std::atomic<int32_t> claim[32] = {};
        // Per chained plane: the band of an earlier group its first band walks behind, when that
        // one may still run, and that band's group, held until the walk has ended.
        const genB::HtBandPlanes* above[32] = {};
        Band* held[32] = {};
    };
    // A conversion (plane < 0: -1 - the band's index), one plane of a group (band < 0) or one
    // chained plane of the group's bands (band 0), taken one after another as they come free.
    struct Task {
        Band* group = nullptr;
        int32_t plane = 0;
        int32_t band = -1;
    };
    // Each chained plane's tasks: the last group one was started for, and those that run.
    struct Chain {
        Band* group = nullptr;
        int32_t walkers = 0;
    };
    // A worker's own wake-up: the task handed to it while it slept.
    struct Worker {
        std::condition_variable wake;
        Task given;
        bool handed = false; // `given` is to run
        bool idle = false;   // it sleeps until a task is handed to it
    };
    // Worker `self`, until the workers stop. A plane does not throw: were one to, the process
    // ends (the bands of its group would never complete).
    void work(int32_t self) noexcept;
    // The task for worker `self`: the next band of a plane of its own, else the earliest
    // conversion, else a plane of a whole group, else a band of a plane that has fallen behind;
    // false when there is none for it. Under the mutex.
    bool pick(Task& task, int32_t self);
    // What pick() finds in one walk of the queue (PlaneWorkers.cpp). The walk moves each group's
    // next conversion and each chained plane's next band past the bands without one.
    struct Scan;
    Scan scan();
    // The group's next band that converts (its count when none).
    static int32_t nextConversion(Band& group);
    // The group's next band that has chained plane `plane` and no task took (its count when
    // none).
    static int32_t nextBandOf(const Band& group, int32_t plane);
    // The first of the group's planes to run for the whole group not started yet, else -1.
    static int32_t wholePlane(const Band& group);
    int32_t ownerOf(int32_t plane) const { return plane % m_owners; }
    // A chained plane is runnable when its next band's group was converted and no band of the
    // plane runs; joinable when a band of it runs, one task or more but fewer than
    // kWaveWalkers run it, its bands may walk in a wave and enough of them wait.
    bool runnable(const Scan& s, int32_t plane) const;
    bool joinable(const Scan& s, int32_t plane) const;
    // pick()'s steps, tried in this order; each sets `task` and answers true, or answers false
    // when it has none. The next band of one of `self`'s runnable planes, the earliest first.
    bool takeOwnPlane(const Scan& s, int32_t self, Task& task);
    // The earliest conversion.
    bool takeConversion(const Scan& s, Task& task);
    // A plane of the first converted group with one to run for the whole group.
    bool takeWholePlane(const Scan& s, Task& task);
    // The next bands of another worker's runnable plane that has fallen behind, the one with the
    // most bands waiting.
    bool takeBehindPlane(const Scan& s, int32_t self, Task& task);
    // A second task for a joinable plane, `self`'s own first, else the one with the most bands
    // waiting.
    bool takeWave(const Scan& s, int32_t self, Task& task);
    // Runs a chained-plane task: takes the group's bands of the plane until none is left, each
    // walking behind the band taken before it when the bands walk in a wave.
    void runChained(const Task& task, std::unique_lock<std::mutex>& lock);
    // Hands a task to each sleeping worker that has one (to `most` of them), to be woken once the
    // mutex is released. Under the mutex.
    void handOut(int32_t most = INT32_MAX);
    // Releases the mutex, then wakes the workers handed a task and tells of completed groups:
    // a thread woken while the mutex is still held would only sleep again on it, and the calls
    // into the kernel would hold up every worker that waits for the mutex meanwhile.
    void release(std::unique_lock<std::mutex>& lock);
    // Starts a task for a group's chained plane: the first one sets the band its first band
    // walks behind (the last band of the plane's group before, while a task of the plane still
    // runs) and holds that band's group. Under the mutex.
    Task start(Band& group, int32_t plane);
    // `tasks` of a group's tasks have ended. Under the mutex, which the group's `after` runs
    // without.
    void finish(Band* group, std::unique_lock<std::mutex>& lock, int32_t tasks = 1);

    std::mutex m_mutex;
    std::condition_variable m_bandDone;
    std::deque<Band> m_bands; // submitted bands with planes not finished, in page order
    Chain m_chains[32];
    std::unique_ptr<Worker[]> m_workers;
    int32_t m_owners = 1; // the workers that started: chained plane i is worker i % m_owners's
    // The workers that take tasks: with chained planes, one for each and one more, for the other
    // planes and for a chained plane that falls behind; else all of them.
    int32_t m_active = 1;
    int32_t m_idle = 0;   // workers asleep
    uint32_t m_toWake = 0;     // workers handed a task, to be woken by release()
    bool m_doneToTell = false; // a group completed, to be told through m_bandDone by release()
    bool m_stop = false;
    std::atomic<double> m_cpu{0};
    WorkerPool::Stages m_stages; // last: the workers end before the members they use
};

} // namespace hl::road
