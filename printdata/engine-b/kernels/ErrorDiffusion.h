// Error diffusion of the colour kernels over 2x2 cells: one walk for every dot mode (areas, dot-
// size rates, big dots by the dither mask, then a medium and a small layer, or the one layer of
// one bit per dot), one pass step per family of rule tables (EdRules.h), chosen at compile time.
//
// Each layer keeps carries into the next cell (U for pixel A, S for pixel C), pending next-strip
// values (W for column x-2, R for x-1, V for x), a countdown of empty cells that still pass error
// on, and a dot history of four bits per recorded cell. The random word r is shared by the
// layers and sliced four bits per layer and cell.
#pragma once

#include "engine-b/kernels/EdRules.h"
#include "engine-b/kernels/EdWave.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hl::genB::kern {

// The rule families: dot mode 1x1 (two bits, four or eight inks), 1x2, 2x1 (one or two bits;
// four-ink two-bit routine differs) and 4x1.
enum class EdFamily { Mode1x1, Mode1x2, Mode2x1, Mode4x1 };

struct EdLayer {
    int32_t* E;
    int32_t U = 0, S = 0, W = 0, R = 0, V = 0;
    int32_t countdown = 0;
    uint32_t hist = 0;
};

// One cell as a layer sees it: its left column, the pixels that already hold a medium or big dot
// (bit p for pixel p: 0 A, 1 B, 2 C, 3 D) and the pixels where this layer places its dot. The
// walk turns the layers' pixel sets into the dot codes of the output words once per cell.
struct EdCell {
    int32_t x;
    uint32_t on = 0;
    uint32_t placed = 0;
};

inline constexpr int32_t kDot = 4080;
inline constexpr int32_t kFull = 4 * kDot;
// A threshold below every pixel value (amounts and errors stay within a few full cells).
inline constexpr int32_t kAlwaysSet = INT32_MIN;

// The walk of a plane is one function: every cell step, band and term expansion below is forced
// inline into it, so the layers' carries and the output words stay in registers and the
// constant arguments (layer, dot table) fold away.
#define HL_ED_INLINE HL_KERNEL_INLINE
#define HL_ED_FN HL_KERNEL_INLINE inline

// The closing bookkeeping every step ends with.
HL_ED_FN void closeCell(EdLayer& L, int32_t x, const int32_t* acc) {
    int32_t* const behind = L.E + (x - 2);
    behind[0] = L.W + acc[M2];
    behind[1] = L.R + acc[M1];
    L.W = L.V + acc[X0];
    L.R = acc[X1];
    L.V = acc[X2];
    L.U = acc[UP];
    L.S = acc[DN];
}

// Pixel p of the cell (0 A, 1 B, 2 C, 3 D): whether it holds a medium or big dot (never with one
// bit per dot, where the one layer is alone), and this layer's dot on it.
template <int Bits>
struct CellBits {
    HL_ED_FN static bool on(const EdCell& c, int32_t p) {
        if constexpr (Bits == 1) {
            return false;
        } else {
            return ((c.on >> p) & 1) != 0;
        }
    }
    HL_ED_FN static void place(EdCell& c, int32_t p) { c.placed |= 1u << p; }
    HL_ED_FN static bool anyOn(const EdCell& c) {
        if constexpr (Bits == 1) {
            return false;
        } else {
            return c.on != 0;
        }
    }
};

// Compile-time forms of the term sums: a band's tables are constant, so each term becomes its
// own shifts and adds in the cell's code (no loop over the table at run time). `V` is a value
// (int32_t) or a vector of lanes (LaneInts, the dense lanes below).
template <Term t, class V>
HL_ED_FN V termC(const V* src) {
    const V s = src[t.src];
    V v = s >> t.a;
    if constexpr (t.b >= 0) {
        v += s >> t.b;
    }
    if constexpr (t.post != 0) {
        v >>= t.post;
    }
    if constexpr (t.neg != 0) {
        v = -v;
    }
    return v;
}
template <Terms Ts, class V>
HL_ED_FN V sumC(const V* src) {
    return [&]<size_t... I>(std::index_sequence<I...>) HL_ED_INLINE {
        return (V{} + ... + termC<Ts.p[I]>(src));
    }(std::make_index_sequence<size_t(Ts.n)>{});
}
template <Terms Ts>
HL_ED_FN void sharesC(const int32_t* src, int32_t* acc, int32_t* E, int32_t x) {
    int32_t* const at = E + x;
    [&]<size_t... I>(std::index_sequence<I...>) HL_ED_INLINE {
        (
            [&]() HL_ED_INLINE {
                constexpr Term t = Ts.p[I];
                const int32_t v = termC<t>(src);
                if constexpr (t.dst == FAR) {
                    at[t.far] += v;
                } else {
                    acc[t.dst] += v;
                }
            }(),
            ...);
    }(std::make_index_sequence<size_t(Ts.n)>{});
}

// shareOut with the terms fixed at compile time.
template <Terms Ts>
HL_ED_FN void shareOutC(EdLayer& L, int32_t x, int32_t value) {
    int32_t acc[kShareDsts] = {};
    const int32_t src[1] = {value};
    sharesC<Ts>(src, acc, L.E, x);
    closeCell(L, x, acc);
}
// sharesC with row `row` of a table of term lists.
template <const auto& Rows>
HL_ED_FN void sharesRow(int32_t row, const int32_t* src, int32_t* acc, int32_t* E, int32_t x) {
    [&]<size_t... I>(std::index_sequence<I...>) HL_ED_INLINE {
        ((row == int32_t(I) ? sharesC<Rows[I]>(src, acc, E, x) : void()), ...);
    }(std::make_index_sequence<std::size(Rows)>{});
}
template <const auto& Rows>
HL_ED_FN void shareOutRow(EdLayer& L, int32_t x, int32_t value, int32_t row) {
    int32_t acc[kShareDsts] = {};
    const int32_t src[1] = {value};
    sharesRow<Rows>(row, src, acc, L.E, x);
    closeCell(L, x, acc);
}

// v as it stands, hidden from the optimiser (no instruction): the arithmetic built on it stays as
// written instead of being turned into branches.
HL_ED_FN int32_t opaqueValue(int32_t v) {
    __asm__("" : "+r"(v));
    return v;
}

// The per-position diffusion of a dense band (its tables fixed at compile time). A position's
// decision takes no branch: the dot is ORed in under a mask and its error drops by a dot
// whenever it counts as set.
template <int Bits, const DenseBand& band>
HL_ED_FN void denseStep(EdLayer& L, EdCell& cell, const int32_t* amount, int32_t base, uint32_t r,
                        bool small) {
    const int32_t x = cell.x;
    const int32_t ta = (THRESH_ADD_BASE << 4) + (int32_t((THRESH_ADD_RAND >> 1) & r) << 5);
    bool gate_open = true;
    if constexpr (band.gate == Gate::R6) {
        gate_open = (r & 6) != 0;
    } else if constexpr (band.gate == Gate::R12) {
        gate_open = (r & 12) != 0;
    }
    const Occ occ = small ? band.small : band.medium;
    const int32_t raised = base + ta;
    int32_t e[5] = {0, 0, 0, 0, 0};
    // The positions that count as set without a test: each is decided against the lowest
    // threshold, so that `flags` gathers the set positions (counted or over their threshold) and
    // the layer's dot goes on those of them not counted.
    const uint32_t counted = occ == Occ::Counted && Bits == 2 ? cell.on : 0u;
    uint32_t flags = 0;
    auto decide = [&](int32_t p, int32_t v) HL_ED_INLINE {
        int32_t t = (((L.hist & band.mask[p]) != 0) & gate_open) ? raised : base;
        if constexpr (band.raise_ab) {
            if (p < 2) {
                t += 1920 & (0 - int32_t((r >> p) & 1));
            }
        }
        if (((counted >> p) & 1) != 0) {
            t = kAlwaysSet;
        }
        // The threshold is hidden from the optimiser, so that the decision stays a compare and
        // its dot and error drop selects: a branch on it would follow the noise.
        const bool set = v > opaqueValue(t);
        flags += uint32_t(set) << p; // distinct bits: an add, so that it folds into an lea
        e[p + 1] = set ? v - kDot : v;
    };
    const int32_t* const at = L.E + x;
    decide(0, amount[0] + at[0] + L.U);
    decide(1, amount[1] + at[1] + sumC<band.vb>(e));
    decide(2, amount[2] + L.S + sumC<band.vc>(e));
    int32_t acc[kShareDsts] = {};
    if constexpr (band.alt == Alt::CSetR2) {
        if ((flags & 4) != 0 && (r & 2) != 0) {
            decide(3, amount[3] + sumC<band.vd_alt>(e));
            sharesC<band.share[1]>(e, acc, L.E, x);
        } else {
            decide(3, amount[3] + sumC<band.vd>(e));
            sharesC<band.share[0]>(e, acc, L.E, x);
        }
    } else if constexpr (band.alt == Alt::DSetR3) {
        decide(3, amount[3] + sumC<band.vd>(e));
        if ((flags & 8) == 0) {
            sharesC<band.share[2]>(e, acc, L.E, x);
        } else if ((r & 3) != 0) {
            sharesC<band.share[0]>(e, acc, L.E, x);
        } else {
            sharesC<band.share[1]>(e, acc, L.E, x);
        }
    } else {
        decide(3, amount[3] + sumC<band.vd>(e));
        sharesC<band.share[0]>(e, acc, L.E, x);
    }
    closeCell(L, x, acc);
    cell.placed |= flags & ~counted;
    L.hist = (L.hist << 4) | flags;
}

