// The printing side of the manual screen: the print run (one chart per quality, or
// every quality of the paper in one run, each printed page becoming a record) and,
// in operation mode 3, the chart-image output of every instrument and calibration
// index of the printer's model.
#include "chart/ChartJob.h"
#include "foundation/Paths.h"
#include "foundation/SafeFiles.h"
#include "hosts/InstrumentHost.h"
#include "hosts/PrintJob.h"
#include "hosts/PrinterModel.h"
#include "records/ClbFileFunctions.h"
#include "settings/Alerts.h"
#include "settings/Settings.h"
#include "ui/common/MeasurementRelay.h"
#include "ui/common/ScreenParts.h"
#include "ui/common/ScreenText.h"
#include "ui/controls/StepperEditView.h"
#include "ui/main/MainController.h"
#include "ui/manual/ManListController.h"
#include "ui/manual/ManualController.h"
#include "ui/wizard/WizardClock.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace hl {

namespace {

constexpr int kKeepAwakeMs = 29000;
// Reached with >= and only for a new row: at 99998 records one more can be added, at 99999 the
// page's record is refused, while an existing record can still be updated.
constexpr int kRecordLimit = 99999;
// Used where the chart output fails on its own checks, so that these failures get their message
// through ChartErrorKey like the codes of the chart calls.
constexpr int kChartFailure = 718;

// An empty result means the job was cancelled and no alert is due. A code without a key of its own
// falls back to ERR0018. Callers pass nonzero codes only, since zero is success.
std::optional<std::string> PrinterErrorKey(int32_t code) {
    if (code == kJobCancelled) {
        return std::nullopt;
    }
    return GetPrinterErrorCodeKey(code).value_or("ERR0018");
}

// Same contract as PrinterErrorKey, but for the codes of the chart-making calls, which have their
// own key table; a code has to go to the function that matches its source.
std::optional<std::string> ChartErrorKey(int code) {
    if (code == kJobCancelled) {
        return std::nullopt;
    }
    return GetMakeTiffErrorCodeKey(code).value_or("ERR0018");
}

} // namespace

void ManualController::onMainThread(const std::function<void()>& call) {
    // A blocking queued call to the thread it is made from would deadlock, so on the controller's
    // own thread the call runs directly.
    if (QThread::currentThread() == thread()) {
        call();
        return;
    }
    // The worker stands still until the call has run, which is why callers may capture their
    // locals by reference. It also means the main thread must keep delivering m_handBack's events
    // while it waits for the worker.
    QMetaObject::invokeMethod(&m_handBack, call, Qt::BlockingQueuedConnection);
}

void ManualController::startWorker(std::function<void()> work) {
    // Assigning to a std::thread that is still joinable terminates the program, so the previous
    // worker is joined first. The end steps clear m_busy while their worker is still waiting in
    // onMainThread, so a new start can find a thread that has not returned yet.
    joinWorker();
    m_busy = true;
    // Both flags are set before the thread exists; set afterwards, they could overwrite what a
    // very short job has already reported.
    m_workerEnded = false;
    m_worker = std::thread([this, work = std::move(work)] {
        work();
        m_workerEnded = true;
    });
}

void ManualController::cancelPrint() {
    // This only passes the request on. The run itself stops when one of its calls returns a
    // nonzero code or when it finds the main controller's user-cancel flag set to 1.
    PrintDataCancelWithPrinterAccess(getSelectedPrinter());
}

// ------------------------------------------------------------------ print run

Value ManualController::buildPrintJob() const {
    // The controls are read here, on the main thread, because widgets must not be touched from the
    // worker; printThread then works from this snapshot.
    const std::string printer = getSelectedPrinter();
    const int row = m_list->getListIndex();
    Value job = Value::dictionary();
    job["printer_name"] = printer;
    job["serial_no"] = GetSerialNo(printer).value_or("");
    job["mes_machine"] = instrument();
    job["mes_index"] = oManPopupCalib->currentIndex();
    job["media_name"] = paper();
    job["quality"] = S(oManPopupQuality->currentText());
    job["temperature"] = CelsiusOf(oViewTemperature->intValue(), m_range);
    job["humidity"] = oViewHumidity->intValue();
    job["papersource_id"] = GetPaperSourceId(model(), S(oManPopupFeed->currentText())).value_or("");
    job["autocut_index"] = oManPopupAutocut->currentIndex();
    // Provisional, like the quality: printThread overwrites both in each page's copy of the job.
    job["print_date"] = m_clock->now();
    job["drytime"] = m_main.getDryTime();
    job["ink_info"] = inkNumber();
    // List statuses above 1 become 1 and the rest 0, so 2 gives 1 and 1 gives 0. The record step
    // uses the same threshold to choose its update function.
    job["status"] = m_list->getListSelectedStatus() > 1 ? 1 : 0;
    const std::optional<std::filesystem::path> record = GetClbFilePathFromListIndex(printer, row);
    job["clb_path"] = record ? record->string() : std::string();
    return job;
}

