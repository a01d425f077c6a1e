// Every screen and the shared sheets in each language, on the real plug-ins of the application
// tree against the printer simulator: nothing the operator reads is cut, every button is on the
// screen and in view, and a screenshot of each is kept (screen-layout/<scale>/ of the build
// folder, by scale). The screen and scale are the test's environment's (the offscreen
// platform's screen from a configuration file, QT_SCALE_FACTOR).
#include "HostsTestSupport.h"
#include "ScreensTestSupport.h"
#include "SimulatedTree.h"
#include "TextFit.h"
#include "settings/Language.h"
#include "support/TestSupport.h"
#include "ui/main/SharedSheets.h"
#include "ui/controls/IconedCell.h"
#include "ui/manual/ManListController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTableView>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <string_view>

namespace hl::test {
namespace {

namespace fs = std::filesystem;

struct Language {
    const char* tag;    // a preferred-language entry
    const char* folder; // its language folder
};
constexpr Language kLanguages[] = {
    {"en", "English"},      {"de", "German"},      {"fr", "French"},   {"es", "Spanish"},
    {"it", "Italian"},      {"pt", "Portuguese"},  {"nl", "Dutch"},    {"ja", "Japanese"},
    {"ko", "ko"},           {"zh-Hans", "zh_CN"}, {"zh-Hant", "zh_TW"}};

struct Screen {
    const char* name;
    int view;
    int mode;
    // Its command bar's buttons: in view without scrolling, outside the content's scroll area.
    std::vector<const char*> bar;
};
const Screen kScreens[] = {
    {"home", kViewHome, 9, {"oHomeButtonHelp", "oHomeButtonExit"}},
    {"wizard", kViewWizard, 0,
     {"oButtonHome", "oWizButtonQuit", "oWizButtonHelp", "oWizButtonInit", "oWizButtonBack",
      "oWizButtonNext"}},
    {"manual", kViewManual, 4,
     {"oManButtonHome", "oManButtonManual", "oManButtonConfig", "oManButtonRemote",
      "oManButtonHelp", "oManButtonQuit", "oManButtonPrint", "oManButtonMesurement",
      "oManButtonApply"}},
    {"printers", kViewConfig, 7,
     {"oCfgButtonHome", "oCfgButtonManual", "oCfgButtonConfig", "oCfgButtonRemote",
      "oCfgButtonHelp", "oCfgButtonQuit"}},
    {"remote", kViewRemote, 9,
     {"oCenButtonHome", "oCenButtonManual", "oCenButtonConfig", "oCenButtonRemote",
      "oCenButtonHelp", "oCenButtonQuit", "oCenButtonMesurement"}}};

// The window on the screen's available area, and the bar's buttons in it outside any scroll
// area, so that no scrolling is needed to reach them.
void CheckBar(QWidget* window, const Screen& screen, const std::string& language) {
    const QRect area = window->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(window->frameGeometry()))
        << language << " " << screen.name << ": window " << window->frameGeometry().width()
        << "x" << window->frameGeometry().height() << " on " << area.width() << "x"
        << area.height();
    for (const char* name : screen.bar) {
        auto* button = window->findChild<QPushButton*>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(button->isVisible()) << language << " " << screen.name << ": " << name;
        for (QWidget* p = button->parentWidget(); p != nullptr; p = p->parentWidget()) {
            EXPECT_EQ(qobject_cast<QScrollArea*>(p), nullptr)
                << language << " " << screen.name << ": " << name << " scrolls with "
                << p->objectName().toStdString();
        }
        const QRect whole(button->mapTo(window, QPoint(0, 0)), button->size());
        EXPECT_TRUE(window->rect().contains(whole))
            << language << " " << screen.name << ": " << name << " outside the window";
    }
}

class ScreenLayoutTest : public ScreensTest {
protected:
    static void SetUpTestSuite() { SuiteTree::start(HL_TREE_DIR); }
    static void TearDownTestSuite() { SuiteTree::stop(); }
    void SetUp() override {
        ScreensTest::SetUp();
        ASSERT_EQ(SuiteTree::get().error(), "");
        SuiteTree::get().prepareSettings(resources());
        m_printer = kSimulatedPrinter;
        m_fakeMedia = false;
        const char* scale = std::getenv("QT_SCALE_FACTOR");
        // The folder HL_LAYOUT_SHOTS names keeps the screenshots for a look; without it they go
        // to this run's own scratch, so that runs at the same time never replace each other's.
        const char* kept = std::getenv("HL_LAYOUT_SHOTS");
        const fs::path shots =
            kept != nullptr && kept[0] != '\0' ? fs::path(kept) : m_scratchShots.path();
        m_shots = shots / (scale ? std::string(scale) + "x" : "1x");
        fs::create_directories(m_shots);
    }
    void TearDown() override {
        closeApp();
        SetPreferredLanguagesProvider(nullptr);
        ScreensTest::TearDown();
    }

