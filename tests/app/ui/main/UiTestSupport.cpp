#include "UiTestSupport.h"

#include "HostsTestSupport.h"
#include "settings/Settings.h"
#include "support/QtTestApp.h"
#include "ui/common/ScreenPictures.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace hl::test {

namespace {

std::filesystem::path g_plugIns;
std::filesystem::path g_launchPlugIns; // what the next TestApp launches with

class UiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        App();
        ASSERT_EQ(SetUpHostsSettings(), "");
        // The drawn pictures beside the sample settings, as in the application tree.
        for (const std::vector<std::string>& set : ScreenPictureSets()) {
            for (const std::string& name : set) {
                std::filesystem::copy_file(TreeResources() / name, HostsSettingsFolder() / name,
                                           std::filesystem::copy_options::overwrite_existing);
            }
        }
        std::filesystem::copy_file(TreeResources() / "hueledger.png",
                                   HostsSettingsFolder() / "hueledger.png",
                                   std::filesystem::copy_options::overwrite_existing);
        g_plugIns = HostsSettingsFolder().parent_path() / "PlugIns";
        const Value engineDic = GetPrnEngDic();
        if (const Dictionary* engines = engineDic.asDictionary()) {
            for (const auto& [name, models] : *engines) {
                InstallFake(g_plugIns, "Printer", kEngine, name);
            }
        }
        InstallFake(g_plugIns, "Spectrophotometer", kInstrument, "MRHLTestMeter");
        g_launchPlugIns = g_plugIns;
    }
    void TearDown() override { RemoveHostsSettings(); }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new UiEnvironment);

} // namespace

std::filesystem::path TreeResources() {
    return HL_TREE_RESOURCES;
}

std::filesystem::path FakePlugIns() {
    return g_plugIns;
}

void LaunchWithPlugIns(std::filesystem::path folder) {
    g_launchPlugIns = std::move(folder);
}

std::vector<std::string> Titles(const ScriptedAlertPresenter& alerts) {
    std::vector<std::string> out;
    for (const AlertRequest& r : alerts.shown()) {
        out.push_back(r.title);
    }
    return out;
}

std::string TitleOf(const std::string& key) {
    return GetKindString("title", key, GetLocalizeIniDic().get());
}

void Spin(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

TestApp::TestApp() : alerts(std::make_shared<ScriptedAlertPresenter>()) {
    SetAlertPresenter(alerts);
    controller = std::make_unique<MainController>();
    controller->setLocations(Locations().withPlugInsFolder(g_launchPlugIns));
    controller->setTickSource([t = 0.0]() mutable { return t += 200.0; });
    // A bus address where no bus listens, under a connection name of this app's own.
    controller->setKeepAwake(
        KeepAwake(QDBusConnection::connectToBus(
                      QStringLiteral("unix:path=") + QString::fromStdString(noBus / "bus"),
                      QStringLiteral("hl-ui-nobus-%1").arg(reinterpret_cast<quintptr>(this))),
                  [this](std::string_view line) { keepAwakeLog.emplace_back(line); }));
    controller->setTerminator([this] { ++terminated; });
    controller->setUrlOpener([this](const QUrl& url) {
        opened.push_back(url.toLocalFile().toStdString());
        return true;
    });
}

TestApp::~TestApp() {
    controller.reset();
    SetAlertPresenter(nullptr);
}

void TestApp::launch() {
    controller->applicationDidFinishLaunching();
    QElapsedTimer timer;
    timer.start();
    while (!controller->launchFinished() && terminated == 0 && timer.elapsed() < 5000) {
        Spin(5);
    }
}

void ExpectOwnMnemonics(const MainController& main, std::size_t atLeast,
                        const std::vector<QString>& wordless) {
    QWidget* window = main.oMainWindow();
    std::map<int, QString> textOf;
    auto take = [&](const QString& text) {
        const int key = QKeySequence::mnemonic(text)[0].toCombined();
        if (key == 0) {
            return;
        }
        const auto [other, fresh] = textOf.emplace(key, text);
        EXPECT_TRUE(fresh) << text.toStdString() << " and " << other->second.toStdString();
    };
    for (QAction* menu : main.mainMenu()->actions()) {
        take(menu->text());
    }
    // A label gives the control it names (its buddy) its mnemonic.
    std::set<const QWidget*> labelled;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        const QWidget* buddy = label->buddy();
        if (buddy == nullptr || !label->isVisibleTo(window) || !buddy->isVisibleTo(window)) {
            continue;
        }
        if (!QKeySequence::mnemonic(label->text()).isEmpty()) {
            labelled.insert(buddy);
        }
        take(label->text());
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(window)) {
            continue;
        }
        const bool help = button->text() == QStringLiteral("?") &&
                          button->objectName().endsWith(QStringLiteral("ButtonHelp"));
        const bool named = std::find(wordless.begin(), wordless.end(), button->objectName()) !=
                           wordless.end();
        EXPECT_TRUE(!named || labelled.count(button) != 0)
            << button->objectName().toStdString() << " shows no word and no label gives it one";
        // Picture-only buttons (a stepper's arrows) carry no text to mark.
        if (!help && !named && !button->text().isEmpty()) {
            EXPECT_FALSE(QKeySequence::mnemonic(button->text()).isEmpty())
                << button->objectName().toStdString() << " \"" << button->text().toStdString()
                << "\" has no mnemonic";
        }
        take(button->text());
    }
    EXPECT_GE(textOf.size(), atLeast);
}

} // namespace hl::test
