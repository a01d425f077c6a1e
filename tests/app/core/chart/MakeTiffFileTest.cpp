// The chart canvas: units, pixel writers, opening templates, magnification, enlargement, writing.

#include "chart/MakeTiffFile.h"

#include "ChartTestSupport.h"
#include "support/TestSupport.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hl {
namespace {

using test::TiffForm;

// The expected values follow from adding one half to a converted length and cutting towards zero:
// 0.5 inch at 301 is 150.5 and becomes 151, while -1 mm at 720 is -28.35 and becomes -27. Pixel
// values are cut without rounding, so 1.6 gives 1. An unknown unit such as 7 counts as pixels, and
// a result beyond the 32-bit range stops at INT32_MAX.
TEST(CalcPixel, ConvertsMillimetresInchesAndPixels) {
    struct Case {
        double value;
        uint16_t unit;
        double resolution;
        int32_t expected;
    } cases[] = {
        {25.4, kUnitMillimetre, 720, 720},
        {1.6, kUnitPixel, 720, 1},
        {-1, kUnitMillimetre, 720, -27},
        {1, kUnitInch, 360, 360},
        {0.5, kUnitInch, 301, 151},
        {3.9, 7, 720, 3},
        {1e300, kUnitMillimetre, 720, INT32_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CalcPixel(c.value, c.unit, c.resolution), c.expected)
            << c.value << " unit " << c.unit;
    }
}

// 5 mm patches at 360 pixels per inch: boundaries from the absolute position, no drift.
TEST(CalcPixel, FiveMillimetreBoundariesAt360) {
    // 5 mm are 70.87 pixels, and 20 mm are 283.46. Converting each full distance gives 283 for the
    // fourth boundary, where four rounded widths of 71 would add up to 284.
    const int32_t expected[] = {71, 142, 213, 283, 354};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(CalcPixel(5.0 * (i + 1), kUnitMillimetre, 360), expected[i]);
    }
}

// A value of -1 asks for alignment to an edge or for a size to be worked out, so it must come
// through unconverted in every unit; as a length, -1 mm at 720 would turn into -27 and the marker
// would be lost. The unit becomes pixels all the same, so the result can be used without looking
// at the old unit.
TEST(CalcPixel, PointAndSizeKeepTheMinusOneMarkers) {
    for (uint16_t unit : {kUnitPixel, kUnitMillimetre, kUnitInch}) {
        SMTFPoint point{unit, -1, 10};
        CalcPointPixel(point, 720, 360);
        EXPECT_EQ(point.m_dX, -1);
        EXPECT_EQ(point.m_usUnit, kUnitPixel);
        SMTFSize size{unit, 2, -1};
        CalcSizePixel(size, 720, 360);
        EXPECT_EQ(size.m_dHeight, -1);
    }
    // The two directions have separate resolutions: one inch becomes 720 pixels across but 360
    // down.
    SMTFPoint mm{kUnitMillimetre, 25.4, 25.4};
    CalcPointPixel(mm, 720, 360);
    EXPECT_EQ(mm.m_dX, 720);
    EXPECT_EQ(mm.m_dY, 360);
}

// A point is 1/72 inch, so the size is 9 * 720 / 72 = 90 pixels.
TEST(FontPixelSize, NinePointsAt720) {
    EXPECT_EQ(CMakeTiffFile::FontPixelSize(9, 720), 90);
}

