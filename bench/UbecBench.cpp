// The UBEC halftone of generation D, in the same program as the colour kernel benchmarks of
// EngineBBench.cpp so that one run compares them: ubec_halftone_8ink (output kind 2) on an A4-wide
// band at 1440 dpi (11904 dots, two lines) of the same chart-like page as BM_ColourKernel, over
// the authored QM15 UBEC set with three dot sizes per ink; and the once-per-job set-up of its
// pattern tables. Items are ink positions (dots x lines x inks); bytes are RGB input bytes. Beside
// them the ink halftone alone, generation D's and E's, over an ink-direct chart's pixel words.
#include "ChartRow.h"
#include "common/MemoryManager.h"
#include "htgen/QM15UbecSet.h"
#include "ubec/UbecKernels.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace hl::ubec;

constexpr int32_t kWidth = 11904;
constexpr int32_t kInks = 8;
constexpr int32_t kGrid = 17;

// Three dot sizes: small from the level on, medium and big from a third and two thirds.
UbecSizeTable threeSizes() {
    UbecSizeTable t{};
    t.sizes = 3;
    for (int32_t l = 0; l < kUbecLevels; ++l) {
        t.amount[l][0] = static_cast<uint32_t>(16 * l);
        t.amount[l][1] = static_cast<uint32_t>(10 * l);
        t.amount[l][2] = static_cast<uint32_t>(4 * l);
    }
    return t;
}

// A UBEC record over the authored set, on its own work slots.
struct UbecSet {
    hl::pd::Ht2MemchkCL mem;
    std::unique_ptr<UBEC_STRUCT_tag> rec = std::make_unique<UBEC_STRUCT_tag>();
    std::array<hl::pd::WORK_STRUCT_tag, 20> work{};
    std::vector<uint8_t> mask = hl::res::QM15UbecMaskResource();
    std::vector<uint8_t> offsets = hl::res::QM15UbecOffsetResource();
    std::vector<uint8_t> extra = hl::res::QM15UbecExtraResource();
    std::vector<UbecSizeTable> tables = {threeSizes()};
    std::vector<int32_t> inks = std::vector<int32_t>(kInks, 0);

    int32_t build() {
        *rec = UBEC_STRUCT_tag{};
        ubec_info_initialize(rec.get());
        for (int32_t l = 0; l < kUbecLevels; ++l) {
            // Levels on a 16-bit scale (x 257); segment s starts at level 256 s / 257.
            rec->level_to_linear[l] = static_cast<uint32_t>(257 * l);
            const auto base = [](int32_t s) { return static_cast<uint32_t>(32 * 256 * s / 257); };
            rec->linear_to_level[l] = {base(l), base(l + 1) - base(l)};
        }
        int32_t rc = set_ubec_dither_mask(rec.get(), work, {mask.data(), mask.size()});
        rc = rc != 0 ? rc
                     : set_ubec_dither_offset(rec.get(), work, {offsets.data(), offsets.size()});
        rc =
            rc != 0 ? rc : set_ubec_x_extra_resource(rec.get(), work, {extra.data(), extra.size()});
        return rc != 0 ? rc : ubec_x_initialize(rec.get(), work, UbecDotSizeInfo{tables, inks});
    }
    void release() { hl::pd::free_all_work_mem(work); }
};

void BM_UbecSetup(benchmark::State& state) {
    UbecSet set;
    for (auto _ : state) {
        const hl::pd::Ht2MemchkCL
            reset; // the manager hands out a bounded number of handles per reset
        if (set.build() != 0) {
            state.SkipWithError("set-up refused");
            break;
        }
        benchmark::DoNotOptimize(set.rec->table[0].decode);
        set.release();
    }
}
BENCHMARK(BM_UbecSetup)->Unit(benchmark::kMicrosecond);

