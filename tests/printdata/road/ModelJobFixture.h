// What the whole-bundle job tests of every generation on the road share: the scratch folder with
// the chart and the job file, the time zone and the fixed clock of the job's TI record, the
// record the application fills for a mode, the chart of the golden jobs, and the first checks of
// a decoded job.
#pragma once

#include "ChartJobFixture.h"
#include "ChartTiff.h"
#include "JobPlanes.h"
#include "foundation/Clock.h"
#include "common/PdError.h"
#include "interfaces/HTMWProtocol.h"
#include "jobdecode/JobDecoder.h"
#include "road/EngineInterface.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hl::road::test {

// A generation's engine (or library) behind the road's engine front, with what it did kept: how
// often it was set up, the band calls, the first band code it refused and every output line it
// handed to the writer (of `planes` planes).
class WatchedEngine : public EngineInterface {
public:
    WatchedEngine(std::unique_ptr<EngineInterface> engine, uint32_t planeCount)
        : planes{{}, 0, planeCount}, m_engine(std::move(engine)) {}

    int32_t MrhtInit(MrhtCommonHandle** handle, int32_t version,
                     const MRHT_INIT_INFO& param) override {
        ++inits;
        return m_engine->MrhtInit(handle, version, param);
    }
    int32_t Halftone(MrhtCommonHandle* handle, const uint8_t* const* in, uint8_t* const* out,
                     uint32_t planeBytes, uint32_t dots, uint32_t lines, uint32_t lineNo) override {
        const int32_t rc = m_engine->Halftone(handle, in, out, planeBytes, dots, lines, lineNo);
        ++bands;
        if (rc == 0) {
            planes.Add(out, lines, planeBytes);
        } else if (!refusal) {
            refusal = rc;
        }
        return rc;
    }
    int32_t HalftonePageEnd(MrhtCommonHandle* handle) override {
        return m_engine->HalftonePageEnd(handle);
    }
    int32_t MrhtEnd(MrhtCommonHandle* handle) override { return m_engine->MrhtEnd(handle); }

    int32_t inits = 0;
    int32_t bands = 0;
    std::optional<int32_t> refusal; // the first band's code the engine refused
    hl::test::PlaneCapture planes;

private:
    std::unique_ptr<EngineInterface> m_engine;
};

// A watched `Engine` of `Planes` planes.
template <typename Engine, uint32_t Planes>
class WatchedEngineOf final : public WatchedEngine {
public:
    WatchedEngineOf() : WatchedEngine(std::make_unique<Engine>(), Planes) {}
};

