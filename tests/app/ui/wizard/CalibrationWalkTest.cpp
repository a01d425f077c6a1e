// A whole calibration and its check, driven through the wizard in a real X server (Xvfb), as an
// operator does it: home screen, wizard, print, drying, measurement, generation, apply, then the
// confirmation chart printed with the applied record, measured and rated; then a second
// calibration of the printer in a second session, which must make a second record. The check runs
// in a session of its own, started from Home as an operator starts it the next day.
//
// Beside the whole road: a data folder whose disk fills while the chart dries (named, and the road
// goes on once space is back), a printer that stops answering (awaited under a sheet with Cancel),
// and Continue a Calibration with several records in English, German and Japanese.
//
// The set-up is scripts/run's without a printer: the real plug-ins of the application tree, the
// printer simulator (a QM04) on a loopback port, and the measurement-file instrument
// ("SpectroScan") in its normal mode. Every chart the simulator receives is printed by the
// drifted printer model and measured at the chart's patches into the measurement file the
// instrument's open panel is given, so the calibration has a real drift to correct.
//
// Every step keeps a screenshot of the application's windows in a scratch folder of the run that
// is kept (hl-calibration-walk-*/<test>/NN-<step>.png under the temporary folder; the path is
// printed), every step's visible texts and every alert are checked for placeholders, and the
// confirmation must rate the drift corrected. The X server's screen is HL_WALK_SCREEN ("1280x1024";
// 1600 x 1000 when unset), the scale QT_SCALE_FACTOR's.
#include "SimulatedTree.h"
#include "TextFit.h"
#include "WizardTestSupport.h"
#include "foundation/Paths.h"
#include "hosts/PrinterModel.h"
#include "jobdecode/JobDecoder.h"
#include "records/ClbCodec.h"
#include "records/ClbFileFunctions.h"
#include "records/ClbFileModel.h"
#include "settings/Language.h"
#include "settings/Localize.h"
#include "settings/Settings.h"
#include "simprint/SimulatedInstrument.h"
#include "ui/common/ScreenParts.h"
#include "ui/controls/MaxTextField.h"
#include "ui/home/HomeController.h"
#include "ui/main/SharedSheets.h"
#include "ui/wizard/WizListController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTextBrowser>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <map>
#include <regex>
#include <sched.h>
#include <set>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hl {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// ------------------------------------------------------------------ the mounts

// The small disk a test fills is mounted in a mount namespace of the process's own, whose mounts
// reach nowhere else. Made while the program's statics are made (the process has one thread);
// empty when the process has its own mounts, else why not (not run with the right to mount).
std::string OwnMounts() {
    if (unshare(CLONE_NEWNS) != 0) {
        return std::string("no mount namespace of its own: ") + std::strerror(errno);
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return std::string("the mounts stay shared: ") + std::strerror(errno);
    }
    return {};
}
const std::string g_mountsError = OwnMounts();

// A disk of a few megabytes of its own (a tmpfs) at a folder, filled up and freed as a test asks.
class SmallDisk {
public:
    explicit SmallDisk(fs::path folder) : m_folder(std::move(folder)) {
        if (!g_mountsError.empty()) {
            m_error = g_mountsError;
            return;
        }
        fs::create_directories(m_folder);
        if (mount("hl-walk-disk", m_folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                  "size=16m,mode=0755") != 0) {
            m_error = std::string("no small disk: ") + std::strerror(errno);
            return;
        }
        m_mounted = true;
    }
    ~SmallDisk() {
        if (m_mounted) {
            umount2(m_folder.c_str(), MNT_DETACH);
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Empty when the disk is there.
    const std::string& error() const { return m_error; }
    // A file takes every byte left.
    void fill() {
        const int fd = open((m_folder / ".filler").c_str(),
                            O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        const std::vector<char> block(1 << 16, 'x');
        for (std::size_t size = block.size(); size > 0; size /= 2) {
            while (write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
            }
        }
        close(fd);
    }
    void free() { fs::remove(m_folder / ".filler"); }

private:
    fs::path m_folder;
    std::string m_error;
    bool m_mounted = false;
};

// ------------------------------------------------------------------ the X server

// The X server's screen, "<width>x<height>".
std::string ScreenSize() {
    const char* size = std::getenv("HL_WALK_SCREEN");
    return size != nullptr && *size != 0 ? size : "1600x1000";
}

// An X server of the test process's own, started before the application object exists so that
// Qt connects to it.
class XServer {
public:
    ~XServer() { stop(); }

    // Empty when the server runs and DISPLAY names it, else why not.
    std::string start() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            return std::string("no pipe: ") + std::strerror(errno);
        }
        // The server ends with this process, however it ends (its parent-death signal).
        const pid_t parent = getpid();
        const std::string screen = ScreenSize() + "x24";
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            // fd 3 must survive the exec: dup2 clears close-on-exec, unless it is fd 3 already.
            const bool onThree = fds[1] == 3 ? fcntl(3, F_SETFD, 0) == 0 : dup2(fds[1], 3) == 3;
            if (getppid() != parent || !onThree) {
                _exit(127);
            }
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(),
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (m_pid < 0) {
            close(fds[0]);
            return std::string("Xvfb did not start: ") + std::strerror(errno);
        }
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (number.find('\n') == std::string::npos && poll(&p, 1, 10'000) > 0) {
            char buffer[32];
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            number.append(buffer, static_cast<std::size_t>(n));
        }
        close(fds[0]);
        while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) {
            number.pop_back();
        }
        if (number.empty()) {
            stop();
            return "Xvfb named no display";
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        return {};
    }

    void stop() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
};

bool HaveXvfb() {
    for (const std::string_view dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        if (access((std::string(dir) + "/Xvfb").c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// Started while the program's statics are made, before the tests' environment makes the
// application object (which then connects to it); empty when it runs, else why not. The server
// ends with the process.
XServer g_xserver;
const std::string g_xserverError = HaveXvfb() ? g_xserver.start() : "Xvfb is not installed";

// ------------------------------------------------------------------ placeholders

// The keys of the English texts: a text on screen equal to one of them (or to one with its
// underscores read as spaces) was never looked up.
std::set<std::string> EnglishKeys() {
    std::set<std::string> keys;
    const std::vector<uint8_t> bytes =
        test::ReadFileBytes(fs::path(HL_SOURCE_RESOURCES) / "English/Settings/Localize.ini");
    std::string line;
    auto take = [&] {
        if (line.rfind("//", 0) != 0) {
            if (const std::size_t eq = line.find('='); eq != std::string::npos && eq > 0) {
                std::string key = line.substr(0, eq);
                keys.insert(key);
                std::replace(key.begin(), key.end(), '_', ' ');
                keys.insert(key);
            }
        }
        line.clear();
    };
    for (const uint8_t b : bytes) {
        if (b == '\n' || b == '\r') {
            take();
        } else {
            line += static_cast<char>(b);
        }
    }
    take();
    return keys;
}

// Why a text shown to the operator is a placeholder, or empty when it is not.
std::string PlaceholderReason(const std::string& text, const std::set<std::string>& keys) {
    std::string trimmed = text;
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back()))) {
        trimmed.pop_back();
    }
    if (trimmed.empty()) {
        return {};
    }
    if (keys.count(trimmed) != 0) {
        return "a text key shown as it is";
    }
    // "[Name]", "<Name>" or a whole text in brackets: a stand-in for a text never written.
    static const std::regex standIn(R"(\[[^\]\s]*\]|<[A-Za-z_]+>|^\[.*\]$)");
    if (std::regex_search(trimmed, standIn)) {
        return "a bracketed stand-in";
    }
    for (const std::string_view stub : {"follow the steps shown on this page", "Wiz Explain",
                                        "Wizard Bar Text", "lino white", "%s", "%d"}) {
        if (trimmed.find(stub) != std::string::npos) {
            return "a stub text (" + std::string(stub) + ")";
        }
    }
    return {};
}

// The buttons a text tells the operator to click ("Click Print Chart." names "Print Chart"),
// in the English texts the walk runs with.
std::vector<std::string> ButtonsNamed(const std::string& text) {
    static const std::regex click(R"([Cc]lick ((?:[A-Z][A-Za-z]*)(?: [A-Z][A-Za-z]*)*(?:…)?))");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), click);
         it != std::sregex_iterator(); ++it) {
        names.push_back((*it)[1].str());
    }
    return names;
}

