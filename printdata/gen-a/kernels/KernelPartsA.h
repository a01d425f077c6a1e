// The parts of generation A's colour kernel modules, written once and parameterised by bits per
// dot (1 or 2), ink count (1, 4, 8, 10) and the module's named options: the line's areas and
// their clipping to a band, the vertical table blend, the ordered dither of a plane, the error
// diffusion of a plane (one layer, the hybrid, two layers), the 2x2 start cell and the RGB-to-ink
// separation in its two forms.
//
// The error diffusions' band rules, shares and repeat masks are those of the dot mode 1x1 rule
// tables of the shared kernel frame (engine-b/kernels/EdRules.h, ErrorDiffusion.h: `EdRules` of
// dot mode 1x1, whose four-ink routine is the "gated" set and whose eight-ink routine the "plain"
// set); this file supplies generation A's walk over its state, its random pool (one MPS word per
// call) and its one-bit forms.
#pragma once

#include "common/Status.h"
#include "engine-b/kernels/DitherBlock.h"
#include "engine-b/kernels/ErrorDiffusion.h"
#include "gen-a/kernels/BandServices.h"
#include "gen-a/kernels/ColorHtState.h"
#include "gen-a/kernels/SubCell2x1.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

namespace hl::genA::kern {

// --- Named options of the modules ------------------------------------------------------------

// The two rule sets of the error diffusions. Gated: a sparse-1 dot on the first pixel spreads as
// the next lighter range; set A tests REPEAT_MASK_05 | REPEAT_MASK_15 and REPEAT_MASK_35; in sets
// A and B a history hit raises the threshold only when (r AND 6) is not 0.
enum class EdRuleSet { Plain, Gated };
template <EdRuleSet S>
using EdRulesOf =
    genB::kern::EdRules<genB::kern::EdFamily::Mode1x1, 2, S == EdRuleSet::Gated ? 4 : 8>;

// What the separation does with a two-column cell in input state -1 (two input pixels per
// column): refuse the band (768; the last single column takes the one-pixel rule), or reduce
// each column's two pixels to the darker one.
enum class MinusOne { Refuse, Reduce };

// The dot modes of the modules. The band driver is the same in every mode; what makes a mode is
// its error diffusion's rules (cell bands, spreads, idle count, occupancy tests), the per-mode
// policy of the diffusion routines below.
using genB::kern::EdFamily;

// The diffusion rules of a module: `Ed` for algorithm 0, `EdDt` for the one-bit hybrid
// (algorithm 2).
template <int Bits, int Inks, EdFamily Fam>
struct ModuleRules;
// Dot mode 1x1: the gated set for one bit per dot and for four inks, the plain set otherwise.
template <int Bits, int Inks>
struct ModuleRules<Bits, Inks, EdFamily::Mode1x1> {
    static constexpr EdRuleSet ed = Bits == 1 || Inks == 4 ? EdRuleSet::Gated : EdRuleSet::Plain;
    static constexpr EdRuleSet ed_dt = Inks == 4 ? EdRuleSet::Gated : EdRuleSet::Plain;
    using Ed = EdRulesOf<ed>;
    using EdDt = EdRulesOf<ed_dt>;
};
// Dot mode 1x2: one rule set for every plane count; its small pass ORs its dot without an
// occupancy test, so a small dot on a medium one makes it big.
template <int Bits, int Inks>
struct ModuleRules<Bits, Inks, EdFamily::Mode1x2> {
    using Ed = genB::kern::EdRules<EdFamily::Mode1x2, 2, Inks>;
    using EdDt = Ed;
};
// Dot mode 2x1. Two bits, four inks: the four-plane form (a dot on the first pixel spreads one
// pattern lighter, the B2 cell test without random addend and with gated repeat masks, the B3/B4
// repeat addend gated by the random bits). One bit: the diffusion is the gray-input form at every
// plane count (lone dots up to 575); the hybrid is the small pass of the two-bit rules, which
// counts the dither's dots (lone dots up to 576), in the four-plane form for four inks.
//
// The hybrid differs from that small pass in its B2 cells (above the lone-dot bound, up to 832):
// after the cell sum has been lowered once for the dither's dots, every sub-pixel is tested
// whether the dither set it or not, and only a passed test counts, as in the medium pass.
template <int Inks>
struct HybridRules2x1 : genB::kern::EdRules<EdFamily::Mode2x1, 2, Inks> {
    using Base = genB::kern::EdRules<EdFamily::Mode2x1, 2, Inks>;
    static constexpr int32_t kB2Max = 832;
    HL_KERNEL_INLINE static void step(genB::kern::EdLayer& L, genB::kern::EdCell& cell,
                                      const int32_t* amt, int32_t G, int32_t thr, uint32_t r,
                                      bool small) {
        const bool b2 = G > Base::kLightMax && G <= kB2Max;
        Base::step(L, cell, amt, G, thr, r, small && !b2);
    }
};
// Eight and ten planes take the multi-plane family (SubCell2x1.h) at either depth and in the
// hybrid. The gray-input modules (one plane) keep the gray-input forms of the shared rules: the
// two-bit diffusion's gray variant, and the eight-plane hybrid.
template <int Bits, int Inks>
struct ModuleRules<Bits, Inks, EdFamily::Mode2x1> {
    static constexpr bool kSharedForms = Inks == 4 || Inks == 1;
    using Ed = std::conditional_t<kSharedForms, genB::kern::EdRules<EdFamily::Mode2x1, Bits, Inks>,
                                  MultiPlaneRules2x1<Bits>>;
    using EdDt = std::conditional_t<Inks == 4, HybridRules2x1<4>,
                                    std::conditional_t<Inks == 1, HybridRules2x1<8>,
                                                       MultiPlaneRules2x1<2>>>;
};

template <int Bits, int Inks, EdFamily Fam = EdFamily::Mode1x1>
struct ModuleOptions : ModuleRules<Bits, Inks, Fam> {
    static constexpr MinusOne minus_one = Bits == 1 ? MinusOne::Refuse : MinusOne::Reduce;
};

inline constexpr int32_t kDot = 4080;
inline constexpr int32_t kSelectFirstLut = 85;

template <int Bits>
inline constexpr int32_t kPixelsPerWord = 32 / Bits;
template <int Bits>
inline constexpr int32_t kPixelsPerByte = 8 / Bits;

// Pixel masks by position in an output word (zeros after the last): small, medium, big codes.
template <int Bits>
inline constexpr const genB::kern::DotTables& kDots = genB::kern::dot_tables<Bits>;

// --- Areas ------------------------------------------------------------------------------------

inline int32_t evenWidth(const COLOR_HT_STRUCT_tag* st) {
    return st->h_size_max + (st->h_size_max & 1);
}

// The line's five areas from the border records, into `area`.
void build_line_area(COLOR_HT_STRUCT_tag* st);

// The line's table index (0, 1, 2) by `line_y` among the vertical zones, blending all three
// thresholds of table 2 of every slot when the line lies in a transition, at either depth (`bits`
// changes nothing); 512 for a line at or beyond the last zone.
int32_t line_table_index(COLOR_HT_STRUCT_tag* st, int32_t bits, int32_t* index);

// The weight of a transition blend, 0..32: rel x 32 / length (truncating), 0 for no length.
inline int32_t blendWeight(int32_t rel, int32_t length) {
    if (length <= 0) {
        return 0;
    }
    const int64_t w = int64_t{rel} * AREA_STEP / length;
    return static_cast<int32_t>(w < 0 ? 0 : w > AREA_STEP ? AREA_STEP : w);
}

inline int32_t blend(int32_t a, int32_t c, int32_t w) {
    return ((AREA_STEP - w) * a + w * c) / AREA_STEP;
}

// --- One plane ----------------------------------------------------------------------------------

// What a plane reads of the band's geometry in the state: the line's areas, the first pixel's
// position in the first output byte and the run's pixels.
struct BandRun {
    AREA_STRUCT_tag area[5];
    int32_t start_bit;
    uint32_t run_pixels;
};

// What the band loop hands a plane routine.
struct PlaneArgs {
    COLOR_HT_STRUCT_tag* st;
    const AREA_STRUCT_tag* band; // five areas
    uint32_t start[2];           // first output word of line 0 and 1
    const SMB_STRUCT_tag (*smb)[kLevels]; // the plane's slot: three tables
    int32_t table;               // the line's table index
    int32_t position;            // first pixel position in the first output word (even)
    int32_t mask_index;          // before the first cell
    const uint32_t* cells;
    const uint32_t* edges;
    uint8_t* out[2];
    int32_t* err[2]; // one bit: err[0] = err_row_b; two bits: err_row_a (medium), err_row_b (small)
    // A plane run apart from its band's ordered step, after later bands have changed the state:
    // the band's geometry as its ordered step saw it, and the word the diffusion's pool starts
    // from, drawn there. Null: the state's, and a word drawn from its generator.
    const BandRun* run = nullptr;
    const uint32_t* seed = nullptr;

