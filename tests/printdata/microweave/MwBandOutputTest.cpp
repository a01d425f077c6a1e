// The band output: in spill mode (forced through the memory budget) the rows read back from the
// spill file give the same job as the rasters in memory.
#include "MwTestSupport.h"
#include "jobdecode/MwSampleJob.h"
#include "microweave/MwHost.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace hl::mw::test {
namespace {

std::vector<uint8_t> sampleJob(int32_t h, int32_t v, uint32_t flags) {
    auto page = hl::jobdecode::MakeSamplePage(h, v, 40, 700, 3);
    page.flags = flags;
    auto job = hl::jobdecode::RunSampleJob(page);
    EXPECT_TRUE(job);
    return job ? job->bytes : std::vector<uint8_t>{};
}

TEST(MwSpill, ForcedThroughTheBudgetTheJobIsByteIdentical) {
    hl::test::ScratchDir dir;
    hl::test::ScopedEnv env;
    env.Set("XDG_RUNTIME_DIR", dir.path().c_str());
    struct Mode {
        int32_t h, v;
        uint32_t flags;
    } modes[] = {{720, 720, 0x90}, {1440, 720, 0x90}, {1440, 720, 0x10}};
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.h);
        MwSetMemoryBudget(0);
        const auto inMemory = sampleJob(m.h, m.v, m.flags);
        for (uint64_t budget : {uint64_t(1), uint64_t(64) << 10}) {
            MwSetMemoryBudget(budget);
            EXPECT_EQ(sampleJob(m.h, m.v, m.flags), inMemory) << "budget " << budget;
        }
    }
    MwSetMemoryBudget(0);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "hueledger")); // no spill file left behind
}

} // namespace
} // namespace hl::mw::test
