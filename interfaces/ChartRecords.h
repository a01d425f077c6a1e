#pragma once

// Chart drawing records: how an instrument plug-in describes a calibration chart and how the
// application adds its own records to it.
//
// An instrument plug-in fills the drawing header SDataHeader (whose address the application put
// into mrdplg_info::m_pTiffDataHeader) with the path of a template TIFF and one block of drawing
// records: patch grids (SRectInfo), text lines (STextInfo), colour replacement tables
// (SRepInfoTable) and placed images (SImageInfo). The block is a byte contract between separately
// built modules: records lie back to back, packed, little-endian, IEEE doubles. The structures
// below are the decoded in-memory forms; Encode*/Parse* convert field by field at the offsets
// given in k*Offset constants. Parsers never read past the bytes they are given.
//
// Block writers (the instrument plug-ins and the application) build a block from pieces:
//   allocate a zeroed SObjectAddr array; per record malloc a fixed part and a variable part
//   padded to even length (GetSizeByPackingSize(n, 2)); set each record's m_ulNext to the running
//   total after it (0 in the last); set m_ulDataSize to the total; CreateTiffParam;
//   FreeObjectAddress. The block belongs to whoever made it and is released with free().
//
// Consumers need the include root app/core (link hl::foundation) for ByteOrder.h.

#include "foundation/ByteOrder.h"
#include "interfaces/MRDResults.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hl {

// --- Units and record kinds -------------------------------------------------------------------

inline constexpr uint16_t kUnitPixel = 0;
inline constexpr uint16_t kUnitMillimetre = 1;
inline constexpr uint16_t kUnitInch = 2;

inline constexpr uint16_t kRecordRect = 0;     // SRectInfo
inline constexpr uint16_t kRecordText = 1;     // STextInfo
inline constexpr uint16_t kRecordRepTable = 2; // SRepInfoTable
inline constexpr uint16_t kRecordImage = 3;    // SImageInfo

// The most colour channels a text or replacement record carries.
inline constexpr std::size_t kMaxRecordColors = 16;

// A position or an extent with its unit. -1 in a value asks for it to be derived.
struct SMTFPoint {
    uint16_t m_usUnit = kUnitPixel;
    double m_dX = 0.0;
    double m_dY = 0.0;
};

struct SMTFSize {
    uint16_t m_usUnit = kUnitPixel;
    double m_dWidth = 0.0;
    double m_dHeight = 0.0;
};

// --- The drawing header (in memory, passed to the plug-in by address) ---------------------------

#pragma pack(push, 1)
struct SDataHeader {
    char m_szInTiffPath[1024];  // template TIFF, written by the plug-in
    char m_szOutTiffPath[1024]; // chart image to write, set by the application
    uint16_t m_usMagnifyX;      // at least 1
    uint16_t m_usMagnifyY;      // at least 1
    uint16_t m_usExtend;        // 1: enlarge the canvas to each record's footprint
    uint32_t m_ulDataSize;      // bytes of the record block
    uint8_t* m_pucData;         // the record block (malloc'd), or null
};
#pragma pack(pop)

static_assert(offsetof(SDataHeader, m_szOutTiffPath) == 1024);
static_assert(offsetof(SDataHeader, m_usMagnifyX) == 2048);
static_assert(offsetof(SDataHeader, m_usMagnifyY) == 2050);
static_assert(offsetof(SDataHeader, m_usExtend) == 2052);
static_assert(offsetof(SDataHeader, m_ulDataSize) == 2054);
static_assert(offsetof(SDataHeader, m_pucData) == 2058);

// --- Records (decoded forms) -------------------------------------------------------------------

inline constexpr std::size_t kPointSize = 18; // SMTFPoint and SMTFSize in the block
inline constexpr std::size_t kRecordHeadSize = 6;
inline constexpr std::size_t kRectInfoSize = 74;
inline constexpr std::size_t kTextInfoSize = 374;
inline constexpr std::size_t kImageInfoSize = 28;
inline constexpr std::size_t kRepInfoTableSize = 10;
inline constexpr std::size_t kRepInfoSize = 170;

struct SRecordHead {
    uint16_t m_usType = 0;
    uint32_t m_ulNext = 0; // offset of the next record from the block start; 0 in the last
};