// The rules of one family and form (bits per dot, four or eight inks) as a compile-time policy.
template <EdFamily Fam, int Bits, int Inks>
struct EdRules;

template <int Inks>
struct EdRules<EdFamily::Mode1x1, 2, Inks> {
    static constexpr int32_t kCountdown = 5;
    static constexpr bool kDrawAtStart = Inks == 4;
    static constexpr bool kFullSmallAll = false;
    static constexpr Terms passOn() { return of(kA_PassOn); }
    HL_ED_FN static void step(EdLayer& L, EdCell& cell, const int32_t* amt, int32_t G, int32_t thr,
                              uint32_t r, bool small) {
        const int32_t x = cell.x;
        const int32_t noise = int32_t(r & 15) * 4;
        const int32_t pick = int32_t(r & 3);
        if (G <= 768) {
            int32_t sum = L.S + G + L.E[x] + L.E[x + 1] + L.U;
            if ((G > 384 || small) && CellBits<2>::anyOn(cell)) {
                sum -= kDot;
            }
            if (sum <= thr + noise) {
                shareOutC<passOn()>(L, x, sum);
                return;
            }
            if (!small || !CellBits<2>::on(cell, pick)) {
                CellBits<2>::place(cell, pick);
            }
            const int32_t e = sum - kDot;
            int32_t acc[kShareDsts] = {};
            const int32_t src[1] = {e};
            if (G <= 384) {
                sharesC<of(kA_LightCommon)>(src, acc, L.E, x);
                int32_t row = 3;
                if constexpr (Inks == 4) {
                    row = G > 128 ? (pick != 0 ? 0 : 1) : (G > 64 && pick != 0) ? 2 : 3;
                } else {
                    row = G > 128 ? 0 : G > 64 ? 2 : 3;
                }
                sharesRow<kA_LightRows>(row, src, acc, L.E, x);
            } else {
                sharesC<of(kA_MediumLight)>(src, acc, L.E, x);
                if (G <= 576 || pick == 0) {
                    sharesC<of(kA_MediumLightFar)>(src, acc, L.E, x);
                } else {
                    sharesC<of(kA_MediumLightNear)>(src, acc, L.E, x);
                }
            }
            closeCell(L, x, acc);
            return;
        }
        if (G <= 1536) {
            denseStep<2, Inks == 4 ? kA_B1 : kA8_B1>(L, cell, amt, thr, r, small);
        } else if (G <= 3392) {
            denseStep<2, Inks == 4 ? kA_B2 : kA8_B2>(L, cell, amt, thr, r, small);
        } else if (G >= 6529 && G <= 10240) {
            denseStep<2, kA_B3Mid>(L, cell, amt, thr, r, small);
        } else {
            denseStep<2, kA_B3>(L, cell, amt, thr, r, small);
        }
    }
};

template <int Inks>
struct EdRules<EdFamily::Mode1x2, 2, Inks> {
    static constexpr int32_t kCountdown = 4;
    static constexpr bool kDrawAtStart = true;
    static constexpr bool kFullSmallAll = true;
    static constexpr Terms passOn() { return of(kB_PassOn); }
    HL_ED_FN static void step(EdLayer& L, EdCell& cell, const int32_t* amt, int32_t G, int32_t thr,
                              uint32_t r, bool small) {
        const int32_t x = cell.x;
        const int32_t noise = int32_t(r & 15) * 4;
        const int32_t pick = int32_t(r & 3);
        if (G <= 1280) {
            int32_t sum = L.S + G + L.E[x] + L.E[x + 1] + L.U;
            if (G > 384 && !small && CellBits<2>::anyOn(cell)) {
                sum -= kDot;
            }
            if (G > 832) { // gated pixel-by-pixel cell
                if (sum <= thr) {
                    shareOutC<of(kB_GatedNoDot)>(L, x, sum);
                    L.hist <<= 4;
                } else {
                    denseStep<2, kB_Gated>(L, cell, amt, thr, r, small);
                }
                return;
            }
            if (sum <= thr + noise) {
                shareOutC<passOn()>(L, x, sum);
                return;
            }
            CellBits<2>::place(cell, pick);
            const int32_t e = sum - kDot;
            int32_t acc[kShareDsts] = {};
            const int32_t src[1] = {e};
            if (G <= 384) {
                sharesC<of(kB_LightCommon)>(src, acc, L.E, x);
                if (G > 128 && pick != 0) {
                    sharesC<of(kB_LightNarrow)>(src, acc, L.E, x);
                } else {
                    sharesC<of(kB_LightWide)>(src, acc, L.E, x);
                }
            } else {
                if (pick != 0) {
                    sharesC<of(kB_MediumLightPick)>(src, acc, L.E, x);
                } else {
                    sharesC<of(kB_MediumLightPick0)>(src, acc, L.E, x);
                }
            }
            closeCell(L, x, acc);
            return;
        }
        if (G <= 2048) {
            denseStep<2, kB_P>(L, cell, amt, thr, r, small);
        } else if (G <= 2688) {
            denseStep<2, kB_QLow>(L, cell, amt, thr, r, small);
        } else if (G >= 6529 && G <= 11520) {
            denseStep<2, kB_Mid>(L, cell, amt, thr, r, small);
        } else {
            denseStep<2, kB_QHigh>(L, cell, amt, thr, r, small);
        }
    }
};

template <int Bits, int Inks>
struct EdRules2x1 {
    static constexpr bool kFour = Bits == 2 && Inks == 4; // the four-ink two-bit routine
    static constexpr int32_t kCountdown = 7;
    static constexpr bool kDrawAtStart = kFour;
    static constexpr bool kFullSmallAll = false;
    static constexpr int32_t kLightMax = Bits == 1 ? 575 : 576;
    static constexpr Terms passOn() { return of(kC_PassOn); }
    // The densest bands (above 3072, below a full cell): they take most of a chart page's
    // cells, and the layer step reaches them with one test before its others (layerStep).
    static constexpr int32_t kDenseFrom = 3073;
    // Calls f.template operator()<band>() with the dense band of G.
    template <class F>
    HL_ED_FN static void withDense(int32_t G, F&& f) {
        if (G >= 6529 && G <= 11520) {
            f.template operator()<kC_D3Mid>();
        } else {
            f.template operator()<kC_D3>();
        }
    }
    HL_ED_FN static void dense(EdLayer& L, EdCell& cell, const int32_t* amt, int32_t G, int32_t thr,
                               uint32_t r, bool small) {
        withDense(G, [&]<const DenseBand& band>() HL_ED_INLINE {
            denseStep<Bits, band>(L, cell, amt, thr, r, small);
        });
    }
    HL_ED_FN static void step(EdLayer& L, EdCell& cell, const int32_t* amt, int32_t G, int32_t thr,
                              uint32_t r, bool small) {
        if (G > 3072) {
            dense(L, cell, amt, G, thr, r, small);
            return;
        }
        const int32_t x = cell.x;
        const int32_t noise = int32_t(r & 15) * 4;
        const int32_t pick = int32_t(r & 3);
        if (G <= 832) {
            int32_t s = G + L.E[x] + L.E[x + 1] + L.U + L.S;
            if (G <= kLightMax) {
                if (small && CellBits<Bits>::anyOn(cell)) {
                    s -= kDot;
                }
                if (s <= thr + noise) {
                    shareOutC<passOn()>(L, x, s);
                    return;
                }
                if (!small || !CellBits<Bits>::on(cell, pick)) {
                    CellBits<Bits>::place(cell, pick);
                }
                int32_t col = G <= 64 ? 0 : G <= 128 ? 1 : G <= 320 ? 2 : 3;
                if (kFour && pick == 0 && col > 0) {
                    --col; // a dot on A spreads like the next lighter column
                }
                shareOutRow<kC_Light>(L, x, s - kDot, col);
                return;
            }
            const int32_t base = kFour ? thr : thr + noise;
            if (CellBits<Bits>::anyOn(cell)) {
                s -= kDot;
            }
            if (s <= base) {
                shareOutC<passOn()>(L, x, s);
                return;
            }
            denseStep<Bits, kFour ? kC4_LD : kC_LD>(L, cell, amt, base, r, small);
            return;
        }
        if (G <= 1600) {
            denseStep<Bits, kFour ? kC4_D1Low : kC_D1Low>(L, cell, amt, thr, r, small);
        } else if (G <= 2560) {
            denseStep<Bits, kFour ? kC4_D1High : kC_D1High>(L, cell, amt, thr, r, small);
        } else { // 2560 < G <= 3072
            denseStep<Bits, kFour ? kC4_D2 : kC_D2>(L, cell, amt, thr, r, small);
        }
    }
};
template <int Bits, int Inks>
struct EdRules<EdFamily::Mode2x1, Bits, Inks> : EdRules2x1<Bits, Inks> {};

