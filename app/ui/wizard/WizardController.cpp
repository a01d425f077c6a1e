/*
 * Drives the wizard's screen: it builds the widgets, keeps the pop-ups consistent with one another
 * and moves the operator from step to step. updateWizardTabView is the hub: it stores the step in
 * m_curStep, locks the inputs, opens those of that step and sets the buttons and the text.
 * nextButton picks the next step from the selected record's status and hands printing, measuring
 * and applying to other methods. The pop-ups refill in a chain from printer through instrument,
 * paper and ink to quality. showInit restores the saved choices for the mode, and
 * pickupSaveParameter gathers them again on leaving.
 */
#include "ui/wizard/WizardController.h"

#include "foundation/DateTime.h"
#include "hosts/PrinterModel.h"
#include "notifications/Notifications.h"
#include "records/ClbFileFunctions.h"
#include "settings/Alerts.h"
#include "settings/Settings.h"
#include "ui/common/Conditions.h"
#include "ui/common/MeasurementRelay.h"
#include "ui/common/MeasurementSteps.h"
#include "ui/common/ScreenParts.h"
#include "ui/common/ScreenPictures.h"
#include "ui/common/ScreenText.h"
#include "ui/controls/IconedCell.h"
#include "ui/controls/MaxTextField.h"
#include "ui/controls/StepperEditView.h"
#include "ui/main/MainController.h"
#include "ui/wizard/WizListController.h"
#include "ui/wizard/WizardClock.h"
#include "ui/wizard/WizardText.h"
#include "uikit/RoundRectView.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <utility>

namespace hl {

namespace {

constexpr int kDefaultTemperature = 20;
constexpr int kDefaultHumidity = 50;
constexpr int kStepperMaxLen = 3;

} // namespace

// Builds and connects the widgets but puts no printers in them; loadNib does that. A null clock
// gives the system's. m_clock is set before the body runs, because the list and the cleaning poll
// are made with it and so follow the same time as the wizard.
WizardController::WizardController(MainController& main, std::shared_ptr<WizardClock> clock)
    : m_main(main), m_clock(clock ? std::move(clock) : SystemWizardClock()),
      m_callback(MeasurementRelay::to(this)), m_localize(WizardLocalize()),
      m_recordCount([](std::string_view key) { return GetClbListCount(key); }) {
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("oWizardView"));
    const OutletBuilder make{m_localize};
    auto label = [&](const char* outlet) { return make.label(outlet); };
    auto button = [&](const char* outlet) { return make.button(outlet); };
    auto popup = [](const char* outlet) {
        QComboBox* p = OutletBuilder::popup(outlet);
        p->setMinimumWidth(220);
        return p;
    };
    auto panel = &OutletBuilder::named<RoundRectView_Main>;

    oWizInfoText = OutletBuilder::plain("oWizInfoText");
    oWizInfoText->setWordWrap(true);
    oWizExplainText = OutletBuilder::plain("oWizExplainText");
    oWizExplainText->setWordWrap(true);
    oWizExplainImage = OutletBuilder::plain("oWizExplainImage");
    oWizPopupPrinter = popup("oWizPopupPrinter");
    oWizPopupCalib = popup("oWizPopupCalib");
    oWizPopupPaper = popup("oWizPopupPaper");
    oWizPopupInk = popup("oWizPopupInk");
    oWizPopupQuality = popup("oWizPopupQuality");
    oWizPopupFeed = popup("oWizPopupFeed");
    oWizPopupAutocut = popup("oWizPopupAutocut");
    oWizLabelPrinter = label("oWizLabelPrinter");
    oWizLabelCalib = label("oWizLabelCalib");
    oWizLabelPaper = label("oWizLabelPaper");
    oWizLabelInk = label("oWizLabelInk");
    oWizLabelQuality = label("oWizLabelQuality");
    oWizLabelFeed = label("oWizLabelFeed");
    oWizLabelAutocut = label("oWizLabelAutocut");
    oWizLabelTemperature = label("oWizLabelTemperature");
    oWizLabelHumidity = label("oWizLabelHumidity");
    oWizImageTemperatureUnit = new QLabel;
    oWizImageHumidityUnit = new QLabel;
    oViewTemperature = OutletBuilder::named<StepperEditView>("oViewTemperature");
    oViewHumidity = OutletBuilder::named<StepperEditView>("oViewHumidity");
    oWizButtonHome = button("oWizButtonHome");
    oWizButtonBack = button("oWizButtonBack");
    oWizButtonNext = button("oWizButtonNext");
    oWizButtonInit = button("oWizButtonInit");
    oButtonExit = button("oWizButtonQuit");
    // The bar's Home (its text is the step Home's) is the wizard's one way home, on every
    // step and in every mode: two buttons of one name and action cannot each have a mnemonic.
    oButtonHome = OutletBuilder::named<QPushButton>("oButtonHome");
    oWizButtonHome->setVisible(false);
    QPushButton* help = button("oWizButtonHelp");
    oWizLabelWizardBar = OutletBuilder::plain("oWizLabelWizardBar");
    oViewPrinter = panel("oViewPrinter");
    oViewSpectrometer = panel("oViewSpectrometer");
    oViewMode = panel("oViewMode");
    oViewEnvironment = panel("oViewEnvironment");
    oViewWizardTitle = panel("oViewWizardTitle");
    oViewWizardBar = panel("oViewWizardBar");

    // Made before the layout below, which takes the list's table. The list keeps a reference to
    // this wizard and so may not outlive it.
    m_list = std::make_unique<WizListController>(m_main, *this, m_clock);
    m_poll = std::make_unique<CleaningPoll>(m_main, m_clock);

