#include "road/PlaneWorkers.h"

#include "engine-b/halftone/BandPlanes.h"
#include "engine-b/kernels/BandJobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace hl::road {
using genB::HtBandPlanes;
namespace kern = genB::kern;

namespace {

using std::chrono::microseconds;

// What the workers ran: stand-in conversions and planes that note their band, plane and thread,
// when they started and ended (one count over all of them) and the band a plane walked behind.
// A stand-in that walks behind a band starts once that one has started, and ends once it has
// ended, as a kernel's walk does (HtBandPlanes::Run).
struct Ran {
    int32_t band = 0;
    int32_t plane = 0; // -1: the band's conversion
    std::thread::id thread;
    int64_t start = 0;
    int64_t end = 0;
    int32_t above = -1;
};

struct Record {
    std::mutex mutex;
    std::atomic<int64_t> clock{0};
    std::vector<Ran> ran;
    std::map<const kern::BandJobs*, int32_t> bandOf;
    std::map<const kern::WaveProgress*, int32_t> bandOfWalk;
    microseconds takes[8]{}; // how long each plane runs
    std::vector<int64_t> completed; // per group: when its completion was told (its `after`)
};
Record* g_record = nullptr;

void note(const kern::BandJobs& band, int32_t plane, const kern::EdWave* wave) {
    Record& r = *g_record;
    if (wave != nullptr && wave->above != nullptr) {
        while (wave->above->Load() == INT32_MIN) {
            std::this_thread::yield();
        }
    }
    Ran ran;
    ran.start = r.clock++;
    if (wave != nullptr) {
        wave->own->Publish(0); // started
    }
    if (plane >= 0 && r.takes[plane].count() > 0) {
        std::this_thread::sleep_for(r.takes[plane]);
    }
    ran.end = r.clock++;
    std::lock_guard lock(r.mutex);
    ran.band = r.bandOf.at(&band);
    ran.plane = plane;
    ran.thread = std::this_thread::get_id();
    if (wave != nullptr && wave->above != nullptr) {
        ran.above = r.bandOfWalk.at(wave->above);
    }
    r.ran.push_back(ran);
}

void fakeRun(const kern::BandJobs& band, int32_t job, kern::EdWave* wave) {
    note(band, job, wave);
}

void fakeConvert(kern::BandJobs& band) {
    note(band, -1, nullptr);
}

struct PageShape {
    int32_t threads;
    int32_t planes;
    int32_t chained; // the first planes carry error rows
    bool converts;   // each band's conversion runs on a worker
    int32_t bands;
    int32_t group;     // bands a submission
    bool oneByOne;     // each group completes before the next is submitted
    int32_t slowPlane; // this plane takes a while (-1: none)
    bool waves = false; // the chained planes may walk behind the band above
};

// A page of bands of stand-in planes, run on plane workers.
struct Page {
    Record record;
    std::vector<std::unique_ptr<std::vector<HtBandPlanes>>> groups;

    explicit Page(const PageShape& s) {
        g_record = &record;
        if (s.slowPlane >= 0) {
            record.takes[s.slowPlane] = microseconds(300);
        }
        int32_t b = 0;
        while (b < s.bands) {
            const int32_t n = std::min(s.group, s.bands - b);
            groups.push_back(std::make_unique<std::vector<HtBandPlanes>>(size_t(n)));
            for (HtBandPlanes& band : *groups.back()) {
                kern::BandJobs& jobs = band.Jobs();
                jobs.count = s.planes;
                jobs.error_jobs = s.chained;
                jobs.run = &fakeRun;
                jobs.convert = s.converts ? &fakeConvert : nullptr;
                jobs.waves = s.waves;
                for (kern::WaveProgress& w : jobs.walked) {
                    w.Reset();
                    record.bandOfWalk[&w] = b;
                }
                record.bandOf[&jobs] = b++;
            }
        }
        WorkerPool pool(16);
        PlaneWorkers workers(pool, s.threads);
        std::vector<std::unique_ptr<std::atomic<bool>>> done;
        record.completed.assign(groups.size(), -1);
        for (size_t g = 0; g < groups.size(); ++g) {
            const auto& group = groups[g];
            done.push_back(std::make_unique<std::atomic<bool>>(false));
            Record* r = &record;
            workers.Submit(group->data(), int32_t(group->size()), *done.back(),
                           [r, g] { r->completed[g] = r->clock++; });
            if (s.oneByOne) {
                std::unique_lock lock(workers.Mutex());
                workers.Done().wait(lock, [&] { return done.back()->load(); });
            }
        }
        workers.WaitIdle();
        for (const auto& d : done) {
            EXPECT_TRUE(d->load());
        }
    }
    ~Page() { g_record = nullptr; }

