/*
 * Follows a click on the home screen to the view it opens. The home controller asks the main
 * controller for a view in a mode, and the tests read the result from the current view, the file
 * model's mode, the mode kept for that view and the window title. A screen that records its calls
 * shows the order in which it is set up, and the last test answers the alert for quitting.
 */
#include "ui/home/HomeController.h"

#include "../main/UiTestSupport.h"
#include "records/ClbFileModel.h"
#include "settings/Settings.h"
#include "ui/main/MainController.h"
#include "ui/main/ScreenController.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace hl {
namespace {

// A screen that counts what the main controller asks of it.
class CountingScreen : public ScreenController {
public:
    QWidget* view() override { return &m_view; }
    // Nothing to load: the widget is a member and exists as soon as the screen does.
    void loadNib(QWidget*) override {}
    void showInit() override { order.push_back("screen"); }
    void showListInit() override { order.push_back("list"); }
    // Calls are kept in sequence because the order is what differs between the screens.
    std::vector<std::string> order;

private:
    QWidget m_view;
};

// A button and the view index and mode its click must lead to. Several buttons share a view and
// differ only in the mode, such as the four of view 1 with modes 0 to 3.
struct ButtonCase {
    const char* outlet;
    int view;
    int mode;
};

class HomeButtonTest : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(HomeButtonTest, OpensItsViewInItsMode) {
    const ButtonCase& c = GetParam();
    test::TestApp app;
    MainController& main = *app.controller;
    main.homeController()->loadNib(main.oMainWindow());
    // Starts from home in mode 9, so that the click has to change the view.
    main.setCurrentContentViewAtIndex(kViewHome, 9);
    QPushButton* button = main.homeController()->button(c.outlet);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->text().isEmpty());
    button->click();
    EXPECT_EQ(main.indexOfCurrentContentView(), c.view);
    EXPECT_EQ(ClbFileModel::defaultClbFileModel().currentMode(), c.mode);
    // Wizard, manual and config each keep a mode of their own. For another view 9 is used, which
    // is the mode the table gives for view 4.
    const int kept = c.view == kViewWizard   ? main.currentModeOfWizardView()
                     : c.view == kViewManual ? main.currentModeOfManualView()
                     : c.view == kViewConfig ? main.currentModeOfConfigView()
                                             : 9;
    EXPECT_EQ(kept, c.mode);
    EXPECT_NE(main.currentContentView(), main.homeController()->view());
    // Back home, always with mode 9.
    main.setCurrentContentViewAtIndex(kViewHome, 9);
    EXPECT_EQ(main.currentContentView(), main.homeController()->view());
    // The file model must not stay in the mode of the view just left.
    EXPECT_EQ(ClbFileModel::defaultClbFileModel().currentMode(), 9);
}

// The view numbers follow the constants used above: 1 is the wizard, 2 manual and 3 config.
INSTANTIATE_TEST_SUITE_P(Buttons, HomeButtonTest,
                         ::testing::Values(ButtonCase{"oHomeButtonCreateWizard_New", 1, 0},
                                           ButtonCase{"oHomeButtonCreateWizard_Continue", 1, 1},
                                           ButtonCase{"oHomeButtonCheckWizard_New", 1, 2},
                                           ButtonCase{"oHomeButtonCheckWizard_Continue", 1, 3},
                                           ButtonCase{"oHomeButtonCreateManual", 2, 4},
                                           ButtonCase{"oHomeButtonCheckManual", 2, 5},
                                           ButtonCase{"oHomeButtonConfig", 3, 7},
                                           ButtonCase{"oHomeButtonRemote", 4, 9}),
                         [](const auto& info) { return std::string(info.param.outlet); });

TEST(HomeController, ScreensAreShownWithTheirTitleAndInitOrder) {
    test::TestApp app;
    MainController& main = *app.controller;
    CountingScreen wizard;
    CountingScreen config;
    main.setScreenController(kViewWizard, &wizard);
    main.setScreenController(kViewConfig, &config);
    main.homeController()->actChangeViewToWizardContinueConfirmClb();
    EXPECT_EQ(main.currentContentView(), wizard.view());
    EXPECT_EQ(wizard.order, (std::vector<std::string>{"screen", "list"}));
    // The expected title is built from the loaded string table, so the test holds in whichever
    // language that table is.
    const Value* table = GetLocalizeIniDic().get();
    const std::string mode = GetOperationModeString();
    // Two parts joined by " - ", and then the operation mode after a space, but only if there is
    // one; an empty mode must leave no trailing space.
    EXPECT_EQ(main.oMainWindow()->windowTitle().toStdString(),
              GetLocalizeStringFromDic("Main_window", table) + " - " +
                  GetLocalizeStringFromDic("Main_oButtonWizard", table) +
                  (mode.empty() ? "" : " " + mode));
    main.homeController()->actChangeViewToConfig();
    // The reverse of the wizard's order: config gets its list set up before the screen.
    EXPECT_EQ(config.order, (std::vector<std::string>{"list", "screen"}));
    EXPECT_EQ(main.currentModeOfConfigView(), 7);
    // The screens are locals declared after the app, so they are destroyed before it. Taking them
    // out keeps the main controller from holding pointers to them.
    main.setScreenController(kViewWizard, nullptr);
    main.setScreenController(kViewConfig, nullptr);
}

TEST(HomeController, QuitButtonAsksTheQuestion) {
    test::TestApp app;
    // The answer is set beforehand because the alert comes up inside quitButton(). Answer 1 leaves
    // the program running, so nothing is terminated.
    app.alerts->pressIndex(1);
    app.controller->homeController()->quitButton();
    ASSERT_EQ(app.alerts->shown().size(), 1u);
    EXPECT_EQ(app.alerts->shown()[0].title, test::TitleOf("Alert_exit"));
    EXPECT_EQ(app.terminated, 0);
}

} // namespace
} // namespace hl
