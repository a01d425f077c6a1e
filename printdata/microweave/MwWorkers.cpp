#include "microweave/MwWorkers.h"

#include <exception>
#include <new>
#include <system_error>
#include <utility>

namespace hl::mw {

MwWorkers::MwWorkers(int32_t helpers) {
    for (int32_t i = 0; i < helpers; ++i) {
        // A thread fails to start with system_error, or with bad_alloc for its state; the caller's
        // thread does the work of the helpers that did not start, and those that did are joined.
        try {
            m_threads.emplace_back([this] { help(); });
        } catch (const std::system_error&) {
            break;
        } catch (const std::bad_alloc&) {
            break;
        }
    }
}

MwWorkers::~MwWorkers() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_start.notify_all();
    for (std::thread& t : m_threads) {
        t.join();
    }
}

void MwWorkers::drain(std::unique_lock<std::mutex>& lock) {
    while (m_body != nullptr && m_next < m_count) {
        const int32_t i = m_next++;
        const std::function<void(int32_t)>& body = *m_body;
        ++m_running;
        lock.unlock();
        std::exception_ptr failure;
        try {
            body(i);
        } catch (...) { // handed to the caller of Run, after the bodies already started
            failure = std::current_exception();
        }
        lock.lock();
        --m_running;
        if (failure) {
            if (!m_failure) {
                m_failure = failure;
            }
            m_next = m_count; // no further body starts
        }
    }
    if (m_running == 0 && m_body != nullptr && m_next >= m_count) {
        m_finished.notify_all();
    }
}

void MwWorkers::help() {
    std::unique_lock lock(m_mutex);
    uint64_t seen = 0;
    for (;;) {
        m_start.wait(lock, [&] { return m_stop || (m_call != seen && m_body != nullptr); });
        if (m_stop) {
            return;
        }
        seen = m_call;
        drain(lock);
    }
}

void MwWorkers::Run(int32_t count, const std::function<void(int32_t)>& body) {
    if (m_threads.empty() || count <= 1) {
        for (int32_t i = 0; i < count; ++i) {
            body(i);
        }
        return;
    }
    std::unique_lock lock(m_mutex);
    m_body = &body;
    m_count = count;
    m_next = 0;
    ++m_call;
    m_start.notify_all();
    drain(lock);
    m_finished.wait(lock, [&] { return m_running == 0 && m_next >= m_count; });
    m_body = nullptr;
    if (std::exception_ptr failure = std::exchange(m_failure, nullptr)) {
        lock.unlock();
        std::rethrow_exception(failure);
    }
}

} // namespace hl::mw
