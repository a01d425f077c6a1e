#pragma once

// The application core's one error type, the application's result codes, and the one table
// between them.
//
// Inside the core, an operation that can fail answers a CoreCode: the calibration numerics
// (app/core/calib), the chart road (app/core/chart: canvas, drawing operations, composer) and the
// settings loaders (app/core/settings).
// Each result has one name; kCoreOK and kCoreNoMemory serve every part. The chart's codes keep
// the values its canvas and composer have always had (they fit a byte); the calibration
// generator's codes lie above 0x100. Where the rest of the application reads a result as an
// integer of its own, the one table kCoreCodeTable turns the CoreCode into it, and only there:
// JobCodeOf for the application codes of a chart job, GencalResultOf for the generator class's
// results (CGencal::ConvertErrorCode).
//
// The application's result codes (AppCode, 700 to 799) are what its printer side, its chart and
// print-job road and its screens answer and show. They live here, in the application, because
// the plug-ins never see them: each plug-in family turns its own codes into these integers at its
// boundary (engines/common/EngineError.h for the engines).

#include "foundation/ErrorCategory.h"

#include <cstdint>
#include <system_error>
#include <type_traits>

namespace hl {

enum class CoreCode : int32_t {
    kCoreOK = 0,
    kCoreNoMemory = 22,
    // ---- The chart canvas, its drawing operations and the chart composer ----
    kChartOKAlso = 1, // not produced here; the chart job takes it as success like kCoreOK
    kChartNoPath = 2, // template or output path empty
    kChartNoRowsPerStrip = 3,
    kChartBitsPerSample = 4, // missing, or not 8 or 16
    kChartSamplesPerPixel = 5,
    kChartPlanarConfig = 8, // missing or not contiguous
    kChartPhotometric = 9,  // missing or neither RGB nor separated
    kChartNoWidth = 11,
    kChartNoLength = 12,
    kChartCompression = 13,   // not none, LZW or Deflate; unknown compression kind
    kChartImageMismatch = 15, // placed image does not match the canvas
    kChartOpenFailed = 16,    // file cannot be opened or created
    kChartRowIO = 17,         // a row cannot be read or written
    kChartNoStripOffsets = 18,
    kChartNoResolution = 19,
    kChartNoResolutionUnit = 20,
    kChartDiskFull = 21,   // not enough free space on the output volume
    kChartTextBitmap = 23, // text cannot be rendered or measured
    kChartEmptyText = 25,
    kChartNoImagePath = 26,
    kChartInvalid = 27, // invalid argument or record
    kChartShortWrite = 28,
    kChartLargerThanPage = 29, // the canvas would grow past the largest page a job prints
    // ---- Calibration table generation (generate_Table and its steps) ----
    kGencalWorkArea = 0x101,      // work area could not be laid out
    kGencalNoPaperWhite = 0x103,  // no paper-white patch on a side
    kGencalTooManyPoints = 0x104, // point lists inconsistent
    kGencalBadParameter = 0x105,  // parameters could not be set up
    kGencalBadThresholds = 0x106,
    kGencalTooFewLevels = 0x107, // fewer distinct levels than the fit needs
    kGencalNoInk = 0x108,        // no ink has measured patches
    kGencalBadLevel = 0x109,     // a level outside 0..255
    kGencalNotFinite = 0x10A,    // a curve is not a number somewhere
    // An ink whose measured colour does not follow its levels: on a side (as measured, before
    // the paper-white correction) the colour of its highest level lies within
    // kMinInkColourChange of the paper white (an ink that printed nothing, or a flat
    // reference), or nearer to it than the colour of its lowest level (a response that runs
    // backwards, such as a strip read the wrong way). A table that falls somewhere is not
    // refused: where the target colours leave the printer's colours, the nearest match may
    // step back.
    kGencalNoResponse = 0x10B,
    // ---- Colour differences (GetDeltaE) ----
    kDeltaEInvalid = -2, // a null pointer, no pairs, an unknown formula or a negative difference
    // ---- Settings files (the loaders of settings/IniFileModel.h) ----
    kSettingsMissing = 0x201,     // the file is missing; of the printer definitions, every one
    kSettingsSomeMissing = 0x202, // some printer definitions missing, the others read
};
using enum CoreCode;

// The application's result codes; 0 is success.
enum AppCode : int {
    kJobOK = 0,
    kJobNoPlugIn = 700, // a print-data or engine plug-in missing or not conforming
    kJobNoMemory = 702,
    kJobFailure = 718, // general failure
    // plug-in result kHTMWInvalid: the plug-in refused the job's record, as a rule because it
    // has no print mode for its resolution, paper and paper path (shown with kJobFailure's
    // message key and a text that names the mode)
    kJobRefusedRecord = 719,
    kJobDiskFull = 730,
    kJobPlugInFile = 731,  // plug-in result kHTMWOpenFailed or kHTMWReadFailed
    kJobPlugInWrite = 732, // plug-in result kHTMWWriteFailed or kHTMWFlushFailed
    kJobPlugInOther = 733, // plug-in result kHTMWAborted
    kJobCancelledAtPrinter = 738,
    kJobCancelled = 799, // cancelled by the operator; nothing is shown
};

// Results of the calibration generator class's operations; CGencal has them as CGencal::kOk ...
struct GencalResults {
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kNoMemory = 2;
    static constexpr int32_t kFailed = 3;
    static constexpr int32_t kBadParameter = 4;
};

// ---- The one table ----

// A CoreCode as the rest of the application reads it.
struct CoreCodeRow {
    CoreCode code;
    AppCode job;    // of a chart job
    int32_t gencal; // of the generator class
};
// The codes that are not read as a failure everywhere; every other code is kJobFailure for a
// chart job and GencalResults::kFailed for the generator class.
inline constexpr CoreCodeRow kCoreCodeTable[] = {
    {kCoreOK, kJobOK, GencalResults::kOk},
    {kCoreNoMemory, kJobNoMemory, GencalResults::kNoMemory},
    {kChartOKAlso, kJobOK, GencalResults::kFailed},
    {kChartEmptyText, kJobOK, GencalResults::kFailed}, // the comment line is simply left out
    {kChartDiskFull, kJobDiskFull, GencalResults::kFailed},
};
inline constexpr CoreCodeRow kCoreCodeOther = {kCoreOK, kJobFailure, GencalResults::kFailed};

inline constexpr const CoreCodeRow& CoreCodeRowOf(CoreCode code) noexcept {
    for (const CoreCodeRow& row : kCoreCodeTable) {
        if (row.code == code) {
            return row;
        }
    }
    return kCoreCodeOther;
}
// The application code of a chart job for a composer result: kCoreOK, kChartOKAlso and
// kChartEmptyText give kJobOK; kChartDiskFull kJobDiskFull; kCoreNoMemory kJobNoMemory; every
// other code kJobFailure.
inline constexpr AppCode JobCodeOf(CoreCode code) noexcept {
    return CoreCodeRowOf(code).job;
}
// The generator class's result: kCoreOK kOk, kCoreNoMemory kNoMemory, every other code kFailed.
inline constexpr int32_t GencalResultOf(CoreCode code) noexcept {
    return CoreCodeRowOf(code).gencal;
}

// What each code means, for messages and logs.
inline const char* DescribeCoreCode(CoreCode code) noexcept {
    switch (code) {
    case kCoreOK:
        return "success";
    case kCoreNoMemory:
        return "out of memory";
    case kGencalWorkArea:
        return "the generation's work area could not be laid out";
    case kGencalNoPaperWhite:
        return "no paper-white patch";
    case kGencalTooManyPoints:
        return "the point lists are inconsistent";
    case kGencalBadParameter:
        return "the generation's parameters are invalid";
    case kGencalBadThresholds:
        return "the paper-white thresholds are invalid";
    case kGencalTooFewLevels:
        return "too few distinct levels";
    case kGencalNoInk:
        return "no ink has measured patches";
    case kGencalBadLevel:
        return "a level outside 0 to 255";
    case kGencalNotFinite:
        return "a curve is not a number";
    case kGencalNoResponse:
        return "an ink's colour does not follow its levels";
    case kDeltaEInvalid:
        return "invalid colour-difference request";
    case kSettingsMissing:
        return "the settings file is missing";
    case kSettingsSomeMissing:
        return "some printer definition files are missing";
    case kChartOKAlso:
        return "success (also)";
    case kChartNoPath:
        return "the template or output path is empty";
    case kChartNoRowsPerStrip:
        return "no rows per strip";
    case kChartBitsPerSample:
        return "bits per sample missing or not 8 or 16";
    case kChartSamplesPerPixel:
        return "samples per pixel missing or unusable";
    case kChartPlanarConfig:
        return "planar configuration missing or not contiguous";
    case kChartPhotometric:
        return "photometric interpretation missing or neither RGB nor separated";
    case kChartNoWidth:
        return "no image width";
    case kChartNoLength:
        return "no image length";
    case kChartCompression:
        return "unsupported compression";
    case kChartImageMismatch:
        return "the placed image does not match the canvas";
    case kChartOpenFailed:
        return "the file cannot be opened or created";
    case kChartRowIO:
        return "a row cannot be read or written";
    case kChartNoStripOffsets:
        return "no strip offsets";
    case kChartNoResolution:
        return "no resolution";
    case kChartNoResolutionUnit:
        return "no resolution unit";
    case kChartDiskFull:
        return "not enough free space on the output volume";
    case kChartTextBitmap:
        return "the text cannot be rendered or measured";
    case kChartEmptyText:
        return "empty text";
    case kChartNoImagePath:
        return "no image path";
    case kChartInvalid:
        return "invalid argument or record";
    case kChartShortWrite:
        return "short write";
    case kChartLargerThanPage:
        return "the chart would be larger than the largest page a job prints";
    }
    return "unknown core result";
}

// The category of CoreCode ("core"); one object per module.
inline const std::error_category& CoreCategory() noexcept {
    static const EnumCategory<CoreCode> category("core", DescribeCoreCode);
    return category;
}
inline std::error_code make_error_code(CoreCode code) noexcept {
    return {static_cast<int>(code), CoreCategory()};
}

} // namespace hl

template <>
struct std::is_error_code_enum<hl::CoreCode> : std::true_type {};
