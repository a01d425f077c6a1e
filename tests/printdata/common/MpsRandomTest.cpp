#include "common/MpsRandom.h"

#include <bitset>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace hl::pd {
namespace {

// An independent model of the generator: a bit stream in which each new bit is the XOR of the
// bits 61 and 127 places before it, seeded with s3, s2, s1, s0 (most significant bit first).
std::vector<uint32_t> StreamModel(int32_t words) {
    std::vector<bool> bits;
    for (uint32_t w : {kMpsSeed.s3, kMpsSeed.s2, kMpsSeed.s1, kMpsSeed.s0}) {
        for (int32_t b = 31; b >= 0; --b) {
            bits.push_back(((w >> b) & 1u) != 0);
        }
    }
    std::vector<uint32_t> out;
    for (int32_t i = 0; i < words; ++i) {
        uint32_t word = 0;
        for (int32_t b = 0; b < 32; ++b) {
            const size_t n = bits.size();
            const bool bit = bits[n - 61] != bits[n - 127];
            bits.push_back(bit);
            word = (word << 1) | (bit ? 1u : 0u);
        }
        out.push_back(word);
    }
    return out;
}

TEST(MpsRandomTest, WordStepsMatchTheBitStream) {
    MPS_RAND_STRUCT_tag state{};
    init_mps_rand(&state);
    const std::vector<uint32_t> expected = StreamModel(200);
    for (uint32_t word : expected) {
        ASSERT_EQ(get_mps_rand_int32(&state), word);
    }
}

TEST(MpsRandomTest, FirstOutputAndReseeding) {
    MPS_RAND_STRUCT_tag state{};
    EXPECT_EQ(init_mps_rand(&state), &state);
    // ((s1 << 3) | (s0 >> 29)) ^ ((s3 << 1) | (s2 >> 31)) by hand.
    const uint32_t first = ((0x218701AEu << 3) | (0x207A4465u >> 29)) ^ ((0x17B9061Bu << 1) | (0x4225CAB8u >> 31));
    EXPECT_EQ(get_mps_rand_int32(&state), first);
    EXPECT_EQ(state.s0, first);
    EXPECT_EQ(state.s1, 0x207A4465u);
    EXPECT_EQ(state.s3, 0x4225CAB8u);
    std::vector<uint32_t> a;
    for (int32_t i = 0; i < 50; ++i) {
        a.push_back(get_mps_rand_int32(&state));
    }
    init_mps_rand(&state);
    get_mps_rand_int32(&state);
    for (uint32_t w : a) {
        ASSERT_EQ(get_mps_rand_int32(&state), w);
    }
}

TEST(MpsRandomTest, PreNoiseLiftsSmallWords) {
    struct Case {
        uint32_t word;
        uint32_t lifted;
        int32_t preNoise;
    };
    const Case cases[] = {
        {0u, 0xFFFFFFFFu, 254},        // one replacement
        {0x00FFFFFFu, 0x10FFFFEEu, 16}, // one replacement
        {0x01000000u, 0x01000000u, 0},  // already large enough
        {0xFFFFFFFFu, 0xFFFFFFFFu, 254},
        {0x80000000u, 0x80000000u, 128},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mps_lift(c.word), c.lifted) << c.word;
        EXPECT_EQ(mps_pre_noise(c.word), c.preNoise) << c.word;
    }
    // A drawn 1 needs six replacements.
    uint32_t w = 1;
    int32_t steps = 0;
    while (w < 0x1000000u) {
        w = w * 17u - 1u;
        ++steps;
    }
    EXPECT_EQ(steps, 6);
    EXPECT_EQ(mps_lift(1u), w);
    EXPECT_EQ(mps_pre_noise(1u), 0);
    EXPECT_EQ(mps_lift(0u, 9u), 0xFFFFFFFFu);
    EXPECT_EQ(mps_lift(2u, 9u), 80712602u); // 2, 17, 152, ... eight replacements
}

} // namespace
} // namespace hl::pd
