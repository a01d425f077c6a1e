#include "UiTestSupport.h"

#include "HostsTestSupport.h"
#include "settings/Localize.h"
#include "settings/Settings.h"
#include "support/QtTestApp.h"
#include "ui/common/ScreenPictures.h"
#include "ui/common/ScreenText.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>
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
    // A label gives the control it names (its buddy) its mnemonic. The labels of pop-ups and
    // lists may repeat one where their texts have no free letter (ExpectLabelMnemonics).
    std::set<const QWidget*> labelled;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        const QWidget* buddy = label->buddy();
        if (buddy == nullptr || !label->isVisibleTo(window) || !buddy->isVisibleTo(window) ||
            NamesAPopupOrList(label)) {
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

namespace {

// The letter a text's mnemonic marks, in lower case ("Pa&per" -> 'p', "用紙(&C)" -> 'c'); none
// without a mark.
QChar MarkedLetter(const QString& text) {
    for (qsizetype at = text.indexOf(u'&'); at >= 0 && at + 1 < text.size();
         at = text.indexOf(u'&', at + 2)) {
        if (text[at + 1] != u'&') {
            return text[at + 1].toLower();
        }
    }
    return {};
}

// The letters a label's mnemonic could mark: the ASCII letters of its text, or any letter where
// the text has none (the "(&X)" form of Japanese, Korean and Chinese names one after the text).
std::set<QChar> MarkableLetters(const QString& marked) {
    const QString shown = QString::fromStdString(WithoutMnemonic(marked.toStdString()));
    std::set<QChar> letters;
    for (QChar c : shown) {
        if (c.isLetter() && c.unicode() < 0x80) {
            letters.insert(c.toLower());
        }
    }
    if (letters.empty()) {
        for (char c = 'a'; c <= 'z'; ++c) {
            letters.insert(QChar(c));
        }
    }
    return letters;
}

// The texts a button shows in turn besides its present one: the wizard's Next names each step's
// action, Measure on the manual and remote screens turns into Open File.
const std::map<QString, std::vector<const char*>>& OtherTexts() {
    static const std::map<QString, std::vector<const char*>> other = {
        {QStringLiteral("oWizButtonNext"),
         {"Main_oWizButtonNext", "Main_oWizButtonNext_Print", "Main_oWizButtonNext_Measurement",
          "Main_oWizButtonNext_File", "Main_oWizButtonNext_Apply", "Main_oWizButtonNext_Confirm",
          "Main_oWizButtonNext_Save"}},
        {QStringLiteral("oManButtonMesurement"),
         {"Main_oManButtonNext_Measurement", "Main_oManButtonNext_File"}},
        {QStringLiteral("oCenButtonMesurement"), {"Main_oCenButtonFile"}},
    };
    return other;
}

} // namespace

bool NamesAPopupOrList(const QLabel* label) {
    const QWidget* buddy = label->buddy();
    return qobject_cast<const QComboBox*>(buddy) != nullptr ||
           qobject_cast<const QAbstractItemView*>(buddy) != nullptr;
}

std::vector<std::string> ExpectLabelMnemonics(const MainController& main, QWidget* screen,
                                              const std::vector<QString>& unnamed) {
    // The letters of the menus and of the screen's buttons, each with the texts that mark it.
    std::map<QChar, std::vector<QString>> taken;
    auto take = [&](const QString& text) {
        if (const QChar letter = MarkedLetter(text); !letter.isNull()) {
            taken[letter].push_back(text);
        }
    };
    for (QAction* menu : main.mainMenu()->actions()) {
        take(menu->text());
    }
    for (QAbstractButton* button : screen->findChildren<QAbstractButton*>()) {
        take(button->text());
        if (const auto other = OtherTexts().find(button->objectName()); other != OtherTexts().end()) {
            for (const char* key : other->second) {
                take(QString::fromStdString(ScreenString(key)));
            }
        }
    }
    std::vector<QLabel*> labels;
    std::set<const QWidget*> named;
    for (QLabel* label : screen->findChildren<QLabel*>()) {
        if (label->buddy() == nullptr) {
            continue;
        }
        if (NamesAPopupOrList(label)) {
            labels.push_back(label);
            named.insert(label->buddy());
        } else {
            take(label->text()); // a label that names a button stands for it
        }
    }
    auto isUnnamed = [&](const QWidget* w) {
        return std::find(unnamed.begin(), unnamed.end(), w->objectName()) != unnamed.end();
    };
    for (QWidget* w : screen->findChildren<QWidget*>()) {
        const bool popup = qobject_cast<QComboBox*>(w) != nullptr;
        // A list, not a list's header nor a pop-up's own list of items.
        const bool list = qobject_cast<QAbstractItemView*>(w) != nullptr &&
                          qobject_cast<QHeaderView*>(w) == nullptr &&
                          w->window() == screen->window();
        if ((popup || list) && !isUnnamed(w)) {
            EXPECT_EQ(named.count(w), 1u) << w->metaObject()->className() << " "
                                          << w->objectName().toStdString()
                                          << " is named by no label";
        }
    }
    std::map<QChar, std::vector<QString>> ofLabels;
    for (const QLabel* label : labels) {
        // The label names the control of its own outlet: "oManLabelPaper" the pop-up
        // "oManPopupPaper", "oManLabelCompensation" the list "oManTableCompensation".
        QString own = label->objectName();
        own.replace(QStringLiteral("Label"),
                    qobject_cast<const QComboBox*>(label->buddy()) ? QStringLiteral("Popup")
                                                                   : QStringLiteral("Table"));
        EXPECT_EQ(label->buddy()->objectName().toStdString(), own.toStdString());
        const QChar letter = MarkedLetter(label->text());
        EXPECT_FALSE(letter.isNull()) << label->objectName().toStdString() << " \""
                                      << label->text().toStdString() << "\" has no mnemonic";
        if (!letter.isNull()) {
            ofLabels[letter].push_back(label->text());
        }
    }
    std::vector<std::string> repeats;
    for (const QLabel* label : labels) {
        const QString text = label->text();
        const QChar letter = MarkedLetter(text);
        if (letter.isNull()) {
            continue;
        }
        const QString shown = QString::fromStdString(WithoutMnemonic(text.toStdString()));
        const auto byButton = taken.find(letter);
        const bool byLabel = ofLabels[letter].size() > 1;
        if (byButton == taken.end() && !byLabel) {
            continue;
        }
        // A repeat only where the text has no letter that is free on the screen: for one of a
        // button or menu, free of the buttons and menus; for one of another label, free of
        // them and of the other labels.
        for (QChar c : MarkableLetters(text)) {
            const bool buttons = taken.count(c) != 0;
            const std::size_t labelsWith = ofLabels.count(c) ? ofLabels.at(c).size() : 0;
            const bool others = labelsWith > (c == letter ? 1u : 0u);
            EXPECT_TRUE(buttons || (byButton == taken.end() && others))
                << "\"" << shown.toStdString() << "\" repeats '"
                << QString(letter).toStdString() << "' where '" << QString(c).toStdString()
                << "' is free";
        }
        std::string with;
        for (const QString& other :
             byButton != taken.end() ? byButton->second : ofLabels[letter]) {
            if (other != text) {
                with += (with.empty() ? "" : ", ") + ("'" + other.toStdString() + "'");
            }
        }
        repeats.push_back("'" + shown.toStdString() + "' repeats '" +
                          QString(letter).toStdString() + "' of " +
                          (byButton != taken.end() ? "button or menu " : "label ") + with);
    }
    return repeats;
}

} // namespace hl::test
