/*
 * Runs the remote-measurement screen: choosing printer, instrument, paper, ink and quality,
 * measuring, and saving the result as a record file. The pop-ups form a cascade in which each
 * choice refills those that depend on it, so code that restores choices must select and refill in
 * that order. A measurement passes from mesurementButton through calibCompleteProcess, a worker
 * thread and generateEnded to the comment and name sheets, and ends in measurementPanelSaved. In
 * the other direction, a file picked in the list fills the same controls through
 * updateOtherGuiSub. Call setPreference before loadNib, which reads the saved choices from it.
 */
#include "ui/remote/CenterController.h"

#include "calib/MeasureFile.h"
#include "foundation/DateTime.h"
#include "hosts/InstrumentHost.h"
#include "hosts/PrinterModel.h"
#include "records/ClbFileFunctions.h"
#include "settings/Alerts.h"
#include "settings/DateStyle.h"
#include "settings/Settings.h"
#include "ui/common/FilePanels.h"
#include "ui/common/MeasurementRelay.h"
#include "ui/common/MeasurementSteps.h"
#include "ui/common/RecordTable.h"
#include "ui/common/SaveNames.h"
#include "ui/common/ScreenParts.h"
#include "ui/common/ScreenPictures.h"
#include "ui/common/ScreenText.h"
#include "ui/controls/DateEditView.h"
#include "ui/controls/EnablingText.h"
#include "ui/controls/MaxTextField.h"
#include "ui/controls/StepperEditView.h"
#include "ui/controls/TimeEditView.h"
#include "ui/main/MainController.h"
#include "ui/main/SharedSheets.h"
#include "ui/remote/CenListController.h"
#include "ui/wizard/WizardClock.h"
#include "uikit/RoundRectView.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <cmath>

namespace hl {

namespace {

// Both the serial field's limit and the exact length mesurementButton demands.
constexpr int kSerialLength = 10;
constexpr int kNameMaxLen = 251;
// A listed record is accepted just when its version field equals this number.
constexpr int32_t kMeasuredVersion = 400;
constexpr int kCommentMaxBytes = 32;

// The folder the screen opens on before one was chosen: the user's documents folder when it
// exists (the location is named even where the folder was never made), else the home folder.
std::filesystem::path DefaultOpenFolder() {
    const std::filesystem::path documents =
        S(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // With an error code a failed check counts as no folder instead of throwing.
    std::error_code ec;
    if (!documents.empty() && std::filesystem::is_directory(documents, ec)) {
        return documents;
    }
    return S(QDir::homePath());
}

// A record date as a moment of the local calendar.
QDateTime DateTimeOf(const Date& date) {
    // Rounds to the nearest millisecond instead of cutting off: 1.2346 s becomes 1235 ms.
    return QDateTime::fromMSecsSinceEpoch(std::llround(date.secondsSince1970 * 1000.0));
}

} // namespace

CenterController::CenterController(MainController& main, std::shared_ptr<WizardClock> clock)
    : m_main(main), m_clock(clock ? std::move(clock) : SystemWizardClock()),
      m_centerLocalize(CenterLocalize()) {
    // Made without a parent; once it is placed in another widget, Qt may delete it first, which
    // the destructor allows for.
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("oRemoteView"));
    const OutletBuilder make{m_centerLocalize};
    auto button = [&](const char* outlet) { return make.button(outlet); };
    auto label = [&](const char* outlet) { return make.label(outlet); };
    auto popup = &OutletBuilder::popup;
    m_relay = MeasurementRelay::to(this);
    // Made before the layout, which takes in the list's table further down.
    m_list = std::make_unique<CenListController>(main, *this);
    // Runs on the worker thread, so the names come in as arguments and are not read from the
    // pop-ups.
    m_generate = [this](const std::string& m, const std::string& paper) {
        return DoGenerateProc(m_relay, m, paper);
    };

