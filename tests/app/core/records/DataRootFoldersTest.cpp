/*
 * Checks how a folder is judged fit for records and how the operator is told when it is not.
 * CheckWritableFolder works on real scratch folders, while the amount of free space comes from a
 * callback the test supplies. Its result, a problem with an error code, is the input of
 * WritableFolderMessage, which the second test feeds with hand-made results. That test loads the
 * real language tables, so it also notices a text that is absent from them.
 */
#include "records/DataRootFolders.h"

#include "settings/IniFileModel.h"
#include "settings/Language.h"
#include "settings/Localize.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace hl::dataroot {
namespace {

namespace fs = std::filesystem;

std::optional<std::uintmax_t> Answer(std::optional<std::uintmax_t> bytes) {
    return bytes;
}

// What the check finds in each kind of folder. The failures are provoked so that they hold for
// root as well (which writes through permission bits): a plain file in the folder's place or
// on its way, and a free-space answer that the test gives.
TEST(WritableFolder, CheckNamesWhyRecordsCannotBeWritten) {
    struct Case {
        const char* name;
        const char* folder; // below the scratch folder, which holds the plain file "file"
        // Without a value the space could not be found out, which does not count as a problem; 0
        // is a real answer and means full.
        std::optional<std::uintmax_t> freeSpace;
        FolderProblem problem;
    };
    // The limit itself still passes and one byte less is Full, so the comparison is pinned on both
    // sides.
    const Case cases[] = {
        {"an existing folder", "data", std::uintmax_t{1} << 30, FolderProblem::None},
        {"a missing folder is made", "new/data", std::uintmax_t{1} << 30, FolderProblem::None},
        {"free space that cannot be asked", "data", std::nullopt, FolderProblem::None},
        {"just enough space", "data", kMinimumFreeSpace, FolderProblem::None},
        {"a file in the folder's place", "file", std::uintmax_t{1} << 30,
         FolderProblem::NotAFolder},
        {"a file on the folder's way", "file/data", std::uintmax_t{1} << 30,
         FolderProblem::CannotMake},
        {"less space than a record needs", "data", kMinimumFreeSpace - 1, FolderProblem::Full},
        {"no space", "new/data", 0, FolderProblem::Full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scratch folder for each case, so that "new/data" is really missing both times it
        // is used.
        test::ScratchDir scratch;
        fs::create_directories(scratch.path() / "data");
        test::WriteFileText(scratch.path() / "file", "not a folder");
        const fs::path folder = scratch.path() / c.folder;
        const FolderCheck check = CheckWritableFolder(
            folder, [&](const fs::path& asked) {
                EXPECT_EQ(asked, folder);
                return Answer(c.freeSpace);
            });
        EXPECT_EQ(check.problem, c.problem) << check.ec.message();
        // The error code is set exactly when there is a problem. That includes Full, where the
        // callback merely returned a small number and nothing failed.
        EXPECT_EQ(check.problem == FolderProblem::None, !check.ec) << check.ec.message();
        // In the two cases left out there is no folder to look into. A full one is still examined:
        // "new/data" with 0 bytes free must have been made before its space was judged.
        if (c.problem != FolderProblem::NotAFolder && c.problem != FolderProblem::CannotMake) {
            EXPECT_TRUE(fs::is_directory(folder));
            // The probe leaves nothing behind.
            EXPECT_TRUE(fs::is_empty(folder));
        }
    }
}

// The alert names the folder and the reason in the operator's language, with every marker
// filled.
TEST(WritableFolder, MessageNamesTheFolderAndTheReason) {
    struct Case {
        const char* language;
        FolderCheck check;
        const char* reasonKey; // nullptr: the system's message
    };
    const std::error_code notDir = std::make_error_code(std::errc::not_a_directory);
    const Case cases[] = {
        {"en", {FolderProblem::ReadOnly, {}}, "DataFolder_readOnly"},
        {"en", {FolderProblem::Full, {}}, "DataFolder_full"},
        {"de", {FolderProblem::NotAFolder, notDir}, "DataFolder_notAFolder"},
        {"ja", {FolderProblem::CannotMake, notDir}, "DataFolder_cannotMake"},
        {"fr", {FolderProblem::Other, std::make_error_code(std::errc::io_error)}, nullptr},
    };
    const fs::path folder = "/srv/printing/MIRAL HueLedger";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        SetPreferredLanguagesProvider([&] { return std::vector<std::string>{c.language}; });
        IniFileModel model;
        model.setLogSink([](std::string_view) {});
        model.setResourcesFolder(HL_SOURCE_RESOURCES);
        ASSERT_EQ(model.setLocalizeIniDic(), kCoreOK);
        const ValuePtr table = model.getLocalizeIniDic();
        const std::string message = WritableFolderMessage(folder, c.check, table.get());
        EXPECT_NE(message.find(folder.string()), std::string::npos) << message;
        std::string reason = c.reasonKey ? GetLocalizeStringFromDic(c.reasonKey, table.get())
                                         : c.check.ec.message();
        // A reason may have a marker of its own, which the message fills with the system's text.
        // The raw reason would then not be found, so the system's text is looked for separately
        // and only the part before the marker is compared: "abc: %s" is searched for as "abc: ".
        if (const auto marker = reason.find("%s"); marker != std::string::npos) {
            EXPECT_NE(message.find(c.check.ec.message()), std::string::npos) << message;
            reason = reason.substr(0, marker);
        }
        EXPECT_NE(message.find(reason), std::string::npos) << message;
        EXPECT_EQ(message.find("%s"), std::string::npos) << message;
        // If a missing text came back as its own key, the search for the reason would find that
        // key and pass, so key names are ruled out here.
        EXPECT_EQ(message.find("DataFolder_"), std::string::npos) << message;
        EXPECT_EQ(message.find("Alert_dataFolder"), std::string::npos) << message;
    }
    // The last provider refers to this test's local cases and would otherwise stay installed after
    // they are gone.
    SetPreferredLanguagesProvider(nullptr);
    // A default check gives no message, and it needs no language table for that.
    EXPECT_EQ(WritableFolderMessage(folder, {}, nullptr), "");
}

} // namespace
} // namespace hl::dataroot
