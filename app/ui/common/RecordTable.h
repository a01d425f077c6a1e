// The record table of the configuration and manual screens: one row per record of
// the selected printer in the record store's order, and on the manual screen one
// last row for a new record. Columns "list_paper", "list_quality", "list_apply",
// "list_status", "list_comment" and a margin column; cells come from the record
// store; rows are striped (odd rows cyan 0.05, magenta 0.02; even rows white).
//
// Main thread only.
#pragma once

#include "foundation/Value.h"

#include <QAbstractTableModel>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <string_view>

class QHeaderView;
class QTableView;

namespace hl {

class MainController;

// The column identifiers in display order (the margin column has none).
const QStringList& RecordColumnIdentifiers();
// The keys of the column widths kept by the main controller, in the same order.
const std::vector<std::string>& RecordColumnWidthKeys();
// Sets a record table's columns to the widths kept under RecordColumnWidthKeys(), each at least
// as wide as its title (a column without a kept width gets its title's width), and keeps the
// table wide enough for all of them, so that no title is cut. Its comment column then takes the
// room the other columns leave in the view (at least its texts' width), so that the last column
// ends at the view's edge, whatever width the view has or the operator gives another column.
void SetRecordColumnWidths(QTableView* table, const Value& widths);
// Whether the table's comment column is being given the room the other columns leave in the
// view: a width of the view's, not one the operator chose, so the lists do not keep it.
bool FillingTheView(const QTableView* table);
// Widens each column of `table` (never narrows one) to its title and to the texts of its rows,
// now and whenever the model's rows change, and keeps the table wide enough for all of its
// columns, so that no cell is cut and no horizontal scroll bar shows. Where the view lacks the
// room for every text on one line, a column whose cells wrap (paper, quality, comment) asks only
// the width at which each of its texts takes at most two lines; rows are as tall as the lines
// their cells take. Fitted again when the view changes width.
void FitColumnsToTexts(QTableView* table);

class RecordTableModel : public QAbstractTableModel {
public:
    // `printer` answers the selected printer; `newRow` adds the new-record row;
    // `headerKeys` are the localisation keys of the six column titles.
    RecordTableModel(std::function<std::string()> printer, bool newRow, QStringList headerKeys,
                     QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The printer's records (without the new-record row).
    int recordCount() const;
    // Reads the store again.
    void reload();

private:
    QVariant statusCell(int row, int role) const;

    std::function<std::string()> m_printer;
    bool m_newRow;
    QStringList m_headerKeys;
};

// The remaining drying time of a record's status cell, as the record store answers it (":" and
// the minutes, or nothing), with its unit ("30 min"); empty when the record is not drying.
QString DryingLeftText(std::string_view storeText);

// Sorts the printer's records as the main controller's shared record-list sort says:
// a click on the sorted column reverses the direction, a click on another column
// sorts by it, no column keeps both. Answers the new row of the selected record and
// sets the header's sort indicator.
int SortRecordList(MainController& main, std::string_view printer, std::optional<int> column,
                   int selectedRow, QHeaderView* header);

} // namespace hl
