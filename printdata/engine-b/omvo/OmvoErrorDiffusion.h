// The monochrome-photo error diffusion of one plane over one row pair: big dots by the dither
// matrix, then a medium-dot and a small-dot pass (two bits per dot) or one pass (one bit), each
// deciding 2x2 cells by the rules of its dot mode (OmvoCellRules.h). Templated over the bits
// per dot, the input form (gray cells or direct ink cells) and the generation's random source.
#pragma once

#include "engine-b/omvo/OmvoBandParts.h"
#include "engine-b/omvo/OmvoCellRules.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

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

enum class PassKind { kMedium, kSmall, kOne };

struct PassState {
    int32_t ct = 0, cb = 0, p0 = 0, p1 = 0, p2 = 0;
    int32_t countdown = 0;
    uint32_t history = 0;
};

// The cell's place in the two output words.
struct CellOut {
    uint32_t* w[2];
    int32_t pos;
    const OmvoPlaneOut* out;

    // Pixel q: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
    bool hasMedium(int q) const { return (*w[q >> 1] & out->m[pos + (q & 1)]) != 0; }
};

inline int32_t shareOf(const OmvoShare& s, const int32_t* v) {
    int32_t a = 0;
    for (uint8_t i = 0; i < s.count; ++i) {
        const OmvoTerm& t = s.term[i];
        const int32_t part = v[static_cast<int>(t.src)] >> t.shift;
        a += t.sign > 0 ? part : -part;
    }
    return a >> s.post;
}

// The rule's shares of the values `v` into the error row and the pass state; every share is
// taken from the values before the cell.
inline void spread(const OmvoSpread& d, const int32_t* v, PassState& p, int32_t* e, int32_t x) {
    int32_t em2 = p.p0, em1 = p.p1, np0 = p.p2, np1 = 0, np2 = 0, nct = 0, ncb = 0;
    for (uint8_t i = 0; i < d.count; ++i) {
        const OmvoTarget& t = d.target[i];
        const int32_t val = shareOf(t.share, v);
        switch (t.to) {
        case OmvoTo::kAddE: e[x + t.off] += val; break;
        case OmvoTo::kEm2: em2 += val; break;
        case OmvoTo::kEm1: em1 += val; break;
        case OmvoTo::kP0: np0 += val; break;
        case OmvoTo::kP1: np1 = val; break;
        case OmvoTo::kP2: np2 = val; break;
        case OmvoTo::kCt: nct = val; break;
        case OmvoTo::kCb: ncb = val; break;
        }
    }
    e[x - 2] = em2;
    e[x - 1] = em1;
    p.p0 = np0;
    p.p1 = np1;
    p.p2 = np2;
    p.ct = nct;
    p.cb = ncb;
}

inline void spreadValue(const OmvoSpread& d, int32_t value, PassState& p, int32_t* e, int32_t x) {
    int32_t v[kOmvoSources] = {value};
    spread(d, v, p, e, x);
}

template <PassKind K>
inline void place(CellOut& c, int q, bool over_medium) {
    const int32_t i = c.pos + (q & 1);
    uint32_t& w = *c.w[q >> 1];
    if constexpr (K == PassKind::kMedium) {
        w |= c.out->m[i];
    } else if constexpr (K == PassKind::kSmall) {
        if (over_medium || (w & c.out->m[i]) == 0) {
            w |= c.out->s[i];
        }
    } else {
        w |= c.out->s[i];
    }
}

template <PassKind K>
inline bool hasDot(const CellOut& c, int q) {
    if constexpr (K == PassKind::kOne) {
        return false;
    } else {
        return c.hasMedium(q);
    }
}

inline bool noiseHolds(const OmvoNoise& n, uint32_t history, uint32_t r) {
    const bool repeat = (history & n.mask) != 0;
    switch (n.kind) {
    case OmvoNoiseKind::kOrChance: return repeat || (r & 14) == 0;
    case OmvoNoiseKind::kAndChance: return repeat && (r & 6) != 0;
    case OmvoNoiseKind::kRepeat: return repeat;
    }
    return repeat;
}