    // What ran of band b's plane (or conversion, -1); fails when it did not run exactly once.
    const Ran* find(int32_t band, int32_t plane) const {
        const Ran* found = nullptr;
        int32_t times = 0;
        for (const Ran& r : record.ran) {
            if (r.band == band && r.plane == plane) {
                found = &r;
                ++times;
            }
        }
        EXPECT_EQ(times, 1) << "band " << band << " plane " << plane;
        return found;
    }
    // The threads that ran plane i.
    std::set<std::thread::id> threadsOf(int32_t plane) const {
        std::set<std::thread::id> threads;
        for (const Ran& r : record.ran) {
            if (r.plane == plane) {
                threads.insert(r.thread);
            }
        }
        return threads;
    }
};

std::string Describe(const PageShape& s) {
    return std::to_string(s.threads) + " threads, " + std::to_string(s.planes) + " planes (" +
           std::to_string(s.chained) + " chained), " +
           (s.converts ? "converted on workers, " : "") + std::to_string(s.bands) +
           " bands in groups of " + std::to_string(s.group) + (s.oneByOne ? " one by one" : "") +
           (s.slowPlane >= 0 ? ", plane " + std::to_string(s.slowPlane) + " slow" : "") +
           (s.waves ? ", in waves" : "");
}

// Every conversion and plane runs once; a band's planes after its conversion; a chained plane's
// band once the band above has ended, never walking behind it.
TEST(PlaneWorkers, RunEveryPlaneOnceAndEachChainedPlaneInPageOrder) {
    const PageShape shapes[] = {
        {1, 8, 3, false, 40, 8, false, -1}, {2, 8, 3, true, 40, 8, false, -1},
        {4, 8, 3, true, 64, 8, false, -1},  {4, 8, 3, false, 64, 8, false, 0},
        {4, 8, 4, false, 64, 8, false, 2},  {6, 4, 2, true, 50, 7, false, 1},
        {4, 8, 8, true, 48, 8, true, 3},    {3, 8, 3, true, 33, 1, false, -1},
    };
    for (const PageShape& s : shapes) {
        SCOPED_TRACE(Describe(s));
        const Page page(s);
        const int32_t tasks = s.planes + (s.converts ? 1 : 0);
        EXPECT_EQ(page.record.ran.size(), size_t(s.bands) * size_t(tasks));
        for (int32_t b = 0; b < s.bands; ++b) {
            const Ran* convert = s.converts ? page.find(b, -1) : nullptr;
            for (int32_t i = 0; i < s.planes; ++i) {
                const Ran* plane = page.find(b, i);
                if (plane == nullptr) {
                    continue;
                }
                if (convert != nullptr) {
                    EXPECT_GT(plane->start, convert->end) << "band " << b << " plane " << i;
                }
                EXPECT_EQ(plane->above, -1) << "band " << b << " plane " << i;
                if (i >= s.chained || b == 0) {
                    continue;
                }
                if (const Ran* above = page.find(b - 1, i)) {
                    EXPECT_GT(plane->start, above->end) << "band " << b << " plane " << i;
                }
            }
        }
    }
}

// A chained plane that keeps up (few of its bands wait at a time) runs on one worker from the
// first band to the last, each on a worker of its own while there are enough, so that its error
// rows stay in one core's cache.
TEST(PlaneWorkers, KeepAPlaneThatKeepsUpOnOneWorker) {
    const PageShape shapes[] = {
        {4, 8, 3, true, 80, 8, true, -1},
        {4, 8, 3, false, 80, 8, true, -1},
        {4, 8, 4, false, 80, 8, true, -1},
        {2, 8, 3, true, 40, 8, true, -1},
    };
    for (const PageShape& s : shapes) {
        SCOPED_TRACE(Describe(s));
        const Page page(s);
        std::set<std::thread::id> all;
        for (int32_t i = 0; i < s.chained; ++i) {
            const std::set<std::thread::id> threads = page.threadsOf(i);
            EXPECT_EQ(threads.size(), 1u) << "plane " << i;
            all.insert(threads.begin(), threads.end());
        }
        EXPECT_EQ(all.size(), size_t(std::min(s.threads, s.chained)));
    }
}

// A chained plane that falls behind while its own worker runs another (many of its bands wait
// while the others' workers have nothing to run) is helped by those workers, each band once the
// band above has ended (the first test checks the order), a group's bands on one worker.
TEST(PlaneWorkers, HelpAPlaneThatFallsBehind) {
    struct Case {
        PageShape shape;
        int32_t behind; // a plane of the worker that runs the slow one
    };
    const Case cases[] = {
        {{2, 8, 3, false, 64, 64, false, 0}, 2},
        {{3, 8, 5, true, 48, 8, false, 0}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.shape));
        const Page page(c.shape);
        const Ran* slow = page.find(0, c.shape.slowPlane);
        ASSERT_NE(slow, nullptr);
        int32_t helped = 0;
        std::map<int32_t, std::vector<const Ran*>> groups; // the behind plane's, by group
        for (const Ran& r : page.record.ran) {
            helped += r.plane == c.behind && r.thread != slow->thread ? 1 : 0;
            if (r.plane == c.behind) {
                groups[r.band / c.shape.group].push_back(&r);
            }
        }
        EXPECT_GT(helped, 0);
        for (auto& [group, ran] : groups) {
            for (size_t i = 1; i < ran.size(); ++i) {
                EXPECT_EQ(ran[i]->thread, ran[0]->thread) << "group " << group;
            }
        }
    }
}

