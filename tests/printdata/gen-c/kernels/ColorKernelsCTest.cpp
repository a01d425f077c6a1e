// Generation-C colour kernels: the error diffusion's MPS pool, the draws a call takes and their
// order, the planes that diffuse, and whole bands of every module through the band entry with
// the engine's kernel table (properties and frozen outputs).
#include "gen-c/kernels/ColorKernelsC.h"

#include "KernelFixture.h"
#include "common/MpsRandom.h"
#include "engine-b/kernels/ErrorDiffusion.h"
#include "engine-b/halftone/BandPlanes.h"
#include "gen-c/engine/HalftoneObject.h"
#include "gen-c/engine/KernelTable.h"
#include "support/Golden.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace hl::genC {
namespace {

using genB::D_MODE1x1;
using genB::D_MODE1x2;
using genB::D_MODE2x1;
using genB::D_MODE4x1;
using genB::SMB_STRUCT_tag;
using genB::test::Chained;
using genB::test::KernelEngine;

// --- The pool -----------------------------------------------------------------------------------

// Worked by hand from the seed 0x89ABCDEF: the first turn finds the pool empty and refills it
// from seed * 17 - 1 = 0x2468ACDE; four slices later a small layer's turn refills it from
// 0x2468ACDE * 9 - 1 = 0x47AE13CD.
TEST(MpsPool, FirstTurnRefillsWithSeventeenAndASmallLayerWithNine) {
    using Rules = genB::kern::EdRules<genB::kern::EdFamily::Mode2x1, 2, 8>;
    KernelEngine eng(32, 8, 2, D_MODE2x1, 1);
    // A state whose next word is (s1 << 3 | s0 >> 29) ^ (s3 << 1 | s2 >> 31) = 0x89ABCDEF.
    eng.state->mps_rand = {0, 0, 0x80000000u, 0x44D5E6F7u};
    genB::kern::PlaneJob job{};
    job.st = eng.state.get();
    genB::kern::MpsPool<Rules> pool(job);
    EXPECT_EQ(pool.seed, 0x89ABCDEFu) << "one word of the state, taken before the first cell";
    EXPECT_EQ(pool.r, 0u);
    struct Turn {
        bool small;
        uint32_t r;
    };
    const Turn turns[] = {{false, 0x2468}, {true, 0x246}, {true, 0x24},
                          {true, 0x2},     {true, 0x47AE}, {false, 0x47A}};
    for (const Turn& t : turns) {
        pool.next(t.small);
        EXPECT_EQ(pool.r, t.r);
    }
    EXPECT_EQ(pool.seed, 0x47AE13CDu);
}

// --- Whole calls ----------------------------------------------------------------------------------

// The modules, in the order of the engine's table (bits per dot, dot mode, ink count).
using Module = genB::test::Top;
constexpr const Module* kModules = genB::test::kTops;
constexpr size_t kModuleCount = std::size(genB::test::kTops);

// The fixture's engine as the generation-C set-up leaves it: the MPS generator seeded and the
// halftone type of every ink table index from `types` (nothing: the set-up's row 0 with method
// 1, all 0 otherwise).
struct EngineC {
    KernelEngine eng;
    EngineC(const Module& m, int32_t method, const int32_t* types = nullptr)
        : eng(96, m.inks, m.bits, m.mode, method) {
        eng.select = select_kernel;
        pd::init_mps_rand(&eng.state->mps_rand);
        for (int32_t i = 0; i < 8; ++i) {
            eng.state->ink_ht_type[i] =
                types != nullptr ? types[i] : method == 1 ? ht_type_row0[i] : 0;
        }
    }
    static constexpr int32_t ht_type_row0[8] = {0, 1, 0, 0, 1, 1, 1, 0};

    // `lines` rows of one grey `level` (or, for -1, a horizontal ramp), two rows per band.
    std::vector<uint8_t> page(int32_t lines, int32_t level = -1) {
        int32_t rc = 0;
        std::vector<uint8_t> all = eng.page(lines, level, &rc);
        EXPECT_EQ(rc, 0);
        return all;
    }

    // Bytes of plane k of a page's first output row.
    std::vector<uint8_t> planeOf(const std::vector<uint8_t>& page, int32_t k) const {
        const auto n = static_cast<size_t>(eng.planeBytes());
        return {page.begin() + k * n, page.begin() + (k + 1) * n};
    }

    // Every entry of every dot-size table: `rates(level index)` gives its small, medium and big
    // fields.
    template <class Rates>
    void setRates(Rates rates) {
        for (auto& slot : eng.state->smb) {
            for (auto& table : slot) {
                for (int32_t v = 0; v < 512; ++v) {
                    table[v] = rates(v / 2);
                }
            }
        }
    }

    // Direct ink input: each pixel holds one byte per ink (four or eight), here all at one
    // level. A row of `levels` (one a pixel), padded past its end.
    void useDirectInk() { eng.state->input_type = eng.inks == 4 ? 4 : 9; }
    std::vector<uint8_t> inkRow(const std::vector<uint8_t>& levels) const {
        const size_t bytes = eng.inks == 4 ? 4 : 8;
        std::vector<uint8_t> row(levels.size() * bytes + 16, 0);
        for (size_t x = 0; x < levels.size(); ++x) {
            std::fill_n(row.begin() + x * bytes, bytes, levels[x]);
        }
        return row;
    }
};

int32_t methodOf(const Module& m) {
    return m.bits == 1 && m.mode == D_MODE1x1 ? 3 : 1; // the one-bit 1x1 modules only dither
}

// --- Error rows of the 2x1 and 4x1 modules ----------------------------------------------------

// Before a line: two or more lines skipped clear every error row; the next line after a line
// ending in 14 (15, 31, ...) clears every row from the band's end to the width; anything else
// leaves the rows alone. The sixteenth-line trim touches the rows of the module's own planes (a
// four-ink module never reads the rows of planes 4 to 7).
TEST(ColorKernelsC, ErrorRowsOfTheTwoAndFourDotModules) {
    enum class Cleared { Nothing, RightOfBand, All };
    struct Case {
        const char* name;
        int32_t before, line;
        Cleared expect;
    };
    const Case cases[] = {
        {"14 then 15", 14, 15, Cleared::RightOfBand},
        {"30 then 31", 30, 31, Cleared::RightOfBand},
        {"13 then 15", 13, 15, Cleared::Nothing},
        {"12 then 15", 12, 15, Cleared::All},
        {"10 then 13", 10, 13, Cleared::All},
        {"15 then 16", 15, 16, Cleared::Nothing},
        {"15 again", 15, 15, Cleared::Nothing},
        {"20 then 15", 20, 15, Cleared::Nothing},
    };
    constexpr int32_t kBandEnd = 64;
    constexpr int32_t kMark = 7;
    for (const Module& m : std::span(kModules, kModuleCount)) {
        if (m.mode != D_MODE2x1 && m.mode != D_MODE4x1) {
            continue;
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(m.name) + ", " + c.name);
            EngineC e(m, 3); // dither only: nothing but the upkeep touches the error rows
            KernelEngine& eng = e.eng;
            std::vector<uint8_t> rgb(size_t(eng.width) * 3 + 12, 128);
            auto out = eng.outRows(2);
            const std::vector<const uint8_t*> rows(1, rgb.data());
            ASSERT_EQ(eng.run(rows, out, 0, kBandEnd, 0, c.before), 0);
            std::fill(eng.errors.begin(), eng.errors.end(), kMark);
            ASSERT_EQ(eng.run(rows, out, 0, kBandEnd, 0, c.line), 0);
            const COLOR_HT_STRUCT_tag* s = eng.state.get();
            int32_t wrong = 0;
            std::string first;
            for (int32_t k = 0; k < 8; ++k) {
                for (const int32_t* E : {s->ebuf_even[k], s->ebuf_odd[k]}) {
                    for (int32_t col = -1; col <= eng.width; ++col) {
                        const bool inside = col >= 0 && col < eng.width;
                        const bool cleared =
                            c.expect == Cleared::All ||
                            (c.expect == Cleared::RightOfBand && inside && col >= kBandEnd &&
                             k < m.inks);
                        if (E[col] != (cleared ? 0 : kMark) && wrong++ == 0) {
                            first = "plane " + std::to_string(k) + " column " +
                                    std::to_string(col) + " holds " + std::to_string(E[col]);
                        }
                    }
                }
            }
            EXPECT_EQ(wrong, 0) << "first " << first;
        }
    }
}

