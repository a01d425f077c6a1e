/*
 * Keeps the table, the selected row and the record key of the manual screen in step with the
 * selected printer's records. A row chosen in the table goes through the selectionChanged handler,
 * which stores the key in the main controller and reports the row through updateOtherGui(). Rows
 * set by code go through select(), which silences that handler, so such callers call
 * updateOtherGui() themselves where the screen has to follow. The row equal to recordCount() is
 * valid throughout and means a new record. loadNib() makes the selection connection, so it has to
 * run before choices in the table have any effect.
 */
#include "ui/manual/ManListController.h"

#include "records/ClbFileFunctions.h"
#include "ui/common/RecordTable.h"
#include "ui/controls/IconedCell.h"
#include "ui/main/MainController.h"
#include "ui/manual/ManualController.h"

#include <QHeaderView>

namespace hl {

namespace {

constexpr int kRedrawMs = 5000;

} // namespace

ManListController::ManListController(MainController& main, ManualController& manual)
    : m_main(main), m_manual(manual) {
    // The printer's name is fetched through a callback, so the model does not have to be told when
    // another printer is selected.
    m_model = new RecordTableModel(
        [this] { return m_manual.getSelectedPrinter(); }, true,
        {QStringLiteral("Main_oManTablePaper"), QStringLiteral("Main_oManTableQuality"),
         QStringLiteral("Main_oManTableApply"), QStringLiteral("Main_oManTableStatus"),
         QStringLiteral("Main_oManTableComment"), QString()},
        this);
    oManTableCompensation = new IconedTableView;
    oManTableCompensation->setObjectName(QStringLiteral("oManTableCompensation"));
    oManTableCompensation->setModel(m_model);
    oManTableCompensation->awakeFromNib(RecordColumnIdentifiers());
    oManTableCompensation->setSelectionBehavior(QAbstractItemView::SelectRows);
    oManTableCompensation->setSelectionMode(QAbstractItemView::SingleSelection);
    oManTableCompensation->setShowGrid(false);
    oManTableCompensation->verticalHeader()->hide();
    oManTableCompensation->setMinimumHeight(140);
    connect(oManTableCompensation->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { listSort(column); });
    connect(oManTableCompensation->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        // Widths set by setTableColumnSize() are not a choice of the user and must not be written
        // back as one; m_resizingFlg marks them.
        if (m_resizingFlg || FillingTheView(oManTableCompensation)) {
            return;
        }
        Value widths = Value::dictionary();
        const auto& keys = RecordColumnWidthKeys();
        for (std::size_t c = 0; c < keys.size(); ++c) {
            widths[keys[c]] = oManTableCompensation->columnWidth(static_cast<int>(c));
        }
        m_main.setListHeaderSize(widths);
    });
    m_redraw.setInterval(kRedrawMs);
    // The row is selected again after the reload so that the redraw leaves the selection where it
    // was; select() keeps this from counting as a new choice.
    connect(&m_redraw, &QTimer::timeout, this, [this] {
        m_model->reload();
        select(m_listIndex);
    });
    m_observer = std::make_unique<ScopedObserver>(NotificationCenter::defaultCenter(),
                                                  "ListUpdateNotification",
                                                  [this](int32_t number) { listUpdate(number); });
}

ManListController::~ManListController() {
    // Ended before any other member goes, so that no notification reaches listUpdate() on a
    // half-destroyed object.
    m_observer.reset();
}

int ManListController::recordCount() const {
    return m_model->recordCount();
}

void ManListController::setTableColumnSize() {
    m_resizingFlg = true;
    SetRecordColumnWidths(oManTableCompensation, m_main.getListHeaderSize());
    m_resizingFlg = false;
}

// Shows a row without treating it as a choice: while m_selecting is set the selectionChanged
// handler returns at once, and neither m_listIndex nor the key in the main controller changes.
void ManListController::select(int row) {
    m_selecting = true;
    m_model->reload();
    oManTableCompensation->selectRow(row);
    oManTableCompensation->scrollTo(m_model->index(row, 0));
    m_selecting = false;
}

// Leaves m_selecting alone, so the handler from loadNib() takes the row over. Selecting the row
// that is already selected changes nothing and emits no signal.
void ManListController::selectRow(int row) {
    oManTableCompensation->selectRow(row);
}

void ManListController::loadNib() {
    // The selection model comes into being with setModel() in the constructor. Setting another
    // model would replace it and lose this connection.
    connect(oManTableCompensation->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] {
                if (m_selecting) {
                    return;
                }
                const QModelIndexList rows =
                    oManTableCompensation->selectionModel()->selectedRows();
                // A cleared selection keeps the last row and key.
                if (rows.isEmpty()) {
                    return;
                }
                m_listIndex = rows.front().row();
                // With 3 records, rows 0 to 2 are records and row 3 is the new one, for which the
                // key is empty.
                const bool newRow = m_listIndex == recordCount();
                m_listCalibIndex =
                    newRow ? std::string()
                           : GetClbKeyFromListIndex(
                                 GetPrinterKeyFromName(m_manual.getSelectedPrinter()), m_listIndex);
                m_main.setListCalibIndex(m_listCalibIndex, m_curManualMode);
                updateOtherGui(m_listIndex);
            });
    setTableColumnSize();
    listSort(std::nullopt);
    m_listIndex = recordCount();
    select(m_listIndex);
    // Empties the record details but leaves the choices and buttons as they are.
    updateOtherGui(-2);
    m_redraw.start();
}

