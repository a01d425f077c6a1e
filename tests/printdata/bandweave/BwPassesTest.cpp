// The host-weaving pass writers and page ends of the band generator under the Reef form: when
// the passes of weave type 0 go out and what they print, how many passes a page end still owes,
// and, decoded as the printer prints it, every line of every page length printed exactly once
// and whole (as one whole line, as its two complementary masks or in all its dot phases) in
// every weave and resolution class the tables serve. Also the set-ups that have no passes.
#include "BwTestSupport.h"
#include "jobdecode/JobDecoder.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace hl::bw {
namespace {

using test::Band;
using test::Recorder;
using Bytes = std::vector<uint8_t>;

BwInit ReefHost(Recorder& rec, int32_t type, int32_t dotMode, int32_t hres, int32_t vres,
                int32_t planes, int32_t width) {
    BwInit a;
    a.width = width;
    a.hres = hres;
    a.vres = vres;
    a.planes = planes;
    a.dotMode = dotMode;
    a.out = rec.fn();
    a.dotSize = 101;
    a.weaveType = type;
    a.form = BwForm::Reef;
    a.pageLength = 360 * 100;
    a.paperWidth = 360 * 10;
    return a;
}

uint8_t LineByte(int32_t line) {
    return uint8_t(line % 251 + 1);
}

bool IsFeed(const Bytes& c, int32_t n) {
    return c == Bytes{0x1B, 0x28, 0x76, 0x04, 0x00, uint8_t(n), uint8_t(n >> 8), 0, 0};
}

size_t Feeds(const Recorder& rec, size_t from, int32_t n) {
    return size_t(std::count_if(rec.calls.begin() + long(from), rec.calls.end(),
                                [&](const Bytes& c) { return IsFeed(c, n); }));
}

// Type 0 at 720 dpi (pitch 4, 4 start-up passes, 61 lines a feed, 3 overlap nozzles): nothing goes
// out before line 73; pass 1 then prints 45 blank nozzles, lines 1, 5, ..., 61 whole and 65, 69,
// 73 under m1; passes follow every 61 lines, and pass 5 (line 317) prints 65, 69, 73 under m0,
// 77 to 305 whole and 309, 313, 317 under m1.
TEST(BwHostWeave, Type0At720FirstOutputAtLine73) {
    Recorder rec;
    BandWeaver w;
    ASSERT_EQ(w.Init(ReefHost(rec, 0, 0, 720, 720, 1, 16)), pd::kPdOk);
    const size_t preamble = rec.calls.size();
    std::vector<Band> bands;
    size_t seen = preamble;
    uint8_t* buffer = w.GetBuffer();
    for (int32_t line = 1; line <= 317; ++line) {
        if (line < 73) {
            ASSERT_EQ(rec.calls.size(), preamble) << line;
        }
        std::memset(buffer, LineByte(line), 2);
        buffer = w.Out(buffer, 16);
        ASSERT_NE(buffer, nullptr);
        test::CollectBands(rec, seen, line, bands);
    }
    ASSERT_EQ(bands.size(), 5u);
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(bands[k].atLine, 73 + 61 * int32_t(k));
        EXPECT_EQ(bands[k].rows.size(), 64u);
    }
    EXPECT_EQ(Feeds(rec, preamble, 61), 5u);
    auto row = [](int32_t line, uint8_t mask) {
        const uint8_t b = line == 0 ? 0 : uint8_t(LineByte(line) & mask);
        return Bytes{b, b};
    };
    for (int32_t m = 0; m < 64; ++m) {
        SCOPED_TRACE(m);
        const Bytes first = m < 45 ? row(0, 0) : row(1 + 4 * (m - 45), m < 61 ? 0xFF : 0xAA);
        EXPECT_EQ(bands[0].rows[size_t(m)], first);
        const uint8_t mask = m < 3 ? 0x55 : m < 61 ? 0xFF : 0xAA;
        EXPECT_EQ(bands[4].rows[size_t(m)], row(65 + 4 * m, mask));
    }
}