void ManualController::printStart() {
    const Value job = buildPrintJob();
    // Created on the first run and reused by later ones; the controller owns it as its parent.
    if (!m_timerStopSleep) {
        m_timerStopSleep = new QTimer(this);
        m_timerStopSleep->setInterval(kKeepAwakeMs);
        // The sleep lock keeps the computer awake for the whole run: nothing to refresh.
        connect(m_timerStopSleep, &QTimer::timeout, this, [] {});
    }
    m_sleepLock = m_main.keepAwake().hold(kPrintingChartReason);
    m_timerStopSleep->start();
    startWorker([this, job] { printThread(job); });
}

void ManualController::printThread(Value job) {
    // Runs on the worker, so everything that touches the screen goes through onMainThread. Each
    // way out passes through printErrorEnded or printEnded, which close the sheet and release the
    // sleep lock.
    const std::string printer(job.textAt("printer_name"));
    const std::string media(job.textAt("media_name"));
    const int ink = static_cast<int>(job.intAt("ink_info"));
    const int mode = GetOperationMode();
    // 1. The qualities of the run.
    std::vector<std::string> qualities;
    // The popup's entry for all qualities is recognised by its localized text. It expands to those
    // qualities of the paper for which CheckCalibIndexFromItems returns 1; if none does, the page
    // loop is skipped and the run ends without an alert.
    if (job.textAt("quality") == ScreenString("ALLResolution")) {
        const Value popup = GetQualityPopupArray(printer, media);
        if (const Array* all = popup.asArray()) {
            for (const Value& q : *all) {
                if (CheckCalibIndexFromItems(printer, media, q.toText(), ink) == 1) {
                    qualities.emplace_back(q.toText());
                }
            }
        }
    } else {
        qualities.emplace_back(job.textAt("quality"));
    }
    // For failures before the first page: printErrorEnded does the whole ending here, and the
    // caller must return straight after.
    auto failBeforePages = [this](std::optional<std::string> key) {
        onMainThread([this, key] { printErrorEnded(key); });
    };
    // 2. The colour identification data, in the private temporary folder.
    if (mode == 5) {
        // Only the low byte is kept, giving 0 to 255, because the call takes its size as one byte;
        // the buffer has exactly the size that is passed.
        const auto size = static_cast<uint8_t>(GetFunctionColorIDNum(printer) & 0xff);
        std::vector<uint8_t> colorID(size);
        if (const int32_t code = GetColorIDWithPrinterAccess(printer, colorID.data(), size);
            code != 0) {
            failBeforePages(PrinterErrorKey(code));
            return;
        }
        const std::string name = GetModelName(printer).value_or(printer) + ".dat";
        std::error_code ec;
        const std::filesystem::path folder = PrivateTempFolder(ec);
        // The tests run in this order so that nothing is written when the folder is unavailable or
        // the name, built from the model or printer name, is not a plain path component.
        if (ec || !IsSafePathComponent(name) || WriteFileAtomically(folder / name, colorID)) {
            failBeforePages("ERR0032");
            return;
        }
    }
    // 3. The printer answers.
    int32_t status = 0;
    // The call can fail, or succeed and report a nonzero status; both stop the run. The call's own
    // code takes precedence: code 0 with status 7 looks up the key for 7.
    if (const int32_t code = GetPrinterStatusWithPrinterAccess(printer, status);
        code != 0 || status != 0) {
        failBeforePages(PrinterErrorKey(code != 0 ? code : status));
        return;
    }
    // 4. The pages.
    std::optional<std::string> message;
    std::optional<std::string> messageText; // replaces the key's own text
    bool failed = false;
    // Also true when the choice of all qualities leaves just one, so that the list is notified in
    // that case too.
    const bool allQualities =
        qualities.size() > 1 || job.textAt("quality") == ScreenString("ALLResolution");
    int page = 0;
    for (const std::string& quality : qualities) {
        ++page;
        onMainThread([this] { m_main.setPrcLabelProcessing("Main_oPrcLabelStandBy"); });
        // Each page gets its own copy, so its quality, date and number, counted from 1, do not
        // leak into the next.
        Value pageJob = job;
        pageJob["quality"] = quality;
        pageJob["print_date"] = m_clock->now();
        pageJob["page"] = page;
        // Mode 1 makes no chart and waits instead; the printer calls below are still made.
        if (mode == 1) {
            m_pageWait();
        } else if (const int code = TiffMakeProc(m_relay, pageJob, m_main.getTemperatureMode());
                   code != 0) {
            // For a cancelled job the key is empty, and the end step then shows no alert although
            // failed is set.
            message = ChartErrorKey(code);
            messageText = ChartJobMessage(code, pageJob);
            failed = true;
            break;
        }
        // Making the first chart takes time, so the printer is asked again before any data goes
        // out. Later pages rely on the code returned by the print call.
        if (page == 1) {
            if (const int32_t code = GetPrinterStatusWithPrinterAccess(printer, status);
                code != 0 || status != 0) {
                message = PrinterErrorKey(code != 0 ? code : status);
                failed = true;
                break;
            }
        }
        PrintDataPrepareWithPrinterAccess(printer);
        // A cancel seen here ends the run before this page is sent. No message is set, so no alert
        // follows.
        if (m_main.getUserCancel() == 1) {
            failed = true;
            break;
        }
        onMainThread([this] { m_main.setPrcLabelProcessing("Main_oPrcLabelPrinting"); });
        if (const int32_t code = PrintDataWithPrinterAccess(printer); code != 0) {
            message = PrinterErrorKey(code);
            failed = true;
            break;
        }
        // The record step runs on the main thread: the store's timers live there.
        onMainThread([&] {
            // With all qualities the list is notified for every page, ahead of the reads of its
            // index and status below.
            if (allQualities) {
                NotificationCenter::defaultCenter().post("ListUpdateNotification", -4);
            }
            if (GetClbListCount(GetPrinterKeyFromName(printer)) >= kRecordLimit &&
                m_list->getIsNewAddIndex() == 1) {
                message = "ERR0012";
                failed = true;
                return;
            }
            // The row and its status are read anew for each page instead of being taken from the
            // job, which was built before the first page.
            const int row = m_list->getListIndex();
            const Value written = m_list->getListSelectedStatus() > 1
                                      ? UpdateClbDicOfPrint_confirm(row, pageJob)
                                      : UpdateClbDicOfPrint(row, pageJob);
            if (!written.isDictionary()) {
                message = "ERR0032";
                failed = true;
            }
        });
        // Set by the main-thread step above; reading it here is free of a race because that call
        // has finished by now.
        if (failed) {
            break;
        }
    }
    // 5. The end.
    onMainThread([this, message, messageText, failed] {
        // After a failure with a message both functions run, so closing the sheet and releasing
        // the lock must tolerate a second call.
        if (failed && message) {
            printErrorEnded(message, messageText);
        }
        printEnded();
    });
}

