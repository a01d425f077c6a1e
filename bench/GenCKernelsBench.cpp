// Generation-C colour kernels on an A4-wide band at 1440 dpi (11904 pixels, two rows) of the
// chart-like page, through the band entry with the engine's kernel table, on the kernel tests'
// hand-built engine with the MPS generator seeded and the set-up's halftone types (row 0: planes
// 0, 4, 5 and 6 diffused). Arguments: module (0 ked4i6d_D_MODE2x1_COLOR_8, 1
// ked2i6d_D_MODE2x1_COLOR_8), input (0 RGB through the separation, 1 direct ink input as on the
// job road). Items are ink positions (pixels x rows x inks); bytes are input bytes.
#include "ChartRow.h"
#include "KernelFixture.h"
#include "common/MpsRandom.h"
#include "gen-c/engine/ColorSetup.h"
#include "gen-c/engine/KernelTable.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

namespace {

void BM_ColourKernelC(benchmark::State& state) {
    constexpr int32_t kWidth = 11904;
    const int32_t bits = state.range(0) == 0 ? 2 : 1;
    const bool direct = state.range(1) == 1;
    hl::genB::test::KernelEngine eng(kWidth, 8, bits, hl::genB::D_MODE2x1, 1);
    eng.select = hl::genC::select_kernel;
    hl::pd::init_mps_rand(&eng.state->mps_rand);
    hl::genC::hht_set_color_ht_type(eng.state->ink_ht_type, 1, 0);
    std::vector<uint8_t> rows[2];
    size_t per_pixel = 3;
    if (direct) {
        // Eight ink bytes a pixel, from the chart row's channels.
        eng.state->input_type = 9;
        per_pixel = 8;
        const std::vector<uint8_t> rgb = hl::bench::chartRow(kWidth);
        rows[0].assign(size_t(kWidth) * 8 + 32, 0);
        for (size_t x = 0; x < size_t(kWidth); ++x) {
            for (size_t k = 0; k < 8; ++k) {
                rows[0][x * 8 + k] = static_cast<uint8_t>(255 - rgb[x * 3 + k % 3]);
            }
        }
    } else {
        rows[0] = hl::bench::chartRow(kWidth);
    }
    rows[1] = rows[0];
    hl::bench::runKernelBands(state, eng, rows, kWidth, int64_t(per_pixel));
}
BENCHMARK(BM_ColourKernelC)->ArgsProduct({{0, 1}, {0, 1}});

} // namespace
