/*
 * Fills a 624-word state from a seed or key array, regenerates it as a block when its words run
 * out, and tempers one word per output. The next pointer points into the struct's own state array,
 * so a plain copy of the struct would go on reading the original.
 */
#include "common/Mt19937.h"

namespace hl::pd {

namespace {

constexpr int32_t kShift = 397;
constexpr uint32_t kMatrixA = 0x9908b0dfu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7fffffffu;

void init_genrand(uint32_t seed, MT_STRUCT_tag* mt) {
    mt->state[0] = seed;
    for (int32_t i = 1; i < kMtWords; ++i) {
        const uint32_t prev = mt->state[i - 1];
        mt->state[i] = 1812433253u * (prev ^ (prev >> 30)) + static_cast<uint32_t>(i);
    }
    mt->left = 1;
    mt->initialised = 1;
    mt->next = mt->state;
}

uint32_t mix(uint32_t u, uint32_t v) {
    const uint32_t y = (u & kUpperMask) | (v & kLowerMask);
    return (y >> 1) ^ ((v & 1u) != 0 ? kMatrixA : 0u);
}

// Works in place and in ascending order: words 0 to 226 use old words 397 places ahead, while
// later ones use words already renewed 227 places back.
void next_state(MT_STRUCT_tag* mt) {
    if (mt->initialised == 0) {
        init_genrand(5489u, mt);
    }
    uint32_t* s = mt->state;
    int32_t k = 0;
    for (; k < kMtWords - kShift; ++k) {
        s[k] = s[k + kShift] ^ mix(s[k], s[k + 1]);
    }
    for (; k < kMtWords - 1; ++k) {
        s[k] = s[k + kShift - kMtWords] ^ mix(s[k], s[k + 1]);
    }
    s[kMtWords - 1] = s[kShift - 1] ^ mix(s[kMtWords - 1], s[0]);
    mt->left = kMtWords;
    mt->next = mt->state;
}

} // namespace

void init_by_array(const uint32_t* key, int32_t key_length, MT_STRUCT_tag* mt) {
    init_genrand(19650218u, mt);
    uint32_t* s = mt->state;
    int32_t i = 1;
    int32_t j = 0;
    // Runs at least 624 steps, so key needs at least one word. With four key words, i covers 1 to
    // 623, then 1 again, and the second loop starts at 2.
    for (int32_t k = kMtWords > key_length ? kMtWords : key_length; k > 0; --k) {
        s[i] =
            (s[i] ^ ((s[i - 1] ^ (s[i - 1] >> 30)) * 1664525u)) + key[j] + static_cast<uint32_t>(j);
        ++i;
        ++j;
        if (i >= kMtWords) {
            s[0] = s[kMtWords - 1];
            i = 1;
        }
        if (j >= key_length) {
            j = 0;
        }
    }
    for (int32_t k = kMtWords - 1; k > 0; --k) {
        s[i] = (s[i] ^ ((s[i - 1] ^ (s[i - 1] >> 30)) * 1566083941u)) - static_cast<uint32_t>(i);
        ++i;
        if (i >= kMtWords) {
            s[0] = s[kMtWords - 1];
            i = 1;
        }
    }
    s[0] = 0x80000000u; // guarantees a non-zero state
    // One left makes the first genrand_int32 call count down to 0 and regenerate before it gives
    // out a word.
    mt->left = 1;
    mt->initialised = 1;
}

uint32_t genrand_int32(MT_STRUCT_tag* mt) {
    if (--mt->left <= 0 || mt->initialised == 0) {
        next_state(mt);
    }
    return mt_temper(*mt->next++);
}

} // namespace hl::pd
