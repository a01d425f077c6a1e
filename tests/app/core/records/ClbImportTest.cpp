/*
 * Runs updateClbDicOfReadData on record files written to a scratch folder and checks the error
 * code it returns, the details it puts into the error dictionary and the record it hands back.
 * Most calls go through the fixture's Import, which writes the bytes, empties both outputs and
 * then calls the function. An empty result means the record was imported. The tests start from a
 * fixture record and MatchingTarget, which agree with each other, and then change one side or
 * both, so that a code can be traced to the change.
 */
#include "records/ClbImport.h"

#include "RecordFixtures.h"
#include "records/ClbCodec.h"
#include "support/TestSupport.h"

#include <functional>
#include <gtest/gtest.h>

namespace hl {
namespace {

using test::Bytes;

// The selected printer: the fixture record's model and serial, photo black;
// the record's instrument, index and ink set are known.
ClbImportTarget MatchingTarget() {
    ClbImportTarget t;
    t.modelName = "SC-P7500";
    t.serialNo = "X4KE001234";
    t.inkSet = 0;
    t.instrumentAccepts = [](std::string_view instrument, std::string_view model) {
        return instrument == "Eye-One" && model == "SC-P7500";
    };
    t.calibIndexDefined = [](std::string_view, int32_t index) { return index == 100213; };
    // Index 100213 belongs to ink set 0, the same as t.inkSet, so setting inkSet to 1 is enough to
    // make the two differ.
    t.calibIndexInkSet = [](std::string_view, int32_t index) { return index == 100213 ? 0 : -1; };
    return t;
}

class ClbImportTest : public ::testing::Test {
protected:
    // Both outputs are renewed on each call, so nothing left by an earlier import in the same test
    // can satisfy a later check.
    std::optional<std::string> Import(const Bytes& bytes, const ClbImportTarget& target) {
        test::WriteFileBytes(file, bytes);
        errDic = Value::dictionary();
        imported = {};
        return updateClbDicOfReadData(target, file, errDic, &imported);
    }

