// The model forms of the band generator (QM09 "Wumk", QM10 to QM12 "VUD", QM13/QM14 "Qy"):
// their page starts
// and the direct road of weave type 0, byte for byte; and the start's and line's failures.
#include "BwTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace hl::bw {
namespace {

using test::Recorder;
using Bytes = std::vector<uint8_t>;

// Appends v as four bytes, low byte first. The cast to uint32_t makes the shift well defined for
// negative values and keeps their two's complement pattern: -2000 becomes 30 F8 FF FF.
void Le32(Bytes& b, int32_t v) {
    for (int i = 0; i < 4; ++i) {
        b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    }
}

// Shared start values for the tests of this group, which then change only the fields they are
// about. The sizes are picked so that results are easy to tell apart: 2000 dots at one bit make
// 250 bytes a plane, and paper width 3000, page length 4000, top feed 10 and left margin 100 each
// show up as a distinct number in the expected bytes.
BwInit ModelInit(BwForm form, Recorder& rec, int32_t dotMode = 213) {
    BwInit a;
    a.width = 2000;
    a.hres = 1440;
    a.vres = 720;
    a.planes = 8;
    a.dotMode = dotMode;
    a.out = rec.fn();
    a.dotSize = 118;
    a.leftDots = 100;
    a.weaveType = 0;
    a.form = form;
    a.paperWidth = 3000;
    a.topfeed = 10;
    a.pageLength = 4000;
    a.bidirectional = 0;
    return a;
}

// The expected bytes are written out in sending order, so a command that is moved, added or
// dropped fails the comparison as surely as a wrong value does.
TEST(BandWeaveForms, Qm09Preamble) {
    Recorder rec;
    BandWeaver w;
    ASSERT_EQ(w.Init(ModelInit(BwForm::Wumk, rec)), pd::kPdOk);
    Bytes want = {0x1B, 0x28, 0x47, 0x01, 0x00, 0x01,                   // graphics mode
                  0x1B, 0x28, 0x55, 0x05, 0x00, 0x08, 0x04, 0x02, 0x40, 0x0B, // unit
                  0x1B, 0x55, 0x01,                                     // direction flag 0
                  0x1B, 0x28, 0x4B, 0x02, 0x00, 0x00, 0x02,             // colour mode
                  0x1B, 0x28, 0x69, 0x03, 0x00, 0x01, 0x00, 0x00,       // interlace
                  0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x12,             // dot size 118 - 100
                  0x1B, 0x28, 0x43, 0x04, 0x00};
    Le32(want, 4000);
    // This form widens the page by 7 units at both ends: the top is sent as -7 (F9 FF FF FF) and
    // the bottom as 4000 + 7 = 4007.
    want.insert(want.end(), {0x1B, 0x28, 0x63, 0x08, 0x00, 0xF9, 0xFF, 0xFF, 0xFF});
    Le32(want, 4007);
    want.insert(want.end(), {0x1B, 0x28, 0x53, 0x08, 0x00});
    Le32(want, 3000);
    Le32(want, 4000);
    want.insert(want.end(), {0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x0B, 0x04, 0x02});
    want.insert(want.end(), {0x1B, 0x28, 0x76, 0x04, 0x00});
    Le32(want, 10);
    want.insert(want.end(), {0x1B, 0x28, 0x24, 0x04, 0x00}); // the head to the left margin
    Le32(want, 100);
    EXPECT_EQ(rec.all(), want);
    // One-bit dots: 2000 / 8 = 250 bytes for each plane.
    EXPECT_EQ(w.LineSize(), 250);

    // A top feed of 0 sends no feed, a left margin of 0 no position; direction flag 1 sends
    // 1B 55 00.
    Recorder rec2;
    BwInit a = ModelInit(BwForm::Wumk, rec2);
    a.topfeed = 0;
    a.leftDots = 0;
    a.bidirectional = 1;
    BandWeaver w2;
    ASSERT_EQ(w2.Init(a), pd::kPdOk);
    const Bytes all = rec2.all();
    // The direction command starts at byte 16 because the graphics mode command (6 bytes) and the
    // unit command (10 bytes) come before it.
    EXPECT_EQ(Bytes(all.begin() + 16, all.begin() + 19), (Bytes{0x1B, 0x55, 0x00}));
    // The stream has to end with the nine bytes of the 1B 28 44 command, which shows that neither
    // the feed nor the head position follows it.
    EXPECT_EQ(Bytes(all.end() - 9, all.end()),
              (Bytes{0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x0B, 0x04, 0x02}));
}

// Against the Wumk form, the page here runs from 0 to 4000 without the 7 units at each end, and
// neither the paper width of 3000 nor the top feed of 10 set in ModelInit reaches the stream. Dot
// size 116 goes out as 116 - 100 = 0x10.
TEST(BandWeaveForms, Qm10PreambleAndTwoBitLines) {
    Recorder rec;
    BandWeaver w;
    BwInit a = ModelInit(BwForm::VUD, rec, 233);
    a.dotSize = 116;
    ASSERT_EQ(w.Init(a), pd::kPdOk);
    Bytes want = {0x1B, 0x28, 0x47, 0x01, 0x00, 0x01,
                  0x1B, 0x28, 0x55, 0x05, 0x00, 0x08, 0x04, 0x02, 0x40, 0x0B,
                  0x1B, 0x55, 0x01,
                  0x1B, 0x28, 0x4B, 0x02, 0x00, 0x00, 0x02,
                  0x1B, 0x28, 0x69, 0x03, 0x00, 0x01, 0x00, 0x00,
                  0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x10,
                  0x1B, 0x28, 0x43, 0x04, 0x00};
    Le32(want, 4000);
    want.insert(want.end(), {0x1B, 0x28, 0x63, 0x08, 0x00, 0, 0, 0, 0});
    Le32(want, 4000);
    want.insert(want.end(), {0x1B, 0x28, 0x53, 0x08, 0x00, 0, 0, 0, 0}); // width 0
    Le32(want, 4000);
    want.insert(want.end(), {0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x0B, 0x04, 0x02}); // no feed
    want.insert(want.end(), {0x1B, 0x28, 0x24, 0x04, 0x00});
    Le32(want, 100);
    EXPECT_EQ(rec.all(), want);
    EXPECT_EQ(w.LineSize(), 500); // 2-bit dots: (2 x 2000 + 7) / 8
}

// Takes the VUD stream as the base and patches it, so the two forms are held to be equal in every
// byte but these two. With interlace 0 only the colour mode byte differs; with 16 both do.
TEST(BandWeaveForms, Qm13PreambleDiffersFromQm10InTwoBytes) {
    struct Case {
        uint8_t interlace;
    } cases[] = {{0}, {16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.interlace));
        Recorder vud;
        Recorder qy;
        BandWeaver w1;
        BandWeaver w2;
        BwInit a = ModelInit(BwForm::VUD, vud, 233);
        a.interlace = c.interlace; // the VUD form does not send it
        ASSERT_EQ(w1.Init(a), pd::kPdOk);
        BwInit b = ModelInit(BwForm::Qy, qy, 233);
        b.interlace = c.interlace;
        ASSERT_EQ(w2.Init(b), pd::kPdOk);
        Bytes want = vud.all();
        // The length is checked before the fixed offsets are used. The commands before the colour
        // mode take 6 + 10 + 3 = 19 bytes, so byte 25 is the last of that 7-byte command; the
        // interlace command starts at 26, and byte 32 is its second value.
        ASSERT_EQ(want.size(), 94u);
        EXPECT_EQ(want[25], 0x02);
        EXPECT_EQ(want[32], 0x00);
        want[25] = 0x00;        // colour mode 00 00
        want[32] = c.interlace; // the row's interlace mode
        EXPECT_EQ(qy.all(), want);
    }
}