void ManualController::printEnded() {
    m_main.closePanelProcessing();
    if (m_timerStopSleep) {
        m_timerStopSleep->stop();
    }
    m_sleepLock.release();
    // Left at 1, the flag would make the next run stop at its first page.
    m_main.setUserCancel(0);
    m_busy = false;
}

void ManualController::printErrorEnded(std::optional<std::string> key,
                                       std::optional<std::string> message) {
    // The sheet is closed and the lock released before the alert, so neither is held while the
    // operator reads it.
    m_main.closePanelProcessing();
    if (m_timerStopSleep) {
        m_timerStopSleep->stop();
    }
    m_sleepLock.release();
    m_busy = false;
    // Without a key nothing is shown, even if a message was given; that is the cancelled case.
    if (key && message) {
        CriticalAlertPanelRelativeToWindowOkAddSubMsg(*key, *message, ScreenTable(), m_mainWindow);
    } else if (key) {
        CriticalAlertPanelRelativeToWindowOk(*key, ScreenTable(), m_mainWindow);
    }
}

// ------------------------------------------------------------------ chart output

void ManualController::outputChartButton() {
    // The folder is made before the sheet opens, so this failure needs no sheet to be closed.
    if (const std::error_code ec = MakeSharedFolders(paths::ChartDiagnosticsFolder())) {
        CriticalAlertPanelRelativeToWindowOkAddSubMsg(
            "ERR0032", paths::ChartDiagnosticsFolder().string() + ": " + ec.message(),
            ScreenTable(), m_mainWindow);
        return;
    }
    m_main.openPanelProcessing(0);
    // The delay lets the sheet appear before the directory scan; with the controller as context,
    // the call is dropped if the controller is gone by then.
    QTimer::singleShot(m_startDelayMs, this, [this] { outputChartStart(); });
}

