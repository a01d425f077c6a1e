// Dot-size (small/medium/big) tables of the generation-B colour engine: the in-memory form,
// the reader of every dot-size resource version, the output adaptations, the lookups by colour
// code and the per-plane thresholds of the colour halftone engine.
//
// Every reader is bounded: a field that would be read past the end of the resource, index a
// fixed table out of range or divide by zero is refused with kStatusBadResource.
#pragma once

#include "engine-b/EngineTypes.h"
#include "engine-b/colour/ColorConversion.h"
#include "engine-b/halftone/DotSizeLayout.h"

#include <cstddef>
#include <cstdint>

namespace hl::genB {

inline constexpr int32_t kSmbOtherColours = 254; // record serving every colour without its own
inline constexpr int32_t kSmbMaxTables = 16;
inline constexpr int32_t kSmbMaxRecords = 17;
inline constexpr int32_t kSmbLevels = 256;
inline constexpr int32_t kSmbRateSlots = 8;

// One colour's index conversion: for each ink level the position in the dot-rate table
// (row * 256 + fraction).
struct CC2SmbData {
    int32_t code;
    int32_t table;
    uint16_t level_code[kSmbLevels];
};

// One dot-rate table.
struct SmbDotRateData {
    int32_t max_value;
    int32_t size_num;
    int32_t rate[kSmbLevels][kSmbRateSlots];
    int32_t dot_size[kSmbRateSlots];
};

struct SmbTotalInfo {
    int32_t table_num;
    int32_t cc_num;
    int32_t rc_type;
    CC2SmbData cc2smb[kSmbMaxRecords];
    SmbDotRateData dot_rate[kSmbMaxTables];
};
static_assert(sizeof(SmbTotalInfo) <= kSmbTotalInfoBytes,
              "the dot-size tables must fit the LUT record's storage");

// Where one table's rates lie in a resource. `length` is the number of bytes readable from
// `data`; a read that would pass it fails.
struct SmbRcRdInfo {
    int32_t kind;        // 0 per row all sizes, 1 per size all rows
    int32_t value_bytes; // 1 or 2, little-endian
    const uint8_t* data;
    size_t length;
};

inline constexpr int32_t kSmbPlanes = 9;
inline constexpr int32_t kSmbSets = 3;
inline constexpr int32_t kSmbEntries = 512;
inline constexpr int32_t kDotRatePlanes = 8;

// Output type to colour list: a count and up to 17 colour codes.
inline constexpr int32_t kSmbOutputTypes = 17;
inline constexpr int32_t OutputType2ColorInfoGV[kSmbOutputTypes][18] = {
    {1, 0},
    {4, 1, 2, 3, 0},
    {3, 1, 2, 3},
    {6, 1, 2, 3, 0, 4, 5},
    {7, 1, 2, 3, 0, 4, 5, 6},
    {4, 1, 2, 3, 0},
    {7, 1, 2, 3, 0, 4, 5, 7},
    {7, 1, 2, 3, 0, 8, 9, 10},
    {6, 1, 2, 3, 0, 8, 9},
    {8, 1, 2, 3, 0, 4, 5, 7, 11},
    {8, 1, 2, 3, 12, 8, 9, 10, 13},
    {4, 1, 2, 3, 0},
    {7, 1, 2, 3, 0, 8, 14, 10},
    {6, 1, 2, 3, 0, 8, 14},
    {8, 1, 2, 3, 12, 8, 14, 10, 13},
    {8, 1, 2, 3, 0, 4, 5, 14, 15},
    {10, 1, 2, 3, 0, 4, 5, 7, 11, 14, 15},
};

// What differs between the generations that read these tables: the resource ink codes that
// keep their number (0..last_ink_code; others become kSmbOtherColours), the output types the
// completion accepts (0..output_types - 1), the largest index mode of a version-5 resource,
// and whether the lookups let the black record serve colours 12 and 13.
struct SmbGeneration {
    int32_t last_ink_code;
    int32_t output_types;
    int32_t last_index_mode;
    bool black_serves_12_13;
};
inline constexpr SmbGeneration kSmbGenerationB = {15, kSmbOutputTypes, 5, true};

int32_t rc_ink_code_to_enum_color(int32_t ink_code);
int32_t rc_ink_code_to_enum_color(int32_t ink_code, const SmbGeneration& gen);

// Version of a dot-size resource: the tagged version, -1 untagged, -10 unrecognised.
int32_t get_smb_resource_version(const uint8_t* res, size_t len);

// Fills `info` (which the caller zero-filled) from a decompressed resource: 0, kStatusBadResource
// or kStatusSmbForm.
int get_smb_from_resource(SmbTotalInfo* info, const uint8_t* res, size_t len);
int get_smb_from_resource(SmbTotalInfo* info, const uint8_t* res, size_t len,
                          const SmbGeneration& gen);

// Reads the rates of the first `table_num` tables; `rows` is 256 or 512. 1, or 0.
int read_dot_rate_body(SmbTotalInfo* info, const SmbRcRdInfo* tables, int32_t rows);

int trans_dotrate_to_output_bit_per_color(SmbTotalInfo* info, int32_t out_bits);
int trans_other_color(SmbTotalInfo* info, int32_t output_type);
int trans_other_color(SmbTotalInfo* info, int32_t output_type, const SmbGeneration& gen);
int trans_smb_info(SmbTotalInfo* info, int32_t ignored, int32_t new_max);

SmbDotRateData* GetSmbInfo(SmbTotalInfo* info, int32_t code);
CC2SmbData* GetCC2SmbInfo(SmbTotalInfo* info, int32_t code);
SmbDotRateData* GetSmbInfo(SmbTotalInfo* info, int32_t code, const SmbGeneration& gen);
CC2SmbData* GetCC2SmbInfo(SmbTotalInfo* info, int32_t code, const SmbGeneration& gen);

// The halftone thresholds (SMB_STRUCT_tag) and alt_set_color_smb_tbl, which fills threshold set 1
// of every listed plane and the plane's dot rates from an SmbTotalInfo, are declared with the
// colour halftone records in engine-b/ColorHalftone.h.

} // namespace hl::genB
