// The pass writers of the weave types with a pass cycle, against pass tables worked out by hand
// from the compiled tables: when each pass goes out, which lines it prints, how many blank rows
// it carries and which column group it keeps.
#include "bandweave/BandWeave.h"

#include "BwTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>

namespace hl::bw {
namespace {

using test::Band;
using test::Recorder;
using Bytes = std::vector<uint8_t>;

// A one-plane page of `width` dots.
BwInit OnePlane(Recorder& rec, int32_t type, int32_t dotMode, int32_t hres, int32_t vres,
                int32_t width) {
    BwInit a;
    a.width = width;
    a.hres = hres;
    a.vres = vres;
    a.planes = 1;
    a.dotMode = dotMode;
    a.out = rec.fn();
    a.dotSize = 1;
    a.weaveType = type;
    return a;
}

// Runs a page of `lines` lines (every byte of line L is fill(L)) through an uncoded one-plane
// writer and splits what it wrote into bands.
std::vector<Band> RunPage(int32_t type, int32_t hres, int32_t vres, int32_t width, int32_t lines,
                          uint8_t (*fill)(int32_t), bool flush, BandWeaver& w, Recorder& rec) {
    EXPECT_EQ(w.Init(OnePlane(rec, type, 0, hres, vres, width)), pd::kPdOk);
    std::vector<Band> bands;
    size_t seen = rec.calls.size();
    auto collect = [&](int32_t atLine) { test::CollectBands(rec, seen, atLine, bands); };
    uint8_t* buffer = w.GetBuffer();
    for (int32_t line = 1; line <= lines && buffer != nullptr; ++line) {
        std::memset(buffer, fill(line), size_t(w.LineSize()));
        buffer = w.Out(buffer, width);
        collect(line);
    }
    EXPECT_NE(buffer, nullptr);
    if (flush) {
        EXPECT_EQ(w.Flush(), pd::kPdOk);
        collect(lines + 1);
    }
    return bands;
}

// Every second dot from dot 0 of a byte repeated over a 16-dot line: bits 7, 5, 3 and 1 of the
// byte, twice.
uint8_t EvenDots(uint8_t b) {
    const uint8_t half =
        uint8_t(((b >> 7) & 1) << 3 | ((b >> 5) & 1) << 2 | ((b >> 3) & 1) << 1 | ((b >> 1) & 1));
    return uint8_t(half << 4 | half);
}

uint8_t LineNumber(int32_t line) {
    return uint8_t(line);
}

// Weave type 2 at 720 dpi (f = 4, 8 passes a cycle): nothing goes out before line 29; the first
// pass has 54 blank nozzles and then lines 1, 5, ..., 29, each reduced to its even dots; the
// passes after it follow every 31 lines.
TEST(BwCyclePass, Type2At720FirstPassAtLine29) {
    Recorder rec;
    BandWeaver w;
    const auto bands = RunPage(2, 720, 720, 16, 100, LineNumber, false, w, rec);
    ASSERT_GE(bands.size(), 3u);
    EXPECT_EQ(bands[0].atLine, 29);
    EXPECT_EQ(bands[1].atLine, 60);
    EXPECT_EQ(bands[2].atLine, 91);
    EXPECT_EQ(bands.size(), 3u);
    const Band& b = bands[0];
    EXPECT_EQ(b.rowBytes, 1);
    ASSERT_EQ(b.rows.size(), 62u);
    for (size_t m = 0; m < 62; ++m) {
        const uint8_t want = m < 54 ? 0 : EvenDots(uint8_t(1 + 4 * (m - 54)));
        EXPECT_EQ(b.rows[m], Bytes{want}) << "nozzle " << m + 1;
    }
    // The first pass is followed by a feed of 31.
    bool feed = false;
    for (const Bytes& c : rec.calls) {
        feed = feed || c == Bytes{0x1B, 0x28, 0x76, 0x04, 0x00, 31, 0, 0, 0};
    }
    EXPECT_TRUE(feed);
}

// Weave type 3 at 360 dpi (f = 2): each pass is 60 lines and 3 blank rows after them, 63 rows
// in the header; the first pass is due at line 15 with 52 blank nozzles and lines 1, 3, ..., 15,
// each reduced to every fourth dot (phase 0: bits 7 and 3 of each byte).
TEST(BwCyclePass, Type3At360SixtyLinesAndThreeBlank) {
    Recorder rec;
    BandWeaver w;
    const auto bands = RunPage(3, 720, 360, 16, 80, LineNumber, true, w, rec);
    ASSERT_FALSE(bands.empty());
    EXPECT_EQ(bands[0].atLine, 15);
    for (const Band& b : bands) {
        ASSERT_EQ(b.rows.size(), 63u);
        EXPECT_EQ(b.rowBytes, 1);
        for (size_t m = 60; m < 63; ++m) {
            EXPECT_EQ(b.rows[m], Bytes{0});
        }
    }
    for (size_t m = 0; m < 60; ++m) {
        uint8_t want = 0;
        if (m >= 52) {
            const uint8_t v = uint8_t(1 + 2 * (m - 52));
            const uint8_t q = uint8_t(((v >> 7) & 1) << 1 | ((v >> 3) & 1));
            want = uint8_t(q << 6 | q << 4);
        }
        EXPECT_EQ(bands[0].rows[m], Bytes{want}) << "nozzle " << m + 1;
    }
}

// Weave type 6 at 720 dpi keeps every eighth dot; over one cycle the passes' phases run through
// 0 to 7. A page whose lines hold only dot q of each byte leaves ink in exactly the passes of
// phase q, so each of the first eight passes is inked on exactly one of the eight pages and no
// two passes share a page.
uint8_t (*const kOneDot[8])(int32_t) = {
    [](int32_t) -> uint8_t { return 0x80; }, [](int32_t) -> uint8_t { return 0x40; },
    [](int32_t) -> uint8_t { return 0x20; }, [](int32_t) -> uint8_t { return 0x10; },
    [](int32_t) -> uint8_t { return 0x08; }, [](int32_t) -> uint8_t { return 0x04; },
    [](int32_t) -> uint8_t { return 0x02; }, [](int32_t) -> uint8_t { return 0x01; }};

TEST(BwCyclePass, Type6At720PhasesRunThroughTheCycle) {
    std::vector<int32_t> pageOfPass(8, -1);
    for (int32_t q = 0; q < 8; ++q) {
        Recorder rec;
        BandWeaver w;
        const auto bands = RunPage(6, 1440, 720, 64, 120, kOneDot[q], false, w, rec);
        ASSERT_GE(bands.size(), 8u);
        for (size_t j = 0; j < 8; ++j) {
            EXPECT_EQ(bands[j].rowBytes, 1);
            bool ink = false;
            for (const Bytes& row : bands[j].rows) {
                ink = ink || row != Bytes{0};
            }
            if (ink) {
                EXPECT_EQ(pageOfPass[j], -1) << "pass " << j + 1 << " inked twice";
                pageOfPass[j] = q;
            }
        }
    }
    for (size_t j = 0; j < 8; ++j) {
        EXPECT_NE(pageOfPass[j], -1) << "pass " << j + 1 << " never inked";
    }
}

// With coding, a pass whose packed plane is all zero sends nothing for it and does not move the
// head back; a pass with ink sends its coded band and the move back over its packed width.
TEST(BwCyclePass, CodedEmptyPlaneSendsNothing) {
    for (const bool ink : {false, true}) {
        Recorder rec;
        BandWeaver w;
        ASSERT_EQ(w.Init(OnePlane(rec, 2, 10, 720, 720, 16)), pd::kPdOk);
        uint8_t* buffer = w.GetBuffer();
        for (int32_t line = 1; line < 29; ++line) {
            std::memset(buffer, ink ? 0xFF : 0, size_t(w.LineSize()));
            buffer = w.Out(buffer, 16);
            ASSERT_NE(buffer, nullptr);
        }
        const size_t before = rec.calls.size();
        std::memset(buffer, ink ? 0xFF : 0, size_t(w.LineSize()));
        ASSERT_NE(w.Out(buffer, 16), nullptr);
        bool raster = false;
        bool back = false;
        for (size_t i = before; i < rec.calls.size(); ++i) {
            const Bytes& c = rec.calls[i];
            raster = raster || (c.size() > 9 && c[0] == 0x1B && c[1] == 0x69);
            // Back over one packed byte: 8 dots at the pass's 360 dpi, 16 units of 1/720 inch.
            back = back || c == Bytes{0x1B, 0x28, 0x2F, 0x04, 0x00, 0xF0, 0xFF, 0xFF, 0xFF};
        }
        EXPECT_EQ(raster, ink);
        EXPECT_EQ(back, ink);
        EXPECT_EQ(w.Flush(), pd::kPdOk);
    }
}

// A table whose passes leave lines unprinted (feeds longer than a pass) makes the page end fail
// with a table refusal: it neither runs on nor reports a page it did not print. The buffers are
// given back either way.
TEST(BwCyclePass, PageEndOfATableThatMissesLinesFails) {
    Recorder rec;
    BandWeaver w;
    for (int32_t j = 0; j < 8; ++j) {
        w.Tables().mwp3[size_t(mwp::kFeeds + 64 + j)] = 248;
    }
    RunPage(2, 720, 720, 16, 100, LineNumber, false, w, rec);
    ASSERT_EQ(w.LinesReceived(), 100);
    EXPECT_EQ(w.Flush(), pd::kPdBwTable);
    EXPECT_EQ(w.Error(), pd::kPdBwTable);
    EXPECT_FALSE(w.HoldsBuffers());
    EXPECT_FALSE(w.Started());
}

} // namespace
} // namespace hl::bw