    // The application launched anew in the language, with the wizard plugged in too.
    void launchIn(const Language& language) {
        closeApp();
        SetPreferredLanguagesProvider(
            [tag = std::string(language.tag)] { return std::vector{tag}; });
        m_withWizard = true;
        launch();
        ASSERT_EQ(GetCurrentLocaleString(), language.folder);
    }
    void closeApp() {
        if (m_manual) {
            waitFor([this] { return !m_manual->busy(); });
            m_manual->joinWorker();
        }
        if (m_remote) {
            m_remote->joinWorker();
        }
        m_wizard.reset();
        m_remote.reset();
        m_manual.reset();
        m_config.reset();
        m_app.reset();
    }

    // The screenshot of the window, kept as <language>-<name>.png, and its cut texts and
    // buttons out of view.
    void check(QWidget* window, const std::string& language, const std::string& name) {
        Spin(30);
        // Layout requests are posted events: on a loaded computer the last of them can come
        // after the first spin, so the check waits a little for the layout to settle.
        waitFor([&] { return CutTexts(window).empty() && ButtonsOutOfView(window).empty(); },
                3000);
        SCOPED_TRACE(name);
        ASSERT_TRUE(window->isVisible());
        const fs::path file = m_shots / (language + "-" + name + ".png");
        EXPECT_TRUE(window->grab().save(QString::fromStdString(file.string()))) << file;
        for (const std::string& cut : CutTexts(window)) {
            ADD_FAILURE() << language << " " << name << ": " << cut;
        }
        for (const std::string& out : ButtonsOutOfView(window)) {
            ADD_FAILURE() << language << " " << name << ": " << out;
        }
        for (const std::string& room : TablesWithRoomAfterTheirColumns(window)) {
            ADD_FAILURE() << language << " " << name << ": " << room;
        }
    }