template <int Inks>
struct EdRules<EdFamily::Mode4x1, 2, Inks> {
    static constexpr int32_t kCountdown = 12;
    static constexpr bool kDrawAtStart = false;
    static constexpr bool kFullSmallAll = true;
    static constexpr Terms passOn() { return of(kD_PassOn); }
    HL_ED_FN static void step(EdLayer& L, EdCell& cell, const int32_t* amt, int32_t G, int32_t thr,
                              uint32_t r, bool small) {
        const int32_t x = cell.x;
        if (G <= 640) {
            int32_t s = G + L.E[x] + L.E[x + 1] + L.U + L.S;
            if (small && CellBits<2>::anyOn(cell)) {
                s -= kDot;
            }
            if (s <= thr + int32_t(r & 15) * 4) {
                shareOutC<passOn()>(L, x, s);
                return;
            }
            CellBits<2>::place(cell, int32_t(r & 3));
            const int32_t col = G <= 64    ? 0
                                : G <= 128 ? 1
                                : G <= 192 ? 2
                                : G <= 256 ? 3
                                : G <= 320 ? 4
                                : G <= 448 ? 5
                                           : 6;
            shareOutRow<kD_Light>(L, x, s - kDot, col);
            return;
        }
        if (G <= 1472) {
            denseStep<2, kD_D1>(L, cell, amt, thr, r, small);
        } else if (G <= 1792) {
            denseStep<2, kD_D2>(L, cell, amt, thr, r, small);
        } else if (G <= 2880) {
            denseStep<2, kD_D3>(L, cell, amt, thr, r, small);
        } else if (G <= 5440) {
            denseStep<2, kD_D4>(L, cell, amt, thr, r, small);
        } else if (G <= 11520) {
            denseStep<2, kD_D5>(L, cell, amt, thr, r, small);
        } else {
            denseStep<2, kD_D6>(L, cell, amt, thr, r, small);
        }
    }
};

// A layer's turns on a run of n empty cells from column x (the layers do not meet in empty
// cells and draw no random word): each cell passes the error on while the countdown lasts; after
// it, every cell clears the two next-strip values behind it, so the rest of the run clears one
// stretch of the error row at once.
template <class Rules>
HL_ED_FN void emptyRun(EdLayer& L, int32_t x, int32_t n) {
    for (; n > 0 && L.countdown > 0; --n, x += 2) {
        --L.countdown;
        shareOutC<Rules::passOn()>(L, x, L.E[x] + L.E[x + 1] + L.U + L.S);
    }
    if (n > 0) {
        int32_t* const behind = L.E + (x - 2);
        if (n == 1) { // a white cell among others: two stores, no call
            behind[0] = 0;
            behind[1] = 0;
        } else {
            std::fill_n(behind, 2 * n, 0);
        }
        L.W = L.R = L.V = L.U = L.S = 0;
    }
}

// A layer's turn on a cell of a dot on every pixel, whatever it places there.
template <class Rules>
HL_ED_FN void fullTurn(EdLayer& L, int32_t x) {
    L.countdown = Rules::kCountdown;
    shareOutC<Rules::passOn()>(L, x, L.E[x] + L.E[x + 1] + L.U + L.S);
}

// One layer's turn on a cell of amounts amt (A to D) and summed amount G (empty, full, or the
// family's step).
template <class Rules, int Bits>
HL_ED_FN void layerStep(EdLayer& L, EdCell& cell, const int32_t* amt, int32_t G,
                        const int32_t* thr_table, uint32_t r, bool small) {
    if constexpr (requires { Rules::kDenseFrom; }) {
        if (G >= Rules::kDenseFrom && G != kFull) {
            L.countdown = Rules::kCountdown;
            Rules::dense(L, cell, amt, G, thr_table[G >> 6], r, small);
            return;
        }
    }
    const int32_t x = cell.x;
    if (G == 0) {
        if (L.countdown > 0) {
            --L.countdown;
            shareOutC<Rules::passOn()>(L, x, L.E[x] + L.E[x + 1] + L.U + L.S);
        } else {
            L.E[x - 2] = 0;
            L.E[x - 1] = 0;
            L.W = L.R = L.V = L.U = L.S = 0;
        }
        return;
    }
    if (G == kFull) {
        for (int32_t p = 0; p < 4; ++p) {
            if (!small || Rules::kFullSmallAll || !CellBits<Bits>::on(cell, p)) {
                CellBits<Bits>::place(cell, p);
            }
        }
        fullTurn<Rules>(L, x);
        return;
    }
    L.countdown = Rules::kCountdown;
    Rules::step(L, cell, amt, G, thr_table[G >> 6], r, small);
}

// The same, summing the amounts here.
template <class Rules, int Bits>
HL_ED_FN void layerStep(EdLayer& L, EdCell& cell, const int32_t* amt, const int32_t* thr_table,
                        uint32_t r, bool small) {
    layerStep<Rules, Bits>(L, cell, amt, amt[0] + amt[1] + amt[2] + amt[3], thr_table, r, small);
}

// The dot codes of pixels A and B (or C and D) as two adjacent fields, A in the higher one: `hi`
// and `lo` hold the pixels' code bits 1 and 0 (bit 0 for A, bit 1 for B).
template <int Bits>
HL_ED_FN uint32_t pairCodes(uint32_t hi, uint32_t lo) {
    if constexpr (Bits == 1) {
        return (lo & 1) << 1 | ((lo >> 1) & 1);
    } else {
        static constexpr std::array<uint8_t, 16> kPair = [] {
            std::array<uint8_t, 16> t{};
            for (uint32_t h = 0; h < 4; ++h) {
                for (uint32_t l = 0; l < 4; ++l) {
                    t[h << 2 | l] = uint8_t((h & 1) << 3 | (l & 1) << 2 | (h & 2) | ((l >> 1) & 1));
                }
            }
            return t;
        }();
        return kPair[(hi & 3) << 2 | (lo & 3)];
    }
}

// Both pairs at once (two bits per dot): the codes of A and B in bits 0-3 and those of C and D
// in bits 8-11, looked up by the cell's pixel sets `hi` (code bit 1) and `lo` (code bit 0).
inline constexpr std::array<uint16_t, 256> kCellCodes = [] {
    auto pair = [](uint32_t h, uint32_t l) { // as pairCodes<2>
        return (h & 1) << 3 | (l & 1) << 2 | (h & 2) | ((l >> 1) & 1);
    };
    std::array<uint16_t, 256> t{};
    for (uint32_t h = 0; h < 16; ++h) {
        for (uint32_t l = 0; l < 16; ++l) {
            t[h << 4 | l] = uint16_t(pair(h, l) | pair(h >> 2, l >> 2) << 8);
        }
    }
    return t;
}();

// The pixels of a cell whose mask value lies below their big-dot rate (bit p for pixel p; the
// mask holds a cell's values in the order A, C, B, D; `big` the rates of A to D): four compares
// side by side.
HL_ED_FN uint32_t bigDots(const int16_t* mask, CellLanes big) {
    MaskLanes m;
    std::memcpy(&m, mask, sizeof m);
    const MaskLanes abcd = __builtin_shufflevector(m, m, 0, 2, 1, 3);
    const CellLanes below = __builtin_convertvector(abcd, CellLanes) < big;
#if defined(__SSE2__)
    return uint32_t(_mm_movemask_ps(_mm_castsi128_ps(__m128i(below))));
#else
    return uint32_t(below[0] & 1) | uint32_t(below[1] & 2) | uint32_t(below[2] & 4) |
           uint32_t(below[3] & 8);
#endif
}
HL_ED_FN uint32_t bigDots(const int16_t* mask, const CellRates& rates) {
    return bigDots(mask, CellLanes{rates.b[0], rates.b[1], rates.b[2], rates.b[3]});
}

// bigDots for a cell of one big-dot rate `b` on every pixel that fits the mask's 16 bits (a
// rate read from one table entry): the compares in the mask's own width.
HL_ED_FN uint32_t plainBigDots(const int16_t* mask, int16_t b) {
#if defined(__SSE2__)
    const __m128i m = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask));
    const __m128i abcd = _mm_shufflelo_epi16(m, _MM_SHUFFLE(3, 1, 2, 0));
    const __m128i below = _mm_cmpgt_epi16(_mm_set1_epi16(b), abcd);
    return uint32_t(_mm_movemask_epi8(_mm_packs_epi16(below, below))) & 0xFu;
#else
    return uint32_t(mask[0] < b) | uint32_t(mask[2] < b) << 1 | uint32_t(mask[1] < b) << 2 |
           uint32_t(mask[3] < b) << 3;
#endif
}

