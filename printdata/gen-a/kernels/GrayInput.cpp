/*
 * Converts 8-bit gray into black ink levels by looking each value up on the first colour LUT's
 * diagonal with random noise added. One template, instantiated with and without paired noise,
 * walks the band two columns at a time and stores either four packed levels or one smoothed level
 * per pair; the two public converters only forward to it. The start-cell routine shares the level
 * lookup but draws nothing, taking its noise from the caller.
 */
#include "gen-a/kernels/GrayInput.h"

#include "gen-a/kernels/BandServices.h"

#include <cstdlib>

namespace hl::genA {

namespace {

constexpr int32_t kEdgeCheck = 25;  // EDGE_CHECK_R: a larger step inside a pair is an edge
constexpr int32_t kSmoothCheck = 8; // EDGE_CHECK_W: a larger P00 move starts a new run
// Equal coordinates g on all three axes give index g x 4096 + g x 64 + g, hence one stride along
// the diagonal.
constexpr int32_t kDiagonal = (1 << (2 * LUT_BIT)) + (1 << LUT_BIT) + 1; // 4161

// The black level at gray-diagonal grid point g.
inline int32_t levelAt(const COLOR_HT_STRUCT_tag* st, int32_t g) {
    return int32_t(st->lut_3d[0][size_t(g) * kDiagonal] >> 24);
}

// The black level of gray value v under pre-noise n.
inline int32_t level(const COLOR_HT_STRUCT_tag* st, int32_t v, int32_t n) {
    return levelAt(st, (st->level_to_grid[v] + n) >> 8);
}

inline int32_t preNoise(uint32_t r) {
    return int32_t((r >> (RAND_BIT - PRE_NOISE_BIT)) & ~1u);
}

template <bool PreTwice>
int32_t monoToK(COLOR_HT_STRUCT_tag* st, int32_t q, int32_t x0, const uint8_t** in) {
    // Refused before the generator is drawn from or an input pointer moves, so the caller's state
    // stays as it was.
    if (st->h_conversion == -1) {
        return 1;
    }
    int32_t step[9];
    get_input_step(st->h_conversion, step);
    uint32_t r = init_rand_num(&st->rand);
    const int32_t end = int32_t(st->run_x + st->run_pixels);
    const bool pairs = st->h_conversion == 0;
    int32_t last_p00 = -(kSmoothCheck + 1); // so that the first flat pair is never averaged
    int32_t smoothed = 0;
    bool after_edge = false;
    // Seeded here for a band whose x0 has bit 1 set: its first pair has no partner before it and
    // shifts its own noise.
    int32_t fresh = preNoise(r);
    uint32_t* words = st->ink_line[3];
    uint32_t* flags = st->edge_flags;
    uint32_t flag_word = 0;
    int32_t k = 0;
    for (int32_t x = x0; x < end; x += 2) {
        int32_t n = preNoise(r);
        if constexpr (PreTwice) {
            if ((x & 2) == 0) {
                fresh = n;
            } else {
                // Noise is even, so the result stays within 0..254: 100 becomes 228, 200 becomes
                // 72.
                n = fresh <= 127 ? fresh + 128 : fresh - 128;
            }
        }
        const int32_t b = int32_t((r >> 1) & 1);
        int32_t p00, p01, p10, p11;
        bool edge;
        // A lone last column takes this branch even in one-to-one conversion, so no byte past the
        // run is read.
        if (x == end - 1 || !pairs) {
            p00 = p01 = in[0][INPUT_OFF0];
            p10 = p11 = in[1][INPUT_OFF0];
            if (step[q] != 0) {
                ++in[0];
                ++in[1];
            }
            // A negative entry ends the step row and the position wraps to its start.
            if (step[++q] < 0) {
                q = 0;
            }
            edge = std::abs(p00 - p10) > kEdgeCheck;
        } else {
            p00 = in[0][0];
            p01 = in[0][1];
            p10 = in[1][0];
            p11 = in[1][1];
            in[0] += 2;
            in[1] += 2;
            edge = std::abs(p00 - p11) > kEdgeCheck || std::abs(p01 - p00) > kEdgeCheck ||
                   std::abs(p01 - p10) > kEdgeCheck;
        }
        if (edge) {
            flag_word |= 1u << k;
            *words++ = uint32_t(level(st, p00, n)) << 24 | uint32_t(level(st, p01, n)) << 16 |
                       uint32_t(level(st, p10, n)) << 8 | uint32_t(level(st, p11, n));
            // The smoothing state is left stale here, which is harmless because this flag makes
            // the next flat pair start afresh.
            after_edge = true;
        } else {
            const int32_t mean = (p00 + p01 + p10 + p11) >> 2;
            int32_t L = 0;
            if constexpr (PreTwice) {
                const int32_t h = n >> 1;
                const int32_t c = st->level_to_grid[mean];
                const int32_t g1 = (c + h) >> 8;
                const int32_t g2 = (c + h + (1 << (PRE_NOISE_BIT - 1)) - 1) >> 8;
                L = levelAt(st, g1);
                // With c = 900 and n = 100, h is 50 and the points are 950 >> 8 = 3 and 1077 >> 8
                // = 4; bit 5 of h rounds their mean up.
                if (g2 != g1) {
                    L = (L + levelAt(st, g2) + ((h >> 5) & 1)) >> 1;
                }
            } else {
                L = level(st, mean, n);
            }
            const bool raw = after_edge || std::abs(p00 - last_p00) > kSmoothCheck;
            smoothed = raw ? L : (L + smoothed + b) >> 1;
            *words++ = uint32_t(smoothed);
            // Compared pair to pair, not with the run's start, so a slow gradient keeps the chain
            // going.
            last_p00 = p00;
            after_edge = false;
        }
        // Stepped once for edge and flat pairs alike, so a pair's random word depends only on its
        // place in the band.
        r = r * 17u - 1u;
        if (++k == 32) {
            *flags++ = flag_word;
            flag_word = 0;
            k = 0;
        }
    }
    if (k > 0) {
        *flags = flag_word;
    }
    return 0;
}

} // namespace

int32_t mono_to_k(COLOR_HT_STRUCT_tag* st, int32_t step_index, int32_t x0, const uint8_t** in) {
    return monoToK<false>(st, step_index, x0, in);
}

int32_t mono_to_k_pre_twice(COLOR_HT_STRUCT_tag* st, int32_t step_index, int32_t x0,
                            const uint8_t** in) {
    return monoToK<true>(st, step_index, x0, in);
}

void mono_to_smb_2x2(const COLOR_HT_STRUCT_tag* st, const uint8_t* const* in, int32_t noise,
                     SMB_STRUCT_tag (*cell)[2]) {
    const SMB_STRUCT_tag* normal = st->smb[0][1];
    for (int32_t l = 0; l < 2; ++l) {
        const SMB_STRUCT_tag& t = normal[level(st, in[l][INPUT_OFF0], noise)];
        cell[l][0] = t;
        cell[l][1] = t;
    }
}

} // namespace hl::genA
