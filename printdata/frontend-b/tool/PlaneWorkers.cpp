#include "frontend-b/tool/PlaneWorkers.h"

#include <algorithm>
#include <ctime>
#include <system_error>

namespace hl::genB {

PlaneWorkers::PlaneWorkers(int32_t threads) {
    const int32_t n = std::max(threads, 1);
    try {
        for (int32_t i = 0; i < n; ++i) {
            m_threads.emplace_back([this] {
                work();
                timespec t{};
                ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
                const double cpu = double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
                for (double v = m_cpu.load(); !m_cpu.compare_exchange_weak(v, v + cpu);) {
                }
            });
        }
    } catch (const std::system_error&) {
        if (m_threads.empty()) {
            throw;
        }
    }
}

void PlaneWorkers::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_work.notify_all();
    for (std::thread& t : m_threads) {
        if (t.joinable()) {
            t.join();
        }
    }
}

PlaneWorkers::~PlaneWorkers() {
    Stop();
}

void PlaneWorkers::Submit(const HtBandPlanes* bands, int32_t count, std::atomic<bool>& done) {
    int32_t planes = 0;
    uint32_t chained = 0;
    int32_t conversions = 0;
    for (int32_t b = 0; b < count; ++b) {
        planes = std::max(planes, bands[b].Count());
        conversions += bands[b].Converts() ? 1 : 0;
        for (int32_t i = 0; i < bands[b].Count(); ++i) {
            chained |= bands[b].CarriesError(i) ? 1u << i : 0u;
        }
    }
    if (planes == 0) {
        {
            std::lock_guard lock(m_mutex);
            done = true;
        }
        m_bandDone.notify_all();
        return;
    }
    done = false;
    {
        std::lock_guard lock(m_mutex);
        m_bands.push_back(Band{bands, count, planes, chained, &done, 0, 0, planes, 0, conversions});
    }
    m_work.notify_all();
}

void PlaneWorkers::WaitIdle() {
    std::unique_lock lock(m_mutex);
    m_bandDone.wait(lock, [&] { return m_bands.empty(); });
}

bool PlaneWorkers::pick(Band*& band, int32_t& plane) {
    // Conversions first: each lets a group's planes run.
    for (Band& b : m_bands) {
        while (b.convertNext < b.count && !b.bands[b.convertNext].Converts()) {
            ++b.convertNext;
        }
        if (b.convertNext < b.count) {
            band = &b;
            plane = -1 - b.convertNext++;
            return true;
        }
    }
    uint32_t blocked = 0; // planes whose error rows an earlier band still works on
    for (Band& b : m_bands) {
        const bool converted = b.convertLeft == 0;
        for (int32_t i = 0; i < b.planes; ++i) {
            const uint32_t bit = 1u << i;
            const bool chained = (b.chained & bit) != 0;
            if (converted && (b.started & bit) == 0 && !(chained && (blocked & bit) != 0)) {
                b.started |= bit;
                band = &b;
                plane = i;
                return true;
            }
            if (chained && (b.finished & bit) == 0) {
                blocked |= bit; // running or waiting here: later bands wait for this one
            }
        }
    }
    return false;
}

void PlaneWorkers::work() {
    std::unique_lock lock(m_mutex);
    Band* band = nullptr;
    int32_t plane = 0;
    for (;;) {
        if (band == nullptr) {
            m_work.wait(lock, [&] { return m_stop || pick(band, plane); });
        }
        if (m_stop) {
            return;
        }
        if (plane < 0) {
            lock.unlock();
            band->bands[-1 - plane].Convert();
            lock.lock();
            if (--band->convertLeft == 0) {
                m_work.notify_all(); // the group's planes may run
            }
            band = nullptr;
            continue;
        }
        const bool chained = (band->chained & (1u << plane)) != 0;
        lock.unlock();
        for (int32_t b = 0; b < band->count; ++b) {
            if (plane < band->bands[b].Count()) {
                band->bands[b].Run(plane);
            }
        }
        lock.lock();
        band->finished |= 1u << plane;
        // The same plane of the next band, when it is queued, stays on this thread (its error
        // rows are in this core's cache, and no other thread has to be woken for it).
        Band* next = nullptr;
        if (chained) {
            for (auto it = m_bands.begin(); it != m_bands.end(); ++it) {
                if (&*it == band) {
                    if (++it != m_bands.end() && plane < it->planes && it->convertLeft == 0 &&
                        (it->started & (1u << plane)) == 0) {
                        next = &*it;
                        next->started |= 1u << plane;
                    }
                    break;
                }
            }
        }
        // Only a finished band leaves the queue, and only from its front: the pointer holds
        // until then.
        if (--band->left == 0) {
            *band->done = true;
            while (!m_bands.empty() && m_bands.front().left == 0) {
                m_bands.pop_front();
            }
            m_bandDone.notify_all();
        }
        band = next;
    }
}

} // namespace hl::genB
