// Pieces the screens share: the bar of screen buttons of the configuration, manual
// and remote screens with their title and bar panels, the help button, the builders
// that name a control after its outlet and bind its text, grid cells, pop-up helpers,
// saved choices, the deferred and instrument-failure alerts and the current moment.
#pragma once

#include "foundation/Value.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

class QBoxLayout;
class QComboBox;
class QLabel;
class QLayout;
class QObject;
class QPushButton;
class QScrollArea;
class QWidget;

namespace hl {

class LocalizeObject;
class MainController;
class RoundRectView_Main;
class ScreenController;

// Names controls after their outlets and binds their fixed texts.
struct OutletBuilder {
    LocalizeObject& texts;
    // Names the control and binds it to the outlet's text.
    void bind(const char* outlet, QObject* control) const;
    QPushButton* button(const char* outlet) const;
    QLabel* label(const char* outlet) const;
    // Controls without a fixed text.
    template <class Control>
    static Control* named(const char* outlet) {
        auto* control = new Control;
        control->setObjectName(QLatin1String(outlet));
        return control;
    }
    static QComboBox* popup(const char* outlet);
    static QLabel* plain(const char* outlet);
};

// One grid cell holding widgets side by side without margins; `stretch` adds room after
// them, keeping them at the start of the cell.
QWidget* SideBySide(std::initializer_list<QWidget*> widgets, bool stretch);

// The scroll area of a screen's content, between its title and its command bar, named
// "oContentScroll" and owning `content`. It asks for the content's whole size, so the window
// opens with nothing cut where the screen has room; its minimum is the content's width (up to
// a bound) and a few lines, so the window fits a small screen: the content then scrolls inside
// it while the title and the command bar stay in view.
QScrollArea* MakeScreenContent(QWidget* content);

// The two parts side by side where the width has room for both at their minimum widths, else
// the second below the first; the second takes the room left over. The widget owns both.
QWidget* SideOrBelow(QLayout* first, QLayout* second);

// The fixed 30 x 30 "?" button that opens the help page, named `name`.
QPushButton* MakeHelpButton(const char* name);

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
// The bar's buttons of the screen whose outlets begin with `prefix` ("oCfg"):
// <prefix>ButtonHome, ...Manual, ...Config, ...Remote and ...Quit with their texts, and
// the help button <prefix>ButtonHelp.
ScreenBar MakeScreenBar(const OutletBuilder& make, std::string_view prefix);
// Lays the bar out in a row: Home, Manual, Configuration, Remote, a stretch, Help, Quit; Help
// and Quit below the others where the row is narrower than them all.
void AddScreenBar(QBoxLayout* row, const ScreenBar& bar);
void ConnectScreenBar(const ScreenBar& bar, QObject* context, MainController& main,
                      ScreenController& screen);

// The title or bar panel of a screen, named `name`: background colour 2, highlighted.
RoundRectView_Main* MakeScreenPanel(const char* name);

// A screen's saved choices as it keeps them ({ entry: choices }), from its entry in the
// preference list's "popup" dictionary; nothing when that entry is not a dictionary.
std::optional<Value> SavedChoices(const Value& prefDic, std::string_view entry);
// The saved choice of the printer alone: { entry: { "printer": printer } }.
Value PrinterChoice(std::string_view entry, const std::string& printer);

// The index of the item that stands for that name (AddNamedItem), else of the item with that
// text; -1 when there is none.
int NamedItemIndex(const QComboBox* popup, const QString& name);
// Selects the item NamedItemIndex finds, else the first.
void SelectText(QComboBox* popup, const QString& text);
// Selects the instrument the operator chose last on any screen (MainController), when the
// instrument pop-up holds it and shows another; true when the selection changed.
bool SelectLastChosenInstrument(const MainController& main, QComboBox* popup);
// Appends an item that shows `shown` and stands for `name`, the name the screens, preferences
// and records know (a printer's pop-up name, an instrument's device name).
void AddNamedItem(QComboBox* popup, const std::string& name, const QString& shown);
// The name the selected item stands for (its text when it was added without one); empty without
// a selection.
std::string SelectedName(const QComboBox* popup);
// A printer's pop-up name as the operator reads it: the model and, spaced from it, its queue in
// parentheses ("MIRAL QM04(Simulated QM04)" shows as "MIRAL QM04 (Simulated QM04)").
QString ShownPrinterName(std::string_view name);
// Replaces the items with the texts of an array.
void FillPopup(QComboBox* popup, const Value& items);
// Appends the qualities of the list (GetQualityPopupArray) that have a calibration index
// for the printer (or model), paper and black ink.
void AddCalibratedQualities(QComboBox* popup, const Value& qualities, std::string_view printer,
                            std::string_view paper, int ink);
// Enables the items whose text `fits` accepts and disables the others (the paper
// sources that do not suit the paper). When the selected item is disabled, the first
// enabled one is selected and its index answered; nothing otherwise.
std::optional<int> EnableFittingItems(QComboBox* popup,
                                      const std::function<bool(const QString&)>& fits);

// The printer change the manual and configuration screens both follow ("PrinterUpdateNotification"
// with a pop-up index): the index is selected when the pop-up has it, `refresh` updates the
// screen, the printer-checked flag is cleared and the record list is told to select its first
// row ("ListUpdateNotification" 0).
void FollowPrinterChange(QComboBox* popup, int32_t index, const std::function<void()>& refresh);

// The critical alert of a message key (OK only), shown once the current call has returned
// (a sheet that is closing is gone by then); nothing when `context` has gone meanwhile.
void CriticalAlertLater(QObject* context, std::string key, QWidget* window);

// The critical alert of an instrument plug-in's result: what the plug-in said failed (else the
// key's message) with the detail lines of its flags under it; nothing for a result without a
// message key.
void ShowInstrumentFailure(int32_t code, QWidget* window);

} // namespace hl
