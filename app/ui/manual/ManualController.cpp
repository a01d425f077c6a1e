/*
 * Builds the manual screen and leads a record through printing, measuring, generating and
 * applying. The choices form a cascade in which printer, instrument, paper and ink each refill
 * what depends on them, while the feed decides about the autocut. The record list reports its
 * selection to updateOtherGuiSub(), which sets the choices, buttons and details to match.
 * loadNib() fills the pop-ups first, and showInit() then puts the saved choices into them.
 * Generation runs on a worker thread whose steps and end come back to the main thread, and
 * joinWorker() has to finish that thread before the controller goes.
 */
#include "ui/manual/ManualController.h"

#include "hosts/InstrumentHost.h"
#include "hosts/PrinterModel.h"
#include "records/ClbFileFunctions.h"
#include "settings/Alerts.h"
#include "settings/Settings.h"
#include "ui/common/MeasurementRelay.h"
#include "ui/common/MeasurementSteps.h"
#include "ui/common/PrinterReadiness.h"
#include "ui/common/RecordTable.h"
#include "ui/common/ScreenParts.h"
#include "ui/common/ScreenPictures.h"
#include "ui/common/ScreenText.h"
#include "ui/controls/EnablingText.h"
#include "ui/controls/IconedCell.h"
#include "ui/controls/MaxTextField.h"
#include "ui/controls/StepperEditView.h"
#include "ui/main/MainController.h"
#include "ui/main/SharedSheets.h"
#include "ui/manual/ManListController.h"
#include "ui/panels/AccuracyView.h"
#include "ui/wizard/CleaningPoll.h"
#include "ui/wizard/WizardClock.h"
#include "uikit/RoundRectView.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace hl {

namespace {

// Compared with "greater than", so among the confirmation statuses 3 to 5 it is 5 that shows the
// accuracy.
constexpr int kAccuracyMeasured = 4;

} // namespace

