/*
 * Runs the main window from launch to quit. The launch reads texts, preferences, settings,
 * printers and instruments in a fixed order behind a splash window, and a step that fails ends it
 * through one common exit. After that the window shows one of five screens at a time, and leaving
 * a screen other than home stores the preferences, as does confirming the preferences sheet or a
 * quit. Questions to a printer that may take long run on a thread of their own while a local event
 * loop keeps the window alive and offers Cancel. Sheets are opened without blocking, so their
 * results come back through signals or through a later closing call. Flags for a failed launch, a
 * finished launch and a confirmed quit decide whether closing asks, saves or simply ends.
 */
#include "ui/main/MainController.h"

#include "foundation/Clock.h"
#include "foundation/Paths.h"
#include "foundation/SafeFiles.h"
#include "hosts/InstrumentHost.h"
#include "hosts/PrinterModel.h"
#include "notifications/Notifications.h"
#include "records/ClbFileFunctions.h"
#include "settings/Alerts.h"
#include "settings/IniFileModel.h"
#include "settings/Localize.h"
#include "settings/Settings.h"
#include "ui/common/ScreenPictures.h"
#include "ui/common/ScreenParts.h"
#include "ui/common/ScreenText.h"
#include "ui/controls/MaxTextField.h"
#include "ui/controls/StepperEditView.h"
#include "ui/home/HomeController.h"
#include "ui/main/HelpPages.h"
#include "ui/main/HelpWindow.h"
#include "ui/main/PreferenceList.h"
#include "ui/main/ScreenController.h"
#include "ui/main/SharedSheets.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <syslog.h>

namespace hl {

namespace {

constexpr double kSplashSeconds = 2.0;
// The launch sets the drying countdown to this interval, so a chart is marked dry up to about five
// seconds after its time has run out.
constexpr int kDryTimerMs = 5000;
constexpr int kCommentMaxBytes = 32; // the room of a record's comment
// A printer that answers within kPrinterQuietMs shows no sheet; its answer is looked for every
// kPrinterPollMs.
constexpr int kPrinterQuietMs = 250;
constexpr int kPrinterPollMs = 10;
// The drying time's limits in minutes; the stepper is set up with them and checkDryTime enforces
// them again when the sheet is confirmed.
constexpr int kDryTimeMin = 10;
constexpr int kDryTimeMax = 120;
// Three digits are just enough for the largest value, 120.
constexpr int kDryTimeMaxLen = 3;

// Plain text and not a key, because it is shown precisely when the table that keys are looked up
// in is missing.
const char* const kFixedMissingLocalization =
    "Required file cannot be found. Reinstall the program.";

// The screens' frame: it asks for the largest screen's size, so the window opens at a size
// every screen fits where the screen has room. Each screen keeps its title and command bar in
// view and scrolls its content inside itself, so the frame's minimum is small and the window
// fits a smaller screen (a scale of 200 % on a 1280 x 1024 screen).
void GrowOnScreen(QWidget* w);

// Holds the stack of screens as the window's central widget. setCurrentContentViewAtIndex casts
// the central widget to this class, so replacing it with another type would break that cast.
class ContentFrame final : public QWidget {
public:
    // The filter is set on the stack and not on each screen: a change inside any screen reaches
    // the stack as a layout request, so screens added later need no registration.
    explicit ContentFrame(QStackedWidget* screens, QWidget* parent)
        : QWidget(parent), m_screens(screens) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(screens);
        screens->installEventFilter(this);
    }
    // The largest of the screens' sizes, so that the window opens at a size every screen fits
    // and keeps it when the operator goes from one screen to another.
    QSize sizeHint() const override {
        // Width and height are enlarged separately: screens asking for 800 x 600 and 700 x 650
        // give 800 x 650, a size that may belong to no single screen.
        QSize largest = m_screens->sizeHint();
        for (int i = 0; i < m_screens->count(); ++i) {
            QWidget* screen = m_screens->widget(i);
            if (screen->isHidden()) {
                // A hidden screen's layouts keep their hints, and those of the parts that
                // hold others, from before its content was filled: they are not told of its
                // changes until it shows.
                for (QLayout* layout : screen->findChildren<QLayout*>()) {
                    layout->invalidate();
                }
                for (QWidget* part : screen->findChildren<QWidget*>()) {
                    if (part->layout() != nullptr || qobject_cast<QScrollArea*>(part) != nullptr) {
                        part->updateGeometry();
                    }
                }
            }
            largest = largest.expandedTo(screen->sizeHint());
        }
        return largest;
    }
    // Whether the shown screen asks for more room than the frame has.
    bool cutsTheScreen() const {
        // An empty stack has no current widget, and nothing can then be cut.
        QWidget* shown = m_screens->currentWidget();
        if (shown == nullptr) {
            return false;
        }
        // The larger of the wanted and the minimum size counts in each direction, since either
        // alone may be the smaller one.
        const QSize need = shown->sizeHint().expandedTo(shown->minimumSizeHint());
        return need.width() > width() || need.height() > height();
    }

protected:
    // A screen whose content grows within a step (a line that appears, a longer text) grows the
    // shown window too, where the screen has room, instead of scrolling its content.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // One change often brings several layout requests in a row; the flag folds those that come
        // before the timer fires into a single growth of the window.
        if (watched == m_screens && event->type() == QEvent::LayoutRequest && !m_growPending) {
            m_growPending = true;
            // The zero timer puts the growth off until the current events are handled, so the
            // window is not resized in the middle of a layout pass. With this frame as context,
            // the call is dropped if the frame is destroyed first.
            QTimer::singleShot(0, this, [this] {
                m_growPending = false;
                // A window not yet shown is left alone; splashScreenClose gives it its first size.
                if (window()->isVisible()) {
                    updateGeometry(); // the window's layout asks this frame again
                    if (QLayout* layout = window()->layout()) {
                        layout->activate();
                    }
                    GrowOnScreen(window());
                }
            });
        }
        // The request is only observed, never swallowed: the stack still has to lay out its own
        // content.
        return QWidget::eventFilter(watched, event);
    }

private:
    QStackedWidget* m_screens;
    // True from the first layout request until the deferred growth starts; cleared before the
    // growth, so that a request caused by the growth itself can schedule another.
    bool m_growPending = false;
};

// The window at its content's size, within the screen's available area.
void FitOnScreen(QWidget* w) {
    QSize wanted = w->sizeHint().expandedTo(w->minimumSizeHint());
    if (QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen()) {
        // The room taken by the title bar and borders. It is known only once the window has been
        // shown, which is why splashScreenClose fits the window both before and after showing it.
        // With an area of 1280 x 984 and a frame of 2 x 30, the content gets at most 1278 x 954.
        const QSize frame = w->frameGeometry().size() - w->geometry().size();
        wanted = wanted.boundedTo(screen->availableGeometry().size() - frame);
    }
    w->resize(wanted);
}

// A shown window grown, where the screen has room, to a content that asks for more than it
// has (a screen's table wider than at the launch); it stays within the available area.
void GrowOnScreen(QWidget* w) {
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    // The available area leaves out panels and docks, so the window does not grow under them.
    const QRect area = screen->availableGeometry();
    const QSize frame = w->frameGeometry().size() - w->geometry().size();
    // The order of the three steps matters: raise to the hint, cut to the area, then never go
    // below the present size. In an area 1280 wide without borders, a window of 900 with a hint of
    // 1400 becomes 1280, while one already 1300 wide stays at 1300 instead of shrinking.
    const QSize wanted =
        w->size().expandedTo(w->sizeHint()).boundedTo(area.size() - frame).expandedTo(w->size());
    // Without a change of size the window is not moved either, so it stays where the operator put
    // it.
    if (wanted == w->size()) {
        return;
    }
    w->resize(wanted);
    QRect placed = w->frameGeometry();
    // Right and bottom are corrected first, left and top last, so that in a conflict the upper
    // left corner with the title bar stays in view. With the area's right edge at 1279, a window
    // ending at 1350 moves 71 pixels to the left.
    placed.moveRight(std::min(placed.right(), area.right()));
    placed.moveBottom(std::min(placed.bottom(), area.bottom()));
    placed.moveLeft(std::max(placed.left(), area.left()));
    placed.moveTop(std::max(placed.top(), area.top()));
    w->move(placed.topLeft());
}

