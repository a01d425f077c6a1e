// Byte layouts of the generation-E dither, UBEC, switch and offsets resources, named once for
// the readers (QzvDither.cpp) and the resource writer. All numbers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hl::genE::layout {

inline constexpr size_t kKindTag = 4; // 4 bytes

// Dither matrix (versions 2 and 3).
inline constexpr size_t kDtVersion = 9;      // u8
inline constexpr size_t kDtDataOffset = 10;  // u16
inline constexpr size_t kDtWidth = 12;       // u16, even
inline constexpr size_t kDtHeight = 14;      // u16, even
inline constexpr size_t kDtWholeBytes = 22;  // u8
inline constexpr size_t kDtMoreBits = 23;    // u8
inline constexpr size_t kDtShift = 24;       // u8 (version 2) or u16 (version 3)
inline constexpr size_t kDtV2Zero = 25;      // u8, 0
inline constexpr size_t kDtV2Tables = 26;    // u8: 0 none, kDtTablesPresent
inline constexpr size_t kDtV2Direction = 27; // u8, non-zero horizontal
inline constexpr size_t kDtV3Direction = 26; // u8
inline constexpr size_t kDtV3Zero = 27;      // u8, 0
inline constexpr size_t kDtHeader = 28;
inline constexpr uint8_t kDtTablesPresent = 25;
inline constexpr size_t kDtTable4 = 32;  // 4 pairs of u16 (h, v)
inline constexpr size_t kDtTable6 = 48;  // 6 pairs, also for 5 inks
inline constexpr size_t kDtTable7 = 72;  // 7 pairs
inline constexpr size_t kDtTable8 = 100; // 8 pairs, also for 10 inks
inline constexpr size_t kDtTablesEnd = 132;

// UBEC matrix, all fields u32.
inline constexpr size_t kUbVersion = 8;
inline constexpr size_t kUbV1BlockWidth = 16;
inline constexpr size_t kUbV1BlockHeight = 20;
inline constexpr size_t kUbV1Width = 28;
inline constexpr size_t kUbV1Height = 32;
inline constexpr size_t kUbV1Data = 36;
inline constexpr size_t kUbV2DataOffset = 12; // = the part length + kUbV2PartStart
inline constexpr size_t kUbV2Cells = 16;      // 8 or 16
inline constexpr size_t kUbV2BlockWidth = 20;
inline constexpr size_t kUbV2BlockHeight = 24;
inline constexpr size_t kUbV2BlockCount = 28;
inline constexpr size_t kUbV2Width = 32;
inline constexpr size_t kUbV2Height = 36;
inline constexpr size_t kUbV2FullScale = 40; // 4080
inline constexpr size_t kUbV2ShiftH = 52;
inline constexpr size_t kUbV2ShiftV = 56;
inline constexpr size_t kUbV2PartLength = 68;
inline constexpr size_t kUbV2PartStart = 72;
inline constexpr uint32_t kUbFullScale = 4080;

// Switch.
inline constexpr size_t kSwSize = 0;    // u32, at least kSwEntries + 2 x inks
inline constexpr size_t kSwOne = 8;     // u8, 1
inline constexpr size_t kSwCount = 9;   // u8
inline constexpr size_t kSwEntries = 16; // u16 each

// Offsets.
inline constexpr size_t kOfCount = 16;   // u32
inline constexpr size_t kOfEntries = 20; // 6 bytes each
inline constexpr size_t kOfEntryBytes = 6;

} // namespace hl::genE::layout
