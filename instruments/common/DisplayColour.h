#pragma once

// Display colours of measured patches: L*a*b* values (D50) turned into the display's RGB for the
// measurement windows, through Little CMS from its built-in Lab D50 profile to the display
// profile (sRGB unless one is given) with the perceptual intent.
//
// On the way the colours take a fixed 16-bit encoding of L*a*b* (EncodeLab16), so that what is
// shown keeps the precision the windows have always shown.

#include "instruments/common/InstrumentError.h"

#include <array>
#include <cstdint>
#include <span>

namespace hl::instr {

// L* (taken as 100 above 100) x 65535 / 100, (a* + 128) x 65535 / 255.996 and
// (b* + 128) x 65535 / 255.996, each cut to an integer (and kept inside 0 .. 65535).
std::array<uint16_t, 3> EncodeLab16(float l, float a, float b);
// The L*a*b* an encoded record stands for.
std::array<double, 3> DecodeLab16(const std::array<uint16_t, 3>& encoded);

// colours: count x 3 floats, L*, a*, b* in, red, green, blue (0 to 1) out, in the same places.
// kInstrOk; the colours stay unchanged with kInstrParameter when they are missing or too few,
// and with kInstrInternal when the conversion cannot be set up.
InstrumentCode CreateColorMatchedImage(std::span<float> colours, int32_t count);
// The same with the display profile given as ICC bytes; an empty or unreadable profile is
// kInstrParameter.
InstrumentCode CreateColorMatchedImage(std::span<float> colours, int32_t count,
                                       std::span<const uint8_t> displayProfile);

} // namespace hl::instr
