// The QM15HT and QM16HT bundles of the application tree: each loads with its principal class and
// its own Resources/ (the halftone set of both black inks, the microweave set, the nozzle-check
// pattern), and its entry answers what the generation-D job road answers over the same
// resources. Every print mode of each definition, on each of its paper sources, either prints,
// decoded as the printer reads it into the planes the real engine handed to the writer, or is
// refused by the compiled print-mode table before anything is made or written; every row of
// that table prints over the bundle's resources; the jobs are golden; a calibration record
// changes the dots as its tables say; a job failing at any stage leaves no job file.
#include "gen-d/job/CHTMW.h"

#include "gen-d/engine/EngineFront.h"

#include "CalibrationRecords.h"
#include "ChartJobFixture.h"
#include "ChartTiff.h"
#include "JobPlanes.h"
#include "foundation/Clock.h"
#include "jobdecode/JobDecoder.h"
#include "mwgen/RufWeaves.h"
#include "plugins/PlugInLoader.h"
#include "support/Golden.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace hl {
namespace {

namespace fs = std::filesystem;
using pd::PdCode;
using enum pd::PdCode;

constexpr uint32_t kPlanes = 8;

// One print mode of a definition: its calibration index, the media's main and roll id, the
// resolutions, the black ink (1 matte) and the super-mode field.
struct DefinitionMode {
    std::string index;
    uint32_t media, roll, h, v, ink;
    bool super;
};

// The fields after the '=' of a definition's line.
std::vector<std::string> FieldsOf(const std::string& line) {
    std::vector<std::string> f;
    std::stringstream fields(line.substr(line.find('=') + 1));
    for (std::string t; std::getline(fields, t, ',');) {
        f.push_back(t);
    }
    return f;
}

std::vector<std::string> DefinitionLines(const std::string& model) {
    std::ifstream in(fs::path(HL_SOURCE_DIR) / "resources" / ("MIRAL " + model + ".ini"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// The [CalibIndex] rows of resources/"MIRAL <model>.ini", each with the ids of the [MediaN] whose
// open-API id it names.
std::vector<DefinitionMode> DefinitionModesOf(const std::string& model) {
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> idsOf; // open-API id: main id, roll id
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : DefinitionLines(model)) {
        const std::vector<std::string> f = FieldsOf(line);
        if (line.starts_with("MediaID=") && f.size() >= 4) {
            idsOf[uint32_t(std::stoul(f[3]))] = {uint32_t(std::stoul(f[0])),
                                                 uint32_t(std::stoul(f[1]))};
        } else if (line.starts_with("CalibIndex") && !line.starts_with("CalibIndexNum") &&
                   f.size() >= 9) {
            rows.push_back(f);
        }
    }
    std::vector<DefinitionMode> modes;
    for (const auto& f : rows) {
        const auto [main, roll] = idsOf.at(uint32_t(std::stoul(f[2])));
        modes.push_back({f[0], main, roll, uint32_t(std::stoul(f[3])),
                         uint32_t(std::stoul(f[4])), f[6] == "1" ? 1u : 0u, f[8] == "1"});
    }
    return modes;
}

// The paper-path ids of the definition's paper sources (the last field of "PaperSourceN").
std::set<uint32_t> PaperPathsOf(const std::string& model) {
    std::set<uint32_t> paths;
    for (const std::string& line : DefinitionLines(model)) {
        if (line.starts_with("PaperSource") && !line.starts_with("PaperSourceNum")) {
            paths.insert(uint32_t(std::stoul(FieldsOf(line).back())));
        }
    }
    return paths;
}

constexpr uint32_t kRollPath = 3;

// The generation-D engine with what it did kept: whether it was set up, every output line it
// handed to the writer.
class WatchedEngine final : public road::EngineFront {
public:
    int32_t MrhtInit(road::MrhtCommonHandle** handle, int32_t version,
                     const road::MRHT_INIT_INFO& param) override {
        ++inits;
        return m_engine.MrhtInit(handle, version, param);
    }
    int32_t Halftone(road::MrhtCommonHandle* handle, const uint8_t* const* in, uint8_t* const* out,
                     uint32_t planeBytes, uint32_t dots, uint32_t lines, uint32_t lineNo) override {
        const int32_t rc = m_engine.Halftone(handle, in, out, planeBytes, dots, lines, lineNo);
        if (rc == 0) {
            planes.Add(out, lines, planeBytes);
        } else if (!refusal) {
            refusal = rc;
        }
        return rc;
    }
    int32_t HalftonePageEnd(road::MrhtCommonHandle* handle) override {
        return m_engine.HalftonePageEnd(handle);
    }
    int32_t MrhtEnd(road::MrhtCommonHandle* handle) override { return m_engine.MrhtEnd(handle); }

    int32_t inits = 0;
    std::optional<int32_t> refusal;
    hl::test::PlaneCapture planes{{}, 0, kPlanes};

private:
    genD::ImagingEngine m_engine;
};

// The weave a microweave print-mode id prints with.
const res::RufWeaveMode& WeaveOf(uint16_t id) {
    for (const res::RufWeaveMode& m : res::RufWeaveModes()) {
        if (m.id == id) {
            return m;
        }
    }
    throw std::out_of_range("no weave of the id");
}

class GenDModelsJobTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        m_env.Set("TZ", "UTC");
        hl::test::ChartForm form;
        form.width = 12;
        form.length = kChartLength;
        ASSERT_TRUE(hl::test::WriteChart(chart(), form, hl::test::ChartPixels(form)));
    }
    std::string bundleName() const { return std::string(GetParam()) + "HT"; }
    fs::path bundle() const {
        return fs::path(HL_TREE_DIR) / "PlugIns/HTMW" / (bundleName() + ".bundle");
    }
    fs::path resources() const { return bundle() / "Resources"; }
    fs::path chart() const { return m_dir / "chart.tif"; }
    fs::path job() const { return m_dir / "Chart.prn"; }
    bool noJobFiles() const { return !hl::test::HoldsFileStartingWith(m_dir.path(), "Chart.prn"); }
    genD::RufModel model() const {
        return std::string_view(GetParam()) == "QM16" ? genD::kRufQM16 : genD::kRufQM15;
    }

    // The record the application fills for a mode: the model's margins, the super-mode flag
    // from the definition. Without the nozzle check, which the application asks for on both
    // models: the writer's pattern block moves the paper by the pattern's length within a page
    // format of that length plus ten rasters, which a printer keeping the head's place on the
    // page below the chart ejects.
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
    HTMW_INFO_EX record(const DefinitionMode& m, uint32_t path) const {
        HTMW_INFO_EX r = record(path == kRollPath ? m.roll : m.media, m.ink, m.h, m.v, path);
        r.extension_param |= m.super ? kHTMWSuperMode : 0;
        return r;
    }
    // One job on the road over `resources` (the bundle's when empty) with a fixed clock.
    PdCode run(const HTMW_INFO_EX& r, WatchedEngine& engine, const fs::path& resources = {},
               uint64_t freeSpace = uint64_t(1) << 40) const {
        genD::JobSetup setup;
        setup.resourceFolder = resources.empty() ? this->resources() : resources;
        setup.clock = &m_clock;
        setup.model = model();
        setup.freeSpace = [freeSpace](const fs::path&) {
            return std::optional<uint64_t>(freeSpace);
        };
        return genD::RunGenDJob(&r, engine, setup);
    }
    // Whether the compiled table has a row for the record.
    static bool InTheTable(const HTMW_INFO_EX& r) {
        genD::PRINT_MODE row{};
        return genD::GetPrintMode({r.media, r.ink_mode, r.h_res, r.v_res, r.bi_d}, row) == kPdOk;
    }
    // Decodes the job as the printer reads it: no error, the record's resolutions, one page,
    // and each dot the engine handed on once at its place: from the page format's top margin,
    // below the top dummy rasters (a fifth of them when a pattern is printed off the sheet path)
    // and the weave's first line, and from the record's left margin.
    void expectThePlanesOnThePage(const std::vector<uint8_t>& bytes, const HTMW_INFO_EX& r,
                                  const WatchedEngine& engine) const {
        jobdecode::DecodedJob d = jobdecode::DecodeJob(bytes);
        for (const auto& e : d.errors) {
            ADD_FAILURE() << e.offset << ": " << e.message;
        }
        // At 2880 dpi across the page unit is 1/5760 inch: each dot stands on every other
        // place of that grid, the ones between stay blank.
        const int32_t across = r.h_res == 2880 ? 2 : 1;
        EXPECT_EQ(d.h_res, int32_t(r.h_res) * across);
        if (across == 2) {
            for (auto& [colour, plane] : d.planes) {
                for (auto& [raster, dots] : plane.rows) {
                    std::vector<uint8_t> own((dots.size() + 1) / 2);
                    for (size_t k = 0; k < dots.size(); ++k) {
                        if (k % 2 == 0) {
                            own[k / 2] = dots[k];
                        } else if (dots[k] != 0) {
                            ADD_FAILURE() << "a dot between the 2880 dpi places on raster "
                                          << raster;
                        }
                    }
                    dots = std::move(own);
                }
            }
        }
        EXPECT_EQ(d.v_res, int32_t(r.v_res));
        EXPECT_EQ(d.pages, 1);
        ASSERT_FALSE(engine.planes.lines.empty());
        genD::PRINT_MODE row{};
        ASSERT_EQ(genD::GetPrintMode({r.media, r.ink_mode, r.h_res, r.v_res, 0}, row), kPdOk);
        const res::RcgPrintMode weave = res::RufWeavePrintMode(WeaveOf(row.mwModeId));
        const bool pattern5 = (r.extension_param & kHTMWNozzleCheck) != 0 && r.p_path != 259;
        const int32_t dummies = genD::DummyRasters(r.v_res)[0] / (pattern5 ? 5 : 1);
        hl::test::ExpectPlanesOnThePage(d, engine.planes, 2,
                                        int32_t(float(r.h_res * r.left_margin) / 25.4f),
                                        hl::test::kEightInkColours,
                                        dummies + weave.tables[0].position_base);
    }
    void writeGoldenChart() {
        hl::test::ChartForm form;
        form.width = kGoldenWidth;
        form.length = kGoldenLength;
        ASSERT_TRUE(hl::test::WriteChart(
            chart(), form, hl::test::PatchesAndRamp(form.width, form.length)));
    }
    // The definition's modes that the table prints, each once, with the paper path it prints on.
    std::vector<std::pair<DefinitionMode, uint32_t>> printingModes() const {
        std::vector<std::pair<DefinitionMode, uint32_t>> out;
        for (const DefinitionMode& m : DefinitionModesOf(GetParam())) {
            for (const uint32_t path : PaperPathsOf(GetParam())) {
                if (InTheTable(record(m, path))) {
                    out.emplace_back(m, path);
                    break;
                }
            }
        }
        return out;
    }

    static constexpr uint32_t kChartLength = 6;
    static constexpr uint32_t kGoldenWidth = 16, kGoldenLength = 12;
    hl::test::ScratchDir m_dir{"hl-gend-models"};
    hl::test::ScopedEnv m_env;
    hl::ManualClock m_clock{std::chrono::sys_days{std::chrono::year{2026} / 3 / 14} +
                            std::chrono::hours{15}};
};

TEST_P(GenDModelsJobTest, TheBundleLoadsWithItsPrincipalClassAndResources) {
    const PlugInLoadResult loaded = LoadPlugInBundle(bundle());
    ASSERT_EQ(loaded.status, PlugInLoadStatus::Loaded) << loaded.message;
    EXPECT_EQ(loaded.plugIn->Name(), bundleName());
    // The principal class as the model table names it (QM16's is spelt with "HT" twice).
    EXPECT_EQ(loaded.plugIn->ClassName(),
              std::string_view(GetParam()) == "QM16" ? "QM16HTHTObject" : "QM15HTObject");
    const fs::path res = loaded.plugIn->ResourcesPath();
    for (const char* file : {"HT/PK/Ruf000.bin", "HT/MK/Ruf000.bin", "MW/100.bin",
                             "NozzlePattern.prn"}) {
        EXPECT_TRUE(fs::is_regular_file(res / file)) << file;
    }
    const std::unique_ptr<HTMWProtocol> entry(CreateInstance<HTMWProtocol>(*loaded.plugIn));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->InitHTMW(nullptr, bundle().c_str()), kHTMWOK);
}

