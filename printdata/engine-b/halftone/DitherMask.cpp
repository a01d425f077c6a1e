// Dither-mask resource reader of the colour halftone engine and the small set-up routines the
// kernels call at the start of a band: mask start positions, input line and output plane
// lists, the input-step rows and the direct ink input stage.
#include "common/WorkMem.h"
#include "engine-b/halftone/ColorHalftone.h"
#include "engine-b/halftone/HtDataLayout.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include "engine-b/kernels/CellBlock.h"

#define HL_DIRECT_CELLS_VECTOR 1
#include <immintrin.h>
#endif

namespace hl::genB {

namespace {

using namespace dithermask;

bool isPowerOfTwo(int32_t v) {
    return v > 0 && (v & (v - 1)) == 0;
}

// Offset of the start list for an ink count, or 0 when the version has none.
size_t startListOffset(int32_t version, int32_t ink_num) {
    const bool v2 = version == 2;
    switch (ink_num) {
    case 4:
        return v2 ? kV2Starts4 : kV1Starts4;
    case 6:
        return v2 ? kV2Starts6 : kV1Starts6;
    case 7:
        return v2 ? kV2Starts7 : kV1Starts7;
    case 8:
        return v2 ? kV2Starts8 : 0;
    default:
        return 0;
    }
}

// Input-step rows by horizontal-conversion mode; -1 ends a row.
constexpr int32_t kInputStep[16][9] = {
    {2, 2, 2, 2, -1, -1, -1, -1, -1},     {1, 1, 1, 1, -1, -1, -1, -1, -1},
    {0, 1, 1, -1, -1, -1, -1, -1, -1},    {0, 1, 0, 1, -1, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1, -1, -1, -1, -1}, {0, 0, 0, 1, -1, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1, -1, -1, -1, -1}, {0, 0, 0, 0, 0, 0, 0, 1, -1},
};

// Cell line of each input ink for six or more inks.
constexpr int32_t kInkCellLine[8] = {0, 4, 1, 5, 2, 3, 6, 7};

int32_t cellLine(int32_t inks, int32_t ink) {
    return inks == 4 ? ink : kInkCellLine[ink];
}

} // namespace

bool directInkFormat(int32_t input_type, int32_t* inks, int32_t* bytes_per_pixel) {
    switch (input_type) {
    case 4:
        *inks = 4;
        *bytes_per_pixel = 4;
        return true;
    case 6:
        *inks = 6;
        *bytes_per_pixel = 6;
        return true;
    case 8:
        *inks = 7;
        *bytes_per_pixel = 8;
        return true;
    case 9:
        *inks = 8;
        *bytes_per_pixel = 8;
        return true;
    default:
        return false;
    }
}

int32_t check_dither_mask_resource(const uint8_t* res, size_t len, int32_t ink_num) {
    if (res == nullptr || len < kHeaderBytes || std::memcmp(res + kTag, kMatrixTag, 4) != 0 ||
        res[kFormat] != kFormatValue) {
        return kStatusBadResource;
    }
    const uint8_t version = res[kVersion];
    if (version == 1) {
        return ink_num == 8 ? kStatusBadResource : kStatusOk;
    }
    if (version == 2) {
        return res[kLayout] == 0 ? kStatusOk : kStatusBadResource;
    }
    return kStatusBadResource;
}

int32_t set_dither_matrix(HT_STRUCT_tag* ht, const uint8_t* res, size_t len) {
    if (ht == nullptr || ht->color_ht == nullptr) {
        return kStatusBadArgument;
    }
    COLOR_HT_STRUCT_tag* state = ht->color_ht;
    const int32_t ink_num = state->ink_num;
    if (check_dither_mask_resource(res, len, ink_num) != kStatusOk) {
        return kStatusBadResource;
    }
    const int32_t version = res[kVersion];
    const int32_t data_offset = color_le_to_int16(res + kDataOffset);
    const int32_t w = color_le_to_int16(res + kWidth);
    const int32_t h = color_le_to_int16(res + kHeight);
    const int32_t value_size = res[kValueSize];
    const int32_t layout = res[kLayout];
    // Rows wrap with the mask (h - 2) and the start walk with w * h - 1: both sizes must be
    // powers of two, and rows are stored in pairs.
    if (!isPowerOfTwo(w) || !isPowerOfTwo(h) || h < 2 || data_offset < 0) {
        return kStatusBadResource;
    }
    const size_t list = startListOffset(version, ink_num);
    if (list == 0 || list + kStartBytes * static_cast<size_t>(ink_num) > len) {
        return kStatusBadResource;
    }
    const bool stored_interleaved = version == 1 && layout == 1;
    const size_t cells = static_cast<size_t>(w) * static_cast<size_t>(h);
    const size_t values = stored_interleaved ? cells + 2 : cells;
    if (value_size != 2 || static_cast<size_t>(data_offset) > len ||
        (len - static_cast<size_t>(data_offset)) / 2 < values) {
        return kStatusBadResource;
    }
    if (stored_interleaved && res[kByte23] != 0) {
        return kStatusBadResource;
    }
    const uint8_t* data = res + data_offset;
    for (size_t i = 0; i < values; ++i) {
        if (color_le_to_int16(data + 2 * i) < 0) {
            return kStatusBadResource;
        }
    }

    DITHER_MASK_PROPERTY_STRUCT_tag& prop = state->dither_prop;
    int32_t rc =
        get_work_mem(&ht->work[COLOR_WORK_DITHER_MASK], static_cast<uint32_t>(2 * cells + 4), 1);
    if (rc != kStatusOk) {
        return rc;
    }
    auto* mask = static_cast<int16_t*>(ht->work[COLOR_WORK_DITHER_MASK].address);
    state->dither_mask = mask;
    prop.mask_w = w;
    prop.mask_h = h;
    prop.flag_a = res[kFlagA];
    prop.flag_b = version == 1 ? res[kLayout] : res[kV2FlagB];
    for (int32_t k = 0; k < 8; ++k) {
        prop.start[k] = HV_STRUCT_tag{0, 0};
    }
    for (int32_t k = 0; k < ink_num; ++k) {
        prop.start[k].h = color_le_to_int16(res + list + kStartBytes * static_cast<size_t>(k));
        prop.start[k].v = color_le_to_int16(res + list + kStartBytes * static_cast<size_t>(k) + 2);
    }
    load_dither_mask_cells(data, w, h, stored_interleaved, mask);
    return kStatusOk;
}

void load_dither_mask_cells(const uint8_t* data, int32_t w, int32_t h, bool interleaved,
                            int16_t* mask) {
    const size_t cells = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (interleaved) {
        for (size_t i = 0; i < cells + 2; ++i) {
            mask[i] = color_le_to_int16(data + 2 * i);
        }
        return;
    }
    for (int32_t r = 0; r < h; ++r) {
        for (int32_t c = 0; c < w; ++c) {
            const size_t src = static_cast<size_t>(r) * static_cast<size_t>(w) + c;
            const size_t dst = static_cast<size_t>(r - r % 2) * static_cast<size_t>(w) +
                               2 * static_cast<size_t>(c) + static_cast<size_t>(r % 2);
            mask[dst] = color_le_to_int16(data + 2 * src);
        }
    }
    mask[cells] = mask[0];
    mask[cells + 1] = mask[1];
}

int32_t get_offset(int32_t x0, int32_t y0, int32_t mask_w, int32_t mask_h, HV_STRUCT_tag start) {
    if (mask_w <= 0 || mask_h <= 0) {
        return 0;
    }
    const int64_t w = mask_w;
    const int64_t hh = mask_h;
    int64_t x = int64_t{x0} + start.h;
    int64_t y = y0;
    if (x < 0) {
        const int64_t turns = (-x + 2 * w - 1) / (2 * w);
        x += 2 * w * turns;
        y -= 2 * turns;
    }
    y += start.v + 2 * (x / w);
    if (y < 0) {
        y += hh * ((-y + hh - 1) / hh);
    }
    return static_cast<int32_t>(w * (y & (hh - 2)) + 2 * (x % w));
}

DITHER_MASK_OFFSEST_STRUCT_tag init_dither_mask_offset(DITHER_MASK_PROPERTY_STRUCT_tag prop,
                                                       int32_t x0, int32_t y0) {
    DITHER_MASK_OFFSEST_STRUCT_tag out{};
    for (int32_t k = 0; k < 8; ++k) {
        out.offset[k] = get_offset(x0, y0, prop.mask_w, prop.mask_h, prop.start[k]) - 4;
    }
    return out;
}

void set_offset(DITHER_MASK_OFFSEST_STRUCT_tag* offsets, int32_t mask) {
    for (int32_t& i : offsets->offset) {
        i = (i + 4) & mask;
    }
}

int32_t get_input_step(int32_t mode, int32_t* step9) {
    for (int32_t i = 0; i < 9; ++i) {
        step9[i] = mode >= 0 && mode < 16 ? kInputStep[mode][i] : -1;
    }
    return step9[8];
}

void init_input_buffer(const uint8_t** lines4, const COLOR_HT_STRUCT_tag* state) {
    const uint8_t* const* in = state->in_lines;
    const bool two = state->in_line_num == 2;
    lines4[0] = in[0];
    lines4[1] = two ? in[1] : in[0];
    lines4[2] = in[2];
    lines4[3] = two ? in[3] : in[2];
}

DBUFF_STRUCT_tag init_dbuff_struct(uint8_t* const* buffers, uint32_t plane_distance,
                                   int32_t buffer_count, int32_t ink_num) {
    DBUFF_STRUCT_tag out{};
    if (ink_num != 4 && ink_num != 6 && ink_num != 7 && ink_num != 8) {
        return out;
    }
    const int32_t n = buffer_count < 2 ? buffer_count : 2;
    for (int32_t b = 0; b < n; ++b) {
        for (int32_t k = 0; k < ink_num; ++k) {
            out.plane[2 * k + b] = buffers[b] + static_cast<size_t>(k) * plane_distance;
        }
    }
    if (buffer_count == 1) {
        for (int32_t k = 0; k < 8; ++k) {
            out.plane[2 * k + 1] = out.plane[2 * k];
        }
    }
    return out;
}

void input_ink_direct2x2(const uint8_t* line0, const uint8_t* line1, INK_BUFFER_STRUCT_tag cells,
                         int32_t input_type, int32_t bytes_per_pixel) {
    int32_t inks = 0;
    int32_t bpp = 0;
    if (!directInkFormat(input_type, &inks, &bpp)) {
        return;
    }
    const auto stride = static_cast<size_t>(bytes_per_pixel);
    for (int32_t i = 0; i < inks; ++i) {
        const uint32_t word = uint32_t(line0[i]) << 24 | uint32_t(line0[stride + i]) << 16 |
                              uint32_t(line1[i]) << 8 | uint32_t(line1[stride + i]);
        cells.ink_cells[cellLine(inks, i)][0] = word;
    }
}

namespace {

// The pixel the next pair reads: x moves on by the horizontal mode's step at `pos` of its row.
inline void nextPair(size_t& x, int32_t& pos, const int32_t* row) {
    if (row[pos] < 0) {
        pos = 0;
    }
    if (row[pos] < 0) { // a mode without a row moves nowhere
        return;
    }
    x += static_cast<size_t>(row[pos]);
    ++pos;
    if (pos >= 9 || row[pos] < 0) {
        pos = 0;
    }
}

#ifdef HL_DIRECT_CELLS_VECTOR
// Eight inks of eight bytes a pixel, each pair one pixel of line 0 four times: eight pairs at
// a time, their pixels' ink bytes turned into an ink's eight bytes (an 8 x 8 byte transpose),
// each byte then spread over its cell word, or kept as the cell's byte (`Cell` uint8_t, 32 pairs
// a store while whole blocks of them are left).
// Returns the pairs done; x and pos move past them.
template <class Cell>
__attribute__((target("avx2"))) int32_t EightInkPairs(const uint8_t* line0, Cell* const* cells,
                                                      int32_t pairs, const int32_t* row,
                                                      size_t& x, int32_t& pos) {
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4,
                                            4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
    // The row's steps depend on pos alone: from each pos, the pixels of the next eight pairs
    // (from x), how far they move x and the pos they leave.
    struct Group {
        size_t at[8];
        size_t advance;
        int32_t next;
    };
    Group groups[9];
    for (int32_t p = 0; p < 9; ++p) {
        size_t gx = 0;
        int32_t gp = p;
        for (size_t& at : groups[p].at) {
            at = gx;
            nextPair(gx, gp, row);
        }
        groups[p].advance = gx;
        groups[p].next = gp;
    }
    // The ink lines and the walk's place held here, where the stores cannot touch them.
    Cell* out[8];
    std::copy(cells, cells + 8, out);
    size_t at = x;
    int32_t step = pos;
    // The next eight pairs' bytes: vector k holds ink 2k's eight in its low half, ink 2k + 1's
    // in its high half.
    struct Inks {
        __m128i v[4];
    };
    auto group = [&]() __attribute__((target("avx2"), always_inline)) {
        const Group& g = groups[step];
        const uint8_t* from = line0 + at * 8;
        // Pair j's pixel (written out, so that the loads stay in registers).
        auto px = [&](int32_t j) {
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + g.at[j] * 8));
        };
        const __m128i t0 = _mm_unpacklo_epi8(px(0), px(1)), t1 = _mm_unpacklo_epi8(px(2), px(3));
        const __m128i t2 = _mm_unpacklo_epi8(px(4), px(5)), t3 = _mm_unpacklo_epi8(px(6), px(7));
        at += g.advance;
        step = g.next;
        const __m128i u0 = _mm_unpacklo_epi16(t0, t1), u1 = _mm_unpackhi_epi16(t0, t1);
        const __m128i u2 = _mm_unpacklo_epi16(t2, t3), u3 = _mm_unpackhi_epi16(t2, t3);
        return Inks{{_mm_unpacklo_epi32(u0, u2), _mm_unpackhi_epi32(u0, u2),
                     _mm_unpacklo_epi32(u1, u3), _mm_unpackhi_epi32(u1, u3)}};
    };
    int32_t pair = 0;
    if constexpr (sizeof(Cell) == 1) {
        // 32 pairs at a time, so that each ink's bytes go out in one 32-byte store: a line the
        // stores still wait for then holds two store entries rather than eight, and more of the
        // lines (cold in this core's cache) are fetched at once.
        for (; pair + 32 <= pairs; pair += 32) {
            const Inks a = group(), b = group(), c = group(), d = group();
            for (int32_t k = 0; k < 4; ++k) {
                const __m256i even = _mm256_set_m128i(_mm_unpacklo_epi64(c.v[k], d.v[k]),
                                                      _mm_unpacklo_epi64(a.v[k], b.v[k]));
                const __m256i odd = _mm256_set_m128i(_mm_unpackhi_epi64(c.v[k], d.v[k]),
                                                     _mm_unpackhi_epi64(a.v[k], b.v[k]));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[2 * k] + pair), even);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[2 * k + 1] + pair), odd);
            }
        }
    }
    for (; pair + 8 <= pairs; pair += 8) {
        const Inks g = group();
        for (int32_t k = 0; k < 4; ++k) {
            if constexpr (sizeof(Cell) == 1) {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out[2 * k] + pair), g.v[k]);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out[2 * k + 1] + pair),
                                 _mm_unpackhi_epi64(g.v[k], g.v[k]));
            } else {
                // Each byte spread over its cell word.
                const __m256i both = _mm256_castsi128_si256(g.v[k]);
                const __m256i lo = _mm256_permute4x64_epi64(both, 0x00); // ink 2k in every quarter
                const __m256i hi = _mm256_permute4x64_epi64(both, 0x55); // ink 2k + 1
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[2 * k] + pair),
                                    _mm256_shuffle_epi8(lo, spread));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[2 * k + 1] + pair),
                                    _mm256_shuffle_epi8(hi, spread));
            }
        }
    }
    x = at;
    pos = step;
    return pair;
}

