/*
 * Draws the record table's cells and sizes its columns. IconedTableView picks a delegate for a
 * column from its identifier; the view then asks that delegate for sizeHint when fitting columns
 * and for paint when drawing. Both take picture, font and margins from the same helpers and
 * constants, so a change to one has to be carried into the other or fitted columns will cut their
 * text. The background colour lives in one static shared by the iconed cells.
 */
#include "ui/controls/IconedCell.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <algorithm>

namespace hl {

namespace {
QColor& SharedBackground() {
    static QColor color(Qt::white);
    return color;
}

// Paints the text of the wrapping columns in the view's font at 10 points.
class WrappingCell : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base class fills the option from the model first; set earlier, the size and the wrapping
    // could be overwritten.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->font.setPointSize(10);
        option->features |= QStyleOptionViewItem::WrapText;
    }
};
} // namespace

IconedCell::IconedCell(QObject* parent) : QStyledItemDelegate(parent) {}

// Nothing is repainted here: cells take the new colour the next time they are drawn.
void IconedCell::setBackgroundColor(const QColor& color) {
    SharedBackground() = color;
}

QColor IconedCell::backgroundColor() {
    return SharedBackground();
}

// For a frame at x 0 that is 100 wide, with a picture and no extra margin, the text starts at 5 +
// 0 + 21 = 26 and has 74 left. QRect::right() is the last column inside the frame, hence the + 1.
QRect IconedCell::textRect(const QRect& frame, bool withPicture) const {
    const int left = frame.x() + MARGIN_X + m_marginX + (withPicture ? MARGIN_STR_X : 0);
    const int width = frame.right() + 1 - left;
    if (width <= 0) {
        return {};
    }
    return QRect(left, frame.y() + MARGIN_STR_Y, width, frame.height());
}

namespace {
// The item's picture, null when it has none.
QPixmap PictureOf(const QModelIndex& index) {
    // A pixmap comes back in its own size, which callers scale down; an icon is asked for at the
    // cell's picture size.
    const QVariant decoration = index.data(Qt::DecorationRole);
    if (decoration.canConvert<QPixmap>()) {
        return decoration.value<QPixmap>();
    }
    if (decoration.canConvert<QIcon>()) {
        return decoration.value<QIcon>().pixmap(IconedCell::ICON_SIZE_WIDTH,
                                                IconedCell::ICON_SIZE_HEIGHT);
    }
    return {};
}

// Shared by sizeHint and paint, so that text is measured in the font it is drawn in.
QFont CellFont() {
    QFont font = QApplication::font();
    font.setPointSize(10);
    return font;
}
} // namespace

// Takes the wider of picture and text. With a 64 x 16 picture the picture needs 5 + 64 = 69; a
// text 100 wide needs 26 + 100 + 5 = 131 and decides, while one 20 wide needs 51 and leaves 69.
QSize IconedCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QPixmap picture = PictureOf(index);
    const bool withPicture = !picture.isNull();
    int width = 0;
    if (withPicture) {
        // Bounding first keeps small pictures from being enlarged: 10 x 10 stays as it is, while
        // 128 x 16 is bounded to 64 x 16 and then scaled to 64 x 8.
        const QSize size = picture.size().boundedTo(QSize(ICON_SIZE_WIDTH, ICON_SIZE_HEIGHT));
        width = MARGIN_X + picture.size().scaled(size, Qt::KeepAspectRatio).width();
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
        const int left = MARGIN_X + m_marginX + (withPicture ? MARGIN_STR_X : 0);
        width = std::max(width, left + QFontMetrics(CellFont()).horizontalAdvance(text) + MARGIN_X);
    }
    return QSize(width, QStyledItemDelegate::sizeHint(option, index).height());
}

