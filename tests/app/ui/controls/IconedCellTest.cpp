#include "ui/controls/IconedCell.h"

#include "support/QtTestApp.h"

#include <QPainter>
#include <QStandardItemModel>
#include <algorithm>
#include <optional>
#include <utility>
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

// What a cell paints: per column (and per row) of the cell, whether the mark's colour or another
// colour than the background appears in it.
struct Painted {
    std::vector<bool> mark;
    std::vector<bool> other;
    std::vector<bool> markRows;
    std::vector<bool> otherRows;
};
Painted PaintCell(const QPixmap& picture, const QString& text, int height = 18) {
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), picture, Qt::DecorationRole);
    model.setData(model.index(0, 0), text, Qt::DisplayRole);
    QImage image(120, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        option.palette.setColor(QPalette::Text, Qt::black);
        IconedCell cell;
        cell.paint(&painter, option, model.index(0, 0));
    }
    Painted out{std::vector<bool>(120), std::vector<bool>(120),
                std::vector<bool>(static_cast<std::size_t>(height)),
                std::vector<bool>(static_cast<std::size_t>(height))};
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c == QColor(Qt::red)) {
                out.mark[x] = true;
                out.markRows[y] = true;
            } else if (c != QColor(Qt::white)) {
                out.other[x] = true;
                out.otherRows[y] = true;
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

// The first and last index that is set, or none.
std::optional<std::pair<long, long>> Span(const std::vector<bool>& set) {
    const auto first = std::find(set.begin(), set.end(), true);
    if (first == set.end()) {
        return std::nullopt;
    }
    const auto last = std::find(set.rbegin(), set.rend(), true);
    return std::pair<long, long>(first - set.begin(), set.rend() - last - 1);
}

// In a row taller than a picture (a wrapped paper name beside it), the status mark and its
// text sit in the row's middle; the apply mark, alone in its cell, sits in the cell's middle.
TEST(IconedCell, MarksAreCentredInTheirCells) {
    test::App();
    QPixmap square(16, 16);
    square.fill(Qt::red);
    QImage strip(64, 16, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            strip.setPixelColor(x, y, Qt::red);
        }
    }
    struct Case {
        const char* name;
        QPixmap picture;
        QString text;
        std::pair<long, long> columns; // of the mark
    };
    const QPixmap status = QPixmap::fromImage(strip);
    for (const Case& c : {Case{"apply", square, QString(), {52, 67}},
                          Case{"drying", status, QStringLiteral("29 min"), {5, 20}},
                          Case{"printed", status, QString(), {5, 20}}}) {
        SCOPED_TRACE(c.name);
        const Painted cell = PaintCell(c.picture, c.text, 40);
        EXPECT_EQ(Span(cell.mark), c.columns);
        EXPECT_EQ(Span(cell.markRows), (std::pair<long, long>(12, 27)));
        if (!c.text.isEmpty()) {
            const auto rows = Span(cell.otherRows);
            ASSERT_TRUE(rows) << "no text painted";
            // The text's middle is the row's middle, give or take its descent.
            EXPECT_NEAR((rows->first + rows->second) / 2.0, 20.0, 4.0);
        }
    }
}

// The width a cell asks for holds the mark and the whole text as paint() draws them: painted at
// that width, the cell shows what it shows in a wide column (nothing elided).
TEST(IconedCell, SizeHintHoldsTheMarkAndTheWholeText) {
    test::App();
    QPixmap mark(16, 16);
    mark.fill(Qt::red);
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), mark, Qt::DecorationRole);
    model.setData(model.index(0, 0), QStringLiteral("30 min"), Qt::DisplayRole);
    IconedCell cell;
    const int hint = cell.sizeHint(QStyleOptionViewItem(), model.index(0, 0)).width();
    const auto paint = [&](int width) {
        QImage image(200, 18, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, width, 18);
        option.palette.setColor(QPalette::Text, Qt::black);
        cell.paint(&painter, option, model.index(0, 0));
        painter.end();
        return image.copy(0, 0, hint, 18);
    };
    EXPECT_EQ(paint(hint), paint(200));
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
