// The one QApplication of the ui tests, made on first use, offscreen.
#pragma once

#include <QApplication>
#include <cstdlib>

namespace hl::test {

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "hueledger_ui_tests";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Never destroyed: Qt's devices must not be torn down by static destructors.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

} // namespace hl::test
