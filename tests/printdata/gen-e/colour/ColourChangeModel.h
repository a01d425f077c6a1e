// A slow per-position model of the colour change, written from the description of the kernels
// rather than from their code: every output position gets its input pixel(s) from the conversion
// code's column rule, every cell is classified by the edge test, and every looked-up amount is
// read ink by ink from the grid-point layout table, with the cell's own value of the random
// sequence s -> 17 s - 1. Flat cells average and blend ink by ink, not in lanes.
#pragma once

#include "gen-e/colour/QzvColorChange.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace hl::genE::test {

enum class ModelVariant { PreTwice, PrePost };
enum class ModelTreatment { Expand, Reduce, ReduceByCmyk };

// The grid: 32 x 32 x 32 points of `words` words; ink amounts placed as the layout table says.
struct ModelGrid {
    int32_t inks = 0;
    int32_t words = 0;
    std::vector<uint32_t> packed;
    int32_t table[256] = {};

    // Word and shift of each ink: 1 ink word 0 bits 31-24; 4 inks word 0 inks 0/1/2/3 from the
    // top byte; from 5 inks word 0 = 0/4/1/5, word 1 = 2/6/3/7, word 2 = 8/-/9/-.
    struct Place {
        int32_t word, shift;
    };
    Place placeOf(int32_t ink) const {
        if (inks <= 4) {
            return {0, 24 - 8 * ink};
        }
        constexpr Place many[10] = {{0, 24}, {0, 8},  {1, 24}, {1, 8},  {0, 16},
                                    {0, 0},  {1, 16}, {1, 0},  {2, 24}, {2, 8}};
        return many[ink];
    }
    static int32_t wordsOf(int32_t inks) { return inks <= 4 ? 1 : inks == 10 ? 3 : 2; }
    // amount(point index, ink) gives every ink's byte.
    template <typename F>
    ModelGrid(int32_t ink_count, F amount) : inks(ink_count), words(wordsOf(ink_count)) {
        packed.assign(size_t(32) * 32 * 32 * words, 0);
        for (int32_t i = 0; i < 32 * 32 * 32; ++i) {
            for (int32_t k = 0; k < inks; ++k) {
                const Place p = placeOf(k);
                packed[size_t(i) * words + p.word] |= uint32_t(amount(i, k) & 0xFF) << p.shift;
            }
        }
        for (int32_t v = 0; v < 256; ++v) {
            table[v] = v * 31 * 256 / 255; // 0 .. 7936
        }
    }
    uint32_t amount(int32_t index, int32_t ink) const {
        const Place p = placeOf(ink);
        return (packed[size_t(index) * words + p.word] >> p.shift) & 0xFFu;
    }
    void install(HT_LUT_STRUCT_TAG& lut) const {
        for (int32_t v = 0; v < 256; ++v) {
            lut.pre_table[v] = table[v];
        }
        lut.packed = lut.packed3 = const_cast<uint32_t*>(packed.data());
    }
};

struct ModelPixel {
    int32_t c[3] = {0, 0, 0};
};

struct ModelBand {
    std::vector<std::vector<uint32_t>> words; // [ink][pair]
    std::vector<int32_t> marks;               // [pair] 1 per-pixel, 0 flat
};

// The input pixel of output column j (counted from the band's first position) for a code that
// copies or widens, as the conversion table's last column lists the columns.
inline int32_t modelColumnPixel(int32_t code, int32_t j) {
    switch (code) {
    case 1027: {
        constexpr int32_t in4[4] = {0, 1, 2, 2};
        return 3 * (j / 4) + in4[j % 4];
    }
    case 2051: {
        constexpr int32_t in8[8] = {0, 0, 0, 1, 1, 1, 2, 2};
        return 3 * (j / 8) + in8[j % 8];
    }
    default:
        return j / (code + 1);
    }
}

class ColourChangeModel {
public:
    ColourChangeModel(const ModelGrid& grid, ModelVariant variant, ModelTreatment treatment,
                      int32_t code)
        : m_grid(grid), m_variant(variant), m_treatment(treatment), m_code(code),
          m_channels(grid.inks == 1 ? 1 : 3) {}

