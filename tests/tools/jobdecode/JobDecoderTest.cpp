// The job decoder: hand-built command streams whose dots lie where a printer puts them (head
// moves, carriage returns, feeds, the page format and its refusals), sample pages through the
// engine decoded back bit for bit in each authored mode, a hand-made header, and malformed
// commands reported at their offsets.
#include "jobdecode/JobDecoder.h"

#include "jobdecode/MwSampleJob.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <initializer_list>

namespace hl::jobdecode {
namespace {

using Bytes = std::vector<uint8_t>;

// Command builders for hand-made streams: units of 1/720 inch everywhere, ESC ( D on base
// 14400, ESC i bands of 2 bits per dot, uncompressed.
Bytes Units720() { return {0x1B, 0x28, 0x55, 0x05, 0x00, 0x02, 0x02, 0x02, 0xA0, 0x05}; }
Bytes Le16(int32_t v) { return {uint8_t(v & 0xFF), uint8_t((v >> 8) & 0xFF)}; }
Bytes Le32(int32_t v) {
    return {uint8_t(v & 0xFF), uint8_t((v >> 8) & 0xFF), uint8_t((v >> 16) & 0xFF),
            uint8_t((uint32_t(v) >> 24) & 0xFF)};
}
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}
// ESC ( D: rows `spacing` rasters apart, dots `step` dots apart (at 720 dpi).
Bytes Band(int32_t spacing, int32_t step) {
    return {0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x38, uint8_t(20 * spacing), uint8_t(20 * step)};
}
// ESC i, colour `colour`, rows of the given bytes (all rows as long as the first), `bits` per dot.
Bytes Rows(uint8_t colour, const std::vector<Bytes>& rows, uint8_t bits = 2) {
    Bytes out = Cat({{0x1B, 0x69, colour, 0x00, bits}, Le16(int32_t(rows[0].size())),
                     Le16(int32_t(rows.size()))});
    for (const Bytes& r : rows) {
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}
Bytes RelativeX(int32_t dots) { return Cat({{0x1B, 0x5C}, Le16(dots)}); }
Bytes AbsoluteX16(int32_t dots) { return Cat({{0x1B, 0x24}, Le16(dots)}); }
Bytes AbsoluteX32(int32_t dots) { return Cat({{0x1B, 0x28, 0x24, 0x04, 0x00}, Le32(dots)}); }
Bytes RelativeX1440(int32_t units) {
    return Cat({{0x1B, 0x28, 0x5C, 0x04, 0x00, 0xA0, 0x05}, Le16(units)});
}
Bytes Feed(int32_t rasters) { return Cat({{0x1B, 0x28, 0x76, 0x04, 0x00}, Le32(rasters)}); }
Bytes Feed16(int32_t rasters) { return Cat({{0x1B, 0x28, 0x76, 0x02, 0x00}, Le16(rasters)}); }
Bytes Position(int32_t rasters) { return Cat({{0x1B, 0x28, 0x56, 0x04, 0x00}, Le32(rasters)}); }
Bytes PageFormat(int32_t top, int32_t bottom) {
    return Cat({{0x1B, 0x28, 0x63, 0x08, 0x00}, Le32(top), Le32(bottom)});
}
const Bytes kCR = {0x0D};

// Every dot of every plane as (colour, raster, column).
std::vector<std::array<int32_t, 3>> DotsOf(const DecodedJob& d) {
    std::vector<std::array<int32_t, 3>> out;
    for (const auto& [colour, plane] : d.planes) {
        for (const auto& [raster, dots] : plane.rows) {
            for (size_t x = 0; x < dots.size(); ++x) {
                if (dots[x] != 0) {
                    out.push_back({colour, raster, int32_t(x)});
                }
            }
        }
    }
    return out;
}

// Where a printer puts the dots: a relative move counts from where the head is (after a band,
// where the band ended), a carriage return goes back to the left edge, absolute moves count
// from the left edge, feeds from the top margin of the page format. Positions computed by hand.
TEST(JobDecoder, DotsLieWhereThePrinterPutsThem) {
    const Bytes dot = {0xC0};          // one dot, then three empty ones: the band is 4 dots wide
    const Bytes twoBytes = {0x00, 0x0C}; // dot 6 of 8
    struct Case {
        const char* what;
        Bytes stream;
        std::vector<std::array<int32_t, 3>> dots;
    } cases[] = {
        {"relative moves without a carriage return drift by the band's width",
         Cat({Units720(), Band(8, 1), RelativeX(10), Rows(1, {dot}), RelativeX(10), Rows(2, {dot}),
              RelativeX(10), Rows(4, {dot})}),
         {{1, 0, 10}, {2, 0, 24}, {4, 0, 38}}},
        {"a carriage return after each band: relative moves count from the left edge",
         Cat({Units720(), Band(8, 1), RelativeX(10), Rows(1, {dot}), kCR, RelativeX(10),
              Rows(2, {dot}), kCR, RelativeX(10), Rows(4, {dot})}),
         {{1, 0, 10}, {2, 0, 10}, {4, 0, 10}}},
        {"absolute moves count from the left edge, 16 and 32 bits",
         Cat({Units720(), Band(8, 1), AbsoluteX16(10), Rows(1, {dot}), AbsoluteX32(10),
              Rows(2, {dot}), AbsoluteX32(3), Rows(4, {dot})}),
         {{1, 0, 10}, {2, 0, 10}, {4, 0, 3}}},
        {"a band of dots 4 apart ends 4 x its dots right of its start",
         Cat({Units720(), Band(8, 4), RelativeX(5), Rows(1, {twoBytes}), RelativeX(1),
              Rows(2, {dot})}),
         {{1, 0, 5 + 6 * 4}, {2, 0, 5 + 8 * 4 + 1}}},
        {"a move in 1/1440 inch counts half a dot of 720 dpi",
         Cat({Units720(), Band(8, 1), RelativeX1440(20), Rows(1, {dot})}), {{1, 0, 10}}},
        {"feeds count from the top margin; rows lie the nozzle spacing apart",
         Cat({Units720(), PageFormat(16, 200), Band(8, 1), Feed(8), Rows(1, {dot, dot}),
              Feed16(5), kCR, Rows(2, {dot}), Position(100), kCR, Rows(4, {dot})}),
         {{1, 24, 0}, {1, 32, 0}, {2, 29, 0}, {4, 116, 0}}},
        {"the raster generator's data start (ESC ( d with one byte) leaves the head where it is",
         Cat({Units720(), PageFormat(16, 200), Band(8, 1), Feed(8),
              {0x1B, 0x28, 0x64, 0x01, 0x00, 0x00}, Rows(1, {dot})}),
         {{1, 24, 0}}},
        {"a top margin above the paper puts the head's start at negative rasters",
         Cat({Units720(), PageFormat(-30, 200), Band(8, 1), Rows(1, {dot}), Feed(40), kCR,
              Rows(1, {dot})}),
         {{1, -30, 0}, {1, 10, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedJob d = DecodeJob(c.stream);
        ASSERT_TRUE(d.ok()) << d.errors[0].offset << ": " << d.errors[0].message;
        EXPECT_EQ(DotsOf(d), c.dots);
    }
}

Bytes RelativeMove(int32_t units) { return Cat({{0x1B, 0x28, 0x2F, 0x04, 0x00}, Le32(units)}); }
// ESC ( i: the printer's own interleave on (the extended form of the direct road) or off.
const Bytes kPrinterWeave = {0x1B, 0x28, 0x69, 0x03, 0x00, 0x01, 0x00, 0x00};
const Bytes kNoInterlace = {0x1B, 0x28, 0x69, 0x01, 0x00, 0x00};

// The direct road: one raster command per plane and line, a one-line feed after each line, the
// head brought back by a relative move or a carriage return and an absolute move, and the
// printer's own interleave. Positions computed by hand.
TEST(JobDecoder, DirectRoadLinesLieWhereThePrinterPutsThem) {
    const Bytes dot = {0xC0}; // one dot; the band is 4 dots wide
    struct Case {
        const char* what;
        Bytes stream;
        std::vector<std::array<int32_t, 3>> dots;
    } cases[] = {
        {"a relative move back over the band puts the next plane under the first",
         Cat({Units720(), kPrinterWeave, Band(1, 1), AbsoluteX32(10), Rows(1, {dot}),
              RelativeMove(-4), Rows(2, {dot}), RelativeMove(-4), Feed(1), AbsoluteX32(10),
              Rows(4, {dot})}),
         {{1, 0, 10}, {2, 0, 10}, {4, 1, 10}}},
        {"a relative move counts in the horizontal unit (1/1440 inch; the planes at 1440 dpi)",
         Cat({{0x1B, 0x28, 0x55, 0x05, 0x00, 0x02, 0x02, 0x01, 0xA0, 0x05}, kPrinterWeave,
              Band(1, 1), RelativeMove(20), Rows(1, {dot}), RelativeMove(-8), Rows(2, {dot})}),
         {{1, 0, 20}, {2, 0, 20}}},
        {"a carriage return and the left margin after each plane",
         Cat({Units720(), kPrinterWeave, Band(1, 1), AbsoluteX32(7), Rows(1, {dot}), kCR,
              AbsoluteX32(7), Rows(2, {dot}), kCR, AbsoluteX32(7), Feed(1), AbsoluteX32(7),
              Rows(1, {dot}), kCR}),
         {{1, 0, 7}, {1, 1, 7}, {2, 0, 7}}},
        {"one-line feeds: each line one raster below the last",
         Cat({Units720(), kPrinterWeave, Band(1, 1), Rows(1, {dot}), kCR, Feed(1), Rows(1, {dot}),
              kCR, Feed(1), Rows(1, {dot})}),
         {{1, 0, 0}, {1, 1, 0}, {1, 2, 0}}},
        {"with the printer's interleave the rows of a command are consecutive rasters",
         Cat({Units720(), kPrinterWeave, Band(4, 1), Rows(1, {dot, dot})}), {{1, 0, 0}, {1, 1, 0}}},
        {"without it they lie the nozzle spacing apart",
         Cat({Units720(), kNoInterlace, Band(4, 1), Rows(1, {dot, dot})}), {{1, 0, 0}, {1, 4, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedJob d = DecodeJob(c.stream);
        ASSERT_TRUE(d.ok()) << d.errors[0].offset << ": " << d.errors[0].message;
        EXPECT_EQ(DotsOf(d), c.dots);
    }
}

// A job may start with a run of 0x11 bytes, three zero bytes and the 1284.4 exit text.
TEST(JobDecoder, MagicRunBeforeTheExit) {
    Bytes job(16384, 0x11);
    job.insert(job.end(), {0, 0, 0});
    for (char ch : std::string("\x1B\x01@KVQ 1284.4\n@KVQ     \n")) {
        job.push_back(uint8_t(ch));
    }
    job.insert(job.end(), {0x1B, 0x40});
    const DecodedJob d = DecodeJob(job);
    ASSERT_TRUE(d.ok()) << d.errors[0].offset << ": " << d.errors[0].message;
    ASSERT_GE(d.commands.size(), 3u);
    EXPECT_EQ(d.commands[0].name, "MAGIC");
    EXPECT_EQ(d.commands[1].name, "ESC 01");
    EXPECT_EQ(d.commands[1].offset, 16387u);
}

// The printer ejects a page that feeds past its bottom margin, and a dot off the page does not
// print: both are refused, with the offset of the command.
TEST(JobDecoder, FeedsPastTheBottomMarginAndDotsOffThePageAreRefused) {
    const Bytes dot = {0xC0};
    const Bytes head = Cat({Units720(), PageFormat(16, 64), Band(8, 1)}); // 48 rasters tall
    struct Case {
        const char* what;
        Bytes tail;
        size_t offset; // of the refused command, from the start of the tail
        const char* message;
    } cases[] = {
        {"feed past the bottom margin", Cat({Feed(40), Feed(9)}), 9, "past the bottom margin"},
        {"absolute position past the bottom margin", Position(49), 0, "past the bottom margin"},
        {"feed above the top margin", Cat({Feed(4), Feed(-5)}), 9, "above the top margin"},
        {"line feed of 1/6 inch past the bottom margin", Cat({Feed(40), {0x0D, 0x0A}}), 10,
         "LF to raster 160 below the top margin, past the bottom margin"},
        {"a band whose second row lies on the bottom margin", Cat({Feed(40), Rows(1, {dot, dot})}),
         9, "below the bottom margin"},
        {"a dot left of the left edge", Cat({RelativeX(-4), Rows(1, {dot})}), 4,
         "left of the left edge"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedJob d = DecodeJob(Cat({head, c.tail}));
        ASSERT_FALSE(d.ok());
        EXPECT_EQ(d.errors[0].offset, head.size() + c.offset);
        EXPECT_NE(d.errors[0].message.find(c.message), std::string::npos) << d.errors[0].message;
    }
    // Up to the bottom margin the page holds: the feed to it, and the last raster above it.
    const DecodedJob d = DecodeJob(Cat({head, Feed(47), Rows(1, {dot}), Feed(1)}));
    ASSERT_TRUE(d.ok()) << d.errors[0].message;
    EXPECT_EQ(DotsOf(d), (std::vector<std::array<int32_t, 3>>{{1, 63, 0}}));
    EXPECT_EQ(d.page.top_margin, 16);
    EXPECT_EQ(d.page.bottom_margin, 64);
}

// A page format or page length set once the paper was fed on the page is measured from the
// feed's position, which becomes the top-of-form (a block printed below a page sets its own
// short page there); set before any feed it counts from the paper's top edge, and a form feed
// returns the top-of-form to the edge. Vectors by hand: the head's page runs from raster 16 to
// 64 and prints a dot at raster 16; a feed of 40 then stands at raster 56.
TEST(JobDecoder, APageFormatSetAfterAFeedIsMeasuredFromThere) {
    const Bytes dot = {0xC0};
    const Bytes head = Cat({Units720(), PageFormat(16, 64), Band(8, 1), Rows(1, {dot}), kCR});
    const Bytes pageLength40 = {0x1B, 0x28, 0x43, 0x04, 0x00, 40, 0, 0, 0};
    struct Case {
        const char* what;
        Bytes tail;
        std::vector<std::array<int32_t, 3>> dots; // besides the head's at raster 16
        const char* message;                      // nullptr: decodes
    } cases[] = {
        {"a format of 20 rasters from raster 56: a feed of 15 prints at 71",
         Cat({Feed(40), PageFormat(0, 20), Feed(15), Rows(1, {dot})}), {{1, 71, 0}}, nullptr},
        {"with a top margin of 4 the head stands at raster 60",
         Cat({Feed(40), PageFormat(4, 20), Feed(15), Rows(1, {dot})}), {{1, 75, 0}}, nullptr},
        {"a feed past the new format's bottom margin at raster 76",
         Cat({Feed(40), PageFormat(0, 20), Feed(21)}), {}, "past the bottom margin at 20"},
        {"a page length after a feed: the old bottom margin at 64 no longer holds",
         Cat({Feed(40), pageLength40, Feed(30), Rows(1, {dot})}), {{1, 86, 0}}, nullptr},
        {"before any feed the format counts from the paper's top edge",
         Cat({PageFormat(4, 100), Feed(10), Rows(1, {dot})}), {{1, 14, 0}}, nullptr},
        {"a form feed returns the top-of-form to the paper's edge",
         Cat({Feed(40), PageFormat(0, 20), {0x0C}, Feed(5), Rows(1, {dot})}), {{1, 5, 0}},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedJob d = DecodeJob(Cat({head, c.tail}));
        if (c.message != nullptr) {
            ASSERT_FALSE(d.ok());
            EXPECT_NE(d.errors[0].message.find(c.message), std::string::npos)
                << d.errors[0].message;
            continue;
        }
        ASSERT_TRUE(d.ok()) << d.errors[0].offset << ": " << d.errors[0].message;
        std::vector<std::array<int32_t, 3>> dots = {{1, 16, 0}};
        dots.insert(dots.end(), c.dots.begin(), c.dots.end());
        std::sort(dots.begin(), dots.end());
        EXPECT_EQ(DotsOf(d), dots);
    }
    // The formats the bands printed in: the head's, then the one measured from raster 56.
    const DecodedJob d =
        DecodeJob(Cat({head, Feed(40), PageFormat(0, 20), Feed(15), Rows(1, {dot})}));
    ASSERT_EQ(d.printed_pages.size(), 2u);
    EXPECT_EQ(d.printed_pages[0].top_of_form, 0);
    EXPECT_EQ(d.printed_pages[0].top_margin, 16);
    EXPECT_EQ(d.printed_pages[0].bottom_margin, 64);
    EXPECT_EQ(d.printed_pages[1].top_of_form, 56);
    EXPECT_EQ(d.printed_pages[1].top_margin, 56);
    EXPECT_EQ(d.printed_pages[1].bottom_margin, 76);
}

// Raster bands a printer cannot print are refused at their command: a raster spacing or column
// step of ESC ( D that is not a whole number of the page's rasters or dots (a spacing of 1/3600
// inch on a 720 dpi page, with or without the printer's interleave), a band of other bits per
// dot than the page's first, and a colour the printer has no ink for. A new page (form feed or
// ESC @) takes another dot mode.
TEST(JobDecoder, BandsThePrinterCannotPrintAreRefused) {
    const Bytes dot = {0xC0};
    const Bytes pattern3600 = {0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x38, 4, 4};
    const Bytes step1Half = {0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x38, 20, 30};
    const Bytes head = Units720();
    const std::vector<int32_t> inks = {0x00, 0x01, 0x02, 0x04, 0x10, 0x11, 0x12, 0x30};
    struct Case {
        const char* what;
        Bytes tail;
        size_t offset; // of the refused command, from the start of the tail; 0 for none
        const char* message; // nullptr: decodes
    } cases[] = {
        {"rows 1/3600 inch apart on a 720 dpi page", Cat({pattern3600, Rows(1, {dot})}), 9,
         "raster spacing of 4"},
        {"the same with the printer's interleave",
         Cat({kPrinterWeave, pattern3600, Rows(1, {dot})}), 17, "raster spacing of 4"},
        {"a column step of one and a half dots", Cat({step1Half, Rows(1, {dot})}), 9,
         "column step of 30"},
        {"two bits per dot after one", Cat({Band(1, 1), Rows(1, {{0x80}}, 1), kCR, Rows(2, {dot})}),
         9 + 10 + 1, "2 bits per dot on a page of 1"},
        {"an ink the printer does not have", Cat({Band(1, 1), Rows(0x40, {dot})}), 9,
         "colour 64, an ink"},
        {"one bit per dot, then two on the next page",
         Cat({Band(1, 1), Rows(1, {{0x80}}, 1), {0x0C}, Rows(2, {dot})}), 0, nullptr},
        {"one bit per dot, then two after ESC @",
         Cat({Band(1, 1), Rows(1, {{0x80}}, 1), {0x1B, 0x40}, Units720(), Band(1, 1),
              Rows(0x30, {dot})}),
         0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DecodeOptions o;
        o.inks = inks;
        const DecodedJob d = DecodeJob(Cat({head, c.tail}), o);
        if (c.message == nullptr) {
            EXPECT_TRUE(d.ok()) << d.errors[0].offset << ": " << d.errors[0].message;
            continue;
        }
        ASSERT_FALSE(d.ok());
        EXPECT_EQ(d.errors[0].offset, head.size() + c.offset);
        EXPECT_NE(d.errors[0].message.find(c.message), std::string::npos) << d.errors[0].message;
    }
}

// The page-size records in page units of another resolution than the rasters: ESC ( U with a
// page unit of 1/360 and a vertical unit of 1/720.
TEST(JobDecoder, PageFormatInPageUnits) {
    const Bytes units = {0x1B, 0x28, 0x55, 0x05, 0x00, 0x04, 0x02, 0x02, 0xA0, 0x05};
    const Bytes job = Cat({units, {0x1B, 0x28, 0x43, 0x04, 0x00}, Le32(90), PageFormat(-10, 90),
                           {0x1B, 0x28, 0x53, 0x08, 0x00}, Le32(100), Le32(90)});
    const DecodedJob d = DecodeJob(job);
    ASSERT_TRUE(d.ok()) << d.errors[0].message;
    EXPECT_EQ(d.v_res, 720);
    EXPECT_EQ(d.page.top_margin, -20);
    EXPECT_EQ(d.page.bottom_margin, 180);
    EXPECT_EQ(d.page.page_length, 180);
    EXPECT_EQ(d.page.paper_width, 200);
    EXPECT_EQ(d.page.paper_length, 180);
}

TEST(JobDecoder, EngineJobsDecodeBackToTheirPages) {
    struct Mode {
        int32_t h, v;
        uint32_t flags;
        int32_t bits;
    } modes[] = {{720, 720, 0x90, 2},
                 {1440, 720, 0x90, 2},
                 {1440, 720, 0x10, 1},
                 {2880, 1440, 0x90, 2},
                 {2880, 1440, 0x10, 1}};
    static constexpr int32_t kCode[] = {2, 1, 4, 0}; // C, M, Y, K
    for (const Mode& m : modes) {
        SCOPED_TRACE(testing::Message() << m.h << " flags " << m.flags);
        SamplePage page = MakeSamplePage(m.h, m.v, 40, 300, 3);
        page.flags = m.flags;
        auto job = RunSampleJob(page);
        ASSERT_TRUE(job);
        DecodeOptions o;
        o.h_res = m.h;
        o.v_res = m.v;
        o.bits_per_dot = m.bits;
        const DecodedJob d = DecodeJob(job->bytes, o);
        ASSERT_TRUE(d.ok()) << d.errors[0].offset << ": " << d.errors[0].message;
        EXPECT_EQ(d.overlapping_dots, 0);
        EXPECT_GT(d.raster_bands, 0);
        for (int32_t p = 0; p < page.planes; ++p) {
            const auto it = d.planes.find(kCode[p]);
            ASSERT_NE(it, d.planes.end());
            // The job has no page format: the head starts at the top edge, and the engine puts
            // line 0 its top offset below it.
            for (int32_t l = 0; l < page.lines; ++l) {
                const Bytes want(page.line(l, p), page.line(l, p) + page.plane_stride);
                ASSERT_EQ(PackedRow(it->second, job->top_offset + l, m.bits,
                                    size_t(page.plane_stride)),
                          want)
                    << "plane " << p << " line " << l;
            }
        }
    }
}

// A job with the 1284.4 exit, remote mode, the units, a head move and one row of one dot.
Bytes HeaderJob() {
    return {
        0x00, 0x00, 0x00, 0x1B, 0x01, '@',  'K',  'V',  'Q',  ' ',  '1', 0x0A, '@', 0x0A, // exit
        0x1B, 0x40,                                                                       // ESC @
        0x1B, 0x28, 0x52, 0x08, 0x00, 0x00, 'R',  'E',  'M',  'O',  'T', 'E',  '1',       // remote
        'P',  'M',  0x02, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x00, 0x00,                       // PM, end
        0x1B, 0x28, 0x55, 0x05, 0x00, 0x04, 0x04, 0x02, 0x40, 0x0B, // ESC ( U: 720 x 1440
        0x1B, 0x72, 0x01, 0x1B, 0x5C, 0x04, 0x00,                   // magenta, 4 units
        0x1B, 0x2E, 0x00, 0x05, 0x05, 0x01, 0x08, 0x00, 0xC0,       // one row, one dot
        0x0C};
}

TEST(JobDecoder, HeaderRecordsAndUnits) {
    const Bytes job = HeaderJob();
    DecodeOptions o;
    o.bits_per_dot = 2;
    const DecodedJob d = DecodeJob(job, o);
    ASSERT_TRUE(d.ok()) << d.errors[0].message;
    EXPECT_EQ(d.h_res, 1440);
    EXPECT_EQ(d.v_res, 720);
    EXPECT_EQ(d.pages, 1);
    std::vector<std::string> names;
    for (const auto& c : d.commands) {
        names.push_back(c.name);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"ESC 01", "ESC @", "ESC ( R", "REMOTE PM", "REMOTE END",
                                        "ESC ( U", "ESC r", "ESC \\", "ESC .", "FF"}));
    // ESC \ counts in 1/1440 (the unit command's H of 2): dot 4 of magenta.
    const auto& row = d.planes.at(1).rows.at(0);
    ASSERT_EQ(row.size(), 5u);
    EXPECT_EQ(row[4], 3);
}

const Bytes kReset = {0x1B, 0x40};
// Commands after ESC @ that the decoder refuses: the offset of the error from the start of the
// tail and a word of its message ("": a dot outside the page with max_dots 2).
struct MalformedCase {
    Bytes tail;
    size_t offset;
    const char* what;
};
const MalformedCase kMalformed[] = {
    {{0x1B, 0x7A}, 0, "unknown command"},
    {{0x41}, 0, "unexpected byte"},
    {{0x1B, 0x28, 0x76, 0x02}, 0, "cut off"},
    {{0x1B, 0x28, 0x76, 0x10, 0x00, 1, 2}, 0, "longer than the job"},
    {{0x1B, 0x28, 0x76, 0x03, 0x00, 1, 2, 3}, 0, "parameter length"},
    {{0x1B, 0x2E, 0x01, 0x05, 0x05, 0x01, 0x10, 0x00, 0x80, 0x00}, 8, "PackBits"},
    {{0x1B, 0x2E, 0x00, 0x05, 0x05, 0x02, 0x10, 0x00, 0xFF, 0xFF, 0xFF}, 10, "cut off"},
    {{0x1B, 0x69, 0x00, 0x00, 0x02, 0x01, 0x00, 0x01, 0x00, 0x00}, 0, "before ESC ( D"},
    {{0x1B, 0x28, 0x52, 0x01, 0x00, 0x00, 'J', 'S', 0x20, 0x00}, 6, "longer than the job"},
    {{0x1B, 0x01, '@', 0x0A}, 0, "without its end"},
    {{0x1B, 0x2E, 0x00, 0x05, 0x05, 0x01, 0x08, 0x00, 0xFF, 0x0C}, 0, ""},
};

TEST(JobDecoder, MalformedCommandsAreReportedAtTheirOffsets) {
    const Bytes& ok = kReset;
    for (const MalformedCase& c : kMalformed) {
        Bytes job = ok;
        job.insert(job.end(), c.tail.begin(), c.tail.end());
        DecodeOptions o;
        if (*c.what == '\0') {
            o.max_dots = 2; // four dots: the third lies outside
        }
        const DecodedJob d = DecodeJob(job, o);
        ASSERT_FALSE(d.ok()) << c.what;
        if (*c.what != '\0') {
            EXPECT_EQ(d.errors[0].offset, ok.size() + c.offset) << c.what;
            EXPECT_NE(d.errors[0].message.find(c.what), std::string::npos) << d.errors[0].message;
        } else {
            EXPECT_NE(d.errors[0].message.find("outside the page"), std::string::npos);
        }
    }
}

// Everything a decoded job tells, for comparing two decodings of one job.
void ExpectSameDecoding(const DecodedJob& a, const DecodedJob& b) {
    ASSERT_EQ(a.commands.size(), b.commands.size());
    for (size_t i = 0; i < a.commands.size(); ++i) {
        EXPECT_EQ(a.commands[i].offset, b.commands[i].offset) << i;
        EXPECT_EQ(a.commands[i].kind, b.commands[i].kind) << i;
        EXPECT_EQ(a.commands[i].name, b.commands[i].name) << i;
        EXPECT_EQ(a.commands[i].params, b.commands[i].params) << i;
    }
    ASSERT_EQ(a.errors.size(), b.errors.size());
    for (size_t i = 0; i < a.errors.size(); ++i) {
        EXPECT_EQ(a.errors[i].offset, b.errors[i].offset) << i;
        EXPECT_EQ(a.errors[i].message, b.errors[i].message) << i;
    }
    ASSERT_EQ(a.planes.size(), b.planes.size());
    for (const auto& [colour, plane] : a.planes) {
        ASSERT_TRUE(b.planes.count(colour)) << colour;
        EXPECT_TRUE(plane.rows == b.planes.at(colour).rows) << colour;
    }
    EXPECT_EQ(a.page.top_margin, b.page.top_margin);
    EXPECT_EQ(a.page.bottom_margin, b.page.bottom_margin);
    EXPECT_EQ(a.page.page_length, b.page.page_length);
    EXPECT_EQ(a.page.paper_width, b.page.paper_width);
    EXPECT_EQ(a.page.paper_length, b.page.paper_length);
    EXPECT_EQ(a.raster_bands, b.raster_bands);
    EXPECT_EQ(a.pages, b.pages);
    EXPECT_EQ(a.overlapping_dots, b.overlapping_dots);
    EXPECT_EQ(a.h_res, b.h_res);
    EXPECT_EQ(a.v_res, b.v_res);
}

DecodedJob DecodeInPieces(const Bytes& job, size_t piece, const DecodeOptions& o = {}) {
    JobStream stream(o);
    size_t at = 0;
    for (; job.size() - at > piece; at += piece) {
        stream.feed(std::span(job).subspan(at, piece));
    }
    return stream.finish(std::span(job).subspan(at));
}

// A job fed in pieces of any size, cut anywhere in a command, a row or a run, decodes as the
// whole job does: commands, errors and their offsets, dots, page and counts.
TEST(JobDecoder, StreamInPiecesDecodesAsTheWholeJob) {
    SamplePage page = MakeSamplePage(1440, 720, 60, 200, 5);
    const auto sample = RunSampleJob(page);
    ASSERT_TRUE(sample);
    Bytes magic(3000, 0x11);
    magic.insert(magic.end(), {0, 0, 0, 0x1B, 0x01, '@', 'K', 0x0A, '@', 0x0A, 0x1B, 0x40});
    std::vector<std::pair<std::string, Bytes>> jobs = {
        {"the engine's job", sample->bytes}, {"header records", HeaderJob()}, {"magic run", magic}};
    for (const MalformedCase& c : kMalformed) {
        jobs.emplace_back(std::string("malformed: ") + c.what, Cat({kReset, c.tail}));
    }
    for (const auto& [what, job] : jobs) {
        SCOPED_TRACE(what);
        const DecodedJob whole = DecodeJob(job);
        for (size_t piece :
             {size_t(1), size_t(2), size_t(3), size_t(7), size_t(1000), job.size()}) {
            SCOPED_TRACE(piece);
            ExpectSameDecoding(DecodeInPieces(job, piece), whole);
        }
    }
}

// With `keep`, the planes hold the dots inside its rectangles and nothing else, while every
// other result stays that of the whole job.
TEST(JobDecoder, KeepHoldsOnlyTheDotsInsideItsRectangles) {
    SamplePage page = MakeSamplePage(1440, 720, 60, 200, 5);
    const auto sample = RunSampleJob(page);
    ASSERT_TRUE(sample);
    const int32_t top = sample->top_offset; // of the page's first line
    const std::vector<DotRect> rects = {
        {10, top + 20, 40, top + 60}, {100, top + 50, 130, top + 90}, {0, top + 150, 5, top + 151}};
    DecodeOptions o;
    o.h_res = 1440;
    o.v_res = 720;
    o.keep_commands = false;
    int32_t asked = 0;
    o.keep = [&](int32_t h, int32_t v) {
        ++asked;
        EXPECT_EQ(h, 1440);
        EXPECT_EQ(v, 720);
        return rects;
    };
    DecodeOptions all = o;
    all.keep = nullptr;
    const DecodedJob whole = DecodeJob(sample->bytes, all);
    DecodedJob expected = whole;
    expected.commands.clear();
    for (auto& [colour, plane] : expected.planes) {
        for (auto row = plane.rows.begin(); row != plane.rows.end();) {
            std::vector<uint8_t>& dots = row->second;
            size_t last = 0;
            for (size_t x = 0; x < dots.size(); ++x) {
                const bool inside = std::any_of(rects.begin(), rects.end(), [&](const DotRect& r) {
                    return row->first >= r.y0 && row->first < r.y1 && int32_t(x) >= r.x0 &&
                           int32_t(x) < r.x1;
                });
                dots[x] = inside ? dots[x] : 0;
                last = dots[x] != 0 ? x + 1 : last;
            }
            dots.resize(last);
            row = dots.empty() ? plane.rows.erase(row) : std::next(row);
        }
    }
    ASSERT_GT(DotsOf(expected).size(), 100u);
    ASSERT_LT(DotsOf(expected).size(), DotsOf(whole).size());
    ExpectSameDecoding(DecodeInPieces(sample->bytes, 4096, o), expected);
    EXPECT_EQ(asked, 1);
}

} // namespace
} // namespace hl::jobdecode
