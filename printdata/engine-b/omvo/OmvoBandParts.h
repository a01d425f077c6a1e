// What every band kernel of the monochrome-photo engine does before it halftones a plane: the
// dither-matrix start of each plane, the band's five horizontal areas, the input-step row and
// the conversion of RGB input into packed 2x2 gray cells. They read the halftone record only,
// allocate nothing and keep no state between calls.
#pragma once

#include "engine-b/kernels/BandAreas.h"
#include "engine-b/kernels/KernelParts.h"
#include "engine-b/omvo/OmvoEngine.h"

#include <algorithm>
#include <cstdint>

namespace hl::genB {

// One dither-matrix index per output plane.
struct OMVO_DITHER_MASK_OFFSEST_STRUCT_tag {
    int32_t offset[8];
};

// Bytes of an RGB input pixel and where its channels lie.
inline constexpr int32_t OMVO_INPUT_OFF0 = 0;
inline constexpr int32_t OMVO_INPUT_OFF1 = 1;
inline constexpr int32_t OMVO_INPUT_OFF2 = 2;
inline constexpr int32_t OMVO_SRC_ADR_INC = 3;

// Index into the row-pair interleaved matrix (width x height, both at least the minimum the
// loader allows) of column x, row y moved by `shift`; always even.
int32_t omvo_get_offset(int32_t x, int32_t y, int32_t width, int32_t height,
                        OMVO_HV_STRUCT_tag shift);
// The eight planes' start indices at column x, line y, each minus 4 (the plane walks add 4
// before every cell).
OMVO_DITHER_MASK_OFFSEST_STRUCT_tag
omvo_init_dither_mask_offset(OMVO_DITHER_MASK_PROPERTY_STRUCT_tag property, int32_t x, int32_t y);
// Planes 0 to Planes - 1 each at their mask index for column x, line y, less 4 (the plane walks
// add 4 before every cell); `property` any mask property with `width`, `height` and `shift`.
template <int32_t Planes, typename Property>
void omvo_plane_offsets(const Property& property, int32_t x, int32_t y, int32_t* offset) {
    for (int32_t p = 0; p < Planes; ++p) {
        offset[p] = omvo_get_offset(x, y, property.width, property.height, property.shift[p]) - 4;
    }
}
// Row `mode` of the input-step table (9 words, -1 ends the row); a mode outside 0..15 gives a
// row of -1.
void omvo_get_input_step(int32_t mode, int32_t* out);
// The record's five page areas `h_area` clipped to the columns x .. px_offset + px_count - 1.
// kStatusBadResource when x lies in no area and is not max_width made even, or when the band's
// end lies in none and is not 0. `Ht`: any record with the engine-B band fields.
template <typename Ht>
int32_t omvo_set_real_ht_area(const Ht* ht, int32_t x, OMVO_AREA_STRUCT_tag* areas) {
    const int32_t band_end = static_cast<int32_t>(ht->px_offset + ht->px_count);
    const int32_t line_end = ht->max_width + (ht->max_width & 1);
    return kern::clip_band_areas(ht->h_area, x, band_end, line_end, kern::kOmvoAreaClip, areas);
}
// Gray level of an 8-bit RGB pixel: (30 R + 59 G + 11 B) / 100.
inline int32_t omvo_gray(int32_t r, int32_t g, int32_t b) {
    return (30 * r + 59 * g + 11 * b) / 100;
}
// The band's RGB rows from column x to its end as packed gray cells (upper left in bits 31-24,
// upper right, lower left, lower right in bits 7-0) into ink row 0, one word per cell; `rows`
// (RGB row 0, RGB row 1, attribute row 0, attribute row 1) advance in place, from position
// `step_index` of the input-step row. A lone last column repeats its pixel in both columns.
// kStatusBadResource when the record's input-step mode has no row. With Blocks, the two-pixel
// mode's cells go sixteen pixels at a time with 256-bit integer vectors where the processor has
// them; without, cell by cell throughout (the road the blocks are checked against).
template <bool Blocks = true, typename Ht>
int32_t omvo_rgb2cmyk(const Ht* ht, int32_t step_index, int32_t x, const uint8_t** rows);
// `blocks` blocks of two-pixel input (16 pixels of each RGB row a block) into gray cells at
// `out`; false, nothing done, where the processor lacks 256-bit integer vectors.
bool omvo_gray_blocks(const uint8_t* row0, const uint8_t* row1, int32_t blocks, uint32_t* out);
inline constexpr int32_t kOmvoGrayBlockPixels = 16;

template <bool Blocks, typename Ht>
int32_t omvo_rgb2cmyk(const Ht* ht, int32_t step_index, int32_t x, const uint8_t** rows) {
    const int32_t end = static_cast<int32_t>(ht->px_offset + ht->px_count);
    int32_t mode = ht->expand_mask;
    int32_t steps[9];
    omvo_get_input_step(mode, steps);
    // A mode without a row (only -1) cannot say how the input advances.
    const bool has_row = steps[0] >= 0;
    int32_t i = step_index;
    uint32_t* out = ht->ink_buf.plane[0];
    // Two pixels a cell: whole blocks while a block ends before the last column (which the cell
    // loop takes alone when it is a lone one); the rest cell by cell.
    constexpr int32_t kBlockCells = kOmvoGrayBlockPixels / 2;
    const int32_t blocks = Blocks && mode == 0 && end > x ? (end - x) / kOmvoGrayBlockPixels : 0;
    if (blocks > 0 && omvo_gray_blocks(rows[0], rows[1], blocks, out)) {
        rows[0] += blocks * kOmvoGrayBlockPixels * OMVO_SRC_ADR_INC;
        rows[1] += blocks * kOmvoGrayBlockPixels * OMVO_SRC_ADR_INC;
        rows[2] += blocks * kOmvoGrayBlockPixels;
        rows[3] += blocks * kOmvoGrayBlockPixels;
        out += blocks * kBlockCells;
        x += blocks * kOmvoGrayBlockPixels;
    }
    auto gray = [](const uint8_t* p) {
        return static_cast<uint32_t>(
            omvo_gray(p[OMVO_INPUT_OFF0], p[OMVO_INPUT_OFF1], p[OMVO_INPUT_OFF2]));
    };
    while (x < end) {
        if (x == end - 1) {
            mode = 1;
        } else if (!has_row) {
            return kStatusBadResource;
        }
        uint32_t cell = 0;
        if (mode == 0) {
            cell = gray(rows[0]) << 24 | gray(rows[0] + OMVO_SRC_ADR_INC) << 16 |
                   gray(rows[1]) << 8 | gray(rows[1] + OMVO_SRC_ADR_INC);
            rows[0] += 2 * OMVO_SRC_ADR_INC;
            rows[1] += 2 * OMVO_SRC_ADR_INC;
            rows[2] += 2;
            rows[3] += 2;
        } else {
            cell = (gray(rows[0]) * 0x0101u) << 16 | gray(rows[1]) * 0x0101u;
            if (steps[i] != 0) {
                rows[0] += OMVO_SRC_ADR_INC;
                rows[1] += OMVO_SRC_ADR_INC;
                rows[2] += 1;
                rows[3] += 1;
            }
            ++i;
            if (i > 8 || steps[i] < 0) {
                i = 0;
            }
        }
        *out++ = cell;
        x += 2;
    }
    return kStatusOk;
}

// --- The band driver's shared steps ----------------------------------------------------------

// Period of the partial clearing of the error lines (one line in sixteen).
inline constexpr int32_t OMVO_CLEAR_EBUFF_MASK = 15;

// The page's five areas `h_area` from the border and transition rectangles (third word: width
// at the line's end, fourth: at its start) on the line made even.
template <typename Ht>
void omvo_set_h_area(Ht* ht) {
    const int32_t* border = ht->border[OMVO_BORDER_AREA].v;
    const int32_t* transition = ht->border[OMVO_TRANSITION_AREA].v;
    kern::build_line_areas(ht->max_width + (ht->max_width & 1), border[3], transition[3],
                           transition[2], border[2], ht->h_area);
}
// The dot-size table slot of the band's line (0 border, 1 normal, 2 blended) into `table_sel`;
// in a transition line table 2 of colours 0 to 7 of the RGB tables (smb256 for two bits per
// dot, smb1bit for one) is written first. kStatusBadArgument, with nothing written, for a line
// at or beyond the last vertical bound.
int32_t omvo_vertical_table(OMVO_HT_STRUCT_tag* ht, int32_t bits_per_dot, int32_t* table_sel);
// The same slot without a blend (the tables of slot 2 are read as they are), for any record
// with the engine-B bounds `v_border`.
template <typename Ht>
int32_t omvo_vertical_row(const Ht* ht, int32_t* table_sel) {
    kern::VerticalPlace place{};
    const int32_t rc = kern::vertical_place(static_cast<int32_t>(ht->line_no), ht->v_border.c,
                                            ht->v_border.v, &place);
    if (rc == kStatusOk) {
        *table_sel = place.slot;
    }
    return rc;
}
// The error lines' upkeep between bands: a line more than two past the previous one clears the
// whole block; the line right after the previous one, when it is the last of sixteen, clears
// every error line from the band's end to the line's end.
void omvo_update_error_lines(OMVO_HT_STRUCT_tag* ht);

// Where a band's first full cell starts, from the pixels of the first output byte that lie
// before the band (`out_shift`): whether the first pixel is halftoned alone, the bit position
// of the first full cell, the start in the input-step row and the first column after px_offset.
struct OmvoFirstPixel {
    bool edge;
    int32_t bit;
    int32_t step_cursor; // the position in the input-step row the band starts at
    int32_t column; // 0 or 1, added to px_offset
};
// `steps`: the band's input-step row; a start on one of its -1 entries falls back to 0.
OmvoFirstPixel omvo_first_pixel(int32_t out_shift, const int32_t* steps);

// --- Ordered dither of one plane -----------------------------------------------------------------

// Levels of a direct-input dot-size table (0 to 65,534); a level of 65,535 reads the last.
inline constexpr int32_t OMVO_DIRECT_LEVELS = 65535;
inline int32_t omvo_direct_level(uint32_t level) {
    return level < uint32_t(OMVO_DIRECT_LEVELS) ? int32_t(level) : OMVO_DIRECT_LEVELS - 1;
}

// The blend weight (of the "to" set, out of 32) of a cell at column x of a transition that
// starts on the page at `page_start` and is `width` columns wide there; 0 for a width of 0,
// and within 0 to 32 for a column outside the transition (a blend never leaves its two sets).
inline int32_t omvo_transition_weight(int32_t x, int32_t page_start, int32_t width) {
    return width == 0 ? 0 : std::clamp((x - page_start) * 32 / width, 0, 32);
}

// What a generation's band core does differently, chosen by its record type (kOmvoCoreForm).
struct OmvoCoreForm {
    // Table sets blended across the transitions (the start cell's too, and the vertical
    // transition's set 2 written before the band); without, every area reads its set as it is.
    bool blend = true;
    // A full word goes out line 1 first, so that a one-line band (both rows one output row)
    // keeps line 0's codes; else line 0 first.
    bool line0_stands = false;
    // The band's last word: an odd end clears the pixel after it (in the stored bytes when its
    // word went out full); else the bytes are stored as the cells left them.
    bool clear_after_end = false;
};
// Every form: a call that handles no cell leaves the error rows as they are (its passes' pending
// values are their start values, and storing them would overwrite the error that columns 0 and 1
// carry down the page), as the colour kernels do.
inline constexpr OmvoCoreForm kOmvoFormBlend{};
inline constexpr OmvoCoreForm kOmvoFormPlainRows{.blend = false,
                                                 .line0_stands = true,
                                                 .clear_after_end = true};
// The unblended rows' stores with the blend across the transitions (generation A's one-bit
// methods of direct input blend their `b` rows).
inline constexpr OmvoCoreForm kOmvoFormPlainRowsBlend{.blend = true,
                                                      .line0_stands = true,
                                                      .clear_after_end = true};
// Generation B's form, which its record and every record without its own form take.
template <typename Ht>
inline constexpr OmvoCoreForm kOmvoCoreForm = kOmvoFormBlend;

// What the core reads of a band in place of a whole record, with the record's core form: its
// matrix walk (width, height and the matrix), the thresholds and the run's positions; the page's
// areas are read by the blended forms only.
template <OmvoCoreForm F>
struct OmvoCoreBand {
    struct {
        int32_t width, height;
    } dm;
    const int16_t* dither_mask;
    const int32_t* thresh;
    uint32_t px_count;
    int32_t out_shift;
    const OMVO_AREA_STRUCT_tag* h_area;

