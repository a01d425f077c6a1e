#include "ui/common/PrinterReadiness.h"

#include "foundation/DateTime.h"
#include "hosts/PrinterModel.h"
#include "settings/Alerts.h"
#include "settings/Settings.h"
#include "ui/common/ScreenParts.h"
#include "ui/common/ScreenText.h"
#include "ui/main/MainController.h"
#include "ui/wizard/CleaningPoll.h"

#include <QCoreApplication>

namespace hl {

namespace {

constexpr int32_t kNoChangeRun = 3;
constexpr int32_t kNoChangeRunWithMessage = 4;
// How often the user paper or platen gap question is asked in one check.
constexpr int kMaxSettingQuestions = 3;

bool Flag(const Value& flags, std::string_view key) {
    return flags.intAt(key) != 0;
}

// Shows a failed printer call; true when it failed.
bool Failed(MainController& main, int32_t code) {
    if (code == 0) {
        return false;
    }
    if (code != kJobCancelled) {
        CriticalAlertPanelRelativeToWindowOk(GetPrinterErrorCodeKey(code).value_or("ERR0018"),
                                             ScreenTable(), main.oMainWindow());
    }
    return true;
}

} // namespace

namespace {

// The processing sheet over the checks, which wait on the printer on the main thread for a
// few seconds: shown (drawn once before the first request) and closed when the checks end.
class BusyWhileChecking {
public:
    explicit BusyWhileChecking(MainController& main) : m_main(main) {
        m_main.openPanelProcessing(MainController::kProcessingChecks);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    ~BusyWhileChecking() { m_main.closePanelProcessing(); }
    BusyWhileChecking(const BusyWhileChecking&) = delete;
    BusyWhileChecking& operator=(const BusyWhileChecking&) = delete;

private:
    MainController& m_main;
};

} // namespace

Readiness CheckPrinterReadiness(MainController& main, std::string_view printer, int chosenInk,
                                Date now) {
    const BusyWhileChecking busy(main);
    QWidget* window = main.oMainWindow();
    const Value flags = GetFunctionFlagDic(printer);
    // 2. The printer answers and reports no error.
    int32_t status = 0;
    if (Failed(main, GetPrinterStatusWithPrinterAccess(printer, status)) || Failed(main, status)) {
        return Readiness::Stop;
    }
    // 3. The black ink in the printer.
    int32_t printerInk = 0;
    if (Failed(main, GetInkSetWithPrinterAccess(printer, printerInk))) {
        return Readiness::Stop;
    }
    // 4. The list must know that ink.
    if (IsFunctionFlagAllPaperDisp(printer) != 1 && GetInkSet(printer) != printerInk) {
        CriticalAlertPanelRelativeToWindowOk("ERR0016", ScreenTable(), window);
        return Readiness::Stop;
    }
    // 5. A change the printer cannot run is confirmed.
    const int32_t changeKind = GetFunctionBkInkChange(printer);
    if (chosenInk != printerInk && changeKind == kNoChangeRunWithMessage) {
        const QString message =
            ScreenTextWith("INF0018", ScreenText(printerInk == 1 ? "BInk_Photo" : "BInk_Mat"));
        if (InformationalAlertPanelRelativeToWindowWithManualButton(
                S(message), ScreenTable(), window, nullptr, "Print Cancel Button",
                "Print Continue Button") == kAlertDefault) {
            return Readiness::Stop;
        }
    }
    // 6. Paper-width detection.
    if (Flag(flags, "paper_width")) {
        uint16_t sensing = 0;
        if (Failed(main, IsPaperWidthDetectionWithPrinterAccess(printer, sensing))) {
            return Readiness::Stop;
        }
        if (sensing == 0) {
            CriticalAlertPanelRelativeToWindowOk("ERR0039", ScreenTable(), window);
            return Readiness::Stop;
        }
    }
    // 7. Ink mixing.
    if (Flag(flags, "ink_shake")) {
        std::optional<Date> mixed = PrinterStateDate(main, printer, "InkMixedDay");
        if (IsMaintenanceDue(mixed, now)) {
            AlertPanelRelativeToWindowOk("Alert_ink", ScreenTable(), window);
            mixed = now;
        }
        if (KeepsMaintenanceDates(GetOperationMode()) && mixed) {
            main.setPrinterStates(printer, mixed, std::nullopt, std::nullopt);
        }
    }
    // 8, 9. User paper setting and platen gap: Check Again reads the setting again, Print
    // Anyway goes on, Cancel stops. A printer that cannot report the setting (the simulated
    // modes read -1) never turns right, so after kMaxSettingQuestions checks the checks go
    // on as after Print Anyway.
    auto askUntil = [&](auto read, int32_t wanted, std::string_view alert) {
        for (int asked = 0;; ++asked) {
            int32_t value = 0;
            if (Failed(main, read(value))) {
                return false;
            }
            if (value == wanted || asked == kMaxSettingQuestions) {
                return true;
            }
            const std::int32_t answer = AlertPanelRelativeToWindowWithButtons(
                AlertStyle::Plain, alert, {"Recheck Button", "Print As Is Button", "Cancel Button"},
                0, 2, ScreenTable(), window);
            if (answer != kAlertDefault) {
                return answer == kAlertAlternate;
            }
        }
    };
    if (Flag(flags, "user_paper") &&
        !askUntil([&](int32_t& v) { return GetUserPaperSettingWithPrinterAccess(printer, v); }, 0,
                  "Alert_paper")) {
        return Readiness::Stop;
    }
    if (Flag(flags, "platen_gap") &&
        !askUntil([&](int32_t& v) { return GetPlatenGapWithPrinterAccess(printer, v); }, 1,
                  "Alert_gap")) {
        return Readiness::Stop;
    }
    // 10. A black-ink change by a cleaning run.
    if (IsFunctionBkInkChangeCleaning(printer) == 1 && chosenInk != printerInk) {
        return main.blackInkChangeCommand(printer, static_cast<uint16_t>(chosenInk)) == 0
                   ? Readiness::HeadCleaningRun
                   : Readiness::Stop;
    }
    // 11. Head cleaning.
    if ((changeKind != kNoChangeRun && changeKind != kNoChangeRunWithMessage) ||
        chosenInk == printerInk) {
        if (Flag(flags, "head_cleaning") &&
            IsMaintenanceDue(PrinterStateDate(main, printer, "HeadCleanDay"), now)) {
            if (AlertPanelRelativeToWindowYesNo("Alert_cleaning", ScreenTable(), window) ==
                kAlertDefault) {
                const int started = main.headCleaningCommand(printer, 1);
                return started == 0 ? Readiness::HeadCleaningRun : Readiness::Stop;
            }
            // Declined: the date is stamped; -1 is a printer no longer ready (shown).
            if (main.headCleaningCommand(printer, 0) == -1) {
                return Readiness::Stop;
            }
        }
    }
    // 12. Automatic nozzle check.
    return AskNozzleCheck(main, printer, now);
}

Readiness AskNozzleCheck(MainController& main, std::string_view printer, Date now) {
    const Value flags = GetFunctionFlagDic(printer);
    if (!Flag(flags, "auto_cleaning") ||
        !IsNozzleCheckDue(PrinterStateDate(main, printer, "AutoCleanDay"), now)) {
        return Readiness::Passed;
    }
    if (AlertPanelRelativeToWindowYesNo("Alert_nozzle", ScreenTable(), main.oMainWindow()) ==
        kAlertDefault) {
        return main.autoCleaningCommand(printer, 1) == 0 ? Readiness::AutoCleaningRun
                                                         : Readiness::Stop;
    }
    return main.autoCleaningCommand(printer, 0) == -1 ? Readiness::Stop : Readiness::Passed;
}

} // namespace hl
