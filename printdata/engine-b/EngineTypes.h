// Records and status codes shared by every generation-B imaging engine.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hl::genB {

// Status values returned by every engine function of the imaging library.
inline constexpr int32_t kStatusOk = 0;
inline constexpr int32_t kStatusNothingDone = 1; // unknown handle kind, or nothing to do
inline constexpr int32_t kStatusBadResolution = 2;
inline constexpr int32_t kStatusCalibRefused = 256;
inline constexpr int32_t kStatusAllocFailed = 257;
inline constexpr int32_t kStatusLockFailed = 258;
inline constexpr int32_t kStatusUnlockFailed = 259;
inline constexpr int32_t kStatusFreeFailed = 260;
inline constexpr int32_t kStatusNoOwnHandle = 272;
inline constexpr int32_t kStatusBadArgument = 512; // first of the parameter family (512..767)
inline constexpr int32_t kStatusBadHtInfo = 513;
inline constexpr int32_t kStatusBadLutList = 514;
inline constexpr int32_t kStatusBadReserved = 515;
inline constexpr int32_t kStatusBadResource = 768; // first of the resource family (768..1023)
inline constexpr int32_t kStatusOptionRefused = 1024;
inline constexpr int32_t kStatusBadPackedData = -200;
inline constexpr int32_t kStatusBadColourTable = -300;

// Kind tag at bytes 4-7 of a tagged matrix resource: the colour engine's dither mask and the
// monochrome engine's dispersed matrix.
inline constexpr uint8_t kMatrixTag[4] = {0xCF, 0xF9, 0x2E, 0x47};

// One work-memory slot of an engine. A slot that describes a piece of another slot's block
// has an address and a size but no handle and is never unlocked or freed by itself.
struct WORK_STRUCT_tag {
    uint32_t size;
    void* address; // locked address; null while unlocked
    void* handle;  // memory-manager handle; null when the slot holds no block
};
using WORKS_STRUCT = WORK_STRUCT_tag;

inline constexpr int32_t kColourWorkSlots = 20;
inline constexpr int32_t kMonoWorkSlots = 19;

// Slots used by the colour halftone engine.
inline constexpr int32_t COLOR_WORK_COLOR_HT_STRUCT = 0;
inline constexpr int32_t COLOR_WORK_LUT = 1;
inline constexpr int32_t COLOR_WORK_ERROR_BUFFER = 2;
inline constexpr int32_t COLOR_WORK_DITHER_MASK = 3;
inline constexpr int32_t COLOR_INK_BUFFER = 4;
inline constexpr int32_t COLOR_WORK_ITF_DATA = 5;

// Halftone record of a job: twenty 32-bit words, copied whole by every engine.
struct HT_INFO {
    int32_t word[20];
};
static_assert(sizeof(HT_INFO) == 80);

// Word positions in HT_INFO.
inline constexpr int32_t kHtMethod = 0;
inline constexpr int32_t kHtSubMethod = 1;
inline constexpr int32_t kHtInputType = 2;
inline constexpr int32_t kHtOutputType = 3;
inline constexpr int32_t kHtHRes = 4;
inline constexpr int32_t kHtVRes = 5;
inline constexpr int32_t kHtBitsPerDot = 6;
inline constexpr int32_t kHtExpansion = 7;
inline constexpr int32_t kHtTwoLines = 8;
inline constexpr int32_t kHtMaxWidth = 9;
inline constexpr int32_t kHtFormat = 11;
inline constexpr int32_t kHtToolParam = 13;
inline constexpr int32_t kHtBorderInfo = 19;

// One entry of the colour-management option list: a tag and a pointer to its data.
struct CMM_OPTION_ENTRY {
    int32_t tag;
    void* data;
};

// The option list of CMM_INFO word 14: a count, then the entries.
struct CMM_OPTION_LIST {
    int32_t count;
    CMM_OPTION_ENTRY* entries;
};

// Colour-management record of a job: sixteen words; words 14 and 15 are pointers.
struct CMM_INFO {
    int32_t word[14];
    CMM_OPTION_LIST* options; // word 14
    int32_t* tone_params;     // word 15 (monochrome-photo path)
};
static_assert(offsetof(CMM_INFO, options) == 56);

// Word positions in CMM_INFO.
inline constexpr int32_t kCmmBrightness = 1;
inline constexpr int32_t kCmmContrast = 2;
inline constexpr int32_t kCmmSaturation = 3;
inline constexpr int32_t kCmmRedBalance = 4;
inline constexpr int32_t kCmmGreenBalance = 5;
inline constexpr int32_t kCmmBlueBalance = 6;
inline constexpr int32_t kCmmSubType = 7;
inline constexpr int32_t kCmmMediaType = 8;
inline constexpr int32_t kCmmColourSubMode = 9;
inline constexpr int32_t kCmmColourMode = 10;
inline constexpr int32_t kCmmNotColour = 11;

// Colour mode that selects the monochrome-photo colour conversion.
inline constexpr int32_t kCmmColourModeMonoPhoto = 7;

// Engine start record of the front end A interface, field order as passed.
struct MrhtInitParam {
    int32_t two_cm;
    const CMM_INFO* cmm_info1;
    int32_t option1;
    const CMM_INFO* cmm_info2;
    int32_t option2;
    const HT_INFO* ht_info;
    void* gmd_param1;
    void* gmd_param2;
    void* resource_access;
};

} // namespace hl::genB
