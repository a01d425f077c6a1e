// The band pipeline every print-data engine link runs its page on, and the thread knobs of the
// halftone loops.
#pragma once

#include <cstdint>

namespace hl::road {

// The halftone loops run their stages (read, the bands' ordered step, the ink planes, output)
// on threads of their own unless the environment variable named here is "0"; a number of 2 or
// more caps the threads, else the threads that help the loop (6), within the processors the
// job may run on, are the cap. The job is the same either way.
inline constexpr const char* kHalftonePipelineVariable = "HL_HALFTONE_PIPELINE";
bool HalftonePipelineEnabled();
// Worker threads for the bands' conversions and ink planes: the cap less one core for the three
// stages' own threads (together they keep about one busy) and the output's helpers, 1 to 13.
int32_t HalftonePlaneThreads();
// Threads the engine's set-up may use for its table work before the loop starts: up to 4
// within the cap when the loop runs on threads, else 1.
int32_t HalftoneSetUpThreads();
// Threads that may help the output prepare each microweave pass's colour bands (the output
// takes them above 720 dpi vertically): a fifth of the cap, at most 3, so that the planes,
// which set the pace, keep their cores; none when the loop runs in line.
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

} // namespace hl::road
