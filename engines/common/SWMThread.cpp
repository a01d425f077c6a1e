/*
 * Offers threads, mutexes, critical sections, events and semaphores through opaque Win32-like
 * handles, built on the C++ standard library and pthread_exit, and adds an allocator that
 * remembers block sizes. A create call puts an object into the handle table; later calls look it
 * up, hold a shared reference while they work, and wait through its virtual wait. Closing removes
 * the table entry, and the object goes with its last reference. A change that can end a wait is
 * made under the object's own mutex, wakes that object's waiters, and is then announced for waits
 * on several handles. Where a list lock and a record lock are both needed, the list lock comes
 * first; the reverse order could deadlock.
 */
#include "SWMThread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace hl::engine {

namespace {

using Steady = std::chrono::steady_clock;
constexpr size_t kMaxName = 255;

// Null becomes the empty name, and a longer name is cut to 255 bytes, so two names that differ
// only after that point compare equal.
std::string nameOf(const char* name) {
    if (name == nullptr) {
        return {};
    }
    return std::string(name, strnlen(name, kMaxName));
}

// A time limit: none for SWM_INFINITE.
struct Deadline {
    // The end point is fixed once, at construction, so spurious wake-ups and repeated waits on one
    // Deadline do not extend the limit.
    explicit Deadline(uint32_t timeoutMs)
        : infinite(timeoutMs == SWM_INFINITE),
          at(Steady::now() + std::chrono::milliseconds(infinite ? 0 : timeoutMs)) {}
    // The predicate is tested before sleeping, so a time-out of 0 acts as a try: it succeeds at
    // once if the condition already holds and fails otherwise.
    template <class Lock, class Pred>
    bool wait(std::condition_variable& cv, Lock& lock, Pred pred) const {
        if (infinite) {
            cv.wait(lock, pred);
            return true;
        }
        return cv.wait_until(lock, at, pred);
    }
    // Hands the rest of a shared limit to a single object's wait. Parts of a millisecond are
    // dropped and a passed limit gives 0, never a wrapped negative number.
    uint32_t remainingMs() const {
        if (infinite) {
            return SWM_INFINITE;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(at - Steady::now());
        return left.count() > 0 ? static_cast<uint32_t>(left.count()) : 0;
    }
    bool infinite;
    Steady::time_point at;
};

// The layer's process-wide records (the change generation, the handle table, the thread and
// event lists and their locks) are made once and never destroyed: a thread started with
// SWM_beginthread runs detached and may still signal, close or end after main has returned,
// when static objects are already gone.
//
// Every state change that may let a wait succeed bumps this generation, so a wait for any of
// several handles sleeps until something changed instead of polling.
struct Changes {
    std::mutex mutex;
    std::condition_variable cv;
    uint64_t generation = 0;
};
Changes& changes() {
    static auto* c = new Changes;
    return *c;
}
// Call this after the state change itself. A waiter that sees the new generation polls its handles
// at once, and would go back to sleep if the state were still the old one.
void announceChange() {
    Changes& c = changes();
    {
        std::lock_guard lock(c.mutex);
        ++c.generation;
    }
    c.cv.notify_all();
}

struct Object {
    explicit Object(SWMKind k) : kind(k) {}
    virtual ~Object() = default;
    // A successful wait also takes what it waited for, such as a lock, one semaphore count or an
    // automatic-reset signal, so it must not be used as a mere query.
    virtual int32_t wait(uint32_t timeoutMs) = 0;
    const SWMKind kind;
};

// The open handles. Handle values are serial numbers, never reused, so a stale handle can never
// reach a newer object.
struct HandleTable {
    std::mutex mutex;
    std::unordered_map<uintptr_t, std::shared_ptr<Object>> objects;
    uintptr_t last = 0;
};
HandleTable& table() {
    static auto* t = new HandleTable;
    return *t;
}
std::mutex& closeMutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::mutex& globalSyncMutex() {
    static auto* m = new std::mutex;
    return *m;
}

// The counter is raised before use, so the first handle is 1 and a valid handle is not null.
SWMHandle addHandle(std::shared_ptr<Object> object) {
    HandleTable& t = table();
    std::lock_guard lock(t.mutex);
    const uintptr_t id = ++t.last;
    t.objects.emplace(id, std::move(object));
    return reinterpret_cast<SWMHandle>(id);
}

// Returns a shared reference, so the object stays alive for the caller even if another thread
// closes the handle right after the table lock is released.
std::shared_ptr<Object> lookup(SWMHandle handle) {
    if (handle == nullptr) {
        return nullptr;
    }
    HandleTable& t = table();
    std::lock_guard lock(t.mutex);
    const auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

template <class T>
std::shared_ptr<T> lookupAs(SWMHandle handle, SWMKind kind) {
    auto object = lookup(handle);
    // The kind must be compared before the static cast, which checks nothing itself. It also
    // separates mutexes from critical sections, which share the class LockObject.
    if (!object || object->kind != kind) {
        return nullptr;
    }
    return std::static_pointer_cast<T>(object);
}

// ---- Threads ----

struct ThreadState {
    std::mutex mutex;
    std::condition_variable cv;
    SWMThreadProc start = nullptr;
    void* argument = nullptr;
    // The new thread itself waits on this flag before it calls start; the operating system thread
    // is already running by then.
    bool suspended = false;
    uint32_t id = 0;
    uint32_t exitCode = 0;
    bool ended = false;
    std::thread::id native;
    SWMHandle handle = nullptr;
};

struct ThreadList {
    std::mutex mutex;
    std::vector<std::shared_ptr<ThreadState>> records;
    uint32_t lastId = 0;
};
ThreadList& threadList() {
    static auto* l = new ThreadList;
    return *l;
}

// The result and the flag change under one lock, so whoever sees ended also sees the final exit
// code. The lock is released before the wake-ups.
void markEnded(ThreadState& s, uint32_t code) {
    {
        std::lock_guard lock(s.mutex);
        s.exitCode = code;
        s.suspended = false;
        s.ended = true;
    }
    s.cv.notify_all();
    announceChange();
}

void removeRecord(const ThreadState* s) {
    ThreadList& l = threadList();
    std::lock_guard lock(l.mutex);
    std::erase_if(l.records, [s](const auto& r) { return r.get() == s; });
}

std::shared_ptr<ThreadState> selfRecord() {
    ThreadList& l = threadList();
    std::lock_guard lock(l.mutex);
    const auto self = std::this_thread::get_id();
    for (const auto& r : l.records) {
        std::lock_guard rl(r->mutex);
        // Ended records are skipped because the system may give a finished thread's id to a new
        // one, which would then be taken for the old thread.
        if (!r->ended && r->native == self) {
            return r;
        }
    }
    return nullptr;
}

// The handle side of a thread. What the running thread needs sits in the separately shared
// ThreadState, so closing the handle neither stops the thread nor pulls its state away.
struct ThreadObject : Object {
    ThreadObject() : Object(SWMKind::Thread) {}
    ~ThreadObject() override {
        // The state is still null if its allocation failed during creation; the search then
        // matches no record.
        removeRecord(state.get());
        std::lock_guard lock(joinMutex);
        if (thread.joinable()) {
            thread.detach(); // the thread keeps its own reference to its state
        }
    }
    int32_t wait(uint32_t timeoutMs) override {
        if (timeoutMs != SWM_INFINITE && timeoutMs > 0x7FFFFFFFu) {
            return SWM_WAIT_TIMEOUT; // a negative time-out other than "without limit"
        }
        {
            std::unique_lock lock(state->mutex);
            if (!Deadline(timeoutMs).wait(state->cv, lock, [&] { return state->ended; })) {
                return SWM_WAIT_TIMEOUT;
            }
        }
        // Only an unlimited wait joins, since a join could outlast a given time limit. joinMutex
        // lets just one of several waiters do it, and a thread waiting on its own handle must not
        // join itself.
        if (timeoutMs == SWM_INFINITE) {
            std::lock_guard lock(joinMutex);
            if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) {
                thread.join();
            }
        }
        return SWM_WAIT_OBJECT_0;
    }
    std::shared_ptr<ThreadState> state;
    std::mutex joinMutex;
    std::thread thread;
};

// A layer thread's start while it runs, with the code it ends with. It marks the record ended
// when the start returns, and when SWMExitThread ends the thread from deeper down: pthread_exit
// destroys the thread's objects on its way out, this one last.
struct RunningStart {
    explicit RunningStart(ThreadState& s) : state(s) { t_running = this; }
    ~RunningStart() {
        // Cleared first, so that nothing running later on this thread can reach the dying object
        // through the pointer.
        t_running = nullptr;
        markEnded(state, code);
    }
    RunningStart(const RunningStart&) = delete;
    RunningStart& operator=(const RunningStart&) = delete;