// A null clock stands for the system clock. The dates of measurements and the readiness checks
// take their time from m_clock, so a caller can supply its own.
ManualController::ManualController(MainController& main, std::shared_ptr<WizardClock> clock)
    : m_main(main), m_clock(clock ? std::move(clock) : SystemWizardClock()),
      m_manualLocalize(ManualLocalize()) {
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("oManualView"));
    const OutletBuilder make{m_manualLocalize};
    auto button = [&](const char* outlet) { return make.button(outlet); };
    auto label = [&](const char* outlet) { return make.label(outlet); };
    auto plain = &OutletBuilder::plain;
    auto popup = &OutletBuilder::popup;
    m_relay = MeasurementRelay::to(this);
    m_poll = std::make_unique<CleaningPoll>(main, m_clock);
    m_pageWait = [] { std::this_thread::sleep_for(std::chrono::seconds(5)); };

    oManPopupPrinter = popup("oManPopupPrinter");
    // The list asks for the selected printer as soon as it has its table.
    m_list = std::make_unique<ManListController>(main, *this);
    oManPopupCalib = popup("oManPopupCalib");
    oManPopupPaper = popup("oManPopupPaper");
    oManPopupInk = popup("oManPopupInk");
    oManPopupQuality = popup("oManPopupQuality");
    oManPopupFeed = popup("oManPopupFeed");
    oManPopupAutocut = popup("oManPopupAutocut");
    oManLabelCalib = label("oManLabelCalib");
    oManLabelPaper = label("oManLabelPaper");
    oManLabelInk = label("oManLabelInk");
    oManLabelQuality = label("oManLabelQuality");
    oManLabelTemperature = label("oManLabelTemperature");
    oManLabelHumidity = label("oManLabelHumidity");
    oManLabelFeed = label("oManLabelFeed");
    oManLabelAutocut = label("oManLabelAutocut");
    oManImageTemperatureUnit = plain("oManImageTemperatureUnit");
    oManImageHumidityUnit = plain("oManImageHumidityUnit");
    oManButtonPrint = button("oManButtonPrint");
    oManButtonMesurement = button("oManButtonMesurement");
    oManButtonApply = button("oManButtonApply");
    oManButtonOutputChart = button("oManButtonOutputChart");
    oViewTemperature = OutletBuilder::named<StepperEditView>("oViewTemperature");
    oViewHumidity = OutletBuilder::named<StepperEditView>("oViewHumidity");
    oManTextInformationPrinter = plain("oManTextInformationPrinter");
    oManTextInformationSerial = plain("oManTextInformationSerial");
    oManTextInformationInk = plain("oManTextInformationInk");
    oManTextInformationPday = plain("oManTextInformationPday");
    oManTextInformationMday = plain("oManTextInformationMday");
    oManTextInformationComment = plain("oManTextInformationComment");
    oManTextInformationConfPrint = plain("oManTextInformationConfPrint");
    oManTextInformationConfDate = plain("oManTextInformationConfDate");
    oManTextInformationAccuracy_good = label("oManTextInformationAccuracy_good");
    oManTextInformationAccuracy_bad = label("oManTextInformationAccuracy_bad");
    oViewAccuracy = OutletBuilder::named<AccuracyView>("oViewAccuracy");
    oViewAccuracy->setFixedSize(160, 24);
    oManTextCurrentMode = plain("oManTextCurrentMode");
    oManImgViewCurrentMode = plain("oManImgViewCurrentMode");
    const ScreenBar screenBar = MakeScreenBar(make, "oMan");

    // Layout: title, choices beside the record list and details (below them where the window
    // is narrow, scrolling inside the screen where it is small), actions, bar.
    auto* outer = new QVBoxLayout(m_view);
    RoundRectView_Main* title = MakeScreenPanel("oViewManTitle");
    auto* titleRow = new QHBoxLayout(title);
    titleRow->addWidget(oManImgViewCurrentMode);
    titleRow->addWidget(oManTextCurrentMode, 1);
    outer->addWidget(title);
    auto* left = new QVBoxLayout;
    auto* highlight = OutletBuilder::named<RoundRectView_Main>("oViewHighlight");
    highlight->setBackgroundColorIndex(1);
    highlight->setHighlight(true);
    auto* choices = new QGridLayout(highlight);
    int r = 0;
    // Puts one caption and its control on the next grid row. r is shared by reference and ends as
    // the first free row, 9 after the nine calls below, which is the row that setRowStretch() then
    // stretches.
    auto add = [&](QWidget* caption, QWidget* control, QWidget* extra = nullptr) {
        choices->addWidget(caption, r, 0);
        choices->addWidget(control, r, 1);
        if (extra) {
            choices->addWidget(extra, r, 2);
        }
        ++r;
    };
    QLabel* printer = label("oManLabelPrinter");
    add(printer, oManPopupPrinter);
    add(oManLabelCalib, oManPopupCalib);
    add(oManLabelPaper, oManPopupPaper);
    add(oManLabelInk, oManPopupInk);
    add(oManLabelQuality, oManPopupQuality);
    add(oManLabelFeed, oManPopupFeed);
    add(oManLabelAutocut, oManPopupAutocut);
    add(oManLabelTemperature, oViewTemperature, oManImageTemperatureUnit);
    add(oManLabelHumidity, oViewHumidity, oManImageHumidityUnit);
    choices->setColumnStretch(1, 1);
    // The room below the choices stays below them: no gaps open between their rows.
    choices->setRowStretch(r, 1);
    left->addWidget(highlight);
    auto* right = new QVBoxLayout;
    QLabel* records = label("oManLabelCompensation");
    right->addWidget(records);
    // The labels of the pop-ups and of the list name them and give them their mnemonics.
    for (const auto& [l, control] :
         {std::pair<QLabel*, QWidget*>{printer, oManPopupPrinter},
          {oManLabelCalib, oManPopupCalib},
          {oManLabelPaper, oManPopupPaper},
          {oManLabelInk, oManPopupInk},
          {oManLabelQuality, oManPopupQuality},
          {oManLabelFeed, oManPopupFeed},
          {oManLabelAutocut, oManPopupAutocut},
          {records, m_list->tableView()}}) {
        l->setBuddy(control);
    }
    right->addWidget(m_list->tableView(), 1);
    auto* details = new QFormLayout;
    auto detail = [&](const char* caption, QLabel* value) {
        details->addRow(label(caption), value);
    };
    detail("oManTextInformationIndexPrinter", oManTextInformationPrinter);
    detail("oManTextInformationIndexSerial", oManTextInformationSerial);
    detail("oManTextInformationIndexInk", oManTextInformationInk);
    detail("oManTextInformationIndexPday", oManTextInformationPday);
    detail("oManTextInformationIndexMday", oManTextInformationMday);
    detail("oManTextInformationIndexComment", oManTextInformationComment);
    detail("oManTextInformationIndexConfPrint", oManTextInformationConfPrint);
    detail("oManTextInformationIndexConfDate", oManTextInformationConfDate);
    auto* accuracy = new QHBoxLayout;
    accuracy->addWidget(oManTextInformationAccuracy_bad);
    accuracy->addWidget(oViewAccuracy);
    accuracy->addWidget(oManTextInformationAccuracy_good);
    accuracy->addStretch(1);
    details->addRow(label("oManTextInformationIndexAccuracy"), accuracy);
    right->addLayout(details);
    outer->addWidget(MakeScreenContent(SideOrBelow(left, right)), 1);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    for (QPushButton* b :
         {oManButtonOutputChart, oManButtonPrint, oManButtonMesurement, oManButtonApply}) {
        actions->addWidget(b);
    }
    outer->addLayout(actions);
    RoundRectView_Main* bar = MakeScreenPanel("oViewManBar");
    AddScreenBar(new QHBoxLayout(bar), screenBar);
    outer->addWidget(bar);

    // QComboBox emits activated when the user picks an item, not when code changes the selection.
    // Code that selects an item therefore calls the matching update method itself, as showInit()
    // does.
    connect(oManPopupPrinter, &QComboBox::activated, this, [this] { selectPrinter(); });
    connect(oManPopupCalib, &QComboBox::activated, this, [this] { selectCalibMachine(); });
    connect(oManPopupPaper, &QComboBox::activated, this, [this] { updatePopupFromPaper(); });
    connect(oManPopupInk, &QComboBox::activated, this, [this] { updatePopupFromBlackInk(); });
    connect(oManPopupFeed, &QComboBox::activated, this,
            [this](int index) { updatePopupFromFeed(index); });
    connect(oManButtonPrint, &QPushButton::clicked, this, [this] { printButton(); });
    connect(oManButtonMesurement, &QPushButton::clicked, this, [this] { mesurementButton(); });
    connect(oManButtonApply, &QPushButton::clicked, this, [this] { applyButton(); });
    connect(oManButtonOutputChart, &QPushButton::clicked, this, [this] { outputChartButton(); });
    ConnectScreenBar(screenBar, this, m_main, *this);
    // A printer change arrives here whether it was made on this screen or posted from elsewhere.
    m_printerObserver = std::make_unique<ScopedObserver>(
        NotificationCenter::defaultCenter(), "PrinterUpdateNotification",
        [this](int32_t index) { printerUpdate(index); });
}