    ScratchDir m_scratchShots{"hl-layout-shots"};
    fs::path m_shots;
};

TEST_F(ScreenLayoutTest, NothingIsCutOrOutOfViewInAnyLanguage) {
    // The set-up the test's environment names: a screen of its own size, not the platform's
    // default 800 x 800.
    ASSERT_NE(QGuiApplication::primaryScreen()->geometry().height() *
                  QGuiApplication::primaryScreen()->devicePixelRatio(),
              800);
    // Real record rows on the record lists: one of every print quality the printer offers, the
    // longest names among them, shown in each language in its own words.
    launchIn(kLanguages[0]);
    main().setCurrentContentViewAtIndex(kViewManual, 4);
    const int qualities = m_manual->oManPopupQuality->count();
    ASSERT_GT(qualities, 1);
    for (int quality = 0; quality < qualities; ++quality) {
        printOnManual(quality);
    }
    // A record of each quality the pop-up offers for the paper chosen, and the new-record row.
    QAbstractItemModel* records = m_manual->list().tableView()->model();
    ASSERT_GE(records->rowCount(), 3);
    std::vector<std::string> shown;
    for (int row = 0; row < records->rowCount(); ++row) {
        shown.push_back(records->data(records->index(row, 1)).toString().toStdString());
    }
    for (const char* quality : {"Fine (1440 x 720 dpi)", "Super Fine (2880 x 1440 dpi)"}) {
        EXPECT_NE(std::find(shown.begin(), shown.end(), quality), shown.end()) << quality;
    }

    for (const Language& language : kLanguages) {
        SCOPED_TRACE(language.folder);
        launchIn(language);
        QWidget* window = main().oMainWindow();
        for (const Screen& screen : kScreens) {
            main().setCurrentContentViewAtIndex(screen.view, screen.mode);
            check(window, language.folder, screen.name);
            CheckBar(window, screen, language.folder);
        }
        // The shared sheets over the home screen.
        main().setCurrentContentViewAtIndex(kViewHome, 9);
        const SharedSheets& sheets = main().sheets();
        main().setPreferences();
        ASSERT_TRUE(waitFor([&] { return sheets.oPanelPreferences->isVisible(); }));
        check(sheets.oPanelPreferences, language.folder, "preferences");
        sheets.oPrfButtonCancel->click();
        main().showAbout();
        check(sheets.oWindowAbout, language.folder, "about");
        main().aboutWindowClose();
    }
}

// The window opens at a size for the largest screen, grows where a screen's content once filled
// asks for more (never past the screen's available area), and keeps the size the operator gives
// it (here somewhat larger) from one screen to the next.
TEST_F(ScreenLayoutTest, TheWindowKeepsItsSizeBetweenScreens) {
    launchIn(kLanguages[0]);
    QWidget* window = main().oMainWindow();
    const QRect area = window->screen()->availableGeometry();
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.name);
        main().setCurrentContentViewAtIndex(screen.view, screen.mode);
        Spin(30);
        EXPECT_TRUE(area.contains(window->frameGeometry()))
            << window->width() << "x" << window->height() << " on " << area.width() << "x"
            << area.height();
    }
    const QSize given = (window->size() + QSize(40, 30)).boundedTo(area.size());
    window->resize(given);
    Spin(30);
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.name);
        main().setCurrentContentViewAtIndex(screen.view, screen.mode);
        Spin(30);
        EXPECT_EQ(window->width(), given.width());
        EXPECT_EQ(window->height(), given.height());
    }
}

// The window opens at the width the widest screen takes once its pop-ups and lists are filled:
// going from Home to any screen leaves the window's width as it was at the launch, in a first
// session and in one whose record lists hold records of every quality.
TEST_F(ScreenLayoutTest, TheWindowOpensAsWideAsEveryScreenNeeds) {
    auto expectOneWidth = [this](const Language& language, const char* session) {
        SCOPED_TRACE(std::string(language.folder) + ", " + session);
        launchIn(language);
        QWidget* window = main().oMainWindow();
        Spin(30);
        const int atLaunch = window->width();
        for (const Screen& screen : kScreens) {
            main().setCurrentContentViewAtIndex(screen.view, screen.mode);
            Spin(30);
            EXPECT_EQ(window->width(), atLaunch)
                << screen.name << ": " << window->width() << " px wide, " << atLaunch
                << " px at the launch";
        }
        main().setCurrentContentViewAtIndex(kViewHome, 9);
        Spin(30);
        EXPECT_EQ(window->width(), atLaunch) << "home again";
    };
    expectOneWidth(kLanguages[0], "no records");
    expectOneWidth(kLanguages[1], "no records");
    launchIn(kLanguages[0]);
    main().setCurrentContentViewAtIndex(kViewManual, 4);
    for (int quality = 0; quality < m_manual->oManPopupQuality->count(); ++quality) {
        printOnManual(quality);
    }
    ASSERT_GE(m_manual->list().tableView()->model()->rowCount(), 3);
    // Leaving the screen keeps the session's choices and the printer's serial number, by which
    // the next launches find its records.
    main().setCurrentContentViewAtIndex(kViewHome, 9);
    expectOneWidth(kLanguages[0], "records");
    expectOneWidth(kLanguages[1], "records");
}

