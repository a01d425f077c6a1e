#include "ui/common/RecordTable.h"

#include "../screens/ScreensTestSupport.h"
#include "records/ClbFileFunctions.h"
#include "ui/config/CfgListController.h"
#include "ui/manual/ManListController.h"

#include <QAbstractItemModel>
#include <string>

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
