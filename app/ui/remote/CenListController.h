// The remote-measurement screen's file list: the record files of the chosen folder
// (name and modification date), sortable by either column; selecting one hands its
// record to the screen, which takes its settings.
//
// Main thread only.
#pragma once

#include "notifications/Notifications.h"

#include <QObject>
#include <memory>
#include <optional>

class QStandardItemModel;
class QTableView;

namespace hl {

class CenterController;
class MainController;

class CenListController : public QObject {
public:
    CenListController(MainController& main, CenterController& center);
    ~CenListController() override;

    QTableView* tableView() const { return oCenTableCompensation; }
    void loadNib();
    void showInit() { listSort(std::nullopt); }
    void updateOtherGui(int row);
    void listSort(std::optional<int> column);
    void list2Update(int32_t number);
    int getListIndex() const { return m_listIndex; }
    // Selects a row as the operator would.
    void selectRow(int row);

    QTableView* oCenTableCompensation;

private:
    void fill();
    void setTableColumnSize();

    MainController& m_main;
    CenterController& m_center;
    QStandardItemModel* m_model;
    int m_listIndex = -1;
    bool m_resizingFlg = false;
    bool m_filling = false;
    std::unique_ptr<ScopedObserver> m_observer;
};

} // namespace hl
