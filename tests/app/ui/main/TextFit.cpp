/*
 * Measures the widgets of a shown window and describes, one string per finding, each text found
 * cut off. CutTexts runs the title, label, button, table and scroll area checks, which all append
 * to one vector; an empty result means that they found nothing. The checks compare the room a text
 * needs, as told by fonts and styles, with the room the widget has, and labels and buttons that
 * fit are then scrolled to and tested for being clipped by their parents. Two further entry points
 * look for tables wider than their columns and for buttons outside the window or screen. The
 * window must be visible, as a null or hidden one gives an empty result.
 */
#include "TextFit.h"

#include "ui/controls/IconedCell.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QToolButton>

namespace hl::test {
namespace {

// Shown in `window` itself; a sheet or dialog over it is a window of its own, checked as such.
bool Shown(const QWidget* w, const QWidget* window) {
    return w->window() == window && w->isVisibleTo(window) && w->isVisible() && w->width() > 0 &&
           w->height() > 0;
}

// The class name, followed by the object name or, when that is empty, by the parent's: an unnamed
// label in a widget named "side" reads "QLabel in side".
std::string Name(const QWidget* w) {
    std::string name = w->metaObject()->className();
    if (!w->objectName().isEmpty()) {
        name += " " + w->objectName().toStdString();
    } else if (w->parentWidget() && !w->parentWidget()->objectName().isEmpty()) {
        name += " in " + w->parentWidget()->objectName().toStdString();
    }
    return name;
}

// Need comes before room, so a text of 80 px in a 64 px button ends in "width 80 px in 64".
std::string Finding(const QWidget* w, const QString& text, const char* what, int need, int room) {
    return Name(w) + " \"" + text.toStdString() + "\": " + what + " " + std::to_string(need) +
           " px in " + std::to_string(room);
}

// The part of `w` its parents leave in view, in `window`'s coordinates.
QRect PartInView(const QWidget* w, const QWidget* window) {
    QRect part = w->rect();
    // Each step moves the rectangle into the parent's coordinates and cuts it to the parent's
    // area. A widget 30 px wide at x = 90 in a parent 100 px wide keeps 10 px. Once nothing is
    // left, it stays empty through the remaining parents.
    for (const QWidget* p = w; p != window && p->parentWidget() != nullptr; p = p->parentWidget()) {
        part.translate(p->pos());
        part &= p->parentWidget()->rect();
    }
    return part;
}

// A widget inside a scroll area scrolled to, as the operator would, so that what it can show
// is judged, not where it was left.
void ScrollTo(QWidget* w, const QWidget* window) {
    for (QWidget* p = w->parentWidget(); p != nullptr && p != window; p = p->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(p)) {
            // Only the nearest scroll area is moved; one around it stays as it is.
            area->ensureWidgetVisible(w, 0, 0);
            return;
        }
    }
}

QRect WholeIn(const QWidget* w, const QWidget* window) {
    // Not clipped by parents, and in the window's coordinates like the result of PartInView, so
    // the two can be compared directly.
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

void CheckInView(QWidget* w, const QWidget* window, const QString& text,
                 std::vector<std::string>& found) {
    // Scrolling moves the widget, so both rectangles are taken after it.
    ScrollTo(w, window);
    const QRect whole = WholeIn(w, window);
    const QRect part = PartInView(w, window);
    if (part != whole) {
        found.push_back(Finding(w, text, "in view", part.width(), whole.width()) + " x " +
                        std::to_string(part.height()) + " of " + std::to_string(whole.height()));
    }
}

void CheckLabels(QWidget* window, std::vector<std::string>& found) {
    for (QLabel* l : window->findChildren<QLabel*>()) {
        // Labels that show a picture have no text to measure.
        if (!Shown(l, window) || l->text().isEmpty() || !l->pixmap().isNull()) {
            continue;
        }
        // A wrapping label is asked how tall it must be at its present width, so only its height
        // can fall short; any other label needs its full size hint both ways.
        const QSize need =
            l->wordWrap() ? QSize(l->width(), l->heightForWidth(l->width())) : l->sizeHint();
        if (need.width() > l->width()) {
            found.push_back(Finding(l, l->text(), "width", need.width(), l->width()));
        } else if (need.height() > l->height()) {
            found.push_back(Finding(l, l->text(), "height", need.height(), l->height()));
        } else {
            CheckInView(l, window, l->text(), found);
        }
    }
}

void CheckButtons(QWidget* window, std::vector<std::string>& found) {
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!Shown(b, window) || b->text().isEmpty()) {
            continue;
        }
        // With TextShowMnemonic the shortcut's ampersand is not measured: "&Print" is as wide as
        // "Print".
        const int textWidth = b->fontMetrics().size(Qt::TextShowMnemonic, b->text()).width();
        // An icon 16 px wide adds 20 px to the need.
        const int iconWidth = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        // The whole width is the room for button kinds not told apart below.
        int room = b->width();
        int need = textWidth + iconWidth;
        // The style works out the contents area from this option, so it has to carry the same icon
        // and features as the button itself; a flat or default button may get other margins.
        QStyleOptionButton option;
        option.initFrom(b);
        option.text = b->text();
        option.icon = b->icon();
        option.iconSize = b->iconSize();
        if (auto* push = qobject_cast<QPushButton*>(b)) {
            if (push->isFlat()) {
                option.features |= QStyleOptionButton::Flat;
            }
            if (push->autoDefault() || push->isDefault()) {
                option.features |= QStyleOptionButton::AutoDefaultButton;
            }
            if (push->menu() != nullptr) {
                // The menu arrow shares the contents area with the text, so it counts towards the
                // need.
                need += b->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, b);
            }
            room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b).width();
        } else if (qobject_cast<QCheckBox*>(b) != nullptr) {
            room = b->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, b).width();
        } else if (qobject_cast<QRadioButton*>(b) != nullptr) {
            room = b->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, b).width();
        } else if (auto* tool = qobject_cast<QToolButton*>(b)) {
            // The text is not drawn in this style, so neither its width nor the button's place is
            // checked.
            if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly) {
                continue;
            }
            // The hint already covers icon, text and frame, so it replaces the sum above and is
            // held against the full width.
            need = tool->sizeHint().width();
        }
        if (need > room) {
            found.push_back(Finding(b, b->text(), "width", need, room));
        } else {
            CheckInView(b, window, b->text(), found);
        }
    }
}

