#include "rcg/Mrc.h"

#include "RcgTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

using namespace hl::rcg;
using hl::rcg::test::TestHost;
using Bytes = std::vector<uint8_t>;

namespace {

// PackBits as a printer reads it: n < 128 is a literal of n + 1 bytes, n > 128 a repeat of
// 257 - n; 128 never occurs in our streams.
Bytes Unpack(const Bytes& coded) {
    Bytes out;
    for (size_t i = 0; i < coded.size();) {
        const uint8_t n = coded[i++];
        if (n < 128) {
            out.insert(out.end(), coded.begin() + i, coded.begin() + i + n + 1);
            i += n + 1;
        } else {
            out.insert(out.end(), 257 - n, coded[i++]);
        }
    }
    return out;
}

Bytes Encode(const Bytes& src, int32_t compression) {
    Bytes dst(2 * src.size() + 2);
    const int32_t n = compression > 0
                          ? MRC_RunLengthEncoding_Plus(src.data(), dst.data(),
                                                       static_cast<int32_t>(src.size()), compression)
                          : MRC_RunLengthEncoding_Minus(src.data(), dst.data(),
                                                        static_cast<int32_t>(src.size()), compression);
    dst.resize(static_cast<size_t>(n));
    return dst;
}

Bytes Alternating(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) {
        b[i] = static_cast<uint8_t>(i % 2 == 0 ? 0x12 : 0x34);
    }
    return b;
}

TEST(MrcTest, RunLengthRecordsOfBothForms) {
    const uint8_t A = 0xA1, B = 0xB2;
    struct Case {
        const char* what;
        int32_t compression;
        Bytes source;
        Bytes coded;
    };
    Bytes literal127 = {0x7E};
    Bytes alt = Alternating(200);
    literal127.insert(literal127.end(), alt.begin(), alt.begin() + 127);
    literal127.push_back(0x48);
    literal127.insert(literal127.end(), alt.begin() + 127, alt.end());
    const Case cases[] = {
        {"plus form: a literal of two, a repeat of four", 2, {A, B, B, B, B, B},
         {0x01, A, B, 0xFD, B}},
        {"minus form: a literal of one, a repeat of five", -2, {A, B, B, B, B, B},
         {0x00, A, 0xFC, B}},
        {"300 equal bytes: 128 + 128 + 44", 2, Bytes(300, 7), {0x81, 7, 0x81, 7, 0xD5, 7}},
        {"200 alternating bytes: literals of 127 and 73", 2, alt, literal127},
        {"a raster shorter than the minimum run is one literal", 3, {A, A}, {0x01, A, A}},
        {"an empty raster codes to nothing", 2, {}, {}},
        // A minimum run of 1 would code a repeat of one byte as 00, a literal header.
        {"minimum run 1 is taken as 2", -1, {A, B, B}, {0x00, A, 0xFF, B}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Encode(c.source, c.compression), c.coded) << c.what;
        EXPECT_EQ(MRC_RunLengthEncodingSize(c.source.data(), static_cast<int32_t>(c.source.size()),
                                            c.compression),
                  static_cast<int32_t>(c.coded.size()))
            << c.what;
    }
}

// Over rasters of runs and noise of every length up to 700, each coder reads back to its source,
// its prediction is its coded size and it fits the buffer of twice the raster.
TEST(MrcTest, CodedRastersReadBackAndMatchTheirPredictedSize) {
    std::mt19937 random(20261228);
    for (int32_t compression : {-4, -3, -2, -1, 1, 2, 3, 4, 7}) {
        for (int trial = 0; trial < 200; ++trial) {
            const size_t len = random() % 700;
            Bytes src;
            while (src.size() < len) {
                const size_t run = 1 + random() % (random() % 4 == 0 ? 200 : 4);
                src.insert(src.end(), std::min(run, len - src.size()),
                           static_cast<uint8_t>(random() % 3 == 0 ? 0 : random()));
            }
            const Bytes coded = Encode(src, compression);
            ASSERT_EQ(Unpack(coded), src) << compression << " " << trial;
            EXPECT_LE(coded.size(), 2 * src.size());
            EXPECT_EQ(MRC_RunLengthEncodingSize(src.data(), static_cast<int32_t>(src.size()),
                                                compression),
                      static_cast<int32_t>(coded.size()));
        }
    }
}

