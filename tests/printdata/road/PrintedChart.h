// The printed chart of a decoded job against what the chart asks for, dot by dot, as the road's
// job tests of every generation read it back.
#pragma once

#include "jobdecode/JobDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace hl::road::test {

// The chart's ink amount of channel `c` at a pixel of a job's chart (`job.chart`, its form;
// `job.pixels`, its samples): on an eight-sample chart the extra samples 4 to 7 hold the
// complement.
template <typename Job>
uint8_t InkAmount(const Job& job, uint32_t row, uint32_t pixel, uint32_t c) {
    const uint8_t b = job.pixels[(size_t(row) * job.chart.width + pixel) * job.chart.samples + c];
    return job.chart.samples == 8 && c >= 4 ? uint8_t(255 - b) : b;
}

// The chart on the eight planes of `decoded` (`codes`: their printer colour codes, in plane
// order), `rasters` x `dots` from raster `top` and dot `left`: the count of dots that differ
// from `want`(plane, raster, dot) (a plane left out of the job prints none), the first five
// reported; any dot of a plane above or below the chart fails too. Failures name `what`.
template <typename Want>
int32_t PrintedChartMismatches(const jobdecode::DecodedJob& decoded,
                               std::span<const uint8_t, 8> codes, int32_t top, int32_t left,
                               uint32_t rasters, uint32_t dots, Want want,
                               std::string_view what) {
    int32_t mismatches = 0;
    const jobdecode::DotPlane none;
    for (uint32_t p = 0; p < 8; ++p) {
        const auto found = decoded.planes.find(codes[p]);
        const auto& rows = found == decoded.planes.end() ? none.rows : found->second.rows;
        for (uint32_t y = 0; y < rasters; ++y) {
            const auto row = rows.find(top + int32_t(y));
            for (uint32_t x = 0; x < dots; ++x) {
                const uint8_t wanted = want(p, y, x);
                const size_t at = size_t(left) + x;
                const uint8_t got =
                    row == rows.end() || at >= row->second.size() ? 0 : row->second[at];
                if (got != wanted && ++mismatches < 6) {
                    ADD_FAILURE() << what << ": plane " << p << " raster " << y << " dot " << x
                                  << " printed " << int(got) << " for " << int(wanted);
                }
            }
        }
        // Nothing above the chart (the top dummies are blank) nor below it.
        for (const auto& [r, line] : rows) {
            const bool inside = r >= top && r < top + int32_t(rasters);
            if (!inside && std::any_of(line.begin(), line.end(), [](uint8_t d) { return d; })) {
                ADD_FAILURE() << what << ": a dot on raster " << r;
                break;
            }
        }
    }
    return mismatches;
}

} // namespace hl::road::test