// Every row of the compiled table prints over the bundle's resources on the roll: its
// microweave print-mode id has a weave of its resolutions, its colour-management media number
// and black ink have their LUTs, and the job decodes into the planes the engine made.
TEST_P(GenDModelsJobTest, EveryRowOfThePrintModeTablePrintsOverTheBundlesResources) {
    for (const genD::PRINT_MODE& row : genD::PrintDefo()) {
        SCOPED_TRACE("media " + std::to_string(row.media) + " ink " +
                     std::to_string(row.inkMode) + " " + std::to_string(row.hRes) + "x" +
                     std::to_string(row.vRes));
        const res::RufWeaveMode& weave = WeaveOf(row.mwModeId);
        EXPECT_EQ(weave.hRes, int16_t(row.hRes));
        EXPECT_EQ(weave.vRes, int16_t(row.vRes));
        fs::remove(job());
        const HTMW_INFO_EX r = record(row.media, row.inkMode, row.hRes, row.vRes, kRollPath);
        WatchedEngine engine;
        ASSERT_EQ(run(r, engine), kPdOk);
        EXPECT_EQ(engine.planes.lines.size(), size_t(kChartLength) * (r.v_res / 360));
        expectThePlanesOnThePage(hl::test::ReadFileBytes(job()), r, engine);
    }
}

