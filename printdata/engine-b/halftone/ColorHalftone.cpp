// Colour halftone engine: creation, the two-step resource pull that prepares the kernels'
// tables, the LUT re-sampling onto the 64-point grid and the entry points behind the halftone
// handle (kind 1).
#include "engine-b/halftone/ColorHalftone.h"

#include "common/MemoryManager.h"
#include "common/WorkMem.h"
#include "engine-b/halftone/BandPlanes.h"
#include "engine-b/kernels/BandJobs.h"
#include "foundation/ByteOrder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <span>

namespace hl::genB {

// The points rise unevenly, in steps of 5 and 4, then 3 and 2 from 231 up to 255, so no shift
// turns an input level into a grid index. set_color_pre_tbl_thresh tabulates that mapping instead.
const uint8_t COLOR_GRID_64[64] = {0,   5,   10,  15,  20,  24,  28,  32,  37,  41,  45,  49,  54,
                                   58,  62,  66,  71,  75,  79,  83,  88,  92,  96,  100, 105, 109,
                                   113, 117, 122, 126, 130, 134, 139, 143, 147, 151, 156, 160, 164,
                                   168, 173, 177, 181, 185, 190, 194, 198, 202, 207, 211, 215, 219,
                                   223, 227, 231, 234, 237, 240, 243, 246, 249, 251, 253, 255};

namespace {

// Widest line the set-up sizes buffers for; keeps every buffer size inside 32 bits.
constexpr int32_t kMaxWidth = 1 << 24;

// Read when the dither step builds the smb table, so a change affects only engines that reach that
// step afterwards. ColorHtSetSmbTable replaces null with the default, so the call through it needs
// no check.
ColorSmbTableFn gSmbTable = alt_set_color_smb_tbl;

std::span<WORK_STRUCT_tag> slots(HT_STRUCT_tag* ht) {
    return {ht->work, static_cast<size_t>(kColourWorkSlots)};
}

// Error-diffusion threshold tables by dot mode: input levels, then thresholds.
constexpr int32_t kD1x1[] = {0,  1,   3,   6,   12,  13,  24,  35,  52,
                             53, 102, 125, 144, 160, 170, 190, 210, 255};
// Each threshold belongs to the level at the same index, and set_color_adapted_thresh interpolates
// between neighbours. The thresholds need not rise (254 is followed by 170), but the levels must
// rise strictly, because their differences are divisors.
constexpr int32_t kT1x1[] = {89,  89,  148, 170, 254, 170, 238, 260, 260,
                             280, 330, 390, 410, 460, 510, 560, 550, 642};
constexpr int32_t kD1x2[] = {0,  5,  6,  10, 11,  16,  17,  24,  25,  29,  35, 45,
                             50, 55, 70, 85, 102, 125, 145, 160, 180, 200, 255};
constexpr int32_t kT1x2[] = {120, 195, 255, 292, 169, 201, 213, 237, 241, 250, 269, 295,
                             293, 286, 297, 324, 342, 390, 415, 463, 547, 550, 650};
constexpr int32_t kD2x1One[] = {0, 1, 2, 5, 8, 9, 14, 23, 40, 41, 48, 49, 102, 180, 255};
constexpr int32_t kT2x1One[] = {70,  80,  100, 183, 242, 150, 170, 190,
                                220, 280, 280, 290, 340, 550, 640};
// The one-bit pair above without its knot at level 9 (threshold 150), so the two curves differ
// only between levels 8 and 14.
constexpr int32_t kD2x1Two[] = {0, 1, 2, 5, 8, 14, 23, 40, 41, 48, 49, 102, 180, 255};
constexpr int32_t kT2x1Two[] = {70, 80, 100, 183, 242, 170, 190, 220, 280, 280, 290, 340, 550, 640};
constexpr int32_t kD4x1[] = {0,  5,  8,   9,   16,  17,  24,  28,  29,  38,  48,  49, 55,
                             70, 85, 100, 120, 135, 150, 165, 180, 200, 220, 230, 255};
constexpr int32_t kT4x1[] = {48,  127, 171, 204, 302, 208, 236, 241, 243, 271, 277, 294, 287,
                             294, 327, 341, 382, 402, 430, 482, 546, 549, 586, 605, 645};

// Bytes a LUT entry must carry for the packing of an ink count to read only its own entry.
int32_t entryBytesNeeded(int32_t ink_num) {
    // Seven inks need eight bytes like eight inks do, because packLut reads p[6] and p[7] for
    // every count other than 4 and 6.
    return ink_num == 4 ? 4 : ink_num == 6 ? 6 : 8;
}

// Packs one re-sampled LUT buffer in place (see the step-1 description in the engine notes).
void packLut(uint8_t* buf, int32_t ink_num, int32_t entry_bytes) {
    const size_t n = static_cast<size_t>(kLutGridEntries);
    const size_t e = static_cast<size_t>(entry_bytes);
    // Four inks shrink or keep the entry size, so packing front to back is enough: entry i is
    // written at 4 * i, never beyond its source at i * e, and later entries are still intact when
    // their turn comes.
    if (ink_num == 4) {
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* p = buf + i * e;
            // Shifts fix the layout by value: the first ink sits in the top byte of the word on
            // any host, while memcpy stores the word in the host's own order.
            const uint32_t w =
                uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
            std::memcpy(buf + 4 * i, &w, 4);
        }
        return;
    }
    size_t base = 0;
    // Here the entries grow to 8 bytes, and writing forwards would run over unread input. The
    // input is therefore moved to the end of the 8 * n byte area first. With e = 6 the base is 2 *
    // n; the last entry is read at 8 * n - 6 and written at 8 * n - 8, and each entry is read in
    // full before its words are stored.
    if (ink_num == 6 && e != 8) {
        base = (8 - e) * n;
        std::memmove(buf + base, buf, e * n);
    }
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = buf + base + i * e;
        const uint32_t w0 =
            uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
        // The fifth and sixth bytes go in swapped, p[5] above p[4]; a reader of the second word
        // must expect that order. For six inks the low half stays 0.
        uint32_t w1 = uint32_t(p[5]) << 24 | uint32_t(p[4]) << 16;
        if (ink_num != 6) {
            w1 |= uint32_t(p[6]) << 8 | uint32_t(p[7]);
        }
        std::memcpy(buf + 8 * i, &w0, 4);
        std::memcpy(buf + 8 * i + 4, &w1, 4);
    }
}

