// The follow-up of a cleaning run: once the main controller has started an automatic
// nozzle check or a head cleaning (or a black-ink change, which ends as a head
// cleaning) and opened the progress sheet, a poll every 2 seconds flips the progress
// picture, turns the sheet's Cancel into exactly one cancel call to the engine, and at
// the run's end closes the sheet, shows the run's message and stamps the maintenance
// date ("AutoCleanDay", "HeadCleanDay") of a run that finished.
//
// A run the operator cancelled is not a finished run: it stamps no date and does not
// call `finished`, whatever status the engine reports at its end.
//
// Also: the maintenance-date rules of the readiness checks.
//
// Main thread only; the engines run the procedures on their own threads.
#pragma once

#include "foundation/Value.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace hl {

class MainController;
class WizardClock;
class WizardTimer;

inline constexpr std::chrono::milliseconds kCleaningPollInterval{2000};
// Ink mixing and head cleaning are due this long after their last date.
inline constexpr double kMaintenanceIntervalSeconds = 14.0 * 24 * 60 * 60;

// Due when there is no date, or 14 days have passed since it.
bool IsMaintenanceDue(std::optional<Date> last, Date now);
// Due when there is no date, or 00:00 of the day after it (local time) has passed.
bool IsNozzleCheckDue(std::optional<Date> last, Date now);
// The date the main controller keeps for the printer under the key, none when absent.
std::optional<Date> PrinterStateDate(const MainController& main, std::string_view printer,
                                     std::string_view key);

class CleaningPoll {
public:
    enum class Kind { AutoCleaning, HeadCleaning };

    CleaningPoll(MainController& main, std::shared_ptr<WizardClock> clock);
    ~CleaningPoll();

    // Starts polling the printer's run; `finished` follows a finished run that was not
    // cancelled (after its date was stamped). A running poll is replaced.
    void start(Kind kind, std::string printer, std::function<void()> finished);
    bool running() const { return m_timer != nullptr; }
    Kind kind() const { return m_kind; }

    // One tick of the poll (the timer calls it).
    void autoCleaningStatusReplyInterval();
    void headCleaningStatusReplyInterval();

private:
    void stop();
    void resetMarkers();
    // Ends the run on an engine failure: timer, sheet, critical alert of the code.
    void fail(std::int32_t code);
    void stamp(const char* key);

    MainController& m_main;
    std::shared_ptr<WizardClock> m_clock;
    std::unique_ptr<WizardTimer> m_timer;
    Kind m_kind = Kind::AutoCleaning;
    std::string m_printer;
    std::function<void()> m_finished;
    // The markers of one run: picture flip-flop, cancel sent, the engine's end marker.
    std::uint16_t m_flip = 0;
    std::uint16_t m_cancelSent = 0;
    std::uint16_t m_endProc = 0;
};

} // namespace hl
