/*
 * Serves as both the model and the controller of the wizard's record table, with the records
 * themselves read through the record functions by printer and row. A user's selection is stored in
 * the main controller and then handed to the wizard, while selections made by the code bypass that
 * path. Sort order, column widths and the chosen record are kept in the main controller, so they
 * are read back when the screen is entered. The row index equal to the filtered record count
 * stands for a new record. A model reset drops the view's selection, so each reload is followed by
 * selecting a row again.
 */
#include "ui/wizard/WizListController.h"

#include "records/ClbFileFunctions.h"
#include "settings/Settings.h"
#include "ui/common/RecordTable.h"
#include "ui/common/ScreenPictures.h"
#include "ui/controls/IconedCell.h"
#include "ui/main/MainController.h"
#include "ui/wizard/WizardClock.h"
#include "ui/wizard/WizardController.h"
#include "ui/wizard/WizardText.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPalette>
#include <array>

namespace hl {

namespace {

constexpr std::chrono::milliseconds kRefreshInterval{5000};
// Index of "margin" in columnIdentifiers(); columns from here on have no title, no cell content
// and no sort.
constexpr int kMarginColumn = 5;

// Numbers are shown without decimals, reals included; a value of any other kind gives an empty
// text.
QString TextOf(const Value& v) {
    if (v.isText()) {
        return QString::fromStdString(std::string(v.toText()));
    }
    if (v.isInteger() || v.isReal()) {
        return QString::number(v.toInt());
    }
    return {};
}

} // namespace

// The order is shared with the title keys in headerData() and the saved widths, and the
// identifiers also serve as record keys and sort kinds. A new column has to be added in all these
// places, before "margin".
const QStringList& WizListController::columnIdentifiers() {
    static const QStringList ids = {kListPaper,  kListQuality, kListApply,
                                    kListStatus, kListComment, QStringLiteral("margin")};
    return ids;
}

WizListController::WizListController(MainController& main, WizardController& wizard,
                                     std::shared_ptr<WizardClock> clock)
    : m_main(main), m_wizard(wizard), m_clock(std::move(clock)) {
    m_table = new IconedTableView;
    m_table->setObjectName(QStringLiteral("oWizTableCompensation"));
    m_table->setModel(this);
    m_table->awakeFromNib(columnIdentifiers());
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setShowGrid(false);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionsClickable(true);
    // Connected after setModel(), which gives the view a new selection model; a connection to the
    // earlier one would no longer fire.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) {
                // Skips the selections selectRow() makes and changes that only deselect, so the
                // stored record is replaced only when a row is newly selected by the user.
                if (m_selecting || selected.indexes().isEmpty()) {
                    return;
                }
                tableViewSelectionDidChange(selected.indexes().first().row());
            });
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { tableViewDidClickTableColumn(column); });
    connect(m_table->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this] { tableViewColumnDidResize(); });
    m_observer = std::make_unique<ScopedObserver>(
        NotificationCenter::defaultCenter(), kListUpdateNotification,
        [this](std::int32_t number) { listUpdate(number); });
}

WizListController::~WizListController() {
    // The observer and the timer go first because their callbacks use the table.
    m_observer.reset();
    m_refresh.reset();
    delete m_table.data();
}

std::string WizListController::printer() const {
    return m_wizard.getSelectedPrinter();
}

std::string WizListController::printerKey() const {
    return GetPrinterKeyFromName(printer());
}

int WizListController::filteredCount() const {
    return GetFilteredClbListCount(printerKey());
}

void WizListController::reload() {
    beginResetModel();
    endResetModel();
}

