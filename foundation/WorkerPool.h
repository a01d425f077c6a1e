// One pool of threads for the work a module shares out: a parallel-for over indexes, and stages
// that run at once (a pipeline's reader, workers and writer, which wait for each other).
//
// A pool is sized once, from the processors the process may use (ProcessorsAllowed) or as its
// owner says: a parallel-for never runs on more threads than that, the caller's among them.
// Threads start when a call first needs them and then sleep until the next call; a pool never
// waits for a busy thread, it starts another. Every wait sleeps on a condition variable.
//
// The pool is passed in: each plug-in owns its instance (ModuleWorkerPool for the one a module
// uses by default), so that its threads and their state stay its own.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

namespace hl {

// Processors the process may use: those it may run on (UsableProcessors), fewer under a CPU
// quota of its control group, rounded up: `cpu.max` (cgroup v2), else `cpu/cpu.cfs_quota_us`
// over `cpu/cpu.cfs_period_us` (v1), read under `cgroupRoot`. A missing, unlimited or unreadable
// quota leaves the processors. At least 1.
int32_t ProcessorsAllowed(const std::filesystem::path& cgroupRoot = "/sys/fs/cgroup");

class WorkerPool {
public:
    class Stages;

    // `threads`: the most threads a parallel-for runs on, the caller's among them (below 1: 1).
    // Starts no thread yet.
    explicit WorkerPool(int32_t threads = ProcessorsAllowed());
    // Ends the threads. No call may still run and no Stages may still have stages running.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int32_t threads() const { return m_threads; }
    // Threads started so far (they stay until the pool ends).
    int32_t started() const;

    // Runs body(0) .. body(count - 1), each once, on up to `threads` threads (at most threads(),
    // the caller's among them; a thread that cannot start, with std::system_error or
    // std::bad_alloc, leaves its share to the others), the indexes handed out one at a time in
    // rising order; returns once all have run. With one thread, or when called from inside a body
    // of a parallel-for, the bodies run here in order. A body that throws stops the handing out;
    // the first exception is rethrown here once the bodies already running have ended. Several
    // threads may call at once; a warm pool allocates nothing.
    template <typename Body>
    void forEach(int32_t count, int32_t threads, Body&& body) {
        using Plain = std::remove_reference_t<Body>;
        runLoop(
            count, threads,
            [](void* b, int32_t i) { (*static_cast<Plain*>(b))(i); },
            const_cast<void*>(static_cast<const void*>(std::addressof(body))));
    }

private:
    // What a pool thread runs: a parallel-for's share, or one stage.
    struct Task {
        virtual void run() noexcept = 0;
        // Under the pool's lock, once no thread runs the task any more; the owner may then end it.
        virtual void ended() = 0;
        int32_t hired = 0; // threads that run it; under the pool's lock
    protected:
        ~Task() = default;
    };
    struct Worker {
        std::condition_variable wake;
        Task* task = nullptr; // the next to run; under the pool's lock
        Worker* nextIdle = nullptr;
        std::thread thread;
    };
    struct Loop;

    void runLoop(int32_t count, int32_t threads, void (*call)(void*, int32_t), void* body);
    // Hands `task` to an idle thread, else to a new one. Throws what starting a thread threw
    // (std::system_error, std::bad_alloc); the task is then not hired.
    void hire(Task& task);
    void work(Worker& worker);

    const int32_t m_threads;
    mutable std::mutex m_mutex;
    std::list<Worker> m_workers; // every thread started, for the end
    Worker* m_idle = nullptr;    // threads waiting for a task, the last to finish first
    bool m_stop = false;
};

// Bodies that run at once, each on a pool thread of its own whatever the pool's size (they may
// wait for each other), while the caller goes on. One thread starts and waits for the stages
// of a group.
class WorkerPool::Stages {
public:
    explicit Stages(WorkerPool& pool) : m_pool(pool) {}
    // Waits for the stages still running (an exception one threw is dropped).
    ~Stages();
    Stages(const Stages&) = delete;
    Stages& operator=(const Stages&) = delete;

    // Starts `stage`. Throws what starting threw (std::system_error, std::bad_alloc) when no
    // thread could be had; the stages started before go on.
    void start(std::function<void()> stage);
    // Waits until every stage started has ended; rethrows the first exception a stage threw.
    void wait();
    // Stages started.
    int32_t count() const { return int32_t(m_stages.size()); }

private:
    struct Stage final : Task {
        Stage(Stages& group, std::function<void()> body) : group(group), body(std::move(body)) {}
        void run() noexcept override;
        void ended() override;
        Stages& group;
        std::function<void()> body;
        std::exception_ptr failure;
    };

    WorkerPool& m_pool;
    std::list<Stage> m_stages;
    int32_t m_running = 0; // under the pool's lock
    std::condition_variable m_allEnded;
    std::exception_ptr m_failure; // the first, under the pool's lock
};

// CPU seconds the calling thread has used. A pool thread's clock runs on over its tasks: a
// task's share is the rise while it runs.
double ThreadCpuSeconds();

// The pool a module uses where its owner passes none: made at the first call, sized from
// ProcessorsAllowed, and kept until the process ends. Each plug-in links the foundation
// privately, so each has its own.
WorkerPool& ModuleWorkerPool();

} // namespace hl