// A grid of equal patches. The colour values (one int32 per channel per patch) follow the
// fixed part, in the order the instrument reads the patches.
struct SRectInfo {
    uint16_t m_usType = kRecordRect;
    uint32_t m_ulNext = 0;
    uint16_t m_usLineLength = 0;
    uint32_t m_ulPatchCount = 0;
    uint16_t m_usFirstRow = 0;
    uint16_t m_usFirstColumn = 0;
    SMTFPoint m_stStart;
    uint16_t m_usPatchUnit = kUnitPixel;
    double m_dPatchWidth = 0.0;
    double m_dPatchHeight = 0.0;
    uint16_t m_usGapRight = 0;
    uint16_t m_usGapBottom = 0;
    uint16_t m_usFillType = 1;
    uint32_t m_ulFrameSize = 0;
    uint16_t m_usOrderX = 0;
    uint16_t m_usOrderY = 0;
    uint16_t m_usStartDirection = 1;
    uint16_t m_usColorNum = 0;
    uint32_t m_ulColorSize = 0;  // bytes of colour values
    std::vector<int32_t> colors; // variable part: m_ulColorSize / 4 values
};

// One line of text, set in the system font.
struct STextInfo {
    uint16_t m_usType = kRecordText;
    uint32_t m_ulNext = 0;
    char m_szFontName[256] = {};
    uint16_t m_usFontSize = 0; // points
    uint16_t m_usArrangeX = 0; // 1: x is the right edge (flush right)
    uint16_t m_usRotation = 0; // 0 upright, 1 270 degrees, 2 180 degrees, 3 90 degrees
    SMTFPoint m_stPoint;
    SMTFSize m_stSize;
    uint16_t m_usColorNum = 0;
    int32_t m_lColor[kMaxRecordColors] = {};
    uint32_t m_ulStringSize = 0; // bytes of text that follow; a zero pad byte may be counted
    std::string text;            // variable part, m_ulStringSize bytes
};

// A TIFF image placed on the chart.
struct SImageInfo {
    uint16_t m_usType = kRecordImage;
    uint32_t m_ulNext = 0;
    SMTFPoint m_stPoint;
    uint32_t m_ulPathSize = 0; // 0: no image, the record is skipped
    std::string path;          // variable part, m_ulPathSize bytes
};

// One colour replacement, chosen by print resolution.
struct SRepInfo {
    uint16_t m_usResolutionX = 0;
    uint16_t m_usResolutionY = 0;
    SMTFPoint m_stPoint;
    SMTFSize m_stSize;
    uint16_t m_usColorNum = 0;
    int32_t m_lFromColor[kMaxRecordColors] = {};
    int32_t m_lToColor[kMaxRecordColors] = {};
};

struct SRepInfoTable {
    uint16_t m_usType = kRecordRepTable;
    uint32_t m_ulNext = 0;
    uint16_t m_usIndex = 0; // entry to apply
    uint16_t m_usCount = 0;
    std::vector<SRepInfo> entries; // m_usCount entries of 170 bytes
};

// One piece of a block under construction: the fixed part and the variable part of a record,
// each allocated with malloc by the writer.
struct SObjectAddr {
    void* m_pvHead;
    uint32_t m_ulHeadSize;
    void* m_pvBody;
    uint32_t m_ulBodySize;
};

// --- Field offsets in the block --------------------------------------------------------------

namespace chartrec {

inline constexpr std::size_t kTypeOffset = 0;
inline constexpr std::size_t kNextOffset = 2;

namespace rect {
inline constexpr std::size_t kLineLength = 6, kPatchCount = 8, kFirstRow = 12, kFirstColumn = 14,
                             kStart = 16, kPatchUnit = 34, kPatchWidth = 36, kPatchHeight = 44,
                             kGapRight = 52, kGapBottom = 54, kFillType = 56, kFrameSize = 58,
                             kOrderX = 62, kOrderY = 64, kStartDirection = 66, kColorNum = 68,
                             kColorSize = 70;
}
namespace text {
inline constexpr std::size_t kFontName = 6, kFontSize = 262, kArrangeX = 264, kRotation = 266,
                             kPoint = 268, kSize = 286, kColorNum = 304, kColor = 306,
                             kStringSize = 370;
}
namespace image {
inline constexpr std::size_t kPoint = 6, kPathSize = 24;
}
namespace reptable {
inline constexpr std::size_t kIndex = 6, kCount = 8, kEntries = 10;
}
namespace repinfo {
inline constexpr std::size_t kResolutionX = 0, kResolutionY = 2, kPoint = 4, kSize = 22,
                             kColorNum = 40, kFromColor = 42, kToColor = 106;
}

// A point or size in the block (kPointSize bytes): u16 unit, then two f64.
namespace point {
inline constexpr std::size_t kUnit = 0, kFirst = 2, kSecond = 10;
}

inline void StorePoint(uint8_t* p, uint16_t unit, double a, double b) {
    StoreLE16(p + point::kUnit, unit);
    StoreLEF64(p + point::kFirst, a);
    StoreLEF64(p + point::kSecond, b);
}

inline void LoadPoint(const uint8_t* p, uint16_t& unit, double& a, double& b) {
    unit = LoadLE16(p + point::kUnit);
    a = LoadLEF64(p + point::kFirst);
    b = LoadLEF64(p + point::kSecond);
}

inline void StoreColors(uint8_t* p, const int32_t* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        StoreLEI32(p + 4 * i, values[i]);
    }
}

