/*
 * Builds a screen around one printer pop-up and a record list, and turns each button into calls on
 * the printer, record and settings functions. The pop-up's selection and the list's row are the
 * shared state: actions read both when they start, and the list reports its row back through
 * updateOtherGuiSub(), which enables the record buttons. A printer change is not handled directly
 * but travels through PrinterUpdateNotification and returns via printerUpdate(). The constructor
 * only creates widgets and connections, so setPreference() and then loadNib() must follow before
 * the pop-up has entries and the folders are set.
 */
#include "ui/config/ConfigController.h"

#include "hosts/PrinterModel.h"
#include "records/ClbFileFunctions.h"
#include "settings/Alerts.h"
#include "settings/Settings.h"
#include "ui/common/FilePanels.h"
#include "ui/common/MeasurementSteps.h"
#include "ui/common/SaveNames.h"
#include "ui/common/ScreenParts.h"
#include "ui/common/ScreenText.h"
#include "ui/config/CfgListController.h"
#include "ui/controls/MaxTextField.h"
#include "ui/main/MainController.h"
#include "ui/main/SharedSheets.h"
#include "ui/wizard/CleaningPoll.h"
#include "ui/wizard/WizardClock.h"
#include "uikit/RoundRectView.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

namespace hl {

namespace {

// openPanelDidEnd() refuses an import once the count has reached this value: at 99998 records one
// more still goes in, at 99999 none does.
constexpr int kRecordLimit = 99999;

// The record panels' filters: record files first, then any file.
std::vector<std::string> RecordFilters() {
    // Each entry follows Qt's filter form, a label and then the patterns in brackets. Both
    // spellings of the extension are listed because pattern matching can be case-sensitive,
    // depending on the platform.
    return {ScreenString("Panel_recordFiles") + " (*.clb *.CLB)",
            ScreenString("Panel_anyFile") + " (*)"};
}

// Qt returns an empty string when it cannot determine the location, so the path can be empty.
std::filesystem::path DocumentsFolder() {
    return S(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

// The saved folder when it is a non-empty text naming an existing item.
std::optional<std::filesystem::path> SavedFolder(const Value& prefDic, std::string_view key) {
    const Value* paths = prefDic.find("path");
    const std::string_view text = paths ? paths->textAt(key) : std::string_view();
    // The error_code overload makes a path that cannot be examined count as not existing. The
    // overload without it would throw and break off loadNib().
    std::error_code ec;
    if (text.empty() || !std::filesystem::exists(std::filesystem::path(text), ec)) {
        return std::nullopt;
    }
    return std::filesystem::path(text);
}

} // namespace

ConfigController::ConfigController(MainController& main, std::shared_ptr<WizardClock> clock)
    : m_main(main), m_configLocalize(ConfigLocalize()) {
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("oConfigView"));
    const OutletBuilder make{m_configLocalize};
    auto button = [&](const char* outlet) { return make.button(outlet); };
    auto label = [&](const char* outlet) { return make.label(outlet); };
    m_poll = std::make_unique<CleaningPoll>(main, clock ? std::move(clock) : SystemWizardClock());

    // Has to exist before the list is built, because getSelectedPrinter() reads this pop-up and
    // the member has no initial value.
    oCfgPopupPrinter = OutletBuilder::popup("oCfgPopupPrinter");
    // The list asks for the selected printer as soon as it has its table.
    m_list = std::make_unique<CfgListController>(main, *this, m_configLocalize);
    oCfgTextSerial = OutletBuilder::plain("oCfgTextSerial");
    oCfgTextInk = OutletBuilder::plain("oCfgTextInk");
    oCfgLabelInk = label("oCfgLabelInk");
    oCfgButtonSearch = button("oCfgButtonSearch");
    oCfgButtonMesApply = button("oCfgButtonMesApply");
    oCfgButtonDelete = button("oCfgButtonDelete");
    oCfgButtonRead = button("oCfgButtonRead");
    oCfgButtonWrite = button("oCfgButtonWrite");
    oCfgButtonComment = button("oCfgButtonComment");
    oCfgButtonNozzle = OutletBuilder::named<QPushButton>("oCfgButtonNozzle");
    oCfgLabelNozzle = label("oCfgLabelNozzle");
    oCfgLabelNozzleExplanation = label("oCfgLabelNozzleExplanation");
    oCfgLabelNozzleExplanation->setWordWrap(true);
    oCfgButtonCleaning = OutletBuilder::named<QPushButton>("oCfgButtonCleaning");
    const ScreenBar screenBar = MakeScreenBar(make, "oCfg");

    // Layout: title; printer, records with details (below them where the window is narrow),
    // record buttons and maintenance, scrolling inside the screen where it is small; bar.
    auto* outer = new QVBoxLayout(m_view);
    RoundRectView_Main* title = MakeScreenPanel("oViewCfgTitle");
    auto* titleRow = new QHBoxLayout(title);
    titleRow->addWidget(label("oCfgLabelConfig"));
    outer->addWidget(title);
    auto* content = new QWidget;
    auto* records = new QVBoxLayout(content);
    records->setContentsMargins(0, 0, 0, 0);
    auto* printerRow = new QGridLayout;
    QLabel* printer = label("oCfgLabelPrinter");
    printerRow->addWidget(printer, 0, 0);
    printerRow->addWidget(oCfgPopupPrinter, 0, 1);
    printerRow->addWidget(oCfgButtonSearch, 0, 2);
    printerRow->addWidget(label("oCfgLabelSerial"), 1, 0);
    printerRow->addWidget(oCfgTextSerial, 1, 1);
    printerRow->addWidget(oCfgLabelInk, 2, 0);
    printerRow->addWidget(oCfgTextInk, 2, 1);
    printerRow->setColumnStretch(1, 1);
    records->addLayout(printerRow);
    QLabel* recordsLabel = label("oCfgLabelCompensation");
    records->addWidget(recordsLabel);
    // The labels of the pop-up and of the list name them and give them their mnemonics.
    printer->setBuddy(oCfgPopupPrinter);
    // setBuddy() needs the table widget itself, which the list has already created in its
    // constructor. The same widget is placed in the layout just below.
    recordsLabel->setBuddy(m_list->tableView());
    auto* table = new QVBoxLayout;
    table->addWidget(m_list->tableView());
    auto* details = new QVBoxLayout;
    details->addWidget(m_list->detailView());
    // The stretch of 1 gives spare height to the records, while the rows of buttons and fields
    // around them keep their natural height.
    records->addWidget(SideOrBelow(table, details), 1);
    auto* recordButtons = new QHBoxLayout;
    for (QPushButton* b : {oCfgButtonMesApply, oCfgButtonDelete, oCfgButtonRead, oCfgButtonWrite,
                           oCfgButtonComment}) {
        recordButtons->addWidget(b);
    }
    recordButtons->addStretch(1);
    records->addLayout(recordButtons);
    auto* maintenance = new QGridLayout;
    maintenance->addWidget(oCfgLabelNozzle, 0, 0);
    maintenance->addWidget(oCfgButtonNozzle, 0, 1);
    maintenance->addWidget(oCfgLabelNozzleExplanation, 0, 2);
    QLabel* cleaning = label("oCfgLabelCleaning");
    maintenance->addWidget(cleaning, 1, 0);
    maintenance->addWidget(oCfgButtonCleaning, 1, 1);
    QLabel* cleaningExplanation = label("oCfgLabelCleaningExplanation");
    cleaningExplanation->setWordWrap(true);
    maintenance->addWidget(cleaningExplanation, 1, 2);
    maintenance->setColumnStretch(2, 1);
    // The buttons show only "▶": their labels name them and give them their mnemonics.
    oCfgLabelNozzle->setBuddy(oCfgButtonNozzle);
    cleaning->setBuddy(oCfgButtonCleaning);
    records->addLayout(maintenance);
    outer->addWidget(MakeScreenContent(content), 1);
    RoundRectView_Main* bar = MakeScreenPanel("oViewCfgBar");
    AddScreenBar(new QHBoxLayout(bar), screenBar);
    outer->addWidget(bar);

    // activated fires only when the operator picks an entry, not when code fills the pop-up or
    // changes its selection. So loadNib() and selectSavedPrinter() post no printer notification
    // through this connection.
    connect(oCfgPopupPrinter, &QComboBox::activated, this, [this] { selectPrinter(); });
    connect(oCfgButtonSearch, &QPushButton::clicked, this, [this] { upPrinterInfoButton(); });
    connect(oCfgButtonMesApply, &QPushButton::clicked, this, [this] { applyButton(); });
    connect(oCfgButtonDelete, &QPushButton::clicked, this, [this] { deleteButton(); });
    connect(oCfgButtonRead, &QPushButton::clicked, this, [this] { readButton(); });
    connect(oCfgButtonWrite, &QPushButton::clicked, this, [this] { writeButton(); });
    connect(oCfgButtonComment, &QPushButton::clicked, this, [this] { commentButton(); });
    connect(oCfgButtonNozzle, &QPushButton::clicked, this, [this] { autoCleaningButton(); });
    connect(oCfgButtonCleaning, &QPushButton::clicked, this, [this] { powerCleaningButton(); });
    ConnectScreenBar(screenBar, this, m_main, *this);
    // The callback uses this object's widgets, so the observer is held as a member and lives no
    // longer than the controller. It also receives the notifications this screen posts itself.
    m_printerObserver = std::make_unique<ScopedObserver>(
        NotificationCenter::defaultCenter(), "PrinterUpdateNotification",
        [this](int32_t index) { printerUpdate(index); });
}

ConfigController::~ConfigController() {
    // Goes first, so that no printer notification can reach printerUpdate() while the pop-up is
    // being deleted.
    m_printerObserver.reset();
    // The view is held by a QPointer, which becomes null if a parent widget has already destroyed
    // it. Deleting null then does nothing, so the view is not deleted twice.
    delete m_view.data();
}

std::string ConfigController::getSelectedPrinter() const {
    return SelectedName(oCfgPopupPrinter);
}

// The list's index starts at 0 before anything has been selected, so a row number alone does not
// prove that a record exists.
int ConfigController::selectedRow() const {
    return m_list->getListIndex();
}

// ------------------------------------------------------------------ set-up

void ConfigController::setPreference(const Value& prefDic) {
    // loadNib() is the only reader of this copy. Preferences set after it has run change neither
    // the folders nor the selected printer.
    m_prefDic = prefDic;
}

// The order matters: the pop-up is filled before the saved printer is selected, the serial number
// and ink are shown for that selection, and the list is loaded last, when the printer it asks for
// is settled.
void ConfigController::loadNib(QWidget* mainWindow) {
    m_mainWindow = mainWindow;
    m_configLocalize.setLocalize(ScreenTable(), nullptr);
    oCfgButtonNozzle->setText(QStringLiteral("\u25B6"));
    oCfgButtonCleaning->setText(QStringLiteral("\u25B6"));
    // Without this, a second call would add every printer again.
    oCfgPopupPrinter->clear();
    for (const std::string& name : GetPrinterNameArray()) {
        AddNamedItem(oCfgPopupPrinter, name, ShownPrinterName(name));
    }
    // These four act on a selected record and stay off until updateOtherGuiSub() reports one.
    // Reading a file needs no selected record, so its button is left out.
    for (QPushButton* b :
         {oCfgButtonMesApply, oCfgButtonDelete, oCfgButtonWrite, oCfgButtonComment}) {
        b->setEnabled(false);
    }
    // The saved folders and printer.
    m_openPath = DocumentsFolder();
    // Both folders start at the documents folder and are replaced separately below. If only
    // "savepath" names something that still exists, the open panel keeps the documents folder and
    // the save panel uses the saved one.
    m_savePath = DocumentsFolder();
    if (auto p = SavedFolder(m_prefDic, "openpath")) {
        m_openPath = *p;
    }
    if (auto p = SavedFolder(m_prefDic, "savepath")) {
        m_savePath = *p;
    }
    // Without saved choices m_configDic keeps its present value, and selectSavedPrinter() looks up
    // an empty name if that holds no printer.
    if (std::optional<Value> saved = SavedChoices(m_prefDic, "config")) {
        m_configDic = std::move(*saved);
    }
    selectSavedPrinter();
    updatePrinterSubInfo();
    m_list->loadNib();
}

// Reads the printer from m_configDic, which loadNib() and pickupSavePrinter() write. A choice made
// in the pop-up but not yet picked up is therefore not what gets selected here.
void ConfigController::selectSavedPrinter() {
    const Value* entry = m_configDic.find("config");
    const std::string_view printer = entry ? entry->textAt("printer") : std::string_view();
    SelectText(oCfgPopupPrinter, Q(printer));
}

// Refreshes only the pop-up and the printer's fields. The record list is brought up to date by
// showListInit().
void ConfigController::showInit() {
    selectSavedPrinter();
    updatePrinterSubInfo();
}

// The list shows the selected printer's records on disk: the saved printer is selected first,
// and a printer whose serial number this session does not know yet is asked for it (quietly: a
// printer that does not answer leaves the list empty, and its buttons say so when used).
void ConfigController::showListInit() {
    selectSavedPrinter();
    m_main.learnSerialNumber(getSelectedPrinter());
    m_list->showInit();
}

// Replaces the whole dictionary, which is both what getSaveParameter() hands out and what the next
// selectSavedPrinter() goes back to.
void ConfigController::pickupSavePrinter() {
    m_configDic = PrinterChoice("config", getSelectedPrinter());
}

void ConfigController::pickupSaveParameter() {
    pickupSavePrinter();
    // The main controller is called only on a difference, so leaving the screen with the same
    // printer does not touch its entry.
    if (m_main.latestPrinterName(6) != getSelectedPrinter()) {
        m_main.changeLatestPrinterName(6);
    }
}

// Built afresh from the members at each call, so it has the folders last used in the panels even
// if pickupSaveParameter() has not run. The shape is {"config": {"openpath": ..., "savepath":
// ...}}.
Value ConfigController::getSaveParameterAlways() const {
    Value paths = Value::dictionary();
    paths["openpath"] = m_openPath.string();
    paths["savepath"] = m_savePath.string();
    Value out = Value::dictionary();
    out["config"] = paths;
    return out;
}

// ------------------------------------------------------------------ printer

void ConfigController::selectPrinter() {
    // Updates nothing here: the posted index comes back through m_printerObserver, so this screen
    // follows the same path as any other observer of the notification.
    NotificationCenter::defaultCenter().post("PrinterUpdateNotification",
                                             oCfgPopupPrinter->currentIndex());
}

void ConfigController::printerUpdate(int32_t index) {
    // The refresh is passed as a callback, so the fields are read again only once the pop-up has
    // been dealt with, and updatePrinterSubInfo() sees the printer that is selected by then.
    FollowPrinterChange(oCfgPopupPrinter, index, [this] { updatePrinterSubInfo(); });
}

void ConfigController::updatePrinterSubInfo() {
    const std::string printer = getSelectedPrinter();
    // A printer whose serial number is not known gives an empty field, which also removes the
    // number of the printer shown before.
    oCfgTextSerial->setText(Q(GetSerialNo(printer).value_or("")));
    const bool allPapers = IsFunctionFlagAllPaperDisp(printer) == 1;
    oCfgTextInk->setVisible(!allPapers);
    oCfgLabelInk->setVisible(!allPapers);
    // While the ink fields are hidden their text is left as it was. It is written again whenever a
    // printer that shows them is selected.
    if (!allPapers) {
        oCfgTextInk->setText(Q(GetInkSetNameFromInkSetNumber(GetInkSet(printer))));
    }
}

// Tries the driver first, then the printer itself, and picks one message from what the read found.
// Only a missing driver ends the application; a printer that fails to answer leaves the screen as
// it was.
void ConfigController::upPrinterInfoButton() {
    const std::string printer = getSelectedPrinter();
    if (CheckPrinterDriverExist(printer) == 0) {
        CriticalAlertPanelRelativeToWindowOk("ERR0028", ScreenTable(), m_mainWindow);
        // The choices are saved, then the application ends without the quit question.
        m_main.setImmediateTerminateFlg(1);
        m_main.performExitAction();
        return;
    }
    // Has to be taken before the printer is read: the messages below depend on whether a serial
    // number was known beforehand, not on the one just obtained.
    const std::string known = GetSerialNo(printer).value_or("");
    uint16_t moved = 0;
    std::string serial;
    // Any non-zero result is a failure. The two output values are used only after this check.
    if (GetSerialNoWithPrinterAccess(printer, moved, serial) != 0) {
        CriticalAlertPanelRelativeToWindowOk("ERR0003", ScreenTable(), m_mainWindow);
        return;
    }
    std::string key;
    bool inkChanged = false;
    std::optional<std::string> owner;
    if (known.empty()) {
        // Looked up only for a printer with no known serial number, to find out whether records
        // are already filed under the number just read.
        owner = GetPrinterKeyFromSerial(printer, serial, GetInkSet(printer));
    }
    // The first match wins. A known number with moved at 1 gives INF0013; no known number, but an
    // owner with, say, 3 records, gives INF0014. Everything else, such as a known number that has
    // not moved or an owner with 0 records, goes on to the ink comparison.
    if (!known.empty() && moved == 1) {
        key = "INF0013";
    } else if (known.empty() && owner && GetClbListCount(*owner) > 0) {
        key = "INF0014";
    } else {
        // The stored ink set is compared with the current one: 1 against 2 counts as a change and
        // gives INF0017, 1 against 1 gives INF0015.
        const int32_t before = GetInkSet(printer);
        const int32_t after = GetCurrentInkSet(printer);
        inkChanged = before != after;
        if (inkChanged) {
            UpdatePrinterDriverIniDic(GetPrinterListExtraDic());
            // The model name is the key here, with the printer's own name standing in when no
            // model is found.
            m_main.removeAllMediaPopupArray(GetModelName(printer).value_or(printer));
            key = "INF0017";
        } else {
            key = "INF0015";
        }
    }
    StatusAlertPanelRelativeToWindowOk(key, ScreenTable(), m_mainWindow);
    // The serial number read may be the one the printer's records on disk are filed under.
    m_list->showInit();
    // The selection is unchanged, but posting its index again makes the observers take up the new
    // ink set. This waits until the driver data and media arrays have been updated above.
    if (inkChanged) {
        NotificationCenter::defaultCenter().post("PrinterUpdateNotification",
                                                 oCfgPopupPrinter->currentIndex());
        NotificationCenter::defaultCenter().post("Printer2UpdateNotification", 0);
    }
    // Needed even without an ink change, because no notification is posted then and the serial
    // number on show may be out of date.
    updatePrinterSubInfo();
}

// ------------------------------------------------------------------ records

void ConfigController::applyButton() {
    const std::string printer = getSelectedPrinter();
    const int changed = m_main.updatePrinterInfo(printer);
    // Both results end the action before the record is touched. startCleaning() stops only at -1,
    // so a result of 1 ends applying but not a cleaning.
    if (changed == -1 || changed == 1) {
        return;
    }
    updatePrinterSubInfo();
    // The row is read after the printer information has been updated, so it is the list's row at
    // this moment.
    const std::optional<Value> result = ApplyRecord(printer, selectedRow(), m_mainWindow);
    if (!result || result->intAt("apply") != 1) {
        return; // un-applied: nothing to show
    }
    OpenApplySheet(m_main, *result);
}

void ConfigController::deleteButton() {
    // Return keeps the record: Cancel is the default. Only an applied record is said to be no
    // longer applied.
    const Value apply = GetCompensationListItem(getSelectedPrinter(), kListApply, selectedRow());
    // The null test comes first, so a row without an apply entry counts as not applied and gets
    // the plain question.
    const bool applied = !apply.isNull() && apply.toInt() == 1;
    if (AlertPanelRelativeToWindowWithButtons(AlertStyle::Plain,
                                              applied ? "Alert_deleteApplyOff" : "Alert_delete",
                                              {"Delete Button", "Cancel Button"}, 1, 1,
                                              ScreenTable(), m_mainWindow) != kAlertDefault) {
        return;
    }
    // Reached only when the panel returned kAlertDefault; every other answer leaves the record in
    // place.
    if (!UpdateClbDicOfDelete(getSelectedPrinter(), selectedRow())) {
        CriticalAlertPanelRelativeToWindowOk("ERR0033", ScreenTable(), m_mainWindow);
    }
}

void ConfigController::readButton() {
    const std::string printer = getSelectedPrinter();
    // Records are filed under a printer's serial number, so an import is refused before the panel
    // opens when none is known.
    if (GetSerialNo(printer).value_or("").empty()) {
        CriticalAlertPanelRelativeToWindowOk("WRM0003", ScreenTable(), m_mainWindow);
        return;
    }
    FilePanelRequest request;
    request.kind = FilePanelRequest::Kind::OpenFile;
    request.folder = m_openPath;
    request.type = "clb";
    request.title = ScreenString("Panel_importRecord title");
    request.filters = RecordFilters();
    request.window = m_mainWindow;
    const std::optional<std::filesystem::path> file = GetFilePanelPresenter()->present(request);
    if (!file) {
        return;
    }
    // Changed only after a file was chosen: cancelling keeps the earlier folder. The next open
    // panel starts here, and getSaveParameterAlways() hands it out for saving.
    m_openPath = file->parent_path();
    // After the panel has closed.
    QTimer::singleShot(0, this, [this, path = *file] { openPanelDidEnd(path); });
}

void ConfigController::openPanelDidEnd(const std::filesystem::path& file) {
    // This runs in a later turn of the event loop than readButton(), so the printer is asked for
    // again instead of being passed along.
    const std::string printer = getSelectedPrinter();
    if (GetClbListCount(GetPrinterKeyFromName(printer)) >= kRecordLimit) {
        CriticalAlertPanelRelativeToWindowOk("ERR0012", ScreenTable(), m_mainWindow);
        return;
    }
    Value errDic = Value::dictionary();
    const std::optional<std::string> key =
        UpdateClbDicOfReadData(printer, file, errDic, m_main.getDryTime());
    // No key means there is nothing to report. Otherwise the key names the message to show.
    if (!key) {
        return;
    }
    // These three keys get a plain alert. Any other key opens the sheet that also shows the
    // printer, serial number, ink and comment from errDic.
    if (*key == "ERR0031" || *key == "ERR0032" || *key == "ERR0019") {
        CriticalAlertPanelRelativeToWindowOk(*key, ScreenTable(), m_mainWindow);
        return;
    }
    showErrPanel(*key, errDic);
}

void ConfigController::showErrPanel(const std::string& key, const Value& errDic) {
    SharedSheets& s = m_main.sheets();
    s.oErrTextFile->setText(Q(GetKindString("title", key, ScreenTable())));
    s.oErrTextPrinter->setText(QText(errDic, "printer_name"));
    s.oErrTextSerial->setText(QText(errDic, "serial_no"));
    // The ink name is looked up only when the entry is there and is a number; otherwise the field
    // is emptied.
    const Value* ink = errDic.find("ink_info");
    s.oErrTextInkSet->setText(ink && ink->isNumber() ? Q(GetInkSetNameFromInkSetNumber(
                                                           static_cast<int32_t>(ink->toInt())))
                                                     : QString());
    s.oErrTextComment->setText(QText(errDic, "comment"));
    // The sheet is shared and lives on after closing, so the connection must be single-shot:
    // without that, each import error would add one more handler. The labels are cleared so that
    // these texts do not stay in the sheet.
    connect(
        s.oPanelError, &QDialog::finished, this,
        [&s] {
            s.oPanelError->hide();
            for (QLabel* l : {s.oErrTextFile, s.oErrTextPrinter, s.oErrTextSerial, s.oErrTextInkSet,
                              s.oErrTextComment}) {
                l->clear();
            }
        },
        Qt::SingleShotConnection);
    // open() returns at once without waiting for the operator, which is why the clean-up hangs on
    // finished and is connected beforehand.
    s.oPanelError->open();
}

void ConfigController::writeButton() {
    const std::string printer = getSelectedPrinter();
    // Taken once, so the proposed name and the exported record refer to the same row even if the
    // selection changes while the panel is open.
    const int row = selectedRow();
    const std::optional<std::filesystem::path> record = GetClbFilePathFromListIndex(printer, row);
    const std::string model = GetModelName(printer).value_or(printer);
    FilePanelRequest request;
    request.kind = FilePanelRequest::Kind::SaveFile;
    request.folder = m_savePath;
    request.type = "clb";
    request.title = ScreenString("Panel_exportRecord title");
    request.filters = RecordFilters();
    request.window = m_mainWindow;
    // The name is put together from the printer's short name, the serial number and the record
    // file's stem. A missing part is passed as an empty string, so a printer without a serial
    // number still gets a proposal.
    request.name = WithClbExtension(ExportProposedName(
        GetPrinterShortName(model).value_or(""), ScreenString("File_Add_SN"),
        GetSerialNo(printer).value_or(""), record ? record->stem().string() : std::string()));
    const std::optional<std::filesystem::path> file = GetFilePanelPresenter()->present(request);
    if (!file) {
        return;
    }
    m_savePath = file->parent_path();
    // A failed write is reported through CriticalAlertLater rather than directly, since the save
    // panel has only just returned.
    if (!WriteClbDicOfWriteData(printer, row, *file)) {
        CriticalAlertLater(this, "ERR0032", m_mainWindow);
    }
}

void ConfigController::commentButton() {
    const std::string printer = getSelectedPrinter();
    const int row = selectedRow();
    SharedSheets& s = m_main.sheets();
    const Value info = GetInformationListItemDic(printer, row);
    s.oComTextComment2->setText(QText(info, "comment"));
    // Printer and row are captured by value when the sheet opens, so the comment goes to that
    // printer and row number even if the selection has moved on by the time the sheet closes.
    connect(
        s.oPanelComment2, &QDialog::finished, this,
        [this, printer, row, &s](int code) {
            // 1 is QDialog::Accepted. Any other code drops the edited text and leaves the record's
            // comment unchanged.
            if (code != 1) {
                return;
            }
            Value item = Value::dictionary();
            item["printer_name"] = printer;
            item["comment"] = S(s.oComTextComment2->text());
            if (!UpdateClbDicOfCommentEdit(row, item)) {
                CriticalAlertLater(this, "ERR0032", m_mainWindow);
            }
        },
        Qt::SingleShotConnection);
    s.oPanelComment2->open();
}

// ------------------------------------------------------------------ cleaning

void ConfigController::autoCleaningButton() {
    startCleaning(CleaningPoll::Kind::AutoCleaning);
}

void ConfigController::powerCleaningButton() {
    startCleaning(CleaningPoll::Kind::HeadCleaning);
}

void ConfigController::startCleaning(CleaningPoll::Kind kind) {
    const std::string printer = getSelectedPrinter();
    // The command is sent only after the printer information has been updated, and -1 ends the
    // action with no command and no poll.
    if (m_main.updatePrinterInfo(printer) == -1) {
        return;
    }
    updatePrinterSubInfo();
    const auto sent = kind == CleaningPoll::Kind::AutoCleaning
                          ? m_main.autoCleaningCommand(printer, 1)
                          : m_main.headCleaningCommand(printer, 1);
    // The poll starts only when the command returned 0. After any other result no progress is
    // followed, and nothing is reported from here.
    if (sent == 0) {
        m_poll->start(kind, printer, {});
    }
}

// ------------------------------------------------------------------ record buttons

void ConfigController::updateOtherGuiSub(const Value* info, int kind) {
    // The buttons work in two pairs: apply with export, and delete with comment. Both buttons of a
    // pair always change together.
    auto set = [this](bool applyExport, bool deleteComment) {
        oCfgButtonMesApply->setEnabled(applyExport);
        oCfgButtonWrite->setEnabled(applyExport);
        oCfgButtonDelete->setEnabled(deleteComment);
        oCfgButtonComment->setEnabled(deleteComment);
    };
    if (kind == -1 || info == nullptr) {
        set(false, false);
    } else if (kind == 1) {
        // Status 0 or 1 allows only delete and comment, while 2 allows all four. So a record with
        // status 1 can be removed or annotated, but not applied or exported.
        const int64_t status = info->intAt("status", -1);
        if (status == 0 || status == 1) {
            set(false, true);
        } else if (status == 2) {
            set(true, true);
        }
    }
    updatePrinterSubInfo();
    // This depends on the printer and not on the record, so it is set on every call, also when the
    // list has no record to report.
    const bool nozzle = GetFunctionAutoCleaningButton(getSelectedPrinter()) == 1;
    for (QWidget* w :
         {static_cast<QWidget*>(oCfgButtonNozzle), static_cast<QWidget*>(oCfgLabelNozzle),
          static_cast<QWidget*>(oCfgLabelNozzleExplanation)}) {
        w->setEnabled(nozzle);
    }
    // The window is null until loadNib() has stored it, so a report from the list before that
    // skips the repaint.
    if (m_mainWindow) {
        m_mainWindow->update();
    }
}

} // namespace hl
