// A simulated table-top instrument: it measures a simulated print (SimulatedPrint.h) at the
// patches of an instrument plug-in's chart and writes what it read as a measurement file, the
// export the measurement-file instrument (MRHLSpectrolino) reads.
//
// Where the patches are: the chart's gradation grid (the first patch grid of the model folder's
// TiffSettings.ini), laid out as the application's chart composer draws it on the plug-in's base
// picture (the grid's rows are the target file's rows plus the chart-identification rows of
// ChartID.txt), then placed on the page by the job geometry (the picture's pixels scaled to the
// job's dots from the page origin).
#pragma once

#include "simprint/SimulatedPrint.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hl::simprint {

// One patch of the chart in pixels of the base picture (half-open ranges).
struct ChartPatch {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
};

struct ChartLayout {
    std::vector<ChartPatch> patches; // in the order the instrument reports them
    int32_t rowLength = 0;           // patches per row (with the chart-ID columns)
    double resolutionX = 0.0;        // pixels per inch of the base picture
    double resolutionY = 0.0;
};

// The layout of the chart of a model folder of an instrument plug-in's Resources (e.g.
// ".../MRHLSpectrolino.bundle/Resources/QM04") for a base calibration index ("040120"); the
// picture's resolution from the TIFF named by `picture` in that folder. Nothing, with the reason
// in *error, when a file is missing or does not describe a patch grid.
std::optional<ChartLayout> ReadChartLayout(const std::filesystem::path& modelFolder,
                                           const std::string& baseIndex, const std::string& picture,
                                           std::string* error);

// Where the picture lies on the decoded page: its pixel (0, 0) at dot (originX, originY), every
// pixel `dotsPerPixelX` by `dotsPerPixelY` dots.
struct JobGeometry {
    double originX = 0.0;
    double originY = 0.0;
    double dotsPerPixelX = 1.0;
    double dotsPerPixelY = 1.0;
};

// The print-data plug-ins print a chart picture's pixels as 1/180 inch (the job record's
// expansion is the smaller resolution / 180), whatever resolution the picture states.
inline constexpr double kChartPixelsPerInch = 180.0;
// Where the print-data plug-ins of generation B put the chart on the paper: the page-size
// records of the job place its top 0.1167 inch below the paper's top edge.
inline constexpr double kChartTopOnPaper = 0.1167;

// The geometry of a job printed from the chart picture: each pixel the job's resolutions over
// kChartPixelsPerInch, the picture's top left corner `leftInches` right of the paper's left edge
// and `topInches` below its top edge (the decoder places the dots on the paper).
JobGeometry GeometryOf(const jobdecode::DecodedJob& job, double topInches, double leftInches = 0.0);

// The aperture the instrument reads of a patch: its middle `share` (0 to 1) in each direction.
DotRect Aperture(const ChartPatch& patch, const JobGeometry& geometry, double share = 0.5);

// Every patch of the layout as the instrument reads it, in order.
std::vector<Lab> MeasureChart(const SimulatedPrint& print, const ChartLayout& layout,
                              const JobGeometry& geometry, MeasurementNoise& noise);

// The measurement file of the values: CGATS text with CR LF line ends, instrument "SpectroScan",
// D50 / 2 degrees / absolute white, no UV-cut filter, one row per patch (SAMPLE_ID, SAMPLE_NAME,
// LAB_L, LAB_A, LAB_B with two decimals).
std::string MeasurementFileText(const std::vector<Lab>& measured, int32_t rowLength);

// The measurement file (MeasurementFileText) of a printer job as the instrument reads its chart:
// the job decoded, printed by the printer model, and each patch of the layout measured at the
// geometry of GeometryOf(job, topInches), with noise from `seed`. Nothing, with the reason
// in *error, for a job that does not decode or leaves every patch blank (a job that is no chart,
// such as a nozzle check).
std::optional<std::string> MeasureJob(std::span<const uint8_t> job, const ChartLayout& layout,
                                      const PrinterParameters& printer, double topInches,
                                      uint64_t seed, std::string* error);

// A job measured as its bytes arrive, with the results of MeasureJob: the job is decoded as a
// stream (jobdecode::JobStream) that keeps of the page only the dots inside the patches'
// apertures (placed at the resolutions of the job's bands), and no command. What it holds is
// bounded by the chart, whatever the job's size: the bytes of one command waiting for the rest
// (at most 128 KiB, and a 64 KiB piece of what follows), the raster row being unpacked (at most
// 64 KiB) and per plane the rasters the apertures cross, each up to the right edge of the
// rightmost aperture on it (jobdecode::DotPlane rows start at the paper's left edge). The layout
// is kept by reference and must outlive the measurement.
class JobMeasurement {
public:
    JobMeasurement(const ChartLayout& layout, PrinterParameters printer, double topInches,
                   uint64_t seed);
    void feed(std::span<const uint8_t> bytes);
    // MeasureJob's answer for the bytes fed and `last`; called once.
    std::optional<std::string> finish(std::span<const uint8_t> last, std::string* error);
    // What the decoding stream holds (jobdecode::JobStream::heldBytes).
    size_t heldBytes() const { return m_stream.heldBytes(); }

private:
    const ChartLayout& m_layout;
    PrinterParameters m_printer;
    double m_top;
    uint64_t m_seed;
    jobdecode::JobStream m_stream;
};

// MeasureJob for the job in `file`, read and measured in pieces of 64 KiB (JobMeasurement), so
// that a job of any size is measured within the same memory. A file that cannot be read is
// reported like a job that does not decode.
std::optional<std::string> MeasureJobFile(const std::filesystem::path& file,
                                          const ChartLayout& layout,
                                          const PrinterParameters& printer, double topInches,
                                          uint64_t seed, std::string* error);

} // namespace hl::simprint
