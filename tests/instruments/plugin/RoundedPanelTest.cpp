// The plug-ins' rounded panel draws the application's colour table: index 3, highlighted, as the
// result windows set it.
#include "instruments/plugin/RoundedPanel.h"

#include "support/QtTestApp.h"

#include <QImage>
#include <gtest/gtest.h>

namespace hl::instr {
namespace {

TEST(RoundedPanel, DrawsTheTableColourOfItsIndexWhenHighlighted) {
    test::App();
    RoundedPanel panel;
    panel.changeViewSize(QSize(40, 30));
    panel.setColorIndex(3);
    panel.setHighlight(true);
    panel.setColorIndex(4); // outside the table: nothing changes
    EXPECT_EQ(panel.colorIndex(), 3);
    EXPECT_TRUE(panel.highlight());
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    panel.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(image.pixelColor(20, 15).rgb(), RoundRectView_Main::getColorFromColorTable(3)->rgb());
}

} // namespace
} // namespace hl::instr
