// The one way a fuzz target reports a broken invariant: abort, which libFuzzer records as a crash
// with the input that caused it.
#pragma once

#include <cstdlib>

namespace hl::fuzz {

inline void Check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

} // namespace hl::fuzz
