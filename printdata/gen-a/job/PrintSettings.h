// The print-settings tables of the generation-A plug-ins (QM01 to QM03): the print-mode rows
// (which resolutions, colour and halftone settings and dot size a job uses) and the print-header
// rows (the paper-handling values of the job header), read at the start of every job from
// "PrintSettings.ini" in the plug-in's resource folder (road/SettingsRows.h: section
// "PrintMode", rows of at least 13 integers; section "PrintHeader", rows of at least 18; the
// integers past them are ignored). Each integer is stored truncated to its field's width.
//
// Every function answers kPdOk or the job's refusal (common/PdError.h).
#pragma once

#include "common/PdError.h"
#include "road/JobRequest.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace hl::genA {

using pd::PdCode;
using enum pd::PdCode;

struct PRINT_MODE {
    uint16_t paper_id = 0;    // key: the record's paper (media) id
    uint16_t ink_info = 0;    // key: the record's ink info
    uint16_t media_class = 0; // CMM_INFO media_type
    uint16_t h_res = 0;       // key
    uint16_t v_res = 0;       // key
    uint16_t cm_sub = 0;      // CMM_INFO cm_sub_type
    uint16_t color_class = 0; // CMM_INFO color_mode (7: monochrome-photo colour conversion)
    uint16_t ht_method = 0;   // HT_INFO ht_type
    uint16_t ht_sub = 0;      // HT_INFO halftone_sub_type
    uint16_t dot_bits = 0;    // HT_INFO output_bit_per_color; the raster dot code 213 or 233
    uint16_t dot_size = 0;    // the file's number plus kDotSizeBase: the band generator's dot size
    int8_t flag_match = 0;    // -1 any job; else must equal option-flags bit 5 (0 or 1)
    uint8_t interlace = 0;    // the band generator's interlace value
};

struct PRINT_HEADER {
    uint16_t paper_id = 0;   // key: the record's paper (media) id
    uint16_t paper_path = 0; // key: the record's paper-path id
    uint16_t sn_gap = 0;     // SN_GAP
    uint16_t hd_word4 = 0;
    uint16_t hd_word5 = 0;
    uint16_t sn_paper_feed = 0; // SN_PAPER_FEED
    uint16_t sn_vacuum = 0;     // SN_VUCUUM
    uint16_t sn_top_margin = 0; // SN_TOP_MARGIN
    uint16_t hd_word9 = 0;
    uint16_t hd_word10 = 0;
    uint16_t hd_word11 = 0;
    uint16_t sn_feed_offset = 0;   // SN_PAPER_FEED_OFFSET
    uint16_t sn_cutter_margin = 0; // SN_TOPBOTTM_MARGIN_CUTTER
    uint16_t hd_word14 = 0;
    uint16_t sn_roll_tension = 0; // SN_ROLL_TENSION
    uint16_t hd_word16 = 0;
    uint16_t ph_value = 0; // PH
    uint16_t dr_pass = 0;  // DR_PASS (16 bits)
};

// What the file's dot-size number is stored with.
inline constexpr uint16_t kDotSizeBase = 100;
// Integers of a print-mode and a print-header row.
inline constexpr size_t kPrintModeNumbers = 13;
inline constexpr size_t kPrintHeaderNumbers = 18;
static_assert(sizeof(PRINT_HEADER) == kPrintHeaderNumbers * sizeof(uint16_t));
// Option-flags bit a row's flag_match is compared with.
inline constexpr uint32_t kPrintModeSelector = 0x20;

// Section "PrintMode" of the file into `table` (replaced; emptied on a refusal):
// kPdMissingResource when the file does not exist or names a folder; kPdInvalid when "Num" is
// missing, not a number or 0, or a row is missing, holds no integer or fewer than 13;
// kPdNoMemory; kPdFailure.
PdCode CreatePrintModeTable(const std::filesystem::path& settings, std::vector<PRINT_MODE>& table);
// Section "PrintHeader" the same, with rows of 18 integers.
PdCode CreatePrintHeaderTable(const std::filesystem::path& settings,
                              std::vector<PRINT_HEADER>& table);

// The first row whose paper id, ink info and resolutions equal the request's (each 16-bit field
// against the 32-bit word, so a word of 65,536 or more matches no row) and whose flag_match is
// -1 or option-flags bit 5; kPdInvalid when none (or the table is empty).
PdCode getPrintMode(std::span<const PRINT_MODE> table, const road::JobRequest& request,
                    PRINT_MODE& selected);
// The first row whose paper id and paper path equal the request's; kPdInvalid when none.
PdCode GetPrintHeader(std::span<const PRINT_HEADER> table, const road::JobRequest& request,
                      PRINT_HEADER& selected);

} // namespace hl::genA
