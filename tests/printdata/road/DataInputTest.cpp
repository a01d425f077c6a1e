/*
 * Checks the chain that turns a TIFF chart into engine lines: the check of the chart's tags, the
 * modifiers that reorder, invert, pad or widen a line in place, and the reader that joins them.
 * The modifier tests build a line in memory, keep a copy, run Modify and compare with a result
 * worked out pixel by pixel. The file tests write small charts into a scratch folder and compare
 * result codes, geometry and lines. Two orders of calls matter: a modifier needs CreateData before
 * Modify, and the reader needs Prepare before its modifiers are added and its lines read.
 */
#include "road/DataInput.h"

#include "ChartTiff.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace hl::road {
namespace {

namespace fs = std::filesystem;
using hl::test::ChartForm;

// GoogleTest builds a new fixture object for each test, so a test gets its own scratch folder
// object and shares no chart with another through m_dir.
class DataInputTest : public ::testing::Test {
protected:
    // Uses EXPECT_TRUE because ASSERT_TRUE returns without a value and so cannot stand in a
    // function that returns a path. A failed write is therefore recorded, and the test goes on
    // with the path. Give distinct names when one test needs several charts at the same time.
    fs::path chart(const ChartForm& form, const std::string& name = "chart.tif") {
        const fs::path path = m_dir / name;
        EXPECT_TRUE(hl::test::WriteChart(path, form, hl::test::ChartPixels(form)));
        return path;
    }
    hl::test::ScratchDir m_dir{"hl-datainput"};
};

TEST_F(DataInputTest, CheckTiffFileMatrix) {
    struct Case {
        const char* name;
        ChartForm form;
        PdCode code;
    };
    // Starts from the default form and applies one change, so a row's code can be put down to the
    // property it names.
    auto with = [](auto change) {
        ChartForm f;
        change(f);
        return f;
    };
    // Two kinds of refusal are kept apart: a missing resolution or unit tag gives kPdReadFailed,
    // while a tag that is there with an unaccepted value gives kPdInvalid. The resolution limit is
    // not symmetric: 720 x 180 is refused at 720 / 180 = 4, yet 180 x 720 passes.
    const Case cases[] = {
        {"chart", ChartForm{}, kPdOk},
        {"720 x 360", with([](ChartForm& f) { f.xRes = 720; }), kPdOk},
        {"720 x 180 (ratio 4)", with([](ChartForm& f) { f.xRes = 720; f.yRes = 180; }), kPdInvalid},
        {"180 x 720", with([](ChartForm& f) { f.xRes = 180; f.yRes = 720; }), kPdOk},
        {"90 dpi", with([](ChartForm& f) { f.xRes = 90; f.yRes = 90; }), kPdOk},
        {"300 dpi", with([](ChartForm& f) { f.xRes = 300; f.yRes = 300; }), kPdInvalid},
        {"no resolutions", with([](ChartForm& f) { f.xRes.reset(); f.yRes.reset(); }),
         kPdReadFailed},
        // libtiff writes the two resolutions together: the one not set is stored as 0.
        {"x resolution 0", with([](ChartForm& f) { f.xRes.reset(); }), kPdInvalid},
        {"no unit", with([](ChartForm& f) { f.unit.reset(); }), kPdReadFailed},
        {"centimetre", with([](ChartForm& f) { f.unit = RESUNIT_CENTIMETER; }), kPdInvalid},
        {"LZW", with([](ChartForm& f) { f.compression = COMPRESSION_LZW; }), kPdOk},
        {"PackBits", with([](ChartForm& f) { f.compression = COMPRESSION_PACKBITS; }), kPdInvalid},
        {"16 bits", with([](ChartForm& f) { f.bits = 16; }), kPdInvalid},
        {"CMYK", with([](ChartForm& f) { f.samples = 4; f.extraSamples = 0; }), kPdInvalid},
        // libtiff reads the channels beyond a separated image's four inks as extra samples.
        {"3 extra samples", with([](ChartForm& f) { f.extraSamples = 3; }), kPdOk},
        {"7 samples", with([](ChartForm& f) { f.samples = 7; f.extraSamples = 3; }), kPdInvalid},
        {"planar", with([](ChartForm& f) { f.planar = PLANARCONFIG_SEPARATE; }), kPdInvalid},
        {"RGB photometric", with([](ChartForm& f) { f.photometric = PHOTOMETRIC_MINISBLACK; }),
         kPdInvalid},
    };
    int n = 0;
    // The running number gives each row its own file, c0.tif, c1.tif and so on.
    for (const Case& c : cases) {
        const fs::path path = chart(c.form, "c" + std::to_string(n++) + ".tif");
        TiffCheck check;
        EXPECT_EQ(CheckTiffFile(path, check), c.code) << c.name;
        // Width 4, length 3 and 8 samples are the default form's values; no accepted row changes
        // them, so one set of expectations serves them all.
        if (c.code == kPdOk) {
            EXPECT_EQ(check.width, 4u) << c.name;
            EXPECT_EQ(check.length, 3u) << c.name;
            EXPECT_EQ(check.samples, 8u) << c.name;
            EXPECT_EQ(check.unit, RESUNIT_INCH) << c.name;
        }
    }
    TiffCheck check;
    EXPECT_EQ(CheckTiffFile(m_dir / "missing.tif", check), kPdOpenFailed);
    // An empty path is answered as a bad argument, not as a file that could not be opened.
    EXPECT_EQ(CheckTiffFile("", check), kPdInvalid);
    // The geometry read before a refusal stays.
    ChartForm late;
    // Four samples without extras are refused, but the width of 4 and the default 360 dpi must
    // already be in the result. Moving the sample test ahead of those reads would break this.
    late.samples = 4;
    late.extraSamples = 0;
    ASSERT_EQ(CheckTiffFile(chart(late, "late.tif"), check), kPdInvalid);
    EXPECT_EQ(check.width, 4u);
    EXPECT_FLOAT_EQ(check.xRes, 360.0f);
}

// Each chart form takes only its own channel count: eight with four extra samples, or ten with
// six.
TEST_F(DataInputTest, ChartFormsTakeTheirOwnChannels) {
    // Ten samples are the four inks of a separated image plus six extra channels.
    ChartForm ten;
    ten.samples = 10;
    ten.extraSamples = 6;
    const fs::path tenInks = chart(ten, "ten.tif");
    const fs::path eightInks = chart(ChartForm{}, "eight.tif");
    TiffCheck check;
    EXPECT_EQ(CheckTiffFile(tenInks, check, kTenInkChart), kPdOk);
    EXPECT_EQ(check.samples, 10u);
    // Without a third argument the check applies the eight-channel rule, so the ten-ink chart that
    // has just passed is refused here.
    EXPECT_EQ(CheckTiffFile(tenInks, check), kPdInvalid);
    EXPECT_EQ(CheckTiffFile(eightInks, check, kTenInkChart), kPdInvalid);
    EXPECT_EQ(CheckTiffFile(eightInks, check, kEightInkChart), kPdOk);
}

// The ten-ink chart's mapping: (10, 20, ... 100) becomes (10, 205, 20, 195, 30, 40, 185, 175,
// 165, 155), over lines of several pixels (the bytes beyond the line untouched); a null line is
// refused and leaves nothing changed.
TEST(DataModify, TenToTenReordersAndInverts) {
    // The constructor takes the pixel count and CreateData the line's size in bytes: 1 pixel x 10
    // channels = 10.
    CDataModify10to10 one(1);
    ASSERT_EQ(one.CreateData(10), kPdOk);
    // Distinct values show where each byte went: output 1 takes input channel 4, so 50 becomes 255
    // - 50 = 205, while output 2 takes channel 1 and stays 20.
    uint8_t pixel[10] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
    ASSERT_EQ(one.Modify(pixel), kPdOk);
    EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 10),
              (std::vector<uint8_t>{10, 205, 20, 195, 30, 40, 185, 175, 165, 155}));
    EXPECT_EQ(one.Modify(nullptr), kPdInvalid);
    // Construction alone is not enough: until CreateData has run, Modify refuses even a good line.
    CDataModify10to10 noBuffer(1);
    EXPECT_EQ(noBuffer.Modify(pixel), kPdInvalid);

    // Indexed by output channel and holding the input channel it comes from. Output 3 reads input
    // 5 and is inverted, so 60 in the vector above gives 195.
    constexpr size_t kSource[10] = {0, 4, 1, 5, 2, 3, 6, 7, 8, 9};
    constexpr bool kInvert[10] = {false, true, false, true, false, false, true, true, true, true};
    for (const uint32_t pixels : {3u, 33u}) {
        SCOPED_TRACE(std::to_string(pixels) + " pixels");
        CDataModify10to10 modify(pixels);
        ASSERT_EQ(modify.CreateData(size_t(pixels) * 10), kPdOk);
        // The three bytes past the line are guards: a write beyond the last pixel changes an 0xEE
        // and fails the comparison.
        std::vector<uint8_t> line(size_t(pixels) * 10 + 3, 0xEE);
        for (size_t b = 0; b < size_t(pixels) * 10; ++b) {
            // The step of 37 is odd, so values repeat only after 256 bytes; a channel or a
            // neighbouring pixel put in the wrong place therefore shows. Byte 7 gives 270, stored
            // as 14.
            line[b] = uint8_t(b * 37 + 11);
        }
        // Modify overwrites its input, so the expected line has to be worked out from this copy.
        const std::vector<uint8_t> in = line;
        ASSERT_EQ(modify.Modify(line.data()), kPdOk);
        // Starting from the input carries the three guard bytes into the expected line.
        std::vector<uint8_t> want = in;
        for (size_t i = 0; i < pixels; ++i) {
            for (size_t j = 0; j < 10; ++j) {
                const uint8_t v = in[i * 10 + kSource[j]];
                want[i * 10 + j] = kInvert[j] ? uint8_t(255 - v) : v;
            }
        }
        EXPECT_EQ(line, want);
    }
}