// One stage a job can fail at: what it changes of the record or the resources, the code the job
// then answers and the volume's free space.
struct FailingStage {
    const char* name;
    std::function<void(HTMW_INFO_EX&)> change;
    pd::PdCode code;
    uint64_t freeSpace = uint64_t(1) << 40;
};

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
        const hl::test::ChartForm form = chartForm(12, kChartLength);
        ASSERT_TRUE(hl::test::WriteChart(chart(), form, hl::test::ChartPixels(form)));
    }

    // The form of the charts the job reads, `width` x `length`: eight ink channels unless a
    // generation reads others.
    virtual hl::test::ChartForm chartForm(uint32_t width, uint32_t length) const {
        hl::test::ChartForm form;
        form.width = width;
        form.length = length;
        return form;
    }
    // The golden jobs' chart in a form: per-ink patches and a ramp unless a generation's chart
    // has other channels.
    virtual std::vector<uint8_t> goldenPixels(const hl::test::ChartForm& form) const {
        return hl::test::PatchesAndRamp(form.width, form.length);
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

    // The chart of the golden jobs (goldenPixels), kGoldenWidth x kGoldenLength.
    void writeGoldenChart() {
        const hl::test::ChartForm form = chartForm(kGoldenWidth, kGoldenLength);
        ASSERT_TRUE(hl::test::WriteChart(chart(), form, goldenPixels(form)));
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

    using FailingStage = road::test::FailingStage;
    // The chart of `pixels` and a copy of it without its last strip: the copy's path.
    std::filesystem::path writeChartAndItsCut(const hl::test::ChartForm& form,
                                              const std::vector<uint8_t>& pixels) const {
        EXPECT_TRUE(hl::test::WriteChart(chart(), form, pixels));
        const std::filesystem::path cut = m_dir / "cut.tif";
        EXPECT_TRUE(hl::test::WriteChartWithoutItsLastStrip(cut, form, pixels));
        return cut;
    }
    // The golden jobs' chart (writeGoldenChart) and a copy of it without its last strip: the
    // copy's path.
    std::filesystem::path writeGoldenChartAndItsCut() const {
        const hl::test::ChartForm form = chartForm(kGoldenWidth, kGoldenLength);
        return writeChartAndItsCut(form, goldenPixels(form));
    }
    // A disk that fills inside a job's last raster line: `run`() makes the job whole first, then
    // once more under a file-size limit 4 bytes into that line (the limit stands in for the
    // full disk: writes past it fail, EFBIG), where it answers a failed write and leaves no job
    // file.
    template <typename Run>
    void expectAFullDiskInTheLastLineToFail(Run run) const {
        ASSERT_EQ(run(), pd::PdCode::kPdOk);
        const jobdecode::DecodedJob complete =
            jobdecode::DecodeJob(hl::test::ReadFileBytes(job()));
        ASSERT_TRUE(complete.ok());
        const size_t lastLine = hl::test::LastRasterLineOffset(complete);
        ASSERT_GT(lastLine, 0u);
        std::filesystem::remove(job());
        const auto code = pd::PdCode(
            hl::test::WithFileSizeLimit(lastLine + 4, [&] { return int32_t(run()); }));
        EXPECT_EQ(code, pd::PdCode::kPdFlushFailed);
        EXPECT_EQ(pd::ToJobResult(code), kHTMWFlushFailed);
        EXPECT_TRUE(noJobFiles());
    }
    // The stages every generation's job fails at alike around the `resourceStages` of its own:
    // no chart; then the chart's last lines unreadable (`cut`), the job under a plain file, no
    // room on the volume, and the mode's record itself, which prints.
    std::vector<FailingStage> failingStages(std::vector<FailingStage> resourceStages,
                                            const std::filesystem::path& cut) const {
        using enum pd::PdCode;
        std::vector<FailingStage> stages = {
            {"no chart",
             [this](HTMW_INFO_EX& r) { std::strcpy(r.tiff_path, (m_dir / "none.tif").c_str()); },
             kPdInvalid}};
        for (FailingStage& s : resourceStages) {
            stages.push_back(std::move(s));
        }
        stages.push_back({"the chart's last lines unreadable",
                          [cut](HTMW_INFO_EX& r) { std::strcpy(r.tiff_path, cut.c_str()); },
                          kPdReadFailed});
        // A job folder that is a plain file: the job file cannot be opened.
        stages.push_back({"the job under a plain file",
                          [this](HTMW_INFO_EX& r) {
                              hl::test::WriteFileText(m_dir / "plain", "not a folder");
                              std::strcpy(r.prn_path, (m_dir / "plain" / "job.prn").c_str());
                          },
                          kPdOpenFailed});
        stages.push_back({"no room for the job", [](HTMW_INFO_EX&) {}, kPdDiskFull, 16});
        stages.push_back({"the mode's record", [](HTMW_INFO_EX&) {}, kPdOk});
        return stages;
    }
    // Each stage on a fresh copy of `resources` in `pack` and on `base` as it changes it:
    // `run`(record, pack, free space) answers the stage's code, and a job file stays only when
    // the job succeeds.
    template <typename Run>
    void expectFailingStages(const std::vector<FailingStage>& stages,
                             const std::filesystem::path& resources,
                             const std::filesystem::path& pack, const HTMW_INFO_EX& base,
                             Run run) const {
        for (const FailingStage& c : stages) {
            SCOPED_TRACE(c.name);
            std::filesystem::remove_all(pack);
            std::filesystem::copy(resources, pack, std::filesystem::copy_options::recursive);
            HTMW_INFO_EX r = base;
            c.change(r);
            EXPECT_EQ(run(r, pack, c.freeSpace), c.code);
            EXPECT_EQ(noJobFiles(), c.code != pd::PdCode::kPdOk);
            std::filesystem::remove(job());
        }
    }

    // The records every bundle's entry refuses as the road does, from a printing one: an older
    // record version and a chart that does not exist.
    std::vector<HTMW_INFO_EX> refusedRecords(const HTMW_INFO_EX& printing) const {
        HTMW_INFO_EX oldVersion = printing;
        oldVersion.version = 0x110;
        HTMW_INFO_EX noChart = printing;
        std::strcpy(noChart.tiff_path, (m_dir / "missing.tif").c_str());
        return {oldVersion, noChart};
    }
    // The bundle's entry against the road, record by record: `road`(record) runs the road's job
    // (its job result); the entry's MakePrnFileEx answers the same, leaves no job file where the
    // road refused and else makes a job that `same`(entry's job, road's job) checks. A null
    // record is refused.
    template <typename Road, typename Same>
    void expectTheEntryAnswersAsTheRoad(HTMWProtocol& entry,
                                        const std::vector<HTMW_INFO_EX>& records, Road road,
                                        Same same) const {
        for (const HTMW_INFO_EX& r : records) {
            SCOPED_TRACE(std::to_string(r.media) + " " + std::to_string(r.h_res) + "x" +
                         std::to_string(r.v_res) + " path " + std::to_string(r.p_path) +
                         " version " + std::to_string(r.version));
            std::filesystem::remove(job());
            const int32_t answer = road(r);
            const std::vector<uint8_t> roadJob =
                answer == kHTMWOK ? hl::test::ReadFileBytes(job()) : std::vector<uint8_t>{};
            std::filesystem::remove(job());
            EXPECT_EQ(entry.MakePrnFileEx(&r), answer);
            if (answer != kHTMWOK) {
                EXPECT_TRUE(noJobFiles());
            } else {
                same(hl::test::ReadFileBytes(job()), roadJob);
            }
            std::filesystem::remove(job());
        }
        EXPECT_EQ(entry.MakePrnFileEx(nullptr), kHTMWInvalid);
    }
    // Whether a job prints the planes of another, row for row, decoded as the printer reads it.
    static void ExpectThePlanesOf(const std::vector<uint8_t>& mine,
                                  const std::vector<uint8_t>& theirs) {
        const jobdecode::DecodedJob a = jobdecode::DecodeJob(mine);
        const jobdecode::DecodedJob b = jobdecode::DecodeJob(theirs);
        EXPECT_TRUE(a.ok());
        EXPECT_EQ(a.planes.size(), b.planes.size());
        for (const auto& [colour, plane] : b.planes) {
            ASSERT_TRUE(a.planes.contains(colour)) << colour;
            EXPECT_EQ(a.planes.at(colour).rows, plane.rows) << colour;
        }
    }

    static constexpr uint32_t kChartLength = 6; // the lines of the chart SetUp writes
    static constexpr uint32_t kGoldenWidth = 16, kGoldenLength = 12;
    hl::test::ScratchDir m_dir;
    hl::test::ScopedEnv m_env;
    hl::ManualClock m_clock{std::chrono::sys_days{std::chrono::year{2026} / 3 / 14} +
                            std::chrono::hours{15}};
};

} // namespace hl::road::test
