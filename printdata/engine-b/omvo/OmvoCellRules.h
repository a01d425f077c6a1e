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
};
// (sum of terms) >> post.
struct OmvoShare {
    std::array<OmvoTerm, 8> term{};
    uint8_t count = 0;
    uint8_t post = 0;
};

// What a share feeds. E[x + off] += share; E[x-2] = P0 + share; E[x-1] = P1 + share; the next
// P0 = P2 + share; the next P1, P2, Ct, Cb = share. A target a rule leaves out gets no share (P1,
// P2, Ct, Cb become 0; E[x-2], E[x-1] and P0 take the pending value alone).
enum class OmvoTo : uint8_t { kAddE, kEm2, kEm1, kP0, kP1, kP2, kCt, kCb };
struct OmvoTarget {
    OmvoTo to;
    int8_t off;
    OmvoShare share;
};
struct OmvoSpread {
    std::array<OmvoTarget, 24> target{};
    uint8_t count = 0;
};

// When a pixel's threshold is raised by the noise: the history under `mask` holds a dot and
// (kOrChance) or the draw has (R & 14) == 0, (kAndChance) and (R & 6) != 0, (kRepeat) nothing more.
enum class OmvoNoiseKind : uint8_t { kOrChance, kAndChance, kRepeat };
struct OmvoNoise {
    uint32_t mask;
    OmvoNoiseKind kind;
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
};

struct OmvoModeRules {
    int32_t countdown;  // blank cells that still pass the error on
    OmvoSpread spread;  // the quarter, eighths or sixteenths rule on the value T (source kE)
    // The small-dot pass sets the small code over a medium dot (making it big) in single-dot and
    // full cells.
    bool small_over_medium;
    std::array<OmvoCellRule, 14> cell{};
    uint8_t cells = 0;
};

// Dot modes 1x1, 2x1 and 4x1 of two bits per dot; 2x1 of one bit per dot (its sparse rule
// ends below 576, the hybrid rule starts there).
extern const OmvoModeRules kOmvoRules1x1;
extern const OmvoModeRules kOmvoRules2x1;
extern const OmvoModeRules kOmvoRules2x1OneBit;
extern const OmvoModeRules kOmvoRules4x1;

} // namespace hl::genB
