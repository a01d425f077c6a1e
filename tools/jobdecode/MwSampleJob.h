// Sample printer jobs: a deterministic page of halftoned lines run through the microweave
// engine over the authored resource set, for the job decoder's tests, its fuzz corpus and the
// band-output benchmark.
#pragma once

#include "microweave/MwEngine.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace hl::jobdecode {

struct SamplePage {
    int32_t h_res = 720;
    int32_t v_res = 720;
    int32_t planes = 4; // C, M, Y, K
    int32_t plane_stride = 0;
    int32_t lines = 0;
    uint32_t flags = 0x90; // microweave, 2 bits per dot
    uint32_t left_margin = 0;
    // Line l, plane p: plane_stride bytes at (l * planes + p) * plane_stride.
    std::vector<uint8_t> data;

    const uint8_t* line(int32_t l, int32_t p) const {
        return data.data() + (size_t(l) * size_t(planes) + size_t(p)) * size_t(plane_stride);
    }
};

// A page of `lines` lines: runs of dots of every size, blank stretches, lines without dots and
// noise, different in every plane; the same seed gives the same page.
SamplePage MakeSamplePage(int32_t h_res, int32_t v_res, int32_t plane_stride, int32_t lines,
                          uint32_t seed);

struct SampleJob {
    std::vector<uint8_t> bytes; // the raster part of the job
    int32_t top_offset = 0;     // the engine's top offset, in rasters
    int32_t bits_per_dot = 2;
};

// Runs the page through MwInit2 (paper type 16, 4 colours), one MwWrite2 per line and the page
// end; none when the engine refuses the page or a call fails.
std::optional<SampleJob> RunSampleJob(const SamplePage& page);

} // namespace hl::jobdecode