// Selects without telling the wizard: m_selecting mutes the selection handler, so callers that
// want the wizard updated call updateOtherGui() themselves. m_listIndex takes the row even when
// the view has no such row. With three records in mode 1, selectRow(3) clears the selection and
// leaves m_listIndex at 3, the new-record index.
void WizListController::selectRow(int row) {
    m_selecting = true;
    QItemSelectionModel* selection = m_table->selectionModel();
    if (row >= 0 && row < rowCount()) {
        const QModelIndex index = this->index(row, 0);
        selection->setCurrentIndex(index,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_table->scrollTo(index);
    } else {
        selection->clearSelection();
    }
    m_selecting = false;
    m_listIndex = row;
}

// ------------------------------------------------------------------ set-up and entry

void WizListController::loadNib() {
    setTableColumnSize();
    listSort(std::nullopt);
    selectRow(filteredCount());
    updateOtherGui(-2);
    m_refresh = m_clock->repeat(kRefreshInterval, [this] { listUpdateInterval(); });
}

// Runs on each entry to the screen. The rows depend on the main controller's mode, so the model is
// reset before a row is selected. Modes 2 and 3 share one stored selection (kind 1), the other
// modes use kind 0.
void WizListController::showInit() {
    m_curWizardMode = m_main.currentModeOfWizardView();
    m_curWizardKind = (m_curWizardMode == 2 || m_curWizardMode == 3) ? 1 : 0;
    reload();
    bool keep = false;
    if (m_curWizardMode == 2) {
        // Mode 2 starts at the top: with keep set, row 0 stays selected after the sort, whichever
        // record the sort puts there. The other modes look up the stored file's row and follow
        // that record to its sorted place.
        m_listIndex = 0;
        keep = true;
    } else {
        const std::string path = m_main.getFilePathToList(m_curWizardKind);
        m_listIndex = GetListIndexFromFilePath(printerKey(), path);
        m_listCalibIndex = GetClbKeyFromListIndex(printerKey(), m_listIndex);
    }
    selectRow(m_listIndex);
    setTableColumnSize();
    listSort(std::nullopt, m_listIndex, keep);
    setSortIndicator();
    // listSort() has updated m_listIndex by now, so the wizard gets the row as it stands after
    // sorting.
    updateOtherGui(m_listIndex);
}

void WizListController::listUpdateInterval() {
    // Only the cells change: the selection and the wizard stay as they are.
    if (rowCount() > 0) {
        // Makes the view ask for the cells again, which brings the remaining drying times up to
        // date.
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
    m_table->viewport()->update();
    m_wizard.showDryingLeft();
}

void WizListController::listUpdate(std::int32_t number) {
    // Updates that arrive while another screen is shown can be dropped, since showInit() reloads
    // the list on entry.
    if (m_main.indexOfCurrentContentView() != kViewWizard) {
        return;
    }
    const int kept = m_listIndex;
    reload();
    if (number == kListUpdateDried) {
        // The reload has cleared the view's selection, and getListSelectedStatus() reads the view,
        // so the row must be selected first.
        selectRow(kept);
        const int status = getListSelectedStatus();
        if (status == 1 || status == 4) {
            updateOtherGui(-3);
        }
        return;
    }
    if (number == kListUpdateDeleted) {
        m_listIndex = 0;
    } else if (number == kListUpdateRecord) {
        // The key and path are read at the kept row before the sort below, which may move the
        // record to another row.
        const std::string key = printerKey();
        m_main.setListCalibIndex(GetClbKeyFromListIndex(key, kept), m_curWizardKind);
        const auto path = GetClbFilePathFromListIndex(printer(), kept);
        m_main.setFilePathToList(path ? std::optional<std::string>(path->string()) : std::nullopt,
                                 m_curWizardKind);
        m_listIndex = kept;
    } else {
        m_listIndex = kept;
    }
    selectRow(m_listIndex);
    listSort(std::nullopt);
    updateOtherGui(m_listIndex);
}

// ------------------------------------------------------------------ sorting and widths

void WizListController::listSort(std::optional<int> column) {
    listSort(column, m_listIndex, false);
}

// Sorts the records and stores the order used. A click on the current sort column reverses the
// direction, while another column keeps the direction and changes only the kind: from paper
// ascending, a click on paper gives paper descending, a click on quality gives quality ascending.
// Without a column, or with the margin column, the stored order is applied again.
void WizListController::listSort(std::optional<int> column, int row, bool keepRow) {
    bool ascending = m_main.getSortModeMain();
    std::string kind = m_main.getSortKindMain();
    if (column && *column >= 0 && *column < kMarginColumn) {
        const std::string id = columnIdentifiers()[*column].toStdString();
        if (id == kind) {
            ascending = !ascending;
        } else {
            kind = id;
        }
    }
    // Returns the position to select after sorting, so the selection follows the record that was
    // at the given row, unless keepRow holds the row number instead.
    const int sorted = ClbDicSort(printer(), ascending, kind, row);
    m_main.setSortModeMain(ascending);
    m_main.setSortKindMain(kind);
    reload();
    selectRow(keepRow ? row : sorted);
    setSortIndicator();
}

void WizListController::setSortIndicator() {
    const int column =
        columnIdentifiers().indexOf(QString::fromStdString(m_main.getSortKindMain()));
    if (column < 0 || column >= kMarginColumn) {
        return; // another identifier leaves the headers as they are
    }
    QHeaderView* header = m_table->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column,
                             m_main.getSortModeMain() ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void WizListController::setTableColumnSize() {
    // Setting widths emits sectionResized; the flag keeps tableViewColumnDidResize() from storing
    // a half-applied set over the saved one.
    m_resizingFlg = 1;
    SetRecordColumnWidths(m_table, m_main.getListHeaderSize());
    m_resizingFlg = 0;
}

void WizListController::tableViewColumnDidResize() {
    if (m_resizingFlg != 0 || FillingTheView(m_table)) {
        return;
    }
    Value widths = Value::dictionary();
    const auto& keys = RecordColumnWidthKeys();
    // All widths are stored on each resize, matched to the columns by position, so the keys must
    // keep the column order.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        widths[keys[i]] = m_table->columnWidth(static_cast<int>(i));
    }
    m_main.setListHeaderSize(widths);
}

void WizListController::tableViewDidClickTableColumn(int column) {
    if (m_listLockFlg == 0) {
        listSort(column);
    }
}

// ------------------------------------------------------------------ selection

void WizListController::tableViewSelectionDidChange(int row) {
    // The main controller gets the record's key and path before the wizard is updated, so the
    // wizard already finds the new choice there. A row without a file passes nullopt as the path.
    m_listIndex = row;
    const std::string key = printerKey();
    m_main.setListCalibIndex(GetClbKeyFromListIndex(key, row), m_curWizardKind);
    const auto path = GetClbFilePathFromListIndex(printer(), row);
    m_main.setFilePathToList(path ? std::optional<std::string>(path->string()) : std::nullopt,
                             m_curWizardKind);
    updateOtherGui(row);
}

// Translates a row into the wizard's mode: -1, -2 and -3 pass through unchanged, the new-record
// row becomes 0 and a record becomes 1. With three records, row 3 gives mode 0 without a record
// and row 1 gives mode 1 with its record. If no information is found for the row, the wizard is
// left as it was.
void WizListController::updateOtherGui(int row) {
    if (row == -2 || row == -1 || row == -3) {
        m_wizard.updateOtherGuiSub(nullptr, row);
        return;
    }
    if (row == filteredCount()) {
        m_wizard.updateOtherGuiSub(nullptr, 0);
        return;
    }
    const Value info = GetInformationListItemDic(printer(), row);
    if (info.isNull()) {
        return;
    }
    // The record is a local value, so the pointer is valid only during this call.
    m_wizard.updateOtherGuiSub(&info, 1);
}

// Not a plain getter: it overwrites m_listIndex with the view's selection, or -1 when nothing is
// selected. An index that selectRow() kept for a row the view does not have is lost here.
int WizListController::getListIndex() {
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    m_listIndex = rows.isEmpty() ? -1 : rows.first().row();
    return m_listIndex;
}

// Gives -1 when nothing is selected, for the new-record row and for a record without a status, so
// callers need no check of their own.
int WizListController::getListSelectedStatus() {
    const int row = getListIndex();
    if (row < 0 || row >= filteredCount()) {
        return -1;
    }
    const Value status = GetCompensationListItem(printer(), kListStatus, row);
    return status.isNull() ? -1 : static_cast<int>(status.toInt());
}

int WizListController::getListSelectedApply() {
    const int row = getListIndex();
    if (row < 0 || row >= filteredCount()) {
        return -1;
    }
    const Value apply = GetCompensationListItem(printer(), kListApply, row);
    return apply.isNull() ? -1 : static_cast<int>(apply.toInt());
}

// False when nothing is selected, because -1 never equals the count; with no records, row 0 is the
// new-record row.
bool WizListController::getIsNewAddIndex() {
    return getListIndex() == filteredCount();
}

int WizListController::rowToPrint() {
    const int count = filteredCount();
    // With no records, the only row in mode 0 is the new-record row, so it is selected if the view
    // has lost its selection, and a valid row is returned instead of -1.
    if (m_main.currentModeOfWizardView() == 0 && count == 0) {
        if (getListIndex() != count) {
            selectRow(count);
        }
        return count;
    }
    return getListIndex();
}

void WizListController::selectNewListIndex() {
    selectRow(filteredCount());
    // Uses m_listIndex, not the view's selection: it holds the new-record index even in modes that
    // show no such row, so the wizard still gets mode 0.
    updateOtherGui(m_listIndex);
}

// The two flags are opposites: m_listEnabledFlg drives the cell colours in data(), m_listLockFlg
// blocks sorting by a header click.
void WizListController::setListProperty(bool enabled) {
    m_listEnabledFlg = enabled ? 1 : 0;
    m_listLockFlg = enabled ? 0 : 1;
    m_table->setEnabled(enabled);
    m_table->horizontalHeader()->setSectionsMovable(enabled);
    m_table->horizontalHeader()->setSectionResizeMode(enabled ? QHeaderView::Interactive
                                                              : QHeaderView::Fixed);
    QPalette palette = m_table->palette();
    // Only the Base role is replaced; the disabled text colour stays intact, and data() uses it as
    // the cell background of a locked list.
    palette.setColor(QPalette::Base, enabled ? QColor(Qt::white)
                                             : palette.color(QPalette::Disabled, QPalette::Text));
    m_table->setPalette(palette);
    m_table->viewport()->update();
}

// ------------------------------------------------------------------ the model

int WizListController::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    // The mode is read live from the main controller, so a mode change alters the row count at
    // once; the model has to be reset before the view relies on it. Mode 0 has one row whatever
    // the record count.
    const int mode = m_main.currentModeOfWizardView();
    if (mode == 0) {
        return 1;
    }
    if (mode >= 1 && mode <= 3) {
        return filteredCount();
    }
    return 0;
}

int WizListController::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columnIdentifiers().size());
}