// A button's text as the operator reads it (without its mnemonic marker).
std::string ReadAs(const QAbstractButton* b) {
    return WithoutMnemonic(b->text().toStdString());
}

// The texts of a window that the operator sees: labels, buttons, group titles, text views.
// The shown screen's content areas of a shown window (none for a window without screens).
std::vector<QScrollArea*> ShownContentAreas(QWidget* window) {
    std::vector<QScrollArea*> shown;
    if (window->isVisible() && window->isWindow()) {
        for (auto* scroll : window->findChildren<QScrollArea*>("oContentScroll")) {
            if (scroll->isVisible()) {
                shown.push_back(scroll);
            }
        }
    }
    return shown;
}

std::vector<std::string> VisibleTexts(QWidget* window) {
    std::vector<std::string> texts;
    auto shown = [window](QWidget* w) { return w->isVisibleTo(window) && w->isVisible(); };
    for (QLabel* l : window->findChildren<QLabel*>()) {
        if (shown(l) && l->pixmap().isNull()) {
            texts.push_back(l->text().toStdString());
        }
    }
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (shown(b)) {
            texts.push_back(ReadAs(b));
        }
    }
    for (QGroupBox* g : window->findChildren<QGroupBox*>()) {
        if (shown(g)) {
            texts.push_back(g->title().toStdString());
        }
    }
    for (QTextEdit* t : window->findChildren<QTextEdit*>()) {
        if (shown(t)) {
            texts.push_back(t->toPlainText().toStdString());
        }
    }
    return texts;
}

// ------------------------------------------------------------------ screenshots and pixels

// The run's screenshot folder, kept after the run; its path is printed once.
const fs::path& ShotsFolder() {
    static test::ScratchDir* const folder = [] {
        auto* dir = new test::ScratchDir("hl-calibration-walk");
        dir->keep();
        std::printf("calibration walk screenshots: %s\n", dir->path().c_str());
        return dir;
    }();
    return folder->path();
}

// The colour most of an image's pixels have.
QRgb CommonColour(const QImage& image) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    return std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
               return a.second < b.second;
           })->first;
}

// The pixels of a cell that stand out of its background clearly (its text and pictures).
int InkPixels(const QImage& cell) {
    const QColor back(CommonColour(cell));
    int ink = 0;
    for (int y = 0; y < cell.height(); ++y) {
        for (int x = 0; x < cell.width(); ++x) {
            const QColor c(cell.pixel(x, y));
            const int distance = std::abs(c.red() - back.red()) +
                                 std::abs(c.green() - back.green()) +
                                 std::abs(c.blue() - back.blue());
            ink += distance > 96 ? 1 : 0;
        }
    }
    return ink;
}

// The cells of a list row as the list paints them.
std::vector<QImage> RowCells(QTableView* table, int row) {
    table->viewport()->repaint();
    const QImage whole = table->viewport()->grab().toImage();
    const qreal ratio = whole.devicePixelRatio();
    std::vector<QImage> cells;
    for (int column = 0; column < 5; ++column) {
        const QRect r = table->visualRect(table->model()->index(row, column));
        cells.push_back(whole.copy(QRect(r.topLeft() * ratio, r.size() * ratio)));
    }
    return cells;
}

