// Byte layouts of the three UBEC resources (dither mask, dither offsets, extra table). The
// readers in UbecResources.cpp and the writer in tools/reswriter both use these names, so every
// offset is stated once. All integers are little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace hl::ubec::layout {

// Common header of all three.
inline constexpr size_t kTotalSize = 0; // u32, total size in bytes
inline constexpr size_t kKindId = 4;    // 4 bytes, the resource's kind id
inline constexpr size_t kVersion = 8;   // u32

inline constexpr std::array<uint8_t, 4> kMaskId{231, 203, 13, 30};
inline constexpr std::array<uint8_t, 4> kOffsetId{231, 203, 13, 255};
inline constexpr std::array<uint8_t, 4> kExtraId{231, 203, 13, 234};

// Dither mask, version 1 (the values follow the header at kV1Values).
inline constexpr size_t kV1BlockCells = 12;  // u32
inline constexpr size_t kV1BlockWidth = 16;  // u32
inline constexpr size_t kV1BlockHeight = 20; // u32
inline constexpr size_t kV1BlockCount = 24;  // u32
inline constexpr size_t kV1MaskWidth = 28;   // u32
inline constexpr size_t kV1MaskHeight = 32;  // u32
inline constexpr size_t kV1Values = 36;      // u16 x block_count x block_cells
inline constexpr int32_t kV1MaskMax = 4080;

// Dither mask, version 2 (the values start at the header size).
inline constexpr size_t kV2HeaderSize = 12; // u32
inline constexpr size_t kV2BlockCells = 16; // u32
inline constexpr size_t kV2BlockWidth = 20; // u32
inline constexpr size_t kV2BlockHeight = 24;
inline constexpr size_t kV2BlockCount = 28;
inline constexpr size_t kV2MaskWidth = 32;
inline constexpr size_t kV2MaskHeight = 36;
inline constexpr size_t kV2MaskMax = 40;
inline constexpr size_t kV2Unread = 44; // 8 bytes not read
inline constexpr size_t kV2ShiftX = 52;
inline constexpr size_t kV2ShiftY = 56;
inline constexpr size_t kV2Option = 60;
inline constexpr size_t kV2MinHeader = 64;

// Dither offsets (version 1): entries of six bytes at the data offset.
inline constexpr size_t kOffDataOffset = 12; // u32
inline constexpr size_t kOffCount = 16;      // u32
inline constexpr size_t kOffEntryBytes = 6;  // x num, x den, x add, y num, y den, y add

// Extra table (version 1): 3-byte permutation words at the data offset.
inline constexpr size_t kExtDataOffset = 12; // u32
inline constexpr size_t kExtUnread = 16;     // 44 bytes not read
inline constexpr size_t kExtRankBits = 60;   // u32
inline constexpr size_t kExtCounts = 64;     // one byte per rank, up to the sum word
inline constexpr size_t kExtTotal = 80;      // u32, sum of the count bytes
inline constexpr size_t kExtHeader = 84;
inline constexpr size_t kExtWordBytes = 3;

} // namespace hl::ubec::layout
