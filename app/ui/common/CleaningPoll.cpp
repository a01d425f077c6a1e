/*
 * Drives a cleaning run to its end from a timer. Each timeout calls tick, which takes the
 * automatic or the head branch by the kind given to start; the branch reads the controller's
 * cancel flag, then the printer's status, where 0 means still running and leaves the timer on.
 * m_cancelSent keeps the cancel call to one per run, and m_endProc carries the engine's answer to
 * an automatic cancel from one tick to the next. A run that ends stops the timer and closes the
 * sheet before its closing alert opens.
 */
#include "ui/common/CleaningPoll.h"

#include "hosts/PrinterModel.h"
#include "settings/Alerts.h"
#include "settings/Settings.h"
#include "ui/common/ScreenParts.h"
#include "ui/common/ScreenText.h"
#include "ui/main/MainController.h"

#include <chrono>

namespace hl {

namespace {

constexpr int kPollMs = 2000;
constexpr int32_t kAutoCleaningNeedsOperator = 809;

} // namespace

CleaningPoll::CleaningPoll(MainController& main, std::function<std::string()> printer,
                           QObject* parent)
    : QObject(parent), m_main(main), m_printer(std::move(printer)) {
    m_timer.setInterval(kPollMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
}

void CleaningPoll::start(CleaningKind kind, std::function<void()> finished) {
    m_kind = kind;
    m_finished = std::move(finished);
    // stop leaves these marks as they are, so a new run has to clear them: a leftover 1 in
    // m_cancelSent would keep this run's Cancel from reaching the printer.
    m_flip = 0;
    m_cancelSent = 0;
    m_endProc = 0;
    m_timer.start();
}

void CleaningPoll::stop() {
    m_timer.stop();
}

void CleaningPoll::tick() {
    if (m_kind == CleaningKind::Auto) {
        autoTick();
    } else {
        headTick();
    }
}

void CleaningPoll::end() {
    m_timer.stop();
    m_main.closeProgressPanel();
}

// The argument's position picks the date: third for head cleaning, fourth for the automatic check.
// The date is the day the end was seen, not the day the run began.
void CleaningPoll::stamp() {
    const int mode = GetOperationMode();
    if (mode != 0 && mode != 5 && mode != 6) {
        return;
    }
    const std::string printer = m_printer();
    if (m_kind == CleaningKind::Auto) {
        m_main.setPrinterStates(printer, std::nullopt, std::nullopt, NowDate());
    } else {
        m_main.setPrinterStates(printer, std::nullopt, NowDate(), std::nullopt);
    }
}

void CleaningPoll::autoTick() {
    const std::string printer = m_printer();
    const bool cancelAsked = m_main.getCleaningCancelFlg() == 1;
    m_flip ^= 1;
    m_main.setImageProgress(m_flip);
    auto fail = [&](int32_t code) {
        end();
        m_cancelSent = 0;
        m_endProc = 0;
        CriticalAlertPanelRelativeToWindowOk(GetPrinterErrorCodeKey(code).value_or("ERR0018"),
                                             ScreenTable(), m_main.oMainWindow());
    };
    // Unlike the head branch, a cancel that succeeds goes on to read the status in the same tick.
    // The sheet changes to its cancelling state only when the engine set m_endProc to 1.
    if (cancelAsked && m_cancelSent == 0) {
        m_cancelSent = 1;
        if (const int32_t code = AutoCleaningCancelWithPrinterAccess(printer, &m_endProc);
            code != 0) {
            fail(code);
            return;
        }
        if (m_endProc == 1) {
            m_main.setProgressPanelCancel();
        }
    }
    const int32_t status = GetStatusAutoCleaningWithPrinterAccess(printer);
    if (status == 0) {
        return;
    }
    // A cancel the engine did not answer with m_endProc 1 skips this block: with the flag set,
    // m_endProc 0 and any nonzero status, the run ends in ERR0005 below.
    if (!cancelAsked || m_endProc == 1) {
        if (status == kAutoCleaningNeedsOperator) {
            // Not attached to the window: the progress sheet is on it.
            if (CriticalAlertPanelRelativeToWindowRetryCancel("WRM0009", ScreenTable()) !=
                kAlertDefault) {
                // Only the flag is raised here; the next tick sends the cancel call if none has
                // gone out. After a successful retry the timer simply keeps polling.
                m_main.setCleaningCancelFlg(1);
            } else if (const int32_t code = AutoCleaningRetryWithPrinterAccess(printer);
                       code != 0) {
                fail(code);
            }
            return;
        }
        end();
        if (!cancelAsked) {
            if (std::optional<std::string> key = GetANCStatusCodeKey(status)) {
                AlertPanelRelativeToWindowOk(*key, ScreenTable(), m_main.oMainWindow());
            }
        }
        // A run that finished in spite of a cancel still gets its date, but the continuation below
        // is left out.
        if (status == kAutoCleaningFinished) {
            stamp();
        }
        m_cancelSent = 0;
        m_endProc = 0;
        if (status == kAutoCleaningFinished && !cancelAsked && m_finished) {
            m_finished();
        }
        return;
    }
    end();
    m_cancelSent = 0;
    m_endProc = 0;
    CriticalAlertPanelRelativeToWindowOk("ERR0005", ScreenTable(), m_main.oMainWindow());
}

void CleaningPoll::headTick() {
    const std::string printer = m_printer();
    const bool cancelAsked = m_main.getCleaningCancelFlg() == 1;
    m_flip ^= 1;
    m_main.setImageProgress(m_flip);
    // The tick that sends the cancel does not read the status; the timer stays on and the next
    // tick does. If the call fails, polling ends at once.
    if (cancelAsked && m_cancelSent == 0) {
        m_cancelSent = 1;
        if (const int32_t code = HeadCleaningCancelWithPrinterAccess(printer); code != 0) {
            end();
            m_cancelSent = 0;
            CriticalAlertPanelRelativeToWindowOk(GetPrinterErrorCodeKey(code).value_or("ERR0018"),
                                                 ScreenTable(), m_main.oMainWindow());
        }
        return;
    }
    const int32_t status = GetStatusHeadCleaningWithPrinterAccess(printer);
    if (status == 0) {
        return;
    }
    end();
    m_cancelSent = 0;
    if (std::optional<std::string> key = GetHeadCLStatusCodeKey(status)) {
        AlertPanelRelativeToWindowOk(*key, ScreenTable(), m_main.oMainWindow());
    }
    if (status == kHeadCleaningFinished) {
        stamp();
        if (!cancelAsked && m_finished) {
            m_finished();
        }
    }
}

} // namespace hl
