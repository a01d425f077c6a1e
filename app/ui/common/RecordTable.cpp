#include "ui/common/RecordTable.h"

#include "records/ClbFileFunctions.h"
#include "ui/common/ScreenPictures.h"
#include "ui/common/ScreenText.h"
#include "ui/controls/IconedCell.h"
#include "ui/main/MainController.h"

#include <QColor>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QEvent>
#include <algorithm>
#include <vector>

namespace hl {

namespace {

enum Column { kPaper = 0, kQuality, kApply, kStatus, kComment, kMargin, kColumns };

QColor StripeColour(int row) {
    return row % 2 == 1 ? QColor::fromCmykF(0.05F, 0.02F, 0.0F, 0.0F, 1.0F) : QColor(Qt::white);
}

// The table's column that takes the room the others leave (the record tables' comment column),
// or -1.
constexpr char kFilledColumn[] = "hlFilledColumn";
// Set while the columns are being fitted: their own resizes ask for no fill of their own.
constexpr char kFitting[] = "hlFitting";
// Set while the filled column takes the room the view leaves it.
constexpr char kFilling[] = "hlFilling";

int FilledColumn(const QTableView* table) {
    const QVariant column = table->property(kFilledColumn);
    return column.isValid() ? column.toInt() : -1;
}

// The filled column as wide as the view leaves it beside the others, at least `need`: the last
// column ends at the view's edge, so no empty room follows it and no horizontal bar shows.
void FillTheView(QTableView* table, int need) {
    const int filled = FilledColumn(table);
    QHeaderView* header = table->horizontalHeader();
    if (filled < 0 || filled >= header->count() || header->isSectionHidden(filled)) {
        return;
    }
    int others = 0;
    for (int c = 0; c < header->count(); ++c) {
        if (c != filled && !header->isSectionHidden(c)) {
            others += header->sectionSize(c);
        }
    }
    const int width = std::max(need, table->viewport()->width() - others);
    if (width != header->sectionSize(filled)) {
        table->setProperty(kFilling, true);
        header->resizeSection(filled, width);
        table->setProperty(kFilling, false);
    }
}

} // namespace

QString DryingLeftText(std::string_view storeText) {
    if (storeText.starts_with(':')) {
        storeText.remove_prefix(1);
    }
    return storeText.empty() ? QString() : ScreenTextWith("List_dryLeft", Q(storeText));
}

const QStringList& RecordColumnIdentifiers() {
    static const QStringList ids = {QStringLiteral("list_paper"),   QStringLiteral("list_quality"),
                                    QStringLiteral("list_apply"),   QStringLiteral("list_status"),
                                    QStringLiteral("list_comment"), QString()};
    return ids;
}

bool FillingTheView(const QTableView* table) {
    return table->property(kFilling).toBool();
}

const std::vector<std::string>& RecordColumnWidthKeys() {
    static const std::vector<std::string> keys = {"paper",  "quality", "apply",
                                                  "status", "comment", "margin"};
    return keys;
}

void SetRecordColumnWidths(QTableView* table, const Value& widths) {
    const auto& keys = RecordColumnWidthKeys();
    QHeaderView* header = table->horizontalHeader();
    // The comment column takes the room the others leave in the view.
    table->setProperty(kFilledColumn, static_cast<int>(kComment));
    int total = 0;
    for (int c = 0; c < header->count(); ++c) {
        const auto i = static_cast<std::size_t>(c);
        const int64_t kept = i < keys.size() ? widths.intAt(keys[i]) : 0;
        // A width the operator set, at least the title's; else the title's.
        const int fit = header->sectionSizeHint(c);
        header->resizeSection(c, kept > 0 ? std::max(static_cast<int>(kept), fit) : fit);
        // The comment's kept width is the room the view once left it, not a need of its own.
        total += c == kComment ? fit : header->sectionSize(c);
    }
    // Room for every column at the window's default size.
    table->setMinimumWidth(total + table->verticalHeader()->width() + 2 * table->frameWidth());
    FitColumnsToTexts(table);
}

namespace {
QStyleOptionViewItem CellOption(QTableView* table) {
    QStyleOptionViewItem option;
    option.initFrom(table->viewport());
    option.font = table->font();
    option.fontMetrics = QFontMetrics(option.font);
    const int icon = table->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, table);
    option.decorationSize = table->iconSize().isValid() ? table->iconSize() : QSize(icon, icon);
    return option;
}

// The narrowest width at which the cell's delegate shows its text whole in at most two lines:
// its one-line width where the delegate does not wrap, or where the text has no break.
int CellWidth(QAbstractItemDelegate* delegate, QStyleOptionViewItem option,
              const QModelIndex& index) {
    option.rect = QRect();
    const QSize line = delegate->sizeHint(option, index);
    auto fitsAt = [&](int width) {
        option.rect = QRect(0, 0, width, line.height());
        const QSize need = delegate->sizeHint(option, index);
        return need.width() <= width && need.height() <= 2 * line.height();
    };
    // A delegate that does not wrap needs its one-line width at any width it is given.
    int low = 1;
    int high = line.width();
    while (low < high) {
        const int mid = (low + high) / 2;
        if (fitsAt(mid)) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    return high;
}

// The widest cell of the column, as its delegate asks for it: at one line, or (`twoLines`) at
// the width at which each text takes at most two lines.
int CellsWidth(QTableView* table, int column, bool twoLines) {
    const QAbstractItemModel* model = table->model();
    QStyleOptionViewItem option = CellOption(table);
    int widest = 0;
    for (int row = 0; model != nullptr && row < model->rowCount(table->rootIndex()); ++row) {
        const QModelIndex index = model->index(row, column, table->rootIndex());
        if (!table->isRowHidden(row) && !index.data(Qt::DisplayRole).toString().isEmpty()) {
            QAbstractItemDelegate* delegate = table->itemDelegateForIndex(index);
            option.rect = QRect();
            widest = std::max(widest, twoLines ? CellWidth(delegate, option, index)
                                               : delegate->sizeHint(option, index).width());
        }
    }
    return widest + (table->showGrid() ? 1 : 0);
}

// Rows as tall as their cells need at their columns' widths, at least the default height.
void FitRowsNow(QTableView* table) {
    const QAbstractItemModel* model = table->model();
    if (model == nullptr) {
        return;
    }
    QStyleOptionViewItem option = CellOption(table);
    for (int row = 0; row < model->rowCount(table->rootIndex()); ++row) {
        int tallest = table->verticalHeader()->defaultSectionSize();
        for (int column = 0; column < model->columnCount(table->rootIndex()); ++column) {
            const QModelIndex index = model->index(row, column, table->rootIndex());
            if (table->isColumnHidden(column) || index.data(Qt::DisplayRole).toString().isEmpty()) {
                continue;
            }
            option.rect = QRect(0, 0, table->columnWidth(column), table->rowHeight(row));
            tallest = std::max(tallest,
                               table->itemDelegateForIndex(index)->sizeHint(option, index).height());
        }
        if (tallest != table->rowHeight(row)) {
            table->setRowHeight(row, tallest);
        }
    }
}

void FitColumnsNow(QTableView* table) {
    const bool nested = table->property(kFitting).toBool();
    table->setProperty(kFitting, true);
    QHeaderView* header = table->horizontalHeader();
    const int count = header->count();
    const int filled = FilledColumn(table);
    // A column as wide as the view leaves it (a stretched last one, the filled one) asks only
    // for its texts' width.
    auto stretched = [&](int c) {
        return c == filled || (header->stretchLastSection() && c == count - 1);
    };
    std::vector<int> line(static_cast<std::size_t>(count), 0);
    std::vector<int> fit(static_cast<std::size_t>(count), 0);
    int lineTotal = 0;
    for (int c = 0; c < count; ++c) {
        if (!header->isSectionHidden(c)) {
            const auto i = static_cast<std::size_t>(c);
            line[i] = std::max(header->sectionSizeHint(c), CellsWidth(table, c, false));
            fit[i] = std::max(header->sectionSizeHint(c), CellsWidth(table, c, true));
            lineTotal += stretched(c) ? line[i] : std::max(line[i], header->sectionSize(c));
        }
    }
    // One line where the view has the room for it; else the wrapping columns take two lines, a
    // column at its one-line width (this fit's) narrowed back to its two-line width.
    const bool roomy = lineTotal <= table->viewport()->width();
    int total = 0;
    for (int c = 0; c < count; ++c) {
        if (!header->isSectionHidden(c)) {
            const auto i = static_cast<std::size_t>(c);
            const int want = roomy ? line[i] : fit[i];
            if (want > header->sectionSize(c) ||
                (!roomy && fit[i] < line[i] && header->sectionSize(c) == line[i])) {
                header->resizeSection(c, want);
            }
            total += stretched(c) || fit[i] < line[i] ? fit[i] : header->sectionSize(c);
        }
    }
    if (filled >= 0 && filled < count) {
        const auto i = static_cast<std::size_t>(filled);
        FillTheView(table, roomy ? line[i] : fit[i]);
    }
    table->setProperty(kFitting, nested);
    FitRowsNow(table);
    QHeaderView* rows = table->verticalHeader();
    const int vertical = rows->isVisible() ? rows->width() : 0;
    // Rows taller than the view bring its vertical scroll bar, which takes room from the columns.
    QScrollBar* bar = table->verticalScrollBar();
    const bool scrolls = table->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff &&
                         (bar->isVisible() || rows->length() > table->viewport()->height());
    const int scrollBar =
        scrolls ? table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar) : 0;
    const int wanted = total + vertical + scrollBar + 2 * table->frameWidth();
    if (wanted > table->minimumWidth()) {
        table->setMinimumWidth(wanted);
    }
    if (auto* iconed = qobject_cast<IconedTableView*>(table)) {
        iconed->setOneLineWidth(lineTotal + vertical + scrollBar + 2 * table->frameWidth());
    }
}
} // namespace

