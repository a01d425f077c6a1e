/*
 * Checks the path from input lines to halftoned planes at three depths: the conversion of RGB or
 * ink pixels into pairs, the set-up that picks a kernel for each plane, and whole bands and pages.
 * The conversion tests need only the memory object of the base fixture. The job tests first call
 * build, which fills the tables and the parameters that point into them, then create a halftone
 * object from those parameters and send bands through it. Ending a page must put the object back
 * to its starting state, so several tests run the same page twice and compare the bytes.
 */
#include "gen-e/omvo/OmvoBandE.h"

#include "gen-e/library/QzvCodes.h"

#include "../library/GenEResources.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace hl::genE::test {
namespace {

TEST(OmvoGrayStage, GrayOfRgb) {
    // (30 R + 59 G + 11 B) / 100 truncated: (100, 200, 50) is 15350 / 100 = 153; white 255.
    const uint8_t a[3] = {100, 200, 50}, w[3] = {255, 255, 255}, r[3] = {255, 0, 0};
    EXPECT_EQ(omvo_gray_of(a), 153u);
    EXPECT_EQ(omvo_gray_of(w), 255u);
    // Pure red is 30 x 255 / 100 = 76.5, so this case fails if the division rounds up instead of
    // truncating.
    EXPECT_EQ(omvo_gray_of(r), 76u);
}

// Fixture for the conversion stage. Its ramp gives neighbouring pixels and neighbouring lines
// different levels, so a wrong pixel or line shows up in the packed words.
class OmvoBand : public GenEResources {
protected:
    // Pixel i of a line: gray level i x 10 + line (R = G = B).
    static std::vector<uint8_t> grayLine(int32_t pixels, int32_t line) {
        std::vector<uint8_t> v(size_t(pixels) * 3);
        for (int32_t i = 0; i < pixels; ++i) {
            // The cast to a byte wraps above 255, so i x 10 + line has to stay below 256. The
            // widest ramp used here has 24 pixels and ends at 230 + line.
            v[size_t(i) * 3] = v[size_t(i) * 3 + 1] = v[size_t(i) * 3 + 2] = uint8_t(i * 10 + line);
        }
        return v;
    }
};

TEST_F(OmvoBand, EdgeAndSpanPairsOfABand) {
    // Code 0, phase 1, count 4 (end 5): the edge function writes pair 0 from pixel 0 (both
    // pixels alike), the span pair 1 from pixels 1 and 2, the edge pair 2 from pixel 3.
    // Code 1 (twice): every pair takes one pixel, the edge pairs none: pair 0 pixel 0, pair 1
    // pixel 0, pair 2 pixel 1. Line count 1: line 1 of every pair equals line 0.
    const auto l0 = grayLine(8, 0), l1 = grayLine(8, 1);
    const uint8_t* lines[2] = {l0.data(), l1.data()};
    const auto word = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        return a << 24 | b << 16 | c << 8 | d;
    };
    struct Case {
        int32_t code, line_count;
        std::array<uint32_t, 3> want;
    };
    for (const Case c : {Case{0, 2, {word(0, 0, 1, 1), word(10, 20, 11, 21), word(30, 30, 31, 31)}},
                         Case{1, 2, {word(0, 0, 1, 1), word(0, 0, 1, 1), word(10, 10, 11, 11)}},
                         Case{0, 1, {word(0, 0, 0, 0), word(10, 20, 10, 20), word(30, 30, 30, 30)}}}) {
        int32_t error = -1;
        GRAY_CHANGE_STRUCT* g = QZVOmvoInitGray(0, c.code, m_memory, &error);
        ASSERT_NE(g, nullptr);
        std::array<uint32_t, 4> buf{};
        uint32_t* buffers[1] = {buf.data()};
        ASSERT_EQ(QZVOmvoChangeGray(buffers, g, lines, 4, 1, c.line_count, 8), kQzvOk);
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(buf[k], c.want[k]) << "code " << c.code << " pair " << k;
        }
        // Phase 1 plus count 4 ends at position 5, which is inside pair 2, so the fourth word must
        // keep its initial zero. A non-zero value means that the stage wrote past its last pair.
        EXPECT_EQ(buf[3], 0u);
    }
}