    // The band of `width` positions from `offset`, line 1 a copy of line 0 when `line_count` is
    // 1, with start value s0 (the first value the band draws from the job's generator).
    ModelBand band(const std::vector<uint8_t>& line0, const std::vector<uint8_t>& line1,
                   int32_t line_count, int32_t width, int32_t offset, uint32_t s0) {
        m_lines[0] = &line0;
        m_lines[1] = line_count == 1 ? &line0 : &line1;
        const int32_t end = offset + width;
        const int32_t pairs = ((end + 3) / 4 * 4) / 2;
        ModelBand out;
        out.words.assign(size_t(m_grid.inks), std::vector<uint32_t>(size_t(pairs), 0));
        out.marks.assign(size_t(pairs), 1); // pads and single columns are marked
        const std::vector<uint32_t> zero(size_t(m_grid.inks), 0);
        for (int32_t x = 0; x < offset; ++x) {
            put(out, x, zero);
        }
        // Single columns: an odd first position (with code 2 it takes the pixel's three
        // columns when they lie in the band), an odd last position.
        int32_t kernelStart = offset;
        uint32_t s = s0;
        if (offset % 2 == 1 && width > 0) {
            const int32_t columns = m_code == 2 && offset + 2 < end ? 3 : 1;
            const std::vector<uint32_t> w = oneColumn(0, s);
            for (int32_t c = 0; c < columns; ++c) {
                put(out, offset + c, w);
            }
            kernelStart = offset + (m_code > 0 ? m_code + 1 : 1);
        }
        s = 17u * s - 1u;
        const int32_t kernelEnd = end & ~1;
        bool previousFlat = false;
        std::vector<uint32_t> previous;
        ModelPixel previousFirst;
        uint32_t setupOffset = (s >> 24) & 0xFEu;
        uint32_t lastN = setupOffset;
        if (m_treatment == ModelTreatment::ReduceByCmyk && kernelStart < kernelEnd) {
            // The halving-by-ink kernels mark their whole range first, which clears the marks
            // below it in the range's first bitmap word.
            for (int32_t pair = kernelStart / 64 * 32; pair < kernelStart / 2; ++pair) {
                out.marks[size_t(pair)] = 0;
            }
        }
        for (int32_t x = kernelStart; x < kernelEnd; x += 2) {
            const int32_t j = x - offset;
            const uint32_t n = (s >> 24) & 0xFEu;
            uint32_t d = n;
            if (m_variant == ModelVariant::PreTwice &&
                m_treatment != ModelTreatment::ReduceByCmyk) {
                // Cells starting on a multiple of 4 take a fresh n, the cell after it n + 128.
                if ((x & 2) == 0) {
                    lastN = n;
                } else {
                    d = (lastN + 128u) & 0xFFu;
                }
            }
            if (m_treatment == ModelTreatment::ReduceByCmyk) {
                const uint32_t left =
                    m_variant == ModelVariant::PreTwice ? (lastN + 128u) & 0xFFu : n;
                lastN = n;
                const std::vector<uint32_t> a = halfOf(2 * j, left, s);
                const std::vector<uint32_t> b = halfOf(2 * j + 2, n, s);
                for (int32_t k = 0; k < m_grid.inks; ++k) {
                    // Left half: bits 31-24 and 15-8; right half: 23-16 and 7-0.
                    out.words[k][size_t(x / 2)] =
                        (a[k] >> 8) << 24 | (b[k] >> 8) << 16 | (a[k] & 0xFF) << 8 | (b[k] & 0xFF);
                }
                out.marks[size_t(x / 2)] = 1;
                s = 17u * s - 1u;
                continue;
            }
            ModelPixel p[4];
            if (m_treatment == ModelTreatment::Reduce) {
                p[0] = merged(0, 2 * j);
                p[1] = merged(0, 2 * j + 2);
                p[2] = merged(1, 2 * j);
                p[3] = merged(1, 2 * j + 2);
            } else {
                p[0] = pixel(0, modelColumnPixel(m_code, j));
                p[1] = pixel(0, modelColumnPixel(m_code, j + 1));
                p[2] = pixel(1, modelColumnPixel(m_code, j));
                p[3] = pixel(1, modelColumnPixel(m_code, j + 1));
            }
            if (edge(p)) {
                for (int32_t k = 0; k < m_grid.inks; ++k) {
                    uint32_t w = 0;
                    for (const ModelPixel& q : p) {
                        w = w << 8 | m_grid.amount(index(q, d), k);
                    }
                    out.words[k][size_t(x / 2)] = w;
                }
                out.marks[size_t(x / 2)] = 1;
                previousFlat = false;
            } else {
                std::vector<uint32_t> amounts = flat(p, d, s);
                const bool close = std::abs(p[0].c[0] - previousFirst.c[0]) <= 8 &&
                                   std::abs(p[0].c[1] - previousFirst.c[1]) <= 8 &&
                                   std::abs(p[0].c[2] - previousFirst.c[2]) <= 20;
                if (previousFlat && close) {
                    const uint32_t t = (s >> 20) & 1u;
                    for (int32_t k = 0; k < m_grid.inks; ++k) {
                        amounts[k] = (amounts[k] + previous[k] + t) >> 1;
                    }
                }
                for (int32_t k = 0; k < m_grid.inks; ++k) {
                    out.words[k][size_t(x / 2)] = amounts[k];
                }
                out.marks[size_t(x / 2)] = 0;
                previous = amounts;
                previousFirst = p[0];
                previousFlat = true;
            }
            s = 17u * s - 1u;
        }
        if (end % 2 == 1 && width > 0) {
            const int32_t j = width - 1;
            const int32_t first =
                m_treatment == ModelTreatment::Expand ? modelColumnPixel(m_code, j) : 2 * j;
            put(out, end - 1, oneColumn(first, s));
        }
        // Pads after the last position up to a multiple of 4.
        for (int32_t x = end; x < pairs * 2; ++x) {
            put(out, x, zero);
        }
        return out;
    }

private:
    ModelPixel pixel(int32_t line, int32_t i) const {
        ModelPixel p;
        for (int32_t c = 0; c < m_channels; ++c) {
            p.c[c] = (*m_lines[line])[size_t(i) * m_channels + c];
        }
        return p;
    }
    // Two neighbouring input pixels merged: the smaller gray value, the floor mean of RGB.
    ModelPixel merged(int32_t line, int32_t i) const {
        const ModelPixel a = pixel(line, i), b = pixel(line, i + 1);
        ModelPixel p;
        for (int32_t c = 0; c < m_channels; ++c) {
            p.c[c] = m_channels == 1 ? std::min(a.c[c], b.c[c]) : (a.c[c] + b.c[c]) / 2;
        }
        return p;
    }
    int32_t node(int32_t value, uint32_t d) const {
        return (m_grid.table[value] + int32_t(d)) / 256;
    }
    int32_t index(const ModelPixel& p, uint32_t d) const {
        if (m_channels == 1) {
            return node(p.c[0], d) * 1057;
        }
        return (node(p.c[0], d) * 32 + node(p.c[1], d)) * 32 + node(p.c[2], d);
    }
    bool edge(const ModelPixel* p) const {
        for (int32_t c = 0; c < m_channels; ++c) {
            if (std::abs(p[0].c[c] - p[3].c[c]) > 25 || std::abs(p[1].c[c] - p[0].c[c]) > 25 ||
                std::abs(p[1].c[c] - p[2].c[c]) > 25) {
                return true;
            }
        }
        return false;
    }
    // The flat amounts of four pixels: their mean (rounding addend bits 24-23 of s), points A at
    // offset d / 2 and B half an interval on, averaged when they differ (bit 22); pre_post: one
    // point at offset d.
    std::vector<uint32_t> flat(const ModelPixel* p, uint32_t d, uint32_t s) const {
        const int32_t a = int32_t((s >> 23) & 3u);
        int32_t qa[3] = {0, 0, 0}, qb[3] = {0, 0, 0};
        for (int32_t c = 0; c < m_channels; ++c) {
            const int32_t m = (p[0].c[c] + p[1].c[c] + p[2].c[c] + p[3].c[c] + a) / 4;
            const int32_t step = m_variant == ModelVariant::PreTwice ? int32_t(d / 2) : int32_t(d);
            qa[c] = (m_grid.table[m] + step) / 256;
            qb[c] = (m_grid.table[m] + step + 128) / 256;
        }
        auto at = [&](const int32_t* q) {
            return m_channels == 1 ? q[0] * 1057 : (q[0] * 32 + q[1]) * 32 + q[2];
        };
        std::vector<uint32_t> out(size_t(m_grid.inks));
        const uint32_t r = (s >> 22) & 1u;
        for (int32_t k = 0; k < m_grid.inks; ++k) {
            const uint32_t va = m_grid.amount(at(qa), k);
            out[k] = va;
            if (m_variant == ModelVariant::PreTwice && at(qb) != at(qa)) {
                out[k] = (va + m_grid.amount(at(qb), k) + r) / 2;
            }
        }
        return out;
    }
    // One half of a halving-by-ink cell from input pixels i and i + 1 of both lines: per ink the
    // line-0 amount in bits 15-8 and the line-1 amount in bits 7-0.
    std::vector<uint32_t> halfOf(int32_t i, uint32_t d, uint32_t s) const {
        const ModelPixel p[4] = {pixel(0, i), pixel(0, i + 1), pixel(1, i), pixel(1, i + 1)};
        std::vector<uint32_t> out(size_t(m_grid.inks));
        if (edge(p)) {
            for (int32_t k = 0; k < m_grid.inks; ++k) {
                const uint32_t top =
                    (m_grid.amount(index(p[0], d), k) + m_grid.amount(index(p[1], d), k)) / 2;
                const uint32_t bottom =
                    (m_grid.amount(index(p[2], d), k) + m_grid.amount(index(p[3], d), k)) / 2;
                out[k] = top << 8 | bottom;
            }
        } else {
            const std::vector<uint32_t> f = flat(p, d, s);
            for (int32_t k = 0; k < m_grid.inks; ++k) {
                out[k] = f[k] << 8 | f[k];
            }
        }
        return out;
    }
    // The one-column path: each pixel of the cell looked up at offset (s >> 24) & 0xfe. Copying
    // codes read input pixel `first`; halving reads `first` and the next (gray: the smaller
    // value; RGB: each pixel looked up and the two amounts averaged).
    std::vector<uint32_t> oneColumn(int32_t first, uint32_t s) const {
        const uint32_t d = (s >> 24) & 0xFEu;
        std::vector<uint32_t> out(size_t(m_grid.inks));
        for (int32_t k = 0; k < m_grid.inks; ++k) {
            uint32_t line[2];
            for (int32_t l = 0; l < 2; ++l) {
                if (m_treatment == ModelTreatment::Expand) {
                    line[l] = m_grid.amount(index(pixel(l, first), d), k);
                } else if (m_channels == 1) {
                    line[l] = m_grid.amount(index(merged(l, first), d), k);
                } else {
                    line[l] = (m_grid.amount(index(pixel(l, first), d), k) +
                               m_grid.amount(index(pixel(l, first + 1), d), k)) /
                              2;
                }
            }
            out[k] = line[0] << 24 | line[0] << 16 | line[1] << 8 | line[1];
        }
        return out;
    }
    // The column of one position: bytes 31-24 and 15-8 for an even position, else 23-16, 7-0.
    static void put(ModelBand& band, int32_t x, const std::vector<uint32_t>& w) {
        const uint32_t mask = x % 2 == 0 ? 0xFF00FF00u : 0x00FF00FFu;
        for (size_t k = 0; k < band.words.size(); ++k) {
            uint32_t& word = band.words[k][size_t(x / 2)];
            word = (word & ~mask) | (w[k] & mask);
        }
        band.marks[size_t(x / 2)] = 1;
    }

    const ModelGrid& m_grid;
    ModelVariant m_variant;
    ModelTreatment m_treatment;
    int32_t m_code;
    int32_t m_channels;
    const std::vector<uint8_t>* m_lines[2] = {nullptr, nullptr};
};

} // namespace hl::genE::test
