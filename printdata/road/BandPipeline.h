// The band pipeline every print-data engine link runs its page on, and the thread knobs of the
// halftone loops.
#pragma once

#include "engine-b/halftone/BandPlanes.h"
#include "foundation/WorkerPool.h"

#include <cstddef>
#include <cstdint>
#include <exception>

namespace hl::road {

// The halftone loops run their stages (read, the bands' ordered step, the ink planes, output)
// on threads of their own unless the environment variable named here is "0"; a number of 2 or
// more caps the threads, else the threads that help the loop (6), within the processors the
// job may run on, are the cap. The job is the same either way.
inline constexpr const char* kHalftonePipelineVariable = "HL_HALFTONE_PIPELINE";

// The thread knobs of one job, read once as the job sets up (ReadHalftoneThreads) and handed
// down to its loops.
struct HalftoneThreads {
    // Whether the stages run on threads of their own.
    bool pipelined = false;
    // Worker threads for the bands' conversions and ink planes: the cap less one core for the
    // three stages' own threads (together they keep about one busy) and the output's helpers,
    // 1 to 13.
    int32_t planeThreads = 1;
    // Threads the engine's set-up may use for its table work before the loop starts: up to 4
    // within the cap when the loop runs on threads, else 1.
    int32_t setUpThreads = 1;
    // Threads that may help the output prepare each microweave pass's colour bands (the output
    // takes them above 720 dpi vertically): a fifth of the cap, at most 3, so that the planes,
    // which set the pace, keep their cores; none when the loop runs in line.
    int32_t outputHelpers = 0;
    // Stages that code and write the job file's rasters behind the output (road/WriteBehind.h),
    // for a writer that leaves its rasters' coding to them: half the cap, at most 3, so that the
    // coding, the dearest part of such an output, does not set the page's pace; 1 when the loop
    // runs in line (the writer then codes and writes in line).
    int32_t writeStages = 1;
};
// The knobs from the variable and the processors the job may run on, each read once.
HalftoneThreads ReadHalftoneThreads();
// One knob each, read afresh (ReadHalftoneThreads' fields).
bool HalftonePipelineEnabled();
int32_t HalftonePlaneThreads();
int32_t HalftoneSetUpThreads();
int32_t HalftoneOutputHelpers();

// Where a pipelined page spent its time, in seconds: each stage's CPU time (the ordered step's
// with the reading of the source lines, the workers' conversions and planes summed over them)
// and the waits of the ordered step (for a free band) and of the output (for a band's planes).
struct HalftoneStageTimes {
    double wall = 0;
    double ordered = 0, planes = 0, output = 0;
    double orderedWaitsForBands = 0, outputWaitsForPlanes = 0;
    int32_t planeThreads = 0;
};

// --- The band pipeline ----------------------------------------------------------------------
//
// A page's bands go through three stages: the ordered step on the calling thread (reading a
// band's input and its ordered step, which takes every random number of the band in the
// engine's one sequence and so fixes the page order), the bands' conversions and ink planes on
// plane workers (road/PlaneWorkers.h: each error-diffused plane's bands in page order, one after
// another or two at once in a wave, the others in any order), and the output on a stage of its
// own, which takes the bands in page order once their planes have run. Bands go to the workers
// and the output in groups (a slot), so one hand-over serves several bands; enough slots are in
// flight for the ordered step to run ahead of the planes' uneven pace. Waits sleep. The page is
// the in-line loop's byte for byte: each band's lines are written by its own step and planes.

// The shape of one run.
struct BandPipelineShape {
    size_t slots = 8;         // groups of bands in flight
    int32_t bandsPerSlot = 8; // bands handed over together
    int32_t linesPerBand = 2; // output lines the ordered step of one band may fill
    size_t lineBytes = 0;     // bytes of one output line
    int32_t planeThreads = 1; // plane workers (PlaneWorkers' own limits apply)
};

// A slot as the output and the slot's last plane see it: its lines, one after another.
struct BandSlot {
    size_t index = 0;      // which slot, 0 to slots - 1 (for state a user keeps per slot)
    uint8_t* lines = nullptr;
    int32_t count = 0;     // lines that go out
    int32_t written = 0;   // lines the bands' steps and planes may have written (count or more)
    int64_t firstLine = 0; // the page line of the first
};

// The ordered step's side, called on the calling thread, band after band in page order.
class BandSource {
public:
    virtual ~BandSource() = default;
    // What reading the next band gave: the output lines it makes (1 to linesPerBand); none at the
    // end of the page; or a failure with its code (and, when reading threw, what it threw).
    struct Read {
        int32_t outputs = 0;
        bool failed = false;
        int32_t code = 0;
        std::exception_ptr thrown;
    };
    virtual Read readBand() = 0;
    // The ordered step of the band just read into its output lines (`linesPerBand` lines of
    // `lineBytes`, one after another), leaving its conversion and planes in `planes`: the
    // engine's code. kStatusWaitForPlanes, having changed nothing, when the band changes what
    // earlier bands' planes read: it is called again, with `idle` true, once none runs.
    virtual int32_t stepBand(uint8_t* lines, bool idle, genB::HtBandPlanes& planes) = 0;
};

// The output's side.
class BandSink {
public:
    virtual ~BandSink() = default;
    // Once a slot's planes have run, on the worker that ran the last one, before the output
    // takes the slot (not for a slot without planes). Must not throw.
    virtual void planesDone(const BandSlot& slot) { (void)slot; }
    // What writing a slot gave: every line out, or the index of the line that failed with the
    // sink's code (and what writing threw, when it threw).
    struct Written {
        int32_t failedAt = -1;
        int32_t code = 0;
        std::exception_ptr thrown;
    };
    // The slot's lines, in page order, on the output's stage. The slot's buffer is written
    // again for a later slot once this returns: a sink that needs its lines cleared for the
    // next bands clears them (the first `written`).
    virtual Written writeSlot(const BandSlot& slot) = 0;
};

// Where a run stopped before the end of the page: the earliest failure in page order, which is
// the one the in-line loop meets first. A failed read ends the page once the bands before it
// are out; a failed step or output ends it at once.
enum class BandStop { None, Read, Step, Output };
struct BandRunEnd {
    BandStop stop = BandStop::None;
    int64_t line = 0;   // the page line it failed at (a read or step: the band's first line)
    int32_t code = 0;   // the source's, the engine's or the sink's code
    std::exception_ptr thrown; // what that stage threw, if it threw
};

// Runs the page on `pool`: the ordered step here, the plane workers and the output on the
// pool's threads. The end of the run; a stage's exception comes back in it, never thrown.
// Throws std::bad_alloc and std::system_error when the workers, the output stage or the
// buffers cannot be had. `times`, when given, receives where the page spent its time.
BandRunEnd RunBandPipeline(WorkerPool& pool, const BandPipelineShape& shape, BandSource& source,
                           BandSink& sink, HalftoneStageTimes* times = nullptr);

} // namespace hl::road
