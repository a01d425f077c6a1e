/*
 * Looks up a text by key and writes it to whichever property the control's class offers.
 * SetLocalizeMenu walks a menu tree and hands each action to one of the two item functions, which
 * differ on a missing text: SetLocalizeItem writes the key, SetLocalizeMenuItem leaves the title
 * alone.
 */
#include "ui/alerts/LocalizeControls.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace hl {

void SetLocalizeItem(std::string_view key, QObject* control, const Value* table,
                     const LocalizeBundle* bundle) {
    if (!control) {
        return;
    }
    const QString text = QString::fromStdString(GetLocalizeStringFromDic(key, table, bundle));
    // Titles first, then labels, then string values.
    if (auto* menu = qobject_cast<QMenu*>(control)) {
        menu->setTitle(text);
    } else if (auto* action = qobject_cast<QAction*>(control)) {
        action->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        group->setTitle(text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    } else if (auto* line = qobject_cast<QLineEdit*>(control)) {
        line->setText(text);
    } else if (auto* edit = qobject_cast<QTextEdit*>(control)) {
        edit->setPlainText(text);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        plain->setPlainText(text);
    } else if (auto* widget = qobject_cast<QWidget*>(control); widget && widget->isWindow()) {
        // This branch must stay last: menus, buttons and editors are QWidgets too. A plain child
        // widget is no window and gets nothing.
        widget->setWindowTitle(text);
    }
}

void SetLocalizeMenuItem(QAction* item, std::optional<std::string_view> suffix,
                         const Value* table) {
    if (!item) {
        return;
    }
    std::string name = item->objectName().toStdString();
    if (name.empty()) {
        return;
    }
    const std::string key = MenuActionKey(name, suffix);
    const std::string text = GetLocalizeStringFromDic(key, table);
    // The lookup answers the key itself when it finds nothing, so equality means there is no text.
    if (text != key) {
        item->setText(QString::fromStdString(text));
    }
}

void SetLocalizeMenu(QWidget* menu, QAction* servicesItem, const Value* table) {
    if (!menu) {
        return;
    }
    for (QAction* item : menu->actions()) {
        // A null servicesItem matches no action, so every item then takes the normal path. The
        // matched item's own submenu is not entered.
        if (item == servicesItem) {
            SetLocalizeItem("Menu_Action__AppleService", item, table);
            continue;
        }
        SetLocalizeMenuItem(item, std::nullopt, table);
        // Runs even when the item had no name or text, so a nameless parent does not hide its
        // children.
        if (QMenu* submenu = item->menu()) {
            SetLocalizeMenu(submenu, servicesItem, table);
        }
    }
}

} // namespace hl
