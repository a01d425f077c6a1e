// The band driver of the monochrome-photo kernels: one skeleton for every pair of bits per dot
// and dot mode, with the generation's random source as a trait. It does what the eight planes
// share (dither offsets, areas, the vertical table, the error lines' upkeep, the first pixel and
// the input conversion) and then halftones the planes in the order 4, 5, 6, 0, 1, 2, 7, 3.
//
// A generation trait supplies `static uint32_t draw(OMVO_HT_STRUCT_tag*)`, the next word of its
// generator, `Pool`, the error diffusion's random pool over those words, and `kRules<Bits,
// Mode>`, the cell rules of each module (null where the module's error diffusion places no
// dots). Generation B draws from the record's MT19937 at every refill (OmvoGenB below);
// generation C (gen-c/omvo) plugs its own generator and pool in.
//
// A trait may also name its record (`Record`, any record with the engine-B band fields, in its
// own core form kOmvoCoreForm) and its driver's options (`kDriver`, OmvoDriverOptions), and then
// supplies `diffuses(ht, p)`, whether plane p is diffused, `algosValid<Bits>(ht)`, whether every
// plane's method is one the modules of `Bits` per dot have, and `inkDirect(ht)`, its ink-direct
// input stage. A trait with `screen<Bits, Mode>(const OmvoPlaneCall&)` for some bits per dot
// screens those modules' planes itself.
#pragma once

#include "engine-b/omvo/OmvoErrorDiffusion.h"
#include "engine-b/omvo/OmvoOrderedDither.h"

#include <cstdint>
#include <cstring>

namespace hl::genB {

// The rules of the error diffusion for bits per dot and dot mode; null where it places no dots.
template <int Bits, OMVO_MODE_ENUM_tag Mode>
inline constexpr const OmvoModeRules*
    kOmvoModeRules = Mode == OMVO_D_MODE1x1   ? (Bits == 2 ? &kOmvoRules1x1 : nullptr)
                     : Mode == OMVO_D_MODE2x1 ? (Bits == 2 ? &kOmvoRules2x1 : &kOmvoRules2x1OneBit)
                                              : &kOmvoRules4x1;

struct OmvoGenB {
    static uint32_t draw(OMVO_HT_STRUCT_tag* ht) { return omvo_RAND(&ht->mt); }
    template <typename Draw>
    using Pool = omvo_ed::OmvoDrawPool<Draw>;
    template <int Bits, OMVO_MODE_ENUM_tag Mode>
    static constexpr const OmvoModeRules* kRules = kOmvoModeRules<Bits, Mode>;
};

// Dot-size colour of each output plane, and the order the planes are halftoned in (the error
// diffusion of planes 4, 5 and 6 draws in that order).
inline constexpr int32_t kOmvoPlaneColour[8] = {1, 2, 3, 0, 4, 5, 6, 7};
inline constexpr int32_t kOmvoPlaneOrder[8] = {4, 5, 6, 0, 1, 2, 7, 3};

// The dot masks by pixel position of an output word (a zero entry after the last position).
template <int Bits>
struct OmvoDotMasks {
    static constexpr int32_t kPixels = Bits == 2 ? 16 : 32;
    int32_t shift[kPixels + 1];
    uint32_t s[kPixels + 8] = {}, m[kPixels + 8] = {}, b[kPixels + 8] = {};

