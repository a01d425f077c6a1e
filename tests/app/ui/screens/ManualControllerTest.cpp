#include "HostsTestSupport.h"
#include "ScreensTestSupport.h"
#include "StepperPlacement.h"
#include "StandInLogin.h"
#include "hosts/PrinterModel.h"
#include "records/ClbFileFunctions.h"
#include "settings/Settings.h"
#include "ui/common/RecordTable.h"
#include "ui/common/ScreenText.h"
#include "ui/controls/IconedCell.h"
#include "ui/controls/MaxTextField.h"
#include "ui/controls/StepperEditView.h"
#include "ui/main/SharedSheets.h"
#include "ui/manual/ManListController.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

namespace hl::test {
namespace {

int Records() {
    return GetClbListCount(GetPrinterKeyFromName(kScreensPrinter));
}

QString Cell(int row, const char* id) {
    return QString::fromStdString(
        std::string(GetCompensationListItem(kScreensPrinter, id, row).toText()));
}

using ManualControllerTest = ScreensTest;

TEST_F(ManualControllerTest, PrintsOneQualityThenEveryQualityWithARecordPerPage) {
    launch();
    main().setCurrentContentViewAtIndex(kViewManual, 4);
    ManListController& list = m_manual->list();
    ASSERT_EQ(Records(), 0);
    EXPECT_EQ(list.model()->rowCount(), 1);
    EXPECT_EQ(list.getIsNewAddIndex(), 1);
    EXPECT_EQ(list.getListSelectedStatus(), -1);
    ASSERT_GE(m_manual->oManPopupQuality->count(), 3) << "ALLResolution and two qualities";
    EXPECT_EQ(m_manual->oManPopupQuality->itemText(0),
              QString::fromStdString(Text("ALLResolution")));

    // One quality: one record, selected, printed and drying.
    const QString first = m_manual->oManPopupQuality->itemText(1);
    printOnManual(1);
    EXPECT_EQ(titles().back(), TitleOf("Alert_cleaning"));
    ASSERT_EQ(Records(), 1);
    EXPECT_EQ(Cell(0, "list_quality"), first);
    EXPECT_EQ(list.getListIndex(), 0);
    EXPECT_EQ(list.getListSelectedStatus(), 0);
    EXPECT_FALSE(m_manual->keepAwakeTimer()->isActive());

    // Every quality from the new-record row: one new record per page, each with its
    // quality, and the new-record row selected again before each page.
    list.selectRow(list.model()->recordCount());
    ASSERT_EQ(list.getIsNewAddIndex(), 1);
    const int qualities = m_manual->oManPopupQuality->count() - 1;
    printOnManual(0);
    ASSERT_EQ(Records(), 1 + qualities);
    std::vector<QString> printed;
    for (int row = 1; row < Records(); ++row) {
        printed.push_back(Cell(row, "list_quality"));
    }
    for (int q = 1; q <= qualities; ++q) {
        EXPECT_NE(
            std::find(printed.begin(), printed.end(), m_manual->oManPopupQuality->itemText(q)),
            printed.end());
    }
    EXPECT_EQ(list.model()->rowCount(), Records() + 1);
}

// The application's clock dates the print: on a clock a month ahead of the calendar (the
// simulated set-up's), the record just printed is drying, not long dry.
// A data folder without room is named before anything prints; with room the print runs.
TEST_F(ManualControllerTest, ADataFolderWithoutRoomIsNamedBeforeAnythingIsPrinted) {
    launch();
    main().setCurrentContentViewAtIndex(kViewManual, 4);
    main().setFreeSpaceQuery(
        [](const std::filesystem::path&) { return std::optional<std::uintmax_t>(0); });
    printOnManual(1);
    ASSERT_EQ(titles().back(), TitleOf("Alert_dataFolder"));
    EXPECT_NE(alerts().shown().back().message.find(Text("DataFolder_full")), std::string::npos)
        << alerts().shown().back().message;
    EXPECT_EQ(Records(), 0);
    main().setFreeSpaceQuery(dataroot::SystemFreeSpace);
    printOnManual(1);
    EXPECT_EQ(Records(), 1);
}

TEST_F(ManualControllerTest, PrintIsDatedByTheApplicationsClock) {
    useClockAt(std::chrono::system_clock::now() + std::chrono::days(30));
    launch();
    main().setCurrentContentViewAtIndex(kViewManual, 4);
    printOnManual(1);
    ASSERT_EQ(Records(), 1);
    DryTimeTick();
    EXPECT_EQ(m_manual->list().getListSelectedStatus(), 0);
    m_clock.secondsSince1970 += 3 * 3600.0;
    DryTimeTick();
    EXPECT_EQ(m_manual->list().getListSelectedStatus(), 1);
}

// The print run holds a sleep lock of the login manager from its start to its end; with no bus
// to ask it prints all the same and the log says so.
TEST_F(ManualControllerTest, ThePrintRunKeepsTheComputerAwake) {
    launch();
    main().setCurrentContentViewAtIndex(kViewManual, 4);
    printOnManual(1);
    ASSERT_EQ(Records(), 1);
    ASSERT_EQ(m_app->keepAwakeLog.size(), 1u);
    EXPECT_NE(m_app->keepAwakeLog[0].find("the print goes on"), std::string::npos);

    LoginBus loginBus;
    HL_REQUIRE_LOGIN_BUS(loginBus);
    const PrivateBus& bus = loginBus.bus;
    StandInLogin& login = loginBus.login;
    main().setKeepAwake(KeepAwake(bus.connect(QStringLiteral("hl-manual-client")), {}));
    m_manual->list().selectRow(m_manual->list().model()->recordCount());
    printOnManual(1);
    EXPECT_EQ(Records(), 2);
    ASSERT_EQ(login.calls().size(), 1u);
    EXPECT_EQ(login.calls()[0].what, "sleep:idle");
    EXPECT_TRUE(login.released(0));
    EXPECT_EQ(m_app->keepAwakeLog.size(), 1u);
}

// The print worker waits on the main thread for its steps; a screen closed while it runs must
// serve them while it waits for the worker, not wait for each other forever, and the page's
// record step must still happen.
TEST_F(ManualControllerTest, ClosedDuringAPrintTheScreenFinishesTheRunAndKeepsItsRecord) {
    launch();
    main().setCurrentContentViewAtIndex(kViewManual, 4);
    ASSERT_EQ(Records(), 0);
    m_manual->oManPopupQuality->setCurrentIndex(1);
    if (GetFunctionFlagDic(m_printer).intAt("platen_gap") != 0) {
        alerts().pressButton(Text("Print As Is Button"));
    }
    alerts().pressButton(Text("NO Button"));
    m_manual->oManButtonPrint->click();
    ASSERT_TRUE(waitFor([this] { return m_manual->busy(); }));
    // From here on nothing serves the event loop but the controller's own end.
    main().setScreenController(kViewManual, nullptr);
    m_manual.reset();
    EXPECT_EQ(Records(), 1);
}

TEST_F(ManualControllerTest, ListHasTheNewRecordRowLastAndMinusFourMovesToIt) {
    launch();
    makeRecord(false, false);
    main().setCurrentContentViewAtIndex(kViewManual, 6);
    ManListController& list = m_manual->list();
    const int n = Records();
    ASSERT_EQ(list.model()->rowCount(), n + 1);
    EXPECT_EQ(list.model()->data(list.model()->index(n, 0), Qt::DisplayRole).toString(),
              QString::fromStdString(Text("List_newAdd")));
    list.selectRow(0);
    ASSERT_EQ(list.getListIndex(), 0);
    EXPECT_EQ(list.getIsNewAddIndex(), 0);
    NotificationCenter::defaultCenter().post("ListUpdateNotification", -4);
    EXPECT_EQ(list.getListIndex(), n);
    EXPECT_EQ(list.getIsNewAddIndex(), 1);
    EXPECT_EQ(list.getListSelectedStatus(), -1);
    // Another screen shown: the list does not follow.
    list.selectRow(0);
    main().setCurrentContentViewAtIndex(kViewHome, 9);
    NotificationCenter::defaultCenter().post("ListUpdateNotification", -4);
    EXPECT_EQ(list.getListIndex(), 0);
}

TEST_F(ManualControllerTest, ButtonsFollowTheSelectedRecord) {
    launch();
    makeRecord(false, false);
    main().setCurrentContentViewAtIndex(kViewManual, 6);
    ManListController& list = m_manual->list();
    list.selectRow(0);
    EXPECT_TRUE(m_manual->oManButtonPrint->isEnabled());
    EXPECT_FALSE(m_manual->oManButtonMesurement->isEnabled());
    EXPECT_FALSE(m_manual->oManPopupPaper->isEnabled());
    // Drying ends while the record is selected: Measure without a change of selection.
    m_clock.secondsSince1970 += 3 * 3600.0;
    DryTimeTick();
    EXPECT_TRUE(m_manual->oManButtonMesurement->isEnabled());
    EXPECT_FALSE(m_manual->oManButtonApply->isEnabled());
    // Conditions out of range disable Print.
    m_manual->oViewHumidity->textField()->setText(QStringLiteral("101"));
    m_manual->updateStepperEdit();
    EXPECT_FALSE(m_manual->oManButtonPrint->isEnabled());
}

// A unit chosen in the preferences shows at once on the screen, the values entered kept.
TEST_F(ManualControllerTest, TheTemperatureUnitChosenShowsAtOnce) {
    launch();
    main().setCurrentContentViewAtIndex(kViewManual, 4);
    m_manual->oViewTemperature->textField()->setText(QStringLiteral("25"));
    m_manual->oViewHumidity->textField()->setText(QStringLiteral("40"));
    main().setPreferences();
    main().sheets().oPrfRadioF->setChecked(true);
    main().preferencesOkButton();
    QCoreApplication::processEvents();
    EXPECT_EQ(main().getTemperatureMode(), 1);
    EXPECT_EQ(m_manual->oViewTemperature->stringValue(), QStringLiteral("77"));
    EXPECT_EQ(m_manual->oViewHumidity->stringValue(), QStringLiteral("40"));
    main().setPreferences();
    main().sheets().oPrfRadioC->setChecked(true);
    main().preferencesOkButton();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_manual->oViewTemperature->stringValue(), QStringLiteral("25"));
}

// The temperature and humidity arrows sit at their fields as the screen lays them out.
TEST_F(ManualControllerTest, ConditionArrowsSitAtTheirFields) {
    launch();
    main().setCurrentContentViewAtIndex(kViewManual, 4);
    QCoreApplication::processEvents();
    ASSERT_TRUE(m_manual->oViewTemperature->isVisible());
    EXPECT_EQ(ArrowsOffTheirField(*m_manual->oViewTemperature), std::nullopt);
    EXPECT_EQ(ArrowsOffTheirField(*m_manual->oViewHumidity), std::nullopt);
    main().oMainWindow()->grab().save(QStringLiteral("manual-screen.png"));
}

TEST_F(ManualControllerTest, CancelledMeasurementShowsNothingAndLeavesTheRecord) {
    launch();
    makeRecord(true, false);
    main().setCurrentContentViewAtIndex(kViewManual, 6);
    m_manual->list().selectRow(0);
    ASSERT_TRUE(m_manual->oManButtonMesurement->isEnabled());
    m_meter->set("callback", -1);
    const std::size_t before = alerts().shown().size();
    m_manual->oManButtonMesurement->click();
    EXPECT_EQ(alerts().shown().size(), before);
    EXPECT_EQ(m_manual->list().getListSelectedStatus(), 1);
}

// Answers by title: the platen-gap question with Check Again up to `gapConfirmations` times
// (then Print Anyway), every Yes/No question with No, every other panel with its default; the app's
// scripted presenter still records what was shown.
class GapPresenter : public AlertPresenter {
public:
    GapPresenter(std::shared_ptr<ScriptedAlertPresenter> record, int gapConfirmations)
        : m_record(std::move(record)), m_left(gapConfirmations) {}
    std::int32_t present(const AlertRequest& request) override {
        m_record->present(request);
        if (request.title == TitleOf("Alert_gap")) {
            return m_left-- > 0 ? kAlertDefault : kAlertAlternate;
        }
        return request.buttons.size() > 1 && request.buttons[0] == Text("YES Button")
                   ? kAlertAlternate
                   : kAlertDefault;
    }

private:
    std::shared_ptr<ScriptedAlertPresenter> m_record;
    int m_left;
};

// The simulated printer reads its platen gap as -1, which no Check Again can put right: an operator
// (or a test) answering the question's default is asked a bounded number of times, then the
// print goes on as after Print Anyway.
TEST_F(ManualControllerTest, PlatenGapConfirmedAgainAndAgainStillPrints) {
    m_printer = "MIRAL QM04 Printer";
    launch();
    main().setCurrentContentViewAtIndex(kViewManual, 4);
    NotificationCenter::defaultCenter().post(
        "PrinterUpdateNotification",
        m_manual->oManPopupPrinter->findText(QString::fromStdString(m_printer)));
    ASSERT_EQ(m_manual->getSelectedPrinter(), m_printer);
    ASSERT_GE(m_manual->oManPopupQuality->count(), 2);
    m_manual->oManPopupQuality->setCurrentIndex(1);
    SetAlertPresenter(std::make_shared<GapPresenter>(m_app->alerts, 20));
    ASSERT_TRUE(m_manual->oManButtonPrint->isEnabled());
    m_manual->oManButtonPrint->click();
    ASSERT_TRUE(
        waitFor([this] { return !m_manual->busy() && !isOpen(main().sheets().oPanelProcessing); }));
    m_manual->joinWorker();
    SetAlertPresenter(m_app->alerts);
    const std::vector<std::string> shown = titles();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), TitleOf("Alert_gap")), 3)
        << ::testing::PrintToString(shown);
    EXPECT_EQ(GetClbListCount(GetPrinterKeyFromName(m_printer)), 1)
        << ::testing::PrintToString(shown);
}

} // namespace
} // namespace hl::test
