/*
 * Keeps the table of output types and answers a type's plane count from it by a bounds-checked
 * lookup.
 */
#include "microweave/HtOutputType.h"

#include <cstddef>

namespace hl::mw {

// The row's position is the output type, so rows must keep their order; name slots left out are
// null.
const std::array<HtOutputTypeEntry, kOutputTypeCount> HtOutputTypes = {{
    {1, {"K"}},
    {4, {"C", "M", "Y", "K"}},
    {3, {"C", "M", "Y", "K"}},
    {6, {"C", "M", "Y", "K", "c", "m"}},
    {7, {"C", "M", "Y", "K", "c", "m", "d"}},
    {4, {"C", "M", "Y", "K"}},
    {7, {"C", "M", "Y", "K", "c", "m", "l"}},
    {7, {"C", "M", "Y", "K", "R", "V", "l"}},
    {6, {"C", "M", "Y", "K", "R", "V"}},
    {8, {"C", "M", "Y", "K", "c", "m", "lk", "ll"}},
    {8, {"C", "M", "Y", "Km", "R", "V", "l", "Kp"}},
}};

int32_t HtOutputPlanes(int32_t output_type) {
    // Both bounds are tested before the cast, which would turn -1 into a huge index; 9 gives 8, 11
    // gives 0.
    return output_type >= 0 && output_type < kOutputTypeCount
               ? HtOutputTypes[static_cast<std::size_t>(output_type)].planes
               : 0;
}

} // namespace hl::mw
