// The line store's primitives (internal to the microweave engine): one line of a colour moved
// into its raster by the lead bytes and the bit shift.
#pragma once

#include "common/PdError.h"

#include <cstdint>

namespace hl::mw::detail {

// Raster store: n source bytes into the raster `dst` (`size` bytes) after `lead` zero bytes,
// shifted right by `shift` bits (the dots one big-endian bit stream), the rest of the raster 0.
// kPdOk, or kPdMwStore when a data byte would lie beyond the raster.
pd::PdCode StoreForward(uint8_t* dst, int32_t size, const uint8_t* src, int32_t n, int64_t lead,
                        int64_t shift);

// The bytes [from, to) of a raster that may be non-zero; the others are 0.
struct RasterDirt {
    int32_t from = 0;
    int32_t to = 0;
};

// StoreForward into a raster whose non-zero bytes lie in `dirt` (updated), which clears only what
// it must, with the stored raster's blank counts: zero bytes before its first and after its last
// non-zero byte. A line without dots leaves the raster as it was and gives both counts `size`.
// kPdOk, or kPdMwStore when a dot would lie beyond the raster.
pd::PdCode StoreForwardCounted(uint8_t* dst, int32_t size, const uint8_t* src, int32_t n,
                               int64_t lead, int64_t shift, RasterDirt& dirt, int32_t& left,
                               int32_t& right);

} // namespace hl::mw::detail
