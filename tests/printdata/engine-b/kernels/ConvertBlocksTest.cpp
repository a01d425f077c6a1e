// The input conversion 32 cells at a time (CellBlock.h) against the conversion cell by cell:
// the same cells, edge words, input positions and counts over random rows with runs of close
// and distant colours, both LUTs, every fetch mode, odd and even band ends and starts; and the
// vector form of the block arithmetic against the form for any processor.
#include "KernelFixture.h"
#include "engine-b/kernels/CellBlock.h"
#include "engine-b/kernels/KernelParts.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace hl::genB {
namespace {

using test::KernelEngine;

// A row of `pixels` RGB pixels (plus padding): runs of 1 to 40 pixels of one colour each, moved
// by small steps within a run (some pixels near their neighbours, some not), a white run now
// and then; and its selector row, in runs that pick the first LUT (0x55) or the second.
struct RandomRows {
    std::vector<uint8_t> rgb[2];
    std::vector<uint8_t> sel[2];

    RandomRows(int32_t pixels, std::mt19937& gen) {
        for (int32_t row = 0; row < 2; ++row) {
            rgb[row].assign(size_t(pixels) * 3 + 12, 255);
            sel[row].assign(size_t(pixels) + 8, 0x55);
        }
        int32_t colour[3] = {};
        int32_t left = 0;
        uint8_t selector = 0x55;
        for (int32_t x = 0; x < pixels; ++x) {
            if (left-- == 0) {
                left = int32_t(gen() % 40);
                const bool white = gen() % 6 == 0;
                for (int32_t& c : colour) {
                    c = white ? 255 : int32_t(gen() % 256);
                }
            }
            if (gen() % 9 == 0) {
                selector = gen() % 2 == 0 ? 0x55 : uint8_t(gen() % 256);
            }
            for (int32_t row = 0; row < 2; ++row) {
                const int32_t spread = row == 0 ? 12 : 40;
                for (int32_t c = 0; c < 3; ++c) {
                    const int32_t v = colour[c] + int32_t(gen() % (spread + 1)) - spread / 2;
                    rgb[row][size_t(x) * 3 + c] = static_cast<uint8_t>(std::clamp(v, 0, 255));
                }
                sel[row][size_t(x)] = row == 1 && gen() % 13 == 0 ? uint8_t(0x54) : selector;
            }
        }
    }
};

// Rows of flat patches: runs of 8 to 160 pixels of exactly one colour (so whole blocks of cells
// read one pixel, in every fetch mode), some white, the second row the same colour, one near it
// or one far from it (edge cells); in a run, selectors that all pick the first LUT, that change
// but all pick the second, or that pick either.
RandomRows flatRows(int32_t pixels, std::mt19937& gen) {
    RandomRows rows(pixels, gen);
    int32_t x = 0;
    while (x < pixels) {
        const int32_t run = std::min(pixels - x, 8 + int32_t(gen() % 153));
        const bool white = gen() % 5 == 0;
        const uint32_t second = gen() % 5; // 0-2 the same colour, 3 near, 4 far
        const uint32_t selectors = gen() % 3;
        int32_t colour[2][3];
        for (int32_t c = 0; c < 3; ++c) {
            colour[0][c] = white ? 255 : int32_t(gen() % 256);
            colour[1][c] = second == 3   ? std::clamp(colour[0][c] + int32_t(gen() % 7) - 3, 0, 255)
                           : second == 4 ? (colour[0][c] + 128) % 256
                                         : colour[0][c];
        }
        for (int32_t i = x; i < x + run; ++i) {
            for (int32_t row = 0; row < 2; ++row) {
                for (int32_t c = 0; c < 3; ++c) {
                    rows.rgb[row][size_t(i) * 3 + c] = static_cast<uint8_t>(colour[row][c]);
                }
                rows.sel[row][size_t(i)] = selectors == 0   ? 0x55
                                           : selectors == 1 ? uint8_t(0x56 + gen() % 100)
                                           : gen() % 4 == 0 ? 0x55
                                                            : 0x10;
            }
        }
        x += run;
    }
    return rows;
}

// Two LUTs of random levels (so every smoothing rounds both ways and no plane is always 0),
// a few nodes 0 in every plane (cells that an error diffusion does not draw for); or (`small`)
// of levels mostly 0 to 3, where a smoothed level of 1 may stay or fall to 0.
struct RandomLuts {
    std::vector<uint32_t> lut[2];
    RandomLuts(std::mt19937& gen, bool small = false) {
        for (auto& l : lut) {
            l.resize(size_t(64 * 64 * 64) * 2);
            for (uint32_t& w : l) {
                w = gen() % 5 == 0 ? 0u : uint32_t(gen());
                if (small) {
                    w &= gen() % 4 == 0 ? 0xFFFFFFFFu : 0x03030303u;
                }
            }
        }
    }
};

template <int Inks, int Bits, kern::Fetch F>
void expectSameConversion(const KernelEngine& eng, const RandomLuts& luts, const RandomRows& rows,
                          int32_t x, int32_t end, int32_t mode, int32_t step_index,
                          uint32_t noise, const std::string& what) {
    kern::ConvertArgs a;
    a.end = end;
    a.h_conv_mode = mode;
    a.step_index = step_index;
    a.x = x;
    a.noise = noise;
    a.in = kern::InputRows{{rows.rgb[0].data(), rows.rgb[1].data()},
                           {rows.sel[0].data(), rows.sel[1].data()}};
    a.grid = eng.state->pre_tbl_thresh;
    a.luts[0] = luts.lut[0].data();
    a.luts[1] = luts.lut[1].data();
    const size_t cells = size_t(end) / 2 + 8;
    std::vector<uint32_t> out[2];
    std::vector<uint32_t> edges[2];
    kern::ConvertArgs runs[2] = {a, a};
    int32_t rc[2];
    for (int32_t v = 0; v < 2; ++v) {
        out[v].assign(8 * cells, 0xA5A5A5A5u);
        edges[v].assign(cells / 32 + 4, 0xA5A5A5A5u);
        for (size_t j = 0; j < 8; ++j) {
            runs[v].cells[j] = out[v].data() + j * cells;
        }
        runs[v].edges = edges[v].data();
    }
    const uint32_t* mask = kern::edge_flag_mask.data();
    rc[0] = kern::convertRun<Inks, Bits, F, false, false>(runs[0], mask, nullptr);
    rc[1] = kern::convertRun<Inks, Bits, F, false, true>(runs[1], mask, nullptr);
    ASSERT_EQ(rc[1], rc[0]) << what;
    EXPECT_EQ(runs[1].in.rgb[0], runs[0].in.rgb[0]) << what;
    EXPECT_EQ(runs[1].in.rgb[1], runs[0].in.rgb[1]) << what;
    EXPECT_EQ(runs[1].in.sel[0], runs[0].in.sel[0]) << what;
    EXPECT_EQ(runs[1].in.sel[1], runs[0].in.sel[1]) << what;
    EXPECT_EQ(edges[1], edges[0]) << what;
    ASSERT_EQ(out[1], out[0]) << what;

    // Counts of the error-diffused planes' drawing cells, below totals short of, at and past
    // the band's cells.
    const int64_t band_cells = x < end ? (int64_t(end) - x + 1) / 2 : 0;
    for (const int64_t total : {int64_t{0}, band_cells - 37, band_cells - 1, band_cells,
                                band_cells + 5}) {
        kern::DrawCounts counts[2];
        for (auto& c : counts) {
            c.planes = Inks == 8 ? 3 : 2;
            c.ink[0] = Inks == 8 ? 4 : 0;
            c.ink[1] = Inks == 8 ? 5 : 1;
            c.ink[2] = Inks == 8 ? 6 : 0;
            c.total = total;
            c.count[0] = 7; // counts add to what is there
        }
        kern::ConvertArgs count_runs[2] = {a, a};
        rc[0] = kern::convertRun<Inks, Bits, F, true, false>(count_runs[0], mask, &counts[0]);
        rc[1] = kern::convertRun<Inks, Bits, F, true, true>(count_runs[1], mask, &counts[1]);
        ASSERT_EQ(rc[1], rc[0]) << what << ", total " << total;
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(counts[1].count[i], counts[0].count[i])
                << what << ", total " << total << ", plane " << i;
        }
        EXPECT_EQ(count_runs[1].in.rgb[0], count_runs[0].in.rgb[0]) << what;
        EXPECT_EQ(count_runs[1].in.sel[1], count_runs[0].in.sel[1]) << what;
    }
}

