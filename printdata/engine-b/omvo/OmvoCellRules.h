// The monochrome-photo error diffusion's cell rules as data: for each dot mode, which rule a 2x2
// cell gets by the sum of its four levels, how its pixels' values are formed and where each
// share of the error goes. One interpreter (OmvoErrorDiffusion.h) runs every mode; a rule is a
// row of these tables, so a rule that two modes share is one row.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

namespace hl::genB {

// Where a share is taken from: the error value of the rule (the spread value, or the error left
// after a single dot), the four pixel values after their decisions, and the two bottom-left
// shares g1, g2 of the densest rules (Vbl >> 1 and Vbl >> 2, or both (Vbl >> 2) + (Vbl >> 3)
// when that pixel got its dot and the draw allows).
enum class OmvoSrc : uint8_t { kE, kTl, kTr, kBl, kBr, kG1, kG2 };
inline constexpr int kOmvoSources = 7;

// sign x (source >> shift).
struct OmvoTerm {
    OmvoSrc src;
    int8_t shift;
    int8_t sign;
    friend constexpr bool operator==(const OmvoTerm&, const OmvoTerm&) = default;
};
// (sum of terms) >> post.
struct OmvoShare {
    std::array<OmvoTerm, 8> term{};
    uint8_t count = 0;
    uint8_t post = 0;
    friend constexpr bool operator==(const OmvoShare&, const OmvoShare&) = default;
};

// What a share feeds. E[x + off] += share; E[x-2] = P0 + share; E[x-1] = P1 + share; the next
// P0 = P2 + share; the next P1, P2, Ct, Cb = share. A target a rule leaves out gets no share (P1,
// P2, Ct, Cb become 0; E[x-2], E[x-1] and P0 take the pending value alone). kEm1Add: E[x-1] keeps
// what it holds and grows by P1 + share.
enum class OmvoTo : uint8_t { kAddE, kEm2, kEm1, kP0, kP1, kP2, kCt, kCb, kEm1Add };
struct OmvoTarget {
    OmvoTo to;
    int8_t off;
    OmvoShare share;
    friend constexpr bool operator==(const OmvoTarget&, const OmvoTarget&) = default;
};
struct OmvoSpread {
    std::array<OmvoTarget, 24> target{};
    uint8_t count = 0;
    friend constexpr bool operator==(const OmvoSpread&, const OmvoSpread&) = default;
};

// When a pixel's threshold is raised by the noise: the history under `mask` holds a dot and
// (kOrChance) or the draw has (R & 14) == 0, (kAndChance) and (R & 6) != 0, (kRepeat) nothing more.
enum class OmvoNoiseKind : uint8_t { kOrChance, kAndChance, kRepeat };
struct OmvoNoise {
    uint32_t mask;
    OmvoNoiseKind kind;
    friend constexpr bool operator==(const OmvoNoise&, const OmvoNoise&) = default;
};

enum class OmvoCellKind : uint8_t {
    // At most one dot at position R & 3 when the value clears t + 4 (R & 15); else the spread
    // rule on the value.
    kSingle,
    // Each pixel decided on its value and threshold (a pixel that has a dot loses one dot).
    kDense,
    // The spread rule when the value is at most t; else each pixel decided on its threshold
    // alone, without the has-dot test.
    kHybrid,
};

struct OmvoCellRule {
    int32_t max_sum; // the rule holds from the previous row's bound + 1 up to this sum
    OmvoCellKind kind;
    // kSingle, kHybrid: one dot is taken off the cell's value when any pixel has one, in every
    // pass (true) or in the small-dot pass only (false).
    bool lift_every_pass;
    // kSingle: the error shares for a dot at position 0 and elsewhere; kDense, kHybrid: `at0`.
    OmvoSpread at0, other;
    // kDense, kHybrid: the shares of the earlier pixels in the values of the later ones (each on
    // top of its level and its error: E[x+1] for top-right, Cb for bottom-left).
    OmvoShare vtr, vbl, vbr;
    OmvoNoise noise[4];
    bool g_swap; // g1, g2 swap to (Vbl >> 2) + (Vbl >> 3) when the bottom-left dot is set
    friend constexpr bool operator==(const OmvoCellRule&, const OmvoCellRule&) = default;
};

struct OmvoModeRules {
    int32_t countdown; // blank cells that still pass the error on
    OmvoSpread spread; // the quarter, eighths or sixteenths rule on the value T (source kE)
    // The small-dot pass sets the small code over a medium dot (making it big) in single-dot and
    // full cells.
    bool small_over_medium;
    std::array<OmvoCellRule, 14> cell{};
    uint8_t cells = 0;
    friend constexpr bool operator==(const OmvoModeRules&, const OmvoModeRules&) = default;
};

// The rules read as their text: `add(-3, S({e(3)}))` is E[x-3] += e >> 3, `p0(S({bl(3), br(3)}))`
// the next P0 = P2 + (Vbl >> 3) + (Vbr >> 3). The tables are constant expressions, so that the
// error diffusion compiles each rule into straight code.
namespace omvo_rule_text {

constexpr OmvoTerm term(OmvoSrc s, int shift) {
    return {s, static_cast<int8_t>(shift), 1};
}
constexpr OmvoTerm e(int s) {
    return term(OmvoSrc::kE, s);
}
constexpr OmvoTerm tl(int s) {
    return term(OmvoSrc::kTl, s);
}
constexpr OmvoTerm tr(int s) {
    return term(OmvoSrc::kTr, s);
}
constexpr OmvoTerm bl(int s) {
    return term(OmvoSrc::kBl, s);
}
constexpr OmvoTerm br(int s) {
    return term(OmvoSrc::kBr, s);
}
constexpr OmvoTerm g1() {
    return term(OmvoSrc::kG1, 0);
}
constexpr OmvoTerm g2() {
    return term(OmvoSrc::kG2, 0);
}
constexpr OmvoTerm neg(OmvoTerm t) {
    t.sign = -1;
    return t;
}

constexpr OmvoShare S(std::initializer_list<OmvoTerm> terms, int post = 0) {
    OmvoShare s{};
    for (const OmvoTerm& t : terms) {
        s.term[s.count++] = t;
    }
    s.post = static_cast<uint8_t>(post);
    return s;
}

constexpr OmvoTarget add(int off, OmvoShare s) {
    return {OmvoTo::kAddE, static_cast<int8_t>(off), s};
}
constexpr OmvoTarget em2(OmvoShare s) {
    return {OmvoTo::kEm2, -2, s};
}
constexpr OmvoTarget em1(OmvoShare s) {
    return {OmvoTo::kEm1, -1, s};
}
constexpr OmvoTarget em1Add(OmvoShare s) {
    return {OmvoTo::kEm1Add, -1, s};
}
constexpr OmvoTarget p0(OmvoShare s) {
    return {OmvoTo::kP0, 0, s};
}
constexpr OmvoTarget p1(OmvoShare s) {
    return {OmvoTo::kP1, 0, s};
}
constexpr OmvoTarget p2(OmvoShare s) {
    return {OmvoTo::kP2, 0, s};
}
constexpr OmvoTarget ct(OmvoShare s) {
    return {OmvoTo::kCt, 0, s};
}
constexpr OmvoTarget cb(OmvoShare s) {
    return {OmvoTo::kCb, 0, s};
}

constexpr OmvoSpread sp(std::initializer_list<OmvoTarget> targets) {
    OmvoSpread d{};
    for (const OmvoTarget& t : targets) {
        d.target[d.count++] = t;
    }
    return d;
}
// The same share to several columns.
constexpr OmvoSpread operator+(OmvoSpread d, const OmvoSpread& more) {
    for (uint8_t i = 0; i < more.count; ++i) {
        d.target[d.count++] = more.target[i];
    }
    return d;
}
constexpr OmvoSpread to(std::initializer_list<int> offs, OmvoShare s) {
    OmvoSpread d{};
    for (int off : offs) {
        d.target[d.count++] = add(off, s);
    }
    return d;
}

constexpr OmvoCellRule single(int32_t max_sum, bool lift_every_pass, OmvoSpread at0,
                              OmvoSpread other) {
    OmvoCellRule r{};
    r.max_sum = max_sum;
    r.kind = OmvoCellKind::kSingle;
    r.lift_every_pass = lift_every_pass;
    r.at0 = at0;
    r.other = other;
    return r;
}
constexpr OmvoCellRule dense(int32_t max_sum, OmvoShare vtr, OmvoShare vbl, OmvoShare vbr,
                             std::array<OmvoNoise, 4> noise, OmvoSpread out, bool g_swap = false) {
    OmvoCellRule r{};
    r.max_sum = max_sum;
    r.kind = OmvoCellKind::kDense;
    r.at0 = out;
    r.vtr = vtr;
    r.vbl = vbl;
    r.vbr = vbr;
    for (int i = 0; i < 4; ++i) {
        r.noise[i] = noise[i];
    }
    r.g_swap = g_swap;
    return r;
}
constexpr OmvoCellRule withBound(OmvoCellRule r, int32_t max_sum) {
    r.max_sum = max_sum;
    return r;
}

constexpr OmvoModeRules mode(int32_t countdown, OmvoSpread spread, bool small_over_medium,
                             std::initializer_list<OmvoCellRule> cells) {
    OmvoModeRules m{};
    m.countdown = countdown;
    m.spread = spread;
    m.small_over_medium = small_over_medium;
    for (const OmvoCellRule& c : cells) {
        m.cell[m.cells++] = c;
    }
    return m;
}

inline constexpr OmvoNoiseKind kOr = OmvoNoiseKind::kOrChance;
inline constexpr OmvoNoiseKind kAnd = OmvoNoiseKind::kAndChance;
inline constexpr OmvoNoiseKind kRep = OmvoNoiseKind::kRepeat;
inline constexpr int32_t kBelowFull = 16319; // the full cell (16320) has its own rule

// --- Dot mode 1x1 ----------------------------------------------------------------------------

// Quarter rule: E[x-1] = P1 + q, P0 = P2 + q, P2 = q, Ct = q with q = T >> 2.
inline constexpr OmvoSpread kQuarter =
    sp({em1(S({e(2)})), p0(S({e(2)})), p2(S({e(2)})), ct(S({e(2)}))});

// The sparse cell's first shares, then the far columns by sum and position.
inline constexpr OmvoSpread kSparse1x1 =
    sp({add(-3, S({e(3)})), add(-5, S({e(4)})), add(4, S({e(4)})), add(6, S({e(4)})),
        em1(S({e(3)})), p0(S({e(3)})), p2(S({e(3)})), ct(S({e(3)}))});
inline constexpr OmvoSpread kSparse1x1Far =
    kSparse1x1 + to({-7, 8}, S({e(4)})) + to({-9, 10}, S({e(5)}));
inline constexpr OmvoSpread kSparse1x1Near =
    kSparse1x1 + to({-7, 8}, S({e(4)})) + sp({p1(S({e(4)}))});
inline constexpr OmvoSpread kSparse1x1Wide = kSparse1x1 + sp({p1(S({e(3)})), cb(S({e(4)}))});

inline constexpr OmvoSpread kLight1x1 =
    sp({ct(S({e(2)})), add(-3, S({e(4)})), add(4, S({e(3)})), em1(S({e(3)})), p2(S({e(3)}))});
// P0 = P2 + (e >> 2) + (e >> 4), less e >> 4 again where E[x+6] takes it.
inline constexpr OmvoSpread kLight1x1Right = kLight1x1 + sp({add(6, S({e(4)})), p0(S({e(2)}))});
inline constexpr OmvoSpread kLight1x1Here = kLight1x1 + sp({p0(S({e(2), e(4)}))});

constexpr OmvoCellRule kDenseA(int32_t max_sum) {
    return dense(max_sum, S({tl(2), tl(3)}), S({tl(2), tr(2)}),
                 S({tl(2), tl(3), tr(3), bl(2), bl(3)}),
                 {{{0x111, kOr}, {0x222, kAnd}, {0x444, kOr}, {0x888, kOr}}},
                 sp({em2(S({bl(3)})), em1(S({br(3)})), add(3, S({br(3)})), p0(S({bl(3), br(3)})),
                     p1(S({bl(2), br(3)})), p2(S({br(3), br(4)})),
                     ct(S({tr(2), tr(3), bl(3), br(3)})), cb(S({tr(2), br(3), br(4)}))}));
}
constexpr OmvoCellRule kDenseB(int32_t max_sum) {
    return dense(max_sum, S({tl(1)}), S({tl(2), tr(2)}), S({tl(3), tr(3), g1()}),
                 {{{0x111, kOr}, {0x222, kOr}, {0x444, kAnd}, {0x888, kOr}}},
                 sp({em1(S({tl(3), g2()})), p0(S({bl(3), br(2)})), p1(S({bl(3), br(3)})),
                     p2(S({br(3)})), ct(S({tr(2), tr(3), br(2)})), cb(S({tr(2), br(2)}))}),
                 true);
}
// The third dense rule; mode 4x1 takes it with its plain masks and no chance term.
constexpr OmvoCellRule kDenseC(int32_t max_sum, OmvoNoiseKind kind) {
    return dense(max_sum, S({tl(2), tl(3)}), S({tl(2), tl(3), tr(2)}),
                 S({tl(2), tr(2), bl(2), bl(5)}),
                 {{{0x11, kind}, {0x22, kind}, {0x44, kind}, {0x88, kind}}},
                 sp({em1(S({bl(2), neg(bl(5))})), p0(S({bl(2), bl(5), br(3)})),
                     p1(S({bl(2), neg(bl(5)), br(2)})), p2(S({br(2)})), ct(S({tr(2), br(3)})),
                     cb(S({tr(2), br(2)}))}));
}

// --- Dot mode 2x1 ----------------------------------------------------------------------------

// Eighths rule: q3 = T >> 3, q2 = T >> 2.
inline constexpr OmvoSpread kEighths =
    sp({em1(S({e(2), e(3)})), p0(S({e(3)})), p2(S({e(3)})), ct(S({e(2), e(3)}))});

inline constexpr OmvoShare kU = S({e(4)});
inline constexpr OmvoSpread kSparse2x1Far =
    to({-11, -9, -7, -5, -3, 4, 6, 8, 10, 12, 14, 16}, kU) + sp({em1(kU), p0(kU), p2(kU), ct(kU)});
inline constexpr OmvoSpread kSparse2x1Mid = to({-11, -9, -7, -5, -3, 4, 6, 8, 10, 12}, kU) +
                                            sp({em1(kU), p0(kU), p1(kU), p2(kU), ct(kU), cb(kU)});
inline constexpr OmvoSpread kSparse2x1Near0 = to({-7, -3, 6, 8, -11, -9, -5, 4, 10, 12}, kU) +
                                              sp({em1(kU), p0(kU), p1(kU), p2(kU), ct(kU), cb(kU)});
inline constexpr OmvoSpread kSparse2x1Near =
    to({-7, -3, 6, 8}, kU) + to({-5, 4}, S({e(3)})) +
    sp({em1(S({e(3)})), p0(kU), p1(kU), p2(kU), ct(S({e(3)})), cb(kU)});
inline constexpr OmvoSpread kSparse2x1Wide0 = kSparse2x1Near;
inline constexpr OmvoSpread kSparse2x1Wide = to({-5}, kU) + to({-3}, S({e(3)})) +
                                             to({4}, S({e(1)})) +
                                             sp({em1(S({e(3)})), p0(S({e(3)})), ct(kU)});

inline constexpr OmvoCellRule kHybrid2x1 = [] {
    OmvoCellRule r = dense(
        832, S({tl(2), tl(3)}), S({tl(2), tr(2)}), S({tl(2), tl(3), tr(3), tr(4), bl(2), bl(3)}),
        {{{0x11111, kAnd}, {0x22222, kAnd}, {0x44444, kAnd}, {0x88888, kAnd}}},
        sp({add(-4, S({bl(3)})), em2(S({bl(3)})), add(3, S({br(3)})), em1(S({br(3)})),
            p0(S({br(3)})), p1(S({bl(2), br(3)})), p2(S({br(3)})),
            ct(S({tr(2), tr(3), bl(3), br(3)})), cb(S({tr(3), tr(4), br(2)}))}));
    r.kind = OmvoCellKind::kHybrid;
    r.lift_every_pass = true;
    return r;
}();

// --- Dot mode 4x1 ----------------------------------------------------------------------------

// Sixteenths rule: q = (T >> 3) + (T >> 4).
inline constexpr OmvoSpread kSixteenths =
    sp({add(-4, S({e(3), e(4)})), em2(S({e(3), e(4)})), add(4, S({e(3), e(4)})), p0(S({e(3)})),
        p2(S({e(3)})), ct(S({e(3), e(4)}))});

inline constexpr OmvoShare f4 = S({e(4)});
inline constexpr OmvoShare f5 = S({e(5)});
inline constexpr OmvoShare f4f6 = S({e(4), e(6)});
inline constexpr OmvoShare f5f6 = S({e(5), e(6)});
// E[x-1] = P1 + f4, P0 = P2 + f4, P1 = P2 = Ct = Cb = f4.
inline constexpr OmvoSpread kSparse4x1Pend = sp({em1(f4), p0(f4), p1(f4), p2(f4), ct(f4), cb(f4)});

inline constexpr OmvoSpread kSparse4x1[7] = {
    to({-17, -15, -13, 14, 16, 18}, f5) + to({-11, -9, 10, 12}, S({e(3), e(5)}, 2)) +
        to({-7, -5, -3, 8}, f5f6) + to({4, 6}, f4) +
        sp({em1(f4), p0(f4), p1(S({e(4), neg(e(6))})), p2(f4), ct(f4), cb(S({e(4), neg(e(6))}))}),
    to({-15, -13, 14, 16}, f5) + to({-11, -9, -7, -5, -3, 8, 10, 12}, f5f6) + to({4, 6}, f4) +
        kSparse4x1Pend,
    to({-13, 14}, f5) + to({-11, -9, -7, -5, -3, 12}, f5f6) + to({4, 6}, f4f6) + to({8, 10}, f4) +
        kSparse4x1Pend,
    to({-11}, S({e(4), e(6)}, 1)) + to({-9, -7}, S({e(4), neg(e(6))})) +
        to({-5, 12}, S({e(4), neg(e(7))})) + to({-3, 10}, f4) + to({4}, S({e(4), e(5)})) +
        to({6}, S({e(4), e(6), e(7)})) + to({8}, f4f6) + kSparse4x1Pend,
    to({-9}, S({e(4), neg(e(6))})) + to({-7}, S({e(4), neg(e(7))})) + to({-5, 10}, f4) +
        to({-3}, S({e(4), e(7)})) + to({4, 6}, S({e(4), e(5)})) + to({8}, f4f6) +
        sp({em1(f4), p0(f4f6), p1(f4), p2(f4), ct(S({e(3), neg(e(6))})), cb(f4)}),
    to({-7}, f5) + to({-5}, S({e(4), neg(e(6))})) + to({-3}, f4) + to({4}, S({e(3), e(6)})) +
        to({6}, S({e(3), neg(e(6))})) + to({8}, f4f6) +
        sp({em1(f4f6), p0(S({e(4), e(5)})), p1(f4f6), p2(f4f6), ct(S({e(3)})), cb(f4f6)}),
    to({-5}, f5) + to({-3, 8}, f4) + to({4}, S({e(3), e(5)})) + to({6}, S({e(3)})) +
        sp({em1(S({e(4), e(5)})), p0(f4f6), p1(f4f6), p2(f4f6), ct(S({e(3), e(6)})), cb(f4f6)}),
};
inline constexpr int32_t kSparse4x1Bound[7] = {64, 128, 192, 256, 320, 448, 640};

inline constexpr std::array<OmvoNoise, 4> kNoise4x1 = {
    {{0x1F, kRep}, {0x3F, kRep}, {0x4F, kRep}, {0xCF, kRep}}};

constexpr OmvoCellRule kSparse4x1Rule(int i) {
    return single(kSparse4x1Bound[i], false, kSparse4x1[i], kSparse4x1[i]);
}

// Dot modes 1x1, 2x1 and 4x1 of two bits per dot; 2x1 of one bit per dot (its sparse rule
// ends below 576, the hybrid rule starts there).
inline constexpr OmvoModeRules kOmvoRules1x1 =
    mode(5, kQuarter, false,
         {single(64, false, kSparse1x1Far, kSparse1x1Far),
          single(128, false, kSparse1x1Far, kSparse1x1Near),
          single(384, false, kSparse1x1Near, kSparse1x1Wide),
          single(576, true, kLight1x1Right, kLight1x1Right),
          single(768, true, kLight1x1Right, kLight1x1Here), kDenseA(1536), kDenseB(3392),
          kDenseC(kBelowFull, kOr)});

inline constexpr OmvoModeRules kOmvoRules2x1 =
    mode(7, kEighths, false,
         {single(64, false, kSparse2x1Far, kSparse2x1Far),
          single(128, false, kSparse2x1Far, kSparse2x1Mid),
          single(320, false, kSparse2x1Near0, kSparse2x1Near),
          single(576, false, kSparse2x1Wide0, kSparse2x1Wide), kHybrid2x1, kDenseA(2560),
          kDenseB(3072), kDenseC(kBelowFull, kOr)});

inline constexpr OmvoModeRules kOmvoRules2x1OneBit = [] {
    OmvoModeRules m = kOmvoRules2x1;
    m.cell[3] = withBound(m.cell[3], 575);
    return m;
}();

inline constexpr OmvoModeRules kOmvoRules4x1 = mode(
    12, kSixteenths, true,
    {kSparse4x1Rule(0), kSparse4x1Rule(1), kSparse4x1Rule(2), kSparse4x1Rule(3), kSparse4x1Rule(4),
     kSparse4x1Rule(5), kSparse4x1Rule(6),
     dense(1472, S({tl(2), tl(4), tl(5)}), S({tl(3), tr(2)}),
           S({tl(2), tl(3), tl(4), tl(5), tr(2), bl(3), bl(4)}), kNoise4x1,
           sp({em2(S({br(4)})), em1(S({bl(3), br(4)})),
               add(3, S({tl(4), tr(4), bl(3), bl(4), br(4)})), add(4, S({tr(3), br(4)})),
               p0(S({bl(3), br(3)})), p1(S({br(3)})), p2(S({bl(4)})),
               ct(S({tr(3), bl(3), bl(4), br(2)})), cb(S({tr(3), tr(4), bl(3), br(2)}))})),
     dense(1792, S({tl(2), tl(4), tl(5)}), S({tl(4), tr(3), tr(4)}),
           S({tl(1), tl(5), tr(2), tr(4), tr(5), bl(3), bl(4)}), kNoise4x1,
           sp({em2(S({br(4)})), em1(S({bl(3), br(4)})),
               add(3, S({tl(4), tr(4), bl(3), bl(4), br(4)})), add(4, S({tr(3), br(4)})),
               p0(S({bl(3), br(3)})), p1(S({br(3)})), p2(S({bl(4)})),
               ct(S({tr(4), tr(5), bl(3), bl(4), br(2)})), cb(S({tr(3), tr(4), bl(3), br(2)}))})),
     dense(2880, S({tl(2), tl(3), tl(5)}), S({tl(4), tl(5), tr(4)}),
           S({tl(2), tl(3), tl(4), tr(2), tr(3), tr(5), bl(3)}), kNoise4x1,
           sp({em2(S({br(4)})), em1(S({bl(3), bl(4), br(4)})),
               add(3, S({tl(4), tr(4), bl(2), br(3)})), add(4, S({tr(3), tr(5), br(4)})),
               p0(S({br(4)})), p1(S({bl(4), bl(5), br(3), br(4)})), p2(S({bl(4)})),
               ct(S({tr(3), tr(5), bl(3), bl(4), br(3), br(4)})),
               cb(S({tr(3), tr(5), bl(4), bl(5), br(2)}))})),
     dense(5440, S({tl(2), tl(4), tl(5)}), S({tl(3), tl(5), tr(2), tr(3), tr(5)}),
           S({tl(2), tl(3), tl(4), tr(2), tr(5), bl(3), bl(4)}), kNoise4x1,
           sp({em2(S({bl(4), br(4)})), em1(S({bl(2), bl(4), br(4)})), add(3, S({tr(4), bl(3)})),
               add(4, S({tr(3)})), p0(S({bl(3), br(3)})), p1(S({bl(4), br(3), br(4)})),
               p2(S({br(3)})), ct(S({tr(3), br(3), br(4)})), cb(S({tl(4), bl(3), br(2)}))})),
     kDenseC(11520, kRep),
     dense(kBelowFull, S({tl(1)}), S({tl(2), tr(2)}), S({tl(2), tr(3), g1()}), kNoise4x1,
           sp({em1(S({g2()})), p0(S({bl(3), br(2)})), p1(S({bl(3), br(3)})), p2(S({br(3)})),
               ct(S({tr(2), tr(3), br(2)})), cb(S({tr(2), br(2)}))}),
           true)});

// --- Generation C --------------------------------------------------------------------------------

// Generation C states every rule as generation B does, with one difference in dot mode 2x1: a
// single dot at position 0 of a cell of sum 129 to 320 adds P1 + u to E[x-1], which keeps what
// it holds, where generation B sets E[x-1] = P1 + u. Its modes 1x1 and 4x1 are B's tables.
constexpr OmvoSpread keepingEm1(OmvoSpread d) {
    for (uint8_t i = 0; i < d.count; ++i) {
        if (d.target[i].to == OmvoTo::kEm1) {
            d.target[i].to = OmvoTo::kEm1Add;
        }
    }
    return d;
}
constexpr OmvoModeRules genC2x1(OmvoModeRules m) {
    m.cell[2].at0 = keepingEm1(m.cell[2].at0);
    return m;
}
inline constexpr OmvoModeRules kOmvoRules2x1C = genC2x1(kOmvoRules2x1);
inline constexpr OmvoModeRules kOmvoRules2x1OneBitC = genC2x1(kOmvoRules2x1OneBit);

} // namespace omvo_rule_text

using omvo_rule_text::kOmvoRules1x1;
using omvo_rule_text::kOmvoRules2x1C;
using omvo_rule_text::kOmvoRules2x1OneBitC;
using omvo_rule_text::kOmvoRules2x1;
using omvo_rule_text::kOmvoRules2x1OneBit;
using omvo_rule_text::kOmvoRules4x1;

} // namespace hl::genB