// A locked list paints the row as readable as its enabled form: each cell that shows texts or
// pictures when enabled shows at least half of them locked, and every cell of the row lies on the
// row's one background (no box of another colour).
void ExpectLockedRowReadable(WizListController& list, int row, const std::string& name) {
    QTableView* table = list.table();
    ASSERT_FALSE(list.listEnabled()) << name;
    ASSERT_LT(row, table->model()->rowCount()) << name;
    const std::vector<QImage> locked = RowCells(table, row);
    list.setListProperty(true);
    const std::vector<QImage> enabled = RowCells(table, row);
    list.setListProperty(false);
    table->viewport()->repaint();
    int shown = 0;
    for (std::size_t c = 0; c < locked.size(); ++c) {
        const int before = InkPixels(enabled[c]);
        if (before == 0) {
            continue;
        }
        ++shown;
        EXPECT_GE(2 * InkPixels(locked[c]), before)
            << name << ": the locked list's column " << c << " of row " << row
            << " loses its texts (" << InkPixels(locked[c]) << " of " << before << " pixels)";
        EXPECT_EQ(QColor(CommonColour(locked[c])).name().toStdString(),
                  QColor(CommonColour(locked[0])).name().toStdString())
            << name << ": the locked list's column " << c << " of row " << row
            << " lies on a background of its own";
    }
    EXPECT_GE(shown, 3) << name << ": the row shows too little to compare";
}

// ------------------------------------------------------------------ the operator

// Answers the measurement-file instrument's windows: its open panel gets the newest measurement
// file, its result window is accepted; its alerts are kept and dismissed.
class InstrumentOperator {
public:
    InstrumentOperator() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
    }
    // The application's own sheets are the test's to answer, never the operator's.
    void leaveAlone(std::vector<QWidget*> windows) { m_own = std::move(windows); }
    void measureWith(fs::path file) {
        m_file = std::move(file);
        m_timer.start(20);
    }
    void stop() { m_timer.stop(); }
    const std::vector<std::string>& alerts() const { return m_alerts; }
    int panelsAnswered() const { return m_panels; }

private:
    void look() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) {
                continue;
            }
            if (auto* panel = qobject_cast<QFileDialog*>(w)) {
                // Answered once: its choice may run the instrument's own windows before the
                // panel has closed, and a second answer would close it under its first.
                if (std::find(m_answered.begin(), m_answered.end(), panel) != m_answered.end()) {
                    continue;
                }
                m_answered.push_back(panel);
                if (QWidget* focus = panel->focusWidget()) {
                    focus->clearFocus();
                }
                panel->selectFile(QString::fromStdString(m_file.string()));
                ++m_panels;
                QTimer::singleShot(0, panel, [panel] { static_cast<QDialog*>(panel)->accept(); });
                return;
            }
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                m_alerts.push_back(box->text().toStdString());
                for (QAbstractButton* b : box->buttons()) {
                    if (box->buttonRole(b) == QMessageBox::AcceptRole ||
                        box->buttonRole(b) == QMessageBox::YesRole) {
                        b->click();
                        return;
                    }
                }
                box->reject();
                return;
            }
        }
        // The instrument's own windows (its result window): OK once it is enabled.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(w);
            if (dialog == nullptr || !dialog->isVisible() || m_file.empty() ||
                std::find(m_own.begin(), m_own.end(), dialog) != m_own.end()) {
                continue;
            }
            for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
                if (b->isVisible() && b->isEnabled() && ReadAs(b) == "OK") {
                    b->click();
                    return;
                }
            }
        }
    }

    fs::path m_file;
    std::vector<QPointer<QFileDialog>> m_answered;
    std::vector<QWidget*> m_own;
    QTimer m_timer;
    std::vector<std::string> m_alerts;
    int m_panels = 0;
};

// ------------------------------------------------------------------ the walk

class CalibrationWalkTest : public test::WizardTest {
protected:
    static void SetUpTestSuite() {
        if (g_xserverError.empty()) {
            test::SuiteTree::start(HL_TREE_DIR);
        }
    }
    static void TearDownTestSuite() {
        if (g_xserverError.empty()) {
            test::SuiteTree::stop();
        }
    }