// Escape on a window that is no dialog of its own (the about window) runs `close`.
class EscapeCloses final : public QObject {
public:
    // The filter is a child of the window it watches, so it is destroyed with it and the caller
    // need not keep the pointer.
    EscapeCloses(QWidget* window, std::function<void()> close)
        : QObject(window), m_close(std::move(close)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_close();
            // The key press ends here and does not reach the window as well.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_close;
};

// Half the frame's size is taken from the area's centre. For an area of 1280 x 1024 at the origin
// the centre is (639, 511), and a window of 400 x 200 lands at (439, 411). The window must have
// its final size before this is called.
void CentreOnScreen(QWidget* w) {
    if (QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const QSize frame = w->frameGeometry().size();
        w->move(area.center() - QPoint(frame.width() / 2, frame.height() / 2));
    }
}

} // namespace

// Builds the window, its sheets, the menus and the home screen, but reads no files and shows
// nothing; that is left to applicationDidFinishLaunching. The order counts: sheets and menus need
// the window, the home screen's view goes into the stack, and the connections at the end need the
// sheets.
MainController::MainController(QObject* parent) : QObject(parent) {
    // The clock is looked up at each call and not captured now. Launch times are taken as
    // differences of these ticks, so a change of the system's time does not disturb them as long
    // as the clock's elapsed time is monotonic.
    m_ticks = [this] {
        return std::chrono::duration<double>(m_clock->elapsed()).count() * kTicksPerSecond;
    };
    m_terminate = [] { QCoreApplication::quit(); };
    m_openUrl = [](const QUrl& url) { return OpenWithDesktop(url); };
    // With this default the second step of the launch finds no other edition and goes on.
    m_otherEdition = [] { return false; };

    m_mainWindow = new QHWindow();
    m_mainWindow->setObjectName(QStringLiteral("oMainWindow"));
    m_content = new QStackedWidget;
    auto* frame = new ContentFrame(m_content, m_mainWindow);
    frame->setObjectName(QStringLiteral("oContentFrame"));
    m_mainWindow->setCentralWidget(frame);
    // One empty page for each view index from 0 to 4, shown when no controller is registered for
    // that view or the controller has no view yet.
    for (int view = 0; view < 5; ++view) {
        m_emptyViews[static_cast<std::size_t>(view)] = new QWidget(m_content);
        m_content->addWidget(m_emptyViews[static_cast<std::size_t>(view)]);
    }
    m_sheets = std::make_unique<SharedSheets>(m_mainWindow, m_mainLocalize);
    buildMenus();

    m_home = std::make_unique<HomeController>(*this);
    setScreenController(kViewHome, m_home.get());

    // Each button is wired to a method or directly to the end of its sheet. The preferences sheet
    // also reports its end through the finished signal, so that closing it by Escape takes the
    // same path as Cancel.
    const SharedSheets& s = *m_sheets;
    connect(s.oPrfButtonOk, &QPushButton::clicked, this, [this] { preferencesOkButton(); });
    connect(s.oPrfButtonCancel, &QPushButton::clicked, this, [this] { preferencesCancelButton(); });
    connect(s.oPrfButtonReset, &QPushButton::clicked, this, [this] { preferencesResetButton(); });
    connect(s.oPrfRadio, &QButtonGroup::idClicked, this, [this] { preferencesRadioButton(); });
    connect(s.oPanelPreferences, &QDialog::finished, this,
            [this](int code) { preferencesPanelSheetDidEnd(code); });
    // The buttons that only end their sheet, with the sheet's return code.
    const std::pair<QPushButton*, std::pair<QDialog*, int>> enders[] = {
        {s.oComButtonOk, {s.oPanelComment, 1}},       {s.oComButtonCancel, {s.oPanelComment, 0}},
        {s.oComButtonOk2, {s.oPanelComment2, 1}},
        {s.oComButtonCancel2, {s.oPanelComment2, 0}}, {s.oAppButtonOk, {s.oPanelApply, 1}},
        {s.oAccuracyButtonOK, {s.oPanelAccuracy, 1}}, {s.oMesButtonOk, {s.oPanelName, 1}},
        {s.oMesButtonCancel, {s.oPanelName, 0}},      {s.oErrButtonOk, {s.oPanelError, 1}},
    };
    // Sheet and code are copied into each connection, because the table itself lives only until
    // the constructor returns.
    for (const auto& [button, end] : enders) {
        connect(button, &QPushButton::clicked, this,
                [this, sheet = end.first, code = end.second] { endSheet(sheet, code); });
    }
    connect(s.oAboutButtonClose, &QPushButton::clicked, this, [this] { aboutWindowClose(); });
    new EscapeCloses(s.oWindowAbout, [this] { aboutWindowClose(); });
    connect(s.oPrgButtonCancel, &QPushButton::clicked, this, [this] { prgCancelButton(); });
    connect(s.oPrcButtonCancel, &QPushButton::clicked, this, [this] { prcCancelButton(); });
    NotificationCenter::defaultCenter();
}

// The countdown stops first so that no tick reaches a half-destroyed controller. Printer calls
// left behind are then waited for, so closing can take as long as the slowest of them.
MainController::~MainController() {
    if (m_dryTimer) {
        m_dryTimer->stop();
    }
    // A printer call whose wait was cancelled still runs in the printer host: it ends there.
    joinAbandonedCalls(true);
    // The home controller goes before the window, whose stack holds the view it works on.
    m_home.reset();
    delete m_mainWindow.data();
}

double MainController::ticks() const {
    return m_ticks();
}

// Wall-clock time for dates that are stored, unlike ticks, which serves only to measure durations.
Date MainController::now() const {
    using namespace std::chrono;
    return Date{duration<double>(m_clock->now().time_since_epoch()).count()};
}

void MainController::buildMenus() {
    QMenuBar* bar = m_mainWindow->menuBar();
    bar->setObjectName(QStringLiteral("mainMenu"));
    // The name given here has three uses: menuAction finds the item by it, validateMenuItems
    // switches items by it, and the localisation key is formed from it. Renaming an item therefore
    // needs all three to follow.
    auto add = [this](QMenu* menu, const char* name, const QString& title, QKeySequence keys,
                      void (MainController::*action)()) {
        QAction* item = menu->addAction(title);
        item->setObjectName(QLatin1String(name));
        item->setShortcut(keys);
        connect(item, &QAction::triggered, this, [this, action] { (this->*action)(); });
        return item;
    };
    // The desktop's conventions: Quit under File, Preferences under Edit, About under Help;
    // every menu and item has a mnemonic.
    auto menu = [bar](const char* name, const QString& title) {
        QMenu* m = bar->addMenu(title);
        m->setObjectName(QLatin1String(name));
        return m;
    };
    // The English titles until the language's table names them (MenuLocalize).
    QMenu* file = menu("fileMenu", QStringLiteral("&File"));
    add(file, "exitAction", QStringLiteral("&Quit"), QKeySequence::Quit,
        &MainController::exitAction);
    QMenu* edit = menu("editMenu", QStringLiteral("&Edit"));
    add(edit, "setPreferences", QStringLiteral("&Preferences\u2026"), QKeySequence::Preferences,
        &MainController::setPreferences);
    QMenu* help = menu("helpMenu", QStringLiteral("&Help"));
    m_helpItem = add(help, "helpAction", QStringLiteral("HueLedger &Help"),
                     QKeySequence::HelpContents, &MainController::helpAction);
    help->addSeparator();
    // An empty key sequence leaves this item without a shortcut.
    add(help, "showAbout", QStringLiteral("&About HueLedger"), {}, &MainController::showAbout);
    m_menuLocalize.bind(bar, m_helpItem);
}

QMenuBar* MainController::mainMenu() const {
    return m_mainWindow->menuBar();
}

