/*
 * Runs pages through the output made by InitMwOut and checks the job file, the messages and the
 * ways a run can fail. Make supplies settings for a 16-dot, 1-bit page, and the tests change the
 * fields they are about. InitMwOut returns null when it refuses the settings or cannot open the
 * job. Otherwise lines go in through GetBuffer and Out, and Flush completes the page.
 */
#include "halftone-tool/output/MwOutCL.h"

#include "common/PdError.h"
#include "foundation/SafeFiles.h"
#include "support/TestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>

namespace hl::genB {
namespace {

struct Settings {
    HtInternalParamST ip;
    HtHtInfo ht;
};

Settings Make(const std::filesystem::path& out) {
    Settings s;
    s.ip.out = out.string();
    s.ip.line_width = 16;
    s.ip.output = 0;
    s.ip.mw_prt = "tundra";
    s.ip.mw_type = "reef";
    s.ip.mw_mode = 0;
    s.ht.h_res = 360;
    s.ht.v_res = 360;
    s.ht.output_bits = 1;
    return s;
}

// A page through the band output appends the generator's stream to the job file: the file
// named by `out`, or the one held open (`out_file`, which stays open; the name is not opened).
TEST(MwOutCL, AppendsThePageToTheJob) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held open" : "by name");
        test::ScratchDir dir;
        const auto job = dir / "job.prn";
        test::WriteFileText(job, "HEAD");
        // In the held case the name points into a directory that does not exist, so the page can
        // reach the job only through the descriptor.
        Settings s = Make(held ? dir / "missing" / "job.prn" : job);
        const UniqueFd fd(held ? ::open(job.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC) : -1);
        // By name, this is -1, which makes the output open the file itself. The test's UniqueFd
        // keeps ownership of a real descriptor.
        s.ip.out_file = fd.get();
        auto out = InitMwOut(s.ip, s.ht);
        ASSERT_NE(out, nullptr);
        uint8_t** slot = out->GetBuffer();
        for (int32_t line = 0; line < 100; ++line) {
            ASSERT_NE(slot, nullptr);
            slot[0][0] = 0xFF;
            slot[0][1] = 0x81;
            slot = out->Out(slot);
        }
        EXPECT_EQ(out->Flush(), 1);
        EXPECT_GT(out->Weaver().PassCount(), 1);
        const auto bytes = test::ReadFileBytes(job);
        // 16 dots make 2 bytes a line, so the job must grow by more than the 200 bytes of raw
        // dots.
        ASSERT_GT(bytes.size(), 4u + 100 * 2);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "HEAD");
        EXPECT_EQ(bytes[4], 0x1B);
        // A held descriptor must still be open after Flush. By name, fd is -1, fcntl fails, and
        // both sides are false.
        EXPECT_EQ(held, ::fcntl(fd.get(), F_GETFD) >= 0);
    }
}

TEST(MwOutCL, RefusalsAndTheirMessages) {
    test::ScratchDir dir;
    struct Case {
        const char* prt;
        const char* type;
        int32_t mode, bits, vres;
        const char* message;
    };
    for (const Case c : {Case{"arctic", "reef", 0, 1, 360, "Unkown mw_prt 'arctic'\n"},
                         Case{"reef", "ice", 0, 1, 360, "Unkown mw_type 'ice'\n"},
                         Case{"reef", "reef", 0, 1, 2880, "not support V resolution 2880"},
                         Case{"reef", "reef", 2, 2, 360, "Error in mw_init()\n"}}) {
        Settings s = Make(dir / "job.prn");
        s.ip.mw_prt = c.prt;
        s.ip.mw_type = c.type;
        s.ip.mw_mode = c.mode;
        // A non-zero start value shows that mode 2 resets the option in the caller's own settings,
        // even though the output is then refused.
        s.ip.mw_opt = 7;
        s.ht.output_bits = c.bits;
        s.ht.v_res = c.vres;
        testing::internal::CaptureStderr();
        EXPECT_EQ(InitMwOut(s.ip, s.ht), nullptr) << c.message;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        if (c.mode == 2) {
            EXPECT_EQ(s.ip.mw_opt, 0);
        } else if (std::string(c.prt) == "reef") {
            // Once the printer name is accepted, a refused type or resolution also prints the list
            // of types.
            EXPECT_NE(err.find("mw_type:\n\t    reef : reef microweave\n"), std::string::npos);
        }
    }
}

// A job file that cannot be opened is reported and the output is not made.
TEST(MwOutCL, ReportsOpenFailure) {
    test::ScratchDir dir;
    Settings s = Make(dir / "no" / "job.prn");
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(InitMwOut(s.ip, s.ht), nullptr);
    // The two messages go to different streams: the cause to stdout, the general failure to
    // stderr.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Spool file open error !");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error in mw_init()\n");
}

// A failed write of the job file ends the run with PdError(kPdFlushFailed) (the tool's result
// kToolWriteFailed).
TEST(MwOutCL, WriteFailureThrowsMinusOne) {
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    Settings s = Make("/dev/full");
    s.ip.line_width = 4000;
    testing::internal::CaptureStdout();
    auto out = InitMwOut(s.ip, s.ht);
    // The failure may surface at three points: a null result here, a PdError while lines go in, or
    // a Flush that returns 0. A PdError with another code does not count by itself, so Flush is
    // still asked.
    bool threw = out == nullptr;
    if (out) {
        try {
            uint8_t** slot = out->GetBuffer();
            for (int32_t i = 0; i < 400 && slot != nullptr; ++i) {
                // 500 bytes hold the 4000 dots of one line.
                std::fill(slot[0], slot[0] + 500, 0x5A);
                slot = out->Out(slot);
            }
        } catch (const pd::PdError& e) {
            threw = e.pdCode() == pd::kPdFlushFailed;
        }
        if (!threw) {
            threw = out->Flush() == 0;
        }
    }
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(threw);
}

// The line-group class hands over v_conversion + 1 lines at once.
TEST(MwOutCL, LineGroup) {
    test::ScratchDir dir;
    Settings s = Make(dir / "job.prn");
    s.ht.v_conversion = 1;
    auto out = InitMwOut(s.ip, s.ht, {}, true);
    ASSERT_NE(out, nullptr);
    uint8_t** slot = out->GetBuffer();
    ASSERT_NE(slot, nullptr);
    ASSERT_NE(slot[1], nullptr);
    EXPECT_NE(slot[0], slot[1]);
    for (int32_t i = 0; i < 50 && slot != nullptr; ++i) {
        // Each call hands over both lines of the group, slot[0] and slot[1], so 50 calls give the
        // 100 lines checked below.
        slot = out->Out(slot);
    }
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(out->Weaver().LinesReceived(), 100);
    EXPECT_EQ(out->Flush(), 1);
}

} // namespace
} // namespace hl::genB