// Re-seeds the noise generator; the next kernel call clears every error row. The band call
// hands the held line number on as the previous one, so it is reset too: otherwise the first
// band of the next page would see the last line of the page before.
void seedGenerator(COLOR_HT_STRUCT_tag* state) {
    init_by_array(kDitherNoiseKey, 4, &state->mt);
    state->prev_line_no = -4;
    state->line_no = -4;
}

} // namespace

// First set-up step: gets the state, LUT, error and ink buffers, then derives the modes and tables
// from them. On failure it returns at once and leaves the slots already filled in ht->work, where
// Refine_HalftoneDelete releases them with the rest.
int32_t color_build_working_state(HT_STRUCT_tag* ht) {
    const HT_INFO& info = ht->ht_info;
    const int32_t width = info.word[kHtMaxWidth];
    // At the upper limit the largest buffer, 64 * stride, comes to 1073745920 bytes, which still
    // fits the uint32_t sizes used below.
    if (width < 0 || width > kMaxWidth) {
        return kStatusBadArgument;
    }
    int32_t rc =
        get_work_mem(&ht->work[COLOR_WORK_COLOR_HT_STRUCT], sizeof(COLOR_HT_STRUCT_tag), 1);
    if (rc != kStatusOk) {
        return rc;
    }
    auto* state = static_cast<COLOR_HT_STRUCT_tag*>(ht->work[COLOR_WORK_COLOR_HT_STRUCT].address);
    ht->color_ht = state;
    state->width = width;
    state->ht_info_13 = info.word[kHtToolParam];
    state->h_conv_mode = info.word[kHtExpansion];
    state->dual_out = info.word[kHtTwoLines];
    state->out_bits = info.word[kHtBitsPerDot];
    state->method = info.word[kHtMethod];
    state->input_type = info.word[kHtInputType];
    state->lut_entry_bytes = ht->lut[0].outputs;

    rc = get_work_mem(&ht->work[COLOR_WORK_LUT], static_cast<uint32_t>(ht->lut_num) * kLutSlotBytes,
                      1);
    if (rc != kStatusOk) {
        return rc;
    }
    auto* lut_base = static_cast<uint8_t*>(ht->work[COLOR_WORK_LUT].address);
    state->lut[0] = reinterpret_cast<uint32_t*>(lut_base);
    // With one LUT both pointers name the same table, so a reader may use either index without
    // asking how many there are.
    state->lut[1] =
        ht->lut_num == 1 ? state->lut[0] : reinterpret_cast<uint32_t*>(lut_base + kLutSlotBytes);

    // Cells per error row: width + 60 rounded down to a multiple of 4, plus 4, which leaves 61 to
    // 64 cells beyond the width. Widths 100 and 101 both give 164. The 64 * stride bytes are 16
    // rows of four-byte cells, an even and an odd row for each of 8 planes.
    const uint32_t stride = static_cast<uint32_t>((width + 60) - ((width + 60) % 4) + 4);
    rc = get_work_mem(&ht->work[COLOR_WORK_ERROR_BUFFER], 64 * stride, 1);
    if (rc != kStatusOk) {
        return rc;
    }
    state->ebuf_size = 64 * stride;
    state->ebuf = ht->work[COLOR_WORK_ERROR_BUFFER].address;
    auto* cells = static_cast<int32_t*>(state->ebuf);
    // Row pointers start COLOR_ED_SIDE_MARGIN cells inside their row, so small negative columns
    // still land in that row's own margin. Rows alternate even and odd: plane 1 has rows 2 and 3.
    for (uint32_t k = 0; k < 8; ++k) {
        state->ebuf_even[k] = cells + COLOR_ED_SIDE_MARGIN + 2 * k * stride;
        state->ebuf_odd[k] = cells + COLOR_ED_SIDE_MARGIN + (2 * k + 1) * stride;
    }

    // One block holds the edge flags and, behind them, eight ink lines. Both sizes are multiples
    // of 4, which keeps every uint32_t pointer into it aligned. Width 100 gives 16 bytes of flags
    // and 204 bytes a line, room for one bit and two bytes per column.
    const uint32_t flags = static_cast<uint32_t>(((width / 8 + 1) & ~3) + 4);
    const uint32_t line = static_cast<uint32_t>(((2 * width) & ~3) + 4);
    rc = get_work_mem(&ht->work[COLOR_INK_BUFFER], flags + 8 * line, 1);
    if (rc != kStatusOk) {
        return rc;
    }
    auto* ink = static_cast<uint8_t*>(ht->work[COLOR_INK_BUFFER].address);
    state->edge_flags = reinterpret_cast<uint32_t*>(ink);
    for (uint32_t k = 0; k < 8; ++k) {
        state->ink_cells[k] = reinterpret_cast<uint32_t*>(ink + flags + k * line);
    }

    state->dot_mode = get_mode(info.word[kHtHRes], info.word[kHtVRes]);
    if (state->dot_mode == D_MODE_NONE) {
        return kStatusBadResource;
    }
    state->ink_num = get_ink_count(info.word[kHtOutputType]);
    if (state->ink_num == 0) {
        return kStatusBadResource;
    }
    // The in-place packing reads each entry before it is overwritten only when the entry is
    // wide enough for the ink count; both LUTs are packed with the first one's entry width.
    const int32_t entry = state->lut_entry_bytes;
    if (entry < entryBytesNeeded(state->ink_num) || entry > 8 ||
        (ht->lut_num == 2 && ht->lut[1].outputs != entry)) {
        return kStatusBadResource;
    }

    // Both LUTs go through the same inp_grid, which each rebuild overwrites, so the rebuilds must
    // stay one after the other.
    rc = color_rebuild_lut_3d(ht, 0);
    if (rc != kStatusOk) {
        return rc;
    }
    if (ht->lut_num == 1) {
        // Copied only after the rebuild, so the second record already describes the 64-point grid
        // rather than the one that was supplied.
        ht->lut[1] = ht->lut[0];
    } else {
        rc = color_rebuild_lut_3d(ht, 1);
        if (rc != kStatusOk) {
            return rc;
        }
    }
    packLut(lut_base, state->ink_num, entry);
    // Tested by lut_num because a lone LUT is shared by both state pointers; packing it a second
    // time would treat finished words as raw entries.
    if (ht->lut_num == 2) {
        packLut(lut_base + kLutSlotBytes, state->ink_num, entry);
    }

    // Must follow the rebuild, which replaced axis_r with COLOR_GRID_64: the table has to index
    // the re-sampled grid, not the grid of the source LUT.
    set_color_pre_tbl_thresh(state->pre_tbl_thresh, ht->lut[0].axis_r);
    set_color_adapted_thresh(state->dot_mode, state->out_bits, state->adapted_thresh);
    return kStatusOk;
}

