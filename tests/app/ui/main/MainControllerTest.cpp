/*
 * Drives the main controller through launch, screens, sheets, help and quitting, and checks what
 * the user would be shown and what lands on disk. A test first prepares the settings copy or the
 * data root, then makes a TestApp, replaces hooks on its controller where needed, and launches.
 * Alerts are recorded and answered by script, quits are counted in terminated, and requested help
 * pages are collected in opened. The default settings model and the HUELEDGER_ROOT variable are
 * shared by the whole process, so the fixture sets them before each test.
 */
#include "HostsTestSupport.h"
#include "SimulatedTree.h"
#include "UiTestSupport.h"
#include "foundation/Paths.h"
#include "foundation/PropertyList.h"
#include "foundation/StringUtil.h"
#include "hosts/PrinterModel.h"
#include "records/ClbFileModel.h"
#include "records/DataRootLock.h"
#include "settings/IniFileModel.h"
#include "settings/Settings.h"
#include "support/TestSupport.h"
#include "ui/controls/MaxTextField.h"
#include "ui/controls/StepperEditView.h"
#include "ui/home/HomeController.h"
#include "ui/main/HelpWindow.h"
#include "ui/main/SharedSheets.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace hl {
namespace {

using test::TestApp;
using test::TitleOf;
using test::Titles;

// Each test runs the launch on its own copy of the settings and its own data root.
class MainControllerTest : public ::testing::Test {
protected:
    // The settings are copied before the shared model is pointed at them, and HUELEDGER_ROOT is
    // set before a test asks for a path. The root folder itself is not created here, so a test
    // that writes into it ahead of the launch has to create it.
    void SetUp() override {
        std::filesystem::copy(test::HostsSettingsFolder(), m_settings.path() / "Resources",
                              std::filesystem::copy_options::recursive);
        IniFileModel::defaultIniFileModel().setResourcesFolder(m_settings.path() / "Resources");
        m_env.Set("HUELEDGER_ROOT", (m_settings.path() / "root").c_str());
        setOperationMode("0");
    }
    // The default model outlives the fixture; left alone, it would go on pointing at this test's
    // copy when later tests in the process read their settings.
    void TearDown() override {
        IniFileModel::defaultIniFileModel().setResourcesFolder(test::HostsSettingsFolder());
    }
    std::filesystem::path resources() const { return m_settings.path() / "Resources"; }
    // Replaces the whole of Operation.ini, so it has to run before the launch that should see it.
    // "U" gives the launch with the demo alert, "0" the normal one that SetUp chooses.
    void setOperationMode(const std::string& ope) {
        test::WriteFileText(resources() / "Operation.ini", "[Operation]\r\nOPE=" + ope + "\r\n");
    }

    // Members are destroyed in reverse order, so m_env goes before the folder that its
    // HUELEDGER_ROOT value lies in.
    test::ScratchDir m_settings{"hl-ui-main"};
    test::ScopedEnv m_env;
};

TEST_F(MainControllerTest, LaunchInOperationMode1ReachesTheHomeScreen) {
    setOperationMode("U");
    TestApp app;
    app.launch();
    MainController& c = *app.controller;
    ASSERT_TRUE(c.launchFinished());
    EXPECT_EQ(app.terminated, 0);
    EXPECT_EQ(c.launchErr(), 0);
    EXPECT_EQ(Titles(*app.alerts), std::vector<std::string>{TitleOf("Alert_demoMode")});
    EXPECT_EQ(c.indexOfCurrentContentView(), kViewHome);
    // The same launch that raised the demo alert leaves the file model in mode 9.
    EXPECT_EQ(ClbFileModel::defaultClbFileModel().currentMode(), 9);
    EXPECT_EQ(c.currentContentView(), c.homeController()->view());
    EXPECT_TRUE(c.oMainWindow()->isVisible());
    EXPECT_FALSE(c.sheets().oWindowSplash->isVisible());
    EXPECT_EQ(c.splashCloseDelayMs(), 0);
    // The operation mode's name follows only where it has one: no trailing blank.
    const std::string mode = GetOperationModeString();
    EXPECT_EQ(c.oMainWindow()->windowTitle().toStdString(),
              GetLocalizeStringFromDic("Main_window", GetLocalizeIniDic().get()) +
                  (mode.empty() ? "" : " " + mode));
    // Texts, the drying timer and the comment fields' room.
    EXPECT_EQ(c.homeController()->o_ConfigButton->text().toStdString(),
              GetLocalizeStringFromDic("Main_oHomeButtonConfig", GetLocalizeIniDic().get()));
    ASSERT_NE(c.dryTimer(), nullptr);
    EXPECT_TRUE(c.dryTimer()->isActive());
    // QTimer counts in milliseconds, so the drying timer fires every 5 seconds.
    EXPECT_EQ(c.dryTimer()->interval(), 5000);
    EXPECT_EQ(c.sheets().oComTextComment->rules().maxByte, 32);
    EXPECT_EQ(c.sheets().oComTextComment2->rules().maxByte, 32);
    // No preference list yet: the defaults.
    EXPECT_EQ(c.getPrefDic(), nullptr);
    EXPECT_EQ(c.getDryTime(), 30);
    EXPECT_EQ(c.getSortKindMain(), "list_paper");
    EXPECT_EQ(c.getSortKindSub(), "list_filename");
    EXPECT_FALSE(GetPrinterNameArray().empty());
}

// Counterpart of the launch with "U": SetUp has already written OPE=0, so no further preparation
// is needed here.
TEST_F(MainControllerTest, NormalModeShowsNoDemoAlert) {
    TestApp app;
    app.launch();
    ASSERT_TRUE(app.controller->launchFinished());
    EXPECT_TRUE(Titles(*app.alerts).empty());
}

// A comment cut at the record's 32 bytes says why, on both comment sheets.
TEST_F(MainControllerTest, ACommentCutAtItsLimitSaysWhy) {
    TestApp app;
    app.launch();
    ASSERT_TRUE(app.controller->launchFinished());
    const SharedSheets& s = app.controller->sheets();
    struct Case {
        QString typed;
        QString kept;
        bool told;
    };
    const QString wide = QString::fromUtf8("\u6f22"); // three bytes in UTF-8
    // The limit counts UTF-8 bytes, not characters, and a character is kept whole or dropped.
    // Exactly 32 letters pass silently and 33 lose one. Eleven wide characters need 33 bytes, so
    // ten (30 bytes) stay. Thirty letters and one wide character also make 33 bytes, and the wide
    // one goes entirely although two bytes were still free.
    const Case cases[] = {
        {QString(32, u'a'), QString(32, u'a'), false},
        {QString(33, u'a'), QString(32, u'a'), true},
        {wide.repeated(11), wide.repeated(10), true},
        {QString(30, u'a') + wide, QString(30, u'a'), true},
    };
    for (MaxTextField* field : {s.oComTextComment, s.oComTextComment2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed.toStdString());
            // The alert list grows through all cases and both fields, so each case compares with
            // the count just before it instead of expecting a fixed number.
            const std::size_t before = app.alerts->shown().size();
            field->setText(c.typed);
            field->textDidChange();
            // Runs the event loop for a moment, so that an alert raised from a queued event,
            // wanted or not, is in the list before it is counted.
            test::Spin(50);
            EXPECT_EQ(field->text(), c.kept);
            const auto shown = app.alerts->shown();
            ASSERT_EQ(shown.size(), before + (c.told ? 1 : 0));
            if (c.told) {
                EXPECT_EQ(shown.back().title, TitleOf("Alert_comment"));
                EXPECT_NE(shown.back().message.find("32"), std::string::npos)
                    << shown.back().message;
            }
        }
    }
}

