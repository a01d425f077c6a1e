#include "ui/common/ScreenParts.h"

#include "../screens/ScreensTestSupport.h"
#include "hosts/InstrumentHost.h"
#include "settings/Alerts.h"
#include "settings/Language.h"
#include "support/QtTestApp.h"
#include "settings/Localize.h"
#include "ui/common/ScreenText.h"
#include "uikit/RoundRectView.h"

#include <QComboBox>
#include <QMainWindow>
#include <QLayout>
#include <QPushButton>
#include <QStandardItemModel>
#include <optional>
#include <set>
#include <vector>

namespace hl::test {
namespace {

// ------------------------------------------------------------------ the screens' bar

struct ScreenCase {
    const char* prefix;     // of the screen's outlets
    const char* titlePanel; // its title panel
    const char* barPanel;   // its bar panel; none: the bar is a plain row of the screen
};

class ScreenPartsTest : public ScreensTest {};

// The layout under `layout` that holds `widget` itself.
QLayout* LayoutHolding(QLayout* layout, QWidget* widget) {
    if (layout->indexOf(widget) >= 0) {
        return layout;
    }
    for (int i = 0; i < layout->count(); ++i) {
        if (QLayout* inner = layout->itemAt(i)->layout()) {
            if (QLayout* found = LayoutHolding(inner, widget)) {
                return found;
            }
        }
    }
    return nullptr;
}

// Each screen's bar holds its own buttons, named after the screen's outlets and with their
// texts, in the order Home, Manual, Configuration, Remote, Help ("?", 30 x 30), Quit; the title
// and bar panels are highlighted on background 2.
TEST_F(ScreenPartsTest, EachScreenHasItsOwnBarAndPanels) {
    launch();
    const std::pair<ScreenController*, ScreenCase> screens[] = {
        {m_config.get(), {"oCfg", "oViewCfgTitle", "oViewCfgBar"}},
        {m_manual.get(), {"oMan", "oViewManTitle", "oViewManBar"}},
        {m_remote.get(), {"oCen", "oViewCenTitle", nullptr}},
    };
    for (const auto& [screen, c] : screens) {
        SCOPED_TRACE(c.prefix);
        QWidget* view = screen->view();
        std::vector<QPushButton*> row;
        for (const char* part : {"Home", "Manual", "Config", "Remote", "Help", "Quit"}) {
            const std::string outlet = std::string(c.prefix) + "Button" + part;
            auto* b = view->findChild<QPushButton*>(QString::fromStdString(outlet));
            ASSERT_NE(b, nullptr) << outlet;
            EXPECT_EQ(b->text(), std::string_view(part) == "Help" ? QStringLiteral("?")
                                                                  : ScreenText("Main_" + outlet))
                << outlet;
            row.push_back(b);
        }
        EXPECT_EQ(row[4]->minimumSize(), QSize(30, 30));
        EXPECT_EQ(row[4]->maximumSize(), QSize(30, 30));
        // The four screens in a row; room, Help and Quit in a row after them (below them where
        // the window is narrow).
        QLayout* screensRow = LayoutHolding(row[0]->parentWidget()->layout(), row[0]);
        ASSERT_NE(screensRow, nullptr);
        ASSERT_EQ(screensRow->count(), 4);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(screensRow->indexOf(row[i]), static_cast<int>(i)) << i;
        }
        QLayout* endRow = LayoutHolding(row[4]->parentWidget()->layout(), row[4]);
        ASSERT_NE(endRow, nullptr);
        ASSERT_EQ(endRow->count(), 3);
        EXPECT_NE(endRow->itemAt(0)->spacerItem(), nullptr);
        EXPECT_EQ(endRow->indexOf(row[4]), 1);
        EXPECT_EQ(endRow->indexOf(row[5]), 2);
        for (const char* name : {c.titlePanel, c.barPanel}) {
            if (name == nullptr) {
                continue;
            }
            auto* panel = view->findChild<RoundRectView_Main*>(QLatin1String(name));
            ASSERT_NE(panel, nullptr) << name;
            EXPECT_EQ(panel->currentBackgroundColorIndex(), 2) << name;
            EXPECT_TRUE(panel->isHighlight()) << name;
        }
        QWidget* holder =
            c.barPanel ? view->findChild<RoundRectView_Main*>(QLatin1String(c.barPanel)) : view;
        ASSERT_NE(holder, nullptr);
        for (QPushButton* b : row) {
            EXPECT_TRUE(holder->isAncestorOf(b)) << b->objectName().toStdString();
        }
    }
}

// In every language, Printers and Records, the manual and the remote screen as shown give each
// of their menus and buttons its own mnemonic, the bar's and the record buttons' included (the
// two maintenance buttons show no word: their labels name them and give them theirs); the
// remote screen's window title, its bar button's text, shows no mnemonic mark.
TEST_F(ScreenPartsTest, EveryButtonHasItsOwnMnemonicInEveryLanguage) {
    struct Restore {
        ~Restore() { SetPreferredLanguagesProvider(nullptr); }
    } restore;
    const std::vector<QString> maintenance = {QStringLiteral("oCfgButtonNozzle"),
                                              QStringLiteral("oCfgButtonCleaning")};
    for (const auto& [tag, folder] : kLanguages) {
        SCOPED_TRACE(folder);
        SetPreferredLanguagesProvider([tag = std::string(tag)] { return std::vector{tag}; });
        launch();
        ASSERT_EQ(GetCurrentLocaleString(), folder);
        struct Screen {
            const char* name;
            int view;
            int mode;
            // Menus, Quit, the bar's four and the screen's own (the manual screen's chart-image
            // button shows in operation mode 3 only).
            std::size_t atLeast;
        };
        for (const Screen& screen : {Screen{"Printers and Records", kViewConfig, 8, 3 + 5 + 6},
                                     Screen{"manual", kViewManual, 6, 3 + 5 + 3},
                                     Screen{"remote", kViewRemote, 9, 3 + 5 + 2}}) {
            SCOPED_TRACE(screen.name);
            main().setCurrentContentViewAtIndex(screen.view, screen.mode);
            ExpectOwnMnemonics(main(), screen.atLeast, maintenance);
        }
        const QString title = main().oMainWindow()->windowTitle();
        EXPECT_FALSE(title.contains(u'&')) << title.toStdString();
        EXPECT_TRUE(title.contains(Q(WithoutMnemonic(ScreenString("Main_oCfgButtonRemote")))))
            << title.toStdString();
        m_remote.reset();
        m_manual.reset();
        m_config.reset();
        m_app.reset();
    }
}

// ------------------------------------------------------------------ pop-ups

// A printer's name reads with its queue spaced from the model; a name without a queue, or
// already spaced, stays as it is.
// An instrument's refusal: the alert says what the plug-in said failed, the detail lines of its
// flags under it.
TEST_F(ScreenPartsTest, AnInstrumentsRefusalShowsWhatFailedAndTheDetailLines) {
    launch();
    SpectrometerModel& host = SpectrometerModel::defaultSpectrometerModel(nullptr);
    host.getMrdplugInfo()->m_lErrDetail = 0x40;
    host.faultLine("MeasFile_Value", "8", "a*");
    ShowInstrumentFailure(-15, nullptr);
    host.getMrdplugInfo()->m_lErrDetail = 0;
    ASSERT_FALSE(alerts().shown().empty());
    const AlertRequest shown = alerts().shown().back();
    EXPECT_EQ(shown.title, TitleOf("ERR0014"));
    EXPECT_EQ(shown.message,
              "Row 8: the a* value is missing or is not a number.\n\n" + ScreenString("Detail_Err_DATA"));
}

TEST(ShownPrinterNameTest, SpacesTheQueueFromTheModel) {
    struct Case {
        const char* name;
        const char* shown;
    };
    for (const Case& c : {Case{"MIRAL QM04(Simulated QM04)", "MIRAL QM04 (Simulated QM04)"},
                          Case{"MIRAL QM04 (Office)", "MIRAL QM04 (Office)"},
                          Case{"MIRAL QM01 Printer", "MIRAL QM01 Printer"},
                          Case{"MIRAL QM05(a(b))", "MIRAL QM05 (a(b))"},
                          Case{"(queue)", "(queue)"}, Case{"", ""}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShownPrinterName(c.name).toStdString(), c.shown);
    }
}

// A named item shows its text and stands for its name: selecting and reading go by the name,
// and an item added as plain text is found and read by its text.
TEST(NamedItemTest, ShowsItsTextAndStandsForItsName) {
    test::App();
    QComboBox popup;
    popup.addItem(QStringLiteral("Plain"));
    AddNamedItem(&popup, "MIRAL QM04(Queue)", QStringLiteral("MIRAL QM04 (Queue)"));
    EXPECT_EQ(NamedItemIndex(&popup, QStringLiteral("MIRAL QM04(Queue)")), 1);
    EXPECT_EQ(NamedItemIndex(&popup, QStringLiteral("Plain")), 0);
    EXPECT_EQ(NamedItemIndex(&popup, QStringLiteral("Other")), -1);
    SelectText(&popup, QStringLiteral("MIRAL QM04(Queue)"));
    EXPECT_EQ(popup.currentIndex(), 1);
    EXPECT_EQ(SelectedName(&popup), "MIRAL QM04(Queue)");
    SelectText(&popup, QStringLiteral("Plain"));
    EXPECT_EQ(SelectedName(&popup), "Plain");
    popup.clear();
    EXPECT_EQ(SelectedName(&popup), "");
}

// A pop-up of three paper sources, `selected` chosen, after EnableFittingItems with the
// sources that fit.
struct FittingCase {
    const char* name;
    int selected;
    std::set<QString> fitting;
    std::optional<int> moved; // the answer
    int after;                // the selection afterwards
};

TEST(EnableFittingItemsTest, DisablesWhatDoesNotFitAndMovesOffADisabledSelection) {
    const QString sheet = QStringLiteral("Sheet");
    const QString roll = QStringLiteral("Roll");
    const QString manual = QStringLiteral("Manual");
    const FittingCase cases[] = {
        {"all fit", 1, {sheet, roll, manual}, std::nullopt, 1},
        {"selection fits", 2, {manual}, std::nullopt, 2},
        {"selection does not fit", 0, {roll, manual}, 1, 1},
        {"first fitting after others", 0, {manual}, 2, 2},
        {"nothing fits", 1, {}, std::nullopt, 1},
    };
    for (const FittingCase& c : cases) {
        SCOPED_TRACE(c.name);
        QComboBox popup;
        popup.addItems({sheet, roll, manual});
        popup.setCurrentIndex(c.selected);
        EXPECT_EQ(
            EnableFittingItems(&popup, [&](const QString& t) { return c.fitting.count(t) == 1; }),
            c.moved);
        EXPECT_EQ(popup.currentIndex(), c.after);
        auto* items = qobject_cast<QStandardItemModel*>(popup.model());
        ASSERT_NE(items, nullptr);
        for (int i = 0; i < popup.count(); ++i) {
            EXPECT_EQ(items->item(i)->isEnabled(), c.fitting.count(popup.itemText(i)) == 1) << i;
        }
    }
    QComboBox empty;
    EXPECT_EQ(EnableFittingItems(&empty, [](const QString&) { return false; }), std::nullopt);
    EXPECT_EQ(empty.currentIndex(), -1);
}

// ------------------------------------------------------------------ saved choices

TEST(SavedChoicesTest, TakesOnlyADictionaryEntry) {
    Value saved = Value::dictionary();
    saved["printer"] = "P";
    Value popup = Value::dictionary();
    popup["config"] = saved;
    popup["manual"] = "not a dictionary";
    Value prefDic = Value::dictionary();
    prefDic["popup"] = popup;

    const std::optional<Value> config = SavedChoices(prefDic, "config");
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(*config, PrinterChoice("config", "P"));
    EXPECT_FALSE(SavedChoices(prefDic, "manual").has_value());
    EXPECT_FALSE(SavedChoices(prefDic, "remote").has_value());
    EXPECT_FALSE(SavedChoices(Value(), "config").has_value());
}

} // namespace
} // namespace hl::test