TEST_F(OmvoBand, InputKindsAndCodesOfTheStage) {
    int32_t error = -1;
    for (const int32_t kind : {4, 6, 8, 11, 12}) {
        EXPECT_EQ(QZVOmvoInitGray(kind, 0, m_memory, &error), nullptr) << kind;
        EXPECT_EQ(error, kQzvUnsupported);
    }
    // Input kind 0 is accepted with codes 0 and 1 in the test above, so here the refusal comes
    // from the code alone.
    for (const int32_t code : {2, 1027, 2051, -1}) {
        EXPECT_EQ(QZVOmvoInitGray(0, code, m_memory, &error), nullptr) << code;
        EXPECT_EQ(error, kQzvUnsupported);
    }
    GRAY_CHANGE_STRUCT* g = QZVOmvoInitGray(10, 7, m_memory, &error);
    ASSERT_NE(g, nullptr);
    // An ink input kind replaces the gray span function with the direct one, which the next test
    // calls by itself.
    EXPECT_EQ(g->span, QZVOmvoDirect);
    EXPECT_EQ(g->conv.step_pattern, 0x10001000u);
    // Kind 0 and code 0 are a valid choice, so the null result here is due to the absent error
    // pointer.
    EXPECT_EQ(QZVOmvoInitGray(0, 0, m_memory, nullptr), nullptr);
}

TEST_F(OmvoBand, InkDirectPairs) {
    // Eight 16-bit inks a pixel; plane j takes channel 0, 2, 4, 5, 1, 3, 6, 7. Code 0: a pair of
    // two pixels, first in the high half; code 1: one pixel in both halves.
    std::vector<uint16_t> px(8 * 4);
    for (size_t i = 0; i < px.size(); ++i) {
        // The high byte is the pixel and the low byte the channel, so each half of an output word
        // names its source: 0x0102 is pixel 1, channel 2.
        px[i] = uint16_t(0x100 * (i / 8) + i % 8);
    }
    const uint8_t* lines[2] = {reinterpret_cast<const uint8_t*>(px.data()),
                               reinterpret_cast<const uint8_t*>(px.data() + 8)};
    std::vector<std::array<uint32_t, 4>> planes(8);
    uint32_t* buffers[8];
    for (size_t j = 0; j < 8; ++j) {
        buffers[j] = planes[j].data();
    }
    H_CONV_STRUCT_TAG conv{};
    ASSERT_EQ(QZVSetHConvInfo(&conv, 0), kQzvOk);
    QZVOmvoDirect(buffers, lines, &conv, 8, 0, 2);
    // Line 0 pixels 0, 1; line 1 starts a pixel later: pixels 1, 2.
    EXPECT_EQ(planes[1][0], 0x00020102u);
    EXPECT_EQ(planes[1][1], 0x01020202u);
    EXPECT_EQ(planes[4][0], 0x00010101u);
    ASSERT_EQ(QZVSetHConvInfo(&conv, 1), kQzvOk);
    lines[0] = reinterpret_cast<const uint8_t*>(px.data());
    QZVOmvoDirect(buffers, lines, &conv, 8, 0, 2);
    EXPECT_EQ(planes[2][0], 0x00040004u);
}

