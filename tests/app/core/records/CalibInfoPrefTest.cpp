/*
 * Checks the small pointer file "CalibInfo pref" that names a record's path for a driver. It holds
 * a big-endian apply word, a big-endian length and the colon-separated path with its ending zero,
 * in a folder made from driver name, serial number and index. The tests write through
 * doCalibInfoPrefProcess or the paired calibInfoPrefProcess, where 1 and 0 store that apply value
 * and -1 removes the folder. They then read the result back through the getters, as raw bytes, or
 * against golden files.
 */
#include "records/CalibInfoPref.h"

#include "foundation/Paths.h"
#include "support/Golden.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace hl {
namespace {

using Bytes = std::vector<uint8_t>;

class CalibInfoPrefTest : public ::testing::Test {
protected:
    // Runs after the members are built, so `record` is formed before HUELEDGER_ROOT is set. The
    // tests use it only as a path and create no file there.
    void SetUp() override { env.Set("HUELEDGER_ROOT", dir.path().c_str()); }

    // The mask 07777 keeps the set-user, set-group and sticky bits, so a stray one of these fails
    // a comparison too.
    static mode_t Mode(const std::filesystem::path& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
        return st.st_mode & 07777;
    }

    test::ScratchDir dir;
    test::ScopedEnv env;
    // Colon form "MIRAL HueLedger:Data:SCP:AB:dat00000.clb", 40 characters.
    std::filesystem::path record = paths::DataFolder() / "SCP" / "AB" / "dat00000.clb";
};

TEST_F(CalibInfoPrefTest, FortyCharacterPathGivesA49ByteFile) {
    const std::string colon = CalibInfoPref::colonPath(record);
    ASSERT_EQ(colon, "MIRAL HueLedger:Data:SCP:AB:dat00000.clb");
    ASSERT_EQ(colon.size(), 40u);

    ASSERT_TRUE(CalibInfoPref::doCalibInfoPrefProcess(record, "SC-P7500", "AB", 100213,
                                                      "SCP7500 Series", 1));
    const auto folder = CalibInfoPref::prefFolder("SCP7500 Series", "AB", 100213);
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, paths::DataRoot() / "SCP7500 Series" / "AB" / "100213");
    const Bytes stored = test::ReadFileBytes(*folder / "CalibInfo pref");
    // The length counts the ending zero: 40 characters + 1 = 41. With the two 4-byte words in
    // front the file has 8 + 41 = 49 bytes.
    Bytes expected = {0, 0, 0, 1, 0, 0, 0, 41};
    expected.insert(expected.end(), colon.begin(), colon.end());
    expected.push_back(0);
    ASSERT_EQ(expected.size(), 49u);
    EXPECT_EQ(stored, expected);

    EXPECT_EQ(CalibInfoPref::getCalibInfoPrefApply(*folder), 1u);
    // The getter drops the ending zero, so the text equals the colon form again.
    EXPECT_EQ(CalibInfoPref::getCalibInfoPrefFilePath(*folder), colon);
}

TEST_F(CalibInfoPrefTest, SharedPermissionsNeverWorldWritable) {
    // With no umask in the way, the modes checked below are the ones the code sets itself, not
    // what the test machine's mask leaves of them.
    const mode_t old = ::umask(0);
    ASSERT_TRUE(CalibInfoPref::doCalibInfoPrefProcess(record, "M", "AB", 7, "Drv", 0));
    ::umask(old);
    const auto folder = *CalibInfoPref::prefFolder("Drv", "AB", 7);
    // The index is padded to six digits, so 7 becomes 000007.
    EXPECT_EQ(folder.filename(), "000007");
    EXPECT_EQ(Mode(folder / "CalibInfo pref"), 0664u);
    EXPECT_EQ(Mode(folder), 0775u);
    EXPECT_EQ(Mode(folder.parent_path()), 0775u);
    EXPECT_EQ(Mode(folder.parent_path().parent_path()), 0775u);
}

