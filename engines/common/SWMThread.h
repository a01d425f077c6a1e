// Handle-based threads and synchronisation on top of the C++ thread library.
//
// The printer transport and the engines work with handles: create a thread, resume it, wait on a
// handle with a time-out in milliseconds, release a mutex, close a handle. One wait operation
// (SWMWaitForSingleObject, SWMWaitForMultipleObjects) and one close operation (SWMCloseHandle)
// serve every kind. Handles are checked against the table of open handles, so a closed or foreign
// handle is refused instead of being followed; a handle that one thread closes while another
// waits on it stays alive until that wait returns.
//
// Time-outs are unsigned 32-bit milliseconds; SWM_INFINITE waits without limit. Wait results:
// SWM_WAIT_OBJECT_0 (acquired or signalled; for several handles, plus the index), SWM_WAIT_TIMEOUT.
// Timed waits block on condition variables until the deadline; they do not poll.
#pragma once

#include "foundation/Clock.h"

#include <cstddef>
#include <cstdint>

namespace hl::engine {

using SWMHandle = void*;
using SWMThreadProc = uint32_t (*)(void* argument);
using SWMBeginThreadProc = void (*)(void* argument);

inline constexpr uint32_t SWM_INFINITE = 0xFFFFFFFFu;
inline constexpr int32_t SWM_WAIT_OBJECT_0 = 0;
inline constexpr int32_t SWM_WAIT_TIMEOUT = -1;
// Creation flag: the new thread waits for SWMResumeThread before it runs.
inline constexpr uint32_t SWM_CREATE_SUSPENDED = 1;
// Exit code reported for a thread that still runs.
inline constexpr uint32_t SWM_STILL_ACTIVE = 0x7FFFFFFF;
// Result of SWM_beginthread when no thread was started.
inline constexpr intptr_t SWM_BEGINTHREAD_FAILED = -1;

// The kind tags of the handles.
enum class SWMKind : uint32_t {
    Thread = 3840,
    BeginThread = 3841,
    Mutex = 3842,
    CriticalSection = 3843,
    Event = 3844,
    Semaphore = 3845,
};

// ---- Threads ----

// A thread running start(argument), or null when start is null or the thread cannot be made. The
// thread gets the next thread id (from 1), written to *threadId when given. With
// SWM_CREATE_SUSPENDED it waits for SWMResumeThread. Its result becomes the exit code.
SWMHandle SWMCreateThread(void* security, size_t stackSize, SWMThreadProc start, void* argument,
                          uint32_t creationFlags, uint32_t* threadId);
SWMHandle SWM_beginthreadex(void* security, size_t stackSize, SWMThreadProc start, void* argument,
                            uint32_t creationFlags, uint32_t* threadId);
void SWMResumeThread(SWMHandle thread);
// Ended: *code = exit code, 1. Running: *code = SWM_STILL_ACTIVE, 0. Null arguments: 0.
int32_t SWMGetExitCodeThread(SWMHandle thread, uint32_t* code);
// Stores the code as the calling thread's exit code, marks it ended and ends it (pthread_exit:
// the thread's objects are destroyed on the way out; on a thread the layer started, before it is
// marked ended). On a thread the layer did not start, only the registered record (if any) is
// updated before the thread exits.
[[noreturn]] void SWMExitThread(uint32_t code);
[[noreturn]] void SWM_endthreadex(uint32_t code);
// The id of the calling thread's record (not ended), or 0; the record's handle, or null.
uint32_t SWM_GetThreadSelfID();
SWMHandle SWMGetThreadSelfHandle();
// Registers the calling thread with the next id (closed with SWMCloseHandle); 0, or -1.
int32_t SWM_ThreadInit();

// A thread running start(argument) that closes its own handle when it ends; its handle (usable
// until then for waiting) or SWM_BEGINTHREAD_FAILED. A wait on it after the thread has gone
// answers SWM_WAIT_OBJECT_0 at once.
intptr_t SWM_beginthread(SWMBeginThreadProc start, size_t stackSize, void* argument);
// Closes the calling thread's begin-thread handle and ends the thread.
[[noreturn]] void SWM_endthread();

// ---- Mutexes and critical sections ----

// An unowned, non-recursive mutex (initialOwner is not used; the name is kept, up to 255
// characters). Null on failure.
SWMHandle SWMCreateMutex(void* security, int32_t initialOwner, const char* name);
// Unlocks a mutex the calling thread holds: 1. 0 for null or when the caller does not hold it.
int32_t SWMReleaseMutex(SWMHandle mutex);
// A recursive lock, stored in *out and answered; null on failure.
SWMHandle SWMInitializeCriticalSection(SWMHandle* out);
int32_t SWMLeaveCriticalSection(SWMHandle section);

// ---- Events ----

// Handle of a new event (signalled = initialState), or null. Named events can be opened again.
SWMHandle SWMCreateEvent(void* security, int32_t manualReset, int32_t initialState,
                         const char* name);
// A new handle on the first event of that name; null when the name is null or unknown. The event
// is released when its last handle is closed.
SWMHandle SWMOpenEvent(uint32_t access, int32_t inherit, const char* name);
// Signals: wakes every waiter of a manual-reset event, one waiter of an automatic-reset event; 1.
int32_t SWMSetEvent(SWMHandle event);
int32_t SWMResetEvent(SWMHandle event);
// Wakes the waiters as SWMSetEvent does but leaves the event not signalled; 1.
int32_t SWMPulseEvent(SWMHandle event);
int32_t SWMIsManualEvent(SWMHandle event);

// ---- Semaphores ----

// The count starts at min(initial, maximum). Null on failure.
SWMHandle SWMCreateSemaphore(void* security, int32_t initialCount, int32_t maximumCount,
                             const char* name);
// *previous (when given) = the count before; adds n (n >= 1) units, never above the maximum; 1.
// 0 for null.
int32_t SWMReleaseSemaphore(SWMHandle semaphore, int32_t n, int32_t* previous);

// ---- Waiting and closing ----

// SWM_WAIT_OBJECT_0 or SWM_WAIT_TIMEOUT; 1 for a null or unknown handle.
//  thread: ended; mutex, critical section: acquired; event: signalled (an automatic-reset event
//  is reset by the wait), or woken by a pulse; semaphore: one unit taken; begin-thread: ended.
int32_t SWMWaitForSingleObject(SWMHandle handle, uint32_t timeoutMs);
// Null array: 1. waitAll 0: the index of the first handle in array order that can be acquired;
// waitAll non-zero: each handle acquired in turn within the one time-out, SWM_WAIT_OBJECT_0. Null
// and unknown handles are skipped. SWM_WAIT_TIMEOUT when the time-out passes.
int32_t SWMWaitForMultipleObjects(uint32_t count, const SWMHandle* handles, int32_t waitAll,
                                  uint32_t timeoutMs);
// Destroys the handle (serialised with every other close); 1, or 0 for a null or unknown handle.
int32_t SWMCloseHandle(SWMHandle handle);
int32_t SWMCloseHandleBase(SWMHandle handle, const void* lockFlag);
// The kind of an open handle, or 0.
uint32_t SWMHandleKind(SWMHandle handle);

void SWMGlobalSyncLock();
void SWMGlobalSyncUnlock();
int32_t SWM_CommonInit();

// Sleeps for the milliseconds of the clock.
void SWMSleep(uint32_t milliseconds, const Clock& clock = SystemClock());
// Milliseconds since the clock was made, counted in its ticks (1/60 second): a multiple of
// 1000/60 rounded down.
uint64_t SWMTickCount(const Clock& clock = SystemClock());

// ---- Memory blocks with a size header ----
// The header keeps the platform's fundamental alignment, so a block holds any type.
void* SWMmalloc(size_t size);
void* SWMmallocClear(size_t size);
void* SWMrealloc(void* block, size_t size);
void SWMfree(void* block);
size_t SWMmsize(const void* block);

} // namespace hl::engine
