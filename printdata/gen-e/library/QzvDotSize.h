// Dot-size (SMB) tables: for each output colour, the rate of each of up to six dot sizes per
// input level and the ink weight of each size, read from a dot-size resource (versions 2 to 5),
// folded to one size for one bit per dot, and turned into the cumulative SML tables of the UBEC
// set-up. Every read is bounded by the resource's length.
#pragma once

#include "gen-e/library/QzvColours.h"
#include "gen-e/library/QzvMemory.h"

#include <cstddef>
#include <cstdint>

namespace hl::genE {

inline constexpr int32_t kSmbTables = 10;
inline constexpr int32_t kSmbSizes = 6;
inline constexpr int32_t kSmbLevels = 256;
inline constexpr int32_t kSmlFullScale = 4080;

using SmbRates = uint32_t[kSmbSizes];

struct CC2SmbData {
    LutColorCode colour;
    int32_t table;
    int32_t index[kSmbLevels]; // dot-size level of each input level, 8.8 fixed point
};

struct SmbBasicInfo {
    int32_t full_scale;
    int32_t sizes; // 1..6
    SmbRates* rates; // 256 rows
    int32_t weights[kSmbSizes];
};

struct SmbTotalInfo {
    int32_t table_count;
    int32_t colour_count;
    int32_t dot_type; // version 5, else 0
    CC2SmbData colours[kMaxOutputColours];
    SmbBasicInfo tables[kSmbTables];
};

struct SmlTable {
    uint32_t rates[kSmbLevels][kSmbSizes]; // on the full scale 4080
    int32_t sizes;
};

struct SML_TABLE_INFO_STRUCT_TAG {
    int32_t table_count;
    SmlTable tables[kSmbTables];
    int32_t colour_table[kMaxOutputColours];
};

// The version of a tagged resource, -1 for the untagged old form, -10 for anything else.
int32_t get_smb_resource_version(const uint8_t* bytes, size_t length);
// 0-18, 128-133 and 142-144 keep their number; any other ink code becomes kColourUnknown.
LutColorCode qzv_rc_ink_code_to_color_code(int32_t ink_code);
// One block of 10 tables x rows x six rates.
int32_t qzv_alloc_dot_rate(SmbBasicInfo* tables, int32_t rows, MemManageBlock* manager);
// How a path holds the tables it reads: the colour path keeps 256 rows (a resource of 512 levels
// gives every second one) and reads every version; a path with more rows gives the rows a
// resource of so many levels fills (-1 refuses it), what follows a version-5 read of 256 rows,
// and whether version 2 is read at all.
struct SmbReaderList {
    int32_t rows;                                        // rows a table holds
    int32_t (*rows_of_levels)(int32_t levels);           // null: 256 of 256 or 512 levels
    void (*expand_v5)(SmbRates* rates, int32_t sizes);   // null: the 256 rows stay as read
    bool version2;
};
inline constexpr SmbReaderList kSmbColourReader{kSmbLevels, nullptr, nullptr, true};

// Reads versions 2 to 5 into `total` (whose rates are allocated with `list.rows` rows). 0 or
// kQzvBadSmb.
int32_t qzv_read_smb_resource(SmbTotalInfo* total, const uint8_t* bytes, size_t length,
                              const QzvColorInfo* colours,
                              const SmbReaderList& list = kSmbColourReader);
// One bit per dot (low four bits of the word 1): a three-size table keeps its largest size, a
// one-size table stays, over `rows` rows; 1 done, 0 refused.
int32_t qzv_trans_dotrate(SmbTotalInfo* total, int32_t output_bits, int32_t rows = kSmbLevels);
// The dot-size tables of resource `number` for the output colours; null with the code.
SmbTotalInfo* QZVSMBCreate(int32_t number, const QzvColorInfo* colours, int32_t output_bits,
                           MemManageBlock* memory, ResManageInfo* resources, int32_t* error);
// Mode 1 (one or two sizes spread over three) or 2 (cumulative from the largest size down).
SML_TABLE_INFO_STRUCT_TAG* QZVSetSmlTable(const SmbTotalInfo* total, int32_t mode,
                                          MemManageBlock* memory, int32_t* error);
int32_t QZVDeleteSmbTable(SML_TABLE_INFO_STRUCT_TAG* table, MemManageBlock* memory);
// 0 when the colour records match the codes, else kQzvBadArgument.
int32_t QZVCheckSmlColor(const SmbTotalInfo* total, int32_t count, const LutColorCode* codes);

} // namespace hl::genE
