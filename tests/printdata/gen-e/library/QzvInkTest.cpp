/*
 * Ink line buffers, their edge bit masks and the random generator are checked against worked
 * values. An INK_INFO holds one buffer per ink plus a shared edge mask in which one bit stands for
 * two neighbouring pixels. Pixels are written into the buffers by number, and the mask is set or
 * read by pixel position too. The generator tests rely on a copied state, since drawing a number
 * changes it.
 */
#include "gen-e/library/QzvInk.h"

#include "GenEResources.h"

#include <gtest/gtest.h>

#include <vector>

namespace hl::genE::test {
namespace {

using InkBuffers = GenEResources;

TEST_F(InkBuffers, SizesOfTheBuffers) {
    struct Case {
        uint32_t width;
        int32_t c1, edge_words;
    };
    // The sizes fit 2 x (width / 4) + 6 with integer division: 103 / 4 is 25, which gives 56 as
    // for width 100. Width 0 still gets a buffer and one edge word.
    for (const Case c : {Case{4, 8, 1}, Case{100, 56, 2}, Case{0, 6, 1}, Case{103, 56, 2}}) {
        int32_t error = -1;
        INK_INFO* info = QZVInitInkInfo(c.width, 3, m_memory, &error);
        ASSERT_EQ(error, kQzvOk);
        EXPECT_EQ(QZVGetInkBufferC1Size(info), c.c1) << c.width;
        EXPECT_EQ(QZVEdgeWordCount(info), c.edge_words) << c.width;
        // The buffers lie one after another, C1 size words apart.
        EXPECT_EQ(QZVGetInkBuffer(info, 2) - QZVGetInkBuffer(info, 0), 2 * c.c1);
        EXPECT_EQ(QZVCheckInkInfo(info), 0);
    }
    int32_t error = -1;
    EXPECT_EQ(QZVInitInkInfo(4, 11, m_memory, &error), nullptr);
    EXPECT_EQ(error, kQzvUnsupported);
    EXPECT_EQ(QZVInitInkInfo(4, 0, m_memory, &error), nullptr);
    EXPECT_EQ(error, kQzvUnsupported);
    EXPECT_EQ(QZVInitInkInfo(4, 1, nullptr, &error), nullptr);
    EXPECT_EQ(error, kQzvBadArgument);
    EXPECT_EQ(QZVCheckInkInfo(nullptr), 1);
}

TEST_F(InkBuffers, EdgeRanges) {
    struct Case {
        int32_t left, right;
        uint32_t word0, word1;
    };
    // The bits set run from left / 2 up to, but not including, right / 2: 10 to 70 sets bits 5 to
    // 34, so three bits reach word 1. A word the range touches is overwritten, not merged, and the
    // others keep their old value. For 0 to 64 the end falls on bit 32, so word 1 is written as 0.
    // A negative left changes nothing.
    const Case cases[] = {
        {10, 70, 0xFFFFFFE0u, 0x00000007u},
        {10, 10, 0xAAAAAAAAu, 0x55555555u}, // left equal to right: unchanged
        {-2, 70, 0xAAAAAAAAu, 0x55555555u},
        {0, 64, 0xFFFFFFFFu, 0x00000000u},
        {4, 20, 0x000003FCu, 0x55555555u},
        {70, 90, 0xAAAAAAAAu, 0x00001FF8u},
    };
    for (const Case& c : cases) {
        int32_t error = -1;
        INK_INFO* info = QZVInitInkInfo(100, 1, m_memory, &error);
        ASSERT_EQ(error, kQzvOk);
        info->edge[0] = 0xAAAAAAAAu;
        info->edge[1] = 0x55555555u;
        QZVSetInkInfoEdge(info, c.left, c.right);
        EXPECT_EQ(info->edge[0], c.word0) << c.left << ".." << c.right;
        EXPECT_EQ(info->edge[1], c.word1) << c.left << ".." << c.right;
    }
}

TEST_F(InkBuffers, OnePixelWritesItsBytesAndEdgeBit) {
    int32_t error = -1;
    INK_INFO* info = QZVInitInkInfo(16, 2, m_memory, &error);
    ASSERT_EQ(error, kQzvOk);
    for (int32_t ink = 0; ink < 2; ++ink) {
        QZVGetInkBuffer(info, ink)[1] = 0x11223344u;
    }
    const uint32_t words[] = {0xA1B2C3D4u, 0xE5F60718u};
    ASSERT_EQ(QZVSetInk1Pix(info, words, 2), kQzvOk);
    // Pixel 2 is the even pixel of word 1, so bytes 0 and 2 of the source word replace bytes 0 and
    // 2 there. The dummy at pixel 3 then clears bytes 1 and 3.
    EXPECT_EQ(QZVGetInkBuffer(info, 0)[1], 0xA122C344u);
    EXPECT_EQ(QZVGetInkBuffer(info, 1)[1], 0xE5220744u);
    ASSERT_EQ(QZVSetDummy(info, 3), kQzvOk);
    EXPECT_EQ(QZVGetInkBuffer(info, 0)[1], 0xA100C300u);
    EXPECT_EQ(QZVGetInkBuffer(info, 1)[1], 0xE5000700u);
    // Pixels 2 and 3 share edge bit 1.
    EXPECT_EQ(info->edge[0], 0x2u);
    // A buffer word covers two pixels, so twice the C1 size is the first pixel number past the
    // buffer.
    EXPECT_EQ(QZVSetDummy(info, 2 * QZVGetInkBufferC1Size(info)), kQzvBadArgument);
    EXPECT_EQ(QZVSetDummy(info, -1), kQzvBadArgument);
    info->ink_count = 11;
    EXPECT_EQ(QZVSetDummy(info, 3), kQzvUnsupported);
}

TEST_F(InkBuffers, EdgeBitsLeftOfAPixel) {
    int32_t error = -1;
    INK_INFO* info = QZVInitInkInfo(200, 1, m_memory, &error);
    ASSERT_EQ(error, kQzvOk);
    info->edge[0] = 0xF0F0F0F0u;
    info->edge[1] = 0x0000FFFFu;
    struct Case {
        int32_t pixel;
        uint32_t bits;
    };
    // The result is the edge word cut off above the pixel's own bit. Pixel 9 is bit 4, and
    // 0xF0F0F0F0 & 0x1F is 0x10; pixel 20 is bit 10, which leaves 0xF0; pixel 65 is bit 0 of word
    // 1.
    for (const Case c : {Case{9, 0x10u}, Case{63, 0u}, Case{65, 0x1u}, Case{-1, 0u}, Case{20, 0xF0u}}) {
        EXPECT_EQ(QZVGetEdgeUnitLeftVal(info, c.pixel), c.bits) << c.pixel;
    }
    EXPECT_EQ(QZVGetEdgeUnitLeftVal(nullptr, 9), 0u);
}

TEST_F(InkBuffers, RandomGeneratorSeedAndStartValues) {
    int32_t error = -1;
    MPS_RAND_STRUCT* state = QZVInitRand(m_memory, &error);
    ASSERT_EQ(error, kQzvOk);
    EXPECT_EQ(state->s0, 0x207A4465u);
    EXPECT_EQ(state->s3, 0x17B9061Bu);
    MPS_RAND_STRUCT copy{};
    ASSERT_EQ(QZVCopyMpsRandStruct(&copy, state), 0);
    // Drawn from the copy so that state still stands at its seed for the comparison below.
    const uint32_t first = QZVGetRandUint32(&copy);
    // Right after seeding the first step already lies in the start range.
    EXPECT_EQ(QZVGetHtStartRand(state), first);
    EXPECT_EQ(QZVSetRandSeed(state)->s1, 0x218701AEu);

    // A step result of 1 is lifted six times.
    MPS_RAND_STRUCT one{0, 0, 0x80000000u, 0};
    MPS_RAND_STRUCT probe = one;
    ASSERT_EQ(QZVGetRandUint32(&probe), 1u);
    // A lift is 17x - 1: 1, 16, 271, 4606, 78301, 1331116, 22628971, the first of these in the
    // start range.
    EXPECT_EQ(QZVGetHtStartRand(&one), 22628971u);
    // A result above the range is lifted too.
    MPS_RAND_STRUCT high{0x20000000u, 0x1FE00000u, 0, 0};
    probe = high;
    ASSERT_EQ(QZVGetRandUint32(&probe), 0xFF000001u);
    // The same step wraps at 32 bits: 17 x 0xFF000001 - 1 leaves 0xEF000010.
    EXPECT_EQ(QZVGetHtStartRand(&high), 0xEF000010u);
    EXPECT_EQ(QZVGetRandUint32(nullptr), 0u);
    EXPECT_EQ(QZVGetHtStartRand(nullptr), 0u);
    EXPECT_EQ(QZVCopyMpsRandStruct(nullptr, state), 1);
}

} // namespace
} // namespace hl::genE::test