namespace {
// Fits the table's columns again when its view changes width.
class ViewportResizeFit : public QObject {
public:
    explicit ViewportResizeFit(QTableView* table) : QObject(table), m_table(table) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && !m_fitting) {
            m_fitting = true;
            FitColumnsNow(m_table);
            m_fitting = false;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTableView* m_table;
    bool m_fitting = false;
};
} // namespace

void FitColumnsToTexts(QTableView* table) {
    FitColumnsNow(table);
    QAbstractItemModel* model = table->model();
    // Connected once per table and model: the fit follows the rows the model shows later.
    const QVariant fitted = table->property("hlColumnsFitted");
    if (model == nullptr || (fitted.isValid() && fitted.value<QObject*>() == model)) {
        return;
    }
    table->setProperty("hlColumnsFitted", QVariant::fromValue<QObject*>(model));
    auto refit = [table] { FitColumnsNow(table); };
    QObject::connect(model, &QAbstractItemModel::modelReset, table, refit);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, table, refit);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, table, refit);
    // A vertical scroll bar that comes takes room from the columns.
    QObject::connect(table->verticalScrollBar(), &QScrollBar::rangeChanged, table, refit);
    // The view's room decides between one line and two.
    table->viewport()->installEventFilter(new ViewportResizeFit(table));
    // A column the operator narrows wraps its texts onto more lines; one the operator widens or
    // narrows takes its room from the filled column, or leaves it to it.
    QObject::connect(table->horizontalHeader(), &QHeaderView::sectionResized, table,
                     [table](int column) {
                         const int filled = FilledColumn(table);
                         if (filled >= 0 && column != filled &&
                             !table->property(kFitting).toBool()) {
                             table->setProperty(kFitting, true);
                             const int title = table->horizontalHeader()->sectionSizeHint(filled);
                             FillTheView(table,
                                         std::max(title, CellsWidth(table, filled, true)));
                             table->setProperty(kFitting, false);
                         }
                         FitRowsNow(table);
                     });
}

