// Putting localised texts onto Qt controls and menus.
//
// A control takes the text of its key in the first form it has: a title (a menu,
// an action, a button, a group box, a window), a label (QLabel) or a string value
// (a line or text editor). A control with none of these is left alone. The text is
// set even when the lookup answered the key itself, so a missing text shows its
// key.
//
// Menu items are found by their action's name, which is the QAction's object
// name: the item's key is "Menu_Action_", that name and, with a suffix, "_" and
// the suffix. An item whose key has no text keeps its title. These functions run
// on the main thread.
#pragma once

#include "settings/Localize.h"

#include <optional>
#include <string_view>

class QAction;
class QObject;
class QWidget;

namespace hl {

void SetLocalizeItem(std::string_view key, QObject* control, const Value* table,
                     const LocalizeBundle* bundle = nullptr);

// Titles one menu item from its action name; items without a name are left alone.
void SetLocalizeMenuItem(QAction* item, std::optional<std::string_view> suffix, const Value* table);

// Titles every item of a menu or menu bar, submenus included; `servicesItem` (may
// be null) takes the text of "Menu_Action__AppleService".
void SetLocalizeMenu(QWidget* menu, QAction* servicesItem, const Value* table);

} // namespace hl
