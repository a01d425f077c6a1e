// Byte layouts of the monochrome-photo engine's own resources: the tagged LUT resource and the
// ink-ID curve. The readers (OmvoCmResources.cpp, OmvoInkId.cpp) and the resource writer
// (tools/reswriter/OmvoWriter.cpp) share these names. All fields are little-endian. Its
// dot-size, dither-matrix, configuration and rate resources use the layouts of
// engine-b/halftone/DotSizeLayout.h and HtDataLayout.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hl::genB::omvolut {

// Resource head: a block count, then per block a 4-character tag and its u32 offset.
inline constexpr size_t kBlockCount = 20; // u32
inline constexpr size_t kDirectory = 24;
inline constexpr size_t kDirEntryBytes = 8;
inline constexpr size_t kDirOffset = 4; // u32 within a directory entry
// Every block opens with its tag again; fields from kBlockData.
inline constexpr size_t kBlockData = 4;

// "rstp": u8 resource type (8). "modl": u32. "reso": u16 h, u16 v. "mdia": u16. "gama": u32.
inline constexpr size_t kResoV = 6;
// "inkd": six u16 duties, the u16 total, eleven u16 extended values.
inline constexpr size_t kInkdTotal = 16;
inline constexpr size_t kInkdExt = 18;
inline constexpr size_t kInkdBytes = 40;
// "cdbg": two u16.
// "omvo": the tone table.
inline constexpr size_t kOmvoKind = 4;        // u8
inline constexpr size_t kOmvoInkCount = 5;    // u8, at most 8
inline constexpr size_t kOmvoColourCount = 6; // u8, 1 to 9
inline constexpr size_t kOmvoLevels = 7;      // u16, at most 256
inline constexpr size_t kOmvoBaseGamma = 9;   // s16, above 0
inline constexpr size_t kOmvoOption = 11;     // u8
inline constexpr size_t kOmvoMaxValue = 12;   // u8 index into OMVO_MAX_VALUE_IN_LUT
inline constexpr size_t kOmvoCodes = 15;      // ink codes, level map, then the rows of u16
// "encd": five u8.
inline constexpr size_t kEncdBytes = 9;
// "ctcn": colour-tone control.
inline constexpr size_t kCtcnCount = 4;       // u8, 8
inline constexpr size_t kCtcnColourCount = 5; // u8, 1 to 9
inline constexpr size_t kCtcnForm = 6;        // u8; only form 4 has more
inline constexpr size_t kCtcnRateUnit = 7;    // u8, 1 per cent or 2 per mille
inline constexpr size_t kCtcnCodes = 8;       // eight u8 ink codes
inline constexpr size_t kCtcnRanges = 16;     // three {s16 max, s16 min}
inline constexpr size_t kCtcnPositions = 28;  // per code four s16
inline constexpr size_t kCtcnRates = 92;      // per code six s16
inline constexpr size_t kCtcnBytes = 188;

} // namespace hl::genB::omvolut

namespace hl::genB::omvocurve {

// Ink-ID curve: "omvo", a u16 count n, n u16 x positions, then rows of n u16 y values.
inline constexpr size_t kCount = 4;
inline constexpr size_t kPositions = 6;

} // namespace hl::genB::omvocurve

namespace hl::genB::omvosmb {

// The CM side of a version-4 dot-size resource reads its three dot weights here (s16, x 10).
inline constexpr size_t kV4CmWeights = 208;
inline constexpr size_t kV4CmWeightStride = 4;

} // namespace hl::genB::omvosmb