template <int Inks, int Bits>
void expectSameConversion(const KernelEngine& eng, const RandomLuts& luts, const RandomRows& rows,
                          int32_t x, int32_t end, int32_t mode, int32_t step_index,
                          uint32_t noise) {
    const std::string what = std::to_string(Inks) + " inks, " + std::to_string(Bits) +
                             " bits, mode " + std::to_string(mode) + ", columns " +
                             std::to_string(x) + " to " + std::to_string(end) + ", step " +
                             std::to_string(step_index);
    switch (mode) {
    case -1:
        expectSameConversion<Inks, Bits, kern::Fetch::Pair>(eng, luts, rows, x, end, mode,
                                                            step_index, noise, what);
        break;
    case 0:
        expectSameConversion<Inks, Bits, kern::Fetch::OneToOne>(eng, luts, rows, x, end, mode,
                                                                step_index, noise, what);
        break;
    default:
        expectSameConversion<Inks, Bits, kern::Fetch::Replicate>(eng, luts, rows, x, end, mode,
                                                                 step_index, noise, what);
    }
}

TEST(ConvertBlocks, SameCellsEdgesAndCountsAsCellByCell) {
    std::mt19937 gen(20261218);
    KernelEngine eng(64, 8, 2, D_MODE1x1, 1);
    const RandomLuts luts(gen);
    struct Band {
        int32_t x, end;
    };
    // Shorter than a block, exactly blocks, a block and a cell, odd ends and starts.
    const Band bands[] = {{0, 50}, {0, 64}, {0, 65}, {0, 66}, {1, 129}, {0, 128},
                          {4, 200}, {0, 333}, {3, 1000}, {0, 2048}};
    // Modes: two pixels a column, one, one for a cell, one for two cells, for four, for eight,
    // and an unknown mode (no step: every cell moves on).
    const int32_t modes[] = {-1, 0, 1, 3, 7, 15, 9};
    for (const Band& band : bands) {
        const RandomRows rows(2 * band.end + 8, gen);
        for (const int32_t mode : modes) {
            const uint32_t noise = gen() >> (gen() % 32); // small words need the start-up steps
            const int32_t step_index = mode == 7 ? 2 : mode == 3 ? 1 : 0;
            expectSameConversion<8, 2>(eng, luts, rows, band.x, band.end, mode, step_index, noise);
            expectSameConversion<4, 2>(eng, luts, rows, band.x, band.end, mode, step_index, noise);
            expectSameConversion<8, 1>(eng, luts, rows, band.x, band.end, mode, step_index, noise);
        }
    }
}

