#include "road/BandPipeline.h"

#include "common/Status.h"
#include "foundation/Clock.h"
#include "foundation/Portability.h"
#include "road/PlaneWorkers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace hl::road {

namespace {

// The threads that help the loop. The page's pace is set by the ordered step, by its
// error-diffused planes, each a chain of bands that the ordered step feeds, and by the output,
// which takes the bands in page order. Four plane workers keep three diffused planes walking
// while the ordered step, the output and its helper run; more only add wake-ups and bands moved
// between cores.
constexpr int64_t kThreadsThatHelp = 6;

// The threads the loop may use: those that help, within the processors the job may run on, or
// fewer as the variable's value `v` (null: none) says.
int64_t ThreadCap(const char* v) {
    int64_t cap = std::min<int64_t>(hl::UsableProcessors(), kThreadsThatHelp);
    if (v != nullptr) {
        char* end = nullptr;
        const long n = std::strtol(v, &end, 10);
        if (end != v && *end == 0 && n >= 2) {
            cap = std::min<int64_t>(cap, n);
        }
    }
    return cap;
}

// Adds the time of a wait to `sum`, in seconds.
class WaitClock {
public:
    WaitClock(const SteadyClock& clock, double& sum)
        : m_clock(clock), m_sum(sum), m_start(clock.elapsed()) {}
    ~WaitClock() { m_sum += std::chrono::duration<double>(m_clock.elapsed() - m_start).count(); }

private:
    const SteadyClock& m_clock;
    double& m_sum;
    std::chrono::nanoseconds m_start;
};

// A stage's CPU time, into `to`: the rise of its pool thread's clock, which ran other work
// before.
struct StageCpu {
    double& to;
    const double start = ThreadCpuSeconds();
    ~StageCpu() { to = ThreadCpuSeconds() - start; }
};

// One slot: a group of bands' output lines and their planes, handed over together.
struct Slot {
    std::vector<uint8_t> lines;
    std::vector<genB::HtBandPlanes> planes;
    std::atomic<bool> done{false};
    int32_t bands = 0;
    BandSlot view;
};

// The slot set-up: the run's slots, their lines cleared.
std::vector<std::unique_ptr<Slot>> MakeSlots(const BandPipelineShape& shape) {
    const size_t slotLines = size_t(shape.bandsPerSlot) * size_t(shape.linesPerBand);
    std::vector<std::unique_ptr<Slot>> slots;
    for (size_t i = 0; i < shape.slots; ++i) {
        auto slot = std::make_unique<Slot>();
        slot->lines.assign(slotLines * shape.lineBytes, 0);
        slot->planes = std::vector<genB::HtBandPlanes>(size_t(shape.bandsPerSlot));
        slot->view.index = i;
        slot->view.lines = slot->lines.data();
        slots.push_back(std::move(slot));
    }
    return slots;
}

// The failure order: of the stages' failures, the earliest in page order is the run's end.
class EarliestFailure {
public:
    EarliestFailure() { m_end.line = INT64_MAX; }
    void fail(BandStop stop, int64_t line, int32_t code, std::exception_ptr thrown) {
        std::lock_guard lock(m_mutex);
        if (line < m_end.line) {
            m_end = BandRunEnd{stop, line, code, std::move(thrown)};
        }
    }
    // The run's end, once no stage runs.
    BandRunEnd end() {
        if (m_end.stop == BandStop::None) {
            m_end.line = 0;
        }
        return std::move(m_end);
    }

private:
    std::mutex m_mutex;
    BandRunEnd m_end;
};

// The ring: slots handed from the ordered step to the output in page order, `slots` of them in
// flight at most. Either side may cancel the run; the ordered step closes it after its last slot.
class SlotRing {
public:
    explicit SlotRing(size_t slots) : m_slots(slots) {}

    // The output's side: waits until slot number n is handed over; false when the run was
    // cancelled or closed with every slot out.
    bool waitHanded(uint64_t n) {
        std::unique_lock lock(m_mutex);
        m_moved.wait(lock, [&] { return m_cancelled || m_closed || m_submitted > n; });
        return !m_cancelled && m_submitted != n;
    }
    // The output has written its oldest slot: the slot is free again.
    void drained() {
        {
            std::lock_guard lock(m_mutex);
            ++m_drained;
        }
        m_moved.notify_all();
    }