    // Layout: the bar on top; the title, the four groups and the list side by side (the list
    // below them where the window is narrow) and the step text scroll inside the screen where
    // it is small; the buttons below.
    auto* outer = new QVBoxLayout(m_view);
    oWizLabelWizardBar->setWordWrap(true);
    auto* bar = new QHBoxLayout(oViewWizardBar);
    bar->addWidget(oWizLabelWizardBar, 1);
    bar->addWidget(oButtonHome);
    bar->addWidget(oButtonExit);
    outer->addWidget(oViewWizardBar);
    auto* title = new QHBoxLayout(oViewWizardTitle);
    title->addWidget(oWizExplainImage);
    title->addWidget(oWizExplainText, 1);
    auto* content = new QWidget;
    auto* steps = new QVBoxLayout(content);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->addWidget(oViewWizardTitle);
    auto* groups = new QVBoxLayout;
    auto group = [&](RoundRectView_Main* p,
                     std::initializer_list<std::pair<QWidget*, QWidget*>> rows) {
        auto* g = new QGridLayout(p);
        int r = 0;
        for (const auto& [l, w] : rows) {
            g->addWidget(l, r, 0);
            g->addWidget(w, r, 1);
            ++r;
        }
        groups->addWidget(p);
    };
    group(oViewPrinter, {{oWizLabelPrinter, oWizPopupPrinter}});
    group(oViewSpectrometer, {{oWizLabelCalib, oWizPopupCalib}});
    group(oViewMode, {{oWizLabelPaper, oWizPopupPaper},
                      {oWizLabelInk, oWizPopupInk},
                      {oWizLabelQuality, oWizPopupQuality}});
    group(oViewEnvironment,
          {{oWizLabelFeed, oWizPopupFeed},
           {oWizLabelAutocut, oWizPopupAutocut},
           {oWizLabelTemperature, SideBySide({oViewTemperature, oWizImageTemperatureUnit}, false)},
           {oWizLabelHumidity, SideBySide({oViewHumidity, oWizImageHumidityUnit}, false)}});
    // The groups keep their heights at the column's top: a step whose text takes more or fewer
    // lines leaves their rows where they are.
    groups->addStretch(1);
    QLabel* records = label("oWizLabelCompensation");
    // The labels of the pop-ups and of the list name them and give them their mnemonics.
    for (const auto& [l, control] :
         {std::pair<QLabel*, QWidget*>{oWizLabelPrinter, oWizPopupPrinter},
          {oWizLabelCalib, oWizPopupCalib},
          {oWizLabelPaper, oWizPopupPaper},
          {oWizLabelInk, oWizPopupInk},
          {oWizLabelQuality, oWizPopupQuality},
          {oWizLabelFeed, oWizPopupFeed},
          {oWizLabelAutocut, oWizPopupAutocut},
          {records, m_list->table()}}) {
        l->setBuddy(control);
    }
    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(records);
    listColumn->addWidget(m_list->table(), 1);
    steps->addWidget(SideOrBelow(groups, listColumn), 1);
    steps->addWidget(oWizInfoText);
    outer->addWidget(MakeScreenContent(content), 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help);
    buttons->addWidget(oWizButtonInit);
    auto* moves = new QHBoxLayout;
    moves->addStretch(1);
    moves->addWidget(oWizButtonHome);
    moves->addWidget(oWizButtonBack);
    moves->addWidget(oWizButtonNext);
    // Home, Back and Next below Help and Start Over where the window is narrow.
    outer->addWidget(SideOrBelow(buttons, moves));

    // The view is the context object of these connections, so Qt drops them when the view is
    // deleted.
    auto on = [this](QPushButton* b, void (WizardController::*action)()) {
        QObject::connect(b, &QPushButton::clicked, m_view, [this, action] { (this->*action)(); });
    };
    on(oWizButtonNext, &WizardController::nextButton);
    on(oWizButtonBack, &WizardController::backButton);
    on(oWizButtonInit, &WizardController::initButton);
    on(oWizButtonHome, &WizardController::homeButton);
    on(oButtonHome, &WizardController::homeButton);
    on(oButtonExit, &WizardController::quitButton);
    on(help, &WizardController::helpButton);
    // Qt sends activated only for the operator's own choice, not for setCurrentIndex or a refill.
    // The update chain and showInit can therefore change the pop-ups without setting off the
    // select methods again.
    auto chosen = [this](QComboBox* p, void (WizardController::*action)()) {
        QObject::connect(p, &QComboBox::activated, m_view, [this, action] { (this->*action)(); });
    };
    chosen(oWizPopupPrinter, &WizardController::selectPrinter);
    chosen(oWizPopupCalib, &WizardController::selectCalibMachine);
    chosen(oWizPopupPaper, &WizardController::selectPaper);
    chosen(oWizPopupInk, &WizardController::selectInk);
    chosen(oWizPopupFeed, &WizardController::selectFeed);
}

// The order matters. The relay to this object is detached first, then the cancel flag is set and a
// running print is cancelled, and only then are the threads joined; joined before the cancel, they
// could hold up the destructor until their work ended by itself. The members the workers may use
// are released after the join.
WizardController::~WizardController() {
    m_callback->detach();
    m_main.setUserCancel(1);
    if (m_printRunning) {
        PrintDataCancelWithPrinterAccess(getSelectedPrinter());
    }
    joinWorkers();
    m_poll.reset();
    m_keepAwake.reset();
    // The list refers to this wizard and to a table placed in the view, so it goes before the view
    // does.
    m_list.reset();
    delete m_view.data();
}

// joinable() is false for a thread that was never started or was already joined, and join() would
// throw on such a thread. The call can therefore be repeated.
void WizardController::joinWorkers() {
    if (m_printThread.joinable()) {
        m_printThread.join();
    }
    if (m_generateThread.joinable()) {
        m_generateThread.join();
    }
}

// ------------------------------------------------------------------ choices

std::string WizardController::getSelectedPrinter() const {
    // loadNib adds each printer with its name and a separate shown name. The lookups work with the
    // name, so this does not read currentText() as paper() and quality() do.
    return SelectedName(oWizPopupPrinter);
}

std::string WizardController::model() const {
    return GetModelName(getSelectedPrinter()).value_or("");
}

std::string WizardController::instrument() const {
    return SelectedName(oWizPopupCalib);
}

std::string WizardController::paper() const {
    return S(oWizPopupPaper->currentText());
}

std::string WizardController::quality() const {
    return S(oWizPopupQuality->currentText());
}

std::string WizardController::paperSource() const {
    return S(oWizPopupFeed->currentText());
}

int WizardController::chosenInk() const {
    return GetInkSetNumberFromInkSetName(S(oWizPopupInk->currentText()));
}

int WizardController::temperatureMode() const {
    return m_main.getTemperatureMode();
}

std::string WizardController::text(std::string_view key) const {
    return WizardText(key);
}

// Walks m_paramDic from "environment" to the key and takes "0" as the low end and "1" as the high
// end, both in Celsius. A missing entry counts as 0, so a printer without a definition gives {0,
// 0}.
std::pair<int, int> WizardController::temperatureRange(const char* key) const {
    const Value* range = m_paramDic.find("environment");
    range = range ? range->find(key) : nullptr;
    const Value* low = range ? range->find("0") : nullptr;
    const Value* high = range ? range->find("1") : nullptr;
    return {low ? static_cast<int>(low->toInt()) : 0, high ? static_cast<int>(high->toInt()) : 0};
}

// ------------------------------------------------------------------ set-up and entry

