// The compiled pass tables.
//
// Mwp1 is the weave type 0 design whole. Of the cycle tables the design fixes the pass size,
// the cycles, the first due lines, the feeds, the masked ranges and dot groups, the 720 dpi
// start-up rows of Mwp2 and Mwp3, the phases of Mwp3 at 360 dpi and of Mwp4, Mwp5 and Mwp6; the
// other start-up rows, groups and phases are authored here by the rules the fixed rows follow,
// so that every line of a page of any length is printed once per share (the page tests of the
// band generator decode every page length at every served class):
//  - start-up pass i (from 0) of a class with nozzle pitch f = vres / 180 prints its first used
//    nozzle (blankHead[i] + 1) at firstLine[i], 1 <= firstLine[i] <= f, and its last nozzle N at
//    the line at which it is due: firstLine[i] + (N - 1 - blankHead[i]) x f = due + i x feed;
//    blankHead of the last start-up pass is 0, so the normal passes continue where it ends;
//  - over one cycle the passes that meet a line of a given residue modulo f print it in every
//    share once: the two dot groups of Mwp2 (with the masks m0 and m1), the two, four or eight
//    dot phases of Mwp3, Mwp4 and Mwp6;
//  - the fourth per-class block (mwp::kUnread) is carried for the table format; no writer reads
//    it. Mwp5 has no writer; its rows follow the same rules.
#include "bandweave/BwTables.h"

#include <initializer_list>

