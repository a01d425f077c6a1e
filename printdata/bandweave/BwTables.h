// Pass tables and selection lists of the band microweave generator.
//
// A pass table is an array of signed 32-bit words; T[k] below is word k. f = vres / T[1] is the
// line step between the rows of a band, r = vres / 720 the resolution class (0 below 720 dpi,
// 1 at 720, 2 at 1440); class-indexed blocks hold 64 words per class (row ranges 128).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace hl::bw {

inline constexpr size_t kMwp1Words = 584;  // weave type 0
inline constexpr size_t kMwp2Words = 1642; // weave types 1, 16 to 31
inline constexpr size_t kMwpNWords = 970;  // Mwp3, Mwp4, Mwp5, Mwp6

// Word positions of the type-0 table (Mwp1).
namespace mwp1 {
inline constexpr int32_t kFeed = 0;        // feed in rasters = body rows of a band
inline constexpr int32_t kNozzleRes = 1;   // nozzle resolution (dpi)
inline constexpr int32_t kTopPasses = 2;   // + r: top passes of class r
inline constexpr int32_t kTopBlank = 4;    // + 64r + p (p from 1): leading blank rows of top pass p
inline constexpr int32_t kTopFirst = 197;  // + 64r + p - 1: first line of top pass p
inline constexpr int32_t kShortLast = 388; // + 64r + n: last pass of a page of n <= f lines
inline constexpr int32_t kOverlap = 581;   // overlap rows at each band edge
inline constexpr int32_t kTrailing = 582;  // trailing blank rows
inline constexpr int32_t kLeading = 583;   // leading blank rows
} // namespace mwp1

// Word positions of the cycle tables (Mwp2; Mwp3, Mwp4, Mwp6 share the first seven blocks).
namespace mwp {
inline constexpr int32_t kRows = 0;         // body rows R
inline constexpr int32_t kNozzleRes = 1;    // nozzle resolution (dpi)
inline constexpr int32_t kCycle = 2;        // + r: cycle length N (= the top passes)
inline constexpr int32_t kFirstDue = 5;     // + r: line at which the first pass is due
inline constexpr int32_t kFeeds = 8;        // + 64r + j: feed after pass j
inline constexpr int32_t kTopBlank = 200;   // + 64r + j: leading blank rows of top pass j
inline constexpr int32_t kTopFirst = 392;   // + 64r + j: first line of top pass j
inline constexpr int32_t kUnread = 584;     // + 64r + j: carried, read by no writer
inline constexpr int32_t kRanges = 776;     // Mwp2: + 128r + 2j: row range {D, E} of pass j
inline constexpr int32_t kPhase = 776;      // Mwp3/4/6: + 64r + j: column phase / dot-size value
inline constexpr int32_t kDotSize = 1160;   // Mwp2: + 64r + j: dot-size value of pass j
inline constexpr int32_t kSelector = 1352;  // Mwp2: + 96r + m: row selector of band row m
inline constexpr int32_t kTrailing2 = 1640; // Mwp2: trailing blank rows
inline constexpr int32_t kLeading2 = 1641;  // Mwp2: leading blank rows
inline constexpr int32_t kTrailingN = 968;  // Mwp3/4/6: trailing blank rows
inline constexpr int32_t kLeadingN = 969;   // Mwp3/4/6: leading blank rows
} // namespace mwp

struct BwTables {
    std::array<int32_t, kMwp1Words> mwp1{};
    std::array<int32_t, kMwp2Words> mwp2{};
    std::array<int32_t, kMwpNWords> mwp3{};
    std::array<int32_t, kMwpNWords> mwp4{};
    std::array<int32_t, kMwpNWords> mwp5{};
    std::array<int32_t, kMwpNWords> mwp6{};
};

// The compiled contents.
const BwTables& CompiledTables();

// Type of a selection entry that no list shows, and of the end entry.
inline constexpr int32_t kTypeUnlisted = -1;
inline constexpr int32_t kTypeEnd = -2;

// One selectable weave type.
struct MwSelect {
    std::string_view name;
    std::string_view description;
    int32_t type = kTypeEnd;
    uint32_t vresMask = 0;               // bit 0 below 360 dpi, 1 at 360, 2 at 720, 3 at 1440
    std::span<const int32_t> table = {}; // its own pass table, or empty
};

// A printer's set: a description and the list of weave types, ended by a kTypeEnd entry.
struct MwSet {
    std::string_view description;
    std::span<const MwSelect> list;
};

struct MwPrnSel {
    std::string_view name;
    const MwSet* set;
};

// The printer sets of this build ("tundra" and "reef").
std::span<const MwPrnSel> PrinterSets();

} // namespace hl::bw
