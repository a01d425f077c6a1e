/*
 * Covers the two steps from a screen to its help page: HelpKeyFor() turns view, step and kind into
 * a key, and HelpPagePath() looks that key up in the loaded manual table and gives a path or none.
 * The table belongs to a shared model, so a test that points it at another folder has to put it
 * back.
 */
#include "ui/main/HelpPages.h"

#include "HostsTestSupport.h"
#include "settings/IniFileModel.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace hl {
namespace {

TEST(HelpPages, KeyOfEachScreenAndWizardStep) {
    struct Row {
        int view, step, kind;
        bool general;
        const char* key;
    };
    // The general flag decides first: view 0 gives 0000 with it and 0100 without. View 9, which
    // has no page of its own, also gives 0000. In view 1 the kind counts as well as the step: step
    // 4 gives 1200 for kind 1 and 0600 for kind 0.
    for (const Row& r : {
             Row{0, 0, 0, true, "MANUAL_0000"},
             Row{0, 0, 0, false, "MANUAL_0100"},
             Row{2, 0, 0, false, "MANUAL_1600"},
             Row{3, 0, 0, false, "MANUAL_1700"},
             Row{4, 0, 0, false, "MANUAL_1800"},
             Row{9, 0, 0, false, "MANUAL_0000"},
             Row{1, 0, 0, false, "MANUAL_0200"},
             Row{1, 0, 1, false, "MANUAL_1000"},
             Row{1, 1, 1, false, "MANUAL_0300"},
             Row{1, 3, 1, false, "MANUAL_1100"},
             Row{1, 4, 1, false, "MANUAL_1200"},
             Row{1, 4, 0, false, "MANUAL_0600"},
             Row{1, 8, 0, false, "MANUAL_0900"},
             Row{1, 9, 1, false, "MANUAL_1500"},
         }) {
        EXPECT_EQ(HelpKeyFor(r.view, r.step, r.kind, r.general), r.key)
            << r.view << " " << r.step << " " << r.kind;
    }
}

TEST(HelpPages, PageIsTheFileNameWithHtmInTheLanguageFolder) {
    // The table has to be loaded before a key can be looked up.
    ASSERT_EQ(IniFileModel::defaultIniFileModel().setManualIniDic(), kCoreOK);
    const std::optional<std::filesystem::path> page = HelpPagePath("MANUAL_1200");
    ASSERT_TRUE(page);
    EXPECT_EQ(*page, test::HostsSettingsFolder() / "English/MANUAL/help1200.htm");
    EXPECT_FALSE(HelpPagePath("MANUAL_9999"));
}

TEST(HelpPages, FileNameThatIsNoPlainNameNamesNoPage) {
    test::ScratchDir dir("hl-help");
    std::filesystem::copy(test::HostsSettingsFolder(), dir / "Resources",
                          std::filesystem::copy_options::recursive);
    // Written into the scratch copy, so the settings other tests read stay as they are. Joined to
    // the language folder, this name would climb out of it.
    test::WriteFileText(dir / "Resources/Manual.ini", "MANUAL_0000=../../etc/passwd.html\r\n");
    IniFileModel& model = IniFileModel::defaultIniFileModel();
    model.setResourcesFolder(dir / "Resources");
    ASSERT_EQ(model.setManualIniDic(), kCoreOK);
    EXPECT_FALSE(HelpPagePath("MANUAL_0000"));
    // The model outlives this test, so both its folder and the table read from it are restored.
    model.setResourcesFolder(test::HostsSettingsFolder());
    ASSERT_EQ(model.setManualIniDic(), kCoreOK);
}

} // namespace
} // namespace hl
