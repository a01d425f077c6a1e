// Whole generation-E jobs over the generation-E halftone library and the QM17 halftone set,
// read back by the job decoder: the printed planes are the ones the library made.
#include "gen-e/job/CHTMW.h"
#include "gen-e/engine/ImagingEngine.h"

#include "ChartJobFixture.h"
#include "ChartTiff.h"
#include "GenEJobFixture.h"
#include "htgen/QM17HalftoneSet.h"
#include "jobdecode/JobDecoder.h"
#include "mwgen/RcgWeavesE.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace hl::genE;
using hl::HTMW_INFO_EX;

namespace {

namespace fs = std::filesystem;

// The library's front, keeping every output line it makes, in page order.
struct RecordingLibrary final : hl::road::EngineInterface {
    ImagingEngine library;
    std::vector<std::vector<uint8_t>> lines;
    uint32_t planeBytes = 0;

    int32_t MrhtInit(hl::road::MrhtCommonHandle** handle, int32_t version,
                     const hl::road::MRHT_INIT_INFO& param) override {
        return library.MrhtInit(handle, version, param);
    }
    int32_t Halftone(hl::road::MrhtCommonHandle* handle, const uint8_t* const* in,
                     uint8_t* const* out, uint32_t bytes, uint32_t dots, uint32_t count,
                     uint32_t lineNo) override {
        const int32_t code = library.Halftone(handle, in, out, bytes, dots, count, lineNo);
        planeBytes = bytes;
        for (uint32_t l = 0; l < count && l < 2; ++l) {
            lines.emplace_back(out[l], out[l] + 8 * size_t(bytes));
        }
        return code;
    }
    int32_t HalftonePageEnd(hl::road::MrhtCommonHandle* handle) override {
        return library.HalftonePageEnd(handle);
    }
    int32_t MrhtEnd(hl::road::MrhtCommonHandle* handle) override {
        return library.MrhtEnd(handle);
    }
};

// One job of a chart of `samples` channels, checked against the library's lines.
void RunAndDecode(uint16_t samples) {
    hl::test::ScratchDir dir{"hl-genelibjob"};
    hl::test::ScopedEnv env;
    env.Set("TZ", "UTC");
    hl::ManualClock clock{hl::genE::test::FixedMoment()};
    const fs::path res = dir / "Res";
    hl::genE::test::WriteMicroweaveSet(res);
    for (const hl::res::PackFile& f : hl::res::QM17HalftoneFiles()) {
        fs::create_directories((res / f.path).parent_path());
        hl::test::WriteFileBytes(res / f.path, f.bytes);
    }
    hl::test::WriteFileText(res / "PrintSettings.ini",
                            hl::genE::test::SettingsText(
                                hl::genE::test::Rows({"11, 0, 1, 720, 720, 0, 0, 1, 0, 2, 101, -1, 0, 1"}),
                                hl::genE::test::Rows({"11 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 5 0"})));
    hl::test::ChartForm chart;
    chart.width = 24;
    chart.length = 6;
    chart.xRes = 720.0f;
    chart.yRes = 720.0f;
    chart.samples = samples;
    chart.extraSamples = samples == 8 ? 4 : 0;
    chart.photometric = samples == 8 ? PHOTOMETRIC_SEPARATED : PHOTOMETRIC_RGB;
    std::vector<uint8_t> pixels = hl::test::ChartPixels(chart);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = uint8_t(53 * i + 7);
    }
    ASSERT_TRUE(hl::test::WriteChart(dir / "Chart.tif", chart, pixels));
    HTMW_INFO_EX record = hl::test::ChartJobRecord(dir / "Chart.tif", dir / "Chart.prn", 720, 720);
    record.media = 11;
    record.expand = 4;
    record.p_path = 1;
    JobSetup setup;
    setup.resourceFolder = res;
    setup.clock = &clock;
    setup.freeSpace = [](const fs::path&) { return std::optional<uint64_t>(uint64_t{1} << 40); };
    RecordingLibrary library;
    ASSERT_EQ(hl::pd::ToJobResult(RunGenEJob(&record, library, setup)), 0);
    ASSERT_EQ(library.lines.size(), size_t(chart.length));

    const auto decoded = hl::jobdecode::DecodeJob(hl::test::ReadFileBytes(dir / "Chart.prn"));
    for (const auto& e : decoded.errors) {
        ADD_FAILURE() << e.offset << ": " << e.message;
    }
    ASSERT_EQ(decoded.h_res, 720);
    ASSERT_EQ(decoded.v_res, 720);
    const int32_t left = int32_t(float(720 * 3) / 25.4f);
    const int32_t below =
        hl::res::RcgWeaveUnitE(hl::res::RcgWeaveE::SingleRow).weave_modes[0].position_base;
    const int32_t top = decoded.page.top_margin + 420 + below;
    int32_t mismatches = 0;
    int32_t inked = 0;
    const hl::jobdecode::DotPlane none;
    for (uint32_t p = 0; p < 8; ++p) {
        const auto found = decoded.planes.find(hl::res::kRcgPrinterCodes[p]);
        const auto& rows = found == decoded.planes.end() ? none.rows : found->second.rows;
        for (uint32_t y = 0; y < chart.length; ++y) {
            const auto row = rows.find(top + int32_t(y));
            for (uint32_t x = 0; x < chart.width; ++x) {
                const uint8_t byte = library.lines[y][p * library.planeBytes + x / 4];
                const uint8_t want = (byte >> (6 - 2 * (x % 4))) & 3;
                inked += want != 0;
                const size_t at = size_t(left) + x;
                const uint8_t got = row == rows.end() || at >= row->second.size() ? 0 : row->second[at];
                if (got != want && ++mismatches < 6) {
                    ADD_FAILURE() << "plane " << p << " raster " << y << " dot " << x
                                  << " printed " << int(got) << " for " << int(want);
                }
            }
        }
        for (const auto& [r, dots] : rows) {
            if ((r < top || r >= top + int32_t(chart.length)) &&
                std::any_of(dots.begin(), dots.end(), [](uint8_t d) { return d; })) {
                ADD_FAILURE() << "a dot on raster " << r;
                break;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(inked, 0);
}

// An RGB and an eight-ink chart of 24 x 6 pixels at 720 dpi through the colour path of the
// "plain" rows (UBEC halftone, two bits per dot) at 720 x 720 on the single-row weave: every dot
// the library made is printed where the page puts it (420 dummy rasters and the weave's start
// below the top margin, 3 mm in), nothing else, and the chart leaves dots on the page.
TEST(GenELibraryJobTest, TheDecodedJobHoldsTheLibrarysPlanes) {
    for (const uint16_t samples : {uint16_t(3), uint16_t(8)}) {
        SCOPED_TRACE(samples);
        RunAndDecode(samples);
    }
}

} // namespace
