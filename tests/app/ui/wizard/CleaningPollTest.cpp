#include "ui/wizard/CleaningPoll.h"

#include "WizardTestSupport.h"
#include "foundation/DateTime.h"
#include "hosts/PrinterModel.h"
#include "ui/main/SharedSheets.h"

#include <QDialog>
#include <QPushButton>
#include <algorithm>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

namespace hl {
namespace {

using namespace std::chrono_literals;
constexpr double kDay = 24 * 60 * 60;

TEST(MaintenanceRulesTest, FourteenDaysAndTheDayBoundary) {
    const Date now = *CombinationDate(2024, 5, 10, 12, 0, 0);
    auto ago = [&](double seconds) { return Date{now.secondsSince1970 - seconds}; };
    EXPECT_TRUE(IsMaintenanceDue(std::nullopt, now));
    EXPECT_FALSE(IsMaintenanceDue(ago(13 * kDay), now));
    EXPECT_TRUE(IsMaintenanceDue(ago(14 * kDay), now));
    EXPECT_TRUE(IsMaintenanceDue(ago(15 * kDay), now));
    EXPECT_TRUE(IsNozzleCheckDue(std::nullopt, now));
    EXPECT_TRUE(IsNozzleCheckDue(*CombinationDate(2024, 5, 9, 23, 59, 0), now));
    EXPECT_FALSE(IsNozzleCheckDue(*CombinationDate(2024, 5, 10, 0, 1, 0), now));
    EXPECT_FALSE(IsNozzleCheckDue(*CombinationDate(2024, 5, 10, 11, 59, 0), now));
}

// Operation mode 0 on QM10 (every maintenance flag, black ink changed by a cleaning
// run), engine PortDrvTL04.
class CleaningTest : public test::WizardTest {
protected:
    static constexpr const char* kPrinter = kReadyPrinter;
    void SetUp() override {
        WizardTest::SetUp();
        launchOnAReadyPrinter();
        m_callsBefore = engine(kReadyEngine).calls().size();
    }
    // The calls of the engine since the test began.
    long count(const std::string& call) {
        const auto calls = engine("PortDrvTL04").calls();
        return std::count(calls.begin() + static_cast<long>(m_callsBefore), calls.end(), call);
    }
    std::size_t m_callsBefore = 0;
    std::optional<Date> day(const char* key) {
        return PrinterStateDate(*app->controller, kPrinter, key);
    }
    void toConditions() {
        while (wizard->currentStep() < kStepConditions) {
            ASSERT_TRUE(wizard->oWizButtonNext->isEnabled());
            wizard->nextButton();
        }
    }
};

TEST_F(CleaningTest, CancelSendsOneCancelAndACancelledCheckStampsNoDay) {
    ASSERT_EQ(app->controller->autoCleaningCommand(kPrinter, 1), 0);
    bool finished = false;
    wizard->cleaningPoll().start(CleaningPoll::Kind::AutoCleaning, kPrinter,
                                 [&] { finished = true; });
    // Still running for three ticks after the cancel, then the engine ends the check.
    engine("PortDrvTL04").set("cancel_ends", 1);
    engine("PortDrvTL04")
        .set("status_sequence.getStatusAutoCleaning",
             Value(Array{Value(0), Value(0), Value(0), Value(0), Value(905)}));
    clock->advance(2s);
    EXPECT_TRUE(wizard->cleaningPoll().running());
    app->controller->sheets().oPrgButtonCancel->click();
    clock->advance(6s);
    EXPECT_TRUE(wizard->cleaningPoll().running());
    clock->advance(4s);
    EXPECT_FALSE(wizard->cleaningPoll().running());
    EXPECT_EQ(count("autoCleaningCancel"), 1);
    EXPECT_FALSE(app->controller->sheets().oPanelProgress->isVisible());
    // The check was cancelled: the day stays undated and the wizard does not go on.
    EXPECT_FALSE(day("AutoCleanDay"));
    EXPECT_FALSE(finished);
}

TEST_F(CleaningTest, FinishedCheckStampsTheDayEveryTwoSeconds) {
    ASSERT_EQ(app->controller->autoCleaningCommand(kPrinter, 1), 0);
    bool finished = false;
    engine("PortDrvTL04")
        .set("status_sequence.getStatusAutoCleaning", Value(Array{Value(0), Value(905)}));
    wizard->cleaningPoll().start(CleaningPoll::Kind::AutoCleaning, kPrinter,
                                 [&] { finished = true; });
    clock->advance(1900ms);
    EXPECT_EQ(count("getStatusAutoCleaning"), 0);
    clock->advance(100ms);
    EXPECT_EQ(count("getStatusAutoCleaning"), 1);
    clock->advance(2s);
    EXPECT_FALSE(wizard->cleaningPoll().running());
    EXPECT_TRUE(finished);
    ASSERT_TRUE(day("AutoCleanDay"));
    EXPECT_EQ(day("AutoCleanDay")->secondsSince1970, clock->now().secondsSince1970);
    EXPECT_EQ(test::Titles(*app->alerts).back(), test::TitleOf("INF0005"));
}

// A finished run is good news: its panel carries the information icon.
TEST_F(CleaningTest, AFinishedRunIsToldWithTheInformationIcon) {
    struct Case {
        CleaningPoll::Kind kind;
        const char* statusCall;
        int32_t finished;
        const char* key;
    };
    for (const Case& c :
         {Case{CleaningPoll::Kind::AutoCleaning, "getStatusAutoCleaning", 905, "INF0005"},
          Case{CleaningPoll::Kind::HeadCleaning, "getStatusHeadCleaning", 912, "INF0012"}}) {
        SCOPED_TRACE(c.key);
        ASSERT_EQ(c.kind == CleaningPoll::Kind::AutoCleaning
                      ? app->controller->autoCleaningCommand(kPrinter, 1)
                      : app->controller->headCleaningCommand(kPrinter, 1),
                  0);
        engine("PortDrvTL04")
            .set(std::string("status_sequence.") + c.statusCall,
                 Value(Array{Value(0), Value(c.finished)}));
        wizard->cleaningPoll().start(c.kind, kPrinter, [] {});
        clock->advance(4s);
        ASSERT_FALSE(wizard->cleaningPoll().running());
        const std::vector<AlertRequest> shown = app->alerts->shown();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().title, test::TitleOf(c.key));
        EXPECT_EQ(shown.back().style, AlertStyle::Informational);
    }
}

// A run the operator declines is stamped at once, on the same clock as a finished one.
TEST_F(CleaningTest, ADeclinedRunIsStampedOnTheClock) {
    clock->advance(std::chrono::seconds(static_cast<long>(3 * kDay)));
    EXPECT_EQ(app->controller->headCleaningCommand(kPrinter, 0), 1);
    EXPECT_EQ(app->controller->autoCleaningCommand(kPrinter, 0), 1);
    for (const char* key : {"HeadCleanDay", "AutoCleanDay"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(day(key));
        EXPECT_EQ(day(key)->secondsSince1970, clock->now().secondsSince1970);
    }
}

// The readiness checks in their order; the dates they keep decide the next questions.
TEST_F(CleaningTest, ReadinessChecksAskWhatIsDue) {
    toConditions();
    app->alerts->pressIndex(0);                        // "Alert_ink": OK
    app->alerts->pressButton(test::Text("NO Button")); // "Alert_cleaning"
    app->alerts->pressButton(test::Text("NO Button")); // "Alert_nozzle"
    wizard->nextButton();
    EXPECT_EQ(wizard->currentStep(), kStepPrint);
    EXPECT_EQ(test::Titles(*app->alerts),
              (std::vector<std::string>{test::TitleOf("Alert_ink"), test::TitleOf("Alert_cleaning"),
                                        test::TitleOf("Alert_nozzle")}));
    // Declined runs are stamped in mode 0, so nothing is asked again today.
    ASSERT_TRUE(day("HeadCleanDay"));
    ASSERT_TRUE(day("AutoCleanDay"));
    ASSERT_TRUE(day("InkMixedDay"));
    wizard->backButton();
    wizard->nextButton();
    EXPECT_EQ(wizard->currentStep(), kStepPrint);
    EXPECT_EQ(test::Titles(*app->alerts).size(), 3u);

    // 13 days on: only the nozzle check (a new day); 15 days on: everything.
    const Date stamp = *day("HeadCleanDay");
    app->controller->setPrinterStates(kPrinter, stamp, stamp, stamp);
    clock->advance(std::chrono::seconds(static_cast<long>(13 * kDay)));
    wizard->backButton();
    app->alerts->pressButton(test::Text("NO Button")); // "Alert_nozzle"
    wizard->nextButton();
    EXPECT_EQ(test::Titles(*app->alerts).back(), test::TitleOf("Alert_nozzle"));
    EXPECT_EQ(test::Titles(*app->alerts).size(), 4u);
    app->controller->setPrinterStates(kPrinter, stamp, stamp, stamp);
    clock->advance(std::chrono::seconds(static_cast<long>(2 * kDay)));
    wizard->backButton();
    app->alerts->pressIndex(0);
    app->alerts->pressButton(test::Text("NO Button"));
    app->alerts->pressButton(test::Text("NO Button"));
    wizard->nextButton();
    EXPECT_EQ(test::Titles(*app->alerts).size(), 7u);
}

// "Alert_paper" answered Print Anyway lets the checks go on to the platen gap, asked until its
// reading is right or the operator prints as it is.
TEST_F(CleaningTest, PaperAndPlatenGapAreAskedUntilRightOrDeclined) {
    const Date today = clock->now();
    app->controller->setPrinterStates(kPrinter, today, today, today);
    engine("PortDrvTL04").set("user_paper", 1);
    engine("PortDrvTL04").set("platen_gap", 0);
    toConditions();
    app->alerts->pressIndex(0); // "Alert_paper": Check Again (asked again)
    app->alerts->pressButton(test::Text("Print As Is Button")); // "Alert_paper"
    app->alerts->pressButton(test::Text("Print As Is Button")); // "Alert_gap"
    wizard->nextButton();
    EXPECT_EQ(test::Titles(*app->alerts),
              (std::vector<std::string>{test::TitleOf("Alert_paper"), test::TitleOf("Alert_paper"),
                                        test::TitleOf("Alert_gap")}));
    EXPECT_EQ(wizard->currentStep(), kStepPrint);
}

// The platen-gap question's buttons say what they do: Check Again (the default) reads the
// setting again and asks again, Print Anyway goes on to the print step and Cancel (also
// Escape) stops the checks, so nothing prints.
TEST_F(CleaningTest, PlatenGapAnswersCheckAgainPrintAnywayOrCancel) {
    const Date today = clock->now();
    app->controller->setPrinterStates(kPrinter, today, today, today);
    engine("PortDrvTL04").set("platen_gap", 0);
    toConditions();
    struct Case {
        std::vector<const char*> answers; // button keys, one per question
        int step;                         // where the wizard is after Next
    };
    // The last case prints, so it comes last.
    const Case cases[] = {
        {{"Cancel Button"}, kStepConditions},
        {{"Recheck Button", "Recheck Button", "Cancel Button"}, kStepConditions},
        {{"Recheck Button", "Print As Is Button"}, kStepPrint},
    };
    const std::vector<std::string> buttons = {test::Text("Recheck Button"),
                                              test::Text("Print As Is Button"),
                                              test::Text("Cancel Button")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers.back());
        const std::size_t before = app->alerts->shown().size();
        for (const char* answer : c.answers) {
            app->alerts->pressButton(test::Text(answer));
        }
        wizard->nextButton();
        EXPECT_EQ(wizard->currentStep(), c.step);
        const std::vector<AlertRequest> shown = app->alerts->shown();
        ASSERT_EQ(shown.size(), before + c.answers.size());
        for (std::size_t i = before; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].title, test::TitleOf("Alert_gap"));
            EXPECT_EQ(shown[i].buttons, buttons);
            EXPECT_EQ(shown[i].defaultButton, 0u);
            EXPECT_EQ(shown[i].cancelButton, std::optional<std::size_t>(2));
        }
    }
}

