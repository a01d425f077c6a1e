// The application's main controller: it owns the main window with its five screens
// and the shared sheets, runs the launch, switches screens and their modes, keeps
// the settings in force, the printers' maintenance dates, the record lists' sort
// order, column widths and remembered rows, runs the shared sheets and cleaning
// commands, opens help pages, and answers the quit question.
//
// Screens (view index, modes): 0 home (9); 1 wizard (0 create new, 1 continue a
// creation, 2 confirm, 3 continue a confirmation); 2 manual (4 create, 5 confirm,
// 6 from another screen); 3 configuration (7 from home, 8 from another screen);
// 4 remote measurement (9). The mode goes to the record store, which filters the
// record lists by it.
//
// Everything runs on the main thread except setUserCancel/getUserCancel, which the
// print threads call; that flag is guarded by its own mutex.
#pragma once

#include "foundation/Clock.h"
#include "foundation/Locations.h"
#include "foundation/Value.h"
#include "power/KeepAwake.h"
#include "records/DataRootFolders.h"
#include "records/DataRootLock.h"
#include "ui/main/LocalizeObjects.h"
#include "ui/main/QHWindow.h"

#include <QObject>
#include <QPointer>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QComboBox;
class QDialog;
class QMenuBar;
class QStackedWidget;
class QTimer;
class QUrl;

namespace hl {

class HelpWindow;
class HomeController;
class ScreenController;
class SpectrometerCallbackTarget;
struct SharedSheets;

enum ScreenView : int { kViewHome = 0, kViewWizard, kViewManual, kViewConfig, kViewRemote };

// A plain QObject (no signals of its own): its connections are lambdas.
class MainController : public QObject, public QHWindowDelegate {
public:
    explicit MainController(QObject* parent = nullptr);
    ~MainController() override;

    // ---- Seams (the application installs the defaults) ----
    // The clock of the maintenance dates and, unless a tick source is set, of the launch's
    // ticks (by default the application's SystemClock()). Null keeps the clock in force.
    void setClock(std::shared_ptr<const Clock> clock) {
        if (clock) {
            m_clock = std::move(clock);
        }
    }
    // Clock ticks (60 a second, fractions kept) since some fixed moment; by default those of the
    // controller's clock.
    void setTickSource(std::function<double()> ticks) { m_ticks = std::move(ticks); }
    // The application tree whose plug-ins the launch loads (by default the tree of the
    // running program, Locations::OfProgram).
    void setLocations(Locations locations) { m_locations = std::move(locations); }
    const Locations& locations() const { return m_locations; }
    // Keeps the computer awake while a chart prints (by default over the system bus, logging to
    // syslog).
    void setKeepAwake(KeepAwake keepAwake) { m_keepAwake = std::move(keepAwake); }
    const KeepAwake& keepAwake() const { return m_keepAwake; }
    // Ends the application (QCoreApplication::quit by default).
    void setTerminator(std::function<void()> terminate) { m_terminate = std::move(terminate); }
    // Opens a help page with the desktop's default application; false when it could not (the
    // page is then shown in the application's own help window).
    void setUrlOpener(std::function<bool(const QUrl&)> open) { m_openUrl = std::move(open); }
    // Whether the printers' inline-scanner edition of the application is running.
    void setOtherEditionCheck(std::function<bool()> check) { m_otherEdition = std::move(check); }
    // The free-space query of the data folder's checks (tests answer it).
    void setFreeSpaceQuery(dataroot::FreeSpaceQuery query) { m_freeSpace = std::move(query); }
    // Checks that the data folder can take records now; when it cannot, shows "Alert_dataFolder"
    // naming the folder and why, and answers false. The launch asks it, and so does every
    // print before it uses paper.
    bool checkDataFolderWritable(QWidget* window = nullptr);
    // After a record file could not be written: "Alert_dataFolder" when the data folder cannot
    // take records (its folder and why), else "ERR0032" with the folder and the system's reason
    // of the record store's last failure.
    void showRecordWriteFailure(QWidget* window);

    // Plugs a screen into its view (1 to 4; the home screen is built in). Not owned.
    void setScreenController(int view, ScreenController* screen);
    ScreenController* screenController(int view) const;

    // ---- Launch ----
    // The launch sequence, run once the event loop has started.
    void applicationDidFinishLaunching();
    bool launchFinished() const { return m_launchFinished; }
    std::uint16_t launchErr() const { return m_launchErr; }
    double initTime() const { return m_initTime; }
    // The delay before the splash closes, in milliseconds (set by the launch).
    int splashCloseDelayMs() const { return m_splashDelayMs; }
    void splashScreenClose();
    void splashScreenShow();

    // ---- Screens ----
    void setCurrentContentViewAtIndex(int view, int mode);
    int indexOfCurrentContentView() const { return m_currentView; }
    int currentModeOfWizardView() const { return m_nWizardMode; }
    int currentModeOfManualView() const { return m_nManualMode; }
    int currentModeOfConfigView() const { return m_nConfigMode; }
    QWidget* currentContentView() const;

