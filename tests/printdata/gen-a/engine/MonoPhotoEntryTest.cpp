// The engine entry of generation A at colour class 7: the monochrome-photo colour management
// and halftone engine set up through MrhtInit and MrhtGetE3Slut over the authored
// monochrome-photo set, written as numbered files.
#include "gen-a/engine/EngineEntry.h"

#include "GenCFixture.h"
#include "common/MemoryManager.h"
#include "htgen/GenAMonoPhotoSet.h"
#include "road/ResourceAccess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace hl::genA {
namespace {

using genC::test::LiveBlocks;

constexpr pd::OmvoToneParams kNeutral = {0, 0, 220, 0, 0, 0, 0, 0, 0};

struct MonoJob {
    pd::CMM_INFO cmm{};
    pd::HT_INFO ht{};
    MrhtInitParam init{};
    pd::OmvoToneParams tone = kNeutral;

    MonoJob() {
        cmm.word[pd::kCmmColourMode] = pd::kCmmColourModeMonoPhoto;
        cmm.tone_params = &tone;
        ht.word[pd::kHtHRes] = 720;
        ht.word[pd::kHtVRes] = 720;
        ht.word[pd::kHtMethod] = 3;
        ht.word[pd::kHtBitsPerDot] = 2;
        ht.word[pd::kHtInputType] = 1;
        ht.word[pd::kHtOutputType] = 16;
        ht.word[pd::kHtMaxWidth] = 64;
        init.cmm_info1 = &cmm;
        init.ht_info = &ht;
        init.resource_access = &init;
    }
    MonoJob(const MonoJob&) = delete;
};

class MonoPhotoEntry : public ::testing::Test {
protected:
    void SetUp() override {
        m_mem = std::make_unique<pd::Ht2MemchkCL>();
        for (const auto& [number, bytes] : res::GenAMonoPhotoResources()) {
            char name[32];
            std::snprintf(name, sizeof name, "Mono%03d.bin", number);
            test::WriteFileBytes(m_dir / name, bytes);
        }
        road::SetResourcePath({m_dir.path(), "Mono%3.3d.bin"});
    }
    void TearDown() override { EXPECT_EQ(LiveBlocks(), 0); }

    test::ScratchDir m_dir{"hl-omvo-a"};
    std::unique_ptr<pd::Ht2MemchkCL> m_mem;
};

// The handle holds the monochrome-photo conversion and engine, the engine a brightness-
// correction record of its ten colour codes (identity rows) with the caller's two parameters;
// ending the handle releases everything.
TEST_F(MonoPhotoEntry, MrhtInitMakesTheMonochromePhotoEngine) {
    MonoJob job;
    int32_t first = 0, second = 0;
    job.init.gmd_param1 = &first;
    job.init.gmd_param2 = &second;
    MrhtCommonHandle* engine = nullptr;
    ASSERT_EQ(MrhtInit(&engine, 1, &job.init), kStatusOk);
    ASSERT_NE(engine, nullptr);
    auto* cm = static_cast<CmSelector*>(engine->cm);
    EXPECT_EQ(cm->lut.kind, int32_t(CmKind::MonoPhoto));
    auto* ht = static_cast<HtSelector*>(engine->halftone);
    EXPECT_EQ(ht->kind, HtKind::MonoPhoto);
    const auto* omvo = static_cast<OMVO_HT_STRUCT_tag*>(ht->engine);
    EXPECT_EQ(omvo->plane_num, 10);
    ASSERT_NE(omvo->brs, nullptr);
    EXPECT_EQ(omvo->brs->caller_a, &first);
    EXPECT_EQ(omvo->brs->caller_b, &second);
    ASSERT_EQ(omvo->brs->count, 10);
    // The brightness-correction colour order of output type 16.
    const int32_t codes[10] = {0, 1, 2, 3, 4, 5, 7, 11, 14, 15};
    for (int32_t p = 0; p < 10; ++p) {
        EXPECT_EQ(omvo->brs->codes[p], codes[p]) << p;
        EXPECT_EQ(omvo->brs->rows[256 * p + 200], 200) << p;
    }
    EXPECT_EQ(road::MrhtEnd(engine), kStatusOk);
}

// The export: the engine's block, read back as a monochrome-photo block of ten inks; a job the
// LUT-ID table has no row for, and one out of the tone parameters' range, leave no handle.
TEST_F(MonoPhotoEntry, MrhtGetE3SlutHandsOutTheEngineBlock) {
    struct Case {
        const char* what;
        int32_t media;
        int32_t brightness;
        int32_t rc;
    };
    const Case cases[] = {
        {"the set's row", 0, 0, kStatusOk},
        {"media 3", 3, 0, kStatusBadResource},
        {"brightness 30", 0, 30, kStatusBadArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MonoJob job;
        job.cmm.word[pd::kCmmMediaType] = c.media;
        job.tone.brightness = c.brightness;
        MrhtCommonHandle* engine = nullptr;
        const void* data = &job;
        uint32_t size = 7;
        ASSERT_EQ(MrhtGetE3Slut(&engine, &data, &size, 1, &job.init), c.rc);
        if (c.rc != kStatusOk) {
            EXPECT_EQ(engine, nullptr);
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(size, 0u);
            EXPECT_EQ(LiveBlocks(), 0);
            continue;
        }
        ASSERT_NE(engine, nullptr);
        ASSERT_NE(data, nullptr);
        SlutData slut{};
        ASSERT_EQ(ReadE3Slut(&slut, static_cast<const uint8_t*>(data), size), kStatusOk);
        EXPECT_EQ(slut.kind, int32_t(HtKind::MonoPhoto));
        EXPECT_EQ(slut.ink_num, 10);
        EXPECT_EQ(slut.o_type, 16);
        EXPECT_EQ(road::MrhtEnd(engine), kStatusOk);
    }
}

} // namespace
} // namespace hl::genA
