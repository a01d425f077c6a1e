#pragma once

// Measurement files: a chart measured on a separate table-top instrument and exported as text in
// the chart-description syntax (CR LF line ends, keyword lines, BEGIN_/END_ sections), read as
// outside input: the file is bounded in size, decoded like the plug-ins' own text files and
// described by the target reader with the instrument names of the table-top instrument; the
// L*a*b* values are taken from the columns named "lab_l", "lab_a" and "lab_b" (letter case
// ignored), wherever they stand in the row.

#include "foundation/IniText.h"
#include "foundation/Value.h"
#include "instruments/common/ChartFiles.h"
#include "instruments/common/InstrumentError.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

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

// The description of a measurement file's bytes ("ERR" as the target reader sets it).
Value DescribeMeasurement(std::span<const uint8_t> bytes);

// The description of the file; nothing (result kInstrFileRead) when it cannot be read or is
// larger than kMaxMeasurementFile.
std::optional<Value> ReadMeasurementFile(const std::filesystem::path& path, InstrumentCode& result);

// Whether the description says it was measured with a UV filter.
bool MeasuredWithUV(const Value& description);

// The L*a*b* of every data row into out (three values per row). kInstrOk; kInstrChartFault with
// kErrNumberOfSets when the description has not exactly `patches` rows or out has no room for
// them, with kErrDataFormat when it names no L*a*b* columns, with kErrData when a row lacks an
// L*a*b* column or its value is no number.
DescriptionResult MeasuredLab(const Value& description, int32_t patches, std::span<double> out);

} // namespace hl::instr
