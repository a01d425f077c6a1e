// The line input chain: vertical scaling, the modifiers' vectors, the sources, and the refusals
// that keep a short read or an oversized line from reaching the halftone loop.
#include "halftone-tool/input/InputChain.h"

#include "TiffTestFiles.h"
#include "common/PdError.h"
#include "halftone-tool/input/InkLimit.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace hl::genB {
namespace {

using test::Bytes;

// A source of numbered lines: every byte of line n is n; counts its reads; can be told to fail
// the read of one line, and whether it rewinds.
class CountingSource final : public InSrcCL {
public:
    CountingSource(int32_t x, int32_t y, int32_t bpp, bool rewinds = true) : m_rewinds(rewinds) {
        m_xDots = x;
        m_yDots = y;
        m_linesLeft = y;
        m_bytesPerPixel = bpp;
        m_colorType = ColorType::kRgb;
    }
    bool GetData(uint8_t* buffer) override {
        const int32_t line = m_yDots - m_linesLeft;
        if (m_linesLeft <= 0 || line == failAt) {
            return false;
        }
        std::fill_n(buffer, m_xDots * m_bytesPerPixel, static_cast<uint8_t>(line));
        --m_linesLeft;
        ++reads;
        return true;
    }
    bool Rewind() override { return m_rewinds; }
    int32_t reads = 0;
    int32_t failAt = -1;

private:
    bool m_rewinds;
};

// Counts Modify calls.
class CountingModifier final : public IbModCL {
public:
    explicit CountingModifier(int32_t* calls) : m_calls(calls) {}
    void Modify(uint8_t*) override { ++*m_calls; }
    pd::PdCode SetInputClPara(InputCL&) override { return pd::kPdOk; }

private:
    int32_t* m_calls;
};

// The first byte of every delivered line.
std::vector<int32_t> Deliver(InputCL& chain) {
    std::vector<int32_t> lines;
    EXPECT_TRUE(chain.ResetYPos());
    while (chain.LineCnt() != 0) {
        if (chain.GetData() == 0) {
            lines.push_back(-1);
            break;
        }
        lines.push_back(chain.Buffer()[0]);
    }
    return lines;
}

TEST(InputChainTest, VerticalFactors) {
    struct Case {
        int32_t num, den;
        std::vector<int32_t> lines;
        int32_t reads, modifies;
    };
    const Case cases[] = {
        {1, 1, {0, 1, 2, 3, 4}, 5, 5},
        {2, 1, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4}, 5, 5}, // read once, delivered twice
        // Every second line, the skipped ones read; as many lines as HtYSizeQ announces.
        {1, 2, {0, 2}, 3, 2},
        {3, 2, {0, 0, 1, 2, 2, 3, 4}, 5, 5},
    };
    for (const Case& c : cases) {
        InputCL chain;
        auto source = std::make_unique<CountingSource>(2, 5, 3);
        CountingSource* src = source.get();
        ASSERT_EQ(chain.SetSrc(std::move(source)), 1);
        int32_t modifies = 0;
        ASSERT_EQ(chain.AddModFunc(std::make_unique<CountingModifier>(&modifies)), pd::kPdOk);
        chain.SetYExpand(c.num, c.den);
        ASSERT_TRUE(chain.AllocBuffer());
        EXPECT_EQ(chain.HtYSizeQ(), 5 * c.num / c.den);
        const auto lines = Deliver(chain);
        EXPECT_EQ(lines, c.lines) << c.num << "/" << c.den;
        EXPECT_EQ(src->reads, c.reads) << c.num << "/" << c.den;
        EXPECT_EQ(modifies, c.modifies) << c.num << "/" << c.den;
    }
}

