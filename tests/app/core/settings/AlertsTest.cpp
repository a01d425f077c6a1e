/*
 * Calls the alert panel functions with a presenter that records what would be shown and answers
 * from a script, so no window opens. AlertFixture installs that presenter for the length of one
 * test and holds a table of English texts. A test scripts an answer with pressButton or
 * pressIndex, calls a panel and then compares both the returned code and the recorded panel. The
 * script has to come before the call, because the panel takes its answer while it runs. Most
 * panels with fixed buttons share one parameterized test; the others check lookups, titles,
 * defaults and styles.
 */
#include "settings/Alerts.h"

#include <gtest/gtest.h>
#include <vector>

namespace hl {
namespace {

using PanelFn = std::int32_t (*)(std::string_view, const Value*, QWidget*, const LocalizeBundle*);

// One row of the panel table. The order of the buttons matters as much as their texts, because the
// answer code is derived from the position.
struct PanelCase {
    const char* name;
    PanelFn fn;
    AlertStyle style;
    std::vector<std::string> buttons; // shown texts, default first
};

// The keys are what the panels look up and the values what they show. "Def OK Button" has a text
// here so that OkDefaultIgnoresTheTable can prove that it is not used.
Value EnglishButtons() {
    Value t = Value::dictionary();
    t["OK Button"] = "OK";
    t["Cancel Button"] = "Cancel";
    t["YES Button"] = "Yes";
    t["NO Button"] = "No";
    t["Save Button"] = "Save";
    t["Retry Button"] = "Retry";
    t["Def OK Button"] = "Default OK";
    t["ERR0005 title"] = "Printer Error";
    t["ERR0005 msg"] = "Check the printer.";
    return t;
}

class AlertFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The test keeps its own share of the presenter, so the recorded panels can still be read
        // after the panel function has returned.
        presenter = std::make_shared<ScriptedAlertPresenter>();
        SetAlertPresenter(presenter);
    }
    // The presenter is set for the whole program, so it is taken out again; otherwise the next
    // user of the panels would still be answered by this test's script.
    void TearDown() override { SetAlertPresenter(nullptr); }
    std::shared_ptr<ScriptedAlertPresenter> presenter;
    Value table = EnglishButtons();
};

class PanelTest : public AlertFixture, public ::testing::WithParamInterface<PanelCase> {};

// Every button of every panel answers by its position: 1, 0, -1.
TEST_P(PanelTest, ButtonsAndResults) {
    const PanelCase& c = GetParam();
    for (std::size_t i = 0; i < c.buttons.size(); ++i) {
        presenter->pressButton(c.buttons[i]);
        // A function pointer carries no default arguments, so all four are written out here, while
        // the direct calls in the tests below may leave the last ones off. For "Yes", "Cancel",
        // "No" the three rounds expect 1, 0 and -1: No answers -1 there, but 0 in the plain Yes/No
        // panel.
        EXPECT_EQ(c.fn("ERR0005", &table, nullptr, nullptr), AlertResultForButtonIndex(i))
            << "button " << c.buttons[i];
    }
    auto shown = presenter->shown();
    // Each round shows one panel, so there are as many records as buttons. The check stops the
    // test before shown[0] is read from an empty list.
    ASSERT_EQ(shown.size(), c.buttons.size());
    EXPECT_EQ(shown[0].style, c.style);
    EXPECT_EQ(shown[0].title, "Printer Error");
    EXPECT_EQ(shown[0].message, "Check the printer.");
    EXPECT_EQ(shown[0].buttons, c.buttons);
}

// The function's name is used twice, as text for the test's name and as the address to call. The
// button texts are the variable part because a panel has one to three of them.
#define PANEL(fn, style, ...)                                                                      \
    PanelCase {                                                                                    \
        #fn, &fn, AlertStyle::style, {                                                             \
            __VA_ARGS__                                                                            \
        }                                                                                          \
    }