// Flat patches, where a count takes whole blocks of one pixel at once: the same counts, cells
// and edges as cell by cell, over LUTs of any levels and of levels near 0.
TEST(ConvertBlocks, FlatPatchesCountAsCellByCell) {
    std::mt19937 gen(1812);
    KernelEngine eng(64, 8, 2, D_MODE1x1, 1);
    const RandomLuts luts[2] = {RandomLuts(gen), RandomLuts(gen, true)};
    struct Band {
        int32_t x, end;
    };
    const Band bands[] = {{0, 64}, {1, 129}, {4, 700}, {3, 2000}, {0, 4096}};
    const int32_t modes[] = {-1, 0, 1, 3, 7, 15};
    for (const RandomLuts& lut : luts) {
        for (const Band& band : bands) {
            const RandomRows rows = flatRows(2 * band.end + 8, gen);
            for (const int32_t mode : modes) {
                const uint32_t noise = gen() >> (gen() % 32);
                const int32_t step_index = mode == 7 ? 2 : mode == 3 ? 1 : 0;
                expectSameConversion<8, 2>(eng, lut, rows, band.x, band.end, mode, step_index,
                                           noise);
                expectSameConversion<4, 2>(eng, lut, rows, band.x, band.end, mode, step_index,
                                           noise);
                expectSameConversion<8, 1>(eng, lut, rows, band.x, band.end, mode, step_index,
                                           noise);
            }
        }
    }
}

