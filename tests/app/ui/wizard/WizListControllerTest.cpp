/*
 * Drives the wizard's record list through its handler and model calls rather than mouse events.
 * Sort state is read back from the main controller and the header's arrow together, so the two
 * must agree. Row content is checked against the Next button, which depends on it.
 */
#include "ui/wizard/WizListController.h"

#include "WizardTestSupport.h"

#include <QHeaderView>
#include <QPushButton>
#include <gtest/gtest.h>

namespace hl {
namespace {

using WizListControllerTest = test::WizardTest;

TEST_F(WizListControllerTest, HeaderClicksSortBothWaysOnlyWhileUnlocked) {
    setOperationMode("U");
    launch(1);
    choosePrinter("MIRAL QM04 Printer");
    WizListController& list = wizard->list();
    QHeaderView* header = list.table()->horizontalHeader();
    ASSERT_EQ(app->controller->getSortKindMain(), "list_paper");
    ASSERT_TRUE(app->controller->getSortModeMain());
    // Column 0 already holds the sort, so a click only flips the direction: true (ascending) to
    // false (descending), and back on the second click.
    list.tableViewDidClickTableColumn(0);
    EXPECT_FALSE(app->controller->getSortModeMain());
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    list.tableViewDidClickTableColumn(0);
    EXPECT_TRUE(app->controller->getSortModeMain());
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    list.tableViewDidClickTableColumn(3);
    EXPECT_EQ(app->controller->getSortKindMain(), "list_status");
    EXPECT_EQ(header->sortIndicatorSection(), 3);
    // Locked (steps 1 to 7): no sorting.
    list.setListProperty(false);
    // The handler is called directly, so a disabled table alone would not stop it; an accepted
    // click would move the kind off "list_status".
    list.tableViewDidClickTableColumn(0);
    EXPECT_EQ(app->controller->getSortKindMain(), "list_status");
    EXPECT_FALSE(list.table()->isEnabled());
}

TEST_F(WizListControllerTest, ModeZeroShowsTheNewRowAndModeOneNoRowWithoutRecords) {
    setOperationMode("U");
    launch(0);
    choosePrinter("MIRAL QM04 Printer");
    WizListController& list = wizard->list();
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.data(list.index(0, 0), Qt::DisplayRole).toString().toStdString(),
              test::Text("List_newAdd"));
    // The new row has no record behind it, so its status cell is empty.
    EXPECT_FALSE(list.data(list.index(0, 3), Qt::DisplayRole).isValid());
    EXPECT_TRUE(wizard->oWizButtonNext->isEnabled());
    enter(1);
    choosePrinter("MIRAL QM04 Printer");
    EXPECT_EQ(list.rowCount(), 0);
    // With no rows there is no status to report: -1, and Next stays disabled.
    EXPECT_EQ(list.getListSelectedStatus(), -1);
    EXPECT_FALSE(wizard->oWizButtonNext->isEnabled());
}

} // namespace
} // namespace hl