// A job's monochrome-photo parts by hand: LUT amounts of level x 256 on every ink, one dot-size
// table (step s: 4s, 2s, 2s), identity correction, a 16 x 16 matrix.
class OmvoBandJob : public OmvoBand {
protected:
    // Fills every table and then m_params, which holds plain pointers to them. Calling it again
    // replaces the tables, so a halftone object made from the earlier parameters must not be used
    // afterwards. Tests that need another resolution or input kind change m_params after this call
    // and before the init call.
    void build(int32_t planes, int32_t output_type, int32_t method, int32_t bits) {
        m_lut = std::make_unique<OmvoLutInfo>();
        m_lut->columns = planes;
        m_lut->rows = 256;
        for (int32_t r = 0; r < 256; ++r) {
            for (int32_t c = 0; c < planes; ++c) {
                // Rows are levels and columns are inks, stored row by row: with 8 planes, level 5
                // of column 4 is word 5 x 8 + 4 = 44.
                m_lut->lut[r * planes + c] = uint32_t(r * 256);
            }
        }
        m_rates.assign(511, {});
        for (uint32_t s = 0; s < 511; ++s) {
            // The three amounts add up to 8s. The last step, 510, gives 2040 + 1020 + 1020 = 4080,
            // the same figure as in the table header below and the modulus of the matrix.
            m_rates[s] = {4 * s, 2 * s, 2 * s};
        }
        m_smb = std::make_unique<SmbTotalInfo>();
        // The table points straight into m_rates, so that vector must not be resized while m_smb
        // is in use. Three dot sizes count with 2 bits, and only the first with 1 bit.
        m_smb->tables[0] = {4080, bits == 2 ? 3 : 1, reinterpret_cast<SmbRates*>(m_rates.data()), {}};
        for (int32_t j = 0; j < planes; ++j) {
            m_smb->colours[j].table = 0;
            for (int32_t k = 0; k < 256; ++k) {
                m_smb->colours[j].index[k] = k * 256;
            }
        }
        m_matrix.assign(16 * 16 + 2, 0);
        for (uint32_t i = 0; i < 16 * 16; ++i) {
            // The product wraps at 32 bits, the shift keeps its top 12 bits and the remainder
            // brings it into 0..4079. Cell 1 becomes 2531 and cell 2 becomes 966: scattered
            // thresholds that are the same on every run, which the frozen digests rely on.
            m_matrix[i] = (i * 2654435761u >> 20) % 4080;
        }
        // The two extra words repeat the first two cells, so a read that runs just past the last
        // cell meets the start of the matrix.
        m_matrix[256] = m_matrix[0];
        m_matrix[257] = m_matrix[1];
        m_dither = std::make_unique<DITHER_MATRIX_TOTAL_INFO_STRUCT_TAG>();
        m_dither->matrices[0] = {m_matrix.data(), 16, 16, 0, 2, nullptr, 0, 0, 0, 0};
        m_dither->matrix_count = 1;
        m_params = {m_lut.get(), m_smb.get(), m_dither.get(), planes, output_type, method, 0,
                    bits, kWidth, OmvoEdParam(omvo_ed_param_of(method, bits, 720, 720))};
    }
    // A page of `bands` two-line bands of the gray ramp; the bytes of every band appended.
    std::vector<uint8_t> page(OmvoHtStruct* o, int32_t planes, int32_t bands) {
        std::vector<uint8_t> bytes;
        // 24 pixels at 2 bits fill 6 bytes. The same stride serves 1-bit output, which needs only
        // 3 of them.
        const uint32_t stride = kWidth / 4;
        for (int32_t b = 0; b < bands; ++b) {
            const auto l0 = grayLine(kWidth, b), l1 = grayLine(kWidth, b + 1);
            const uint8_t* in[2] = {l0.data(), l1.data()};
            // One buffer holds a single line of all planes, with plane j starting at j x stride.
            std::vector<uint8_t> o0(size_t(stride) * size_t(planes)), o1(o0.size());
            uint8_t* out[2] = {o0.data(), o1.data()};
            EXPECT_EQ(QZVOmvoHalftone(o, in, out, stride, 0, kWidth - 4, 0, 2, uint32_t(2 * b)),
                      kQzvOk);
            bytes.insert(bytes.end(), o0.begin(), o0.end());
            bytes.insert(bytes.end(), o1.begin(), o1.end());
        }
        return bytes;
    }

