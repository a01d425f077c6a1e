// The thread counts the whole-job tests run the halftone loop at (road/BandPipeline.h,
// kHalftonePipelineVariable): in line ("0"), at the default cap ("1") and capped at two and six
// threads.
#pragma once

#include "road/BandPipeline.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include <vector>

namespace hl::test {

inline constexpr const char* kHalftoneThreadCounts[] = {"0", "1", "2", "6"};

// Runs `body` once at each count, with the variable set to it and the count in the trace.
template <class Body>
void AtEveryHalftoneThreadCount(Body&& body) {
    for (const char* threads : kHalftoneThreadCounts) {
        SCOPED_TRACE(std::string("halftone threads ") + threads);
        ScopedEnv env;
        env.Set(road::kHalftonePipelineVariable, threads);
        body();
    }
}

// Runs `job` (it makes the job and answers the job file's bytes) at each count: every count gives
// the in-line job's bytes, which it answers.
template <class Job>
std::vector<uint8_t> ExpectTheSameJobAtEveryThreadCount(Job&& job) {
    std::vector<uint8_t> inLine;
    AtEveryHalftoneThreadCount([&] {
        const std::vector<uint8_t> bytes = job();
        if (inLine.empty()) {
            inLine = bytes;
            ASSERT_FALSE(inLine.empty());
        } else {
            EXPECT_TRUE(bytes == inLine) << "the job differs from the in-line job";
        }
    });
    return inLine;
}

} // namespace hl::test