// The second argument is a grey level, where 0 means full colour and 255 means background. The
// last argument chooses between the given values (1) and plain white (0). Extra samples hold the
// complement of their value, here 255 - 20 = 235 and 255 - 0 = 255, and only the low eight bits
// are kept, so 300 is stored as 44.
TEST(ColourWriters, StoreValuesComplementExtrasAndKeepBackground) {
    // Separated, 6 channels of which the last 2 are extra samples.
    const int32_t values[6] = {10, 255, 0, 300, 20, 0};
    uint8_t pixel[6] = {1, 1, 1, 1, 1, 1};
    MakeCMYK8(pixel, 0, 6, 2, values, 1);
    EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 6),
              (std::vector<uint8_t>{10, 255, 0, 44, 235, 255}));
    // The comparison applies the same complement as the writer. Putting the plain value 20 into
    // the first extra sample therefore makes the pixel differ.
    EXPECT_EQ(CompColor8(pixel, 6, 2, values), 1);
    pixel[4] = 20;
    EXPECT_EQ(CompColor8(pixel, 6, 2, values), 0);

    uint8_t untouched[3] = {7, 7, 7};
    MakeRGB8(untouched, 255, 3, 0, values, 1); // background of a text bitmap
    EXPECT_EQ(untouched[0], 7);

    // White depends on the colour model: no ink, that is 0, for CMYK, and 255 for RGB. The extra
    // sample is the opposite in both, 255 beside CMYK and 0 beside RGB.
    uint8_t white[4] = {9, 9, 9, 9};
    MakeCMYK8(white, 255, 4, 1, nullptr, 0);
    EXPECT_EQ(std::vector<uint8_t>(white, white + 4), (std::vector<uint8_t>{0, 0, 0, 255}));
    MakeRGB8(white, 255, 4, 1, nullptr, 0);
    EXPECT_EQ(std::vector<uint8_t>(white, white + 4), (std::vector<uint8_t>{255, 255, 255, 0}));

    // A grey level between the ends scales the ink: 255 * (255 - 51) / 255 = 204. This is how the
    // soft edges of rendered text reach the canvas.
    const int32_t ink[1] = {255};
    uint8_t partial[1] = {0};
    MakeCMYK8(partial, 51, 1, 0, ink, 1);
    EXPECT_EQ(partial[0], 204);

    // In 16 bits full scale is 65280, which is 255 * 256, and not 65535. The extra sample is
    // complemented against it: 65280 - 1000 = 64280.
    uint8_t wide[4] = {};
    const int32_t v16[2] = {65280, 1000};
    MakeCMYK16(wide, 0, 2, 1, v16, 1);
    uint16_t stored[2];
    // The writer works on bytes, so the samples are copied into 16-bit variables instead of being
    // read through a cast pointer, which could break alignment and aliasing rules.
    std::memcpy(stored, wide, 4);
    EXPECT_EQ(stored[0], 65280);
    EXPECT_EQ(stored[1], 64280);
    EXPECT_EQ(CompColor16(wide, 2, 1, v16), 1);
}

class CanvasTest : public ::testing::Test {
protected:
    // Written under the same name each time unless a test needs two files at once, such as a
    // template and an image placed on it.
    std::filesystem::path Template(const TiffForm& form, const char* name = "template.tif") {
        const std::filesystem::path path = dir / name;
        test::WriteTiff(path, form);
        return path;
    }
    test::ScratchDir dir{"hl-canvas"};
    CMakeTiffFile canvas;
};

TEST_F(CanvasTest, OpenChecksTheTemplateForm) {
    struct Case {
        const char* what;
        TiffForm form;
        CoreCode expected;
    };
    // Each form departs from the default one in the property its case is about, so the result code
    // can be traced to that property. Only the 16-bit form changes several, as it has to be a
    // complete RGB image.
    TiffForm sixteen;
    sixteen.bits = 16;
    sixteen.samples = 3;
    sixteen.photometric = PHOTOMETRIC_RGB;
    TiffForm four;
    four.bits = 4;
    four.samples = 1;
    four.photometric = PHOTOMETRIC_MINISBLACK;
    TiffForm planar;
    planar.planar = PLANARCONFIG_SEPARATE;
    TiffForm lzw;
    lzw.compression = COMPRESSION_LZW;
    TiffForm grey;
    grey.samples = 1;
    grey.photometric = PHOTOMETRIC_MINISBLACK;
    const Case cases[] = {
        {"16-bit RGB", sixteen, kCoreOK},       {"4 bits", four, kChartBitsPerSample},
        {"planar", planar, kChartPlanarConfig}, {"LZW", lzw, kCoreOK},
        {"grey", grey, kChartPhotometric},
    };
    // One canvas opens all the files in turn. The LZW template comes after two refused ones, so a
    // refusal must not keep the canvas from opening the next file.
    for (const Case& c : cases) {
        const std::filesystem::path path = Template(c.form);
        EXPECT_EQ(canvas.TiffOpen(path.c_str()), c.expected) << c.what;
    }
    EXPECT_EQ(canvas.TiffOpen((dir / "missing.tif").c_str()), kChartOpenFailed);
}

