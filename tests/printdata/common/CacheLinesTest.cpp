// Handing lines back to memory keeps every byte as it was, whatever the range's alignment and
// length.
#include "common/CacheLines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        v[i] = uint8_t(i * 131 + 7);
    }
    return v;
}

TEST(ReleaseCacheLines, KeepsTheBytesOfEveryRange) {
    struct Case {
        size_t offset, bytes;
    };
    const Case cases[] = {{0, 0}, {0, 1}, {1, 63}, {63, 2}, {5, 4096}, {64, 64}, {17, 10000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << ", " << c.bytes << " bytes");
        std::vector<uint8_t> bytes = Pattern(c.offset + c.bytes + 64);
        const std::vector<uint8_t> expected = bytes;
        hl::pd::ReleaseCacheLines(bytes.data() + c.offset, c.bytes);
        EXPECT_EQ(bytes, expected);
    }
    hl::pd::ReleaseCacheLines(nullptr, 64); // nothing to hand back
}

} // namespace
