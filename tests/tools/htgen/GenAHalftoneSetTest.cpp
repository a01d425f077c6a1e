// The generation-A packs of QM01 to QM03: every print mode of the authored "PrintSettings.ini"
// finds its LUT-ID row in the model's own halftone set, through the colour management of
// printdata/gen-a/colour fed the way the engine feeds it, and the matte papers their own table.
#include "htgen/GenAHalftoneSet.h"

#include "GenCFixture.h"
#include "common/Decompress.h"
#include "common/MemoryManager.h"
#include "foundation/SafeFiles.h"
#include "gen-a/colour/ColourManagement.h"
#include "gen-a/job/Models.h"
#include "gen-a/job/PrintSettings.h"
#include "htgen/QM01HalftoneSet.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <optional>

namespace hl::res {
namespace {

namespace fs = std::filesystem;

// The CMM_INFO and HT_INFO words a print-mode row gives (the job controller's FillWords) for the
// pack's ten-ink output; the first error of the set-up over the pack's files, or 0.
int32_t SetUpForRow(const fs::path& ht, const std::string& pattern, const genA::PRINT_MODE& m,
                    int32_t& lutId) {
    pd::Ht2MemchkCL memory;
    genA::CMM_INFO cmm{};
    cmm.word[pd::kCmmSubType] = m.cm_sub;
    cmm.word[pd::kCmmMediaType] = m.media_class;
    cmm.word[pd::kCmmColourMode] = m.color_class;
    genA::HT_INFO hti{};
    hti.word[pd::kHtMethod] = m.ht_method;
    hti.word[pd::kHtSubMethod] = m.ht_sub;
    hti.word[pd::kHtInputType] = 10;
    hti.word[pd::kHtOutputType] = kQM01OutputType;
    hti.word[pd::kHtHRes] = m.h_res;
    hti.word[pd::kHtVRes] = m.v_res;
    hti.word[pd::kHtBitsPerDot] = m.dot_bits;
    genA::CM_STRUCT* cm = nullptr;
    int32_t next = -2;
    int32_t rc = genA::OrgCmNew(&cmm, &hti, nullptr, &next, &cm, 0);
    while (rc == 0 && next != -1) {
        const std::optional<std::vector<uint8_t>> bytes =
            ReadRegularFile(ht / NumberedName(pattern.c_str(), next), kAnyFileSize);
        if (!bytes) {
            rc = pd::kStatusBadResource;
            break;
        }
        rc = pd::pullExpandedResource(bytes->data(), bytes->size(),
                                      [&](const uint8_t* data, size_t length) {
                                          return genA::OrgCmSetResource(cm, data, length, &next);
                                      });
    }
    if (rc == 0) {
        lutId = genA::OrgCmGetLut(cm)->lut_id;
    }
    if (cm != nullptr) {
        EXPECT_EQ(genA::OrgCmDelete(cm), 0);
    }
    EXPECT_EQ(genC::test::LiveBlocks(), 0);
    return rc;
}

TEST(GenAPack, EveryPrintModeFindsItsColourTableInEveryModelsSet) {
    for (const genA::GenAModel& model : genA::GenAModels()) {
        SCOPED_TRACE(std::string(model.model));
        test::ScratchDir dir{"hl-gena-pack"};
        ASSERT_EQ(WritePackFiles(dir.path(), GenAPack(model.model, true)), "");
        std::vector<genA::PRINT_MODE> modes;
        ASSERT_EQ(genA::CreatePrintModeTable(dir.path() / "PrintSettings.ini", modes), genA::kPdOk);
        ASSERT_FALSE(modes.empty());
        const std::string pattern(model.resourceName);
        for (const genA::PRINT_MODE& m : modes) {
            SCOPED_TRACE(testing::Message() << "paper " << m.paper_id << ", ink " << m.ink_info
                                            << ", " << m.h_res << " x " << m.v_res);
            int32_t lut = -1;
            ASSERT_EQ(SetUpForRow(dir.path() / "HT", pattern, m, lut), 0);
            // The table of the row's media class and sub-type: the matte papers (matte 4/13,
            // fine art 5/14) their own, printed with matte black; the others a photo-black one
            // but plain paper's.
            const QM01ColourTable* expected = nullptr;
            for (const QM01ColourTable& t : QM01ColourTables()) {
                if (t.key == m.media_class &&
                    (t.subType == kQM01EverySubType || t.subType == m.cm_sub)) {
                    EXPECT_EQ(expected, nullptr) << "two tables for one row";
                    expected = &t;
                }
            }
            ASSERT_NE(expected, nullptr);
            EXPECT_EQ(lut, expected->lut);
            const bool mattePaper = m.paper_id == 4 || m.paper_id == 13 || m.paper_id == 5 ||
                                    m.paper_id == 14;
            EXPECT_EQ(m.cm_sub, mattePaper ? kQM01MattePapers : kQM01PhotoPapers);
            EXPECT_EQ(expected->matte, mattePaper || m.media_class == kQM01Plain);
        }
    }
}

} // namespace
} // namespace hl::res