// Searches the menu bar's children at every depth, since the items belong to the menus and not to
// the bar. An unknown name gives null, so callers test the result.
QAction* MainController::menuAction(std::string_view name) const {
    return m_mainWindow->menuBar()->findChild<QAction*>(
        QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

// Registers a screen for a view from 0 to 4; other indexes are ignored. Only the pointer is
// stored, so the screen must be kept alive elsewhere, as m_home does for the home screen. Passing
// null empties the slot.
void MainController::setScreenController(int view, ScreenController* screen) {
    if (view < 0 || view > 4) {
        return;
    }
    const auto i = static_cast<std::size_t>(view);
    m_screens[i] = screen;
    // The stack can show only widgets that were added to it, and the index test keeps a view from
    // being added twice when its screen is registered again.
    if (screen && screen->view() && m_content->indexOf(screen->view()) < 0) {
        m_content->addWidget(screen->view());
    }
}

// Null stands both for an index outside 0 to 4 and for a view without a controller; callers handle
// the two alike.
ScreenController* MainController::screenController(int view) const {
    return view >= 0 && view <= 4 ? m_screens[static_cast<std::size_t>(view)] : nullptr;
}

QWidget* MainController::currentContentView() const {
    return m_content->currentWidget();
}

// ------------------------------------------------------------------ launch

void MainController::quitLaunch() {
    // Marks the launch as failed. applicationShouldTerminate and sessionEnded then end without a
    // question and without saving, so preferences that may not have been read are not overwritten
    // with empty ones.
    m_launchErr = 1;
    // The application is ending anyway, so a session end noted during the launch has nothing left
    // to trigger.
    m_sessionEnded = false;
    m_terminate();
}

// Answers true when records can be written; otherwise it has already told the operator why, so a
// caller needs no message of its own.
bool MainController::checkDataFolderWritable(QWidget* window) {
    const std::filesystem::path root = CCreateCalibPath::GetInstance().GetClbRootPath();
    const dataroot::FolderCheck check = dataroot::CheckWritableFolder(root, m_freeSpace);
    if (check.problem == dataroot::FolderProblem::None) {
        return true;
    }
    CriticalAlertPanelRelativeToWindowOkAddSubMsg(
        "Alert_dataFolder", dataroot::WritableFolderMessage(root, check, ScreenTable()),
        ScreenTable(), window);
    return false;
}

// Looks for the cause in two places. If the folder itself refuses records, checkDataFolderWritable
// has named that and the general message is skipped. Only with a writable folder is ERR0032 shown,
// with the last record error beneath it when there is one.
void MainController::showRecordWriteFailure(QWidget* window) {
    if (!checkDataFolderWritable(window)) {
        return;
    }
    const std::string why = LastRecordError();
    if (why.empty()) {
        CriticalAlertPanelRelativeToWindowOk("ERR0032", ScreenTable(), window);
    } else {
        CriticalAlertPanelRelativeToWindowOkAddSubMsg("ERR0032", why, ScreenTable(), window);
    }
}

// False means only that another application holds the folder and the launch must stop. A folder
// that cannot be locked at all answers true and the launch goes on without a lock.
bool MainController::takeDataRootLock(const std::filesystem::path& root) {
    m_dataRootLock = std::make_unique<DataRootLock>(root);
    std::error_code ec;
    switch (m_dataRootLock->acquire(ec)) {
    case DataRootLock::Outcome::HeldElsewhere:
        CriticalAlertPanelRelativeToWindowOkAddSubMsg(
            "Alert_dataInUse", DataRootInUseMessage(m_dataRootLock->holder(), ScreenTable()),
            ScreenTable());
        // Released only now, because the message above still reads the holder from it.
        m_dataRootLock.reset();
        return false;
    case DataRootLock::Outcome::Unavailable:
        // A data folder that takes no lock file takes no record either: that shows where one
        // is written.
        syslog(LOG_WARNING, "the data folder cannot be locked: %s", ec.message().c_str());
        m_dataRootLock.reset();
        return true;
    case DataRootLock::Outcome::Taken:
        break;
    }
    // The timer is made once and reused if the lock is taken again. Its handler tests the lock at
    // each beat, since the lock can be gone while the timer lives.
    if (!m_dataRootHeartbeat) {
        m_dataRootHeartbeat = new QTimer(this);
        m_dataRootHeartbeat->setInterval(std::chrono::milliseconds(kDataRootHeartbeat));
        connect(m_dataRootHeartbeat, &QTimer::timeout, this, [this] {
            if (m_dataRootLock) {
                m_dataRootLock->heartbeat();
            }
        });
    }
    m_dataRootHeartbeat->start();
    return true;
}

// Runs the launch step by step; a fatal step shows its message, calls quitLaunch and returns, so
// later steps can rely on the earlier ones. Texts come first because the later messages need them,
// and the preferences are read before the screens are set up from them. Control then returns to
// the event loop, and a timer calls splashScreenClose.
void MainController::applicationDidFinishLaunching() {
    // 1. The localisation table; without it no text can be shown but this fixed one.
    if (SetLocalizeIniDic() == kSettingsMissing) {
        AlertRequest request;
        request.style = AlertStyle::Critical;
        request.title = kFixedMissingLocalization;
        request.buttons = {"OK"};
        // Goes straight to the presenter with finished texts, because the usual alert helpers look
        // theirs up in the table that was not found.
        GetAlertPresenter()->present(request);
        quitLaunch();
        return;
    }
    // 2. The inline-scanner edition must not run beside this one.
    if (m_otherEdition()) {
        CriticalAlertPanelRelativeToWindowOk("ERR0037", ScreenTable());
        quitLaunch();
        return;
    }
    // 3.
    m_launchStart = ticks();
    // 4. The data root and the preference list.
    const std::filesystem::path root = CCreateCalibPath::GetInstance().GetClbRootPath();
    std::error_code ec;
    // Without a data folder there is no list to read: m_prefDic stays unset and setPreference
    // works from defaults.
    if (std::filesystem::is_directory(root, ec)) {
        m_prefDic = ReadPreferenceList(CCreateCalibPath::GetInstance().GetPlistPath());
    } else {
        MakeSharedFolders(root); // a failure shows later, where something is written
    }
    // A data folder that cannot take records is named now, before any chart is printed; the
    // application runs on for what needs no writing (and checks again before every print).
    // One application per data folder, whoever and wherever the others that share it are.
    if (checkDataFolderWritable() && !takeDataRootLock(root)) {
        // Reached only when the folder is writable and someone else holds it. An unwritable folder
        // skips the lock and does not stop the launch.
        quitLaunch();
        return;
    }
    // 5. The private temporary folder of the chart images and printer jobs.
    std::error_code tempError;
    const std::filesystem::path temp = PrivateTempFolder(tempError);
    if (tempError) {
        CriticalAlertPanelRelativeToWindowOkAddSubMsg(
            "ERR0000", "The private temporary folder cannot be used: " + tempError.message(),
            ScreenTable());
        quitLaunch();
        return;
    }
    // 6.
    m_launchErr = 0;
    // The remembered list selections and file paths start out empty, so the first list shown has
    // nothing preselected from here.
    m_listCalibIndex_create.clear();
    m_listCalibIndex_confirm.clear();
    m_listCalibIndex_manual.clear();
    m_filePathToList_create.clear();
    m_filePathToList_confirm.clear();
    // 7. The settings files.
    if (SetLConstIniDic() == kSettingsMissing || SetPrinterIniDic() == kSettingsMissing ||
        SetSettingsIniDic() == kSettingsMissing || SetManualIniDic() == kSettingsMissing) {
        CriticalAlertPanelRelativeToWindowOk("ERR0000", ScreenTable());
        quitLaunch();
        return;
    }
    // 8. The printer definitions.
    std::string missing;
    // Two outcomes are told apart: with kSettingsMissing the launch ends, while with
    // kSettingsSomeMissing it goes on after a warning that lists the absent files collected in
    // this string.
    const CoreCode definitions = SetPrinterDriverIniDic(missing);
    if (definitions == kSettingsMissing) {
        CriticalAlertPanelRelativeToWindowOk("ERR0000", ScreenTable());
        quitLaunch();
        return;
    }
    if (definitions == kSettingsSomeMissing) {
        // The key's message followed by the names of the missing files.
        CriticalAlertPanelRelativeToWindowOkAddSubMsg(
            "WRM0004", GetKindString("msg", "WRM0004", ScreenTable()) + "\n" + missing,
            ScreenTable());
    }
    // 9.
    if (GetOperationMode() != 0) {
        AlertPanelRelativeToWindowOk("Alert_demoMode", ScreenTable());
    }
    // 10. The splash picture.
    std::optional<std::string> splashError;
    // Message and answer are independent: a key may be set while the answer is still 1, in which
    // case the operator sees the message and the launch continues.
    const std::uint16_t splash = m_mainLocalize.setLocalizeVersion(splashError);
    if (splashError) {
        CriticalAlertPanelRelativeToWindowOk(*splashError, ScreenTable());
    }
    if (splash == 0) {
        quitLaunch();
        return;
    }
    // 11.
    QWidget* splashWindow = m_sheets->oWindowSplash;
    // The sizes are settled before CentreOnScreen, which works from the window's frame as it is at
    // that moment.
    splashWindow->adjustSize();
    for (QLabel* label : splashWindow->findChildren<QLabel*>()) {
        label->adjustSize();
    }
    CentreOnScreen(splashWindow);
    splashWindow->show();
    splashWindow->raise();
    // 12. The printer engines and the printer list.
    if (const std::int32_t code = InitPrinterModel(m_locations); code != 0) {
        // A code that has no message key of its own falls back to a general one, so a failure is
        // never silent.
        CriticalAlertPanelRelativeToWindowOk(GetPrinterErrorCodeKey(code).value_or("ERR0001"),
                                             ScreenTable());
        // The splash window is taken down before quitting, since the timer that would normally
        // hide it has not been started.
        splashWindow->hide();
        quitLaunch();
        return;
    }
    UpdatePrinterDriverIniDic(GetPrinterListExtraDic());
    // 13. The instruments.
    if (const std::int32_t code = InitSpectrometerModel(m_mainWindow, m_locations); code != 0) {
        CriticalAlertPanelRelativeToWindowOk(GetSpectrometerErrorCodeKey(code).value_or("ERR0020"),
                                             ScreenTable());
        splashWindow->hide();
        quitLaunch();
        return;
    }
    // 14.
    m_mainWindow->setDelegate(this);
    // The window's and menus' texts are replaced before the window is first shown, so the built-in
    // English titles do not flash up.
    m_menuLocalize.setLocalize(ScreenTable());
    m_mainLocalize.setLocalize(ScreenTable(), nullptr);
    // 15.
    setPreference();
    // 16.
    ReadClbFile(getDryTime());
    // 17.
    for (const auto& field : {std::pair{m_sheets->oComTextComment, m_sheets->oComTextRoom},
                              std::pair{m_sheets->oComTextComment2, m_sheets->oComTextRoom2}}) {
        // Plain pointers are taken from the pair because the lambdas below outlive this loop and
        // must not refer to its variables.
        auto* const comment = field.first;
        auto* const room = field.second;
        comment->setMaxByte(kCommentMaxBytes);
        // The room left is shown as the operator types: bytes are not theirs to count.
        auto showRoom = [room](const QString& text) {
            // Counts UTF-8 bytes, not characters: "Größe" has five letters but seven bytes and
            // leaves 25 of 32. The lower bound of 0 keeps a text over the limit from showing a
            // negative number.
            const auto left = std::max<qsizetype>(0, kCommentMaxBytes - text.toUtf8().size());
            room->setText(ScreenTextWith("Comment_bytesLeft", QString::number(left)));
        };
        // Called once by hand, because textChanged reports only later edits and the label would be
        // blank until the first one.
        showRoom(comment->text());
        connect(comment, &QLineEdit::textChanged, room, showRoom);
        // A comment cut at its limit says why, on its sheet, once the edit has returned.
        comment->setByteLimitDelegate([comment](int bytes) {
            QTimer::singleShot(0, comment, [comment, bytes] {
                CriticalAlertPanelRelativeToWindowOkAddSubMsg(
                    "Alert_comment", S(ScreenTextWith("Alert_comment msg", QString::number(bytes))),
                    ScreenTable(), comment->window());
            });
        });
    }
    // 18. Each screen's set-up: home, configuration, wizard, manual, remote.
    for (int view : {kViewHome, kViewConfig, kViewWizard, kViewManual, kViewRemote}) {
        if (ScreenController* screen = screenController(view)) {
            // Preferences go in before loadNib, so a screen has its saved choices at hand when it
            // sets itself up. Without a list it gets an empty value.
            screen->setPreference(m_prefDic ? *m_prefDic : Value());
            screen->loadNib(m_mainWindow);
        }
    }
    // 19. The drying countdown.
    m_dryTimer = new QTimer(this);
    m_dryTimer->setInterval(kDryTimerMs);
    connect(m_dryTimer, &QTimer::timeout, this, [this] {
        // A chart that cannot be marked dry (its record cannot be written) is named once; the
        // countdown goes on trying and marks it dry as soon as the record can be written.
        if (DryTimeTick()) {
            // A success rearms the message, so a failure that comes later is reported again.
            m_dryFailureShown = false;
        } else if (!m_dryFailureShown) {
            // Set before the message is shown: if the timer ticks again while the message is open,
            // no second one appears.
            m_dryFailureShown = true;
            showRecordWriteFailure(m_mainWindow);
        }
    });
    m_dryTimer->start();
    // 20. The splash stays at least two seconds from step 3 on.
    m_initTime = ticks() - m_launchStart;
    // The time the launch has already used counts towards the two seconds. A launch of 1.4 s
    // leaves 0.6 s and so 600 ms; one of 3 s gives a negative rest, which becomes 0.
    const double wait = std::max(0.0, kSplashSeconds - m_initTime / kTicksPerSecond);
    // Adding 0.5 rounds to the nearest millisecond, as the cast alone would cut the fraction off.
    m_splashDelayMs = static_cast<int>(wait * 1000.0 + 0.5);
    QTimer::singleShot(m_splashDelayMs, this, [this] { splashScreenClose(); });
}

// Ends the launch: it puts the home screen in place, sizes and shows the window, and only then
// declares the launch finished.
void MainController::splashScreenClose() {
    m_sheets->oWindowSplash->hide();
    // Runs while m_launchFinished is still false, so this first change of screen does not write
    // the preferences.
    setCurrentContentViewAtIndex(kViewHome, 9);
    // The window's layout keeps the frame's hint from before the screens were added.
    m_mainWindow->centralWidget()->updateGeometry();
    m_mainWindow->layout()->activate();
    FitOnScreen(m_mainWindow);
    CentreOnScreen(m_mainWindow);
    m_mainWindow->show();
    // Its frame is known once it is shown.
    FitOnScreen(m_mainWindow);
    CentreOnScreen(m_mainWindow);
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
    // From here on a change of screen stores the preferences and a session end is handled at once.
    m_launchFinished = true;
    // A session end that arrived during the launch was only noted; now that the screens have their
    // preferences it can be carried out.
    if (m_sessionEnded) {
        sessionEnded();
    }
}

// Shows the splash window again for the part of the two seconds the launch did not use: after a
// launch of 0.5 s it stays 1.5 s, and after one of two seconds or more it is hidden as soon as the
// event loop runs. The window is the timer's context, so nothing fires if it is gone.
void MainController::splashScreenShow() {
    m_sheets->oWindowSplash->show();
    const double wait =
        std::clamp(kSplashSeconds - m_initTime / kTicksPerSecond, 0.0, kSplashSeconds);
    QTimer::singleShot(static_cast<int>(wait * 1000.0), m_sheets->oWindowSplash, &QWidget::hide);
}

// ------------------------------------------------------------------ screens

std::string MainController::windowTitle(std::string_view screenKey) const {
    // The title is put together as window text, " - ", screen text, blank, mode name, where each
    // part after the first appears only if it is there. The home screen passes an empty key and so
    // shows no screen text.
    const std::string window = GetLocalizeStringFromDic("Main_window", ScreenTable());
    const std::string suffix = GetOperationModeString();
    std::string title = window;
    if (!screenKey.empty()) {
        // The remote screen is titled by its bar button's text: without the button's mnemonic.
        title += " - " + WithoutMnemonic(GetLocalizeStringFromDic(screenKey, ScreenTable()));
    }
    // The operation mode's name follows in a demonstration mode only: no trailing blank.
    return suffix.empty() ? title : title + " " + suffix;
}

// Changes the screen in a fixed order: save the one being left, switch index and mode, set the
// title, let the new screen refresh itself, then show it. The screen is refreshed before it
// becomes visible, so the operator does not see its old content.
void MainController::setCurrentContentViewAtIndex(int view, int mode) {
    // The choices made on the screen left are kept now, not only at a confirmed quit.
    if (m_launchFinished && m_currentView != kViewHome) {
        // Must come before m_currentView changes, because saveParameter picks up the choices of
        // the screen that index names. A failure is only logged here, so moving between screens is
        // not interrupted by a message.
        savePreferencesNow(false);
    }
    m_currentView = view;
    SetCurrentMode(mode);
    ScreenController* screen = screenController(view);
    auto title = [this](std::string_view key) {
        m_mainWindow->setWindowTitle(QString::fromStdString(windowTitle(key)));
    };
    switch (view) {
    case kViewHome:
        title({});
        break;
    case kViewWizard:
        // The last mode is kept separately for the wizard, manual and configuration screens,
        // besides the mode set globally above.
        m_nWizardMode = mode;
        title("Main_oButtonWizard");
        break;
    case kViewManual:
        m_nManualMode = mode;
        title("Main_oButtonManual");
        break;
    case kViewConfig:
        m_nConfigMode = mode;
        title("Main_oButtonConfig");
        break;
    case kViewRemote:
        title("Main_oCfgButtonRemote");
        break;
    default:
        m_content->setCurrentWidget(m_home->view());
        return;
    }
    // A view with no controller has nothing to refresh and gets its empty page below.
    if (screen) {
        // The configuration and remote screens refresh their lists first.
        if (view == kViewConfig || view == kViewRemote) {
            screen->showListInit();
            screen->showInit();
        } else {
            screen->showInit();
            screen->showListInit();
        }
    }
    m_content->setCurrentWidget(
        screen && screen->view() ? screen->view() : m_emptyViews[static_cast<std::size_t>(view)]);
    // Before the window is first shown, splashScreenClose decides its size. The cast below relies
    // on the constructor having made a ContentFrame the central widget.
    if (m_mainWindow->isVisible()) {
        // The window keeps the size the operator gave it unless the screen shown would be cut.
        auto* frame = static_cast<ContentFrame*>(m_mainWindow->centralWidget());
        // The old hint is dropped and the layout brought up to date first, so that cutsTheScreen
        // compares the new screen with the frame's real size.
        frame->updateGeometry();
        m_mainWindow->layout()->activate();
        if (frame->cutsTheScreen()) {
            GrowOnScreen(m_mainWindow);
        }
    }
}

// ------------------------------------------------------------------ preferences

const Value* MainController::getPrefDic() const {
    // An absent list and an empty one both give null. The pointer refers into m_prefDic, so it
    // must not be kept after that list is replaced.
    return m_prefDic && m_prefDic->size() > 0 ? &*m_prefDic : nullptr;
}

int MainController::getTemperatureMode() const {
    return static_cast<int>(m_setupDic.intAt("ITemperatureType"));
}

// A setup without a drying time answers the default and not 0. The launch uses this value for
// reading the records, so setPreference has to run before that.
int MainController::getDryTime() const {
    return static_cast<int>(m_setupDic.intAt("IDryTime", kDefaultDryTime));
}

// Turns the stored list into the working values, with the settings file supplying the temperature
// unit to fall back on. m_setupDic holds what is in force; m_setupDicTmp is the copy that
// saveParameter writes and a cancelled sheet is restored from, so both must start equal.
void MainController::setPreference() {
    const ValuePtr settings = GetSettingsIniDic();
    const int temperature = settings ? static_cast<int>(settings->intAt("temperature")) : 0;
    MainPreferences p = MainPreferencesFrom(getPrefDic(), temperature);
    m_setupDic = Value::dictionary();
    m_setupDic["ITemperatureType"] = p.temperatureType;
    m_setupDic["IDryTime"] = p.dryTime;
    m_setupDicTmp = m_setupDic;
    m_pStateDic = std::move(p.printerStates);
    m_sortUpMain = p.sortUpMain;
    m_sortKeyMain = std::move(p.sortKeyMain);
    m_sortUpSub = p.sortUpSub;
    m_sortKeySub = std::move(p.sortKeySub);
    m_hsDic = std::move(p.headSize);
    // A stored unit other than 1 selects button 0, so exactly one choice is marked even for an
    // unexpected value.
    if (QAbstractButton* radio = m_sheets->oPrfRadio->button(p.temperatureType == 1 ? 1 : 0)) {
        radio->setChecked(true);
    }
    setStepperEdit(p.dryTime);
}

// Collects the preferences from the screens and this object and writes them as one list. The
// screen in view is first told to pick up its controls; the others contribute whatever they
// already hold. The error code goes back to the caller, which decides whether to show it.
std::error_code MainController::saveParameter() {
    if (m_currentView >= kViewWizard && m_currentView <= kViewRemote) {
        if (ScreenController* screen = screenController(m_currentView)) {
            screen->pickupSaveParameter();
        }
    }
    PreferenceParts parts;
    for (int view : {kViewWizard, kViewManual, kViewConfig, kViewRemote}) {
        if (ScreenController* screen = screenController(view)) {
            const Value saved = screen->getSaveParameter();
            if (const Dictionary* entries = saved.asDictionary()) {
                // Entries are merged by name, and on an equal name the later view wins, in the
                // order wizard, manual, configuration, remote.
                for (const auto& [name, choices] : *entries) {
                    parts.popup[name] = choices;
                }
            }
        }
    }
    parts.setup = m_setupDicTmp;
    for (int view : {kViewConfig, kViewRemote}) {
        if (ScreenController* screen = screenController(view)) {
            const Value always = screen->getSaveParameterAlways();
            if (const Dictionary* entries = always.asDictionary()) {
                // One level is flattened: an entry "a" holding {"x": path} is stored as path["x"],
                // and the name "a" is dropped. Keys must therefore differ between the inner
                // tables, or the later one replaces the earlier.
                for (const auto& [name, paths] : *entries) {
                    if (const Dictionary* d = paths.asDictionary()) {
                        for (const auto& [key, path] : *d) {
                            parts.path[key] = path;
                        }
                    }
                }
            }
        }
    }
    // The remaining parts do not come from the screens: printer dates, sort orders and column
    // widths are held here, and the serial numbers are asked for separately.
    parts.printerStates = m_pStateDic;
    parts.sort["mode_main"] = m_sortUpMain;
    parts.sort["kind_main"] = m_sortKeyMain;
    parts.sort["mode_sub"] = m_sortUpSub;
    parts.sort["kind_sub"] = m_sortKeySub;
    parts.headSize = m_hsDic;
    parts.serial = GetPrefSerialDic();
    return WritePreferenceList(CCreateCalibPath::GetInstance().GetPlistPath(),
                               BuildPreferenceList(parts));
}

void MainController::setStepperEdit(std::optional<int> value) {
    m_sheets->oViewDrytime->setup(value, kDryTimeMin, kDryTimeMax, kDefaultDryTime, kDryTimeMaxLen,
                                  true, false, [] {});
}

// Brings a typed value into range before the sheet is read: 5 becomes 10 and 300 becomes 120,
// while 10 and 120 themselves stay.
void MainController::checkDryTime() {
    StepperEditView* stepper = m_sheets->oViewDrytime;
    const int v = stepper->intValue();
    if (v < kDryTimeMin) {
        stepper->setValue(kDryTimeMin);
    } else if (v > kDryTimeMax) {
        stepper->setValue(kDryTimeMax);
    }
}

// Called however the sheet ends. Code 1 takes the settings over, applies and saves them; any other
// code puts the controls back, so abandoned edits do not reappear when the sheet is opened again.
void MainController::preferencesPanelSheetDidEnd(int returnCode) {
    if (returnCode == 1) {
        m_setupDicTmp = Value::dictionary();
        m_setupDicTmp["ITemperatureType"] = m_sheets->oPrfRadio->checkedId() == 1 ? 1 : 0;
        m_setupDicTmp["IDryTime"] = m_sheets->oPrfTextMinute->text().toInt();
        // Both settings take effect at once: the next print takes the drying time, and the
        // screens show their temperatures in the unit chosen. None needs a restart.
        const int previousUnit = getTemperatureMode();
        // The previous unit had to be read just before this line, as it is gone once the new setup
        // is in force.
        m_setupDic = m_setupDicTmp;
        // Screens are told only of a real change of unit and are given the old one, so they can
        // convert what they show from it.
        if (getTemperatureMode() != previousUnit) {
            for (int view : {kViewWizard, kViewManual, kViewRemote}) {
                if (ScreenController* screen = screenController(view)) {
                    screen->preferencesChanged(previousUnit);
                }
            }
        }
        savePreferencesNow(true);
    } else {
        // Restored from the copy last accepted, not from the defaults.
        const int type = static_cast<int>(m_setupDicTmp.intAt("ITemperatureType"));
        m_sheets->oPrfRadio->button(type == 1 ? 1 : 0)->setChecked(true);
        setStepperEdit(static_cast<int>(m_setupDicTmp.intAt("IDryTime", kDefaultDryTime)));
    }
}

void MainController::setPreferences() {
    beginSheet(m_sheets->oPanelPreferences);
}

// The range check comes before the sheet ends, because ending it triggers
// preferencesPanelSheetDidEnd, which reads the minutes from the field as they stand.
void MainController::preferencesOkButton() {
    checkDryTime();
    endSheet(m_sheets->oPanelPreferences, 1);
}

void MainController::preferencesCancelButton() {
    endSheet(m_sheets->oPanelPreferences, 0);
}

// Resets only the drying time, and only in the control: the temperature unit is untouched and
// nothing is stored until the sheet is confirmed.
void MainController::preferencesResetButton() {
    m_sheets->oViewDrytime->setValue(kDefaultDryTime);
}

// ------------------------------------------------------------------ printer states

void MainController::setPrinterStates(std::string_view printer, std::optional<Date> inkMixedDay,
                                      std::optional<Date> powerCleanDay,
                                      std::optional<Date> autoCleanDay) {
    // Dates are filed under the serial number and not the printer's name. They are kept in memory
    // here and reach the disk with the next saveParameter.
    const std::optional<std::string> serial = GetSerialNo(printer);
    if (!serial || serial->empty()) {
        return; // a printer whose serial number was never read keeps no state
    }
    // Indexing creates the entry when the serial number is new; the test below turns such an entry
    // into a dictionary before dates go in.
    Value& entry = m_pStateDic[*serial];
    if (!entry.isDictionary()) {
        entry = Value::dictionary();
    }
    // A date that is not given leaves the stored one as it is, so a caller can record one event
    // without knowing the others.
    if (inkMixedDay) {
        entry["InkMixedDay"] = *inkMixedDay;
    }
    if (powerCleanDay) {
        entry["HeadCleanDay"] = *powerCleanDay;
    }
    if (autoCleanDay) {
        entry["AutoCleanDay"] = *autoCleanDay;
    }
}

// Null when the serial number is unknown or no dates were kept for it. The pointer refers into
// m_pStateDic and should be used before that is changed again.
const Value* MainController::getPrinterStates(std::string_view printer) const {
    const std::optional<std::string> serial = GetSerialNo(printer);
    return serial ? m_pStateDic.find(*serial) : nullptr;
}

// ------------------------------------------------------------------ record lists

void MainController::setListHeaderSize(const Value& widths) {
    // Copies only the columns named here, so stray keys do not get into the preferences. The
    // result replaces the whole earlier entry: a column missing from the argument loses its stored
    // width.
    Value kept = Value::dictionary();
    for (const char* key :
         {"paper", "quality", "apply", "status", "comment", "margin", "file", "date"}) {
        if (const Value* w = widths.find(key)) {
            kept[key] = *w;
        }
    }
    // The test relies on the wizard, manual and configuration views having neighbouring numbers.
    // They share one set of widths and the other views use "remote"; getListHeaderSize must apply
    // the same test to read back what was stored.
    const bool standard = m_currentView >= kViewWizard && m_currentView <= kViewConfig;
    m_hsDic[standard ? "standard" : "remote"] = kept;
}

Value MainController::getListHeaderSize() const {
    const bool standard = m_currentView >= kViewWizard && m_currentView <= kViewConfig;
    const Value* v = m_hsDic.find(standard ? "standard" : "remote");
    return v ? *v : Value();
}

// The selections are kept per mode: 0 for create, 1 for confirm and any other value for manual.
// getListCalibIndex chooses in the same way.
void MainController::setListCalibIndex(std::string key, int mode) {
    (mode == 0   ? m_listCalibIndex_create
     : mode == 1 ? m_listCalibIndex_confirm
                 : m_listCalibIndex_manual) = std::move(key);
}

const std::string& MainController::getListCalibIndex(int mode) const {
    return mode == 0   ? m_listCalibIndex_create
           : mode == 1 ? m_listCalibIndex_confirm
                       : m_listCalibIndex_manual;
}

// Only modes 0 and 1 keep a path; others are ignored here and read back as empty. No path is
// stored as an empty text, so the reader cannot tell the two apart.
void MainController::setFilePathToList(std::optional<std::string> path, int mode) {
    if (mode == 0) {
        m_filePathToList_create = path.value_or("");
    } else if (mode == 1) {
        m_filePathToList_confirm = path.value_or("");
    }
}

std::string MainController::getFilePathToList(int mode) const {
    return mode == 0 ? m_filePathToList_create : mode == 1 ? m_filePathToList_confirm : "";
}

// Screen 6 asks the manual screen and any other number the configuration screen. The name is read
// from saved["manual"]["printer"] or saved["config"]["printer"]; if a level is missing or is not
// text, the answer is empty.
std::optional<std::string> MainController::latestPrinterName(int screen) const {
    const bool manual = screen == 6;
    ScreenController* s = screenController(manual ? kViewManual : kViewConfig);
    if (!s) {
        return std::nullopt;
    }
    const Value saved = s->getSaveParameter();
    const Value* entry = saved.find(manual ? "manual" : "config");
    const Value* printer = entry ? entry->find("printer") : nullptr;
    if (!printer || !printer->isText()) {
        return std::nullopt;
    }
    return std::string(printer->toText());
}

// Lets the same screen that latestPrinterName would ask pick up its printer, so a call made just
// before gives that function the current choice.
void MainController::changeLatestPrinterName(int screen) {
    if (ScreenController* s = screenController(screen == 6 ? kViewManual : kViewConfig)) {
        s->pickupSavePrinter();
    }
}

// ------------------------------------------------------------------ instruments

void MainController::makePopupCalib(std::shared_ptr<SpectrometerCallbackTarget> controller,
                                    QComboBox* popup, std::string_view model) {
    // The list is rebuilt from nothing each time, with only those instruments for which
    // DoParameterProc answers 0 for this model.
    popup->clear();
    for (const std::string& name : GetSpectrometerNameArray()) {
        if (DoParameterProc(controller, name, model) == 0) {
            // An instrument that only reads a measurement file says so.
            AddNamedItem(popup, name,
                         IsMachineControll(name) == 1
                             ? Q(name)
                             : ScreenTextWith("Main_CalibFileReader", Q(name)));
        }
    }
}

// Answers the media that a printer model and an instrument have in common, from the cache if it is
// there. Otherwise the model's base entries are narrowed to those the instrument supports and
// turned into names. Each step ends with an empty value if nothing is left.
Value MainController::makeMediaPopupArray(std::string_view model, std::string_view measName) {
    const Value cached = GetSupportMediaPopupArray(model, measName);
    if (cached.isArray() && cached.size() > 0) {
        return cached;
    }
    const Value base = GetBaseCalibIndexArray(model);
    if (!base.isArray() || base.size() == 0) {
        return {};
    }
    const Value supported = GetSupportBaseCalibIndexArray(measName, model, base);
    if (!supported.isArray() || supported.size() == 0) {
        return {};
    }
    Value media = GetMediaNameArrayFromBaseCalibIndex(model, supported);
    if (!media.isArray() || media.size() == 0) {
        return {};
    }
    // Only a list with entries is cached, so an empty result is worked out afresh at the next
    // call. removeAllMediaPopupArray discards the cached lists of a model for every instrument.
    SetSupportMediaPopupArray(model, measName, &media);
    return media;
}

void MainController::removeAllMediaPopupArray(std::string_view model) {
    for (const std::string& name : GetSpectrometerNameArray()) {
        RemoveSupportMediaPopupArray(model, name);
    }
}

// ------------------------------------------------------------------ printer commands

int MainController::updatePrinterInfo(std::string_view printer) {
    // Read before the printer is asked, because the call may store the serial number and a first
    // contact could then no longer be recognised. The method answers -1 for a failure or a
    // cancelled wait, 1 when the call reports a move, and 0 otherwise.
    const std::optional<std::string> known = GetSerialNo(printer);
    // A printer that does not answer at once is awaited under a sheet with Cancel; a cancelled
    // wait asks nothing more of it. The call's outputs are its own: it may outlive the wait.
    struct Answer {
        std::uint16_t moved = 0;
        std::string serial;
    };
    // Shared with the thread's function, which keeps its own reference: after Cancel this method
    // returns while the call may still write its outputs. The name is copied into the function for
    // the same reason, as a view could outlive its text.
    const auto outputs = std::make_shared<Answer>();
    const std::optional<std::int32_t> answer =
        askPrinter([outputs, name = std::string(printer)] {
            return GetSerialNoWithPrinterAccess(name, outputs->moved, outputs->serial);
        });
    // The operator cancelled, so there is nothing to report to them.
    if (!answer) {
        return -1;
    }
    const std::uint16_t moved = outputs->moved;
    const std::string serial = outputs->serial;
    if (const std::int32_t code = *answer; code != 0) {
        CriticalAlertPanelRelativeToWindowOk(GetPrinterErrorCodeKey(code).value_or("ERR0018"),
                                             ScreenTable(), m_mainWindow);
        return -1;
    }
    if (!known || known->empty()) {
        // The serial number learnt now may file records of the printer on disk: the lists show
        // them, and nothing the operator chose changes.
        const std::optional<std::string> printerKey =
            GetPrinterKeyFromSerial(printer, serial, GetInkSet(printer));
        if (printerKey && GetClbListCount(*printerKey) > 0) {
            NotificationCenter::defaultCenter().post("ListUpdateNotification", 0);
        }
        return 0;
    }
    // With a serial number already known, only a reported move is worth a message and a refresh of
    // the lists.
    if (moved != 1) {
        return 0;
    }
    StatusAlertPanelRelativeToWindowOk("INF0013", ScreenTable(), m_mainWindow);
    NotificationCenter::defaultCenter().post("ListUpdateNotification", 0);
    return 1;
}

// Asks a printer for its serial number only if none is known and its driver is there. Neither an
// error nor a cancelled wait is reported: the number simply stays unknown.
void MainController::learnSerialNumber(std::string_view printer) {
    if (GetSerialNo(printer).value_or("").empty() && CheckPrinterDriverExist(printer) != 0) {
        askPrinter([name = std::string(printer)] {
            std::uint16_t moved = 0;
            std::string serial;
            return GetSerialNoWithPrinterAccess(name, moved, serial);
        });
    }
}

// One call running on its own thread. The thread writes the result first and sets done afterwards,
// so whoever sees done as true can read the result; done is atomic because both threads use it.
struct MainController::PrinterCall {
    std::thread thread;
    std::atomic<bool> done{false};
    std::int32_t result = 0;
};

// Lives on the stack of askPrinter and is reachable through m_printerWait only while that function
// waits, so the pointer must not be kept beyond it.
struct MainController::PrinterWait {
    QEventLoop* loop = nullptr;
    bool cancelled = false;
};

// With false it clears away only calls that have finished, which takes no noticeable time; with
// true it waits for all of them. The join is needed before an entry is dropped, because destroying
// a thread that is still joinable ends the program.
void MainController::joinAbandonedCalls(bool all) {
    std::erase_if(m_abandonedCalls, [all](const std::shared_ptr<PrinterCall>& call) {
        if (!all && !call->done) {
            return false;
        }
        call->thread.join();
        return true;
    });
}

// Runs the call on a new thread and waits in a local event loop, so the window keeps painting and
// Cancel works. It answers the call's result, or nothing if the wait was cancelled. The call must
// own all its data, as it may go on running afterwards.
std::optional<std::int32_t> MainController::askPrinter(std::function<std::int32_t()> call) {
    joinAbandonedCalls(false);
    auto running = std::make_shared<PrinterCall>();
    // The thread gets a plain pointer and no share of the object. It stays valid because the
    // object is either joined at the end of this function or kept in m_abandonedCalls until
    // joined; a share held by the thread could make it destroy its own handle.
    running->thread = std::thread([running = running.get(), call = std::move(call)] {
        running->result = call();
        running->done = true;
    });
    QEventLoop loop;
    PrinterWait wait{&loop};
    // The local loop handles events, so another call can start inside this wait. The outer wait is
    // remembered and put back afterwards, and Cancel always meets the innermost one.
    PrinterWait* const outer = std::exchange(m_printerWait, &wait);
    bool shown = false;
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    poll.setInterval(kPrinterPollMs);
    // With a check every 10 ms, an answer after 100 ms ends the loop with no sheet shown. One
    // after 400 ms finds the sheet opened at about 250 ms, and the sheet closes shortly after the
    // answer.
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (running->done) {
            loop.quit();
        } else if (!shown && waited.elapsed() >= kPrinterQuietMs) {
            shown = true;
            openPanelProcessing(kProcessingPrinter);
        }
    });
    poll.start();
    // A call that has already finished needs no loop at all.
    if (!running->done) {
        loop.exec();
    }
    poll.stop();
    m_printerWait = outer;
    if (shown) {
        closePanelProcessing();
    }
    // An answer that arrives together with Cancel still counts, since an abandoned call must be an
    // unfinished one. The thread cannot be stopped from outside, so it is put aside for
    // joinAbandonedCalls.
    if (!running->done && wait.cancelled) {
        m_abandonedCalls.push_back(std::move(running));
        return std::nullopt;
    }
    // The thread is joined before its record is released, and its result is read only after it has
    // ended.
    running->thread.join();
    return running->result;
}