__attribute__((target("avx2"))) void WidenBytesVector(const uint8_t* bytes, uint32_t* words,
                                                      size_t count, size_t& done) {
    const __m256i repeat = _mm256_set1_epi32(0x01010101);
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i v =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + i)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(words + i),
                            _mm256_mullo_epi32(v, repeat));
    }
    done = i;
}
#endif

// The cell words of every pixel pair of the two input lines (the rules of input_ink_direct),
// with the ink count fixed so that the per-ink loops unroll; `cells` holds each ink's cell line.
// In every mode but -1 and 0 a cell repeats one byte of line 0; with `Cell` uint8_t it is that
// byte (those modes only).
template <int32_t Inks, class Cell>
void DirectCells(const uint8_t* line0, const uint8_t* line1, Cell* const* cells, int32_t pairs,
                 size_t step, int32_t mode, const int32_t* row) {
    constexpr bool kBytes = sizeof(Cell) == 1;
    if (!kBytes && mode == -1) {
        // Pixels x and x + 3 of both lines; four pixels a pair.
        for (int32_t pair = 0; pair < pairs; ++pair) {
            const size_t at = size_t(pair) * 4 * step;
            for (int32_t i = 0; i < Inks; ++i) {
                cells[i][pair] = Cell(uint32_t(line0[at + i]) << 24 |
                                      uint32_t(line0[at + 3 * step + i]) << 16 |
                                      uint32_t(line1[at + i]) << 8 | uint32_t(line1[at + 3 * step + i]));
            }
        }
        return;
    }
    size_t x = 0;
    int32_t pos = 0;
    int32_t pair = 0;
#ifdef HL_DIRECT_CELLS_VECTOR
    if (Inks == 8 && step == 8 && mode != 0 && kern::hasVector256()) {
        pair = EightInkPairs(line0, cells, pairs, row, x, pos);
    }
#endif
    for (; pair < pairs; ++pair) {
        const size_t at = x * step;
        if (!kBytes && mode == 0) {
            // Pixels x and x + 1 of both lines.
            for (int32_t i = 0; i < Inks; ++i) {
                cells[i][pair] = Cell(uint32_t(line0[at + i]) << 24 |
                                      uint32_t(line0[at + step + i]) << 16 |
                                      uint32_t(line1[at + i]) << 8 | uint32_t(line1[at + step + i]));
            }
        } else {
            // Pixel x of line 0 for all four.
            for (int32_t i = 0; i < Inks; ++i) {
                cells[i][pair] = kBytes ? Cell(line0[at + i]) : Cell(line0[at + i] * 0x01010101u);
            }
        }
        nextPair(x, pos, row);
    }
}

