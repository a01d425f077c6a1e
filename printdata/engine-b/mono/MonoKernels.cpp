// Line kernels of the monochrome error-diffusion engine: one shared skeleton driven by a rule
// record per kernel (bits per dot, dither rule, error-diffusion dot, filter classes).
#include "engine-b/mono/MonoErrorDiffusion.h"

#include <array>
#include <initializer_list>

namespace hl::genB {

// Threshold modulation by the matrix value (value & 0xFE).
const std::array<int32_t, 256> noise_table = [] {
    // Small matrix values raise the diffusion threshold and make a dot less likely; values above
    // 128 lower it. runKernel scales the entry by 256, so value 6 gives +6144 and value 200 gives
    // -5120.
    std::array<int32_t, 256> t{};
    for (int32_t i = 0; i < 256; ++i) {
        t[i] = i <= 7 ? 24 : i <= 128 ? 20 : i <= 247 ? -20 : -24;
    }
    return t;
}();

namespace {

// A run of equal weights over the offsets from..to.
struct Seg {
    // Both ends are inclusive, so {-2, 0, 2} stands for three weights of 2.
    int32_t from;
    int32_t to;
    int32_t weight;
};

// Builds a filter from the runs of its next-line weights (leftmost offset up to +1) and of its
// current-line weights (from +1 rightwards). Divisor 64 keeps only e & 31 as the remainder.
constexpr MonoFilter makeFilter(int32_t divisor, std::initializer_list<Seg> next_line,
                                std::initializer_list<Seg> current_line) {
    // Only the weights and the leftmost offset are stored, so the runs must follow each other in
    // ascending order without a gap or overlap. A missing offset would shift the weights after it
    // by one cell.
    MonoFilter f{};
    f.divisor = divisor;
    // The shift replaces a division and matches it only for powers of two: 32 gives shift 5.
    while ((1 << f.shift) < divisor) {
        ++f.shift;
    }
    f.remainder_mask = divisor == 64 ? 31 : divisor - 1;
    // Weight j of the next line belongs to offset left + j. The last one must belong to +1,
    // because runKernel stores that one instead of adding it.
    f.left = next_line.begin()->from;
    for (const Seg& s : next_line) {
        for (int32_t o = s.from; o <= s.to; ++o) {
            f.nl[f.nl_count++] = static_cast<int8_t>(s.weight);
        }
    }
    for (const Seg& s : current_line) {
        for (int32_t o = s.from; o <= s.to; ++o) {
            f.cl[f.cl_count++] = static_cast<int8_t>(s.weight);
        }
    }
    return f;
}

// Shared by mon_ed_b_1x1, mon_ed_b_2x1 and mon_ed_mb_2x1 (and partly by the others).
constexpr MonoFilter kShared16 =
    makeFilter(16, {{-4, -3, 1}, {-2, 0, 2}, {1, 1, 1}}, {{1, 1, 3}, {2, 2, 2}, {3, 4, 1}});
// In each filter here the weights of both lines add up to the divisor: 1+1+2+0 and 3+1 make 8. The
// zero weight at +1 must stay, since it holds the place of the final entry that runKernel writes
// to the next cell.
constexpr MonoFilter kShared8NoDot =
    makeFilter(8, {{-2, -1, 1}, {0, 0, 2}, {1, 1, 0}}, {{1, 1, 3}, {2, 2, 1}});
constexpr MonoFilter kShared8Dot =
    makeFilter(8, {{-2, -1, 1}, {0, 0, 2}, {1, 1, 1}}, {{1, 1, 2}, {2, 2, 1}});
constexpr MonoFilter kShared32 = makeFilter(32, {{-7, -4, 1}, {-3, 0, 2}, {1, 1, 3}},
                                            {{1, 3, 3}, {4, 4, 2}, {5, 5, 3}, {6, 8, 1}});
constexpr MonoFilter kShared64 = makeFilter(64, {{-12, -10, 1}, {-9, -4, 2}, {-3, 0, 3}, {1, 1, 3}},
                                            {{1, 1, 4}, {2, 6, 3}, {7, 13, 2}, {14, 14, 1}});

// mon_ed_mb_4x1
constexpr MonoFilter k4x1NoDot1 =
    makeFilter(16, {{-4, -1, 1}, {0, 0, 2}, {1, 1, 0}}, {{1, 1, 8}, {2, 3, 1}});
constexpr MonoFilter k4x1NoDot2 = makeFilter(8, {{-2, -1, 1}, {0, 0, 2}, {1, 1, 0}}, {{1, 2, 2}});
constexpr MonoFilter k4x1NoDot3 =
    makeFilter(16, {{-4, 0, 1}, {1, 1, 0}}, {{1, 2, 4}, {3, 3, 2}, {4, 4, 1}});
// Serves kRulesMB4x1 where no dot is set and kRulesMB4x2 where one is set, so a change of weights
// reaches both kernels.
constexpr MonoFilter k16Heavy0 =
    makeFilter(16, {{-4, -3, 1}, {-2, -1, 2}, {0, 0, 3}, {1, 1, 0}}, {{1, 3, 2}, {4, 4, 1}});
constexpr MonoFilter k4x1Dot1 =
    makeFilter(32, {{-10, -6, 1}, {-5, 0, 2}, {1, 1, 0}}, {{1, 5, 2}, {6, 10, 1}});
constexpr MonoFilter k4x1Dot3 = makeFilter(32, {{-14, 0, 1}, {1, 1, 0}}, {{1, 3, 2}, {4, 14, 1}});
constexpr MonoFilter k4x1Dot4 =
    makeFilter(64, {{-26, -5, 1}, {-4, 0, 2}, {1, 1, 0}}, {{1, 6, 2}, {7, 26, 1}});

// mon_ed_mb_4x2
constexpr MonoFilter k4x2Dot2 =
    makeFilter(32, {{-7, -6, 1}, {-5, -2, 2}, {-1, 1, 3}}, {{1, 3, 3}, {4, 7, 1}});
constexpr MonoFilter k4x2Dot3 =
    makeFilter(32, {{-11, -5, 1}, {-4, 0, 2}, {1, 1, 2}}, {{1, 4, 2}, {5, 9, 1}});
constexpr MonoFilter k4x2Dot4 =
    makeFilter(32, {{-14, -2, 1}, {-1, 0, 2}, {1, 1, 0}}, {{1, 1, 2}, {2, 14, 1}});
constexpr MonoFilter k4x2Dot5 =
    makeFilter(64, {{-21, -10, 1}, {-9, -1, 2}, {0, 1, 1}}, {{1, 9, 2}, {10, 23, 1}});
// The widest reach of the filters: 27 cells to either side. kMonoErrorMargin has to cover it,
// because the first and last pixels of a line write that far outside it.
constexpr MonoFilter k4x2Dot6 =
    makeFilter(64, {{-27, -4, 1}, {-3, 0, 2}, {1, 1, 0}}, {{1, 5, 2}, {6, 27, 1}});

// mon_ed_smb_1x1
constexpr MonoFilter kS11NoDot =
    makeFilter(8, {{-2, -2, 1}, {-1, 0, 2}, {1, 1, 0}}, {{1, 1, 2}, {2, 2, 1}});
constexpr MonoFilter kS11Dot1 =
    makeFilter(16, {{-3, -3, 1}, {-2, -2, 2}, {-1, -1, 3}, {0, 0, 4}, {1, 1, 0}},
               {{1, 1, 3}, {2, 2, 2}, {3, 3, 1}});
constexpr MonoFilter kS11Dot2 =
    makeFilter(16, {{-4, -1, 1}, {0, 0, 4}, {1, 1, 0}}, {{1, 1, 4}, {2, 5, 1}});
constexpr MonoFilter kS11Dot3 = makeFilter(32, {{-7, -6, 1}, {-5, -3, 2}, {-2, 0, 3}, {1, 1, 0}},
                                           {{1, 3, 3}, {4, 5, 2}, {6, 7, 1}});
constexpr MonoFilter kS11Dot4 =
    makeFilter(32, {{-11, -4, 1}, {-3, 0, 2}, {1, 1, 2}}, {{1, 3, 2}, {4, 11, 1}});

// mon_ed_smb_1x2
constexpr MonoFilter kS12Wide8 = makeFilter(8, {{-2, -1, 1}, {0, 0, 3}, {1, 1, 1}}, {{1, 2, 1}});
constexpr MonoFilter kS12NoDot2 =
    makeFilter(16, {{-2, -2, 1}, {-1, -1, 2}, {0, 0, 8}, {1, 1, 2}}, {{1, 1, 2}, {2, 2, 1}});
constexpr MonoFilter kS12NoDot3 = makeFilter(4, {{-1, -1, 1}, {0, 0, 2}, {1, 1, 0}}, {{1, 1, 1}});
constexpr MonoFilter kS12Dot2 =
    makeFilter(16, {{-2, -2, 1}, {-1, -1, 4}, {0, 0, 2}, {1, 1, 3}}, {{1, 2, 2}, {3, 4, 1}});
constexpr MonoFilter kS12Dot3 = makeFilter(16, {{-3, -3, 1}, {-2, -1, 2}, {0, 0, 5}, {1, 1, 0}},
                                           {{1, 1, 3}, {2, 2, 2}, {3, 3, 1}});
constexpr MonoFilter kS12Dot4 =
    makeFilter(16, {{-4, -2, 1}, {-1, -1, 2}, {0, 0, 4}, {1, 1, 3}}, {{1, 4, 1}});
constexpr MonoFilter kS12Dot5 =
    makeFilter(32, {{-9, -5, 1}, {-4, 0, 2}, {1, 1, 2}}, {{1, 4, 2}, {5, 11, 1}});

// The no-dot and dot classes of the 1-bit kernels and mon_ed_mb_2x1.
constexpr MonoKernelRules sharedRules(int32_t bits, int32_t dither, uint8_t ed_dot, int32_t l1,
                                      int32_t l2, int32_t l3) {
    // The limits must fall from class to class, as the first one exceeded wins. With l2 = 2560 and
    // l3 = 256, a set dot of density 1000 takes kShared32. The counts are written by hand and must
    // match the lists.
    return MonoKernelRules{bits,   dither,
                           ed_dot, false,
                           2,      {{l1, &kShared8NoDot}, {0, &kShared16}},
                           3,      {{l2, &kShared8Dot}, {l3, &kShared32}, {0, &kShared64}}};
}

constexpr MonoKernelRules kRulesB1x1 = sharedRules(1, 0, 1, 1280, 2560, 256);
constexpr MonoKernelRules kRulesB2x1 = sharedRules(1, 0, 1, 3072, 6144, 768);
constexpr MonoKernelRules kRulesMB2x1 = sharedRules(2, 1, 2, 3072, 6144, 768);
// Diffusion sets dot value 2 here, while the dither rule places value 3.
constexpr MonoKernelRules kRulesMB4x1 = {
    2, 1,
    2, false,
    4, {{2048, &k4x1NoDot1}, {1536, &k4x1NoDot2}, {768, &k4x1NoDot3}, {0, &k16Heavy0}},
    4, {{2048, &k4x1Dot1}, {1536, &kShared64}, {768, &k4x1Dot3}, {0, &k4x1Dot4}}};
constexpr MonoKernelRules kRulesMB4x2 = {2,
                                         1,
                                         2,
                                         false,
                                         2,
                                         {{384, &kShared8NoDot}, {0, &kShared16}},
                                         6,
                                         {{2880, &k16Heavy0},
                                          {1152, &k4x2Dot2},
                                          {384, &k4x2Dot3},
                                          {128, &k4x2Dot4},
                                          {64, &k4x2Dot5},
                                          {0, &k4x2Dot6}}};
constexpr MonoKernelRules kRulesSMB1x1 = {
    2, 2,
    1, false,
    1, {{0, &kS11NoDot}},
    4, {{3840, &kS11Dot1}, {1280, &kS11Dot2}, {512, &kS11Dot3}, {0, &kS11Dot4}}};
// The only record that averages two input pixels per dot, and only when the expansion word is -1.
constexpr MonoKernelRules kRulesSMB1x2 = {
    2,
    2,
    1,
    true,
    3,
    {{28416, &kS12Wide8}, {1024, &kS12NoDot2}, {0, &kS12NoDot3}},
    5,
    {{3328, &kS12Wide8}, {2048, &kS12Dot2}, {1024, &kS12Dot3}, {512, &kS12Dot4}, {0, &kS12Dot5}}};

// The last class is the catch-all: its limit is never read, and count must be at least 1. The
// comparison is strict, so a density equal to a limit falls through to the next class.
const MonoFilter& chooseFilter(const MonoFilterClass* classes, int32_t count, int32_t density) {
    for (int32_t i = 0; i + 1 < count; ++i) {
        if (density > classes[i].limit) {
            return *classes[i].filter;
        }
    }
    return *classes[count - 1].filter;
}

// Both ends are inclusive and a range with from > to clears nothing, so callers can pass start_x -
// 1 for a band starting at column 0.
void clearCells(int32_t* cells, int64_t from, int64_t to) {
    for (int64_t i = from; i <= to; ++i) {
        cells[i] = 0;
    }
}

// One line through the shared skeleton. The engine has checked the band and its tables. The
// rules are a template parameter, so the bit depth and the dither rule cost nothing per pixel.
template <const MonoKernelRules& rules>
int32_t runKernel(ORIGINAL_HT_STRUCT* engine, const uint8_t* src, uint8_t* dst, int32_t bit_offset,
                  uint32_t pixels, uint32_t start_x, uint32_t line_no) {
    const int32_t max_width = engine->ht_info.word[kHtMaxWidth]; // stored plus one
    // Moving the pointer past the margin makes index 0 the first column and lets the filters write
    // at negative offsets.
    int32_t* cells =
        static_cast<int32_t*>(engine->work[MONO_WORK_ERROR_BUFFER].address) + kMonoErrorMargin;
    const int32_t* level = static_cast<const int32_t*>(engine->work[MONO_WORK_LEVEL_TABLE].address);
    const int32_t* matrix = static_cast<const int32_t*>(engine->work[MONO_WORK_MATRIX].address);
    const uint32_t* dither_pair =
        reinterpret_cast<const uint32_t*>(engine->threshold) + kThDitherPair;

    // Error-buffer housekeeping against the previous band.
    MonoKernelState& state = engine->kernel;
    // Another piece of the same line: only the gap between the pieces is cleared. The cell at
    // last_end stays, because the final pixel of the previous piece left its share for the next
    // line there.
    if (line_no == state.last_line) {
        clearCells(cells, static_cast<int64_t>(state.last_end) + 1,
                   static_cast<int64_t>(start_x) - 1);
    } else if (line_no == state.last_line + 1) {
        // On the following line the cells that the previous band covered carry its error down.
        // Those left of this band, and those from last_end on, would bring in error from outside
        // the band.
        clearCells(cells, 0, static_cast<int64_t>(start_x) - 1);
        clearCells(cells, state.last_end, max_width - 1);
    } else {
        // After a jump to some other line the stored error belongs to no neighbouring line, so the
        // whole line starts from zero.
        clearCells(cells, 0, max_width - 1);
    }
    // The spare cells outside the line only catch the filters' overhang: never carried over.
    clearCells(cells, -kMonoErrorMargin, -1);
    clearCells(cells, max_width, max_width + kMonoErrorMargin);
    state.last_line = line_no;
    // One past the last column; the housekeeping of the next call relies on this.
    state.last_end = start_x + pixels;

    // Output position.
    constexpr int32_t bits = rules.bits;
    // bit_offset counts dots, not bits: offset 5 at two bits per dot is bit 10, which is byte 1,
    // bit position 2.
    const int64_t first_bit = static_cast<int64_t>(bit_offset) * bits;
    uint8_t* out = dst + first_bit / 8;
    int32_t bit_pos = static_cast<int32_t>(first_bit % 8);
    // Keeps the dots already in the first byte ahead of the band. At bit position 2 the mask is
    // 0xC0, so the top two bits survive and the rest is rebuilt.
    uint32_t acc = bit_pos != 0 ? (*out & (0xFF00u >> bit_pos) & 0xFFu) : 0u;

    // The mask works as a modulo only if the matrix width is a power of two; the height goes
    // through % and need not be one.
    const int32_t width_mask = engine->matrix_width - 1;
    const int32_t* matrix_row =
        matrix + static_cast<int64_t>(line_no % static_cast<uint32_t>(engine->matrix_height)) *
                     engine->matrix_width;
    const int32_t expansion = engine->ht_info.word[kHtExpansion];
    // An expansion of 1 uses each input byte for two dots, and 0 uses it once. Without
    // mean_of_two, -1 also reads one byte per dot.
    const int32_t repeat = expansion == -1 ? 1 : expansion + 1;
    const bool mean_of_two = expansion == -1 && rules.mean_of_two;

    // The filter of each input level, dot not set [0] or set [1]: the density, and so the
    // filter class, depends on the level alone.
    const MonoFilter* filter_of[2][256];
    // The level table holds a pair per input level: the decision value at 2t and the density at 2t
    // + 1. Resolving the filters once per line leaves just an index per pixel.
    for (int32_t t = 0; t < 256; ++t) {
        const int32_t density = level[2 * t + 1];
        filter_of[0][t] = &chooseFilter(rules.nodot, rules.nodot_count, density);
        filter_of[1][t] = &chooseFilter(rules.dot, rules.dot_count, density);
    }

    // One buffer serves two lines: cells right of the current pixel still hold error from the line
    // above, cells up to it collect error for the line below. The first cell is therefore taken
    // out and zeroed before the loop.
    int32_t carried = cells[start_x];
    cells[start_x] = 0;
    const uint8_t* in = src;
    int32_t served = 0;
    const uint32_t end = start_x + pixels;
    for (uint32_t x = start_x; x < end; ++x) {
        int32_t t = 0;
        if (mean_of_two) {
            // Rounds halves up, so 10 and 13 give 12. This path consumes two input bytes per dot.
            t = (in[0] + in[1] + 1) / 2;
            in += 2;
        } else {
            t = *in;
            if (++served == repeat) {
                served = 0;
                ++in;
            }
        }
        // The column is the absolute x, so bands with different start columns stay aligned to the
        // same matrix.
        const int32_t m = matrix_row[static_cast<int32_t>(x) & width_mask];
        const int32_t decision = level[2 * t];
        const int32_t density = level[2 * t + 1];
        uint32_t dot = 0;
        bool placed = false;
        if constexpr (rules.dither == 1) {
            if (static_cast<uint32_t>(m) < dither_pair[t]) {
                dot = 3;
                placed = true;
            }
        } else if constexpr (rules.dither == 2) {
            // The pair packs two limits, the low half for dot 3 and the high half for dot 2. With
            // 0x00500020, matrix value 0x10 gives 3, 0x40 gives 2, and 0x60 is left to the
            // diffusion.
            if (static_cast<uint32_t>(m) < (dither_pair[t] & 0xFFFFu)) {
                dot = 3;
                placed = true;
            } else if (static_cast<uint32_t>(m) < (dither_pair[t] >> 16)) {
                dot = 2;
                placed = true;
            }
        }
        int32_t* cell = cells + x;
        if (placed) {
            // A dither dot adds no error of its own. An eighth of the carried error goes to the
            // next line and the rest moves on with the error from above: carried 100 and cell 40
            // become carried 128 and cell 12.
            const int32_t passed = carried >> 3;
            carried = carried - passed + cell[1];
            cell[1] = passed;
        } else if (bits == 2 && density == 0) {
            // Zero density in a two-bit kernel ends the chain: the carried error is dropped, no
            // dot is set, and the next pixel starts with only the error from above.
            carried = cell[1];
            cell[1] = 0;
        } else {
            // The decision value takes part in this test only; the error below is computed from
            // the density. Masking with 0xFE makes matrix values 6 and 7 share an entry and keeps
            // the index inside the table.
            const bool set = carried + decision >= 256 * noise_table[m & 0xFE];
            // A set dot counts as full density 65535, whatever dot value the kernel writes for it.
            const int32_t error = carried + density - (set ? 65535 : 0);
            const MonoFilter& f = *filter_of[set ? 1 : 0][t];
            // The shift rounds down, also for negative errors, and the remainder is never
            // negative: -5 with divisor 16 gives w = -1 and r = 11, and -16 + 11 is -5 again.
            const int32_t w = error >> f.shift;
            const int32_t r = error & f.remainder_mask;
            for (int32_t j = 0; j + 1 < f.nl_count; ++j) {
                cell[f.left + j] += f.nl[j] * w;
            }
            // The error from above must be read before the cell is overwritten. From here on that
            // cell collects for the next line, so the new share is assigned, not added.
            const int32_t old = cell[1];
            cell[1] = f.nl[f.nl_count - 1] * w;
            // The next pixel receives the error from above, the first current-line weight and the
            // remainder directly, without a detour through the buffer.
            carried = old + f.cl[0] * w + r;
            // Offsets from +2 on are still ahead of the pixel, so these shares are added to the
            // error from above waiting there.
            for (int32_t j = 1; j < f.cl_count; ++j) {
                cell[1 + j] += f.cl[j] * w;
            }
            dot = set ? rules.ed_dot : 0;
        }
        // The first dot of a byte goes into its top bits: at two bits per dot the shifts are 6, 4,
        // 2 and 0.
        acc |= dot << (8 - bits - bit_pos);
        bit_pos += bits;
        // One or two bits per dot divide 8 evenly, so the position reaches exactly 8 and no dot
        // straddles two bytes.
        if (bit_pos == 8) {
            *out++ = static_cast<uint8_t>(acc);
            acc = 0;
            bit_pos = 0;
        }
    }
    // Writes the unfinished last byte, with zeros after the final dot. Error still in carried ends
    // with the call.
    if (bit_pos != 0) {
        *out = static_cast<uint8_t>(acc);
    }
    return kStatusOk;
}

} // namespace

const MonoKernelRules& mono_kernel_rules(MonoKernelId id) {
    // The last kernel leaves the switch by break, so the return after it also answers for an id
    // outside the enumeration.
    switch (id) {
    case MonoKernelId::B1x1:
        return kRulesB1x1;
    case MonoKernelId::B2x1:
        return kRulesB2x1;
    case MonoKernelId::MB2x1:
        return kRulesMB2x1;
    case MonoKernelId::MB4x1:
        return kRulesMB4x1;
    case MonoKernelId::MB4x2:
        return kRulesMB4x2;
    case MonoKernelId::SMB1x1:
        return kRulesSMB1x1;
    case MonoKernelId::SMB1x2:
        break;
    }
    return kRulesSMB1x2;
}

// The kernels share one signature, and the unnamed parameters are ignored. The record must be a
// constant with static storage, because runKernel takes it as a template argument by reference.
#define HL_MONO_KERNEL(name, rules)                                                                \
    int32_t name(ORIGINAL_HT_STRUCT* engine, const uint8_t* src, uint8_t* dst, uint32_t,           \
                 int32_t bit_offset, uint32_t pixels, uint32_t start_x, uint32_t,                  \
                 uint32_t line_no, int32_t, void*) {                                               \
        return runKernel<rules>(engine, src, dst, bit_offset, pixels, start_x, line_no);           \
    }

// Each line instantiates its own copy of the skeleton. The record named here must be the one
// mono_kernel_rules returns for the same kernel, or its callers would see rules the kernel does
// not follow.
HL_MONO_KERNEL(mon_ed_b_1x1, kRulesB1x1)
HL_MONO_KERNEL(mon_ed_b_2x1, kRulesB2x1)
HL_MONO_KERNEL(mon_ed_mb_2x1, kRulesMB2x1)
HL_MONO_KERNEL(mon_ed_mb_4x1, kRulesMB4x1)
HL_MONO_KERNEL(mon_ed_mb_4x2, kRulesMB4x2)
HL_MONO_KERNEL(mon_ed_smb_1x1, kRulesSMB1x1)
HL_MONO_KERNEL(mon_ed_smb_1x2, kRulesSMB1x2)

#undef HL_MONO_KERNEL

} // namespace hl::genB