inline void LoadColors(const uint8_t* p, int32_t* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = LoadLEI32(p + 4 * i);
    }
}

inline void EncodeRepInfo(uint8_t* p, const SRepInfo& e) {
    StoreLE16(p + repinfo::kResolutionX, e.m_usResolutionX);
    StoreLE16(p + repinfo::kResolutionY, e.m_usResolutionY);
    StorePoint(p + repinfo::kPoint, e.m_stPoint.m_usUnit, e.m_stPoint.m_dX, e.m_stPoint.m_dY);
    StorePoint(p + repinfo::kSize, e.m_stSize.m_usUnit, e.m_stSize.m_dWidth, e.m_stSize.m_dHeight);
    StoreLE16(p + repinfo::kColorNum, e.m_usColorNum);
    StoreColors(p + repinfo::kFromColor, e.m_lFromColor, kMaxRecordColors);
    StoreColors(p + repinfo::kToColor, e.m_lToColor, kMaxRecordColors);
}

inline void DecodeRepInfo(const uint8_t* p, SRepInfo& e) {
    e.m_usResolutionX = LoadLE16(p + repinfo::kResolutionX);
    e.m_usResolutionY = LoadLE16(p + repinfo::kResolutionY);
    LoadPoint(p + repinfo::kPoint, e.m_stPoint.m_usUnit, e.m_stPoint.m_dX, e.m_stPoint.m_dY);
    LoadPoint(p + repinfo::kSize, e.m_stSize.m_usUnit, e.m_stSize.m_dWidth, e.m_stSize.m_dHeight);
    e.m_usColorNum = LoadLE16(p + repinfo::kColorNum);
    LoadColors(p + repinfo::kFromColor, e.m_lFromColor, kMaxRecordColors);
    LoadColors(p + repinfo::kToColor, e.m_lToColor, kMaxRecordColors);
}

// Whether [offset, offset + length) lies inside a block of `size` bytes.
inline bool Fits(std::size_t size, std::size_t offset, std::size_t length) {
    return offset <= size && length <= size - offset;
}

} // namespace chartrec

// --- Encoding: the fixed parts, as a writer allocates them -------------------------------------

inline std::vector<uint8_t> EncodeRectHead(const SRectInfo& r) {
    using namespace chartrec;
    std::vector<uint8_t> b(kRectInfoSize, 0);
    uint8_t* p = b.data();
    StoreLE16(p + kTypeOffset, kRecordRect);
    StoreLE32(p + kNextOffset, r.m_ulNext);
    StoreLE16(p + rect::kLineLength, r.m_usLineLength);
    StoreLE32(p + rect::kPatchCount, r.m_ulPatchCount);
    StoreLE16(p + rect::kFirstRow, r.m_usFirstRow);
    StoreLE16(p + rect::kFirstColumn, r.m_usFirstColumn);
    StorePoint(p + rect::kStart, r.m_stStart.m_usUnit, r.m_stStart.m_dX, r.m_stStart.m_dY);
    StorePoint(p + rect::kPatchUnit, r.m_usPatchUnit, r.m_dPatchWidth, r.m_dPatchHeight);
    StoreLE16(p + rect::kGapRight, r.m_usGapRight);
    StoreLE16(p + rect::kGapBottom, r.m_usGapBottom);
    StoreLE16(p + rect::kFillType, r.m_usFillType);
    StoreLE32(p + rect::kFrameSize, r.m_ulFrameSize);
    StoreLE16(p + rect::kOrderX, r.m_usOrderX);
    StoreLE16(p + rect::kOrderY, r.m_usOrderY);
    StoreLE16(p + rect::kStartDirection, r.m_usStartDirection);
    StoreLE16(p + rect::kColorNum, r.m_usColorNum);
    StoreLE32(p + rect::kColorSize, r.m_ulColorSize);
    return b;
}