void WizardController::loadNib(QWidget* mainWindow) {
    // Stored first, because updatePopupFromPrinter below reaches setStepperEdit, which passes this
    // window on.
    m_mainWindow = mainWindow;
    const ValuePtr table = GetLocalizeIniDic();
    m_localize.setLocalize(table.get(), nullptr);
    oButtonHome->setText(Q(GetLocalizeStringFromDic("Main_oWizButtonHome", table.get())));
    oViewWizardTitle->setBackgroundColorIndex(2);
    oViewWizardTitle->setHighlight(true);
    oViewWizardBar->setBackgroundColorIndex(1);
    oViewWizardBar->setHighlight(true);
    for (RoundRectView_Main* p : {oViewPrinter, oViewSpectrometer, oViewMode, oViewEnvironment}) {
        p->setBackgroundColorIndex(1);
    }
    for (QComboBox* p : {oWizPopupPrinter, oWizPopupCalib, oWizPopupPaper, oWizPopupInk,
                         oWizPopupQuality, oWizPopupFeed, oWizPopupAutocut}) {
        p->clear();
    }
    for (const std::string& name : GetPrinterNameArray()) {
        AddNamedItem(oWizPopupPrinter, name, ShownPrinterName(name));
    }
    // Needs the printers in their pop-up: it reads the selected one and fills the other pop-ups
    // from it.
    updatePopupFromPrinter();
    updatePopupFromFeed(0);
    oWizButtonHome->setEnabled(false);
    oWizButtonBack->setEnabled(false);
    setStepperEdit(std::nullopt, std::nullopt);
    // The list is set up before the first step is shown, since updateWizardTabView opens or locks
    // it and asks it for the selected record's status and apply mark.
    m_list->loadNib();
    updateWizardTabView(kStepPrinter);
}

void WizardController::showInit() {
    m_curWizardMode = m_main.currentModeOfWizardView();
    // Modes 0 and 1 create a record (kind 0), modes 2 and 3 check one (kind 1); modes 1 and 3
    // continue earlier work. The kind picks the saved dictionary, the texts and the record key, so
    // it is settled before any of them is used.
    m_curWizardKind = (m_curWizardMode == 2 || m_curWizardMode == 3) ? 1 : 0;
    const Value& savedAll = m_curWizardKind == 1 ? m_wizardVerifyDic : m_wizardCreateDic;
    const Value* found = savedAll.find(m_curWizardKind == 1 ? "wizard_verify" : "wizard_create");
    const Value saved = found ? *found : Value::dictionary();
    const std::string m0 = model();

    // Each choice is restored only after the choices it depends on, because an update refills the
    // pop-ups further down the chain: the papers depend on printer and instrument, the qualities
    // on paper and ink. Paper, quality and feed are saved as the model's own values and turned
    // back into names here, which is why the model is read after the printer is selected.
    SelectText(oWizPopupPrinter, Q(saved.textAt("printer")));
    updatePopupFromPrinter();
    const std::string m = model();
    SelectText(oWizPopupCalib, Q(saved.textAt("spectrometer")));
    updatePopupFromCalibMachine();
    SelectText(oWizPopupPaper, Q(GetMediaName(m, saved.textAt("media")).value_or("")));
    updatePopupFromPaper();
    if (const Value* ink = saved.find("blackink"); ink && !ink->isNull()) {
        SelectText(oWizPopupInk, Q(GetInkSetNameFromInkSetNumber(static_cast<int>(ink->toInt()))));
    } else {
        SelectText(oWizPopupInk, QString());
    }
    updatePopupFromBlackInk();
    const Value* resolution = saved.find("quality");
    const auto qualityName =
        resolution ? GetQualityName(m, paper(), *resolution) : std::optional<std::string>();
    SelectText(oWizPopupQuality, Q(qualityName.value_or("")));
    const auto source = GetPaperSourceName(m, saved.textAt("papersource"));
    SelectText(oWizPopupFeed, Q(source.value_or("")));
    updatePopupFromFeed(oWizPopupFeed->currentIndex());

    // The saved record's file and key go back to the main controller under the wizard's kind,
    // where pickupSaveParameter reads them again.
    m_main.setFilePathToList(std::string(saved.textAt("clb_filepath")), m_curWizardKind);
    m_main.setListCalibIndex(std::string(saved.textAt("calibindex")), m_curWizardKind);

    const bool confirm = m_curWizardKind == 1;
    const bool continued = m_curWizardMode == 1 || m_curWizardMode == 3;
    const std::string bar =
        text("Main_oWizLabelWizardBarText") + " [ " +
        text(confirm ? "Main_oManTextCurrentMode_Confirm" : "Main_oManTextCurrentMode_Create") +
        " - " + text(continued ? "Main_oWizTextBar_Continue" : "Main_oWizTextBar_New") + " ]";
    oWizLabelWizardBar->setText(Q(bar));
    oWizExplainText->setText(
        Q(text(confirm ? "Main_oWizExplainText_confirm" : "Main_oWizExplainText")));
    const std::string_view explain = WizardExplainPicture(confirm);
    oWizExplainImage->setPixmap(ResourcePicture(explain));
    oWizExplainImage->setProperty("picture", QString::fromUtf8(explain));
    updateWizardTabView(kStepPrinter);
}

void WizardController::showListInit() {
    // The lists of a continued calibration and of a check are the printer's records on disk:
    // in a fresh session they are found once the printer's serial number is known. The check's
    // rows are fixed again with it (its list is fixed at its first look).
    if (m_curWizardMode != 0) {
        m_main.learnSerialNumber(getSelectedPrinter());
        if (m_curWizardMode == 2) {
            SetFilteringWizardConfirmStart(1);
        }
    }
    m_list->showInit();
    // The step is shown again once the list has its rows. On the printer step Next depends on
    // them: a check needs at least one row, and a continued calibration needs a selected record.
    updateWizardTabView(m_curStep);
}

// ------------------------------------------------------------------ pop-up chain