// A short or failed read ends delivery with 0: the previous line is not handed out again.
TEST(InputChainTest, FailedReadEndsDelivery) {
    InputCL chain;
    auto source = std::make_unique<CountingSource>(2, 5, 3);
    source->failAt = 3;
    ASSERT_EQ(chain.SetSrc(std::move(source)), 1);
    chain.SetYExpand(1);
    ASSERT_TRUE(chain.AllocBuffer());
    EXPECT_EQ(Deliver(chain), (std::vector<int32_t>{0, 1, 2, -1}));

    // No vertical factor set: the chain is unusable and delivers nothing.
    InputCL unset;
    ASSERT_EQ(unset.SetSrc(std::make_unique<CountingSource>(2, 5, 3)), 1);
    ASSERT_TRUE(unset.AllocBuffer());
    EXPECT_EQ(unset.LineCnt(), 0);
    EXPECT_EQ(unset.GetData(), 0);
}

TEST(InputChainTest, SourceThatCannotRewindSaysSo) {
    InputCL chain;
    ASSERT_EQ(chain.SetSrc(std::make_unique<CountingSource>(2, 3, 3, false)), 1);
    chain.SetYExpand(1);
    ASSERT_TRUE(chain.AllocBuffer());
    EXPECT_FALSE(chain.ResetYPos());
}

// Widths and factors whose products leave the 32-bit range, or the chain's line limit, are
// refused before any buffer is sized from them.
TEST(InputChainTest, OversizedGeometryIsRefused) {
    InputCL chain;
    EXPECT_EQ(chain.SetSrc(std::make_unique<CountingSource>(0x40000000, 1, 3)), 0);
    ASSERT_EQ(chain.SetSrc(std::make_unique<CountingSource>(0x1000000, 1, 8)), 1);
    EXPECT_EQ(chain.m_lineBytes, 0x8000000);
    EXPECT_EQ(chain.AddModFunc(std::make_unique<XExpandCL>(4)), pd::kPdInvalid);
    EXPECT_EQ(chain.AddModFunc(std::make_unique<XExpandCL>(0)), pd::kPdInvalid);
    EXPECT_EQ(chain.AddModFunc(std::make_unique<DpiXExpandCL>(1000, 1)), pd::kPdInvalid);
    EXPECT_EQ(chain.m_pixels, 0x1000000); // unchanged by the refusals
    EXPECT_EQ(chain.m_lineBytes, 0x8000000);
    EXPECT_EQ(chain.AddModFunc(std::make_unique<DpiXExpandCL>(1, 2)),
              pd::kPdInvalid); // no reduction
}

// A modifier refuses a chain whose pixels it does not take: the CMYK ones anything but four
// bytes, the order change more than 16 source channels. The chain keeps its geometry.
TEST(InputChainTest, ModifiersRefuseForeignPixels) {
    InputCL chain;
    ASSERT_EQ(chain.SetSrc(std::make_unique<CountingSource>(4, 1, 3)), 1);
    EXPECT_EQ(chain.AddModFunc(InitCmykExtRgb()), pd::kPdInvalid);
    int32_t a = 0, b = 0;
    EXPECT_EQ(chain.AddModFunc(InitInkLimitCL(200, 300, 1, a, b)), pd::kPdInvalid);
    EXPECT_EQ(chain.m_bytesPerPixel, 3);
    const int32_t order[1] = {1};
    InputCL wide;
    ASSERT_EQ(wide.SetSrc(std::make_unique<CountingSource>(4, 1, 17)), 1);
    EXPECT_EQ(wide.AddModFunc(std::make_unique<OrderChangeCL>(1, 1, order, 0, 0)), pd::kPdInvalid);
    EXPECT_EQ(wide.m_bytesPerPixel, 17);
    EXPECT_TRUE(wide.Modifiers().empty());
}