// The colour values of a patch grid, little-endian (always of even length).
inline std::vector<uint8_t> EncodeColorValues(std::span<const int32_t> values) {
    std::vector<uint8_t> b(values.size() * 4, 0);
    chartrec::StoreColors(b.data(), values.data(), values.size());
    return b;
}

inline std::vector<uint8_t> EncodeTextHead(const STextInfo& t) {
    using namespace chartrec;
    std::vector<uint8_t> b(kTextInfoSize, 0);
    uint8_t* p = b.data();
    StoreLE16(p + kTypeOffset, kRecordText);
    StoreLE32(p + kNextOffset, t.m_ulNext);
    std::memcpy(p + text::kFontName, t.m_szFontName, sizeof t.m_szFontName);
    StoreLE16(p + text::kFontSize, t.m_usFontSize);
    StoreLE16(p + text::kArrangeX, t.m_usArrangeX);
    StoreLE16(p + text::kRotation, t.m_usRotation);
    StorePoint(p + text::kPoint, t.m_stPoint.m_usUnit, t.m_stPoint.m_dX, t.m_stPoint.m_dY);
    StorePoint(p + text::kSize, t.m_stSize.m_usUnit, t.m_stSize.m_dWidth, t.m_stSize.m_dHeight);
    StoreLE16(p + text::kColorNum, t.m_usColorNum);
    StoreColors(p + text::kColor, t.m_lColor, kMaxRecordColors);
    StoreLE32(p + text::kStringSize, t.m_ulStringSize);
    return b;
}

inline std::vector<uint8_t> EncodeImageHead(const SImageInfo& r) {
    using namespace chartrec;
    std::vector<uint8_t> b(kImageInfoSize, 0);
    uint8_t* p = b.data();
    StoreLE16(p + kTypeOffset, kRecordImage);
    StoreLE32(p + kNextOffset, r.m_ulNext);
    StorePoint(p + image::kPoint, r.m_stPoint.m_usUnit, r.m_stPoint.m_dX, r.m_stPoint.m_dY);
    StoreLE32(p + image::kPathSize, r.m_ulPathSize);
    return b;
}

// A replacement table is all fixed part: the 10-byte head and its entries.
inline std::vector<uint8_t> EncodeRepTable(const SRepInfoTable& t) {
    using namespace chartrec;
    std::vector<uint8_t> b(kRepInfoTableSize + kRepInfoSize * t.entries.size(), 0);
    uint8_t* p = b.data();
    StoreLE16(p + kTypeOffset, kRecordRepTable);
    StoreLE32(p + kNextOffset, t.m_ulNext);
    StoreLE16(p + reptable::kIndex, t.m_usIndex);
    StoreLE16(p + reptable::kCount, t.m_usCount);
    for (std::size_t i = 0; i < t.entries.size(); ++i) {
        EncodeRepInfo(p + reptable::kEntries + i * kRepInfoSize, t.entries[i]);
    }
    return b;
}

// --- Parsing: each checks that the fixed part and the variable part it announces lie inside the
// block; false when they do not (nothing is read past the block) -------------------------------

inline std::optional<SRecordHead> ParseRecordHead(std::span<const uint8_t> block,
                                                  std::size_t offset) {
    if (!chartrec::Fits(block.size(), offset, kRecordHeadSize)) {
        return std::nullopt;
    }
    const uint8_t* p = block.data() + offset;
    return SRecordHead{LoadLE16(p + chartrec::kTypeOffset), LoadLE32(p + chartrec::kNextOffset)};
}

