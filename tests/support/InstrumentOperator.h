// An operator for the instrument plug-ins' own windows in tests that run the real bundles in
// their demonstration mode: the bundles carry their own copy of the user-interface seam, so a
// test's scripted presenter cannot answer them. Call it from a repeating timer while a
// measurement runs.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace hl::test {

// Clicks through what is on the screen: accepts alerts, presses the demonstration key on a patch
// table, and OK once it is enabled (the patch table's when every patch is measured, the result
// window's). Waiting sheets (Cancel only) are left alone.
inline void OperateInstrumentWindows() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) {
            continue;
        }
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            for (QAbstractButton* b : box->buttons()) {
                if (box->buttonRole(b) == QMessageBox::AcceptRole) {
                    b->click();
                    break;
                }
            }
            continue;
        }
        if (QWidget* table = w->findChild<QWidget*>("ColorTableView")) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier, "m");
            QCoreApplication::sendEvent(table, &press);
        }
        for (QPushButton* b : w->findChildren<QPushButton*>()) {
            if (b->text() == "OK" && b->isEnabled()) {
                b->click();
                break;
            }
        }
    }
}

} // namespace hl::test
