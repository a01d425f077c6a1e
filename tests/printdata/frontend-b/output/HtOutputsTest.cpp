/*
 * Checks plane counts and names by output type, the bytes of a dump file, an output that discards
 * its lines, and the rows and palettes built for TIFF. The outputs share one protocol: GetBuffer
 * lends a slot, the caller fills slot[0], and Out takes it and returns the slot to fill next. A
 * null slot or a Flush result of 0 means failure. The dump is read back only after its output has
 * gone out of scope.
 */
#include "halftone-tool/output/HtOutputs.h"

#include "PdTestSupport.h"
#include "microweave/OutputType.h"
#include "support/TestSupport.h"

#include <cstring>
#include <gtest/gtest.h>

namespace hl::genB {
namespace {

using Bytes = std::vector<uint8_t>;

// Valid types run from 0 to 10. A refused number leaves the object as it was: at type -1 before
// the first valid call, and at type 10 after the loop, so the names checked right after belong to
// type 10.
TEST(HtOutputType, TableAndRefusals) {
    hl::mw::HtOutputType t;
    EXPECT_EQ(t.GetColorNum(), 0);
    EXPECT_EQ(t.SetOutputType(11), pd::kPdInvalid);
    EXPECT_EQ(t.SetOutputType(-1), pd::kPdInvalid);
    EXPECT_EQ(t.Type(), -1);
    const int32_t planes[11] = {1, 4, 3, 6, 7, 4, 7, 7, 6, 8, 8};
    for (int32_t type = 0; type < 11; ++type) {
        ASSERT_EQ(t.SetOutputType(type), pd::kPdOk);
        EXPECT_EQ(t.GetColorNum(), planes[type]);
    }
    EXPECT_EQ(t.SetOutputType(12), pd::kPdInvalid);
    EXPECT_EQ(t.Type(), 10); // unchanged
    EXPECT_EQ(t.GetColorStr(3), "Km");
    EXPECT_EQ(t.GetColorStr(7), "Kp");
    t.SetOutputType(9);
    EXPECT_EQ(t.GetColorStr(6), "lk");
    t.SetOutputType(2);
    EXPECT_EQ(t.GetColorStr(3), "K"); // the fourth name of the three-plane type
}

// 4 planes, 1 bit, width 10: 2 bytes a plane line; 3 lines and the trailer: 64 + 24 + 4 bytes
// with the line count 3 at byte 27.
TEST(HtOutCL, DumpLayout) {
    test::ScratchDir dir;
    const auto path = dir / "dump.h2o";
    {
        HtOutCL out(path.string(), 4, 10, 3, 1, 1, 720, 360);
        ASSERT_TRUE(out.Ok());
        uint8_t** slot = out.GetBuffer();
        for (int32_t line = 0; line < 3; ++line) {
            ASSERT_NE(slot, nullptr);
            for (int32_t i = 0; i < 12; ++i) {
                slot[0][i] = uint8_t(16 * line + i);
            }
            slot = out.Out(slot);
        }
        EXPECT_EQ(out.Flush(), 1);
        // A repeated Flush succeeds without writing again; a second trailer would break the size
        // check below.
        EXPECT_EQ(out.Flush(), 1);
    }
    const Bytes f = test::ReadFileBytes(path);
    ASSERT_EQ(f.size(), 64u + 24 + 4);
    // After four fixed bytes the header holds big-endian 32-bit fields. The last two are 0x168 =
    // 360 and 0x2D0 = 720, so the resolutions appear in the reverse of their order in the
    // constructor call.
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 36),
              (Bytes{0x23, 0x21, 0x41, 0x99, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0,    0, 1, 0, 0,
                     0,    10,   0,    0,    0, 2, 0, 0, 0, 3, 0, 0, 1, 0x68, 0, 0, 2, 0xD0}));
    // The stride is 3 bytes a plane but 10 dots need only 2, so bytes 2, 5, 8 and 11 of the slot
    // are dropped.
    EXPECT_EQ(Bytes(f.begin() + 64, f.begin() + 72), (Bytes{0, 1, 3, 4, 6, 7, 9, 10}));
    EXPECT_EQ(Bytes(f.end() - 4, f.end()), (Bytes{0xAA, 0x55, 0xCC, 0x33}));
}

// A dump that cannot be opened, or whose stride is too small, is refused and says so.
TEST(HtOutCL, ReportsOpenFailure) {
    test::ScratchDir dir;
    testing::internal::CaptureStderr();
    EXPECT_EQ(pd::test::RefusalOf(
                  [&] { HtOutCL((dir / "no" / "dump.h2o").string(), 1, 8, 1, 1, 1, 360, 360); }),
              pd::kPdOpenFailed);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "HtOut can not open file " + (dir / "no" / "dump.h2o").string() + "\n");
    testing::internal::CaptureStderr();
    // 32 dots at 1 bit need 4 bytes a plane, more than the stride of 2. The refusal must also
    // leave no file behind.
    EXPECT_EQ(
        pd::test::RefusalOf([&] { HtOutCL((dir / "d.h2o").string(), 2, 32, 2, 1, 1, 360, 360); }),
        pd::kPdInvalid);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "HtOut parameter error\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "d.h2o"));
}

