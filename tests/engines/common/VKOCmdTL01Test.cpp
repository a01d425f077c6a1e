/*
 * Runs the command transport against a simulated printer and compares the bytes that arrive as a
 * job. Most of the job tests follow one order: open, call the operation, close, then read the job
 * from the simulator. The builders and fixed answers are tested without opening a connection. At
 * the end, the pattern file reader is tested alone, for its path limit and for handing over its
 * data.
 */
#include "engines/common/VKOCmdTL01.h"

#include "EngineTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace hl::engine {
namespace {

using Bytes = std::vector<uint8_t>;
using test::SimPrinter;

// Counts the places where needle occurs and demands exactly that many. The search moves on by one
// byte after a hit, so overlapping occurrences count too. False therefore means a different count,
// which can be too many as well as none.
bool contains(const Bytes& haystack, const Bytes& needle, size_t times = 1) {
    size_t found = 0;
    for (auto it = haystack.begin();
         (it = std::search(it, haystack.end(), needle.begin(), needle.end())) != haystack.end();
         ++it) {
        ++found;
    }
    return found == times;
}

TEST(VKOCmdTL01, PaperSetUpRecords) {
    SimPrinter p;
    auto t = test::MakeTransport<CVKOCmdTL01>(p.address());
    ASSERT_EQ(t->Open(), kVKOSuccess);
    EXPECT_EQ(t->AutoNozzleSetPaper(1), kVKOSuccess);
    t->Close();
    const Bytes job = p.job(0);
    EXPECT_TRUE(std::equal(std::begin(CMD_PRN_HEADER), std::end(CMD_PRN_HEADER), job.begin()));
    // Records in this form carry two letters, a 16-bit length with the low byte first, and then
    // the data: 04 00 announces the four bytes 00 01 00 01.
    EXPECT_TRUE(contains(job, {'M', 'I', 0x04, 0x00, 0x00, 0x01, 0x00, 0x01}));
    // This record must occur twice, so one missing or one extra copy fails the test.
    EXPECT_TRUE(contains(job, {'P', 'P', 0x03, 0x00, 0x00, 0x01, 0xFF}, 2));
    EXPECT_TRUE(contains(job, {0x1B, 0x28, 0x47, 0x01, 0x00, 0x01}));
}

TEST(VKOCmdTL01, BuilderLengths) {
    auto t = test::MakeTransport<CVKOCmdTL01>("sim:");
    uint8_t b[64];
    EXPECT_EQ(t->AddPrnHeader(b, sizeof(b)), 27u);
    // The header needs 27 bytes. With one byte less, the builder reports 0 instead of a partial
    // length.
    EXPECT_EQ(t->AddPrnHeader(b, 26), 0u);
    EXPECT_EQ(t->AddInkMarkSensorCheck(b, sizeof(b)), 9u);
    EXPECT_EQ(t->AddLF3(b, sizeof(b)), 3u);
    EXPECT_EQ(Bytes(b, b + 3), (Bytes{0x1B, 0x33, 0x52}));
    ASSERT_EQ(t->AddHeadCleaning(b, sizeof(b), 4), 11u);
    // The length 06 00 counts the six bytes after it, so the whole command is 5 + 6 = 11 bytes.
    // The last byte is the argument 4.
    EXPECT_EQ(Bytes(b, b + 11), (Bytes{0x1B, 0x7C, 0x00, 0x06, 0x00, 0x34, 0x12, 'H', 'C', 1, 4}));
}

class ColorNozzleCheck : public testing::Test {
protected:
    void SetUp() override {
        pattern = dir / "Pattern.prn";
        // A run of 3000 equal bytes is easy to find again in the job and unlikely to be mistaken
        // for the records around it.
        test::WriteFileBytes(pattern, Bytes(3000, 0xA5));
    }
    test::ScratchDir dir;
    std::filesystem::path pattern;
};

TEST_F(ColorNozzleCheck, PatternBetweenTheCheckRecords) {
    // The closing record carries the kind plus 4: kind 1 gives 5 and kind 2 gives 6.
    for (const auto& [kind, readArgument] : {std::pair{1, 5}, std::pair{2, 6}}) {
        SimPrinter p;
        auto t = test::MakeTransport<CVKOCmdTL01>(p.address());
        ASSERT_EQ(t->Open(), kVKOSuccess);
        EXPECT_EQ(t->ColorNozzleCheck(static_cast<uint8_t>(kind), pattern.c_str()), kVKOSuccess);
        t->Close();
        const Bytes job = p.job(0);
        const Bytes before{'N', 'C', 2, 0, 0, 0};
        const Bytes after{'N', 'C', 2, 0, 0, static_cast<uint8_t>(readArgument)};
        // The position of the pattern splits the job in two. Looking for the opening record only
        // before it and the closing record only from it onward proves the order as well as the
        // presence.
        const auto patternAt = std::search_n(job.begin(), job.end(), 3000, uint8_t{0xA5});
        ASSERT_NE(patternAt, job.end());
        EXPECT_TRUE(contains(Bytes(job.begin(), patternAt), before));
        EXPECT_TRUE(contains(Bytes(patternAt, job.end()), after));
        EXPECT_EQ(p.printer.commands().back(), "JE 00");
    }
}

TEST_F(ColorNozzleCheck, UnknownKindSendsNothing) {
    SimPrinter p;
    auto t = test::MakeTransport<CVKOCmdTL01>(p.address());
    ASSERT_EQ(t->Open(), kVKOSuccess);
    // The kind is checked before the first byte goes out, which is why the job stays empty.
    EXPECT_EQ(t->ColorNozzleCheck(3, pattern.c_str()), kVKOGeneral);
    t->Close();
    EXPECT_TRUE(p.job(0).empty());
}

TEST_F(ColorNozzleCheck, MissingPatternFileAfterTheOpeningRecords) {
    SimPrinter p;
    auto t = test::MakeTransport<CVKOCmdTL01>(p.address());
    ASSERT_EQ(t->Open(), kVKOSuccess);
    // The pattern is read after the opening records have been sent. The job therefore holds the
    // job start and the first check record, but no job end record.
    EXPECT_EQ(t->ColorNozzleCheck(1, (dir / "missing.prn").c_str()), kEnginePatternUnreadable);
    t->Close();
    const Bytes job = p.job(0);
    EXPECT_TRUE(contains(job, Bytes(std::begin(CMD_JOBSTART), std::end(CMD_JOBSTART))));
    EXPECT_TRUE(contains(job, {'N', 'C', 2, 0, 0, 0}));
    EXPECT_FALSE(contains(job, {'J', 'E', 1, 0, 0}));
}

TEST(VKOCmdTL01, AnswersWithoutAsking) {
    auto t = test::MakeTransport<CVKOCmdTL01>("sim:name=tl01");
    int32_t gap = 0;
    // Starting at 9 shows that the call really writes the 0 expected below.
    int32_t paper = 9;
    EXPECT_EQ(t->GetPlatenGap(gap), kVKOSuccess);
    EXPECT_EQ(gap, 1);
    EXPECT_EQ(t->GetUserPaperSetting(paper), kVKOSuccess);
    EXPECT_EQ(paper, 0);
    EXPECT_EQ(t->AutoCleaning(0, 0, 0, 0), kVKOSuccess);
    // With 0 as the first argument the call succeeds without a connection; with 1 it needs the
    // printer's status first.
    EXPECT_EQ(t->AutoCleaning(1, 0, 0, 0), kVKOGeneral) << "no connection for the status";
    uint8_t a = 9;
    uint8_t b = 9;
    EXPECT_EQ(CVKOCmdTL01::GetNCParam(2, &a, &b), kVKOSuccess);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 6);
    EXPECT_EQ(CVKOCmdTL01::GetNCParam(3, &a, &b), kVKOGeneral);
    // A null output pointer is refused even for a valid kind.
    EXPECT_EQ(CVKOCmdTL01::GetNCParam(1, nullptr, &b), kVKOGeneral);
    t->SetPrnFolder("/patterns");
    EXPECT_STREQ(t->prnFolder(), "/patterns");
    // The folder set just before is lost too: a path that is too long leaves an empty folder, not
    // the previous one.
    t->SetPrnFolder(std::string(3000, 'x').c_str());
    EXPECT_STREQ(t->prnFolder(), "") << "a folder that does not fit is not cut";
}

