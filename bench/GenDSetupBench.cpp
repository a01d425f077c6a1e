// The once-per-job set-up of generation D's colour halftone object over QM15HT's authored pack
// (media 142, 1440 x 720, eight inks, two bits per dot): the LUT re-sampled onto the 32-level
// grid and packed into the kernels' node words, the level tables, the dot-size information and
// the UBEC pattern tables of every block, then the calibration curves. The colour management it
// reads is made outside the timed part. In the same program as BM_UbecKernel8 (UbecBench.cpp).
#include "common/MemoryManager.h"
#include "gen-d/colour/ColourManagement.h"
#include "gen-d/engine/ColourHalftone.h"
#include "gen-d/engine/ImagingEngine.h"
#include "htgen/QM15ColourSet.h"

#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace hl::genD;
using Resources = std::map<int32_t, std::vector<uint8_t>>;

Resources qm15Pack() {
    Resources set;
    for (const hl::res::PackFile& f : hl::res::QM15ColourFiles(false)) {
        set[std::stoi(f.path.stem().string().substr(3))] = f.bytes;
    }
    set[hl::res::kQM15UbecMask] = hl::res::QM15UbecMaskResource();
    set[hl::res::kQM15UbecExtra] = hl::res::QM15UbecExtraResource();
    set[hl::res::kQM15UbecOffsets] = hl::res::QM15UbecOffsetResource();
    return set;
}

template <typename Set>
int32_t pull(const Resources& set, int32_t next, Set setResource) {
    while (next != -1) {
        const auto it = set.find(next);
        if (it == set.end()) {
            return -1;
        }
        if (const int32_t rc = setResource(it->second.data(), it->second.size(), &next); rc != 0) {
            return rc;
        }
    }
    return 0;
}

void BM_GenDHalftoneSetup(benchmark::State& state) {
    const Resources set = qm15Pack();
    HT_INFO ht{};
    ht.word[hl::pd::kHtMethod] = hl::res::kQM15Method;
    ht.word[hl::pd::kHtInputType] = 1;
    ht.word[hl::pd::kHtOutputType] = hl::res::kQM15OutputType;
    ht.word[hl::pd::kHtHRes] = 1440;
    ht.word[hl::pd::kHtVRes] = 720;
    ht.word[hl::pd::kHtBitsPerDot] = hl::res::kQM15BitsPerDot;
    ht.word[hl::pd::kHtMaxWidth] = 11904;
    CMM_INFO cmm{};
    cmm.word[hl::pd::kCmmMediaType] = 142;
    for (auto _ : state) {
        state.PauseTiming();
        const hl::pd::Ht2MemchkCL reset; // the manager hands out a bounded number of handles
        CM_STRUCT* cm = nullptr;
        int32_t next = 0;
        int32_t rc = hl::genD::OrgCmNew(&cmm, &ht, nullptr, &next, &cm);
        rc = rc != 0 ? rc : pull(set, next, [&](const uint8_t* d, size_t n, int32_t* nx) {
            return hl::genD::OrgCmSetResource(cm, d, n, nx);
        });
        state.ResumeTiming();
        LUT_STRUCT* luts[2] = {hl::genD::OrgCmGetLut(cm), nullptr};
        HT_STRUCT_tag* obj = nullptr;
        rc = rc != 0 ? rc : color_halftone_new(&ht, luts, &next, &obj);
        rc = rc != 0 ? rc : pull(set, next, [&](const uint8_t* d, size_t n, int32_t* nx) {
            return color_halftone_set_resouce(obj, d, n, nx);
        });
        rc = rc != 0 ? rc : set_gmd_params_to_ht_handle(obj, nullptr, nullptr);
        benchmark::DoNotOptimize(obj);
        state.PauseTiming();
        Refine_HalftoneDelete(obj);
        hl::genD::OrgCmDelete(cm);
        state.ResumeTiming();
        if (rc != 0) {
            state.SkipWithError("set-up refused");
            break;
        }
    }
}
BENCHMARK(BM_GenDHalftoneSetup)->Unit(benchmark::kMillisecond);

} // namespace