// Paints background, picture and text in that order, each over the last. The view's painter is
// shared with other cells, so its font and pen are restored at the end.
void IconedCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                       const QModelIndex& index) const {
    const QRect frame = option.rect;
    const bool highlighted = option.state & QStyle::State_Selected;
    painter->save();
    if (m_backDrawFlg && !highlighted) {
        // The row's own background where the model gives one (a locked list's), so that the
        // cell is no box of another colour in its row.
        const QVariant rowBackground = index.data(Qt::BackgroundRole);
        painter->fillRect(frame, rowBackground.isValid()
                                     ? qvariant_cast<QBrush>(rowBackground)
                                     : QBrush(SharedBackground()));
    } else if (highlighted) {
        // The selection is filled in even when drawing the background is switched off.
        painter->fillRect(frame, option.palette.highlight());
    }
    const QVariant text = index.data(Qt::DisplayRole);
    const bool hasText = text.isValid() && !text.toString().isEmpty();
    bool withPicture = false;
    {
        const QPixmap picture = PictureOf(index);
        if (!picture.isNull()) {
            const QSize size = picture.size().boundedTo(QSize(ICON_SIZE_WIDTH, ICON_SIZE_HEIGHT));
            const QSize drawn = picture.size().scaled(size, Qt::KeepAspectRatio);
            // Centred in the row's height; a mark alone (the apply mark, narrower than a status
            // strip) is centred in the cell, a status strip keeps its mark at the left.
            const int x = !hasText && drawn.width() < ICON_SIZE_WIDTH
                              ? frame.x() + (frame.width() - drawn.width()) / 2
                              : frame.x() + MARGIN_X;
            // A picture taller than the row starts at the row's top instead of above it.
            const int y = frame.y() + std::max(0, (frame.height() - drawn.height()) / 2);
            painter->drawPixmap(QRect(QPoint(x, y), drawn), picture);
            withPicture = true;
        }
    }
    const QRect rect = textRect(frame, withPicture);
    if (text.isValid() && !rect.isEmpty()) {
        const QFont font = CellFont();
        painter->setFont(font);
        const QVariant foreground = index.data(Qt::ForegroundRole);
        // The selection's text colour wins over the model's, which might not be readable on the
        // highlight.
        painter->setPen(highlighted ? option.palette.color(QPalette::HighlightedText)
                        : foreground.isValid()
                            ? qvariant_cast<QBrush>(foreground).color()
                            : option.palette.color(QPalette::Text));
        const QString elided =
            QFontMetrics(font).elidedText(text.toString(), Qt::ElideRight, rect.width());
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, elided);
    }
    painter->restore();
}

IconedTableView::IconedTableView(QWidget* parent) : QTableView(parent) {}

// A column's position in the list is its number in the table. The view does not take ownership of
// delegates, so each gets the table as its parent and is deleted with it.
void IconedTableView::awakeFromNib(const QStringList& columnIdentifiers) {
    for (int column = 0; column < columnIdentifiers.size(); ++column) {
        const QString& id = columnIdentifiers[column];
        if (id == u"list_paper" || id == u"list_quality" || id == u"list_comment") {
            setItemDelegateForColumn(column, new WrappingCell(this));
        } else if (id == u"list_status" || id == u"list_apply") {
            setItemDelegateForColumn(column, new IconedCell(this));
        }
    }
}

// Null for a column with a wrapping cell or with no delegate of its own.
IconedCell* IconedTableView::iconedCellOfColumn(int column) const {
    return qobject_cast<IconedCell*>(itemDelegateForColumn(column));
}

void IconedTableView::setOneLineWidth(int width) {
    if (width != m_oneLineWidth) {
        m_oneLineWidth = width;
        // Makes the surrounding layout ask for sizeHint again; an unchanged width is not worth a
        // new layout.
        updateGeometry();
    }
}

QSize IconedTableView::sizeHint() const {
    const QSize base = QTableView::sizeHint();
    // isHidden() is true for a header hidden on purpose, not for one whose window has yet to be
    // shown, so the titles count before the first show.
    const int titles = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->sizeHint().height();
    const int rows = kRowsShown * verticalHeader()->defaultSectionSize();
    // The columns' one-line width once they are fitted: the columns' present widths would count
    // the room a column that fills the view was given as a need, and the list would only grow.
    return QSize(m_oneLineWidth > 0 ? m_oneLineWidth : base.width(),
                 std::max(base.height(), titles + rows + 2 * frameWidth()));
}

} // namespace hl
