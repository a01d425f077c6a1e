// The identification block of a monochrome-photo LUT record: what the colour conversion
// gathers for the dot-size id correction and the halftone set-up completes from the dot-size id
// configuration (resource 991). 3,292 bytes of 32-bit words; the conversion of engine B
// (OMVO_SMB_ID_RC_INFO_STRCT_tag) and the set-up of generation C both address it by the word
// positions below, and the asserts hold the structure to them.
#pragma once

#include "engine-b/omvo/OmvoEngine.h"

#include <cstddef>
#include <cstdint>

namespace hl::genC {

using OmvoIdBlock = genB::OMVO_SMB_ID_RC_INFO_STRCT_tag;

namespace omvoid {

// Word positions from the block's start, with their contents.
inline constexpr size_t kValues = 0;         // s32 x 128: identification values (kMaxValues)
inline constexpr size_t kDims = 128;         // s32 x 3: d0, d1, d2 (configuration kind 0)
inline constexpr size_t kValueCount = 131;   // s32: n, set by the conversion
inline constexpr size_t kEntryCount = 132;   // s32 (configuration kind 3)
inline constexpr size_t kNextResource = 133; // s32: the ink-identification resource
inline constexpr size_t kEntries = 134;      // s32 x 3 x 32: colour code, first row, second row
inline constexpr size_t kMediaIndex = 230;   // s32 (configuration kind 4)
inline constexpr size_t kKeyText = 231;      // char[16]: the ink set
inline constexpr size_t kMediaName = 235;    // char[16]: the microweave name
inline constexpr size_t kKeyByte = 239;      // s32: the output type
inline constexpr size_t kDsdidFlag = 240;    // s32: 1 asks for the configuration
inline constexpr size_t kAxisRoles = 241;    // s32 x 3 (configuration kind 1)
inline constexpr size_t kComponents = 244;   // s32 x 3 (configuration kind 2)
inline constexpr size_t kTable = 247;        // s32 x 6 x 32 x 3: T[media][row][component]
inline constexpr size_t kWords = 823;

inline constexpr int32_t kMaxValues = 128;
inline constexpr int32_t kMaxEntries = 32;
inline constexpr int32_t kMedia = 6, kRows = 32, kComponentsPerRow = 3;

} // namespace omvoid

#define HL_OMVO_ID_WORD(member, word)                                                              \
    static_assert(offsetof(OmvoIdBlock, member) == 4 * (word), #member " moved")
HL_OMVO_ID_WORD(raw_ids, omvoid::kValues);
HL_OMVO_ID_WORD(dim, omvoid::kDims);
HL_OMVO_ID_WORD(raw_count, omvoid::kValueCount);
HL_OMVO_ID_WORD(entry_count, omvoid::kEntryCount);
HL_OMVO_ID_WORD(next_rc, omvoid::kNextResource);
HL_OMVO_ID_WORD(entries, omvoid::kEntries);
HL_OMVO_ID_WORD(id_table_sel, omvoid::kMediaIndex);
HL_OMVO_ID_WORD(ink_set, omvoid::kKeyText);
HL_OMVO_ID_WORD(micro, omvoid::kMediaName);
HL_OMVO_ID_WORD(output_type, omvoid::kKeyByte);
HL_OMVO_ID_WORD(new_ink_id, omvoid::kDsdidFlag);
HL_OMVO_ID_WORD(axis, omvoid::kAxisRoles);
HL_OMVO_ID_WORD(chan, omvoid::kComponents);
HL_OMVO_ID_WORD(id_table, omvoid::kTable);
#undef HL_OMVO_ID_WORD
static_assert(sizeof(OmvoIdBlock) == 4 * omvoid::kWords && sizeof(OmvoIdBlock) == 3292);
static_assert(sizeof(OmvoIdBlock::raw_ids) / 4 == omvoid::kMaxValues &&
              sizeof(OmvoIdBlock::entries) / 12 == omvoid::kMaxEntries &&
              sizeof(OmvoIdBlock::id_table) / 4 ==
                  omvoid::kMedia * omvoid::kRows * omvoid::kComponentsPerRow);

} // namespace hl::genC
