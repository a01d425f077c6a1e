#include "ui/common/PrinterReadiness.h"

#include "foundation/DateTime.h"
#include "hosts/PrinterModel.h"
#include "settings/Alerts.h"
#include "settings/Settings.h"
#include "ui/common/ScreenParts.h"
#include "ui/common/ScreenText.h"
#include "ui/main/MainController.h"

#include <chrono>

namespace hl {

namespace {

constexpr double kFortnightSeconds = 1209600.0;
constexpr int32_t kChangeByCleaning = 1;
constexpr int32_t kNoChangeRun = 3;
constexpr int32_t kNoChangeRunWithMessage = 4;

std::optional<Date> DateOf(const Value* states, std::string_view key) {
    const Value* v = states ? states->find(key) : nullptr;
    const Date* d = v ? v->asDate() : nullptr;
    return d ? std::optional<Date>(*d) : std::nullopt;
}

bool Flag(const Value& flags, std::string_view key) {
    return flags.intAt(key) != 0;
}

bool StampsInMode() {
    const int mode = GetOperationMode();
    return mode == 0 || mode == 5 || mode == 6;
}

// Shows a failed printer call; true when it failed.
bool Failed(MainController& main, int32_t code) {
    if (code == 0) {
        return false;
    }
    if (code != kPrinterCancelled) {
        CriticalAlertPanelRelativeToWindowOk(GetPrinterErrorCodeKey(code).value_or("ERR0018"),
                                             ScreenTable(), main.oMainWindow());
    }
    return true;
}

} // namespace

bool IsFortnightDue(const Value* states, std::string_view key, Date now) {
    const std::optional<Date> last = DateOf(states, key);
    return !last || now.secondsSince1970 - last->secondsSince1970 >= kFortnightSeconds;
}

bool IsDailyDue(const Value* states, std::string_view key, Date now) {
    const std::optional<Date> next = ConvertTommorowDate(DateOf(states, key));
    return !next || now >= *next;
}

Readiness CheckPrinterReadiness(MainController& main, std::string_view printer, int chosenInk) {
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
    const Date now = NowDate();
    // 7. Ink mixing.
    if (Flag(flags, "ink_shake")) {
        const Value* states = main.getPrinterStates(printer);
        std::optional<Date> mixed = DateOf(states, "InkMixedDay");
        if (IsFortnightDue(states, "InkMixedDay", now)) {
            AlertPanelRelativeToWindowOk("Alert_ink", ScreenTable(), window);
            mixed = now;
        }
        if (StampsInMode() && mixed) {
            main.setPrinterStates(printer, mixed, std::nullopt, std::nullopt);
        }
    }
    // 8, 9. User paper setting and platen gap, asked until right or declined.
    auto askUntil = [&](auto read, int32_t wanted, std::string_view alert) {
        for (;;) {
            int32_t value = 0;
            if (Failed(main, read(value))) {
                return false;
            }
            if (value == wanted ||
                AlertPanelRelativeToWindowOkCancel(alert, ScreenTable(), window) != kAlertDefault) {
                return true;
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
    if (IsFunctionBkInkChangeCleaning(printer) == 1 && changeKind == kChangeByCleaning &&
        chosenInk != printerInk) {
        return main.blackInkChangeCommand(printer, static_cast<uint16_t>(chosenInk)) == 0
                   ? Readiness::HeadCleaningRun
                   : Readiness::Stop;
    }
    // 11. Head cleaning.
    if ((changeKind != kNoChangeRun && changeKind != kNoChangeRunWithMessage) ||
        chosenInk == printerInk) {
        if (Flag(flags, "head_cleaning") &&
            IsFortnightDue(main.getPrinterStates(printer), "HeadCleanDay", now)) {
            if (AlertPanelRelativeToWindowYesNo("Alert_cleaning", ScreenTable(), window) ==
                kAlertDefault) {
                const int started = main.headCleaningCommand(printer, 1);
                return started == 0 ? Readiness::HeadCleaningRun : Readiness::Stop;
            }
            main.headCleaningCommand(printer, 0);
        }
    }
    // 12. Automatic nozzle check.
    return AskNozzleCheck(main, printer);
}

Readiness AskNozzleCheck(MainController& main, std::string_view printer) {
    const Value flags = GetFunctionFlagDic(printer);
    if (!Flag(flags, "auto_cleaning") ||
        !IsDailyDue(main.getPrinterStates(printer), "AutoCleanDay", NowDate())) {
        return Readiness::Passed;
    }
    if (AlertPanelRelativeToWindowYesNo("Alert_nozzle", ScreenTable(), main.oMainWindow()) ==
        kAlertDefault) {
        return main.autoCleaningCommand(printer, 1) == 0 ? Readiness::AutoCleaningRun
                                                         : Readiness::Stop;
    }
    main.autoCleaningCommand(printer, 0);
    return Readiness::Passed;
}

} // namespace hl