void CheckHeaders(QHeaderView* h, std::vector<std::string>& found) {
    const QAbstractItemModel* model = h->model();
    if (model == nullptr) {
        return;
    }
    const bool across = h->orientation() == Qt::Horizontal;
    // Sections run along the header, so the length that matters is the width of a horizontal
    // header and the height of a vertical one.
    const int viewportLength = across ? h->viewport()->width() : h->viewport()->height();
    // The index is the logical one, which the size, text, hidden state and position calls all
    // take, so moved columns are still matched with their own texts.
    for (int section = 0; section < h->count(); ++section) {
        const int size = h->sectionSize(section);
        const QString text = model->headerData(section, h->orientation()).toString();
        if (h->isSectionHidden(section) || size == 0 || text.isEmpty()) {
            continue;
        }
        QStyleOptionHeader option;
        option.initFrom(h);
        option.section = section;
        option.text = text;
        option.orientation = h->orientation();
        option.fontMetrics = h->fontMetrics();
        // The style derives the size from the option's text and font, with its own margins added.
        const QSize need =
            h->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), h);
        // Relative to the viewport, hence negative for a section scrolled off at the start. A
        // section of 50 px at 280 in a viewport of 300 px ends at 330 and is reported.
        const int start = h->sectionViewportPosition(section);
        if ((across ? need.width() : need.height()) > size) {
            found.push_back(
                Finding(h, text, "section", across ? need.width() : need.height(), size));
        } else if (across && need.height() > h->height()) {
            found.push_back(Finding(h, text, "section height", need.height(), h->height()));
        } else if (start < 0 || start + size > viewportLength) {
            found.push_back(Finding(h, text, "section in view", start + size, viewportLength));
        }
    }
}

