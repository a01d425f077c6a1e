#pragma once

// The instrument family's one error type and the one table that turns it into the integers of the
// instrument protocol (interfaces/MRDResults.h).
//
// Inside the instrument framework (chart files, settings, chart composition, chart identification,
// target parameters, display colours), the strip readers' accessor and the i1Pro loader, an
// operation that can fail answers an InstrumentCode. Each enumerator has the value of the protocol
// result it stands for, so a code written into a description's "ERR" or shown in a log reads as it
// always did; still, a code becomes an integer only through ToMRDResult, where it is handed to the
// host: in the entry core (EntryCore) and the device entries. InstrumentCodeOf reads an integer
// that comes in (a chart-block helper's result, a description's negative "ERR") back into a code.
//
// Detail flags of a faulty chart (kErr* of InstrumentCodes.h) are not codes: they travel beside
// kInstrChartFault and kInstrMeasureFault (DescriptionResult of ChartFiles.h), and reach the host
// in the record's m_lErrDetail.
//
// A new instrument plug-in includes this header for its errors.

#include "interfaces/MRDResults.h"

#include <cstdint>
#include <string>
#include <system_error>
#include <type_traits>

namespace hl::instr {

enum class InstrumentCode : int32_t {
    kInstrOk = kMRDOk,
    kInstrCancelled = kMRDCancelled,       // by the operator; nothing is shown
    kInstrChartImage = kMRDChartImage,     // the chart image could not be made
    kInstrFileRead = kMRDFileRead,         // a file cannot be read
    kInstrRecordWrite = kMRDRecordWrite,   // a calibration record cannot be written
    kInstrRecordDelete = kMRDRecordDelete, // a calibration record cannot be deleted
    kInstrNoMemory = kMRDNoMemory,
    kInstrInternal = kMRDInternal,         // any other failure inside the plug-in
    kInstrParameter = kMRDParameter,       // bad or missing argument or data
    kInstrNoInstrument = kMRDNoInstrument, // also: a resource of the plug-in missing
    kInstrSetupFailed = kMRDSetupFailed,   // the instrument could not be set up
    kInstrDeviceFailed = kMRDDeviceFailed, // the instrument failed during a measurement
    kInstrChartFault = kMRDChartFault,     // detail flags beside it
    kInstrMeasureFault = kMRDMeasureFault, // detail flags beside it
    kInstrChartIdMismatch = kMRDChartIdMismatch,
    kInstrRepeat = kMRDRepeat, // measure again
};
using enum InstrumentCode;

// The category of InstrumentCode ("instrument"); its messages name the result.
const std::error_category& InstrumentCategory() noexcept;
std::error_code make_error_code(InstrumentCode code) noexcept;

// ---- The one table (InstrumentError.cpp) ----

// The protocol's integer for a code (what an entry answers the host); a value outside the
// enumeration answers kMRDInternal.
int32_t ToMRDResult(InstrumentCode code);
// The code of a protocol integer; an integer the protocol does not have is kInstrInternal.
InstrumentCode InstrumentCodeOf(int32_t result);

} // namespace hl::instr

template <>
struct std::is_error_code_enum<hl::instr::InstrumentCode> : std::true_type {};
