// Output colours of a job (from the output type and the print mode's black-ink code) and the
// library's small text, decimal and little-endian readers, which read byte by byte so that
// resources read the same on any host.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hl::genE {

using LutColorCode = int32_t;

inline constexpr LutColorCode kColourBlackSlot = 0; // replaced by the black-ink code
inline constexpr LutColorCode kColourClear = 10;
inline constexpr LutColorCode kColourUnknown = 254;
inline constexpr LutColorCode kColourNone = 255;

inline constexpr int32_t kOutputTypes = 29;
inline constexpr int32_t kMaxOutputColours = 10;

// Count, then the colour codes in output order (empty places 0).
using OutputColorRow = int32_t[11];
extern const OutputColorRow (&OutputColorTable)[kOutputTypes];
// Output type, count, codes; ended by a row of type -1.
extern const int32_t SpecialOutputColorTable[][12];
// Output type, bit mode, dot levels per colour; ended by a row whose first two words are -1.
extern const int32_t Mode2color_sp[][12];

struct QzvColorInfo {
    int32_t count;
    LutColorCode codes[kMaxOutputColours]; // places past the count hold kColourNone
    int32_t black_place;                   // -1 when the row has no black slot
};
static_assert(sizeof(QzvColorInfo) == 12 * 4);

// The row of OutputColorTable, null outside 0..28.
const int32_t* QZVGetOutputTable(int32_t output_type);
// The count word of the special row of the type, or null.
const int32_t* QZVGetSpecialOutputTable(int32_t output_type);
// The Mode2color_sp row with both values, or null.
const int32_t* QZVGetSpecialColInfo(int32_t output_type, int32_t bit_mode);
// Copies as many level counts as the row's output type has colours.
void QZVGetSpecialColDotSizeNum(int32_t* out, const int32_t* row);
// kQzvBadArgument for a null set or a negative black-ink code, kQzvBadParameter for an output
// type outside 0..28; `special` 1 takes the special row of the type when there is one.
int32_t QZVOutputColorCreate(QzvColorInfo* info, int32_t output_type, int32_t black_ink_code,
                             int32_t special);
int32_t QZVOutputColorNum(const QzvColorInfo* info);
// kColourNone for a null set or a place outside 0..count-1.
LutColorCode QZVOutputColorCode(const QzvColorInfo* info, int32_t place);
// First place holding the code, -1 when none.
int32_t QZVOutputColorOrder(const QzvColorInfo* info, LutColorCode code);
const LutColorCode* QZVGetAllOutColorCode(const QzvColorInfo* info);
// For each output colour the index of the input channel that feeds it (-1 when none): the same
// code; else, for codes 12 and 13 of a set with a black slot, the last input of code 0; else the
// last input of code 254.
void QZVOutputColorIdexArray(int32_t* out, const QzvColorInfo* info, const LutColorCode* inputs,
                             int32_t input_count);

// Copies up to and including the terminating NUL.
void qzv_strcpy(char* destination, const char* source);
// 0 when equal, else 1.
int32_t qzv_strcmp(const char* a, const char* b);
int32_t qzv_strncmp(const char* a, const char* b, size_t n);
// A decimal number from at most n bytes: digits accumulate, a "-" before the first other byte
// makes the result negative, any other byte ends it. "12-3" reads -123.
int32_t qzv_a2i(const char* text, size_t n);
uint16_t qzv_read_le_16bit(const uint8_t* p);
int16_t qzv_read_le_signed_16bit(const uint8_t* p);
int32_t qzv_le_to_int32(const uint8_t* p);
uint32_t qzv_le_to_uint32(const uint8_t* p);

} // namespace hl::genE
