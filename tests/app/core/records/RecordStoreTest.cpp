#include "RecordStoreTestSupport.h"
#include "records/CalibInfoPref.h"
#include "support/Golden.h"

#include <csignal>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hl::test {
namespace {

Bytes PointerBytes(uint32_t apply, int n) {
    char name[64];
    std::snprintf(name, sizeof name, "MIRAL HueLedger:Data:MIRAL QM04:SN0001:dat%05d.clb", n);
    return CalibInfoPref::encode(apply, name);
}

int64_t FlagOf(const std::string& clbKey) {
    return ClbFileModel::defaultClbFileModel()
        .getClbDic(clbKey)
        ->find("clb_data")
        ->find("d2_00d2")
        ->toInt();
}

// The life of three records of one printer, with the files checked byte by
// byte at every step, field by field and against the golden files of the
// step under tests/data/records/life/.
class RecordLifeGoldenTest : public RecordStoreTest {
protected:
    // Compares a record file or pointer file with its golden file, named as in
    // the data root: "<step>/dat00000.clb", "<step>/040120/CalibInfo pref".
    void ExpectGolden(std::string_view step, const std::filesystem::path& file,
                      const char* callerFile = __builtin_FILE(),
                      int callerLine = __builtin_LINE()) {
        const std::filesystem::path name = file.filename() == "CalibInfo pref"
                                               ? file.parent_path().filename() / file.filename()
                                               : file.filename();
        ExpectMatchesGolden("records/life/" + std::string(step) + "/" + name.string(),
                            ReadFileBytes(file), callerFile, callerLine);
    }
};

TEST_F(RecordLifeGoldenTest, PrintDryMeasureApplyReprintDeleteAndRelaunch) {
    Posted list(kListUpdateNotification);

    // Print three charts into the new-record row.
    for (int n = 0; n < 3; ++n) {
        ASSERT_FALSE(UpdateClbDicOfPrint(GetFilteredClbListCount("00000"), Job()).isNull());
        EXPECT_EQ(ReadFileBytes(RecordFile(n)), PrintedBytes(0, 0)) << n;
    }
    for (int n = 0; n < 3; ++n) {
        ExpectGolden("1-printed", RecordFile(n));
    }
    EXPECT_EQ(GetClbListCount("00000"), 3);
    EXPECT_EQ(GetClbKeyFromListIndex("00000", 2), "00000_00002");
    EXPECT_EQ(GetPrintedDryTime("00000", 0), ":30");

    // The drying countdown, ticked with a clock the test moves.
    clock.secondsSince1970 += 29 * 60 + 59;
    DryTimeTick();
    EXPECT_EQ(GetPrintedDryTime("00000", 0), ":1");
    EXPECT_EQ(ReadFileBytes(RecordFile(0)), PrintedBytes(0, 0));
    EXPECT_TRUE(list.numbers.empty() || list.numbers.back() == kListUpdateRecord);
    list.numbers.clear();
    clock.secondsSince1970 += 1;
    DryTimeTick();
    EXPECT_EQ(list.numbers, (std::vector<int32_t>{-3, -3, -3}));
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(ReadFileBytes(RecordFile(n)), PrintedBytes(1, 0)) << n;
        ExpectGolden("2-dried", RecordFile(n));
    }
    EXPECT_EQ(GetCompensationListItem(kPrinter, kListStatus, 0), Value(1));
    EXPECT_EQ(GetPrintedDryTime("00000", 0), "");

