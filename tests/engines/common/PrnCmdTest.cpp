/*
 * Checks the command builders byte by byte, and the functions that search replies and job headers.
 * A table pairs each builder call with its expected record, and one parameterised test runs every
 * row with ample room and again with one byte too few. The remaining tests cover differences
 * between engine types, length limits, replies cut short and job-name records in misleading
 * places. The transports used here are never opened, since the builders work on the caller's
 * buffer alone.
 */
#include "engines/common/PrnCmd.h"

#include "EngineTestSupport.h"
#include "engines/common/VKOCmdTypes.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace hl::engine {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes text(std::string_view s) {
    return Bytes(s.begin(), s.end());
}
Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The builders never touch the printer, so a transport that was never opened serves.
std::unique_ptr<CVKOCmdTL02> commands(uint16_t rcode = 0x1234) {
    return test::MakeTransport<CVKOCmdTL02>("sim:", "USB001", rcode);
}

// One row of the table: a name for the test, the builder call with its arguments bound, and the
// whole record it must write.
struct BuilderCase {
    const char* name;
    std::function<size_t(CVKOCmdTL02&, uint8_t*, size_t)> build;
    Bytes expected;
};

class BuilderBytes : public testing::TestWithParam<BuilderCase> {};

// Builders answer the number of bytes written, and 0 when the record does not fit.
TEST_P(BuilderBytes, WritesExactlyTheRecordAndNothingWithOneByteLess) {
    const BuilderCase& c = GetParam();
    auto cmd = commands();
    uint8_t buffer[160];
    // The fill byte 0xEE makes untouched memory recognisable.
    std::memset(buffer, 0xEE, sizeof(buffer));
    const size_t n = c.build(*cmd, buffer, sizeof(buffer));
    EXPECT_EQ(Bytes(buffer, buffer + n), c.expected);

    uint8_t tight[160];
    std::memset(tight, 0xEE, sizeof(tight));
    // The array really holds 160 bytes and just the size passed is too small, so a builder that
    // ignored it would show up in the check below without writing past the array.
    EXPECT_EQ(c.build(*cmd, tight, c.expected.size() - 1), 0u);
    EXPECT_EQ(tight[0], 0xEE) << "a builder without room writes nothing";
}

