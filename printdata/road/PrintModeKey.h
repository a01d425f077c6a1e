// The key a compiled print-mode table (a generation's PRINT_MODE rows) is searched by: the
// record's words a row is chosen by, each as the record holds it (32 bits).
#pragma once

#include "road/JobRequest.h"

#include <cstdint>

namespace hl::road {

struct PrintModeKey {
    uint32_t media = 0;
    uint32_t inkMode = 0;
    uint32_t hRes = 0;
    uint32_t vRes = 0;
    uint32_t bidirectional = 0;
    bool flagBit5 = false; // option-flags bit 5 (kHTMWSuperMode); a table may not key on it
};

// The key of a job: its media id, ink mode, resolutions, bidirectional word (1 or 0) and
// option-flags bit 5.
inline PrintModeKey PrintModeKeyOf(const JobRequest& request) {
    return {request.media,
            static_cast<uint32_t>(request.inkMode),
            request.hRes,
            request.vRes,
            request.bidirectional ? 1u : 0u,
            (request.optionFlags & kHTMWSuperMode) != 0};
}

} // namespace hl::road