void CheckTable(QTableView* t, std::vector<std::string>& found) {
    // Visible only when the columns do not fit, so some of them are out of sight.
    if (t->horizontalScrollBar()->isVisible()) {
        found.push_back(Name(t) + ": shows a horizontal scroll bar (" +
                        std::to_string(t->horizontalHeader()->length()) + " px of columns in " +
                        std::to_string(t->viewport()->width()) + ")");
    }
    if (t->horizontalHeader()->isVisible()) {
        CheckHeaders(t->horizontalHeader(), found);
    }
    const QAbstractItemModel* model = t->model();
    if (model == nullptr) {
        return;
    }
    const QRect viewport = t->viewport()->rect();
    for (int row = 0; row < model->rowCount(t->rootIndex()); ++row) {
        for (int column = 0; column < model->columnCount(t->rootIndex()); ++column) {
            const QModelIndex index = model->index(row, column, t->rootIndex());
            const QString text = index.data(Qt::DisplayRole).toString();
            // In viewport coordinates, and empty for a cell that has no area on view.
            const QRect cell = t->visualRect(index);
            // Rows below the view are scrolled to, as lists are.
            if (text.isEmpty() || cell.isEmpty() || t->isRowHidden(row) ||
                t->isColumnHidden(column) || cell.top() >= viewport.bottom()) {
                continue;
            }
            const std::string where =
                " (row " + std::to_string(row) + ", column " + std::to_string(column) + ")";
            if (cell.right() > viewport.right()) {
                found.push_back(Finding(t, text, "cell in view", cell.right(), viewport.right()) +
                                where);
                // One finding per cell is enough: a cell cut by the view's edge is not measured as
                // well.
                continue;
            }
            // Delegates can differ by row and column, so each cell is measured by the one that
            // draws it.
            QAbstractItemDelegate* delegate = t->itemDelegateForIndex(index);
            if (auto* iconed = qobject_cast<IconedCell*>(delegate)) {
                // The cell draws its text in the application's font at 10 points past its picture.
                const QVariant decoration = index.data(Qt::DecorationRole);
                const bool picture =
                    (decoration.canConvert<QPixmap>() && !decoration.value<QPixmap>().isNull()) ||
                    (decoration.canConvert<QIcon>() && !decoration.value<QIcon>().isNull());
                // Has to match the font IconedCell paints with; if that changes, this measurement
                // must change too.
                QFont font = QApplication::font();
                font.setPointSize(10);
                const int need = QFontMetrics(font).horizontalAdvance(text);
                // The room depends on whether the cell has a picture, since the text starts after
                // it.
                const int room = iconed->textRect(cell, picture).width();
                if (need > room) {
                    found.push_back(Finding(t, text, "cell", need, room) + where);
                }
                continue;
            }
            // Stands in for the option the view would pass when painting, so that the delegate's
            // size hint uses the table's font and icon size.
            QStyleOptionViewItem option;
            option.initFrom(t->viewport());
            option.rect = cell;
            option.font = t->font();
            option.fontMetrics = QFontMetrics(option.font);
            // A table without an icon size of its own falls back to the style's small icon size.
            option.decorationSize = t->iconSize().isValid()
                                        ? t->iconSize()
                                        : QSize(t->style()->pixelMetric(QStyle::PM_SmallIconSize),
                                                t->style()->pixelMetric(QStyle::PM_SmallIconSize));
            const QSize need = delegate->sizeHint(option, index);
            if (need.width() > cell.width()) {
                found.push_back(Finding(t, text, "cell", need.width(), cell.width()) + where);
            } else if (need.height() > cell.height()) {
                found.push_back(Finding(t, text, "cell height", need.height(), cell.height()) +
                                where);
            }
        }
    }
}

