/*
 * Turns four-channel pixels into per-ink values in two stages. QZVSetLut4d runs first: it
 * resamples the LUT onto a fixed four-axis grid, packs the ink values of each node into words and
 * fills the table that maps a pixel level to a grid position. The kernels then walk two source
 * rows in cells of two columns by two rows and pick nodes with random offsets instead of
 * interpolating. A cell with strong contrast keeps four values per ink and sets a bit in the edge
 * buffer, while a flat cell keeps one averaged value. The random state is carried from cell to
 * cell and handed back to the caller at the end of a run.
 */
#include "gen-e/setup/QzvCmykPath.h"

#include "gen-e/library/QzvCodes.h"
#include "gen-e/library/QzvInk.h"
#include "gen-e/library/QzvPrintMode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace hl::genE {

// Node levels shared by all four axes, with steps growing from 4 at the dark end of the index to
// 10 at the last one. The node table and the position table must both be built from this list, or
// a pixel would look up nodes sampled at other levels.
const int32_t CMYK_GRID_32[kCmykGrid] = {0,   4,   9,   15,  21,  28,  36,  44,  53,  61,  70,
                                         78,  87,  95,  104, 112, 121, 129, 138, 146, 155, 164,
                                         173, 182, 191, 200, 209, 218, 227, 236, 245, 255};

namespace {

constexpr int32_t kNodes = kCmykGrid * kCmykGrid * kCmykGrid * kCmykGrid;
// Duty factors are in 1/1024, so this value leaves the levels as they are.
constexpr int32_t kNoScale = 1024;
constexpr int32_t kEdgeLimit = 25;
constexpr int32_t kBytesPerPixel = 4;

// Newton's integer square root.
uint32_t isqrt(uint32_t p) {
    // Starts at or above the root and falls until a step no longer lowers it, which gives the root
    // rounded down: p = 10 goes 10, 5, 3 and stops at 3. The caller passes at least 1, because it
    // adds a nonzero square before calling.
    uint32_t x = p < 2 ? 1 : p;
    uint32_t y = (x + p / x) / 2;
    while (y < x) {
        x = y;
        y = (x + p / x) / 2;
    }
    return x;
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
    case 7:
        return modify_unit7;
    case 8:
        return modify_unit8;
    case 10:
        return modify_unit10;
    default:
        return nullptr;
    }
}

// For each level 0..255, stores the cell that holds it and the node offsets of the cell's two
// ends, already multiplied by the stride of each axis. Only axis 0's grid is read, so it stands
// for all four axes. With grid levels 0, 100, 255, level 120 falls in the second cell with
// distance 20 and width 155.
void fillCells(const LutInfo* lut, GRID_POS_4D_STRUCT* cells) {
    const int32_t g = lut->grid_count[0];
    const uint8_t* levels = lut->grid[0];
    int32_t m = 1;
    for (int32_t l = 0; l < 256; ++l) {
        // The bound g - 1 keeps level 255 in the last cell, so that an upper neighbour exists for
        // it too.
        while (m < g - 1 && l >= levels[m]) {
            ++m;
        }
        const int32_t width = levels[m] - levels[m - 1];
        const int32_t distance = l == 255 ? width : l - levels[m - 1];
        cells[l] = {m - 1,         distance,      m * g * g * g, (m - 1) * g * g * g,
                    m * g * g,     (m - 1) * g * g, m * g,         (m - 1) * g,
                    width};
    }
}

} // namespace

