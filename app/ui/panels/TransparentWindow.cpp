/*
 * Hides the window on a mouse press or closing key if mayClose agrees at that moment. The subclass
 * answers from a flag that changeEvent raises and nothing lowers, so one deactivation unlocks
 * closing for the object's whole life.
 */
#include "ui/panels/TransparentWindow.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace hl {

TransparentWindowClosing::TransparentWindowClosing(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
}

bool TransparentWindowClosing::isClosingKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space ||
           key == Qt::Key_Escape;
}

void TransparentWindowClosing::mousePressEvent(QMouseEvent* event) {
    if (mayClose()) {
        hide();
    }
    event->accept();
}

void TransparentWindowClosing::keyPressEvent(QKeyEvent* event) {
    if (isClosingKey(event->key()) && mayClose()) {
        hide();
    }
    event->accept();
}

TransparentWindow::TransparentWindow(QWidget* parent) : TransparentWindowClosing(parent) {}

void TransparentWindow::resignKeyWindow() {
    m_hide = true;
}

void TransparentWindow::changeEvent(QEvent* event) {
    // ActivationChange arrives on gaining and on losing activation; the second test keeps just the
    // loss.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        resignKeyWindow();
    }
    QWidget::changeEvent(event);
}

} // namespace hl
