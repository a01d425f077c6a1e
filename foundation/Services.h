// The one context a module passes in: its clock, its locations and its worker pool. A module (the
// application, each plug-in) makes one for itself (the system clock, the tree it finds itself in,
// its own pool) and hands it to what it creates; a test makes one with a clock that compresses
// time, a tree of its own and a pool of the size it needs. Nothing here is process-wide, so each
// plug-in keeps its own.
#pragma once

#include "foundation/Clock.h"
#include "foundation/Locations.h"
#include "foundation/WorkerPool.h"

#include <memory>
#include <utility>

namespace hl {

class Services {
public:
    // Without a clock the module's SystemClock() serves; without a pool, its ModuleWorkerPool().
    explicit Services(Locations locations, std::shared_ptr<const Clock> clock = {},
                      WorkerPool* workers = nullptr)
        : m_locations(std::move(locations)),
          m_clock(clock ? std::move(clock) : SharedSystemClock()),
          m_workers(workers ? workers : &ModuleWorkerPool()) {}

    const Clock& clock() const { return *m_clock; }
    const Locations& locations() const { return m_locations; }
    // The pool outlives the services (the module's own, or one its maker keeps).
    WorkerPool& workers() const { return *m_workers; }

private:
    Locations m_locations;
    std::shared_ptr<const Clock> m_clock;
    WorkerPool* m_workers;
};

} // namespace hl