RecordTableModel::RecordTableModel(std::function<std::string()> printer, bool newRow,
                                   QStringList headerKeys, QObject* parent)
    : QAbstractTableModel(parent), m_printer(std::move(printer)), m_newRow(newRow),
      m_headerKeys(std::move(headerKeys)) {}

int RecordTableModel::recordCount() const {
    return GetClbListCount(GetPrinterKeyFromName(m_printer()));
}

int RecordTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : recordCount() + (m_newRow ? 1 : 0);
}

int RecordTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

void RecordTableModel::reload() {
    beginResetModel();
    endResetModel();
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= m_headerKeys.size() || m_headerKeys[section].isEmpty()) {
        return {};
    }
    return ScreenText(S(m_headerKeys[section]));
}

QVariant RecordTableModel::statusCell(int row, int role) const {
    const std::string printer = m_printer();
    const Value status = GetCompensationListItem(printer, "list_status", row);
    const std::string key = GetPrinterKeyFromName(printer);
    const int64_t s = status.toInt(-1);
    const std::string_view picture = status.isNumber() ? RecordStatusPicture(s) : "";
    const bool known = !picture.empty();
    if (role == Qt::DecorationRole) {
        return known ? QVariant(ResourcePicture(picture)) : QVariant();
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    if (!known) {
        return QText(&status);
    }
    if (s == 0) {
        return DryingLeftText(GetPrintedDryTime(key, row));
    }
    if (s == 3) {
        return DryingLeftText(GetPrintedDryTime_confirm(key, row));
    }
    return QString();
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    const int row = index.row();
    const int column = index.column();
    if (role == Qt::BackgroundRole) {
        return StripeColour(row);
    }
    if (role == Qt::TextAlignmentRole && column != kStatus && column != kApply) {
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    }
    const bool newRow = m_newRow && row == recordCount();
    if (newRow) {
        return role == Qt::DisplayRole && column == kPaper ? ScreenText("List_newAdd") : QVariant();
    }
    if (column == kStatus) {
        return statusCell(row, role);
    }
    if (column == kApply) {
        if (role == Qt::DecorationRole &&
            GetCompensationListItem(m_printer(), "list_apply", row).toInt() == 1) {
            return ResourcePicture(kApplyPicture);
        }
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    }
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || column == kMargin) {
        return {};
    }
    const Value cell =
        GetCompensationListItem(m_printer(), S(RecordColumnIdentifiers()[column]), row);
    return QText(&cell);
}

int SortRecordList(MainController& main, std::string_view printer, std::optional<int> column,
                   int selectedRow, QHeaderView* header) {
    const QStringList& ids = RecordColumnIdentifiers();
    bool ascending = main.getSortModeMain();
    std::string kind = main.getSortKindMain();
    if (column && *column >= 0 && *column < kMargin) {
        const std::string clicked = S(ids[*column]);
        if (clicked == kind) {
            ascending = !ascending;
        } else {
            kind = clicked;
        }
    }
    const int row = ClbDicSort(printer, ascending, kind, selectedRow);
    main.setSortModeMain(ascending);
    main.setSortKindMain(kind);
    if (header) {
        const qsizetype at = ids.indexOf(Q(kind));
        if (at >= 0) {
            header->setSortIndicatorShown(true);
            header->setSortIndicator(static_cast<int>(at),
                                     ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        }
    }
    return row;
}

} // namespace hl