// Lengths and the code 0x1234 go out low byte first. The job name record shows the count: 0x0E is
// 14, six parameter bytes plus the eight characters of Chart001. In HeadCleaning the length 6
// covers 34 12, HC, 01 and 09. That row names IPrnCmd explicitly to reach the base version, which
// the TL02 class replaces with its own 0x7D form in the row after it.
const BuilderCase kBuilders[] = {
    {"Init", [](auto& c, auto* d, auto s) { return c.AddInit(d, s); }, {0x1B, 0x40}},
    {"Remote", [](auto& c, auto* d, auto s) { return c.AddRemote(d, s); },
     cat({0x1B, 0x28, 0x52, 0x08, 0x00, 0x00}, text("REMOTE1"))},
    {"RemoteEnd",
     [](auto& c, auto* d, auto s) { return c.AddRemoteEnd(d, s); },
     {0x1B, 0x00, 0x00, 0x00}},
    {"JobStart",
     [](auto& c, auto* d, auto s) { return c.AddJobStart(d, s); },
     {'J', 'S', 4, 0, 0, 0, 0, 0}},
    {"JobEnd", [](auto& c, auto* d, auto s) { return c.AddJobEnd(d, s); }, {'J', 'E', 1, 0, 0}},
    {"AutoCleaning",
     [](auto& c, auto* d, auto s) { return c.AddAutoCleaning(d, s, 1); },
     {'N', 'C', 2, 0, 0, 1}},
    {"Cleaning",
     [](auto& c, auto* d, auto s) { return c.AddCleaning(d, s, 3); },
     {'C', 'H', 2, 0, 0, 3}},
    {"PrintVersion",
     [](auto& c, auto* d, auto s) { return c.AddPrintVersion(d, s); },
     {'V', 'I', 2, 0, 0, 1}},
    {"GetPlaten",
     [](auto& c, auto* d, auto s) { return c.AddGetPlaten(d, s); },
     {'S', 'N', 2, 0, 1, 1}},
    {"GetUserPaper",
     [](auto& c, auto* d, auto s) { return c.AddGetUserPaper(d, s); },
     {'E', 'X', 5, 0, 1, 0, 0, 0, 0x1C}},
    {"MediaID",
     [](auto& c, auto* d, auto s) { return c.AddMediaID(d, s, 0x42); },
     {'S', 'N', 3, 0, 0, 0xB0, 0x42}},
    {"Load", [](auto& c, auto* d, auto s) { return c.AddLoad(d, s); }, {'L', 'D', 0, 0}},
    {"GetAutoCut",
     [](auto& c, auto* d, auto s) { return c.AddGetAutoCut(d, s); },
     {'A', 'C', 1, 0, 1}},
    {"BkInkChange",
     [](auto& c, auto* d, auto s) { return c.AddBkInkChange(d, s, 0x31); },
     {'I', 'K', 2, 0, 0, 0x31}},
    {"SetJobName", [](auto& c, auto* d, auto s) { return c.AddSetJobName(d, s, "Chart001"); },
     cat({'J', 'H', 0x0E, 0x00, 0x00, 0x02, 0, 0, 0, 0}, text("Chart001"))},
    {"D4JobCancel", [](auto& c, auto* d, auto s) { return c.AddD4JobCancel(d, s, "ab"); },
     cat({'r', 'j', 0x08, 0x00, 0x00, 0x03, 0, 0, 0, 0}, text("ab"))},
    {"HeadCleaning",
     [](auto& c, auto* d, auto s) { return c.IPrnCmd::AddHeadCleaning(d, s, 9); },
     {0x1B, 0x7C, 0x01, 0x06, 0x00, 0x34, 0x12, 'H', 'C', 0x01, 9}},
    {"HeadCleaningTL02",
     [](auto& c, auto* d, auto s) { return c.AddHeadCleaning(d, s, 9); },
     {0x1B, 0x7D, 0x01, 0x06, 0x00, 0x34, 0x12, 'H', 'C', 0x02, 9}},
    {"GetNVRAM",
     [](auto& c, auto* d, auto s) { return c.AddGetNVRAM(d, s, 0x0102, 7); },
     {0x1B, 0x7C, 0x01, 0x08, 0x00, 0x34, 0x12, 'N', 'V', 0x01, 0x02, 0x01, 7}},
    {"HwReset",
     [](auto& c, auto* d, auto s) { return c.AddHwReset(d, s); },
     {0x1B, 0x7C, 0x01, 0x05, 0x00, 0x34, 0x12, 'H', 'R', 0x01}},
    {"Alignment", [](auto& c, auto* d, auto s) { return c.AddAlignment(d, s); },
     cat({0x1B, 0x7D, 0x01, 0x09, 0x00, 0x34, 0x12}, text("ALCHECK"))},
};

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Builders, BuilderBytes, testing::ValuesIn(kBuilders),
                         [](const auto& info) { return std::string(info.param.name); });

// Six command bytes and the seven letters of REMOTE1 make 13, so 12 must be refused.
TEST(PrnCmd, RemoteNeedsThirteenBytes) {
    auto cmd = commands();
    uint8_t buffer[13] = {};
    EXPECT_EQ(cmd->AddRemote(buffer, 12), 0u);
    EXPECT_EQ(cmd->AddRemote(buffer, 13), 13u);
}

