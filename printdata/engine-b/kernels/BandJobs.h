// The work of one colour band after its ordered step: the band's areas and one job per ink
// plane. The colour tops build it and run its planes at once; a split band (BandPlanes.h) keeps
// it, with cells and edge words of its own, a generator per error-diffused plane and its
// conversion still to run, so that the conversion and the planes can run later on other threads.
#pragma once

#include "engine-b/kernels/EdWave.h"
#include "engine-b/kernels/KernelParts.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace hl::genB::kern {

// Generation B's error-diffused planes of a band at most (three of eight inks, two of four), each
// with a copy of the state's generator.
inline constexpr int32_t kMaxErrorPlanes = 3;
// Jobs of a band at most that carry error rows band to band, over the generations that split
// their bands (generation A's ten planes may all diffuse).
inline constexpr int32_t kMaxChainedJobs = 10;

// An engine's own work for a split band, kept with it and read by its `run` (engines whose
// jobs do not fit `jobs`).
struct BandWork {
    virtual ~BandWork() = default;
};

struct BandJobs {
    AREA_STRUCT_tag areas[5]{};
    PlaneJob jobs[8]{};
    int32_t ink[8]{};       // the ink plane of each job
    int32_t count = 0;      // jobs (0: the ordered step did the whole band)
    int32_t error_jobs = 0; // the first jobs (up to all eight) carry error rows band to band
    // Each job first clears its ink's error rows from `clear_from` to the line's end (the
    // periodic clear of a row-by-row run).
    bool clear_right = false;
    int32_t clear_from = 0;
    // Runs a job; an error-diffused one walks behind the band above with a `wave` (EdWave.h).
    void (*run)(const BandJobs& band, int32_t job, EdWave* wave) = nullptr;
    // Whether `run` keeps to the wave it is given, so that a job that carries error rows may run
    // while the same job of the band above still runs; else it must run after that one ended.
    bool waves = false;

    // Split bands only: the band's cells and edge words (the ordered step converts into these
    // instead of the state's buffers) and the generator of each error-diffused job.
    std::unique_ptr<uint32_t[]> cells; // 8 lines of `cell_words` (null: none)
    std::vector<uint32_t> edges;
    size_t cell_words = 0;
    // Cells kept as bytes (a line of `cell_words` bytes per cell line): a quarter of the memory
    // for the ordered step to fill and for the planes' threads to fetch from its core. RGB input
    // keeps each cell's level, but an edge cell, which has four, keeps its word in `cells` (which
    // the jobs point to; only the edge cells' words are written): its planes read the bytes as
    // they are (PlaneJob::level_bytes). Direct ink input keeps the byte each cell repeats (where
    // every cell does so; the jobs' cells null), which each plane widens into words on its own
    // thread as it runs (runPlane). The words of RGB input's other cells are never read and are
    // left unset, so that their memory is never touched: they were two thirds of a band's.
    std::vector<uint8_t> cell_bytes;
    bool byte_cells = false;
    bool edge_cell_words = false;
    MT_STRUCT_tag generators[kMaxErrorPlanes]{};
    // A split band of RGB input leaves its conversion (into `cells` and `edges`) to run before its
    // planes, with these arguments, whose input rows must stay until then; its ordered step counted
    // the cells each error-diffused job draws for instead. Null: the ordered step converted.
    void (*convert)(BandJobs& band) = nullptr;
    // Whether the ordered step converts the band itself all the same (then it counts no draws,
    // and the planes need no conversion first); kept from band to band.
    bool convert_here = false;
    ConvertArgs convert_args;
    int64_t draws[kMaxErrorPlanes]{};
    // How far each job that carries error rows has walked, for the same plane of the band below.
    WaveProgress walked[kMaxChainedJobs]{};
    // The engine's own work of the band (null: the jobs are `jobs`).
    std::unique_ptr<BandWork> work;
};

} // namespace hl::genB::kern
