// Private parts of the band microweave generator shared by its sources.
#pragma once

#include "bandweave/BandWeave.h"

namespace hl::bw {

// One row of a band: blank, a held line (by number) or the caller's line itself, full or
// under a mask; `release` is the use count at which the line is given back after the pass
// (0: a later pass still prints it).
struct BandWeaver::Row {
    int32_t line = 0;
    const uint8_t* direct = nullptr;
    uint8_t mask = 0xFF;
    int32_t release = 0;
};

} // namespace hl::bw
