// The resource call-backs: file names from the number only, whole files as {pointer, length},
// and every failure as {null, 0} with nothing held.
#include "road/ResourceAccess.h"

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

// A file too large for memory (a sparse file of 8 TiB) gives nothing, marked as a failure for
// want of memory, so that the engine's pull can tell it from a file that is missing.
TEST_F(ResourceAccessTest, AFileTooLargeForMemoryIsNoMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer ends the process on an allocation this large";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address sanitizer ends the process on an allocation this large";
#endif
#endif
    const fs::path huge = m_folder / "Nob008.bin";
    std::ofstream(huge, std::ios::binary).put('x');
    std::error_code ec;
    fs::resize_file(huge, uint64_t(1) << 43, ec);
    if (ec) {
        GTEST_SKIP() << "this file system holds no sparse file of 8 TiB: " << ec.message();
    }
    const MrhtResource r = MrhtGetResource(&m_context, 8);
    fs::remove(huge);
    EXPECT_EQ(r.data, nullptr);
    EXPECT_EQ(r.length, 0u);
    EXPECT_TRUE(r.noMemory);
}

} // namespace
} // namespace hl::road
