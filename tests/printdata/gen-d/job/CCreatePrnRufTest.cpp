// The generation-D writer's records, byte by byte as the command templates give them, and its
// raster start against the raster command generator over an authored microweave set.
#include "gen-d/job/CCreatePrnRuf.h"

#include "GenDJobFixture.h"
#include "jobdecode/JobDecoder.h"
#include "foundation/ByteOrder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

using namespace hl::genD;
namespace genB = hl::genB;
namespace pd = hl::pd;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Taking int rather than uint8_t lets one list mix hex values, character literals and run-time
// values such as Words' letter, which a uint8_t list would refuse as narrowing. The cast keeps the
// low 8 bits, so a value above 255 wraps silently.
Bytes B(std::initializer_list<int> v) {
    Bytes b;
    for (int x : v) {
        b.push_back(uint8_t(x));
    }
    return b;
}
// A literal passed here ends at its first NUL, so zero bytes have to come from B and be joined
// with Cat.
Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) {
        b.insert(b.end(), p.begin(), p.end());
    }
    return b;
}
// Where `needle` first stands in `hay`, if anywhere.
std::optional<size_t> Find(const Bytes& hay, const Bytes& needle) {
    const auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end());
    return it == hay.end() ? std::nullopt : std::optional<size_t>(size_t(it - hay.begin()));
}
// The u32 words after the first ESC ( letter command.
std::vector<uint32_t> Words(const Bytes& b, char letter) {
    // The match is case-sensitive, and tests rely on it: C carries the page length while c carries
    // the top and bottom margins.
    const auto at = Find(b, B({0x1B, 0x28, letter}));
    // EXPECT rather than ASSERT, because the ASSERT macros need a function returning void. The
    // check after it therefore has to return before the position is read.
    EXPECT_TRUE(at.has_value()) << letter;
    if (!at) {
        return {};
    }
    // The layout is ESC, (, letter, low length byte, high length byte, data. Just the low byte is
    // read, which is enough for payloads under 256 bytes; the data starts 5 bytes after the ESC.
    const size_t n = b[*at + 3];
    std::vector<uint32_t> w;
    // A length of 8 gives two words, at i = 0 and 4. A tail shorter than four bytes is dropped
    // instead of being read past the payload.
    for (size_t i = 0; i + 4 <= n; i += 4) {
        w.push_back(hl::LoadLE32(&b[*at + 5 + i]));
    }
    return w;
}

// The inputs of a CCreatePrnRuf, in a scratch directory of their own. Tests change request and
// model before calling make, which uses them as they stand at that call. The print mode is looked
// up once, in the constructor, so the resolution has to be given there and not set in request
// afterwards.
struct Writer {
    hl::test::ScratchDir dir{"hl-gendruf"};
    hl::test::ScopedEnv env;
    hl::ManualClock clock{hl::genD::test::FixedMoment()};
    hl::road::JobRequest request;
    PRINT_MODE mode{};
    RufModel model = kRufQM15;

    Writer(uint32_t h = 1440, uint32_t v = 720) {
        // Pins the zone so that the fixed clock reads 15:09:26 on each machine; the expected TI
        // record holds that local time.
        env.Set("TZ", "UTC");
        request.job = dir / "Job.prn";
        request.hRes = h;
        request.vRes = v;
        request.media = 11;
        request.paperPath = hl::road::PaperPath::Roll;
        GetPrintMode({11, 0, h, v, 0}, mode);
        hl::genD::test::WriteMicroweaveSet(dir / "Res");
    }
    // Builds a new writer on each call. With no argument it writes to the request's job path; the
    // full-device test passes another path.
    CCreatePrnRuf make(fs::path file = {}) {
        return CCreatePrnRuf(request, file.empty() ? request.job : file, 1, mode, dir / "Res",
                             clock, model);
    }
};

// The length 8 counts the zero byte after it and the seven letters of REMOTE1.
const Bytes kRemoteStart = Cat({B({0x1B, 0x28, 0x52, 0x08, 0x00, 0x00}), Text("REMOTE1")});
const Bytes kRemoteEnd = B({0x1B, 0, 0, 0});
// Has to be defined before kPreamble, which copies it: these constants are initialised at run time
// in the order they stand.
const Bytes kInit = B({0x1B, 0x40});
const Bytes kPreamble = Cat({B({0, 0, 0, 0x1B, 0x01}), Text("@KVQ 1284.4\n@KVQ     \n"), kInit});
// 2026-03-14 15:09:26: 07 EA, 3, 14, 15, 9, 26.
const Bytes kTi = Cat({Text("TI"), B({8, 0, 0, 0x07, 0xEA, 3, 14, 15, 9, 26})});

