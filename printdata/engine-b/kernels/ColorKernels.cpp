// One kernel skeleton for every colour top: set-up, row slot, error-row upkeep, start cell,
// conversion and the planes, parameterised by bits per dot, ink count and error-diffusion family.
#include "engine-b/kernels/ColorKernels.h"

#include "engine-b/kernels/BandJobs.h"
#include "engine-b/kernels/ErrorDiffusion.h"
#include "engine-b/kernels/KernelParts.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace hl::genB {
namespace kern {
namespace {

bool directInk(int32_t input_type) {
    return input_type == 4 || input_type == 6 || input_type == 8 || input_type == 9;
}

// Error rows: all of them after skipped lines (also the first band of a page, which follows a
// previous line number of -4); on every sixteenth line of a row-by-row run, the part right of
// the band: at once, or (`defer`) by each plane's job for its own ink before it runs.
template <int Inks>
void keepErrorRows(COLOR_HT_STRUCT_tag* st, BandJobs& band, bool defer) {
    const int64_t y = st->line_no;
    const int64_t p = st->prev_line_no;
    band.clear_right = false;
    if (y > p + 2) {
        std::memset(st->ebuf, 0, st->ebuf_size);
    } else if (y == p + 1 && (y & CLEAR_EBUFF_MASK) == CLEAR_EBUFF_MASK && st->band_end != 0) {
        if (defer) {
            band.clear_right = true;
            band.clear_from = st->band_end;
            return;
        }
        for (int32_t k = 0; k < Inks; ++k) {
            for (int32_t c = st->band_end; c < st->width; ++c) {
                st->ebuf_even[k][c] = 0;
                st->ebuf_odd[k][c] = 0;
            }
        }
    }
}

// Error-diffused planes first (they draw from the shared generator in this order), then the
// dithered ones, which draw nothing.
template <int Inks>
inline constexpr int32_t kPlaneOrder[8] = {0, 1, 2, 3};
template <>
inline constexpr int32_t kPlaneOrder<8>[8] = {4, 5, 6, 0, 1, 2, 3, 7};

template <int Bits, EdFamily Fam>
constexpr bool diffuses() {
    return !(Bits == 1 && Fam == EdFamily::Mode1x1);
}

// One plane of the band: its error rows' periodic clear, then its dither or error diffusion. An
// error-diffused plane walking behind the band above (`wave`) leaves the clear to the wave, which
// clears a stretch once the band above is done with it.
template <int Bits, int Inks, EdFamily Fam>
void runPlane(const BandJobs& band, int32_t i, EdWave* wave) {
    const PlaneJob& job = band.jobs[i];
    const int32_t k = band.ink[i];
    COLOR_HT_STRUCT_tag* st = const_cast<COLOR_HT_STRUCT_tag*>(job.st);
    if (band.clear_right && wave != nullptr) {
        wave->rows[0] = st->ebuf_even[k];
        wave->rows[1] = st->ebuf_odd[k];
        wave->clear_from = band.clear_from;
        wave->clear_end = st->width;
    } else if (band.clear_right) {
        for (int32_t c = band.clear_from; c < st->width; ++c) {
            st->ebuf_even[k][c] = 0;
            st->ebuf_odd[k][c] = 0;
        }
    }
    if (i >= (Inks == 4 ? 2 : 3) || st->method != 1) {
        ink_halftone<Bits>(job);
    } else if constexpr (!diffuses<Bits, Fam>()) {
        ink_halftone_ed_none(job, st->ebuf_odd[k]);
    } else {
        if (wave != nullptr) {
            ink_halftone_ed<Fam, Bits, Inks, true>(job, st->ebuf_even[k], st->ebuf_odd[k], wave);
        } else {
            ink_halftone_ed<Fam, Bits, Inks>(job, st->ebuf_even[k], st->ebuf_odd[k]);
        }
    }
}

// A split band's conversion, put off by its ordered step.
template <int Inks, int Bits>
void convertLater(BandJobs& band) {
    ConvertArgs args = band.convert_args;
    convertBand<Inks, Bits>(args, edge_flag_mask.data());
}

// The ordered step of a band: the start-cell noise, the row slot, the areas, the error rows,
// the start cell and the conversion into `cells` and `edges`; then the plane jobs. Every random
// number it draws comes from the state's generator, in the fixed order that decides every dot.
template <int Bits, int Inks, EdFamily Fam>
int32_t prepareBand(COLOR_HT_STRUCT_tag* st, BandJobs& band, uint32_t* const* cells,
                    uint32_t* edges, bool split) {
    band.count = 0;
    const DITHER_MASK_PROPERTY_STRUCT_tag prop = st->dither_prop;
    const int32_t wrap = prop.mask_w * prop.mask_h - 1;
    uint32_t n = RAND(&st->mt);
    while (n <= 0xFFFFFFu) {
        n = n * 17u - 1u;
    }
    const auto pre_noise = static_cast<int32_t>((n >> (RAND_BIT - PRE_NOISE_BIT)) & ~1u);

    int32_t row_slot = 0;
    int32_t rc = vertical_table<Bits>(st, &row_slot);
    if (rc != kStatusOk) {
        return rc;
    }
    DITHER_MASK_OFFSEST_STRUCT_tag offsets =
        init_dither_mask_offset(prop, st->start_pixel, st->line_no);
    const DBUFF_STRUCT_tag out =
        init_dbuff_struct(st->out_planes, st->out_stride, st->in_line_num, Inks);
    const uint8_t* lines[4];
    init_input_buffer(lines, st);
    InputRows in{{lines[0], lines[1]}, {lines[2], lines[3]}};
    int32_t step[9];
    get_input_step(st->h_conv_mode, step);

    AREA_STRUCT_tag line_areas[5];
    build_line_areas(st, line_areas);
    if (std::memcmp(line_areas, st->h_area, sizeof line_areas) != 0) {
        std::memcpy(st->h_area, line_areas, sizeof line_areas);
    }
    AREA_STRUCT_tag* areas = band.areas;
    rc = set_real_ht_area(st, st->start_pixel, areas);
    if (rc != kStatusOk) {
        return rc;
    }
    keepErrorRows<Inks>(st, band, split);

    const int32_t s = st->first_bit;
    const bool direct = directInk(st->input_type);
    int32_t x = st->start_pixel;
    RE_STRUCT0_tag words{};
    if ((s & 1) != 0) {
        if (direct) {
            return kStatusBadResource; // a start cell would read ink levels as RGB
        }
        COLOR_RGB_STRUCT_tag px{};
        for (int32_t j = 0; j < 2; ++j) {
            Px v{};
            if (st->h_conv_mode == -1) {
                v = reducePair(in.rgb[j], in.sel[j]);
                in.rgb[j] += 2 * SRC_ADR_INC;
                in.sel[j] += 2;
            } else {
                v = readPx(in.rgb[j], in.sel[j]);
                if (step[0] != 0) {
                    in.rgb[j] += SRC_ADR_INC;
                    in.sel[j] += 1;
                }
            }
            for (int32_t c = 2 * j; c < 2 * j + 2; ++c) {
                px.r[c] = v.r;
                px.g[c] = v.g;
                px.b[c] = v.b;
                px.select[c] = v.sel;
            }
        }
        CMYK2_STRUCT_tag levels[2][2]{};
        const uint32_t* const luts[2] = {st->lut[0], st->lut[1]};
        get_cmyk_with_edge<Inks>(px, st->pre_tbl_thresh, luts, pre_noise, levels);
        set_offset(&offsets, wrap);
        const int32_t column = s == 3 || (s == 1 && st->h_conv_mode == -1) ? x + 1 : x;
        SMB_STRUCT_tag thresholds[9][2][2]{};
        get_smb2_2x2<Inks, Bits>(column, levels, areas, st->h_area, row_slot, st->smb, thresholds);
        ht_dither_with_edge<Inks, Bits>(st->dither_mask, offsets, &words,
                                        &dot_tables<Bits>.s[s - 1], thresholds);
        ++x;
    }
    if (s >= 1) {
        init_re0_struct<Inks, Bits>(out, s, pixel_shift<Bits>.data(), st->in_line_num, &words);
    }
    int32_t step_index = s == 0 ? 0 : s <= 2 ? 1 : 2;
    if (step[step_index] < 0) {
        step_index = 0;
    }

    rc = set_real_ht_area(st, x, areas);
    if (rc != kStatusOk) {
        return rc;
    }
    const int32_t error_jobs = st->method == 1 && diffuses<Bits, Fam>() ? (Inks == 4 ? 2 : 3) : 0;
    band.convert = nullptr;
    if (direct) {
        // The conversion writes through the state's buffer pointers: a split band lends it its
        // own.
        uint32_t* const own_edges = st->edge_flags;
        uint32_t* own_cells[8];
        std::memcpy(own_cells, st->ink_cells, sizeof own_cells);
        st->edge_flags = edges;
        std::memcpy(st->ink_cells, cells, sizeof own_cells);
        rc = input_ink_direct(st);
        st->edge_flags = own_edges;
        std::memcpy(st->ink_cells, own_cells, sizeof own_cells);
    } else {
        ConvertArgs args = convertArgs(st, step_index, x, in, cells, edges);
        args.noise = RAND(&st->mt);
        // The error diffusion draws for the cells below `total` (its walk over the areas).
        DrawCounts counts;
        for (int32_t a = 0; a < 5; ++a) {
            const int64_t columns = areas[a].end - areas[a].start;
            counts.total += columns > 0 ? (columns + 1) / 2 : 0;
        }
        const int64_t converted = x < args.end ? (int64_t(args.end) - x + 1) / 2 : 0;
        if (split && !band.convert_here && counts.total <= converted) {
            // A split band converts later, on a plane thread (BandPlanes.h): here the same walk
            // only counts what the error-diffused planes draw, which the ordered step needs.
            counts.planes = error_jobs;
            for (int32_t i = 0; i < error_jobs; ++i) {
                counts.ink[i] = kPlaneOrder<Inks>[i];
            }
            if (error_jobs > 0) {
                rc = convertBand<Inks, Bits>(args, edge_flag_mask.data(), &counts);
            } else if (Bits == 1 && args.h_conv_mode == -1 && x < args.end - 1) {
                rc = kStatusBadResource; // the walk's first cell refuses a 2:1 band
            }
            band.convert_args = args;
            band.convert_args.in = in;
            band.convert = &convertLater<Inks, Bits>;
            std::copy(counts.count, counts.count + 3, band.draws);
        } else {
            rc = convertBand<Inks, Bits>(args, edge_flag_mask.data());
        }
    }
    if (rc != kStatusOk) {
        band.convert = nullptr;
        return rc;
    }

    for (int32_t i = 0; i < Inks; ++i) {
        const int32_t k = kPlaneOrder<Inks>[i];
        band.ink[i] = k;
        band.jobs[i] = PlaneJob{st,
                                areas,
                                {words.word[2 * k], words.word[2 * k + 1]},
                                st->smb[smb_slot[k]],
                                row_slot,
                                s + (s & 1),
                                offsets.offset[k],
                                cells[k],
                                edges,
                                {out.plane[2 * k], out.plane[2 * k + 1]},
                                nullptr};
    }
    band.count = Inks;
    band.error_jobs = error_jobs;
    band.run = &runPlane<Bits, Inks, Fam>;
    return kStatusOk;
}

template <int Bits, int Inks, EdFamily Fam>
int32_t colorKernel(COLOR_HT_STRUCT_tag* st) {
    BandJobs band;
    const int32_t rc = prepareBand<Bits, Inks, Fam>(st, band, st->ink_cells, st->edge_flags, false);
    if (rc != kStatusOk) {
        return rc;
    }
    for (int32_t i = 0; i < band.count; ++i) {
        band.run(band, i, nullptr);
    }
    return kStatusOk;
}

// The cells of a job that are not a smooth cell of level 0: those its error diffusion draws
// random words for. The walk takes the cells in order, one per two columns of each area, so they
// are the first cells of the job, counted 32 at a time against their edge word.
inline int64_t drawingCells(const PlaneJob& job) {
    int64_t total = 0;
    for (int32_t a = 0; a < 5; ++a) {
        const int64_t columns = job.areas[a].end - job.areas[a].start;
        total += columns > 0 ? (columns + 1) / 2 : 0;
    }
    int64_t count = 0;
    int64_t k = 0;
    for (; k + 32 <= total; k += 32) {
        const uint32_t edges = job.edge_words[k >> 5];
        const uint32_t* cells = job.cells + k;
        uint32_t drawing = 0;
        for (int32_t i = 0; i < 32; ++i) {
            drawing += uint32_t(cells[i] != 0) | ((edges >> i) & 1);
        }
        count += drawing;
    }
    for (; k < total; ++k) {
        const bool edge = ((job.edge_words[k >> 5] >> (k & 31)) & 1) != 0;
        count += int64_t(edge || job.cells[k] != 0);
    }
    return count;
}

// The random slices an error diffusion takes from a word w: ceil(bit width / 4), one of a zero word
// (its 4-bit shifts leave nothing after that many).
inline int64_t slicesOf(uint32_t w) {
    return (std::bit_width(w | 1u) + 3) / 4;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The slices of eight words at once, summed: 8 less one for each 4-bit shift that leaves 0.
__attribute__((target("avx2"))) int64_t slicesOfEight(const uint32_t* state) {
    __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(state));
    // mt_temper (Mt19937.h).
    y = _mm256_xor_si256(y, _mm256_srli_epi32(y, 11));
    y = _mm256_xor_si256(
        y, _mm256_and_si256(_mm256_slli_epi32(y, 7), _mm256_set1_epi32(int32_t(0x9d2c5680u))));
    y = _mm256_xor_si256(
        y, _mm256_and_si256(_mm256_slli_epi32(y, 15), _mm256_set1_epi32(int32_t(0xefc60000u))));
    y = _mm256_xor_si256(y, _mm256_srli_epi32(y, 18));
    const __m256i zero = _mm256_setzero_si256();
    __m256i spent = zero; // -1 a lane for each shift that leaves 0
    for (int32_t shift = 4; shift < 32; shift += 4) {
        spent = _mm256_add_epi32(
            spent, _mm256_cmpeq_epi32(_mm256_srl_epi32(y, _mm_cvtsi32_si128(shift)), zero));
    }
    __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(spent), _mm256_extracti128_si256(spent, 1));
    sum = _mm_add_epi32(sum, _mm_srli_si128(sum, 8));
    sum = _mm_add_epi32(sum, _mm_srli_si128(sum, 4));
    return 64 + _mm_cvtsi128_si32(sum);
}

bool hasEightWords() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#else
int64_t slicesOfEight(const uint32_t* state) {
    int64_t sum = 0;
    for (int32_t i = 0; i < 8; ++i) {
        sum += slicesOf(mt_temper(state[i]));
    }
    return sum;
}
bool hasEightWords() {
    return false;
}
#endif

// Advances the generator past the words an error diffusion draws for `uses` random slices: a
// word drawn at the start when the rules say so, then one whenever the slices of the last word
// run out; so, past the first word's slices but one, words until their slices reach the uses.
// The words ready in the state are taken here, eight at a time while all eight are needed.
template <bool DrawAtStart>
void skipDraws(MT_STRUCT_tag* mt, int64_t uses) {
    int64_t left = uses;
    if constexpr (DrawAtStart) {
        left -= slicesOf(RAND(mt)) - 1;
    }
    const bool eight = hasEightWords();
    while (left > 0) {
        const int32_t ready = mt_ready(mt);
        const uint32_t* word = mt->next;
        int32_t taken = 0;
        if (eight) {
            for (int64_t s = 0; taken + 8 <= ready && left > (s = slicesOfEight(word + taken));
                 taken += 8) {
                left -= s;
            }
        }
        for (; taken < ready && left > 0; ++taken) {
            left -= slicesOf(mt_temper(word[taken]));
        }
        mt->next += taken;
        mt->left -= taken;
        if (left > 0) {
            left -= slicesOf(RAND(mt)); // the state regenerates
        }
    }
}

// A copy of a generator that continues its sequence.
void copyGenerator(const MT_STRUCT_tag& from, MT_STRUCT_tag& to) {
    to = from;
    to.next = from.next != nullptr ? to.state + (from.next - from.state) : nullptr;
}

// The split form of a top: the ordered step into the band's own cells, then each error-diffused
// job gets a copy of the generator where its draws begin, and the state's generator moves past
// them, as if the jobs had run.
template <int Bits, int Inks, EdFamily Fam>
int32_t splitKernel(COLOR_HT_STRUCT_tag* st, BandJobs& band) {
    // As the engine's own buffers: a cell word per two columns; edge flags a bit per cell, or
    // (direct ink input) a bit per pixel.
    const size_t words = size_t(st->width) / 2 + 8;
    if (band.cell_words < words) {
        band.cells.assign(8 * words, 0);
        band.edges.assign(size_t(st->width) / 32 + 8, 0);
        band.cell_words = words;
    }
    uint32_t* cells[8];
    for (size_t k = 0; k < 8; ++k) {
        cells[k] = band.cells.data() + k * band.cell_words;
    }
    const int32_t rc = prepareBand<Bits, Inks, Fam>(st, band, cells, band.edges.data(), true);
    if (rc != kStatusOk) {
        return rc;
    }
    for (WaveProgress& walked : band.walked) {
        walked.Reset(); // no walk yet
    }
    if constexpr (diffuses<Bits, Fam>()) {
        using Rules = EdRules<Fam, Bits, Inks>;
        for (int32_t i = 0; i < band.error_jobs; ++i) {
            copyGenerator(st->mt, band.generators[i]);
            band.jobs[i].mt = &band.generators[i];
            const int64_t cells =
                band.convert != nullptr ? band.draws[i] : drawingCells(band.jobs[i]);
            skipDraws<Rules::kDrawAtStart>(&st->mt, cells * Bits);
        }
    }
    return kStatusOk;
}

} // namespace
} // namespace kern