    void SetUp() override {
        if (!HaveXvfb()) {
            GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it): the walk "
                            "needs a real X server";
        }
        ASSERT_EQ(g_xserverError, "");
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        test::WizardTest::SetUp();
        // The instrument's open panel is Qt's own, whatever desktop the X server would offer.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        ASSERT_EQ(tree().error(), "");
        tree().prepareSettings(resources());
        // The measurement-file instrument in its normal mode, as scripts/run leaves it.
        const fs::path ope =
            tree().tree() / "PlugIns/Spectrophotometer/MRHLSpectrolino.bundle/Resources/Operation.ini";
        fs::remove(ope);
        test::WriteFileText(ope, "OPE=0\r\n");
        m_shots = ShotsFolder() /
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(m_shots);
        m_keys = EnglishKeys();
    }

    static test::SimulatedTree& tree() { return test::SuiteTree::get(); }

    static std::string WindowsText() {
        std::string out;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible()) {
                out += std::string("\n  ") + w->metaObject()->className() + " \"" +
                       w->windowTitle().toStdString() + "\"";
            }
        }
        return out;
    }

    std::string AlertsText() const {
        std::string out;
        for (const AlertRequest& a : app->alerts->shown()) {
            out += "\n  " + a.title + ": " + a.message;
        }
        return out;
    }

    // The screenshot of the application's visible windows, and the placeholder check of their
    // texts and of the alerts shown since the last step.
    void step(const std::string& name) {
        test::Spin(100);
        // A window that grows to a step's new content does so through the X server; on a loaded
        // machine that takes longer than one short spin. A window that stays cut fails below.
        spinUntil([] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                for (QScrollArea* scroll : ShownContentAreas(w)) {
                    if (scroll->verticalScrollBar()->isVisible() ||
                        scroll->horizontalScrollBar()->isVisible()) {
                        return false;
                    }
                }
            }
            return true;
        }, 3000);
        QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        QRect covered;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->isWindow()) {
                covered |= w->frameGeometry();
                // On a screen of 1280 x 1024 or 1600 x 1000 the window shows the whole screen,
                // nothing cut behind a scroll bar.
                for (QScrollArea* scroll : ShownContentAreas(w)) {
                    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible())
                        << "step " << name << ": the window cuts its content at the bottom"
                        << " window " << w->width() << "x" << w->height() << " content hint "
                        << scroll->widget()->sizeHint().width() << "x"
                        << scroll->widget()->sizeHint().height() << " min "
                        << scroll->widget()->minimumSizeHint().height() << " area "
                        << w->screen()->availableGeometry().width() << "x"
                        << w->screen()->availableGeometry().height();
                    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible())
                        << "step " << name << ": the window cuts its content at the side";
                }
                for (const std::string& text : VisibleTexts(w)) {
                    const std::string why = PlaceholderReason(text, m_keys);
                    EXPECT_EQ(why, "") << "step " << name << ": \"" << text << "\"";
                }
                // Nothing it shows is cut (titles, labels, buttons, the tables' columns), and the
                // record lists' columns reach their right edge.
                for (const std::string& cut : test::CutTexts(w)) {
                    ADD_FAILURE() << "step " << name << ": " << cut;
                }
                for (const std::string& room : test::TablesWithRoomAfterTheirColumns(w)) {
                    ADD_FAILURE() << "step " << name << ": " << room;
                }
            }
        }
        // A step's text that says "click X" shows a button X.
        std::set<std::string> buttons;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible()) {
                for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
                    if (b->isVisible()) {
                        buttons.insert(ReadAs(b));
                    }
                }
            }
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) {
                continue;
            }
            for (QLabel* l : w->findChildren<QLabel*>()) {
                if (!l->isVisible()) {
                    continue;
                }
                for (const std::string& button : ButtonsNamed(l->text().toStdString())) {
                    EXPECT_EQ(buttons.count(button), 1u)
                        << "step " << name << ": \"" << l->text().toStdString()
                        << "\" names a button that is not shown; shown: "
                        << testing::PrintToString(buttons);
                }
            }
        }
        const std::vector<AlertRequest> alerts = app->alerts->shown();
        for (std::size_t i = m_alertsSeen; i < alerts.size(); ++i) {
            for (const std::string& text : {alerts[i].title, alerts[i].message}) {
                const std::string why = PlaceholderReason(text, m_keys);
                EXPECT_EQ(why, "") << "step " << name << ", alert: \"" << text << "\"";
            }
        }
        m_alertsSeen = alerts.size();
        covered &= screen->geometry();
        ASSERT_FALSE(covered.isEmpty()) << "step " << name << ": no window is shown";
        const QPixmap shot =
            screen->grabWindow(0, covered.x(), covered.y(), covered.width(), covered.height());
        char file[64];
        std::snprintf(file, sizeof file, "%02d-%s.png", ++m_stepNumber, name.c_str());
        ASSERT_TRUE(shot.save(QString::fromStdString((m_shots / file).string())))
            << (m_shots / file);
        // A screenshot of a window that drew nothing is one colour.
        const QImage image = shot.toImage();
        std::set<QRgb> colours;
        for (int y = 0; y < image.height() && colours.size() < 8; y += 7) {
            for (int x = 0; x < image.width() && colours.size() < 8; x += 7) {
                colours.insert(image.pixel(x, y));
            }
        }
        EXPECT_GE(colours.size(), 8u) << "step " << name << ": the screenshot shows no window";
    }

    // Next, then events until the wizard shows `expected` (a bound for a hang).
    void next(int expected, int limitMs = 120'000) {
        ASSERT_TRUE(wizard->oWizButtonNext->isEnabled()) << "on step " << wizard->currentStep();
        wizard->oWizButtonNext->click();
        ASSERT_TRUE(spinUntil([&] { return wizard->currentStep() == expected; }, limitMs))
            << "step " << wizard->currentStep() << " instead of " << expected << "; alerts "
            << AlertsText();
    }

    // Printer, instrument, colour and conditions: the simulated QM04, the measurement-file
    // instrument, glossy paper in the fine quality.
    void chooseUpToPrint(const std::string& name) {
        choosePrinter(test::kSimulatedPrinter);
        ASSERT_NO_FATAL_FAILURE(step(name + "-printer"));
        const int printerRow = printerRowY();
        ASSERT_NO_FATAL_FAILURE(next(kStepInstrument));
        ASSERT_NO_FATAL_FAILURE(chooseInstrumentAndPaper(name));
        ASSERT_NO_FATAL_FAILURE(printStep(name));
        // The left column's rows stay where they are from step to step, whatever the step's text.
        EXPECT_EQ(m_instrumentRowY, printerRow) << "the Printer row moves on the instrument step";
        EXPECT_EQ(printerRowY(), printerRow) << "the Printer row moves on the print step";
    }

    // Where the wizard's Printer row lies in its window.
    int printerRowY() const {
        return wizard->oWizPopupPrinter->mapTo(wizard->oWizPopupPrinter->window(), QPoint(0, 0)).y();
    }

    void chooseInstrumentAndPaper(const std::string& name) {
        const int device = NamedItemIndex(wizard->oWizPopupCalib, QStringLiteral("SpectroScan"));
        ASSERT_GE(device, 0);
        wizard->oWizPopupCalib->setCurrentIndex(device);
        wizard->selectCalibMachine();
        ASSERT_NO_FATAL_FAILURE(step(name + "-instrument"));
        m_instrumentRowY = printerRowY();
        ASSERT_NO_FATAL_FAILURE(next(kStepColour));
        ASSERT_NO_FATAL_FAILURE(step(name + "-colour"));
        ASSERT_NO_FATAL_FAILURE(next(kStepConditions));
        const int paper = wizard->oWizPopupPaper->findText(QStringLiteral("Media 2"));
        ASSERT_GE(paper, 0);
        wizard->oWizPopupPaper->setCurrentIndex(paper);
        wizard->selectPaper();
        const int quality = wizard->oWizPopupQuality->findText(
            QString::fromStdString(test::Text("Quality_Fine")));
        ASSERT_GE(quality, 0);
        wizard->oWizPopupQuality->setCurrentIndex(quality);
        ASSERT_NO_FATAL_FAILURE(step(name + "-conditions"));
    }

    // The readiness checks, then the print step.
    void printStep(const std::string& name) {
        // The simulated printer's platen gap is printed as it is; the head cleaning and the
        // nozzle check are declined (a text a panel has not got answers its default button).
        app->alerts->pressButton(test::Text("Print As Is Button"));
        app->alerts->pressButton(test::Text("NO Button"));
        app->alerts->pressButton(test::Text("NO Button"));
        ASSERT_NO_FATAL_FAILURE(next(kStepPrint));
        ASSERT_NO_FATAL_FAILURE(step(name + "-print"));
    }

    // Prints the chart, dries it on the compressed clock, and writes the simulated instrument's
    // measurement of the job the simulator received into `file`.
    void printAndDry(const std::string& name, uint64_t seed, fs::path& file) {
        const std::size_t before = tree().printer().jobs().size();
        ASSERT_NO_FATAL_FAILURE(next(kStepWait));
        ASSERT_NO_FATAL_FAILURE(step(name + "-drying"));
        ASSERT_NO_FATAL_FAILURE(measureJob(name, seed, before, file));
        clock->advance(31min);
        app->controller->dryTimer()->setInterval(10);
        // Dry: the wizard lets the operator go on to the measurement.
        ASSERT_TRUE(spinUntil([&] { return wizard->oWizButtonNext->isEnabled(); }))
            << "record status " << wizard->list().getListSelectedStatus();
        ASSERT_NO_FATAL_FAILURE(step(name + "-dried"));
    }

    // Writes the simulated instrument's measurement of the first chart the simulator received
    // after `before` jobs into `file`.
    void measureJob(const std::string& name, uint64_t seed, std::size_t before, fs::path& file) {
        const std::vector<sim::SimJob> jobs = tree().printer().jobs();
        const auto job = std::find_if(jobs.begin() + static_cast<std::ptrdiff_t>(before),
                                      jobs.end(),
                                      [](const sim::SimJob& j) { return j.bytes.size() > 4096; });
        ASSERT_NE(job, jobs.end()) << "the simulator received no chart";
        std::string error;
        const fs::path folder = tree().tree() /
                                "PlugIns/Spectrophotometer/MRHLSpectrolino.bundle/Resources" /
                                "MIRAL QM04";
        const auto layout = simprint::ReadChartLayout(folder, "040120", "Spectrolino.tif", &error);
        ASSERT_TRUE(layout) << error;
        const auto text = simprint::MeasureJob(job->bytes, *layout, simprint::DriftedPrinter(seed),
                                               simprint::kChartTopOnPaper, seed, &error);
        ASSERT_TRUE(text) << error;
        file = m_settings.path() / (name + "-measurement.txt");
        test::WriteFileText(file, *text);
    }

    // Ends the session and starts another over the same data folder, up to its home screen.
    void newSession() {
        wizard.reset();
        app.reset();
        ClbFileModel::defaultClbFileModel().reset();
        m_alertsSeen = 0;
        ASSERT_NO_FATAL_FAILURE(launchToHome());
    }

    // A Home task button, clicked as the operator clicks it.
    void clickHome(QPushButton* HomeController::*task) {
        QPushButton* button = app->controller->homeController()->*task;
        ASSERT_TRUE(button->isVisible() && button->isEnabled());
        button->click();
        test::Spin(50);
    }

    // The windows the instrument operator leaves to the test.
    void leaveSheetsAlone(InstrumentOperator& person) {
        SharedSheets& sheets = app->controller->sheets();
        person.leaveAlone({sheets.oPanelPreferences, sheets.oPanelComment, sheets.oPanelComment2,
                           sheets.oPanelName, sheets.oPanelApply, sheets.oPanelError,
                           sheets.oPanelAccuracy, sheets.oPanelProgress,
                           sheets.oPanelProcessing});
    }

    std::size_t alertsTitled(const std::string& key) const {
        const std::vector<std::string> shown = titles();
        return static_cast<std::size_t>(std::count(shown.begin(), shown.end(), test::TitleOf(key)));
    }

    fs::path m_shots;
    std::set<std::string> m_keys;
    std::size_t m_alertsSeen = 0;
    int m_stepNumber = 0;
    int m_instrumentRowY = -1; // the Printer row's y on the instrument step
};