void BM_UbecKernel8(benchmark::State& state) {
    UbecSet set;
    if (set.build() != 0) {
        state.SkipWithError("set-up refused");
        return;
    }
    // A 17-point LUT of eight ink amounts: the complements of R, G and B less their least, their
    // least as black, and light inks at half strength.
    std::vector<uint8_t> lut(size_t{kGrid} * kGrid * kGrid * 8);
    for (int32_t i = 0; i < kGrid * kGrid * kGrid; ++i) {
        const int32_t r = 255 * (i / (kGrid * kGrid)) / (kGrid - 1);
        const int32_t g = 255 * (i / kGrid % kGrid) / (kGrid - 1);
        const int32_t b = 255 * (i % kGrid) / (kGrid - 1);
        const int32_t k = std::min({255 - r, 255 - g, 255 - b});
        const int32_t inks[8] = {255 - r - k,       255 - g - k,       255 - b - k, k,
                                 (255 - r - k) / 2, (255 - g - k) / 2, k / 2,       k / 4};
        for (int32_t c = 0; c < 8; ++c) {
            lut[size_t(i) * 8 + size_t(c)] = static_cast<uint8_t>(inks[c]);
        }
    }
    uint32_t grid[256];
    for (uint32_t v = 0; v < 256; ++v) {
        grid[v] = v * (kGrid - 1) * 256 / 255;
    }
    static uint32_t inkTable[8][256];
    for (auto& t : inkTable) {
        for (uint32_t a = 0; a < 256; ++a) {
            t[a] = a * 257;
        }
    }
    UbecRandom rand{};
    init_halftone_rand(&rand);
    const std::vector<uint8_t> row = hl::bench::chartRow(kWidth);
    const std::vector<uint8_t> tags(size_t{kWidth} + 4, 0x55);
    const int32_t stride = kWidth / 4;
    std::vector<uint8_t> out(size_t(stride) * 8 * 2);
    std::vector<uint32_t> pix[8], edges(kWidth / 64 + 2);
    UbecBand band{};
    for (int32_t p = 0; p < 8; ++p) {
        pix[p].resize(kWidth / 2 + 1);
        band.pix_buf[p] = pix[p].data();
    }
    band.x_start = 0;
    band.width = kWidth;
    band.lines = 2;
    band.output_kind = kUbecOutTwoBit;
    band.input_step_kind = 0;
    band.out_upper = out.data();
    band.out_lower = out.data() + size_t(stride) * 8;
    band.out_stride = stride;
    band.in_image[0] = band.in_image[1] = row.data();
    band.in_tag[0] = band.in_tag[1] = tags.data();
    band.lut_3d[0] = band.lut_3d[1] = lut.data();
    band.grid_num = kGrid;
    band.level_to_grid = grid;
    band.ink_level_tbl = inkTable;
    band.rand = &rand;
    band.edge_buf = edges.data();
    band.ubec = set.rec.get();
    int32_t line = 0;
    for (auto _ : state) {
        band.line_no = line;
        if (ubec_halftone_8ink(&band) != 0) {
            state.SkipWithError("band refused");
            break;
        }
        line += 2;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * 2 * kInks);
    state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * 2 * 3);
    set.release();
}
BENCHMARK(BM_UbecKernel8);

// One ink's halftone of an A4-wide band of two lines (11904 dots, 2976 blocks) whose pixel words
// are an ink-direct chart's: patches of 384 dots, each one word of four equal bytes, every edge
// flag set. Argument 0: generation D's word levels (ubec_ink_halftone); 1: generation E's noisy
// levels (ubec_ink_halftone_noisy) through a 16-bit level table. Items are dots x lines.
void BM_UbecInkHalftoneChart(benchmark::State& state) {
    UbecSet set;
    if (set.build() != 0) {
        state.SkipWithError("set-up refused");
        return;
    }
    constexpr int32_t kBlocks = kWidth / 4;
    constexpr int32_t kPatchWords = 192;
    std::vector<uint32_t> words(2 * kBlocks);
    for (size_t k = 0; k < words.size(); ++k) {
        words[k] = static_cast<uint32_t>((37 * (k / kPatchWords)) % 256) * 0x01010101u;
    }
    const std::vector<uint32_t> flags(words.size() / 32 + 1, 0xFFFFFFFFu);
    std::vector<int32_t> levels(256);
    for (int32_t v = 0; v < 256; ++v) {
        levels[size_t(v)] = 257 * v;
    }
    std::vector<uint8_t> out(size_t{kBlocks} * 2);
    const UbecPlane plane{out.data(), out.data() + kBlocks};
    const UBEC_TABLE_STRUCT_tag& t = set.rec->table[0];
    const UbecBlockGrid grid{t.encode, t.decode, t.decode_stride, set.rec->blocks_per_row,
                             set.rec->block_count / set.rec->blocks_per_row, 0};
    const bool noisy = state.range(0) == 1;
    int32_t line = 0;
    uint32_t seed = 12345;
    for (auto _ : state) {
        if (noisy) {
            ubec_ink_halftone_noisy(UbecOutput::TwoBit, grid, kWidth, (line / 2) % 16 * 16,
                                    words.data(), flags.data(), levels.data(), seed, plane,
                                    plane);
            seed = seed * 17 - 1;
        } else {
            ubec_ink_halftone(set.rec.get(), kWidth, 0, line, words.data(), flags.data(),
                              edge_flag_mask, plane, set.rec->ink[0]);
        }
        line += 2;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * 2);
    set.release();
}
BENCHMARK(BM_UbecInkHalftoneChart)->Arg(0)->Arg(1);

} // namespace
