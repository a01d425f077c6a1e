/*
 * Sends mouse and key presses straight to two kinds of window and checks after each whether the
 * window still shows: one needs resignKeyWindow() before a click closes it, the other closes at
 * the first click or closing key.
 */
#include "ui/panels/TransparentWindow.h"

#include "support/QtTestApp.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace hl {
namespace {

void Click(QWidget* w) {
    // sendEvent delivers the press before it returns, so visibility can be checked right after.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

void Key(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

TEST(TransparentWindow, StillKeyIgnoresClicksAndKeys) {
    test::App();
    TransparentWindow window;
    window.resize(50, 50);
    window.show();
    Click(&window);
    Key(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    window.resignKeyWindow();
    // Even after resigning, a key does not close this window; the click below does.
    Key(&window, Qt::Key_A);
    EXPECT_TRUE(window.isVisible());
    Click(&window);
    EXPECT_FALSE(window.isVisible());
}

TEST(TransparentWindowClosing, ClosesAtOnceOnTheClosingKeys) {
    test::App();
    for (int key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Escape}) {
        // Each key needs a fresh window, as the one before has closed.
        TransparentWindowClosing window;
        window.show();
        Key(&window, Qt::Key_A);
        EXPECT_TRUE(window.isVisible());
        Key(&window, key);
        EXPECT_FALSE(window.isVisible()) << key;
    }
    TransparentWindowClosing window;
    window.show();
    Click(&window);
    EXPECT_FALSE(window.isVisible());
}

} // namespace
} // namespace hl
