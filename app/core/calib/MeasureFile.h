#pragma once
// The measurement text file: the measured Lab values of a chart as tab-separated text.

#include <cstdint>
#include <string>
#include <string_view>

namespace hl {

// Instrument name written for a device name: the first of the known names that begins
// the device name (without regard to case), or empty.
std::string MeasureInstrumentName(std::string_view deviceName);

// Patches per row: 22, or patches / 22 for the "DTP70".
int32_t MeasureRowLength(std::string_view deviceName, int32_t patchCount);

// The whole file. lab holds patchCount x 3 doubles; empty text when patchCount < 1 or lab
// is null.
std::string MeasureFileText(int32_t patchCount, std::string_view deviceName, bool uvCut,
                            const double* lab);

// File name of a chart measurement: chartUseType 0 is a calibration chart ("_T"),
// anything else a confirmation chart ("_C").
std::string MeasureFileName(std::string_view modelName, std::string_view deviceName,
                            std::string_view calibIndex, int32_t chartUseType);

// Writes the file; false without writing for a missing path or patchCount < 1, false
// when the file cannot be written.
bool SaveMeasureFile(const char* path, int32_t patchCount, const char* deviceName, bool uvCut,
                     const double* lab);

} // namespace hl
