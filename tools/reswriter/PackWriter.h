// Writer of packed resources, the inverse of the engine's resource decoder: LZ77 over a
// 16 KiB window, symbols coded with the same adaptive canonical prefix codes.
#pragma once

#include "common/Decompress.h"

#include <cstdint>
#include <span>
#include <vector>

namespace hl::res {

// Last signature byte: plain resource, or colour LUT resource whose table is stored plane by
// plane.
enum class PackLayout : uint8_t {
    Plain = hl::pd::kPackedPlain,
    ColourTablePlanes = hl::pd::kPackedPlanes
};

// One coded symbol with its extra bits: 0..255 literal, 256 end, 257..391 match (distance
// class (s-257)/9, length class (s-257)%9). The extra-bit fields are written with the width
// their class asks for (class c >= 2 takes c-1 bits) and ignored otherwise.
struct PackSymbol {
    int32_t symbol;
    uint32_t distance_bits = 0;
    uint32_t length_bits = 0;
};

// Packs `data`. For ColourTablePlanes, `data` is a colour LUT resource with its table in
// grid-point order; the packed image stores the table plane by plane. Returns an empty vector
// when that table cannot be located (or `data` is empty).
std::vector<uint8_t> PackResource(std::span<const uint8_t> data,
                                  PackLayout layout = PackLayout::Plain);

// Codes a given symbol sequence into a complete packed resource (header included) whose
// expanded-length field is `expanded_length`. Lets callers build exact streams, valid or not.
std::vector<uint8_t> EncodeSymbols(std::span<const PackSymbol> symbols, uint32_t expanded_length,
                                   PackLayout layout = PackLayout::Plain);

// Greedy LZ77 parse of `data` into symbols (no end symbol).
std::vector<PackSymbol> ParseSymbols(std::span<const uint8_t> data);

} // namespace hl::res
