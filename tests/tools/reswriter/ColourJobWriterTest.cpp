// The colour job set: the colour engine pulls it to the end, asking exactly for the resources
// its LUT-ID row names, in every shape the benchmarks and the seed writer use.
#include "reswriter/ColourJobWriter.h"

#include "common/MemoryManager.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace hl::res {
namespace {

using namespace hl::genB;

std::vector<int32_t> PullAll(const std::map<int32_t, Bytes>& res, int32_t inputType) {
    Ht2MemchkCL reset;
    const CmDotSizeStage stage = AcceptingDotSizeStage();
    CMM_INFO cmm{};
    HT_INFO ht{};
    ht.word[kHtMethod] = 1;
    ht.word[kHtInputType] = inputType;
    ht.word[kHtOutputType] = 1;
    ht.word[kHtHRes] = ht.word[kHtVRes] = 720;
    ht.word[kHtBitsPerDot] = 1;
    std::vector<int32_t> asked;
    CM_STRUCT* cm = nullptr;
    int32_t next = 0;
    int rc = OrgCmNewWith(kCmRulesB, stage, &cmm, &ht, &next, &cm);
    while (rc == 0 && next != -1) {
        asked.push_back(next);
        const auto it = res.find(next);
        if (it == res.end()) {
            ADD_FAILURE() << "asked for " << next;
            break;
        }
        rc = OrgCmSetResource(cm, it->second.data(), it->second.size(), &next);
    }
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(next, -1);
    if (cm != nullptr) {
        OrgCmDelete(cm);
    }
    return asked;
}

TEST(ColourJobWriter, TheEnginePullsEveryShapeToTheEnd) {
    struct Case {
        const char* name;
        ColourJobSpec spec;
    };
    ColourJobSpec full;
    full.full = true;
    ColourJobSpec format1;
    format1.format1 = true;
    ColourJobSpec sixInks;
    sixInks.full = true;
    sixInks.grid = 17;
    sixInks.inkCodes = {1, 2, 3, 0, 4, 5};
    sixInks.axis = EvenAxis(17);
    sixInks.extraPoints = 9;
    sixInks.dotSizeTable = {1};
    const Case cases[] = {
        {"plain", {}}, {"full", full}, {"format 1", format1}, {"six inks", sixInks}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto res = ColourJobResources(c.spec);
        const std::vector<int32_t> asked = PullAll(res, 1);
        // Every resource of the set is asked for, once: the row names nothing the set lacks.
        std::vector<int32_t> sorted = asked;
        std::sort(sorted.begin(), sorted.end());
        std::vector<int32_t> held;
        for (const auto& [number, bytes] : res) {
            held.push_back(number);
        }
        EXPECT_EQ(sorted, held);
    }
}

} // namespace
} // namespace hl::res
