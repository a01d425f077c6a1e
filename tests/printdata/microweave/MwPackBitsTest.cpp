// PackBits coding of raster rows: the engine's coder against hand-made vectors, and the decoder
// against the coder.
#include "microweave/MwPackBits.h"

#include <gtest/gtest.h>
#include <random>

namespace hl::mw {
namespace {

std::vector<uint8_t> pack(const std::vector<uint8_t>& in, int8_t mode = -3) {
    std::vector<uint8_t> out(in.size() + in.size() / 127 + 2, 0xEE);
    const uint32_t n = MW_Compress(in.data(), out.data(), uint32_t(in.size()), true, mode);
    EXPECT_EQ(n, MW_Compress(in.data(), nullptr, uint32_t(in.size()), false, mode));
    out.resize(n);
    return out;
}

TEST(MwPackBits, CodesTheHandMadeVectors) {
    struct Case {
        std::vector<uint8_t> in, out;
    } cases[] = {
        {{0, 0, 0, 0, 5}, {0xFD, 0, 0x00, 5}},    // a repeat of four, then one literal byte
        {{1, 2}, {0x01, 1, 2}},                   // fewer than three left: one literal block
        {{7, 7, 7}, {0xFE, 7}},                   // a run of exactly three repeats
        {{7, 7, 1, 2, 3}, {0x04, 7, 7, 1, 2, 3}}, // a run of two stays literal
        {{}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pack(c.in), c.out);
    }
    std::vector<uint8_t> x200(200, 0x5A);
    EXPECT_EQ(pack(x200), (std::vector<uint8_t>{0x81, 0x5A, 0xB9, 0x5A})); // 128 + 72
}

TEST(MwPackBits, LongLiteralsSplitAt127AndNeverUseControl80) {
    std::vector<uint8_t> in(300);
    for (size_t i = 0; i < in.size(); ++i) {
        in[i] = uint8_t(i * 7 + 1); // no two neighbours equal
    }
    const auto out = pack(in);
    size_t at = 0;
    while (at < out.size()) {
        ASSERT_NE(out[at], 0x80);
        ASSERT_LE(out[at], 0x7E) << "literal longer than 127 at " << at;
        at += out[at] + 2u;
    }
    EXPECT_EQ(at, out.size());
}

TEST(MwPackBits, ModeSignDecidesHowALiteralStarts) {
    // Negative: a literal starts with the run at hand; positive: with three bytes at once,
    // which here swallows the start of the following run.
    EXPECT_EQ(pack({4, 4, 9, 9, 9}, -3), (std::vector<uint8_t>{0x01, 4, 4, 0xFE, 9}));
    EXPECT_EQ(pack({4, 4, 9, 9, 9}, 3), (std::vector<uint8_t>{0x04, 4, 4, 9, 9, 9}));
}

// A run of n equal bytes after another byte: that byte alone, then a repeat block of the whole run
// up to 128 bytes, whatever the run's length in words.
TEST(MwPackBits, RunsOfEveryLengthBecomeRepeatBlocks) {
    for (uint32_t n = 3; n <= 300; ++n) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> in(n + 2, 0x55);
        in.front() = 1;
        in.back() = 2;
        const auto coded = pack(in);
        ASSERT_GE(coded.size(), 4u);
        EXPECT_EQ(coded[0], 0); // the first byte alone
        EXPECT_EQ(coded[2], uint8_t(1 - int32_t(std::min(n, 128u))));
        EXPECT_EQ(coded[3], 0x55);
    }
}

TEST(MwPackBits, DecoderUndoesTheCoderAndRefusesBrokenInput) {
    std::mt19937 rng(7);
    for (int round = 0; round < 400; ++round) {
        // Short runs, and (every other round) runs of dozens to hundreds of bytes.
        const uint32_t change = round % 2 == 0 ? 3 : 40;
        std::vector<uint8_t> in(rng() % 700);
        for (size_t i = 0; i < in.size(); ++i) {
            in[i] = (rng() % change == 0) ? uint8_t(rng()) : (i > 0 ? in[i - 1] : 0);
        }
        for (int8_t mode : {int8_t(-3), int8_t(3), int8_t(-2), int8_t(-128)}) {
            const auto coded = pack(in, mode);
            std::vector<uint8_t> back;
            auto used = UnpackBits(coded, in.size(), back);
            ASSERT_TRUE(used);
            EXPECT_EQ(*used, coded.size());
            EXPECT_EQ(back, in);
        }
    }
    std::vector<uint8_t> out;
    EXPECT_FALSE(UnpackBits(std::vector<uint8_t>{0x80, 1}, 1, out));    // control 0x80
    EXPECT_FALSE(UnpackBits(std::vector<uint8_t>{0x05, 1, 2}, 6, out)); // literal cut off
    EXPECT_FALSE(UnpackBits(std::vector<uint8_t>{0xFD, 1}, 2, out));    // run beyond the row
    EXPECT_FALSE(UnpackBits(std::vector<uint8_t>{}, 1, out));           // nothing to decode
    EXPECT_EQ(UnpackBits(std::vector<uint8_t>{}, 0, out), std::optional<size_t>(0));
}

} // namespace
} // namespace hl::mw
