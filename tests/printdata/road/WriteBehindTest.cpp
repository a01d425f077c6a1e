#include "road/WriteBehind.h"

#include "foundation/WorkerPool.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace hl::road {
namespace {

// The stream's descriptor, its buffered bytes out first (as the stage requires).
int Descriptor(std::FILE* file) {
    std::fflush(file);
    return fileno(file);
}

// `total` bytes that differ from their neighbours, so that a block out of order or a byte lost
// shows in the file.
std::vector<uint8_t> Pattern(size_t total) {
    std::vector<uint8_t> bytes(total);
    for (size_t i = 0; i < total; ++i) {
        bytes[i] = uint8_t((i * 131 + i / 251) & 0xFF);
    }
    return bytes;
}

// Every byte reaches the file in the order of the appends, whatever the appends' sizes against
// the blocks' (smaller, straddling two, larger than several), after what the stream held before.
TEST(WriteBehindTest, TheFileHoldsTheAppendsInOrder) {
    struct Case {
        size_t blockBytes, blocks;
        std::vector<size_t> appends; // repeated until `total` bytes are appended
        size_t total;
    };
    const Case cases[] = {
        {64, 2, {1}, 1000},
        {64, 2, {7, 13, 64, 1, 200}, 5000},
        {1000, 3, {999, 2, 1}, 20000},
        {16, 4, {4096}, 40000},
        {size_t{1} << 20, 4, {3, 500, 9000}, 3u << 20},
    };
    WorkerPool pool(4);
    const test::ScratchDir dir("hl-writebehind");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "blocks of " << c.blockBytes << " x " << c.blocks);
        const std::filesystem::path path = dir / "job.prn";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fputs("head", file), 1);
        const std::vector<uint8_t> bytes = Pattern(c.total);
        {
            WriteBehind writes(pool, Descriptor(file), nullptr, c.blockBytes, c.blocks);
            size_t at = 0;
            for (size_t k = 0; at < bytes.size(); ++k) {
                const size_t n = std::min(c.appends[k % c.appends.size()], bytes.size() - at);
                ASSERT_TRUE(writes.append(bytes.data() + at, n));
                at += n;
            }
            EXPECT_TRUE(writes.finish());
            EXPECT_TRUE(writes.finish()) << "a second end answers the first";
            EXPECT_FALSE(writes.append(bytes.data(), 1)) << "nothing is taken after the end";
        }
        ASSERT_EQ(std::fclose(file), 0);
        std::vector<uint8_t> expected = {'h', 'e', 'a', 'd'};
        expected.insert(expected.end(), bytes.begin(), bytes.end());
        EXPECT_TRUE(test::ReadFileBytes(path) == expected);
    }
}

// A coder whose output differs in length from its input and depends on its parameter: each byte
// followed by the parameter's low byte, then the parameter once more when it is odd.
size_t Spread(const uint8_t* bytes, size_t length, int32_t param, uint8_t* out) {
    size_t at = 0;
    for (size_t i = 0; i < length; ++i) {
        out[at++] = bytes[i];
        out[at++] = uint8_t(param);
    }
    if (param % 2 != 0 && length > 0) {
        out[--at] = uint8_t(param + 1); // stays within 2 x length
        ++at;
    }
    return at;
}

// Spread, slower for the parameters 11 and 12: a block that holds such a piece is coded long
// after the blocks behind it, on stages that code blocks side by side.
size_t SlowSpread(const uint8_t* bytes, size_t length, int32_t param, uint8_t* out) {
    if (param == 11 || param == 12) {
        std::this_thread::sleep_for(std::chrono::milliseconds(param - 10));
    }
    return Spread(bytes, length, param, out);
}