    const AREA_STRUCT_tag* lineAreas() const { return run != nullptr ? run->area : st->area; }
    int32_t startBit() const { return run != nullptr ? run->start_bit : st->start_bit; }
    uint32_t runPixels() const { return run != nullptr ? run->run_pixels : st->run_pixels; }
    uint32_t poolSeed() const {
        return seed != nullptr ? *seed : pd::get_mps_rand_int32(&st->rand);
    }
};

inline void storeLE(uint8_t* p, uint32_t w, int32_t bytes = 4) {
    for (int32_t t = 0; t < bytes; ++t) {
        p[t] = uint8_t(w >> (8 * t));
    }
}

// The two line words of a plane and where they go.
template <int Bits>
struct LineWords {
    uint32_t w[2];
    int32_t d;
    uint32_t q = 0;
    uint8_t* out[2];
    explicit LineWords(const PlaneArgs& a)
        : w{a.start[0], a.start[1]}, d(a.position), out{a.out[0], a.out[1]} {}
    // The codes (Bits wide) of the cell's four pixels, p0 in the lowest field.
    HL_KERNEL_INLINE void put(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3) {
        constexpr const auto& shift = genB::kern::pixel_shift<Bits>;
        w[0] |= c0 << shift[d] | c1 << shift[d + 1];
        w[1] |= c2 << shift[d] | c3 << shift[d + 1];
    }
    // The same with the cell's two pixel pairs, each as one field of 2 x Bits bits with the
    // left pixel's code higher.
    HL_KERNEL_INLINE void putPairs(uint32_t line0, uint32_t line1) {
        const int32_t at = genB::kern::pixel_shift<Bits>[d + 1];
        w[0] |= line0 << at;
        w[1] |= line1 << at;
    }
    HL_KERNEL_INLINE void advance() {
        d += 2;
        if (d == kPixelsPerWord<Bits>) {
            // Line 1 first: with one line both pointers are line 0's, whose dots must win.
            genB::kern::storeWordLE(out[1] + q, w[1]);
            genB::kern::storeWordLE(out[0] + q, w[0]);
            q += 4;
            d = 0;
            w[0] = w[1] = 0;
        }
    }
    // The run's last word: the pixel after an odd end cleared, the partial word stored; when
    // the word holding the run's last pair was stored already, the pixel after it cleared in
    // the stored bytes (only when a word was stored, so nothing before the line is touched).
    void finish(const PlaneArgs& a) {
        constexpr int32_t ppw = kPixelsPerWord<Bits>;
        const int32_t e = int32_t((int64_t{a.startBit()} + a.runPixels()) % ppw);
        const int32_t nb = (e + kPixelsPerByte<Bits> - 1) / kPixelsPerByte<Bits>;
        if ((e & 1) != 0) {
            // Every bit of pixel e: the one dot bit, or the two of a big dot.
            const uint32_t pixel = Bits == 1 ? kDots<1>.s[e] : kDots<2>.b[e];
            w[0] &= ~pixel;
            w[1] &= ~pixel;
        }
        if (d != 0) {
            storeLE(out[1] + q, w[1], nb);
            storeLE(out[0] + q, w[0], nb);
        } else if (e == ppw - 1 && q > 0) {
            constexpr uint8_t keep = Bits == 1 ? 0xFE : 0xFC;
            out[0][q - 1] &= keep;
            out[1][q - 1] &= keep;
        }
    }
};

// The levels of a cell: four equal ones for a uniform cell (edge bit clear), and for an edge cell
// whose four levels agree (`same`: its thresholds are looked up once).
struct CellLevels {
    int32_t v[4];
    bool zero; // a uniform cell of level 0
    bool same;
};
HL_KERNEL_INLINE inline CellLevels cellLevels(uint32_t word, bool edge) {
    if (!edge) {
        const int32_t v = int32_t(word & 0xFF);
        return {{v, v, v, v}, word == 0, true};
    }
    return {{int32_t(word >> 24), int32_t((word >> 16) & 0xFF), int32_t((word >> 8) & 0xFF),
             int32_t(word & 0xFF)},
            false,
            (word >> 24) * 0x01010101u == word};
}

// The thresholds of a cell's four pixels in the area's tables (blended in a transition): the
// fields a routine reads (S small, M medium, B big), each pixel's in its own lane.
struct CellAmounts {
    int32_t s[4], m[4], b[4];
};
template <bool S, bool M, bool B, bool Constant>
HL_KERNEL_INLINE inline void pixelAmounts(CellAmounts& out, int32_t p, const SMB_STRUCT_tag* a,
                                          const SMB_STRUCT_tag* z, int32_t w) {
    if constexpr (Constant) {
        if constexpr (S) {
            out.s[p] = a->s;
        }
        if constexpr (M) {
            out.m[p] = a->m;
        }
        if constexpr (B) {
            out.b[p] = a->b;
        }
    } else {
        if constexpr (S) {
            out.s[p] = blend(a->s, z->s, w);
        }
        if constexpr (M) {
            out.m[p] = blend(a->m, z->m, w);
        }
        if constexpr (B) {
            out.b[p] = blend(a->b, z->b, w);
        }
    }
}
template <bool S, bool M, bool B, bool Constant>
HL_KERNEL_INLINE inline CellAmounts cellAmounts(const CellLevels& c, const SMB_STRUCT_tag* ta,
                                                const SMB_STRUCT_tag* tc, int32_t w) {
    CellAmounts out;
    if (c.same) {
        pixelAmounts<S, M, B, Constant>(out, 0, ta + c.v[0], tc + c.v[0], w);
        for (int32_t p = 1; p < 4; ++p) {
            if constexpr (S) {
                out.s[p] = out.s[0];
            }
            if constexpr (M) {
                out.m[p] = out.m[0];
            }
            if constexpr (B) {
                out.b[p] = out.b[0];
            }
        }
    } else {
        for (int32_t p = 0; p < 4; ++p) {
            pixelAmounts<S, M, B, Constant>(out, p, ta + c.v[p], tc + c.v[p], w);
        }
    }
    return out;
}

// The walk over a plane's band: areas 0 to 4, each with its start-side and end-side tables
// (border 0/0, start transition 0/n, normal n/n, end transition n/0, end border 0/0), a cell
// every two columns; `visit.template operator()<Constant>(x, levels, ta, tc, w)` for each, with
// Constant whether the area takes one table (w the blend weight otherwise). An area of one table
// first offers its cells to `runs(x, cell, count, ta)` (its first column and cell, its cells and
// its table), which answers how many of them from the first on it took; visit has the rest.
template <class Visit, class Runs>
HL_KERNEL_INLINE inline void walkAreas(const PlaneArgs& a, Visit&& visit, Runs&& runs) {
    static constexpr bool kStartN[5] = {false, false, true, true, false};
    static constexpr bool kEndN[5] = {false, true, true, false, false};
    const uint32_t* const cells = a.cells;
    const uint32_t* const edges = a.edges;
    const AREA_STRUCT_tag* const line = a.lineAreas();
    int32_t cell = 0;
    for (int32_t k = 0; k < 5; ++k) {
        const SMB_STRUCT_tag* ta = a.smb[kStartN[k] ? a.table : 0];
        const SMB_STRUCT_tag* tc = a.smb[kEndN[k] ? a.table : 0];
        const AREA_STRUCT_tag& ba = a.band[k];
        const int32_t end = ba.end;
        if (ba.constant != 0) {
            int32_t x = ba.start;
            if (x < end) {
                const int32_t taken = runs(x, cell, (end - x + 1) / 2, ta);
                x += 2 * taken;
                cell += taken;
            }
            for (; x < end; x += 2, ++cell) {
                const bool edge = ((edges[cell >> 5] >> (cell & 31)) & 1) != 0;
                visit.template operator()<true>(x, cellLevels(cells[cell], edge), ta, tc, 0);
            }
        } else {
            int32_t rel = ba.start - line[k].start;
            for (int32_t x = ba.start; x < end; x += 2, rel += 2, ++cell) {
                const bool edge = ((edges[cell >> 5] >> (cell & 31)) & 1) != 0;
                const int32_t w = blendWeight(rel, ba.length);
                visit.template operator()<false>(x, cellLevels(cells[cell], edge), ta, tc, w);
            }
        }
    }
}
template <class Visit>
HL_KERNEL_INLINE inline void walkAreas(const PlaneArgs& a, Visit&& visit) {
    walkAreas(a, visit, [](int32_t, int32_t, int32_t, const SMB_STRUCT_tag*)
                            HL_KERNEL_INLINE { return int32_t{0}; });
}

// The mask cells of a 2x2 block in pixel order p0, p1, p2, p3 (stored p0, p2, p1, p3).
HL_KERNEL_INLINE inline void maskCells(const int16_t* m, int32_t* c) {
    c[0] = m[0];
    c[1] = m[2];
    c[2] = m[1];
    c[3] = m[3];
}

// A cell's four mask values as 32-bit lanes in the mask's order (p0, p2, p1, p3), one load.
using genB::kern::CellLanes;
HL_KERNEL_INLINE inline CellLanes maskLanes(const int16_t* m) {
    genB::kern::MaskLanes v;
    std::memcpy(&v, m, sizeof v);
    return __builtin_convertvector(v, CellLanes);
}
// Per-pixel fields of a cell's thresholds in the mask's lane order (p0, p2, p1, p3).
HL_KERNEL_INLINE inline CellLanes maskOrder(const int32_t* f) {
    return CellLanes{f[0], f[2], f[1], f[3]};
}

// The dot code of a pixel by its mask cell: two-level a dot below `b`; four-level big below `b`,
// else medium below `m`, else small below `s` (strict).
template <int Bits>
HL_KERNEL_INLINE inline uint32_t ditherCode(int32_t cell, int32_t s, int32_t m, int32_t b) {
    if constexpr (Bits == 1) {
        return uint32_t(cell < b);
    } else {
        // The largest size whose rate exceeds the cell, without a branch on the (random) mask
        // value; equal to big, else medium, else small, whatever the rates' order.
        const uint32_t big = uint32_t(cell < b) * 3u;
        const uint32_t medium = uint32_t(cell < m) * 2u;
        const uint32_t small = uint32_t(cell < s);
        const uint32_t bm = big > medium ? big : medium;
        return bm > small ? bm : small;
    }
}
template <int Bits>
HL_KERNEL_INLINE inline uint32_t ditherCode(int32_t cell, const SMB_STRUCT_tag& t) {
    return ditherCode<Bits>(cell, t.s, t.m, t.b);
}

// The shared block dither reads this state's tables as its own: the two records are one layout.
static_assert(sizeof(SMB_STRUCT_tag) == sizeof(genB::SMB_STRUCT_tag) &&
              offsetof(SMB_STRUCT_tag, s) == offsetof(genB::SMB_STRUCT_tag, s) &&
              offsetof(SMB_STRUCT_tag, m) == offsetof(genB::SMB_STRUCT_tag, m) &&
              offsetof(SMB_STRUCT_tag, b) == offsetof(genB::SMB_STRUCT_tag, b));

// Ordered dither of one plane (algorithm 1). In an area of one table the cells go eight at a
// time through the shared block dither (engine-b/kernels/DitherBlock.h: the same dots, a smooth
// cell's level its word's low byte as here), the rest, and every cell where the processor lacks
// the block dither's vectors, one by one; every cell one by one without Blocks (as the blocks'
// tests compare).
template <int Bits, bool Blocks = true>
void ink_halftone(const PlaneArgs& a) {
    const int16_t* mask = a.st->dither_mask;
    const int32_t wrap = a.st->dither_prop.width * a.st->dither_prop.height - 1;
    int32_t idx = a.mask_index;
    LineWords<Bits> out(a);
    bool blocks = Blocks;
    const auto runs = [&](int32_t, int32_t cell, int32_t count, const SMB_STRUCT_tag* ta) {
        const int32_t n = count / genB::kern::kDitherBlockCells;
        if (!blocks || n == 0) {
            return int32_t{0};
        }
        genB::kern::DitherWalk walk{a.cells + cell, a.edges + (cell >> 5), cell & 31, idx,
                                    out.d,          int32_t(out.q),        out.w[0], out.w[1]};
        blocks = genB::kern::ditherBlocks<Bits, genB::kern::kSingleByteRates>(
            walk, n, mask, wrap, reinterpret_cast<const genB::SMB_STRUCT_tag*>(ta), out.out);
        if (!blocks) {
            return int32_t{0};
        }
        idx = walk.offset;
        out.d = walk.pos;
        out.q = uint32_t(walk.at);
        out.w[0] = walk.w0;
        out.w[1] = walk.w1;
        return n * genB::kern::kDitherBlockCells;
    };
    walkAreas(a, [&]<bool Constant>(int32_t, const CellLevels& c, const SMB_STRUCT_tag* ta,
                                    const SMB_STRUCT_tag* tc, int32_t w) HL_KERNEL_INLINE {
        idx = (idx + 4) & wrap;
        if (!c.zero) {
            // The four pixels' codes side by side (ditherCode of each, the same codes).
            const CellAmounts t = cellAmounts<Bits == 2, Bits == 2, true, Constant>(c, ta, tc, w);
            const CellLanes codes = genB::kern::ditherCodes<Bits>(
                maskLanes(mask + idx), maskOrder(t.b), maskOrder(t.m), maskOrder(t.s));
            out.putPairs(uint32_t(codes[0] << Bits | codes[2]),
                         uint32_t(codes[1] << Bits | codes[3]));
        }
        out.advance();
    }, runs);
    out.finish(a);
}

using genB::kern::EdCell;
using genB::kern::EdLayer;

// The pool of a diffusion call: one word of the state's generator, then the inline generator,
// slice for slice the shared MpsPool's. Its 16-bit words run empty every few slices, at places
// the random bits decide: the refill is taken without a branch (both generator steps made, the
// empty word's chosen by a mask), so that no turn waits on a mispredicted refill.
template <class Rules>
struct Pool {
    uint32_t seed;
    uint32_t r = 0;
    explicit Pool(uint32_t start) : seed(start) {}
    HL_KERNEL_INLINE void next(bool small) {
        r >>= genB::THRESH_ADD_RAND_BIT - 1;
        const uint32_t empty = 0u - uint32_t(r == 0);
        const uint32_t drawn = seed * (small ? 9u : 17u) - 1u;
        seed = (drawn & empty) | (seed & ~empty);
        r |= (drawn >> 16) & empty;
    }
    HL_KERNEL_INLINE void refill(bool small) {
        seed = seed * (small ? 9u : 17u) - 1u;
        r = seed >> 16;
    }
};
static_assert(genB::THRESH_ADD_RAND_BIT - 1 > 0 && genB::THRESH_ADD_RAND_BIT - 1 < 16);

// The error diffusion of one plane with one bit per dot: `ink_halftone_edMS` (Hybrid false, the
// diffusion amount `b`), or `ink_halftone_ed_dt` (Hybrid true: the dither places the share `m`
// first, the diffusion distributes `s` counting the dither's dots).
template <class Rules, bool Hybrid>
void diffuse1(const PlaneArgs& a) {
    COLOR_HT_STRUCT_tag* st = a.st;
    const int32_t* thr = st->ed_thresh;
    const int16_t* mask = st->dither_mask;
    const int32_t wrap = st->dither_prop.width * st->dither_prop.height - 1;
    int32_t idx = a.mask_index;
    Pool<Rules> pool(a.poolSeed());
    EdLayer L{a.err[0]};
    L.countdown = Rules::kCountdown;
    LineWords<1> out(a);
    int32_t last = -1; // no cell: the rows keep what the line pair above left
    walkAreas(a, [&]<bool Constant>(int32_t x, const CellLevels& c, const SMB_STRUCT_tag* ta,
                                    const SMB_STRUCT_tag* tc, int32_t w) HL_KERNEL_INLINE {
        last = x;
        if constexpr (Hybrid) {
            idx = (idx + 4) & wrap;
        }
        EdCell cell{x};
        if (c.zero) {
            const int32_t none[4] = {0, 0, 0, 0};
            genB::kern::layerStep<Rules, 2>(L, cell, none, 0, thr, 0, false);
            out.advance();
            return;
        }
        const CellAmounts t = cellAmounts<Hybrid, Hybrid, !Hybrid, Constant>(c, ta, tc, w);
        const int32_t* amt = Hybrid ? t.s : t.b;
        if constexpr (Hybrid) {
            int32_t m[4];
            maskCells(mask + idx, m);
            for (int32_t p = 0; p < 4; ++p) {
                cell.on |= uint32_t(m[p] < t.m[p]) << p;
            }
        }
        pool.next(false);
        genB::kern::layerStep<Rules, 2>(L, cell, amt, amt[0] + amt[1] + amt[2] + amt[3], thr,
                                        pool.r, Hybrid);
        const uint32_t dots = cell.on | cell.placed;
        out.put(dots & 1, (dots >> 1) & 1, (dots >> 2) & 1, (dots >> 3) & 1);
        out.advance();
    });
    out.finish(a);
    if (last >= 0) {
        L.E[last] = L.W;
        L.E[last + 1] = L.R;
    }
}

// The densest bands of a rule family in which both layers of a cell can take their turns side
// by side in vector lanes (genB::kern::denseLanesMasked) on cells of differing table entries:
// every summed amount from `kFrom` on but a full cell's takes `kBand`, but those from `kMidFrom`
// to `kMidTo`, which take `kMid`, a band of the same terms with other history masks (as the
// family's layer step chooses them). Families without such bands have none.
template <class Rules>
struct DenseLaneBands {
    static constexpr bool kHas = false;
};
// Dot mode 1x1, both rule sets: above 3392 (its rule step's last band and the middle one).
template <int Inks>
struct DenseLaneBands<genB::kern::EdRules<EdFamily::Mode1x1, 2, Inks>> {
    static constexpr bool kHas = true;
    static constexpr int32_t kFrom = 3393, kMidFrom = 6529, kMidTo = 10240;
    static constexpr const genB::kern::DenseBand& kBand = genB::kern::kA_B3;
    static constexpr const genB::kern::DenseBand& kMid = genB::kern::kA_B3Mid;
};
// Dot mode 2x1, every two-bit form of the shared phase engine (the multi-plane family changes
// nothing in the densest bands): its dense bands (EdRules2x1::withDense).
template <class Rules>
    requires std::is_base_of_v<genB::kern::EdRules2x1<2, 8>, Rules> ||
             std::is_base_of_v<genB::kern::EdRules2x1<2, 4>, Rules>
struct DenseLaneBands<Rules> {
    static constexpr bool kHas = true;
    static constexpr int32_t kFrom = Rules::kDenseFrom, kMidFrom = 6529, kMidTo = 11520;
    static constexpr const genB::kern::DenseBand& kBand = genB::kern::kC_D3;
    static constexpr const genB::kern::DenseBand& kMid = genB::kern::kC_D3Mid;
};

// Whether both layers of a plain entry's cells fall in the lane bands.
template <class Lanes>
HL_KERNEL_INLINE inline bool laneEntry(const SMB_STRUCT_tag& e) {
    const auto dense = [](int32_t G) HL_KERNEL_INLINE {
        return G >= Lanes::kFrom && G != genB::kern::kFull;
    };
    return dense(4 * e.m) && dense(4 * e.s);
}

// A run of plain cells of several table entries (`entries`, one a cell) whose layers all fall in
// the lane bands, walked from `run` as the cell steps walk it: the medium layer's turn on each
// cell after the first goes side by side with the small layer's turn on the cell before it (the
// medium turn needs only the cell's big dots, the small turn the cell's medium ones), each lane
// with its cell's amount, threshold and band's history masks; the pool's slices are drawn in the
// order of the turns they belong to, and the first cell's medium turn and the last cell's small
// turn go alone.
template <class Rules, class Pool>
HL_KERNEL_INLINE inline void denseEntriesWalk(genB::kern::WalkRun& run,
                                              const SMB_STRUCT_tag* const* entries,
                                              EdLayer& medium_layer, EdLayer& small_layer,
                                              Pool& pool_state, const int16_t* mask,
                                              const int32_t* thr) {
    using Lanes = DenseLaneBands<Rules>;
    using genB::kern::LaneBits;
    using genB::kern::LaneInts;
    constexpr const genB::kern::DenseBand& kBand = Lanes::kBand;
    constexpr const genB::kern::DenseBand& kMid = Lanes::kMid;
    static_assert(genB::kern::laneBands(kBand, kMid) && genB::kern::laneBands(kMid, kBand) &&
                  genB::kern::laneBands(kBand, kBand) && genB::kern::laneBands(kMid, kMid));
    struct Cell {
        int16_t big;
        int32_t am, as;   // the layers' amounts on every pixel
        int32_t tm, ts;   // their thresholds
        uint32_t mm, ms;  // their bands: 1 the middle one
    };
    const auto cellAt = [entries, thr](int32_t i) HL_KERNEL_INLINE {
        const SMB_STRUCT_tag& e = *entries[i];
        const int32_t gm = 4 * e.m, gs = 4 * e.s;
        const auto mid = [](int32_t G) HL_KERNEL_INLINE {
            return uint32_t(G >= Lanes::kMidFrom && G <= Lanes::kMidTo);
        };
        return Cell{int16_t(e.b), e.m, e.s, thr[gm >> 6], thr[gs >> 6], mid(gm), mid(gs)};
    };
    // The lanes' history masks by the medium lane's band and the small lane's.
    static constexpr LaneBits kMasks[4][4] = {
        {{kBand.mask[0], kBand.mask[0], 0, 0}, {kBand.mask[1], kBand.mask[1], 0, 0},
         {kBand.mask[2], kBand.mask[2], 0, 0}, {kBand.mask[3], kBand.mask[3], 0, 0}},
        {{kBand.mask[0], kMid.mask[0], 0, 0}, {kBand.mask[1], kMid.mask[1], 0, 0},
         {kBand.mask[2], kMid.mask[2], 0, 0}, {kBand.mask[3], kMid.mask[3], 0, 0}},
        {{kMid.mask[0], kBand.mask[0], 0, 0}, {kMid.mask[1], kBand.mask[1], 0, 0},
         {kMid.mask[2], kBand.mask[2], 0, 0}, {kMid.mask[3], kBand.mask[3], 0, 0}},
        {{kMid.mask[0], kMid.mask[0], 0, 0}, {kMid.mask[1], kMid.mask[1], 0, 0},
         {kMid.mask[2], kMid.mask[2], 0, 0}, {kMid.mask[3], kMid.mask[3], 0, 0}}};
    const auto alone = [](EdLayer& L, EdCell& cell, int32_t amount, int32_t t, uint32_t mid,
                          uint32_t r, bool small) HL_KERNEL_INLINE {
        const int32_t a[4] = {amount, amount, amount, amount};
        if (mid != 0) {
            genB::kern::denseStep<2, kMid>(L, cell, a, t, r, small);
        } else {
            genB::kern::denseStep<2, kBand>(L, cell, a, t, r, small);
        }
    };
    EdLayer medium = medium_layer;
    EdLayer small = small_layer;
    Pool pool = pool_state;
    int32_t x = run.x, offset = run.offset;
    const int32_t wrap = run.wrap, n = run.n;
    genB::kern::RunWords words(run);
    // The first cell's medium turn.
    Cell c = cellAt(0);
    offset = (offset + 4) & wrap;
    uint32_t bigs = genB::kern::plainBigDots(mask + offset, c.big);
    EdCell first{x};
    first.on = bigs;
    pool.next(false);
    alone(medium, first, c.am, c.tm, c.mm, pool.r, false);
    uint32_t hi = bigs | first.placed; // the cell's code bit 1: medium or big
    if (n > 1) {
        genB::kern::LaneLayers L{};
        L.set(0, medium);
        L.set(1, small);
        int32_t* const em = medium.E;
        int32_t* const es = small.E;
        for (int32_t i = 1; i < n; ++i) {
            const Cell next = cellAt(i);
            const int32_t xs = x; // the small layer's cell, the medium layer's is the next
            x += 2;
            pool.next(true);
            const uint32_t rs = pool.r;
            offset = (offset + 4) & wrap;
            const uint32_t next_bigs = genB::kern::plainBigDots(mask + offset, next.big);
            pool.next(false);
            const LaneBits r = {pool.r, rs, 0, 0};
            const LaneBits on = {next_bigs, hi, 0, 0};
            const LaneInts amount = {next.am, c.as, 0, 0};
            const LaneInts base = {next.tm, c.ts, 0, 0};
            const LaneBits* const masks = kMasks[next.mm << 1 | c.ms];
            const auto step = [&](LaneInts at0, LaneInts at1, LaneInts& behind0,
                                  LaneInts& behind1) HL_KERNEL_INLINE {
                return genB::kern::denseLanesMasked<kBand>(L, masks, amount, base, r, on, at0,
                                                           at1, behind0, behind1);
            };
            const LaneBits placed = genB::kern::laneRowsStep(em, x, es, xs, step);
            words.put(genB::kern::kCellNibbles[hi << 4 | (bigs | placed[1])]);
            bigs = next_bigs;
            hi = bigs | placed[0];
            c = next;
        }
        L.get(0, medium);
        L.get(1, small);
    }
    // The last cell's small turn.
    pool.next(true);
    EdCell last{x};
    last.on = hi;
    alone(small, last, c.as, c.ts, c.ms, pool.r, true);
    words.put(genB::kern::kCellNibbles[hi << 4 | (bigs | last.placed)]);
    medium.countdown = small.countdown = Rules::kCountdown;
    medium_layer = medium;
    small_layer = small;
    pool_state = pool;
    run.offset = offset;
    words.handBack(run);
}

// denseEntriesWalk as a function of its own, in the processor's base instruction set and, where
// the processor has them (genB::kern::hasVector256), in its 256-bit vector one.
template <class Rules, class Pool>
[[gnu::noinline]] void denseEntriesRun(genB::kern::WalkRun& run,
                                       const SMB_STRUCT_tag* const* entries, EdLayer& medium,
                                       EdLayer& small, Pool& pool, const int16_t* mask,
                                       const int32_t* thr) {
    denseEntriesWalk<Rules>(run, entries, medium, small, pool, mask, thr);
}
#if defined(HL_ED_DENSE_VECTOR256)
template <class Rules, class Pool>
[[gnu::noinline]] __attribute__((target("avx2"))) void
denseEntriesRun256(genB::kern::WalkRun& run, const SMB_STRUCT_tag* const* entries,
                   EdLayer& medium, EdLayer& small, Pool& pool, const int16_t* mask,
                   const int32_t* thr) {
    denseEntriesWalk<Rules>(run, entries, medium, small, pool, mask, thr);
}
#endif

// The shared run walk over plain cells of several table entries (`entries`, one a cell, the
// first at run.x), each layer's turn on a cell that of its entry's amount on every pixel; in a
// function of its own so that the walk keeps its locals in registers. With `Lanes`, stretches of
// at least two cells whose layers all fall in the family's lane bands go through
// denseEntriesRun, the cells between them through the run walk (without, every cell, as the
// tests of the lanes compare).
template <class Rules, bool Lanes = true>
[[gnu::noinline]] void plainCellsRun(genB::kern::WalkRun& run,
                                     const SMB_STRUCT_tag* const* entries, EdLayer& medium,
                                     EdLayer& small, Pool<Rules>& pool, const int16_t* mask,
                                     const int32_t* thr) {
    const int32_t x0 = run.x;
    const auto turn = [entries, x0, thr](EdLayer& L, EdCell& cell, uint32_t r,
                                         bool small_layer) HL_KERNEL_INLINE {
        const SMB_STRUCT_tag& e = *entries[(cell.x - x0) >> 1];
        const int32_t v = small_layer ? e.s : e.m;
        const int32_t amt[4] = {v, v, v, v};
        genB::kern::layerStep<Rules, 2>(L, cell, amt, v + v + v + v, thr, r, small_layer);
    };
    int32_t no_limit = INT32_MAX;
    // Cells `from` to `to` (not included) through the run walk.
    const auto walk = [&](int32_t from, int32_t to) HL_KERNEL_INLINE {
        run.x = x0 + 2 * from;
        run.n = to - from;
        const SMB_STRUCT_tag* const* const at = entries + from;
        genB::kern::twoLayerWalk<false>(
            run, [at](int32_t i) HL_KERNEL_INLINE { return int16_t(at[i]->b); }, medium, small,
            pool, mask, nullptr, no_limit, turn);
    };
    if constexpr (Lanes && DenseLaneBands<Rules>::kHas) {
        constexpr int32_t kMinLanes = 2;
        const int32_t n = run.n;
        const auto lane = [entries](int32_t i) HL_KERNEL_INLINE {
            return laneEntry<DenseLaneBands<Rules>>(*entries[i]);
        };
        [[maybe_unused]] const bool vector256 = genB::kern::hasVector256();
        int32_t i = 0; // the cells before it are walked
        int32_t k = 0; // the next cell to look at
        while (k < n) {
            if (!lane(k)) {
                ++k;
                continue;
            }
            int32_t j = k + 1;
            while (j < n && lane(j)) {
                ++j;
            }
            if (j - k < kMinLanes) {
                k = j;
                continue;
            }
            if (i < k) {
                walk(i, k);
            }
            run.x = x0 + 2 * k;
            run.n = j - k;
#if defined(HL_ED_DENSE_VECTOR256)
            if (vector256) {
                denseEntriesRun256<Rules>(run, entries + k, medium, small, pool, mask, thr);
            } else
#endif
            {
                denseEntriesRun<Rules>(run, entries + k, medium, small, pool, mask, thr);
            }
            i = k = j;
        }
        if (i < n) {
            walk(i, n);
        }
        run.x = x0;
        run.n = n;
    } else {
        walk(0, run.n);
    }
}

// A run of cells whose medium and small layers both have nothing to place (one entry of small
// and medium rates 0 on every pixel): each layer's turns are those of an empty run, the pool
// skips the run's slices, and the output words take the big dots by the mask, as code bits 1 and
// 0 both.
template <class Rules, class Pool>
[[gnu::noinline]] void blankRun(genB::kern::WalkRun& run, int16_t big, EdLayer& medium,
                                EdLayer& small, Pool& pool, const int16_t* mask) {
    const int32_t n = run.n, wrap = run.wrap;
    genB::kern::skipSlices<true>(pool, 2 * n);
    genB::kern::emptyRun<Rules>(medium, run.x, n);
    genB::kern::emptyRun<Rules>(small, run.x, n);
    genB::kern::RunWords words(run);
    int32_t offset = run.offset;
    for (int32_t i = 0; i < n; ++i) {
        offset = (offset + 4) & wrap;
        const uint32_t bigs = genB::kern::plainBigDots(mask + offset, big);
        words.put(genB::kern::kCellNibbles[bigs << 4 | bigs]);
    }
    run.offset = offset;
    words.handBack(run);
}

// A run of cells of one table entry `e` (a plain entry: one rate a dot size on every pixel),
// walked from `run` on `pool` as each cell's two layer steps walk it. Each layer's amount is the
// same for the whole run, so what the layer step decides by the amount is decided here once:
// a run of full cells goes to the shared full run, a run with nothing for either layer to place
// to blankRun, a layer with nothing to place takes an empty run's turns before the walk, and a
// layer in the densest bands takes its band's step directly. Without `Settled` every cell takes
// both layer steps (as the tests of the settled runs compare).
template <class Rules, bool Settled, class Pool>
HL_KERNEL_INLINE inline void equalCellsRun(genB::kern::WalkRun& run, const SMB_STRUCT_tag& e,
                                           EdLayer& medium, EdLayer& small, Pool& pool,
                                           const int16_t* mask, const int32_t* thr) {
    using genB::kern::kFull;
    genB::kern::CellRates rates{};
    rates.b[0] = e.b;
    const int32_t am = e.m, as = e.s;
    const int32_t gm = 4 * am, gs = 4 * as;
    int32_t no_limit = INT32_MAX;
    const auto each = [&](const auto& turn) HL_KERNEL_INLINE {
        genB::kern::twoLayerRun<false>(run, rates, medium, small, pool, mask, nullptr, no_limit,
                                       turn);
    };
    const auto mediumStep = [am, gm, thr](EdLayer& L, EdCell& cell, uint32_t r) HL_KERNEL_INLINE {
        const int32_t a[4] = {am, am, am, am};
        genB::kern::layerStep<Rules, 2>(L, cell, a, gm, thr, r, false);
    };
    const auto smallStep = [as, gs, thr](EdLayer& L, EdCell& cell, uint32_t r) HL_KERNEL_INLINE {
        const int32_t a[4] = {as, as, as, as};
        genB::kern::layerStep<Rules, 2>(L, cell, a, gs, thr, r, true);
    };
    // Both layers' turns from the medium one's and the small one's.
    const auto turns = [](auto medium_turn, auto small_turn) HL_KERNEL_INLINE {
        return [medium_turn, small_turn](EdLayer& L, EdCell& cell, uint32_t r,
                                         bool is_small) HL_KERNEL_INLINE {
            if (is_small) {
                small_turn(L, cell, r);
            } else {
                medium_turn(L, cell, r);
            }
        };
    };
    if constexpr (!Settled) {
        each(turns(mediumStep, smallStep));
        return;
    }
    if (gm == kFull && gs == kFull) {
        genB::kern::fullRun<Rules, false>(run, int16_t(e.b), medium, small, pool, mask, nullptr,
                                          no_limit);
        return;
    }
    if (gm == 0 && gs == 0) {
        blankRun<Rules>(run, int16_t(e.b), medium, small, pool, mask);
        return;
    }
    // f(medium's turn): a medium layer with nothing to place keeps its own error row and reads
    // no slice, so its turns are an empty run's, taken over the whole run first.
    const auto withMedium = [&](auto&& f) HL_KERNEL_INLINE {
        if (gm == 0) {
            genB::kern::emptyRun<Rules>(medium, run.x, run.n);
            f([](EdLayer&, EdCell&, uint32_t) HL_KERNEL_INLINE {});
        } else {
            f(mediumStep);
        }
    };
    if constexpr (requires { Rules::kDenseFrom; }) {
        const auto dense = [](int32_t G) { return G >= Rules::kDenseFrom && G != kFull; };
        // A layer in the densest bands: its band's step, as the layer step takes it.
        const auto denseTurn = [thr]<const genB::kern::DenseBand& band, bool Small>(
                                   int32_t amount, int32_t G) HL_KERNEL_INLINE {
            return [amount, t = thr[G >> 6]](EdLayer& L, EdCell& cell,
                                             uint32_t r) HL_KERNEL_INLINE {
                L.countdown = Rules::kCountdown;
                const int32_t a[4] = {amount, amount, amount, amount};
                genB::kern::denseStep<2, band>(L, cell, a, t, r, Small);
            };
        };
        if (dense(gs)) {
            Rules::withDense(gs, [&]<const genB::kern::DenseBand& bs>() HL_KERNEL_INLINE {
                const auto small_turn = denseTurn.template operator()<bs, true>(as, gs);
                if (dense(gm)) {
                    Rules::withDense(gm, [&]<const genB::kern::DenseBand& bm>() HL_KERNEL_INLINE {
                        // Both layers in bands the shared lanes walk: the medium layer's turn
                        // on each cell beside the small layer's on the cell before it.
                        if constexpr (genB::kern::laneBands(bm, bs)) {
                            const int32_t tm = thr[gm >> 6], ts = thr[gs >> 6];
#if defined(HL_ED_DENSE_VECTOR256)
                            if (genB::kern::hasVector256()) {
                                genB::kern::denseLayersRun256<Rules, false, bm, bs>(
                                    run, int16_t(e.b), am, as, tm, ts, medium, small, pool, mask,
                                    nullptr, no_limit);
                                return;
                            }
#endif
                            genB::kern::denseLayersRun<Rules, false, bm, bs>(
                                run, int16_t(e.b), am, as, tm, ts, medium, small, pool, mask,
                                nullptr, no_limit);
                            return;
                        }
                        each(turns(denseTurn.template operator()<bm, false>(am, gm), small_turn));
                    });
                } else {
                    withMedium([&](auto medium_turn)
                                   HL_KERNEL_INLINE { each(turns(medium_turn, small_turn)); });
                }
            });
            return;
        }
    }
    withMedium([&](auto medium_turn) HL_KERNEL_INLINE { each(turns(medium_turn, smallStep)); });
}

// The error diffusion of one plane with two bits per dot: big dots by the dither mask, then the
// medium layer, then the small layer, which counts the larger dots. Without SameWordRuns every
// cell of an area of one table takes the visit (as the tests of the stretches of one word
// compare); without SettledRuns every run of one table entry takes both layer steps on each cell
// (equalCellsRun); without DenseLanes the runs of several entries take no lanes (plainCellsRun).
template <class Rules, bool SameWordRuns = true, bool SettledRuns = true, bool DenseLanes = true>
void diffuse2(const PlaneArgs& a) {
    COLOR_HT_STRUCT_tag* st = a.st;
    const int32_t* thr = st->ed_thresh;
    const int16_t* mask = st->dither_mask;
    const int32_t wrap = st->dither_prop.width * st->dither_prop.height - 1;
    int32_t idx = a.mask_index;
    Pool<Rules> pool(a.poolSeed());
    EdLayer medium{a.err[0]};
    EdLayer small{a.err[1]};
    medium.countdown = small.countdown = Rules::kCountdown;
    LineWords<2> out(a);
    int32_t last = -1; // no cell: the rows keep what the line pair above left
    // One cell of amounts t: big dots by the mask, the medium layer, the small layer.
    auto cellStep = [&](int32_t x, const CellAmounts& t) HL_KERNEL_INLINE {
        idx = (idx + 4) & wrap;
        // Big dots: the four compares side by side, pixel p's result in bit p.
        const CellLanes below = maskLanes(mask + idx) < maskOrder(t.b);
        const uint32_t bigs = uint32_t(below[0] & 1) | uint32_t(below[2] & 2) |
                              uint32_t(below[1] & 4) | uint32_t(below[3] & 8);
        const int32_t* am = t.m;
        const int32_t* as = t.s;
        EdCell cell{x};
        cell.on = bigs;
        pool.next(false);
        genB::kern::layerStep<Rules, 2>(medium, cell, am, am[0] + am[1] + am[2] + am[3], thr,
                                        pool.r, false);
        const uint32_t hi = bigs | cell.placed;
        cell.on = hi;
        cell.placed = 0;
        pool.next(true);
        genB::kern::layerStep<Rules, 2>(small, cell, as, as[0] + as[1] + as[2] + as[3], thr,
                                        pool.r, true);
        const uint32_t lo = bigs | cell.placed;
        auto code = [&](int32_t p) { return ((hi >> p) & 1) << 1 | ((lo >> p) & 1); };
        out.put(code(0), code(1), code(2), code(3));
        out.advance();
    };
    // Plain cells (one table entry on every pixel in a plain area, its big-dot rate within the
    // mask's 16 bits) wait here and go through the shared run walk in one piece when another
    // cell comes, the buffer fills or the walk ends: the same steps in the same order, with the
    // layers, the pool and the words held in the run walk's locals instead of this walk's
    // crowded registers. A run of one entry holds its amounts constant; a run of several
    // entries (a separated page's flat cells, moved between grid points by the noise) reads
    // each cell's. A lone cell takes the cell step.
    constexpr int32_t kRunMax = 256;
    constexpr int32_t kEqualStretch = 4;
    const SMB_STRUCT_tag* run_entries[kRunMax];
    int32_t run_x = 0, run_n = 0;
    bool run_mixed = false;
    auto flush = [&]() HL_KERNEL_INLINE {
        if (run_n == 0) {
            return;
        }
        const SMB_STRUCT_tag e = *run_entries[0];
        if (run_n == 1) {
            run_n = 0;
            cellStep(run_x, CellAmounts{{e.s, e.s, e.s, e.s}, {e.m, e.m, e.m, e.m},
                                        {e.b, e.b, e.b, e.b}});
            return;
        }
        genB::kern::WalkRun run{run_x,    run_n,    idx, wrap, out.d, int32_t(out.q),
                                out.w[0], out.w[1], {out.out[0], out.out[1]}};
        if (run_mixed) {
            plainCellsRun<Rules, DenseLanes>(run, run_entries, medium, small, pool, mask, thr);
        } else {
            // A run of one entry walks the same slices on the shared pool, whose refill test
            // costs fewer instructions where the run's one band leaves the walk few others.
            genB::kern::MpsPool<Rules> shared(pool.seed);
            shared.r = pool.r;
            equalCellsRun<Rules, SettledRuns>(run, e, medium, small, shared, mask, thr);
            pool.seed = shared.seed;
            pool.r = shared.r;
        }
        idx = run.offset;
        out.d = run.pos;
        out.q = uint32_t(run.at);
        out.w[0] = run.w0;
        out.w[1] = run.w1;
        run_n = 0;
    };
    // The run walk compares the big-dot rate in the mask's 16 bits.
    const auto plainEntry = [](const SMB_STRUCT_tag* entry) HL_KERNEL_INLINE {
        return entry->b >= INT16_MIN && entry->b <= INT16_MAX;
    };
    // A new entry after a stretch of one entry starts a run of its own, so that the stretch
    // keeps its constant amounts.
    const auto joins = [&](const SMB_STRUCT_tag* entry) HL_KERNEL_INLINE {
        return run_mixed || entry == run_entries[0] || run_n < kEqualStretch;
    };
    // A run of one entry keeps only its first entry: the cells that join it in stretches of one
    // word are not written down until another entry joins.
    const auto join = [&](const SMB_STRUCT_tag* entry) HL_KERNEL_INLINE {
        if (!run_mixed && entry != run_entries[0]) {
            std::fill(run_entries + 1, run_entries + run_n, run_entries[0]);
            run_mixed = true;
        }
        run_entries[run_n++] = entry;
    };
    const auto visit = [&]<bool Constant>(int32_t x, const CellLevels& c, const SMB_STRUCT_tag* ta,
                                          const SMB_STRUCT_tag* tc, int32_t w) HL_KERNEL_INLINE {
        last = x;
        if constexpr (Constant) {
            if (c.same && !c.zero) {
                const SMB_STRUCT_tag* entry = ta + c.v[0];
                const bool plain = plainEntry(entry);
                if (plain && run_n > 0 && run_n < kRunMax && x == run_x + 2 * run_n &&
                    joins(entry)) {
                    join(entry);
                    return;
                }
                flush();
                if (plain) {
                    run_entries[0] = entry;
                    run_x = x;
                    run_n = 1;
                    run_mixed = false;
                    return;
                }
            }
        }
        flush();
        if (c.zero) {
            idx = (idx + 4) & wrap;
            const int32_t none[4] = {0, 0, 0, 0};
            EdCell cell{x};
            genB::kern::layerStep<Rules, 2>(medium, cell, none, 0, thr, 0, false);
            genB::kern::layerStep<Rules, 2>(small, cell, none, 0, thr, 0, true);
            out.advance();
            return;
        }
        cellStep(x, cellAmounts<true, true, true, Constant>(c, ta, tc, w));
    };
    // An area of one table: a cell that joined the run (or opened it) makes the cells after it
    // of the same word and edge bit join it as well, while the run has room, without their
    // levels taken apart again; the others, and the cell that finds the run full, take the visit.
    const uint32_t* const cells = a.cells;
    const uint32_t* const edges = a.edges;
    const auto runs = [&](int32_t x0, int32_t cell0, int32_t count,
                          const SMB_STRUCT_tag* ta) HL_KERNEL_INLINE {
        const auto edgeBit = [edges](int32_t i) HL_KERNEL_INLINE {
            return (edges[i >> 5] >> (i & 31)) & 1;
        };
        for (int32_t i = 0; i < count;) {
            const int32_t at = cell0 + i;
            const int32_t x = x0 + 2 * i;
            const uint32_t word = cells[at];
            const uint32_t edge = edgeBit(at);
            visit.template operator()<true>(x, cellLevels(word, edge != 0), ta, ta, 0);
            ++i;
            if (run_n == 0 || x != run_x + 2 * (run_n - 1)) {
                continue; // the cell did not join a run
            }
            const SMB_STRUCT_tag* entry = run_entries[run_n - 1];
            int32_t same = 0;
            const int32_t room = std::min(count - i, kRunMax - run_n);
            if (room > 0) {
                // Up to the next cell of another edge bit, then of another word, four at a time.
                const int32_t limit =
                    genB::kern::edgeBitRun(edges, at, room + 1, edge != 0 ? ~0u : 0u) - 1;
                const uint32_t* const next = cells + at + 1;
                while (same + 4 <= limit &&
                       ((next[same] ^ word) | (next[same + 1] ^ word) | (next[same + 2] ^ word) |
                        (next[same + 3] ^ word)) == 0) {
                    same += 4;
                }
                while (same < limit && next[same] == word) {
                    ++same;
                }
            }
            if (same > 0) {
                if (run_mixed) {
                    std::fill_n(run_entries + run_n, same, entry);
                }
                run_n += same;
                i += same;
                last = x0 + 2 * (i - 1);
            }
            // Then the uniform cells after them that the visit would add to the run (of a level
            // other than 0, a plain entry that joins), without its tests of the cell's kind.
            for (; i < count && run_n < kRunMax; ++i) {
                const uint32_t next = cells[cell0 + i];
                if (next == 0 || edgeBit(cell0 + i) != 0) {
                    break;
                }
                const SMB_STRUCT_tag* e = ta + (next & 0xFF);
                if (!plainEntry(e) || !joins(e)) {
                    break;
                }
                join(e);
                last = x0 + 2 * i;
            }
        }
        return count;
    };
    if constexpr (SameWordRuns) {
        walkAreas(a, visit, runs);
    } else {
        walkAreas(a, visit);
    }
    flush();
    out.finish(a);
    if (last >= 0) {
        medium.E[last] = medium.W;
        medium.E[last + 1] = medium.R;
        small.E[last] = small.W;
        small.E[last + 1] = small.R;
    }
}

// The dot-mode-1x1 forms by rule set.
template <EdRuleSet Set, bool Hybrid>
void ink_halftone_ed1(const PlaneArgs& a) {
    diffuse1<EdRulesOf<Set>, Hybrid>(a);
}
template <EdRuleSet Set>
void ink_halftone_ed2(const PlaneArgs& a) {
    diffuse2<EdRulesOf<Set>>(a);
}

// --- Separation -------------------------------------------------------------------------------

// Where plane j's level lies in a packed LUT point (word, shift).
template <int Inks>
struct PointBytes;
template <>
struct PointBytes<4> {
    static constexpr int32_t words = 1;
    static constexpr int32_t word[4] = {0, 0, 0, 0};
    static constexpr int32_t shift[4] = {24, 16, 8, 0};
};
template <>
struct PointBytes<8> {
    static constexpr int32_t words = 2;
    static constexpr int32_t word[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    static constexpr int32_t shift[8] = {24, 8, 24, 16, 16, 0, 8, 0};
};
template <>
struct PointBytes<10> {
    static constexpr int32_t words = 3;
    static constexpr int32_t word[10] = {0, 0, 1, 1, 0, 0, 1, 1, 2, 2};
    static constexpr int32_t shift[10] = {24, 8, 24, 16, 16, 0, 8, 0, 24, 8};
};

template <int Inks>
HL_KERNEL_INLINE inline int32_t pointByte(const uint32_t* point, int32_t j) {
    return int32_t((point[PointBytes<Inks>::word[j]] >> PointBytes<Inks>::shift[j]) & 0xFF);
}

// The packed point of grid coordinates (r, g, b).
template <int Inks>
HL_KERNEL_INLINE inline const uint32_t* lutPoint(const uint32_t* lut, int32_t r, int32_t g,
                                                 int32_t b) {
    const int32_t index = (r << (2 * LUT_BIT)) + (g << LUT_BIT) + b;
    return lut + size_t(index) * PointBytes<Inks>::words;
}

// The input pixels and the separation's tests on them are the shared kernel frame's
// (engine-b/kernels/KernelParts.h): the reading of a pixel, the darker of two pixels, the edge
// test of a cell's four pixels and the smoothing chain's test, with the same limits.
using genB::kern::Px;
using genB::kern::readPx;

// f.template operator()<J>() for every plane J of a module of `Inks` planes, unrolled at
// compile time, so that each plane's word and shift in a point are constants.
template <int Inks, class F>
HL_KERNEL_INLINE inline void forEachPlane(F&& f) {
    [&]<int... J>(std::integer_sequence<int, J...>) HL_KERNEL_INLINE {
        (f.template operator()<J>(), ...);
    }(std::make_integer_sequence<int, Inks>{});
}

// A packed LUT point's words, read once: the cell words stored after it could otherwise be the
// LUT's (both are 32-bit words), and each plane's byte would be read from memory again.
template <int Inks>
struct PointWords {
    uint32_t w[PointBytes<Inks>::words];
    template <int J>
    HL_KERNEL_INLINE int32_t byte() const {
        return int32_t((w[PointBytes<Inks>::word[J]] >> PointBytes<Inks>::shift[J]) & 0xFF);
    }
};
template <int Inks>
HL_KERNEL_INLINE inline PointWords<Inks> pointWords(const uint32_t* point) {
    PointWords<Inks> p;
    std::memcpy(p.w, point, sizeof p.w);
    return p;
}

// (a + b + up) >> 1 in each of the four byte lanes of a and b, `up` 0 or 1: the mean of two
// points' levels (or of a point's and the cell before it) for every plane at once, with no carry
// between the lanes.
HL_KERNEL_INLINE inline uint32_t byteMeans(uint32_t a, uint32_t b, uint32_t up) {
    const uint32_t half = ((a ^ b) & 0xFEFEFEFEu) >> 1;
    const uint32_t down = (a & b) + half; // rounded down
    const uint32_t raised = (a | b) - half; // rounded up
    const uint32_t pick = 0u - up;
    return (raised & pick) | (down & ~pick);
}

// The levels of pixel `p` on the grid with `noise`, from the LUT its selector chooses.
template <int Inks>
HL_KERNEL_INLINE inline const uint32_t* pixelPoint(const int32_t* ltg, const uint32_t* const* luts,
                                                   const Px& p, int32_t noise) {
    return lutPoint<Inks>(luts[p.sel == kSelectFirstLut ? 0 : 1], (noise + ltg[p.r]) >> 8,
                          (noise + ltg[p.g]) >> 8, (noise + ltg[p.b]) >> 8);
}
template <int Inks>
inline const uint32_t* pixelPoint(const COLOR_HT_STRUCT_tag* st, const Px& p, int32_t noise) {
    const uint32_t* const luts[2] = {st->lut_3d[0], st->lut_3d[1]};
    return pixelPoint<Inks>(st->level_to_grid, luts, p, noise);
}

// Where planes `From` to `From` + 7 (at most) of a module of `Inks` planes lie in a packed point,
// as the shared block stores read them (genB::kern::storePlaneLevels, eight planes a call).
template <int Inks, int From>
inline constexpr genB::kern::PlaneLayout kPointLayout = [] {
    genB::kern::PlaneLayout l{std::min(Inks - From, 8), {}, {}};
    for (int32_t j = 0; j < l.planes; ++j) {
        l.word[j] = PointBytes<Inks>::word[From + j];
        l.shift[j] = PointBytes<Inks>::shift[From + j];
    }
    return l;
}();

// `rgb2_cmyk` (PreTwice false) and `rgb2_cmyk_pre_twice` (true): the band's RGB input from
// column x0 to the run's end into one ink-cell word per plane and cell and one edge bit per
// cell. `in` are the four input pointers (RGB lines 0, 1, selector lines 0, 1), moved past what
// is read; `q` the first position in the input-step row. 0, or 768 for a two-column cell in
// state -1 under MinusOne::Refuse (the cells before it stored, no partial edge word).
//
// A uniform cell takes one point of its pixels' mean (with pre-twice the mean of two points,
// half the noise range apart), smoothed with the cell before it while the chain of near
// uniform cells goes on; an edge cell packs the four pixels' own points.
//
// Without pre-twice, whole edge words of two-column cells (32 cells short of the run's end) go
// as blocks (with `Blocks`; without, every cell one by one, as the tests compare): their
// pixels gathered and their edge tests, means, grid points, noise and smoothing tests worked
// out side by side by the shared block steps (engine-b/kernels/CellBlock.h), only the points'
// smoothing chain cell by cell, and the plane bytes stored 32 cells at a time.
template <int Inks, MinusOne Minus, bool PreTwice, bool Blocks = true>
int32_t rgb2_cmyk(COLOR_HT_STRUCT_tag* st, int32_t q, int32_t x0, const uint8_t** in) {
    const int32_t end = int32_t(st->run_x + st->run_pixels);
    int32_t step[9];
    get_input_step(st->h_conversion, step);
    uint32_t rnd = init_rand_num(&st->rand);
    const int32_t s = st->h_conversion;
    int32_t saved = int32_t((rnd >> (RAND_BIT - PRE_NOISE_BIT)) & ~1u);
    // What the walk reads of the state, in locals: the cell words it stores are 32-bit words,
    // which the compiler must otherwise take for possible fields of the state.
    const int32_t* const ltg = st->level_to_grid;
    const uint32_t* const luts[2] = {st->lut_3d[0], st->lut_3d[1]};
    uint32_t* lines[Inks];
    std::copy_n(st->ink_line, Inks, lines);
    uint32_t* edges = st->edge_flags;
    const uint8_t* rgb[2] = {in[0], in[1]};
    const uint8_t* sel[2] = {in[2], in[3]};
    const auto handBack = [&]() {
        in[0] = rgb[0];
        in[1] = rgb[1];
        in[2] = sel[0];
        in[3] = sel[1];
    };
    bool prev_uniform = false;
    Px prev{};
    PointWords<Inks> prev_levels{}; // the levels the last uniform cell stored, as its point
    uint32_t edge_word = 0;
    int32_t edge_bits = 0;
    int32_t n = 0;
    const Px white0{255, 255, 255, 0};
    const auto advance = [&](int32_t pixels) {
        rgb[0] += SRC_ADR_INC * pixels;
        rgb[1] += SRC_ADR_INC * pixels;
        sel[0] += pixels;
        sel[1] += pixels;
    };
    int32_t x = x0;
    if constexpr (Blocks && !PreTwice) {
        using genB::kern::CellBlock;
        using genB::kern::Fetch;
        constexpr int32_t kCells = CellBlock::kCells;
        constexpr int32_t kWords = PointBytes<Inks>::words;
        const auto blocks = [&]<Fetch F>() HL_KERNEL_INLINE {
            constexpr bool kTwo = F == Fetch::Replicate;
            constexpr int32_t kUR = kTwo ? 0 : 1, kLR = kTwo ? 2 : 3;
            constexpr genB::kern::NoiseJump kJump = genB::kern::noiseJump(kCells);
            const genB::kern::BlockPlan plan = genB::kern::blockPlan<kTwo>(step, q);
            genB::kern::InputRows rows{{rgb[0], rgb[1]}, {sel[0], sel[1]}};
            CellBlock blk;
            // The packed points of the block's uniform cells (an edge cell's slot keeps what it
            // held: its plane words are stored over).
            alignas(32) uint32_t packed[kWords][kCells] = {};
            for (; x + 2 * kCells <= end; x += 2 * kCells, n += kCells) {
                if constexpr (F == Fetch::OneToOne) {
                    // Two pixels a cell in a row: the shared fill's vector form where it has one.
                    genB::kern::putPx(blk, 0, 0, prev);
                    genB::kern::fillCellBlock(blk, rows.rgb, rows.sel, false);
                    genB::kern::advanceRows(rows, 2 * kCells);
                } else {
                    genB::kern::gatherBlock<F>(blk, plan, rows, step, q, prev);
                }
                genB::kern::computeCellBlock(blk, ltg, rnd, prev_uniform, kTwo);
                *edges++ = blk.edge;
                PointWords<Inks> level = prev_levels; // the chain, in registers
                for (uint32_t m = ~blk.edge; m != 0; m &= m - 1) {
                    const int32_t i = std::countr_zero(m);
                    const PointWords<Inks> point = pointWords<Inks>(
                        luts[(blk.second >> i) & 1] + size_t(blk.node[i]) * kWords);
                    for (int32_t w = 0; w < kWords; ++w) {
                        level.w[w] = genB::kern::smoothedBytes(level.w[w], point.w[w], blk.up[i],
                                                               blk.keep[i]);
                        packed[w][i] = level.w[w];
                    }
                }
                prev_levels = level;
                genB::kern::storePlaneLevels(packed, kPointLayout<Inks, 0>, lines, n);
                if constexpr (Inks > 8) {
                    genB::kern::storePlaneLevels(packed, kPointLayout<Inks, 8>, lines + 8, n);
                }
                for (uint32_t m = blk.edge; m != 0; m &= m - 1) {
                    const int32_t i = std::countr_zero(m);
                    const int32_t noise = blk.noise[i];
                    const auto at = [&](int32_t p) HL_KERNEL_INLINE {
                        return pointWords<Inks>(
                            pixelPoint<Inks>(ltg, luts, genB::kern::blockPx(blk, p, i + 1), noise));
                    };
                    const PointWords<Inks> p0 = at(0), p1 = at(kUR), p2 = at(2), p3 = at(kLR);
                    forEachPlane<Inks>([&]<int J>() HL_KERNEL_INLINE {
                        lines[J][n + i] = uint32_t(p0.template byte<J>()) << 24 |
                                          uint32_t(p1.template byte<J>()) << 16 |
                                          uint32_t(p2.template byte<J>()) << 8 |
                                          uint32_t(p3.template byte<J>());
                    });
                }
                prev_uniform = ((blk.edge >> (kCells - 1)) & 1) == 0;
                prev = genB::kern::blockPx(blk, 0, kCells);
                rnd = kJump.mul * rnd + kJump.add;
            }
            rgb[0] = rows.rgb[0];
            rgb[1] = rows.rgb[1];
            sel[0] = rows.sel[0];
            sel[1] = rows.sel[1];
        };
        if (s == -1) {
            if constexpr (Minus == MinusOne::Reduce) {
                blocks.template operator()<Fetch::Pair>();
            }
        } else if (s == 0) {
            blocks.template operator()<Fetch::OneToOne>();
        } else {
            blocks.template operator()<Fetch::Replicate>();
        }
    }
    for (; x < end; x += 2, ++n) {
        int32_t noise = 0;
        if constexpr (PreTwice) {
            if ((x & 2) == 0) {
                saved = int32_t((rnd >> (RAND_BIT - PRE_NOISE_BIT)) & ~1u);
                noise = saved;
            } else {
                noise = saved <= 127 ? saved + 128 : saved - 128;
            }
        } else {
            noise = int32_t((rnd >> (RAND_BIT - PRE_NOISE_BIT)) & ~1u);
        }
        const int32_t rbit = int32_t((rnd >> 1) & 1);
        Px p[4];
        const bool two = x + 1 < end;
        if (s == -1 && two) {
            if constexpr (Minus == MinusOne::Refuse) {
                handBack();
                return pd::kStatusBadResource;
            } else {
                p[0] = genB::kern::reducePair(rgb[0], sel[0]);
                p[1] = genB::kern::reducePair(rgb[0] + 2 * SRC_ADR_INC, sel[0] + 2);
                p[2] = genB::kern::reducePair(rgb[1], sel[1]);
                p[3] = genB::kern::reducePair(rgb[1] + 2 * SRC_ADR_INC, sel[1] + 2);
                advance(4);
            }
        } else if (s == -1 && Minus == MinusOne::Reduce) {
            p[0] = genB::kern::reducePair(rgb[0], sel[0]);
            p[2] = genB::kern::reducePair(rgb[1], sel[1]);
            p[1] = white0;
            p[1].sel = p[0].sel;
            p[3] = white0;
            p[3].sel = p[2].sel;
            advance(2);
        } else if (s == 0 && two) {
            p[0] = readPx(rgb[0], sel[0]);
            p[1] = readPx(rgb[0] + SRC_ADR_INC, sel[0] + 1);
            p[2] = readPx(rgb[1], sel[1]);
            p[3] = readPx(rgb[1] + SRC_ADR_INC, sel[1] + 1);
            advance(2);
        } else {
            // One pixel for both columns, the input moving on by the step row.
            p[1] = readPx(rgb[0], sel[0]);
            p[3] = readPx(rgb[1], sel[1]);
            p[0] = p[1];
            p[2] = p[3];
            if (step[q] != 0) {
                advance(1);
            }
            if (step[++q] < 0) {
                q = 0;
            }
        }
        if (!genB::kern::edgeCell(p[0], p[1], p[2], p[3])) {
            const bool smooth = genB::kern::chainGoesOn(prev_uniform, prev, p[0]);
            const int32_t ar = ltg[(p[0].r + p[1].r + p[2].r + p[3].r) >> 2];
            const int32_t ag = ltg[(p[0].g + p[1].g + p[2].g + p[3].g) >> 2];
            const int32_t ab = ltg[(p[0].b + p[1].b + p[2].b + p[3].b) >> 2];
            PointWords<Inks> levels;
            if constexpr (PreTwice) {
                // The mean of the points at noise h and h + 127 (rounded up by bit 5 of h); where
                // both are one point, that point's levels.
                const int32_t h = noise >> 1;
                const int32_t hq = h + (1 << (PRE_NOISE_BIT - 1)) - 1;
                const PointWords<Inks> pp =
                    pointWords<Inks>(lutPoint<Inks>(luts[0], (h + ar) >> 8, (h + ag) >> 8,
                                                    (h + ab) >> 8));
                const PointWords<Inks> pq =
                    pointWords<Inks>(lutPoint<Inks>(luts[0], (hq + ar) >> 8, (hq + ag) >> 8,
                                                    (hq + ab) >> 8));
                const uint32_t up = uint32_t(h >> 5) & 1;
                for (size_t i = 0; i < std::size(levels.w); ++i) {
                    levels.w[i] = byteMeans(pp.w[i], pq.w[i], up);
                }
            } else {
                levels = pointWords<Inks>(
                    lutPoint<Inks>(luts[p[0].sel == kSelectFirstLut ? 0 : 1], (noise + ar) >> 8,
                                   (noise + ag) >> 8, (noise + ab) >> 8));
            }
            if (smooth) {
                for (size_t i = 0; i < std::size(levels.w); ++i) {
                    levels.w[i] = byteMeans(levels.w[i], prev_levels.w[i], uint32_t(rbit));
                }
            }
            prev_levels = levels;
            forEachPlane<Inks>([&]<int J>() HL_KERNEL_INLINE {
                lines[J][n] = uint32_t(levels.template byte<J>());
            });
            prev = p[0];
            prev_uniform = true;
        } else {
            edge_word |= 1u << edge_bits;
            const PointWords<Inks> p0 = pointWords<Inks>(pixelPoint<Inks>(ltg, luts, p[0], noise));
            const PointWords<Inks> p1 = pointWords<Inks>(pixelPoint<Inks>(ltg, luts, p[1], noise));
            const PointWords<Inks> p2 = pointWords<Inks>(pixelPoint<Inks>(ltg, luts, p[2], noise));
            const PointWords<Inks> p3 = pointWords<Inks>(pixelPoint<Inks>(ltg, luts, p[3], noise));
            forEachPlane<Inks>([&]<int J>() HL_KERNEL_INLINE {
                lines[J][n] = uint32_t(p0.template byte<J>()) << 24 |
                              uint32_t(p1.template byte<J>()) << 16 |
                              uint32_t(p2.template byte<J>()) << 8 |
                              uint32_t(p3.template byte<J>());
            });
            prev_uniform = false;
        }
        rnd = rnd * 17u - 1u;
        if (++edge_bits == 32) {
            *edges++ = edge_word;
            edge_word = 0;
            edge_bits = 0;
        }
    }
    if (edge_bits != 0) {
        *edges = edge_word;
    }
    handBack();
    return pd::kStatusOk;
}

// --- Start cell -------------------------------------------------------------------------------

// `rgb2smb_2x2`: the start cell's thresholds for every plane of the module, from the first
// pixel of each line (both columns of a line take its levels) and the horizontal area of x.
template <int Inks, int Bits>
void rgb2smb_2x2(COLOR_HT_STRUCT_tag* st, const uint8_t* const* in, int32_t noise, int32_t x,
                 const AREA_STRUCT_tag* band, int32_t n) {
    CMYK2_STRUCT_tag levels[2][2]{};
    for (int32_t l = 0; l < 2; ++l) {
        const uint32_t* pt = pixelPoint<Inks>(st, readPx(in[l], in[2 + l]), noise);
        for (int32_t j = 0; j < Inks; ++j) {
            levels[l][0].level[j] = levels[l][1].level[j] = pointByte<Inks>(pt, j);
        }
    }
    const AREA_STRUCT_tag* line = st->area;
    int32_t a = 0, c = 0, w = 0;
    bool constant = true;
    if (x < band[0].end) {
        a = 0;
    } else if (x < band[1].end) {
        a = 0, c = n, constant = false;
        w = blendWeight(x - line[1].start, band[1].length);
    } else if (x < band[2].end) {
        a = n;
    } else if (x < band[3].end) {
        a = n, c = 0, constant = false;
        w = blendWeight(x - line[3].start, line[3].length);
    } else if (x < band[4].end) {
        a = 0;
    } else {
        return; // thresholds stay zero: no dot
    }
    for (int32_t j = 0; j < Inks; ++j) {
        const int32_t slot = HT_COLOR_ORDER[j];
        const SMB_STRUCT_tag* ta = st->smb[slot][a];
        const SMB_STRUCT_tag* tc = st->smb[slot][c];
        for (int32_t l = 0; l < 2; ++l) {
            for (int32_t col = 0; col < 2; ++col) {
                const int32_t v = levels[l][col].level[j];
                SMB_STRUCT_tag& t = st->smb_cell[slot][l][col];
                if (constant) {
                    t = ta[v];
                } else if constexpr (Bits == 1) {
                    t.b = blend(ta[v].b, tc[v].b, w);
                } else {
                    t = {blend(ta[v].s, tc[v].s, w), blend(ta[v].m, tc[v].m, w),
                         blend(ta[v].b, tc[v].b, w)};
                }
            }
        }
    }
}

// The start cell's dither for the planes `planes` (pixel positions c and c + 1 of both lines)
// into the start words, after every plane's index has moved on by one block.
template <int Bits>
void ink_halftone_2x2(const COLOR_HT_STRUCT_tag* st, int32_t wrap, int32_t c,
                      const int32_t* planes, int32_t count,
                      DITHER_MASK_OFFSEST_STRUCT_tag* offsets, RE_STRUCT0_tag* words) {
    set_offset(offsets, wrap);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t p = planes[i];
        const SMB_STRUCT_tag(&t)[2][2] = st->smb_cell[HT_COLOR_ORDER[p]];
        int32_t m[4];
        maskCells(st->dither_mask + offsets->offset[p], m);
        const uint32_t c00 = ditherCode<Bits>(m[0], t[0][0]);
        const uint32_t c01 = ditherCode<Bits>(m[1], t[0][1]);
        const uint32_t c10 = ditherCode<Bits>(m[2], t[1][0]);
        const uint32_t c11 = ditherCode<Bits>(m[3], t[1][1]);
        const auto& shift = genB::kern::pixel_shift<Bits>;
        words->word[2 * p] |= c00 << shift[c] | c01 << shift[c + 1];
        words->word[2 * p + 1] |= c10 << shift[c] | c11 << shift[c + 1];
    }
}

} // namespace hl::genA::kern
