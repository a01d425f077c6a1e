// The checks the wizard and the manual screen run on their printer before they print
// a chart: the printer answers and is ready, its black ink is the one the list knows,
// paper-width detection is on, ink mixing, the user paper setting and the platen gap,
// and whether a black-ink change, a head cleaning or an automatic nozzle check runs
// first. The maintenance dates live in the main controller; ink mixing and head
// cleaning are due 14 days after their last date, the automatic nozzle check once per
// calendar day; a missing date counts as due. The user paper and platen-gap questions answer
// Check Again (the default: the setting is read again and the question asked again while the
// printer still reports it wrong, at most three times, then the checks go on), Print Anyway
// (the checks go on) or Cancel (Stop: nothing prints). `now` is the caller's clock (the
// wizard's is injectable, so its tests compress time).
//
// Main thread only. Every message is shown here, on the main window.
#pragma once

#include "foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace hl {

class MainController;

enum class Readiness {
    Stop,            // a check failed or the operator declined (message shown)
    Passed,          // print now
    HeadCleaningRun, // a head cleaning (or black-ink change) runs: poll it
    AutoCleaningRun, // an automatic nozzle check runs: poll it
};

// The checks after the printer information was refreshed, for the printer and the
// chosen black-ink number (0 photo, 1 matte). The processing sheet says that the printer is
// being checked until they end. A declined head cleaning is stamped;
// when even that finds the printer not ready (message shown), Stop.
Readiness CheckPrinterReadiness(MainController& main, std::string_view printer, int chosenInk,
                                Date now);

// The nozzle-check question that follows a finished head cleaning: AutoCleaningRun,
// Passed (no question, or No: the date is stamped) or Stop (a check that cannot start,
// or a printer found not ready while stamping the declined check).
Readiness AskNozzleCheck(MainController& main, std::string_view printer, Date now);

} // namespace hl
