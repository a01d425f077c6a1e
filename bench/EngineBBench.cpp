// Speed of the generation-B engine core.
#include "ChartRow.h"
#include "KernelFixture.h"
#include "KernelStateA.h"
#include "OmvoKernelRecord.h"
#include "OmvoKernelRecordA.h"
#include "common/Decompress.h"
#include "common/MemoryManager.h"
#include "engine-b/EngineHandles.h"
#include "engine-b/EngineTypes.h"
#include "engine-b/colour/ColorConversion.h"
#include "engine-b/colour/EncodedResample.h"
#include "engine-b/kernels/KernelParts.h"
#include "engine-b/mono/MonoErrorDiffusion.h"
#include "engine-b/omvo/OmvoBandParts.h"
#include "foundation/ByteOrder.h"
#include "gen-c/omvo/OmvoKernelsC.h"
#include "gen-e/library/QzvCodes.h"
#include "gen-e/omvo/OmvoBandE.h"
#include "htgen/QM04HalftoneSet.h"
#include "reswriter/ColourJobWriter.h"
#include "reswriter/DotSizeWriter.h"
#include "reswriter/LutWriter.h"
#include "reswriter/MonoWriter.h"
#include "reswriter/PackWriter.h"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

using namespace hl::genB;

// A colour-table-like resource: smooth ramps with noise, which packs like real LUT data.
std::vector<uint8_t> lutLikeData(size_t n) {
    std::mt19937 rng(7);
    std::vector<uint8_t> data(n);
    for (size_t i = 0; i < n; ++i) {
        data[i] = static_cast<uint8_t>((i * 3 / 4) % 251 + (rng() & 3));
    }
    return data;
}

