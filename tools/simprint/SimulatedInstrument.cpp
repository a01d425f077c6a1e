/*
 * Turns a printer job into the text of a measurement file, as if its chart had been printed and
 * read patch by patch. ReadChartLayout derives the patch rectangles in picture pixels from a model
 * folder, and Aperture maps each one to page dots through a JobGeometry. JobMeasurement uses these
 * apertures twice: while bytes are fed they tell the decoder which dots to keep, and in finish
 * they select the dots whose colour is read. MeasureJob and MeasureJobFile drive it for a job in
 * memory and a job on disk.
 */
#include "simprint/SimulatedInstrument.h"

#include "foundation/IniText.h"
#include "foundation/SafeFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <tiffio.h>

namespace hl::simprint {

namespace {

namespace fs = std::filesystem;

std::optional<std::string> ReadText(const fs::path& path) {
    const auto bytes = ReadRegularFile(path, 1 << 20);
    if (!bytes) {
        return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
}

// The number after a keyword at the start of a line ("NUMBER_OF_SETS 102").
std::optional<int32_t> Keyword(const std::string& text, const std::string& key) {
    size_t at = 0;
    while ((at = text.find(key, at)) != std::string::npos) {
        // A match inside a line does not count: a search for LGOROWLENGTH passes over a line that
        // starts with ADD_LGOROWLENGTH. The blank required after the key likewise rejects longer
        // words that begin with it.
        const bool lineStart = at == 0 || text[at - 1] == '\n';
        const size_t after = at + key.size();
        if (lineStart && after < text.size() && (text[after] == ' ' || text[after] == '\t')) {
            return LeadingInt(std::string_view(text).substr(after + 1));
        }
        at = after;
    }
    return std::nullopt;
}

// Pixels of a length in the unit of the chart records (0 pixels, 1 millimetres, 2 inches),
// rounded as the chart composer rounds.
int32_t Pixels(double value, int32_t unit, double resolution) {
    switch (unit) {
    case 1:
        // The cast truncates, so adding 0.5 first rounds a positive length to the nearest pixel:
        // 10 mm at 180 pixels per inch is 70.87, plus 0.5 is 71.37, giving 71.
        return static_cast<int32_t>(value * resolution / 25.4 + 0.5);
    case 2:
        return static_cast<int32_t>(value * resolution + 0.5);
    default:
        return static_cast<int32_t>(value);
    }
}

// Gives the picture's resolution in pixels per inch. x and y are written even when a tag is
// missing, so they count only if the result is true.
bool PictureResolution(const fs::path& path, double& x, double& y) {
    // libtiff keeps these handlers for the whole process, so they stay off after the return.
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (tif == nullptr) {
        return false;
    }
    float rx = 0.0f;
    float ry = 0.0f;
    uint16_t unit = RESUNIT_INCH;
    const bool ok = TIFFGetField(tif, TIFFTAG_XRESOLUTION, &rx) == 1 &&
                    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &ry) == 1 && rx > 0 && ry > 0;
    // A picture without the unit tag gets the TIFF default, inches.
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFClose(tif);
    // A value per centimetre becomes one per inch: 100 per centimetre is 254 per inch.
    const double scale = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
    x = rx * scale;
    y = ry * scale;
    return ok;
}

} // namespace

std::optional<ChartLayout> ReadChartLayout(const fs::path& modelFolder,
                                           const std::string& baseIndex, const std::string& picture,
                                           std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<ChartLayout> {
        if (error != nullptr) {
            *error = why;
        }
        return std::nullopt;
    };
    const auto settings = ReadText(modelFolder / "TiffSettings.ini");
    const auto target = ReadText(modelFolder / baseIndex / "Target.txt");
    const auto chartId = ReadText(modelFolder / "ChartID.txt");
    if (!settings || !target || !chartId) {
        return fail("the chart description of " + modelFolder.string() + " is incomplete");
    }
    ChartLayout layout;
    if (!PictureResolution(modelFolder / picture, layout.resolutionX, layout.resolutionY)) {
        return fail("cannot read the resolution of " + (modelFolder / picture).string());
    }

    // The gradation grid: the first patch grid (IFNO 0) of the gradation patches (QHID 0).
    const auto count = GetTargetString(*settings, "NOIF", "=");
    // Without NOIF the count is 0, so the loop does not run and the missing grid is reported
    // below.
    const int32_t objects = count ? LeadingInt(*count) : 0;
    std::string section;
    // Sections are numbered from 1, and the search ends at the first match, so a later gradation
    // grid is ignored.
    for (int32_t n = 1; n <= objects && section.empty(); ++n) {
        const std::string name = "INFO" + std::to_string(n);
        const auto kind = GetTargetStringInSection(*settings, "[" + name, "IFNO", "=");
        const auto content = GetTargetStringInSection(*settings, "[" + name, "QHID", "=");
        if (kind && content && LeadingInt(*kind) == 0 && LeadingInt(*content) == 0) {
            section = name;
        }
    }
    if (section.empty()) {
        return fail("TiffSettings.ini has no gradation grid");
    }
    // Keeps a missing key apart from a stored 0, which is a valid order or gap.
    auto value = [&](const char* key) -> std::optional<double> {
        const auto v = GetTargetStringInSection(*settings, "[" + section, key, "=");
        return v ? std::optional<double>(LeadingDouble(*v)) : std::nullopt;
    };
    const auto startX = value("PTSX"), startY = value("PTSY"), startUnit = value("UNNO");
    const auto patchUnit = value("PTUN"), width = value("PATW"), height = value("PATH");
    const auto gapRight = value("GAPR"), gapBottom = value("GAPB");
    const auto direction = value("DIRS"), orderX = value("ORDX"), orderY = value("ORDY");
    if (!startX || !startY || !startUnit || !patchUnit || !width || !height || !gapRight ||
        !gapBottom || !direction || !orderX || !orderY) {
        return fail("the gradation grid of TiffSettings.ini lacks a key");
    }
    // The loops below build the patches in this order only, and readings are numbered by position,
    // so a grid running another way would pair values with the wrong patches.
    if (*direction != 1 || *orderX != 0 || *orderY != 0) {
        return fail("the gradation grid is not laid out row by row from the top left");
    }

    // Rows: the target's rows and the chart-identification rows; columns: the target's row
    // length and the identification columns.
    const auto sets = Keyword(*target, "NUMBER_OF_SETS");
    const auto rowLength = Keyword(*target, "LGOROWLENGTH");
    // The identification rows and columns are optional: an absent keyword or a negative number
    // counts as 0, although ChartID.txt itself must be readable.
    const int32_t addRows = std::max(Keyword(*chartId, "ADD_ROW_NUM").value_or(0), 0);
    const int32_t addColumns = std::max(Keyword(*chartId, "ADD_LGOROWLENGTH").value_or(0), 0);
    // The row length is checked before the remainder is taken, which rules out a division by zero.
    // 102 sets in rows of 17 give 6 rows; 100 sets would leave 15 over and are refused.
    if (!sets || !rowLength || *sets < 1 || *rowLength < 1 || *sets % *rowLength != 0) {
        return fail("the target file does not give whole rows of patches");
    }
    // Identification patches are measured like the others. With 102 sets in rows of 17, one added
    // row and two added columns, the layout has 7 rows of 19, so 133 patches.
    layout.rowLength = *rowLength + addColumns;
    const int32_t rows = *sets / *rowLength + addRows;

    const auto unit = static_cast<int32_t>(*patchUnit);
    // The start position has its own unit, UNNO, separate from the PTUN unit of the patch size.
    const int32_t x0 = Pixels(*startX, static_cast<int32_t>(*startUnit), layout.resolutionX);
    const int32_t y0 = Pixels(*startY, static_cast<int32_t>(*startUnit), layout.resolutionY);
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t top = y0 + Pixels(r * *height, unit, layout.resolutionY) +
                            r * static_cast<int32_t>(*gapBottom);
        const int32_t bottom = y0 + Pixels((r + 1) * *height, unit, layout.resolutionY) +
                               r * static_cast<int32_t>(*gapBottom);
        for (int32_t c = 0; c < layout.rowLength; ++c) {
            // Each edge is rounded from its distance to the grid's start, so rounding errors do
            // not add up along a row. Patches 7 mm wide at 180 pixels per inch have edges at 0,
            // 50, 99 and 149, so widths of 50, 49 and 50. The gap is added as whole pixels,
            // without unit conversion.
            const int32_t left = x0 + Pixels(c * *width, unit, layout.resolutionX) +
                                 c * static_cast<int32_t>(*gapRight);
            const int32_t right = x0 + Pixels((c + 1) * *width, unit, layout.resolutionX) +
                                  c * static_cast<int32_t>(*gapRight);
            layout.patches.push_back({left, top, right, bottom});
        }
    }
    return layout;
}