// Interpolates over a tetrahedron on axes 0 to 2 and linearly on axis 3. The blending is done on
// decoded values, and the result goes back through the inverse table to 8 bits.
void interp4d(uint8_t* values, const int32_t levels[4], const GRID_POS_4D_STRUCT* cells,
              const LutInfo* lut, const uint32_t* decode, const uint32_t* inverse) {
    // Duty scaling can push a level above 255. The level is clamped for the lookup and the excess
    // is kept as a sum of squares, to be applied to the finished values below.
    bool over = false;
    uint32_t overshoot = 0;
    int32_t at[4];
    for (int32_t a = 0; a < 4; ++a) {
        at[a] = levels[a];
        if (at[a] > 255) {
            over = true;
            overshoot += uint32_t(at[a] - 255) * uint32_t(at[a] - 255);
            at[a] = 255;
        }
    }
    const GRID_POS_4D_STRUCT& c0 = cells[at[0]];
    const GRID_POS_4D_STRUCT& c1 = cells[at[1]];
    const GRID_POS_4D_STRUCT& c2 = cells[at[2]];
    const GRID_POS_4D_STRUCT& c3 = cells[at[3]];
    const uint32_t w = uint32_t(c0.width);
    // Distances of axes 1 and 2 on axis 0's scale.
    const uint32_t d[3] = {uint32_t(c0.distance), uint32_t(c1.distance) * w / uint32_t(c1.width),
                           uint32_t(c2.distance) * w / uint32_t(c2.width)};
    const int32_t lower[3] = {c0.lower3, c1.lower2, c2.lower1};
    const int32_t upper[3] = {c0.upper3, c1.upper2, c2.upper1};
    int32_t order[3] = {0, 1, 2};
    // The axis with the largest distance is stepped first, which selects the tetrahedron holding
    // the point. Equal distances may come in either order, since the vertex between them gets
    // weight 0.
    std::stable_sort(order, order + 3, [&](int32_t p, int32_t q) { return d[p] > d[q]; });
    int32_t vertex[4];
    int32_t offset[3] = {lower[0], lower[1], lower[2]};
    // The path runs from the cell's lower corner to its upper corner, moving one more axis to its
    // upper end at each vertex.
    vertex[0] = offset[0] + offset[1] + offset[2];
    for (int32_t k = 0; k < 3; ++k) {
        offset[order[k]] = upper[order[k]];
        vertex[k + 1] = offset[0] + offset[1] + offset[2];
    }
    // The weights add up to w, and none is negative because the distances are sorted and at most
    // w. For w = 10 and distances 7, 2, 5 they are 3, 2, 3, 2.
    const uint32_t weight[4] = {w - d[order[0]], d[order[0]] - d[order[1]],
                                d[order[1]] - d[order[2]], d[order[2]]};
    const int32_t channels = lut->channels;
    const uint32_t v = uint32_t(c3.width);
    const uint32_t x3 = uint32_t(c3.distance);
    for (int32_t ch = 0; ch < channels; ++ch) {
        uint64_t up = 0, down = 0;
        for (int32_t k = 0; k < 4; ++k) {
            // Axis 3 has stride 1, so node + 1 is its upper neighbour.
            const size_t node = size_t(vertex[k]) + size_t(c3.lower);
            down += uint64_t{weight[k]} * decode[lut->data[node * size_t(channels) + size_t(ch)]];
            up += uint64_t{weight[k]} *
                  decode[lut->data[(node + 1) * size_t(channels) + size_t(ch)]];
        }
        // Dividing by both widths removes the weights' scale. The quotient then splits into a
        // table index and a fraction in 1/256: s = 1000 blends entries 3 and 4 with fraction 232.
        // Index 255 still needs entry 256, hence the 257 entries of the inverse table, whose
        // values are in 1/32 of an output level.
        const uint64_t s = (x3 * up + (v - x3) * down) / (uint64_t{w} * v);
        const uint32_t k = std::min<uint32_t>(uint32_t(s / 256), 255u);
        const uint32_t f = uint32_t(s % 256);
        values[ch] = static_cast<uint8_t>(
            std::min<uint32_t>((inverse[k] + ((f * (inverse[k + 1] - inverse[k])) >> 8) + 16) >> 5,
                               255u));
    }
    // Adds ink in proportion to the distance beyond 255: with r = 51, a value of 100 becomes 306 x
    // 100 / 255 = 120. A table of four channels scales all of them, while others scale only
    // channels 0, 2, 4 and 5.
    if (over) {
        const uint32_t r = isqrt(overshoot);
        for (int32_t ch = 0; ch < channels; ++ch) {
            if (channels == 4 || ch == 0 || ch == 2 || ch == 4 || ch == 5) {
                const uint32_t scaled = (r + 255) * values[ch] / 255;
                values[ch] = static_cast<uint8_t>(scaled > 254 ? 255 : scaled);
            }
        }
    }
}

