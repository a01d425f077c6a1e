#include "foundation/WorkerPool.h"

#include "foundation/Portability.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <ctime>
#include <fstream>
#include <new>
#include <string>
#include <system_error>

namespace hl {

namespace {

// Bodies of a parallel-for this thread is running: a parallel-for inside one runs in line.
// Initial-exec: the pool also runs inside plug-ins loaded at run time, whose dynamic thread-local
// blocks the leak checker cannot always read on threads still alive at exit.
__attribute__((tls_model("initial-exec"))) thread_local int32_t t_bodies = 0;

struct InBodies {
    InBodies() { ++t_bodies; }
    ~InBodies() { --t_bodies; }
    InBodies(const InBodies&) = delete;
    InBodies& operator=(const InBodies&) = delete;
};

// A whole unsigned decimal number (the quota files' words), or -1.
int64_t wholeNumber(const std::string& word) {
    int64_t value = -1;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    return ec == std::errc{} && end == word.data() + word.size() && value >= 0 ? value : -1;
}

// Processors a quota of `quota` per `period` microseconds allows, rounded up; 0 for none.
int64_t quotaProcessors(int64_t quota, int64_t period) {
    return quota > 0 && period > 0 ? (quota + period - 1) / period : 0;
}

int64_t cgroupQuota(const std::filesystem::path& root) {
    std::string quota, period;
    if (std::ifstream v2(root / "cpu.max"); v2 >> quota >> period) {
        return quotaProcessors(wholeNumber(quota), wholeNumber(period)); // "max": no quota
    }
    std::ifstream v1quota(root / "cpu" / "cpu.cfs_quota_us");
    std::ifstream v1period(root / "cpu" / "cpu.cfs_period_us");
    if (v1quota >> quota && v1period >> period) {
        return quotaProcessors(wholeNumber(quota), wholeNumber(period)); // "-1": no quota
    }
    return 0;
}

} // namespace

int32_t ProcessorsAllowed(const std::filesystem::path& cgroupRoot) {
    const int64_t usable = UsableProcessors();
    const int64_t quota = cgroupQuota(cgroupRoot);
    return int32_t(std::max<int64_t>(quota > 0 ? std::min(usable, quota) : usable, 1));
}

// One parallel-for: the indexes still to hand out, and the first failure.
struct WorkerPool::Loop final : Task {
    Loop(void (*call)(void*, int32_t), void* body, int32_t count)
        : call(call), body(body), count(count) {}

    void run() noexcept override {
        const InBodies inBodies;
        // 64 bits: each thread takes one index past the end, whatever the count.
        for (int64_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
            try {
                call(body, int32_t(i));
            } catch (...) { // for the caller, once the bodies already running have ended
                std::lock_guard lock(failureMutex);
                if (!failure) {
                    failure = std::current_exception();
                }
                next.store(count, std::memory_order_relaxed); // no further body starts
            }
        }
    }
    void ended() override { allEnded.notify_all(); }

    void (*const call)(void*, int32_t);
    void* const body;
    const int64_t count;
    std::atomic<int64_t> next{0};
    std::mutex failureMutex;
    std::exception_ptr failure;
    std::condition_variable allEnded;
};

WorkerPool::WorkerPool(int32_t threads) : m_threads(std::max(threads, 1)) {}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        for (Worker& w : m_workers) {
            w.wake.notify_one();
        }
    }
    for (Worker& w : m_workers) {
        if (w.thread.joinable()) {
            w.thread.join();
        }
    }
}

int32_t WorkerPool::started() const {
    std::lock_guard lock(m_mutex);
    return int32_t(m_workers.size());
}

void WorkerPool::hire(Task& task) {
    std::unique_lock lock(m_mutex);
    ++task.hired;
    if (Worker* w = m_idle) {
        m_idle = w->nextIdle;
        w->task = &task;
        lock.unlock(); // the thread woken need not wait for the lock; it stays until the pool ends
        w->wake.notify_one();
        return;
    }
    std::list<Worker>::iterator it;
    try {
        it = m_workers.emplace(m_workers.end());
    } catch (...) { // bad_alloc
        --task.hired;
        throw;
    }
    it->task = &task;
    lock.unlock();
    // The new thread takes the lock once this one has left it.
    try {
        it->thread = std::thread([this, w = &*it] { work(*w); });
    } catch (...) { // system_error, or bad_alloc for the thread's state
        lock.lock();
        --task.hired;
        m_workers.erase(it);
        throw;
    }
}

void WorkerPool::work(Worker& worker) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        worker.wake.wait(lock, [&] { return worker.task != nullptr || m_stop; });
        Task* const task = std::exchange(worker.task, nullptr);
        if (task == nullptr) {
            return;
        }
        lock.unlock();
        task->run();
        lock.lock();
        // Idle before the owner hears of the end, so that its next call finds this thread.
        worker.nextIdle = m_idle;
        m_idle = &worker;
        if (--task->hired == 0) {
            task->ended();
        }
    }
}

void WorkerPool::runLoop(int32_t count, int32_t threads, void (*call)(void*, int32_t),
                         void* body) {
    const int32_t n = std::min({threads, m_threads, count});
    if (n <= 1 || t_bodies > 0) {
        const InBodies inBodies;
        for (int32_t i = 0; i < count; ++i) {
            call(body, i);
        }
        return;
    }
    Loop loop(call, body, count);
    for (int32_t k = 1; k < n; ++k) {
        try {
            hire(loop);
        } catch (const std::system_error&) {
            break;
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    loop.run();
    {
        std::unique_lock lock(m_mutex);
        // Every index is handed out: a thread that has not yet taken the loop goes back to the
        // idle ones without being waited for (it may not even have woken).
        for (Worker& w : m_workers) {
            if (w.task == &loop) {
                w.task = nullptr;
                w.nextIdle = m_idle;
                m_idle = &w;
                --loop.hired;
            }
        }
        loop.allEnded.wait(lock, [&] { return loop.hired == 0; });
    }
    if (loop.failure) {
        std::rethrow_exception(loop.failure);
    }
}

void WorkerPool::Stages::Stage::run() noexcept {
    try {
        body();
    } catch (...) {
        failure = std::current_exception();
    }
}

void WorkerPool::Stages::Stage::ended() {
    if (failure && !group.m_failure) {
        group.m_failure = failure;
    }
    if (--group.m_running == 0) {
        group.m_allEnded.notify_all();
    }
}

WorkerPool::Stages::~Stages() {
    std::unique_lock lock(m_pool.m_mutex);
    m_allEnded.wait(lock, [&] { return m_running == 0; });
}

void WorkerPool::Stages::start(std::function<void()> stage) {
    Stage& s = m_stages.emplace_back(*this, std::move(stage));
    {
        std::lock_guard lock(m_pool.m_mutex);
        ++m_running;
    }
    try {
        m_pool.hire(s);
    } catch (...) {
        {
            std::lock_guard lock(m_pool.m_mutex);
            --m_running;
        }
        m_stages.pop_back();
        throw;
    }
}

void WorkerPool::Stages::wait() {
    std::unique_lock lock(m_pool.m_mutex);
    m_allEnded.wait(lock, [&] { return m_running == 0; });
    if (std::exception_ptr failure = std::exchange(m_failure, nullptr)) {
        lock.unlock();
        std::rethrow_exception(failure);
    }
}

double ThreadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

WorkerPool& ModuleWorkerPool() {
    // Never destroyed: its threads sleep until the process ends, and no static destructor waits
    // for them.
    static WorkerPool* const pool = new WorkerPool();
    return *pool;
}

} // namespace hl