// The last argument names each test after its function. Such names must be unique and made of
// letters, digits or underscores, so a function can have one row here and no more.
INSTANTIATE_TEST_SUITE_P(
    Families, PanelTest,
    ::testing::Values(
        PANEL(InformationalAlertPanelRelativeToWindowOk, Informational, "OK"),
        PANEL(InformationalAlertPanelRelativeToWindowCancel, Informational, "Cancel"),
        PANEL(InformationalAlertPanelRelativeToWindowOkCancel, Informational, "OK", "Cancel"),
        PANEL(InformationalAlertPanelRelativeToWindowYesNo, Informational, "Yes", "No"),
        PANEL(InformationalAlertPanelRelativeToWindowYesNoCancel, Informational, "Yes", "Cancel",
              "No"),
        PANEL(InformationalAlertPanelRelativeToWindowSave, Informational, "OK", "Cancel", "Save"),
        PANEL(AlertPanelRelativeToWindowOk, Plain, "OK"),
        PANEL(AlertPanelRelativeToWindowCancel, Plain, "Cancel"),
        PANEL(AlertPanelRelativeToWindowOkCancel, Plain, "OK", "Cancel"),
        PANEL(AlertPanelRelativeToWindowYesNo, Plain, "Yes", "No"),
        PANEL(AlertPanelRelativeToWindowYesNoCancel, Plain, "Yes", "Cancel", "No"),
        PANEL(AlertPanelRelativeToWindowSave, Plain, "OK", "Cancel", "Save"),
        PANEL(AlertPanelRelativeToWindowYesNoDefaultNo, Plain, "No", "Yes"),
        PANEL(CriticalAlertPanelRelativeToWindowOk, Critical, "OK"),
        PANEL(CriticalAlertPanelRelativeToWindowCancel, Critical, "Cancel"),
        PANEL(CriticalAlertPanelRelativeToWindowOkCancel, Critical, "OK", "Cancel"),
        PANEL(CriticalAlertPanelRelativeToWindowYesNo, Critical, "Yes", "No"),
        PANEL(CriticalAlertPanelRelativeToWindowYesNoCancel, Critical, "Yes", "Cancel", "No"),
        PANEL(CriticalAlertPanelRelativeToWindowSave, Critical, "OK", "Cancel", "Save"),
        PANEL(CriticalAlertPanelRelativeToWindowRetryCancel, Critical, "Retry", "Cancel")),
    [](const auto& info) { return std::string(info.param.name); });
#undef PANEL

// The default button sits at position 0 and the code follows the position, so here No answers
// kAlertDefault and Yes kAlertAlternate, the reverse of the ordinary Yes/No panel.
TEST_F(AlertFixture, YesNoDefaultNoAnswersOneForNo) {
    presenter->pressButton("No");
    EXPECT_EQ(AlertPanelRelativeToWindowYesNoDefaultNo("ERR0005", &table), kAlertDefault);
    presenter->pressButton("Yes");
    EXPECT_EQ(AlertPanelRelativeToWindowYesNoDefaultNo("ERR0005", &table), kAlertAlternate);
    // No is pressed by Return and by Escape alike.
    const auto shown = presenter->shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].defaultButton, 0u);
    EXPECT_EQ(shown[0].cancelButton, std::optional<std::size_t>(0));
}

TEST_F(AlertFixture, OkDefaultIgnoresTheTable) {
    // The bundle knows the title alone. The message and the button therefore show their own keys,
    // although the table passed beside the bundle has a text for both.
    LocalizeBundle bundle(StringTable{{"ERR0005 title", "Bundle title"}});
    CriticalAlertPanelRelativeToWindowOkDefault("ERR0005", &table, nullptr, &bundle);
    auto shown = presenter->shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Bundle title");
    EXPECT_EQ(shown[0].message, "ERR0005 msg");
    EXPECT_EQ(shown[0].buttons, std::vector<std::string>{"Def OK Button"});
}

TEST_F(AlertFixture, AddSubMsgReplacesTheMessage) {
    // The given text takes the place of the message, line ends included, while title and button
    // still come from the table. Without a text the table's message is shown.
    CriticalAlertPanelRelativeToWindowOkAddSubMsg("ERR0005", "QM03\nQM07\n", &table);
    CriticalAlertPanelRelativeToWindowOkAddSubMsg("ERR0005", std::nullopt, &table);
    auto shown = presenter->shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "Printer Error");
    EXPECT_EQ(shown[0].message, "QM03\nQM07\n");
    EXPECT_EQ(shown[1].message, "Check the printer.");
    EXPECT_EQ(shown[0].style, AlertStyle::Critical);
    EXPECT_EQ(shown[0].buttons, std::vector<std::string>{"OK"});
}