void WizardController::updatePopupFromPrinter() {
    // Head of the pop-up chain: everything below depends on the printer. It loads the model's
    // definition into m_paramDic, refills feed and auto cut, and ends in
    // updatePopupFromCalibMachine, which carries on to paper, ink and quality. Where a lookup
    // gives a null value, the pop-up keeps the items it had.
    const std::string printer = getSelectedPrinter();
    const std::string m = model();
    m_main.makePopupCalib(m_callback, oWizPopupCalib, m);
    const ValuePtr definition = GetPrinterDriverIniDic(m);
    m_paramDic = definition ? *definition : Value::dictionary();
    if (const Value sources = GetPaperSourcePopupArray(printer); !sources.isNull()) {
        FillPopup(oWizPopupFeed, sources);
    }
    if (const Value autocut = GetAutocutPopupArray(); !autocut.isNull()) {
        FillPopup(oWizPopupAutocut, autocut);
    }
    // Auto cut is hidden altogether for a printer without a cutter. For one that has it,
    // updatePopupFromFeed decides whether it can be used.
    const bool cutter = GetFunctionAutoCutter(printer) == 1;
    oWizLabelAutocut->setVisible(cutter);
    oWizPopupAutocut->setVisible(cutter);
    // The temperature limits come from the definition just loaded, so the fields are set up again
    // after it. No value is passed on from the previous printer.
    setStepperEdit(std::nullopt, std::nullopt);
    SetPrinterJobHistoryFlag(printer);
    updatePopupFromCalibMachine();
}

void WizardController::updatePopupFromCalibMachine() {
    const std::string printer = getSelectedPrinter();
    const std::string m = model();
    const Value media = m_main.makeMediaPopupArray(m, instrument());
    // Without papers for this model and instrument the pop-up keeps its old items; the rest of the
    // chain still runs.
    if (const Array* names = media.asArray(); names && !names->empty()) {
        const bool all = IsFunctionFlagAllPaperDisp(printer) == 1;
        const int ink = GetInkSet(printer);
        // Read before clear(), which would lose it, and selected again after the refill so that a
        // change of instrument keeps the paper where it is still offered.
        const std::string kept = paper();
        oWizPopupPaper->clear();
        for (const Value& name : *names) {
            const int fits = GetMediaInkSet(printer, name.toText());
            // A paper is offered when its ink set equals the printer's or is 2, which fits either
            // way. With the printer at 1, papers answering 1 or 2 are listed and one answering 0
            // is left out, unless the printer's flag asks for all papers.
            if (all || fits == ink || fits == 2) {
                oWizPopupPaper->addItem(Q(name.toText()));
            }
        }
        SelectText(oWizPopupPaper, Q(kept));
    }
    updatePopupFromPaper();
}

void WizardController::updatePopupFromPaper() {
    const std::string printer = getSelectedPrinter();
    if (const Value inks = GetBlackInkPopupArray(printer, paper(), 0); !inks.isNull()) {
        const std::string kept = S(oWizPopupInk->currentText());
        FillPopup(oWizPopupInk, inks);
        SelectText(oWizPopupInk, Q(kept));
    }
    // The new paper may offer another number of inks, so whether the ink can be chosen is decided
    // again. On other steps the ink pop-up stays locked and is left alone.
    if (m_curStep == kStepColour) {
        updatePopupInkEnabled(true);
    }
    // The qualities come after the ink, because their list is built with the chosen ink as well as
    // the paper. The feeds are tested last, against the new paper.
    updatePopupFromBlackInk();
    updatePopupEnabled();
}

// Refills the qualities for the current printer, paper and ink, keeping the selected one by its
// name. If the lookup gives no array, the method returns before clear(), so the old items stay.
void WizardController::updatePopupFromBlackInk() {
    const std::string printer = getSelectedPrinter();
    const Value qualities = GetQualityPopupArray(printer, paper());
    if (!qualities.isArray()) {
        return;
    }
    const std::string kept = quality();
    const int ink = chosenInk();
    oWizPopupQuality->clear();
    AddCalibratedQualities(oWizPopupQuality, qualities, printer, paper(), ink);
    SelectText(oWizPopupQuality, Q(kept));
}

// Tests each feed against the selected paper. When the current feed does not fit and the selection
// moves to another, its index is passed on to updatePopupFromFeed, since a move between roll and
// sheet also changes auto cut.
void WizardController::updatePopupEnabled() {
    const std::string printer = getSelectedPrinter();
    const std::optional<int> moved = EnableFittingItems(oWizPopupFeed, [&](const QString& feed) {
        return GetMediaRangeCheck(printer, paper(), S(feed)) == 1;
    });
    if (moved) {
        updatePopupFromFeed(*moved);
    }
}

// The index is the feed's position in the pop-up and also its key in the definition: item 1 is
// looked up as "1" under "papersource". Auto cut is open only for a source with roll_flag 1; an
// unknown index counts as no roll. Outside the conditions step nothing is changed, so auto cut
// stays locked there.
void WizardController::updatePopupFromFeed(int index) {
    const Value* sources = m_paramDic.find("papersource");
    const Value* source = sources ? sources->find(std::to_string(index)) : nullptr;
    const bool roll = source && source->intAt("roll_flag") == 1;
    if (m_curStep == kStepConditions) {
        oWizPopupAutocut->setEnabled(roll);
        oWizLabelAutocut->setEnabled(roll);
    }
}

// The ink can be chosen only when the pop-up holds exactly two. With a single ink there is nothing
// to choose, and the pop-up stays locked even if the caller asks to open it.
void WizardController::updatePopupInkEnabled(bool enabled) {
    const bool on = enabled && oWizPopupInk->count() == 2;
    oWizPopupInk->setEnabled(on);
    oWizLabelInk->setEnabled(on);
}

// In every mode but 0 the list shows the printer's existing records, so its serial number is
// learned first, and a new check also starts its filtering again. The notification is posted last:
// the list answers it by updating its rows, and by then the pop-ups already belong to the new
// printer.
void WizardController::selectPrinter() {
    if (m_curWizardMode != 0) {
        m_main.learnSerialNumber(getSelectedPrinter());
    }
    if (m_curWizardMode == 2) {
        SetFilteringWizardConfirmStart(1);
    }
    updatePopupFromPrinter();
    oWizPopupFeed->setCurrentIndex(0);
    updatePopupFromFeed(0);
    InitPrinterSelectedFlag();
    NotificationCenter::defaultCenter().post(kListUpdateNotification, 0);
}

// The main controller is told first, then the papers are refilled, because the paper list depends
// on the instrument as well as the model.
void WizardController::selectCalibMachine() {
    m_main.instrumentChosen(instrument());
    updatePopupFromCalibMachine();
}

void WizardController::selectPaper() {
    updatePopupFromPaper();
}

void WizardController::selectInk() {
    updatePopupFromBlackInk();
}

void WizardController::selectFeed() {
    updatePopupFromFeed(oWizPopupFeed->currentIndex());
}

// ------------------------------------------------------------------ steppers

