// Helper threads for the microweave engine's parallel steps (UNI_MW_GLOBAL::parallel): a call
// runs body(0) .. body(count - 1) on the helpers and the calling thread and returns when all
// have run.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace hl::mw {

class MwWorkers {
public:
    // Starts up to `helpers` threads (fewer when the system refuses more).
    explicit MwWorkers(int32_t helpers);
    ~MwWorkers();
    MwWorkers(const MwWorkers&) = delete;
    MwWorkers& operator=(const MwWorkers&) = delete;

    // Runs the bodies; the indexes are handed out one at a time. One call at a time. A body that
    // throws stops the handing out; the first exception is rethrown here once the bodies already
    // running have ended.
    void Run(int32_t count, const std::function<void(int32_t)>& body);
    int32_t Helpers() const { return int32_t(m_threads.size()); }

private:
    void help();
    // Takes and runs indexes of the current call until none is left. Under the lock.
    void drain(std::unique_lock<std::mutex>& lock);

    std::mutex m_mutex;
    std::condition_variable m_start;
    std::condition_variable m_finished;
    const std::function<void(int32_t)>* m_body = nullptr;
    int32_t m_count = 0;
    int32_t m_next = 0;
    int32_t m_running = 0; // bodies being run
    uint64_t m_call = 0;
    bool m_stop = false;
    std::exception_ptr m_failure; // of the current call
    std::vector<std::thread> m_threads;
};

} // namespace hl::mw
