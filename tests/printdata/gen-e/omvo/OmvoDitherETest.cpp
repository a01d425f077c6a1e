#include "gen-e/omvo/OmvoDitherE.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace hl::genE::test {
namespace {

// A matrix of one value everywhere (row-pair layout plus the two guard words).
struct FlatMatrix {
    std::vector<uint32_t> words;
    DITHER_MATRIX_INFO_STRUCT_TAG info{};
    FlatMatrix(int32_t w, int32_t h, uint32_t value) : words(size_t(w * h + 2), value) {
        info.thresholds = words.data();
        info.width = w;
        info.height = h;
        info.shift_v = 2;
    }
};

// Level rows for the matrix value 100: level L gives code L (2 bits) or a dot for any L > 0
// (1 bit), since the pixel's code is the largest whose cumulative amount lies above 100.
std::vector<std::array<uint32_t, 6>> codeTable() {
    std::vector<std::array<uint32_t, 6>> t(kOmvoGrayLevels);
    t[1] = {200, 0, 0};
    t[2] = {200, 200, 0};
    t[3] = {200, 200, 200};
    return t;
}
const OmvoLevelRow* rows(const std::vector<std::array<uint32_t, 6>>& t) {
    return reinterpret_cast<const OmvoLevelRow*>(t.data());
}
uint32_t grayPair(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br) {
    return tl << 24 | tr << 16 | bl << 8 | br;
}

TEST(OmvoDitherE, PhaseThreeCountFiveKeepsTheFirstSixBitsAndStoresTwoBytes) {
    // Pairs 1..3 hold positions 2..7. The first-byte kernel dithers pair (2, 3) and keeps the top
    // 6 bits (positions 0..2) of the bytes already there (0xFF); end 8 is even, 2 bytes a line.
    // Line 0: 3 3 3 2 | 3 3 0 1 = FE F1; line 1: 3 3 3 0 | 2 1 1 2 = FC 96; byte 2 untouched.
    FlatMatrix m(4, 2, 100);
    const auto t = codeTable();
    const uint32_t input[4] = {0, grayPair(1, 2, 3, 0), grayPair(3, 3, 2, 1),
                               grayPair(0, 1, 1, 2)};
    std::array<uint8_t, 3> l0{0xFF, 0xFF, 0xFF}, l1{0xFF, 0xFF, 0xFF};
    uint8_t* out[2] = {l0.data(), l1.data()};
    omvo_halftone_dt_2bit(out, rows(t), input, &m.info, 0, 5, 3, 0, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(l0, (std::array<uint8_t, 3>{0xFE, 0xF1, 0xFF}));
    EXPECT_EQ(l1, (std::array<uint8_t, 3>{0xFC, 0x96, 0xFF}));
}

TEST(OmvoDitherE, PhaseZeroCountThirtyThreeFlushesAWordAndOneByte) {
    // 16 pairs fill positions 0..31 (4 bytes); the 17th pair has only position 32 inside, so
    // position 33 is cleared and 1 byte is stored; byte 5 keeps its old value.
    FlatMatrix m(8, 2, 100);
    const auto t = codeTable();
    std::vector<uint32_t> input(17, grayPair(1, 1, 1, 1));
    std::array<uint8_t, 6> l0{}, l1{};
    l0.fill(0x55);
    l1.fill(0x55);
    uint8_t* out[2] = {l0.data(), l1.data()};
    omvo_halftone_dt_1bit(out, rows(t), input.data(), &m.info, 0, 33, 0, 0, nullptr, nullptr,
                          nullptr, 0);
    const std::array<uint8_t, 6> want{0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x55};
    EXPECT_EQ(l0, want);
    EXPECT_EQ(l1, want);
}

TEST(OmvoDitherE, OneLineKeepsLineZero) {
    // Both lines on one buffer: line 0's codes 1 2 3 0 remain (01 10 11 00 = 0x6C).
    FlatMatrix m(4, 2, 100);
    const auto t = codeTable();
    const uint32_t input[2] = {grayPair(1, 2, 3, 3), grayPair(3, 0, 1, 1)};
    uint8_t line[1] = {0};
    uint8_t* out[2] = {line, line};
    omvo_halftone_dt_2bit(out, rows(t), input, &m.info, 0, 4, 0, 0, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(line[0], 0x6C);
}

TEST(OmvoDitherE, InkDirectLevelsGoThroughTheCorrection) {
    // Identity correction (j x 256): amount 0x0180 is level 384 = 256 + 128 x 256 / 256;
    // 0xFF80 has hi 255 and takes entry 255 alone (65280).
    std::array<int32_t, 256> e{};
    for (int32_t j = 0; j < 256; ++j) {
        e[size_t(j)] = j * 256;
    }
    EXPECT_EQ(omvo_direct_level(e.data(), 0x0180), 384);
    EXPECT_EQ(omvo_direct_level(e.data(), 0xFF80), 65280);
    EXPECT_EQ(omvo_direct_level(e.data(), 0xFFFF), 65280);
    // A table that rises past the last row stays on it.
    e[255] = 70000;
    EXPECT_EQ(omvo_direct_level(e.data(), 0xFF00), kOmvoDirectLevels - 1);
}

TEST(OmvoDitherE, MatrixWalk) {
    // 16 x 8 matrix (128 words): vertical shift 2 moves on to the next row pair at the width's
    // crossing, shift 4 a further 2 x 16; the last cell wraps to the start.
    struct Case {
        int32_t s, vs, next;
    };
    for (const Case c : {Case{0, 2, 4}, Case{28, 2, 32}, Case{28, 4, 64}, Case{30, 4, 66},
                         Case{124, 2, 0}, Case{124, 4, 32}}) {
        EXPECT_EQ(omvo_dither_next(c.s, 16, 128, c.vs), c.next) << c.s << " " << c.vs;
    }
    DITHER_MATRIX_INFO_STRUCT_TAG m{};
    m.width = 16;
    m.height = 8;
    m.shift_h = 2;
    m.shift_v = 4;
    // x 20, y 3: row (3 + 1 x 4) mod 8 = 7, made even 6; column (20 + 0 x 2) mod 16 = 4.
    EXPECT_EQ(omvo_dither_start_index(m, 20, 3), 6 * 16 + 4 * 2);
    // x 5, y 9: row (9 + 0) mod 8 = 1 -> 0; column (5 + 1 x 2) mod 16 = 7.
    EXPECT_EQ(omvo_dither_start_index(m, 5, 9), 14);
}

} // namespace
} // namespace hl::genE::test