TEST_F(CalibrationWalkTest, WholeCalibrationThenCheckCorrectsTheSimulatedDrift) {
    // Home.
    ASSERT_NO_FATAL_FAILURE(launchToHome());
    ASSERT_NO_FATAL_FAILURE(step("home"));

    // The calibration chart: print, dry, measure, generate, comment, apply.
    enter(0);
    ASSERT_NO_FATAL_FAILURE(chooseUpToPrint("calibration"));
    fs::path first;
    ASSERT_NO_FATAL_FAILURE(printAndDry("calibration", 7, first));
    SharedSheets* sheets = &app->controller->sheets();
    InstrumentOperator person;
    leaveSheetsAlone(person);
    person.measureWith(first);
    // "Start the measurement?" and the generation's questions take their default buttons.
    ASSERT_NO_FATAL_FAILURE(next(kStepMeasure));
    ASSERT_NO_FATAL_FAILURE(step("calibration-measure"));
    wizard->oWizButtonNext->click();
    ASSERT_TRUE(spinUntil([&] { return sheets->oPanelComment->isVisible(); }, 120'000))
        << "no comment sheet; windows " << WindowsText() << "; alerts " << AlertsText()
        << ", instrument: " << testing::PrintToString(person.alerts());
    EXPECT_GE(person.panelsAnswered(), 1);
    sheets->oComTextComment->setText(QStringLiteral("Walk through the wizard"));
    ASSERT_NO_FATAL_FAILURE(step("calibration-comment"));
    // The sheet shows the room the comment has left, in bytes as the record counts them.
    std::string room = test::Text("Comment_bytesLeft");
    room.replace(room.find("%s"), 2, "9");
    EXPECT_EQ(sheets->oComTextRoom->text().toStdString(), room);
    sheets->oPanelComment->accept();
    ASSERT_TRUE(spinUntil([&] { return wizard->currentStep() == kStepApply; }));
    ASSERT_NO_FATAL_FAILURE(step("calibration-apply"));
    wizard->oWizButtonNext->click();
    ASSERT_TRUE(spinUntil([&] { return wizard->currentStep() == kStepApplied; }))
        << AlertsText();
    ASSERT_TRUE(spinUntil([&] { return sheets->oPanelApply->isVisible(); }));
    ASSERT_NO_FATAL_FAILURE(step("calibration-applied"));
    sheets->oAppButtonOk->click();
    ASSERT_TRUE(spinUntil([&] { return !sheets->oPanelApply->isVisible(); }));
    person.stop();

    // The check, the next day: a fresh session started from Home lists the measured record to
    // check as soon as the step opens, and Next leads on.
    ASSERT_NO_FATAL_FAILURE(newSession());
    sheets = &app->controller->sheets();
    leaveSheetsAlone(person);
    ASSERT_NO_FATAL_FAILURE(clickHome(&HomeController::o_WizardCreateConfirmClbButton));
    ASSERT_EQ(wizard->currentStep(), kStepPrinter);
    ASSERT_EQ(wizard->getSelectedPrinter(), test::kSimulatedPrinter);
    EXPECT_EQ(wizard->list().rowCount(), 1);
    EXPECT_TRUE(wizard->oWizButtonNext->isEnabled());
    ASSERT_NO_FATAL_FAILURE(step("check-fresh-session"));
    // A confirmation chart printed with the applied record, measured and rated.
    ASSERT_NO_FATAL_FAILURE(next(kStepConditions));
    ASSERT_NO_FATAL_FAILURE(step("check-conditions"));
    ASSERT_NO_FATAL_FAILURE(printStep("check"));
    fs::path second;
    ASSERT_NO_FATAL_FAILURE(printAndDry("check", 11, second));
    person.measureWith(second);
    ASSERT_NO_FATAL_FAILURE(next(kStepMeasure));
    ASSERT_NO_FATAL_FAILURE(step("check-measure"));
    wizard->oWizButtonNext->click();
    ASSERT_TRUE(spinUntil([&] { return wizard->currentStep() == kStepApply; }, 120'000))
        << testing::PrintToString(titles())
        << ", instrument: " << testing::PrintToString(person.alerts());
    wizard->oWizButtonNext->click();
    ASSERT_TRUE(spinUntil([&] { return sheets->oPanelAccuracy->isVisible(); }));
    ASSERT_NO_FATAL_FAILURE(step("check-result"));
    EXPECT_EQ(sheets->oTextConfirmResult->text().toStdString(),
              test::Text("Main_oWizConfirmResult_good"));
    person.stop();
    sheets->oAccuracyButtonOK->click();

    // A second calibration in a second session over the same data folder. The printer check
    // finds the printer's records without a word and keeps the operator's steps; a click on
    // the list below its "New calibration" row takes the row's highlight away. The print makes
    // a second record all the same, on disk and in the list.
    ASSERT_NO_FATAL_FAILURE(newSession());
    enter(0);
    choosePrinter(test::kSimulatedPrinter);
    ASSERT_NO_FATAL_FAILURE(next(kStepInstrument));
    ASSERT_NO_FATAL_FAILURE(chooseInstrumentAndPaper("second"));
    QTableView* table = wizard->list().table();
    const QPoint below(table->viewport()->width() / 2, table->viewport()->height() - 5);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, below, table->viewport()->mapToGlobal(below), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &click);
    }
    ASSERT_NO_FATAL_FAILURE(step("second-unhighlighted"));
    ASSERT_NO_FATAL_FAILURE(printStep("second"));
    {
        const std::vector<std::string> shown = titles();
        EXPECT_EQ(std::count(shown.begin(), shown.end(), test::TitleOf("INF0014")), 0)
            << AlertsText();
    }
    fs::path third;
    ASSERT_NO_FATAL_FAILURE(printAndDry("second", 13, third));
    const std::vector<std::string> shown = titles();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), test::TitleOf("ERR0032")), 0)
        << AlertsText();
    EXPECT_EQ(GetClbListCount(GetPrinterKeyFromName(test::kSimulatedPrinter)), 2);
    std::size_t onDisk = 0;
    for (const auto& e : fs::recursive_directory_iterator(paths::DataFolder())) {
        onDisk += e.path().extension() == ".clb" ? 1 : 0;
    }
    EXPECT_EQ(onDisk, 2u);
    ASSERT_EQ(wizard->list().rowCount(), 1);
    EXPECT_EQ(wizard->list().getListSelectedStatus(), 1);
}

