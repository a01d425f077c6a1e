// The monochrome-photo ordered dither's two roads: the blocks of eight cells against the cell-by-
// cell walk (whose dots OmvoBandPartsTest checks pixel by pixel), byte for byte over the whole
// output rows, on gray and direct cells, one and two bits per dot.
#include "engine-b/kernels/CellBlock.h"
#include "engine-b/kernels/KernelParts.h"
#include "engine-b/omvo/OmvoOrderedDither.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <vector>

namespace hl::genB {
namespace {

// A 600-column page: borders of 20 cells, transitions of 16 and 20 cells.
constexpr std::array<OMVO_AREA_STRUCT_tag, 5> kWidePage = {
    {{0, 40, 40, 1}, {40, 72, 32, 0}, {72, 520, 448, 1}, {520, 560, 40, 0}, {560, 600, 40, 1}}};

enum class Input {
    Patches, // runs of one cell of 1 to 40 cells (blocks repeat, and change inside a block)
    Mixed,   // every cell its own
};

struct Case {
    const char* what;
    int32_t px_offset, px_count;
    int32_t mask_w, mask_h;
    int32_t table_sel;
    int32_t pos; // the first cell's position in the words, and the band's out_shift
    Input input;
    bool extremes; // thresholds beyond 16 bits, matrix values at both 16-bit ends, direct
                   // levels of 65,535
    bool one_line; // both rows in the same bytes
};

// One band of one plane, dithered on a road.
struct Plane {
    std::unique_ptr<OMVO_HT_STRUCT_tag> ht = std::make_unique<OMVO_HT_STRUCT_tag>();
    std::vector<int16_t> mask;
    OMVO_AREA_STRUCT_tag areas[5]{};
    int32_t index = 0;
    uint32_t w0 = 0, w1 = 0;
    std::vector<uint32_t> gray, direct; // one and two words a cell

    Plane(const Case& c, std::mt19937& rng) {
        const int32_t n = c.mask_w * c.mask_h;
        // As the loader keeps it: the matrix and its first two values again.
        mask.resize(size_t(n) + 2);
        std::uniform_int_distribution<int32_t> value(-300, 4400);
        for (int32_t i = 0; i < n; ++i) {
            mask[size_t(i)] = int16_t(value(rng));
            if (c.extremes && i % 7 == 3) {
                mask[size_t(i)] = i % 2 == 0 ? int16_t(32767) : int16_t(-32768);
            }
        }
        mask[size_t(n)] = mask[0];
        mask[size_t(n) + 1] = mask[1];
        ht->dm.width = c.mask_w;
        ht->dm.height = c.mask_h;
        ht->dither_mask = mask.data();
        ht->max_width = 600;
        ht->px_offset = uint32_t(c.px_offset);
        ht->px_count = uint32_t(c.px_count);
        ht->out_shift = c.pos;
        std::copy(kWidePage.begin(), kWidePage.end(), ht->h_area);
        EXPECT_EQ(omvo_set_real_ht_area(ht.get(), c.px_offset, areas), 0) << c.what;
        index = omvo_get_offset(c.px_offset, 3, c.mask_w, c.mask_h, {5, 1}) - 4;
        w0 = uint32_t(rng());
        w1 = uint32_t(rng());
        const int32_t cells = (c.px_count + 1) / 2;
        uint32_t cell[2] = {0, 0};
        int32_t left = 0;
        for (int32_t k = 0; k < cells; ++k) {
            if (c.input == Input::Mixed || left-- == 0) {
                cell[0] = uint32_t(rng());
                cell[1] = uint32_t(rng());
                left = int32_t(rng() % 40);
                if (c.extremes && rng() % 4 == 0) {
                    // Direct levels of 65,535 (upper left, lower right), one past the tables.
                    cell[0] |= 0xFFFF0000u;
                    cell[1] |= 0xFFFFu;
                }
            }
            gray.push_back(cell[0]);
            direct.push_back(cell[0]);
            direct.push_back(cell[1]);
        }
    }

