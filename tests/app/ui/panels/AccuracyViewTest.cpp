/*
 * Checks where the accuracy pointer's tip lies, which colours the drawn bar has at chosen pixels,
 * and that the default view is shared between calls.
 */
#include "ui/panels/AccuracyView.h"

#include "support/QtTestApp.h"

#include <gtest/gtest.h>

namespace hl {
namespace {

TEST(AccuracyView, PointerFollowsTheFormula) {
    const QSizeF size(256, 40);
    const double m = 256.0 / 32;
    // 31 and 32 lie on either side of the red-yellow edge, and 64 starts green. With m = 8,
    // accuracy 128 gives 0.5 * 240 + 8 = 128, the middle.
    for (int acc : {0, 31, 32, 64, 128, 255}) {
        const QPointF tip = AccuracyView::pointerTip(size, acc);
        EXPECT_DOUBLE_EQ(tip.x(), acc / 256.0 * (256 - 2 * m) + m) << acc;
        EXPECT_DOUBLE_EQ(tip.y(), 20.0);
    }
    EXPECT_DOUBLE_EQ(AccuracyView::pointerTip(size, 0).x(), m);  // the left margin
    EXPECT_LT(AccuracyView::pointerTip(size, 255).x(), 256 - m); // just short of the right one
}

TEST(AccuracyView, ZonesAndPointerAreDrawn) {
    test::App();
    // W = 320: m = 10, u = 37.5; red 10-47.5, yellow 47.5-85, green 85-310.
    const QImage image = GetAccuracyImageDirectory(320, 40, 128);
    ASSERT_EQ(image.size(), QSize(320, 40));
    EXPECT_EQ(image.pixelColor(20, 35).rgb(), QColor(Qt::red).rgb());
    EXPECT_EQ(image.pixelColor(60, 35).rgb(), QColor(Qt::yellow).rgb());
    EXPECT_EQ(image.pixelColor(200, 35).rgb(), QColor(Qt::green).rgb());
    EXPECT_EQ(image.pixelColor(5, 35).alpha(), 0); // margin
    // The pointer at p = 128 / 256 * 300 + 10 = 160, base at the top, tip halfway.
    EXPECT_EQ(image.pixelColor(160, 2).rgb(), QColor(Qt::black).rgb());
    // Row 2 is above the colour zones, so beside the pointer it stays transparent.
    EXPECT_EQ(image.pixelColor(100, 2).alpha(), 0);
}

TEST(AccuracyView, DefaultViewIsMadeOnce) {
    test::App();
    AccuracyView* a = AccuracyView::defaultAccuracyView(QRect(0, 0, 100, 20));
    AccuracyView* b = AccuracyView::defaultAccuracyView(QRect(0, 0, 50, 10));
    EXPECT_EQ(a, b);
    // The second call's rectangle is ignored: the view keeps the width it was made with.
    EXPECT_EQ(a->width(), 100);
}

} // namespace
} // namespace hl