// The coders' records as a plain walk over the bytes: a run of at least the minimum is a repeat
// (at most 128), anything else a literal that takes the minimum run's bytes unexamined (plus form)
// or its own short run (minus form) and goes on over the shorter runs, at most 127 bytes.
Bytes ReferenceCode(const Bytes& src, int32_t compression) {
    const int32_t n = static_cast<int32_t>(src.size());
    const int32_t c = std::max(compression > 0 ? compression : -compression, 2);
    auto runAt = [&](int32_t at) {
        int32_t r = 1;
        while (at + r < n && r < 128 && src[at + r] == src[at]) {
            ++r;
        }
        return r;
    };
    Bytes out;
    for (int32_t pos = 0; pos < n;) {
        if (n - pos < c) {
            out.push_back(static_cast<uint8_t>(n - pos - 1));
            out.insert(out.end(), src.begin() + pos, src.end());
            break;
        }
        const int32_t run = runAt(pos);
        if (run >= c) {
            out.push_back(static_cast<uint8_t>(257 - run));
            out.push_back(src[pos]);
            pos += run;
            continue;
        }
        int32_t d = compression > 0 ? c : run;
        while (d < n - pos) {
            const int32_t r = runAt(pos + d);
            if (r >= c) {
                break;
            }
            d = std::min(d + r, 127);
            if (d == 127) {
                break;
            }
        }
        out.push_back(static_cast<uint8_t>(d - 1));
        out.insert(out.end(), src.begin() + pos, src.begin() + pos + d);
        pos += d;
    }
    return out;
}

// Both coders and the size prediction make exactly the records of the plain walk, for minimum
// runs across the resource's range and rasters of short runs, long runs, two alternating values
// and noise, up to rasters longer than any raster header.
TEST(MrcTest, CodersMakeTheRecordsOfThePlainWalk) {
    std::mt19937 random(7);
    const int32_t minimums[] = {-128, -127, -40, -5, -3, -2, -1, 0, 1, 2, 3, 4, 7, 31, 32, 33, 34, 100, 127};
    for (int32_t compression : minimums) {
        for (int trial = 0; trial < 120; ++trial) {
            const size_t len = trial == 0 ? 40000 : random() % (trial % 10 == 0 ? 3000 : 300);
            const uint32_t longest = std::array<uint32_t, 4>{4, 40, 300, 140}[trial % 4];
            Bytes src;
            while (src.size() < len) {
                const size_t run = 1 + random() % longest;
                const uint8_t value = static_cast<uint8_t>(trial % 4 == 3 ? random() % 2 : random() % 3 == 0 ? 0 : random());
                src.insert(src.end(), std::min(run, len - src.size()), value);
            }
            const Bytes expected = ReferenceCode(src, compression);
            ASSERT_EQ(Encode(src, compression), expected) << compression << " " << trial;
            EXPECT_EQ(MRC_RunLengthEncodingSize(src.data(), static_cast<int32_t>(src.size()), compression),
                      static_cast<int32_t>(expected.size()))
                << compression << " " << trial;
        }
    }
}