    // Measure record 0: the file is the measured layout (mode 1).
    const Date measured{printDate.secondsSince1970 + 3600};
    ASSERT_TRUE(UpdateClbDicOfMeasurement(0, Item({{"temperature", 24},
                                                 {"humidity", 40},
                                                 {"mes_date", measured},
                                                 {"comment", "first"}})));
    Bytes expected = MeasuredRecord(3, 2);
    std::fill(expected.begin() + 0xa0, expected.begin() + 510, 0);
    Put16(expected, 0xa0, 512);
    PutStr(expected, 0xa2, kModel);
    PutStr(expected, 0xc4, kSerial);
    Put16(expected, 0xd0, 2);
    PutStr(expected, 0xd6, kMeter);
    PutDate(expected, 0x118, {2024, 5, 6, 7, 8, 9});
    PutDate(expected, 0x124, {2024, 5, 6, 8, 8, 9});
    Put32(expected, 0x130, kSuperIndex);
    Put16(expected, 0x134, 24);
    Put16(expected, 0x136, 40);
    PutStr(expected, 0x138, "first");
    Put32(expected, 0x15c, 2);
    Put16(expected, 0x160, 2);
    EXPECT_EQ(ReadFileBytes(RecordFile(0)), expected);
    ExpectGolden("3-measured", RecordFile(0));
    EXPECT_EQ(GetCompensationListItem(kPrinter, kListStatus, 0), Value(2));

    // Apply record 1, then record 0 of the same index: record 1 is cleared,
    // and the pointer files of the index and its partner lead to record 0.
    ASSERT_FALSE(UpdateClbDicOfApply(1, Item({})).isNull());
    EXPECT_EQ(ReadFileBytes(PointerFile(kSuperIndex)), PointerBytes(1, 1));
    ExpectGolden("4-applied-record-1", RecordFile(1));
    ExpectGolden("4-applied-record-1", PointerFile(kSuperIndex));
    ExpectGolden("4-applied-record-1", PointerFile(kPartnerIndex));
    const Value panel = UpdateClbDicOfApply(0, Item({}));
    ASSERT_FALSE(panel.isNull());
    EXPECT_EQ(panel.find("apply")->toInt(), 1);
    EXPECT_EQ(FlagOf("00000_00001"), 0);
    EXPECT_EQ(FlagOf("00000_00000"), 1);
    EXPECT_EQ(ReadFileBytes(RecordFile(1)), PrintedBytes(1, 0));
    Bytes applied = expected;
    Put32(applied, 0xd2, 1);
    EXPECT_EQ(ReadFileBytes(RecordFile(0)), applied);
    EXPECT_EQ(ReadFileBytes(PointerFile(kSuperIndex)), PointerBytes(1, 0));
    EXPECT_EQ(ReadFileBytes(PointerFile(kPartnerIndex)), PointerBytes(1, 0));
    for (const auto& file :
         {RecordFile(0), RecordFile(1), PointerFile(kSuperIndex), PointerFile(kPartnerIndex)}) {
        ExpectGolden("5-applied-record-0", file);
    }

    // Re-print record 0: made anew, and the driver no longer uses it.
    ASSERT_FALSE(UpdateClbDicOfPrint(0, Job()).isNull());
    EXPECT_EQ(ReadFileBytes(RecordFile(0)), PrintedBytes(0, 0));
    EXPECT_EQ(ReadFileBytes(PointerFile(kSuperIndex)), PointerBytes(0, 0));
    EXPECT_EQ(ReadFileBytes(PointerFile(kPartnerIndex)), PointerBytes(0, 0));
    for (const auto& file : {RecordFile(0), PointerFile(kSuperIndex), PointerFile(kPartnerIndex)}) {
        ExpectGolden("6-reprinted-record-0", file);
    }
    EXPECT_EQ(GetClbListCount("00000"), 3);