namespace {

// The division is in floating point, so 600 dots per inch give 3.33 dots per pixel. At 720 a pixel
// is 4 dots, and a top of 0.1167 inch puts the origin at dot 84.02; rounding waits until Aperture.
JobGeometry GeometryAt(int32_t hRes, int32_t vRes, double topInches, double leftInches) {
    JobGeometry g;
    g.dotsPerPixelX = hRes / kChartPixelsPerInch;
    g.dotsPerPixelY = vRes / kChartPixelsPerInch;
    g.originX = leftInches * hRes;
    g.originY = topInches * vRes;
    return g;
}

} // namespace

JobGeometry GeometryOf(const jobdecode::DecodedJob& job, double topInches, double leftInches) {
    return GeometryAt(job.h_res, job.v_res, topInches, leftInches);
}

// Cuts the same margin from opposite sides, then rounds to dots. With share 0.5, a patch from
// pixel 50 to 100 loses 12.5 at each side; at 4 dots per pixel and origin 0 it is read from dot
// 250 to 350. A share of 0 gives an empty rectangle, which reads as bare paper.
DotRect Aperture(const ChartPatch& patch, const JobGeometry& geometry, double share) {
    const double inset = (1.0 - std::clamp(share, 0.0, 1.0)) / 2.0;
    const double w = patch.x1 - patch.x0;
    const double h = patch.y1 - patch.y0;
    auto dotX = [&](double px) {
        return static_cast<int32_t>(std::lround(geometry.originX + px * geometry.dotsPerPixelX));
    };
    auto dotY = [&](double px) {
        return static_cast<int32_t>(std::lround(geometry.originY + px * geometry.dotsPerPixelY));
    };
    return {dotX(patch.x0 + w * inset), dotY(patch.y0 + h * inset), dotX(patch.x1 - w * inset),
            dotY(patch.y1 - h * inset)};
}