// The same call with argument 9 gives a different record for each type. TL06 leaves the argument
// out and ends in 0x00. TL05 repeats it five times, so its length is 0x0A: two code bytes, HC,
// 0x02 and five nines.
TEST(PrnCmd, EngineTypeHeadCleaningCommands) {
    uint8_t buffer[32];
    auto tl06 = test::MakeTransport<CVKOCmdTL06>("sim:", "USB001", 0xBEEF);
    ASSERT_EQ(tl06->AddHeadCleaning(buffer, sizeof(buffer), 9), 11u);
    EXPECT_EQ(Bytes(buffer, buffer + 11),
              (Bytes{0x1B, 0x7C, 0x00, 0x06, 0x00, 0xEF, 0xBE, 'H', 'C', 0x01, 0x00}));
    auto tl05 = test::MakeTransport<CVKOCmdTL05>("sim:", "USB001", 0xBEEF);
    ASSERT_EQ(tl05->AddHeadCleaning(buffer, sizeof(buffer), 9), 15u);
    EXPECT_EQ(Bytes(buffer, buffer + 15),
              (Bytes{0x1B, 0x7D, 0x01, 0x0A, 0x00, 0xEF, 0xBE, 'H', 'C', 0x02, 9, 9, 9, 9, 9}));
    ASSERT_EQ(tl06->AddD4Reset(buffer, sizeof(buffer)), 5u);
    ASSERT_EQ(tl05->AddReturnACCELSleep(buffer, sizeof(buffer), 2), 7u);
    EXPECT_EQ(Bytes(buffer, buffer + 7), (Bytes{'A', 'L', 3, 0, 0, 3, 2}));
}

// The five bytes up to and including the length are not counted: 84 - 5 = 79, which is seven fixed
// bytes and the 72 of data.
TEST(PrnCmd, RegistColorIdLengthCountsTheData) {
    auto cmd = commands();
    const Bytes data(72, 0x55);
    uint8_t buffer[128];
    ASSERT_EQ(cmd->AddRegistColorID(buffer, sizeof(buffer), data), 84u);
    EXPECT_EQ(buffer[3], 79);
    EXPECT_EQ(buffer[4], 0);
}

// The record has ten bytes in front of the name, so kMaxJobName characters fill the sequence
// buffer exactly. One more gives 0, not a shortened name.
TEST(PrnCmd, JobNameOf118CharactersFitsTheSequenceBuffer) {
    auto cmd = commands();
    uint8_t buffer[kSequenceBuffer];
    EXPECT_EQ(cmd->AddSetJobName(buffer, sizeof(buffer), std::string(kMaxJobName, 'x')),
              kSequenceBuffer);
    EXPECT_EQ(cmd->AddSetJobName(buffer, sizeof(buffer), std::string(kMaxJobName + 1, 'x')), 0u);
}

// The size passed sets the limit, not a terminator. The header starts at offset 2, behind the two
// x characters.
TEST(SearchReplyTop, FindsTheHeaderOnlyInsideTheReply) {
    const std::string reply = "xx@VNX PS\r\nSN:0102;";
    const char* found = SearchReplyTop(reply.data(), CMD_GET_ANS_PLATEN, reply.size());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found - reply.data(), 2);
    // A header cut by the reply's end is not found, even though the bytes behind it match.
    EXPECT_EQ(SearchReplyTop(reply.data(), CMD_GET_ANS_PLATEN, 10), nullptr);
    // The first S is at offset 8, outside the four bytes searched.
    EXPECT_EQ(SearchReplyTop(reply.data(), "S", 4), nullptr);
}

// The answer counts the model's characters without the terminator, 4 for QM01.
TEST(DeviceIdReply, ModelAfterMakerAndCommandSet) {
    const std::string id = "MFG:MIRAL;CMD:RCMDL2,VNX,D4;MDL:QM01;CLS:PRINTER;";
    char out[16];
    std::memset(out, 'z', sizeof(out));
    EXPECT_EQ(GetDeviceIDFromReply(id.data(), out, id.size(), sizeof(out)), 4u);
    EXPECT_STREQ(out, "QM01");
    EXPECT_EQ(out[15], 0) << "the whole buffer is zeroed";
}