// Pieces to code between bytes as they are: the file holds each coded piece in its place, in
// blocks that hold only pieces as they are, both kinds, or that a piece to code opens; a piece
// larger than a block is coded at once. With several stages every block still goes out in its
// place, whichever stage coded it and however long it took (blocks slow to code among quick
// ones, more stages than the ring has blocks).
TEST(WriteBehindTest, CodedPiecesTakeTheirPlaceInOrder) {
    struct Case {
        size_t blockBytes, blocks;
        int32_t stages;
        std::vector<std::pair<size_t, int32_t>> pieces; // length, param (0: as it is)
        size_t total;
    };
    const Case cases[] = {
        {64, 2, 1, {{10, 0}, {20, 3}, {5, 0}, {40, 8}}, 3000},
        {64, 3, 1, {{64, 5}, {1, 0}, {63, 2}}, 5000},
        {100, 2, 1, {{150, 7}, {30, 0}, {99, 4}, {101, 0}}, 6000},
        {4096, 4, 1, {{700, 0}, {1300, 9}, {17, 0}, {1, 6}}, 200000},
        {64, 2, 2, {{10, 0}, {20, 3}, {5, 0}, {40, 8}}, 3000},
        {64, 8, 3, {{30, 11}, {60, 3}, {64, 5}, {64, 2}, {1, 0}, {63, 12}, {70, 4}}, 6000},
        {128, 16, 3, {{100, 0}, {120, 12}, {128, 3}, {128, 5}, {128, 7}, {50, 0}}, 20000},
        {4096, 4, 3, {{700, 0}, {1300, 9}, {17, 0}, {1, 6}}, 200000},
        {64, 3, 8, {{64, 11}, {64, 2}, {64, 3}}, 3000},
    };
    WorkerPool pool(4);
    const test::ScratchDir dir("hl-writebehind");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "blocks of " << c.blockBytes << " x " << c.blocks
                                        << ", " << c.stages << " stages");
        const std::filesystem::path path = dir / "job.prn";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        const std::vector<uint8_t> bytes = Pattern(c.total);
        std::vector<uint8_t> expected;
        {
            WriteBehind writes(pool, Descriptor(file), SlowSpread, c.blockBytes, c.blocks,
                               c.stages);
            EXPECT_EQ(writes.stages(), std::min<int32_t>(c.stages, int32_t(c.blocks)));
            size_t at = 0;
            for (size_t k = 0; at < bytes.size(); ++k) {
                const auto [length, param] = c.pieces[k % c.pieces.size()];
                const size_t n = std::min(length, bytes.size() - at);
                if (param == 0) {
                    ASSERT_TRUE(writes.append(bytes.data() + at, n));
                    expected.insert(expected.end(), bytes.begin() + at, bytes.begin() + at + n);
                } else {
                    ASSERT_TRUE(writes.appendCoded(bytes.data() + at, n, param));
                    std::vector<uint8_t> coded(2 * n);
                    coded.resize(Spread(bytes.data() + at, n, param, coded.data()));
                    expected.insert(expected.end(), coded.begin(), coded.end());
                }
                at += n;
            }
            EXPECT_TRUE(writes.finish());
        }
        ASSERT_EQ(std::fclose(file), 0);
        EXPECT_TRUE(test::ReadFileBytes(path) == expected);
    }
}