// Two things can go wrong: the question may fail, giving a code, or it succeeds and the status
// names a problem of the printer. The code is looked at first, because the status means nothing if
// the question failed. The message is shown here, so callers just return.
bool MainController::printerReady(std::string_view printer) {
    std::int32_t status = 0;
    const std::int32_t code = GetPrinterStatusWithPrinterAccess(printer, status);
    if (code != 0 || status != 0) {
        CriticalAlertPanelRelativeToWindowOk(
            GetPrinterErrorCodeKey(code != 0 ? code : status).value_or("ERR0005"), ScreenTable(),
            m_mainWindow);
        return false;
    }
    return true;
}

// Takes the answer of a command that has already been sent. Only a successful one clears the
// cancel flag and opens the progress sheet, which stays until closeProgressPanel.
int MainController::startRun(std::int32_t code) {
    if (code != 0) {
        CriticalAlertPanelRelativeToWindowOk(GetPrinterErrorCodeKey(code).value_or("ERR0015"),
                                             ScreenTable(), m_mainWindow);
        return -1;
    }
    m_progCancel = 0;
    beginSheet(m_sheets->oPanelProgress);
    return 0;
}

// Serves two moments of a cleaning. With startFlg 1 it sends the command and opens the progress
// sheet, answering 0; with any other value it sends nothing, notes the date and answers 1. Both
// need a ready printer, so a cleaning is not dated while the printer reports an error, and -1 is
// answered instead.
int MainController::cleaningCommand(std::string_view printer, std::uint16_t startFlg,
                                    bool automatic) {
    if (!printerReady(printer)) {
        return -1;
    }
    if (startFlg != 1) {
        // Some operation modes keep no maintenance dates; the answer is 1 all the same, so the
        // caller proceeds as usual.
        if (KeepsMaintenanceDates(GetOperationMode())) {
            if (automatic) {
                // Only the date of this kind of cleaning is passed, and the other dates stay as
                // they were.
                setPrinterStates(printer, std::nullopt, std::nullopt, now());
            } else {
                setPrinterStates(printer, std::nullopt, now(), std::nullopt);
            }
        }
        return 1;
    }
    // Only the chosen command is evaluated and therefore sent; its code then goes to startRun.
    return startRun(automatic ? AutoCleaningWithPrinterAccess(printer)
                              : HeadCleaningWithPrinterAccess(printer));
}

