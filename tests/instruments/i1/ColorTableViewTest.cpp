/*
 * Checks how ColorTableView places chart patches in its grid, which selection moves it allows and
 * which input it refuses. The fixture builds a view of 3 lines with 4 patches each and keeps the
 * patch states and Lab values beside it. Tests edit those vectors and call apply() to hand both to
 * the view, which does not see an edit before that. Patch indices run line by line, so the lines
 * begin at 0, 4 and 8.
 */
#include "instruments/i1/ColorTableView.h"

#include "support/QtTestApp.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

using namespace hl;
using namespace hl::instr;

class ColorTableViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first because Qt needs an application object before a widget is created.
        test::App();
        view = ColorTableView::create(HL_PICTURES_DIR "/warning.xpm", HL_PICTURES_DIR "/error.xpm");
        ASSERT_NE(view, nullptr);
        shape(3, 4);
    }
    void shape(int lines, int perLine) {
        // The sheet carries its numbers as text, with the line count under nRow and the patches
        // per line under nLine: shape(3, 4) gives "12", "3" and "4".
        Value sheet = Value::dictionary();
        sheet["nPatch"] = std::to_string(lines * perLine);
        sheet["nRow"] = std::to_string(lines);
        sheet["nLine"] = std::to_string(perLine);
        view->initWithSheetDic(sheet);
        states.assign(static_cast<std::size_t>(lines * perLine), kPatchOpen);
        // Three values per patch, so 12 states go with 36 doubles; setLab() is given the number of
        // patches, not of doubles.
        lab.assign(states.size() * 3, 50.0);
    }
    void apply() {
        ASSERT_TRUE(view->setLab(lab.data(), states.data(), static_cast<int>(states.size())));
    }
    bool allowed(Move m) const { return view->getSelectPointCursorState(m); }

    std::unique_ptr<ColorTableView> view;
    std::vector<int32_t> states;
    std::vector<double> lab;
};

TEST_F(ColorTableViewTest, GridIndicesRunFromTheRightHandColumn) {
    // Columns and rows count from 1, and the column is reversed: column 1 of 3 is the third line,
    // so row 4 there is 2 * 4 + 3 = 11.
    EXPECT_EQ(ColorTableView::patchIndex(3, 1, 3, 4), 0);
    EXPECT_EQ(ColorTableView::patchIndex(1, 4, 3, 4), 11);
    EXPECT_EQ(ColorTableView::patchIndex(2, -1, 3, 4), 4); // a whole column: its first patch
    // The first line (letter "A") is the right-most column; patch 1 sits at the bottom.
    EXPECT_GT(view->cellRect(3, 1).x(), view->cellRect(1, 1).x());
    // Qt's y grows downwards, so the larger y of row 1 puts it below row 4.
    EXPECT_GT(view->cellRect(3, 1).y(), view->cellRect(3, 4).y());
    EXPECT_EQ(view->getSelectPoint(), 0);
    EXPECT_EQ(view->getCurrentLineNo(), 0);
    EXPECT_FALSE(view->isSpotMode());
    // Cells 13/12 as wide as high.
    const double ch = (view->height() - 30) / 4.0;
    // Both directions keep 30 pixels outside the cells. A height of 510 gives cells 120 high and
    // 130 wide, hence a width of 3 * 130 + 30 = 420.
    EXPECT_EQ(view->width(), static_cast<int>(13.0 * ch / 12.0 * 3 + 30.0));
}

TEST_F(ColorTableViewTest, LineModeMovesAfterAMeasuredLine) {
    for (int i = 0; i < 4; ++i) {
        states[static_cast<std::size_t>(i)] = kPatchMeasured;
    }
    states[4] = kPatchNext;
    apply();
    // Lines run from right to left, so Left leads to the next line, which opens once the current
    // one is measured.
    EXPECT_TRUE(allowed(Move::Left));
    EXPECT_FALSE(allowed(Move::Right));
    EXPECT_FALSE(allowed(Move::Up));
    EXPECT_FALSE(allowed(Move::Down));
    // On the second line the first is behind, the third not begun.
    ASSERT_TRUE(view->nextSelect());
    EXPECT_TRUE(allowed(Move::Right));
    EXPECT_FALSE(allowed(Move::Left));
}