namespace {

int32_t setupStep1(HT_STRUCT_tag* ht, int32_t* next) {
    const int32_t rc = color_build_working_state(ht);
    if (rc != kStatusOk) {
        return rc;
    }
    const COLOR_HT_STRUCT_tag* state = ht->color_ht;
    // Picks the mask resource to pull next: an id of 0 or more is used as it is, -1 asks for the
    // default of the dot mode. In the remaining cases the caller's value in next stays unchanged.
    const int32_t dither_id = ht->lut[0].ubec_ids[0];
    if (dither_id >= 0) {
        *next = dither_id;
    } else if (dither_id == -1) {
        if (const int32_t mask = color_dot_mode_dither_mask(state->dot_mode); mask >= 0) {
            *next = mask;
        }
    }
    return kStatusOk;
}

} // namespace

// The dot mode itself is the index into the four masks, so the enumerators from D_MODE1x1 to
// D_MODE4x1 and the table must keep the same order. Outside that range the result is -1, and
// setupStep1 then leaves next alone.
int32_t color_dot_mode_dither_mask(int32_t dot_mode) {
    static constexpr int32_t kDefaultMask[4] = {701, 704, 702, 703};
    return dot_mode >= D_MODE1x1 && dot_mode <= D_MODE4x1 ? kDefaultMask[dot_mode] : -1;
}

// Second set-up step, which needs the state, the dot mode and the output bits from the first. It
// loads the mask, builds the smb tables and decides whether the pull ends (next is -1) or goes on
// to a border resource.
int32_t color_set_dither_and_tables(HT_STRUCT_tag* ht, const uint8_t* res, size_t len,
                                    int32_t* next) {
    COLOR_HT_STRUCT_tag* state = ht->color_ht;
    if (state == nullptr) {
        return kStatusBadArgument;
    }
    int32_t rc = set_dither_matrix(ht, res, len);
    if (rc != kStatusOk) {
        return rc;
    }
    rc = gSmbTable(state->smb, state->dot_rate, ht->lut[0].smb_info,
                   ht->ht_info.word[kHtOutputType], state->out_bits);
    if (rc != kStatusOk) {
        return rc;
    }
    // Both border records are reset before the early return, so an engine without border
    // information still has defined, empty areas for its bands to read.
    init_border_info_struct(state);
    init_v_border_info_struct(&state->v_border);
    if (ht->ht_info.word[kHtBorderInfo] == 0) {
        *next = -1;
        return kStatusOk;
    }
    // Border information is accepted for two-bit output only.
    if (state->out_bits == 1) {
        return kStatusBadResource;
    }
    *next = ht->lut[0].smb_ids[1];
    return kStatusOk;
}