void WizardController::setStepperEdit(std::optional<int> temperature, std::optional<int> humidity) {
    // Takes its values in Celsius and converts limits, default and value together when Fahrenheit
    // is shown: the default of 20 becomes 68. Where the conversion gives no result the number
    // stays as it is. The "temperature_2" limits used here are the ones updateStepperEdit tests
    // against, so the two have to stay the same.
    auto [low, high] = temperatureRange("temperature_2");
    int def = kDefaultTemperature;
    const bool fahrenheit = temperatureMode() == 1;
    auto toF = [](int c) { return ConvertTemperatureCtoF(c).value_or(c); };
    if (fahrenheit) {
        low = toF(low);
        high = toF(high);
        def = toF(def);
        if (temperature) {
            temperature = toF(*temperature);
        }
    }
    // Both fields get updateStepperEdit as their callback, so that Next and Back follow what is
    // entered. On other steps that method returns at once and the buttons are not touched.
    auto owner = [this] { updateStepperEdit(); };
    oViewTemperature->setup(temperature, low, high, def, kStepperMaxLen, false, true, owner);
    oViewHumidity->setup(humidity, 0, 100, kDefaultHumidity, kStepperMaxLen, true, false, owner);
    SayWhyConditionsRefused(oViewTemperature, oViewHumidity, fahrenheit, m_mainWindow);
    // The unit is drawn unlit here whatever the step; a caller on the conditions step has to light
    // it again with setUnitPictures.
    m_temperaturePicture = QString::fromUtf8(TemperatureUnitPicture(fahrenheit, UnitLook::Off));
    oWizImageTemperatureUnit->setPixmap(ResourcePicture(S(m_temperaturePicture)));
}

// The fields still show the old unit, so the temperature is read with the previous mode and turned
// into Celsius before setStepperEdit converts it to the new one. A shown 68 under Fahrenheit is
// read as 20 and appears as 20 when the mode is now Celsius. The pictures come after it, because
// setStepperEdit draws the unit unlit.
void WizardController::preferencesChanged(int previousTemperatureMode) {
    setStepperEdit(ShownCelsius(oViewTemperature, previousTemperatureMode == 1),
                   ShownNumber(oViewHumidity));
    setUnitPictures(m_curStep == kStepConditions);
    updateStepperEdit();
}

// Decides Next and Back on the conditions step from the two fields. The limits are converted in
// the same way as in setStepperEdit, so a definition of 10 to 30 Celsius is tested as 50 to 86 in
// Fahrenheit; both ends are allowed.
void WizardController::updateStepperEdit() {
    if (m_curStep != kStepConditions) {
        return; // only the conditions step takes these fields
    }
    // While a negative number is being typed the field can hold just "-". toInt() would read that,
    // or an empty field, as 0, which may lie within the limits, so both are turned away first.
    auto number = [](const QString& s) { return !s.isEmpty() && s != QStringLiteral("-"); };
    auto [low, high] = temperatureRange("temperature_2");
    if (temperatureMode() == 1) {
        low = ConvertTemperatureCtoF(low).value_or(low);
        high = ConvertTemperatureCtoF(high).value_or(high);
    }
    const QString t = oViewTemperature->stringValue();
    const QString h = oViewHumidity->stringValue();
    const bool ok = number(t) && number(h) && t.toInt() >= low && t.toInt() <= high &&
                    h.toInt() >= 0 && h.toInt() <= 100;
    const int status = m_list->getListSelectedStatus();
    // Back is open while no record exists yet (status below 0), and in a new check for a record at
    // status 2. In both cases it also needs valid fields, just as Next does.
    const bool backAllowed = status < 0 || (status == 2 && m_curWizardMode == 2);
    oWizButtonNext->setEnabled(ok);
    oWizButtonBack->setEnabled(ok && backAllowed);
}

void WizardController::setUnitPictures(bool lit) {
    const bool fahrenheit = temperatureMode() == 1;
    const UnitLook look = lit ? UnitLook::Lit : UnitLook::Off;
    m_temperaturePicture = QString::fromUtf8(TemperatureUnitPicture(fahrenheit, look));
    m_humidityPicture = QString::fromUtf8(UnitPicture(PictureUnit::Percent, look));
    oWizImageTemperatureUnit->setPixmap(ResourcePicture(S(m_temperaturePicture)));
    oWizImageHumidityUnit->setPixmap(ResourcePicture(S(m_humidityPicture)));
}

// ------------------------------------------------------------------ steps