    ThreadState& state;
    uint32_t code = 0;
    static thread_local RunningStart* t_running;
};
thread_local RunningStart* RunningStart::t_running = nullptr;

// The body of a created thread. It records its own id, holds until it is resumed and its handle is
// published, and then runs start inside a RunningStart, whose destructor reports the end and the
// code.
void runThread(const std::shared_ptr<ThreadState>& s) {
    {
        std::unique_lock lock(s->mutex);
        s->native = std::this_thread::get_id();
        // The creator publishes the handle after the thread exists: wait for it, so that the
        // thread's own SWMGetThreadSelfHandle never answers null.
        s->cv.wait(lock, [&] { return !s->suspended && s->handle != nullptr; });
    }
    RunningStart running(*s);
    running.code = s->start(s->argument);
}

// Numbers start at 1, which leaves 0 free as the answer of SWM_GetThreadSelfID for a thread
// without a record.
uint32_t registerRecord(const std::shared_ptr<ThreadState>& s) {
    ThreadList& l = threadList();
    std::lock_guard lock(l.mutex);
    s->id = ++l.lastId;
    l.records.push_back(s);
    return s->id;
}

// ---- Begin-threads ----

struct BeginState {
    std::mutex mutex;
    std::condition_variable cv;
    bool ended = false;
};

struct BeginThreadObject : Object {
    BeginThreadObject() : Object(SWMKind::BeginThread) {}
    int32_t wait(uint32_t) override {
        std::unique_lock lock(state->mutex);
        // The state is shared with the running thread rather than owned by this object, so the
        // thread can still report its end after the handle has been closed.
        state->cv.wait(lock, [&] { return state->ended; });
        return SWM_WAIT_OBJECT_0;
    }
    std::shared_ptr<BeginState> state = std::make_shared<BeginState>();
};

// ---- Mutexes and critical sections ----

struct LockObject : Object {
    // Ownership is kept in depth and owner, and the inner mutex is held only to change them. That
    // allows time-limited waits and an ownership test on release, which a bare std::mutex does not
    // offer.
    LockObject(SWMKind k, bool recursiveLock) : Object(k), recursive(recursiveLock) {}
    int32_t wait(uint32_t timeoutMs) override {
        const auto self = std::this_thread::get_id();
        std::unique_lock lock(mutex);
        // A critical section's owner enters again by counting up. A mutex is created with
        // recursive false, so its owner takes the path below like other threads.
        if (recursive && depth > 0 && owner == self) {
            ++depth;
            return SWM_WAIT_OBJECT_0;
        }
        if (!Deadline(timeoutMs).wait(cv, lock, [&] { return depth == 0; })) {
            return SWM_WAIT_TIMEOUT;
        }
        depth = 1;
        owner = self;
        return SWM_WAIT_OBJECT_0;
    }
    // Answers 0 when the lock is free or another thread owns it. Each entry needs its own release:
    // from depth 2 the first call goes to 1 and wakes nobody, the second goes to 0 and lets one
    // waiter in.
    int32_t release() {
        {
            std::lock_guard lock(mutex);
            if (depth == 0 || owner != std::this_thread::get_id()) {
                return 0;
            }
            if (--depth > 0) {
                return 1;
            }
        }
        cv.notify_one();
        announceChange();
        return 1;
    }
    const bool recursive;
    std::mutex mutex;
    std::condition_variable cv;
    uint32_t depth = 0;
    std::thread::id owner;
    std::string name;
};

// ---- Events ----

enum class EventAction : int32_t { None = 0, Set = 1, Pulse = 2 };

// The state of one event, which several handles can share after SWMOpenEvent. The references field
// counts those EventObjects, and the record leaves the list when it drops to 0.
struct EventRecord {
    std::mutex mutex;
    std::condition_variable cv;
    bool manualReset = false;
    bool initialState = false;
    int32_t references = 1;
    bool signalled = false;
    EventAction lastAction = EventAction::None;
    uint64_t pulses = 0;      // manual reset: every waiter that saw an older count wakes
    uint32_t pulseTokens = 0; // automatic reset: one waiter takes the token
    // A pulse of an automatic-reset event leaves a token only while this is above 0; without that
    // test a pulse nobody waited for would release a later waiter.
    uint32_t waiters = 0;
    std::string name;
};

struct EventList {
    std::mutex mutex;
    std::vector<std::shared_ptr<EventRecord>> records;
};
EventList& eventList() {
    static auto* l = new EventList;
    return *l;
}

struct EventObject : Object {
    explicit EventObject(std::shared_ptr<EventRecord> r)
        : Object(SWMKind::Event), record(std::move(r)) {}
    ~EventObject() override {
        EventList& l = eventList();
        std::lock_guard listLock(l.mutex);
        std::lock_guard lock(record->mutex);
        // The list lock is already held, so SWMOpenEvent cannot find the record and add a
        // reference between the count reaching 0 and the removal.
        if (--record->references == 0) {
            std::erase(l.records, record);
        }
    }
    int32_t wait(uint32_t timeoutMs) override {
        EventRecord& e = *record;
        std::unique_lock lock(e.mutex);
        if (e.signalled) {
            if (!e.manualReset) {
                e.signalled = false;
            }
            return SWM_WAIT_OBJECT_0;
        }
        // Taken under the lock before sleeping: a waiter that saw 4 wakes once a pulse has made it
        // 5, although the event is not signalled, and a waiter arriving later sees 5 and is not
        // released by that pulse.
        const uint64_t pulsesSeen = e.pulses;
        ++e.waiters;
        const bool woken = Deadline(timeoutMs).wait(e.cv, lock, [&] {
            return e.signalled || (e.manualReset ? e.pulses != pulsesSeen : e.pulseTokens > 0);
        });
        --e.waiters;
        if (!woken) {
            return SWM_WAIT_TIMEOUT;
        }
        // A set signal is used up in preference to a pulse token. For a manual-reset event neither
        // is consumed, so its other waiters pass as well.
        if (e.signalled) {
            if (!e.manualReset) {
                e.signalled = false;
            }
        } else if (!e.manualReset) {
            --e.pulseTokens; // a pulse changes nothing else
        }
        return SWM_WAIT_OBJECT_0;
    }
    std::shared_ptr<EventRecord> record;
};

// ---- Semaphores ----

struct SemaphoreObject : Object {
    SemaphoreObject() : Object(SWMKind::Semaphore) {}
    int32_t wait(uint32_t timeoutMs) override {
        std::unique_lock lock(mutex);
        if (!Deadline(timeoutMs).wait(cv, lock, [&] { return count > 0; })) {
            return SWM_WAIT_TIMEOUT;
        }
        // The test and the decrement happen under the same lock, so two waiters cannot take the
        // last count and it never falls below 0.
        --count;
        return SWM_WAIT_OBJECT_0;
    }
    std::mutex mutex;
    std::condition_variable cv;
    int32_t count = 0;
    int32_t maximum = 0;
    std::string name;
};

} // namespace

// ---- Threads ----

SWMHandle SWMCreateThread(void*, size_t, SWMThreadProc start, void* argument,
                          uint32_t creationFlags, uint32_t* threadId) {
    if (start == nullptr) {
        return nullptr;
    }
    try {
        auto object = std::make_shared<ThreadObject>();
        auto state = std::make_shared<ThreadState>();
        state->start = start;
        state->argument = argument;
        state->suspended = (creationFlags & SWM_CREATE_SUSPENDED) != 0;
        object->state = state;
        // Registered before the thread exists, so that a thread able to run already has its id and
        // can be found by selfRecord.
        const uint32_t id = registerRecord(state);
        try {
            object->thread = std::thread(runThread, state);
        } catch (...) {
            removeRecord(state.get());
            return nullptr;
        }
        {
            std::lock_guard lock(state->mutex);
            // The new thread writes the same id itself. Setting it here too makes the record
            // complete even if that thread has not been scheduled yet.
            state->native = object->thread.get_id();
        }
        SWMHandle handle = addHandle(object);
        {
            std::lock_guard lock(state->mutex);
            // Publishing the handle is what lets runThread go on, so the notification below is
            // needed for threads that were not created suspended as well.
            state->handle = handle;
        }
        state->cv.notify_all();
        if (threadId != nullptr) {
            *threadId = id;
        }
        return handle;
    } catch (...) {
        return nullptr;
    }
}

SWMHandle SWM_beginthreadex(void* security, size_t stackSize, SWMThreadProc start, void* argument,
                            uint32_t creationFlags, uint32_t* threadId) {
    return SWMCreateThread(security, stackSize, start, argument, creationFlags, threadId);
}

void SWMResumeThread(SWMHandle thread) {
    auto t = lookupAs<ThreadObject>(thread, SWMKind::Thread);
    if (!t) {
        return;
    }
    {
        std::lock_guard lock(t->state->mutex);
        t->state->suspended = false;
    }
    t->state->cv.notify_all();
}

// Answers 1 only for an ended thread. For a running one it stores SWM_STILL_ACTIVE and answers 0;
// for a handle of another kind, code is left untouched.
int32_t SWMGetExitCodeThread(SWMHandle thread, uint32_t* code) {
    auto t = lookupAs<ThreadObject>(thread, SWMKind::Thread);
    if (!t || code == nullptr) {
        return 0;
    }
    std::lock_guard lock(t->state->mutex);
    if (!t->state->ended) {
        *code = SWM_STILL_ACTIVE;
        return 0;
    }
    *code = t->state->exitCode;
    return 1;
}

// A thread started by SWMCreateThread only leaves its code here, and RunningStart marks it ended
// during the exit. A thread registered through SWM_ThreadInit has no RunningStart, so its record
// is marked directly.
void SWMExitThread(uint32_t code) {
    if (RunningStart* running = RunningStart::t_running) {
        running->code = code; // marked ended once the thread's objects are gone
    } else if (auto record = selfRecord()) {
        markEnded(*record, code);
    }
    pthread_exit(nullptr);
}

void SWM_endthreadex(uint32_t code) {
    SWMExitThread(code);
}

uint32_t SWM_GetThreadSelfID() {
    auto r = selfRecord();
    if (!r) {
        return 0;
    }
    std::lock_guard lock(r->mutex);
    return r->id;
}

SWMHandle SWMGetThreadSelfHandle() {
    auto r = selfRecord();
    if (!r) {
        return nullptr;
    }
    std::lock_guard lock(r->mutex);
    return r->handle;
}

// Gives the calling thread, which this layer did not start, a record and a handle so that the self
// queries work for it. Its ThreadObject holds no std::thread, so there is nothing to join or
// detach.
int32_t SWM_ThreadInit() {
    try {
        auto object = std::make_shared<ThreadObject>();
        auto state = std::make_shared<ThreadState>();
        state->native = std::this_thread::get_id();
        object->state = state;
        registerRecord(state);
        SWMHandle handle = addHandle(object);
        std::lock_guard lock(state->mutex);
        state->handle = handle;
        return 0;
    } catch (...) {
        return -1;
    }
}

intptr_t SWM_beginthread(SWMBeginThreadProc start, size_t, void* argument) {
    if (start == nullptr) {
        return SWM_BEGINTHREAD_FAILED;
    }
    try {
        auto object = std::make_shared<BeginThreadObject>();
        auto state = object->state;
        // The handle must exist before the thread starts, because the thread closes it itself when
        // it ends. If the thread cannot be started, the handler below closes it instead.
        SWMHandle handle = addHandle(object);
        try {
            std::thread([start, argument, state, handle] {
                // When start returns, and when SWM_endthread ends the thread from inside it.
                struct Ending {
                    ~Ending() {
                        {
                            std::lock_guard lock(state.mutex);
                            // The end is recorded and announced before the handle is closed.
                            // Waiters that have already looked the object up hold a reference and
                            // return normally; a wait begun after the close finds no handle.
                            state.ended = true;
                        }
                        state.cv.notify_all();
                        announceChange();
                        SWMCloseHandle(handle);
                    }
                    BeginState& state;
                    SWMHandle handle;
                } ending{*state, handle};
                start(argument);
            }).detach();
        } catch (...) {
            SWMCloseHandle(handle);
            return SWM_BEGINTHREAD_FAILED;
        }
        return reinterpret_cast<intptr_t>(handle);
    } catch (...) {
        return SWM_BEGINTHREAD_FAILED;
    }
}

void SWM_endthread() {
    pthread_exit(nullptr); // a begin-thread's start then announces its end and closes its handle
}

// ---- Mutexes and critical sections ----

SWMHandle SWMCreateMutex(void*, int32_t, const char* name) {
    try {
        auto m = std::make_shared<LockObject>(SWMKind::Mutex, false);
        m->name = nameOf(name);
        return addHandle(m);
    } catch (...) {
        return nullptr;
    }
}

int32_t SWMReleaseMutex(SWMHandle mutex) {
    // The kind check makes this answer 0 for a critical section's handle, even when the calling
    // thread owns it.
    auto m = lookupAs<LockObject>(mutex, SWMKind::Mutex);
    return m ? m->release() : 0;
}

SWMHandle SWMInitializeCriticalSection(SWMHandle* out) {
    try {
        SWMHandle h = addHandle(std::make_shared<LockObject>(SWMKind::CriticalSection, true));
        if (out != nullptr) {
            *out = h;
        }
        return h;
    } catch (...) {
        return nullptr;
    }
}

int32_t SWMLeaveCriticalSection(SWMHandle section) {
    auto m = lookupAs<LockObject>(section, SWMKind::CriticalSection);
    return m ? m->release() : 0;
}

// ---- Events ----

SWMHandle SWMCreateEvent(void*, int32_t manualReset, int32_t initialState, const char* name) {
    try {
        // Fully filled in before it enters the list, since SWMOpenEvent on another thread may find
        // it from then on.
        auto record = std::make_shared<EventRecord>();
        record->manualReset = manualReset != 0;
        record->initialState = initialState != 0;
        record->signalled = initialState != 0;
        record->name = nameOf(name);
        {
            EventList& l = eventList();
            std::lock_guard lock(l.mutex);
            l.records.push_back(record);
        }
        return addHandle(std::make_shared<EventObject>(record));
    } catch (...) {
        return nullptr;
    }
}

SWMHandle SWMOpenEvent(uint32_t, int32_t, const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    const std::string wanted = nameOf(name);
    std::shared_ptr<EventRecord> found;
    {
        EventList& l = eventList();
        std::lock_guard listLock(l.mutex);
        // The first listed record with the name wins. Its reference is added while the list lock
        // is held, so the last handle cannot be closed in between and take the record off the
        // list.
        for (const auto& r : l.records) {
            if (r->name == wanted) {
                std::lock_guard lock(r->mutex);
                ++r->references;
                found = r;
                break;
            }
        }
    }
    if (!found) {
        return nullptr;
    }
    try {
        return addHandle(std::make_shared<EventObject>(found));
    } catch (...) {
        EventObject undo(found); // gives the reference back
        return nullptr;
    }
}

namespace {

// Set leaves the event signalled until it is reset or, for automatic reset, until one waiter takes
// it. A pulse clears the signal and releases only waiters already asleep: all of them for manual
// reset, one for automatic reset.
int32_t signalEvent(SWMHandle event, EventAction action) {
    auto e = lookupAs<EventObject>(event, SWMKind::Event);
    if (!e) {
        return 0;
    }
    EventRecord& r = *e->record;
    {
        std::lock_guard lock(r.mutex);
        r.lastAction = action;
        if (action == EventAction::Set) {
            r.signalled = true;
        } else {
            r.signalled = false;
            if (r.manualReset) {
                ++r.pulses;
            } else if (r.waiters > 0) {
                r.pulseTokens = 1;
            }
        }
    }
    // Every waiter re-checks; of an automatic-reset event only the first takes the signal.
    r.cv.notify_all();
    announceChange();
    return 1;
}

} // namespace

int32_t SWMSetEvent(SWMHandle event) {
    return signalEvent(event, EventAction::Set);
}

int32_t SWMPulseEvent(SWMHandle event) {
    return signalEvent(event, EventAction::Pulse);
}

// Nothing is woken or announced, because clearing a signal cannot make a wait succeed.
int32_t SWMResetEvent(SWMHandle event) {
    auto e = lookupAs<EventObject>(event, SWMKind::Event);
    if (!e) {
        return 0;
    }
    std::lock_guard lock(e->record->mutex);
    e->record->signalled = false;
    return 1;
}

int32_t SWMIsManualEvent(SWMHandle event) {
    auto e = lookupAs<EventObject>(event, SWMKind::Event);
    // Read without the record's lock: manualReset is written only before the record is published.
    return e && e->record->manualReset ? 1 : 0;
}

// ---- Semaphores ----

SWMHandle SWMCreateSemaphore(void*, int32_t initialCount, int32_t maximumCount, const char* name) {
    if (maximumCount < 0 || initialCount < 0) {
        return nullptr;
    }
    try {
        auto s = std::make_shared<SemaphoreObject>();
        s->maximum = maximumCount;
        // An initial count above the maximum is cut down to it: 5 with a maximum of 3 starts at 3.
        s->count = std::min(initialCount, maximumCount);
        s->name = nameOf(name);
        return addHandle(s);
    } catch (...) {
        return nullptr;
    }
}

int32_t SWMReleaseSemaphore(SWMHandle semaphore, int32_t n, int32_t* previous) {
    auto s = lookupAs<SemaphoreObject>(semaphore, SWMKind::Semaphore);
    if (!s) {
        return 0;
    }
    {
        std::lock_guard lock(s->mutex);
        if (previous != nullptr) {
            *previous = s->count;
        }
        // The sum is formed in 64 bits so that it cannot overflow, then capped: count 3 plus 4
        // with a maximum of 5 gives 5. With n below 1 the count stays, and the call still answers
        // 1 and reports the previous count.
        if (n >= 1) {
            s->count = static_cast<int32_t>(
                std::min<int64_t>(static_cast<int64_t>(s->count) + n, s->maximum));
        }
    }
    s->cv.notify_all();
    announceChange();
    return 1;
}

// ---- Waiting and closing ----

int32_t SWMWaitForSingleObject(SWMHandle handle, uint32_t timeoutMs) {
    auto object = lookup(handle);
    if (!object) {
        return 1;
    }
    return object->wait(timeoutMs);
}

int32_t SWMWaitForMultipleObjects(uint32_t count, const SWMHandle* handles, int32_t waitAll,
                                  uint32_t timeoutMs) {
    if (handles == nullptr) {
        return 1;
    }
    const Deadline deadline(timeoutMs);
    if (waitAll != 0) {
        for (uint32_t i = 0; i < count; ++i) {
            auto object = lookup(handles[i]);
            // The objects are waited for in turn against one common limit: of 1000 ms, if the
            // first takes 300, about 700 remain for the second. Handles that are not in the table
            // are passed over.
            if (object && object->wait(deadline.remainingMs()) != SWM_WAIT_OBJECT_0) {
                return SWM_WAIT_TIMEOUT;
            }
        }
        return SWM_WAIT_OBJECT_0;
    }
    Changes& c = changes();
    for (;;) {
        uint64_t seen = 0;
        {
            std::lock_guard lock(c.mutex);
            // The generation must be read before the handles are tried. A change during the loop
            // then makes it differ from seen and the sleep ends at once; read afterwards, that
            // change would be missed.
            seen = c.generation;
        }
        for (uint32_t i = 0; i < count; ++i) {
            auto object = lookup(handles[i]);
            // A zero time-out tries the object and takes it on success. The loop stops there, so
            // at most one object is taken, and the lowest index wins when several are ready.
            if (object && object->wait(0) == SWM_WAIT_OBJECT_0) {
                return SWM_WAIT_OBJECT_0 + static_cast<int32_t>(i);
            }
        }
        // Sleep until some handle changed state (or the time-out passed), then look again.
        std::unique_lock lock(c.mutex);
        if (!deadline.wait(c.cv, lock, [&] { return c.generation != seen; })) {
            return SWM_WAIT_TIMEOUT;
        }
    }
}

int32_t SWMCloseHandleBase(SWMHandle handle, const void* lockFlag) {
    if (handle == nullptr) {
        return 0;
    }
    std::unique_lock<std::mutex> closing;
    // Only whether lockFlag is null counts; what it points to is not read. Without it the close
    // does not queue behind other closes, though the table lock still protects the lookup.
    if (lockFlag != nullptr) {
        closing = std::unique_lock(closeMutex());
    }
    std::shared_ptr<Object> object;
    {
        HandleTable& t = table();
        std::lock_guard lock(t.mutex);
        const auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
        if (it == t.objects.end()) {
            return 0;
        }
        // The reference is moved out and destroyed after the table lock is released, because
        // object destructors take further locks, such as the list locks of threads and events.
        object = std::move(it->second);
        t.objects.erase(it);
    }
    object.reset(); // destroyed here, or when the last wait on it returns
    return 1;
}

int32_t SWMCloseHandle(SWMHandle handle) {
    static const int kLock = 1;
    return SWMCloseHandleBase(handle, &kLock);
}

uint32_t SWMHandleKind(SWMHandle handle) {
    auto object = lookup(handle);
    return object ? static_cast<uint32_t>(object->kind) : 0;
}

void SWMGlobalSyncLock() {
    globalSyncMutex().lock();
}

void SWMGlobalSyncUnlock() {
    globalSyncMutex().unlock();
}

int32_t SWM_CommonInit() {
    closeMutex();
    globalSyncMutex();
    return 0;
}

void SWMSleep(uint32_t milliseconds, const Clock& clock) {
    clock.sleepFor(std::chrono::milliseconds(milliseconds));
}

uint64_t SWMTickCount(const Clock& clock) {
    // Multiplying first keeps the precision: 60 ticks give 1000 and 7 give 116, whereas 100 / 6
    // worked out first would be 16 and give 960 for 60.
    return clock.ticks() * 100 / 6;
}

// ---- Memory blocks ----

namespace {

// The size is stored in front of each block. Taking a full maximum alignment for it keeps the
// caller's pointer as well aligned as malloc's own: with 16, a request for 100 bytes allocates 116
// and returns base + 16.
constexpr size_t kHeader = alignof(std::max_align_t);
static_assert(kHeader >= sizeof(size_t));

void* blockOf(void* base, size_t size) {
    std::memcpy(base, &size, sizeof(size));
    return static_cast<unsigned char*>(base) + kHeader;
}

// Valid only for pointers handed out by the functions below; for others it would point in front of
// memory that has no header.
void* baseOf(const void* block) {
    return const_cast<unsigned char*>(static_cast<const unsigned char*>(block) - kHeader);
}

} // namespace

void* SWMmalloc(size_t size) {
    // Without this test a huge size plus the header would wrap round to a small allocation.
    if (size > SIZE_MAX - kHeader) {
        return nullptr;
    }
    void* base = std::malloc(size + kHeader);
    return base == nullptr ? nullptr : blockOf(base, size);
}

void* SWMmallocClear(size_t size) {
    if (size > SIZE_MAX - kHeader) {
        return nullptr;
    }
    void* base = std::calloc(1, size + kHeader);
    return base == nullptr ? nullptr : blockOf(base, size);
}

void* SWMrealloc(void* block, size_t size) {
    if (block == nullptr) {
        return SWMmalloc(size);
    }
    if (size > SIZE_MAX - kHeader) {
        return nullptr;
    }
    // On failure std::realloc leaves the old block in place, so the caller still owns it and its
    // recorded size stays right. A size of 0 keeps a block with just the header and does not free
    // it.
    void* base = std::realloc(baseOf(block), size + kHeader);
    return base == nullptr ? nullptr : blockOf(base, size);
}

void SWMfree(void* block) {
    if (block != nullptr) {
        std::free(baseOf(block));
    }
}

// Answers the size last requested, without the header and without any rounding by the allocator.
size_t SWMmsize(const void* block) {
    if (block == nullptr) {
        return 0;
    }
    size_t size = 0;
    std::memcpy(&size, baseOf(block), sizeof(size));
    return size;
}

} // namespace hl::engine