// --- Workers on blank and full cells ----------------------------------------------------------

// The error rows a diffused plane k writes: the medium row (two bits per dot) or the one row of
// a one-bit worker.
int32_t* errorRowOf(const KernelEngine& eng, int32_t k) {
    return eng.bits == 2 ? eng.state->ebuf_even[k] : eng.state->ebuf_odd[k];
}

// Two bands of one flat `level` across the width, lines 0 and 1: the second finds every error
// row holding `mark`, as if the line above had left that error everywhere. The second band's
// output rows.
std::vector<std::vector<uint8_t>> runUnderMarkedRows(KernelEngine& eng, uint8_t level,
                                                     int32_t mark) {
    const std::vector<uint8_t> rgb(size_t(eng.width) * 3 + 12, level);
    const std::vector<const uint8_t*> rows(2, rgb.data());
    auto out = eng.outRows(2);
    EXPECT_EQ(eng.run(rows, out, 0, eng.width, 0, 0), 0);
    std::fill(eng.errors.begin(), eng.errors.end(), mark);
    EXPECT_EQ(eng.run(rows, out, 0, eng.width, 0, 1), 0);
    return out;
}

// A run of blank cells passes the incoming error on for the family's count of cells (5 for 1x1,
// 4 for 1x2, 7 for 2x1, 12 for 4x1), then writes zeros for the rest of the run.
TEST(ColorKernelsC, BlankCellsCarryTheErrorForTheirCountThenWriteZeros) {
    struct Case {
        int32_t mode;
        int32_t cells;
    };
    const Case cases[] = {{D_MODE1x1, 5}, {D_MODE1x2, 4}, {D_MODE2x1, 7}, {D_MODE4x1, 12}};
    const std::vector<int32_t> all(8, 1);
    constexpr int32_t kMark = 1000; // error of the line above, everywhere
    int32_t checked = 0;
    for (const Module& m : std::span(kModules, kModuleCount)) {
        if (m.bits == 1 && m.mode == D_MODE1x1) {
            continue; // dithered only
        }
        const Case* c = std::find_if(std::begin(cases), std::end(cases),
                                     [&](const Case& k) { return k.mode == m.mode; });
        ASSERT_NE(c, std::end(cases)) << m.name;
        EngineC e(m, 1, all.data());
        KernelEngine& eng = e.eng;
        runUnderMarkedRows(eng, 255, kMark);
        const int32_t planes = m.inks == 4 ? 2 : 8;
        for (int32_t k = 0; k < planes; ++k) {
            const int32_t* E = errorRowOf(eng, k);
            int32_t last = -1;
            for (int32_t col = 0; col < eng.width; ++col) {
                last = E[col] != 0 ? col : last;
            }
            // Each cell covers two columns and hands its error to the two behind it: the last
            // carrying cell leaves error in one of columns 2n - 4 and 2n - 3, the next clears
            // from 2n - 2.
            EXPECT_TRUE(last == 2 * c->cells - 4 || last == 2 * c->cells - 3)
                << m.name << " plane " << k << " last error at column " << last;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 5 * (2 + 8)); // five diffusing forms of four and eight inks
}

// A full cell (16320, every pixel at 4080) places the layer's dot on all four pixels and passes
// its incoming error on whole: with no big-dot rate, two bits per dot give medium codes
// everywhere, or big codes where the small layer of a full cell fills every pixel too (1x2,
// 4x1); one bit gives every dot. The error of the line above still reaches the band's end.
TEST(ColorKernelsC, FullCellsPlaceEveryDotAndPassTheErrorOn) {
    struct Case {
        int32_t bits, mode;
        uint8_t byte; // of every output byte of a diffused plane
    };
    const Case cases[] = {
        {2, D_MODE1x1, 0xAA}, {2, D_MODE1x2, 0xFF}, {2, D_MODE2x1, 0xAA},
        {2, D_MODE4x1, 0xFF}, {1, D_MODE2x1, 0xFF},
    };
    const std::vector<int32_t> all(8, 1);
    constexpr int32_t kMark = 1000;
    int32_t checked = 0;
    for (const Module& m : std::span(kModules, kModuleCount)) {
        const Case* c = std::find_if(std::begin(cases), std::end(cases), [&](const Case& k) {
            return k.bits == m.bits && k.mode == m.mode;
        });
        if (c == std::end(cases)) {
            continue; // the one-bit 1x1 modules only dither
        }
        EngineC e(m, 1, all.data());
        KernelEngine& eng = e.eng;
        if (m.bits == 2) {
            e.setRates([](int32_t v) { return SMB_STRUCT_tag{16 * v, 16 * v, 0}; });
        }
        const auto out = runUnderMarkedRows(eng, 0, kMark);
        const int32_t planes = m.inks == 4 ? 2 : 8;
        const int32_t bytes = eng.width * m.bits / 8;
        for (int32_t k = 0; k < planes; ++k) {
            for (const auto& row : out) {
                const auto* plane = row.data() + size_t(k) * eng.planeBytes();
                EXPECT_EQ(std::count(plane, plane + bytes, c->byte), bytes)
                    << m.name << " plane " << k;
            }
            const int32_t* E = errorRowOf(eng, k);
            EXPECT_TRUE(std::any_of(E + eng.width - 8, E + eng.width, [](int32_t v) {
                return v != 0;
            })) << m.name << " plane " << k << ": the error stopped short of the band's end";
            ++checked;
        }
    }
    EXPECT_EQ(checked, 5 * (2 + 8));
}

// A word of two-bit codes holds 16 positions: from start phase 0 it is full after 8 cells, from
// phase 2 after 7, and the cells after it go into the next word. A run of full medium cells one
// cell longer than the first word puts medium codes on exactly its positions.
TEST(ColorKernelsC, WordsFlushAfterEightCellsOrSevenFromPhaseTwo) {
    struct Case {
        int32_t phase, cells_in_first_word;
    };
    const Case cases[] = {{0, 8}, {2, 7}};
    const std::vector<int32_t> all(8, 1);
    for (const Module& m : std::span(kModules, kModuleCount)) {
        if (m.bits != 2) {
            continue;
        }
        for (const Case& c : cases) {
            EngineC e(m, 1, all.data());
            KernelEngine& eng = e.eng;
            e.setRates([](int32_t v) { return SMB_STRUCT_tag{0, 16 * v, 0}; }); // medium only
            const int32_t count = 2 * (c.cells_in_first_word + 1);
            const std::vector<uint8_t> black(size_t(eng.width) * 3 + 12, 0);
            auto out = eng.outRows(2);
            ASSERT_EQ(eng.run({black.data(), black.data()}, out, 0, count, c.phase, 0), 0);
            for (int32_t pos = 0; pos < 40; ++pos) {
                const uint32_t code = out[0][size_t(pos / 4)] >> (6 - 2 * (pos % 4)) & 3u;
                const bool inside = pos >= c.phase && pos < c.phase + count;
                EXPECT_EQ(code, inside ? 2u : 0u)
                    << m.name << " phase " << c.phase << " position " << pos;
            }
        }
    }
}

// The two-bit code (or the one bit) at column `pos` of plane k of an output row.
uint32_t codeAt(const KernelEngine& eng, const std::vector<uint8_t>& row, int32_t k, int32_t pos) {
    const uint8_t* plane = row.data() + size_t(k) * size_t(eng.planeBytes());
    const int32_t per_byte = 8 / eng.bits;
    const int32_t shift = 8 - eng.bits * (pos % per_byte + 1);
    return uint32_t(plane[pos / per_byte] >> shift) & ((1u << eng.bits) - 1);
}

// A plain cell of level 0 takes nothing from the pool: white cells before a flat grey (under
// error from the line above) put the grey's dots eight columns on, in every diffused plane,
// exactly as the grey alone places them, and leave the generator where the grey alone leaves
// it. Big dots, which follow the mask position, are off.
TEST(ColorKernelsC, LevelZeroPlainCellsLeaveThePoolAlone) {
    constexpr int32_t kCells = 40;
    constexpr int32_t kWhite = 4;       // cells before the grey
    constexpr int32_t kMark = 1000;     // error of the line above, under the grey only
    const uint8_t greys[] = {246, 173}; // grid nodes, not smoothed with white: light, dense
    const std::vector<int32_t> all(8, 1);
    int32_t checked = 0;
    for (const Module& m : std::span(kModules, kModuleCount)) {
        if (m.bits == 1 && m.mode == D_MODE1x1) {
            continue; // dithered only
        }
        for (const uint8_t grey : greys) {
            struct Band {
                std::vector<std::vector<uint8_t>> out;
                pd::MPS_RAND_STRUCT_tag generator;
            };
            auto band = [&](int32_t white) {
                EngineC e(m, 1, all.data());
                if (m.bits == 2) {
                    e.setRates([](int32_t v) {
                        return SMB_STRUCT_tag{16 * v, 16 * v * v / 255, 0};
                    });
                }
                KernelEngine& eng = e.eng;
                const int32_t count = 2 * (white + kCells);
                std::vector<uint8_t> rgb(size_t(eng.width) * 3 + 12, 255);
                auto out = eng.outRows(2);
                EXPECT_EQ(eng.run({rgb.data(), rgb.data()}, out, 0, count, 0, 0), 0);
                std::fill(eng.errors.begin(), eng.errors.end(), 0);
                for (int32_t k = 0; k < 8; ++k) {
                    for (int32_t* E : {eng.state->ebuf_even[k], eng.state->ebuf_odd[k]}) {
                        std::fill(E + 2 * white, E + count, kMark);
                    }
                }
                std::fill(rgb.begin() + 6 * white, rgb.begin() + 3 * count, grey);
                out = eng.outRows(2);
                EXPECT_EQ(eng.run({rgb.data(), rgb.data()}, out, 0, count, 0, 1), 0);
                return Band{out, eng.state->mps_rand};
            };
            const Band alone = band(0);
            const Band after_white = band(kWhite);
            const pd::MPS_RAND_STRUCT_tag& g = alone.generator;
            const pd::MPS_RAND_STRUCT_tag& h = after_white.generator;
            EXPECT_TRUE(g.s0 == h.s0 && g.s1 == h.s1 && g.s2 == h.s2 && g.s3 == h.s3)
                << m.name << " grey " << int(grey) << ": the white cells drew";
            const size_t plane_bytes = alone.out[0].size() / size_t(m.inks);
            const size_t skip = size_t(2 * kWhite * m.bits / 8);
            const size_t bytes = size_t(2 * kCells * m.bits / 8);
            for (int32_t k = 0; k < (m.inks == 4 ? 2 : 8); ++k) {
                for (size_t row = 0; row < 2; ++row) {
                    const auto* a = alone.out[row].data() + size_t(k) * plane_bytes;
                    const auto* b = after_white.out[row].data() + size_t(k) * plane_bytes;
                    EXPECT_TRUE(std::any_of(a, a + bytes, [](uint8_t v) { return v != 0; }))
                        << m.name << " grey " << int(grey) << " plane " << k << ": no dots";
                    EXPECT_TRUE(std::equal(a, a + bytes, b + skip))
                        << m.name << " grey " << int(grey) << " plane " << k << " row " << row;
                }
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, 2 * 5 * (2 + 8));
}

// --- Start phase of the 2x1 and 4x1 drivers -----------------------------------------------

// The start phase is the first pixel's column in its output byte. An odd phase first dithers
// that pixel alone; the first cell's dots go to `cell_col`, and its input-step position is
// `step_index`.
struct StartPhase {
    int32_t phase, cell_col, step_index;
};
constexpr StartPhase kStartPhases[] = {
    {0, 0, 0}, {1, 2, 1}, {2, 2, 1}, {3, 4, 2}, {4, 4, 2}, {5, 6, 2}, {6, 6, 2}, {7, 8, 2},
};

bool twoOrFourDots(const Module& m) {
    return m.mode == D_MODE2x1 || m.mode == D_MODE4x1;
}

// A black band whose lone column (odd phases) is white: the cells' dots cover exactly the
// columns from `cell_col` on, by ordered dither and by error diffusion (full cells).
TEST(ColorKernelsC, StartPhasePutsTheFirstCellAtItsColumn) {
    constexpr int32_t kCells = 12;
    const std::vector<int32_t> all(8, 1);
    for (const Module& m : std::span(kModules, kModuleCount)) {
        if (!twoOrFourDots(m)) {
            continue;
        }
        for (const StartPhase& p : kStartPhases) {
            if (p.phase >= 8 / m.bits) {
                continue; // two bits: phases 0 to 3
            }
            for (const int32_t method : {1, 3}) {
                EngineC e(m, method, method == 1 ? all.data() : nullptr);
                KernelEngine& eng = e.eng;
                const bool lone = (p.phase & 1) != 0;
                std::vector<uint8_t> rgb(size_t(eng.width) * 3 + 12, 0);
                if (lone) {
                    std::fill_n(rgb.begin(), 3, 255);
                }
                auto out = eng.outRows(2);
                ASSERT_EQ(eng.run({rgb.data(), rgb.data()}, out, 0, 2 * kCells + (lone ? 1 : 0),
                                  p.phase, 0),
                          0);
                for (int32_t k = 0; k < m.inks; ++k) {
                    for (const auto& row : out) {
                        for (int32_t pos = 0; pos < p.cell_col + 2 * kCells + 8; ++pos) {
                            const bool inked = pos >= p.cell_col && pos < p.cell_col + 2 * kCells;
                            EXPECT_EQ(codeAt(eng, row, k, pos) != 0, inked)
                                << m.name << " method " << method << " phase " << p.phase
                                << " plane " << k << " column " << pos;
                        }
                    }
                }
            }
        }
    }
}

// With the input-step row 0, 0, 0, 1 (one input pixel for four cells) cell k reads input pixel
// (k + step_index) / 4. The band entry refuses a stepped input with a start phase, which the
// drivers take as they come: the band goes to the module with the fields the entry sets.
TEST(ColorKernelsC, StartPhaseSetsTheFirstInputStep) {
    constexpr int32_t kCells = 40;
    const uint8_t greys[] = {0, 54, 113, 173, 231}; // grid nodes, far apart
    for (const Module& m : std::span(kModules, kModuleCount)) {
        if (!twoOrFourDots(m)) {
            continue;
        }
        for (const StartPhase& p : kStartPhases) {
            if (p.phase >= 8 / m.bits) {
                continue;
            }
            EngineC e(m, 3);
            KernelEngine& eng = e.eng;
            COLOR_HT_STRUCT_tag* st = eng.state.get();
            std::vector<uint8_t> rgb(size_t(kCells) * 3 + 12);
            for (int32_t px = 0; px < kCells; ++px) {
                std::fill_n(rgb.begin() + 3 * px, 3, greys[px % 5]);
            }
            const uint8_t* const lines[4] = {rgb.data(), rgb.data(), rgb.data(), rgb.data()};
            auto out = eng.outRows(2);
            uint8_t* const planes[2] = {out[0].data(), out[1].data()};
            const int32_t count = 2 * kCells + (p.phase & 1);
            st->h_conv_mode = 7;
            st->in_lines = lines;
            st->out_planes = planes;
            st->out_stride = static_cast<uint32_t>(eng.planeBytes());
            st->first_bit = p.phase;
            st->pixel_count = count;
            st->start_pixel = 0;
            st->band_end = count;
            st->in_line_num = 2;
            st->prev_line_no = st->line_no;
            st->line_no = 0;
            ASSERT_EQ(select_kernel(m.bits, m.mode, m.inks)(st), 0);
            for (int32_t k = 0; k < kCells; ++k) {
                // Plane 2 follows blue and is never smoothed.
                EXPECT_EQ(e.eng.state->ink_cells[2][k], 255u - greys[((k + p.step_index) / 4) % 5])
                    << m.name << " phase " << p.phase << " cell " << k;
            }
        }
    }
}

// --- Band limits of the 2x1 and 4x1 workers ---------------------------------------------------

// What one cell of summed level `level` (dots level / 4, the first level % 4 of them one more)
// leaves at column 0 of a band of direct ink under `incoming` error at columns 0 and 1 of its
// layer's row (the medium layer with two bits per dot, which has medium rates only; the one
// layer with one bit), the rest of the band white: per diffused plane the cell's four codes,
// the row around the cell and the sum of the whole row.
struct CellOutcome {
    std::vector<uint32_t> dots;
    std::vector<int32_t> errors;
    std::vector<int64_t> sums;
};
CellOutcome diffuseCell(const Module& m, int32_t level, int32_t incoming) {
    constexpr int32_t kColumns = 80;
    const std::vector<int32_t> all(8, 1);
    EngineC e(m, 1, all.data());
    KernelEngine& eng = e.eng;
    e.useDirectInk();
    const bool two = m.bits == 2;
    e.setRates([&](int32_t v) { return two ? SMB_STRUCT_tag{0, v, 0} : SMB_STRUCT_tag{v, v, v}; });
    const std::vector<uint8_t> white = e.inkRow(std::vector<uint8_t>(kColumns, 0));
    auto out = eng.outRows(2);
    EXPECT_EQ(eng.run({white.data(), white.data()}, out, 0, kColumns, 0, 0), 0);
    std::fill(eng.errors.begin(), eng.errors.end(), 0);
    const int32_t planes = m.inks == 4 ? 2 : 8;
    for (int32_t k = 0; k < planes; ++k) {
        errorRowOf(eng, k)[0] = errorRowOf(eng, k)[1] = incoming;
    }
    std::vector<uint8_t> line0(kColumns, 0), line1(kColumns, 0);
    for (int32_t d = 0; d < 4; ++d) {
        (d < 2 ? line0 : line1)[size_t(d % 2)] = static_cast<uint8_t>(level / 4 + (d < level % 4));
    }
    const auto row0 = e.inkRow(line0), row1 = e.inkRow(line1);
    out = eng.outRows(2);
    EXPECT_EQ(eng.run({row0.data(), row1.data()}, out, 0, kColumns, 0, 1), 0);
    CellOutcome o;
    for (int32_t k = 0; k < planes; ++k) {
        for (int32_t d = 0; d < 4; ++d) {
            o.dots.push_back(codeAt(eng, out[size_t(d / 2)], k, d % 2));
        }
        const int32_t* E = errorRowOf(eng, k);
        o.errors.insert(o.errors.end(), E - 20, E + 24);
        o.sums.push_back(std::accumulate(E - genB::COLOR_ED_SIDE_MARGIN,
                                         E + eng.width + genB::COLOR_ED_SIDE_MARGIN, int64_t{0}));
    }
    return o;
}

// Whether two cells took the same rule: the same dots, and no error entry further apart than
// a change of one in the level makes of it.
std::string differenceOf(const CellOutcome& a, const CellOutcome& b) {
    if (a.dots != b.dots) {
        return "the dots differ";
    }
    for (size_t i = 0; i < a.errors.size(); ++i) {
        if (std::abs(a.errors[i] - b.errors[i]) > 8) {
            return "error entry " + std::to_string(i) + ": " + std::to_string(a.errors[i]) +
                   " against " + std::to_string(b.errors[i]);
        }
    }
    return {};
}

// Around each band limit the two levels below it take one rule and the two above it another:
// the cell at the limit differs from the next one up in its dots or error shares, and from its
// neighbour below by no more than one level's worth. So the limit sits exactly there.
TEST(ColorKernelsC, TwoAndFourDotCellsTakeTheBandOfTheirLevel) {
    struct Case {
        size_t module; // in the engine's table
        int32_t last;  // the highest level of the lower band
        const char* what;
    };
    const Case cases[] = {
        {9, 576, "light | light-dense"}, {9, 832, "light-dense | dense"},
        {8, 576, "light | light-dense"}, {8, 832, "light-dense | dense"},
        {3, 575, "light | light-dense"}, {3, 832, "light-dense | dense"},
        {2, 575, "light | light-dense"}, {2, 832, "light-dense | dense"},
        {11, 640, "light | dense"},      {10, 640, "light | dense"},
    };
    constexpr int32_t kIncoming = 1000;
    for (const Case& c : cases) {
        const Module& m = kModules[c.module];
        const std::string name =
            std::string(m.name) + " " + c.what + " at " + std::to_string(c.last);
        const CellOutcome below = diffuseCell(m, c.last - 1, kIncoming);
        const CellOutcome last = diffuseCell(m, c.last, kIncoming);
        const CellOutcome first = diffuseCell(m, c.last + 1, kIncoming);
        const CellOutcome above = diffuseCell(m, c.last + 2, kIncoming);
        EXPECT_EQ(differenceOf(below, last), "") << name << ": the two below";
        EXPECT_EQ(differenceOf(first, above), "") << name << ": the two above";
        EXPECT_NE(differenceOf(last, first), "") << name << ": across";
    }
}

// A light 4x1 cell that places its dot hands e = s - 4080 on by the light table of its level:
// whole up to 448, 63/64 of it from 449 to 640 (its weights, as given, sum to 126/128). The
// white run after it carries what went ahead on into the row, so the whole row then sums to
// that share of e, less the little the run's end drops.
TEST(ColorKernelsC, FourDotLightCellsFrom449PassOn63Of64) {
    struct Case {
        int32_t level, sixty_fourths;
    };
    const Case cases[] = {{320, 64}, {448, 64}, {449, 63}, {640, 63}};
    constexpr int32_t kIncoming = 100000;
    for (const size_t module : {size_t{10}, size_t{11}}) {
        const Module& m = kModules[module];
        for (const Case& c : cases) {
            const CellOutcome o = diffuseCell(m, c.level, kIncoming);
            const int64_t e = c.level + 2 * kIncoming - genB::kern::kDot;
            for (size_t k = 0; k < o.sums.size(); ++k) {
                EXPECT_NEAR(double(o.sums[k]) / double(e), c.sixty_fourths / 64.0, 1.0 / 256)
                    << m.name << " level " << c.level << " plane " << k;
            }
        }
    }
}

// --- Separation -------------------------------------------------------------------------------

// Two RGB rows of a band, every channel `base`, with pixels set one by one; run() sends them
// through a module's whole band and leaves the separation's edge words and ink cells in the state.
struct SeparationBand {
    EngineC e;
    std::vector<uint8_t> rows[2];
    explicit SeparationBand(const Module& m, uint8_t base = 100) : e(m, 3) {
        for (auto& row : rows) {
            row.assign(size_t(e.eng.width) * 3 + 12, base);
        }
    }
    void set(int32_t row, int32_t pixel, int32_t channel, int32_t v) {
        rows[row][size_t(pixel) * 3 + size_t(channel)] = static_cast<uint8_t>(v);
    }
    void run(int32_t count) {
        auto out = e.eng.outRows(2);
        ASSERT_EQ(e.eng.run({rows[0].data(), rows[1].data()}, out, 0, count, 0, 0), 0);
    }
    bool edge(int32_t cell) const {
        return (e.eng.state->edge_flags[cell / 32] >> (cell % 32) & 1u) != 0;
    }
    uint32_t level(int32_t plane, int32_t cell) const {
        return e.eng.state->ink_cells[plane][cell];
    }
};

// A cell is an edge cell when UL and LR, UR and UL, or UR and LL differ by more than 25 in any
// channel; other pairs are not compared.
TEST(ColorKernelsC, SeparationEdgeTest) {
    struct Px {
        int32_t row, pixel;
    };
    struct Case {
        const char* name;
        Px at; // the pixel of cell 0 moved off the others (UL 0/0, UR 0/1, LL 1/0, LR 1/1)
        int32_t diff;
        bool edge;
    };
    const Case cases[] = {
        {"LR against UL by 25", {1, 1}, 25, false}, {"LR against UL by 26", {1, 1}, 26, true},
        {"UR against UL by 25", {0, 1}, 25, false}, {"UR against UL by 26", {0, 1}, 26, true},
        {"LL against UR by 25", {1, 0}, 25, false}, {"LL against UR by 26", {1, 0}, 26, true},
        {"LR below by 26", {1, 1}, -26, true},
    };
    for (const Module& m : std::span(kModules, kModuleCount)) {
        for (const Case& c : cases) {
            for (int32_t channel = 0; channel < 3; ++channel) {
                SeparationBand t(m);
                t.set(c.at.row, c.at.pixel, channel, 100 + c.diff);
                t.run(t.e.eng.width);
                EXPECT_EQ(t.edge(0), c.edge) << m.name << ", " << c.name << ", channel " << channel;
                EXPECT_FALSE(t.edge(1)) << m.name << ", " << c.name;
            }
        }
        // UL and LL (and LL and LR) are never compared: reds 0, 20, 40, 20.
        SeparationBand t(m, 0);
        t.set(0, 1, 0, 20);
        t.set(1, 0, 0, 40);
        t.set(1, 1, 0, 20);
        t.run(t.e.eng.width);
        EXPECT_FALSE(t.edge(0)) << m.name;
    }
}

// A smooth cell after a smooth cell takes the mean of the two cells' levels when their upper-left
// reds and greens differ by at most 8 and their blues by at most 20; otherwise its own level
// (as after an edge cell). `shift` moves cell 1's channels; `plane` follows a moved axis (plane
// 0 red, 1 green; plane 2, which follows blue, is never smoothed, so a blue case also moves red
// by 8).
TEST(ColorKernelsC, SeparationSmoothsCloseNeighbours) {
    struct Case {
        int32_t shift[3];
        int32_t plane;
        bool smooth;
    };
    const Case cases[] = {
        {{8, 0, 0}, 0, true},   {{9, 0, 0}, 0, false},  {{-8, 0, 0}, 0, true},
        {{-9, 0, 0}, 0, false}, {{0, 8, 0}, 1, true},   {{0, 9, 0}, 1, false},
        {{8, 0, 20}, 0, true},  {{8, 0, 21}, 0, false}, {{8, 0, -21}, 0, false},
    };
    for (const Module& m : std::span(kModules, kModuleCount)) {
        for (const Case& c : cases) {
            auto cellOne = [&](bool first_is_edge) {
                SeparationBand t(m);
                for (int32_t row = 0; row < 2; ++row) {
                    for (int32_t pixel = 2; pixel < 4; ++pixel) {
                        for (int32_t ch = 0; ch < 3; ++ch) {
                            t.set(row, pixel, ch, 100 + c.shift[ch]);
                        }
                    }
                }
                if (first_is_edge) {
                    t.set(1, 1, 0, 200);
                }
                t.run(t.e.eng.width);
                EXPECT_EQ(t.edge(0), first_is_edge);
                EXPECT_FALSE(t.edge(1));
                return t.level(c.plane, 1);
            };
            const uint32_t own = cellOne(true);
            EXPECT_EQ(cellOne(false) != own, c.smooth)
                << m.name << " shift " << c.shift[0] << "/" << c.shift[1] << "/" << c.shift[2];
        }
    }
}

// A band of 33 cells writes two edge words, the second although its one bit is 0, and no more.
TEST(ColorKernelsC, ThirtyThreeCellsWriteTwoEdgeWords) {
    for (const Module& m : std::span(kModules, kModuleCount)) {
        SeparationBand t(m, 200);
        uint32_t* words = t.e.eng.state->edge_flags;
        words[1] = words[2] = 0xDEADBEEFu;
        t.run(66);
        EXPECT_EQ(words[0], 0u) << m.name;
        EXPECT_EQ(words[1], 0u) << m.name;
        EXPECT_EQ(words[2], 0xDEADBEEFu) << m.name;
    }
}

// With halving (two input pixels a column) a band of an odd width ends on one column: the darker
// of its two pixels on each line, beside white. So the last cell is an edge cell unless that
// pixel lies within 25 of white in every channel; a black one keeps its levels on the left and
// white's on the right.
TEST(ColorKernelsC, SeparationPairsAnOddEndWithWhite) {
    struct Case {
        const char* name;
        uint8_t first, second; // the last column's two input pixels, on both lines
        bool edge;
        std::optional<uint32_t> word; // of every plane
    };
    const Case cases[] = {
        {"black, white", 0, 255, true, 0xFF00FF00u},
        {"white, black", 255, 0, true, 0xFF00FF00u},
        {"white", 255, 255, false, 0u},
        {"25 below white", 230, 255, false, std::nullopt},
        {"26 below white", 255, 229, true, std::nullopt},
    };
    constexpr int32_t kCells = 40; // before the last column
    for (const Module& m : std::span(kModules, kModuleCount)) {
        if (m.bits != 2) {
            continue; // one bit per dot has no halving
        }
        for (const Case& c : cases) {
            SeparationBand t(m, 255);
            t.e.eng.state->h_conv_mode = -1;
            for (auto& row : t.rows) {
                row.assign(size_t(4 * kCells + 2) * 3 + 12, 255);
            }
            for (int32_t line = 0; line < 2; ++line) {
                for (int32_t ch = 0; ch < 3; ++ch) {
                    t.set(line, 4 * kCells, ch, c.first);
                    t.set(line, 4 * kCells + 1, ch, c.second);
                }
            }
            t.run(2 * kCells + 1);
            for (int32_t cell = 0; cell < kCells; ++cell) {
                EXPECT_FALSE(t.edge(cell)) << m.name << ", " << c.name << ", cell " << cell;
            }
            EXPECT_EQ(t.edge(kCells), c.edge) << m.name << ", " << c.name;
            for (int32_t k = 0; k < m.inks && c.word; ++k) {
                EXPECT_EQ(t.level(k, kCells), *c.word)
                    << m.name << ", " << c.name << ", plane " << k;
            }
        }
    }
}

// The words one call takes from the generator: the pre-noise, the separation's seed (RGB input),
// and one per error-diffused plane.
TEST(ColorKernelsC, DrawsPerCall) {
    struct Case {
        Module m;
        int32_t method;
        std::vector<int32_t> types;
        int32_t draws;
    };
    const std::vector<int32_t> row0 = {0, 1, 0, 0, 1, 1, 1, 0};
    const std::vector<int32_t> row1 = {1, 1, 1, 0, 0, 0, 1, 0};
    const std::vector<int32_t> none(8, 0);
    const std::vector<int32_t> all(8, 1);
    const Case cases[] = {
        {kModules[9], 1, row0, 2 + 4},  // 2-bit 2x1 8 inks: planes 4, 5, 6 and 0
        {kModules[9], 1, row1, 2 + 4},  // planes 0, 1, 3 and 6
        {kModules[9], 3, none, 2},      // every plane dithered
        {kModules[11], 1, all, 2 + 8},  // 4x1, every plane diffused
        {kModules[3], 1, row0, 2 + 4},  // 1-bit 2x1 8 inks
        {kModules[8], 1, none, 2 + 2},  // four inks: planes 0 and 1 whatever the types say
        {kModules[8], 3, all, 2},       // four inks, method 3: all dithered
        {kModules[1], 3, none, 2},      // 1-bit 1x1: dithered only
        {kModules[6], 1, none, 2 + 2},  // 1x2 four inks
    };
    for (const Case& c : cases) {
        EngineC e(c.m, c.method, c.types.data());
        e.page(2, 128);
        pd::MPS_RAND_STRUCT_tag expect;
        pd::init_mps_rand(&expect);
        for (int32_t i = 0; i < c.draws; ++i) {
            pd::get_mps_rand_int32(&expect);
        }
        const pd::MPS_RAND_STRUCT_tag& got = e.eng.state->mps_rand;
        EXPECT_TRUE(got.s0 == expect.s0 && got.s1 == expect.s1 && got.s2 == expect.s2 &&
                    got.s3 == expect.s3)
            << c.m.name << " method " << c.method << " expects " << c.draws << " draws";
    }
}

// With every plane diffused on the same levels, tables and mask positions, planes differ only
// in the word each draws. One word drawn ahead of the call moves every draw on by one, so the
// i-th plane of the order then draws what the (i + 1)-th drew: the planes' outputs shift by one
// place along the order.
TEST(ColorKernelsC, PlanesDrawInTheirOrder) {
    struct Case {
        Module m;
        std::vector<int32_t> order;
    };
    const Case cases[] = {
        {kModules[9], {4, 5, 6, 0, 1, 2, 3, 7}},  // two bits
        {kModules[11], {4, 5, 6, 0, 1, 2, 3, 7}}, // two bits, 4x1
        {kModules[3], {4, 5, 6, 0, 1, 3, 7, 2}},  // one bit
    };
    const std::vector<int32_t> all(8, 1);
    for (const Case& c : cases) {
        const int32_t* order = plane_order(c.m.bits, c.m.inks);
        ASSERT_EQ(std::vector<int32_t>(order, order + 8), c.order) << c.m.name;
        auto run = [&](int32_t ahead) {
            EngineC e(c.m, 1, all.data());
            for (int32_t k = 0; k < 8; ++k) {
                e.eng.state->dither_prop.start[k] = genB::HV_STRUCT_tag{0, 0};
            }
            for (int32_t i = 0; i < ahead; ++i) {
                pd::get_mps_rand_int32(&e.eng.state->mps_rand);
            }
            // Level 173 sits on a grid node (each plane 255 - 173 = 82 whatever the noise).
            const std::vector<uint8_t> page = e.page(2, 173);
            std::vector<std::vector<uint8_t>> planes;
            for (int32_t k = 0; k < 8; ++k) {
                planes.push_back(e.planeOf(page, k));
            }
            return planes;
        };
        const auto now = run(0);
        const auto ahead = run(1);
        for (int32_t i = 0; i + 1 < 8; ++i) {
            EXPECT_EQ(ahead[c.order[i]], now[c.order[i + 1]]) << c.m.name << " place " << i;
            EXPECT_NE(now[c.order[i]], now[c.order[i + 1]]) << c.m.name << " place " << i;
        }
    }
}

// The planes that diffuse follow the halftone type of their ink table index (1, 2, 3, 0, 4, 5,
// 6, 7 for planes 0 to 7); every other plane is dithered exactly as with method 3.
TEST(ColorKernelsC, EightInkPlanesDiffuseByTheirInkTable) {
    struct Case {
        std::vector<int32_t> types;
        std::vector<int32_t> diffused; // planes
    };
    const Case cases[] = {
        {{0, 1, 0, 0, 1, 1, 1, 0}, {0, 4, 5, 6}},
        {{1, 1, 1, 0, 0, 0, 1, 0}, {0, 1, 3, 6}},
        {{0, 0, 0, 0, 0, 0, 0, 1}, {7}},
    };
    const std::vector<int32_t> none(8, 0);
    for (const Module& m : {kModules[9], kModules[3]}) {
        EngineC dithered(m, 1, none.data());
        const std::vector<uint8_t> ref = dithered.page(2, 128);
        for (const Case& c : cases) {
            EngineC e(m, 1, c.types.data());
            const std::vector<uint8_t> page = e.page(2, 128);
            for (int32_t k = 0; k < 8; ++k) {
                const bool diffused =
                    std::find(c.diffused.begin(), c.diffused.end(), k) != c.diffused.end();
                EXPECT_EQ(e.planeOf(page, k) != dithered.planeOf(ref, k), diffused)
                    << m.name << " plane " << k;
            }
        }
    }
}

// The installed table answers the family's modules.
TEST(ColorKernelsC, TheEngineTableHoldsTheModules) {
    const genB::ColorKernel expected[] = {
        ked2i6d_D_MODE1x1_COLOR_4, ked2i6d_D_MODE1x1_COLOR_8, ked2i6d_D_MODE2x1_COLOR_4,
        ked2i6d_D_MODE2x1_COLOR_8, ked4i6d_D_MODE1x1_COLOR_4, ked4i6d_D_MODE1x1_COLOR_8,
        ked4i6d_D_MODE1x2_COLOR_4, ked4i6d_D_MODE1x2_COLOR_8, ked4i6d_D_MODE2x1_COLOR_4,
        ked4i6d_D_MODE2x1_COLOR_8, ked4i6d_D_MODE4x1_COLOR_4, ked4i6d_D_MODE4x1_COLOR_8,
    };
    for (size_t i = 0; i < kModuleCount; ++i) {
        const Module& m = kModules[i];
        EXPECT_EQ(select_kernel(m.bits, m.mode, m.inks), expected[i]) << m.name;
    }
}

class EveryModule : public ::testing::TestWithParam<Module> {};

// Two pages from the seeded generator give the same dots; the dots are frozen.
TEST_P(EveryModule, GoldenGradientAndDeterministicAcrossPages) {
    const Module& m = GetParam();
    EngineC e(m, methodOf(m));
    const std::vector<uint8_t> first = e.page(8);
    pd::init_mps_rand(&e.eng.state->mps_rand); // as the page end does
    e.eng.state->line_no = -4;
    EXPECT_EQ(e.page(8), first) << "the next page draws the same dots";
    hl::test::ExpectMatchesGolden(std::string("kernels-c/") + m.name + ".bin", first);
}

// Dot coverage follows the level in every plane, diffused or dithered: a flat grey gives
// about its share of dots.
TEST_P(EveryModule, CoverageFollowsTheLevel) {
    const Module& m = GetParam();
    const int32_t levels[] = {0, 64, 128, 192, 255};
    for (int32_t method : {1, 3}) {
        if (method == 1 && methodOf(m) == 3) {
            continue;
        }
        int32_t previous = -1;
        for (int32_t level : levels) {
            EngineC e(m, method);
            const std::vector<uint8_t> page = e.page(16, 255 - level);
            int32_t set = 0;
            for (uint8_t b : page) {
                set += __builtin_popcount(b);
            }
            if (level == 0) {
                EXPECT_EQ(set, 0) << m.name;
            }
            EXPECT_GT(set, previous) << m.name << " method " << method << " level " << level;
            previous = set;
        }
    }
}

// --- Split bands ---------------------------------------------------------------------------------

constexpr int32_t kSplitWidth = 200;

// Two pages of `lines` rows in bands of `rows`, a page end between them, each page's bands as
// one stream of output rows, the error rows and the MPS generator after the page.
struct SplitPages {
    std::vector<std::vector<uint8_t>> bands;
    std::vector<std::vector<int32_t>> errors;
    std::vector<std::array<uint32_t, 4>> generator;
};

std::array<uint32_t, 4> generatorOf(const COLOR_HT_STRUCT_tag& s) {
    return {s.mps_rand.s0, s.mps_rand.s1, s.mps_rand.s2, s.mps_rand.s3};
}

// Pages through the whole call (no `chained`), or split: the ordered steps of all bands first,
// then their conversions and planes by genB::test::RunSplitBands.
SplitPages runPages(const Module& m, const int32_t* types, bool direct, int32_t rows,
                    std::optional<Chained> chained) {
    constexpr int32_t kLines = 24;
    KernelEngine eng(kSplitWidth, m.inks, m.bits, m.mode, methodOf(m));
    eng.select = select_kernel;
    pd::init_mps_rand(&eng.state->mps_rand);
    std::copy(types, types + 8, eng.state->ink_ht_type);
    eng.state->input_type = direct ? 9 : 1;
    SplitPages pages;
    for (int32_t page = 0; page < 2; ++page) {
        std::vector<std::vector<std::vector<uint8_t>>> srcs, outs;
        std::vector<std::unique_ptr<genB::HtBandPlanes>> planes;
        for (int32_t y = 0; y < kLines; y += rows) {
            srcs.emplace_back();
            std::vector<const uint8_t*> in;
            for (int32_t r = 0; r < rows; ++r) {
                srcs.back().push_back(direct ? genB::test::TestInkRow(kSplitWidth, y + r)
                                             : genB::test::TestImageRow(kSplitWidth, y + r));
                in.push_back(srcs.back().back().data());
            }
            outs.push_back(eng.outRows(rows));
            if (!chained) {
                EXPECT_EQ(eng.run(in, outs.back(), 0, kSplitWidth, 0, y), 0);
                continue;
            }
            uint8_t* dst[2] = {outs.back()[0].data(), rows > 1 ? outs.back()[1].data() : nullptr};
            planes.push_back(std::make_unique<genB::HtBandPlanes>());
            auto call = [&](bool idle) {
                return genC::Refine_HalftoneSplit(eng.ht.get(), in.data(), dst,
                                            uint32_t(eng.planeBytes()), 0, kSplitWidth, 0,
                                            uint32_t(rows), uint32_t(y), idle, *planes.back());
            };
            int32_t rc = call(false);
            if (y == 0) {
                // The page's first band clears every error row: it waits, having drawn nothing.
                EXPECT_EQ(rc, pd::kStatusWaitForPlanes);
                rc = call(true);
            }
            EXPECT_EQ(rc, 0) << "line " << y;
            EXPECT_EQ(planes.back()->Count(), m.inks);
        }
        pages.generator.push_back(generatorOf(*eng.state)); // the ordered steps alone move it
        if (chained) {
            genB::test::RunSplitBands(planes, *chained, [](int32_t) { std::this_thread::yield(); });
        }
        std::vector<uint8_t> all;
        for (const auto& out : outs) {
            for (const auto& o : out) {
                all.insert(all.end(), o.begin(), o.end());
            }
        }
        pages.bands.push_back(all);
        pages.errors.push_back(eng.errors);
        EXPECT_EQ(genC::Refine_HalftonePageEnd(eng.ht.get()), 0);
    }
    return pages;
}

// The ordered step of a page's first band (two rows of the test image, no plane running); its
// planes are not to be run (their input lines are gone).
int32_t splitFirstBand(KernelEngine& eng, genB::HtBandPlanes& planes) {
    const std::vector<uint8_t> row = genB::test::TestImageRow(kSplitWidth, 0);
    const uint8_t* in[2] = {row.data(), row.data()};
    auto out = eng.outRows(2);
    uint8_t* dst[2] = {out[0].data(), out[1].data()};
    return genC::Refine_HalftoneSplit(eng.ht.get(), in, dst, uint32_t(eng.planeBytes()), 0,
                                      kSplitWidth, 0, 2, 0, true, planes);
}

// A band split into its ordered step and its planes, the planes run in any order or as a wave
// of bands, gives the whole call's dots, error rows and generator position, on two pages with a
// page end between them: with the set-up's halftone types and with every plane diffusing (eight
// carrying planes), on RGB input (the conversion put off) in two-row bands and row by row, and
// on direct ink input. Every diffusing plane, and only those, carries error rows.
TEST_P(EveryModule, SplitBandsGiveTheWholeCallsDots) {
    const Module& m = GetParam();
    const std::vector<int32_t> all(8, 1);
    for (const int32_t* types : {EngineC::ht_type_row0, all.data()}) {
        const int32_t diffusing = m.inks == 8    ? int32_t(std::count(types, types + 8, 1))
                                  : methodOf(m) == 1 ? 2
                                                     : 0;
        for (const bool direct : {false, true}) {
            if (direct && m.inks != 8) {
                continue;
            }
            for (const int32_t rows : {2, 1}) {
                if (direct && rows == 1) {
                    continue; // direct ink input comes in line pairs
                }
                SCOPED_TRACE(testing::Message() << diffusing << " diffusing planes, "
                                                << (direct ? "direct ink" : "RGB") << ", "
                                                << rows << " rows");
                const SplitPages whole = runPages(m, types, direct, rows, std::nullopt);
                EXPECT_EQ(whole.bands[0], whole.bands[1]) << "the second page repeats the first";
                EngineC fresh(m, 1);
                EXPECT_NE(whole.generator[0], generatorOf(*fresh.eng.state)) << "it draws";
                for (const Chained chained : {Chained::InOrder, Chained::Wave}) {
                    SCOPED_TRACE(chained == Chained::Wave ? "wave" : "in order");
                    const SplitPages split = runPages(m, types, direct, rows, chained);
                    EXPECT_EQ(split.bands, whole.bands);
                    EXPECT_EQ(split.errors, whole.errors);
                    EXPECT_EQ(split.generator, whole.generator);
                }
            }
        }
        // The carrying planes lead the band's jobs.
        KernelEngine eng(kSplitWidth, m.inks, m.bits, m.mode, methodOf(m));
        std::copy(types, types + 8, eng.state->ink_ht_type);
        pd::init_mps_rand(&eng.state->mps_rand);
        genB::HtBandPlanes planes;
        ASSERT_EQ(splitFirstBand(eng, planes), 0);
        for (int32_t i = 0; i < planes.Count(); ++i) {
            EXPECT_EQ(planes.CarriesError(i), i < diffusing) << "job " << i;
        }
    }
}

// Six and seven inks have no split form: the band runs whole and answers as the module does.
TEST(ColorKernelsC, SixAndSevenInksHaveNoSplitForm) {
    for (const Module& m : std::span(kModules, kModuleCount)) {
        EXPECT_NE(select_split(m.bits, m.mode, m.inks), nullptr) << m.name;
        for (const int32_t inks : {6, 7}) {
            EXPECT_EQ(select_split(m.bits, m.mode, inks), nullptr) << m.name;
        }
    }
    EXPECT_EQ(select_split(1, D_MODE1x2, 8), nullptr);
    EXPECT_EQ(select_split(3, D_MODE2x1, 8), nullptr);
    KernelEngine eng(kSplitWidth, 6, 2, D_MODE2x1, 1);
    genB::HtBandPlanes planes;
    EXPECT_EQ(splitFirstBand(eng, planes), pd::kStatusBadArgument);
    EXPECT_EQ(planes.Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kernels, EveryModule, ::testing::ValuesIn(kModules, kModules + kModuleCount),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace hl::genC
