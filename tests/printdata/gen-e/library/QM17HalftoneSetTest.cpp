/*
 * Writes the QM17 resource files to disk and loads them back through the gen-e library. The
 * fixture lays out the files and points the resource path at them. One test looks up print modes
 * by key and compares the resource numbers in the row found; the other loads a dot-size table, a
 * dither set and then the set's offsets by such numbers.
 */
#include "htgen/QM17HalftoneSet.h"

#include "GenEResources.h"

#include "gen-e/library/QzvDither.h"
#include "gen-e/library/QzvDotSize.h"
#include "gen-e/library/QzvPrintMode.h"

#include <gtest/gtest.h>

#include <fstream>

namespace hl::genE::test {
namespace {

class QM17Set : public GenEResources {
protected:
    void SetUp() override {
        GenEResources::SetUp();
        for (const res::PackFile& f : res::QM17HalftoneFiles()) {
            std::filesystem::create_directories((m_dir / f.path).parent_path());
            std::ofstream out(m_dir / f.path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(f.bytes.data()),
                      static_cast<std::streamsize>(f.bytes.size()));
        }
        // Set after the base set-up, so this path is the one in force during the tests. The
        // pattern pads to three digits: 7 becomes Rufe007.bin.
        road::SetResourcePath({m_dir / "HT", "Rufe%3.3d.bin"});
    }
};

TEST_F(QM17Set, EveryRowOfTheTableLoadsItsResources) {
    // Media keys 1 to 3 (plain, matte, photo): the matte papers have a LUT of their own.
    for (int32_t media = 1; media <= 3; ++media) {
        for (int32_t h : {720, 1440}) {
            for (int32_t mode = 0; mode <= 4; ++mode) {
                SCOPED_TRACE(testing::Message() << media << " " << h << " " << mode);
                const SEARCH_PRINT_MODE_INFO key{0, media, mode, 1, 9, h, 720, 2};
                int32_t error = -1;
                const PRINT_MODE_STRUCT* row = QZVPMCreate(m_memory, m_resources, &key, &error);
                // Stop on an error before the row is read: a failed search returns null, as the
                // 360 key below shows.
                ASSERT_EQ(error, kQzvOk);
                EXPECT_EQ(row->lut, media == 2 ? res::QM17Families()[1].lut : res::kQM17Lut);
                EXPECT_EQ(row->smb, h == 720 ? res::kQM17Smb : res::QM17Resolutions()[1].smb);
                EXPECT_EQ(row->ubec_dither, res::kQM17Ubec);
                EXPECT_EQ(row->ubec_vinfo, res::kQM17Offsets);
                EXPECT_EQ(QZVGetBkInkCodeFromPrintMode(row), 0);
            }
        }
    }
    // Differs from an accepted key (media 2, mode 0) only in the 360, so that value alone causes
    // the refusal.
    const SEARCH_PRINT_MODE_INFO other{0, 2, 0, 1, 9, 360, 720, 2};
    int32_t error = -1;
    EXPECT_EQ(QZVPMCreate(m_memory, m_resources, &other, &error), nullptr);
    EXPECT_EQ(error, kQzvNoPrintMode);
}

TEST_F(QM17Set, DotSizeAndMatricesLoad) {
    QzvColorInfo colours{};
    // Type 9 has eight colours, hence the ink count 8 in the matrix and offset calls below.
    ASSERT_EQ(QZVOutputColorCreate(&colours, 9, 0, 0), kQzvOk);
    int32_t error = -1;
    const SmbTotalInfo* smb = QZVSMBCreate(res::kQM17Smb, &colours, 2, m_memory, m_resources, &error);
    ASSERT_EQ(error, kQzvOk);
    EXPECT_EQ(smb->tables[0].full_scale, 4080);
    EXPECT_EQ(smb->tables[0].sizes, 3);
    auto* set = QZVSetDitherMatrix(res::kQM17Ubec, 8, ThreshSortMode::RowPair, m_memory,
                                   m_resources, &error);
    ASSERT_EQ(error, kQzvOk);
    const DITHER_MATRIX_INFO_STRUCT_TAG& m = set->matrices[0];
    EXPECT_EQ(m.width, res::kQM17UbecWidth);
    // No threshold may exceed 4080, the full scale of the dot-size table above.
    for (int32_t i = 0; i < m.width * m.height; ++i) {
        ASSERT_LE(m.thresholds[i], 4080u);
    }
    ASSERT_EQ(QZVSetDitherOffsetRes(set, res::kQM17Offsets, 8, m_resources), kQzvOk);
    // Entry 1 belongs to ink 0: one eighth across, three eighths down.
    EXPECT_EQ(set->offsets[0], (HV_STRUCT_TAG{8, 12}));
}

} // namespace
} // namespace hl::genE::test
