/*
 * Builds the widgets of the shared sheets, the about window and the splash window in one pass of
 * the constructor and keeps pointers to those that other code fills or listens to. Sheet makes an
 * empty dialog; Bound and Row make its controls and register them with the MainLocalize object
 * under their outlet names. The constructor shows nothing and connects no button. Controls are
 * mostly created without a parent and get one when their layout joins a dialog's layout.
 */
#include "ui/main/SharedSheets.h"

#include "ui/controls/MaxTextField.h"
#include "ui/controls/StepperEditView.h"
#include "ui/main/LocalizeObjects.h"
#include "ui/panels/AccuracyView.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace hl {

namespace {

// The dialog is a child of the window, which deletes it, so the pointers kept to a sheet and its
// controls end with the window.
QDialog* Sheet(QWidget* window, const char* name) {
    auto* d = new QDialog(window);
    d->setObjectName(QLatin1String(name));
    d->setWindowModality(Qt::WindowModal);
    d->setModal(false);
    return d;
}

// Uses one string as both object name and binding key, so the two cannot drift apart. The widget
// has no parent unless one is passed in the arguments; it must be added to a layout that ends up
// in a window, or nothing deletes it.
template <class W, class... Args>
W* Bound(MainLocalize& texts, const char* outlet, Args&&... args) {
    auto* w = new W(std::forward<Args>(args)...);
    w->setObjectName(QLatin1String(outlet));
    texts.bind(outlet, w);
    return w;
}

QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    // The leading stretch takes the spare width and pushes the buttons to the right, in the order
    // given.
    row->addStretch(1);
    for (QPushButton* b : buttons) {
        row->addWidget(b);
    }
    return row;
}

// A label of the sheet (bound to its outlet) with a value field beside it.
QLabel* Row(MainLocalize& texts, QFormLayout* form, const char* outlet) {
    auto* value = new QLabel;
    // Lets the operator select a value with the mouse and copy it.
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The caption is bound for its text, while the value label stays unbound and empty until other
    // code fills it. Both get their parent when the form is added to the sheet's layout.
    form->addRow(Bound<QLabel>(texts, outlet), value);
    return value;
}

} // namespace

