/*
 * Writes one line through each TIFF output class, reads the files back with libtiff and compares
 * the packed bytes or grey values. The order is the same for each written line: fill the slot from
 * GetBuffer, pass it to Out, then call Flush. Rows does the reading and returns nothing for a file
 * that does not open, so a missing file shows up as a wrong row count. Constructor refusals are
 * checked by their code through RefusalOf.
 */
#include "halftone-tool/output/TiffOutputs.h"

#include "PdTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <tiffio.h>

namespace hl::genB {
namespace {

using Bytes = std::vector<uint8_t>;

// The rows of a TIFF file, or none when it does not open.
std::vector<Bytes> Rows(const std::filesystem::path& path, uint16_t* photometric = nullptr) {
    // The libtiff error handler is global to the process, so messages stay off for later tests
    // too, not just for this call.
    TIFFSetErrorHandler(nullptr);
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (t == nullptr) {
        return {};
    }
    uint32_t length = 0;
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &length);
    if (photometric != nullptr) {
        TIFFGetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    }
    std::vector<Bytes> rows;
    Bytes row(size_t(TIFFScanlineSize(t)));
    for (uint32_t r = 0; r < length; ++r) {
        TIFFReadScanline(t, row.data(), r, 0);
        rows.push_back(row);
    }
    TIFFClose(t);
    return rows;
}

TEST(TiffOutputs, PlaneNames) {
    EXPECT_EQ(TiffPlaneName("p%d.tif", 12), "p12.tif");
    // The %d alone gives way to the number. Given to printf, %s and %n would look for arguments
    // that nobody passes.
    EXPECT_EQ(TiffPlaneName("%s%d%n.tif", 3), "%s3%n.tif"); // never a format
    EXPECT_EQ(TiffPlaneName("plain.tif", 3), "plain.tif");
}

// 2 bits, planes C and K listed: files 0 to 3 hold C high bits, K high bits, C low bits and K
// low bits.
TEST(TiffOutputs, Tiff2bOutNumbering) {
    test::ScratchDir dir;
    const std::string pattern = (dir / "bit%d.tif").string();
    const int32_t list[2] = {0, 3};
    {
        // The block ends the life of the output before its files are read back; the reads below
        // must stay outside it.
        Tiff2bOut out(pattern, 4, 4, 1, 1, 2, 2, list);
        uint8_t** slot = out.GetBuffer();
        // 0xE4 is 11 10 01 00. The high bits of the four codes give 1100, left-aligned 0xC0, and
        // the low bits give 1010, or 0xA0. For K, 0x1B is 00 01 10 11, which gives 0x30 and 0x50.
        slot[0][0] = 0xE4; // C: codes 3, 2, 1, 0
        // Planes 1 and 2 are not in the list, so these two patterns must turn up in no file.
        slot[0][1] = 0x55;
        slot[0][2] = 0xAA;
        slot[0][3] = 0x1B; // K: codes 0, 1, 2, 3
        ASSERT_NE(out.Out(slot), nullptr);
        EXPECT_EQ(out.Flush(), 1);
    }
    const Bytes want[4] = {{0xC0}, {0x30}, {0xA0}, {0x50}};
    for (int32_t n = 0; n < 4; ++n) {
        // Starts at a value other than the expected one, so a file without the tag fails the
        // check.
        uint16_t photometric = 99;
        const auto rows = Rows(dir / ("bit" + std::to_string(n) + ".tif"), &photometric);
        ASSERT_EQ(rows.size(), 1u) << n;
        EXPECT_EQ(rows[0], want[n]) << n;
        EXPECT_EQ(photometric, PHOTOMETRIC_MINISWHITE);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "bit4.tif"));
    // A listed plane beyond the planes, an unopenable name and more than 2 bits are refused as
    // files that cannot be opened; a negative count is refused as invalid.
    const int32_t bad[1] = {4};
    // With 4 planes the valid list entries are 0 to 3.
    EXPECT_EQ(pd::test::RefusalOf([&] { Tiff2bOut(pattern, 4, 4, 1, 1, 2, 1, bad); }),
              pd::kPdOpenFailed);
    testing::internal::CaptureStderr();
    EXPECT_EQ(pd::test::RefusalOf(
                  [&] { Tiff2bOut((dir / "no" / "b%d.tif").string(), 4, 4, 1, 1, 2, 0, nullptr); }),
              pd::kPdOpenFailed);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("TiffOut can not open file"),
              std::string::npos);
    EXPECT_EQ(pd::test::RefusalOf([&] { Tiff2bOut(pattern, 4, 4, 1, 2, 3, 0, nullptr); }),
              pd::kPdOpenFailed);
    EXPECT_EQ(pd::test::RefusalOf([&] { Tiff2bOut(pattern, 4, 4, 1, 1, 2, -1, nullptr); }),
              pd::kPdInvalid);
}

