/*
 * Checks the names given to record files: the proposals for remote and exported records, the .clb
 * ending added to a typed name, and the refusal of names that are not a plain file name. The
 * functions are called directly with fixed values, so no application is launched.
 */
#include "ui/common/SaveNames.h"

#include <gtest/gtest.h>

namespace hl {
namespace {

TEST(SaveNames, RemoteProposalForTheDocumentedExample) {
    // The 59 seconds are dropped, not rounded: 14:05:59 becomes 1405. The serial is put in upper
    // case.
    const QDateTime time(QDate(2009, 3, 1), QTime(14, 5, 59));
    EXPECT_EQ(RemoteProposedName("QM01", "SN", "ab12345678", time),
              "QM01_SNAB12345678_20090301_1405.clb");
    EXPECT_EQ(RemoteProposedName("QM01", "SN", "", time), "QM01_SN_20090301_1405.clb");
}

TEST(SaveNames, ClbExtensionIsAddedUnlessPresentInAnyCase) {
    // Only the last ending counts, and its case is kept: chart.txt gains .clb, while a.b.Clb stays
    // as typed.
    const std::pair<const char*, const char*> cases[] = {{"chart.CLB", "chart.CLB"},
                                                         {"chart", "chart.clb"},
                                                         {"chart.txt", "chart.txt.clb"},
                                                         {"chart.clb", "chart.clb"},
                                                         {"a.b.Clb", "a.b.Clb"}};
    for (const auto& [typed, file] : cases) {
        EXPECT_EQ(WithClbExtension(typed), file) << typed;
    }
}

TEST(SaveNames, NamesThatLeaveTheFolderAreRefused) {
    EXPECT_TRUE(IsAcceptableSaveName("chart.clb"));
    EXPECT_TRUE(IsAcceptableSaveName("a:b"));
    // The explicit length 3 keeps the NUL and the b in the view; without it the name would be just
    // "a".
    for (std::string_view bad :
         {std::string_view(""), std::string_view("."), std::string_view(".."),
          std::string_view("../x"), std::string_view("a/b"), std::string_view("a\0b", 3)}) {
        EXPECT_FALSE(IsAcceptableSaveName(bad)) << bad;
    }
}

TEST(SaveNames, ExportProposalKeepsASerialWithSlashesInOneName) {
    // Each slash or NUL becomes one underscore and dots stay, so AB/../1 turns into AB_.._1.
    EXPECT_EQ(ExportProposedName("QM04", "SN", "AB/../1", "dat00001"), "QM04_SNAB_.._1_dat00001");
    EXPECT_EQ(ExportProposedName("QM04", "SN", std::string_view("A\0B", 3), "dat00001"),
              "QM04_SNA_B_dat00001");
}

} // namespace
} // namespace hl