TEST(InputChainTest, ModifierVectors) {
    // DpiXExpandCL(3, 2): four pixels become six, from source pixels 0, 0, 1, 2, 2, 3.
    {
        DpiXExpandCL dpi(3, 2);
        InputCL chain;
        ASSERT_EQ(chain.SetSrc(std::make_unique<CountingSource>(4, 1, 1)), 1);
        ASSERT_EQ(dpi.SetInputClPara(chain), pd::kPdOk);
        EXPECT_EQ(chain.m_pixels, 6);
        EXPECT_EQ(dpi.Map(), (std::vector<int32_t>{-1, 0, 0, 1, 2, 2, 3}));
        Bytes line = {10, 11, 12, 13, 0, 0};
        dpi.Modify(line.data());
        EXPECT_EQ(line, (Bytes{10, 10, 11, 12, 12, 13}));
    }
    // Fn4to6CL: C 127 -> (0, 254); 128 -> (0, 0); 255 -> (254, 0); M the same; Y, K kept.
    {
        Fn4to6CL fn(1, 2, 3);
        InputCL chain;
        ASSERT_EQ(chain.SetSrc(std::make_unique<CountingSource>(3, 1, 4)), 1);
        ASSERT_EQ(fn.SetInputClPara(chain), pd::kPdOk);
        EXPECT_EQ(chain.m_bytesPerPixel, 6);
        EXPECT_EQ(chain.m_lineBytes, 18);
        Bytes line(18, 0);
        const Bytes in = {127, 255, 7, 8, 128, 127, 9, 10, 255, 128, 11, 12};
        std::copy(in.begin(), in.end(), line.begin());
        fn.Modify(line.data());
        EXPECT_EQ(line, (Bytes{0, 254, 254, 0, 7, 8, 0, 0, 0, 254, 9, 10, 254, 0, 0, 0, 11, 12}));
    }
    // Rgb2Mono256CL: (255, 255, 255) 255; (1, 1, 1) 1; (0, 0, 9) 0.
    {
        Rgb2Mono256CL mono;
        InputCL chain;
        ASSERT_EQ(chain.SetSrc(std::make_unique<CountingSource>(3, 1, 3)), 1);
        ASSERT_EQ(mono.SetInputClPara(chain), pd::kPdOk);
        EXPECT_EQ(chain.m_bytesPerPixel, 1);
        EXPECT_EQ(chain.m_lineBytes, 9); // a narrowing modifier leaves the line bytes
        Bytes line = {255, 255, 255, 1, 1, 1, 0, 0, 9};
        mono.Modify(line.data());
        EXPECT_EQ(Bytes(line.begin(), line.begin() + 3), (Bytes{255, 1, 0}));
    }
    // Width 9 at 1 bit: pixel 8 is bit 7 of byte 1.
    {
        BitMap2Gray256CL gray(0);
        InputCL chain;
        ASSERT_EQ(chain.SetSrc(std::make_unique<CountingSource>(9, 1, 1)), 1);
        ASSERT_EQ(gray.SetInputClPara(chain), pd::kPdOk);
        Bytes line(9, 0);
        line[0] = 0b10100000;
        line[1] = 0b10000000;
        gray.Modify(line.data());
        EXPECT_EQ(line, (Bytes{255, 0, 255, 0, 0, 0, 0, 0, 255}));
        BitMap2Rgb24CL rgb(1);
        InputCL chain3;
        ASSERT_EQ(chain3.SetSrc(std::make_unique<CountingSource>(9, 1, 1)), 1);
        ASSERT_EQ(rgb.SetInputClPara(chain3), pd::kPdOk);
        EXPECT_EQ(chain3.m_lineBytes, 27);
        Bytes line3(27, 0);
        line3[1] = 0b10000000;
        rgb.Modify(line3.data());
        EXPECT_EQ(Bytes(line3.begin() + 24, line3.end()), (Bytes{0, 0, 0}));
        EXPECT_EQ(Bytes(line3.begin(), line3.begin() + 3), (Bytes{255, 255, 255}));
    }
    // Gray to RGB, both senses; XExpandCL repeats every pixel.
    {
        Mono256MinBlack2RgbCL black;
        Mono256MinWhite2RgbCL white;
        InputCL a, b;
        ASSERT_EQ(a.SetSrc(std::make_unique<CountingSource>(2, 1, 1)), 1);
        ASSERT_EQ(b.SetSrc(std::make_unique<CountingSource>(2, 1, 1)), 1);
        ASSERT_EQ(black.SetInputClPara(a), pd::kPdOk);
        ASSERT_EQ(white.SetInputClPara(b), pd::kPdOk);
        Bytes la = {10, 20, 0, 0, 0, 0}, lb = la;
        black.Modify(la.data());
        white.Modify(lb.data());
        EXPECT_EQ(la, (Bytes{10, 10, 10, 20, 20, 20}));
        EXPECT_EQ(lb, (Bytes{245, 245, 245, 235, 235, 235}));
        XExpandCL x(3);
        InputCL c;
        ASSERT_EQ(c.SetSrc(std::make_unique<CountingSource>(2, 1, 2)), 1);
        ASSERT_EQ(x.SetInputClPara(c), pd::kPdOk);
        EXPECT_EQ(c.m_pixels, 6);
        Bytes lc = {1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0};
        x.Modify(lc.data());
        EXPECT_EQ(lc, (Bytes{1, 2, 1, 2, 1, 2, 3, 4, 3, 4, 3, 4}));
    }
    // OrderChangeCL: "15263478" over CMYK picks channels 1, 5, 2, 6, ...; 0 gives 0; a table
    // that does not fit throws PdError.
    {
        const int32_t order[8] = {1, 0, 2, 0, 3, 4, 0, 4};
        OrderChangeCL change(4, 8, order, 7, 1);
        InputCL chain;
        ASSERT_EQ(chain.SetSrc(std::make_unique<CountingSource>(2, 1, 4)), 1);
        ASSERT_EQ(change.SetInputClPara(chain), pd::kPdOk);
        EXPECT_EQ(chain.m_lineBytes, 16);
        Bytes line(16, 0);
        const Bytes in = {1, 2, 3, 4, 5, 6, 7, 8};
        std::copy(in.begin(), in.end(), line.begin());
        change.Modify(line.data());
        EXPECT_EQ(line, (Bytes{1, 0, 2, 0, 3, 4, 0, 4, 5, 0, 6, 0, 7, 8, 0, 8}));
        const int32_t bad[2] = {1, 5};
        EXPECT_THROW(OrderChangeCL(4, 2, bad, 0, 0), pd::PdError);
        EXPECT_THROW(OrderChangeCL(9, 8, order, 0, 0), pd::PdError);
    }
}

