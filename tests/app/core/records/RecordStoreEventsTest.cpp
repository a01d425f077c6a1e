/*
 * Drives the record store through the calls the screens make and checks both the answers and the
 * bytes on disk. The import cases start from one acceptable measured record, spoil it and expect
 * the code of the first check that fails. The list tests print charts, let a tick dry them and
 * measure them, in that order, then read rows back by number. Which record a row number means
 * depends on the screen mode, the last sort and whether the list is frozen, so the order of calls
 * within a test matters. The remote list of a chosen folder is tested apart, with its own read,
 * sort and write calls.
 */
#include "RecordStoreTestSupport.h"

#include <functional>
#include <set>

namespace hl::test {
namespace {

// Clears the whole field before writing, since a shorter text would otherwise keep the tail of the
// old one: "OTHER" over "X4KE001234" would read "OTHER01234". The text must fit the width, because
// the copy itself does not stop at the field's end.
void PutField(Bytes& b, size_t offset, size_t width, std::string_view text) {
    std::fill(b.begin() + offset, b.begin() + offset + width, 0);
    PutStr(b, offset, text);
}

// A measured record that the selected printer accepts.
Bytes Importable() {
    // Three inks and two patches give 510 + 24 * 2 + 512 * 3 = 2094 bytes. The builder's own
    // model, serial, instrument and index are then replaced by those of the test printer.
    Bytes b = MeasuredRecord(3, 2);
    PutField(b, 0xa2, 34, kModel);
    PutField(b, 0xc4, 12, kSerial);
    PutField(b, 0xd6, 66, kMeter);
    Put32(b, 0x130, kSuperIndex);
    // Set so that the import has something to clear; with 0 here the test could not tell a cleared
    // flag from a copied one.
    Put32(b, 0xd2, 1); // applied where it came from
    return b;
}

struct ImportCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold letters
    // and digits only.
    const char* name;
    std::function<Bytes()> file; // empty: no file at all
    // The error code the import answers, or nullopt when the record is to be accepted.
    std::optional<std::string> expected;
};

class ImportTest : public RecordStoreTest, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(ImportTest, FirstFailedCheckWinsAndOnlyPassingRecordsAreAdded) {
    // Must exist before the import, as it collects the numbers of the notifications posted from
    // here on.
    Posted list(kListUpdateNotification);
    const auto source = root.path() / "picked.clb";
    if (GetParam().file) {
        WriteFileBytes(source, GetParam().file());
    }
    Value errDic = Value::dictionary();
    const auto result = UpdateClbDicOfReadData(kPrinter, source, errDic, 30);
    EXPECT_EQ(result, GetParam().expected);
    // A refused import leaves no trace: no notification, no list entry and no record file, even
    // where only the last check failed.
    if (GetParam().expected) {
        EXPECT_TRUE(list.numbers.empty());
        EXPECT_EQ(GetClbListCount("00000"), 0);
        EXPECT_FALSE(std::filesystem::exists(RecordFile(0)));
        return;
    }
    EXPECT_EQ(list.numbers, (std::vector<int32_t>{-2}));
    ASSERT_EQ(GetClbListCount("00000"), 1);
    // The stored file must equal the picked one byte for byte except for the apply word, so tables
    // and Lab values are compared too.
    Bytes stored = Importable();
    Put32(stored, 0xd2, 0); // never applied on arrival
    EXPECT_EQ(ReadFileBytes(RecordFile(0)), stored);
    EXPECT_EQ(GetClbFilePath("00000_00000"), RecordFile(0));
    EXPECT_EQ(GetCompensationListItem(kPrinter, kListApply, 0), Value(0));
}

// Each case spoils a fresh copy of the accepted record, so a code can be traced to its one change.
// Five cases share ERR0019; for those only the case name tells which check was meant.
INSTANTIATE_TEST_SUITE_P(
    Checks, ImportTest,
    ::testing::Values(ImportCase{"Passes", Importable, std::nullopt},
                      ImportCase{"Unreadable", nullptr, "ERR0031"},
                      ImportCase{"TooShort", [] { return Bytes(351, 1); }, "ERR0019"},
                      // A record followed by more than the largest record holds.
                      ImportCase{"LargerThanAnyRecord",
                                 [] {
                                     Bytes b = Importable();
                                     // One byte more than the largest record: 510 + 24 * 65535 +
                                     // 512 * 16 = 1581542. The added bytes are zeros after an
                                     // intact record, so nothing but the size can refuse it.
                                     b.resize(1581543);
                                     return b;
                                 },
                                 "ERR0019"},
                      ImportCase{"NotMeasured",
                                 [] {
                                     Bytes b = Importable();
                                     // Status 1 is a chart that is printed and dry but has no
                                     // measurement.
                                     Put16(b, 0xd0, 1);
                                     return b;
                                 },
                                 "ERR0019"},
                      // Model and serial both differ: the model check comes first.
                      ImportCase{"OtherModelAndSerial",
                                 [] {
                                     Bytes b = Importable();
                                     PutField(b, 0xa2, 34, "MIRAL QM05");
                                     PutField(b, 0xc4, 12, "OTHER");
                                     return b;
                                 },
                                 "ERR0008"},
                      ImportCase{"OtherSerial",
                                 [] {
                                     Bytes b = Importable();
                                     PutField(b, 0xc4, 12, "OTHER");
                                     return b;
                                 },
                                 "ERR0011"},
                      ImportCase{"InstrumentNotLoaded",
                                 [] {
                                     Bytes b = Importable();
                                     PutField(b, 0xd6, 66, "Elsewhere");
                                     return b;
                                 },
                                 "ERR0019"},
                      ImportCase{"IndexUnknownToModel",
                                 [] {
                                     Bytes b = Importable();
                                     Put32(b, 0x130, 999999);
                                     return b;
                                 },
                                 "ERR0019"},
                      ImportCase{"OtherBlackInk",
                                 [] {
                                     Bytes b = Importable();
                                     // The model knows this index, unlike the one above, but it
                                     // belongs to ink set 1 while the selected printer entry is
                                     // that of ink set 0.
                                     Put32(b, 0x130, kMatteIndex);
                                     return b;
                                 },
                                 "ERR0023"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Lists of the screens ----

class ListTest : public RecordStoreTest {
public:
    // Three records; record 1 measured, record 2 measured and confirmation-printed.
    void MakeThree() {
        // Printing to the row just past the end adds a record, so the rows must be filled in
        // rising order. A failed ASSERT in this helper leaves only the helper; the calling test
        // runs on.
        for (int n = 0; n < 3; ++n) {
            ASSERT_FALSE(UpdateClbDicOfPrint(n, Job(kSuperIndex, 0)).isNull());
        }
        // The jobs have a drying time of 0, so one tick makes all three dry. Record 0 gets nothing
        // further and stays at status 1.
        DryTimeTick();
        const Value item = Item({{"mes_date", printDate}, {"comment", "m"}});
        ASSERT_TRUE(UpdateClbDicOfMeasurement(1, item));
        ASSERT_TRUE(UpdateClbDicOfMeasurement(2, item));
        Value confirm = Job(kSuperIndex, 10);
        ASSERT_FALSE(UpdateClbDicOfPrint_confirm(2, confirm).isNull());
    }
};

TEST_F(ListTest, ScreenModesFilterTheRows) {
    MakeThree();
    struct Case {
        int32_t mode;
        std::vector<std::string> keys;
    } cases[] = {
        {0, {}},
        {7, {"00000_00000", "00000_00001", "00000_00002"}},
        {3, {"00000_00002"}},
        {2, {"00000_00001"}},
    };
    // Mode 2 must stay the last case: the checks after the loop rely on it still being set, and on
    // its row 0 being record 1.
    for (const Case& c : cases) {
        SetCurrentMode(c.mode);
        std::vector<std::string> keys;
        for (int32_t r = 0; r < GetFilteredClbListCount("00000"); ++r) {
            keys.push_back(GetClbKeyFromListIndex("00000", r));
        }
        EXPECT_EQ(keys, c.keys) << "mode " << c.mode;
    }
    // Mode 2: the record confirmation-printed during the run stays listed.
    ASSERT_FALSE(UpdateClbDicOfPrint_confirm(0, Job(kSuperIndex, 10)).isNull());
    EXPECT_EQ(GetFilteredClbListCount("00000"), 1);
    EXPECT_EQ(GetClbKeyFromListIndex("00000", 0), "00000_00001");
    // Status 3 would no longer pass the filter of mode 2, as record 2 shows above; the row is
    // still there because the list was frozen by the confirmation print.
    EXPECT_EQ(GetCompensationListItem(kPrinter, kListStatus, 0), Value(3));
    // The frozen list holds printer 00000 only.
    EXPECT_EQ(GetFilteredClbListCount("00001"), 0);
    // Record 2 is not in the frozen list, and the lookup answers 0 for it; -1 is the answer for a
    // printer the list does not hold.
    EXPECT_EQ(GetListIndexFromClbKey("00000", "00000_00002"), 0);
    EXPECT_EQ(GetListIndexFromClbKey("00001", "00000_00002"), -1);
}

TEST_F(ListTest, WizardCreateListsOnlyTheRecordJustPrinted) {
    SetCurrentMode(0);
    EXPECT_EQ(GetFilteredClbListCount("00000"), 0);
    EXPECT_EQ(GetClbKeyFromListIndex("00000", 0), "");
    ASSERT_FALSE(UpdateClbDicOfPrint(0, Job(kSuperIndex, 0)).isNull());
    // The second print replaces the first in the list instead of joining it, so row 0 changes from
    // record 0 to record 1.
    ASSERT_FALSE(UpdateClbDicOfPrint(1, Job(kSuperIndex, 0)).isNull());
    EXPECT_EQ(GetFilteredClbListCount("00000"), 1);
    EXPECT_EQ(GetClbKeyFromListIndex("00000", 0), "00000_00001");
    // The frozen row follows its record's changes.
    DryTimeTick();
    EXPECT_EQ(GetCompensationListItem(kPrinter, kListStatus, 0), Value(1));
}

TEST_F(ListTest, DryingTextCountsFromThePrintDate) {
    ASSERT_FALSE(UpdateClbDicOfPrint(0, Job(kSuperIndex, 30)).isNull());
    const struct {
        double offsetMinutes;
        const char* text;
    } cases[] = {{10, ":20"}, {40, ":0"}, {-5, ":30"}, {0.5, ":30"}};
    // The minutes left are kept between 0 and the full drying time. After 40 of 30 minutes the
    // text is ":0", and a clock 5 minutes before the print gives ":30", not ":35". With 29.5
    // minutes left it shows 30. No tick runs here, so the chart still counts as drying throughout.
    for (const auto& c : cases) {
        clock.secondsSince1970 = printDate.secondsSince1970 + c.offsetMinutes * 60;
        EXPECT_EQ(GetPrintedDryTime("00000", 0), c.text) << c.offsetMinutes;
    }
}

TEST_F(ListTest, SortByStatusKeepsPathOrderForEqualRows) {
    MakeThree();
    ASSERT_FALSE(UpdateClbDicOfPrint(3, Job(kSuperIndex, 0)).isNull());
    // Measured without a tick in between, which gives this record the same status as record 1 and
    // so the pair of equal rows the sort needs.
    ASSERT_TRUE(UpdateClbDicOfMeasurement(3, Item({{"mes_date", printDate}})));
    // Display status by record: 1, 2, 3, 2 (record 0 is dry, not measured).
    auto keysByStatus = [&] {
        std::vector<std::pair<int64_t, std::string>> rows;
        for (int32_t r = 0; r < GetFilteredClbListCount("00000"); ++r) {
            rows.emplace_back(GetCompensationListItem(kPrinter, kListStatus, r).toInt(),
                              GetClbFilePathFromListIndex(kPrinter, r)->filename().string());
        }
        return rows;
    };
    // The answer is the new row of the record that stood in the given row, which lets a screen
    // keep its selection. Sorting downwards sends record 0, with the lowest status, from row 0 to
    // row 3.
    EXPECT_EQ(ClbDicSort(kPrinter, false, kListStatus, 0), 3); // record 0 ends last
    EXPECT_EQ(
        keysByStatus(),
        (std::vector<std::pair<int64_t, std::string>>{
            {3, "dat00002.clb"}, {2, "dat00001.clb"}, {2, "dat00003.clb"}, {1, "dat00000.clb"}}));
    // Row 0 now holds the confirmation record, which goes last.
    EXPECT_EQ(ClbDicSort(kPrinter, true, kListStatus, 0), 3);
    // Records 1 and 3 stand in the same order as in the downward sort; merely reversing the rows
    // would have swapped them.
    EXPECT_EQ(
        keysByStatus(),
        (std::vector<std::pair<int64_t, std::string>>{
            {1, "dat00000.clb"}, {2, "dat00001.clb"}, {2, "dat00003.clb"}, {3, "dat00002.clb"}}));
    // An unknown column leaves the rows in path order.
    ClbDicSort(kPrinter, false, "other", 0);
    // The sort before left dat00002.clb in the last row, so this shows that the rows were really
    // put back in path order.
    EXPECT_EQ(keysByStatus()[3].second, "dat00003.clb");
}

TEST_F(ListTest, ApplyPanelOfAPairedSuperIndexShowsBothTexts) {
    const Value panel = store().getApplyPanelItemDic(kModel, kSuperIndex, 1);
    const Value description = GetCalibIndexDicFromPrinterNameAndCalibIndex(kModel, kSuperIndex);
    // Whether the index is one of a pair comes from the printer's description data, so the
    // expected text is chosen from the same data.
    if (description.find("super")->toInt() == 1) {
        EXPECT_EQ(panel.find("super")->toText(),
                  Text("Apply_info_On") + " / " + Text("Apply_info_Off"));
    } else {
        EXPECT_EQ(panel.find("super")->toText(), Text("Apply_info_Off"));
    }
    EXPECT_EQ(panel.find("apply")->toInt(), 1);
    EXPECT_EQ(panel.find("media_name")->toText(), MediaOf(kSuperIndex));
}

TEST_F(ListTest, CommentAndConfirmationMeasurementWriteTheirFields) {
    MakeThree();
    ASSERT_TRUE(UpdateClbDicOfCommentEdit(0, Item({{"comment", "weekly"}})));
    Bytes b = ReadFileBytes(RecordFile(0));
    // Reads up to the first zero byte, so it also checks that the comment is terminated in its
    // field.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 0x138)), "weekly");
    // Row 2 is used because its confirmation chart has been printed. The measurement sets the
    // confirmation status word at 0x162 to 5 and puts the precision in the word after it.
    ASSERT_TRUE(UpdateClbDicOfMeasurement_confirm(2, Item({{"mes_date", printDate}, {"precision", 7}})));
    b = ReadFileBytes(RecordFile(2));
    EXPECT_EQ(LoadLE16(b.data() + 0x162), 5);
    EXPECT_EQ(LoadLE16(b.data() + 0x164), 7);
    const Value info = GetInformationListItemDic(kPrinter, 2);
    EXPECT_EQ(info.find("status_confirm")->toInt(), 5);
    EXPECT_EQ(info.find("printer_name")->toText(), kModel);
}

TEST_F(ListTest, ExportCopiesTheFileUnchanged) {
    MakeThree();
    const auto out = root.path() / "export" / "copy.clb";
    ASSERT_TRUE(WriteClbDicOfWriteData(kPrinter, 1, out));
    EXPECT_EQ(ReadFileBytes(out), ReadFileBytes(RecordFile(1)));
    // There is no row 7, and the export must say so although the target file already exists from
    // the call before.
    EXPECT_FALSE(WriteClbDicOfWriteData(kPrinter, 7, out));
}

// Sorting the remote list with no row selected (-1) or a row without an entry
// still sorts; the row given is answered back.
TEST_F(ListTest, RemoteListSortsWithoutASelectedRow) {
    const auto folder = root.path() / "remote";
    std::filesystem::create_directories(folder);
    for (const char* name : {"b.clb", "A.CLB", "c.clb"}) {
        WriteFileBytes(folder / name, Importable());
    }
    ASSERT_TRUE(ReadClb2File(folder));
    for (int32_t row : {-1, 3}) {
        // The row also picks the direction: -1 sorts upwards and 3, one past the last row,
        // downwards. The second pass therefore has to move the rows and cannot succeed on the
        // order left by the first.
        EXPECT_EQ(Clb2DicSort(row == -1, kListFileName, row), row);
        const std::vector<Value> expected =
            row == -1 ? std::vector<Value>{Value("A.CLB"), Value("b.clb"), Value("c.clb")}
                      : std::vector<Value>{Value("c.clb"), Value("b.clb"), Value("A.CLB")};
        for (int32_t n = 0; n < 3; ++n) {
            EXPECT_EQ(GetCompensationList2Item(kListFileName, n), expected[n]) << row << " " << n;
        }
    }
}

// A sort while the confirmation wizard's list is frozen must not move other
// records under its rows: the confirmation measurement of row 0 reaches the
// record that was confirmation-printed from row 0, and no record shows twice.
TEST_F(ListTest, WritesThroughAFrozenRowReachTheRecordItShows) {
    for (int n = 0; n < 3; ++n) {
        ASSERT_FALSE(UpdateClbDicOfPrint(n, Job(kSuperIndex, 0)).isNull());
    }
    DryTimeTick();
    for (int n = 0; n < 3; ++n) {
        // Comments "a", "b" and "c" for records 0, 1 and 2, so a downward sort by comment would
        // put record 2 in row 0.
        const std::string comment(1, static_cast<char>('a' + n));
        ASSERT_TRUE(UpdateClbDicOfMeasurement(n, Item({{"mes_date", printDate}, {"comment", comment}})));
    }
    SetCurrentMode(2);
    ASSERT_EQ(GetFilteredClbListCount("00000"), 3);
    ASSERT_FALSE(UpdateClbDicOfPrint_confirm(0, Job(kSuperIndex, 0)).isNull()); // freezes
    ClbDicSort(kPrinter, false, kListComment, 0);                               // c, b, a
    // If row 0 followed the sort, this would write to record 2; the words read back below show
    // that record 0 got it and the others kept 0.
    ASSERT_TRUE(UpdateClbDicOfMeasurement_confirm(0, Item({{"mes_date", printDate}, {"precision", 7}})));
    EXPECT_EQ(LoadLE16(ReadFileBytes(RecordFile(0)).data() + 0x162), 5);
    EXPECT_EQ(LoadLE16(ReadFileBytes(RecordFile(0)).data() + 0x164), 7);
    for (int n : {1, 2}) {
        EXPECT_EQ(LoadLE16(ReadFileBytes(RecordFile(n)).data() + 0x162), 0) << n;
    }
    // A set drops repeated names, so a record shown in two rows would make it smaller than three.
    std::set<std::string> shown;
    for (int32_t row = 0; row < GetFilteredClbListCount("00000"); ++row) {
        shown.insert(GetClbFilePathFromListIndex(kPrinter, row)->filename().string());
    }
    EXPECT_EQ(shown.size(), 3u);
}

// A chart measured while its drying time still ran: the measurement ends the
// countdown, and a later tick does not make the record "dry" again (which
// would rewrite it without its tables).
TEST_F(ListTest, MeasurementEndsTheDryingCountdown) {
    ASSERT_FALSE(UpdateClbDicOfPrint(0, Job(kSuperIndex, 30)).isNull());
    ASSERT_TRUE(UpdateClbDicOfMeasurement(0, Item({{"mes_date", printDate}})));
    const Bytes measured = ReadFileBytes(RecordFile(0));
    EXPECT_EQ(GetPrintedDryTime("00000", 0), "");
    // One minute past the 30 minutes of drying, so a countdown still running would end at the next
    // tick.
    clock.secondsSince1970 += 31 * 60;
    // Created after the measurement, so that only what the tick posts is counted.
    Posted list(kListUpdateNotification);
    DryTimeTick();
    EXPECT_TRUE(list.numbers.empty());
    EXPECT_EQ(ReadFileBytes(RecordFile(0)), measured);
    EXPECT_EQ(GetCompensationListItem(kPrinter, kListStatus, 0), Value(2));
}

TEST_F(ListTest, RemoteListReadsSortsAndWrites) {
    const auto folder = root.path() / "remote";
    const Bytes record = Importable();
    std::filesystem::create_directories(folder);
    WriteFileBytes(folder / "b.clb", record);
    WriteFileBytes(folder / "A.CLB", record);
    WriteFileBytes(folder / "c.clb", record);
    WriteFileBytes(folder / "short.clb", Bytes(351, 0));
    WriteFileBytes(folder / "huge.clb", record);
    // Grows the file with zeros behind a good record, so only its size can keep it out of the
    // list.
    std::filesystem::resize_file(folder / "huge.clb", 1581543); // beyond any record
    WriteFileText(folder / "note.txt", "x");
    ASSERT_TRUE(ReadClb2File(folder));
    // Left out are the file one byte under the 352-byte minimum, the oversized one and the text
    // file. A.CLB is in, so the case of the extension does not matter.
    ASSERT_EQ(GetClb2ListCount(), 3);
    EXPECT_EQ(GetCompensationList2Item(kListFileName, 0), Value("A.CLB"));
    EXPECT_EQ(Clb2DicSort(false, kListFileName, 1), 1); // b stays in the middle
    EXPECT_EQ(GetCompensationList2Item(kListFileName, 0), Value("c.clb"));
    EXPECT_EQ(GetCompensationList2Item(kListFileName, 2), Value("A.CLB"));

    // No calibration index is given. The write has to find it from model, paper, quality and ink,
    // which the last check confirms at 0x130.
    Value m = Value::dictionary();
    m["printer_name"] = kModel;
    m["serial_no"] = "REMOTE1";
    m["mes_machine"] = kMeter;
    m["media_name"] = MediaOf(kSuperIndex);
    m["quality"] = QualityOf(kSuperIndex);
    m["ink_info"] = 0;
    m["print_date"] = printDate;
    m["mes_date"] = printDate;
    const auto out = folder / "new" / "remote.clb";
    ASSERT_TRUE(WriteClb2Dic(m, out));
    const Bytes b = ReadFileBytes(out);
    EXPECT_EQ(LoadLE16(b.data() + 0xd0), 2);
    // A record written from the remote list is measured but not applied.
    EXPECT_EQ(LoadLE32(b.data() + 0xd2), 0u);
    EXPECT_EQ(LoadLE32(b.data() + 0x130), static_cast<uint32_t>(kSuperIndex));
}

} // namespace
} // namespace hl::test