void ColorHtSetSmbTable(ColorSmbTableFn fn) {
    // Null brings the default builder back.
    gSmbTable = fn != nullptr ? fn : alt_set_color_smb_tbl;
}

COLOR_HT_MODE_tag get_mode(int32_t h_res, int32_t v_res) {
    // Widened because 4 * v or 2 * h can exceed 32 bits. Only exact ratios match: 1200 by 600
    // gives D_MODE2x1, 600 by 1200 gives D_MODE1x2, and 1000 by 600 gives D_MODE_NONE, which the
    // set-up refuses.
    const int64_t h = h_res;
    const int64_t v = v_res;
    if (h == v) {
        return D_MODE1x1;
    }
    if (h == 2 * v) {
        return D_MODE2x1;
    }
    if (h == 4 * v) {
        return D_MODE4x1;
    }
    if (2 * h == v) {
        return D_MODE1x2;
    }
    if (h == 3 * v) {
        return D_MODE3x1;
    }
    return D_MODE_NONE;
}

// The result 0 marks an output type without an ink count; color_build_working_state turns it into
// kStatusBadResource.
int32_t get_ink_count(int32_t output_type) {
    switch (output_type) {
    case 1:
    case 5:
        return 4;
    case 3:
        return 6;
    case 4:
    case 6:
    case 7:
        return 7;
    case 9:
        return 8;
    default:
        return 0;
    }
}

int32_t color_halftone_new_select_halftone_type(int32_t out_bits) {
    return out_bits == 1 ? kHtTypeOneBit : out_bits == 2 ? kHtTypeTwoBit : -1;
}

// Fills 256 entries by straight lines between the knots, scaled by 1 << shift and rounded to the
// nearest integer. With the 1x1 tables and shift 2, level 2 lies between knots 1 (89) and 3 (148):
// 236 * 1 / 2 + 356 + 0.5 is 474.5, stored as 474.
void make_color_adapted_thresh(int32_t* table, const int32_t* levels, const int32_t* thresh,
                               int32_t count, int32_t shift) {
    int32_t l = 0;
    const double scale = static_cast<double>(1 << shift);
    for (int32_t m = 0; m < 256; ++m) {
        // One step per level is enough because the levels are whole numbers that rise by at least
        // 1. A level equal to a knot still belongs to the interval ending there, and the test on
        // count keeps l + 1 inside the arrays.
        if (l + 2 < count && levels[l + 1] < m) {
            ++l;
        }
        const double t0 = thresh[l] * scale;
        const double t1 = thresh[l + 1] * scale;
        const double v = (t1 - t0) * (m - levels[l]) / (levels[l + 1] - levels[l]) + t0 + 0.5;
        table[m] = static_cast<int32_t>(std::floor(v));
    }
}

void set_color_adapted_thresh(int32_t dot_mode, int32_t out_bits, int32_t* table) {
    // One N for both parameters makes a level table and a threshold table of different lengths a
    // compile error. The fixed shift of 2 stores thresholds times four.
    auto make = [table]<size_t N>(const int32_t(&d)[N], const int32_t(&t)[N]) {
        make_color_adapted_thresh(table, d, t, static_cast<int32_t>(N), 2);
    };
    switch (dot_mode) {
    case D_MODE1x1:
        make(kD1x1, kT1x1);
        break;
    case D_MODE1x2:
        make(kD1x2, kT1x2);
        break;
    case D_MODE2x1:
    // D_MODE3x1 shares the 2x1 curves. A mode or bit count without a curve leaves the table
    // untouched.
    case D_MODE3x1:
        if (out_bits == 1) {
            make(kD2x1One, kT2x1One);
        } else if (out_bits == 2) {
            make(kD2x1Two, kT2x1Two);
        }
        break;
    case D_MODE4x1:
        make(kD4x1, kT4x1);
        break;
    default:
        break;
    }
}

// Maps an input level to a grid position with 8 fraction bits: point l is stored as l * 256, and
// level 255 on the 64-point grid as 63 * 256 = 16128. The index l always names the first point not
// yet passed.
void set_color_pre_tbl_thresh(int32_t* table, const uint8_t* points) {
    int32_t l = 0;
    for (int32_t level = 0; level < 256; ++level) {
        if (l < 64 && level == points[l]) {
            table[level] = l * 256;
            // Repeated points (allowed in imported grids) would leave a zero-width interval.
            while (l < 64 && points[l] == level) {
                ++l;
            }
        } else if (l > 0 && l < 64 && level < points[l]) {
            // Measured back from the upper point. Between points 0 and 5, level 3 gives 256 - 255
            // * 2 / 5 = 154. The factor 255 rather than 256 keeps the result above the value of
            // the lower point.
            table[level] = 256 * l - (255 * (points[l] - level)) / (points[l] - points[l - 1]);
        } else {
            // Grids that do not start at 0 or end at 255 are refused before this is called;
            // keep such a table inside the grid all the same.
            table[level] = l == 0 ? 0 : 256 * (l - 1);
        }
    }
}