TEST(DeviceIdReply, MissingPartsOrNoRoomGiveNothing) {
    // Five bytes hold QM01 and its terminator exactly, so the five characters of QM011 are one too
    // many.
    char out[5] = {'k', 'k', 'k', 'k', 'k'};
    const std::string noMaker = "MFG:OTHER;MDL:QM01;";
    EXPECT_EQ(GetDeviceIDFromReply(noMaker.data(), out, noMaker.size(), sizeof(out)), 0u);
    // The model is not closed by a semicolon, so it could have been cut and is refused.
    const std::string noEnd = "MFG:MIRAL;CMD:RCMDL2,VNX;MDL:QM01";
    EXPECT_EQ(GetDeviceIDFromReply(noEnd.data(), out, noEnd.size(), sizeof(out)), 0u);
    const std::string tooLong = "MFG:MIRAL;CMD:RCMDL2,VNX;MDL:QM011;";
    EXPECT_EQ(GetDeviceIDFromReply(tooLong.data(), out, tooLong.size(), sizeof(out)), 0u);
    // Checked once after all three refusals, so none of them may have touched the buffer.
    EXPECT_EQ(out[0], 'k') << "a refused reply leaves the output alone";
}

// ---- The job-name record in a job's header ----

Bytes remote(const Bytes& records) {
    // Puts the records between the remote start and end commands, the only place where a job-name
    // record counts.
    return cat(cat(Bytes(std::begin(CMD_START_REMOTE), std::end(CMD_START_REMOTE)), records),
               Bytes(std::begin(CMD_END_REMOTE), std::end(CMD_END_REMOTE)));
}

TEST(JobNameRecord, FoundAmongTheHeadersRemoteRecords) {
    auto cmd = commands();
    uint8_t record[64];
    const size_t n = cmd->AddSetJobName(record, sizeof(record), "Chart001");
    // The header has other bytes on each side: a zero and an init before the remote section, a JS
    // record ahead of the name, and the graphics-mode command after it. The search has to step
    // over JS by its length to reach the name.
    const Bytes job = cat(cat({0x00, 0x1B, 0x40},
                              remote(cat({'J', 'S', 4, 0, 0, 0, 0, 0}, Bytes(record, record + n)))),
                          {0x1B, 0x28, 0x47, 0x01, 0x00, 0x01, 0xAA});
    EXPECT_EQ(FindJobNameRecord(job), "Chart001");
}

TEST(JobNameRecord, RefusedWhenItsLengthIsBelowSixOrRunsPastTheBytes) {
    // Length 4: no room for the six parameter bytes.
    EXPECT_EQ(FindJobNameRecord(remote({'J', 'H', 0x04, 0x00, 0, 2, 0, 0})), std::nullopt);
    // Length 0x40 with only a few bytes behind it.
    const Bytes cut = cat(Bytes(std::begin(CMD_START_REMOTE), std::end(CMD_START_REMOTE)),
                          {'J', 'H', 0x40, 0x00, 0, 2, 0, 0, 0, 0, 'a', 'b'});
    // The record claims 0x40, that is 64 bytes, but eight follow.
    EXPECT_EQ(FindJobNameRecord(cut), std::nullopt);
}

TEST(JobNameRecord, ImageDataAndBytesOutsideRecordsAreNeverSearched) {
    // "JH" behind the graphics-mode command belongs to the image data.
    const Bytes afterGraphics =
        cat(cat(remote({'J', 'S', 4, 0, 0, 0, 0, 0}), {0x1B, 0x28, 0x47, 0x01, 0x00, 0x01}),
            remote(cat({'J', 'H', 0x08, 0x00, 0, 2, 0, 0, 0, 0}, text("xy"))));
    // The second remote section is well formed and would give "xy" on its own. The search must
    // already have ended at the graphics-mode command.
    EXPECT_EQ(FindJobNameRecord(afterGraphics), std::nullopt);
    // Inside a record's parameters "JH" is data too.
    const Bytes inside = remote(
        cat({'X', 'X', 0x0C, 0x00}, cat({'J', 'H', 0x08, 0x00, 0, 2, 0, 0, 0, 0}, text("xy"))));
    // The XX record's length 0x0C is 12: four bytes of JH head, six parameter bytes and the two
    // letters. Stepping over it by length therefore also steps over the JH inside.
    EXPECT_EQ(FindJobNameRecord(inside), std::nullopt);
}

} // namespace
} // namespace hl::engine
