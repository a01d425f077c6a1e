// Status codes returned by every imaging engine function, shared by all generations.
#pragma once

#include <cstdint>

namespace hl::pd {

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
// The dot-size resource (both its readers: the halftone set-up and the monochrome engine).
inline constexpr int32_t kStatusSmbForm = 992; // form or version of the resource not handled
inline constexpr int32_t kStatusSmbLevels = 993;      // a level table of another row count
inline constexpr int32_t kStatusSmbSecondTable = 994; // a second table not of 2-byte cells
inline constexpr int32_t kStatusOptionRefused = 1024;
// The ordered step of a band halftoned in two steps (engine-b/halftone/BandPlanes.h) answers this
// when the band changes what the planes of earlier bands still read (the band geometry, a blended
// dot-size table, the error rows' full clear): it has changed nothing, and is to be called again,
// with `idle`, once no plane of an earlier band runs.
inline constexpr int32_t kStatusWaitForPlanes = 2049;
inline constexpr int32_t kStatusBadPackedData = -200;
inline constexpr int32_t kStatusBadColourTable = -300;

} // namespace hl::pd
