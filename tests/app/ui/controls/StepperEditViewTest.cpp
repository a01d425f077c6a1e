/*
 * Drives a number field with arrows whose upper end is 100 and whose default is 50. Text is put in
 * the field and committed with aText(), or the stepper is clicked, and the fixture counts the
 * beeps and the calls to the owner. The last test lays the view out in a shown window and measures
 * where the arrows stand.
 */
#include "ui/controls/StepperEditView.h"

#include "StepperPlacement.h"
#include "support/QtTestApp.h"
#include "ui/controls/Beep.h"
#include "ui/controls/MaxTextField.h"
#include "ui/controls/Stepper.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <gtest/gtest.h>

namespace hl {
namespace {

class StepperEditViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::App();
        SetBeepHandler([this] { ++beeps; });
        view.setup(std::nullopt, 0, 100, 50, 3, true, false, [this] { ++told; });
    }
    // The handler captures the fixture, so it must not outlive it.
    void TearDown() override { SetBeepHandler(nullptr); }

    // Declared before the view because members are built in order and a widget needs the
    // application to exist.
    QApplication& app = test::App();
    StepperEditView view;
    int beeps = 0;
    int told = 0;
};

TEST_F(StepperEditViewTest, ShowsTheDefaultAndTellsTheOwner) {
    EXPECT_EQ(view.stringValue(), "50");
    EXPECT_EQ(view.value(), 50);
    // The one call comes from setup() itself; nothing has been edited yet.
    EXPECT_EQ(told, 1);
}

TEST_F(StepperEditViewTest, CommittedValueBeyondTheRangeBecomesTheEndWithABeep) {
    view.textField()->setText("150");
    view.aText();
    EXPECT_EQ(view.value(), 100);
    EXPECT_EQ(view.stringValue(), "100");
    EXPECT_EQ(beeps, 1);
}

TEST_F(StepperEditViewTest, EmptiedFieldReturnsToTheDefaultAtTheNextClick) {
    view.textField()->setText("70");
    view.aText();
    view.textField()->clear();
    view.aText();
    EXPECT_EQ(view.stringValue(), "");
    // The click only brings the default back: 50, not 51, and not 71 from the value committed
    // before.
    view.stepper()->click(1);
    EXPECT_EQ(view.stringValue(), "50");
    EXPECT_EQ(view.value(), 50);
}

TEST_F(StepperEditViewTest, ClickAtTheEndBeeps) {
    view.setValue(100);
    view.stepper()->click(1);
    EXPECT_EQ(view.value(), 100);
    EXPECT_EQ(beeps, 1);
    view.stepper()->click(-1);
    EXPECT_EQ(view.value(), 99);
    // Still 1: the step down from 100 to 99 is silent.
    EXPECT_EQ(beeps, 1);
}

// The arrows sit at their field (at the scale factor the test runs at; QT_SCALE_FACTOR=2
// scales both alike). The picture is kept in the working folder.
TEST_F(StepperEditViewTest, ArrowsSitAtTheirField) {
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->addWidget(new QLabel(QStringLiteral("Temperature")));
    layout->addWidget(&view);
    row.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(test::ArrowsOffTheirField(view), std::nullopt);
    row.grab().save(QStringLiteral("stepper-edit-view.png"));
    // The layout made the view a child of the row, which deletes its children when it goes out of
    // scope. The view is a member of the fixture, so it has to be detached first.
    layout->removeWidget(&view);
    view.setParent(nullptr);
}

} // namespace
} // namespace hl