// The desktop's conventions: Quit under File, Preferences under Edit, Help and About under
// Help; every menu and item has its own mnemonic; About closes with its button; the title of
// the normal mode ends without a blank.
TEST_F(MainControllerTest, MenusFollowTheDesktopConventions) {
    TestApp app;
    app.launch();
    ASSERT_TRUE(app.controller->launchFinished());
    MainController& c = *app.controller;
    const std::pair<const char*, const char*> items[] = {{"exitAction", "&File"},
                                                         {"setPreferences", "&Edit"},
                                                         {"helpAction", "&Help"},
                                                         {"showAbout", "&Help"}};
    // Finds the menu that holds an item directly: it looks through the actions of the bar's own
    // menus and does not descend into submenus. Bar entries without a menu are skipped, and an
    // item found nowhere gives null, which the loop below asserts against.
    auto menuOf = [&](QAction* item) -> QMenu* {
        for (QAction* top : c.mainMenu()->actions()) {
            if (top->menu() && top->menu()->actions().contains(item)) {
                return top->menu();
            }
        }
        return nullptr;
    };
    for (const auto& [name, menu] : items) {
        SCOPED_TRACE(name);
        QAction* item = c.menuAction(name);
        ASSERT_NE(item, nullptr);
        QMenu* in = menuOf(item);
        ASSERT_NE(in, nullptr);
        // The title is compared with its "&", so moving a menu's mnemonic breaks this check as
        // well as a rename would.
        EXPECT_EQ(in->title().toStdString(), menu);
    }
    // Mnemonics: one "&" per title, none used twice in the bar or in a menu.
    auto mnemonic = [](const QString& text) {
        // Takes the character after the first "&", in lower case so that "&File" and a "&f..."
        // count as the same key; "E&xit" would give x. A title with no "&", or with one at its
        // very end, gives a null QChar, which the assertions below reject.
        const qsizetype at = text.indexOf(u'&');
        return at >= 0 && at + 1 < text.size() ? text[at + 1].toLower() : QChar();
    };
    std::vector<QChar> bar;
    for (QAction* top : c.mainMenu()->actions()) {
        SCOPED_TRACE(top->text().toStdString());
        ASSERT_FALSE(mnemonic(top->text()).isNull());
        // The count is taken before the push; the other way round each mnemonic would find itself
        // and the count would be 1.
        EXPECT_EQ(std::count(bar.begin(), bar.end(), mnemonic(top->text())), 0);
        bar.push_back(mnemonic(top->text()));
        // A new list for each menu, because the same letter may serve in two menus; it has to be
        // unique only among the items of one.
        std::vector<QChar> inMenu;
        for (QAction* item : top->menu()->actions()) {
            // A separator carries no title, so it would fail the mnemonic check that follows.
            if (item->isSeparator()) {
                continue;
            }
            SCOPED_TRACE(item->text().toStdString());
            ASSERT_FALSE(mnemonic(item->text()).isNull());
            EXPECT_EQ(std::count(inMenu.begin(), inMenu.end(), mnemonic(item->text())), 0);
            inMenu.push_back(mnemonic(item->text()));
        }
    }
    c.menuAction("showAbout")->trigger();
    QWidget* about = c.sheets().oWindowAbout;
    ASSERT_TRUE(about->isVisible());
    auto* close = about->findChild<QPushButton*>(QStringLiteral("oAboutButtonClose"));
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_FALSE(about->isVisible());
    // Escape closes it too, wherever its focus is.
    c.menuAction("showAbout")->trigger();
    ASSERT_TRUE(about->isVisible());
    close->setFocus();
    // The key goes to the focused button, not to the window, so the sheet closes only if the press
    // gets from the child to whatever handles Escape. sendEvent delivers at once, so visibility
    // can be checked without running the event loop.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(close, &escape);
    EXPECT_FALSE(about->isVisible());
    EXPECT_FALSE(c.oMainWindow()->windowTitle().endsWith(u' '))
        << c.oMainWindow()->windowTitle().toStdString();
}

