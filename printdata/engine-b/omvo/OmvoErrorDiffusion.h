// The monochrome-photo error diffusion of one plane over one row pair: big dots by the dither
// matrix, then a medium-dot and a small-dot pass (two bits per dot) or one pass (one bit), each
// deciding 2x2 cells by the rules of its dot mode (OmvoCellRules.h). Templated over the bits
// per dot, the input form (gray cells or direct ink cells) and the generation's random source.
#pragma once

#include "common/MpsRandom.h"
#include "engine-b/kernels/ErrorDiffusion.h"
#include "engine-b/kernels/KernelParts.h"
#include "engine-b/omvo/OmvoBandParts.h"
#include "engine-b/omvo/OmvoCellRules.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace hl::genB {

// Dot units: one dot (OMVO_FULL_SCALE), and the four dots of a full cell.
inline constexpr int32_t OMVO_DOT = OMVO_FULL_SCALE;
inline constexpr int32_t OMVO_FULL_CELL = 4 * OMVO_DOT;
// Dot codes of the output: small, medium, big (one bit per dot: the dot is the small code).
inline constexpr uint32_t OMVO_S_DOT_ON = 1;
inline constexpr uint32_t OMVO_M_DOT_ON = 2;
inline constexpr uint32_t OMVO_B_DOT_ON = 3;
inline constexpr int32_t OMVO_THRESH_ADD_BASE = 12;
inline constexpr int32_t OMVO_THRESH_ADD_RAND = 63;
inline constexpr int32_t OMVO_THRESH_ADD_RAND_BIT = 5;

namespace omvo_ed {

// kOverDither: one bit per dot over the dots a dither gave the cell first, which count as dots
// already placed (`CellDots::hi`): a single-dot or hybrid cell's value loses one dot when any
// pixel holds one, a dense cell's pixel that holds one keeps it and is charged a dot.
enum class PassKind { kMedium, kSmall, kOne, kOverDither };

// The random pool of one call, which every pass shifts by OMVO_THRESH_ADD_RAND_BIT - 1 bits and
// refills when it runs empty. Generation B's pool takes the generator's next word at the start
// and at every refill.
template <typename Draw>
struct OmvoDrawPool {
    Draw draw;
    uint32_t r;
    explicit OmvoDrawPool(Draw d) : draw(d), r(draw()) {}
    OmvoDrawPool(const OmvoDrawPool&) = default;
    // A copy of the same call's pool hands back its word (the generator is the same).
    OmvoDrawPool& operator=(const OmvoDrawPool& o) {
        r = o.r;
        return *this;
    }
    template <PassKind K>
    void refill() {
        r = draw();
    }
};

// Generation C's pool: one word of the generator per call as the seed and an empty pool; a
// refill steps the seed (x17 - 1, x9 - 1 in the small-dot pass) and takes its top half.
template <typename Draw>
struct OmvoSeedPool {
    uint32_t seed;
    uint32_t r = 0;
    explicit OmvoSeedPool(Draw d) : seed(d()) {}
    template <PassKind K>
    void refill() {
        seed = pd::mps_refill(seed, K == PassKind::kSmall ? 9u : 17u);
        r = seed >> 16;
    }
};

struct PassState {
    int32_t ct = 0, cb = 0, p0 = 0, p1 = 0, p2 = 0;
    int32_t countdown = 0;
    uint32_t history = 0;
};

// The cell as pixel sets (bit q: pixel q), for a walk that writes a cell's codes once both
// passes have decided it: `hi` the pixels with a medium or a big dot before the pass, `placed`
// those the pass sets.
struct CellDots {
    uint32_t hi;
    uint32_t placed = 0;

