// Whole QM01HT jobs over generation A's real engine (the engine entry, the colour management and
// the colour halftone engine over the authored resource set): a chart at 720 x 720 with one bit
// a dot and with the bundle's own two bits a dot, decoded as the printer reads it into exactly
// the planes the engine handed to the writer, and the same job twice in one process giving the
// same dots.
#include "gen-a/engine/EngineEntry.h"

#include "ChartJobFixture.h"
#include "ChartTiff.h"
#include "JobPlanes.h"
#include "gen-a/job/CHTMW.h"
#include "htgen/GenAHalftoneSet.h"
#include "jobdecode/JobDecoder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>

namespace hl::genA {
namespace {

namespace fs = std::filesystem;

// The raster commands' colour codes of the ten planes (C, M, Y, K, c, m, lk, llk and the two
// further inks).
constexpr int32_t kTenInkColours[10] = {0x02, 0x01, 0x04, 0x00, 0x12, 0x11, 0x10, 0x30, 0x0A, 0x0B};

// Generation A's engine with every output line it hands on kept.
class WatchedEngine final : public road::EngineInterface {
public:
    int32_t MrhtInit(MrhtCommonHandle** handle, int32_t version,
                     const road::MRHT_INIT_INFO& param) override {
        return m_engine.MrhtInit(handle, version, param);
    }
    int32_t Halftone(MrhtCommonHandle* handle, const uint8_t* const* in, uint8_t* const* out,
                     uint32_t planeBytes, uint32_t dots, uint32_t lines, uint32_t lineNo) override {
        const int32_t rc = m_engine.Halftone(handle, in, out, planeBytes, dots, lines, lineNo);
        planes.Add(out, lines, planeBytes);
        return rc;
    }
    int32_t HalftonePageEnd(MrhtCommonHandle* handle) override {
        return m_engine.HalftonePageEnd(handle);
    }
    int32_t MrhtEnd(MrhtCommonHandle* handle) override { return m_engine.MrhtEnd(handle); }

    test::PlaneCapture planes{{}, 0, 10};

private:
    ImagingEngine m_engine;
};

// The bundle's settings with plain paper's 720 x 720 mode printed with one bit a dot (the dot
// size of the bundle's one-bit mode), so that the generation's one-bit 1x1 ten-ink module runs.
std::string OneBitSettings() {
    std::istringstream in(res::GenAPrintSettings());
    std::string out;
    for (std::string line; std::getline(in, line);) {
        if (line.find("=7, 0, 107, 720, 720,") != std::string::npos) {
            const size_t bits = line.rfind(", 2, 16, -1, 0");
            if (bits != std::string::npos) {
                line.replace(bits, std::string(", 2, 16, -1, 0").size(), ", 1, 5, -1, 0");
            }
        }
        out += line + "\n";
    }
    return out;
}

class WholeJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_resources);
        fs::copy(fs::path(HL_QM01_RESOURCES) / "HT", m_resources / "HT",
                 fs::copy_options::recursive);
        const std::string settings = OneBitSettings();
        ASSERT_NE(settings.find("=7, 0, 107, 720, 720, 0, 0, 1, 0, 1, 5, -1, 0"),
                  std::string::npos);
        test::WriteFileText(m_resources / "PrintSettings.ini", settings);
        test::ChartForm form;
        form.width = kWidth;
        form.length = kLength;
        form.samples = 10;
        form.extraSamples = 6;
        form.xRes = form.yRes = 360.0f;
        m_pixels = test::ChartPixels(form);
        ASSERT_TRUE(test::WriteChart(chart(), form, m_pixels));
    }

    fs::path chart() const { return m_dir / "chart.tif"; }
    fs::path job() const { return m_dir / "Chart.prn"; }
    HTMW_INFO_EX record() const {
        HTMW_INFO_EX r = test::ChartJobRecord(chart(), job(), 720, 720);
        r.media = 7; // plain paper
        r.ink_mode = 0;
        r.expand = 4;
        r.p_path = 1;
        r.top_margin = 0; // the chart from the page format's top margin
        return r;
    }
    // One job through the generation's road with `engine`; the job's result.
    PdCode run(WatchedEngine& engine) {
        JobSetup setup;
        setup.makeLink = [&engine](const road::ResourceTemplate& r) {
            return std::make_unique<CMRHTLink>(engine, r);
        };
        const HTMW_INFO_EX r = record();
        return RunGenAJob(*FindGenAModel("QM01"), &r, m_resources, &setup);
    }

    static constexpr uint32_t kWidth = 24, kLength = 12;
    test::ScratchDir m_dir{"hl-gena-wholejob"};
    fs::path m_resources = m_dir / "Resources";
    std::vector<uint8_t> m_pixels;
};

