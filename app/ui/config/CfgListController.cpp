/*
 * Shows a printer's calibration records in a table and the selected record's details in a pane
 * below its title. A selected row is turned into the record's key, the key is passed to
 * MainController and the details are filled from the row. The row (m_listIndex) holds for the
 * current sort order alone, while the key (m_listCalibIndex) identifies the record, so code that
 * sorts must look one up again from the other. Selections made by the program go through select(),
 * which silences the selection handler; its callers update the key and the details themselves.
 * loadNib has to follow the constructor before selections are handled and the redraw timer runs.
 */
#include "ui/config/CfgListController.h"

#include "hosts/InstrumentHost.h"
#include "records/ClbFileFunctions.h"
#include "ui/common/RecordTable.h"
#include "ui/common/ScreenText.h"
#include "ui/config/ConfigController.h"
#include "ui/controls/IconedCell.h"
#include "ui/main/LocalizeObjects.h"
#include "ui/main/MainController.h"
#include "ui/panels/AccuracyView.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

namespace hl {

namespace {

constexpr int kRedrawMs = 5000;
constexpr int kAccuracyMeasured = 4; // a confirmation status above it was measured

// A missing or non-numeric ink, and any number other than 0 and 1, gives an empty text.
QString InkName(const Value& info) {
    const Value* ink = info.find("ink_info");
    if (ink == nullptr || !ink->isNumber()) {
        return {};
    }
    const int64_t n = ink->toInt();
    return n == 0 ? ScreenText("BInk_Photo") : n == 1 ? ScreenText("BInk_Mat") : QString();
}

} // namespace

CfgListController::CfgListController(MainController& main, ConfigController& config,
                                     LocalizeObject& texts)
    : m_main(main), m_config(config) {
    // The printer is passed as a callback, not as a value, so the model can ask for the one
    // selected at that moment.
    m_model = new RecordTableModel(
        [this] { return m_config.getSelectedPrinter(); }, false,
        {QStringLiteral("Main_oCfgTablePaper"), QStringLiteral("Main_oCfgTableQuality"),
         QStringLiteral("Main_oCfgTableApply"), QStringLiteral("Main_oCfgTableStatus"),
         QStringLiteral("Main_oCfgTableComment"), QString()},
        this);
    oCfgTableCompensation = new IconedTableView;
    oCfgTableCompensation->setObjectName(QStringLiteral("oCfgTableCompensation"));
    oCfgTableCompensation->setModel(m_model);
    oCfgTableCompensation->awakeFromNib(RecordColumnIdentifiers());
    oCfgTableCompensation->setSelectionBehavior(QAbstractItemView::SelectRows);
    oCfgTableCompensation->setSelectionMode(QAbstractItemView::SingleSelection);
    oCfgTableCompensation->setShowGrid(false);
    oCfgTableCompensation->verticalHeader()->hide();
    oCfgTableCompensation->setMinimumHeight(160);

    m_detail = new QWidget;
    m_detail->setObjectName(QStringLiteral("oCfgTextInformationFrame"));
    // A child widget does not paint its Window colour by itself; without this the white palette
    // would not show.
    m_detail->setAutoFillBackground(true);
    QPalette white = m_detail->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_detail->setPalette(white);
    auto* form = new QFormLayout;
    // Adds one line to the form. The value label is returned through the reference into the member
    // that updateOtherGui later fills, while the caption gets its fixed text here and is not kept.
    auto row = [&](const char* indexOutlet, QLabel*& value, const char* outlet) {
        auto* caption = new QLabel;
        texts.bind(indexOutlet, caption);
        value = new QLabel;
        value->setObjectName(QLatin1String(outlet));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(caption, value);
    };
    row("oCfgTextInformationIndexPrinter", oCfgTextInformationPrinter,
        "oCfgTextInformationPrinter");
    row("oCfgTextInformationIndexSerial", oCfgTextInformationSerial, "oCfgTextInformationSerial");
    row("oCfgTextInformationIndexInk", oCfgTextInformationInk, "oCfgTextInformationInk");
    row("oCfgTextInformationIndexPday", oCfgTextInformationPday, "oCfgTextInformationPday");
    row("oCfgTextInformationIndexMday", oCfgTextInformationMday, "oCfgTextInformationMday");
    row("oCfgTextInformationIndexComment", oCfgTextInformationComment,
        "oCfgTextInformationComment");
    row("oCfgTextInformationIndexConfPrint", oCfgTextInformationConfPrint,
        "oCfgTextInformationConfPrint");
    row("oCfgTextInformationIndexConfDate", oCfgTextInformationConfDate,
        "oCfgTextInformationConfDate");
    oViewAccuracy = new AccuracyView;
    oViewAccuracy->setObjectName(QStringLiteral("oViewAccuracy"));
    oViewAccuracy->setFixedSize(160, 24);
    oCfgTextInformationAccuracy_good = new QLabel;
    oCfgTextInformationAccuracy_bad = new QLabel;
    texts.bind("oCfgTextInformationIndexAccuracy_good", oCfgTextInformationAccuracy_good);
    texts.bind("oCfgTextInformationIndexAccuracy_bad", oCfgTextInformationAccuracy_bad);
    auto* accuracy = new QHBoxLayout;
    accuracy->addWidget(oCfgTextInformationAccuracy_bad);
    accuracy->addWidget(oViewAccuracy);
    accuracy->addWidget(oCfgTextInformationAccuracy_good);
    accuracy->addStretch(1);
    auto* accuracyCaption = new QLabel;
    texts.bind("oCfgTextInformationIndexAccuracy", accuracyCaption);
    form->addRow(accuracyCaption, accuracy);
    auto* outer = new QVBoxLayout(m_detail);
    auto* title = new QLabel;
    texts.bind("oCfgTextInformationIndexLabel", title);
    outer->addWidget(title);
    outer->addLayout(form);

    connect(oCfgTableCompensation->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { listSort(column); });
    connect(oCfgTableCompensation->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        // The signal also comes when the program sets the widths. Those changes are skipped, so
        // that widths the operator did not choose do not replace the stored ones.
        if (m_resizingFlg || FillingTheView(oCfgTableCompensation)) {
            return;
        }
        Value widths = Value::dictionary();
        // A key's position is taken as the column number, so the keys must be in the order of the
        // table's columns.
        const auto& keys = RecordColumnWidthKeys();
        for (std::size_t c = 0; c < keys.size(); ++c) {
            widths[keys[c]] = oCfgTableCompensation->columnWidth(static_cast<int>(c));
        }
        m_main.setListHeaderSize(widths);
    });
    m_redraw.setInterval(kRedrawMs);
    // Only repaints the visible cells; the records are not reloaded. The viewport is the widget an
    // item view draws on.
    connect(&m_redraw, &QTimer::timeout, this,
            [this] { oCfgTableCompensation->viewport()->update(); });
    m_listObserver = std::make_unique<ScopedObserver>(
        NotificationCenter::defaultCenter(), "ListUpdateNotification",
        [this](int32_t number) { listUpdate(number); });
}

