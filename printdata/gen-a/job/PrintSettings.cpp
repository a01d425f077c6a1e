/*
 * Reads the two settings tables into typed rows and picks the row that fits a job. The readers
 * pass road::ReadSettingsTable a section name, a number count and a function that stores one row
 * by column position. The selectors then scan from the top and copy out the first match, so the
 * order of rows in the file matters.
 */
#include "gen-a/job/PrintSettings.h"

#include "road/SettingsRows.h"

#include <array>
#include <bit>
#include <new>

namespace hl::genA {

namespace {

// Wraps modulo 65,536: -1 is stored as 65535.
uint16_t U16(int32_t v) { return static_cast<uint16_t>(v); }

// The field is widened and the word is not cut, so a row with 0 does not match a word of 65,536.
bool Same(uint16_t field, uint32_t word) { return field == word; }

} // namespace

PdCode CreatePrintModeTable(const std::filesystem::path& settings, std::vector<PRINT_MODE>& table) {
    return road::ReadSettingsTable(settings, "PrintMode", kPrintModeNumbers, table,
                                   [](PRINT_MODE& row, const std::vector<int32_t>& v) {
                                       // The braces fill PRINT_MODE in declaration order, so a
                                       // field moved there must move here too. The dot size is cut
                                       // again after the base is added: 5 becomes 105, and 65500
                                       // wraps to 64.
                                       row = {U16(v[0]),
                                              U16(v[1]),
                                              U16(v[2]),
                                              U16(v[3]),
                                              U16(v[4]),
                                              U16(v[5]),
                                              U16(v[6]),
                                              U16(v[7]),
                                              U16(v[8]),
                                              U16(v[9]),
                                              U16(U16(v[10]) + kDotSizeBase),
                                              static_cast<int8_t>(v[11]),
                                              static_cast<uint8_t>(v[12])};
                                   });
}

PdCode CreatePrintHeaderTable(const std::filesystem::path& settings,
                              std::vector<PRINT_HEADER>& table) {
    return road::ReadSettingsTable(settings, "PrintHeader", kPrintHeaderNumbers, table,
                                   [](PRINT_HEADER& row, const std::vector<int32_t>& v) {
                                       std::array<uint16_t, kPrintHeaderNumbers> words{};
                                       for (size_t i = 0; i < kPrintHeaderNumbers; ++i) {
                                           words[i] = U16(v[i]);
                                       }
                                       // Integer i lands in the i-th 16-bit field. Reordering
                                       // PRINT_HEADER would still compile but would give the
                                       // values to other fields.
                                       row = std::bit_cast<PRINT_HEADER>(words);
                                   });
}

PdCode getPrintMode(std::span<const PRINT_MODE> table, const road::JobRequest& request,
                    PRINT_MODE& selected) {
    // Reduced to 0 or 1 to compare with flag_match; a row holding any other value except -1 never
    // matches.
    const int8_t selector = (request.optionFlags & kPrintModeSelector) != 0 ? 1 : 0;
    // A row with flag_match -1 hides later rows with the same keys, so rows for a particular flag
    // value must come before it.
    for (const PRINT_MODE& row : table) {
        if (Same(row.paper_id, request.media) &&
            Same(row.ink_info, static_cast<uint32_t>(request.inkMode)) &&
            Same(row.h_res, request.hRes) && Same(row.v_res, request.vRes) &&
            (row.flag_match == -1 || row.flag_match == selector)) {
            selected = row;
            return kPdOk;
        }
    }
    // `selected` is left untouched when no row fits.
    return kPdInvalid;
}

// Ink and resolution play no part here, so jobs that differ in these alone share one header row.
PdCode GetPrintHeader(std::span<const PRINT_HEADER> table, const road::JobRequest& request,
                      PRINT_HEADER& selected) {
    for (const PRINT_HEADER& row : table) {
        if (Same(row.paper_id, request.media) &&
            Same(row.paper_path, static_cast<uint32_t>(request.paperPath))) {
            selected = row;
            return kPdOk;
        }
    }
    return kPdInvalid;
}

} // namespace hl::genA