// A full device makes the write fail: Out or Flush reports it.
TEST(HtOutCL, ReportsWriteFailure) {
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    testing::internal::CaptureStderr();
    HtOutCL out("/dev/full", 1, 8, 1, 1, 1, 360, 360);
    uint8_t** slot = out.GetBuffer();
    bool failed = slot == nullptr;
    // The error may show only after many lines, so the loop goes on until Out returns null; a null
    // slot must not be handed back.
    for (int32_t i = 0; i < 10000 && !failed; ++i) {
        slot = out.Out(slot);
        failed = slot == nullptr;
    }
    failed = failed || out.Flush() == 0;
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(failed);
    // The failure sticks: Flush still returns 0 when called again.
    EXPECT_EQ(out.Flush(), 0);
}

TEST(NullOutCL, TakesLinesWritesNothing) {
    NullOutCL out(1, 4, 100, 1);
    uint8_t** slot = out.GetBuffer();
    ASSERT_NE(slot, nullptr);
    std::memset(slot[0], 0xFF, 400);
    EXPECT_EQ(out.Out(slot), slot);
    EXPECT_EQ(out.Flush(), 1);
}

// A 5-pixel, 4-plane line whose pixels carry C, M, Y, K and nothing: 0x12 0x48 0x00.
TEST(TiffOutCL, FourPlaneRow) {
    const uint8_t line[4] = {0x80, 0x40, 0x20, 0x10};
    uint8_t row[3] = {0xEE, 0xEE, 0xEE};
    // A pixel is the sum of its planes' weights, C 1, M 2, Y 4 and K 8, with the left pixel in the
    // high half: C then M gives 0x12. The fifth pixel leaves half a byte over, which must be
    // zeroed over the 0xEE fill.
    TiffPaletteRow(line, 4, 5, 0, 1, row);
    EXPECT_EQ(Bytes(row, row + 3), (Bytes{0x12, 0x48, 0x00}));
    // With a bit offset of 3 the same dots start at bit 3.
    const uint8_t shifted[4] = {0x10, 0x08, 0x04, 0x02};
    TiffPaletteRow(shifted, 4, 5, 3, 1, row);
    EXPECT_EQ(Bytes(row, row + 3), (Bytes{0x12, 0x48, 0x00}));
    // Six planes: weights 1, 4, 16, 32, 2, 8 of C, M, Y, K, c, m.
    const uint8_t six[6] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x84};
    // Six planes take a whole byte a pixel. Plane m is 0x84, set at dots 0 and 5, so pixel 0 holds
    // C + m = 1 + 8.
    uint8_t sixRow[6];
    TiffPaletteRow(six, 6, 6, 0, 1, sixRow);
    EXPECT_EQ(Bytes(sixRow, sixRow + 6), (Bytes{1 + 8, 4, 16, 32, 2, 8}));
}

TEST(TiffOutCL, Palettes) {
    const TiffPalette one = TiffPaletteOf(1);
    EXPECT_EQ(one.red[0], 0xFFFF);
    EXPECT_EQ(one.green[1], 0);
    EXPECT_EQ(one.red[200], 0xFFFF);
    EXPECT_EQ(one.green[200], 0);

    const TiffPalette four = TiffPaletteOf(4);
    struct Entry {
        size_t i;
        uint16_t r, g, b;
    };
    // The index is the row's weight sum: 6 is M + Y, pure red, and 7 is C + M + Y, a dark grey
    // rather than black. Entry 16 lies past the largest sum, 15, and holds a filler grey.
    for (const Entry e :
         {Entry{0, 0xFFFF, 0xFFFF, 0xFFFF}, Entry{1, 0, 0xFFFF, 0xFFFF}, Entry{6, 0xFFFF, 0, 0},
          Entry{7, 0x3232, 0x3232, 0x3232}, Entry{8, 0x1919, 0x1919, 0x1919},
          Entry{9, 0, 0x1919, 0x1919}, Entry{15, 0, 0, 0}, Entry{16, 0x0A0A, 0x0A0A, 0x0A0A}}) {
        EXPECT_EQ(four.red[e.i], e.r) << e.i;
        EXPECT_EQ(four.green[e.i], e.g) << e.i;
        EXPECT_EQ(four.blue[e.i], e.b) << e.i;
    }
    const TiffPalette six = TiffPaletteOf(6);
    // Here 21 = 1 + 4 + 16 is C + M + Y, and K's 32 makes it 53, full black. Adding c to K, 34 =
    // 32 + 2, halves only red, from 0x3232 to 0x1919. Sums end at 63, so 64 is filler.
    for (const Entry e : {Entry{0, 0xFFFF, 0xFFFF, 0xFFFF}, Entry{1, 0, 0xFFFF, 0xFFFF},
                          Entry{2, 0x7F7F, 0xFFFF, 0xFFFF}, Entry{8, 0xFFFF, 0x7F7F, 0xFFFF},
                          Entry{16, 0xFFFF, 0xFFFF, 0}, Entry{21, 0x6464, 0x6464, 0x6464},
                          Entry{32, 0x3232, 0x3232, 0x1919}, Entry{34, 0x1919, 0x3232, 0x1919},
                          Entry{53, 0, 0, 0}, Entry{64, 0x0A0A, 0x0A0A, 0x0A0A}}) {
        EXPECT_EQ(six.red[e.i], e.r) << e.i;
        EXPECT_EQ(six.green[e.i], e.g) << e.i;
        EXPECT_EQ(six.blue[e.i], e.b) << e.i;
    }
}

} // namespace
} // namespace hl::genB
