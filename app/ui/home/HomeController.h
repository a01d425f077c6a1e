// The home screen: the hub from which the operator chooses a task. Eight task
// buttons open the wizard, manual, configuration and remote screens in their modes;
// a help button opens the home screen's help page and a quit button asks to quit.
#pragma once

#include "ui/main/LocalizeObjects.h"
#include "ui/main/ScreenController.h"

#include <QPointer>

class QLabel;
class QPushButton;
class QWidget;

namespace hl {

class MainController;

class HomeController : public ScreenController {
public:
    explicit HomeController(MainController& main);
    ~HomeController() override;

    QWidget* view() override { return m_view; }
    void loadNib(QWidget* mainWindow) override;
    void showInit() override {}

    // The task actions: each opens one screen in one mode.
    void actChangeViewToWizardCreateClb();
    void actChangeViewToWizardContinueClb();
    void actChangeViewToWizardCreateConfirmClb();
    void actChangeViewToWizardContinueConfirmClb();
    void actChangeViewToManualCreateClb();
    void actChangeViewToManualConfirmClb();
    void actChangeViewToConfig();
    void actChangeViewToRemote();
    void helpButton();
    void quitButton();

    LocalizeObject& homeLocalize() { return m_homeLocalize; }
    QPushButton* button(std::string_view outlet) const;

    // Outlets.
    QPushButton* o_WizardCreateClbButton;
    QPushButton* o_WizardCreateConfirmClbButton;
    QPushButton* o_WizardContinueClbButton;
    QPushButton* o_WizardContinueConfirmClbButton;
    QPushButton* o_ManualContinueClbButton;
    QPushButton* o_ManualContinueConfirmClbButton;
    QPushButton* o_ConfigButton;
    QPushButton* o_RemoteButton;
    QPushButton* o_QuitButton;
    QPushButton* o_HelpButton;

private:
    MainController& o_MainController;
    LocalizeObject m_homeLocalize;
    QPointer<QWidget> m_view;
    QWidget* m_mainWindow = nullptr;
};

} // namespace hl