// The window fits the screen's available area, whatever its content asks for.
TEST_F(MainControllerTest, TheWindowFitsTheScreen) {
    TestApp app;
    app.launch();
    ASSERT_TRUE(app.controller->launchFinished());
    QWidget* window = app.controller->oMainWindow();
    const QRect area = window->screen()->availableGeometry();
    // A window cannot normally be shrunk by the user below its layout's minimum, so a minimum
    // larger than the available area could not be made to fit by resizing.
    EXPECT_LE(window->minimumSizeHint().height(), area.height());
    EXPECT_LE(window->minimumSizeHint().width(), area.width());
    for (int view : {kViewHome, kViewConfig, kViewWizard, kViewManual, kViewRemote}) {
        SCOPED_TRACE(view);
        app.controller->setCurrentContentViewAtIndex(view, 9);
        test::Spin();
        // frameGeometry includes the window's frame and title bar, so the decoration has to fit in
        // the available area too, not just the content.
        EXPECT_TRUE(area.contains(window->frameGeometry()))
            << window->frameGeometry().width() << "x" << window->frameGeometry().height()
            << " on " << area.width() << "x" << area.height();
    }
    // Where the screen has room for the content, nothing of it is cut: the shown screen's
    // content area scrolls neither way.
    app.controller->setCurrentContentViewAtIndex(kViewHome, 9);
    test::Spin();
    int shown = 0;
    for (auto* scroll : window->findChildren<QScrollArea*>(QStringLiteral("oContentScroll"))) {
        if (!scroll->isVisible()) {
            continue;
        }
        ++shown;
        // expandedTo takes the larger value in each direction, so the result equals the area only
        // when the size hint fits both ways. With an area of 800x600, a hint of 700x500 gives
        // 800x600 and the bars are checked; a hint of 700x650 gives 800x650 and the check is left
        // out, since scrolling is then legitimate.
        if (area.size().expandedTo(window->sizeHint()) == area.size()) {
            EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
        }
    }
    // Exactly one content area may be visible. This also keeps the loop from passing without
    // having found a visible one.
    EXPECT_EQ(shown, 1);
}

TEST_F(MainControllerTest, SplashStaysTwoSecondsFromTheLaunchStart) {
    TestApp app;
    // The closure keeps its own counter: the first reading is 10, the second 20. At 60 ticks a
    // second that is 166.7 ms, and 2000 - 166.7 leaves 1833 whole milliseconds.
    app.controller->setTickSource([t = 0.0]() mutable { return t += 10.0; });
    // Called directly instead of through launch(), which leaves the controller in the state where
    // the splash still stands. splashScreenClose is then the step that completes the launch.
    app.controller->applicationDidFinishLaunching();
    // Two clock readings 10 ticks apart: 2 s - 10/60 s remain.
    EXPECT_EQ(app.controller->splashCloseDelayMs(), 1833);
    EXPECT_TRUE(app.controller->sheets().oWindowSplash->isVisible());
    EXPECT_FALSE(app.controller->launchFinished());
    app.controller->splashScreenClose();
    EXPECT_TRUE(app.controller->launchFinished());
}

// One way to spoil the settings and what should come of it. key names the first alert expected;
// quits says whether the launch ends there or carries on. prepare is a plain function pointer, so
// its lambdas cannot capture anything and get all they need from the folder passed in. name
// becomes part of the test's name, where GoogleTest accepts only letters, digits and underscores.
struct FailureCase {
    const char* name;
    // Prepares the settings (gets the resources folder).
    void (*prepare)(const std::filesystem::path&);
    const char* key;
    bool quits;
};

// Takes SetUp and TearDown from MainControllerTest, so every case spoils a fresh copy of the
// settings and leaves the common folder as it was.
class LaunchFailureTest : public MainControllerTest,
                          public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LaunchFailureTest, ShowsItsMessageAndQuitsOrGoesOn) {
    const FailureCase& c = GetParam();
    // The damage has to be done before the app is made and launched, as the launch is what reads
    // these files.
    c.prepare(resources());
    TestApp app;
    app.launch();
    const std::vector<std::string> titles = Titles(*app.alerts);
    ASSERT_FALSE(titles.empty());
    // Just the first alert is compared here, because a launch that goes on may raise others after
    // it. A launch that quits must stop at this one, which the size check in the branch below pins
    // down.
    EXPECT_EQ(titles.front(), TitleOf(c.key));
    if (c.quits) {
        EXPECT_EQ(app.terminated, 1);
        EXPECT_EQ(app.controller->launchErr(), 1);
        EXPECT_FALSE(app.controller->launchFinished());
        EXPECT_EQ(titles.size(), 1u);
        // The quit that follows asks nothing and saves nothing.
        EXPECT_TRUE(app.controller->applicationShouldTerminate());
        EXPECT_EQ(Titles(*app.alerts).size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(paths::PreferenceList()));
    } else {
        EXPECT_EQ(app.terminated, 0);
        EXPECT_TRUE(app.controller->launchFinished());
    }
}

