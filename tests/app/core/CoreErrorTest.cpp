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
    int32_t gencal;
};
constexpr Row kRows[] = {
    {kCoreOK, 0, CGencal::kOk},
    {kGencalWorkArea, 1, CGencal::kFailed},
    {kGencalNoMemory, 2, CGencal::kNoMemory},
    {kGencalNoPaperWhite, 3, CGencal::kFailed},
    {kGencalTooManyPoints, 4, CGencal::kFailed},
    {kGencalBadParameter, 5, CGencal::kFailed},
    {kGencalBadThresholds, 6, CGencal::kFailed},
    {kGencalTooFewLevels, 7, CGencal::kFailed},
    {kGencalNoInk, 8, CGencal::kFailed},
    {kGencalBadLevel, 9, CGencal::kFailed},
    {kGencalNotFinite, 10, CGencal::kFailed},
    {kGencalNoResponse, 11, CGencal::kFailed},
    {kDeltaENoMemory, -1, CGencal::kFailed},
    {kDeltaEInvalid, -2, CGencal::kFailed},
};

TEST(CoreError, ValuesAndTheGeneratorsTable) {
    for (const Row& r : kRows) {
        SCOPED_TRACE(r.value);
        EXPECT_EQ(static_cast<int32_t>(r.code), r.value);
        EXPECT_EQ(CGencal::ConvertErrorCode(r.code), r.gencal);
    }
    EXPECT_EQ(CGencal::ConvertErrorCode(static_cast<CoreCode>(42)), CGencal::kFailed);
}

TEST(CoreError, CodesBecomeErrorCodesOfTheCoreCategory) {
    const std::error_code ec = kGencalNoInk;
    EXPECT_EQ(ec.value(), 8);
    EXPECT_STREQ(ec.category().name(), "core");
    EXPECT_TRUE(ec == kGencalNoInk);
    EXPECT_FALSE(ec == std::error_code(8, std::generic_category())) << "another category";
    std::set<std::string> messages;
    for (const Row& r : kRows) {
        const std::string text = make_error_code(r.code).message();
        EXPECT_NE(text, make_error_code(static_cast<CoreCode>(42)).message()) << r.value;
        messages.insert(text);
    }
    EXPECT_EQ(messages.size(), std::size(kRows)) << "one message per code";
}

} // namespace
} // namespace hl