// The random pools of the error diffusion: before each layer's turn on a cell the pool word r
// moves on by one 4-bit slice, and a pool that runs empty is refilled.
//
// MtPool: refilled with a Mersenne-twister word of the job's generator (the state's own when the
// job has none); the rules say whether a word is drawn before the first cell.
template <class Rules>
struct MtPool {
    MT_STRUCT_tag* mt;
    uint32_t r;
    explicit MtPool(const PlaneJob& job)
        : mt(job.mt != nullptr ? job.mt : &const_cast<COLOR_HT_STRUCT_tag*>(job.st)->mt),
          r(Rules::kDrawAtStart ? RAND(mt) : 0) {}
    HL_ED_FN void next(bool small) {
        r >>= THRESH_ADD_RAND_BIT - 1;
        if (r == 0) [[unlikely]] {
            refill(small);
        }
    }
    HL_ED_FN void refill(bool /*small*/) {
        // A word ready in the state is tempered here (as genrand_int32 does, without the call);
        // the generator regenerates its state.
        if (mt_ready(mt) > 0) {
            --mt->left;
            r = mt_temper(*mt->next++);
        } else {
            r = RAND(mt);
        }
    }
};
// MpsPool: one word of the state's MPS generator per call, drawn before the first cell, seeds
// an inline generator; the pool starts empty and is refilled with the high half of the seed
// after seed = seed * 17 - 1 (a medium or one-bit layer) or seed * 9 - 1 (a small layer).
template <class Rules>
struct MpsPool {
    uint32_t seed;
    uint32_t r = 0;
    explicit MpsPool(const PlaneJob& job)
        : seed(pd::get_mps_rand_int32(&const_cast<COLOR_HT_STRUCT_tag*>(job.st)->mps_rand)) {}
    // Started from a word drawn elsewhere.
    explicit MpsPool(uint32_t start) : seed(start) {}
    HL_ED_FN void next(bool small) {
        r >>= THRESH_ADD_RAND_BIT - 1;
        if (r == 0) [[unlikely]] {
            refill(small);
        }
    }
    HL_ED_FN void refill(bool small) {
        seed = seed * (small ? 9u : 17u) - 1u;
        r = seed >> 16;
    }
};

// The pool after `calls` more slices that no turn reads (a white or full run), the first a
// medium (or one-bit) layer's and, with `Alternate`, every second a small layer's: the slices a
// word has left go in one shift, instead of a shift and a test a slice.
template <bool Alternate, class Pool>
HL_ED_FN void skipSlices(Pool& pool, int32_t calls) {
    constexpr int32_t kSlice = THRESH_ADD_RAND_BIT - 1;
    int32_t made = 0;
    while (calls > 0) {
        const int32_t bits = pool.r == 0 ? 0 : 32 - __builtin_clz(pool.r);
        // The call that finds the word empty and refills it (at most 32 / kSlice).
        const int32_t refilling = std::max(1, (bits + kSlice - 1) / kSlice);
        if (refilling > calls) {
            pool.r >>= kSlice * calls;
            return;
        }
        made += refilling;
        calls -= refilling;
        pool.refill(Alternate && ((made - 1) & 1) != 0);
    }
}

// The output words' codes of a cell as two nibbles of one 64-bit word (by the pixel sets `hi`
// and `lo`, as kCellCodes): those of A and B in bits 0-3, those of C and D in bits 32-35. A run
// shifts them in four bits a cell, the first cell highest, so that eight cells fill each 32-bit
// half with the output word's bytes in reverse order (cellNibblesToWord).
inline constexpr std::array<uint64_t, 256> kCellNibbles = [] {
    std::array<uint64_t, 256> t{};
    for (size_t i = 0; i < t.size(); ++i) {
        t[i] = uint64_t(kCellCodes[i] & 0xFu) | uint64_t(kCellCodes[i] >> 8) << 32;
    }
    return t;
}();
// The output word of k cells (1 to 8) shifted in as kCellNibbles does, and back.
HL_ED_FN uint32_t cellNibblesToWord(uint32_t nibbles, int32_t k) {
    return __builtin_bswap32(nibbles << (32 - 4 * k));
}
HL_ED_FN uint32_t wordToCellNibbles(uint32_t word, int32_t k) {
    return __builtin_bswap32(word) >> (32 - 4 * k);
}

// The output words of a run, taken over from the walk's place `run` and handed back to it.
struct RunWords {
    uint64_t words = 0; // the nibbles of the words so far
    int32_t k;          // the cells in them (the walk's position counts two a cell)
    int32_t at;
    uint8_t* out[2];
    HL_ED_FN explicit RunWords(const WalkRun& run)
        : k(run.pos / 2), at(run.at), out{run.out[0], run.out[1]} {
        if (k != 0) {
            words = uint64_t(wordToCellNibbles(run.w0, k)) |
                    uint64_t(wordToCellNibbles(run.w1, k)) << 32;
        }
    }
    // The next cell's kCellNibbles entry; the words are stored once they fill.
    HL_ED_FN void put(uint64_t nibbles) {
        words = words << 4 | nibbles;
        if (++k == 8) {
            storeWordLE(out[1] + at, __builtin_bswap32(uint32_t(words >> 32)));
            storeWordLE(out[0] + at, __builtin_bswap32(uint32_t(words)));
            at += 4;
            words = 0;
            k = 0;
        }
    }
    // Eight cells' output words at once, at a word's start (no cell in the words so far): `w0`
    // and `w1` as they are stored.
    HL_ED_FN void putWords(uint32_t w0, uint32_t w1) {
        storeWordLE(out[1] + at, w1);
        storeWordLE(out[0] + at, w0);
        at += 4;
    }
    HL_ED_FN void handBack(WalkRun& run) const {
        run.pos = 2 * k;
        run.at = at;
        run.w0 = k == 0 ? 0 : cellNibblesToWord(uint32_t(words), k);
        run.w1 = k == 0 ? 0 : cellNibblesToWord(uint32_t(words >> 32), k);
    }
};

// A run of equal cells of two bits per dot (`rates`: a plain cell's rates read from one table
// entry, so one 16-bit rate a dot size on every pixel) walked in one piece from `run`, as the
// cell step walks each of them in turn: the big dots by the mask, the pool's slices and the two
// layers' turns `turn(layer, cell, r, small)`, the output words (built four bits a cell and
// stored as each fills) and, with `Waves`, the column limit. The layers, the pool and the walk's
// place are held in locals for the run: in the plane's walk they would share the registers with
// all else it holds, and the carries and the pool word would go through memory every cell. (The
// walk's cell step keeps its own copy of the two-layer cell: called through a turn, the walk of
// the separated roads compiles to more instructions.)
//
// twoLayerCells is the walk itself, for a run whose cells are plain but not all equal:
// `cell_at(i)` gives cell i's rates (`big`, its big-dot rate: an int16_t, read from one table
// entry, or an int32_t) and the turn `turn(layer, cell, r, small, rates)` reads its amounts;
// twoLayerWalk the same with `big_of(i)` giving the big-dot rate alone.
template <bool Waves, class Pool, class CellAt, class Turn>
HL_ED_FN void twoLayerCells(WalkRun& run, const CellAt& cell_at, EdLayer& medium_layer,
                            EdLayer& small_layer, Pool& pool_state, const int16_t* mask,
                            EdWave* wave, int32_t& limit_state, const Turn& turn_fn) {
    const Turn turn = turn_fn;
    EdLayer medium = medium_layer;
    EdLayer small = small_layer;
    Pool pool = pool_state;
    int32_t limit = limit_state;
    int32_t x = run.x, offset = run.offset;
    const int32_t wrap = run.wrap, n = run.n;
    RunWords words(run);
    for (int32_t i = 0; i < n;) {
        // With `Waves`, the cells below the column limit go on without a check, and the limit
        // is reached at the first cell at or past it: the same Reach calls, at the same cells,
        // as a check on every cell makes.
        int32_t stop = n;
        if constexpr (Waves) {
            if (x >= limit) {
                limit = wave->Reach(x, x);
            }
            stop = int32_t(std::min<int64_t>(n, i + (int64_t(limit) - x + 1) / 2));
        }
        for (; i < stop; ++i, x += 2) {
            offset = (offset + 4) & wrap;
            EdCell cell{x};
            const auto rates = cell_at(i);
            uint32_t bigs;
            if constexpr (std::is_same_v<std::remove_cv_t<decltype(rates.big)>, int16_t>) {
                bigs = plainBigDots(mask + offset, rates.big);
            } else {
                const int32_t b = rates.big;
                bigs = bigDots(mask + offset, CellLanes{b, b, b, b});
            }
            cell.on = bigs;
            pool.next(false);
            turn(medium, cell, pool.r, false, rates);
            const uint32_t hi = bigs | cell.placed; // code bit 1: medium or big
            cell.on = hi;
            cell.placed = 0;
            pool.next(true);
            turn(small, cell, pool.r, true, rates);
            const uint32_t lo = bigs | cell.placed; // code bit 0: small or big
            words.put(kCellNibbles[hi << 4 | lo]);
        }
    }
    medium_layer = medium;
    small_layer = small;
    pool_state = pool;
    limit_state = limit;
    run.offset = offset;
    words.handBack(run);
}
template <bool Waves, class Pool, class BigOf, class Turn>
HL_ED_FN void twoLayerWalk(WalkRun& run, const BigOf& big_of, EdLayer& medium_layer,
                           EdLayer& small_layer, Pool& pool_state, const int16_t* mask,
                           EdWave* wave, int32_t& limit_state, const Turn& turn) {
    struct Big {
        int16_t big;
    };
    twoLayerCells<Waves>(
        run, [&big_of](int32_t i) HL_ED_INLINE { return Big{big_of(i)}; }, medium_layer,
        small_layer, pool_state, mask, wave, limit_state,
        [&turn](EdLayer& L, EdCell& cell, uint32_t r, bool is_small, const Big&) HL_ED_INLINE {
            turn(L, cell, r, is_small);
        });
}
// The run of equal cells: one big-dot rate for every cell.
template <bool Waves, class Pool, class Turn>
[[gnu::noinline]] void twoLayerRun(WalkRun& run, const CellRates& rates, EdLayer& medium,
                                   EdLayer& small, Pool& pool, const int16_t* mask, EdWave* wave,
                                   int32_t& limit, const Turn& turn) {
    const int16_t big = int16_t(rates.b[0]); // a plain cell's rate, read from a table entry
    twoLayerWalk<Waves>(
        run, [big](int32_t) HL_ED_INLINE { return big; }, medium, small, pool, mask, wave, limit,
        turn);
}

