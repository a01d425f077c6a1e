// The compiled print-mode table of the generation-C plug-ins (QM13HT, QM14HT) and its look-up.
// A job's row is found by six keys of the record: media id, black ink, both resolutions, the
// bidirectional word and option-flags bit 5; the row then gives the colour-table key, the
// halftone method and type row, the bits per dot, the dot-size code and the interlace mode the
// job runs with.
#pragma once

#include "common/PdError.h"
#include "road/PrintModeKey.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace hl::genC {

using pd::PdCode;
using enum pd::PdCode;

// One row: eleven unsigned 16-bit words and two bytes, in this order.
struct PRINT_MODE {
    uint16_t media;         // key
    uint16_t inkMode;       // key: 0 photo black, 1 matte black
    uint16_t colourTable;   // CMM_INFO word 8
    uint16_t hRes;          // key
    uint16_t vRes;          // key
    uint16_t bidirectional; // key; also CMM_INFO word 7
    uint16_t htMethod;      // HT_INFO word 0
    uint16_t htTypeRow;     // HT_INFO word 1
    uint16_t unused;        // read by nothing (9 in every row)
    uint16_t bitsPerDot;    // HT_INFO word 6; the writer's weave type
    uint16_t dotSize;       // the writer's dot-size code
    uint8_t flagBit5;       // key: option-flags bit 5
    uint8_t interlace;      // the writer's interlace mode
};
static_assert(sizeof(PRINT_MODE) == 24);

inline constexpr size_t kPrintDefoRows = 132;

using road::PrintModeKey;

// The 132 rows.
std::span<const PRINT_MODE> PrintDefo();

// The first row of `table` whose six keys equal the key's: kPdOk with the row copied whole into
// `selected`, or kPdInvalid (nothing copied) when none does.
PdCode GetPrintMode(std::span<const PRINT_MODE> table, const PrintModeKey& key,
                    PRINT_MODE& selected);

} // namespace hl::genC