int MainController::autoCleaningCommand(std::string_view printer, std::uint16_t startFlg) {
    return cleaningCommand(printer, startFlg, true);
}

int MainController::headCleaningCommand(std::string_view printer, std::uint16_t startFlg) {
    return cleaningCommand(printer, startFlg, false);
}

// Unlike the cleanings, this has no second phase and stores no date.
int MainController::blackInkChangeCommand(std::string_view printer, std::uint16_t type) {
    if (!printerReady(printer)) {
        return -1;
    }
    return startRun(BlackInkChangeWithPrinterAccess(printer, static_cast<std::uint8_t>(type)));
}

// ------------------------------------------------------------------ shared sheets

void MainController::beginSheet(QDialog* sheet) {
    // Returns at once and does not wait for the operator; the outcome arrives later through the
    // sheet's finished signal.
    sheet->open();
}

void MainController::endSheet(QDialog* sheet, int code) {
    sheet->done(code);
}

void MainController::setImageProgress(std::uint16_t second) {
    const std::filesystem::path picture = IniFileModel::defaultIniFileModel().resourcesFolder() /
                                          std::string(WaitPicture(second != 0));
    m_sheets->oImageProgress->setPixmap(QPixmap(QString::fromStdString(picture.string())));
}

// Shows that a cancel is under way and disables the button, so it cannot be pressed twice.
// closeProgressPanel undoes this.
void MainController::setProgressPanelCancel() {
    m_sheets->oPrgLabelWait->setText(ScreenText("Main_oPrgLabelWaitCancel"));
    m_sheets->oPrgLabelWait->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_sheets->oPrgButtonCancel->setEnabled(false);
}

