// Whole jobs of the front-end-A plug-ins QM09HT to QM12HT over their bundles' generated resource
// packs and the real imaging engine: for every print mode of each model's definition a small
// chart's job, byte for byte against its golden file, decoded as the printer reads it and
// compared with the planes the engine handed on in the same run.
#include "frontend-a/job/CHTMW.h"
#include "frontend-a/job/PlugInEntry.h"

#include "CalibrationRecords.h"
#include "ChartTiff.h"
#include "HalftoneThreads.h"
#include "JobPlanes.h"
#include "engine-b/EngineHandles.h"
#include "road/BandPipeline.h"
#include "road/CCreatePrn.h"
#include "jobdecode/JobDecoder.h"
#include "support/Golden.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <fstream>
#include <sstream>

namespace hl::frontA {
namespace {

namespace fs = std::filesystem;

// One print mode of a definition ([CalibIndex]): its index, media id, resolutions, black ink.
struct DefinitionMode {
    std::string index;
    uint32_t media = 0, h = 0, v = 0, inkMode = 0;
};

std::vector<DefinitionMode> ModesOf(const std::string& model) {
    std::ifstream in(fs::path(HL_SOURCE_DIR) / "resources" / ("MIRAL " + model + ".ini"));
    std::vector<DefinitionMode> modes;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.starts_with("CalibIndex") || line.starts_with("CalibIndexNum")) {
            continue;
        }
        std::vector<std::string> f;
        std::stringstream fields(line.substr(line.find('=') + 1));
        for (std::string t; std::getline(fields, t, ',');) {
            f.push_back(t);
        }
        if (f.size() >= 7) {
            modes.push_back({f[0], uint32_t(std::stoul(f[2])), uint32_t(std::stoul(f[3])),
                             uint32_t(std::stoul(f[4])), uint32_t(std::stoul(f[6]))});
        }
    }
    return modes;
}

hl::test::PlaneCapture g_capture;

genB::HtEngineOps CapturingOps(const genB::HtEngineOps& inner) {
    static const genB::HtEngineOps* s_inner = nullptr;
    s_inner = &inner;
    genB::HtEngineOps ops = inner;
    ops.halftone = [](void* engine, const uint8_t* const* src, uint8_t* const* dst,
                      uint32_t planeBytes, int32_t bitOffset, uint32_t pixels, uint32_t startX,
                      uint32_t lines, uint32_t lineNo, int32_t reserved,
                      void* reservedPtr) -> int32_t {
        const int32_t rc = s_inner->halftone(engine, src, dst, planeBytes, bitOffset, pixels,
                                             startX, lines, lineNo, reserved, reservedPtr);
        g_capture.Add(dst, lines, planeBytes);
        return rc;
    };
    return ops;
}

// The raster commands' colour codes of the engine's eight planes.
constexpr const int32_t (&kColour)[8] = hl::test::kEightInkColours;

class FrontendAModelsJobTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        m_ops = CapturingOps(*genB::HtBuiltInEngineOps(genB::HT_KIND_REFINE));
        genB::HtSetEngineOps(genB::HT_KIND_REFINE, &m_ops);
        m_form.width = 24;
        m_form.length = 12;
        m_pixels = hl::test::PatchesAndRamp(m_form.width, m_form.length);
        ASSERT_TRUE(hl::test::WriteChart(m_dir / "chart.tif", m_form, m_pixels));
    }
    void TearDown() override { genB::HtSetEngineOps(genB::HT_KIND_REFINE, nullptr); }

    fs::path resources() const {
        if (!m_resources.empty()) {
            return m_resources;
        }
        return fs::path(HL_TREE_DIR) / "PlugIns/HTMW" / (std::string(GetParam()) + "HT.bundle") /
               "Resources";
    }
    // Nothing named after the job is left in its folder: neither the job nor a staged file.
    bool noJobFiles() const {
        for (const auto& e : fs::directory_iterator(m_dir.path())) {
            if (e.path().filename().string().starts_with("Chart.prn")) {
                return false;
            }
        }
        return true;
    }
    HTMW_INFO_EX record(const DefinitionMode& m) const {
        HTMW_INFO_EX r;
        std::memset(&r, 0, sizeof r);
        std::strcpy(r.tiff_path, (m_dir / "chart.tif").c_str());
        std::strcpy(r.prn_path, job().c_str());
        r.h_res = m.h;
        r.v_res = m.v;
        r.media = m.media;
        r.ink_mode = m.inkMode;
        r.expand = 2;
        r.p_path = 1;
        r.left_margin = 3;
        r.version = kHTMWInfoVersion;
        std::strcpy(r.app_name, "HueLedger");
        return r;
    }
    PdCode run(const HTMW_INFO_EX& r) {
        g_capture = hl::test::PlaneCapture{};
        JobSetup s;
        s.hostName = "host";
        s.freeSpace = [](const fs::path&) { return std::optional<uint64_t>(uint64_t(1) << 40); };
        return RunFrontendAJob(*FindModel(kFrontendAModels, GetParam()), &r, resources(), &s);
    }
    fs::path job() const { return m_dir / "Chart.prn"; }

    fs::path m_resources; // the bundle's pack when empty
    genB::HtEngineOps m_ops{};
    hl::test::ScratchDir m_dir{"hl-frontenda-models"};
    hl::test::ChartForm m_form;
    std::vector<uint8_t> m_pixels;
};

// QM11 and QM12 run QM10's code over the same pack: their jobs are QM10's, byte for byte, so they
// are checked against QM10's golden file of the same mode (the index after the model digits).
std::string GoldenNameOf(const std::string& model, const std::string& index) {
    if (model == "QM11" || model == "QM12") {
        return "frontend-a/QM10/10" + index.substr(2) + ".prn";
    }
    return "frontend-a/" + model + "/" + index + ".prn";
}

TEST_P(FrontendAModelsJobTest, GoldenJobOfEveryPrintMode) {
    const std::string model = GetParam();
    const std::vector<DefinitionMode> modes = ModesOf(model);
    ASSERT_FALSE(modes.empty());
    for (const DefinitionMode& m : modes) {
        SCOPED_TRACE(m.index);
        fs::remove(job());
        const HTMW_INFO_EX r = record(m);
        const PdCode code = run(r);
        ASSERT_EQ(code, kPdOk);
        const std::vector<uint8_t> bytes = hl::test::ReadFileBytes(job());
        hl::test::ExpectMatchesGolden(GoldenNameOf(model, m.index), bytes);
        const jobdecode::DecodedJob d = jobdecode::DecodeJob(bytes);
        for (const auto& e : d.errors) {
            ADD_FAILURE() << e.offset << ": " << e.message;
        }
        EXPECT_EQ(d.h_res, int32_t(m.h));
        EXPECT_EQ(d.v_res, int32_t(m.v));
        const int32_t bits = m.h == 2880 ? 1 : 2;
        ASSERT_FALSE(g_capture.lines.empty());
        EXPECT_EQ(g_capture.lines.size(), size_t(m_form.length) * (m.v / 360));
        hl::test::ExpectPlanesOnThePage(d, g_capture, bits, int32_t(float(m.h * 3) / 25.4f),
                                        kColour);
        // Every channel of the chart is inked somewhere.
        EXPECT_EQ(hl::test::InkedPlanes(g_capture), 8);
    }
}

