// What the print-data tests share about the family's error type.
#pragma once

#include "common/PdError.h"

namespace hl::pd::test {

// The code `make` refuses with (a constructor's PdError), kPdOk when it does not throw.
template <class Make>
PdCode RefusalOf(Make make) {
    try {
        make();
    } catch (const PdError& e) {
        return e.pdCode();
    }
    return kPdOk;
}

} // namespace hl::pd::test
