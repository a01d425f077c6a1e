// What the main controller asks of each of the five screens of the main window
// (home, wizard, manual, configuration, remote measurement). A screen plugs in with
// MainController::setScreenController; a view without a screen shows an empty page.
#pragma once

#include "foundation/Value.h"

class QWidget;

namespace hl {

class ScreenController {
public:
    virtual ~ScreenController() = default;

    // The page the main window shows for this screen.
    virtual QWidget* view() = 0;
    // Once during the launch: keeps the main window, sets the screen's texts, fills its
    // pop-up menus and sets up its list.
    virtual void loadNib(QWidget* mainWindow) = 0;
    // Each time the screen is shown; the list's part separately, because the order of
    // the two differs between screens.
    virtual void showInit() {}
    virtual void showListInit() {}

    // Takes the screen's own "popup" entry and paths from the preference list read at
    // launch (called from loadNib in the screens' own order).
    virtual void setPreference(const Value& /*prefDic*/) {}
    // Keeps the current choices in the saved-choice dictionary.
    virtual void pickupSaveParameter() {}
    // Keeps the current printer alone (the manual and configuration screens share it).
    virtual void pickupSavePrinter() {}
    // The saved-choice entries: { entry name: choices } (the wizard gives both of its
    // kinds); null when the screen never kept any.
    virtual Value getSaveParameter() const { return {}; }
    // Entries saved whatever the screen kept: { entry name: { paths } }.
    virtual Value getSaveParameterAlways() const { return {}; }

    // The settings in force changed (the preferences sheet's OK); `previousTemperatureMode` is
    // the unit shown until now (1 Fahrenheit). A screen that shows a temperature shows it in the
    // unit now in force, its value kept.
    virtual void preferencesChanged(int /*previousTemperatureMode*/) {}

    // The running print job is to stop (the processing sheet's Cancel).
    virtual void cancelPrint() {}
    // The wizard's step and kind (0 create, 1 confirm), for its help page.
    virtual int currentStep() const { return 0; }
    virtual int currentKind() const { return 0; }
};

} // namespace hl
