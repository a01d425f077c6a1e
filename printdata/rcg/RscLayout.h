// Byte layouts of the three microweave resources of the raster command generator: the directory
// (resource A, number 256), the colour translation (B) and the print mode (C). All values are
// little-endian at any alignment. The parser (Rsc.cpp) and the resource writer
// (tools/reswriter/RcgResourceWriter.cpp) both read their offsets from here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hl::rcg::layout {

// ---- The 16-byte head every resource begins with ----
inline constexpr size_t kTag = 0;       // u16, kFormatTag
inline constexpr size_t kVersion = 2;   // u16, 1 or 2
inline constexpr size_t kHeadSize = 16; // then 12 bytes that are not read
inline constexpr uint16_t kFormatTag = 2;
inline constexpr uint32_t kDirectoryNumber = 256;

// ---- Resource A, the microweave directory ----
inline constexpr size_t kBaseResolution = 16;    // i16
inline constexpr size_t kHeadParam = 18;         // u32, automatic-bottom distance
inline constexpr size_t kRowPosCount = 22;       // i16
inline constexpr size_t kNozzlesPerRow = 24;     // i16
inline constexpr size_t kHeadParam2 = 26;        // i16
inline constexpr size_t kHeadTopOffset = 28;     // i16
inline constexpr size_t kHeadBottomOffset = 30;  // i16; byte 32 is not read
inline constexpr size_t kGradPatternCount = 33;  // i16, u32 words
inline constexpr size_t kDispol1Count = 35;      // i16, u32 words
inline constexpr size_t kDispol2Count = 37;      // i16, u32 words
inline constexpr size_t kShift1Len = 39;         // i16, bytes
inline constexpr size_t kShift2Len = 41;         // i16, bytes
inline constexpr size_t kColorShiftLen = 43;     // i16, bytes
inline constexpr size_t kDispolReadSeqLen = 45;  // i16, bytes
inline constexpr size_t kDispolReadStartLen = 47; // i16, bytes
inline constexpr size_t kModeEntryCount = 49;    // i16
inline constexpr size_t kColourMapNumber = 51;   // u32, number of resource B
inline constexpr size_t kRowPositions = 55;      // row_pos_count x i16, then the arrays in order
inline constexpr size_t kModeEntrySize = 5;      // u8 key, u32 number of resource C

// ---- Resource B, the colour translation ----
inline constexpr size_t kColorMapLen = 16; // i16 K, then K bytes from, K bytes to
inline constexpr size_t kColorMapFrom = 18;

// ---- Resource C, the print mode: fixed part ----
inline constexpr int kModeCount = 5; // five-value fields hold one value per mode index 0 to 4
inline constexpr size_t kHResolution = 16; // i16
inline constexpr size_t kVResolution = 18; // i16 (read as u16)
inline constexpr size_t kBitsPerDot = 20;  // i16 (its low byte is the command's bits per dot)
inline constexpr size_t kPassCycle = 22;   // i16
inline constexpr size_t kTopSkip = 24;     // five i32
inline constexpr size_t kBottomSkip = 44;  // five i32
inline constexpr size_t kModeRecords = 64; // five records of kModeRecordSize bytes
inline constexpr size_t kModeRecordSize = 12;
inline constexpr size_t kRecHeadTop = 0;    // u8
inline constexpr size_t kRecModeFlag = 1;   // u8
inline constexpr size_t kRecAutoBottom = 2; // u8
inline constexpr size_t kRecFirstTc = 3;    // u8
inline constexpr size_t kRecRingDepth = 4;  // u32
inline constexpr size_t kRecModeParam = 8;  // u32
inline constexpr size_t kSearchFrom = 124;  // u32
inline constexpr size_t kSearchTo = 128;    // u32
inline constexpr size_t kSearchSpare = 132; // u32
inline constexpr size_t kModeParam2 = 136;  // u32, version 2 only

// X and Y, the two moving bases of the fixed part.
constexpr size_t BaseX(uint16_t version) { return version == 2 ? 140 : 136; }
constexpr size_t BaseY(uint16_t version) { return BaseX(version) + (version == 2 ? 36 : 35); }