// Checks the LUT, samples it at every grid node and publishes the result in the table. The node
// memory comes from the manager and stays with the table after success, while the work area and
// the level list are given back.
int32_t QZVSetLut4d(HT_LUT_STRUCT_TAG* table, const LutInfo* lut, int32_t ink_count,
                    const LutColorCode* codes, int32_t grid, MemManageBlock* manager) {
    if (table == nullptr || lut == nullptr || lut->data == nullptr || manager == nullptr ||
        codes == nullptr) {
        return kQzvBadArgument;
    }
    // Seven inks use an eight-channel LUT, whose last channel the seven-ink kernels never write to
    // a buffer.
    if (lut->channels != (ink_count == 7 ? 8 : ink_count)) {
        return kQzvChannelMismatch;
    }
    int32_t error = kQzvOk;
    auto* list = static_cast<int32_t*>(QZVMemAlloc(manager, sizeof(int32_t) * kCmykGrid, 1, &error));
    if (list == nullptr) {
        return error;
    }
    if (grid != kCmykGrid) {
        return kQzvBadArgument;
    }
    std::copy_n(CMYK_GRID_32, kCmykGrid, list);
    struct Work {
        GRID_POS_4D_STRUCT cells[256];
        uint32_t inverse[257];
        uint32_t decode[256];
    };
    auto* work = static_cast<Work*>(QZVMemAlloc(manager, sizeof(Work), 1, &error));
    if (work == nullptr) {
        return error;
    }
    if (lut->double_gamma[0] < lut->double_gamma[1]) {
        return kQzvBadArgument;
    }
    if (const int32_t rc = qzv_double_gamma_tables(uint32_t(lut->double_gamma[0]),
                                                   uint32_t(lut->double_gamma[1]), work->decode,
                                                   work->inverse);
        rc != kQzvOk) {
        return rc;
    }
    // The grid must rise from 0 to 255 for its cells to have widths (the resampling divides by
    // them).
    const int32_t g = lut->grid_count[0];
    if (g < 2 || g > kLutMaxGrid || lut->grid[0][0] != 0 || lut->grid[0][g - 1] != 255) {
        return kQzvBadArgument;
    }
    for (int32_t i = 1; i < g; ++i) {
        if (lut->grid[0][i] <= lut->grid[0][i - 1]) {
            return kQzvBadArgument;
        }
    }
    fillCells(lut, work->cells);
    const int32_t words = get_mod_unit_size_u32(lut->channels);
    if (words < 0) {
        return kQzvBadArgument;
    }
    auto* nodes = static_cast<uint32_t*>(QZVMemAlloc(
        manager, static_cast<uint32_t>(size_t(kNodes) * size_t(words) * 4), 1, &error));
    if (nodes == nullptr) {
        return error;
    }
    // -1 means no factor. Only the sampling levels are scaled, rounded to nearest: a factor of 512
    // samples the node of level 255 at 128, and 1126 samples it at 280, which interp4d treats as
    // 25 over.
    const int32_t duty = lut->duty_factor_4d;
    if (duty != -1 && duty != kNoScale) {
        for (int32_t i = 0; i < kCmykGrid; ++i) {
            list[i] = (duty * list[i] + 512) >> 10;
        }
    }
    if (const Packer pack = packerOf(lut->channels); pack != nullptr) {
        uint8_t values[kLutMaxChannels];
        uint32_t* node = nodes;
        // The last axis runs fastest. CmykCell::node computes its index in the same order, so the
        // two must change together.
        for (int32_t i0 = 0; i0 < kCmykGrid; ++i0) {
            for (int32_t i1 = 0; i1 < kCmykGrid; ++i1) {
                for (int32_t i2 = 0; i2 < kCmykGrid; ++i2) {
                    for (int32_t i3 = 0; i3 < kCmykGrid; ++i3, node += words) {
                        const int32_t levels[4] = {list[i0], list[i1], list[i2], list[i3]};
                        interp4d(values, levels, work->cells, lut, work->decode, work->inverse);
                        pack(node, values);
                    }
                }
            }
        }
    }
    // Ink codes 4 and 5 switch on the clearing below, which tests fixed byte positions. With six
    // or more channels, unpack reads those bytes as channels 0, 2 and 5.
    const bool lightInk = std::any_of(codes, codes + ink_count,
                                      [](LutColorCode c) { return c == 4 || c == 5; });
    if (ink_count > 4 && lightInk) {
        // A light ink's lone level 1 prints nothing.
        for (uint32_t* node = nodes; node < nodes + size_t(kNodes) * size_t(words); node += words) {
            if ((node[0] >> 24) == 1) {
                node[0] &= 0x00FFFFFFu;
            }
            if (((node[0] >> 8) & 0xFFu) == 1) {
                node[0] &= 0xFFFF00FFu;
            }
            if (words > 1 && ((node[1] >> 8) & 0xFFu) == 1) {
                node[1] &= 0xFFFF00FFu;
            }
        }
    }
    if (const int32_t rc = QZVMemFree(manager, work); rc != kQzvOk) {
        return rc;
    }
    // Both pointers name the same allocation, so it must be released only once.
    table->packed = nodes;
    table->packed3 = nodes;
    // The duty factor may have scaled the list. The position table needs the plain levels again,
    // because the factor is already contained in the node values.
    std::copy_n(CMYK_GRID_32, kCmykGrid, list);
    if (QZVGetPreTable(table->pre_table, list, kCmykGrid) != 0) {
        return kQzvBadArgument;
    }
    return QZVMemFree(manager, list);
}

