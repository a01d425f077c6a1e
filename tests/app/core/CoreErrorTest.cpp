/*
 * Pins the numeric value of the core error codes, their translation into the calibration
 * generator's results and their behaviour as std::error_code. One table drives both tests: the
 * first checks numbers and translations row by row, the second checks that the messages differ.
 * The number 42, which no row uses, stands in both for an unknown code.
 */
#include "CoreError.h"

#include "calib/Gencal.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace hl {
namespace {

// Every CoreCode with the value its function reports and CGencal's result for it.
struct Row {
    CoreCode code;
    int32_t value;
    // Success and lack of memory keep results of their own; every other row collapses to kFailed.
    int32_t gencal;
};
// A code may appear once only, since the message test compares the number of distinct texts with
// the number of rows.
constexpr Row kRows[] = {
    {kCoreOK, 0, CGencal::kOk},
    {kCoreNoMemory, 22, CGencal::kNoMemory},
    // The chart's values, as its canvas and composer have always answered them.
    {kChartOKAlso, 1, CGencal::kFailed},
    {kChartNoPath, 2, CGencal::kFailed},
    {kChartNoRowsPerStrip, 3, CGencal::kFailed},
    {kChartBitsPerSample, 4, CGencal::kFailed},
    {kChartSamplesPerPixel, 5, CGencal::kFailed},
    {kChartPlanarConfig, 8, CGencal::kFailed},
    {kChartPhotometric, 9, CGencal::kFailed},
    {kChartNoWidth, 11, CGencal::kFailed},
    {kChartNoLength, 12, CGencal::kFailed},
    {kChartCompression, 13, CGencal::kFailed},
    {kChartImageMismatch, 15, CGencal::kFailed},
    {kChartOpenFailed, 16, CGencal::kFailed},
    {kChartRowIO, 17, CGencal::kFailed},
    {kChartNoStripOffsets, 18, CGencal::kFailed},
    {kChartNoResolution, 19, CGencal::kFailed},
    {kChartNoResolutionUnit, 20, CGencal::kFailed},
    {kChartDiskFull, 21, CGencal::kFailed},
    {kChartTextBitmap, 23, CGencal::kFailed},
    {kChartEmptyText, 25, CGencal::kFailed},
    {kChartNoImagePath, 26, CGencal::kFailed},
    {kChartInvalid, 27, CGencal::kFailed},
    {kChartShortWrite, 28, CGencal::kFailed},
    {kChartLargerThanPage, 29, CGencal::kFailed},
    // The generator's codes, above the chart's.
    {kGencalWorkArea, 0x101, CGencal::kFailed},
    {kGencalNoPaperWhite, 0x103, CGencal::kFailed},
    {kGencalTooManyPoints, 0x104, CGencal::kFailed},
    {kGencalBadParameter, 0x105, CGencal::kFailed},
    {kGencalBadThresholds, 0x106, CGencal::kFailed},
    {kGencalTooFewLevels, 0x107, CGencal::kFailed},
    {kGencalNoInk, 0x108, CGencal::kFailed},
    {kGencalBadLevel, 0x109, CGencal::kFailed},
    {kGencalNotFinite, 0x10A, CGencal::kFailed},
    {kGencalNoResponse, 0x10B, CGencal::kFailed},
    {kDeltaEInvalid, -2, CGencal::kFailed},
    {kSettingsMissing, 0x201, CGencal::kFailed},
    {kSettingsSomeMissing, 0x202, CGencal::kFailed},
};

TEST(CoreError, ValuesAndTheGeneratorsTable) {
    for (const Row& r : kRows) {
        // Adds the row's number to a failure, which would otherwise not tell which code broke.
        SCOPED_TRACE(r.value);
        EXPECT_EQ(static_cast<int32_t>(r.code), r.value);
        EXPECT_EQ(CGencal::ConvertErrorCode(r.code), r.gencal);
    }
    // An unknown code must count as a failure, not as success.
    EXPECT_EQ(CGencal::ConvertErrorCode(static_cast<CoreCode>(42)), CGencal::kFailed);
}

TEST(CoreError, CodesBecomeErrorCodesOfTheCoreCategory) {
    const std::error_code ec = kChartRowIO;
    EXPECT_EQ(ec.value(), 17);
    EXPECT_STREQ(ec.category().name(), "core");
    EXPECT_TRUE(ec == kChartRowIO);
    // Equality covers category and value, so the same 17 from the generic category must not match.
    EXPECT_FALSE(ec == std::error_code(17, std::generic_category())) << "another category";
    std::set<std::string> messages;
    for (const Row& r : kRows) {
        const std::string text = make_error_code(r.code).message();
        // A code that was given no text of its own would share the message of the unknown code.
        EXPECT_NE(text, make_error_code(static_cast<CoreCode>(42)).message()) << r.value;
        // The set drops duplicates, so two codes with the same text make it smaller than the
        // table.
        messages.insert(text);
    }
    EXPECT_EQ(messages.size(), std::size(kRows)) << "one message per code";
}

} // namespace
} // namespace hl
