// Interpolation through the engine's tables: main LUT (three and four inputs), additional
// LUTs, colour matrix and the 16-bit gray table.
#include "engine-b/colour/CmInternal.h"

#include <cmath>

namespace hl::genB {

using namespace cm_detail;

namespace {

// `D` is the width of the cell on the red axis and serves as common denominator: the three offsets
// are all expressed in units of it. `m`, `n` and `p` are upper nodes, so they must be at least 1.
struct Cell {
    uint32_t D, fr, fg, fb;
    int32_t m, n, p;
};

// The cell whose upper nodes are (m, n, p) and the pixel's place in it.
template <typename T>
Cell cellAt(const T* ar, const T* ag, const T* ab, int32_t m, int32_t n, int32_t p, int32_t r,
            int32_t g, int32_t b) {
    Cell c{};
    c.m = m;
    c.n = n;
    c.p = p;
    // Green and blue offsets are scaled to the red width with truncation. With a red cell from 32
    // to 64, D is 32; green 4 in a cell from 0 to 16 becomes 32 * 4 / 16 = 8. Neighbouring axis
    // nodes must differ, or a division by zero follows.
    c.D = uint32_t(ar[m] - ar[m - 1]);
    c.fr = uint32_t(r - int32_t(ar[m - 1]));
    c.fg = c.D * uint32_t(g - int32_t(ag[n - 1])) / uint32_t(ag[n] - ag[n - 1]);
    c.fb = c.D * uint32_t(b - int32_t(ab[p - 1])) / uint32_t(ab[p] - ab[p - 1]);
    return c;
}

template <typename T>
Cell findCell(const T* ar, int32_t nr, const T* ag, int32_t ng, const T* ab, int32_t nb, int32_t r,
              int32_t g, int32_t b) {
    return cellAt(ar, ag, ab, cellOf(ar, nr, r), cellOf(ag, ng, g), cellOf(ab, nb, b), r, g, b);
}

// The same cell through the axes' cell tables, without a search.
template <typename T>
Cell cellFromTables(const T* ar, const AxisCells& cr, const T* ag, const AxisCells& cg, const T* ab,
                    const AxisCells& cb, int32_t r, int32_t g, int32_t b) {
    // The tables are filled for 0 to 255 only, so the inputs must be byte values, and
    // cmBuildAxisCells must have run for these axes.
    return cellAt(ar, ag, ab, cr.cell[r], cg.cell[g], cb.cell[b], r, g, b);
}

template <typename T>
void buildCells(const T* axis, int32_t n, AxisCells* cells) {
    for (int32_t v = 0; v < 256; ++v) {
        // Node indices are stored in a byte, so an upper node index may not exceed 255.
        cells->cell[v] = static_cast<uint8_t>(cellOf(axis, n, v));
    }
}

// Weighted corner sums (not yet divided by D) of one cell for every output.
void cornerSums(const uint8_t* grid, int32_t ng, int32_t nb, int32_t nk, int32_t outputs,
                const Cell& c, int32_t kidx, uint32_t* sums) {
    // tetraWeights picks four of the cell's eight corners and their weights; the sums therefore
    // still carry the factor D, which callers divide out.
    int corner[4];
    uint32_t w[4];
    tetraWeights(c.D, c.fr, c.fg, c.fb, corner, w);
    for (int o = 0; o < outputs; ++o) {
        sums[o] = 0;
    }
    for (int t = 0; t < 4; ++t) {
        // Bits 2, 1 and 0 of the corner number choose the upper node on red, green and blue: 5 is
        // upper red, lower green, upper blue. With 9 green and 9 blue nodes, one k plane and 3
        // outputs, node (1, 2, 3) starts at ((1 * 9 + 2) * 9 + 3) * 3 = 306.
        const int32_t i = c.m - 1 + ((corner[t] >> 2) & 1);
        const int32_t j = c.n - 1 + ((corner[t] >> 1) & 1);
        const int32_t k = c.p - 1 + (corner[t] & 1);
        const uint8_t* node =
            grid + ((((size_t(i) * ng + j) * nb + k) * nk) + size_t(kidx)) * size_t(outputs);
        for (int o = 0; o < outputs; ++o) {
            sums[o] += w[t] * node[o];
        }
    }
}

} // namespace

// Has to run again whenever the axes or their node counts change, because CmTranslateColors reads
// only these tables and does not search.
void cmBuildAxisCells(LUT_STRUCT* lut) {
    buildCells(lut->axis_r, lut->grid_r, &lut->cells_r);
    buildCells(lut->axis_g, lut->grid_g, &lut->cells_g);
    buildCells(lut->axis_b, lut->grid_b, &lut->cells_b);
}

// The same preparation for an additional LUT, needed before cmTranslateColorSpace uses it.
void cmBuildAxisCells(Add_Rc* rc) {
    buildCells(rc->axis_r, rc->grid_r, &rc->cells_r);
    buildCells(rc->axis_g, rc->grid_g, &rc->cells_g);
    buildCells(rc->axis_b, rc->grid_b, &rc->cells_b);
}

// The first entry with the tag wins. A missing list and an unknown tag both give null.
const CMM_OPTION_ENTRY* getColorControlTag(const CMM_INFO* cmm, int32_t tag) {
    if (cmm == nullptr || cmm->options == nullptr || cmm->options->entries == nullptr) {
        return nullptr;
    }
    for (int32_t i = 0; i < cmm->options->count; ++i) {
        if (cmm->options->entries[i].tag == tag) {
            return &cmm->options->entries[i];
        }
    }
    return nullptr;
}

void* getColorControlTagPointer(const CMM_INFO* cmm, int32_t tag) {
    const CMM_OPTION_ENTRY* entry = getColorControlTag(cmm, tag);
    return entry == nullptr ? nullptr : entry->data;
}

// Interpolates in red, green and blue on the two k planes around `k`, then linearly between them.
// The k position is looked up on the blue axis, so the k planes must be spaced like the blue
// nodes. At most 16 outputs fit the sums.
int cmTranslateColor4D(const LUT_STRUCT* lut, int32_t r, int32_t g, int32_t b, int32_t k,
                       uint8_t* out) {
    const Cell c = findCell(lut->axis_r, lut->grid_r, lut->axis_g, lut->grid_g, lut->axis_b,
                            lut->grid_b, r, g, b);
    const int32_t q = cellOf(lut->axis_b, lut->grid_b, k);
    const uint32_t K0 = lut->axis_b[q - 1], K1 = lut->axis_b[q];
    uint32_t s0[16], s1[16];
    cornerSums(lut->data, lut->grid_g, lut->grid_b, lut->grid_k, lut->outputs, c, q - 1, s0);
    cornerSums(lut->data, lut->grid_g, lut->grid_b, lut->grid_k, lut->outputs, c, q, s1);
    // Both divisions are done at once at the end. With D 32, K0 0, K1 64, k 16 and sums 3200 and
    // 6400, the result is (16 * 6400 + 48 * 3200) / 2048 = 125.
    const uint64_t den = uint64_t(c.D) * (K1 - K0);
    for (int o = 0; o < lut->outputs; ++o) {
        out[o] = static_cast<uint8_t>(
            (uint64_t(uint32_t(k) - K0) * s1[o] + uint64_t(K1 - uint32_t(k)) * s0[o]) / den);
    }
    return 0;
}

// Works in place: the cell is computed from all three channels before any is overwritten. Without
// a table the pixels stay unchanged and 0 is still returned. The table needs at least three
// outputs.
int cmTranslateColorSpace(const CM_STRUCT* cm, uint8_t* pixels, int32_t count, const Add_Rc* rc) {
    if (rc == nullptr || rc->data == nullptr) {
        return 0;
    }
    uint32_t sums[256];
    for (int32_t n = 0; n < count; ++n) {
        uint8_t* p = pixels + size_t(n) * cm->pixel_stride;
        const Cell c =
            cellFromTables(rc->axis_r, rc->cells_r, rc->axis_g, rc->cells_g, rc->axis_b,
                           rc->cells_b, p[cm->r_offset], p[cm->g_offset], p[cm->b_offset]);
        cornerSums(rc->data, rc->grid_g, rc->grid_b, 1, rc->outputs, c, 0, sums);
        p[cm->r_offset] = static_cast<uint8_t>(sums[0] / c.D);
        p[cm->g_offset] = static_cast<uint8_t>(sums[1] / c.D);
        p[cm->b_offset] = static_cast<uint8_t>(sums[2] / c.D);
    }
    return 0;
}

// The gammas are given in hundredths. `tbl256` applies gamma_a directly and `tbl512` the inverse
// of gamma_b. With gamma_a 200, entry 128 becomes (128 / 255)^2 * 255 = 64.25, stored as 64.
void cmMakeGammaTbl(int32_t* tbl256, int32_t* tbl512, int32_t gamma_a, int32_t gamma_b) {
    const float e512 = 1.0f / (static_cast<float>(gamma_b) / 100.0f);
    const float e256 = static_cast<float>(gamma_a) / 100.0f;
    for (int l = 0; l < 512; ++l) {
        tbl512[l] = static_cast<int32_t>(std::pow(l / 511.0, double(e512)) * 511 + 0.5);
    }
    for (int l = 0; l < 256; ++l) {
        tbl256[l] = static_cast<int32_t>(std::pow(l / 255.0, double(e256)) * 255 + 0.5);
    }
}

void cmCalcMatrix(const CM_STRUCT* cm, int32_t* result) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            int64_t s = 0;
            for (int k = 0; k < 3; ++k) {
                s += int64_t(cm->space_matrix[i * 3 + k]) * cm->user_matrix[k * 3 + j];
            }
            result[i * 3 + j] = static_cast<int32_t>(s >> 14);
        }
    }
    // Spreads the difference evenly so that a row adds up to about 4096, which keeps neutral
    // colours neutral. A sum of 4090 adds 2 to each element. The two branches keep the difference
    // positive, so adding 0.5 rounds correctly before the cast.
    for (int i = 0; i < 3; ++i) {
        const int64_t s = int64_t(result[i * 3]) + result[i * 3 + 1] + result[i * 3 + 2];
        if (s > 4096) {
            const auto d = static_cast<int32_t>(double(s - 4096) / 3.0 + 0.5);
            for (int j = 0; j < 3; ++j) {
                result[i * 3 + j] -= d;
            }
        } else {
            const auto d = static_cast<int32_t>(double(4096 - s) / 3.0 + 0.5);
            for (int j = 0; j < 3; ++j) {
                result[i * 3 + j] += d;
            }
        }
    }
}

