#include "ui/common/RecordTable.h"

#include "../screens/ScreensTestSupport.h"
#include "records/ClbFileFunctions.h"
#include "support/QtTestApp.h"
#include "ui/config/CfgListController.h"
#include "ui/controls/IconedCell.h"
#include "ui/manual/ManListController.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <string>
#include <utility>

namespace hl::test {
namespace {

// The status cell's drying time carries its unit: the store's ":30" reads "30 min".
TEST(DryingLeftTextTest, TheMinutesWithTheirUnit) {
    struct Case {
        const char* store;
        const char* shown;
    };
    for (const Case& c : {Case{":30", "30 min"}, Case{":1", "1 min"}, Case{":0", "0 min"},
                          Case{"30", "30 min"}, Case{":", ""}, Case{"", ""}}) {
        SCOPED_TRACE(c.store);
        EXPECT_EQ(DryingLeftText(c.store).toStdString(), c.shown);
    }
}

// Where the view lacks the room for one line, the wrapping columns (paper, quality, comment) ask
// only the width at which each text takes at most two lines, and the row grows to those lines
// (a word wider than that keeps its one-line width; the other columns keep theirs); where the
// view has the room, every text keeps one line.
TEST(FitColumnsToTextsTest, WrappingColumnsTakeTwoLinesWhereTheViewLacksTheRoom) {
    App();
    struct Case {
        const char* text;
        int column;    // of RecordColumnIdentifiers()
        bool narrower; // than the text's one-line width, in a narrow view
    };
    for (const int viewWidth : {150, 1200}) {
        for (const Case& c : {Case{"Superfein (2880 x 1440 dpi)", 1, true},
                              Case{"Premium Glossy Photo Paper", 0, true},
                              Case{"Hochglanzfotopapierpremiumqualitaet", 0, false},
                              Case{"Superfein (2880 x 1440 dpi)", 4, true},
                              Case{"30 min", 3, false}}) {
            SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(viewWidth));
            QStandardItemModel model(1, 6);
            model.setItem(0, c.column, new QStandardItem(QString::fromUtf8(c.text)));
            IconedTableView table;
            table.setModel(&model);
            table.awakeFromNib(RecordColumnIdentifiers());
            table.horizontalHeader()->setMinimumSectionSize(1);
            for (int column = 0; column < 6; ++column) {
                table.setColumnWidth(column, 1);
            }
            table.setMaximumWidth(viewWidth);
            table.resize(viewWidth, 200);
            table.show();
            FitColumnsToTexts(&table);
            QApplication::processEvents();
            const QModelIndex index = model.index(0, c.column);
            QAbstractItemDelegate* delegate = table.itemDelegateForIndex(index);
            QStyleOptionViewItem option;
            option.initFrom(table.viewport());
            const QSize line = delegate->sizeHint(option, index);
            option.rect = QRect(0, 0, table.columnWidth(c.column), table.rowHeight(0));
            const QSize need = delegate->sizeHint(option, index);
            EXPECT_LE(need.width(), table.columnWidth(c.column));
            EXPECT_LE(need.height(), table.rowHeight(0));
            EXPECT_EQ(table.columnWidth(c.column) < line.width(), c.narrower && viewWidth < 1000)
                << table.columnWidth(c.column) << " of " << line.width();
        }
    }
}

// The comment column takes the room the other columns leave in the view: the last column ends
// at the view's right edge at every width and after the operator widens another column, with no
// horizontal scroll bar; a kept comment width from a wider window neither widens the list nor
// brings a scroll bar.
TEST(FitColumnsToTextsTest, TheCommentColumnTakesTheRoomTheOthersLeave) {
    App();
    QStandardItemModel model(3, 6);
    for (int row = 0; row < 3; ++row) {
        model.setItem(row, 0, new QStandardItem(QStringLiteral("Premium Glossy Photo Paper")));
        model.setItem(row, 1, new QStandardItem(QStringLiteral("Fine (1440 x 720 dpi)")));
        model.setItem(row, 4, new QStandardItem(QStringLiteral("after the head cleaning")));
    }
    IconedTableView table;
    table.setModel(&model);
    table.awakeFromNib(RecordColumnIdentifiers());
    Value widths = Value::dictionary();
    for (const auto& [key, width] : {std::pair{"paper", 140}, std::pair{"quality", 120},
                                     std::pair{"apply", 50}, std::pair{"status", 70},
                                     std::pair{"comment", 900}, std::pair{"margin", 10}}) {
        widths[key] = width;
    }
    table.resize(800, 300);
    table.show();
    SetRecordColumnWidths(&table, widths);
    QApplication::processEvents();
    EXPECT_LT(table.minimumWidth(), 800) << "the kept comment width widens the list";
    QHeaderView* header = table.horizontalHeader();
    const int margin = header->sectionSize(5);
    auto expectFilled = [&](const std::string& when) {
        SCOPED_TRACE(when);
        QApplication::processEvents();
        EXPECT_EQ(header->length() - header->offset(), table.viewport()->width());
        EXPECT_FALSE(table.horizontalScrollBar()->isVisible());
        EXPECT_EQ(header->sectionSize(5), margin) << "the margin column keeps its width";
    };
    expectFilled("at 800 px");
    for (const int width : {1100, table.minimumWidth() + 20, 900}) {
        table.resize(width, 300);
        expectFilled("at " + std::to_string(width) + " px");
    }
    header->resizeSection(0, header->sectionSize(0) + 60);
    expectFilled("the paper column 60 px wider");
    header->resizeSection(0, header->sectionSize(0) - 90);
    expectFilled("the paper column 90 px narrower");
}

class RecordTableTest : public ScreensTest {};

// A drying record shows its remaining minutes with their unit on Printers and Records and on
// the manual screen.
TEST_F(RecordTableTest, ADryingRecordShowsItsMinutesWithTheirUnit) {
    launch();
    makeRecord(false, false);
    const std::string left = GetPrintedDryTime(GetPrinterKeyFromName(kScreensPrinter), 0);
    ASSERT_TRUE(left.starts_with(':')) << left;
    const int status = static_cast<int>(RecordColumnIdentifiers().indexOf(u"list_status"));
    main().setCurrentContentViewAtIndex(kViewConfig, 7);
    for (const RecordTableModel* model : {m_config->list().model(), m_manual->list().model()}) {
        ASSERT_GE(model->recordCount(), 1);
        EXPECT_EQ(model->data(model->index(0, status), Qt::DisplayRole).toString().toStdString(),
                  left.substr(1) + " min");
    }
}

} // namespace
} // namespace hl::test
