// The colour kernels' top, written once: set-up, row slot, error-row upkeep, start cell,
// conversion and the planes, parameterised by bits per dot, ink count, error-diffusion family and
// the generation (its random source, plane order and diffusing planes).
#pragma once

#include "common/CacheLines.h"
#include "engine-b/kernels/BandJobs.h"
#include "engine-b/kernels/ErrorDiffusion.h"
#include "engine-b/kernels/KernelParts.h"

#include <cstring>

namespace hl::genB::kern {

inline bool directInk(int32_t input_type) {
    return input_type == 4 || input_type == 6 || input_type == 8 || input_type == 9;
}

// The byte line of a split band's cell line k (cells kept as bytes).
inline uint8_t* cellBytes(BandJobs& band, int32_t k) {
    return band.cell_bytes.data() + size_t(k) * band.cell_words;
}
inline const uint8_t* cellBytes(const BandJobs& band, int32_t k) {
    return cellBytes(const_cast<BandJobs&>(band), k);
}

// The cell words of plane k of a band that keeps its cells as bytes, widened into this thread's
// own line, which stays until the thread next widens one.
const uint32_t* widenedCells(const BandJobs& band, int32_t k);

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

// Where the tops of the generations differ: the random source of the top's own draws and of
// the error diffusion's pool (ErrorDiffusion.h), the order of the planes and which of them
// diffuse. Generation B draws Mersenne-twister words; with method 1 the first two planes of the
// order (four inks) or the first three (eight inks) diffuse; its one-bit 1x1 planes draw nothing.
struct GenerationB {
    static uint32_t draw(COLOR_HT_STRUCT_tag* st) { return RAND(&st->mt); }
    // Whether the error diffusion draws from the state's generator as it walks its cells (so a
    // split band's ordered step must count its cells' draws), rather than a fixed number of
    // words per plane.
    static constexpr bool kDrawsPerCell = true;
    template <class Rules>
    using Pool = MtPool<Rules>;
    template <int Bits, int Inks>
    static constexpr const int32_t* order = kPlaneOrder<Inks>;
    // Whether job i (ink k) of the order diffuses.
    template <int Inks>
    static bool diffusesPlane(const COLOR_HT_STRUCT_tag* st, int32_t i, int32_t /*k*/) {
        return i < (Inks == 4 ? 2 : 3) && st->method == 1;
    }
    // A plane sent to the one-bit 1x1 error diffusion, which places no dot (ink_halftone_ed_none).
    static void noDiffusion(COLOR_HT_STRUCT_tag* /*st*/) {}
};

// The error diffusion of one plane, behind the band above when `wave` is set (a split band,
// whose levels may be bytes).
template <EdFamily Fam, int Bits, int Inks, class Gen, bool OneLevel>
void edPlane(const PlaneJob& job, COLOR_HT_STRUCT_tag* st, int32_t k, EdWave* wave) {
    if constexpr (!OneLevel) {
        if (wave != nullptr && job.level_bytes != nullptr) {
            ink_halftone_ed<Fam, Bits, Inks, true, Gen::template Pool, false, true>(
                job, st->ebuf_even[k], st->ebuf_odd[k], wave);
            return;
        }
    }
    if (wave != nullptr) {
        ink_halftone_ed<Fam, Bits, Inks, true, Gen::template Pool, OneLevel>(
            job, st->ebuf_even[k], st->ebuf_odd[k], wave);
    } else {
        ink_halftone_ed<Fam, Bits, Inks, false, Gen::template Pool, OneLevel>(
            job, st->ebuf_even[k], st->ebuf_odd[k]);
    }
}

// One plane of the band: its error rows' periodic clear, then its dither or error diffusion. An
// error-diffused plane walking behind the band above (`wave`) leaves the clear to the wave, which
// clears a stretch once the band above is done with it.
template <int Bits, int Inks, EdFamily Fam, class Gen = GenerationB>
void runPlane(const BandJobs& band, int32_t i, EdWave* wave) {
    const int32_t k = band.ink[i];
    PlaneJob job = band.jobs[i];
    const bool diffused = Gen::template diffusesPlane<Inks>(job.st, i, k);
    // RGB input's levels are read as the bytes they are kept in, beside the edge cells' words,
    // by the ordered dither and by a diffusion that walks in a wave; otherwise they are widened.
    const bool levels = band.byte_cells && band.edge_cell_words && (!diffused || wave != nullptr);
    if (levels) {
        job.level_bytes = cellBytes(band, k);
    } else if (band.byte_cells) {
        job.cells = widenedCells(band, k);
    }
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
    if (!diffused) {
        ink_halftone<Bits>(job);
    } else if constexpr (!diffuses<Bits, Fam>()) {
        Gen::noDiffusion(st);
        ink_halftone_ed_none(job, st->ebuf_odd[k]);
    } else {
        // Direct ink input marks every cell an edge cell, and in most dot modes its cells repeat
        // one pixel: the two-bit diffusion then looks its edge cells' rates up once when their
        // levels agree. The separated roads (and the one-bit layer's single rate) walk as they
        // are.
        int32_t inks = 0, bytes_per_pixel = 0;
        if (Bits == 2 && directInkFormat(st->input_type, &inks, &bytes_per_pixel)) {
            edPlane<Fam, Bits, Inks, Gen, Bits == 2>(job, st, k, wave);
        } else {
            edPlane<Fam, Bits, Inks, Gen, false>(job, st, k, wave);
        }
    }
    if (levels) {
        // The ordered step fills these bytes again for a later band: they go back to memory now,
        // so that its stores (the page's pace) find no copy here to wait for.
        hl::pd::ReleaseCacheLines(job.level_bytes, band.cell_words);
    }
}

// A split band's own cells and edge words, sized as the engine's buffers (a cell word per two
// columns; edge flags a bit per cell, or, with direct ink input, a bit per pixel), and the
// plane pointers into them (null for direct ink cells kept as bytes; std::bad_alloc when they
// cannot be had). RGB input keeps its cells as level bytes with the edge cells' words beside
// them; direct ink input as bytes where every cell repeats one, else as words.
inline void splitBandCells(const COLOR_HT_STRUCT_tag* st, BandJobs& band, uint32_t* (&cells)[8]) {
    const size_t words = size_t(st->width) / 2 + 8;
    const bool direct = directInk(st->input_type);
    const bool bytes = !direct || directCellsRepeatByte(st->h_conv_mode);
    const bool edge_words = !direct;
    if (band.cell_words < words || band.byte_cells != bytes ||
        band.edge_cell_words != edge_words) {
        band.cells.reset();
        band.cell_bytes.clear();
        if (bytes) {
            band.cell_bytes.assign(8 * words, 0);
        }
        if (edge_words) {
            band.cells.reset(new uint32_t[8 * words]); // only the edge cells' words are set
        } else if (!bytes) {
            band.cells.reset(new uint32_t[8 * words]());
        }
        band.edges.assign(size_t(st->width) / 32 + 8, 0);
        band.cell_words = words;
        band.byte_cells = bytes;
        band.edge_cell_words = edge_words;
    }
    for (size_t k = 0; k < 8; ++k) {
        cells[k] = band.cells ? band.cells.get() + k * band.cell_words : nullptr;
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
template <int Bits, int Inks, EdFamily Fam, class Gen = GenerationB>
int32_t prepareBand(COLOR_HT_STRUCT_tag* st, BandJobs& band, uint32_t* const* cells,
                    uint32_t* edges, bool split) {
    band.count = 0;
    const DITHER_MASK_PROPERTY_STRUCT_tag prop = st->dither_prop;
    const int32_t wrap = prop.mask_w * prop.mask_h - 1;
    uint32_t n = Gen::draw(st);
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
        st->edge_flags = edges;
        if (split && band.byte_cells) {
            uint8_t* lines[8];
            for (int32_t k = 0; k < 8; ++k) {
                lines[k] = cellBytes(band, k);
            }
            rc = input_ink_direct_bytes(st, lines);
        } else {
            uint32_t* own_cells[8];
            std::memcpy(own_cells, st->ink_cells, sizeof own_cells);
            std::memcpy(st->ink_cells, cells, sizeof own_cells);
            rc = input_ink_direct(st);
            std::memcpy(st->ink_cells, own_cells, sizeof own_cells);
        }
        st->edge_flags = own_edges;
    } else {
        ConvertArgs args = convertArgs(st, step_index, x, in, cells, edges);
        if (split && band.byte_cells) {
            for (int32_t k = 0; k < 8; ++k) {
                args.level_bytes[k] = cellBytes(band, k);
            }
        }
        args.noise = Gen::draw(st);
        // The error diffusion draws for the cells below `total` (its walk over the areas).
        DrawCounts counts;
        for (int32_t a = 0; a < 5; ++a) {
            const int64_t columns = areas[a].end - areas[a].start;
            counts.total += columns > 0 ? (columns + 1) / 2 : 0;
        }
        const int64_t converted = x < args.end ? (int64_t(args.end) - x + 1) / 2 : 0;
        if (split && !band.convert_here && (!Gen::kDrawsPerCell || counts.total <= converted)) {
            // A split band converts later, on a plane thread (BandPlanes.h): here the same walk
            // only counts what the error-diffused planes draw, which the ordered step needs
            // (nothing to count when each plane draws a fixed number of words).
            const int32_t counted = Gen::kDrawsPerCell ? error_jobs : 0;
            counts.planes = counted;
            for (int32_t i = 0; i < counted; ++i) {
                counts.ink[i] = Gen::template order<Bits, Inks>[i];
            }
            if (counted > 0) {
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
        const int32_t k = Gen::template order<Bits, Inks>[i];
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
    band.run = &runPlane<Bits, Inks, Fam, Gen>;
    band.waves = true;
    return kStatusOk;
}

template <int Bits, int Inks, EdFamily Fam, class Gen = GenerationB>
int32_t colorKernel(COLOR_HT_STRUCT_tag* st) {
    BandJobs band;
    const int32_t rc =
        prepareBand<Bits, Inks, Fam, Gen>(st, band, st->ink_cells, st->edge_flags, false);
    if (rc != kStatusOk) {
        return rc;
    }
    for (int32_t i = 0; i < band.count; ++i) {
        band.run(band, i, nullptr);
    }
    return kStatusOk;
}

} // namespace hl::genB::kern
