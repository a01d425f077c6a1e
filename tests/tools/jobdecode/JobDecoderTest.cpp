// The job decoder: sample pages through the engine decoded back bit for bit in each authored
// mode, a hand-made header, and malformed commands reported at their offsets.
#include "jobdecode/JobDecoder.h"

#include "jobdecode/MwSampleJob.h"

#include <gtest/gtest.h>

namespace hl::jobdecode {
namespace {

using Bytes = std::vector<uint8_t>;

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
        o.top_offset = job->top_offset;
        const DecodedJob d = DecodeJob(job->bytes, o);
        ASSERT_TRUE(d.ok()) << d.errors[0].offset << ": " << d.errors[0].message;
        EXPECT_EQ(d.overlapping_dots, 0);
        EXPECT_GT(d.raster_bands, 0);
        for (int32_t p = 0; p < page.planes; ++p) {
            const auto it = d.planes.find(kCode[p]);
            ASSERT_NE(it, d.planes.end());
            for (int32_t l = 0; l < page.lines; ++l) {
                const Bytes want(page.line(l, p), page.line(l, p) + page.plane_stride);
                ASSERT_EQ(PackedRow(it->second, l, m.bits, size_t(page.plane_stride)), want)
                    << "plane " << p << " line " << l;
            }
        }
    }
}

TEST(JobDecoder, HeaderRecordsAndUnits) {
    const Bytes job = {
        0x00, 0x00, 0x00, 0x1B, 0x01, '@',  'K',  'V',  'Q',  ' ',  '1', 0x0A, '@', 0x0A, // exit
        0x1B, 0x40,                                                                       // ESC @
        0x1B, 0x28, 0x52, 0x08, 0x00, 0x00, 'R',  'E',  'M',  'O',  'T', 'E',  '1',       // remote
        'P',  'M',  0x02, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x00, 0x00,                       // PM, end
        0x1B, 0x28, 0x55, 0x05, 0x00, 0x04, 0x04, 0x02, 0x40, 0x0B, // ESC ( U: 720 x 1440
        0x1B, 0x72, 0x01, 0x1B, 0x5C, 0x04, 0x00,                   // magenta, 4 units
        0x1B, 0x2E, 0x00, 0x05, 0x05, 0x01, 0x08, 0x00, 0xC0,       // one row, one dot
        0x0C};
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

TEST(JobDecoder, MalformedCommandsAreReportedAtTheirOffsets) {
    const Bytes ok = {0x1B, 0x40};
    struct Case {
        Bytes tail;
        size_t offset; // from the start of the tail
        const char* what;
    } cases[] = {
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
    for (const Case& c : cases) {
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

} // namespace
} // namespace hl::jobdecode