QVariant WizListController::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= kMarginColumn) {
        return {};
    }
    // Same order as columnIdentifiers(), indexed by section; the check above keeps the margin
    // column from reading past the end.
    static constexpr std::array<const char*, 5> kKeys = {
        "Main_oWizTablePaper", "Main_oWizTableQuality", "Main_oWizTableApply",
        "Main_oWizTableStatus", "Main_oWizTableComment"};
    const ValuePtr table = GetLocalizeIniDic();
    return QString::fromStdString(
        GetLocalizeStringFromDic(kKeys[static_cast<std::size_t>(section)], table.get()));
}

QVariant WizListController::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    if (role == Qt::ForegroundRole) {
        // The texts of a locked list stay readable over its disabled-text background.
        return m_listEnabledFlg == 0 ? QVariant(m_table->palette().color(QPalette::Active,
                                                                         QPalette::Text))
                                     : QVariant();
    }
    // An enabled list is striped: rows 1, 3, 5 and so on get the light tint, the others are white.
    if (role == Qt::BackgroundRole) {
        if (m_listEnabledFlg == 0) {
            return m_table->palette().color(QPalette::Disabled, QPalette::Text);
        }
        return index.row() % 2 == 1 ? QColor::fromCmykF(0.05f, 0.02f, 0.0f, 0.0f, 1.0f)
                                    : QColor(Qt::white);
    }
    return cellValue(index.row(), index.column(), role);
}

