/*
 * Checks the compiled print-mode tables of the B2 models, and the resource folders and base names
 * they pair with each black ink, without running a job. The QM07 test derives what it expects of a
 * row from its resolution, then checks the order and size of the media groups. The QM06 test works
 * by row position, because one group stands there twice.
 */
#include "frontend-b2/job/B2Tables.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace hl::genB2 {
namespace {

// The data() comparison is of addresses, so a separate QM08 copy with equal rows would fail too.
TEST(B2TablesTest, TheQM07TableHasItsGroupsInOrder) {
    ASSERT_EQ(kQM07Model.print_defo.size(), 92u);
    // QM08 is QM07's table under its own bundle.
    EXPECT_EQ(kQM08Model.print_defo.data(), kQM07Model.print_defo.data());
    EXPECT_EQ(kQM08Model.bundle, "QM08HT");
    const std::map<int32_t, std::pair<const char*, int32_t>> kByRes = {
        {720, {"size16", 2}}, {1440, {"size18", 2}}, {2880, {"size5", 1}}};
    // Each row's values follow from its resolution; the ids come in the groups' order.
    std::vector<int16_t> ids;
    for (const PrintModeB2& row : kQM07Model.print_defo) {
        SCOPED_TRACE(std::to_string(row.media_id) + " " + std::to_string(row.h_res));
        // at() throws for a resolution other than the three listed, which fails the test.
        const auto& [name, bits] = kByRes.at(row.h_res);
        EXPECT_STREQ(row.micro_dot, name);
        EXPECT_EQ(row.output_bits, bits);
        EXPECT_EQ(row.output_type, 9);
        EXPECT_EQ(row.v_res, row.h_res == 2880 ? 1440 : 720);
        // Consecutive rows of one media collapse to one id: 2, 2, 2, 12 gives 2, 12. A group split
        // in two would list its id twice and fail the comparison below.
        if (ids.empty() || ids.back() != row.media_id) {
            ids.push_back(row.media_id);
        }
    }
    EXPECT_EQ(ids, (std::vector<int16_t>{2,  12, 38, 16, 40, 18, 4,  13, 5,  14, 6,
                                         15, 39, 17, 50, 51, 41, 19, 23, 24, 10, 63,
                                         55, 52, 67, 68, 56, 71, 74, 75, 72, 73}));
    // The two-row groups start at 1440 x 720; every other group at 720 x 720.
    const struct {
        int16_t media, code, firstRes, rows;
    } kGroups[] = {{2, 144, 720, 3}, {38, 124, 720, 3}, {10, 145, 1440, 2}, {52, 153, 1440, 2},
                   {56, 126, 720, 3}, {73, 124, 720, 3}, {24, 126, 720, 3}};
    for (const auto& g : kGroups) {
        int16_t rows = 0;
        int16_t first = 0;
        for (const PrintModeB2& row : kQM07Model.print_defo) {
            if (row.media_id == g.media) {
                // Taken before rows is incremented, so only the group's first row sets it; media
                // 10 ends with 1440 and two rows.
                first = rows == 0 ? row.h_res : first;
                ++rows;
                EXPECT_EQ(row.media_code, g.code) << g.media;
            }
        }
        EXPECT_EQ(rows, g.rows) << g.media;
        EXPECT_EQ(first, g.firstRes) << g.media;
    }
}

TEST(B2TablesTest, TheQM06TableRepeatsOneGroup) {
    // Must stop the test on a mismatch, as the loop below indexes up to row 14.
    ASSERT_EQ(kQM06Model.print_defo.size(), 21u);
    const auto rows = kQM06Model.print_defo;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[12 + i].media_id, rows[9 + i].media_id);
        EXPECT_EQ(rows[12 + i].h_res, rows[9 + i].h_res);
        EXPECT_STREQ(rows[12 + i].micro_dot, rows[9 + i].micro_dot);
    }
    // One bit a dot and "size18" exactly at 2880 x 1440; "size17" only at 720 x 720.
    for (const PrintModeB2& row : rows) {
        // Comparing two conditions fails in both directions: one bit at another resolution, or two
        // bits at 2880.
        EXPECT_EQ(row.output_bits == 1, row.h_res == 2880);
        // "size18" belongs to 1440 in the QM07 table, so a dot name has no fixed resolution across
        // models.
        EXPECT_EQ(std::string(row.micro_dot),
                  row.h_res == 2880 ? "size18" : (row.h_res == 720 ? "size17" : "size16"));
    }
}

TEST(B2TablesTest, ResourceNamesByInk) {
    EXPECT_STREQ(kQM06Model.photoBlack.folder, "/Resources");
    EXPECT_STREQ(kQM06Model.matteBlack.baseName, "Wum");
    // The shared table covers only the print modes, so the names are checked for each model.
    for (const B2Model* m : {&kQM07Model, &kQM08Model}) {
        EXPECT_STREQ(m->photoBlack.folder, "/Pk8");
        EXPECT_STREQ(m->photoBlack.baseName, "Goxpe");
        EXPECT_STREQ(m->matteBlack.folder, "/Mk8");
        EXPECT_STREQ(m->matteBlack.baseName, "Goxme");
    }
}

} // namespace
} // namespace hl::genB2
