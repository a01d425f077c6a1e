// The calibration wizard: one calibration (create kind) or one confirmation of a stored
// calibration (confirm kind) in eight steps, with the printer's record list beside it.
//
// Steps: 0 printer and record, 1 instrument, 2 colour (paper, black ink, quality),
// 3 conditions (paper source, automatic cut, temperature, humidity), 4 print, 5 wait
// (drying), 6 measurement, 7 apply (create) or confirmation result (confirm); 8 after
// an apply, on which Next does nothing. Modes: 0 create new, 1 continue a creation,
// 2 confirm, 3 continue a confirmation.
//
// Next on step 3 runs the printer readiness checks (WizardChecks.cpp), which end on
// step 4 or in a cleaning run that continues to step 4. Next on step 4 prints the chart
// on the print thread, on step 6 measures through the instrument host (the plug-in's
// call-back comes back here), then generates the tables on the generation thread and
// stores them with the operator's comment; on step 7 it applies the calibration or
// shows the confirmation's accuracy (WizardFlow.cpp).
//
// Threads: everything runs on the main thread except the print thread and the
// generation thread. They read only the job they are given, call the core, and hand
// every result back to the main thread with a queued invocation. The user-cancel flag
// (main controller) is the only state both sides write.
#pragma once

#include "foundation/Value.h"
#include "hosts/InstrumentHost.h"
#include "power/KeepAwake.h"
#include "ui/common/MeasurementRelay.h"
#include "ui/common/PrinterReadiness.h"
#include "ui/main/LocalizeObjects.h"
#include "ui/main/ScreenController.h"
#include "ui/wizard/CleaningPoll.h"

#include <QPointer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace hl {

class MainController;
class MaxTextField;
class RoundRectView_Main;
class StepperEditView;
class WizListController;
class WizardClock;
class WizardTimer;

enum WizardStep : int {
    kStepPrinter = 0,
    kStepInstrument,
    kStepColour,
    kStepConditions,
    kStepPrint,
    kStepWait,
    kStepMeasure,
    kStepApply,
    kStepApplied, // after an apply: Next does nothing
};

// Row kinds the record list tells the wizard.
enum WizardRowKind : int {
    kRowDried = -3,
    kRowNone = -2,
    kRowEmpty = -1,
    kRowNew = 0,
    kRowRecord = 1,
};

class WizardController : public ScreenController {
public:
    // Without a clock the system clock serves.
    explicit WizardController(MainController& main, std::shared_ptr<WizardClock> clock = {});
    ~WizardController() override;
    WizardController(const WizardController&) = delete;
    WizardController& operator=(const WizardController&) = delete;

    // ---- ScreenController ----
    QWidget* view() override { return m_view; }
    void loadNib(QWidget* mainWindow) override;
    void showInit() override;
    void showListInit() override;
    void setPreference(const Value& prefDic) override;
    void preferencesChanged(int previousTemperatureMode) override;
    void pickupSaveParameter() override;
    Value getSaveParameter() const override;
    void cancelPrint() override;
    int currentStep() const override { return m_curStep; }
    int currentKind() const override { return m_curWizardKind; }

    // ---- Actions ----
    void nextButton();
    void backButton();
    void initButton();
    void homeButton();
    void helpButton();
    void quitButton();
    void selectPrinter();
    void selectCalibMachine();
    void selectPaper();
    void selectInk();
    void selectFeed();

    // ---- For the record list and the main controller ----
    std::string getSelectedPrinter() const;
    int getCurrentWizardTabIndex() const { return m_curStep; }
    void setCurrentWizardTabIndex(int step) { updateWizardTabView(step); }
    int getCurrentWizardKind() const { return m_curWizardKind; }
    int currentWizardMode() const { return m_curWizardMode; }
    // The row kind and, for a record, its information dictionary.
    void updateOtherGuiSub(const Value* info, int kind);
    // The saved choices of a kind (0 create, 1 confirm); null for another value.
    Value getSaveParameter(int kind) const;
    void updateWizardTabView(int step);
    // On the drying step: the step's text with the minutes the selected record has left to
    // dry below it (the record list calls it at each of its refreshes).
    void showDryingLeft();
    WizListController& list() { return *m_list; }

    // ---- Pop-up chain ----
    void updatePopupFromPrinter();
    void updatePopupFromCalibMachine();
    void updatePopupFromPaper();
    void updatePopupFromBlackInk();
    void updatePopupEnabled();
    void updatePopupFromFeed(int index);
    void updatePopupInkEnabled(bool enabled);
    void setStepperEdit(std::optional<int> temperature, std::optional<int> humidity);
    void updateStepperEdit();

    // ---- Readiness checks and cleaning runs (WizardChecks.cpp) ----
    void printerChecks();
    void headCleaningAfter();
    CleaningPoll& cleaningPoll() { return *m_poll; }