namespace hl::bw {

namespace {

template <size_t N>
constexpr void put(std::array<int32_t, N>& t, size_t at, std::initializer_list<int32_t> values) {
    for (int32_t v : values) {
        t[at++] = v;
    }
}

template <size_t N>
constexpr void fill(std::array<int32_t, N>& t, size_t at, size_t count, int32_t value) {
    for (size_t i = 0; i < count; ++i) {
        t[at + i] = value;
    }
}

constexpr std::array<int32_t, kMwp1Words> makeMwp1() {
    std::array<int32_t, kMwp1Words> t{};
    put(t, 0, {61, 180, 2, 4, 8});
    // Leading blank rows of the top passes (p from 1).
    put(t, mwp1::kTopBlank + 1, {30, 0});
    put(t, mwp1::kTopBlank + 64 + 1, {45, 30, 15, 0});
    put(t, mwp1::kTopBlank + 128 + 1, {53, 45, 38, 30, 22, 15, 7, 0});
    // First lines of the top passes.
    put(t, mwp1::kTopFirst, {1, 2});
    put(t, mwp1::kTopFirst + 64, {1, 2, 3, 4});
    put(t, mwp1::kTopFirst + 128, {5, 2, 7, 4, 1, 6, 3, 8});
    // Last pass of a page of n <= f lines.
    put(t, mwp1::kShortLast + 1, {1, 2});
    put(t, mwp1::kShortLast + 64 + 1, {1, 2, 3, 4});
    put(t, mwp1::kShortLast + 128 + 1, {5, 5, 7, 7, 7, 7, 7, 8});
    put(t, mwp1::kOverlap, {3, 0, 0});
    return t;
}

// The blocks that Mwp2 and Mwp3 share.
template <size_t N>
constexpr void put2and3(std::array<int32_t, N>& t) {
    put(t, 0, {62, 180, 4, 8, 16, 31, 29, 31});
    fill(t, mwp::kFeeds, 4, 31);
    fill(t, mwp::kFeeds + 64, 8, 31);
    fill(t, mwp::kFeeds + 128, 16, 31);
    put(t, mwp::kTopBlank, {46, 31, 15, 0});
    put(t, mwp::kTopBlank + 64, {54, 47, 39, 31, 23, 16, 8, 0});
    put(t, mwp::kTopBlank + 128, {58, 54, 50, 46, 42, 38, 34, 31, 27, 23, 19, 15, 11, 7, 3, 0});
    put(t, mwp::kTopFirst, {1, 2, 1, 2});
    put(t, mwp::kTopFirst + 64, {1, 4, 3, 2, 1, 4, 3, 2});
    put(t, mwp::kTopFirst + 128, {7, 6, 5, 4, 3, 2, 1, 8, 7, 6, 5, 4, 3, 2, 1, 8});
    put(t, mwp::kUnread, {3, 4, 4, 4});
    put(t, mwp::kUnread + 64, {5});
    fill(t, mwp::kUnread + 64 + 1, 7, 8);
    fill(t, mwp::kUnread + 128, 7, 15);
    fill(t, mwp::kUnread + 128 + 7, 9, 16);
}

// The alternating values of Mwp2's dot sizes and Mwp3's column phases.
template <size_t N>
constexpr void putAlternation(std::array<int32_t, N>& t, size_t at, size_t stride) {
    put(t, at, {0, 1, 1, 0});
    put(t, at + stride, {0, 1, 0, 1, 1, 0, 1, 0});
    put(t, at + 2 * stride, {0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0});
}

constexpr std::array<int32_t, kMwp2Words> makeMwp2() {
    std::array<int32_t, kMwp2Words> t{};
    put2and3(t);
    const int32_t counts[3] = {4, 8, 16};
    for (int32_t r = 0; r < 3; ++r) {
        for (int32_t j = 0; j < counts[r]; ++j) {
            put(t, size_t(mwp::kRanges + 128 * r + 2 * j), {1, 62});
        }
    }
    putAlternation(t, mwp::kDotSize, 64);
    return t;
}

constexpr std::array<int32_t, kMwpNWords> makeMwp3() {
    std::array<int32_t, kMwpNWords> t{};
    put2and3(t);
    putAlternation(t, mwp::kPhase, 64);
    return t;
}

constexpr std::array<int32_t, kMwpNWords> makeMwp4() {
    std::array<int32_t, kMwpNWords> t{};
    put(t, 0, {60, 180, 8, 16, 0, 15, 13, 0});
    fill(t, mwp::kFeeds, 8, 15);
    fill(t, mwp::kFeeds + 64, 16, 15);
    put(t, mwp::kTopBlank, {52, 45, 37, 30, 22, 15, 7, 0});
    put(t, mwp::kTopBlank + 64, {56, 53, 49, 45, 41, 38, 34, 30, 26, 23, 19, 15, 11, 8, 4, 0});
    put(t, mwp::kTopFirst, {1, 2, 1, 2, 1, 2, 1, 2});
    put(t, mwp::kTopFirst + 64, {1, 4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2});
    put(t, mwp::kUnread, {7});
    fill(t, mwp::kUnread + 1, 7, 8);
    put(t, mwp::kUnread + 64, {13});
    fill(t, mwp::kUnread + 64 + 1, 15, 16);
    put(t, mwp::kPhase, {0, 1, 1, 2, 2, 3, 3, 0});
    put(t, mwp::kPhase + 64, {0, 1, 2, 3, 1, 2, 3, 0, 2, 3, 0, 1, 3, 0, 1, 2});
    put(t, mwp::kTrailingN, {3, 0});
    return t;
}

// Weave type 4's table: no start routine serves the type, so nothing reads it but the inter-file
// header's description of the type; carried as designed.
constexpr std::array<int32_t, kMwpNWords> makeMwp5() {
    std::array<int32_t, kMwpNWords> t{};
    put(t, 0, {63, 180, 6, 12, 0, 21, 21, 0});
    fill(t, mwp::kFeeds, 6, 21);
    fill(t, mwp::kFeeds + 64, 12, 21);
    put(t, mwp::kTopBlank, {52, 42, 31, 21, 10, 0});
    put(t, mwp::kTopBlank + 64, {57, 52, 47, 42, 36, 31, 26, 21, 15, 10, 5, 0});
    put(t, mwp::kTopFirst, {1, 2, 1, 2, 1, 2});
    put(t, mwp::kTopFirst + 64, {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4});
    put(t, mwp::kUnread, {5});
    fill(t, mwp::kUnread + 1, 5, 6);
    put(t, mwp::kUnread + 64, {9, 10, 11});
    fill(t, mwp::kUnread + 64 + 3, 9, 12);
    put(t, mwp::kPhase, {0, 1, 1, 2, 2, 0});
    put(t, mwp::kPhase + 64, {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2});
    return t;
}

constexpr std::array<int32_t, kMwpNWords> makeMwp6() {
    std::array<int32_t, kMwpNWords> t{};
    put(t, 0, {56, 180, 0, 32, 0, 0, 7, 0});
    fill(t, mwp::kFeeds + 64, 32, 7);
    put(t, mwp::kTopBlank + 64, {54, 52, 50, 49, 47, 45, 43, 42, 40, 38, 36, 35, 33, 31, 29, 28,
                                 26, 24, 22, 21, 19, 17, 15, 14, 12, 10, 8,  7,  5,  3,  1,  0});
    for (size_t k = 0; k < 8; ++k) {
        put(t, mwp::kTopFirst + 64 + 4 * k, {3, 2, 1, 4});
    }
    fill(t, mwp::kUnread + 64, 3, 31);
    fill(t, mwp::kUnread + 64 + 3, 29, 32);
    put(t, mwp::kPhase + 64, {0, 1, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 6, 7, 0, 1,
                              1, 2, 3, 4, 5, 6, 7, 0, 3, 4, 5, 6, 7, 0, 1, 2});
    return t;
}

constexpr BwTables kCompiled{makeMwp1(), makeMwp2(), makeMwp3(), makeMwp4(), makeMwp5(), makeMwp6()};

constexpr MwSelect kSetReef[] = {
    {"reef", "reef microweave", 0, 0xF, {}},
    {"", "Unkonw microweave mode", kTypeEnd, 0, {}},
};

constexpr MwSet kPrtReefMw{"120 dpi 48 nozzle", kSetReef};

constexpr MwPrnSel kPrinterSets[] = {
    {"tundra", &kPrtReefMw},
    {"reef", &kPrtReefMw},
};

} // namespace

const BwTables& CompiledTables() {
    return kCompiled;
}

std::span<const MwPrnSel> PrinterSets() {
    return kPrinterSets;
}

} // namespace hl::bw
