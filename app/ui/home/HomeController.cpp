/*
 * Builds the start screen and passes its clicks on. The constructor makes the buttons, binds
 * controls to m_homeLocalize under their outlet names, lays them out in two panels above a bottom
 * bar and connects the clicks; the handlers only call the main controller, which does the
 * switching. loadNib works on the controls bound by then: it adds the window to them and hands
 * over the string table.
 */
#include "ui/home/HomeController.h"

#include "settings/Settings.h"
#include "ui/common/ScreenParts.h"
#include "ui/main/MainController.h"
#include "uikit/RoundRectView.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace hl {

namespace {

constexpr int kTaskButtonWidth = 190;

// Word wrap lets a translated text of unknown length fit its column; the heading size is relative
// to the label's own font, 1.15 times as large.
QLabel* Caption(QWidget* parent, bool heading) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    if (heading) {
        QFont f = label->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.15);
        label->setFont(f);
    }
    return label;
}

// A light rounded panel holding one group of tasks.
RoundRectView_Main* Panel(QWidget* parent) {
    auto* panel = new RoundRectView_Main(parent);
    panel->setBackgroundColorIndex(3);
    panel->setHighlight(true);
    return panel;
}

} // namespace

HomeController::HomeController(MainController& main)
    : o_MainController(main), m_homeLocalize(HomeLocalize()) {
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("oHomeView"));
    const OutletBuilder make{m_homeLocalize};
    // The buttons start without a parent; adding one to a panel's grid later makes it a child of
    // that panel. The outlet name bound here is what button() finds it by.
    auto task = [&](const char* outlet) {
        auto* b = new QPushButton;
        b->setMinimumWidth(kTaskButtonWidth);
        b->setMinimumHeight(30);
        make.bind(outlet, b);
        return b;
    };
    o_WizardCreateClbButton = task("oHomeButtonCreateWizard_New");
    o_WizardContinueClbButton = task("oHomeButtonCreateWizard_Continue");
    o_WizardCreateConfirmClbButton = task("oHomeButtonCheckWizard_New");
    o_WizardContinueConfirmClbButton = task("oHomeButtonCheckWizard_Continue");
    // Named Continue, but bound to the create outlet, placed in the create column and connected to
    // the create handler.
    o_ManualContinueClbButton = task("oHomeButtonCreateManual");
    o_ManualContinueConfirmClbButton = task("oHomeButtonCheckManual");
    o_ConfigButton = task("oHomeButtonConfig");
    o_RemoteButton = task("oHomeButtonRemote");
    o_QuitButton = make.button("oHomeButtonExit");
    o_HelpButton = MakeHelpButton("oHomeButtonHelp");

    // The tasks scroll inside the screen where it is small; Help and Quit stay in view below.
    auto* screen = new QVBoxLayout(m_view);
    screen->setContentsMargins(0, 0, 0, 0);
    auto* tasks = new QWidget;
    screen->addWidget(MakeScreenContent(tasks), 1);
    auto* outer = new QVBoxLayout(tasks);
    outer->setContentsMargins(24, 20, 24, 0);
    outer->setSpacing(14);
    QLabel* explanation = Caption(tasks, false);
    make.bind("oHomeTextExplanation", explanation);
    outer->addWidget(explanation);

    // The wizard and the manual screen, each to create or to check a calibration.
    RoundRectView_Main* calibration = Panel(tasks);
    auto* grid = new QGridLayout(calibration);
    grid->setContentsMargins(18, 14, 18, 16);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    QLabel* create = Caption(calibration, true);
    QLabel* check = Caption(calibration, true);
    make.bind("oHomeTextCreate", create);
    make.bind("oHomeTextCheck", check);
    // Column 0 holds the row captions, 1 the create buttons and 2 the check buttons.
    grid->addWidget(create, 0, 1);
    grid->addWidget(check, 0, 2);
    QLabel* wizard = Caption(calibration, true);
    QLabel* manual = Caption(calibration, true);
    make.bind("oHomeTextWizard", wizard);
    make.bind("oHomeTextManual", manual);
    // Spans rows 1 and 2, because the wizard has two buttons in each column, one to start anew and
    // one to continue.
    grid->addWidget(wizard, 1, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(o_WizardCreateClbButton, 1, 1);
    grid->addWidget(o_WizardContinueClbButton, 2, 1);
    grid->addWidget(o_WizardCreateConfirmClbButton, 1, 2);
    grid->addWidget(o_WizardContinueConfirmClbButton, 2, 2);
    // Row 3 stays empty: a gap of at least 10 pixels between the wizard and the manual rows.
    grid->setRowMinimumHeight(3, 10);
    grid->addWidget(manual, 4, 0, Qt::AlignTop);
    grid->addWidget(o_ManualContinueClbButton, 4, 1);
    grid->addWidget(o_ManualContinueConfirmClbButton, 4, 2);
    // The caption column takes the spare width, so the buttons keep to the right.
    grid->setColumnStretch(0, 1);
    outer->addWidget(calibration);

    // Printer configuration and remote measurement.
    RoundRectView_Main* others = Panel(tasks);
    auto* more = new QGridLayout(others);
    more->setContentsMargins(18, 14, 18, 16);
    more->setHorizontalSpacing(16);
    more->setVerticalSpacing(8);
    QLabel* config = Caption(others, false);
    QLabel* remote = Caption(others, false);
    make.bind("oHomeTextConfig", config);
    make.bind("oHomeTextRemote", remote);
    more->addWidget(config, 0, 0);
    more->addWidget(o_ConfigButton, 0, 1);
    more->addWidget(remote, 1, 0);
    more->addWidget(o_RemoteButton, 1, 1);
    more->setColumnStretch(0, 1);
    outer->addWidget(others);

    // Takes up spare height, so the panels stay together at the top.
    outer->addStretch(1);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(24, 8, 24, 16);
    bar->addWidget(o_HelpButton);
    bar->addStretch(1);
    bar->addWidget(o_QuitButton);
    screen->addLayout(bar);

    using B = QPushButton;
    // These connections name no receiver object, so they last as long as the button does; the
    // lambdas hold this, so the buttons must not outlive the controller. The destructor deletes
    // the view for that reason too.
    QObject::connect(o_WizardCreateClbButton, &B::clicked,
                     [this] { actChangeViewToWizardCreateClb(); });
    QObject::connect(o_WizardContinueClbButton, &B::clicked,
                     [this] { actChangeViewToWizardContinueClb(); });
    QObject::connect(o_WizardCreateConfirmClbButton, &B::clicked,
                     [this] { actChangeViewToWizardCreateConfirmClb(); });
    QObject::connect(o_WizardContinueConfirmClbButton, &B::clicked,
                     [this] { actChangeViewToWizardContinueConfirmClb(); });
    QObject::connect(o_ManualContinueClbButton, &B::clicked,
                     [this] { actChangeViewToManualCreateClb(); });
    QObject::connect(o_ManualContinueConfirmClbButton, &B::clicked,
                     [this] { actChangeViewToManualConfirmClb(); });
    QObject::connect(o_ConfigButton, &B::clicked, [this] { actChangeViewToConfig(); });
    QObject::connect(o_RemoteButton, &B::clicked, [this] { actChangeViewToRemote(); });
    QObject::connect(o_HelpButton, &B::clicked, [this] { helpButton(); });
    QObject::connect(o_QuitButton, &B::clicked, [this] { quitButton(); });
}