    constexpr OmvoDotMasks() : shift{} {
        for (int32_t i = 0; i < kPixels; ++i) {
            // The first pixel of a byte in its top bits; bytes least significant first.
            shift[i] = Bits == 2 ? 8 * (i / 4) + 6 - 2 * (i % 4) : 8 * (i / 8) + 7 - i % 8;
            s[i] = uint32_t(OMVO_S_DOT_ON) << shift[i];
            m[i] = Bits == 2 ? uint32_t(OMVO_M_DOT_ON) << shift[i] : 0;
            b[i] = Bits == 2 ? uint32_t(OMVO_B_DOT_ON) << shift[i] : 0;
        }
        shift[kPixels] = -1;
    }
};

// The lone first pixel of a band at an odd `out_shift`: the right column of a cell whose left
// column lies before the band. Its dots of every plane go into the start words at position
// out_shift - 1 (left column) and out_shift (right column); the caller then keeps the
// positions before the band as the output holds them. `offset`: the eight planes' mask indices.
template <int Bits, typename Ht>
void omvo_ht_dither_with_edge(const Ht* ht, const int32_t* offset, const OmvoDotMasks<Bits>& masks,
                              int32_t pos, const OMVO_SMB_STRUCT_tag (*smb)[2][2],
                              const int32_t (*one)[2][2], OMVO_RE_STRUCT0_tag* words) {
    const int16_t* d = ht->dither_mask;
    for (int32_t p = 0; p < 8; ++p) {
        const int32_t c = kOmvoPlaneColour[p];
        const int32_t i = offset[p];
        // Matrix values of top-left, top-right, bottom-left, bottom-right.
        const int32_t at[4] = {i, i + 2, i + 1, i + 3};
        for (int q = 0; q < 4; ++q) {
            const int32_t r = q >> 1, col = q & 1, k = pos + col;
            const int32_t v = d[at[q]];
            uint32_t dot = 0;
            if constexpr (Bits == 2) {
                const OMVO_SMB_STRUCT_tag& t = smb[c][r][col];
                dot = v < t.b ? masks.b[k] : v < t.m ? masks.m[k] : v < t.s ? masks.s[k] : 0u;
            } else {
                dot = v < one[c][r][col] ? masks.s[k] : 0u;
            }
            words->word[2 * p + r] |= dot;
        }
    }
}

// The dot-size tables of RGB input: smb256 for two bits per dot, smb1bit for one (a record
// with `one_bit_thresh`, whose row 0 every area reads: that).
template <int Bits, typename Ht>
auto& rgbTables(Ht* ht) {
    if constexpr (Bits == 2) {
        return ht->smb256;
    } else if constexpr (requires { ht->one_bit_thresh; }) {
        return ht->one_bit_thresh;
    } else {
        return ht->smb1bit;
    }
}

// One plane of a band as the driver hands it to a trait's own plane methods (`Gen::screen`):
// the band's areas, the plane and its table slot, its start words, the band line's table row,
// the first cell's word position, the plane's matrix index (4 before its first cell), its
// output rows and the input kind.
template <typename Ht>
struct OmvoPlaneCall {
    Ht* ht;
    const OMVO_AREA_STRUCT_tag* areas;
    int32_t plane, slot;
    uint32_t w0, w1;
    int32_t table_sel, pos, index;
    OmvoPlaneOut out;
    bool direct;
};

// What a band driver does besides the planes, where generations differ; generation B's are the
// defaults.
struct OmvoDriverOptions {
    // Between bands the error lines are kept as omvo_update_error_lines does.
    bool error_upkeep = true;
    // The dither mask must hold its two guard cells (the first two again after its end), which
    // a cell at the mask's last column reads.
    bool check_mask_guard = false;
    // The lone first pixel is read from RGB input only: an ink-direct band at an odd start is
    // refused (kStatusBadResource) and a band without pixels reads none.
    bool start_cell_rgb_only = false;
    // Input kind OMVO_INPUT_DIRECT + 1 (ten 16-bit inks a pixel) is ink-direct input too.
    bool ten_ink_input = false;
    // The error diffusion's small-dot pass (and the one pass of one bit per dot) keeps its
    // error in the plane's first row (ebuf_row0) and the medium-dot pass in its second; else
    // the other way round.
    bool small_pass_in_first_row = false;
};

template <typename Gen>
struct OmvoRecordOf {
    using type = OMVO_HT_STRUCT_tag;
};
template <typename Gen>
    requires requires { typename Gen::Record; }
struct OmvoRecordOf<Gen> {
    using type = typename Gen::Record;
};
template <typename Gen>
constexpr OmvoDriverOptions omvoDriverOptions() {
    if constexpr (requires { Gen::kDriver; }) {
        return Gen::kDriver;
    } else {
        return {};
    }
}

// The order the planes are halftoned in: the trait's `kPlaneOrder`, else kOmvoPlaneOrder.
template <typename Gen>
constexpr const auto& omvoPlaneOrder() {
    if constexpr (requires { Gen::kPlaneOrder; }) {
        return Gen::kPlaneOrder;
    } else {
        return kOmvoPlaneOrder;
    }
}

// The next word of the generation's generator for the error diffusion's pool: one type for every
// driver of a generation, so that the drivers of 8 and 10 planes share their diffusion's code.
template <typename Gen>
struct OmvoGenDraw {
    typename OmvoRecordOf<Gen>::type* ht;
    uint32_t operator()() const { return Gen::draw(ht); }
};

// `Planes` output planes (8, or 10 with planes 8 and 9 cleared over the band's bytes); eight are
// halftoned.
template <int Bits, OMVO_MODE_ENUM_tag Mode, typename Gen = OmvoGenB, int32_t Planes = 8>
int32_t omvo_band_driver(typename OmvoRecordOf<Gen>::type* ht) {
    using Ht = typename OmvoRecordOf<Gen>::type;
    static_assert(Planes == 8 || Planes == 10, "eight or ten output planes");
    constexpr OmvoCoreForm kForm = kOmvoCoreForm<Ht>;
    constexpr OmvoDriverOptions kOptions = omvoDriverOptions<Gen>();
    static constexpr OmvoDotMasks<Bits> kMasks{};
    const int32_t px_offset = static_cast<int32_t>(ht->px_offset);
    const int32_t line = static_cast<int32_t>(ht->line_no);
    const int32_t wrap = ht->dm.width * ht->dm.height - 1;
    if constexpr (kOptions.check_mask_guard) {
        const int16_t* d = ht->dither_mask;
        if (d == nullptr || d[wrap + 1] != d[0] || d[wrap + 2] != d[1]) {
            return kStatusBadResource;
        }
    }
    if constexpr (requires { Gen::template algosValid<Bits>(ht); }) {
        if (!Gen::template algosValid<Bits>(ht)) {
            return kStatusBadArgument;
        }
    }
    // Each plane's matrix index, 4 before its first cell.
    int32_t offsets[Planes];
    omvo_plane_offsets<Planes>(ht->dm, px_offset, line, offsets);
    // Plane p, row r at first[2p + r]; one input line writes both cell rows into row 0.
    uint8_t* first[2 * Planes];
    for (int32_t p = 0; p < Planes; ++p) {
        first[2 * p] = ht->out_rows[0] + size_t(p) * ht->out_stride;
        first[2 * p + 1] =
            ht->in_lines == 2 ? ht->out_rows[1] + size_t(p) * ht->out_stride : first[2 * p];
    }
    const uint8_t* rows[4] = {ht->in_rows[0], ht->in_rows[1], ht->in_rows[2], ht->in_rows[3]};

    omvo_set_h_area(ht);
    int32_t steps[9];
    omvo_get_input_step(ht->expand_mask, steps);
    OMVO_AREA_STRUCT_tag areas[5];
    int32_t rc = omvo_set_real_ht_area(ht, px_offset, areas);
    if (rc != kStatusOk) {
        return rc;
    }
    int32_t table_sel = 0;
    if constexpr (kForm.blend) {
        rc = omvo_vertical_table(ht, Bits, &table_sel);
    } else {
        rc = omvo_vertical_row(ht, &table_sel);
    }
    if (rc != kStatusOk) {
        return rc;
    }
    if constexpr (kOptions.error_upkeep) {
        omvo_update_error_lines(ht);
    }

    const bool direct = ht->input_kind == OMVO_INPUT_DIRECT ||
                        (kOptions.ten_ink_input && ht->input_kind == OMVO_INPUT_DIRECT + 1);
    const OmvoFirstPixel fp = omvo_first_pixel(ht->out_shift, steps);
    if constexpr (kOptions.start_cell_rgb_only) {
        if (fp.edge && direct) {
            return kStatusBadResource;
        }
    }
    OMVO_RE_STRUCT0_tag words{};
    if (fp.edge) {
        for (int32_t& o : offsets) {
            o = (o + 4) & wrap;
        }
    }
    if (fp.edge && (!kOptions.start_cell_rgb_only || ht->px_count > 0)) {
        // Both top pixels from input row 0, both bottom pixels from row 1.
        const auto gray = [](const uint8_t* px) {
            return omvo_gray(px[OMVO_INPUT_OFF0], px[OMVO_INPUT_OFF1], px[OMVO_INPUT_OFF2]);
        };
        const int32_t top = gray(rows[0]), bottom = gray(rows[1]);
        const int32_t level[2][2] = {{top, top}, {bottom, bottom}};
        if (steps[0] != 0) {
            rows[0] += OMVO_SRC_ADR_INC;
            rows[1] += OMVO_SRC_ADR_INC;
            rows[2] += 1;
            rows[3] += 1;
        }
        if constexpr (Bits == 2) {
            OMVO_SMB_STRUCT_tag thr[9][2][2] = {};
            if constexpr (kForm.blend) {
                omvo_get_smb3_2x2(px_offset, level, areas, ht->h_area, table_sel, rgbTables<2>(ht),
                                  thr);
            } else {
                // Every plane's set of the band's line, whatever area the pixel lies in.
                for (int32_t c = 0; c < 8; ++c) {
                    for (int32_t r = 0; r < 2; ++r) {
                        for (int32_t q = 0; q < 2; ++q) {
                            thr[c][r][q] = ht->smb256[c][table_sel][level[r][q]];
                        }
                    }
                }
            }
            omvo_ht_dither_with_edge<Bits>(ht, offsets, kMasks, ht->out_shift - 1, thr, nullptr,
                                           &words);
        } else {
            int32_t thr[9][2][2] = {};
            if constexpr (kForm.blend) {
                omvo_get_smb3_2x2(px_offset, level, areas, ht->h_area, table_sel,
                                  rgbTables<1>(ht), thr);
            } else {
                // Row 0 of every plane's one-bit table, whatever area the pixel lies in.
                for (int32_t c = 0; c < 8; ++c) {
                    for (int32_t r = 0; r < 2; ++r) {
                        for (int32_t q = 0; q < 2; ++q) {
                            thr[c][r][q] = rgbTables<1>(ht)[c][0][level[r][q]];
                        }
                    }
                }
            }
            omvo_ht_dither_with_edge<Bits>(ht, offsets, kMasks, ht->out_shift - 1, nullptr, thr,
                                           &words);
        }
    }
    if (ht->out_shift > 0) {
        omvo_init_re0_struct<Bits>(first, ht->out_shift, kMasks.shift,
                                   static_cast<int32_t>(ht->in_lines), &words);
    }
    const int32_t x1 = px_offset + fp.column;
    rc = omvo_set_real_ht_area(ht, x1, areas);
    if (rc != kStatusOk) {
        return rc;
    }
    if constexpr (requires { Gen::inkDirect(ht); }) {
        rc = direct ? Gen::inkDirect(ht) : omvo_rgb2cmyk(ht, fp.step_cursor, x1, rows);
    } else {
        rc = direct ? omvo_input_ink_direct(ht) : omvo_rgb2cmyk(ht, fp.step_cursor, x1, rows);
    }
    if (rc != kStatusOk) {
        return rc;
    }

    static_assert(Mode != OMVO_D_MODE4x1 || Bits == 2, "dot mode 4x1 has two bits per dot");
    constexpr const OmvoModeRules* kRules = Gen::template kRules<Bits, Mode>;
    const OmvoGenDraw<Gen> draw{ht};
    constexpr bool kSmallFirst = kOptions.small_pass_in_first_row;
    for (const int32_t p : omvoPlaneOrder<Gen>()) {
        const int32_t c = kOmvoPlaneColour[p];
        const OmvoPlaneOut out{{first[2 * p], first[2 * p + 1]}, kMasks.s};
        const uint32_t w0 = words.word[2 * p], w1 = words.word[2 * p + 1];
        const int32_t index = offsets[p];
        if constexpr (requires(const OmvoPlaneCall<Ht>& call) {
                          Gen::template screen<Bits, Mode>(call);
                      }) {
            Gen::template screen<Bits, Mode>(OmvoPlaneCall<Ht>{
                ht, areas, p, c, w0, w1, table_sel, fp.bit, index, out, direct});
            continue;
        }
        bool diffuse = false;
        if constexpr (requires { Gen::diffuses(ht, p); }) {
            diffuse = Gen::diffuses(ht, p);
        } else {
            diffuse = ht->ht_type == 1 && p >= 4 && p <= 6;
        }
        if (direct) {
            const uint32_t* input = ht->ink_buf.plane[p];
            if (diffuse) {
                omvo_ink_halftone_edMS<Bits, true, kRules, Gen::template Pool>(
                    ht, areas, w0, w1, ht->smb65535[c], table_sel, fp.bit, index, input, out,
                    kSmallFirst ? ht->ebuf_row1[p] : ht->ebuf_row0[p],
                    kSmallFirst ? ht->ebuf_row0[p] : ht->ebuf_row1[p], draw);
            } else {
                omvo_ordered_dither<Bits, true, true>(ht, areas, w0, w1, ht->smb65535[c], table_sel,
                                                      index, input, out, fp.bit);
            }
        } else {
            const uint32_t* input = ht->ink_buf.plane[0];
            const auto& sets = rgbTables<Bits>(ht)[c];
            if (diffuse) {
                omvo_ink_halftone_edMS<Bits, false, kRules, Gen::template Pool>(
                    ht, areas, w0, w1, sets, table_sel, fp.bit, index, input, out,
                    kSmallFirst ? ht->ebuf_row1[p] : ht->ebuf_row0[p],
                    kSmallFirst ? ht->ebuf_row0[p] : ht->ebuf_row1[p], draw);
            } else {
                omvo_ordered_dither<Bits, false, true>(ht, areas, w0, w1, sets, table_sel, index,
                                                       input, out, fp.bit);
            }
        }
    }
    if constexpr (Planes == 10) {
        const size_t bytes = (size_t(Bits) * (uint32_t(ht->out_shift) + ht->px_count) + 7) / 8;
        for (int32_t k = 16; k < 20; ++k) {
            std::memset(first[k], 0, bytes);
        }
    }
    return kStatusOk;
}

} // namespace hl::genB
