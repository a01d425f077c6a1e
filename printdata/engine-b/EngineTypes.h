// Records shared by every generation-B imaging engine.
#pragma once

#include "common/Status.h"
#include "common/WorkMem.h"

#include <cstddef>
#include <cstdint>

namespace hl::genB {

// Generation B works on the mechanisms shared by every generation under their own names.
using namespace hl::pd;

// Kind tag at bytes 4-7 of a tagged matrix resource: the colour engine's dither mask and the
// monochrome engine's dispersed matrix.
inline constexpr uint8_t kMatrixTag[4] = {0xCF, 0xF9, 0x2E, 0x47};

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
// What the generation-B job front end passes.
inline constexpr OmvoToneParams kOmvoDefaultTone = {0, 0, 220, 0, 0, 0, 0, 0, 0};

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

// Whether a band's first output pixel `first_x` and its start position in the first output
// byte `start_bit` suit the horizontal repeat code `code` (0, 1, 3, 7, 15: each input pixel spans
// code + 1 output pixels), so that the band starts on a whole input pixel; `bits` per dot (a
// one-bit byte holds two 4-pixel spans). Every other code: false.
inline bool AlignedForHorizontalRepeat(int32_t code, uint32_t first_x, int32_t start_bit,
                                       int32_t bits) {
    switch (code) {
    case 0:
        return true;
    case 1:
        return first_x % 2 == 0 && start_bit % 2 == 0;
    case 3:
        return first_x % 4 == 0 && (start_bit == 0 || (bits == 1 && start_bit == 4));
    case 7:
        return first_x % 8 == 0 && start_bit == 0;
    case 15:
        return first_x % 16 == 0 && start_bit == 0;
    default:
        return false;
    }
}

} // namespace hl::genB