// Text, alignment and button go back to their normal state after the sheet closes, so the next run
// does not start with the cancelling text.
void MainController::closeProgressPanel() {
    endSheet(m_sheets->oPanelProgress, 0);
    m_sheets->oPrgLabelWait->setText(ScreenText("Main_oPrgLabelWait"));
    m_sheets->oPrgLabelWait->setAlignment(Qt::AlignCenter);
    m_sheets->oPrgButtonCancel->setEnabled(true);
}

// Chooses the text by the kind of work, and an unlisted kind gets the stand-by text. Every call
// needs a closePanelProcessing to match it.
void MainController::openPanelProcessing(std::uint16_t processing) {
    m_sheets->oPrcLabelProcessing->setText(
        ScreenText(processing == 1                    ? "Main_oPrcLabelProcessing"
                   : processing == kProcessingChecks  ? "Main_oPrcLabelChecking"
                   : processing == kProcessingPrinter ? "Main_oPrcLabelWaitingPrinter"
                                                      : "Main_oPrcLabelStandBy"));
    // Cancel is offered only for kind 0 and while waiting for a printer; the other kinds cannot be
    // interrupted from this sheet.
    m_sheets->oPrcButtonCancel->setVisible(processing == 0 || processing == kProcessingPrinter);
    m_sheets->oPrcButtonCancel->setEnabled(true);
    m_sheets->oProgressBar->setRange(0, 0); // animates
    beginSheet(m_sheets->oPanelProcessing);
}

