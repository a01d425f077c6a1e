// The thread and lock layer. Every cross-thread case is ordered by the layer's own events and
// waits, never by sleeping, so the tests neither drag nor flake.

#include "engines/common/SWMThread.h"

#include "foundation/Clock.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>
#include <utility>

namespace hl::engine {
namespace {

// Closes its handle when the test leaves the scope, also after a failed ASSERT. It cannot be
// copied, because two copies would close the same handle twice. Handles declared later are closed
// first.
struct Handle {
    explicit Handle(SWMHandle h) : h(h) {}
    ~Handle() { SWMCloseHandle(h); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    SWMHandle h;
};

// The argument pointer carries a plain number, which comes back as the exit code.
uint32_t returnArgument(void* argument) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(argument));
}

TEST(SWMEvent, ManualResetStaysSignalledUntilReset) {
    // The second argument selects manual reset, the third the starting state: here manual and not
    // signalled.
    Handle e(SWMCreateEvent(nullptr, 1, 0, nullptr));
    ASSERT_NE(e.h, nullptr);
    EXPECT_EQ(SWMIsManualEvent(e.h), 1);
    EXPECT_EQ(SWMWaitForSingleObject(e.h, 0), SWM_WAIT_TIMEOUT);
    EXPECT_EQ(SWMSetEvent(e.h), 1);
    // Waiting twice shows that a successful wait does not use up the signal of a manual event.
    EXPECT_EQ(SWMWaitForSingleObject(e.h, 0), SWM_WAIT_OBJECT_0);
    EXPECT_EQ(SWMWaitForSingleObject(e.h, 0), SWM_WAIT_OBJECT_0);
    EXPECT_EQ(SWMResetEvent(e.h), 1);
    EXPECT_EQ(SWMWaitForSingleObject(e.h, 0), SWM_WAIT_TIMEOUT);
}

TEST(SWMEvent, AutomaticResetIsTakenByOneWait) {
    // Automatic reset and signalled from the start, so the first wait succeeds and takes the
    // signal with it.
    Handle e(SWMCreateEvent(nullptr, 0, 1, nullptr));
    EXPECT_EQ(SWMIsManualEvent(e.h), 0);
    EXPECT_EQ(SWMWaitForSingleObject(e.h, 0), SWM_WAIT_OBJECT_0);
    EXPECT_EQ(SWMWaitForSingleObject(e.h, 0), SWM_WAIT_TIMEOUT);
    // A pulse with nobody waiting leaves nothing behind.
    EXPECT_EQ(SWMPulseEvent(e.h), 1);
    EXPECT_EQ(SWMWaitForSingleObject(e.h, 0), SWM_WAIT_TIMEOUT);
}

// It does not matter which thread is faster: a signal set before the wait begins stays until that
// wait takes it.
TEST(SWMEvent, SetWakesAThreadWaitingWithoutLimit) {
    Handle e(SWMCreateEvent(nullptr, 0, 0, nullptr));
    Handle t(SWMCreateThread(
        nullptr, 0,
        [](void* event) -> uint32_t {
            // The 7 stands for a successful wait, so the exit code cannot be confused with the 0
            // that the test's variable starts from.
            return SWMWaitForSingleObject(event, SWM_INFINITE) == SWM_WAIT_OBJECT_0 ? 7 : 1;
        },
        e.h, 0, nullptr));
    ASSERT_NE(t.h, nullptr);
    SWMSetEvent(e.h);
    EXPECT_EQ(SWMWaitForSingleObject(t.h, SWM_INFINITE), SWM_WAIT_OBJECT_0);
    uint32_t code = 0;
    EXPECT_EQ(SWMGetExitCodeThread(t.h, &code), 1);
    EXPECT_EQ(code, 7u);
}

TEST(SWMEvent, PulseReleasesAWaiterButLeavesTheEventUnsignalled) {
    Handle e(SWMCreateEvent(nullptr, 1, 0, nullptr));
    Handle t(SWMCreateThread(
        nullptr, 0,
        [](void* event) -> uint32_t { return SWMWaitForSingleObject(event, SWM_INFINITE); }, e.h, 0,
        nullptr));
    // Pulse until the waiter has been released: no sleeping, no guessing when it waits.
    while (SWMWaitForSingleObject(t.h, 0) != SWM_WAIT_OBJECT_0) {
        // A single pulse could come before the thread waits and would then be lost, which is why
        // it is repeated until the thread has ended.
        SWMPulseEvent(e.h);
        std::this_thread::yield();
    }
    // The thread returns its wait result, and success is 0; starting from 99 shows that the code
    // was really written.
    uint32_t code = 99;
    SWMGetExitCodeThread(t.h, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(SWMWaitForSingleObject(e.h, 0), SWM_WAIT_TIMEOUT);
}

TEST(SWMEvent, NamedEventLivesUntilItsLastHandleCloses) {
    EXPECT_EQ(SWMOpenEvent(0, 0, "no such event"), nullptr);
    EXPECT_EQ(SWMOpenEvent(0, 0, nullptr), nullptr);
    SWMHandle first = SWMCreateEvent(nullptr, 1, 0, "hl-test-event");
    SWMHandle second = SWMOpenEvent(0, 0, "hl-test-event");
    SWMHandle third = SWMOpenEvent(0, 0, "hl-test-event");
    ASSERT_NE(second, nullptr);
    ASSERT_NE(third, nullptr);
    // Set through one handle and seen through another, which shows that opening by name gives the
    // same event and not a copy.
    SWMSetEvent(second);
    EXPECT_EQ(SWMWaitForSingleObject(third, 0), SWM_WAIT_OBJECT_0) << "one event, three handles";
    EXPECT_EQ(SWMCloseHandle(first), 1);
    EXPECT_EQ(SWMCloseHandle(second), 1);
    // The probe is a handle as well, so the event outlasts the close of the third handle and goes
    // when the probe leaves the scope.
    Handle probe(SWMOpenEvent(0, 0, "hl-test-event"));
    EXPECT_NE(probe.h, nullptr) << "still open through the third handle";
    EXPECT_EQ(SWMCloseHandle(third), 1);
}

// Once both handles are closed, the name no longer leads to an event. The name differs from that
// of the test above to keep the two apart.
TEST(SWMEvent, ReleasedWhenAllHandlesAreClosed) {
    SWMHandle a = SWMCreateEvent(nullptr, 1, 0, "hl-test-event-2");
    SWMHandle b = SWMOpenEvent(0, 0, "hl-test-event-2");
    SWMCloseHandle(a);
    SWMCloseHandle(b);
    EXPECT_EQ(SWMOpenEvent(0, 0, "hl-test-event-2"), nullptr);
}

TEST(SWMSemaphore, CountStaysWithinItsMaximum) {
    // The starting count 5 is above the maximum 2 and is lowered to 2.
    Handle s(SWMCreateSemaphore(nullptr, 5, 2, nullptr));
    ASSERT_NE(s.h, nullptr);
    EXPECT_EQ(SWMWaitForSingleObject(s.h, 0), SWM_WAIT_OBJECT_0);
    int32_t previous = -1;
    // Releasing 0 units changes nothing and reports the current count, so it serves as a way to
    // read it.
    EXPECT_EQ(SWMReleaseSemaphore(s.h, 0, &previous), 1);
    EXPECT_EQ(previous, 1) << "started at the maximum 2, one taken";
    // The count before the call is reported: 1. Adding 3 would give 4, but the maximum holds it at
    // 2, and the call still succeeds.
    EXPECT_EQ(SWMReleaseSemaphore(s.h, 3, &previous), 1);
    EXPECT_EQ(previous, 1);
    EXPECT_EQ(SWMReleaseSemaphore(s.h, 0, &previous), 1);
    EXPECT_EQ(previous, 2) << "releasing 3 from 1 ends at 2";
    // Two waits succeed and the third times out, which confirms the count of 2 independently of
    // the reported numbers.
    EXPECT_EQ(SWMWaitForSingleObject(s.h, 0), SWM_WAIT_OBJECT_0);
    EXPECT_EQ(SWMWaitForSingleObject(s.h, 0), SWM_WAIT_OBJECT_0);
    EXPECT_EQ(SWMWaitForSingleObject(s.h, 0), SWM_WAIT_TIMEOUT);
    EXPECT_EQ(SWMReleaseSemaphore(nullptr, 1, nullptr), 0);
}

// The thread adds 10 to its wait result, so a successful wait gives 10 and cannot be mistaken for
// the variable's starting 0. The unit may be released before or after the thread begins to wait.
TEST(SWMSemaphore, ReleaseLetsABlockedWaiterTakeAUnit) {
    Handle s(SWMCreateSemaphore(nullptr, 0, 1, nullptr));
    Handle t(SWMCreateThread(
        nullptr, 0,
        [](void* sem) -> uint32_t { return SWMWaitForSingleObject(sem, SWM_INFINITE) + 10; }, s.h,
        0, nullptr));
    SWMReleaseSemaphore(s.h, 1, nullptr);
    EXPECT_EQ(SWMWaitForSingleObject(t.h, SWM_INFINITE), SWM_WAIT_OBJECT_0);
    uint32_t code = 0;
    SWMGetExitCodeThread(t.h, &code);
    EXPECT_EQ(code, 10u);
    EXPECT_EQ(SWMWaitForSingleObject(s.h, 0), SWM_WAIT_TIMEOUT) << "the waiter took the unit";
}

TEST(SWMWaitForMultiple, AnyAnswersTheFirstReadyHandleInArrayOrder) {
    Handle a(SWMCreateEvent(nullptr, 1, 0, nullptr));
    Handle b(SWMCreateEvent(nullptr, 1, 1, nullptr));
    Handle c(SWMCreateEvent(nullptr, 1, 1, nullptr));
    // The null entry is passed over but keeps its place in the numbering: b is at index 2 and c at
    // 3. Both are ready, and the lower index is answered.
    const SWMHandle handles[] = {a.h, nullptr, b.h, c.h};
    EXPECT_EQ(SWMWaitForMultipleObjects(4, handles, 0, 0), 2);
    SWMResetEvent(b.h);
    SWMResetEvent(c.h);
    // With nothing signalled the null entry must not count as ready, so the wait times out.
    EXPECT_EQ(SWMWaitForMultipleObjects(4, handles, 0, 0), SWM_WAIT_TIMEOUT);
    EXPECT_EQ(SWMWaitForMultipleObjects(4, nullptr, 0, 0), 1);
}

TEST(SWMWaitForMultiple, AnyWithoutLimitWakesWhenAnotherThreadSignals) {
    Handle go(SWMCreateEvent(nullptr, 0, 0, nullptr));
    Handle a(SWMCreateEvent(nullptr, 0, 0, nullptr));
    Handle b(SWMCreateSemaphore(nullptr, 0, 1, nullptr));
    // The struct lives on this test's stack and the thread reads it through a pointer, so the test
    // must not return before the thread has ended; the last wait sees to that.
    struct Args {
        SWMHandle go, b;
    } args{go.h, b.h};
    Handle t(SWMCreateThread(
        nullptr, 0,
        [](void* p) -> uint32_t {
            auto* a = static_cast<Args*>(p);
            SWMWaitForSingleObject(a->go, SWM_INFINITE);
            return SWMReleaseSemaphore(a->b, 1, nullptr);
        },
        &args, 0, nullptr));
    // The thread is let go just before the wait. The release may fall before or during it, and
    // both ways must give index 1, the semaphore.
    SWMSetEvent(go.h);
    const SWMHandle handles[] = {a.h, b.h};
    EXPECT_EQ(SWMWaitForMultipleObjects(2, handles, 0, SWM_INFINITE), 1);
    SWMWaitForSingleObject(t.h, SWM_INFINITE);
}

// The third argument 1 asks for all handles at once. A successful wait takes the event's signal
// and the semaphore's one unit together.
TEST(SWMWaitForMultiple, AllNeedsEveryHandle) {
    Handle a(SWMCreateEvent(nullptr, 0, 1, nullptr));
    Handle b(SWMCreateSemaphore(nullptr, 1, 1, nullptr));
    const SWMHandle handles[] = {a.h, b.h};
    EXPECT_EQ(SWMWaitForMultipleObjects(2, handles, 1, SWM_INFINITE), SWM_WAIT_OBJECT_0);
    EXPECT_EQ(SWMWaitForSingleObject(a.h, 0), SWM_WAIT_TIMEOUT) << "both were acquired";
    EXPECT_EQ(SWMWaitForSingleObject(b.h, 0), SWM_WAIT_TIMEOUT);
    // Now the event alone is ready and the semaphore is still at 0, so a wait for all must time
    // out.
    SWMSetEvent(a.h);
    EXPECT_EQ(SWMWaitForMultipleObjects(2, handles, 1, 0), SWM_WAIT_TIMEOUT);
}

TEST(SWMThread, SuspendedThreadRunsAfterResume) {
    uint32_t id = 0;
    // Created suspended, so the checks before the resume meet a thread that surely has not
    // finished.
    Handle t(SWMCreateThread(nullptr, 0, returnArgument, reinterpret_cast<void*>(42),
                             SWM_CREATE_SUSPENDED, &id));
    ASSERT_NE(t.h, nullptr);
    EXPECT_GT(id, 0u);
    uint32_t code = 0;
    // For a thread that has not ended the call answers 0 but still fills in the code with
    // SWM_STILL_ACTIVE. Callers need the return value to tell this from a real exit code.
    EXPECT_EQ(SWMGetExitCodeThread(t.h, &code), 0);
    EXPECT_EQ(code, SWM_STILL_ACTIVE);
    EXPECT_EQ(SWMWaitForSingleObject(t.h, 0), SWM_WAIT_TIMEOUT);
    SWMResumeThread(t.h);
    EXPECT_EQ(SWMWaitForSingleObject(t.h, SWM_INFINITE), SWM_WAIT_OBJECT_0);
    EXPECT_EQ(SWMWaitForSingleObject(t.h, 0), SWM_WAIT_OBJECT_0) << "ended stays ended";
    EXPECT_EQ(SWMGetExitCodeThread(t.h, &code), 1);
    EXPECT_EQ(code, 42u);
    // Without a procedure no thread is made.
    EXPECT_EQ(SWMCreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    // The thread has ended, so this 0 comes from the missing output pointer.
    EXPECT_EQ(SWMGetExitCodeThread(t.h, nullptr), 0);
}

TEST(SWMThread, IdsAndExitFromInside) {
    // Filled in by the thread and read by the test after waiting for its end, so the fields need
    // no lock.
    struct Seen {
        uint32_t selfId = 0;
        SWMHandle selfHandle = nullptr;
    } seen;
    uint32_t id = 0;
    Handle t(SWMCreateThread(
        nullptr, 0,
        [](void* p) -> uint32_t {
            auto* s = static_cast<Seen*>(p);
            s->selfId = SWM_GetThreadSelfID();
            s->selfHandle = SWMGetThreadSelfHandle();
            // The exit call supplies the code 5 and does not come back, so the procedure has no
            // return statement.
            SWMExitThread(5);
        },
        &seen, SWM_CREATE_SUSPENDED, &id));
    SWMResumeThread(t.h);
    ASSERT_EQ(SWMWaitForSingleObject(t.h, SWM_INFINITE), SWM_WAIT_OBJECT_0);
    EXPECT_EQ(seen.selfId, id);
    EXPECT_EQ(seen.selfHandle, t.h);
    uint32_t code = 0;
    EXPECT_EQ(SWMGetExitCodeThread(t.h, &code), 1);
    EXPECT_EQ(code, 5u);
    // 0 is the answer for a thread the layer did not create. Ids of created threads are above it.
    EXPECT_EQ(SWM_GetThreadSelfID(), 0u) << "this thread is not registered";
}

// A thread that is not created suspended may run before its creator returns: it still finds its
// own handle from its first instruction on (many threads, so that an early start is likely).
TEST(SWMThread, AThreadStartedAtOnceSeesItsOwnHandle) {
    for (int i = 0; i < 200; ++i) {
        // Belongs to this round of the loop; the wait below keeps it alive until the thread has
        // written to it.
        SWMHandle seen = nullptr;
        Handle t(SWMCreateThread(
            nullptr, 0,
            [](void* p) -> uint32_t {
                *static_cast<SWMHandle*>(p) = SWMGetThreadSelfHandle();
                return 0;
            },
            &seen, 0, nullptr));
        ASSERT_EQ(SWMWaitForSingleObject(t.h, SWM_INFINITE), SWM_WAIT_OBJECT_0);
        ASSERT_EQ(seen, t.h) << "thread " << i;
    }
}

// What a thread's procedure sees of its end when it is ended from a function it called.
struct Ending {
    // The flags are atomic because the ending thread writes them while they belong to the test.
    std::atomic<bool> destroyed{false};
    std::atomic<bool> stillActiveThen{false}; // its handle answered SWM_STILL_ACTIVE then
    std::atomic<bool> returned{false};        // the exit call came back
};

// A local object of the thread, destroyed on its way out.
struct Local {
    explicit Local(Ending& e) : e(e) {}
    ~Local() {
        uint32_t code = 0;
        // Asked from inside the destructor: the thread must still count as running while its local
        // objects are being destroyed. Otherwise a waiter could go on before they are gone.
        e.stillActiveThen =
            SWMGetExitCodeThread(SWMGetThreadSelfHandle(), &code) == 0 && code == SWM_STILL_ACTIVE;
        e.destroyed = true;
    }
    Ending& e;
};

// The exit is called from a nested function. It must unwind the procedure, so the local object is
// destroyed, the line behind the call is not reached, and the exit code is 9 instead of the 1
// returned at the end.
TEST(SWMThread, AnExitFromDeeperDownEndsTheThreadAfterItsObjects) {
    Ending ending;
    Handle t(SWMCreateThread(
        nullptr, 0,
        [](void* p) -> uint32_t {
            auto& e = *static_cast<Ending*>(p);
            const Local local(e);
            [] { SWM_endthreadex(9); }();
            e.returned = true;
            return 1;
        },
        &ending, 0, nullptr));
    ASSERT_EQ(SWMWaitForSingleObject(t.h, SWM_INFINITE), SWM_WAIT_OBJECT_0);
    uint32_t code = 0;
    EXPECT_EQ(SWMGetExitCodeThread(t.h, &code), 1);
    EXPECT_EQ(code, 9u);
    EXPECT_TRUE(ending.destroyed);
    EXPECT_TRUE(ending.stillActiveThen);
    EXPECT_FALSE(ending.returned);
}

TEST(SWMMutex, HeldElsewhereTimesOutAndCannotBeReleasedByAnother) {
    Handle m(SWMCreateMutex(nullptr, 1, "hl-test-mutex"));
    Handle holding(SWMCreateEvent(nullptr, 1, 0, nullptr));
    Handle done(SWMCreateEvent(nullptr, 1, 0, nullptr));
    // Two events order the threads: holding tells the test that the mutex is taken, and done lets
    // the thread give it back.
    struct Args {
        SWMHandle m, holding, done;
    } args{m.h, holding.h, done.h};
    Handle t(SWMCreateThread(
        nullptr, 0,
        [](void* p) -> uint32_t {
            auto* a = static_cast<Args*>(p);
            SWMWaitForSingleObject(a->m, SWM_INFINITE);
            SWMSetEvent(a->holding);
            SWMWaitForSingleObject(a->done, SWM_INFINITE);
            return SWMReleaseMutex(a->m);
        },
        &args, 0, nullptr));
    // Without this wait the test could take the mutex itself, and the expected timeout would
    // depend on chance.
    SWMWaitForSingleObject(holding.h, SWM_INFINITE);
    EXPECT_EQ(SWMWaitForSingleObject(m.h, 5), SWM_WAIT_TIMEOUT);
    EXPECT_EQ(SWMReleaseMutex(m.h), 0) << "only the holder releases";
    // The thread has to be let go and waited for before the mutex is tried again. Its exit code is
    // the result of its own release, 1 for success.
    SWMSetEvent(done.h);
    SWMWaitForSingleObject(t.h, SWM_INFINITE);
    uint32_t released = 0;
    SWMGetExitCodeThread(t.h, &released);
    EXPECT_EQ(released, 1u);
    EXPECT_EQ(SWMWaitForSingleObject(m.h, 0), SWM_WAIT_OBJECT_0);
    EXPECT_EQ(SWMReleaseMutex(m.h), 1);
    EXPECT_EQ(SWMReleaseMutex(nullptr), 0);
}

// Each entry needs its own leave: two waits by the same thread succeed, two leaves answer 1 and
// the third answers 0.
TEST(SWMCriticalSection, Recursive) {
    SWMHandle slot = nullptr;
    // The handle is both returned and stored in the slot. It is one handle, so it is closed once,
    // by the wrapper.
    Handle cs(SWMInitializeCriticalSection(&slot));
    ASSERT_EQ(cs.h, slot);
    EXPECT_EQ(SWMWaitForSingleObject(cs.h, 0), SWM_WAIT_OBJECT_0);
    EXPECT_EQ(SWMWaitForSingleObject(cs.h, 0), SWM_WAIT_OBJECT_0);
    EXPECT_EQ(SWMLeaveCriticalSection(cs.h), 1);
    EXPECT_EQ(SWMLeaveCriticalSection(cs.h), 1);
    EXPECT_EQ(SWMLeaveCriticalSection(cs.h), 0) << "not held any more";
}

TEST(SWMHandles, ClosedOrUnknownHandlesAreRefused) {
    // Created signalled, so a wait that still reached the event after the close would answer 0;
    // the refusal answers 1, which is not a timeout either.
    SWMHandle e = SWMCreateEvent(nullptr, 1, 1, nullptr);
    EXPECT_EQ(SWMHandleKind(e), static_cast<uint32_t>(SWMKind::Event));
    EXPECT_EQ(SWMCloseHandle(e), 1);
    // A second close is refused with 0 and not treated as success.
    EXPECT_EQ(SWMCloseHandle(e), 0);
    EXPECT_EQ(SWMWaitForSingleObject(e, 0), 1);
    EXPECT_EQ(SWMSetEvent(e), 0);
    EXPECT_EQ(SWMWaitForSingleObject(nullptr, 0), 1);
    EXPECT_EQ(SWMCloseHandle(nullptr), 0);
}

TEST(SWMBeginThread, RunsAndClosesItself) {
    // Static because the procedure captures nothing and its one argument is already used for the
    // event.
    static std::atomic<int> ran{0};
    Handle done(SWMCreateEvent(nullptr, 1, 0, nullptr));
    const intptr_t h = SWM_beginthread(
        [](void* event) {
            // The flag is set before the event, so the test finds it set once its wait is over.
            ran = 1;
            SWMSetEvent(event);
        },
        0, done.h);
    ASSERT_NE(h, SWM_BEGINTHREAD_FAILED);
    SWMWaitForSingleObject(done.h, SWM_INFINITE);
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(SWM_beginthread(nullptr, 0, nullptr), SWM_BEGINTHREAD_FAILED);
}

TEST(SWMBeginThread, EndThreadFromInsideEndsItAfterItsObjects) {
    // Static, so the procedure reaches it without a capture and it outlives the thread, whatever
    // the test does.
    static Ending ending;
    const intptr_t h = SWM_beginthread(
        [](void*) {
            {
                // The inner block puts the object between the exit call and the end of the
                // procedure: it must be destroyed, yet the line behind the block must not run.
                const Local local(ending);
                SWM_endthread();
            }
            ending.returned = true;
        },
        0, nullptr);
    ASSERT_NE(h, SWM_BEGINTHREAD_FAILED);
    // Ended, or already gone with its handle.
    const int32_t waited = SWMWaitForSingleObject(reinterpret_cast<SWMHandle>(h), SWM_INFINITE);
    // Such a thread closes its own handle. If it was faster than this call, the wait is refused
    // with 1, which also means that it has ended.
    EXPECT_TRUE(waited == SWM_WAIT_OBJECT_0 || waited == 1) << waited;
    EXPECT_TRUE(ending.destroyed);
    EXPECT_FALSE(ending.returned);
}

// A detached thread may still hold a handle's object while the process exits, and let it go
// after the static objects made after it are destroyed. The child process makes the gate below
// before its first call of the layer, so the gate is destroyed after anything static the layer
// made, and it waits there until the thread's wait has timed out and let its event go.
TEST(SWMBeginThreadDeathTest, AThreadStillWaitingAtExitLetsItsEventGoSafely) {
    // In this style the child runs the test program anew, so it does not inherit what earlier
    // tests have already set up in the layer.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child must end with code 0. It gives 2 when the thread could not be started, and a crash
    // while static objects are destroyed would not count as that exit either.
    EXPECT_EXIT(
        {
            static std::atomic<bool> waiting{false};
            static std::atomic<bool> finished{false};
            struct Gate {
                // Runs during exit and holds it up until the thread has finished its wait.
                ~Gate() {
                    while (!finished) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                    // The thread's own close of its handle after its procedure.
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            };
            static Gate gate;
            SWMHandle event = SWMCreateEvent(nullptr, 1, 0, nullptr);
            const intptr_t h = SWM_beginthread(
                [](void* e) {
                    waiting = true;
                    // The limit of 300 ms has to outlast the 50 ms pause before the exit, so that
                    // the process begins to exit while this wait is still going on.
                    SWMWaitForSingleObject(e, 300);
                    finished = true;
                },
                0, event);
            while (h != SWM_BEGINTHREAD_FAILED && !waiting) {
                // Polls so that the exit does not start before the thread runs; when the thread
                // could not be started the loop ends at once.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50)); // into its wait
            std::exit(h == SWM_BEGINTHREAD_FAILED ? 2 : 0);
        },
        testing::ExitedWithCode(0), "");
}

// A block of size 0 is a real block that can be measured, grown and freed. After growing, just the
// new pointer is freed, as the old one has been given up.
TEST(SWMMemory, SizeHeader) {
    void* empty = SWMmalloc(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SWMmsize(empty), 0u);
    void* grown = SWMrealloc(empty, 12);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(SWMmsize(grown), 12u);
    SWMfree(grown);
    // Null counts as size 0, and freeing it below is allowed.
    EXPECT_EQ(SWMmsize(nullptr), 0u);
    auto* cleared = static_cast<unsigned char*>(SWMmallocClear(64));
    ASSERT_NE(cleared, nullptr);
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(cleared[i], 0);
    }
    SWMfree(cleared);
    SWMfree(nullptr);
}

TEST(SWMMemory, BlocksKeepThePlatformsAlignment) {
    // Sizes below, at and above the usual alignment, including odd ones. Growing each a
    // thousandfold makes it likely that the block moves, so the new address is checked too.
    for (size_t size : {1u, 3u, 16u, 100u}) {
        void* block = SWMmalloc(size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u) << size;
        void* moved = SWMrealloc(block, size * 1000);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(moved) % alignof(std::max_align_t), 0u) << size;
        SWMfree(moved);
    }
}

TEST(SWMTime, TicksAndSleepsFollowTheClockGiven) {
    // Milliseconds of whole ticks (1000/60 each, rounded down).
    const std::pair<std::chrono::milliseconds, uint64_t> cases[] = {
        {std::chrono::milliseconds(0), 0},       {std::chrono::milliseconds(16), 0},
        {std::chrono::milliseconds(17), 16},     {std::chrono::milliseconds(1000), 1000},
        {std::chrono::milliseconds(1017), 1016}, {std::chrono::hours(30), 108'000'000},
    };
    // Traced for 17 ms: 17 * 60 / 1000 is one whole tick, and one tick is 16.67 ms, answered as
    // 16. For 16 ms no tick is complete yet, hence 0. 1017 ms makes 61 ticks, or 1016.
    for (const auto& [elapsed, ms] : cases) {
        const ManualClock clock;
        clock.advance(elapsed);
        EXPECT_EQ(SWMTickCount(clock), ms) << elapsed.count();
    }
    const ManualClock clock;
    // The sleep moves the given clock on by itself, so the test takes no real time. 250 ms is
    // exactly 15 ticks, so here both readings agree.
    SWMSleep(250, clock);
    EXPECT_EQ(clock.milliseconds(), 250u);
    EXPECT_EQ(SWMTickCount(clock), 250u);
}

TEST(SWMTime, TickCountMovesForward) {
    const uint64_t a = SWMTickCount();
    const uint64_t b = SWMTickCount();
    // Equal values are allowed, because both calls can fall into the same tick.
    EXPECT_LE(a, b);
    EXPECT_EQ(SWM_CommonInit(), 0);
    // The global lock must be free to take after the common initialisation, and it is given back
    // at once.
    SWMGlobalSyncLock();
    SWMGlobalSyncUnlock();
}

} // namespace
} // namespace hl::engine
