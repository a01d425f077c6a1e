#include "gen-a/kernels/BandServices.h"

#include "common/CpuFeatures.h"
#include "common/Status.h"
#include "engine-b/halftone/ColorHalftone.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace hl::genA {

namespace {

// Input advance after each output pixel pair, by mode + 1 (-1 ends a row; -1 ends the cycle).
constexpr int32_t kInputStep[17][9] = {
    {-1, -1, -1, -1, -1, -1, -1, -1, -1}, // -1: 2:1, handled without the table
    {2, 2, 2, 2, -1, -1, -1, -1, -1},     // 0
    {1, 1, 1, 1, -1, -1, -1, -1, -1},     // 1
    {0, 1, 1, -1, -1, -1, -1, -1, -1},    // 2
    {0, 1, 0, 1, -1, -1, -1, -1, -1},     // 3
    {-1, -1, -1, -1, -1, -1, -1, -1, -1}, // 4
    {-1, -1, -1, -1, -1, -1, -1, -1, -1}, // 5
    {-1, -1, -1, -1, -1, -1, -1, -1, -1}, // 6
    {0, 0, 0, 1, -1, -1, -1, -1, -1},     // 7
    {-1, -1, -1, -1, -1, -1, -1, -1, -1}, // 8
    {-1, -1, -1, -1, -1, -1, -1, -1, -1}, // 9
    {-1, -1, -1, -1, -1, -1, -1, -1, -1}, // 10
    {-1, -1, -1, -1, -1, -1, -1, -1, -1}, // 11
    {-1, -1, -1, -1, -1, -1, -1, -1, -1}, // 12
    {-1, -1, -1, -1, -1, -1, -1, -1, -1}, // 13
    {-1, -1, -1, -1, -1, -1, -1, -1, -1}, // 14
    {0, 0, 0, 0, 0, 0, 0, 1, -1},         // 15
};

// The plane each input byte feeds, by ink-direct input type.
struct InkDirectLayout {
    int32_t type;
    int32_t bytes;
    int32_t inks;
    int32_t plane[kPlanes];
};
constexpr InkDirectLayout kInkDirect[] = {
    {4, 4, 4, {0, 1, 2, 3}},
    {6, 6, 6, {0, 4, 1, 5, 2, 3}},
    {8, 8, 7, {0, 4, 1, 5, 2, 3, 6}},
    {9, 8, 8, {0, 4, 1, 5, 2, 3, 6, 7}},
    {10, 10, 10, {0, 4, 1, 5, 2, 3, 6, 7, 8, 9}},
};

const InkDirectLayout* inkDirectLayout(int32_t input_type) {
    for (const InkDirectLayout& l : kInkDirect) {
        if (l.type == input_type) {
            return &l;
        }
    }
    return nullptr;
}

// One pixel pair of both lines: line 0 pixels in the top half, line 1 in the bottom.
inline uint32_t packPair(const uint8_t* l0, const uint8_t* l1, int32_t k, int32_t bpp) {
    return uint32_t(l0[k]) << 24 | uint32_t(l0[k + bpp]) << 16 | uint32_t(l1[k]) << 8 |
           uint32_t(l1[k + bpp]);
}

#if defined(__x86_64__)
// A step row of four cells that repeats (one input pixel a cell, one for two cells, one for
// four), four cells at a time: cell c of a group takes pixel `P[c]` of the group's first, and
// the group moves `Advance` pixels on; each cell's word of ink k is byte k of its line-0 pixel
// in all four bytes. The group's pixels are read as whole 16-byte words, so only the groups
// whose words lie within the `pixels` pixels the cells read go here. Returns the cells done (a
// multiple of four).
template <int32_t Bpp, int32_t Inks, int32_t P1, int32_t P2, int32_t P3, int32_t Advance>
__attribute__((target("avx2"))) uint32_t repeatedInkCells(const uint8_t* l0,
                                                          uint32_t* const* out, uint32_t pairs,
                                                          size_t pixels) {
    static constexpr int32_t kPixelOf[4] = {0, P1, P2, P3};
    constexpr int32_t kWords = (Bpp * (P3 + 1) + 15) / 16; // 16-byte words of a group
    // For ink k and word j: each output byte's source within word j, 0x80 where it lies in
    // another word.
    struct alignas(16) Masks {
        uint8_t m[Inks][kWords][16];
    };
    static constexpr Masks kMasks = [] {
        Masks t{};
        for (int32_t k = 0; k < Inks; ++k) {
            for (int32_t j = 0; j < kWords; ++j) {
                for (int32_t b = 0; b < 16; ++b) {
                    const int32_t from = Bpp * kPixelOf[b / 4] + k - 16 * j;
                    t.m[k][j][b] = from >= 0 && from < 16 ? uint8_t(from) : uint8_t(0x80);
                }
            }
        }
        return t;
    }();
    const size_t bytes = pixels * Bpp;
    uint32_t n = 0;
    for (size_t at = 0; n + 4 <= pairs && at + 16 * kWords <= bytes;
         n += 4, at += size_t(Advance) * Bpp) {
        __m128i w[kWords];
        for (int32_t j = 0; j < kWords; ++j) {
            w[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l0 + at + 16 * j));
        }
#pragma GCC unroll 10
        for (int32_t k = 0; k < Inks; ++k) {
            __m128i v = _mm_shuffle_epi8(
                w[0], _mm_load_si128(reinterpret_cast<const __m128i*>(kMasks.m[k][0])));
            for (int32_t j = 1; j < kWords; ++j) {
                v = _mm_or_si128(v, _mm_shuffle_epi8(w[j], _mm_load_si128(
                                                               reinterpret_cast<const __m128i*>(
                                                                   kMasks.m[k][j]))));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out[size_t(k)] + n), v);
        }
    }
    return n;
}