// Kind 1 selects LZW. The last check shows that the refused kind 3 leaves the earlier choice in
// force.
TEST_F(CanvasTest, SetCompressionRefusesUnknownKinds) {
    ASSERT_EQ(canvas.TiffOpen(Template(TiffForm{}).c_str()), kCoreOK);
    EXPECT_EQ(canvas.SetCompression(1), kCoreOK);
    EXPECT_EQ(canvas.SetCompression(3), kChartCompression);
    EXPECT_EQ(canvas.CanvasAttribute().m_usCompression, COMPRESSION_LZW);
}

// A factor of 0 is refused, and 1 x 1 succeeds without marking the canvas as expanded. Then 3 x 2
// pixels times 2 and 3 give 6 x 6, and the resolutions grow by the same factors, so the printed
// size stays the same.
TEST_F(CanvasTest, MagnificationMultipliesSizeAndResolution) {
    TiffForm form;
    form.width = 3;
    form.length = 2;
    form.background = {1, 2, 3, 4};
    ASSERT_EQ(canvas.TiffOpen(Template(form).c_str()), kCoreOK);
    EXPECT_EQ(canvas.ExpandImage(0, 2), kChartInvalid);
    EXPECT_EQ(canvas.ExpandImage(1, 1), kCoreOK);
    EXPECT_FALSE(canvas.Expanded());
    ASSERT_EQ(canvas.ExpandImage(2, 3), kCoreOK);
    const STiffAttribute& a = canvas.CanvasAttribute();
    EXPECT_EQ(a.m_ulWidth, 6U);
    EXPECT_EQ(a.m_ulLength, 6U);
    EXPECT_EQ(a.m_fXResolution, 720);
    EXPECT_EQ(a.m_fYResolution, 1080);
    EXPECT_EQ(canvas.SourceAttribute().m_ulWidth, 6U);
    EXPECT_EQ(canvas.Pixels().size(), 6U * 6U * 4U);
    // Pixel 35 is the last of the 36 and channel 3 its last byte, so this also shows that the
    // magnified pixels fill the buffer to its end.
    EXPECT_EQ(canvas.Pixels()[4 * 35 + 3], 4);
}

TEST_F(CanvasTest, EnlargementAddsWhiteAndKeepsTheOldPixels) {
    TiffForm form;
    form.background = {10, 20, 30, 40};
    ASSERT_EQ(canvas.TiffOpen(Template(form).c_str()), kCoreOK);
    // The footprint ends at column 90 + 20 = 110 and at row 10. Only the width exceeds the 100 x
    // 100 canvas, so the length stays.
    ASSERT_EQ(canvas.ExtentImage({kUnitPixel, 90, 0}, {kUnitPixel, 20, 10}), kCoreOK);
    const STiffAttribute& a = canvas.CanvasAttribute();
    ASSERT_EQ(a.m_ulWidth, 110U);
    EXPECT_EQ(a.m_ulLength, 100U);
    // Unlike magnification, enlargement leaves the source attributes at the template's own size.
    EXPECT_EQ(canvas.SourceAttribute().m_ulWidth, 100U);
    const auto px = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = canvas.Pixels().data() + (y * 110 + x) * 4;
        return std::vector<uint8_t>(p, p + 4);
    };
    EXPECT_EQ(px(99, 50), (std::vector<uint8_t>{10, 20, 30, 40}));
    EXPECT_EQ(px(100, 50), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(px(109, 99), (std::vector<uint8_t>{0, 0, 0, 0}));

    // Aligned to the far edge (-1), a direction never grows.
    ASSERT_EQ(canvas.ExtentImage({kUnitPixel, -1, -1}, {kUnitPixel, 500, 500}), kCoreOK);
    // The reference taken before the second call still shows the canvas's current attributes, so
    // this compares the size after that call.
    EXPECT_EQ(a.m_ulWidth, 110U);
    EXPECT_EQ(a.m_ulLength, 100U);
}