TEST(DataModify, EightToEightVector) {
    CDataModify8to8 modify(1);
    ASSERT_EQ(modify.CreateData(8), kPdOk);
    // Output 1 takes input channel 4 inverted, 255 - 40 = 215; output 2 takes channel 1 as it
    // stands, 10.
    uint8_t line[8] = {0, 10, 20, 30, 40, 50, 60, 70};
    ASSERT_EQ(modify.Modify(line), kPdOk);
    EXPECT_EQ(std::vector<uint8_t>(line, line + 8),
              (std::vector<uint8_t>{0, 215, 10, 205, 20, 30, 195, 185}));
    CDataModify8to8 noBuffer(1);
    EXPECT_EQ(noBuffer.Modify(line), kPdInvalid);
}

TEST(DataModify, ExpansionRepeatsWholePixels) {
    // The arguments are pixels, channels in, channels out and the widening factor, so the result
    // needs 2 x 3 x 2 = 12 bytes.
    CDataModifyExp modify(2, 3, 3, 2);
    ASSERT_EQ(modify.CreateData(12), kPdOk);
    // The input fills the first six bytes; the caller's line must already have room for the
    // widened result, which is written over it.
    uint8_t line[12] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(modify.Modify(line), kPdOk);
    EXPECT_EQ(std::vector<uint8_t>(line, line + 12),
              (std::vector<uint8_t>{1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6}));
    // Different channel counts in and out are refused by Modify, not earlier: CreateData still
    // accepts the 2 x 4 x 2 = 16 bytes.
    CDataModifyExp mixed(2, 3, 4, 2);
    ASSERT_EQ(mixed.CreateData(16), kPdOk);
    EXPECT_EQ(mixed.Modify(line), kPdInvalid);
}