    static constexpr int32_t kWidth = 24;
    // The fixture owns all the tables, since m_params and the structures inside them hold only
    // plain pointers. They have to outlive every halftone object built from them.
    std::unique_ptr<OmvoLutInfo> m_lut;
    std::vector<std::array<uint32_t, 6>> m_rates;
    std::unique_ptr<SmbTotalInfo> m_smb;
    std::vector<uint32_t> m_matrix;
    std::unique_ptr<DITHER_MATRIX_TOTAL_INFO_STRUCT_TAG> m_dither;
    OmvoDoHtParams m_params{};
};

TEST_F(OmvoBandJob, KernelsOfThePlanes) {
    // Method 1: planes 4, 5 and 6 diffuse, the others dither, for output types 9 and 16; another
    // output type with diffusion is refused, dither alone is not.
    struct Case {
        int32_t planes, output_type, method, bits, h, v, error;
        OmvoKernelFn diffused, dithered;
    };
    for (const Case c :
         {Case{8, 9, 1, 2, 1440, 720, kQzvOk, omvo_halftone_ed_2bit_mode2x1, omvo_halftone_dt_2bit},
          Case{10, 16, 1, 1, 720, 720, kQzvOk, omvo_halftone_ed_1bit_mode1x1, omvo_halftone_dt_1bit},
          Case{8, 12, 1, 2, 720, 720, kQzvUnsupported, nullptr, nullptr},
          Case{8, 12, 3, 2, 720, 720, kQzvOk, omvo_halftone_dt_2bit, omvo_halftone_dt_2bit}}) {
        build(c.planes, c.output_type, c.method, c.bits);
        // build works out the diffusion set for 720 x 720, so it is replaced here by the one for
        // the resolution of the case.
        m_params.ed_param = OmvoEdParam(omvo_ed_param_of(c.method, c.bits, c.h, c.v));
        int32_t error = -1;
        OMVO_DO_HALFTONE_STRUCT* rec = QZVOmvoInitDoHt(m_params, m_memory, &error);
        EXPECT_EQ(error, c.error);
        if (c.error != kQzvOk) {
            EXPECT_EQ(rec, nullptr);
            continue;
        }
        ASSERT_NE(rec, nullptr);
        for (int32_t j = 0; j < c.planes; ++j) {
            // The method 3 row names the dither kernel in both columns, so planes 4 to 6 are
            // expected to dither there as well.
            EXPECT_EQ(rec->kernels[j], j >= 4 && j <= 6 ? c.diffused : c.dithered) << j;
        }
    }
    // 1 bit at h = 4v or 2h = v, 2 bits at 2h = v: no engine.
    EXPECT_EQ(omvo_ed_param_of(1, 1, 2880, 720), -1);
    EXPECT_EQ(omvo_ed_param_of(1, 1, 720, 1440), -1);
    EXPECT_EQ(omvo_ed_param_of(1, 2, 720, 1440), -1);
    EXPECT_EQ(omvo_ed_param_of(1, 2, 2880, 720), 5);
    // Same bits and resolution as the line above, but a method without diffusion yields 0 instead
    // of a set.
    EXPECT_EQ(omvo_ed_param_of(3, 2, 2880, 720), 0);
}

TEST_F(OmvoBandJob, LutOrderAndShape) {
    build(8, 9, 1, 2);
    m_lut->lut[5 * 8 + 4] = 777; // column 4 is plane 2's
    int32_t error = -1;
    uint32_t* ordered = get_lut_1d(m_lut.get(), 8, m_memory, &error);
    ASSERT_NE(ordered, nullptr);
    // The value moves from word 44 to word 42 of the ordered table. Its neighbours in row 5 hold 5
    // x 256 = 1280, so 777 cannot be there by chance.
    EXPECT_EQ(ordered[5 * 8 + 2], 777u);
    EXPECT_EQ(get_lut_1d(m_lut.get(), 10, m_memory, &error), nullptr);
    EXPECT_EQ(error, kQzvNoPrintMode);
    m_lut->rows = 255;
    // The plane count matches the columns again, so this refusal comes from the row count alone
    // and has its own code.
    EXPECT_EQ(get_lut_1d(m_lut.get(), 8, m_memory, &error), nullptr);
    EXPECT_EQ(error, kQzvBadArgument);
}

