// The launch scan's checks and the reconciliation of apply flags with the
// pointer files, and the apply operation's exclusivity and its failure.
#include "RecordStoreTestSupport.h"
#include "records/CalibInfoPref.h"

#include <chrono>
#include <sys/stat.h>

namespace hl::test {
namespace {

void PutField(Bytes& b, size_t offset, size_t width, std::string_view text) {
    std::fill(b.begin() + offset, b.begin() + offset + width, 0);
    PutStr(b, offset, text);
}

// A measured record of the test printer (header version 400 unless told).
Bytes Measured(int32_t index, uint32_t headerVersion = 400) {
    Bytes b = MeasuredRecord(3, 2);
    PutField(b, 0xa2, 34, kModel);
    PutField(b, 0xc4, 12, kSerial);
    PutField(b, 0xd6, 66, kMeter);
    Put32(b, 0x130, static_cast<uint32_t>(index));
    Put32(b, 0x08, headerVersion);
    return b;
}

class ScanTest : public RecordStoreTest {
protected:
    std::vector<std::string> ListedFiles(const std::string& printerKey) {
        std::vector<std::string> names;
        for (int32_t n = 0; n < GetClbListCount(printerKey); ++n) {
            char key[32];
            std::snprintf(key, sizeof key, "%s_%05d", printerKey.c_str(), n);
            names.push_back(GetClbFilePath(key)->filename().string());
        }
        return names;
    }
};

TEST_F(ScanTest, DataFolderWithoutModelFoldersYieldsZero) {
    EXPECT_FALSE(ReadClbFile(30)); // no data folder at all
    const auto data = root.path() / "MIRAL HueLedger" / "Data";
    std::filesystem::create_directories(data);
    WriteFileBytes(data / "dat00000.clb", PrintedBytes(0, 0));
    EXPECT_FALSE(ReadClbFile(30));
    EXPECT_EQ(store().commonClbDic().size(), 0u);
}

// Every check of the scan, one file each, in one serial folder; a second,
// empty serial folder still gets its two entries.
TEST_F(ScanTest, OnlyRecordsPassingEveryCheckAreListed) {
    ASSERT_EQ(GetCalibIndexInkSetFromPrinterDriverIni(kModel, kSuperIndex), 0);
    ASSERT_EQ(GetCalibIndexInkSetFromPrinterDriverIni(kModel, kMatteIndex), 1);
    ASSERT_EQ(IsFunctionFlagAllPaperDisp(kModel), 0);

    Bytes oldPrinted = OldRecord(false, 0, 0);
    PutField(oldPrinted, 0xa2, 34, kModel);
    PutField(oldPrinted, 0xc4, 12, kSerial);
    PutField(oldPrinted, 0xd6, 66, kMeter);
    Put32(oldPrinted, 0x130, kSuperIndex);
    ASSERT_EQ(oldPrinted.size(), 352u);
    Bytes dryOddHeader = PrintedBytes(1, 0);
    Put32(dryOddHeader, 0x08, 123); // not measured: the header word plays no part
    Bytes otherModel = PrintedBytes(0, 0);
    PutField(otherModel, 0xa2, 34, "MIRAL QM05");
    Bytes otherSerial = PrintedBytes(0, 0);
    PutField(otherSerial, 0xc4, 12, "SN0002");
    Bytes otherMeter = PrintedBytes(0, 0);
    PutField(otherMeter, 0xd6, 66, "Elsewhere");

    const struct {
        const char* name;
        Bytes bytes;
    } files[] = {
        {"dat00000.clb", PrintedBytes(0, 0)},
        {"DAT00001.CLB", PrintedBytes(1, 0, kMatteIndex)}, // matte: the second entry
        {"dat00002.clb", Bytes(351, 0)},                   // too short
        {"dat00003.clb", oldPrinted},                      // 352 bytes, older layout
        {"dat00004.clb", Measured(kSuperIndex)},           // measured, header 400
        {"dat00005.clb", Measured(kSuperIndex, 401)},      // measured, header not 400
        {"dat00006.clb", dryOddHeader},                    // printed, any header
        {"dat00007.clb", otherModel},                      // wrong model folder
        {"dat00008.clb", otherSerial},                     // wrong serial folder
        {"dat00009.clb", otherMeter},                      // instrument not loaded
        {"dat00010.clb", PrintedBytes(0, 0, 999999)},      // index unknown to the model
        {"dat7.clb", PrintedBytes(0, 0)},                  // not a record name
        {"dat00011.clb.bak", PrintedBytes(0, 0)},          // not a record name
    };
    std::filesystem::create_directories(SerialFolder());
    for (const auto& f : files) {
        WriteFileBytes(SerialFolder() / f.name, f.bytes);
    }
    // A pipe named like a record is passed over, not waited on.
    ASSERT_EQ(::mkfifo((SerialFolder() / "dat00012.clb").c_str(), 0600), 0);
    std::filesystem::create_directories(SerialFolder().parent_path() / "SN0002");

    ASSERT_TRUE(ReadClbFile(30));
    ASSERT_EQ(store().commonClbDic().size(), 4u);
    EXPECT_EQ(ListedFiles("00000"), (std::vector<std::string>{"dat00000.clb", "dat00003.clb",
                                                              "dat00004.clb", "dat00006.clb"}));
    EXPECT_EQ(ListedFiles("00001"), (std::vector<std::string>{"DAT00001.CLB"}));
    EXPECT_EQ(GetClbListCount("00002"), 0);
    EXPECT_EQ(GetClbListCount("00003"), 0);
    const Value& entries = store().commonClbDic();
    EXPECT_EQ(entries.find("00001")->find("inkset")->toInt(), 1);
    EXPECT_EQ(entries.find("00002")->find("serial_no")->toText(), "SN0002");
    EXPECT_EQ(entries.find("00003")->find("inkset")->toInt(), 1);
    // The old file was brought up to date on disk.
    EXPECT_EQ(ReadFileBytes(SerialFolder() / "dat00003.clb").size(), 510u);
    // Only the chart still drying gets the drying time.
    EXPECT_EQ(store().getClbDic("00000_00000")->find("tmp_drytime")->toInt(), 30);
    EXPECT_EQ(store().getClbDic("00000_00003")->find("tmp_drytime"), nullptr);
}

// An old-layout file is brought up to date only when it passed every check:
// a file of another printer, or garbage whose version word reads old, stays
// as it was.
TEST_F(ScanTest, OnlyRecordsThatPassTheChecksAreUpgradedOnDisk) {
    Bytes mine = OldRecord(false, 0, 0);
    PutField(mine, 0xa2, 34, kModel);
    PutField(mine, 0xc4, 12, kSerial);
    PutField(mine, 0xd6, 66, kMeter);
    Put32(mine, 0x130, kSuperIndex);
    Bytes foreign = mine;
    PutField(foreign, 0xa2, 34, "MIRAL QM05");
    Bytes garbage(400);
    for (size_t i = 0; i < garbage.size(); ++i) {
        garbage[i] = static_cast<uint8_t>(i * 13 + 5);
    }
    Put16(garbage, 0xa0, 3); // reads as an old block version
    std::filesystem::create_directories(SerialFolder());
    WriteFileBytes(RecordFile(0), mine);
    WriteFileBytes(RecordFile(1), foreign);
    WriteFileBytes(RecordFile(2), garbage);
    ASSERT_TRUE(ReadClbFile(30));
    EXPECT_EQ(ListedFiles("00000"), (std::vector<std::string>{"dat00000.clb"}));
    EXPECT_EQ(ReadFileBytes(RecordFile(0)).size(), 510u);
    EXPECT_EQ(ReadFileBytes(RecordFile(1)), foreign);
    EXPECT_EQ(ReadFileBytes(RecordFile(2)), garbage);
}

// The atomic writers' leftovers (".<name>.XXXXXX" beside the file) of record
// and pointer files are removed by the launch once nobody has written to them
// for a quarter of an hour; a fresh one may belong to a writer at work.
TEST_F(ScanTest, LaunchRemovesStaleTemporariesOfItsOwnFilesOnly) {
    std::filesystem::create_directories(SerialFolder());
    WriteFileBytes(RecordFile(0), PrintedBytes(1, 0));
    const auto pointerFolder = PointerFile(kSuperIndex).parent_path();
    std::filesystem::create_directories(pointerFolder);
    const auto stale = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(16);
    const struct {
        std::filesystem::path file;
        bool old;
        bool removed;
    } cases[] = {
        {SerialFolder() / ".dat00000.clb.AbC123", true, true},
        {SerialFolder() / ".DAT00007.CLB.x1Y2z3", true, true},
        {SerialFolder() / ".dat00001.clb.XyZ789", false, false}, // a writer may be at work
        {SerialFolder() / ".dat00002.clb.bak", true, false},     // not the writers' naming
        {SerialFolder() / ".notes.txt.AbC123", true, false},     // not a record's temporary
        {pointerFolder / ".CalibInfo pref.QwE456", true, true},
        {pointerFolder / ".other.QwE456", true, false},
    };
    for (const auto& c : cases) {
        WriteFileText(c.file, "part");
        if (c.old) {
            std::filesystem::last_write_time(c.file, stale);
        }
    }
    ASSERT_TRUE(ReadClbFile(30));
    for (const auto& c : cases) {
        EXPECT_EQ(std::filesystem::exists(c.file), !c.removed) << c.file;
    }
}

// The largest record (65 535 patches, 16 inks) is 1 581 542 bytes; a file
// beyond it is refused before it is read (a 3 GiB file would be read whole).
TEST_F(ScanTest, FileLargerThanTheLargestRecordIsNotRead) {
    std::filesystem::create_directories(SerialFolder());
    for (int n : {0, 1}) {
        WriteFileBytes(RecordFile(n), PrintedBytes(1, 0));
    }
    std::filesystem::resize_file(RecordFile(0), 1581542);
    std::filesystem::resize_file(RecordFile(1), 1581543);
    ASSERT_TRUE(ReadClbFile(30));
    EXPECT_EQ(ListedFiles("00000"), (std::vector<std::string>{"dat00000.clb"}));
}

// A chart whose drying time passed while the application was closed is dry at
// the first tick after launch.
TEST_F(ScanTest, ChartThatDriedWhileClosedIsDryAtTheFirstTick) {
    std::filesystem::create_directories(SerialFolder());
    WriteFileBytes(RecordFile(0), PrintedBytes(0, 0));
    clock.secondsSince1970 += 31 * 60;
    ASSERT_TRUE(ReadClbFile(30));
    Posted list(kListUpdateNotification);
    DryTimeTick();
    EXPECT_EQ(list.numbers, (std::vector<int32_t>{-3}));
    EXPECT_EQ(ReadFileBytes(RecordFile(0)), PrintedBytes(1, 0));
}

// What the pointer file of the record's printer and index says decides the
// apply flag at launch; the record file follows it.
struct ReconcileCase {
    const char* name;
    uint32_t fileFlag;
    std::optional<Bytes> pointer; // none: no pointer file
    uint32_t expected;
};

Bytes PointerTo(uint32_t apply, const char* file) {
    return CalibInfoPref::encode(apply,
                                 std::string("MIRAL HueLedger:Data:MIRAL QM04:SN0001:") + file);
}

class ReconcileTest : public RecordStoreTest,
                      public ::testing::WithParamInterface<ReconcileCase> {};

TEST_P(ReconcileTest, PointerFileDecidesTheApplyFlag) {
    const ReconcileCase& c = GetParam();
    std::filesystem::create_directories(SerialFolder());
    WriteFileBytes(RecordFile(0), PrintedBytes(1, c.fileFlag));
    // The other record a pointer file may lead to, of another index. (One
    // leading to a record that is gone is what a cut delete leaves:
    // CutDeleteTest.)
    WriteFileBytes(RecordFile(1), PrintedBytes(1, 0, kMatteIndex));
    if (c.pointer) {
        std::filesystem::create_directories(PointerFile(kSuperIndex).parent_path());
        WriteFileBytes(PointerFile(kSuperIndex), *c.pointer);
    }
    ASSERT_TRUE(ReadClbFile(std::nullopt));
    EXPECT_EQ(store().getClbDic("00000_00000")->find("clb_data")->find("d2_00d2")->toInt(),
              c.expected);
    EXPECT_EQ(ReadFileBytes(RecordFile(0)), PrintedBytes(1, c.expected));
    if (c.pointer) {
        EXPECT_EQ(ReadFileBytes(PointerFile(kSuperIndex)), *c.pointer) << "never written";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Launch, ReconcileTest,
    ::testing::Values(
        ReconcileCase{"AppliedPointerKeepsApplied", 1, PointerTo(1, "dat00000.clb"), 1},
        ReconcileCase{"WithdrawnPointerClearsFlag", 1, PointerTo(0, "dat00000.clb"), 0},
        ReconcileCase{"AppliedPointerSetsFlag", 0, PointerTo(1, "dat00000.clb"), 1},
        ReconcileCase{"PointerToAnotherRecord", 1, PointerTo(1, "dat00001.clb"), 0},
        ReconcileCase{"SixBytePointerIsNone", 1, Bytes{0, 0, 0, 1, 0, 0}, 0},
        ReconcileCase{"NoPointerClearsFlag", 1, std::nullopt, 0},
        ReconcileCase{"NoPointerNotApplied", 0, std::nullopt, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Applying clears only the records of the same calibration index; withdrawing
// keeps the pointer files with apply word 0.
TEST_F(RecordStoreTest, ApplyClearsOnlyTheSameIndexAndWithdrawKeepsThePointer) {
    ASSERT_EQ(GetCalibIndexInkSetFromPrinterDriverIni(kModel, kPartnerIndex), 0);
    for (int32_t index : {kSuperIndex, kSuperIndex, kPartnerIndex}) {
        ASSERT_FALSE(UpdateClbDicOfPrint(GetFilteredClbListCount("00000"), Job(index)).isNull());
    }
    ASSERT_FALSE(UpdateClbDicOfApply(2, Item({})).isNull());
    ASSERT_FALSE(UpdateClbDicOfApply(1, Item({})).isNull());
    ASSERT_FALSE(UpdateClbDicOfApply(0, Item({})).isNull());
    const std::vector<int64_t> flags = {GetCompensationListItem(kPrinter, kListApply, 0).toInt(),
                                        GetCompensationListItem(kPrinter, kListApply, 1).toInt(),
                                        GetCompensationListItem(kPrinter, kListApply, 2).toInt()};
    EXPECT_EQ(flags, (std::vector<int64_t>{1, 0, 1}));
    EXPECT_EQ(LoadLE32(ReadFileBytes(RecordFile(1)).data() + 0xd2), 0u);
    EXPECT_EQ(LoadLE32(ReadFileBytes(RecordFile(2)).data() + 0xd2), 1u);

    const Value panel = UpdateClbDicOfApply(0, Item({}));
    ASSERT_FALSE(panel.isNull());
    EXPECT_EQ(panel.find("apply")->toInt(), 0);
    EXPECT_EQ(LoadLE32(ReadFileBytes(RecordFile(0)).data() + 0xd2), 0u);
    EXPECT_EQ(ReadFileBytes(PointerFile(kSuperIndex)), PointerTo(0, "dat00000.clb"));
    EXPECT_EQ(ReadFileBytes(PointerFile(kPartnerIndex)), PointerTo(0, "dat00000.clb"));
}

// When another applied record of the index cannot be cleared, the record is
// written back as not applied, stays so in memory and no pointer file changes.
TEST_F(RecordStoreTest, ApplyWhoseClearingFailsIsUndone) {
    for (int n = 0; n < 2; ++n) {
        ASSERT_FALSE(UpdateClbDicOfPrint(n, Job()).isNull());
    }
    ASSERT_FALSE(UpdateClbDicOfApply(1, Item({})).isNull());
    const Bytes pointer = ReadFileBytes(PointerFile(kSuperIndex));
    ASSERT_EQ(pointer, PointerTo(1, "dat00001.clb"));
    // Record 1's file cannot be read for its patch any more.
    std::filesystem::remove(RecordFile(1));
    std::filesystem::create_directory(RecordFile(1));

    EXPECT_TRUE(UpdateClbDicOfApply(0, Item({})).isNull());
    EXPECT_EQ(ReadFileBytes(RecordFile(0)), PrintedBytes(0, 0));
    EXPECT_EQ(GetCompensationListItem(kPrinter, kListApply, 0), Value(0));
    EXPECT_EQ(GetCompensationListItem(kPrinter, kListApply, 1), Value(1));
    EXPECT_EQ(ReadFileBytes(PointerFile(kSuperIndex)), pointer);
}

// A pointer file that cannot be written (here a file stands where its folder
// must be) fails the apply: the record, and the record the apply would have
// cleared, keep their flags on disk and in memory, and the other pointer file
// of the pair is as it was.
TEST_F(RecordStoreTest, ApplyWhosePointerFileCannotBeWrittenChangesNoFlag) {
    for (int32_t blocked : {kSuperIndex, kPartnerIndex}) {
        SCOPED_TRACE(blocked);
        store().reset();
        std::filesystem::remove_all(root.path() / "MIRAL HueLedger");
        for (int n = 0; n < 2; ++n) {
            ASSERT_FALSE(UpdateClbDicOfPrint(n, Job()).isNull());
        }
        ASSERT_FALSE(UpdateClbDicOfApply(1, Item({})).isNull());
        const int32_t other = blocked == kSuperIndex ? kPartnerIndex : kSuperIndex;
        const Bytes otherPointer = ReadFileBytes(PointerFile(other));
        std::filesystem::remove_all(PointerFile(blocked).parent_path());
        WriteFileText(PointerFile(blocked).parent_path(), "in the way");

        EXPECT_TRUE(UpdateClbDicOfApply(0, Item({})).isNull()); // apply record 0
        EXPECT_TRUE(UpdateClbDicOfApply(1, Item({})).isNull()); // withdraw record 1
        EXPECT_EQ(GetCompensationListItem(kPrinter, kListApply, 0), Value(0));
        EXPECT_EQ(GetCompensationListItem(kPrinter, kListApply, 1), Value(1));
        EXPECT_EQ(ReadFileBytes(RecordFile(0)), PrintedBytes(0, 0));
        EXPECT_EQ(ReadFileBytes(RecordFile(1)), PrintedBytes(0, 1));
        EXPECT_EQ(ReadFileBytes(PointerFile(other)), otherPointer);
        EXPECT_FALSE(store().lastError().empty());
    }
}

// An apply of a paired index writes the partner's pointer file first and its
// own last. Killed between the two, the relaunch finishes it: the index's
// pointer file is made equal to the partner's when that leads to a record of
// the index. A partner leading to a record of its own index is left alone.
struct CutApplyCase {
    const char* name;
    uint32_t flag0, flag1, flagP;           // record files 0, 1 (super index), P (partner index)
    Bytes pointer, partner;                 // as the cut left them
    Bytes expectedPointer, expectedPartner; // after the relaunch
    uint32_t expected0, expected1;
};

class CutApplyTest : public RecordStoreTest, public ::testing::WithParamInterface<CutApplyCase> {};

TEST_P(CutApplyTest, RelaunchMakesThePairAgree) {
    const CutApplyCase& c = GetParam();
    std::filesystem::create_directories(SerialFolder());
    WriteFileBytes(RecordFile(0), PrintedBytes(1, c.flag0));
    WriteFileBytes(RecordFile(1), PrintedBytes(1, c.flag1));
    WriteFileBytes(RecordFile(2), PrintedBytes(1, c.flagP, kPartnerIndex));
    for (const auto& [index, bytes] :
         {std::pair{kSuperIndex, c.pointer}, {kPartnerIndex, c.partner}}) {
        std::filesystem::create_directories(PointerFile(index).parent_path());
        WriteFileBytes(PointerFile(index), bytes);
    }
    ASSERT_TRUE(ReadClbFile(std::nullopt));
    EXPECT_EQ(ReadFileBytes(PointerFile(kSuperIndex)), c.expectedPointer);
    EXPECT_EQ(ReadFileBytes(PointerFile(kPartnerIndex)), c.expectedPartner);
    EXPECT_EQ(GetCompensationListItem(kPrinter, kListApply, 0), Value(c.expected0));
    EXPECT_EQ(GetCompensationListItem(kPrinter, kListApply, 1), Value(c.expected1));
    EXPECT_EQ(ReadFileBytes(RecordFile(0)), PrintedBytes(1, c.expected0));
    EXPECT_EQ(ReadFileBytes(RecordFile(1)), PrintedBytes(1, c.expected1));
}

INSTANTIATE_TEST_SUITE_P(
    Relaunch, CutApplyTest,
    ::testing::Values(
        // Applying record 1 while record 0 was applied, cut after the partner.
        CutApplyCase{"ApplyIsFinished", 0, 1, 0, PointerTo(1, "dat00000.clb"),
                     PointerTo(1, "dat00001.clb"), PointerTo(1, "dat00001.clb"),
                     PointerTo(1, "dat00001.clb"), 0, 1},
        // Withdrawing record 1, cut after the partner.
        CutApplyCase{"WithdrawIsFinished", 0, 0, 0, PointerTo(1, "dat00001.clb"),
                     PointerTo(0, "dat00001.clb"), PointerTo(0, "dat00001.clb"),
                     PointerTo(0, "dat00001.clb"), 0, 0},
        // Cut before the partner: the old pointer files stand.
        CutApplyCase{"ApplyCutEarlierIsUndone", 0, 1, 0, PointerTo(1, "dat00000.clb"),
                     PointerTo(1, "dat00000.clb"), PointerTo(1, "dat00000.clb"),
                     PointerTo(1, "dat00000.clb"), 1, 0},
        // The partner index's own record applied after record 0: nothing to mend.
        CutApplyCase{"PartnerOfItsOwn", 1, 0, 1, PointerTo(1, "dat00000.clb"),
                     PointerTo(1, "dat00002.clb"), PointerTo(1, "dat00000.clb"),
                     PointerTo(1, "dat00002.clb"), 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A delete of an applied record removes its file first and then the pointer
// files of its index and the paired one. Killed in between, the relaunch
// finishes it: an applied pointer file that leads to a record name of the
// serial folder under which nothing is left has the pointer files removed as
// the delete would have. Here record 1 (super index) was being deleted;
// record 0 (super index) and record 2 (partner index) may stand beside it.
struct CutDeleteCase {
    const char* name;
    std::optional<uint32_t> flag0, flagP;   // record files 0 and 2; none: no file
    std::optional<Bytes> pointer, partner;  // as the cut left them; none: no folder
    std::optional<Bytes> expectedPointer, expectedPartner;
    uint32_t expected0, expectedP;          // their apply flags after the relaunch
};

class CutDeleteTest : public RecordStoreTest,
                      public ::testing::WithParamInterface<CutDeleteCase> {};

TEST_P(CutDeleteTest, RelaunchFinishesTheDelete) {
    const CutDeleteCase& c = GetParam();
    std::filesystem::create_directories(SerialFolder());
    if (c.flag0) {
        WriteFileBytes(RecordFile(0), PrintedBytes(1, *c.flag0));
    }
    if (c.flagP) {
        WriteFileBytes(RecordFile(2), PrintedBytes(1, *c.flagP, kPartnerIndex));
    }
    for (const auto& [index, bytes] :
         {std::pair{kSuperIndex, c.pointer}, {kPartnerIndex, c.partner}}) {
        if (bytes) {
            std::filesystem::create_directories(PointerFile(index).parent_path());
            WriteFileBytes(PointerFile(index), *bytes);
        }
    }
    ReadClbFile(std::nullopt);
    for (const auto& [index, expected] :
         {std::pair{kSuperIndex, c.expectedPointer}, {kPartnerIndex, c.expectedPartner}}) {
        SCOPED_TRACE(index);
        if (expected) {
            EXPECT_EQ(ReadFileBytes(PointerFile(index)), *expected);
        } else {
            EXPECT_FALSE(std::filesystem::exists(PointerFile(index).parent_path()));
        }
    }
    if (c.flag0) {
        EXPECT_EQ(ReadFileBytes(RecordFile(0)), PrintedBytes(1, c.expected0));
    }
    if (c.flagP) {
        EXPECT_EQ(ReadFileBytes(RecordFile(2)), PrintedBytes(1, c.expectedP, kPartnerIndex));
    }
    EXPECT_FALSE(std::filesystem::exists(RecordFile(1)));
}

INSTANTIATE_TEST_SUITE_P(
    Relaunch, CutDeleteTest,
    ::testing::Values(
        // Cut after the record file: both pointer files still lead to it.
        CutDeleteCase{"CutBeforeThePointerFiles", std::nullopt, std::nullopt,
                      PointerTo(1, "dat00001.clb"), PointerTo(1, "dat00001.clb"),
                      std::nullopt, std::nullopt, 0, 0},
        // Cut after the index's own pointer folder went.
        CutDeleteCase{"CutBetweenThePointerFiles", 0, std::nullopt, std::nullopt,
                      PointerTo(1, "dat00001.clb"), std::nullopt, std::nullopt, 0, 0},
        // The partner's file led to a record of its own: the delete removes
        // it too, and that record is then not applied.
        CutDeleteCase{"PartnerLedToItsOwnRecord", 0, 1, PointerTo(1, "dat00001.clb"),
                      PointerTo(1, "dat00002.clb"), std::nullopt, std::nullopt, 0, 0},
        // Not the state of a cut delete: left as they are.
        CutDeleteCase{"WithdrawnRecordDeleted", 0, std::nullopt, PointerTo(0, "dat00001.clb"),
                      PointerTo(0, "dat00001.clb"), PointerTo(0, "dat00001.clb"),
                      PointerTo(0, "dat00001.clb"), 0, 0},
        CutDeleteCase{"RecordIsThere", 1, std::nullopt, PointerTo(1, "dat00000.clb"),
                      PointerTo(1, "dat00000.clb"), PointerTo(1, "dat00000.clb"),
                      PointerTo(1, "dat00000.clb"), 1, 0},
        CutDeleteCase{"LeadsIntoAnotherSerialFolder", 0, std::nullopt,
                      CalibInfoPref::encode(1, "MIRAL HueLedger:Data:MIRAL QM04:SN0002:dat00001.clb"),
                      std::nullopt,
                      CalibInfoPref::encode(1, "MIRAL HueLedger:Data:MIRAL QM04:SN0002:dat00001.clb"),
                      std::nullopt, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// An applied record printed anew with another paper: the pointer files of its
// old index (and the index paired with it) no longer say applied.
TEST_F(RecordStoreTest, ReprintWithAnotherIndexWithdrawsTheOldPointerFiles) {
    constexpr int32_t kOtherIndex = 40210;
    ASSERT_FALSE(UpdateClbDicOfPrint(0, Job(kSuperIndex)).isNull());
    ASSERT_FALSE(UpdateClbDicOfApply(0, Item({})).isNull());
    ASSERT_EQ(ReadFileBytes(PointerFile(kSuperIndex)), PointerTo(1, "dat00000.clb"));

    ASSERT_FALSE(UpdateClbDicOfPrint(0, Job(kOtherIndex)).isNull());
    EXPECT_EQ(ReadFileBytes(RecordFile(0)), PrintedBytes(0, 0, kOtherIndex));
    EXPECT_EQ(ReadFileBytes(PointerFile(kSuperIndex)), PointerTo(0, "dat00000.clb"));
    EXPECT_EQ(ReadFileBytes(PointerFile(kPartnerIndex)), PointerTo(0, "dat00000.clb"));
    EXPECT_FALSE(std::filesystem::exists(PointerFile(kOtherIndex)));
}

TEST_F(RecordStoreTest, ExportOfATooShortRecordWritesNothing) {
    ASSERT_FALSE(UpdateClbDicOfPrint(0, Job()).isNull());
    WriteFileBytes(RecordFile(0), Bytes(351, 7));
    const auto out = root.path() / "export" / "copy.clb";
    EXPECT_FALSE(WriteClbDicOfWriteData(kPrinter, 0, out));
    EXPECT_FALSE(std::filesystem::exists(out));
}

} // namespace
} // namespace hl::test