    test::ScratchDir dir;
    // Built from dir, so it has to stay declared after it: members are initialised in declaration
    // order.
    std::filesystem::path file = dir / "picked.clb";
    Value errDic;
    ClbImportedRecord imported;
};

// Cases with two faults fix the order of the checks: the expected code belongs to the check that
// must come first. An unmeasured record for another model gives ERR0019 and not ERR0008, so the
// measurement is judged before the model.
TEST_F(ClbImportTest, ChecksInOrderFirstFailureWins) {
    struct Case {
        const char* what;
        std::function<void(Bytes&)> record;
        std::function<void(ClbImportTarget&)> target;
        const char* expected; // nullptr: imported
    };
    // A generic lambda, so that the same one fits both the record and the target column.
    const auto none = [](auto&) {};
    const Case cases[] = {
        {"matching", none, none, nullptr},
        {"printed, not measured", [](Bytes& b) { test::Put16(b, 0xd0, 1); }, none, "ERR0019"},
        {"header version 300", [](Bytes& b) { test::Put32(b, 0x08, 300); }, none, "ERR0019"},
        {"unmeasured and another model", [](Bytes& b) { test::Put16(b, 0xd0, 0); },
         [](ClbImportTarget& t) { t.modelName = "SC-P9500"; }, "ERR0019"},
        {"another model and serial", none,
         [](ClbImportTarget& t) {
             t.modelName = "SC-P9500";
             t.serialNo = "OTHER";
         },
         "ERR0008"},
        {"another serial and ink set", none,
         [](ClbImportTarget& t) {
             t.serialNo = "OTHER";
             t.inkSet = 1;
         },
         "ERR0011"},
        {"instrument refuses, ink set differs", none,
         [](ClbImportTarget& t) {
             // ERR0019 instead of ERR0023 shows that the instrument is asked about before the ink
             // sets are compared.
             t.instrumentAccepts = [](std::string_view, std::string_view) { return false; };
             t.inkSet = 1;
         },
         "ERR0019"},
        {"instrument host missing", none, [](ClbImportTarget& t) { t.instrumentAccepts = nullptr; },
         "ERR0019"},
        {"index unknown, ink set differs", none,
         [](ClbImportTarget& t) {
             t.calibIndexDefined = [](std::string_view, int32_t) { return false; };
             t.inkSet = 1;
         },
         "ERR0019"},
        {"ink set differs", none, [](ClbImportTarget& t) { t.inkSet = 1; }, "ERR0023"},
        {"ink set differs, model shows all papers", none,
         [](ClbImportTarget& t) {
             t.inkSet = 1;
             // The same ink set gives ERR0023 in the row above; this flag alone lets the record
             // in.
             t.allPaperDisp = true;
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = test::MeasuredRecord(3, 2);
        c.record(b);
        ClbImportTarget t = MatchingTarget();
        c.target(t);
        const auto result = Import(b, t);
        if (c.expected == nullptr) {
            EXPECT_FALSE(result) << *result;
            EXPECT_EQ(errDic.size(), 0u);
        } else {
            // Stops the test here, because the next line dereferences the result.
            ASSERT_TRUE(result);
            EXPECT_EQ(*result, c.expected);
            // The details describe the record and not the selected printer: with the target set to
            // SC-P9500 and OTHER, the dictionary still says SC-P7500 and X4KE001234.
            EXPECT_EQ(errDic.find("printer_name")->toText(), "SC-P7500");
            EXPECT_EQ(errDic.find("serial_no")->toText(), "X4KE001234");
            EXPECT_EQ(errDic.find("ink_info")->toInt(), 0);
            EXPECT_EQ(errDic.find("comment")->toText(), "weekly");
        }
    }
}

TEST_F(ClbImportTest, UnreadableShortOrDamagedFilesGiveNoDetails) {
    // The first two calls bypass Import, so the dictionary has to be made here.
    errDic = Value::dictionary();
    EXPECT_EQ(updateClbDicOfReadData(MatchingTarget(), dir / "missing.clb", errDic, nullptr),
              "ERR0031");
    EXPECT_EQ(updateClbDicOfReadData(MatchingTarget(), dir.path(), errDic, nullptr), "ERR0031");
    const Bytes b = test::MeasuredRecord(3, 2);
    EXPECT_EQ(Import(Bytes(b.begin(), b.begin() + 351), MatchingTarget()), "ERR0019");
    EXPECT_EQ(Import(Bytes(b.begin(), b.begin() + 400), MatchingTarget()), "ERR0019");
    // Import renews errDic, so this looks only at the 400 byte cut.
    EXPECT_EQ(errDic.size(), 0u);
    // Shorter than its header says, or a table beyond the end: damaged, whatever
    // printer it names.
    ClbImportTarget other = MatchingTarget();
    // A wrong model in a sound record gives ERR0008 with details, so ERR0019 and an empty
    // dictionary prove that damage is found first.
    other.modelName = "SC-P9500";
    EXPECT_EQ(Import(Bytes(b.begin(), b.end() - 1), other), "ERR0019");
    Bytes farTable = b;
    test::Put32(farTable, 0x20, 0x7fffffff);
    EXPECT_EQ(Import(farTable, other), "ERR0019");
    EXPECT_EQ(errDic.size(), 0u);
}

TEST_F(ClbImportTest, ImportedRecordIsNeverApplied) {
    Bytes b = test::MeasuredRecord(3, 2);
    test::Put32(b, 0xd2, 0x00010001); // applied, with a damaged upper half
    ASSERT_FALSE(Import(b, MatchingTarget()));
    Bytes expected = b;
    // All 32 bits are cleared, the upper half included, and every other byte must stay as it was.
    test::Put32(expected, 0xd2, 0);
    EXPECT_EQ(imported.bytes, expected);
    EXPECT_EQ(imported.record.find("d2_00d2")->toInt(), 0);
    EXPECT_EQ(imported.record.find("d2_0138")->toText(), "weekly");
    EXPECT_EQ(test::ReadFileBytes(file), b); // the picked file is not touched
}

TEST_F(ClbImportTest, OldFileKeepsItsLayoutButDecodesUpToDate) {
    const Bytes old = test::OldRecord(true, 3, 40);
    // MatchingTarget accepts only "Eye-One", so success means the old name was translated before
    // the instrument was asked about.
    ASSERT_FALSE(Import(old, MatchingTarget())) << "the old instrument name reads as Eye-One";
    EXPECT_EQ(imported.bytes, old);
    EXPECT_EQ(imported.record.find("d1_0020")->toInt(), 1470);
    EXPECT_EQ(imported.record.find("d2_00d6")->toText(), "Eye-One");
}

} // namespace
} // namespace hl