namespace {

// The member of an ink count: which table channel each ink buffer takes, words per node.
template <int32_t Inks>
struct CmykMember;
template <>
struct CmykMember<4> {
    static constexpr int32_t order[4] = {0, 1, 2, 3};
};
template <>
struct CmykMember<5> {
    static constexpr int32_t order[5] = {0, 1, 2, 3, 4};
};
template <>
struct CmykMember<6> {
    // From six inks on, buffer order differs from channel order: buffer 1 takes channel 2 and
    // buffer 4 takes channel 1.
    static constexpr int32_t order[6] = {0, 2, 4, 5, 1, 3};
};
template <>
struct CmykMember<7> {
    static constexpr int32_t order[7] = {0, 2, 4, 5, 1, 3, 6};
};
template <>
struct CmykMember<8> {
    static constexpr int32_t order[8] = {0, 2, 4, 5, 1, 3, 6, 7};
};
template <>
struct CmykMember<10> {
    static constexpr int32_t order[10] = {0, 2, 4, 5, 1, 3, 6, 7, 8, 9};
};

// Table channels of an ink count (7 inks read an 8-channel table).
constexpr int32_t channelsOf(int32_t inks) {
    return inks == 7 ? 8 : inks;
}

// The channel values of a packed node (the inverse of the node layout of QzvLut3d.h).
template <int32_t Channels>
void unpack(const uint32_t* w, uint32_t* c) {
    // Byte k counts from the top of the word, so k = 0 is bits 24 to 31.
    auto b = [](uint32_t word, int32_t k) { return (word >> (24 - 8 * k)) & 0xFFu; };
    if constexpr (Channels == 4) {
        for (int32_t k = 0; k < 4; ++k) {
            c[k] = b(w[0], k);
        }
    } else if constexpr (Channels == 5) {
        // Five channels use three bytes of the first word, in the order 0, 4, 1, and bytes 0 and 2
        // of the second.
        c[0] = b(w[0], 0), c[4] = b(w[0], 1), c[1] = b(w[0], 2), c[2] = b(w[1], 0),
        c[3] = b(w[1], 2);
    } else if constexpr (Channels == 6) {
        for (int32_t k = 0; k < 4; ++k) {
            c[k] = b(w[0], k);
        }
        c[4] = b(w[1], 0), c[5] = b(w[1], 2);
    } else {
        for (int32_t k = 0; k < 4; ++k) {
            c[k] = b(w[0], k);
        }
        // Channels 5 and 6 are stored in swapped order, which keeps channel 5 in byte 2 as in the
        // six-channel layout.
        c[4] = b(w[1], 0), c[6] = b(w[1], 1), c[5] = b(w[1], 2), c[7] = b(w[1], 3);
        if constexpr (Channels == 10) {
            c[8] = b(w[2], 0), c[9] = b(w[2], 2);
        }
    }
}

// Signed 32-bit components let differences go negative and sums of four pixels fit without
// wrapping.
struct Pixel {
    int32_t v[4];
};

// Expand takes its source steps from the conversion patterns and may repeat a pixel. Reduce
// averages two source pixels for each output column.
enum class CmykTreatment { Expand, Reduce };

template <int32_t Inks>
class CmykCell {
public:
    static constexpr int32_t kChannels = channelsOf(Inks);
    // Words per node, rounded up: 1 for four channels, 2 for five to eight, 3 for ten. It must
    // match the size that QZVSetLut4d used for the table.
    static constexpr int32_t kWords = (kChannels + 3) / 4;