// N channels to eight: each pixel's first N channels as they stand (the identity moves), the
// channels beyond them 0, over lines of one pixel and of several (the bytes beyond the line
// untouched); and the eight-ink chart's reordering and inversion likewise.
TEST(DataModify, NToEightKeepsChannelsAndZeroesTheRest) {
    for (const uint32_t channels : {4u, 6u, 7u, 8u}) {
        for (const uint32_t pixels : {1u, 5u, 33u}) {
            SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(pixels) +
                         " pixels");
            CDataModifyNto8 modify(pixels, channels, 8);
            ASSERT_EQ(modify.CreateData(size_t(pixels) * 8), kPdOk);
            // The line is sized for eight channels a pixel although the input is packed more
            // tightly. With 4 channels, pixel 1 moves from byte 4 to byte 8, and pixel 0's zeroes
            // land on bytes 4 to 7 where pixel 1 was, so the input must be read before it is
            // overwritten.
            std::vector<uint8_t> line(size_t(pixels) * 8 + 3, 0xEE);
            // Bytes after the packed input stay 0xEE, so a zero expected there has to be written
            // by Modify.
            for (size_t b = 0; b < size_t(pixels) * channels; ++b) {
                line[b] = uint8_t(b * 37 + 11);
            }
            const std::vector<uint8_t> in = line;
            ASSERT_EQ(modify.Modify(line.data()), kPdOk);
            std::vector<uint8_t> want(line.size(), 0xEE);
            for (size_t i = 0; i < pixels; ++i) {
                for (size_t j = 0; j < 8; ++j) {
                    want[i * 8 + j] = j < channels ? in[i * channels + j] : 0;
                }
            }
            EXPECT_EQ(line, want);
        }
    }
    // The eight-ink chart's mapping: channel j from source channel kSource[j], some inverted.
    constexpr size_t kSource[8] = {0, 4, 1, 5, 2, 3, 6, 7};
    constexpr bool kInvert[8] = {false, true, false, true, false, false, true, true};
    for (const uint32_t pixels : {1u, 4u, 7u, 33u}) {
        SCOPED_TRACE("8 to 8, " + std::to_string(pixels) + " pixels");
        CDataModify8to8 modify(pixels);
        ASSERT_EQ(modify.CreateData(size_t(pixels) * 8), kPdOk);
        std::vector<uint8_t> line(size_t(pixels) * 8 + 3, 0xEE);
        for (size_t b = 0; b < size_t(pixels) * 8; ++b) {
            line[b] = uint8_t(b * 37 + 11);
        }
        const std::vector<uint8_t> in = line;
        ASSERT_EQ(modify.Modify(line.data()), kPdOk);
        std::vector<uint8_t> want = in;
        for (size_t i = 0; i < pixels; ++i) {
            for (size_t j = 0; j < 8; ++j) {
                const uint8_t v = in[i * 8 + kSource[j]];
                want[i * 8 + j] = kInvert[j] ? uint8_t(255 - v) : v;
            }
        }
        EXPECT_EQ(line, want);
    }
}

