// The colour engine's noise generator: the Mersenne twister MT19937 in its 2002 reference
// form (key-array seeding and tempered 32-bit output).
#pragma once

#include <cstdint>

namespace hl::pd {

inline constexpr int32_t kMtWords = 624;

struct MT_STRUCT_tag {
    uint32_t state[kMtWords];
    int32_t left;        // words left before the next regeneration
    int32_t initialised; // 0 until seeded
    uint32_t* next;      // next state word to temper
};

// The reference's tempering of a state word into an output word.
inline uint32_t mt_temper(uint32_t y) {
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

// How many outputs are ready in the state: the next ones are the tempered words from `next` on,
// which the caller may take (moving `next` and `left` on) without calling genrand_int32; then it
// regenerates the state (none ready before the generator is seeded).
inline int32_t mt_ready(const MT_STRUCT_tag* mt) {
    return mt->initialised != 0 && mt->left > 1 ? mt->left - 1 : 0;
}

// The key array of the reference generator's own example, which the engines seed their noise with.
inline constexpr uint32_t kMtReferenceKey[4] = {0x123, 0x234, 0x345, 0x456};

// Seeds with 19650218, then mixes in the key array (the reference init_by_array).
void init_by_array(const uint32_t* key, int32_t key_length, MT_STRUCT_tag* mt);
// The next tempered 32-bit output; an unseeded state first seeds itself with 5489.
uint32_t genrand_int32(MT_STRUCT_tag* mt);

} // namespace hl::pd