    // Apply record 1 and delete it: the keys close up, the pointer folders go.
    ASSERT_FALSE(UpdateClbDicOfApply(1, Item({})).isNull());
    list.numbers.clear();
    ASSERT_TRUE(UpdateClbDicOfDelete(kPrinter, 1));
    EXPECT_EQ(list.numbers, (std::vector<int32_t>{0}));
    EXPECT_FALSE(std::filesystem::exists(RecordFile(1)));
    EXPECT_FALSE(std::filesystem::exists(PointerFile(kSuperIndex).parent_path()));
    EXPECT_FALSE(std::filesystem::exists(PointerFile(kPartnerIndex).parent_path()));
    EXPECT_EQ(GetClbListCount("00000"), 2);
    EXPECT_EQ(GetClbFilePath("00000_00000"), RecordFile(0));
    EXPECT_EQ(GetClbFilePath("00000_00001"), RecordFile(2));
    ExpectGolden("7-deleted-record-1", RecordFile(0));
    ExpectGolden("7-deleted-record-1", RecordFile(2));
    // The freed name is the next one taken.
    EXPECT_EQ(store().makeNewFilePathString(kModel, kSerial), RecordFile(1));

    // Before the relaunch: a pointer file leads to record 2 as applied, and
    // record 0's file says applied without a pointer file leading to it.
    store().calibInfoPrefProcess(RecordFile(2), kModel, kSerial, kSuperIndex, "Driver MIRAL QM04",
                                 1);
    Value flagged = *store().getClbDic("00000_00000")->find("clb_data");
    flagged["d2_00d2"] = 1;
    ASSERT_TRUE(store().writeClbFile(flagged, RecordFile(0), kWriteApply));

    store().reset();
    ASSERT_TRUE(ReadClbFile(30));
    ASSERT_EQ(store().commonClbDic().size(), 2u); // photo and matte entries of the printer
    EXPECT_EQ(GetPrinterNameFromKey("00001"), std::optional<std::string>(kModel));
    EXPECT_EQ(GetClbListCount("00000"), 2);
    EXPECT_EQ(GetClbListCount("00001"), 0);
    EXPECT_EQ(FlagOf("00000_00000"), 0);
    EXPECT_EQ(FlagOf("00000_00001"), 1);
    EXPECT_EQ(ReadFileBytes(RecordFile(0)), PrintedBytes(0, 0));
    EXPECT_EQ(ReadFileBytes(RecordFile(2)), PrintedBytes(1, 1));
    for (const auto& file : {RecordFile(0), RecordFile(2), PointerFile(kSuperIndex)}) {
        ExpectGolden("8-relaunched", file);
    }
    // Record 0 is drying again and gets the launch's drying time.
    EXPECT_EQ(store().getClbDic("00000_00000")->find("tmp_drytime")->toInt(), 30);
    EXPECT_EQ(store().getClbDic("00000_00001")->find("tmp_drytime"), nullptr);
}

// A write that fails part-way through leaves the file it would have replaced,
// and the record in memory, as they were.
TEST_F(RecordStoreTest, WriteFailingHalfWayLeavesThePreviousFile) {
    ASSERT_FALSE(UpdateClbDicOfPrint(0, Job(kSuperIndex, 0)).isNull());
    DryTimeTick();
    const Bytes before = ReadFileBytes(RecordFile(0));
    ASSERT_EQ(before, PrintedBytes(1, 0));

    // Files may grow to 1 KiB only: the measured record (2094 bytes) is cut
    // off in the middle of its write.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto result = UpdateClbDicOfMeasurement(
        0,
        Item({{"temperature", 24}, {"humidity", 40}, {"mes_date", printDate}, {"comment", "x"}}));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(result);
    EXPECT_EQ(ReadFileBytes(RecordFile(0)), before);
    EXPECT_EQ(GetCompensationListItem(kPrinter, kListStatus, 0), Value(1));
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(SerialFolder())) {
        ++files;
    }
    EXPECT_EQ(files, 1u) << "no temporary file is left behind";
}

