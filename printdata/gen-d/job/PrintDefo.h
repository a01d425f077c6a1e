// The compiled print-mode table of the generation-D plug-ins (QM15HT, QM16HT) and its look-up.
// A job's row is found by five words of the record: media id, ink mode, both resolutions and
// the bidirectional word; the row gives the colour-management media number and sub-type, the
// halftone method and word, the output bits per dot and the microweave print-mode id.
#pragma once

#include "common/PdError.h"
#include "road/PrintModeKey.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace hl::genD {

using pd::PdCode;
using enum pd::PdCode;

// One row: twelve unsigned 16-bit words, in this order.
struct PRINT_MODE {
    uint16_t media;         // key
    uint16_t inkMode;       // key: 0 photo black, 1 matte black
    uint16_t cmMedia;       // CMM_INFO word 8
    uint16_t hRes;          // key
    uint16_t vRes;          // key
    uint16_t bidirectional; // key; also CMM_INFO word 7 (0 in every row)
    uint16_t htMethod;      // HT_INFO word 0
    uint16_t htWord1;       // HT_INFO word 1
    uint16_t unused8;       // read by nothing (9 in every row)
    uint16_t bitsPerDot;    // HT_INFO word 6
    uint16_t unused10;      // read by nothing (118 in every row)
    uint16_t mwModeId;      // the writer's microweave print-mode id
};
static_assert(sizeof(PRINT_MODE) == 24);

inline constexpr size_t kPrintDefoRows = 33;

using road::PrintModeKey;

// The 33 rows.
std::span<const PRINT_MODE> PrintDefo();

// The first row whose five keys equal the key's (each 16-bit column against the whole 32-bit
// word): kPdOk with the row copied into `selected`, or kPdInvalid (nothing copied).
PdCode GetPrintMode(const PrintModeKey& key, PRINT_MODE& selected);

} // namespace hl::genD