// The checks and edge flags of the direct ink input stage, then its cells into `lines` (each
// input ink's cell line, by the ink's place), words or (`Cell` uint8_t) bytes.
template <class Cell>
int32_t DirectInput(COLOR_HT_STRUCT_tag* state, Cell* const* lines) {
    if (state == nullptr || state->start_pixel != 0 || state->pixel_count % 2 != 0 ||
        state->in_line_num != 2 || state->pixel_count < 0 || state->pixel_count > state->width) {
        return kStatusBadResource;
    }
    int32_t inks = 0;
    int32_t bpp = 0;
    if (!directInkFormat(state->input_type, &inks, &bpp)) {
        return kStatusBadResource;
    }
    if (sizeof(Cell) == 1 && !directCellsRepeatByte(state->h_conv_mode)) {
        return kStatusBadResource;
    }
    const int32_t n = state->pixel_count;
    std::memset(state->edge_flags, 0xFF, static_cast<size_t>(n / 8 - (n / 8 + 1) % 4 + 5));

    int32_t row[9];
    get_input_step(state->h_conv_mode, row);
    // Pair p of ink i goes to cell p of the ink's cell line.
    Cell* cells[8] = {};
    for (int32_t i = 0; i < inks; ++i) {
        cells[i] = lines[cellLine(inks, i)];
    }
    const uint8_t* line0 = state->in_lines[0];
    const uint8_t* line1 = state->in_lines[1];
    const auto step = static_cast<size_t>(bpp);
    const int32_t mode = state->h_conv_mode;
    switch (inks) {
    case 4:
        DirectCells<4>(line0, line1, cells, n / 2, step, mode, row);
        break;
    case 6:
        DirectCells<6>(line0, line1, cells, n / 2, step, mode, row);
        break;
    case 7:
        DirectCells<7>(line0, line1, cells, n / 2, step, mode, row);
        break;
    default:
        DirectCells<8>(line0, line1, cells, n / 2, step, mode, row);
        break;
    }
    return kStatusOk;
}

} // namespace

bool directCellsRepeatByte(int32_t h_conv_mode) {
    return h_conv_mode != 0 && h_conv_mode != -1;
}

int32_t input_ink_direct(COLOR_HT_STRUCT_tag* state) {
    return DirectInput(state, state != nullptr ? state->ink_cells : nullptr);
}

int32_t input_ink_direct_bytes(COLOR_HT_STRUCT_tag* state, uint8_t* const* lines) {
    return DirectInput(state, lines);
}

void widen_cell_bytes(const uint8_t* bytes, uint32_t* words, size_t count) {
    size_t i = 0;
#ifdef HL_DIRECT_CELLS_VECTOR
    if (kern::hasVector256()) {
        WidenBytesVector(bytes, words, count, i);
    }
#endif
    for (; i < count; ++i) {
        words[i] = bytes[i] * 0x01010101u;
    }
}

} // namespace hl::genB