// Widening: every pixel expX times, whole, for several channel counts (eight, the direct-ink
// charts', included) and widths.
TEST(DataModify, ExpansionOfEachChannelCount) {
    for (const uint32_t channels : {3u, 4u, 8u}) {
        // A factor of 1 must leave the line as it was.
        for (const uint32_t exp : {1u, 2u, 4u}) {
            for (const uint32_t pixels : {1u, 7u}) {
                SCOPED_TRACE(std::to_string(channels) + " channels, x" + std::to_string(exp) +
                             ", " + std::to_string(pixels) + " pixels");
                CDataModifyExp modify(pixels, channels, channels, exp);
                const size_t wide = size_t(pixels) * channels * exp;
                ASSERT_EQ(modify.CreateData(wide), kPdOk);
                std::vector<uint8_t> line(wide + 3, 0xEE);
                for (size_t b = 0; b < size_t(pixels) * channels; ++b) {
                    line[b] = uint8_t(b * 29 + 3);
                }
                const std::vector<uint8_t> in = line;
                ASSERT_EQ(modify.Modify(line.data()), kPdOk);
                std::vector<uint8_t> want(line.size(), 0xEE);
                // Here p counts output pixels, and the whole-number division finds the source: at
                // a factor of 4, output pixels 4 to 7 all come from input pixel 1.
                for (size_t p = 0; p < pixels * exp; ++p) {
                    for (size_t c = 0; c < channels; ++c) {
                        want[p * channels + c] = in[(p / exp) * channels + c];
                    }
                }
                EXPECT_EQ(line, want);
            }
        }
    }
}