TEST(TiffOutputs, PaletteTiff) {
    test::ScratchDir dir;
    {
        TiffOutCL out((dir / "p.tif").string(), 4, 5, 0, 1, 1, 1);
        uint8_t** slot = out.GetBuffer();
        slot[0][0] = 0x80;
        slot[0][1] = 0x40;
        slot[0][2] = 0x20;
        slot[0][3] = 0x10;
        ASSERT_NE(out.Out(slot), nullptr);
        EXPECT_EQ(out.Flush(), 1);
    }
    uint16_t photometric = 0;
    const auto rows = Rows(dir / "p.tif", &photometric);
    ASSERT_EQ(rows.size(), 1u);
    // Each dot becomes a 4-bit palette index in which plane 0 counts 1, plane 1 counts 2, plane 2
    // counts 4 and plane 3 counts 8. The four planes set dots 0 to 3 in turn, giving 1, 2, 4, 8
    // and 0 for the fifth dot. Five dots fill 20 bits, padded to 3 bytes.
    EXPECT_EQ(rows[0], (Bytes{0x12, 0x48, 0x00}));
    EXPECT_EQ(photometric, PHOTOMETRIC_PALETTE);
    EXPECT_EQ(pd::test::RefusalOf([&] { TiffOutCL((dir / "t.tif").string(), 3, 5, 0, 1, 1, 1); }),
              pd::kPdOutPlanes);
    EXPECT_EQ(pd::test::RefusalOf([&] { TiffOutCL((dir / "t.tif").string(), 1, 5, 8, 1, 1, 1); }),
              pd::kPdOutBits);
    testing::internal::CaptureStderr();
    EXPECT_EQ(
        pd::test::RefusalOf([&] { TiffOutCL((dir / "no" / "t.tif").string(), 1, 5, 0, 1, 1, 1); }),
        pd::kPdOpenFailed);
    testing::internal::GetCapturedStderr();
}

TEST(TiffOutputs, GreyPlanesAndFourBitFiles) {
    test::ScratchDir dir;
    {
        McTiffOutCL out((dir / "plane%d.tif").string(), 2, 4, 0, 1, 1, 2, 1);
        uint8_t** slot = out.GetBuffer();
        // Read from the high bits down, 0xE4 holds the codes 3, 2, 1, 0, written as 255, 128, 64,
        // 0; 0x1B holds them in reverse order.
        slot[0][0] = 0xE4;
        slot[0][1] = 0x1B;
        ASSERT_NE(out.Out(slot), nullptr);
        EXPECT_EQ(out.Flush(), 1);
    }
    EXPECT_EQ(Rows(dir / "plane0.tif"), (std::vector<Bytes>{{255, 128, 64, 0}}));
    EXPECT_EQ(Rows(dir / "plane1.tif"), (std::vector<Bytes>{{0, 64, 128, 255}}));
    EXPECT_EQ(
        pd::test::RefusalOf([&] { McTiffOutCL((dir / "o%d.tif").string(), 2, 4, 1, 1, 1, 2, 1); }),
        pd::kPdOutBits);
    EXPECT_EQ(
        pd::test::RefusalOf([&] { McTiffOutCL((dir / "o%d.tif").string(), 17, 4, 0, 1, 1, 2, 1); }),
        pd::kPdOutPlanes);

    Dot6TiffOutCL dot6((dir / "d%d.tif").string(), 3, 4, 0, 1, 2, 4, 1);
    EXPECT_NE(dot6.GetBuffer(), nullptr);
    // No line has been sent yet: the file of the last of the 3 planes exists as soon as the object
    // is built.
    EXPECT_TRUE(std::filesystem::exists(dir / "d2.tif"));
    // Dot bits other than 4 are the memory refusal, which is the message the tool has for them.
    EXPECT_EQ(pd::test::RefusalOf(
                  [&] { Dot6TiffOutCL((dir / "d%d.tif").string(), 3, 4, 0, 1, 2, 2, 1); }),
              pd::kPdNoMemory);
    EXPECT_EQ(pd::test::RefusalOf(
                  [&] { Dot6TiffOutCL((dir / "d%d.tif").string(), 3, 4, 1, 1, 2, 4, 1); }),
              pd::kPdOutBits);
    EXPECT_EQ(Dot6TiffOutCL::Level(10), 213);
    EXPECT_EQ(Dot6TiffOutCL::Level(3), 0);
}

} // namespace
} // namespace hl::genB
