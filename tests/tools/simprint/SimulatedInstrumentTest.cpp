// The simulated instrument: the chart layout read from an instrument plug-in's generated
// resources, the apertures on the page, and measurement files the measurement-file plug-in
// reads back.
#include "simprint/SimulatedInstrument.h"

#include "foundation/SafeFiles.h"
#include "instruments/plugin/MeasurementFile.h"
#include "interfaces/MRDResults.h"
#include "jobdecode/MwSampleJob.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>

namespace hl::simprint {
namespace {

namespace fs = std::filesystem;

const fs::path kQM04 =
    fs::path(HL_INSTRUMENT_RESOURCES_DIR) / "MRHLSpectrolino" / "Resources" / "MIRAL QM04";

// QM04's chart: six ink rows of 17 patches (7 mm, rows 4 pixels apart at 180 dpi, the resolution a
// chart pixel prints at) from (15, 40) mm, and the chart-identification row below them.
TEST(SimulatedInstrument, ReadsTheGradationGridOfTheChart) {
    std::string error;
    const auto layout = ReadChartLayout(kQM04, "040120", "Spectrolino.tif", &error);
    ASSERT_TRUE(layout) << error;
    EXPECT_EQ(layout->rowLength, 17);
    ASSERT_EQ(layout->patches.size(), 7u * 17u);
    EXPECT_EQ(layout->resolutionX, kChartPixelsPerInch);
    EXPECT_EQ(layout->resolutionY, kChartPixelsPerInch);
    const ChartPatch& first = layout->patches[0];
    EXPECT_EQ(first.x0, 106); // 15 mm
    EXPECT_EQ(first.y0, 283); // 40 mm
    EXPECT_EQ(first.x1 - first.x0, 50);
    EXPECT_EQ(first.y1 - first.y0, 50);
    EXPECT_EQ(layout->patches[1].x0, first.x1); // no gap between columns
    EXPECT_EQ(layout->patches[17].x0, first.x0);
    EXPECT_EQ(layout->patches[17].y0, first.y1 + 4);
    EXPECT_EQ(layout->patches[6 * 17].y0, 283 + 298 + 6 * 4); // 42 mm, rounded once
}

TEST(SimulatedInstrument, MissingFilesAreReported) {
    hl::test::ScratchDir dir("hl-simprint");
    std::string error;
    EXPECT_FALSE(ReadChartLayout(dir.path(), "040120", "Spectrolino.tif", &error));
    EXPECT_NE(error.find("incomplete"), std::string::npos) << error;
    fs::copy(kQM04, dir.path(), fs::copy_options::recursive);
    EXPECT_FALSE(ReadChartLayout(dir.path(), "040120", "None.tif", &error));
    EXPECT_NE(error.find("None.tif"), std::string::npos) << error;
    EXPECT_FALSE(ReadChartLayout(dir.path(), "999999", "Spectrolino.tif", &error));
}

TEST(SimulatedInstrument, AperturesScaleThePictureToTheJobsDots) {
    jobdecode::DecodedJob job;
    job.h_res = 1440;
    job.v_res = 720;
    JobGeometry g = GeometryOf(job, kChartTopOnPaper);
    EXPECT_DOUBLE_EQ(g.dotsPerPixelX, 8.0);
    EXPECT_DOUBLE_EQ(g.dotsPerPixelY, 4.0);
    EXPECT_DOUBLE_EQ(g.originX, 0.0);
    EXPECT_NEAR(g.originY, 84.0, 0.05); // 0.1167 inch at 720 dpi
    EXPECT_DOUBLE_EQ(GeometryOf(job, 0.0, 0.5).originX, 720.0);
    g.originX = 100;
    g.originY = 50;
    const DotRect whole = Aperture({10, 20, 30, 40}, g, 1.0);
    EXPECT_EQ(whole.x0, 180);
    EXPECT_EQ(whole.y0, 130);
    EXPECT_EQ(whole.x1, 340);
    EXPECT_EQ(whole.y1, 210);
    const DotRect middle = Aperture({10, 20, 30, 40}, g, 0.5);
    EXPECT_EQ(middle.x0, 220);
    EXPECT_EQ(middle.x1, 300);
    EXPECT_EQ(middle.y0, 150);
    EXPECT_EQ(middle.y1, 190);
}

// A measured chart goes through the plug-in's own reader: every row comes back, in order.
TEST(SimulatedInstrument, MeasurementFileReadsBackThroughThePlugInsReader) {
    std::vector<Lab> measured;
    for (int i = 0; i < 119; ++i) {
        measured.push_back({90.0 - i * 0.5, -10.0 + i * 0.125, 20.0 - i * 0.25});
    }
    const std::string text = MeasurementFileText(measured, 17);
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    const Value description = instr::DescribeMeasurement(bytes);
    ASSERT_EQ(description.intAt("ERR"), 0);
    EXPECT_FALSE(instr::MeasuredWithUV(description));
    std::vector<double> lab(119 * 3);
    ASSERT_EQ(instr::ErrValue(instr::MeasuredLab(description, 119, lab)), 0);
    for (size_t i = 0; i < measured.size(); ++i) {
        for (size_t c = 0; c < 3; ++c) {
            EXPECT_NEAR(lab[i * 3 + c], measured[i][c], 0.0051) << i; // two decimals
        }
    }
    // A chart of another size is refused.
    EXPECT_NE(instr::ErrValue(instr::MeasuredLab(description, 102, lab)), 0);
}

// A received job measured as the instrument reads it: the first patch has the printer model's
// colour of the job's dots there, the same seed gives the same file, and jobs that are no chart
// are refused with the reason.
TEST(SimulatedInstrument, MeasureJobReadsThePrintAtThePatches) {
    std::string error;
    const auto layout = ReadChartLayout(kQM04, "040120", "Spectrolino.tif", &error);
    ASSERT_TRUE(layout) << error;
    // A 720 x 720 page of dots that reaches over the first patches (from dot 424 across and
    // raster 1132 down with no top offset).
    const auto page = jobdecode::MakeSamplePage(720, 720, 160, 1400, 3);
    const auto job = jobdecode::RunSampleJob(page);
    ASSERT_TRUE(job);
    const PrinterParameters printer = ReferencePrinter(); // no noise
    const auto text = MeasureJob(job->bytes, *layout, printer, 0.0, 7, &error);
    ASSERT_TRUE(text) << error;
    EXPECT_EQ(MeasureJob(job->bytes, *layout, printer, 0.0, 7, &error), text);

    const std::vector<uint8_t> bytes(text->begin(), text->end());
    const Value description = instr::DescribeMeasurement(bytes);
    ASSERT_EQ(description.intAt("ERR"), 0);
    std::vector<double> lab(layout->patches.size() * 3);
    ASSERT_EQ(
        instr::ErrValue(instr::MeasuredLab(description, int32_t(layout->patches.size()), lab)), 0);
    const jobdecode::DecodedJob decoded = jobdecode::DecodeJob(job->bytes);
    const SimulatedPrint print(decoded, printer);
    const Lab expected = print.colour(Aperture(layout->patches[0], GeometryOf(decoded, 0.0)));
    EXPECT_LT(expected[0], printer.paper[0] - 1.0); // inked
    for (size_t c = 0; c < 3; ++c) {
        EXPECT_NEAR(lab[c], expected[c], 0.0051);
    }

    // A chart two inches down the paper lies below the page's dots (1400 rasters).
    EXPECT_FALSE(MeasureJob(job->bytes, *layout, printer, 2.0, 7, &error));
    EXPECT_NE(error.find("nothing"), std::string::npos) << error;
    // A damaged job.
    const std::vector<uint8_t> damaged(job->bytes.begin(), job->bytes.begin() + 40);
    EXPECT_FALSE(MeasureJob(damaged, *layout, printer, 0.0, 7, &error));
    EXPECT_NE(error.find("does not decode"), std::string::npos) << error;
}

// The most a measurement may hold for the layout at 720 x 720 dpi with `planes` planes: the
// rasters the apertures cross, each up to the right edge of the rightmost aperture, and the
// bytes of commands waiting for their rest (three pieces of 64 KiB).
size_t HeldBound(const ChartLayout& layout, int32_t planes) {
    jobdecode::DecodedJob job;
    job.h_res = 720;
    job.v_res = 720;
    const JobGeometry geometry = GeometryOf(job, 0.0);
    std::map<int32_t, int32_t> rowEnds; // raster: the right edge of its rightmost aperture
    for (const ChartPatch& patch : layout.patches) {
        const DotRect a = Aperture(patch, geometry);
        for (int32_t y = a.y0; y < a.y1; ++y) {
            rowEnds[y] = std::max(rowEnds[y], a.x1);
        }
    }
    size_t bound = 3 * 64 * 1024;
    for (const auto& [raster, end] : rowEnds) {
        bound += size_t(end) * size_t(planes);
    }
    return bound;
}

// A job measured as it arrives holds no more than the chart needs, however long the job: the
// held bytes stay under the chart's bound and the same for a page over the whole chart and a
// three times longer one, while the whole decoded page holds far more and measures the same; a
// file measures as its bytes do.
TEST(SimulatedInstrument, MeasuringAJobAsItArrivesHoldsOnlyWhatThePatchesNeed) {
    std::string error;
    const auto layout = ReadChartLayout(kQM04, "040120", "Spectrolino.tif", &error);
    ASSERT_TRUE(layout) << error;
    const PrinterParameters printer = DriftedPrinter(3);
    const size_t bound = HeldBound(*layout, 4);
    hl::test::ScratchDir dir("hl-simprint");
    std::vector<size_t> held;
    for (int32_t lines : {3000, 9000}) {
        SCOPED_TRACE(lines);
        // 4000 dots across: over every patch (the chart ends 2628 rasters down, 3824 dots across).
        const auto job =
            jobdecode::RunSampleJob(jobdecode::MakeSamplePage(720, 720, 1000, lines, 3));
        ASSERT_TRUE(job);
        JobMeasurement measurement(*layout, printer, 0.0, 11);
        size_t most = 0;
        const std::span<const uint8_t> bytes(job->bytes);
        for (size_t at = 0; at < bytes.size(); at += 64 * 1024) {
            measurement.feed(bytes.subspan(at, std::min<size_t>(64 * 1024, bytes.size() - at)));
            most = std::max(most, measurement.heldBytes());
        }
        const auto text = measurement.finish({}, &error);
        ASSERT_TRUE(text) << error;
        EXPECT_LE(most, bound);
        held.push_back(most);

        const fs::path file = dir.path() / "job.prn";
        ASSERT_FALSE(hl::WriteFileAtomically(file, job->bytes));
        EXPECT_EQ(MeasureJobFile(file, *layout, printer, 0.0, 11, &error), text) << error;
        if (held.size() > 1) {
            continue;
        }
        // The whole page decoded holds every dot of the job, and measures the same.
        const jobdecode::DecodedJob decoded = jobdecode::DecodeJob(job->bytes);
        size_t whole = 0;
        for (const auto& [colour, plane] : decoded.planes) {
            for (const auto& [raster, dots] : plane.rows) {
                whole += dots.size();
            }
        }
        EXPECT_GT(whole, 2 * bound);
        MeasurementNoise noise(11);
        EXPECT_EQ(*text, MeasurementFileText(MeasureChart(SimulatedPrint(decoded, printer), *layout,
                                                          GeometryOf(decoded, 0.0), noise),
                                             layout->rowLength));
    }
    // The dots kept are the same; the bytes waiting for a command's rest may differ.
    EXPECT_NEAR(double(held[1]), double(held[0]), 3 * 64 * 1024);
    EXPECT_FALSE(MeasureJobFile(dir.path() / "none.prn", *layout, printer, 0.0, 11, &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

} // namespace
} // namespace hl::simprint