    bool hasMedium(int q) const { return ((hi >> q) & 1) != 0; }
    bool anyMedium() const { return hi != 0; }
};

// --- The rules compiled: every share, target and rule of a mode's constant table becomes
// straight code (the tables are constant expressions; `R` points at one).

enum class Slot { kSpread, kAt0, kOther, kVtr, kVbl, kVbr };

template <const OmvoModeRules* R, int Cell, Slot P>
constexpr const OmvoSpread& spreadOf() {
    if constexpr (P == Slot::kSpread) {
        return R->spread;
    } else if constexpr (P == Slot::kAt0) {
        return R->cell[Cell].at0;
    } else {
        return R->cell[Cell].other;
    }
}

// Target I of a spread, and a pixel value's share, as types the expansion can name.
template <const OmvoModeRules* R, int Cell, Slot P, size_t I>
struct TargetOf {
    static constexpr OmvoTarget target() { return spreadOf<R, Cell, P>().target[I]; }
    static constexpr OmvoShare share() { return target().share; }
};
template <const OmvoModeRules* R, int Cell, Slot P>
struct ValueShareOf {
    static constexpr OmvoShare share() {
        if constexpr (P == Slot::kVtr) {
            return R->cell[Cell].vtr;
        } else if constexpr (P == Slot::kVbl) {
            return R->cell[Cell].vbl;
        } else {
            return R->cell[Cell].vbr;
        }
    }
};

// The shares of values `v`: int32_t, or a vector of passes a lane (PassLanes below).
template <OmvoTerm T, typename V>
HL_KERNEL_INLINE inline V termValue(const V* v) {
    if constexpr (T.sign > 0) {
        return v[static_cast<int>(T.src)] >> T.shift;
    } else {
        return -(v[static_cast<int>(T.src)] >> T.shift);
    }
}
template <typename Of, typename V, size_t... J>
HL_KERNEL_INLINE inline V foldShare(const V* v, std::index_sequence<J...>) {
    constexpr OmvoShare s = Of::share();
    return (V{} + ... + termValue<s.term[J]>(v)) >> s.post;
}
template <typename Of, typename V>
HL_KERNEL_INLINE inline V shareValue(const V* v) {
    return foldShare<Of>(v, std::make_index_sequence<Of::share().count>{});
}

// The values a rule writes after the cell; all shares are taken from the values before it.
struct Pending {
    int32_t em2, em1, p0, p1, p2, ct, cb;
};

template <typename Of>
HL_KERNEL_INLINE inline void applyTarget(const int32_t* v, Pending& n, int32_t* e, int32_t x) {
    constexpr OmvoTarget t = Of::target();
    const int32_t val = shareValue<Of>(v);
    if constexpr (t.to == OmvoTo::kAddE) {
        e[x + t.off] += val;
    } else if constexpr (t.to == OmvoTo::kEm2) {
        n.em2 += val;
    } else if constexpr (t.to == OmvoTo::kEm1 || t.to == OmvoTo::kEm1Add) {
        n.em1 += val;
    } else if constexpr (t.to == OmvoTo::kP0) {
        n.p0 += val;
    } else if constexpr (t.to == OmvoTo::kP1) {
        n.p1 = val;
    } else if constexpr (t.to == OmvoTo::kP2) {
        n.p2 = val;
    } else if constexpr (t.to == OmvoTo::kCt) {
        n.ct = val;
    } else {
        n.cb = val;
    }
}

// The rule's shares of the values `v` into the error row and the pass state.
template <const OmvoModeRules* R, int Cell, Slot P>
HL_KERNEL_INLINE inline void spread(const int32_t* v, PassState& p, int32_t* e, int32_t x) {
    Pending n{p.p0, p.p1, p.p2, 0, 0, 0, 0};
    [&]<size_t... I>(std::index_sequence<I...>) HL_KERNEL_INLINE {
        (applyTarget<TargetOf<R, Cell, P, I>>(v, n, e, x), ...);
    }
    (std::make_index_sequence<spreadOf<R, Cell, P>().count>{});
    constexpr bool keep = [] {
        const OmvoSpread& d = spreadOf<R, Cell, P>();
        for (uint8_t i = 0; i < d.count; ++i) {
            if (d.target[i].to == OmvoTo::kEm1Add) {
                return true;
            }
        }
        return false;
    }();
    e[x - 2] = n.em2;
    e[x - 1] = keep ? e[x - 1] + n.em1 : n.em1;
    p.p0 = n.p0;
    p.p1 = n.p1;
    p.p2 = n.p2;
    p.ct = n.ct;
    p.cb = n.cb;
}

template <const OmvoModeRules* R, int Cell, Slot P>
HL_KERNEL_INLINE inline void spreadValue(int32_t value, PassState& p, int32_t* e, int32_t x) {
    const int32_t v[kOmvoSources] = {value};
    spread<R, Cell, P>(v, p, e, x);
}

// Sets pixel q's dot when `on`: the medium pass ORs the medium code in, the small pass the small
// code where the pixel has no medium bit (or over it: `over_medium`), one bit per dot its bit.
template <PassKind K>
inline void place(CellDots& c, int q, bool over_medium, bool on = true) {
    const bool set = K == PassKind::kSmall ? on && (over_medium || !c.hasMedium(q)) : on;
    c.placed |= uint32_t(set) << q;
}

template <PassKind K>
inline bool hasDot(const CellDots& c, int q) {
    if constexpr (K == PassKind::kOne) {
        return false;
    } else {
        return c.hasMedium(q);
    }
}

// `repeat` when `held` is not 0, else `quiet`, in arithmetic: as a select the compiler makes
// a branch of it, which follows the dots and no predictor knows.
inline int32_t pickLimit(uint32_t held, int32_t repeat, int32_t quiet) {
    return quiet + ((repeat - quiet) & -int32_t(held != 0));
}
// A pixel's threshold by its noise condition: raised by the noise when the history under its
// mask holds a dot (the repeat limit) or not (the quiet limit), and (kOrChance) or the draw has
// (R & 14) == 0, (kAndChance) and (R & 6) != 0. The chance terms follow the draw alone, so that
// a pixel picks one of two limits of its cell.
template <OmvoNoiseKind Kind>
inline int32_t quietLimit(int32_t t, int32_t noise, uint32_t r) {
    if constexpr (Kind == OmvoNoiseKind::kOrChance) {
        return t + (noise & -int32_t((r & 14) == 0));
    } else {
        return t;
    }
}
template <OmvoNoiseKind Kind>
inline int32_t repeatLimit(int32_t t, int32_t noise, uint32_t r) {
    if constexpr (Kind == OmvoNoiseKind::kAndChance) {
        return t + (noise & -int32_t((r & 6) != 0));
    } else {
        return t + noise;
    }
}

// What one pass knows of the cell it decides.
struct PassCell {
    PassState& p;
    int32_t* e;
    int32_t x;
    const int32_t* l;
    uint32_t r;
    int32_t t, noise, sum, incoming;
    CellDots& c;
};

// Pixel Q of a dense or hybrid rule: a pixel that has a dot loses one (dense rules); otherwise
// it gets one when its threshold, raised by the noise when its condition holds, is below its
// value.
template <PassKind K, const OmvoModeRules* R, int Cell, int Q>
inline void decide(const PassCell& pc, const CellDots& c, int32_t value, int32_t* v,
                   uint32_t& flags) {
    constexpr OmvoCellRule rule = R->cell[Cell];
    constexpr OmvoNoiseKind kind = rule.noise[Q].kind;
    // Without branches: the decisions follow the noise and the error, which no predictor knows.
    const bool has = rule.kind == OmvoCellKind::kDense && hasDot<K>(c, Q);
    const int32_t limit = pickLimit(pc.p.history & rule.noise[Q].mask,
                                    repeatLimit<kind>(pc.t, pc.noise, pc.r),
                                    quietLimit<kind>(pc.t, pc.noise, pc.r));
    const bool dot = has || limit < value;
    // The pass's dots are taken at once after the four decisions.
    value = dot ? value - OMVO_DOT : value;
    flags |= uint32_t(dot) << Q;
    v[1 + Q] = value;
}

template <PassKind K, const OmvoModeRules* R, int Cell>
inline void applyCell(PassCell& pc) {
    constexpr OmvoCellRule rule = R->cell[Cell];
    CellDots& c = pc.c;
    const bool any = K != PassKind::kOne && c.anyMedium();
    if constexpr (rule.kind == OmvoCellKind::kSingle) {
        const bool lift =
            any && (rule.lift_every_pass || K == PassKind::kSmall || K == PassKind::kOverDither);
        const int32_t v = pc.sum + pc.incoming - (lift ? OMVO_DOT : 0);
        if (v <= pc.t + 4 * static_cast<int32_t>(pc.r & 15)) {
            spreadValue<R, 0, Slot::kSpread>(v, pc.p, pc.e, pc.x);
            return;
        }
        const int q = static_cast<int>(pc.r & 3);
        place<K>(c, q, R->small_over_medium);
        if (q == 0) {
            spreadValue<R, Cell, Slot::kAt0>(v - OMVO_DOT, pc.p, pc.e, pc.x);
        } else {
            spreadValue<R, Cell, Slot::kOther>(v - OMVO_DOT, pc.p, pc.e, pc.x);
        }
    } else {
        if constexpr (rule.kind == OmvoCellKind::kHybrid) {
            const int32_t v = pc.sum + pc.incoming - (any ? OMVO_DOT : 0);
            if (v <= pc.t) {
                spreadValue<R, 0, Slot::kSpread>(v, pc.p, pc.e, pc.x);
                return;
            }
        }
        const CellDots held = c;
        int32_t v[kOmvoSources] = {};
        uint32_t flags = 0;
        decide<K, R, Cell, 0>(pc, held, pc.l[0] + pc.e[pc.x] + pc.p.ct, v, flags);
        decide<K, R, Cell, 1>(
            pc, held, pc.l[1] + pc.e[pc.x + 1] + shareValue<ValueShareOf<R, Cell, Slot::kVtr>>(v),
            v, flags);
        decide<K, R, Cell, 2>(pc, held,
                              pc.l[2] + pc.p.cb + shareValue<ValueShareOf<R, Cell, Slot::kVbl>>(v),
                              v, flags);
        const int32_t vbl = v[3];
        if constexpr (rule.g_swap) {
            // Arithmetic, not a branch: the swap follows the dot just decided and the draw.
            const int32_t swap = -int32_t(((flags >> 2) & (pc.r >> 1) & 1u));
            const int32_t both = (vbl >> 2) + (vbl >> 3);
            v[5] = (both & swap) | ((vbl >> 1) & ~swap);
            v[6] = (both & swap) | ((vbl >> 2) & ~swap);
        } else {
            v[5] = vbl >> 1;
            v[6] = vbl >> 2;
        }
        decide<K, R, Cell, 3>(pc, held, pc.l[3] + shareValue<ValueShareOf<R, Cell, Slot::kVbr>>(v),
                              v, flags);
        // A pixel that has its dot keeps it; the small-dot pass sets no pixel that has a medium
        // bit.
        c.placed |= K == PassKind::kSmall ? flags & ~c.hi : flags;
        pc.p.history = (pc.p.history << 4) | flags;
        spread<R, Cell, Slot::kAt0>(v, pc.p, pc.e, pc.x);
    }
}

// The rule of the cell's sum: the first whose bound the sum does not pass (the last rule's
// bound is never tested).
template <PassKind K, const OmvoModeRules* R, int Cell = 0>
inline void chooseCellInTurn(PassCell& pc) {
    if constexpr (Cell + 1 < R->cells) {
        if (pc.sum > R->cell[Cell].max_sum) {
            chooseCellInTurn<K, R, Cell + 1>(pc);
            return;
        }
    }
    applyCell<K, R, Cell>(pc);
}

// When every bound but the last is a positive multiple of 64, the sums 64 j + 1 to 64 (j + 1)
// share one rule, and (sum - 1) >> 6, clamped to 0..255, picks it from a table: no sum gets
// another rule than the bounds in turn give it (sums of 0 and below take the first, sums of
// 16,385 and more the last).
inline constexpr int32_t kOmvoRuleSlots = 256;
inline size_t ruleSlotOf(int32_t sum) {
    return static_cast<size_t>(std::clamp((sum - 1) >> 6, 0, kOmvoRuleSlots - 1));
}
template <const OmvoModeRules* R>
inline constexpr bool kRuleBySlot = [] {
    for (uint8_t i = 0; i + 1 < R->cells; ++i) {
        if (R->cell[i].max_sum <= 0 || R->cell[i].max_sum % 64 != 0 ||
            R->cell[i].max_sum > 64 * (kOmvoRuleSlots - 1)) {
            return false;
        }
    }
    return true;
}();
template <const OmvoModeRules* R>
inline constexpr std::array<uint8_t, kOmvoRuleSlots> kRuleOfSlot = [] {
    std::array<uint8_t, kOmvoRuleSlots> slot{};
    for (int32_t j = 0; j < kOmvoRuleSlots; ++j) {
        uint8_t i = 0;
        while (i + 1 < R->cells && j >= R->cell[i].max_sum / 64) {
            ++i;
        }
        slot[static_cast<size_t>(j)] = i;
    }
    return slot;
}();

template <PassKind K, const OmvoModeRules* R, int Cell>
inline void applyCellIfAny(PassCell& pc) {
    if constexpr (Cell < R->cells) {
        applyCell<K, R, Cell>(pc);
    }
}

// The rule by its slot where the bounds allow, else the bounds in turn: one jump instead of a
// compare a rule (and a call for every two rules the compiler keeps apart).
template <PassKind K, const OmvoModeRules* R>
inline void chooseCell(PassCell& pc) {
    if constexpr (kRuleBySlot<R>) {
        static_assert(R->cell.size() == 14, "one case a rule");
        switch (kRuleOfSlot<R>[ruleSlotOf(pc.sum)]) {
        case 0:
            return applyCellIfAny<K, R, 0>(pc);
        case 1:
            return applyCellIfAny<K, R, 1>(pc);
        case 2:
            return applyCellIfAny<K, R, 2>(pc);
        case 3:
            return applyCellIfAny<K, R, 3>(pc);
        case 4:
            return applyCellIfAny<K, R, 4>(pc);
        case 5:
            return applyCellIfAny<K, R, 5>(pc);
        case 6:
            return applyCellIfAny<K, R, 6>(pc);
        case 7:
            return applyCellIfAny<K, R, 7>(pc);
        case 8:
            return applyCellIfAny<K, R, 8>(pc);
        case 9:
            return applyCellIfAny<K, R, 9>(pc);
        case 10:
            return applyCellIfAny<K, R, 10>(pc);
        case 11:
            return applyCellIfAny<K, R, 11>(pc);
        case 12:
            return applyCellIfAny<K, R, 12>(pc);
        default:
            return applyCellIfAny<K, R, 13>(pc);
        }
    } else {
        chooseCellInTurn<K, R>(pc);
    }
}

// The pool's word for one pass: shifted on, refilled when it runs empty.
template <PassKind K, typename Pool>
HL_KERNEL_INLINE inline uint32_t passDraw(Pool& pool) {
    pool.r >>= OMVO_THRESH_ADD_RAND_BIT - 1;
    if (pool.r == 0) {
        pool.template refill<K>();
    }
    return pool.r;
}
inline int32_t noiseOf(uint32_t r) {
    return OMVO_THRESH_ADD_BASE * 16 +
           static_cast<int32_t>((uint32_t(OMVO_THRESH_ADD_RAND) >> 1) & r) * 32;
}

// A cell of sum 0: the error passes on while the countdown lasts, then the pending values clear.
template <const OmvoModeRules* R>
HL_KERNEL_INLINE inline void blankCell(PassState& p, int32_t* e, int32_t x, int32_t incoming) {
    if (p.countdown == 0) {
        e[x - 2] = 0;
        e[x - 1] = 0;
        p.ct = p.p0 = p.p2 = 0;
    } else {
        --p.countdown;
        spreadValue<R, 0, Slot::kSpread>(incoming, p, e, x);
    }
}
// A full cell: a dot on every pixel, the incoming error spread on.
template <PassKind K, const OmvoModeRules* R>
HL_KERNEL_INLINE inline void fullCell(PassState& p, int32_t* e, int32_t x, int32_t incoming,
                                      CellDots& c) {
    for (int q = 0; q < 4; ++q) {
        place<K>(c, q, R->small_over_medium);
    }
    spreadValue<R, 0, Slot::kSpread>(incoming, p, e, x);
}

// One pass over one cell with the levels `l` (cell order), at column x of error row `e`.
template <PassKind K, const OmvoModeRules* R, typename Pool>
HL_KERNEL_INLINE inline void cellPass(PassState& p, int32_t* e, int32_t x, const int32_t* l,
                                      Pool& pool, const int32_t* thresh, CellDots& c) {
    const uint32_t r = passDraw<K>(pool);
    const int32_t sum = l[0] + l[1] + l[2] + l[3];
    const int32_t incoming = e[x] + e[x + 1] + p.ct + p.cb;
    if (sum == 0) {
        blankCell<R>(p, e, x, incoming);
        return;
    }
    p.countdown = R->countdown;
    if (sum == OMVO_FULL_CELL) {
        fullCell<K, R>(p, e, x, incoming, c);
        return;
    }
    PassCell pc{p, e, x, l, r, thresh[std::clamp(sum >> 6, 0, 255)], noiseOf(r), sum, incoming, c};
    chooseCell<K, R>(pc);
}

// A one-bit cell's pixel set (bit q: pixel q) as the codes of its two rows: the top row in bits
// 1 (left) and 0 (right), the bottom row in bits 9 and 8.
inline uint32_t oneBitCodes(uint32_t dots) {
    return (dots & 1) << 1 | (dots >> 1 & 1) | ((dots & 4) << 7) | ((dots & 8) << 5);
}

// A cell's codes (row 0 in bits 0-7, row 1 in bits 8-15) into the words, which hold nothing at
// its positions yet, and the words on past the cell.
template <int Bits, OmvoCoreForm F>
HL_KERNEL_INLINE inline void putCodes(OmvoRowWords<Bits, F>& words, const OmvoPlaneOut& out,
                                      uint32_t codes) {
    // Both pixels of a cell row lie in one byte, the left a code above the right.
    const uint32_t at = out.s[words.pos + 1];
    words.w[0] |= (codes & 0xFF) * at;
    words.w[1] |= (codes >> 8) * at;
    words.next(out);
}

// One cell of a plane at mask position `words.pos`: for two bits per dot its big dots by the
// matrix after `index` steps on (the big-dot thresholds `big.b`), then the medium pass
// `medium(dots)` and the small pass `small(dots)` on pixel sets; for one bit per dot the one
// pass `small(dots)`. The cell's codes then go into the words, which hold nothing at its
// positions yet.
template <int Bits, typename Medium, typename Small, OmvoCoreForm F>
HL_KERNEL_INLINE inline void diffuseCell(OmvoRowWords<Bits, F>& words, int32_t& index, int32_t wrap,
                                         const int16_t* mask, const kern::CellRates& big,
                                         const OmvoPlaneOut& out, Medium&& medium, Small&& small) {
    uint32_t codes = 0;
    if constexpr (Bits == 2) {
        index = (index + 4) & wrap;
        // The matrix holds a cell's values as top-left, bottom-left, top-right, bottom-right.
        const uint32_t bigs = kern::bigDots(mask + index, big);
        CellDots m{bigs};
        medium(m);
        const uint32_t hi = bigs | m.placed; // code bit 1: medium or big
        CellDots s{hi};
        small(s);
        const uint32_t lo = bigs | s.placed; // code bit 0: small or big
        codes = kern::kCellCodes[hi << 4 | lo];
    } else {
        CellDots s{0};
        small(s);
        codes = oneBitCodes(s.placed);
    }
    putCodes(words, out, codes);
}

// --- Runs of equal cells ---------------------------------------------------------------------

// What a pass does with every cell of a run of equal cells, by the run's sum: kRunBlank (sum
// 0), kRunFull (the full cell), else the index of the rule.
inline constexpr int kRunBlank = -1;
inline constexpr int kRunFull = 14;

// The rule of a sum as the bounds in turn give it.
template <const OmvoModeRules* R>
constexpr int ruleOf(int32_t sum) {
    int i = 0;
    while (i + 1 < R->cells && sum > R->cell[i].max_sum) {
        ++i;
    }
    return i;
}
template <const OmvoModeRules* R>
constexpr int runKindOf(int32_t sum) {
    return sum == 0 ? kRunBlank : sum == OMVO_FULL_CELL ? kRunFull : ruleOf<R>(sum);
}
// runKindOf for the walk: the rule by its slot where the bounds allow (as chooseCell takes it).
template <const OmvoModeRules* R>
inline int runKindAt(int32_t sum) {
    if constexpr (kRuleBySlot<R>) {
        return sum == 0                ? kRunBlank
               : sum == OMVO_FULL_CELL ? kRunFull
                                       : int(kRuleOfSlot<R>[ruleSlotOf(sum)]);
    } else {
        return runKindOf<R>(sum);
    }
}

// The run routines kept: blank, full and dense cells in both passes, with the small-dot pass's
// sum not below the medium pass's (their tables grow together). Any other run goes cell by cell.
template <const OmvoModeRules* R>
constexpr bool runKept(int kind) {
    return kind == kRunBlank || kind == kRunFull ||
           (kind < R->cells && R->cell[kind].kind == OmvoCellKind::kDense);
}

// One pass over a cell of a run: as cellPass, with the sum, the rule and the threshold fixed.
template <PassKind K, const OmvoModeRules* R, int Kind, typename Pool>
HL_KERNEL_INLINE inline void runPass(PassState& p, int32_t* e, int32_t x, const int32_t* l,
                                     int32_t sum, int32_t t, Pool& pool, CellDots& c) {
    const uint32_t r = passDraw<K>(pool);
    const int32_t incoming = e[x] + e[x + 1] + p.ct + p.cb;
    if constexpr (Kind == kRunBlank) {
        blankCell<R>(p, e, x, incoming);
    } else {
        p.countdown = R->countdown;
        if constexpr (Kind == kRunFull) {
            fullCell<K, R>(p, e, x, incoming, c);
        } else {
            PassCell pc{p, e, x, l, r, t, noiseOf(r), sum, incoming, c};
            applyCell<K, R, Kind>(pc);
        }
    }
}

// --- Both passes side by side ---------------------------------------------------------------

// The two passes of a cell as lanes of a vector: lane 0 the medium-dot pass, lane 1 the small-dot
// pass (lanes 2 and 3 carry copies along), with their pending values and dot histories.
using PassLanes = kern::LaneInts;
using PassLaneBits = kern::LaneBits;
struct LanePasses {
    PassLanes ct, cb, p0, p1, p2;
    PassLaneBits history;
    HL_KERNEL_INLINE void set(int lane, const PassState& p) {
        ct[lane] = p.ct;
        cb[lane] = p.cb;
        p0[lane] = p.p0;
        p1[lane] = p.p1;
        p2[lane] = p.p2;
        history[lane] = p.history;
    }
    HL_KERNEL_INLINE void get(int lane, PassState& p) const {
        p.ct = ct[lane];
        p.cb = cb[lane];
        p.p0 = p0[lane];
        p.p1 = p1[lane];
        p.p2 = p2[lane];
        p.history = history[lane];
    }
};

// What one dense step of the lanes sends into the error rows: the values behind each lane's cell
// (columns x - 2 and x - 1) and, target by target of the rule's spread, its shares straight into
// the row (kAddE, at x + off).
struct LaneShares {
    PassLanes em2, em1;
    PassLanes add[24];
};

// Pixel Q of a dense rule, lane by lane as `decide` does it for one pass.
template <const OmvoModeRules* R, int Cell, int Q>
HL_KERNEL_INLINE inline void decideLanes(PassLanes t, PassLanes noise, PassLaneBits r,
                                         PassLaneBits on, PassLaneBits history, PassLanes value,
                                         PassLanes* v, PassLaneBits& flags) {
    constexpr OmvoCellRule rule = R->cell[Cell];
    constexpr OmvoNoiseKind kind = rule.noise[Q].kind;
    PassLanes quiet = t, repeat = t + noise;
    if constexpr (kind == OmvoNoiseKind::kOrChance) {
        quiet = t + (noise & PassLanes((r & 14u) == 0u));
    } else if constexpr (kind == OmvoNoiseKind::kAndChance) {
        repeat = t + (noise & PassLanes((r & 6u) != 0u));
    }
    const PassLanes held = PassLanes((history & rule.noise[Q].mask) != 0u);
    const PassLanes limit = quiet + ((repeat - quiet) & held);
    const PassLanes dot = PassLanes(((on >> Q) & 1u) != 0u) | PassLanes(limit < value);
    flags |= PassLaneBits(dot) & (1u << Q);
    v[1 + Q] = value - (dot & OMVO_DOT);
}

// One cell of dense rule `Cell` in both lanes, as applyCell gives it each pass: levels `l` (cell
// order), thresholds `t`, pool words `r`, the pixels that hold a dot before the pass `on`, the
// error row's values at the lanes' columns x and x + 1 (`e0`, `e1`). Returns the pixels each lane
// decided a dot on (those of `on` among them); the lanes' shares for the rows come back in `out`.
template <const OmvoModeRules* R, int Cell>
HL_KERNEL_INLINE inline PassLaneBits denseLanes(LanePasses& L, const PassLanes* l, PassLanes t,
                                                PassLaneBits r, PassLaneBits on, PassLanes e0,
                                                PassLanes e1, LaneShares& out) {
    constexpr OmvoCellRule rule = R->cell[Cell];
    static_assert(rule.kind == OmvoCellKind::kDense, "the lanes take dense rules");
    const PassLanes noise =
        PassLanes((uint32_t(OMVO_THRESH_ADD_RAND) >> 1) & r) * 32 + OMVO_THRESH_ADD_BASE * 16;
    PassLanes v[kOmvoSources] = {};
    PassLaneBits flags = {};
    const PassLaneBits h = L.history;
    decideLanes<R, Cell, 0>(t, noise, r, on, h, l[0] + e0 + L.ct, v, flags);
    decideLanes<R, Cell, 1>(t, noise, r, on, h,
                            l[1] + e1 + shareValue<ValueShareOf<R, Cell, Slot::kVtr>>(v), v,
                            flags);
    decideLanes<R, Cell, 2>(t, noise, r, on, h,
                            l[2] + L.cb + shareValue<ValueShareOf<R, Cell, Slot::kVbl>>(v), v,
                            flags);
    const PassLanes vbl = v[3];
    if constexpr (rule.g_swap) {
        const PassLanes swap = -PassLanes((flags >> 2) & (r >> 1) & 1u);
        const PassLanes both = (vbl >> 2) + (vbl >> 3);
        v[5] = (both & swap) | ((vbl >> 1) & ~swap);
        v[6] = (both & swap) | ((vbl >> 2) & ~swap);
    } else {
        v[5] = vbl >> 1;
        v[6] = vbl >> 2;
    }
    decideLanes<R, Cell, 3>(t, noise, r, on, h,
                            l[3] + shareValue<ValueShareOf<R, Cell, Slot::kVbr>>(v), v, flags);
    L.history = (L.history << 4) | flags;
    // The spread of `spread`, lane by lane.
    PassLanes em2 = L.p0, em1 = L.p1, p0 = L.p2, p1 = {}, p2 = {}, ct = {}, cb = {};
    [&]<size_t... I>(std::index_sequence<I...>) HL_KERNEL_INLINE {
        const auto apply = [&]<size_t J>() HL_KERNEL_INLINE {
            using Of = TargetOf<R, Cell, Slot::kAt0, J>;
            constexpr OmvoTarget target = Of::target();
            const PassLanes val = shareValue<Of>(v);
            if constexpr (target.to == OmvoTo::kAddE) {
                out.add[J] = val;
            } else if constexpr (target.to == OmvoTo::kEm2) {
                em2 += val;
            } else if constexpr (target.to == OmvoTo::kEm1 || target.to == OmvoTo::kEm1Add) {
                em1 += val;
            } else if constexpr (target.to == OmvoTo::kP0) {
                p0 += val;
            } else if constexpr (target.to == OmvoTo::kP1) {
                p1 = val;
            } else if constexpr (target.to == OmvoTo::kP2) {
                p2 = val;
            } else if constexpr (target.to == OmvoTo::kCt) {
                ct = val;
            } else {
                cb = val;
            }
        };
        (apply.template operator()<I>(), ...);
    }(std::make_index_sequence<R->cell[Cell].at0.count>{});
    out.em2 = em2;
    out.em1 = em1;
    L.p0 = p0;
    L.p1 = p1;
    L.p2 = p2;
    L.ct = ct;
    L.cb = cb;
    return flags;
}

// A lane's shares of one dense step into its error row `e` at its cell's column x, in the order
// spread writes them.
template <const OmvoModeRules* R, int Cell>
HL_KERNEL_INLINE inline void laneSharesOut(const LaneShares& s, int lane, int32_t* e, int32_t x) {
    constexpr bool keep = [] {
        const OmvoSpread& d = R->cell[Cell].at0;
        for (uint8_t i = 0; i < d.count; ++i) {
            if (d.target[i].to == OmvoTo::kEm1Add) {
                return true;
            }
        }
        return false;
    }();
    [&]<size_t... I>(std::index_sequence<I...>) HL_KERNEL_INLINE {
        const auto add = [&]<size_t J>() HL_KERNEL_INLINE {
            constexpr OmvoTarget target = TargetOf<R, Cell, Slot::kAt0, J>::target();
            if constexpr (target.to == OmvoTo::kAddE) {
                e[x + target.off] += s.add[J][lane];
            }
        };
        (add.template operator()<I>(), ...);
    }(std::make_index_sequence<R->cell[Cell].at0.count>{});
    e[x - 2] = s.em2[lane];
    e[x - 1] = keep ? e[x - 1] + s.em1[lane] : s.em1[lane];
}

// A cell of a run whose passes go side by side: its levels for each pass (cell order), its
// big-dot rates, and each pass's sum and threshold.
struct LaneCell {
    int32_t lm[4], ls[4];
    kern::CellRates big;
    int32_t sum_m, sum_s, t_m, t_s;
};

// The cells of a run of one dense rule `Kind` in both passes from column x: `cell` the first,
// `next(cell)` sets the next one and says whether the run goes on to it. The medium pass of a
// cell needs only its big dots, and the small pass its medium ones: so the medium pass of each
// cell after the first goes side by side with the small pass of the cell before it
// (denseLanes), the pool's words drawn in the order of their passes, and the first cell's medium
// pass and the last cell's small pass go alone. Leaves x at the last cell's column.
template <const OmvoModeRules* R, int Kind, typename Pool, OmvoCoreForm F, typename Next>
HL_KERNEL_INLINE inline void laneWalk(const LaneCell& cell, Next&& next, PassState& medium,
                                      PassState& small, Pool& pool, OmvoRowWords<2, F>& words,
                                      int32_t& index, int32_t& x, int32_t wrap,
                                      const int16_t* mask, const OmvoPlaneOut& out,
                                      int32_t* err_m, int32_t* err_s) {
    index = (index + 4) & wrap;
    uint32_t bigs = kern::bigDots(mask + index, cell.big);
    CellDots first{bigs};
    runPass<PassKind::kMedium, R, Kind>(medium, err_m, x, cell.lm, cell.sum_m, cell.t_m, pool,
                                        first);
    uint32_t hi = bigs | first.placed;
    LaneCell now = cell; // the small pass's cell
    LaneCell ahead = cell; // the medium pass's
    if (next(ahead)) {
        LanePasses L{};
        L.set(0, medium);
        L.set(1, small);
        do {
            const int32_t xs = x;
            x += 2;
            const uint32_t rs = passDraw<PassKind::kSmall>(pool);
            index = (index + 4) & wrap;
            const uint32_t next_bigs = kern::bigDots(mask + index, ahead.big);
            const uint32_t rm = passDraw<PassKind::kMedium>(pool);
            const PassLanes l[4] = {{ahead.lm[0], now.ls[0], 0, 0},
                                    {ahead.lm[1], now.ls[1], 0, 0},
                                    {ahead.lm[2], now.ls[2], 0, 0},
                                    {ahead.lm[3], now.ls[3], 0, 0}};
            const PassLanes e0 = {err_m[x], err_s[xs], 0, 0};
            const PassLanes e1 = {err_m[x + 1], err_s[xs + 1], 0, 0};
            LaneShares shares;
            const PassLaneBits flags = denseLanes<R, Kind>(
                L, l, PassLanes{ahead.t_m, now.t_s, 0, 0}, PassLaneBits{rm, rs, 0, 0},
                PassLaneBits{next_bigs, hi, 0, 0}, e0, e1, shares);
            laneSharesOut<R, Kind>(shares, 0, err_m, x);
            laneSharesOut<R, Kind>(shares, 1, err_s, xs);
            putCodes(words, out, kern::kCellCodes[hi << 4 | (bigs | (flags[1] & ~hi))]);
            bigs = next_bigs;
            hi = bigs | flags[0];
            now = ahead;
        } while (next(ahead));
        L.get(0, medium);
        L.get(1, small);
    }
    CellDots last{hi};
    runPass<PassKind::kSmall, R, Kind>(small, err_s, x, now.ls, now.sum_s, now.t_s, pool, last);
    putCodes(words, out, kern::kCellCodes[hi << 4 | (bigs | last.placed)]);
    medium.countdown = small.countdown = R->countdown;
}

// Whether both passes of a run of kinds KindM and KindS can go side by side: one dense rule.
template <const OmvoModeRules* R, int KindM, int KindS>
inline constexpr bool kLaneRun = KindM == KindS && KindM >= 0 && KindM < R->cells &&
                                 R->cell[KindM].kind == OmvoCellKind::kDense;

// A run of n equal cells of a two-bit plane from column x, and the walk's place in the plane
// (its words in the band core's form F).
template <OmvoCoreForm F>
struct EqualRun {
    OmvoRowWords<2, F> words;
    int32_t index;
    int32_t x, n;
    const int16_t* mask;
    int32_t wrap;
    const OmvoPlaneOut* out;
    int32_t* err_m;
    int32_t* err_s;
    int32_t lm[4], ls[4], lb[4];
    int32_t sum_m, sum_s, t_m, t_s;
};

// The run walked with both passes' state in registers: each cell's big dots by the matrix, its
// medium and small passes on pixel sets, then its codes into the words.
template <const OmvoModeRules* R, int KindM, int KindS, typename Pool, OmvoCoreForm F>
[[gnu::noinline, gnu::flatten]] void equalRun(EqualRun<F>& run, PassState& medium_state,
                                              PassState& small_state, Pool& pool_state) {
    PassState medium = medium_state, small = small_state;
    Pool pool = pool_state;
    OmvoRowWords<2, F> words = run.words;
    int32_t index = run.index, x = run.x;
    const int32_t wrap = run.wrap, n = run.n;
    const int16_t* const mask = run.mask;
    const OmvoPlaneOut out = *run.out;
    int32_t* const err_m = run.err_m;
    int32_t* const err_s = run.err_s;
    const int32_t lm[4] = {run.lm[0], run.lm[1], run.lm[2], run.lm[3]};
    const int32_t ls[4] = {run.ls[0], run.ls[1], run.ls[2], run.ls[3]};
    const kern::CellRates big{{run.lb[0], run.lb[1], run.lb[2], run.lb[3]}, {}, {}, 0, 0, 0};
    const int32_t sum_m = run.sum_m, sum_s = run.sum_s, t_m = run.t_m, t_s = run.t_s;
    if constexpr (kLaneRun<R, KindM, KindS>) {
        int32_t i = 0;
        laneWalk<R, KindM>(LaneCell{{lm[0], lm[1], lm[2], lm[3]},
                                    {ls[0], ls[1], ls[2], ls[3]},
                                    big,
                                    sum_m,
                                    sum_s,
                                    t_m,
                                    t_s},
                           [&](LaneCell&) HL_KERNEL_INLINE { return ++i < n; }, medium, small,
                           pool, words, index, x, wrap, mask, out, err_m, err_s);
        medium.countdown = small.countdown = R->countdown;
    } else {
        for (int32_t i = 0; i < n; ++i, x += 2) {
            diffuseCell<2>(
                words, index, wrap, mask, big, out,
                [&](CellDots& c) HL_KERNEL_INLINE {
                    runPass<PassKind::kMedium, R, KindM>(medium, err_m, x, lm, sum_m, t_m, pool,
                                                         c);
                },
                [&](CellDots& c) HL_KERNEL_INLINE {
                    runPass<PassKind::kSmall, R, KindS>(small, err_s, x, ls, sum_s, t_s, pool,
                                                        c);
                });
        }
    }
    medium_state = medium;
    small_state = small;
    pool_state = pool;
    run.words = words;
    run.index = index;
}

// The run routines of a mode by the kinds of its two passes (kind + 1 at [m * 16 + s]); null
// where the run goes cell by cell.
template <typename Pool, OmvoCoreForm F>
using EqualRunFn = void (*)(EqualRun<F>&, PassState&, PassState&, Pool&);
inline constexpr int kRunKinds = 16;
template <const OmvoModeRules* R, typename Pool, OmvoCoreForm F, size_t I>
constexpr EqualRunFn<Pool, F> equalRunOf() {
    constexpr int m = int(I) / kRunKinds - 1, s = int(I) % kRunKinds - 1;
    if constexpr (runKept<R>(m) && runKept<R>(s) && m <= s) {
        return &equalRun<R, m, s, Pool, F>;
    } else {
        return nullptr;
    }
}
template <const OmvoModeRules* R, typename Pool, OmvoCoreForm F, size_t... I>
constexpr std::array<EqualRunFn<Pool, F>, sizeof...(I)> equalRunsOf(std::index_sequence<I...>) {
    return {equalRunOf<R, Pool, F, I>()...};
}
template <const OmvoModeRules* R, typename Pool, OmvoCoreForm F = kOmvoFormBlend>
inline constexpr std::array<EqualRunFn<Pool, F>, kRunKinds * kRunKinds> kEqualRuns =
    equalRunsOf<R, Pool, F>(std::make_index_sequence<kRunKinds * kRunKinds>{});

// --- Settled runs: cells whose passes keep their rules -----------------------------------------

// Whether a pass's sum gives the run kind `Kind` (one that runKept keeps), as runKindOf does:
// the sums of each such kind form one range.
template <const OmvoModeRules* R, int Kind>
HL_KERNEL_INLINE inline bool inRunKind(int32_t sum) {
    if constexpr (Kind == kRunBlank) {
        return sum == 0;
    } else if constexpr (Kind == kRunFull) {
        return sum == OMVO_FULL_CELL;
    } else {
        bool above = true, below = true;
        if constexpr (Kind > 0) {
            above = sum > R->cell[Kind - 1].max_sum;
        }
        if constexpr (Kind + 1 < R->cells) { // the last rule's bound is never tested
            below = sum <= R->cell[Kind].max_sum;
        }
        return above && below && sum != 0 && sum != OMVO_FULL_CELL;
    }
}

// The cells from cell c at column x on, up to the area's end column `end`, whose two passes keep
// the run kinds of cell c, each cell's thresholds read from its levels in the area's set `set`
// (`t` cell c's, as the walk read them): the walk's place in, the cells walked (`n`) and the
// place after them out.
template <OmvoCoreForm F, bool Direct, typename Set>
struct SettledRun {
    OmvoRowWords<2, F> words;
    int32_t index;
    int32_t x, c, end;
    const Set* set;
    const uint32_t* input;
    const int32_t* thresh;
    const int16_t* mask;
    int32_t wrap;
    const OmvoPlaneOut* out;
    int32_t* err_m;
    int32_t* err_s;
    OmvoThresholds t[4];
    int32_t n = 0;
};

// The settled run walked as equalRun walks its cells, with both passes' state in registers: one
// rule routine a pass for every cell, no choice of rule a cell. It stops before the first cell
// whose passes change their kinds, and before a cell that starts a run of equal cells (which
// the walk hands to its run routine).
template <const OmvoModeRules* R, int KindM, int KindS, typename Pool, OmvoCoreForm F, bool Direct,
          typename Set>
[[gnu::noinline, gnu::flatten]] void settledRun(SettledRun<F, Direct, Set>& run,
                                                PassState& medium_state, PassState& small_state,
                                                Pool& pool_state) {
    PassState medium = medium_state, small = small_state;
    Pool pool = pool_state;
    OmvoRowWords<2, F> words = run.words;
    int32_t index = run.index, x = run.x, c = run.c;
    const int32_t first = c, end = run.end, wrap = run.wrap;
    const Set& set = *run.set;
    const uint32_t* const input = run.input;
    const int32_t* const thresh = run.thresh;
    const int16_t* const mask = run.mask;
    const OmvoPlaneOut out = *run.out;
    int32_t* const err_m = run.err_m;
    int32_t* const err_s = run.err_s;
    OmvoThresholds t[4] = {run.t[0], run.t[1], run.t[2], run.t[3]};
    int32_t sum_m = t[0].m + t[1].m + t[2].m + t[3].m;
    int32_t sum_s = t[0].s + t[1].s + t[2].s + t[3].s;
    const auto thr = [thresh](int32_t sum) { return thresh[std::clamp(sum >> 6, 0, 255)]; };
    // Whether the cell after column x continues the run: its thresholds into `t`, its sums.
    const auto goesOn = [&] HL_KERNEL_INLINE {
        if (x + 2 >= end) {
            return false;
        }
        const int32_t cn = c + 1;
#pragma GCC unroll 4
        for (int32_t q = 0; q < 4; ++q) {
            t[q] = omvo_thresholds_of(set[omvo_cell_level<Direct>(input, cn, q)]);
        }
        sum_m = t[0].m + t[1].m + t[2].m + t[3].m;
        sum_s = t[0].s + t[1].s + t[2].s + t[3].s;
        return inRunKind<R, KindM>(sum_m) && inRunKind<R, KindS>(sum_s) &&
               !(x + 4 < end && omvo_equal_cells<Direct>(input, cn, 2) >= kOmvoMinRun);
    };
    if constexpr (kLaneRun<R, KindM, KindS>) {
        const auto cellOf = [&] HL_KERNEL_INLINE {
            return LaneCell{{t[0].m, t[1].m, t[2].m, t[3].m},
                            {t[0].s, t[1].s, t[2].s, t[3].s},
                            {{t[0].b, t[1].b, t[2].b, t[3].b}, {}, {}, 0, 0, 0},
                            sum_m,
                            sum_s,
                            thr(sum_m),
                            thr(sum_s)};
        };
        // laneWalk asks for the next cell with x at the column of the cell it read last.
        laneWalk<R, KindM>(
            cellOf(),
            [&](LaneCell& next) HL_KERNEL_INLINE {
                if (!goesOn()) {
                    return false;
                }
                ++c;
                next = cellOf();
                return true;
            },
            medium, small, pool, words, index, x, wrap, mask, out, err_m, err_s);
        ++c;
    } else {
        for (;;) {
            const int32_t lm[4] = {t[0].m, t[1].m, t[2].m, t[3].m};
            const int32_t ls[4] = {t[0].s, t[1].s, t[2].s, t[3].s};
            const kern::CellRates big{{t[0].b, t[1].b, t[2].b, t[3].b}, {}, {}, 0, 0, 0};
            const int32_t t_m = thr(sum_m), t_s = thr(sum_s);
            const int32_t sm = sum_m, ss = sum_s;
            diffuseCell<2>(
                words, index, wrap, mask, big, out,
                [&](CellDots& d) HL_KERNEL_INLINE {
                    runPass<PassKind::kMedium, R, KindM>(medium, err_m, x, lm, sm, t_m, pool, d);
                },
                [&](CellDots& d) HL_KERNEL_INLINE {
                    runPass<PassKind::kSmall, R, KindS>(small, err_s, x, ls, ss, t_s, pool, d);
                });
            if (!goesOn()) {
                break;
            }
            x += 2;
            ++c;
        }
        ++c;
    }
    medium_state = medium;
    small_state = small;
    pool_state = pool;
    run.words = words;
    run.index = index;
    run.n = c - first;
}

// The settled-run routines of a mode by the kinds of its two passes, as kEqualRuns.
template <typename Pool, OmvoCoreForm F, bool Direct, typename Set>
using SettledRunFn = void (*)(SettledRun<F, Direct, Set>&, PassState&, PassState&, Pool&);
template <const OmvoModeRules* R, typename Pool, OmvoCoreForm F, bool Direct, typename Set,
          size_t I>
constexpr SettledRunFn<Pool, F, Direct, Set> settledRunOf() {
    constexpr int m = int(I) / kRunKinds - 1, s = int(I) % kRunKinds - 1;
    if constexpr (runKept<R>(m) && runKept<R>(s) && m <= s) {
        return &settledRun<R, m, s, Pool, F, Direct, Set>;
    } else {
        return nullptr;
    }
}
template <const OmvoModeRules* R, typename Pool, OmvoCoreForm F, bool Direct, typename Set,
          size_t... I>
constexpr std::array<SettledRunFn<Pool, F, Direct, Set>, sizeof...(I)>
settledRunsOf(std::index_sequence<I...>) {
    return {settledRunOf<R, Pool, F, Direct, Set, I>()...};
}
template <const OmvoModeRules* R, typename Pool, OmvoCoreForm F, bool Direct, typename Set>
inline constexpr std::array<SettledRunFn<Pool, F, Direct, Set>, kRunKinds * kRunKinds>
    kSettledRuns = settledRunsOf<R, Pool, F, Direct, Set>(
        std::make_index_sequence<kRunKinds * kRunKinds>{});

} // namespace omvo_ed