// How many passes a page end of type 0 still owes: the last is the last pass whose first nozzle
// prints a line of the page (from the table's short-page row when the page has no more lines
// than the pitch). A page without lines gets none.
TEST(BwHostWeave, Type0PageEnd) {
    struct Case {
        int32_t vres;
        int32_t lines;
        int32_t passesBefore;
        int32_t passesAfter;
    } cases[] = {{720, 100, 1, 5}, {1440, 1, 0, 5}, {720, 0, 0, 0},  {360, 1, 0, 1},
                 {360, 2, 0, 2},   {1440, 3, 0, 7}, {1440, 8, 0, 8}, {720, 73, 1, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.vres) + " dpi, " + std::to_string(c.lines) + " lines");
        Recorder rec;
        BandWeaver w;
        ASSERT_EQ(w.Init(ReefHost(rec, 0, 0, 720, c.vres, 1, 16)), pd::kPdOk);
        uint8_t* buffer = w.GetBuffer();
        for (int32_t line = 1; line <= c.lines; ++line) {
            std::memset(buffer, LineByte(line), 2);
            buffer = w.Out(buffer, 16);
            ASSERT_NE(buffer, nullptr);
        }
        EXPECT_EQ(w.PassCount(), c.passesBefore);
        const size_t before = rec.calls.size();
        ASSERT_EQ(w.Flush(), pd::kPdOk);
        EXPECT_EQ(w.PassCount(), c.passesAfter);
        EXPECT_EQ(Feeds(rec, before, 61), size_t(c.passesAfter - c.passesBefore));
        if (c.passesAfter == c.passesBefore) {
            EXPECT_EQ(rec.calls.size(), before);
        }
    }
}

// A page of one line at 1440 dpi: passes 1 to 5, of which only pass 5 prints a line (line 1, at
// its first used nozzle, 22); coded, the blank passes send no raster at all, only their feeds.
TEST(BwHostWeave, OneLinePageAt1440) {
    {
        Recorder rec;
        BandWeaver w;
        ASSERT_EQ(w.Init(ReefHost(rec, 0, 0, 720, 1440, 1, 16)), pd::kPdOk);
        size_t seen = rec.calls.size();
        uint8_t* buffer = w.GetBuffer();
        std::memset(buffer, 0xC3, 2);
        ASSERT_NE(w.Out(buffer, 16), nullptr);
        ASSERT_EQ(w.Flush(), pd::kPdOk);
        std::vector<Band> bands;
        test::CollectBands(rec, seen, 2, bands);
        ASSERT_EQ(bands.size(), 5u);
        for (size_t k = 0; k < 5; ++k) {
            for (size_t m = 0; m < bands[k].rows.size(); ++m) {
                const bool ink = k == 4 && m == 22;
                EXPECT_EQ(bands[k].rows[m], ink ? (Bytes{0xC3, 0xC3}) : (Bytes{0, 0}))
                    << "pass " << k + 1 << " nozzle " << m;
            }
        }
    }
    Recorder rec;
    BandWeaver w;
    ASSERT_EQ(w.Init(ReefHost(rec, 0, 10, 720, 1440, 1, 16)), pd::kPdOk);
    const size_t preamble = rec.calls.size();
    uint8_t* buffer = w.GetBuffer();
    std::memset(buffer, 0xC3, 2);
    ASSERT_NE(w.Out(buffer, 16), nullptr);
    ASSERT_EQ(w.Flush(), pd::kPdOk);
    const auto rasters =
        std::count_if(rec.calls.begin() + long(preamble), rec.calls.end(),
                      [](const Bytes& c) { return c.size() >= 2 && c[0] == 0x1B && c[1] == 0x69; });
    EXPECT_EQ(rasters, 1);
    EXPECT_EQ(Feeds(rec, preamble, 61), 5u);
}

// ---- Every line of every page length ----------------------------------------------------------

struct WeaveCase {
    const char* name;
    int32_t type;
    int32_t dotMode;
    int32_t hres;
    int32_t vres;
    int32_t maxLines; // past the start-up passes and two feed cycles
};