// Folds the bytes into 64 bits by xor, then multiply, so their order matters and the product wraps
// at 2^64. Empty input returns the start value. The digests in the next test hold only for these
// two constants and this order of steps.
uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (const uint8_t b : bytes) {
        h = (h ^ b) * 1099511628211ull;
    }
    return h;
}

TEST_F(OmvoBandJob, PagesAreAlikeAndTenPlanesAreAllHalftoned) {
    struct Case {
        int32_t planes, output_type, bits;
        uint64_t digest; // frozen after the kernels' vectors held
    };
    for (const Case c : {Case{8, 9, 2, 0xf452234faff2af4aull}, Case{10, 16, 2, 0x9a1ce305acad7beeull},
                         Case{8, 9, 1, 0xefcb4e3bbc4e5af6ull}}) {
        build(c.planes, c.output_type, 1, c.bits);
        int32_t error = -1;
        OmvoHtStruct* o = QZVOmvoHtInit(m_params, 0, m_memory, &error);
        ASSERT_NE(o, nullptr) << error;
        const std::vector<uint8_t> first = page(o, c.planes, 4);
        // Without this call the second page would start from the state that the first one left
        // behind, and the comparison below could fail.
        ASSERT_EQ(QZVOmvoHalftonePageEnd(o), kQzvOk);
        const std::vector<uint8_t> second = page(o, c.planes, 4);
        EXPECT_EQ(first, second) << c.planes << " planes, " << c.bits << " bits";
        // Every plane of the ramp gets dots, planes 8 and 9 included.
        const size_t stride = kWidth / 4;
        for (int32_t j = 0; j < c.planes; ++j) {
            bool any = false;
            for (size_t i = 0; i < stride; ++i) {
                any = any || first[size_t(j) * stride + i] != 0;
            }
            EXPECT_TRUE(any) << "plane " << j;
        }
        // Covers both lines of all four bands, 8 x 6 x 2 x 4 = 384 bytes for eight planes, so one
        // changed dot anywhere in the first page is noticed.
        EXPECT_EQ(fnv1a(first), c.digest) << c.planes << " planes, " << c.bits << " bits";
    }
}

TEST_F(OmvoBandJob, InkDirectPagesAreAlike) {
    // Eight 16-bit inks a pixel (input kind 9), channel c of pixel i at 20000 + 5000 c + 60 i: every
    // plane gets dots through its 65,535-step table, and a second page repeats the first.
    for (const int32_t bits : {1, 2}) {
        build(8, 9, 1, bits);
        // Has to be set before the init call, which receives the parameters; build itself prepares
        // a job for gray input.
        m_params.input_kind = 9;
        int32_t error = -1;
        OmvoHtStruct* o = QZVOmvoHtInit(m_params, 0, m_memory, &error);
        ASSERT_NE(o, nullptr) << error;
        std::vector<uint16_t> px(size_t(kWidth) * 8);
        for (int32_t i = 0; i < kWidth; ++i) {
            for (int32_t c = 0; c < 8; ++c) {
                // The largest amount is 20000 + 7 x 5000 + 60 x 23 = 56380, which still fits in 16
                // bits.
                px[size_t(i) * 8 + size_t(c)] = uint16_t(20000 + c * 5000 + 60 * i);
            }
        }
        const uint8_t* in[2] = {reinterpret_cast<const uint8_t*>(px.data()),
                                reinterpret_cast<const uint8_t*>(px.data())};
        const uint32_t stride = kWidth / 4;
        const auto band = [&](uint32_t line) {
            std::vector<uint8_t> o0(size_t(stride) * 8), o1(o0.size());
            uint8_t* out[2] = {o0.data(), o1.data()};
            EXPECT_EQ(QZVOmvoHalftone(o, in, out, stride, 1, kWidth - 4, 0, 2, line), kQzvOk);
            o0.insert(o0.end(), o1.begin(), o1.end());
            return o0;
        };
        const std::vector<uint8_t> first = band(0);
        ASSERT_EQ(QZVOmvoHalftonePageEnd(o), kQzvOk);
        EXPECT_EQ(band(0), first) << bits;
        for (uint32_t j = 0; j < 8; ++j) {
            bool any = false;
            for (size_t i = 0; i < stride; ++i) {
                any = any || first[j * stride + i] != 0;
            }
            EXPECT_TRUE(any) << "plane " << j << ", " << bits << " bits";
        }
    }
}

