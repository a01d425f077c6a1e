#include "ui/controls/IconedCell.h"

#include "support/QtTestApp.h"

#include <QPainter>
#include <QStandardItemModel>
#include <algorithm>
#include <gtest/gtest.h>

namespace hl {
namespace {

TEST(IconedCell, TextStartsAfterMarginsAndPicture) {
    test::App();
    IconedCell cell;
    const QRect frame(10, 20, 100, 18);
    EXPECT_EQ(cell.textRect(frame, false), QRect(10 + 5, 21, 95, 18));
    EXPECT_EQ(cell.textRect(frame, true), QRect(10 + 5 + 21, 21, 74, 18));
    cell.setMarginX(7);
    EXPECT_EQ(cell.currentMarginX(), 7);
    EXPECT_EQ(cell.textRect(frame, true).x(), 10 + 5 + 7 + 21);
    EXPECT_TRUE(cell.textRect(QRect(0, 0, 10, 18), true).isEmpty());
}

// What a cell paints: per column of the cell, whether the mark's colour or another colour
// than the background appears in it.
struct Painted {
    std::vector<bool> mark;
    std::vector<bool> other;
};
Painted PaintCell(const QPixmap& picture, const QString& text) {
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), picture, Qt::DecorationRole);
    model.setData(model.index(0, 0), text, Qt::DisplayRole);
    QImage image(120, 18, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        option.palette.setColor(QPalette::Text, Qt::black);
        IconedCell cell;
        cell.paint(&painter, option, model.index(0, 0));
    }
    Painted out{std::vector<bool>(120), std::vector<bool>(120)};
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c == QColor(Qt::red)) {
                out.mark[x] = true;
            } else if (c != QColor(Qt::white)) {
                out.other[x] = true;
            }
        }
    }
    return out;
}

// A record picture keeps its aspect (the apply mark is square), and the text of a status cell
// (the minutes left to dry) starts past the mark instead of under it.
TEST(IconedCell, PicturesKeepTheirAspectAndNeverCoverTheText) {
    test::App();
    QPixmap square(16, 16);
    square.fill(Qt::red);
    const Painted apply = PaintCell(square, QString());
    EXPECT_EQ(std::count(apply.mark.begin(), apply.mark.end(), true), 16);

    QImage status(64, 16, QImage::Format_ARGB32);
    status.fill(Qt::transparent);
    for (int y = 1; y < 15; ++y) {
        for (int x = 1; x < 15; ++x) {
            status.setPixelColor(x, y, Qt::red);
        }
    }
    const Painted drying = PaintCell(QPixmap::fromImage(status), QStringLiteral(":29"));
    const auto lastMark = std::find(drying.mark.rbegin(), drying.mark.rend(), true);
    const auto firstText = std::find(drying.other.begin(), drying.other.end(), true);
    ASSERT_NE(lastMark, drying.mark.rend());
    ASSERT_NE(firstText, drying.other.end()) << "no text painted";
    EXPECT_GT(firstText - drying.other.begin(), drying.mark.rend() - lastMark - 1);
}

TEST(IconedCell, BackgroundColourIsShared) {
    test::App();
    IconedCell a;
    IconedCell b;
    IconedCell::setBackgroundColor(QColor(1, 2, 3));
    EXPECT_EQ(IconedCell::backgroundColor(), QColor(1, 2, 3));
    IconedCell::setBackgroundColor(Qt::white);
}

TEST(IconedTableView, StatusAndApplyColumnsGetIconedCells) {
    test::App();
    QStandardItemModel model(1, 5);
    IconedTableView table;
    table.setModel(&model);
    table.awakeFromNib({"list_paper", "list_quality", "list_apply", "list_status", "list_comment"});
    EXPECT_EQ(table.iconedCellOfColumn(0), nullptr);
    EXPECT_NE(table.itemDelegateForColumn(0), nullptr);
    EXPECT_NE(table.iconedCellOfColumn(2), nullptr);
    EXPECT_NE(table.iconedCellOfColumn(3), nullptr);
    EXPECT_NE(table.iconedCellOfColumn(2), table.iconedCellOfColumn(3));
}

} // namespace
} // namespace hl
