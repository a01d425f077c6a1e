// The printer readiness checks of the wizard (Next on step 3) and the cleaning runs
// they may start. Main thread only.
#include "hosts/PrinterModel.h"
#include "settings/Alerts.h"
#include "settings/Settings.h"
#include "ui/main/MainController.h"
#include "ui/wizard/WizListController.h"
#include "ui/wizard/WizardClock.h"
#include "ui/wizard/WizardController.h"
#include "ui/wizard/WizardText.h"

#include <QComboBox>

namespace hl {

namespace {

constexpr std::int32_t kChangeNone = 3;
constexpr std::int32_t kChangeNoneWithMessage = 4;

const Value* Table() {
    static thread_local ValuePtr keep;
    keep = GetLocalizeIniDic();
    return keep.get();
}

} // namespace

void WizardController::startPoll(CleaningPoll::Kind kind) {
    const std::string printer = getSelectedPrinter();
    if (kind == CleaningPoll::Kind::AutoCleaning) {
        m_poll->start(kind, printer, [this] { updateWizardTabView(kStepPrint); });
    } else {
        m_poll->start(kind, printer, [this] { headCleaningAfter(); });
    }
}

void WizardController::printerChecks() {
    const std::string printer = getSelectedPrinter();
    QWidget* window = m_mainWindow;
    auto printerAlert = [&](std::int32_t code) {
        CriticalAlertPanelRelativeToWindowOk(GetPrinterErrorCodeKey(code).value_or("ERR0018"),
                                             Table(), window);
    };
    // 1. The printer is still the one the list knows.
    if (const int changed = m_main.updatePrinterInfo(printer); changed != 0) {
        if (changed == 1) {
            m_list->selectNewListIndex();
            updateWizardTabView(kStepPrinter);
        }
        return;
    }
    // 2. It answers and can print.
    std::int32_t status = 0;
    if (const std::int32_t code = GetPrinterStatusWithPrinterAccess(printer, status);
        code != 0 || status != 0) {
        printerAlert(code != 0 ? code : status);
        return;
    }
    // 3. Its black ink.
    std::int32_t inkNow = 0;
    if (const std::int32_t code = GetInkSetWithPrinterAccess(printer, inkNow); code != 0) {
        printerAlert(code);
        return;
    }
    // 4. The list's records were made with the ink the list knows.
    if (IsFunctionFlagAllPaperDisp(printer) != 1 && GetInkSet(printer) != inkNow) {
        CriticalAlertPanelRelativeToWindowOk("ERR0016", Table(), window);
        return;
    }
    const int chosen = chosenInk();
    const std::int32_t changeKind = GetFunctionBkInkChange(printer);
    // 5. A model that cannot change its black ink here says which ink to load.
    if (chosen != inkNow && changeKind == kChangeNoneWithMessage) {
        const std::string ink = WizardText(inkNow == 1 ? "BInk_Photo" : "BInk_Mat");
        const std::string message = FormatWizardText(WizardText("INF0018"), {ink});
        if (InformationalAlertPanelRelativeToWindowWithManualButton(
                message, Table(), window, nullptr, "Print Cancel Button",
                "Print Continue Button") == kAlertDefault) {
            return;
        }
    }
    const Value flags = GetFunctionFlagDic(printer);
    auto flag = [&](const char* name) { return flags.intAt(name) != 0; };
    // 6. Paper-width detection.
    if (flag("paper_width")) {
        std::uint16_t sensing = 0;
        if (const std::int32_t code = IsPaperWidthDetectionWithPrinterAccess(printer, sensing);
            code != 0) {
            printerAlert(code);
            return;
        }
        if (sensing == 0) {
            CriticalAlertPanelRelativeToWindowOk("ERR0039", Table(), window);
            return;
        }
    }
    const Date now = m_clock->now();
    const bool keepDates = KeepsMaintenanceDates(GetOperationMode());
    // 7. Ink mixing.
    if (flag("ink_shake")) {
        std::optional<Date> mixed = PrinterStateDate(m_main, printer, "InkMixedDay");
        if (IsMaintenanceDue(mixed, now)) {
            AlertPanelRelativeToWindowOk("Alert_ink", Table(), window);
            mixed = now;
        }
        if (keepDates) {
            m_main.setPrinterStates(printer, mixed, std::nullopt, std::nullopt);
        }
    }
    // 8. and 9. The user paper setting and the platen gap, asked until right or declined.
    auto askUntil = [&](bool enabled, auto read, std::int32_t wanted, const char* key) {
        while (enabled) {
            std::int32_t value = 0;
            if (const std::int32_t code = read(printer, value); code != 0) {
                printerAlert(code);
                return false;
            }
            if (value == wanted ||
                AlertPanelRelativeToWindowOkCancel(key, Table(), window) != kAlertDefault) {
                break;
            }
        }
        return true;
    };
    if (!askUntil(flag("user_paper"), GetUserPaperSettingWithPrinterAccess, 0, "Alert_paper") ||
        !askUntil(flag("platen_gap"), GetPlatenGapWithPrinterAccess, 1, "Alert_gap")) {
        return;
    }
    // 10. A black-ink change made by a cleaning run.
    if (IsFunctionBkInkChangeCleaning(printer) == 1 && chosen != inkNow) {
        if (m_main.blackInkChangeCommand(printer, static_cast<std::uint16_t>(chosen)) == 0) {
            startPoll(CleaningPoll::Kind::HeadCleaning);
        }
        return;
    }
    // 11. Head cleaning.
    if (((changeKind != kChangeNone && changeKind != kChangeNoneWithMessage) || chosen == inkNow) &&
        flag("head_cleaning") &&
        IsMaintenanceDue(PrinterStateDate(m_main, printer, "HeadCleanDay"), now)) {
        if (AlertPanelRelativeToWindowYesNo("Alert_cleaning", Table(), window) == kAlertDefault) {
            if (m_main.headCleaningCommand(printer, 1) == 0) {
                startPoll(CleaningPoll::Kind::HeadCleaning);
            }
            return;
        }
        if (m_main.headCleaningCommand(printer, 0) == -1) {
            return;
        }
    }
    // 12. and 13. The automatic nozzle check, then the print step.
    headCleaningAfter();
}

void WizardController::headCleaningAfter() {
    const std::string printer = getSelectedPrinter();
    const Value flags = GetFunctionFlagDic(printer);
    if (flags.intAt("auto_cleaning") != 0 &&
        IsNozzleCheckDue(PrinterStateDate(m_main, printer, "AutoCleanDay"), m_clock->now())) {
        if (AlertPanelRelativeToWindowYesNo("Alert_nozzle", Table(), m_mainWindow) ==
            kAlertDefault) {
            if (m_main.autoCleaningCommand(printer, 1) == 0) {
                startPoll(CleaningPoll::Kind::AutoCleaning);
            }
            return;
        }
        if (m_main.autoCleaningCommand(printer, 0) == -1) {
            return;
        }
    }
    updateWizardTabView(kStepPrint);
}

} // namespace hl