void MainController::closePanelProcessing() {
    // A range with real ends stops the busy animation that the range 0 to 0 started.
    m_sheets->oProgressBar->setRange(0, 1);
    endSheet(m_sheets->oPanelProcessing, 0);
    m_sheets->oPrcButtonCancel->setEnabled(true);
}

void MainController::setPrcLabelProcessing(std::string_view key) {
    m_sheets->oPrcLabelProcessing->setText(ScreenText(key));
}

void MainController::setPrcButtonCancel(bool enabled) {
    m_sheets->oPrcButtonCancel->setEnabled(enabled);
}

// Reads and writes of the flag go through the same lock, so a thread other than the window's can
// poll it with getUserCancel.
void MainController::setUserCancel(std::uint16_t cancel) {
    std::lock_guard lock(m_UserCancelLock);
    m_bUserCancel = cancel;
}

std::uint16_t MainController::getUserCancel() const {
    std::lock_guard lock(m_UserCancelLock);
    return m_bUserCancel;
}

// One button serves two kinds of wait. During askPrinter it only ends the local loop, and the
// sheet is closed there. Otherwise it marks the running work as cancelled and tells the screen to
// stop printing.
void MainController::prcCancelButton() {
    if (m_printerWait != nullptr) {
        // Waiting for a printer's answer: the wait ends, nothing else is asked of the printer.
        m_printerWait->cancelled = true;
        m_printerWait->loop->quit();
        return;
    }
    m_sheets->oPrcLabelProcessing->setText(ScreenText("Main_oPrcLabelCanceling"));
    m_sheets->oPrcButtonCancel->setEnabled(false);
    // Paints the changed text immediately, since the calls below run before control returns to the
    // event loop.
    m_sheets->oPanelProcessing->repaint();
    setUserCancel(1);
    // The manual screen gets the cancel only when it is in view; in all other views it goes to the
    // wizard.
    if (ScreenController* screen =
            screenController(m_currentView == kViewManual ? kViewManual : kViewWizard)) {
        screen->cancelPrint();
    }
}