void WizardController::updateWizardTabView(int step) {
    // The step is stored before anything else, because the helpers called below, such as
    // updatePopupFromFeed, showDryingLeft and updateStepperEdit, read m_curStep to decide whether
    // they have work to do.
    m_curStep = step;
    if (step != kStepMeasure) {
        m_unsaved.reset(); // the operator left the measurement unwritten
    }
    // A step outside the known range is stored and the view repainted, but widgets and buttons
    // keep the state of the step before.
    if (step < kStepPrinter || step > kStepApplied) {
        m_view->update();
        return;
    }
    const bool confirm = m_curWizardKind == 1;
    oViewPrinter->setHighlight(step == kStepPrinter);
    oViewSpectrometer->setHighlight(step == kStepInstrument);
    oViewMode->setHighlight(step == kStepColour);
    oViewEnvironment->setHighlight(step == kStepConditions);
    // All inputs are locked first and the cases below open those of the step. A new input has to
    // be added here too, or it stays open on the steps that follow its own.
    for (QWidget* w :
         {static_cast<QWidget*>(oWizPopupPrinter), static_cast<QWidget*>(oWizPopupCalib),
          static_cast<QWidget*>(oWizPopupPaper), static_cast<QWidget*>(oWizPopupInk),
          static_cast<QWidget*>(oWizPopupQuality), static_cast<QWidget*>(oWizPopupFeed),
          static_cast<QWidget*>(oWizPopupAutocut), static_cast<QWidget*>(oWizLabelInk),
          static_cast<QWidget*>(oWizLabelAutocut)}) {
        w->setEnabled(false);
    }
    oViewTemperature->setEnabled(false);
    oViewHumidity->setEnabled(false);
    // Only on the printer step can the operator pick a record; later the steps rely on the
    // selected row staying the same.
    m_list->setListProperty(step == kStepPrinter);
    setUnitPictures(step == kStepConditions);

    std::string nextKey = "Main_oWizButtonNext";
    std::string infoKey;
    std::vector<std::string> args;
    bool home = true;
    bool back = true;
    bool next = true;
    const int calibIndex = GetCalibIndex(model(), paper(), quality(), chosenInk()).value_or(-1);
    switch (step) {
    case kStepPrinter: {
        home = false;
        back = false;
        oWizPopupPrinter->setEnabled(true);
        if (confirm) {
            // A check needs a record to work on, so Next stays off while the filtered list of this
            // printer has no rows.
            next = GetFilteredClbListCount(GetPrinterKeyFromName(getSelectedPrinter())) >= 1;
            infoKey = m_curWizardMode == 3 ? "Main_oWizTabPrinterText_confirm_continue"
                                           : "Main_oWizTabPrinterText_confirm";
        } else {
            // Next is off for a record that is already applied, and in mode 1 while no record is
            // selected. Status -1 therefore blocks Next when continuing but not in mode 0, where
            // it means that a new record is to be made.
            next = !(m_list->getListSelectedApply() == 1 ||
                     (m_curWizardMode == 1 && m_list->getListSelectedStatus() < 0));
            infoKey = m_curWizardMode == 1 ? "Main_oWizTabPrinterText_continue"
                                           : "Main_oWizTabPrinterText";
        }
        break;
    }
    case kStepInstrument:
        home = false;
        oWizPopupCalib->setEnabled(true);
        infoKey = "Main_oWizTabCalibText";
        break;
    case kStepColour:
        oWizPopupPaper->setEnabled(true);
        oWizPopupQuality->setEnabled(true);
        updatePopupInkEnabled(true);
        infoKey = "Main_oWizTabColorText";
        break;
    case kStepConditions: {
        oWizPopupFeed->setEnabled(true);
        updatePopupFromFeed(oWizPopupFeed->currentIndex());
        // In a check the temperature and humidity fields stay locked and show the record's values,
        // set by updateOtherGuiSub. They are still tested by updateStepperEdit, so they decide
        // Next there as well.
        if (!confirm) {
            oViewTemperature->setEnabled(true);
            oViewHumidity->setEnabled(true);
        }
        infoKey = confirm ? "Main_oWizTabConditionText_confirm" : "Main_oWizTabConditionText";
        // The text names the "temperature_1" range, while the fields accept "temperature_2". The
        // two are separate entries of the definition and may differ.
        auto [low, high] = temperatureRange("temperature_1");
        const bool fahrenheit = temperatureMode() == 1;
        if (fahrenheit) {
            low = ConvertTemperatureCtoF(low).value_or(low);
            high = ConvertTemperatureCtoF(high).value_or(high);
        }
        const std::string unit = text(fahrenheit ? "Temperature_Unit_F" : "Temperature_Unit_C");
        args = {std::to_string(low) + unit, std::to_string(high) + unit};
        break;
    }
    case kStepPrint: {
        nextKey = "Main_oWizButtonNext_Print";
        infoKey = confirm ? "Main_oWizTabPrintText_confirm" : "Main_oWizTabPrintText";
        const std::string size = GetPrintSize(instrument(), model(), calibIndex).value_or("");
        args = {size, size};
        break;
    }
    case kStepWait: {
        const int status = m_list->getListSelectedStatus();
        // Status 0 is a chart drying for a calibration and 3 one drying for a check. Next opens
        // here at any other status, or later through updateOtherGuiSub when the drying period
        // ends.
        next = status != 0 && status != 3;
        infoKey = waitTextKey(status);
        break;
    }
    case kStepMeasure: {
        if (m_unsaved) {
            // Measured, its record not yet written: Next writes it.
            nextKey = "Main_oWizButtonNext_Save";
            infoKey = "Main_oWizTabMeasurementText_unsaved";
            break;
        }
        // An instrument the wizard controls itself gets a button for measuring; for the others the
        // button speaks of a file. This does not change what Next does: nextButton calls
        // calibProcess in both cases.
        nextKey = IsMachineControll(instrument()) == 1 ? "Main_oWizButtonNext_Measurement"
                                                       : "Main_oWizButtonNext_File";
        const std::string name = instrument();
        // The backing is looked up for the chosen instrument, model and calibration index. Only
        // answer 1 picks the texts for black; any other answer gives those for white.
        const bool black = GetSpectrometerBackColor(name, model(), calibIndex) == 1;
        if (name == "SpectroScan") {
            infoKey = black ? "Main_oWizTabMeasurementText_lino_black"
                            : "Main_oWizTabMeasurementText_lino_white";
            args = {text(GetInkCount(GetInkType()) == 10 ? "Main_SpectroScan322_File"
                                                         : "Main_SpectroScan_File")};
        } else if (name == "DTP70") {
            infoKey = black ? "Main_oWizTabMeasurementText_dtp70_black"
                            : "Main_oWizTabMeasurementText_dtp70_white";
        } else if (name == "iCColor 210/211") {
            infoKey = "Main_oWizTabMeasurementText_iCColor";
        } else if (name == "Eye-One iO") {
            infoKey = "Main_oWizTabMeasurementText_i1iO";
        } else if (name == "Eye-One iSis") {
            infoKey = "Main_oWizTabMeasurementText_i1iSis";
        } else {
            infoKey = black ? "Main_oWizTabMeasurementText_i1_dtp20"
                            : "Main_oWizTabMeasurementText_i1_dtp20_white";
            args = {GetPrintSize(name, model(), calibIndex).value_or("")};
        }
        break;
    }
    case kStepApply:
        // Back leads from here to the measurement again, and only a check may take it. A new
        // calibration can only be applied or left.
        back = confirm;
        nextKey = confirm ? "Main_oWizButtonNext_Confirm" : "Main_oWizButtonNext_Apply";
        infoKey = confirm ? "Main_oWizTabApplyText_confirm" : "Main_oWizTabApplyText";
        break;
    case kStepApplied:
        // The road's end: the record is applied; Home finishes, Start Over begins another.
        back = false;
        next = false;
        infoKey = "Main_oWizTabApplyText_applied";
        break;
    default:
        break;
    }
    oWizButtonHome->setEnabled(home);
    oWizButtonBack->setEnabled(back);
    oWizButtonNext->setEnabled(next);
    oWizButtonNext->setText(Q(text(nextKey)));
    // m_stepText keeps the text without the drying time. showDryingLeft builds the label from it
    // each time, so a refresh replaces the minutes instead of adding another line.
    m_stepText = Q(FormatWizardText(text(infoKey), args));
    oWizInfoText->setText(m_stepText);
    oWizInfoText->setProperty("key", Q(infoKey));
    showDryingLeft();
    if (step == kStepConditions) {
        // The steppers decide Next and Back here.
        updateStepperEdit();
    }
    m_view->update();
}

// The drying step's text: the chart drying, or dried (the record's status past drying) and
// ready to measure.
std::string WizardController::waitTextKey(int status) const {
    // Any status but 0 and 3 counts as dried, including -1 for no record. While the chart dries,
    // modes 1 and 3 have a text of their own.
    if (status != 0 && status != 3) {
        return "Main_oWizTabWaitText_dried";
    }
    return (m_curWizardMode == 1 || m_curWizardMode == 3) ? "Main_oWizTabWaitText_continue"
                                                          : "Main_oWizTabWaitText";
}