// With chained planes, one worker for each and one more take the tasks, even with a slow plane
// and workers to spare; the spare ones stay asleep.
TEST(PlaneWorkers, UseAWorkerPerChainedPlaneAndOneMore) {
    const PageShape shapes[] = {
        {6, 8, 3, false, 64, 8, false, 0},
        {6, 8, 3, true, 64, 8, false, 1},
        {5, 4, 2, false, 48, 8, false, 0},
    };
    for (const PageShape& s : shapes) {
        SCOPED_TRACE(Describe(s));
        const Page page(s);
        std::set<std::thread::id> all;
        for (const Ran& r : page.record.ran) {
            all.insert(r.thread);
        }
        EXPECT_LE(all.size(), size_t(s.chained + 1));
    }
}

// Bands whose chained planes may walk in a wave: a slow chained plane, with workers that have
// nothing else to run, is walked by two of them at once, each band behind the band above it
// (never another one) while that one runs, or once it has ended; never three of a plane at once;
// and a group whose band a band of the next group walks behind completes only once that walk has
// ended (its rows are still read). Every plane of every band still runs once.
TEST(PlaneWorkers, WalkAPlaneThatFallsBehindInAWaveOnIdleWorkers) {
    const PageShape shapes[] = {
        {4, 8, 1, false, 64, 8, false, 0, true},  {4, 8, 3, true, 64, 8, false, 1, true},
        {6, 4, 2, false, 48, 16, false, 0, true}, {3, 8, 3, false, 40, 1, false, 2, true},
        {4, 8, 2, true, 48, 8, true, 0, true},
    };
    for (const PageShape& s : shapes) {
        SCOPED_TRACE(Describe(s));
        const Page page(s);
        const int32_t tasks = s.planes + (s.converts ? 1 : 0);
        ASSERT_EQ(page.record.ran.size(), size_t(s.bands) * size_t(tasks));
        int32_t behind = 0; // bands of the slow plane that walked behind a running band
        for (int32_t i = 0; i < s.chained; ++i) {
            for (int32_t b = 0; b < s.bands; ++b) {
                const Ran* plane = page.find(b, i);
                if (plane == nullptr) {
                    continue;
                }
                if (s.converts) {
                    const Ran* convert = page.find(b, -1);
                    ASSERT_NE(convert, nullptr);
                    EXPECT_GT(plane->start, convert->end) << "band " << b << " plane " << i;
                }
                if (b == 0) {
                    EXPECT_EQ(plane->above, -1) << "plane " << i;
                    continue;
                }
                const Ran* above = page.find(b - 1, i);
                ASSERT_NE(above, nullptr);
                if (plane->above < 0) {
                    EXPECT_GT(plane->start, above->end) << "band " << b << " plane " << i;
                    continue;
                }
                EXPECT_EQ(plane->above, b - 1) << "band " << b << " plane " << i;
                behind += i == s.slowPlane && plane->start < above->end ? 1 : 0;
                const int32_t groupAbove = (b - 1) / s.group;
                if (groupAbove != b / s.group) {
                    EXPECT_GT(page.record.completed[size_t(groupAbove)], plane->end)
                        << "band " << b << " plane " << i;
                }
            }
            // Never three bands of the plane at once.
            for (const Ran& r : page.record.ran) {
                if (r.plane != i) {
                    continue;
                }
                int32_t running = 0;
                for (const Ran& o : page.record.ran) {
                    running += o.plane == i && o.start <= r.start && r.start < o.end ? 1 : 0;
                }
                EXPECT_LE(running, PlaneWorkers::kWaveWalkers) << "band " << r.band;
            }
        }
        EXPECT_GT(behind, 0);
    }
}

} // namespace
} // namespace hl::road
