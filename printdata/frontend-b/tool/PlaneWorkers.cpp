#include "frontend-b/tool/PlaneWorkers.h"

#include <algorithm>
#include <utility>

namespace hl::genB {

namespace {

// Whether a band has planes that carry no error rows.
bool hasFreePlanes(const HtBandPlanes& band) {
    for (int32_t i = 0; i < band.Count(); ++i) {
        if (!band.CarriesError(i)) {
            return true;
        }
    }
    return false;
}

} // namespace

PlaneWorkers::PlaneWorkers(WorkerPool& pool, int32_t threads) : m_stages(pool) {
    const int32_t n = std::max(threads, 1);
    try {
        for (int32_t i = 0; i < n; ++i) {
            m_stages.start([this] {
                const double start = ThreadCpuSeconds();
                work();
                const double cpu = ThreadCpuSeconds() - start;
                for (double v = m_cpu.load(); !m_cpu.compare_exchange_weak(v, v + cpu);) {
                }
            });
        }
    } catch (...) { // system_error, or bad_alloc for a thread's state
        if (m_stages.count() == 0) {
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
    m_stages.wait();
}

PlaneWorkers::~PlaneWorkers() {
    Stop();
}

void PlaneWorkers::Submit(const HtBandPlanes* bands, int32_t count, std::atomic<bool>& done,
                          std::function<void()> after) {
    int32_t planes = 0;
    uint32_t chained = 0;
    int32_t conversions = 0;
    int32_t convertedWithFree = 0; // conversions followed by the band's free planes
    bool stepConverted = false;    // a band the ordered step converted has free planes
    for (int32_t b = 0; b < count; ++b) {
        planes = std::max(planes, bands[b].Count());
        conversions += bands[b].Converts() ? 1 : 0;
        for (int32_t i = 0; i < bands[b].Count(); ++i) {
            chained |= bands[b].CarriesError(i) ? 1u << i : 0u;
        }
        if (hasFreePlanes(bands[b])) {
            convertedWithFree += bands[b].Converts() ? 1 : 0;
            stepConverted = stepConverted || !bands[b].Converts();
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
    // A plane that carries error rows is a task per band that has it, any other one task (for
    // the bands the ordered step converted); a conversion followed by free planes one more.
    int32_t tasks = convertedWithFree;
    for (int32_t i = 0; i < planes; ++i) {
        if ((chained & (1u << i)) == 0) {
            tasks += stepConverted ? 1 : 0;
            continue;
        }
        for (int32_t b = 0; b < count; ++b) {
            tasks += i < bands[b].Count() ? 1 : 0;
        }
    }
    done = false;
    {
        std::lock_guard lock(m_mutex);
        Band& group = m_bands.emplace_back();
        group.bands = bands;
        group.count = count;
        group.planes = planes;
        group.chained = chained;
        group.done = &done;
        group.after = std::move(after);
        group.left = tasks;
        group.convertLeft = conversions;
        group.stepConverted = stepConverted;
    }
    m_work.notify_all();
}

void PlaneWorkers::WaitIdle() {
    std::unique_lock lock(m_mutex);
    m_bandDone.wait(lock, [&] { return m_bands.empty(); });
}

bool PlaneWorkers::pick(Task& task, int32_t same) {
    // Conversions first: each lets a group's planes run.
    for (Band& b : m_bands) {
        while (b.convertNext < b.count && !b.bands[b.convertNext].Converts()) {
            ++b.convertNext;
        }
        if (b.convertNext < b.count) {
            task = Task{&b, -1 - b.convertNext++};
            return true;
        }
    }
    // Then group by group in page order: a band of a chained plane (they make the page's longest
    // path) that need not walk behind another (its plane of the band above has ended), else a
    // plane of the whole group. A band that would walk behind the band above (and may wait for
    // it) only when there is nothing else, the earliest one. A thread whose band of a chained
    // plane has just ended first looks for the next band of that plane, whose error rows are in
    // its core's cache.
    enum Pass { kSame, kFree, kBehind };
    for (const Pass pass : {kSame, kFree, kBehind}) {
        if (pass == kSame && same < 0) {
            continue;
        }
        uint32_t blocked = 0; // chained planes of which an earlier band has not started
        for (Band& b : m_bands) {
            const bool converted = b.convertLeft == 0;
            int32_t whole = -1; // the group's first plane to run for the whole group
            for (int32_t i = 0; i < b.planes; ++i) {
                const uint32_t bit = 1u << i;
                if ((b.chained & bit) == 0) {
                    if (whole < 0 && pass == kFree && converted && b.stepConverted &&
                        (b.started & bit) == 0) {
                        whole = i;
                    }
                    continue;
                }
                int32_t& next = b.next[i];
                while (next < b.count && i >= b.bands[next].Count()) {
                    ++next; // a band without the plane
                }
                if (next == b.count) {
                    continue;
                }
                if (converted && (blocked & bit) == 0) {
                    const bool behind =
                        m_walks[i].group != nullptr && b.bands[next].CarriesError(i);
                    if (pass == (behind ? kBehind : kFree) ||
                        (pass == kSame && i == same && !behind)) {
                        task = start(b, i);
                        return true;
                    }
                }
                blocked |= bit;
            }
            if (whole >= 0) {
                b.started |= 1u << whole;
                task = Task{&b, whole};
                return true;
            }
        }
    }
    return false;
}

PlaneWorkers::Task PlaneWorkers::start(Band& group, int32_t plane) {
    Task task{&group, plane, group.next[plane]++};
    if (group.bands[task.band].CarriesError(plane)) {
        // Behind the band above while it runs, which holds its group until then.
        Walk& above = m_walks[plane];
        if (above.group != nullptr) {
            task.above = &above.group->bands[above.band];
            task.held = above.group;
            ++task.held->left;
        }
        above = Walk{&group, task.band};
    }
    return task;
}

void PlaneWorkers::finish(Band* group, std::unique_lock<std::mutex>& lock) {
    if (group->left == 1 && group->after) {
        // The group's last task: its `after` runs with the group still held (no other task of
        // the group is left, and no band walks behind one of its bands any more).
        const std::function<void()> after = std::exchange(group->after, nullptr);
        lock.unlock();
        after();
        lock.lock();
    }
    // Only a finished group leaves the queue, and only from its front: the pointer holds until
    // then.
    if (--group->left == 0) {
        *group->done = true;
        while (!m_bands.empty() && m_bands.front().left == 0) {
            m_bands.pop_front();
        }
        m_bandDone.notify_all();
    }
}

void PlaneWorkers::work() noexcept {
    std::unique_lock lock(m_mutex);
    int32_t same = -1; // the chained plane of the band that has just ended
    for (;;) {
        Task task;
        // A task picked runs even when the workers stop meanwhile: a plane of the band below
        // may already walk behind it.
        m_work.wait(lock, [&] { return m_stop || pick(task, same); });
        same = -1;
        if (task.group == nullptr) {
            return;
        }
        Band* const group = task.group;
        if (task.plane < 0) {
            const HtBandPlanes& band = group->bands[-1 - task.plane];
            lock.unlock();
            band.Convert();
            lock.lock();
            if (--group->convertLeft == 0) {
                m_work.notify_all(); // the group's planes may run
            }
            if (!hasFreePlanes(band)) {
                continue;
            }
            // The band's free planes read the cells just converted, while this core holds them.
            lock.unlock();
            for (int32_t i = 0; i < band.Count(); ++i) {
                if (!band.CarriesError(i)) {
                    band.Run(i);
                }
            }
            lock.lock();
            finish(group, lock);
            continue;
        }
        if (task.band >= 0) {
            m_work.notify_one(); // the plane of the band below may start
            lock.unlock();
            PlaneWave wave;
            wave.above = task.above;
            group->bands[task.band].Run(task.plane, wave);
            lock.lock();
            Walk& walk = m_walks[task.plane];
            if (walk.group == group && walk.band == task.band) {
                walk = Walk{}; // the band below need not wait for this one
            }
            if (task.held != nullptr) {
                finish(task.held, lock);
            }
            same = task.plane;
        } else {
            lock.unlock();
            for (int32_t b = 0; b < group->count; ++b) {
                const HtBandPlanes& band = group->bands[b];
                if (!band.Converts() && task.plane < band.Count()) {
                    band.Run(task.plane);
                }
            }
            lock.lock();
        }
        finish(group, lock);
    }
}

} // namespace hl::genB
