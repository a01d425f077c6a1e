// The compiled pass tables, word by word against the weave types' design: the type-0 table whole,
// and the served rows of the cyclic tables (passes, feeds, start-up blanks, first lines, phases).
#include "bandweave/BwTables.h"

#include <gtest/gtest.h>

#include <vector>

namespace hl::bw {
namespace {

using Words = std::vector<int32_t>;

// Copies n words from index at into a vector, so that one EXPECT_EQ compares a whole run and a
// failure prints both sides. Nothing checks the range: at + n must not exceed N.
template <size_t N>
Words Slice(const std::array<int32_t, N>& t, size_t at, size_t n) {
    return Words(t.begin() + std::ptrdiff_t(at), t.begin() + std::ptrdiff_t(at + n));
}

TEST(BwTables, Mwp1Whole) {
    const auto& t = CompiledTables().mwp1;
    // The braces zero every word, so a table word not set below is expected to be 0 and a stray
    // value in a gap fails too.
    std::array<int32_t, kMwp1Words> want{};
    want[0] = 61;
    want[1] = 180;
    want[2] = 2;
    want[3] = 4;
    want[4] = 8; // also the unread k = 0 slot of row 0's blank list
    // Each list equals 61 * (n - k) / n rounded down for its n entries, k from 1: with n = 8 and k
    // = 3, 61 * 5 / 8 gives 38.
    const Words blanks[3] = {{30, 0}, {45, 30, 15, 0}, {53, 45, 38, 30, 22, 15, 7, 0}};
    const Words firsts[3] = {{1, 2}, {1, 2, 3, 4}, {5, 2, 7, 4, 1, 6, 3, 8}};
    const Words lasts[3] = {{1, 2}, {1, 2, 3, 4}, {5, 5, 7, 7, 7, 7, 7, 8}};
    for (size_t r = 0; r < 3; ++r) {
        for (size_t k = 1; k <= blanks[r].size(); ++k) {
            want[4 + 64 * r + k] = blanks[r][k - 1];
            want[196 + 64 * r + k] = firsts[r][k - 1];
            want[388 + 64 * r + k] = lasts[r][k - 1];
        }
    }
    // The third block covers words 388 to 579, so this word lies past it and word 580 stays 0.
    want[581] = 3;
    for (size_t i = 0; i < kMwp1Words; ++i) {
        EXPECT_EQ(t[i], want[i]) << "word " << i;
    }
}

// Expected lists of one table row, parallel by pass. Each must hold exactly as many entries as the
// pass count of row r, since the vector comparison includes the length.
struct CycleRow {
    // The row index is explicit because listed rows need not start at 0: Mwp6 lists row 1 only.
    size_t r;
    Words blanks, firsts, phases;
};

struct CycleTable {
    const char* name;
    // A reference, so the compiled table must outlive this entry.
    const std::array<int32_t, kMwpNWords>& t;
    int32_t n, pitch;
    // One entry for each of three rows; 0 stands where no row is listed below, as in {8, 16, 0} of
    // Mwp4.
    Words passes, firstDue;
    int32_t feed, after, before;
    std::vector<CycleRow> rows;
};

TEST(BwTables, CyclicTablesServedRows) {
    const BwTables& c = CompiledTables();
    const CycleTable tables[] = {
        {"Mwp3", c.mwp3, 62, 180, {4, 8, 16}, {31, 29, 31}, 31, 0, 0,
         {{0, {46, 31, 15, 0}, {1, 2, 1, 2}, {0, 1, 1, 0}},
          {1, {54, 47, 39, 31, 23, 16, 8, 0}, {1, 4, 3, 2, 1, 4, 3, 2}, {0, 1, 0, 1, 1, 0, 1, 0}},
          {2,
           {58, 54, 50, 46, 42, 38, 34, 31, 27, 23, 19, 15, 11, 7, 3, 0},
           {7, 6, 5, 4, 3, 2, 1, 8, 7, 6, 5, 4, 3, 2, 1, 8},
           {0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0}}}},
        {"Mwp4", c.mwp4, 60, 180, {8, 16, 0}, {15, 13, 0}, 15, 3, 0,
         {{0, {52, 45, 37, 30, 22, 15, 7, 0}, {1, 2, 1, 2, 1, 2, 1, 2}, {0, 1, 1, 2, 2, 3, 3, 0}},
          {1,
           {56, 53, 49, 45, 41, 38, 34, 30, 26, 23, 19, 15, 11, 8, 4, 0},
           {1, 4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2},
           {0, 1, 2, 3, 1, 2, 3, 0, 2, 3, 0, 1, 3, 0, 1, 2}}}},
        {"Mwp5", c.mwp5, 63, 180, {6, 12, 0}, {21, 21, 0}, 21, 0, 0,
         {{0, {52, 42, 31, 21, 10, 0}, {1, 2, 1, 2, 1, 2}, {0, 1, 1, 2, 2, 0}},
          {1,
           {57, 52, 47, 42, 36, 31, 26, 21, 15, 10, 5, 0},
           {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4},
           {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2}}}},
        {"Mwp6", c.mwp6, 56, 180, {0, 32, 0}, {0, 7, 0}, 7, 0, 0,
         {{1,
           {54, 52, 50, 49, 47, 45, 43, 42, 40, 38, 36, 35, 33, 31, 29, 28,
            26, 24, 22, 21, 19, 17, 15, 14, 12, 10, 8,  7,  5,  3,  1,  0},
           {3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4},
           {0, 1, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 6, 7, 0, 1, 1, 2, 3, 4, 5, 6, 7, 0, 3, 4, 5, 6, 7, 0, 1, 2}}}},
    };
    for (const CycleTable& tb : tables) {
        SCOPED_TRACE(tb.name);
        EXPECT_EQ(tb.t[mwp::kRows], tb.n);
        EXPECT_EQ(tb.t[mwp::kNozzleRes], tb.pitch);
        EXPECT_EQ(Slice(tb.t, mwp::kCycle, 3), tb.passes);
        EXPECT_EQ(Slice(tb.t, mwp::kFirstDue, 3), tb.firstDue);
        EXPECT_EQ(tb.t[mwp::kTrailingN], tb.after);
        EXPECT_EQ(tb.t[mwp::kLeadingN], tb.before);
        for (const CycleRow& row : tb.rows) {
            // The length comes from the expected data, so a wrong pass count in the table cannot
            // shorten the comparisons.
            const size_t passes = size_t(tb.passes[row.r]);
            // Parentheses matter: Words(4, 31) is four feeds of 31, while braces would make the
            // two-element list {4, 31}.
            EXPECT_EQ(Slice(tb.t, mwp::kFeeds + 64 * row.r, passes), Words(passes, tb.feed));
            EXPECT_EQ(Slice(tb.t, mwp::kTopBlank + 64 * row.r, passes), row.blanks);
            EXPECT_EQ(Slice(tb.t, mwp::kTopFirst + 64 * row.r, passes), row.firsts);
            EXPECT_EQ(Slice(tb.t, mwp::kPhase + 64 * row.r, passes), row.phases);
        }
    }
}

} // namespace
} // namespace hl::bw
