// The Reef form of the band generator (QM01 to QM03: ten planes, dot codes 213 and 233, weave
// type 0 with the printer's own interleave): its page start byte for byte, the direct road of a
// line, what the job decoder prints from it, and the page end that writes nothing.
#include "BwTestSupport.h"
#include "foundation/ByteOrder.h"
#include "jobdecode/JobDecoder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace hl::bw {
namespace {

using test::Recorder;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kTenPlanes = 10;
const Bytes kTenCodes = {2, 1, 4, 0, 18, 17, 16, 48, 10, 11};

// The model's set-up at 720 x 720 dpi.
BwInit ReefInit(Recorder& rec, int32_t dotMode = 213) {
    BwInit a;
    a.width = 2000;
    a.hres = 720;
    a.vres = 720;
    a.planes = kTenPlanes;
    a.dotMode = dotMode;
    a.out = rec.fn();
    a.dotSize = 118;
    a.leftDots = 100;
    a.weaveType = 0;
    a.form = BwForm::Reef;
    a.paperWidth = 3000;
    a.topfeed = 10;
    a.pageLength = 4000;
    a.bidirectional = 0;
    a.interlace = 5;
    return a;
}

// The commands of a recorded stream (every call is one command or one coded band).
bool HasCall(const Recorder& rec, const Bytes& call) {
    return std::find(rec.calls.begin(), rec.calls.end(), call) != rec.calls.end();
}

bool HasCommand(const Recorder& rec, uint8_t letter) {
    return std::any_of(rec.calls.begin(), rec.calls.end(), [&](const Bytes& c) {
        return c.size() >= 3 && c[0] == 0x1B && c[1] == 0x28 && c[2] == letter;
    });
}

// The raster headers (ESC i) among the calls from `from` on.
std::vector<Bytes> RasterHeaders(const Recorder& rec, size_t from) {
    std::vector<Bytes> heads;
    for (size_t i = from; i < rec.calls.size(); ++i) {
        const Bytes& c = rec.calls[i];
        if (c.size() >= 9 && c[0] == 0x1B && c[1] == 0x69) {
            heads.emplace_back(c.begin(), c.begin() + 9);
        }
    }
    return heads;
}

TEST(BwReefForm, Preamble) {
    Recorder rec;
    BandWeaver w;
    ASSERT_EQ(w.Init(ReefInit(rec)), pd::kPdOk);
    Bytes want = {0x1B, 0x28, 0x47, 0x01, 0x00, 0x01,                         // graphics mode
                  0x1B, 0x28, 0x55, 0x05, 0x00, 0x08, 0x04, 0x04, 0x40, 0x0B, // units
                  0x1B, 0x55, 0x01,                                           // one direction
                  0x1B, 0x28, 0x4B, 0x02, 0x00, 0x00, 0x00,                   // colour mode
                  0x1B, 0x28, 0x69, 0x03, 0x00, 0x01, 0x05, 0x00, // printer weave, mode 5
                  0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x12,       // dot size 118 - 100
                  0x1B, 0x28, 0x43, 0x04, 0x00};
    AppendLE32(want, 4000);
    want.insert(want.end(), {0x1B, 0x28, 0x63, 0x08, 0x00});
    AppendLE32(want, 0);
    AppendLE32(want, 4000);
    want.insert(want.end(), {0x1B, 0x28, 0x53, 0x08, 0x00});
    AppendLE32(want, 3000);
    AppendLE32(want, 4000);
    want.insert(want.end(), {0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x0B, 0x04, 0x04});
    want.insert(want.end(), {0x1B, 0x28, 0x76, 0x04, 0x00});
    AppendLE32(want, 10);
    want.insert(want.end(), {0x1B, 0x28, 0x24, 0x04, 0x00});
    AppendLE32(want, 100);
    EXPECT_EQ(rec.all(), want);
    EXPECT_EQ(w.LineSize(), 250);
}

// The print direction, the top feed and the left margin: each command only as its value asks.
TEST(BwReefForm, PreambleDirectionFeedAndMargin) {
    struct Case {
        const char* name;
        int32_t bidirectional;
        std::optional<int32_t> feed;
        int32_t leftDots;
        uint8_t direction;
        bool feedCommand;
        bool marginCommand;
    } cases[] = {
        {"one direction", 0, 10, 100, 0x01, true, true},
        {"both directions", 1, 10, 100, 0x00, true, true},
        {"top feed 0", 0, 0, 100, 0x01, false, true},
        {"no top feed", 0, std::nullopt, 100, 0x01, false, true},
        {"left margin 0", 1, 10, 0, 0x00, true, false},
        {"left margin below 0", 0, 10, -4, 0x01, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder rec;
        BwInit a = ReefInit(rec);
        a.bidirectional = c.bidirectional;
        a.topfeed = c.feed;
        a.leftDots = c.leftDots;
        BandWeaver w;
        ASSERT_EQ(w.Init(a), pd::kPdOk);
        EXPECT_TRUE(HasCall(rec, Bytes{0x1B, 0x55, c.direction}));
        EXPECT_FALSE(HasCall(rec, Bytes{0x1B, 0x55, uint8_t(c.direction ^ 1)}));
        EXPECT_EQ(HasCommand(rec, 0x76), c.feedCommand);
        EXPECT_EQ(HasCommand(rec, 0x24), c.marginCommand);
    }
}

// One line of ten planes, plane k holding (k + 1) x 8 dots from its start: every plane is one
// coded one-line block in colour-slot order, then a carriage return and the left margin; after
// the ten the one-line feed and the left margin.
TEST(BwReefForm, DirectLineOfTenPlanes) {
    Recorder rec;
    BandWeaver w;
    ASSERT_EQ(w.Init(ReefInit(rec)), pd::kPdOk);
    uint8_t* buffer = w.GetBuffer();
    ASSERT_NE(buffer, nullptr);
    const size_t ls = size_t(w.LineSize());
    std::fill(buffer, buffer + kTenPlanes * ls, 0);
    for (size_t k = 0; k < size_t(kTenPlanes); ++k) {
        std::fill(buffer + k * ls, buffer + k * ls + k + 1, 0xFF);
    }
    const size_t from = rec.calls.size();
    ASSERT_EQ(w.Out(buffer, 2000), buffer); // the direct road gives the same buffer back
    Bytes margin = {0x1B, 0x28, 0x24, 0x04, 0x00};
    AppendLE32(margin, 100);
    Bytes want;
    for (size_t k = 0; k < size_t(kTenPlanes); ++k) {
        want.insert(want.end(), {0x1B, 0x69, kTenCodes[k], 0x01, 0x01, 0xFA, 0x00, 0x01, 0x00});
        // k + 1 bytes of FF, then 249 - k zeros (coded as a run of 129 and the rest).
        if (k == 0) {
            want.insert(want.end(), {0x00, 0xFF});
        } else {
            want.insert(want.end(), {uint8_t(1 - int(k + 1)), 0xFF});
        }
        want.insert(want.end(), {0x80, 0x00, uint8_t(1 - int(249 - k - 129)), 0x00});
        want.push_back(0x0D);
        want.insert(want.end(), margin.begin(), margin.end());
    }
    want.insert(want.end(), {0x1B, 0x28, 0x76, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00});
    want.insert(want.end(), margin.begin(), margin.end());
    EXPECT_EQ(rec.all(from), want);
}

// Dot code 233 (two bits a dot) puts 02 in the fifth byte of every raster header, 213 puts 01;
// the colour codes follow the slots 0 to 9.
TEST(BwReefForm, RasterHeaderDepthAndColourCodes) {
    struct Case {
        int32_t dotMode;
        uint8_t depth;
        uint16_t rowBytes;
    } cases[] = {{213, 0x01, 250}, {233, 0x02, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dotMode);
        Recorder rec;
        BandWeaver w;
        ASSERT_EQ(w.Init(ReefInit(rec, c.dotMode)), pd::kPdOk);
        uint8_t* buffer = w.GetBuffer();
        const size_t from = rec.calls.size();
        for (int32_t line = 1; line <= 3; ++line) {
            test::FillLine(buffer, line, kTenPlanes, 2000, c.dotMode == 233 ? 2 : 1, w.LineSize());
            ASSERT_EQ(w.Out(buffer, 2000), buffer);
        }
        const std::vector<Bytes> heads = RasterHeaders(rec, from);
        ASSERT_EQ(heads.size(), 3u * kTenPlanes);
        for (size_t i = 0; i < heads.size(); ++i) {
            const Bytes& h = heads[i];
            EXPECT_EQ(h[2], kTenCodes[i % kTenPlanes]) << i;
            EXPECT_EQ(h[4], c.depth) << i;
            EXPECT_EQ(h[5] | h[6] << 8, c.rowBytes) << i;
            EXPECT_EQ(h[7] | h[8] << 8, 1) << i;
        }
        EXPECT_EQ(w.Flush(), pd::kPdOk);
    }
}

// A single-plane buffer is written with colour code 0 (slot 3), its data from the buffer's start.
TEST(BwReefForm, SinglePlaneIsSlotThree) {
    EXPECT_EQ(MwSelectColor(0, 1), 3);
    EXPECT_EQ(MwSelectColor(0, 10), 0);
    EXPECT_EQ(MwSelectColor(9, 10), 9);
    EXPECT_EQ(MwSelectColor(10, 11), 0);
    EXPECT_EQ(MwSelectColor(-1, 10), 0);

    Recorder rec;
    BwInit a = ReefInit(rec, 211); // coded, one bit a dot
    a.planes = 1;
    a.width = 16;
    BandWeaver w;
    ASSERT_EQ(w.Init(a), pd::kPdOk);
    uint8_t* buffer = w.GetBuffer();
    buffer[0] = 0x12;
    buffer[1] = 0x34;
    const size_t from = rec.calls.size();
    ASSERT_EQ(w.Out(buffer, 16), buffer);
    ASSERT_GE(rec.calls.size(), from + 1);
    // Two different bytes code to three: they go out as they stand (compression byte 00).
    EXPECT_EQ(rec.calls[from],
              (Bytes{0x1B, 0x69, 0x00, 0x00, 0x01, 0x02, 0x00, 0x01, 0x00, 0x12, 0x34}));
}

// A plane line without a dot writes nothing for its plane; the line still ends with its feed, and
// the page end of the direct road writes no byte, also with the micro shift on.
TEST(BwReefForm, EmptyPlanesAndThePageEnd) {
    Recorder rec;
    BwInit a = ReefInit(rec);
    a.shiftOdd = 1;
    BandWeaver w;
    ASSERT_EQ(w.Init(a), pd::kPdOk);
    uint8_t* buffer = w.GetBuffer();
    const size_t ls = size_t(w.LineSize());
    std::fill(buffer, buffer + kTenPlanes * ls, 0);
    std::fill(buffer + 8 * ls, buffer + 9 * ls, 0x0F); // slot 8 only
    const size_t from = rec.calls.size();
    ASSERT_EQ(w.Out(buffer, 2000), buffer);
    const std::vector<Bytes> heads = RasterHeaders(rec, from);
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(heads[0][2], 10);
    std::fill(buffer, buffer + kTenPlanes * ls, 0);
    const size_t second = rec.calls.size();
    ASSERT_EQ(w.Out(buffer, 2000), buffer);
    Bytes want = {0x1B, 0x28, 0x76, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00}; // one-line feed
    want.insert(want.end(), {0x1B, 0x28, 0x24, 0x04, 0x00});
    AppendLE32(want, 100);
    EXPECT_EQ(rec.all(second), want); // the micro shift follows odd lines only
    const size_t end = rec.calls.size();
    EXPECT_EQ(w.Flush(), pd::kPdOk);
    EXPECT_EQ(rec.calls.size(), end);
    EXPECT_FALSE(w.HoldsBuffers());
}

// The buffer-set size: 0 or below is taken as 1, so the 500 band buffers give 500 sets; 2 gives
// 250.
TEST(BwReefForm, BufferSetsOfAtLeastOne) {
    struct Case {
        int32_t lineGroup;
        int32_t sets;
    } cases[] = {{0, 500}, {-3, 500}, {1, 500}, {2, 250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lineGroup);
        Recorder rec;
        BwInit a = ReefInit(rec);
        a.width = 64;
        a.bufsets = c.lineGroup;
        BandWeaver w;
        ASSERT_EQ(w.Init(a), pd::kPdOk);
        int32_t sets = 0;
        while (sets <= kBandBuffers) {
            uint8_t** set = w.GetBuffers();
            if (set == nullptr) {
                break;
            }
            EXPECT_NE(set[0], nullptr);
            ++sets;
        }
        EXPECT_EQ(sets, c.sets);
    }
}

// An output that fails during the preamble refuses the start, and the bytes already given stay
// given; one that fails during a line gives no buffer back, and the page end reports it.
TEST(BwReefForm, FailingOutput) {
    for (const size_t failAt : {size_t(0), size_t(5), size_t(11)}) { // 11: the left margin
        SCOPED_TRACE(failAt);
        Recorder rec;
        rec.failAfter = true;
        rec.failAt = failAt;
        BandWeaver w;
        EXPECT_EQ(w.Init(ReefInit(rec)), pd::kPdWriteFailed);
        EXPECT_EQ(rec.calls.size(), failAt);
        EXPECT_FALSE(w.Started());
        EXPECT_FALSE(w.HoldsBuffers());
    }
    Recorder rec;
    BandWeaver w;
    ASSERT_EQ(w.Init(ReefInit(rec)), pd::kPdOk);
    uint8_t* buffer = w.GetBuffer();
    test::FillLine(buffer, 1, kTenPlanes, 2000, 1, w.LineSize());
    rec.failAfter = true;
    rec.failAt = rec.calls.size() + 4; // within the third plane
    EXPECT_EQ(w.Out(buffer, 2000), nullptr);
    EXPECT_EQ(w.Error(), pd::kPdWriteFailed);
    EXPECT_EQ(w.Flush(), pd::kPdWriteFailed);
    EXPECT_FALSE(w.HoldsBuffers());
}

// Ten planes are the Reef form's; the eight-ink forms keep refusing a ninth.
TEST(BwReefForm, PlaneCounts) {
    struct Case {
        BwForm form;
        int32_t planes;
        bool ok;
    } cases[] = {{BwForm::Reef, 10, true}, {BwForm::Reef, 11, false}, {BwForm::Reef, 0, false},
                 {BwForm::Qy, 8, true},    {BwForm::Qy, 9, false},    {BwForm::Wumk, 10, false},
                 {BwForm::Tool, 10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.planes);
        Recorder rec;
        BwInit a = ReefInit(rec);
        a.form = c.form;
        a.planes = c.planes;
        BandWeaver w;
        EXPECT_EQ(w.Init(a) == pd::kPdOk, c.ok);
        if (!c.ok) {
            EXPECT_EQ(w.Error(), pd::kPdBwPlanes);
            EXPECT_TRUE(rec.calls.empty());
        }
    }
}

// A page of the model's road as the printer prints it: every line of every plane at its raster
// below the top feed and from the left margin on, in its ink, nothing printed twice, inside the
// page format the preamble set.
TEST(BwReefForm, DecodedPageOfTheDirectRoad) {
    struct Case {
        int32_t dotMode;
        int32_t bits;
        int32_t hres;
        int32_t vres;
    } cases[] = {{213, 1, 720, 720},
                 {233, 2, 720, 720},
                 {233, 2, 1440, 720},
                 {213, 1, 360, 360},
                 {213, 1, 720, 1440}};
    constexpr int32_t kWidth = 301;
    constexpr int32_t kLines = 24;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dotMode * 100000 + c.hres * 10 + c.vres / 360);
        Recorder rec;
        BwInit a = ReefInit(rec, c.dotMode);
        a.hres = c.hres;
        a.vres = c.vres;
        a.width = kWidth;
        a.leftDots = 37;
        a.topfeed = 11;
        BandWeaver w;
        ASSERT_EQ(w.Init(a), pd::kPdOk);
        uint8_t* buffer = w.GetBuffer();
        for (int32_t line = 1; line <= kLines; ++line) {
            test::FillLine(buffer, line, kTenPlanes, kWidth, c.bits, w.LineSize());
            ASSERT_EQ(w.Out(buffer, kWidth), buffer);
        }
        ASSERT_EQ(w.Flush(), pd::kPdOk);

        jobdecode::DecodeOptions options;
        options.inks.assign(kTenCodes.begin(), kTenCodes.end());
        const jobdecode::DecodedJob job = jobdecode::DecodeJob(rec.all(), options);
        ASSERT_TRUE(job.ok()) << job.errors.front().message;
        EXPECT_EQ(job.h_res, c.hres);
        EXPECT_EQ(job.v_res, c.vres);
        EXPECT_EQ(job.overlapping_dots, 0);
        EXPECT_EQ(job.page.top_margin, 0);
        ASSERT_TRUE(job.page.paper_width.has_value());
        EXPECT_EQ(*job.page.paper_width, 3000 * c.hres / 360);
        ASSERT_EQ(job.planes.size(), size_t(kTenPlanes));
        const size_t bytes = size_t(w.LineSize());
        Bytes line(bytes * kTenPlanes);
        for (int32_t l = 1; l <= kLines; ++l) {
            test::FillLine(line.data(), l, kTenPlanes, kWidth, c.bits, w.LineSize());
            for (size_t p = 0; p < size_t(kTenPlanes); ++p) {
                const auto& plane = job.planes.at(kTenCodes[p]);
                const Bytes want(line.begin() + long(p * bytes),
                                 line.begin() + long((p + 1) * bytes));
                EXPECT_EQ(jobdecode::PackedRow(plane, 11 + l - 1, c.bits, bytes, 37), want)
                    << "line " << l << " plane " << p;
            }
        }
        for (const auto& [code, plane] : job.planes) {
            EXPECT_EQ(plane.rows.begin()->first, 11) << code;
            EXPECT_EQ(plane.rows.rbegin()->first, 11 + kLines - 1) << code;
        }
    }
}

} // namespace
} // namespace hl::bw
