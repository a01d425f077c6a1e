// The panels that every screen shares, built once on the main window: the
// preferences, comment (two forms), name, apply, import error, accuracy, cleaning
// progress and processing sheets, and the about and splash windows. Sheets are
// window-modal dialogs on the main window. Their fixed texts are set through
// MainLocalize, to whose outlets every control is bound here.
#pragma once

#include <QDialog>
#include <QPointer>

class QButtonGroup;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QWidget;

namespace hl {

class AccuracyView;
class MainLocalize;
class MaxTextField;
class StepperEditView;

struct SharedSheets {
    // Builds every panel with `window` as parent and binds the controls to `texts`.
    SharedSheets(QWidget* window, MainLocalize& texts);

    QDialog* oPanelPreferences;
    QButtonGroup* oPrfRadio; // id 0 Celsius, 1 Fahrenheit
    QRadioButton* oPrfRadioC;
    QRadioButton* oPrfRadioF;
    StepperEditView* oViewDrytime;
    MaxTextField* oPrfTextMinute; // the drying-time stepper's field
    QPushButton* oPrfButtonReset;
    QPushButton* oPrfButtonCancel;
    QPushButton* oPrfButtonOk;

    QDialog* oPanelComment;
    MaxTextField* oComTextComment;
    QLabel* oComTextRoom; // the bytes the comment has left, as it is typed
    QPushButton* oComButtonCancel;
    QPushButton* oComButtonOk;
    QDialog* oPanelComment2;
    MaxTextField* oComTextComment2;
    QLabel* oComTextRoom2;
    QPushButton* oComButtonOk2;
    QPushButton* oComButtonCancel2;

    QDialog* oPanelName;
    MaxTextField* oMesTextName;
    QPushButton* oMesButtonOk;
    QPushButton* oMesButtonCancel;

    QDialog* oPanelApply;
    QLabel* oAppTextPaper;
    QLabel* oAppTextInk;
    QLabel* oAppTextQuality;
    QLabel* oAppTextMicroweeb;
    QLabel* oAppTextSuper;
    QLabel* oAppTextBoth;
    QPushButton* oAppButtonOk;

    QDialog* oPanelError;
    QLabel* oErrTextFile;
    QLabel* oErrTextPrinter;
    QLabel* oErrTextSerial;
    QLabel* oErrTextInkSet;
    QLabel* oErrTextComment;
    QPushButton* oErrButtonOk;

    QDialog* oPanelAccuracy;
    AccuracyView* oAccuracyView;
    QLabel* oTextConfirmResult;
    QPushButton* oAccuracyButtonOK;

    QDialog* oPanelProgress;
    QLabel* oImageProgress;
    QLabel* oPrgLabelWait;
    QPushButton* oPrgButtonCancel;

    QDialog* oPanelProcessing;
    QLabel* oPrcLabelProcessing;
    QProgressBar* oProgressBar;
    QPushButton* oPrcButtonCancel;

    QWidget* oWindowAbout;
    QPushButton* oAboutButtonClose;
    QWidget* oWindowSplash;
};

} // namespace hl
