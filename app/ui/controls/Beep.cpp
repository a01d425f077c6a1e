/*
 * Holds the replacement handler in a function-local static, built on first use; while it is empty,
 * Beep falls back to Qt's own sound.
 */
#include "ui/controls/Beep.h"

#include <QApplication>

namespace hl {

namespace {
std::function<void()>& Handler() {
    static std::function<void()> handler;
    return handler;
}
} // namespace

void Beep() {
    if (Handler()) {
        Handler()();
    } else {
        QApplication::beep();
    }
}

void SetBeepHandler(std::function<void()> handler) {
    Handler() = std::move(handler);
}

} // namespace hl