TEST_F(OmvoBandJob, BandAndPageEndCodes) {
    build(8, 9, 1, 2);
    int32_t error = -1;
    OmvoHtStruct* o = QZVOmvoHtInit(m_params, 0, m_memory, &error);
    ASSERT_NE(o, nullptr);
    const auto l0 = grayLine(kWidth, 0);
    // The second line is null on purpose: a one-line band must work without it, and a two-line
    // band must be refused.
    const uint8_t* in[2] = {l0.data(), nullptr};
    // 48 bytes are 8 planes x 6 bytes, exactly one output line at the stride used below.
    std::vector<uint8_t> o0(kWidth * 2);
    uint8_t* out[2] = {o0.data(), nullptr};
    EXPECT_EQ(QZVOmvoHalftone(nullptr, in, out, 6, 0, 4, 0, 1, 0), kQzvNoBandObject);
    EXPECT_EQ(QZVOmvoHalftone(o, in, out, 6, 0, 4, 0, 2, 0), kQzvBadBand);
    EXPECT_EQ(QZVOmvoHalftone(o, in, out, 6, 0, 4, 0, 3, 0), kQzvBadBand);
    // 24 pixels from offset 1 would end at 25, beyond the job's width of 24.
    EXPECT_EQ(QZVOmvoHalftone(o, in, out, 6, 0, kWidth, 1, 1, 0), kQzvBadBand);
    EXPECT_EQ(QZVOmvoHalftone(o, in, out, 6, 4, 4, 0, 1, 0), kQzvBadBand);
    // Together with the line above this fixes the bound of that argument: 3 is the last value
    // accepted and 4 is refused.
    EXPECT_EQ(QZVOmvoHalftone(o, in, out, 6, 3, 4, 0, 1, 0), kQzvOk);
    EXPECT_EQ(QZVOmvoHalftonePageEnd(nullptr), kQzvNoPageObject);
    // The path object's entries: 8 and 12 without it or without its band object.
    OmvoInfo none{nullptr}, info{o};
    EXPECT_EQ(QZVHtOmvo(nullptr, in, out, 6, 0, 4, 0, 1, 0, 0, nullptr), kQzvNoBandObject);
    EXPECT_EQ(QZVHtOmvo(&none, in, out, 6, 0, 4, 0, 1, 0, 0, nullptr), kQzvNoBandObject);
    EXPECT_EQ(QZVHtPageEndOmvo(nullptr), kQzvNoPageObject);
    EXPECT_EQ(QZVHtPageEndOmvo(&none), kQzvNoPageObject);
    EXPECT_EQ(QZVHtOmvo(&info, in, out, 6, 0, 4, 0, 1, 0, 0, nullptr), kQzvOk);
    // The outer entry hands on the code of the band function unchanged, here for a band of three
    // lines.
    EXPECT_EQ(QZVHtOmvo(&info, in, out, 6, 0, 4, 0, 3, 0, 0, nullptr), kQzvBadBand);
    EXPECT_EQ(QZVHtPageEndOmvo(&info), kQzvOk);
}

} // namespace
} // namespace hl::genE::test