TEST_F(CalibInfoPrefTest, PairedIndexesGetEqualFilesAndWithdrawKeepsThem) {
    // The last argument is the second index of the pair: one call writes both folders.
    CalibInfoPref::calibInfoPrefProcess(record, "M", "AB", 100213, "Drv", 1, 100214);
    const auto a = *CalibInfoPref::prefFolder("Drv", "AB", 100213);
    const auto b = *CalibInfoPref::prefFolder("Drv", "AB", 100214);
    EXPECT_EQ(test::ReadFileBytes(a / "CalibInfo pref"), test::ReadFileBytes(b / "CalibInfo pref"));

    // Withdrawing with 0 rewrites both files with an apply word of 0, and the getters can still
    // read them. Only the -1 further down deletes.
    CalibInfoPref::calibInfoPrefProcess(record, "M", "AB", 100213, "Drv", 0, 100214);
    EXPECT_EQ(CalibInfoPref::getCalibInfoPrefApply(a), 0u);
    EXPECT_EQ(CalibInfoPref::getCalibInfoPrefApply(b), 0u);

    CalibInfoPref::calibInfoPrefProcess(record, "M", "AB", 100213, "Drv", -1, 100214);
    EXPECT_FALSE(std::filesystem::exists(a));
    EXPECT_FALSE(std::filesystem::exists(b));
    EXPECT_TRUE(std::filesystem::exists(a.parent_path())); // only the index folders go
}

// Removal depends on the pointer file being there. Without it the call succeeds and touches
// nothing, so a folder holding other data survives.
TEST_F(CalibInfoPrefTest, RemovingWithoutPointerFileLeavesTheFolder) {
    const auto folder = *CalibInfoPref::prefFolder("Drv", "AB", 5);
    std::filesystem::create_directories(folder);
    test::WriteFileText(folder / "other", "x");
    EXPECT_TRUE(CalibInfoPref::doCalibInfoPrefProcess(record, "M", "AB", 5, "Drv", -1));
    EXPECT_TRUE(std::filesystem::exists(folder / "other"));
}

TEST_F(CalibInfoPrefTest, UnsafeFolderNamesAreRefused) {
    // Each pair has one part that is empty, a dot name, or holds a slash or a zero byte. The last
    // serial number gives its length of 3, since a plain literal would end at the zero byte and
    // arrive as the valid name "A".
    for (const auto& [model, serial] :
         std::vector<std::pair<std::string, std::string>>{{"", "AB"},
                                                          {".", "AB"},
                                                          {"..", "AB"},
                                                          {"a/b", "AB"},
                                                          {"Drv", ""},
                                                          {"Drv", ".."},
                                                          {"Drv", "../../x"},
                                                          {"Drv", std::string("A\0B", 3)}}) {
        SCOPED_TRACE(model + " / " + serial);
        EXPECT_FALSE(CalibInfoPref::prefFolder(model, serial, 1));
        EXPECT_FALSE(CalibInfoPref::doCalibInfoPrefProcess(record, "M", serial, 1, model, 1));
    }
    // Nothing has made the data root in this test's scratch folder, so even one directory created
    // before a refusal would show here.
    EXPECT_FALSE(std::filesystem::exists(paths::DataRoot()));
}

// The result starts at the "MIRAL HueLedger" folder, whatever lies above it. Dot parts are
// resolved first, so Data/./M/../M/S gives Data:M:S, and a path without that folder gives an empty
// text.
TEST_F(CalibInfoPrefTest, ColonFormStartsAtTheDataRootFolder) {
    EXPECT_EQ(CalibInfoPref::colonPath("/elsewhere/MIRAL HueLedger/Data/M/S/dat00001.clb"),
              "MIRAL HueLedger:Data:M:S:dat00001.clb");
    EXPECT_EQ(CalibInfoPref::colonPath("/a/MIRAL HueLedger/Data/./M/../M/S/x.clb"),
              "MIRAL HueLedger:Data:M:S:x.clb");
    EXPECT_EQ(CalibInfoPref::colonPath("/a/b/dat00001.clb"), "");
}