// A run of smooth cells of two bits per dot (`cells`, a PlainCells: each cell one table entry,
// so one amount a layer on every pixel) walked in one piece from `run` as the cell step walks
// each of them in turn, with the layers, the pool and the walk's place held in locals as in
// twoLayerRun; each cell's rates are read here.
template <class Rules, bool Waves, class Pool, class Cells>
[[gnu::noinline]] void smoothCellsRun(WalkRun& run, const Cells& cells, EdLayer& medium,
                                      EdLayer& small, Pool& pool, const int16_t* mask,
                                      EdWave* wave, int32_t& limit, const int32_t* thr) {
    struct Rates {
        int32_t big, m, s;
    };
    twoLayerCells<Waves>(
        run,
        [&cells](int32_t i) HL_ED_INLINE {
            const SMB_STRUCT_tag& e = cells.at(i);
            return Rates{e.b, e.m, e.s};
        },
        medium, small, pool, mask, wave, limit,
        [thr](EdLayer& L, EdCell& cell, uint32_t r, bool is_small, const Rates& c) HL_ED_INLINE {
            const int32_t v = is_small ? c.s : c.m;
            const int32_t a[4] = {v, v, v, v};
            layerStep<Rules, 2>(L, cell, a, 4 * v, thr, r, is_small);
        });
}

// The dense step of two layers side by side, a layer a lane of a vector (lane 0 and lane 1; the
// other two lanes carry a copy along): the same sums, decisions and shares as denseStep, lane by
// lane. The lanes' bands differ at most in their history masks (`lm` for lane 0, `ls` for lane
// 1), take no random gate, raise no pixel by the pool, have no alternative terms, count the
// occupied pixels as set and send no share straight into the error row.
using LaneInts = int32_t __attribute__((vector_size(16)));
using LaneBits = uint32_t __attribute__((vector_size(16)));
// Two values of an error row side by side (columns x and x + 1).
using RowPair = int32_t __attribute__((vector_size(8)));

// A layer a lane: its carries, pending next-strip values and dot history.
struct LaneLayers {
    LaneInts U, S, W, R, V;
    LaneBits hist;
    HL_ED_FN void set(int32_t lane, const EdLayer& L) {
        U[lane] = L.U;
        S[lane] = L.S;
        W[lane] = L.W;
        R[lane] = L.R;
        V[lane] = L.V;
        hist[lane] = L.hist;
    }
    HL_ED_FN void get(int32_t lane, EdLayer& L) const {
        L.U = U[lane];
        L.S = S[lane];
        L.W = W[lane];
        L.R = R[lane];
        L.V = V[lane];
        L.hist = hist[lane];
    }
};

// The shares of the lanes' values `src` into `acc`, as sharesC gives one cell's.
template <Terms Ts>
HL_ED_FN void sharesLanes(const LaneInts* src, LaneInts* acc) {
    [&]<size_t... I>(std::index_sequence<I...>) HL_ED_INLINE {
        static_assert(((Ts.p[I].dst != FAR) && ...),
                      "the lanes' shares stay within the pending values");
        ((acc[Ts.p[I].dst] += termC<Ts.p[I]>(src)), ...);
    }(std::make_index_sequence<size_t(Ts.n)>{});
}

// Whether two dense bands take the same terms and differ at most in their history masks, in the
// form denseLanes walks.
constexpr bool laneBands(const DenseBand& a, const DenseBand& b) {
    const auto same = [](Terms x, Terms y) { return x.p == y.p && x.n == y.n; };
    return a.gate == Gate::None && b.gate == Gate::None && !a.raise_ab && !b.raise_ab &&
           a.alt == Alt::None && b.alt == Alt::None && a.medium == Occ::Counted &&
           b.small == Occ::Counted && same(a.vb, b.vb) && same(a.vc, b.vc) &&
           same(a.vd, b.vd) && same(a.share[0], b.share[0]);
}

// One dense step of both lanes: amounts `amount`, thresholds `base`, pool words `r`, occupied
// pixels `on`, the error row's values at the lanes' columns x and x + 1 (`at0`, `at1`); the
// values for columns x - 2 and x - 1 behind each lane's cell come back in `behind0`, `behind1`
// (closeCell's), and the pixels each lane placed its dots on are returned. The terms are those
// of `band`, the lanes' history masks given at run time (`hm[p]`: pixel p's mask of each lane),
// so that lanes whose bands share the terms may change their masks from cell to cell (each lane's
// bands as laneBands checks them).
template <const DenseBand& band>
HL_ED_FN LaneBits denseLanesMasked(LaneLayers& L, const LaneBits* hm, LaneInts amount,
                                   LaneInts base, LaneBits r, LaneBits on, LaneInts at0,
                                   LaneInts at1, LaneInts& behind0, LaneInts& behind1) {
    static_assert(band.gate == Gate::None && !band.raise_ab && band.alt == Alt::None);
    const LaneBits rand_part = LaneBits{} + uint32_t(THRESH_ADD_RAND >> 1);
    const LaneInts ta = LaneInts((rand_part & r) << 5) + int32_t(THRESH_ADD_BASE << 4);
    const LaneInts lowest = LaneInts{} + kAlwaysSet;
    LaneInts e[5] = {};
    LaneBits flags = {};
    auto decide = [&](int32_t p, LaneInts v) HL_ED_INLINE {
        const LaneBits bit = LaneBits{} + (1u << p);
        // The raised threshold where the history matches, the lowest where the pixel is
        // occupied: both known before the value, so that the value's own path is the compare
        // and the choice of its error.
        const LaneInts raised = base + (ta & LaneInts((L.hist & hm[p]) != 0));
        const LaneInts t = LaneInts((on & bit) != 0) ? lowest : raised;
        const LaneInts set = v > t;
        flags |= bit & LaneBits(set);
        e[p + 1] = set ? v - kDot : v;
    };
    decide(0, amount + at0 + L.U);
    decide(1, amount + at1 + sumC<band.vb>(e));
    decide(2, amount + L.S + sumC<band.vc>(e));
    decide(3, amount + sumC<band.vd>(e));
    LaneInts acc[kShareDsts] = {};
    sharesLanes<band.share[0]>(e, acc);
    behind0 = L.W + acc[M2];
    behind1 = L.R + acc[M1];
    L.W = L.V + acc[X0];
    L.R = acc[X1];
    L.V = acc[X2];
    L.U = acc[UP];
    L.S = acc[DN];
    L.hist = (L.hist << 4) | flags;
    return flags & ~on;
}
// The same with the masks of the lanes' bands, `lm` for lane 0 and `ls` for lane 1.
template <const DenseBand& lm, const DenseBand& ls>
HL_ED_FN LaneBits denseLanes(LaneLayers& L, LaneInts amount, LaneInts base, LaneBits r,
                             LaneBits on, LaneInts at0, LaneInts at1, LaneInts& behind0,
                             LaneInts& behind1) {
    static_assert(laneBands(lm, ls));
    const LaneBits hm[4] = {LaneBits{lm.mask[0], ls.mask[0], 0, 0},
                            LaneBits{lm.mask[1], ls.mask[1], 0, 0},
                            LaneBits{lm.mask[2], ls.mask[2], 0, 0},
                            LaneBits{lm.mask[3], ls.mask[3], 0, 0}};
    return denseLanesMasked<lm>(L, hm, amount, base, r, on, at0, at1, behind0, behind1);
}

// One step of both lanes over their layers' error rows, the medium lane's cell at column x of
// `em`, the small lane's at column xs of `es`: each lane's columns x and x + 1 go to `step` as
// (at0, at1) (lanes 2 and 3 take the second ones along), and the values it leaves behind each
// lane's cell (behind0, behind1) go back into columns x - 2 and x - 1; answers what `step`
// answers (the pixels the lanes placed their dots on).
template <class Step>
HL_ED_FN LaneBits laneRowsStep(int32_t* em, int32_t x, int32_t* es, int32_t xs, Step&& step) {
    RowPair row_m, row_s;
    std::memcpy(&row_m, em + x, sizeof row_m);
    std::memcpy(&row_s, es + xs, sizeof row_s);
    const LaneInts at0 = __builtin_shufflevector(row_m, row_s, 0, 2, 1, 3);
    const LaneInts at1 = __builtin_shufflevector(at0, at0, 2, 3, 2, 3);
    LaneInts behind0, behind1;
    const LaneBits placed = step(at0, at1, behind0, behind1);
    const LaneInts behind = __builtin_shufflevector(behind0, behind1, 0, 4, 1, 5);
    const RowPair behind_m = __builtin_shufflevector(behind, behind, 0, 1);
    const RowPair behind_s = __builtin_shufflevector(behind, behind, 2, 3);
    std::memcpy(em + x - 2, &behind_m, sizeof behind_m);
    std::memcpy(es + xs - 2, &behind_s, sizeof behind_s);
    return placed;
}