    oCenPopupPrinter = popup("oCenPopupPrinter");
    oCenPopupCalib = popup("oCenPopupCalib");
    oCenPopupPaper = popup("oCenPopupPaper");
    oCenPopupQuality = popup("oCenPopupQuality");
    oCenPopupInk = popup("oCenPopupInk");
    // Kept as a member because updatePopupFromPaper dims it together with its pop-up.
    oCenLabelInk = label("oCenLabelInk");
    oCenTextPath = OutletBuilder::named<QLineEdit>("oCenTextPath");
    oCenTextPath->setReadOnly(true);
    oCenButtonChoose = button("oCenButtonChoose");
    oCenTextSerial = OutletBuilder::named<MaxTextField>("oCenTextSerial");
    oViewTemperature = OutletBuilder::named<StepperEditView>("oViewTemperature");
    oViewHumidity = OutletBuilder::named<StepperEditView>("oViewHumidity");
    oCenImageTemperatureUnit = new QLabel;
    oDate = OutletBuilder::named<DateEditView>("oDate");
    oTime = OutletBuilder::named<TimeEditView>("oTime");
    // The fields read as the screens write dates, whatever Qt's locale orders.
    const DateStyle& dates = CurrentDateStyle();
    oDate->setDateFormat(Q(dates.date));
    oTime->setTimeFormat(Q(dates.time), Q(dates.am), Q(dates.pm));
    oCenButtonMesurement = button("oCenButtonMesurement");
    const ScreenBar screenBar = MakeScreenBar(make, "oCen");

    auto* outer = new QVBoxLayout(m_view);
    RoundRectView_Main* title = MakeScreenPanel("oViewCenTitle");
    auto* titleRow = new QHBoxLayout(title);
    titleRow->addWidget(label("oCenLabelCompensation"));
    outer->addWidget(title);
    auto* grid = new QGridLayout;
    int r = 0;
    auto add = [&](QWidget* caption, QWidget* control) {
        grid->addWidget(caption, r, 0);
        // The row number advances after both cells are placed. The nine rows use 0 to 8, which
        // leaves r at 9 for the stretch below them.
        grid->addWidget(control, r++, 1);
    };
    // The labels of the pop-ups name them and give them their mnemonics.
    auto popupRow = [&](QLabel* caption, QComboBox* popup) {
        caption->setBuddy(popup);
        add(caption, popup);
    };
    popupRow(label("oCenLabelPrinter"), oCenPopupPrinter);
    add(label("oCenLabelSelial"), oCenTextSerial);
    popupRow(label("oCenLabelCalib"), oCenPopupCalib);
    popupRow(label("oCenLabelPaper"), oCenPopupPaper);
    popupRow(oCenLabelInk, oCenPopupInk);
    popupRow(label("oCenLabelQuality"), oCenPopupQuality);
    add(label("oCenLabelTemperature"),
        SideBySide({oViewTemperature, oCenImageTemperatureUnit}, true));
    add(label("oCenLabelHumidity"), oViewHumidity);
    add(label("oCenLabelDaytime"), SideBySide({oDate, oTime}, true));
    grid->setColumnStretch(1, 1);
    // The room below the choices stays below them: no gaps open between their rows.
    grid->setRowStretch(r, 1);
    auto* files = new QVBoxLayout;
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(oCenTextPath, 1);
    pathRow->addWidget(oCenButtonChoose);
    files->addLayout(pathRow);
    files->addWidget(m_list->tableView(), 1);
    // The file list below the choices where the window is narrow; both scroll inside the
    // screen where it is small.
    outer->addWidget(MakeScreenContent(SideOrBelow(grid, files)), 1);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(oCenButtonMesurement);
    outer->addLayout(actions);
    // This screen's bar is a plain row, without a panel.
    auto* bar = new QHBoxLayout;
    AddScreenBar(bar, screenBar);
    outer->addLayout(bar);

