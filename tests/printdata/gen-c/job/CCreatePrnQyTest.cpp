// The Qy job writer: the preamble and remote-mode header record by record, the raster preamble
// and its data headers, the page length, and the footer in each of its forms.
#include "gen-c/job/CCreatePrnQy.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

namespace hl::genC {
namespace {

namespace fs = std::filesystem;

// The stream buffer iterator takes every byte, whitespace included. A file that cannot be opened
// gives an empty result and no error, which is why callers check the size before they index into
// it.
Bytes ReadAllBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A braced list picks this overload and a string literal the next one. The text overload adds no
// closing zero, so a record that ends in 00 has to add it separately.
void Add(Bytes& b, std::initializer_list<uint8_t> bytes) { b.insert(b.end(), bytes); }
void Add(Bytes& b, std::string_view text) { b.insert(b.end(), text.begin(), text.end()); }

// The parts are 16384 bytes of 0x11, three zeros, 24 bytes of text and the two bytes of ESC @,
// 16413 in all. Tests use the sum to skip to the first header record, and as the size of a file
// whose header was refused.
constexpr size_t kPreamble = 16384 + 3 + 24 + 2;
// The count 0x08 0x00 is stored low byte first and covers the 00 after it and the seven characters
// of "REMOTE1".
const Bytes kRemoteStart = {0x1B, 0x28, 0x52, 0x08, 0x00, 0x00, 'R', 'E', 'M', 'O', 'T', 'E', '1'};
// The block resets with ESC @, opens remote mode again with the bytes of kRemoteStart, and then
// holds the records IR, JE and LD, whose counts are 2, 1 and 0. The bytes 1B 00 00 00 end it.
const Bytes kRemoteClose = {0x1B, 0x40, 0x1B, 0x28, 0x52, 0x08, 0x00, 0x00, 'R',  'E',  'M',  'O',
                            'T',  'E',  '1',  'I',  'R',  0x02, 0x00, 0x00, 0x02, 'J',  'E',  0x01,
                            0x00, 0x00, 'L',  'D',  0x00, 0x00, 0x1B, 0x00, 0x00, 0x00};

// Each test builds a writer on the same job path in a scratch folder and compares the bytes that
// reach the disk. The helpers give a valid request, which a test then changes in the one or two
// fields it is about.
class QyWriterTest : public ::testing::Test {
protected:
    fs::path job() const { return m_dir / "Chart.prn"; }
    road::JobRequest request(uint32_t h = 1440, uint32_t v = 720) const {
        road::JobRequest r;
        r.job = job();
        r.hRes = h;
        r.vRes = v;
        r.media = 15;
        r.paperPath = road::PaperPath::Sheet;
        return r;
    }
    // The header records after the preamble.
    Bytes header(const road::JobRequest& r, const std::string& app = "HueLedger") {
        CCreatePrnQy writer(r, job(), 1, app);
        EXPECT_EQ(writer.WriteHeader(), kPdOk);
        const Bytes all = ReadAllBytes(job());
        EXPECT_GE(all.size(), kPreamble);
        // EXPECT_GE does not stop the function, so the start is clamped: a file shorter than the
        // preamble gives an empty header instead of an iterator past the end.
        return Bytes(all.begin() + std::min(kPreamble, all.size()), all.end());
    }
    // The bytes the footer appends to an empty file.
    Bytes footer(const road::JobRequest& r, uint16_t remote = 1) {
        // Truncating on every call keeps the cases of a loop apart, because the footer goes after
        // whatever the file already holds.
        std::ofstream(job(), std::ios::binary | std::ios::trunc);
        CCreatePrnQy writer(r, job(), remote, "HueLedger");
        EXPECT_EQ(writer.WriteFooter(), kPdOk);
        return ReadAllBytes(job());
    }