// ERR0000 stands for a missing file whether or not the launch survives it, so the key does not
// decide the outcome; the quits flag does. A missing Splash.bmp ends the launch, while a missing
// Splash_String.bmp with the same key lets it continue.
INSTANTIATE_TEST_SUITE_P(
    Launch, LaunchFailureTest,
    ::testing::Values(
        FailureCase{
            "PrinterSettingsMissing",
            [](const std::filesystem::path& r) { std::filesystem::remove(r / "Printer.ini"); },
            "ERR0000", true},
        FailureCase{
            "SplashMissing",
            [](const std::filesystem::path& r) { std::filesystem::remove(r / "Splash.bmp"); },
            "ERR0000", true},
        FailureCase{"SplashTextMissingGoesOn",
                    [](const std::filesystem::path& r) {
                        std::filesystem::remove(r / "English/Settings/Splash_String.bmp");
                    },
                    "ERR0000", false},
        FailureCase{"SplashTextUnreadable",
                    [](const std::filesystem::path& r) {
                        // Unlike the missing text picture in the case before, one that is present
                        // but cannot be read stops the launch, and under a key of its own.
                        test::WriteFileText(r / "English/Settings/Splash_String.bmp",
                                            "not a picture");
                    },
                    "ERR0002", true},
        FailureCase{
            "OneDefinitionMissingGoesOn",
            [](const std::filesystem::path& r) { std::filesystem::remove(r / "MIRAL QM05.ini"); },
            "WRM0004", false},
        FailureCase{"NoPrinterEngine",
                    [](const std::filesystem::path& r) {
                        // Every definition names an engine that is not installed.
                        for (const auto& e : std::filesystem::directory_iterator(r)) {
                            const std::string name = e.path().filename().string();
                            // rfind with position 0 can match only at the start, so this tests for
                            // the prefix. Other files in the folder, such as Printer.ini, are left
                            // as they are.
                            if (name.rfind("MIRAL QM", 0) == 0) {
                                const std::vector<std::uint8_t> bytes =
                                    test::ReadFileBytes(e.path());
                                // The file was read completely before this call writes it anew. A
                                // reference such as "PortDrvTL00" turns into "NoEngineTL00"; all
                                // definitions need the change, as one left over would still name
                                // an engine that can be found.
                                test::WriteFileText(
                                    e.path(), ReplaceString(std::string(bytes.begin(), bytes.end()),
                                                            0, "PortDrvTL", "NoEngineTL"));
                            }
                        }
                    },
                    "ERR0000", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainControllerTest, NoPrinterListedQuitsWithItsMessage) {
    // The first engine lists the printers; here it finds none.
    const std::unique_ptr<test::FakeControl> engine =
        test::ControlOf(test::FakePlugIns() / "Printer" / "PortDrvTL00.bundle");
    ASSERT_NE(engine, nullptr);
    // An empty array means that the engine answers but lists no printer, which is a different
    // failure from an engine that cannot be found: the alert is ERR0001, not ERR0000.
    engine->set("printers", Value::array());
    TestApp app;
    app.launch();
    // The override is withdrawn right after the launch and ahead of the checks, so the empty list
    // does not outlast the launch it was meant for.
    engine->set("printers", Value());
    EXPECT_EQ(Titles(*app.alerts), std::vector<std::string>{TitleOf("ERR0001")});
    EXPECT_EQ(app.terminated, 1);
    EXPECT_FALSE(app.controller->sheets().oWindowSplash->isVisible());
}

TEST_F(MainControllerTest, MissingDefinitionNamesTheFile) {
    std::filesystem::remove(resources() / "MIRAL QM05.ini");
    TestApp app;
    app.launch();
    ASSERT_FALSE(app.alerts->shown().empty());
    // The message is searched for the name without ".ini", so it may show the file with or without
    // its extension.
    EXPECT_NE(app.alerts->shown().front().message.find("MIRAL QM05"), std::string::npos);
}

// The launch with the real plug-ins of the application tree (printer engines and instruments)
// and the configuration scripts/run writes for the printer simulator on a loopback port: the
// printer step lists the simulated printer and the launch reaches the home screen.
TEST_F(MainControllerTest, RealPlugInsAndTheConfiguredSimulatorReachTheHomeScreen) {
    // The tree receives the fixture's environment object and has to stand before the app is
    // launched. Declared ahead of the app, it is also destroyed after it.
    test::SimulatedTree tree(HL_TREE_DIR, m_env);
    ASSERT_EQ(tree.error(), "");
    TestApp app;
    app.launch();
    EXPECT_EQ(GetPrinterNameArray(), std::vector<std::string>{test::kSimulatedPrinter});
    EXPECT_EQ(Titles(*app.alerts), std::vector<std::string>{});
    EXPECT_EQ(app.terminated, 0);
    ASSERT_TRUE(app.controller->launchFinished());
    EXPECT_EQ(app.controller->indexOfCurrentContentView(), kViewHome);
}

TEST_F(MainControllerTest, OtherEditionRunningQuits) {
    TestApp app;
    // The check is replaced before launch() so that the launch itself gets the answer "running";
    // no second process is needed.
    app.controller->setOtherEditionCheck([] { return true; });
    app.launch();
    EXPECT_EQ(Titles(*app.alerts), std::vector<std::string>{TitleOf("ERR0037")});
    EXPECT_EQ(app.terminated, 1);
}

// Another application on the same data folder, from another computer: the launch names it
// and quits; once it has let go, the next launch runs and holds the folder until it goes.
TEST_F(MainControllerTest, DataFolderHeldElsewhereQuitsNamingTheHolder) {
    const std::filesystem::path root = paths::DataRoot();
    // Starts from this process's own identity and changes the host alone, so the lock appears to
    // be held from another computer while the test runs in one process.
    DataRootHolder other = ThisProcessAsHolder();
    other.host = "press-room-2";
    {
        // Declared before the app, the foreign lock lives until the app is gone, so the folder is
        // held during the whole first launch. Leaving the block ends it and clears the way for the
        // second launch.
        DataRootLock elsewhere(root, other);
        std::error_code ec;
        ASSERT_EQ(elsewhere.acquire(ec), DataRootLock::Outcome::Taken) << ec.message();
        TestApp app;
        app.launch();
        ASSERT_EQ(Titles(*app.alerts), std::vector<std::string>{TitleOf("Alert_dataInUse")});
        EXPECT_NE(app.alerts->shown()[0].message.find("press-room-2"), std::string::npos)
            << app.alerts->shown()[0].message;
        EXPECT_EQ(app.terminated, 1);
    }
    {
        TestApp app;
        app.launch();
        EXPECT_EQ(app.terminated, 0);
        // Tried while the app is still alive: the other holder is refused, which shows that the
        // launch took the lock and has not let go of it.
        DataRootLock second(root, other);
        std::error_code ec;
        EXPECT_EQ(second.acquire(ec), DataRootLock::Outcome::HeldElsewhere);
    }
    // Checked after the block, when the app has been destroyed; the lock file has to disappear
    // with it, or the folder would look held to the next launch.
    EXPECT_FALSE(std::filesystem::exists(root / kDataRootLockName));
}

// A data folder that cannot take records is named at the launch, with why: a plain file in
// its place (which stops root too), and a disk without room. The application runs on.
TEST_F(MainControllerTest, DataFolderThatCannotBeWrittenIsNamedAtTheLaunch) {
    const std::filesystem::path root = paths::DataRoot();
    {
        std::filesystem::create_directories(root.parent_path());
        // Whatever stands under the root's name is removed first, since a plain file cannot be
        // written over a folder. The parent was created just before, so that the file has
        // somewhere to go.
        std::filesystem::remove_all(root);
        test::WriteFileText(root, "not a folder");
        TestApp app;
        app.launch();
        ASSERT_EQ(Titles(*app.alerts), std::vector<std::string>{TitleOf("Alert_dataFolder")});
        const std::string message = app.alerts->shown()[0].message;
        EXPECT_NE(message.find(root.string()), std::string::npos) << message;
        EXPECT_NE(message.find(test::Text("DataFolder_notAFolder")), std::string::npos)
            << message;
        EXPECT_EQ(app.terminated, 0);
        EXPECT_TRUE(app.controller->launchFinished());
        // Clears the way for the next block. With the file still there, that launch would again
        // meet something that is not a folder, and the reason for a full disk could not be tested.
        std::filesystem::remove(root);
    }
    {
        TestApp app;
        // An optional holding 0 is a real answer, "no bytes free"; it differs from an empty
        // optional, which holds no number at all.
        app.controller->setFreeSpaceQuery(
            [](const std::filesystem::path&) { return std::optional<std::uintmax_t>(0); });
        app.launch();
        ASSERT_EQ(Titles(*app.alerts), std::vector<std::string>{TitleOf("Alert_dataFolder")});
        EXPECT_NE(app.alerts->shown()[0].message.find(test::Text("DataFolder_full")),
                  std::string::npos)
            << app.alerts->shown()[0].message;
        EXPECT_EQ(app.terminated, 0);
    }
}

TEST_F(MainControllerTest, MissingLocalizationShowsTheFixedAlert) {
    std::filesystem::remove(resources() / "English/Settings/Localize.ini");
    TestApp app;
    app.launch();
    // Without Localize.ini there is no table to take the title from, so the test compares with a
    // literal sentence here instead of using TitleOf.
    ASSERT_EQ(app.alerts->shown().size(), 1u);
    EXPECT_EQ(app.alerts->shown()[0].title,
              "Required file cannot be found. Reinstall the program.");
    EXPECT_EQ(app.alerts->shown()[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(app.terminated, 1);
}

// Every way of quitting asks once. Quitting closes the main window (as the application's quit
// closes every window), which must not ask again.
TEST_F(MainControllerTest, EveryWayOfQuittingAsksOnce) {
    const std::vector<std::pair<std::string, std::function<void(MainController&)>>> ways = {
        {"home Quit button", [](MainController& c) { c.homeController()->quitButton(); }},
        {"Quit menu item", [](MainController& c) { c.menuAction("exitAction")->trigger(); }},
        {"window close", [](MainController& c) { c.oMainWindow()->close(); }},
    };
    for (const auto& [name, quit] : ways) {
        SCOPED_TRACE(name);
        TestApp app;
        app.launch();
        ASSERT_TRUE(app.controller->launchFinished());
        QWidget* window = app.controller->oMainWindow();
        // Replaces the app's terminator, so it has to count the quit itself. Closing the window
        // from inside it repeats what a real quit does; a controller that asked again on that
        // close would leave a second Alert_exit in the list.
        app.controller->setTerminator([&] {
            ++app.terminated;
            window->close();
        });
        // The answer is laid down before the quit is asked for, because the question is put and
        // answered within that call.
        app.alerts->pressIndex(0); // OK
        quit(*app.controller);
        EXPECT_EQ(Titles(*app.alerts), std::vector<std::string>{TitleOf("Alert_exit")});
        EXPECT_EQ(app.terminated, 1);
    }
}

TEST_F(MainControllerTest, QuitAsksAndSavesTheList) {
    TestApp app;
    app.launch();
    ASSERT_TRUE(app.controller->launchFinished());
    app.alerts->pressIndex(1); // Cancel
    app.controller->performExitAction();
    EXPECT_EQ(app.terminated, 0);
    // Cancel has to leave the disk alone: the list is written only once the question has been
    // answered with OK.
    EXPECT_FALSE(std::filesystem::exists(paths::PreferenceList()));
    app.alerts->pressIndex(0); // OK
    app.controller->performExitAction();
    EXPECT_EQ(app.terminated, 1);
    EXPECT_EQ(Titles(*app.alerts),
              (std::vector<std::string>{TitleOf("Alert_exit"), TitleOf("Alert_exit")}));
    std::optional<Value> saved = ReadPropertyList(paths::PreferenceList());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->intAt("version"), 512);
    // Nothing was changed in this session, yet the defaults are written out in full, the same 30
    // minutes that getDryTime gives when there is no list.
    EXPECT_EQ(saved->find("setup")->intAt("IDryTime"), 30);
    EXPECT_EQ(saved->find("sort")->textAt("kind_main"), "list_paper");
    EXPECT_EQ(saved->find("headsize")->find("standard")->realAt("paper"), 140.0);
}

// The end of the session from outside (SIGTERM at logout) saves the list and quits without the
// quit question; one that comes during the launch waits for its end.
TEST_F(MainControllerTest, TheSessionsEndSavesTheListWithoutAsking) {
    TestApp app;
    app.controller->sessionEnded(); // before the launch: nothing is read yet
    EXPECT_EQ(app.terminated, 0);
    EXPECT_FALSE(std::filesystem::exists(paths::PreferenceList()));
    app.launch();
    // The request made before the launch was remembered: launch() alone brings the count to 1,
    // with no second call of sessionEnded.
    EXPECT_EQ(app.terminated, 1);
    EXPECT_TRUE(Titles(*app.alerts).empty());
    std::optional<Value> saved = ReadPropertyList(paths::PreferenceList());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->find("setup")->intAt("IDryTime"), 30);
    // The main window then closes without the question.
    EXPECT_TRUE(app.controller->windowShouldClose());
    EXPECT_TRUE(Titles(*app.alerts).empty());
}

// The quit question answers Quit (the default) or Cancel (also Escape).
TEST_F(MainControllerTest, QuitQuestionAnswersQuitOrCancel) {
    TestApp app;
    app.launch();
    ASSERT_TRUE(app.controller->launchFinished());
    app.alerts->pressButton(test::Text("Cancel Button"));
    app.controller->performExitAction();
    EXPECT_EQ(app.terminated, 0);
    ASSERT_EQ(Titles(*app.alerts), std::vector<std::string>{TitleOf("Alert_exit")});
    const AlertRequest asked = app.alerts->shown().back();
    EXPECT_EQ(asked.buttons,
              (std::vector<std::string>{test::Text("Quit Button"), test::Text("Cancel Button")}));
    // Both numbers are positions in buttons: 0 is Quit, 1 is Cancel. cancelButton is optional, so
    // it is compared with an optional holding 1.
    EXPECT_EQ(asked.defaultButton, 0u);
    EXPECT_EQ(asked.cancelButton, std::optional<std::size_t>(1));
    app.alerts->pressButton(test::Text("Quit Button"));
    app.controller->performExitAction();
    EXPECT_EQ(app.terminated, 1);
}

TEST_F(MainControllerTest, OldPreferenceListKeepsOnlyItsSetup) {
    Value old = Value::dictionary();
    // One below the 512 that the application writes, which is enough for the list to be treated as
    // old.
    old["version"] = 511;
    old["setup"]["ITemperatureType"] = 1;
    old["setup"]["IDryTime"] = 45;
    old["sort"]["kind_main"] = "list_status";
    old["popup"]["config"]["printer"] = "X";
    std::filesystem::create_directories(paths::DataRoot());
    // WritePropertyList returns something that is true on an error, hence ASSERT_FALSE for
    // success. The root had to be created first, because no launch has run yet.
    ASSERT_FALSE(WritePropertyList(paths::PreferenceList(), old));
    TestApp app;
    app.launch();
    ASSERT_TRUE(app.controller->launchFinished());
    const Value* pref = app.controller->getPrefDic();
    ASSERT_NE(pref, nullptr);
    // Of the three groups in the old list only setup survives: the version, the sort order and the
    // printer choice are gone. That is why getSortKindMain answers with the default and not with
    // "list_status".
    EXPECT_EQ(pref->size(), 1u);
    EXPECT_EQ(app.controller->getTemperatureMode(), 1);
    EXPECT_EQ(app.controller->getDryTime(), 45);
    EXPECT_EQ(app.controller->getSortKindMain(), "list_paper");
    // Saved again whole, with the kept setup.
    ASSERT_FALSE(app.controller->saveParameter());
    std::optional<Value> saved = ReadPropertyList(paths::PreferenceList());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->intAt("version"), 512);
    EXPECT_EQ(saved->find("setup")->intAt("IDryTime"), 45);
    // popup is present but empty, so the dropped printer "X" does not find its way back into the
    // file.
    EXPECT_EQ(saved->find("popup")->size(), 0u);
}

TEST_F(MainControllerTest, FailedWriteIsReportedAtQuit) {
    TestApp app;
    app.launch();
    ASSERT_TRUE(app.controller->launchFinished());
    // A folder under the list's name: the replacement cannot be renamed into place.
    std::filesystem::create_directories(paths::PreferenceList());
    // A true result is the error here, the reverse of the successful save asserted with
    // ASSERT_FALSE elsewhere.
    EXPECT_TRUE(app.controller->saveParameter());
    app.controller->performExitAction();
    // The failed write does not hold up the quit. The alerts come in order: first the question,
    // then the report, whose message names the path that could not be written.
    EXPECT_EQ(app.terminated, 1);
    ASSERT_EQ(Titles(*app.alerts),
              (std::vector<std::string>{TitleOf("Alert_exit"), TitleOf("ERR0032")}));
    EXPECT_NE(app.alerts->shown()[1].message.find(paths::PreferenceList().string()),
              std::string::npos);
}

// A drying time out of range is brought to the nearer limit, and the sheet shows both limits
// beside the minutes.
TEST_F(MainControllerTest, DryingTimeSheetShowsTheLimitsItKeepsTo) {
    TestApp app;
    app.launch();
    ASSERT_TRUE(app.controller->launchFinished());
    MainController& c = *app.controller;
    const QLabel* unit = c.sheets().oPanelPreferences->findChild<QLabel*>("oPrfLabelMinute");
    ASSERT_NE(unit, nullptr);
    for (const char* typed : {"1", "999"}) {
        SCOPED_TRACE(typed);
        // Each round opens the sheet anew, since the OK of the round before has closed it.
        c.setPreferences();
        c.sheets().oPrfTextMinute->setText(QString::fromLatin1(typed));
        c.preferencesOkButton();
        test::Spin();
        const int kept = c.sheets().oViewDrytime->intValue();
        // First shows that the value was changed at all, then the label has to contain the result.
        // With limits of 10 and 120, typing 1 keeps 10 and typing 999 keeps 120, so the two rounds
        // together find both limits in the label's text.
        EXPECT_NE(kept, std::atoi(typed));
        EXPECT_TRUE(unit->text().contains(QString::number(kept))) << unit->text().toStdString();
    }
}

TEST_F(MainControllerTest, SheetDisablesQuitAndPreferencesAndDropsClicks) {
    TestApp app;
    app.launch();
    ASSERT_TRUE(app.controller->launchFinished());
    MainController& c = *app.controller;
    c.setPreferences();
    test::Spin();
    EXPECT_TRUE(c.sheets().oPanelPreferences->isVisible());
    EXPECT_FALSE(c.menuAction("exitAction")->isEnabled());
    EXPECT_FALSE(c.menuAction("setPreferences")->isEnabled());
    EXPECT_TRUE(c.menuAction("helpAction")->isEnabled());
    // A static query, so the state belongs to all windows together: 0 while the sheet is open, 1
    // again once it has closed.
    EXPECT_EQ(QHWindow::isKeyEnabled(), 0);
    QPushButton* config = c.homeController()->o_ConfigButton;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // sendEvent hands the events straight to the button, past the blocking that Qt applies to
    // window system input for modal windows. A press and a release inside a button make a click,
    // so staying on the home screen means that the application dropped it.
    QApplication::sendEvent(config, &press);
    QApplication::sendEvent(config, &release);
    EXPECT_EQ(c.indexOfCurrentContentView(), kViewHome);
    c.preferencesCancelButton();
    test::Spin();
    EXPECT_FALSE(c.sheets().oPanelPreferences->isVisible());
    EXPECT_TRUE(c.menuAction("exitAction")->isEnabled());
    EXPECT_EQ(QHWindow::isKeyEnabled(), 1);
}

// Both settings of the sheet take effect at once, so OK asks for no restart; the list on disk
// has them as soon as the sheet is closed.
TEST_F(MainControllerTest, PreferencesTakeEffectAtOnceAndAreWritten) {
    TestApp app;
    app.launch();
    ASSERT_TRUE(app.controller->launchFinished());
    MainController& c = *app.controller;
    c.setPreferences();
    c.sheets().oPrfRadioF->setChecked(true);
    c.sheets().oViewDrytime->textField()->setText("500");
    c.preferencesOkButton();
    test::Spin(50);
    EXPECT_TRUE(Titles(*app.alerts).empty());
    // The F button's id in its group is also 1, so the stored ITemperatureType, getTemperatureMode
    // and checkedId can all be compared with the same number.
    EXPECT_EQ(c.settingsToSave().intAt("ITemperatureType"), 1);
    EXPECT_EQ(c.settingsToSave().intAt("IDryTime"), 120); // kept within 10 to 120
    EXPECT_EQ(c.getTemperatureMode(), 1);
    EXPECT_EQ(c.getDryTime(), 120);
    // Read back without quitting, which shows that OK itself wrote the list.
    std::optional<Value> saved = ReadPropertyList(paths::PreferenceList());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->find("setup")->intAt("ITemperatureType"), 1);
    EXPECT_EQ(saved->find("setup")->intAt("IDryTime"), 120);
    // Cancel restores the sheet from the settings to save.
    c.setPreferences();
    c.sheets().oPrfRadioC->setChecked(true);
    c.preferencesCancelButton();
    test::Spin();
    // C was chosen before Cancel, so finding F's id again proves that the sheet was put back and
    // the choice not merely left unsaved.
    EXPECT_EQ(c.sheets().oPrfRadio->checkedId(), 1);
    EXPECT_EQ(c.sheets().oViewDrytime->value(), 120);
}

