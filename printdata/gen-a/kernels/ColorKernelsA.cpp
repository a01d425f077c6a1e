#include "gen-a/kernels/ColorKernelsA.h"

#include "engine-b/kernels/BandAreas.h"
#include "engine-b/kernels/BandJobs.h"
#include "gen-a/kernels/DotMode4x1.h"
#include "gen-a/kernels/GrayInput.h"
#include "gen-a/kernels/KernelPartsA.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace hl::genA {

namespace kern {

void build_line_area(COLOR_HT_STRUCT_tag* st) {
    const int32_t(&hb)[2][4] = st->h_border;
    genB::kern::build_line_areas(evenWidth(st), hb[BORDER_AREA][3], hb[TRANSITION_AREA][3],
                                 hb[TRANSITION_AREA][2], hb[BORDER_AREA][2], st->area);
}

namespace {

// A vertical blend's weight of the outer table: (hi - y) x 32 / (hi - lo), in 64 bits and
// clamped to 0..32, so that bounds the set-up let through never overflow or divide by zero.
int32_t verticalWeight(int32_t y, int32_t lo, int32_t hi) {
    const int64_t span = int64_t{hi} - lo;
    if (span <= 0) {
        return 0;
    }
    const int64_t q = (int64_t{hi} - y) * AREA_STEP / span;
    return static_cast<int32_t>(q < 0 ? 0 : q > AREA_STEP ? AREA_STEP : q);
}

// Table 2 of every slot = ((32 - q) x `to` + q x `from`) / 32, all three thresholds at either
// depth: the one-bit hybrid reads the small and medium ones of table 2, which would otherwise
// hold whatever the set-up or an earlier transition left there.
void blendTables(COLOR_HT_STRUCT_tag* st, int32_t to, int32_t from, int32_t q) {
    for (auto& slot : st->smb) {
        for (int32_t v = 0; v < kLevels; ++v) {
            const SMB_STRUCT_tag& t = slot[to][v];
            const SMB_STRUCT_tag& f = slot[from][v];
            SMB_STRUCT_tag& out = slot[2][v];
            out.b = ((AREA_STEP - q) * t.b + q * f.b) / AREA_STEP;
            out.s = ((AREA_STEP - q) * t.s + q * f.s) / AREA_STEP;
            out.m = ((AREA_STEP - q) * t.m + q * f.m) / AREA_STEP;
        }
    }
}

} // namespace

int32_t line_table_index(COLOR_HT_STRUCT_tag* st, int32_t /*bits*/, int32_t* index) {
    const int32_t h = st->line_y;
    const int32_t* A = st->v_border.blend;
    const int32_t* B = st->v_border.zone;
    if (h < B[1]) {
        *index = 0;
    } else if (h < B[2]) {
        *index = 2;
        blendTables(st, 1, 0, verticalWeight(h, A[1], A[2]));
    } else if (h < B[3]) {
        *index = 1;
    } else if (h < B[4]) {
        *index = 2;
        blendTables(st, 0, 1, verticalWeight(h, A[3], A[4]));
    } else if (h < B[5]) {
        *index = 0;
    } else {
        return pd::kStatusBadArgument;
    }
    return pd::kStatusOk;
}

namespace {

// A band that starts at the line's even end has every area empty at the run's end, and ends
// moved by the even-length step are cut back to the run's end.
constexpr genB::kern::AreaClipTraits kAreaClip{true, true};

// The planes a module halftones.
template <int Inks>
struct ModulePlanes {
    static constexpr int32_t count = Inks;
    static constexpr int32_t plane[kPlanes] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
};
template <>
struct ModulePlanes<1> {
    static constexpr int32_t count = 1;
    static constexpr int32_t plane[kPlanes] = {3};
};

// The RGB-to-ink separation as the modules reach it: placed in the module where the compiler
// sees fit, or, built with HL_GENA_OUT_OF_LINE_SEPARATION, always a function of its own that
// the modules call. The placement changes no dot.
template <int Inks, MinusOne Minus, bool PreTwice>
#ifdef HL_GENA_OUT_OF_LINE_SEPARATION
[[gnu::noinline]]
#endif
int32_t separate(COLOR_HT_STRUCT_tag* st, int32_t q, int32_t x0, const uint8_t** in) {
    return rgb2_cmyk<Inks, Minus, PreTwice>(st, q, x0, in);
}

// The bits of the pixels before position `start_bit` in the first output byte.
template <int Bits>
uint32_t preRunMask(int32_t start_bit) {
    uint32_t m = 0;
    for (int32_t i = 0; i < start_bit; ++i) {
        m |= (Bits == 1 ? 1u : 3u) << genB::kern::pixel_shift<Bits>[i];
    }
    return m & 0xFF;
}

// One plane of a band by its algorithm.
template <int Bits, int Inks, EdFamily Fam>
void runPlane(const PlaneArgs& args, int32_t algo) {
    using Opt = ModuleOptions<Bits, Inks, Fam>;
    switch (algo) {
    case HT_ALGO_ED:
        if constexpr (Bits == 1) {
            diffuse1<typename Opt::Ed, false>(args);
        } else {
            diffuse2<typename Opt::Ed>(args);
        }
        break;
    case HT_ALGO_DITHER:
        ink_halftone<Bits>(args);
        break;
    default: // HT_ALGO_ED_DT, one bit per dot only (checked by the module)
        if constexpr (Bits == 1) {
            diffuse1<typename Opt::EdDt, true>(args);
        }
        break;
    }
}

// A band whose planes run apart from its ordered step: its planes, the diffused ones first, and
// what of the state they read the next band changes (the line's tables, the areas, the run),
// with the band's own cells and edge words, into which its ordered step converts.
struct SplitPlane {
    PlaneArgs args;
    int32_t algo;
    uint32_t seed;
    void (*plane)(const PlaneArgs&, int32_t);
};
struct SlotTables {
    SMB_STRUCT_tag t[kSmbTables][kLevels];
};
struct SplitBand final : genB::kern::BandWork {
    SplitPlane planes[kPlanes]{};
    std::unique_ptr<SlotTables[]> tables = std::make_unique<SlotTables[]>(kSmbSlots);
    AREA_STRUCT_tag band[5]{};
    BandRun run{};
    std::vector<uint32_t> cells; // set_band_buffers' layout: the edge words, each plane's cells
    int32_t width = 0;           // the line width the cells are laid out for
};

// The band work of `jobs`, laid out for lines of `width` pixels.
SplitBand* splitBandOf(genB::kern::BandJobs& jobs, int32_t width) {
    auto* band = dynamic_cast<SplitBand*>(jobs.work.get());
    if (band == nullptr) {
        jobs.work = std::make_unique<SplitBand>();
        band = static_cast<SplitBand*>(jobs.work.get());
    }
    if (band->width != width) {
        band->cells.assign(size_t(width / 32 + 1) + size_t(kPlanes) * size_t(width / 2 + 1), 0);
        band->width = width;
    }
    return band;
}

void runSplitPlane(const genB::kern::BandJobs& jobs, int32_t job, genB::kern::EdWave* /*wave*/) {
    // Each plane runs whole once the same plane of the band above has ended.
    const SplitPlane& plane = static_cast<const SplitBand&>(*jobs.work).planes[job];
    plane.plane(plane.args, plane.algo);
}

// While it lives, the state's cell and edge pointers point into a split band's cells (set up as
// set_band_buffers lays them out); nothing for an in-line band.
class CellBuffers {
public:
    CellBuffers(COLOR_HT_STRUCT_tag* st, SplitBand* band) : m_st(band != nullptr ? st : nullptr) {
        if (m_st == nullptr) {
            return;
        }
        m_edges = st->edge_flags;
        std::copy_n(st->ink_line, kPlanes, m_lines);
        const size_t edge_words = size_t(band->width / 32 + 1);
        const size_t line_words = size_t(band->width / 2 + 1);
        st->edge_flags = band->cells.data();
        for (int32_t p = 0; p < kPlanes; ++p) {
            st->ink_line[p] = st->edge_flags + edge_words + size_t(p) * line_words;
        }
    }
    ~CellBuffers() {
        if (m_st != nullptr) {
            m_st->edge_flags = m_edges;
            std::copy_n(m_lines, kPlanes, m_st->ink_line);
        }
    }
    CellBuffers(const CellBuffers&) = delete;
    CellBuffers& operator=(const CellBuffers&) = delete;

private:
    COLOR_HT_STRUCT_tag* m_st;
    uint32_t* m_edges = nullptr;
    uint32_t* m_lines[kPlanes] = {};
};

template <int Bits, int Inks, EdFamily Fam>
int32_t colorKernel(COLOR_HT_STRUCT_tag* st) {
    using Opt = ModuleOptions<Bits, Inks, Fam>;
    using Planes = ModulePlanes<Inks>;
    const uint32_t drawn = init_rand_num(&st->rand);
    const int32_t noise0 = int32_t((drawn >> (RAND_BIT - PRE_NOISE_BIT)) & ~1u);
    const bool direct = ink_direct_bytes(st->input_type) != 0;
    for (int32_t i = 0; i < Planes::count; ++i) {
        const int32_t algo = st->algo[Planes::plane[i]];
        if (algo < 0 || algo > (Bits == 1 ? HT_ALGO_ED_DT : HT_ALGO_DITHER)) {
            return pd::kStatusBadArgument;
        }
    }
    int32_t n = 0;
    int32_t rc = line_table_index(st, Bits, &n);
    if (rc != pd::kStatusOk) {
        return rc;
    }
    const int64_t needed =
        (int64_t{st->start_bit} + st->run_pixels + kPixelsPerByte<Bits> - 1) / kPixelsPerByte<Bits>;
    if (st->start_bit < 0 || st->start_bit >= kPixelsPerByte<Bits> ||
        int64_t{st->out_bytes} < needed) {
        return pd::kStatusBadArgument;
    }

    const DITHER_MASK_PROPERTY_STRUCT_tag prop = st->dither_prop;
    const int32_t wrap = prop.width * prop.height - 1;
    DITHER_MASK_OFFSEST_STRUCT_tag offsets =
        init_dither_mask_offset(prop, int32_t(st->run_x), st->line_y);
    const DBUFF_STRUCT_tag out =
        init_dbuff_struct(st->out_lines, st->out_bytes, st->in_line_num, Inks);
    const uint8_t* in[4] = {st->in_lines[0], st->in_lines[1], st->in_lines[2], st->in_lines[3]};
    int32_t step[9];
    get_input_step(st->h_conversion, step);

    build_line_area(st);
    AREA_STRUCT_tag band[5];
    rc = set_real_ht_area(st, int32_t(st->run_x), band);
    if (rc != pd::kStatusOk) {
        return rc;
    }

    const int32_t sb = st->start_bit;
    int32_t x = int32_t(st->run_x);
    int32_t step_index = 0;
    int32_t first = 0;
    RE_STRUCT0_tag words{};
    if (sb != 0) {
        if ((sb & 1) != 0) {
            if (direct) {
                return pd::kStatusBadResource; // the start cell would read ink bytes as RGB
            }
            if constexpr (Inks > 1) {
                rgb2smb_2x2<Inks, Bits>(st, in, noise0, x, band, n);
            } else {
                mono_to_smb_2x2(st, in, noise0, st->smb_cell[HT_COLOR_ORDER[3]]);
            }
            if (step[0] != 0) {
                const int32_t pixel = Inks > 1 ? SRC_ADR_INC : 1; // gray: one byte a pixel
                in[0] += pixel;
                in[1] += pixel;
                in[2] += 1;
                in[3] += 1;
            }
            ink_halftone_2x2<Bits>(st, wrap, sb & ~1, Planes::plane, Planes::count, &offsets,
                                   &words);
            ++x;
        }
        step_index = sb <= 2 ? 1 : 2;
        if (step[step_index] < 0) {
            step_index = 0;
        }
        first = (sb + 1) & ~1;
        // The pixels before the run keep what the output line holds; with one line, line 1's
        // pointers repeat line 0's, so both words start from the same byte.
        const uint32_t keep = preRunMask<Bits>(sb);
        for (int32_t i = 0; i < Planes::count; ++i) {
            const int32_t p = Planes::plane[i];
            for (int32_t l = 0; l < 2; ++l) {
                uint32_t& w = words.word[2 * p + l];
                w = (w & 0xFF & ~keep) | (out.plane[2 * p + l][0] & keep);
            }
        }
    }
    rc = set_real_ht_area(st, x, band);
    if (rc != pd::kStatusOk) {
        return rc;
    }

    // A split band converts into cells of its own, which its planes read after the next band's
    // conversion has refilled the state's.
    SplitBand* split = st->split != nullptr ? splitBandOf(*st->split, st->h_size_max) : nullptr;
    const CellBuffers stateCells(st, split);
    if (direct) {
        rc = input_ink_direct(st);
    } else if constexpr (Inks > 1) {
        if (st->inline_convert == 1) {
            rc = separate<Inks, Opt::minus_one, true>(st, step_index, x, in);
        } else {
            rc = separate<Inks, Opt::minus_one, false>(st, step_index, x, in);
        }
    } else if (st->inline_convert == 1) {
        rc = mono_to_k_pre_twice(st, step_index, x, in);
    } else {
        rc = mono_to_k(st, step_index, x, in);
    }
    if (rc != pd::kStatusOk) {
        return rc;
    }

    const SMB_STRUCT_tag(*tables)[kSmbTables][kLevels] = st->smb;
    const AREA_STRUCT_tag* areas = band;
    if (split != nullptr) {
        // The state's tables of this line, its areas and its geometry change with the next
        // band: the band keeps its own (of the tables, the border's and the line's).
        for (int32_t i = 0; i < Planes::count; ++i) {
            const int32_t slot = HT_COLOR_ORDER[Planes::plane[i]];
            for (const int32_t t : {0, n}) {
                std::memcpy(split->tables[slot].t[t], st->smb[slot][t], sizeof st->smb[slot][t]);
            }
        }
        tables = &split->tables[0].t;
        std::memcpy(split->band, band, sizeof band);
        areas = split->band;
        std::memcpy(split->run.area, st->area, sizeof st->area);
        split->run.start_bit = st->start_bit;
        split->run.run_pixels = st->run_pixels;
    }
    SplitPlane planes[kPlanes];
    for (int32_t i = 0; i < Planes::count; ++i) {
        const int32_t p = Planes::plane[i];
        const PlaneArgs args{st,
                             areas,
                             {words.word[2 * p], words.word[2 * p + 1]},
                             tables[HT_COLOR_ORDER[p]],
                             n,
                             first,
                             offsets.offset[p],
                             st->ink_line[p],
                             st->edge_flags,
                             {out.plane[2 * p], out.plane[2 * p + 1]},
                             {Bits == 1 ? st->err_row_b[p] : st->err_row_a[p], st->err_row_b[p]}};
        if (split == nullptr) {
            runPlane<Bits, Inks, Fam>(args, st->algo[p]);
        } else {
            // The word each diffused plane's pool starts from, drawn in plane order as the
            // planes of an in-line band draw it.
            const bool diffused = st->algo[p] != HT_ALGO_DITHER;
            planes[i] = {args, st->algo[p], diffused ? pd::get_mps_rand_int32(&st->rand) : 0,
                         runPlane<Bits, Inks, Fam>};
        }
    }
    if (split != nullptr) {
        // The diffused planes carry error rows band to band: they come first.
        int32_t job = 0;
        for (const bool diffused : {true, false}) {
            for (int32_t i = 0; i < Planes::count; ++i) {
                if ((planes[i].algo != HT_ALGO_DITHER) == diffused) {
                    split->planes[job++] = planes[i];
                }
            }
        }
        int32_t chained = 0;
        for (int32_t i = 0; i < Planes::count; ++i) {
            SplitPlane& plane = split->planes[i];
            plane.args.run = &split->run;
            const bool diffused = plane.algo != HT_ALGO_DITHER;
            plane.args.seed = diffused ? &plane.seed : nullptr;
            chained += diffused ? 1 : 0;
        }
        genB::kern::BandJobs& jobs = *st->split;
        jobs.count = Planes::count;
        jobs.error_jobs = chained;
        jobs.convert = nullptr;
        jobs.run = runSplitPlane;
        for (genB::kern::WaveProgress& walked : jobs.walked) {
            walked.Reset(); // no walk yet
        }
    }
    return pd::kStatusOk;
}

// A module of later work: refuses every band.
int32_t notBuilt(COLOR_HT_STRUCT_tag* /*st*/) {
    return pd::kStatusBadArgument;
}

} // namespace

} // namespace kern

