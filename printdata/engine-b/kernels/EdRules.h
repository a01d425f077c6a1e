// Rule tables of the colour kernels' error diffusions, as data: every share of a cell's error is
// one term "destination gets (source >> shift)", and every dense band names its history masks,
// random gate and the terms of its pixel values and of its shares.
//
// Cell positions: A upper left (x), B upper right, C lower left, D lower right (x + 1). A cell's
// shares go to: M2 an extra into E[x-2], M1 into E[x-1] (both next strip), X0/X1/X2 the pending
// next-strip values of columns x, x+1, x+2, UP/DN the carries into the next cell's A and C, and
// FAR k straight into E[x+k] (k < -2: next strip; k > 1: the current strip further right).
// Sources: SE the single error of a light cell or the sum of a pass-on, E1..E4 the errors of A..D
// after their decisions. A term is src >> a, or (src >> a) + (src >> b), optionally shifted again
// (post) and negated; every shift is arithmetic and taken separately.
#pragma once

#include "engine-b/kernels/KernelParts.h"

#include <array>
#include <cstdint>

namespace hl::genB::kern {

// The seven named destinations take the values 0 to 6, so kShareDsts is their count, and FAR,
// being equal to it, is the first value past them. A new named destination has to go before
// kShareDsts, or the count would not include it.
enum Dst : int8_t { M2, M1, X0, X1, X2, UP, DN, kShareDsts, FAR = kShareDsts };
// The pass-on and light lists below draw on SE alone, the dense lists on E1 to E4 alone; a term of
// the wrong family would still compile.
enum Src : int8_t { SE, E1, E2, E3, E4 };

// The shifts round each share down on its own, so the shares need not add up to their error
// exactly: four shares of 101 >> 2 carry 100 and lose 1, while four shares of -1 >> 2 carry -4.
// The members are filled by position, so their order is tied to the builders below.
struct Term {
    int8_t dst;
    int8_t src;
    int8_t far; // column offset for FAR
    int8_t a;
    // The marker is -1 because 0 is itself a valid shift, the whole source.
    int8_t b; // -1: single shift
    // Applies to the sum of the two shifts; 0 leaves the sum as it is.
    int8_t post;
    // The sign is turned after the shift, which matters for rounding: -(7 >> 5) is 0, while (-7)
    // >> 5 is -1.
    int8_t neg;
};

// Shares that are not a power of two are written as several terms with the same destination and
// source: 3/8 is a shift by 2 plus a shift by 3. For an error of 7 that gives 1 + 0 = 1, where (3
// * 7) >> 3 would give 2, so merging such terms into one changes the output.
constexpr Term T(Dst d, Src s, int a) {
    return Term{d, s, 0, int8_t(a), -1, 0, 0};
}
// Takes back part of another term to the same destination: a shift by 2 less a shift by 5 is 7/32
// of the error, for 64 that is 16 - 2 = 14.
constexpr Term Neg(Dst d, Src s, int a) {
    return Term{d, s, 0, int8_t(a), -1, 0, 1};
}
// The sign of k also picks the strip, so -3 and 4 are not mirror images: -3 is the right column
// two cells back in the next strip, 4 the left column two cells ahead in the current one. k is
// narrowed to a signed byte; the tables stay within -17 to 18.
constexpr Term F(int k, Src s, int a) {
    return Term{FAR, s, int8_t(k), int8_t(a), -1, 0, 0};
}
// Takes back part of an F term, so k has to be that term's k.
constexpr Term FNeg(int k, Src s, int a) {
    return Term{FAR, s, int8_t(k), int8_t(a), -1, 0, 1};
}
// ((src >> a) + (src >> b)) >> post
constexpr Term Nested(Dst d, int k, Src s, int a, int b, int post) {
    // The two shifts are added before the last one, which keeps bits that separate terms would
    // drop: for 60 with shifts 3 and 5 and post 2 this is (7 + 1) >> 2 = 2, while 60 >> 5 plus 60
    // >> 7 is 1. k counts only when d is FAR.
    return Term{d, s, int8_t(k), int8_t(a), int8_t(b), int8_t(post), 0};
}

// A view that owns nothing. The default, written {} in the bands, is an empty list: a null pointer
// with a count of 0, so the count has to be looked at before the pointer.
struct Terms {
    const Term* p = nullptr;
    int32_t n = 0;
};
template <size_t N>
constexpr Terms of(const std::array<Term, N>& a) {
    // The pointer leads into the array passed in, so that array must outlive the view. The
    // namespace-scope constants below do; a temporary array would leave the pointer dangling.
    return Terms{a.data(), static_cast<int32_t>(N)};
}

// Which positions count as set without a test: Counted (an occupied position is set and its
// error drops by a dot) or Ignored (only a placed dot counts; a dot may land on an occupied one).
enum class Occ : uint8_t { Counted, Ignored };
// When a history match raises the threshold: always, or when r & 6 (r & 12) is non-zero.
enum class Gate : uint8_t { None, R6, R12 };
// Alternative terms: none; C set and r & 2 (value of D and shares, variant 1); or by D (shares:
// D set and r & 3 != 0 variant 0, D set and r & 3 == 0 variant 1, D not set variant 2).
enum class Alt : uint8_t { None, CSetR2, DSetR3 };

// Bands are filled by position, and neighbours share a type (the two Occ members, the run of
// Terms), so swapped entries compile without complaint. The masks stand in the order A, B, C, D.
// In the value lists (vb, vc, vd, vd_alt) every term names M1 as a filler: the member a list sits
// in says which pixel it feeds. For each error, the value terms and one share variant together
// make up the whole error.
struct DenseBand {
    uint32_t mask[4];
    Gate gate;
    Occ medium;
    Occ small;
    bool raise_ab; // A and B take a further 1920 when r & 1 (A) or r & 2 (B)
    Alt alt;
    Terms vb, vc, vd, vd_alt;
    Terms share[3];
};

// Works on a copy, so the band it starts from keeps its own gate; the term lists are still the
// same arrays, and an edit to them reaches both bands.
constexpr DenseBand withGate(DenseBand b, Gate g) {
    b.gate = g;
    return b;
}
// Replaces all four masks at once, so a variant that changes one pixel's mask must repeat the
// other three. The lower-left and lower-right masks come last, after both upper ones.
constexpr DenseBand withMasks(DenseBand b, uint32_t a, uint32_t bb, uint32_t c, uint32_t d) {
    b.mask[0] = a;
    b.mask[1] = bb;
    b.mask[2] = c;
    b.mask[3] = d;
    return b;
}

// =================================================================================================
// Dot mode 1x1, two bits per dot (four- and eight-ink routines)

inline constexpr std::array kA_PassOn = {T(M1, SE, 2), T(X0, SE, 2), T(X2, SE, 2), T(UP, SE, 2)};

// These shares carry 13/16 of the error, and each of the four rows after them adds the missing
// 3/16, so the list is complete only together with one row. For SE = 160 the common part gives
// away 130, and kA_Light0 adds 20 + 10 = 30.
inline constexpr std::array kA_LightCommon = {F(-3, SE, 3), F(-5, SE, 4), F(4, SE, 4),
                                              F(6, SE, 4),  T(M1, SE, 3), T(X0, SE, 3),
                                              T(X2, SE, 3), T(UP, SE, 3)};
// By density and pick: T > 128 pick != 0; T > 128 pick 0; 64 < T <= 128 pick != 0; the rest.
inline constexpr std::array kA_Light0 = {T(X1, SE, 3), T(DN, SE, 4)};
// Sends the 3/16 to three places, two of them far off (x-7 and x+8), where kA_Light0 keeps it all
// beside the cell.
inline constexpr std::array kA_Light1 = {T(X1, SE, 4), F(-7, SE, 4), F(8, SE, 4)};
// Same terms as kA_Light1, but a separate row, since it serves a different density and pick.
inline constexpr std::array kA_Light2 = {T(X1, SE, 4), F(-7, SE, 4), F(8, SE, 4)};
// The widest spread of the four: nothing goes to X1 or DN, and the reach grows to x-9 and x+10.
// The two outermost terms are 1/32 each, so an SE from 0 to 31 gives them nothing.
inline constexpr std::array kA_Light3 = {F(-7, SE, 4), F(8, SE, 4), F(-9, SE, 5), F(10, SE, 5)};
// The index follows the order of the density and pick cases listed above kA_Light0.
inline constexpr Terms kA_LightRows[4] = {of(kA_Light0), of(kA_Light1), of(kA_Light2),
                                          of(kA_Light3)};

// Carries 15/16 of the error; exactly one of the two single-term lists below supplies the last
// 1/16.
inline constexpr std::array kA_MediumLight = {F(-3, SE, 4), F(4, SE, 3),  T(M1, SE, 3),
                                              T(X2, SE, 3), T(UP, SE, 2), T(X0, SE, 2)};
inline constexpr std::array kA_MediumLightFar = {F(6, SE, 4)}; // T <= 576 or pick 0
// The counterpart of the far term: the last 1/16 joins X0, which then has 1/4 + 1/16 in all.
inline constexpr std::array kA_MediumLightNear = {T(X0, SE, 4)};

// 768 < T <= 1536
inline constexpr std::array kA_B1_vb = {T(M1, E1, 3), T(M1, E1, 2)};
// C draws on the errors of both upper pixels, so A and B have to be decided before it.
inline constexpr std::array kA_B1_vc = {T(M1, E1, 2), T(M1, E2, 2)};
// D gets the last of E1: with E1 = 80, B took 10 + 20, C 20, and D takes 20 + 10, which makes 80.
// That is why the share list has no E1 term.
inline constexpr std::array kA_B1_vd = {T(M1, E1, 2), T(M1, E1, 3), T(M1, E2, 3), T(M1, E3, 2),
                                        T(M1, E3, 3)};
// Hands out what the value lists left over. With E3 = 160, D has taken 40 + 20 = 60, and M2, X0,
// X1 and UP get 20 + 20 + 40 + 20 = 100 here. A fraction changed in one list has to be balanced in
// the other.
inline constexpr std::array kA_B1_share = {T(M2, E3, 3), T(M1, E4, 3), T(X0, E3, 3), T(X0, E4, 3),
                                           T(X1, E3, 2), T(X1, E4, 3), T(X2, E4, 3), T(X2, E4, 4),
                                           T(UP, E3, 3), T(UP, E4, 3), T(UP, E2, 2), T(UP, E2, 3),
                                           T(DN, E2, 2), T(DN, E4, 3), T(DN, E4, 4), F(3, E4, 3)};
// 1536 < T <= 3392: h and k by C set and r & 2
inline constexpr std::array kA_B2_vb = {T(M1, E1, 1)};
inline constexpr std::array kA_B2_vc = {T(M1, E1, 2), T(M1, E2, 2)};
// Takes half of E3; the share list that goes with it is kA_B2_share, which sends 1/4 of E3 to M1.
inline constexpr std::array kA_B2_vd = {T(M1, E1, 3), T(M1, E2, 3), T(M1, E3, 1)};
// Takes 3/8 of E3 instead of 1/2; kA_B2_share_alt gives the missing 1/8 to M1. The two must be
// switched together: for E3 = 80 the plain values with the alternative shares would hand out 40 +
// 30 + 10 + 10 = 90.
inline constexpr std::array kA_B2_vd_alt = {T(M1, E1, 3), T(M1, E2, 3), T(M1, E3, 3), T(M1, E3, 2)};
// Unlike the band below it, E1 is not used up by the pixel values here: 1/8 of it goes on to M1.
inline constexpr std::array kA_B2_share = {T(M1, E1, 3), T(M1, E3, 2), T(X0, E3, 3), T(X0, E4, 2),
                                           T(X1, E3, 3), T(X1, E4, 3), T(X2, E4, 3), T(UP, E2, 3),
                                           T(UP, E2, 2), T(UP, E4, 2), T(DN, E2, 2), T(DN, E4, 2)};
inline constexpr std::array kA_B2_share_alt = {
    T(M1, E1, 3), T(M1, E3, 3), T(M1, E3, 2), T(X0, E3, 3), T(X0, E4, 2),
    T(X1, E3, 3), T(X1, E4, 3), T(X2, E4, 3), T(UP, E2, 3), T(UP, E2, 2),
    T(UP, E4, 2), T(DN, E2, 2), T(DN, E4, 2)};
// T > 3392
inline constexpr std::array kA_B3_vb = {T(M1, E1, 3), T(M1, E1, 2)};
inline constexpr std::array kA_B3_vc = {T(M1, E1, 2), T(M1, E1, 3), T(M1, E2, 2)};
// The extra E3 >> 5 is one of four such terms in this band, two added and two taken away.
inline constexpr std::array kA_B3_vd = {T(M1, E1, 2), T(M1, E2, 2), T(M1, E3, 2), T(M1, E3, 5)};
// The terms with shift 5 move the same small amount from M1 and X1 to X0 and to pixel D, so they
// cancel exactly however E3 rounds. For E3 = 320, D takes 90, M1 gets 70, X0 90 and X1 70,
// together 320.
inline constexpr std::array kA_B3_share = {
    T(M1, E3, 2), Neg(M1, E3, 5), T(X0, E3, 2), T(X0, E3, 5), T(X0, E4, 3),
    T(X1, E3, 2), Neg(X1, E3, 5), T(X1, E4, 2), T(X2, E4, 2), T(UP, E2, 2),
    T(UP, E4, 3), T(DN, E2, 2),   T(DN, E4, 2)};

// Alt::None means one variant, hence the empty vd_alt and the two empty share lists at the end.
inline constexpr DenseBand kA_B1 = {
    {REPEAT_MASK_05 | REPEAT_MASK_15, REPEAT_MASK_13, REPEAT_MASK_23, REPEAT_MASK_35},
    Gate::R6,
    Occ::Counted,
    Occ::Counted,
    false,
    Alt::None,
    of(kA_B1_vb),
    of(kA_B1_vc),
    of(kA_B1_vd),
    {},
    {of(kA_B1_share), {}, {}}};
// Gate::R6 and Alt::CSetR2 both look at bit 1 of r: with one and the same r, a value that picks
// the alternative terms also opens the gate.
inline constexpr DenseBand kA_B2 = {
    {REPEAT_MASK_03, REPEAT_MASK_13, REPEAT_MASK_23, REPEAT_MASK_33},
    Gate::R6,
    Occ::Counted,
    Occ::Counted,
    false,
    Alt::CSetR2,
    of(kA_B2_vb),
    of(kA_B2_vc),
    of(kA_B2_vd),
    of(kA_B2_vd_alt),
    {of(kA_B2_share), of(kA_B2_share_alt), {}}};
// With Gate::None a history match raises the threshold whatever r is.
inline constexpr DenseBand kA_B3 = {
    {REPEAT_MASK_03, REPEAT_MASK_12, REPEAT_MASK_22, REPEAT_MASK_32},
    Gate::None,
    Occ::Counted,
    Occ::Counted,
    false,
    Alt::None,
    of(kA_B3_vb),
    of(kA_B3_vc),
    of(kA_B3_vd),
    {},
    {of(kA_B3_share), {}, {}}};
// Differs from kA_B3 in A's mask alone. Dot mode 1x2 uses this band too, through kB_Mid, so a
// change here reaches both modes.
inline constexpr DenseBand kA_B3Mid =
    withMasks(kA_B3, REPEAT_MASK_02, REPEAT_MASK_12, REPEAT_MASK_22, REPEAT_MASK_32); // 6529..10240
// The eight-ink routine: no gate below 3392, other masks in the lowest dense band.
inline constexpr DenseBand kA8_B1 =
    withGate(withMasks(kA_B1, REPEAT_MASK_03 | REPEAT_MASK_13, REPEAT_MASK_13, REPEAT_MASK_23,
                       REPEAT_MASK_33),
             Gate::None);
// Only the gate differs from kA_B2; the pick between the two term sets still depends on r & 2.
inline constexpr DenseBand kA8_B2 = withGate(kA_B2, Gate::None);

// =================================================================================================
// Dot mode 1x2, two bits per dot

inline constexpr std::array kB_PassOn = {T(M1, SE, 2), T(X0, SE, 1), T(X2, SE, 3), T(UP, SE, 3)};
// Six shares of 1/8. One of the next two lists adds the other quarter: for SE = 96 this list gives
// 6 * 12 = 72, kB_LightNarrow 12 + 12 and kB_LightWide 4 * 6, 96 either way.
inline constexpr std::array kB_LightCommon = {T(M1, SE, 3), T(X1, SE, 3), T(DN, SE, 3),
                                              T(UP, SE, 3), T(X0, SE, 3), T(X2, SE, 3)};
inline constexpr std::array kB_LightNarrow = {F(-3, SE, 3), F(4, SE, 3)}; // T > 128, pick != 0
inline constexpr std::array kB_LightWide = {F(-5, SE, 4), F(-3, SE, 4), F(4, SE, 4), F(6, SE, 4)};
// X0 gets 3/8 here, in two terms; with pick 0 the same error goes out as eight equal shares
// instead, two of them beyond the next cells.
inline constexpr std::array kB_MediumLightPick = {T(M1, SE, 2), T(UP, SE, 2), T(X0, SE, 2),
                                                  T(X0, SE, 3), T(X2, SE, 3)};
inline constexpr std::array kB_MediumLightPick0 = {F(-3, SE, 3), F(4, SE, 3),  T(M1, SE, 3),
                                                   T(X1, SE, 3), T(DN, SE, 3), T(UP, SE, 3),
                                                   T(X0, SE, 3), T(X2, SE, 3)};
// As kB_MediumLightPick, except that 1/8 moves from X0 to X1.
inline constexpr std::array kB_GatedNoDot = {T(M1, SE, 2), T(X0, SE, 2), T(X1, SE, 3), T(UP, SE, 2),
                                             T(X2, SE, 3)};
// 833..1280 (after the cell test)
inline constexpr std::array kB_G_vb = {T(M1, E1, 2), T(M1, E1, 3)};
inline constexpr std::array kB_G_vc = {T(M1, E1, 2), T(M1, E1, 3), T(M1, E2, 2)};
inline constexpr std::array kB_G_vd = {T(M1, E1, 2), T(M1, E2, 2), T(M1, E3, 2)};
// E1 is spent on B, C and D (3/8, 3/8 and 1/4), so no share names it; each of E2 and E3 is split
// into four quarters, counting what the pixel values took.
inline constexpr std::array kB_G_share = {T(M1, E3, 2), T(X1, E3, 2), T(X1, E4, 2), T(DN, E2, 2),
                                          T(DN, E4, 2), T(X0, E3, 2), T(X0, E4, 3), T(UP, E2, 2),
                                          T(UP, E4, 3), T(X2, E4, 2)};
// Filter P (1281..2048) and Q (2049..6528, 11521..16319) share the pixel values.
inline constexpr std::array kB_PQ_vb = {T(M1, E1, 2)};
inline constexpr std::array kB_PQ_vc = {T(M1, E1, 1), T(M1, E2, 3)};
// D takes half of E2, the pixel straight above it, and a quarter each of E1 and E3.
inline constexpr std::array kB_PQ_vd = {T(M1, E1, 2), T(M1, E2, 1), T(M1, E3, 2)};
// Half of E4 goes to X1, straight below D. With E4 = 160 that is 80, and X0, DN, UP and X2 get 20
// each.
inline constexpr std::array kB_P_share = {T(M1, E3, 2), T(X1, E4, 1), T(X1, E3, 3), T(X0, E4, 3),
                                          T(X0, E3, 2), T(X0, E3, 3), T(DN, E4, 3), T(DN, E2, 3),
                                          T(UP, E4, 3), T(UP, E2, 2), T(X2, E4, 3)};
// The three Q lists treat E2 and E3 alike and differ in E4. For E4 = 160, this one gives DN 40, X1
// 40 and UP 20, besides 40 to X0 and 20 to X2, which all three have.
inline constexpr std::array kB_Q_share_set = {
    T(M1, E3, 2), T(X0, E3, 2), T(X0, E3, 3), T(X0, E4, 2), T(X2, E4, 3), T(UP, E2, 2),
    T(UP, E4, 3), T(DN, E2, 3), T(DN, E4, 2), T(X1, E3, 3), T(X1, E4, 2)};
// Here 1/8 of E4 moves from DN to X1: for 160, DN has 20 and X1 40 + 20 = 60.
inline constexpr std::array kB_Q_share_set0 = {
    T(M1, E3, 2), T(X0, E3, 2), T(X0, E3, 3), T(X0, E4, 2), T(X2, E4, 3), T(UP, E2, 2),
    T(UP, E4, 3), T(DN, E2, 3), T(DN, E4, 3), T(X1, E3, 3), T(X1, E4, 2), T(X1, E4, 3)};
// With D not set, UP gets nothing of E4 and X1 takes half: for 160, DN has 20 and X1 80.
inline constexpr std::array kB_Q_share_unset = {
    T(M1, E3, 2), T(X0, E3, 2), T(X0, E3, 3), T(X0, E4, 2), T(X2, E4, 3),
    T(UP, E2, 2), T(DN, E2, 3), T(DN, E4, 3), T(X1, E3, 3), T(X1, E4, 1)};

// The one band here that turns raise_ab on, and the one that ignores occupied positions for both
// dot sizes.
inline constexpr DenseBand kB_Gated = {
    {REPEAT_MASK_03, REPEAT_MASK_13, REPEAT_MASK_23, REPEAT_MASK_33},
    Gate::R6,
    Occ::Ignored,
    Occ::Ignored,
    true,
    Alt::None,
    of(kB_G_vb),
    of(kB_G_vc),
    of(kB_G_vd),
    {},
    {of(kB_G_share), {}, {}}};
inline constexpr DenseBand kB_P = {{REPEAT_MASK_03, REPEAT_MASK_13, REPEAT_MASK_23, REPEAT_MASK_33},
                                   Gate::R6,
                                   Occ::Counted,
                                   Occ::Counted,
                                   false,
                                   Alt::None,
                                   of(kB_PQ_vb),
                                   of(kB_PQ_vc),
                                   of(kB_PQ_vd),
                                   {},
                                   {of(kB_P_share), {}, {}}};
// R12 looks at bits 2 and 3 of r and DSetR3 at bits 0 and 1, so the gate does not bias the choice
// among the three share lists, whose order is that of the variants 0, 1 and 2.
inline constexpr DenseBand kB_QLow = {
    {REPEAT_MASK_03, REPEAT_MASK_13, REPEAT_MASK_23, REPEAT_MASK_33},
    Gate::R12,
    Occ::Counted,
    Occ::Counted,
    false,
    Alt::DSetR3,
    of(kB_PQ_vb),
    of(kB_PQ_vc),
    of(kB_PQ_vd),
    {},
    {of(kB_Q_share_set), of(kB_Q_share_set0), of(kB_Q_share_unset)}};
// Keeps kB_QLow's terms and its choice of three share lists; the masks change and the gate goes.
// The range of kB_Mid lies between the two ranges of filter Q.
inline constexpr DenseBand kB_QHigh = withGate(
    withMasks(kB_QLow, REPEAT_MASK_02, REPEAT_MASK_12, REPEAT_MASK_22, REPEAT_MASK_32), Gate::None);
inline constexpr DenseBand kB_Mid = kA_B3Mid; // 6529..11520: the 1x1 routine's densest band

// =================================================================================================
// Dot mode 2x1 (one bit per dot, and each pass of the two-bit routines)

inline constexpr std::array kC_PassOn = {T(M1, SE, 2), T(M1, SE, 3), T(UP, SE, 2),
                                         T(UP, SE, 3), T(X0, SE, 3), T(X2, SE, 3)};
// Light columns: G <= 64, <= 128, <= 320, <= 575 (576 with two bits per dot).
inline constexpr std::array kC_Light0 = {F(-11, SE, 4), F(-9, SE, 4), F(-7, SE, 4), F(-5, SE, 4),
                                         F(-3, SE, 4),  T(M1, SE, 4), F(4, SE, 4),  F(6, SE, 4),
                                         F(8, SE, 4),   F(10, SE, 4), F(12, SE, 4), F(14, SE, 4),
                                         F(16, SE, 4),  T(UP, SE, 4), T(X0, SE, 4), T(X2, SE, 4)};
// Sixteen equal shares of 1/16: an SE from 0 to 15 vanishes entirely, while -1 gives out -16.
// Against kC_Light0, the shares at x+14 and x+16 come in to X1 and DN.
inline constexpr std::array kC_Light1 = {F(-11, SE, 4), F(-9, SE, 4), F(-7, SE, 4), F(-5, SE, 4),
                                         F(-3, SE, 4),  T(M1, SE, 4), F(4, SE, 4),  F(6, SE, 4),
                                         F(8, SE, 4),   F(10, SE, 4), F(12, SE, 4), T(UP, SE, 4),
                                         T(DN, SE, 4),  T(X0, SE, 4), T(X2, SE, 4), T(X1, SE, 4)};
// Four shares of 1/8 (x-5, M1, x+4, UP) and eight of 1/16, so the weight moves closer to the cell.
inline constexpr std::array kC_Light2 = {F(-7, SE, 4), F(-5, SE, 3), F(-3, SE, 4), T(M1, SE, 3),
                                         F(4, SE, 3),  F(6, SE, 4),  F(8, SE, 4),  T(UP, SE, 3),
                                         T(DN, SE, 4), T(X0, SE, 4), T(X2, SE, 4), T(X1, SE, 4)};
// Half the error goes to x+4 in the current strip, skipping the next cell. For SE = 160, x+4 gets
// 80, x-3, M1 and X0 20 each, x-5 and UP 10 each.
inline constexpr std::array kC_Light3 = {F(-5, SE, 4), F(-3, SE, 3), T(M1, SE, 3),
                                         F(4, SE, 1),  T(UP, SE, 4), T(X0, SE, 3)};
// Rows by rising density, complete in themselves: there is no common part to add, unlike in the
// 1x1 mode.
inline constexpr Terms kC_Light[4] = {of(kC_Light0), of(kC_Light1), of(kC_Light2), of(kC_Light3)};

// Light-dense, 575 (576) < G <= 832
inline constexpr std::array kC_LD_vb = {T(M1, E1, 2), T(M1, E1, 3)};
inline constexpr std::array kC_LD_vc = {T(M1, E1, 2), T(M1, E2, 2)};
inline constexpr std::array kC_LD_vd = {T(M1, E1, 2), T(M1, E1, 3), T(M1, E2, 3),
                                        T(M1, E2, 4), T(M1, E3, 2), T(M1, E3, 3)};
// E3 sends 1/8 to x-4, the left column two cells back, where the next denser band gives it to X0.
inline constexpr std::array kC_LD_share = {T(UP, E2, 2), T(UP, E2, 3), T(UP, E3, 3), T(UP, E4, 3),
                                           T(DN, E2, 3), T(DN, E2, 4), T(DN, E4, 2), T(X0, E4, 3),
                                           T(X2, E4, 3), T(X1, E3, 2), T(X1, E4, 3), F(-4, E3, 3),
                                           T(M2, E3, 3), T(M1, E4, 3), F(3, E4, 3)};
// 832 < G <= 2560
inline constexpr std::array kC_D1_vb = {T(M1, E1, 2), T(M1, E1, 3)};
inline constexpr std::array kC_D1_vc = {T(M1, E1, 2), T(M1, E2, 2)};
inline constexpr std::array kC_D1_vd = {T(M1, E1, 2), T(M1, E1, 3), T(M1, E2, 3), T(M1, E3, 2),
                                        T(M1, E3, 3)};
// The same terms as kA_B1_share in another order, which does not change the sums.
inline constexpr std::array kC_D1_share = {T(UP, E2, 2), T(UP, E2, 3), T(UP, E3, 3), T(UP, E4, 3),
                                           T(DN, E2, 2), T(DN, E4, 3), T(DN, E4, 4), T(X0, E3, 3),
                                           T(X0, E4, 3), T(X2, E4, 3), T(X2, E4, 4), T(X1, E3, 2),
                                           T(X1, E4, 3), T(M2, E3, 3), T(M1, E4, 3), F(3, E4, 3)};
// 2560 < G <= 3072 (D and E[x-1] by C set and r & 2)
inline constexpr std::array kC_D2_vb = {T(M1, E1, 1)};
inline constexpr std::array kC_D2_vc = {T(M1, E1, 2), T(M1, E2, 2)};
inline constexpr std::array kC_D2_vd = {T(M1, E1, 3), T(M1, E2, 3), T(M1, E3, 1)};
inline constexpr std::array kC_D2_vd_alt = {T(M1, E1, 3), T(M1, E2, 3), T(M1, E3, 2), T(M1, E3, 3)};
inline constexpr std::array kC_D2_share = {T(UP, E2, 2), T(UP, E2, 3), T(UP, E4, 2), T(DN, E2, 2),
                                           T(DN, E4, 2), T(X0, E3, 3), T(X0, E4, 2), T(X2, E4, 3),
                                           T(X1, E3, 3), T(X1, E4, 3), T(M1, E1, 3), T(M1, E3, 2)};
// Goes with kC_D2_vd_alt: M1 gets 3/8 of E3 and D 3/8, against 1/4 and 1/2 in the plain pair.
inline constexpr std::array kC_D2_share_alt = {
    T(UP, E2, 2), T(UP, E2, 3), T(UP, E4, 2), T(DN, E2, 2), T(DN, E4, 2),
    T(X0, E3, 3), T(X0, E4, 2), T(X2, E4, 3), T(X1, E3, 3), T(X1, E4, 3),
    T(M1, E1, 3), T(M1, E3, 2), T(M1, E3, 3)};
// 3072 < G < 16320
inline constexpr std::array kC_D3_vb = {T(M1, E1, 2), T(M1, E1, 3)};
inline constexpr std::array kC_D3_vc = {T(M1, E1, 2), T(M1, E1, 3), T(M1, E2, 2)};
inline constexpr std::array kC_D3_vd = {T(M1, E1, 2), T(M1, E2, 2), T(M1, E3, 2), T(M1, E3, 5)};
inline constexpr std::array kC_D3_share = {
    T(UP, E2, 2), T(UP, E4, 3), T(DN, E2, 2),  T(DN, E4, 2), T(X0, E3, 2),
    T(X0, E3, 5), T(X0, E4, 3), T(X2, E4, 2),  T(X1, E3, 2), Neg(X1, E3, 5),
    T(X1, E4, 2), T(M1, E3, 2), Neg(M1, E3, 5)};

// The two dot sizes differ here: a medium dot may land on an occupied position, while for the
// small dot an occupied position counts as set.
inline constexpr DenseBand kC_LD = {
    {REPEAT_MASK_03 | REPEAT_MASK_13, REPEAT_MASK_13, REPEAT_MASK_23, REPEAT_MASK_33},
    Gate::None,
    Occ::Ignored,
    Occ::Counted,
    false,
    Alt::None,
    of(kC_LD_vb),
    of(kC_LD_vc),
    of(kC_LD_vd),
    {},
    {of(kC_LD_share), {}, {}}};
inline constexpr DenseBand kC_D1Low = {
    {REPEAT_MASK_05 | REPEAT_MASK_15, REPEAT_MASK_13, REPEAT_MASK_23, REPEAT_MASK_35},
    Gate::None,
    Occ::Counted,
    Occ::Counted,
    false,
    Alt::None,
    of(kC_D1_vb),
    of(kC_D1_vc),
    of(kC_D1_vd),
    {},
    {of(kC_D1_share), {}, {}}}; // 832 < G <= 1600
// Changes the masks of A and D; those of B and C are repeated unchanged.
inline constexpr DenseBand kC_D1High =
    withMasks(kC_D1Low, REPEAT_MASK_03 | REPEAT_MASK_13, REPEAT_MASK_13, REPEAT_MASK_23,
              REPEAT_MASK_33); // 1600 < G <= 2560
inline constexpr DenseBand kC_D2 = {
    {REPEAT_MASK_03, REPEAT_MASK_13, REPEAT_MASK_23, REPEAT_MASK_33},
    Gate::None,
    Occ::Counted,
    Occ::Counted,
    false,
    Alt::CSetR2,
    of(kC_D2_vb),
    of(kC_D2_vc),
    of(kC_D2_vd),
    of(kC_D2_vd_alt),
    {of(kC_D2_share), of(kC_D2_share_alt), {}}};
inline constexpr DenseBand kC_D3 = {
    {REPEAT_MASK_03, REPEAT_MASK_12, REPEAT_MASK_22, REPEAT_MASK_32},
    Gate::None,
    Occ::Counted,
    Occ::Counted,
    false,
    Alt::None,
    of(kC_D3_vb),
    of(kC_D3_vc),
    of(kC_D3_vd),
    {},
    {of(kC_D3_share), {}, {}}};
// Only A's mask differs from kC_D3.
inline constexpr DenseBand kC_D3Mid =
    withMasks(kC_D3, REPEAT_MASK_02, REPEAT_MASK_12, REPEAT_MASK_22, REPEAT_MASK_32); // 6529..11520
// The four-ink two-bit routine: gated raise up to 3072, five-cell masks in the light-dense band.
inline constexpr DenseBand kC4_LD = withGate(
    withMasks(kC_LD, REPEAT_MASK_05, REPEAT_MASK_15, REPEAT_MASK_25, REPEAT_MASK_35), Gate::R6);
inline constexpr DenseBand kC4_D1Low = withGate(kC_D1Low, Gate::R6);
inline constexpr DenseBand kC4_D1High = withGate(kC_D1High, Gate::R6);
// The last gated copy: kC_D3 has none, since the gated raise ends at 3072.
inline constexpr DenseBand kC4_D2 = withGate(kC_D2, Gate::R6);

// =================================================================================================
// Dot mode 4x1, two bits per dot

inline constexpr std::array kD_PassOn = {F(-4, SE, 3), F(-4, SE, 4), T(M2, SE, 3), T(M2, SE, 4),
                                         F(4, SE, 3),  F(4, SE, 4),  T(UP, SE, 3), T(UP, SE, 4),
                                         T(X0, SE, 3), T(X2, SE, 3)};
// Light columns: G <= 64, 128, 192, 256, 320, 448, 640.
inline constexpr std::array kD_Light0 = {F(-17, SE, 5),
                                         F(-15, SE, 5),
                                         F(-13, SE, 5),
                                         Nested(FAR, -11, SE, 3, 5, 2),
                                         Nested(FAR, -9, SE, 3, 5, 2),
                                         F(-7, SE, 5),
                                         F(-7, SE, 6),
                                         F(-5, SE, 5),
                                         F(-5, SE, 6),
                                         F(-3, SE, 5),
                                         F(-3, SE, 6),
                                         T(M1, SE, 4),
                                         F(4, SE, 4),
                                         F(6, SE, 4),
                                         F(8, SE, 5),
                                         F(8, SE, 6),
                                         Nested(FAR, 10, SE, 3, 5, 2),
                                         Nested(FAR, 12, SE, 3, 5, 2),
                                         F(14, SE, 5),
                                         F(16, SE, 5),
                                         F(18, SE, 5),
                                         T(X0, SE, 4),
                                         T(X2, SE, 4),
                                         T(X1, SE, 4),
                                         Neg(X1, SE, 6),
                                         T(UP, SE, 4),
                                         T(DN, SE, 4),
                                         Neg(DN, SE, 6)};
inline constexpr std::array kD_Light1 = {
    F(-15, SE, 5), F(-13, SE, 5), F(-11, SE, 5), F(-11, SE, 6), F(-9, SE, 5), F(-9, SE, 6),
    F(-7, SE, 5),  F(-7, SE, 6),  F(-5, SE, 5),  F(-5, SE, 6),  F(-3, SE, 5), F(-3, SE, 6),
    T(M1, SE, 4),  F(4, SE, 4),   F(6, SE, 4),   F(8, SE, 5),   F(8, SE, 6),  F(10, SE, 5),
    F(10, SE, 6),  F(12, SE, 5),  F(12, SE, 6),  F(14, SE, 5),  F(16, SE, 5), T(X0, SE, 4),
    T(X2, SE, 4),  T(X1, SE, 4),  T(UP, SE, 4),  T(DN, SE, 4)};
// Reaches from x-13 to x+14, two columns less on either side than kD_Light1; the freed weight goes
// to x+4 to x+10.
inline constexpr std::array kD_Light2 = {
    F(-13, SE, 5), F(-11, SE, 5), F(-11, SE, 6), F(-9, SE, 5), F(-9, SE, 6), F(-7, SE, 5),
    F(-7, SE, 6),  F(-5, SE, 5),  F(-5, SE, 6),  F(-3, SE, 5), F(-3, SE, 6), T(M1, SE, 4),
    F(4, SE, 4),   F(4, SE, 6),   F(6, SE, 4),   F(6, SE, 6),  F(8, SE, 4),  F(10, SE, 4),
    F(12, SE, 5),  F(12, SE, 6),  F(14, SE, 5),  T(X0, SE, 4), T(X2, SE, 4), T(X1, SE, 4),
    T(UP, SE, 4),  T(DN, SE, 4)};
// Negated terms trim 1/16 to 3/64 or 7/128. For SE = 128, x-11 gets (8 + 2) >> 1 = 5, x-9 and x-7
// get 8 - 2 = 6, x-5 gets 8 - 1 = 7, and x+4, the largest, 8 + 4 = 12; the whole row adds up to
// 128.
inline constexpr std::array kD_Light3 = {Nested(FAR, -11, SE, 4, 6, 1),
                                         F(-9, SE, 4),
                                         FNeg(-9, SE, 6),
                                         F(-7, SE, 4),
                                         FNeg(-7, SE, 6),
                                         F(-5, SE, 4),
                                         FNeg(-5, SE, 7),
                                         F(-3, SE, 4),
                                         T(M1, SE, 4),
                                         F(4, SE, 4),
                                         F(4, SE, 5),
                                         F(6, SE, 4),
                                         F(6, SE, 6),
                                         F(6, SE, 7),
                                         F(8, SE, 4),
                                         F(8, SE, 6),
                                         F(10, SE, 4),
                                         F(12, SE, 4),
                                         FNeg(12, SE, 7),
                                         T(X0, SE, 4),
                                         T(X2, SE, 4),
                                         T(X1, SE, 4),
                                         T(UP, SE, 4),
                                         T(DN, SE, 4)};
// UP becomes the largest share: for SE = 128 it is 16 - 2 = 14, against 12 each at x+4 and x+6.
inline constexpr std::array kD_Light4 = {
    F(-9, SE, 4), FNeg(-9, SE, 6), F(-7, SE, 4),   FNeg(-7, SE, 7), F(-5, SE, 4), F(-3, SE, 4),
    F(-3, SE, 7), T(M1, SE, 4),    F(4, SE, 4),    F(4, SE, 5),     F(6, SE, 4),  F(6, SE, 5),
    F(8, SE, 4),  F(8, SE, 6),     F(10, SE, 4),   T(X0, SE, 4),    T(X0, SE, 6), T(X2, SE, 4),
    T(X1, SE, 4), T(UP, SE, 3),    Neg(UP, SE, 6), T(DN, SE, 4)};
// For SE = 64, x+4 gets 8 + 1 = 9 and x+6 gets 8 - 1 = 7, so those two take a quarter of the error
// between them.
inline constexpr std::array kD_Light5 = {
    F(-7, SE, 5), F(-5, SE, 4), FNeg(-5, SE, 6), F(-3, SE, 4),   T(M1, SE, 4), T(M1, SE, 6),
    F(4, SE, 3),  F(4, SE, 6),  F(6, SE, 3),     FNeg(6, SE, 6), F(8, SE, 4),  F(8, SE, 6),
    T(X0, SE, 4), T(X0, SE, 5), T(X2, SE, 4),    T(X2, SE, 6),   T(X1, SE, 4), T(X1, SE, 6),
    T(UP, SE, 3), T(DN, SE, 4), T(DN, SE, 6)};
inline constexpr std::array kD_Light6 = {
    F(-5, SE, 5), F(-3, SE, 4), T(M1, SE, 4), T(M1, SE, 5), F(4, SE, 3),  F(4, SE, 5),
    F(6, SE, 3),  F(8, SE, 4),  T(X0, SE, 4), T(X0, SE, 6), T(X2, SE, 4), T(X2, SE, 6),
    T(X1, SE, 4), T(X1, SE, 6), T(UP, SE, 3), T(UP, SE, 6), T(DN, SE, 4), T(DN, SE, 6)};
// Rows by rising density, with a reach that shrinks from x-17 to x+18 in the first to x-5 to x+8
// in the last. Whatever applies a row needs those columns to exist, or must handle cells near the
// ends of the line itself.
inline constexpr Terms kD_Light[7] = {of(kD_Light0), of(kD_Light1), of(kD_Light2), of(kD_Light3),
                                      of(kD_Light4), of(kD_Light5), of(kD_Light6)};

// Dense columns: 640 < G <= 1472, <= 1792, <= 2880, <= 5440, <= 11520, < 16320.
inline constexpr std::array kD_C1_vb = {T(M1, E1, 2), T(M1, E1, 4), T(M1, E1, 5)};
inline constexpr std::array kD_C1_vc = {T(M1, E1, 3), T(M1, E2, 2)};
inline constexpr std::array kD_C1_vd = {T(M1, E1, 2), T(M1, E1, 3), T(M1, E1, 4), T(M1, E1, 5),
                                        T(M1, E2, 2), T(M1, E3, 3), T(M1, E3, 4)};
// The next cell covers x+2 and x+3, so the shares to x+3 have to be in place before that cell
// works out its upper-right value. All four errors send something there, 1/16 each from E1, E2 and
// E4 and 3/16 from E3.
inline constexpr std::array kD_C1_share = {
    T(UP, E2, 3), T(UP, E3, 3), T(UP, E3, 4), T(UP, E4, 2), T(DN, E2, 3), T(DN, E2, 4),
    T(DN, E3, 3), T(DN, E4, 2), T(X1, E4, 3), T(X2, E3, 4), T(X0, E3, 3), T(X0, E4, 3),
    T(M2, E4, 4), T(M1, E3, 3), T(M1, E4, 4), F(3, E1, 4),  F(3, E2, 4),  F(3, E3, 3),
    F(3, E3, 4),  F(3, E4, 4),  F(4, E2, 3),  F(4, E4, 4)};
inline constexpr std::array kD_C2_vc = {T(M1, E1, 4), T(M1, E2, 3), T(M1, E2, 4)};
// D takes over half of E1. For E1 = 320, B gets 110 (from kD_C1_vb), C 20, D 160 + 10 = 170, and
// x+3 the last 20.
inline constexpr std::array kD_C2_vd = {T(M1, E1, 1), T(M1, E1, 5), T(M1, E2, 2), T(M1, E2, 4),
                                        T(M1, E2, 5), T(M1, E3, 3), T(M1, E3, 4)};
inline constexpr std::array kD_C2_share = {
    T(UP, E2, 4), T(UP, E2, 5), T(UP, E3, 3), T(UP, E3, 4), T(UP, E4, 2), T(DN, E2, 3),
    T(DN, E2, 4), T(DN, E3, 3), T(DN, E4, 2), T(X1, E4, 3), T(X2, E3, 4), T(X0, E3, 3),
    T(X0, E4, 3), T(M2, E4, 4), T(M1, E3, 3), T(M1, E4, 4), F(3, E1, 4),  F(3, E2, 4),
    F(3, E3, 3),  F(3, E3, 4),  F(3, E4, 4),  F(4, E2, 3),  F(4, E4, 4)};
inline constexpr std::array kD_C3_vb = {T(M1, E1, 2), T(M1, E1, 3), T(M1, E1, 5)};
inline constexpr std::array kD_C3_vc = {T(M1, E1, 4), T(M1, E1, 5), T(M1, E2, 4)};
inline constexpr std::array kD_C3_vd = {T(M1, E1, 2), T(M1, E1, 3), T(M1, E1, 4), T(M1, E2, 2),
                                        T(M1, E2, 3), T(M1, E2, 5), T(M1, E3, 3)};
// A quarter of E3 skips ahead to x+3. For E3 = 320, D takes 40, UP 60, DN 30, X1 30, X2 20, M1 60
// and x+3 80.
inline constexpr std::array kD_C3_share = {
    T(UP, E2, 3), T(UP, E2, 5), T(UP, E3, 3), T(UP, E3, 4), T(UP, E4, 3), T(UP, E4, 4),
    T(DN, E2, 3), T(DN, E2, 5), T(DN, E3, 4), T(DN, E3, 5), T(DN, E4, 2), T(X1, E3, 4),
    T(X1, E3, 5), T(X1, E4, 3), T(X1, E4, 4), T(X2, E3, 4), T(X0, E4, 4), T(M2, E4, 4),
    T(M1, E3, 3), T(M1, E3, 4), T(M1, E4, 4), F(3, E1, 4),  F(3, E2, 4),  F(3, E3, 2),
    F(3, E4, 3),  F(4, E2, 3),  F(4, E2, 5),  F(4, E4, 4)};
inline constexpr std::array kD_C4_vc = {T(M1, E1, 3), T(M1, E1, 5), T(M1, E2, 2), T(M1, E2, 3),
                                        T(M1, E2, 5)};
inline constexpr std::array kD_C4_vd = {T(M1, E1, 2), T(M1, E1, 3), T(M1, E1, 4), T(M1, E2, 2),
                                        T(M1, E2, 5), T(M1, E3, 3), T(M1, E3, 4)};
// The last 1/16 of E1 goes to DN here, not to x+3: for 320, B gets 110, C 50, D 140 and DN 20.
inline constexpr std::array kD_C4_share = {T(UP, E2, 3), T(UP, E4, 3), T(UP, E4, 4), T(DN, E1, 4),
                                           T(DN, E3, 3), T(DN, E4, 2), T(X1, E3, 4), T(X1, E4, 3),
                                           T(X1, E4, 4), T(X2, E4, 3), T(X0, E3, 3), T(X0, E4, 3),
                                           T(M2, E3, 4), T(M2, E4, 4), T(M1, E3, 2), T(M1, E3, 4),
                                           T(M1, E4, 4), F(3, E2, 4),  F(3, E3, 3),  F(4, E2, 3)};
inline constexpr std::array kD_C5_vb = {T(M1, E1, 2), T(M1, E1, 3)};
inline constexpr std::array kD_C5_vc = {T(M1, E1, 2), T(M1, E1, 3), T(M1, E2, 2)};
inline constexpr std::array kD_C5_vd = {T(M1, E1, 2), T(M1, E2, 2), T(M1, E3, 2), T(M1, E3, 5)};
// The same shares as kA_B3_share, again with shift-5 terms that cancel in pairs against each other
// and kD_C5_vd.
inline constexpr std::array kD_C5_share = {
    T(UP, E2, 2),   T(UP, E4, 3), T(DN, E2, 2),  T(DN, E4, 2), T(X1, E3, 2),
    Neg(X1, E3, 5), T(X1, E4, 2), T(X2, E4, 2),  T(X0, E3, 2), T(X0, E3, 5),
    T(X0, E4, 3),   T(M1, E3, 2), Neg(M1, E3, 5)};
inline constexpr std::array kD_C6_vb = {T(M1, E1, 1)};
inline constexpr std::array kD_C6_vc = {T(M1, E1, 2), T(M1, E2, 2)};
inline constexpr std::array kD_C6_vd = {T(M1, E1, 2), T(M1, E2, 3), T(M1, E3, 1)};
// Only with kD_C6_share_alt, whose M1 gets the 1/8 of E3 that D gives up.
inline constexpr std::array kD_C6_vd_alt = {T(M1, E1, 2), T(M1, E2, 3), T(M1, E3, 2), T(M1, E3, 3)};
// No E1 term: B, C and D take 1/2, 1/4 and 1/4 of it, where kA_B2 leaves 1/8 for M1.
inline constexpr std::array kD_C6_share = {T(UP, E2, 2), T(UP, E2, 3), T(UP, E4, 2), T(DN, E2, 2),
                                           T(DN, E4, 2), T(X1, E3, 3), T(X1, E4, 3), T(X2, E4, 3),
                                           T(X0, E3, 3), T(X0, E4, 2), T(M1, E3, 2)};
inline constexpr std::array kD_C6_share_alt = {
    T(UP, E2, 2), T(UP, E2, 3), T(UP, E4, 2), T(DN, E2, 2), T(DN, E4, 2), T(X1, E3, 3),
    T(X1, E4, 3), T(X2, E4, 3), T(X0, E3, 3), T(X0, E4, 2), T(M1, E3, 2), T(M1, E3, 3)};

// Each of the four masks joins three patterns, REPEAT_MASK_X1 among them; the patterns are joined
// by OR, so a bit found in two of them counts once.
inline constexpr uint32_t kD_MaskA = REPEAT_MASK_02 | REPEAT_MASK_11 | REPEAT_MASK_X1;
inline constexpr uint32_t kD_MaskB = REPEAT_MASK_12 | REPEAT_MASK_02 | REPEAT_MASK_X1;
inline constexpr uint32_t kD_MaskC = REPEAT_MASK_22 | REPEAT_MASK_31 | REPEAT_MASK_X1;
inline constexpr uint32_t kD_MaskD = REPEAT_MASK_32 | REPEAT_MASK_22 | REPEAT_MASK_X1;
// Covers bands with one set of terms, no gate and the four masks above. A band with alternative
// terms does not fit, since vd_alt and the other share lists are left empty.
constexpr DenseBand dBand(Terms vb, Terms vc, Terms vd, Terms share) {
    return DenseBand{{kD_MaskA, kD_MaskB, kD_MaskC, kD_MaskD},
                     Gate::None,
                     Occ::Counted,
                     Occ::Counted,
                     false,
                     Alt::None,
                     vb,
                     vc,
                     vd,
                     {},
                     {share, {}, {}}};
}
inline constexpr DenseBand kD_D1 = dBand(of(kD_C1_vb), of(kD_C1_vc), of(kD_C1_vd), of(kD_C1_share));
// Takes B's value terms from kD_C1_vb, as kD_D1 and kD_D4 do; a change to that list has to be
// balanced in all three bands.
inline constexpr DenseBand kD_D2 = dBand(of(kD_C1_vb), of(kD_C2_vc), of(kD_C2_vd), of(kD_C2_share));
inline constexpr DenseBand kD_D3 = dBand(of(kD_C3_vb), of(kD_C3_vc), of(kD_C3_vd), of(kD_C3_share));
inline constexpr DenseBand kD_D4 = dBand(of(kD_C1_vb), of(kD_C4_vc), of(kD_C4_vd), of(kD_C4_share));
// The masks given by dBand are all replaced here, so changes to kD_MaskA to kD_MaskD do not reach
// this band.
inline constexpr DenseBand kD_D5 =
    withMasks(dBand(of(kD_C5_vb), of(kD_C5_vc), of(kD_C5_vd), of(kD_C5_share)), REPEAT_MASK_02,
              REPEAT_MASK_12, REPEAT_MASK_22, REPEAT_MASK_32);
// Written out in full because it has alternative terms: the plain shares come first and the
// alternative ones second, matching the variant numbers of Alt::CSetR2.
inline constexpr DenseBand kD_D6 = {{kD_MaskA, kD_MaskB, kD_MaskC, kD_MaskD},
                                    Gate::None,
                                    Occ::Counted,
                                    Occ::Counted,
                                    false,
                                    Alt::CSetR2,
                                    of(kD_C6_vb),
                                    of(kD_C6_vc),
                                    of(kD_C6_vd),
                                    of(kD_C6_vd_alt),
                                    {of(kD_C6_share), of(kD_C6_share_alt), {}}};

} // namespace hl::genB::kern