// A little-endian TIFF of one strip whose header claims width x length pixels of 8-bit CMYK at
// 360 dpi, with `dataBytes` bytes of pixel data behind it and `claimedBytes` as the strip's
// byte count.
std::vector<uint8_t> ClaimingTiff(uint32_t width, uint32_t length, uint16_t compression,
                                  uint32_t claimedBytes, uint32_t dataBytes) {
    struct Entry {
        uint16_t tag;
        uint16_t type; // 3 SHORT, 4 LONG, 5 RATIONAL
        uint32_t count;
        uint32_t value; // or offset
    };
    // The layout is computed in file order: 8 bytes of header, then the directory with its entry
    // count, 13 entries of 12 bytes and the link to a next directory. The extra values therefore
    // start at 170 and the pixel data at 194. Adding an entry means changing kEntries, and the
    // writes below must keep this order or the stored offsets point to the wrong bytes.
    constexpr uint32_t kEntries = 13;
    constexpr uint32_t kIfd = 8;
    constexpr uint32_t kExtra = kIfd + 2 + kEntries * 12 + 4; // bits, resolutions
    constexpr uint32_t kData = kExtra + 8 + 16;
    // Entries must be in ascending tag order. The four bit depths and the two resolutions do not
    // fit into the four-byte value field, so their entries hold offsets into the extra area
    // instead.
    const Entry entries[kEntries] = {
        {256, 4, 1, width},       {257, 4, 1, length},      {258, 3, 4, kExtra},
        {259, 3, 1, compression}, {262, 3, 1, 5},           {273, 4, 1, kData},
        {277, 3, 1, 4},           {278, 4, 1, length},      {279, 4, 1, claimedBytes},
        {282, 5, 1, kExtra + 8},  {283, 5, 1, kExtra + 16}, {284, 3, 1, 1},
        {296, 3, 1, 2},
    };
    std::vector<uint8_t> bytes;
    const auto u16 = [&](uint32_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    };
    const auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    bytes = {'I', 'I', 42, 0};
    u32(kIfd);
    u16(kEntries);
    for (const Entry& e : entries) {
        u16(e.tag);
        u16(e.type);
        u32(e.count);
        // A single 16-bit value sits in the first two bytes of the four-byte field, and the rest
        // is filled with zeros.
        if (e.type == 3 && e.count == 1) {
            u16(e.value);
            u16(0);
        } else {
            u32(e.value);
        }
    }
    u32(0); // no further directory
    for (int i = 0; i < 4; ++i) {
        u16(8);
    }
    for (int i = 0; i < 2; ++i) {
        u32(360);
        u32(1);
    }
    // Exactly kData bytes have been written by now, so this appends the zero pixel data. Its
    // amount does not depend on the byte count claimed in the directory, and that is what lets the
    // tests make the two disagree.
    bytes.resize(kData + dataBytes, 0);
    return bytes;
}

