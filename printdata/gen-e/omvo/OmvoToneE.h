// Generation E's monochrome-photo tone LUT: the LUT resource (256 gray levels to 8 or 10 inks,
// with its ink duty and colour-tone control), the user's tone record applied in double
// precision (tone curve, colour tone, total-ink limit) and the duty factor.
#pragma once

#include "engine-b/EngineTypes.h"
#include "gen-e/library/QzvDotSize.h"
#include "gen-e/library/QzvMemory.h"
#include "gen-e/library/QzvRecords.h"

#include <cstddef>
#include <cstdint>

namespace hl::genE {

inline constexpr int32_t kOmvoLutColumns = 10;
inline constexpr int32_t kOmvoLutRows = 256;

// The user's tone record (core B's record of CMM_INFO word 15): colour-tone point (x, y) within
// radius 75, gamma in the LUT's target unit (at least 1), brightness, contrast, shadow and
// highlight tonality (-25..25), maximum density (-50..0) and the highlight point (0 or 1).
using ORNATE_MONO_VIEW_OUTPUT_PARAMS_STRUCT_tag = pd::OmvoToneParams;

struct OmvoLutInfo {
    int32_t columns;
    int32_t rows;
    int32_t ink_codes[kOmvoLutColumns];
    uint32_t lut[kOmvoLutRows * kOmvoLutColumns];  // row r, column c at r x columns + c
    uint32_t work[kOmvoLutRows * kOmvoLutColumns]; // scratch of the same shape
};

struct RANGE_STRUCT_tag {
    int32_t min, max;
};
struct TONE_INDEX_STRUCT_tag {
    int32_t p[4];
};
// r0 the range maximum's rate, r1 the minimum's, r2..r5 those of the positions p0..p3.
struct INCLEASE_AND_DECREASE_RATE_tag {
    int32_t r[6];
};

struct OMVO_ADJUST_INFO {
    const ORNATE_MONO_VIEW_OUTPUT_PARAMS_STRUCT_tag* tone;
    double ramp[256];
    int32_t ink_duty;
    int32_t full_scale;
    int32_t target_gamma;
    int32_t rate_unit; // 1: hundredths, 2: thousandths
    RANGE_STRUCT_tag ranges[3];                  // colour-tone axes 0, 1, 2
    TONE_INDEX_STRUCT_tag positions[3];          // of items 3, 4, 5
    INCLEASE_AND_DECREASE_RATE_tag rates[3];     // of items 3, 4, 5
    int32_t duty_factor;                         // 1/1024, -1 when absent
    SmbCorrectData smb_correct;
    OmvoLutInfo lut;
    SmbTotalInfo smb;
};

// Full-scale value of index 0..3 (4080, 4095, 255, 65280); kQzvBadLut above 3.
int32_t set_max_value_in_lut(int32_t* out, int32_t index);
// Reads the LUT resource's blocks in directory order: "omvo" (the LUT), "inkd" (the ink duty)
// and "ctcn" (the colour-tone control); other tags are skipped. kQzvBadLut for a field out of
// its range, a read past the resource's end, or no "inkd" block (whose ink duty the ink limit
// needs).
int32_t set_lut_ver5(OmvoLutInfo* lut, OMVO_ADJUST_INFO* adjust, const uint8_t* bytes,
                     size_t length, int32_t version);
// Fetches resource `number` and reads it (versions 5000 and 5100; others kQzvBadLut); the
// resource manager's codes pass through.
int32_t QZVOmvoLUTCreate(OmvoLutInfo* lut, OMVO_ADJUST_INFO* adjust, int32_t number,
                         ResManageInfo* resources);

// The six (position, rate) pairs of an axis sorted by position, equal positions in the order
// (p2, r4), (p0, r2), (p3, r5), (p1, r3), (min, r1), (max, r0).
void omvo_sort(int32_t* positions, int32_t* rates, const TONE_INDEX_STRUCT_tag& tone,
               const RANGE_STRUCT_tag& range, const INCLEASE_AND_DECREASE_RATE_tag& rate);
// The colour-tone values c0, c1, c2 of the point (x, y), each within -75..75.
void omvo_color_tone_axes(int32_t x, int32_t y, double* c);

// The tone curve of the record into adjust->ramp and through it the LUT, then the colour tone
// and the ink limit. kQzvBadParameter for a tone value out of range (the LUT untouched);
// kQzvBadLut for missing ink codes 1 to 5 or an unknown rate unit with a colour tone, or an ink
// limit that does not settle; kQzvBadArgument for a colour-tone value outside its axis or a
// negative factor.
int32_t QZVOmvoCmAdjustColor(OmvoLutInfo* lut, OMVO_ADJUST_INFO* adjust);
// Every value times factor / 1024, rounded, at most 65280; -1 and 1024 leave the LUT.
int32_t QZVOmvoCmAdjustDuty(OmvoLutInfo* lut, int32_t factor);

// The colour-management record of the monochrome-photo path from CMM_INFO and the LUT resource
// `lut_number`: the tone record, the duty factor (option 768) and the dot-size correction data
// (options 514 and 560), the LUT read, adjusted to the tone record and scaled by the duty
// factor. Null for a null error out; kQzvBadArgument for null arguments; kQzvBadParameter for a
// CMM_INFO word 0 or 11 other than 0 or no tone record; the LUT's and the managers' codes.
OMVO_ADJUST_INFO* QZVOmvoCmmTone(MemManageBlock* memory, ResManageInfo* resources,
                                 int32_t lut_number, const pd::CMM_INFO* cmm, int32_t* error);

// Ink-limit passes before the limit is given up as not settling.
inline constexpr int32_t kOmvoInkLimitPasses = 4096;

} // namespace hl::genE