    // ---- Preferences and settings ----
    // The list read at launch; null when it was missing or empty.
    const Value* getPrefDic() const;
    int getTemperatureMode() const;
    int getDryTime() const;
    // The settings the next start will use (changed by the preferences sheet).
    const Value& settingsToSave() const { return m_setupDicTmp; }
    void setPreference();
    // Writes the preference list; the error when it cannot (shown to the operator by
    // the quit path).
    std::error_code saveParameter();

    // ---- Printer states ----
    void setPrinterStates(std::string_view printer, std::optional<Date> inkMixedDay,
                          std::optional<Date> powerCleanDay, std::optional<Date> autoCleanDay);
    const Value* getPrinterStates(std::string_view printer) const;

    // ---- Record lists ----
    void setSortModeMain(bool ascending) { m_sortUpMain = ascending; }
    bool getSortModeMain() const { return m_sortUpMain; }
    void setSortKindMain(std::string kind) { m_sortKeyMain = std::move(kind); }
    const std::string& getSortKindMain() const { return m_sortKeyMain; }
    void setSortModeSub(bool ascending) { m_sortUpSub = ascending; }
    bool getSortModeSub() const { return m_sortUpSub; }
    void setSortKindSub(std::string kind) { m_sortKeySub = std::move(kind); }
    const std::string& getSortKindSub() const { return m_sortKeySub; }
    void setListHeaderSize(const Value& widths);
    Value getListHeaderSize() const;
    void setListCalibIndex(std::string key, int mode);
    const std::string& getListCalibIndex(int mode) const;
    void setFilePathToList(std::optional<std::string> path, int mode);
    std::string getFilePathToList(int mode) const;
    std::optional<std::string> latestPrinterName(int screen) const;
    void changeLatestPrinterName(int screen);

    // ---- Instruments ----
    // Empties the pop-up and adds every loaded instrument that accepts the model.
    void makePopupCalib(std::shared_ptr<SpectrometerCallbackTarget> controller, QComboBox* popup,
                        std::string_view model);
    Value makeMediaPopupArray(std::string_view model, std::string_view measName);
    void removeAllMediaPopupArray(std::string_view model);

    // ---- Printer commands ----
    // -1 failed (alert shown), 0 unchanged (a serial number learnt for the first time
    // included: the record lists are refreshed), 1 another printer at the address (alert shown).
    int updatePrinterInfo(std::string_view printer);
    // Asks a printer whose serial number this session does not know yet for it, quietly: the
    // records on disk are filed by that number, so the record lists find them only once it is
    // known. A printer that does not answer stays unknown (its lists stay empty).
    void learnSerialNumber(std::string_view printer);
    // The instrument the operator chose last in this session on any screen (empty before the
    // first choice): the manual and remote screens open with it, as the operator expects.
    void instrumentChosen(std::string name) { m_lastInstrument = std::move(name); }
    const std::string& lastChosenInstrument() const { return m_lastInstrument; }
    // Runs a printer call on a thread of its own while the events go on: when the printer has
    // not answered within a moment, the processing sheet says that it is awaited, with Cancel.
    // The call's answer, or none when the operator cancelled the wait (the call then ends on
    // its own and its answer is dropped; the controller's end waits for it).
    std::optional<std::int32_t> askPrinter(std::function<std::int32_t()> call);
    // -1 failed (alert shown), 0 started (progress sheet shown), 1 not started.
    int autoCleaningCommand(std::string_view printer, std::uint16_t startFlg);
    int headCleaningCommand(std::string_view printer, std::uint16_t startFlg);
    int blackInkChangeCommand(std::string_view printer, std::uint16_t type);
    std::uint16_t getCleaningCancelFlg() const { return m_progCancel; }
    void setCleaningCancelFlg(std::uint16_t flag) { m_progCancel = flag; }

    // ---- Shared sheets ----
    SharedSheets& sheets() { return *m_sheets; }
    void setImageProgress(std::uint16_t second);
    void setProgressPanelCancel();
    void closeProgressPanel();
    // The processing sheet: 0 the print's preparation (with Cancel), 1 a generation,
    // kProcessingChecks the printer readiness checks (no Cancel).
    static constexpr std::uint16_t kProcessingChecks = 2;
    // kProcessingPrinter a printer that has not answered yet (with Cancel).
    static constexpr std::uint16_t kProcessingPrinter = 3;
    void openPanelProcessing(std::uint16_t processing);
    void closePanelProcessing();
    void setPrcLabelProcessing(std::string_view key);
    void setPrcButtonCancel(bool enabled);
    // Any thread.
    void setUserCancel(std::uint16_t cancel);
    std::uint16_t getUserCancel() const;

    // ---- Quit and help ----
    void setImmediateTerminateFlg(std::uint16_t flag);
    int performExitAction();
    // Asks the quit question unless the launch failed; true when the application may
    // end (the preference list has then been saved).
    bool applicationShouldTerminate();
    // The session ends from outside (SIGTERM at logout): the preference list is saved and the
    // application quits without the quit question; during the launch, once the launch has
    // ended (the list is saved only when it finished).
    void sessionEnded();
    void openTargetHelp() { openTargetHelpEx(0); }
    void openTargetHelpEx(int general);
    // The application's own help window; null until a page was shown in it.
    HelpWindow* helpWindow() const;