// The edges of the coders' reads and limits: runs and literals at the longest record and one
// either side, runs across the 56 and 64 positions one read of the pair bits covers, rasters that
// end inside a run or one byte after it, all-zero and all-equal rasters of every short length.
TEST(MrcTest, RunsAndLiteralsAtTheCodersLimitsMakeThePlainWalksRecords) {
    auto run = [](size_t n, uint8_t v) { return Bytes(n, v); };
    auto distinct = [](size_t n, uint8_t from) {
        Bytes b(n);
        for (size_t i = 0; i < n; ++i) {
            b[i] = static_cast<uint8_t>(from + i);
        }
        return b;
    };
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes b;
        for (const Bytes& p : parts) {
            b.insert(b.end(), p.begin(), p.end());
        }
        return b;
    };
    std::vector<Bytes> rasters;
    for (size_t n : {1, 2, 3, 4, 55, 56, 57, 58, 63, 64, 65, 127, 128, 129, 130, 256, 257, 258, 1000}) {
        rasters.push_back(run(n, 0));
        rasters.push_back(run(n, 0x5A));
        rasters.push_back(join({distinct(1, 1), run(n, 0)}));
        rasters.push_back(join({distinct(2, 1), run(n, 7), distinct(1, 9)}));
        rasters.push_back(join({distinct(n, 1), run(2, 0)}));
        rasters.push_back(join({distinct(n, 1), run(3, 0), distinct(n, 40)}));
    }
    // A pair right after a literal's unexamined bytes, and pairs at the window's edges.
    rasters.push_back(join({distinct(1, 1), run(2, 0), distinct(1, 5), run(2, 6)}));
    for (size_t at : {54, 55, 56, 57, 62, 63, 64, 65, 126, 127, 128}) {
        rasters.push_back(join({distinct(at, 1), run(2, 0), distinct(70, 3)}));
        rasters.push_back(join({run(at, 0), distinct(1, 9), run(2, 9)}));
    }
    for (int32_t compression : {-2, -1, 0, 1, 2}) {
        for (size_t k = 0; k < rasters.size(); ++k) {
            const Bytes& src = rasters[k];
            const Bytes expected = ReferenceCode(src, compression);
            ASSERT_EQ(Encode(src, compression), expected) << compression << " raster " << k;
            EXPECT_EQ(MRC_RunLengthEncodingSize(src.data(), static_cast<int32_t>(src.size()), compression),
                      static_cast<int32_t>(expected.size()))
                << compression << " raster " << k;
        }
    }
}

class EmitterTest : public ::testing::Test {
protected:
    void SetUp() override {
        esc.dot_size = 0x10;
        esc.m_param = 0x03;
        esc.f_block_len = 2;
        esc.f_block[0] = 0xE1;
        esc.f_block[1] = 0xE2;
        esc.base_unit = 2880;
        esc.h_resolution = 1440;
        esc.v_resolution = 720;
        esc.compression = 2;
        esc.bits_per_dot = 2;
        make();
    }
    void TearDown() override {
        MRC_Destructor(mrc);
        EXPECT_EQ(host.heldBlocks(), 0u);
    }
    void make() {
        MRC_Destructor(mrc);
        ASSERT_EQ(MRC_Constructor(&mrc, host.callbacks(), &esc, 64), RcgCode::Ok);
        MRC_StartPage(mrc, 100);
    }

    TestHost host;
    RSC_ESC_DATA esc{};
    MRC_OBJ* mrc = nullptr;
};