// A printer that stops answering while a declined head cleaning is stamped: the failure
// is shown and the checks stop there, with no nozzle-check question and no print step.
TEST_F(CleaningTest, PrinterLostWhileADeclinedCleaningIsStampedStopsTheChecks) {
    class FailAfter final : public AlertPresenter {
    public:
        FailAfter(std::shared_ptr<AlertPresenter> inner, std::string title,
                  std::function<void()> then)
            : m_inner(std::move(inner)), m_title(std::move(title)), m_then(std::move(then)) {}
        std::int32_t present(const AlertRequest& request) override {
            const std::int32_t answer = m_inner->present(request);
            if (request.title == m_title) {
                m_then();
            }
            return answer;
        }

    private:
        std::shared_ptr<AlertPresenter> m_inner;
        std::string m_title;
        std::function<void()> m_then;
    };
    SetAlertPresenter(
        std::make_shared<FailAfter>(app->alerts, test::TitleOf("Alert_cleaning"),
                                    [&] { engine("PortDrvTL04").set("status", 704); }));
    toConditions();
    app->alerts->pressIndex(0);                        // "Alert_ink": OK
    app->alerts->pressButton(test::Text("NO Button")); // "Alert_cleaning"
    wizard->nextButton();
    SetAlertPresenter(app->alerts);
    EXPECT_EQ(test::Titles(*app->alerts),
              (std::vector<std::string>{test::TitleOf("Alert_ink"), test::TitleOf("Alert_cleaning"),
                                        test::TitleOf("ERR0004")}));
    EXPECT_EQ(wizard->currentStep(), kStepConditions);
    EXPECT_FALSE(day("HeadCleanDay"));
}

TEST_F(CleaningTest, PrinterThatCannotPrintStopsTheChecks) {
    toConditions();
    engine("PortDrvTL04").set("status", 704);
    wizard->nextButton();
    EXPECT_EQ(wizard->currentStep(), kStepConditions);
    EXPECT_EQ(test::Titles(*app->alerts).back(), test::TitleOf("ERR0004"));
    engine("PortDrvTL04").set("status", 0);
    engine("PortDrvTL04").set("width_detection", 0);
    wizard->nextButton();
    EXPECT_EQ(test::Titles(*app->alerts).back(), test::TitleOf("ERR0039"));
    EXPECT_EQ(wizard->currentStep(), kStepConditions);
}

} // namespace
} // namespace hl