// Every print mode on every paper path with the nozzle check: QM09 appends the pattern file
// below the chart, QM10 to QM12 ask the printer for its own check; either way the whole job
// prints every dot on the page, and the chart's dots are the engine's.
TEST_P(FrontendAModelsJobTest, NozzleCheckOfEveryPrintModePrintsOnThePage) {
    const std::string model = GetParam();
    for (const DefinitionMode& m : ModesOf(model)) {
        for (const uint32_t path : {1u, 2u, 3u}) { // sheet feeder, manual feed, roll
            SCOPED_TRACE(m.index + " path " + std::to_string(path));
            fs::remove(job());
            HTMW_INFO_EX r = record(m);
            r.p_path = path;
            r.extension_param |= kHTMWNozzleCheck;
            ASSERT_EQ(run(r), kPdOk);
            const int32_t bits = m.h == 2880 ? 1 : 2;
            std::vector<uint8_t> bytes = hl::test::ReadFileBytes(job());
            if (model == "QM09") {
                road::Bytes pattern;
                ASSERT_EQ(
                    road::LoadNozzlePattern(resources() / road::NozzlePatternName(bits), pattern),
                    kPdOk);
                bytes = hl::test::ExpectPatternPrintsOnThePage(std::move(bytes), pattern, kColour);
                ASSERT_FALSE(bytes.empty());
            }
            jobdecode::DecodeOptions o;
            o.inks.assign(std::begin(kColour), std::end(kColour));
            const jobdecode::DecodedJob d = jobdecode::DecodeJob(bytes, o);
            for (const auto& e : d.errors) {
                ADD_FAILURE() << e.offset << ": " << e.message;
            }
            hl::test::ExpectPlanesOnThePage(d, g_capture, bits, int32_t(float(m.h * 3) / 25.4f),
                                            kColour);
        }
    }
}

// The fine mode of the model's first media, with the third path naming `data` as a calibration
// record (option tag 560) or colour-identification data (tag 514).
TEST_P(FrontendAModelsJobTest, CalibrationRecordChangesTheDotsAsTheDotSizeCalibrationSays) {
    const DefinitionMode mode = ModesOf(GetParam())[1];
    ASSERT_EQ(mode.h, 1440u);
    ASSERT_EQ(run(record(mode)), kPdOk);
    const std::vector<uint8_t> plain = hl::test::ReadFileBytes(job());
    const hl::test::PlaneCapture plainRun = g_capture;
    auto runWith = [&](const std::vector<uint8_t>& data, uint32_t flag) {
        const fs::path path = m_dir / "dat00001.clb";
        hl::test::WriteFileBytes(path, data);
        HTMW_INFO_EX r = record(mode);
        r.extension_param |= flag;
        std::strcpy(r.data_path, path.c_str());
        return run(r);
    };

    // An identity record changes nothing.
    std::vector<std::array<uint16_t, 256>> tables(8, hl::test::Scaled(1.0));
    ASSERT_EQ(runWith(hl::test::CalibrationRecord(tables), kHTMWCalibRecordPath), kPdOk);
    EXPECT_EQ(hl::test::ReadFileBytes(job()), plain);
    // Colour-identification data go to the colour engine as option 514, which only the
    // monochrome-photo engine reads: the colour modes print as without them.
    ASSERT_EQ(runWith({0, 2, 0, 7}, kHTMWColorIDPath), kPdOk);
    EXPECT_EQ(hl::test::ReadFileBytes(job()), plain);

    // A record that lightens cyan takes cyan dots away (all of them when it maps every level
    // to 0) and leaves the other inks as they were.
    hl::test::ExpectCyanRecordsLightenOnlyCyan(
        [&](const std::vector<uint8_t>& data) {
            return runWith(data, kHTMWCalibRecordPath) == kPdOk;
        },
        [&](int32_t p) { return hl::test::DotsOfPlane(plainRun, size_t(p)); },
        [&](int32_t p) { return hl::test::DotsOfPlane(g_capture, size_t(p)); });
}

