// The application's print-job road with the real QM13HT and QM14HT bundles: the host fills the
// record from the model's definition, finds and loads the bundle from a plug-ins folder, and the
// plug-in's result comes back through the application's mapping. Every print mode on every paper
// source answers what the generation-C job road answers for the same record over the same pack
// and engine; a job that is written decodes as the printer reads it, and a failed job leaves no
// job file.
#include "gen-c/engine/ImagingEngine.h"
#include "gen-c/job/CHTMW.h"

#include "ModelRoadFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <tuple>

namespace hl {
namespace {

namespace fs = std::filesystem;

// The real engine, noting whether any band was halftoned.
class CountingEngine final : public genC::EngineInterface {
public:
    int32_t MrhtInit(genC::MrhtCommonHandle** handle, int32_t version,
                     const genC::MRHT_INIT_INFO& param) override {
        return m_engine.MrhtInit(handle, version, param);
    }
    int32_t Halftone(genC::MrhtCommonHandle* handle, const uint8_t* const* in, uint8_t* const* out,
                     uint32_t planeBytes, uint32_t dots, uint32_t lines, uint32_t lineNo) override {
        const int32_t rc = m_engine.Halftone(handle, in, out, planeBytes, dots, lines, lineNo);
        bandsDone += rc == pd::kStatusOk ? 1 : 0;
        return rc;
    }
    int32_t HalftonePageEnd(genC::MrhtCommonHandle* handle) override {
        return m_engine.HalftonePageEnd(handle);
    }
    int32_t MrhtEnd(genC::MrhtCommonHandle* handle) override { return m_engine.MrhtEnd(handle); }

    int32_t bandsDone = 0;

private:
    genC::ImagingEngine m_engine;
};

// The QM13 and QM14 definitions' inks.
constexpr uint16_t kInks = 8;

class GenCModelsRoadTest : public ::testing::TestWithParam<const char*>,
                           public test::ModelRoadFixture {
protected:
    void SetUp() override { SetUpRoad(GetParam(), kInks); }
    void TearDown() override { TearDownRoad(); }
    // Nothing named after the job is left in its folder: neither the job nor a staged file.
    bool noJobFiles() const {
        for (const auto& e : fs::directory_iterator(m_job.parent_path())) {
            if (e.path().filename().string().starts_with(m_job.filename().string())) {
                return false;
            }
        }
        return true;
    }
};

TEST_P(GenCModelsRoadTest, EveryPrintModeAnswersAsTheJobRoadAndWrittenJobsDecode) {
    const std::string printer = std::string("MIRAL ") + GetParam();
    // The definition's media (open-API ids) and paper sources ("F1" is the roll's feed).
    const char* const media[] = {"Media 2", "Media 38", "Media 72",
                                 "Media 4", "Media 5",  "Media 55"};
    std::set<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>> tried;
    int32_t written = 0;
    const char* const sources[] = {"P1", "P2", "F1"};
    const auto runOne = [&](const Value& job, HTMW_INFO_EX info) {
        CountingEngine engine;
        const int32_t road =
            pd::ToJobResult(genC::RunGenCJob(&info, m_bundle / "Resources", engine));
        std::error_code ec;
        fs::remove(m_job, ec);
        std::string messages;
        const int code = MakeJob(job, printer, messages);
        EXPECT_EQ(code, GetHTMWErrorCode(road)) << messages;
        tried.insert({info.media, info.h_res, info.v_res, info.ink_mode, info.p_path});
        if (code != kJobOK) {
            EXPECT_TRUE(noJobFiles());
            return;
        }
        EXPECT_GT(engine.bandsDone, 0);
        ExpectJobDecodes(info, true);
        ++written;
    };
    ForEachPrintMode(printer, media, sources, runOne);
    // 17 print modes (the definitions offer photo black only where it prints), each on the
    // sheet feeder, the manual feed and the roll.
    EXPECT_EQ(tried.size(), 51u);
    if (written == 0) {
        GTEST_SKIP() << "the engine's colour kernels refuse every band: no job was written";
    }
}

INSTANTIATE_TEST_SUITE_P(Models, GenCModelsRoadTest, ::testing::Values("QM13", "QM14"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace hl