// Random blocks: pixels near and far from each other and from the cell before, every rounding
// and noise word, both carries.
TEST(ConvertBlocks, VectorBlockArithmeticEqualsTheBaseForm) {
    std::mt19937 gen(77);
    KernelEngine eng(64, 8, 2, D_MODE1x1, 1);
    const int32_t* grid = eng.state->pre_tbl_thresh;
    kern::CellBlock probe{};
    if (!kern::computeCellBlockVector(probe, grid, 1, false, false)) {
        GTEST_SKIP() << "no vector form on this processor";
    }
    for (int32_t round = 0; round < 400; ++round) {
        kern::CellBlock in{};
        const int32_t base = int32_t(gen() % 256);
        const int32_t spread = round % 4 == 0 ? 255 : round % 4 == 1 ? 60 : 20;
        for (auto& channel : in.px) {
            for (auto& p : channel) {
                for (int32_t& v : p) {
                    v = std::clamp(base + int32_t(gen() % (spread + 1)) - spread / 2, 0, 255);
                }
            }
        }
        for (int32_t& s : in.px[3][0]) {
            s = gen() % 2 == 0 ? 0x55 : int32_t(gen() % 256);
        }
        const uint32_t n = gen();
        const bool prev_smooth = gen() % 2 == 0;
        const bool two = round % 2 == 0;
        kern::CellBlock base_block = in, vector_block = in;
        kern::computeCellBlockBase(base_block, grid, n, prev_smooth, two);
        ASSERT_TRUE(kern::computeCellBlockVector(vector_block, grid, n, prev_smooth, two));
        const std::string what = "block " + std::to_string(round);
        EXPECT_EQ(vector_block.edge, base_block.edge) << what;
        EXPECT_EQ(vector_block.smooth, base_block.smooth) << what;
        EXPECT_EQ(vector_block.round, base_block.round) << what;
        EXPECT_EQ(vector_block.second, base_block.second) << what;
        for (int32_t i = 0; i < kern::CellBlock::kCells; ++i) {
            EXPECT_EQ(vector_block.node[i], base_block.node[i]) << what << ", cell " << i;
            EXPECT_EQ(vector_block.noise[i], base_block.noise[i]) << what << ", cell " << i;
            EXPECT_EQ(vector_block.keep[i], base_block.keep[i]) << what << ", cell " << i;
            EXPECT_EQ(vector_block.up[i], base_block.up[i]) << what << ", cell " << i;
        }
    }
    // The fills of a block from pixels in a row (one or two a cell) and by the patterns of one
    // pixel for two, four and eight cells at every phase; the count of bytes other than 0; the
    // levels' spread to the planes.
    const RandomRows rows(64, gen);
    const uint8_t* rgb[2] = {rows.rgb[0].data(), rows.rgb[1].data()};
    const uint8_t* sel[2] = {rows.sel[0].data(), rows.sel[1].data()};
    for (const bool two : {true, false}) {
        kern::CellBlock base_fill{}, vector_fill{};
        kern::fillCellBlockBase(base_fill, rgb, sel, two);
        ASSERT_TRUE(kern::fillCellBlockVector(vector_fill, rgb, sel, two));
        for (int32_t c = 0; c < 4; ++c) {
            for (int32_t p = 0; p < 4; p += two ? 2 : 1) {
                for (int32_t slot = 1; slot <= kern::CellBlock::kCells; ++slot) {
                    EXPECT_EQ(vector_fill.px[c][p][slot], base_fill.px[c][p][slot])
                        << "channel " << c << ", pixel " << p << ", slot " << slot
                        << (two ? ", one pixel a cell" : ", two pixels a cell");
                }
            }
        }
    }
    for (const int32_t period : {2, 4, 8}) {
        for (int32_t phase = 0; phase < period; ++phase) {
            int32_t offset[8];
            int32_t moves = 0;
            for (int32_t i = 0; i < 8; ++i) {
                offset[i] = moves;
                moves += (i + phase) % period == period - 1 ? 1 : 0;
            }
            kern::CellBlock base_pattern{}, vector_pattern{};
            kern::fillCellBlockPatternBase(base_pattern, rgb, sel, offset, moves);
            ASSERT_TRUE(kern::fillCellBlockPatternVector(vector_pattern, rgb, sel, offset, moves));
            for (int32_t c = 0; c < 4; ++c) {
                for (int32_t p : {0, 2}) {
                    for (int32_t slot = 1; slot <= kern::CellBlock::kCells; ++slot) {
                        const int32_t cell = slot - 1;
                        const int32_t pixel = cell / 8 * moves + offset[cell % 8];
                        const size_t at = size_t(pixel);
                        const uint8_t expect =
                            c < 3 ? rows.rgb[p / 2][at * 3 + size_t(c)] : rows.sel[p / 2][at];
                        EXPECT_EQ(base_pattern.px[c][p][slot], expect)
                            << "period " << period << ", phase " << phase << ", slot " << slot;
                        EXPECT_EQ(vector_pattern.px[c][p][slot], expect)
                            << "period " << period << ", phase " << phase << ", slot " << slot;
                    }
                }
            }
        }
    }
    // Flat blocks: the test of one pixel (a cell or a selector that picks the other LUT apart,
    // or one that picks the same LUT), and the count of every carry, rounding and first cell.
    for (int32_t round = 0; round < 200; ++round) {
        kern::CellBlock block{};
        const bool two = round % 2 == 0;
        for (auto& channel : block.px) {
            const int32_t v = int32_t(gen() % 256);
            for (auto& p : channel) {
                std::fill(std::begin(p), std::end(p), v);
            }
        }
        const int32_t slot = 1 + int32_t(gen() % kern::CellBlock::kCells);
        const int32_t channel = int32_t(gen() % 4), pixel = int32_t(gen() % 4);
        switch (round % 4) {
        case 1: // another colour
            block.px[channel][pixel][slot] ^= 1 + int32_t(gen() % 255);
            break;
        case 2: // another selector, the same LUT or not
            block.px[3][0][slot] = gen() % 2 == 0 ? 0x55 : 0x56;
            break;
        case 3:
            block.px[3][0][1] = 0x55;
            break;
        }
        bool same = false;
        ASSERT_TRUE(kern::sameCellPixelsVector(block, two, same));
        EXPECT_EQ(same, kern::sameCellPixelsBase(block, two)) << "flat block " << round;

        // Rows of one pixel, or with one byte of a pixel another anywhere in either row, or a
        // selector of the first row that picks the other LUT; selectors that pick the same LUT
        // and the second row's selectors do not matter (nor do the bytes after the 32 pixels).
        std::vector<uint8_t> row_bytes[2], row_sel[2];
        for (int32_t r = 0; r < 2; ++r) {
            row_bytes[r].assign(3 * 40, 0);
            row_sel[r].assign(40, round % 2 == 0 ? uint8_t(0x55) : uint8_t(0x56 + gen() % 100));
            const uint8_t px[3] = {uint8_t(gen()), uint8_t(gen()), uint8_t(gen())};
            for (int32_t i = 0; i < 40; ++i) {
                std::copy_n(px, 3, row_bytes[r].begin() + 3 * i);
            }
            row_bytes[r][3 * 32 + size_t(gen() % 24)] ^= 0x40;
            row_sel[r][32 + gen() % 8] ^= 0x01;
        }
        row_sel[1][gen() % 32] = uint8_t(gen()); // the second row's: not read
        if (round % 2 == 1) {
            row_sel[0][gen() % 32] = uint8_t(0x56 + gen() % 100); // the same LUT
        }
        const int32_t changed = round % 3; // 0: none, 1: a pixel's byte, 2: a selector
        const size_t changed_row = gen() % 2;
        if (changed == 1) {
            row_bytes[changed_row][gen() % 96] ^= uint8_t(1 + gen() % 255);
        } else if (changed == 2) {
            row_sel[0][gen() % 32] = round % 2 == 0 ? uint8_t(0x54) : uint8_t(0x55);
        }
        const uint8_t* row_rgb[2] = {row_bytes[0].data(), row_bytes[1].data()};
        const uint8_t* row_sels[2] = {row_sel[0].data(), row_sel[1].data()};
        bool same_rows = false;
        ASSERT_TRUE(kern::sameRowPixelsVector(row_rgb, row_sels, same_rows));
        EXPECT_EQ(same_rows, changed == 0) << "flat rows " << round;
        EXPECT_EQ(kern::sameRowPixelsBase(row_rgb, row_sels), changed == 0)
            << "flat rows " << round;

        kern::FlatBlock flat{};
        for (int32_t& from : flat.carry_from) {
            from = 1 + int32_t(gen() % 256);
        }
        for (uint32_t& w : flat.counted) {
            w = gen() & (round % 3 == 0 ? 0x03030303u : 0xFFFFFFFFu);
        }
        const uint32_t n = gen();
        const bool smooth_first = round % 3 != 1;
        uint32_t base_level = gen() & 0x0303FF03u, vector_level = base_level, drawing = 0;
        const uint32_t base_drawing = kern::countFlatBlockBase(flat, n, smooth_first, base_level);
        ASSERT_TRUE(kern::countFlatBlockVector(flat, n, smooth_first, vector_level, drawing));
        EXPECT_EQ(drawing, base_drawing) << "flat block " << round;
        EXPECT_EQ(vector_level, base_level) << "flat block " << round;

        // The stores' smoothing, of four planes or eight in any order of an entry's bytes, over
        // levels of any size and levels near 0, with any plane fixed, into cells kept as words
        // and as bytes: the same levels left and stored, nothing stored before the block, after
        // it or past the planes.
        kern::FlatEntries entries{};
        std::copy_n(flat.carry_from, 3, entries.carry_from);
        entries.planes = round % 2 == 0 ? 8 : 4;
        entries.fixed_plane = int32_t(gen() % 8);
        int8_t order[8] = {0, 1, 2, 3, 4, 5, 6, 7};
        std::shuffle(order, order + entries.planes, gen);
        std::fill_n(entries.byte_of, 8, int8_t(-1));
        std::fill_n(entries.plane_at, 8, int8_t(-1));
        for (int32_t j = 0; j < entries.planes; ++j) {
            entries.byte_of[j] = order[j];
            entries.plane_at[order[j]] = int8_t(j);
        }
        const uint32_t words_of = round % 2 == 0 ? 2 : 1;
        for (auto& e : entries.entry) {
            for (uint32_t w = 0; w < words_of; ++w) {
                e[w] = uint32_t(gen()) & (round % 3 == 0 ? 0x03030303u : 0xFFFFFFFFu);
            }
        }
        constexpr int32_t kAt = 5, kLine = 48;
        const uint32_t start[2] = {uint32_t(gen()), words_of > 1 ? uint32_t(gen()) : 0u};
        std::vector<uint32_t> words[2];
        std::vector<uint8_t> bytes[2];
        uint32_t levels[4][2];
        for (int32_t v = 0; v < 2; ++v) {
            words[v].assign(8 * kLine, 0xDEADBEEFu);
            bytes[v].assign(8 * kLine, 0xEE);
            uint32_t* word_cells[8];
            uint8_t* byte_cells[8];
            for (int32_t j = 0; j < 8; ++j) {
                word_cells[j] = words[v].data() + j * kLine;
                byte_cells[j] = bytes[v].data() + j * kLine;
            }
            std::copy_n(start, 2, levels[2 * v]);
            std::copy_n(start, 2, levels[2 * v + 1]);
            if (v == 0) {
                kern::smoothFlatBlockBase(entries, n, smooth_first, levels[0], word_cells, kAt);
                kern::smoothFlatBlockBase(entries, n, smooth_first, levels[1], byte_cells, kAt);
            } else {
                ASSERT_TRUE(kern::smoothFlatBlockVector(entries, n, smooth_first, levels[2],
                                                        word_cells, kAt));
                ASSERT_TRUE(kern::smoothFlatBlockVector(entries, n, smooth_first, levels[3],
                                                        byte_cells, kAt));
            }
        }
        const std::string what = "flat block " + std::to_string(round);
        EXPECT_EQ(words[1], words[0]) << what;
        EXPECT_EQ(bytes[1], bytes[0]) << what;
        for (int32_t w = 0; w < 2; ++w) {
            EXPECT_EQ(levels[1][w], levels[0][w]) << what << ", word " << w;
            EXPECT_EQ(levels[2][w], levels[0][w]) << what << ", word " << w;
            EXPECT_EQ(levels[3][w], levels[0][w]) << what << ", word " << w;
        }
        if (words_of == 1) {
            EXPECT_EQ(levels[0][1], start[1]) << what; // one word: the second left alone
        }
        for (int32_t j = 0; j < 8; ++j) {
            for (int32_t i = 0; i < kLine; ++i) {
                const bool stored = j < entries.planes && i >= kAt && i < kAt + 32;
                const size_t at = size_t(j * kLine + i);
                EXPECT_EQ(bytes[0][at], stored ? words[0][at] : 0xEEu) << what << ", " << at;
                if (!stored) {
                    EXPECT_EQ(words[0][at], 0xDEADBEEFu) << what << ", " << at;
                }
            }
        }
        // The fixed plane holds its entry's level in every cell.
        if (entries.fixed_plane < entries.planes) {
            for (int32_t i = 0; i < 32; ++i) {
                const uint32_t v = words[0][size_t(entries.fixed_plane * kLine + kAt + i)];
                const int32_t b = entries.byte_of[entries.fixed_plane];
                bool an_entry = false;
                for (const auto& e : entries.entry) {
                    an_entry = an_entry || v == ((e[b / 4] >> (8 * (b % 4))) & 0xFF);
                }
                EXPECT_TRUE(an_entry) << what << ", cell " << i;
            }
        }
    }
    uint32_t words[kern::CellBlock::kCells];
    for (int32_t round = 0; round < 50; ++round) {
        for (uint32_t& w : words) {
            w = gen() & (round % 2 == 0 ? 0xFF00FF01u : 0xFFFFFFFFu);
            w = gen() % 3 == 0 ? 0u : w;
        }
        uint32_t counts = 0;
        ASSERT_TRUE(kern::nonZeroBytesVector(words, counts));
        EXPECT_EQ(counts, kern::nonZeroBytesBase(words)) << round;
    }
    const uint32_t packed[2][kern::CellBlock::kCells] = {{0x01020304u, 0xA0B0C0D0u},
                                                          {0x11121314u}};
    const kern::PlaneLayout layout{3, {0, 1, 0}, {24, 0, 8}};
    std::vector<uint32_t> planes[2];
    for (auto& p : planes) {
        p.assign(3 * 40, 0xEEEEEEEEu);
    }
    uint32_t* base_cells[3] = {planes[0].data(), planes[0].data() + 40, planes[0].data() + 80};
    uint32_t* vector_cells[3] = {planes[1].data(), planes[1].data() + 40, planes[1].data() + 80};
    kern::storePlaneLevelsBase(packed, layout, base_cells, 3);
    ASSERT_TRUE(kern::storePlaneLevelsVector(packed, layout, vector_cells, 3));
    EXPECT_EQ(planes[1], planes[0]);
    EXPECT_EQ(base_cells[0][3], 0x01u);
    EXPECT_EQ(base_cells[1][3], 0x14u);
    EXPECT_EQ(base_cells[2][4], 0xC0u);
    EXPECT_EQ(base_cells[0][2], 0xEEEEEEEEu);   // before the block
    EXPECT_EQ(base_cells[0][35], 0xEEEEEEEEu);  // after it
    EXPECT_EQ(base_cells[0][34], 0u);

    // The same levels into cells kept as bytes, with all 32 cells' words random: each byte is
    // the level the word store wrote.
    uint32_t random_packed[2][kern::CellBlock::kCells];
    for (auto& row : random_packed) {
        for (uint32_t& w : row) {
            w = gen();
        }
    }
    for (auto& p : planes) {
        p.assign(3 * 40, 0xEEEEEEEEu);
    }
    kern::storePlaneLevelsBase(random_packed, layout, base_cells, 3);
    std::vector<uint8_t> bytes[2];
    for (auto& b : bytes) {
        b.assign(3 * 40, 0xEE);
    }
    uint8_t* base_bytes[3] = {bytes[0].data(), bytes[0].data() + 40, bytes[0].data() + 80};
    uint8_t* vector_bytes[3] = {bytes[1].data(), bytes[1].data() + 40, bytes[1].data() + 80};
    kern::storePlaneLevelsBase(random_packed, layout, base_bytes, 3);
    ASSERT_TRUE(kern::storePlaneLevelsVector(random_packed, layout, vector_bytes, 3));
    EXPECT_EQ(bytes[1], bytes[0]);
    for (size_t i = 0; i < bytes[0].size(); ++i) {
        const bool in_block = i % 40 >= 3 && i % 40 < 35;
        EXPECT_EQ(bytes[0][i], in_block ? planes[0][i] : 0xEEu) << i;
    }
}

