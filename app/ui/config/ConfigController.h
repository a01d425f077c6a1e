// The configuration screen (view 3): one printer at a time, its serial number and
// black ink, a fresh read of its information, its calibration records (the list
// with the details of the selected one), and the record actions apply / un-apply,
// delete, import a record file, export one and edit its comment; plus an automatic
// nozzle check and a head cleaning with their progress polls.
//
// Sheets (apply, comment, import error, progress) are the main window's shared
// sheets; open and save panels go through the file-panel presenter.
//
// Main thread only.
#pragma once

#include "notifications/Notifications.h"
#include "ui/main/LocalizeObjects.h"
#include "ui/main/ScreenController.h"
#include "ui/wizard/CleaningPoll.h"

#include <QObject>
#include <QPointer>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;

namespace hl {

class CfgListController;
class MainController;

class ConfigController : public QObject, public ScreenController {
public:
    // clock null: SystemWizardClock(); the cleaning polls and the dates they keep use it.
    explicit ConfigController(MainController& main, std::shared_ptr<WizardClock> clock = {});
    ~ConfigController() override;

    // ---- ScreenController ----
    QWidget* view() override { return m_view; }
    void loadNib(QWidget* mainWindow) override;
    void showInit() override;
    void showListInit() override;
    void setPreference(const Value& prefDic) override;
    void pickupSaveParameter() override;
    void pickupSavePrinter() override;
    Value getSaveParameter() const override { return m_configDic; }
    Value getSaveParameterAlways() const override;

    // ---- Actions ----
    void selectPrinter();
    void upPrinterInfoButton();
    void applyButton();
    void deleteButton();
    void readButton();
    void writeButton();
    void commentButton();
    void autoCleaningButton();
    void powerCleaningButton();

    // ---- For the list and the main controller ----
    std::string getSelectedPrinter() const;
    void printerUpdate(int32_t index);
    void updatePrinterSubInfo();
    // The selected record's display dictionary (or null) and the row kind (1 a
    // record, -1 no record).
    void updateOtherGuiSub(const Value* info, int kind);

    CfgListController& list() { return *m_list; }
    CleaningPoll& cleaningPoll() { return *m_poll; }
    const std::filesystem::path& openPath() const { return m_openPath; }
    const std::filesystem::path& savePath() const { return m_savePath; }

    // Outlets.
    QComboBox* oCfgPopupPrinter;
    QLabel* oCfgTextSerial;
    QLabel* oCfgTextInk;
    QLabel* oCfgLabelInk;
    QPushButton* oCfgButtonSearch;
    QPushButton* oCfgButtonMesApply;
    QPushButton* oCfgButtonDelete;
    QPushButton* oCfgButtonRead;
    QPushButton* oCfgButtonWrite;
    QPushButton* oCfgButtonComment;
    QPushButton* oCfgButtonNozzle;
    QLabel* oCfgLabelNozzle;
    QLabel* oCfgLabelNozzleExplanation;
    QPushButton* oCfgButtonCleaning;
    // The bar's buttons (oCfgButtonHome ... oCfgButtonHelp) are the shared ScreenBar's.

private:
    void selectSavedPrinter();
    void openPanelDidEnd(const std::filesystem::path& file);
    void showErrPanel(const std::string& key, const Value& errDic);
    int selectedRow() const;
    // The command of a cleaning kind, then its progress poll.
    void startCleaning(CleaningPoll::Kind kind);

    MainController& m_main;
    LocalizeObject m_configLocalize;
    QPointer<QWidget> m_view;
    std::unique_ptr<CfgListController> m_list;
    std::unique_ptr<CleaningPoll> m_poll;
    QWidget* m_mainWindow = nullptr;
    std::filesystem::path m_openPath;
    std::filesystem::path m_savePath;
    Value m_configDic;
    Value m_prefDic;
    std::unique_ptr<ScopedObserver> m_printerObserver;
};

} // namespace hl
