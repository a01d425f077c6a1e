// What the whole-bundle job tests of every generation on the road share: the scratch folder with
// the chart and the job file, the time zone and the fixed clock of the job's TI record, the
// record the application fills for a mode, the chart of the golden jobs, and the first checks of
// a decoded job.
#pragma once

#include "ChartTiff.h"
#include "JobPlanes.h"
#include "foundation/Clock.h"
#include "interfaces/HTMWProtocol.h"
#include "jobdecode/JobDecoder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

namespace hl::road::test {

// `Base`: ::testing::Test, or ::testing::TestWithParam<...> for a test run once a model.
template <typename Base>
class ModelJobFixture : public Base {
protected:
    // `scratch`: the prefix of the test's scratch folder.
    explicit ModelJobFixture(const char* scratch) : m_dir{scratch} {}

    // Writes the small chart of the tests (12 dots across, kChartLength lines) in the time zone
    // the TI record is read in.
    void SetUp() override {
        m_env.Set("TZ", "UTC");
        hl::test::ChartForm form;
        form.width = 12;
        form.length = kChartLength;
        ASSERT_TRUE(hl::test::WriteChart(chart(), form, hl::test::ChartPixels(form)));
    }

    std::filesystem::path chart() const { return m_dir / "chart.tif"; }
    std::filesystem::path job() const { return m_dir / "Chart.prn"; }
    bool noJobFiles() const { return !hl::test::HoldsFileStartingWith(m_dir.path(), "Chart.prn"); }

    // The record the application fills for a mode: the chart and the job, its margins, no
    // nozzle check.
    HTMW_INFO_EX record(uint32_t media, uint32_t ink, uint32_t h, uint32_t v, uint32_t path) const {
        HTMW_INFO_EX r;
        std::memset(&r, 0, sizeof r);
        std::strcpy(r.tiff_path, chart().c_str());
        std::strcpy(r.prn_path, job().c_str());
        r.h_res = h;
        r.v_res = v;
        r.media = media;
        r.ink_mode = ink;
        r.expand = std::min(h, v) / 180;
        r.h_conversion = h != v ? 1 : 0;
        r.p_path = path;
        r.top_margin = 3;
        r.left_margin = 3;
        r.version = kHTMWInfoVersion;
        std::strcpy(r.app_name, "HueLedger");
        return r;
    }

    // The chart of the golden jobs: per-ink patches and a ramp, kGoldenWidth x kGoldenLength.
    void writeGoldenChart() {
        hl::test::ChartForm form;
        form.width = kGoldenWidth;
        form.length = kGoldenLength;
        ASSERT_TRUE(hl::test::WriteChart(
            chart(), form, hl::test::PatchesAndRamp(form.width, form.length)));
    }

    // The job as the printer reads it, each decoding error a failure.
    static jobdecode::DecodedJob Decoded(const std::vector<uint8_t>& bytes) {
        jobdecode::DecodedJob d = jobdecode::DecodeJob(bytes);
        for (const auto& e : d.errors) {
            ADD_FAILURE() << e.offset << ": " << e.message;
        }
        return d;
    }
    // The record's resolutions and one page. At 2880 dpi across the page unit is 1/5760 inch:
    // each dot stands on every other place of that grid, the ones between stay blank (and are
    // taken out of `d`).
    static void ExpectTheRecordsResolutionsOnOnePage(jobdecode::DecodedJob& d,
                                                     const HTMW_INFO_EX& r) {
        const int32_t across = r.h_res == 2880 ? 2 : 1;
        EXPECT_EQ(d.h_res, int32_t(r.h_res) * across);
        if (across == 2) {
            EXPECT_EQ(hl::test::KeepEveryOtherPlace(d), 0) << "dots between the 2880 dpi places";
        }
        EXPECT_EQ(d.v_res, int32_t(r.v_res));
        EXPECT_EQ(d.pages, 1);
    }

    static constexpr uint32_t kChartLength = 6; // the lines of the chart SetUp writes
    static constexpr uint32_t kGoldenWidth = 16, kGoldenLength = 12;
    hl::test::ScratchDir m_dir;
    hl::test::ScopedEnv m_env;
    hl::ManualClock m_clock{std::chrono::sys_days{std::chrono::year{2026} / 3 / 14} +
                            std::chrono::hours{15}};
};

} // namespace hl::road::test
