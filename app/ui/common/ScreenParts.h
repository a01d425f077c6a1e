// Pieces the configuration, manual and remote screens share: their bar of screen
// buttons, the builders that name a control after its outlet and bind its text,
// pop-up helpers, the instrument-failure alert and the current moment.
#pragma once

#include "foundation/Value.h"

#include <QString>
#include <cstdint>
#include <functional>

class QComboBox;
class QLabel;
class QObject;
class QPushButton;
class QWidget;

namespace hl {

class LocalizeObject;
class MainController;
class ScreenController;

// The current moment as a record date.
Date NowDate();

// Names controls after their outlets and binds their fixed texts.
struct OutletBuilder {
    LocalizeObject& texts;
    // Names the control and binds it to the outlet's text.
    void bind(const char* outlet, QObject* control) const;
    QPushButton* button(const char* outlet) const;
    QLabel* label(const char* outlet) const;
    // Controls without a fixed text.
    static QComboBox* popup(const char* outlet);
    static QLabel* plain(const char* outlet);
};

// The bar of a screen: Home, Manual, Configuration and Remote keep the screen's
// choices and show their screen in its mode (0/9, 2/6, 3/8, 4/9); Help opens the help
// page; Quit keeps the choices and asks to quit.
struct ScreenBar {
    QPushButton* home;
    QPushButton* manual;
    QPushButton* config;
    QPushButton* remote;
    QPushButton* help;
    QPushButton* quit;
};
void ConnectScreenBar(const ScreenBar& bar, QObject* context, MainController& main,
                      ScreenController& screen);

// Selects the item with that text, else the first.
void SelectText(QComboBox* popup, const QString& text);
// Replaces the items with the texts of an array.
void FillPopup(QComboBox* popup, const Value& items);

// The printer change the manual and configuration screens both follow ("PrinterUpdateNotification"
// with a pop-up index): the index is selected when the pop-up has it, `refresh` updates the
// screen, the printer-checked flag is cleared and the record list is told to select its first
// row ("ListUpdateNotification" 0).
void FollowPrinterChange(QComboBox* popup, int32_t index, const std::function<void()>& refresh);

// The critical alert of an instrument plug-in's result with its detail text; nothing
// for a result without a message key.
void ShowInstrumentFailure(int32_t code, QWidget* window);

} // namespace hl