TEST_F(CalibInfoPrefTest, DecodeRefusesShortAndOverlongFiles) {
    // A missing path marks input that decode must refuse. Length 3 with two bytes left is one such
    // case. Length 2^32-1 is another: adding the 8 head bytes in 32 bits would wrap to 7 and seem
    // to fit. A length shorter than the data is accepted and the rest ignored, so length 2 before
    // "abc" gives "ab".
    struct Case {
        const char* what;
        Bytes bytes;
        std::optional<std::string> path;
        uint32_t apply;
    } cases[] = {
        {"6 bytes", {0, 0, 0, 1, 0, 0}, std::nullopt, 0},
        {"length past end", {0, 0, 0, 1, 0, 0, 0, 3, 'a', 0}, std::nullopt, 0},
        {"length 2^32-1", {0, 0, 0, 1, 0xff, 0xff, 0xff, 0xff, 'a', 0}, std::nullopt, 0},
        {"exact", {0, 0, 0, 1, 0, 0, 0, 2, 'a', 0}, "a", 1},
        {"empty path", {0, 0, 0, 0, 0, 0, 0, 0}, "", 0},
        {"no terminating zero, trailing bytes", {0, 0, 0, 0, 0, 0, 0, 2, 'a', 'b', 'c'}, "ab", 0},
        {"stops at the first zero", {0, 0, 0, 0, 0, 0, 0, 3, 'a', 0, 'b'}, "a", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto p = CalibInfoPref::decode(c.bytes);
        // This must be an assertion that stops the test, because the expected path is dereferenced
        // below whenever decoding succeeds.
        ASSERT_EQ(p.has_value(), c.path.has_value());
        if (p) {
            EXPECT_EQ(p->path, *c.path);
            EXPECT_EQ(p->apply, c.apply);
        }
    }
    // A 6-byte file gives neither path nor apply word.
    const auto folder = *CalibInfoPref::prefFolder("Drv", "AB", 3);
    std::filesystem::create_directories(folder);
    // The first four bytes alone would make a whole apply word of 1, yet the getter must refuse
    // it, as the length is cut off.
    test::WriteFileBytes(folder / "CalibInfo pref", Bytes{0, 0, 0, 1, 0, 0});
    EXPECT_FALSE(CalibInfoPref::getCalibInfoPrefFilePath(folder));
    EXPECT_FALSE(CalibInfoPref::getCalibInfoPrefApply(folder));
    EXPECT_FALSE(CalibInfoPref::getCalibInfoPrefApply(dir / "nowhere"));
    // Larger than any pointer file (64 KiB): not read.
    test::WriteFileBytes(folder / "CalibInfo pref",
                         CalibInfoPref::encode(1, std::string(64 * 1024 - 8, 'a')));
    // Encoding adds 8 head bytes and an ending zero, so 65528 characters make 65537 bytes, one
    // over the limit. The 65527 characters below make exactly 65536 and are still read.
    EXPECT_FALSE(CalibInfoPref::getCalibInfoPrefApply(folder));
    test::WriteFileBytes(folder / "CalibInfo pref",
                         CalibInfoPref::encode(1, std::string(64 * 1024 - 9, 'a')));
    EXPECT_EQ(CalibInfoPref::getCalibInfoPrefApply(folder), 1u);
}

TEST_F(CalibInfoPrefTest, FailedWriteKeepsThePreviousFile) {
    ASSERT_TRUE(CalibInfoPref::doCalibInfoPrefProcess(record, "M", "AB", 9, "Drv", 1));
    const auto folder = *CalibInfoPref::prefFolder("Drv", "AB", 9);
    const Bytes before = test::ReadFileBytes(folder / "CalibInfo pref");
    // The pointer's serial folder is a file: the other index cannot be written.
    test::WriteFileText(paths::DataRoot() / "Drv" / "CD", "not a folder");
    EXPECT_FALSE(CalibInfoPref::doCalibInfoPrefProcess(record, "M", "CD", 9, "Drv", 1));
    // A folder in the pointer file's place: the write fails, nothing replaced.
    const auto blocked = *CalibInfoPref::prefFolder("Drv", "AB", 10);
    std::filesystem::create_directories(blocked / "CalibInfo pref");
    EXPECT_FALSE(CalibInfoPref::doCalibInfoPrefProcess(record, "M", "AB", 10, "Drv", 0));
    EXPECT_TRUE(std::filesystem::is_directory(blocked / "CalibInfo pref"));
    // Compared after both failed writes, so neither may have disturbed the file of index 9.
    EXPECT_EQ(test::ReadFileBytes(folder / "CalibInfo pref"), before);
}

// The pointer file as the driver reads it, applied and withdrawn, frozen
// under tests/data/records/pref/.
class CalibInfoPrefGoldenTest : public CalibInfoPrefTest {};

TEST_F(CalibInfoPrefGoldenTest, PointerFilesMatchTheirGoldenFiles) {
    // Both rounds use the same folder, so the second also shows that a withdrawn file fully
    // replaces the applied one.
    for (const auto& [apply, name] : {std::pair{1, "records/pref/applied/CalibInfo pref"},
                                      std::pair{0, "records/pref/withdrawn/CalibInfo pref"}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(CalibInfoPref::doCalibInfoPrefProcess(record, "SC-P7500", "AB", 100213,
                                                          "SCP7500 Series", apply));
        const auto folder = CalibInfoPref::prefFolder("SCP7500 Series", "AB", 100213);
        ASSERT_TRUE(folder);
        test::ExpectMatchesGolden(name, test::ReadFileBytes(*folder / "CalibInfo pref"));
    }
}

} // namespace
} // namespace hl