// A data folder whose disk fills after the print: the drying does not end in silence, an alert
// names the folder and its reason once, and the chart is dry as soon as space is back; a disk
// full before measuring is named before the instrument is asked, and a measurement whose record
// cannot be written is kept and written once space is back, without measuring again.
TEST_F(CalibrationWalkTest, AFullDataDiskIsNamedAndTheRoadGoesOnOnceSpaceIsBack) {
    SmallDisk disk(dataRoot());
    if (!disk.error().empty()) {
        GTEST_SKIP() << disk.error();
    }
    ASSERT_NO_FATAL_FAILURE(launchToHome());
    enter(0);
    ASSERT_NO_FATAL_FAILURE(chooseUpToPrint("full"));
    const std::size_t jobs = tree().printer().jobs().size();
    ASSERT_NO_FATAL_FAILURE(next(kStepWait));
    fs::path measurement;
    ASSERT_NO_FATAL_FAILURE(measureJob("full", 17, jobs, measurement));
    ASSERT_NO_FATAL_FAILURE(disk.fill());
    clock->advance(31min);
    app->controller->dryTimer()->setInterval(10);
    ASSERT_TRUE(spinUntil([&] { return alertsTitled("Alert_dataFolder") > 0; }))
        << "the drying ends in silence; alerts " << AlertsText();
    const AlertRequest alert = app->alerts->shown().back();
    EXPECT_NE(alert.message.find(dataRoot().string()), std::string::npos) << alert.message;
    EXPECT_NE(alert.message.find(test::Text("DataFolder_full")), std::string::npos)
        << alert.message;
    EXPECT_FALSE(wizard->oWizButtonNext->isEnabled());
    ASSERT_NO_FATAL_FAILURE(step("full-drying"));
    // Named once, not at every tick of the countdown.
    test::Spin(200);
    EXPECT_EQ(alertsTitled("Alert_dataFolder"), 1u) << AlertsText();
    disk.free();
    ASSERT_TRUE(spinUntil([&] { return wizard->oWizButtonNext->isEnabled(); }))
        << "record status " << wizard->list().getListSelectedStatus();
    EXPECT_EQ(wizard->list().getListSelectedStatus(), 1);
    ASSERT_NO_FATAL_FAILURE(step("full-dried"));

    // Full again before the measurement: the folder is named, the instrument is not asked.
    InstrumentOperator person;
    leaveSheetsAlone(person);
    person.measureWith(measurement);
    ASSERT_NO_FATAL_FAILURE(next(kStepMeasure));
    ASSERT_NO_FATAL_FAILURE(disk.fill());
    wizard->oWizButtonNext->click();
    test::Spin(300);
    EXPECT_EQ(alertsTitled("Alert_dataFolder"), 2u) << AlertsText();
    EXPECT_EQ(person.panelsAnswered(), 0);
    EXPECT_EQ(wizard->currentStep(), kStepMeasure);
    EXPECT_EQ(wizard->list().getListSelectedStatus(), 1);

    // Space back: measured and computed; the disk fills while the comment is typed, and the
    // record that cannot be written names the folder and its reason.
    disk.free();
    SharedSheets& sheets = app->controller->sheets();
    wizard->oWizButtonNext->click();
    ASSERT_TRUE(spinUntil([&] { return sheets.oPanelComment->isVisible(); }, 120'000))
        << "no comment sheet; alerts " << AlertsText();
    ASSERT_NO_FATAL_FAILURE(disk.fill());
    sheets.oPanelComment->accept();
    ASSERT_TRUE(spinUntil([&] { return alertsTitled("Alert_dataFolder") == 3; }))
        << "the record's failed write is not named; alerts " << AlertsText();
    EXPECT_NE(app->alerts->shown().back().message.find(dataRoot().string()), std::string::npos);
    EXPECT_EQ(alertsTitled("ERR0032"), 0u) << AlertsText();
    EXPECT_EQ(wizard->list().getListSelectedStatus(), 1);

    // The measurement is kept: the step offers to write it, and once space is back it is written
    // with the measured values, without asking the instrument again.
    const std::string save = WithoutMnemonic(test::Text("Main_oWizButtonNext_Save"));
    ASSERT_TRUE(spinUntil([&] { return ReadAs(wizard->oWizButtonNext) == save; }))
        << "the measurement is dropped: step " << wizard->currentStep() << ", Next reads \""
        << ReadAs(wizard->oWizButtonNext) << "\"";
    EXPECT_EQ(wizard->currentStep(), kStepMeasure);
    EXPECT_TRUE(wizard->oWizButtonNext->isEnabled());
    EXPECT_EQ(wizard->oWizInfoText->property("key").toString().toStdString(),
              "Main_oWizTabMeasurementText_unsaved");
    ASSERT_NO_FATAL_FAILURE(step("full-unsaved"));
    // Still full: named again, still kept.
    wizard->oWizButtonNext->click();
    test::Spin(200);
    EXPECT_EQ(alertsTitled("Alert_dataFolder"), 4u) << AlertsText();
    EXPECT_EQ(wizard->currentStep(), kStepMeasure);
    EXPECT_EQ(ReadAs(wizard->oWizButtonNext), save);
    disk.free();
    wizard->oWizButtonNext->click();
    ASSERT_TRUE(spinUntil([&] { return wizard->currentStep() == kStepApply; }))
        << "the kept measurement is not written; alerts " << AlertsText();
    EXPECT_EQ(person.panelsAnswered(), 1);
    EXPECT_EQ(wizard->list().getListSelectedStatus(), 2);
    std::vector<fs::path> records;
    for (const auto& e : fs::recursive_directory_iterator(paths::DataFolder())) {
        if (e.path().extension() == ".clb") {
            records.push_back(e.path());
        }
    }
    ASSERT_EQ(records.size(), 1u);
    const std::optional<ClbCodec::RecordFile> written = ClbCodec::readClbFile(records[0]);
    ASSERT_TRUE(written) << "the record on disk is no complete measured record";
    EXPECT_EQ(written->fields.status, clb::kStatusMeasured);
    ASSERT_NO_FATAL_FAILURE(step("full-saved"));
    person.stop();
}

// A printer that stops answering: Print Chart shows within a second a sheet that says the printer
// is awaited, with Cancel; Cancel returns to the print step at once, with nothing sent.
TEST_F(CalibrationWalkTest, APrinterThatStopsAnsweringIsAwaitedUnderASheetWithCancel) {
    ASSERT_NO_FATAL_FAILURE(launchToHome());
    enter(0);
    ASSERT_NO_FATAL_FAILURE(chooseUpToPrint("frozen"));
    SharedSheets& sheets = app->controller->sheets();
    const std::size_t jobs = tree().printer().jobs().size();
    const std::size_t alerts = app->alerts->shown().size();
    tree().printer().setSilent(true);
    struct Thaw {
        ~Thaw() { tree().printer().setSilent(false); }
    } thaw;

    // The sheet is looked for from inside the wait, as the operator sees it.
    QElapsedTimer since;
    qint64 shownAfter = -1;
    qint64 cancelledAt = -1;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (shownAfter < 0 && sheets.oPanelProcessing->isVisible() &&
            sheets.oPrcButtonCancel->isVisible() && sheets.oPrcButtonCancel->isEnabled()) {
            shownAfter = since.elapsed();
            EXPECT_EQ(sheets.oPrcLabelProcessing->text().toStdString(),
                      test::Text("Main_oPrcLabelWaitingPrinter"));
            step("frozen-waiting");
            cancelledAt = since.elapsed();
            sheets.oPrcButtonCancel->click();
        }
    });
    watch.start();
    since.start();
    QTimer::singleShot(0, wizard->oWizButtonNext, &QPushButton::click);
    ASSERT_TRUE(spinUntil([&] { return shownAfter >= 0 && !sheets.oPanelProcessing->isVisible(); },
                          60'000))
        << "no sheet while the printer does not answer; alerts " << AlertsText();
    const qint64 back = since.elapsed() - cancelledAt;
    watch.stop();
    EXPECT_LT(shownAfter, 1000);
    EXPECT_LT(back, 1000);
    EXPECT_EQ(wizard->currentStep(), kStepPrint);
    EXPECT_TRUE(wizard->oWizButtonNext->isEnabled());
    EXPECT_EQ(app->alerts->shown().size(), alerts) << AlertsText();
    test::Spin(200);
    EXPECT_EQ(tree().printer().jobs().size(), jobs);
    ASSERT_NO_FATAL_FAILURE(step("frozen-cancelled"));
}

// Continue a Calibration with several records, in English, German and Japanese: the list shows at
// least five rows and the step text whole, and once the list is locked its rows keep their texts.
TEST_F(CalibrationWalkTest, ContinueACalibrationShowsItsRecordsInEachLanguage) {
    // One printed chart with a comment that takes its whole room, and five more records like it.
    ASSERT_NO_FATAL_FAILURE(launchToHome());
    enter(0);
    ASSERT_NO_FATAL_FAILURE(chooseUpToPrint("records"));
    ASSERT_NO_FATAL_FAILURE(next(kStepWait));
    SetCurrentMode(1);
    Value comment = Value::dictionary();
    comment["printer_name"] = test::kSimulatedPrinter;
    comment["comment"] = "Glossy, after the head cleaning!";
    ASSERT_TRUE(UpdateClbDicOfCommentEdit(0, comment));
    std::vector<fs::path> records;
    for (const auto& e : fs::recursive_directory_iterator(paths::DataFolder())) {
        if (e.path().extension() == ".clb") {
            records.push_back(e.path());
        }
    }
    ASSERT_EQ(records.size(), 1u);
    for (int n = 1; n <= 5; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "dat%05d.clb", n);
        fs::copy_file(records[0], records[0].parent_path() / name);
    }
    struct Languages {
        ~Languages() { SetPreferredLanguagesProvider(nullptr); }
    } languages;
    for (const auto& [tag, folder] : {std::pair{"en", "English"}, std::pair{"de", "German"},
                                      std::pair{"ja", "Japanese"}}) {
        SCOPED_TRACE(folder);
        SetPreferredLanguagesProvider([tag = std::string(tag)] { return std::vector{tag}; });
        ASSERT_NO_FATAL_FAILURE(newSession());
        ASSERT_EQ(GetCurrentLocaleString(), folder);
        ASSERT_NO_FATAL_FAILURE(clickHome(&HomeController::o_WizardContinueClbButton));
        ASSERT_EQ(wizard->getSelectedPrinter(), test::kSimulatedPrinter);
        ASSERT_NO_FATAL_FAILURE(step(std::string("continue-") + folder));
        QTableView* table = wizard->list().table();
        ASSERT_EQ(table->model()->rowCount(), 6);
        int whole = 0;
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            QRect r = table->visualRect(table->model()->index(row, 0));
            whole += table->viewport()->rect().contains(r) ? 1 : 0;
        }
        EXPECT_GE(whole, 5) << "list " << table->width() << "x" << table->height() << ", window "
                            << app->controller->oMainWindow()->width() << "x"
                            << app->controller->oMainWindow()->height();
        QLabel* text = wizard->oWizInfoText;
        EXPECT_GE(text->height(), text->heightForWidth(text->width()))
            << "the step text is cut: " << text->text().toStdString();
        EXPECT_FALSE(table->horizontalScrollBar()->isVisible());
        // Where the screen has room, no record's texts wrap onto a second line.
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            EXPECT_LE(table->rowHeight(row), table->verticalHeader()->defaultSectionSize())
                << "row " << row << " wraps its texts; window "
                << app->controller->oMainWindow()->width() << " of the screen's "
                << app->controller->oMainWindow()->screen()->availableGeometry().width();
        }
        // The record to continue chosen; from the drying step on the list is locked, and the
        // rows beside the chosen one keep their texts.
        table->selectRow(0);
        ASSERT_NO_FATAL_FAILURE(next(kStepWait));
        for (int row = 1; row < table->model()->rowCount(); ++row) {
            ASSERT_NO_FATAL_FAILURE(ExpectLockedRowReadable(wizard->list(), row, folder));
        }
        ASSERT_NO_FATAL_FAILURE(step(std::string("continue-locked-") + folder));
    }
}

} // namespace
} // namespace hl
