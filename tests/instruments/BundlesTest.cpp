// The three bundles as the application's host loads them from the built application tree.
#include "InstrTestSupport.h"
#include "hosts/InstrumentHost.h"
#include "support/QtTestApp.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace hl;

// Checks that the built tree holds each bundle's library and resources, then lets the host load
// that tree and asks the loaded devices for their name, machine control and chart model.
// Initialising the host must come first, since the later queries go to the devices it found.
TEST(InstrumentBundles, TheHostLoadsTheThreeBundles) {
    test::App();
    for (const char* bundle : {"MRHLDTP20", "MRHLDTP70", "MRHLSpectrolino"}) {
        const auto folder =
            test::BuiltPlugIns() / "Spectrophotometer" / (std::string(bundle) + ".bundle");
        EXPECT_TRUE(std::filesystem::exists(folder / (std::string(bundle) + ".so"))) << bundle;
        EXPECT_TRUE(std::filesystem::exists(folder / "Resources/Settings/Localize.ini")) << bundle;
        EXPECT_TRUE(std::filesystem::exists(folder / "Resources/warning.xpm")) << bundle;
    }
    SpectrometerModel model;
    ASSERT_EQ(
        model.initSpectrometerModel(nullptr, Locations().withPlugInsFolder(test::BuiltPlugIns())),
        kMRDOk);
    const auto names = model.getSpectrometerNameArray();
    // The host lists devices by their own names, not by bundle name. Searching for each leaves the
    // order open and allows further devices in the tree.
    for (const char* name : {"DTP20(Pulse)", "DTP70", "SpectroScan"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
    EXPECT_EQ(model.isMachineControll("DTP70"), 1);
    EXPECT_EQ(model.isMachineControll("SpectroScan"), 0);
    EXPECT_EQ(model.doParameterProc("DTP20(Pulse)", std::string_view("MIRAL QM04")), kMRDOk);
    EXPECT_EQ(model.doParameterProc("DTP70", std::string_view("NoSuchModel")), kMRDParameter);
}

} // namespace
