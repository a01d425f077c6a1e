// Runs the real application in a real X server (Xvfb) through the launch to the home
// screen and keeps a screenshot of it (taken with ImageMagick's "import"); and offscreen, ended
// by SIGTERM as at a logout.
//
// The application runs as scripts/run starts it on a computer without a printer: from a copy of
// the build's application tree (hard links) with the real printer engines and instrument
// plug-ins, the instruments in their demonstration mode (OPE=U), and a configuration that names
// the printer simulator on a loopback port; its data root, private folder and configuration
// folder are scratch folders.
#include "HostsTestSupport.h"
#include "engines/sim/SimulatorServer.h"
#include "foundation/PropertyList.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace hl {
namespace {

// The screen area the windows cover (the root window is black elsewhere).
QRect Covered(const QImage& image) {
    QRect r;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            if ((image.pixel(x, y) & 0xffffff) != 0) {
                r |= QRect(x, y, 2, 2);
            }
        }
    }
    return r;
}

// Pixels of the splash picture's dark blue.
int SplashPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            const QColor c = image.pixelColor(x, y);
            n += c.blue() > 0x40 && c.blue() < 0x70 && c.red() < 0x30 && c.green() < 0x50;
        }
    }
    return n;
}

class XvfbTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
            QStandardPaths::findExecutable("import").isEmpty()) {
            GTEST_SKIP() << "Xvfb or ImageMagick's import is not installed (scripts/install-deps "
                            "installs both): the application is not run in an X server";
        }
        m_server = std::make_unique<sim::SimulatorServer>(m_printer);
        std::string error;
        ASSERT_TRUE(m_server->start(&error)) << error;
    }
    void TearDown() override {
        for (QProcess* p : {&m_app, &m_xvfb}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(3000)) {
                    p->kill();
                    p->waitForFinished(3000);
                }
            }
        }
        if (m_server) {
            m_server->stop();
        }
    }

    // Starts Xvfb on a free display and answers its number.
    QString startXvfb() {
        m_xvfb.start("Xvfb",
                     {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        if (!m_xvfb.waitForStarted(5000)) {
            return {};
        }
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (!out.contains('\n') && t.elapsed() < 10000) {
            m_xvfb.waitForReadyRead(200);
            out += m_xvfb.readAllStandardOutput();
        }
        return QString::fromLatin1(out).trimmed();
    }

    struct Screen {
        bool home = false;
        QImage screen;
        QRect window;
    };
    // Takes screenshots of the display until the application shows its home screen (at most 20
    // seconds, or until it ends).
    Screen waitForHomeScreen(const QProcessEnvironment& env, const QString& display) {
        Screen out;
        const QString shot = QString::fromStdString((m_dir / "screen.png").string());
        QElapsedTimer t;
        t.start();
        while (!out.home && t.elapsed() < 20000 && m_app.state() == QProcess::Running) {
            QThread::msleep(500);
            QProcess import;
            import.setProcessEnvironment(env);
            import.start("import", {"-display", ":" + display, "-window", "root", shot});
            if (!import.waitForFinished(10000)) {
                ADD_FAILURE() << "ImageMagick's import did not end";
                break;
            }
            if (import.exitCode() != 0 || !out.screen.load(shot)) {
                continue;
            }
            out.window = Covered(out.screen);
            // The splash has gone and a window at least the home screen's size is shown.
            out.home = t.elapsed() > 2500 && SplashPixels(out.screen) < 20 &&
                       out.window.width() > 400 && out.window.height() > 300;
        }
        return out;
    }

    // The application's environment: the simulated printer, scratch data root, private and
    // configuration folders, English.
    QProcessEnvironment appEnvironment() {
        std::filesystem::create_directories(m_dir / "run");
        std::filesystem::permissions(m_dir / "run", std::filesystem::perms::owner_all);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        test::ConfigureSimulatedPrinter(m_dir / "config", m_server->address());
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((m_dir / "config").string()));
        env.insert("HUELEDGER_ROOT", QString::fromStdString((m_dir / "root").string()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString((m_dir / "run").string()));
        env.insert("LANGUAGE", "en");
        env.remove("SESSION_MANAGER");
        return env;
    }

    test::ScratchDir m_dir{"hl-xvfb"};
    sim::PrinterSimulator m_printer{[] {
        sim::SimulatorOptions options;
        options.model = "QM04";
        return options;
    }()};
    std::unique_ptr<sim::SimulatorServer> m_server;
    QProcess m_xvfb;
    QProcess m_app;
};

TEST_F(XvfbTest, LaunchReachesTheHomeScreen) {
    const std::filesystem::path tree = test::MakeDemoTree(HL_TREE_DIR, m_dir.path());
    const QString display = startXvfb();
    ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";

    QProcessEnvironment env = appEnvironment();
    env.insert("DISPLAY", ":" + display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    m_app.setProcessEnvironment(env);
    m_app.setProcessChannelMode(QProcess::ForwardedChannels);
    m_app.start(QString::fromStdString((tree / "bin/hueledger").string()), {});
    ASSERT_TRUE(m_app.waitForStarted(5000));

    const Screen shown = waitForHomeScreen(env, display);
    const bool home = shown.home;
    const QImage& screen = shown.screen;
    const QRect& window = shown.window;
    ASSERT_EQ(m_app.state(), QProcess::Running) << "the application ended during the launch";
    ASSERT_TRUE(home) << "the home screen was not shown within 20 seconds";
    // The whole window, and mostly the home screen's light colours.
    const QImage cropped = screen.copy(window);
    int light = 0;
    for (int y = 0; y < cropped.height(); y += 3) {
        for (int x = 0; x < cropped.width(); x += 3) {
            light += QColor(cropped.pixel(x, y)).lightness() > 200;
        }
    }
    EXPECT_GT(light, (cropped.width() / 3) * (cropped.height() / 3) / 2);
    const std::filesystem::path kept = std::filesystem::path(HL_SCREENSHOT);
    ASSERT_TRUE(cropped.save(QString::fromStdString(kept.string())));
    std::printf("home screen screenshot: %s\n", kept.c_str());
}

// A logout ends the session with SIGTERM: the application saves its preference list and quits
// through its event loop (exit status 0) instead of dying of the signal. Offscreen, so that no X
// server is needed; the list on disk lacks what only the application writes ("sort").
TEST_F(XvfbTest, SigtermSavesThePreferencesAndQuitsCleanly) {
    const std::filesystem::path tree = test::MakeDemoTree(HL_TREE_DIR, m_dir.path());
    const std::filesystem::path data = m_dir / "root" / "MIRAL HueLedger";
    std::filesystem::create_directories(data);
    Value stored = Value::dictionary();
    stored["version"] = 512;
    stored["setup"]["ITemperatureType"] = 1;
    stored["setup"]["IDryTime"] = 45;
    const std::filesystem::path list = data / "com.miral.HueLedger.plist";
    ASSERT_FALSE(WritePropertyList(list, stored));

    QProcessEnvironment env = appEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    m_app.setProcessEnvironment(env);
    m_app.setProcessChannelMode(QProcess::ForwardedChannels);
    m_app.start(QString::fromStdString((tree / "bin/hueledger").string()), {});
    ASSERT_TRUE(m_app.waitForStarted(5000));
    // The data folder's lock is taken during the launch, after the signals are handled.
    QElapsedTimer t;
    t.start();
    bool locked = false;
    while (!locked && t.elapsed() < 20000 && m_app.state() == QProcess::Running) {
        QThread::msleep(100);
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(data, ec)) {
            locked |= entry.path() != list;
        }
    }
    ASSERT_TRUE(locked) << "the launch did not reach the data folder";
    ::kill(static_cast<pid_t>(m_app.processId()), SIGTERM);
    ASSERT_TRUE(m_app.waitForFinished(20000));
    EXPECT_EQ(m_app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_app.exitCode(), 0);
    const std::optional<Value> saved = ReadPropertyList(list);
    ASSERT_TRUE(saved);
    ASSERT_NE(saved->find("sort"), nullptr);
    EXPECT_EQ(saved->find("setup")->intAt("ITemperatureType"), 1);
    EXPECT_EQ(saved->find("setup")->intAt("IDryTime"), 45);
}

// The installed application, as its desktop entry starts it (the package test installs the
// package's tree, moves it to another prefix and names, in HL_INSTALLED_PROGRAM, the program that
// the entry's Exec line finds on the PATH): with its data in the XDG data folder (no
// HUELEDGER_ROOT) and no simulated set-up, it reaches its home screen and keeps its data root
// there, outside the installed tree.
TEST_F(XvfbTest, InstalledApplicationReachesTheHomeScreen) {
    const QString program = qEnvironmentVariable("HL_INSTALLED_PROGRAM");
    if (program.isEmpty()) {
        GTEST_SKIP() << "no installed program named (HL_INSTALLED_PROGRAM; the package test "
                        "names it)";
    }
    const QString display = startXvfb();
    ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
    QProcessEnvironment env = appEnvironment();
    env.remove("HUELEDGER_ROOT");
    env.insert("XDG_DATA_HOME", QString::fromStdString((m_dir / "data").string()));
    env.insert("DISPLAY", ":" + display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    m_app.setProcessEnvironment(env);
    m_app.setProcessChannelMode(QProcess::ForwardedChannels);
    m_app.start(program, {});
    ASSERT_TRUE(m_app.waitForStarted(5000));
    const Screen shown = waitForHomeScreen(env, display);
    ASSERT_EQ(m_app.state(), QProcess::Running) << "the application ended during the launch";
    ASSERT_TRUE(shown.home) << "the home screen was not shown within 20 seconds";
    EXPECT_TRUE(std::filesystem::is_directory(m_dir / "data" / "miral" / "MIRAL HueLedger"));
}

} // namespace
} // namespace hl