    // Keeps only pointers into the table, which must therefore outlive the cell object.
    explicit CmykCell(const HT_LUT_STRUCT_TAG* lut) : m_t(lut->pre_table), m_nodes(lut->packed) {}

    // The channel values of the node picked on every axis by (T[v] + offset) >> 8.
    void node(const Pixel& p, int32_t offset, uint32_t* c) const {
        int32_t index = 0;
        for (int32_t a = 0; a < 4; ++a) {
            // Positions are in 1/256 of a grid step, so the offset decides whether a pixel takes
            // the lower or the upper node. Position 1408 (5.5 steps) gives node 5 with offset 100
            // and node 6 with offset 200. The minimum stops an offset from running past the last
            // node.
            index = index * kCmykGrid + std::min((m_t[p.v[a]] + offset) >> 8, kCmykGrid - 1);
        }
        unpack<kChannels>(m_nodes + size_t(index) * kWords, c);
    }
    // An edge pixel: two reads half a cell apart, averaged with the random bit.
    void edgePixel(const Pixel& p, uint32_t random, uint32_t* c) const {
        // j is 0..127, so the two offsets fall in the lower and the upper half of a step. The
        // extra random bit rounds a half up or down, which avoids a constant bias.
        const int32_t j = int32_t(random >> 25);
        const uint32_t e = (random >> 22) & 1u;
        uint32_t a[kChannels], b[kChannels];
        node(p, j, a);
        node(p, j + 128, b);
        for (int32_t k = 0; k < kChannels; ++k) {
            c[k] = (a[k] + b[k] + e) >> 1;
        }
    }
    // A flat cell: the four pixels averaged, four reads a quarter cell apart.
    void flat(const Pixel* px, uint32_t random, uint32_t* c) const {
        Pixel mean{};
        const int32_t round = int32_t((random >> 23) & 3u);
        for (int32_t a = 0; a < 4; ++a) {
            mean.v[a] = (px[0].v[a] + px[1].v[a] + px[2].v[a] + px[3].v[a] + round) >> 2;
        }
        // k0 is 0..63, so the four offsets cover a whole step evenly. A position 64/256 above a
        // node reaches the upper node only at i = 3, giving it a quarter of the weight. All axes
        // share the offset, so those with the larger fraction move up first.
        const int32_t k0 = int32_t(random >> 26);
        uint32_t sum[kChannels] = {};
        for (int32_t i = 0; i < 4; ++i) {
            uint32_t v[kChannels];
            node(mean, k0 + 64 * i, v);
            for (int32_t k = 0; k < kChannels; ++k) {
                sum[k] += v[k];
            }
        }
        const uint32_t r = (random >> 21) & 3u;
        for (int32_t k = 0; k < kChannels; ++k) {
            c[k] = (sum[k] + r) >> 2;
        }
    }

private:
    const int32_t* m_t;
    const uint32_t* m_nodes;
};

// A cell is an edge if any channel differs by more than the limit: 100 against 125 is still flat,
// 100 against 126 is not. When both columns repeat one source pixel, only the rows can differ, so
// one comparison is enough. Otherwise both diagonals and the upper row are compared.
bool edgeCell(const Pixel* px, bool onePixel) {
    for (int32_t a = 0; a < 4; ++a) {
        const int32_t p00 = px[0].v[a], p01 = px[1].v[a], p10 = px[2].v[a], p11 = px[3].v[a];
        if (onePixel) {
            if (std::abs(p00 - p10) > kEdgeLimit) {
                return true;
            }
        } else if (std::abs(p00 - p11) > kEdgeLimit || std::abs(p01 - p00) > kEdgeLimit ||
                   std::abs(p01 - p10) > kEdgeLimit) {
            return true;
        }
    }
    return false;
}

// Tells whether two flat cells are close enough to be blended. Every channel must stay within its
// own limit, and the third is allowed a wider difference.
bool nearPrevious(const Pixel& p, const Pixel& q) {
    static constexpr int32_t kLimits[4] = {8, 8, 20, 8};
    for (int32_t a = 0; a < 4; ++a) {
        if (std::abs(p.v[a] - q.v[a]) > kLimits[a]) {
            return false;
        }
    }
    return true;
}

Pixel pixelAt(const uint8_t* p) {
    return {{p[0], p[1], p[2], p[3]}};
}

// Halves are rounded down: 10 and 13 give 11.
Pixel averagePixel(const uint8_t* p, const uint8_t* q) {
    Pixel r;
    for (int32_t a = 0; a < 4; ++a) {
        r.v[a] = (p[a] + q[a]) >> 1;
    }
    return r;
}

// One run of cells from `start` to `end` in steps of two columns.
template <int32_t Inks, CmykTreatment T>
void runCmyk(INK_INFO* ink, uint32_t* state, const uint8_t** cursors,
             const H_CONV_STRUCT_TAG* conv, const HT_LUT_STRUCT_TAG* lut, int32_t start,
             int32_t end) {
    using Member = CmykMember<Inks>;
    // Works through the run cell by cell, writing one word per ink for each cell. The edge bit
    // says how to read that word: four packed 8-bit values if set, one value for the whole cell if
    // clear.
    const CmykCell<Inks> cells(lut);
    constexpr int32_t kChannels = CmykCell<Inks>::kChannels;
    uint32_t* edge = QZVGetEdgeBuffer(ink);
    uint32_t* buffers[Inks];
    for (int32_t i = 0; i < Inks; ++i) {
        buffers[i] = QZVGetInkBuffer(ink, i);
    }
    uint32_t random = *state;
    // A run may begin inside the 64 columns that one edge word covers, so the starting bits are
    // fetched instead of assumed to be 0.
    uint32_t marks = QZVGetEdgeUnitLeftVal(ink, start);
    // Only Expand uses the patterns, so Reduce can run with a null conv.
    uint32_t read = conv != nullptr ? conv->read_pattern : 0;
    uint32_t step = conv != nullptr ? conv->step_pattern : 0;
    // Keeps the first cell of a run from being blended with values that do not exist yet.
    bool previousFlat = false;
    Pixel previousFirst{};
    uint32_t previous[kChannels] = {};
    int32_t x = start;
    for (; x < end; x += 2) {
        // Pixels (row 0, col 0), (0, 1), (1, 0), (1, 1).
        Pixel px[4];
        bool onePixel = false;
        if constexpr (T == CmykTreatment::Expand) {
            // A read nibble of 1 makes both columns repeat one source pixel. Any other value reads
            // two neighbouring pixels.
            onePixel = (read & 0xFu) == 1;
            for (int32_t r = 0; r < 2; ++r) {
                px[2 * r] = pixelAt(cursors[r]);
                px[2 * r + 1] = pixelAt(cursors[r] + (onePixel ? 0 : kBytesPerPixel));
            }
        } else {
            for (int32_t r = 0; r < 2; ++r) {
                // Each row uses four source pixels for its two columns. The rows are not averaged
                // with each other here.
                px[2 * r] = averagePixel(cursors[r], cursors[r] + kBytesPerPixel);
                px[2 * r + 1] = averagePixel(cursors[r] + 2 * kBytesPerPixel,
                                             cursors[r] + 3 * kBytesPerPixel);
            }
        }
        const size_t at = size_t(x / 2);
        if (edgeCell(px, onePixel)) {
            uint32_t values[4][kChannels];
            for (int32_t p = 0; p < 4; ++p) {
                cells.edgePixel(px[p], random, values[p]);
            }
            for (int32_t i = 0; i < Inks; ++i) {
                const int32_t ch = Member::order[i];
                // Pixel (0, 0) takes the top byte and pixel (1, 1) the lowest.
                buffers[i][at] = values[0][ch] << 24 | values[1][ch] << 16 | values[2][ch] << 8 |
                                 values[3][ch];
            }
            // One bit per cell, lowest bit first: column 70 is cell 35, which is bit 3 of edge
            // word 1.
            marks |= 1u << ((x / 2) % 32);
            previousFlat = false;
        } else {
            uint32_t values[kChannels];
            cells.flat(px, random, values);
            // Smooths neighbouring flat cells. An edge cell in between breaks the chain, and only
            // the first pixel of each cell is compared.
            if (previousFlat && nearPrevious(px[0], previousFirst)) {
                const uint32_t bit = (random >> 20) & 1u;
                for (int32_t k = 0; k < kChannels; ++k) {
                    values[k] = (values[k] + previous[k] + bit) >> 1;
                }
            }
            for (int32_t i = 0; i < Inks; ++i) {
                buffers[i][at] = values[Member::order[i]];
            }
            // Stores the blended values, so the smoothing carries on along the row: 100, 104, 104
            // gives 100, 102, 103 when the random bit is 0.
            std::copy_n(values, kChannels, previous);
            previousFirst = px[0];
            previousFlat = true;
        }
        // Advances once per cell, whether edge or flat, and wraps modulo 2^32. The draws within a
        // cell take their bits from the same state.
        random = 17u * random - 1u;
        // The word is complete once the next cell would start a new group of 64 columns: the cell
        // at column 62 writes word 0.
        if ((x + 2) % 64 == 0) {
            edge[x / 64] = marks;
            marks = 0;
        }
        if constexpr (T == CmykTreatment::Expand) {
            const int32_t advance = int32_t(step & 0xFu) * kBytesPerPixel;
            cursors[0] += advance;
            cursors[1] += advance;
            read >>= 4;
            step >>= 4;
            // The patterns restart once the read pattern has no more than one nibble left.
            if (read <= 0xFu && conv != nullptr) {
                // Both patterns restart together, so reads and steps stay paired. A read pattern
                // of 0x121 drives two cells, with nibbles 1 and 2, and its top nibble only marks
                // the end.
                read = conv->read_pattern;
                step = conv->step_pattern;
            }
        } else {
            cursors[0] += 4 * kBytesPerPixel;
            cursors[1] += 4 * kBytesPerPixel;
        }
    }
    // Writes the last, partly filled word. x is already past the final cell, hence x - 2: a run
    // from 0 to 70 ends in word 1. An empty run writes nothing, and a run ending on a multiple of
    // 64 has already written its word.
    if (x % 64 != 0 && x > start) {
        edge[(x - 2) / 64] = marks;
    }
    *state = random;
}

template <int32_t Inks>
void onePixelCell(uint32_t* out, const Pixel* px, const HT_LUT_STRUCT_TAG* lut, uint32_t random) {
    // Treats all four pixels as edge pixels without testing contrast, so the words always hold
    // four packed values. No edge bit is set here.
    const CmykCell<Inks> cells(lut);
    constexpr int32_t kChannels = CmykCell<Inks>::kChannels;
    uint32_t values[4][kChannels];
    for (int32_t p = 0; p < 4; ++p) {
        cells.edgePixel(px[p], random, values[p]);
    }
    for (int32_t i = 0; i < Inks; ++i) {
        const int32_t ch = CmykMember<Inks>::order[i];
        out[i] = values[0][ch] << 24 | values[1][ch] << 16 | values[2][ch] << 8 | values[3][ch];
    }
}

} // namespace