TEST_F(EmitterTest, InitialCommandsOfAPage) {
    ASSERT_EQ(MRC_SendInitializeCommand(mrc, 130, true), RcgCode::Ok);
    const Bytes expected = {
        0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x0B, 4, 2,        // ESC ( D 2880, 2880/720, 2880/1440
        0x1B, 0x28, 0x6D, 0x01, 0x00, 0x03,                    // ESC ( m
        0x1B, 0x28, 0x66, 0x03, 0x00, 0x01, 0xE1, 0xE2,        // ESC ( f, length + 1, 01, block
        0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x10,              // ESC ( e
        0x1B, 0x28, 0x76, 0x04, 0x00, 30, 0, 0, 0,             // ESC ( v +30
        0x1B, 0x28, 0x64, 0x01, 0x00, 0x00};                   // ESC ( d
    EXPECT_EQ(host.stream, expected);
    // The block goes as a send of its own; only the raster start ends a unit.
    EXPECT_EQ(host.sendLengths, (std::vector<int32_t>{9, 6, 6, 2, 7, 9, 6}));
    EXPECT_EQ(host.endFlags, (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(MRC_GetCurrentPos(mrc), 130);
}

TEST_F(EmitterTest, VerticalMovesAndTheirPendingCorrection) {
    EXPECT_EQ(MRC_SendVPos(mrc, 100), RcgCode::Ok); // no move
    EXPECT_EQ(MRC_Set_arc_vpos(mrc, 0), RcgCode::Ok); // a correction of 0 is none
    EXPECT_EQ(MRC_SendVPos(mrc, 100), RcgCode::Ok);
    EXPECT_TRUE(host.stream.empty());
    EXPECT_EQ(MRC_SendVPos(mrc, 90), RcgCode::Ok);
    EXPECT_EQ(host.stream, (Bytes{0x1B, 0x28, 0x76, 0x04, 0x00, 0xF6, 0xFF, 0xFF, 0xFF}));
    host.clearStream();
    MRC_Set_arc_vpos(mrc, 5);
    MRC_Set_arc_vpos(mrc, 2);
    EXPECT_EQ(MRC_SendVPos(mrc, 95), RcgCode::Ok); // the correction, not the difference
    EXPECT_EQ(host.stream, (Bytes{0x1B, 0x28, 0x76, 0x04, 0x00, 7, 0, 0, 0}));
    EXPECT_EQ(MRC_GetCurrentPos(mrc), 95);
    EXPECT_EQ(MRC_ChangeCurrentHeadPos(mrc, -5), 1);
    EXPECT_EQ(MRC_GetCurrentPos(mrc), 90);
    host.failSendAt = host.sends;
    EXPECT_EQ(MRC_SendVPos(mrc, 120), RcgCode::SendVPos);
    EXPECT_EQ(MRC_GetCurrentPos(mrc), 90);
}

// The zero move between sub-passes: ESC ( v 0, the position and the pending correction kept.
TEST_F(EmitterTest, ZeroVerticalMoveLeavesPositionAndCorrection) {
    MRC_Set_arc_vpos(mrc, 6);
    EXPECT_EQ(MRC_SendVPosZero(mrc), RcgCode::Ok);
    EXPECT_EQ(host.stream, (Bytes{0x1B, 0x28, 0x76, 0x04, 0x00, 0, 0, 0, 0}));
    EXPECT_EQ(MRC_GetCurrentPos(mrc), 100);
    host.clearStream();
    EXPECT_EQ(MRC_SendVPos(mrc, 120), RcgCode::Ok); // still the correction
    EXPECT_EQ(host.stream, (Bytes{0x1B, 0x28, 0x76, 0x04, 0x00, 6, 0, 0, 0}));
    host.failSendAt = host.sends;
    EXPECT_EQ(MRC_SendVPosZero(mrc), RcgCode::SendVPosZero);
}

TEST_F(EmitterTest, HorizontalPositions) {
    EXPECT_EQ(MRC_SendHPos(mrc, -1), RcgCode::NegativeHPos);
    EXPECT_EQ(MRC_SendHPos(mrc, 0), RcgCode::Ok);
    EXPECT_TRUE(host.stream.empty());
    EXPECT_EQ(MRC_SendHPos(mrc, 0x012345), RcgCode::Ok);
    EXPECT_EQ(host.stream, (Bytes{0x1B, 0x28, 0x24, 0x04, 0x00, 0x45, 0x23, 0x01, 0x00}));
}

TEST_F(EmitterTest, RasterHeadersRemapAndBoundTheirCounts) {
    esc.remap_len = 2;
    uint8_t from[] = {5, 0xFB}; // 5, and -5 as a signed byte
    uint8_t to[] = {68, 69};
    esc.remap_from = from;
    esc.remap_to = to;
    const Bytes blank(64, 0);
    ASSERT_EQ(MRC_SendRasterImage_head(mrc, 5, 10, 3, true, blank.data()), RcgCode::Ok);
    EXPECT_EQ(host.stream, (Bytes{0x1B, 0x69, 68, 1, 3, 10, 0, 3, 0}));
    host.clearStream();
    ASSERT_EQ(MRC_SendRasterImage_head(mrc, -5, 10, 3, false, blank.data()), RcgCode::Ok);
    EXPECT_EQ(host.stream, (Bytes{0x1B, 0x69, 69, 0, 3, 10, 0, 3, 0}));
    host.clearStream();
    ASSERT_EQ(MRC_SendRasterImage_head(mrc, 2, 10, 3, false, blank.data()), RcgCode::Ok);
    EXPECT_EQ(host.stream, (Bytes{0x1B, 0x69, 2, 0, 2, 10, 0, 3, 0}));
    host.clearStream();
    EXPECT_EQ(MRC_SendRasterImage_head(mrc, 2, 32768, 1, false, blank.data()),
              RcgCode::RasterHeaderTooLarge);
    EXPECT_EQ(MRC_SendRasterImage_head(mrc, 2, 8, 32768, false, blank.data()),
              RcgCode::RasterHeaderTooLarge);
    // A coded raster wider than the emitter's buffers hold is refused too.
    EXPECT_EQ(MRC_SendRasterImage_head(mrc, 2, 65, 1, true, blank.data()),
              RcgCode::RasterHeaderTooLarge);
    EXPECT_TRUE(host.stream.empty());
    Bytes wide(32767, 0);
    EXPECT_EQ(MRC_SendRasterImage_head(mrc, 2, 32767, 32767, false, wide.data()), RcgCode::Ok);
    EXPECT_EQ(host.stream, (Bytes{0x1B, 0x69, 2, 0, 2, 0xFF, 0x7F, 0xFF, 0x7F}));
}

TEST_F(EmitterTest, RasterDataRawCodedAndBlank) {
    const Bytes blank(8, 0);
    const Bytes data = {1, 1, 1, 1, 2, 3, 4, 4};
    ASSERT_EQ(MRC_SendRasterImage_head(mrc, 1, 8, 2, true, blank.data()), RcgCode::Ok);
    host.clearStream();
    ASSERT_EQ(MRC_SendRasterImage_data(mrc, data.data(), false), RcgCode::Ok);
    EXPECT_EQ(Unpack(host.stream), data);
    host.clearStream();
    ASSERT_EQ(MRC_SendRasterImage_data(mrc, nullptr, true), RcgCode::Ok);
    EXPECT_EQ(host.stream, (Bytes{0xF9, 0}));
    host.clearStream();
    // Without compression in the print mode the request is ignored and the raster goes raw.
    esc.compression = 0;
    make();
    ASSERT_EQ(MRC_SendRasterImage_head(mrc, 1, 8, 1, true, blank.data()), RcgCode::Ok);
    EXPECT_EQ(host.stream[3], 0);
    host.clearStream();
    ASSERT_EQ(MRC_SendRasterImage_data(mrc, data.data(), false), RcgCode::Ok);
    EXPECT_EQ(host.stream, data);
    EXPECT_EQ(MRC_ClacRunLengthEncodingSize(mrc, data.data(), 8), INT32_MAX);
}

// The bound that lets the pass stop counting early is never below a raster's coded length: for
// every minimum run, the dearest rasters (one literal byte before each two-byte repeat, literals
// of two before repeats of two, the longest literals, a lone last byte) and the plain walk's
// mixtures; without compression it is INT32_MAX like the count.
TEST_F(EmitterTest, NoRasterCodesLongerThanTheBound) {
    std::vector<Bytes> rasters;
    for (size_t n : {0, 1, 2, 3, 4, 5, 127, 128, 129, 300, 1000}) {
        Bytes oneThenPair, twoThenPair, noise, lone;
        for (size_t i = 0; i < n; ++i) {
            oneThenPair.push_back(static_cast<uint8_t>(i % 3 == 0 ? 100 + i : i / 3));
            twoThenPair.push_back(static_cast<uint8_t>(i % 4 < 2 ? 100 + i : i / 4));
            noise.push_back(static_cast<uint8_t>(i * 37 + i / 256));
            lone.push_back(static_cast<uint8_t>(i + 1 == n ? 1 : 0));
        }
        rasters.insert(rasters.end(), {oneThenPair, twoThenPair, noise, lone});
    }
    std::mt19937 random(3);
    for (int trial = 0; trial < 200; ++trial) {
        Bytes src(random() % 400);
        for (uint8_t& b : src) {
            b = static_cast<uint8_t>(random() % (trial % 3 + 2));
        }
        rasters.push_back(src);
    }
    for (int32_t compression : {-128, -40, -3, -2, -1, 1, 2, 3, 4, 33, 127}) {
        esc.compression = static_cast<int8_t>(compression);
        make();
        for (size_t k = 0; k < rasters.size(); ++k) {
            const auto n = static_cast<int32_t>(rasters[k].size());
            ASSERT_LE(MRC_ClacRunLengthEncodingSize(mrc, rasters[k].data(), n), MRC_RunLengthEncodingBound(mrc, n))
                << compression << " raster " << k;
        }
    }
    esc.compression = 0;
    make();
    EXPECT_EQ(MRC_RunLengthEncodingBound(mrc, 8), INT32_MAX);
}

TEST_F(EmitterTest, EachFailedSendAnswersItsCommandsCode) {
    const Bytes blank(8, 0);
    struct Case {
        int32_t failAt;
        RcgCode code;
    };
    // The initial sequence: resolution, mode, block header, block, dot size, move, start.
    const Case init[] = {{0, RcgCode::SendResolution}, {1, RcgCode::SendSetupMode},
                         {2, RcgCode::SendSetupBlockHeader}, {3, RcgCode::SendSetupBlock},
                         {4, RcgCode::SendDotSize}, {5, RcgCode::SendVPos},
                         {6, RcgCode::SendRasterStart}};
    for (const Case& c : init) {
        host.sends = 0;
        host.failSendAt = c.failAt;
        EXPECT_EQ(MRC_SendInitializeCommand(mrc, 101 + c.failAt, true), c.code);
    }
    host.sends = 0;
    host.failSendAt = 0;
    EXPECT_EQ(MRC_SendHPos(mrc, 5), RcgCode::SendHPos);
    host.sends = 0;
    EXPECT_EQ(MRC_SendRasterImage_head(mrc, 1, 8, 1, false, blank.data()), RcgCode::SendRasterHeader);
    host.sends = 0;
    EXPECT_EQ(MRC_SendRasterImage_data(mrc, blank.data(), false), RcgCode::SendRasterData);
    host.sends = 0;
    EXPECT_EQ(MRC_SendCR(mrc), RcgCode::SendCr);
    host.sends = 0;
    EXPECT_EQ(MRC_SendColorMonoSelection(mrc, 1), RcgCode::SendColourMono);
    host.sends = 0;
    EXPECT_EQ(MRC_SendDirection(mrc, 1), RcgCode::SendDirection);
    host.failSendAt = -1;
    host.clearStream();
    EXPECT_EQ(MRC_SendCR(mrc), RcgCode::Ok);
    EXPECT_EQ(MRC_SendColorMonoSelection(mrc, 2), RcgCode::Ok);
    EXPECT_EQ(host.stream, (Bytes{0x0D, 0x1B, 0x28, 0x4B, 0x02, 0x00, 0x00, 0x02}));
    EXPECT_EQ(host.endFlags, (std::vector<int32_t>{1, 0}));
}

TEST(MrcConstructTest, AllocationFailuresLeaveNothing) {
    RSC_ESC_DATA esc{};
    for (int32_t n = 0; n < 3; ++n) {
        TestHost host;
        host.failAllocAt = n;
        MRC_OBJ* mrc = nullptr;
        EXPECT_EQ(MRC_Constructor(&mrc, host.callbacks(), &esc, 16),
                  n == 0 ? RcgCode::NoMemoryMrc : RcgCode::NoMemoryMrcBuffers);
        EXPECT_EQ(mrc, nullptr);
        EXPECT_EQ(host.heldBlocks(), 0u);
    }
}

} // namespace