TEST_F(ColorTableViewTest, AFailedSpotBlocksEveryMove) {
    for (int i = 0; i < 4; ++i) {
        states[static_cast<std::size_t>(i)] = kPatchMeasured;
    }
    // The other two lines are fully measured, so only this patch can be what blocks the moves.
    states[5] = kPatchMissing;
    for (int i = 8; i < 12; ++i) {
        states[static_cast<std::size_t>(i)] = kPatchMeasured;
    }
    states[4] = kPatchMeasured;
    states[6] = kPatchSkipped;
    states[7] = kPatchSkipped;
    apply();
    // Done before spot mode is set, since there a step would move by one patch instead of one
    // line.
    ASSERT_TRUE(view->nextSelect()); // the second line
    view->setSpotScan(true);
    EXPECT_EQ(view->getSelectPoint(), 5); // the first missing patch
    for (Move m : {Move::Up, Move::Down, Move::Left, Move::Right}) {
        EXPECT_FALSE(allowed(m)) << static_cast<int>(m);
    }
    EXPECT_FALSE(view->getSelectPointMouseState(0));
    EXPECT_FALSE(view->getSelectPointMouseState(1));
    // Measured again, the moves come back.
    states[5] = kPatchMeasured;
    apply();
    EXPECT_TRUE(allowed(Move::Down));
    EXPECT_TRUE(view->getSelectPointMouseState(1));
}

TEST_F(ColorTableViewTest, SpotScanStartsOnTheMissingPatch) {
    states[2] = kPatchMissing;
    apply();
    view->setSpotScan(true);
    // Rows count from 1, so patch 2 is row 3. Line mode has no selected row and gives -1.
    EXPECT_EQ(view->selectedRow(), 3);
    view->setSpotScan(false);
    EXPECT_EQ(view->selectedRow(), -1);
    states[2] = kPatchOpen;
    apply();
    view->setSpotScan(true);
    EXPECT_EQ(view->selectedRow(), 1);
}

TEST_F(ColorTableViewTest, NextSelectStopsAtTheLastPatch) {
    view->setSpotScan(true);
    for (int i = 0; i < 11; ++i) {
        ASSERT_TRUE(view->nextSelect()) << i;
    }
    EXPECT_EQ(view->getSelectPoint(), 11);
    EXPECT_FALSE(view->nextSelect());
    EXPECT_EQ(view->getSelectPoint(), 11);
}

TEST_F(ColorTableViewTest, TheDemonstrationKeyGivesOneReadingPerPress) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier, "m");
    QCoreApplication::sendEvent(view.get(), &press);
    EXPECT_TRUE(view->getIsKeyDownForDemoMode());
    // Asking clears the flag, so one press cannot be taken for two readings.
    EXPECT_FALSE(view->getIsKeyDownForDemoMode());
}

TEST_F(ColorTableViewTest, MouseJumpsOnlyBehindMeasuredPatches) {
    for (int i = 0; i < 4; ++i) {
        states[static_cast<std::size_t>(i)] = kPatchMeasured;
    }
    apply();
    EXPECT_TRUE(view->getSelectPointMouseState(4));
    // Patch 8 begins the third line, and the second line before it is not measured yet.
    EXPECT_FALSE(view->getSelectPointMouseState(8));
    // The click lands on patch 5, yet line mode selects patch 4, the first of that line.
    const QPointF at = view->cellRect(2, 2).center(); // line 2 in line mode
    QMouseEvent click(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &click);
    EXPECT_EQ(view->getSelectPoint(), 4);
    EXPECT_EQ(view->selectedRow(), -1);
}

TEST_F(ColorTableViewTest, TooManyValuesAreRefused) {
    // One patch more than the grid's 12. The whole call is refused, so even patch 0 keeps its old
    // state.
    std::vector<double> big(13 * 3, 1.0);
    std::vector<int32_t> bigStates(13, 1);
    EXPECT_FALSE(view->setLab(big.data(), bigStates.data(), 13));
    EXPECT_EQ(view->state(0), kPatchOpen);
    std::vector<float> prints(13 * 3, 1.0f);
    EXPECT_FALSE(view->setPrintLab(prints.data(), 13));
    // Drawing does not fail on any state.
    states = {0, 1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0};
    apply();
    // Renders the widget into a pixmap, which runs the paint code without showing a window.
    view->grab();
}

} // namespace
