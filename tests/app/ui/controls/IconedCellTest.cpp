#include "ui/controls/IconedCell.h"

#include "support/QtTestApp.h"

#include <QStandardItemModel>
#include <gtest/gtest.h>

namespace hl {
namespace {

TEST(IconedCell, TextStartsAfterMarginsAndPicture) {
    test::App();
    IconedCell cell;
    const QRect frame(10, 20, 100, 18);
    EXPECT_EQ(cell.textRect(frame, false), QRect(10 + 5, 21, 95, 18));
    EXPECT_EQ(cell.textRect(frame, true), QRect(10 + 5 + 12, 21, 83, 18));
    cell.setMarginX(7);
    EXPECT_EQ(cell.currentMarginX(), 7);
    EXPECT_EQ(cell.textRect(frame, true).x(), 10 + 5 + 7 + 12);
    EXPECT_TRUE(cell.textRect(QRect(0, 0, 10, 18), true).isEmpty());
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