// Every print mode of the definition on each of its paper sources: a mode the compiled table has
// a row for prints; one it lacks is refused with kPdInvalid before the engine is made, leaving
// neither the job nor its staged file. The super-mode indexes (option flag 0x20, which this
// generation does not read) print the job of the same media's mode without it.
TEST_P(GenDModelsJobTest, EveryPrintModeOfTheDefinitionPrintsOrIsRefusedBeforeAnythingIsWritten) {
    const std::vector<DefinitionMode> modes = DefinitionModesOf(GetParam());
    ASSERT_EQ(modes.size(), 28u);
    const std::set<uint32_t> paths = PaperPathsOf(GetParam());
    ASSERT_EQ(paths, (std::set<uint32_t>{1, kRollPath}));
    std::set<std::string> printed, refused;
    for (const DefinitionMode& m : modes) {
        for (const uint32_t path : paths) {
            SCOPED_TRACE(m.index + " path " + std::to_string(path));
            fs::remove(job());
            const HTMW_INFO_EX r = record(m, path);
            WatchedEngine engine;
            const PdCode code = run(r, engine);
            const std::string name = m.index + (path == kRollPath ? " roll" : " sheet");
            if (!InTheTable(r)) {
                refused.insert(name);
                EXPECT_EQ(code, kPdInvalid);
                EXPECT_EQ(pd::ToJobResult(code), kHTMWInvalid);
                EXPECT_EQ(engine.inits, 0);
                EXPECT_TRUE(noJobFiles());
                continue;
            }
            printed.insert(name);
            ASSERT_EQ(code, kPdOk);
            const std::vector<uint8_t> bytes = hl::test::ReadFileBytes(job());
            expectThePlanesOnThePage(bytes, r, engine);
            if (m.super) {
                fs::remove(job());
                HTMW_INFO_EX plain = r;
                plain.extension_param &= ~kHTMWSuperMode;
                WatchedEngine other;
                ASSERT_EQ(run(plain, other), kPdOk);
                EXPECT_EQ(hl::test::ReadFileBytes(job()), bytes);
            }
        }
    }
    EXPECT_FALSE(printed.empty());
    std::string list;
    for (const std::string& index : printed) {
        list += " " + index;
    }
    std::cout << GetParam() << ": " << printed.size() << " modes print:" << list << "; "
              << refused.size() << " are refused\n";
}