void init_border_info_struct(COLOR_HT_STRUCT_tag* state) {
    std::memset(state->border_info, 0, sizeof(state->border_info));
}

// Leaves both transition zones empty: each half becomes three zeros and three V_SIZE_MAX, so the
// ranges from entry 1 to 2 and from entry 3 to 4, which changesPlaneInput tests, contain no line.
void init_v_border_info_struct(V_BORDER_INFO_STRUCT_tag* border) {
    for (auto& half : border->line) {
        for (int32_t i = 0; i < 3; ++i) {
            half[i] = 0;
            half[3 + i] = V_SIZE_MAX;
        }
    }
}

// The target buffer comes from the state, so this can run only once color_build_working_state has
// set the LUT pointers. A setup_threads of 0 counts as one thread.
int32_t color_rebuild_lut_3d(HT_STRUCT_tag* ht, int32_t n) {
    if (ht == nullptr || ht->color_ht == nullptr || n < 0 || n > 1) {
        return kStatusBadArgument;
    }
    return rebuild_lut_3d_64(ht->lut[n], ht->color_ht->inp_grid,
                             reinterpret_cast<uint8_t*>(ht->color_ht->lut[n]),
                             std::max(ht->setup_threads, 1));
}

int32_t rebuild_lut_3d_64(LUT_STRUCT& rec, INP_COLOR_GRID_STRUCT_tag& grid, uint8_t* out,
                          int32_t threads) {
    const int32_t points = rec.grid_r;
    // A cube grid of 2..64 rising points from 0 to 255 covers every input level.
    if (points < 2 || points > 64 || rec.grid_g != points || rec.grid_b != points ||
        rec.axis_r[0] != 0 || rec.axis_r[points - 1] != 255 || rec.data == nullptr) {
        return kStatusBadResource;
    }
    // Strictly rising points are what make the division by span below valid; a repeated point
    // would give a span of 0.
    for (int32_t k = 1; k < points; ++k) {
        if (rec.axis_r[k] <= rec.axis_r[k - 1]) {
            return kStatusBadResource;
        }
    }
    // For each level, finds the interval it falls in and its position there in 128ths, rounded.
    // With just the points 0 and 255, level 128 gives (128 * 128 + 127) / 255 = 64.
    int32_t k = 0;
    for (int32_t level = 0; level < 256; ++level) {
        // The bound keeps k at the last interval, so level 255 gets the full fraction 128 there
        // instead of starting an interval that has no upper point. An inner point starts its own
        // interval with fraction 0.
        while (k + 2 < points && rec.axis_r[k + 1] <= level) {
            ++k;
        }
        const int32_t p0 = rec.axis_r[k];
        const int32_t span = rec.axis_r[k + 1] - p0;
        grid.cell[level] = k;
        grid.fraction[level] = ((level - p0) * 128 + span / 2) / span;
    }
    // The source's point count and data go into grid before the record is rewritten to describe
    // the 64-point result; in the reverse order the source size would be lost.
    grid.points = points;
    grid.channels = rec.outputs;
    grid.data = rec.data;
    rec.grid_r = rec.grid_g = rec.grid_b = 64;
    std::memcpy(rec.axis_r, COLOR_GRID_64, 64);
    std::memcpy(rec.axis_g, COLOR_GRID_64, 64);
    std::memcpy(rec.axis_b, COLOR_GRID_64, 64);
    std::array<int32_t, 64> levels{};
    for (int32_t i = 0; i < 64; ++i) {
        levels[static_cast<size_t>(i)] = COLOR_GRID_64[i];
    }
    return enc_dec_lut_rebuild(out, &rec, &grid, levels.data(), threads);
}

// Each draw advances the generator held in the state, so the order of calls decides which dot gets
// which number.
uint32_t RAND(MT_STRUCT_tag* mt) {
    return genrand_int32(mt);
}

int16_t color_le_to_int16(const uint8_t* p) {
    return hl::LoadLEI16(p);
}

int32_t color_le_to_int32(const uint8_t* p) {
    return hl::LoadLEI32(p);
}

int32_t set_gmd_params_to_ht_handle(void*, void*, void*) {
    return kStatusOk;
}

