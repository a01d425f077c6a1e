#include "ui/alerts/QtAlertPresenter.h"

#include "settings/Alerts.h"
#include "support/QtTestApp.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace hl {
namespace {

using test::App;

// Clicks the button with `text` of the next alert that opens.
void ClickWhenShown(const QString& text, bool* clicked) {
    QTimer::singleShot(0, [text, clicked] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) {
                for (QMessageBox* child : w->findChildren<QMessageBox*>()) {
                    if (child->isVisible()) {
                        box = child;
                    }
                }
            }
            if (box && box->isVisible()) {
                for (QAbstractButton* b : box->buttons()) {
                    if (b->text() == text) {
                        *clicked = true;
                        b->click();
                        return;
                    }
                }
            }
        }
        ClickWhenShown(text, clicked); // not open yet: try again on the next turn
    });
}

struct Case {
    const char* click;
    bool withWindow;
    std::int32_t expected;
};

class QtAlertTest : public ::testing::TestWithParam<Case> {};

TEST_P(QtAlertTest, AnswersByButtonPosition) {
    App();
    QtAlertPresenter presenter;
    QWidget window;
    window.show();
    AlertRequest r;
    r.style = AlertStyle::Critical;
    r.title = "Title";
    r.message = "Message %s";
    r.buttons = {"Yes", "Cancel", "No"};
    r.window = GetParam().withWindow ? &window : nullptr;
    bool clicked = false;
    ClickWhenShown(GetParam().click, &clicked);
    EXPECT_EQ(presenter.present(r), GetParam().expected);
    EXPECT_TRUE(clicked);
}

INSTANTIATE_TEST_SUITE_P(Buttons, QtAlertTest,
                         ::testing::Values(Case{"Yes", false, 1}, Case{"Cancel", false, 0},
                                           Case{"No", false, -1}, Case{"Yes", true, 1},
                                           Case{"Cancel", true, 0}, Case{"No", true, -1}),
                         [](const auto& info) {
                             return std::string(info.param.click) +
                                    (info.param.withWindow ? "Sheet" : "Free");
                         });

TEST(QtAlertBoxTest, SheetIsWindowModalWithTheTexts) {
    App();
    QWidget window;
    AlertRequest r;
    r.title = "T";
    r.message = "<b>not markup</b>";
    r.buttons = {"NO", "YES"};
    r.window = &window;
    std::unique_ptr<QMessageBox> box(QtAlertPresenter::makeBox(r, &window));
    ASSERT_EQ(box->buttons().size(), 2);
    EXPECT_EQ(box->defaultButton()->text(), "NO");
    EXPECT_EQ(box->informativeText(), "<b>not markup</b>");
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
}

// A panel whose buttons name their actions: Return presses the named default and
// Escape the named cancel button, wherever they stand; the answer stays by position.
TEST(QtAlertBoxTest, NamedDefaultAndEscapeButtons) {
    App();
    struct BoxCase {
        std::vector<std::string> buttons;
        std::size_t defaultButton;
        std::size_t cancelButton;
    };
    for (const BoxCase& c : {BoxCase{{"Delete", "Cancel"}, 1, 1},
                             BoxCase{{"Check Again", "Print Anyway", "Cancel"}, 0, 2},
                             BoxCase{{"Quit", "Cancel"}, 0, 1}}) {
        AlertRequest r;
        r.title = "T";
        r.buttons = c.buttons;
        r.defaultButton = c.defaultButton;
        r.cancelButton = c.cancelButton;
        std::unique_ptr<QMessageBox> box(QtAlertPresenter::makeBox(r, nullptr));
        ASSERT_EQ(box->buttons().size(), static_cast<qsizetype>(c.buttons.size()));
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->defaultButton()->text().toStdString(), c.buttons[c.defaultButton]);
        ASSERT_NE(box->escapeButton(), nullptr);
        EXPECT_EQ(box->escapeButton()->text().toStdString(), c.buttons[c.cancelButton]);
        EXPECT_EQ(box->escapeButton()->property("hlButtonIndex").toInt(),
                  static_cast<int>(c.cancelButton));
    }
}

// Presses `key` on the next alert that opens.
void PressWhenShown(int key, bool* pressed) {
    QTimer::singleShot(0, [key, pressed] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                QApplication::sendEvent(box, &press);
                *pressed = true;
                return;
            }
        }
        PressWhenShown(key, pressed); // not open yet: try again on the next turn
    });
}

// "Keep the result?" (a large or out-of-range correction): Escape answers No, the default, as
// Return does; the result is kept only by a deliberate Yes.
TEST(QtAlertBoxTest, EscapeDoesNotKeepALargeCorrection) {
    App();
    SetAlertPresenter(std::make_shared<QtAlertPresenter>());
    struct Restore {
        ~Restore() { SetAlertPresenter(nullptr); }
    } restore;
    for (const int key : {Qt::Key_Escape, Qt::Key_Return}) {
        for (const char* message : {"WRM0010", "WRM0011"}) {
            SCOPED_TRACE(std::string(message) + (key == Qt::Key_Escape ? " Escape" : " Return"));
            bool pressed = false;
            PressWhenShown(key, &pressed);
            EXPECT_EQ(AlertPanelRelativeToWindowYesNoDefaultNo(message, nullptr), kAlertDefault);
            EXPECT_TRUE(pressed);
        }
    }
}

// Title and message are shown as written: a text that looks like markup (a file
// name, a printer's name) is neither rendered nor dropped.
TEST(QtAlertBoxTest, TextsAreShownAsPlainText) {
    App();
    AlertRequest r;
    r.title = "<i>QM07</i>";
    r.message = "<b>QM07</b><br>QM08";
    r.buttons = {"OK"};
    std::unique_ptr<QMessageBox> box(QtAlertPresenter::makeBox(r, nullptr));
    int labels = 0;
    for (QLabel* label : box->findChildren<QLabel*>()) {
        if (label->text() == QString::fromStdString(r.title) ||
            label->text() == QString::fromStdString(r.message)) {
            ++labels;
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        }
    }
    EXPECT_EQ(labels, 2);
}

} // namespace
} // namespace hl
