// The manual screen (view 2): every step of a calibration on one page. The operator
// chooses printer, instrument, paper, black ink, quality, paper feed, automatic cut,
// temperature and humidity; prints a chart (one quality, or every quality of the
// paper in one run, one record per page); measures a printed chart; generates the
// calibration and stores it with a comment; applies a record; and, in operation
// mode 3 only, writes the chart images of every instrument and calibration index
// of the printer's model into the diagnostics folder. It works on the record
// selected in its list, whose last row stands for a new record.
//
// Threads: the print run, the chart output and the table generation run on workers
// behind the processing sheet; each hands its controls and results to the main
// thread (the print run waits for them). The controller joins a worker before it
// starts another and when it goes.
#pragma once

#include "notifications/Notifications.h"
#include "power/KeepAwake.h"
#include "ui/common/Conditions.h"
#include "ui/main/LocalizeObjects.h"
#include "ui/main/ScreenController.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class QComboBox;
class QLabel;
class QPushButton;

namespace hl {

class AccuracyView;
class CleaningPoll;
class MainController;
class ManListController;
class MeasurementRelay;
class StepperEditView;
class WizardClock;

class ManualController : public QObject, public ScreenController {
public:
    // clock null: SystemWizardClock(); the print and measurement dates and the cleaning polls
    // use it.
    explicit ManualController(MainController& main, std::shared_ptr<WizardClock> clock = {});
    ~ManualController() override;

    // ---- ScreenController ----
    QWidget* view() override { return m_view; }
    void loadNib(QWidget* mainWindow) override;
    void showInit() override;
    void showListInit() override;
    void setPreference(const Value& prefDic) override;
    void preferencesChanged(int previousTemperatureMode) override;
    void pickupSaveParameter() override;
    void pickupSavePrinter() override;
    Value getSaveParameter() const override { return m_manualDic; }
    void cancelPrint() override;

    // ---- Actions ----
    void selectPrinter();
    void selectCalibMachine();
    void printButton();
    void mesurementButton();
    void applyButton();
    void outputChartButton();
    void calibCompleteProcess(int result);
    void calibCompleteProcessRestart() { mesurementButton(); }

    // ---- For the list and the main controller ----
    std::string getSelectedPrinter() const;
    void printerUpdate(int32_t index);
    void updateOtherGuiSub(const Value* info, int mode);
    void updateStepperEdit();

    // ---- The print run and the chart output ----
    void printStart();
    // True while a print run or chart output is on (its worker not yet joined).
    bool busy() const { return m_busy; }
    // Waits for the worker of a finished run (tests).
    void joinWorker();
    // How a page waits in operation mode 1 (5 s); tests shorten it.
    void setPageWait(std::function<void()> wait) { m_pageWait = std::move(wait); }
    // The delay before blocking work starts once the processing sheet is up (0.1 s).
    void setStartDelay(int milliseconds) { m_startDelayMs = milliseconds; }
    CleaningPoll& cleaningPoll() { return *m_poll; }
    ManListController& list() { return *m_list; }
    QTimer* keepAwakeTimer() const { return m_timerStopSleep; }

    // Outlets.
    QComboBox* oManPopupPrinter;
    QComboBox* oManPopupCalib;
    QComboBox* oManPopupPaper;
    QComboBox* oManPopupInk;
    QComboBox* oManPopupQuality;
    QComboBox* oManPopupFeed;
    QComboBox* oManPopupAutocut;
    QLabel* oManLabelCalib;
    QLabel* oManLabelPaper;
    QLabel* oManLabelInk;
    QLabel* oManLabelQuality;
    QLabel* oManLabelTemperature;
    QLabel* oManLabelHumidity;
    QLabel* oManLabelFeed;
    QLabel* oManLabelAutocut;
    QLabel* oManImageTemperatureUnit;
    QLabel* oManImageHumidityUnit;
    QPushButton* oManButtonPrint;
    QPushButton* oManButtonMesurement;
    QPushButton* oManButtonApply;
    QPushButton* oManButtonOutputChart;
    StepperEditView* oViewTemperature;
    StepperEditView* oViewHumidity;
    QLabel* oManTextInformationPrinter;
    QLabel* oManTextInformationSerial;
    QLabel* oManTextInformationInk;
    QLabel* oManTextInformationPday;
    QLabel* oManTextInformationMday;
    QLabel* oManTextInformationComment;
    QLabel* oManTextInformationConfPrint;
    QLabel* oManTextInformationConfDate;
    QLabel* oManTextInformationAccuracy_good;
    QLabel* oManTextInformationAccuracy_bad;
    AccuracyView* oViewAccuracy;
    QLabel* oManTextCurrentMode;
    QLabel* oManImgViewCurrentMode;
    // The bar's buttons (oManButtonHome ... oManButtonHelp) are the shared ScreenBar's.

private:
    std::string model() const;
    std::string instrument() const;
    std::string paper() const;
    int inkNumber() const;
    int selectedRow() const;
    void updatePopupFromPrinter();
    void updatePopupFromCalibMachine();
    void updatePopupFromPaper();
    void updatePopupFromBlackInk();
    void updatePopupFromFeed(int index);
    void updatePopupInkEnabled(bool flag);
    void updatePopupEnabled();
    void runCascade();
    void updateMeasureTitle();
    void setStepperEdit(std::optional<int> celsius, std::optional<int> humidity);
    void setConditionsEnabled(bool enabled, bool create);
    void generateEnded(int32_t forecast);
    // The record's measurement entries: printer, conditions (Celsius), date, comment.
    Value measurementItem(const std::string& printer) const;
    void startPrintSoon();
    void headCleaningAfter();

    // The print run (ManualPrintRun.cpp).
    Value buildPrintJob() const;
    void printThread(Value job);
    void printEnded();
    // `message`, when given, replaces the key's own message text.
    void printErrorEnded(std::optional<std::string> key,
                         std::optional<std::string> message = std::nullopt);
    void outputChartStart();
    void outputChartThread(Value chartJob);
    // Runs a call on the main thread and waits for it.
    void onMainThread(const std::function<void()>& call);
    void startWorker(std::function<void()> work);

    MainController& m_main;
    std::shared_ptr<WizardClock> m_clock;
    LocalizeObject m_manualLocalize;
    QPointer<QWidget> m_view;
    std::unique_ptr<ManListController> m_list;
    std::unique_ptr<CleaningPoll> m_poll;
    std::shared_ptr<MeasurementRelay> m_relay;
    QWidget* m_mainWindow = nullptr;
    Value m_prefDic;
    Value m_paramDic;
    Value m_manualDic;
    Date m_mesDate;
    TemperatureRange m_range;
    QTimer* m_timerStopSleep = nullptr;
    KeepAwake::Hold m_sleepLock; // held from the print run's start to its end
    std::thread m_worker;
    std::atomic<bool> m_workerEnded{true};
    // Receives the worker's waited-for steps (onMainThread) apart from the controller's own
    // queued calls, so that joinWorker runs those steps and nothing else.
    QObject m_handBack;
    bool m_busy = false;
    int m_startDelayMs = 100;
    std::function<void()> m_pageWait;
    std::unique_ptr<ScopedObserver> m_printerObserver;
};

} // namespace hl