// Pixels are four bytes with the colours in bytes 1 to 3; byte 0 is not touched. The three inputs
// are read before the first output is written.
int cmTranslateMatrix(const CM_STRUCT* /*cm*/, uint8_t* pixels, const int32_t* tbl256,
                      const int32_t* tbl512, const int32_t* matrix, int32_t count) {
    for (int32_t n = 0; n < count; ++n) {
        uint8_t* p = pixels + size_t(n) * 4;
        const int64_t R = tbl256[p[1]], G = tbl256[p[2]], B = tbl256[p[3]];
        for (int i = 0; i < 3; ++i) {
            const int64_t h = matrix[i * 3] * R + matrix[i * 3 + 1] * G + matrix[i * 3 + 2] * B;
            // 1048575 is 511 * 2048 + 2047, the largest value whose shift still gives 511. White
            // with a row sum of 4096 gives 255 * 4096 >> 11 = 510, and the final shift by one
            // brings the table value back to 8 bits.
            const int64_t idx = h < 0 ? 0 : (h > 1048575 ? 511 : h >> 11);
            p[1 + i] = static_cast<uint8_t>(tbl512[idx] >> 1);
        }
    }
    return 0;
}

// Uses only the byte at the red offset as gray input and writes the channels of one pixel next to
// each other. The gray table must be present in the LUT.
int CmTranslateColors_Gray16(const CM_STRUCT* cm, int32_t count, const uint8_t* pixels,
                             uint16_t* out, const void* /*unused1*/, const void* /*unused2*/) {
    const GRAY16_REC* g = cm->lut->gray16;
    for (int32_t n = 0; n < count; ++n) {
        const int32_t v = pixels[size_t(n) * cm->pixel_stride + cm->r_offset];
        const int32_t m = cellOf(g->axis, g->points, v);
        const double A0 = g->axis[m - 1], A1 = g->axis[m];
        for (int32_t c = 0; c < g->channels; ++c) {
            const double lo = g->table[size_t(m - 1) * g->channels + c];
            const double hi = g->table[size_t(m) * g->channels + c];
            // Linear between the two nodes, with the fraction cut off. For nodes 0 and 64 holding
            // 1000 and 3000, input 16 gives 0.75 * 1000 + 0.25 * 3000 = 1500.
            const double val = ((A1 - v) / (A1 - A0)) * lo + ((v - A0) / (A1 - A0)) * hi;
            out[size_t(n) * g->channels + c] = static_cast<uint16_t>(val);
        }
    }
    return 0;
}

} // namespace hl::genB

