// The ink-direct line stages: pixels of one byte per ink packed into per-pixel cell words along
// the conversion patterns, or halved; vectors written out from the packing rules.
#include "gen-e/colour/QzvInkDirectKernels.h"

#include "ColourChangeFixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace hl::genE::test {
namespace {

class InkDirect : public ColourChange {
protected:
    std::vector<uint32_t> words(INK_INFO* ink, int32_t i, int32_t cells) {
        const uint32_t* b = QZVGetInkBuffer(ink, i);
        return {b, b + cells};
    }
};

uint32_t Cell(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return a << 24 | b << 16 | c << 8 | d;
}

// Read nibbles 1, 2 (one pixel doubled, then two pixels) and step nibbles 1, 2, reloaded after
// two cells. Four inks, pixel p of line 0 holds 10 p + i for ink i, line 1 100 + 10 p + i: cells
// read pixels 0 (doubled), 1-2, 3 (doubled), 4-5, and the cursors end at pixel 6.
TEST_F(InkDirect, ExpandFollowsThePatterns) {
    INK_INFO* ink = inkBuffers(4, 16);
    std::vector<uint8_t> l0, l1;
    for (int32_t p = 0; p < 8; ++p) {
        for (int32_t i = 0; i < 4; ++i) {
            l0.push_back(uint8_t(10 * p + i));
            l1.push_back(uint8_t(100 + 10 * p + i));
        }
    }
    const H_CONV_STRUCT_TAG conv{kHConvCopy, 0x21, 0x21, 2};
    const uint8_t* cursors[2] = {l0.data(), l1.data()};
    qzv_ink_direct_cmyk_expand(ink, nullptr, cursors, &conv, nullptr, 0, 8);
    EXPECT_EQ(cursors[0], l0.data() + 6 * 4);
    EXPECT_EQ(cursors[1], l1.data() + 6 * 4);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(words(ink, int32_t(i), 4),
                  (std::vector<uint32_t>{Cell(i, i, 100 + i, 100 + i),
                                         Cell(10 + i, 20 + i, 110 + i, 120 + i),
                                         Cell(30 + i, 30 + i, 130 + i, 130 + i),
                                         Cell(40 + i, 50 + i, 140 + i, 150 + i)}))
            << i;
    }
    EXPECT_EQ(QZVGetEdgeBuffer(ink)[0], 0xFu); // four per-pixel cells

    // Cells from position 2: cell 0 stays flat, cells 1 and 2 are marked.
    INK_INFO* from2 = inkBuffers(4, 16);
    const uint8_t* again[2] = {l0.data(), l1.data()};
    qzv_ink_direct_cmyk_expand(from2, nullptr, again, &conv, nullptr, 2, 6);
    EXPECT_EQ(QZVGetEdgeBuffer(from2)[0], 0x6u);
    EXPECT_EQ(QZVGetInkBuffer(from2, 0)[1], Cell(0, 0, 100, 100));
}

// Seven inks: pixels 8 bytes apart, output ink i from input byte 0, 2, 4, 5, 1, 3, 6 (byte 7 is
// not read). Byte b of pixel p is 16 p + b on line 0 and 200 + 16 p + b on line 1.
TEST_F(InkDirect, SevenInksReadEightBytesInTheirOrder) {
    INK_INFO* ink = inkBuffers(7, 16);
    std::vector<uint8_t> l0, l1;
    for (int32_t p = 0; p < 4; ++p) {
        for (int32_t b = 0; b < 8; ++b) {
            l0.push_back(uint8_t(16 * p + b));
            l1.push_back(uint8_t(200 + 16 * p + b));
        }
    }
    const H_CONV_STRUCT_TAG conv{kHConvCopy, 0x2, 0x2, 1};
    const uint8_t* cursors[2] = {l0.data(), l1.data()};
    qzv_ink_direct_cmyk_expand(ink, nullptr, cursors, &conv, nullptr, 0, 4);
    const uint32_t order[7] = {0, 2, 4, 5, 1, 3, 6};
    for (int32_t i = 0; i < 7; ++i) {
        const uint32_t s = order[i];
        EXPECT_EQ(words(ink, i, 2), (std::vector<uint32_t>{Cell(s, 16 + s, 200 + s, 216 + s),
                                                           Cell(32 + s, 48 + s, 232 + s, 248 + s)}))
            << i;
    }
    EXPECT_EQ(cursors[0], l0.data() + 4 * 8);
}