TEST(DataModify, ValidSpan) {
    // Four pixels of two channels: the 5 is byte 6, and 6 / 2 = 3, so the span starts at pixel 3
    // and is one pixel long.
    const uint8_t line[] = {0, 0, 0, 0, 0, 0, 5, 0};
    // Both start at 9, outside the four-pixel line, so a result that was never set would be
    // noticed.
    uint32_t first = 9;
    uint32_t count = 9;
    ASSERT_EQ(CDataInput::checkValidData(line, 4, 2, 0, first, count), kPdOk);
    EXPECT_EQ(first, 3u);
    EXPECT_EQ(count, 1u);
    const uint8_t blank[] = {0, 0, 0, 0};
    ASSERT_EQ(CDataInput::checkValidData(blank, 4, 1, 0, first, count), kPdOk);
    EXPECT_EQ(first, 3u);
    // The count is what marks a blank line: first is 3 here as well as for the line above, whose
    // last pixel has data.
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(CDataInput::checkValidData(nullptr, 4, 1, 0, first, count), kPdInvalid);
}

TEST_F(DataInputTest, Get1LineRepeatsAndExpands) {
    ChartForm form;
    form.width = 2;
    form.length = 2;
    const std::vector<uint8_t> pixels = hl::test::ChartPixels(form);
    const fs::path path = m_dir / "small.tif";
    ASSERT_TRUE(hl::test::WriteChart(path, form, pixels));

    // Eight samples, each pixel twice across and each line three times down.
    CDataInputTiff input(path, 8, 2, 3, 0);
    PdCode error = kPdOk;
    uint8_t* line = nullptr;
    EXPECT_EQ(input.Get1Line(&line, error), LineResult::Failed); // before Prepare
    EXPECT_EQ(error, kPdFailure);
    ASSERT_EQ(input.Prepare(), kPdOk);
    EXPECT_EQ(input.Prepare(), kPdInvalid); // the TIFF is open already
    EXPECT_EQ(input.AddModifyClass(nullptr), kPdInvalid);
    // The modifiers run in the order added, and each is built for the line as it stands at that
    // point: reordering works on 2 pixels, then widening makes 4. Swapped, the reordering would
    // cover only half of the widened line. Ownership passes to the input.
    ASSERT_EQ(input.AddModifyClass(std::make_unique<CDataModify8to8>(2)), kPdOk);
    ASSERT_EQ(input.AddModifyClass(std::make_unique<CDataModifyExp>(2, 8, 8, 2)), kPdOk);
    // 2 pixels x 8 channels x 2 = 32 bytes, the size after the last modifier.
    ASSERT_EQ(input.GetDstLineSize(), 32u);

    // The expected line: the 8-to-8 mapping, then each pixel twice.
    auto expected = [&](uint32_t y) {
        std::vector<uint8_t> out;
        constexpr int kSource[8] = {0, 4, 1, 5, 2, 3, 6, 7};
        constexpr bool kInvert[8] = {false, true, false, true, false, false, true, true};
        for (uint32_t p = 0; p < 2; ++p) {
            std::vector<uint8_t> px(8);
            for (int j = 0; j < 8; ++j) {
                const uint8_t v = pixels[(y * 2 + p) * 8 + size_t(kSource[j])];
                px[size_t(j)] = kInvert[j] ? uint8_t(255 - v) : v;
            }
            out.insert(out.end(), px.begin(), px.end());
            out.insert(out.end(), px.begin(), px.end());
        }
        return out;
    };
    // Two chart lines given three times each make six calls that return a line; the seventh
    // reports the end.
    for (uint32_t y = 0; y < 2; ++y) {
        for (int repeat = 0; repeat < 3; ++repeat) {
            ASSERT_EQ(input.Get1Line(&line, error), LineResult::Line) << y << "," << repeat;
            // The returned pointer is the input's own buffer, so the caller must not free it.
            EXPECT_EQ(line, input.GetDstData());
            // A repeat must give the same bytes. Running the modifiers again over a finished line
            // would reorder it and invert channels a second time.
            EXPECT_EQ(std::vector<uint8_t>(line, line + 32), expected(y)) << y << "," << repeat;
        }
    }
    EXPECT_EQ(input.Get1Line(&line, error), LineResult::End);
}

