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
// fewer as the variable says.
int64_t ThreadCap() {
    int64_t cap = std::min<int64_t>(hl::UsableProcessors(), kThreadsThatHelp);
    if (const char* v = std::getenv(kHalftonePipelineVariable)) {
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

} // namespace

bool HalftonePipelineEnabled() {
    const char* v = std::getenv(kHalftonePipelineVariable);
    return v == nullptr || std::strcmp(v, "0") != 0;
}

int32_t HalftonePlaneThreads() {
    return int32_t(std::clamp<int64_t>(ThreadCap() - 1 - HalftoneOutputHelpers(), 1, 13));
}

int32_t HalftoneSetUpThreads() {
    return HalftonePipelineEnabled() ? int32_t(std::clamp<int64_t>(ThreadCap(), 1, 4)) : 1;
}

int32_t HalftoneOutputHelpers() {
    const int64_t cap = ThreadCap();
    return HalftonePipelineEnabled() ? int32_t(std::clamp<int64_t>(cap / 5, 0, 3)) : 0;
}

BandRunEnd RunBandPipeline(WorkerPool& pool, const BandPipelineShape& shape, BandSource& source,
                           BandSink& sink, HalftoneStageTimes* times) {
    const size_t slotLines = size_t(shape.bandsPerSlot) * size_t(shape.linesPerBand);
    struct Slot {
        std::vector<uint8_t> lines;
        std::vector<genB::HtBandPlanes> planes;
        std::atomic<bool> done{false};
        int32_t bands = 0;
        BandSlot view;
    };
    std::vector<std::unique_ptr<Slot>> slots;
    for (size_t i = 0; i < shape.slots; ++i) {
        auto slot = std::make_unique<Slot>();
        slot->lines.assign(slotLines * shape.lineBytes, 0);
        slot->planes = std::vector<genB::HtBandPlanes>(size_t(shape.bandsPerSlot));
        slot->view.index = i;
        slot->view.lines = slot->lines.data();
        slots.push_back(std::move(slot));
    }

    // The earliest failure in page order.
    std::mutex endMutex;
    BandRunEnd end;
    end.line = INT64_MAX;
    auto fail = [&](BandStop stop, int64_t line, int32_t code, std::exception_ptr thrown) {
        std::lock_guard lock(endMutex);
        if (line < end.line) {
            end = BandRunEnd{stop, line, code, std::move(thrown)};
        }
    };

    // Slots handed from the ordered step to the output.
    std::mutex slotMutex;
    std::condition_variable slotMoved;
    uint64_t submitted = 0, drained = 0;
    bool closed = false, cancelled = false;
    std::atomic<bool> stopReading{false}; // the output or the ordered step cancelled the run
    auto cancel = [&] {
        {
            std::lock_guard lock(slotMutex);
            cancelled = true;
        }
        stopReading = true;
        slotMoved.notify_all();
    };

    HalftoneStageTimes t;
    const SteadyClock clock;
    const auto wallStart = clock.elapsed();
    const double orderedStart = ThreadCpuSeconds();
    // Declared after everything the stages use: a stage that still runs when an exception
    // leaves is waited for before those go, and the output before the workers it waits for.
    std::unique_ptr<PlaneWorkers> workers;
    WorkerPool::Stages stages(pool);
    try {
        workers = std::make_unique<PlaneWorkers>(pool, shape.planeThreads);
        stages.start([&] {
            const StageCpu cpu{t.output};
            for (uint64_t n = 0;; ++n) {
                {
                    std::unique_lock lock(slotMutex);
                    slotMoved.wait(lock, [&] { return cancelled || closed || submitted > n; });
                    if (cancelled || submitted == n) {
                        return; // cancelled, or every slot is out
                    }
                }
                Slot& s = *slots[n % shape.slots];
                {
                    const WaitClock waiting(clock, t.outputWaitsForPlanes);
                    std::unique_lock lock(workers->Mutex());
                    workers->Done().wait(lock, [&] { return s.done.load(); });
                }
                BandSink::Written written;
                try {
                    written = sink.writeSlot(s.view);
                } catch (...) {
                    written = {0, 0, std::current_exception()};
                }
                if (written.failedAt >= 0) {
                    fail(BandStop::Output, s.view.firstLine + written.failedAt, written.code,
                         written.thrown);
                    cancel();
                    return;
                }
                {
                    std::lock_guard lock(slotMutex);
                    ++drained;
                }
                slotMoved.notify_all();
            }
        });
    } catch (...) { // no worker or no output stage (system_error, bad_alloc)
        workers.reset();
        stages.wait();
        throw;
    }

    Slot* slot = nullptr; // the slot being filled
    int64_t lines = 0;    // page lines of the bands stepped so far
    // Hands the slot's bands to the workers and, in page order, to the output.
    auto submit = [&] {
        if (slot == nullptr || slot->bands == 0) {
            return;
        }
        Slot& s = *slot;
        workers->Submit(s.planes.data(), s.bands, s.done, [&sink, &s] { sink.planesDone(s.view); });
        {
            std::lock_guard lock(slotMutex);
            ++submitted;
        }
        slotMoved.notify_all();
        slot = nullptr;
    };
    // The next free slot; false when the run was cancelled.
    auto nextSlot = [&] {
        const WaitClock waiting(clock, t.orderedWaitsForBands);
        std::unique_lock lock(slotMutex);
        slotMoved.wait(lock, [&] { return cancelled || submitted - drained < shape.slots; });
        if (cancelled) {
            return false;
        }
        slot = slots[submitted % shape.slots].get();
        slot->bands = 0;
        slot->view.count = 0;
        slot->view.written = 0;
        slot->view.firstLine = lines;
        return true;
    };
    try {
        while (!stopReading.load(std::memory_order_relaxed)) {
            BandSource::Read read;
            try {
                read = source.readBand();
            } catch (...) {
                read = {0, true, 0, std::current_exception()};
            }
            if (read.failed) {
                fail(BandStop::Read, lines, read.code, read.thrown);
                break; // the bands before it still go out
            }
            read.outputs = std::min(read.outputs, shape.linesPerBand);
            if (read.outputs <= 0 || (slot == nullptr && !nextSlot())) {
                break; // the end of the page, or cancelled by the output
            }
            genB::HtBandPlanes* planes = &slot->planes[size_t(slot->bands)];
            auto step = [&](bool idle) {
                // The band's input lines are read over by the next band's, so its conversion
                // runs in the step, while the core that read the lines still holds them.
                planes->ConvertInOrderedStep(true);
                return source.stepBand(slot->view.lines + size_t(slot->view.count) * shape.lineBytes,
                                       idle, *planes);
            };
            int32_t rc = step(false);
            if (rc == pd::kStatusWaitForPlanes) {
                // The band changes what earlier planes read: they all run first, and the band
                // moves to a slot of its own.
                if (slot->bands > 0) {
                    submit();
                    if (!nextSlot()) {
                        break;
                    }
                    planes = &slot->planes[0];
                }
                workers->WaitIdle();
                rc = step(true);
            }
            // A band whose conversion was still to run would read its input on a worker, after
            // the next band's read has replaced it.
            if (rc == 0 && planes->Converts()) {
                std::fputs("A band's conversion was left to a worker\n", stderr);
                rc = -1;
            }
            if (rc != 0) {
                fail(BandStop::Step, lines, rc, nullptr);
                break;
            }
            ++slot->bands;
            slot->view.written = std::max(slot->view.written, slot->view.count + shape.linesPerBand);
            slot->view.count += read.outputs;
            lines += read.outputs;
            if (slot->bands == shape.bandsPerSlot) {
                submit();
            }
        }
        submit(); // the bands before the end or a failure go out
    } catch (...) {
        fail(BandStop::Step, lines, 0, std::current_exception());
        cancel();
    }
    {
        std::lock_guard lock(slotMutex);
        closed = true;
    }
    slotMoved.notify_all();
    stages.wait();
    t.ordered = ThreadCpuSeconds() - orderedStart;
    t.planeThreads = workers->Threads();
    workers->Stop();
    t.planes = workers->CpuSeconds();
    workers.reset();
    t.wall = std::chrono::duration<double>(clock.elapsed() - wallStart).count();
    if (times != nullptr) {
        *times = t;
    }
    if (end.stop == BandStop::None) {
        end.line = 0;
    }
    return end;
}

} // namespace hl::road
