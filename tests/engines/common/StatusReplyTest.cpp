/*
 * Feeds hand-built status records to the reply classes and checks what their getters make of them.
 * A Record collects fields, fill() hands its bytes to SetReply, and the getters then look up
 * fields in the stored record. SetReply judges the record's overall length, while a bad length
 * inside a single field only shows when that field is asked for. The later tests cover the
 * model-specific replies, which add rules for the black ink in use, warnings and check results.
 */
#include "engines/common/StatusReply.h"

#include "engines/common/VKOCmdTL01.h"

#include <gtest/gtest.h>
#include <vector>

namespace hl::engine {
namespace {

using Bytes = std::vector<uint8_t>;

// A status record: the 16-bit length, then the fields.
struct Record {
    Bytes fields;
    // Appends id, one length byte and the data, so data must stay below 256 bytes for the length
    // to be true. Returning the record allows chaining. On a temporary Record{} the reference
    // lives until the end of the full expression, which covers the fill() call it is passed to.
    Record& add(StatusField id, Bytes data) {
        fields.push_back(static_cast<uint8_t>(id));
        fields.push_back(static_cast<uint8_t>(data.size()));
        fields.insert(fields.end(), data.begin(), data.end());
        return *this;
    }
    // The length goes out low byte first and counts the fields only, not its own two bytes. One
    // status field of one byte gives 03 00 followed by three bytes.
    Bytes bytes() const {
        Bytes out{static_cast<uint8_t>(fields.size()), static_cast<uint8_t>(fields.size() >> 8)};
        out.insert(out.end(), fields.begin(), fields.end());
        return out;
    }
};

// The template lets the same helper serve the model-specific replies. A failed ASSERT returns from
// this function only, so the calling test still goes on. The last SetReply argument, 0, selects
// the given bytes rather than the fixed answers.
template <class Reply = CStatusReply>
void fill(Reply& reply, const Record& r) {
    // These bytes are gone when the function returns, while the getters run later, so the tests
    // rely on the reply not needing them any more.
    const Bytes b = r.bytes();
    ASSERT_EQ(reply.SetReply(b.data(), b.size(), 0), 1);
}

TEST(StatusReply, StatusValuesOutsideTheAcceptedSetAreUnknown) {
    const std::pair<uint8_t, int32_t> cases[] = {{0, 0},   {4, 4},   {8, 8},   {9, -1},
                                                 {13, 13}, {14, -1}, {15, 15}, {16, -1}};
    for (const auto& [value, expected] : cases) {
        CStatusReply reply;
        fill(reply, Record{}.add(StatusField::PrinterStatus, {value}));
        EXPECT_EQ(reply.GetPrinterStatus(), expected) << int(value);
    }
    // Having no record and having a record without the status field are different cases: the first
    // reads as 0, the second as -1.
    CStatusReply empty;
    EXPECT_EQ(empty.GetPrinterStatus(), 0) << "no record: status 0";
    CStatusReply noField;
    fill(noField, Record{}.add(StatusField::ErrorCode, {1}));
    EXPECT_EQ(noField.GetPrinterStatus(), -1);
}

TEST(StatusReply, PaperWidthNeedsExactlyTwoBytes) {
    CStatusReply reply;
    // Read low byte first, 80 16 is 0x1680 = 5760, which is 16 inches at 360 units to the inch.
    fill(reply, Record{}.add(StatusField::PaperWidth, {0x80, 0x16}));
    double inches = 0;
    ASSERT_EQ(reply.GetPaperWidth(inches), 1);
    EXPECT_DOUBLE_EQ(inches, 16.0);
    CStatusReply three;
    fill(three, Record{}.add(StatusField::PaperWidth, {0x80, 0x16, 0x00}));
    // The marker shows that a refused width leaves the caller's variable as it was.
    inches = -1;
    EXPECT_EQ(three.GetPaperWidth(inches), 0);
    EXPECT_EQ(inches, -1);
}

TEST(StatusReply, InkEntriesAreWholeEntriesAfterTheSizeByte) {
    CStatusReply reply;
    // Size 3, length 10: three entries, the last byte ignored.
    fill(reply, Record{}.add(StatusField::InkInformation, {3, 1, 0, 50, 11, 1, 5, 2, 2, 60}));
    // After the size byte, the ten bytes hold (10 - 1) / 3 = 3 entries: 1, 0, 50, then 11, 1, 5,
    // then 2, 2, 60. In each, the ink code comes first, then the colour, then the level in
    // percent.
    uint16_t flags[8] = {};
    uint8_t codes[8] = {};
    // Going in, count is the room in the arrays; coming out, it is the number of entries found.
    uint16_t count = 8;
    EXPECT_EQ(reply.IsInkLow(count, flags, 10, codes), 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(flags[1], 1);
    EXPECT_EQ(codes[1], 11);
    // A level equal to the limit counts as low: colour 1 stands at exactly 5.
    EXPECT_EQ(reply.IsInkLow(uint8_t{1}, uint8_t{5}), 1) << "colour 1 at 5 percent";
    EXPECT_EQ(reply.IsInkLow(uint8_t{2}, uint8_t{5}), 0);
    EXPECT_EQ(reply.IsInkPhoto(), 1);
}

TEST(StatusReply, InkEntriesTooSmallToHoldALevelCountAsAbsent) {
    // An entry size below 3 would read levels beyond the entry (and the field).
    for (uint8_t size : {0, 1, 2}) {
        CStatusReply reply;
        fill(reply, Record{}.add(StatusField::InkInformation, {size, 0}));
        // With a limit of 100 percent, a level that was read would count as low, so 0 shows that
        // no entry was used.
        EXPECT_EQ(reply.IsInkLow(100), 0) << int(size);
        EXPECT_EQ(reply.IsInkPhoto(), 0);
    }
    // Nine bytes with size 4: two whole entries after the size byte, not 9 / 4 rounded up.
    CStatusReply reply;
    fill(reply, Record{}.add(StatusField::InkInformation, {4, 1, 0, 90, 0, 2, 2, 90, 0}));
    uint16_t flags[4] = {};
    uint16_t count = 4;
    // The array for ink codes is optional and may be null.
    reply.IsInkLow(count, flags, 10, nullptr);
    EXPECT_EQ(count, 2);
}

TEST(StatusReply, SerialNumberMustBeShorterThanTheBuffer) {
    // Ten digits and the terminator fill the 11 bytes exactly. Eleven digits would need 12, and
    // the call is refused instead of cutting the number.
    char buffer[11];
    CStatusReply ten;
    fill(ten, Record{}.add(StatusField::SerialNumber, Bytes(10, '7')));
    ASSERT_EQ(ten.GetSerialNo(buffer, sizeof(buffer)), 1);
    EXPECT_STREQ(buffer, "7777777777");
    CStatusReply eleven;
    fill(eleven, Record{}.add(StatusField::SerialNumber, Bytes(11, '7')));
    EXPECT_EQ(eleven.GetSerialNo(buffer, sizeof(buffer)), 0);
}

TEST(StatusReply, ColorIdWithHeaderNeedsTwoMoreBytes) {
    CStatusReply reply;
    fill(reply, Record{}.add(StatusField::ColorID, {0xA1, 0xA2, 0xA3}));
    uint8_t buffer[6] = {};
    // The last argument asks for two bytes in front, 0x20 and the data length. Three data bytes
    // then need 2 + 3 = 5 bytes of room, so 4 is refused, while without the header 3 are enough.
    EXPECT_EQ(reply.GetColorID(buffer, 4, 1), 0);
    ASSERT_EQ(reply.GetColorID(buffer, 5, 1), 1);
    EXPECT_EQ(Bytes(buffer, buffer + 5), (Bytes{0x20, 3, 0xA1, 0xA2, 0xA3}));
    ASSERT_EQ(reply.GetColorID(buffer, 3, 0), 1);
    EXPECT_EQ(Bytes(buffer, buffer + 3), (Bytes{0xA1, 0xA2, 0xA3}));
}

TEST(StatusReply, ErrorStatusCodes) {
    CStatusReply unknownCode;
    fill(unknownCode,
         Record{}.add(StatusField::PrinterStatus, {0}).add(StatusField::ErrorCode, {70}));
    int32_t code = -5;
    // A return of 0 here goes with printer status 0, whether the code is known or not; the ready
    // printer below returns 1. The code itself arrives through the argument.
    EXPECT_EQ(unknownCode.GetPrinterErrStatus(code), 0);
    EXPECT_EQ(code, 0) << "an error code above 67 reads as 0";

    CStatusReply paperOut;
    fill(paperOut, Record{}.add(StatusField::PrinterStatus, {0}).add(StatusField::ErrorCode, {6}));
    EXPECT_EQ(paperOut.GetPrinterErrStatus(code), 0);
    EXPECT_EQ(code, 6);
    EXPECT_EQ(paperOut.IsPaperOut(), 1);
    EXPECT_EQ(paperOut.IsStatusError(), 1);

    CStatusReply ready;
    fill(ready, Record{}.add(StatusField::PrinterStatus, {4}));
    code = -5;
    EXPECT_EQ(ready.GetPrinterErrStatus(code), 1);
    EXPECT_EQ(code, 0) << "the out value is set on this path too";
}

TEST(StatusReply, FieldRunningPastTheAreaIsAbsentAndNothingIsReadBeyondIt) {
    // The paper-width field claims 9 bytes; only 2 follow.
    const Bytes record{0x07, 0x00, 0x01, 0x01, 0x04, 0x2C, 0x09, 0x80, 0x16};
    CStatusReply reply;
    // The record's own length, 7, matches the bytes that follow, so the record is accepted. Only
    // the lookup of the overlong field fails, and the status field in front of it stays readable.
    ASSERT_EQ(reply.SetReply(record.data(), record.size(), 0), 1);
    EXPECT_EQ(reply.GetPrinterStatus(), 4);
    double inches = 0;
    EXPECT_EQ(reply.GetPaperWidth(inches), 0);
}

TEST(StatusReply, RecordLongerThanTheBytesReceivedIsRefused) {
    // L says 0x40 bytes follow; only 5 arrived. Copying L + 2 bytes would read past them.
    const Bytes cut{0x40, 0x00, 0x01, 0x01, 0x04, 0x2C, 0x02};
    CStatusReply reply;
    // A length of 0x40 calls for 64 + 2 = 66 bytes, and 7 are there. After the refusal the reply
    // holds no record.
    EXPECT_EQ(reply.SetReply(cut.data(), cut.size(), 0), 0);
    EXPECT_FALSE(reply.hasRecord());
    // Here the length agrees with the size, yet a record without fields is refused as well.
    const Bytes empty{0x00, 0x00};
    EXPECT_EQ(reply.SetReply(empty.data(), empty.size(), 0), 0);
}

TEST(StatusReply, FixedAnswers) {
    CStatusReply reply;
    // With 1 as the last argument no bytes are needed: null and size 0 are accepted, and the
    // getters below answer with fixed values.
    ASSERT_EQ(reply.SetReply(nullptr, 0, 1), 1);
    EXPECT_EQ(reply.GetPrinterStatus(), 4);
    EXPECT_EQ(reply.IsStatusReady(), 1);
    EXPECT_EQ(reply.IsInkPhoto(), 1);
    EXPECT_EQ(reply.IsStatusError(), 0);
    uint16_t path = 0;
    EXPECT_EQ(reply.GetPaperPath(path), 1);
    EXPECT_EQ(path, 3);
    double width = 0;
    EXPECT_EQ(reply.GetPaperWidth(width), 1);
    EXPECT_EQ(width, 16.0);
    uint8_t kind = 0;
    uint16_t id = 0;
    EXPECT_EQ(reply.GetMediaID(kind, id), 1);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(id, 137);
    char serial[11];
    EXPECT_EQ(reply.GetSerialNo(serial, sizeof(serial)), 1);
    EXPECT_STREQ(serial, "0000000000");
    EXPECT_EQ(reply.GetSerialNo(serial, 10), 0) << "ten zeros and a terminator need 11 bytes";
    uint8_t body[4] = {};
    EXPECT_EQ(reply.GetPrinterBodyInformation2(body, sizeof(body)), 1);
    EXPECT_EQ(body[0], 255);
}

TEST(StatusReplyTL02, BlackInkSetAndTheUnusedBlackInk) {
    // Photo black installed ("1"); the matte black entry (ink code 11) is low.
    CStatusReplyTL02 reply;
    fill(reply, Record{}
                    .add(StatusField::InkInformation, {3, 1, 0, 80, 11, 1, 2, 2, 2, 80})
                    .add(StatusField::BlackInkSet, {'1'}));
    EXPECT_EQ(reply.IsInkPhoto(), 1);
    // The entry with code 11 is at 2 percent, below the limit of 5, but it is skipped while the
    // set byte is the character '1'. Naming that ink explicitly brings the entry back into the
    // check.
    EXPECT_EQ(reply.IsInkSetInkLow(5, 0), 0) << "matte black is not in use";
    EXPECT_EQ(reply.IsInkSetInkLow(5, kInkMatteBlack), 1) << "matte black asked for";
    EXPECT_EQ(reply.IsInkSetInkLow(5, kInkPhotoBlack), 0);
}

TEST(StatusReplyTL06, InkLowFollowsThePrintersWarningsExceptTheUnusedBlack) {
    // The same warning counts with set '1' and is ignored with set '2', because the photo black it
    // speaks of is then not the black in use.
    for (const auto& [blackSet, expected] : {std::pair{'1', 1}, std::pair{'2', 0}}) {
        CStatusReplyTL06 reply;
        fill(reply, Record{}
                        .add(StatusField::Warnings, {kWarnPhotoBlackLow})
                        .add(StatusField::BlackInkSet, {static_cast<uint8_t>(blackSet)}));
        EXPECT_EQ(reply.IsInkSetInkLow(0, 0), expected) << blackSet;
    }
    CStatusReplyTL06 reply;
    fill(reply, Record{}.add(StatusField::Warnings, {0x10, 0x53}));
    // 0x10 lies outside the range 0x51 to 0x59 and 0x53 is the excepted code, so nothing is left.
    // With 0x58 excepted instead, 0x53 counts.
    EXPECT_EQ(reply.IsInkWarningStartEndExceptCode(0x51, 0x59, 0x53), 0);
    EXPECT_EQ(reply.IsInkWarningStartEndExceptCode(0x51, 0x59, 0x58), 1);
}

TEST(StatusReplyTL01, CheckResultField) {
    CStatusReplyTL01 reply;
    fill(reply, Record{}.add(StatusField::CheckResult, {0x80}));
    // Only the top bit is set in the result byte, and only this one of the five answers turns to
    // 1.
    EXPECT_EQ(reply.IsExecuteCheckSensor(), 1);
    EXPECT_EQ(reply.IsAllNozzleOK(), 0);
    EXPECT_EQ(reply.IsSameNozzleNG(), 0);
    EXPECT_EQ(reply.IsNoInkMarkSensor(), 0);
    EXPECT_EQ(reply.IsOccrInkMarkSensor(), 0);
    CStatusReplyTL01 fixed;
    fixed.SetReply(nullptr, 0, 1);
    // With fixed answers the five checks return 1 each, which the sum of 5 tests in one go.
    EXPECT_EQ(fixed.IsAllNozzleOK() + fixed.IsSameNozzleNG() + fixed.IsExecuteCheckSensor() +
                  fixed.IsNoInkMarkSensor() + fixed.IsOccrInkMarkSensor(),
              5);
    CStatusReplyTL01 cut;
    // The record length of 3 is right, but the field claims five bytes and one follows.
    const Bytes record{0x03, 0x00, 0x1A, 0x05, 0x05};
    ASSERT_EQ(cut.SetReply(record.data(), record.size(), 0), 1);
    EXPECT_EQ(cut.IsAllNozzleOK(), 0) << "a field running past the area is absent";
}

} // namespace
} // namespace hl::engine
