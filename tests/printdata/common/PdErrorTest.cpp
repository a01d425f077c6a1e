// The print-data family's error type: its category, and the one table from a PdCode to the
// print-job result, to the halftone tool's result and to the microweave engine's status word.
#include "common/PdError.h"

#include "common/Status.h"
#include "interfaces/HTMWProtocol.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace hl::pd {
namespace {

struct Row {
    PdCode code;
    int32_t job;
    int32_t tool;
    int32_t mw = kMwErrNone;
};

// Every code with the integers the two boundaries answer for it.
constexpr Row kRows[] = {
    {kPdOk, kHTMWOK, kToolOK},
    {kPdDiskFull, kHTMWDiskFull, kToolException},
    {kPdWriteFailed, kHTMWWriteFailed, kToolWriteFailed},
    {kPdOpenFailed, kHTMWOpenFailed, kToolRefused},
    {kPdReadFailed, kHTMWReadFailed, kToolException},
    {kPdFlushFailed, kHTMWFlushFailed, kToolWriteFailed},
    {kPdNoMemory, kHTMWNoMemory, kToolException},
    {kPdFailure, kHTMWFailure, kToolException},
    {kPdInvalid, kHTMWInvalid, kToolRefused},
    {kPdMissingResource, kHTMWMissingResource, kToolResourceMissing},
    {kPdNoVerticalResolution, kHTMWNoVerticalResolution, kToolException},
    {kPdEngineFailed, kHTMWWriteFailed, kToolEngineFailed},
    {kPdException, kHTMWWriteFailed, kToolException},
    {kPdNoColourSetUp, kHTMWFailure, kToolNoColourSetUp},
    {kPdOptionRefused, kHTMWFailure, kToolOptionRefused},
    {kPdNotBuilt, kHTMWFailure, kToolNotBuilt},
    {kPdEngineStatus, kHTMWFailure, kToolException},
    {kPdBwDotMode, kHTMWFailure, kToolException},
    {kPdBwWidth, kHTMWFailure, kToolException},
    {kPdBwWeaveType, kHTMWFailure, kToolException},
    {kPdBwRefused, kHTMWFailure, kToolException},
    {kPdBwResolution, kHTMWFailure, kToolException},
    {kPdBwPlanes, kHTMWFailure, kToolException},
    {kPdBwNoPasses, kHTMWFailure, kToolException},
    {kPdBwTable, kHTMWFailure, kToolException},
    {kPdBwTableType, kHTMWFailure, kToolException},
    {kPdBwOverride, kHTMWFailure, kToolException},
    {kPdBwNoBuffer, kHTMWFailure, kToolException},
    {kPdBwNotStarted, kHTMWFailure, kToolException},
    {kPdOutPlanes, kHTMWFailure, kToolException},
    {kPdOutBits, kHTMWFailure, kToolException},
    {kPdMwNoRoom, kHTMWFailure, kToolException, 1},
    {kPdMwWaitData, kHTMWFailure, kToolException, 3},
    {kPdMwBuffer, kHTMWFailure, kToolException, 4},
    {kPdMwCommand, kHTMWFailure, kToolException, 7},
    {kPdMwFeed, kHTMWFailure, kToolException, 8},
    {kPdMwNoPass, kHTMWFailure, kToolException, 9},
    {kPdMwHead, kHTMWFailure, kToolException, 10},
    {kPdMwSpill, kHTMWFailure, kToolException, 11},
    {kPdMwStore, kHTMWFailure, kToolException, 12},
};

// The status words are the integers the engine's callers read in STATUS_REC (0 for none).
TEST(PdErrorTest, EveryCodeHasItsJobAndToolResultAndStatusWord) {
    for (const Row& row : kRows) {
        EXPECT_EQ(ToJobResult(row.code), row.job) << static_cast<int32_t>(row.code);
        EXPECT_EQ(ToToolResult(row.code), row.tool) << static_cast<int32_t>(row.code);
        EXPECT_EQ(ToMwStatus(row.code), row.mw) << static_cast<int32_t>(row.code);
    }
    EXPECT_EQ(kMwErrNone, 0);
    // A value outside the enumeration.
    EXPECT_EQ(ToJobResult(static_cast<PdCode>(999)), kHTMWFailure);
    EXPECT_EQ(ToToolResult(static_cast<PdCode>(999)), kToolException);
    EXPECT_EQ(ToMwStatus(static_cast<PdCode>(999)), kMwErrNone);
}

// A tool result read back gives the code the tool answers it for, so that the tool's result
// and the job's result of one failure agree.
TEST(PdErrorTest, ToolResultsReadBack) {
    const struct {
        int32_t tool;
        PdCode code;
    } cases[] = {
        {kToolOK, kPdOk},
        {kToolRefused, kPdInvalid},
        {kToolEngineFailed, kPdEngineFailed},
        {kToolException, kPdException},
        {kToolResourceMissing, kPdMissingResource},
        {kToolWriteFailed, kPdFlushFailed},
        {kToolNoColourSetUp, kPdNoColourSetUp},
        {kToolOptionRefused, kPdOptionRefused},
        {kToolNotBuilt, kPdNotBuilt},
        {6, kPdFailure},
        {-1, kPdFailure},
        {512, kPdFailure},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FromToolResult(c.tool), c.code) << c.tool;
        if (c.code != kPdFailure) {
            EXPECT_EQ(ToToolResult(FromToolResult(c.tool)), c.tool) << c.tool;
        }
    }
}

// An engine status is the tool's answer as it is, and the job reads it back as a failure; the
// status leaves every other code's answer alone.
TEST(PdErrorTest, EngineStatusIsTheToolsAnswerAsItIs) {
    for (const int32_t status : {kStatusBadArgument, kStatusFreeFailed, kStatusNoOwnHandle}) {
        EXPECT_EQ(ToToolResult(kPdEngineStatus, status), status);
        EXPECT_EQ(ToJobResult(FromToolResult(ToToolResult(kPdEngineStatus, status))), kHTMWFailure);
        for (const Row& row : kRows) {
            if (row.code != kPdEngineStatus) {
                EXPECT_EQ(ToToolResult(row.code, status), row.tool)
                    << static_cast<int32_t>(row.code);
            }
        }
    }
}

TEST(PdErrorTest, CategoryNamesEachCode) {
    const std::error_code ok = kPdOk;
    EXPECT_FALSE(ok);
    EXPECT_STREQ(ok.category().name(), "print data");
    std::set<std::string> messages;
    for (const Row& row : kRows) {
        const std::error_code ec = row.code;
        EXPECT_EQ(&ec.category(), &PdCategory());
        EXPECT_EQ(ec.value(), static_cast<int>(row.code));
        messages.insert(ec.message());
    }
    EXPECT_EQ(messages.size(), std::size(kRows)); // one message per code
    EXPECT_EQ(messages.count(make_error_code(static_cast<PdCode>(999)).message()), 0u);

    const PdError thrown(kPdFlushFailed);
    EXPECT_EQ(thrown.pdCode(), kPdFlushFailed);
    EXPECT_EQ(thrown.code(), make_error_code(kPdFlushFailed));
}

} // namespace
} // namespace hl::pd
