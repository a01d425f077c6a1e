// An independent statement of the two-bit sub-cell error diffusion of dot mode 4x1, written from
// its rules pair by pair: big dots by the mask, then the medium and the small phase, each with
// its own row, carries, pending values, history and blank countdown. Its light and dense kernels
// are held in the rules' own notation, as text ("4, -6" is (E >> 4) - (E >> 6), "(3, 5) >> 2"
// is ((E >> 3) + (E >> 5)) >> 2, "D00: 2; D01: 3, 4" adds (D00 >> 2) + (D01 >> 3) + (D01 >> 4),
// "-" adds nothing), and read by a small evaluator, so that nothing is shared with the kernel's
// rule arrays; the kernel tests compare those arrays with these tables too.
#pragma once

#include "gen-a/kernels/KernelPartsA.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace hl::genA::test {

// --- The notation -------------------------------------------------------------------------------

// A shift list applied to e: "4, -6", "5", or "(a, b) >> p".
inline int32_t ShiftList(std::string_view list, int32_t e) {
    const std::string s(list);
    const char* p = s.c_str();
    while (*p == ' ') {
        ++p;
    }
    if (*p == '(') {
        char* q = nullptr;
        const long a = std::strtol(p + 1, &q, 10);
        const long b = std::strtol(q + 1, &q, 10);   // past the comma
        const long post = std::strtol(q + 4, &q, 10); // past ") >>"
        return ((e >> a) + (e >> b)) >> post;
    }
    int32_t v = 0;
    while (*p != '\0') {
        char* q = nullptr;
        const long k = std::strtol(p, &q, 10);
        v += k >= 0 ? (e >> k) : -(e >> -k);
        p = *q == ',' ? q + 1 : q;
        while (*p == ' ') {
            ++p;
        }
    }
    return v;
}

// One table entry: "-", a shift list of d[0], or "Dlc: list; ..." over d[0..3] = D00, D01, D10,
// D11.
inline int32_t Entry(std::string_view entry, const int32_t* d) {
    if (entry == "-") {
        return 0;
    }
    int32_t v = 0;
    while (!entry.empty()) {
        const size_t end = entry.find(';');
        std::string_view part = entry.substr(0, end);
        entry = end == std::string_view::npos ? std::string_view{} : entry.substr(end + 1);
        while (!part.empty() && part.front() == ' ') {
            part.remove_prefix(1);
        }
        int32_t src = 0;
        if (!part.empty() && part.front() == 'D') {
            src = (part[1] - '0') * 2 + (part[2] - '0');
            part.remove_prefix(part.find(':') + 1);
        }
        v += ShiftList(part, d[src]);
    }
    return v;
}

// --- The tables -----------------------------------------------------------------------------------

// Targets: a row entry at x + offset (added to), or one of the named values.
enum Target : int32_t { kRowM2 = 100, kRowM1, kRightUpper, kRightLower, kPendFirst, kPendAhead,
                        kPendSecond, kI01, kI10, kI11 };

// Light kernels, columns L <= 64, 128, 192, 256, 320, 448, 640 (E = V - 4080).
inline constexpr int32_t kLightTarget[23] = {-17, -15, -13, -11, -9, -7, -5, -3, kRowM2, kRowM1,
                                             4, 6, 8, 10, 12, 14, 16, 18, kRightUpper,
                                             kRightLower, kPendFirst, kPendAhead, kPendSecond};
