/*
 * Drives the print-job writers, the base CCreatePrn and the two built for particular header
 * formats, and compares the bytes they produce. Header commands are mostly checked in memory
 * through setHeaderRMT, while framing and footers are read back from a job file in a scratch
 * folder. The raster tests follow the order the writers expect: PreviousRasterOutput, then
 * WriteData line by line, then AfterRasterOutput. Refusals are checked by their return code and
 * often by whether the job file was left open.
 */
#include "road/CCreatePrn.h"
#include "frontend-a/job/CCreatePrnVUD.h"
#include "frontend-a/job/CCreatePrnWumk.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <string>

namespace hl::frontA {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened also gives an empty result, so the size has to be checked before
// taking iterators at fixed offsets.
Bytes ReadAllBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The position of `needle` in `hay`, or npos.
size_t Find(const Bytes& hay, const Bytes& needle) {
    const auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end());
    return it == hay.end() ? std::string::npos : size_t(it - hay.begin());
}

road::JobRequest Request(const fs::path& job) {
    road::JobRequest r;
    r.job = job;
    r.hRes = 1440;
    r.vRes = 720;
    r.media = 2;
    r.paperPath = static_cast<road::PaperPath>(1);
    return r;
}

class WriterTest : public ::testing::Test {
protected:
    // Only a name: nothing exists there until a writer or the test itself creates the file.
    fs::path job() const { return m_dir / "Chart.prn"; }
    hl::test::ScratchDir m_dir{"hl-writera"};
};

TEST_F(WriterTest, BaseFramesTheJob) {
    const road::JobRequest request = Request(job());
    CCreatePrn writer(request, job());
    ASSERT_EQ(writer.WriteHeader(), kPdOk);
    ASSERT_EQ(writer.WriteFooter(), kPdOk);
    const Bytes all = ReadAllBytes(job());
    // The header is 16384 bytes of 0x11, three zeros, 24 bytes of language text and a two-byte ESC
    // @, 16413 in all; the footer adds 34.
    ASSERT_EQ(all.size(), 16387u + 26u + 34u);
    EXPECT_TRUE(std::all_of(all.begin(), all.begin() + 16384, [](uint8_t b) { return b == 0x11; }));
    EXPECT_EQ(Bytes(all.begin() + 16384, all.begin() + 16387), (Bytes{0, 0, 0}));
    const std::string language(all.begin() + 16387, all.begin() + 16411);
    EXPECT_EQ(language, "\x1B\x01@KVQ 1284.4\n@KVQ     \n");
    EXPECT_EQ(Bytes(all.begin() + 16411, all.begin() + 16413), (Bytes{0x1B, 0x40}));
    // After ESC @ comes ESC ( R, whose length 8, low byte first, covers a zero and the seven
    // characters of REMOTE1. Each command that follows has a two-letter name, a two-byte length
    // and that many bytes; ESC and three zeros end the block.
    const Bytes end = {0x1B, 0x40, 0x1B, 0x28, 0x52, 0x08, 0x00, 0x00, 'R', 'E', 'M', 'O',
                       'T',  'E',  '1',  'I',  'R',  0x02, 0x00, 0x00, 0x02, 'J', 'E', 0x01,
                       0x00, 0x00, 'L',  'D',  0x00, 0x00, 0x1B, 0x00, 0x00, 0x00};
    EXPECT_EQ(Bytes(all.end() - 34, all.end()), end);
}