// One pass over one cell with the levels `l` (cell order), at column x of error row `e`.
template <PassKind K, typename Draw>
inline void cellPass(const OmvoModeRules& rules, PassState& p, int32_t* e, int32_t x,
                     const int32_t* l, uint32_t& r, Draw& draw, const int32_t* thresh,
                     CellOut& c) {
    r >>= OMVO_THRESH_ADD_RAND_BIT - 1;
    if (r == 0) {
        r = draw();
    }
    const int32_t noise = OMVO_THRESH_ADD_BASE * 16 +
                          static_cast<int32_t>((uint32_t(OMVO_THRESH_ADD_RAND) >> 1) & r) * 32;
    const int32_t sum = l[0] + l[1] + l[2] + l[3];
    const int32_t t = thresh[std::clamp(sum >> 6, 0, 255)];
    const int32_t incoming = e[x] + e[x + 1] + p.ct + p.cb;
    if (sum == 0) {
        if (p.countdown == 0) {
            e[x - 2] = 0;
            e[x - 1] = 0;
            p.ct = p.p0 = p.p2 = 0;
        } else {
            --p.countdown;
            spreadValue(rules.spread, incoming, p, e, x);
        }
        return;
    }
    p.countdown = rules.countdown;
    if (sum == OMVO_FULL_CELL) {
        for (int q = 0; q < 4; ++q) {
            place<K>(c, q, rules.small_over_medium);
        }
        spreadValue(rules.spread, incoming, p, e, x);
        return;
    }
    const OmvoCellRule* rule = rules.cell.data();
    while (sum > rule->max_sum && rule + 1 < rules.cell.data() + rules.cells) {
        ++rule;
    }
    const bool any = hasDot<K>(c, 0) || hasDot<K>(c, 1) || hasDot<K>(c, 2) || hasDot<K>(c, 3);
    if (rule->kind == OmvoCellKind::kSingle) {
        const bool lift = any && (rule->lift_every_pass || K == PassKind::kSmall);
        const int32_t v = sum + incoming - (lift ? OMVO_DOT : 0);
        if (v <= t + 4 * static_cast<int32_t>(r & 15)) {
            spreadValue(rules.spread, v, p, e, x);
            return;
        }
        const int q = static_cast<int>(r & 3);
        place<K>(c, q, rules.small_over_medium);
        spreadValue(q == 0 ? rule->at0 : rule->other, v - OMVO_DOT, p, e, x);
        return;
    }
    const bool hybrid = rule->kind == OmvoCellKind::kHybrid;
    if (hybrid) {
        const int32_t v = sum + incoming - (any ? OMVO_DOT : 0);
        if (v <= t) {
            spreadValue(rules.spread, v, p, e, x);
            return;
        }
    }
    int32_t v[kOmvoSources] = {};
    uint32_t flags = 0;
    const auto decide = [&](int q, int32_t value) {
        if (!hybrid && hasDot<K>(c, q)) {
            value -= OMVO_DOT;
            flags |= 1u << q;
        } else {
            const int32_t limit = noiseHolds(rule->noise[q], p.history, r) ? t + noise : t;
            if (limit < value) {
                place<K>(c, q, false);
                value -= OMVO_DOT;
                flags |= 1u << q;
            }
        }
        v[1 + q] = value;
    };
    decide(0, l[0] + e[x] + p.ct);
    decide(1, l[1] + e[x + 1] + shareOf(rule->vtr, v));
    decide(2, l[2] + p.cb + shareOf(rule->vbl, v));
    const int32_t vbl = v[3];
    if (rule->g_swap && (flags & 4u) != 0 && (r & 2) != 0) {
        v[5] = v[6] = (vbl >> 2) + (vbl >> 3);
    } else {
        v[5] = vbl >> 1;
        v[6] = vbl >> 2;
    }
    decide(3, l[3] + shareOf(rule->vbr, v));
    p.history = (p.history << 4) | flags;
    spread(rule->at0, v, p, e, x);
}

inline void putBytes(uint8_t* at, uint32_t w, int32_t bytes) {
    for (int32_t j = 0; j < bytes; ++j) {
        at[j] = static_cast<uint8_t>(w >> (8 * j));
    }
}

struct Levels {
    int32_t s[4], m[4], b[4];
};

template <bool Direct, typename Set>
inline void entryLevels(const Set& set, const int32_t* level, int q, Levels& out) {
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(set[0])>, int32_t>) {
        out.s[q] = out.m[q] = out.b[q] = set[level[q]];
    } else {
        out.s[q] = set[level[q]].s;
        out.m[q] = set[level[q]].m;
        out.b[q] = set[level[q]].b;
    }
}

} // namespace omvo_ed

