// A table cell that draws a small picture before its text (the status and apply
// columns of the record lists), and the record table that installs it.
//
// The cell's picture is the item's decoration, its text the item's display text. The picture
// keeps its aspect: it is scaled, when larger, to fit ICON_SIZE_WIDTH x ICON_SIZE_HEIGHT. Picture
// and text are centred in the row's height; a picture narrower than a status strip without a
// text (the apply mark) is centred in the cell.
// The background colour is shared by every iconed cell of the process.
#pragma once

#include <QColor>
#include <QStyledItemDelegate>
#include <QTableView>

namespace hl {

class IconedCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int MARGIN_X = 5;
    static constexpr int ICON_SIZE_WIDTH = 64;
    static constexpr int ICON_SIZE_HEIGHT = 16;
    // The text starts past the square mark each record picture begins with (the status
    // pictures are 64 x 16 with their mark in the first 16 columns), so the mark never covers it.
    static constexpr int MARGIN_STR_X = ICON_SIZE_HEIGHT + MARGIN_X;
    static constexpr int MARGIN_STR_Y = 1;

    explicit IconedCell(QObject* parent = nullptr);

    void setDrawsBackground(bool draws) { m_backDrawFlg = draws; }
    bool drawsBackground() const { return m_backDrawFlg; }
    static void setBackgroundColor(const QColor& color);
    static QColor backgroundColor();
    void setMarginX(int margin) { m_marginX = margin; }
    int currentMarginX() const { return m_marginX; }

    // Where the text goes in a cell of that frame; empty when no width remains.
    QRect textRect(const QRect& frame, bool withPicture) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // Room for the picture and the whole text as paint() draws them, so that a column fitted to
    // its cells cuts neither; the height is the plain cell's.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_marginX = 0;
    bool m_backDrawFlg = true;
};

// The record table: the paper, quality and comment columns in their font at 10
// points with wrapping, the status and apply columns drawn by iconed cells. Columns
// are named by the identifiers the record store answers for ("list_paper", ...).
class IconedTableView : public QTableView {
    Q_OBJECT
public:
    explicit IconedTableView(QWidget* parent = nullptr);

    // Installs the cells of the named columns (call once the model is set).
    void awakeFromNib(const QStringList& columnIdentifiers);
    IconedCell* iconedCellOfColumn(int column) const;

    // The width at which every column shows its texts on one line (the column fit tells it):
    // the table asks for it, so that a window with room on its screen gives it, instead of
    // wrapping the texts while the screen has room to spare.
    void setOneLineWidth(int width);
    // That width, and the titles and kRowsShown rows, so that a window with room shows them.
    QSize sizeHint() const override;
    static constexpr int kRowsShown = 5;

private:
    int m_oneLineWidth = 0;
};

} // namespace hl
