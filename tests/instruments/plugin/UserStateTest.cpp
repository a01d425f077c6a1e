/*
 * Checks the small per-plug-in state kept as a property list in the user's configuration folder. A
 * missing or unreadable list reads as an empty dictionary, and a name that would leave the folder
 * is refused.
 */
#include "instruments/plugin/UserState.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using namespace hl;

TEST(UserState, ListsLiveInTheUsersConfigurationFolder) {
    test::ScratchDir scratch;
    test::ScopedEnv env;
    // Set before the first call, so the test never touches the real user's configuration.
    env.Set("XDG_CONFIG_HOME", (scratch / "cfg").c_str());
    EXPECT_EQ(instr::UserStatePath("MRHLDTP20"), scratch / "cfg/miral/MRHLDTP20.plist");
    EXPECT_TRUE(instr::ReadUserState("MRHLDTP20").isDictionary());
    EXPECT_EQ(instr::ReadUserState("MRHLDTP20").size(), 0u);

    Value state = Value::dictionary();
    state["SN1"] = true;
    // A false result means success here.
    ASSERT_FALSE(instr::WriteUserState("MRHLDTP20", state));
    EXPECT_EQ(instr::ReadUserState("MRHLDTP20"), state);
    struct stat folder {};
    struct stat file {};
    ASSERT_EQ(::stat((scratch / "cfg/miral").c_str(), &folder), 0);
    ASSERT_EQ(::stat((scratch / "cfg/miral/MRHLDTP20.plist").c_str(), &file), 0);
    // Only the owner may enter the folder or read the list; the mask drops the file type bits.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(file.st_mode & 0777, 0600u);

    // Not a list of ours: an empty state; an unsafe name is refused.
    test::WriteFileText(scratch / "cfg/miral/MRHLDTP20.plist", "garbage");
    EXPECT_EQ(instr::ReadUserState("MRHLDTP20").size(), 0u);
    EXPECT_TRUE(instr::WriteUserState("../x", state));
    EXPECT_TRUE(instr::UserStatePath("..").empty());
}

} // namespace