// Error diffusion of one plane: `sets` the colour's three table sets (smb256[c] or smb1bit[c] for
// gray cells, smb65535[c] for direct cells), set 0 at the borders and `table_sel` inside,
// blended across the transitions; `index` the plane's dither offset, `pos` the first cell's
// position in the output word, `w0`, `w1` the start words, `err_m` and `err_s` the error rows of
// the medium and the small pass (one bit: `err_s` alone). `rules` null: the walk places no dots
// and leaves zero error at the band's end. `draw` gives the next random word.
template <int Bits, bool Direct, typename Set, typename Draw>
void omvo_ink_halftone_edMS(const OMVO_HT_STRUCT_tag* ht, const OMVO_AREA_STRUCT_tag* areas,
                            uint32_t w0, uint32_t w1, const Set* sets, int32_t table_sel,
                            int32_t pos, int32_t index, const uint32_t* input,
                            const OmvoPlaneOut& out, int32_t* err_m, int32_t* err_s,
                            const OmvoModeRules* rules, Draw draw) {
    using namespace omvo_ed;
    uint32_t r = draw();
    PassState medium, small;
    if (rules != nullptr) {
        medium.countdown = small.countdown = rules->countdown;
    }
    const int32_t from[5] = {0, 0, table_sel, table_sel, 0};
    const int32_t to[5] = {0, table_sel, table_sel, 0, 0};
    const int32_t wrap = ht->dm.width * ht->dm.height - 1;
    const int16_t* mask = ht->dither_mask;
    int32_t c = 0;
    size_t o = 0;
    int32_t last_x = -1;
    for (int32_t k = 0; k < 5; ++k) {
        const OMVO_AREA_STRUCT_tag& a = areas[k];
        const Set& f = sets[from[k]];
        const Set& g = sets[to[k]];
        for (int32_t x = a.start; x < a.end; x += 2) {
            last_x = x;
            int32_t level[4];
            if constexpr (Direct) {
                const uint32_t r0 = input[2 * c], r1 = input[2 * c + 1];
                level[0] = omvo_direct_level(r0 >> 16);
                level[1] = omvo_direct_level(r0 & 0xFFFF);
                level[2] = omvo_direct_level(r1 >> 16);
                level[3] = omvo_direct_level(r1 & 0xFFFF);
            } else {
                const uint32_t word = input[c];
                level[0] = int32_t(word >> 24);
                level[1] = int32_t(word >> 16 & 0xFF);
                level[2] = int32_t(word >> 8 & 0xFF);
                level[3] = int32_t(word & 0xFF);
            }
            ++c;
            CellOut cell{{&w0, &w1}, pos, &out};
            if (rules != nullptr) {
                Levels lv{};
                for (int q = 0; q < 4; ++q) {
                    entryLevels<Direct>(f, level, q, lv);
                }
                if (a.kind == 0) {
                    Levels lg{};
                    for (int q = 0; q < 4; ++q) {
                        entryLevels<Direct>(g, level, q, lg);
                    }
                    const int32_t wt = omvo_transition_weight(x, ht->h_area[k].start, a.width);
                    for (int q = 0; q < 4; ++q) {
                        lv.s[q] = ((32 - wt) * lv.s[q] + wt * lg.s[q]) / 32;
                        lv.m[q] = ((32 - wt) * lv.m[q] + wt * lg.m[q]) / 32;
                        lv.b[q] = ((32 - wt) * lv.b[q] + wt * lg.b[q]) / 32;
                    }
                }
                if constexpr (Bits == 2) {
                    index = (index + 4) & wrap;
                    // Top-left at i, top-right at i + 2, bottom-left at i + 1, bottom-right at i + 3.
                    if (mask[index] < lv.b[0]) w0 |= out.b[pos];
                    if (mask[index + 2] < lv.b[1]) w0 |= out.b[pos + 1];
                    if (mask[index + 1] < lv.b[2]) w1 |= out.b[pos];
                    if (mask[index + 3] < lv.b[3]) w1 |= out.b[pos + 1];
                    cellPass<PassKind::kMedium>(*rules, medium, err_m, x, lv.m, r, draw,
                                                ht->thresh, cell);
                    cellPass<PassKind::kSmall>(*rules, small, err_s, x, lv.s, r, draw,
                                               ht->thresh, cell);
                } else {
                    cellPass<PassKind::kOne>(*rules, small, err_s, x, lv.b, r, draw, ht->thresh,
                                             cell);
                }
            }
            pos += 2;
            if (out.s[pos + 1] == 0) {
                putBytes(out.row[0] + o, w0, 4);
                putBytes(out.row[1] + o, w1, 4);
                o += 4;
                pos = 0;
                w0 = w1 = 0;
            }
        }
    }
    if (pos != 0) {
        const uint32_t n = ht->px_count + static_cast<uint32_t>(ht->out_shift);
        const int32_t bytes = Bits == 2 ? int32_t((n % 16 + 3) / 4) : int32_t((n % 32 + 7) / 8);
        putBytes(out.row[0] + o, w0, bytes);
        putBytes(out.row[1] + o, w1, bytes);
    }
    if (last_x >= 0) {
        if (Bits == 2) {
            err_m[last_x] = medium.p0;
            err_m[last_x + 1] = medium.p1;
        }
        err_s[last_x] = small.p0;
        err_s[last_x + 1] = small.p1;
    }
}

} // namespace hl::genB
