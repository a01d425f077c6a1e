// The resource pull's step keeping: a fresh pull has handed nothing over, ask() moves and
// names the next resource, advance() counts on past the named steps.
#include "common/ResourcePull.h"

#include <gtest/gtest.h>

namespace hl::pd {
namespace {

enum class TestStep : int32_t { Created, First, Second, Last };

TEST(ResourcePullTest, StepsMoveAsTheSetUpSays) {
    ResourcePull<TestStep> pull;
    EXPECT_TRUE(pull.at(TestStep::Created));
    EXPECT_EQ(pull.advance(), TestStep::First);
    int32_t next = 0;
    pull.ask(TestStep::Last, 4711, &next);
    EXPECT_EQ(next, 4711);
    EXPECT_EQ(pull.step(), TestStep::Last);
    EXPECT_EQ(static_cast<int32_t>(pull.advance()), 4); // past the named steps
    pull.moveTo(TestStep::Second);
    EXPECT_TRUE(pull.at(TestStep::Second));
    static_assert(sizeof(ResourcePull<TestStep>) == sizeof(int32_t));
}

} // namespace
} // namespace hl::pd
