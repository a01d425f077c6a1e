/*
 * Checks the host callbacks against plain expectations: the zero searches against byte loops,
 * resource reads against files in a scratch folder, and the log's cut-off against captured output.
 */
#include "rcg/MrfCallbacks.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace hl::rcg;

namespace {

TEST(MrfCallbacksTest, ZeroSearchesAgreeWithAByteScanAtEveryAlignment) {
    // The fixed seed makes a failing trial repeat on the next run.
    std::mt19937 random(4);
    // Lengths of several 32-byte steps, with blank stretches that end at and around them.
    alignas(8) uint8_t buffer[336];
    for (int trial = 0; trial < 6000; ++trial) {
        const int32_t offset = random() % 8;
        // Even trials stay below 80 bytes and odd ones below 320; the furthest end is 7 + 319 =
        // 326, inside the 336-byte buffer.
        const int32_t len = random() % (trial % 2 == 0 ? 80 : 320);
        uint8_t* p = buffer + offset;
        for (int32_t i = 0; i < len; ++i) {
            p[i] = 0;
        }
        // With no byte set the range stays blank, so both searches must return len itself; the len
        // test also keeps the modulo below from dividing by zero.
        for (int k = random() % 3; k > 0 && len > 0; --k) {
            p[random() % len] = static_cast<uint8_t>(1 + random() % 255);
        }
        int32_t lead = 0;
        while (lead < len && p[lead] == 0) {
            ++lead;
        }
        int32_t trail = 0;
        while (trail < len && p[len - 1 - trail] == 0) {
            ++trail;
        }
        ASSERT_EQ(MRF_memsearch(p, len), lead) << offset << " " << len;
        ASSERT_EQ(MRF_memrsearch(p, len), trail) << offset << " " << len;
    }
}

TEST(MrfCallbacksTest, ResourcesAreReadWholeFromTheFolderByHexadecimalNumber) {
    hl::test::ScratchDir dir;
    std::filesystem::create_directories(dir.path() / "MW");
    hl::test::WriteFileText(dir.path() / "MW" / "1a2.bin", "abc");
    MrfResourceFolder rf{dir.path(), {}, {}};
    size_t len = 0;
    const uint8_t* r = MRF_GetResource(&rf, 0x1A2, &len);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(len, 3u);
    EXPECT_EQ(r[2], 'c');
    EXPECT_EQ(MRF_GetResource(&rf, 0x1A3, &len), nullptr);
    EXPECT_EQ(MRF_GetResource(nullptr, 0x1A2, &len), nullptr);
    MRF_FreeResource(&rf, r);
    // Neither failed lookup may leave an entry behind either.
    EXPECT_TRUE(rf.held.empty());
    // With a prefix the file's name starts with it: "MW/Ruf1a2.bin".
    hl::test::WriteFileText(dir.path() / "MW" / "Ruf1a2.bin", "defg");
    // Both files now exist, so the length of 4 instead of 3 shows which one was read.
    rf.prefix = "Ruf";
    r = MRF_GetResource(&rf, 0x1A2, &len);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(len, 4u);
    MRF_FreeResource(&rf, r);
    // A send after the job file is gone reaches no stream and fails.
    const uint8_t b = 1;
    EXPECT_EQ(MRF_SendData(nullptr, &b, 1, 0), 0);
}

TEST(MrfCallbacksTest, DebugLogCutsATextLongerThanItsBuffer) {
    const std::string longText(5000, 'x');
    testing::internal::CaptureStdout();
    MRF_DebugLog("%s|%d", longText.c_str(), 7);
    const std::string out = testing::internal::GetCapturedStdout();
    // The full text would be 5002 characters, so the cut also drops the "|7" at its end.
    EXPECT_EQ(out, std::string(1023, 'x'));
}

} // namespace
