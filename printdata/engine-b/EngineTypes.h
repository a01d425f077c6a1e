// Records shared by every generation-B imaging engine.
#pragma once

#include "common/EngineRecords.h"
#include "common/Status.h"
#include "common/WorkMem.h"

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

// The monochrome-photo tone parameters the generation-B job front end passes.
inline constexpr OmvoToneParams kOmvoDefaultTone = {0, 0, 220, 0, 0, 0, 0, 0, 0};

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
