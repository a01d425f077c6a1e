/*
 * Checks how texts from a keyed table reach Qt controls and menus. The tests share the small table
 * built by Texts(), pass it by address with a key or an action to the SetLocalize functions, then
 * read the text back through Qt's own getters. Direct control keys and menu keys differ when the
 * table has no entry: a control then shows the key itself, while a menu item keeps the title it
 * had.
 */
#include "ui/alerts/LocalizeControls.h"

#include "support/QtTestApp.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace hl {
namespace {

using test::App;

// Menu keys carry the action's object name after "Menu_Action_", and the exit entry also ends in
// the "Main" that its test passes as the second argument. A changed key here must be matched by
// the object names set in the tests.
Value Texts() {
    Value t = Value::dictionary();
    t["Main_oHomeButtonExit"] = "Quit";
    t["Menu_Action_showAbout"] = "About HueLedger";
    t["Menu_Action_exitAction_Main"] = "Quit HueLedger";
    t["Menu_Action_openHelp"] = "Help Pages";
    t["Menu_Action__AppleService"] = "Services";
    return t;
}

// Every kind of control takes the text in the form it has; the key itself when
// the table lacks it.
TEST(LocalizeControlsTest, ControlTakesTheTextInItsForm) {
    // Comes before the first control because Qt aborts when a widget is built without an
    // application object.
    App();
    // In each row, make and read must agree on the class: qobject_cast gives null for another
    // class, and read uses the result unchecked.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QObject>()> make;
        std::function<QString(QObject*)> read;
    };
    const Case cases[] = {
        {"button", [] { return std::make_unique<QPushButton>("old"); },
         [](QObject* o) { return qobject_cast<QPushButton*>(o)->text(); }},
        {"check box", [] { return std::make_unique<QCheckBox>("old"); },
         [](QObject* o) { return qobject_cast<QCheckBox*>(o)->text(); }},
        {"group box", [] { return std::make_unique<QGroupBox>("old"); },
         [](QObject* o) { return qobject_cast<QGroupBox*>(o)->title(); }},
        {"label", [] { return std::make_unique<QLabel>("old"); },
         [](QObject* o) { return qobject_cast<QLabel*>(o)->text(); }},
        {"line edit", [] { return std::make_unique<QLineEdit>("old"); },
         [](QObject* o) { return qobject_cast<QLineEdit*>(o)->text(); }},
        {"text edit", [] { return std::make_unique<QTextEdit>("old"); },
         [](QObject* o) { return qobject_cast<QTextEdit*>(o)->toPlainText(); }},
        {"action", [] { return std::make_unique<QAction>("old"); },
         [](QObject* o) { return qobject_cast<QAction*>(o)->text(); }},
        {"menu", [] { return std::make_unique<QMenu>("old"); },
         [](QObject* o) { return qobject_cast<QMenu*>(o)->title(); }},
        {"window", [] { return std::make_unique<QWidget>(); },
         [](QObject* o) { return qobject_cast<QWidget*>(o)->windowTitle(); }},
    };
    Value table = Texts();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QObject> control = c.make();
        SetLocalizeItem("Main_oHomeButtonExit", control.get(), &table);
        EXPECT_EQ(c.read(control.get()), "Quit");
        // Runs on the control that now reads "Quit", so the next check shows that a missing key
        // overwrites the text and doesn't merely leave it.
        SetLocalizeItem("Main_oMissing", control.get(), &table);
        EXPECT_EQ(c.read(control.get()), "Main_oMissing");
    }
}

TEST(LocalizeControlsTest, ControlWithoutATextFormIsLeftAlone) {
    App();
    QWidget window;
    window.setWindowTitle("Window");
    auto* bar = new QProgressBar(&window); // a child widget: no title, label or value
    Value table = Texts();
    SetLocalizeItem("Main_oHomeButtonExit", bar, &table);
    SetLocalizeItem("Main_oHomeButtonExit", nullptr, &table);
    // The parent's title is checked too, so that a text the bar can't take doesn't end up on its
    // window.
    EXPECT_EQ(window.windowTitle(), "Window");
    EXPECT_EQ(bar->windowTitle(), "");
}

TEST(LocalizeControlsTest, MenuItemTakesTheTextOfItsActionKey) {
    App();
    Value table = Texts();
    QAction exit("Exit");
    exit.setObjectName("exitAction");
    // "exitAction" and "Main" together select "Menu_Action_exitAction_Main", hence "Quit
    // HueLedger".
    SetLocalizeMenuItem(&exit, "Main", &table);
    EXPECT_EQ(exit.text(), "Quit HueLedger");
    // Without a text for the key the item keeps its title.
    QAction other("Other");
    other.setObjectName("otherAction");
    SetLocalizeMenuItem(&other, std::nullopt, &table);
    EXPECT_EQ(other.text(), "Other");
    // An item without an action name is not touched.
    QAction unnamed("Unnamed");
    SetLocalizeMenuItem(&unnamed, std::nullopt, &table);
    EXPECT_EQ(unnamed.text(), "Unnamed");
}

TEST(LocalizeControlsTest, MenuTreeIncludingSubmenusAndServices) {
    App();
    Value table = Texts();
    QMenuBar bar;
    QMenu* app = bar.addMenu("App");
    QAction* about = app->addAction("About");
    about->setObjectName("showAbout");
    // Has no object name: it gets its text only because its pointer is passed to SetLocalizeMenu,
    // which uses "Menu_Action__AppleService" for it.
    QAction* services = app->addAction("Services item");
    QMenu* help = app->addMenu("Help");
    QAction* pages = help->addAction("Pages");
    pages->setObjectName("openHelp");
    QAction* keep = help->addAction("Keep");
    keep->setObjectName("noTextAction");
    // Adds an action with neither name nor text, which the walk has to pass over.
    app->addSeparator();

    SetLocalizeMenu(&bar, services, &table);
    EXPECT_EQ(about->text(), "About HueLedger");
    EXPECT_EQ(services->text(), "Services");
    // This item sits in a menu inside a menu, so its new text shows that the walk descends below
    // the bar's first level.
    EXPECT_EQ(pages->text(), "Help Pages");
    EXPECT_EQ(keep->text(), "Keep");
    EXPECT_EQ(app->title(), "App");
}

} // namespace
} // namespace hl