    // activated fires for the operator's choices but not for selections made in code, so whatever
    // selects an entry itself must also call the matching update method.
    connect(oCenPopupPrinter, &QComboBox::activated, this, [this] { selectPrinter(); });
    connect(oCenPopupCalib, &QComboBox::activated, this, [this] { selectCalibMachine(); });
    connect(oCenPopupPaper, &QComboBox::activated, this, [this] { updatePopupFromPaper(); });
    connect(oCenPopupInk, &QComboBox::activated, this, [this] { updatePopupFromBlackInk(); });
    connect(oCenButtonChoose, &QPushButton::clicked, this, [this] { folderSelectButton(); });
    connect(oCenButtonMesurement, &QPushButton::clicked, this, [this] { mesurementButton(); });
    connect(oCenTextSerial, &QLineEdit::textChanged, this, [this] { updateStepperEdit(); });
    ConnectScreenBar(screenBar, this, m_main, *this);
    // Refills the instruments and papers for the printer already shown, without the ink-set check
    // that selectPrinter makes.
    m_printer2Observer = std::make_unique<ScopedObserver>(
        NotificationCenter::defaultCenter(), "Printer2UpdateNotification", [this](int32_t) {
            updatePopupFromPrinter(std::nullopt);
            updatePopupFromCalibMachine();
        });
}

CenterController::~CenterController() {
    // The order matters: first no notification may start a refill, then the worker must end, since
    // it uses this object and the relay, and just then is the relay detached. Destroying a thread
    // that is still joinable would end the program.
    m_printer2Observer.reset();
    joinWorker();
    m_relay->detach();
    delete m_view.data();
}

void CenterController::joinWorker() {
    // Joining a thread that was never started or is already joined throws, so the test lets this
    // be called at any time.
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

std::string CenterController::model() const {
    return S(oCenPopupPrinter->currentText());
}

std::string CenterController::instrument() const {
    return SelectedName(oCenPopupCalib);
}

int CenterController::inkNumber() const {
    return GetInkSetNumberFromInkSetName(S(oCenPopupInk->currentText()));
}

// ------------------------------------------------------------------ set-up

void CenterController::setPreference(const Value& prefDic) {
    m_prefDic = prefDic;
}

void CenterController::setOpenPath(const std::filesystem::path& path) {
    // Changes the path and its text but reads no files; the caller loads the folder.
    m_openPath = path;
    oCenTextPath->setText(Q(path.string()));
}

void CenterController::loadNib(QWidget* mainWindow) {
    m_mainWindow = mainWindow;
    m_centerLocalize.setLocalize(ScreenTable(), nullptr);
    for (QComboBox* p :
         {oCenPopupPrinter, oCenPopupCalib, oCenPopupPaper, oCenPopupQuality, oCenPopupInk}) {
        p->clear();
    }
    m_openPath = DefaultOpenFolder();
    const std::vector<std::string> models = GetModelNameArray();
    if (!models.empty()) {
        for (const std::string& m : models) {
            oCenPopupPrinter->addItem(Q(m));
        }
        // Fills the pop-ups for the first model, so the screen is complete even when no choice was
        // saved.
        updatePopupFromPrinter(models.front());
        updatePopupFromCalibMachine();
        // The saved choices, each only when the one before it was saved.
        const Value* path = m_prefDic.find("path");
        const std::string_view saved = path ? path->textAt("choosepath") : std::string_view();
        std::error_code ec;
        // A saved folder that no longer exists is passed over and the default stays.
        if (!saved.empty() && std::filesystem::exists(std::filesystem::path(saved), ec)) {
            m_openPath = std::filesystem::path(saved);
        }
        const Value* popup = m_prefDic.find("popup");
        const Value* remote = popup ? popup->find("remote") : nullptr;
        if (remote && remote->find("printer")) {
            // Each selection is followed by its refill, because the next saved value can be
            // selected just when its pop-up holds the entries for the choices before it.
            SelectText(oCenPopupPrinter, QText(*remote, "printer"));
            updatePopupFromPrinter(std::nullopt);
            if (remote->find("spectrometer")) {
                SelectText(oCenPopupCalib, QText(*remote, "spectrometer"));
                updatePopupFromCalibMachine();
                if (remote->find("media")) {
                    // The paper is saved by id and turned into this model's name for it; an
                    // unknown id gives an empty text.
                    SelectText(oCenPopupPaper,
                               Q(GetMediaName(model(), remote->textAt("media")).value_or("")));
                    updatePopupFromPaper();
                    if (const Value* ink = remote->find("blackink")) {
                        SelectText(oCenPopupInk, Q(GetInkSetNameFromInkSetNumber(
                                                     static_cast<int32_t>(ink->toInt()))));
                        updatePopupFromBlackInk();
                        if (const Value* quality = remote->find("quality")) {
                            // Selected last, since updatePopupFromBlackInk has just rebuilt the
                            // quality entries.
                            SelectText(oCenPopupQuality,
                                       Q(GetQualityName(model(), S(oCenPopupPaper->currentText()),
                                                        *quality)
                                             .value_or("")));
                        }
                    }
                }
            }
        }
        updateMeasureTitle();
    }
    // With an empty model list nothing above has set the range, so the fields get their limits
    // here.
    setStepperEdit(std::nullopt, std::nullopt);
    updateStepperEdit();
    oCenTextSerial->setMaxLen(kSerialLength);
    oCenTextSerial->setNumatoAOnly(true);
    SharedSheets& s = m_main.sheets();
    // These two fields belong to the shared sheets, so the limits remain on them after this screen
    // is done with them.
    s.oMesTextName->setMaxLen(kNameMaxLen);
    s.oMesTextName->setPathOnly(true);
    s.oComTextComment->setMaxByte(kCommentMaxBytes);
    oCenTextPath->setText(Q(m_openPath.string()));
    // Noted as already checked, so that checkInkSetStatus warns on a change of printer and not on
    // the first comparison.
    m_backPrinterName = model();
    m_list->loadNib();
}

void CenterController::showInit() {
    // Another screen may have changed the instrument since; the papers depend on it and are
    // refilled only then.
    if (SelectLastChosenInstrument(m_main, oCenPopupCalib)) {
        updateMeasureTitle();
        updatePopupFromCalibMachine();
    }
    ReadClb2File(m_openPath);
    // One reading of the clock serves both fields, so date and time cannot fall on different sides
    // of midnight.
    const QDateTime now = DateTimeOf(m_clock->now());
    oDate->setDate(now, true);
    oTime->setTime(now.time().hour(), now.time().minute(), now.time().second(), true);
    // Forced, because loadNib already noted this printer's name and the plain comparison would
    // skip the check.
    checkInkSetStatus(true);
}

void CenterController::showListInit() {
    m_list->showInit();
}

// Takes a snapshot of the choices under the keys loadNib looks up. Paper is stored by id, quality
// by resolution and ink by number, so each has to be turned back into a name on restoring.
void CenterController::pickupSaveParameter() {
    const std::string m = model();
    const std::string paper = S(oCenPopupPaper->currentText());
    Value choice = Value::dictionary();
    choice["printer"] = m;
    choice["spectrometer"] = instrument();
    choice["media"] = GetMediaId(m, paper).value_or("");
    choice["quality"] = GetQualityResolution(m, paper, S(oCenPopupQuality->currentText()));
    choice["blackink"] = inkNumber();
    m_remoteDic = Value::dictionary();
    m_remoteDic["remote"] = choice;
}

Value CenterController::getSaveParameterAlways() const {
    Value path = Value::dictionary();
    path["choosepath"] = m_openPath.string();
    Value out = Value::dictionary();
    out["remote"] = path;
    return out;
}

// ------------------------------------------------------------------ cascade

void CenterController::selectPrinter() {
    // Must precede nothing but the refills: it compares the new name with the one last checked and
    // then notes the new one.
    checkInkSetStatus(false);
    updatePopupFromPrinter(std::nullopt);
    updatePopupFromCalibMachine();
}

void CenterController::selectCalibMachine() {
    // Reported here and not in updatePopupFromCalibMachine, so that restoring choices or opening a
    // listed file does not count as the operator choosing an instrument.
    m_main.instrumentChosen(instrument());
    updateMeasureTitle();
    updatePopupFromCalibMachine();
}

void CenterController::updateMeasureTitle() {
    // An instrument the program controls gets the measuring title, any other the file title; this
    // has to be called after each change of instrument.
    oCenButtonMesurement->setText(ScreenText(IsMachineControll(instrument()) == 1
                                                 ? "Main_oCenButtonMeasurement"
                                                 : "Main_oCenButtonFile"));
}

void CenterController::updatePopupFromPrinter(std::optional<std::string> name) {
    // A given name takes precedence over the pop-up's text; without one the current entry is used.
    const std::string m = name.value_or(model());
    m_main.makePopupCalib(m_relay, oCenPopupCalib, m);
    const ValuePtr definition = GetPrinterDriverIniDic(m);
    // Set before setStepperEdit, which derives the temperature range from it. A printer without a
    // definition leaves an empty value. The call then resets temperature and humidity, so callers
    // with values to show must set them afterwards.
    m_paramDic = definition ? *definition : Value();
    setStepperEdit(std::nullopt, std::nullopt);
}

void CenterController::updatePopupFromCalibMachine() {
    const std::string m = model();
    const Value media = m_main.makeMediaPopupArray(m, instrument());
    if (!media.isArray()) {
        // Without a paper list the present entries stay, but the rest of the cascade still runs
        // for them.
        updatePopupFromPaper();
        return;
    }
    const int32_t present = GetInkSetFromSelPrinterAll(m);
    oCenPopupPaper->clear();
    for (const Value& v : *media.asArray()) {
        const std::string paper(v.toText());
        const int32_t support = GetMediaInkSet(m, paper);
        // The value 2 matches either side. With present at 1, papers supporting 1 or 2 are listed
        // and one supporting 0 is left out; with present at 2 all papers are listed.
        if (support == present || support == 2 || present == 2) {
            oCenPopupPaper->addItem(Q(paper));
        }
    }
    updatePopupFromPaper();
}

void CenterController::updatePopupFromPaper() {
    const Value inks = GetBlackInkPopupArray(model(), S(oCenPopupPaper->currentText()), 1);
    if (inks.isArray()) {
        FillPopup(oCenPopupInk, inks);
    }
    // With fewer than two inks there is nothing to choose, so the pop-up and its label are dimmed,
    // though its entry still counts in inkNumber.
    const bool both = oCenPopupInk->count() == 2;
    oCenPopupInk->setEnabled(both);
    SetEnabling(oCenLabelInk, both);
    updatePopupFromBlackInk();
}

void CenterController::updatePopupFromBlackInk() {
    const std::string m = model();
    const std::string paper = S(oCenPopupPaper->currentText());
    const Value qualities = GetQualityPopupArray(m, paper);
    if (!qualities.isArray()) {
        return;
    }
    oCenPopupQuality->clear();
    // The entries depend on the ink number as well as the paper, which is why this step ends the
    // cascade. The clear above also drops the chosen quality, so code restoring one selects it
    // after this method.
    AddCalibratedQualities(oCenPopupQuality, qualities, m, paper, inkNumber());
}

void CenterController::checkInkSetStatus(bool force) {
    // The status is asked for just when forced or when the printer changed, so choosing the same
    // printer again does not repeat the warning.
    if ((force || model() != m_backPrinterName) && GetPrinterInkSetStatus(model()) == -1) {
        CriticalAlertPanelRelativeToWindowOk("WRM0008", ScreenTable(), m_mainWindow);
    }
    m_backPrinterName = model();
}

void CenterController::preferencesChanged(int previousTemperatureMode) {
    // The shown temperature is read with the mode it was displayed in and carried over in Celsius;
    // both values are read before setStepperEdit replaces the range.
    setStepperEdit(ShownCelsius(oViewTemperature, previousTemperatureMode == 1),
                   ShownNumber(oViewHumidity));
    updateStepperEdit();
}

void CenterController::setStepperEdit(std::optional<int> celsius, std::optional<int> humidity) {
    // The range comes first, since the unit picture, the field limits and the later validity check
    // all use it. An empty celsius or humidity means no value is given to show.
    m_range = TemperatureRangeOf(&m_paramDic, m_main.getTemperatureMode());
    oCenImageTemperatureUnit->setPixmap(
        ResourcePicture(TemperatureUnitPicture(m_range.fahrenheit, UnitLook::On)));
    SetUpConditions(oViewTemperature, oViewHumidity, celsius, humidity, m_range,
                    [this] { updateStepperEdit(); });
    SayWhyConditionsRefused(oViewTemperature, oViewHumidity, m_range.fahrenheit, m_mainWindow);
}

void CenterController::updateStepperEdit() {
    // A serial number that is merely begun enables the button: five characters pass here, and
    // mesurementButton then asks for the full length.
    oCenButtonMesurement->setEnabled(ConditionsValid(oViewTemperature, oViewHumidity, m_range) &&
                                     !oCenTextSerial->text().isEmpty());
}

// ------------------------------------------------------------------ folder

void CenterController::folderSelectButton() {
    FilePanelRequest request;
    request.kind = FilePanelRequest::Kind::ChooseFolder;
    request.folder = m_openPath;
    request.window = m_mainWindow;
    const std::optional<std::filesystem::path> folder = GetFilePanelPresenter()->present(request);
    // Cancelling the panel leaves both the folder and the list as they were.
    if (!folder) {
        return;
    }
    setOpenPath(*folder);
    ReadClb2File(*folder);
}

// ------------------------------------------------------------------ measurement

void CenterController::mesurementButton() {
    // The check is for the exact length; the field is focused with its text selected so that
    // typing replaces it.
    if (oCenTextSerial->text().size() != kSerialLength) {
        CriticalAlertPanelRelativeToWindowOk("ERR0025", ScreenTable(), m_mainWindow);
        oCenTextSerial->setFocus();
        oCenTextSerial->selectAll();
        return;
    }
    const std::string m = model();
    StartMeasurement(
        m_relay, instrument(), m,
        [&] {
            Value dic = Value::dictionary();
            dic["modelname"] = m;
            dic["calibindex"] = GetCalibIndex(m, S(oCenPopupPaper->currentText()),
                                              S(oCenPopupQuality->currentText()), inkNumber())
                                    .value_or(0);
            dic["serial_no"] = S(oCenTextSerial->text());
            dic["inkset"] = inkNumber();
            dic["chart_use_type"] = 0;
            return dic;
        },
        m_mainWindow);
}

void CenterController::calibCompleteProcess(int result) {
    if (!EndMeasurement(m_relay, instrument(), result, nullptr, m_mainWindow)) {
        return;
    }
    // Taken before the question below, so the record carries the time the measurement ended and
    // not the time it was saved.
    m_mesDate = m_clock->now();
    if (!AskToGenerate(m_main, instrument(), m_mainWindow)) {
        return;
    }
    // Assigning to a thread that is still joinable would end the program, so an earlier worker is
    // joined first.
    joinWorker();
    const std::string m = model();
    const std::string paper = S(oCenPopupPaper->currentText());
    // The names are copied into the work because widgets may not be read off the main thread. Its
    // result comes back through generateEnded.
    m_worker = std::thread(GenerationWork(
        this, [this, m, paper] { return m_generate(m, paper); },
        [this](int32_t forecast) { generateEnded(forecast); }));
}

void CenterController::generateEnded(int32_t forecast) {
    // Joins the worker, so this has to run on another thread than the worker itself.
    joinWorker();
    // Closed before the forecast is judged, so the panel goes away on refusal too.
    m_main.closePanelProcessing();
    if (!AcceptForecast(forecast, m_mainWindow)) {
        return;
    }
    OpenCommentSheet(m_main, QString(), this, [this](const std::string&) {
        // The zero timer lets the comment sheet's callback return before the name sheet is opened;
        // with this as context it is dropped if the controller goes first.
        QTimer::singleShot(0, this, [this] { saveMeasurementFile(); });
    });
}

void CenterController::saveMeasurementFile() {
    SharedSheets& s = m_main.sheets();
    const std::string m = model();
    s.oMesTextName->setText(
        Q(RemoteProposedName(GetPrinterShortName(m).value_or(""), ScreenString("File_Add_SN"),
                             S(oCenTextSerial->text()), DateTimeOf(m_clock->now()))));
    // The proposed name is set before the delegate is installed, so the button is enabled by hand
    // here; later edits switch it with the text.
    s.oMesButtonOk->setEnabled(true);
    s.oMesTextName->setUpdateTextDelegate([&s](MaxTextField*, const QString& text) {
        s.oMesButtonOk->setEnabled(!text.isEmpty());
        return std::optional<QString>();
    });
    // The sheet is shared and reused, so the connection must end after one closing; otherwise each
    // save would add another handler.
    connect(
        s.oPanelName, &QDialog::finished, this,
        [this](int code) { measurementPanelSheetDidEnd(code); }, Qt::SingleShotConnection);
    s.oPanelName->open();
}

void CenterController::measurementPanelSheetDidEnd(int code) {
    SharedSheets& s = m_main.sheets();
    // The value 1 is QDialog's accepted code. On any other the measurement is not written, and the
    // delegate is removed from the shared field.
    if (code != 1) {
        s.oMesTextName->setUpdateTextDelegate({});
        return;
    }
    const std::string name = S(s.oMesTextName->text());
    // The single-shot connection was used up by the closing just handled, so it is made again. The
    // delegate is left in place, so the OK button goes on following the text.
    auto reopen = [this, &s] {
        connect(
            s.oPanelName, &QDialog::finished, this,
            [this](int again) { measurementPanelSheetDidEnd(again); }, Qt::SingleShotConnection);
        s.oPanelName->open();
    };
    // The name is one file of the chosen folder: nothing that leads out of it.
    if (!IsAcceptableSaveName(name) || !IsAcceptableSaveName(WithClbExtension(name))) {
        CriticalAlertPanelRelativeToWindowOkAddSubMsg(
            "ERR0032", "\"" + name + "\" cannot be a file name in the chosen folder.",
            ScreenTable(), m_mainWindow);
        reopen();
        return;
    }
    std::error_code ec;
    const std::filesystem::path folder = S(oCenTextPath->text());
    // Both forms are looked for: "chart1" finds an existing chart1 or chart1.clb, while a typed
    // "chart1.clb" is found by the first test.
    if (std::filesystem::exists(folder / name, ec) ||
        std::filesystem::exists(folder / (name + ".clb"), ec)) {
        // Return keeps the existing file: Cancel is the default.
        if (AlertPanelRelativeToWindowWithButtons(AlertStyle::Critical, "WRM0001",
                                                  {"Replace Button", "Cancel Button"}, 1, 1,
                                                  ScreenTable()) != kAlertDefault) {
            reopen();
            return;
        }
    }
    s.oMesTextName->setUpdateTextDelegate({});
    measurementPanelSaved(name);
}

void CenterController::measurementPanelSaved(const std::string& name) {
    SharedSheets& s = m_main.sheets();
    // The record holds the serial number in upper case, however it was typed.
    const std::string serial = S(oCenTextSerial->text().toUpper());
    Value record = Value::dictionary();
    record["printer_name"] = model();
    record["serial_no"] = serial;
    record["mes_machine"] = instrument();
    record["media_name"] = S(oCenPopupPaper->currentText());
    record["quality"] = S(oCenPopupQuality->currentText());
    record["ink_info"] = inkNumber();
    // Stored in Celsius whichever unit is shown; updateOtherGuiSub passes the stored value back as
    // Celsius.
    record["temperature"] = CelsiusOf(oViewTemperature->intValue(), m_range);
    record["humidity"] = oViewHumidity->intValue();
    // Fields that form no date leave the key out of the record.
    if (const std::optional<Date> printed =
            CombinationDate(oDate->getYear(), oDate->getMonth(), oDate->getDay(), oTime->getHour(),
                            oTime->getMinute(), oTime->getSecond())) {
        record["print_date"] = *printed;
    }
    record["mes_date"] = m_mesDate;
    record["comment"] = S(s.oComTextComment->text());
    const std::filesystem::path folder = S(oCenTextPath->text());
    const std::filesystem::path path = folder / WithClbExtension(name);
    if (GetOperationMode() == 5) {
        // The measurement text file beside the record.
        const mrdplg_info* info = GetMrdplugInfo();
        // Appended to the whole record name, so chart1.clb gets chart1.clb.txt.
        const std::string text = path.string() + ".txt";
        SaveMeasureFile(text.c_str(), info->m_lNumOfSets, info->m_szMenuItem,
                        info->m_usMeasFilter == 2, info->m_stMeasTable.m_pdSampleLab);
    }
    if (!WriteClb2Dic(record, path)) {
        CriticalAlertLater(this, "ERR0032", m_mainWindow);
    }
    // Read again after a failed write too, so the list reflects what the folder really holds.
    ReadClb2File(folder);
}

// ------------------------------------------------------------------ a listed file

void CenterController::updateOtherGuiSub(const Value* record, int mode) {
    // Losing the selection leaves the controls as they are.
    if (mode == -1 || record == nullptr) {
        return;
    }
    const std::string m(record->textAt("d2_00a2"));
    // This and the next check come before any control is changed, so a refused record leaves the
    // form untouched.
    if (oCenPopupPrinter->findText(Q(m)) < 0) {
        CriticalAlertPanelRelativeToWindowOk("WRM0002", ScreenTable(), m_mainWindow);
        return;
    }
    const std::string device(record->textAt("d2_00d6"));
    const int32_t index = static_cast<int32_t>(record->intAt("d2_0130"));
    const Value description = GetCalibIndexDicFromPrinterNameAndCalibIndex(m, index);
    const int32_t present = GetInkSetFromSelPrinterAll(m);
    const int64_t support = description.intAt("support_ink", -1);
    // The parameters are loaded just when the version matches, and 0 means success. The ink rule
    // is the one used for the paper list: with present at 1, a support of 1 or 2 passes and 0 is
    // refused.
    if (record->intAt("d1_0008") != kMeasuredVersion || DoParameterProc(m_relay, device, m) != 0 ||
        !description.isDictionary() || !(present == 2 || support == present || support == 2)) {
        CriticalAlertPanelRelativeToWindowOk("ERR0019", ScreenTable(), m_mainWindow);
        return;
    }
    SelectText(oCenPopupPrinter, Q(m));
    checkInkSetStatus(false);
    // Also resets temperature and humidity and loads this printer's range, so the record's
    // conditions are set further down.
    updatePopupFromPrinter(m);
    oCenTextSerial->setText(QText(*record, "d2_00c4"));
    SelectText(oCenPopupCalib, Q(device));
    updateMeasureTitle();
    // Rebuilds the paper entries for the chosen instrument; the record's paper can be selected
    // just after this.
    updatePopupFromCalibMachine();
    if (description.find("media_name")) {
        SelectText(oCenPopupPaper, QText(description, "media_name"));
    }
    updatePopupFromPaper();
    if (description.find("quality")) {
        SelectText(oCenPopupQuality, QText(description, "quality"));
    }
    if (const Value* ink = description.find("ink_info")) {
        SelectText(oCenPopupInk,
                   Q(GetInkSetNameFromInkSetNumber(static_cast<int32_t>(ink->toInt()))));
    }
    updatePopupFromBlackInk();
    // The quality entries were rebuilt for the record's ink just above, so the quality is selected
    // once more.
    if (description.find("quality")) {
        SelectText(oCenPopupQuality, QText(description, "quality"));
    }
    setStepperEdit(static_cast<int>(record->intAt("d2_0134")),
                   static_cast<int>(record->intAt("d2_0136")));
    // These are the parts of the printing date, which replace the current time that showInit put
    // in the fields.
    const QDate day(static_cast<int>(record->intAt("d2_0118")),
                    static_cast<int>(record->intAt("d2_011a")),
                    static_cast<int>(record->intAt("d2_011c")));
    const QTime time(static_cast<int>(record->intAt("d2_011e")),
                     static_cast<int>(record->intAt("d2_0120")),
                     static_cast<int>(record->intAt("d2_0122")));
    oDate->setDate(QDateTime(day, time), true);
    oTime->setTime(time.hour(), time.minute(), time.second(), true);
    // Setting the serial number already ran this check, but with the conditions from before, so it
    // is repeated on the final values.
    updateStepperEdit();
}

} // namespace hl
