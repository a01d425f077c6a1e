#include "road/PlaneWorkers.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace hl::road {

namespace {

// Whether a band has planes that carry no error rows.
bool hasFreePlanes(const genB::HtBandPlanes& band) {
    for (int32_t i = 0; i < band.Count(); ++i) {
        if (!band.CarriesError(i)) {
            return true;
        }
    }
    return false;
}

// A group's planes as sets of bits, one a plane (chained, started, and pick()'s sets).
constexpr uint32_t planeBit(int32_t plane) {
    return 1u << plane;
}
constexpr bool hasPlane(uint32_t planes, int32_t plane) {
    return (planes & planeBit(plane)) != 0;
}

// A band of another worker's plane waits to be taken over once this many of the plane's bands
// could run: fewer are the plane's own worker's to catch up on, while the rows stay in its cache.
constexpr int32_t kBehindBands = 16;

// A second task joins a chained plane in a wave once this many of its bands could run: with
// fewer, the plane keeps up with the bands coming free, and the two would only wait in turn.
constexpr int32_t kWaveBands = 4;

} // namespace

PlaneWorkers::PlaneWorkers(WorkerPool& pool, int32_t threads) : m_stages(pool) {
    const int32_t n = std::clamp(threads, 1, kMaxWorkers);
    m_workers = std::make_unique<Worker[]>(size_t(n));
    try {
        for (int32_t i = 0; i < n; ++i) {
            m_stages.start([this, i] {
                const double start = ThreadCpuSeconds();
                work(i);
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
    // Before the first band: the planes' workers are those that started.
    std::lock_guard lock(m_mutex);
    m_owners = m_stages.count();
    m_active = m_owners;
}

void PlaneWorkers::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        for (int32_t i = 0; i < m_owners; ++i) {
            m_workers[size_t(i)].wake.notify_one();
        }
    }
    m_stages.wait();
}

PlaneWorkers::~PlaneWorkers() {
    Stop();
}

void PlaneWorkers::Submit(const genB::HtBandPlanes* bands, int32_t count, std::atomic<bool>& done,
                          std::function<void()> after) {
    int32_t planes = 0;
    uint32_t chained = 0;
    int32_t conversions = 0;
    int32_t convertedWithFree = 0; // conversions followed by the band's free planes
    bool stepConverted = false;    // a band the ordered step converted has free planes
    bool waves = true;             // every band with planes may walk in a wave
    for (int32_t b = 0; b < count; ++b) {
        waves = waves && (bands[b].Count() == 0 || bands[b].Waves());
        planes = std::max(planes, bands[b].Count());
        conversions += bands[b].Converts() ? 1 : 0;
        for (int32_t i = 0; i < bands[b].Count(); ++i) {
            chained |= bands[b].CarriesError(i) ? planeBit(i) : 0u;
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
        if (!hasPlane(chained, i)) {
            tasks += stepConverted ? 1 : 0;
            continue;
        }
        for (int32_t b = 0; b < count; ++b) {
            tasks += i < bands[b].Count() ? 1 : 0;
        }
    }
    done = false;
    std::unique_lock lock(m_mutex);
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
    group.waves = waves;
    const int32_t chains = std::popcount(chained);
    m_active = chains > 0 && !waves ? std::min(m_owners, chains + 1) : m_owners;
    // One sleeping worker is woken from here; it hands the group's other tasks out as it starts
    // its own, so that the caller (the page's ordered step) makes one wake-up per group at most.
    handOut(1);
    release(lock);
}

void PlaneWorkers::WaitIdle() {
    std::unique_lock lock(m_mutex);
    m_bandDone.wait(lock, [&] { return m_bands.empty(); });
}

// What one walk of the queue finds for pick(): each chained plane's next band, the first of the
// plane not started in page order, with its group when that has been converted (else the plane
// waits) and how many of the plane's bands could run from there on; the earliest group with a
// conversion to start; the first converted group with a plane to run for the whole group.
struct PlaneWorkers::Scan {
    struct Next {
        Band* group = nullptr;
        int32_t order = 0;   // the group's place in page order
        int32_t waiting = 0; // bands of the plane that could run, from this one on
    };
    Next next[32];
    uint32_t found = 0; // chained planes whose next band has been found
    uint32_t runs = 0;  // those whose bands could run from there on (converted groups)
    Band* convert = nullptr;
    Band* whole = nullptr;
    int32_t wholePlane = -1; // the first of `whole`'s planes to run for the whole group
};

PlaneWorkers::Scan PlaneWorkers::scan() {
    Scan s;
    int32_t order = 0;
    for (Band& b : m_bands) {
        // Every group's next conversion moves on, past the first group with one too.
        if (nextConversion(b) < b.count && s.convert == nullptr) {
            s.convert = &b;
        }
        const bool converted = b.convertLeft == 0;
        if (s.whole == nullptr && converted && b.stepConverted) {
            s.wholePlane = wholePlane(b);
            s.whole = s.wholePlane >= 0 ? &b : nullptr;
        }
        for (int32_t i = 0; i < b.planes; ++i) {
            if (!hasPlane(b.chained, i)) {
                continue;
            }
            const int32_t n = nextBandOf(b, i);
            if (n == b.count) {
                continue;
            }
            if (!hasPlane(s.found, i)) {
                s.found |= planeBit(i);
                s.next[i] = Scan::Next{&b, order, 0};
                s.runs |= converted ? planeBit(i) : 0u;
            }
            if (hasPlane(s.runs, i)) {
                if (converted) {
                    s.next[i].waiting += b.count - n;
                } else {
                    s.runs &= ~planeBit(i); // the bands after an unconverted group wait for it
                }
            }
        }
        ++order;
    }
    return s;
}

int32_t PlaneWorkers::nextConversion(Band& group) {
    while (group.convertNext < group.count && !group.bands[group.convertNext].Converts()) {
        ++group.convertNext;
    }
    return group.convertNext;
}

int32_t PlaneWorkers::nextBandOf(const Band& group, int32_t plane) {
    int32_t n = std::min(group.claim[plane].load(std::memory_order_relaxed), group.count);
    while (n < group.count && plane >= group.bands[n].Count()) {
        ++n; // a band without the plane
    }
    return n;
}

int32_t PlaneWorkers::wholePlane(const Band& group) {
    for (int32_t i = 0; i < group.planes; ++i) {
        if (!hasPlane(group.chained, i) && !hasPlane(group.started, i)) {
            return i;
        }
    }
    return -1;
}

bool PlaneWorkers::runnable(const Scan& s, int32_t plane) const {
    return hasPlane(s.found, plane) && s.next[plane].group->convertLeft == 0 &&
           m_chains[plane].walkers == 0;
}

bool PlaneWorkers::joinable(const Scan& s, int32_t plane) const {
    const int32_t walkers = m_chains[plane].walkers;
    return hasPlane(s.found, plane) && s.next[plane].group->convertLeft == 0 &&
           s.next[plane].group->waves && walkers > 0 && walkers < kWaveWalkers &&
           s.next[plane].waiting >= kWaveBands;
}

bool PlaneWorkers::takeOwnPlane(const Scan& s, int32_t self, Task& task) {
    int32_t best = -1;
    for (int32_t i = 0; i < 32; ++i) {
        if (ownerOf(i) == self && runnable(s, i) &&
            (best < 0 || s.next[i].order < s.next[best].order)) {
            best = i;
        }
    }
    if (best < 0) {
        return false;
    }
    task = start(*s.next[best].group, best);
    return true;
}

bool PlaneWorkers::takeConversion(const Scan& s, Task& task) {
    if (s.convert == nullptr) {
        return false;
    }
    task = Task{s.convert, -1 - s.convert->convertNext++};
    return true;
}

bool PlaneWorkers::takeWholePlane(const Scan& s, Task& task) {
    if (s.whole == nullptr) {
        return false;
    }
    s.whole->started |= planeBit(s.wholePlane);
    task = Task{s.whole, s.wholePlane};
    return true;
}

bool PlaneWorkers::takeBehindPlane(const Scan& s, int32_t self, Task& task) {
    int32_t best = -1;
    for (int32_t i = 0; i < 32; ++i) {
        if (ownerOf(i) == self || !runnable(s, i) || s.next[i].waiting < kBehindBands) {
            continue;
        }
        if (best < 0 || s.next[i].waiting > s.next[best].waiting) {
            best = i;
        }
    }
    if (best < 0) {
        return false;
    }
    task = start(*s.next[best].group, best);
    return true;
}

bool PlaneWorkers::takeWave(const Scan& s, int32_t self, Task& task) {
    int32_t best = -1;
    for (int32_t i = 0; i < 32; ++i) {
        if (!joinable(s, i)) {
            continue;
        }
        auto rank = [&](int32_t k) { return std::pair(ownerOf(k) == self, s.next[k].waiting); };
        if (best < 0 || rank(i) > rank(best)) {
            best = i;
        }
    }
    if (best < 0) {
        return false;
    }
    task = start(*s.next[best].group, best);
    return true;
}

bool PlaneWorkers::pick(Task& task, int32_t self) {
    if (self >= m_active) {
        return false;
    }
    // A conversion comes before the planes of whole groups and of other workers: each lets a
    // group's planes run.
    const Scan s = scan();
    return takeOwnPlane(s, self, task) || takeConversion(s, task) || takeWholePlane(s, task) ||
           takeBehindPlane(s, self, task) || takeWave(s, self, task);
}

void PlaneWorkers::handOut(int32_t most) {
    for (int32_t i = 0; i < m_owners && m_idle > 0 && most > 0; ++i) {
        Worker& w = m_workers[size_t(i)];
        if (w.idle && !w.handed && pick(w.given, i)) {
            w.handed = true;
            --m_idle;
            --most;
            m_toWake |= 1u << i;
        }
    }
}

void PlaneWorkers::release(std::unique_lock<std::mutex>& lock) {
    const uint32_t workers = std::exchange(m_toWake, 0);
    const bool done = std::exchange(m_doneToTell, false);
    lock.unlock();
    for (uint32_t w = workers; w != 0; w &= w - 1) {
        m_workers[size_t(std::countr_zero(w))].wake.notify_one();
    }
    if (done) {
        m_bandDone.notify_all();
    }
}

PlaneWorkers::Task PlaneWorkers::start(Band& group, int32_t plane) {
    Chain& chain = m_chains[plane];
    if (!hasPlane(group.opened, plane)) {
        group.opened |= planeBit(plane);
        // With no task of the plane running, every band of it before the group has ended. Else
        // the group before, which a running task holds (so it is still queued), may still run
        // its last band of the plane, unless it has completed.
        Band* before = chain.walkers > 0 ? chain.group : nullptr;
        if (before != nullptr && before->left > 0) {
            for (int32_t b = before->count; b-- > 0;) {
                if (plane < before->bands[b].Count()) {
                    group.above[plane] = &before->bands[b];
                    group.held[plane] = before;
                    ++before->left; // until the band walking behind it has ended
                    break;
                }
            }
        }
        chain.group = &group;
    }
    ++chain.walkers;
    ++group.left; // the task's own: the group stays until the task has ended
    return Task{&group, plane, 0};
}

void PlaneWorkers::runChained(const Task& task, std::unique_lock<std::mutex>& lock) {
    Band* const group = task.group;
    const int32_t plane = task.plane;
    int32_t ran = 0;
    for (;;) {
        const int32_t b = group->claim[plane].fetch_add(1, std::memory_order_relaxed);
        if (b >= group->count) {
            break;
        }
        const genB::HtBandPlanes& band = group->bands[b];
        if (plane >= band.Count()) {
            continue;
        }
        // The band taken before this one, which has run or runs on another task's worker.
        const genB::HtBandPlanes* above = nullptr;
        Band* held = nullptr;
        int32_t a = b;
        while (a-- > 0 && plane >= group->bands[a].Count()) {
        }
        if (a >= 0) {
            above = &group->bands[a];
        } else {
            above = group->above[plane];
            held = group->held[plane];
        }
        if (group->waves) {
            genB::PlaneWave wave;
            wave.above = above;
            band.Run(plane, wave);
        } else {
            band.Run(plane);
        }
        ++ran;
        if (held != nullptr) {
            lock.lock();
            finish(held, lock);
            release(lock);
        }
    }
    lock.lock();
    --m_chains[plane].walkers;
    finish(group, lock, ran + 1);
}

void PlaneWorkers::finish(Band* group, std::unique_lock<std::mutex>& lock, int32_t tasks) {
    if (group->left == tasks && group->after) {
        // The group's last task: its `after` runs with the group still held (no other task of
        // the group is left).
        const std::function<void()> after = std::exchange(group->after, nullptr);
        release(lock);
        after();
        lock.lock();
    }
    // Only a finished group leaves the queue, and only from its front: the pointer holds until
    // then.
    group->left -= tasks;
    if (group->left == 0) {
        *group->done = true;
        while (!m_bands.empty() && m_bands.front().left == 0) {
            m_bands.pop_front();
        }
        m_doneToTell = true;
    }
}

void PlaneWorkers::work(int32_t self) noexcept {
    Worker& me = m_workers[size_t(self)];
    std::unique_lock lock(m_mutex);
    for (;;) {
        Task task;
        // A task handed over runs even when the workers stop meanwhile: it was started when it
        // was handed over.
        if (!m_stop && !pick(task, self)) {
            // What this worker's last task let run (the band below its band of a plane) goes to
            // the sleeping workers: a plane's own worker sleeps while another runs its band.
            handOut();
            if (m_toWake != 0 || m_doneToTell) {
                release(lock); // before sleeping, and then looks again
                lock.lock();
                continue;
            }
            me.idle = true;
            ++m_idle;
            me.wake.wait(lock, [&] { return me.handed || m_stop; });
            me.idle = false;
            if (!me.handed) {
                --m_idle;
                release(lock);
                return;
            }
            me.handed = false;
            task = me.given;
        }
        if (task.group == nullptr) {
            release(lock);
            return;
        }
        // What this task's start let run (the plane of the band below) goes to the others.
        handOut();
        Band* const group = task.group;
        if (task.plane < 0) {
            const genB::HtBandPlanes& band = group->bands[-1 - task.plane];
            release(lock);
            band.Convert();
            lock.lock();
            if (--group->convertLeft == 0) {
                handOut(); // the group's planes may run
            }
            if (!hasFreePlanes(band)) {
                continue;
            }
            // The band's free planes read the cells just converted, while this core holds them.
            release(lock);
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
            release(lock);
            runChained(task, lock);
            continue;
        }
        release(lock);
        for (int32_t b = 0; b < group->count; ++b) {
            const genB::HtBandPlanes& band = group->bands[b];
            if (!band.Converts() && task.plane < band.Count()) {
                band.Run(task.plane);
            }
        }
        lock.lock();
        finish(group, lock);
    }
}

} // namespace hl::road