inline constexpr const char* kLight[23][7] = {
    {"5", "-", "-", "-", "-", "-", "-"},
    {"5", "5", "-", "-", "-", "-", "-"},
    {"5", "5", "5", "-", "-", "-", "-"},
    {"(3, 5) >> 2", "5, 6", "5, 6", "(4, 6) >> 1", "-", "-", "-"},
    {"(3, 5) >> 2", "5, 6", "5, 6", "4, -6", "4, -6", "-", "-"},
    {"5, 6", "5, 6", "5, 6", "4, -6", "4, -7", "5", "-"},
    {"5, 6", "5, 6", "5, 6", "4, -7", "4", "4, -6", "5"},
    {"5, 6", "5, 6", "5, 6", "4", "4, 7", "4", "4"},
    {"-", "-", "-", "-", "-", "-", "-"},
    {"4", "4", "4", "4", "4", "4, 6", "4, 5"},
    {"4", "4", "4, 6", "4, 5", "4, 5", "3, 6", "3, 5"},
    {"4", "4", "4, 6", "4, 6, 7", "4, 5", "3, -6", "3"},
    {"5, 6", "5, 6", "4", "4, 6", "4, 6", "4, 6", "4"},
    {"(3, 5) >> 2", "5, 6", "4", "4", "4", "-", "-"},
    {"(3, 5) >> 2", "5, 6", "5, 6", "4, -7", "-", "-", "-"},
    {"5", "5", "5", "-", "-", "-", "-"},
    {"5", "5", "-", "-", "-", "-", "-"},
    {"5", "-", "-", "-", "-", "-", "-"},
    {"4", "4", "4", "4", "3, -6", "3", "3, 6"},
    {"4, -6", "4", "4", "4", "4", "4, 6", "4, 6"},
    {"4", "4", "4", "4", "4, 6", "4, 5", "4, 6"},
    {"4", "4", "4", "4", "4", "4, 6", "4, 6"},
    {"4, -6", "4", "4", "4", "4", "4, 6", "4, 6"},
};

// Dense kernels, columns A (L <= 1472), B (<= 1792), C (<= 2880), D (<= 5440), E (<= 11520) and
// F (above). F's "P11 share" (in I11) and "row share" (in row x - 1) are the D10 terms of the
// last two rows of kDenseSplit.
inline constexpr int32_t kDenseTarget[12] = {kI01, kI10, kI11, kRowM2, kRowM1, 3, 4, kRightUpper,
                                             kRightLower, kPendFirst, kPendAhead, kPendSecond};
inline constexpr const char* kDense[12][6] = {
    {"D00: 2, 4, 5", "D00: 2, 4, 5", "D00: 2, 3, 5", "D00: 2, 4, 5", "D00: 2, 3", "D00: 1"},
    {"D00: 3; D01: 2", "D00: 4; D01: 3, 4", "D00: 4, 5; D01: 4", "D00: 3, 5; D01: 2, 3, 5",
     "D00: 2, 3; D01: 2", "D00: 2; D01: 2"},
    {"D00: 2, 3, 4, 5; D01: 2; D10: 3, 4", "D00: 1, 5; D01: 2, 4, 5; D10: 3, 4",
     "D00: 2, 3, 4; D01: 2, 3, 5; D10: 3", "D00: 2, 3, 4; D01: 2, 5; D10: 3, 4",
     "D00: 2; D01: 2; D10: 2, 5", "D00: 2; D01: 3"},
    {"D11: 4", "D11: 4", "D11: 4", "D10: 4; D11: 4", "-", "-"},
    {"D10: 3; D11: 4", "D10: 3; D11: 4", "D10: 3, 4; D11: 4", "D10: 2, 4; D11: 4", "D10: 2, -5",
     "-"},
    {"D00: 4; D01: 4; D10: 3, 4; D11: 4", "D00: 4; D01: 4; D10: 3, 4; D11: 4",
     "D00: 4; D01: 4; D10: 2; D11: 3", "D01: 4; D10: 3", "-", "-"},
    {"D01: 3; D11: 4", "D01: 3; D11: 4", "D01: 3, 5; D11: 4", "D01: 3", "-", "-"},
    {"D01: 3; D10: 3, 4; D11: 2", "D01: 4, 5; D10: 3, 4; D11: 2",
     "D01: 3, 5; D10: 3, 4; D11: 3, 4", "D01: 3; D11: 3, 4", "D01: 2; D11: 3", "D01: 2, 3; D11: 2"},
    {"D01: 3, 4; D10: 3; D11: 2", "D01: 3, 4; D10: 3; D11: 2", "D01: 3, 5; D10: 4, 5; D11: 2",
     "D00: 4; D10: 3; D11: 2", "D01: 2; D11: 2", "D01: 2; D11: 2"},
    {"D10: 3; D11: 3", "D10: 3; D11: 3", "D11: 4", "D10: 3; D11: 3", "D10: 2, 5; D11: 3",
     "D10: 3; D11: 2"},
    {"D10: 4", "D10: 4", "D10: 4", "D11: 3", "D11: 2", "D11: 3"},
    {"D11: 3", "D11: 3", "D10: 4, 5; D11: 3, 4", "D10: 4; D11: 3, 4", "D10: 2, -5; D11: 2",
     "D10: 3; D11: 3"},
};
// Dense F's random split of D10: {P11 share, row share} when P10 is dotted and bit 1 of r is
// set, and otherwise.
inline constexpr const char* kDenseSplit[2][2] = {{"D10: 2, 3", "D10: 2, 3"}, {"D10: 1", "D10: 2"}};

