// Generation E's colour band engine, in the same program as BM_ColourKernel so that one run
// compares them: the band entry QZVHalftone (8-ink colour change, then the 2-bit UBEC halftone)
// on an A4-wide band at 1440 x 720 dpi (11904 pixels, two lines) of the same chart-like page,
// over the authored QM17 set (its dot-size table and UBEC matrix) and a smooth eight-ink LUT.
// Argument: 0 the whole band, 1 the colour change alone, 2 the band's ordered step of the split
// form alone (QZVHalftoneSplit: what stays on the road's ordered thread), 3 the band in the two
// steps of the split form, its ink planes after the step. Items are ink positions (pixels x lines
// x inks); bytes are RGB input bytes.
#include "ChartRow.h"

#include "gen-e/colour/QzvHtCore.h"
#include "gen-e/library/QzvCodes.h"

#include "common/MemoryManager.h"
#include "htgen/QM17HalftoneSet.h"
#include "road/ResourceAccess.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <vector>

namespace {

using namespace hl::genE;

constexpr int32_t kWidth = 11904;
constexpr int32_t kInks = 8;
constexpr int32_t kPoints = 17;

// Eight channels over a 17-point grid: cyan, magenta, yellow the complements of R, G and B less
// their common part, black that part, light inks at half strength, two more at a quarter.
struct SeparationLut {
    LutInfo info{};
    std::vector<uint8_t> data;
    SeparationLut() {
        info.kind = kLutKind3d;
        info.channels = kInks;
        info.double_gamma[0] = info.double_gamma[1] = 100;
        for (int32_t a = 0; a < 3; ++a) {
            info.grid_count[a] = kPoints;
            for (int32_t i = 0; i < kPoints; ++i) {
                info.grid[a][i] = static_cast<uint8_t>(i == kPoints - 1 ? 255 : i * 16);
            }
        }
        for (int32_t r = 0; r < kPoints; ++r) {
            for (int32_t g = 0; g < kPoints; ++g) {
                for (int32_t b = 0; b < kPoints; ++b) {
                    const int32_t c = 255 - info.grid[0][r], m = 255 - info.grid[1][g],
                                  y = 255 - info.grid[2][b];
                    const int32_t k = std::min({c, m, y});
                    const int32_t v[kInks] = {c - k,       m - k,       y - k, k,
                                              (c - k) / 2, (m - k) / 2, k / 4, y / 4};
                    data.insert(data.end(), v, v + kInks);
                }
            }
        }
        info.data = data.data();
    }
};

struct GenEJob {
    hl::test::ScratchDir dir{"gene-bench"};
    hl::pd::Ht2MemchkCL handles;
    MemManageBlock* memory = nullptr;
    ResManageInfo* resources = nullptr;
    HT_STRUCT* ht = nullptr;
    SeparationLut lut;
    QzvColorInfo colours{};

    void write(int32_t number, const std::vector<uint8_t>& bytes) const {
        std::ofstream out(hl::road::ResourceTemplate{dir.path(), "Rufe%3.3d.bin"}.PathOf(number),
                          std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // 0, or the first code of the set-up.
    int32_t open() {
        hl::road::SetResourcePath({dir.path(), "Rufe%3.3d.bin"});
        write(hl::res::kQM17Smb, hl::res::QM17DotSizeResource());
        write(hl::res::kQM17Ubec, hl::res::QM17UbecResource());
        write(hl::res::kQM17Offsets, hl::res::QM17OffsetResource());
        int32_t error = -1;
        memory = QZVCreateMemMgr(&error);
        if (memory == nullptr) {
            return error;
        }
        resources = QZVCreateResMgr(memory, this, &error);
        if (resources == nullptr) {
            return error;
        }
        if (const int32_t rc = QZVOutputColorCreate(&colours, 9, 0, 0); rc != kQzvOk) {
            return rc;
        }
        SmbTotalInfo* smb = QZVSMBCreate(hl::res::kQM17Smb, &colours, 2, memory, resources, &error);
        if (smb == nullptr) {
            return error;
        }
        hl::pd::HT_INFO info{};
        info.word[hl::pd::kHtMethod] = 1;
        info.word[hl::pd::kHtInputType] = 1;
        info.word[hl::pd::kHtOutputType] = 9;
        info.word[hl::pd::kHtHRes] = 1440;
        info.word[hl::pd::kHtVRes] = 720;
        info.word[hl::pd::kHtBitsPerDot] = 2;
        info.word[hl::pd::kHtExpansion] = kHConvCopy;
        info.word[hl::pd::kHtMaxWidth] = kWidth;
        const HtResNo numbers{hl::res::kQM17Ubec, hl::res::kQM17Offsets, -1, 0};
        const BrsParam brs{{0, 0}};
        ht = QZVHtInit(memory, resources, &numbers, &info, &lut.info, nullptr, 0, smb, &brs,
                       &colours, &error);
        return ht == nullptr ? error : kQzvOk;
    }
    ~GenEJob() {
        if (resources != nullptr) {
            QZVDeleteResMgr(resources);
        }
        if (memory != nullptr) {
            QZVDeleteMemMgr(memory);
        }
    }
};

void BM_GenEColourBand(benchmark::State& state) {
    GenEJob job;
    if (job.open() != kQzvOk) {
        state.SkipWithError("set-up failed");
        return;
    }
    const int64_t form = state.range(0);
    QzvSplitBand split;
    const std::vector<uint8_t> row = hl::bench::chartRow(kWidth);
    const uint32_t plane_bytes = kWidth / 4;
    std::vector<uint8_t> out[2] = {std::vector<uint8_t>(size_t(kInks) * plane_bytes),
                                   std::vector<uint8_t>(size_t(kInks) * plane_bytes)};
    const uint8_t* in[4] = {row.data(), row.data(), nullptr, nullptr};
    uint8_t* planes[2] = {out[0].data(), out[1].data()};
    uint32_t line = 0;
    for (auto _ : state) {
        int32_t rc = kQzvOk;
        if (form == 0) {
            rc = QZVHalftone(job.ht, in, planes, plane_bytes, 0, kWidth, 0, 2, line, 0, nullptr);
        } else if (form == 1) {
            rc = QZVChangeCmyk(job.ht->ink, job.ht->colour, in, job.ht->rand, kWidth, 0, 2);
        } else {
            rc = QZVHalftoneSplit(job.ht, in, planes, plane_bytes, 0, kWidth, 0, 2, line, &split);
            for (int32_t i = 0; form == 3 && rc == kQzvOk && i < split.planes; ++i) {
                rc = QZVHalftonePlane(&split, i);
            }
        }
        if (rc != kQzvOk) {
            state.SkipWithError("band refused");
            break;
        }
        line += 2;
        benchmark::DoNotOptimize(planes[0]);
        benchmark::DoNotOptimize(job.ht->ink->ink);
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * 2 * kInks);
    state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * 2 * 3);
}
BENCHMARK(BM_GenEColourBand)->DenseRange(0, 3);

} // namespace
