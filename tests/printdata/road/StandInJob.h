// One whole job of a generation through its entry's road over an engine stand-in, as the road's
// job tests of every generation read it back: the job's scratch folder with the resource folder
// "Res", the time zone and fixed clock of the TI record, the stand-in, the chart's form (5 x 4
// dots at 720 dpi unless a case changes it) and the pixels it was written with; the result a case
// expects; the printed chart decoded as the printer reads it.
#pragma once

#include "ChartJobFixture.h"
#include "ChartTiff.h"
#include "roadtest/PrintedChart.h"
#include "foundation/Clock.h"
#include "interfaces/HTMWProtocol.h"
#include "jobdecode/JobDecoder.h"
#include "roadtest/EngineStandIn.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace hl::road::test {

// `Engine`: the generation's stand-in; `Setup`: its job set-up (resource folder, clock, free
// space).
template <typename Engine, typename Setup>
struct StandInJob {
    hl::test::ScratchDir dir;
    hl::test::ScopedEnv env;
    hl::ManualClock clock{FixedMoment()};
    Engine engine;
    hl::test::ChartForm chart;
    HTMW_INFO_EX record{};
    std::vector<uint8_t> pixels;

    // `scratch`: the prefix of the job's scratch folder.
    explicit StandInJob(const char* scratch) : dir{scratch} {
        env.Set("TZ", "UTC");
        chart.width = 5;
        chart.length = 4;
        chart.xRes = 720.0f;
        chart.yRes = 720.0f;
    }
    std::filesystem::path resourceFolder() const { return dir / "Res"; }
    std::filesystem::path jobPath() const { return dir / "Chart.prn"; }
    // The set-up over the resource folder with the fixed clock and room on the volume.
    Setup setup() const {
        Setup s;
        s.resourceFolder = resourceFolder();
        s.clock = &clock;
        s.freeSpace = [](const std::filesystem::path&) {
            return std::optional<uint64_t>(uint64_t{1} << 40);
        };
        return s;
    }
    // A job's result against the one a case expects: a job file only on success, no staged file
    // either way. Failures name `what`.
    void expectTheResult(int32_t result, int32_t expected, std::string_view what) const {
        EXPECT_EQ(result, expected) << what;
        EXPECT_EQ(std::filesystem::exists(jobPath()), expected == 0) << what;
        EXPECT_FALSE(hl::test::HoldsFileStartingWith(dir.path(), "Chart.prn.")) << what;
    }
    // The job file decoded as the printer reads it, at `hRes` x `vRes`: each decoding error a
    // failure, and the chart on its eight planes (`codes`: their printer colours) from `below`
    // rasters under the page format's top margin and the record's left margin of 3 mm, each
    // chart pixel `hRes` / the chart's dpi dots across and `vRes` / its dpi rasters down, plane p
    // printing the top two bits of `level`(p, chart row, chart pixel); nothing outside it.
    // Failures name `what`.
    template <typename Level>
    void expectThePrintedChart(const std::vector<uint8_t>& bytes, uint32_t hRes, uint32_t vRes,
                               std::span<const uint8_t, 8> codes, int32_t below, Level level,
                               std::string_view what) const {
        const jobdecode::DecodedJob decoded = jobdecode::DecodeJob(bytes);
        for (const auto& e : decoded.errors) {
            ADD_FAILURE() << what << ": " << e.offset << ": " << e.message;
        }
        ASSERT_EQ(decoded.h_res, int32_t(hRes)) << what;
        ASSERT_EQ(decoded.v_res, int32_t(vRes)) << what;
        ASSERT_TRUE(chart.xRes.has_value() && chart.yRes.has_value()) << what;
        const uint32_t across = uint32_t(float(hRes) / *chart.xRes);
        const uint32_t down = uint32_t(float(vRes) / *chart.yRes);
        const int32_t left = int32_t(float(hRes * 3) / 25.4f);
        const int32_t top = decoded.page.top_margin + below;
        const auto want = [&](uint32_t p, uint32_t y, uint32_t x) {
            return uint8_t(level(p, y / down, x / across) >> 6);
        };
        EXPECT_EQ(PrintedChartMismatches(decoded, codes, top, left, chart.length * down,
                                         chart.width * across, want, what),
                  0)
            << what;
    }
};

} // namespace hl::road::test