// A run of equal cells whose layers both fall in the densest bands (`bm` the medium layer's,
// `bs` the small layer's; `big` the run's big-dot rate, `am`, `as` the layers' amounts on every
// pixel, `thr_m`, `thr_s` their thresholds), walked from `run` as twoLayerRun walks it with those
// bands' steps. The medium layer's turn on a cell needs only the cell's big dots, and the small
// layer's the cell's medium ones: so the medium layer's turn on each cell after the first goes
// side by side with the small layer's turn on the cell before it (denseLanes), the pool's slices
// drawn in the order of the turns they belong to, and the first cell's medium turn and the last
// cell's small turn go alone.
template <class Rules, bool Waves, const DenseBand& bm, const DenseBand& bs, class Pool>
HL_ED_FN void denseLayersWalk(WalkRun& run, int16_t big, int32_t am, int32_t as, int32_t thr_m,
                              int32_t thr_s, EdLayer& medium_layer, EdLayer& small_layer,
                              Pool& pool_state, const int16_t* mask, EdWave* wave,
                              int32_t& limit_state) {
    EdLayer medium = medium_layer;
    EdLayer small = small_layer;
    Pool pool = pool_state;
    int32_t limit = limit_state;
    int32_t x = run.x, offset = run.offset;
    const int32_t wrap = run.wrap, n = run.n;
    RunWords words(run);
    const auto reach = [&](int32_t column) HL_ED_INLINE {
        if (Waves && column >= limit) [[unlikely]] {
            limit = wave->Reach(column, column);
        }
    };
    const int32_t amounts_m[4] = {am, am, am, am}, amounts_s[4] = {as, as, as, as};
    // The first cell's medium turn.
    reach(x);
    offset = (offset + 4) & wrap;
    uint32_t bigs = plainBigDots(mask + offset, big);
    EdCell first{x};
    first.on = bigs;
    pool.next(false);
    denseStep<2, bm>(medium, first, amounts_m, thr_m, pool.r, false);
    uint32_t hi = bigs | first.placed; // the cell's code bit 1: medium or big
    if (n > 1) {
        LaneLayers L{};
        L.set(0, medium);
        L.set(1, small);
        const LaneInts amount = {am, as, 0, 0};
        const LaneInts base = {thr_m, thr_s, 0, 0};
        int32_t* const em = medium.E;
        int32_t* const es = small.E;
        for (int32_t i = 1; i < n; ++i) {
            const int32_t xs = x; // the small layer's cell, the medium layer's is the next
            x += 2;
            reach(x);
            pool.next(true);
            const uint32_t rs = pool.r;
            offset = (offset + 4) & wrap;
            const uint32_t next_bigs = plainBigDots(mask + offset, big);
            pool.next(false);
            const LaneBits r = {pool.r, rs, 0, 0};
            const LaneBits on = {next_bigs, hi, 0, 0};
            const auto step = [&](LaneInts at0, LaneInts at1, LaneInts& behind0,
                                  LaneInts& behind1) HL_ED_INLINE {
                return denseLanes<bm, bs>(L, amount, base, r, on, at0, at1, behind0, behind1);
            };
            const LaneBits placed = laneRowsStep(em, x, es, xs, step);
            words.put(kCellNibbles[hi << 4 | (bigs | placed[1])]);
            bigs = next_bigs;
            hi = bigs | placed[0];
        }
        L.get(0, medium);
        L.get(1, small);
    }
    // The last cell's small turn.
    pool.next(true);
    EdCell last{x};
    last.on = hi;
    denseStep<2, bs>(small, last, amounts_s, thr_s, pool.r, true);
    words.put(kCellNibbles[hi << 4 | (bigs | last.placed)]);
    medium.countdown = small.countdown = Rules::kCountdown;
    medium_layer = medium;
    small_layer = small;
    pool_state = pool;
    limit_state = limit;
    run.offset = offset;
    words.handBack(run);
}

// denseLayersWalk as a function of its own, in the processor's base instruction set and, where
// the processor has them (hasVector256), in its 256-bit vector one, whose three-operand forms
// spare the lanes' copies.
template <class Rules, bool Waves, const DenseBand& bm, const DenseBand& bs, class Pool>
[[gnu::noinline]] void denseLayersRun(WalkRun& run, int16_t big, int32_t am, int32_t as,
                                      int32_t thr_m, int32_t thr_s, EdLayer& medium,
                                      EdLayer& small, Pool& pool, const int16_t* mask,
                                      EdWave* wave, int32_t& limit) {
    denseLayersWalk<Rules, Waves, bm, bs>(run, big, am, as, thr_m, thr_s, medium, small, pool,
                                          mask, wave, limit);
}
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define HL_ED_DENSE_VECTOR256 1
template <class Rules, bool Waves, const DenseBand& bm, const DenseBand& bs, class Pool>
[[gnu::noinline]] __attribute__((target("avx2"))) void
denseLayersRun256(WalkRun& run, int16_t big, int32_t am, int32_t as, int32_t thr_m, int32_t thr_s,
                  EdLayer& medium, EdLayer& small, Pool& pool, const int16_t* mask, EdWave* wave,
                  int32_t& limit) {
    denseLayersWalk<Rules, Waves, bm, bs>(run, big, am, as, thr_m, thr_s, medium, small, pool,
                                          mask, wave, limit);
}
#endif

// A layer's full-cell turns on n cells (at least one) from column x, in one loop that holds the
// layer in locals.
template <class Rules>
HL_ED_FN void fullTurns(EdLayer& layer, int32_t x, int32_t n) {
    EdLayer L = layer;
    for (int32_t i = 0; i < n; ++i, x += 2) {
        shareOutC<Rules::passOn()>(L, x, L.E[x] + L.E[x + 1] + L.U + L.S);
    }
    L.countdown = Rules::kCountdown;
    layer = L;
}

// Whether a pass-on's terms all read the cell's one value and stay within the carries and the
// pending next-strip values (no share straight into the error row).
constexpr bool nearTerms(Terms ts) {
    for (int32_t i = 0; i < ts.n; ++i) {
        if (ts.p[i].dst == FAR || ts.p[i].src != SE) {
            return false;
        }
    }
    return true;
}

// The sum of the terms of Ts that go to `d`, of the value `v` (an int32_t or LaneInts).
template <Terms Ts, Dst d, class V>
HL_ED_FN V sumTo(V v) {
    return [&]<size_t... I>(std::index_sequence<I...>) HL_ED_INLINE {
        V sum{};
        (
            [&]() HL_ED_INLINE {
                if constexpr (Ts.p[I].dst == d) {
                    sum += termC<Ts.p[I]>(&v);
                }
            }(),
            ...);
        return sum;
    }(std::make_index_sequence<size_t(Ts.n)>{});
}

// The pending next-strip values of k pass-on cells (a layer's, from column x; `v` their values)
// as closeCell leaves them cell by cell: the values behind cell i are the previous cells' X2 and
// X0 shares and its own M2 share (column x_i - 2), the previous cell's X1 share and its own M1
// share (x_i - 1), so that from the third cell on each pair is a sum over the values alone, four
// cells a step.
template <Terms Ts>
HL_ED_FN void pendingShares(EdLayer& L, int32_t x, const int32_t* v, int32_t k) {
    int32_t* const behind = L.E + (x - 2); // cell i's pair at behind[2i], behind[2i + 1]
    behind[0] = L.W + sumTo<Ts, M2>(v[0]);
    behind[1] = L.R + sumTo<Ts, M1>(v[0]);
    if (k == 1) {
        L.W = L.V + sumTo<Ts, X0>(v[0]);
        L.R = sumTo<Ts, X1>(v[0]);
        L.V = sumTo<Ts, X2>(v[0]);
        return;
    }
    behind[2] = L.V + sumTo<Ts, X0>(v[0]) + sumTo<Ts, M2>(v[1]);
    behind[3] = sumTo<Ts, X1>(v[0]) + sumTo<Ts, M1>(v[1]);
    int32_t i = 2;
    for (; i + 4 <= k; i += 4) {
        LaneInts before2, before1, at;
        std::memcpy(&before2, v + i - 2, sizeof before2);
        std::memcpy(&before1, v + i - 1, sizeof before1);
        std::memcpy(&at, v + i, sizeof at);
        const LaneInts even =
            sumTo<Ts, X2>(before2) + sumTo<Ts, X0>(before1) + sumTo<Ts, M2>(at);
        const LaneInts odd = sumTo<Ts, X1>(before1) + sumTo<Ts, M1>(at);
        const LaneInts lo = __builtin_shufflevector(even, odd, 0, 4, 1, 5);
        const LaneInts hi = __builtin_shufflevector(even, odd, 2, 6, 3, 7);
        std::memcpy(behind + 2 * i, &lo, sizeof lo);
        std::memcpy(behind + 2 * i + 4, &hi, sizeof hi);
    }
    for (; i < k; ++i) {
        behind[2 * i] = sumTo<Ts, X2>(v[i - 2]) + sumTo<Ts, X0>(v[i - 1]) + sumTo<Ts, M2>(v[i]);
        behind[2 * i + 1] = sumTo<Ts, X1>(v[i - 1]) + sumTo<Ts, M1>(v[i]);
    }
    L.W = sumTo<Ts, X2>(v[k - 2]) + sumTo<Ts, X0>(v[k - 1]);
    L.R = sumTo<Ts, X1>(v[k - 1]);
    L.V = sumTo<Ts, X2>(v[k - 1]);
}