// The job file's start as the header writes it at 1440 x 1440 with media 11 on the roll: the
// preamble, the first remote block (TI of the fixed clock, JS of length 29 and JH of 31 for the
// nine characters of "1440x1440"), the preamble again and the second block.
TEST(CCreatePrnRufTest, HeaderBytes) {
    Writer w(1440, 1440);
    CCreatePrnRuf prn = w.make();
    ASSERT_EQ(prn.WriteHeader(), kPdOk);
    // The length leaves out the two-letter name and the two length bytes. JS is 3 + 25 text bytes
    // + 1 closing zero = 29, so 33 in all; JH is 6 + 25 = 31, so 35 in all, with no closing zero.
    const Bytes js = Cat({Text("JS"), B({29, 0, 0, 0, 0}), Text("MIRAL HueLedger 1440x1440"), B({0})});
    const Bytes jh = Cat({Text("JH"), B({31, 0, 0, 2, 0, 0, 0, 0}), Text("MIRAL HueLedger 1440x1440")});
    // Checks the hand-built expectation itself, so that a miscounted text shows up here and not as
    // a mismatch of the whole file.
    ASSERT_EQ(js.size(), 33u);
    ASSERT_EQ(jh.size(), 35u);
    // The preamble already ends in ESC @, so with kInit after it that command stands twice in a
    // row before each remote block.
    const Bytes want = Cat({kPreamble, kInit, kRemoteStart, kTi, js, jh, kRemoteEnd, kPreamble,
                            kInit, kRemoteStart, Text("PM"), B({2, 0, 0, 0}), kTi, Text("DP"),
                            B({2, 0, 0, 0}), Text("SN"), B({1, 0, 0}), Text("MI"),
                            B({4, 0, 0, 1, 11, 0}), Text("US"), B({3, 0, 0, 0, 0}), Text("US"),
                            B({3, 0, 0, 1, 0}), Text("US"), B({3, 0, 0, 2, 1}), Text("EX"),
                            B({6, 0, 0, 0, 0, 0, 5, 0}), Text("FP"), B({3, 0, 0, 0, 0}),
                            Text("DR"), B({4, 0, 0, 0, 0, 0}), Text("PP"), B({3, 0, 0, 3, 0}),
                            kRemoteEnd});
    // The whole file is compared, so an extra or missing byte fails too. The writer is still alive
    // here, so the header must have reached the file by the time WriteHeader returns.
    EXPECT_EQ(hl::test::ReadFileBytes(w.request.job), want);
}

// The records that follow the paper path and the nozzle pattern.
TEST(CCreatePrnRufTest, PaperPathAndPatternRecords) {
    struct Case {
        hl::road::PaperPath path;
        uint32_t flags;
        Bytes us, ex, pp;
    };
    // Flag 1 turns the last US byte to 2 on the roll but leaves it 0 on the sheet path. The sheet
    // path shows instead as a 1 at the end of EX and PP.
    const Case cases[] = {
        {hl::road::PaperPath::Roll, 0, B({0, 0, 0}), B({0, 0, 0, 0, 5, 0}), B({0, 3, 0})},
        {hl::road::PaperPath::Roll, 1, B({0, 0, 2}), B({0, 0, 0, 0, 5, 0}), B({0, 3, 0})},
        {hl::road::PaperPath::Sheet, 1, B({0, 0, 0}), B({0, 0, 0, 0, 5, 1}), B({0, 3, 1})},
    };
    for (const Case& c : cases) {
        Writer w;
        w.request.paperPath = c.path;
        w.request.optionFlags = c.flags;
        Bytes header;
        ASSERT_EQ(w.make().setHeaderRMT(header), kPdOk);
        // The header has three US records. The search includes the payload's second byte, 0 here
        // and 1 or 2 in the others, so it can match just the first of them.
        EXPECT_TRUE(Find(header, Cat({Text("US"), B({3, 0}), c.us}))) << c.flags;
        EXPECT_TRUE(Find(header, Cat({Text("EX"), B({6, 0}), c.ex}))) << c.flags;
        EXPECT_TRUE(Find(header, Cat({Text("PP"), B({3, 0}), c.pp}))) << c.flags;
    }
}

