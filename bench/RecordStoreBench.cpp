// The record store's launch scan and the naming of a new record file after
// it, over a serial folder of 1,000 and 10,000 records.
//
// The scan runs against what a launch has: the sample settings, the printer
// engine listing a printer of the records' model with their serial, and the
// instrument the records name, loaded (the tests' fakes). Every record written
// is one the scan keeps in the printer's list; a run where the scan drops any
// reports an error instead of a time.
#include "HostsTestSupport.h"
#include "RecordStoreSetUp.h"
#include "records/ClbCodec.h"
#include "records/ClbFileModel.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace hl::test;

// The settings copy, fake engine and instrument of the run, set up once.
// Returns what failed, empty when all is set.
const std::string& LaunchSetUp() {
    struct SetUp {
        std::string failure;
        SetUp() {
            failure = SetUpHostsSettings();
            if (failure.empty()) {
                failure = SetUpRecordStoreHosts();
            }
        }
        ~SetUp() { RemoveHostsSettings(); }
    };
    static const SetUp setUp;
    return setUp.failure;
}

// The records the scan keeps in the printer's list.
int64_t KeptRecords(hl::ClbFileModel& store, int32_t dryTime) {
    store.reset();
    if (!store.readClbFile(dryTime)) {
        return 0;
    }
    return store.getClbListCount(store.getPrinterKeyFromName(kPrinter));
}

// A data root under the temporary folder with `count` printed records of the
// printer, made once per size and kept for the run. Sets `failure` when the
// root cannot be made or the scan does not keep every record.
fs::path DataRootWith(int64_t count, std::string& failure) {
    static std::map<int64_t, std::unique_ptr<ScratchDir>> made;
    failure = LaunchSetUp();
    if (!failure.empty()) {
        return {};
    }
    if (auto it = made.find(count); it != made.end()) {
        return it->second->path();
    }
    try {
        auto root = std::make_unique<ScratchDir>("hl-store-bench");
        const fs::path folder = root->path() / "MIRAL HueLedger" / "Data" / kModel / kSerial;
        fs::create_directories(folder);
        const Bytes bytes = PrintedBytes(hl::clb::kStatusPrinted, 0);
        char name[16];
        for (int64_t n = 0; n < count; ++n) {
            std::snprintf(name, sizeof name, "dat%05d.clb", static_cast<int>(n));
            WriteFileBytes(folder / name, bytes);
        }
        setenv("HUELEDGER_ROOT", root->path().c_str(), 1);
        hl::ClbFileModel store;
        const int64_t kept = KeptRecords(store, 30);
        if (kept != count) {
            failure = "the scan keeps " + std::to_string(kept) + " of " + std::to_string(count) +
                      " records";
            return {};
        }
        return made.emplace(count, std::move(root)).first->second->path();
    } catch (const std::exception& e) {
        failure = std::string("cannot write the records: ") + e.what();
        return {};
    }
}

// Points the run at a data root of state.range(0) records; false (the run
// reports the error) when there is none.
bool UseDataRoot(benchmark::State& state) {
    std::string failure;
    const fs::path root = DataRootWith(state.range(0), failure);
    if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
        return false;
    }
    setenv("HUELEDGER_ROOT", root.c_str(), 1);
    return true;
}

// Reports the records of the last scan's list, or an error when it dropped any.
void ReportKept(benchmark::State& state, const hl::ClbFileModel& store) {
    const int64_t kept = store.getClbListCount(store.getPrinterKeyFromName(kPrinter));
    if (kept != state.range(0)) {
        state.SkipWithError("the scan dropped records");
        return;
    }
    state.counters["kept"] = static_cast<double>(kept);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LaunchScan(benchmark::State& state) {
    if (!UseDataRoot(state)) {
        return;
    }
    hl::ClbFileModel store;
    for (auto _ : state) {
        store.reset();
        benchmark::DoNotOptimize(store.readClbFile(30));
    }
    ReportKept(state, store);
}
BENCHMARK(BM_LaunchScan)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The scan as a launch runs it: into a store that has held nothing. Making
// the store and freeing the previous one's entries are not timed (a launch
// frees nothing); BM_LaunchScan times the scan with the freeing of the
// previous scan's entries. The allocator gives back what the freed store
// held before the scan starts, so that merging those free blocks does not
// fall inside the scan's first large allocation either.
void BM_LaunchScanIntoNewStore(benchmark::State& state) {
    if (!UseDataRoot(state)) {
        return;
    }
    auto store = std::make_unique<hl::ClbFileModel>();
    for (auto _ : state) {
        state.PauseTiming();
        store.reset();
        store = std::make_unique<hl::ClbFileModel>();
        malloc_trim(0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(store->readClbFile(30));
    }
    ReportKept(state, *store);
    // The heap the scanned store holds, per record.
    auto inUse = [] {
        const struct mallinfo2 m = mallinfo2();
        return m.uordblks + m.hblkhd;
    };
    const size_t holding = inUse();
    store.reset();
    const size_t held = holding - std::min(holding, inUse());
    state.counters["heap_per_record"] =
        static_cast<double>(held) / static_cast<double>(state.range(0));
}
BENCHMARK(BM_LaunchScanIntoNewStore)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_NewRecordName(benchmark::State& state) {
    if (!UseDataRoot(state)) {
        return;
    }
    // As in the application: the launch scan has run, and the names it found
    // in use are the store's.
    hl::ClbFileModel store;
    if (!store.readClbFile(30)) {
        state.SkipWithError("the scan found no records");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.makeNewFilePathString(kModel, kSerial));
    }
}
BENCHMARK(BM_NewRecordName)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
