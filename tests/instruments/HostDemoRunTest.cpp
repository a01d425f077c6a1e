// The Eye-One bundles as the application's instrument host loads them, each measuring a chart in
// its demonstration mode from DoParameter to DoFinish. The plug-ins' own alerts, sheets and
// windows are answered by an operator that clicks through what is on the screen (the bundles carry
// their own copy of the user-interface seam, so the tests' scripted one cannot stand in).
//
// The plug-ins run on their own clock here, so the demonstration's fixed waits (the i1iO's base
// positions and scan, the i1iSis's chart wait and scan) take their real seconds.
#include "HostsTestSupport.h"
#include "InstrTestSupport.h"
#include "hosts/InstrumentHost.h"
#include "support/InstrumentOperator.h"
#include "support/QtTestApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace hl;

class Environment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(test::SetUpHostsSettings(), ""); }
    void TearDown() override { test::RemoveHostsSettings(); }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new Environment);

class Target final : public SpectrometerCallbackTarget {
public:
    void calibCompleteProcess(int8_t result) override { results.push_back(result); }
    void calibCompleteProcessRestart() override { results.push_back(100); }
    std::vector<int> results;
};

// The built bundle with its generated resources, in the demonstration mode.
void InstallDemoBundle(const fs::path& plugIns, const std::string& name) {
    const fs::path folder = plugIns / "Spectrophotometer" / (name + ".bundle");
    fs::create_directories(folder);
    fs::copy_file(test::BuiltPlugIns() / "Spectrophotometer" / (name + ".bundle") / (name + ".so"),
                  folder / (name + ".so"));
    fs::copy(test::GeneratedResources(name), folder / "Resources", fs::copy_options::recursive);
    for (const char* picture : {"warning.xpm", "error.xpm"}) {
        fs::copy_file(fs::path(HL_SOURCE_DIR) / "resources/instruments/pictures" / picture,
                      folder / "Resources" / picture);
    }
    test::WriteFileText(folder / "Resources/Operation.ini", "OPE=U\r\n");
}

// DoParameter to DoGetData of a QM04 calibration chart, ending with 0.
void MeasureTheChart(SpectrometerModel& host, const std::string& device, const Target& target) {
    ASSERT_EQ(host.doParameterProc(device, std::string_view("MIRAL QM04")), kMRDOk);
    Value dic = Value::dictionary();
    dic["modelname"] = "MIRAL QM04";
    dic["calibindex"] = 40120;
    dic["inkset"] = 0;
    dic["chart_use_type"] = 0;
    dic["serial_no"] = "AB12345678";
    ASSERT_EQ(host.doPrepareProc(device, dic), kMRDOk);
    ASSERT_EQ(host.doStartProc(device), kMRDOk);
    ASSERT_TRUE(test::ServeUntil([&] { return !target.results.empty(); }, 30000));
    EXPECT_EQ(target.results, std::vector<int>{0});
    Value data = Value::dictionary();
    data["modelname"] = "MIRAL QM04";
    data["chart_use_type"] = 0;
    EXPECT_EQ(host.doGetDataProc(device, &data), kMRDOk);
}

class HostDemoRunTest : public ::testing::TestWithParam<const char*> {};

TEST_P(HostDemoRunTest, MeasuresTheChartToTheEnd) {
    test::App();
    test::ScratchDir root("hl-eyeone-host");
    const std::string bundle = GetParam();
    InstallDemoBundle(root / "PlugIns", bundle);
    QWidget window;
    SpectrometerModel host;
    auto target = std::make_shared<Target>();
    host.setCallbackTarget(target);
    ASSERT_EQ(host.initSpectrometerModel(&window, Locations().withPlugInsFolder(root / "PlugIns")),
              kMRDOk);
    const auto names = host.getSpectrometerNameArray();
    ASSERT_EQ(names.size(), 1u);
    const std::string device = names.front();

    QTimer operatorTimer;
    QObject::connect(&operatorTimer, &QTimer::timeout, [] { test::OperateInstrumentWindows(); });
    operatorTimer.start(20);

    MeasureTheChart(host, device, *target);
    EXPECT_EQ(host.getMrdplugInfo()->m_ulDeviceGeneration,
              bundle == std::string("MRHLi1iSis") ? 0u : 1u);
    EXPECT_EQ(host.doFinishProc(device), kMRDOk);
    operatorTimer.stop();
}