// A content area that scrolls sideways cuts its content at the side.
void CheckScrollArea(QScrollArea* a, std::vector<std::string>& found) {
    if (a->horizontalScrollBar()->isVisible()) {
        found.push_back(Name(a) + ": shows a horizontal scroll bar (" +
                        std::to_string(a->widget() ? a->widget()->width() : 0) + " px in " +
                        std::to_string(a->viewport()->width()) + ")");
    }
}

void CheckTitle(QWidget* window, std::vector<std::string>& found) {
    const QString title = window->windowTitle();
    // An embedded widget has no title bar, even if a title is set on it.
    if (!window->isWindow() || title.isEmpty()) {
        return;
    }
    QFont font = QApplication::font();
    font.setBold(true);
    // Measured in bold, with kTitleBarRoom added for what the title bar holds besides the text.
    const int need = QFontMetrics(font).horizontalAdvance(title) + kTitleBarRoom;
    const int room = window->frameGeometry().width();
    if (need > room) {
        found.push_back(Finding(window, title, "title", need, room));
    }
}

} // namespace

std::vector<std::string> CutTexts(QWidget* window) {
    std::vector<std::string> found;
    // Layout and visibility are only meaningful for a shown window, so a test has to show it
    // before calling this.
    if (window == nullptr || !window->isVisible()) {
        return found;
    }
    CheckTitle(window, found);
    CheckLabels(window, found);
    CheckButtons(window, found);
    for (QTableView* t : window->findChildren<QTableView*>()) {
        if (Shown(t, window)) {
            CheckTable(t, found);
        }
    }
    for (QScrollArea* a : window->findChildren<QScrollArea*>()) {
        if (Shown(a, window)) {
            CheckScrollArea(a, found);
        }
    }
    return found;
}

std::vector<std::string> TablesWithRoomAfterTheirColumns(QWidget* window) {
    std::vector<std::string> found;
    if (window == nullptr || !window->isVisible()) {
        return found;
    }
    for (QTableView* t : window->findChildren<QTableView*>()) {
        QHeaderView* header = t->horizontalHeader();
        // With no columns the length is 0, which would report every empty table.
        if (!Shown(t, window) || header->count() == 0) {
            continue;
        }
        // The columns' right edge in the view (scrolled sideways by the header's offset).
        const int end = header->length() - header->offset();
        const int room = t->viewport()->width();
        if (end < room) {
            found.push_back(Name(t) + ": its columns end at " + std::to_string(end) + " px of " +
                            std::to_string(room) + " px");
        }
    }
    return found;
}

std::vector<std::string> ButtonsOutOfView(QWidget* window) {
    std::vector<std::string> found;
    if (window == nullptr || !window->isVisible()) {
        return found;
    }
    QScreen* screen = window->screen();
    // Without a screen the area is empty and contains nothing, so every shown button is reported.
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect();
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!Shown(b, window)) {
            continue;
        }
        // Has to come before the positions are read, as scrolling changes them.
        ScrollTo(b, window);
        const QRect whole = WholeIn(b, window);
        const QRect onScreen(b->mapToGlobal(QPoint(0, 0)), b->size());
        // Two separate conditions: a button can be whole within its window while the window itself
        // reaches past the screen's usable area.
        if (PartInView(b, window) != whole || !area.contains(onScreen)) {
            found.push_back(Name(b) + " \"" + b->text().toStdString() + "\" at " +
                            std::to_string(onScreen.x()) + "," + std::to_string(onScreen.y()) +
                            " " + std::to_string(onScreen.width()) + "x" +
                            std::to_string(onScreen.height()) + " on " +
                            std::to_string(area.width()) + "x" + std::to_string(area.height()));
        }
    }
    return found;
}

} // namespace hl::test
