#pragma once

// Detail flags of a faulty chart description; the family's result codes are in
// InstrumentError.h (the host's integers in interfaces/MRDResults.h).
//
// A reader of chart files reports a fault through the "ERR" entry of its
// description: 0 complete, a positive set of detail flags (handed to the application in
// m_lErrDetail with kMRDChartFault), or a negative result code. DescriptionError (ChartFiles.h)
// reads it as kInstrChartFault with the flags, or as the code.

#include "interfaces/MRDResults.h"

#include <cstdint>

namespace hl::instr {

// Detail flags of "ERR"; the same bit means the same fault in every reader.
inline constexpr int32_t kErrIllumination = 0x1;
inline constexpr int32_t kErrObserverAngle = 0x2;
inline constexpr int32_t kErrWhiteBase = 0x4;
inline constexpr int32_t kErrFilter = 0x8;
inline constexpr int32_t kErrInstrumentation = 0x10;
inline constexpr int32_t kErrDataFormat = 0x20;
inline constexpr int32_t kErrData = 0x40;
inline constexpr int32_t kErrNumberOfSets = 0x80;
inline constexpr int32_t kErrNumberOfGrad = 0x100;
inline constexpr int32_t kErrInkType = 0x200;
inline constexpr int32_t kErrRowLength = 0x400;
inline constexpr int32_t kErrMeasurementSource = 0x800;
inline constexpr int32_t kErrColorId = 0x1000;
inline constexpr int32_t kErrTargetId = 0x2000;
inline constexpr int32_t kErrSkipPatches = 0x4000;
inline constexpr int32_t kErrNumberOfObjects = 0x8000;
inline constexpr int32_t kErrObjectInfo = 0x10000;
inline constexpr int32_t kErrColorNum = 0x20000;
inline constexpr int32_t kErrAddRowNum = 0x40000;
inline constexpr int32_t kErrIdRowPos = 0x80000;
inline constexpr int32_t kErrIdColPos = 0x100000;
inline constexpr int32_t kErrIdThreshold = 0x200000;
inline constexpr int32_t kErrIdInterpolation = 0x400000;

} // namespace hl::instr