// Creates the handle block, copies the settings and LUT records into it and names the first
// resource to pull. No working buffers are made here; they come with the first resource step.
int32_t color_halftone_new(const HT_INFO* ht, LUT_STRUCT* const* luts, int32_t* next,
                           HT_STRUCT_tag** engine) {
    if (engine == nullptr) {
        return kStatusBadArgument;
    }
    *engine = nullptr;
    if (ht == nullptr || luts == nullptr || luts[0] == nullptr || next == nullptr) {
        return kStatusBadArgument;
    }
    const int32_t output_type = ht->word[kHtOutputType];
    const int32_t bits = ht->word[kHtBitsPerDot];
    if (ht->word[kHtInputType] == 0 || output_type == 0 || output_type == 5 ||
        (bits != 1 && bits != 2)) {
        return kStatusBadArgument;
    }
    void* handle = nullptr;
    int32_t err = 0;
    auto* block = static_cast<HT_STRUCT_tag*>(
        HhtLocalAlloc(&handle, &err, static_cast<int32_t>(sizeof(HT_STRUCT_tag)), 1));
    if (block == nullptr) {
        // An allocation that fails without a code of its own must still not be reported as
        // kStatusOk.
        return err != kStatusOk ? err : kStatusAllocFailed;
    }
    // Kept in the block itself, because Refine_HalftoneDelete needs it to unlock and free that
    // block.
    block->self_handle = handle;
    block->ht_info = *ht;
    block->lut[0] = *luts[0];
    if (luts[1] != nullptr) {
        block->lut_num = 2;
        block->lut[1] = *luts[1];
    } else {
        block->lut_num = 1;
    }
    // Every slot is initialised now because delete, lock and size calls walk all of them,
    // including slots the set-up has not reached.
    for (auto& slot : block->work) {
        init_workstruct(&slot);
    }
    block->pull.moveTo(HtStep::Created);
    block->ht_type = color_halftone_new_select_halftone_type(bits);
    *next = block->lut[0].ht_id;
    *engine = block;
    return kStatusOk;
}

int32_t color_halftone_set_resouce(HT_STRUCT_tag* ht, const uint8_t* res, size_t len,
                                   int32_t* next) {
    if (ht == nullptr || next == nullptr) {
        return kStatusBadArgument;
    }
    const int32_t method = ht->ht_info.word[kHtMethod];
    const int32_t bits = ht->ht_info.word[kHtBitsPerDot];
    if ((method != 1 && method != 3) || (bits != 1 && bits != 2)) {
        return kStatusBadArgument;
    }
    // The position in the pull, not the caller, decides which step a call performs. It advances
    // only after the checks above, so a call they refuse does not use up a step.
    switch (ht->pull.advance()) {
    case HtStep::HalftoneResource:
        return setupStep1(ht, next);
    case HtStep::DitherMask:
        return color_set_dither_and_tables(ht, res, len, next);
    default:
        return kStatusBadResource;
    }
}

// --- Entry points behind the halftone handle ---------------------------------------------------

int32_t Refine_HalftoneNew(const HT_INFO* ht, void* const* luts, const void* /*reserved*/,
                           int32_t* next, void** engine) {
    // The array must have two entries, of which the second may be null for an engine with one LUT.
    if (engine == nullptr || luts == nullptr) {
        return kStatusBadArgument;
    }
    LUT_STRUCT* const list[2] = {static_cast<LUT_STRUCT*>(luts[0]),
                                 static_cast<LUT_STRUCT*>(luts[1])};
    HT_STRUCT_tag* block = nullptr;
    const int32_t rc = color_halftone_new(ht, list, next, &block);
    *engine = block;
    return rc;
}

int32_t Refine_HalftoneSetResource(void* engine, const uint8_t* data, size_t length,
                                   int32_t* next) {
    return Refine_HalftoneSetResourceWith(color_halftone_set_resouce, seedGenerator, engine, data,
                                          length, next);
}

// Shared body of the resource pull, with the set-up step and the seeding passed in so that another
// variant can supply its own. An engine of another type skips the step and returns kStatusOk with
// next untouched.
int32_t Refine_HalftoneSetResourceWith(ColorSetUpStep set_up,
                                       void (*seed)(COLOR_HT_STRUCT_tag* state), void* engine,
                                       const uint8_t* data, size_t length, int32_t* next) {
    auto* ht = static_cast<HT_STRUCT_tag*>(engine);
    if (ht == nullptr) {
        return kStatusBadArgument;
    }
    int32_t rc = kStatusOk;
    if (ht->ht_type == kHtTypeOneBit || ht->ht_type == kHtTypeTwoBit) {
        rc = set_up(ht, data, length, next);
    }
    // Seeds after the step that created the state and not again after the mask step. The set-up's
    // result is returned unchanged either way.
    if (ht->color_ht != nullptr && ht->pull.at(HtStep::HalftoneResource)) {
        seed(ht->color_ht);
    }
    return rc;
}

