// The halftone tool's output types 0 to 10: the planes of each and their colour names in plane
// order. Every output class reads its plane count here (the microweave output included), so the
// table exists once.
#pragma once

#include <array>
#include <cstdint>

namespace hl::mw {

struct HtOutputTypeEntry {
    int32_t planes;
    std::array<const char*, 8> names;
};
inline constexpr int32_t kOutputTypeCount = 11;
extern const std::array<HtOutputTypeEntry, kOutputTypeCount> HtOutputTypes;

// Planes of a tool output type (0 to 10), or 0 for an unknown type.
int32_t HtOutputPlanes(int32_t output_type);

} // namespace hl::mw