TEST_F(AlertFixture, TitledPanelsShowTheGivenTitle) {
    Value t = table;
    t["Print Cancel Button"] = "Stop";
    t["Print Continue Button"] = "Go on";
    presenter->pressButton("Go on");
    // The two button keys come in panel order, so "Stop" is position 0 and "Go on" position 1,
    // which is why pressing "Go on" answers kAlertAlternate.
    EXPECT_EQ(InformationalAlertPanelRelativeToWindowWithManualButton(
                  "Paper %s loaded?", &t, nullptr, nullptr, "Print Cancel Button",
                  "Print Continue Button"),
              kAlertAlternate);
    // Here the text given is the title itself: "ERR0005" is shown as it stands, although the table
    // has an "ERR0005 title".
    EXPECT_EQ(AlertPanelRelativeToWindowOkWithMessage("ERR0005", &t), kAlertDefault);
    auto shown = presenter->shown();
    ASSERT_EQ(shown.size(), 2u);
    // The title is shown as given, not looked up and not expanded as a format.
    EXPECT_EQ(shown[0].title, "Paper %s loaded?");
    EXPECT_EQ(shown[0].message, "");
    EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"Stop", "Go on"}));
    EXPECT_EQ(shown[1].title, "ERR0005");
    EXPECT_EQ(shown[1].style, AlertStyle::Plain);
}

// A key without a text is shown as the key that was looked up, so a gap in the table stays visible
// on the panel and does not fail the call.
TEST_F(AlertFixture, UnknownKeyShowsTheLookupWords) {
    Value empty = Value::dictionary();
    CriticalAlertPanelRelativeToWindowOk("ERR0099", &empty);
    auto shown = presenter->shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "ERR0099 title");
    EXPECT_EQ(shown[0].message, "ERR0099 msg");
    EXPECT_EQ(shown[0].buttons, std::vector<std::string>{"OK Button"});
}

TEST_F(AlertFixture, UnscriptedPanelAnswersTheDefault) {
    EXPECT_EQ(CriticalAlertPanelRelativeToWindowRetryCancel("ERR0005", &table), kAlertDefault);
    // Index 2 is the third button of OK, Cancel, Save, hence kAlertOther. The panel uses the
    // scripted answer up, so none is pending afterwards.
    presenter->pressIndex(2);
    EXPECT_EQ(AlertPanelRelativeToWindowSave("ERR0005", &table), kAlertOther);
    EXPECT_EQ(presenter->pendingAnswers(), 0u);
}

// A confirmation names its action and makes Cancel the default: Return (no answer, or
// a button the panel has not got) keeps; only the named action answers kAlertDefault.
TEST_F(AlertFixture, NamedButtonsAnswerByPositionAndReturnPressesTheNamedDefault) {
    Value t = table;
    t["Delete Button"] = "Delete";
    // Delete is position 0 and Cancel position 1; the two 1s make Cancel both the default and the
    // Escape button. An unanswered panel thus gives position 1, kAlertAlternate.
    const auto confirm = [&] {
        return AlertPanelRelativeToWindowWithButtons(AlertStyle::Plain, "ERR0005",
                                                     {"Delete Button", "Cancel Button"}, 1, 1, &t);
    };
    EXPECT_EQ(confirm(), kAlertAlternate);
    // An answer that fits no button is used up all the same: if "OK" stayed in the script, the
    // next call could not answer Delete.
    presenter->pressButton("OK");
    EXPECT_EQ(confirm(), kAlertAlternate);
    presenter->pressButton("Delete");
    EXPECT_EQ(confirm(), kAlertDefault);
    auto shown = presenter->shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"Delete", "Cancel"}));
    EXPECT_EQ(shown[0].defaultButton, 1u);
    EXPECT_EQ(shown[0].cancelButton, std::optional<std::size_t>(1));
    EXPECT_EQ(shown[0].style, AlertStyle::Plain);
    EXPECT_EQ(shown[0].title, "Printer Error");
}

// A one-button status panel takes its icon from its key's family: good news is
// informational, an error critical, a warning plain.
TEST_F(AlertFixture, StatusPanelStyleFollowsTheKeyFamily) {
    // The table has no texts for these keys, so titles and messages are left out of the checks;
    // the style has to come from the key.
    const std::pair<const char*, AlertStyle> cases[] = {{"INF0012", AlertStyle::Informational},
                                                        {"ERR0024", AlertStyle::Critical},
                                                        {"WRM0009", AlertStyle::Plain}};
    for (const auto& [key, style] : cases) {
        EXPECT_EQ(StatusAlertPanelRelativeToWindowOk(key, &table), kAlertDefault);
        // The presenter keeps adding to its list over the loop, so the last record is the panel
        // just shown.
        const auto shown = presenter->shown();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().style, style) << key;
        EXPECT_EQ(shown.back().buttons, std::vector<std::string>{"OK"}) << key;
        EXPECT_EQ(shown.back().defaultButton, 0u) << key;
    }
}

} // namespace
} // namespace hl