TEST_F(WholeJobTest, AOneBitJobAt720DecodesToTheEnginesPlanesTheSameTwice) {
    WatchedEngine first;
    ASSERT_EQ(run(first), kPdOk);
    const std::vector<uint8_t> bytes = test::ReadFileBytes(job());
    const jobdecode::DecodedJob d = jobdecode::DecodeJob(bytes);
    for (const auto& e : d.errors) {
        ADD_FAILURE() << e.offset << ": " << e.message;
    }
    EXPECT_EQ(d.h_res, 720);
    EXPECT_EQ(d.v_res, 720);
    EXPECT_EQ(d.pages, 1);
    // Two output lines for every chart line (360 dpi to 720), one bit a dot.
    ASSERT_EQ(first.planes.lines.size(), size_t(kLength) * 2);
    EXPECT_EQ(first.planes.planeBytes, (kWidth * 2 + 7) / 8);
    ASSERT_NO_FATAL_FAILURE(test::ExpectPlanesOnThePage(
        d, first.planes, 1, int32_t(float(720 * 3) / 25.4f), kTenInkColours));
    EXPECT_GE(test::InkedPlanes(first.planes), 8);

    // The same job again in the same process: the engine starts every job and page afresh.
    fs::remove(job());
    WatchedEngine second;
    ASSERT_EQ(run(second), kPdOk);
    EXPECT_EQ(second.planes.lines, first.planes.lines);
    EXPECT_EQ(test::ReadFileBytes(job()), bytes);
}

// The bundle's own 720 x 720 mode: two bits a dot through the ten-ink two-bit 1x1 module (its
// planes frozen, so that a change of the module's dots shows), one band of a plane four dots a
// byte on the page where the job decoder finds it.
TEST_F(WholeJobTest, ATwoBitJobAt720DecodesToTheEnginesPlanes) {
    const std::string settings = res::GenAPrintSettings();
    ASSERT_NE(settings.find("=7, 0, 107, 720, 720, 0, 0, 1, 0, 2, 16, -1, 0"), std::string::npos);
    test::WriteFileText(m_resources / "PrintSettings.ini", settings);
    WatchedEngine engine;
    ASSERT_EQ(run(engine), kPdOk);
    const std::vector<uint8_t> bytes = test::ReadFileBytes(job());
    const jobdecode::DecodedJob d = jobdecode::DecodeJob(bytes);
    for (const auto& e : d.errors) {
        ADD_FAILURE() << e.offset << ": " << e.message;
    }
    EXPECT_EQ(d.h_res, 720);
    EXPECT_EQ(d.v_res, 720);
    EXPECT_EQ(d.pages, 1);
    ASSERT_EQ(engine.planes.lines.size(), size_t(kLength) * 2);
    EXPECT_EQ(engine.planes.planeBytes, (kWidth * 2 * 2 + 7) / 8);
    ASSERT_NO_FATAL_FAILURE(test::ExpectPlanesOnThePage(
        d, engine.planes, 2, int32_t(float(720 * 3) / 25.4f), kTenInkColours));
    EXPECT_GE(test::InkedPlanes(engine.planes), 8);
    // Some dot of every size is printed.
    uint32_t sizes = 0;
    for (const auto& line : engine.planes.lines) {
        for (uint8_t b : line) {
            for (int32_t i = 0; i < 8; i += 2) {
                sizes |= 1u << ((b >> i) & 3);
            }
        }
    }
    EXPECT_EQ(sizes, 0xFu);
    std::vector<uint8_t> all;
    for (const auto& line : engine.planes.lines) {
        all.insert(all.end(), line.begin(), line.end());
    }
    EXPECT_EQ(test::Fnv1a64(all), 0xB89A52D292EFA35Eull) << "the frozen planes of the two-bit job";
}

} // namespace
} // namespace hl::genA