// Both layers' full-cell turns on n cells from column x, as fullTurns takes them layer after
// layer. Where the pass-on's terms stay near (nearTerms), a cell's value depends on the cells
// before it only through the carries: so the two layers' carries go together cell by cell,
// their values kept, and the pending values behind the cells follow from the values
// (pendingShares), a stretch of cells at a time.
template <class Rules>
HL_ED_FN void fullLayersTurns(EdLayer& medium_layer, EdLayer& small_layer, int32_t x, int32_t n) {
    constexpr Terms Ts = Rules::passOn();
    if constexpr (!nearTerms(Ts)) {
        fullTurns<Rules>(medium_layer, x, n);
        fullTurns<Rules>(small_layer, x, n);
    } else {
        constexpr int32_t kStretch = 64;
        EdLayer medium = medium_layer;
        EdLayer small = small_layer;
        int32_t values_m[kStretch], values_s[kStretch];
        for (int32_t done = 0; done < n; done += kStretch) {
            const int32_t k = std::min(kStretch, n - done);
            const int32_t from = x + 2 * done;
            int32_t um = medium.U, sm = medium.S, us = small.U, ss = small.S;
            for (int32_t i = 0, c = from; i < k; ++i, c += 2) {
                const int32_t vm = medium.E[c] + medium.E[c + 1] + um + sm;
                const int32_t vs = small.E[c] + small.E[c + 1] + us + ss;
                values_m[i] = vm;
                values_s[i] = vs;
                um = sumTo<Ts, UP>(vm);
                sm = sumTo<Ts, DN>(vm);
                us = sumTo<Ts, UP>(vs);
                ss = sumTo<Ts, DN>(vs);
            }
            medium.U = um;
            medium.S = sm;
            small.U = us;
            small.S = ss;
            pendingShares<Ts>(medium, from, values_m, k);
            pendingShares<Ts>(small, from, values_s, k);
        }
        medium.countdown = small.countdown = Rules::kCountdown;
        medium_layer = medium;
        small_layer = small;
    }
}

// The output words of eight full cells whose mask values start at `mask` (a cell's four in the
// order A, C, B, D): a medium dot on every pixel and a small one where the mask puts no big dot
// (with `all`, a big dot on every pixel), as RunWords::putWords takes them.
HL_ED_FN void fullCellWords(const int16_t* mask, int16_t big, bool all, uint32_t& w0,
                            uint32_t& w1) {
    // Bit 4c + j for pixel j (A, C, B, D) of cell c: a big dot there.
    uint32_t bigs = 0xFFFFFFFFu;
    if (!all) {
#if defined(__SSE2__)
        const __m128i rate = _mm_set1_epi16(big);
        auto below = [&](int32_t c) HL_ED_INLINE {
            const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + 4 * c));
            return _mm_cmpgt_epi16(rate, m);
        };
        bigs = uint32_t(_mm_movemask_epi8(_mm_packs_epi16(below(0), below(2)))) |
               uint32_t(_mm_movemask_epi8(_mm_packs_epi16(below(4), below(6)))) << 16;
#else
        bigs = 0;
        for (int32_t j = 0; j < 32; ++j) {
            bigs |= uint32_t(mask[j] < big) << j;
        }
#endif
    }
    // Each cell's code nibble of its pair: 0xA (medium dots) with the first pixel's big dot at
    // bit 2 and the second's at bit 0; the first cell of each byte in its high nibble.
    auto pairs = [](uint32_t first_second) HL_ED_INLINE {
        const uint32_t n = ((first_second & 0x11111111u) << 2) |
                           ((first_second >> 2) & 0x11111111u) | 0xAAAAAAAAu;
        return ((n & 0x0F0F0F0Fu) << 4) | ((n >> 4) & 0x0F0F0F0Fu);
    };
    w0 = pairs(bigs & 0x55555555u);         // A and B
    w1 = pairs((bigs >> 1) & 0x55555555u);  // C and D
}

// A run of full cells (a dot on every pixel in both layers; `big` the run's big-dot rate, as in
// twoLayerRun) walked from `run` as twoLayerRun walks it with the full-cell turns. Those turns
// read no slice of the pool and neither layer's dots, so the layers pass their errors on over
// the whole run together (fullLayersTurns), the pool skips the run's slices, and the output words
// take the big dots by the mask (or, with kFullSmallAll, a big dot on every pixel), eight cells a
// word where the mask is a power of two long; with `Waves`, the column limit is reached once for
// the whole run, as a white run does.
template <class Rules, bool Waves, class Pool>
[[gnu::noinline]] void fullRun(WalkRun& run, int16_t big, EdLayer& medium, EdLayer& small,
                               Pool& pool, const int16_t* mask, EdWave* wave, int32_t& limit) {
    const int32_t n = run.n, x = run.x, wrap = run.wrap;
    if (Waves && x + 2 * (n - 1) >= limit) {
        limit = wave->Reach(x, x + 2 * (n - 1));
    }
    skipSlices<true>(pool, 2 * n);
    fullLayersTurns<Rules>(medium, small, x, n);
    RunWords words(run);
    int32_t offset = run.offset;
    const bool blocks = (wrap & (wrap + 1)) == 0;
    for (int32_t i = 0; i < n;) {
        if (blocks && words.k == 0 && n - i >= 8 && offset + 32 <= wrap) {
            uint32_t w0, w1;
            fullCellWords(mask + offset + 4, big, Rules::kFullSmallAll, w0, w1);
            words.putWords(w0, w1);
            offset += 32;
            i += 8;
            continue;
        }
        offset = (offset + 4) & wrap;
        // The medium layer's dots on every pixel; the small layer's where the big dots are not.
        const uint32_t lo = Rules::kFullSmallAll ? 0xFu : plainBigDots(mask + offset, big);
        words.put(kCellNibbles[0xF0u | lo]);
        ++i;
    }
    run.offset = offset;
    words.handBack(run);
}

// The walk over one plane's band: the same areas, rates and output words as the ordered dither;
// with `Waves`, a `wave` (non-null) keeps it behind the same plane of the band above (EdWave.h).
// `Pool` is the random pool (MtPool or MpsPool); `OneLevel` looks at edge cells for one level
// and `LevelBytes` reads the smooth cells' levels from the job's bytes (walkPlane).
template <EdFamily Fam, int Bits, int Inks, bool Waves = false,
          template <class> class Pool = MtPool, bool OneLevel = false, bool LevelBytes = false>