    // The ordered step's side: waits for a free slot and calls take(number of the slot) under
    // the ring's lock; false when the run was cancelled.
    template <typename Take>
    bool waitFree(Take&& take) {
        std::unique_lock lock(m_mutex);
        m_moved.wait(lock, [&] { return m_cancelled || m_submitted - m_drained < m_slots; });
        if (m_cancelled) {
            return false;
        }
        take(m_submitted);
        return true;
    }
    // The slot being filled goes to the output.
    void handed() {
        {
            std::lock_guard lock(m_mutex);
            ++m_submitted;
        }
        m_moved.notify_all();
    }
    void close() {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_moved.notify_all();
    }
    void cancel() {
        {
            std::lock_guard lock(m_mutex);
            m_cancelled = true;
        }
        m_stopReading = true;
        m_moved.notify_all();
    }
    // The output or the ordered step cancelled the run: the ordered step reads no further band.
    bool stopReading() const { return m_stopReading.load(std::memory_order_relaxed); }

private:
    const size_t m_slots;
    std::mutex m_mutex;
    std::condition_variable m_moved;
    uint64_t m_submitted = 0, m_drained = 0;
    bool m_closed = false, m_cancelled = false;
    std::atomic<bool> m_stopReading{false};
};

// One run of the pipeline: its slots, the failure order and the ring, the plane workers and the
// output stage.
class BandRun {
public:
    BandRun(WorkerPool& pool, const BandPipelineShape& shape, BandSource& source, BandSink& sink)
        : m_shape(shape), m_source(source), m_sink(sink), m_slots(MakeSlots(shape)),
          m_ring(shape.slots), m_wallStart(m_clock.elapsed()), m_orderedStart(ThreadCpuSeconds()),
          m_stages(pool), m_pool(pool) {}

    // The thread start: the plane workers and the output stage. Throws when either cannot be
    // had (system_error, bad_alloc), once nothing runs.
    void startStages() {
        try {
            m_workers = std::make_unique<PlaneWorkers>(m_pool, m_shape.planeThreads);
            m_stages.start([this] { output(); });
        } catch (...) {
            m_workers.reset();
            m_stages.wait();
            throw;
        }
    }

    // The ordered step on the calling thread, band after band, until the end of the page, a
    // failure or a cancel; the bands before it go out.
    void stepPage() {
        try {
            stepBands();
            submit(); // the bands before the end or a failure go out
        } catch (...) {
            m_failures.fail(BandStop::Step, m_lines, 0, std::current_exception());
            m_ring.cancel();
        }
    }

    // Closes the ring, waits for the stages and gives the run's end.
    BandRunEnd finish(HalftoneStageTimes* times) {
        m_ring.close();
        m_stages.wait();
        m_times.ordered = ThreadCpuSeconds() - m_orderedStart;
        m_times.planeThreads = m_workers->Threads();
        m_workers->Stop();
        m_times.planes = m_workers->CpuSeconds();
        m_workers.reset();
        m_times.wall = std::chrono::duration<double>(m_clock.elapsed() - m_wallStart).count();
        if (times != nullptr) {
            *times = m_times;
        }
        return m_failures.end();
    }

private:
    // The output stage: each slot in page order, once its planes have run.
    void output() {
        const StageCpu cpu{m_times.output};
        for (uint64_t n = 0;; ++n) {
            if (!m_ring.waitHanded(n)) {
                return; // cancelled, or every slot is out
            }
            Slot& s = *m_slots[n % m_shape.slots];
            {
                const WaitClock waiting(m_clock, m_times.outputWaitsForPlanes);
                std::unique_lock lock(m_workers->Mutex());
                m_workers->Done().wait(lock, [&] { return s.done.load(); });
            }
            BandSink::Written written;
            try {
                written = m_sink.writeSlot(s.view);
            } catch (...) {
                written = {0, 0, std::current_exception()};
            }
            if (written.failedAt >= 0) {
                m_failures.fail(BandStop::Output, s.view.firstLine + written.failedAt,
                                written.code, written.thrown);
                m_ring.cancel();
                return;
            }
            m_ring.drained();
        }
    }

    // Hands the slot's bands to the workers and, in page order, to the output.
    void submit() {
        if (m_slot == nullptr || m_slot->bands == 0) {
            return;
        }
        Slot& s = *m_slot;
        BandSink& sink = m_sink;
        m_workers->Submit(s.planes.data(), s.bands, s.done, [&sink, &s] { sink.planesDone(s.view); });
        m_ring.handed();
        m_slot = nullptr;
    }

    // The next free slot; false when the run was cancelled.
    bool nextSlot() {
        const WaitClock waiting(m_clock, m_times.orderedWaitsForBands);
        return m_ring.waitFree([&](uint64_t number) {
            m_slot = m_slots[number % m_shape.slots].get();
            m_slot->bands = 0;
            m_slot->view.count = 0;
            m_slot->view.written = 0;
            m_slot->view.firstLine = m_lines;
        });
    }

