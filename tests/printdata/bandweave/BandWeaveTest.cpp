#include "bandweave/BandWeave.h"

#include "BwTestSupport.h"
#include "support/TestSupport.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace hl::bw {
namespace {

using test::DecodeStream;
using test::FillLine;
using test::PageDot;
using test::Recorder;

using Bytes = std::vector<uint8_t>;

BwInit MakeInit(Recorder& rec, int32_t type, int32_t dotMode, int32_t hres, int32_t vres,
                int32_t planes, int32_t width) {
    BwInit a;
    a.width = width;
    a.hres = hres;
    a.vres = vres;
    a.planes = planes;
    a.dotMode = dotMode;
    a.out = rec.fn();
    a.dotSize = 1;
    a.weaveType = type;
    return a;
}

// Sends `lines` lines of PageDot values; false when a line is refused.
bool SendLines(BandWeaver& w, int32_t lines, int32_t planes, int32_t width, int32_t bits) {
    uint8_t* buffer = w.GetBuffer();
    for (int32_t line = 1; line <= lines; ++line) {
        if (buffer == nullptr) {
            return false;
        }
        FillLine(buffer, line, planes, width, bits, w.LineSize());
        buffer = w.Out(buffer, width);
    }
    return buffer != nullptr;
}

constexpr uint8_t kColour[8] = {0x02, 0x01, 0x04, 0x00, 0x12, 0x11, 0x10, 0x30};

// ---- Whole pages through the decoder --------------------------------------------------------

struct PageCase {
    int32_t type;
    int32_t dotMode;
    int32_t hres;
    int32_t vres;
    int32_t lines;
};

class BandWeavePage : public ::testing::TestWithParam<PageCase> {};

// Every dot of every line is printed exactly once, at its own place, whatever the weave: the
// overlap masks are complementary, the column groups cover every column once, the top passes
// and the page end leave no line out, and the coded bands decode to the rows.
TEST_P(BandWeavePage, EveryDotPrintedOnceAtItsPlace) {
    const PageCase c = GetParam();
    constexpr int32_t kPlanes = 2;
    constexpr int32_t kWidth = 37;
    const int32_t bits = (c.dotMode == 5 || c.dotMode == 15) ? 2 : 1;
    Recorder rec;
    BandWeaver w;
    BwInit a = MakeInit(rec, c.type, c.dotMode, c.hres, c.vres, kPlanes, kWidth);
    a.leftDots = 5;
    ASSERT_EQ(w.Init(a), pd::kPdOk) << static_cast<int32_t>(w.Error());
    ASSERT_TRUE(SendLines(w, c.lines, kPlanes, kWidth, bits)) << static_cast<int32_t>(w.Error());
    ASSERT_EQ(w.Flush(), pd::kPdOk);

    const auto page = DecodeStream(rec.all(), c.hres, c.vres);
    ASSERT_EQ(page.error, "");
    EXPECT_EQ(page.doubleHits, 0);
    // The decoder's lines start where the first pass stood: line 1 is the lowest line with ink.
    ASSERT_FALSE(page.dots.empty());
    const int32_t offset = page.dots.begin()->first.first - 1;
    int32_t missing = 0;
    int32_t wrong = 0;
    size_t expectedRows = 0;
    for (int32_t line = 1; line <= c.lines; ++line) {
        for (int32_t p = 0; p < kPlanes; ++p) {
            const auto it = page.dots.find({line + offset, kColour[p]});
            for (int32_t d = 0; d < kWidth; ++d) {
                const uint32_t v = PageDot(line, p, d, bits);
                uint32_t got = 0;
                if (it != page.dots.end()) {
                    auto dot = it->second.find(d + 5);
                    got = dot == it->second.end() ? 0 : dot->second;
                }
                missing += (v != 0 && got == 0) ? 1 : 0;
                wrong += (got != v && got != 0) ? 1 : 0;
            }
            expectedRows += it != page.dots.end() ? 1 : 0;
        }
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(wrong, 0);
    // Nothing printed beyond the page.
    EXPECT_EQ(page.dots.size(), expectedRows);
}

INSTANTIATE_TEST_SUITE_P(
    Weaves, BandWeavePage,
    ::testing::Values(PageCase{0, 0, 360, 360, 300}, PageCase{0, 10, 720, 720, 333},
                      PageCase{0, 15, 360, 360, 200}, PageCase{0, 0, 360, 360, 5},
                      PageCase{1, 0, 360, 360, 300}, PageCase{1, 10, 720, 720, 301},
                      PageCase{17, 15, 360, 360, 250}, PageCase{2, 0, 720, 360, 300},
                      PageCase{2, 10, 720, 720, 260}, PageCase{3, 0, 720, 360, 200},
                      PageCase{3, 15, 1440, 720, 240}, PageCase{6, 10, 1440, 720, 300},
                      PageCase{0, 3, 360, 360, 20}, PageCase{0, 11, 360, 360, 20}));

// ---- Type 0 ---------------------------------------------------------------------------------

// At 360 dpi the first pass is due at line 67: 30 blank rows, lines 1 to 61 (odd) whole, lines
// 63, 65 and 67 under mask 0xAA, then a feed of 61.
TEST(BandWeaveType0, TopPassAtLine67) {
    Recorder rec;
    BandWeaver w;
    ASSERT_EQ(w.Init(MakeInit(rec, 0, 0, 360, 360, 1, 16)), pd::kPdOk);
    const size_t preamble = rec.calls.size();
    uint8_t* buffer = w.GetBuffer();
    for (int32_t line = 1; line <= 66; ++line) {
        std::memset(buffer, line, 2);
        buffer = w.Out(buffer, 16);
        ASSERT_NE(buffer, nullptr);
    }
    EXPECT_EQ(rec.calls.size(), preamble);
    std::memset(buffer, 67, 2);
    ASSERT_NE(w.Out(buffer, 16), nullptr);
    // Header, 64 rows, move back, feed, left margin.
    ASSERT_EQ(rec.calls.size(), preamble + 1 + 64 + 3);
    EXPECT_EQ(rec.calls[preamble], (Bytes{0x1B, 0x69, 0x00, 0x00, 0x01, 0x02, 0x00, 64, 0x00}));
    for (int32_t row = 0; row < 64; ++row) {
        const Bytes& got = rec.calls[preamble + 1 + size_t(row)];
        uint8_t want = 0;
        if (row >= 30 && row < 61) {
            want = uint8_t(1 + 2 * (row - 30));
        } else if (row >= 61) {
            want = uint8_t(1 + 2 * (row - 30)) & 0xAA;
        }
        EXPECT_EQ(got, (Bytes{want, want})) << "row " << row;
    }
    EXPECT_EQ(rec.calls[preamble + 65],
              (Bytes{0x1B, 0x28, 0x2F, 0x04, 0x00, 0xF0, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(rec.calls[preamble + 66], (Bytes{0x1B, 0x28, 0x76, 0x04, 0x00, 61, 0, 0, 0}));
    EXPECT_EQ(w.PassCount(), 1);
}

// With dot code 3 every line is its own 2-row band (the line and a blank row), fed by 1.
TEST(BandWeaveType0, DotCode3GivesTwoRowBands) {
    Recorder rec;
    BandWeaver w;
    ASSERT_EQ(w.Init(MakeInit(rec, 0, 3, 360, 360, 1, 8)), pd::kPdOk);
    const size_t preamble = rec.calls.size();
    uint8_t* buffer = w.GetBuffer();
    buffer[0] = 0x5A;
    ASSERT_EQ(w.Out(buffer, 8), buffer);
    ASSERT_EQ(rec.calls.size(), preamble + 6);
    EXPECT_EQ(rec.calls[preamble], (Bytes{0x1B, 0x69, 0x00, 0x00, 0x01, 0x01, 0x00, 0x02, 0x00}));
    EXPECT_EQ(rec.calls[preamble + 1], (Bytes{0x5A}));
    EXPECT_EQ(rec.calls[preamble + 2], (Bytes{0x00}));
    EXPECT_EQ(rec.calls[preamble + 4], (Bytes{0x1B, 0x28, 0x76, 0x04, 0x00, 1, 0, 0, 0}));
}

// A page of one line at 720 dpi ends after pass 1.
TEST(BandWeaveType0, OneLinePageAt720EndsAfterPassOne) {
    Recorder rec;
    BandWeaver w;
    ASSERT_EQ(w.Init(MakeInit(rec, 0, 0, 720, 720, 1, 8)), pd::kPdOk);
    ASSERT_TRUE(SendLines(w, 1, 1, 8, 1));
    ASSERT_EQ(w.Flush(), pd::kPdOk);
    EXPECT_EQ(w.PassCount(), 1);
}

// ---- Initialisation --------------------------------------------------------------------------

TEST(BandWeaveInit, RefusedDotModesAndWeaveTypes) {
    for (int32_t mode : {4, 14, 100, 200, 210, 220, 230, 240, -1, 104}) {
        Recorder rec;
        BandWeaver w;
        EXPECT_NE(w.Init(MakeInit(rec, 0, mode, 360, 360, 1, 8)), pd::kPdOk) << mode;
        EXPECT_EQ(w.Error(), pd::kPdBwDotMode) << mode;
        EXPECT_TRUE(rec.calls.empty());
    }
    for (int32_t type : {4, 64, 70, 79, 7, 15, 112, -3}) {
        Recorder rec;
        BandWeaver w;
        testing::internal::CaptureStderr();
        EXPECT_NE(w.Init(MakeInit(rec, type, 0, 720, 720, 1, 8)), pd::kPdOk) << type;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unavailable resolution and ov_mode!\n");
        EXPECT_EQ(w.Error(), pd::kPdBwWeaveType);
    }
    Recorder rec;
    BandWeaver w;
    BwInit a = MakeInit(rec, 0, 0, 360, 360, 1, 0);
    EXPECT_NE(w.Init(a), pd::kPdOk);
    EXPECT_EQ(w.Error(), pd::kPdBwWidth);
    a = MakeInit(rec, 0, 0, 360, 360, 1, 8);
    a.refuse = 1;
    EXPECT_NE(w.Init(a), pd::kPdOk);
    EXPECT_EQ(w.Error(), pd::kPdBwRefused);
    // A class without passes (the eighth-column weave below 720 dpi) is refused, not run.
    a = MakeInit(rec, 6, 0, 720, 360, 1, 8);
    EXPECT_NE(w.Init(a), pd::kPdOk);
    EXPECT_EQ(w.Error(), pd::kPdBwNoPasses);
    a = MakeInit(rec, 0, 0, 360, 0, 1, 8);
    EXPECT_NE(w.Init(a), pd::kPdOk);
    EXPECT_EQ(w.Error(), pd::kPdBwResolution);
    EXPECT_TRUE(rec.calls.empty());
}

// Mode 221: two bits per dot, no coding, the interlace command of the 200 modes.
TEST(BandWeaveInit, Mode221IsTwoBitWithoutCoding) {
    Recorder rec;
    BandWeaver w;
    ASSERT_EQ(w.Init(MakeInit(rec, 0, 221, 360, 360, 1, 8)), pd::kPdOk);
    EXPECT_EQ(w.LineSize(), 2);
    EXPECT_EQ(rec.calls[4], (Bytes{0x1B, 0x28, 0x69, 0x03, 0x00, 0x01, 0x00, 0x00}));
    uint8_t* buffer = w.GetBuffer();
    buffer[0] = 0xE4;
    buffer[1] = 0x00;
    const size_t before = rec.calls.size();
    ASSERT_NE(w.Out(buffer, 8), nullptr);
    EXPECT_EQ(rec.calls[before], (Bytes{0x1B, 0x69, 0x00, 0x00, 0x02, 0x02, 0x00, 0x01, 0x00}));
    EXPECT_EQ(rec.calls[before + 1], (Bytes{0xE4, 0x00}));
}

// The preamble, in order, and the longer initialisers' feed, page format and direction.
TEST(BandWeaveInit, PreambleAndLongerInitialisers) {
    Recorder rec;
    BandWeaver w;
    BwInit a = MakeInit(rec, 0, 0, 720, 720, 4, 8);
    a.leftDots = 141;
    a.topfeed = 100;
    a.pageLength = 7560;
    a.bidirectional = 0;
    ASSERT_EQ(w.Init(a), pd::kPdOk);
    const std::vector<Bytes> want = {
        {0x1B, 0x28, 0x47, 0x01, 0x00, 0x01},
        {0x1B, 0x55, 0x01},
        {0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x01},
        {0x1B, 0x28, 0x55, 0x05, 0x00, 0x08, 4, 4, 0x40, 0x0B},
        {0x1B, 0x28, 0x69, 0x01, 0x00, 0x00},
        {0x1B, 0x28, 0x24, 0x04, 0x00, 141, 0, 0, 0},
        {0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x0B, 16, 4},
        {0x1B, 0x28, 0x76, 0x04, 0x00, 100, 0, 0, 0},
        {0x1B, 0x28, 0x55, 0x05, 0x00, 0x08, 4, 8, 0x40, 0x0B},
        {0x1B, 0x28, 0x63, 0x08, 0x00, 0, 0, 0, 0, 0x88, 0x1D, 0, 0},
        {0x1B, 0x28, 0x55, 0x05, 0x00, 0x08, 4, 4, 0x40, 0x0B},
        {0x1B, 0x55, 0x01},
    };
    EXPECT_EQ(rec.calls, want);
}

// The dot-size command: 0 at a pass resolution of 720 sends 02 for weave type 17 and 00 for
// weave type 0; 1, 2, 116 and 7 send 01, 04, 16 and 02.
TEST(BandWeaveInit, DotSizeCommand) {
    struct Case {
        int32_t type, dotSize;
        uint8_t want;
    };
    for (const Case c : {Case{17, 0, 2}, Case{0, 0, 0}, Case{1, 0, 0}, Case{17, 1, 1},
                         Case{17, 2, 4}, Case{17, 116, 16}, Case{17, 7, 2}}) {
        Recorder rec;
        BandWeaver w;
        BwInit a = MakeInit(rec, c.type, 0, 720, 720, 1, 8);
        a.dotSize = c.dotSize;
        ASSERT_EQ(w.Init(a), pd::kPdOk);
        EXPECT_EQ(rec.calls[2], (Bytes{0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, c.want}))
            << c.type << " " << c.dotSize;
    }
}

TEST(BandWeaveInit, DotSizePerPass) {
    // Weave type 18, an even value and an odd line: c = 8, 8 AND 18 = 0: the plain size.
    EXPECT_EQ(DotSizeValue(18, 1, 2, 3), 1);
    EXPECT_EQ(DotSizeValue(18, 1, 2, 4), 2); // c = 2
    EXPECT_EQ(DotSizeValue(18, 2, 1, 3), 0); // c = 4
    EXPECT_EQ(DotSizeValue(18, 3, 2, 4), 1);
    EXPECT_EQ(DotSizeValue(1, 1, 2, 3), std::nullopt);
    EXPECT_EQ(DotSizeValue(64, 1, 2, 3), std::nullopt);
}

TEST(BandWeaveInit, InterFileHeader) {
    Recorder rec;
    BandWeaver w;
    ASSERT_EQ(w.Init(MakeInit(rec, 0, 20, 360, 360, 4, 100)), pd::kPdOk);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0], (Bytes{4, 64, 0, 61, 0, 61, 0, 4 * 16 + 1, 0, 100, 0, 13}));

    Recorder rec2;
    ASSERT_EQ(w.Init(MakeInit(rec2, 1, 21, 720, 360, 2, 100)), pd::kPdOk);
    // Four passes with their dot-size value in the high bit, mode 17 at 720, two bits.
    EXPECT_EQ(rec2.calls[0],
              (Bytes{8, 62, 0, 31, 0x80, 31, 0x80, 31, 0, 31, 17, 2 * 16 + 2, 0, 100, 0, 25}));
    Recorder rec3;
    ASSERT_EQ(w.Init(MakeInit(rec3, 6, 20, 1440, 720, 1, 100)), pd::kPdOk);
    EXPECT_EQ(rec3.calls[0].size(), 2u * 32 + 8);
    EXPECT_EQ(rec3.calls[0][2 + 2 * 1], (1 << 5)); // phase 1 of pass 1
    EXPECT_EQ(rec3.calls[0][2 + 2 * 32], 38);      // mode byte at 1440
}

TEST(BandWeaveSelect, SetsTypesAndResolutions) {
    const MwSet* set = SelectMwSet("tundra");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set, SelectMwSet("reef"));
    EXPECT_EQ(SelectMwSet("Reef"), nullptr);
    EXPECT_EQ(set->description, "120 dpi 48 nozzle");
    BandWeaver w;
    const MwSelect* entry = w.SelectMw(set->list, "reef");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->type, 0);
    EXPECT_EQ(w.SelectMw(set->list, "none"), nullptr);
    EXPECT_EQ(w.SelectMw(set->list, ""), nullptr); // the end entry's empty name is no entry
    EXPECT_EQ(CheckMwVres(*entry, 2880), 0);
    EXPECT_EQ(CheckMwVres(*entry, 1000), 0);
    for (int32_t v : {180, 360, 720, 1440}) {
        EXPECT_EQ(CheckMwVres(*entry, v), 1) << v;
    }
    EXPECT_EQ(CheckMwVres(MwSelect{"x", "y", 0, 0x4, {}}, 360), 0);
    char* text = nullptr;
    size_t size = 0;
    std::FILE* stream = open_memstream(&text, &size);
    ListMwType(stream, "\t  %6s : %s\n", set->list);
    std::fclose(stream);
    EXPECT_STREQ(text, "\t    reef : reef microweave\n");
    std::free(text);
}

// A selection entry that brings a table for a type without one is refused with a code; the
// process goes on and no table changes.
TEST(BandWeaveSelect, TableOfUnsupportedTypeIsAnErrorNotAnAbort) {
    static constexpr int32_t kTable[4] = {1, 2, 3, 4};
    const MwSelect list[] = {{"odd", "", 3, 0xF, kTable}, {"own", "", 0, 0xF, kTable}, {}};
    BandWeaver w;
    testing::internal::CaptureStderr();
    EXPECT_EQ(w.SelectMw(list, "odd"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "internal error!! overlap mode 3 not supported\n");
    EXPECT_EQ(w.Error(), pd::kPdBwTableType);
    EXPECT_EQ(w.Tables().mwp4, CompiledTables().mwp4);
    ASSERT_NE(w.SelectMw(list, "own"), nullptr);
    EXPECT_EQ(w.Tables().mwp1[3], 4);
    EXPECT_EQ(w.Tables().mwp1[4], CompiledTables().mwp1[4]);
    EXPECT_EQ(CompiledTables().mwp1[0], 61); // another writer keeps the compiled table
}

// ---- Override file -------------------------------------------------------------------------

// An override of the cycle table for classes 0 and 1 (2 and 3 passes, rows 4).
std::string OverrideText() {
    return "4 180\n2 3 5 7\n"
           "3 3  4 4 4\n"           // feeds
           "0 1  0 1 2\n"           // top blank rows
           "1 2  1 2 3\n"           // top first lines
           "9 9  9 9 9\n"           // unread words
           "1 4 1 4  1 4 1 4 1 4\n" // row ranges
           "0 1  0 1 0\n"           // dot-size values
           "0 0 0 0  0 0 0 0\n"     // row selectors
           "0\n";
}

TEST(BandWeaveOverride, ReadsTheNumbersInOrder) {
    auto table = CompiledTables().mwp2;
    ASSERT_EQ(ReadOverride(OverrideText(), table), pd::kPdOk);
    EXPECT_EQ(table[0], 4);
    EXPECT_EQ(table[1], 180);
    EXPECT_EQ(table[2], 2);
    EXPECT_EQ(table[3], 3);
    EXPECT_EQ(table[4], 16); // class 2 keeps its cycle
    EXPECT_EQ(table[5], 5);
    EXPECT_EQ(table[6], 7);
    EXPECT_EQ(table[8], 3);
    EXPECT_EQ(table[9], 3);
    EXPECT_EQ(table[10], 31); // beyond class 0's count: unchanged
    EXPECT_EQ(table[8 + 64 + 2], 4);
    EXPECT_EQ(table[200 + 1], 1);
    EXPECT_EQ(table[392 + 64 + 2], 3);
    EXPECT_EQ(table[776 + 3], 4);
    EXPECT_EQ(table[776 + 128 + 5], 4);
    EXPECT_EQ(table[1160 + 1], 1);
    EXPECT_EQ(table[1640], 0);
}

TEST(BandWeaveOverride, RefusesBrokenTextAndKeepsTheTable) {
    const auto compiled = CompiledTables().mwp2;
    const std::string full = OverrideText();
    for (const std::string& text :
         {std::string(), full.substr(0, full.size() - 3), std::string("0 180 2 3 5 7"),
          std::string("97 180"), std::string("4 180 65 0"), std::string("4 180 -1 0"),
          std::string("4 18x0"), std::string("4 99999999999 1 1")}) {
        auto table = compiled;
        EXPECT_EQ(ReadOverride(text, table), pd::kPdBwOverride) << text;
        EXPECT_EQ(table, compiled);
    }
}

// The override is read from the path the caller names, and never from the working folder.
TEST(BandWeaveOverride, OnlyFromAnExplicitPath) {
    hl::test::ScratchDir dir;
    hl::test::WriteFileText(dir / "mwout.ov1", "garbage");
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    Recorder rec;
    BandWeaver w;
    const pd::PdCode started = w.Init(MakeInit(rec, 1, 0, 360, 360, 1, 8));
    std::filesystem::current_path(cwd);
    EXPECT_EQ(started, pd::kPdOk);
    EXPECT_EQ(w.Tables().mwp2, CompiledTables().mwp2);

    BwInit a = MakeInit(rec, 1, 0, 360, 360, 1, 8);
    a.overridePath = dir / "mwout.ov1";
    EXPECT_NE(w.Init(a), pd::kPdOk);
    EXPECT_EQ(w.Error(), pd::kPdBwOverride);
    a.overridePath = dir / "missing.ov1";
    EXPECT_NE(w.Init(a), pd::kPdOk);
    EXPECT_EQ(w.Error(), pd::kPdBwOverride);

    hl::test::WriteFileText(dir / "good.ov1", OverrideText());
    a.overridePath = dir / "good.ov1";
    ASSERT_EQ(w.Init(a), pd::kPdOk);
    EXPECT_EQ(w.Tables().mwp2[0], 4);
    // The overridden weave is the one that prints: its two passes a cycle mask every row, and
    // its top passes print lines 1 to 4 and 6 only once (line 1 under 0xAA alone), so the page
    // end finds held lines no later pass reaches and refuses the table.
    ASSERT_TRUE(SendLines(w, 40, 1, 8, 1));
    EXPECT_EQ(w.Flush(), pd::kPdBwTable);
}

// ---- Line handling ---------------------------------------------------------------------------

TEST(BandWeaveLines, HorizontalDoubling) {
    uint8_t out[2];
    const uint8_t in = 0x81;
    DoubleDots(&in, 1, out);
    EXPECT_EQ(out[0], 0xC0);
    EXPECT_EQ(out[1], 0x03);
    Recorder rec;
    BandWeaver w;
    ASSERT_EQ(w.Init(MakeInit(rec, 0, 101, 360, 360, 1, 8)), pd::kPdOk);
    EXPECT_EQ(w.LineSize(), 2);
}

TEST(BandWeaveLines, RefusesWithoutStartAndWhenBuffersRunOut) {
    BandWeaver w;
    EXPECT_EQ(w.GetBuffer(), nullptr);
    EXPECT_EQ(w.Error(), pd::kPdBwNotStarted);
    EXPECT_NE(w.Flush(), pd::kPdOk);
    Recorder rec;
    ASSERT_EQ(w.Init(MakeInit(rec, 0, 0, 360, 360, 1, 8)), pd::kPdOk);
    for (int32_t i = 0; i < kBandBuffers; ++i) {
        ASSERT_NE(w.GetBuffer(), nullptr);
    }
    EXPECT_EQ(w.GetBuffer(), nullptr);
    EXPECT_EQ(w.Error(), pd::kPdBwNoBuffer);
}

// A failed write stops the page: the next line is refused and the page end reports it.
TEST(BandWeaveLines, OutputFailureIsReported) {
    Recorder rec;
    rec.failAfter = true;
    rec.failAt = 10;
    BandWeaver w;
    ASSERT_EQ(w.Init(MakeInit(rec, 0, 0, 360, 360, 1, 8)), pd::kPdOk);
    EXPECT_FALSE(SendLines(w, 100, 1, 8, 1));
    EXPECT_EQ(w.Error(), pd::kPdWriteFailed);
    EXPECT_NE(w.Flush(), pd::kPdOk);
}

// With the odd-pass shift every odd pass moves one unit right, and a page with an odd number
// of passes moves back at its end.
TEST(BandWeaveLines, OddPassShift) {
    Recorder rec;
    BandWeaver w;
    BwInit a = MakeInit(rec, 0, 1, 360, 360, 1, 8);
    a.shiftOdd = 1;
    ASSERT_EQ(w.Init(a), pd::kPdOk);
    ASSERT_TRUE(SendLines(w, 1, 1, 8, 1));
    ASSERT_EQ(w.Flush(), pd::kPdOk);
    const Bytes shift = {0x1B, 0x28, 0x2F, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00};
    const Bytes back = {0x1B, 0x28, 0x2F, 0x04, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_GE(rec.calls.size(), 2u);
    EXPECT_EQ(rec.calls[rec.calls.size() - 2], shift);
    EXPECT_EQ(rec.calls.back(), back);
}

} // namespace
} // namespace hl::bw
