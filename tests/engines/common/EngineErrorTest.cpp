/*
 * Checks how an engine's internal result is translated at its two boundaries and as a
 * std::error_code. One table of expected values drives the mapping and message tests, so a new
 * result needs a row here to be covered. Values outside the enumeration and comparison across
 * error categories are tested apart from it.
 */
#include "engines/common/EngineError.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace hl::engine {
namespace {

// Every internal result, the application code an exported engine method answers for it and the
// integer an exported function of the I/O module answers.
struct Mapping {
    EngineCode internal;
    int32_t value; // the internal result as a trace shows it
    int32_t app;
    int32_t module;
};
// Positive results have their own application codes but all become VKO_ERR_IO for the module.
// Negative ones are the reverse: the application sees 718 for each, while the module keeps them
// apart.
constexpr Mapping kMappings[] = {
    {kVKOSuccess, 0, 0, 0},
    {kVKOWrapperFailed, 1, 702, VKO_ERR_IO},
    {kVKONoPluginPath, 2, 700, VKO_ERR_IO},
    {kEnginePatternUnreadable, 2, 700, VKO_ERR_IO},
    {kVKOIOFailed, 3, 703, VKO_ERR_IO},
    {kVKONotReady, 4, 704, VKO_ERR_IO},
    {kEngineBusyTimeout, 5, 705, VKO_ERR_IO},
    {kEngineWrongModel, 6, 703, VKO_ERR_IO},
    {kVKOGeneral, 7, 718, VKO_ERR_IO},
    {kEngineJobCancelled, 8, 799, VKO_ERR_IO},
    {kEnginePanelCancel, 9, 738, VKO_ERR_IO},
    {kVKOErrStopped, -1, 718, VKO_ERR_STOPPED},
    {kVKOErrIO, -2, 718, VKO_ERR_IO},
    {kVKOErrTimeout, -3, 718, VKO_ERR_TIMEOUT},
    {kVKOErrDisconnected, -4, 718, VKO_ERR_DISCONNECTED},
    {kVKOErrState, -5, 718, VKO_ERR_STATE},
    {kVKOErrArgument, -6, 718, VKO_ERR_ARGUMENT},
    {kVKOErrUnsupported, -7, 718, VKO_ERR_UNSUPPORTED},
    {kVKOErrPanelCancel, -1000, 718, VKO_ERR_PANEL_CANCEL},
};

TEST(EngineError, OneTableTurnsEveryInternalResultIntoEachBoundarysInteger) {
    for (const Mapping& m : kMappings) {
        SCOPED_TRACE(m.value);
        EXPECT_EQ(static_cast<int32_t>(m.internal), m.value);
        EXPECT_EQ(ConvertErrCode(m.internal), m.app);
        EXPECT_EQ(ToVKOResult(m.internal), m.module);
    }
}

TEST(EngineError, ValuesOutsideTheEnumerationAreGeneralFailures) {
    // -8 and 10 lie just past the runs -7 to -1 and 0 to 9, and -999 is next to -1000. 703 is an
    // application code, which must not pass through as if it were an internal result.
    for (const int32_t value : {-8, -999, 10, 11, 703, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(ConvertErrCode(static_cast<EngineCode>(value)), kAppGeneral);
        EXPECT_EQ(ToVKOResult(static_cast<EngineCode>(value)), VKO_ERR_IO);
    }
}

TEST(EngineError, CodesBecomeErrorCodesOfTheEngineCategory) {
    const std::error_code ec = kVKOIOFailed;
    EXPECT_EQ(ec.value(), 3);
    // Compared by address, because std::error_category objects are equal only when they are the
    // same object.
    EXPECT_EQ(&ec.category(), &EngineCategory());
    EXPECT_STREQ(ec.category().name(), "engine");
    EXPECT_TRUE(ec == kVKOIOFailed);
    EXPECT_FALSE(ec == kVKOGeneral);
    EXPECT_FALSE(ec == std::error_code(3, std::generic_category())) << "another category";
}

TEST(EngineError, EveryResultHasItsOwnMessage) {
    // kEnginePatternUnreadable shares kVKONoPluginPath's value and so its message.
    std::set<int32_t> values;
    std::set<std::string> messages;
    for (const Mapping& m : kMappings) {
        const std::string text = make_error_code(m.internal).message();
        // 42 is no enumerator, so its message is the fallback text. A result that gets the same
        // text has no message of its own.
        EXPECT_NE(text, make_error_code(static_cast<EngineCode>(42)).message()) << m.value;
        values.insert(m.value);
        messages.insert(text);
    }
    // The 19 rows hold 18 distinct values, since 2 appears twice, so 18 distinct texts are
    // expected. Two values sharing a text would make the message set smaller.
    EXPECT_EQ(messages.size(), values.size());
}

} // namespace
} // namespace hl::engine
