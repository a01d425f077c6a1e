/*
 * Turns the two sections of the settings file into typed rows and searches them for a job. The
 * table functions supply the section name, the numbers per row and a lambda that stores one row,
 * while the road's reader does the file work and gives the code. The searches return copies, so a
 * found row stays valid when its table goes away.
 */
#include "gen-e/job/PrintSettings.h"

#include "interfaces/HTMWProtocol.h"
#include "road/SettingsRows.h"

#include <algorithm>

namespace hl::genE {

namespace {

// Both sides are widened to 64 bits before the comparison, so a row value of -1 does not equal a
// job value of 4294967295, as it would in 32-bit unsigned arithmetic.
bool Same(int16_t row, uint32_t job) { return int64_t(row) == int64_t(job); }

} // namespace

PdCode CreatePrintModeTable(const std::filesystem::path& settings,
                            std::vector<PRINT_MODE>& table) {
    // The lambda indexes up to n[13] without a test of its own and relies on the reader to refuse
    // rows shorter than kPrintModeNumbers.
    return road::ReadSettingsTable(
        settings, "PrintMode", kPrintModeNumbers, table,
        [](PRINT_MODE& r, const std::vector<int32_t>& n) {
            r.media = int16_t(n[0]);
            r.inkMode = int16_t(n[1]);
            r.cmmMediaKey = int16_t(n[2]);
            r.hRes = int16_t(n[3]);
            r.vRes = int16_t(n[4]);
            r.cmmModeKey = int16_t(n[5]);
            r.colourMode = int16_t(n[6]);
            r.htMethod = int16_t(n[7]);
            r.htWord1 = int16_t(n[8]);
            r.bitMode = int16_t(n[9]);
            r.number = int16_t(n[10]);
            r.matchFlag = int8_t(n[11]);
            r.reserved = int8_t(n[12]);
            r.rcgModeKey = int8_t(n[13]);
        });
}

PdCode CreatePrintHeaderTable(const std::filesystem::path& settings,
                              std::vector<PRINT_HEADER>& table) {
    return road::ReadSettingsTable(settings, "PrintHeader", kPrintHeaderNumbers, table,
                                   [](PRINT_HEADER& r, const std::vector<int32_t>& n) {
                                       for (size_t i = 0; i < kPrintHeaderNumbers; ++i) {
                                           r.number[i] = int16_t(n[i]);
                                       }
                                   });
}

std::optional<PRINT_MODE> FindPrintMode(std::span<const PRINT_MODE> table,
                                        const road::JobRequest& request) {
    const int8_t variant = (request.optionFlags & kHTMWSuperMode) != 0 ? 1 : 0;
    // The first match wins, so the order of rows in the file matters: a row with match flag -1
    // placed ahead of an otherwise equal row with flag 1 hides it from variant jobs.
    const auto it = std::find_if(table.begin(), table.end(), [&](const PRINT_MODE& r) {
        return Same(r.media, request.media) && Same(r.inkMode, uint32_t(request.inkMode)) &&
               Same(r.hRes, request.hRes) && Same(r.vRes, request.vRes) &&
               (r.matchFlag == -1 || r.matchFlag == variant);
    });
    return it == table.end() ? std::nullopt : std::optional<PRINT_MODE>(*it);
}

std::optional<PRINT_HEADER> FindPrintHeader(std::span<const PRINT_HEADER> table,
                                            const road::JobRequest& request) {
    const auto it = std::find_if(table.begin(), table.end(), [&](const PRINT_HEADER& r) {
        return Same(r.media(), request.media) && Same(r.paperPath(), uint32_t(request.paperPath));
    });
    return it == table.end() ? std::nullopt : std::optional<PRINT_HEADER>(*it);
}

} // namespace hl::genE