    void stepBands() {
        const BandPipelineShape& shape = m_shape;
        while (!m_ring.stopReading()) {
            BandSource::Read read;
            try {
                read = m_source.readBand();
            } catch (...) {
                read = {0, true, 0, std::current_exception()};
            }
            if (read.failed) {
                m_failures.fail(BandStop::Read, m_lines, read.code, read.thrown);
                return; // the bands before it still go out
            }
            read.outputs = std::min(read.outputs, shape.linesPerBand);
            if (read.outputs <= 0 || (m_slot == nullptr && !nextSlot())) {
                return; // the end of the page, or cancelled by the output
            }
            genB::HtBandPlanes* planes = &m_slot->planes[size_t(m_slot->bands)];
            auto step = [&](bool idle) {
                // The band's input lines are read over by the next band's, so its conversion
                // runs in the step, while the core that read the lines still holds them.
                planes->ConvertInOrderedStep(true);
                return m_source.stepBand(
                    m_slot->view.lines + size_t(m_slot->view.count) * shape.lineBytes, idle,
                    *planes);
            };
            int32_t rc = step(false);
            if (rc == pd::kStatusWaitForPlanes) {
                // The band changes what earlier planes read: they all run first, and the band
                // moves to a slot of its own.
                if (m_slot->bands > 0) {
                    submit();
                    if (!nextSlot()) {
                        return;
                    }
                    planes = &m_slot->planes[0];
                }
                m_workers->WaitIdle();
                rc = step(true);
            }
            // A band whose conversion was still to run would read its input on a worker, after
            // the next band's read has replaced it.
            if (rc == 0 && planes->Converts()) {
                std::fputs("A band's conversion was left to a worker\n", stderr);
                rc = -1;
            }
            if (rc != 0) {
                m_failures.fail(BandStop::Step, m_lines, rc, nullptr);
                return;
            }
            ++m_slot->bands;
            m_slot->view.written =
                std::max(m_slot->view.written, m_slot->view.count + shape.linesPerBand);
            m_slot->view.count += read.outputs;
            m_lines += read.outputs;
            if (m_slot->bands == shape.bandsPerSlot) {
                submit();
            }
        }
    }

    const BandPipelineShape& m_shape;
    BandSource& m_source;
    BandSink& m_sink;
    std::vector<std::unique_ptr<Slot>> m_slots;
    EarliestFailure m_failures;
    SlotRing m_ring;
    HalftoneStageTimes m_times;
    const SteadyClock m_clock;
    const std::chrono::nanoseconds m_wallStart;
    const double m_orderedStart;
    Slot* m_slot = nullptr; // the slot being filled
    int64_t m_lines = 0;    // page lines of the bands stepped so far
    // Declared after everything the stages use: a stage that still runs when an exception
    // leaves is waited for before those go, and the output before the workers it waits for.
    std::unique_ptr<PlaneWorkers> m_workers;
    WorkerPool::Stages m_stages;
    WorkerPool& m_pool;
};

} // namespace

HalftoneThreads ReadHalftoneThreads() {
    const char* v = std::getenv(kHalftonePipelineVariable);
    const int64_t cap = ThreadCap(v);
    HalftoneThreads t;
    t.pipelined = v == nullptr || std::strcmp(v, "0") != 0;
    t.outputHelpers = t.pipelined ? int32_t(std::clamp<int64_t>(cap / 5, 0, 3)) : 0;
    t.planeThreads = int32_t(std::clamp<int64_t>(cap - 1 - t.outputHelpers, 1, 13));
    t.setUpThreads = t.pipelined ? int32_t(std::clamp<int64_t>(cap, 1, 4)) : 1;
    t.writeStages = t.pipelined ? int32_t(std::clamp<int64_t>(cap / 2, 1, 3)) : 1;
    return t;
}

bool HalftonePipelineEnabled() {
    return ReadHalftoneThreads().pipelined;
}

int32_t HalftonePlaneThreads() {
    return ReadHalftoneThreads().planeThreads;
}

int32_t HalftoneSetUpThreads() {
    return ReadHalftoneThreads().setUpThreads;
}

int32_t HalftoneOutputHelpers() {
    return ReadHalftoneThreads().outputHelpers;
}

// The run in its steps: the slot set-up (BandRun's slots), the thread start, the ordered step
// feeding the ring, and the run's end by the failure order.
BandRunEnd RunBandPipeline(WorkerPool& pool, const BandPipelineShape& shape, BandSource& source,
                           BandSink& sink, HalftoneStageTimes* times) {
    BandRun run(pool, shape, source, sink);
    run.startStages();
    run.stepPage();
    return run.finish(times);
}

} // namespace hl::road
