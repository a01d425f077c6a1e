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

bool WizardController::printerUnchanged(const std::string& printer) {
    const int changed = m_main.updatePrinterInfo(printer);
    if (changed == 1) {
        m_list->selectNewListIndex();
        updateWizardTabView(kStepPrinter);
    }
    return changed == 0;
}

void WizardController::printerChecks() {
    // A data folder that cannot take the record is named before the checks send the operator to
    // the printer (the print checks it again).
    if (!m_main.checkDataFolderWritable(m_mainWindow)) {
        return;
    }
    const std::string printer = getSelectedPrinter();
    if (!printerUnchanged(printer)) {
        return;
    }
    followReadiness(CheckPrinterReadiness(m_main, printer, chosenInk(), m_clock->now()));
}

void WizardController::headCleaningAfter() {
    followReadiness(AskNozzleCheck(m_main, getSelectedPrinter(), m_clock->now()));
}

} // namespace hl