// Parse<Record> decodes the record at `offset`; recordSize (when given) receives its size in the
// block, fixed part plus announced variable part. False when the record does not fit.
inline bool ParseRectInfo(std::span<const uint8_t> block, std::size_t offset, SRectInfo& r,
                          std::size_t* recordSize = nullptr) {
    using namespace chartrec;
    if (!Fits(block.size(), offset, kRectInfoSize)) {
        return false;
    }
    const uint8_t* p = block.data() + offset;
    r.m_usType = LoadLE16(p + kTypeOffset);
    r.m_ulNext = LoadLE32(p + kNextOffset);
    r.m_usLineLength = LoadLE16(p + rect::kLineLength);
    r.m_ulPatchCount = LoadLE32(p + rect::kPatchCount);
    r.m_usFirstRow = LoadLE16(p + rect::kFirstRow);
    r.m_usFirstColumn = LoadLE16(p + rect::kFirstColumn);
    LoadPoint(p + rect::kStart, r.m_stStart.m_usUnit, r.m_stStart.m_dX, r.m_stStart.m_dY);
    LoadPoint(p + rect::kPatchUnit, r.m_usPatchUnit, r.m_dPatchWidth, r.m_dPatchHeight);
    r.m_usGapRight = LoadLE16(p + rect::kGapRight);
    r.m_usGapBottom = LoadLE16(p + rect::kGapBottom);
    r.m_usFillType = LoadLE16(p + rect::kFillType);
    r.m_ulFrameSize = LoadLE32(p + rect::kFrameSize);
    r.m_usOrderX = LoadLE16(p + rect::kOrderX);
    r.m_usOrderY = LoadLE16(p + rect::kOrderY);
    r.m_usStartDirection = LoadLE16(p + rect::kStartDirection);
    r.m_usColorNum = LoadLE16(p + rect::kColorNum);
    r.m_ulColorSize = LoadLE32(p + rect::kColorSize);
    if (!Fits(block.size(), offset + kRectInfoSize, r.m_ulColorSize)) {
        return false;
    }
    r.colors.assign(r.m_ulColorSize / 4, 0);
    LoadColors(p + kRectInfoSize, r.colors.data(), r.colors.size());
    if (recordSize != nullptr) {
        *recordSize = kRectInfoSize + r.m_ulColorSize;
    }
    return true;
}

inline bool ParseTextInfo(std::span<const uint8_t> block, std::size_t offset, STextInfo& t,
                          std::size_t* recordSize = nullptr) {
    using namespace chartrec;
    if (!Fits(block.size(), offset, kTextInfoSize)) {
        return false;
    }
    const uint8_t* p = block.data() + offset;
    t.m_usType = LoadLE16(p + kTypeOffset);
    t.m_ulNext = LoadLE32(p + kNextOffset);
    std::memcpy(t.m_szFontName, p + text::kFontName, sizeof t.m_szFontName);
    t.m_usFontSize = LoadLE16(p + text::kFontSize);
    t.m_usArrangeX = LoadLE16(p + text::kArrangeX);
    t.m_usRotation = LoadLE16(p + text::kRotation);
    LoadPoint(p + text::kPoint, t.m_stPoint.m_usUnit, t.m_stPoint.m_dX, t.m_stPoint.m_dY);
    LoadPoint(p + text::kSize, t.m_stSize.m_usUnit, t.m_stSize.m_dWidth, t.m_stSize.m_dHeight);
    t.m_usColorNum = LoadLE16(p + text::kColorNum);
    LoadColors(p + text::kColor, t.m_lColor, kMaxRecordColors);
    t.m_ulStringSize = LoadLE32(p + text::kStringSize);
    if (!Fits(block.size(), offset + kTextInfoSize, t.m_ulStringSize)) {
        return false;
    }
    t.text.assign(reinterpret_cast<const char*>(p + kTextInfoSize), t.m_ulStringSize);
    if (recordSize != nullptr) {
        *recordSize = kTextInfoSize + t.m_ulStringSize;
    }
    return true;
}

inline bool ParseImageInfo(std::span<const uint8_t> block, std::size_t offset, SImageInfo& r,
                           std::size_t* recordSize = nullptr) {
    using namespace chartrec;
    if (!Fits(block.size(), offset, kImageInfoSize)) {
        return false;
    }
    const uint8_t* p = block.data() + offset;
    r.m_usType = LoadLE16(p + kTypeOffset);
    r.m_ulNext = LoadLE32(p + kNextOffset);
    LoadPoint(p + image::kPoint, r.m_stPoint.m_usUnit, r.m_stPoint.m_dX, r.m_stPoint.m_dY);
    r.m_ulPathSize = LoadLE32(p + image::kPathSize);
    if (!Fits(block.size(), offset + kImageInfoSize, r.m_ulPathSize)) {
        return false;
    }
    r.path.assign(reinterpret_cast<const char*>(p + kImageInfoSize), r.m_ulPathSize);
    if (recordSize != nullptr) {
        *recordSize = kImageInfoSize + r.m_ulPathSize;
    }
    return true;
}