HomeController::~HomeController() {
    // Needed because the view was created without a parent; its child widgets go with it, and
    // deleting a null pointer does nothing.
    delete m_view.data();
}

// Gives null when the outlet is bound to something other than a push button, such as the label
// under oHomeTextCreate.
QPushButton* HomeController::button(std::string_view outlet) const {
    return qobject_cast<QPushButton*>(m_homeLocalize.control(outlet));
}

void HomeController::loadNib(QWidget* mainWindow) {
    m_mainWindow = mainWindow;
    // Bound before setLocalize, so that the window is among the controls when the strings are
    // handed over.
    m_homeLocalize.bind("window", mainWindow);
    m_homeLocalize.setLocalize(GetLocalizeIniDic().get(), nullptr);
}

// The four wizard entries open the same view and differ only in the second number, 0 to 3; the
// manual ones pass 4 and 5, configuration 7 and remote 9.
void HomeController::actChangeViewToWizardCreateClb() {
    o_MainController.setCurrentContentViewAtIndex(kViewWizard, 0);
}
void HomeController::actChangeViewToWizardContinueClb() {
    o_MainController.setCurrentContentViewAtIndex(kViewWizard, 1);
}
void HomeController::actChangeViewToWizardCreateConfirmClb() {
    o_MainController.setCurrentContentViewAtIndex(kViewWizard, 2);
}
void HomeController::actChangeViewToWizardContinueConfirmClb() {
    o_MainController.setCurrentContentViewAtIndex(kViewWizard, 3);
}
void HomeController::actChangeViewToManualCreateClb() {
    o_MainController.setCurrentContentViewAtIndex(kViewManual, 4);
}
void HomeController::actChangeViewToManualConfirmClb() {
    o_MainController.setCurrentContentViewAtIndex(kViewManual, 5);
}
void HomeController::actChangeViewToConfig() {
    o_MainController.setCurrentContentViewAtIndex(kViewConfig, 7);
}
void HomeController::actChangeViewToRemote() {
    o_MainController.setCurrentContentViewAtIndex(kViewRemote, 9);
}
void HomeController::helpButton() {
    o_MainController.openTargetHelp();
}
// Leaves the exit to the main controller; nothing is closed or deleted here.
void HomeController::quitButton() {
    o_MainController.performExitAction();
}

} // namespace hl
