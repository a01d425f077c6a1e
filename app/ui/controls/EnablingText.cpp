/*
 * Recolours the palette for active and inactive windows alike; the Disabled group is left
 * untouched, because it is where the grey is read from on the next call. A null caption is
 * ignored.
 */
#include "ui/controls/EnablingText.h"

#include <QPalette>
#include <QWidget>

namespace hl {

void SetEnabling(QWidget* caption, bool enabled) {
    if (!caption) {
        return;
    }
    QPalette palette = caption->palette();
    const QColor colour =
        enabled ? QColor(Qt::black) : palette.color(QPalette::Disabled, QPalette::WindowText);
    palette.setColor(QPalette::Active, QPalette::WindowText, colour);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, colour);
    palette.setColor(QPalette::Active, QPalette::Text, colour);
    palette.setColor(QPalette::Inactive, QPalette::Text, colour);
    caption->setPalette(palette);
}

} // namespace hl