// Error diffusion of one plane: `sets` the colour's three table sets (smb256[c] or smb1bit[c] for
// gray cells, smb65535[c] for direct cells), set 0 at the borders and `table_sel` inside,
// blended across the transitions; `index` the plane's dither offset, `pos` the first cell's
// position in the output word, `w0`, `w1` the start words, `err_m` and `err_s` the error rows of
// the medium and the small pass (one bit: `err_s` alone). `R` null: the walk places no dots
// and leaves zero error at the band's end. `draw` gives the next random word; `Pool` is the
// generation's random pool over it. `Runs` (two bits per dot): runs of equal cells outside the
// transitions go through the run routines, with the same dots, error rows and draws as cell by
// cell.
template <int Bits, bool Direct, const OmvoModeRules* R,
          template <typename> class Pool = omvo_ed::OmvoDrawPool, bool Runs = true, typename Ht,
          typename Set, typename Draw>
void omvo_ink_halftone_edMS(const Ht* ht, const OMVO_AREA_STRUCT_tag* areas,
                            uint32_t w0, uint32_t w1, const Set* sets, int32_t table_sel,
                            int32_t pos, int32_t index, const uint32_t* input,
                            const OmvoPlaneOut& out, int32_t* err_m, int32_t* err_s, Draw draw) {
    using namespace omvo_ed;
    Pool<Draw> pool(draw);
    PassState medium, small;
    if constexpr (R != nullptr) {
        medium.countdown = small.countdown = R->countdown;
    }
    const int32_t wrap = ht->dm.width * ht->dm.height - 1;
    const int16_t* mask = ht->dither_mask;
    struct Walk {
        OmvoRowWords<Bits, kOmvoCoreForm<Ht>> words;
        int32_t index;
        int32_t last_x;
    };
    const auto cell = [&](Walk& s, int32_t x, const OmvoThresholds* t) HL_KERNEL_INLINE {
        s.last_x = x;
        if constexpr (R != nullptr) {
            const int32_t lm[4] = {t[0].m, t[1].m, t[2].m, t[3].m};
            const int32_t ls[4] = {t[0].s, t[1].s, t[2].s, t[3].s};
            const int32_t lb[4] = {t[0].b, t[1].b, t[2].b, t[3].b};
            const kern::CellRates big{{lb[0], lb[1], lb[2], lb[3]}, {}, {}, 0, 0, 0};
            diffuseCell<Bits>(
                s.words, s.index, wrap, mask, big, out,
                [&](CellDots& c) HL_KERNEL_INLINE {
                    cellPass<PassKind::kMedium, R>(medium, err_m, x, lm, pool, ht->thresh, c);
                },
                [&](CellDots& c) HL_KERNEL_INLINE {
                    if constexpr (Bits == 2) {
                        cellPass<PassKind::kSmall, R>(small, err_s, x, ls, pool, ht->thresh, c);
                    } else {
                        cellPass<PassKind::kOne, R>(small, err_s, x, lb, pool, ht->thresh, c);
                    }
                });
        } else {
            s.words.next(out);
        }
    };
    const auto run = [&](Walk& s, int32_t x, const OmvoThresholds* t, int32_t n) HL_KERNEL_INLINE {
        if constexpr (R != nullptr && Bits == 2) {
            const int32_t sum_m = t[0].m + t[1].m + t[2].m + t[3].m;
            const int32_t sum_s = t[0].s + t[1].s + t[2].s + t[3].s;
            constexpr OmvoCoreForm kForm = kOmvoCoreForm<Ht>;
            const auto fn =
                kEqualRuns<R, Pool<Draw>, kForm>[size_t(runKindAt<R>(sum_m) + 1) * kRunKinds +
                                                 size_t(runKindAt<R>(sum_s) + 1)];
            if (fn != nullptr) {
                const auto thr = [ht](int32_t sum) {
                    return ht->thresh[std::clamp(sum >> 6, 0, 255)];
                };
                EqualRun<kForm> r{s.words,
                           s.index,
                           x,
                           n,
                           mask,
                           wrap,
                           &out,
                           err_m,
                           err_s,
                           {t[0].m, t[1].m, t[2].m, t[3].m},
                           {t[0].s, t[1].s, t[2].s, t[3].s},
                           {t[0].b, t[1].b, t[2].b, t[3].b},
                           sum_m,
                           sum_s,
                           thr(sum_m),
                           thr(sum_s)};
                fn(r, medium, small, pool);
                s.words = r.words;
                s.index = r.index;
                s.last_x = x + 2 * (n - 1);
                return;
            }
        }
        for (int32_t i = 0; i < n; ++i) {
            cell(s, x + 2 * i, t);
        }
    };
    const auto settled = [&](Walk& s, int32_t x, const OmvoThresholds* t, const Set& f,
                             int32_t c, int32_t end) HL_KERNEL_INLINE -> int32_t {
        if constexpr (R != nullptr && Bits == 2) {
            const int32_t sum_m = t[0].m + t[1].m + t[2].m + t[3].m;
            const int32_t sum_s = t[0].s + t[1].s + t[2].s + t[3].s;
            constexpr OmvoCoreForm kForm = kOmvoCoreForm<Ht>;
            const auto fn = kSettledRuns<R, Pool<Draw>, kForm, Direct,
                                         Set>[size_t(runKindAt<R>(sum_m) + 1) * kRunKinds +
                                              size_t(runKindAt<R>(sum_s) + 1)];
            if (fn == nullptr) {
                return 0;
            }
            SettledRun<kForm, Direct, Set> r{s.words, s.index, x,     c,      end,
                                             &f,      input,   ht->thresh,    mask,
                                             wrap,    &out,    err_m, err_s,
                                             {t[0], t[1], t[2], t[3]}};
            fn(r, medium, small, pool);
            s.words = r.words;
            s.index = r.index;
            s.last_x = x + 2 * (r.n - 1);
            return r.n;
        } else {
            return 0;
        }
    };
    constexpr bool kRuns = Runs && R != nullptr && Bits == 2;
    const Walk end = omvo_walk_cells<Direct, kRuns>(ht, areas, sets, table_sel, input,
                                                    Walk{{{w0, w1}, pos}, index, -1}, cell, run,
                                                    settled);
    auto words = end.words;
    words.finish(ht->px_count, ht->out_shift, out);
    const int32_t last_x = end.last_x; // -1: no cell, the rows left as they are
    if (last_x >= 0) {
        if (Bits == 2) {
            err_m[last_x] = medium.p0;
            err_m[last_x + 1] = medium.p1;
        }
        err_s[last_x] = small.p0;
        err_s[last_x + 1] = small.p1;
    }
}

