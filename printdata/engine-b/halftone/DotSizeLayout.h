// Byte layouts of the dot-size resources and the dot-size calibration resources (configuration
// 991, rate resource): every offset the readers (DotSize.cpp, DotSizeCalib.cpp) and the resource
// writer (tools/reswriter) use, named once; the calibration record's header is the application's
// (interfaces/CalibRecordLayout.h). All fields are little-endian.
#pragma once

#include "interfaces/CalibRecordLayout.h"

#include <cstddef>
#include <cstdint>

namespace hl::genB {

// Tag at bytes 4-7 of a versioned dot-size resource (and at 8-11 of a LUT's misc record).
inline constexpr uint8_t kSmbTag[4] = {0xFB, 0x69, 0xF7, 0xDC};
// Leading bytes of the configuration resource (then four zero bytes) and of the rate resource.
inline constexpr uint8_t kCalibConfigTag[4] = {0x48, 0x4C, 0x3C, 0x63};
inline constexpr uint8_t kRateTag[8] = {0xA9, 0x81, 0x55, 0x27, 0x40, 0xAA, 0x35, 0x4A};

namespace smb {

// Header of a tagged dot-size resource (versions 0 to 5), 32 bytes.
inline constexpr size_t kSize = 0;         // u32 resource bytes (versions 0 to 4)
inline constexpr size_t kTag = 4;          // 4 bytes kSmbTag
inline constexpr size_t kVersion = 8;      // u32
inline constexpr size_t kChunkDir = 12;    // u32 offset of the chunk directory (version 5)
inline constexpr size_t kSizeNum = 16;     // u16 dot sizes per row (versions 0, 3); 256 (version 5)
inline constexpr size_t kRows = 18;        // u16 stored rows, 256 or 512 (versions 0, 2, 3, 4)
inline constexpr size_t kBits = 20;        // u16 bits per rate, 8 or 16 (versions 3, 4)
inline constexpr size_t kShift = 22;       // u8 full-scale shift (written as u16)
inline constexpr size_t kForm = 24;        // u16 full-scale form, 0 or 1
inline constexpr size_t kHeaderBytes = 32; // the rates of versions 0, 2 and 3 follow
// Version 0 and 3: after the rows a u32 (zero), then a u16 dot size per size.
inline constexpr size_t kV3SizesGap = 4;

// Version 2: black's table, then the table of the other colours.
inline constexpr size_t kV2SizeNumOther = 16; // u8
inline constexpr size_t kV2SizeNumBlack = 17; // u8
inline constexpr size_t kV2BytesOther = 20;   // u8 bytes per rate
inline constexpr size_t kV2BytesBlack = 21;   // u8

// Version 5: rc type at 18 (u8).
inline constexpr size_t kV5RcType = 18;

// Version 4: table count, colour count, then from 48 one 8-byte colour record per colour (u8 ink
// code, u32 offset of its table block).
inline constexpr size_t kV4TableNum = 32;  // u16
inline constexpr size_t kV4ColourNum = 34; // u16
inline constexpr size_t kV4Colours = 48;
inline constexpr size_t kV4ColourBytes = 8;
inline constexpr size_t kV4ColourBlock = 1; // u32 within a colour record
// A version-4 table block: 96 bytes of head, then the rates size after size.
inline constexpr size_t kV4BlockSizeNum = 8;   // u16
inline constexpr size_t kV4BlockPresent = 16;  // u8 per size: plane present (monochrome photo)
inline constexpr size_t kV4BlockDotSizes = 32; // u16 per size, 4 bytes apart
inline constexpr size_t kV4BlockDotSizeStride = 4;
inline constexpr size_t kV4BlockBytes = 96;

} // namespace smb

namespace calibcfg {

// Configuration resource (991): kCalibConfigTag, four zero bytes, then the version.
inline constexpr size_t kVersion = 8; // u16, 1 or 2
// Version 1: a record count, then records of a u16 length (itself included), a type byte and data.
inline constexpr size_t kV1RecordNum = 10; // u16
inline constexpr size_t kV1Records = 12;
inline constexpr size_t kV1RecordHead = 3;
// Version 2: two name lists, a mode table of 8-byte entries (output type, output bits, the two
// list numbers, u32 offset of the index block).
inline constexpr size_t kV2List1 = 16;     // u32 offset
inline constexpr size_t kV2List2 = 20;     // u16 offset
inline constexpr size_t kV2ModeTable = 24; // u16 offset
inline constexpr size_t kV2HeaderBytes = 32;
inline constexpr size_t kV2ModeBytes = 8;
inline constexpr size_t kV2ModeIndexBlock = 4; // u32 within a mode entry

} // namespace calibcfg

namespace rateres {

// Rate resource: kRateTag, then these words; entries from 32.
inline constexpr size_t kWordA = 8;    // u16, 1
inline constexpr size_t kValueMin = 10; // u16 (monochrome photo: 0)
inline constexpr size_t kValueMax = 12; // u16 (monochrome photo: 255)
inline constexpr size_t kWordB = 14;   // u16, 1
inline constexpr size_t kWordC = 16;   // u16, 2
inline constexpr size_t kCount = 18;   // u8 entries
inline constexpr size_t kSizeNum = 19; // u8 dot sizes per entry
inline constexpr size_t kForm = 20;    // u8, 0 tables, 1 lines
inline constexpr size_t kEntries = 32; // per entry a u16 ink code and a u16 offset per dot size

} // namespace rateres

// The calibration record's header, laid out once for the application and the plug-ins.
namespace calibrec = hl::calibrecord;

} // namespace hl::genB
