#include "ColourChangeFixture.h"

#include <algorithm>
#include <cstring>

namespace hl::genE::test {
namespace {

constexpr int32_t kInkCounts[] = {1, 4, 5, 6, 7, 8, 10};
constexpr int32_t kCodes[] = {0, 1, 2, 3, 7, 15, 1027, 2051, -1};

// Input pixels a band of `width` positions reads per line (one extra for the halving kernels'
// four-pixel reads of a last cell).
int32_t inputPixels(int32_t code, int32_t width) {
    return code == -1 ? 2 * width + 4 : width + 4;
}

// A band where no two pixels of a cell differ by more than 25 in any channel has only flat cells:
// every word holds its amount in bits 7-0 and no mark is set.
TEST_F(ColourChange, AllFlatBand) {
    const ModelGrid grid = hashedGrid(8);
    COLOR_CHANGE_STRUCT* cc = record(8, 0, grid);
    ASSERT_NE(cc, nullptr);
    INK_INFO* ink = inkBuffers(8);
    // Values 100 + (i mod 3) * 12: neighbours differ by at most 24.
    std::vector<uint8_t> l0(3 * 260), l1(3 * 260);
    for (size_t i = 0; i < l0.size(); ++i) {
        l0[i] = uint8_t(100 + (i / 3 % 3) * 12);
        l1[i] = uint8_t(100 + ((i / 3 + 1) % 3) * 12);
    }
    std::fill(ink->edge, ink->edge + QZVEdgeWordCount(ink), 0xFFFFFFFFu);
    ASSERT_EQ(convert(ink, cc, l0, l1, 256, 0, 2), kQzvOk);
    for (int32_t w = 0; w < 256 / 64; ++w) {
        EXPECT_EQ(ink->edge[w], 0u) << "bitmap word " << w;
    }
    for (int32_t k = 0; k < 8; ++k) {
        for (int32_t p = 0; p < 128; ++p) {
            EXPECT_EQ(ink->ink[k * ink->c1_size + p] & 0xFFFFFF00u, 0u) << k << " " << p;
        }
    }
}

// The edge threshold: a difference of 25 keeps a widened cell flat, 26 makes it per-pixel, in
// each channel. With code 1 both columns of a cell are one input pixel, so only line 0 against
// line 1 counts.
TEST_F(ColourChange, EdgeThreshold25Against26) {
    const ModelGrid grid = hashedGrid(4);
    struct Case {
        int32_t channel, difference;
        uint32_t mark;
    };
    const Case cases[] = {{0, 25, 0}, {0, 26, 1}, {1, 25, 0}, {1, 26, 1}, {2, 25, 0}, {2, 26, 1}};
    for (const Case& c : cases) {
        COLOR_CHANGE_STRUCT* cc = record(4, 1, grid);
        ASSERT_NE(cc, nullptr);
        INK_INFO* ink = inkBuffers(4);
        std::vector<uint8_t> l0(3 * 8, 120), l1(3 * 8, 120);
        l1[size_t(c.channel)] = uint8_t(120 + c.difference); // pixel 0, line 1
        ASSERT_EQ(convert(ink, cc, l0, l1, 8, 0, 2), kQzvOk);
        EXPECT_EQ(ink->edge[0] & 1u, c.mark) << "channel " << c.channel << " +" << c.difference;
        EXPECT_EQ(ink->edge[0] & 0xEu, 0u) << "the other cells stay flat";
    }
}

// Code 0 with offset 1 and width 6: position 0 padded, position 1 the first pixel's single
// column, cells 1 and 2 (positions 2 to 5) converted by the kernel, position 6 the last pixel's
// single column, position 7 padded. Each input pixel has its own node on every axis (exact node
// positions), so a position's amount tells which pixel it shows.
TEST_F(ColourChange, CodeZeroOffsetOneWidthSix) {
    ModelGrid grid(4, [](int32_t i, int32_t k) { return (i >> 10) * 8 + k + 1; }); // first axis
    for (int32_t v = 0; v < 256; ++v) {
        grid.table[v] = (v / 8) * 256; // exactly on node v / 8
    }
    COLOR_CHANGE_STRUCT* cc = record(4, 0, grid);
    ASSERT_NE(cc, nullptr);
    INK_INFO* ink = inkBuffers(4);
    // Pixel i has first channel 8 * (2 i + 1): node 2 i + 1; all differ by 16, so cells are
    // per-pixel.
    std::vector<uint8_t> line(3 * 8, 0);
    for (int32_t i = 0; i < 8; ++i) {
        line[size_t(3 * i)] = uint8_t(8 * (4 * i + 1));
    }
    std::fill(ink->ink, ink->ink + 4 * ink->c1_size, 0xA5A5A5A5u);
    ASSERT_EQ(convert(ink, cc, line, line, 6, 1, 1), kQzvOk);
    // Amount of ink k for pixel i: node 4 i + 1 on the first axis -> (4 i + 1) * 8 + k + 1.
    auto amount = [](int32_t pixel, int32_t k) { return uint32_t((4 * pixel + 1) * 8 + k + 1); };
    for (int32_t k = 0; k < 4; ++k) {
        const uint32_t* w = ink->ink + k * ink->c1_size;
        auto column = [&](int32_t x) {
            const uint32_t word = w[x / 2];
            return x % 2 == 0 ? std::pair(word >> 24, (word >> 8) & 0xFF)
                              : std::pair((word >> 16) & 0xFF, word & 0xFF);
        };
        EXPECT_EQ(column(0), std::pair(0u, 0u)) << "pad";
        EXPECT_EQ(column(7), std::pair(0u, 0u)) << "pad";
        for (int32_t x = 1; x <= 6; ++x) {
            EXPECT_EQ(column(x), std::pair(amount(x - 1, k), amount(x - 1, k))) << "position " << x;
        }
    }
    EXPECT_EQ(ink->edge[0] & 0xFu, 0xFu) << "pads, single columns and per-pixel cells";
}

// Code 2 (three columns per pixel). Offset 1 and width 3: the first pixel fills positions 1, 2
// and 3 through the single-column path and no cell is converted. Offset 0: pixels fill the
// columns 0 0 0 1 1 1 2 2 2 ..., the patterns restarting every 6 cells.
TEST_F(ColourChange, CodeTwoColumns) {
    ModelGrid grid(4, [](int32_t i, int32_t k) { return (i >> 10) * 8 + k + 1; });
    for (int32_t v = 0; v < 256; ++v) {
        grid.table[v] = (v / 8) * 256;
    }
    std::vector<uint8_t> line(3 * 40, 0);
    for (int32_t i = 0; i < 40; ++i) {
        line[size_t(3 * i)] = uint8_t(8 * ((5 * i) % 31 + 1)); // neighbours differ by 40 or more
    }
    // A flat cell (mark clear) holds its amount in bits 7-0.
    auto pixelOf = [&](const INK_INFO* ink, int32_t x) {
        const uint32_t word = ink->ink[x / 2];
        const bool perPixel = (ink->edge[x / 64] >> ((x / 2) % 32)) & 1u;
        const uint32_t top = !perPixel ? word : x % 2 == 0 ? word >> 24 : (word >> 16) & 0xFF;
        const int32_t node = int32_t(top - 1) / 8;
        for (int32_t i = 0; i < 40; ++i) {
            if (line[size_t(3 * i)] / 8 == node) {
                return i;
            }
        }
        return -1;
    };
    {
        COLOR_CHANGE_STRUCT* cc = record(4, 2, grid);
        INK_INFO* ink = inkBuffers(4);
        std::fill(ink->ink, ink->ink + 4 * ink->c1_size, 0u);
        ASSERT_EQ(convert(ink, cc, line, line, 3, 1, 1), kQzvOk);
        for (int32_t x = 1; x <= 3; ++x) {
            EXPECT_EQ(pixelOf(ink, x), 0) << "position " << x;
        }
        EXPECT_EQ(ink->ink[0] >> 24, 0u) << "position 0 padded";
    }
    {
        COLOR_CHANGE_STRUCT* cc = record(4, 2, grid);
        INK_INFO* ink = inkBuffers(4);
        ASSERT_EQ(convert(ink, cc, line, line, 72, 0, 1), kQzvOk);
        for (int32_t x = 0; x < 72; ++x) {
            EXPECT_EQ(pixelOf(ink, x), x / 3) << "position " << x;
        }
    }
}

// Band geometry the conversion code cannot take is refused before anything is written.
TEST_F(ColourChange, RefusedBands) {
    const ModelGrid grid = hashedGrid(4);
    const std::vector<uint8_t> line(3 * 64, 7);
    struct Case {
        const char* what;
        int32_t code, width, offset, lines;
        int32_t rc;
    };
    const Case cases[] = {
        {"width 5 with code 1", 1, 5, 0, 2, kQzvBadBand},
        {"width 4 with code 2", 2, 4, 0, 2, kQzvBadBand},
        {"width 6 with code 1027", 1027, 6, 0, 2, kQzvBadBand},
        {"width 12 with code 2051", 2051, 12, 0, 2, kQzvBadBand},
        {"odd offset with code 1", 1, 4, 1, 2, kQzvBadBand},
        {"offset 4", 0, 4, 4, 2, kQzvBadBand},
        {"three lines", 0, 4, 0, 3, kQzvBadBand},
        {"past the ink buffers", 0, 64, 0, 2, kQzvBadBand},
    };
    for (const Case& c : cases) {
        COLOR_CHANGE_STRUCT* cc = record(4, c.code, grid);
        ASSERT_NE(cc, nullptr);
        INK_INFO* ink = inkBuffers(4, 40);
        std::fill(ink->ink, ink->ink + 4 * ink->c1_size, 0x12345678u);
        const MPS_RAND_STRUCT before = *m_rand;
        EXPECT_EQ(convert(ink, cc, line, line, c.width, c.offset, c.lines), c.rc) << c.what;
        EXPECT_TRUE(std::all_of(ink->ink, ink->ink + 4 * ink->c1_size,
                                [](uint32_t w) { return w == 0x12345678u; }))
            << c.what << ": nothing written";
        EXPECT_EQ(std::memcmp(&before, m_rand, sizeof before), 0) << c.what;
    }
    COLOR_CHANGE_STRUCT* cc = record(4, 0, grid);
    INK_INFO* ink = inkBuffers(4);
    EXPECT_EQ(QZVChangeCmyk(nullptr, cc, nullptr, m_rand, 4, 0, 1), kQzvBadArgument);
    EXPECT_EQ(QZVChangeCmyk(ink, nullptr, nullptr, m_rand, 4, 0, 1), kQzvBadArgument);
    EXPECT_EQ(QZVChangeCmyk(ink, cc, nullptr, nullptr, 4, 0, 1), kQzvBadArgument);
    EXPECT_EQ(QZVChangeCmyk(ink, cc, nullptr, m_rand, 4, 0, 1), kQzvBadBand);
    cc->func.line = nullptr;
    const uint8_t* lines[4] = {line.data(), line.data(), nullptr, nullptr};
    EXPECT_EQ(QZVChangeCmyk(ink, cc, lines, m_rand, 4, 0, 1), kQzvBadArgument);
}

// The selector: input kinds, conversion codes and ink counts it refuses, and the kernels it picks.
TEST_F(ColourChange, Selection) {
    struct Case {
        int32_t kind, code, inks;
        int32_t rc;
    };
    const Case cases[] = {
        {4, 0, 4, kQzvUnsupported},
        {5, 0, 4, kQzvUnsupported},
        {13, 0, 4, kQzvUnsupported},
        {-1, 0, 4, kQzvUnsupported},
        {1, 4, 4, kQzvUnsupported},
        {1, 1028, 4, kQzvUnsupported},
        {1, 0, 9, kQzvBadArgument},
        {1, 0, 2, kQzvBadArgument},
        {1, 0, 3, kQzvBadArgument},
        {1, 0, 11, kQzvBadArgument},
        {0, 0, 1, kQzvOk},
        {1, -1, 10, kQzvOk},
        {2, 2051, 6, kQzvOk},
        {3, 15, 5, kQzvOk},
        {7, 1027, 8, kQzvOk},
        // Ink-direct kinds need no grid layout: 9 inks are accepted, with no LUT built.
        {9, 0, 9, kQzvOk},
        {6, -1, 9, kQzvOk},
        {12, 1, 3, kQzvOk},
        {9, 0, 11, kQzvBadArgument},
        {8, 0, 0, kQzvBadArgument},
    };
    for (const Case& c : cases) {
        SmallLut lut(c.inks);
        const pd::HT_INFO ht = htInfo(c.kind, c.code);
        const QzvColorInfo colours = colourSet(std::min(c.inks, 10));
        int32_t error = -1;
        COLOR_CHANGE_STRUCT* cc = QZVInitCmyk(&ht, &lut.info, nullptr, &colours, 0, c.inks,
                                              colours.codes, m_memory, &error);
        EXPECT_EQ(error, c.rc) << "kind " << c.kind << " code " << c.code << " inks " << c.inks;
        EXPECT_EQ(cc == nullptr, c.rc != kQzvOk);
        if (cc != nullptr && QZVIsInkDirect(c.kind) != 0) {
            EXPECT_EQ(cc->lut.packed, nullptr) << "kind " << c.kind;
        }
    }
    // The kernels and one-pixel functions chosen.
    struct Pick {
        int32_t inks, code;
        QzvLineKernel line;
        QzvOnePixel one;
    };
    const Pick picks[] = {
        {1, 0, qzv_rgb2_cmyk_pre_twice_c1_expand, qzv_rgb2_cmyk_1pix_expand},
        {1, -1, qzv_rgb2_cmyk_pre_twice_c1_reduce, qzv_rgb2_cmyk_1pix_reduce_by_rgb},
        {4, 1, qzv_rgb2_cmyk_pre_twice_c4_expand, qzv_rgb2_cmyk_1pix_expand},
        {4, -1, qzv_rgb2_cmyk_pre_twice_c4_reduce_by_cmyk, qzv_rgb2_cmyk_1pix_reduce_by_cmyk},
        {7, 2051, qzv_rgb2_cmyk_pre_twice_c7_expand, qzv_rgb2_cmyk_1pix_expand},
        {10, -1, qzv_rgb2_cmyk_pre_twice_c10_reduce_by_cmyk, qzv_rgb2_cmyk_1pix_reduce_by_cmyk},
    };
    for (const Pick& p : picks) {
        const ModelGrid g = hashedGrid(p.inks);
        COLOR_CHANGE_STRUCT* cc = record(p.inks, p.code, g);
        ASSERT_NE(cc, nullptr);
        EXPECT_EQ(cc->func.line, p.line) << p.inks << " " << p.code;
        EXPECT_EQ(cc->func.one_pixel, p.one) << p.inks << " " << p.code;
        EXPECT_EQ(cc->conv.code, p.code);
        EXPECT_EQ(cc->clear->clear_ink, -1);
    }
    // Null arguments.
    SmallLut lut(4);
    const pd::HT_INFO ht = htInfo(1, 0);
    const QzvColorInfo colours = colourSet(4);
    int32_t error = -1;
    EXPECT_EQ(
        QZVInitCmyk(nullptr, &lut.info, nullptr, &colours, 0, 4, colours.codes, m_memory, &error),
        nullptr);
    EXPECT_EQ(error, kQzvBadArgument);
    EXPECT_EQ(QZVInitCmyk(&ht, nullptr, nullptr, &colours, 0, 4, colours.codes, m_memory, &error),
              nullptr);
    EXPECT_EQ(error, kQzvBadArgument);
    EXPECT_EQ(QZVInitCmyk(&ht, &lut.info, nullptr, nullptr, 0, 4, colours.codes, m_memory, &error),
              nullptr);
    EXPECT_EQ(QZVInitCmyk(&ht, &lut.info, nullptr, &colours, 0, 4, nullptr, m_memory, &error),
              nullptr);
    EXPECT_EQ(QZVInitCmyk(&ht, &lut.info, nullptr, &colours, 0, 4, colours.codes, nullptr, &error),
              nullptr);
    EXPECT_EQ(error, kQzvBadArgument);
    EXPECT_EQ(
        QZVInitCmyk(&ht, &lut.info, nullptr, &colours, 0, 4, colours.codes, m_memory, nullptr),
        nullptr);
    // Mode 1 (two LUTs) without the second LUT.
    EXPECT_EQ(QZVInitCmyk(&ht, &lut.info, nullptr, &colours, 1, 4, colours.codes, m_memory, &error),
              nullptr);
    EXPECT_EQ(error, kQzvBadArgument);
    // The LUT's refusal passes through.
    lut.info.channels = 5;
    EXPECT_EQ(QZVInitCmyk(&ht, &lut.info, nullptr, &colours, 0, 4, colours.codes, m_memory, &error),
              nullptr);
    EXPECT_EQ(error, kQzvChannelMismatch);
}

// Every selected kernel with its single columns and pads equals the model on flat, ramp, noisy
// and edgy input, for every offset the code admits, with one and two lines.
TEST_F(ColourChange, BandsEqualTheModel) {
    const Input inputs[] = {Input::Flat, Input::Ramp, Input::Noisy, Input::Edges};
    for (const int32_t inks : kInkCounts) {
        const ModelGrid grid = hashedGrid(inks, uint32_t(inks));
        const int32_t channels = inks == 1 ? 1 : 3;
        for (const int32_t code : kCodes) {
            const int32_t unit = qzv_hconv_width_unit(code);
            const ModelTreatment treatment =
                code != -1 ? ModelTreatment::Expand
                           : (inks == 1 ? ModelTreatment::Reduce : ModelTreatment::ReduceByCmyk);
            newJob();
            COLOR_CHANGE_STRUCT* cc = record(inks, code, grid);
            ASSERT_NE(cc, nullptr);
            INK_INFO* ink = inkBuffers(inks, 900);
            for (const Input input : inputs) {
                for (const int32_t offset : {0, 1, 2, 3}) {
                    if (offset % 2 == 1 && code != 0 && code != 2) {
                        continue;
                    }
                    for (const int32_t width :
                         {unit * 48, unit * 48 + (code == -1 ? 1 : unit), 0, unit, 2 * unit}) {
                        for (const int32_t lines : {1, 2}) {
                            const int32_t pixels = inputPixels(code, width);
                            const std::vector<uint8_t> l0 = inputLine(input, pixels, channels, 0);
                            const std::vector<uint8_t> l1 = inputLine(input, pixels, channels, 1);
                            const uint32_t s0 = nextStart();
                            ColourChangeModel model(grid, ModelVariant::PreTwice, treatment, code);
                            const ModelBand want = model.band(l0, l1, lines, width, offset, s0);
                            ASSERT_EQ(convert(ink, cc, l0, l1, width, offset, lines), kQzvOk);
                            expectBand(ink, want,
                                       std::to_string(inks) + " inks, code " +
                                           std::to_string(code) + ", " + inputName(input) +
                                           ", offset " + std::to_string(offset) + ", width " +
                                           std::to_string(width) + ", lines " +
                                           std::to_string(lines));
                        }
                    }
                }
            }
        }
    }
}

// All 42 members of the kernel family, called directly from position 0, equal the model.
TEST_F(ColourChange, EveryFamilyMemberEqualsTheModel) {
    struct Row {
        ModelVariant variant;
        ModelTreatment treatment;
        QzvLineKernel kernels[7];
    };
#define HL_ROW(v, t, V, T)                                                                         \
    Row {                                                                                          \
        ModelVariant::V, ModelTreatment::T, {                                                      \
            qzv_rgb2_cmyk_##v##_c1_##t, qzv_rgb2_cmyk_##v##_c4_##t, qzv_rgb2_cmyk_##v##_c5_##t,    \
                qzv_rgb2_cmyk_##v##_c6_##t, qzv_rgb2_cmyk_##v##_c7_##t,                            \
                qzv_rgb2_cmyk_##v##_c8_##t, qzv_rgb2_cmyk_##v##_c10_##t                            \
        }                                                                                          \
    }
    const Row rows[] = {
        HL_ROW(pre_twice, expand, PreTwice, Expand),
        HL_ROW(pre_twice, reduce, PreTwice, Reduce),
        HL_ROW(pre_twice, reduce_by_cmyk, PreTwice, ReduceByCmyk),
        HL_ROW(pre_post, expand, PrePost, Expand),
        HL_ROW(pre_post, reduce, PrePost, Reduce),
        HL_ROW(pre_post, reduce_by_cmyk, PrePost, ReduceByCmyk),
    };
#undef HL_ROW
    for (const Row& row : rows) {
        for (size_t i = 0; i < std::size(kInkCounts); ++i) {
            const int32_t inks = kInkCounts[i];
            const int32_t channels = inks == 1 ? 1 : 3;
            const ModelGrid grid = hashedGrid(inks, 11);
            const int32_t code = row.treatment == ModelTreatment::Expand ? 1027 : -1;
            newJob();
            COLOR_CHANGE_STRUCT* cc = record(inks, code, grid);
            ASSERT_NE(cc, nullptr);
            INK_INFO* ink = inkBuffers(inks, 300);
            for (const Input input : {Input::Ramp, Input::Noisy, Input::Edges}) {
                const int32_t width = 256;
                const std::vector<uint8_t> l0 = inputLine(input, 2 * width + 4, channels, 0);
                const std::vector<uint8_t> l1 = inputLine(input, 2 * width + 4, channels, 1);
                const uint32_t s0 = 0x9E3779B9u;
                ColourChangeModel model(grid, row.variant, row.treatment, code);
                const ModelBand want = model.band(l0, l1, 2, width, 0, s0);
                const uint8_t* cursors[2] = {l0.data(), l1.data()};
                uint32_t s = 17u * s0 - 1u;
                row.kernels[i](ink, &s, cursors, &cc->conv, &cc->lut, 0, width);
                expectBand(ink, want, std::to_string(inks) + " inks, " + inputName(input));
                // The state comes back advanced once per cell; the cursors past the input read.
                uint32_t after = 17u * s0 - 1u;
                for (int32_t c = 0; c < width / 2; ++c) {
                    after = 17u * after - 1u;
                }
                EXPECT_EQ(s, after);
                const ptrdiff_t read = row.treatment == ModelTreatment::Expand
                                           ? ptrdiff_t(width) * 3 / 4 * channels
                                           : ptrdiff_t(2 * width) * channels;
                EXPECT_EQ(cursors[0] - l0.data(), read);
                EXPECT_EQ(cursors[1] - l1.data(), read);
            }
        }
    }
}

// The first flat cell of a band is never blended; a flat cell after a flat cell is blended when
// its first pixel stays within 8, 8 and 20 of the previous one's. On exact nodes every look-up
// gives the node's amount: 50 for the first cell's node, 100 for the second's, so the second
// cell shows 100 unblended and 75 blended.
TEST_F(ColourChange, BlendWithThePreviousFlatCell) {
    ModelGrid grid(4, [](int32_t i, int32_t) { return i == 0 ? 50 : 100; });
    for (int32_t v = 0; v < 256; ++v) {
        grid.table[v] = v < 4 ? 0 : 256;
    }
    struct Case {
        int32_t second[3]; // the second cell's pixels (the first cell is (0, 0, 0))
        bool blended;
    };
    const Case cases[] = {
        {{8, 8, 20}, true},  {{9, 8, 20}, false}, {{8, 9, 20}, false},
        {{8, 8, 21}, false}, {{4, 4, 4}, true},   {{20, 4, 4}, false},
    };
    for (const Case& c : cases) {
        COLOR_CHANGE_STRUCT* cc = record(4, 0, grid);
        INK_INFO* ink = inkBuffers(4);
        std::vector<uint8_t> line(3 * 4, 0);
        for (int32_t p = 2; p < 4; ++p) {
            for (int32_t ch = 0; ch < 3; ++ch) {
                line[size_t(3 * p + ch)] = uint8_t(c.second[ch]);
            }
        }
        ASSERT_EQ(convert(ink, cc, line, line, 4, 0, 1), kQzvOk);
        EXPECT_EQ(ink->ink[0], 50u) << "first cell never blended";
        const uint32_t second = ink->ink[1];
        if (c.blended) {
            EXPECT_EQ(second, 75u) << "(100 + 50 + 0 or 1) / 2";
        } else {
            EXPECT_EQ(second, 100u);
        }
        EXPECT_EQ(ink->edge[0] & 3u, 0u);
    }
}

// A position-table entry exactly on a node selects that node in every cell, whatever the offset.
TEST_F(ColourChange, ExactNodeIgnoresTheOffset) {
    ModelGrid grid(1, [](int32_t i, int32_t) { return i % 1057 == 0 ? i / 1057 * 8 : 255; });
    for (int32_t v = 0; v < 256; ++v) {
        grid.table[v] = (v / 8) * 256;
    }
    COLOR_CHANGE_STRUCT* cc = record(1, 0, grid);
    INK_INFO* ink = inkBuffers(1);
    std::vector<uint8_t> line(130);
    for (size_t i = 0; i < line.size(); ++i) {
        line[i] =
            uint8_t((i / 3) * 40 % 256); // steps of 40 every third pixel: flat and per-pixel cells
    }
    for (int32_t band = 0; band < 3; ++band) {
        ASSERT_EQ(convert(ink, cc, line, line, 128, 0, 1), kQzvOk);
        for (int32_t x = 0; x < 128; ++x) {
            const uint32_t word = ink->ink[x / 2];
            const bool perPixel = (ink->edge[x / 64] >> ((x / 2) % 32)) & 1u;
            const uint32_t amount =
                perPixel ? (x % 2 == 0 ? word >> 24 : (word >> 16) & 0xFF) : word;
            EXPECT_EQ(amount, uint32_t(line[size_t(x)] / 8 * 8)) << "band " << band << " x " << x;
        }
    }
}

// Halving: one ink keeps the smaller value of each input pair; several inks average the two
// looked-up amounts of a per-pixel half, rounding down.
TEST_F(ColourChange, Halving) {
    {
        ModelGrid grid(1, [](int32_t i, int32_t) { return i / 1057; });
        for (int32_t v = 0; v < 256; ++v) {
            grid.table[v] = (v / 8) * 256;
        }
        COLOR_CHANGE_STRUCT* cc = record(1, -1, grid);
        INK_INFO* ink = inkBuffers(1);
        // Pairs (16, 200), (240, 80): smaller 16 (node 2) and 80 (node 10).
        const std::vector<uint8_t> l0 = {16, 200, 240, 80, 0, 0, 0, 0};
        ASSERT_EQ(convert(ink, cc, l0, l0, 2, 0, 1), kQzvOk);
        EXPECT_EQ(ink->ink[0], 0x020A020Au);
    }
    {
        // Ink k of node (r, ., .) is 3 r + k. Left half per-pixel: nodes 1 and 5 on line 0,
        // 1 and 2 on line 1: ink 0 (3 + 15) / 2 = 9 and floor((3 + 6) / 2) = 4, ink 1 10 and
        // floor((4 + 7) / 2) = 5. Right half flat on node 1: 3 + k on both lines.
        ModelGrid grid(4, [](int32_t i, int32_t k) { return (i >> 10) * 3 + k; });
        for (int32_t v = 0; v < 256; ++v) {
            grid.table[v] = (v / 8) * 256;
        }
        COLOR_CHANGE_STRUCT* cc = record(4, -1, grid);
        INK_INFO* ink = inkBuffers(4);
        std::vector<uint8_t> l0(3 * 8, 8), l1(3 * 8, 8);
        l0[3] = 40; // line 0: nodes 1, 5 (a difference of 32)
        l1[3] = 16; // line 1: nodes 1, 2
        ASSERT_EQ(convert(ink, cc, l0, l1, 2, 0, 2), kQzvOk);
        EXPECT_EQ(ink->ink[0], 0x09030403u);
        EXPECT_EQ(ink->ink[1 * ink->c1_size], 0x0A040504u);
        EXPECT_EQ(ink->edge[0] & 1u, 1u) << "halving marks every cell";
    }
}

// A band of one line converts as if line 1 were a copy of line 0. With read nibble 1 (code 1)
// every cell is then flat, even on noisy input; with read nibble 2 (code 0) only the difference
// of the two columns makes a cell per-pixel.
TEST_F(ColourChange, OneLineIsLineZeroTwice) {
    const ModelGrid grid = hashedGrid(6);
    for (const int32_t code : {0, 1, 1027, -1}) {
        const std::vector<uint8_t> l0 = inputLine(Input::Noisy, 2 * 96 + 4, 3, 0);
        const std::vector<uint8_t> other = inputLine(Input::Ramp, 2 * 96 + 4, 3, 1);
        std::vector<uint32_t> results[2];
        for (int32_t lines = 1; lines <= 2; ++lines) {
            COLOR_CHANGE_STRUCT* cc = record(6, code, grid);
            INK_INFO* ink = inkBuffers(6);
            QZVSetRandSeed(m_rand);
            ASSERT_EQ(convert(ink, cc, l0, lines == 1 ? other : l0, 96, 0, lines), kQzvOk);
            results[lines - 1].assign(ink->ink, ink->ink + 6 * ink->c1_size);
            if (lines == 1 && (code == 0 || code == 1)) {
                for (int32_t x = 0; x < 96; x += 2) {
                    const uint32_t mark = (ink->edge[x / 64] >> ((x / 2) % 32)) & 1u;
                    const int32_t a = code == 1 ? x / 2 : x, b = code == 1 ? x / 2 : x + 1;
                    bool differ = false;
                    for (int32_t c = 0; c < 3; ++c) {
                        differ |= std::abs(l0[size_t(3 * a + c)] - l0[size_t(3 * b + c)]) > 25;
                    }
                    EXPECT_EQ(mark, differ ? 1u : 0u) << "code " << code << " position " << x;
                }
            }
        }
        EXPECT_EQ(results[0], results[1]) << code;
    }
}

// Clear ink: one LUT with value 0 changes nothing, value 1 empties the line; two LUTs zero the
// pixels of the LUT whose value is 1 (tag byte 85 marks a pixel of LUT 1), both zero everything.
TEST_F(ColourChange, ClearInk) {
    struct Case {
        int32_t mode, value1, value2;
        uint32_t expect[4]; // 1: the word of that pair stays, 0: zeroed
    };
    const Case cases[] = {
        {0, 0, 0, {1, 1, 1, 1}}, {0, 1, 0, {0, 0, 0, 0}}, {1, 0, 0, {1, 1, 1, 1}},
        {1, 1, 1, {0, 0, 0, 0}}, {1, 0, 1, {1, 0, 1, 0}}, {1, 1, 0, {0, 1, 0, 1}},
    };
    const ModelGrid grid(5, [](int32_t, int32_t k) { return 30 + k; });
    // Tags of input pixels 0..7 (code 0: two pixels a pair, the pair's first pixel counts).
    const std::vector<uint8_t> tag = {85, 0, 1, 85, 85, 85, 7, 9};
    for (const Case& c : cases) {
        SmallLut lut1(5, c.value1), lut2(5, c.value2);
        const pd::HT_INFO ht = htInfo(1, 0);
        const QzvColorInfo colours = colourSet(5, 3);
        int32_t error = -1;
        COLOR_CHANGE_STRUCT* cc = QZVInitCmyk(&ht, &lut1.info, &lut2.info, &colours, c.mode, 5,
                                              colours.codes, m_memory, &error);
        ASSERT_EQ(error, kQzvOk);
        grid.install(cc->lut);
        EXPECT_EQ(cc->clear->clear_ink, 3);
        INK_INFO* ink = inkBuffers(5);
        const std::vector<uint8_t> line(3 * 8, 60);
        ASSERT_EQ(convert(ink, cc, line, line, 8, 0, 1, tag.data()), kQzvOk);
        for (int32_t p = 0; p < 4; ++p) {
            EXPECT_EQ(ink->ink[3 * ink->c1_size + p], c.expect[p] ? 33u : 0u)
                << "mode " << c.mode << " values " << c.value1 << "," << c.value2 << " pair " << p;
            EXPECT_EQ(ink->ink[2 * ink->c1_size + p], 32u) << "other inks untouched";
        }
        if (c.mode == 1) {
            EXPECT_EQ(convert(ink, cc, line, line, 8, 0, 1, nullptr), kQzvBadBand)
                << "two LUTs need the tag lines";
        }
    }
    EXPECT_EQ(QZVClearOnOff(nullptr, nullptr, nullptr, 0, 0, nullptr), kQzvBadArgument);
}

} // namespace
} // namespace hl::genE::test
