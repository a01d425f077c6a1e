#include "engines/common/EngineError.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace hl::engine {
namespace {

// Every internal result and the application code an exported engine method answers for it.
struct Mapping {
    EngineCode internal;
    int32_t value; // the internal result as a trace shows it
    int32_t app;
};
constexpr Mapping kMappings[] = {
    {kVKOSuccess, 0, 0},          {kVKOWrapperFailed, 1, 702},
    {kVKONoPluginPath, 2, 700},   {kEnginePatternUnreadable, 2, 700},
    {kVKOIOFailed, 3, 703},       {kVKONotReady, 4, 704},
    {kEngineBusyTimeout, 5, 705}, {kEngineWrongModel, 6, 703},
    {kVKOGeneral, 7, 718},        {kEngineJobCancelled, 8, 799},
    {kEnginePanelCancel, 9, 738},
};

TEST(EngineError, OneTableTurnsEveryInternalResultIntoTheApplicationCode) {
    for (const Mapping& m : kMappings) {
        SCOPED_TRACE(m.value);
        EXPECT_EQ(static_cast<int32_t>(m.internal), m.value);
        EXPECT_EQ(ConvertErrCode(m.internal), m.app);
    }
}

TEST(EngineError, ValuesOutsideTheEnumerationAreGeneralFailures) {
    for (const int32_t value : {-1, 10, 11, 703, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(ConvertErrCode(static_cast<EngineCode>(value)), kAppGeneral);
    }
}

TEST(EngineError, CodesBecomeErrorCodesOfTheEngineCategory) {
    const std::error_code ec = kVKOIOFailed;
    EXPECT_EQ(ec.value(), 3);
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
        EXPECT_NE(text, make_error_code(static_cast<EngineCode>(42)).message()) << m.value;
        values.insert(m.value);
        messages.insert(text);
    }
    EXPECT_EQ(messages.size(), values.size());
}

} // namespace
} // namespace hl::engine
