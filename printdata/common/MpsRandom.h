// The four-word shift-register generator that the later engines' halftone kernels draw from.
// Seen as one bit stream (s3, s2, s1, s0, then every output, each most significant bit first),
// each new bit is the XOR of the bits 61 and 127 places before it; one step makes 32 such bits.
// The kernels draw only a few words per call and derive their per-pixel noise from small inline
// generators seeded by them (`mps_lift`, `mps_pre_noise`).
#pragma once

#include <cstdint>

namespace hl::pd {

// Newest word first: s0 is the last output.
struct MPS_RAND_STRUCT_tag {
    uint32_t s0;
    uint32_t s1;
    uint32_t s2;
    uint32_t s3;
};

// The fixed seed: every page of a job starts from it, so every page draws the same sequence.
inline constexpr MPS_RAND_STRUCT_tag kMpsSeed = {0x207A4465u, 0x218701AEu, 0x4225CAB8u, 0x17B9061Bu};

inline MPS_RAND_STRUCT_tag* init_mps_rand(MPS_RAND_STRUCT_tag* state) {
    *state = kMpsSeed;
    return state;
}

inline uint32_t get_mps_rand_int32(MPS_RAND_STRUCT_tag* state) {
    const uint32_t t1 = (state->s1 << 3) | (state->s0 >> 29);
    const uint32_t t2 = (state->s3 << 1) | (state->s2 >> 31);
    const uint32_t next = t1 ^ t2;
    state->s3 = state->s2;
    state->s2 = state->s1;
    state->s1 = state->s0;
    state->s0 = next;
    return next;
}

// The inline generators' step, word * multiplier - 1 (modulo 2^32). The kernels use 17, and 9
// in their small-dot passes.
inline constexpr uint32_t mps_refill(uint32_t word, uint32_t multiplier = 17) {
    return word * multiplier - 1u;
}

// A word below 2^24 has too few high bits to draw from, so it is stepped until it is not.
inline uint32_t mps_lift(uint32_t word, uint32_t multiplier = 17) {
    while (word < 0x1000000u) {
        word = mps_refill(word, multiplier);
    }
    return word;
}

// A kernel call's pre-noise: bits 31..25 of the lifted word as an even number 0..254.
inline constexpr int32_t kMpsRandBits = 32;
inline constexpr int32_t kMpsPreNoiseBits = 8;
inline int32_t mps_pre_noise(uint32_t word) {
    return static_cast<int32_t>((mps_lift(word) >> (kMpsRandBits - kMpsPreNoiseBits)) & ~1u);
}

} // namespace hl::pd