void ManListController::showInit() {
    m_curManualMode = m_main.currentModeOfManualView();
    const std::string printerKey = GetPrinterKeyFromName(m_manual.getSelectedPrinter());
    // Mode 4 starts on the new-record row and mode 5 on the first record that the filter returns;
    // any other mode keeps the key the main controller already holds.
    if (m_curManualMode == 4) {
        m_main.setListCalibIndex("", 4);
    } else if (m_curManualMode == 5) {
        const Value filtered = GetFilteredClbDicWithStatus(printerKey, 2);
        const Value* entry = filtered.find(printerKey);
        // Each step may find nothing, in which case the key is empty and the new-record row gets
        // selected below.
        const Value* index = entry ? entry->find("clb_filter_index") : nullptr;
        const Value* first = index ? index->at(0) : nullptr;
        m_main.setListCalibIndex(first ? std::string(first->toText()) : std::string(), 5);
    }
    m_listCalibIndex = m_main.getListCalibIndex(m_curManualMode);
    m_listIndex = m_listCalibIndex.empty() ? recordCount()
                                           : GetListIndexFromClbKey(printerKey, m_listCalibIndex);
    // A key that no longer leads to a row of this printer falls back to the new-record row: with 5
    // records, 0 to 5 stand, while -1 or 6 becomes 5.
    if (m_listIndex < 0 || m_listIndex > recordCount()) {
        m_listIndex = recordCount();
    }
    select(m_listIndex);
    setTableColumnSize();
    listSort(std::nullopt);
    // Comes after listSort(), which may have changed m_listIndex.
    updateOtherGui(m_listIndex);
}

int ManListController::getListSelectedStatus() const {
    if (m_listIndex >= recordCount() || m_listIndex < 0) {
        return -1;
    }
    const Value info = GetInformationListItemDic(m_manual.getSelectedPrinter(), m_listIndex);
    const int status = static_cast<int>(info.intAt("status"));
    const int confirm = static_cast<int>(info.intAt("status_confirm"));
    // Status 2 with confirmation 4 gives 4, status 2 with confirmation 0 gives 2, and status 1
    // gives 1 whatever the confirmation says.
    return status == 2 && confirm != 0 ? confirm : status;
}

int ManListController::getIsNewAddIndex() const {
    return m_listIndex == recordCount() ? 1 : 0;
}

// Translates a row or a special value into a mode of updateOtherGuiSub(). -1 and -2 pass through
// without a record, the new-record row becomes mode 0 and a record's row mode 1. -3 means the
// current row and stays -3. With 3 records, 3 gives mode 0 and 1 gives the second record in mode
// 1.
void ManListController::updateOtherGui(int value) {
    const int n = recordCount();
    if (value == -2 || value == -1) {
        m_manual.updateOtherGuiSub(nullptr, value);
    } else if (value == n) {
        m_manual.updateOtherGuiSub(nullptr, 0);
    } else {
        const int row = value == -3 ? m_listIndex : value;
        const Value info = GetInformationListItemDic(m_manual.getSelectedPrinter(), row);
        m_manual.updateOtherGuiSub(info.isDictionary() ? &info : nullptr, value == -3 ? -3 : 1);
    }
}

void ManListController::listUpdate(int32_t number) {
    // A hidden screen ignores the change; showInit() works the selection out anew.
    if (m_main.indexOfCurrentContentView() != kViewManual) {
        return;
    }
    m_model->reload();
    // 0 goes to the first row and -4 to the new-record row. -3 just refreshes the details of the
    // current record and leaves the selection alone. Other numbers keep the row.
    if (number == 0) {
        m_listIndex = 0;
    } else if (number == -3) {
        const int status = getListSelectedStatus();
        if (status == 1 || status == 4) {
            updateOtherGui(-3);
        }
        return;
    } else if (number == -4) {
        m_listIndex = recordCount();
    }
    // Records may have gone: row 4 with 3 records left becomes row 3, the new-record row.
    if (m_listIndex > recordCount()) {
        m_listIndex = recordCount();
    }
    select(m_listIndex);
    listSort(std::nullopt);
    updateOtherGui(m_listIndex);
}

// The row that SortRecordList() returns replaces m_listIndex before it is shown, so callers must
// read the index after this call. Without a column the call comes from code, not from a click on a
// heading.
void ManListController::listSort(std::optional<int> column) {
    m_listIndex = SortRecordList(m_main, m_manual.getSelectedPrinter(), column, m_listIndex,
                                 oManTableCompensation->horizontalHeader());
    select(m_listIndex);
}

} // namespace hl