// Cells kept as level bytes widen into their words: an edge cell's from the edge cells' line,
// every other cell's its byte; at every count around the 32-cell edge words, with nothing
// written past the count.
TEST(ConvertBlocks, LevelBytesWidenIntoTheirWords) {
    std::mt19937 gen(11);
    constexpr size_t kMost = 100;
    std::vector<uint8_t> bytes(kMost);
    std::vector<uint32_t> edge_cells(kMost);
    for (size_t i = 0; i < kMost; ++i) {
        bytes[i] = uint8_t(gen());
        edge_cells[i] = gen();
    }
    // Edge words: none, every cell, one cell in each group of eight, and random.
    const uint32_t edges[4] = {0u, 0xFFFFFFFFu, 0x80402001u, uint32_t(gen())};
    for (size_t count = 0; count <= kMost; count += count < 40 ? 1 : 7) {
        std::vector<uint32_t> expected(kMost + 8, 0xDDDDDDDDu);
        for (size_t i = 0; i < count; ++i) {
            const bool edge = ((edges[i / 32] >> (i % 32)) & 1) != 0;
            expected[i] = edge ? edge_cells[i] : bytes[i];
        }
        std::vector<uint32_t> widened(kMost + 8, 0xDDDDDDDDu);
        kern::widenLevelBytes(bytes.data(), edge_cells.data(), edges, widened.data(), count);
        EXPECT_EQ(widened, expected) << count;
        std::vector<uint32_t> base(kMost + 8, 0xDDDDDDDDu);
        kern::widenLevelBytesBase(bytes.data(), edge_cells.data(), edges, base.data(), count, 0);
        EXPECT_EQ(base, expected) << count;
    }
    if (kern::hasVector256()) {
        std::vector<uint32_t> words(kMost, 0);
        EXPECT_EQ(kern::widenLevelBytesVector(bytes.data(), edge_cells.data(), edges,
                                              words.data(), 70),
                  64u);
    }
}

} // namespace
} // namespace hl::genB