// Works out picture and text together and lets the role pick one, so the tooltip always matches
// the shown text.
QVariant WizListController::cellValue(int row, int column, int role) const {
    if (column >= kMarginColumn) {
        return {};
    }
    const QString id = columnIdentifiers()[column];
    const int count = filteredCount();
    // Must come before the record lookups below, because this row has no record behind it.
    if (row >= count) {
        // The new-record row.
        if (id == kListPaper && role == Qt::DisplayRole) {
            const ValuePtr table = GetLocalizeIniDic();
            return QString::fromStdString(GetLocalizeStringFromDic("List_newAdd", table.get()));
        }
        return {};
    }
    const Value v = GetCompensationListItem(printer(), id.toStdString(), row);
    QString picture;
    QString text;
    if (id == kListStatus) {
        // A missing status becomes -1, so it is not mistaken for 0, which would show a drying
        // time.
        const std::int64_t status = v.isNull() ? -1 : v.toInt();
        picture = QString::fromUtf8(RecordStatusPicture(status));
        // Status 0 and 3 show the drying time left, each from its own source. Any other status
        // shows its raw value only when it has no picture.
        if (status == 0) {
            text = DryingLeftText(GetPrintedDryTime(printerKey(), row));
        } else if (status == 3) {
            text = DryingLeftText(GetPrintedDryTime_confirm(printerKey(), row));
        } else if (picture.isEmpty()) {
            text = TextOf(v);
        }
    } else if (id == kListApply) {
        // Only the value 1 shows the picture; the column never has a text, so other values leave
        // the cell blank.
        if (!v.isNull() && v.toInt() == 1) {
            picture = QString::fromUtf8(kApplyPicture);
        }
    } else {
        text = TextOf(v);
    }
    switch (role) {
    case Qt::DisplayRole:
        return text;
    case Qt::ToolTipRole:
        return text.isEmpty() ? QVariant() : QVariant(text);
    case Qt::DecorationRole:
        return picture.isEmpty() ? QVariant() : QVariant(ResourcePicture(picture.toStdString()));
    // Gives the picture's name, where DecorationRole gives the loaded picture itself.
    case kPictureNameRole:
        return picture;
    default:
        return {};
    }
}

} // namespace hl
