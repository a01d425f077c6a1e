// What Next starts on steps 4, 6 and 7: the chart print on the print thread, the
// measurement through the instrument host, the table generation on the generation
// thread, the comment, the apply and the confirmation's result.
#include "calib/CalibPaperWhite.h"
#include "foundation/DateTime.h"
#include "foundation/SafeFiles.h"
#include "hosts/PrintJob.h"
#include "hosts/PrinterModel.h"
#include "records/ClbFileFunctions.h"
#include "settings/Alerts.h"
#include "settings/Settings.h"
#include "ui/common/MeasurementSteps.h"
#include "ui/common/ScreenParts.h"
#include "ui/common/ScreenText.h"
#include "ui/controls/MaxTextField.h"
#include "ui/controls/StepperEditView.h"
#include "ui/main/MainController.h"
#include "ui/main/SharedSheets.h"
#include "ui/panels/AccuracyView.h"
#include "ui/wizard/WizListController.h"
#include "ui/wizard/WizardClock.h"
#include "ui/wizard/WizardController.h"
#include "ui/wizard/WizardText.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QTimer>

namespace hl {

namespace {

constexpr int kPrintStartDelayMs = 100;
constexpr std::chrono::milliseconds kKeepAwakeInterval{29000};
constexpr std::chrono::milliseconds kDemoPrintTime{5000};
constexpr std::int32_t kMeasureAgain = 100;

// The message of a failed printer call; a failure the table has no key for still shows
// the general failure, a cancel (799) nothing.
std::optional<std::string> PrinterFailureKey(std::int32_t code) {
    if (code == kJobCancelled) {
        return std::nullopt;
    }
    return GetPrinterErrorCodeKey(code).value_or("ERR0018");
}

} // namespace

// ------------------------------------------------------------------ alerts

void WizardController::showAlert(const std::string& key) {
    CriticalAlertPanelRelativeToWindowOk(key, ScreenTable(), m_mainWindow);
}

void WizardController::showRecordWriteFailureLater() {
    // Once the sheet that asked for the write has closed.
    QTimer::singleShot(0, m_view, [this] { m_main.showRecordWriteFailure(m_mainWindow); });
}

// ------------------------------------------------------------------ print

Value WizardController::makeChartJob() const {
    const std::string printer = getSelectedPrinter();
    const std::string m = model();
    int temperature = oViewTemperature->intValue();
    if (temperatureMode() == 1) {
        temperature = ConvertTemperatureFtoC(temperature).value_or(temperature);
    }
    Value job = Value::dictionary();
    job["printer_name"] = printer;
    job["serial_no"] = GetSerialNo(printer).value_or("");
    job["mes_machine"] = instrument();
    job["mes_index"] = oWizPopupCalib->currentIndex();
    job["media_name"] = paper();
    job["quality"] = quality();
    job["temperature"] = temperature;
    job["humidity"] = oViewHumidity->intValue();
    job["papersource_id"] = GetPaperSourceId(m, paperSource()).value_or("");
    job["autocut_index"] = oWizPopupAutocut->currentIndex();
    job["print_date"] = m_clock->now();
    job["drytime"] = m_main.getDryTime();
    job["ink_info"] = chosenInk();
    job["status"] = m_curWizardKind == 1 ? 1 : 0;
    const int row = m_list->getListIndex();
    const auto path =
        m_list->getIsNewAddIndex() ? std::nullopt : GetClbFilePathFromListIndex(printer, row);
    job["clb_path"] = path ? path->string() : std::string();
    job["page"] = 1;
    return job;
}

void WizardController::printChart() {
    const std::string printer = getSelectedPrinter();
    if (!printerUnchanged(printer)) {
        return;
    }
    m_list->rowToPrint(); // the list shows the row the print writes
    // A data folder that cannot take the record is named before paper or ink is used.
    if (!m_main.checkDataFolderWritable(m_mainWindow)) {
        return;
    }
    // A printer whose record folder is full cannot store the print: say so before any
    // paper or ink is used.
    if (m_list->getIsNewAddIndex() &&
        m_recordCount(GetPrinterKeyFromName(printer)) >= kMaxRecordsPerPrinter) {
        showAlert("ERR0012");
        return;
    }
    m_main.openPanelProcessing(0);
    QTimer::singleShot(kPrintStartDelayMs, m_view, [this] { printStart(); });
}

void WizardController::printStart() {
    const Value job = makeChartJob();
    // The sleep lock keeps the computer awake for the whole print; the keep-awake timer has
    // nothing to refresh.
    m_sleepLock = m_main.keepAwake().hold(kPrintingChartReason);
    m_keepAwake = m_clock->repeat(kKeepAwakeInterval, [] {});
    joinWorkers();
    m_printRunning = true;
    m_printThread = std::thread([this, job] { printThread(job); });
}

void WizardController::printThread(Value job) {
    const std::string printer(job.textAt("printer_name"));
    const std::int32_t mode = GetOperationMode();
    auto handBack = [this](std::function<void()> call) {
        QMetaObject::invokeMethod(m_view, std::move(call), Qt::QueuedConnection);
    };
    auto report = [&](std::optional<std::string> key,
                      std::optional<std::string> message = std::nullopt) {
        handBack([this, key, message] { printErrorEnded(key, message); });
        m_main.setUserCancel(0);
    };
    auto cancelled = [this] { return m_main.getUserCancel() != 0; };

    if (mode == 5) {
        // The colour identification the print-data plug-in reads beside the job.
        const auto size = static_cast<std::uint8_t>(GetFunctionColorIDNum(printer));
        std::vector<std::uint8_t> colorID(size);
        if (const std::int32_t code = GetColorIDWithPrinterAccess(printer, colorID.data(), size);
            code != 0) {
            report(PrinterFailureKey(code));
            return;
        }
        std::error_code ec;
        const std::filesystem::path folder = PrivateTempFolder(ec);
        const std::string name = GetModelName(printer).value_or("") + ".dat";
        if (ec || !IsSafePathComponent(name) || WriteFileAtomically(folder / name, colorID)) {
            report("ERR0030");
            return;
        }
    }
    int code = 0;
    if (mode == 1) {
        m_clock->sleep(kDemoPrintTime, cancelled);
    } else {
        code = TiffMakeProc(m_callback, job, temperatureMode());
    }
    PrintDataPrepareWithPrinterAccess(printer);
    if (cancelled()) {
        report(GetMakeTiffErrorCodeKey(kJobCancelled));
        return;
    }
    if (code != 0) {
        report(GetMakeTiffErrorCodeKey(code), ChartJobMessage(code, job));
        return;
    }
    std::int32_t status = 0;
    if (const std::int32_t c = GetPrinterStatusWithPrinterAccess(printer, status);
        c != 0 || status != 0) {
        report(PrinterFailureKey(c != 0 ? c : status));
        return;
    }
    handBack([this] { m_main.setPrcLabelProcessing("Main_oPrcLabelPrinting"); });
    if (const std::int32_t c = PrintDataWithPrinterAccess(printer); c != 0) {
        report(cancelled() ? std::nullopt : PrinterFailureKey(c));
        return;
    }
    handBack([this, job] { printEnded(job); });
    m_main.setUserCancel(0);
}

void WizardController::printErrorEnded(const std::optional<std::string>& key,
                                       const std::optional<std::string>& message) {
    m_printRunning = false;
    m_main.closePanelProcessing();
    m_keepAwake.reset();
    m_sleepLock.release();
    if (key && message) {
        CriticalAlertPanelRelativeToWindowOkAddSubMsg(*key, *message, ScreenTable(), m_mainWindow);
    } else if (key) {
        showAlert(*key);
    }
}

void WizardController::printEnded(const Value& job) {
    m_printRunning = false;
    m_main.closePanelProcessing();
    m_keepAwake.reset();
    m_sleepLock.release();
    const int status = m_list->getListSelectedStatus();
    const int row = m_list->rowToPrint();
    const Value stored =
        status > 1 ? UpdateClbDicOfPrint_confirm(row, job) : UpdateClbDicOfPrint(row, job);
    if (stored.isNull()) {
        // No record behind the chart: the road stops on the print step, from which the
        // operator prints again or goes Home.
        m_main.showRecordWriteFailure(m_mainWindow);
        updateWizardTabView(kStepPrint);
        return;
    }
    updateWizardTabView(kStepWait);
}

void WizardController::cancelPrint() {
    PrintDataCancelWithPrinterAccess(getSelectedPrinter());
}

// ------------------------------------------------------------------ measurement

void WizardController::calibProcess() {
    const std::string printer = getSelectedPrinter();
    const std::string device = instrument();
    const std::string m = model();
    std::int32_t code = DoParameterProc(m_callback, device, m);
    if (code == 0) {
        const int row = m_list->getListIndex();
        const std::int32_t index = GetCalibIndexFromPrinterNameAndListIndex(printer, row);
        Value dic = Value::dictionary();
        dic["modelname"] = m;
        dic["calibindex"] = index;
        dic["serial_no"] = GetSerialNo(printer).value_or("");
        dic["inkset"] = GetCalibIndexInkSet(printer, index);
        dic["chart_use_type"] = m_curWizardKind == 1 ? 1 : 0;
        code = DoPrepareProc(m_callback, device, dic);
    }
    if (code == 0) {
        do {
            code = DoStartProc(m_callback, device);
        } while (code == kMeasureAgain);
    }
    if (code == 0 || !GetSpectrometerErrorCodeKey(code)) {
        return; // the plug-in measures on its sheet and reports back
    }
    ShowInstrumentFailure(code, m_mainWindow);
    if (const std::int32_t finish = DoFinishProc(m_callback, device); finish != 0) {
        ShowInstrumentFailure(finish, m_mainWindow);
    }
}

void WizardController::calibCompleteProcessRestart() {
    calibProcess();
}

void WizardController::calibCompleteProcess(std::int8_t result) {
    const std::string printer = getSelectedPrinter();
    const std::string device = instrument();
    Value dic = Value::dictionary();
    dic["modelname"] = model();
    dic["chart_use_type"] = m_curWizardKind == 1 ? 1 : 0;
    if (!EndMeasurement(m_callback, device, result, &dic, m_mainWindow)) {
        return; // the record keeps its status
    }
    m_mesDate = m_clock->now();
    const int row = m_list->getListIndex();
    if (m_curWizardKind == 1) {
        const std::int32_t precision = GetPrecisionResult(printer, paper());
        if (precision < 0) {
            CriticalAlertLater(m_view, "ERR0018", m_mainWindow);
            return;
        }
        const Value info = GetInformationListItemDic(printer, row);
        Value item = Value::dictionary();
        item["printer_name"] = printer;
        item["mes_date"] = m_mesDate;
        item["precision"] = static_cast<std::uint16_t>(precision);
        item["temperature"] = info.intAt("temperature");
        item["humidity"] = info.intAt("humidity");
        item["comment"] = std::string(info.textAt("comment"));
        saveMeasurement(row, std::move(item), true);
        return;
    }
    if (!AskToGenerate(m_main, device, m_mainWindow)) {
        return; // the measurement is dropped; the record stays dried
    }
    // The generation's result is kept in the record: a data folder that could not take it is
    // named before the generation runs.
    if (!m_main.checkDataFolderWritable(m_mainWindow)) {
        return;
    }
    joinWorkers();
    m_generateThread =
        std::thread([this, printer, media = paper()] { doGenerateThread(printer, media); });
}

// ------------------------------------------------------------------ generation

void WizardController::doGenerateThread(std::string printer, std::string media) {
    const std::int32_t result = DoGenerateProc(m_callback, printer, media);
    QMetaObject::invokeMethod(
        m_view, [this, result] { generateEnded(result); }, Qt::QueuedConnection);
}

void WizardController::generateEnded(std::int32_t result) {
    m_main.closePanelProcessing();
    if (result == 1 || result == 2) {
        // "No" is the default (answers 1); "Yes" keeps the calibration.
        if (AlertPanelRelativeToWindowYesNoDefaultNo(result == 1 ? "WRM0010" : "WRM0011",
                                                     ScreenTable(),
                                                     m_mainWindow) != kAlertAlternate) {
            return;
        }
    } else if (result != 0) {
        showAlert("ERR0017");
        return;
    }
    const Value info = GetInformationListItemDic(getSelectedPrinter(), m_list->getListIndex());
    OpenCommentSheet(m_main, QString::fromStdString(std::string(info.textAt("comment"))), m_view,
                     [this](const std::string& comment) { commentPanelSheetDidEnd(comment); });
}

void WizardController::commentPanelSheetDidEnd(const std::string& comment) {
    int temperature = oViewTemperature->intValue();
    if (temperatureMode() == 1) {
        temperature = ConvertTemperatureFtoC(temperature).value_or(temperature);
    }
    Value item = Value::dictionary();
    item["printer_name"] = getSelectedPrinter();
    item["temperature"] = temperature;
    item["humidity"] = oViewHumidity->intValue();
    item["mes_date"] = m_mesDate;
    item["comment"] = comment;
    saveMeasurement(m_list->getListIndex(), std::move(item), false);
}

void WizardController::saveMeasurement(int row, Value item, bool confirm) {
    const bool written = confirm ? UpdateClbDicOfMeasurement_confirm(row, item)
                                 : UpdateClbDicOfMeasurement(row, item);
    if (written) {
        m_unsaved.reset();
        QTimer::singleShot(0, m_view, [this] { updateWizardTabView(kStepApply); });
        return;
    }
    // Nothing measured is lost: the step offers to write it once the folder takes records.
    m_unsaved = UnsavedMeasurement{row, std::move(item), confirm};
    QTimer::singleShot(0, m_view, [this] {
        if (m_unsaved && m_curStep == kStepMeasure) {
            updateWizardTabView(kStepMeasure);
        }
    });
    showRecordWriteFailureLater();
}

void WizardController::saveUnsavedMeasurement() {
    if (!m_unsaved || !m_main.checkDataFolderWritable(m_mainWindow)) {
        return;
    }
    UnsavedMeasurement unsaved = std::move(*m_unsaved);
    saveMeasurement(unsaved.row, std::move(unsaved.item), unsaved.confirm);
}

// ------------------------------------------------------------------ apply and result

void WizardController::applyOrConfirm() {
    const std::string printer = getSelectedPrinter();
    SharedSheets& sheets = m_main.sheets();
    if (m_curWizardKind == 1) {
        const Value info = GetInformationListItemDic(printer, m_list->getListIndex());
        const auto precision = static_cast<std::int32_t>(info.intAt("precision"));
        sheets.oAccuracyView->setCurrentAccuracy(GetPrecisionViewValue(precision));
        sheets.oTextConfirmResult->setText(QString::fromStdString(
            WizardText(GetPrecisionStatus(precision) != 0 ? "Main_oWizConfirmResult_bad"
                                                          : "Main_oWizConfirmResult_good")));
        sheets.oPanelAccuracy->open();
        return;
    }
    if (!printerUnchanged(printer)) {
        return;
    }
    const std::optional<Value> applied = ApplyRecord(printer, m_list->getListIndex(), m_mainWindow);
    if (!applied) {
        return;
    }
    OpenApplySheet(m_main, *applied);
    updateWizardTabView(kStepApplied);
}

} // namespace hl