// The countdown writes the file before it changes the record: a record whose
// file cannot be written stays drying and is tried again at the next tick.
TEST_F(RecordStoreTest, CountdownChangesMemoryOnlyAfterTheFile) {
    Posted list(kListUpdateNotification);
    ASSERT_FALSE(UpdateClbDicOfPrint(0, Job(kSuperIndex, 0)).isNull());
    // A folder where the file should be: the atomic rename fails.
    std::filesystem::remove(RecordFile(0));
    std::filesystem::create_directory(RecordFile(0));
    list.numbers.clear();
    DryTimeTick();
    EXPECT_TRUE(list.numbers.empty());
    EXPECT_EQ(GetCompensationListItem(kPrinter, kListStatus, 0), Value(0));
    std::filesystem::remove(RecordFile(0));
    DryTimeTick();
    EXPECT_EQ(list.numbers, (std::vector<int32_t>{-3}));
    EXPECT_EQ(ReadFileBytes(RecordFile(0)), PrintedBytes(1, 0));
}

TEST_F(RecordStoreTest, FlatLayerPostsTheListNumbers) {
    Posted list(kListUpdateNotification);
    Posted list2(kList2UpdateNotification);
    Value unknown = Job();
    unknown["printer_name"] = "No Such Printer";
    EXPECT_TRUE(UpdateClbDicOfPrint(0, unknown).isNull());
    EXPECT_FALSE(UpdateClbDicOfCommentEdit(5, Item({{"comment", "c"}})));
    EXPECT_FALSE(UpdateClbDicOfDelete(kPrinter, 0)); // failed: nothing posted
    ASSERT_FALSE(UpdateClbDicOfPrint(0, Job()).isNull());
    EXPECT_TRUE(UpdateClbDicOfCommentEdit(0, Item({{"comment", "c"}})));
    EXPECT_TRUE(UpdateClbDicOfDelete(kPrinter, 0));
    EXPECT_EQ(list.numbers, (std::vector<int32_t>{-1, -1, -1, -1, 0}));
    EXPECT_TRUE(ReadClb2File(root.path()));
    EXPECT_EQ(list2.numbers, (std::vector<int32_t>{0}));
}

// Without a listed printer of the model there is no pointer file to consult
// or write: applied records keep their flag at launch, and apply and the
// delete of an applied record are refused.
TEST_F(RecordStoreTest, ModelWithoutListedPrinterIsNotReconciled) {
    ASSERT_FALSE(UpdateClbDicOfPrint(0, Job()).isNull());
    // Copy the record under a model the printer list does not hold.
    const auto otherFolder = root.path() / "MIRAL HueLedger" / "Data" / "MIRAL QM05" / kSerial;
    Value record = *store().getClbDic("00000_00000")->find("clb_data");
    record["d2_00a2"] = "MIRAL QM05";
    record["d2_00d2"] = 1;
    record["d2_0130"] = 50120;
    ASSERT_TRUE(store().writeClbFile(record, otherFolder / "dat00000.clb", kWritePrint));
    ASSERT_TRUE(CheckCalibIndexFromPrinterDriverIni("MIRAL QM05", 50120));

    store().reset();
    ASSERT_TRUE(ReadClbFile(std::nullopt));
    // QM04 sorts first: entries 00000/00001 are QM04's, 00002/00003 QM05's.
    ASSERT_EQ(GetPrinterNameFromKey("00002"), std::optional<std::string>("MIRAL QM05"));
    const auto key = GetClbKeyFromListIndex("00002", 0);
    ASSERT_EQ(key, "00002_00000");
    EXPECT_EQ(FlagOf(key), 1);
    EXPECT_EQ(ReadFileBytes(otherFolder / "dat00000.clb")[0xd2], 1);
}

