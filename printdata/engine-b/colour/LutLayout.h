// Byte layouts of the colour resources: the main LUT of format 1 (fixed header) and the tagged
// container of the format-2 LUT, the additional LUT and the matrix. The readers
// (LutResources.cpp) and the resource writer (tools/reswriter) share these names. Multi-byte
// fields of the fixed header are big-endian, those of the tagged container little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hl::genB {

// Format-1 LUT: a fixed header, then the axes (red, green, blue, and black with four inputs), the
// grid, and with three inputs the neutral-black values and gray nodes; format '3' then carries
// 256 graph-gamma bytes.
namespace lut1 {
inline constexpr size_t kFreeFormOffset = 16; // u32 LE, the optional free-form block
inline constexpr size_t kFreeFormLength = 20; // u32 LE
inline constexpr size_t kEncode = 24;         // u8
inline constexpr size_t kCmyReduce = 32;      // 4 x u8
inline constexpr size_t kHueShift = 36;       // 3 x s8
inline constexpr size_t kChroma = 39;         // s8
inline constexpr size_t kRgbReduce = 42;      // 3 x s8
inline constexpr size_t kGammaA = 48;         // s16 BE
inline constexpr size_t kGammaB = 50;         // s16 BE
inline constexpr size_t kExtra = 64;          // 4 x s16 BE
inline constexpr size_t kGridR = 72, kGridG = 73, kGridB = 74; // u8 points per axis
inline constexpr size_t kGridK = 75;                           // u8, four inputs only
inline constexpr size_t kOutputs3 = 75;                        // u8 outputs, three inputs
inline constexpr size_t kOutputs4 = 76;                        // u8 outputs, four inputs
inline constexpr size_t kHeaderBytes3 = 76;                    // the axes follow
inline constexpr size_t kHeaderBytes4 = 77;
inline constexpr uint8_t kFormatFourInputs = 128;
inline constexpr size_t kGraphGammaBytes = 256;
} // namespace lut1

// Both forms: "MR" at 0, a blank at 14 marks the fixed header, the format byte at 15.
inline constexpr size_t kLutFormat = 15;
inline constexpr size_t kLutHeaderMark = 14;

// Tagged container: a tag count and a directory of 8-byte entries (four-character name, u32
// offset of the tag's data). A tag's data opens with four bytes the readers skip.
namespace lut2 {
inline constexpr size_t kTagCount = 20; // u32
inline constexpr size_t kDirectory = 24;
inline constexpr size_t kEntryBytes = 8;
inline constexpr size_t kEntryOffset = 4; // u32 within an entry
inline constexpr size_t kTagData = 4;     // first field of every tag's data

// "clut": inputs, outputs, encode, points per axis, then one ink code per output, the axes and the
// grid. The additional LUT leaves inputs and encode zero; the matrix stores nine s16 from kTagData.
inline constexpr size_t kClutInputs = 4, kClutOutputs = 5, kClutEncode = 6;
inline constexpr size_t kClutGridR = 7, kClutGridG = 8, kClutGridB = 9, kClutGridK = 10;
inline constexpr size_t kClutCodes3 = 10, kClutCodes4 = 11;
// "mlut" and "cgry": a count at 5 and 7, the values from 8.
inline constexpr size_t kCount5 = 5, kCount7 = 7, kValues8 = 8;
// "gmcn": 256 graph-gamma bytes from 6.
inline constexpr size_t kGmcnValues = 6;
// "egry": channels, points, parameter (s16), kind, then (after channels bytes) axis and values.
inline constexpr size_t kEgryChannels = 5, kEgryPoints = 7, kEgryParam = 8, kEgryKind = 10,
                        kEgryAxis = 14;

inline constexpr char kTagClut[] = "clut";
inline constexpr char kTagDncn[] = "dncn";
inline constexpr char kTagHucn[] = "hucn";
inline constexpr char kTagChcn[] = "chcn";
inline constexpr char kTagCdbg[] = "cdbg";
inline constexpr char kTagMdbg[] = "mdbg";
inline constexpr char kTagEncd[] = "encd";
inline constexpr char kTagMlut[] = "mlut";
inline constexpr char kTagCgry[] = "cgry";
inline constexpr char kTagGmcn[] = "gmcn";
inline constexpr char kTagCspc[] = "cspc";
inline constexpr char kTagCsin[] = "csin";
inline constexpr char kTagGama[] = "gama";
inline constexpr char kTagEgry[] = "egry";
} // namespace lut2

} // namespace hl::genB
