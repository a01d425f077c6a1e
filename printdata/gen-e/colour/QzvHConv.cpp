// The horizontal conversion record: read and step patterns of each conversion code.
#include "gen-e/colour/QzvColorChange.h"
#include "gen-e/library/QzvCodes.h"

namespace hl::genE {

namespace {

// Maps a conversion code to the two nibble patterns that the expand kernels use up from the low
// end, one nibble per cell of two output positions, and to a width unit.
constexpr H_CONV_STRUCT_TAG kConversions[] = {
    {kHConvCopy, 0x22222222u, 0x22222222u, 8},
    {kHConvTwice, 0x11111111u, 0x11111111u, 8},
    {kHConvThrice, 0x121121u, 0x110110u, 6},
    {kHConvFour, 0x11111111u, 0x10101010u, 8},
    {kHConvEight, 0x11111111u, 0x10001000u, 8},
    {kHConvSixteen, 0x11111111u, 0x10000000u, 8},
    {kHConvFourThirds, 0x12121212u, 0x12121212u, 8},
    {kHConvEightThirds, 0x11211121u, 0x11101110u, 8},
    {kHConvHalve, 0x44444444u, 0x44444444u, 8},
};

} // namespace

int32_t QZVSetHConvInfo(H_CONV_STRUCT_TAG* conv, int32_t code) {
    if (conv == nullptr) {
        return kQzvBadArgument;
    }
    // The code is stored before the search, so after kQzvUnsupported conv holds the new code
    // beside its former patterns.
    conv->code = code;
    for (const H_CONV_STRUCT_TAG& c : kConversions) {
        if (c.code == code) {
            *conv = c;
            return kQzvOk;
        }
    }
    return kQzvUnsupported;
}

int32_t qzv_hconv_width_unit(int32_t code) {
    switch (code) {
    // Three pixels A, B, C become A B C C: the nibbles 2 and 1 read A with B, then C twice.
    case kHConvFourThirds:
        return 4;
    case kHConvEightThirds:
        return 8;
    case kHConvCopy:
    case kHConvTwice:
    case kHConvThrice:
    case kHConvFour:
    case kHConvEight:
    case kHConvSixteen:
        // Rests on the numeric values of the codes, so renumbering them changes the unit.
        return code + 1;
    default:
        return 1;
    }
}

} // namespace hl::genE
