/*
 * Resamples a colour LUT with its own rising grids onto a cube of 32 or 64 points per axis and
 * packs the ink bytes into 32-bit words. QZVSetLut3d drives it: it checks the LUT, fills a work
 * record with the decode, encode and per-axis cell tables, and then runs interp3d and a packer for
 * each point. Mixing happens on decoded values, which the encode table turns back into bytes. For
 * some ink sets the finished cube gets its smallest values cleared, and an extended gray table
 * overwrites the diagonal last.
 */
#include "gen-e/library/QzvLut3d.h"

#include "gen-e/library/QzvCodes.h"
#include "gen-e/library/QzvLutAdjust.h"
#include "gen-e/library/QzvPrintMode.h"

#include <algorithm>
#include <cstring>

namespace hl::genE {

const int32_t COLOR_GRID_32[32] = {0,   8,   17,  26,  35,  44,  53,  62,  71,  80,  89,
                                   98,  107, 116, 125, 134, 143, 152, 161, 170, 179, 188,
                                   197, 206, 215, 224, 233, 239, 244, 248, 252, 255};
const int32_t COLOR_GRID_64[64] = {
    0,   5,   10,  15,  20,  24,  28,  32,  37,  41,  45,  49,  54,  58,  62,  66,
    71,  75,  79,  83,  88,  92,  96,  100, 105, 109, 113, 117, 122, 126, 130, 134,
    139, 143, 147, 151, 156, 160, 164, 168, 173, 177, 181, 185, 190, 194, 198, 202,
    207, 211, 215, 219, 223, 227, 231, 234, 237, 240, 243, 246, 249, 251, 253, 255};

namespace {

// One 8-bit level is 32 code steps, so level 255 is code 8160.
constexpr uint32_t kTopCode = 8160;
constexpr int32_t kFractionOne = 128;

uint32_t pack(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return uint32_t{a} << 24 | uint32_t{b} << 16 | uint32_t{c} << 8 | d;
}

using Packer = void (*)(uint32_t*, const uint8_t*);
Packer packerOf(int32_t channels) {
    switch (channels) {
    case 1:
        return modify_unit1;
    case 4:
        return modify_unit4;
    case 5:
        return modify_unit5;
    case 6:
        return modify_unit6;
    case 8:
        return modify_unit8;
    case 10:
        return modify_unit10;
    default:
        return nullptr; // 2, 3 and 9 channels have no layout
    }
}

// The cell of every level on one axis.
void cellTable(const uint8_t* p, int32_t n, GRID_POS_STRUCT* out) {
    int32_t m = 0;
    for (int32_t l = 0; l + 1 < n; ++l) {
        const int32_t w = p[l + 1] - p[l];
        // A level on a grid point opens the next cell with fraction 0; 255 has no next cell and
        // stays in the last one with fraction 128. Thus cell + 1 is always a grid point. With
        // points 0 and 8, level 3 gives (4 + 3 * 128) / 8 = 48.
        while (m < p[l + 1] || (m == 255 && l + 2 == n)) {
            out[m] = {l, (w / 2 + (m - p[l]) * kFractionOne) / w};
            if (m == 255) {
                return;
            }
            ++m;
        }
    }
}

} // namespace

// The inverse is a single forward walk: the targets never fall as k grows, so code carries on from
// the previous entry, and each entry is the first code whose decoded value reaches its target.
int32_t qzv_double_gamma_tables(uint32_t first, uint32_t second, uint32_t* decode,
                                uint32_t* encode) {
    for (uint32_t j = 0; j < 256; ++j) {
        decode[j] = double_gamma_decode_core(first, second, 32 * j);
    }
    const uint32_t top = double_gamma_decode_core(first, second, kTopCode);
    uint32_t code = 0;
    uint32_t e = 0;
    for (uint32_t k = 0; k < 256; ++k) {
        // Capped at what code 8160 decodes to, so that a curve ending below 65280 still lets the
        // walk finish.
        const uint32_t target = std::min(256 * k, top);
        while (e < target) {
            if (++code > kTopCode) {
                return kQzvBadArgument;
            }
            e = double_gamma_decode_core(first, second, code);
        }
        encode[k] = code;
    }
    // interp3d reads entry i + 1 with i up to 255, so the last entry is doubled and the slope
    // there is 0.
    encode[256] = encode[255];
    return kQzvOk;
}

int32_t get_mod_unit_size_u32(int32_t channels) {
    // The upper bound keeps channels + 3 within int32_t. Five channels need 2 words, ten need 3.
    if (channels < 1 || channels > 2147483644) {
        return -1;
    }
    return channels == 1 ? 1 : (channels + 3) / 4;
}

void set_regrid_pos32(int64_t* positions) {
    std::copy(COLOR_GRID_32, COLOR_GRID_32 + 32, positions);
}
void set_regrid_pos64(int64_t* positions) {
    std::copy(COLOR_GRID_64, COLOR_GRID_64 + 64, positions);
}

void modify_unit1(uint32_t* cell, const uint8_t* c) {
    cell[0] = pack(c[0], 0, 0, 0);
}
void modify_unit4(uint32_t* cell, const uint8_t* c) {
    cell[0] = pack(c[0], c[1], c[2], c[3]);
}
void modify_unit5(uint32_t* cell, const uint8_t* c) {
    cell[0] = pack(c[0], c[4], c[1], 0);
    cell[1] = pack(c[2], 0, c[3], 0);
}
void modify_unit6(uint32_t* cell, const uint8_t* c) {
    cell[0] = pack(c[0], c[1], c[2], c[3]);
    cell[1] = pack(c[4], 0, c[5], 0);
}
void modify_unit7(uint32_t* cell, const uint8_t* c) {
    cell[0] = pack(c[0], c[1], c[2], c[3]);
    cell[1] = pack(c[4], c[6], c[5], 0);
}
// Channels 5 and 6 change places in the second word, so channel 5 keeps bits 15-8 as in the
// 6-channel layout.
void modify_unit8(uint32_t* cell, const uint8_t* c) {
    cell[0] = pack(c[0], c[1], c[2], c[3]);
    cell[1] = pack(c[4], c[6], c[5], c[7]);
}
void modify_unit10(uint32_t* cell, const uint8_t* c) {
    modify_unit8(cell, c);
    cell[2] = pack(c[8], 0, c[9], 0);
}

void interp3d(uint8_t* values, const int32_t levels[3], const GRID_POS_STRUCT* const cells[3],
              const LutInfo* lut, const uint32_t* decode, const uint32_t* encode) {
    int32_t index[3];
    int32_t f[3];
    for (int32_t a = 0; a < 3; ++a) {
        index[a] = cells[a][levels[a]].cell;
        f[a] = cells[a][levels[a]].fraction;
    }
    const int32_t channels = lut->channels;
    const size_t stride[3] = {size_t(lut->grid_count[1]) * lut->grid_count[2] * channels,
                              size_t(lut->grid_count[2]) * channels, size_t(channels)};
    int32_t order[3] = {0, 1, 2};
    // Sorting the fractions in falling order picks the tetrahedron: the path leaves the low corner
    // along the axis with the largest fraction and ends at the opposite corner. The stable sort
    // leaves equal fractions in axis order.
    std::stable_sort(order, order + 3, [&](int32_t p, int32_t q) { return f[p] > f[q]; });
    const uint8_t* v000 = lut->data + index[0] * stride[0] + index[1] * stride[1] + index[2] * stride[2];
    const uint8_t* vp = v000 + stride[order[0]];
    const uint8_t* vpq = vp + stride[order[1]];
    const uint8_t* v111 = vpq + stride[order[2]];
    // The weights are never negative and add up to 128. Fractions 32, 96 and 0 sort to 96, 32, 0
    // and give 32, 64, 32 and 0.
    const uint32_t w0 = uint32_t(kFractionOne - f[order[0]]);
    const uint32_t w1 = uint32_t(f[order[0]] - f[order[1]]);
    const uint32_t w2 = uint32_t(f[order[1]] - f[order[2]]);
    const uint32_t w3 = uint32_t(f[order[2]]);
    for (int32_t c = 0; c < channels; ++c) {
        const uint32_t sum = w0 * decode[v000[c]] + w1 * decode[vp[c]] + w2 * decode[vpq[c]] +
                             w3 * decode[v111[c]];
        // sum is 128 times the decoded value, so dividing by 32768 gives the entry of the encode
        // table (steps of 256), and frac is the position between two entries. Adding 16 before
        // dividing by 32 rounds the code to the nearest byte.
        const uint32_t i = std::min<uint32_t>(sum / 32768u, 255u);
        const uint32_t frac = (sum / 128u) % 256u;
        values[c] = static_cast<uint8_t>(
            std::min<uint32_t>((encode[i] + (frac * (encode[i + 1] - encode[i])) / 256u + 16u) / 32u, 255u));
    }
}

int32_t QZVSetLut3d(HT_LUT_STRUCT_TAG* table, const LutInfo* lut, int32_t ink_count,
                    const LutColorCode* codes, int32_t grid, MemManageBlock* manager) {
    if (table == nullptr || lut == nullptr || lut->data == nullptr || manager == nullptr ||
        codes == nullptr) {
        return kQzvBadArgument;
    }
    if (lut->channels != (ink_count == 7 ? 8 : ink_count)) {
        return kQzvChannelMismatch;
    }
    if (grid != 32 && grid != 64) {
        return kQzvBadArgument;
    }
    // Each axis is read with its own grid, so axes of different sizes need no refusal; a grid
    // with equal neighbours would make a cell of width 0 and is refused.
    if (const int32_t rc = QZVCheckLutGrid(lut); rc != kQzvOk) {
        return rc;
    }
    const int32_t* positions = grid == 32 ? COLOR_GRID_32 : COLOR_GRID_64;
    const uint32_t first = static_cast<uint32_t>(lut->double_gamma[0]);
    const uint32_t second = static_cast<uint32_t>(lut->double_gamma[1]);
    if (lut->double_gamma[0] < lut->double_gamma[1] || lut->double_gamma[1] <= 0) {
        return kQzvBadArgument;
    }
    struct Work {
        GRID_POS_STRUCT cells[3][256];
        uint32_t encode[257];
        uint32_t decode[256];
    };
    int32_t error;
    auto* work = static_cast<Work*>(QZVMemAlloc(manager, sizeof(Work), 1, &error));
    if (work == nullptr) {
        return error;
    }
    if (const int32_t rc = qzv_double_gamma_tables(first, second, work->decode, work->encode);
        rc != kQzvOk) {
        return rc;
    }
    for (int32_t a = 0; a < 3; ++a) {
        cellTable(lut->grid[a], lut->grid_count[a], work->cells[a]);
    }
    const int32_t words = get_mod_unit_size_u32(lut->channels);
    if (words < 0) {
        return kQzvBadArgument;
    }
    const size_t cells = size_t(grid) * grid * grid;
    auto* packed = static_cast<uint32_t*>(
        QZVMemAlloc(manager, static_cast<uint32_t>(cells * words * 4), 1, &error));
    if (packed == nullptr) {
        return error;
    }
    const Packer packer = packerOf(lut->channels);
    const GRID_POS_STRUCT* const tables[3] = {work->cells[0], work->cells[1], work->cells[2]};
    uint8_t values[kLutMaxChannels];
    uint32_t* cell = packed;
    for (int32_t a = 0; a < grid; ++a) {
        for (int32_t b = 0; b < grid; ++b) {
            for (int32_t c = 0; c < grid; ++c, cell += words) {
                const int32_t levels[3] = {positions[a], positions[b], positions[c]};
                interp3d(values, levels, tables, lut, work->decode, work->encode);
                if (packer != nullptr) {
                    packer(cell, values);
                }
            }
        }
    }
    const bool light_inks =
        ink_count >= 5 && std::any_of(codes, codes + ink_count, [](LutColorCode k) {
            return k == 4 || k == 5;
        });
    // Only a byte equal to 1 is cleared to 0, in bits 31-24 and 15-8 of the first word and 15-8 of
    // the second. Gray cells are written afterwards and are not touched by this.
    if (light_inks) {
        auto floor = [](uint32_t& w, int32_t shift) {
            if (((w >> shift) & 0xFFu) == 1u) {
                w &= ~(0xFFu << shift);
            }
        };
        for (size_t i = 0; i < cells; ++i) {
            uint32_t* wp = packed + i * words;
            floor(wp[0], 24);
            floor(wp[0], 8);
            if (words >= 2) {
                floor(wp[1], 8);
            }
        }
    }
    if (const ExtGrayTable* gray = lut->ext_gray; gray != nullptr) {
        const int32_t n = gray->grid_count;
        // Strictly rising points from 0 to 255 keep o - t above 0 and make sure that the search
        // for h ends.
        if (gray->kind != kExtGrayKind || gray->values == nullptr || packer == nullptr ||
            gray->channels != lut->channels || n < 2 || n > 256 || gray->grid[0] != 0 ||
            gray->grid[n - 1] != 255) {
            return kQzvBadArgument;
        }
        for (int32_t i = 0; i < n; ++i) {
            if ((i > 0 && gray->grid[i] <= gray->grid[i - 1])) {
                return kQzvBadArgument;
            }
        }
        for (size_t i = 0; i < size_t(n) * gray->channels; ++i) {
            if (gray->values[i] > 255) {
                return kQzvBadArgument; // the decode table has 256 entries
            }
        }
        for (int32_t m = 0; m < grid; ++m) {
            const int32_t x = positions[m];
            int32_t h = 0;
            while (gray->grid[h] < x) {
                ++h;
            }
            const uint32_t* row = gray->values + size_t(h) * gray->channels;
            for (int32_t c = 0; c < gray->channels; ++c) {
                // Level 0 matches the first point exactly, so the preceding row is only read when
                // h is at least 1. An exact match copies the stored value without the round trip
                // through the decode and encode tables.
                if (gray->grid[h] == x) {
                    values[c] = static_cast<uint8_t>(row[c]);
                    continue;
                }
                const uint32_t t = gray->grid[h - 1];
                const uint32_t o = gray->grid[h];
                const uint32_t below = work->decode[row[c - gray->channels]];
                // Linear mix in decoded space: for x = 17 between points 16 and 32 the lower row
                // weighs 15 and the upper 1, over 16.
                const uint32_t v = (below * (o - uint32_t(x)) + work->decode[row[c]] * (uint32_t(x) - t)) / (o - t);
                const uint32_t i = v / 256;
                values[c] = static_cast<uint8_t>(std::min<uint32_t>(
                    (work->encode[i] + 16 + ((v % 256) * (work->encode[i + 1] - work->encode[i])) / 256) / 32,
                    255));
            }
            // Cell (m, m, m) lies m * (grid * grid + grid + 1) cells in, which is 2114 for m = 2
            // on the 32 grid.
            packer(packed + size_t(m) * (size_t(grid) * grid + grid + 1) * words, values);
        }
    }
    if (const int32_t rc = QZVMemFree(manager, work); rc != kQzvOk) {
        return rc;
    }
    // Up to here the caller's record is unchanged, so the earlier error returns leave its old
    // pointers in place.
    table->packed = packed;
    table->packed3 = packed;
    return QZVGetPreTable(table->pre_table, positions, grid) == 0 ? kQzvOk : kQzvBadArgument;
}

} // namespace hl::genE
