// An independent, cell-by-cell statement of the two-bit multi-size error diffusion of dot mode
// 1x1 (big dots by the mask, then a medium and a small pass, each with its own row, carries,
// repeat history and idle counter), written straight from its rules with no shared tables, so
// that the kernel's table-driven form can be compared with it dot for dot and entry for entry.
#pragma once

#include "gen-a/kernels/KernelPartsA.h"

#include <cstdint>

namespace hl::genA::test {

// A two-by-two cell with ink goes through a big-dot mask test and then through oraclePass twice,
// medium before small, on the same two output words, so that the small pass sees the larger dots
// already placed. oracleEdMS visits the cells from left to right and writes the words out when
// sixteen pixels are full. Each error row is updated in place: a cell reads its own two entries,
// and what it leaves for them waits in the OraclePass carries until the next cell stores it. Cells
// must therefore run in order, with the last cell's carries stored after the loop.
struct OraclePass {
    int32_t a = 0, b = 0, c = 0, d = 0, e = 0; // right_top, right_bottom, down_odd/next/even
    uint32_t h = 0;                            // dot history, four flags per recorded cell
    int32_t n = 5;                             // idle counter
};

// One cell's words and where its sub-pixels sit.
struct OracleCell {
    // Sub-pixels 0 and 1 sit in w[0], 2 and 3 in w[1]; j >> 1 picks the line and j & 1 the column.
    uint32_t* w[2];
    int32_t pos;
    uint32_t mask(int32_t j, int32_t code) const {
        return uint32_t(code) << genB::kern::pixel_shift<2>[pos + (j & 1)];
    }
    // Tests the high code bit only, so medium (2) and big (3) dots count and a small dot (1) does
    // not.
    bool on(int32_t j) const { return (*w[j >> 1] & mask(j, 2)) != 0; }
    void set(int32_t j, int32_t code) const { *w[j >> 1] |= mask(j, code); }
};

// One pass over a cell: V the pass's total, A the sub-pixel rates, rho its random value,
// `small` the small pass (S dots on free sub-pixels only; the light case counts larger dots).
inline void oraclePass(OraclePass& P, int32_t* E, int32_t x, int32_t V, const int32_t* A,
                       uint32_t rho, const int32_t* T, const OracleCell& cell, bool small) {
    const int32_t code = small ? 1 : 2;
    auto put = [&](int32_t j) {
        // Codes are ORed in: a medium 2 leaves a big 3 as it is, but a small 1 on a medium 2 would
        // turn it into a big dot, hence the check.
        if (!small || !cell.on(j)) {
            cell.set(j, code);
        }
    };
    const bool any_on = cell.on(0) || cell.on(1) || cell.on(2) || cell.on(3);
    // V is at most 4 x 4080 = 16320, which gives index 255.
    const int32_t t = T[V >> 6];
    // Passes a whole sum on in quarters q: to the right, to the previous cell's odd column, to
    // this cell's even column and to the next cell's even column.
    auto passOn = [&](int32_t q) {
        E[x - 2] = P.e;
        E[x - 1] = P.c + q;
        P.e = P.d + q;
        P.d = q;
        P.a = q;
        P.b = 0;
        P.c = 0;
        P.n = 5;
    };
    if (V == 0) {
        // Five empty cells in a row still pass error on (n falls from 5 to 0); from the sixth on
        // the error is dropped and the entries behind are zeroed. b and c need no reset, since
        // passOn has already cleared them.
        if (P.n == 0) {
            E[x - 2] = 0;
            E[x - 1] = 0;
            P.a = P.d = P.e = 0;
        } else {
            // Taken before passOn, which resets the counter to 5.
            const int32_t n = P.n - 1;
            passOn((E[x] + E[x + 1] + P.a + P.b) >> 2);
            P.n = n;
        }
        return;
    }
    if (V <= 768) {
        int32_t s = V + E[x] + E[x + 1] + P.a + P.b;
        // A larger dot in the cell pays for one dot in advance; the medium pass ignores it up to a
        // total of 384.
        if ((V > 384 || small) && any_on) {
            s -= 4080;
        }
        if (s <= t + 4 * int32_t(rho & 15)) {
            passOn(s >> 2);
            return;
        }
        const int32_t k = int32_t(rho & 3);
        put(k);
        const int32_t err = s - 4080;
        if (V <= 384) {
            // Each of the three variants hands out the whole error, up to rounding. With V = 100
            // and err = -800, five shares of g = -100 and six of hh = -50 make -800.
            const int32_t g = err >> 3, hh = err >> 4, f = err >> 5;
            E[x - 3] += g;
            E[x - 5] += hh;
            // Entries ahead of x have not been read yet, so these shares act on this same line
            // pair, while those behind x wait for the next. The reach of x - 9 to x + 10 needs
            // margins at both row ends.
            E[x + 4] += hh;
            E[x + 6] += hh;
            E[x - 2] = P.e;
            E[x - 1] = P.c + g;
            P.e = P.d + g;
            if (V > 128) {
                P.a = g, P.b = hh, P.c = g, P.d = g;
            } else {
                E[x - 7] += hh;
                E[x + 8] += hh;
                if (V > 64) {
                    P.a = g, P.b = 0, P.c = hh, P.d = g;
                } else {
                    E[x - 9] += f;
                    E[x + 10] += f;
                    P.a = g, P.b = 0, P.c = 0, P.d = g;
                }
            }
        } else {
            const int32_t Q = err >> 2, g = err >> 3, hh = err >> 4;
            E[x - 3] += hh;
            E[x - 2] = P.e;
            E[x + 4] += g;
            E[x - 1] = P.c + g;
            if (V > 576 && k != 0) {
                P.e = Q + hh + P.d;
            } else {
                E[x + 6] += hh;
                P.e = Q + P.d;
            }
            P.a = Q, P.d = g, P.b = 0, P.c = 0;
        }
        P.n = 5;
        return;
    }
    // Four dots cost exactly the cell's total, so only the incoming error moves on; the history is
    // not touched.
    if (V == 16320) {
        for (int32_t j = 0; j < 4; ++j) {
            put(j);
        }
        passOn((E[x] + E[x + 1] + P.a + P.b) >> 2);
        return;
    }
    const int32_t add = 192 + 32 * int32_t(rho & 31);
    uint32_t flags = 0;
    // A sub-pixel holding a larger dot is charged and recorded without a test. Otherwise a dot at
    // the window's positions in recent recorded cells raises the threshold by 192 to 1184, which
    // discourages repeats.
    auto decide = [&](int32_t j, int32_t& s, uint32_t window) {
        if (cell.on(j)) {
            s -= 4080;
            flags |= 1u << j;
        } else if (s > ((P.h & window) != 0 ? t + add : t)) {
            put(j);
            s -= 4080;
            flags |= 1u << j;
        }
    };
    // The forms below overwrite P while they still need the incoming carries, for example o.d
    // after P has changed.
    const OraclePass o = P;
    int32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    if (V <= 1536) { // form C
        s0 = A[0] + E[x] + o.a;
        decide(0, s0, 0x333);
        s1 = A[1] + E[x + 1] + (s0 >> 2) + (s0 >> 3);
        decide(1, s1, 0x222);
        s2 = A[2] + o.b + (s0 >> 2) + (s1 >> 2);
        decide(2, s2, 0x444);
        s3 = A[3] + (s0 >> 2) + (s0 >> 3) + (s1 >> 3) + (s2 >> 2) + (s2 >> 3);
        decide(3, s3, 0x888);
        const int32_t g3 = s3 >> 3, k3 = g3 + (s3 >> 4);
        E[x - 2] = o.e + (s2 >> 3);
        E[x + 3] += g3;
        E[x - 1] = o.c + g3;
        P.e = o.d + (s2 >> 3) + g3;
        P.a = (s2 >> 3) + g3 + (s1 >> 2) + (s1 >> 3);
        P.b = (s1 >> 2) + k3;
        P.c = (s2 >> 2) + g3;
        P.d = k3;
    } else if (V <= 3392) { // form D
        s0 = A[0] + E[x] + o.a;
        decide(0, s0, 0x111);
        s1 = A[1] + E[x + 1] + (s0 >> 1);
        decide(1, s1, 0x222);
        s2 = A[2] + o.b + (s0 >> 2) + (s1 >> 2);
        decide(2, s2, 0x444);
        // When sub-pixel 2 has a dot, one random bit can move an eighth of its error from
        // sub-pixel 3 to the row below; the shares still add up to the whole.
        const bool alt = (flags & 4) != 0 && (rho & 2) != 0;
        const int32_t u = alt ? (s2 >> 2) + (s2 >> 3) : s2 >> 1;
        const int32_t z = alt ? (s2 >> 2) + (s2 >> 3) : s2 >> 2;
        s3 = A[3] + u + (s0 >> 3) + (s1 >> 3);
        decide(3, s3, 0x888);
        E[x - 2] = o.e;
        E[x - 1] = o.c + (s0 >> 3) + z;
        P.e = o.d + (s2 >> 3) + (s3 >> 2);
        P.b = (s3 >> 2) + (s1 >> 2);
        P.a = (s1 >> 3) + (s3 >> 2) + (s1 >> 2);
        P.c = (s2 >> 3) + (s3 >> 3);
        P.d = s3 >> 3;
    } else { // form E
        s0 = A[0] + E[x] + o.a;
        // The window covers two recorded cells in this middle range and three elsewhere.
        decide(0, s0, V >= 6529 && V <= 10240 ? 0x11 : 0x111);
        s1 = A[1] + E[x + 1] + (s0 >> 2) + (s0 >> 3);
        decide(1, s1, 0x22);
        s2 = A[2] + o.b + (s0 >> 2) + (s0 >> 3) + (s1 >> 2);
        decide(2, s2, 0x44);
        s3 = A[3] + (s0 >> 2) + (s1 >> 2) + (s2 >> 2) + (s2 >> 5);
        decide(3, s3, 0x88);
        E[x - 2] = o.e;
        E[x - 1] = o.c + (s2 >> 2) - (s2 >> 5);
        P.c = (s3 >> 2) + (s2 >> 2) - (s2 >> 5);
        P.e = o.d + (s3 >> 3) + (s2 >> 2) + (s2 >> 5);
        P.b = (s1 >> 2) + (s3 >> 2);
        P.a = (s3 >> 3) + (s1 >> 2);
        P.d = s3 >> 2;
    }
    P.h = (P.h << 4) | flags;
    P.n = 5;
}

inline void oracleStore(uint8_t* const* out, int32_t ob, const uint32_t* w, int32_t bytes) {
    for (int32_t i = 0; i < bytes; ++i) {
        out[1][ob + i] = uint8_t(w[1] >> (8 * i));
        out[0][ob + i] = uint8_t(w[0] >> (8 * i));
    }
}

// `ink_halftone_edMS` of the two-bit dot mode 1x1 module, on the plane routine's arguments.
inline void oracleEdMS(const kern::PlaneArgs& A) {
    COLOR_HT_STRUCT_tag* st = A.st;
    const int32_t* T = st->ed_thresh;
    const int16_t* mask = st->dither_mask;
    // Used as an AND mask, so the mask area must be a power of two: 64 x 64 gives 4095.
    const int32_t wrap = st->dither_prop.width * st->dither_prop.height - 1;
    uint32_t w[2] = {A.start[0], A.start[1]};
    int32_t p = A.position, m = A.mask_index, ob = 0, cell = 0, last = 0;
    bool any_cell = false;
    OraclePass M, S;
    // Drawn once per call, even without cells; later values come from the local seed, so the
    // shared generator moves on by one draw.
    uint32_t seed = pd::get_mps_rand_int32(&st->rand);
    uint32_t r = 0;
    const int32_t s_ = A.table;
    // Areas 0 and 4 use slot 0, area 2 uses the plane's table, and areas 1 and 3 blend from one to
    // the other.
    const int32_t first_slot[5] = {0, 0, s_, s_, 0};
    const int32_t second_slot[5] = {0, s_, s_, 0, 0};
    for (int32_t k = 0; k < 5; ++k) {
        const AREA_STRUCT_tag& ar = A.band[k];
        for (int32_t x = ar.start; x < ar.end; x += 2, ++cell) {
            // Advances before use and for empty cells too, so mask_index must start one cell
            // behind.
            m = (m + 4) & wrap;
            const OracleCell oc{{&w[0], &w[1]}, p};
            p += 2;
            auto entry = [&](int32_t v) {
                const SMB_STRUCT_tag& f = A.smb[first_slot[k]][v];
                if (ar.constant != 0) {
                    return f;
                }
                const SMB_STRUCT_tag& g = A.smb[second_slot[k]][v];
                // Counts from the state's area start rather than ar.start, so the blend depends on
                // x and not on where the band's area begins.
                const int32_t wt = (x - st->area[k].start) * AREA_STEP / ar.length;
                auto mix = [&](int32_t a, int32_t b) {
                    return ((AREA_STEP - wt) * a + wt * b) / AREA_STEP;
                };
                return SMB_STRUCT_tag{mix(f.s, g.s), mix(f.m, g.m), mix(f.b, g.b)};
            };
            const bool edge = ((A.edges[cell / 32] >> (cell % 32)) & 1) != 0;
            const uint32_t word = A.cells[cell];
            int32_t lv[4];
            for (int32_t j = 0; j < 4; ++j) {
                lv[j] = edge ? int32_t((word >> (24 - 8 * j)) & 0xFF) : int32_t(word);
            }
            const int32_t zero[4] = {0, 0, 0, 0};
            // A flat empty cell takes no random value; an edge cell of four zeros goes the long
            // way and does.
            if (!edge && word == 0) {
                oraclePass(M, A.err[0], x, 0, zero, 0, T, oc, false);
                oraclePass(S, A.err[1], x, 0, zero, 0, T, oc, true);
            } else {
                SMB_STRUCT_tag e[4];
                int32_t am[4], as[4], vm = 0, vs = 0;
                // The mask holds each column's two lines side by side, so sub-pixels 1 and 2 swap
                // places.
                static constexpr int32_t kRead[4] = {0, 2, 1, 3};
                for (int32_t j = 0; j < 4; ++j) {
                    e[j] = entry(lv[j]);
                    if (e[j].b > mask[m + kRead[j]]) {
                        oc.set(j, 3);
                    }
                    am[j] = e[j].m;
                    as[j] = e[j].s;
                    vm += am[j];
                    vs += as[j];
                }
                // One 16-bit draw serves several passes, four bits further each time: 0xABCD,
                // 0xABC, 0xAB, 0xA, then a new draw.
                uint32_t rho = r >> 4;
                if (rho == 0) {
                    seed = 17 * seed - 1;
                    rho = seed >> 16;
                }
                oraclePass(M, A.err[0], x, vm, am, rho, T, oc, false);
                uint32_t rho2 = rho >> 4;
                if (rho2 == 0) {
                    seed = 9 * seed - 1;
                    rho2 = seed >> 16;
                }
                r = rho2;
                oraclePass(S, A.err[1], x, vs, as, rho2, T, oc, true);
            }
            if (p == 16) {
                oracleStore(A.out, ob, w, 4);
                ob += 4;
                p = 0;
                w[0] = w[1] = 0;
            }
            last = x;
            any_cell = true;
        }
    }
    // Cells are two pixels wide, so a run with an odd end has computed one dot too many, which is
    // cleared here.
    const int32_t nn = int32_t((st->start_bit + st->run_pixels) % 16);
    if ((nn & 1) != 0) {
        const uint32_t big = 3u << genB::kern::pixel_shift<2>[nn];
        w[0] &= ~big;
        w[1] &= ~big;
    }
    if (p != 0) {
        // With nn = 15 the last cell has filled its word and the loop has already stored it, so
        // the extra dot is cleared in the output byte. A run of 143 from bit 0 stores 36 bytes and
        // trims byte 35.
        oracleStore(A.out, ob, w, (nn + 3) / 4);
    } else if (nn == 15 && ob > 0) {
        A.out[1][ob - 1] &= 0xFC;
        A.out[0][ob - 1] &= 0xFC;
    }
    // No later cell stores the last cell's own columns, so that happens here; without cells both
    // rows stay as they were.
    if (any_cell) {
        A.err[0][last] = M.e;
        A.err[0][last + 1] = M.c;
        A.err[1][last] = S.e;
        A.err[1][last + 1] = S.c;
    }
}

} // namespace hl::genA::test
