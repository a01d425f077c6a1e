// The raster command generator's page case, shared by its own benchmark (bench/RcgBench.cpp) and
// the whole-job benchmark (bench/JobBench.cpp), which runs it beside the jobs so that one run
// gives the generator's page against a model's job for the same page: a whole A4 page at 1440 x
// 720 of eight halftoned 2-bit planes through the IRAC interface (stored, scheduled, masked, coded
// and sent), in rasters and input bytes per second.
#pragma once

#include "mwgen/RcgWeaves.h"
#include "rcg/Irac.h"
#include "rcg/MrfCallbacks.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace hl::bench {

constexpr int32_t kWidthDots = 11906; // 8.27 inch at 1440 dpi
constexpr int32_t kRasters = 8417;    // 11.69 inch at 720 dpi
constexpr int16_t kPlanes = 8;
constexpr int32_t kPlaneBytes = (kWidthDots + 3) / 4;

// A halftoned plane row: blank margins, then runs of one dot size between stretches of mixed
// dots, different per plane and raster.
inline std::vector<uint8_t> HalftonedRow(int32_t y) {
    std::vector<uint8_t> row(static_cast<size_t>(kPlanes) * kPlaneBytes, 0);
    uint32_t s = 0x9E3779B9u * static_cast<uint32_t>(y + 1);
    auto next = [&s](uint32_t below) {
        s = s * 1664525u + 1013904223u;
        return (s >> 16) % below;
    };
    for (int32_t p = 0; p < kPlanes; ++p) {
        uint8_t* plane = row.data() + static_cast<size_t>(p) * kPlaneBytes;
        for (int32_t i = 120; i < kPlaneBytes - 120;) {
            const uint8_t value = static_cast<uint8_t>(0x55 * next(4));
            for (uint32_t k = 3 + next(30); k > 0 && i < kPlaneBytes - 120; --k) {
                plane[i++] = value;
            }
            for (uint32_t k = 1 + next(20); k > 0 && i < kPlaneBytes - 120; --k) {
                plane[i++] = static_cast<uint8_t>(next(256));
            }
        }
    }
    return row;
}

struct RcgBenchHost {
    std::map<uint32_t, std::vector<uint8_t>> resources;
    size_t sent = 0;
    hl::rcg::IRACS_CALLBACK cb{};
    RcgBenchHost() {
        for (auto& [number, bytes] : hl::res::RcgWeaveResources()) {
            resources[number] = bytes;
        }
        // The single-row weave at 1440 dpi across (the interleave is authored at 1440).
        hl::res::RcgPrintMode p = hl::res::RcgWeavePrintMode(hl::res::RcgWeave::SingleRow);
        p.h_resolution = 1440;
        p.jt_mask_resolution = 1440;
        p.esc_h_resolution = 1440;
        resources[hl::res::RcgPrintModeNumber(hl::res::RcgWeave::SingleRow)] = hl::res::WriteRcgPrintMode(p);
        cb.malloc = std::malloc;
        cb.realloc = std::realloc;
        cb.free = std::free;
        cb.memcpy = std::memcpy;
        cb.memmove = std::memmove;
        cb.memset = std::memset;
        cb.memsearch = hl::rcg::MRF_memsearch;
        cb.memrsearch = hl::rcg::MRF_memrsearch;
        cb.SendData = [](void* ctx, const uint8_t*, int32_t n, int32_t) -> int32_t {
            static_cast<RcgBenchHost*>(ctx)->sent += static_cast<size_t>(n);
            return 1;
        };
        cb.send_context = this;
        cb.GetResource = [](void* ctx, uint32_t number, size_t* len) -> const uint8_t* {
            auto& r = static_cast<RcgBenchHost*>(ctx)->resources;
            auto it = r.find(number);
            if (it == r.end()) {
                return nullptr;
            }
            *len = it->second.size();
            return it->second.data();
        };
        cb.resource_context = this;
        cb.FreeResource = [](void*, const uint8_t*) {};
    }
};

// The page, the weave given by the first argument (see below).
inline void RcgPageA4(benchmark::State& state) {
    using namespace hl::rcg;
    // 64 distinct rows, reused down the page.
    std::vector<std::vector<uint8_t>> rows;
    for (int32_t y = 0; y < 64; ++y) {
        rows.push_back(HalftonedRow(y));
    }
    RcgBenchHost host;
    const int8_t ids[8] = {1, 2, 3, 0, 4, 5, 7, 11};
    // Arg: the weave, 1 single row (the coding decided from predicted sizes), 2 the 2-pass
    // interleave (masks at 720 dpi: every raster masked and coded twice at half its width, coded
    // without a prediction).
    IRACS_MODE mode{static_cast<int32_t>(state.range(0)), 0};
    IRACS_IMAGE image{kPlaneBytes, kRasters, kPlanes};
    IRACS_OPTION option{0, ids, 0};
    IRACS_VALUE value{};
    for (auto _ : state) {
        IRAC_JOB* job = nullptr;
        if (IRAC_StartJob(&job, &mode, &image, &option, &value, &host.cb) != RcgCode::Ok ||
            IRAC_StartPage(job, 0, hl::res::kRcgPageColours) != RcgCode::Ok) {
            state.SkipWithError("the job did not start");
            break;
        }
        for (int32_t y = 0; y < kRasters; y += 2) {
            const uint8_t* band[2] = {rows[y % 64].data(), rows[(y + 1) % 64].data()};
            IRACS_DRAWDATA d{band, kPlaneBytes, static_cast<int16_t>(y + 1 < kRasters ? 2 : 1), y};
            IRAC_DrawData(job, &d);
        }
        IRAC_EndPage(job);
        IRAC_EndJob(job);
    }
    state.counters["rasters_per_s"] = benchmark::Counter(static_cast<double>(kRasters) * state.iterations(),
                                                         benchmark::Counter::kIsRate);
    state.counters["sent_MB"] = static_cast<double>(host.sent) / state.iterations() / 1e6;
    state.SetBytesProcessed(int64_t(state.iterations()) * kRasters * kPlanes * kPlaneBytes);
}

} // namespace hl::bench