// Defines the two kernels of an ink count with a common signature. A new count also needs a
// CmykMember, a layout in unpack and a case in qzv_cmyk2_cmyk_1pix.
#define HL_QZV_CMYK_KERNEL_PAIR(inks)                                                              \
    void qzv_cmyk2_cmyk_pre_quad_c##inks##_expand(INK_INFO* ink, uint32_t* state,                  \
                                                  const uint8_t** cursors,                         \
                                                  const H_CONV_STRUCT_TAG* conv,                   \
                                                  const HT_LUT_STRUCT_TAG* lut, int32_t start,     \
                                                  int32_t end) {                                   \
        runCmyk<inks, CmykTreatment::Expand>(ink, state, cursors, conv, lut, start, end);          \
    }                                                                                              \
    void qzv_cmyk2_cmyk_pre_quad_c##inks##_reduce(INK_INFO* ink, uint32_t* state,                  \
                                                  const uint8_t** cursors,                         \
                                                  const H_CONV_STRUCT_TAG* conv,                   \
                                                  const HT_LUT_STRUCT_TAG* lut, int32_t start,     \
                                                  int32_t end) {                                   \
        runCmyk<inks, CmykTreatment::Reduce>(ink, state, cursors, conv, lut, start, end);          \
    }
HL_QZV_CMYK_KERNEL_PAIR(4)
HL_QZV_CMYK_KERNEL_PAIR(5)
HL_QZV_CMYK_KERNEL_PAIR(6)
HL_QZV_CMYK_KERNEL_PAIR(7)
HL_QZV_CMYK_KERNEL_PAIR(8)
HL_QZV_CMYK_KERNEL_PAIR(10)
#undef HL_QZV_CMYK_KERNEL_PAIR

