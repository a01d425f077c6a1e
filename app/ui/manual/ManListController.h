// The manual screen's record list: the selected printer's records in the record
// store's order plus one last row that stands for a new record (n records give
// n + 1 rows). It follows the store through "ListUpdateNotification" while the
// manual screen is shown, redraws every 5 seconds so that drying times count down,
// keeps the selected record's key in the main controller and tells the screen what
// is selected.
//
// Main thread only.
#pragma once

#include "foundation/Value.h"
#include "notifications/Notifications.h"

#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>

namespace hl {

class IconedTableView;
class MainController;
class ManualController;
class RecordTableModel;

class ManListController : public QObject {
public:
    ManListController(MainController& main, ManualController& manual);
    ~ManListController() override;

    IconedTableView* tableView() const { return oManTableCompensation; }
    void loadNib();
    void showInit();
    // The selected row (the record count for the new-record row).
    int getListIndex() const { return m_listIndex; }
    // -1 for the new-record row, else the record's status, or its confirmation status
    // (3 to 5) when it is measured and has one.
    int getListSelectedStatus() const;
    int getIsNewAddIndex() const;
    void updateOtherGui(int value);
    void listUpdate(int32_t number);
    void listSort(std::optional<int> column);
    // Selects a row as the operator would.
    void selectRow(int row);
    RecordTableModel* model() const { return m_model; }

    IconedTableView* oManTableCompensation;

private:
    int recordCount() const;
    void select(int row);
    void setTableColumnSize();

    MainController& m_main;
    ManualController& m_manual;
    RecordTableModel* m_model;
    QTimer m_redraw;
    int m_listIndex = 0;
    int m_curManualMode = 4;
    bool m_resizingFlg = false;
    bool m_selecting = false;
    std::string m_listCalibIndex;
    std::unique_ptr<ScopedObserver> m_observer;
};

} // namespace hl
