// Where a stepper field's arrows stand against its field, for the tests of the control and of
// the screens that lay it out.
#pragma once

#include "ui/controls/MaxTextField.h"
#include "ui/controls/Stepper.h"
#include "ui/controls/StepperEditView.h"

#include <QToolButton>
#include <optional>
#include <string>

namespace hl::test {

// Why the arrows do not sit at their field, or none: they stand right beside it (at most the
// layout's 2 pixels away), the upper one starts level with the field's top, the lower one ends
// level with its bottom, and the two touch.
inline std::optional<std::string> ArrowsOffTheirField(const StepperEditView& view) {
    const QRect field = view.textField()->geometry();
    const QList<QToolButton*> buttons = view.stepper()->findChildren<QToolButton*>();
    if (buttons.size() != 2) {
        return "not two arrows";
    }
    const auto area = [&](const QToolButton* b) {
        return QRect(view.stepper()->mapTo(&view, QPoint(0, 0)) + b->geometry().topLeft(),
                     b->size());
    };
    const QRect up = area(buttons[0]);
    const QRect down = area(buttons[1]);
    const std::string where = QStringLiteral(" (field %1,%2 %3x%4; up %5,%6 %7x%8; down %9,%10)")
                                  .arg(field.x()).arg(field.y()).arg(field.width())
                                  .arg(field.height()).arg(up.x()).arg(up.y()).arg(up.width())
                                  .arg(up.height()).arg(down.x()).arg(down.y())
                                  .toStdString();
    if (up.left() - field.right() - 1 > 2 || up.left() <= field.right()) {
        return "the arrows stand apart from the field" + where;
    }
    if (up.top() != field.top() || down.bottom() != field.bottom()) {
        return "the arrows are not level with the field" + where;
    }
    if (down.top() != up.bottom() + 1) {
        return "the arrows do not touch" + where;
    }
    return std::nullopt;
}

} // namespace hl::test
