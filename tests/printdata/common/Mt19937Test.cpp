#include "common/Mt19937.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace hl::pd {
namespace {

// The key of the reference program.
constexpr uint32_t kReferenceKey[4] = {0x123, 0x234, 0x345, 0x456};

// Outputs of the published reference program (mt19937ar.c, init_by_array with this key).
TEST(Mt19937Test, MatchesTheReferenceOutputs) {
    MT_STRUCT_tag mt{};
    init_by_array(kReferenceKey, 4, &mt);
    const uint32_t first[] = {1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u};
    for (uint32_t expected : first) {
        EXPECT_EQ(genrand_int32(&mt), expected);
    }
    // Output 1000 of the reference listing (index 999) crosses the first regeneration.
    for (int32_t i = 5; i < 999; ++i) {
        genrand_int32(&mt);
    }
    EXPECT_EQ(genrand_int32(&mt), 3460025646u);
}

TEST(Mt19937Test, ReseedingRepeatsTheSequence) {
    MT_STRUCT_tag mt{};
    init_by_array(kReferenceKey, 4, &mt);
    uint32_t a[700];
    for (uint32_t& v : a) {
        v = genrand_int32(&mt);
    }
    init_by_array(kReferenceKey, 4, &mt);
    for (uint32_t v : a) {
        ASSERT_EQ(genrand_int32(&mt), v);
    }
}

TEST(Mt19937Test, UnseededStateSeedsItselfWith5489) {
    MT_STRUCT_tag mt{};
    // First outputs of the reference generator seeded with 5489 (std::mt19937's default).
    EXPECT_EQ(genrand_int32(&mt), 3499211612u);
    EXPECT_EQ(genrand_int32(&mt), 581869302u);
    EXPECT_EQ(genrand_int32(&mt), 3890346734u);
}

} // namespace
} // namespace hl::pd