SharedSheets::SharedSheets(QWidget* window, MainLocalize& texts) {
    // The window itself is registered too, under the key "window"; its object name is left as it
    // is.
    texts.bind("window", window);

    // Preferences.
    oPanelPreferences = Sheet(window, "oPanelPreferences");
    {
        auto* grid = new QGridLayout(oPanelPreferences);
        grid->addWidget(Bound<QLabel>(texts, "oPrfLabelTemperature"), 0, 0);
        oPrfRadioC = Bound<QRadioButton>(texts, "oPrfRadioC");
        oPrfRadioF = Bound<QRadioButton>(texts, "oPrfRadioF");
        oPrfRadio = new QButtonGroup(oPanelPreferences);
        // The ids equal the values of MainPreferences::temperatureType, 0 for Celsius and 1 for
        // Fahrenheit, so the group's checked id can be used as the setting. Changing them would
        // swap the units.
        oPrfRadio->addButton(oPrfRadioC, 0);
        oPrfRadio->addButton(oPrfRadioF, 1);
        auto* radios = new QHBoxLayout;
        radios->addWidget(oPrfRadioC);
        radios->addWidget(oPrfRadioF);
        radios->addStretch(1);
        grid->addLayout(radios, 0, 1);
        grid->addWidget(Bound<QLabel>(texts, "oPrfLabelDrytime"), 1, 0);
        oViewDrytime = new StepperEditView;
        // This field is obtained from the stepper view, so it is not added to a layout of its own;
        // only the view is.
        oPrfTextMinute = oViewDrytime->textField();
        auto* minutes = new QHBoxLayout;
        minutes->addWidget(oViewDrytime);
        minutes->addWidget(Bound<QLabel>(texts, "oPrfLabelMinute"));
        minutes->addStretch(1);
        grid->addLayout(minutes, 1, 1);
        oPrfButtonReset = Bound<QPushButton>(texts, "oPrfButtonReset");
        oPrfButtonCancel = Bound<QPushButton>(texts, "oPrfButtonCancel");
        oPrfButtonOk = Bound<QPushButton>(texts, "oPrfButtonOk");
        oPrfButtonOk->setDefault(true);
        auto* row = ButtonRow({oPrfButtonCancel, oPrfButtonOk});
        // Index 0 lies before the stretch that ButtonRow put first, so Reset stands alone at the
        // left and Cancel and OK stay at the right.
        row->insertWidget(0, oPrfButtonReset);
        // Row 2, column 0, one row high and two columns wide: the buttons span both the caption
        // and the control column.
        grid->addLayout(row, 2, 0, 1, 2);
    }

    // The two comment sheets: the second shows the first one's label and OK texts.
    oPanelComment = Sheet(window, "oPanelComment");
    {
        auto* v = new QVBoxLayout(oPanelComment);
        v->addWidget(Bound<QLabel>(texts, "oComLabelComment"));
        v->addWidget(Bound<QLabel>(texts, "oComLabelEdit"));
        oComTextComment = new MaxTextField;
        oComTextComment->setMinimumWidth(320);
        v->addWidget(oComTextComment);
        oComTextRoom = new QLabel;
        // This label has no binding, so its object name is set by hand, as Bound would do for the
        // others.
        oComTextRoom->setObjectName(QStringLiteral("oComTextRoom"));
        v->addWidget(oComTextRoom);
        oComButtonCancel = Bound<QPushButton>(texts, "oComButtonCancel");
        oComButtonOk = Bound<QPushButton>(texts, "oComButtonOk");
        oComButtonOk->setDefault(true);
        v->addLayout(ButtonRow({oComButtonCancel, oComButtonOk}));
    }
    oPanelComment2 = Sheet(window, "oPanelComment2");
    {
        // Repeats the first comment sheet's layout with separate widgets and outlet names ending
        // in 2, so a change of layout has to be made in both blocks.
        auto* v = new QVBoxLayout(oPanelComment2);
        v->addWidget(Bound<QLabel>(texts, "oComLabelComment2"));
        v->addWidget(Bound<QLabel>(texts, "oComLabelEdit2"));
        oComTextComment2 = new MaxTextField;
        oComTextComment2->setMinimumWidth(320);
        v->addWidget(oComTextComment2);
        oComTextRoom2 = new QLabel;
        oComTextRoom2->setObjectName(QStringLiteral("oComTextRoom2"));
        v->addWidget(oComTextRoom2);
        oComButtonCancel2 = Bound<QPushButton>(texts, "oComButtonCancel2");
        oComButtonOk2 = Bound<QPushButton>(texts, "oComButtonOk2");
        oComButtonOk2->setDefault(true);
        v->addLayout(ButtonRow({oComButtonCancel2, oComButtonOk2}));
    }

    // The name sheet.
    oPanelName = Sheet(window, "oPanelName");
    {
        auto* v = new QVBoxLayout(oPanelName);
        v->addWidget(Bound<QLabel>(texts, "oMesLabelName"));
        oMesTextName = new MaxTextField;
        // Set on this field and not on the two comment fields, which take free text.
        oMesTextName->setPathOnly(true);
        oMesTextName->setMinimumWidth(320);
        v->addWidget(oMesTextName);
        oMesButtonCancel = Bound<QPushButton>(texts, "oMesButtonCancel");
        oMesButtonOk = Bound<QPushButton>(texts, "oMesButtonOk");
        oMesButtonOk->setDefault(true);
        v->addLayout(ButtonRow({oMesButtonCancel, oMesButtonOk}));
    }

    // The apply sheet: what the applied record sets in the printer driver.
    oPanelApply = Sheet(window, "oPanelApply");
    {
        auto* v = new QVBoxLayout(oPanelApply);
        v->addWidget(Bound<QLabel>(texts, "oAppLabelExplanation"));
        auto* form = new QFormLayout;
        // The order of the Row calls is the order of the lines on the sheet.
        oAppTextPaper = Row(texts, form, "oAppLabelPaper");
        oAppTextInk = Row(texts, form, "oAppLabelInk");
        oAppTextQuality = Row(texts, form, "oAppLabelQuality");
        oAppTextMicroweeb = Row(texts, form, "oAppLabelMicroweeb");
        oAppTextSuper = Row(texts, form, "oAppLabelSuper");
        oAppTextBoth = Row(texts, form, "oAppLabelBoth");
        v->addLayout(form);
        oAppButtonOk = Bound<QPushButton>(texts, "oAppButtonOk");
        oAppButtonOk->setDefault(true);
        v->addLayout(ButtonRow({oAppButtonOk}));
    }

    // The import error sheet: the record file belongs to another printer.
    oPanelError = Sheet(window, "oPanelError");
    {
        auto* v = new QVBoxLayout(oPanelError);
        auto* form = new QFormLayout;
        oErrTextFile = Row(texts, form, "oErrLabelFile");
        oErrTextPrinter = Row(texts, form, "oErrLabelPrinter");
        oErrTextSerial = Row(texts, form, "oErrLabelSerial");
        oErrTextInkSet = Row(texts, form, "oErrLabelInkSet");
        oErrTextComment = Row(texts, form, "oErrLabelComment");
        v->addLayout(form);
        oErrButtonOk = Bound<QPushButton>(texts, "oErrButtonOk");
        oErrButtonOk->setDefault(true);
        v->addLayout(ButtonRow({oErrButtonOk}));
    }

    // The accuracy sheet.
    oPanelAccuracy = Sheet(window, "oPanelAccuracy");
    {
        auto* v = new QVBoxLayout(oPanelAccuracy);
        oAccuracyView = new AccuracyView;
        // The fixed size keeps the view from stretching when a long text widens the sheet; the
        // alignment below then centres it.
        oAccuracyView->setFixedSize(256, 32);
        v->addWidget(oAccuracyView, 0, Qt::AlignHCenter);
        auto* zones = new QHBoxLayout;
        zones->addWidget(Bound<QLabel>(texts, "oAccuracyLabelConditionBad"));
        // Holds the two captions apart, "Bad" at the left edge and "Good" at the right.
        zones->addStretch(1);
        zones->addWidget(Bound<QLabel>(texts, "oAccuracyLabelConditionGood"));
        v->addLayout(zones);
        // The verdict of a confirmation, set by the screen that opens the sheet.
        oTextConfirmResult = new QLabel;
        oTextConfirmResult->setObjectName(QStringLiteral("oTextConfirmResult"));
        // A long verdict grows downwards in several lines instead of widening the sheet.
        oTextConfirmResult->setWordWrap(true);
        v->addWidget(oTextConfirmResult);
        oAccuracyButtonOK = Bound<QPushButton>(texts, "oAccuracyButtonOK");
        oAccuracyButtonOK->setDefault(true);
        v->addLayout(ButtonRow({oAccuracyButtonOK}));
    }

    // The cleaning progress sheet.
    oPanelProgress = Sheet(window, "oPanelProgress");
    {
        auto* h = new QHBoxLayout(oPanelProgress);
        oImageProgress = new QLabel;
        oImageProgress->setFixedSize(48, 48);
        // Fits a picture of another size into the square: 96 by 96 is halved, while 96 by 48 is
        // squeezed to 48 by 48, since the proportions are not kept.
        oImageProgress->setScaledContents(true);
        h->addWidget(oImageProgress);
        oPrgLabelWait = Bound<QLabel>(texts, "oPrgLabelWait");
        // Keeps the sheet from shrinking around a short text; the stretch factor 1 below also
        // gives this label the spare width.
        oPrgLabelWait->setMinimumWidth(240);
        oPrgLabelWait->setAlignment(Qt::AlignCenter);
        h->addWidget(oPrgLabelWait, 1);
        oPrgButtonCancel = Bound<QPushButton>(texts, "oPrgButtonCancel");
        h->addWidget(oPrgButtonCancel);
    }

    // The processing sheet.
    oPanelProcessing = Sheet(window, "oPanelProcessing");
    {
        auto* v = new QVBoxLayout(oPanelProcessing);
        oPrcLabelProcessing = Bound<QLabel>(texts, "oPrcLabelProcessing");
        oPrcLabelProcessing->setMinimumWidth(280);
        v->addWidget(oPrcLabelProcessing);
        oProgressBar = new QProgressBar;
        // An empty, determinate bar until a job sets its own range. A range of 0 to 0 would make
        // Qt show the moving busy indicator instead.
        oProgressBar->setRange(0, 1);
        oProgressBar->setTextVisible(false);
        v->addWidget(oProgressBar);
        oPrcButtonCancel = Bound<QPushButton>(texts, "oPrcButtonCancel");
        v->addLayout(ButtonRow({oPrcButtonCancel}));
    }

    // The about window.
    oWindowAbout = new QWidget(window, Qt::Dialog);
    // A plain QWidget with the dialog flag is a separate window but not a QDialog, so
    // QHWindow::isSheetOfThis rejects it and it never counts as a sheet.
    oWindowAbout->setObjectName(QStringLiteral("oWindowAbout"));
    {
        auto* v = new QVBoxLayout(oWindowAbout);
        auto* icon = new QLabel;
        icon->setObjectName(QStringLiteral("oAboutIcon"));
        icon->setAlignment(Qt::AlignCenter);
        v->addWidget(icon);
        auto* name = new QLabel(QStringLiteral("MIRAL HueLedger"));
        QFont f = name->font();
        f.setBold(true);
        // Scaled from the label's own font, so the name follows the desktop's text size: 10 points
        // become 14.
        f.setPointSizeF(f.pointSizeF() * 1.4);
        name->setFont(f);
        name->setAlignment(Qt::AlignCenter);
        v->addWidget(name);
        auto* version = new QLabel;
        version->setObjectName(QStringLiteral("oAboutVersion"));
        version->setAlignment(Qt::AlignCenter);
        auto* copyright = new QLabel;
        copyright->setObjectName(QStringLiteral("oAboutCopyright"));
        copyright->setAlignment(Qt::AlignCenter);
        v->addWidget(version);
        v->addWidget(copyright);
        texts.bindAbout(version, copyright);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
        // The button box creates and owns this button and Qt supplies its caption, so it is not
        // bound to an outlet text.
        oAboutButtonClose = buttons->button(QDialogButtonBox::Close);
        oAboutButtonClose->setObjectName(QStringLiteral("oAboutButtonClose"));
        v->addWidget(buttons);
    }

    // The splash window: the picture with the version and copyright over it.
    oWindowSplash = new QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint);
    oWindowSplash->setObjectName(QStringLiteral("oWindowSplash"));
    // The splash window has no parent to delete it, so the main window's destruction does. With
    // the splash as receiver, the connection disappears by itself if the splash is deleted first.
    QObject::connect(window, &QObject::destroyed, oWindowSplash, &QObject::deleteLater);
    {
        // Created before the two text labels because later siblings are stacked on top; in the
        // other order the picture would cover them. No layout manages the three, so their sizes do
        // not follow their contents by themselves.
        auto* picture = new QLabel(oWindowSplash);
        picture->setObjectName(QStringLiteral("oSplashImage"));
        auto* version = new QLabel(oWindowSplash);
        auto* copyright = new QLabel(oWindowSplash);
        for (QLabel* l : {version, copyright}) {
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, QColor(0xb8, 0xc7, 0xd6)); // light on the dark picture
            l->setPalette(p);
            QFont f = l->font();
            f.setPointSize(8);
            l->setFont(f);
        }
        // The lines start 16 pixels apart, at 12 and 28, which suits the 8 point font set above; a
        // larger font needs a larger step.
        version->move(16, 12);
        copyright->move(16, 28);
        texts.bindSplash(picture, version, copyright);
    }
}

} // namespace hl
