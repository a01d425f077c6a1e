/*
 * Checks the grid view that shows a chart's measured patches. A sheet dictionary gives the layout,
 * and initWithSheetDic sizes the view from it. From then on cellOfPatch turns a patch index
 * counted from 0 into a column and row counted from 1, and cellRect turns those into a rectangle
 * whose y grows upwards from the bottom. setLab then supplies colours and marks for the patches of
 * that layout, so it follows the sheet.
 */
#include "instruments/plugin/ResultView.h"

#include "support/QtTestApp.h"

#include <gtest/gtest.h>

namespace {

using hl::Value;
using hl::instr::ResultView;

// The dictionary holds every number as text, and MakeChartSheet has to match that form as well as
// the values. The patch count is derived: 3 rows of 10 give "30".
Value Sheet(int direction, int needInfo, int start, int fileInfo, int rows, int line) {
    Value s = Value::dictionary();
    s["nDirection"] = std::to_string(direction);
    s["nNeedInfo"] = std::to_string(needInfo);
    s["nNeedTarget"] = "0";
    s["nStart"] = std::to_string(start);
    s["nNeedFileInfo"] = std::to_string(fileInfo);
    s["nNeedUVInfo"] = "1";
    s["nPatch"] = std::to_string(rows * line);
    s["nRow"] = std::to_string(rows);
    s["nLine"] = std::to_string(line);
    s["wPatch"] = "24";
    s["hPatch"] = "22";
    return s;
}

// Qt needs its application object before any widget is made, so App() comes first.
std::unique_ptr<ResultView> MakeView() {
    hl::test::App();
    return ResultView::create(std::filesystem::path(HL_SOURCE_DIR) /
                              "resources/instruments/pictures/warning.xpm");
}

// The plug-ins' sheets (DTP70, i1iO, i1iSis, Spectrolino) come from one maker.
TEST(ResultView, ChartSheetsOfThePlugIns) {
    using hl::instr::MakeChartSheet;
    // Fields that are not named take their defaults, which must come out as "0" in the sheet.
    EXPECT_EQ(MakeChartSheet({.direction = 1, .patches = 30, .rows = 3, .lines = 10}),
              Sheet(1, 0, 0, 0, 3, 10));
    EXPECT_EQ(MakeChartSheet({.needInfo = 1, .start = 2, .patches = 24, .rows = 4, .lines = 6}),
              Sheet(0, 1, 2, 0, 4, 6));
    EXPECT_EQ(MakeChartSheet({.needInfo = 1,
                              .start = 1,
                              .needFileInfo = 1,
                              .patches = 132,
                              .rows = 11,
                              .lines = 12}),
              Sheet(0, 1, 1, 1, 11, 12));
}

TEST(ResultView, ADtp70ChartOfThreeRowsOfTen) {
    auto view = MakeView();
    view->initWithSheetDic(Sheet(1, 0, 0, 0, 3, 10));
    // Ten columns of 24 and three rows of 22, with a margin of 10 on each side: 240 + 20 = 260 and
    // 66 + 20 = 86.
    EXPECT_EQ(view->size(), QSize(260, 86));
    EXPECT_EQ(view->bestContentSize(), QSize(320, 266));
    EXPECT_EQ(view->columns(), 10);
    EXPECT_EQ(view->rows(), 3);
    // Patch 1 top-left, patch 11 at the left of the second row (y counts upwards).
    EXPECT_EQ(view->cellOfPatch(0), (std::array<int, 2>{1, 3}));
    EXPECT_EQ(view->cellOfPatch(10), (std::array<int, 2>{1, 2}));
    EXPECT_EQ(view->cellOfPatch(29), (std::array<int, 2>{10, 1}));
    // Row 3 is the top one, so its lower edge lies above two rows and the margin: 10 + 2 * 22 =
    // 54.
    EXPECT_EQ(view->cellRect(1, 3), QRectF(10, 54, 24, 22));
    EXPECT_EQ(view->cellToPoint(1, 3), QPointF(14, 57));
}

TEST(ResultView, AFileChartStartsBottomRightWithLabels) {
    auto view = MakeView();
    view->initWithSheetDic(Sheet(0, 1, 1, 1, 11, 21));
    // Columns are the rows of the file (11), rows its line length (21).
    EXPECT_EQ(view->size(), QSize(11 * 24 + 35, 21 * 22 + 30));
    EXPECT_EQ(view->bestContentSize(), QSize(11 * 24 + 95, 21 * 22 + 240));
    // The order runs up the last column first: patch 0 is at the bottom of column 11 and patch 1
    // right above it.
    EXPECT_EQ(view->cellOfPatch(0), (std::array<int, 2>{11, 1}));
    EXPECT_EQ(view->cellOfPatch(1), (std::array<int, 2>{11, 2}));
    EXPECT_EQ(view->cellRect(1, 1), QRectF(10, 20, 24, 22));
}

TEST(ResultView, MarksAndColours) {
    auto view = MakeView();
    view->initWithSheetDic(Sheet(1, 0, 0, 0, 3, 10));
    std::vector<double> lab(30 * 3, 0.0);
    std::vector<int32_t> status(30, 1);
    for (int i = 0; i < 30; ++i) {
        lab[i * 3] = 50.0;
    }
    // Status 2 marks a patch, status 1 does not.
    status[4] = 2;
    view->setLab(lab.data(), status.data(), 30, nullptr);
    EXPECT_TRUE(view->isMarked(4));
    EXPECT_FALSE(view->isMarked(5));
    const auto grey = view->measuredColour(0);
    // L 50 with a and b at 0 is a neutral grey, so red and green must nearly agree; the tolerance
    // leaves room for the conversion.
    EXPECT_NEAR(grey[0], grey[1], 0.05);
    // A count larger than the table leaves the colours.
    std::vector<double> dark(31 * 3, 0.0);
    // The status table has only 30 entries, so the count of 31 must be refused before the tables
    // are read.
    view->setLab(dark.data(), status.data(), 31, nullptr);
    EXPECT_EQ(view->measuredColour(0), grey);
    // The marked patch's cell shows the warning picture: it differs from an unmarked cell.
    const QImage image = view->grab().toImage();
    const auto cellImage = [&](int patch) {
        const auto cell = view->cellOfPatch(patch);
        const QRectF r = view->cellRect(cell[0], cell[1]);
        // The image counts y downwards, so the cell is flipped. Patch 4 lies in row 3 at y 54,
        // which gives 86 - (54 + 22) = 10. The cut-out stays 2 points inside the cell to keep its
        // border out of the comparison.
        const int top = view->height() - static_cast<int>(r.y() + r.height());
        return image.copy(static_cast<int>(r.x()) + 2, top + 2, 20, 18);
    };
    EXPECT_NE(cellImage(4), cellImage(5));
    EXPECT_EQ(cellImage(5), cellImage(6));
}

TEST(ResultView, AMissingPictureMakesNoView) {
    hl::test::App();
    EXPECT_EQ(ResultView::create("/nonexistent/warning.xpm"), nullptr);
}

} // namespace