inline bool ParseRepTable(std::span<const uint8_t> block, std::size_t offset, SRepInfoTable& t,
                          std::size_t* recordSize = nullptr) {
    using namespace chartrec;
    if (!Fits(block.size(), offset, kRepInfoTableSize)) {
        return false;
    }
    const uint8_t* p = block.data() + offset;
    t.m_usType = LoadLE16(p + kTypeOffset);
    t.m_ulNext = LoadLE32(p + kNextOffset);
    t.m_usIndex = LoadLE16(p + reptable::kIndex);
    t.m_usCount = LoadLE16(p + reptable::kCount);
    const std::size_t entriesSize = std::size_t{t.m_usCount} * kRepInfoSize;
    if (!Fits(block.size(), offset + kRepInfoTableSize, entriesSize)) {
        return false;
    }
    t.entries.assign(t.m_usCount, SRepInfo{});
    for (std::size_t i = 0; i < t.m_usCount; ++i) {
        DecodeRepInfo(p + kRepInfoTableSize + i * kRepInfoSize, t.entries[i]);
    }
    if (recordSize != nullptr) {
        *recordSize = kRepInfoTableSize + entriesSize;
    }
    return true;
}

// Sets the m_ulNext field of the record at `offset`; false when its head is not in the block.
inline bool SetRecordNext(std::span<uint8_t> block, std::size_t offset, uint32_t next) {
    if (!chartrec::Fits(block.size(), offset, kRecordHeadSize)) {
        return false;
    }
    StoreLE32(block.data() + offset + chartrec::kNextOffset, next);
    return true;
}

} // namespace hl

// --- Building a block from pieces (shared by every block writer) --------------------------------

// 0 when either argument is 0; otherwise the length raised to the next multiple of the packing
// size (unchanged when it already is one).
inline uint32_t GetSizeByPackingSize(uint32_t length, uint32_t packingSize) {
    if (length == 0 || packingSize == 0) {
        return 0;
    }
    const uint32_t rest = length % packingSize;
    return rest == 0 ? length : length + (packingSize - rest);
}

// Allocates a zeroed block of exactly header->m_ulDataSize bytes and copies, piece by piece, its
// fixed part and then its variable part (each when not null) to consecutive positions; stores the
// block in header->m_pucData. The m_ulNext offsets are the writer's. Answers kMRDOk; kMRDParameter
// for a missing header or pieces array, a negative count, a size of 0, or pieces that together
// exceed the size (nothing is written past the block); kMRDNoMemory when the block cannot be
// allocated. On failure the
// header is left unchanged.
inline int CreateTiffParam(hl::SDataHeader* header, const hl::SObjectAddr* pieces, int count) {
    if (header == nullptr || pieces == nullptr || count < 0) {
        return hl::kMRDParameter;
    }
    const uint32_t size = header->m_ulDataSize;
    if (size == 0) {
        return hl::kMRDParameter;
    }
    uint64_t total = 0;
    for (int i = 0; i < count; ++i) {
        if (pieces[i].m_pvHead != nullptr) {
            total += pieces[i].m_ulHeadSize;
        }
        if (pieces[i].m_pvBody != nullptr) {
            total += pieces[i].m_ulBodySize;
        }
    }
    if (total > size) {
        return hl::kMRDParameter;
    }
    auto* block = static_cast<uint8_t*>(std::calloc(size, 1));
    if (block == nullptr) {
        return hl::kMRDNoMemory;
    }
    std::size_t at = 0;
    for (int i = 0; i < count; ++i) {
        if (pieces[i].m_pvHead != nullptr) {
            std::memcpy(block + at, pieces[i].m_pvHead, pieces[i].m_ulHeadSize);
            at += pieces[i].m_ulHeadSize;
        }
        if (pieces[i].m_pvBody != nullptr) {
            std::memcpy(block + at, pieces[i].m_pvBody, pieces[i].m_ulBodySize);
            at += pieces[i].m_ulBodySize;
        }
    }
    header->m_pucData = block;
    return hl::kMRDOk;
}

// Releases every non-null fixed and variable part of the first count pieces (all malloc'd), then
// the pieces array itself (malloc'd). Nothing for a null array.
inline void FreeObjectAddress(hl::SObjectAddr* pieces, int count) {
    if (pieces == nullptr) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        std::free(pieces[i].m_pvHead);
        std::free(pieces[i].m_pvBody);
    }
    std::free(pieces);
}
