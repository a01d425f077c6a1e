// PackBits coding of raster rows: the engine's coder against hand-made vectors, and the decoder
// against the coder.
#include "microweave/MwPackBits.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>

namespace hl::mw {
namespace {

std::vector<uint8_t> pack(const std::vector<uint8_t>& in, int8_t mode = -3) {
    std::vector<uint8_t> out(MW_CompressRoom(in.size(), mode), 0xEE);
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

// The coder's blocks one byte at a time, as the format describes them: a run of at least k0
// bytes is a repeat; a literal takes the bytes before the next such run (with a positive mode
// its first k0 bytes whatever they are), at most 127, a run cut at that limit opening the next
// block.
std::vector<uint8_t> packByteByByte(const std::vector<uint8_t>& src, int8_t mode) {
    const uint32_t n = uint32_t(src.size());
    const uint32_t k0 = std::clamp<uint32_t>(uint32_t(std::abs(int32_t(mode))), 2, 128);
    auto runAt = [&](uint32_t pos) {
        uint32_t k = 1;
        while (k < 128 && pos + k < n && src[pos + k] == src[pos]) {
            ++k;
        }
        return k;
    };
    std::vector<uint8_t> out;
    auto literal = [&](uint32_t from, uint32_t count) {
        out.push_back(uint8_t(count - 1));
        out.insert(out.end(), src.begin() + from, src.begin() + from + count);
    };
    uint32_t pos = 0;
    uint32_t pending = 0;
    while (pos < n) {
        if (n - pos < k0) {
            literal(pos, n - pos);
            break;
        }
        const uint32_t run = pending != 0 ? pending : runAt(pos);
        pending = 0;
        if (run >= k0) {
            out.push_back(uint8_t(1 - int32_t(run)));
            out.push_back(src[pos]);
            pos += run;
            continue;
        }
        uint32_t length = std::min<uint32_t>(mode > 0 ? k0 : run, 127);
        while (pos + length < n) {
            const uint32_t next = runAt(pos + length);
            if (next >= k0) {
                pending = next;
                break;
            }
            if (length + next > 127) {
                pending = length + next - 127;
                length = 127;
                break;
            }
            length += next;
        }
        literal(pos, length);
        pos += length;
    }
    return out;
}

// Rows of mostly unequal neighbours (long literals, as halftoned rows are) with pairs and runs
// here and there, and rows of long runs (blank stretches) between literal stretches of every
// length, as masked chart rows are, in every mode: the coder gives the blocks of the
// byte-by-byte coding.
TEST(MwPackBits, CodesLikeTheByteByByteCoding) {
    std::mt19937 rng(11);
    for (int round = 0; round < 600; ++round) {
        std::vector<uint8_t> in(rng() % 800);
        if (round % 2 == 0) {
            const uint32_t repeatOneIn = 4 + uint32_t(round % 5) * 20;
            for (size_t i = 0; i < in.size(); ++i) {
                in[i] = (i > 0 && rng() % repeatOneIn == 0) ? in[i - 1] : uint8_t(rng());
            }
        } else {
            // Stretches: a run of 1 to 300 bytes (mostly 0), then 1 to 150 bytes of two values.
            for (size_t i = 0; i < in.size();) {
                const uint8_t value = rng() % 4 == 0 ? uint8_t(rng()) : 0;
                for (size_t k = 1 + rng() % 300; k > 0 && i < in.size(); --k) {
                    in[i++] = value;
                }
                for (size_t k = 1 + rng() % 150; k > 0 && i < in.size(); --k) {
                    in[i++] = uint8_t(0x40 * (rng() % 2));
                }
            }
        }
        for (int8_t mode : {int8_t(-3), int8_t(3), int8_t(-2), int8_t(2), int8_t(-4), int8_t(4),
                            int8_t(5), int8_t(-128), int8_t(127)}) {
            EXPECT_EQ(pack(in, mode), packByteByByte(in, mode))
                << "round " << round << " mode " << int(mode);
        }
    }
}

// The room the coder is given holds its worst rows: all literals, and with repeats of two a lone
// byte before each pair (four bytes for three).
TEST(MwPackBits, WorstRowsFitTheRoom) {
    std::vector<uint8_t> lone(500);
    for (size_t i = 0; i < lone.size(); ++i) {
        lone[i] = i % 3 == 0 ? uint8_t(i) : uint8_t(0xA5);
    }
    std::vector<uint8_t> literal(500);
    for (size_t i = 0; i < literal.size(); ++i) {
        literal[i] = uint8_t(i * 7 + 1);
    }
    for (int8_t mode : {int8_t(-2), int8_t(2), int8_t(-1), int8_t(0), int8_t(-3), int8_t(3)}) {
        for (const auto* row : {&lone, &literal}) {
            const size_t coded = packByteByByte(*row, mode).size();
            EXPECT_LE(coded, MW_CompressRoom(row->size(), mode)) << int(mode);
            EXPECT_EQ(pack(*row, mode).size(), coded) << int(mode);
        }
    }
    EXPECT_GT(packByteByByte(lone, -2).size(), lone.size() + lone.size() / 127 + 2)
        << "repeats of two do need the larger room";
}

// The printer's runs reach 129 bytes (control 0x80), as the band generator of the direct raster
// road codes them; the microweave coder itself stops at 128.
TEST(MwPackBits, DecoderReadsRunsOfUpTo129) {
    using Bytes = std::vector<uint8_t>;
    struct Case {
        const char* name;
        Bytes coded;
        Bytes plain;
    } cases[] = {
        {"run of 129", {0x80, 7}, Bytes(129, 7)},
        {"129 and a literal", {0x80, 0, 0x00, 5}, [] {
             Bytes b(129, 0);
             b.push_back(5);
             return b;
         }()},
        {"two runs of 129", {0x80, 1, 0x80, 2}, [] {
             Bytes b(129, 1);
             b.insert(b.end(), 129, 2);
             return b;
         }()},
        {"run of 128", {0x81, 3}, Bytes(128, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes back;
        EXPECT_EQ(UnpackBits(c.coded, c.plain.size(), back), std::optional<size_t>(c.coded.size()));
        EXPECT_EQ(back, c.plain);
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
    EXPECT_FALSE(UnpackBits(std::vector<uint8_t>{0x80, 1}, 1, out));    // a run of 129 too long
    EXPECT_FALSE(UnpackBits(std::vector<uint8_t>{0x05, 1, 2}, 6, out)); // literal cut off
    EXPECT_FALSE(UnpackBits(std::vector<uint8_t>{0xFD, 1}, 2, out));    // run beyond the row
    EXPECT_FALSE(UnpackBits(std::vector<uint8_t>{}, 1, out));           // nothing to decode
    EXPECT_EQ(UnpackBits(std::vector<uint8_t>{}, 0, out), std::optional<size_t>(0));
}

} // namespace
} // namespace hl::mw