    hl::test::ScratchDir m_dir{"hl-genc-qy"};
};

TEST_F(QyWriterTest, HeaderRecordByRecord) {
    road::JobRequest r = request();
    r.inkMode = road::InkMode::MatteBlack;
    r.autoCut = true;
    CCreatePrnQy writer(r, job(), 1, "HueLedger");
    ASSERT_EQ(writer.WriteHeader(), kPdOk);
    // The writer is still alive here, so WriteHeader must have put its bytes on disk by the time
    // it returns.
    const Bytes all = ReadAllBytes(job());
    ASSERT_GE(all.size(), kPreamble);
    EXPECT_TRUE(std::all_of(all.begin(), all.begin() + 16384, [](uint8_t b) { return b == 0x11; }));
    Bytes preamble = {0, 0, 0};
    Add(preamble, "\x1B\x01@KVQ 1284.4\n@KVQ     \n");
    Add(preamble, {0x1B, 0x40});
    EXPECT_EQ(Bytes(all.begin() + 16384, all.begin() + kPreamble), preamble);

    Bytes want = kRemoteStart;
    // The count leaves out the two letters and the count field itself. Here it is 3 zero bytes +
    // 24 characters + the closing 00 = 28, in a record of 32 bytes.
    Add(want, {'J', 'S', 28, 0, 0, 0, 0});
    Add(want, "MIRAL HueLedger 1440x720");
    Add(want, {0});
    // JH has six bytes before the text and no closing 00, so its count is 6 + 24 = 30.
    Add(want, {'J', 'H', 30, 0, 0, 2, 0, 0, 0, 0});
    Add(want, "MIRAL HueLedger 1440x720");
    // JU carries the name without the resolution: 3 + 15 characters = 18, or 0x12.
    Add(want, {'J', 'U', 0x12, 0, 0, 0, 0});
    Add(want, "MIRAL HueLedger");
    // The name field is 40 characters wide whatever the name, so the count stays at 2 + 40 = 42,
    // or 0x2A.
    Add(want, {'H', 'D', 0x2A, 0, 0, 1});
    Add(want, "HueLedger                               ");
    Add(want, {'H', 'D', 0x0C, 0, 0, 2});
    Add(want, "Mac OS X  ");
    Add(want, {'M', 'I', 4, 0, 0, 1, 15, 0});
    // The whole header is compared at once, so this order, which is not ascending, is part of what
    // is checked.
    for (uint8_t sn : {0x01, 0x08, 0x02, 0x03, 0x04, 0x82, 0x05, 0x80, 0x81, 0x84}) {
        Add(want, {'S', 'N', 3, 0, 0, sn, 0});
    }
    Add(want, {'F', 'P', 3, 0, 0, 0, 0});
    Add(want, {'P', 'P', 3, 0, 0, 0x03, 0x01}); // paper path 259
    Add(want, {'A', 'C', 2, 0, 0, 1});
    Add(want, {'A', 'C', 2, 0, 0, 0x40});
    Add(want, {'E', 'X', 6, 0, 0, 0, 0, 0, 5, 0});
    Add(want, {'E', 'X', 6, 0, 0, 0, 0, 0, 0x14, 0});
    Add(want, {'D', 'R', 4, 0, 0, 0x40, 0, 0});
    Add(want, {'D', 'R', 4, 0, 0, 1, 0, 0});
    Add(want, {'I', 'K', 2, 0, 0, 0x51});
    Add(want, {'P', 'H', 2, 0, 0, 2});
    Add(want, {'I', 'R', 2, 0, 0, 3});
    // The remote block closes with the same four bytes that end kRemoteClose, and ESC @ follows
    // it.
    Add(want, {0x1B, 0, 0, 0, 0x1B, 0x40});
    EXPECT_EQ(Bytes(all.begin() + kPreamble, all.end()), want);
}

TEST_F(QyWriterTest, JobRecordLengthsFollowTheResolutionText) {
    struct Case {
        // The js and jh values are whole record lengths. "720x720" has 7 characters, so JS is 7 +
        // 16 for "MIRAL HueLedger " + 7 + 1 = 31 bytes and JH is 10 + 16 + 7 = 33. Each further
        // digit in the resolution adds one to both.
        uint32_t h, v;
        size_t js, jh;
    } cases[] = {{720, 720, 31, 33}, {1440, 720, 32, 34}, {2880, 1440, 33, 35}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        const Bytes b = header(request(c.h, c.v));
        const size_t js = kRemoteStart.size();
        ASSERT_GT(b.size(), js + c.js + 4);
        EXPECT_EQ(Bytes(b.begin() + js, b.begin() + js + 2), (Bytes{'J', 'S'}));
        EXPECT_EQ(b[js + 2], c.js - 4); // the count byte
        EXPECT_EQ(b[js + c.js - 1], 0); // JS ends with 00, counted
        const size_t jh = js + c.js;
        EXPECT_EQ(Bytes(b.begin() + jh, b.begin() + jh + 2), (Bytes{'J', 'H'}));
        EXPECT_EQ(b[jh + 2], c.jh - 4);
        const std::string text = std::to_string(c.h) + "x" + std::to_string(c.v);
        // With no closing 00 in JH, the resolution text must end exactly where the record does;
        // finding JU right behind it confirms the length.
        EXPECT_EQ(std::string(b.begin() + jh + c.jh - text.size(), b.begin() + jh + c.jh), text);
        EXPECT_EQ(Bytes(b.begin() + jh + c.jh, b.begin() + jh + c.jh + 2), (Bytes{'J', 'U'}));
    }
}

TEST_F(QyWriterTest, PhInkAndPaperPathBytes) {
    struct Case {
        uint32_t media;
        uint32_t path;
        road::InkMode ink;
        // An empty value means that the media and path pair has no PH byte, and the header is then
        // refused. Media 39 shows that the path matters: path 2 gives 5, path 3 gives 3 and path
        // 259 gives nothing.
        std::optional<uint8_t> ph;
        uint8_t ik;
    } cases[] = {
        {15, 3, road::InkMode::PhotoBlack, 2, 0x31},   {15, 65281, road::InkMode::MatteBlack, 2, 0x51},
        {137, 259, road::InkMode::PhotoBlack, 3, 0x31}, {140, 259, road::InkMode::PhotoBlack, 2, 0x31},
        {143, 259, road::InkMode::PhotoBlack, 2, 0x31}, {25, 259, road::InkMode::PhotoBlack, 5, 0x31},
        {16, 259, road::InkMode::PhotoBlack, 3, 0x31},  {39, 2, road::InkMode::PhotoBlack, 5, 0x31},
        {39, 3, road::InkMode::PhotoBlack, 3, 0x31},    {39, 259, road::InkMode::PhotoBlack, {}, 0},
        {2, 259, road::InkMode::PhotoBlack, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "media " << c.media << " path " << c.path);
        road::JobRequest r = request();
        r.media = c.media;
        r.paperPath = static_cast<road::PaperPath>(c.path);
        r.inkMode = c.ink;
        EXPECT_EQ(HedValue(c.media, c.path), c.ph);
        CCreatePrnQy writer(r, job(), 1, "HueLedger");
        if (!c.ph) {
            // Refused before any header record: the file holds the preamble only.
            EXPECT_EQ(writer.WriteHeader(), kPdInvalid);
            EXPECT_FALSE(writer.IsOpen());
            EXPECT_EQ(ReadAllBytes(job()).size(), kPreamble);
            continue;
        }
        Bytes b;
        // The remote records are built straight into a buffer here, so the search runs without the
        // preamble and without a file.
        ASSERT_EQ(writer.setHeaderRMT(b), kPdOk);
        // The lambda returns the two bytes after the given record head, or nothing if the head is
        // absent, so a missing record fails the comparison.
        const auto find = [&](std::initializer_list<uint8_t> head) {
            const Bytes h(head);
            const auto it = std::search(b.begin(), b.end(), h.begin(), h.end());
            return it == b.end() ? Bytes{} : Bytes(it + long(h.size()), it + long(h.size()) + 2);
        };
        EXPECT_EQ(find({'I', 'K', 2, 0, 0}), (Bytes{c.ik, 'P'}));
        EXPECT_EQ(find({'P', 'H', 2, 0, 0}), (Bytes{*c.ph, 'I'}));
        // The path fills both data bytes, low byte first: 65281 is 0xFF01 and is written as 01 FF.
        EXPECT_EQ(find({'P', 'P', 3, 0, 0}), (Bytes{uint8_t(c.path & 0xFF), uint8_t(c.path >> 8)}));
        EXPECT_EQ(find({'M', 'I', 4, 0, 0, 1}), (Bytes{uint8_t(c.media), 0}));
    }
}

TEST_F(QyWriterTest, UnknownBlackInkIsRefusedAfterThePreamble) {
    road::JobRequest r = request();
    // The cast makes a value that the writer does not accept as a black ink. The preamble is on
    // disk by then, so the refusal leaves exactly kPreamble bytes, as it does for a media without
    // a PH value.
    r.inkMode = static_cast<road::InkMode>(2);
    CCreatePrnQy writer(r, job(), 1, "HueLedger");
    EXPECT_EQ(writer.WriteHeader(), kPdInvalid);
    EXPECT_EQ(ReadAllBytes(job()).size(), kPreamble);
}

TEST_F(QyWriterTest, ApplicationNameField) {
    const std::string forty(40, 'n');
    struct Case {
        std::string name;
        // A name of 40 characters fills the field with no terminator, a shorter one is padded with
        // spaces, and an empty one gives 40 spaces.
        std::string field;
    } cases[] = {{forty, forty}, {"", std::string(40, ' ')}, {"App", "App" + std::string(37, ' ')}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes b = header(request(), c.name);
        const Bytes head = {'H', 'D', 0x2A, 0, 0, 1};
        const auto it = std::search(b.begin(), b.end(), head.begin(), head.end());
        ASSERT_NE(it, b.end());
        EXPECT_EQ(std::string(it + 6, it + 46), c.field);
        // The field begins 6 bytes into the record and ends at 46, so the second HD record must
        // start there; a field of the wrong width would shift it.
        EXPECT_EQ(Bytes(it + 46, it + 52), (Bytes{'H', 'D', 0x0C, 0, 0, 2}));
    }
}

TEST_F(QyWriterTest, FooterForms) {
    struct Case {
        const char* name;
        // Bit 0 asks for the nozzle check and bit 1 suppresses the form feed. They act
        // independently, so 3 gives the nozzle block with no 0x0C after it.
        uint32_t options;
        uint32_t path;
        uint32_t v;
        uint16_t remote;
        Bytes nozzle; // the nozzle-check block before the form feed
        bool formFeed;
    };
    Bytes nc = {0x1B, 0x40};
    nc.insert(nc.end(), kRemoteStart.begin(), kRemoteStart.end());
    Add(nc, {'N', 'C', 2, 0, 0, 0, 0x1B, 0, 0, 0});
    // The feed distance is stored low byte first: B0 01 is 432 and, below, 60 03 is 864. Both are
    // 0.6 inch, at 720 and at 1440 dpi vertically. On path 3 the nozzle check is written without
    // this feed.
    Bytes feed432 = {0x1B, 0x28, 0x76, 0x04, 0x00, 0xB0, 0x01, 0x00, 0x00};
    feed432.insert(feed432.end(), nc.begin(), nc.end());
    Bytes feed864 = {0x1B, 0x28, 0x76, 0x04, 0x00, 0x60, 0x03, 0x00, 0x00};
    feed864.insert(feed864.end(), nc.begin(), nc.end());
    const Case cases[] = {
        {"no options", 0, 259, 720, 1, {}, true},
        {"nozzle check at 720 dpi", 1, 259, 720, 1, feed432, true},
        {"nozzle check at 1440 dpi", 1, 259, 1440, 1, feed864, true},
        {"nozzle check on the roll", 1, 3, 720, 1, nc, true},
        {"no form feed", 2, 259, 720, 1, {}, false},
        {"nozzle check, no form feed", 3, 259, 720, 1, feed432, false},
        {"remote off", 1, 259, 720, 0, feed432, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        road::JobRequest r = request(c.v == 1440 ? 2880 : 1440, c.v);
        r.optionFlags = c.options;
        r.paperPath = static_cast<road::PaperPath>(c.path);
        Bytes want = c.nozzle;
        if (c.formFeed) {
            want.push_back(0x0C);
        }
        Add(want, {0x1B, 0x40});
        // Turning remote off drops only the closing block; the nozzle block, with its own remote
        // start, and the ESC @ are still expected.
        if (c.remote != 0) {
            want.insert(want.end(), kRemoteClose.begin(), kRemoteClose.end());
        }
        EXPECT_EQ(footer(r, c.remote), want);
    }
}

// With remote 0 the call succeeds and creates the file, but leaves it empty: even the preamble is
// left out.
TEST_F(QyWriterTest, RemoteOffWritesNoHeader) {
    CCreatePrnQy writer(request(), job(), 0, "HueLedger");
    ASSERT_EQ(writer.WriteHeader(), kPdOk);
    EXPECT_TRUE(fs::exists(job()));
    EXPECT_EQ(fs::file_size(job()), 0u);
}

TEST_F(QyWriterTest, PageLength) {
    struct Case {
        const char* name;
        float height;
        uint32_t options;
        uint32_t path;
        // The length is counted in 1/360 inch with 86 added: 10 inches give 3600 + 86 = 3686. The
        // nozzle-check feed of 0.6 inch adds 216 more, giving 3902, but not on path 3. A height of
        // 1/720 inch is half a unit, and the fraction is dropped.
        int32_t length;
    } cases[] = {
        {"10 inches", 10.0f, 0, 259, 3686},
        {"10 inches with the nozzle-check feed", 10.0f, 1, 259, 3902},
        {"nozzle check on the roll: no feed", 10.0f, 1, 3, 3686},
        {"no form feed alone adds nothing", 10.0f, 2, 259, 3686},
        {"height 0", 0.0f, 0, 259, 86},
        {"height 0 with the feed", 0.0f, 1, 259, 302},
        {"truncated", 1.0f / 720.0f, 0, 259, 86},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        road::JobRequest r = request();
        r.optionFlags = c.options;
        r.paperPath = static_cast<road::PaperPath>(c.path);
        const CCreatePrnQy writer(r, job(), 1, "");
        EXPECT_EQ(writer.PageLength(c.height), c.length);
    }
}

// Only the maximum width is filled in; the other words stay zero. The width decides how many bytes
// a plane takes in a line.
pd::HT_INFO Ht(int32_t width) {
    pd::HT_INFO ht{};
    ht.word[pd::kHtMaxWidth] = width;
    return ht;
}

TEST_F(QyWriterTest, RasterPreambleExample) {
    // 1440 x 720, 2 bits, dot size 118, interlace 16, bidirectional word 0, 10 inches, no
    // nozzle check.
    const road::JobRequest r = request();
    std::ofstream(job(), std::ios::binary | std::ios::trunc);
    CCreatePrnQy writer(r, job(), 1, "");
    const pd::HT_INFO ht = Ht(100);
    // The fields are bits per dot, dot size and interlace. In the expected bytes the dot size 118
    // appears as 0x12, which is 118 - 100, and the interlace 16 as 0x10.
    const road::RasterMode mode{2, 118, 16};
    ASSERT_EQ(writer.PreviousRasterOutput(&ht, &mode, 1.0f, 10.0f), kPdOk);
    EXPECT_TRUE(writer.IsOpen());
    ASSERT_EQ(writer.AfterRasterOutput(), kPdOk);
    // The resolution record stores the base 2880 as 40 0B, with divisors before it: 8 gives 360
    // for the page unit, 4 gives 720 vertically and 2 gives 1440 horizontally. The page length
    // 3686 is 0x0E66 and comes back as 66 0E in three records.
    const Bytes want = {0x1B, 0x28, 0x47, 0x01, 0x00, 0x01,
                        0x1B, 0x28, 0x55, 0x05, 0x00, 0x08, 0x04, 0x02, 0x40, 0x0B,
                        0x1B, 0x55, 0x01,
                        0x1B, 0x28, 0x4B, 0x02, 0x00, 0x00, 0x00,
                        0x1B, 0x28, 0x69, 0x03, 0x00, 0x01, 0x10, 0x00,
                        0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x12,
                        0x1B, 0x28, 0x43, 0x04, 0x00, 0x66, 0x0E, 0x00, 0x00,
                        0x1B, 0x28, 0x63, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x66, 0x0E, 0x00, 0x00,
                        0x1B, 0x28, 0x53, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x66, 0x0E, 0x00, 0x00,
                        0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x0B, 0x04, 0x02,
                        // the head to the left margin (0 dots) before the first plane
                        0x1B, 0x28, 0x24, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00};
    const Bytes all = ReadAllBytes(job());
    ASSERT_GE(all.size(), want.size());
    // Only the start is compared, so bytes that follow the preamble do not affect this test.
    EXPECT_EQ(Bytes(all.begin(), all.begin() + long(want.size())), want);
}

TEST_F(QyWriterTest, RasterPreambleVariants) {
    struct Case {
        const char* name;
        uint32_t h, v;
        int16_t bits;
        int16_t dot;
        uint8_t interlace;
        bool bidirectional;
        // The units are 2880 divided by each resolution, so 2880 x 1440 gives 2 vertically and 1
        // horizontally. The direction byte is inverted: 1 for a job that is not bidirectional and
        // 0 for one that is.
        uint8_t unitV, unitH, direction, dotByte;
    } cases[] = {
        {"720 x 720", 720, 720, 2, 116, 0, false, 4, 4, 1, 0x10},
        {"2880 x 1440, 1 bit", 2880, 1440, 1, 105, 0, false, 2, 1, 1, 0x05},
        {"bidirectional", 1440, 720, 2, 118, 16, true, 4, 2, 0, 0x12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        road::JobRequest r = request(c.h, c.v);
        r.bidirectional = c.bidirectional;
        std::ofstream(job(), std::ios::binary | std::ios::trunc);
        CCreatePrnQy writer(r, job(), 1, "");
        const pd::HT_INFO ht = Ht(64);
        const road::RasterMode mode{c.bits, c.dot, c.interlace};
        ASSERT_EQ(writer.PreviousRasterOutput(&ht, &mode, 1.0f, 1.0f), kPdOk);
        ASSERT_EQ(writer.AfterRasterOutput(), kPdOk);
        const Bytes all = ReadAllBytes(job());
        ASSERT_GE(all.size(), 86u);
        // The offsets follow the byte list of the example above: units at 12 and 13, direction at
        // 18, interlace at 32, dot size at 40, and the units again at 83 and 84. A change in the
        // length of a record moves every offset after it.
        EXPECT_EQ(Bytes(all.begin() + 12, all.begin() + 14), (Bytes{c.unitV, c.unitH}));
        EXPECT_EQ(all[18], c.direction);
        EXPECT_EQ(all[32], c.interlace);
        EXPECT_EQ(all[40], c.dotByte);
        EXPECT_EQ(Bytes(all.begin() + 83, all.begin() + 85), (Bytes{c.unitV, c.unitH}));
    }
}

TEST_F(QyWriterTest, RasterRefusals) {
    // The vertical 2880 is the only bad value here. The first two calls fail on their null
    // pointers, and the third, with both records present, fails on the resolution.
    road::JobRequest r = request(1440, 2880);
    std::ofstream(job(), std::ios::binary | std::ios::trunc);
    CCreatePrnQy writer(r, job(), 1, "");
    const pd::HT_INFO ht = Ht(64);
    const road::RasterMode mode{2, 118, 0};
    EXPECT_EQ(writer.PreviousRasterOutput(nullptr, &mode, 1.0f, 1.0f), kPdInvalid);
    EXPECT_EQ(writer.PreviousRasterOutput(&ht, nullptr, 1.0f, 1.0f), kPdInvalid);
    // A vertical resolution the "reef" entry does not allow: refused before the file is opened.
    EXPECT_EQ(writer.PreviousRasterOutput(&ht, &mode, 1.0f, 1.0f), kPdInvalid);
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_EQ(fs::file_size(job()), 0u);
}

// The raster data headers of a page of full lines: {colour code, bits per dot} by plane order.
std::vector<std::pair<uint8_t, uint8_t>> DataHeaders(const Bytes& raster) {
    std::vector<std::pair<uint8_t, uint8_t>> out;
    // A header takes nine bytes, so the bound keeps the reads inside the data and the jump of 8,
    // plus the loop's own step, lands just behind it. The preamble's 1B 28 69 record does not
    // match, since 0x28 stands between the two bytes looked for.
    for (size_t i = 0; i + 9 <= raster.size(); ++i) {
        if (raster[i] == 0x1B && raster[i + 1] == 0x69) {
            out.emplace_back(raster[i + 2], raster[i + 4]);
            i += 8;
        }
    }
    return out;
}

TEST_F(QyWriterTest, DataHeadersNameEachPlane) {
    struct Case {
        const char* name;
        uint32_t h, v;
        int16_t bits;
        road::InkMode ink;
        uint8_t black;
    } cases[] = {
        {"photo black, 2 bits", 1440, 720, 2, road::InkMode::PhotoBlack, 0x00},
        {"matte black, 2 bits", 1440, 720, 2, road::InkMode::MatteBlack, 0x40},
        {"matte black, 1 bit", 2880, 1440, 1, road::InkMode::MatteBlack, 0x40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        road::JobRequest r = request(c.h, c.v);
        r.inkMode = c.ink;
        std::ofstream(job(), std::ios::binary | std::ios::trunc);
        CCreatePrnQy writer(r, job(), 1, "");
        const int32_t width = 64;
        const pd::HT_INFO ht = Ht(width);
        const road::RasterMode mode{c.bits, c.bits == 1 ? int16_t(105) : int16_t(118), 0};
        ASSERT_EQ(writer.PreviousRasterOutput(&ht, &mode, 1.0f, 1.0f), kPdOk);
        // Bits are rounded up to whole bytes: 64 dots take 16 bytes at 2 bits and 8 bytes at 1
        // bit.
        const size_t planeBytes = size_t(width * c.bits + 7) / 8;
        // A line holds the eight planes one after another. The fill byte 0x5A is neither of the
        // two bytes that DataHeaders searches for.
        const Bytes line(8 * planeBytes, 0x5A);
        for (int i = 0; i < 40; ++i) {
            ASSERT_EQ(writer.WriteData(line.data(), line.size()), kPdOk);
        }
        ASSERT_EQ(writer.AfterRasterOutput(), kPdOk);
        const auto headers = DataHeaders(ReadAllBytes(job()));
        ASSERT_GE(headers.size(), 8u);
        // Only the fourth entry depends on the ink: 0x00 for photo black and 0x40 for matte black.
        // The first eight headers must follow this order, and the set shows that no other code
        // turns up later.
        const std::vector<uint8_t> order = {0x02, 0x01, 0x04, c.black, 0x12, 0x11, 0x10, 0x30};
        std::set<uint8_t> seen;
        for (size_t i = 0; i < headers.size(); ++i) {
            EXPECT_EQ(headers[i].second, uint8_t(c.bits)) << "header " << i;
            seen.insert(headers[i].first);
        }
        EXPECT_EQ(seen, std::set<uint8_t>(order.begin(), order.end()));
        for (size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(headers[i].first, order[i]) << "plane " << i;
        }
    }
}

TEST_F(QyWriterTest, LinesMustFitTheBandBuffer) {
    const road::JobRequest r = request();
    std::ofstream(job(), std::ios::binary | std::ios::trunc);
    CCreatePrnQy writer(r, job(), 1, "");
    const pd::HT_INFO ht = Ht(64);
    const road::RasterMode mode{2, 118, 0};
    ASSERT_EQ(writer.PreviousRasterOutput(&ht, &mode, 1.0f, 1.0f), kPdOk);
    // At width 64 and 2 bits a plane takes 16 bytes, so 128 bytes is the longest line and 129 is
    // one too many. The refused line must leave the writer usable, since the next line and the
    // finish have to succeed.
    const Bytes fits(8 * 16, 0x11);
    const Bytes tooLong(8 * 16 + 1, 0x11);
    EXPECT_EQ(writer.WriteData(tooLong.data(), tooLong.size()), kPdInvalid);
    EXPECT_EQ(writer.WriteData(fits.data(), fits.size()), kPdOk);
    EXPECT_EQ(writer.AfterRasterOutput(), kPdOk);
}

} // namespace
} // namespace hl::genC