// Each patch draws three values from the noise, one per colour component, so the readings repeat
// only for the same seed and the same patch order.
std::vector<Lab> MeasureChart(const SimulatedPrint& print, const ChartLayout& layout,
                              const JobGeometry& geometry, MeasurementNoise& noise) {
    std::vector<Lab> out;
    out.reserve(layout.patches.size());
    for (const ChartPatch& patch : layout.patches) {
        out.push_back(print.measure(Aperture(patch, geometry), noise));
    }
    return out;
}

std::string MeasurementFileText(const std::vector<Lab>& measured, int32_t rowLength) {
    std::string text;
    auto line = [&](const std::string& l) {
        text += l;
        text += "\r\n";
    };
    line("CGATS.17");
    line("ORIGINATOR \"MIRAL HueLedger simulated instrument\"");
    line("INSTRUMENTATION \"SpectroScan\"");
    line("MEASUREMENT_SOURCE \"Illumination=D50 ObserverAngle=2 WhiteBase=Abs Filter=No\"");
    line("NUMBER_OF_SETS " + std::to_string(measured.size()));
    line("LGOROWLENGTH " + std::to_string(rowLength));
    line("NUMBER_OF_FIELDS 5");
    line("BEGIN_DATA_FORMAT");
    line("SAMPLE_ID\tSAMPLE_NAME\tLAB_L\tLAB_A\tLAB_B");
    line("END_DATA_FORMAT");
    line("BEGIN_DATA");
    for (size_t i = 0; i < measured.size(); ++i) {
        // The bounded write cuts an overlong row instead of overrunning the buffer. Numbering
        // starts at 1: a first reading of 95.5, 0.3, -3.5 becomes 1, P1, 95.50, 0.30, -3.50,
        // separated by tabs.
        char row[128];
        std::snprintf(row, sizeof row, "%zu\tP%zu\t%.2f\t%.2f\t%.2f", i + 1, i + 1, measured[i][0],
                      measured[i][1], measured[i][2]);
        line(row);
    }
    line("END_DATA");
    return text;
}