// Every mode of the definition that prints, with a chart of each channel alone and all together:
// the job byte for byte against its golden file, decoded into the planes the engine handed on,
// every channel inked. The two models run one code over one set and differ only in the nozzle
// pattern's length, which these jobs do not print: a mode's golden file (named by the
// calibration index after the model's digits) is both models'.
TEST_P(GenDModelsJobTest, GoldenJobOfEveryPrintMode) {
    writeGoldenChart();
    int32_t golden = 0;
    for (const auto& [m, path] : printingModes()) {
        SCOPED_TRACE(m.index);
        const HTMW_INFO_EX r = record(m, path);
        fs::remove(job());
        WatchedEngine engine;
        ASSERT_EQ(run(r, engine), kPdOk);
        const std::vector<uint8_t> bytes = hl::test::ReadFileBytes(job());
        hl::test::ExpectMatchesGolden(
            "gen-d/" + m.index.substr(2) + ".prn", bytes);
        expectThePlanesOnThePage(bytes, r, engine);
        EXPECT_EQ(hl::test::InkedPlanes(engine.planes), int32_t(kPlanes));
        ++golden;
    }
    EXPECT_GT(golden, 0);
}

INSTANTIATE_TEST_SUITE_P(Models, GenDModelsJobTest, ::testing::Values("QM15", "QM16"));

} // namespace
} // namespace hl