// XExpandCL in place, for every pixel size (the usual ones take copies of a known size, the
// others the general loop) and factor: output pixel i is input pixel i / factor, byte for byte.
TEST(InputChainTest, XExpandRepeatsEveryPixelOfEverySize) {
    for (const int32_t bpp : {1, 2, 3, 4, 5, 6, 8, 16}) {
        for (const int32_t factor : {1, 2, 3, 8}) {
            SCOPED_TRACE(testing::Message() << bpp << " bytes a pixel, factor " << factor);
            constexpr int32_t kPixels = 5;
            XExpandCL x(factor);
            InputCL chain;
            ASSERT_EQ(chain.SetSrc(std::make_unique<CountingSource>(kPixels, 1, bpp)), 1);
            ASSERT_EQ(x.SetInputClPara(chain), pd::kPdOk);
            ASSERT_EQ(chain.m_pixels, kPixels * factor);
            Bytes line(size_t(kPixels * factor * bpp), 0xEE);
            for (int32_t i = 0; i < kPixels * bpp; ++i) {
                line[size_t(i)] = static_cast<uint8_t>(i + 1);
            }
            Bytes expected(line.size());
            for (int32_t i = 0; i < kPixels * factor; ++i) {
                for (int32_t b = 0; b < bpp; ++b) {
                    expected[size_t(i * bpp + b)] = static_cast<uint8_t>((i / factor) * bpp + b + 1);
                }
            }
            x.Modify(line.data());
            EXPECT_EQ(line, expected);
        }
    }
}