// Dither then diffusion of one plane at one bit per dot: each cell's pixels first get the dots
// of the matrix (a dot where the pixel's dither threshold lies above its matrix value, the
// matrix stepped on by 4 a cell from `index`), then one pass of the rules `R` decides the cell's
// amounts with those dots held (PassKind::kOverDither). `amounts(k, level)` gives a pixel's
// diffusion amount and dither threshold in area k; the areas are walked as
// omvo_ink_halftone_edMS walks them and stores the pending values as it does, with the error
// row `err`, the start words and the pool of one draw a call.
template <bool Direct, const OmvoModeRules* R, template <typename> class Pool, typename Ht,
          typename Amounts, typename Draw>
void omvo_ink_halftone_ed_dt(const Ht* ht, const OMVO_AREA_STRUCT_tag* areas, uint32_t w0,
                             uint32_t w1, Amounts&& amounts, int32_t pos, int32_t index,
                             const uint32_t* input, const OmvoPlaneOut& out, int32_t* err,
                             Draw draw) {
    using namespace omvo_ed;
    static_assert(R != nullptr, "dither then diffusion needs its rules");
    Pool<Draw> pool(draw);
    PassState state;
    state.countdown = R->countdown;
    const int32_t wrap = ht->dm.width * ht->dm.height - 1;
    const int16_t* mask = ht->dither_mask;
    OmvoRowWords<1, kOmvoCoreForm<Ht>> words{{w0, w1}, pos};
    int32_t last_x = -1;
    int32_t c = 0;
    for (int32_t k = 0; k < 5; ++k) {
        for (int32_t x = areas[k].start; x < areas[k].end; x += 2, ++c) {
            index = (index + 4) & wrap;
            int32_t f[4], d[4];
            for (int32_t q = 0; q < 4; ++q) {
                const auto [amount, dither] = amounts(k, omvo_cell_level<Direct>(input, c, q));
                f[q] = amount;
                d[q] = dither;
            }
            CellDots dots{kern::bigDots(mask + index, kern::CellLanes{d[0], d[1], d[2], d[3]})};
            cellPass<PassKind::kOverDither, R>(state, err, x, f, pool, ht->thresh, dots);
            const uint32_t codes = oneBitCodes(dots.hi | dots.placed);
            const uint32_t at = out.s[words.pos + 1];
            words.w[0] |= (codes & 0xFF) * at;
            words.w[1] |= (codes >> 8) * at;
            words.next(out);
            last_x = x;
        }
    }
    words.finish(ht->px_count, ht->out_shift, out);
    if (last_x >= 0) { // no cell: the rows left as they are
        err[last_x] = state.p0;
        err[last_x + 1] = state.p1;
    }
}

} // namespace hl::genB
