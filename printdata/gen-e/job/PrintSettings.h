// The print settings of the generation-E plug-in (QM17HT): the rows of sections "PrintMode"
// (14 numbers each) and "PrintHeader" (18 numbers each) of its "PrintSettings.ini", read by the
// road's settings-row reader (road/SettingsRows.h), and the searches that pick a job's rows.
#pragma once

#include "common/PdError.h"
#include "road/JobRequest.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace hl::genE {

using pd::PdCode;
using enum pd::PdCode;

inline constexpr const char* kPrintSettingsName = "PrintSettings.ini";

// One "PrintMode" row, numbers 1 to 14 in order.
struct PRINT_MODE {
    int16_t media;        // matched with the job's media id
    int16_t inkMode;      // matched with the job's ink mode
    int16_t cmmMediaKey;  // CMM_INFO word 8
    int16_t hRes;         // matched
    int16_t vRes;         // matched
    int16_t cmmModeKey;   // CMM_INFO word 7
    int16_t colourMode;   // CMM_INFO word 10 (7: the monochrome-photo path)
    int16_t htMethod;     // HT_INFO word 0
    int16_t htWord1;      // HT_INFO word 1
    int16_t bitMode;      // HT_INFO word 6
    int16_t number;       // the row's number plus 100 (not used)
    int8_t matchFlag;     // -1 any job; 0 or 1 must equal the job's print-mode variant flag
    int8_t reserved;      // not used
    int8_t rcgModeKey;    // the raster command generator's print-mode key
};
static_assert(offsetof(PRINT_MODE, rcgModeKey) == 24);
inline constexpr size_t kPrintModeNumbers = 14;

// One "PrintHeader" row of 18 numbers: 1 media id, 2 paper-path id, 17 the PH record's value.
struct PRINT_HEADER {
    int16_t number[18];

    int16_t media() const { return number[0]; }
    int16_t paperPath() const { return number[1]; }
    int16_t phValue() const { return number[16]; }
};
inline constexpr size_t kPrintHeaderNumbers = 18;

// The two tables of the settings file: kPdOk; kPdMissingResource without the file; kPdInvalid
// when "Num" is 0 or missing or a row is missing or short; kPdNoMemory; kPdFailure.
PdCode CreatePrintModeTable(const std::filesystem::path& settings,
                            std::vector<PRINT_MODE>& table);
PdCode CreatePrintHeaderTable(const std::filesystem::path& settings,
                              std::vector<PRINT_HEADER>& table);

// The first row for the job's media, ink mode and resolutions whose match flag is -1 or the
// job's print-mode variant flag (option bit 5); none when no row matches.
std::optional<PRINT_MODE> FindPrintMode(std::span<const PRINT_MODE> table,
                                        const road::JobRequest& request);
// The first row for the job's media and paper-path id; none when no row matches.
std::optional<PRINT_HEADER> FindPrintHeader(std::span<const PRINT_HEADER> table,
                                            const road::JobRequest& request);

} // namespace hl::genE
