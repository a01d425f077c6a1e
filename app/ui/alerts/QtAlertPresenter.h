// Shows the alert panels of the settings library with Qt: a window-modal
// QMessageBox attached to the window when one is given (the sheet form), an
// application-modal one otherwise. The request's default button is the default
// (the first unless it names another); the answer is 1, 0 or -1 for the first,
// second or third button.
#pragma once

#include "settings/Alerts.h"

#include <QMessageBox>

namespace hl {

class QtAlertPresenter : public AlertPresenter {
public:
    std::int32_t present(const AlertRequest& request) override;

    // Builds the message box of a request (not shown); the buttons are in the
    // order of the request, with its default and Escape buttons.
    static QMessageBox* makeBox(const AlertRequest& request, QWidget* parent);
};

// Installs the Qt presenter and Qt's UI languages as the preferred languages.
void InstallQtAlertsAndLanguages();

} // namespace hl
