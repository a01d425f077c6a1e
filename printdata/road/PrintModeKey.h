// The key a compiled print-mode table (a generation's PRINT_MODE rows) is searched by: the
// record's words a row is chosen by, each as the record holds it (32 bits).
#pragma once

#include "common/PdError.h"
#include "road/JobRequest.h"

#include <cstdint>
#include <span>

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

// The first row of a compiled print-mode table whose key columns equal the key's words: media,
// ink mode, both resolutions and the bidirectional word, and option-flags bit 5 where the row
// keys on it (a `flagBit5` column). Each 16-bit column is compared with the whole 32-bit word,
// so a word above 65,535 matches no row. kPdOk with the row copied whole into `selected`, or
// kPdInvalid (nothing copied) when none does.
template <class Row>
pd::PdCode SelectPrintMode(std::span<const Row> table, const PrintModeKey& key, Row& selected) {
    for (const Row& row : table) {
        bool match = row.media == key.media && row.inkMode == key.inkMode &&
                     row.hRes == key.hRes && row.vRes == key.vRes &&
                     row.bidirectional == key.bidirectional;
        if constexpr (requires { row.flagBit5; }) {
            match = match && row.flagBit5 == (key.flagBit5 ? 1 : 0);
        }
        if (match) {
            selected = row;
            return pd::kPdOk;
        }
    }
    return pd::kPdInvalid;
}

} // namespace hl::road