int32_t set_real_ht_area(const COLOR_HT_STRUCT_tag* st, int32_t x, AREA_STRUCT_tag* band) {
    const int32_t b = int32_t(st->run_x + st->run_pixels);
    const int32_t rc =
        genB::kern::clip_band_areas(st->area, x, b, kern::evenWidth(st), kern::kAreaClip, band);
    if (rc == pd::kStatusOk && x >= b) {
        // Nothing left of the run (a start cell took its only pixel, or it has none): when x
        // opens a later area, the end search hands the area before it the columns from 0.
        for (int32_t k = 0; k < 5; ++k) {
            if (band[k].end > band[k].start) {
                band[k].start = band[k].end = b;
            }
        }
    }
    return rc;
}

#define HL_GENA_MODULE(name, bits, inks, mode)                                                     \
    int32_t name(COLOR_HT_STRUCT_tag* st) {                                                        \
        return kern::colorKernel<bits, inks, kern::EdFamily::mode>(st);                            \
    }
HL_GENA_MODULE(ked2i6d_D_MODE1x1_COLOR_1, 1, 1, Mode1x1)
HL_GENA_MODULE(ked4i6d_D_MODE1x1_COLOR_1, 2, 1, Mode1x1)
HL_GENA_MODULE(ked2i6d_D_MODE1x1_COLOR_4, 1, 4, Mode1x1)
HL_GENA_MODULE(ked4i6d_D_MODE1x1_COLOR_4, 2, 4, Mode1x1)
HL_GENA_MODULE(ked2i6d_D_MODE1x1_COLOR_8, 1, 8, Mode1x1)
HL_GENA_MODULE(ked4i6d_D_MODE1x1_COLOR_8, 2, 8, Mode1x1)
HL_GENA_MODULE(ked2i6d_D_MODE1x1_COLOR_10, 1, 10, Mode1x1)
HL_GENA_MODULE(ked4i6d_D_MODE1x1_COLOR_10, 2, 10, Mode1x1)
HL_GENA_MODULE(ked4i6d_D_MODE1x2_COLOR_10, 2, 10, Mode1x2)
HL_GENA_MODULE(ked4i6d_D_MODE1x2_COLOR_8, 2, 8, Mode1x2)
HL_GENA_MODULE(ked4i6d_D_MODE1x2_COLOR_4, 2, 4, Mode1x2)
HL_GENA_MODULE(ked4i6d_D_MODE2x1_COLOR_4, 2, 4, Mode2x1)
HL_GENA_MODULE(ked2i6d_D_MODE2x1_COLOR_8, 1, 8, Mode2x1)
HL_GENA_MODULE(ked2i6d_D_MODE2x1_COLOR_4, 1, 4, Mode2x1)
HL_GENA_MODULE(ked4i6d_D_MODE1x2_COLOR_1, 2, 1, Mode1x2)
HL_GENA_MODULE(ked4i6d_D_MODE2x1_COLOR_1, 2, 1, Mode2x1)
HL_GENA_MODULE(ked2i6d_D_MODE2x1_COLOR_1, 1, 1, Mode2x1)
HL_GENA_MODULE(ked4i6d_D_MODE2x1_COLOR_10, 2, 10, Mode2x1)
HL_GENA_MODULE(ked4i6d_D_MODE2x1_COLOR_8, 2, 8, Mode2x1)
HL_GENA_MODULE(ked2i6d_D_MODE2x1_COLOR_10, 1, 10, Mode2x1)
HL_GENA_MODULE(ked4i6d_D_MODE4x1_COLOR_10, 2, 10, Mode4x1)
HL_GENA_MODULE(ked4i6d_D_MODE4x1_COLOR_8, 2, 8, Mode4x1)
HL_GENA_MODULE(ked4i6d_D_MODE4x1_COLOR_4, 2, 4, Mode4x1)
HL_GENA_MODULE(ked4i6d_D_MODE4x1_COLOR_1, 2, 1, Mode4x1)
#undef HL_GENA_MODULE