// The matte black flag changes the code of plane 3 from 0x00 to 0x40 and must leave the codes and
// order of the other planes alone.
TEST(BandWeaveForms, MatteBlackNamesPlaneThree) {
    struct Case {
        bool matte;
        uint8_t code;
    } cases[] = {{false, 0x00}, {true, 0x40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.matte);
        Recorder rec;
        BandWeaver w;
        BwInit a = ModelInit(BwForm::Qy, rec);
        a.matteBlack = c.matte;
        ASSERT_EQ(w.Init(a), pd::kPdOk);
        uint8_t* buffer = w.GetBuffer();
        ASSERT_NE(buffer, nullptr);
        // Every plane gets ink, because an empty plane sends no raster command and its code would
        // be absent from the list.
        std::fill(buffer, buffer + 8 * size_t(w.LineSize()), 0xFF);
        const size_t from = rec.calls.size();
        ASSERT_NE(w.Out(buffer, 2000), nullptr);
        std::vector<uint8_t> codes;
        for (size_t i = from; i < rec.calls.size(); ++i) {
            const Bytes& call = rec.calls[i];
            if (call.size() >= 9 && call[0] == 0x1B && call[1] == 0x69) {
                codes.push_back(call[2]);
            }
        }
        EXPECT_EQ(codes, (std::vector<uint8_t>{0x02, 0x01, 0x04, c.code, 0x12, 0x11, 0x10, 0x30}));
        EXPECT_EQ(w.Flush(), pd::kPdOk);
    }
}

