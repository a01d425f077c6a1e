/*
 * Checks how Locations derives its plug-in and framework folders from one tree folder: the tree
 * may be given, found from the running executable or looked up from an address in a loaded module.
 * An object without a tree answers empty paths, and the with-methods return a changed copy,
 * leaving the object they are called on as it was.
 */
#include "foundation/Locations.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using hl::Locations;

namespace {

TEST(Locations, ATreeHoldsThePlugInsAndTheFrameworks) {
    const Locations none;
    EXPECT_TRUE(none.plugInsFolder().empty());
    EXPECT_TRUE(none.frameworksFolder().empty());
    EXPECT_TRUE(Locations::InTree({}).plugInsFolder().empty());

    const Locations tree = Locations::InTree("/opt/hueledger");
    EXPECT_EQ(tree.plugInsFolder(), fs::path("/opt/hueledger/PlugIns"));
    EXPECT_EQ(tree.frameworksFolder(), fs::path("/opt/hueledger/Frameworks"));

    // A test puts one folder elsewhere and keeps the other.
    const Locations plugIns = tree.withPlugInsFolder("/scratch/PlugIns");
    EXPECT_EQ(plugIns.plugInsFolder(), fs::path("/scratch/PlugIns"));
    EXPECT_EQ(plugIns.frameworksFolder(), tree.frameworksFolder());
    const Locations frameworks = tree.withFrameworksFolder("/scratch/lib");
    EXPECT_EQ(frameworks.plugInsFolder(), tree.plugInsFolder());
    EXPECT_EQ(frameworks.frameworksFolder(), fs::path("/scratch/lib"));
    EXPECT_EQ(tree.plugInsFolder(), fs::path("/opt/hueledger/PlugIns")) << "the original stays";
}

TEST(Locations, TheProgramsTreeIsTheFolderAboveItsExecutablesFolder) {
    // On Linux this link names the running binary. Two steps up from /x/bin/test give /x, so the
    // plug-ins are expected in /x/PlugIns.
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    const Locations program = Locations::OfProgram();
    EXPECT_EQ(program.plugInsFolder(), exe.parent_path().parent_path() / "PlugIns");
    EXPECT_EQ(program.frameworksFolder(), exe.parent_path().parent_path() / "Frameworks");
}

TEST(Locations, AModuleOutsideABundleKnowsNoTree) {
    // Being static, this variable has an address within the test executable's own image, unlike a
    // local on the stack.
    static const int insideTheTestProgram = 0;
    for (const void* address :
         {static_cast<const void*>(&insideTheTestProgram), static_cast<const void*>(nullptr)}) {
        const Locations l = Locations::OfModule(address);
        EXPECT_TRUE(l.plugInsFolder().empty());
        EXPECT_TRUE(l.frameworksFolder().empty());
    }
}

} // namespace