// Main path for three inputs, with the cell tables in place of a search, so cmBuildAxisCells must
// have run on the LUT. Output is packed at `outputs` bytes per pixel regardless of the input
// stride, and `outputs` may not exceed 16.
extern "C" int CmTranslateColors(hl::genB::CM_STRUCT* cm, int32_t count, const uint8_t* pixels,
                                 uint8_t* out) {
    using namespace hl::genB;
    const LUT_STRUCT* lut = cm->lut;
    uint32_t sums[16];
    for (int32_t n = 0; n < count; ++n) {
        const uint8_t* p = pixels + size_t(n) * cm->pixel_stride;
        const Cell c =
            cellFromTables(lut->axis_r, lut->cells_r, lut->axis_g, lut->cells_g, lut->axis_b,
                           lut->cells_b, p[cm->r_offset], p[cm->g_offset], p[cm->b_offset]);
        const int32_t m = c.m, nn = c.n, pp = c.p;
        const uint32_t D = c.D, fr = c.fr, fg = c.fg, fb = c.fb;
        int corner[4];
        uint32_t w[4];
        cm_detail::tetraWeights(D, fr, fg, fb, corner, w);
        const int32_t outputs = lut->outputs;
        for (int o = 0; o < outputs; ++o) {
            sums[o] = 0;
        }
        // Same corner walk as cornerSums, but fixed to the first k plane: grid_k only widens the
        // step from one node to the next.
        for (int t = 0; t < 4; ++t) {
            const int32_t i = m - 1 + ((corner[t] >> 2) & 1);
            const int32_t j = nn - 1 + ((corner[t] >> 1) & 1);
            const int32_t k = pp - 1 + (corner[t] & 1);
            const uint8_t* node = lut->data + ((size_t(i) * lut->grid_g + j) * lut->grid_b + k) *
                                                  lut->grid_k * size_t(outputs);
            for (int o = 0; o < outputs; ++o) {
                sums[o] += w[t] * node[o];
            }
        }
        for (int o = 0; o < outputs; ++o) {
            out[size_t(n) * outputs + o] = static_cast<uint8_t>(sums[o] / D);
        }
    }
    return 0;
}
