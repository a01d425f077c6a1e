/*
 * Checks a rounded-rectangle widget through its static colour table and path builder, its index
 * setters and its painted pixels. Painting goes into an in-memory image cleared to transparent, so
 * alpha shows what was drawn. Tests that build a widget call test::App() first, since a QWidget
 * needs a running QApplication.
 */
#include "uikit/RoundRectView.h"

#include "support/QtTestApp.h"

#include <QImage>
#include <gtest/gtest.h>

namespace hl {
namespace {

TEST(RoundRectView, ColourTable) {
    struct Row {
        int index;
        double r, g, b;
    };
    for (const Row& row : {Row{0, 1.0, 1.0, 1.0}, Row{1, 0.457, 0.465, 0.461},
                           Row{2, 0.639, 0.655, 0.651}, Row{3, 0.859, 0.859, 0.859}}) {
        const std::optional<QColor> c = RoundRectView_Main::getColorFromColorTable(row.index);
        ASSERT_TRUE(c) << row.index;
        // QColor keeps 16-bit channels: 0.457 is stored as 29949/65535, about 8e-6 off, so an
        // exact comparison would fail.
        EXPECT_NEAR(c->redF(), row.r, 2e-5);
        EXPECT_NEAR(c->greenF(), row.g, 2e-5);
        EXPECT_NEAR(c->blueF(), row.b, 2e-5);
        EXPECT_EQ(c->alphaF(), 1.0f);
    }
    EXPECT_FALSE(RoundRectView_Main::getColorFromColorTable(4));
    EXPECT_FALSE(RoundRectView_Main::getColorFromColorTable(-1));
}

TEST(RoundRectView, IndexOutsideTheTableOrUnchangedChangesNothing) {
    test::App();
    RoundRectView_Main view;
    view.setBackgroundColorIndex(2);
    EXPECT_EQ(view.currentBackgroundColorIndex(), 2);
    const QColor before = view.backgroundColor();
    // 4 and -1 lie just past either end of the table; 2 is the index already set.
    for (int bad : {4, -1, 2}) {
        view.setBackgroundColorIndex(bad);
        EXPECT_EQ(view.currentBackgroundColorIndex(), 2);
        EXPECT_EQ(view.backgroundColor(), before);
    }
    view.setDefaultColorIndex(7);
    EXPECT_EQ(view.currentDefaultColorIndex(), 0);
    EXPECT_EQ(view.defaultColor(), QColor(Qt::white));
}

TEST(RoundRectView, DrawsTheHighlightColourInsideRoundedCorners) {
    test::App();
    RoundRectView_Main view;
    view.changeViewSize(QSize(40, 20));
    view.setBackgroundColorIndex(1);
    view.setDefaultColorIndex(3);
    view.setHighlight(true);
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Leaving out DrawWindowBackground keeps Qt from filling the cut corners with the window's
    // background.
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(image.pixelColor(20, 10).rgb(), view.backgroundColor().rgb());
    EXPECT_LT(image.pixelColor(0, 0).alpha(), 32); // the corner is cut
    view.setHighlight(false);
    view.setRoundRect(false);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(image.pixelColor(0, 0).rgb(), view.defaultColor().rgb());
}

TEST(RoundRectView, PathHasRadiusThreeCorners) {
    const QPainterPath path = RoundRectView_Main::roundRectPath(QRectF(0, 0, 30, 20));
    EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 30, 20));
    EXPECT_TRUE(path.contains(QPointF(15, 10)));
    // The corner's arc is centred on (3, 3): this point is 3.8 away, outside the radius, while (3,
    // 0.5) is 2.5 away.
    EXPECT_FALSE(path.contains(QPointF(0.3, 0.3)));
    EXPECT_TRUE(path.contains(QPointF(3, 0.5)));
}

} // namespace
} // namespace hl
