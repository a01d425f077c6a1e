#pragma once

// The chart-image side of a chart job: the application's own records (logo and comment line),
// joining them to the instrument plug-in's chart description, choosing the colour replacement
// for the job's resolution, running the composer and mapping every chart and print-data result
// to the application's codes (AppCode, CoreError.h) and message keys.
//
// Drawing headers here own their blocks: malloc'd, released with ReleaseChartBlock (free).

#include "CoreError.h"
#include "foundation/Value.h"
#include "interfaces/ChartRecords.h"
#include "interfaces/MRDEntryProtocol.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace hl {

// The comment line is drawn with the fourth channel full (black ink on a separated chart).
inline constexpr int32_t CHART_COMMENT_COLOR[kMaxRecordColors] = {0, 0, 0, 255, 0, 0, 0, 0,
                                                                  0, 0, 0, 0,   0, 0, 0, 0};
inline constexpr uint16_t kChartCommentFontSize = 9;
inline constexpr const char* kChartImageName = "TempChart.tif";

// A print-data plug-in's result as an application code.
int GetHTMWErrorCode(int32_t pluginResult);
// The message key of an application code; none for kJobOK and kJobCancelled (nothing is shown).
std::optional<std::string> GetMakeTiffErrorCodeKey(int code);

// "TempChart.tif" in the private temporary folder; empty with ec set when that folder is unsafe.
std::filesystem::path ChartImagePath(std::error_code& ec);

// Releases a header's block and clears its size and pointer.
void ReleaseChartBlock(SDataHeader& header);

// Replaces the plug-in's block in the header by a copy of the application's own (the plug-in
// keeps and later releases its block). kJobFailure for a header without a block, kJobNoMemory
// without memory.
int CopyChartBlock(SDataHeader& header);

// Puts the output path into the header. kJobFailure when it does not fit the field (a path is never
// cut).
int SetChartOutputPath(SDataHeader& header, const std::filesystem::path& path);

// In the first colour replacement table with an entry for the resolutions, selects the first
// such entry. kJobFailure when no table has one, or the chain is malformed.
int SelectReplacementEntry(SDataHeader& header, uint32_t resH, uint32_t resV);

// What the application adds to a chart: the logo image and the comment line.
struct ChartAdditions {
    std::optional<MRDPosition> logoPosition; // millimetres (instrument record)
    std::optional<MRDRect> textRect;         // millimetres (instrument record)
    std::filesystem::path logoPath;          // the application's "MRHLLogo" TIFF
    uint16_t colorNum = 0;                   // ink count of the chart's ink type
    std::optional<std::string> commentText;  // UTF-8; none when it could not be made
};

// Builds the block of the application's records into `extra` (zeroed first): the logo and, with a
// comment mode of 0 or above, the comment line. kJobFailure for missing inputs, kJobNoMemory
// without memory.
int MakeTiffFileAddString(int32_t commentMode, const ChartAdditions& additions, SDataHeader& extra);

// Appends extra's block to main's and relinks the records; main is set to magnification 1 and
// enlargement on. The extra block stays the caller's. kJobFailure for a missing or malformed block
// (main is then unchanged), kJobNoMemory without memory.
int ComposeTiffData(SDataHeader& main, const SDataHeader& extra);

// Runs the composer on the header and maps its result.
int DoMakeTiff(const SDataHeader& header);

// Draws the chart from a header holding the application's copy of the instrument's description:
// sets the output path (the private "TempChart.tif" when none is given), selects the colour
// replacements for the resolutions, adds the logo and comment, composes and writes. Releases the
// header's block in every case.
int MakeChartImage(SDataHeader& main, int32_t commentMode, const ChartAdditions& additions,
                   uint32_t resH, uint32_t resV,
                   const std::optional<std::filesystem::path>& outputPath);

// --- Comment line -------------------------------------------------------------------------------

struct CommentItem {
    std::string label;
    std::string value;
    std::string unit; // temperature and humidity only
};

// "label value, label value, ..." with the unit after the value: ten items on a calibration
// chart, the first eight otherwise.
std::string FormatTiffComment(bool calibrationChart, const std::array<CommentItem, 10>& items);

struct ChartCommentSource {
    std::string appVersion; // the application's short version text
    std::string modelName;  // model of the job's printer
    std::function<std::string(std::string_view key)> localize;
};

// The comment line of a job dictionary ("status", "serial_no", "ink_info", "print_date",
// "mes_machine", "media_name", "quality", "temperature", "humidity"). Temperatures are shown in
// Fahrenheit when the display mode is not 0. None when the black-ink set is neither 0 nor 1 or
// the temperature or the humidity is missing.
std::optional<std::string> MakeTiffCommentString(const Value& job, int32_t temperatureMode,
                                                 const ChartCommentSource& source);

} // namespace hl