TEST_F(DataInputTest, PrepareRefusals) {
    CDataInputTiff missing(m_dir / "none.tif", 8, 1, 1, 0);
    EXPECT_EQ(missing.Prepare(), kPdOpenFailed);
    ChartForm wide;
    wide.bits = 16; // the scanline is twice width x samples
    // Four pixels x 8 samples should give 32 bytes a line, but 16-bit samples give 64, so Prepare
    // refuses the chart.
    CDataInputTiff sixteen(chart(wide), 8, 1, 1, 0);
    EXPECT_EQ(sixteen.Prepare(), kPdReadFailed);
    // The chart itself is good; the repeat count of 0 is what makes Prepare fail, and the
    // constructor does not report it.
    CDataInputTiff noRepeat(chart(ChartForm{}, "ok.tif"), 8, 1, 0, 0);
    EXPECT_EQ(noRepeat.Prepare(), kPdFailure);
}

// A plug-in checking and reading a chart prints nothing into the host's log: libtiff's errors
// and warnings on damaged charts stay with the handle, and the check and the reader answer
// their codes.
TEST_F(DataInputTest, DamagedChartsPrintNothing) {
    using genB::test::TiffDamage;
    // Cutting a compressed strip leaves the directory readable, so the check passes and the damage
    // appears only when lines are decoded.
    ChartForm lzw;
    lzw.compression = COMPRESSION_LZW;
    const struct {
        const char* name;
        ChartForm form;
        std::optional<TiffDamage> damage; // none: the last strip past the end
        PdCode check;
        PdCode read; // after a good check: the reader's code over every line
    } cases[] = {
        {"not a TIFF", {}, TiffDamage::NotATiff, kPdOpenFailed, kPdOk},
        {"directory past the end", {}, TiffDamage::DirectoryPastEnd, kPdOpenFailed, kPdOk},
        {"unknown tag out of order", {}, TiffDamage::UnknownTagUnsorted, kPdOk, kPdOk},
        {"LZW strip cut short", lzw, TiffDamage::StripCutShort, kPdOk, kPdReadFailed},
        {"last strip past the end", {}, std::nullopt, kPdOk, kPdReadFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = m_dir / "damaged.tif";
        if (c.damage) {
            ASSERT_TRUE(hl::test::WriteDamagedChart(path, c.form, *c.damage));
        } else {
            ASSERT_TRUE(hl::test::WriteChartWithoutItsLastStrip(path, c.form,
                                                                hl::test::ChartPixels(c.form)));
        }
        ::testing::internal::CaptureStderr();
        // Capturing starts after the damaged chart is written, so the comparison covers the check
        // and the reader, not the helpers that made the file.
        TiffCheck check;
        const PdCode checked = CheckTiffFile(path, check);
        // Stays kPdOk when the check refuses the chart, which is why the rows that fail to open
        // expect kPdOk for the reader.
        PdCode read = kPdOk;
        if (checked == kPdOk) {
            CDataInputTiff input(path, 8, 1, 1, 0);
            read = input.Prepare();
            uint8_t* line = nullptr;
            // A failed Prepare skips the loop. Otherwise it reads until the end or until Get1Line
            // leaves an error code in read, so damage in the last strip is reached too.
            for (LineResult r = LineResult::Line; read == kPdOk && r == LineResult::Line;) {
                r = input.Get1Line(&line, read);
            }
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(checked, c.check);
        EXPECT_EQ(read, c.read);
    }
    ::testing::internal::CaptureStderr();
    // A file that is not there must be just as silent, both in the check and in Prepare.
    TiffCheck check;
    EXPECT_EQ(CheckTiffFile(m_dir / "missing.tif", check), kPdOpenFailed);
    CDataInputTiff missing(m_dir / "missing.tif", 8, 1, 1, 0);
    EXPECT_EQ(missing.Prepare(), kPdOpenFailed);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

} // namespace
} // namespace hl::road
