// The wizard's record list: the calibration records of the selected printer that fit
// the wizard's mode, with paper, quality, apply mark, status (with the remaining drying
// minutes) and comment. In mode 0 it holds only the row of a new record. The operator
// picks the record to continue or to confirm on step 0; on the other steps the list is
// locked.
//
// Rows come from the record store's lists in the current screen mode; the row after the
// last record is the new-record row. Every selection is told to the wizard as a row
// kind: 0 the new row, -1 no row, -3 a drying period ended, 1 a record (with its
// information dictionary).
//
// Main thread only (table, 5-second refresh timer, notifications of the main thread).
#pragma once

#include "foundation/Value.h"
#include "notifications/Notifications.h"
#include "ui/controls/IconedCell.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace hl {

class MainController;
class WizardClock;
class WizardController;
class WizardTimer;

// Roles of the list model beyond Qt's: the name of the cell's picture, and the status.
inline constexpr int kPictureNameRole = Qt::UserRole + 1;

// A plain model (no signals of its own): its connections are lambdas.
class WizListController : public QAbstractTableModel {
public:
    // Column identifiers in table order; the last column is an empty margin.
    static const QStringList& columnIdentifiers();

    WizListController(MainController& main, WizardController& wizard,
                      std::shared_ptr<WizardClock> clock);
    ~WizListController() override;

    IconedTableView* table() const { return m_table; }

    // Interface set-up: widths, sort, the new row selected, the refresh timer.
    void loadNib();
    // Each entry of the wizard.
    void showInit();
    // The store's "ListUpdateNotification" (only while the wizard is shown).
    void listUpdate(std::int32_t number);
    // The 5-second refresh: the drying minutes count down.
    void listUpdateInterval();
    void listSort(std::optional<int> column);
    void listSort(std::optional<int> column, int row, bool keepRow);
    void setSortIndicator();
    void setTableColumnSize();
    void updateOtherGui(int row);

    int getListIndex();
    // The selected record's status, or its confirmation status once it has one; -1
    // without a record.
    int getListSelectedStatus();
    int getListSelectedApply();
    bool getIsNewAddIndex();
    // The row a print writes: the selected one. In mode 0, until the print makes its record,
    // the list holds only the new-record row: the print makes a new record whatever the
    // selection shows, and the row is selected again so that the list shows what is used.
    int rowToPrint();
    void selectNewListIndex();
    void setListProperty(bool enabled);
    bool listEnabled() const { return m_listEnabledFlg != 0; }
    bool listLocked() const { return m_listLockFlg != 0; }

    // The user picked a row (tableViewSelectionDidChange).
    void tableViewSelectionDidChange(int row);
    // A header click (sorts unless the list is locked).
    void tableViewDidClickTableColumn(int column);
    void tableViewColumnDidResize();

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::string printer() const;
    std::string printerKey() const;
    int filteredCount() const;
    void reload();
    // Selects and scrolls to the row without telling the wizard.
    void selectRow(int row);
    QVariant cellValue(int row, int column, int role) const;

    MainController& m_main;
    WizardController& m_wizard;
    std::shared_ptr<WizardClock> m_clock;
    QPointer<IconedTableView> m_table;
    std::unique_ptr<WizardTimer> m_refresh;
    std::unique_ptr<ScopedObserver> m_observer;
    int m_listIndex = 0;
    std::uint16_t m_resizingFlg = 0;
    std::uint16_t m_listLockFlg = 0;
    std::uint16_t m_listEnabledFlg = 1;
    bool m_selecting = false;
    int m_curWizardMode = -1;
    int m_curWizardKind = -1;
    std::string m_listCalibIndex;
};

} // namespace hl
