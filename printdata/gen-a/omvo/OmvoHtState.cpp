#include "gen-a/omvo/OmvoHtState.h"

namespace hl::genA {

// The slot order puts every plane in a slot of its own.
static_assert([] {
    bool seen[kOmvoMaxPlanes] = {};
    for (const int32_t s : kOmvoPlaneSlot) {
        if (s < 0 || s >= kOmvoMaxPlanes || seen[s]) {
            return false;
        }
        seen[s] = true;
    }
    return true;
}());

} // namespace hl::genA
