// The one context a module passes in: its clock and its locations. A module (the application,
// each plug-in) makes one for itself (the system clock, the tree it finds itself in) and hands
// it to what it creates; a test makes one with a clock that compresses time and a tree of its
// own. Nothing here is process-wide, so each plug-in keeps its own.
#pragma once

#include "foundation/Clock.h"
#include "foundation/Locations.h"

#include <memory>

namespace hl {

class Services {
public:
    // Without a clock the module's SystemClock() serves.
    explicit Services(Locations locations, std::shared_ptr<const Clock> clock = {})
        : m_locations(std::move(locations)),
          m_clock(clock ? std::move(clock) : SharedSystemClock()) {}

    const Clock& clock() const { return *m_clock; }
    const Locations& locations() const { return m_locations; }

private:
    Locations m_locations;
    std::shared_ptr<const Clock> m_clock;
};

} // namespace hl
