#pragma once

// Results of the instrument plug-ins' operations (MRDEntryProtocol) and of the chart-block
// helpers they call (ChartRecords.h). Every operation answers one of these; the application turns
// the negative ones from kMRDChartIdMismatch to kMRDChartImage into message keys.

#include <cstdint>

namespace hl {

inline constexpr int32_t kMRDOk = 0;
inline constexpr int32_t kMRDCancelled = -1;    // by the operator; nothing is shown
inline constexpr int32_t kMRDChartImage = -2;   // the chart image could not be made
inline constexpr int32_t kMRDFileRead = -5;     // a file cannot be read
inline constexpr int32_t kMRDRecordWrite = -6;  // a calibration record cannot be written
inline constexpr int32_t kMRDRecordDelete = -8; // a calibration record cannot be deleted
inline constexpr int32_t kMRDNoMemory = -9;
inline constexpr int32_t kMRDInternal = -10;     // any other failure inside the plug-in
inline constexpr int32_t kMRDParameter = -11;    // bad or missing argument or data
inline constexpr int32_t kMRDNoInstrument = -12; // also: a resource of the plug-in missing
inline constexpr int32_t kMRDSetupFailed = -13;  // the instrument could not be set up
inline constexpr int32_t kMRDDeviceFailed = -14; // the instrument failed during a measurement
inline constexpr int32_t kMRDChartFault = -15;   // detail flags in m_lErrDetail
inline constexpr int32_t kMRDMeasureFault = -17; // detail flags in m_lErrDetail
inline constexpr int32_t kMRDChartIdMismatch = -18;
inline constexpr int32_t kMRDRepeat = 100; // measure again

} // namespace hl
