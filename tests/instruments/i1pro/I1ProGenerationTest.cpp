#include "instruments/i1pro/I1ProGeneration.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace hl::i1pro {
namespace {

// Keeps the library loaded across the queries (each loads and unloads it), so its script holds.
class I1ProGenerationTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_library = ::dlopen(HL_I1PRO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_library, nullptr);
        m_script = reinterpret_cast<I1ProSim_ScriptFn>(::dlsym(m_library, "I1ProSim_Script"));
        ASSERT_NE(m_script, nullptr);
    }
    void TearDown() override {
        m_script(1, I1PRO_OK, I1PRO_OK, "D");
        ::dlclose(m_library);
    }

    // The Frameworks folder of the build tree, which holds the library.
    const Locations m_tree =
        Locations().withFrameworksFolder(std::filesystem::path(HL_I1PRO_LIBRARY).parent_path());
    void* m_library = nullptr;
    I1ProSim_ScriptFn m_script = nullptr;
};

TEST(I1ProGeneration, RevisionLetters) {
    struct Case {
        const char* revision;
        uint32_t generation;
    };
    for (const Case c : {Case{"A", 1}, Case{"D", 1}, Case{"E", 2}, Case{"F", 2}, Case{"", 1}}) {
        EXPECT_EQ(CI1Pro2::ConvertRevisionToDevice(c.revision), c.generation) << c.revision;
    }
}

TEST(I1ProGeneration, NoLibraryAnswersTheFirstGeneration) {
    const Locations missing = Locations().withFrameworksFolder("/nonexistent/Frameworks");
    EXPECT_EQ(I1ProLibraryPath(missing), std::filesystem::path("/nonexistent/Frameworks/i1Pro.so"));
    EXPECT_EQ(i1Pro2_GetDevice(missing), kGenerationI1Pro);
    // Locations that know no tree have no Frameworks folder to look in.
    EXPECT_TRUE(I1ProLibraryPath(Locations()).empty());
    EXPECT_EQ(i1Pro2_GetDevice(Locations()), kGenerationI1Pro);
}

TEST(I1ProGeneration, ALibraryWithoutTheFunctionsIsNotUsed) {
    CI1Pro2 framework;
    EXPECT_EQ(framework.Initialize("libc.so.6"), instr::kInstrNoInstrument);
    EXPECT_FALSE(framework.loaded());
    EXPECT_EQ(framework.GetDevice(), kGenerationI1Pro);
}

TEST_F(I1ProGenerationTest, AnswersByTheHeadsRevision) {
    struct Case {
        int32_t devices;
        int32_t open;
        int32_t option;
        const char* revision;
        uint32_t generation;
    };
    const Case cases[] = {
        {1, I1PRO_OK, I1PRO_OK, "E", kGenerationI1Pro2},
        {1, I1PRO_OK, I1PRO_OK, "D", kGenerationI1Pro},
        // An empty revision is a read that told nothing: the range is not widened.
        {1, I1PRO_OK, I1PRO_OK, "", kGenerationI1Pro},
        {0, I1PRO_OK, I1PRO_OK, "E", kGenerationI1Pro},       // nothing attached
        {1, I1PRO_ERR_BUSY, I1PRO_OK, "E", kGenerationI1Pro}, // cannot be opened
        {1, I1PRO_OK, I1PRO_ERR_OPTION, "E", kGenerationI1Pro},
    };
    for (const Case& c : cases) {
        m_script(c.devices, c.open, c.option, c.revision);
        EXPECT_EQ(i1Pro2_GetDevice(m_tree), c.generation)
            << c.devices << c.open << c.option << c.revision;
    }
}

TEST_F(I1ProGenerationTest, InitializeAndTerminate) {
    CI1Pro2 framework;
    ASSERT_EQ(framework.Initialize(HL_I1PRO_LIBRARY), instr::kInstrOk);
    EXPECT_TRUE(framework.loaded());
    EXPECT_EQ(framework.Initialize("/nonexistent.so"), instr::kInstrOk); // already loaded
    m_script(1, I1PRO_OK, I1PRO_OK, "E");
    EXPECT_EQ(framework.GetDevice(), kGenerationI1Pro2);
    framework.Terminate();
    EXPECT_FALSE(framework.loaded());
    EXPECT_EQ(framework.GetDevice(), kGenerationI1Pro);
}

} // namespace
} // namespace hl::i1pro
