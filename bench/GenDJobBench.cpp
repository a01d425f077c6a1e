// Generation D's calibration on chart rows: one eight-channel chart row (an A4 width at 720 dpi,
// 5952 pixels) from the chart-like page through the calibration applier, with curves that end
// half a level above each level so that every pixel reads its threshold. Items are ink
// positions (pixels x channels); bytes are row bytes.
#include "ChartRow.h"
#include "foundation/ByteOrder.h"
#include "gen-d/job/ApplyClb.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

namespace {

namespace clb = hl::genD::clb;

std::vector<uint8_t> HalfLevelRecord() {
    constexpr size_t kInks = 8;
    std::vector<uint8_t> b(512 + kInks * 512, 0);
    hl::StoreLE32(&b[clb::kTotalSize], uint32_t(b.size()));
    hl::StoreLE32(&b[clb::kVersion], 400);
    hl::StoreLE32(&b[clb::kSteps], clb::kSteps256);
    hl::StoreLE32(&b[clb::kType], clb::kRecordType);
    hl::StoreLE32(&b[clb::kInkCount], kInks);
    for (size_t i = 0; i < kInks; ++i) {
        const size_t at = 512 + i * 512;
        hl::StoreLE32(&b[clb::kInkTable + clb::kInkStride * i], uint32_t(at));
        hl::StoreLE32(&b[clb::kInkCode + clb::kInkStride * i], hl::genD::TifChlInk[i]);
        for (size_t s = 0; s < 256; ++s) {
            hl::StoreLE16(&b[at + 2 * s], uint16_t(std::min<size_t>(16 * s + 8, 4080)));
        }
    }
    return b;
}

void BM_ApplyClbRow(benchmark::State& state) {
    constexpr int32_t kPixels = 5952;
    hl::genD::CApplyClbTiff applier;
    if (applier.ReadClbData(HalfLevelRecord()) != hl::pd::kPdOk) {
        state.SkipWithError("record refused");
        return;
    }
    const std::vector<uint8_t> rgb = hl::bench::chartRow(kPixels);
    std::vector<uint8_t> chart(size_t(kPixels) * 8);
    for (size_t x = 0; x < size_t(kPixels); ++x) {
        for (size_t c = 0; c < 8; ++c) {
            chart[x * 8 + c] = rgb[x * 3 + c % 3];
        }
    }
    std::vector<uint8_t> row(chart.size());
    uint32_t rowNo = 0;
    for (auto _ : state) {
        row = chart;
        benchmark::DoNotOptimize(applier.ApplyData(row.data(), rowNo++, row.size(), 8));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPixels * 8);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(row.size()));
}
BENCHMARK(BM_ApplyClbRow);

} // namespace