// Every screen in every language names its pop-ups and record lists by labels with mnemonics,
// as a keyboard reaches them: none repeats a button's, a menu's or another label's where its text
// has a free letter (the repeats left are listed in the output, by language); in English and
// French, Alt with the letter moves the focus to the control the label names (Qt moves it in
// turn among the controls that share one).
TEST_F(ScreenLayoutTest, EveryPopUpAndListHasALabelWithAMnemonic) {
    for (const Language& language : kLanguages) {
        SCOPED_TRACE(language.folder);
        launchIn(language);
        QWidget* window = main().oMainWindow();
        const bool keys = std::string_view(language.tag) == "en" ||
                          std::string_view(language.tag) == "fr";
        if (keys) {
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        }
        int typed = 0;
        for (const Screen& screen : kScreens) {
            SCOPED_TRACE(screen.name);
            main().setCurrentContentViewAtIndex(screen.view, screen.mode);
            Spin(30);
            QWidget* shown = main().currentContentView();
            // The remote screen's list of measurement files is named by the folder field above it.
            const std::vector<std::string> repeats =
                ExpectLabelMnemonics(main(), shown, {QStringLiteral("oCenTableCompensation")});
            for (const std::string& repeat : repeats) {
                std::printf("%s, %s: %s\n", language.folder, screen.name, repeat.c_str());
            }
            if (!keys) {
                continue;
            }
            for (QLabel* label : shown->findChildren<QLabel*>()) {
                QWidget* buddy = label->buddy();
                if (!NamesAPopupOrList(label) || !label->isVisible() || !label->isEnabled() ||
                    !buddy->isEnabled() || !buddy->isVisible()) {
                    continue;
                }
                const QKeySequence mnemonic = QKeySequence::mnemonic(label->text());
                ASSERT_FALSE(mnemonic.isEmpty()) << label->text().toStdString();
                // A letter a shown button shares is left alone: the key would press that button.
                bool button = false;
                for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
                    button = button || (b->isVisible() && b->isEnabled() &&
                                        QKeySequence::mnemonic(b->text()) == mnemonic);
                }
                if (button) {
                    continue;
                }
                ++typed;
                window->setFocus();
                for (int press = 0; press < 4 && QApplication::focusWidget() != buddy; ++press) {
                    QTest::keyClick(window, mnemonic[0].key(), mnemonic[0].keyboardModifiers());
                    Spin(5);
                }
                EXPECT_EQ(QApplication::focusWidget(), buddy)
                    << "Alt with the letter of \"" << label->text().toStdString()
                    << "\" leaves the focus on "
                    << (QApplication::focusWidget()
                            ? QApplication::focusWidget()->objectName().toStdString()
                            : std::string("nothing"));
            }
        }
        // The record lists and the manual and remote screens' pop-ups at least.
        EXPECT_TRUE(!keys || typed >= 10) << typed << " labels typed";
    }
}

// The manual and remote screens keep their choices one below the other at one pitch: the room the
// screen leaves below them opens no gap between Temperature, Humidity and Printed on.
TEST_F(ScreenLayoutTest, TheManualAndRemoteRowsKeepOnePitch) {
    launchIn(kLanguages[0]);
    QWidget* window = main().oMainWindow();
    struct Rows {
        int view;
        int mode;
        std::vector<const char*> labels; // the first two give the pitch
    };
    for (const Rows& screen :
         {Rows{kViewManual, 4,
               {"oManLabelPrinter", "oManLabelCalib", "oManLabelTemperature", "oManLabelHumidity"}},
          Rows{kViewRemote, 9,
               {"oCenLabelPrinter", "oCenLabelSelial", "oCenLabelTemperature", "oCenLabelHumidity",
                "oCenLabelDaytime"}}}) {
        main().setCurrentContentViewAtIndex(screen.view, screen.mode);
        Spin(30);
        std::vector<int> y;
        for (const char* name : screen.labels) {
            SCOPED_TRACE(name);
            QLabel* l = window->findChild<QLabel*>(QLatin1String(name));
            ASSERT_NE(l, nullptr);
            ASSERT_TRUE(l->isVisible());
            y.push_back(l->mapTo(window, QPoint(0, l->height() / 2)).y());
        }
        const int pitch = y[1] - y[0];
        ASSERT_GT(pitch, 0) << screen.labels[0];
        for (std::size_t i = 3; i < y.size(); ++i) {
            // A row with a unit picture or a date may be a little taller than a pop-up's.
            EXPECT_LE(y[i] - y[i - 1], pitch + pitch / 3)
                << screen.labels[i - 1] << " and " << screen.labels[i] << " lie " << y[i] - y[i - 1]
                << " px apart, the first rows " << pitch << " px";
        }
    }
}

} // namespace
} // namespace hl::test
