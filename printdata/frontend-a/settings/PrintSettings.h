// The print settings of front end A: the rows that steer one job.
//
//  - PRINT_MODE (settings file form): colour-management and halftone settings for the imaging
//    engine and the microweave settings for the writer, read from "PrintSettings.ini";
//  - PRINT_MODE_C (compiled form): the shorter rows of the plug-ins that carry their table
//    compiled in (print_defo);
//  - PRINT_HEADER: the values the writer puts into the remote-mode records of the job header.
//
// The settings file (read with road/SettingsRows.h): section "PrintMode", key "Num" (the row count,
// taken modulo 65,536) and keys "Table1", "Table2", ... of at least 13 integers each; section
// "PrintHeader" the same with 18 integers a row. Numbers are separated by blanks, commas, tabs
// or line ends; a token that is not an integer is skipped; numbers beyond the row's length are
// ignored; each is stored truncated to its field's width.
//
// Every function answers kPdOk or the job's refusal (common/PdError.h).
#pragma once

#include "common/PdError.h"
#include "road/JobChecks.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace hl::frontA {

// This layer is written on the shared job road.
using namespace road;

using pd::PdCode;
using enum pd::PdCode;

struct PRINT_MODE {
    int16_t media_id = 0;    // key: the record's media id
    int16_t ink_mode = 0;    // key: the record's ink mode
    int16_t media_type = 0;  // CMM_INFO word 8
    int16_t h_res = 0;       // key
    int16_t v_res = 0;       // key
    int16_t cm_option = 0;   // CMM_INFO word 7
    int16_t color_mode = 0;  // CMM_INFO word 10 (7: monochrome-photo colour management)
    int16_t ht_type = 0;     // HT_INFO word 0
    int16_t ht_sub_type = 0; // HT_INFO word 1
    int16_t output_bit = 0;  // HT_INFO word 6: bits per output dot
    int16_t dot_size = 0;    // the file's number plus kDotSizeBase
    int8_t super_mode = 0;   // -1 any job; 0 or 1 must equal the record's super flag
    int8_t mw_option = 0;    // handed by the writer to the microweave set-up
};

// What the file's dot-size number is stored with.
inline constexpr int16_t kDotSizeBase = 100;
// Numbers of a print-mode and a print-header row.
inline constexpr size_t kPrintModeNumbers = 13;
inline constexpr size_t kPrintHeaderNumbers = 18;

struct PRINT_MODE_C {
    int16_t media_id = 0;
    int16_t media_type = 0;
    int16_t h_res = 0;
    int16_t v_res = 0;
    int16_t fifth = 0; // 9 in every row; not read
    int16_t output_bit = 0;
    int16_t dot_size = 0; // already including kDotSizeBase
};

struct PRINT_HEADER {
    int16_t media_id = 0;   // key: the record's media id
    int16_t paper_path = 0; // key: the record's paper path
    int16_t gap = 0;        // SN_GAP
    int16_t paper_a = 0;    // SN_PAPER_A
    int16_t paper_v = 0;    // SN_PAPER_V
    int16_t paper_feed = 0; // SN_PAPER_FEED
    int16_t unused7 = 0;
    int16_t top_margin = 0; // SN_TOP_MARGIN
    int16_t unused9 = 0;
    int16_t unused10 = 0;
    int16_t unused11 = 0;
    int16_t paper_feed_offset = 0; // SN_PAPER_FEED_OFFSET
    int16_t unused13 = 0;
    int16_t dp_value = 0; // DP
    int16_t unused15 = 0;
    int16_t unused16 = 0;
    int16_t ph_value = 0; // PH
    int16_t dr_pass = 0;  // DR_PASS (low byte, then high byte)
};
static_assert(sizeof(PRINT_HEADER) == kPrintHeaderNumbers * sizeof(int16_t));

// The record's words a row is chosen by.
struct PrintKey {
    uint32_t media = 0;
    uint32_t inkMode = 0;
    uint32_t hRes = 0;
    uint32_t vRes = 0;
    uint32_t paperPath = 0;
    bool superMode = false; // option-flags bit 5 (kSuperModeFlag)
};
inline constexpr uint32_t kSuperModeFlag = 0x20;

// Section "PrintMode" of the file into `table` (replaced; emptied on a refusal):
// kPdMissingResource when the file does not exist; kPdInvalid when "Num" is missing, not a
// number or 0 (modulo 65,536), or a row key is missing, holds no number or fewer than 13;
// kPdNoMemory.
PdCode CreatePrintModeTable(const std::filesystem::path& settings, std::vector<PRINT_MODE>& table);
// Section "PrintHeader" the same, with rows of 18 numbers.
PdCode CreatePrintHeaderTable(const std::filesystem::path& settings,
                              std::vector<PRINT_HEADER>& table);

// The first row whose media id, ink mode and resolutions (as unsigned 16-bit numbers) equal the
// key's and whose super_mode is -1 or equals the key's super flag; kPdInvalid when none (or the
// table is empty).
PdCode GetPrintMode(std::span<const PRINT_MODE> table, const PrintKey& key, PRINT_MODE& selected);
// The compiled form: the first row of `table` whose media id and resolutions equal the key's (the
// ink mode takes no part); kPdInvalid when none.
PdCode GetPrintMode(std::span<const PRINT_MODE_C> table, const PrintKey& key,
                    PRINT_MODE_C& selected);
// The first row whose media id and paper path equal the key's; kPdInvalid when none.
PdCode GetPrintHeader(std::span<const PRINT_HEADER> table, const PrintKey& key,
                      PRINT_HEADER& selected);

// The compiled print-mode table of the QM10 to QM12 plug-ins (81 rows).
std::span<const PRINT_MODE_C> PrintDefo();

} // namespace hl::frontA
