// The generation-A job writer's header and footer: the records, their values and the option
// flags that leave parts out; the raster start's refusals; short writes.
#include "gen-a/job/CCreatePrnKite.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace hl::genA {
namespace {

namespace fs = std::filesystem;

// A remote-mode record written out by hand: two letters, the 16-bit little-endian count, data.
Bytes Rec(const char* name, const Bytes& data) {
    // The count covers the data alone, not the two letters or itself: Rec("JE", {0x00}) gives 'J'
    // 'E' 01 00 00, five bytes for one of data. It holds 16 bits, so data past 65535 bytes would
    // wrap.
    Bytes b = {uint8_t(name[0]), uint8_t(name[1]), uint8_t(data.size() & 0xFF),
               uint8_t(data.size() >> 8)};
    for (const uint8_t d : data) {
        b.push_back(d);
    }
    return b;
}
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
// Taking Bytes by initializer list lets a call mix brace lists, Text and Rec results in the order
// in which they must stand in the file.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

const Bytes kEsc40 = {0x1B, 0x40};
// The count of 8 covers the zero byte after it and the seven letters, which makes the command 13
// bytes long. Tests below use that 13 as the offset of the first record behind it.
const Bytes kRemote1 = Cat({{0x1B, 0x28, 0x52, 0x08, 0x00, 0x00}, Text("REMOTE1")});
const Bytes kRemoteEnd = {0x1B, 0x00, 0x00, 0x00};
// Built from the three constants above. Objects of one source file are initialized in the order of
// their definitions, so this one has to stay below them or it would copy empty vectors.
const Bytes kJobEnd = Cat({kEsc40, kRemote1, Rec("LD", {}), Rec("JE", {0x00}), kRemoteEnd});

// The SN values all differ, so two fields swapped by the writer show up in HeaderTail, where the
// records do not follow the order of the fields: 2, 5, 3, 6, 4, 7, 8.
PRINT_HEADER Header() {
    PRINT_HEADER h;
    h.paper_id = 2;
    h.paper_path = 1;
    h.sn_gap = 0x102; // only the low byte reaches the job
    h.sn_paper_feed = 3;
    h.sn_vacuum = 4;
    h.sn_top_margin = 5;
    h.sn_feed_offset = 6;
    h.sn_cutter_margin = 7;
    h.sn_roll_tension = 8;
    h.ph_value = 9;
    // Two different bytes, to show the order in the DR record: 02 comes first, then 03.
    h.dr_pass = 0x0302;
    return h;
}

class KiteWriterTest : public ::testing::Test {
protected:
    // The paper path comes in as a plain number and is cast, so that tests can also pass values
    // the header must refuse.
    road::JobRequest request(uint32_t flags, uint32_t paperPath = 1) const {
        road::JobRequest r;
        r.job = job();
        r.hRes = 1440;
        r.vRes = 720;
        r.media = 2;
        r.paperPath = static_cast<road::PaperPath>(paperPath);
        r.optionFlags = flags;
        return r;
    }
    fs::path job() const { return m_dir / "Chart.prn"; }
    Bytes header(const road::JobRequest& r, const std::string& app = "HueLedger") const {
        CCreatePrnKite writer(r, job(), Header(), app);
        EXPECT_EQ(writer.WriteHeader(), kPdOk);
        // The file is read while the writer still exists, so the bytes must have reached it by the
        // time WriteHeader returns; a flush left to the destructor would come too late.
        return hl::test::ReadFileBytes(job());
    }
    Bytes footer(const road::JobRequest& r) const {
        // The footer is written without a header before it. Starting from an empty file keeps
        // bytes of an earlier case out of the comparison.
        hl::test::WriteFileText(job(), "");
        CCreatePrnKite writer(r, job(), Header(), "HueLedger");
        EXPECT_EQ(writer.WriteFooter(), kPdOk);
        return hl::test::ReadFileBytes(job());
    }
    hl::test::ScratchDir m_dir{"hl-gena-writer"};
};

// The remote-mode header after the JS, JH and JU records, for Header() and a 2 / path 1 job.
Bytes HeaderTail(const std::string& app, uint8_t ik, uint8_t cut) {
    // Same rule as the job's name field: cut at 40 characters, then padded with blanks to exactly
    // 40, so later records keep their offsets whatever the name.
    std::string name = app.substr(0, 40);
    name.resize(40, ' ');
    // The HD counts include the two bytes in front of the text: 42 is 2 + 40 for the name, 12 is 2
    // + 10 for the system name with its two trailing blanks.
    return Cat({Text("HD"),
                {42, 0, 0, 1},
                Text(name),
                Text("HD"),
                {12, 0, 0, 2},
                Text("Mac OS X  "),
                Rec("MI", {0x00, 0x01, 0x02, 0x00}),
                Rec("SN", {0x00, 0x01, 0x02}),
                Rec("SN", {0x00, 0x08, 0x05}),
                Rec("SN", {0x00, 0x04, 0x03}),
                Rec("SN", {0x00, 0x82, 0x06}),
                Rec("SN", {0x00, 0x05, 0x04}),
                Rec("SN", {0x00, 0x84, 0x07}),
                Rec("SN", {0x00, 0x89, 0x08}),
                Rec("FP", {0x00, 0x00, 0x00}),
                Rec("PP", {0x00, 0x01, 0x00}),
                Rec("AC", {0x00, cut}),
                Rec("AC", {0x00, 0x40}),
                Rec("EX", {0x00, 0x00, 0x00, 0x00, 0x05, 0x00}),
                Rec("EX", {0x00, 0x00, 0x00, 0x00, 0x14, 0x00}),
                Rec("DR", {0x00, 0x40, 0x02, 0x03}),
                Rec("DR", {0x00, 0x01, 0x00, 0x00}),
                Rec("IK", {0x00, ik}),
                Rec("PH", {0x00, 0x09}),
                kRemoteEnd,
                kEsc40});
}

TEST_F(KiteWriterTest, HeaderRecordsInTheirOrder) {
    // The round brackets matter: Bytes(16384, 0x11) is 16384 bytes of 0x11, while braces would
    // make a list of values.
    const Bytes preamble =
        Cat({Bytes(16384, 0x11), {0, 0, 0}, Text("\x1B\x01@KVQ 1284.4\n@KVQ     \n"), kEsc40});
    // The 8 is the length of "1440x720", the part of the record that varies. The count 0x14 + 8 =
    // 28 is three zero bytes, 24 characters of text and the closing zero.
    const Bytes js =
        Cat({Text("JS"), {0x14 + 8, 0x00, 0, 0, 0}, Text("MIRAL HueLedger 1440x720"), {0x00}});
    // Here the count is 0x16 + 8 = 30, six bytes and the 24 characters, with no closing zero as in
    // JS.
    const Bytes jh =
        Cat({Text("JH"), {0x16 + 8, 0x00, 0, 2, 0, 0, 0, 0}, Text("MIRAL HueLedger 1440x720")});
    const Bytes ju = Cat({Text("JU"), {0x12, 0x00, 0, 0, 0}, Text("MIRAL HueLedger")});
    EXPECT_EQ(header(request(0)),
              Cat({preamble, kRemote1, js, jh, ju, HeaderTail("HueLedger", 49, 0)}));

    // Matte black and the automatic cut.
    road::JobRequest r = request(0x100);
    r.inkMode = road::InkMode::MatteBlack;
    r.autoCut = true;
    // Flag 0x100 drops the preamble and the JS, JH and JU records, so the file starts at REMOTE1.
    // Matte black changes the IK value from 49 to 81 and the cut sets the first AC value to 1.
    EXPECT_EQ(header(r), Cat({kRemote1, HeaderTail("HueLedger", 81, 1)}));
}

TEST_F(KiteWriterTest, OptionFlagsLeaveHeaderPartsOut) {
    const Bytes full = header(request(0));
    struct Case {
        uint32_t flags;
        size_t size;      // of the header block
        size_t remoteAt;  // where REMOTE1 starts, or npos
        bool jobLanguage; // JS, JH and JU present
    };
    // Fill bytes, three zeros, the 24 characters of the two @KVQ lines and ESC @: 16413 bytes. The
    // 32, 34 and 22 taken off in the table are the whole JS, JH and JU records, letters and counts
    // included.
    const size_t preamble = 16384 + 3 + 24 + 2;
    const Case cases[] = {
        {0, full.size(), preamble, true},
        {0x40, 0, std::string::npos, false},
        {0x100, full.size() - preamble - (32 + 34 + 22), 0, false},
        {0x140, 0, std::string::npos, false},
        {0x1 | 0x2 | 0x80, full.size(), preamble, true}, // footer flags change nothing here
    };
    // The cases share one job file. The empty result wanted for 0x40 therefore also means that
    // nothing of the full header written before it may remain.
    for (const Case& c : cases) {
        const Bytes got = header(request(c.flags));
        EXPECT_EQ(got.size(), c.size) << c.flags;
        const auto at = std::search(got.begin(), got.end(), kRemote1.begin(), kRemote1.end());
        EXPECT_EQ(at == got.end() ? std::string::npos : size_t(at - got.begin()), c.remoteAt)
            << c.flags;
        const Bytes js = Text("JS");
        EXPECT_EQ(std::search(got.begin(), got.end(), js.begin(), js.end()) != got.end(),
                  c.jobLanguage)
            << c.flags;
    }
}

TEST_F(KiteWriterTest, JobStartRecordCarriesTheResolution) {
    road::JobRequest r = request(0);
    r.hRes = 2880;
    r.vRes = 1440;
    const Bytes got = header(r);
    // The preamble and the 13 bytes of REMOTE1 come before JS.
    const size_t js = 16384 + 3 + 24 + 2 + 13;
    ASSERT_GT(got.size(), js + 33);
    EXPECT_EQ(Bytes(got.begin() + js, got.begin() + js + 2), Text("JS"));
    // "2880x1440" has nine characters, one more than "1440x720", so the count grows to 29 and JH
    // starts at js + 33: two letters, two count bytes and 29 of data.
    EXPECT_EQ(got[js + 2], 0x14 + 9);
    EXPECT_EQ(got[js + 3], 0x00);
    EXPECT_EQ(Bytes(got.begin() + js + 7, got.begin() + js + 33),
              Cat({Text("MIRAL HueLedger 2880x1440"), {0x00}}));
    EXPECT_EQ(Bytes(got.begin() + js + 33, got.begin() + js + 35), Text("JH"));
}

TEST_F(KiteWriterTest, ApplicationNameFillsItsFieldAndIsCut) {
    const std::string forty(40, 'a');
    // A name that fits exactly, one five characters too long, of which b to f must not appear, and
    // a short one that needs 37 blanks.
    for (const std::string& name : {forty, forty + "bcdef", std::string("Hue")}) {
        const Bytes got = header(request(0x100), name);
        // With flag 0x100 the HD record directly follows the 13 bytes of REMOTE1. It takes 46
        // bytes, and the second HD another 16.
        const size_t hd = 13;
        ASSERT_GT(got.size(), hd + 46 + 16);
        EXPECT_EQ(Bytes(got.begin() + hd, got.begin() + hd + 6), Cat({Text("HD"), {42, 0, 0, 1}}));
        std::string field = name.substr(0, 40);
        field.resize(40, ' ');
        EXPECT_EQ(Bytes(got.begin() + hd + 6, got.begin() + hd + 46), Text(field)) << name;
        EXPECT_EQ(Bytes(got.begin() + hd + 46, got.begin() + hd + 52),
                  Cat({Text("HD"), {12, 0, 0, 2}}));
    }
}

TEST_F(KiteWriterTest, PaperPathOutsideThePpTableIsRefused) {
    // 0 and 4 lie just outside the table of 1 to 3. 259 is 0x103 and 65281 is 0xFF01: their low
    // bytes are 3 and 1, so a check made after narrowing to one byte would let them pass.
    for (const uint32_t path : {0u, 4u, 259u, 65281u}) {
        // Flag 0x40 leaves the header out, yet the path must still be refused.
        for (const uint32_t flags : {0u, 0x40u}) {
            const road::JobRequest r = request(flags, path);
            CCreatePrnKite writer(r, job(), Header(), "HueLedger");
            EXPECT_EQ(writer.WriteHeader(), kPdInvalid) << path;
            EXPECT_FALSE(writer.IsOpen());
        }
    }
    for (const uint32_t path : {1u, 2u, 3u}) {
        const Bytes got = header(request(0x100, path));
        const Bytes pp = Rec("PP", {0x00, uint8_t(path), 0x00});
        EXPECT_NE(std::search(got.begin(), got.end(), pp.begin(), pp.end()), got.end()) << path;
    }
}

TEST_F(KiteWriterTest, FooterByOptionFlags) {
    const Bytes nozzle = Cat({kEsc40, kRemote1, Rec("NC", {0x00, 0x00}), kRemoteEnd});
    // The distance is a 32-bit little-endian number that follows the vertical resolution: 0x01B0 =
    // 432 at 720 dpi and 0x0360 = 864 at 1440 dpi, both 0.6 of vRes.
    const Bytes feed720 = {0x1B, 0x28, 0x76, 0x04, 0x00, 0xB0, 0x01, 0x00, 0x00}; // 432
    struct Case {
        const char* name;
        uint32_t flags;
        uint32_t paperPath;
        uint32_t vRes;
        Bytes want;
    };
    // Flag 0x1 adds the nozzle check, with a feed before it except on path 3. Flag 0x2 drops the
    // form feed, and after a nozzle check the carriage return and line feed with it. Flag 0x80
    // drops the closing remote block.
    const Case cases[] = {
        {"plain", 0, 1, 720, Cat({{0x0C}, kEsc40, kJobEnd})},
        {"no closing remote block", 0x80, 1, 720, Cat({{0x0C}, kEsc40})},
        {"no form feed", 0x2, 1, 720, Cat({kEsc40, kJobEnd})},
        {"nozzle check on the roll: no feed", 0x1, 3, 720,
         Cat({nozzle, {0x0D, 0x0A, 0x0C}, kEsc40, kJobEnd})},
        {"nozzle check after a feed", 0x1, 1, 720,
         Cat({feed720, nozzle, {0x0D, 0x0A, 0x0C}, kEsc40, kJobEnd})},
        {"feed at 1440 dpi", 0x1 | 0x80, 2, 1440,
         Cat({{0x1B, 0x28, 0x76, 0x04, 0x00, 0x60, 0x03, 0x00, 0x00},
              nozzle,
              {0x0D, 0x0A, 0x0C},
              kEsc40})},
        {"nozzle check without form feed", 0x1 | 0x2, 1, 720,
         Cat({feed720, nozzle, kEsc40, kJobEnd})},
    };
    for (const Case& c : cases) {
        road::JobRequest r = request(c.flags, c.paperPath);
        r.vRes = c.vRes;
        EXPECT_EQ(footer(r), c.want) << c.name;
    }
}

TEST_F(KiteWriterTest, RasterStartRefusals) {
    const road::JobRequest r = request(0);
    CCreatePrnKite writer(r, job(), Header(), "HueLedger");
    pd::HT_INFO ht{};
    ht.word[pd::kHtMaxWidth] = 64;
    const RasterMode mode{2, 118, 0};
    // Either missing record must be refused before the file is opened, so a refused raster start
    // leaves nothing to clean up.
    EXPECT_EQ(writer.PreviousRasterOutput(nullptr, &mode, 1.0f, 1.0f), kPdInvalid);
    EXPECT_EQ(writer.PreviousRasterOutput(&ht, nullptr, 1.0f, 1.0f), kPdInvalid);
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_FALSE(fs::exists(job())); // nothing opened, nothing written
}

TEST_F(KiteWriterTest, ShortWriteIsAWriteFailure) {
    // On Linux this device opens normally and fails writes with "no space left", so the error
    // arises in writing and not in opening.
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    road::JobRequest r = request(0);
    r.job = "/dev/full";
    CCreatePrnKite writer(r, "/dev/full", Header(), "HueLedger");
    EXPECT_EQ(writer.WriteHeader(), kPdFlushFailed); // -6
    // The footer is tried on the same writer after the header failed: it has to report the failure
    // again, and the writer must not stay open.
    EXPECT_EQ(writer.WriteFooter(), kPdFlushFailed);
    EXPECT_FALSE(writer.IsOpen());
}

} // namespace
} // namespace hl::genA