    // ---- Menu and panel actions ----
    void exitAction();
    void setPreferences();
    void showAbout();
    void aboutWindowClose();
    void helpAction() { openTargetHelpEx(1); }
    void preferencesOkButton();
    void preferencesCancelButton();
    void preferencesResetButton();
    void preferencesRadioButton() { checkDryTime(); }
    void prgCancelButton() { setCleaningCancelFlg(1); }
    void prcCancelButton();
    // Enables the menu items as the sheets allow.
    void validateMenuItems();

    // ---- Window delegate ----
    void windowWillBeginSheet() override;
    void windowDidEndSheet() override;
    bool windowShouldClose() override;

    // ---- Outlets ----
    QHWindow* oMainWindow() const { return m_mainWindow; }
    HomeController* homeController() const { return m_home.get(); }
    MainLocalize& mainLocalize() { return m_mainLocalize; }
    QMenuBar* mainMenu() const;
    QAction* menuAction(std::string_view name) const;
    QTimer* dryTimer() const { return m_dryTimer; }

private:
    double ticks() const;
    // The current moment of the controller's clock.
    Date now() const;
    // Ends the launch: the application quits without the quit question.
    void quitLaunch();
    // Launch step: takes the data folder's lock and keeps it alive; false (after its alert)
    // when another application holds it.
    bool takeDataRootLock(const std::filesystem::path& root);
    void buildMenus();
    void setStepperEdit(std::optional<int> value);
    void checkDryTime();
    void preferencesPanelSheetDidEnd(int returnCode);
    // Writes the preference list now; a failure is logged, or with `say` also shown.
    void savePreferencesNow(bool say);
    void beginSheet(QDialog* sheet);
    void endSheet(QDialog* sheet, int code);
    // The printer answers and reports no error; otherwise its alert is shown.
    bool printerReady(std::string_view printer);
    // After a maintenance run was asked for: the progress sheet, or the run's alert (-1).
    int startRun(std::int32_t code);
    int cleaningCommand(std::string_view printer, std::uint16_t startFlg, bool automatic);
    std::string windowTitle(std::string_view screenKey) const;

    std::shared_ptr<const Clock> m_clock = SharedSystemClock();
    std::function<double()> m_ticks;
    Locations m_locations = Locations::OfProgram();
    KeepAwake m_keepAwake;
    std::function<void()> m_terminate;
    bool m_quitConfirmed = false; // the operator answered OK to "Alert_exit"
    bool m_sessionEnded = false;  // sessionEnded came during the launch
    std::function<bool(const QUrl&)> m_openUrl;
    std::function<bool()> m_otherEdition;
    dataroot::FreeSpaceQuery m_freeSpace = dataroot::SystemFreeSpace;
    // A drying chart whose record could not be marked dry was reported; cleared once every
    // dry chart is written again, so that the next such failure is reported anew.
    bool m_dryFailureShown = false;
    std::string m_lastInstrument;
    // The printer call being awaited (askPrinter) and the calls whose wait was cancelled.
    struct PrinterCall;
    struct PrinterWait;
    PrinterWait* m_printerWait = nullptr;
    std::vector<std::shared_ptr<PrinterCall>> m_abandonedCalls;
    void joinAbandonedCalls(bool all);
    std::unique_ptr<DataRootLock> m_dataRootLock;
    QTimer* m_dataRootHeartbeat = nullptr;

    QPointer<QHWindow> m_mainWindow;
    QStackedWidget* m_content = nullptr;
    std::array<ScreenController*, 5> m_screens{};
    std::array<QWidget*, 5> m_emptyViews{};
    std::unique_ptr<HomeController> m_home;
    std::unique_ptr<SharedSheets> m_sheets;
    MainLocalize m_mainLocalize;
    MenuLocalize m_menuLocalize;
    QAction* m_helpItem = nullptr;
    QTimer* m_dryTimer = nullptr;
    QPointer<HelpWindow> m_helpWindow;

    int m_currentView = 0;
    double m_initTime = 0;
    double m_launchStart = 0;
    int m_splashDelayMs = 0;
    bool m_launchFinished = false;
    std::uint16_t m_progCancel = 0;
    std::uint16_t m_launchErr = 0;
    std::optional<Value> m_prefDic;
    Value m_setupDic = Value::dictionary();
    Value m_setupDicTmp = Value::dictionary();
    Value m_pStateDic = Value::dictionary();
    bool m_sortUpMain = true;
    std::string m_sortKeyMain = "list_paper";
    bool m_sortUpSub = true;
    std::string m_sortKeySub = "list_filename";
    Value m_hsDic = Value::dictionary();
    std::string m_listCalibIndex_create, m_listCalibIndex_confirm, m_listCalibIndex_manual;
    std::string m_filePathToList_create, m_filePathToList_confirm;
    int m_nWizardMode = 4;
    int m_nManualMode = 4;
    int m_nConfigMode = 4;

    mutable std::mutex m_UserCancelLock;
    std::uint16_t m_bUserCancel = 0;
};

} // namespace hl
