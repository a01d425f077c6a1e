/*
 * Sends raster lines through SMwCL and checks the bytes it leaves in the file: start data, one
 * block per plane, vertical moves and the page end. A caller fills the slot from GetBuffer, hands
 * it to Out and goes on with the slot Out returns, where null means failure. Flush comes last and
 * returns 1, or 0 on failure, and the files are read back after it.
 */
#include "halftone-tool/output/SimplePrn.h"

#include "PdTestSupport.h"
#include "support/TestSupport.h"

#include <cstring>
#include <gtest/gtest.h>

namespace hl::genB {
namespace {

using Bytes = std::vector<uint8_t>;

HtInternalParamST Params(int32_t width, int32_t output, int32_t stride) {
    HtInternalParamST ip;
    ip.line_width = width;
    ip.output = output;
    ip.plane_stride = stride;
    return ip;
}

// A 4-plane line of width 100 without margins: per plane ESC i, the colour code, 00, 02,
// 19 00, 01 00, 25 bytes, CR; the first line has no move, later lines move by 1. Ten lines end
// with 1 + 741 blank lines (752 = 16 x 47).
TEST(SimplePrn, LinesAndPageEnd) {
    test::ScratchDir dir;
    const auto path = dir / "simple.prn";
    HtInternalParamST ip = Params(100, 1, 25);
    ip.micro_dot = 116;
    SMwCL out(360, 360, ip, path.string());
    uint8_t** slot = out.GetBuffer();
    for (int32_t line = 0; line < 10; ++line) {
        ASSERT_NE(slot, nullptr);
        std::memset(slot[0], 0x30 + line, 100);
        slot = out.Out(slot);
    }
    ASSERT_EQ(out.Flush(), 1);
    const Bytes f = test::ReadFileBytes(path);
    const size_t ini = sizeof kSimpleIniData;
    ASSERT_GT(f.size(), ini);
    EXPECT_EQ(f[kSimpleDotSizeAt], 16);
    // 9 header bytes, 25 data bytes and the CR make 35, which puts the CR at offset 34 of its
    // plane.
    const size_t plane = 9 + 25 + 1;
    const uint8_t codes[4] = {2, 1, 4, 0};
    for (size_t p = 0; p < 4; ++p) {
        const size_t at = ini + p * plane;
        EXPECT_EQ(Bytes(f.begin() + long(at), f.begin() + long(at + 9)),
                  (Bytes{0x1B, 0x69, codes[p], 0x00, 0x02, 0x19, 0x00, 0x01, 0x00}));
        EXPECT_EQ(f[at + 9], 0x30);
        EXPECT_EQ(f[at + 34], 0x0D);
    }
    const size_t second = ini + 4 * plane;
    EXPECT_EQ(Bytes(f.begin() + long(second), f.begin() + long(second + 9)),
              (Bytes{0x1B, 0x28, 0x76, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00}));
    const size_t line = 9 + 4 * plane;
    // 752 lines less the first leave 751, each 9 + 4 x 35 = 149 bytes because of its leading move;
    // the page end adds 3.
    EXPECT_EQ(f.size(), ini + 4 * plane + 751 * line + 3);
    EXPECT_EQ(Bytes(f.end() - 3, f.end()), (Bytes{0x0C, 0x1B, 0x40}));
}

TEST(SimplePrn, DotSizeAndLeftMargin) {
    EXPECT_EQ(SimpleDotSize(116), 16);
    EXPECT_EQ(SimpleDotSize(3), 3);
    EXPECT_EQ(SimpleDotSize(200), 200);
    test::ScratchDir dir;
    HtInternalParamST ip = Params(8, 0, 2);
    ip.left_margin = 10;
    SMwCL out(360, 360, ip, (dir / "m.prn").string());
    uint8_t** slot = out.GetBuffer();
    ASSERT_NE(out.Out(slot), nullptr);
    ASSERT_EQ(out.Flush(), 1);
    const Bytes f = test::ReadFileBytes(dir / "m.prn");
    const size_t at = sizeof kSimpleIniData;
    EXPECT_EQ(Bytes(f.begin() + long(at), f.begin() + long(at + 9)),
              (Bytes{0x1B, 0x28, 0x24, 0x04, 0x00, 0x8D, 0x00, 0x00, 0x00}));
    // The margin move takes 9 bytes, then come ESC and 0x69, so the colour code is at 9 + 2 = 11.
    EXPECT_EQ(f[at + 11], 0x02); // one plane: the colour code of plane 0
}

// An unopenable file or a geometry without room refuses the output; a failing device is
// reported by a failed Out or Flush.
TEST(SimplePrn, ReportsOpenAndWriteFailures) {
    test::ScratchDir dir;
    testing::internal::CaptureStderr();
    EXPECT_EQ(pd::test::RefusalOf(
                  [&] { SMwCL(360, 360, Params(8, 0, 2), (dir / "no" / "x.prn").string()); }),
              pd::kPdOpenFailed);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("can not open"), std::string::npos);
    // Width 100 takes 25 bytes per plane in the first test, so width 16 takes 4 and does not fit a
    // stride of 3.
    for (const HtInternalParamST& ip : {Params(8, -1, 2), Params(0, 0, 2), Params(16, 1, 3)}) {
        EXPECT_EQ(pd::test::RefusalOf([&] { SMwCL(360, 360, ip, (dir / "g.prn").string()); }),
                  pd::kPdInvalid)
            << ip.output << " " << ip.line_width << " " << ip.plane_stride;
    }
    // On Linux a write to /dev/full fails for want of space; where the device does not exist, this
    // part is skipped.
    if (std::filesystem::exists("/dev/full")) {
        testing::internal::CaptureStderr();
        SMwCL full(360, 360, Params(800, 1, 200), "/dev/full");
        uint8_t** slot = full.GetBuffer();
        bool failed = slot == nullptr;
        // Buffering can delay the error, so up to 2000 lines are sent and a failed Flush counts as
        // well.
        for (int32_t i = 0; i < 2000 && !failed; ++i) {
            slot = full.Out(slot);
            failed = slot == nullptr;
        }
        failed = failed || full.Flush() == 0;
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(failed);
    }
}

} // namespace
} // namespace hl::genB
