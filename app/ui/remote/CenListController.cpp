/*
 * Shows the record list held by the Clb2 functions in a two-column table and passes the selected
 * record to the remote screen. Sorting, notifications and the first display all go through
 * listSort, which reorders the shared list, stores the order in the main controller and rebuilds
 * the rows. The selection is kept as a row index that has to follow each reordering. Two flags
 * keep changes made by the code itself from being taken for the operator's.
 */
#include "ui/remote/CenListController.h"

#include "records/ClbFileFunctions.h"
#include "ui/common/RecordTable.h"
#include "ui/common/ScreenText.h"
#include "ui/main/MainController.h"
#include "ui/remote/CenterController.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

namespace hl {

namespace {

const char* const kColumns[] = {"list_filename", "list_filedate"};

} // namespace

CenListController::CenListController(MainController& main, CenterController& center)
    : m_main(main), m_center(center) {
    m_model = new QStandardItemModel(0, 2, this);
    oCenTableCompensation = new QTableView;
    oCenTableCompensation->setObjectName(QStringLiteral("oCenTableCompensation"));
    oCenTableCompensation->setModel(m_model);
    oCenTableCompensation->setSelectionBehavior(QAbstractItemView::SelectRows);
    oCenTableCompensation->setSelectionMode(QAbstractItemView::SingleSelection);
    oCenTableCompensation->setEditTriggers(QAbstractItemView::NoEditTriggers);
    oCenTableCompensation->setShowGrid(false);
    oCenTableCompensation->setWordWrap(false);
    oCenTableCompensation->setTextElideMode(Qt::ElideRight);
    oCenTableCompensation->verticalHeader()->hide();
    oCenTableCompensation->horizontalHeader()->setStretchLastSection(true);
    m_observer = std::make_unique<ScopedObserver>(NotificationCenter::defaultCenter(),
                                                  "List2UpdateNotification",
                                                  [this](int32_t number) { list2Update(number); });
}

CenListController::~CenListController() {
    // Drops the observer before the members go, so no notification reaches a half-destroyed list.
    m_observer.reset();
}

void CenListController::loadNib() {
    m_model->setHorizontalHeaderLabels(
        {ScreenText("Main_oCenTableName"), ScreenText("Main_oCenTableDaytime")});
    // The selection model came from setModel in the constructor; setting another model later would
    // leave this connection on the old one.
    connect(oCenTableCompensation->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] {
                // fill empties and reselects rows, which would otherwise overwrite m_listIndex
                // with -1 halfway through.
                if (m_filling) {
                    return;
                }
                const QModelIndexList rows =
                    oCenTableCompensation->selectionModel()->selectedRows();
                m_listIndex = rows.isEmpty() ? -1 : rows.front().row();
                updateOtherGui(m_listIndex);
            });
    connect(oCenTableCompensation->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { listSort(column); });
    connect(oCenTableCompensation->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        // Widths set by setTableColumnSize also raise this signal; saving them would store the
        // first column's new width with the second's old one.
        if (m_resizingFlg) {
            return;
        }
        Value widths = Value::dictionary();
        widths["file"] = oCenTableCompensation->columnWidth(0);
        widths["date"] = oCenTableCompensation->columnWidth(1);
        m_main.setListHeaderSize(widths);
    });
    setTableColumnSize();
    listSort(std::nullopt);
}

void CenListController::setTableColumnSize() {
    const Value widths = m_main.getListHeaderSize();
    m_resizingFlg = true;
    // A width of zero, as when none is stored, leaves the column as it is.
    if (widths.intAt("file") > 0) {
        oCenTableCompensation->setColumnWidth(0, static_cast<int>(widths.intAt("file")));
    }
    if (widths.intAt("date") > 0) {
        oCenTableCompensation->setColumnWidth(1, static_cast<int>(widths.intAt("date")));
    }
    FitColumnsToTexts(oCenTableCompensation);
    m_resizingFlg = false;
}

void CenListController::fill() {
    m_filling = true;
    // Removes the rows but keeps the header labels, which clear() would drop too.
    m_model->setRowCount(0);
    const int count = GetClb2ListCount();
    for (int row = 0; row < count; ++row) {
        QList<QStandardItem*> items;
        for (const char* column : kColumns) {
            const Value cell = GetCompensationList2Item(column, row);
            auto* item = new QStandardItem(QText(&cell));
            item->setBackground(row % 2 == 1 ? QColor::fromCmykF(0.05F, 0.02F, 0.0F, 0.0F, 1.0F)
                                             : QColor(Qt::white));
            items.append(item);
        }
        m_model->appendRow(items);
    }
    if (m_listIndex >= 0 && m_listIndex < count) {
        oCenTableCompensation->selectRow(m_listIndex);
        oCenTableCompensation->scrollTo(m_model->index(m_listIndex, 0));
    } else {
        oCenTableCompensation->clearSelection();
    }
    m_filling = false;
}

void CenListController::listSort(std::optional<int> column) {
    bool ascending = m_main.getSortModeSub();
    std::string kind = m_main.getSortKindSub();
    // Clicking the column already sorted by flips the direction; another column keeps it. From
    // names ascending, a click on column 0 gives names descending, and then one on column 1 gives
    // dates descending. Without a column the stored order is applied again.
    if (column && *column >= 0 && *column < 2) {
        if (kind == kColumns[*column]) {
            ascending = !ascending;
        } else {
            kind = kColumns[*column];
        }
    }
    // The selected index goes in and its replacement comes back, so fill must run afterwards to
    // select the right row.
    m_listIndex = Clb2DicSort(ascending, kind, m_listIndex);
    m_main.setSortModeSub(ascending);
    m_main.setSortKindSub(kind);
    fill();
    QHeaderView* header = oCenTableCompensation->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(kind == kColumns[1] ? 1 : 0,
                             ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CenListController::list2Update(int32_t number) {
    // Zero forgets the selection; other numbers keep it through the new sort.
    if (number == 0) {
        m_listIndex = -1;
    }
    listSort(std::nullopt);
    // fill silences the selection signal, so the record is handed on explicitly here.
    updateOtherGui(m_listIndex);
}

void CenListController::selectRow(int row) {
    // Goes through the view's selection, so the handler from loadNib updates the index and the
    // screen.
    oCenTableCompensation->selectRow(row);
}

void CenListController::updateOtherGui(int row) {
    if (GetClb2ListCount() > 0 && row != -1) {
        if (const std::optional<Value> entry = GetClb2DicFromListIndex(row)) {
            if (const Value* data = entry->find("clb_data")) {
                // data points into entry, so it is valid just for the length of this call.
                m_center.updateOtherGuiSub(data, 1);
                return;
            }
        }
    }
    m_center.updateOtherGuiSub(nullptr, -1);
}

} // namespace hl