TEST(InputChainTest, ConstantAndBufferedSources) {
    const int32_t red[3] = {255, 0, 0};
    ConstInputNCL constant(3, red, 64, 64);
    EXPECT_EQ(constant.m_colorType, ColorType::kRgb);
    EXPECT_EQ(constant.m_error, 0);
    const int32_t seven[7] = {1, 2, 3, 4, 5, 6, 7};
    ConstInputNCL c7(7, seven, 2, 2);
    EXPECT_EQ(c7.m_colorType, ColorType::kEight);
    EXPECT_EQ(c7.m_bytesPerPixel, 7);
    ConstInputNCL c5(5, seven, 2, 2);
    EXPECT_EQ(c5.m_error, 1);

    // The whole image buffered through the chain, then read again.
    InputCL chain;
    ASSERT_EQ(chain.SetSrc(std::make_unique<CountingSource>(2, 4, 3)), 1);
    chain.SetYExpand(1);
    ASSERT_EQ(chain.OrgImageBuffering(), 1);
    EXPECT_EQ(Deliver(chain), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(Deliver(chain), (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST(InputChainTest, TiffSources) {
    hl::test::ScratchDir dir;
    test::TiffForm f;
    f.width = 4;
    f.length = 3;
    const Bytes pixels = test::Pattern(f);
    ASSERT_TRUE(test::WriteWithLibTiff(dir / "rgb.tif", f, pixels));
    {
        InputCL chain;
        auto tiff = std::make_unique<TiffInputCL>(dir / "rgb.tif");
        EXPECT_EQ(tiff->m_colorType, ColorType::kRgb);
        ASSERT_EQ(chain.SetSrc(std::move(tiff)), 1);
        chain.SetYExpand(1);
        ASSERT_TRUE(chain.AllocBuffer());
        // Two passes: the TIFF source rewinds its reader.
        for (int pass = 0; pass < 2; ++pass) {
            ASSERT_TRUE(chain.ResetYPos());
            Bytes all;
            while (chain.LineCnt() != 0) {
                ASSERT_EQ(chain.GetData(), 1);
                all.insert(all.end(), chain.Buffer(), chain.Buffer() + 12);
            }
            EXPECT_EQ(all, pixels);
        }
    }
    ::testing::internal::CaptureStderr();
    TiffInputCL missing(dir / "none.tif");
    EXPECT_EQ(missing.m_error, 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("can not open"), std::string::npos);

    // Four gray planes named plane0..plane3; plane 1 min-is-black is inverted.
    test::TiffForm g;
    g.width = 3;
    g.length = 2;
    g.samples = 1;
    for (int i = 0; i < 4; ++i) {
        g.photometric = i == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_MINISWHITE;
        const Bytes plane(6, static_cast<uint8_t>(10 * (i + 1)));
        ASSERT_TRUE(test::WriteWithLibTiff(dir / ("plane" + std::to_string(i) + ".tif"), g, plane));
    }
    TiffNCmykCL planes(dir / "plane0.tif", 4);
    ASSERT_EQ(planes.m_error, 0);
    EXPECT_EQ(planes.m_colorType, ColorType::kCmyk);
    Bytes line(12);
    ASSERT_TRUE(planes.GetData(line.data()));
    EXPECT_EQ(Bytes(line.begin(), line.begin() + 4), (Bytes{10, 235, 30, 40}));
    TiffNCmykCL noZero("plane.tif", 4);
    EXPECT_EQ(noZero.m_error, 1);
    std::filesystem::copy_file(dir / "rgb.tif", dir / "rgb0.tif");
    TiffNCmykCL rgbPlanes(dir / "rgb0.tif", 1); // not gray
    EXPECT_EQ(rgbPlanes.m_error, 1);
}

} // namespace
} // namespace hl::genB
