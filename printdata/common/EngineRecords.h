// The records a job front end fills for the imaging engine beneath it, and the words it fills
// them by: the halftone record (HT_INFO), the colour-management record (CMM_INFO) with its option
// list and monochrome-photo tone parameters, the engine start record (MrhtInitParam) and the
// colour conversion's result reference (CM_LUT_REF). Every generation and the job road fill and
// pass them as plain data; the engines read them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hl::pd {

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

// One entry of the colour-management option list: a tag, a pointer to its data and the number
// of bytes there (0 when the caller does not say; a generation whose colour engine reads option
// data only within its length then treats the entry as empty).
struct CMM_OPTION_ENTRY {
    int32_t tag;
    void* data;
    size_t length = 0;
};

// The option list of CMM_INFO word 14: a count, then the entries.
struct CMM_OPTION_LIST {
    int32_t count;
    CMM_OPTION_ENTRY* entries;
};

// The nine tone parameters of the monochrome-photo print mode, in this order (CMM_INFO word 15;
// their ranges and effect: engine-b/omvo/OmvoEngine.h).
struct OmvoToneParams {
    int32_t tone_x;
    int32_t tone_y;
    int32_t gamma; // x 100
    int32_t brightness;
    int32_t contrast;
    int32_t shadow_tonality;
    int32_t highlight_tonality;
    int32_t max_optical_density;
    int32_t highlight_point;
    friend bool operator==(const OmvoToneParams&, const OmvoToneParams&) = default;
};
static_assert(sizeof(OmvoToneParams) == 9 * sizeof(int32_t));
using ORNATE_MONO_VIEW_OUTPUT_PARAMS_STRUCT_tag = OmvoToneParams;

// Colour-management record of a job: sixteen words; words 14 and 15 are pointers.
struct CMM_INFO {
    int32_t word[14];
    CMM_OPTION_LIST* options;          // word 14
    const OmvoToneParams* tone_params; // word 15 (monochrome-photo path)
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

// What a colour conversion hands its halftone object: the conversion's kind (kCmKind...) and that
// engine's LUT (owned by the colour conversion).
struct CM_LUT_REF {
    int32_t kind;
    void* lut;
};

// Colour-conversion kinds.
inline constexpr int32_t kCmKindStandard = 0;
inline constexpr int32_t kCmKindMonoPhoto = 1;

} // namespace hl::pd
