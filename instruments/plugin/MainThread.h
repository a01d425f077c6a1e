#pragma once

// Handing work from an instrument plug-in's worker threads to the main thread, where the sheet,
// its controls and the alerts live.
//
// A worker never blocks on the main thread without a limit: CallOnMainThread posts the call
// (a queued invocation) and waits for its answer in slices, giving up as soon as keepWaiting()
// answers false, so a main thread that is itself waiting for the worker to end can never hold it.
// The main thread, for its part, never waits for a worker without serving its event queue
// (WaitServingEvents).

#include "foundation/Clock.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace hl::instr {

bool OnMainThread();

// Schedules a one-shot call on the main thread after a delay (the step timers of the plug-ins;
// tests put their own in, to compress time).
using Scheduler = std::function<void(std::chrono::milliseconds, std::function<void()>)>;

// The scheduler on Qt's timers.
Scheduler QtScheduler();

// Queues fn to run on the main thread; runs it at once when called there.
void PostToMainThread(std::function<void()> fn);

// Runs fn on the main thread and answers its result; nothing when keepWaiting() turned false
// first (fn may then still run later, and its result is dropped).
template <typename T>
std::optional<T> CallOnMainThread(std::function<T()> fn, const std::function<bool()>& keepWaiting);

// Main thread: serves the event queue until done() answers true (true), or the limit has passed on
// the clock (false).
bool WaitServingEvents(Clock& clock, const std::function<bool()>& done,
                       std::chrono::milliseconds limit);

// ---- implementation

namespace detail {
template <typename T>
struct Pending {
    std::mutex mutex;
    std::condition_variable cv;
    std::optional<T> result;
};
} // namespace detail

template <typename T>
std::optional<T> CallOnMainThread(std::function<T()> fn, const std::function<bool()>& keepWaiting) {
    if (OnMainThread()) {
        return fn();
    }
    auto pending = std::make_shared<detail::Pending<T>>();
    PostToMainThread([pending, fn = std::move(fn)] {
        T value = fn();
        std::lock_guard lock(pending->mutex);
        pending->result = std::move(value);
        pending->cv.notify_all();
    });
    std::unique_lock lock(pending->mutex);
    while (!pending->result) {
        if (keepWaiting && !keepWaiting()) {
            return std::nullopt;
        }
        pending->cv.wait_for(lock, std::chrono::milliseconds(100));
    }
    return std::move(pending->result);
}

} // namespace hl::instr