// Runs `body` in a child process whose address space may grow by at most 512 MiB, and answers
// its result (0 to 255), or -1 when the child did not exit normally.
int UnderMemoryCap(const std::function<int()>& body) {
    // Output still buffered at the fork would exist in both processes and could be printed twice,
    // so it is flushed first.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    // The child works on a copy of the test's memory. Whatever the body does to a canvas is gone
    // when the child ends, so a body that changes a canvas must also check it and report through
    // its result.
    if (child == 0) {
        std::ifstream status("/proc/self/status");
        std::string line;
        unsigned long long kib = 0;
        while (std::getline(status, line)) {
            if (line.rfind("VmSize:", 0) == 0) {
                kib = std::stoull(line.substr(7));
            }
        }
        // The limit applies to the whole address space and not to its growth, so the current size
        // is added: a process of 100 MiB may reach 612 MiB. VmSize is given in KiB, hence the
        // final factor of 1024.
        const rlimit cap{(kib + 512 * 1024) * 1024, (kib + 512 * 1024) * 1024};
        // Without a known size or a working limit the test would prove nothing, so the child
        // reports 254, a value the tests here do not expect. It leaves through _exit, which runs
        // no destructors or exit handlers, so the scratch folder stays in place for the parent.
        if (kib == 0 || ::setrlimit(RLIMIT_AS, &cap) != 0) {
            ::_exit(254);
        }
        ::_exit(body() & 0xFF);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

TEST_F(CanvasTest, TemplateClaimingMoreThanItsDataIsRefusedBeforeAllocating) {
    // 16383 x 65535 pixels of 4 bytes: just under 4 GiB of canvas for 16 bytes of data.
    constexpr uint32_t kWidth = 16383;
    constexpr uint32_t kLength = 65535;
    // The product is 4,294,639,620, just below 2^32, so it still fits the 32-bit byte count of the
    // strip.
    constexpr uint32_t kClaimed = kWidth * kLength * 4;
    struct Case {
        const char* what;
        uint16_t compression;
        uint32_t claimedBytes;
    };
    // The first case claims enough bytes, but the file ends long before them. In the others the
    // claim agrees with the 16 bytes present, and these cannot yield the pixels: uncompressed they
    // are four pixels, and Deflate expands at most about 1032 to 1, so to some 16 KiB.
    const Case cases[] = {
        {"strip beyond the end of the file", COMPRESSION_NONE, kClaimed},
        {"strip shorter than the pixels", COMPRESSION_NONE, 16},
        {"more than Deflate can expand to", COMPRESSION_ADOBE_DEFLATE, 16},
        {"more than LZW can expand to", COMPRESSION_LZW, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path path = dir / "claiming.tif";
        test::WriteFileBytes(path,
                             ClaimingTiff(kWidth, kLength, c.compression, c.claimedBytes, 16));
        // The refusal is the one a failed row read gives, and it comes before the canvas is
        // allocated (unmended, the 4 GiB canvas fails for memory under the cap).
        EXPECT_EQ(UnderMemoryCap([&] { return static_cast<int>(canvas.TiffOpen(path.c_str())); }),
                  static_cast<int>(kChartRowIO));
    }

    // A placed image is read the same way: one claiming 1 GiB is refused without reading it.
    ASSERT_EQ(canvas.TiffOpen(Template(TiffForm{}).c_str()), kCoreOK);
    const std::filesystem::path logo = dir / "logo.tif";
    // 16383 x 16383 pixels of 4 bytes are about 1 GiB, twice what the child may add, while the
    // file holds 16 bytes of them. The canvas was opened before the fork, so the child only has to
    // add the image.
    test::WriteFileBytes(logo, ClaimingTiff(16383, 16383, COMPRESSION_NONE, 16, 16));
    SImageInfo image;
    image.m_stPoint = {kUnitPixel, 0, 0};
    image.m_ulPathSize = static_cast<uint32_t>(logo.string().size());
    image.path = logo.string();
    EXPECT_EQ(UnderMemoryCap([&] { return static_cast<int>(canvas.AddImage(image)); }),
              static_cast<int>(kChartRowIO));

    // A template whose data is all there still opens.
    test::WriteFileBytes((dir / "whole.tif"), ClaimingTiff(4, 4, COMPRESSION_NONE, 64, 64));
    EXPECT_EQ(canvas.TiffOpen((dir / "whole.tif").c_str()), kCoreOK);
}

// A placed image is magnified to the canvas's resolution and clipped at the canvas's edges; one
// magnified far beyond the canvas is drawn as well, in no more memory than the canvas's rows
// (unmended, the 1 GiB magnified image failed for memory under the cap).
TEST_F(CanvasTest, PlacedImageIsMagnifiedAndClippedWithoutHoldingItWhole) {
    struct Case {
        const char* what;
        uint32_t size;     // square, in its own pixels
        float resolution;  // the canvas has 360 dpi
        double x, y;       // canvas pixels; -1: against the far edge
        int64_t left, top; // where the magnified image lands
        int64_t side;      // its magnified size
    };
    // The magnified side is size * 360 / resolution: 3 * 360 / 120 = 9. Against the far edge the
    // image starts at 100 - side, so 91 for a side of 9 and -20 for 120. In the last case 16 * 960
    // = 15360 pixels a side would take 943,718,400 bytes, more than the 512 MiB allowed, so it
    // passes only if the magnified image is not held as a whole.
    const Case cases[] = {
        {"inside", 3, 120, 5, 7, 5, 7, 9},
        {"against the far edges", 3, 120, -1, -1, 91, 91, 9},
        {"over the right and bottom edges", 3, 120, 95, 96, 95, 96, 9},
        {"larger than the canvas, against the far edges", 40, 120, -1, -1, -20, -20, 120},
        {"magnified 960 times", 16, 0.375F, -1, -1, -15260, -15260, 15360},
    };
    const std::vector<uint16_t> colour = {10, 20, 30, 40};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMakeTiffFile target;
        ASSERT_EQ(target.TiffOpen(Template(TiffForm{}).c_str()), kCoreOK);
        TiffForm form;
        form.width = form.length = c.size;
        form.xResolution = form.yResolution = c.resolution;
        form.background = colour;
        const std::filesystem::path logo = Template(form, "logo.tif");
        SImageInfo image;
        image.m_stPoint = {kUnitPixel, c.x, c.y};
        image.m_ulPathSize = static_cast<uint32_t>(logo.string().size());
        image.path = logo.string();
        // The pixels are compared inside the child because the parent's canvas does not receive
        // the image. Result 1 means that AddImage failed and 2 that a pixel was wrong.
        ASSERT_EQ(UnderMemoryCap([&] {
                      if (target.AddImage(image) != kCoreOK) {
                          return 1;
                      }
                      // Every canvas pixel: the image's colour inside its place, white outside.
                      const std::vector<uint8_t>& pixels = target.Pixels();
                      for (int64_t y = 0; y < 100; ++y) {
                          for (int64_t x = 0; x < 100; ++x) {
                              // For the image at (95, 96) with a side of 9 only columns 95 to 99
                              // and rows 96 to 99 are on the canvas; the rest must be dropped and
                              // not wrap into the next row.
                              const bool inside = x >= c.left && x < c.left + c.side &&
                                                  y >= c.top && y < c.top + c.side;
                              for (size_t k = 0; k < 4; ++k) {
                                  if (pixels[size_t(y * 400 + x * 4) + k] !=
                                      (inside ? colour[k] : 0)) {
                                      return 2;
                                  }
                              }
                          }
                      }
                      return 0;
                  }),
                  0);
    }
}

// The canvas grows at most to the largest page a job prints, A3+ (329 x 483 mm), either way
// round, at the canvas's resolution; a larger footprint is refused and the canvas stays.
TEST_F(CanvasTest, EnlargementStopsAtTheLargestPrintablePage) {
    // At 72 pixels per inch 329 mm are 932.6 pixels and 483 mm are 1369.1, rounded to 933 and
    // 1369. In the table, 331 mm make 938 and are too wide. Column 900 plus 34 gives 934, one too
    // many, and the page turned round does not help because the 1000 rows exceed its 933.
    TiffForm form;
    form.xResolution = 72.0F; // a page of 933 x 1369 pixels
    form.yResolution = 72.0F;
    struct Case {
        SMTFPoint at;
        SMTFSize size;
        CoreCode code;
        uint32_t width, length; // of the canvas afterwards
    } cases[] = {
        {{kUnitPixel, 0, 0}, {kUnitMillimetre, 329, 483}, kCoreOK, 933, 1369},
        {{kUnitPixel, 0, 0}, {kUnitMillimetre, 483, 329}, kCoreOK, 1369, 933},
        {{kUnitPixel, 0, 0}, {kUnitInch, 12.95, 19}, kCoreOK, 932, 1368},
        {{kUnitPixel, 0, 0}, {kUnitMillimetre, 331, 483}, kChartLargerThanPage, 100, 100},
        {{kUnitPixel, 0, 0}, {kUnitMillimetre, 483, 484}, kChartLargerThanPage, 100, 100},
        {{kUnitPixel, 0, 0}, {kUnitMillimetre, 484, 10}, kChartLargerThanPage, 100, 100},
        // The position counts: the footprint's far edge must lie on the page.
        {{kUnitPixel, 900, 0}, {kUnitPixel, 34, 1000}, kChartLargerThanPage, 100, 100},
        {{kUnitPixel, 0, 1300}, {kUnitPixel, 10, 69}, kCoreOK, 100, 1369},
        {{kUnitPixel, 0, 0}, {kUnitPixel, 30000, 30000}, kChartLargerThanPage, 100, 100},
    };
    for (const Case& c : cases) {
        // The template is opened again for every case, since the canvas would otherwise keep the
        // size it grew to in the one before.
        ASSERT_EQ(canvas.TiffOpen(Template(form).c_str()), kCoreOK);
        EXPECT_EQ(canvas.ExtentImage(c.at, c.size), c.code)
            << c.at.m_dX << " " << c.size.m_dWidth << " x " << c.size.m_dHeight;
        EXPECT_EQ(canvas.CanvasAttribute().m_ulWidth, c.width) << c.size.m_dWidth;
        EXPECT_EQ(canvas.CanvasAttribute().m_ulLength, c.length) << c.size.m_dHeight;
    }
}

// NaN compares false with everything, so a plain upper limit would let it pass; it needs a check
// of its own. Two finite values can also add up to infinity, as 1.7e308 twice does. A finite 5e9
// is too large for a 32-bit width and gives kCoreNoMemory, unlike the 30000 pixels above, which
// give kChartLargerThanPage.
TEST_F(CanvasTest, EnlargementRefusesFootprintsNoCanvasCanHold) {
    ASSERT_EQ(canvas.TiffOpen(Template(TiffForm{}).c_str()), kCoreOK);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        SMTFPoint at;
        SMTFSize size;
        CoreCode code;
    } cases[] = {
        {{kUnitPixel, nan, 0}, {kUnitPixel, 10, 10}, kChartInvalid},
        {{kUnitPixel, 0, 0}, {kUnitPixel, inf, 10}, kChartInvalid},
        {{kUnitPixel, 0, 0}, {kUnitPixel, 10, nan}, kChartInvalid},
        {{kUnitPixel, 1.7e308, 0}, {kUnitPixel, 1.7e308, 10}, kChartInvalid}, // sum overflows
        {{kUnitPixel, 0, 0}, {kUnitPixel, 5e9, 10}, kCoreNoMemory},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(canvas.ExtentImage(c.at, c.size), c.code) << c.at.m_dX << " " << c.size.m_dWidth;
        EXPECT_EQ(canvas.CanvasAttribute().m_ulWidth, 100U);
        EXPECT_EQ(canvas.CanvasAttribute().m_ulLength, 100U);
    }
}

TEST_F(CanvasTest, FastWriteKeepsEveryTemplateByteOutsideThePixels) {
    TiffForm form;
    form.width = 8;
    form.length = 4;
    form.background = {1, 2, 3, 4};
    const std::filesystem::path in = Template(form);
    ASSERT_EQ(canvas.TiffOpen(in.c_str()), kCoreOK);
    // The byte comparison below holds only for the path that overwrites the pixels in a copy of
    // the template, so the test stops if the template does not qualify for it.
    ASSERT_TRUE(canvas.SourceAttribute().m_bPixelRunInPlace);
    SRepInfoTable table;
    table.m_usCount = 1;
    SRepInfo entry;
    entry.m_usResolutionX = entry.m_usResolutionY = 360;
    // With -1 in both directions the entry covers the whole canvas. All four channels of the
    // background match, so every pixel byte turns from its old value into 9.
    entry.m_stSize = {kUnitPixel, -1, -1};
    entry.m_usColorNum = 4;
    const int32_t from[4] = {1, 2, 3, 4};
    const int32_t to[4] = {9, 9, 9, 9};
    std::memcpy(entry.m_lFromColor, from, sizeof from);
    std::memcpy(entry.m_lToColor, to, sizeof to);
    table.entries = {entry};
    ASSERT_EQ(canvas.ReplaceColor(table), kCoreOK);
    const std::filesystem::path out = dir / "out.tif";
    ASSERT_EQ(canvas.TiffWrite(out.c_str()), kCoreOK);

    const std::vector<uint8_t> before = test::ReadFileBytes(in);
    const std::vector<uint8_t> after = test::ReadFileBytes(out);
    ASSERT_EQ(before.size(), after.size());
    // The 8 * 4 pixels of 4 bytes form one run of 128 bytes from the strip offset. Everything
    // before and after it, directory and tags included, must equal the template.
    const std::size_t run = canvas.SourceAttribute().m_ulStripOffset;
    const std::size_t pixels = 8 * 4 * 4;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (i >= run && i < run + pixels) {
            EXPECT_EQ(after[i], 9) << i;
        } else {
            ASSERT_EQ(after[i], before[i]) << i;
        }
    }
}