namespace {

// The band call's common part: the band fields into the state, the checks and the arranged
// input lines; the state, or null with the result in `rc` (0 for a band with nothing to do).
COLOR_HT_STRUCT_tag* startBand(HT_STRUCT_tag* ht, const uint8_t* const* src, uint8_t* const* dst,
                               uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                               uint32_t start_x, uint32_t lines, uint32_t line_no, int32_t& rc) {
    rc = kStatusOk;
    COLOR_HT_STRUCT_tag* state = ht->color_ht;
    state->in_lines = src;
    state->out_planes = dst;
    state->out_stride = out_line_bytes;
    // The planes of earlier split bands may still read the first bit and the pixel count (a split
    // band whose values differ waits until none runs): they are written only when they change.
    if (state->first_bit != bit_offset) {
        state->first_bit = bit_offset;
    }
    if (state->pixel_count != static_cast<int32_t>(pixels)) {
        state->pixel_count = static_cast<int32_t>(pixels);
    }
    state->start_pixel = static_cast<int32_t>(start_x);
    state->band_end = static_cast<int32_t>(pixels + start_x);
    state->in_line_num = static_cast<int32_t>(lines);
    // The old number must move over before line_no is overwritten, since the pair shows whether
    // lines were skipped. This happens ahead of the checks, so a band they stop also counts as the
    // previous one.
    state->prev_line_no = state->line_no;
    state->line_no = static_cast<int32_t>(line_no);

    RefineBandSetup setup{};
    setup.method = state->method;
    setup.align_mask = state->h_conv_mode;
    setup.two_lines = state->dual_out;
    setup.max_width = state->width;
    setup.bits_per_dot = state->out_bits;
    setup.dot_mode = state->dot_mode;
    setup.ink_count = state->ink_num;
    RefineBand band{src, dst, bit_offset, pixels, start_x, lines};
    rc = refine_check_band(setup, band);
    if (rc != kStatusOk) {
        return nullptr;
    }
    std::array<const uint8_t*, 4> arranged{};
    rc = refine_arrange_lines(ht->lut_num, lines, src, &arranged);
    if (rc != kStatusOk) {
        return nullptr;
    }
    // Copied into the engine because arranged ends with this function, while the state's in_lines
    // is read after it returns.
    for (size_t i = 0; i < 4; ++i) {
        ht->band_lines[i] = arranged[i];
    }
    state->in_lines = ht->band_lines;
    return state;
}

// The engine: null with the result in `rc` for a band that stops before the state.
HT_STRUCT_tag* bandEngine(void* engine, int32_t& rc) {
    auto* ht = static_cast<HT_STRUCT_tag*>(engine);
    rc = kStatusOk;
    if (ht == nullptr) {
        rc = kStatusBadArgument;
        return nullptr;
    }
    // These two types accept a band and do nothing: null together with kStatusOk, which the
    // callers return as success.
    if (ht->ht_type == 10 || ht->ht_type == 11) {
        return nullptr;
    }
    if (ht->ht_type != kHtTypeOneBit && ht->ht_type != kHtTypeTwoBit) {
        rc = kStatusBadResource;
        return nullptr;
    }
    // Also the case after Refine_HalftoneUnlock, which clears this pointer until the engine is
    // locked again.
    if (ht->color_ht == nullptr) { // bands before the resource pull
        rc = kStatusBadArgument;
        return nullptr;
    }
    return ht;
}

// Whether a band changes what the planes of earlier bands read: the fields of the state they
// read (the pixel count, the first bit, the line areas), the blended table of a vertical
// transition row, or every error row (the clear after skipped lines).
bool changesPlaneInput(const COLOR_HT_STRUCT_tag& st, int32_t bit_offset, uint32_t pixels,
                       uint32_t line_no) {
    const int64_t y = int32_t(line_no);
    const int32_t* zone = st.v_border.line[1];
    AREA_STRUCT_tag areas[5];
    // Built into a local array and compared, so the areas that running planes are reading stay
    // untouched.
    kern::build_line_areas(&st, areas);
    return bit_offset != st.first_bit || int32_t(pixels) != st.pixel_count ||
           y > int64_t(st.line_no) + 2 || (y >= zone[1] && y < zone[2]) ||
           (y >= zone[3] && y < zone[4]) || std::memcmp(areas, st.h_area, sizeof areas) != 0;
}

} // namespace

int32_t Refine_Halftone(void* engine, const uint8_t* const* src, uint8_t* const* dst,
                        uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                        uint32_t start_x, uint32_t lines, uint32_t line_no, int32_t /*reserved*/,
                        void* /*reserved_ptr*/) {
    return Refine_HalftoneBand(refine_select_kernel, engine, src, dst, out_line_bytes, bit_offset,
                               pixels, start_x, lines, line_no);
}

int32_t Refine_HalftoneBand(ColorKernelSelector select, void* engine, const uint8_t* const* src,
                            uint8_t* const* dst, uint32_t out_line_bytes, int32_t bit_offset,
                            uint32_t pixels, uint32_t start_x, uint32_t lines, uint32_t line_no) {
    int32_t rc = kStatusOk;
    HT_STRUCT_tag* ht = bandEngine(engine, rc);
    if (ht == nullptr) {
        return rc;
    }
    COLOR_HT_STRUCT_tag* state =
        startBand(ht, src, dst, out_line_bytes, bit_offset, pixels, start_x, lines, line_no, rc);
    if (state == nullptr) {
        return rc;
    }
    const ColorKernel kernel = select(state->out_bits, state->dot_mode, state->ink_num);
    // Without a kernel for this combination the band ends as kStatusOk, with the state already
    // moved on to its line number.
    return kernel != nullptr ? kernel(state) : kStatusOk;
}

// Takes effect only if called before the first resource step, because the LUTs are re-sampled
// there.
int32_t Refine_HalftoneSetUpThreads(void* engine, int32_t threads) {
    auto* ht = static_cast<HT_STRUCT_tag*>(engine);
    if (ht == nullptr || threads < 0) {
        return kStatusBadArgument;
    }
    ht->setup_threads = threads;
    return kStatusOk;
}

