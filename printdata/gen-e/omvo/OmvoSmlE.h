// Generation E's monochrome-photo dot-size tables: 511 steps a table (a 16-bit ink amount of the
// tone LUT, 0..65280, addresses a step every 128 units), the distinct tables of the planes on the
// scale 4080, the 65,535-step tables of ink-direct input and the per-band level tables.
#pragma once

#include "gen-e/library/QzvDotSize.h"
#include "gen-e/omvo/OmvoDitherE.h"

#include <cstdint>

namespace hl::genE {

inline constexpr int32_t kOmvoSmlSteps = 511;
// The largest tone amount a step covers (step 510).
inline constexpr uint32_t kOmvoTopAmount = 65280;

using OmvoSmlRates = uint32_t[kOmvoSmlSteps][kSmbSizes];

struct OmvoSmlTable {
    OmvoSmlRates rates; // on the full scale 4080
    int32_t sizes;
};

struct OMVO_SML_TABLE_INFO_STRUCT_TAG {
    int32_t table_count;
    OmvoSmlTable tables[kSmbTables];
    int32_t plane_table[kSmbTables]; // per plane (at most 10), its entry in `tables`
};

// Steps a resource of `levels` levels fills: 511 of 512 levels (the last is dropped), all of
// fewer; -1 for more than 512 levels or none, which the 511-step arrays cannot hold.
int32_t omvo_dot_rate_steps(int32_t levels);

// A version-5 table of 256 read steps spread over 511 in place: even steps the read ones, odd
// steps the floor mean of their neighbours, or a copy of the step below where the mean's total
// is exactly one below that step's; step 510 repeats step 255.
void omvo_expand_dot_rate(uint32_t (*rates)[kSmbSizes], int32_t sizes);

// The distinct tables of the planes' output colours (tables indexed by `total->colours[p].table`,
// each with 511 steps), scaled to 4080. Null for a null error out; kQzvBadArgument for null
// arguments, no plane, a table index above 9 or a table without rates.
OMVO_SML_TABLE_INFO_STRUCT_TAG* QZVOmvoSetSmlTable(const SmbTotalInfo* total, int32_t planes,
                                                   MemManageBlock* memory, int32_t* error);

// The 65,535-step table of each plane (`out[p]`), linear between the 511 steps, zero above
// 65280, cumulative with 2 bits per dot. kQzvBadArgument for null tables.
int32_t QZVOmvoSetInkDirectSmlTable(OmvoLevelRow* const* out,
                                    const OMVO_SML_TABLE_INFO_STRUCT_TAG* sml, int32_t planes,
                                    int32_t bits);

// One level-table row from a tone amount w: step w / 128 and its next by the fraction w mod 128,
// rounded; an amount from 65280 up takes step 510. Cumulative with 2 bits per dot.
void omvo_level_row(const OmvoSmlTable& t, uint32_t w, int32_t bits, OmvoLevelRow& row);

} // namespace hl::genE