ManualController::~ManualController() {
    // The order matters: notifications stop first, then the worker is waited for while the widgets
    // that its steps may use still exist, then the relay lets go of this object, and the view goes
    // last.
    m_printerObserver.reset();
    joinWorker();
    m_relay->detach();
    delete m_view.data();
}

void ManualController::joinWorker() {
    // Makes a repeated call harmless: after generateEnded() has joined the thread, the destructor
    // finds nothing left to wait for.
    if (!m_worker.joinable()) {
        return;
    }
    // The worker waits for the steps it hands to this thread (onMainThread): they run here while
    // it is waited for, or each thread would wait for the other forever (a screen closed during a
    // print, say). A step handed over runs as it would from the event loop; the controller's own
    // queued calls (a generation's end) stay for the event loop.
    while (!m_workerEnded) {
        // Delivers nothing but the calls queued for m_handBack, so no user input and no timer can
        // run in the middle of the wait.
        QCoreApplication::sendPostedEvents(&m_handBack, QEvent::MetaCall);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The flag is set before the thread has quite returned, so the join is still needed.
    m_worker.join();
}

// Gives the name stored with the item. The visible text can differ, since loadNib() adds each
// printer with a separate shown name.
std::string ManualController::getSelectedPrinter() const {
    return SelectedName(oManPopupPrinter);
}
std::string ManualController::model() const {
    // A printer without a known model name stands for its own model, so lookups by model still get
    // a usable key. Without a printer the result is empty, which showInit() tests for.
    return GetModelName(getSelectedPrinter()).value_or(getSelectedPrinter());
}
std::string ManualController::instrument() const {
    return SelectedName(oManPopupCalib);
}
std::string ManualController::paper() const {
    return S(oManPopupPaper->currentText());
}
int ManualController::inkNumber() const {
    return GetInkSetNumberFromInkSetName(S(oManPopupInk->currentText()));
}
int ManualController::selectedRow() const {
    return m_list->getListIndex();
}

// ------------------------------------------------------------------ set-up

void ManualController::setPreference(const Value& prefDic) {
    m_prefDic = prefDic;
}

// Has to run before showInit(). The printers go in first because the cascade reads the selected
// one, and the list comes last because it asks for that printer when it sorts and counts its
// records.
void ManualController::loadNib(QWidget* mainWindow) {
    m_mainWindow = mainWindow;
    m_manualLocalize.setLocalize(ScreenTable(), nullptr);
    oManButtonOutputChart->setVisible(GetOperationMode() == 3);
    for (QComboBox* p : {oManPopupPrinter, oManPopupCalib, oManPopupPaper, oManPopupInk,
                         oManPopupQuality, oManPopupFeed, oManPopupAutocut}) {
        p->clear();
    }
    for (const std::string& name : GetPrinterNameArray()) {
        AddNamedItem(oManPopupPrinter, name, ShownPrinterName(name));
    }
    runCascade();
    oManButtonMesurement->setEnabled(false);
    oManButtonApply->setEnabled(false);
    // The saved choices are just kept here; showInit() applies them. Without any, m_manualDic
    // stays as it was.
    if (std::optional<Value> saved = SavedChoices(m_prefDic, "manual")) {
        m_manualDic = std::move(*saved);
    }
    setStepperEdit(std::nullopt, std::nullopt);
    m_list->loadNib();
}

// The instrument step goes on to paper, ink and quality by itself. The feed is not part of that
// chain and gets its own call, for the first entry of its pop-up.
void ManualController::runCascade() {
    updatePopupFromPrinter();
    updatePopupFromCalibMachine();
    updatePopupFromFeed(0);
}

// Restores the saved choices from the top of the cascade downwards. Each one is selected after its
// pop-up has been refilled for the choices above it; in another order a saved paper, for example,
// could be looked for in the list of the wrong instrument.
void ManualController::showInit() {
    const Value* saved = m_manualDic.find("manual");
    const Value none;
    const Value& s = saved ? *saved : none;
    SelectText(oManPopupPrinter, QText(s, "printer"));
    updatePopupFromPrinter();
    SelectText(oManPopupCalib, QText(s, "spectrometer"));
    // Comes after the saved instrument, so an instrument chosen last in the application can take
    // its place.
    SelectLastChosenInstrument(m_main, oManPopupCalib);
    updateMeasureTitle();
    updatePopupFromCalibMachine();
    const std::string m = model();
    // The paper is saved as an id and has to be turned into the name that this model gives it; an
    // unknown id becomes an empty text.
    SelectText(oManPopupPaper, Q(GetMediaName(m, s.textAt("media")).value_or("")));
    updatePopupFromPaper();
    if (const Value* ink = s.find("blackink")) {
        SelectText(oManPopupInk,
                   Q(GetInkSetNameFromInkSetNumber(static_cast<int32_t>(ink->toInt()))));
    }
    updatePopupFromBlackInk();
    // Quality and feed names are looked up by model, so without one both pop-ups stay as the
    // cascade left them.
    if (!m.empty()) {
        if (const Value* quality = s.find("quality")) {
            SelectText(oManPopupQuality, Q(GetQualityName(m, paper(), *quality).value_or("")));
        }
        SelectText(oManPopupFeed, Q(GetPaperSourceName(m, s.textAt("papersource")).value_or("")));
    }
    updatePopupFromFeed(oManPopupFeed->currentIndex());
}

void ManualController::showListInit() {
    m_list->showInit();
}

// Rebuilds the choices from the printer alone, whereas pickupSaveParameter() collects the full
// set.
void ManualController::pickupSavePrinter() {
    m_manualDic = PrinterChoice("manual", getSelectedPrinter());
}

// Stores ids and numbers instead of shown names where there are such, and showInit() turns them
// back. Both methods have to agree on the keys under "manual". An unknown paper or feed is stored
// as an empty id.
void ManualController::pickupSaveParameter() {
    const std::string m = model();
    Value choice = Value::dictionary();
    choice["printer"] = getSelectedPrinter();
    choice["spectrometer"] = instrument();
    choice["media"] = GetMediaId(m, paper()).value_or("");
    choice["blackink"] = inkNumber();
    choice["quality"] = GetQualityResolution(m, paper(), S(oManPopupQuality->currentText()));
    choice["papersource"] = GetPaperSourceId(m, S(oManPopupFeed->currentText())).value_or("");
    m_manualDic = Value::dictionary();
    m_manualDic["manual"] = choice;
    if (m_main.latestPrinterName(8) != getSelectedPrinter()) {
        m_main.changeLatestPrinterName(8);
    }
}

// ------------------------------------------------------------------ cascade

void ManualController::selectPrinter() {
    NotificationCenter::defaultCenter().post("PrinterUpdateNotification",
                                             oManPopupPrinter->currentIndex());
}

void ManualController::printerUpdate(int32_t index) {
    FollowPrinterChange(oManPopupPrinter, index, [this] { runCascade(); });
}

// The main controller is told first, because showInit() later asks it for the instrument chosen
// last.
void ManualController::selectCalibMachine() {
    m_main.instrumentChosen(instrument());
    updateMeasureTitle();
    updatePopupFromCalibMachine();
}

// An instrument that the application controls leads to a measurement, any other to a file, and the
// caption names whichever step comes next.
void ManualController::updateMeasureTitle() {
    oManButtonMesurement->setText(ScreenText(IsMachineControll(instrument()) == 1
                                                 ? "Main_oManButtonNext_Measurement"
                                                 : "Main_oManButtonNext_File"));
}

void ManualController::updatePopupFromPrinter() {
    const std::string printer = getSelectedPrinter();
    const std::string m = model();
    m_main.makePopupCalib(m_relay, oManPopupCalib, m);
    const ValuePtr definition = GetPrinterDriverIniDic(m);
    // Read later by updatePopupFromFeed() and setStepperEdit(), so it must be replaced before
    // either runs for the new printer. A model without a definition leaves it empty, not holding
    // the previous printer's values.
    m_paramDic = definition ? *definition : Value();
    // An answer that is not an array leaves the old entries standing; the same goes for the cuts
    // below.
    if (const Value feeds = GetPaperSourcePopupArray(printer); feeds.isArray()) {
        FillPopup(oManPopupFeed, feeds);
    }
    if (const Value cuts = GetAutocutPopupArray(); cuts.isArray()) {
        FillPopup(oManPopupAutocut, cuts);
    }
    const bool cutter = GetFunctionAutoCutter(printer) == 1;
    oManLabelAutocut->setVisible(cutter);
    oManPopupAutocut->setVisible(cutter);
    setStepperEdit(std::nullopt, std::nullopt);
    SetPrinterJobHistoryFlag(printer);
}

void ManualController::updatePopupFromCalibMachine() {
    const std::string printer = getSelectedPrinter();
    const Value media = m_main.makeMediaPopupArray(model(), instrument());
    if (media.isArray()) {
        // A paper is listed when it supports the printer's ink set or when its support value is 2,
        // which passes for either set. With ink set 1, papers with 1 and 2 are listed and one with
        // 0 is left out, unless the printer is flagged to show them all.
        const bool all = IsFunctionFlagAllPaperDisp(printer) == 1;
        const int32_t inkSet = GetInkSet(printer);
        oManPopupPaper->clear();
        for (const Value& v : *media.asArray()) {
            const std::string name(v.toText());
            const int32_t support = GetMediaInkSet(printer, name);
            if (all || support == inkSet || support == 2) {
                oManPopupPaper->addItem(Q(name));
            }
        }
    }
    // Runs even when no paper list came back, so that ink, feed and quality still match the paper
    // that is selected.
    updatePopupFromPaper();
}

void ManualController::updatePopupFromPaper() {
    if (const Value inks = GetBlackInkPopupArray(getSelectedPrinter(), paper(), 0);
        inks.isArray()) {
        FillPopup(oManPopupInk, inks);
    }
    // Must follow the refill, because the number of inks decides whether there is a choice.
    updatePopupInkEnabled(true);
    updatePopupEnabled();
    // Comes last because the qualities depend on both the paper and the ink now selected.
    updatePopupFromBlackInk();
}

void ManualController::updatePopupFromBlackInk() {
    const std::string printer = getSelectedPrinter();
    const Value qualities = GetQualityPopupArray(printer, paper());
    if (!qualities.isArray()) {
        return;
    }
    // Refilling an empty pop-up selects its first item, so the quality falls back to the entry for
    // all resolutions. Callers that want another one select it after this call.
    oManPopupQuality->clear();
    oManPopupQuality->addItem(ScreenText("ALLResolution"));
    AddCalibratedQualities(oManPopupQuality, qualities, printer, paper(), inkNumber());
}

// The index is the position in the feed pop-up and serves as a text key: the third entry looks up
// "2". Cutting is offered for a roll alone, so a missing source or definition disables the
// autocut.
void ManualController::updatePopupFromFeed(int index) {
    const Value* sources = m_paramDic.find("papersource");
    const Value* source = sources ? sources->find(std::to_string(index)) : nullptr;
    const bool roll = source && source->intAt("roll_flag") == 1;
    oManPopupAutocut->setEnabled(roll);
    SetEnabling(oManLabelAutocut, roll);
}

// With fewer than two inks there is nothing to choose, so the pop-up stays disabled even if flag
// is true.
void ManualController::updatePopupInkEnabled(bool flag) {
    const bool enabled = flag && oManPopupInk->count() == 2;
    oManPopupInk->setEnabled(enabled);
    SetEnabling(oManLabelInk, enabled);
}

void ManualController::updatePopupEnabled() {
    const std::string printer = getSelectedPrinter();
    // Feeds that do not take the selected paper are disabled. If that moved the selection, the
    // pop-up sends no activated signal, so the autocut has to be brought into line here.
    const std::optional<int> moved = EnableFittingItems(oManPopupFeed, [&](const QString& feed) {
        return GetMediaRangeCheck(printer, paper(), S(feed)) == 1;
    });
    if (moved) {
        updatePopupFromFeed(*moved);
    }
}

// ------------------------------------------------------------------ conditions

void ManualController::preferencesChanged(int previousTemperatureMode) {
    // The number on the screen still belongs to the previous unit, so it is read under the old
    // mode and carried over in Celsius before setStepperEdit() adopts the new one. A shown 77
    // under mode 1 (Fahrenheit) is taken as 25 Celsius.
    setStepperEdit(ShownCelsius(oViewTemperature, previousTemperatureMode == 1),
                   ShownNumber(oViewHumidity));
    updateStepperEdit();
}

void ManualController::setStepperEdit(std::optional<int> celsius, std::optional<int> humidity) {
    // Worked out first, since the unit picture, the steppers' limits and the later check in
    // updateStepperEdit() all go by m_range.
    m_range = TemperatureRangeOf(&m_paramDic, m_main.getTemperatureMode());
    oManImageTemperatureUnit->setPixmap(
        ResourcePicture(TemperatureUnitPicture(m_range.fahrenheit, UnitLook::On)));
    oManImageHumidityUnit->setPixmap(
        ResourcePicture(UnitPicture(PictureUnit::Percent, UnitLook::On)));
    // The callback checks the conditions again whenever a stepper reports a change, which keeps
    // the print button up to date.
    SetUpConditions(oViewTemperature, oViewHumidity, celsius, humidity, m_range,
                    [this] { updateStepperEdit(); });
    SayWhyConditionsRefused(oViewTemperature, oViewHumidity, m_range.fahrenheit, m_mainWindow);
}

void ManualController::updateStepperEdit() {
    oManButtonPrint->setEnabled(ConditionsValid(oViewTemperature, oViewHumidity, m_range));
}

// Shows the conditions as open or locked and sets the heading of the screen; create picks between
// the creating and the confirming one. It uses the unit in m_range, so setStepperEdit() must have
// run before.
void ManualController::setConditionsEnabled(bool enabled, bool create) {
    oViewTemperature->setEnabled(enabled);
    oViewHumidity->setEnabled(enabled);
    SetEnabling(oManLabelTemperature, enabled);
    SetEnabling(oManLabelHumidity, enabled);
    const UnitLook look = enabled ? UnitLook::On : UnitLook::Off;
    oManImageTemperatureUnit->setPixmap(
        ResourcePicture(TemperatureUnitPicture(m_range.fahrenheit, look)));
    oManImageHumidityUnit->setPixmap(ResourcePicture(UnitPicture(PictureUnit::Percent, look)));
    oManTextCurrentMode->setText(ScreenText(create ? "Main_oManTextCurrentMode_Create"
                                                   : "Main_oManTextCurrentMode_Confirm"));
    oManImgViewCurrentMode->setPixmap(ResourcePicture(ManualModePicture(!create)));
}

// ------------------------------------------------------------------ showing a record

void ManualController::updateOtherGuiSub(const Value* info, int mode) {
    const Value none;
    const Value& r = info ? *info : none;
    const int64_t status = r.intAt("status");
    const int64_t confirm = r.intAt("status_confirm");
    const int64_t apply = r.intAt("apply");
    auto choicesEnabled = [this](bool enabled) {
        for (QWidget* w :
             {static_cast<QWidget*>(oManPopupCalib), static_cast<QWidget*>(oManPopupPaper),
              static_cast<QWidget*>(oManPopupQuality)}) {
            w->setEnabled(enabled);
        }
        for (QLabel* l : {oManLabelCalib, oManLabelPaper, oManLabelQuality}) {
            SetEnabling(l, enabled);
        }
    };
    if (mode == 0 || mode == -1) {
        choicesEnabled(true);
        oManPopupFeed->setEnabled(true);
        SetEnabling(oManLabelFeed, true);
        updatePopupInkEnabled(true);
        setStepperEdit(std::nullopt, std::nullopt);
        setConditionsEnabled(true, true);
        oManButtonPrint->setEnabled(true);
        // Has the last word on the print button: conditions outside the range switch it off again.
        updateStepperEdit();
        oManButtonMesurement->setEnabled(false);
        oManButtonApply->setEnabled(false);
    } else if (mode == 1) {
        // Follows the cascade from instrument to quality. Each refill resets what lies below it,
        // so the record's value is selected right after the refill of its own pop-up.
        SelectText(oManPopupCalib, QText(r, "mes_machine"));
        updatePopupFromCalibMachine();
        SelectText(oManPopupPaper, QText(r, "media_name"));
        updatePopupFromPaper();
        SelectText(oManPopupInk,
                   Q(GetInkSetNameFromInkSetNumber(static_cast<int32_t>(r.intAt("ink_info")))));
        updatePopupFromBlackInk();
        // Comes after updatePopupFromPaper(), which would otherwise enable the ink again.
        updatePopupInkEnabled(false);
        SelectText(oManPopupQuality, QText(r, "quality"));
        choicesEnabled(false);
        // The feed is not fixed by the record and stays open; the autocut then follows the feed
        // that is selected.
        oManPopupFeed->setEnabled(true);
        updatePopupFromFeed(oManPopupFeed->currentIndex());
        setStepperEdit(static_cast<int>(r.intAt("temperature")),
                       static_cast<int>(r.intAt("humidity")));
        // A record with status 2 locks its conditions and gets the confirming heading; with any
        // other status they stay open under the creating one.
        setConditionsEnabled(status != 2, status != 2);
        auto buttons = [this](bool print, bool measure, bool applyOn) {
            oManButtonPrint->setEnabled(print);
            oManButtonMesurement->setEnabled(measure);
            oManButtonApply->setEnabled(applyOn);
        };
        // An applied record is handled before its status is looked at, since it must not be
        // offered for applying again. Applied with confirmation 4, it gets printing and measuring;
        // with confirmation 0, printing alone.
        if (apply == 1) {
            buttons(true, confirm > 3, false);
        } else if (status == 0) {
            buttons(true, false, false);
        } else if (status == 1) {
            buttons(true, true, false);
        } else if (status == 2 && (confirm == 0 || confirm == 3)) {
            // A measured record can be applied. Measuring joins in once the confirmation has
            // reached 4, so status 2 with confirmation 3 offers printing and applying, and with 4
            // all three.
            buttons(true, false, true);
        } else if (status == 2 && (confirm == 4 || confirm == 5)) {
            buttons(true, true, true);
        }
    } else if (mode == -3) {
        oManButtonMesurement->setEnabled(true);
    }
    const bool shown = mode == 1 || mode == -3;
    auto text = [&](QLabel* l, const char* key) { l->setText(shown ? QText(r, key) : QString()); };
    text(oManTextInformationPrinter, "printer_name");
    text(oManTextInformationSerial, "serial_no");
    // The presence of the number is tested first, so that a record without it shows an empty text
    // and not the name belonging to some default number.
    oManTextInformationInk->setText(
        shown && r.find("ink_info")
            ? Q(GetInkSetNameFromInkSetNumber(static_cast<int32_t>(r.intAt("ink_info"))))
            : QString());
    text(oManTextInformationPday, "print_date");
    text(oManTextInformationMday, "mes_date");
    text(oManTextInformationComment, "comment");
    text(oManTextInformationConfPrint, "print_date_confirm");
    text(oManTextInformationConfDate, "mes_date_confirm");
    const bool accuracy = confirm > kAccuracyMeasured;
    if (accuracy) {
        // The view gets its value before it becomes visible, so it does not appear with the
        // accuracy of the record shown before.
        oViewAccuracy->setCurrentAccuracy(
            GetPrecisionViewValue(static_cast<int32_t>(r.intAt("precision"))));
    }
    oViewAccuracy->setVisible(accuracy);
    oManTextInformationAccuracy_good->setVisible(accuracy);
    oManTextInformationAccuracy_bad->setVisible(accuracy);
    if (mode != -2) {
        updateMeasureTitle();
    }
    // Null until loadNib() has been given the window.
    if (m_mainWindow) {
        m_mainWindow->update();
    }
}

// ------------------------------------------------------------------ measurement

void ManualController::mesurementButton() {
    const std::string printer = getSelectedPrinter();
    const std::string m = model();
    const std::string device = instrument();
    // The list row is translated into the record's own index inside the callback; the row is a
    // position in the sorted list and changes with the order.
    const int row = selectedRow();
    StartMeasurement(
        m_relay, device, m,
        [&] {
            const int32_t index = GetCalibIndexFromPrinterNameAndListIndex(printer, row);
            Value dic = Value::dictionary();
            dic["modelname"] = m;
            dic["calibindex"] = index;
            dic["serial_no"] = GetSerialNo(printer).value_or("");
            dic["inkset"] = GetCalibIndexInkSet(printer, index);
            // The selected status tells which chart is measured: 0 or 1 gives 0 for a first
            // measurement, 2 to 5 give 1 for a record that already has one. calibCompleteProcess()
            // applies the same rule, so the two must change together.
            dic["chart_use_type"] = m_list->getListSelectedStatus() > 1 ? 1 : 0;
            return dic;
        },
        m_mainWindow);
}

// Takes the end of a measurement in one of two directions. A record in confirmation gets its
// precision written at once, and any other goes on to generation, whose result is stored after the
// comment has been entered.
void ManualController::calibCompleteProcess(int result) {
    const std::string printer = getSelectedPrinter();
    const std::string device = instrument();
    const int status = m_list->getListSelectedStatus();
    Value dic = Value::dictionary();
    dic["modelname"] = model();
    dic["chart_use_type"] = status > 1 ? 1 : 0;
    if (!EndMeasurement(m_relay, device, result, &dic, m_mainWindow)) {
        return;
    }
    // Taken once, here, because generation and the comment sheet can take long; the record then
    // carries the time of the measurement and not that of the saving.
    m_mesDate = m_clock->now();
    const int row = selectedRow();
    // Statuses 4 and 5 belong to the confirmation and need no generation.
    if (status > 3) {
        const int32_t precision = GetPrecisionResult(printer, paper());
        // A negative result means failure: the user is told and the record stays as it was. This
        // check also has to come before the conversion to an unsigned number below.
        if (precision < 0) {
            CriticalAlertLater(this, "ERR0018", m_mainWindow);
            return;
        }
        Value item = measurementItem(printer);
        item["precision"] = static_cast<uint16_t>(precision);
        if (!UpdateClbDicOfMeasurement_confirm(row, item)) {
            CriticalAlertLater(this, "ERR0032", m_mainWindow);
        }
        return;
    }
    // Declining ends the matter here, with no generation and nothing written to the record.
    if (!AskToGenerate(m_main, device, m_mainWindow)) {
        return;
    }
    // Printer and paper are read from the pop-ups on this thread and copied into the work, because
    // widgets must not be touched from the worker.
    const std::string media = paper();
    startWorker(GenerationWork(
        this, [this, printer, media] { return DoGenerateProc(m_relay, printer, media); },
        [this](int32_t forecast) { generateEnded(forecast); }));
}

// Builds the fields that both kinds of measurement share. The temperature is stored in Celsius
// whichever unit is shown. Conditions and comment are read at the time of the call, which is why
// generateEnded() calls this from the comment sheet's callback and not before.
Value ManualController::measurementItem(const std::string& printer) const {
    Value item = Value::dictionary();
    item["printer_name"] = printer;
    item["temperature"] = CelsiusOf(oViewTemperature->intValue(), m_range);
    item["humidity"] = oViewHumidity->intValue();
    item["mes_date"] = m_mesDate;
    item["comment"] = S(m_main.sheets().oComTextComment->text());
    return item;
}

void ManualController::generateEnded(int32_t forecast) {
    // The thread has to be joined before m_worker can take the next generation, and the busy mark
    // and the panel are cleared even if the forecast is then refused.
    joinWorker();
    m_busy = false;
    m_main.closePanelProcessing();
    if (!AcceptForecast(forecast, m_mainWindow)) {
        return;
    }
    const std::string printer = getSelectedPrinter();
    const int row = selectedRow();
    // The sheet starts with the comment the record already has. Printer and row are copied into
    // the callback, so the result goes to the record that was selected when generation ended.
    OpenCommentSheet(m_main, QText(GetInformationListItemDic(printer, row), "comment"), this,
                     [this, printer, row](const std::string&) {
                         if (!UpdateClbDicOfMeasurement(row, measurementItem(printer))) {
                             CriticalAlertLater(this, "ERR0032", m_mainWindow);
                         }
                     });
}

// ------------------------------------------------------------------ apply

void ManualController::applyButton() {
    const std::string printer = getSelectedPrinter();
    const int changed = m_main.updatePrinterInfo(printer);
    // Both values end the action before anything is applied; printButton() treats them in the same
    // way.
    if (changed == -1 || changed == 1) {
        return;
    }
    // An empty result means nothing was applied, so no summary sheet opens.
    if (const std::optional<Value> result = ApplyRecord(printer, selectedRow(), m_mainWindow)) {
        OpenApplySheet(m_main, *result);
    }
}

// ------------------------------------------------------------------ print checks

void ManualController::startPrintSoon() {
    // A data folder that cannot take the records is named before paper or ink is used.
    if (!m_main.checkDataFolderWritable(m_mainWindow)) {
        return;
    }
    m_main.openPanelProcessing(0);
    // The delay returns to the event loop, which lets the processing panel appear before
    // printStart() occupies this thread. The timer is tied to this object and does not fire once
    // the controller is gone.
    QTimer::singleShot(m_startDelayMs, this, [this] { printStart(); });
}

// Continues the print after a head cleaning. The nozzle check either lets the print start, asks
// for an automatic cleaning first, or ends the attempt with nothing printed.
void ManualController::headCleaningAfter() {
    switch (AskNozzleCheck(m_main, getSelectedPrinter(), m_clock->now())) {
    case Readiness::AutoCleaningRun:
        m_poll->start(CleaningPoll::Kind::AutoCleaning, getSelectedPrinter(),
                      [this] { startPrintSoon(); });
        break;
    case Readiness::Passed:
        startPrintSoon();
        break;
    default:
        break;
    }
}

// Each route to paper passes the readiness check and ends in startPrintSoon(). A ready printer
// goes there directly, an automatic cleaning goes there when it is over, and a head cleaning
// passes through the nozzle check of headCleaningAfter() first.
void ManualController::printButton() {
    const std::string printer = getSelectedPrinter();
    const int changed = m_main.updatePrinterInfo(printer);
    if (changed == -1 || changed == 1) {
        return;
    }
    switch (CheckPrinterReadiness(m_main, printer, inkNumber(), m_clock->now())) {
    case Readiness::Passed:
        startPrintSoon();
        break;
    case Readiness::HeadCleaningRun:
        // The method returns while the cleaning is followed by m_poll; the print goes on from the
        // callback.
        m_poll->start(CleaningPoll::Kind::HeadCleaning, getSelectedPrinter(),
                      [this] { headCleaningAfter(); });
        break;
    case Readiness::AutoCleaningRun:
        m_poll->start(CleaningPoll::Kind::AutoCleaning, getSelectedPrinter(),
                      [this] { startPrintSoon(); });
        break;
    // Nothing has been opened or started at this point, so there is nothing to undo.
    case Readiness::Stop:
        break;
    }
}

} // namespace hl