CfgListController::~CfgListController() {
    // The observer's callback uses this object, so it is removed before anything else is torn
    // down.
    m_listObserver.reset();
}

QWidget* CfgListController::tableView() const {
    return oCfgTableCompensation;
}

void CfgListController::loadNib() {
    // The selection model exists because the constructor has already called setModel. Setting
    // another model later would bring a new selection model, and this connection would not follow
    // it.
    connect(oCfgTableCompensation->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableViewSelectionDidChange(); });
    m_listIndex = 0;
    setTableColumnSize();
    listSort(std::nullopt);
    select(0);
    m_redraw.start();
}

void CfgListController::setTableColumnSize() {
    // Marks the width changes as the program's own for the sectionResized handler, which would
    // otherwise store them again.
    m_resizingFlg = true;
    SetRecordColumnWidths(oCfgTableCompensation, m_main.getListHeaderSize());
    m_resizingFlg = false;
}

// Reloads the model and selects the row again, since a reload may drop the selection. The flag
// covers both steps, so neither reaches tableViewSelectionDidChange. A row outside the list, as
// with an empty list, clears the selection.
void CfgListController::select(int row) {
    m_selecting = true;
    m_model->reload();
    const int count = m_model->recordCount();
    if (row >= 0 && row < count) {
        oCfgTableCompensation->selectRow(row);
        oCfgTableCompensation->scrollTo(m_model->index(row, 0));
    } else {
        oCfgTableCompensation->clearSelection();
    }
    m_selecting = false;
}

// Unlike select(), this leaves the flag alone, so a changed selection is handled as if the
// operator had clicked the row.
void CfgListController::selectRow(int row) {
    oCfgTableCompensation->selectRow(row);
}

void CfgListController::tableViewSelectionDidChange() {
    if (m_selecting) {
        return;
    }
    const QModelIndexList rows = oCfgTableCompensation->selectionModel()->selectedRows();
    // When the selection is cleared, the last record and its details stay in force.
    if (rows.isEmpty()) {
        return;
    }
    m_listIndex = rows.front().row();
    const std::string printerKey = GetPrinterKeyFromName(m_config.getSelectedPrinter());
    // The key is read at once, while the row still matches the current order.
    m_listCalibIndex = GetClbKeyFromListIndex(printerKey, m_listIndex);
    m_main.setListCalibIndex(m_listCalibIndex, 3);
    updateOtherGui(m_listIndex);
}