void PrintTo(const WeaveCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr int32_t kPlanes = 2;
constexpr int32_t kWidth = 11;
constexpr int32_t kLeft = 5;

int32_t BitsOf(int32_t dotMode) {
    return dotMode == 5 || dotMode == 15 ? 2 : 1;
}

// The inked dots of a decoded page: (raster, colour code) -> column -> dot value.
using InkedDots = std::map<std::pair<int32_t, int32_t>, std::map<int32_t, uint32_t>>;

// The page as the job decoder's printer prints it; "" or what it refuses.
std::string PrinterDots(const Bytes& stream, InkedDots& dots) {
    jobdecode::DecodeOptions options;
    options.inks = {2, 1};
    const jobdecode::DecodedJob job = jobdecode::DecodeJob(stream, options);
    if (!job.ok()) {
        return "decoder: " + job.errors.front().message;
    }
    if (job.overlapping_dots != 0) {
        return std::to_string(job.overlapping_dots) + " dots printed twice";
    }
    for (const auto& [code, plane] : job.planes) {
        for (const auto& [raster, row] : plane.rows) {
            for (size_t x = 0; x < row.size(); ++x) {
                if (row[x] != 0) {
                    dots[{raster, code}][int32_t(x)] = row[x];
                }
            }
        }
    }
    return "";
}

// Runs a page of `lines` lines and decodes it; the first failure, or "". `firstRaster` keeps
// where line 1 stood on the first page with lines.
std::string CheckPage(const WeaveCase& c, int32_t lines, std::optional<int32_t>& firstRaster) {
    const int32_t bits = BitsOf(c.dotMode);
    Recorder rec;
    BandWeaver w;
    BwInit a = ReefHost(rec, c.type, c.dotMode, c.hres, c.vres, kPlanes, kWidth);
    a.leftDots = kLeft;
    a.topfeed = 3;
    if (w.Init(a) != pd::kPdOk) {
        return "refused set-up";
    }
    uint8_t* buffer = w.GetBuffer();
    for (int32_t line = 1; line <= lines; ++line) {
        if (buffer == nullptr) {
            return "no buffer for line " + std::to_string(line);
        }
        test::FillLine(buffer, line, kPlanes, kWidth, bits, w.LineSize());
        buffer = w.Out(buffer, kWidth);
    }
    if (buffer == nullptr) {
        return "no buffer after the last line";
    }
    if (w.Flush() != pd::kPdOk) {
        return "page end failed";
    }
    // The generator codes a host-weaving band as one run-length stream over all its rows, which
    // the stream decoder of the band tests reads; the job decoder reads every row on its own, so
    // it reads the uncoded weaves.
    const test::DecodedPage page = test::DecodeStream(rec.all(), c.hres, c.vres);
    if (!page.error.empty()) {
        return "stream: " + page.error;
    }
    if (page.doubleHits != 0) {
        return std::to_string(page.doubleHits) + " dots printed twice";
    }
    std::vector<InkedDots> views{page.dots};
    if (c.dotMode == 0) {
        views.emplace_back();
        if (const std::string e = PrinterDots(rec.all(), views.back()); !e.empty()) {
            return e;
        }
    }
    for (const InkedDots& dots : views) {
        if (lines == 0) {
            if (!dots.empty()) {
                return "ink on a page without lines";
            }
            continue;
        }
        // Line 1 (inked in plane 0) stands at the same raster whatever the page's length.
        const int32_t top = dots.empty() ? INT32_MIN : dots.begin()->first.first;
        if (!firstRaster) {
            firstRaster = top;
        }
        if (top != *firstRaster) {
            return "line 1 at raster " + std::to_string(top) + ", not " +
                   std::to_string(*firstRaster);
        }
        size_t inkedRows = 0;
        for (int32_t l = 1; l <= lines; ++l) {
            for (int32_t p = 0; p < kPlanes; ++p) {
                std::map<int32_t, uint32_t> want;
                for (int32_t d = 0; d < kWidth; ++d) {
                    if (const uint32_t v = test::PageDot(l, p, d, bits); v != 0) {
                        want[kLeft + d] = v;
                    }
                }
                const auto it = dots.find({top + l - 1, p == 0 ? 2 : 1});
                const std::map<int32_t, uint32_t> got =
                    it == dots.end() ? std::map<int32_t, uint32_t>{} : it->second;
                inkedRows += it == dots.end() ? 0 : 1;
                if (got != want) {
                    return "line " + std::to_string(l) + " plane " + std::to_string(p) +
                           " not printed whole";
                }
            }
        }
        if (inkedRows != dots.size()) {
            return "ink outside the page's lines";
        }
    }
    return "";
}

class BwEveryPageLength : public ::testing::TestWithParam<WeaveCase> {};

TEST_P(BwEveryPageLength, EveryLinePrintedOnceAndWhole) {
    const WeaveCase c = GetParam();
    std::optional<int32_t> firstRaster;
    for (int32_t lines = 0; lines <= c.maxLines; ++lines) {
        const std::string failure = CheckPage(c, lines, firstRaster);
        ASSERT_EQ(failure, "") << "page of " << lines << " lines";
    }
}

INSTANTIATE_TEST_SUITE_P(Weaves, BwEveryPageLength,
                         ::testing::Values(WeaveCase{"Type0At360", 0, 0, 360, 360, 260},
                                           WeaveCase{"Type0At720Coded", 0, 10, 720, 720, 400},
                                           WeaveCase{"Type0At1440TwoBit", 0, 15, 720, 1440, 640},
                                           WeaveCase{"Type1At360", 1, 0, 360, 360, 200},
                                           WeaveCase{"Type1At720", 1, 10, 720, 720, 330},
                                           WeaveCase{"Type17At1440TwoBit", 17, 15, 720, 1440, 600},
                                           WeaveCase{"Type2At360", 2, 10, 720, 360, 200},
                                           WeaveCase{"Type2At720TwoBit", 2, 15, 1440, 720, 330},
                                           WeaveCase{"Type2At1440", 2, 0, 1440, 1440, 600},
                                           WeaveCase{"Type3At360", 3, 10, 1440, 360, 170},
                                           WeaveCase{"Type3At720TwoBit", 3, 15, 1440, 720, 300},
                                           WeaveCase{"Type6At720", 6, 10, 1440, 720, 260}),
                         [](const ::testing::TestParamInfo<WeaveCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- Set-ups without passes ---------------------------------------------------------------------

// A variable-feed weave whose table has no passes for the resolution class (a cycle of 0) is
// refused at its set-up with nothing written, so no pass writer ever divides by the cycle.
TEST(BwHostWeave, CycleOfZeroIsRefused) {
    struct Case {
        const char* name;
        int32_t type;
        int32_t hres;
        int32_t vres;
    } cases[] = {
        {"four columns at 1440", 3, 1440, 1440},
        {"eight columns at 360", 6, 1440, 360},
        {"eight columns at 1440", 6, 1440, 1440},
        {"four columns, type 48, at 1440", 48, 1440, 1440},
        {"eight columns, type 100, at 360", 100, 1440, 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder rec;
        BandWeaver w;
        EXPECT_EQ(w.Init(ReefHost(rec, c.type, 10, c.hres, c.vres, 10, 64)), pd::kPdBwNoPasses);
        EXPECT_TRUE(rec.calls.empty());
        EXPECT_FALSE(w.Started());
        EXPECT_EQ(w.GetBuffer(), nullptr);
        EXPECT_EQ(w.Flush(), pd::kPdBwNotStarted);
    }

    // A weave entry that brings its own table with a cycle of 0 at 720 dpi.
    std::vector<int32_t> own(CompiledTables().mwp2.begin(), CompiledTables().mwp2.end());
    own[size_t(mwp::kCycle + 1)] = 0;
    const MwSelect list[] = {{"own", "own table", 1, 0xF, own}, {"", "end", kTypeEnd, 0, {}}};
    for (const int32_t vres : {360, 720}) {
        SCOPED_TRACE(vres);
        Recorder rec;
        BandWeaver w;
        ASSERT_NE(w.SelectMw(list, "own"), nullptr);
        const pd::PdCode code = w.Init(ReefHost(rec, 1, 10, 720, vres, 10, 64));
        EXPECT_EQ(code, vres == 720 ? pd::kPdBwNoPasses : pd::kPdOk);
        EXPECT_EQ(rec.calls.empty(), vres == 720);
    }
}

} // namespace
} // namespace hl::bw