// Offsets from X.
inline constexpr size_t kXTiltEnable = 0;       // u8
inline constexpr size_t kXFourColor = 1;        // u8
inline constexpr size_t kXFourColorPairs = 2;   // 8 bytes
inline constexpr size_t kXMask = 10;            // u8: mask_option << 4 | mask_kind
inline constexpr size_t kXGrad1Count = 11;      // i16
inline constexpr size_t kXMwsw = 13;            // u8
inline constexpr size_t kXGrad2Count = 14;      // i16
inline constexpr size_t kXJtPhases = 16;        // i16
inline constexpr size_t kXJtTableBytes = 18;    // u32
inline constexpr size_t kXJtParam = 22;         // i16
inline constexpr size_t kXJtExtCount = 24;      // i16
inline constexpr size_t kXJtMaskResolution = 26; // i16
inline constexpr size_t kXHshift = 28;          // u8
inline constexpr size_t kXHshiftResolution = 29; // i16
inline constexpr size_t kXHshiftRows = 31;      // i16
inline constexpr size_t kXColorMono = 33;       // u8
inline constexpr size_t kXMultiCode = 34;       // u8
inline constexpr size_t kXArc = 35;             // u8, version 2 only

// Offsets from Y.
inline constexpr size_t kYDotSize = 0;      // u8
inline constexpr size_t kYMParam = 1;       // u8
inline constexpr size_t kYCompression = 2;  // i8
inline constexpr size_t kYFBlockLen = 3;    // i16, at most kFBlockSize
inline constexpr size_t kYFBlock = 5;       // kFBlockSize bytes
inline constexpr size_t kFBlockSize = 255;
inline constexpr size_t kYBaseUnit = 260;   // i16
inline constexpr size_t kYHResolution = 262; // i16
inline constexpr size_t kYVResolution = 264; // i16
inline constexpr size_t kYRemap = 266;      // u8
inline constexpr size_t kYRowCount = 267;   // i16
inline constexpr size_t kYTableSelect = 269; // five groups of kLogicCount i16
inline constexpr int kLogicCount = 4;
inline constexpr size_t kYTableCount = 309; // i16 T
inline constexpr size_t kYTopAdjust = 311;  // five i32
inline constexpr size_t kYVariable = 331;   // the variable blocks

// ---- A scheduling table of resource C ----
inline constexpr size_t kTabNozzlePitch = 0;      // i16
inline constexpr size_t kTabPositionBase = 2;     // i16
inline constexpr size_t kTabLayerCount = 4;       // u32
inline constexpr size_t kTabReachCount = 8;       // i16
inline constexpr size_t kTabBrsPositioning = 10;  // u8
inline constexpr size_t kTabBrs = 11;             // u8
inline constexpr size_t kTabBrsFlags = 12;        // i16
inline constexpr size_t kTabFooterCycleCount = 14; // i16
inline constexpr size_t kTabSwitchCycleCount = 16; // i16
inline constexpr size_t kTabLayers = 18;          // the layers, then the table's arrays

// ---- A layer of a scheduling table ----
// i16 kind, i32 start, i32 end, i16 feed_count, i16 mask_count, i16 overlap_count,
// i16 feed_phase, i16 mask_phase, [version 2: i16 overlap_phase], i16 feed_sum, then the arrays.
constexpr size_t LayerFixedSize(uint16_t version) { return version == 2 ? 24 : 22; }

// ---- The second resource format: tag 4, versions 0 and 1 ----
// The directory and the colour translation keep the offsets above. The print mode (the unit
// resource) keeps the fixed part up to X + 10 and from Y on, with X fixed at 140, its own block of
// flags between them, its own optional sections and layers that may carry a value per phase.
namespace e {
inline constexpr uint16_t kFormatTag = 4;
inline constexpr size_t kOptionBits = 136;      // i32, both versions
inline constexpr size_t kBaseX = 140;
inline constexpr size_t kMaskEntryCount = 150;  // i16
inline constexpr size_t kPhaseCount = 152;      // i16, bit phases of the jump table
inline constexpr size_t kOutputDivisor = 154;   // i16, repeat = input resolution / this
inline constexpr size_t kShiftTable = 156;      // u8 flag
inline constexpr size_t kShiftResolution = 157; // i16
inline constexpr size_t kShiftCycleCount = 159; // i16
inline constexpr size_t kColourMono = 161;      // u8 flag
inline constexpr size_t kRowsPerColour = 162;   // u8 flag
inline constexpr size_t kAdvance = 163;         // u8 flag, paper-advance correction
inline constexpr size_t kRowColour = 164;       // u8 flag
inline constexpr size_t kSpecialRow = 165;      // u8 flag, version 1 only
// P, the frequency-record flag; Y (the printer-command part) follows it.
constexpr size_t FrequencyFlag(uint16_t version) { return version == 1 ? 166 : 165; }
constexpr size_t BaseY(uint16_t version) { return FrequencyFlag(version) + 1; }
// A layer: i16 kind, i32 start, i32 end, i16 NF, i16 NA, i16 NB, i16 has_values, i16 feed_phase,
// i16 a_phase, i16 b_phase, i16 cycle_advance, then the arrays (with NF values when has_values).
inline constexpr size_t kLayerFixedSize = 26;
} // namespace e

} // namespace hl::rcg::layout