// One line whose planes 0 to 6 are empty and plane 7 is all dots.
Bytes LastPlaneLine(BandWeaver& w, Recorder& rec) {
    uint8_t* buffer = w.GetBuffer();
    EXPECT_NE(buffer, nullptr);
    const size_t ls = size_t(w.LineSize());
    // The planes lie one after another in the buffer, ls bytes each, so plane 7 starts at 7 * ls.
    // The buffer is cleared first so that the expected bytes don't depend on what it held.
    std::fill(buffer, buffer + 8 * ls, 0);
    std::fill(buffer + 7 * ls, buffer + 8 * ls, 0xFF);
    const size_t from = rec.calls.size();
    EXPECT_EQ(w.Out(buffer, 2000), buffer); // the direct road gives the same buffer back
    return rec.all(from);
}

TEST(BandWeaveForms, Qm09DirectLine) {
    Recorder rec;
    BandWeaver w;
    ASSERT_EQ(w.Init(ModelInit(BwForm::Wumk, rec)), pd::kPdOk);
    // In the raster header, FA 00 is the 250 bytes of a row and 01 00 the single row. A run of n
    // equal bytes is coded as 257 - n and the byte: 257 - 129 = 0x80 and 257 - 121 = 0x88.
    Bytes want = {0x1B, 0x69, 0x30, 0x01, 0x01, 0xFA, 0x00, 0x01, 0x00, // plane 7, coded
                  0x80, 0xFF, 0x88, 0xFF,                              // 129 + 121 copies
                  0x0D, 0x1B, 0x28, 0x24, 0x04, 0x00};                 // CR, left margin
    Le32(want, 100);
    // The margin is sent twice: once after the carriage return that ends the plane, and again
    // after the feed of one line, ready for the next line.
    want.insert(want.end(), {0x1B, 0x28, 0x76, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00});
    want.insert(want.end(), {0x1B, 0x28, 0x24, 0x04, 0x00});
    Le32(want, 100);
    EXPECT_EQ(LastPlaneLine(w, rec), want);
}

// With a margin of 0 both position commands fall away, and the carriage return alone brings the
// head back.
TEST(BandWeaveForms, Qm09DirectLineAtLeftMarginZero) {
    Recorder rec;
    BandWeaver w;
    BwInit a = ModelInit(BwForm::Wumk, rec);
    a.leftDots = 0;
    ASSERT_EQ(w.Init(a), pd::kPdOk);
    const Bytes want = {0x1B, 0x69, 0x30, 0x01, 0x01, 0xFA, 0x00, 0x01, 0x00, 0x80, 0xFF,
                        0x88, 0xFF, 0x0D, 0x1B, 0x28, 0x76, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00};
    EXPECT_EQ(LastPlaneLine(w, rec), want);
}

// This form has no carriage return: after the plane it sends a relative move back by the printed
// width, and the absolute margin position follows only after the feed.
TEST(BandWeaveForms, Qm10DirectLineMovesBack) {
    Recorder rec;
    BandWeaver w;
    ASSERT_EQ(w.Init(ModelInit(BwForm::VUD, rec)), pd::kPdOk);
    Bytes want = {0x1B, 0x69, 0x30, 0x01, 0x01, 0xFA, 0x00, 0x01, 0x00, 0x80, 0xFF, 0x88, 0xFF,
                  0x1B, 0x28, 0x2F, 0x04, 0x00};
    Le32(want, -2000); // 250 bytes x 8 dots back, in units of 1/1440
    want.insert(want.end(), {0x1B, 0x28, 0x76, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00});
    want.insert(want.end(), {0x1B, 0x28, 0x24, 0x04, 0x00});
    Le32(want, 100);
    EXPECT_EQ(LastPlaneLine(w, rec), want);
}