// Adds the remaining time to the waiting text, and does nothing on other steps. The text without a
// time is shown when the chart is not drying or no time is given.
void WizardController::showDryingLeft() {
    if (m_curStep != kStepWait) {
        return;
    }
    const int status = m_list->getListSelectedStatus();
    std::string left;
    if (status == 0 || status == 3) {
        const std::string key = GetPrinterKeyFromName(getSelectedPrinter());
        const int row = m_list->getListIndex();
        // A calibration and a check have separate drying times, so the status picks the lookup.
        // The row is the list's own index under the printer's key, which means that the list and
        // the record store have to agree on the order of rows.
        left = status == 0 ? GetPrintedDryTime(key, row) : GetPrintedDryTime_confirm(key, row);
    }
    // A time under an hour may come as ":45"; without its colon it reads as 45 in the sentence. A
    // form such as "1:20" is kept whole.
    if (!left.empty() && left.front() == ':') {
        left.erase(0, 1); // the status cell's clock form
    }
    oWizInfoText->setText(left.empty() ? m_stepText
                                       : m_stepText + QStringLiteral("\n\n") +
                                             Q(FormatWizardText(text("Main_oWizTabWaitText_left"),
                                                                {left})));
}

// The list's side of the wizard: it is told what kind of row is selected and brings the fields and
// buttons in line. Back is closed for every kind handled here. The info dictionary is needed only
// for a record; without it that case changes nothing.
void WizardController::updateOtherGuiSub(const Value* info, int kind) {
    switch (kind) {
    // The drying period ended while the operator was waiting, so Next opens without a change of
    // step. The stored text is replaced first, as showDryingLeft builds the label from it.
    case kRowDried:
        oWizButtonNext->setEnabled(true);
        oWizButtonBack->setEnabled(false);
        if (m_curStep == kStepWait) {
            const std::string key = waitTextKey(m_list->getListSelectedStatus());
            m_stepText = Q(FormatWizardText(text(key), {}));
            oWizInfoText->setProperty("key", Q(key));
        }
        showDryingLeft(); // no time left to show
        break;
    case kRowNew:
        setStepperEdit(std::nullopt, std::nullopt);
        // Only mode 0 makes new records. In the other modes the new row gives nothing to continue
        // or check, so Next stays off.
        oWizButtonNext->setEnabled(m_curWizardMode == 0);
        oWizButtonBack->setEnabled(false);
        break;
    case kRowEmpty:
        setStepperEdit(std::nullopt, std::nullopt);
        oWizButtonNext->setEnabled(false);
        oWizButtonBack->setEnabled(false);
        break;
    case kRowRecord: {
        if (!info) {
            return;
        }
        // Follows the same order as showInit: every selection is made only after the pop-up has
        // been refilled for the choice before it. Set in another order, the record's paper or
        // quality might not be among the items yet.
        SelectText(oWizPopupCalib, Q(info->textAt("mes_machine")));
        updatePopupFromCalibMachine();
        SelectText(oWizPopupPaper, Q(info->textAt("media_name")));
        updatePopupFromPaper();
        SelectText(oWizPopupInk,
                   Q(GetInkSetNameFromInkSetNumber(static_cast<int>(
                       info->find("ink_info") ? info->find("ink_info")->toInt() : 0))));
        updatePopupFromBlackInk();
        SelectText(oWizPopupQuality, Q(info->textAt("quality")));
        // Comes after the chain, because updatePopupFromPaper can open the ink on the colour step.
        // The ink of an existing record is fixed.
        updatePopupInkEnabled(false);
        // A record may hold these values as numbers or as text. "23" gives 23, while text that is
        // no whole number, a null or a missing entry gives no value rather than 0, which would
        // look like a real reading.
        auto number = [info](const char* key) -> std::optional<int> {
            const Value* v = info->find(key);
            if (!v || v->isNull()) {
                return std::nullopt;
            }
            if (v->isText()) {
                bool ok = false;
                const int n = Q(v->toText()).toInt(&ok);
                return ok ? std::optional<int>(n) : std::nullopt;
            }
            return static_cast<int>(v->toInt());
        };
        // The record's temperature is passed on as Celsius; setStepperEdit converts it for
        // display.
        setStepperEdit(number("temperature"), number("humidity"));
        const std::int64_t apply = info->intAt("apply");
        // An applied record cannot be taken further in a calibration, but it can still be checked,
        // so only kind 0 closes Next.
        oWizButtonNext->setEnabled(!(apply == 1 && m_curWizardKind == 0));
        // While the chart dries Next is closed on the later steps. On the printer step it stays
        // open, because from there it leads to the waiting step. The status_confirm test below
        // does the same for the chart of a check.
        if (info->intAt("status") == 0 && m_curStep != kStepPrinter) {
            oWizButtonNext->setEnabled(false);
        }
        oWizButtonBack->setEnabled(false);
        if (info->intAt("status_confirm") == 3 && m_curStep != kStepPrinter) {
            oWizButtonNext->setEnabled(false);
        }
        break;
    }
    default:
        break;
    }
}

void WizardController::backButton() {
    switch (m_curStep) {
    case kStepInstrument:
        updateWizardTabView(kStepPrinter);
        break;
    case kStepColour:
        updateWizardTabView(kStepInstrument);
        break;
    case kStepConditions:
        // A new check goes straight from the printer step to the conditions, as its record already
        // fixes instrument, paper and quality. Back returns the same way and leaves out the two
        // steps between.
        updateWizardTabView(m_list->getListSelectedStatus() == 2 && m_curWizardMode == 2
                                ? kStepPrinter
                                : kStepColour);
        break;
    case kStepPrint:
    case kStepWait:
    case kStepMeasure:
        // From printing, waiting and measuring alike Back leads to the conditions, not to the step
        // just before, so that the chart can be printed again.
        updateWizardTabView(kStepConditions);
        updatePopupFromFeed(oWizPopupFeed->currentIndex());
        break;
    case kStepApply:
        updateWizardTabView(kStepMeasure);
        break;
    default:
        break;
    }
}

