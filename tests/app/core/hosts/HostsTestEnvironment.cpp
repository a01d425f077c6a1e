// The host tests' global environment: the shared settings set-up before the first test,
// its folder removed after the last.
#include "HostsTestSupport.h"

#include <gtest/gtest.h>

namespace hl::test {
namespace {

class HostsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(SetUpHostsSettings(), ""); }
    void TearDown() override { RemoveHostsSettings(); }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new HostsEnvironment);

} // namespace
} // namespace hl::test
