// What an engine's split form (EngineInterface::HalftoneSplit) keeps with a band's planes
// (engine-b/halftone/BandPlanes.h): work of the engine's own kind, made once and kept from band
// to band, which the band's planes read on the workers, and the planes it leaves to run.
#pragma once

#include "engine-b/halftone/BandPlanes.h"
#include "engine-b/kernels/BandJobs.h"

#include <cstdint>
#include <memory>

namespace hl::road {

// The band's work of kind `Work` (a genB::kern::BandWork), made when the band holds none or work
// of another kind, else the one the band's earlier step left (buffers and all).
template <class Work>
Work& SplitWorkOf(genB::kern::BandJobs& jobs) {
    auto* work = dynamic_cast<Work*>(jobs.work.get());
    if (work == nullptr) {
        jobs.work = std::make_unique<Work>();
        work = static_cast<Work*>(jobs.work.get());
    }
    return *work;
}

// A plane of a band's own work: job `plane` of `jobs.work`; no error rows (the wave is null).
using SplitPlaneRun = void (*)(const genB::kern::BandJobs& jobs, int32_t plane,
                               genB::kern::EdWave* wave);

// Leaves `count` planes of the band's own work to `run` on the workers: no conversion (the
// ordered step did it) and no plane that carries error rows.
inline void LeaveSplitPlanes(genB::kern::BandJobs& jobs, int32_t count, SplitPlaneRun run) {
    jobs.count = count;
    jobs.error_jobs = 0;
    jobs.convert = nullptr;
    jobs.run = run;
}

} // namespace hl::road