// Without a raster the head has not moved, so there is no carriage return either. The feed must
// still go out, or the lines below would print too high.
TEST(BandWeaveForms, AllZeroLineSendsOnlyTheFeedAndMargin) {
    Recorder rec;
    BandWeaver w;
    ASSERT_EQ(w.Init(ModelInit(BwForm::Wumk, rec)), pd::kPdOk);
    uint8_t* buffer = w.GetBuffer();
    std::fill(buffer, buffer + 8 * size_t(w.LineSize()), 0);
    const size_t from = rec.calls.size();
    ASSERT_EQ(w.Out(buffer, 2000), buffer);
    Bytes want = {0x1B, 0x28, 0x76, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00,
                  0x1B, 0x28, 0x24, 0x04, 0x00};
    Le32(want, 100);
    EXPECT_EQ(rec.all(from), want);
    EXPECT_EQ(w.Flush(), pd::kPdOk);
    // The feed and the margin position are one output call each, hence 2; the page end adds none.
    EXPECT_EQ(rec.calls.size(), from + 2); // the direct road holds nothing for the page end
}

// The longest run is 129, so 130 equal bytes leave one over, which goes out as a literal. A
// literal of n bytes starts with n - 1: 0x00 for that single byte, 0x02 for three.
TEST(BandWeaveForms, RunLengthCoding) {
    struct Case {
        const char* name;
        Bytes in;
        Bytes coded;
    } cases[] = {
        {"run of 129", Bytes(129, 7), {0x80, 7}},
        {"run of 130: a one-byte remainder", Bytes(130, 7), {0x80, 7, 0x00, 7}},
        {"literal", {1, 2, 3}, {0x02, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        // Room for twice the input and two bytes more, well above what these cases need; it is cut
        // to the returned length before comparing.
        Bytes out(2 * c.in.size() + 2);
        const size_t n = RunLengthCode(c.in.data(), c.in.size(), out.data());
        out.resize(n);
        EXPECT_EQ(out, c.coded) << c.name;
        std::vector<uint8_t> back;
        size_t used = 0;
        ASSERT_TRUE(test::DecodeRun(out.data(), out.size(), used, c.in.size(), back)) << c.name;
        EXPECT_EQ(back, c.in) << c.name;
    }
    // A band of zero data is not sent at all.
    Bytes store = {0x1B, 0x69, 0x30, 0x00, 0x01, 0x04, 0x00, 0x01, 0x00, 0, 0, 0, 0};
    std::vector<uint8_t> dst;
    EXPECT_EQ(CodeBand(store, dst), 0u);
    // A mixed line round-trips through the band coder.
    Bytes mixed = {0x1B, 0x69, 0x30, 0x00, 0x01, 0x0C, 0x00, 0x01, 0x00};
    // Eight bytes of 0x55 followed by 8, 9, 10 and 11 give the coder a run and then bytes that
    // don't repeat. The header announces the 12 bytes as 0C 00 and starts with its coded flag,
    // byte 3, at 0.
    for (int i = 0; i < 12; ++i) {
        mixed.push_back(i < 8 ? 0x55 : uint8_t(i));
    }
    const size_t size = CodeBand(mixed, dst);
    // Must stop the test here if it fails, since size - 9 below is unsigned and would wrap for a
    // shorter result.
    ASSERT_GT(size, 9u);
    EXPECT_EQ(dst[3], 1); // coded
    std::vector<uint8_t> back;
    size_t used = 0;
    ASSERT_TRUE(test::DecodeRun(dst.data() + 9, size - 9, used, 12, back));
    EXPECT_EQ(back, Bytes(mixed.begin() + 9, mixed.end()));
}

TEST(BandWeaveForms, FailingOutputAtEachStage) {
    // The start: refused, and nothing of the page is held.
    Recorder failing;
    failing.failAfter = true;
    failing.failAt = 3;
    BandWeaver w;
    EXPECT_EQ(w.Init(ModelInit(BwForm::Wumk, failing)), pd::kPdWriteFailed);
    EXPECT_FALSE(w.Started());
    EXPECT_FALSE(w.HoldsBuffers());

    // A line: no buffer back.
    Recorder rec;
    // The same weaver is started again, so a refused start must leave it usable.
    ASSERT_EQ(w.Init(ModelInit(BwForm::Wumk, rec)), pd::kPdOk);
    EXPECT_TRUE(w.HoldsBuffers());
    rec.failAfter = true;
    // Set to the number of calls made so far, so that the preamble has passed and the failure
    // falls on the line.
    rec.failAt = rec.calls.size();
    uint8_t* buffer = w.GetBuffer();
    std::fill(buffer, buffer + 8 * size_t(w.LineSize()), 0x11);
    EXPECT_EQ(w.Out(buffer, 2000), nullptr);
    EXPECT_EQ(w.Error(), pd::kPdWriteFailed);
    // The page end reports the failure and releases the page.
    EXPECT_EQ(w.Flush(), pd::kPdWriteFailed);
    EXPECT_FALSE(w.HoldsBuffers());
}

} // namespace
} // namespace hl::bw