// The vector form of the step row when it has one (a cycle of four cells), else 0 cells done;
// `advanced` the pixels the cells done moved on.
template <int32_t Bpp, int32_t Inks>
uint32_t repeatedInkCellsOf(const int32_t* row, const uint8_t* l0, uint32_t* const* out,
                            uint32_t pairs, size_t& advanced) {
    advanced = 0;
    if (pairs == 0 || row[4] >= 0 || !pd::HasVector256()) {
        return 0;
    }
    // The pixels the cells read: up to the last cell's own.
    const auto pixelsFor = [&](int32_t advance) {
        const uint32_t last = pairs - 1;
        int32_t within = 0;
        for (uint32_t c = 0; c < last % 4; ++c) {
            within += row[c];
        }
        return size_t(last / 4) * size_t(advance) + size_t(within) + 1;
    };
    uint32_t done = 0;
    int32_t advance = 0;
    const auto is = [row](int32_t a, int32_t b, int32_t c, int32_t d) {
        return row[0] == a && row[1] == b && row[2] == c && row[3] == d;
    };
    if (is(1, 1, 1, 1)) {
        advance = 4;
        done = repeatedInkCells<Bpp, Inks, 1, 2, 3, 4>(l0, out, pairs, pixelsFor(advance));
    } else if (is(0, 1, 0, 1)) {
        advance = 2;
        done = repeatedInkCells<Bpp, Inks, 0, 1, 1, 2>(l0, out, pairs, pixelsFor(advance));
    } else if (is(0, 0, 0, 1)) {
        advance = 1;
        done = repeatedInkCells<Bpp, Inks, 0, 0, 0, 1>(l0, out, pairs, pixelsFor(advance));
    }
    advanced = size_t(done / 4) * size_t(advance);
    return done;
}
#endif

// The cell words of `pairs` cells of ink-direct input (Bpp bytes a pixel, the first Inks of
// them inks, ink k into `lines[k]`) from lines l0 and l1 by the input step `mode` (its row).
template <int32_t Bpp, int32_t Inks>
void convertInkPairs(const uint8_t* l0, const uint8_t* l1, uint32_t* const* lines,
                     uint32_t pairs, int32_t mode, const int32_t* row) {
    static_assert(Bpp == 4 || Bpp == 6 || Bpp == 8 || Bpp == 10);
    static_assert(Inks <= Bpp);
    // The line pointers in locals, so that the unrolled ink loop keeps them in registers.
    std::array<uint32_t*, Inks> out{};
    std::copy_n(lines, Inks, out.begin());
    if (mode == -1) {
        // Input pixels 0 and 3 of four: the top byte of each half from the first pair, the
        // low byte from the second.
        for (uint32_t n = 0; n < pairs; ++n) {
#pragma GCC unroll 10
            for (int32_t k = 0; k < Inks; ++k) {
                const uint32_t a = packPair(l0, l1, k, Bpp);
                const uint32_t b = packPair(l0 + 2 * Bpp, l1 + 2 * Bpp, k, Bpp);
                out[size_t(k)][n] = (a & 0xFF00FF00u) | (b & 0x00FF00FFu);
            }
            l0 += 4 * Bpp;
            l1 += 4 * Bpp;
        }
        return;
    }
    if (mode == 0) {
        // Two input pixels a cell throughout (the step row is all 2).
        for (uint32_t n = 0; n < pairs; ++n) {
#pragma GCC unroll 10
            for (int32_t k = 0; k < Inks; ++k) {
                out[size_t(k)][n] = packPair(l0, l1, k, Bpp);
            }
            l0 += 2 * Bpp;
            l1 += 2 * Bpp;
        }
        return;
    }
    uint32_t done = 0;
#if defined(__x86_64__)
    size_t advanced = 0;
    done = repeatedInkCellsOf<Bpp, Inks>(row, l0, out.data(), pairs, advanced);
    l0 += advanced * Bpp;
    l1 += advanced * Bpp;
#endif
    int32_t i = 0;
    for (uint32_t n = done; n < pairs; ++n) {
#pragma GCC unroll 10
        for (int32_t k = 0; k < Inks; ++k) {
            out[size_t(k)][n] = uint32_t(l0[k]) * 0x01010101u;
        }
        l0 += Bpp * row[i];
        l1 += Bpp * row[i];
        if (row[++i] < 0) {
            i = 0;
        }
    }
}

} // namespace

