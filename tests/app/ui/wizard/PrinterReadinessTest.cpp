// The wizard's readiness checks before the print, in operation mode 0 against the fake engine
// of QM10 (PortDrvTL04): what the operator is told when the printer is another model or does
// not answer.
#include "ui/common/PrinterReadiness.h"

#include "WizardTestSupport.h"
#include "hosts/PrinterModel.h"
#include "settings/Alerts.h"
#include "settings/Settings.h"
#include "ui/main/SharedSheets.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace hl {
namespace {

using test::TitleOf;

class ReadinessTest : public test::WizardTest {
protected:
    static constexpr const char* kScripted[] = {"isEqualDeviceID", "getPrinterStatus",
                                                 "getInkSet"};
    void SetUp() override {
        WizardTest::SetUp();
        launchOnAReadyPrinter();
        while (wizard->currentStep() < kStepConditions) {
            ASSERT_TRUE(wizard->oWizButtonNext->isEnabled());
            wizard->nextButton();
        }
    }
    void TearDown() override {
        // The fake engine's script outlives the test: its answers go back to success.
        for (const char* operation : kScripted) {
            engine(kReadyEngine).set(operation, 0);
        }
        WizardTest::TearDown();
    }
};

// The engines answer one code for a printer of another model and for one that does not
// answer; the operator is told which it is.
TEST_F(ReadinessTest, APrinterThatDoesNotAnswerIsNotCalledTheWrongPrinter) {
    struct Case {
        const char* name;
        int32_t deviceId, status, inkSet; // the fake engine's answers
        const char* key;                  // the alert shown
    };
    const Case cases[] = {
        {"another model", kPrinterCommunication, 0, 0, "ERR0003"},
        {"no answer at the device-ID check", kPrinterCommunication, kPrinterCommunication, 0,
         "ERR0040"},
        {"no answer after the device-ID check", 0, 0, kPrinterCommunication, "ERR0040"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeControl& e = engine(kReadyEngine);
        e.set("isEqualDeviceID", c.deviceId);
        e.set("getPrinterStatus", c.status);
        e.set("getInkSet", c.inkSet);
        InitPrinterSelectedFlag();
        const std::size_t shown = titles().size();
        wizard->oWizButtonNext->click();
        EXPECT_EQ(wizard->currentStep(), kStepConditions);
        ASSERT_EQ(titles().size(), shown + 1);
        EXPECT_EQ(titles().back(), TitleOf(c.key));
    }
}

// An alert presenter that notes what the processing sheet shows whenever an alert appears,
// then answers as the scripted one does.
class PeekingAlerts final : public AlertPresenter {
public:
    PeekingAlerts(std::shared_ptr<ScriptedAlertPresenter> scripted, const SharedSheets& sheets)
        : m_scripted(std::move(scripted)), m_sheets(sheets) {}
    std::int32_t present(const AlertRequest& request) override {
        busy.push_back(m_sheets.oPanelProcessing->isVisible()
                           ? m_sheets.oPrcLabelProcessing->text().toStdString()
                           : std::string());
        return m_scripted->present(request);
    }
    std::vector<std::string> busy; // per alert: the sheet's text, empty when it was closed

private:
    std::shared_ptr<ScriptedAlertPresenter> m_scripted;
    const SharedSheets& m_sheets;
};

// The checks wait on the printer; meanwhile the processing sheet says so, and it closes
// when they end.
TEST_F(ReadinessTest, TheChecksShowTheBusySheetUntilTheyEnd) {
    const SharedSheets& s = app->controller->sheets();
    auto peek = std::make_shared<PeekingAlerts>(app->alerts, s);
    SetAlertPresenter(peek);
    wizard->oWizButtonNext->click(); // QM10 asks to mix the ink, then about the head cleaning
    SetAlertPresenter(app->alerts);
    ASSERT_FALSE(peek->busy.empty());
    EXPECT_EQ(titles().front(), TitleOf("Alert_ink"));
    for (const std::string& busy : peek->busy) {
        EXPECT_EQ(busy, test::Text("Main_oPrcLabelChecking"));
    }
    EXPECT_FALSE(s.oPanelProcessing->isVisible());
    EXPECT_FALSE(s.oPrcButtonCancel->isVisible());
}

} // namespace
} // namespace hl