    template <typename Ht>
    static OmvoCoreBand of(const Ht& ht) {
        return {{ht.dm.width, ht.dm.height}, ht.dither_mask, ht.thresh,
                ht.px_count, ht.out_shift,   ht.h_area};
    }
};
template <OmvoCoreForm F>
inline constexpr OmvoCoreForm kOmvoCoreForm<OmvoCoreBand<F>> = F;

// The plane's output rows and the small-dot masks by pixel position (a zero entry after the last),
// which place a cell's codes in its row words.
struct OmvoPlaneOut {
    uint8_t* row[2];
    const uint32_t* s;
};

// The level of pixel q (cell order) of cell c of a plane's input: gray cells (one word a cell,
// upper left in bits 31-24) or direct cells (two words a cell: row 0, row 1, left pixel in bits
// 31-16, each level brought into the 65,535-level tables). One pixel at a time: four levels
// gathered into an array go through memory, where the table reads wait on them.
template <bool Direct>
inline int32_t omvo_cell_level(const uint32_t* input, int32_t c, int32_t q) {
    if constexpr (Direct) {
        const uint32_t r = input[2 * c + (q >> 1)];
        return omvo_direct_level((q & 1) != 0 ? r & 0xFFFF : r >> 16);
    } else {
        return int32_t(input[c] >> (24 - 8 * q) & 0xFF);
    }
}

// One pixel's thresholds; one bit per dot keeps its single threshold as `b`.
struct OmvoThresholds {
    int32_t s, m, b;
};
inline OmvoThresholds omvo_thresholds_of(const OMVO_SMB_STRUCT_tag& e) {
    return {e.s, e.m, e.b};
}
inline OmvoThresholds omvo_thresholds_of(int32_t t) {
    return {t, t, t};
}

// Cells from cell c on that equal cell c, at most n (n at least 1).
template <bool Direct>
inline int32_t omvo_equal_cells(const uint32_t* input, int32_t c, int32_t n) {
    int32_t k = 1;
    if constexpr (Direct) {
        const uint32_t* at = input + 2 * c;
        while (k < n && at[2 * k] == at[0] && at[2 * k + 1] == at[1]) {
            ++k;
        }
    } else {
        while (k < n && input[c + k] == input[c]) {
            ++k;
        }
    }
    return k;
}
// Runs shorter than this go cell by cell.
inline constexpr int32_t kOmvoMinRun = 2;

// Walks the cells of the band areas left to right, calling cell(state, x, t) with the walk's
// state, each cell's column and its four pixels' thresholds (cell order) from `sets`, the
// colour's three sets: set 0 at the borders and `table_sel` in the normal area, blended across
// the transitions by the column's distance from the transition's start on the page. Returns the
// state after the last cell. The state is the walk's own local: the output's byte stores may
// alias anything whose address a caller holds, so state reached through a capture would be
// stored and reloaded around every cell. With `Runs`, a run of n equal cells (n at least
// kOmvoMinRun) outside the transitions goes to run(state, x, t, n) at once instead, and any
// other cell there to settled(state, x, t, set, c, end), which walks the cells from cell c at
// column x that it can take in one piece, up to the area's end column, with `set` the area's
// set, and returns how many (0: none, the cell goes to `cell`).
// Without the form's blend every area reads its "from" set throughout.
template <bool Direct, bool Runs, typename Ht, typename Set, typename State, typename Cell,
          typename Run, typename Settled>
inline State omvo_walk_cells(const Ht* ht, const OMVO_AREA_STRUCT_tag* areas, const Set* sets,
                             int32_t table_sel, const uint32_t* input, State state, Cell&& cell,
                             Run&& run, Settled&& settled) {
    constexpr bool kBlend = kOmvoCoreForm<Ht>.blend;
    // The sets an area blends from and to (left border, left transition, normal, right
    // transition, right border).
    const int32_t from[5] = {0, 0, table_sel, table_sel, 0};
    const int32_t to[5] = {0, table_sel, table_sel, 0, 0};
    int32_t c = 0;
    for (int32_t k = 0; k < 5; ++k) {
        const OMVO_AREA_STRUCT_tag& a = areas[k];
        const Set& f = sets[from[k]];
        const Set& g = sets[to[k]];
        // One loop per kind of area: the kind does not change within it.
        if (a.kind != 0 || !kBlend) {
            for (int32_t x = a.start; x < a.end;) {
                OmvoThresholds t[4];
#pragma GCC unroll 4
                for (int32_t q = 0; q < 4; ++q) {
                    t[q] = omvo_thresholds_of(f[omvo_cell_level<Direct>(input, c, q)]);
                }
                if constexpr (Runs) {
                    const int32_t n = omvo_equal_cells<Direct>(input, c, (a.end - x + 1) / 2);
                    if (n >= kOmvoMinRun) {
                        run(state, x, t, n);
                        x += 2 * n;
                        c += n;
                        continue;
                    }
                    const int32_t m = settled(state, x, t, f, c, a.end);
                    if (m > 0) {
                        x += 2 * m;
                        c += m;
                        continue;
                    }
                }
                cell(state, x, t);
                x += 2;
                ++c;
            }
        } else {
            for (int32_t x = a.start; x < a.end; x += 2) {
                OmvoThresholds t[4];
                const int32_t e = omvo_transition_weight(x, ht->h_area[k].start, a.width);
#pragma GCC unroll 4
                for (int32_t q = 0; q < 4; ++q) {
                    const int32_t level = omvo_cell_level<Direct>(input, c, q);
                    const OmvoThresholds tf = omvo_thresholds_of(f[level]);
                    const OmvoThresholds tg = omvo_thresholds_of(g[level]);
                    t[q] = {((32 - e) * tf.s + e * tg.s) / 32, ((32 - e) * tf.m + e * tg.m) / 32,
                            ((32 - e) * tf.b + e * tg.b) / 32};
                }
                cell(state, x, t);
                ++c;
            }
        }
    }
    return state;
}
template <bool Direct, typename Ht, typename Set, typename State, typename Cell>
inline State omvo_walk_cells(const Ht* ht, const OMVO_AREA_STRUCT_tag* areas, const Set* sets,
                             int32_t table_sel, const uint32_t* input, State state, Cell&& cell) {
    return omvo_walk_cells<Direct, false>(
        ht, areas, sets, table_sel, input, state, cell,
        [](State&, int32_t, const OmvoThresholds*, int32_t) {},
        [](State&, int32_t, const OmvoThresholds*, const Set&, int32_t, int32_t) { return 0; });
}

// The two output words of a plane walk (row 0, row 1) at mask position `pos`, and the byte
// offset the next full word goes to.
template <int Bits, OmvoCoreForm F = kOmvoFormBlend>
struct OmvoRowWords {
    uint32_t w[2];
    int32_t pos;
    size_t o = 0;