TEST_F(WriterTest, JobFileDescriptorIsWrittenWhateverTheNameLeadsTo) {
    // The job file is opened once; its name is then swapped for a link to another file.
    const road::JobRequest request = Request(job());
    const fs::path victim = m_dir / "victim";
    std::ofstream(victim, std::ios::binary) << "untouched";
    const int fd = ::open(job().c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // Removing the name leaves the open file alive behind fd, so from here on the name and the
    // descriptor lead to different files.
    fs::remove(job());
    fs::create_symlink(victim, job());
    CCreatePrn writer(request, job());
    writer.UseJobFile(fd);
    ASSERT_EQ(writer.WriteHeader(), kPdOk);
    ASSERT_EQ(writer.WriteFooter(), kPdOk);
    EXPECT_EQ(ReadAllBytes(victim), (Bytes{'u', 'n', 't', 'o', 'u', 'c', 'h', 'e', 'd'}));
    struct stat st {};
    // The descriptor is still valid after the footer: the writer does not close it, so that is
    // left to the test.
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_EQ(st.st_size, off_t(16387 + 26 + 34)); // header and footer, one after the other
    // A second header starts the file again.
    ASSERT_EQ(writer.WriteHeader(), kPdOk);
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_EQ(st.st_size, off_t(16387 + 26));
    ::close(fd);
}

TEST_F(WriterTest, BaseRefusals) {
    const road::JobRequest request = Request(job());
    CCreatePrn empty(request, fs::path());
    EXPECT_EQ(empty.WriteHeader(), kPdInvalid);
    CCreatePrn writer(request, job());
    ASSERT_EQ(writer.OpenPrn("wb"), kPdOk);
    EXPECT_EQ(writer.WriteHeader(), kPdFailure); // already open: refused, and closed
    EXPECT_FALSE(writer.IsOpen());
    // The refused header has already closed the file, so closing again reports a failure and
    // flushing is invalid.
    EXPECT_EQ(writer.ClosePrn(), kPdFailure);
    EXPECT_EQ(writer.Flush(), kPdInvalid);
    CCreatePrn noFolder(request, m_dir / "none" / "Chart.prn");
    EXPECT_EQ(noFolder.WriteHeader(), kPdOpenFailed);
}

PRINT_HEADER Header() {
    PRINT_HEADER h{};
    h.media_id = 2;
    h.paper_path = 1;
    h.gap = 5;
    // 300 is 0x012C and appears as 2C 01 in the DR command, low byte first.
    h.dr_pass = 300;
    h.ph_value = 2;
    h.dp_value = 10;
    return h;
}

TEST_F(WriterTest, Qm09Header) {
    road::JobRequest request = Request(job());
    request.inkMode = road::InkMode::MatteBlack;
    CCreatePrnWumk writer(request, job(), m_dir / "NozzlePattern.prn", 1, Header());
    Bytes h;
    ASSERT_EQ(writer.setHeaderRMT(h), kPdOk);
    // JS of 32 bytes and JH of 34 at 1440 x 720.
    Bytes js = {'J', 'S', 0x1C, 0x00, 0, 0, 0};
    js.insert(js.end(), kJobName.begin(), kJobName.end());
    for (char c : std::string(" 1440x720")) {
        js.push_back(uint8_t(c));
    }
    js.push_back(0);
    ASSERT_EQ(js.size(), 32u);
    // The commands start after 13 bytes, the length of an ESC ( R opening with REMOTE1. A
    // command's length field leaves out its own name and length: 0x1C = 28 plus those four bytes
    // gives 32, which puts JH at 45.
    EXPECT_EQ(Bytes(h.begin() + 13, h.begin() + 45), js);
    EXPECT_EQ(Bytes(h.begin() + 45, h.begin() + 49), (Bytes{'J', 'H', 0x1E, 0x00}));
    EXPECT_EQ(h[45 + 34], 'J'); // JU follows the 34-byte JH
    EXPECT_NE(Find(h, {'D', 'R', 0x04, 0x00, 0x00, 0x40, 0x2C, 0x01}), std::string::npos);
    EXPECT_NE(Find(h, {'I', 'K', 0x02, 0x00, 0x00, 0x51}), std::string::npos);
    EXPECT_NE(Find(h, {'P', 'P', 0x03, 0x00, 0x00, 0x01, 0x00}), std::string::npos);
    EXPECT_NE(Find(h, {'S', 'N', 0x03, 0x00, 0x00, 0x01, 0x05}), std::string::npos);

    struct Refused {
        uint32_t ink;
        uint32_t path;
    } refused[] = {{2, 1}, {0, 0}, {0, 4}, {0, 259}};
    // Both entry points must refuse, and WriteHeader must leave the job file closed. The first
    // entry varies the ink mode, the others the paper path; 259 is refused here although
    // CCreatePrnVUD accepts it.
    for (const Refused& r : refused) {
        road::JobRequest bad = Request(job());
        bad.inkMode = static_cast<road::InkMode>(r.ink);
        bad.paperPath = static_cast<road::PaperPath>(r.path);
        CCreatePrnWumk w(bad, job(), m_dir / "NozzlePattern.prn", 1, Header());
        EXPECT_EQ(w.setHeaderRMT(h), kPdInvalid) << r.ink << "," << r.path;
        EXPECT_EQ(w.WriteHeader(), kPdInvalid) << r.ink << "," << r.path;
        EXPECT_FALSE(w.IsOpen());
    }
}

TEST_F(WriterTest, Qm09Footers) {
    const fs::path pattern = m_dir / "NozzlePattern.prn";
    // Bit 0 of the flags asks for the pattern file and bit 1 suppresses the form feed. The pattern
    // is kept up to the CR of its last CR FF, so an earlier page break survives; CR LF FF is then
    // added unless the form feed is suppressed. An absent optional means no file, an error when
    // bit 0 is set, whereas an empty file is a valid pattern.
    struct Case {
        const char* name;
        std::optional<Bytes> file;
        uint32_t flags;
        PdCode code;
        Bytes footer;
    } cases[] = {
        {"no nozzle check", std::nullopt, 0, kPdOk, {0x0C, 0x1B, 0x40}},
        {"no nozzle check, no form feed", std::nullopt, 2, kPdOk, {0x1B, 0x40}},
        {"pattern cut at the last CR FF", Bytes{'p', 0x0D, 0x0C, 'q', 0x0D, 0x0C, 0x1B, 0x40}, 1,
         kPdOk, {'p', 0x0D, 0x0C, 'q', 0x0D, 0x0D, 0x0A, 0x0C, 0x1B, 0x40}},
        {"pattern, no form feed", Bytes{'p', 0x0D, 0x0C, 0x1B, 0x40}, 3, kPdOk,
         {'p', 0x0D, 0x1B, 0x40}},
        {"no CR FF: whole", Bytes{'a', 'b'}, 1, kPdOk, {'a', 'b', 0x0D, 0x0A, 0x0C, 0x1B, 0x40}},
        {"empty pattern", Bytes{}, 1, kPdOk, {0x0D, 0x0A, 0x0C, 0x1B, 0x40}},
        {"missing pattern", std::nullopt, 1, kPdMissingResource, {}},
    };
    for (const Case& c : cases) {
        // No case may see leftovers: the last one needs the pattern to be missing, and the one
        // before it has just written an empty file.
        fs::remove(pattern);
        fs::remove(job());
        if (c.file) {
            // The temporary stream ends with this statement, which flushes and closes the file
            // before the writer reads it.
            std::ofstream(pattern, std::ios::binary)
                .write(reinterpret_cast<const char*>(c.file->data()), std::streamsize(c.file->size()));
        }
        road::JobRequest request = Request(job());
        request.optionFlags = c.flags;
        CCreatePrnWumk writer(request, job(), pattern, 0, Header()); // no job control: footer only
        EXPECT_EQ(writer.WriteFooter(), c.code) << c.name;
        if (c.code == kPdOk) {
            EXPECT_EQ(ReadAllBytes(job()), c.footer) << c.name;
        }
    }
}

TEST_F(WriterTest, Qm10Header) {
    road::JobRequest request = Request(job());
    request.paperPath = static_cast<road::PaperPath>(3);
    // The host has 40 characters for a field of 32 and the application name 10 for a field of 40,
    // so one writer covers both cutting and padding.
    CCreatePrnVUD writer(request, job(), 1, "HueLedger!", std::string(40, 'h'));
    Bytes h;
    ASSERT_EQ(writer.setHeaderRMT(h), kPdOk);
    const size_t jh = 13 + 32;
    Bytes wantJh = {'J', 'H', 0x26, 0x00, 0, 0, 0, 0, 0, 0};
    wantJh.insert(wantJh.end(), 32, 'h');
    EXPECT_EQ(Bytes(h.begin() + jh, h.begin() + jh + 42), wantJh); // the host cut to 32
    // Another 22 bytes lie between JH and the first HD, which therefore starts at 45 + 42 + 22 =
    // 109.
    const size_t hd = jh + 42 + 22;
    Bytes driver = {'H', 'D', 0x2A, 0x00, 0x00, 0x01};
    for (char c : std::string("HueLedger!")) {
        driver.push_back(uint8_t(c));
    }
    driver.insert(driver.end(), 30, ' ');
    EXPECT_EQ(Bytes(h.begin() + hd, h.begin() + hd + 46), driver);
    Bytes os = {'H', 'D', 0x0C, 0x00, 0x00, 0x02, 'M', 'a', 'c', ' ', 'O', 'S', ' ', 'X', ' ', ' '};
    EXPECT_EQ(Bytes(h.begin() + hd + 46, h.begin() + hd + 62), os);
    // Media 2 on paper path 3 is sent as 12, its PH stays that of media 2.
    EXPECT_NE(Find(h, {'S', 'N', 0x03, 0x00, 0x00, 0xB0, 0x0C}), std::string::npos);
    EXPECT_NE(Find(h, {'P', 'H', 0x02, 0x00, 0x00, 0x02}), std::string::npos);

    struct Media {
        uint32_t media, path;
        uint8_t sent;
    } media[] = {{12, 1, 2}, {12, 2, 2}, {12, 3, 12}, {2, 1, 2}};
    // Media 12 stays 12 on path 3 but goes out as 2 on paths 1 and 2, the counterpart of media 2
    // becoming 12 on path 3 above.
    for (const Media& m : media) {
        EXPECT_EQ(MediaIdSent(m.media, m.path), m.sent) << m.media << "," << m.path;
    }
    request.paperPath = road::PaperPath::Sheet; // 259
    CCreatePrnVUD sheet(request, job(), 1, "app", "host");
    ASSERT_EQ(sheet.setHeaderRMT(h), kPdOk);
    // 259 is 0x0103, so PP carries 03 and then 01; this path needs the high byte.
    EXPECT_NE(Find(h, {'P', 'P', 0x03, 0x00, 0x00, 0x03, 0x01}), std::string::npos);

    request.media = 1; // not in hed
    CCreatePrnVUD noHed(request, job(), 1, "app", "host");
    EXPECT_EQ(noHed.setHeaderRMT(h), kPdInvalid);
    EXPECT_EQ(noHed.WriteHeader(), kPdInvalid);
    EXPECT_EQ(HedValue(55), 5);
    EXPECT_EQ(HedValue(79), 2);
}

TEST_F(WriterTest, Qm10Footer) {
    road::JobRequest request = Request(job());
    request.optionFlags = 1;
    CCreatePrnVUD writer(request, job(), 0, "app", "host");
    ASSERT_EQ(writer.WriteFooter(), kPdOk);
    // ESC ( v with the four-byte value 0x01B0 = 432 comes first, followed by a reset, the REMOTE1
    // block with NC, a form feed and a last reset.
    const Bytes want = {0x1B, 0x28, 0x76, 0x04, 0x00, 0xB0, 0x01, 0x00, 0x00, 0x1B, 0x40,
                        0x1B, 0x28, 0x52, 0x08, 0x00, 0x00, 'R',  'E',  'M',  'O',  'T',
                        'E',  '1',  'N',  'C',  0x02, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x00,
                        0x00, 0x0C, 0x1B, 0x40};
    EXPECT_EQ(ReadAllBytes(job()), want);
    request.paperPath = static_cast<road::PaperPath>(3); // no move on the roll
    CCreatePrnVUD roll(request, job(), 0, "app", "host");
    EXPECT_EQ(roll.AdjustNozzlePattern().front(), 0x1B);
    EXPECT_EQ(roll.AdjustNozzlePattern()[1], 0x40);
    char os[4];
    EXPECT_EQ(GetOSVersionString(os, 3), 1);
    // Built with an explicit length, so the check does not depend on a terminator; os[3] is never
    // read.
    EXPECT_EQ(std::string(os, 3), "Mac");
    EXPECT_EQ(GetOSVersionString(nullptr, 3), 0);
}

pd::HT_INFO Ht(int32_t width) {
    pd::HT_INFO ht{};
    ht.word[pd::kHtMaxWidth] = width;
    return ht;
}

TEST_F(WriterTest, RasterLinesAndTheirLength) {
    const road::JobRequest request = Request(job());
    CCreatePrnVUD writer(request, job(), 1, "app", "host");
    const pd::HT_INFO ht = Ht(2000);
    const RasterMode mode{2, 118};
    EXPECT_EQ(writer.PreviousRasterOutput(nullptr, &mode, 1, 1), kPdInvalid);
    ASSERT_EQ(writer.PreviousRasterOutput(&ht, &mode, 1.0f, 1.0f), kPdOk);
    // 2000 dots at two bits make 500 bytes a plane, and eight planes make a line of 4000 bytes.
    // The 0xC0 below sets the first dot of plane 3 to code 3.
    Bytes line(8 * 500, 0);
    line[3 * 500] = 0xC0;
    EXPECT_EQ(writer.WriteData(line.data(), line.size()), kPdOk);
    Bytes tooLong(8 * 500 + 1, 0);
    // One byte too many is refused, yet the raster can still be ended normally afterwards.
    EXPECT_EQ(writer.WriteData(tooLong.data(), tooLong.size()), kPdInvalid);
    EXPECT_EQ(writer.AfterRasterOutput(), kPdOk);
    EXPECT_FALSE(writer.IsOpen());
    // A vertical resolution the microweave set does not serve: nothing opened.
    road::JobRequest odd = Request(job());
    odd.vRes = 2880;
    CCreatePrnVUD refused(odd, job(), 1, "app", "host");
    EXPECT_EQ(refused.PreviousRasterOutput(&ht, &mode, 1, 1), kPdInvalid);
    EXPECT_FALSE(refused.IsOpen());
}

TEST_F(WriterTest, FullDiskDuringTheRasterIsAWriteFailure) {
    // On Linux, writes to this device fail as if the disk had no space left.
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    const road::JobRequest request = Request("/dev/full");
    const pd::HT_INFO ht = Ht(2000);
    const RasterMode mode{1, 118};
    // The raster's stream holds a large buffer: a raster that outgrows it fails in the line whose
    // write finds the disk full, one that fits fails when the raster ends and the stream closes.
    struct Case {
        int lines;
        bool failsInALine;
    };
    // 1024 lines of 2000 bytes come to about 2 MB and 8 lines to 16000 bytes, one on each side of
    // the buffer's size.
    for (const Case c : {Case{1024, true}, Case{8, false}}) {
        SCOPED_TRACE(c.lines);
        CCreatePrnWumk writer(request, "/dev/full", m_dir / "NozzlePattern.prn", 1, Header());
        ASSERT_EQ(writer.PreviousRasterOutput(&ht, &mode, 1.0f, 1.0f), kPdOk);
        Bytes line(8 * 250);
        PdCode code = kPdOk;
        // Stops at the first failure, so code keeps that result for the checks below.
        for (int n = 0; n < c.lines && code == kPdOk; ++n) {
            for (size_t i = 0; i < line.size(); ++i) {
                line[i] = uint8_t((i * 131 + size_t(n) * 17) ^ (i >> 3)); // does not code shorter
            }
            code = writer.WriteData(line.data(), line.size());
        }
        if (c.failsInALine) {
            EXPECT_EQ(code, kPdFlushFailed);
            EXPECT_TRUE(writer.WriteFailed());
            EXPECT_EQ(writer.WriteData(line.data(), line.size()), kPdFlushFailed); // sticky
            EXPECT_EQ(writer.AfterRasterOutput(), kPdFlushFailed);
            EXPECT_TRUE(writer.IsOpen()); // the driver closes it
            writer.ClosePrn();
        } else {
            EXPECT_EQ(code, kPdOk);
            // Here the failure comes from the closing itself, so the writer is no longer open and
            // needs no ClosePrn, unlike after a failed line.
            EXPECT_EQ(writer.AfterRasterOutput(), kPdFlushFailed);
        }
        EXPECT_FALSE(writer.IsOpen());
    }
}

} // namespace
} // namespace hl::frontA
