// The configuration screen's record list: every calibration record of the selected
// printer, always selectable and sortable, with the details of the selected record
// (printer, serial number, black ink, dates, comment, the confirmation's dates and,
// for a measured confirmation, its accuracy). The selected record's key is kept in
// the main controller's slot that the manual screen shares.
//
// Main thread only.
#pragma once

#include "foundation/Value.h"
#include "notifications/Notifications.h"

#include <QObject>
#include <QTimer>
#include <memory>
#include <string>

class QLabel;
class QWidget;

namespace hl {

class AccuracyView;
class ConfigController;
class IconedTableView;
class LocalizeObject;
class MainController;
class RecordTableModel;

class CfgListController : public QObject {
public:
    CfgListController(MainController& main, ConfigController& config, LocalizeObject& texts);
    ~CfgListController() override;

    // The table and the detail area, to be placed by the screen.
    QWidget* tableView() const;
    QWidget* detailView() const { return m_detail; }

    void loadNib();
    void showInit();
    void updateOtherGui(int row);
    int getListIndex() const { return m_listIndex; }
    // Selects a row as the operator would.
    void selectRow(int row);
    void listSort(std::optional<int> column);
    void listUpdate(int32_t number);
    void setTableColumnSize();
    RecordTableModel* model() const { return m_model; }

    // Outlets.
    IconedTableView* oCfgTableCompensation;
    QLabel* oCfgTextInformationPrinter;
    QLabel* oCfgTextInformationSerial;
    QLabel* oCfgTextInformationInk;
    QLabel* oCfgTextInformationPday;
    QLabel* oCfgTextInformationMday;
    QLabel* oCfgTextInformationComment;
    QLabel* oCfgTextInformationConfPrint;
    QLabel* oCfgTextInformationConfDate;
    QLabel* oCfgTextInformationAccuracy_good;
    QLabel* oCfgTextInformationAccuracy_bad;
    AccuracyView* oViewAccuracy;

private:
    void select(int row);
    void tableViewSelectionDidChange();

    MainController& m_main;
    ConfigController& m_config;
    RecordTableModel* m_model;
    QWidget* m_detail;
    QTimer m_redraw;
    int m_listIndex = 0;
    bool m_resizingFlg = false;
    bool m_selecting = false;
    std::string m_listCalibIndex;
    std::unique_ptr<ScopedObserver> m_listObserver;
};

} // namespace hl
