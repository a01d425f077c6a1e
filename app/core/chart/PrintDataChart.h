#pragma once

// The chart as a print-data plug-in reads it. The chart image has one channel per ink of the
// model, in the order of the model's ink codes; a plug-in that reads a fixed set of channels
// (the definition's "HTMWChartInks": front end A reads eight, whatever inks the model has) gets a
// copy with its channels in its order, the inks the model lacks left blank.

#include "CoreError.h"

#include <cstdint>
#include <filesystem>
#include <span>

namespace hl {

// The copy's name in the private temporary folder.
inline constexpr const char* kPrintDataChartName = "TempPrintChart.tif";

// Writes the chart at `chart` to `output` with channel j carrying the chart's channel of ink code
// readInks[j], and no ink where the chart has no channel of that code. chartInks are the ink codes
// of the chart's channels in their order. Both images have the canvas's form: separated colour,
// 8 bits per channel, extra-sample channels holding the complement (255 - v); the copy's channels
// after the fourth are its extra samples. It keeps the chart's size, resolutions and compression,
// and is written under a temporary name and renamed into place (a failure leaves no file at
// `output`).
// Results: kCoreOK; kChartInvalid when readInks is empty or has more than 16 codes, or the chart
// is not 8-bit separated colour with one channel per entry of chartInks; the codes of opening the
// chart (TiffOpenAndCheck); kChartRowIO when a row cannot be read or written; kChartOpenFailed
// when the copy cannot be made; kChartDiskFull when its volume is full; kCoreNoMemory.
CoreCode WriteChartForPrintData(const std::filesystem::path& chart,
                                std::span<const int32_t> chartInks,
                                std::span<const int32_t> readInks,
                                const std::filesystem::path& output);

} // namespace hl
