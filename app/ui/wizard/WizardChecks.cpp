// The printer readiness checks of the wizard (Next on step 3) and the cleaning runs
// they may start; the checks themselves are the screens' shared ones
// (common/PrinterReadiness), run on the wizard's clock. Main thread only.
#include "ui/common/PrinterReadiness.h"
#include "ui/main/MainController.h"
#include "ui/wizard/WizListController.h"
#include "ui/wizard/WizardClock.h"
#include "ui/wizard/WizardController.h"

namespace hl {

void WizardController::startPoll(CleaningPoll::Kind kind) {
    const std::string printer = getSelectedPrinter();
    if (kind == CleaningPoll::Kind::AutoCleaning) {
        m_poll->start(kind, printer, [this] { updateWizardTabView(kStepPrint); });
    } else {
        m_poll->start(kind, printer, [this] { headCleaningAfter(); });
    }
}

// Passed moves on to the print step; a started run is polled to its end; Stop stays.
void WizardController::followReadiness(Readiness readiness) {
    switch (readiness) {
    case Readiness::Passed:
        updateWizardTabView(kStepPrint);
        break;
    case Readiness::HeadCleaningRun:
        startPoll(CleaningPoll::Kind::HeadCleaning);
        break;
    case Readiness::AutoCleaningRun:
        startPoll(CleaningPoll::Kind::AutoCleaning);
        break;
    case Readiness::Stop:
        break;
    }
}

void WizardController::printerChecks() {
    const std::string printer = getSelectedPrinter();
    // The printer is still the one the list knows; a new one moves the list to it.
    if (const int changed = m_main.updatePrinterInfo(printer); changed != 0) {
        if (changed == 1) {
            m_list->selectNewListIndex();
            updateWizardTabView(kStepPrinter);
        }
        return;
    }
    followReadiness(CheckPrinterReadiness(m_main, printer, chosenInk(), m_clock->now()));
}

void WizardController::headCleaningAfter() {
    followReadiness(AskNozzleCheck(m_main, getSelectedPrinter(), m_clock->now()));
}

} // namespace hl