namespace {

// Rows: (bits, dot mode) 1/1x1, 1/2x1, 2/1x1, 2/1x2, 2/2x1, 2/4x1; columns: 10, 8, 7, 6, 4, 1
// planes. One-bit 1x1 has no six- or seven-plane module.
constexpr int32_t kTablePlanes[6] = {10, 8, 7, 6, 4, 1};
constexpr ColorKernel X = kern::notBuilt;
constexpr ColorKernel kModules[6][6] = {
    {ked2i6d_D_MODE1x1_COLOR_10, ked2i6d_D_MODE1x1_COLOR_8, X, X, ked2i6d_D_MODE1x1_COLOR_4,
     ked2i6d_D_MODE1x1_COLOR_1},
    {ked2i6d_D_MODE2x1_COLOR_10, ked2i6d_D_MODE2x1_COLOR_8, X, X, ked2i6d_D_MODE2x1_COLOR_4,
     ked2i6d_D_MODE2x1_COLOR_1},
    {ked4i6d_D_MODE1x1_COLOR_10, ked4i6d_D_MODE1x1_COLOR_8, X, X, ked4i6d_D_MODE1x1_COLOR_4,
     ked4i6d_D_MODE1x1_COLOR_1},
    {ked4i6d_D_MODE1x2_COLOR_10, ked4i6d_D_MODE1x2_COLOR_8, X, X, ked4i6d_D_MODE1x2_COLOR_4,
     ked4i6d_D_MODE1x2_COLOR_1},
    {ked4i6d_D_MODE2x1_COLOR_10, ked4i6d_D_MODE2x1_COLOR_8, X, X, ked4i6d_D_MODE2x1_COLOR_4,
     ked4i6d_D_MODE2x1_COLOR_1},
    {ked4i6d_D_MODE4x1_COLOR_10, ked4i6d_D_MODE4x1_COLOR_8, X, X, ked4i6d_D_MODE4x1_COLOR_4,
     ked4i6d_D_MODE4x1_COLOR_1},
};

int32_t tableRow(int32_t bits, int32_t dot_mode) {
    if (bits == 1) {
        return dot_mode == D_MODE1x1 ? 0 : dot_mode == D_MODE2x1 ? 1 : -1;
    }
    if (bits == 2 && dot_mode >= D_MODE1x1 && dot_mode <= D_MODE4x1) {
        return 2 + dot_mode;
    }
    return -1;
}

} // namespace

ColorKernel color_kernel_for(int32_t bits, int32_t dot_mode, int32_t planes) {
    const int32_t row = tableRow(bits, dot_mode);
    for (int32_t c = 0; row >= 0 && c < 6; ++c) {
        if (kTablePlanes[c] == planes) {
            return kModules[row][c];
        }
    }
    return nullptr;
}

bool color_kernel_built(int32_t bits, int32_t dot_mode, int32_t planes) {
    const ColorKernel k = color_kernel_for(bits, dot_mode, planes);
    return k != nullptr && k != kern::notBuilt;
}

int32_t run_color_kernel(COLOR_HT_STRUCT_tag* st) {
    const ColorKernel k = color_kernel_for(st->output_bit_per_color, st->dot_mode, st->ink_num);
    return k == nullptr ? pd::kStatusBadArgument : k(st);
}

} // namespace hl::genA
