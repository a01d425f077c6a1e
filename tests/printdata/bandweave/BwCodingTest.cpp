#include "BwTestSupport.h"
#include "bandweave/BandWeave.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace hl::bw {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Code(const Bytes& in) {
    Bytes out(2 * in.size());
    out.resize(RunLengthCode(in.data(), in.size(), out.data()));
    return out;
}

TEST(BwRunLength, Vectors) {
    // 200 equal bytes: a block of 129 (0x80) and one of 71 (1 - 71 = 0xBA).
    EXPECT_EQ(Code(Bytes(200, 0x42)), (Bytes{0x80, 0x42, 0xBA, 0x42}));
    EXPECT_EQ(Code(Bytes(129, 7)), (Bytes{0x80, 7}));
    EXPECT_EQ(Code(Bytes(130, 7)), (Bytes{0x80, 7, 0x00, 7}));
    EXPECT_EQ(Code(Bytes{1, 2, 3}), (Bytes{2, 1, 2, 3}));
    // A literal run ends before a byte that equals its successor.
    EXPECT_EQ(Code(Bytes{1, 2, 2, 2, 3}), (Bytes{0, 1, 0xFE, 2, 0, 3}));
    Bytes literal(300);
    for (size_t i = 0; i < literal.size(); ++i) {
        literal[i] = uint8_t(i * 7 + 1);
    }
    const Bytes coded = Code(literal);
    ASSERT_EQ(coded.size(), 300u + 3);
    EXPECT_EQ(coded[0], 0x7F);
    EXPECT_EQ(coded[129], 0x7F);
    EXPECT_EQ(coded[258], 300 - 256 - 1);
}

TEST(BwRunLength, RoundTrip) {
    uint32_t seed = 1;
    for (int round = 0; round < 200; ++round) {
        Bytes in(size_t(seed % 700));
        for (auto& b : in) {
            seed = seed * 1103515245u + 12345u;
            b = uint8_t((seed >> 16) % 3 == 0 ? 0 : (seed >> 24) % 4);
        }
        const Bytes coded = Code(in);
        Bytes back;
        size_t used = 0;
        if (in.empty()) {
            EXPECT_TRUE(coded.empty());
            continue;
        }
        ASSERT_TRUE(test::DecodeRun(coded.data(), coded.size(), used, in.size(), back));
        EXPECT_EQ(back, in);
        EXPECT_EQ(used, coded.size());
        EXPECT_LE(coded.size(), 2 * in.size());
    }
}

// The coding walks the edges of 64-bit words of pair bits and copies short literals as fixed
// moves: every run and literal boundary at every offset from a word edge, in bands of every
// length around one and two words and the block limits, codes as the plain byte-by-byte
// definition does.
Bytes CodeByteByByte(const Bytes& in) {
    Bytes out;
    const size_t n = in.size();
    for (size_t i = 0; i < n;) {
        size_t c = 1;
        while (i + c < n && in[i + c] == in[i]) {
            ++c;
        }
        if (c >= 2) {
            for (; c > 128; c -= 129, i += 129) {
                out.insert(out.end(), {0x80, in[i]});
            }
            if (c > 0) {
                out.insert(out.end(), {uint8_t(1 - int32_t(c)), in[i]});
                i += c;
            }
            continue;
        }
        size_t end = i + 1;
        while (end < n && !(end + 1 < n && in[end] == in[end + 1])) {
            ++end;
        }
        for (; i < end;) {
            const size_t block = std::min<size_t>(128, end - i);
            out.push_back(uint8_t(block - 1));
            out.insert(out.end(), in.begin() + ptrdiff_t(i), in.begin() + ptrdiff_t(i + block));
            i += block;
        }
    }
    return out;
}

TEST(BwRunLength, WordWalkMatchesByteWalk) {
    struct Shape {
        const char* name;
        uint8_t (*byte)(size_t at, size_t mark);
    };
    // `mark` moves a boundary over every offset; the others make long runs and literals.
    using B = uint8_t;
    const Shape shapes[] = {
        {"one pair at mark",
         [](size_t at, size_t mark) { return B(at == mark || at == mark + 1 ? 9 : at * 3 + 1); }},
        {"repeat ends at mark",
         [](size_t at, size_t mark) { return B(at < mark ? 0 : at * 5 + 2); }},
        {"repeat starts at mark",
         [](size_t at, size_t mark) { return B(at >= mark ? 0xFF : at * 7 + 3); }},
        {"one odd byte in a repeat", [](size_t at, size_t mark) { return B(at == mark ? 1 : 0); }},
        {"two repeats meet at mark",
         [](size_t at, size_t mark) { return B(at < mark ? 0x55 : 0xAA); }},
        {"byte pattern repeats at mark",
         [](size_t at, size_t mark) { return B(at < mark ? at : at - mark); }},
        {"high bytes differing by one",
         [](size_t at, size_t mark) { return B(at == mark + 1 ? 0x80 : 0x80 + (at & 1)); }},
        {"borrow across bytes",
         [](size_t at, size_t mark) {
             return B(at == mark ? 0x01 : at == mark + 1 ? 0x00 : (at & 1) ? 0x01 : 0x02);
         }},
    };
    for (const Shape& shape : shapes) {
        for (const size_t n : {1, 2, 7, 8, 9, 16, 17, 31, 33, 63, 64, 65, 66, 97, 127, 128, 129,
                               130, 131, 193, 300}) {
            for (size_t mark = 0; mark <= n + 1; ++mark) {
                Bytes in(n);
                for (size_t at = 0; at < n; ++at) {
                    in[at] = shape.byte(at, mark);
                }
                ASSERT_EQ(Code(in), CodeByteByByte(in))
                    << shape.name << ", " << n << " bytes, mark " << mark;
            }
        }
    }
}