// The graphics header: PAGEU's units (H = 1 at 2880), INJI, the page length, format and size.
TEST(CCreatePrnRufTest, GraphicsHeader) {
    struct Case {
        const char* what;
        uint32_t h, v;
        hl::road::PaperPath path;
        uint32_t flags;
        int16_t topOffset;
        bool bidirectional;
        Bytes pageu;
        uint8_t inji;
        uint32_t length; // for 1000 page rasters
        uint32_t top;
    };
    // The last two PAGEU bytes are 0x1680 = 5760, low byte first, and the vertical units follow
    // from it: 5760 / 720 = 8 and 5760 / 1440 = 4. The length adds two margins, 2 x 84 at 720 or 2
    // x 168 at 1440. With the pattern on the roll it instead loses the dummies 84 and 142 and
    // gains 1807, giving 2581; the sheet path keeps the margins, giving 2975.
    const Case cases[] = {
        {"1440 x 720", 1440, 720, hl::road::PaperPath::Roll, 0, 0, false,
         B({8, 8, 4, 0x80, 0x16}), 1, 1000 + 168, 84},
        {"1440 x 720, pattern", 1440, 720, hl::road::PaperPath::Roll, 1, 0, false,
         B({8, 8, 4, 0x80, 0x16}), 1, 1000 - 84 - 142 + 1807, 84},
        {"1440 x 720, sheet, pattern", 1440, 720, hl::road::PaperPath::Sheet, 1, 0, false,
         B({8, 8, 4, 0x80, 0x16}), 1, 1000 + 168 + 1807, 84},
        {"2880 x 1440", 2880, 1440, hl::road::PaperPath::Roll, 0, 0, false,
         B({4, 4, 1, 0x80, 0x16}), 1, 1000 + 336, 168},
        {"1440 x 1440, bidirectional", 1440, 1440, hl::road::PaperPath::Roll, 0, 0, true,
         B({4, 4, 4, 0x80, 0x16}), 0, 1000 + 336, 168},
        {"a top offset past the margin", 1440, 720, hl::road::PaperPath::Roll, 0, 200, false,
         B({8, 8, 4, 0x80, 0x16}), 1, 1000 + 168, 0},
    };
    for (const Case& c : cases) {
        Writer w(c.h, c.v);
        w.request.paperPath = c.path;
        w.request.optionFlags = c.flags;
        w.request.bidirectional = c.bidirectional;
        const Bytes gra = w.make().HeaderGRA(1000, 2.0f, {c.topOffset, 0});
        EXPECT_TRUE(Find(gra, Cat({B({0x1B, 0x28, 0x55, 5, 0}), c.pageu}))) << c.what;
        EXPECT_TRUE(Find(gra, B({0x1B, 0x55, c.inji}))) << c.what;
        EXPECT_EQ(Words(gra, 'C'), std::vector<uint32_t>{c.length}) << c.what;
        // The top offset moves the top margin alone, and stops at 0: 84 - 200 would be negative
        // and wrap in an unsigned word. The bottom stays at 1000 plus one margin.
        EXPECT_EQ(Words(gra, 'c'), (std::vector<uint32_t>{c.top, 1000 + (c.v == 720 ? 84u : 168u)}))
            << c.what;
        // The width of 2 is scaled by the vertical resolution even when the horizontal one
        // differs, so 2880 x 1440 gives 2880 and not 5760.
        EXPECT_EQ(Words(gra, 'S'), (std::vector<uint32_t>{2 * c.v, c.length})) << c.what;
    }
}

TEST(CCreatePrnRufTest, DummyRastersByResolution) {
    // The counts scale with the resolution: 1440 doubles those of 720 and 360 halves them.
    EXPECT_EQ(DummyRasters(720), (std::array<int32_t, 2>{420, 710}));
    EXPECT_EQ(DummyRasters(1440), (std::array<int32_t, 2>{840, 1420}));
    EXPECT_EQ(DummyRasters(360), (std::array<int32_t, 2>{210, 355}));
}

// The raster start against the generator: the dummy counts (a fifth of them with the pattern
// off the sheet path), the mode index and the page's rasters.
TEST(CCreatePrnRufTest, RasterStartCountsTheDummies) {
    struct Case {
        uint32_t flags;
        int32_t top, bottom, modeIndex;
    };
    // The pattern case takes 420 / 5 = 84 and 710 / 5 = 142.
    const Case cases[] = {{0, 420, 710, 3}, {1, 84, 142, 2}};
    for (const Case& c : cases) {
        Writer w;
        w.request.optionFlags = c.flags;
        CCreatePrnRuf prn = w.make();
        pd::HT_INFO ht{};
        ht.word[pd::kHtMaxWidth] = 40;
        ht.word[pd::kHtBitsPerDot] = 2;
        const hl::road::RasterMode mode{2, 0, 0};
        // The sizes are in inches: 40 / 1440 is 40 dots across and 10 / 720 is 10 rasters down.
        // The page total is then 10 + 420 + 710 = 1140, or 10 + 84 + 142 = 236 with the pattern.
        ASSERT_EQ(prn.PreviousRasterOutput(&ht, &mode, 40.0f / 1440, 10.0f / 720), kPdOk);
        EXPECT_EQ(prn.ReturnTopDummy(), c.top);
        EXPECT_EQ(prn.ReturnBottomDummy(), c.bottom);
        EXPECT_EQ(prn.ModeIndex(), c.modeIndex);
        EXPECT_EQ(prn.PageRasters(), 10 + c.top + c.bottom);
        EXPECT_EQ(prn.AfterRasterOutput(), kPdOk);
    }
}

