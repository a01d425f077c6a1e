#include "frontend-a/job/CMRHTLink.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace hl::frontA {
namespace {

namespace fs = std::filesystem;

TEST(ResourceTemplate, OnlyTheNameIsFormatted) {
    // A folder holding printf conversions is taken as it is.
    const ResourceTemplate t = ResourceTemplate::Split("/res/%s%n%3.3d/HT/Wumk%3.3d.bin");
    EXPECT_EQ(t.folder, fs::path("/res/%s%n%3.3d/HT"));
    EXPECT_EQ(t.namePattern, "Wumk%3.3d.bin");
    EXPECT_EQ(t.PathOf(7), fs::path("/res/%s%n%3.3d/HT/Wumk007.bin"));
    EXPECT_EQ(t.PathOf(123), fs::path("/res/%s%n%3.3d/HT/Wumk123.bin"));
    EXPECT_EQ(t.PathOf(1234), fs::path("/res/%s%n%3.3d/HT/Wumk1234.bin"));
    EXPECT_EQ(ResourceTemplate::Split("ZUpke%3.3d.bin").PathOf(0), fs::path("ZUpke000.bin"));
}

TEST(CMRHTLink, ReadingResources) {
    hl::test::ScratchDir dir("hl-link");
    std::ofstream(dir / "R005.bin", std::ios::binary) << "five";
    std::ofstream(dir / "R006.bin", std::ios::binary);
    const CMRHTLink link({dir.path(), "R%3.3d.bin"});
    std::vector<uint8_t> data = {1};
    EXPECT_EQ(link.ReadRSC(-1, data), kPdInvalid);
    ASSERT_EQ(link.ReadRSC(5, data), kPdOk);
    EXPECT_EQ(std::string(data.begin(), data.end()), "five");
    ASSERT_EQ(link.ReadRSC(6, data), kPdOk); // an empty file reads as 0 bytes
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(link.ReadRSC(7, data), kPdMissingResource);
    EXPECT_EQ(ReadWholeFile("", data), kPdInvalid);
}

TEST(CMRHTLink, RefusesNullArgumentsAndRunsNothingUnprepared) {
    CMRHTLink link({"/nonexistent", "R%3.3d.bin"});
    EXPECT_EQ(link.InitMRHT(nullptr, nullptr, nullptr, nullptr), kPdInvalid);
    EXPECT_EQ(link.HalftoneExec(), kPdInvalid);
    EXPECT_FALSE(link.Ready());
    EXPECT_EQ(link.FinishMRHT(), kPdOk);
}

} // namespace
} // namespace hl::frontA