// ------------------------------------------------------------------ quit, help, menus

void MainController::setImmediateTerminateFlg(std::uint16_t flag) {
    // The save has to happen here: with the flag at 1, applicationShouldTerminate returns at once
    // and saves nothing.
    saveParameter();
    m_launchErr = flag;
}

// Answers 0 whether the operator quits or not; the decision is found in m_quitConfirmed.
int MainController::performExitAction() {
    if (applicationShouldTerminate()) {
        // Quitting closes the main window, which must then close without asking again.
        m_quitConfirmed = true;
        m_terminate();
    }
    return 0;
}

// Asks the operator and saves the preferences if they confirm. After a failed launch it agrees at
// once, without a question or a save.
bool MainController::applicationShouldTerminate() {
    if (m_launchErr == 1) {
        return true;
    }
    m_mainWindow->raise();
    if (AlertPanelRelativeToWindowWithButtons(AlertStyle::Plain, "Alert_exit",
                                              {"Quit Button", "Cancel Button"}, 0, 1, ScreenTable(),
                                              m_mainWindow) != kAlertDefault) {
        return false;
    }
    // The operator's settings would be lost without a word: say so before quitting.
    savePreferencesNow(true);
    // A failed save does not keep the application open: the operator has seen the message, and the
    // quit goes on.
    return true;
}

// A failure is logged in every case, and `say` decides whether the operator sees it too. Screen
// changes and a session end pass false, while a confirmed quit or preferences sheet passes true.
void MainController::savePreferencesNow(bool say) {
    const std::error_code ec = saveParameter();
    if (!ec) {
        return;
    }
    const std::string why = "The preferences could not be saved to " +
                            CCreateCalibPath::GetInstance().GetPlistPath().string() + ": " +
                            ec.message();
    syslog(LOG_WARNING, "%s", why.c_str());
    if (say) {
        CriticalAlertPanelRelativeToWindowOkAddSubMsg("ERR0032", why, ScreenTable(), m_mainWindow);
    }
}

// Handles the end of the desktop session without asking anything. What it does depends on how far
// the launch has come: failed, still running or finished.
void MainController::sessionEnded() {
    if (m_launchErr == 1) {
        m_terminate(); // the launch has failed: nothing to keep
        return;
    }
    if (!m_launchFinished) {
        m_sessionEnded = true; // the list is not read into the screens yet
        return;
    }
    // No message here, since a sheet waiting for an answer would hold up the end of the session.
    savePreferencesNow(false);
    m_quitConfirmed = true; // the main window closes without asking
    m_terminate();
}

// Finds the help page for the current view and the wizard's step and kind, or the general one when
// the argument is 1. The wizard is asked whichever view is shown; without it both values stay 0.
void MainController::openTargetHelpEx(int general) {
    int step = 0;
    int kind = 0;
    if (ScreenController* wizard = screenController(kViewWizard)) {
        step = wizard->currentStep();
        kind = wizard->currentKind();
    }
    const std::string key = HelpKeyFor(m_currentView, step, kind, general == 1);
    const std::optional<std::filesystem::path> page = HelpPagePath(key);
    // The lookup comes first, so a key with no page ends quietly and the desktop is not called.
    // The built-in window is used only if the desktop reports that it could not open the page.
    if (!page || m_openUrl(QUrl::fromLocalFile(QString::fromStdString(page->string())))) {
        return;
    }
    // The desktop has no program for the page: the application shows it itself.
    if (!m_helpWindow) {
        m_helpWindow = new HelpWindow(m_mainWindow);
    }
    m_helpWindow->showPage(*page);
}

HelpWindow* MainController::helpWindow() const {
    return m_helpWindow.data();
}

// Closes the window instead of quitting directly, so the menu item and the window's own close
// button share the one question in windowShouldClose.
void MainController::exitAction() {
    m_mainWindow->close();
}

// The icon is set at each opening, and the window is sized before it is centred, because
// CentreOnScreen uses the size it then has.
void MainController::showAbout() {
    QWidget* about = m_sheets->oWindowAbout;
    if (QLabel* icon = about->findChild<QLabel*>(QStringLiteral("oAboutIcon"))) {
        icon->setPixmap(QApplication::windowIcon().pixmap(96, 96));
    }
    about->adjustSize();
    CentreOnScreen(about);
    about->show();
    about->raise();
}

void MainController::aboutWindowClose() {
    m_sheets->oWindowAbout->hide();
}

// Quit and Preferences are blocked while a sheet is attached, since both would open a further
// sheet over it. Help and About stay available.
void MainController::validateMenuItems() {
    const bool free = m_mainWindow->attachedSheets() == 0;
    for (const char* name : {"exitAction", "setPreferences"}) {
        if (QAction* item = menuAction(name)) {
            item->setEnabled(free);
        }
    }
}

void MainController::windowWillBeginSheet() {
    m_mainWindow->setKeyEnabled(0);
    validateMenuItems();
}

void MainController::windowDidEndSheet() {
    // Sheets can lie on one another, such as an error over the progress sheet, so the keys come
    // back only when the last one has gone.
    if (m_mainWindow->attachedSheets() == 0) {
        m_mainWindow->setKeyEnabled(1);
    }
    validateMenuItems();
}

// Asks only if the quit is not yet confirmed, then answers with the flag as it stands after the
// question. A confirmed quit thus closes the window on the same click, a cancelled one leaves it
// open, and the close that quitting itself causes passes without a second question.
bool MainController::windowShouldClose() {
    if (!m_quitConfirmed) {
        performExitAction();
    }
    return m_quitConfirmed;
}

} // namespace hl
