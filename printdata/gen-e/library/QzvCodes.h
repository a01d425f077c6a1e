// Result codes of the generation-E halftone library: small positive codes for its own refusals,
// the two negative codes of the resource container. 0 is success. These are the engine codes the
// job road sees from the library (gen-e/engine/ImagingEngine.h): none lies in the road's memory,
// parameter or resource families (common/Status.h), so the road's HTCode2HTMWCode gives every
// positive code the job code -10 and passes the negative ones, which QzvJobCode states.
#pragma once

#include <cstdint>

namespace hl::genE {

inline constexpr int32_t kQzvOk = 0;
inline constexpr int32_t kQzvAllocFailed = 1;     // a block could not be taken or locked
inline constexpr int32_t kQzvReleaseFailed = 2;   // a block could not be unlocked or released
inline constexpr int32_t kQzvNoResource = 3;      // a numbered resource is missing or unreadable
inline constexpr int32_t kQzvNullHandlePlace = 4; // MrhtInit without a place for the handle
inline constexpr int32_t kQzvBadVersion = 5;      // MrhtInit with a version other than 1
inline constexpr int32_t kQzvBadParameter = 6;    // bad parameter, unknown output type, range
inline constexpr int32_t kQzvNoBandObject = 8;    // band call without handle, kind or object
inline constexpr int32_t kQzvBadBand = 11;        // band buffers, row count, width or phase
inline constexpr int32_t kQzvNoPageObject = 12;   // page end without handle, kind or object
inline constexpr int32_t kQzvBadPrintModeText = 13; // resource 0 malformed, key out of range
inline constexpr int32_t kQzvBadLut = 14;         // a colour or tone LUT is refused
inline constexpr int32_t kQzvBadSmb = 15;         // a dot-size resource is refused
inline constexpr int32_t kQzvBadIdConfig = 16;    // the id-correction configuration is refused
inline constexpr int32_t kQzvBadRateResource = 17; // a rate resource or id position is refused
inline constexpr int32_t kQzvNoPrintMode = 18;    // no row fits, or the row asks for too much
inline constexpr int32_t kQzvBadArgument = 19;    // null argument, unknown block, held resource
inline constexpr int32_t kQzvUnsupported = 20;    // unsupported mode, ink count or output type
inline constexpr int32_t kQzvBadDither = 21;      // a dither-matrix resource is refused
inline constexpr int32_t kQzvBadUbec = 22;        // a UBEC matrix resource is refused
inline constexpr int32_t kQzvBadOffsets = 23;     // a dither-offset resource is refused
inline constexpr int32_t kQzvBadSwitch = 24;      // a dither-switch resource is refused
inline constexpr int32_t kQzvChannelMismatch = 25; // LUT channels do not fit the ink count
inline constexpr int32_t kQzvBadContainer = -200;  // a packed resource does not decode
inline constexpr int32_t kQzvBadLutLayout = -300;  // a packed colour LUT of unknown layout

// Every code above.
inline constexpr int32_t kQzvCodes[] = {
    kQzvOk,           kQzvAllocFailed,     kQzvReleaseFailed,   kQzvNoResource,
    kQzvNullHandlePlace, kQzvBadVersion,   kQzvBadParameter,    kQzvNoBandObject,
    kQzvBadBand,      kQzvNoPageObject,    kQzvBadPrintModeText, kQzvBadLut,
    kQzvBadSmb,       kQzvBadIdConfig,     kQzvBadRateResource, kQzvNoPrintMode,
    kQzvBadArgument,  kQzvUnsupported,     kQzvBadDither,       kQzvBadUbec,
    kQzvBadOffsets,   kQzvBadSwitch,       kQzvChannelMismatch, kQzvBadContainer,
    kQzvBadLutLayout,
};

// The job code of a library code: 0 for success, the container's negative codes unchanged, -10
// (a general failure) for every other code.
constexpr int32_t QzvJobCode(int32_t code) {
    return code == kQzvOk ? 0 : code < 0 ? code : -10;
}

} // namespace hl::genE
