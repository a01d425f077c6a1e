/*
 * Watches the whole application's events through a filter on qApp, because a window does not
 * otherwise see events sent to its child controls or to separate dialogs. The filter swallows
 * input while the key flag is 0 and turns the show and hide events of sheets into a count and
 * delegate calls.
 */
#include "ui/main/QHWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>

namespace hl {

namespace {
std::uint16_t g_isKeyEnabled = 1;
} // namespace

QHWindow::QHWindow(QWidget* parent) : QMainWindow(parent) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    qApp->installEventFilter(this);
}

QHWindow::~QHWindow() {
    qApp->removeEventFilter(this);
}

void QHWindow::setKeyEnabled(std::uint16_t enabled) {
    if (enabled == 0) {
        if (QWidget* focus = focusWidget()) {
            focus->clearFocus();
        }
    }
    g_isKeyEnabled = enabled;
}

std::uint16_t QHWindow::isKeyEnabled() {
    return g_isKeyEnabled;
}

bool QHWindow::isSheetOfThis(QObject* object) const {
    auto* dialog = qobject_cast<QDialog*>(object);
    // Comparing the parent's window() also accepts a dialog whose parent is a control deep inside
    // this window.
    return dialog && dialog->windowModality() == Qt::WindowModal && dialog->parentWidget() &&
           dialog->parentWidget()->window() == this;
}

bool QHWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (g_isKeyEnabled == 0) {
            auto* widget = qobject_cast<QWidget*>(watched);
            // A control inside a dialog has that dialog as its window(), so it keeps its input
            // while the main window's is dropped.
            if (widget && widget->window() == this) {
                return true; // dropped
            }
        }
        break;
    case QEvent::Show:
        if (isSheetOfThis(watched)) {
            ++m_sheets;
            if (m_delegate) {
                m_delegate->windowWillBeginSheet();
            }
        }
        break;
    case QEvent::Hide:
        if (isSheetOfThis(watched) && m_sheets > 0) {
            --m_sheets;
            if (m_delegate) {
                m_delegate->windowDidEndSheet();
            }
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void QHWindow::closeEvent(QCloseEvent* event) {
    // Ignored first, so without a delegate the window stays open.
    event->ignore();
    if (m_delegate && m_delegate->windowShouldClose()) {
        event->accept();
    }
}

} // namespace hl
