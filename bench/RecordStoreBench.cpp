// The record store's launch scan and the naming of a new record file over a
// serial folder of 1,000 and 10,000 records.
#include "foundation/SafeFiles.h"
#include "records/ClbCodec.h"
#include "records/ClbFileModel.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

namespace fs = std::filesystem;

// A data root under the temporary folder with `count` printed records of one
// printer; made once per size and kept for the run.
// The folders made, removed when the run ends.
struct MadeRoots {
    std::map<int64_t, fs::path> roots;
    ~MadeRoots() {
        for (const auto& [count, root] : roots) {
            std::error_code ec;
            fs::remove_all(root, ec);
        }
    }
};

fs::path DataRootWith(int64_t count) {
    static MadeRoots madeRoots;
    auto& made = madeRoots.roots;
    if (auto it = made.find(count); it != made.end()) {
        return it->second;
    }
    char templ[] = "/tmp/hl-store-bench-XXXXXX";
    if (mkdtemp(templ) == nullptr) {
        return {};
    }
    const fs::path root = templ;
    const fs::path folder = root / "MIRAL HueLedger" / "Data" / "QM04" / "SN0001";
    fs::create_directories(folder);
    hl::Value record = hl::Value::dictionary();
    record["d2_00a2"] = "QM04";
    record["d2_00c4"] = "SN0001";
    record["d2_00d6"] = "FakeMeter";
    record["d2_0130"] = 40120;
    const auto bytes = hl::ClbCodec::xmlToClbBin(record);
    char name[16];
    for (int64_t n = 0; n < count; ++n) {
        std::snprintf(name, sizeof name, "dat%05d.clb", static_cast<int>(n));
        (void)hl::WriteFileAtomically(folder / name, bytes);
    }
    made[count] = root;
    return root;
}

void BM_LaunchScan(benchmark::State& state) {
    const fs::path root = DataRootWith(state.range(0));
    setenv("HUELEDGER_ROOT", root.c_str(), 1);
    hl::ClbFileModel store;
    for (auto _ : state) {
        store.reset();
        benchmark::DoNotOptimize(store.readClbFile(30));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LaunchScan)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_NewRecordName(benchmark::State& state) {
    const fs::path root = DataRootWith(state.range(0));
    setenv("HUELEDGER_ROOT", root.c_str(), 1);
    hl::ClbFileModel store;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.makeNewFilePathString("QM04", "SN0001"));
    }
}
BENCHMARK(BM_NewRecordName)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