// Eight inks along the patterns of the first test (read and step nibbles 1, 2, reloaded after
// two cells): six cells read pixels 0 (doubled), 1-2, 3 (doubled), 4-5, 6 (doubled), 7-8 and the
// cursors end at pixel 9. Pixels are 8 bytes apart, output ink i from input byte 0, 2, 4, 5, 1,
// 3, 6, 7; byte b of pixel p is 16 p + b on line 0 and 200 - (16 p + b) on line 1.
TEST_F(InkDirect, EightInksReadTheirBytesAlongThePatterns) {
    INK_INFO* ink = inkBuffers(8, 16);
    std::vector<uint8_t> l0, l1;
    for (uint32_t p = 0; p < 10; ++p) {
        for (uint32_t b = 0; b < 8; ++b) {
            l0.push_back(uint8_t(16 * p + b));
            l1.push_back(uint8_t(200 - (16 * p + b)));
        }
    }
    const H_CONV_STRUCT_TAG conv{kHConvCopy, 0x21, 0x21, 2};
    const uint8_t* cursors[2] = {l0.data(), l1.data()};
    qzv_ink_direct_cmyk_expand(ink, nullptr, cursors, &conv, nullptr, 0, 12);
    EXPECT_EQ(cursors[0], l0.data() + 9 * 8);
    EXPECT_EQ(cursors[1], l1.data() + 9 * 8);
    const uint32_t order[8] = {0, 2, 4, 5, 1, 3, 6, 7};
    const uint32_t pixels[6][2] = {{0, 0}, {1, 2}, {3, 3}, {4, 5}, {6, 6}, {7, 8}};
    for (int32_t i = 0; i < 8; ++i) {
        const uint32_t s = order[i];
        std::vector<uint32_t> expected;
        for (const auto& c : pixels) {
            expected.push_back(Cell(16 * c[0] + s, 16 * c[1] + s, 200 - (16 * c[0] + s),
                                    200 - (16 * c[1] + s)));
        }
        EXPECT_EQ(words(ink, i, 6), expected) << i;
    }
    EXPECT_EQ(QZVGetEdgeBuffer(ink)[0], 0x3Fu); // six per-pixel cells
}

// Eight inks over long spans (whole groups of eight cells and the cells around them) along
// several patterns and starts, on pixels of distinct random bytes: every cell's words are its
// own pixels' bytes, and no word outside the span is written.
TEST_F(InkDirect, EightInksOverLongSpansFollowThePatterns) {
    const struct {
        int32_t start, end;
        uint32_t read, step;
    } cases[] = {
        {0, 12, 0x21, 0x21},     {0, 16, 0x2, 0x2},   {2, 150, 0x21, 0x21},
        {4, 300, 0x2211, 0x1212}, {0, 258, 0x1, 0x1}, {6, 202, 0x12, 0x21},
        {10, 64, 0x2, 0x3},      {0, 30, 0x21, 0x21}, {8, 54, 0x2, 0x2},
    };
    constexpr int32_t kPixels = 1000;
    std::vector<uint8_t> l0(kPixels * 8), l1(kPixels * 8);
    uint32_t r = 99;
    for (size_t k = 0; k < l0.size(); ++k) {
        r = r * 1103515245u + 12345u;
        l0[k] = uint8_t(r >> 24);
        l1[k] = uint8_t(r >> 16);
    }
    const uint32_t order[8] = {0, 2, 4, 5, 1, 3, 6, 7};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
        INK_INFO* ink = inkBuffers(8, 600);
        const int32_t cells = QZVGetInkBufferC1Size(ink);
        for (int32_t i = 0; i < 8; ++i) {
            std::fill_n(QZVGetInkBuffer(ink, i), cells, 0xDEADBEEFu);
        }
        const H_CONV_STRUCT_TAG conv{kHConvCopy, c.read, c.step, 2};
        const uint8_t* cursors[2] = {l0.data(), l1.data()};
        qzv_ink_direct_cmyk_expand(ink, nullptr, cursors, &conv, nullptr, c.start, c.end);
        std::vector<std::vector<uint32_t>> want(8, std::vector<uint32_t>(size_t(cells), 0xDEADBEEFu));
        size_t p = 0;
        uint32_t read = c.read, step = c.step;
        for (int32_t x = c.start; x < c.end; x += 2) {
            const size_t q = (read & 0xFu) == 1 ? p : p + 1;
            for (int32_t i = 0; i < 8; ++i) {
                const size_t b = order[i];
                want[size_t(i)][size_t(x / 2)] =
                    Cell(l0[8 * p + b], l0[8 * q + b], l1[8 * p + b], l1[8 * q + b]);
            }
            p += step & 0xFu;
            read >>= 4;
            step >>= 4;
            if (read == 0) {
                read = c.read;
                step = c.step;
            }
        }
        for (int32_t i = 0; i < 8; ++i) {
            EXPECT_EQ(words(ink, i, cells), want[size_t(i)]) << i;
        }
        EXPECT_EQ(cursors[0], l0.data() + 8 * p);
        EXPECT_EQ(cursors[1], l1.data() + 8 * p);
    }
}