void ManualController::outputChartStart() {
    const std::string printer = getSelectedPrinter();
    const std::string m = model();
    const std::optional<std::string> shortName = GetPrinterShortName(m);
    Value bundles = Value::array();
    std::vector<std::string> names;
    std::error_code ec;
    const std::filesystem::path folder = m_main.locations().plugInsFolder() / "Spectrophotometer";
    // A missing or unreadable folder raises no exception: the loop ends, the list stays empty and
    // the check below shows the alert.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    // Directory order is unspecified; sorting makes the order of output repeatable.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        bundles.append(n);
    }
    const Value indexes = GetCalibIndexInkSetDic(m);
    const Value* calib = indexes.find("calib_index");
    const Value* inks = indexes.find("ink_info");
    // The ink array only has to exist; it may be shorter than the index array, as the worker fills
    // the gaps with 0.
    if (m.empty() || !shortName || bundles.size() == 0 || !calib || calib->size() == 0 || !inks) {
        m_main.closePanelProcessing();
        CriticalAlertPanelRelativeToWindowOk(ChartErrorKey(kChartFailure).value_or("ERR0018"),
                                             ScreenTable(), m_mainWindow);
        return;
    }
    Value chartJob = Value::dictionary();
    chartJob["chartPrinterName"] = printer;
    chartJob["chartModelName"] = m;
    chartJob["chartShortName"] = *shortName;
    chartJob["chartBundleArray"] = bundles;
    chartJob["chartCalibArray"] = *calib;
    chartJob["chartInkSetArray"] = *inks;
    startWorker([this, chartJob] { outputChartThread(chartJob); });
}

void ManualController::outputChartThread(Value chartJob) {
    const std::string m(chartJob.textAt("chartModelName"));
    const std::string printer(chartJob.textAt("chartPrinterName"));
    const std::string shortName(chartJob.textAt("chartShortName"));
    const std::string serial = GetSerialNo(m).value_or("0000000000");
    const Array* bundles = chartJob.arrayAt("chartBundleArray");
    const Array* calib = chartJob.arrayAt("chartCalibArray");
    const Array* inks = chartJob.arrayAt("chartInkSetArray");
    int result = 0;
    // Stands in for a missing bundle array, so the loop simply runs zero times.
    static const Array kNone;
    for (const Value& bundle : bundles ? *bundles : kNone) {
        const std::string file(bundle.toText());
        // The bundle's own instrument, by name: the folder's order and the host's
        // (sorted by device name) need not agree.
        const std::optional<std::string> device = GetSpectrometerNameOfBundle(file);
        // A bundle without a known instrument, or whose parameters fail for this model, is passed
        // over and does not count as an error; the remaining bundles are still tried.
        if (!device || DoParameterProc(m_relay, *device, m) != 0) {
            continue;
        }
        const std::string stem = std::filesystem::path(file).stem().string();
        // The index and ink arrays run in parallel: entry j of one belongs to entry j of the
        // other. The first nonzero result ends this loop, and the test after it ends the outer
        // one.
        for (std::size_t j = 0; calib && j < calib->size() && result == 0; ++j) {
            const auto index = static_cast<int32_t>((*calib)[j].toInt());
            Value job = Value::dictionary();
            job["mes_machine"] = *device;
            job["printer_name"] = printer;
            job["serial_no"] = serial;
            job["ink_info"] = inks && j < inks->size() ? (*inks)[j] : Value(0);
            job["status"] = 0;
            char number[16];
            // Padded to six digits, so index 42 gives a name ending in _000042.tif. Sixteen
            // characters hold any 32-bit value with its sign.
            std::snprintf(number, sizeof number, "%06d", index);
            const std::string name = shortName + "_" + stem + "_" + number + ".tif";
            if (!IsSafePathComponent(name)) {
                result = kChartFailure;
                break;
            }
            result = MakeTiffFile(m_relay, job, -1, index, paths::ChartDiagnosticsFolder() / name);
        }
        if (result != 0) {
            break;
        }
    }
    // The single end of the output, whether it succeeded or not; a cancelled job has no key and
    // closes the sheet without an alert.
    onMainThread([this, result] {
        m_main.closePanelProcessing();
        m_busy = false;
        if (result != 0) {
            if (std::optional<std::string> key = ChartErrorKey(result)) {
                CriticalAlertPanelRelativeToWindowOk(*key, ScreenTable(), m_mainWindow);
            }
        }
    });
}

} // namespace hl