namespace {

jobdecode::DecodeOptions MeasuredDecoding(const ChartLayout& layout, double topInches) {
    jobdecode::DecodeOptions o;
    o.keep_commands = false;
    // The layout is captured by reference, because the decoder calls this later, once it knows a
    // resolution. The left offset of 0 must match the default of GeometryOf that finish uses;
    // otherwise finish would look for dots that were not kept.
    o.keep = [&layout, topInches](int32_t hRes, int32_t vRes) {
        const JobGeometry geometry = GeometryAt(hRes, vRes, topInches, 0.0);
        std::vector<DotRect> apertures;
        apertures.reserve(layout.patches.size());
        for (const ChartPatch& patch : layout.patches) {
            apertures.push_back(Aperture(patch, geometry));
        }
        return apertures;
    };
    return o;
}

} // namespace

JobMeasurement::JobMeasurement(const ChartLayout& layout, PrinterParameters printer,
                               double topInches, uint64_t seed)
    : m_layout(layout), m_printer(std::move(printer)), m_top(topInches), m_seed(seed),
      m_stream(MeasuredDecoding(layout, topInches)) {}

void JobMeasurement::feed(std::span<const uint8_t> bytes) {
    m_stream.feed(bytes);
}

std::optional<std::string> JobMeasurement::finish(std::span<const uint8_t> last,
                                                  std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<std::string> {
        if (error != nullptr) {
            *error = why;
        }
        return std::nullopt;
    };
    const jobdecode::DecodedJob decoded = m_stream.finish(last);
    if (!decoded.ok()) {
        return fail("the job does not decode: " + decoded.errors.front().message);
    }
    // The print holds pointers to the planes inside decoded, so decoded must live as long as print
    // does.
    const SimulatedPrint print(decoded, m_printer);
    const JobGeometry geometry = GeometryOf(decoded, m_top);
    // Tested on raw coverage, before noise, since noise would give even blank paper varying
    // values. One inked patch is enough, and identification patches count too.
    const bool inked = std::any_of(m_layout.patches.begin(), m_layout.patches.end(), [&](auto& p) {
        const std::vector<double> cover = print.coverage(Aperture(p, geometry));
        return std::any_of(cover.begin(), cover.end(), [](double c) { return c > 0.0; });
    });
    if (!inked) {
        return fail("the job prints nothing on the chart's patches");
    }
    // The noise starts from the seed given to the constructor, not from PrinterParameters::seed.
    MeasurementNoise noise(m_seed);
    return MeasurementFileText(MeasureChart(print, m_layout, geometry, noise), m_layout.rowLength);
}

std::optional<std::string> MeasureJob(std::span<const uint8_t> job, const ChartLayout& layout,
                                      const PrinterParameters& printer, double topInches,
                                      uint64_t seed, std::string* error) {
    // The whole job goes in as the last piece, so no feed is needed.
    return JobMeasurement(layout, printer, topInches, seed).finish(job, error);
}

std::optional<std::string> MeasureJobFile(const fs::path& file, const ChartLayout& layout,
                                          const PrinterParameters& printer, double topInches,
                                          uint64_t seed, std::string* error) {
    constexpr size_t kPiece = 64 * 1024;
    std::ifstream in(file, std::ios::binary);
    JobMeasurement measurement(layout, printer, topInches, seed);
    std::vector<char> piece(kPiece);
    while (in) {
        in.read(piece.data(), std::streamsize(piece.size()));
        // The final read usually comes up short and sets the fail state, yet gcount still tells
        // how many bytes arrived. A file of 150000 bytes is fed as 65536, 65536 and 18928.
        measurement.feed({reinterpret_cast<const uint8_t*>(piece.data()), size_t(in.gcount())});
    }
    // Only a read that reached the end of the file counts as complete. A file that did not open
    // skips the loop without setting eof and is reported here as well.
    if (!in.eof()) {
        if (error != nullptr) {
            *error = "the job does not decode: cannot read " + file.string();
        }
        return std::nullopt;
    }
    return measurement.finish({}, error);
}

} // namespace hl::simprint