int32_t Refine_HalftoneSplit(void* engine, const uint8_t* const* src, uint8_t* const* dst,
                             uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                             uint32_t start_x, uint32_t lines, uint32_t line_no, bool idle,
                             HtBandPlanes& planes) {
    return Refine_HalftoneSplitWith(refine_select_kernel, refine_select_split, engine, src, dst,
                                    out_line_bytes, bit_offset, pixels, start_x, lines, line_no,
                                    idle, planes);
}

// Ordered step of a split band. With idle false, planes of earlier bands may still run, and a band
// that would alter what they read is put back with kStatusWaitForPlanes.
int32_t Refine_HalftoneSplitWith(ColorKernelSelector select, SplitKernelSelector select_split,
                                 void* engine, const uint8_t* const* src, uint8_t* const* dst,
                                 uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                                 uint32_t start_x, uint32_t lines, uint32_t line_no, bool idle,
                                 HtBandPlanes& planes) {
    // Emptied first, so each early return below leaves Count() at 0 and no job of an earlier band
    // behind.
    planes.Clear();
    int32_t rc = kStatusOk;
    HT_STRUCT_tag* ht = bandEngine(engine, rc);
    if (ht == nullptr) {
        return rc;
    }
    const COLOR_HT_STRUCT_tag& st = *ht->color_ht;
    const SplitKernel split = select_split(st.out_bits, st.dot_mode, st.ink_num);
    if (split == nullptr) {
        // Chosen before startBand, because the whole-band call runs startBand itself; running it
        // twice would make this band its own predecessor.
        return Refine_HalftoneBand(select, engine, src, dst, out_line_bytes, bit_offset, pixels,
                                   start_x, lines, line_no);
    }
    // Returns before anything in the state has changed, so the caller can repeat the same call
    // with idle true once the planes have ended.
    if (!idle && changesPlaneInput(st, bit_offset, pixels, line_no)) {
        return kStatusWaitForPlanes;
    }
    COLOR_HT_STRUCT_tag* state =
        startBand(ht, src, dst, out_line_bytes, bit_offset, pixels, start_x, lines, line_no, rc);
    if (state == nullptr) {
        return rc;
    }
    try {
        rc = split(state, planes.Jobs());
    } catch (const std::bad_alloc&) { // the band's own cells
        rc = kStatusAllocFailed;
    }
    if (rc != kStatusOk) {
        // A split that fails may already have entered some jobs; clearing them keeps the caller
        // from running planes of a failed band.
        planes.Clear();
    }
    return rc;
}

// Starts the next page with the same noise sequence and no previous line, while buffers and tables
// stay in place.
int32_t Refine_HalftonePageEnd(void* engine) {
    auto* ht = static_cast<HT_STRUCT_tag*>(engine);
    if (ht == nullptr || ht->color_ht == nullptr) {
        return kStatusBadArgument;
    }
    seedGenerator(ht->color_ht);
    return kStatusOk;
}

// The slots go first because their records lie inside the block. The handle is copied out since
// the block may not be readable once unlocked. A slot failure does not stop the block's release;
// the first error in the order slots, unlock, free is returned.
int32_t Refine_HalftoneDelete(void* engine) {
    auto* ht = static_cast<HT_STRUCT_tag*>(engine);
    if (ht == nullptr) {
        return kStatusOk;
    }
    const int32_t slots_rc = free_all_work_mem(slots(ht));
    void* own = ht->self_handle;
    const int32_t unlock_rc = MemUnlock(own);
    const int32_t free_rc = unlock_rc == kStatusOk ? MemFree(own) : kStatusOk;
    if (slots_rc != kStatusOk) {
        return slots_rc;
    }
    return unlock_rc != kStatusOk ? unlock_rc : free_rc;
}

int32_t Refine_HalftoneLock(void* engine) {
    auto* ht = static_cast<HT_STRUCT_tag*>(engine);
    if (ht == nullptr) {
        return kStatusBadArgument;
    }
    const int32_t rc = lock_all_work_mem(slots(ht));
    // Taken from the slot again because unlocking cleared it, and the address may differ after a
    // new lock.
    ht->color_ht = static_cast<COLOR_HT_STRUCT_tag*>(ht->work[COLOR_WORK_COLOR_HT_STRUCT].address);
    return rc;
}

int32_t Refine_HalftoneUnlock(void* engine) {
    auto* ht = static_cast<HT_STRUCT_tag*>(engine);
    if (ht == nullptr) {
        return kStatusBadArgument;
    }
    const int32_t rc = unlock_all_work_mem(slots(ht));
    // Cleared so that a band call on an unlocked engine is refused instead of using an address
    // that may no longer hold.
    ht->color_ht = nullptr;
    return rc;
}

int32_t Refine_HalftoneWorkSize(void* engine) {
    auto* ht = static_cast<HT_STRUCT_tag*>(engine);
    if (ht == nullptr) {
        return 0;
    }
    // Counts the work slots only, not the handle block itself.
    return static_cast<int32_t>(work_mem_size(slots(ht)));
}

} // namespace hl::genB