// The status is read once, before any step change, and is used only on the printer step, where it
// decides how far along the record already is.
void WizardController::nextButton() {
    const int status = m_list->getListSelectedStatus();
    switch (m_curStep) {
    case kStepPrinter:
        // For a calibration -1 starts at the instrument, 0 waits for drying, 1 measures and 2 or
        // more goes to applying. A record that was printed and has dried thus skips every step up
        // to the measurement.
        if (m_curWizardKind == 0) {
            if (status == -1) {
                updateWizardTabView(kStepInstrument);
            } else if (status == 0) {
                updateWizardTabView(kStepWait);
            } else if (status == 1) {
                updateWizardTabView(kStepMeasure);
            } else if (status >= 2) {
                updateWizardTabView(kStepApply);
            }
        } else if (status == 2) {
            // For a check the numbers go on from there: 2 is a record ready to be checked and
            // starts at the conditions, 3 waits for drying, 4 measures and 5 confirms. At any
            // other status, such as 0 or -1, Next does nothing.
            updateWizardTabView(kStepConditions);
            updatePopupFromFeed(oWizPopupFeed->currentIndex());
        } else if (status == 3) {
            updateWizardTabView(kStepWait);
        } else if (status == 4) {
            updateWizardTabView(kStepMeasure);
        } else if (status == 5) {
            updateWizardTabView(kStepApply);
        }
        break;
    case kStepInstrument:
        updateWizardTabView(kStepColour);
        break;
    case kStepColour:
        updateWizardTabView(kStepConditions);
        updatePopupFromFeed(oWizPopupFeed->currentIndex());
        break;
    case kStepConditions:
        // The step does not change here. printerChecks moves on to the print step once the printer
        // passes, which can be later, after a cleaning run has ended.
        printerChecks();
        break;
    case kStepPrint:
        printChart();
        break;
    case kStepWait:
        // Next is open here only when the chart is no longer drying, so the status is not tested
        // again.
        updateWizardTabView(kStepMeasure);
        break;
    case kStepMeasure:
        // A measurement is kept in the record: a data folder that cannot take it is named
        // before the chart is measured. An instrument that reads a file asks nothing first:
        // its open panel is the question. A measurement whose record could not be written is
        // written, not measured again.
        if (m_unsaved) {
            saveUnsavedMeasurement();
        } else if (m_main.checkDataFolderWritable(m_mainWindow)) {
            calibProcess();
        }
        break;
    case kStepApply:
        applyOrConfirm();
        break;
    default:
        break; // step 8: nothing until Home or Init
    }
}

// Going back this way also drops a measurement that was not yet written, since updateWizardTabView
// clears m_unsaved on every step but the measuring one.
void WizardController::initButton() {
    updateWizardTabView(kStepPrinter);
}

void WizardController::homeButton() {
    // The choices are gathered before the view changes, so that getSaveParameter already gives the
    // current ones and the next showInit of this kind restores them.
    pickupSaveParameter();
    m_main.setCurrentContentViewAtIndex(kViewHome, 9);
}

void WizardController::helpButton() {
    m_main.openTargetHelp();
}

void WizardController::quitButton() {
    pickupSaveParameter();
    m_main.performExitAction();
}

// ------------------------------------------------------------------ saved choices

void WizardController::setPreference(const Value& prefDic) {
    // Takes the wizard's two entries out of the "popup" settings. Each is put back under its own
    // name in a dictionary of its own, the form that showInit and getSaveParameter expect. A
    // missing entry leaves a null value, so older choices do not remain.
    const Value* popup = prefDic.find("popup");
    m_wizardCreateDic = Value();
    m_wizardVerifyDic = Value();
    if (const Value* create = popup ? popup->find("wizard_create") : nullptr) {
        m_wizardCreateDic = Value::dictionary();
        m_wizardCreateDic["wizard_create"] = *create;
    }
    if (const Value* verify = popup ? popup->find("wizard_verify") : nullptr) {
        m_wizardVerifyDic = Value::dictionary();
        m_wizardVerifyDic["wizard_verify"] = *verify;
    }
}

// Turns the current choices into the form showInit reads back. Paper, quality and feed are stored
// as the model's ids and resolution, not as the shown names. For a kind other than 0 or 1 both
// dictionaries stay as they are.
void WizardController::pickupSaveParameter() {
    if (m_curWizardKind != 0 && m_curWizardKind != 1) {
        return;
    }
    const char* name = m_curWizardKind == 1 ? "wizard_verify" : "wizard_create";
    Value& all = m_curWizardKind == 1 ? m_wizardVerifyDic : m_wizardCreateDic;
    const Value* before = all.find(name);
    const std::string m = model();
    Value d = Value::dictionary();
    d["printer"] = getSelectedPrinter();
    d["spectrometer"] = instrument();
    d["media"] = GetMediaId(m, paper()).value_or("");
    d["blackink"] = chosenInk();
    d["quality"] = GetQualityResolution(m, paper(), quality());
    d["papersource"] = GetPaperSourceId(m, paperSource()).value_or("");
    std::string key = m_main.getListCalibIndex(m_curWizardKind);
    std::string path = m_main.getFilePathToList(m_curWizardKind);
    // A check that has not printed its chart yet (status 2 or below) has nothing to continue, so
    // its record is not stored. At status 2 the key and path saved earlier are kept, while at 3
    // the current ones are used.
    if (m_curWizardKind == 1 && m_list->getListSelectedStatus() <= 2) {
        key.clear();
        path.clear();
    }
    // Key and path belong to one record and are replaced together: with an empty key the path is
    // taken from the earlier choices too, even if a current one exists.
    if (key.empty()) {
        key = before ? std::string(before->textAt("calibindex")) : std::string();
        path = before ? std::string(before->textAt("clb_filepath")) : std::string();
    }
    d["calibindex"] = key;
    d["clb_filepath"] = path;
    // before points into this dictionary and may not be used after this line. The strings needed
    // from it were copied above.
    all = Value::dictionary();
    all[name] = std::move(d);
}

// Gives one kind's dictionary with its name still around it, or a null value if nothing has been
// saved for it or the kind is unknown.
Value WizardController::getSaveParameter(int kind) const {
    if (kind == 0) {
        return m_wizardCreateDic;
    }
    if (kind == 1) {
        return m_wizardVerifyDic;
    }
    return {};
}

// Joins both kinds into one dictionary. They cannot overwrite each other, as one holds only
// "wizard_create" and the other only "wizard_verify". A kind without choices is skipped, and with
// neither the result is null rather than an empty dictionary.
Value WizardController::getSaveParameter() const {
    Value out = Value::dictionary();
    for (const Value* kind : {&m_wizardCreateDic, &m_wizardVerifyDic}) {
        if (const Dictionary* entries = kind->asDictionary()) {
            for (const auto& [name, choices] : *entries) {
                out[name] = choices;
            }
        }
    }
    return out.size() > 0 ? out : Value();
}

} // namespace hl