TEST_F(RecordStoreTest, NewRecordNamesAndPrinterKeys) {
    std::filesystem::create_directories(SerialFolder());
    WriteFileText(RecordFile(0), "x");
    WriteFileText(SerialFolder() / "DAT00002.CLB", "x");
    EXPECT_EQ(store().makeNewFilePathString(kModel, kSerial), RecordFile(1));
    for (const char* bad : {"", ".", "..", "a/b"}) {
        EXPECT_FALSE(store().makeNewFilePathString(bad, kSerial)) << bad;
        EXPECT_FALSE(store().makeNewFilePathString(kModel, bad)) << bad;
    }
    // A printer without entry gets the key a new entry would have.
    EXPECT_EQ(GetPrinterKeyFromName(kPrinter), "00000");
    ASSERT_FALSE(UpdateClbDicOfPrint(0, Job()).isNull());
    EXPECT_EQ(GetPrinterKeyFromName(kPrinter), "00000");
    EXPECT_EQ(GetPrinterKeyFromSerial(kPrinter, kSerial, 0), std::optional<std::string>("00000"));
    EXPECT_FALSE(GetPrinterKeyFromSerial(kPrinter, kSerial, 1));
    EXPECT_EQ(GetPrinterKeyFromName("Unknown"), "00001");
}

// Two applications on one data root print charts of the same printer at the
// same moment: every new record takes a name of its own, none is overwritten.
TEST_F(RecordStoreTest, TwoProcessesCreatingRecordsTogetherKeepEveryRecord) {
    constexpr int kPerProcess = 40;
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (int c = 1; c <= 2; ++c) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(start[1]);
            char go;
            (void)!::read(start[0], &go, 1); // end of file: both start together
            int failed = 0;
            for (int i = 0; i < kPerProcess; ++i) {
                Value job = Job();
                job["temperature"] = 100 * c + i; // tells every record apart
                failed += UpdateClbDicOfPrint(GetFilteredClbListCount("00000"), job).isNull();
            }
            ::_exit(failed);
        }
        children.push_back(pid);
    }
    ::close(start[0]);
    ::close(start[1]);
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "failed prints: " << status;
    }

    ASSERT_TRUE(ReadClbFile(30));
    std::set<int64_t> found;
    for (int32_t n = 0; n < GetClbListCount("00000"); ++n) {
        char key[32];
        std::snprintf(key, sizeof key, "00000_%05d", static_cast<int>(n));
        found.insert(GetClbDic(key)->find("clb_data")->find("d2_0134")->toInt());
    }
    std::set<int64_t> expected;
    for (int c = 1; c <= 2; ++c) {
        for (int i = 0; i < kPerProcess; ++i) {
            expected.insert(100 * c + i);
        }
    }
    EXPECT_EQ(found, expected);
}

struct DispatchCase {
    const char* name;
    int32_t mode;
    size_t bytes;
    bool written;
};