// Without a coder nothing is taken to be coded, and one stage writes the blocks as they are.
TEST(WriteBehindTest, NoCoderTakesNoPieceToCode) {
    WorkerPool pool(2);
    const test::ScratchDir dir("hl-writebehind");
    std::FILE* file = std::fopen((dir / "job.prn").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const uint8_t byte = 7;
    {
        WriteBehind writes(pool, Descriptor(file), nullptr, 64, 4, 3);
        EXPECT_EQ(writes.stages(), 1);
        EXPECT_FALSE(writes.appendCoded(&byte, 1, 2));
        EXPECT_TRUE(writes.finish());
    }
    std::fclose(file);
}

// The caller's stream may close before the stage ends (a job given up): the stage still writes
// every byte, through its own descriptor.
TEST(WriteBehindTest, TheCallerMayCloseItsStreamFirst) {
    WorkerPool pool(2);
    const test::ScratchDir dir("hl-writebehind");
    const std::filesystem::path path = dir / "job.prn";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const std::vector<uint8_t> bytes = Pattern(100000);
    {
        WriteBehind writes(pool, Descriptor(file), nullptr, 1000, 2);
        ASSERT_TRUE(writes.append(bytes.data(), bytes.size() / 2));
        ASSERT_EQ(std::fclose(file), 0);
        ASSERT_TRUE(writes.append(bytes.data() + bytes.size() / 2, bytes.size() / 2));
        EXPECT_TRUE(writes.finish());
    }
    EXPECT_TRUE(test::ReadFileBytes(path) == bytes);
}

// The object's end writes what it still gathers, as finish does.
TEST(WriteBehindTest, TheEndWritesWhatIsGathered) {
    WorkerPool pool(2);
    const test::ScratchDir dir("hl-writebehind");
    const std::filesystem::path path = dir / "job.prn";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const std::vector<uint8_t> bytes = Pattern(300);
    {
        WriteBehind writes(pool, Descriptor(file), nullptr, 128, 2);
        ASSERT_TRUE(writes.append(bytes.data(), bytes.size()));
    }
    ASSERT_EQ(std::fclose(file), 0);
    EXPECT_TRUE(test::ReadFileBytes(path) == bytes);
}

// A file that takes no byte: the failure reaches the appends (which then take nothing and never
// wait for a block the stages will not free) and the end, with one stage or several that code.
TEST(WriteBehindTest, AFailedWriteIsStickyAndReachesTheEnd) {
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    for (const int32_t stages : {1, 3}) {
        SCOPED_TRACE(testing::Message() << stages << " stages");
        WorkerPool pool(4);
        std::FILE* file = std::fopen("/dev/full", "wb");
        ASSERT_NE(file, nullptr);
        const std::vector<uint8_t> bytes = Pattern(100);
        WriteBehind writes(pool, Descriptor(file), stages > 1 ? Spread : nullptr, 64, 4, stages);
        bool taken = true;
        for (int32_t i = 0; i < 1000 && taken; ++i) {
            taken = stages > 1 ? writes.appendCoded(bytes.data(), 30, 3)
                               : writes.append(bytes.data(), bytes.size());
        }
        EXPECT_FALSE(taken) << "the appends learn of the failure";
        EXPECT_FALSE(writes.append(bytes.data(), 1));
        EXPECT_FALSE(writes.finish());
        std::fclose(file);
    }
}

// Steps of the test below that its coder waits for (the coder is a plain function).
std::atomic<bool> g_allHanded{false}; // the appends have handed every block over
std::atomic<bool> g_drained{false};   // the pipe has room again

// Waits, within a bound that only a broken stage reaches, until `flag` is set.
void AwaitFlag(const std::atomic<bool>& flag) {
    for (int32_t i = 0; i < 10000 && !flag.load(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Spread, holding a block back: parameter 21 until every block is handed over, 22 until the
// pipe has been drained.
size_t HeldSpread(const uint8_t* bytes, size_t length, int32_t param, uint8_t* out) {
    if (param == 21) {
        AwaitFlag(g_allHanded);
    } else if (param == 22) {
        AwaitFlag(g_drained);
    }
    return Spread(bytes, length, param, out);
}

// A write that fails where a later one would go through (a non-blocking pipe, full once, then
// drained): no byte after the failed block reaches the file, not even those of a block a stage
// took and coded before the failure and that then waits for its turn. The blocks: the first fills
// the pipe; the second finds it full and fails; the third is coded only once the pipe has room.
TEST(WriteBehindTest, NoBlockIsWrittenAfterAFailedOne) {
    constexpr size_t kBlock = 4096;
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
    if (::fcntl(fds[1], F_SETPIPE_SZ, int(kBlock)) != int(kBlock)) {
        ::close(fds[0]);
        ::close(fds[1]);
        GTEST_SKIP() << "no pipe of one block";
    }
    g_allHanded = false;
    g_drained = false;
    const std::vector<uint8_t> bytes = Pattern(3 * kBlock);
    const uint8_t* const at = bytes.data();
    WorkerPool pool(4);
    {
        WriteBehind writes(pool, fds[1], HeldSpread, kBlock, 4, 3);
        ASSERT_EQ(writes.stages(), 3);
        ASSERT_TRUE(writes.append(at, kBlock));
        ASSERT_TRUE(writes.appendCoded(at + kBlock, kBlock / 2, 21));
        ASSERT_TRUE(writes.append(at + 3 * kBlock / 2, kBlock / 2));
        ASSERT_TRUE(writes.appendCoded(at + 2 * kBlock, kBlock / 2, 22));
        ASSERT_TRUE(writes.append(at + 5 * kBlock / 2, kBlock / 2));
        g_allHanded = true;
        for (int32_t i = 0; i < 10000 && writes.append(at, 0); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(writes.append(at, 0)) << "the second block's write fails";
        std::vector<uint8_t> first(kBlock);
        EXPECT_EQ(::read(fds[0], first.data(), kBlock), ssize_t(kBlock));
        EXPECT_TRUE(std::equal(first.begin(), first.end(), at)) << "the first block, whole";
        g_drained = true;
        EXPECT_FALSE(writes.finish());
    }
    uint8_t more = 0;
    EXPECT_EQ(::read(fds[0], &more, 1), -1) << "nothing after the failed block";
    EXPECT_EQ(errno, EAGAIN);
    ::close(fds[0]);
    ::close(fds[1]);
}

} // namespace
} // namespace hl::road
