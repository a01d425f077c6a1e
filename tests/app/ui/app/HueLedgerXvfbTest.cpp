// Runs the real application in a real X server (Xvfb) through the launch to the home
// screen and keeps a screenshot of it (taken with ImageMagick's "import").
//
// The application runs from a scratch copy of its tree: the program, the built
// Resources/ and, in PlugIns/, the hosts' fake printer engines (under the engine names
// of the printer definitions) and a fake instrument; its data root and private folder
// are scratch folders too.
#include "HostsTestSupport.h"
#include "settings/Settings.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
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
        ASSERT_EQ(test::SetUpHostsSettings(), "");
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
        test::RemoveHostsSettings();
    }

    // The tree the application runs from.
    std::filesystem::path makeTree() {
        const std::filesystem::path tree = m_dir / "HueLedger";
        std::filesystem::create_directories(tree / "bin");
        std::filesystem::copy_file(HL_APP_BINARY, tree / "bin/hueledger");
        std::filesystem::copy(HL_TREE_RESOURCES, tree / "Resources",
                              std::filesystem::copy_options::recursive);
        const Value engineDic = GetPrnEngDic();
        for (const auto& [name, models] : *engineDic.asDictionary()) {
            test::InstallFake(tree / "PlugIns", "Printer", test::kEngine, name);
        }
        test::InstallFake(tree / "PlugIns", "Spectrophotometer", test::kInstrument,
                          "MRHLTestMeter");
        return tree;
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

    test::ScratchDir m_dir{"hl-xvfb"};
    QProcess m_xvfb;
    QProcess m_app;
};

TEST_F(XvfbTest, LaunchReachesTheHomeScreen) {
    const std::filesystem::path tree = makeTree();
    const QString display = startXvfb();
    ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";

    std::filesystem::create_directories(m_dir / "run");
    std::filesystem::permissions(m_dir / "run", std::filesystem::perms::owner_all);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", ":" + display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("HUELEDGER_ROOT", QString::fromStdString((m_dir / "root").string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString((m_dir / "run").string()));
    env.insert("LANGUAGE", "en");
    env.remove("SESSION_MANAGER");
    m_app.setProcessEnvironment(env);
    m_app.setProcessChannelMode(QProcess::ForwardedChannels);
    m_app.start(QString::fromStdString((tree / "bin/hueledger").string()), {});
    ASSERT_TRUE(m_app.waitForStarted(5000));

    const QString shot = QString::fromStdString((m_dir / "screen.png").string());
    QImage screen;
    QRect window;
    QElapsedTimer t;
    t.start();
    bool home = false;
    while (!home && t.elapsed() < 20000 && m_app.state() == QProcess::Running) {
        QThread::msleep(500);
        QProcess import;
        import.setProcessEnvironment(env);
        import.start("import", {"-display", ":" + display, "-window", "root", shot});
        ASSERT_TRUE(import.waitForFinished(10000));
        if (import.exitCode() != 0 || !screen.load(shot)) {
            continue;
        }
        window = Covered(screen);
        // The splash has gone and a window at least the home screen's size is shown.
        home = t.elapsed() > 2500 && SplashPixels(screen) < 20 && window.width() > 400 &&
               window.height() > 300;
    }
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

} // namespace
} // namespace hl
