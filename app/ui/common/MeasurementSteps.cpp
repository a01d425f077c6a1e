/*
 * Carries a measurement from its start to the record the operator applies. StartMeasurement leaves
 * the plug-in running, EndMeasurement collects the data after its call-back, and the generation
 * steps ask, run the work and judge its forecast before the comment sheet opens. The functions
 * keep no state of their own; the sheets they fill belong to the main controller and are shared
 * between screens.
 */
#include "ui/common/MeasurementSteps.h"

#include "records/ClbFileFunctions.h"
#include "settings/Alerts.h"
#include "ui/common/ScreenParts.h"
#include "ui/common/ScreenText.h"
#include "ui/main/MainController.h"
#include "ui/controls/MaxTextField.h"
#include "ui/main/SharedSheets.h"

#include <QDialog>
#include <QLabel>
#include <QMetaObject>

namespace hl {

namespace {

constexpr int32_t kMeasureAgain = 100;
constexpr int kMeasurementCancelled = -1;

} // namespace

bool StartMeasurement(const CallbackTargetPtr& controller, const std::string& device,
                      const std::string& model, const std::function<Value()>& prepare,
                      QWidget* window) {
    int32_t code = DoParameterProc(controller, device, model);
    if (code == 0) {
        code = DoPrepareProc(controller, device, prepare());
    }
    if (code == 0) {
        do {
            code = DoStartProc(controller, device);
        } while (code == kMeasureAgain);
        // Only the start step is this lenient: a nonzero code from the parameter or prepare step
        // is a failure even when it has no message key.
        if (code == 0 || !GetSpectrometerErrorCodeKey(code)) {
            return true; // the plug-in measures and calls back
        }
    }
    ShowInstrumentFailure(code, window);
    // The finish step follows a failure of any of the three steps. After a true return it is left
    // to EndMeasurement.
    if (const int32_t finish = DoFinishProc(controller, device); finish != 0) {
        ShowInstrumentFailure(finish, window);
    }
    return false;
}

bool EndMeasurement(const CallbackTargetPtr& controller, const std::string& device, int result,
                    const Value* data, QWidget* window) {
    // The finish step below runs whatever the result was, and its failure turns good data into
    // false. A data step that answers -1 also gives false, but silently.
    bool ok = result == 0;
    if (result == 0) {
        if (const int32_t code = DoGetDataProc(controller, device, data); code != 0) {
            ok = false;
            if (code != kMeasurementCancelled) {
                ShowInstrumentFailure(code, window);
            }
        }
    } else if (result != kMeasurementCancelled) {
        CriticalAlertPanelRelativeToWindowOk("ERR0021", ScreenTable()); // application-modal
    }
    if (const int32_t finish = DoFinishProc(controller, device); finish != 0) {
        ShowInstrumentFailure(finish, window);
        return false;
    }
    return ok;
}

namespace {
bool ReadsAFile(const std::string& device) {
    return IsMachineControll(device) != 1;
}
} // namespace

bool AskToGenerate(MainController& main, const std::string& device, QWidget* window) {
    if (!ReadsAFile(device) &&
        AlertPanelRelativeToWindowOkCancel("Alert_measurement", ScreenTable(), window) !=
            kAlertDefault) {
        return false;
    }
    // The sheet is still open on return, so after true the caller has to close it.
    main.openPanelProcessing(1);
    return true;
}

std::function<void()> GenerationWork(QObject* context, std::function<int32_t()> generate,
                                     std::function<void(int32_t)> ended) {
    return [context, generate = std::move(generate), ended = std::move(ended)] {
        const int32_t forecast = generate();
        // A queued call posts ended to the context's thread; a direct one would run it on the
        // worker. The closures own copies of both functions and the forecast, so they do not
        // depend on the caller's frame.
        QMetaObject::invokeMethod(
            context, [ended, forecast] { ended(forecast); }, Qt::QueuedConnection);
    };
}

// The alert answers 1 for its default button, here No. With forecast 1, answer 0 returns true and
// answer 1 returns false. A class such as 3 or -5 is refused without a question.
bool AcceptForecast(int32_t forecast, QWidget* window) {
    if (forecast == 1 || forecast == 2) {
        // No is the default and discards.
        return AlertPanelRelativeToWindowYesNoDefaultNo(forecast == 1 ? "WRM0010" : "WRM0011",
                                                        ScreenTable(), window) != 1;
    }
    if (forecast != 0) {
        CriticalAlertPanelRelativeToWindowOk("ERR0017", ScreenTable(), window);
        return false;
    }
    return true;
}

void OpenCommentSheet(MainController& main, const QString& comment, QObject* context,
                      std::function<void(const std::string&)> ended) {
    SharedSheets& s = main.sheets();
    s.oComTextComment->setText(comment);
    // The sheet is shared and opened again and again, so the connection must end after one use;
    // otherwise an earlier caller's ended would run at the next closing. The comment is captured
    // by value because this function returns while the sheet is open.
    QObject::connect(
        s.oPanelComment, &QDialog::finished, context,
        [&s, comment, ended = std::move(ended)](int code) {
            // The old text goes back into the field first, so the line that reads the field serves
            // both OK and Cancel.
            if (code != 1) {
                s.oComTextComment->setText(comment);
            }
            ended(S(s.oComTextComment->text()));
        },
        Qt::SingleShotConnection);
    s.oPanelComment->open();
    s.oPanelComment->activateWindow();
    s.oComTextComment->setFocus();
}

std::optional<Value> ApplyRecord(const std::string& printer, int row, QWidget* window) {
    Value item = Value::dictionary();
    item["printer_name"] = printer;
    Value result = UpdateClbDicOfApply(row, item);
    // An answer that is not a dictionary is the sign of failure; the item sent carries only the
    // printer's name, and the row picks the record.
    if (!result.isDictionary()) {
        CriticalAlertPanelRelativeToWindowOk("ERR0032", ScreenTable(), window);
        return std::nullopt;
    }
    return result;
}

// All six fields are rewritten before the sheet opens, so nothing of the record shown before
// remains. The keys, "mike_weeb" included, must match the dictionary's spelling.
void OpenApplySheet(MainController& main, const Value& applied) {
    SharedSheets& s = main.sheets();
    s.oAppTextPaper->setText(QText(applied, "media_name"));
    s.oAppTextInk->setText(QText(applied, "ink_info"));
    s.oAppTextQuality->setText(QText(applied, "quality"));
    s.oAppTextMicroweeb->setText(QText(applied, "mike_weeb"));
    s.oAppTextSuper->setText(QText(applied, "super"));
    s.oAppTextBoth->setText(QText(applied, "both"));
    s.oPanelApply->open();
}

} // namespace hl