// A template whose strips are not stored back to back in row order (here the second strip comes
// first in the file) cannot be written by overwriting one run in place: it goes through libtiff,
// and every row keeps its pixels.
TEST_F(CanvasTest, TemplateWithScatteredStripsIsWrittenThroughLibtiff) {
    const std::filesystem::path in = dir / "scattered.tif";
    TIFF* tif = TIFFOpen(in.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 4U);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2U);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1U);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 360.0F);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 360.0F);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    std::vector<uint8_t> top(16, 11);
    std::vector<uint8_t> bottom(16, 22);
    // With one row per strip, strip 1 holds the second row. Writing it first puts it ahead of
    // strip 0 in the file, so file order and row order differ.
    ASSERT_EQ(TIFFWriteEncodedStrip(tif, 1, bottom.data(), 16), 16);
    ASSERT_EQ(TIFFWriteEncodedStrip(tif, 0, top.data(), 16), 16);
    // Closing writes the directory, so it must happen before the canvas opens the file.
    TIFFClose(tif);

    ASSERT_EQ(canvas.TiffOpen(in.c_str()), kCoreOK);
    EXPECT_FALSE(canvas.SourceAttribute().m_bPixelRunInPlace);
    ASSERT_EQ(canvas.Pixels()[0], 11);
    // Byte 16 is the start of the second row, 4 pixels of 4 bytes further on. The canvas is
    // therefore in row order whatever the order in the file.
    ASSERT_EQ(canvas.Pixels()[16], 22);
    const std::filesystem::path out = dir / "out.tif";
    ASSERT_EQ(canvas.TiffWrite(out.c_str()), kCoreOK);
    const std::optional<test::TiffImage> image = test::ReadTiff(out);
    ASSERT_TRUE(image.has_value());
    for (uint32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(image->At(x, 0, 3), 11U) << x;
        EXPECT_EQ(image->At(x, 1, 3), 22U) << x;
    }
}