// Bands of mixed blocks as halftoned bands have them: repeats and literals of every length from
// 1 to 300 (across word edges, past the 32-byte short copies and the 128- and 129-byte block
// limits), at every band length up to three words past the last block.
TEST(BwRunLength, MixedBandsMatchByteWalk) {
    uint32_t seed = 7;
    auto next = [&seed](uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    for (int round = 0; round < 400; ++round) {
        // Mostly short blocks; one in eight long.
        const uint32_t longest = round % 8 == 0 ? 300 : 40;
        Bytes in;
        uint8_t last = 0;
        while (in.size() < 3000) {
            const size_t length = 1 + next(longest);
            if (next(2) == 0) {
                const uint8_t byte = uint8_t(next(3) == 0 ? 0 : next(256));
                in.insert(in.end(), length, byte);
            } else {
                for (size_t k = 0; k < length; ++k) {
                    uint8_t b = uint8_t(next(256));
                    if (b == last) {
                        b = uint8_t(b + 1);
                    }
                    in.push_back(b);
                    last = b;
                }
            }
            last = in.back();
        }
        in.resize(1 + next(uint32_t(in.size())));
        ASSERT_EQ(Code(in), CodeByteByByte(in)) << "round " << round << ", " << in.size() << " bytes";
    }
}

TEST(BwRunLength, BandCoding) {
    const Bytes head = {0x1B, 0x69, 0x02, 0x00, 0x01, 0x03, 0x00, 0x01, 0x00};
    Bytes dst;
    // All zero: nothing to send.
    Bytes store = head;
    store.insert(store.end(), 200, 0);
    EXPECT_EQ(CodeBand(store, dst), 0u);
    // One byte not zero, wherever it lies, is sent.
    for (const size_t at : {0u, 7u, 8u, 191u, 192u, 196u}) {
        store = head;
        store.insert(store.end(), 197, 0);
        store[9 + at] = 0x40;
        EXPECT_GT(CodeBand(store, dst), 9u) << "byte " << at;
    }
    // Coded: compression byte 1.
    store = head;
    store.insert(store.end(), 200, 0x11);
    ASSERT_EQ(CodeBand(store, dst), 9u + 4);
    EXPECT_EQ(dst[3], 1);
    EXPECT_EQ(Bytes(dst.begin() + 9, dst.begin() + 13), (Bytes{0x80, 0x11, 0xBA, 0x11}));
    // Not smaller: sent as it stands with compression byte 0.
    store = head;
    store.insert(store.end(), {1, 2, 3});
    ASSERT_EQ(CodeBand(store, dst), 12u);
    EXPECT_EQ(Bytes(dst.begin(), dst.begin() + 12), store);
}

// A band of zero rows with coding on sends nothing at all (no header, no move back).
TEST(BwRunLength, BlankBandSendsNothing) {
    test::Recorder rec;
    BandWeaver w;
    BwInit a;
    a.width = 16;
    a.hres = 360;
    a.vres = 360;
    a.planes = 1;
    a.dotMode = 11; // dot code 1: one band per line, coded
    a.out = rec.fn();
    ASSERT_EQ(w.Init(a), pd::kPdOk);
    const size_t before = rec.calls.size();
    uint8_t* buffer = w.GetBuffer();
    buffer[0] = buffer[1] = 0;
    ASSERT_NE(w.Out(buffer, 16), nullptr);
    // Only the feed and the move to the left margin.
    ASSERT_EQ(rec.calls.size(), before + 2);
    EXPECT_EQ(rec.calls[before][2], 0x76);
}

TEST(BwPacking, ColumnGroups) {
    // Dots 0..15 of 1 bit: 1010 0000 1111 0001.
    const uint8_t row[2] = {0xA0, 0xF1};
    uint8_t out[2];
    PackColumns(row, 16, 1, 2, 0, out, 1); // even dots 0,2,..,14: 1,1,0,0,1,1,0,0
    EXPECT_EQ(out[0], 0xCC);
    PackColumns(row, 16, 1, 2, 5, out, 1); // any other phase: odd dots: 0,0,0,0,1,1,0,1
    EXPECT_EQ(out[0], 0x0D);
    PackColumns(row, 16, 1, 4, 3, out, 1); // dots 3, 7, 11, 15: 0,0,1,1
    EXPECT_EQ(out[0], 0x30);
    PackColumns(row, 16, 1, 8, 0, out, 1); // dots 0, 8
    EXPECT_EQ(out[0], 0xC0);
    // Two bits: dots 0..7 = 3,2,1,0, 0,1,2,3.
    const uint8_t row2[2] = {0xE4, 0x1B};
    PackColumns(row2, 8, 2, 2, 1, out, 1); // odd dots: 2, 0, 1, 3
    EXPECT_EQ(out[0], 0x87);
    PackColumns(row2, 8, 2, 4, 2, out, 1); // dots 2, 6: 1, 2
    EXPECT_EQ(out[0], 0x60);
    // Never beyond the destination.
    uint8_t guard[3] = {0, 0, 0x5A};
    PackColumns(row, 16, 1, 1, 0, guard, 2);
    EXPECT_EQ(guard[2], 0x5A);
}

} // namespace
} // namespace hl::bw