// Works the other way round from a click: the key kept by MainController is turned into a row.
void CfgListController::showInit() {
    const std::string printerKey = GetPrinterKeyFromName(m_config.getSelectedPrinter());
    m_listCalibIndex = m_main.getListCalibIndex(3);
    int row = GetListIndexFromClbKey(printerKey, m_listCalibIndex);
    // The kept key may have no row in this printer's list, for example after a change of printer.
    // The first record then takes its place, and its key is stored so that MainController agrees
    // with the table.
    if (row < 0 || row >= GetClbListCount(printerKey)) {
        row = 0;
        m_listCalibIndex = GetClbKeyFromListIndex(printerKey, 0);
        m_main.setListCalibIndex(m_listCalibIndex, 3);
    }
    m_listIndex = row;
    setTableColumnSize();
    // Sorting may move the record, so the details are filled afterwards from the updated
    // m_listIndex.
    listSort(std::nullopt);
    updateOtherGui(m_listIndex);
}

// A column means a click on its header; without one the records are sorted with no new column
// chosen. m_listIndex goes in as the old row and comes back as the row to select.
void CfgListController::listSort(std::optional<int> column) {
    m_listIndex = SortRecordList(m_main, m_config.getSelectedPrinter(), column, m_listIndex,
                                 oCfgTableCompensation->horizontalHeader());
    select(m_listIndex);
    // The key is stored again just for a header click; other callers, such as listUpdate, look
    // after it themselves.
    if (column) {
        const std::string printerKey = GetPrinterKeyFromName(m_config.getSelectedPrinter());
        m_listCalibIndex = GetClbKeyFromListIndex(printerKey, m_listIndex);
        m_main.setListCalibIndex(m_listCalibIndex, 3);
    }
}

void CfgListController::listUpdate(int32_t number) {
    if (m_main.indexOfCurrentContentView() != kViewConfig) {
        return;
    }
    m_model->reload();
    const int count = m_model->recordCount();
    // 0 asks for the first record and -2 for the last; other numbers keep the current row. With 5
    // records, -2 gives row 4.
    if (number == 0) {
        m_listIndex = 0;
    } else if (number == -2) {
        m_listIndex = count - 1;
    }
    // The upper bound is applied before the lower one: row 4 of a list that shrank to 4 records
    // becomes 3, and an empty list gives -1, which the next test turns into 0.
    if (m_listIndex >= count) {
        m_listIndex = count - 1;
    }
    if (m_listIndex < 0) {
        m_listIndex = 0;
    }
    listSort(std::nullopt);
    // The key is looked up after the sort, because the same row may hold another record by then.
    const std::string printerKey = GetPrinterKeyFromName(m_config.getSelectedPrinter());
    m_listCalibIndex = GetClbKeyFromListIndex(printerKey, m_listIndex);
    m_main.setListCalibIndex(m_listCalibIndex, 3);
    updateOtherGui(m_listIndex);
}

void CfgListController::updateOtherGui(int row) {
    const std::string printer = m_config.getSelectedPrinter();
    const int count = GetClbListCount(GetPrinterKeyFromName(printer));
    // With an empty list this stays without entries and kind stays -1, so the ink text is cleared
    // and the configuration screen is told there is no record.
    Value info;
    int kind = -1;
    if (count > 0) {
        info = GetInformationListItemDic(printer, row);
        kind = 1;
    }
    oCfgTextInformationPrinter->setText(QText(info, "printer_name"));
    oCfgTextInformationSerial->setText(QText(info, "serial_no"));
    oCfgTextInformationInk->setText(count > 0 ? InkName(info) : QString());
    oCfgTextInformationPday->setText(QText(info, "print_date"));
    oCfgTextInformationMday->setText(QText(info, "mes_date"));
    oCfgTextInformationComment->setText(QText(info, "comment"));
    oCfgTextInformationConfPrint->setText(QText(info, "print_date_confirm"));
    oCfgTextInformationConfDate->setText(QText(info, "mes_date_confirm"));
    const bool accuracy = info.intAt("status_confirm") > kAccuracyMeasured;
    // The bar gets a value just when it is about to show; while hidden it may keep the previous
    // record's.
    if (accuracy) {
        oViewAccuracy->setCurrentAccuracy(
            GetPrecisionViewValue(static_cast<int32_t>(info.intAt("precision"))));
    }
    oViewAccuracy->setVisible(accuracy);
    oCfgTextInformationAccuracy_good->setVisible(accuracy);
    oCfgTextInformationAccuracy_bad->setVisible(accuracy);
    // The pointer leads to a local value, so the receiver must not keep it beyond this call.
    m_config.updateOtherGuiSub(info.isDictionary() ? &info : nullptr, kind);
}

} // namespace hl
