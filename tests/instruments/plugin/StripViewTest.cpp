/*
 * Checks the view that guides a strip-by-strip measurement. The target dictionary gives patches
 * per line and the number of patches, and from these follow the view's size and the cells of its
 * three tables: target ID, line ID and main. The current status and the measured patches together
 * decide which line is framed. The remaining tests cover counts that are too large, the
 * demonstration key and rendering.
 */
#include "instruments/plugin/StripView.h"

#include "support/QtTestApp.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

using hl::Value;
using hl::instr::StripView;

// The view learns the number of lines only through the total: 17 patches in 10 lines are passed as
// a row length of 17 and 170 sets.
std::unique_ptr<StripView> MakeView(int perLine, int lines) {
    hl::test::App();
    const std::filesystem::path pictures =
        std::filesystem::path(HL_SOURCE_DIR) / "resources/instruments/pictures";
    auto view = StripView::create(pictures / "warning.xpm", pictures / "error.xpm");
    Value target = Value::dictionary();
    target["LGOROWLENGTH"] = perLine;
    target["NUMBER_OF_SETS"] = perLine * lines;
    view->initWithTargetDic(target);
    return view;
}

TEST(StripView, ATenLineChartOfSeventeenPatchesIs552By360) {
    auto view = MakeView(17, 10);
    EXPECT_EQ(view->size(), QSize(552, 360));
    EXPECT_EQ(view->getContentSize(), QSize(552, 360));
    // The given size changes by the difference between the content and 640 by 480: 600 - 88 = 512
    // and 500 - 120 = 380.
    EXPECT_EQ(view->bestContentSize(QSize(600, 500)),
              QSize(600, 500) + (QSize(552, 360) - QSize(640, 480)));
}

TEST(StripView, CellsStandWhereTheLayoutSays) {
    auto view = MakeView(17, 10);
    // y grows upwards; every cell is inset by one point.
    EXPECT_EQ(view->cellToRect(1, 0, StripView::Table::TargetId), QRectF(97, 289, 22, 22));
    EXPECT_EQ(view->cellToRect(23, 0, StripView::Table::TargetId), QRectF(625, 289, 22, 22));
    EXPECT_EQ(view->cellToRect(1, 1, StripView::Table::LineId), QRectF(35, 241, 22, 22));
    EXPECT_EQ(view->cellToRect(3, 10, StripView::Table::LineId), QRectF(83, 25, 22, 22));
    EXPECT_EQ(view->cellToRect(1, 1, StripView::Table::Main), QRectF(121, 241, 22, 22));
    EXPECT_EQ(view->cellToRect(17, 10, StripView::Table::Main), QRectF(505, 25, 22, 22));
    EXPECT_EQ(view->cellToPoint(1, 1), QPointF(124.5, 244));
}

TEST(StripView, TheFrameFollowsTheStatusAndTheCompleteLines) {
    auto view = MakeView(4, 5);
    std::vector<double> lab(20 * 3, 50.0);
    std::vector<int32_t> status(20, 0);
    view->setCurrentStatus(StripView::WaitingForTargetId);
    // Two values mean that no chart line is framed: -1 while the target ID is awaited, and 0 when
    // there is no frame at all.
    EXPECT_EQ(view->framedLine(), -1);
    view->setCurrentStatus(StripView::Disconnected);
    EXPECT_EQ(view->framedLine(), 0);
    view->setCurrentStatus(StripView::TargetIdAccepted);
    std::fill(status.begin(), status.begin() + 12, 1); // lines 1 to 3
    ASSERT_TRUE(view->setLab(lab.data(), status.data(), 20));
    EXPECT_EQ(view->framedLine(), 4);
    EXPECT_FALSE(view->isCurrentLineComplete());
    // Status 2 completes a line just as 1 does.
    std::fill(status.begin(), status.end(), 2);
    ASSERT_TRUE(view->setLab(lab.data(), status.data(), 20));
    EXPECT_EQ(view->framedLine(), 0); // every line complete: no frame, the last line stays
    EXPECT_TRUE(view->isCurrentLineComplete());
}

TEST(StripView, TooManyPatchesChangeNothing) {
    auto view = MakeView(4, 5);
    std::vector<double> lab(21 * 3, 50.0);
    EXPECT_FALSE(view->setTargetLab(lab.data(), 21));
    EXPECT_FALSE(view->setLab(lab.data(), nullptr, 21));
    // The buffer holds 21 triples, so 24 must be refused by the count alone, before any value is
    // read.
    EXPECT_FALSE(view->setTIDLab(lab.data(), 24));
    // Exactly 20 patches fit, and the status table may be null.
    EXPECT_TRUE(view->setLab(lab.data(), nullptr, 20));
    const auto colour = view->measuredColour(0);
    EXPECT_GT(colour[0], 0.3f); // converted from L* 50, a* 50, b* 50: a warm colour
    EXPECT_GT(colour[0], colour[2]);
}

TEST(StripView, OnlyTheMKeyIsTheDemonstrationKey) {
    auto view = MakeView(4, 5);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_N, Qt::NoModifier);
    // sendEvent delivers the key at once, so the view needs neither focus nor a running event
    // loop.
    QCoreApplication::sendEvent(view.get(), &other);
    EXPECT_FALSE(view->getIsKeyDownForDemoMode());
    QKeyEvent m(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &m);
    EXPECT_TRUE(view->getIsKeyDownForDemoMode());
    // The first query cleared the key, so one press answers true once.
    EXPECT_FALSE(view->getIsKeyDownForDemoMode()); // taken once
}

TEST(StripView, ItRendersAndRefusesAMissingPicture) {
    auto view = MakeView(17, 10);
    const QImage image = view->grab().toImage();
    EXPECT_EQ(image.size(), QSize(552, 360) * image.devicePixelRatio());
    EXPECT_EQ(StripView::create("/nonexistent/warning.xpm", "/nonexistent/error.xpm"), nullptr);
}

} // namespace