// Modes outside the model's table are refused before anything is written.
TEST_P(FrontendAModelsJobTest, ModesWithoutARowAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        DefinitionMode mode;
    } cases[] = {
        {"a media id of no row", {"", 99, 720, 720, 0}},
        {"720 x 1440", {"", 2, 720, 1440, 0}},
        {"plain paper at 2880 x 1440", {"", 7, 2880, 1440, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(job());
        EXPECT_EQ(run(record(c.mode)), kPdInvalid);
        EXPECT_FALSE(fs::exists(job()));
        EXPECT_TRUE(g_capture.lines.empty());
        for (const auto& e : fs::directory_iterator(m_dir.path())) {
            EXPECT_FALSE(e.path().filename().string().starts_with("Chart.prn")) << e.path();
        }
    }
}

// A disk that fills while the page's last raster lines are written fails the job as a failed
// write and leaves no job file; the same job without the limit is complete.
TEST_P(FrontendAModelsJobTest, FullDiskAtTheLastLinesFailsTheJob) {
    const HTMW_INFO_EX r = record(ModesOf(GetParam())[1]);
    ASSERT_EQ(run(r), kPdOk);
    const jobdecode::DecodedJob complete = jobdecode::DecodeJob(hl::test::ReadFileBytes(job()));
    ASSERT_TRUE(complete.ok());
    const size_t lastLine = hl::test::LastRasterLineOffset(complete);
    ASSERT_GT(lastLine, 0u);
    fs::remove(job());
    // The file-size limit stands in for the full disk: writes past it fail (EFBIG). It falls
    // inside the last raster line.
    const auto code = PdCode(hl::test::WithFileSizeLimit(
        lastLine + 4, [&] { return int32_t(run(r)); }));
    EXPECT_EQ(code, kPdFlushFailed);
    EXPECT_EQ(pd::ToJobResult(code), kHTMWFlushFailed);
    EXPECT_TRUE(noJobFiles());
}

// A failure at any stage of the job answers its code and leaves no job file: the chart, the
// pack's colour table, the chart's last lines (read during the raster) and the nozzle pattern
// that QM09 appends after the raster.
TEST_P(FrontendAModelsJobTest, FailingStagesLeaveNoJobFile) {
    const std::string model = GetParam();
    const DefinitionMode mode = ModesOf(model)[1];
    hl::test::ScratchDir pack("hl-frontenda-pack");
    const fs::path cut = m_dir / "cut.tif";
    ASSERT_TRUE(hl::test::WriteChartWithoutItsLastStrip(cut, m_form, m_pixels));
    // QM09 appends the pattern file below the chart; QM10 to QM12 ask the printer for its own.
    const bool appendsPattern = model == "QM09";
    const std::string lut = model == "QM09" ? "HT/Wumk101.bin" : "PK/ZUpke101.bin";
    struct Case {
        const char* name;
        std::function<void(HTMW_INFO_EX&)> change;
        PdCode code;
    };
    const Case cases[] = {
        {"no chart",
         [&](HTMW_INFO_EX& r) { std::strcpy(r.tiff_path, (m_dir / "none.tif").c_str()); },
         kPdInvalid},
        {"no colour table",
         [&](HTMW_INFO_EX&) {
             m_resources = pack.path();
             fs::remove(pack.path() / lut);
         },
         kPdMissingResource},
        {"the chart's last lines unreadable",
         [&](HTMW_INFO_EX& r) { std::strcpy(r.tiff_path, cut.c_str()); }, kPdReadFailed},
        // A job folder that is a plain file: the job file cannot be opened.
        {"the job under a plain file",
         [&](HTMW_INFO_EX& r) {
             hl::test::WriteFileText(m_dir / "plain", "not a folder");
             std::strcpy(r.prn_path, (m_dir / "plain" / "job.prn").c_str());
         },
         kPdOpenFailed},
        {"no nozzle pattern",
         [&](HTMW_INFO_EX& r) {
             m_resources = pack.path();
             fs::remove(pack.path() / "NozzlePattern.prn");
             r.extension_param |= kHTMWNozzleCheck;
         },
         appendsPattern ? kPdMissingResource : kPdOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_resources.clear();
        fs::remove_all(pack.path());
        fs::copy(resources(), pack.path(), fs::copy_options::recursive);
        HTMW_INFO_EX r = record(mode);
        c.change(r);
        EXPECT_EQ(run(r), c.code);
        EXPECT_EQ(noJobFiles(), c.code != kPdOk);
        fs::remove(job());
    }
}

// With the bands' ink planes on other threads the job is the in-line job, byte for byte, over the
// real engine (the capture runs whole bands in line): a chart long enough for many groups of
// bands in flight, in a mode of each resolution, with the loop in line ("0"), at the default cap
// ("1") and capped at two and six threads; a failed read ends the job alike.
TEST_P(FrontendAModelsJobTest, JobIsTheSameOnEveryThreadCount) {
    genB::HtSetEngineOps(genB::HT_KIND_REFINE, nullptr);
    hl::test::ChartForm form;
    form.width = 96;
    form.length = 300;
    std::vector<uint8_t> pixels(size_t(form.width) * form.length * 8);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = uint8_t((i * 37 + (i / 800) * 11) & 0xFF);
    }
    ASSERT_TRUE(hl::test::WriteChart(m_dir / "chart.tif", form, pixels));
    std::map<uint32_t, DefinitionMode> byResolution;
    for (const DefinitionMode& m : ModesOf(GetParam())) {
        byResolution.emplace(m.h * 10000 + m.v, m);
    }
    ASSERT_FALSE(byResolution.empty());
    for (const auto& byRes : byResolution) {
        const DefinitionMode& m = byRes.second; // a lambda cannot capture a structured binding
        SCOPED_TRACE(m.index);
        hl::test::ExpectTheSameJobAtEveryThreadCount([&] {
            fs::remove(job());
            EXPECT_EQ(run(record(m)), kPdOk);
            return hl::test::ReadFileBytes(job());
        });
    }
    // A chart whose last lines cannot be read fails the same way on threads, many bands after
    // the first ones went to the planes' workers, and leaves no job file.
    const fs::path cut = m_dir / "cut.tif";
    ASSERT_TRUE(hl::test::WriteChartWithoutItsLastStrip(cut, form, pixels));
    HTMW_INFO_EX r = record(byResolution.begin()->second);
    std::strcpy(r.tiff_path, cut.c_str());
    hl::test::AtEveryHalftoneThreadCount([&] {
        fs::remove(job());
        EXPECT_EQ(run(r), kPdReadFailed);
        EXPECT_TRUE(noJobFiles());
    });
}

// The plug-in prints nothing into the host's log while its chart check, its size estimate and
// its chart reader meet a damaged chart: libtiff's errors and warnings stay with their handles,
// and the job answers its code.
TEST_P(FrontendAModelsJobTest, DamagedChartsPrintNothing) {
    using genB::test::TiffDamage;
    hl::test::ChartForm lzw = m_form;
    lzw.compression = COMPRESSION_LZW;
    const struct {
        const char* name;
        hl::test::ChartForm form;
        TiffDamage damage;
        PdCode code;
    } cases[] = {
        {"not a TIFF", m_form, TiffDamage::NotATiff, kPdOpenFailed},
        {"directory past the end", m_form, TiffDamage::DirectoryPastEnd, kPdOpenFailed},
        {"unknown tag out of order", m_form, TiffDamage::UnknownTagUnsorted, kPdOk},
        {"LZW strip cut short", lzw, TiffDamage::StripCutShort, kPdReadFailed},
    };
    const HTMW_INFO_EX r = record(ModesOf(GetParam())[1]);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(hl::test::WriteDamagedChart(m_dir / "chart.tif", c.form, c.damage));
        fs::remove(job());
        ::testing::internal::CaptureStderr();
        const PdCode code = run(r);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(noJobFiles(), code != kPdOk);
    }
}

INSTANTIATE_TEST_SUITE_P(Models, FrontendAModelsJobTest,
                         ::testing::Values("QM09", "QM10", "QM11", "QM12"));

} // namespace
} // namespace hl::frontA
