/*
 * Follows a started cleaning run to its end through a timer, and decides from stored dates when
 * maintenance is due. start() arms the timer, whose ticks pass the sheet's cancel flag on to the
 * engine and then read the engine's status, where 0 means still running. The run state lives in
 * three markers that are reset at the start and at each end of a run. Every end stops the timer
 * before it closes the sheet and shows a message, so no further tick of that run follows.
 */
#include "ui/wizard/CleaningPoll.h"

#include "foundation/DateTime.h"
#include "hosts/PrinterModel.h"
#include "settings/Alerts.h"
#include "settings/Settings.h"
#include "ui/common/ScreenText.h"
#include "ui/main/MainController.h"
#include "ui/wizard/WizardClock.h"

namespace hl {

namespace {

// Not an end of the run: the nozzle check waits, and polling goes on after the operator answers.
constexpr std::int32_t kOperatorNeeded = 809;

} // namespace

// The limit itself counts as due: 1,209,600 seconds after the last date gives true, 1,209,599
// gives false.
bool IsMaintenanceDue(std::optional<Date> last, Date now) {
    return !last || now.secondsSince1970 - last->secondsSince1970 >= kMaintenanceIntervalSeconds;
}

// Calendar days count, not 24 hours: a check made at 23:50 is due again ten minutes later, one
// made at 00:10 only at the next midnight. A date that cannot be converted counts as due.
bool IsNozzleCheckDue(std::optional<Date> last, Date now) {
    if (!last) {
        return true;
    }
    const std::optional<Date> next = ConvertTommorowDate(last);
    return !next || now >= *next;
}

std::optional<Date> PrinterStateDate(const MainController& main, std::string_view printer,
                                     std::string_view key) {
    const Value* states = main.getPrinterStates(printer);
    const Value* date = states ? states->find(key) : nullptr;
    // An entry that is not a date is treated like a missing one, which the readiness checks take
    // as due.
    if (const Date* d = date ? date->asDate() : nullptr) {
        return *d;
    }
    return std::nullopt;
}

CleaningPoll::CleaningPoll(MainController& main, std::shared_ptr<WizardClock> clock)
    : m_main(main), m_clock(std::move(clock)) {}

// Defined here because the header only forward-declares WizardTimer, and the unique_ptr needs the
// complete type to destroy it.
CleaningPoll::~CleaningPoll() = default;

void CleaningPoll::start(Kind kind, std::string printer, std::function<void()> finished) {
    stop();
    resetMarkers();
    m_kind = kind;
    m_printer = std::move(printer);
    m_finished = std::move(finished);
    // The tick reads m_kind when it fires, so the kind has to be set before the timer is armed.
    m_timer = m_clock->repeat(kCleaningPollInterval, [this] {
        if (m_kind == Kind::AutoCleaning) {
            autoCleaningStatusReplyInterval();
        } else {
            headCleaningStatusReplyInterval();
        }
    });
}

void CleaningPoll::stop() {
    m_timer.reset();
}

void CleaningPoll::resetMarkers() {
    m_flip = 0;
    m_cancelSent = 0;
    m_endProc = 0;
}

void CleaningPoll::fail(std::int32_t code) {
    stop();
    m_main.closeProgressPanel();
    CriticalAlertPanelRelativeToWindowOk(GetPrinterErrorCodeKey(code).value_or("ERR0018"),
                                         ScreenTable(), m_main.oMainWindow());
    resetMarkers();
}

// The key only selects the argument that carries the current time; the other two are passed as
// nullopt. Any key but "AutoCleanDay" takes the head-cleaning place.
void CleaningPoll::stamp(const char* key) {
    if (!KeepsMaintenanceDates(GetOperationMode())) {
        return;
    }
    const Date now = m_clock->now();
    if (std::string_view(key) == "AutoCleanDay") {
        m_main.setPrinterStates(m_printer, std::nullopt, std::nullopt, now);
    } else {
        m_main.setPrinterStates(m_printer, std::nullopt, now, std::nullopt);
    }
}

void CleaningPoll::autoCleaningStatusReplyInterval() {
    if (!running()) {
        return;
    }
    const std::uint16_t cancel = m_main.getCleaningCancelFlg();
    m_main.setImageProgress(m_flip);
    m_flip ^= 1;
    if (cancel == 1 && m_cancelSent == 0) {
        // Set before the call, so that later ticks, which still read the flag as 1, do not send a
        // second cancel.
        m_cancelSent = 1;
        if (const std::int32_t code = AutoCleaningCancelWithPrinterAccess(m_printer, &m_endProc);
            code != 0) {
            fail(code);
            return;
        }
        if (m_endProc == 1) {
            m_main.setProgressPanelCancel();
        }
    }
    const std::int32_t status = GetStatusAutoCleaningWithPrinterAccess(m_printer);
    if (status == 0) {
        return; // still running
    }
    // After a cancel, a status is handled as a normal end only if the cancel call set m_endProc to
    // 1; otherwise any non-zero status falls through to the error at the bottom.
    if (m_cancelSent == 0 || m_endProc == 1) {
        if (status == kOperatorNeeded) {
            // Not a sheet: the progress sheet is still on the window.
            if (CriticalAlertPanelRelativeToWindowRetryCancel("WRM0009", ScreenTable()) !=
                kAlertDefault) {
                m_main.setCleaningCancelFlg(1); // the next tick sends the cancel
                return;
            }
            if (const std::int32_t code = AutoCleaningRetryWithPrinterAccess(m_printer);
                code != 0) {
                fail(code);
            }
            return;
        }
        stop();
        m_main.closeProgressPanel();
        // Taken before resetMarkers() clears m_cancelSent; the date and the follow-up below depend
        // on it.
        const bool cancelled = m_cancelSent != 0;
        if (!cancelled) {
            if (const auto key = GetANCStatusCodeKey(status)) {
                StatusAlertPanelRelativeToWindowOk(*key, ScreenTable(), m_main.oMainWindow());
            }
        }
        resetMarkers();
        // A cancelled run is not a finished check: the day stays as it was.
        if (status == kAutoCleaningFinished && !cancelled) {
            stamp("AutoCleanDay");
            // The follow-up may start the next poll, which replaces m_finished.
            if (auto finished = std::move(m_finished)) {
                finished();
            }
        }
        return;
    }
    stop();
    m_main.closeProgressPanel();
    CriticalAlertPanelRelativeToWindowOk("ERR0005", ScreenTable(), m_main.oMainWindow());
    resetMarkers();
}

void CleaningPoll::headCleaningStatusReplyInterval() {
    if (!running()) {
        return;
    }
    const std::uint16_t cancel = m_main.getCleaningCancelFlg();
    m_main.setImageProgress(m_flip);
    m_flip ^= 1;
    if (cancel == 1 && m_cancelSent == 0) {
        m_cancelSent = 1;
        if (const std::int32_t code = HeadCleaningCancelWithPrinterAccess(m_printer); code != 0) {
            fail(code);
        }
        // Unlike the nozzle check, the tick that sends the cancel reads no status; the outcome is
        // picked up from the next tick on.
        return;
    }
    const std::int32_t status = GetStatusHeadCleaningWithPrinterAccess(m_printer);
    if (status == 0) {
        return;
    }
    stop();
    m_main.closeProgressPanel();
    // The message is shown for a cancelled run too; only the stamp and the follow-up are held
    // back.
    if (const auto key = GetHeadCLStatusCodeKey(status)) {
        StatusAlertPanelRelativeToWindowOk(*key, ScreenTable(), m_main.oMainWindow());
    }
    const bool cancelled = m_cancelSent != 0;
    resetMarkers();
    if (status == kHeadCleaningFinished && !cancelled) {
        stamp("HeadCleanDay");
        if (auto finished = std::move(m_finished)) {
            finished();
        }
    }
}

} // namespace hl
