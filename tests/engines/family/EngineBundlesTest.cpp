// The seven engine bundles of the build tree, loaded as the host loads them: each exports its
// principal class, conforms to PrintEngineProtocol 560, and answers a printer through the I/O
// module of its own plug-ins folder.
#include "EngineTestSupport.h"
#include "engines/family/EngineCodes.h"
#include "interfaces/PlugIn.h"
#include "interfaces/PrintEngineProtocol.h"

#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <memory>

namespace hl {
namespace {

// The parameter is the bundle's name, which serves as folder name, library name and expected class
// name.
class EngineBundleTest : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Bundles, EngineBundleTest,
                         ::testing::Values("PortDrvTL00", "PortDrvTL01", "PortDrvTL02",
                                           "PortDrvTL03", "PortDrvTL04", "PortDrvTL05",
                                           "PortDrvTL06"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(EngineBundleTest, AnswersInterfaceVersion560AndAPrinter) {
    const std::string name = GetParam();
    // For "PortDrvTL00" the path ends in /Printer/PortDrvTL00.bundle/PortDrvTL00.so.
    const std::string path =
        std::string(HL_PLUGINS_DIR) + "/Printer/" + name + ".bundle/" + name + ".so";
    // RTLD_LOCAL keeps a bundle's symbols out of later lookups, which matters because every bundle
    // exports its entry function under the same symbol name. RTLD_NOW makes an unresolved symbol
    // fail here instead of at some later call. The handle stays open, so the engine's code is
    // still mapped when the engine is destroyed.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    auto get =
        reinterpret_cast<HLPrincipalClassFunction>(::dlsym(library, HL_PRINCIPAL_CLASS_SYMBOL));
    ASSERT_NE(get, nullptr);
    const HLPrincipalClass* cls = get();
    EXPECT_STREQ(cls->className, name.c_str());
    ASSERT_EQ(cls->protocolCount, 1u);
    EXPECT_STREQ(cls->protocols[0].name, PrintEngineProtocol::kProtocolName);
    EXPECT_EQ(cls->protocols[0].version, 560u);
    // The cast has no run-time check, so the name handed to create must belong to the type cast
    // to. The unique_ptr owns the new engine.
    std::unique_ptr<PrintEngineProtocol> engine(
        static_cast<PrintEngineProtocol*>(cls->create(PrintEngineProtocol::kProtocolName)));
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->getInterfaceVersion(), 560);

    test::SimPrinter sim;
    const std::string a = sim.address();
    sim.printer.scriptStatus({2});
    // The return value tells whether the query worked, while the printer's state comes back
    // through the argument; the preset -1 shows that the engine wrote it.
    int32_t state = -1;
    EXPECT_EQ(engine->getPrinterStatus(Data(a.begin(), a.end()), "TCP/IP 127.0.0.1", 0, state), 0);
    EXPECT_EQ(state, engine::kAppBusy);
    EXPECT_EQ(
        engine->isEqualDeviceID(Data(a.begin(), a.end()), "TCP/IP 127.0.0.1", 0, "MIRAL QM01"), 0);
}

} // namespace
} // namespace hl