uint32_t lift_rand_num(uint32_t word) {
    return pd::mps_lift(word);
}

uint32_t init_rand_num(MPS_RAND_STRUCT_tag* rand) {
    return lift_rand_num(pd::get_mps_rand_int32(rand));
}

int32_t get_offset(int32_t x0, int32_t y0, int32_t w, int32_t h, HV_STRUCT_tag off) {
    return genB::get_offset(x0, y0, w, h, genB::HV_STRUCT_tag{off.h, off.v});
}

DITHER_MASK_OFFSEST_STRUCT_tag init_dither_mask_offset(DITHER_MASK_PROPERTY_STRUCT_tag prop,
                                                       int32_t x0, int32_t y0) {
    DITHER_MASK_OFFSEST_STRUCT_tag out{};
    for (int32_t p = 0; p < kPlanes; ++p) {
        out.offset[p] = get_offset(x0, y0, prop.width, prop.height, prop.offset[p]) - 4;
    }
    return out;
}

void set_offset(DITHER_MASK_OFFSEST_STRUCT_tag* offsets, int32_t wrap) {
    for (int32_t& o : offsets->offset) {
        o = (o + 4) & wrap;
    }
}

DBUFF_STRUCT_tag init_dbuff_struct(uint8_t* const* lines, uint32_t plane_bytes, int32_t line_num,
                                   int32_t layout) {
    DBUFF_STRUCT_tag out{};
    if (layout == 1) {
        // The one plane of a gray module is the black plane's slot, but its lines are the
        // band's output lines themselves: they hold no other plane to step over.
        out.plane[6] = lines[0];
        out.plane[7] = line_num == 1 ? lines[0] : lines[1];
        return out;
    }
    int32_t first = 0, last = -1;
    if (layout == 4 || layout == 6 || layout == 7 || layout == 8 || layout == 10) {
        last = layout - 1;
    }
    for (int32_t p = first; p <= last; ++p) {
        out.plane[2 * p] = lines[0] + size_t(p) * plane_bytes;
        out.plane[2 * p + 1] =
            line_num == 1 ? out.plane[2 * p] : lines[1] + size_t(p) * plane_bytes;
    }
    return out;
}

void get_input_step(int32_t mode, int32_t* row9) {
    static constexpr int32_t kEmpty[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    const int32_t* row = mode >= -1 && mode <= 15 ? kInputStep[mode + 1] : kEmpty;
    std::copy(row, row + 9, row9);
}

bool has_input_step(int32_t mode) {
    return mode >= 0 && mode <= 15 && kInputStep[mode + 1][0] >= 0;
}

int32_t ink_direct_bytes(int32_t input_type) {
    const InkDirectLayout* l = inkDirectLayout(input_type);
    return l == nullptr ? 0 : l->bytes;
}

int32_t input_ink_direct(COLOR_HT_STRUCT_tag* st) {
    const InkDirectLayout* layout = inkDirectLayout(st->input_type);
    const int32_t mode = st->h_conversion;
    if (st->run_x != 0 || (st->run_pixels & 1) != 0 || layout == nullptr ||
        (mode != -1 && !has_input_step(mode))) {
        return pd::kStatusBadResource;
    }
    const int32_t inks = layout->inks;
    const uint32_t pairs = st->run_pixels / 2;
    std::memset(st->edge_flags, 0xFF, (pairs + 7) / 8);
    const uint8_t* l0 = st->in_lines[0];
    const uint8_t* l1 = st->in_lines[1];
    uint32_t* lines[kPlanes];
    for (int32_t k = 0; k < inks; ++k) {
        lines[k] = st->ink_line[layout->plane[k]];
    }
    int32_t row[9];
    get_input_step(mode, row);
    // The layout's byte and ink counts as constants of the loop.
    auto convert = [&]<int32_t Bpp, int32_t Inks>() {
        convertInkPairs<Bpp, Inks>(l0, l1, lines, pairs, mode, row);
    };
    switch (layout->type) {
    case 4: convert.template operator()<4, 4>(); break;
    case 6: convert.template operator()<6, 6>(); break;
    case 8: convert.template operator()<8, 7>(); break;
    case 9: convert.template operator()<8, 8>(); break;
    default: convert.template operator()<10, 10>(); break;
    }
    // The module's planes that the input carries no ink for (plane 7 of seven-ink input in an
    // eight-plane module) get no ink, never the words an earlier band left.
    const int32_t planes = std::min(st->ink_num, kPlanes);
    for (int32_t p = 0; p < planes; ++p) {
        if (std::find(layout->plane, layout->plane + inks, p) == layout->plane + inks) {
            std::fill(st->ink_line[p], st->ink_line[p] + pairs, 0u);
        }
    }
    return pd::kStatusOk;
}

} // namespace hl::genA