class WriteDispatchTest : public RecordStoreTest,
                          public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(WriteDispatchTest, WritesOnlyWholeRecords) {
    const auto target = root.path() / "new" / "folders" / "out.clb";
    Bytes data(GetParam().bytes);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<uint8_t>(i);
    }
    EXPECT_EQ(store().writeClbFile(Value(data), target, GetParam().mode), GetParam().written);
    EXPECT_EQ(std::filesystem::exists(target), GetParam().written);
    if (GetParam().written) {
        EXPECT_EQ(ReadFileBytes(target), data);
        const auto perms = std::filesystem::status(target).permissions();
        EXPECT_EQ(perms & std::filesystem::perms::others_write, std::filesystem::perms::none);
        EXPECT_EQ(std::filesystem::status(target.parent_path()).permissions() &
                      std::filesystem::perms::others_write,
                  std::filesystem::perms::none);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, WriteDispatchTest,
                         ::testing::Values(DispatchCase{"CopyMakesFolders", 5, 400, true},
                                           DispatchCase{"RawBytes", 3, 352, true},
                                           DispatchCase{"TooShort", 5, 351, false},
                                           DispatchCase{"UnknownMode", 8, 600, false},
                                           DispatchCase{"NegativeMode", -1, 600, false},
                                           DispatchCase{"BytesWhereRecordExpected", 0, 600, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Folders below the data root that are symbolic links ----

class LinkedFolderTest : public RecordStoreTest {
protected:
    // Replaces the folder by a symbolic link to a folder outside the data
    // root that holds what the folder held; answers the outside folder.
    std::filesystem::path LinkOutside(const std::filesystem::path& folder) {
        const auto outside = elsewhere.path() / folder.filename();
        std::filesystem::create_directories(folder);
        std::filesystem::rename(folder, outside);
        std::filesystem::create_directory_symlink(outside, folder);
        return outside;
    }
    static size_t EntriesIn(const std::filesystem::path& folder) {
        size_t n = 0;
        for (auto it = std::filesystem::recursive_directory_iterator(folder);
             it != std::filesystem::recursive_directory_iterator(); ++it) {
            ++n;
        }
        return n;
    }
    ScratchDir elsewhere{"hl-store-elsewhere"};
};

TEST_F(LinkedFolderTest, NewRecordIsNotWrittenThroughALinkedModelOrSerialFolder) {
    for (const auto& folder : {SerialFolder().parent_path(), SerialFolder()}) {
        SCOPED_TRACE(folder);
        const auto outside = LinkOutside(folder);
        EXPECT_TRUE(UpdateClbDicOfPrint(0, Job()).isNull());
        EXPECT_EQ(EntriesIn(outside), 0u);
        EXPECT_NE(store().lastError().find(folder.filename().string()), std::string::npos)
            << store().lastError();
        EXPECT_NE(store().lastError().find("symbolic link"), std::string::npos);
        std::filesystem::remove(folder);
        std::filesystem::remove_all(outside);
    }
}

TEST_F(LinkedFolderTest, PointerFilesAreNotWrittenOrRemovedThroughALink) {
    ASSERT_FALSE(UpdateClbDicOfPrint(0, Job()).isNull());
    // The pointer folders of the printer lead out of the data root.
    const auto outside = LinkOutside(PointerFile(kSuperIndex).parent_path().parent_path());
    UpdateClbDicOfApply(0, Item({}));
    EXPECT_EQ(EntriesIn(outside), 0u);

    // An applied record whose pointer folder has become a link: deleting it
    // would remove the folder the link leads to, with unrelated files.
    std::filesystem::remove(PointerFile(kSuperIndex).parent_path().parent_path());
    std::filesystem::remove_all(outside);
    if (GetCompensationListItem(kPrinter, kListApply, 0) == Value(1)) {
        ASSERT_FALSE(UpdateClbDicOfApply(0, Item({})).isNull()); // withdrawn
    }
    ASSERT_FALSE(UpdateClbDicOfApply(0, Item({})).isNull());
    ASSERT_TRUE(std::filesystem::exists(PointerFile(kSuperIndex)));
    const auto moved = LinkOutside(PointerFile(kSuperIndex).parent_path().parent_path());
    WriteFileText(moved / "040120" / "unrelated.txt", "keep");
    EXPECT_FALSE(UpdateClbDicOfDelete(kPrinter, 0));
    EXPECT_TRUE(std::filesystem::exists(moved / "040120" / "unrelated.txt"));
    EXPECT_TRUE(std::filesystem::exists(moved / "040120" / "CalibInfo pref"));
    EXPECT_TRUE(std::filesystem::exists(RecordFile(0)));
    EXPECT_EQ(GetClbListCount("00000"), 1);
}

TEST_F(LinkedFolderTest, LaunchScanRefusesALinkedSerialFolderWithAnError) {
    std::filesystem::create_directories(SerialFolder());
    WriteFileBytes(RecordFile(0), PrintedBytes(1, 0));
    LinkOutside(SerialFolder());
    ASSERT_TRUE(ReadClbFile(30));
    EXPECT_EQ(GetClbListCount("00000"), 0);
    EXPECT_NE(store().lastError().find(kSerial), std::string::npos) << store().lastError();
    EXPECT_NE(store().lastError().find("symbolic link"), std::string::npos);
}
} // namespace
} // namespace hl::test
