#include "microweave/MwWorkers.h"

#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace hl::mw {
namespace {

// A body that throws, on a helper or on the calling thread, reaches the caller of Run once the
// bodies already running have ended, and leaves the workers ready for the next call.
TEST(MwWorkers, AThrowingBodyReachesTheCallerAndTheNextCallRunsEveryBody) {
    MwWorkers workers(3);
    ASSERT_GT(workers.Helpers(), 0);
    for (const int32_t thrower : {0, 5, 31}) {
        SCOPED_TRACE(thrower);
        std::atomic<int32_t> running{0}, ended{0};
        EXPECT_THROW(workers.Run(32,
                                 [&](int32_t i) {
                                     ++running;
                                     if (i == thrower) {
                                         throw std::runtime_error("body");
                                     }
                                     ++ended;
                                     --running;
                                 }),
                     std::runtime_error);
        EXPECT_EQ(running.load(), 1) << "only the thrower is left counted: no body still runs";
        EXPECT_LT(ended.load(), 32);

        std::vector<std::atomic<int32_t>> runs(64);
        workers.Run(64, [&](int32_t i) { ++runs[size_t(i)]; });
        for (const auto& r : runs) {
            EXPECT_EQ(r.load(), 1);
        }
    }
}

} // namespace
} // namespace hl::mw
