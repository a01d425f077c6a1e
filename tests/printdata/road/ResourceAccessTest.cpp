// The resource call-backs: file names from the number only, whole files as {pointer, length},
// and every failure as {null, 0} with nothing held.
#include "road/ResourceAccess.h"

#include "common/ResourcePull.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace hl::road {
namespace {

namespace fs = std::filesystem;

std::string Text(const MrhtResource& r) {
    return std::string(reinterpret_cast<const char*>(r.data), r.length);
}

class ResourceAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder whose name holds printf conversions: taken as it is, never formatted.
        m_folder = m_dir / "res %s%n%3.3d" / "Resources";
        fs::create_directories(m_folder);
        std::ofstream(m_folder / "Nob000.bin", std::ios::binary) << "zero";
        std::ofstream(m_folder / "Nob991.bin", std::ios::binary) << "calibration";
        std::ofstream(m_folder / "Nob1234.bin", std::ios::binary) << "four digits";
        std::ofstream(m_folder / "Nob005.bin", std::ios::binary); // empty
        fs::create_directory(m_folder / "Nob006.bin");            // a folder under the name
        SetResourcePath({m_folder, "Nob%3.3d.bin"});
    }
    void TearDown() override { SetResourcePath({}); }

    hl::test::ScratchDir m_dir{"hl-genc-res"};
    fs::path m_folder;
    int m_context = 0;
};

TEST_F(ResourceAccessTest, ReadsTheNumberedFilesWhole) {
    struct Case {
        int32_t number;
        std::string bytes;
    } cases[] = {{0, "zero"}, {991, "calibration"}, {1234, "four digits"}, {5, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const MrhtResource r = MrhtGetResource(&m_context, c.number);
        ASSERT_TRUE(r);
        EXPECT_EQ(Text(r), c.bytes);
        MrhtFreeResource(&m_context, r);
    }
    EXPECT_EQ(ResourcePath().PathOf(7), m_folder / "Nob007.bin");
}

TEST_F(ResourceAccessTest, FailuresGiveNothing) {
    struct Case {
        const char* name;
        const void* context;
        int32_t number;
    } cases[] = {{"null context", nullptr, 0},
                 {"negative number", &m_context, -1},
                 {"missing file", &m_context, 7},
                 {"a folder under the name", &m_context, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MrhtResource r = MrhtGetResource(c.context, c.number);
        EXPECT_EQ(r.data, nullptr);
        EXPECT_EQ(r.length, 0u);
        EXPECT_FALSE(r.noMemory);
    }
    // Without a template nothing is read, even where the file would be.
    SetResourcePath({});
    EXPECT_FALSE(MrhtGetResource(&m_context, 0));
    MrhtFreeResource(&m_context, {}); // a null buffer is ignored
}

// A file larger than any resource (one byte past the cap, or a sparse file of 8 TiB) gives
// nothing, unread, and is no failure for want of memory: the resource is bad, whatever the memory
// holds. A file of exactly the cap is read whole.
TEST_F(ResourceAccessTest, AFileLargerThanAnyResourceIsRefusedUnread) {
    const fs::path file = m_folder / "Nob008.bin";
    const struct {
        uint64_t size;
        bool read;
    } kCases[] = {{pd::kMaxResourceBytes, true},
                  {pd::kMaxResourceBytes + 1, false},
                  {uint64_t(1) << 43, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.size);
        std::ofstream(file, std::ios::binary).put('x');
        std::error_code ec;
        fs::resize_file(file, c.size, ec);
        if (ec) {
            GTEST_SKIP() << "this file system holds no sparse file of " << c.size
                         << " bytes: " << ec.message();
        }
        const MrhtResource r = MrhtGetResource(&m_context, 8);
        fs::remove(file);
        EXPECT_EQ(r.data != nullptr, c.read);
        EXPECT_EQ(r.length, c.read ? c.size : 0u);
        EXPECT_FALSE(r.noMemory);
        if (r.data != nullptr) {
            EXPECT_EQ(r.data[0], 'x');
        }
        MrhtFreeResource(&m_context, r);
    }
}

} // namespace
} // namespace hl::road
