#include "HostsTestSupport.h"
#include "ScreensTestSupport.h"
#include "foundation/Paths.h"
#include "settings/Settings.h"
#include "ui/main/SharedSheets.h"

#include <QPushButton>
#include <algorithm>

namespace hl::test {
namespace {

bool Called(const FakeControl& control, const std::string& name) {
    const std::vector<std::string> calls = control.calls();
    return std::find(calls.begin(), calls.end(), name) != calls.end();
}

// Two instrument bundles whose folder order is the reverse of their device names'
// order: "AMeter.bundle" is the device "Zeta", "BMeter.bundle" the device "Alpha".
class ChartOutputTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        std::filesystem::copy(FakePlugIns() / "Printer", m_plugIns.path() / "Printer",
                              std::filesystem::copy_options::recursive);
        m_zeta =
            ControlOf(InstallFake(m_plugIns.path(), "Spectrophotometer", kInstrument, "AMeter"));
        m_alpha =
            ControlOf(InstallFake(m_plugIns.path(), "Spectrophotometer", kInstrument, "BMeter"));
        ASSERT_TRUE(m_zeta && m_alpha);
        m_zeta->set("device_name", "Zeta");
        m_alpha->set("device_name", "Alpha");
        LaunchWithPlugIns(m_plugIns.path());
    }
    void TearDown() override {
        ScreensTest::TearDown();
        LaunchWithPlugIns(FakePlugIns());
    }

    ScratchDir m_plugIns{"hl-ui-chart-plugins"};
    std::unique_ptr<FakeControl> m_zeta;
    std::unique_ptr<FakeControl> m_alpha;
};

TEST_F(ChartOutputTest, ButtonOnlyInTheChartImageMode) {
    launch("U");
    EXPECT_TRUE(m_manual->oManButtonOutputChart->isHidden());
}

TEST_F(ChartOutputTest, EachBundleIsPairedWithItsOwnInstrument) {
    // Both take the model. The fakes compose no chart, so the first chart fails and ends
    // the output: it must be the first bundle's chart, made by that bundle's own
    // instrument, whatever the order of the device names.
    launch("T");
    ASSERT_FALSE(m_manual->oManButtonOutputChart->isHidden());
    main().setCurrentContentViewAtIndex(kViewManual, 4);
    m_manual->oManButtonOutputChart->click();
    ASSERT_TRUE(waitFor(
        [this] { return !m_manual->busy() && !main().sheets().oPanelProcessing->isVisible(); }));
    m_manual->joinWorker();
    EXPECT_TRUE(Called(*m_zeta, "DoPrepare"));
    EXPECT_FALSE(Called(*m_alpha, "DoPrepare"));
    EXPECT_EQ(alerts().shown().back().style, AlertStyle::Critical);
    EXPECT_TRUE(std::filesystem::is_directory(paths::ChartDiagnosticsFolder()));
    // No chart of the other bundle's name was made.
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(paths::ChartDiagnosticsFolder(), ec)) {
        EXPECT_EQ(entry.path().filename().string().find("BMeter"), std::string::npos);
    }
}

} // namespace
} // namespace hl::test