TEST_F(MainControllerTest, HelpOpensThePageOfTheScreen) {
    TestApp app;
    app.launch();
    ASSERT_TRUE(app.controller->launchFinished());
    // The home screen's button asks for the page of that screen, help0100, while the menu's action
    // opens the contents, help0000.
    app.controller->homeController()->helpButton();
    app.controller->helpAction();
    ASSERT_EQ(app.opened.size(), 2u);
    EXPECT_EQ(app.opened[0], (resources() / "English/MANUAL/help0100.htm").string());
    EXPECT_EQ(app.opened[1], (resources() / "English/MANUAL/help0000.htm").string());
    // Removing the current screen's page makes openTargetHelp look for a file that is gone; the
    // count of opened pages staying at 2 shows that no opener was called.
    std::filesystem::remove(resources() / "English/MANUAL/help0100.htm");
    app.controller->openTargetHelp();
    EXPECT_EQ(app.opened.size(), 2u); // a missing page opens nothing
}

// A desktop without a program for the pages: the page shows in the application's own window,
// its links lead to the other pages there, and Escape closes it.
TEST_F(MainControllerTest, HelpShowsInTheApplicationWhenTheDesktopCannotOpenIt) {
    TestApp app;
    // Returning false tells the controller that the desktop could not show the page. The address
    // is still recorded, so the test can tell that the desktop was tried before the built-in
    // window.
    app.controller->setUrlOpener([&app](const QUrl& url) {
        app.opened.push_back(url.toLocalFile().toStdString());
        return false;
    });
    app.launch();
    ASSERT_TRUE(app.controller->launchFinished());
    // The window is made on first need: it does not exist after the launch and appears with the
    // first page that the desktop refuses.
    EXPECT_EQ(app.controller->helpWindow(), nullptr);
    app.controller->homeController()->helpButton();
    ASSERT_EQ(app.opened.size(), 1u); // the desktop was asked first
    HelpWindow* help = app.controller->helpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    QTextBrowser* browser = help->browser();
    EXPECT_EQ(browser->source().toLocalFile().toStdString(),
              (resources() / "English/MANUAL/help0100.htm").string());
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Home screen"));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Start a Calibration")));
    // The page's only link ("Contents"), chosen and followed with the keyboard.
    browser->setFocus();
    // Tab moves the browser to its next link and Return follows it, so the browser needs the focus
    // beforehand. The events are then run to let the new page load.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(browser, &tab);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(browser, &enter);
    test::Spin();
    EXPECT_EQ(browser->source().toLocalFile().toStdString(),
              (resources() / "English/MANUAL/help0000.htm").string());
    EXPECT_EQ(help->windowTitle(), QStringLiteral("HueLedger help: contents"));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(help, &escape);
    test::Spin();
    EXPECT_FALSE(help->isVisible());
    // The menu's Help shows its page in the same window again.
    app.controller->helpAction();
    // The same pointer comes back: Escape hid the window and did not destroy it, so help and
    // browser may still be used here.
    EXPECT_EQ(app.controller->helpWindow(), help);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(browser->source().toLocalFile().toStdString(),
              (resources() / "English/MANUAL/help0000.htm").string());
    EXPECT_TRUE(Titles(*app.alerts).empty());
}