#define HL_COLOR_KERNEL(name, bits, inks, family)                                                  \
    int32_t name(COLOR_HT_STRUCT_tag* state) {                                                     \
        return kern::colorKernel<bits, inks, kern::EdFamily::family>(state);                       \
    }                                                                                              \
    int32_t name##_split(COLOR_HT_STRUCT_tag* state, kern::BandJobs& band) {                       \
        return kern::splitKernel<bits, inks, kern::EdFamily::family>(state, band);                 \
    }

HL_COLOR_KERNEL(ked2i6d_D_MODE1x1_COLOR_4, 1, 4, Mode1x1)
HL_COLOR_KERNEL(ked2i6d_D_MODE1x1_COLOR_8, 1, 8, Mode1x1)
HL_COLOR_KERNEL(ked2i6d_D_MODE2x1_COLOR_4, 1, 4, Mode2x1)
HL_COLOR_KERNEL(ked2i6d_D_MODE2x1_COLOR_8, 1, 8, Mode2x1)
HL_COLOR_KERNEL(ked4i6d_D_MODE1x1_COLOR_4, 2, 4, Mode1x1)
HL_COLOR_KERNEL(ked4i6d_D_MODE1x1_COLOR_8, 2, 8, Mode1x1)
HL_COLOR_KERNEL(ked4i6d_D_MODE1x2_COLOR_4, 2, 4, Mode1x2)
HL_COLOR_KERNEL(ked4i6d_D_MODE1x2_COLOR_8, 2, 8, Mode1x2)
HL_COLOR_KERNEL(ked4i6d_D_MODE2x1_COLOR_4, 2, 4, Mode2x1)
HL_COLOR_KERNEL(ked4i6d_D_MODE2x1_COLOR_8, 2, 8, Mode2x1)
HL_COLOR_KERNEL(ked4i6d_D_MODE4x1_COLOR_4, 2, 4, Mode4x1)
HL_COLOR_KERNEL(ked4i6d_D_MODE4x1_COLOR_8, 2, 8, Mode4x1)

#undef HL_COLOR_KERNEL

} // namespace hl::genB