// Halving: each output pixel the truncated average of two neighbouring input pixels, on each
// line; ink 0's line-0 pixels 10, 13, 20, 27 give 11 and 23, line 1's 1, 2, 255, 254 give 1 and
// 254; the next cell reads pixels 4-7 (100, 101, 102, 104 -> 100, 103).
TEST_F(InkDirect, ReduceAveragesPixelPairs) {
    INK_INFO* ink = inkBuffers(4, 16);
    std::vector<uint8_t> l0(8 * 4, 0), l1(8 * 4, 0);
    const uint8_t ink0line0[8] = {10, 13, 20, 27, 100, 101, 102, 104};
    const uint8_t ink0line1[8] = {1, 2, 255, 254, 0, 0, 0, 0};
    const uint8_t ink3line0[8] = {255, 255, 0, 1, 9, 9, 9, 9};
    for (int32_t p = 0; p < 8; ++p) {
        l0[size_t(4 * p)] = ink0line0[p];
        l1[size_t(4 * p)] = ink0line1[p];
        l0[size_t(4 * p + 3)] = ink3line0[p];
        l1[size_t(4 * p + 3)] = ink3line0[p];
    }
    const H_CONV_STRUCT_TAG conv{kHConvHalve, 0, 0, 1};
    const uint8_t* cursors[2] = {l0.data(), l1.data()};
    qzv_ink_direct_cmyk_reduce(ink, nullptr, cursors, &conv, nullptr, 0, 4);
    EXPECT_EQ(words(ink, 0, 2), (std::vector<uint32_t>{0x0B1701FEu, 0x64670000u}));
    EXPECT_EQ(words(ink, 3, 2), (std::vector<uint32_t>{0xFF00FF00u, 0x09090909u}));
    EXPECT_EQ(words(ink, 1, 2), (std::vector<uint32_t>{0u, 0u}));
    EXPECT_EQ(cursors[0], l0.data() + 8 * 4);
    EXPECT_EQ(QZVGetEdgeBuffer(ink)[0], 0x3u);
}

// The one-cell conversion and the selector's choice for ink-direct input (kind 6).
TEST_F(InkDirect, OnePixelAndSelection) {
    const uint8_t l0[8] = {10, 20, 30, 40, 11, 21, 31, 41};
    const uint8_t l1[8] = {50, 60, 70, 80, 53, 63, 73, 83};
    const uint8_t* const cursors[2] = {l0, l1};
    uint32_t out[4] = {};
    EXPECT_EQ(qzv_ink_direct_cmyk_1pix(out, cursors, 0, 4, nullptr, 0), 4);
    EXPECT_EQ(out[1], Cell(20, 20, 60, 60));
    EXPECT_EQ(qzv_ink_direct_cmyk_1pix(out, cursors, -1, 4, nullptr, 0), 8);
    EXPECT_EQ(out[0], Cell(10, 10, 51, 51));
    out[2] = 7;
    EXPECT_EQ(qzv_ink_direct_cmyk_1pix(out, cursors, 5, 4, nullptr, 0), 0);
    EXPECT_EQ(out[2], 7u);

    for (int32_t code : {kHConvCopy, kHConvHalve}) {
        SmallLut lut(4);
        const pd::HT_INFO ht = htInfo(6, code);
        const QzvColorInfo colours = colourSet(4);
        int32_t error = -1;
        COLOR_CHANGE_STRUCT* cc =
            QZVInitCmyk(&ht, &lut.info, nullptr, &colours, 0, 4, colours.codes, m_memory, &error);
        ASSERT_EQ(error, kQzvOk);
        EXPECT_EQ(cc->func.line, code == kHConvHalve ? &qzv_ink_direct_cmyk_reduce
                                                     : &qzv_ink_direct_cmyk_expand);
        EXPECT_EQ(cc->func.one_pixel, &qzv_ink_direct_cmyk_1pix);
    }
}

} // namespace
} // namespace hl::genE::test
