#include "road/HalftonePlanes.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace hl::road {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The dump of 2 planes of 10 dots at 2 bits (3 bytes a plane line) from lines whose planes lie
// 4 bytes apart, or (stride 0) share the line's length: the header, each plane's first 3 bytes,
// the trailer.
TEST(HalftonePlanes, WritesTheDumpOfTheHandedOverLines) {
    for (const int32_t stride : {4, 0}) {
        SCOPED_TRACE(stride);
        const test::ScratchDir dir;
        HalftonePlanes planes(dir / "planes.h2o");
        planes.Begin({2, 10, 2, stride, 1440, 720});
        const uint8_t lines[2][8] = {{1, 2, 3, 9, 4, 5, 6, 9}, {7, 8, 9, 9, 10, 11, 12, 9}};
        planes.Add(lines[0], 8);
        planes.Add(lines[1], 8);
        ASSERT_FALSE(planes.Write());
        EXPECT_EQ(planes.Lines(), 2u);
        const Bytes f = test::ReadFileBytes(dir / "planes.h2o");
        ASSERT_EQ(f.size(), h2o::kHeaderSize + 12 + 4);
        EXPECT_EQ(Bytes(f.begin(), f.begin() + 36),
                  (Bytes{0x23, 0x21, 0x41, 0x99, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0,
                         0,    10,   0,    0,    0, 3, 0, 0, 0, 2, 0, 0, 2, 0xD0, 0, 0, 5, 0xA0}));
        EXPECT_EQ(Bytes(f.begin() + 64, f.end() - 4),
                  (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
        EXPECT_EQ(Bytes(f.end() - 4, f.end()), (Bytes{0xAA, 0x55, 0xCC, 0x33}));
        EXPECT_EQ(H2oHeader({2, 10, 2, stride, 1440, 720}, 2), Bytes(f.begin(), f.begin() + 64));
    }
}

// A job's planes are collected in blocks of lines: lines of 3 MiB, more than one fits a block,
// come out whole and in order.
TEST(HalftonePlanes, KeepsLongLinesWholeAndInOrder) {
    const test::ScratchDir dir;
    HalftonePlanes planes(dir / "planes.h2o");
    const int32_t width = 3 << 20; // dots of 8 bits: one byte a dot
    planes.Begin({1, width, 8, 0, 720, 720});
    std::vector<uint8_t> line(static_cast<size_t>(width));
    for (uint8_t n = 1; n <= 3; ++n) {
        std::fill(line.begin(), line.end(), n);
        line.back() = uint8_t(10 * n);
        planes.Add(line.data(), line.size());
    }
    ASSERT_FALSE(planes.Write());
    const Bytes f = test::ReadFileBytes(dir / "planes.h2o");
    ASSERT_EQ(f.size(), h2o::kHeaderSize + 3 * line.size() + 4);
    for (size_t n = 0; n < 3; ++n) {
        const auto first = f.begin() + std::ptrdiff_t(h2o::kHeaderSize + n * line.size());
        EXPECT_EQ(std::count(first, first + std::ptrdiff_t(line.size()) - 1, uint8_t(n + 1)),
                  std::ptrdiff_t(line.size()) - 1);
        EXPECT_EQ(first[std::ptrdiff_t(line.size()) - 1], uint8_t(10 * (n + 1)));
    }
}

// Nothing to write: no raster began, a geometry without room, a line too short for its planes
// (the collection ends), a folder that is missing (the error, no file).
TEST(HalftonePlanes, WritesNothingItCannotStandFor) {
    const test::ScratchDir dir;
    const uint8_t line[8] = {};
    HalftonePlanes none(dir / "none.h2o");
    none.Add(line, 8);
    EXPECT_EQ(none.Write(), std::errc::invalid_argument);

    HalftonePlanes overlapping(dir / "overlapping.h2o");
    overlapping.Begin({2, 10, 2, 2, 720, 720});
    overlapping.Add(line, 8);
    EXPECT_EQ(overlapping.Write(), std::errc::invalid_argument);

    HalftonePlanes shortLine(dir / "short.h2o");
    shortLine.Begin({2, 10, 2, 4, 720, 720});
    shortLine.Add(line, 8);
    shortLine.Add(line, 6);
    shortLine.Add(line, 8);
    EXPECT_EQ(shortLine.Write(), std::errc::invalid_argument);

    HalftonePlanes missing(dir / "no" / "planes.h2o");
    missing.Begin({1, 8, 1, 0, 720, 720});
    missing.Add(line, 1);
    EXPECT_TRUE(missing.Write());
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dir.path()), {}).size(), 0u);
}

// The seam exists for a job only while the variable names a file.
TEST(HalftonePlanes, ForJobFollowsTheVariable) {
    test::ScopedEnv env;
    env.Set(kHalftonePlanesVariable, nullptr);
    EXPECT_EQ(HalftonePlanes::ForJob(), nullptr);
    env.Set(kHalftonePlanesVariable, "");
    EXPECT_EQ(HalftonePlanes::ForJob(), nullptr);
    env.Set(kHalftonePlanesVariable, "/somewhere/planes.h2o");
    const auto planes = HalftonePlanes::ForJob();
    ASSERT_NE(planes, nullptr);
    EXPECT_EQ(planes->File(), fs::path("/somewhere/planes.h2o"));
}

} // namespace
} // namespace hl::road