// History masks of P00, P01, P10, P11: dense A to D and F, and dense E.
inline constexpr uint32_t kDenseMasks[4] = {31, 63, 79, 207};
inline constexpr uint32_t kDenseMasksE[4] = {17, 34, 68, 136};

// --- The diffusion ----------------------------------------------------------------------------

struct Phase4x1 {
    int32_t* row;
    int32_t right_upper = 0, right_lower = 0, pend_first = 0, pend_second = 0, pend_ahead = 0;
    uint32_t dot_hist = 0;
    int32_t blank_left = 12;
};

inline uint32_t OracleRand(MPS_RAND_STRUCT_tag* s) {
    const uint32_t r = ((s->s1 << 3) | (s->s0 >> 29)) ^ ((s->s3 << 1) | (s->s2 >> 31));
    s->s3 = s->s2;
    s->s2 = s->s1;
    s->s1 = s->s0;
    s->s0 = r;
    return r;
}

// One plane of one band as `ink_halftone_edMS` of dot mode 4x1 states it, on the kernel's
// arguments. A call without pairs leaves the error rows alone, and the surplus-pixel fix of a
// stored word is made only when a word was stored.
inline void oracleEdMS4x1(const kern::PlaneArgs& a) {
    COLOR_HT_STRUCT_tag* st = a.st;
    static constexpr int32_t kShift[19] = {6,  4,  2,  0,  14, 12, 10, 8, 22, 20,
                                           18, 16, 30, 28, 26, 24, -1, -1, -1};
    uint32_t s_dot[19] = {}, m_dot[19] = {}, b_dot[19] = {};
    for (int32_t j = 0; j < 16; ++j) {
        s_dot[j] = 1u << kShift[j];
        m_dot[j] = 2u << kShift[j];
        b_dot[j] = 3u << kShift[j];
    }
    uint32_t rand_word = OracleRand(&st->rand);
    uint32_t rand_bits = 0;
    const int32_t last = st->dither_prop.width * st->dither_prop.height - 1;
    uint32_t word[2] = {a.start[0], a.start[1]};
    int32_t pos = a.position, mask_pos = a.mask_index, out_off = 0, k = 0, last_x = -1;
    Phase4x1 phase[2] = {{a.err[0]}, {a.err[1]}}; // medium, small
    const int32_t n = a.table;
    const int32_t tableA[5] = {0, n, n, 0, 0}, tableB[5] = {0, 0, n, n, 0};
    // Pixel p's word and position in it; its mask entry is m + kMaskAt[p].
    static constexpr int32_t kMaskAt[4] = {0, 2, 1, 3};
    auto at = [&](int32_t p) { return pos + (p & 1); };
    auto held = [&](int32_t p) { return (word[p >> 1] & m_dot[at(p)]) != 0; };

    auto spread = [&](Phase4x1& f, int32_t x, int32_t V) {
        const int32_t av = V >> 3, bv = V >> 4;
        int32_t* row = f.row;
        row[x - 4] += av + bv;
        row[x - 2] = f.pend_first + av + bv;
        row[x - 1] = f.pend_second;
        row[x + 4] += av + bv;
        f.pend_first = f.pend_ahead + av;
        f.pend_ahead = av;
        f.pend_second = 0;
        f.right_upper = av + bv;
        f.right_lower = 0;
    };
    auto zeroLevel = [&](Phase4x1& f, int32_t x) {
        if (f.blank_left == 0) {
            f.row[x - 2] = 0;
            f.row[x - 1] = 0;
            f.pend_first = f.pend_ahead = f.right_upper = 0;
        } else {
            --f.blank_left;
            spread(f, x, f.row[x] + f.row[x + 1] + f.right_upper + f.right_lower);
        }
    };
    // Writes value v to target t of a pair at x (row entries added to, named values set).
    auto put = [](Phase4x1& f, int32_t x, int32_t t, int32_t v, const Phase4x1& old) {
        switch (t) {
        case kRowM2: f.row[x - 2] = old.pend_first + v; break;
        case kRowM1: f.row[x - 1] = old.pend_second + v; break;
        case kRightUpper: f.right_upper = v; break;
        case kRightLower: f.right_lower = v; break;
        case kPendFirst: f.pend_first = old.pend_ahead + v; break;
        case kPendAhead: f.pend_ahead = v; break;
        case kPendSecond: f.pend_second = v; break;
        default: f.row[x + t] += v; break;
        }
    };

    auto runPhase = [&](Phase4x1& f, int32_t x, const int32_t* th, bool small, uint32_t r) {
        const uint32_t* code = small ? s_dot : m_dot;
        const int32_t L = th[0] + th[1] + th[2] + th[3];
        int32_t* row = f.row;
        if (L == 0) {
            zeroLevel(f, x);
            return;
        }
        f.blank_left = 12;
        const int32_t ta = 12 * 16 + int32_t(r & 31) * 32;
        if (L <= 640) {
            int32_t V = L + row[x] + row[x + 1] + f.right_upper + f.right_lower;
            if (small && (held(0) || held(1) || held(2) || held(3))) {
                V -= 4080;
            }
            if (V <= st->ed_thresh[L >> 6] + 4 * int32_t(r & 15)) {
                spread(f, x, V);
                return;
            }
            const int32_t p = int32_t(r & 3);
            word[p >> 1] |= code[at(p)];
            const int32_t col = L <= 64    ? 0
                                : L <= 128 ? 1
                                : L <= 192 ? 2
                                : L <= 256 ? 3
                                : L <= 320 ? 4
                                : L <= 448 ? 5
                                           : 6;
            const int32_t d[4] = {V - 4080, 0, 0, 0};
            const Phase4x1 old = f;
            for (int32_t i = 0; i < 23; ++i) {
                put(f, x, kLightTarget[i], Entry(kLight[i][col], d), old);
            }
            return;
        }
        if (L == 16320) {
            for (int32_t p = 0; p < 4; ++p) {
                word[p >> 1] |= code[at(p)];
            }
            spread(f, x, row[x] + row[x + 1] + f.right_upper + f.right_lower);
            return;
        }
        const int32_t col = L <= 1472    ? 0
                            : L <= 1792  ? 1
                            : L <= 2880  ? 2
                            : L <= 5440  ? 3
                            : L <= 11520 ? 4
                                         : 5;
        const uint32_t* masks = col == 4 ? kDenseMasksE : kDenseMasks;
        const int32_t T0 = st->ed_thresh[L >> 6];
        int32_t D[4] = {0, 0, 0, 0};
        uint32_t flags = 0;
        auto decide = [&](int32_t p, int32_t input) {
            if (held(p)) {
                flags |= 1u << p;
                D[p] = input - 4080;
                return;
            }
            const int32_t T = T0 + ((f.dot_hist & masks[p]) != 0 ? ta : 0);
            if (input > T) {
                word[p >> 1] |= code[at(p)];
                flags |= 1u << p;
                D[p] = input - 4080;
            } else {
                D[p] = input;
            }
        };
        decide(0, row[x] + th[0] + f.right_upper);
        decide(1, row[x + 1] + th[1] + Entry(kDense[0][col], D));
        decide(2, th[2] + f.right_lower + Entry(kDense[1][col], D));
        const int32_t split = (flags & 4) != 0 && (r & 2) != 0 ? 0 : 1;
        decide(3, th[3] + Entry(kDense[2][col], D) +
                      (col == 5 ? Entry(kDenseSplit[split][0], D) : 0));
        f.dot_hist = (f.dot_hist << 4) | flags;
        const Phase4x1 old = f;
        for (int32_t i = 3; i < 12; ++i) {
            int32_t v = Entry(kDense[i][col], D);
            if (col == 5 && kDenseTarget[i] == kRowM1) {
                v += Entry(kDenseSplit[split][1], D);
            }
            put(f, x, kDenseTarget[i], v, old);
        }
    };

    for (int32_t i = 0; i < 5; ++i) {
        const AREA_STRUCT_tag& area = a.band[i];
        const SMB_STRUCT_tag* tA = a.smb[tableA[i]];
        const SMB_STRUCT_tag* tB = a.smb[tableB[i]];
        for (int32_t x = area.start; x < area.end; x += 2) {
            mask_pos = (mask_pos + 4) & last;
            const int32_t m = mask_pos;
            const uint32_t ink = a.cells[k];
            const bool edge = (a.edges[k / 32] & (1u << (k % 32))) != 0;
            if (!edge && ink == 0) {
                zeroLevel(phase[0], x);
                zeroLevel(phase[1], x);
            } else {
                int32_t S[4], M[4], B[4];
                for (int32_t p = 0; p < 4; ++p) {
                    const int32_t v = edge ? int32_t((ink >> (24 - 8 * p)) & 0xFF) : int32_t(ink);
                    if (area.constant != 0) {
                        S[p] = tB[v].s;
                        M[p] = tB[v].m;
                        B[p] = tB[v].b;
                    } else {
                        const int32_t P = ((x - st->area[i].start) * 32) / area.length;
                        S[p] = (P * tA[v].s + (32 - P) * tB[v].s) / 32;
                        M[p] = (P * tA[v].m + (32 - P) * tB[v].m) / 32;
                        B[p] = (P * tA[v].b + (32 - P) * tB[v].b) / 32;
                    }
                }
                for (int32_t p = 0; p < 4; ++p) {
                    if (B[p] > st->dither_mask[m + kMaskAt[p]]) {
                        word[p >> 1] |= b_dot[at(p)];
                    }
                }
                auto draw = [&](uint32_t mult) {
                    rand_bits >>= 4;
                    if (rand_bits == 0) {
                        rand_word = rand_word * mult - 1u;
                        rand_bits = rand_word >> 16;
                    }
                    return rand_bits;
                };
                runPhase(phase[0], x, M, false, draw(17));
                runPhase(phase[1], x, S, true, draw(9));
            }
            ++k;
            pos += 2;
            if (s_dot[pos + 1] == 0) {
                for (int32_t j = 0; j < 4; ++j) {
                    a.out[1][out_off + j] = uint8_t(word[1] >> (8 * j));
                    a.out[0][out_off + j] = uint8_t(word[0] >> (8 * j));
                }
                out_off += 4;
                pos = 0;
                word[0] = word[1] = 0;
            }
            last_x = x;
        }
    }
    const int32_t nrem = int32_t((st->start_bit + int32_t(st->run_pixels)) % 16);
    const int32_t nb = (nrem + 3) / 4;
    if ((nrem & 1) != 0) {
        word[0] &= ~b_dot[nrem];
        word[1] &= ~b_dot[nrem];
    }
    if (pos != 0) {
        for (int32_t j = 0; j < nb; ++j) {
            a.out[1][out_off + j] = uint8_t(word[1] >> (8 * j));
            a.out[0][out_off + j] = uint8_t(word[0] >> (8 * j));
        }
    } else if (nrem == 15 && out_off > 0) {
        a.out[0][out_off - 1] &= 0xFC;
        a.out[1][out_off - 1] &= 0xFC;
    }
    if (last_x >= 0) {
        for (Phase4x1& f : phase) {
            f.row[last_x] = f.pend_first;
            f.row[last_x + 1] = f.pend_second;
        }
    }
}

} // namespace hl::genA::test