void BM_DecompressResource(benchmark::State& state) {
    const std::vector<uint8_t> data = lutLikeData(static_cast<size_t>(state.range(0)));
    const std::vector<uint8_t> packed = hl::res::PackResource(data);
    Ht2MemchkCL reset;
    DecompCommonInfo* work = nullptr;
    if (DeCompNew(&work) != kStatusOk) {
        state.SkipWithError("no work area");
        return;
    }
    for (auto _ : state) {
        const uint8_t* result = nullptr;
        size_t length = 0;
        if (DeComp(work, packed.data(), packed.size(), &result, &length) != kStatusOk) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    DeCompDelete(work);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    state.counters["packed"] = static_cast<double>(packed.size());
    state.counters["symbols"] = static_cast<double>(hl::res::ParseSymbols(data).size());
}
BENCHMARK(BM_DecompressResource)->Arg(64 << 10)->Arg(1 << 20);

// The same payload packed by zlib (default level) and expanded by its inflate: the yardstick
// for BM_DecompressResource. Bytes are expanded bytes.
void BM_ZlibInflateSamePayload(benchmark::State& state) {
    const std::vector<uint8_t> data = lutLikeData(static_cast<size_t>(state.range(0)));
    uLongf packed_length = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> packed(packed_length);
    if (compress2(packed.data(), &packed_length, data.data(), static_cast<uLong>(data.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK) {
        state.SkipWithError("zlib compress failed");
        return;
    }
    std::vector<uint8_t> out(data.size());
    for (auto _ : state) {
        uLongf out_length = static_cast<uLongf>(out.size());
        if (uncompress(out.data(), &out_length, packed.data(), packed_length) != Z_OK) {
            state.SkipWithError("zlib inflate failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    state.counters["packed"] = static_cast<double>(packed_length);
}
BENCHMARK(BM_ZlibInflateSamePayload)->Arg(64 << 10)->Arg(1 << 20);

// One rebuild of the codes from the counts of an interval as decoding leaves them: 3704
// symbols over every literal and a few match classes (a dither mask's or a colour table's mix).
void BM_DecompressCodeBuild(benchmark::State& state) {
    auto work = std::make_unique<DecompCommonInfo>();
    std::mt19937 rng(11);
    std::vector<std::array<int32_t, kDecompSymbols>> tables(16);
    for (auto& t : tables) {
        t.fill(1);
        for (int32_t k = 0; k < kDecompRebuildAt - kDecompSymbols; ++k) {
            const uint32_t r = rng();
            ++t[r % 4 != 0 ? r % 256 : kDecompFirstMatch + r % 60];
        }
    }
    size_t next = 0;
    for (auto _ : state) {
        std::copy(tables[next].begin(), tables[next].end(), work->count);
        makecode_r(kDecompSymbols, work.get());
        benchmark::DoNotOptimize(work->decode);
        next = (next + 1) % tables.size();
    }
}
BENCHMARK(BM_DecompressCodeBuild);

// The packed resources of the QM04HT pack's colour sets (colour tables, dot-size tables, dither
// masks: small, mostly literals), each with its coded stream and its expanded bytes.
struct PackedResource {
    int32_t kind; // the hundreds of the resource number: 1 colour tables, 5 dot-size tables, 7
                  // dither masks
    std::vector<uint8_t> stream; // from the expanded-length word on
    std::vector<uint8_t> expanded;
};

const std::vector<PackedResource>& qm04PackedResources() {
    static const std::vector<PackedResource> resources = [] {
        std::vector<PackedResource> made;
        auto work = std::make_unique<DecompCommonInfo>();
        for (const hl::res::PackFile& file : hl::res::QM04HalftonePack()) {
            const std::vector<uint8_t>& b = file.bytes;
            if (file.path.parent_path() == "HT/MO" || b.size() < kPackedHeaderBytes ||
                !std::equal(std::begin(kPackedSignature), std::end(kPackedSignature), b.begin())) {
                continue;
            }
            const uint32_t length = hl::LoadLE32(b.data() + kPackedStreamLengthAt);
            PackedResource r;
            r.kind = std::stoi(file.path.stem().string().substr(3)) / 100; // "Pyr<n>"
            r.stream.assign(b.begin() + kPackedExpandedLengthAt,
                            b.begin() + kPackedExpandedLengthAt + length);
            r.expanded.resize(hl::LoadLE32(b.data() + kPackedExpandedLengthAt));
            const auto size = static_cast<uint32_t>(r.expanded.size());
            if (Decompress(r.stream.data(), length, r.expanded.data(), size, work.get()) == size) {
                made.push_back(std::move(r));
            }
        }
        return made;
    }();
    return resources;
}

// The resources of one kind (0: all).
std::vector<PackedResource> qm04Resources(int64_t kind) {
    std::vector<PackedResource> chosen;
    for (const PackedResource& r : qm04PackedResources()) {
        if (kind == 0 || r.kind == kind) {
            chosen.push_back(r);
        }
    }
    return chosen;
}

int64_t expandedBytes(const std::vector<PackedResource>& resources) {
    int64_t total = 0;
    for (const PackedResource& r : resources) {
        total += static_cast<int64_t>(r.expanded.size());
    }
    return total;
}

// The decoder over the packed resources of the QM04HT pack (the argument: 0 all, 1 colour
// tables, 5 dot-size tables, 7 dither masks). Bytes are expanded bytes.
void BM_DecompressQM04Resources(benchmark::State& state) {
    const std::vector<PackedResource> resources = qm04Resources(state.range(0));
    std::vector<uint8_t> out(64 << 10);
    auto work = std::make_unique<DecompCommonInfo>();
    for (auto _ : state) {
        for (const PackedResource& r : resources) {
            const auto size = static_cast<uint32_t>(r.expanded.size());
            if (Decompress(r.stream.data(), static_cast<uint32_t>(r.stream.size()), out.data(),
                           size, work.get()) != size) {
                state.SkipWithError("decode failed");
                return;
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * expandedBytes(resources));
    state.counters["resources"] = static_cast<double>(resources.size());
    int64_t packed = 0;
    for (const PackedResource& r : resources) {
        packed += static_cast<int64_t>(r.stream.size());
    }
    state.counters["packed"] = static_cast<double>(packed);
}
BENCHMARK(BM_DecompressQM04Resources)->Arg(0)->Arg(1)->Arg(5)->Arg(7);

// zlib (default level) inflating the same expanded bytes, resource by resource (which stores
// incompressible data, such as the dither masks, as it is).
void BM_ZlibInflateQM04Resources(benchmark::State& state) {
    const std::vector<PackedResource> resources = qm04Resources(state.range(0));
    std::vector<std::vector<uint8_t>> packed;
    uLongf packed_bytes = 0;
    for (const PackedResource& r : resources) {
        uLongf length = compressBound(static_cast<uLong>(r.expanded.size()));
        std::vector<uint8_t> p(length);
        if (compress2(p.data(), &length, r.expanded.data(), static_cast<uLong>(r.expanded.size()),
                      Z_DEFAULT_COMPRESSION) != Z_OK) {
            state.SkipWithError("zlib compress failed");
            return;
        }
        p.resize(length);
        packed_bytes += length;
        packed.push_back(std::move(p));
    }
    std::vector<uint8_t> out(64 << 10);
    for (auto _ : state) {
        for (size_t i = 0; i < resources.size(); ++i) {
            uLongf out_length = static_cast<uLongf>(resources[i].expanded.size());
            if (uncompress(out.data(), &out_length, packed[i].data(), packed[i].size()) != Z_OK) {
                state.SkipWithError("zlib inflate failed");
                return;
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * expandedBytes(resources));
    state.counters["packed"] = static_cast<double>(packed_bytes);
}
BENCHMARK(BM_ZlibInflateQM04Resources)->Arg(0)->Arg(1)->Arg(5)->Arg(7);

using Resources = std::map<int32_t, std::vector<uint8_t>>;

// The resources of one colour job: a 17-point six-ink main LUT on `axis`, a dot-size table the
// accepting stage takes; `full` adds a second additional LUT, a matrix and a source profile whose
// dual-LUT rebuild runs (nine points each).
Resources colourResources(bool full, const std::vector<uint8_t>& axis) {
    hl::res::ColourJobSpec spec;
    spec.full = full;
    spec.grid = 17;
    spec.inkCodes = {1, 2, 3, 0, 4, 5};
    spec.axis = axis;
    spec.extraPoints = 9;
    spec.dotSizeTable = {1};
    return hl::res::ColourJobResources(spec);
}

// Creates a colour engine for an RGB job and hands it `res` through the whole resource pull,
// with a dot-size stage that accepts any table. The engine, or null when the set-up failed.
CM_STRUCT* pullColourEngine(const Resources& res) {
    const CmDotSizeStage stage = hl::res::AcceptingDotSizeStage();
    CMM_INFO cmm{};
    HT_INFO ht{};
    ht.word[kHtMethod] = 1;
    ht.word[kHtInputType] = 1; // RGB, three bytes a pixel
    ht.word[kHtOutputType] = 3;
    ht.word[kHtHRes] = ht.word[kHtVRes] = 720;
    ht.word[kHtBitsPerDot] = 1;
    CM_STRUCT* cm = nullptr;
    int32_t next = 0;
    int r = OrgCmNewWith(kCmRulesB, stage, &cmm, &ht, &next, &cm);
    while (r == 0 && next != -1) {
        const auto& bytes = res.at(next);
        r = OrgCmSetResource(cm, bytes.data(), bytes.size(), &next);
    }
    if (r != 0) {
        OrgCmDelete(cm);
        return nullptr;
    }
    return cm;
}

// Colour set-up of one job: the whole resource pull of the colour engine (LUT-ID text, custom
// and second additional LUT, matrix, source profile with the dual-LUT rebuild, a 17-point
// six-ink main LUT and its adjustments), then deletion.
void BM_ColourSetUp(benchmark::State& state) {
    const Resources res = colourResources(true, hl::res::EvenAxis(17));
    for (auto _ : state) {
        Ht2MemchkCL reset;
        CM_STRUCT* cm = pullColourEngine(res);
        if (cm == nullptr) {
            state.SkipWithError("colour set-up failed");
            break;
        }
        benchmark::DoNotOptimize(OrgCmGetLut(cm)->data);
        OrgCmDelete(cm);
    }
}
BENCHMARK(BM_ColourSetUp)->Unit(benchmark::kMillisecond);

// An axis of n points from 0 to 255, denser in the dark end as printer tables are.
std::vector<uint8_t> darkDenseAxis(int32_t n) {
    std::vector<uint8_t> a(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const double t = double(i) / (n - 1);
        a[static_cast<size_t>(i)] = static_cast<uint8_t>(t * t * 255.0 + 0.5);
    }
    for (int32_t i = 1; i < n; ++i) { // keep the axis strictly increasing
        a[static_cast<size_t>(i)] = std::max<uint8_t>(a[static_cast<size_t>(i)],
                                                      uint8_t(a[static_cast<size_t>(i) - 1] + 1));
    }
    return a;
}

// Colour translation of one line through a loaded 17-point six-ink main LUT with uneven axes:
// the engine's per-pixel path (RGB in, six inks out). Bytes are input bytes.
void BM_ColourTranslate(benchmark::State& state) {
    Ht2MemchkCL reset;
    CM_STRUCT* cm = pullColourEngine(colourResources(false, darkDenseAxis(17)));
    if (cm == nullptr) {
        state.SkipWithError("colour set-up failed");
        return;
    }
    const int32_t pixels = static_cast<int32_t>(state.range(0));
    std::vector<uint8_t> line = lutLikeData(static_cast<size_t>(pixels) * 3);
    std::vector<uint8_t> inks(static_cast<size_t>(pixels) * 6);
    for (auto _ : state) {
        CmTranslateColors(cm, pixels, line.data(), inks.data());
        benchmark::DoNotOptimize(inks.data());
        benchmark::ClobberMemory();
    }
    OrgCmDelete(cm);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * pixels * 3);
}
BENCHMARK(BM_ColourTranslate)->Arg(4096);

// Re-sampling of a main LUT with uneven axes and unequal gains onto the halftone kernels'
// 64-point grid: the per-LUT cost of the colour halftone set-up. Arguments: the old grid's
// points, its channels and the threads (17 points and 8 channels as in the colour job).
void BM_EncodedResample(benchmark::State& state) {
    const auto points = static_cast<int32_t>(state.range(0));
    const auto channels = static_cast<int32_t>(state.range(1));
    const auto threads = static_cast<int32_t>(state.range(2));
    const std::vector<uint8_t> axis = darkDenseAxis(points);
    INP_COLOR_GRID_STRUCT_tag grid{};
    int32_t k = 0;
    for (int32_t level = 0; level < 256; ++level) {
        while (k + 2 < points && axis[static_cast<size_t>(k) + 1] <= level) {
            ++k;
        }
        const int32_t span = axis[static_cast<size_t>(k) + 1] - axis[static_cast<size_t>(k)];
        grid.cell[level] = k;
        grid.fraction[level] = ((level - axis[static_cast<size_t>(k)]) * 128 + span / 2) / span;
    }
    const std::vector<uint8_t> old =
        lutLikeData(size_t(points) * size_t(points) * size_t(points) * size_t(channels));
    grid.points = points;
    grid.channels = channels;
    grid.data = old.data();
    LUT_STRUCT lut{};
    lut.outputs = channels;
    lut.gamma_a = 160;
    lut.gamma_b = 100;
    int32_t levels[64];
    for (int32_t m = 0; m < 64; ++m) {
        levels[m] = m == 63 ? 255 : m * 4;
    }
    std::vector<uint8_t> out(size_t(64) * 64 * 64 * size_t(channels));
    for (auto _ : state) {
        Ht2MemchkCL reset; // the manager hands out a bounded number of blocks between resets
        if (enc_dec_lut_rebuild(out.data(), &lut, &grid, levels, threads) != 0) {
            state.SkipWithError("re-sampling failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_EncodedResample)
    ->ArgNames({"points", "ch", "threads"})
    ->Args({17, 6, 1})
    ->Args({17, 8, 1})
    ->Args({17, 8, 4})
    ->Args({17, 8, 8})
    ->Args({64, 8, 1})
    ->Args({64, 8, 4})
    ->Unit(benchmark::kMillisecond);

// One line of 4096 pixels of every level through a monochrome error-diffusion kernel, set up
// through the halftone handle (17-point grey diagonal, 4 x 4 matrix, linear dot sizes). The
// argument picks the kernel by resolution and bits: 0 b_1x1, 1 mb_4x2 (the most filter
// classes), 2 smb_1x2. Bytes are input bytes.
void BM_MonoKernel(benchmark::State& state) {
    struct Job {
        int32_t h, v, bits;
    };
    const Job jobs[] = {{720, 720, 1}, {2880, 1440, 2}, {720, 1440, 2}};
    const Job& job = jobs[state.range(0)];
    constexpr int32_t kPixels = 4096;
    Ht2MemchkCL reset;
    std::vector<uint8_t> diagonal(size_t(17) * 17 * 17);
    LUT_STRUCT lut{};
    lut.grid_r = lut.grid_g = lut.grid_b = 17;
    lut.grid_k = 1;
    lut.outputs = 1;
    std::fill(std::begin(lut.ink_codes), std::end(lut.ink_codes), uint8_t{255});
    lut.ink_codes[0] = 0;
    for (int32_t g = 0; g < 17; ++g) {
        const int32_t level = g == 16 ? 255 : g * 16;
        lut.axis_r[g] = lut.axis_g[g] = lut.axis_b[g] = static_cast<uint8_t>(level);
        diagonal[(size_t(g) * 17 + g) * 17 + g] = static_cast<uint8_t>(level);
    }
    lut.data = diagonal.data();
    lut.smb_ids[0] = 30;
    HT_INFO ht{};
    ht.word[kHtMethod] = 1;
    ht.word[kHtHRes] = job.h;
    ht.word[kHtVRes] = job.v;
    ht.word[kHtBitsPerDot] = job.bits;
    ht.word[kHtMaxWidth] = kPixels;
    CM_LUT_REF ref{kCmKindStandard, &lut};
    CM_LUT_REF* refs[2] = {&ref, nullptr};
    hl::res::DotRateTable rates;
    rates.rows.resize(256);
    for (uint32_t i = 0; i < 256; ++i) {
        rates.rows[i][0] = static_cast<uint16_t>(i * 4 / 10);
        rates.rows[i][1] = static_cast<uint16_t>(job.h == 2880 ? 0 : i * 2 / 10);
        rates.rows[i][2] = static_cast<uint16_t>(i * 3 / 10);
    }
    // At 2880 x 1440 a second 16-bit table of small and large rates (dot-size kind 3).
    hl::res::DotRateTable large;
    large.size_num = 2;
    large.rows.resize(256);
    for (uint32_t i = 0; i < 256; ++i) {
        large.rows[i][0] = static_cast<uint16_t>(i * 65535 / 255 * 4 / 10);
        large.rows[i][1] = static_cast<uint16_t>(i * 65535 / 255 * 3 / 10);
    }
    const std::vector<std::vector<uint8_t>> pull = {
        hl::res::WriteMonoMatrixIndex({20, 21, 22, 23, 24}),
        hl::res::WriteMonoMatrixTagged(hl::res::BayerMatrix(4), 256),
        job.h == 2880 ? hl::res::WriteSmbV2(rates, large, 1, 2) : hl::res::WriteSmbV0(rates)};
    void* handle = nullptr;
    int32_t next = 0;
    int32_t rc = HalftoneNew(&ht, refs, nullptr, &next, &handle);
    for (size_t i = 0; rc == 0 && i < pull.size(); ++i) {
        rc = HalftoneSetResource(handle, pull[i].data(), pull[i].size(), &next);
    }
    if (rc != 0 || next != -1) {
        state.SkipWithError("mono set-up failed");
        HalftoneDelete(handle);
        return;
    }
    std::vector<uint8_t> line(kPixels);
    std::mt19937 rng(3);
    for (size_t i = 0; i < line.size(); ++i) {
        line[i] = static_cast<uint8_t>((i * 255 / kPixels + (rng() & 7)) & 0xFF);
    }
    std::vector<uint8_t> out(kPixels / 4);
    const uint8_t* src[1] = {line.data()};
    uint8_t* dst[1] = {out.data()};
    uint32_t line_no = 0;
    for (auto _ : state) {
        Halftone(handle, src, dst, static_cast<uint32_t>(out.size()), 0, kPixels, 0, 1, line_no++,
                 0, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    HalftoneDelete(handle);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPixels);
}
BENCHMARK(BM_MonoKernel)->DenseRange(0, 2);

} // namespace

// Colour kernel tops on an A4-wide band at 1440 dpi (11904 pixels, two rows) of a chart-like
// page: 128-pixel patches of a fixed palette (white, greys, primaries, mixes) with a gradient
// every fourth patch, through the engine's band entry on the kernel tests' hand-built engine.
// Arguments: top (0 ked4i6d_D_MODE1x1_COLOR_8, 1 ked4i6d_D_MODE2x1_COLOR_8), method (1 error
// diffusion on planes 4 to 6, 3 ordered dither only). Items are ink positions (pixels x rows x
// inks); bytes are RGB input bytes.
void colourKernelBands(benchmark::State& state, int32_t width) {
    const int32_t mode = state.range(0) == 0 ? hl::genB::D_MODE1x1 : hl::genB::D_MODE2x1;
    hl::genB::test::KernelEngine eng(width, 8, 2, mode, static_cast<int32_t>(state.range(1)));
    std::vector<uint8_t> rows[2];
    rows[0] = rows[1] = hl::bench::chartRow(width);
    hl::bench::runKernelBands(state, eng, rows, width, 3);
}
void BM_ColourKernel(benchmark::State& state) {
    colourKernelBands(state, 11904);
}
BENCHMARK(BM_ColourKernel)->Args({0, 1})->Args({0, 3})->Args({1, 1})->Args({1, 3});

// The same tops on an A4-wide band at 720 dpi (5952 pixels), the yardstick of the generation-A
// kernel below.
void BM_ColourKernel720(benchmark::State& state) {
    colourKernelBands(state, 5952);
}
BENCHMARK(BM_ColourKernel720)->Args({0, 1});

// Generation A's ked2i6d_D_MODE1x1_COLOR_10 (one bit per dot, ten planes) on an A4-wide band at
// 720 dpi (5952 pixels, two rows) of the same chart-like page, on the kernel tests' hand-filled
// state (planes 0, 4, 5 and 6 diffuse, the others dither). Argument: input (0 ten-ink direct
// input, input type 10, made from the page: cyan, magenta and yellow the complements of R, G and
// B less black, their least; light inks at half strength and two at a quarter; 1 the RGB page
// through the separation; 2 the same through the pre-twice separation). Items are ink positions
// (pixels x rows x inks); bytes are input bytes.
void colourKernelABands(benchmark::State& state, int32_t bits, int32_t width = 5952,
                        int32_t dot_mode = hl::genA::D_MODE1x1, int32_t inks = 10) {
    // Ink-direct input of ten inks (type 10) or of eight (type 9, the first eight bytes).
    const bool direct = state.range(0) == 0;
    hl::genA::test::KernelStateA k(width, inks, bits, direct ? (inks == 10 ? 10 : 9) : 0);
    k.st->dot_mode = dot_mode;
    k.st->inline_convert = state.range(0) == 2 ? 1 : 0;
    if (bits == 2) {
        // Three distinct cumulative rates: small, medium and big dots all in play.
        k.tables([](int32_t v) {
            return hl::genA::SMB_STRUCT_tag{std::min(4080, 16 * v), 10 * v, 4 * v};
        });
    }
    const std::vector<uint8_t> rgb = hl::bench::chartRow(width);
    const size_t bpp = direct ? size_t(inks) : 3;
    for (int32_t x = 0; x < width; ++x) {
        const int32_t c = 255 - rgb[size_t(x) * 3], m = 255 - rgb[size_t(x) * 3 + 1],
                      y = 255 - rgb[size_t(x) * 3 + 2];
        const int32_t kk = std::min({c, m, y});
        // Input byte order: planes 0, 4, 1, 5, 2, 3, 6, 7, 8, 9.
        const int32_t ink_bytes[10] = {c - kk, (c - kk) / 2, m - kk, (m - kk) / 2, y - kk, kk,
                                       kk / 2, kk / 4,       c / 4,  m / 4};
        for (int32_t l = 0; l < 2; ++l) {
            if (direct) {
                for (size_t i = 0; i < bpp; ++i) {
                    k.in[l][size_t(x) * bpp + i] = uint8_t(ink_bytes[i]);
                }
            } else {
                std::copy_n(&rgb[size_t(x) * 3], 3, &k.in[l][size_t(x) * 3]);
            }
        }
    }
    int32_t line = 0;
    for (auto _ : state) {
        if (k.band(line, 0, width) != 0) {
            state.SkipWithError("band refused");
            break;
        }
        line += 2;
        benchmark::DoNotOptimize(k.out[0].data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t{width} * 2 * inks);
    state.SetBytesProcessed(state.iterations() * int64_t{width} * 2 * int64_t(bpp));
}
void BM_ColourKernelA(benchmark::State& state) {
    colourKernelABands(state, 1);
}
BENCHMARK(BM_ColourKernelA)->DenseRange(0, 2);

// Generation A's ked4i6d_D_MODE1x1_COLOR_10 (two bits per dot, ten planes: big dots by the mask,
// medium and small dots by two diffusion passes) on the same band and input, with small, medium
// and big rates of 16, 10 and 4 times the level.
void BM_ColourKernelA2(benchmark::State& state) {
    colourKernelABands(state, 2);
}
BENCHMARK(BM_ColourKernelA2)->DenseRange(0, 2);

// Generation A's ked4i6d_D_MODE2x1_COLOR_10 (two bits per dot, ten planes, the multi-plane
// sub-cell diffusion of dot mode 2x1) on an A4-wide band at 1440 x 720 (11904 pixels, two rows,
// the band of BM_ColourKernel), with the rates and inputs of BM_ColourKernelA2.
void BM_ColourKernelA2x1(benchmark::State& state) {
    colourKernelABands(state, 2, 11904, hl::genA::D_MODE2x1);
}
BENCHMARK(BM_ColourKernelA2x1)->DenseRange(0, 2);

// The dot-mode 1x2 and 2x1 modules on the same band and page. Arguments: input (0 ink-direct,
// 1 the RGB page through the separation), module (0 ked4i6d_D_MODE1x2_COLOR_10, 1
// ked4i6d_D_MODE2x1_COLOR_4, RGB only, 2 ked2i6d_D_MODE2x1_COLOR_8, its direct input the first
// eight bytes of the ten-ink input as input type 9).
void BM_ColourKernelAModes(benchmark::State& state) {
    struct Module {
        int32_t bits, dot_mode, inks;
    };
    constexpr Module kModules[] = {{2, hl::genA::D_MODE1x2, 10},
                                   {2, hl::genA::D_MODE2x1, 4},
                                   {1, hl::genA::D_MODE2x1, 8}};
    const Module& m = kModules[state.range(1)];
    colourKernelABands(state, m.bits, 5952, m.dot_mode, m.inks);
}
BENCHMARK(BM_ColourKernelAModes)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 2})
    ->Args({1, 2});

// Generation A's ked4i6d_D_MODE4x1_COLOR_10 (two bits per dot, ten planes, the sub-cell
// diffusion of dot mode 4x1) on an A4-wide band at 1440 x 720 dpi (11904 pixels, two rows) of
// the same page and rates, the width of BM_ColourKernel: the ratio of its ink positions per
// second to those of BM_ColourKernel/0/1 (generation B's one-by-one error diffusion) comes from
// one run of both.
void BM_ColourKernelA4x1(benchmark::State& state) {
    colourKernelABands(state, 2, 11904, hl::genA::D_MODE4x1);
}
BENCHMARK(BM_ColourKernelA4x1)->DenseRange(0, 2);

// Monochrome-photo band drivers of two bits per dot on the same A4-wide 1440 dpi band of the
// chart-like page, read as gray, with dot-size tables rising with the level, through the
// engine's band call on the kernel tests' hand-built record. Arguments: dot mode (1 2x1, 2 4x1),
// method (1 error diffusion on planes 4 to 6, 3 ordered dither only). Items are ink positions
// (pixels x rows x inks).
template <typename Band>
void runOmvoKernel(benchmark::State& state, hl::genB::omvotest::OmvoKernelRecord& rec, Band band) {
    for (int32_t set = 0; set < 2; ++set) {
        rec.tables(set, [](int32_t i) {
            const int32_t level = 255 - i; // dark input, much ink
            return hl::genB::OMVO_SMB_STRUCT_tag{level * 16, level * 12, level * 6};
        });
    }
    rec.ht->ht_type = static_cast<int32_t>(state.range(1));
    rec.in[0] = rec.in[1] = hl::bench::chartRow(rec.width);
    uint32_t line = 0;
    for (auto _ : state) {
        if (band(line) != 0) {
            state.SkipWithError("band refused");
            break;
        }
        line += 2;
        benchmark::DoNotOptimize(rec.out[0].data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t{rec.width} * 2 * 8);
}

constexpr int32_t kOmvoWidth = 11904;

void BM_OmvoKernel(benchmark::State& state) {
    const auto mode = static_cast<hl::genB::OMVO_MODE_ENUM_tag>(state.range(0));
    hl::genB::omvotest::OmvoKernelRecord rec(kOmvoWidth, 2, mode);
    runOmvoKernel(state, rec, [&rec](uint32_t line) { return rec.band(line); });
}
BENCHMARK(BM_OmvoKernel)->Args({1, 1})->Args({1, 3})->Args({2, 1})->Args({2, 3});

// The generation-C band drivers on the same band and record, through the generation-C band
// call: the record is the engine-B part of a generation-C object whose MPS generator starts
// from its seed. Arguments as above.
void BM_OmvoKernelC(benchmark::State& state) {
    const auto mode = static_cast<hl::genB::OMVO_MODE_ENUM_tag>(state.range(0));
    hl::genB::omvotest::OmvoKernelRecord rec(kOmvoWidth, 2, mode);
    auto object = std::make_unique<hl::genC::OMVO_HT_STRUCT_tag>();
    hl::genC::omvo_init_rand(&object->rand);
    bool copied = false;
    runOmvoKernel(state, rec, [&](uint32_t line) {
        if (!copied) { // the record as runOmvoKernel has set it up
            object->b = *rec.ht;
            copied = true;
        }
        const uint8_t* src[4] = {rec.in[0].data(), rec.in[1].data(), nullptr, nullptr};
        uint8_t* dst[2] = {rec.out[0].data(), rec.out[1].data()};
        return hl::genC::OmvoHalftone(object.get(), src, dst, rec.stride, 0, uint32_t(rec.width),
                                      0, 2, line, 0, nullptr);
    });
}
BENCHMARK(BM_OmvoKernelC)->Args({1, 1})->Args({1, 3})->Args({2, 1})->Args({2, 3});

// The monochrome-photo input stage of the same band alone: RGB rows into gray cells (input 0) or
// direct rows of eight 16-bit inks into the ink rows (input 1), two pixels a cell, with the
// vector blocks (1) or cell by cell (0). Items are ink positions, as above.
void BM_OmvoInput(benchmark::State& state) {
    hl::genB::omvotest::OmvoKernelRecord rec(kOmvoWidth, 2, hl::genB::OMVO_D_MODE2x1);
    OMVO_HT_STRUCT_tag& h = *rec.ht;
    const bool direct = state.range(0) != 0;
    const bool blocks = state.range(1) != 0;
    std::vector<uint8_t> rows[2];
    // Direct input: 16 bytes a pixel, taken from as many chart bytes.
    rows[0] = hl::bench::chartRow(direct ? (16 * rec.width + 2) / 3 : rec.width);
    rows[1] = rows[0];
    std::reverse(rows[1].begin(), rows[1].end());
    const uint8_t* in[4] = {rows[0].data(), rows[1].data(), rows[0].data(), rows[1].data()};
    h.in_rows = in;
    h.in_lines = 2;
    h.px_count = uint32_t(rec.width);
    h.px_end = rec.width;
    h.input_kind = direct ? OMVO_INPUT_DIRECT : 0;
    for (auto _ : state) {
        const uint8_t* at[4] = {in[0], in[1], in[2], in[3]};
        const int32_t rc = direct ? (blocks ? omvo_input_ink_direct<true>(&h)
                                            : omvo_input_ink_direct<false>(&h))
                                  : (blocks ? omvo_rgb2cmyk<true>(&h, 0, 0, at)
                                            : omvo_rgb2cmyk<false>(&h, 0, 0, at));
        if (rc != 0) {
            state.SkipWithError("input refused");
            break;
        }
        benchmark::DoNotOptimize(h.ink_buf.plane[0]);
    }
    state.SetItemsProcessed(state.iterations() * int64_t{rec.width} * 2 * 8);
}
BENCHMARK(BM_OmvoInput)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1});

// The input conversion of one band, 8 inks at 2 bits per dot, with or without the 32-cell blocks.
template <bool Count, bool Blocks>
int32_t convertWith(kern::ConvertArgs& a, kern::DrawCounts* counts) {
    const uint32_t* mask = kern::edge_flag_mask.data();
    switch (a.h_conv_mode) {
    case -1:
        return kern::convertRun<8, 2, kern::Fetch::Pair, Count, Blocks>(a, mask, counts);
    case 0:
        return kern::convertRun<8, 2, kern::Fetch::OneToOne, Count, Blocks>(a, mask, counts);
    default:
        return kern::convertRun<8, 2, kern::Fetch::Replicate, Count, Blocks>(a, mask, counts);
    }
}

// The input conversion of one A4-wide band at 1440 dpi (11904 columns, two rows) of the chart-like
// page, alone: into the cells and edge words (count 0), or the count of the three error-diffused
// planes' drawing cells that the pipelined job's ordered step makes instead (count 1); 32 cells
// at a time (blocks 1, as the kernels run) or cell by cell (0). Arguments: horizontal conversion
// mode (-1 two pixels a column, 0 one, 1 one pixel for both columns of a cell, 3 one for two
// cells, 7 one for four), count, blocks. The selector row picks the first LUT in every other
// patch. Items are cells.
void BM_ConvertBand(benchmark::State& state) {
    constexpr int32_t kWidth = 11904;
    hl::genB::test::KernelEngine eng(kWidth, 8, 2, hl::genB::D_MODE1x1, 1);
    COLOR_HT_STRUCT_tag* st = eng.state.get();
    st->h_conv_mode = static_cast<int32_t>(state.range(0));
    st->band_end = kWidth;
    // The second row is the first moved by three pixels: edge cells where patches meet.
    std::vector<uint8_t> row0 = hl::bench::chartRow(2 * kWidth), row1(row0.size(), 255);
    std::copy(row0.begin(), row0.end() - 9, row1.begin() + 9);
    std::vector<uint8_t> sel(size_t(2) * kWidth + 8);
    for (size_t i = 0; i < sel.size(); ++i) {
        sel[i] = (i / 256) % 2 == 0 ? 0x55 : 0;
    }
    const bool count = state.range(1) != 0;
    const bool blocks = state.range(2) != 0;
    int64_t drawn = 0;
    for (auto _ : state) {
        kern::ConvertArgs a = kern::convertArgs(
            st, 0, 0, kern::InputRows{{row0.data(), row1.data()}, {sel.data(), sel.data()}},
            st->ink_cells, st->edge_flags);
        a.noise = RAND(&st->mt);
        kern::DrawCounts counts;
        counts.planes = 3;
        counts.ink[0] = 4;
        counts.ink[1] = 5;
        counts.ink[2] = 6;
        counts.total = kWidth / 2;
        const int32_t rc = count ? (blocks ? convertWith<true, true>(a, &counts)
                                           : convertWith<true, false>(a, &counts))
                                 : (blocks ? convertWith<false, true>(a, nullptr)
                                           : convertWith<false, false>(a, nullptr));
        if (rc != 0) {
            state.SkipWithError("band refused");
            break;
        }
        drawn += counts.count[0];
        benchmark::DoNotOptimize(st->ink_cells[0]);
        benchmark::DoNotOptimize(drawn);
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth / 2});
}
BENCHMARK(BM_ConvertBand)->ArgsProduct({{-1, 0, 1, 3, 7}, {0, 1}, {0, 1}});

// The ordered dither of the five dithered planes (0 to 3 and 7) of one A4-wide band at 1440 dpi
// (11904 columns, two rows) of the chart-like page, converted once beforehand (as
// BM_ConvertBand), with the edge cells where patches meet: eight cells at a time where the
// processor has the vectors (blocks 1, as the kernels run) or cell by cell (0). Arguments: bits
// per dot, blocks. Items are cells times planes.
template <int Bits, bool Blocks>
void ditherPlanes(const std::vector<kern::PlaneJob>& jobs) {
    for (const kern::PlaneJob& job : jobs) {
        kern::ink_halftone<Bits, Blocks>(job);
    }
}

void BM_DitherPlanes(benchmark::State& state) {
    constexpr int32_t kWidth = 11904;
    const int32_t bits = static_cast<int32_t>(state.range(0));
    hl::genB::test::KernelEngine eng(kWidth, 8, bits, hl::genB::D_MODE1x1, 3);
    COLOR_HT_STRUCT_tag* st = eng.state.get();
    st->band_end = kWidth;
    st->pixel_count = kWidth;
    std::vector<uint8_t> row0 = hl::bench::chartRow(kWidth), row1(row0.size(), 255);
    std::copy(row0.begin(), row0.end() - 9, row1.begin() + 9);
    std::vector<uint8_t> sel(size_t(kWidth) + 8, 0x55);
    kern::ConvertArgs a = kern::convertArgs(
        st, 0, 0, kern::InputRows{{row0.data(), row1.data()}, {sel.data(), sel.data()}},
        st->ink_cells, st->edge_flags);
    a.noise = RAND(&st->mt);
    if (kern::convertBand<8, 2>(a, kern::edge_flag_mask.data()) != 0) {
        state.SkipWithError("band refused");
        return;
    }
    kern::build_line_areas(st);
    AREA_STRUCT_tag areas[5];
    if (kern::set_real_ht_area(st, 0, areas) != 0) {
        state.SkipWithError("band refused");
        return;
    }
    auto out = eng.outRows(2);
    const size_t plane = size_t(eng.planeBytes());
    std::vector<kern::PlaneJob> jobs;
    for (const int32_t k : {0, 1, 2, 3, 7}) {
        jobs.push_back(
            kern::PlaneJob{st,
                           areas,
                           {0, 0},
                           st->smb[kern::smb_slot[k]],
                           1,
                           0,
                           64 * k - 4,
                           st->ink_cells[k],
                           st->edge_flags,
                           {out[0].data() + plane * size_t(k), out[1].data() + plane * size_t(k)}});
    }
    const bool blocks = state.range(1) != 0;
    for (auto _ : state) {
        if (bits == 1) {
            blocks ? ditherPlanes<1, true>(jobs) : ditherPlanes<1, false>(jobs);
        } else {
            blocks ? ditherPlanes<2, true>(jobs) : ditherPlanes<2, false>(jobs);
        }
        benchmark::DoNotOptimize(out[0].data());
        benchmark::DoNotOptimize(out[1].data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth / 2} * 5);
    state.SetBytesProcessed(state.iterations() * int64_t{kWidth / 2} * 5 * 4);
}
BENCHMARK(BM_DitherPlanes)->ArgsProduct({{1, 2}, {0, 1}});

// Generation A's two-bit modules on the same band width, every plane dithered, straight on the
// generation-A kernel tests' hand-built object: RGB input of the chart-like row, or ink-direct
// input of eight inks. Arguments: dot mode (0 1x1, 1 2x1), planes (8 or 10), input (0 RGB, 1
// ink-direct). Items are ink positions (pixels x rows x screened inks).
void BM_OmvoKernelA(benchmark::State& state) {
    const auto kernel =
        hl::genA::kOmvoKernelsA.two_bit[state.range(0)][state.range(1) == 10 ? 1 : 0];
    hl::genA::omvotest::OmvoKernelRecordA rec(kOmvoWidth);
    if (state.range(2) == 0) {
        rec.in[0] = rec.in[1] = hl::bench::chartRow(kOmvoWidth);
    } else {
        rec.directInput(kOmvoWidth, 8);
    }
    uint32_t line = 0;
    for (auto _ : state) {
        if (rec.band(kernel, 0, uint32_t(kOmvoWidth), 0, 2, line) != 0) {
            state.SkipWithError("band refused");
            break;
        }
        line += 2;
        benchmark::DoNotOptimize(rec.out[0].data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kOmvoWidth} * 2 * 8);
}
BENCHMARK(BM_OmvoKernelA)->ArgsProduct({{0, 1}, {8, 10}, {0, 1}});

// Generation A's two-bit error diffusion of dot modes 2x1 and 4x1 on bands of 8,000 and 20,000
// dots (two rows), on the generation-A kernel tests' hand-built object with dot-size tables
// rising with the darkness (the amounts within one dot): RGB input of the chart-like row, or
// ink-direct input of eight inks made from it (ink j of a pixel the complement of its channel
// j mod 3, widened to 16 bits, 257 per step). Arguments:
// dot mode (1 2x1, 2 4x1), width, input (0 RGB, 1 ink-direct), diffused planes (3: planes 4 to
// 6 as halftone type 1 sets them, the others dithered; 8: every plane). Items are ink positions
// (pixels x rows x inks), as in BM_ColourKernelWidth below, whose run gives the yardstick at the
// same widths.
void BM_OmvoDiffusionA(benchmark::State& state) {
    const auto kernel = hl::genA::kOmvoKernelsA.two_bit[state.range(0)][0];
    const auto width = static_cast<int32_t>(state.range(1));
    hl::genA::omvotest::OmvoKernelRecordA rec(width);
    hl::genA::OMVO_HT_STRUCT_tag& h = *rec.ht;
    const auto entry = [](int32_t level) {
        const int32_t dark = 255 - level;
        return hl::genB::OMVO_SMB_STRUCT_tag{dark * 16, dark * 12, dark * 6 - 600};
    };
    for (int32_t s = 0; s < hl::genA::kOmvoMaxPlanes; ++s) {
        for (int32_t l = 0; l < 256; ++l) {
            h.smb256[s][1][l] = entry(l);
        }
        for (int32_t l = 0; l < hl::genA::kOmvoDirectLevels; ++l) {
            h.smb65535[s][1][l] = entry(l >> 8);
        }
    }
    std::fill(std::begin(h.thresh), std::end(h.thresh), 2040);
    for (int32_t p = 0; p < 8; ++p) {
        const bool diffused = state.range(3) == 8 || (p >= 4 && p <= 6);
        h.algo[p] = diffused ? hl::genA::OMVO_HT_ALGO_ED : hl::genA::OMVO_HT_ALGO_DITHER;
    }
    const std::vector<uint8_t> rgb = hl::bench::chartRow(width);
    if (state.range(2) == 0) {
        rec.in[0] = rec.in[1] = rgb;
    } else {
        rec.directInput(width, 8);
        for (size_t x = 0; x < size_t(width); ++x) {
            for (size_t j = 0; j < 8; ++j) {
                const uint32_t v = uint32_t(255 - rgb[3 * x + j % 3]) * 257u;
                for (auto& l : rec.in) {
                    l[16 * x + 2 * j] = uint8_t(v);
                    l[16 * x + 2 * j + 1] = uint8_t(v >> 8);
                }
            }
        }
    }
    uint32_t line = 0;
    for (auto _ : state) {
        if (rec.band(kernel, 0, uint32_t(width), 0, 2, line) != 0) {
            state.SkipWithError("band refused");
            break;
        }
        line += 2;
        benchmark::DoNotOptimize(rec.out[0].data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t{width} * 2 * 8);
}
BENCHMARK(BM_OmvoDiffusionA)->ArgsProduct({{1, 2}, {8000, 20000}, {0, 1}, {3, 8}});

// Generation B's one-by-one error-diffusion colour kernel (BM_ColourKernel/0/1) on bands of the
// widths of BM_OmvoDiffusionA.
void BM_ColourKernelWidth(benchmark::State& state) {
    colourKernelBands(state, static_cast<int32_t>(state.range(2)));
}
BENCHMARK(BM_ColourKernelWidth)->Args({0, 1, 8000})->Args({0, 1, 20000});

// Generation E's monochrome-photo band (two bits per dot, eight planes, output type 9, error
// diffusion on planes 4, 5 and 6, the others dithered) on the band of BM_ColourKernel: 11904
// pixels of two rows of the same chart-like page, gray by the input stage. Argument: dot mode
// (0 1x1, 1 2x1). A hand-built job: ink c of gray level r at (255 - r) (c + 1) x 32, one
// dot-size table of rates 4s, 2s and 2s at step s, identity correction, a 16 x 16 matrix. Its
// ink positions per second over those of BM_ColourKernel/0/1 come from one run of both.
void BM_MonoDiffusionE(benchmark::State& state) {
    namespace ge = hl::genE;
    constexpr int32_t kWidth = 11904, kPlanes = 8;
    hl::pd::Ht2MemchkCL handles;
    int32_t error = 0;
    ge::MemManageBlock* memory = ge::QZVCreateMemMgr(&error);
    auto lut = std::make_unique<ge::OmvoLutInfo>();
    lut->columns = kPlanes;
    lut->rows = 256;
    for (int32_t r = 0; r < 256; ++r) {
        for (int32_t c = 0; c < kPlanes; ++c) {
            lut->lut[r * kPlanes + c] = uint32_t((255 - r) * (c + 1) * 32);
        }
    }
    std::vector<std::array<uint32_t, 6>> rates(511);
    for (uint32_t s = 0; s < 511; ++s) {
        rates[s] = {4 * s, 2 * s, 2 * s};
    }
    auto smb = std::make_unique<ge::SmbTotalInfo>();
    smb->tables[0] = {4080, 3, reinterpret_cast<ge::SmbRates*>(rates.data()), {}};
    smb->colour_count = kPlanes;
    for (int32_t j = 0; j < kPlanes; ++j) {
        for (int32_t k = 0; k < 256; ++k) {
            smb->colours[j].index[k] = k * 256;
        }
    }
    std::vector<uint32_t> matrix(16 * 16 + 2);
    for (uint32_t i = 0; i < 16 * 16; ++i) {
        matrix[i] = (i * 2654435761u >> 20) % 4080;
    }
    matrix[256] = matrix[0];
    matrix[257] = matrix[1];
    auto dither = std::make_unique<ge::DITHER_MATRIX_TOTAL_INFO_STRUCT_TAG>();
    dither->matrices[0] = {matrix.data(), 16, 16, 0, 2, nullptr, 0, 0, 0, 0};
    const bool two_by_one = state.range(0) == 1;
    const ge::BrsParam brs{};
    const ge::OmvoDoHtParams params{
        lut.get(), smb.get(), dither.get(), kPlanes, 9, 1, 0, 2, kWidth,
        two_by_one ? ge::OmvoEdParam::TwoBit2x1 : ge::OmvoEdParam::TwoBit1x1, &brs};
    ge::OmvoHtStruct* o = ge::QZVOmvoHtInit(params, 0, memory, &error);
    if (o == nullptr) {
        state.SkipWithError("set-up failed");
        ge::QZVDeleteMemMgr(memory);
        return;
    }
    const std::vector<uint8_t> row = hl::bench::chartRow(kWidth);
    const uint8_t* in[2] = {row.data(), row.data()};
    const uint32_t stride = kWidth / 4;
    std::vector<uint8_t> out0(size_t(stride) * kPlanes), out1(out0.size());
    uint8_t* out[2] = {out0.data(), out1.data()};
    uint32_t line = 0;
    for (auto _ : state) {
        if (ge::QZVOmvoHalftone(o, in, out, stride, 0, kWidth, 0, 2, line) != ge::kQzvOk) {
            state.SkipWithError("band refused");
            break;
        }
        line += 2;
        benchmark::DoNotOptimize(out0.data());
    }
    ge::QZVDeleteMemMgr(memory);
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * 2 * kPlanes);
    state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * 2 * 3);
}
BENCHMARK(BM_MonoDiffusionE)->DenseRange(0, 1);
