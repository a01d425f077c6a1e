#include "foundation/StringUtil.h"

#include <gtest/gtest.h>

namespace hl {
namespace {

TEST(StringUtil, ReplaceString) {
    struct Case {
        std::string text;
        std::size_t start;
        std::string target, replacement, expected;
    };
    const Case cases[] = {
        {"aXaX", 3, "X", "Y", "aXaY"},
        {"aXaX", 0, "X", "Y", "aYaY"},
        {"aXaX", 1, "X", "", "aa"},
        {"aaa", 0, "aa", "b", "ba"},   // left to right, no overlaps
        {"aXa", 0, "X", "XX", "aXXa"}, // the replacement is not searched again
        {"x\\ny", 0, "\\n", "\n", "x\ny"},
        {"aXaX", 0, "x", "Y", "aXaX"}, // literal: no case folding
        {"aXaX", 0, "", "Y", "aXaX"},  // empty target replaces nothing
        {"aXaX", 4, "X", "Y", "aXaX"},
        {"aXaX", 99, "X", "Y", "aXaX"}, // start beyond the end
        {"\xC3\xA9t\xC3\xA9", 1, "\xC3\xA9", "e", "\xC3\xA9te"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " @" + std::to_string(c.start) + " " + c.target);
        EXPECT_EQ(ReplaceString(c.text, c.start, c.target, c.replacement), c.expected);
    }
}

} // namespace
} // namespace hl
