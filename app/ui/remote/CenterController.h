// The remote-measurement screen (view 4): measures a chart printed elsewhere for a
// printer model (no printer needed), generates the calibration from it and saves it
// as a record file in a folder the operator chose, not in the record store. The
// operator names model, instrument, paper, black ink and quality and types the
// printer's serial number, the chart's print date and time, temperature and
// humidity. The folder's record files are listed; selecting one takes its settings.
//
// Main thread, except the table generation, which runs on a worker behind the
// processing sheet and hands its class back to the main thread.
#pragma once

#include "notifications/Notifications.h"
#include "ui/common/Conditions.h"
#include "ui/main/LocalizeObjects.h"
#include "ui/main/ScreenController.h"

#include <QObject>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace hl {

class CenListController;
class DateEditView;
class MainController;
class MaxTextField;
class MeasurementRelay;
class StepperEditView;
class TimeEditView;
class WizardClock;

class CenterController : public QObject, public ScreenController {
public:
    // clock null: SystemWizardClock(); the measurement date, the proposed print date and the
    // saved file's name use it.
    explicit CenterController(MainController& main, std::shared_ptr<WizardClock> clock = {});
    ~CenterController() override;

    // ---- ScreenController ----
    QWidget* view() override { return m_view; }
    void loadNib(QWidget* mainWindow) override;
    void showInit() override;
    void showListInit() override;
    void setPreference(const Value& prefDic) override;
    void preferencesChanged(int previousTemperatureMode) override;
    void pickupSaveParameter() override;
    Value getSaveParameter() const override { return m_remoteDic; }
    Value getSaveParameterAlways() const override;

    // ---- Actions ----
    void selectPrinter();
    void selectCalibMachine();
    void folderSelectButton();
    void mesurementButton();
    // The end of a measurement that this screen started.
    void calibCompleteProcess(int result);
    void calibCompleteProcessRestart() { mesurementButton(); }

    // A listed file's record ("clb_data") and mode (1 a file, -1 none).
    void updateOtherGuiSub(const Value* record, int mode);
    void updateStepperEdit();
    const std::filesystem::path& openPath() const { return m_openPath; }
    void setOpenPath(const std::filesystem::path& path);
    // Waits for a running table generation (tests).
    void joinWorker();
    // The table generation (model, paper) -> forecast class; DoGenerateProc unless a
    // test installs another.
    void setGenerator(std::function<int32_t(const std::string&, const std::string&)> generate) {
        m_generate = std::move(generate);
    }

    // Outlets.
    QComboBox* oCenPopupPrinter;
    QComboBox* oCenPopupCalib;
    QComboBox* oCenPopupPaper;
    QComboBox* oCenPopupQuality;
    QComboBox* oCenPopupInk;
    QLabel* oCenLabelInk;
    QLineEdit* oCenTextPath;
    QPushButton* oCenButtonChoose;
    MaxTextField* oCenTextSerial;
    StepperEditView* oViewTemperature;
    StepperEditView* oViewHumidity;
    QLabel* oCenImageTemperatureUnit;
    DateEditView* oDate;
    TimeEditView* oTime;
    QPushButton* oCenButtonMesurement;
    // The bar's buttons (oCenButtonHome ... oCenButtonHelp) are the shared ScreenBar's.
    CenListController& list() { return *m_list; }

private:
    std::string model() const;
    std::string instrument() const;
    int inkNumber() const;
    void updatePopupFromPrinter(std::optional<std::string> model);
    void updatePopupFromCalibMachine();
    void updatePopupFromPaper();
    void updatePopupFromBlackInk();
    void updateMeasureTitle();
    void checkInkSetStatus(bool force);
    void setStepperEdit(std::optional<int> celsius, std::optional<int> humidity);
    void generateEnded(int32_t forecast);
    void saveMeasurementFile();
    void measurementPanelSheetDidEnd(int code);
    void measurementPanelSaved(const std::string& name);

    MainController& m_main;
    std::shared_ptr<WizardClock> m_clock;
    LocalizeObject m_centerLocalize;
    QPointer<QWidget> m_view;
    std::unique_ptr<CenListController> m_list;
    std::shared_ptr<MeasurementRelay> m_relay;
    QWidget* m_mainWindow = nullptr;
    Value m_prefDic;
    Value m_paramDic;
    std::filesystem::path m_openPath;
    std::string m_backPrinterName;
    Date m_mesDate;
    Value m_remoteDic;
    TemperatureRange m_range;
    std::thread m_worker;
    std::function<int32_t(const std::string&, const std::string&)> m_generate;
    std::unique_ptr<ScopedObserver> m_printer2Observer;
};

} // namespace hl
