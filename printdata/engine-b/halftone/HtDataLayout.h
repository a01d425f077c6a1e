// Byte layouts of the colour halftone engine's resources: the dither-mask resource (versions 1
// and 2), the dither-offset resource and the halftone-data block of tagged records. The readers (DitherMask.cpp, HtData.cpp),
// the engine's own export (HtData.cpp) and the resource writer (tools/reswriter) share these
// names. All fields are little-endian.
#pragma once

#include "foundation/ByteOrder.h"

#include <cstddef>
#include <cstdint>

namespace hl::genB {

namespace dithermask {

// Header; the matrix tag (kMatrixTag, EngineTypes.h) lies at kTag.
inline constexpr size_t kTag = 4;
inline constexpr size_t kFormat = 8;      // u8, 3
inline constexpr size_t kVersion = 9;     // u8, 1 or 2
inline constexpr size_t kDataOffset = 10; // u16 offset of the values
inline constexpr size_t kWidth = 12;      // u16
inline constexpr size_t kHeight = 14;     // u16
inline constexpr size_t kValueSize = 22;  // u8, 2
inline constexpr size_t kByte23 = 23;     // u8, 0 when the values are stored by row pairs
inline constexpr size_t kV2FlagB = 24;    // u8 (version 2)
inline constexpr size_t kLayout =
    25; // u8: version 1 the layout (1 row pairs) and flag b; version 2 zero
inline constexpr size_t kFlagA = 26;       // u8
inline constexpr size_t kHeaderBytes = 27; // through kFlagA
inline constexpr uint8_t kFormatValue = 3;
// Start lists: per ink a u16 h and a u16 v, for 4, 6, 7 (and in version 2, 8) inks.
inline constexpr size_t kV1Starts4 = 31, kV1Starts6 = 47, kV1Starts7 = 71, kV1ListsEnd = 99;
inline constexpr size_t kV2Starts4 = 32, kV2Starts6 = 48, kV2Starts7 = 72, kV2Starts8 = 100,
                        kV2ListsEnd = 132;
inline constexpr size_t kStartBytes = 4;

} // namespace dithermask

// The dither-offset resource of generation A: each ink plane's start in the dither mask as
// fractions of the mask's width and height. The tag lies at kTag; records of six u8 follow
// from the u32 offset at kRecords, in dot-size slot order (record 0 sets plane 3, records 1 to
// 3 planes 0 to 2, record k of 4 and more plane k).
namespace ditheroffset {

inline constexpr uint8_t kTagValue[4] = {0xE7, 0xCB, 0x0D, 0xFF};
inline constexpr size_t kTag = 4;
inline constexpr size_t kVersion = 8;  // u32, 1
inline constexpr size_t kRecords = 12; // u32 offset of the first record
inline constexpr size_t kCount = 16;   // u32 records
inline constexpr size_t kHeaderBytes = 20;
inline constexpr uint32_t kVersionValue = 1;
// A record: h = h base + W x h numerator / h denominator, v the same with H (a denominator of 0
// gives the base alone).
inline constexpr size_t kHNum = 0, kHDen = 1, kHBase = 2, kVNum = 3, kVDen = 4, kVBase = 5;
inline constexpr size_t kRecordBytes = 6;

} // namespace ditheroffset

namespace htdata {

// Record kinds; a kind plus a colour slot's ItfHeaderColorOrder entry names that slot's record.
inline constexpr uint32_t kKindEnd = 0;
inline constexpr uint32_t kKindColour = 1;
inline constexpr uint32_t kKindMonoPhoto = 2;
inline constexpr uint32_t kKindDotRate = 0x10001;
inline constexpr uint32_t kKindGrid = 0x20001;
inline constexpr uint32_t kKindMask = 0x30001;
inline constexpr uint32_t kKindStart = 0x30003;

// Record head: u32 kind, u32 data bytes; the data follow. The block ends with a kKindEnd head.
inline constexpr size_t kHeadKind = 0;
inline constexpr size_t kHeadLength = 4;
inline constexpr size_t kHeadBytes = 8;

// Offsets within a record's data; every record opens with the u32 word 1.
inline constexpr size_t kRecordVersion = 0;
inline constexpr uint32_t kRecordVersionValue = 1;
// Colour table (kKindColour, kKindMonoPhoto): g^3 entries of kEntryBytes from kTableEntries.
inline constexpr size_t kTableEntryBytes = 4; // u8, 8
inline constexpr size_t kTableOutputType = 5; // u8
inline constexpr size_t kTableGrid = 6;       // u16 g
inline constexpr size_t kTableEntries = 16;
// Dot rates (kKindDotRate): rows x size_num u16 rates from kRateValues.
inline constexpr size_t kRateSizeNum = 4;   // u8
inline constexpr size_t kRateBytes = 5;     // u8 bytes per rate, 2
inline constexpr size_t kRateZero = 6;      // u8, 0
inline constexpr size_t kRateFullScale = 8; // u16, kFullScale
inline constexpr size_t kRateRows = 10;     // u16, 256 or 512
inline constexpr size_t kRateValues = 16;
// Grid (kKindGrid): u16 count and the level bytes.
inline constexpr size_t kGridCount = 4;
inline constexpr size_t kGridLevels = 6;
// Mask (kKindMask): u16 values from kMaskValues, stored by row pairs.
inline constexpr size_t kMaskWidth = 4;   // u16
inline constexpr size_t kMaskHeight = 6;  // u16
inline constexpr size_t kMaskByte8 = 8;   // u8, 1
inline constexpr size_t kMaskLayout = 9;  // u8
inline constexpr size_t kMaskWord10 = 10; // u16
inline constexpr size_t kMaskValues = 16;
// Start cell (kKindStart): u16 h and u16 v.
inline constexpr size_t kStartH = 4;
inline constexpr size_t kStartV = 6;
inline constexpr size_t kStartBytes = 8;

inline constexpr int32_t kFullScale = 4080;

// Walks the records of a block from its start to the end record: `visit(kind, data, bytes)` for
// each, which answers 0 to go on or a status that ends the walk with it. kStatusBadResource
// (768) for a record that runs past the block or a block without an end record.
template <typename Visit>
int32_t walk_itf_records(const uint8_t* block, size_t len, Visit&& visit) {
    constexpr int32_t kBadBlock = 768;
    size_t pos = 0;
    while (len - pos >= kHeadBytes) {
        const uint8_t* head = block + pos;
        const uint32_t kind = hl::LoadLE32(head + kHeadKind);
        const uint32_t size = hl::LoadLE32(head + kHeadLength);
        if (kind == kKindEnd) {
            return 0;
        }
        if (size > len - pos - kHeadBytes) {
            return kBadBlock;
        }
        const int32_t rc = visit(kind, head + kHeadBytes, size_t(size));
        if (rc != 0) {
            return rc;
        }
        pos += kHeadBytes + size;
    }
    return kBadBlock;
}

} // namespace htdata

} // namespace hl::genB
