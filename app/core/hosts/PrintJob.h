// The chart job: the instrument plug-in describes the chart, the chart road draws it
// (app/core/chart), and the model's print-data plug-in turns it into the printer job
// "Chart.prn" that the printer-engine host then sends.
//
// Both files live in the private temporary folder. Every function runs on the calling
// worker thread (the print thread or the chart-output thread; one job at a time) and
// answers the application's result codes (0 success, 700 to 799; see chart/ChartJob.h).
#pragma once

#include "chart/ChartJob.h"
#include "foundation/Locations.h"
#include "foundation/Value.h"
#include "hosts/InstrumentHost.h"
#include "interfaces/HTMWProtocol.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace hl {

// The application's name as the print-data plug-ins receive it.
inline constexpr const char* kApplicationName = "HueLedger";

// "Chart.prn" in the private temporary folder; empty with ec set when that folder is unsafe.
std::filesystem::path PrintJobFilePath(std::error_code& ec);

// At the start: removes the staged job files "Chart.prn.XXXXXX" that print-data plug-ins
// left in the private temporary folder when their job was killed, keeping those a running
// job still holds locked. Answers the number removed.
std::size_t RemoveAbandonedJobFiles();

// Fills the print-job record for a job of the model (the job's "printer_name" already
// resolved): zeroed, then every field. Margins come from the instrument record of the
// last chart. 718 when the job names no calibration index of the model, or a path does
// not fit its field.
int FillHTMWInfo(const Value& job, std::string_view model, HTMW_INFO_EX& info);

// Fills the record and lets the model's print-data plug-in (folder "HTMW" of the
// plug-ins folder of the locations; MakePrnFile: those the printer host was set up
// with) write the printer job: 700 when the plug-in is missing or does not conform, else
// the plug-in's result mapped with GetHTMWErrorCode.
int MakePrnFile(const Value& job);
int MakePrnFileForModel(const Value& job, std::string_view model, const Locations& locations);

// The print mode of a job as the operator chose it, for messages: its quality with the
// resolution of its calibration index, and its paper, e.g. "Speed (720 x 720 dpi) on Media 2";
// the resolution is added once, only when the quality's name does not show it already, and
// left out without a calibration index.
std::string PrintModeName(const Value& job);
// The message text that replaces the message key's own for a failed chart job: for
// kJobRefusedRecord one naming the refused print mode; none for every other code.
std::optional<std::string> ChartJobMessage(int code, const Value& job);

// The instrument plug-in's chart description for the job into `header` (an application
// copy of the plug-in's block). The calibration index is the caller's when the job has
// no "media_name". The finish step is sent whenever the parameter step was.
int MakeTiffFileBase(CallbackTargetPtr controller, const Value& job, SDataHeader& header,
                     int32_t calibIndex);

// Makes the chart image: a comment mode below 0 puts no comment line on the chart, 0
// writes Celsius, other values Fahrenheit. Without an output path the chart goes to
// "TempChart.tif" in the private temporary folder.
int MakeTiffFile(CallbackTargetPtr controller, const Value& job, int32_t commentMode,
                 int32_t calibIndex, const std::optional<std::filesystem::path>& outputPath);

// The chart image and then the printer job.
int TiffMakeProc(CallbackTargetPtr controller, const Value& job, int32_t temperatureMode);

} // namespace hl
