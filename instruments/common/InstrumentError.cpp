/*
 * Translates between InstrumentCode, the protocol's integers and message texts, all from one
 * table. ToMRDResult and the error category look a row up by code, InstrumentCodeOf by integer, so
 * the directions cannot drift apart. Both searches end in an internal failure when no row matches.
 */
#include "InstrumentError.h"

#include "foundation/ErrorCategory.h"

namespace hl::instr {

namespace {

// Every code with the protocol's integer and the text of its message.
struct Row {
    InstrumentCode code;
    int32_t result;
    const char* message;
};
// An enumerator added without a row here still compiles, but is then reported as kMRDInternal with
// the unknown text, and its integer reads back as kInstrInternal.
constexpr Row kTable[] = {
    {kInstrOk, kMRDOk, "success"},
    {kInstrCancelled, kMRDCancelled, "cancelled by the operator"},
    {kInstrChartImage, kMRDChartImage, "the chart image could not be made"},
    {kInstrFileRead, kMRDFileRead, "a file cannot be read"},
    {kInstrRecordWrite, kMRDRecordWrite, "a calibration record cannot be written"},
    {kInstrRecordDelete, kMRDRecordDelete, "a calibration record cannot be deleted"},
    {kInstrNoMemory, kMRDNoMemory, "not enough memory"},
    {kInstrInternal, kMRDInternal, "failure inside the plug-in"},
    {kInstrParameter, kMRDParameter, "bad or missing argument or data"},
    {kInstrNoInstrument, kMRDNoInstrument, "no instrument, or a resource of the plug-in missing"},
    {kInstrSetupFailed, kMRDSetupFailed, "the instrument could not be set up"},
    {kInstrDeviceFailed, kMRDDeviceFailed, "the instrument failed during a measurement"},
    {kInstrChartFault, kMRDChartFault, "the chart description is faulty"},
    {kInstrMeasureFault, kMRDMeasureFault, "the measurement is faulty"},
    {kInstrChartIdMismatch, kMRDChartIdMismatch, "the chart is not the one identified"},
    {kInstrRepeat, kMRDRepeat, "measure again"},
};
// A value outside the enumeration.
constexpr Row kUnknown{kInstrInternal, kMRDInternal, "unknown instrument result"};

// Returning a reference is sound because the table and the fallback row both have static storage.
// The fallback also covers integers cast to InstrumentCode that match no enumerator.
const Row& rowOf(InstrumentCode code) noexcept {
    for (const Row& row : kTable) {
        if (row.code == code) {
            return row;
        }
    }
    return kUnknown;
}

const char* DescribeInstrumentCode(InstrumentCode code) noexcept {
    return rowOf(code).message;
}

} // namespace

const std::error_category& InstrumentCategory() noexcept {
    // Error categories are compared by address, so the whole process must share this one object;
    // it is built on the first call.
    static const EnumCategory<InstrumentCode> category("instrument", DescribeInstrumentCode);
    return category;
}

std::error_code make_error_code(InstrumentCode code) noexcept {
    return {static_cast<int>(code), InstrumentCategory()};
}

int32_t ToMRDResult(InstrumentCode code) {
    return rowOf(code).result;
}

InstrumentCode InstrumentCodeOf(int32_t result) {
    // Searches by the protocol integer instead of casting it, so an InstrumentCode obtained here
    // is always one of the enumerators.
    for (const Row& row : kTable) {
        if (row.result == result) {
            return row.code;
        }
    }
    return kInstrInternal;
}

} // namespace hl::instr