    template <int Bits, bool Direct, bool Blocks, typename Set>
    std::vector<uint8_t> run(const Case& c, const Set* sets) const {
        constexpr int32_t kBytes = 2 * 600 / 8 + 16;
        std::vector<uint8_t> rows(2 * kBytes, 0x5A);
        const auto& dots = kern::dot_tables<Bits>;
        const OmvoPlaneOut out{{rows.data(), rows.data() + (c.one_line ? 0 : kBytes)},
                               dots.s};
        omvo_ordered_dither<Bits, Direct, Blocks>(ht.get(), areas, w0, w1, sets, c.table_sel,
                                                  index, Direct ? direct.data() : gray.data(), out,
                                                  c.pos);
        return rows;
    }
};

// Three sets of `Levels` entries: thresholds around the matrix's values, and with `extremes`
// one level in five beyond 16 bits on either side or at their ends.
template <typename Entry, size_t Levels>
std::unique_ptr<Entry[][Levels]> makeSets(std::mt19937& rng, bool extremes) {
    auto sets = std::make_unique<Entry[][Levels]>(3);
    std::uniform_int_distribution<int32_t> rate(-600, 4800);
    static constexpr int32_t kEdges[] = {32767, 32768, 40000, -32768, -32769, -40000, 32766};
    for (size_t k = 0; k < 3; ++k) {
        for (size_t l = 0; l < Levels; ++l) {
            int32_t t[3] = {rate(rng), rate(rng), rate(rng)};
            if (extremes && l % 5 == 2) {
                t[rng() % 3] = kEdges[rng() % std::size(kEdges)];
            }
            if constexpr (std::is_same_v<Entry, int32_t>) {
                sets[k][l] = t[0];
            } else {
                sets[k][l] = {t[0], t[1], t[2]};
            }
        }
    }
    return sets;
}

TEST(OmvoOrderedDither, BlocksGiveTheCellWalksDots) {
    if (!kern::hasVector256()) {
        GTEST_SKIP() << "no 256-bit integer vectors: the blocks road is not taken";
    }
    const std::vector<Case> cases = {
        {"whole line, patches", 0, 600, 32, 32, 1, 0, Input::Patches, false, false},
        {"whole line, every cell its own", 0, 600, 32, 32, 1, 0, Input::Mixed, false, false},
        {"thresholds and matrix values at the 16-bit ends", 0, 600, 32, 32, 2, 0, Input::Mixed,
         true, false},
        {"extremes in patches", 0, 600, 16, 16, 1, 0, Input::Patches, true, false},
        {"a small matrix: every block wraps", 0, 600, 8, 8, 1, 0, Input::Patches, false, false},
        {"a 16x4 matrix", 4, 590, 16, 4, 2, 0, Input::Mixed, false, false},
        {"a band from the left transition, words started at 2", 50, 480, 32, 32, 1, 2,
         Input::Patches, false, false},
        {"started at 6, mixed", 100, 333, 64, 32, 2, 6, Input::Mixed, false, false},
        {"started at 8 (one bit: inside the first byte's second half)", 74, 447, 32, 32, 1, 8,
         Input::Patches, true, false},
        {"short band inside the normal area: one block and a rest", 200, 46, 32, 32, 1, 0,
         Input::Mixed, false, false},
        {"fewer cells than a block", 300, 14, 32, 32, 1, 4, Input::Patches, false, false},
        {"into the right transition, odd count, tail bytes", 300, 241, 32, 32, 2, 0,
         Input::Patches, false, false},
        {"one input line: both rows in the same bytes", 0, 600, 32, 32, 1, 2, Input::Mixed, true,
         true},
        {"a matrix size not a power of two: cell by cell", 0, 600, 6, 8, 1, 0, Input::Patches,
         false, false},
    };
    std::mt19937 rng(20261220);
    for (const bool extremes : {false, true}) {
        const auto gray2 = makeSets<OMVO_SMB_STRUCT_tag, 256>(rng, extremes);
        const auto gray1 = makeSets<int32_t, 256>(rng, extremes);
        const auto direct = makeSets<OMVO_SMB_STRUCT_tag, 65535>(rng, extremes);
        for (const Case& c : cases) {
            if (c.extremes != extremes) {
                continue;
            }
            const Plane p(c, rng);
            EXPECT_EQ((p.run<2, false, true>(c, gray2.get())),
                      (p.run<2, false, false>(c, gray2.get())))
                << c.what << ": gray, two bits";
            EXPECT_EQ((p.run<1, false, true>(c, gray1.get())),
                      (p.run<1, false, false>(c, gray1.get())))
                << c.what << ": gray, one bit";
            EXPECT_EQ((p.run<2, true, true>(c, direct.get())),
                      (p.run<2, true, false>(c, direct.get())))
                << c.what << ": direct, two bits";
            EXPECT_EQ((p.run<1, true, true>(c, direct.get())),
                      (p.run<1, true, false>(c, direct.get())))
                << c.what << ": direct, one bit";
        }
    }
}

} // namespace
} // namespace hl::genB