    void store(const OmvoPlaneOut& out, int32_t bytes) {
        const int32_t first = F.line0_stands ? 1 : 0;
        kern::storeLE(out.row[first] + o, w[first], bytes);
        kern::storeLE(out.row[1 - first] + o, w[1 - first], bytes);
    }
    // After a cell: a full word (the mask ends after the cell) goes out least significant byte
    // first, and the next starts empty at position 0.
    void next(const OmvoPlaneOut& out) {
        pos += 2;
        if (out.s[pos + 1] == 0) {
            const int32_t first = F.line0_stands ? 1 : 0;
            kern::storeWordLE(out.row[first] + o, w[first]);
            kern::storeWordLE(out.row[1 - first] + o, w[1 - first]);
            o += 4;
            pos = 0;
            w[0] = w[1] = 0;
        }
    }
    // The band's last, partial word: the bytes that hold band pixels.
    void finish(uint32_t px_count, int32_t out_shift, const OmvoPlaneOut& out) {
        constexpr uint32_t kPerWord = Bits == 2 ? 16 : 32;
        const uint32_t n = px_count + static_cast<uint32_t>(out_shift);
        const int32_t r = int32_t(n % kPerWord);
        const int32_t bytes = Bits == 2 ? (r + 3) / 4 : (r + 7) / 8;
        if constexpr (F.clear_after_end) {
            // The right column of the last cell lies past an odd end.
            if ((r & 1) != 0) {
                const uint32_t pixel = out.s[r] * (Bits == 2 ? 3u : 1u);
                w[0] &= ~pixel;
                w[1] &= ~pixel;
            }
            if (pos == 0 && r == int32_t(kPerWord) - 1 && o > 0) {
                constexpr uint8_t keep = Bits == 2 ? 0xFC : 0xFE;
                out.row[0][o - 1] &= keep;
                out.row[1][o - 1] &= keep;
            }
        }
        if (pos != 0) {
            store(out, bytes);
        }
    }
};

// Ordered dither of one plane over the band areas `areas`: the cells from the areas' starts to
// their ends, gray cells from `input` (one word a cell), thresholds from `sets` (the colour's
// three sets: smb256[c] for two bits per dot, smb1bit[c] for one) with set 0 at the borders and
// `table_sel` in the normal area, blended across the transitions. `index` is the plane's
// dither offset (4 before its first cell), `pos` the first cell's position in the output word,
// `w0` and `w1` the rows' start words. Writes whole words and then the bytes of the last word
// that hold band pixels. An area of one set goes eight cells at a time where the processor can
// (OmvoOrderedDither.h), with the same dots.
void omvo_ink_halftone_2bit(const OMVO_HT_STRUCT_tag* ht, const OMVO_AREA_STRUCT_tag* areas,
                            uint32_t w0, uint32_t w1, const OMVO_SMB_STRUCT_tag (*sets)[256],
                            int32_t table_sel, int32_t index, const uint32_t* input,
                            const OmvoPlaneOut& out, int32_t pos);
void omvo_ink_halftone_1bit(const OMVO_HT_STRUCT_tag* ht, const OMVO_AREA_STRUCT_tag* areas,
                            uint32_t w0, uint32_t w1, const int32_t (*sets)[256], int32_t table_sel,
                            int32_t index, const uint32_t* input, const OmvoPlaneOut& out,
                            int32_t pos);
// The same on direct cells (two words a cell: row 0, row 1, left pixel in bits 31-16) and the
// 65,535-level tables smb65535[c]; one bit per dot compares the big-dot threshold only.
void omvo_ink_direct_halftone_2bit(const OMVO_HT_STRUCT_tag* ht, const OMVO_AREA_STRUCT_tag* areas,
                                   uint32_t w0, uint32_t w1,
                                   const OMVO_SMB_STRUCT_tag (*sets)[65535], int32_t table_sel,
                                   int32_t index, const uint32_t* input, const OmvoPlaneOut& out,
                                   int32_t pos);
void omvo_ink_direct_halftone_1bit(const OMVO_HT_STRUCT_tag* ht, const OMVO_AREA_STRUCT_tag* areas,
                                   uint32_t w0, uint32_t w1,
                                   const OMVO_SMB_STRUCT_tag (*sets)[65535], int32_t table_sel,
                                   int32_t index, const uint32_t* input, const OmvoPlaneOut& out,
                                   int32_t pos);

// --- The start cell --------------------------------------------------------------------------

// The first output words of a band: word 2p + r is row r of plane p.
struct OMVO_RE_STRUCT0_tag {
    uint32_t word[16];
};

// Thresholds of the start cell of colour c at [c][row][column], from its gray levels
// `level[row][column]` at column x: set 0 in the borders, `table_sel` in the normal area,
// blended across a transition by x's distance from the transition's page start over its page
// width (a width of 0 blends with weight 0). Left unchanged when x lies beyond the band's
// last area. `tables`: smb256 (two bits per dot) or smb1bit (one).
void omvo_get_smb3_2x2(int32_t x, const int32_t (&level)[2][2], const OMVO_AREA_STRUCT_tag* areas,
                       const OMVO_AREA_STRUCT_tag* page, int32_t table_sel,
                       const OMVO_SMB_STRUCT_tag (*tables)[3][256],
                       OMVO_SMB_STRUCT_tag (*out)[2][2]);
void omvo_get_smb3_2x2(int32_t x, const int32_t (&level)[2][2], const OMVO_AREA_STRUCT_tag* areas,
                       const OMVO_AREA_STRUCT_tag* page, int32_t table_sel,
                       const int32_t (*tables)[3][256], int32_t (*out)[2][2]);

// Keeps in the start words the first `n` pixel positions of the band's first output byte of
// each plane row below `rows` as the output already holds them (`first[2p + r]`, the byte of
// plane p, row r); every word is first cut to its low byte. `Bits` per dot, `shifts` the bit
// position of each pixel of an output word.
template <int Bits>
void omvo_init_re0_struct(const uint8_t* const* first, int32_t n, const int32_t* shifts,
                          int32_t rows, OMVO_RE_STRUCT0_tag* words) {
    constexpr uint32_t code = Bits == 2 ? 3u : 1u;
    uint32_t keep = 0;
    for (int32_t j = 0; j < n; ++j) {
        keep |= code << shifts[j];
    }
    keep &= 0xFF;
    for (uint32_t& w : words->word) {
        w &= 0xFF;
    }
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t p = 0; p < 8; ++p) {
            uint32_t& w = words->word[2 * p + r];
            w = ((keep & *first[2 * p + r]) | (~keep & w)) & 0xFF;
        }
    }
}

} // namespace hl::genB
