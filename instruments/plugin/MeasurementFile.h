#pragma once

// Measurement files: a chart measured on a separate table-top instrument and exported as text in
// the chart-description syntax (keyword lines, BEGIN_/END_ sections), read as outside input: the
// file is bounded in size, decoded like the plug-ins' own text files, its LF or CR line ends read
// as CR LF (the line end of the plug-ins' own files), and described by the target reader with the
// instrument names of the table-top instrument; the L*a*b* values are taken from the columns
// named "lab_l", "lab_a" and "lab_b" (letter case ignored), wherever they stand in the row. Rows
// that name themselves (a "SAMPLE_ID" or "SAMPLE_NAME" column) must stand at their place and be
// named once; values no instrument measures are refused. What is wrong is said as fault lines
// (MeasurementFault) whose texts are the application's, so that they come in its language.

#include "foundation/IniText.h"
#include "foundation/Value.h"
#include "instruments/common/ChartFiles.h"
#include "instruments/common/InstrumentError.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hl::instr {

// The names a measurement file is exported under (text in the chart-description syntax), as the
// open panel's filter; the reader itself goes by the content, whatever the name.
inline constexpr std::string_view kMeasurementFilePatterns =
    "*.txt *.TXT *.cgats *.CGATS *.cgt *.CGT";
// The largest measurement file read.
inline constexpr std::size_t kMaxMeasurementFile = 4 * 1024 * 1024;
// How the target reader treats a measurement file, and the instruments it may name.
inline constexpr std::string_view kMeasurementDisplayName = "SpectroScan";
const StringList& MeasurementInstruments();

struct MeasurementFault;

// The description of a measurement file's bytes ("ERR" as the target reader sets it); with
// faults, the lines of what its flags say is wrong (the keywords, sections and rows at fault).
Value DescribeMeasurement(std::span<const uint8_t> bytes,
                          std::vector<MeasurementFault>* faults = nullptr);

// The description of the file; nothing (result kInstrFileRead) when it cannot be read or is
// larger than kMaxMeasurementFile.
std::optional<Value> ReadMeasurementFile(const std::filesystem::path& path, InstrumentCode& result,
                                         std::vector<MeasurementFault>* faults = nullptr);

// Whether the description says it was measured with a UV filter.
bool MeasuredWithUV(const Value& description);

// One line of what a refused measurement file lacks: the key of the application's text and the
// values of its "%1" and "%2".
struct MeasurementFault {
    std::string key;
    std::string first;
    std::string second;
    bool operator==(const MeasurementFault&) const = default;
};
// The lines listed for one file at most; one more line counts the rest.
inline constexpr std::size_t kMaxFaultLines = 8;

// The description's data rows; 0 without any.
std::size_t MeasurementRows(const Value& description);

// Where a row name puts its row, counted from 0: a whole number n is patch n; so is a letter and
// n, unless rowLength is given, when the letter names a line of rowLength patches and n the place
// in it ("A1" the first patch, "B1" the first of the second line); nothing for other names.
std::optional<std::size_t> NamedPosition(std::string_view name, int64_t rowLength);

// The largest amount by which a measured L* may lie outside 0 to 100, and the largest |a*| and
// |b*|: beyond them no instrument measures.
inline constexpr double kLightnessTolerance = 5.0;
inline constexpr double kMaxChroma = 200.0;

// The L*a*b* of every data row into out (three values per row), with the lines of what is wrong
// (at most kMaxFaultLines and one counting the rest). kInstrOk; kInstrChartFault with
// kErrNumberOfSets when the description has not exactly `patches` rows or out has no room for
// them, with kErrDataFormat when it names no L*a*b* columns, with kErrData when a row lacks an
// L*a*b* value, a value is no number or one no instrument measures, or a named row stands
// elsewhere than its name says or bears the name of an earlier row.
DescriptionResult MeasuredLab(const Value& description, int32_t patches, std::span<double> out,
                              std::vector<MeasurementFault>* faults = nullptr);

} // namespace hl::instr
