/*
 * Checks, byte for byte, the header and footer that CCreatePrnFile writes around a job's raster,
 * and the codes it answers when it cannot write them. Expected vectors are byte lists and texts
 * joined by Cat; Header and PatternRecords take as parameters the bytes that vary with the job.
 * The golden tests fill a record, open a job file in a scratch folder, hand its descriptor to the
 * writer and read the file back by path. They give the writer FixedTime as its clock, so the time
 * records are the same on every run.
 */
#include "frontend-b/job/CCreatePrnFile.h"

#include "FrontendBTestSupport.h"
#include "JobRequestSupport.h"
#include "foundation/SafeFiles.h"
#include "support/TestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace hl::genB {
namespace {

using Bytes = std::vector<uint8_t>;
using test::Record;

// Golden vectors are written piece by piece: byte lists and ASCII texts.
struct Piece {
    // Takes int so that plain literals need no casts; each value keeps its low eight bits. A
    // braced list prefers this constructor, so {0x00} is one zero byte and not a null text
    // pointer.
    Piece(std::initializer_list<int> b) {
        for (int v : b) {
            bytes.push_back(static_cast<uint8_t>(v));
        }
    }
    // The text ends at its first zero byte, so zero bytes in the vectors have to be given as
    // lists.
    Piece(const char* text) : Piece(std::string_view(text)) {}
    Piece(std::string_view text) : bytes(text.begin(), text.end()) {}
    // Turns a finished vector back into a Piece, which is what lets Cat calls nest.
    Piece(const Bytes& b) : bytes(b) {}
    Bytes bytes;
};

// Joins the pieces in the order given. It computes no lengths: a vector whose text changes needs
// its length bytes changed by hand.
Bytes Cat(std::initializer_list<Piece> pieces) {
    Bytes out;
    for (const Piece& p : pieces) {
        out.insert(out.end(), p.bytes.begin(), p.bytes.end());
    }
    return out;
}

// 2024-03-05 06:07:08. The six numbers all differ, so two swapped fields would show in the time
// record. tm_year counts from 1900 and tm_mon from 0.
std::tm FixedTime() {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2; // March
    t.tm_mday = 5;
    t.tm_hour = 6;
    t.tm_min = 7;
    t.tm_sec = 8;
    return t;
}

const Piece kNull{0x00, 0x00, 0x00};
const Bytes kEE = Cat({{0x1B, 0x01}, "@KVQ 1284.4", {0x0A}, "@KVQ     ", {0x0A}});
const Piece kInit{0x1B, 0x40};
// The bytes after 0x52 are a length, low byte first: 8 covers one zero byte and the seven
// characters of REMOTE1. kClosing copies this vector while the globals are initialised in order of
// definition, so it has to stay above kClosing.
const Bytes kRemoteStart = Cat({{0x1B, 0x28, 0x52, 0x08, 0x00, 0x00}, "REMOTE1"});
const Piece kRemoteEnd{0x1B, 0x00, 0x00, 0x00};
// The length 8 is low byte first, but the year is high byte first: 0x07, 0xE8 is 2024. The month
// is written counting from 1, so tm_mon 2 becomes 3.
const Bytes kTime = Cat({"TI", {0x08, 0x00, 0x00, 0x07, 0xE8, 0x03, 0x05, 0x06, 0x07, 0x08}});
const Bytes kSN = Cat({"SN", {0x01, 0x00, 0x00}});

// jsLow and jhLow are the low length bytes of the two records that carry the resolution text, so
// they grow with it. For "1440x720" JS counts 3 zero bytes, 16 characters of product text, 8 of
// resolution and a closing zero, 28 = 0x1C; JH counts 6 bytes, 16 and 8, 30 = 0x1E. pathBytes
// needs two entries and pageu three, since they are read by index.
Bytes Header(std::string_view res, uint8_t jsLow, uint8_t jhLow, uint8_t media, Bytes pathBytes,
             uint8_t e, uint8_t b, Bytes pageu, uint8_t u) {
    return Cat(
        {kNull,
         kEE,
         kInit,
         kInit,
         kRemoteStart,
         kTime,
         Cat({"JS", {jsLow, 0x00, 0x00, 0x00, 0x00}, "MIRAL HueLedger ", res, {0x00}}),
         Cat({"JH", {jhLow, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00}, "MIRAL HueLedger ", res}),
         kSN,
         kRemoteEnd,
         kNull,
         kEE,
         kInit,
         kInit,
         kRemoteStart,
         Cat({"PM", {0x02, 0x00, 0x00, 0x00}}),
         kTime,
         Cat({"DP", {0x02, 0x00, 0x00, 0x00}}),
         Cat({"IR", {0x02, 0x00, 0x00, 0x03}}),
         kSN,
         Cat({"MI", {0x04, 0x00, 0x00, 0x01, media, 0x00}}),
         Cat({"US", {0x03, 0x00, 0x00, 0x00, b}}),
         Cat({"US", {0x03, 0x00, 0x00, 0x01, 0x00}}),
         Cat({"US", {0x03, 0x00, 0x00, 0x02, 0x01}}),
         Cat({"DR", {0x04, 0x00, 0x00, 0x00, 0x00, 0x00}}),
         Cat({"EX", {0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, e}}),
         Cat({"FP", {0x03, 0x00, 0x00, 0x00, 0x00}}),
         Cat({"PP", {0x03, 0x00, 0x00}, {pathBytes[0], pathBytes[1]}}),
         kRemoteEnd,
         {0x1B, 0x28, 0x47, 0x01, 0x00, 0x01},
         Cat({{0x1B, 0x28, 0x55, 0x05, 0x00}, {pageu[0], pageu[1], pageu[2]}, {0x40, 0x0B}}),
         {0x1B, 0x55, u},
         {0x1B, 0x28, 0x69, 0x01, 0x00, 0x00},
         {0x1B, 0x19, 0x31},
         {0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x12},
         {0x1B, 0x28, 0x4B, 0x02, 0x00, 0x00, 0x02}});
}

// The job file of the record opened as the job driver holds it: written from its offset on,
// `append` after what it holds, else new and empty.
hl::UniqueFd OpenJob(const HTMW_INFO_EX& info, bool append) {
    // O_EXCL makes the open fail if the job file is already there, so a header test cannot read
    // leftovers. Appending does not create the file: the caller has to write it first.
    const int mode = append ? O_APPEND : O_CREAT | O_EXCL;
    return hl::UniqueFd(::open(info.prn_path, O_WRONLY | O_CLOEXEC | mode, 0600));
}

// Header bytes of a written job (the writer runs on a real file).
Bytes WrittenHeader(const HTMW_INFO_EX& info) {
    CCreatePrnFile writer(kQM04Model, &FixedTime);
    const hl::UniqueFd job = OpenJob(info, false);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns
    // bytes. The file is read while the descriptor is still open, so the header has to have
    // reached it when the call returns.
    EXPECT_EQ(pd::ToJobResult(writer.SetPrnFileHedder(test::Request(info), job.get())), 0);
    return hl::test::ReadFileBytes(info.prn_path);
}

TEST(CCreatePrnFileGoldenTest, HeaderAt1440x720) {
    hl::test::ScratchDir dir;
    HTMW_INFO_EX info = Record("/charts/a.tif", (dir / "job.prn").string());
    // The pageu bytes are steps of 1/2880, the 0x40, 0x0B (0x0B40) that follows them: 2880 / 720 =
    // 4 twice for the vertical resolution, then 2880 / 1440 = 2 for the horizontal one.
    const Bytes expected =
        Header("1440x720", 0x1C, 0x1E, 38, {0x03, 0x01}, 1, 0, {0x04, 0x04, 0x02}, 1);
    EXPECT_EQ(WrittenHeader(info), expected);
}

TEST(CCreatePrnFileGoldenTest, HeaderAt2880x1440OnRollWithNozzleCheckAndBidirectional) {
    hl::test::ScratchDir dir;
    HTMW_INFO_EX info = Record("/charts/a.tif", (dir / "job.prn").string());
    info.h_res = 2880;
    info.v_res = 1440;
    info.media = 0x10C; // only the low byte goes to the media record
    info.p_path = 3;
    info.bi_d = 1;
    info.extension_param = kHTMWNozzleCheck;
    // "2880x1440" is one character longer than "1440x720", which raises both lengths by one. The
    // steps become 2880 / 1440 = 2 twice and 2880 / 2880 = 1, and paper path 3 is written low byte
    // first as 0x03, 0x00.
    const Bytes expected =
        Header("2880x1440", 0x1D, 0x1F, 0x0C, {0x03, 0x00}, 0, 2, {0x02, 0x02, 0x01}, 0);
    EXPECT_EQ(WrittenHeader(info), expected);
}

// No job file, one that takes no byte (a full volume) and a resolution that would divide by
// zero.
TEST(CCreatePrnFileTest, HeaderRefusesWhatItCannotWrite) {
    hl::test::ScratchDir dir;
    CCreatePrnFile writer(kQM04Model, &FixedTime);
    HTMW_INFO_EX info = Record("/charts/a.tif", (dir / "job.prn").string());
    EXPECT_EQ(pd::ToJobResult(writer.SetPrnFileHedder(test::Request(info), -1)), -3);
    // /dev/full opens normally and fails every write with "no space left", which gives a full
    // volume without filling one.
    const hl::UniqueFd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(full.valid());
    EXPECT_EQ(pd::ToJobResult(writer.SetPrnFileHedder(test::Request(info), full.get())), -6);
    // This creates job.prn, so the empty read at the end means that the zero resolution was
    // refused before the first byte was written.
    const hl::UniqueFd job = OpenJob(info, false);
    info.v_res = 0;
    EXPECT_EQ(pd::ToJobResult(writer.SetPrnFileHedder(test::Request(info), job.get())), -11);
    EXPECT_TRUE(hl::test::ReadFileBytes(dir / "job.prn").empty());
}

// Two remote blocks, each closed by its own end sequence. JE comes last, so a complete job ends in
// its five bytes and the four of the end sequence.
const Bytes kClosing = Cat({{0x1B, 0x40},
                            kRemoteStart,
                            Cat({"IR", {0x02, 0x00, 0x00, 0x02}}),
                            Cat({"LD", {0x00, 0x00}}),
                            {0x1B, 0x00, 0x00, 0x00},
                            {0x1B, 0x40},
                            kRemoteStart,
                            Cat({"LD", {0x00, 0x00}}),
                            Cat({"JE", {0x01, 0x00, 0x00}}),
                            {0x1B, 0x00, 0x00, 0x00}});

// Both values are low byte first. The first pair goes into three records and is 10 more than the
// second, which goes into the last one: 0x05AA = 1450 beside 0x05A0 = 1440.
Bytes PatternRecords(uint8_t lo10, uint8_t hi10, uint8_t lo, uint8_t hi) {
    return Cat({{0x1B, 0x28, 0x63, 0x08, 0x00, 0, 0, 0, 0, lo10, hi10, 0, 0},
                {0x1B, 0x28, 0x43, 0x04, 0x00, lo10, hi10, 0, 0},
                {0x1B, 0x28, 0x53, 0x08, 0x00, 0, 0, 0, 0, lo10, hi10, 0, 0},
                {0x1B, 0x28, 0x76, 0x04, 0x00, lo, hi, 0, 0}});
}

// One combination of option flags, paper path and vertical resolution, with the bytes that have to
// follow what the job file already holds.
struct FooterCase {
    const char* name;
    uint32_t flags, pPath, vRes;
    Bytes expected; // the pattern file holds "PAT\r\x0c" and keeps "PAT\r"
};

class CCreatePrnFileFooterGolden : public ::testing::TestWithParam<FooterCase> {};

TEST_P(CCreatePrnFileFooterGolden, FooterBytes) {
    const FooterCase& c = GetParam();
    hl::test::ScratchDir dir;
    hl::test::WriteFileText(dir / kNozzlePatternName, "PAT\r\x0c");
    HTMW_INFO_EX info = Record("/charts/a.tif", (dir / "job.prn").string());
    info.extension_param = c.flags;
    info.p_path = c.pPath;
    info.v_res = c.vRes;
    // Stands in for a header and raster. Finding it unchanged in front of the footer shows that
    // the footer is added after it and overwrites nothing.
    hl::test::WriteFileText(dir / "job.prn", "HEAD");
    CCreatePrnFile writer(kQM04Model, &FixedTime);
    const hl::UniqueFd job = OpenJob(info, true);
    ASSERT_EQ(pd::ToJobResult(
                  writer.SetPrnFileFotter(test::Request(info), dir.path().c_str(), job.get())),
              0);
    const Bytes written = hl::test::ReadFileBytes(dir / "job.prn");
    EXPECT_EQ(written, Cat({"HEAD", c.expected}));
}

// The pattern without its final form feed. The 0x0C after it in the expected vectors is the
// footer's own; keeping both would put two in a row.
const Bytes kPat = Cat({"PAT", {0x0D}});

// Flag 0x1 adds the pattern records and the pattern, flag 0x2 takes out the form feed. On path 259
// the move is the vertical resolution, 1440. On path 3 it is 0 at 360 dpi and 0x0294 = 660 at 720
// dpi, with 10 and 670 in the page records.
INSTANTIATE_TEST_SUITE_P(
    Flags, CCreatePrnFileFooterGolden,
    ::testing::Values(
        FooterCase{"Plain", 0x0, 259, 720, Cat({{0x0C}, kClosing})},
        FooterCase{"NozzleOnPath259At1440", 0x1, 259, 1440,
                   Cat({PatternRecords(0xAA, 0x05, 0xA0, 0x05), kPat, {0x0C}, kClosing})},
        FooterCase{"NozzleAt360OnRoll", 0x1, 3, 360,
                   Cat({PatternRecords(10, 0, 0, 0), kPat, {0x0C}, kClosing})},
        FooterCase{"NozzleAt720ModelHeight", 0x1, 3, 720,
                   Cat({PatternRecords(0x9E, 0x02, 0x94, 0x02), kPat, {0x0C}, kClosing})},
        FooterCase{"NoFormFeed", 0x2, 259, 720, kClosing}),
    [](const auto& info) { return std::string(info.param.name); });

// QM05's pattern is shorter than QM04's: at 720 dpi the page records give 650 and the move 640,
// at 1440 dpi 1310 and 1300; on paper path 259 both models move by the vertical resolution.
TEST(CCreatePrnFileTest, QM05FooterUsesItsPatternHeights) {
    struct Case {
        uint32_t pPath, vRes;
        Bytes records;
    };
    // Low byte first, 0x8A, 0x02 is 650 and 0x80, 0x02 is 640; 0x1E, 0x05 is 1310 and 0x14, 0x05
    // is 1300. Path 259 gives 730 and 720.
    for (const Case& c : {Case{3, 720, PatternRecords(0x8A, 0x02, 0x80, 0x02)},
                          Case{3, 1440, PatternRecords(0x1E, 0x05, 0x14, 0x05)},
                          Case{259, 720, PatternRecords(0xDA, 0x02, 0xD0, 0x02)}}) {
        hl::test::ScratchDir dir;
        hl::test::WriteFileText(dir / kNozzlePatternName, "PAT\r\x0c");
        HTMW_INFO_EX info = Record("/charts/a.tif", (dir / "job.prn").string());
        info.extension_param = 0x1;
        info.p_path = c.pPath;
        info.v_res = c.vRes;
        // The job starts empty, so the whole file is compared with the footer alone.
        hl::test::WriteFileText(dir / "job.prn", "");
        CCreatePrnFile writer(kQM05Model, &FixedTime);
        const hl::UniqueFd job = OpenJob(info, true);
        ASSERT_EQ(writer.SetPrnFileFotter(test::Request(info), dir.path().c_str(), job.get()),
                  pd::kPdOk);
        EXPECT_EQ(hl::test::ReadFileBytes(dir / "job.prn"),
                  Cat({c.records, kPat, {0x0C}, kClosing}))
            << c.pPath << " " << c.vRes;
    }
}

TEST(CCreatePrnFileTest, NozzlePatternEndsAfterTheCrOfItsLastCrFf) {
    struct Case {
        std::string file;
        std::size_t kept;
    };
    // Literals are split after \x0c because a hex escape takes every hex digit that follows:
    // "\x0cCD" would be read as one character.
    const Case cases[] = {
        {"no pair at all", 14}, // sent whole
        {"AB\r\x0c"
         "CD\r\x0c",
         7}, // the last FF and nothing else dropped
        {"AB\r\x0c"
         "\r\x0c",
         5}, // CR FF CR FF loses only the last FF
        {"AB\r\x0c"
         "tail",
         3}, // what follows the last pair goes too
        {"\r", 1},
        {"", 0},
    };
    for (const Case& c : cases) {
        const Bytes bytes(c.file.begin(), c.file.end());
        EXPECT_EQ(CCreatePrnFile::PatternLength(bytes), c.kept) << c.file;
    }
}

TEST(CCreatePrnFileTest, FooterWithMissingPatternWritesNothing) {
    hl::test::ScratchDir dir;
    HTMW_INFO_EX info = Record("/charts/a.tif", (dir / "job.prn").string());
    info.extension_param = kHTMWNozzleCheck;
    hl::test::WriteFileText(dir / "job.prn", "HEAD");
    CCreatePrnFile writer;
    const hl::UniqueFd job = OpenJob(info, true);
    EXPECT_EQ(pd::ToJobResult(
                  writer.SetPrnFileFotter(test::Request(info), dir.path().c_str(), job.get())),
              -12);
    // The job still holds just its earlier bytes, so the pattern has to be read before any part of
    // the footer is written.
    EXPECT_EQ(hl::test::ReadFileBytes(dir / "job.prn"), Cat({"HEAD"}));
    const uint8_t* data = nullptr;
    std::size_t length = 0;
    EXPECT_EQ(pd::ToJobResult(writer.GetNozzlePtrnData(nullptr, &length, dir.path().c_str())), -11);
    EXPECT_EQ(pd::ToJobResult(writer.GetNozzlePtrnData(&data, &length, nullptr)), -11);
    // No job file, and one that takes no byte.
    info.extension_param = 0;
    // The nozzle check is switched off first. With it on, the absent pattern file could answer -12
    // and hide the codes for the descriptor.
    EXPECT_EQ(pd::ToJobResult(writer.SetPrnFileFotter(test::Request(info), dir.path().c_str(), -1)),
              -3);
    const hl::UniqueFd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(full.valid());
    EXPECT_EQ(pd::ToJobResult(
                  writer.SetPrnFileFotter(test::Request(info), dir.path().c_str(), full.get())),
              -6);
}

} // namespace
} // namespace hl::genB
