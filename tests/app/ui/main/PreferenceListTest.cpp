/*
 * Takes the preference list through real property list files in a scratch folder held by the
 * fixture, which GoogleTest builds anew for each test. Full makes a sample list, write puts it on
 * disk, ReadPreferenceList reads it back and MainPreferencesFrom turns it into settings. The
 * version decides how much is kept: 512 is taken whole, while 511 or no version leaves the setup
 * part alone. The write calls answer an error, so a false result means success.
 */
#include "ui/main/PreferenceList.h"

#include "foundation/PropertyList.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace hl {
namespace {

class PreferenceListTest : public ::testing::Test {
protected:
    std::filesystem::path write(const Value& list) {
        const std::filesystem::path p = m_dir / "com.miral.HueLedger.plist";
        // An EXPECT rather than an ASSERT, as a fatal assertion cannot return from a function with
        // a value; the path is handed back even after a failed write.
        EXPECT_FALSE(WritePropertyList(p, list));
        return p;
    }
    test::ScratchDir m_dir{"hl-prefs"};
};

Value Full(std::optional<std::int64_t> version) {
    Value v = Value::dictionary();
    // With no version given the key is absent altogether, which is not the same list as one with
    // version 0.
    if (version) {
        v["version"] = *version;
    }
    v["setup"]["ITemperatureType"] = 1;
    v["setup"]["IDryTime"] = 60;
    v["sort"]["mode_main"] = false;
    v["sort"]["kind_main"] = "list_status";
    v["popup"]["config"]["printer"] = "QM04 Printer";
    return v;
}

TEST_F(PreferenceListTest, OldListsKeepOnlyTheirSetup) {
    for (std::optional<std::int64_t> version :
         {std::optional<std::int64_t>(511), std::optional<std::int64_t>()}) {
        std::optional<Value> read = ReadPreferenceList(write(Full(version)));
        ASSERT_TRUE(read);
        // Only "setup" is left: the version, "sort" and "popup" entries of Full are gone.
        EXPECT_EQ(read->size(), 1u);
        EXPECT_EQ(read->find("setup")->intAt("IDryTime"), 60);
    }
    Value noSetup = Value::dictionary();
    noSetup["version"] = 100;
    std::optional<Value> read = ReadPreferenceList(write(noSetup));
    ASSERT_TRUE(read);
    // An old list without a setup still gets an empty one, so a reader finds the key either way.
    EXPECT_EQ(*read->find("setup"), Value::dictionary());
}

TEST_F(PreferenceListTest, CurrentListIsTakenWhole) {
    std::optional<Value> read = ReadPreferenceList(write(Full(512)));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, Full(512));
    // The fallback unit 0 differs from the 1 in the list, so getting 1 shows that the list wins.
    const MainPreferences p = MainPreferencesFrom(&*read, 0);
    EXPECT_EQ(p.temperatureType, 1);
    EXPECT_EQ(p.dryTime, 60);
    EXPECT_FALSE(p.sortUpMain);
    EXPECT_EQ(p.sortKeyMain, "list_status");
}

TEST_F(PreferenceListTest, MissingOrUnreadableListGivesNone) {
    EXPECT_FALSE(ReadPreferenceList(m_dir / "absent.plist"));
    test::WriteFileText(m_dir / "broken.plist", "<plist><dict><key>");
    EXPECT_FALSE(ReadPreferenceList(m_dir / "broken.plist"));
}

TEST_F(PreferenceListTest, DefaultsWhereTheListIsSilent) {
    Value list = Value::dictionary();
    list["version"] = 512;
    const MainPreferences p = MainPreferencesFrom(&list, 1);
    EXPECT_EQ(p.temperatureType, 1); // the settings file's unit
    EXPECT_EQ(p.dryTime, 30);
    EXPECT_TRUE(p.sortUpMain);
    EXPECT_EQ(p.sortKeyMain, "list_paper");
    EXPECT_TRUE(p.sortUpSub);
    EXPECT_EQ(p.sortKeySub, "list_filename");
    EXPECT_EQ(p.headSize, DefaultHeadSize());
    EXPECT_EQ(p.headSize.find("standard")->realAt("comment"), 74.0);
    EXPECT_EQ(p.headSize.find("remote")->realAt("date"), 204.0);
    EXPECT_EQ(MainPreferencesFrom(nullptr, 0).headSize, DefaultHeadSize());
}

TEST_F(PreferenceListTest, WrittenListReadsBackInItsOrder) {
    PreferenceParts parts;
    parts.setup["IDryTime"] = 45;
    // Raw bytes inside an array inside a dictionary check that nested binary data survives the
    // round trip.
    parts.serial["S1"] = Value(Array{Value(Data{1, 2, 3})});
    const Value list = BuildPreferenceList(parts);
    const std::filesystem::path p = m_dir / "out.plist";
    ASSERT_FALSE(WritePreferenceList(p, list));
    std::optional<Value> read = ReadPreferenceList(p);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, list);
    EXPECT_EQ(read->intAt("version"), 512);
}

TEST_F(PreferenceListTest, FailedWriteAnswersItsError) {
    // A folder already has the target's name, so no file can be put there.
    std::filesystem::create_directories(m_dir / "taken.plist");
    EXPECT_TRUE(WritePreferenceList(m_dir / "taken.plist", BuildPreferenceList({})));
    // The parent folder "no" does not exist, and the write is expected to fail rather than create
    // it.
    EXPECT_TRUE(WritePreferenceList(m_dir / "no" / "folder.plist", BuildPreferenceList({})));
}

} // namespace
} // namespace hl
