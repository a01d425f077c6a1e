#include "road/ModelTable.h"

#include "common/Status.h"
#include "interfaces/HTMWProtocol.h"

#include <gtest/gtest.h>

namespace hl::road {
namespace {

TEST(ModelTable, EntriesAndHandedPaths) {
    ASSERT_EQ(ModelTable().size(), 10u);
    const ModelEntry* qm09 = FindModel("QM09");
    ASSERT_NE(qm09, nullptr);
    EXPECT_EQ(qm09->bundle, "QM09HT");
    EXPECT_EQ(qm09->shape, EntryShape::A);
    EXPECT_EQ(qm09->layer, JobLayer::FrontEndAFile);
    EXPECT_EQ(HandedPathOf(*qm09, "/res", 1), "/res");
    EXPECT_EQ(FindModel("QM16")->principalClass, "QM16HTHTObject");
    EXPECT_EQ(FindModel("QM14")->layer, JobLayer::GenerationC);
    EXPECT_EQ(FindModel("QM06")->shape, EntryShape::B);
    EXPECT_EQ(FindModel("QM13"), nullptr);
    for (const char* model : {"QM10", "QM11", "QM12"}) {
        const ModelEntry& e = *FindModel(model);
        EXPECT_EQ(e.writer, WriterKind::VUD) << model;
        EXPECT_EQ(HandedPathOf(e, "/r%s", 1), "/r%s/MK/ZUmke%3.3d.bin") << model;
        EXPECT_EQ(HandedPathOf(e, "/r", 0), "/r/PK/ZUpke%3.3d.bin") << model;
        EXPECT_EQ(HandedPathOf(e, "/r", 2), "/r/PK/ZUpke%3.3d.bin") << model;
    }
    EXPECT_EQ(HandedPathOf(*FindModel("QM14"), "/r", 0), "/r/Resources/Nob%3.3d.bin");
}

TEST(ModelTable, EngineCodes) {
    struct Case {
        int32_t engine;
        int32_t result;
    } cases[] = {
        {-5, -5},
        {pd::kStatusOk, kHTMWOK},
        {pd::kStatusAllocFailed, kHTMWNoMemory},
        {pd::kStatusLockFailed, kHTMWNoMemory},
        {pd::kStatusUnlockFailed, kHTMWFailure},
        {pd::kStatusFreeFailed, kHTMWFailure},
        {511, kHTMWFailure},
        {512, kHTMWInvalid},
        {767, kHTMWInvalid},
        {768, kHTMWMissingResource},
        {1023, kHTMWMissingResource},
        {1024, kHTMWFailure},
        {1, kHTMWFailure},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HTCode2HTMWCode(c.engine), c.result) << c.engine;
    }
}

} // namespace
} // namespace hl::road
