/*
 * Checks that an error category built from an enum and a describing function reports its name and
 * messages, and works inside std::error_code.
 */
#include "foundation/ErrorCategory.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace hl {
namespace {

enum class Sample : int32_t { Ok = 0, Broken = 3, Lost = -2 };

const char* DescribeSample(Sample s) noexcept {
    switch (s) {
    case Sample::Ok:
        return "fine";
    case Sample::Broken:
        return "broken";
    case Sample::Lost:
        return "lost";
    }
    // Reached by numbers that match no enumerator, such as the 7 in the test.
    return "unknown sample result";
}

const std::error_category& SampleCategory() noexcept {
    // Error categories compare by address, so the static object keeps codes made in different
    // calls equal. It is built on the first call.
    static const EnumCategory<Sample> category("sample", DescribeSample);
    return category;
}

TEST(EnumCategory, NamesTheFamilyAndDescribesEachValue) {
    const std::error_category& c = SampleCategory();
    EXPECT_STREQ(c.name(), "sample");
    const struct {
        int value;
        const char* message;
    } cases[] = {{0, "fine"}, {3, "broken"}, {-2, "lost"}, {7, "unknown sample result"}};
    for (const auto& k : cases) {
        EXPECT_EQ(c.message(k.value), k.message) << k.value;
    }
    const std::error_code broken(3, c);
    EXPECT_EQ(broken.message(), "broken");
    EXPECT_NE(broken, std::error_code(3, std::generic_category())) << "one category per family";
    EXPECT_EQ(&SampleCategory(), &c) << "one object";
}

} // namespace
} // namespace hl
