// Host services of the microweave engine: resource paths, memory, the spill file and the
// command output into the job file.
#include "microweave/MwHost.h"

#include "support/TestSupport.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

namespace hl::mw {
namespace {

// The number alone decides the folder: 109 is looked up in 1001 and 1014 in 3000, both below
// res_dir.
TEST(MwHost, ResourcesComeFromTheirNumberedFolders) {
    hl::test::ScratchDir dir;
    std::filesystem::create_directories(dir / "1001");
    std::filesystem::create_directories(dir / "3000");
    hl::test::WriteFileText(dir / "1001/109.bin", "low");
    hl::test::WriteFileText(dir / "3000/1014.bin", "mode!");
    DRVDEP ctx;
    std::strcpy(ctx.res_dir, dir.path().c_str());
    size_t size = 0;
    void* low = MW_GetResource(109, &ctx, &size);
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::memcmp(low, "low", 3), 0);
    // The caller owns the returned block and gives it back with the context it was loaded through.
    MW_ReleaseResource(low, &ctx);
    void* mode = MW_GetResource(1014, &ctx, &size);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(size, 5u);
    MW_ReleaseResource(mode, &ctx);
    EXPECT_EQ(MW_GetResource(1015, &ctx), nullptr); // missing
    // File 109 does exist, so the null result comes from the absent context. The size argument may
    // be left out.
    EXPECT_EQ(MW_GetResource(109, nullptr), nullptr);
}

TEST(MwHost, MemoryServices) {
    EXPECT_EQ(MW_MemAlloc(0), nullptr);
    // System memory is not provided: requests give null and the reported maximum is 0.
    EXPECT_EQ(MW_MemAllocSys(64), nullptr);
    EXPECT_EQ(MW_GetMaxMemorySys(), 0u);
    void* b = MW_MemAlloc(16);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(MW_MemFree(b), 1);
    EXPECT_LE(MwDefaultMemoryBudget(), kMwMemoryBudgetCap);
    MwSetMemoryBudget(4096);
    EXPECT_EQ(MW_GetMaxMemory(), 4096u);
    EXPECT_EQ(MW_GetBuffSize(), 4096u);
    // A budget of 0 means the default again, not an empty budget. It also keeps the 4096 from
    // reaching later tests in this process.
    MwSetMemoryBudget(0);
    EXPECT_EQ(MwMemoryBudget(), MwDefaultMemoryBudget());
    EXPECT_EQ(MW_SetBuffSize(1234), 1234u);
}

// Open descriptors of this process that lead into `folder`.
int descriptorsInto(const std::filesystem::path& folder) {
    int n = 0;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        // The error code keeps an unreadable link from throwing; such a descriptor is not counted.
        const auto target = std::filesystem::read_symlink(fd.path(), ec);
        // Linux appends a marker to the target of an unlinked file, so the path is compared by its
        // beginning only.
        n += !ec && target.string().starts_with(folder.string()) ? 1 : 0;
    }
    return n;
}

TEST(MwHost, SpillFileLivesOnlyInThePrivateFolderWhileOpen) {
    hl::test::ScratchDir dir;
    hl::test::ScopedEnv env;
    // Has to be set before the open, which creates its folder below this directory.
    env.Set("XDG_RUNTIME_DIR", dir.path().c_str());
    MW_FILE* f = MW_FileOpen();
    ASSERT_NE(f, nullptr);
    const auto folder = dir / "hueledger";
    // Already unlinked: nothing in the folder, only the open descriptor holds the data.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_EQ(descriptorsInto(folder), 1);
    const uint8_t data[] = {1, 2, 3, 4};
    ASSERT_EQ(MW_FileWrite(f, data, 1000, 4, 0), 1);
    uint8_t back[4] = {};
    ASSERT_EQ(MW_FileRead(f, back, 1000, 4, 0), 1);
    EXPECT_EQ(std::memcmp(back, data, 4), 0);
    // The data ends at 1004 and this read would need 1006. Two bytes are there, but a partial read
    // counts as a failure.
    EXPECT_EQ(MW_FileRead(f, back, 1002, 4, 0), 0); // beyond the end
    EXPECT_EQ(MW_FileClose(f), 1);
    EXPECT_EQ(descriptorsInto(folder), 0);
    EXPECT_EQ(MW_FileClose(nullptr), 0);
}

TEST(MwHost, SpillFileIsRefusedWhenThePrivateFolderIsALink) {
    hl::test::ScratchDir dir;
    hl::test::ScopedEnv env;
    std::filesystem::create_directory(dir / "elsewhere");
    std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "hueledger");
    env.Set("XDG_RUNTIME_DIR", dir.path().c_str());
    EXPECT_EQ(MW_FileOpen(), nullptr);
    // The refusal must come before anything is created through the link.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "elsewhere"));
}

TEST(MwHost, CommandOutputWritesAllOrFails) {
    hl::test::ScratchDir dir;
    DRVDEP ctx;
    ctx.spool = std::fopen((dir / "job.prn").c_str(), "wb");
    ASSERT_NE(ctx.spool, nullptr);
    const uint8_t bytes[] = {0x1B, 0x40};
    EXPECT_EQ(MW_UniRCMD(&ctx, kCmdNone, bytes, 2, 0, nullptr), 0);
    // A form feed reports success but adds nothing to the file: its byte would show up as a third
    // one in the comparison below.
    EXPECT_EQ(MW_UniRCMD(&ctx, kCmdFormFeed, bytes, 1, 0, nullptr), 1);
    EXPECT_EQ(MW_UniRCMD(&ctx, kCmdRaw, bytes, 2, 0, nullptr), 1);
    // Closing flushes the stream, so the bytes are on disk before they are read back.
    std::fclose(ctx.spool);
    EXPECT_EQ(hl::test::ReadFileBytes(dir / "job.prn"), (std::vector<uint8_t>{0x1B, 0x40}));
    ctx.spool = nullptr;
    EXPECT_EQ(MW_UniRCMD(&ctx, kCmdRaw, bytes, 2, 0, nullptr), 0); // no job file
    EXPECT_EQ(writefunc(bytes, 2, 0, nullptr), 0);
    // A full disk: an unbuffered stream reports the short write at once.
    std::FILE* full = std::fopen("/dev/full", "wb");
    // Where the device does not exist, this check is skipped.
    if (full != nullptr) {
        // The buffering mode has to be chosen before the first write. With a buffer, two bytes
        // would be accepted and the error would appear only at the flush.
        std::setvbuf(full, nullptr, _IONBF, 0);
        EXPECT_EQ(writefunc(bytes, 2, 0, full), 0);
        std::fclose(full);
    }
}

} // namespace
} // namespace hl::mw
