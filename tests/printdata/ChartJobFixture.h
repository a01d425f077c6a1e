// What the whole-job tests of the eight-channel chart's print-data plug-ins share about a job:
// the record a host hands the entry for a chart image and a job file, a look at what a job left
// in its folder, and the check that a job prints the chart's pixels where they belong.
#pragma once

#include "interfaces/HTMWProtocol.h"
#include "jobdecode/JobDecoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

namespace hl::test {

// The record of a chart print of `chart` into `job` at h x v dots per inch, with the left margin
// 3 and this application's name and record version; every other field 0, for the test to set.
inline HTMW_INFO_EX ChartJobRecord(const std::filesystem::path& chart,
                                   const std::filesystem::path& job, uint32_t h, uint32_t v) {
    HTMW_INFO_EX r;
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.tiff_path, chart.c_str());
    std::strcpy(r.prn_path, job.c_str());
    r.h_res = h;
    r.v_res = v;
    r.left_margin = 3;
    r.version = kHTMWInfoVersion;
    std::strcpy(r.app_name, "HueLedger");
    return r;
}

// True when a file in `folder` has a name that starts with `prefix` ("Chart.prn." finds a staged
// job, "Chart.prn" the job too).
inline bool HoldsFileStartingWith(const std::filesystem::path& folder, std::string_view prefix) {
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        if (e.path().filename().string().starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

// A chart of `width` x `length` eight-channel `pixels` (row after row, pixel after pixel) as a
// job prints it, `dotsAcross` dots to a pixel and `rastersDown` rasters to a chart line, with
// `bits` bits per dot.
struct ChartOnPage {
    const std::vector<uint8_t>& pixels;
    uint32_t width = 0;
    uint32_t length = 0;
    uint32_t dotsAcross = 1;
    uint32_t rastersDown = 1;
    int32_t bits = 2;
    // Whether the job may leave out a plane without a dot (else every plane is sent).
    bool emptyPlanesOmitted = false;
};

// Decodes the job and checks it: no decoding error, the resolution h x v, and on every engine
// plane (the raster commands' colour codes 02 01 04 00 12 11 10 30) the top bits of its chart
// channel (0 4 1 5 2 3 6 7, the second, fourth, seventh and eighth inverted), in rows from the
// page format's top margin (no top feed) and dots from the left margin (3 mm). A wrong dot or
// resolution is a fatal failure: callers wrap the call in ASSERT_NO_FATAL_FAILURE.
inline void ExpectChartOnThePage(const std::vector<uint8_t>& job, uint32_t h, uint32_t v,
                                 const ChartOnPage& chart) {
    static constexpr int32_t kColour[8] = {0x02, 0x01, 0x04, 0x00, 0x12, 0x11, 0x10, 0x30};
    static constexpr int kSource[8] = {0, 4, 1, 5, 2, 3, 6, 7};
    static constexpr bool kInvert[8] = {false, true, false, true, false, false, true, true};
    const decltype(jobdecode::DecodedJob{}.planes.begin()->second.rows) noRows;

    const jobdecode::DecodedJob decoded = jobdecode::DecodeJob(job);
    for (const auto& e : decoded.errors) {
        ADD_FAILURE() << e.offset << ": " << e.message;
    }
    ASSERT_EQ(decoded.h_res, int32_t(h));
    ASSERT_EQ(decoded.v_res, int32_t(v));
    const int32_t left = int32_t(float(h * 3) / 25.4f);
    const uint32_t hx = chart.dotsAcross;
    const uint32_t vy = chart.rastersDown;
    for (int p = 0; p < 8; ++p) {
        const auto it = decoded.planes.find(kColour[p]);
        if (!chart.emptyPlanesOmitted) {
            ASSERT_NE(it, decoded.planes.end()) << "plane " << p;
        }
        const auto& rows = it == decoded.planes.end() ? noRows : it->second.rows;
        const int32_t top = decoded.page.top_margin;
        for (uint32_t y = 0; y < chart.length * vy; ++y) {
            const auto row = rows.find(top + int32_t(y));
            for (uint32_t x = 0; x < chart.width * hx; ++x) {
                uint8_t value =
                    chart.pixels[((y / vy) * chart.width + x / hx) * 8 + size_t(kSource[p])];
                value = kInvert[p] ? uint8_t(255 - value) : value;
                const uint8_t want = uint8_t(value >> (8 - chart.bits));
                const size_t at = size_t(left) + x;
                const uint8_t got =
                    row == rows.end() || at >= row->second.size() ? 0 : row->second[at];
                ASSERT_EQ(got, want) << "plane " << p << " raster " << y << " dot " << x;
            }
        }
    }
}

} // namespace hl::test
