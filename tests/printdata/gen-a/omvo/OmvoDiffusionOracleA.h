// The two-bit error diffusion of one plane of generation A's monochrome-photo kernels, stated
// case by case as the rules read (dot modes 1x1, 2x1 and 4x1; 1x2 runs 1x1): large dots by the
// mask, then the medium and the small pass over every cell, each with its row, carries, pending
// values, zero run and history, both drawing 4 bits at a time from one word of the object's
// generator. Written from the rules alone, with nothing taken from the kernels' rule tables, for
// the kernel tests to compare the modules with.
#pragma once

#include "gen-a/omvo/OmvoHtState.h"

#include <array>
#include <cstdint>
#include <vector>

namespace hl::genA::omvotest {

// The mode picks the length of the zero run, the limits on S that select a case, the history masks
// and the fractions in which the error is shared out.
enum class EdMode { k1x1, k2x1, k4x1 };

// What one printed dot takes off the running error, in the medium and the small pass alike. Four
// of them make 16320, the sum edPassCell tests for a full cell.
inline constexpr int32_t kDotUnit = 4080;

// The generator's next word: ((s0 >> 29) + 8 s1) XOR ((s2 >> 31) + 2 s3), the words moving down.
inline uint32_t oracleRand(OMVO_MPS_RAND_STRUCT_tag* s) {
    // The new word needs all four old ones, so it is worked out before the move; the move then
    // runs from s3 back to s0 so that no word is overwritten before it has been copied down.
    const uint32_t r = ((s->s0 >> 29) + 8u * s->s1) ^ ((s->s2 >> 31) + 2u * s->s3);
    s->s3 = s->s2;
    s->s2 = s->s1;
    s->s1 = s->s0;
    s->s0 = r;
    return r;
}

// What one pass hands from cell to cell. carry_a goes into the next cell's p0 and carry_b into its
// p2. pend_left and pend_right are the next row's values for the current cell's two columns, held
// back because R still has this row's input there; pend_next is the share already owed to the
// column after them. The medium and the small pass each need their own copy.
struct EdPass {
    int32_t carry_a = 0, carry_b = 0, pend_left = 0, pend_right = 0, pend_next = 0;
    int32_t zero_run = 0;
    // Four bits per cell, bit q for pixel q, newest cell lowest. Only cells that reach the end of
    // edPassCell are entered; those that return early leave it as it was.
    uint32_t history = 0;
};

// How many empty cells in a row still pass error on before it is dropped.
inline int32_t zeroRunOf(EdMode m) {
    return m == EdMode::k1x1 ? 5 : m == EdMode::k2x1 ? 7 : 12;
}

// One pass over the cell at column x: f the pass's four values (p0, p1, p2, p3), code the
// cell's four two-bit codes so far, th the cell's threshold, rb the pass's random bits.
inline void edPassCell(EdMode mode, bool small, const int32_t* f, int32_t* R, int32_t x,
                       int32_t th, uint32_t rb, int32_t* code, EdPass& s) {
    // R serves as input and output at once. Up to x - 3 it already holds the next row, x - 2 and x
    // - 1 are replaced by this call, and from x on it is still this row's input. Adding to R[x +
    // 4] therefore feeds a later cell of the same band, while adding to R[x - 3] feeds the band
    // below. The widest reach is x - 9 to x + 10 at 1x1, x - 11 to x + 16 at 2x1 and x - 17 to x +
    // 18 at 4x1, so the row needs that room at both ends.
    const int32_t D = kDotUnit;
    const int32_t zr = zeroRunOf(mode);
    const int32_t S = f[0] + f[1] + f[2] + f[3];
    // Runs from 192 to 1184; rb & 31 = 5 gives 352. It takes five bits although the pool moves on
    // by four, so the top one is seen again by the following pass.
    const int32_t rand_add = 192 + 32 * int32_t(rb & 31);
    const bool m4 = mode == EdMode::k4x1;
    // Shares out the error of a cell treated as a whole, with no dot placed here. The fractions
    // add up to V, apart from what the shifts cut off.
    const auto spread = [&](int32_t V) {
        if (mode == EdMode::k1x1) {
            const int32_t t = V >> 2;
            // The pending values have to be written out before they are replaced below. Plain
            // assignment is right, since the previous cell has already used the input in these two
            // columns.
            R[x - 2] = s.pend_left;
            R[x - 1] = s.pend_right + t;
            s.pend_left = s.pend_next + t;
            s.pend_next = t;
            s.carry_a = t;
        } else if (mode == EdMode::k2x1) {
            // V = 1000 gives t = 250 and t8 = 125: 375 to R[x - 1], 375 to carry_a and 125 each to
            // pend_left and pend_next, 1000 in all.
            const int32_t t = V >> 2, t8 = V >> 3;
            R[x - 2] = s.pend_left;
            R[x - 1] = s.pend_right + t + t8;
            s.pend_left = s.pend_next + t8;
            s.pend_next = t8;
            s.carry_a = t + t8;
        } else {
            // V = 1600 gives t3 = 200, t4 = 100 and t = 300: four shares of 300 and two of 200.
            const int32_t t3 = V >> 3, t4 = V >> 4, t = t3 + t4;
            R[x - 4] += t;
            R[x + 4] += t;
            R[x - 2] = s.pend_left + t;
            R[x - 1] = s.pend_right;
            s.pend_left = s.pend_next + t3;
            s.pend_next = t3;
            s.carry_a = t;
        }
        s.pend_right = 0;
        s.carry_b = 0;
    };
    // Large dots have code 3 and so count here too. In the medium pass, before it has placed
    // anything, this finds the large dots alone.
    const auto medium = [&](int32_t q) { return (code[q] & 2) != 0; };
    // Cases F and 1 (and 2 at 1x1): the medium code always; the small code over a medium or
    // large dot only at 4x1.
    const auto placeOne = [&](int32_t q) {
        if (!small) {
            code[q] |= 2;
        } else if (m4 || !medium(q)) {
            code[q] |= 1;
        }
    };
    // Taken before this pass places a dot, so it tells only of dots from earlier steps.
    const bool any = medium(0) || medium(1) || medium(2) || medium(3);
    if (S == 0) {
        // With the run used up, the waiting error is thrown away and the row cleared. carry_b and
        // pend_right need no reset, as the last spread of the run left them at 0.
        if (s.zero_run == 0) {
            R[x - 2] = 0;
            R[x - 1] = 0;
            s.carry_a = s.pend_next = s.pend_left = 0;
        } else {
            --s.zero_run;
            spread(R[x] + R[x + 1] + s.carry_a + s.carry_b);
        }
        return;
    }
    // Any cell with a value starts the run afresh, whether or not it gets a dot.
    s.zero_run = zr;
    // Four full pixels: each gets its dot with no threshold test. The dots take off exactly S, so
    // only the incoming error is passed on.
    if (S == 16320) {
        for (int32_t q = 0; q < 4; ++q) {
            placeOne(q);
        }
        spread(R[x] + R[x + 1] + s.carry_a + s.carry_b);
        return;
    }
    const int32_t single_max = mode == EdMode::k1x1 ? 768 : mode == EdMode::k2x1 ? 576 : 640;
    if (S <= single_max) {
        // Case 1 (and case 2 at 1x1, which lowers V in both passes).
        const bool both_lower = mode == EdMode::k1x1 && S > 384;
        int32_t V = S + R[x] + R[x + 1] + s.carry_a + s.carry_b;
        // A dot already in the cell is charged against this one, which mostly keeps a second dot
        // away. The medium pass does this only at 1x1 with S above 384.
        if (any && (small || both_lower)) {
            V -= D;
        }
        // The random part raises the limit by 0 to 60 in steps of 4. A value equal to the limit
        // gives no dot, and the whole V is spread.
        if (V <= th + 4 * int32_t(rb & 15)) {
            spread(V);
            return;
        }
        // The pixel is drawn at random, not chosen by its value. The same two bits also pick the
        // error pattern at 1x1 and 2x1.
        const int32_t k = int32_t(rb & 3);
        placeOne(k);
        // Usually negative, as the dot takes more than the cell held. The shifts round down: e =
        // -2081 gives sh(3) = -261.
        const int32_t e = V - D;
        const auto sh = [e](int32_t n) { return e >> n; };
        const int32_t pl = s.pend_left, pr = s.pend_right, pn = s.pend_next;
        R[x - 2] = pl;
        // The shares here make 13/16 of e; each of the three branches below hands out the other
        // 3/16.
        if (mode == EdMode::k1x1 && S <= 384) {
            R[x - 3] += sh(3);
            R[x - 5] += sh(4);
            R[x + 4] += sh(4);
            R[x + 6] += sh(4);
            R[x - 1] = pr + sh(3);
            s.pend_left = pn + sh(3);
            s.pend_next = sh(3);
            s.carry_a = sh(3);
            // The lighter the cell, the farther the error reaches, which keeps lone dots apart.
            // With k at 0 a cell borrows the pattern of the next lighter band: S = 100 then
            // spreads as S = 60 does, and S = 200 as S = 100 does.
            if (S <= 64 || (S <= 128 && k == 0)) {
                R[x - 7] += sh(4);
                R[x + 8] += sh(4);
                R[x - 9] += sh(5);
                R[x + 10] += sh(5);
                s.pend_right = 0;
                s.carry_b = 0;
            } else if (S <= 128 || k == 0) {
                R[x - 7] += sh(4);
                R[x + 8] += sh(4);
                s.pend_right = sh(4);
                s.carry_b = 0;
            } else {
                s.pend_right = sh(3);
                s.carry_b = sh(4);
            }
        } else if (mode == EdMode::k1x1) {
            // Shares worth 11/16 of e; the two branches below place the remaining 5/16, differing
            // only in whether 1/16 goes to R[x + 6] or stays in pend_left.
            R[x - 3] += sh(4);
            R[x + 4] += sh(3);
            R[x - 1] = pr + sh(3);
            s.carry_a = sh(2);
            s.pend_next = sh(3);
            s.pend_right = 0;
            s.carry_b = 0;
            if (S <= 576 || k == 0) {
                R[x + 6] += sh(4);
                s.pend_left = pn + sh(2);
            } else {
                s.pend_left = pn + sh(2) + sh(4);
            }
        } else if (mode == EdMode::k2x1) {
            const int32_t e4 = sh(4), e3 = sh(3);
            const auto add = [&](std::initializer_list<int32_t> cols, int32_t v) {
                for (const int32_t c : cols) {
                    R[x + c] += v;
                }
            };
            // Four patterns, each adding up to e. As at 1x1, k at 0 moves a cell to the next wider
            // one: S = 500 takes the third instead of the fourth.
            if (S <= 64 || (S <= 128 && k == 0)) {
                add({-11, -9, -7, -5, -3, 4, 6, 8, 10, 12, 14, 16}, e4);
                R[x - 1] = pr + e4;
                s.pend_left = pn + e4;
                s.carry_a = e4;
                s.pend_next = e4;
                s.pend_right = 0;
                s.carry_b = 0;
            } else if (S <= 128 || (S <= 320 && k == 0)) {
                add({-11, -9, -7, -5, -3, 4, 6, 8, 10, 12}, e4);
                R[x - 1] = pr + e4;
                s.pend_left = pn + e4;
                s.carry_a = e4;
                s.pend_next = e4;
                s.pend_right = e4;
                s.carry_b = e4;
            } else if (S <= 320 || k == 0) {
                add({-7, -3, 6, 8}, e4);
                add({-5, 4}, e3);
                R[x - 1] = pr + e3;
                s.pend_left = pn + e4;
                s.carry_a = e3;
                s.pend_next = e4;
                s.pend_right = e4;
                s.carry_b = e4;
            } else {
                add({-5}, e4);
                add({-3}, e3);
                // Half of the error goes to p0 of the cell two further on, in this same band.
                add({4}, sh(1));
                R[x - 1] = pr + e3;
                s.pend_left = pn + e3;
                s.carry_a = e4;
                s.pend_next = 0;
                s.pend_right = 0;
                s.carry_b = 0;
            }
        } else {
            // Bands 1a to 1g: one column per band, rows as the table's (columns x-17 ... x+18,
            // then R[x-1], pend_left, pend_right, carry_a, carry_b, pend_next).
            const int32_t band = S <= 64    ? 0
                                 : S <= 128 ? 1
                                 : S <= 192 ? 2
                                 : S <= 256 ? 3
                                 : S <= 320 ? 4
                                 : S <= 448 ? 5
                                            : 6;
            const int32_t n = 0; // "–": nothing
            const int32_t a = sh(5), b = sh(5) + sh(6), c = ((sh(3) + sh(5)) >> 2), d4 = sh(4);
            const int32_t cols[16] = {-17, -15, -13, -11, -9, -7, -5, -3,
                                      4,   6,   8,   10,  12, 14, 16, 18};
            // Rows follow cols, columns follow band. Band 0 reaches from x - 17 to x + 18, band 6
            // only from x - 5 to x + 8. Unlike the other modes, k plays no part in choosing the
            // pattern.
            const int32_t add[16][7] = {
                {a, n, n, n, n, n, n},
                {a, a, n, n, n, n, n},
                {a, a, a, n, n, n, n},
                {c, b, b, (sh(4) + sh(6)) >> 1, n, n, n},
                {c, b, b, sh(4) - sh(6), sh(4) - sh(6), n, n},
                {b, b, b, sh(4) - sh(6), sh(4) - sh(7), a, n},
                {b, b, b, sh(4) - sh(7), d4, sh(4) - sh(6), a},
                {b, b, b, d4, sh(4) + sh(7), d4, d4},
                {d4, d4, sh(4) + sh(6), sh(4) + sh(5), sh(4) + sh(5), sh(3) + sh(6), sh(3) + sh(5)},
                {d4, d4, sh(4) + sh(6), sh(4) + sh(6) + sh(7), sh(4) + sh(5), sh(3) - sh(6),
                 sh(3)},
                {b, b, d4, sh(4) + sh(6), sh(4) + sh(6), sh(4) + sh(6), d4},
                {c, b, d4, d4, d4, n, n},
                {c, b, b, sh(4) - sh(7), n, n, n},
                {a, a, a, n, n, n, n},
                {a, a, n, n, n, n, n},
                {a, n, n, n, n, n, n},
            };
            const int32_t f46 = sh(4) + sh(6);
            const int32_t em1[7] = {d4, d4, d4, d4, d4, f46, sh(4) + sh(5)};
            const int32_t pleft[7] = {d4, d4, d4, d4, f46, sh(4) + sh(5), f46};
            const int32_t pright[7] = {sh(4) - sh(6), d4, d4, d4, d4, f46, f46};
            const int32_t ca[7] = {d4, d4, d4, d4, sh(3) - sh(6), sh(3), sh(3) + sh(6)};
            const int32_t cb[7] = {sh(4) - sh(6), d4, d4, d4, d4, f46, f46};
            const int32_t pnext[7] = {d4, d4, d4, d4, d4, f46, f46};
            for (int32_t i = 0; i < 16; ++i) {
                R[x + cols[i]] += add[i][band];
            }
            R[x - 1] = pr + em1[band];
            s.pend_left = pn + pleft[band];
            s.pend_right = pright[band];
            s.carry_a = ca[band];
            s.carry_b = cb[band];
            s.pend_next = pnext[band];
        }
        return;
    }

    // The pixel-by-pixel cases. lift(q): whether pixel q's limit takes rand_add.
    enum Lift { kEither, kBoth, kHistory };
    // Together these say when a pixel is held back: mask picks the recent dots that matter, kind
    // how they combine with the random bits.
    Lift kind[4] = {};
    uint32_t mask[4] = {};
    bool hybrid = false;
    int32_t rule = 0; // which set of formulas below
    if (mode != EdMode::k4x1) {
        // Upper limits of rules 3 and 4. A sum of 2000 falls under rule 4 at 1x1 but under rule 3
        // at 2x1.
        const int32_t b3 = mode == EdMode::k1x1 ? 1536 : 2560;
        const int32_t b4 = mode == EdMode::k1x1 ? 3392 : 3072;
        if (mode == EdMode::k2x1 && S <= 832) {
            hybrid = true;
            rule = 10;
            for (int32_t q = 0; q < 4; ++q) {
                kind[q] = kBoth;
                // The same pixel in the last five recorded cells; 0x111 looks back three cells and
                // 0x11 two.
                mask[q] = 0x11111u << q;
            }
        } else if (S <= b3) {
            rule = 3;
            const Lift k3[4] = {kEither, kBoth, kEither, kEither};
            for (int32_t q = 0; q < 4; ++q) {
                kind[q] = k3[q];
                mask[q] = 0x111u << q;
            }
        } else if (S <= b4) {
            rule = 4;
            const Lift k4[4] = {kEither, kEither, kBoth, kEither};
            for (int32_t q = 0; q < 4; ++q) {
                kind[q] = k4[q];
                mask[q] = 0x111u << q;
            }
        } else {
            rule = 5;
            for (int32_t q = 0; q < 4; ++q) {
                kind[q] = kEither;
                mask[q] = 0x11u << q;
            }
        }
    } else {
        rule = S <= 1472 ? 42 : S <= 1792 ? 43 : S <= 2880 ? 44 : S <= 5440 ? 45 : S <= 11520 ? 5 : 47;
        // All four pixels of the last recorded cell, plus some of the one before it: p0 for q = 0,
        // p0 and p1 for q = 1, p2 for q = 2, p2 and p3 for q = 3.
        const uint32_t wide[4] = {0x1F, 0x3F, 0x4F, 0xCF};
        for (int32_t q = 0; q < 4; ++q) {
            kind[q] = kHistory;
            mask[q] = rule == 5 ? 0x11u << q : wide[q];
        }
    }
    uint32_t bits = 0;
    // Settles one pixel and returns the error left over, which the later pixels take in; the calls
    // must therefore run from p0 to p3. A set bit means that a dot was charged, even where the
    // code stays the same.
    const auto decide = [&](int32_t q, int32_t u) {
        const bool held = (s.history & mask[q]) != 0;
        const bool lift = kind[q] == kHistory ? held
                          : kind[q] == kEither ? held || (rb & 14) == 0
                                               : held && (rb & 6) != 0;
        const int32_t limit = th + (lift ? rand_add : 0);
        // A pixel that already has a medium or large dot is charged for it without a test, and its
        // code is left alone, at 4x1 too. The hybrid rule skips this and tests every pixel.
        if (!hybrid && medium(q)) {
            bits |= 1u << q;
            return u - D;
        }
        if (limit < u) {
            bits |= 1u << q;
            if (!small) {
                code[q] |= 2;
            } else if (!medium(q)) {
                // Over a medium or large dot, possible here only under the hybrid rule, the code
                // stays but the dot is still charged and recorded.
                code[q] |= 1;
            }
            return u - D;
        }
        return u;
    };
    // The hybrid rule first tests the cell as a whole, with no random part. If it fails, the cell
    // is spread like an empty one and the history stays put; if it passes, the pixels are decided
    // one by one and may still get several dots or none.
    if (hybrid) {
        int32_t V = S + R[x] + R[x + 1] + s.carry_a + s.carry_b;
        if (any) {
            V -= D;
        }
        if (V <= th) {
            spread(V);
            return;
        }
    }
    // Copies of the previous cell's values, since the rules overwrite the fields in differing
    // orders.
    const int32_t pl = s.pend_left, pr = s.pend_right, pn = s.pend_next;
    int32_t u0 = decide(0, s.carry_a + f[0] + R[x]);
    int32_t u1 = 0, u2 = 0, u3 = 0;
    // In each rule the fractions of every u add up to one. Under rule 3, u0 = 800 gives 300 to p1,
    // 200 to p2 and 300 to p3. The old carry_b goes into u2, so it may be replaced only after
    // decide(2).
    switch (rule) {
    case 10: // 2x1 case 2
        u1 = decide(1, (u0 >> 2) + (u0 >> 3) + f[1] + R[x + 1]);
        u2 = decide(2, (u0 >> 2) + (u1 >> 2) + f[2] + s.carry_b);
        u3 = decide(3, (u0 >> 2) + (u0 >> 3) + (u1 >> 3) + (u1 >> 4) + (u2 >> 2) + (u2 >> 3) + f[3]);
        // The next row's value for this column was written by the previous cell, hence the
        // addition; x - 2 and x - 1 are assigned.
        R[x - 4] += u2 >> 3;
        R[x - 2] = pl + (u2 >> 3);
        R[x + 3] += u3 >> 3;
        R[x - 1] = pr + (u3 >> 3);
        s.pend_left = pn + (u3 >> 3);
        s.pend_right = (u2 >> 2) + (u3 >> 3);
        s.carry_b = (u1 >> 3) + (u1 >> 4) + (u3 >> 2);
        s.carry_a = (u1 >> 2) + (u1 >> 3) + (u2 >> 3) + (u3 >> 3);
        s.pend_next = u3 >> 3;
        break;
    case 3:
        u1 = decide(1, (u0 >> 2) + (u0 >> 3) + f[1] + R[x + 1]);
        u2 = decide(2, (u0 >> 2) + (u1 >> 2) + f[2] + s.carry_b);
        u3 = decide(3, (u0 >> 2) + (u0 >> 3) + (u1 >> 3) + (u2 >> 2) + (u2 >> 3) + f[3]);
        R[x - 2] = pl + (u2 >> 3);
        R[x - 1] = pr + (u3 >> 3);
        R[x + 3] += u3 >> 3;
        s.pend_left = pn + (u2 >> 3) + (u3 >> 3);
        s.carry_a = (u1 >> 2) + (u1 >> 3) + (u2 >> 3) + (u3 >> 3);
        s.carry_b = (u1 >> 2) + (u3 >> 3) + (u3 >> 4);
        s.pend_right = (u2 >> 2) + (u3 >> 3);
        s.pend_next = (u3 >> 3) + (u3 >> 4);
        break;
    case 4:
    case 47: {
        const bool m7 = rule == 47;
        u1 = decide(1, (u0 >> 1) + f[1] + R[x + 1]);
        u2 = decide(2, (u0 >> 2) + (u1 >> 2) + f[2] + s.carry_b);
        int32_t h = u2 >> 1, q = u2 >> 2;
        // When p2 was charged a dot and the random bit is set, its shares for p3 and R[x - 1] are
        // evened out: u2 = 800 gives 300 and 300 instead of 400 and 200. The total stays the same.
        if ((bits & 4) != 0 && (rb & 2) != 0) {
            h = q = (u2 >> 2) + (u2 >> 3);
        }
        u3 = decide(3, m7 ? h + (u0 >> 2) + (u1 >> 3) + f[3] : h + (u0 >> 3) + (u1 >> 3) + f[3]);
        R[x - 2] = pl;
        R[x - 1] = pr + (m7 ? q : (u0 >> 3) + q);
        s.carry_b = (u1 >> 2) + (u3 >> 2);
        s.carry_a = (u1 >> 3) + (u1 >> 2) + (u3 >> 2);
        s.pend_left = pn + (u2 >> 3) + (u3 >> 2);
        s.pend_right = (u2 >> 3) + (u3 >> 3);
        s.pend_next = u3 >> 3;
        break;
    }
    case 5:
        u1 = decide(1, (u0 >> 2) + (u0 >> 3) + f[1] + R[x + 1]);
        u2 = decide(2, (u0 >> 2) + (u0 >> 3) + (u1 >> 2) + f[2] + s.carry_b);
        u3 = decide(3, (u0 >> 2) + (u1 >> 2) + (u2 >> 2) + (u2 >> 5) + f[3]);
        R[x - 2] = pl;
        R[x - 1] = pr + (u2 >> 2) - (u2 >> 5);
        s.pend_right = (u2 >> 2) - (u2 >> 5) + (u3 >> 2);
        s.pend_left = pn + (u2 >> 2) + (u2 >> 5) + (u3 >> 3);
        s.carry_a = (u1 >> 2) + (u3 >> 3);
        s.carry_b = (u1 >> 2) + (u3 >> 2);
        s.pend_next = u3 >> 2;
        break;
    case 42:
    case 43:
        u1 = decide(1, (u0 >> 2) + (u0 >> 4) + (u0 >> 5) + f[1] + R[x + 1]);
        // Rules 42 and 43 differ only in how u0 and u1 are split among p2, p3 and carry_a; what
        // follows is common to both.
        if (rule == 42) {
            u2 = decide(2, (u0 >> 3) + (u1 >> 2) + f[2] + s.carry_b);
            u3 = decide(3, (u0 >> 2) + (u0 >> 3) + (u0 >> 4) + (u0 >> 5) + (u1 >> 2) + (u2 >> 3) +
                               (u2 >> 4) + f[3]);
            s.carry_a = (u1 >> 3) + (u2 >> 3) + (u2 >> 4) + (u3 >> 2);
        } else {
            u2 = decide(2, (u0 >> 4) + (u1 >> 3) + (u1 >> 4) + f[2] + s.carry_b);
            u3 = decide(3, (u0 >> 1) + (u0 >> 5) + (u1 >> 2) + (u1 >> 4) + (u1 >> 5) + (u2 >> 3) +
                               (u2 >> 4) + f[3]);
            s.carry_a = (u1 >> 4) + (u1 >> 5) + (u2 >> 3) + (u2 >> 4) + (u3 >> 2);
        }
        R[x - 2] = pl + (u3 >> 4);
        R[x - 1] = pr + (u2 >> 3) + (u3 >> 4);
        R[x + 3] += (u0 >> 4) + (u1 >> 4) + (u2 >> 3) + (u2 >> 4) + (u3 >> 4);
        R[x + 4] += (u1 >> 3) + (u3 >> 4);
        s.pend_left = pn + (u2 >> 3) + (u3 >> 3);
        s.pend_right = u3 >> 3;
        s.carry_b = (u1 >> 3) + (u1 >> 4) + (u2 >> 3) + (u3 >> 2);
        s.pend_next = u2 >> 4;
        break;
    case 44:
        u1 = decide(1, (u0 >> 2) + (u0 >> 3) + (u0 >> 5) + f[1] + R[x + 1]);
        u2 = decide(2, (u0 >> 4) + (u0 >> 5) + (u1 >> 4) + f[2] + s.carry_b);
        u3 = decide(3, (u0 >> 2) + (u0 >> 3) + (u0 >> 4) + (u1 >> 2) + (u1 >> 3) + (u1 >> 5) +
                           (u2 >> 3) + f[3]);
        R[x - 2] = pl + (u3 >> 4);
        R[x - 1] = pr + (u2 >> 3) + (u2 >> 4) + (u3 >> 4);
        R[x + 3] += (u0 >> 4) + (u1 >> 4) + (u2 >> 2) + (u3 >> 3);
        R[x + 4] += (u1 >> 3) + (u1 >> 5) + (u3 >> 4);
        s.pend_left = pn + (u3 >> 4);
        s.pend_right = (u2 >> 4) + (u2 >> 5) + (u3 >> 3) + (u3 >> 4);
        s.carry_a = (u1 >> 3) + (u1 >> 5) + (u2 >> 3) + (u2 >> 4) + (u3 >> 3) + (u3 >> 4);
        s.carry_b = (u1 >> 3) + (u1 >> 5) + (u2 >> 4) + (u2 >> 5) + (u3 >> 2);
        s.pend_next = u2 >> 4;
        break;
    default: // 45
        u1 = decide(1, (u0 >> 2) + (u0 >> 4) + (u0 >> 5) + f[1] + R[x + 1]);
        u2 = decide(2, (u0 >> 3) + (u0 >> 5) + (u1 >> 2) + (u1 >> 3) + (u1 >> 5) + f[2] +
                           s.carry_b);
        u3 = decide(3, (u0 >> 2) + (u0 >> 3) + (u0 >> 4) + (u1 >> 2) + (u1 >> 5) + (u2 >> 3) +
                           (u2 >> 4) + f[3]);
        R[x - 2] = pl + (u2 >> 4) + (u3 >> 4);
        R[x - 1] = pr + (u2 >> 2) + (u2 >> 4) + (u3 >> 4);
        R[x + 3] += (u1 >> 4) + (u2 >> 3);
        R[x + 4] += u1 >> 3;
        s.pend_left = pn + (u2 >> 3) + (u3 >> 3);
        s.pend_right = (u2 >> 4) + (u3 >> 3) + (u3 >> 4);
        s.carry_a = (u1 >> 3) + (u3 >> 3) + (u3 >> 4);
        s.carry_b = (u0 >> 4) + (u2 >> 3) + (u3 >> 2);
        s.pend_next = u3 >> 3;
        break;
    }
    // Dots on p0 and p3 give bits = 9, so the next recorded cell finds those two pixels held under
    // the 0x111 masks and the others not.
    s.history = (s.history << 4) | bits;
}

// One cell's input: its four pixels' dot-size entries (p0, p1, p2, p3) and mask values.
struct EdCell {
    std::array<OMVO_SMB_STRUCT_tag, 4> e;
    std::array<int32_t, 4> m;
};

// One call over the cells from column x0: their codes (p0, p1, p2, p3 of each cell), the rows
// after it (`medium` and `small`, page columns, both with room before column 0) and the
// generator moved on by one word.
inline std::vector<std::array<int32_t, 4>> edBand(EdMode mode, const std::vector<EdCell>& cells,
                                                  int32_t x0, const int32_t* thresh,
                                                  OMVO_MPS_RAND_STRUCT_tag* rand, int32_t* medium,
                                                  int32_t* small) {
    // Drawn once per call, even with no cells. Later refills are derived from this word alone and
    // leave the generator untouched.
    uint32_t rand_word = oracleRand(rand);
    uint32_t small_bits = 0;
    EdPass pm, ps;
    // Each call starts with a full run, so empty cells at the left edge still pass on the error of
    // the row above.
    pm.zero_run = ps.zero_run = zeroRunOf(mode);
    std::vector<std::array<int32_t, 4>> codes;
    int32_t last = 0;
    for (size_t c = 0; c < cells.size(); ++c) {
        const int32_t x = x0 + 2 * int32_t(c);
        std::array<int32_t, 4> code{};
        int32_t fm[4], fs[4];
        for (int32_t q = 0; q < 4; ++q) {
            const OMVO_SMB_STRUCT_tag& e = cells[c].e[size_t(q)];
            // Large dots are settled for the whole cell first, because both passes read the codes.
            code[size_t(q)] = cells[c].m[size_t(q)] < e.b ? 3 : 0;
            fm[q] = e.m;
            fs[q] = e.s;
        }
        // Both passes draw from one pool, each moving it on by four bits. A pool of 0x1203 serves
        // as 0x1203, 0x120, 0x12 and 0x1 in turn. It is refilled as soon as what is left is zero,
        // which can come early: 0x0003 lasts for one pass only.
        uint32_t mb = small_bits >> 4;
        if (mb == 0) {
            rand_word = rand_word * 17u - 1u;
            mb = rand_word >> 16;
        }
        const auto th = [thresh](const int32_t* f) {
            // Four values of 4080 give index 255, the highest if no value exceeds that.
            return thresh[(f[0] + f[1] + f[2] + f[3]) >> 6];
        };
        edPassCell(mode, false, fm, medium, x, th(fm), mb, code.data(), pm);
        small_bits = mb >> 4;
        if (small_bits == 0) {
            // The factor depends on which pass finds the pool empty, 17 for medium and 9 for
            // small, so the order of the passes also fixes the random sequence.
            rand_word = rand_word * 9u - 1u;
            small_bits = rand_word >> 16;
        }
        // Must follow the medium pass, whose dots in code decide where small ones may go.
        edPassCell(mode, true, fs, small, x, th(fs), small_bits, code.data(), ps);
        codes.push_back(code);
        last = x;
    }
    // No further cell will write out the last two columns, so it is done here; pend_next has no
    // column left and is dropped. With no cells this sets columns 0 and 1 to zero.
    medium[last] = pm.pend_left;
    medium[last + 1] = pm.pend_right;
    small[last] = ps.pend_left;
    small[last + 1] = ps.pend_right;
    return codes;
}

} // namespace hl::genA::omvotest