TEST_F(CanvasTest, LibtiffWriteChecksTheOutputVolumeBeforeCreatingTheFile) {
    TiffForm form;
    form.compression = COMPRESSION_LZW; // always written through libtiff
    ASSERT_EQ(canvas.TiffOpen(Template(form).c_str()), kCoreOK);
    std::filesystem::path asked;
    // The write asks for the 40,000 bytes of uncompressed pixels plus a reserve of 1 MiB,
    // 1,088,576 bytes in all. The first offer is one byte short of that. The query captures the
    // variable by reference, so raising it by one later is enough to let the same canvas write.
    uint64_t offered = 100 * 100 * 4 + 1048576 - 1;
    canvas.SetFreeSpaceQuery([&](const std::filesystem::path& folder) -> std::optional<uint64_t> {
        asked = folder;
        return offered;
    });
    const std::filesystem::path out = dir / "charts" / "out.tif";
    std::filesystem::create_directory(dir / "charts");
    EXPECT_EQ(canvas.TiffWrite(out.c_str()), kChartDiskFull);
    // The query receives the folder the chart goes to, so the space is measured on the volume that
    // will hold it. The folder is still empty afterwards, which shows that the check came before
    // any file was created.
    EXPECT_EQ(asked, dir / "charts");
    EXPECT_TRUE(std::filesystem::is_empty(dir / "charts"));

    offered += 1;
    ASSERT_EQ(canvas.TiffWrite(out.c_str()), kCoreOK);
    const std::optional<test::TiffImage> image = test::ReadTiff(out);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 100U);
    EXPECT_EQ(image->samples, 4);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "charts"),
                            std::filesystem::directory_iterator()),
              1); // no temporary file left behind
}

// A folder that cannot be queried gives no value at all instead of 0, so a caller can tell an
// unknown amount from a full volume.
TEST(VolumeFreeSpace, AsksTheNamedFolder) {
    test::ScratchDir dir;
    EXPECT_TRUE(VolumeFreeSpace(dir.path()).has_value());
    EXPECT_FALSE(VolumeFreeSpace(dir / "missing").has_value());
}

} // namespace
} // namespace hl