// Without a desktop the default opener answers false before trying.
TEST(HelpWindowTest, TheOffscreenPlatformHasNoDesktopToOpenPages) {
    // The expected answer depends on the platform, so this is asserted first; on a real desktop
    // the call below would actually try to open the page.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    EXPECT_FALSE(OpenWithDesktop(QUrl::fromLocalFile(QStringLiteral("/nonexistent/help.htm"))));
}

TEST_F(MainControllerTest, UserCancelFlagIsGuarded) {
    TestApp app;
    MainController& c = *app.controller;
    EXPECT_EQ(c.getUserCancel(), 0);
    std::thread worker([&] { c.setUserCancel(1); });
    // join makes the worker's write visible to this thread, so the value read next is certain. No
    // launch is needed, as the flag works on a controller that has just been made.
    worker.join();
    EXPECT_EQ(c.getUserCancel(), 1);
}

TEST_F(MainControllerTest, RememberedRowsAndColumnWidths) {
    TestApp app;
    app.launch();
    MainController& c = *app.controller;
    c.setListCalibIndex("a", 0);
    c.setListCalibIndex("b", 1);
    // Stored under 6 and read back under 4: both lead to one common place, apart from the separate
    // ones of 0 and 1.
    c.setListCalibIndex("c", 6);
    EXPECT_EQ(c.getListCalibIndex(0), "a");
    EXPECT_EQ(c.getListCalibIndex(1), "b");
    EXPECT_EQ(c.getListCalibIndex(4), "c");
    c.setFilePathToList(std::nullopt, 0);
    c.setFilePathToList("/x.clb", 1);
    // Index 2 keeps nothing and reads back empty, as does index 0 after being given no path; index
    // 1 returns what was stored.
    c.setFilePathToList("/y.clb", 2);
    EXPECT_EQ(c.getFilePathToList(0), "");
    EXPECT_EQ(c.getFilePathToList(1), "/x.clb");
    EXPECT_EQ(c.getFilePathToList(2), "");
    Value widths = Value::dictionary();
    widths["paper"] = 99.0;
    widths["bogus"] = 1.0;
    // The view is chosen first because the widths belong to the screen being shown. "bogus" is no
    // column there, so it is dropped, while "paper" takes 99. After the switch to the remote view
    // the same getter answers with that screen's columns, such as "file" at 250.
    c.setCurrentContentViewAtIndex(kViewManual, 4);
    c.setListHeaderSize(widths);
    EXPECT_EQ(c.getListHeaderSize().realAt("paper"), 99.0);
    EXPECT_EQ(c.getListHeaderSize().find("bogus"), nullptr);
    c.setCurrentContentViewAtIndex(kViewRemote, 9);
    EXPECT_EQ(c.getListHeaderSize().realAt("file"), 250.0);
}

} // namespace
} // namespace hl