// Rasters handed over without the bottom dummy rasters after them: the generator prints their
// last passes at the page end, which comes before the file is closed, so the printer gets every
// dot of them.
TEST(CCreatePrnRufTest, TheLastRastersReachTheFileBeforeItCloses) {
    Writer w;
    CCreatePrnRuf prn = w.make();
    ASSERT_EQ(prn.WriteHeader(), kPdOk);
    pd::HT_INFO ht{};
    ht.word[pd::kHtMaxWidth] = 40;
    ht.word[pd::kHtBitsPerDot] = 2;
    const hl::road::RasterMode mode{2, 0, 0};
    ASSERT_EQ(prn.PreviousRasterOutput(&ht, &mode, 40.0f / 1440, 10.0f / 720), kPdOk);
    // 40 dots of 2 bits take 10 bytes, and the line holds eight such planes one after another.
    Bytes line(8 * 10, 0);
    std::fill(line.begin(), line.begin() + 10, uint8_t(0xFF)); // plane 0: every dot of size 3
    constexpr int32_t kRasters = 10;
    for (int32_t i = 0; i < kRasters; ++i) {
        ASSERT_EQ(prn.WriteData(line.data(), line.size()), kPdOk);
    }
    ASSERT_EQ(prn.AfterRasterOutput(), kPdOk);
    const auto decoded = hl::jobdecode::DecodeJob(hl::test::ReadFileBytes(w.request.job));
    for (const auto& e : decoded.errors) {
        ADD_FAILURE() << e.offset << ": " << e.message;
    }
    const auto cyan = decoded.planes.find(0x02);
    // Fatal, since the loop below goes through the iterator.
    ASSERT_NE(cyan, decoded.planes.end());
    int32_t full = 0;
    for (const auto& [r, dots] : cyan->second.rows) {
        // A row counts when exactly 40 of its dots have size 3, so a raster with a pass still
        // unprinted is left out and the total falls below 10.
        full += std::count(dots.begin(), dots.end(), uint8_t(3)) == 40 ? 1 : 0;
    }
    EXPECT_EQ(full, kRasters);
}

// A job file on a full device: the rasters the generator sends cannot be written, and the
// raster's end says so (a truncated job is never a success).
TEST(CCreatePrnRufTest, AFailedWriteFailsTheRaster) {
    // This device opens normally but fails writes for lack of space; systems without it skip the
    // test.
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    Writer w;
    CCreatePrnRuf prn = w.make("/dev/full");
    pd::HT_INFO ht{};
    ht.word[pd::kHtMaxWidth] = 4000;
    ht.word[pd::kHtBitsPerDot] = 2;
    const hl::road::RasterMode mode{2, 0, 0};
    // Buffering decides whether the failure shows at the start, during a raster or at the end. The
    // code is carried through all three steps and the first failure ends the run, so the test
    // fixes the result but not the place.
    PdCode code = prn.PreviousRasterOutput(&ht, &mode, 4000.0f / 1440, 100.0f / 720);
    Bytes line(8 * 1000, 0x55);
    // The full page with its dummies, 1230 rasters of 8000 bytes.
    for (int32_t i = 0; code == kPdOk && i < 420 + 100 + 710; ++i) {
        code = prn.WriteData(line.data(), line.size());
    }
    if (code == kPdOk) {
        code = prn.AfterRasterOutput();
    }
    EXPECT_EQ(code, kPdFlushFailed);
}