TEST(VKOCmdTL01, D4ResetWithoutTheChannelSendsNothing) {
    SimPrinter p;
    auto t = test::MakeTransport<CVKOCmdTL01>(p.address());
    ASSERT_EQ(t->Open(), kVKOSuccess);
    // A missing channel is not an error for the caller. The reset reports success and the job
    // stays empty.
    EXPECT_EQ(t->D4Reset(), kVKOSuccess);
    t->Close();
    EXPECT_TRUE(p.job(0).empty());
}

TEST(CPrnFile, PathAndReading) {
    CPrnFile file;
    // 255 characters are the longest path accepted. One more returns 3 and leaves the path empty.
    EXPECT_EQ(file.SetPrnPath(std::string(256, 'p').c_str()), 3);
    EXPECT_STREQ(file.path(), "");
    EXPECT_EQ(file.SetPrnPath(std::string(255, 'p').c_str()), 0);
    EXPECT_EQ(file.ReadPrnFile(), 2);
    test::ScratchDir dir;
    test::WriteFileBytes(dir / "p.prn", Bytes{1, 2, 3});
    CPrnFile real((dir / "p.prn").c_str());
    ASSERT_EQ(real.ReadPrnFile(), 0);
    EXPECT_EQ(real.size(), 3u);
    // TakeData moves the contents out, so size and data have to be read before it; afterwards
    // GetData returns null.
    EXPECT_EQ(real.TakeData(), (Bytes{1, 2, 3}));
    EXPECT_EQ(real.GetData(), nullptr) << "handed over";
    EXPECT_EQ(real.SetPrnPath(nullptr), 0);
    EXPECT_STREQ(real.path(), "");
}

} // namespace
} // namespace hl::engine