int32_t qzv_cmyk2_cmyk_1pix(uint32_t* out, const uint8_t* const* cursors, int32_t code,
                            int32_t ink_count, const HT_LUT_STRUCT_TAG* lut, uint32_t state) {
    // Builds a single cell from one source column, repeated in both output columns. The cursors
    // and the random state are left unchanged, and the return value is the number of bytes used in
    // each row.
    Pixel px[4];
    int32_t consumed = 0;
    if (code == 0 || code == 2) {
        for (int32_t r = 0; r < 2; ++r) {
            px[2 * r] = px[2 * r + 1] = pixelAt(cursors[r]);
        }
        consumed = kBytesPerPixel;
    } else if (code == -1) {
        // Code -1 averages two source pixels per row, as Reduce does, and so uses eight bytes
        // instead of four.
        for (int32_t r = 0; r < 2; ++r) {
            px[2 * r] = px[2 * r + 1] = averagePixel(cursors[r], cursors[r] + kBytesPerPixel);
        }
        consumed = 2 * kBytesPerPixel;
    } else {
        // Another code reads nothing; the cell's words are defined as no ink.
        if (ink_count == 4 || ink_count == 5 || ink_count == 6 || ink_count == 7 ||
            ink_count == 8 || ink_count == 10) {
            std::fill_n(out, ink_count, 0u);
        }
        return 0;
    }
    switch (ink_count) {
    case 4:
        onePixelCell<4>(out, px, lut, state);
        break;
    case 5:
        onePixelCell<5>(out, px, lut, state);
        break;
    case 6:
        onePixelCell<6>(out, px, lut, state);
        break;
    case 7:
        onePixelCell<7>(out, px, lut, state);
        break;
    case 8:
        onePixelCell<8>(out, px, lut, state);
        break;
    case 10:
        onePixelCell<10>(out, px, lut, state);
        break;
    default:
        break;
    }
    return consumed;
}

} // namespace hl::genE