// The nozzle pattern: its vertical length by model, resolution and paper path, then the file up
// to the CR of its last CR FF.
TEST(CCreatePrnRufTest, NozzlePatternBlock) {
    struct Case {
        const char* what;
        RufModel model;
        uint32_t v;
        hl::road::PaperPath path;
        Bytes file;
        uint32_t b;
        Bytes kept;
    };
    const Bytes crff = B({'A', 'B', 0x0D, 0x0C, 'Z'});
    // The lengths at 1440 are not twice those at 720: 1330 against 660 for QM15, 1300 against 640
    // for QM16. The last cases cover a pair at the very end, the two bytes in reverse order, which
    // is no match and keeps the whole file, and a file too short to hold a pair.
    const Case cases[] = {
        {"QM15 720", kRufQM15, 720, hl::road::PaperPath::Roll, crff, 660, B({'A', 'B', 0x0D})},
        {"QM15 1440", kRufQM15, 1440, hl::road::PaperPath::Roll, crff, 1330, B({'A', 'B', 0x0D})},
        {"QM16 720", kRufQM16, 720, hl::road::PaperPath::Roll, crff, 640, B({'A', 'B', 0x0D})},
        {"QM16 1440", kRufQM16, 1440, hl::road::PaperPath::Roll, crff, 1300, B({'A', 'B', 0x0D})},
        {"sheet", kRufQM15, 720, hl::road::PaperPath::Sheet, crff, 720, B({'A', 'B', 0x0D})},
        {"ends in CR FF", kRufQM15, 720, hl::road::PaperPath::Roll, B({'A', 0x0D, 0x0C}), 660,
         B({'A', 0x0D})},
        {"no CR FF", kRufQM15, 720, hl::road::PaperPath::Roll, B({'A', 0x0C, 0x0D}), 660,
         B({'A', 0x0C, 0x0D})},
        {"one byte", kRufQM15, 720, hl::road::PaperPath::Roll, B({0x0D}), 660, B({0x0D})},
    };
    for (const Case& c : cases) {
        Writer w(1440, c.v);
        w.model = c.model;
        w.request.paperPath = c.path;
        w.request.optionFlags = 1;
        hl::test::WriteFileBytes(w.dir / "Res" / "NozzlePattern.prn", c.file);
        Bytes block;
        ASSERT_EQ(w.make().AdjustNozzlePattern(block), kPdOk) << c.what;
        // The page is the vertical length plus 10, so 660 gives 670.
        const uint32_t page = c.b + 10;
        EXPECT_EQ(Words(block, 'c'), (std::vector<uint32_t>{0, page})) << c.what;
        EXPECT_EQ(Words(block, 'C'), std::vector<uint32_t>{page}) << c.what;
        EXPECT_EQ(Words(block, 'S'), (std::vector<uint32_t>{0, page})) << c.what;
        EXPECT_EQ(Words(block, 'v'), std::vector<uint32_t>{c.b}) << c.what;
        // Keeps the tail taken below from starting before the block does.
        ASSERT_GE(block.size(), c.kept.size());
        EXPECT_EQ(Bytes(block.end() - std::ptrdiff_t(c.kept.size()), block.end()), c.kept) << c.what;
    }
    // This Writer's Res directory has the microweave set but no pattern file. That is an error
    // while the flag asks for the pattern; with the flag off the call succeeds and leaves the
    // block empty.
    Writer w;
    w.request.optionFlags = 1;
    Bytes block;
    EXPECT_EQ(w.make().AdjustNozzlePattern(block), kPdMissingResource) << "no pattern file";
    w.request.optionFlags = 0;
    EXPECT_EQ(w.make().AdjustNozzlePattern(block), kPdOk);
    EXPECT_TRUE(block.empty());
}

TEST(CCreatePrnRufTest, GeneratorCodesAsJobCodes) {
    using hl::rcg::RcgCode;
    struct Case {
        int32_t code;
        PdCode job;
    };
    // Many entries are neighbours between which the result changes, such as 7 and 8, 22 and 23,
    // 131 and 132, 242 and 243, 343 and 344, 404 and 405, so a range boundary moved by one fails
    // here.
    const Case cases[] = {
        {0, kPdOk},           {1, kPdInvalid},         {7, kPdInvalid},   {8, kPdFailure},
        {22, kPdInvalid},     {23, kPdFailure},        {31, kPdNoMemory}, {34, kPdFailure},
        {70, kPdMissingResource}, {73, kPdFailure},    {114, kPdInvalid}, {131, kPdMissingResource},
        {132, kPdNoMemory},   {140, kPdFailure},       {243, kPdInvalid}, {242, kPdMissingResource},
        {318, kPdInvalid},    {331, kPdFlushFailed},   {343, kPdFlushFailed}, {344, kPdFailure},
        {404, kPdNoMemory},   {405, kPdFailure},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChangeIRACError(RcgCode(c.code)), c.job) << c.code;
    }
}

} // namespace