    // ---- Print, measure, generate, apply (WizardFlow.cpp) ----
    // Next on step 4: the printer check, the record limit, then the processing sheet
    // and printStart 0.1 s later.
    void printChart();
    void printStart();
    void printEnded(const Value& job);
    // `message`, when given, replaces the key's own message text.
    void printErrorEnded(const std::optional<std::string>& key,
                         const std::optional<std::string>& message = std::nullopt);
    bool printRunning() const { return m_printRunning; }
    void calibProcess();
    void calibCompleteProcess(std::int8_t result);
    void calibCompleteProcessRestart();
    void generateEnded(std::int32_t result);
    void commentPanelSheetDidEnd(const std::string& comment);
    // A measurement whose record could not be written, kept on the measurement step until it is.
    bool hasUnsavedMeasurement() const { return m_unsaved.has_value(); }
    // Next on step 7: the apply, or the confirmation's accuracy.
    void applyOrConfirm();
    bool keepAwakeRunning() const { return m_keepAwake != nullptr; }
    // Test seam: how many records a printer key has (the record store's count by default).
    void setRecordCountSource(std::function<std::int32_t(std::string_view)> count) {
        m_recordCount = std::move(count);
    }
    // The job dictionary of a print now.
    Value makeChartJob() const;

    // ---- Outlets ----
    QLabel* oWizInfoText;
    QLabel* oWizExplainText;
    QLabel* oWizExplainImage;
    QComboBox* oWizPopupPrinter;
    QComboBox* oWizPopupCalib;
    QComboBox* oWizPopupPaper;
    QComboBox* oWizPopupInk;
    QComboBox* oWizPopupQuality;
    QComboBox* oWizPopupFeed;
    QComboBox* oWizPopupAutocut;
    QLabel* oWizLabelPrinter;
    QLabel* oWizLabelCalib;
    QLabel* oWizLabelPaper;
    QLabel* oWizLabelInk;
    QLabel* oWizLabelQuality;
    QLabel* oWizLabelFeed;
    QLabel* oWizLabelAutocut;
    QLabel* oWizLabelTemperature;
    QLabel* oWizLabelHumidity;
    QLabel* oWizImageTemperatureUnit;
    QLabel* oWizImageHumidityUnit;
    StepperEditView* oViewTemperature;
    StepperEditView* oViewHumidity;
    QPushButton* oWizButtonHome;
    QPushButton* oWizButtonBack;
    QPushButton* oWizButtonNext;
    QPushButton* oWizButtonInit;
    QPushButton* oButtonExit;
    QPushButton* oButtonHome;
    QLabel* oWizLabelWizardBar;
    RoundRectView_Main* oViewPrinter;
    RoundRectView_Main* oViewSpectrometer;
    RoundRectView_Main* oViewMode;
    RoundRectView_Main* oViewEnvironment;
    RoundRectView_Main* oViewWizardTitle;
    RoundRectView_Main* oViewWizardBar;
    // The names of the unit pictures shown (for the temperature and humidity).
    QString temperatureUnitPicture() const { return m_temperaturePicture; }
    QString humidityUnitPicture() const { return m_humidityPicture; }

private:
    // The drying step's text key for the selected record's status.
    std::string waitTextKey(int status) const;
    std::string model() const;
    std::string instrument() const;
    std::string paper() const;
    std::string quality() const;
    std::string paperSource() const;
    int chosenInk() const;
    int temperatureMode() const;
    // The temperature range of "temperature_1" or "temperature_2" in Celsius.
    std::pair<int, int> temperatureRange(const char* key) const;
    void setUnitPictures(bool lit);
    std::string text(std::string_view key) const;
    void showAlert(const std::string& key);
    // The record-write failure (the data folder or the store's reason), once the current call has
    // returned.
    void showRecordWriteFailureLater();
    // Writes a measured record's item (`confirm`: a check's); a write that fails keeps the item
    // for the next try, names the failure and leaves the wizard on the measurement step.
    void saveMeasurement(int row, Value item, bool confirm);
    void saveUnsavedMeasurement();
    void startPoll(CleaningPoll::Kind kind);
    // The printer is still the one the list knows; a new one moves the list to it and
    // the wizard to its first step (false either way when it changed).
    bool printerUnchanged(const std::string& printer);
    void followReadiness(Readiness readiness);
    void joinWorkers();
    void printThread(Value job);
    void doGenerateThread(std::string printer, std::string media);

    MainController& m_main;
    std::shared_ptr<WizardClock> m_clock;
    // The receiver of the instrument host's call-backs.
    std::shared_ptr<MeasurementRelay> m_callback;
    QPointer<QWidget> m_view;
    QWidget* m_mainWindow = nullptr;
    LocalizeObject m_localize;
    std::unique_ptr<WizListController> m_list;
    std::unique_ptr<CleaningPoll> m_poll;
    std::unique_ptr<WizardTimer> m_keepAwake;
    KeepAwake::Hold m_sleepLock; // held from the print's start to its end

    int m_curStep = 0;
    QString m_stepText; // the current step's text as updateWizardTabView set it
    Value m_paramDic;
    Date m_mesDate{};
    // The measured record's item whose write failed: the instrument host still holds the
    // measurement, so Next writes it without measuring again.
    struct UnsavedMeasurement {
        int row = -1;
        Value item;
        bool confirm = false;
    };
    std::optional<UnsavedMeasurement> m_unsaved;
    int m_curWizardMode = -1;
    int m_curWizardKind = -1;
    Value m_wizardCreateDic;
    Value m_wizardVerifyDic;
    QString m_temperaturePicture;
    QString m_humidityPicture;
    bool m_updating = false;

    std::function<std::int32_t(std::string_view)> m_recordCount;
    std::thread m_printThread;
    std::thread m_generateThread;
    std::atomic<bool> m_printRunning{false};
};

} // namespace hl