INSTANTIATE_TEST_SUITE_P(EyeOne, HostDemoRunTest,
                         ::testing::Values("MRHLi1iO", "MRHLi1", "MRHLi1iSis"),
                         [](const auto& info) { return std::string(info.param); });

// The iCColor bundle links GaugeLib from the application's Frameworks folder.
TEST(ICColorBundle, MeasuresTheChartToTheEndInDemonstration) {
    test::App();
    test::ScratchDir root("hl-iccolor-host");
    InstallDemoBundle(root / "PlugIns", "MRHLiCColor");
    fs::create_directories(root / "Frameworks");
    fs::copy_file(test::BuiltPlugIns() / "../Frameworks/GaugeLib.so", root / "Frameworks/GaugeLib.so");
    QWidget window;
    SpectrometerModel host;
    auto target = std::make_shared<Target>();
    host.setCallbackTarget(target);
    ASSERT_EQ(host.initSpectrometerModel(&window, Locations().withPlugInsFolder(root / "PlugIns")),
              kMRDOk);
    const auto names = host.getSpectrometerNameArray();
    ASSERT_EQ(names, std::vector<std::string>{"iCColor 210/211"});
    QTimer operatorTimer;
    QObject::connect(&operatorTimer, &QTimer::timeout, [] { test::OperateInstrumentWindows(); });
    operatorTimer.start(20);
    MeasureTheChart(host, names.front(), *target);
    EXPECT_EQ(host.doFinishProc(names.front()), kMRDOk);
    operatorTimer.stop();
    EXPECT_TRUE(fs::exists(test::BuiltPlugIns() / "Spectrophotometer/MRHLiCColor.bundle/Resources/MRHLiCColor.csv"));
}

TEST(EyeOneBundles, TheHostListsTheThreeBundles) {
    test::App();
    for (const char* bundle : {"MRHLi1iO", "MRHLi1", "MRHLi1iSis"}) {
        const auto folder =
            test::BuiltPlugIns() / "Spectrophotometer" / (std::string(bundle) + ".bundle");
        EXPECT_TRUE(fs::exists(folder / (std::string(bundle) + ".so"))) << bundle;
        EXPECT_TRUE(fs::exists(folder / "Resources/Settings/Localize.ini")) << bundle;
        EXPECT_TRUE(fs::exists(folder / "Resources/error.xpm")) << bundle;
    }
    EXPECT_TRUE(fs::exists(test::BuiltPlugIns() / "../Frameworks/i1Pro.so"));
    EXPECT_TRUE(
        fs::exists(test::BuiltPlugIns() /
                   "Spectrophotometer/MRHLi1iSis.bundle/Resources/MIRAL QM04/MRHLi1iSis.ini"));
    SpectrometerModel model;
    ASSERT_EQ(
        model.initSpectrometerModel(nullptr, Locations().withPlugInsFolder(test::BuiltPlugIns())),
        kMRDOk);
    const auto names = model.getSpectrometerNameArray();
    for (const char* name : {"Eye-One iO", "Eye-One", "Eye-One iSis"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
        EXPECT_EQ(model.isMachineControll(name), 1) << name;
    }
    // The generation query finds the Frameworks folder's library (its simulated head: "D").
    ASSERT_EQ(model.doParameterProc("Eye-One", std::string_view("MIRAL QM04")), kMRDOk);
    EXPECT_EQ(model.getMrdplugInfo()->m_ulDeviceGeneration, 1u);
}

} // namespace