void ink_halftone_ed(const PlaneJob& job, int32_t* err_medium, int32_t* err_small,
                     EdWave* wave = nullptr) {
    using Rules = EdRules<Fam, Bits, Inks>;
    COLOR_HT_STRUCT_tag* st = const_cast<COLOR_HT_STRUCT_tag*>(job.st);
    const int16_t* mask = st->dither_mask;
    const int32_t* thr = st->adapted_thresh;
    const int32_t* shift = pixel_shift<Bits>.data();
    Pool<Rules> pool(job);
    uint32_t& r = pool.r;
    // One bit per dot runs its one layer on the small-dot error row.
    EdLayer medium{Bits == 2 ? err_medium : err_small};
    EdLayer small{err_small};
    medium.countdown = small.countdown = Rules::kCountdown;
    int32_t limit = Waves ? wave->Start(job) : INT32_MAX; // cells below it go on
    [[maybe_unused]] const bool vector256 = Bits == 2 && hasVector256();
    auto empty = [&](int32_t x, int32_t n) HL_ED_INLINE {
        if (Waves && x + 2 * (n - 1) >= limit) [[unlikely]] {
            limit = wave->Reach(x, x + 2 * (n - 1));
        }
        emptyRun<Rules>(medium, x, n);
        if constexpr (Bits == 2) {
            emptyRun<Rules>(small, x, n);
        }
    };
    auto diffuse = [&](int32_t x, int32_t offset, int32_t pos, uint32_t& w0, uint32_t& w1,
                       const CellRates& rates) HL_ED_INLINE {
        if constexpr (Bits == 1) {
            if (Waves && x >= limit) [[unlikely]] {
                limit = wave->Reach(x, x);
            }
            EdCell cell{x};
            pool.next(false);
            layerStep<Rules, 1>(medium, cell, rates.b, rates.sum_b, thr, r, false);
            const uint32_t dots = cell.placed;
            w0 |= pairCodes<1>(0, dots) << shift[pos + 1];
            w1 |= pairCodes<1>(0, dots >> 2) << shift[pos + 1];
        } else {
            // Big dots by the mask (held at A, C, B, D), then the medium layer, then the small
            // layer, which counts the medium and big dots as on.
            if (Waves && x >= limit) [[unlikely]] {
                limit = wave->Reach(x, x);
            }
            EdCell cell{x};
            const uint32_t bigs = bigDots(mask + offset, rates);
            cell.on = bigs;
            pool.next(false);
            layerStep<Rules, 2>(medium, cell, rates.m, rates.sum_m, thr, r, false);
            const uint32_t hi = bigs | cell.placed; // code bit 1: medium or big
            cell.on = hi;
            cell.placed = 0;
            pool.next(true);
            layerStep<Rules, 2>(small, cell, rates.s, rates.sum_s, thr, r, true);
            const uint32_t lo = bigs | cell.placed; // code bit 0: small or big
            const uint32_t codes = kCellCodes[hi << 4 | lo];
            w0 |= (codes & 0xFF) << shift[pos + 1];
            w1 |= (codes >> 8) << shift[pos + 1];
        }
    };
    // A run of white edge cells (direct ink input): each cell takes its slices of the pool as
    // any cell does, and each layer's turns are those of an empty run (no cell of it is on).
    auto white = [&](int32_t x, int32_t n) HL_ED_INLINE {
        skipSlices<Bits == 2>(pool, Bits * n);
        empty(x, n);
    };
    // A run of equal edge cells (direct ink input): a run of full cells (medium and small rates
    // of a dot on every pixel) goes to fullRun, a run whose layers both fall in the densest bands
    // to denseLayersRun (both layers' bands settled once for the run), a run of any other plain
    // cells through twoLayerRun with each layer's band settled as far as it can be; any other
    // cell goes through diffuse.
    auto equal = [&](const CellRates& rates, auto&& loop, WalkRun& run) HL_ED_INLINE {
        if constexpr (Bits == 2) {
            auto each = [&](auto turn) HL_ED_INLINE {
                twoLayerRun<Waves>(run, rates, medium, small, pool, mask, wave, limit, turn);
            };
            if (rates.sum_m == kFull && rates.sum_s == kFull) {
                fullRun<Rules, Waves>(run, int16_t(rates.b[0]), medium, small, pool, mask, wave,
                                      limit);
                return true;
            }
            if constexpr (requires { Rules::kDenseFrom; }) {
                auto dense = [](int32_t G) { return G >= Rules::kDenseFrom && G != kFull; };
                if (dense(rates.sum_m) && dense(rates.sum_s)) {
                    const int32_t thr_m = thr[rates.sum_m >> 6], thr_s = thr[rates.sum_s >> 6];
                    // The cells are plain: one amount per layer, the same on every pixel.
                    const int32_t am = rates.m[0], as = rates.s[0];
                    Rules::withDense(rates.sum_m, [&]<const DenseBand& bm>() HL_ED_INLINE {
                        Rules::withDense(rates.sum_s, [&]<const DenseBand& bs>() HL_ED_INLINE {
                            if constexpr (laneBands(bm, bs)) {
#if defined(HL_ED_DENSE_VECTOR256)
                                if (vector256) {
                                    denseLayersRun256<Rules, Waves, bm, bs>(
                                        run, int16_t(rates.b[0]), am, as, thr_m, thr_s, medium,
                                        small, pool, mask, wave, limit);
                                    return;
                                }
#endif
                                denseLayersRun<Rules, Waves, bm, bs>(
                                    run, int16_t(rates.b[0]), am, as, thr_m, thr_s, medium,
                                    small, pool, mask, wave, limit);
                                return;
                            }
                            each([am, as, thr_m, thr_s](EdLayer& L, EdCell& cell, uint32_t r,
                                                        bool is_small) HL_ED_INLINE {
                                L.countdown = Rules::kCountdown;
                                if (is_small) {
                                    const int32_t a[4] = {as, as, as, as};
                                    denseStep<Bits, bs>(L, cell, a, thr_s, r, true);
                                } else {
                                    const int32_t a[4] = {am, am, am, am};
                                    denseStep<Bits, bm>(L, cell, a, thr_m, r, false);
                                }
                            });
                        });
                    });
                    return true;
                }
            }
            // Any other run: each layer's step as the cell step takes it, its band chosen by the
            // run's amount (the same for every cell of the run); a small layer in the densest
            // bands (under a lighter medium layer) has its band settled once for the run.
            const int32_t* const table = thr;
            const int32_t am = rates.m[0], as = rates.s[0], gm = rates.sum_m, gs = rates.sum_s;
            auto medium_step = [am, gm, table](EdLayer& L, EdCell& cell,
                                               uint32_t r) HL_ED_INLINE {
                const int32_t a[4] = {am, am, am, am};
                layerStep<Rules, 2>(L, cell, a, gm, table, r, false);
            };
            // A medium layer of nothing places no dot and reads no slice: its turns are those of
            // an empty run, taken over the whole run first (it keeps its own error row), and the
            // run's walk leaves it alone.
            auto with_medium = [&](auto&& f) HL_ED_INLINE {
                if (gm == 0) {
                    const int32_t x = run.x, n = run.n;
                    if (Waves && x + 2 * (n - 1) >= limit) [[unlikely]] {
                        limit = wave->Reach(x, x + 2 * (n - 1));
                    }
                    emptyRun<Rules>(medium, x, n);
                    f([](EdLayer&, EdCell&, uint32_t) HL_ED_INLINE {});
                } else {
                    f(medium_step);
                }
            };
            if constexpr (requires { Rules::kDenseFrom; }) {
                if (gs >= Rules::kDenseFrom && gs != kFull) {
                    const int32_t thr_s = thr[gs >> 6];
                    Rules::withDense(gs, [&]<const DenseBand& bs>() HL_ED_INLINE {
                        with_medium([&](auto step) HL_ED_INLINE {
                            each([step, as, thr_s](EdLayer& L, EdCell& cell, uint32_t r,
                                                   bool is_small) HL_ED_INLINE {
                                if (is_small) {
                                    L.countdown = Rules::kCountdown;
                                    const int32_t a[4] = {as, as, as, as};
                                    denseStep<Bits, bs>(L, cell, a, thr_s, r, true);
                                } else {
                                    step(L, cell, r);
                                }
                            });
                        });
                    });
                    return true;
                }
            }
            with_medium([&](auto step) HL_ED_INLINE {
                each([step, as, gs, table](EdLayer& L, EdCell& cell, uint32_t r,
                                           bool is_small) HL_ED_INLINE {
                    if (is_small) {
                        const int32_t a[4] = {as, as, as, as};
                        layerStep<Rules, 2>(L, cell, a, gs, table, r, true);
                    } else {
                        step(L, cell, r);
                    }
                });
            });
            return true;
        } else {
            loop([&](int32_t x, int32_t offset, int32_t pos, uint32_t& w0, uint32_t& w1)
                     HL_ED_INLINE { diffuse(x, offset, pos, w0, w1, rates); });
            return false;
        }
    };
    // A run of smooth cells (two bits per dot) goes to smoothCellsRun whole.
    auto plain = [&](WalkRun& run, const auto& cells) HL_ED_INLINE {
        smoothCellsRun<Rules, Waves>(run, cells, medium, small, pool, mask, wave, limit, thr);
    };
    int32_t end;
    if constexpr (Bits == 2) {
        end = walkPlane<Bits, false, OneLevel, LevelBytes>(job, empty, diffuse, white, equal,
                                                           plain);
    } else {
        end = walkPlane<Bits, false, OneLevel, LevelBytes>(job, empty, diffuse, white, equal);
    }
    if (Waves && end - 2 >= limit) {
        wave->Reach(end, end - 2);
    }
    medium.E[end - 2] = medium.W;
    medium.E[end - 1] = medium.R;
    if constexpr (Bits == 2) {
        small.E[end - 2] = small.W;
        small.E[end - 1] = small.R;
    }
}

// The one-bit 1x1 kernels have no error diffusion (the engine accepts them with ordered dither
// only): a plane sent here keeps its start words, gains no dot, and leaves zeros at the end of
// its error row.
inline void ink_halftone_ed_none(const PlaneJob& job, int32_t* err) {
    uint32_t w[2] = {job.start[0], job.start[1]};
    int32_t pos = job.position, at = 0, end = 0;
    for (int32_t a = 0; a < 5; ++a) {
        end = std::max(end, job.areas[a].end);
        for (int32_t x = job.areas[a].start; x < job.areas[a].end; x += 2) {
            pos += 2;
            if (pos == 32) {
                storeWordLE(job.out[1] + at, w[1]);
                storeWordLE(job.out[0] + at, w[0]);
                at += 4;
                w[0] = w[1] = 0;
                pos = 0;
            }
        }
    }
    storeTail<1>(job, pos, at, w[0], w[1]);
    err[end - 2] = 0;
    err[end - 1] = 0;
}

} // namespace hl::genB::kern
